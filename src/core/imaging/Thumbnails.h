#pragma once
// Thumbnails of photos for the order list: small upright pictures of about 64 pixels on
// their long side (times the screen's device pixel ratio).
//
// Making one: from the 1/8 decode the add pipeline does anyway (ThumbnailOf), or, for photos
// not decoded (an opened order), from the small picture a camera embeds in the Exif block
// when it has one, else from a 1/8 decode (MakeThumbnail).
//
// TThumbnailStore holds the thumbnails of the open order in memory, bounded in bytes, and
// makes missing ones on a worker pool of its own, the latest asked for first: the list asks for the
// rows it paints, so rows in view come first and rows scrolled past are dropped from the
// queue. Finished thumbnails come back on the thread of the store; the window never waits.

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <memory>

class TThumbnailCache;

constexpr int ThumbnailSide = 64;

// The thumbnail of an upright picture: scaled to fit `side` pixels on its long side (never
// enlarged), RGB32. Null for a null picture.
QImage ThumbnailOf(const QImage &upright, int side);

struct TMadeThumbnail {
    QImage picture;         // null: the photo could not be read (a broken picture)
    bool fromExif = false;  // made from the camera's embedded thumbnail
};

// Makes the thumbnail of a photo on disk. The embedded thumbnail is taken when it has the
// photo's proportions (within 2 %) and is at least `side` pixels long; otherwise the photo
// is decoded at 1/8 (whole when it is less than 8 x `side` pixels long).
TMadeThumbnail MakeThumbnail(const QString &photo, int side);
// The embedded Exif thumbnail (JPEG bytes) turned upright and scaled to `side`, when it has
// the photo's proportions and is at least `side` large; else a null image.
QImage ThumbnailFromExif(const uint8_t *data, size_t size, int photoWidth, int photoHeight, int orientation, int side);

class TThumbnailStore : public QObject {
    Q_OBJECT
public:
    enum class State { Pending, Ready, Broken };
    struct Look {
        State state = State::Pending;
        QImage picture;  // with the store's device pixel ratio; null unless Ready
    };

    // side: logical pixels of the long side; ratio: the screen's device pixel ratio. cache:
    // the disk cache (none: thumbnails are made every run).
    TThumbnailStore(int side, qreal ratio, std::shared_ptr<TThumbnailCache> cache, QObject *parent = nullptr);
    ~TThumbnailStore() override;

    // Device pixels of a thumbnail's long side.
    int PixelSide() const { return m_pixelSide; }
    int Side() const { return m_side; }
    qreal Ratio() const { return m_ratio; }

    // The thumbnail of a photo; when it is not there yet it is asked for (the latest asked
    // for is made first) and Pending is returned.
    Look Find(const QString &photo);
    // A thumbnail made elsewhere (adding photos makes it from its own decode).
    void Put(const QString &photo, const QImage &thumbnail);
    // Forgets every thumbnail in memory and every request not yet started (a new order).
    void Clear();

    // Bytes of the thumbnails held in memory, and the bound.
    qint64 HeldBytes() const { return m_heldBytes; }
    void SetMemoryBound(qint64 bytes);
    // Requests queued or being made.
    int Busy() const { return int(m_queue.size()) + m_running; }
    // Waits until no thumbnail of any store is being made (tests, and the end of the program).
    static void WaitForAllJobs();
    // Requests that wait longest are dropped beyond this many.
    static constexpr int MaxQueued = 512;

    // Pictures arriving within this many milliseconds share one picturesArrived.
    static constexpr int SignalDelayMs = 30;

signals:
    // New thumbnails are there (one signal for all that arrived within SignalDelayMs).
    void picturesArrived();

private:
    struct Entry {
        State state = State::Pending;
        QImage picture;
        qint64 cost = 0;
        quint64 used = 0;
    };
    void startMore();
    void arrived(const QString &photo, const QImage &picture, quint64 generation);
    void keep(const QString &photo, State state, const QImage &picture);
    void trim();

    int m_side;
    qreal m_ratio;
    int m_pixelSide;
    std::shared_ptr<TThumbnailCache> m_cache;
    QHash<QString, Entry> m_entries;
    QStringList m_queue;         // latest at the end
    QSet<QString> m_requested;   // queued or running
    int m_running = 0;
    quint64 m_generation = 0;    // Clear() makes results of earlier requests stale
    quint64 m_clock = 0;
    qint64 m_heldBytes = 0;
    qint64 m_memoryBound = 32LL * 1024 * 1024;
    QTimer m_signalTimer;
    struct TMailbox {
        QMutex mutex;
        TThumbnailStore *store = nullptr;
    };
    std::shared_ptr<TMailbox> m_mailbox = std::make_shared<TMailbox>();
};
