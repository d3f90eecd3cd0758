/*
 * Holds the message window's fixed texts and small rules as plain functions over strings and
 * numbers. Message and progress texts sit in two function-local static tables, built on first use
 * and searched one entry at a time by exact identifier. The other functions turn caption ids,
 * button sets and an auto-answer setting into texts, and give button and highlight positions in
 * twips.
 */
#include "MessageCatalogue.h"

#include <QStringList>
#include <vector>

namespace {
// Refers to a MessageId constant rather than holding its own copy of the identifier.
struct CatalogueEntry {
    const QString& id;
    QString text;
};

// The text put where a message names its subject (MessageSubject).
const QString kSubjectMark = QStringLiteral("{subject}");

// Every message box's text by its identifier. The lookups below compare
// identifiers as exact texts, so "01" finds nothing.
const std::vector<CatalogueEntry>& MessageTexts()
{
    // Only the first call's value matters: it goes into the static table built during that call.
    const QString crlf = QStringLiteral("\r\n");
    static const std::vector<CatalogueEntry> entries = {
        {MessageId::ConnectionFailed, QStringLiteral("目前網路中斷或傳輸品質不佳，請檢查網路連線")},
        {MessageId::ProgramUpdateOffered, QStringLiteral("目前已有新版程式! ") + crlf + crlf + QStringLiteral("您是否要現在進行更新?")},
        {MessageId::UpdaterNotStarted, QStringLiteral("無法正確啟動更新程式! 您的程式可能損毀以致於缺少必要的組件, 請重新安裝")},
        {MessageId::ConfirmExit, QStringLiteral("您確定要離開本程式嗎?")},
        {MessageId::ReinstallOffered,
         QStringLiteral("軟體已有重大的變革, 需重新安裝程式！ ") + crlf + crlf + QStringLiteral("您是否要現在進行下載安裝?")},
        {MessageId::ContentUpdateRequired, QStringLiteral("資料檔已經有更新！必需重新更新後才能繼續使用。")},
        {MessageId::ContentInvalid, QStringLiteral("資料檔不正確！必需下載更新後才能繼續使用。")},
        {MessageId::ContentUpdated, QStringLiteral("資料檔已更新完成！")},
        // A downloaded package that does not verify is not installed.
        {MessageId::ContentNotVerified, QStringLiteral("下載的資料檔無法通過驗證，未進行更新！將繼續使用原有的資料。")},
        // A downloaded package that verifies but is not newer than the installed
        // content (or not the version the service announced) is not installed.
        {MessageId::ContentNotNewer, QStringLiteral("下載的資料檔版本沒有比目前使用的新，未進行更新！將繼續使用原有的資料。")},
        {MessageId::NotFound, QStringLiteral("找不到") + kSubjectMark + QStringLiteral("資料！")},
    };
    return entries;
}

// Every progress box's text by its identifier: a catalogue of its own.
const std::vector<CatalogueEntry>& ProgressTexts()
{
    static const std::vector<CatalogueEntry> entries = {
        {MessageId::PreparingData, QStringLiteral("正在檢查與建立必要組件資料中....")},
        {MessageId::UpdatingData, QStringLiteral("正在更新資料中, 請稍候....")},
    };
    return entries;
}

// Returns the text of the first entry whose identifier matches exactly, or an empty text when none
// does.
QString Lookup(const std::vector<CatalogueEntry>& entries, const QString& id)
{
    for (const CatalogueEntry& e : entries)
        if (e.id == id)
            return e.text;
    return QString();
}
}

// An unknown id gives an empty text, on which the replace does nothing; for NotFound the subject
// lands between the two fixed parts of the text.
QString MessageText(const QString& id, const QString& subject)
{
    // One pass: a subject that itself holds the mark is inserted as it is.
    return Lookup(MessageTexts(), id).replace(kSubjectMark, subject);
}

QString ProgressText(const QString& id)
{
    return Lookup(ProgressTexts(), id);
}

QString CaptionText(const QString& captionId)
{
    if (captionId == QLatin1String("0"))
        return QStringLiteral("訊息");
    if (captionId == QLatin1String("1"))
        return QStringLiteral("錯誤");
    if (captionId == QLatin1String("2"))
        return QStringLiteral("詢問");
    if (captionId == QLatin1String("3"))
        return QStringLiteral("軟體更新");
    return QString();
}

QString ProgressCaptionText(const QString& captionId)
{
    return captionId == QLatin1String("0") ? QStringLiteral("請稍候") : QString();
}

// The length counts UTF-16 units: a 19-unit text gains the CR LF, and a 20-unit one comes back
// unchanged.
QString WithLeadingCrlf(const QString& text)
{
    return text.size() < 20 ? QStringLiteral("\r\n") + text : text;
}

QString AnswerFor(const QString& buttons, MessageButton button)
{
    const bool ok = button == MessageButton::OK;
    // Any button other than OK counts as the refusing one, so Cancel with the "OK" set gives
    // "CANCEL".
    if (buttons == QLatin1String("OK") || buttons == QLatin1String("OK_CANCEL"))
        return ok ? QStringLiteral("OK") : QStringLiteral("CANCEL");
    if (buttons == QLatin1String("YES_NO"))
        return ok ? QStringLiteral("YES") : QStringLiteral("NO");
    return QString();
}

QString CloseAnswerFor(const QString& buttons)
{
    return AnswerFor(buttons, buttons == QLatin1String("OK") ? MessageButton::OK : MessageButton::Cancel);
}

QString AutoAnswerFor(const QString& setting, const QString& id)
{
    QString fallback;
    // With "4=NO,4006=YES,OK", id "4006" returns "YES" at its own entry, while id "1" matches no
    // key and gets the bare "OK". Keys and answers are trimmed, and a later bare entry replaces an
    // earlier one.
    for (const QString& entry : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            fallback = entry.trimmed();
        else if (entry.left(eq).trimmed() == id)
            return entry.mid(eq + 1).trimmed();
    }
    return fallback;
}

MessageButtonLayout LayoutMessageButtons(const QString& buttons, int windowWidth, int buttonWidth)
{
    MessageButtonLayout l;
    if (buttons == QLatin1String("OK")) {
        l.okVisible = true;
        l.okLeft = (windowWidth - buttonWidth) / 2;
    } else if (buttons == QLatin1String("OK_CANCEL") || buttons == QLatin1String("YES_NO")) {
        // With the defaults (window 5985, button 1650), a lone OK starts at 2167. For two buttons
        // the middle is 2992, so OK starts at 1242 and ends at 2892, and Cancel starts at 3092,
        // leaving the 200-twip gap.
        const int middle = windowWidth / 2;
        l.okVisible = l.cancelVisible = true;
        l.okLeft = middle - 100 - buttonWidth;
        l.cancelLeft = middle + 100;
    }
    return l;
}

int NextProgressFlashLeft(int left, int flashWidth, int barWidth)
{
    left += 200;
    // Past the end, the highlight restarts wholly left of the bar: left 5100 on a 5250 bar steps
    // to 5300 and becomes -flashWidth.
    if (left >= barWidth)
        left = -flashWidth;
    return left;
}
