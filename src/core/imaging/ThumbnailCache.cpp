/*
 * Stores each thumbnail as its own file in a cache folder, reads it back and keeps the folder
 * under a size bound. Key ties an entry to a photo's canonical path, size, modification time and
 * thumbnail side, so a changed photo finds no entry, and FileOf names the file by the SHA-1 of
 * that key. Read checks the header, the stored key and an FNV-1a checksum, and deletes any file
 * that fails. Write builds the same layout, adds its size to a running total under m_mutex and
 * evicts the oldest files once the total passes m_maxBytes.
 */
#include "ThumbnailCache.h"

#include "app/Bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstring>

namespace {

// File layout, little-endian: "KBTH", version (u16), 0 (u16), width (u16), height (u16),
// key length (u32), checksum (u64, FNV-1a over the key and the pixels), the key, then the
// pixels as rows of red, green, blue without padding.
constexpr char Magic[4] = {'K', 'B', 'T', 'H'};
constexpr uint16_t Version = 1;
constexpr int HeaderSize = 24;
constexpr uint32_t MaxKeyLength = 8192;
const QString Suffix = QStringLiteral(".thm");

// A 64-bit FNV-1a. Passing the first hash as h continues it, so fnv1a(pixels, n, fnv1a(key, k)) is
// the checksum over the key and then the pixels.
uint64_t fnv1a(const uint8_t *p, size_t n, uint64_t h = 14695981039346656037ULL)
{
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ULL;
    }
    return h;
}


} // namespace

TThumbnailCache::TThumbnailCache(const QString &folder, int64_t maxBytes) : m_folder(folder), m_maxBytes(maxBytes) {}

QString TThumbnailCache::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/kiekjesbode/thumbnails");
}

QByteArray TThumbnailCache::Key(const QString &photo, int side)
{
    const QFileInfo info(photo);
    const QString canonical = info.canonicalFilePath();
    // A path that cannot be resolved gives an empty key, and Read and Write then do nothing.
    if (canonical.isEmpty())
        return {};
    struct stat st;
    // Directories and other entries that are not regular files get no key.
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // Path, size, seconds.nanoseconds of the modification time and side, one per line; a photo
    // rewritten within a second still gets a new key, and each side is a separate entry.
    return canonical.toUtf8() + '\n' + QByteArray::number(qint64(st.st_size)) + '\n'
           + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec))
           + '\n' + QByteArray::number(side);
}

QString TThumbnailCache::FileOf(const QByteArray &key) const
{
    // Different keys could share a name, so Read compares the stored key.
    return m_folder + QLatin1Char('/')
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) + Suffix;
}

QImage TThumbnailCache::Read(const QByteArray &key)
{
    if (key.isEmpty())
        return {};
    QFile file(FileOf(key));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file larger than the largest valid one (the header, a MaxKeyLength key, MaxSide x MaxSide
    // pixels of 3 bytes) is removed before readAll.
    const qint64 most = HeaderSize + MaxKeyLength + qint64(MaxSide) * MaxSide * 3;
    if (file.size() > most) {
        file.remove();
        return {};
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t n = size_t(bytes.size());
    auto damaged = [&] {
        QFile::remove(FileOf(key));
        return QImage();
    };
    // damaged() deletes the file so the next Write replaces it.
    if (n < size_t(HeaderSize) || std::memcmp(p, Magic, 4) != 0 || bytes::getU16LE(p + 4) != Version)
        return damaged();
    const int w = bytes::getU16LE(p + 8), h = bytes::getU16LE(p + 10);
    const uint32_t keyLength = bytes::getU32LE(p + 12);
    // The size must match exactly. Example: 160 x 120 with a 100-byte key is 24 + 100 + 57,600 =
    // 57,724 bytes.
    if (w < 1 || h < 1 || w > MaxSide || h > MaxSide || keyLength > MaxKeyLength
        || n != size_t(HeaderSize) + keyLength + size_t(w) * size_t(h) * 3)
        return damaged();
    // Another key that happens to share the file name (or a file of another program).
    if (QByteArray::fromRawData(bytes.constData() + HeaderSize, qsizetype(keyLength)) != key)
        return damaged();
    const uint8_t *pixels = p + HeaderSize + keyLength;
    const uint64_t sum = fnv1a(pixels, size_t(w) * size_t(h) * 3, fnv1a(p + HeaderSize, keyLength));
    if (sum != bytes::getU64LE(p + 16))
        return damaged();
    QImage image(w, h, QImage::Format_RGB32);
    // With no memory for the image the file is kept, since nothing is wrong with it.
    if (image.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        const uint8_t *src = pixels + size_t(y) * size_t(w) * 3;
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Stored as red, green, blue, packed into 32-bit pixels by qRgb.
        for (int x = 0; x < w; ++x, src += 3)
            dst[x] = qRgb(src[0], src[1], src[2]);
    }
    return image;
}

bool TThumbnailCache::Write(const QByteArray &key, const QImage &thumbnail)
{
    // Sides must fit MaxSide and the u16 fields, and the key must be one that Read accepts.
    if (key.isEmpty() || uint32_t(key.size()) > MaxKeyLength || thumbnail.isNull() || thumbnail.width() > MaxSide
        || thumbnail.height() > MaxSide)
        return false;
    // Scanlines may be padded, so only w·3 bytes of each row are copied.
    const QImage rgb = thumbnail.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    QByteArray pixels;
    pixels.reserve(qsizetype(w) * h * 3);
    for (int y = 0; y < h; ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(w) * 3);
    QByteArray out;
    out.reserve(HeaderSize + key.size() + pixels.size());
    unsigned char header[HeaderSize] = {};
    std::memcpy(header, Magic, 4);
    bytes::putU16LE(header + 4, Version);
    bytes::putU16LE(header + 8, uint16_t(w));
    bytes::putU16LE(header + 10, uint16_t(h));
    bytes::putU32LE(header + 12, uint32_t(key.size()));
    bytes::putU64LE(header + 16, fnv1a(reinterpret_cast<const uint8_t *>(pixels.constData()), size_t(pixels.size()),
                                       fnv1a(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()))));
    out.append(reinterpret_cast<const char *>(header), HeaderSize);
    out.append(key).append(pixels);

    if (!QDir().mkpath(m_folder))
        return false;
    const QString name = FileOf(key);
    // The old file's size is subtracted so that a rewrite counts only the difference.
    const qint64 before = QFileInfo(name).size();
    QSaveFile file(name);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees half a
    // file; on failure the total is untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return false;
    QMutexLocker lock(&m_mutex);
    // A negative total means not counted yet, so the folder is counted, the new file included.
    if (m_total < 0)
        countLocked();
    else
        m_total += out.size() - before;
    if (m_total > m_maxBytes)
        evictLocked();
    return true;
}

int64_t TThumbnailCache::StoredBytes()
{
    QMutexLocker lock(&m_mutex);
    if (m_total < 0)
        countLocked();
    return m_total;
}

void TThumbnailCache::countLocked()
{
    m_total = 0;
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*") + Suffix}, QDir::Files);
    for (const QFileInfo &f : files)
        m_total += f.size();
}

void TThumbnailCache::evictLocked()
{
    // Oldest first, down to nine tenths of the bound so that eviction does not run at every
    // write once the folder is full.
    QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*") + Suffix}, QDir::Files,
                                                       QDir::Time | QDir::Reversed);
    // The total is recounted from the folder, so it matches the files actually there.
    m_total = 0;
    for (const QFileInfo &f : files)
        m_total += f.size();
    // Example: a bound of 100,000,000 bytes evicts down to 90,000,000.
    const int64_t target = m_maxBytes / 10 * 9;
    for (const QFileInfo &f : files) {
        if (m_total <= target)
            break;
        // Only a removed file is subtracted; one that cannot be removed still counts.
        if (QFile::remove(f.filePath()))
            m_total -= f.size();
    }
}
