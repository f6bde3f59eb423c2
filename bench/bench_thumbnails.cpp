// Thumbnails of the order list, on the offscreen platform. Each ratio against a baseline
// measured in the same run:
//   adding:  adding N photos of 12 megapixels through the add pipeline (checked and rated on
//            the worker pool, rows in the files' order) with thumbnails, against the same
//            without;                                                       goal <= 1.05
//   scroll:  the longest time the event loop is blocked while scrolling through a 65,536-row
//            order whose thumbnails come in, against the same list without thumbnails:
//            the longest gap between ticks of a 1 ms timer (wall time, which on a busy
//            machine includes waiting for a core) and the longest event in CPU time of the
//            window's thread;                                  goal <= 20 ms (absolute)
//   memory:  peak RSS added by the thumbnails of the 65,536-row order: while scrolling, and
//            with a thumbnail put in for every row;                        goal <= 64 MB
//   cache:   a second opening's thumbnails (from the disk cache) against making them at the
//            first opening, M photos;                                       goal <= 0.1
// (The open figure with thumbnails shown is in bench_order.)
// Usage: bench_thumbnails [photos=100] [rows=65536] [cached=2000]
#include "ExifBytes.h"
#include "GapWatch.h"
#include "JpegWriter.h"
#include "ProcStatus.h"
#include "catalogue/UPenF.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/Thumbnails.h"
#include "order/TOrderModel.h"
#include "order/ThumbnailDelegate.h"
#include "order/UPhotoRater.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <functional>

namespace {

qint64 threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Measures the longest event the window's thread handles, in its own CPU time (so that the
// figure does not count the time the thread waits for a core on a busy machine); with
// KIEKJES_BENCH_SLOW set, reports every event of more than 10 ms wall time.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++depth;
        QElapsedTimer t;
        t.start();
        const qint64 cpu = threadCpuNs();
        const int type = event->type();
        const bool r = QApplication::notify(receiver, event);
        const qint64 took = t.nsecsElapsed();
        const qint64 used = threadCpuNs() - cpu;
        longestCpu = std::max(longestCpu, used);
        --depth;
        if (report && took > 10'000'000)
            std::fprintf(stderr, "slow event %d to %s: %.1f ms (%.1f ms CPU)\n", type,
                         receiver->metaObject()->className(), took / 1e6, used / 1e6);
        return r;
    }
    int depth = 0;
    qint64 longestCpu = 0;
    bool report = qEnvironmentVariableIsSet("KIEKJES_BENCH_SLOW");
};

qint64 ProcStatusKb(const char *name) { return ProcStatusBytes(name) / 1024; }


double ms(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

void row(const char *what, double measured, double baseline, const char *unit, const char *goal)
{
    std::printf("%-52s %10.1f %s %10.1f %s %7.3f  %s\n", what, measured, unit, baseline, unit, measured / baseline, goal);
}

std::unique_ptr<TFormaat> format()
{
    auto f = std::make_unique<TFormaat>();
    f->Naam = QStringLiteral("10 x 15");
    f->Breedte = 10;
    f->Lengte = 15;
    f->GlansMatKeuze = 1;
    f->Prijzen = {TPrijsTrede{1, TCurrency::fromCents(29)}};
    return f;
}

void waitIdle(TThumbnailStore &store)
{
    while (store.Busy() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
}

struct TGaps {
    double longest = 0;  // ms
    double longestCpu = 0; // ms, the longest event's CPU time on the window's thread
    double p99 = 0;      // ms, 99th percentile
    int over20 = 0;      // gaps above 20 ms
};

// Scrolls the list from top to bottom, 200 rows a step every 5 ms, then waits until the
// last page's thumbnails are in; measures the gaps between two ticks of a 1 ms timer.
TGaps scrollThrough(QTreeView &view, TThumbnailStore *store)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    TGapWatch watchdog;
    watchdog.start();
    auto *timed = static_cast<TTimedApplication *>(QCoreApplication::instance());
    timed->longestCpu = 0;
    bool done = false;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        const int rowHeight = std::max(1, view.visualRect(view.model()->index(0, 0)).height());
        // Per pixel or per row, whichever the list scrolls by.
        const int stepValue = view.verticalScrollMode() == QAbstractItemView::ScrollPerPixel ? 200 * rowHeight : 200;
        if (bar->value() >= bar->maximum()) {
            step.stop();
            done = true;
        } else {
            bar->setValue(std::min(bar->maximum(), bar->value() + stepValue));
        }
    });
    step.start(5);
    while (!done || (store && store->Busy() > 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // A little longer, for the last results to be painted.
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    watchdog.stop();
    TGaps out;
    out.longest = watchdog.longestMs();
    out.longestCpu = timed->longestCpu / 1e6;
    out.p99 = watchdog.percentileMs(99);
    out.over20 = watchdog.countOver(20);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApplication app(argc, argv);
    const int photos = argc > 1 ? std::atoi(argv[1]) : 100;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 65536;
    const int cached = argc > 3 ? std::atoi(argv[3]) : 2000;

    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("xdg-cache"))));
    TPenFFile cat(QString(), 0.0, 0);
    cat.AddFormat(format());
    TPhotoRater rater(cat);
    TInstellingen settings = StandaardInstellingen(QStringLiteral("10 x 15"));
    TFormatDims dims;
    rater.FindFormat(settings.Formaat, dims);

    std::printf("%-52s %13s %13s %7s  %s\n", "figure", "measured", "baseline", "ratio", "goal");

    // Adding: 12-megapixel photos, some taken upright.
    std::fprintf(stderr, "making photos ...\n");
    QStringList distinct;
    for (int i = 0; i < 8; ++i) {
        const QString p = dir.filePath(QStringLiteral("foto%1.jpg").arg(i));
        const QByteArray jpeg = WriteJpeg(PhotoLikePicture(4000, 3000, uint32_t(i + 1)));
        WriteFile(p, i % 2 ? exifbytes::WithApp1(jpeg, exifbytes::ExifBlock(i % 4 == 1, 6)) : jpeg);
        distinct << p;
    }
    QStringList paths;
    for (int i = 0; i < photos; ++i)
        paths << distinct[i % distinct.size()];
    auto add = [&](bool thumbnails) {
        TOrderModel model(cat, rater);
        TThumbnailStore store(ThumbnailSide, 1.0, nullptr);
        if (thumbnails)
            model.SetThumbnails(&store);
        return ms([&] {
            TPhotoBatch batch(rater, &dims);
            batch.Start(paths);
            for (int i = 0; i < paths.size(); ++i)
                model.AddCheckedPhoto(paths[i], settings, batch.Result(i), {});
        });
    };
    double with = 1e100, without = 1e100;
    for (int round = 0; round < 3; ++round) {
        without = std::min(without, add(false));
        with = std::min(with, add(true));
    }
    char label[100];
    std::snprintf(label, sizeof label, "adding %d photos of 12 MP, thumbnails vs none", photos);
    row(label, with, without, "ms", "<= 1.05");

    // A large order: `rows` paths, hard links to 64 photos of 3 megapixels, half of them with
    // the camera's embedded thumbnail.
    std::fprintf(stderr, "making an order of %d rows ...\n", rows);
    const QString linkDir = dir.filePath(QStringLiteral("order"));
    QDir().mkpath(linkDir);
    QStringList sources;
    for (int i = 0; i < 64; ++i) {
        const QString p = dir.filePath(QStringLiteral("bron%1.jpg").arg(i));
        const QByteArray jpeg = WriteJpeg(PhotoLikePicture(2000, 1500, uint32_t(100 + i)));
        const QByteArray thumb = WriteJpeg(PhotoLikePicture(160, 120, uint32_t(100 + i)));
        WriteFile(p, i % 2 ? exifbytes::WithApp1(jpeg, exifbytes::ExifBlock(false, 1 + i % 8, thumb)) : jpeg);
        sources << p;
    }
    QList<TOrderItem> items;
    items.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        TOrderItem it;
        it.Bestand = linkDir + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(sources[i % 64]).constData(), QFile::encodeName(it.Bestand).constData()) != 0)
            QFile::copy(sources[i % 64], it.Bestand);
        it.Naam = OrderItemNaam(it.Bestand);
        it.Formaat = settings.Formaat;
        items << it;
    }

    // Scrolling while thumbnails come in, against the plain list.
    {
        TOrderModel model(cat, rater);
        model.SetItems(items);
        QTreeView view;
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.resize(800, 600);
        view.show();
        QCoreApplication::processEvents();
        std::fprintf(stderr, "scrolling the plain list\n");
        const TGaps plain = scrollThrough(view, nullptr);
        std::fprintf(stderr, "scrolling with thumbnails\n");
        ResetPeakRss();
        const qint64 rssBefore = ProcStatusKb("VmRSS:");
        auto cache = std::make_shared<TThumbnailCache>(dir.filePath(QStringLiteral("scroll-cache")));
        TOrderListThumbnails thumbnails(&view, &model, cache);
        thumbnails.SetShown(true);
        const TGaps shown = scrollThrough(view, thumbnails.Store());
        std::snprintf(label, sizeof label, "longest event-loop block, %d rows scrolled", rows);
        row(label, shown.longest, plain.longest, "ms", "<= 20 ms");
        row("  longest event, CPU time of the window's thread", shown.longestCpu, plain.longestCpu, "ms", "<= 20 ms");
        row("  99th percentile of the gaps", shown.p99, plain.p99, "ms", "(info)");
        std::printf("  gaps over 20 ms: %d with thumbnails, %d without; %.1f MB of thumbnails held after it\n",
                    shown.over20, plain.over20, thumbnails.Store()->HeldBytes() / 1048576.0);
        const qint64 peakAfter = ProcStatusKb("VmHWM:");
        std::snprintf(label, sizeof label, "peak RSS added while scrolling (MB)");
        row(label, std::max<qint64>(0, peakAfter - rssBefore) / 1024.0,
            rssBefore / 1024.0, "MB", "<= 64 MB (vs RSS before)");

        // Every row's thumbnail put in (as if all were made).
        const qint64 base = ProcStatusKb("VmRSS:");
        const QImage picture = ThumbnailOf(PhotoLikePicture(2000 / 8, 1500 / 8), ThumbnailSide);
        TThumbnailStore *store = thumbnails.Store();
        for (int i = 0; i < rows; ++i)
            store->Put(items[i].Bestand, picture.copy());
        QCoreApplication::processEvents();
        const qint64 rss = ProcStatusKb("VmRSS:");
        std::snprintf(label, sizeof label, "RSS added with all %d thumbnails put in (MB)", rows);
        row(label, std::max<qint64>(0, rss - base) / 1024.0, store->HeldBytes() / 1048576.0, "MB",
            "<= 64 MB (vs held)");
        thumbnails.SetShown(false);
    }

    // The disk cache: the same M photos opened twice.
    {
        const int m = std::min(cached, rows);
        const QString folder = dir.filePath(QStringLiteral("second-cache"));
        auto openAll = [&] {
            TThumbnailStore store(ThumbnailSide, 1.0, std::make_shared<TThumbnailCache>(folder));
            // As a list asks: a page of rows at a time.
            return ms([&] {
                for (int first = 0; first < m; first += 256) {
                    for (int i = first; i < std::min(m, first + 256); ++i)
                        store.Find(items[i].Bestand);
                    waitIdle(store);
                }
            });
        };
        const double first = openAll();
        const double second = openAll();
        std::snprintf(label, sizeof label, "second opening's %d thumbnails vs making them", m);
        row(label, second, first, "ms", "<= 0.1");
    }
    TThumbnailStore::WaitForAllJobs();
    return 0;
}
