// kiekjesbode-lab's fairness and memory on 127.0.0.1, in one process:
//
//  1. One order of many photos (default 5000, tiny ones) is uploaded through TDM while a second
//     client connects and greets every 50 ms. Printed: the server's time per photo at the end
//     of the large order as a ratio against a 10-photo order in the same run, and how long
//     the other client's greetings took meanwhile.
//  2. Many clients (default 30) send commands with long answers and never read a byte.
//     Printed: the process's resident memory at its peak and after they have gone, as growth
//     over the start and as a ratio against the 64 MB budget.
//
//   bench_labserver [photos] [clients]
#include "LabServer.h"

#include "app/Errors.h"
#include "lab/UDataModule.h"
#include "lab/UMailFile.h"
#include "lab/Wire.h"
#include "order/TOrderItem.h"

#include "../tests/lab/UploadFixture.h"
#include "../tests/common/ProcStatus.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr double MB = 1024.0 * 1024.0;

TLabConfig labConfig(const QTemporaryDir &dir)
{
    TLabConfig c = fixture::labConfig(dir);
    c.maxPerAddress = 1000;
    c.maxConnections = 1000;
    c.maxContainerBytes = 2147483647;
    return c;
}

struct PhotoTimes {
    double lastMs = 0;  // mean time per photo over the last 100 (or all, when fewer)
    bool ok = false;
};

// Uploads an order of `photos` photos of 100 bytes; the mean round trip of the last photos.
PhotoTimes uploadOrder(quint16 port, int photos)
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
std::vector<double> probeGreetings(quint16 port, const std::atomic_bool &running)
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

void fairness(int photos)
{
    QTemporaryDir dir;
    TLabServerThread server(labConfig(dir));
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "server: %s\n", qPrintable(error));
        return;
    }
    const PhotoTimes small = uploadOrder(server.port(), 10);
    std::atomic_bool running{true};
    std::vector<double> greetings;
    std::thread prober([&] { greetings = probeGreetings(server.port(), running); });
    PhotoTimes large;
    try {
        large = uploadOrder(server.port(), photos);
    } catch (const EKiekjesError &e) {
        std::fprintf(stderr, "upload: %s\n", qPrintable(e.message()));
    }
    running = false;
    prober.join();
    std::sort(greetings.begin(), greetings.end());
    if (!small.ok || !large.ok || greetings.empty()) {
        std::printf("fairness: upload failed\n");
        return;
    }
    std::printf("per photo: %.3f ms at the end of a %d-photo order, %.3f ms in a 10-photo order: ratio %.1f\n",
                large.lastMs, photos, small.lastMs, large.lastMs / small.lastMs);
    std::printf("another client's greeting meanwhile (%zu): median %.1f ms, 99th percentile %.1f ms, worst %.1f ms\n",
                greetings.size(), greetings[greetings.size() / 2], greetings[greetings.size() * 99 / 100], greetings.back());
}

void neverReading(int clients)
{
    QTemporaryDir dir;
    TLabConfig c = labConfig(dir);
    c.news = QString(16000, QLatin1Char('n')); // 13 bytes in, 16 kB out
    const qint64 before = ProcStatusBytes("VmRSS:");
    TLabServerThread server(c);
    if (!server.start())
        return;
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.port());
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
    std::atomic<qint64> peak{before};
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 4000) {
        for (int fd : fds)
            ::send(fd, commands.constData(), size_t(commands.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        peak = std::max<qint64>(peak, ProcStatusBytes("VmRSS:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int fd : fds)
        ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const qint64 after = ProcStatusBytes("VmRSS:");
    std::printf("%zu clients never reading: resident memory grew %.1f MB at its peak (%.2f of 64 MB), "
                "%.1f MB remain after they left (%.2f of 64 MB)\n",
                fds.size(), (peak - before) / MB, (peak - before) / MB / 64, (after - before) / MB, (after - before) / MB / 64);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(10, atoi(argv[1])) : 5000;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 30;
    fairness(photos);
    neverReading(clients);
    return 0;
}
