#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

// A learner who lost track of the running copy starts the program again. The
// second copy still ends silently, but first asks the running one, through a
// local socket beside the single-instance lock (in a folder only this user
// can reach), to bring its visible window back.
class RaiseRequests : public QObject {
public:
    // The running copy: listens at socketPath (the copy holds the lock, so a
    // socket left there by a killed copy is replaced); each "raise" request
    // calls onRaise on the user-interface thread.
    RaiseRequests(const QString& socketPath, std::function<void()> onRaise, QObject* parent = nullptr);
    bool listening() const;

    // The second copy: sends the request and waits (bounded) until the
    // running copy has taken it. False when nobody answered.
    static bool AskRunningCopy(const QString& socketPath, int timeoutMs = 2000);

private:
    void takeConnection();

    QLocalServer* m_server = nullptr;
    std::function<void()> m_onRaise;
};
