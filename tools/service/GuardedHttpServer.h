#pragma once
#include "RequestGuard.h"

#include <httplib.h>

#include <atomic>
#include <functional>
#include <string>

class WaitingRoom;

// The HTTP server with the limits the library leaves open: each connection
// carries one request, which is waited for (without reading it) until it has
// all arrived within the limits and the deadline; only then does the library
// read and answer it, through a stream whose reads end at that same deadline
// and whose writes each have a time-out. Refusals are answered here.
//
// The waiting is done by one thread for all connections (the waiting room),
// not by the workers: a crowd of clients that connect and send nothing
// costs a socket each until the deadline, and never a worker, so requests
// that have arrived are answered at once however many others are idle.
class GuardedHttpServer : public httplib::Server {
public:
    // workers: threads answering requests that have arrived whole.
    GuardedHttpServer(RequestLimits limits, std::size_t workers);
    ~GuardedHttpServer() override;

    // Called for each refused or abandoned connection: the client's address
    // and the status sent (0 when the client was dropped without an answer).
    std::function<void(const std::string& remote, int status)> onRefused;

    // The listen queue the library sets is far too short for a crowd of
    // clients arriving at once; raise it once the socket is bound.
    void RaiseListenBacklog(int backlog);

    const RequestLimits& limits() const { return m_limits; }

protected:
    // Called by the library's accept loop for each new connection: hands it
    // to the waiting room and returns at once.
    bool process_and_close_socket(socket_t sock) override;

private:
    friend class WaitingRoom;
    // On a worker: a request that has arrived whole is read and answered.
    void Answer(socket_t sock, std::chrono::steady_clock::time_point admitted);
    // On a worker: a request refused by the guard is told so.
    void Decline(socket_t sock, HeadVerdict verdict);
    // A connection given up without an answer.
    void Drop(socket_t sock);

    RequestLimits m_limits;
    std::size_t m_workers;
    std::atomic<WaitingRoom*> m_room{nullptr};
};
