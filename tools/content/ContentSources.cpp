/*
 * Reads a content folder into ContentSources: one TSV table per schema entry, the keyed text
 * files, the optional word lists, and the paths of the rules, stylesheet and recordings. Every
 * reader decodes through ReadUtf8File and records problems in s.faults instead of stopping, so
 * loading returns a whole object even when parts of it are empty. A table whose header differs
 * from the schema keeps no header and no rows, and the lookups give empty results or nullopt for
 * anything absent, so the later checks can read without guards.
 */
#include "ContentSources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

QString Fault::text() const
{
    const QString where = line > 0 ? file + QLatin1Char(':') + QString::number(line) : file;
    return where + (warning ? QStringLiteral(": warning: ") : QStringLiteral(": ")) + message;
}

Cell TsvTable::cell(const TsvRow& row, const QString& name) const
{
    const int i = column(name);
    // An empty header (missing file or wrong columns) makes column() return -1, so every cell of
    // such a table reads as Null.
    if (i < 0 || i >= row.cells.size())
        return std::nullopt;
    return row.cells.at(i);
}

const TsvTable& ContentSources::table(const QString& name) const
{
    // A table that was never loaded yields one shared empty table, not present and without rows,
    // so callers can loop over it unchecked.
    static const TsvTable empty;
    const auto it = tables.constFind(name);
    return it == tables.constEnd() ? empty : *it;
}

QString ContentSources::path(const QString& relative) const { return QDir(dir).filePath(relative); }

std::optional<KeyedLine> ContentSources::glyph(QChar code) const
{
    // Linear search; if a code is listed twice, the first line wins.
    for (const KeyedLine& g : glyphs)
        if (g.key == QString(code))
            return g;
    return std::nullopt;
}

std::optional<KeyedLine> ContentSources::phoneme(const QString& name) const
{
    for (const KeyedLine& p : phonemes)
        if (p.key == name)
            return p;
    return std::nullopt;
}

QString ContentSources::rulePagePath(const QString& htm) const
{
    return QDir(rulesDir).filePath(htm + QStringLiteral(".html"));
}

QString ContentSources::humanRecordingPath(const QString& name) const
{
    return QDir(recordingsDir).filePath(name + QStringLiteral(".mp3"));
}

std::optional<QString> ReadUtf8File(const QString& path, QList<Fault>* faults)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // The decoder replaces bad sequences and carries on, so the text is returned even when a fault
    // is added.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError() && faults) {
        // Name the first bad line: decode line by line until one fails.
        int line = 1;
        // Each line gets its own decoder, so a bad line is found alone; line stops at the first
        // line that fails.
        for (const QByteArray& l : bytes.split('\n')) {
            QStringDecoder d(QStringDecoder::Utf8);
            (void)QString(d.decode(l));
            if (d.hasError())
                break;
            ++line;
        }
        faults->append({path, line, QStringLiteral("not valid UTF-8 text")});
    }
    // A leading byte-order mark is dropped so it cannot become part of the first column name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

namespace {

// The lines of a text file with their numbers, without comments and blanks.
QList<QPair<int, QString>> ContentLines(const QString& text)
{
    QList<QPair<int, QString>> lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        QString l = all.at(i);
        // CRLF files read the same as LF files.
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // Only a '#' in the first column makes a comment; skipped lines still count toward the
        // numbering.
        if (l.startsWith(QLatin1Char('#')) || l.trimmed().isEmpty())
            continue;
        lines.append({i + 1, l});
    }
    return lines;
}

TsvTable ReadTable(const QString& path, const TableSpec& layout, QList<Fault>* faults)
{
    TsvTable t;
    t.path = path;
    const std::optional<QString> text = ReadUtf8File(path, faults);
    if (!text) {
        // Unlike ReadUtf8File, this reader dereferences faults, so it must not be null.
        faults->append({path, 0, QStringLiteral("table file missing or unreadable")});
        return t;
    }
    // present means the file could be read, even if its header or rows then fail.
    t.present = true;
    const auto lines = ContentLines(*text);
    if (lines.isEmpty()) {
        faults->append({path, 0, QStringLiteral("no column names line")});
        return t;
    }
    t.headerLine = lines.first().first;
    t.header = lines.first().second.split(QLatin1Char('\t'));
    const QStringList expected = layout.columnNames();
    // The header must equal the schema exactly, in column order and case.
    if (t.header != expected) {
        faults->append({path, t.headerLine,
                        QStringLiteral("column names are \"%1\", expected \"%2\" (tab-separated)")
                            .arg(t.header.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')))});
        // Rows cannot be read column by column without the right columns.
        t.header.clear();
        return t;
    }
    // Cells are matched to columns by position, so a row with the wrong count is reported and
    // dropped rather than misread: "a\tb" against three columns gives "row has 2 cells, expected
    // 3".
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto& [lineNo, line] = lines.at(i);
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != expected.size()) {
            faults->append({path, lineNo,
                            QStringLiteral("row has %1 cells, expected %2 (%3)")
                                .arg(parts.size())
                                .arg(expected.size())
                                .arg(expected.join(QLatin1Char(' ')))});
            continue;
        }
        TsvRow row;
        row.line = lineNo;
        for (const QString& p : parts)
            row.cells.append(p == QStringLiteral("\\N") ? Cell() : Cell(p));
        t.rows.append(row);
    }
    return t;
}

// code<TAB>symbol<TAB>description, name<TAB>phone input or code<TAB>phones. A first line
// that names the columns is tolerated.
QList<KeyedLine> ReadKeyedFile(const QString& path, const QString& cellsWanted, const QString& headerKey,
                               QList<Fault>* faults)
{
    QList<KeyedLine> out;
    const std::optional<QString> text = ReadUtf8File(path, faults);
    if (!text) {
        faults->append({path, 0, QStringLiteral("file missing or unreadable")});
        return out;
    }
    bool first = true;
    for (const auto& [lineNo, line] : ContentLines(*text)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Only the first content line may be a header: a first cell equal to the key, or the key
        // followed by a space.
        if (first && (parts.first() == headerKey || parts.first().startsWith(headerKey + QLatin1Char(' ')))) {
            first = false;
            continue;
        }
        first = false;
        // Two or three cells; a missing third reads as empty text through value().
        if (parts.size() < 2 || parts.size() > 3) {
            faults->append({path, lineNo,
                            QStringLiteral("line has %1 cells, expected %2 separated by tabs")
                                .arg(parts.size())
                                .arg(cellsWanted)});
            continue;
        }
        out.append({lineNo, parts.at(0), parts.at(1), parts.value(2)});
    }
    return out;
}

// Words separated by blanks, over lines, with # comments; none when the
// file is absent (it is optional).
QStringList ReadWordList(const QString& path, QList<Fault>* faults)
{
    QStringList out;
    // An absent file is no fault; a file that exists but cannot be read gives no words and no
    // fault either.
    if (!QFileInfo::exists(path))
        return out;
    const std::optional<QString> text = ReadUtf8File(path, faults);
    for (const auto& numbered : ContentLines(text.value_or(QString())))
        out += numbered.second.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return out;
}

} // namespace

bool HasContentTables(const QString& contentDir)
{
    const QDir tables(QDir(contentDir).filePath(QStringLiteral("tables")));
    // Only *.tsv files directly in tables/ count.
    return !tables.entryList({QStringLiteral("*.tsv")}, QDir::Files).isEmpty();
}

ContentSources LoadContentSources(const QString& contentDir)
{
    ContentSources s;
    s.dir = contentDir;
    // Every schema table is read, so a missing file becomes a fault and an empty table rather than
    // being skipped.
    for (const TableSpec& layout : ContentTables()) {
        const QString p = s.path(QStringLiteral("tables/%1.tsv").arg(layout.name));
        s.tables.insert(layout.name, ReadTable(p, layout, &s.faults));
    }
    s.glyphsPath = s.path(QStringLiteral("glyphs.tsv"));
    s.glyphs = ReadKeyedFile(s.glyphsPath, QStringLiteral("code, symbol and description"),
                             QStringLiteral("code"), &s.faults);
    s.phonemesPath = s.path(QStringLiteral("sound-phonemes.tsv"));
    s.phonemes = ReadKeyedFile(s.phonemesPath, QStringLiteral("name and phoneme input"),
                               QStringLiteral("mp3"), &s.faults);
    s.voicePhonesPath = s.path(QStringLiteral("voice-phones.tsv"));
    s.voicePhones = ReadKeyedFile(s.voicePhonesPath, QStringLiteral("KK code and phones"),
                                  QStringLiteral("code"), &s.faults);
    s.variantsPath = s.path(QStringLiteral("variants.tsv"));
    // variants.tsv is the one optional keyed file; the others give a fault when absent.
    if (QFileInfo::exists(s.variantsPath))
        s.variants = ReadKeyedFile(s.variantsPath, QStringLiteral("word and transcriptions"),
                                   QStringLiteral("word"), &s.faults);
    s.ruleWordsPath = s.path(QStringLiteral("rule-words.txt"));
    s.ruleWords = ReadWordList(s.ruleWordsPath, &s.faults);
    s.speakFromKkPath = s.path(QStringLiteral("speak-from-kk.txt"));
    s.speakFromKk = ReadWordList(s.speakFromKkPath, &s.faults);
    s.rulesDir = s.path(QStringLiteral("rules"));
    s.cssPath = s.path(QStringLiteral("css/rulestyle.css"));
    s.recordingsDir = s.path(QStringLiteral("recordings"));
    return s;
}
