#pragma once
// A crowd of connections to a server on 127.0.0.1 that never finish their greeting: half of
// them trickle greeting bytes (one every `trickleMs`), half send nothing at all. They come
// from `addresses` loopback addresses (127.0.0.2 on), and every one the server closes is
// opened again at once, so the crowd stays at its size. It runs on a thread of its own and
// stops when destroyed; every socket is non-blocking, so nothing waits unbounded.

#include "lab/Wire.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class HostileCrowd {
public:
    HostileCrowd(quint16 port, int size, int addresses, int trickleMs = 500)
        : m_port(port), m_addresses(addresses), m_trickleMs(trickleMs), m_conns(size_t(size))
    {
        for (size_t i = 0; i < m_conns.size(); ++i)
            open(i);
        m_thread = std::thread([this] { run(); });
    }
    ~HostileCrowd()
    {
        m_stop = true;
        m_thread.join();
        for (Conn &c : m_conns)
            if (c.fd >= 0)
                ::close(c.fd);
    }
    int size() const { return int(m_conns.size()); }
    // Connections the server closed (each opened again).
    int closedByServer() const { return m_closed; }
    // Connections the server answered with something beyond its opening line.
    int answered() const { return m_answered; }

private:
    struct Conn {
        int fd = -1;
        int sent = 0;
        int lines = 0;
    };

    void open(size_t i)
    {
        Conn &c = m_conns[i];
        c = Conn{};
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (c.fd < 0)
            return;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + uint32_t(i % size_t(m_addresses)));
        ::bind(c.fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(c.fd, reinterpret_cast<sockaddr *>(&to), sizeof to); // in progress, non-blocking
    }

    void run()
    {
        const QByteArray greeting = wire::greeting();
        auto last = std::chrono::steady_clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const bool trickle = std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(m_trickleMs);
            if (trickle)
                last = std::chrono::steady_clock::now();
            for (size_t i = 0; i < m_conns.size() && !m_stop; ++i) {
                Conn &c = m_conns[i];
                char buf[512];
                const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    for (ssize_t k = 0; k < n; ++k)
                        c.lines += buf[k] == '\n' ? 1 : 0;
                    if (c.lines > 1)
                        ++m_answered;
                }
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN && errno != EINPROGRESS)) {
                    ::close(c.fd);
                    ++m_closed;
                    open(i);
                    continue;
                }
                // Never the line end: the greeting is never complete.
                if (trickle && i % 2 == 0 && c.sent < greeting.size() - 2
                    && ::send(c.fd, greeting.constData() + c.sent, 1, MSG_NOSIGNAL) == 1)
                    ++c.sent;
            }
        }
    }

    quint16 m_port;
    int m_addresses;
    int m_trickleMs;
    std::vector<Conn> m_conns;
    std::atomic_bool m_stop{false};
    std::atomic_int m_closed{0};
    std::atomic_int m_answered{0};
    std::thread m_thread;
};
