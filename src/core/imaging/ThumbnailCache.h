#pragma once
// The thumbnails of photos kept on disk between runs, in the user's cache folder
// ($XDG_CACHE_HOME/kiekjesbode/thumbnails). A thumbnail is found by a key made of the
// photo's canonical path, its size and its modification time (and the thumbnail's size in
// pixels), so a photo changed on disk gets a new key and is made again.
//
// Each thumbnail is one small file, written atomically; a file that is damaged, cut short,
// written by something else or made for another key is ignored and removed, so the next
// write replaces it. The folder is kept under a size bound: when a write passes it, the
// oldest files go. Safe to use from several threads at once.

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QString>
#include <cstdint>

class TThumbnailCache {
public:
    static constexpr int64_t DefaultMaxBytes = 100LL * 1024 * 1024;
    // The largest side a stored thumbnail may have.
    static constexpr int MaxSide = 1024;

    explicit TThumbnailCache(const QString &folder = DefaultFolder(), int64_t maxBytes = DefaultMaxBytes);

    // $XDG_CACHE_HOME/kiekjesbode/thumbnails (GenericCacheLocation).
    static QString DefaultFolder();

    // The key of the photo as it is on disk now, for a thumbnail of `side` pixels; empty when
    // the photo is not a plain file.
    static QByteArray Key(const QString &photo, int side);

    // The stored thumbnail of the key (RGB32), or a null picture.
    QImage Read(const QByteArray &key);
    // Stores a thumbnail (at most MaxSide on either side); false when it could not be written.
    bool Write(const QByteArray &key, const QImage &thumbnail);

    QString Folder() const { return m_folder; }
    // The file a key is stored in.
    QString FileOf(const QByteArray &key) const;
    // Bytes in the folder as last counted (after the first write).
    int64_t StoredBytes();

private:
    void evictLocked();
    void countLocked();

    QString m_folder;
    int64_t m_maxBytes;
    QMutex m_mutex;
    int64_t m_total = -1;  // bytes of the folder's thumbnail files; -1 until counted
};
