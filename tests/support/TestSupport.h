#pragma once
#include "app/AppValues.h"
#include "data/ContentSchema.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// An environment variable set (or, with nullopt, removed) for one scope and
// put back as it was afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A content database built from SQL text in a fresh temporary folder laid out
// as a data folder (TMP/Varnelo/vrnbase.mdb), with the application values
// pointed at it. Text columns should be declared COLLATE NOCASE, as the
// content builder declares them.
class FixtureDataFolder {
public:
    // The content tables as the content builder makes them, empty, and then
    // the rows a test inserts.
    static QStringList WithContentTables(const QStringList& inserts = {});

    explicit FixtureDataFolder(const QStringList& sqlStatements = {});
    ~FixtureDataFolder();
    QString tempFolder() const { return m_dir.path(); }
    QString dataFolder() const;
    QString databasePath() const;
    bool ok() const { return m_ok; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedEnv> m_tmp;
    bool m_ok = false;
};

// Runs SQL statements against an SQLite file, creating it.
bool ExecSqlite(const QString& path, const QStringList& statements, QString* error = nullptr);

// The shared fixtures folder (Access/Jet samples); empty when absent.
QString FixturesDir();

// Runs the event loop until pred() holds or the time is up; returns pred().
// Timers, fades and page loads go on meanwhile, as they do in the program.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 15000);

// The events of a trace file (VARNELO_TRACE), in order; only those named ev
// when ev is given. Reads whole lines only, so a line the program is still
// writing is not taken for an event.
QList<QJsonObject> TraceEvents(const QString& tracePath, const QString& ev = QString());

// The trace of one test in a file of its own; the trace is off again once
// the recording goes out of scope, so no test writes into the next one's.
class TraceRecording {
public:
    TraceRecording();
    explicit TraceRecording(const QString& path);
    ~TraceRecording();
    TraceRecording(const TraceRecording&) = delete;
    TraceRecording& operator=(const TraceRecording&) = delete;

    QString path() const { return m_path; }
    QList<QJsonObject> events(const QString& ev = QString()) const { return TraceEvents(m_path, ev); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// The application values as they were when it was made, put back when it
// goes: for tests that point App() somewhere else for a moment.
class KeepAppValues {
public:
    KeepAppValues();
    ~KeepAppValues();
    KeepAppValues(const KeepAppValues&) = delete;
    KeepAppValues& operator=(const KeepAppValues&) = delete;

private:
    AppValues m_saved;
};

// Whether sox and lame are installed to make recordings in a test.
bool CanMakeRecordings();
// A real recording, a tone lasting `seconds`, scrambled as content carries it:
// dataFolder/xp3/<name>.xp3. False when it cannot be made.
bool WriteToneRecording(const QString& dataFolder, const QString& name, double seconds);
