#include "SettingsStore.h"

#include "RegularFile.h"
#include "Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>


SettingsEntries ParseSettingsText(const QString& text)
{
    SettingsEntries out;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (TrimBlanks(line).isEmpty())
            continue;
        if (!line.contains(QLatin1Char('='))) {
            out.keys.append(line);
            out.values.append(QString());
            continue;
        }
        // The value is everything after the first "=": a news address with a
        // query string ("news.asp?id=5") must come back whole, or it never
        // matches again and the dismissed news returns at every start.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        out.keys.append(TrimBlanks(line.left(eq)));
        out.values.append(TrimBlanks(line.mid(eq + 1)));
    }
    return out;
}

QString FormatSettingsText(const SettingsEntries& entries)
{
    QString text;
    for (qsizetype i = 0; i < entries.keys.size(); ++i) {
        if (entries.keys.at(i).isEmpty())
            continue;
        text += entries.keys.at(i) + QLatin1Char('=') + entries.values.at(i) + QStringLiteral("\r\n");
    }
    return text;
}

namespace {
// One line of the file as read. A line Big5 cannot decode is kept as its
// bytes and written back as they were unless its entry is the one changed:
// one bad byte must not stop the learner's other settings from changing.
struct SettingsLine {
    QString key;
    QString value;
    QByteArray raw;      // without the line end
    bool opaque = false; // not decodable: rewritten from raw
};

QList<SettingsLine> ReadSettingsLines(const QByteArray& bytes)
{
    QList<SettingsLine> lines;
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder big5("Big5", QStringDecoder::Flag::Stateless);
        const QString text = big5.decode(raw);
        // A lead byte at the end of a line is no error to the decoder, which
        // waits for its trail byte; only a line that encodes back to the same
        // bytes is safe to rewrite from its text.
        QStringEncoder back("Big5");
        const bool opaque = big5.hasError() || back.encode(text) != raw;
        const SettingsEntries entry = ParseSettingsText(text);
        if (entry.keys.isEmpty())
            continue;
        lines.append({entry.keys.first(), entry.values.first(), raw, opaque});
    }
    return lines;
}
}

QString SettingsValue(const QString& filePath, const QString& mode, const QString& key,
                      const QString& value, bool* ok)
{
    if (ok)
        *ok = true;
    auto fail = [ok]() {
        if (ok)
            *ok = false;
        return QString();
    };

    QList<SettingsLine> lines;
    if (QFileInfo(filePath).isFile()) {
        QFile file;
        if (!OpenRegularFile(file, filePath))
            return fail();
        lines = ReadSettingsLines(file.readAll());
    }
    auto find = [&]() -> qsizetype {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).key == key)
                return i;
        return -1;
    };

    if (mode == QLatin1String("R")) {
        const qsizetype at = find();
        return at >= 0 ? lines.at(at).value : QString();
    }
    if (mode != QLatin1String("W"))
        return QString();

    const qsizetype at = find();
    if (at >= 0) {
        lines[at].value = value;
        lines[at].opaque = false;
    } else {
        lines.append({key, value, QByteArray(), false});
    }

    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const SettingsLine& line = lines.at(i);
        if (line.opaque) {
            bytes += line.raw + "\r\n";
            continue;
        }
        SettingsEntries entry;
        entry.keys << line.key;
        entry.values << line.value;
        QString text = FormatSettingsText(entry);
        // An empty key is still written last when it was not found, as "=" + value.
        if (i == lines.size() - 1 && at < 0 && key.isEmpty())
            text = key + QLatin1Char('=') + value + QStringLiteral("\r\n");
        QStringEncoder big5("Big5");
        bytes += big5.encode(text);
        if (big5.hasError())
            return fail();
    }
    // Written to a temporary file and renamed, so a failed write never leaves
    // a half-written settings file behind.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail();
    return QString();
}
