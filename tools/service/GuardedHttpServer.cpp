#include "GuardedHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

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
    case HeadVerdict::SeveralRanges:
        return 416;
    default:
        return 0;
    }
}
}

// The library's accept loop hands each new connection to its task queue.
// This queue takes it in on the spot and lets one thread wait, peeking only,
// until the whole request is in the socket's receive buffer (or the deadline
// passes, or the guard refuses it); only then does a worker get it. The
// low-water mark makes poll wake only when more has arrived than was there,
// so a trickling client costs a wake-up per piece, not a spin.
class WaitingRoom : public httplib::TaskQueue {
public:
    WaitingRoom(GuardedHttpServer& server, std::size_t workers)
        : m_server(server), m_workers(workers), m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          m_capacity(Capacity()), m_buffer(server.m_limits.maxHeadBytes + server.m_limits.maxBodyBytes + 1)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~WaitingRoom() override { shutdown(); }

    // Runs the library's task, which is process_and_close_socket: Admit.
    void enqueue(std::function<void()> fn) override { fn(); }

    void shutdown() override
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            Wake();
            m_thread.join();
            m_workers.shutdown();
            close(m_wake);
        }
    }

    void Admit(socket_t sock)
    {
        {
            std::lock_guard lock(m_mutex);
            m_arrivals.push_back(sock);
        }
        Wake();
    }

private:
    struct Guest {
        socket_t sock;
        std::chrono::steady_clock::time_point admitted;
        std::size_t seen = 0;
    };

    // Every connection held costs a descriptor; past the process's limit the
    // accept loop could take no one in, so the oldest guest makes room.
    static std::size_t Capacity()
    {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
            return 1 << 16;
        return std::max<std::size_t>(files.rlim_cur > 256 ? files.rlim_cur - 128 : files.rlim_cur / 2, 16);
    }

    void Wake()
    {
        const std::uint64_t one = 1;
        (void)!write(m_wake, &one, sizeof one);
    }

    void Run()
    {
        std::vector<Guest> guests;
        std::vector<pollfd> polled;
        const auto deadline = m_server.m_limits.deadline;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    break;
                for (socket_t sock : m_arrivals) {
                    if (guests.size() >= m_capacity) {
                        m_server.Drop(guests.front().sock);
                        guests.erase(guests.begin());
                    }
                    SetReceiveLowWater(sock, 1);
                    guests.push_back({sock, std::chrono::steady_clock::now()});
                }
                m_arrivals.clear();
            }
            auto now = std::chrono::steady_clock::now();
            auto next = now + std::chrono::hours(1);
            polled.assign(1, pollfd{m_wake, POLLIN, 0});
            for (const Guest& g : guests) {
                polled.push_back(pollfd{g.sock, POLLIN | POLLRDHUP, 0});
                next = std::min(next, g.admitted + deadline);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
            const int ready = poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0)));
            if (ready < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (polled[0].revents & POLLIN) {
                std::uint64_t count;
                (void)!read(m_wake, &count, sizeof count);
            }
            now = std::chrono::steady_clock::now();
            std::vector<Guest> staying;
            staying.reserve(guests.size());
            for (std::size_t i = 0; i < guests.size(); ++i) {
                Guest& g = guests[i];
                const short revents = ready > 0 ? polled[i + 1].revents : 0;
                if (revents != 0 && !Visit(g, revents))
                    continue;
                if (now >= g.admitted + deadline) {
                    m_server.Drop(g.sock);
                    continue;
                }
                staying.push_back(g);
            }
            guests.swap(staying);
        }
        for (const Guest& g : guests)
            close(g.sock);
        std::lock_guard lock(m_mutex);
        for (socket_t sock : m_arrivals)
            close(sock);
        m_arrivals.clear();
    }

    // Looks at what a guest has sent; false once it has left the room (handed
    // to a worker, or dropped).
    bool Visit(Guest& g, short revents)
    {
        const RequestLimits& limits = m_server.m_limits;
        const ssize_t n = recv(g.sock, m_buffer.data(), m_buffer.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        // Closed, broken, or stopped sending with the request unfinished.
        if (n <= 0 || (std::size_t(n) <= g.seen && (revents & (POLLRDHUP | POLLHUP | POLLERR)))) {
            m_server.Drop(g.sock);
            return false;
        }
        g.seen = std::size_t(n);
        const HeadCheck check = CheckRequestHead(std::string_view(m_buffer.data(), g.seen), limits);
        if (check.verdict == HeadVerdict::NeedMore) {
            SetReceiveLowWater(g.sock, std::min(check.requestBytes > g.seen ? check.requestBytes : g.seen + 1, m_buffer.size()));
            return true;
        }
        const socket_t sock = g.sock;
        GuardedHttpServer& server = m_server;
        if (check.verdict == HeadVerdict::Complete) {
            SetReceiveLowWater(sock, 1);
            const auto admitted = g.admitted;
            m_workers.enqueue([&server, sock, admitted] { server.Answer(sock, admitted); });
        } else {
            const HeadVerdict verdict = check.verdict;
            m_workers.enqueue([&server, sock, verdict] { server.Decline(sock, verdict); });
        }
        return false;
    }

    GuardedHttpServer& m_server;
    httplib::ThreadPool m_workers;
    int m_wake;
    std::size_t m_capacity;
    std::vector<char> m_buffer;
    std::mutex m_mutex;
    std::vector<socket_t> m_arrivals;
    bool m_stopping = false;
    std::thread m_thread;
};

GuardedHttpServer::GuardedHttpServer(RequestLimits limits, std::size_t workers)
    : m_limits(limits), m_workers(workers)
{
    new_task_queue = [this] {
        auto* room = new WaitingRoom(*this, m_workers);
        m_room = room;
        return room;
    };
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

GuardedHttpServer::~GuardedHttpServer() = default;

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    m_room.load()->Admit(sock);
    return true;
}

void GuardedHttpServer::Answer(socket_t sock, std::chrono::steady_clock::time_point admitted)
{
    // One request per connection: a kept-alive connection's later requests
    // would not pass the guard.
    DeadlineSocketStream stream(sock, admitted + m_limits.deadline, m_limits.writeTimeout);
    bool closed = false;
    process_request(stream, true, closed, nullptr);
    shutdown(sock, SHUT_RDWR);
    close(sock);
}

void GuardedHttpServer::Decline(socket_t sock, HeadVerdict verdict)
{
    Refuse(sock, verdict);
    if (onRefused)
        onRefused(RemoteAddress(sock), StatusOf(verdict));
    close(sock);
}

void GuardedHttpServer::Drop(socket_t sock)
{
    if (onRefused)
        onRefused(RemoteAddress(sock), 0);
    close(sock);
}
