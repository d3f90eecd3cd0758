/*
 * Helpers that let tests build content data and watch the program. FixtureDataFolder points TMP at
 * its own temporary folder, reinitialises the application values from it and writes an SQLite
 * content database there; destroying it puts TMP back and reinitialises again. ScopedEnv,
 * TraceRecording and KeepAppValues each undo in their destructor what their constructor changed.
 * TraceEvents parses the JSON-lines trace, and WriteToneRecording makes a scrambled MP3 with sox
 * and lame.
 */
#include "TestSupport.h"

#include "app/AppValues.h"
#include "app/EventWait.h"
#include "app/Failure.h"
#include "app/Trace.h"
#include "codecs/SoundFileCodec.h"
#include "data/ContentSchema.h"
#include "data/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlError>
#include <QSqlQuery>

// Stops at the first failing statement; those run before it stay applied, and the error text ends
// with the failing statement.
bool ExecSqlite(const QString& path, const QStringList& statements, QString* error)
{
    const SqliteConnection connection(path, SqliteConnection::Access::ReadWrite, QStringLiteral("fixture-writer"));
    if (!connection.isOpen())
        return Fail(error, connection.error());
    QSqlQuery q(connection.database());
    for (const QString& s : statements)
        if (!q.exec(s))
            return Fail(error, q.lastError().text() + QStringLiteral(" in ") + s);
    return true;
}

QStringList FixtureDataFolder::WithContentTables(const QStringList& inserts)
{
    return ContentSchemaSql() + inserts;
}

// m_dir is declared before m_tmp, so its path exists when TMP is set from it.
FixtureDataFolder::FixtureDataFolder(const QStringList& sqlStatements)
    : m_tmp(std::make_unique<ScopedEnv>("TMP", m_dir.path().toLocal8Bit()))
{
    // Runs after TMP is changed, so the data folder is worked out under the new folder.
    InitGlobalValues();
    QDir().mkpath(dataFolder());
    // An empty list counts as success and creates no database file.
    m_ok = sqlStatements.isEmpty() || ExecSqlite(databasePath(), sqlStatements);
}

FixtureDataFolder::~FixtureDataFolder()
{
    // TMP is restored first, so InitGlobalValues brings the values back to the real TMP; m_dir is
    // removed after this body.
    m_tmp.reset();
    InitGlobalValues();
}

QString FixtureDataFolder::dataFolder() const { return DataFolder(); }

QString FixtureDataFolder::databasePath() const { return DataFolder() + PathSep() + QStringLiteral("vrnbase.mdb"); }

QString FixturesDir()
{
    const QString dir = QStringLiteral(VARNELO_FIXTURES_DIR);
    // Empty when the configured folder is absent, so callers can skip.
    return QDir(dir).exists() ? dir : QString();
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    // Tests also wait for files and other processes, which no event reports.
    return RunEventsUntil(pred, timeoutMs, 5);
}

QList<QJsonObject> TraceEvents(const QString& tracePath, const QString& ev)
{
    QList<QJsonObject> out;
    QFile f(tracePath);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeLast();  // empty after a final line end, else a line still being written
    for (const QByteArray& line : lines) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        // Blank lines and lines that are not a JSON object give an empty object and are skipped;
        // with ev given, only events whose "ev" field equals it are kept.
        if (!e.isEmpty() && (ev.isEmpty() || e.value(QStringLiteral("ev")).toString() == ev))
            out << e;
    }
    return out;
}

// m_dir is declared before m_path, so the file name is taken inside the existing folder.
TraceRecording::TraceRecording()
    : m_dir(std::make_unique<QTemporaryDir>())
    , m_path(m_dir->filePath(QStringLiteral("trace.jsonl")))
{
    Trace::openForTest(m_path);
}

// With a path given no folder is made, and the file stays when the recording ends.
TraceRecording::TraceRecording(const QString& path)
    : m_path(path)
{
    Trace::openForTest(m_path);
}

// An empty path turns the trace off.
TraceRecording::~TraceRecording() { Trace::openForTest(QString()); }

// m_had is kept apart from m_old because qgetenv gives an empty value both for an unset variable
// and for an empty one.
ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value)
    : m_name(name)
    , m_had(qEnvironmentVariableIsSet(name))
    , m_old(qgetenv(name))
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

KeepAppValues::KeepAppValues()
    : m_saved(App())
{
}

KeepAppValues::~KeepAppValues() { MutableApp() = m_saved; }

bool CanMakeRecordings()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("lame")).isEmpty();
}

bool WriteToneRecording(const QString& dataFolder, const QString& name, double seconds)
{
    if (!CanMakeRecordings())
        return false;
    QTemporaryDir work;
    const QString wav = work.filePath(QStringLiteral("tone.wav")), mp3 = work.filePath(QStringLiteral("tone.mp3"));
    // sox synthesises a 440 Hz mono sine at 22050 Hz for the given seconds, then lame encodes it
    // at 32 kbit/s; a nonzero exit from either gives false.
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                                                  QStringLiteral("-c"), QStringLiteral("1"), wav, QStringLiteral("synth"),
                                                  QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440")})
            != 0
        || QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("32"), wav, mp3}) != 0)
        return false;
    QFile in(mp3);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    // Scrambled in place the way content stores recordings, so the player has to de-scramble it.
    PermuteSoundBytes(bytes);
    QDir().mkpath(dataFolder + QStringLiteral("/xp3"));
    QFile out(dataFolder + QStringLiteral("/xp3/") + name + QStringLiteral(".xp3"));
    // True only when every byte was written.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}
