// Feeds arbitrary bytes to the Exif reader as an APP1 marker's data, and turns a small
// picture by whatever orientation it finds; an embedded thumbnail it finds is decoded the
// way the thumbnails of the order list are. Any outcome is fine except a crash, a read
// outside the block, a hang or an unbounded allocation.
#include "imaging/Exif.h"
#include "imaging/Thumbnails.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly `size` bytes, so that a read past the end is caught.
    const std::vector<uint8_t> block(data, data + size);
    const TExifInfo info = ReadExif(block.data(), block.size());
    if (info.orientation < 0 || info.orientation > 8)
        __builtin_trap();
    if (info.hasThumbnail()) {
        if (info.thumbnailOffset > size || info.thumbnailLength > size - info.thumbnailOffset)
            __builtin_trap();
        // Any photo size whose shape the thumbnail may match.
        const QImage t = ThumbnailFromExif(block.data() + info.thumbnailOffset, info.thumbnailLength, 4000, 3000,
                                           info.orientation, 64);
        (void)t;
    }
    QImage picture(3, 2, QImage::Format_BGR888);
    picture.fill(Qt::red);
    const QImage up = OrientUpright(picture, info.orientation);
    if (up.size() != (OrientationSwapsSides(info.orientation) ? QSize(2, 3) : QSize(3, 2)))
        __builtin_trap();
    return 0;
}
