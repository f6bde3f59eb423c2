// kiekjesbode-lab's fairness and memory on 127.0.0.1, in one process (the scenarios are
// those of the load test, tests/lab/LoadScenarios.h):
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

#include "../tests/lab/LoadScenarios.h"
#include "../tests/lab/UploadFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr double MB = 1024.0 * 1024.0;

TLabConfig labConfig(const QTemporaryDir &dir)
{
    TLabConfig c = fixture::labConfig(dir);
    c.maxPerAddress = 1000;
    c.maxConnections = 1000;
    return c;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(10, atoi(argv[1])) : 5000;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 30;
    {
        QTemporaryDir dir;
        TLabServerThread server(labConfig(dir));
        QString error;
        if (!server.start(&error)) {
            std::fprintf(stderr, "server: %s\n", qPrintable(error));
            return 1;
        }
        const load::Fairness f = load::fairness(server.port(), photos);
        if (!f.ok()) {
            std::printf("fairness: upload failed %s\n", qPrintable(f.failure));
        } else {
            std::printf("per photo: %.3f ms at the end of a %d-photo order, %.3f ms in a 10-photo order: ratio %.1f\n",
                        f.large.lastMs, photos, f.small.lastMs, f.large.lastMs / f.small.lastMs);
            std::printf("another client's greeting meanwhile (%zu): median %.1f ms, 99th percentile %.1f ms, worst %.1f ms\n",
                        f.greetings.size(), f.greetingPercentile(50), f.greetingPercentile(99), f.greetings.back());
        }
    }
    {
        QTemporaryDir dir;
        TLabConfig c = labConfig(dir);
        c.news = QString(16000, QLatin1Char('n')); // 13 bytes in, 16 kB out
        TLabServerThread server(c);
        if (!server.start())
            return 1;
        const load::Memory m = load::neverReading(server.port(), clients, 4000);
        std::printf("%d clients never reading: resident memory grew %.1f MB at its peak (%.2f of 64 MB), "
                    "%.1f MB remain after they left (%.2f of 64 MB)\n",
                    m.clients, m.peakGrowth / MB, m.peakGrowth / MB / 64, m.afterGrowth / MB, m.afterGrowth / MB / 64);
    }
    return 0;
}
