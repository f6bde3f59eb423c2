#pragma once
// How long the event loop is kept from running: a 1 ms precise timer ticks while the work
// runs, and every gap between two ticks (and from the start to the first, from the last to
// stop) is kept. Used by the benchmarks that show the window stays responsive.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <vector>

class TGapWatch {
public:
    TGapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    // Starts ticking; what was pending before is let through first and not counted.
    void start()
    {
        m_clock.start();
        m_timer.start(1);
        QCoreApplication::processEvents();
        m_gaps.clear();
        m_last = m_clock.nsecsElapsed();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }

    double longestMs() const { return m_gaps.empty() ? 0 : *std::max_element(m_gaps.begin(), m_gaps.end()) / 1e6; }
    double percentileMs(int percent) const
    {
        if (m_gaps.empty())
            return 0;
        std::vector<qint64> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() * size_t(percent) / 100] / 1e6;
    }
    int countOver(double ms) const
    {
        return int(std::count_if(m_gaps.begin(), m_gaps.end(), [ms](qint64 g) { return g > qint64(ms * 1e6); }));
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_gaps.push_back(now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    std::vector<qint64> m_gaps;
};
