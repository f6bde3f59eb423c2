// kiekjesbode-lab: the laboratory's order server.
#include "LabConfig.h"
#include "LabServer.h"
#include "LabSpool.h"
#include "LabText.h"

#include "app/DateTime.h"
#include "app/Errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Only this atomic store happens inside the signal handler; the timer below reads the flag.
std::atomic_bool stopRequested{false};
void onSignal(int) { stopRequested = true; }

// True when standard output goes straight to journald: systemd then names that stream's
// device and inode in JOURNAL_STREAM ("dev:inode").
bool StdoutIsJournal()
{
    // For example, "8:12345" matches only while stdout is still the stream systemd set up. Once
    // output is redirected, the numbers differ and timestamps are added.
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    struct stat st {};
    if (stream.isEmpty() || fstat(STDOUT_FILENO, &st) != 0)
        return false;
    return stream == QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

int fail(const QString &text)
{
    // The text may hold arguments or file content, so it is escaped. The exit code is 2.
    std::fprintf(stderr, "kiekjesbode-lab: %s\n", qPrintable(PrintableText(text)));
    return 2;
}

int listOrders(const TLabConfig &config, bool json)
{
    // The constructor creates missing folders but does not call recover(), so listing can run
    // beside a working server.
    const TLabSpool spool(config.dataFolder);
    if (json) {
        // Texts as they are (JSON escapes what needs it), times in ISO 8601, local time.
        QJsonArray list;
        for (const TSpoolOrder &o : spool.orders()) {
            const QDateTime received = datetime::toQDateTime(o.Received);
            list.append(QJsonObject{
                {QStringLiteral("order"), o.Number},
                {QStringLiteral("received"), received.toOffsetFromUtc(received.offsetFromUtc()).toString(Qt::ISODate)},
                {QStringLiteral("service"), o.Fast ? QStringLiteral("fast") : QStringLiteral("standard")},
                {QStringLiteral("customer"), o.Customer},
                {QStringLiteral("files"), o.Files},
                {QStringLiteral("arrived"), o.Arrived},
                {QStringLiteral("complete"), o.complete()},
                {QStringLiteral("folder"), spool.orderFolder(o.Number)},
            });
        }
        std::printf("%s", QJsonDocument(list).toJson(QJsonDocument::Indented).constData());
        return 0;
    }
    std::printf("%-10s %-19s %-14s %-8s %s\n", "order", "ontvangen", "service", "foto's", "status");
    for (const TSpoolOrder &o : spool.orders()) {
        const QString when = datetime::toQDateTime(o.Received).toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
        const QString state = o.complete() ? QStringLiteral("compleet") : QStringLiteral("onvolledig");
        // Only the text listing escapes customer names; JSON escapes its own strings.
        std::printf("%-10d %-19s %-14s %3d/%-4d %s  %s\n", o.Number, qPrintable(when),
                    o.Fast ? "Snelservice" : "Standaard", o.Arrived, o.Files, qPrintable(state),
                    qPrintable(PrintableText(o.Customer)));
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    QString configFile = QStringLiteral("/etc/kiekjesbode-lab/lab.json");
    bool orders = false;
    bool json = false;
    QString listen;
    QString catalogue;
    int port = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::printf("%s", qPrintable(TLabConfig::helpText()));
            return 0;
        } else if (a == QLatin1String("orders") && i == 0) {
            orders = true;
        } else if (a == QLatin1String("--json") && orders) {
            json = true;
        } else if (a == QLatin1String("--config") && i + 1 < args.size()) {
            configFile = args[++i];
        } else if (a == QLatin1String("--catalogue") && i + 1 < args.size()) {
            catalogue = args[++i];
        } else if (a == QLatin1String("--listen") && i + 1 < args.size()) {
            listen = args[++i];
        } else if (a == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            // -1 means no port was given; anything outside 0 to 65535 is refused.
            port = args[++i].toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return fail(QStringLiteral("--port: 0 tot 65535 verwacht"));
        } else {
            return fail(QStringLiteral("onbekend argument \"%1\" (zie --help)").arg(a));
        }
    }
    QString error;
    auto config = TLabConfig::load(configFile, &error);
    if (!config)
        return fail(error);
    if (!listen.isEmpty() && !config->address.setAddress(listen))
        return fail(QStringLiteral("--listen: geen IP-adres"));
    if (port >= 0)
        config->port = quint16(port);
    if (!catalogue.isEmpty())
        config->catalogue = QFileInfo(catalogue).absoluteFilePath();

    try {
        if (orders)
            return listOrders(*config, json);
        const QFileInfo catalogueInfo(config->catalogue);
        // Only an existing file that is not a regular file is refused. A missing one reaches the
        // catalogue, which then reports that it is unavailable.
        if (!config->catalogue.isEmpty() && catalogueInfo.exists() && !catalogueInfo.isFile())
            return fail(QStringLiteral("catalogue %1: geen gewoon bestand (een FIFO of apparaat kan niet worden gelezen)")
                            .arg(config->catalogue));
        auto penf = std::make_unique<TPenFCatalogue>(config->catalogue);
        if (!penf->available())
            std::fprintf(stderr, "kiekjesbode-lab: geen catalogus geladen (%s); elke groet krijgt NO PENF AVAILABLE\n",
                         qPrintable(penf->loadError().isEmpty() ? QStringLiteral("geen bestand ingesteld") : penf->loadError()));
        TLabServer server(*config, std::move(penf));
        const bool toJournal = StdoutIsJournal();
        server.setLog([toJournal](const QString &line) {
            if (toJournal) {
                // The journal stamps each line itself; the session's lines have their control
                // characters escaped already.
                std::printf("%s\n", qPrintable(line));
            } else {
                const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                std::printf("%s %s\n", qPrintable(when), qPrintable(line));
            }
            std::fflush(stdout);
        });
        if (!server.listen(&error))
            return fail(error);
        std::printf("kiekjesbode-lab luistert op %s:%u\n", qPrintable(config->address.toString()), server.port());
        std::fflush(stdout);

        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &server, [&] {
            // exchange clears the flag, so each signal starts one shutdown.
            if (stopRequested.exchange(false)) {
                server.beginShutdown();
                // After 30 seconds the program quits even if the server has not finished; the
                // finished signal below quits sooner.
                QTimer::singleShot(30000, &app, &QCoreApplication::quit);
            }
        });
        poll.start(200);
        QObject::connect(&server, &TLabServer::finished, &app, &QCoreApplication::quit);
        return app.exec();
    } catch (const EKiekjesError &e) {
        return fail(e.message());
    }
}
