#pragma once
// Exif blocks written byte by byte from the TIFF layout, for tests, fuzz seeds and
// benchmarks: a header ("II" or "MM", 42, the offset of the first directory), a first
// directory with the orientation tag (0x0112, SHORT, one value), and when a thumbnail is
// given a second directory with its offset (0x0201) and length (0x0202) followed by the
// thumbnail's bytes.

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "JpegWriter.h"

namespace exifbytes {

struct TTiffWriter {
    bool bigEndian = false;
    QByteArray out;

    void u16(uint32_t v)
    {
        if (bigEndian) {
            out.append(char(v >> 8 & 0xFF)).append(char(v & 0xFF));
        } else {
            out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF));
        }
    }
    void u32(uint32_t v)
    {
        if (bigEndian) {
            out.append(char(v >> 24 & 0xFF)).append(char(v >> 16 & 0xFF)).append(char(v >> 8 & 0xFF)).append(char(v & 0xFF));
        } else {
            out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)).append(char(v >> 16 & 0xFF)).append(char(v >> 24 & 0xFF));
        }
    }
    // One directory entry whose single SHORT value sits left-aligned in the value field.
    void shortEntry(uint16_t tag, uint16_t value)
    {
        u16(tag);
        u16(3);
        u32(1);
        u16(value);
        u16(0);
    }
    void longEntry(uint16_t tag, uint32_t value)
    {
        u16(tag);
        u16(4);
        u32(1);
        u32(value);
    }
};

// The APP1 marker data ("Exif\0\0" and the TIFF structure). orientation 0: no tag.
inline QByteArray ExifBlock(bool bigEndian, int orientation, const QByteArray &thumbnail = {})
{
    TTiffWriter w{bigEndian, {}};
    w.out.append(bigEndian ? "MM" : "II");
    w.u16(42);
    w.u32(8);                                      // first directory right after the header
    const int entries0 = orientation ? 1 : 0;
    w.u16(uint32_t(entries0));
    if (orientation)
        w.shortEntry(0x0112, uint16_t(orientation));
    const uint32_t ifd1 = 8 + 2 + 12 * uint32_t(entries0) + 4;
    w.u32(thumbnail.isEmpty() ? 0 : ifd1);         // next directory
    if (!thumbnail.isEmpty()) {
        const uint32_t data = ifd1 + 2 + 2 * 12 + 4;
        w.u16(2);
        w.longEntry(0x0201, data);
        w.longEntry(0x0202, uint32_t(thumbnail.size()));
        w.u32(0);
        w.out.append(thumbnail);
    }
    return QByteArray("Exif\0\0", 6) + w.out;
}

// The JPEG with an APP1 marker holding `block` right after its SOI.
inline QByteArray WithApp1(const QByteArray &jpeg, const QByteArray &block)
{
    const int length = int(block.size()) + 2;
    QByteArray marker = QByteArray::fromHex("ffe1");
    marker.append(char(length >> 8 & 0xFF)).append(char(length & 0xFF)).append(block);
    return jpeg.left(2) + marker + jpeg.mid(2);
}

// The scene of the orientation fixtures: 16 x 8, the top-left quarter red, the rest blue.
inline bool IsRedish(QRgb c) { return qRed(c) > 180 && qBlue(c) < 90 && qGreen(c) < 90; }
inline bool IsBlueish(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }

// Where the scene's top-left corner is stored for each orientation (how a camera held
// that way writes the sensor's rows): 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
inline int StoredCornerOf(int orientation)
{
    switch (orientation) {
    case 2: return 1;   // mirrored left-right
    case 3: return 2;   // turned half
    case 4: return 3;   // flipped top-bottom
    case 5: return 0;   // transposed
    case 6: return 3;   // shown after a clockwise quarter turn
    case 7: return 2;   // transverse
    case 8: return 1;   // shown after a counter-clockwise quarter turn
    default: return 0;
    }
}

// The stored picture of orientation 1..8: 16 x 8 (1..4) or 8 x 16 (5..8), red quarter at
// StoredCornerOf(orientation), the rest blue.
inline QImage StoredPicture(int orientation, int longSide = 16)
{
    const int shortSide = longSide / 2;
    const bool swapped = orientation >= 5;
    const int w = swapped ? shortSide : longSide, h = swapped ? longSide : shortSide;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    const int corner = StoredCornerOf(orientation);
    const int x0 = (corner == 1 || corner == 2) ? w / 2 : 0;
    const int y0 = (corner == 2 || corner == 3) ? h / 2 : 0;
    for (int y = y0; y < y0 + h / 2; ++y)
        for (int x = x0; x < x0 + w / 2; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

// The tagged fixture photo of an orientation, optionally with an embedded thumbnail.
inline QByteArray OrientationJpeg(int orientation, bool bigEndian, const QByteArray &thumbnail = {})
{
    TJpegWriteOptions o;
    o.quality = 95;
    o.lumaH = 1;
    o.lumaV = 1;
    return WithApp1(WriteJpeg(StoredPicture(orientation), o), ExifBlock(bigEndian, orientation, thumbnail));
}

// True when the picture shows the scene upright: wider than high, red top-left quarter,
// blue elsewhere (sampled at the middle of each quarter).
inline bool ShowsSceneUpright(const QImage &picture)
{
    if (picture.isNull() || picture.width() != 2 * picture.height())
        return false;
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    const int w = p.width(), h = p.height();
    return IsRedish(p.pixel(w / 4, h / 4)) && IsBlueish(p.pixel(3 * w / 4, h / 4))
           && IsBlueish(p.pixel(w / 4, 3 * h / 4)) && IsBlueish(p.pixel(3 * w / 4, 3 * h / 4));
}

} // namespace exifbytes
