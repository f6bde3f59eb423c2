#include "Exif.h"

#include "app/Bytes.h"

#include <QTransform>
#include <cstring>

namespace {

// The TIFF structure inside the Exif block, in either byte order.
class TTiffReader {
public:
    TTiffReader(const uint8_t *tiff, size_t size) : m_tiff(tiff), m_size(size) {}

    bool readHeader(uint32_t &firstIfd)
    {
        if (m_size < 8)
            return false;
        if (m_tiff[0] == 'I' && m_tiff[1] == 'I')
            m_bigEndian = false;
        else if (m_tiff[0] == 'M' && m_tiff[1] == 'M')
            m_bigEndian = true;
        else
            return false;
        if (u16(2) != 42)
            return false;
        firstIfd = u32(4);
        return true;
    }

    // The number of entries of the directory at `offset`, or -1 when it does not fit.
    int entryCount(uint32_t offset) const
    {
        if (offset < 8 || size_t(offset) + 2 > m_size)
            return -1;
        const int count = u16(offset);
        if (size_t(offset) + 2 + size_t(count) * 12 + 4 > m_size)
            return -1;
        return count;
    }

    uint16_t u16(size_t at) const
    {
        return m_bigEndian ? bytes::getU16BE(m_tiff + at) : bytes::getU16LE(m_tiff + at);
    }
    uint32_t u32(size_t at) const
    {
        return m_bigEndian ? bytes::getU32BE(m_tiff + at) : bytes::getU32LE(m_tiff + at);
    }

    // A single SHORT or LONG value of the entry at `entry`; false for anything else.
    bool singleValue(size_t entry, uint32_t &value) const
    {
        const uint16_t type = u16(entry + 2);
        const uint32_t count = u32(entry + 4);
        if (count != 1)
            return false;
        if (type == 3) {
            value = u16(entry + 8);
            return true;
        }
        if (type == 4) {
            value = u32(entry + 8);
            return true;
        }
        return false;
    }

    size_t size() const { return m_size; }
    const uint8_t *bytes() const { return m_tiff; }

private:
    const uint8_t *m_tiff;
    size_t m_size;
    bool m_bigEndian = false;
};

constexpr uint16_t TagOrientation = 0x0112;
constexpr uint16_t TagThumbnailOffset = 0x0201;  // JPEGInterchangeFormat
constexpr uint16_t TagThumbnailLength = 0x0202;  // JPEGInterchangeFormatLength

} // namespace

bool IsExifMarker(const uint8_t *data, size_t size)
{
    return data && size >= ExifIdentifierSize && std::memcmp(data, "Exif\0\0", ExifIdentifierSize) == 0;
}

TExifInfo ReadExif(const uint8_t *data, size_t size)
{
    TExifInfo info;
    if (!IsExifMarker(data, size))
        return info;
    TTiffReader tiff(data + ExifIdentifierSize, size - ExifIdentifierSize);
    uint32_t ifd0 = 0;
    if (!tiff.readHeader(ifd0))
        return info;
    const int count0 = tiff.entryCount(ifd0);
    if (count0 < 0)
        return info;
    for (int i = 0; i < count0; ++i) {
        const size_t entry = size_t(ifd0) + 2 + size_t(i) * 12;
        uint32_t value = 0;
        // The standard says SHORT; a LONG is read too. Values outside 1..8 mean nothing.
        if (tiff.u16(entry) == TagOrientation && tiff.singleValue(entry, value) && value >= 1 && value <= 8)
            info.orientation = int(value);
    }
    // The directory after the first describes the embedded thumbnail. It must lie after the
    // first one, which also rules out a directory that points back at itself.
    const uint32_t ifd1 = tiff.u32(size_t(ifd0) + 2 + size_t(count0) * 12);
    if (ifd1 <= ifd0)
        return info;
    const int count1 = tiff.entryCount(ifd1);
    if (count1 < 0)
        return info;
    uint32_t offset = 0, length = 0;
    bool haveOffset = false, haveLength = false;
    for (int i = 0; i < count1; ++i) {
        const size_t entry = size_t(ifd1) + 2 + size_t(i) * 12;
        const uint16_t tag = tiff.u16(entry);
        if (tag == TagThumbnailOffset)
            haveOffset = tiff.singleValue(entry, offset);
        else if (tag == TagThumbnailLength)
            haveLength = tiff.singleValue(entry, length);
    }
    if (!haveOffset || !haveLength || length < 4 || offset < 8 || size_t(offset) > tiff.size()
        || size_t(length) > tiff.size() - offset)
        return info;
    const uint8_t *thumb = tiff.bytes() + offset;
    if (thumb[0] != 0xFF || thumb[1] != 0xD8)
        return info;
    info.thumbnailOffset = ExifIdentifierSize + offset;
    info.thumbnailLength = length;
    return info;
}

QImage OrientUpright(const QImage &picture, int orientation)
{
    if (picture.isNull() || orientation < 2 || orientation > 8)
        return picture;
    // Orientations 2..8: a mirror (left-right) or flip (top-bottom) first, then a clockwise
    // turn.
    bool mirror = false, flip = false;
    int turn = 0;
    switch (orientation) {
    case 2: mirror = true; break;
    case 3: turn = 180; break;
    case 4: flip = true; break;
    case 5: flip = true; turn = 90; break;
    case 6: turn = 90; break;
    case 7: mirror = true; turn = 90; break;
    case 8: turn = 270; break;
    }
    QImage out = (mirror || flip) ? picture.mirrored(mirror, flip) : picture;
    if (turn != 0)
        out = out.transformed(QTransform().rotate(turn));
    return out;
}
