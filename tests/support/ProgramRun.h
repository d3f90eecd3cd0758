#pragma once
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The built program.
QString ProgramPath();
// A loopback port nobody listens on: bound, then given back.
int ClosedPort();
bool IsWindow(const QJsonObject& event, const char* name, const char* state);
// Lets events run until the trace file holds a matching event; false when the
// time is up or, with a process given, that process has ended first.
bool WaitForTrace(const QString& tracePath, const std::function<bool(const QJsonObject&)>& match, int ms = 60000,
                  const QProcess* whileRunning = nullptr);

// One run of the built program as a learner starts it, watched from outside
// through its trace: temporary folders of its own (so runs never share the
// single-instance lock or a data folder), messages answered from the
// environment, no browser, and the web service at the given addresses (by
// default a closed port: the startup hears of no network and goes on).
// Runs that pass one shared folder, one after the other, unpack the content once.
class ProgramRun {
public:
    explicit ProgramRun(QTemporaryDir* shared = nullptr);
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Points the program at a service: its page address and update host.
    void useService(const QString& serviceUrl, const QString& updateHost);

    // Starts the program (or another) with an environment, env or one made
    // from it. A process still running when the caller drops it is killed.
    std::unique_ptr<QProcess> start(const QProcessEnvironment& e, const QString& program = ProgramPath()) const;

    QList<QJsonObject> trace() const;
    // WaitForTrace on this run's trace.
    bool waitFor(const std::function<bool(const QJsonObject&)>& match, int ms = 60000,
                 const QProcess* whileRunning = nullptr) const;

    QTemporaryDir& tmp;
    QString tracePath;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

private:
    QTemporaryDir m_own;
};
