// The camera information the program reads: the orientation tag and the embedded thumbnail,
// from Exif blocks written by hand in both byte orders, and photos shown upright.
#include "imaging/Exif.h"
#include "imaging/JpegDecoder.h"

#include "ExifBytes.h"
#include "JpegWriter.h"

#include <QTest>

using namespace exifbytes;

namespace {

// Passes the raw bytes and their count to ReadExif, so the block is parsed on its own, with no
// JPEG around it.
TExifInfo read(const QByteArray &block)
{
    return ReadExif(reinterpret_cast<const uint8_t *>(block.constData()), size_t(block.size()));
}

TDecodeResult decode(const QByteArray &bytes, TDecodeOptions options)
{
    return DecodeJpegData(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), options);
}

// A small JPEG standing in for a camera's embedded thumbnail.
QByteArray tinyJpeg()
{
    // Comparing a decoded thumbnail with a fresh call relies on the writer producing the same
    // bytes for the same picture.
    return WriteJpeg(SolidPicture(8, 4, 0, 200, 0));
}

} // namespace

class TestExif : public QObject {
    Q_OBJECT
private slots:
    void shownUpright_data();
    void shownUpright();
    void handWrittenBlock();
    void blocksThatMeanNothing_data();
    void blocksThatMeanNothing();
    void uprightOnlyWhenAsked();
    void orientUprightKeepsFormat();
};

// Sixteen rows: every Exif orientation from 1 to 8, in both TIFF byte orders, "II" little-endian
// and "MM" big-endian.
void TestExif::shownUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("bigEndian");
    for (int o = 1; o <= 8; ++o) {
        QTest::addRow("%d, Intel order", o) << o << false;
        QTest::addRow("%d, Motorola order", o) << o << true;
    }
}

// Each of the eight fixtures stores the scene as a camera held that way would; shown
// upright, all eight give the same picture.
void TestExif::shownUpright()
{
    QFETCH(int, orientation);
    QFETCH(bool, bigEndian);
    const QByteArray photo = OrientationJpeg(orientation, bigEndian, tinyJpeg());
    TDecodeOptions options;
    options.upright = true;
    // With upright set, the decoder reports the tag and also turns or mirrors the picture so that
    // the scene shows upright.
    const TDecodeResult r = decode(photo, options);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.orientation, orientation);
    QVERIFY(ShowsSceneUpright(r.picture));
    QCOMPARE(r.picture.format(), QImage::Format_BGR888);
    // The sizes as stored stay (the rating uses them).
    QCOMPARE(r.imageWidth, orientation >= 5 ? 8 : 16);
    QCOMPARE(r.exifThumbnail, tinyJpeg());

    // The header alone gives the same camera information, and no picture.
    TDecodeOptions header;
    // readExif asks for the camera information, while headerOnly stops before any picture is
    // decoded.
    header.readExif = true;
    header.headerOnly = true;
    const TDecodeResult h = decode(photo, header);
    QVERIFY(h.ok());
    QVERIFY(h.picture.isNull());
    QCOMPARE(h.orientation, orientation);
    QCOMPARE(h.exifThumbnail, tinyJpeg());
}

// A block written out in hex, big-endian: orientation 6, no thumbnail.
void TestExif::handWrittenBlock()
{
    // Offsets count from the byte-order mark after the six-byte identifier, so a first directory
    // at 8 follows directly after the eight-byte header. Each entry holds a tag, type 3 (SHORT), a
    // count and a four-byte value field, with the short in its first two bytes.
    const QByteArray block = QByteArray("Exif\0\0", 6)
                             + QByteArray::fromHex("4d4d002a00000008"     // MM, 42, first directory at 8
                                                   "0001"                 // one entry
                                                   "0112" "0003" "00000001" "00060000" // orientation 6
                                                   "00000000");           // no next directory
    const TExifInfo info = read(block);
    QCOMPARE(info.orientation, 6);
    QVERIFY(!info.hasThumbnail());
    // ExifBlock must write exactly these bytes, so the fixtures used elsewhere follow the same
    // layout.
    QCOMPARE(ExifBlock(true, 6), block);

    // The same block in little-endian order: every multi-byte field is reversed, and the short
    // value 3 still sits in the first two bytes of its field.
    const QByteArray little = QByteArray("Exif\0\0", 6)
                              + QByteArray::fromHex("49492a0008000000" "0100"
                                                    "1201" "0300" "01000000" "03000000" "00000000");
    QCOMPARE(read(little).orientation, 3);
    QCOMPARE(ExifBlock(false, 3), little);
}

// These blocks must yield no orientation (0) and no thumbnail. Only the LONG row and the
// second-directory rows carry a usable orientation, and only one row carries a thumbnail.
void TestExif::blocksThatMeanNothing_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("thumbnail");
    const QByteArray id("Exif\0\0", 6);
    auto entry = [](const char *hex) { return QByteArray::fromHex(hex); };
    const QByteArray header = QByteArray::fromHex("4d4d002a00000008");
    auto oneEntry = [&](const char *e) { return id + header + entry("0001") + entry(e) + entry("00000000"); };

    QTest::newRow("empty") << QByteArray() << 0 << false;
    QTest::newRow("no Exif identifier") << QByteArray("Exig\0\0MM\0*\0\0\0\x08", 14) << 0 << false;
    QTest::newRow("identifier only") << id << 0 << false;
    QTest::newRow("unknown byte order") << id + QByteArray::fromHex("4d49002a00000008") << 0 << false;
    QTest::newRow("not 42") << id + QByteArray::fromHex("4d4d002b00000008") << 0 << false;
    // 0xff00 points far past the end of the block, while offset 2 would overlap the eight-byte
    // header itself.
    QTest::newRow("directory past the end") << id + QByteArray::fromHex("4d4d002a0000ff00") << 0 << false;
    QTest::newRow("directory inside the header") << id + QByteArray::fromHex("4d4d002a00000002") << 0 << false;
    // A count of 0x7fff entries would need far more bytes than follow. The truncated row gives
    // only six of an entry's twelve bytes.
    QTest::newRow("more entries than bytes") << id + header + entry("7fff") + entry("0112000300000001") << 0 << false;
    QTest::newRow("truncated entry") << (id + header + entry("0001") + entry("011200030000")) << 0 << false;
    // Values outside 1 to 8, a text type and a count of two are all rejected, while a LONG of
    // value 8 is accepted.
    QTest::newRow("orientation 0") << oneEntry("01120003000000010000ffff") << 0 << false;
    QTest::newRow("orientation 9") << oneEntry("01120003000000010009ffff") << 0 << false;
    QTest::newRow("orientation 65535") << oneEntry("0112000300000001ffff0000") << 0 << false;
    QTest::newRow("orientation as text") << oneEntry("01120002000000023600ffff") << 0 << false;
    QTest::newRow("orientation with two values") << oneEntry("01120003000000020006ffff") << 0 << false;
    QTest::newRow("orientation as LONG") << oneEntry("01120004000000010000000" "8") << 8 << false;

    // Second directories: pointing back, and thumbnails outside the block or not a JPEG.
    const QByteArray ifd0 = id + header + entry("0001") + entry("011200030000000100050000");
    // The next-directory pointer leads back to offset 8. The orientation 5 from the first
    // directory is kept, and no thumbnail comes of the loop.
    QTest::newRow("second directory is the first") << ifd0 + entry("00000008") << 5 << false;
    // Counted from the header: 8 header bytes, a 2-byte count, one 12-byte entry and a 4-byte
    // pointer put the second directory at 26 (0x1a). Its count, two entries and next pointer take
    // 30 bytes, putting the appended data at 56 (0x38). Tags 0x0201 and 0x0202 give the
    // thumbnail's offset and length.
    auto thumb = [&](const char *offset, const char *length, const QByteArray &data) {
        return ifd0 + entry("0000001a") + entry("0002") + entry("0201000400000001") + entry(offset)
               + entry("0202000400000001") + entry(length) + entry("00000000") + data;
    };
    const QByteArray jpegStart = QByteArray::fromHex("ffd8ffd9");
    QTest::newRow("thumbnail in the block") << thumb("00000038", "00000004", jpegStart) << 5 << true;
    QTest::newRow("thumbnail running past the end") << thumb("00000038", "00000005", jpegStart) << 5 << false;
    QTest::newRow("thumbnail offset past the end") << thumb("00001000", "00000004", jpegStart) << 5 << false;
    // 0x38 + 0xfffffffe overflows 32 bits, and the row expects no thumbnail even though the sum
    // wraps round.
    QTest::newRow("thumbnail length wrapping round") << thumb("00000038", "fffffffe", jpegStart) << 5 << false;
    QTest::newRow("thumbnail not a JPEG") << thumb("00000038", "00000004", QByteArray("GIF8")) << 5 << false;
    // Without tag 0x0202 the second directory has one entry, so the data begins at 26 + 2 + 12 + 4
    // = 44 (0x2c). With no length given, no thumbnail counts.
    QTest::newRow("thumbnail without length") << ifd0 + entry("0000001a") + entry("0001") + entry("0201000400000001")
                                                        + entry("0000002c") + entry("00000000") + jpegStart
                                              << 5 << false;
}

void TestExif::blocksThatMeanNothing()
{
    QFETCH(QByteArray, block);
    QFETCH(int, orientation);
    QFETCH(bool, thumbnail);
    const TExifInfo info = read(block);
    QCOMPARE(info.orientation, orientation);
    QCOMPARE(info.hasThumbnail(), thumbnail);
    if (thumbnail) {
        // Data at directory offset 0x38 sits at block index 62, after the six-byte identifier.
        // These checks therefore show that thumbnailOffset counts from the start of the whole
        // block.
        QVERIFY(info.thumbnailOffset + info.thumbnailLength <= size_t(block.size()));
        QCOMPARE(block.mid(qsizetype(info.thumbnailOffset), 2), QByteArray::fromHex("ffd8"));
    }
}

// The rating and the check of added photos see the photo as stored; only pictures that
// are to be shown are turned.
void TestExif::uprightOnlyWhenAsked()
{
    const QByteArray photo = OrientationJpeg(6, false);
    // Default options leave the tag unread (orientation 0) and the picture as stored, which is 8 x
    // 16 for orientation 6.
    const TDecodeResult stored = decode(photo, {});
    QVERIFY(stored.ok());
    QCOMPARE(stored.orientation, 0);
    QCOMPARE(stored.picture.size(), QSize(8, 16));

    // A photo with an absurd tag is shown as stored.
    const QByteArray absurd = WithApp1(WriteJpeg(StoredPicture(1)),
                                       QByteArray("Exif\0\0", 6)
                                           + QByteArray::fromHex("4d4d002a000000080001" "01120003000000010063ffff" "00000000"));
    // The tag's value lies outside 1 to 8. The decoder reports 0 and shows the stored picture,
    // which for StoredPicture(1) is already upright.
    TDecodeOptions options;
    options.upright = true;
    const TDecodeResult r = decode(absurd, options);
    QVERIFY(r.ok());
    QCOMPARE(r.orientation, 0);
    QVERIFY(ShowsSceneUpright(r.picture));
}

void TestExif::orientUprightKeepsFormat()
{
    // For both pixel formats, every orientation must keep the format and swap sides only where
    // OrientationSwapsSides says so. The scene itself is checked only for 6, the orientation the
    // stored picture was made for.
    for (QImage::Format f : {QImage::Format_BGR888, QImage::Format_RGB32}) {
        const QImage stored = StoredPicture(6).convertToFormat(f);
        for (int o = 1; o <= 8; ++o) {
            const QImage up = OrientUpright(stored, o);
            QCOMPARE(up.format(), f);
            QCOMPARE(up.size(), OrientationSwapsSides(o) ? QSize(16, 8) : QSize(8, 16));
        }
        QVERIFY(ShowsSceneUpright(OrientUpright(stored, 6)));
    }
}

QTEST_GUILESS_MAIN(TestExif)
#include "tst_exif.moc"
