/*
 * Writes test JPEGs through libjpeg into memory. WriteJpeg converts a QImage to BGR888 and hands
 * encode a callback that repacks each row into the byte layout of the chosen kind. WriteGreyJpeg's
 * callback fills every row with one byte value, so no whole picture is ever held. encode sets the
 * libjpeg parameters from TJpegWriteOptions, pulls the rows one at a time and returns the
 * compressed bytes. PhotoLikePicture and SolidPicture build source pictures, and WriteFile saves
 * the result.
 */
#include "JpegWriter.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace {

// Encodes a picture of width x height whose rows `fillRow` writes, one at a time, in the
// encoder's input layout (3, 1 or 4 bytes a pixel by the kind).
QByteArray encode(int width, int height, const TJpegWriteOptions &options,
                  const std::function<void(int, uint8_t *)> &fillRow)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);  // the inputs here are always valid; errors exit
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output into buffer and sets size only when compression finishes. The
    // buffer is released with free once its bytes are copied out.
    jpeg_mem_dest(&cinfo, &buffer, &size);

    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    // in_color_space and input_components must be set before jpeg_set_defaults, which picks its
    // defaults from them. YCCK is fed in as CMYK, and only the stored colour space differs.
    switch (options.kind) {
    case TJpegKind::Colour: cinfo.input_components = 3; cinfo.in_color_space = JCS_EXT_BGR; break;
    case TJpegKind::Grey: cinfo.input_components = 1; cinfo.in_color_space = JCS_GRAYSCALE; break;
    case TJpegKind::Cmyk:
    case TJpegKind::Ycck: cinfo.input_components = 4; cinfo.in_color_space = JCS_CMYK; break;
    }
    jpeg_set_defaults(&cinfo);
    if (options.kind == TJpegKind::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.kind != TJpegKind::Grey) {
        // Only the first component takes lumaH x lumaV and every other one is set to 1x1. With the
        // defaults 2 and 2, a 16x16 block holds four luma blocks and one block of each chroma.
        cinfo.comp_info[0].h_samp_factor = options.lumaH;
        cinfo.comp_info[0].v_samp_factor = options.lumaV;
        for (int c = 1; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
        if (options.kind != TJpegKind::Colour)  // black at full resolution like the luma
            cinfo.comp_info[3].h_samp_factor = options.lumaH, cinfo.comp_info[3].v_samp_factor = options.lumaV;
    }
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = options.restartRows;
    jpeg_start_compress(&cinfo, TRUE);

    // Four bytes a pixel is the widest layout (CMYK), so one buffer serves every kind; the
    // callback fills only the bytes its kind uses.
    std::vector<uint8_t> row(size_t(width) * 4);
    // next_scanline advances by one on each jpeg_write_scanlines call, so fillRow gets rows 0 to
    // height-1 in order.
    while (cinfo.next_scanline < cinfo.image_height) {
        fillRow(int(cinfo.next_scanline), row.data());
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

} // namespace

QByteArray WriteJpeg(const QImage &source, const TJpegWriteOptions &options)
{
    const QImage picture = source.convertToFormat(QImage::Format_BGR888);
    return encode(picture.width(), picture.height(), options, [&](int y, uint8_t *row) {
        const uint8_t *in = picture.constScanLine(y);
        // After the conversion the source is always 3 bytes a pixel, so in steps by 3 whatever the
        // output kind.
        for (int x = 0; x < picture.width(); ++x, in += 3) {
            switch (options.kind) {
            case TJpegKind::Colour: row[x * 3] = in[0]; row[x * 3 + 1] = in[1]; row[x * 3 + 2] = in[2]; break;
            // Plain mean of the three channels: 30, 60 and 90 give 60.
            case TJpegKind::Grey: row[x] = uint8_t((in[0] + in[1] + in[2]) / 3); break;
            case TJpegKind::Cmyk:
            case TJpegKind::Ycck:  // inverted: C, M, Y hold red, green, blue; K 255 is no black
                row[x * 4] = in[2]; row[x * 4 + 1] = in[1]; row[x * 4 + 2] = in[0]; row[x * 4 + 3] = 255; break;
            }
        }
    });
}

QByteArray WriteGreyJpeg(int width, int height, uint8_t grey)
{
    TJpegWriteOptions options;
    options.kind = TJpegKind::Grey;
    options.quality = 50;
    // The callback ignores the row number, so each row is the same width bytes of grey.
    return encode(width, height, options, [width, grey](int, uint8_t *row) { std::memset(row, grey, size_t(width)); });
}

QImage PhotoLikePicture(int width, int height, uint32_t seed)
{
    QImage picture(width, height, QImage::Format_BGR888);
    // The seed is spread by a multiplication plus 1, so seed 0 still starts from 1. Each pixel
    // then takes one linear congruential step, so the picture depends only on seed and size.
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        uint8_t *p = picture.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            // Grain in the brightness, as a camera's sensor gives, and some in the colours.
            const int grain = int((state >> 24) & 63) - 32;
            const int tint = int((state >> 16) & 15) - 8;
            // A diagonal ramp. At x = 800, y = 600 of 1600x1200 it is 127 + 64 = 191, and the &
            // 255 wraps sums above 255 back to the dark end.
            const int base = (x * 255 / width + y * 128 / height) & 255;
            p[0] = uint8_t(std::clamp(base + grain + tint, 0, 255));
            p[1] = uint8_t(std::clamp(255 - base + grain, 0, 255));
            p[2] = uint8_t(std::clamp((base * 3 + y * 255 / height) / 4 + grain - tint, 0, 255));
        }
    }
    return picture;
}

QImage SolidPicture(int width, int height, uint8_t blue, uint8_t green, uint8_t red)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uint8_t *p = picture.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = blue; p[1] = green; p[2] = red;
        }
    }
    return picture;
}

bool WriteFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // False when the file cannot be opened or fewer bytes were written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
