/*
 * Tests the JPEG decoder on photos written by a helper in many variants (subsampling, progressive
 * and arithmetic coding, greyscale, CMYK and YCCK) at full and eighth scale, on broken or cut
 * data, and on files. Each case checks the result as a whole: its error kind, its message, the
 * stored size it reports and the picture, which is null exactly when decoding fails. Size limits
 * are checked on hand-written headers that declare frames with no tables or data, so the refusal
 * must come from the frame header alone. The preview tests tie the scale chosen from a file's size
 * to the width actually decoded.
 */
#include "imaging/JpegDecoder.h"

#include "JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// These enums serve as data columns, which QTest can store only for types registered with the
// meta-type system.
Q_DECLARE_METATYPE(TJpegKind)
Q_DECLARE_METATYPE(TImageErrorKind)
Q_DECLARE_METATYPE(TDecodeScale)

namespace {

TDecodeResult decodeBytes(const QByteArray &bytes, TDecodeOptions options = {})
{
    return DecodeJpegData(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), options);
}

// A baseline header written out by hand: SOI, a frame of `width` x `height` with one
// component, and the start of a scan; no tables and no data.
QByteArray handWrittenHeader(int width, int height)
{
    // JPEG marker segments store big-endian lengths that include the length field itself. SOF0's
    // 11 bytes are length 2, precision 1, height 2, width 2, component count 1, and one three-byte
    // component.
    QByteArray b = QByteArray::fromHex("ffd8"           // SOI
                                       "ffc0000b08");   // SOF0, length 11, 8-bit samples
    // Height comes before width in the frame header, each as two big-endian bytes, so only sizes
    // up to 65535 can be written.
    b.append(char(height >> 8)).append(char(height & 0xff));
    b.append(char(width >> 8)).append(char(width & 0xff));
    b.append(QByteArray::fromHex("01" "011100"          // one component: id 1, 1x1, table 0
                                 "ffda0008" "01" "0100" "003f00")); // SOS: 1 component, tables 0/0, 0..63
    return b;
}

} // namespace

class TestJpegDecoder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void variants_data();
    void variants();
    void errors_data();
    void errors();
    void fileErrors();
    void refusesAbsurdSizeBeforeAllocating_data();
    void refusesAbsurdSizeBeforeAllocating();
    void largePhotoFromItsEighth();
    void tooManyScans();
    void progressReachesHundred();
    void previewScale_data();
    void previewScale();

private:
    // Holds the files written by the file tests; QTemporaryDir removes it along with the test
    // object.
    QTemporaryDir m_dir;
    QByteArray m_sample;  // a small valid photo
};

// Runs before the tests. previewScale_data also reads m_sample, so it depends on this having
// filled it.
void TestJpegDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = WriteJpeg(PhotoLikePicture(64, 48));
}

void TestJpegDecoder::variants_data()
{
    QTest::addColumn<TJpegKind>("kind");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("arithmetic");
    QTest::addColumn<int>("lumaH");
    QTest::addColumn<int>("lumaV");
    QTest::addColumn<TDecodeScale>("scale");
    const TDecodeScale F = TDecodeScale::Full, E = TDecodeScale::Eighth;
    for (TDecodeScale s : {F, E}) {
        const char *at = s == F ? " full" : " eighth";
        QTest::newRow(QByteArray("colour 4:2:0").append(at)) << TJpegKind::Colour << false << false << 2 << 2 << s;
        QTest::newRow(QByteArray("colour 4:4:4").append(at)) << TJpegKind::Colour << false << false << 1 << 1 << s;
        QTest::newRow(QByteArray("colour 4:2:2").append(at)) << TJpegKind::Colour << false << false << 2 << 1 << s;
        QTest::newRow(QByteArray("progressive").append(at)) << TJpegKind::Colour << true << false << 2 << 2 << s;
        QTest::newRow(QByteArray("arithmetic").append(at)) << TJpegKind::Colour << false << true << 2 << 2 << s;
        QTest::newRow(QByteArray("greyscale").append(at)) << TJpegKind::Grey << false << false << 1 << 1 << s;
        QTest::newRow(QByteArray("greyscale progressive").append(at)) << TJpegKind::Grey << true << false << 1 << 1 << s;
        QTest::newRow(QByteArray("CMYK").append(at)) << TJpegKind::Cmyk << false << false << 1 << 1 << s;
        QTest::newRow(QByteArray("YCCK progressive").append(at)) << TJpegKind::Ycck << true << false << 2 << 2 << s;
    }
}

void TestJpegDecoder::variants()
{
    QFETCH(TJpegKind, kind);
    QFETCH(bool, progressive);
    QFETCH(bool, arithmetic);
    QFETCH(int, lumaH);
    QFETCH(int, lumaV);
    QFETCH(TDecodeScale, scale);
    // 37 x 23 is no multiple of a block: the eighth size rounds up to 5 x 3.
    const bool grey = kind == TJpegKind::Grey;
    TJpegWriteOptions write;
    write.kind = kind;
    write.progressive = progressive;
    write.arithmetic = arithmetic;
    write.lumaH = lumaH;
    write.lumaV = lumaV;
    const QByteArray bytes = WriteJpeg(SolidPicture(37, 23, 40, 120, 200), write);
    TDecodeOptions options;
    options.scale = scale;
    const TDecodeResult result = decodeBytes(bytes, options);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.imageWidth, 37);
    QCOMPARE(result.imageHeight, 23);
    QCOMPARE(result.picture.format(), QImage::Format_BGR888);
    QCOMPARE(result.picture.size(), scale == TDecodeScale::Full ? QSize(37, 23) : QSize(5, 3));
    // Rows hold blue, green, red; a grey photo holds the mean (40 + 120 + 200) / 3 = 120.
    const uint8_t *p = result.picture.constScanLine(1) + 3 * 2;
    // Unless grey, the decoded pixel must match the written colour within 4 per channel, allowing
    // for lossy coding. Pixel (2, 1) lies inside both the 37 x 23 and the 5 x 3 picture.
    const int expected[3] = {grey ? 120 : 40, 120, grey ? 120 : 200};
    for (int c = 0; c < 3; ++c)
        QVERIFY2(qAbs(p[c] - expected[c]) <= 4, qPrintable(QStringLiteral("channel %1 is %2").arg(c).arg(p[c])));
}

// Every cut or malformed input counts as an invalid picture, while bytes after the end marker are
// ignored and the photo decodes.
void TestJpegDecoder::errors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TImageErrorKind>("kind");
    const TImageErrorKind bad = TImageErrorKind::InvalidPicture;
    const QByteArray sample = WriteJpeg(PhotoLikePicture(64, 48));
    QTest::newRow("zero bytes") << QByteArray() << bad;
    QTest::newRow("text") << QByteArray("Dit is geen foto.\n") << bad;
    QTest::newRow("PNG signature") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") << bad;
    QTest::newRow("start marker only") << QByteArray::fromHex("ffd8") << bad;
    // The hand-written header declares a frame but carries no tables; a height of 0 must be
    // refused as well.
    QTest::newRow("header without tables") << handWrittenHeader(16, 16) << bad;
    QTest::newRow("height 0") << handWrittenHeader(16, 0) << bad;
    QTest::newRow("cut in the header") << sample.left(100) << bad;
    QTest::newRow("cut in the data") << sample.left(sample.size() / 2) << bad;
    QTest::newRow("end marker missing") << sample.left(sample.size() - 2) << bad;
    QTest::newRow("bytes after the end marker") << sample + QByteArray(1000, 'x') << TImageErrorKind::None;
    QTest::newRow("whole") << sample << TImageErrorKind::None;
}

void TestJpegDecoder::errors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TImageErrorKind, kind);
    // Each row runs at both scales, and the error kind, the null picture and the empty message
    // must agree with each other.
    for (TDecodeScale scale : {TDecodeScale::Full, TDecodeScale::Eighth}) {
        TDecodeOptions options;
        options.scale = scale;
        const TDecodeResult result = decodeBytes(bytes, options);
        QCOMPARE(result.error, kind);
        QCOMPARE(result.picture.isNull(), kind != TImageErrorKind::None);
        QCOMPARE(result.message.isEmpty(), kind == TImageErrorKind::None);
    }
}

void TestJpegDecoder::fileErrors()
{
    const QString missing = m_dir.filePath("ontbreekt.jpg");
    // A missing file and a directory fail as other errors, not as invalid pictures, while an empty
    // file fails just like zero bytes in memory.
    QCOMPARE(DecodeJpegFile(missing).error, TImageErrorKind::Other);
    QCOMPARE(DecodeJpegFile(m_dir.path()).error, TImageErrorKind::Other);
    const QString empty = m_dir.filePath("leeg.jpg");
    QVERIFY(WriteFile(empty, QByteArray()));
    QCOMPARE(DecodeJpegFile(empty).error, TImageErrorKind::InvalidPicture);
    const QString good = m_dir.filePath("goed.jpg");
    QVERIFY(WriteFile(good, m_sample));
    const TDecodeResult result = DecodeJpegFile(good);
    QVERIFY(result.ok());
    QCOMPARE(result.picture.size(), QSize(64, 48));
    // Same pixels whether read from a file or from memory.
    QCOMPARE(result.picture, decodeBytes(m_sample).picture);
}

// 65000 x 65000 is 4,225,000,000 pixels against 200,000,000, and 1001 x 1000 is 1,001,000, just
// 1,000 over 1,000,000.
void TestJpegDecoder::refusesAbsurdSizeBeforeAllocating_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("65000 x 65000 under the standard limit") << 65000 << 65000 << qint64(200'000'000);
    QTest::newRow("just over a small limit") << 1001 << 1000 << qint64(1'000'000);
}

void TestJpegDecoder::refusesAbsurdSizeBeforeAllocating()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, limit);
    TDecodeOptions options;
    options.maxPixels = limit;
    // The header has no tables, so "too large" in the message shows the size was judged from the
    // frame header alone. The declared sizes are still reported.
    const TDecodeResult result = decodeBytes(handWrittenHeader(width, height), options);
    QCOMPARE(result.error, TImageErrorKind::InvalidPicture);
    QVERIFY(result.message.contains("too large"));
    QCOMPARE(result.imageWidth, width);
    QCOMPARE(result.imageHeight, height);
}

void TestJpegDecoder::largePhotoFromItsEighth()
{
    // 210 megapixels: over the limit whole, a picture of 2500 x 1313 at one eighth. The limit
    // is on the picture as decoded, so the eighth is shown, checked and rated.
    const QByteArray bytes = WriteGreyJpeg(20000, 10500, 128);
    TDecodeOptions options;
    options.scale = TDecodeScale::Eighth;
    const TDecodeResult eighth = decodeBytes(bytes, options);
    QVERIFY2(eighth.ok(), qPrintable(eighth.message));
    QCOMPARE(eighth.imageWidth, 20000);
    QCOMPARE(eighth.imageHeight, 10500);
    QCOMPARE(eighth.picture.size(), QSize(2500, 1313));
    QCOMPARE(eighth.picture.pixelColor(1250, 700), QColor(128, 128, 128));
    // With keepPicture off, the eighth must still decode successfully.
    options.keepPicture = false;
    QVERIFY(decodeBytes(bytes, options).ok());

    // Default options decode the whole frame, which is refused with no picture, though the stored
    // width is still reported.
    const TDecodeResult whole = decodeBytes(bytes);
    QCOMPARE(whole.error, TImageErrorKind::InvalidPicture);
    QVERIFY(whole.message.contains("too large"));
    QCOMPARE(whole.imageWidth, 20000);
    QVERIFY(whole.picture.isNull());
}

void TestJpegDecoder::tooManyScans()
{
    // A progressive photo whose first scan is repeated far beyond any real photo's count.
    TJpegWriteOptions write;
    write.progressive = true;
    const QByteArray bytes = WriteJpeg(PhotoLikePicture(16, 16), write);
    // The bytes from the first SOS marker up to the second are the first scan with its header.
    // Repeating them MaxScans + 10 times before the second scan pushes the count beyond MaxScans.
    const qsizetype first = bytes.indexOf(QByteArray::fromHex("ffda"));
    const qsizetype second = bytes.indexOf(QByteArray::fromHex("ffda"), first + 2);
    // Both markers must be found, or the slices below would not hold a scan.
    QVERIFY(first > 0 && second > first);
    QByteArray bomb = bytes.left(second);
    const QByteArray scan = bytes.mid(first, second - first);
    for (int i = 0; i < MaxScans + 10; ++i)
        bomb += scan;
    bomb += bytes.mid(second);
    const TDecodeResult result = decodeBytes(bomb);
    QCOMPARE(result.error, TImageErrorKind::InvalidPicture);
    QVERIFY2(result.message.contains("scans"), qPrintable(result.message));
}

void TestJpegDecoder::progressReachesHundred()
{
    QList<int> seen;
    TDecodeOptions options;
    // Progress must be reported at least once, end at 100 and never go down.
    options.progress = [&](int p) { seen << p; };
    QVERIFY(decodeBytes(WriteJpeg(PhotoLikePicture(64, 256)), options).ok());
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), 100);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
}

// The rows pin the switch point. At 2,048,000 bytes the 64 x 48 sample still decodes at full size;
// one byte more gives the eighth, 64 / 8 = 8 pixels wide.
void TestJpegDecoder::previewScale_data()
{
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("shownWidth");
    QTest::newRow("2,048,000 bytes: full size") << qint64(2'048'000) << 64;
    QTest::newRow("2,048,001 bytes: one eighth") << qint64(2'048'001) << 8;
    QTest::newRow("a small photo") << qint64(m_sample.size()) << 64;
}

void TestJpegDecoder::previewScale()
{
    QFETCH(qint64, fileSize);
    QFETCH(int, shownWidth);
    // The photo padded after its end marker to the exact size.
    const QString name = m_dir.filePath(QStringLiteral("grootte-%1.jpg").arg(fileSize));
    // Pads the sample with zero bytes after its end marker, which the decoder ignores, as the
    // errors rows show; for the small-photo row the padding is empty.
    QVERIFY(WriteFile(name, m_sample + QByteArray(fileSize - m_sample.size(), '\0')));
    const qint64 grootte = QFileInfo(name).size();
    QCOMPARE(grootte, fileSize);
    TDecodeOptions options;
    // MainPreviewScale chooses from the size read back from the file system, which was checked
    // just above to equal the requested size.
    options.scale = MainPreviewScale(grootte);
    const TDecodeResult result = DecodeJpegFile(name, options);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.picture.width(), shownWidth);
}

QTEST_GUILESS_MAIN(TestJpegDecoder)
#include "tst_jpegdecoder.moc"
