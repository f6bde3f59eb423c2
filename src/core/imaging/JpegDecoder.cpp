/*
 * Decodes a JPEG from a file or from bytes in memory through libjpeg, using its own error, source
 * and progress managers. TDecoder::run calls the steps in the order libjpeg needs: create, read
 * the header (keeping APP1 markers when Exif is wanted), work out the output size, check it
 * against the pixel limit, start, read one row at a time, finish, then turn the picture upright.
 * All libjpeg state sits in one heap TDecoderState, and libjpeg reaches its parts through cinfo,
 * so the callbacks cast back to them. A libjpeg error longjmps into the step that is running,
 * which returns false, and failure() turns the recorded kind and message into the result.
 */
#include "JpegDecoder.h"

#include "Exif.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours longjmps
// back into the small step function that called libjpeg. The step functions and the
// callbacks below hold only plain C data, so the jump never skips a C++ destructor; the C++
// driver further down calls them and never calls libjpeg directly.

namespace {

// pub must stay the first member: the callbacks get cinfo->err and cast it back to this struct.
// jump is set anew by each step, and message holds libjpeg's text for the result.
struct TErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    TImageErrorKind kind;  // set before raising for kinds other than an invalid picture
    char message[JMSG_LENGTH_MAX];
};

// pub comes first so cinfo->src casts back to this struct. Only file input fills the 64 KiB
// buffer; memory input is handed to libjpeg whole.
struct TSourceManager {
    jpeg_source_mgr pub;
    std::FILE *file;  // null when decoding bytes in memory
    bool gotData;     // some input was seen: an empty input and a truncated one differ
    JOCTET buffer[64 * 1024];
};

// report points at the options' callback or is null. lastPercent starts at -1, so the first
// percentage, even 0, is reported and after that only changes are.
struct TProgressManager {
    jpeg_progress_mgr pub;
    const std::function<void(int)> *report;
    int lastPercent;
};

// TDecoder keeps this on the heap because libjpeg holds pointers to err, src and progress for the
// whole decode, and the source buffer is large.
struct TDecoderState {
    jpeg_decompress_struct cinfo;
    TErrorManager error;
    TSourceManager source;
    TProgressManager progress;
};

// Installed as error_exit. A kind set earlier is kept (fillInput sets Other for a read error);
// anything else becomes an invalid picture. It then jumps back to the setjmp of the step that is
// running.
[[noreturn]] void raiseError(j_common_ptr cinfo)
{
    auto *error = reinterpret_cast<TErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    if (error->kind == TImageErrorKind::None)
        error->kind = TImageErrorKind::InvalidPicture;
    std::longjmp(error->jump, 1);
}

// Warnings are dropped instead of going to libjpeg's default output on stderr; they do not stop
// the decode.
void ignoreMessage(j_common_ptr) {}

void initSource(j_decompress_ptr) {}

// libjpeg calls this whenever its buffer is empty. Memory input was whole from the start, so a
// call means the data ended early. For a file, a read that returns nothing is either a read error
// (kind Other) or the end of the file.
boolean fillInput(j_decompress_ptr cinfo)
{
    auto *source = reinterpret_cast<TSourceManager *>(cinfo->src);
    if (source->file) {
        const size_t got = std::fread(source->buffer, 1, sizeof source->buffer, source->file);
        if (got > 0) {
            source->gotData = true;
            source->pub.next_input_byte = source->buffer;
            source->pub.bytes_in_buffer = got;
            return TRUE;
        }
        if (std::ferror(source->file)) {
            reinterpret_cast<TErrorManager *>(cinfo->err)->kind = TImageErrorKind::Other;
            ERREXIT(cinfo, JERR_FILE_READ);
        }
    }
    // The end of the input before the end of the picture: a truncated file is not readable.
    ERREXIT(cinfo, source->gotData ? JERR_INPUT_EOF : JERR_INPUT_EMPTY);
    return FALSE;
}

// Refills as often as needed, and fillInput either adds bytes or jumps out, so the loop ends.
// Example: skipping 100,000 with 10,000 buffered drops those, leaving 90,000; a full 65,536 refill
// leaves 24,464; the next refill keeps 41,072 bytes.
void skipInput(j_decompress_ptr cinfo, long count)
{
    auto *source = &cinfo->src[0];
    if (count <= 0)
        return;
    while (static_cast<size_t>(count) > source->bytes_in_buffer) {
        count -= static_cast<long>(source->bytes_in_buffer);
        source->bytes_in_buffer = 0;
        fillInput(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

// Installed even without a callback, so every decode is held to MaxScans: a photo with more scans
// fails as an invalid picture.
void monitorProgress(j_common_ptr common)
{
    auto *cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > MaxScans) {
        auto *error = reinterpret_cast<TErrorManager *>(common->err);
        std::snprintf(error->message, sizeof error->message, "More than %d scans", MaxScans);
        error->kind = TImageErrorKind::InvalidPicture;
        std::longjmp(error->jump, 1);
    }
    auto *progress = reinterpret_cast<TProgressManager *>(common->progress);
    if (!progress->report || progress->pub.total_passes <= 0 || progress->pub.pass_limit <= 0)
        return;
    // Example: total_passes 2, completed_passes 1 and pass_counter 50 of pass_limit 100 give (1 +
    // 0.5) / 2 = 0.75, reported as 75.
    const double done = (progress->pub.completed_passes
                         + double(progress->pub.pass_counter) / double(progress->pub.pass_limit))
                        / progress->pub.total_passes;
    const int percent = std::clamp(int(done * 100.0), 0, 100);
    if (percent != progress->lastPercent) {
        progress->lastPercent = percent;
        try {
            (*progress->report)(percent);
        } catch (...) {
            // A report is only a report; it never stops the decode.
        }
    }
}

// The steps. Each returns false after libjpeg raised an error (described in state->error).

bool stepCreate(TDecoderState *s)
{
    // setjmp returns 0 when set and nonzero when raiseError or monitorProgress jumps back. The
    // target must be a frame that is still running, so each libjpeg call gets its own step.
    if (setjmp(s->error.jump))
        return false;
    // This can already raise an error; run marks the struct as created only after it succeeds.
    jpeg_create_decompress(&s->cinfo);
    return true;
}

bool stepReadHeader(TDecoderState *s, bool saveExif)
{
    if (setjmp(s->error.jump))
        return false;
    // Must come before jpeg_read_header, which reads the markers. A limit of 0xFFFF keeps each
    // APP1 marker whole, and the markers are kept in cinfo.marker_list for readExif.
    if (saveExif)
        jpeg_save_markers(&s->cinfo, JPEG_APP0 + 1, 0xFFFF);
    // TRUE makes a stream that holds tables but no picture an error.
    jpeg_read_header(&s->cinfo, TRUE);
    return true;
}

bool stepCalcOutput(TDecoderState *s)
{
    if (setjmp(s->error.jump))
        return false;
    // Computes output_width and output_height from scale_num and scale_denom without decoding, so
    // run can refuse an oversized picture before jpeg_start_decompress allocates for it.
    jpeg_calc_output_dimensions(&s->cinfo);
    return true;
}

bool stepStart(TDecoderState *s)
{
    if (setjmp(s->error.jump))
        return false;
    jpeg_start_decompress(&s->cinfo);
    return true;
}

bool stepReadRows(TDecoderState *s, JSAMPARRAY rows, JDIMENSION count, JDIMENSION *read)
{
    if (setjmp(s->error.jump))
        return false;
    *read = jpeg_read_scanlines(&s->cinfo, rows, count);
    return true;
}

bool stepFinish(TDecoderState *s)
{
    if (setjmp(s->error.jump))
        return false;
    jpeg_finish_decompress(&s->cinfo);
    return true;
}

// CMYK rows to blue, green, red. Photos with an Adobe marker store inverted values (255 is
// no ink), as every program writing CMYK JPEGs does.
void cmykToBgr(const uint8_t *cmyk, uint8_t *bgr, JDIMENSION width, bool inverted)
{
    // After the flip, each value counts 255 as no ink, so each channel is that value times k over
    // 255, rounded by the +127. Example from Adobe data c=255, m=255, y=0, k=255: blue
    // (0·255+127)/255 = 0, green and red 255, which is yellow.
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        bgr[0] = uint8_t((y * k + 127) / 255);
        bgr[1] = uint8_t((m * k + 127) / 255);
        bgr[2] = uint8_t((c * k + 127) / 255);
    }
}

class TDecoder {
public:
    // The error manager is set before jpeg_create_decompress, which already reports through it.
    // m_options refers to the caller's options, which must outlive the decoder.
    explicit TDecoder(const TDecodeOptions &options) : m_options(options), m_state(new TDecoderState())
    {
        TDecoderState *s = m_state.get();
        s->cinfo.err = jpeg_std_error(&s->error.pub);
        s->error.pub.error_exit = raiseError;
        s->error.pub.output_message = ignoreMessage;
        s->error.kind = TImageErrorKind::None;
    }

    ~TDecoder()
    {
        // Only a struct that jpeg_create_decompress set up is destroyed; this also frees the saved
        // markers.
        if (m_created)
            jpeg_destroy_decompress(&m_state->cinfo);
    }

    TDecoder(const TDecoder &) = delete;
    TDecoder &operator=(const TDecoder &) = delete;

    // Call once per decoder, since m_result is moved out on every return. Pass either a file, or
    // data and size as the whole input.
    TDecodeResult run(std::FILE *file, const uint8_t *data, size_t size)
    {
        TDecoderState *s = m_state.get();
        if (!stepCreate(s))
            return failure();
        m_created = true;

        s->source.file = file;
        s->source.pub.init_source = initSource;
        s->source.pub.fill_input_buffer = fillInput;
        s->source.pub.skip_input_data = skipInput;
        s->source.pub.resync_to_restart = jpeg_resync_to_restart;
        s->source.pub.term_source = termSource;
        // A file source starts with an empty buffer, so libjpeg calls fillInput at once. gotData
        // makes empty memory input fail as empty rather than truncated.
        s->source.pub.next_input_byte = file ? nullptr : data;
        s->source.pub.bytes_in_buffer = file ? 0 : size;
        s->source.gotData = !file && size > 0;
        s->cinfo.src = &s->source.pub;

        s->progress.pub.progress_monitor = monitorProgress;
        s->progress.report = m_options.progress ? &m_options.progress : nullptr;
        s->progress.lastPercent = -1;
        s->cinfo.progress = &s->progress.pub;

        // upright needs the orientation, so it reads the Exif block too.
        const bool exif = m_options.readExif || m_options.upright;
        if (!stepReadHeader(s, exif))
            return failure();

        jpeg_decompress_struct &cinfo = s->cinfo;
        // The sizes stay in the result even when a later step fails, since failure() does not
        // clear them.
        m_result.imageWidth = int(cinfo.image_width);
        m_result.imageHeight = int(cinfo.image_height);
        if (exif)
            readExif();
        if (m_options.headerOnly)
            return std::move(m_result);
        // Whole-picture buffers (progressive and multi-scan photos) stay within a bound that
        // follows the pixel limit, however the header lies.
        cinfo.mem->max_memory_to_use = long(std::min<int64_t>(m_options.maxPixels * 12, 0x7fffffffL));

        // CMYK and YCCK come out as CMYK and go through cmykToBgr. Every other colour space is
        // written directly as blue, green, red, matching Format_BGR888 rows.
        const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
        cinfo.dct_method = m_options.dct == TDctMethod::Fast ? JDCT_IFAST : JDCT_ISLOW;
        cinfo.scale_num = 1;
        // A denominator of 8 makes libjpeg decode each side at one eighth.
        cinfo.scale_denom = m_options.scale == TDecodeScale::Eighth ? 8 : 1;

        // The limit is on the picture as decoded: a photo too large to be decoded whole may
        // still be checked and rated from its eighth.
        if (!stepCalcOutput(s))
            return failure();
        // Example: a 20,000 x 12,000 photo is 240,000,000 pixels and is refused at full size; at
        // one eighth it is 2,500 x 1,500 = 3,750,000 and passes.
        if (int64_t(cinfo.output_width) * int64_t(cinfo.output_height) > m_options.maxPixels) {
            m_result.error = TImageErrorKind::InvalidPicture;
            m_result.message = QStringLiteral("Picture of %1 x %2 pixels is too large")
                                   .arg(cinfo.output_width).arg(cinfo.output_height);
            return std::move(m_result);
        }

        if (!stepStart(s))
            return failure();

        const JDIMENSION width = cinfo.output_width;
        const JDIMENSION height = cinfo.output_height;
        QImage picture;
        std::vector<uint8_t> rowBuffer;
        if (m_options.keepPicture) {
            picture = QImage(int(width), int(height), QImage::Format_BGR888);
            // A null QImage means no memory for the bitmap, so the error is InvalidOperation, not
            // a broken file.
            if (picture.isNull()) {
                m_result.error = TImageErrorKind::InvalidOperation;
                m_result.message = QStringLiteral("No memory for a picture of %1 x %2 pixels")
                                       .arg(width).arg(height);
                return std::move(m_result);
            }
        }
        // A scratch row is used for CMYK rows (4 bytes a pixel, converted afterwards) and when
        // nothing is kept; otherwise libjpeg writes into the picture's own scanlines. Example:
        // CMYK 1,000 pixels wide takes 4,000 bytes.
        if (cmyk || !m_options.keepPicture)
            rowBuffer.resize(size_t(width) * (cmyk ? 4 : 3));

        const bool inverted = cinfo.saw_Adobe_marker;
        while (cinfo.output_scanline < height) {
            const JDIMENSION y = cinfo.output_scanline;
            uint8_t *target = m_options.keepPicture ? picture.scanLine(int(y)) : nullptr;
            JSAMPROW row = rowBuffer.empty() ? target : rowBuffer.data();
            JDIMENSION read = 0;
            if (!stepReadRows(s, &row, 1, &read))
                return failure();
            if (read == 0) {  // our source never suspends; guard against a loop anyway
                m_result.error = TImageErrorKind::InvalidPicture;
                m_result.message = QStringLiteral("Decoder stopped before the last row");
                return std::move(m_result);
            }
            // Without keepPicture, CMYK rows are decoded and dropped unconverted.
            if (cmyk && target)
                cmykToBgr(rowBuffer.data(), target, width, inverted);
        }
        if (!stepFinish(s))
            return failure();
        // Reports 100 once the whole picture is decoded, whatever the monitor last reported.
        if (m_options.progress)
            m_options.progress(100);
        // Orientation 1 is already upright and 0 means no tag. picture.width() is 0 without
        // keepPicture, so only a kept picture is turned.
        if (m_options.upright && m_result.orientation > 1 && picture.width() > 0) {
            QImage upright = OrientUpright(picture, m_result.orientation);
            if (upright.isNull()) {
                m_result.error = TImageErrorKind::InvalidOperation;
                m_result.message = QStringLiteral("No memory to turn a picture of %1 x %2 pixels upright")
                                       .arg(width).arg(height);
                return std::move(m_result);
            }
            picture = std::move(upright);
        }
        m_result.picture = std::move(picture);
        return std::move(m_result);
    }

private:
    // The first Exif block among the saved APP1 markers.
    void readExif()
    {
        // Only the first Exif APP1 marker counts. The thumbnail is copied out because the marker
        // data belongs to libjpeg and goes with the decompress struct.
        for (jpeg_saved_marker_ptr m = m_state->cinfo.marker_list; m; m = m->next) {
            if (m->marker != JPEG_APP0 + 1 || !IsExifMarker(m->data, m->data_length))
                continue;
            const TExifInfo info = ReadExif(m->data, m->data_length);
            m_result.orientation = info.orientation;
            if (info.hasThumbnail())
                m_result.exifThumbnail = QByteArray(reinterpret_cast<const char *>(m->data) + info.thumbnailOffset,
                                                    qsizetype(info.thumbnailLength));
            return;
        }
    }

    TDecodeResult failure()
    {
        // The message is libjpeg's text or the scan-limit text, and any partial picture is
        // dropped.
        m_result.error = m_state->error.kind == TImageErrorKind::None ? TImageErrorKind::InvalidPicture
                                                                      : m_state->error.kind;
        m_result.message = QString::fromLocal8Bit(m_state->error.message);
        m_result.picture = QImage();
        return std::move(m_result);
    }

    const TDecodeOptions &m_options;
    std::unique_ptr<TDecoderState> m_state;
    bool m_created = false;
    TDecodeResult m_result;
};

// Closes the file on every return of DecodeJpegFile, after the temporary TDecoder, destroyed at
// the end of its full expression, has finished with it.
struct TFileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

TDecodeResult otherError(const QString &message)
{
    TDecodeResult result;
    result.error = TImageErrorKind::Other;
    result.message = message;
    return result;
}

} // namespace

TDecodeResult DecodeJpegData(const uint8_t *data, size_t size, const TDecodeOptions &options)
{
    // Null data is decoded as empty input, which fails as an invalid picture.
    return TDecoder(options).run(nullptr, data, data ? size : 0);
}

TDecodeResult DecodeJpegFile(const QString &fileName, const TDecodeOptions &options)
{
    // Only plain files: a pipe or a device could block or never end.
    const QFileInfo info(fileName);
    // These checks and a failed fopen give kind Other with the file name; fopen's message adds the
    // strerror text for errno.
    if (!info.exists())
        return otherError(QStringLiteral("File does not exist: %1").arg(fileName));
    if (!info.isFile())
        return otherError(QStringLiteral("Not a plain file: %1").arg(fileName));
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(QFile::encodeName(fileName).constData(), "rb"));
    if (!file)
        return otherError(QStringLiteral("Cannot open %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    return TDecoder(options).run(file.get(), nullptr, 0);
}
