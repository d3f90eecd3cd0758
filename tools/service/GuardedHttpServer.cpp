#include "GuardedHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {
enum class Arrival { Complete, Refused, Dropped };

std::string RemoteAddress(socket_t sock)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return "-";
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, text, sizeof text);
    return text;
}

void SetReceiveLowWater(socket_t sock, std::size_t bytes)
{
    const int value = static_cast<int>(std::max<std::size_t>(bytes, 1));
    setsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &value, sizeof value);
}

// Waits, peeking only, until the whole request is in the socket's receive
// buffer. The low-water mark makes poll wake only when more has arrived than
// was there, so a trickling client costs a wake-up per piece, not a spin.
Arrival AwaitRequest(socket_t sock, const RequestLimits& limits, HeadVerdict* verdict)
{
    const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    std::vector<char> buffer(limits.maxHeadBytes + limits.maxBodyBytes + 1);
    std::size_t seen = 0;
    std::size_t wanted = 1;
    for (;;) {
        SetReceiveLowWater(sock, wanted);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Arrival::Dropped;
        pollfd p{sock, POLLIN | POLLRDHUP, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Arrival::Dropped;
        const ssize_t n = recv(sock, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return Arrival::Dropped;
        // The client stopped sending (or broke off) with the request unfinished.
        if (std::size_t(n) <= seen && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return Arrival::Dropped;
        seen = std::size_t(n);
        const HeadCheck check = CheckRequestHead(std::string_view(buffer.data(), seen), limits);
        *verdict = check.verdict;
        if (check.verdict == HeadVerdict::Complete) {
            SetReceiveLowWater(sock, 1);
            return Arrival::Complete;
        }
        if (check.verdict != HeadVerdict::NeedMore)
            return Arrival::Refused;
        wanted = std::min(check.requestBytes > seen ? check.requestBytes : seen + 1, buffer.size());
    }
}

void Refuse(socket_t sock, HeadVerdict verdict)
{
    std::string answer(RefusalStatusLine(verdict));
    answer += "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Closing with unread bytes resets the connection, and a client still
    // sending may lose the answer before it reads it: stop sending and read
    // off (a piece at a time, into nothing) what the client still sends, for
    // a second at most, then close anyway.
    shutdown(sock, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char sink[16 * 1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{sock, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        if (recv(sock, sink, sizeof sink, MSG_DONTWAIT) <= 0)
            break;
    }
}

// The library's requests read a byte at a time, so reads are buffered.
class DeadlineSocketStream : public httplib::Stream {
public:
    DeadlineSocketStream(socket_t sock, std::chrono::steady_clock::time_point readDeadline, std::chrono::milliseconds writeTimeout)
        : m_sock(sock), m_readDeadline(readDeadline), m_writeTimeout(writeTimeout)
    {
    }

    bool is_readable() const override
    {
        if (m_begin < m_end)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_readDeadline - std::chrono::steady_clock::now());
        return left.count() > 0 && WaitFor(POLLIN, static_cast<int>(left.count()));
    }

    bool is_writable() const override { return WaitFor(POLLOUT, static_cast<int>(m_writeTimeout.count())); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_begin == m_end) {
            if (!is_readable())
                return -1;
            const ssize_t n = recv(m_sock, m_buffer, sizeof m_buffer, 0);
            if (n <= 0)
                return n;
            m_begin = 0;
            m_end = std::size_t(n);
        }
        const std::size_t take = std::min(size, m_end - m_begin);
        std::copy_n(m_buffer + m_begin, take, ptr);
        m_begin += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        return send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(getsockname, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    bool WaitFor(short events, int timeoutMs) const
    {
        pollfd p{m_sock, events, 0};
        int ready;
        do
            ready = poll(&p, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        return ready > 0 && (p.revents & (events | POLLHUP));
    }

    void Address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = 0;
        if (query(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<sockaddr_in*>(&addr);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            const auto* in = reinterpret_cast<sockaddr_in6*>(&addr);
            inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
            port = ntohs(in->sin6_port);
        }
        ip = text;
    }

    socket_t m_sock;
    std::chrono::steady_clock::time_point m_readDeadline;
    std::chrono::milliseconds m_writeTimeout;
    char m_buffer[4096];
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

int StatusOf(HeadVerdict verdict)
{
    switch (verdict) {
    case HeadVerdict::HeadTooLarge:
    case HeadVerdict::TooManyHeaders:
        return 431;
    case HeadVerdict::BodyTooLarge:
        return 413;
    case HeadVerdict::LengthRequired:
        return 411;
    case HeadVerdict::BadRequest:
        return 400;
    default:
        return 0;
    }
}
}

GuardedHttpServer::GuardedHttpServer(RequestLimits limits, std::size_t workers)
    : m_limits(limits)
{
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    set_payload_max_length(m_limits.maxBodyBytes);
    // The library's default also shares the port with any other listener
    // (SO_REUSEPORT); a second service on the same port must fail instead.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

void GuardedHttpServer::RaiseListenBacklog(int backlog)
{
    // listen() on a listening socket only changes the length of its queue.
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, backlog);
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    HeadVerdict verdict = HeadVerdict::NeedMore;
    const auto started = std::chrono::steady_clock::now();
    const Arrival arrival = AwaitRequest(sock, m_limits, &verdict);
    if (arrival == Arrival::Complete) {
        // One request per connection: a kept-alive connection's later
        // requests would not pass the guard.
        DeadlineSocketStream stream(sock, started + m_limits.deadline, m_limits.writeTimeout);
        bool closed = false;
        const bool answered = process_request(stream, true, closed, nullptr);
        shutdown(sock, SHUT_RDWR);
        close(sock);
        return answered;
    }
    if (arrival == Arrival::Refused)
        Refuse(sock, verdict);
    if (onRefused)
        onRefused(RemoteAddress(sock), arrival == Arrival::Refused ? StatusOf(verdict) : 0);
    close(sock);
    return false;
}
