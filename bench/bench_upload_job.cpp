// One large order sent by the upload job (TUploadThread: compose, copy into the photo folder,
// send, finalise) to kiekjesbode-lab over loopback, in one process. Prints the growth of the
// process's peak resident memory during the job against the 64 MB budget, and the job's
// time against a plain file copy of the same photos measured in the same run.
//
//   bench_upload_job [megabytes]     (default 512; photos of 16 MB, generated in a temp folder)
//
// Every figure is printed as a ratio.
#include "LabServer.h"

#include "app/DateTime.h"
#include "catalogue/UPenF.h"
#include "lab/UDataModule.h"
#include "lab/Verzenden.h"
#include "order/TOrderItem.h"

#include "../tests/lab/UploadFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>

#include "../tests/common/ProcStatus.h"

namespace {
// Bytes in a mebibyte; used both for the photo size and for the 64 MB budget the peak growth is
// divided by.
constexpr qint64 MB = 1024 * 1024;


// Answers yes to everything and shows nothing.
class SilentFrontEnd : public IUploadFrontEnd {
public:
    // Set by UploadDone; main keeps processing events until this is true and the job object is
    // gone.
    bool done = false;
    // Holds the result given to CloseDialog, -1 until it is called; main treats anything but mrOk
    // as a failed upload.
    int closed = -1;
    // Texts from ShowMsg, printed joined with " | " when the upload fails.
    QStringList messages;
    void ShowMsg(const QString &t) override { messages << t; }
    // Any question gets mrCancel; only the calculation confirmation below gets mrYes.
    int AskMsg(const QString &, TMsgType, unsigned, int) override { return mrCancel; }
    int ConfirmCalculation(const QString &, const std::vector<TCalculationRow> &) override { return mrYes; }
    void ShowNews(const QString &) override {}
    void ShowServerVersion(const QString &) override {}
    void ShowOrderValue(const QString &) override {}
    void ShowSizeAndTime(const QString &, const QString &) override {}
    void ShowOrderProgress(int) override {}
    void ShowInfoText(const QString &) override {}
    void ShowFileProgress(int) override {}
    void SetStartEnabled(bool) override {}
    void SetProgress(int, const QString &, const QString &) override {}
    void HideProgress() override {}
    void CloseDialog(int r) override { closed = r; }
    void UploadDone(bool) override { done = true; }
};

// Baseline for the time ratio: copies each photo to folder as copyN and returns the wall time in
// seconds.
double plainCopy(const QStringList &files, const QString &folder)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < files.size(); ++i)
        CopyFileChecked(files[i], folder + QStringLiteral("/copy%1").arg(i));
    return t.nsecsElapsed() / 1e9;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0, which the floor of 16 turns into one 16 MB photo.
    const qint64 totalMb = argc > 1 ? std::max(16, QByteArray(argv[1]).toInt()) : 512;
    const qint64 fileSize = 16 * MB;
    // Rounds up to whole photos: 512 MB gives 32 files, 20 MB gives (20 + 15) / 16 = 2 files.
    const int fileCount = int((totalMb * MB + fileSize - 1) / fileSize);
    QTemporaryDir dir;

    QStringList files;
    for (int i = 0; i < fileCount; ++i)
        files << fixture::writePhoto(dir, QStringLiteral("foto%1.jpg").arg(i), fileSize, i);
    const QString penf = dir.filePath(QStringLiteral("PenF.dat"));
    {
        QFile f(penf);
        f.open(QIODevice::WriteOnly);
        f.write(penfbytes::nineRecords());
    }
    TPenFFile catalogue(penf, 0, 0);
    catalogue.LoadFromFile();

    TUploadOrder order;
    order.Catalogue = &catalogue;
    order.LocalVersion = QStringLiteral("01122028-03");
    order.Customer.Achternaam = QStringLiteral("Klant");
    for (const QString &path : files) {
        TOrderItem item;
        item.Bestand = path;
        item.Formaat = QStringLiteral("A");
        item.Grootte = fileSize;
        order.Items.push_back(item);
    }

    TLabConfig config;
    // Port 0 lets the system pick a free port; server.port() reports the one chosen.
    config.port = 0;
    config.dataFolder = dir.filePath(QStringLiteral("lab"));
    config.catalogue = penf;
    // Raises the server's photo size limit to the largest int, well above the 16 MB photos.
    config.maxPhotoBytes = 2147483647;
    TLabServerThread server(config);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "server: %s\n", qPrintable(error));
        return 1;
    }

    const QString copies = dir.filePath(QStringLiteral("copies"));
    QDir().mkpath(copies);
    // The plain copy runs before the job and its copies are removed, so they take no disk space
    // while the job runs.
    const double plain = plainCopy(files, copies);
    QDir(copies).removeRecursively();

    TDM dm;
    dm.SetHost(QStringLiteral("127.0.0.1"));
    dm.SetPort(server.port());
    SilentFrontEnd fe;
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(dataDir);

    // Resident memory at rest, read before the peak is reset; peak minus this is the job's growth.
    const qint64 rest = ProcStatusBytes("VmRSS:");
    const bool peakReset = ResetPeakRss();
    QElapsedTimer t;
    t.start();
    // The QPointer turns null once the thread object is deleted, so the loop waits for both the
    // done signal and the job's end.
    QPointer<TUploadThread> job(TUploadThread::Start(dataDir, order, dm, fe));
    while (!fe.done || job)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = t.nsecsElapsed() / 1e9;
    const qint64 peak = ProcStatusBytes("VmHWM:");
    if (fe.closed != mrOk) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(fe.messages.join(QStringLiteral(" | "))));
        return 1;
    }
    std::printf("order of %d photos, %lld MB in total, sent by the upload job\n", fileCount, (long long)(totalMb));
    if (!peakReset)
        std::printf("(the peak could not be reset: it includes the photo generation)\n");
    // Growth is clamped at zero; 40 MB of growth prints 0.625.
    std::printf("peak resident memory growth of client and server / 64 MB budget: %.3f (needs < 1)\n",
                double(std::max<qint64>(peak - rest, 0)) / double(64 * MB));
    std::printf("peak resident memory / at rest: %.3f\n", double(peak) / double(rest));
    std::printf("upload job time (copy into the photo folder and send) / plain file copy: %.3f\n", seconds / plain);
    return 0;
}
