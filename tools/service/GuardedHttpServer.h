#pragma once
#include "RequestGuard.h"

#include <httplib.h>

#include <functional>
#include <string>

// The HTTP server with the limits the library leaves open: each connection
// carries one request, which is waited for (without reading it) until it has
// all arrived within the limits and the deadline; only then does the library
// read and answer it, through a stream whose reads end at that same deadline
// and whose writes each have a time-out. Refusals are answered here.
class GuardedHttpServer : public httplib::Server {
public:
    // workers: threads answering requests; a slow client holds one for the
    // deadline at most.
    GuardedHttpServer(RequestLimits limits, std::size_t workers);

    // Called for each refused or abandoned connection: the client's address
    // and the status sent (0 when the client was dropped without an answer).
    std::function<void(const std::string& remote, int status)> onRefused;

    // The listen queue the library sets is far too short for a crowd of
    // clients arriving at once; raise it once the socket is bound.
    void RaiseListenBacklog(int backlog);

    const RequestLimits& limits() const { return m_limits; }

protected:
    bool process_and_close_socket(socket_t sock) override;

private:
    RequestLimits m_limits;
};
