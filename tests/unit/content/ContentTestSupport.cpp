/*
 * Provides helpers for the content tests. ContentFolder copies the content fixture into its own
 * directory, so a test can edit, append to or delete fixture files without affecting other tests.
 * SqlTextsWithoutRows runs the SQL texts built by the Sql namespace against a built data folder
 * and lists those that fail to open or return no rows. Each lookup feeds its values into the next
 * queries. ReadAll and WriteAll handle the raw file access; WriteAll creates missing parent
 * folders, which CopyFolder needs to rebuild subdirectories.
 */
#include "ContentTestSupport.h"

#include "app/ConnectionString.h"
#include "data/RecordSet.h"
#include "data/SqlTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool CopyFolder(const QString& from, const QString& to)
{
    // Only files are listed, recursively, so empty directories are not copied.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // A source that cannot be read is copied as an empty file, because ReadAll then gives
        // empty bytes. Only a failing write stops the copy.
        const QString src = it.next();
        // Keeps each file's path relative to from, so rules/a.html under from lands at
        // rules/a.html under to.
        const QString dst = QDir(to).filePath(QDir(from).relativeFilePath(src));
        // Plain writes: QFile::copy goes through a synced temporary file,
        // which makes dozens of fixture copies slow.
        if (!WriteAll(dst, ReadAll(src)))
            return false;
    }
    return true;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // An unopenable file gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first so that writes into new subfolders succeed. A failure of
    // mkpath shows up as the open failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

ContentFolder::ContentFolder() { CopyFolder(QStringLiteral(VARNELO_CONTENT_FIXTURE), dir()); }

QString ContentFolder::path(const QString& relative) const { return QDir(dir()).filePath(relative); }

QString ContentFolder::read(const QString& relative) const { return QString::fromUtf8(ReadAll(path(relative))); }

void ContentFolder::write(const QString& relative, const QByteArray& bytes) const { WriteAll(path(relative), bytes); }

bool ContentFolder::replace(const QString& relative, const QString& from, const QString& to) const
{
    QString text = read(relative);
    // Only the first occurrence is replaced. When from is absent the method returns false and
    // leaves the file unchanged, which lets a test notice an edit that no longer fits the fixture.
    const qsizetype at = text.indexOf(from);
    if (at < 0)
        return false;
    text.replace(at, from.size(), to);
    write(relative, text.toUtf8());
    return true;
}

void ContentFolder::appendLine(const QString& relative, const QString& line) const
{
    // Reads the whole file, adds the line and a newline, and rewrites the file as UTF-8.
    write(relative, (read(relative) + line + QLatin1Char('\n')).toUtf8());
}

// Removing a file that does not exist is not treated as an error.
void ContentFolder::remove(const QString& relative) const { QFile::remove(path(relative)); }

QStringList SqlTextsWithoutRows(const QString& dataFolder)
{
    const QString connection = ConnectionStringFor(QStringLiteral("0.0.0"), dataFolder);
    QStringList missing;
    // Opens sql and adds it to missing when it cannot be opened (with the error) or when it has no
    // rows. It returns the record set so that callers can walk the rows.
    const auto rows = [&](const QString& sql) {
        RecordSet rs(sql, connection);
        if (!rs.IsOpen())
            missing << sql + QStringLiteral("  [") + rs.Error() + QLatin1Char(']');
        else if (rs.EndOfData())
            missing << sql;
        return rs;
    };
    // Collects the named column from each row returned, to feed the queries that follow.
    const auto column = [&](const QString& sql, const QString& name) {
        QStringList values;
        for (RecordSet rs = rows(sql); !rs.EndOfData(); rs.MoveNext())
            values << rs.Text(name);
        return values;
    };

    for (Sql::Kind kind : {Sql::Kind::Vowel, Sql::Kind::Consonant}) {
        const QStringList sets = column(Sql::LetterSets(kind), QStringLiteral("letter_set"));
        // Sounds is only checked for having rows; its values are not used.
        column(Sql::Sounds(kind), QStringLiteral("sound"));
        // Each row of the table gives a letter set and sound pair, and the pair is then looked up
        // both by letter set and by sound.
        for (RecordSet rs = rows(QStringLiteral("select * from ") + Sql::TableOf(kind)); !rs.EndOfData(); rs.MoveNext()) {
            const QString ls = rs.Text(QStringLiteral("letter_set"));
            const QString snd = rs.Text(QStringLiteral("sound"));
            rows(Sql::RowsOfLetterSet(kind, ls));
            rows(Sql::RowsOfSound(kind, snd));
            if (kind == Sql::Kind::Vowel) {
                rows(Sql::VowelWords(ls, snd));
            } else {
                // Consonants go through their sound codes to the words that carry each code.
                for (const QString& code : column(Sql::ConsonantSoundCode(ls, snd), QStringLiteral("scode")))
                    rows(Sql::WordsWithSoundCode(code));
            }
        }
    }
    // Units are listed per prefix. S units fall to the default branch, which checks each word of
    // the unit's exercise 4 list.
    for (QChar prefix : {u'E', u'P', u'K', u'S'}) {
        for (const QString& unit : column(Sql::Units(prefix), QStringLiteral("unitcode"))) {
            switch (prefix.unicode()) {
            case u'E':
                rows(Sql::BeginnerItems(unit));
                break;
            case u'P':
                rows(Sql::Exercise2Words(unit));
                break;
            case u'K':
                rows(Sql::Exercise3Questions(unit));
                break;
            default:
                for (const QString& word : column(Sql::Exercise4Words(unit), QStringLiteral("word")))
                    rows(Sql::WordRow(word));
            }
        }
    }
    rows(Sql::EngineCheck());
    return missing;
}
