#include "Thumbnails.h"

#include "Exif.h"
#include "JpegDecoder.h"
#include "ThumbnailCache.h"

#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// Thumbnails are made on a pool of their own, one thread fewer than the cores, its threads
// at a lower scheduling priority (nice 10): the window's thread keeps a core and wins any
// contention, and adding photos (on the global pool) is not held up.
QThreadPool &thumbnailPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        pool.setExpiryTimeout(5000);
        return true;
    }();
    (void)configured;
    return pool;
}

void lowerThisThreadsPriority()
{
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
    }
}

} // namespace

QImage ThumbnailOf(const QImage &upright, int side)
{
    if (upright.isNull() || side < 1)
        return {};
    QImage rgb = upright.convertToFormat(QImage::Format_RGB32);
    if (std::max(rgb.width(), rgb.height()) <= side)
        return rgb;
    return rgb.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage ThumbnailFromExif(const uint8_t *data, size_t size, int photoWidth, int photoHeight, int orientation, int side)
{
    TDecodeOptions small;
    small.maxPixels = 1'000'000;
    const TDecodeResult t = DecodeJpegData(data, size, small);
    if (!t.ok() || t.imageWidth <= 0 || t.imageHeight <= 0 || photoWidth <= 0 || photoHeight <= 0)
        return {};
    const double photoShape = double(photoWidth) / photoHeight;
    const double thumbShape = double(t.imageWidth) / t.imageHeight;
    if (std::abs(thumbShape / photoShape - 1.0) > 0.02 || std::max(t.imageWidth, t.imageHeight) < side)
        return {};
    return ThumbnailOf(OrientUpright(t.picture, orientation), side);
}

TMadeThumbnail MakeThumbnail(const QString &photo, int side)
{
    TMadeThumbnail made;
    TDecodeOptions header;
    header.readExif = true;
    header.headerOnly = true;
    const TDecodeResult h = DecodeJpegFile(photo, header);
    if (!h.ok())
        return made;
    if (!h.exifThumbnail.isEmpty()) {
        made.picture = ThumbnailFromExif(reinterpret_cast<const uint8_t *>(h.exifThumbnail.constData()),
                                         size_t(h.exifThumbnail.size()), h.imageWidth, h.imageHeight, h.orientation,
                                         side);
        made.fromExif = !made.picture.isNull();
        if (made.fromExif)
            return made;
    }
    // A photo whose eighth would be smaller than the thumbnail is small enough to decode whole.
    TDecodeOptions options;
    options.scale = std::max(h.imageWidth, h.imageHeight) < 8 * side ? TDecodeScale::Full : TDecodeScale::Eighth;
    options.upright = true;
    const TDecodeResult d = DecodeJpegFile(photo, options);
    if (d.ok())
        made.picture = ThumbnailOf(d.picture, side);
    return made;
}

TThumbnailStore::TThumbnailStore(int side, qreal ratio, std::shared_ptr<TThumbnailCache> cache, QObject *parent)
    : QObject(parent), m_side(side), m_ratio(ratio > 0 ? ratio : 1.0),
      m_pixelSide(std::max(1, int(std::lround(side * (ratio > 0 ? ratio : 1.0))))), m_cache(std::move(cache))
{
    m_mailbox->store = this;
    m_signalTimer.setSingleShot(true);
    m_signalTimer.setInterval(SignalDelayMs);
    connect(&m_signalTimer, &QTimer::timeout, this, &TThumbnailStore::picturesArrived);
}

TThumbnailStore::~TThumbnailStore()
{
    // Jobs still running finish on their own; their results find the store gone.
    QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->store = nullptr;
}

void TThumbnailStore::WaitForAllJobs()
{
    thumbnailPool().waitForDone();
}

TThumbnailStore::Look TThumbnailStore::Find(const QString &photo)
{
    auto it = m_entries.find(photo);
    if (it != m_entries.end()) {
        it->used = ++m_clock;
        return Look{it->state, it->picture};
    }
    if (!m_requested.contains(photo)) {
        m_requested.insert(photo);
        m_queue.append(photo);
        if (m_queue.size() > MaxQueued)
            m_requested.remove(m_queue.takeFirst());
    } else {
        // Asked again: it moves to the front of the queue (when not already running).
        const qsizetype at = m_queue.lastIndexOf(photo);
        if (at >= 0 && at != m_queue.size() - 1) {
            m_queue.removeAt(at);
            m_queue.append(photo);
        }
    }
    startMore();
    return Look{};
}

void TThumbnailStore::Put(const QString &photo, const QImage &thumbnail)
{
    keep(photo, thumbnail.isNull() ? State::Broken : State::Ready, thumbnail);
}

void TThumbnailStore::Clear()
{
    m_entries.clear();
    m_heldBytes = 0;
    // Pictures still being made belong to the old generation: asked again, they are made
    // again (their old result is dropped when it comes).
    m_requested.clear();
    m_queue.clear();
    ++m_generation;
}

void TThumbnailStore::SetMemoryBound(qint64 bytes)
{
    m_memoryBound = bytes;
    trim();
}

void TThumbnailStore::startMore()
{
    const int most = thumbnailPool().maxThreadCount();
    while (m_running < most && !m_queue.isEmpty()) {
        const QString photo = m_queue.takeLast();
        ++m_running;
        const int side = m_pixelSide;
        const quint64 generation = m_generation;
        std::shared_ptr<TThumbnailCache> cache = m_cache;
        std::shared_ptr<TMailbox> mailbox = m_mailbox;
        thumbnailPool().start([mailbox, photo, side, generation, cache] {
            lowerThisThreadsPriority();
            QImage picture;
            const QByteArray key = cache ? TThumbnailCache::Key(photo, side) : QByteArray();
            if (cache)
                picture = cache->Read(key);
            if (picture.isNull()) {
                picture = MakeThumbnail(photo, side).picture;
                if (cache && !picture.isNull())
                    cache->Write(key, picture);
            }
            // Back to the store's thread. The store waits for this lock when it goes, so it
            // is there while the result is posted; a posted result dies with it.
            QMutexLocker lock(&mailbox->mutex);
            if (TThumbnailStore *store = mailbox->store)
                QMetaObject::invokeMethod(
                    store, [store, photo, picture, generation] { store->arrived(photo, picture, generation); },
                    Qt::QueuedConnection);
        });
    }
}

void TThumbnailStore::arrived(const QString &photo, const QImage &picture, quint64 generation)
{
    --m_running;
    if (generation == m_generation) {
        m_requested.remove(photo);
        keep(photo, picture.isNull() ? State::Broken : State::Ready, picture);
    }
    startMore();
}

void TThumbnailStore::keep(const QString &photo, State state, const QImage &picture)
{
    Entry e;
    e.state = state;
    e.picture = picture;
    e.picture.setDevicePixelRatio(m_ratio);
    e.cost = state == State::Ready ? picture.sizeInBytes() + 64 : 64;
    e.used = ++m_clock;
    auto it = m_entries.find(photo);
    if (it != m_entries.end())
        m_heldBytes -= it->cost;
    m_entries.insert(photo, e);
    m_heldBytes += e.cost;
    trim();
    // One signal for the pictures of the next few tens of milliseconds: a list repaints its
    // pictures at a steady pace however fast they come, and the window's other events and
    // timers keep their turn.
    if (!m_signalTimer.isActive())
        m_signalTimer.start();
}

void TThumbnailStore::trim()
{
    if (m_heldBytes <= m_memoryBound)
        return;
    // The least recently shown go first, down to three quarters of the bound.
    std::vector<std::pair<quint64, QString>> byUse;
    byUse.reserve(size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byUse.emplace_back(it->used, it.key());
    std::sort(byUse.begin(), byUse.end());
    const qint64 target = m_memoryBound / 4 * 3;
    for (const auto &u : byUse) {
        if (m_heldBytes <= target)
            break;
        auto it = m_entries.find(u.second);
        m_heldBytes -= it->cost;
        m_entries.erase(it);
    }
}
