/*
 * Finds parenthesised transcriptions in rule-page text, tests recording names, and runs the check
 * families in a fixed order. CheckContent starts from the faults gathered while loading, and each
 * family appends its own, so reading faults always come first.
 */
#include "ContentCheck.h"

#include "ContentCheckFamily.h"

namespace {

bool StartsTranscription(QStringView text, qsizetype i)
{
    // Accepts ASCII letters, the digits 5, 7 and 9, and ':'; so "(5Apl)" starts a transcription
    // while "(1)" or "( a" does not.
    const auto letterOrMark = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'5' || c == u'7' || c == u'9'
               || c == u':';
    };
    // Two characters must follow the '(', which also keeps the at() calls below inside the text.
    if (i + 2 >= text.size() || text.at(i) != u'(')
        return false;
    // The second character may be ')', so a one-symbol transcription such as "(A)" counts.
    return letterOrMark(text.at(i + 1)) && (letterOrMark(text.at(i + 2)) || text.at(i + 2) == u')');
}

} // namespace

QList<PageTranscription> TranscriptionsInPage(const QString& page)
{
    QList<PageTranscription> out;
    int line = 1;
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (page.at(i) == u'\n') {
            ++line;
            continue;
        }
        if (!StartsTranscription(page, i))
            continue;
        // A transcription runs to the first ')' after its '(', even across lines; an unclosed one
        // takes the rest of the page and ends the scan.
        const qsizetype close = page.indexOf(u')', i + 1);
        PageTranscription t;
        t.line = line;
        t.at = i;
        t.closed = close >= 0;
        t.text = page.mid(i + 1, (close >= 0 ? close : page.size()) - i - 1);
        out.append(t);
        if (close < 0)
            break;
        // Newlines inside the transcription are counted here because i jumps straight to close;
        // the loop's ++i then resumes just after the ')'.
        line += int(t.text.count(u'\n'));
        i = close;
    }
    return out;
}

bool IsValidRecordingName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name != name.trimmed())
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

QList<Fault> CheckContent(const ContentSources& sources)
{
    QList<Fault> faults = sources.faults;
    CheckTableForms(sources, faults);
    CheckVoice(sources, faults);
    CheckRulePages(sources, faults);
    CheckLearnerRules(sources, faults);
    return faults;
}
