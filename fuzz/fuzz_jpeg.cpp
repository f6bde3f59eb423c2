// Feeds arbitrary bytes to the JPEG decoder wrapper at both scales, keeping and dropping the
// pixels. Any outcome is fine except a crash, a leak, a hang or an unbounded allocation.
#include "imaging/JpegDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TDecodeOptions options;
    for (TDecodeScale scale : {TDecodeScale::Full, TDecodeScale::Eighth}) {
        // The limit is on the decoded picture: photos of at most 4 megapixels at either scale
        // keep every input quick; the limit itself is tested.
        options.maxPixels = scale == TDecodeScale::Full ? 4'000'000 : 4'000'000 / 64;
        options.scale = scale;
        options.keepPicture = scale == TDecodeScale::Full;
        const TDecodeResult result = DecodeJpegData(data, size, options);
        if (result.ok() && options.keepPicture
            && (result.picture.width() != result.imageWidth || result.picture.height() != result.imageHeight))
            __builtin_trap();
    }
    return 0;
}
