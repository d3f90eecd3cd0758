/*
 * Keeps practice results in SQLite through a private Connection, which opens and checks the file,
 * creates the tables, and on an unusable file moves it aside and starts afresh, or falls back to
 * memory. Every write goes through Connection::write, one transaction that is retried once after a
 * recovery. StartRun creates a run with its items. RecordAnswer and RecordPlay append rows, and
 * RecordAnswer also updates the review table. FinishRun stores the first-try score computed by
 * Summary and queues the missed items for review. UnitMarks and ReviewItems read back what the
 * unit list and retries show, and return empty results when a query fails.
 */
#include "ProgressStore.h"

#include "app/Trace.h"
#include "data/SqliteConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <cstdio>

namespace {
// These statements run in order inside one transaction at every open, and "if not exists" makes
// them no-ops on an existing store. The run_items key (run, unit, item) is what makes a repeated
// item count once.
const QStringList kSchema = {
    // One row per pass over a unit or retry; finished_at stays null until
    // its end, first_right is the score kept then.
    QStringLiteral("create table if not exists runs (id integer primary key autoincrement, exercise integer not null, "
                   "unit text not null, kind text not null, started_at integer not null, finished_at integer, "
                   "total integer not null default 0, first_right integer)"),
    QStringLiteral("create table if not exists run_items (run integer not null, pos integer not null, unit text not null, "
                   "item text not null, primary key (run, unit, item))"),
    QStringLiteral("create table if not exists answers (id integer primary key autoincrement, run integer not null, "
                   "exercise integer not null, unit text not null, item text not null, right integer not null, "
                   "hints integer not null, answer text not null, at integer not null)"),
    QStringLiteral("create table if not exists plays (id integer primary key autoincrement, run integer not null, "
                   "exercise integer not null, unit text not null, item text not null, at integer not null)"),
    // Items missed and not answered right at a first try since.
    QStringLiteral("create table if not exists review (exercise integer not null, unit text not null, item text not null, "
                   "missed_at integer not null, primary key (exercise, unit, item))"),
    QStringLiteral("create index if not exists answers_by_run on answers (run, unit, item, id)"),
    QStringLiteral("create index if not exists plays_by_unit on plays (exercise, unit, item)"),
};

// Every time column (started_at, finished_at, at, missed_at) holds milliseconds since the epoch
// from this function.
qint64 Now() { return QDateTime::currentMSecsSinceEpoch(); }

// Summary reads "retry" back as RunKind::Retry and any other text as a unit; UnitMarks filters on
// the literal 'unit'.
QString KindText(RunKind kind) { return kind == RunKind::Retry ? QStringLiteral("retry") : QStringLiteral("unit"); }

// Every file SQLite may keep beside the store.
QStringList CompanionFiles(const QString& path)
{
    // SQLite names its side files by suffixing the database path, so recover moves every one that
    // exists together with the main file.
    return {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
}

// SQLite's own codes for a store that cannot be used as it is (as opposed
// to a statement that went wrong): permission, busy, locked, read-only, I/O
// error, corrupt, full, cannot open, not a database. No error at all means a
// transaction could not even begin or end.
bool StoreAtFault(const QSqlError& error)
{
    // An invalid error means the failure left no SQL error behind, as with a transaction that
    // would not begin or commit; that counts as the store's fault.
    if (!error.isValid())
        return true;
    bool ok = false;
    // Masking keeps the low byte, so an extended result code is judged by its primary code; a code
    // that is not a number also counts as the store's fault.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return !ok || code == 3 || code == 5 || code == 6 || code == 8 || code == 10 || code == 11 || code == 13 || code == 14
        || code == 26;
}

// Qt binds a null text as NULL; the store's texts are never null.
QString Text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
}

// Owns the path and the single live SQLite connection. The constructor tries the file and calls
// recover when that fails, so a Connection always ends up with something to write to, or at least
// with no open database.
struct ProgressStore::Connection {
    QString path;
    std::unique_ptr<SqliteConnection> connection;
    // True only after a file, not ":memory:", was opened and given its tables.
    bool onDisk = false;

    explicit Connection(const QString& file)
        : path(file)
    {
        QString why;
        if (open(path, &why))
            return;
        recover(why);
    }
    ~Connection() { close(); }

    // Without a connection this is a default QSqlDatabase that is not open, so reads return
    // nothing and write's isOpen check fails.
    QSqlDatabase db() const { return connection ? connection->database() : QSqlDatabase(); }

    void close() { connection.reset(); }

    // Opens file (":memory:" for none) and makes sure it holds our tables.
    bool open(const QString& file, QString* why)
    {
        // Dropping the old connection first means a reopen after recover never holds two
        // connections at once.
        close();
        const bool memory = file == QLatin1String(":memory:");
        // SQLite does not create missing folders, so the parent folder is made here.
        if (!memory && !QDir().mkpath(QFileInfo(file).absolutePath())) {
            *why = QStringLiteral("its folder cannot be made");
            return false;
        }
        connection = std::make_unique<SqliteConnection>(file, SqliteConnection::Access::ReadWrite, QStringLiteral("progress"));
        if (!connection->isOpen()) {
            *why = connection->error();
            return false;
        }
        QSqlDatabase d = connection->database();
        QSqlQuery q(d);
        // Another program's lock is waited for a moment before it counts.
        q.exec(QStringLiteral("pragma busy_timeout = 2000"));
        // A file that is not a database, or a damaged one, fails here.
        if (!q.exec(QStringLiteral("pragma quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok")) {
            *why = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("damaged: ") + q.value(0).toString();
            return false;
        }
        q.finish();
        // Creating the schema in one transaction leaves either all tables or none.
        if (!d.transaction()) {
            *why = d.lastError().text();
            return false;
        }
        for (const QString& statement : kSchema) {
            if (!q.exec(statement)) {
                *why = q.lastError().text();
                d.rollback();
                return false;
            }
        }
        if (!d.commit()) {
            *why = d.lastError().text();
            d.rollback();
            return false;
        }
        // This is the only place onDisk becomes true.
        onDisk = !memory;
        return true;
    }

    // The store cannot be used: keep the old file aside (the learner's
    // results may still be read from it) and start with an empty one, or in
    // memory when no file can be written here. One line says what happened.
    void recover(const QString& why)
    {
        // The connection is closed before its files are renamed.
        close();
        QString aside;
        if (QFileInfo::exists(path)) {
            // The aside name appends a UTC timestamp down to the millisecond. Each side file keeps
            // its suffix after it: with path "/d/progress.sqlite", f "/d/progress.sqlite-wal"
            // gives f.mid(path.size()) "-wal", so it moves to aside + "-wal".
            aside = path + QStringLiteral(".broken-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
            const QStringList files = CompanionFiles(path);
            // Any failed rename clears aside, which the message and the decision below depend on.
            for (const QString& f : files)
                if (QFileInfo::exists(f) && !QFile::rename(f, aside + f.mid(path.size())))
                    aside.clear();
        }
        QString again;
        // A fresh open is tried only when nothing is left at path: no file existed, or it was
        // moved. If the main file is still there, the code skips straight to the in-memory store.
        const bool fresh = (aside.isEmpty() && QFileInfo::exists(path)) ? false : open(path, &again);
        if (!fresh)
            open(QStringLiteral(":memory:"), &again);
        const QString line = QStringLiteral("varnelo: the progress store %1 cannot be used (%2); %3").arg(
            path, why,
            fresh ? (aside.isEmpty() ? QStringLiteral("started afresh") : QStringLiteral("moved aside to ") + aside + QStringLiteral(", started afresh"))
                  : QStringLiteral("results are kept in memory until the program ends"));
        // A single line on stderr, written in the local encoding.
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }

    // Runs body in one transaction. A failure rolls it back; when the store
    // itself is at fault (locked, damaged, read-only, gone) it is recovered
    // and body runs once more on the fresh store.
    template <typename Body>
    bool write(const Body& body)
    {
        // At most two attempts, and the second only after recover has replaced the store.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QSqlError error;
            {
                QSqlDatabase d = db();
                if (d.isOpen() && d.transaction()) {
                    QSqlQuery q(d);
                    // Body reports its own error through the pointer; when only the commit fails,
                    // that error stays invalid and the database's last error is used instead.
                    if (body(q, &error) && d.commit())
                        return true;
                    if (!error.isValid())
                        error = d.lastError();
                    // The query is finished before the rollback, so no active statement is left on
                    // the connection.
                    q.finish();
                    d.rollback();
                } else {
                    error = d.lastError();
                }
            }
            // A statement error that is not the store's fault, or any failure on the second
            // attempt, returns false without touching the file.
            if (attempt > 0 || !StoreAtFault(error))
                return false;
            recover(error.text());
        }
        return false;
    }
};

namespace {
// Binds values positionally, in list order, for each "?" of sql. Prepare and exec failures are
// copied into *error so that write can judge them with StoreAtFault.
bool Exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QSqlError* error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError();
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

// Whether the item's first answer in the run was right and without a hint.
const QString kFirstAnswerOf = QStringLiteral(
    "select right, hints from answers where run = ? and unit = ? and item = ? order by id limit 1");
}

QString ProgressStore::DefaultPath()
{
    // The location resolves to a per-user application data folder, kept apart from the content
    // data folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/progress.sqlite");
}

ProgressStore::ProgressStore(const QString& path)
    : m_db(std::make_unique<Connection>(path))
{
}

ProgressStore::~ProgressStore() = default;

bool ProgressStore::onDisk() const { return m_db->onDisk; }

qint64 ProgressStore::StartRun(int exercise, const QString& unit, RunKind kind, const QList<PracticeItem>& items)
{
    // run stays 0 when the first insert fails.
    qint64 run = 0;
    m_db->write([&](QSqlQuery& q, QSqlError* error) {
        if (!Exec(q, QStringLiteral("insert into runs (exercise, unit, kind, started_at) values (?, ?, ?, ?)"),
                  {exercise, Text(unit), KindText(kind), Now()}, error))
            return false;
        // lastInsertId is the new run's autoincrement id.
        run = q.lastInsertId().toLongLong();
        // pos keeps the order the items were given in, and "insert or ignore" drops repeats: items
        // A, B, A store A at 0 and B at 1.
        int pos = 0;
        for (const PracticeItem& item : items) {
            if (!Exec(q, QStringLiteral("insert or ignore into run_items (run, pos, unit, item) values (?, ?, ?, ?)"),
                      {run, pos++, Text(item.unit), Text(item.item)}, error))
                return false;
        }
        // The total is counted from the stored rows, so A, B, A gives 2.
        return Exec(q, QStringLiteral("update runs set total = (select count(*) from run_items where run = ?) where id = ?"),
                    {run, run}, error);
    });
    return run;
}

bool ProgressStore::RecordAnswer(qint64 run, const PracticeItem& item, bool right, int hints, const QString& answer)
{
    bool first = false;
    int exercise = 0;
    const bool written = m_db->write([&](QSqlQuery& q, QSqlError* error) {
        // The run's exercise is read from the store rather than passed in, so answers and review
        // rows always match the run.
        if (!Exec(q, QStringLiteral("select exercise from runs where id = ?"), {run}, error))
            return false;
        // Returning true commits an empty transaction; exercise stays 0, so nothing is traced and
        // the call returns false.
        if (!q.next())
            return true;  // a run of a store that was moved aside
        exercise = q.value(0).toInt();
        // This counts the item's earlier answers in this run; 0 means the answer being recorded is
        // its first.
        if (!Exec(q, QStringLiteral("select count(*) from answers where run = ? and unit = ? and item = ?"), {run, Text(item.unit), Text(item.item)}, error)
            || !q.next())
            return false;
        first = q.value(0).toInt() == 0;
        if (!Exec(q, QStringLiteral("insert into answers (run, exercise, unit, item, right, hints, answer, at) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {run, exercise, Text(item.unit), Text(item.item), right ? 1 : 0, hints, Text(answer), Now()}, error))
            return false;
        // Later answers are kept as history but never change the review table.
        if (!first)
            return true;
        // A first try decides whether the item waits for a review.
        if (right && hints == 0)
            return Exec(q, QStringLiteral("delete from review where exercise = ? and unit = ? and item = ?"),
                        {exercise, Text(item.unit), Text(item.item)}, error);
        // A wrong first try, or one helped by a hint, puts the item up for review; "or replace"
        // moves an existing row's missed_at to now.
        return Exec(q, QStringLiteral("insert or replace into review (exercise, unit, item, missed_at) values (?, ?, ?, ?)"),
                    {exercise, Text(item.unit), Text(item.item), Now()}, error);
    });
    // Tracing happens only after a committed write for a run that was found.
    if (written && exercise != 0)
        Trace::progress(QStringLiteral("answer"), exercise, item.unit, item.item,
                        {{QStringLiteral("right"), right}, {QStringLiteral("firstTry"), first}, {QStringLiteral("hints"), hints},
                         {QStringLiteral("answer"), answer}});
    return first;
}

bool ProgressStore::RecordPlay(qint64 run, const PracticeItem& item)
{
    bool allPlayed = false;
    int exercise = 0;
    const bool written = m_db->write([&](QSqlQuery& q, QSqlError* error) {
        // finished_at is read before the play is inserted, so only the play that completes the run
        // reports it.
        if (!Exec(q, QStringLiteral("select exercise, unit, finished_at is not null from runs where id = ?"), {run}, error))
            return false;
        if (!q.next())
            return true;
        exercise = q.value(0).toInt();
        const bool finishedBefore = q.value(2).toBool();
        if (!Exec(q, QStringLiteral("insert into plays (run, exercise, unit, item, at) values (?, ?, ?, ?, ?)"),
                  {run, exercise, Text(item.unit), Text(item.item), Now()}, error))
            return false;
        // Played at any time counts: a unit read along over several days is done too.
        if (!Exec(q, QStringLiteral("select count(*) from run_items r where r.run = ? and not exists (select 1 from plays p "
                                    "where p.exercise = ? and p.unit = r.unit and p.item = r.item)"),
                  {run, exercise}, error)
            || !q.next())
            return false;
        // Plays in any run of the exercise count. With run items A and B, where A was played in an
        // earlier run, playing B leaves no item unplayed and returns true. A run with no items is
        // finished by its first play.
        allPlayed = q.value(0).toInt() == 0 && !finishedBefore;
        if (allPlayed)
            return Exec(q, QStringLiteral("update runs set finished_at = ? where id = ?"), {Now(), run}, error);
        return true;
    });
    if (written && exercise != 0) {
        Trace::progress(QStringLiteral("play"), exercise, item.unit, item.item, {});
        if (allPlayed)
            Trace::progress(QStringLiteral("done"), exercise, item.unit, QString(), {});
    }
    return allPlayed;
}

void ProgressStore::FinishRun(qint64 run)
{
    // Summary is read first; exercise 0 means the run was not found, and nothing is written.
    const RunSummary summary = Summary(run);
    if (summary.exercise == 0)
        return;
    const bool written = m_db->write([&](QSqlQuery& q, QSqlError* error) {
        // first_right is only ever set here. A run finished by RecordPlay keeps it null, which
        // UnitMarks reads as done without a score.
        if (!Exec(q, QStringLiteral("update runs set finished_at = ?, first_right = ? where id = ?"),
                  {Now(), summary.firstRight, run}, error))
            return false;
        // Items never answered at all are missed as well.
        for (const PracticeItem& item : summary.missed) {
            // "insert or ignore" keeps an existing missed_at, so an item already waiting keeps its
            // place in the oldest-first order.
            if (!Exec(q, QStringLiteral("insert or ignore into review (exercise, unit, item, missed_at) values (?, ?, ?, ?)"),
                      {summary.exercise, Text(item.unit), Text(item.item), Now()}, error))
                return false;
        }
        return true;
    });
    if (written)
        Trace::progress(QStringLiteral("done"), summary.exercise, summary.unit, QString(),
                        {{QStringLiteral("total"), summary.total}, {QStringLiteral("firstRight"), summary.firstRight},
                         {QStringLiteral("retry"), summary.kind == RunKind::Retry}});
}

// Reads go straight to the connection, outside any transaction; a failed query returns what was
// filled in so far.
RunSummary ProgressStore::Summary(qint64 run) const
{
    RunSummary s;
    QSqlQuery q(m_db->db());
    q.prepare(QStringLiteral("select exercise, unit, kind from runs where id = ?"));
    q.addBindValue(run);
    if (!q.exec() || !q.next())
        return s;
    s.exercise = q.value(0).toInt();
    s.unit = q.value(1).toString();
    s.kind = q.value(2).toString() == QLatin1String("retry") ? RunKind::Retry : RunKind::Unit;

    QSqlQuery items(m_db->db());
    // For each run item the subquery yields 1 when its first answer was right with no hints, 0 for
    // any other first answer, and NULL when it was never answered; ordering by pos keeps the run's
    // order.
    items.prepare(QStringLiteral(
        "select r.unit, r.item, (select a.right = 1 and a.hints = 0 from answers a where a.run = r.run and a.unit = r.unit "
        "and a.item = r.item order by a.id limit 1) from run_items r where r.run = ? order by r.pos"));
    items.addBindValue(run);
    if (!items.exec())
        return s;
    while (items.next()) {
        ++s.total;
        // NULL reads as 0, so an unanswered item lands in missed: items A (right), B (wrong), C
        // (none) give total 3, firstRight 1, missed B and C.
        if (items.value(2).toInt() == 1)
            ++s.firstRight;
        else
            s.missed.append({items.value(0).toString(), items.value(1).toString()});
    }
    return s;
}

QHash<QString, UnitMark> ProgressStore::UnitMarks(int exercise) const
{
    QHash<QString, UnitMark> marks;
    // Worked on: a unit pass with at least one answer or play.
    QSqlQuery q(m_db->db());
    // Retries are left out by kind = 'unit', as are unit runs with no answer or play.
    q.prepare(QStringLiteral(
        "select unit, finished_at is not null, first_right, total from runs r where exercise = ? and kind = 'unit' and "
        "(exists (select 1 from answers a where a.run = r.id) or exists (select 1 from plays p where p.run = r.id))"));
    q.addBindValue(exercise);
    if (!q.exec())
        return marks;
    while (q.next()) {
        // operator[] creates a default mark, so a unit that was worked on but never finished still
        // appears, with done false.
        UnitMark& m = marks[q.value(0).toString()];
        if (!q.value(1).toBool())
            continue;
        m.done = true;
        // A null first_right comes from a run finished only by plays, so the unit counts as done
        // without a score.
        if (q.value(2).isNull())
            continue;
        const int right = q.value(2).toInt();
        const int total = q.value(3).toInt();
        // The best share of first-try answers; a longer pass wins a tie.
        if (total > 0 && (m.bestTotal == 0 || qint64(right) * m.bestTotal > qint64(m.bestRight) * total
                          || (qint64(right) * m.bestTotal == qint64(m.bestRight) * total && total > m.bestTotal))) {
            m.bestRight = right;
            m.bestTotal = total;
        }
    }
    return marks;
}

QList<PracticeItem> ProgressStore::ReviewItems(int exercise, const std::function<bool(const PracticeItem&)>& stillInContent) const
{
    QList<PracticeItem> items;
    QSqlQuery q(m_db->db());
    // The oldest miss comes first, and unit and item break ties so the order is stable.
    q.prepare(QStringLiteral("select unit, item from review where exercise = ? order by missed_at, unit, item"));
    q.addBindValue(exercise);
    if (!q.exec())
        return items;
    while (q.next()) {
        const PracticeItem item{q.value(0).toString(), q.value(1).toString()};
        // An empty function keeps every item.
        if (!stillInContent || stillInContent(item))
            items.append(item);
    }
    return items;
}

ProgressStore& Progress()
{
    // A function-local static: it is opened on first call, initialized once even across threads,
    // and destroyed at program exit.
    static ProgressStore store(ProgressStore::DefaultPath());
    return store;
}
