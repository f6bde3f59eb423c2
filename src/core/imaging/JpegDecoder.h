#pragma once
// The one JPEG decoder of the program, over libjpeg. Decodes a photo at full size or at one
// eighth (the decoder's scaled decode, each side divided by 8 and rounded up) into a 24-bit
// picture whose rows hold blue, green, red. Greyscale, colour, progressive and CMYK/YCCK
// photos all come out as the same 24-bit picture.
//
// Failures never escape as crashes or C++ exceptions: every call returns a result with one of
// three kinds of error (the kinds the print-quality rating reports). A truncated file is an
// invalid picture; so is a picture that would be decoded to more than maxPixels pixels (at
// the asked scale), refused before anything is allocated for it, and one that needs more than
// MaxScans scans.
//
// On request the decoder also reads the photo's Exif block (orientation and embedded
// thumbnail) and turns the picture upright.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

enum class TDecodeScale { Full, Eighth };
// Default is the decoder's accurate integer DCT (previews); Fast its fast integer DCT.
enum class TDctMethod { Default, Fast };

enum class TImageErrorKind {
    None,
    InvalidPicture,    // the bytes are not a readable JPEG (every decoder error is of this kind)
    InvalidOperation,  // the picture could not be made (no memory for its bitmap)
    Other,             // the file could not be opened or read
};

struct TDecodeOptions {
    TDecodeScale scale = TDecodeScale::Full;
    TDctMethod dct = TDctMethod::Default;
    // False: every row is decoded but none is kept (the check that a file is a readable JPEG).
    bool keepPicture = true;
    // Pictures that would be decoded to more pixels than this (the size in the header at the
    // asked scale) are refused.
    int64_t maxPixels = 200'000'000;
    // Called with 0..100 while decoding; must not throw.
    std::function<void(int)> progress;
    // Reads the Exif block: the result's orientation and embedded thumbnail.
    bool readExif = false;
    // Stops after the header (sizes and, with readExif, the Exif block); no picture.
    bool headerOnly = false;
    // Turns the picture upright by the camera's orientation (implies readExif).
    bool upright = false;
};

struct TDecodeResult {
    TImageErrorKind error = TImageErrorKind::None;
    QString message;      // what went wrong, for the log; empty without error
    int imageWidth = 0;   // the photo's full size from its header (0 when unreadable)
    int imageHeight = 0;
    QImage picture;       // Format_BGR888 at the asked scale; null on error or without keepPicture
    // With readExif or upright: the camera's orientation 1..8 (0 without a usable tag) and
    // the embedded thumbnail's JPEG bytes (empty when there is none). imageWidth and
    // imageHeight stay the sizes as stored; an upright picture has them swapped for 5..8.
    int orientation = 0;
    QByteArray exifThumbnail;

    bool ok() const { return error == TImageErrorKind::None; }
};

constexpr int MaxScans = 500;

TDecodeResult DecodeJpegFile(const QString &fileName, const TDecodeOptions &options = {});
TDecodeResult DecodeJpegData(const uint8_t *data, size_t size, const TDecodeOptions &options = {});

// The main window's decode scale for a photo of `grootte` bytes: full size up to and including
// 2,048,000 bytes, one eighth above.
constexpr int64_t FullSizePreviewLimit = 2'048'000;
inline TDecodeScale MainPreviewScale(int64_t grootte)
{
    return grootte <= FullSizePreviewLimit ? TDecodeScale::Full : TDecodeScale::Eighth;
}
