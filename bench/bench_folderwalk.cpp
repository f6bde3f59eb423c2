// Walking a folder of 10,000 photos (empty files) for "Map toevoegen...": the longest time the
// window's event loop waits while the walk runs in slices, against two figures of the same
// run:
//   idle:     the longest gap of the same 1 ms timer with nothing else to do
//   blocking: the whole walk done at once, which is how long the window would hang
// Goal: the sliced walk's longest gap stays near the 20 ms a slice may take, whatever the
// folder's size (walking and putting the photos in order are both sliced). Ratios: sliced gap
// / idle gap, and blocking / sliced gap (how much of the hang the slices take away; it grows
// with the folder). Each figure is the median of five runs.
// Usage: QT_QPA_PLATFORM=offscreen bench_folderwalk [files=10000] [folders=1]
#include "app/UVoortgang.h"
#include "order/FolderAdd.h"
#include "order/FolderWalk.h"

#include "GapWatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs `work` while a 1 ms timer ticks; the longest gap between ticks (or between the start
// and the first tick, the last tick and the end) in milliseconds.
double longestGap(const std::function<void()> &work)
{
    TGapWatch watch;
    watch.start();
    work();
    watch.stop();
    return watch.longestMs();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int folders = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    QTemporaryDir dir;
    for (int f = 0; f < folders; ++f)
        QDir().mkpath(dir.filePath(QStringLiteral("map%1").arg(f)));
    for (int i = 0; i < files; ++i) {
        QFile file(dir.filePath(QStringLiteral("map%1/IMG_%2.jpg").arg(i % folders).arg(i)));
        file.open(QIODevice::WriteOnly);
    }
    // Warm the file system's caches so every run reads the same way.
    TFolderWalk::AllPhotos(dir.path());

    // Each figure is the median of five runs, taken in turn, so a moment when the machine is
    // busy elsewhere does not decide it.
    constexpr int Runs = 5;
    std::vector<double> idle, sliced, blocking, slicedTotal;
    TVoortgangsDlg progress;
    int found = 0;
    int foundAtOnce = 0;
    for (int run = 0; run < Runs; ++run) {
        idle.push_back(longestGap([] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }));
        QElapsedTimer walkTime;
        walkTime.start();
        sliced.push_back(longestGap([&] { found = int(ExpandFolders({dir.path()}, progress).Names.size()); }));
        slicedTotal.push_back(double(walkTime.elapsed()));
        blocking.push_back(longestGap([&] { foundAtOnce = int(TFolderWalk::AllPhotos(dir.path()).size()); }));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("files %d in %d folder(s); found %d (sliced) and %d (at once)\n", files, folders, found, foundAtOnce);
    const double i = median(idle), s = median(sliced), b = median(blocking);
    std::printf("%-34s %10.1f ms\n", "longest gap, idle", i);
    std::printf("%-34s %10.1f ms  (walk took %.0f ms)\n", "longest gap, sliced walk", s, median(slicedTotal));
    std::printf("%-34s %10.1f ms\n", "longest gap, walk at once", b);
    std::printf("%-34s %10.2f\n", "ratio sliced / idle", s / i);
    std::printf("%-34s %10.2f\n", "ratio at once / sliced", b / s);
    return found == files && foundAtOnce == files ? 0 : 1;
}
