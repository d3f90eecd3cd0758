/*
 * The running copy listens on a local socket and answers a fixed request line, calling the raise
 * callback when the line matches. The second copy uses AskRunningCopy, a blocking client that
 * sends the line and waits for "ok". Each peer gets a timer that aborts it and is deleted once it
 * disconnects.
 */
#include "RaiseRequests.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
// Compared byte for byte, including the newline.
const QByteArray kRaise = QByteArrayLiteral("raise\n");
// A peer that connects and says nothing (or too much) is dropped.
constexpr int kPeerMs = 2000;
}

RaiseRequests::RaiseRequests(const QString& socketPath, std::function<void()> onRaise, QObject* parent)
    : QObject(parent)
    , m_onRaise(std::move(onRaise))
{
    if (socketPath.isEmpty())
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left behind would make listen fail, so it is removed first.
    QLocalServer::removeServer(socketPath);
    connect(m_server, &QLocalServer::newConnection, this, &RaiseRequests::takeConnection);
    m_server->listen(socketPath);
}

bool RaiseRequests::listening() const { return m_server && m_server->isListening(); }

void RaiseRequests::takeConnection()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // The timer uses peer as its context, so it cannot fire after the peer is deleted; abort
        // ends in disconnected, and that schedules the deletion.
        QTimer::singleShot(kPeerMs, peer, [peer] { peer->abort(); });
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // Waits until the whole request has arrived; only its length is read, and any extra
            // bytes are ignored.
            if (peer->bytesAvailable() < kRaise.size())
                return;
            const bool asked = peer->read(kRaise.size()) == kRaise;
            // The answer tells the second copy it may end now.
            peer->write(asked ? QByteArrayLiteral("ok\n") : QByteArrayLiteral("no\n"));
            peer->disconnectFromServer();
            if (asked && m_onRaise)
                m_onRaise();
        });
    }
}

bool RaiseRequests::AskRunningCopy(const QString& socketPath, int timeoutMs)
{
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Collects the three reply bytes; each wait may take the full timeout, and a timeout ends the
    // loop.
    while (socket.bytesAvailable() < 3 && socket.waitForReadyRead(timeoutMs)) {
    }
    // "no\n", a short reply or nothing at all counts as no answer.
    return socket.read(3) == QByteArrayLiteral("ok\n");
}
