/*
 * Turns a content folder into a finished data folder: load and check the sources, then write the
 * database, rule pages, glyph images, page icons, recordings and version file into a staging
 * folder, and swap that folder in for the output only after every step has succeeded. Each step
 * reports failure through the error string and ends the build at once, before the swap, so an
 * existing output folder is left as it was. Progress lines, faults and warnings included, go to
 * the optional progress callback.
 */
#include "DataFolderBuilder.h"

#include "ContentCheck.h"
#include "ContentSources.h"
#include "GlyphImages.h"
#include "PageIcons.h"
#include "Recordings.h"
#include "app/DataFolderLayout.h"
#include "data/SqliteConnection.h"
#include "codecs/RulePageCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    // Files are written into the staging folder, which is swapped in whole.
    QFile f(path);
    // A short write counts as a failure, the same as a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// The pages are authored as UTF-8 documents; on disk they are Big5, and a
// page that says otherwise would be misread by anything honouring its meta.
QString DeclareBig5(QString page)
{
    // Matches forms such as charset=utf8 and charset = "UTF-8", keeping the quote: charset="utf-8"
    // becomes charset="big5".
    static const QRegularExpression utf8(QStringLiteral("charset\\s*=\\s*([\"']?)utf-?8"),
                                         QRegularExpression::CaseInsensitiveOption);
    page.replace(utf8, QStringLiteral("charset=\\1big5"));
    return page;
}

bool WriteRulePages(const ContentSources& s, const QString& xtmDir, QString* error)
{
    if (!QDir().mkpath(xtmDir + QStringLiteral("/css"))) {
        *error = QStringLiteral("cannot create %1").arg(xtmDir);
        return false;
    }
    QSet<QString> written;
    // A page named by several rows, or by both tables, is written once.
    for (const char* name : {"vowels_sound", "consonants_sound"}) {
        const TsvTable& t = s.table(QString::fromLatin1(name));
        for (const TsvRow& row : t.rows) {
            const QString htm = t.text(row, QStringLiteral("htm"));
            if (htm.isEmpty() || written.contains(htm))
                continue;
            written.insert(htm);
            // No fault list is passed: only whether the file can be read decides here.
            const std::optional<QString> page = ReadUtf8File(s.rulePagePath(htm), nullptr);
            if (!page) {
                *error = QStringLiteral("cannot read %1").arg(s.rulePagePath(htm));
                return false;
            }
            QString e;
            // Big5FileBytes signals failure with an empty result and puts the reason in e.
            const QByteArray bytes = Big5FileBytes(EncodeRulePage(DeclareBig5(*page)), &e);
            if (bytes.isEmpty()) {
                *error = s.rulePagePath(htm) + QStringLiteral(": ") + e;
                return false;
            }
            if (!WriteBytes(QDir(xtmDir).filePath(htm + DataFolderLayout::kRulePageExtension), bytes, error))
                return false;
        }
    }
    const std::optional<QString> css = ReadUtf8File(s.cssPath, nullptr);
    QString e;
    // The stylesheet read is not tested on its own; an absent file hands empty text to
    // Big5FileBytes.
    const QByteArray cssBytes = Big5FileBytes(css.value_or(QString()), &e);
    if (cssBytes.isEmpty()) {
        *error = s.cssPath + QStringLiteral(": ") + e;
        return false;
    }
    return WriteBytes(QDir(xtmDir).filePath(DataFolderLayout::kRuleStyleFolder + QLatin1Char('/') + DataFolderLayout::kRuleStyle), cssBytes, error);
}

// Removes a folder only when it is empty or holds what a build makes, so a
// mistyped output path never wipes anything else.
bool LooksLikeDataFolder(const QString& dir)
{
    const QDir d(dir);
    // An empty folder or one holding a version file or database counts as replaceable.
    return d.isEmpty() || QFileInfo(d.filePath(DataFolderLayout::kVersion)).isFile()
           || QFileInfo(d.filePath(DataFolderLayout::kDatabase)).isFile();
}

} // namespace

bool WriteContentDatabase(const ContentSources& s, const QString& path, QString* error)
{
    // The database is rebuilt from nothing: any file already at the path is deleted first.
    QFile::remove(path);
    bool ok = true;
    {
        const SqliteConnection connection(path, SqliteConnection::Access::ReadWrite, QStringLiteral("content-writer"));
        QSqlDatabase db = connection.database();
        if (!connection.isOpen()) {
            *error = QStringLiteral("cannot create %1: %2").arg(path, connection.error());
            ok = false;
        }
        QSqlQuery q(db);
        // exec does nothing once ok is false, so the first error message is the one kept.
        const auto exec = [&](const QString& sql) {
            if (ok && !q.exec(sql)) {
                *error = QStringLiteral("%1: %2").arg(sql, q.lastError().text());
                ok = false;
            }
        };
        // All tables go in one transaction, committed at the end; after any failure it is never
        // committed.
        if (ok)
            db.transaction();
        for (const TableSpec& layout : ContentTables()) {
            QStringList marks;
            for (int i = 0; i < layout.columns.size(); ++i)
                marks << QStringLiteral("?");
            exec(CreateTableSql(layout));
            if (!ok)
                break;
            // Rows go in file order: without ORDER BY that is the order read back.
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(SqlName(layout.name), marks.join(QStringLiteral(", "))));
            const TsvTable& t = s.table(layout.name);
            for (const TsvRow& row : t.rows) {
                for (int i = 0; i < layout.columns.size(); ++i) {
                    // Indexing by position relies on ReadTable keeping only rows with one cell per
                    // schema column, in schema order.
                    const Cell& c = row.cells.at(i);
                    // Null cells bind a typed null; integer columns bind toInt(), which gives 0
                    // for text that is not a number.
                    if (!c)
                        insert.bindValue(i, QVariant(QMetaType::fromType<QString>()));
                    else if (layout.columns.at(i).integer)
                        insert.bindValue(i, c->toInt());
                    else
                        insert.bindValue(i, *c);
                }
                if (!insert.exec()) {
                    *error = QStringLiteral("%1:%2: %3").arg(t.path).arg(row.line).arg(insert.lastError().text());
                    ok = false;
                    break;
                }
            }
            if (!ok)
                break;
        }
        if (ok && !db.commit()) {
            *error = db.lastError().text();
            ok = false;
        }
        q.clear();
    }
    return ok;
}

bool BuildDataFolder(const BuildOptions& o, QString* error)
{
    const auto say = [&](const QString& line) {
        if (o.progress)
            o.progress(line);
    };
    QElapsedTimer clock;
    clock.start();
    const auto step = [&](const QString& what) {
        say(QStringLiteral("%1 (%2 s)").arg(what).arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    };

    const ContentSources sources = LoadContentSources(o.contentDir);
    int faults = 0;
    // Warnings are shown but only faults count toward stopping the build.
    for (const Fault& f : CheckContent(sources)) {
        say(f.text());
        if (!f.warning)
            ++faults;
    }
    // With allowFaults the build goes on despite faults.
    if (faults > 0 && !o.allowFaults) {
        *error = QStringLiteral("%1 fault(s) in %2; nothing built").arg(faults).arg(o.contentDir);
        return false;
    }

    const QString out = QDir::cleanPath(QDir(o.outDir).absolutePath());
    // Checked before anything is written, so a wrong output path stops the build with nothing
    // removed.
    if (QFileInfo::exists(out) && !LooksLikeDataFolder(out)) {
        *error = QStringLiteral("%1 exists and is not a data folder; not replacing it").arg(out);
        return false;
    }
    // The staging folder sits beside the output (data becomes data.building), and leftovers of an
    // earlier failed build are cleared first.
    const QString staging = out + QStringLiteral(".building");
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) {
        *error = QStringLiteral("cannot create %1").arg(staging);
        return false;
    }
    const auto in = [&](const QString& rel) { return QDir(staging).filePath(rel); };

    if (!WriteContentDatabase(sources, in(DataFolderLayout::kDatabase), error))
        return false;
    step(QStringLiteral("database written"));
    if (!WriteRulePages(sources, in(DataFolderLayout::kRulePages), error))
        return false;
    step(QStringLiteral("rule pages written"));
    if (!WriteGlyphImages(sources.glyphs, in(DataFolderLayout::kGlyphs),
                          o.glyphFont.isEmpty() ? DefaultGlyphFont() : o.glyphFont, error))
        return false;
    step(QStringLiteral("glyph images written"));
    if (!WritePageIcons(in(DataFolderLayout::kPictures), error))
        return false;
    step(QStringLiteral("page icons written"));
    SynthesisOptions so;
    so.cacheDir = o.cacheDir;
    // Synthesis gets one or two jobs whatever is asked: 0 gives 1 and 8 gives 2.
    so.jobs = std::clamp(o.jobs, 1, 2);
    so.progress = o.progress;
    if (!MakeRecordings(PlanRecordings(sources), in(DataFolderLayout::kRecordings), so, error))
        return false;
    step(QStringLiteral("recordings written"));
    if (!WriteBytes(in(DataFolderLayout::kVersion), o.version.toUtf8() + "\n", error))
        return false;

    // Swap the finished folder in.
    const QString old = out + QStringLiteral(".old");
    // The old output is renamed to out.old, staging takes its name, and only then is out.old
    // deleted; a failed second rename leaves the previous folder at out.old.
    QDir(old).removeRecursively();
    if (QFileInfo::exists(out) && !QDir().rename(out, old)) {
        *error = QStringLiteral("cannot move the old %1 aside").arg(out);
        return false;
    }
    if (!QDir().rename(staging, out)) {
        *error = QStringLiteral("cannot move %1 into place").arg(staging);
        return false;
    }
    QDir(old).removeRecursively();
    step(QStringLiteral("data folder %1 complete").arg(out));
    return true;
}
