#pragma once
// Load scenarios against a kiekjesbode-lab on 127.0.0.1, shared by the load test (which
// prints their figures) and bench_labserver (which prints them as ratios):
//  - fairness: an order of many tiny photos uploaded through TDM while another client greets
//    every 50 ms; the time per photo at the end of the large order and in a 10-photo order,
//    and the other client's greeting times;
//  - never reading: clients that send commands with long answers and never read a byte; the
//    growth of this process's resident memory at its peak and after they have gone.
// Every wait is bounded (TDM's silence limit, fixed durations).

#include "app/Errors.h"
#include "lab/UDataModule.h"
#include "lab/UMailFile.h"
#include "lab/Wire.h"
#include "order/TOrderItem.h"

#include "../common/ProcStatus.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// From the AddressSanitizer runtime (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace load {
struct PhotoTimes {
    double lastMs = 0;  // mean time per photo over the last 100 (or all, when fewer)
    bool ok = false;
};

// Uploads an order of `photos` photos of 100 bytes; the mean round trip of the last photos.
inline PhotoTimes uploadOrder(quint16 port, int photos)
{
    TMailFile mail{QString()};
    TKlantGegevens k;
    k.Achternaam = QStringLiteral("Bench");
    mail.SetCustomer(k);
    for (int i = 0; i < photos; ++i) {
        TOrderItem item;
        item.Bestand = QStringLiteral("C:/foto%1.jpg").arg(i);
        item.Aantal = 1;
        item.Formaat = QStringLiteral("A");
        mail.AddOrderItem(item);
    }
    PhotoTimes out;
    TDM dm;
    dm.SetHost(QStringLiteral("127.0.0.1"));
    dm.SetPort(port);
    dm.SetSilenceLimit(60000);
    if (!dm.Connect(QString()))
        return out;
    QByteArray container = mail.toBytes();
    QBuffer b(&container);
    b.open(QIODevice::ReadOnly);
    const int32_t nr = dm.SendFile(QString(), 0, b);
    if (nr <= 0)
        return out;
    QByteArray photo(100, 'p');
    const int timed = std::min(photos, 100);
    QElapsedTimer t;
    for (int i = 0; i < photos; ++i) {
        if (i == photos - timed)
            t.start();
        QBuffer pb(&photo);
        pb.open(QIODevice::ReadOnly);
        if (dm.SendFile(TDM::OrderNumberText(nr), i + 1, pb) != nr)
            return out;
    }
    out.lastMs = t.nsecsElapsed() / 1e6 / timed;
    out.ok = dm.Disconnect();
    return out;
}

// Greets every 50 ms while `running`; the greeting times in ms.
inline std::vector<double> probeGreetings(quint16 port, const std::atomic_bool &running)
{
    std::vector<double> times;
    while (running) {
        TDM dm;
        dm.SetHost(QStringLiteral("127.0.0.1"));
        dm.SetPort(port);
        dm.SetSilenceLimit(30000);
        QElapsedTimer t;
        t.start();
        if (dm.Connect(QString())) {
            times.push_back(t.nsecsElapsed() / 1e6);
            dm.Disconnect();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return times;
}

struct Fairness {
    PhotoTimes small, large;
    std::vector<double> greetings; // ms, sorted
    QString failure;
    bool ok() const { return small.ok && large.ok && !greetings.empty(); }
    double greetingPercentile(int p) const { return greetings[greetings.size() * size_t(p) / 100]; }
};

inline Fairness fairness(quint16 port, int photos)
{
    Fairness f;
    f.small = uploadOrder(port, 10);
    std::atomic_bool running{true};
    std::thread prober([&] { f.greetings = probeGreetings(port, running); });
    try {
        f.large = uploadOrder(port, photos);
    } catch (const EKiekjesError &e) {
        f.failure = e.message();
    }
    running = false;
    prober.join();
    std::sort(f.greetings.begin(), f.greetings.end());
    return f;
}

struct Memory {
    int clients = 0;
    qint64 peakGrowth = 0;  // bytes of memory over the start (see memoryBytes)
    qint64 afterGrowth = 0;
};

// The memory this process holds: its resident size. Under AddressSanitizer the resident size
// mostly shows the sanitizer's shadow memory and the freed blocks it keeps in quarantine, so
// there the heap bytes still in use count.
inline qint64 memoryBytes()
{
#ifdef __SANITIZE_ADDRESS__
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return ProcStatusBytes("VmRSS:");
#endif
}

// Clients that greet and then send NEWSANDINFO (answered with the news line) for `ms`
// without reading anything; the server runs in this process.
inline Memory neverReading(quint16 port, int clients, int ms)
{
    Memory m;
    const qint64 before = memoryBytes();
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            ::close(fd);
            continue;
        }
        const QByteArray greeting = wire::greeting();
        ::send(fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL);
        fds.push_back(fd);
    }
    const QByteArray commands = QByteArray("NEWSANDINFO\r\n").repeated(5000);
    qint64 peak = before;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        for (int fd : fds)
            ::send(fd, commands.constData(), size_t(commands.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        peak = std::max<qint64>(peak, memoryBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int fd : fds)
        ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    m.clients = int(fds.size());
    m.peakGrowth = peak - before;
    m.afterGrowth = memoryBytes() - before;
    return m;
}
} // namespace load
