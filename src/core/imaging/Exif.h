#pragma once
// What the program reads of a photo's camera information (the Exif block in its APP1
// marker): the orientation the camera stored, so the photo can be shown upright, and the
// small JPEG picture a camera embeds, from which a thumbnail can be made without decoding
// the photo itself.
//
// The reader takes outside bytes: every offset and count is checked against the block, no
// directory is read twice, and anything it cannot make sense of counts as absent.

#include <QImage>
#include <cstddef>
#include <cstdint>

struct TExifInfo {
    // 1..8 as the Exif standard numbers them; 0 when there is no orientation tag or it holds
    // a value that is not one of the eight (such a photo is shown as stored).
    int orientation = 0;
    // The embedded thumbnail: its bytes within the block (offset from the block's start),
    // 0/0 when there is none or it does not lie inside the block or is not a JPEG.
    size_t thumbnailOffset = 0;
    size_t thumbnailLength = 0;

    bool hasThumbnail() const { return thumbnailLength > 0; }
};

// The Exif identifier "Exif\0\0" that opens the APP1 marker's data.
constexpr size_t ExifIdentifierSize = 6;
bool IsExifMarker(const uint8_t *data, size_t size);

// Reads an APP1 marker's data (starting with "Exif\0\0"); offsets in the result are from
// `data`.
TExifInfo ReadExif(const uint8_t *data, size_t size);

// The picture as it is to be seen: mirrored and turned as the orientation says (1..8; any
// other value leaves it as it is). The result keeps the picture's format.
QImage OrientUpright(const QImage &picture, int orientation);

// True when the orientation turns the picture a quarter (5..8): width and height swap.
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
