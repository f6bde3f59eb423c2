/*
 * Tests the pixel routines on pictures built byte by byte: greyscale, the finish preview,
 * per-channel colour shifts with clamping, quarter turns, and what happens when memory for a new
 * picture runs out. Small helpers write and read 24-bit pixels directly, in blue, green, red byte
 * order, so every expected value is written as those three bytes. The turn is checked three ways:
 * against a hand-traced 4 x 2 picture, by turning back to the start, and against a slow copy made
 * through QImage's pixel getter and setter. The memory test lowers the address-space limit around
 * a single call. It then checks that the given pictures were neither replaced nor reallocated.
 */
#include "AddressSpaceLimit.h"
#include "app/Errors.h"
#include "imaging/PrintAreaMask.h"
#include "imaging/UBitmapFunctions.h"

#include <QTest>
#include <vector>

namespace {

// Builds a 1 x 1 24-bit picture whose bytes in memory are blue, green, red in that order, so each
// data row's values land on known bytes.
QImage onePixel(uint8_t blue, uint8_t green, uint8_t red)
{
    QImage picture(1, 1, QImage::Format_BGR888);
    uint8_t *p = picture.scanLine(0);
    p[0] = blue; p[1] = green; p[2] = red;
    return picture;
}

// Reads the three bytes of pixel (x, y) back in memory order; the stride of three bytes per pixel
// makes it valid only for 24-bit formats such as Format_BGR888.
QList<int> bgrOf(const QImage &picture, int x = 0, int y = 0)
{
    const uint8_t *p = picture.constScanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// A picture whose every pixel differs, so any misplaced pixel shows.
QImage numbered(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = picture.scanLine(y) + x * 3;
            // Each byte wraps at 256. Red mixes both coordinates, so swapping x and y changes the
            // pixel: (1, 2) gives red 7 + 26 = 33 but (2, 1) gives 14 + 13 = 27. This catches a
            // turn that merely transposes the picture.
            p[0] = uint8_t(x); p[1] = uint8_t(y); p[2] = uint8_t(x * 7 + y * 13);
        }
    return picture;
}

// The turn as a pixel-by-pixel copy through the pixel getter and setter.
QImage rotatedPixelByPixel(const QImage &source, bool clockwise)
{
    const int w = source.width(), h = source.height();
    // The result takes the source's height as its width and the source's width as its height.
    QImage result(h, w, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Clockwise sends (x, y) to (h - 1 - y, x), and counter-clockwise sends it to (y, w -
            // 1 - x). In a 4 x 2 source the top-left pixel goes clockwise to (1, 0), the top-right
            // of the 2 x 4 result.
            if (clockwise)
                result.setPixel(h - 1 - y, x, source.pixel(x, y));
            else
                result.setPixel(y, w - 1 - x, source.pixel(x, y));
        }
    return result;
}

} // namespace

// QtTest runs every private slot as a test, and runs each slot that has a _data partner once per
// row that partner adds, fetching the row's columns with QFETCH.
class TestBitmapFunctions : public QObject {
    Q_OBJECT
private slots:
    void grayscale_data();
    void grayscale();
    void finishPreview_data();
    void finishPreview();
    void adjustOutOfRangeChangesNothing_data();
    void adjustOutOfRangeChangesNothing();
    void clampColor_data();
    void clampColor();
    void keepsFormatOfSource();
    void rotateFourByTwo_data();
    void rotateFourByTwo();
    void rotateBack_data();
    void rotateBack();
    void rotateLikePixelByPixel_data();
    void rotateLikePixelByPixel();
    void rotateProgress();
    void rotateEmptyLeavesDestination();
    void noMemoryKeepsPictures_data();
    void noMemoryKeepsPictures();
};

// The rows expect every byte set to the integer mean of the three, e.g. (30 + 60 + 90) / 3 = 60
// and (1 + 1 + 2) / 3 = 1. A pixel whose mean rounds down to 0, like (1, 1, 0), is left as it was.
// The last row's sum of 764 exceeds a byte, yet it gives 254.
void TestBitmapFunctions::grayscale_data()
{
    QTest::addColumn<QList<int>>("bgr");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("mean 0 stays (1,1,0)") << QList<int>{1, 1, 0} << QList<int>{1, 1, 0};
    QTest::newRow("mean 0 stays (2,0,0)") << QList<int>{2, 0, 0} << QList<int>{2, 0, 0};
    QTest::newRow("black stays") << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
    QTest::newRow("(30,60,90)") << QList<int>{30, 60, 90} << QList<int>{60, 60, 60};
    QTest::newRow("integer division (1,1,2)") << QList<int>{1, 1, 2} << QList<int>{1, 1, 1};
    QTest::newRow("white") << QList<int>{255, 255, 255} << QList<int>{255, 255, 255};
    QTest::newRow("no overflow (255,255,254)") << QList<int>{255, 255, 254} << QList<int>{254, 254, 254};
}

void TestBitmapFunctions::grayscale()
{
    QFETCH(QList<int>, bgr);
    QFETCH(QList<int>, expected);
    QImage grey;
    // The source is a temporary and the result goes into a separate, empty picture, so
    // MakeGrayscale must create the destination itself.
    MakeGrayscale(onePixel(uint8_t(bgr[0]), uint8_t(bgr[1]), uint8_t(bgr[2])), grey);
    QCOMPARE(bgrOf(grey), expected);
}

// The sepia rows amount to the grey mean followed by red + 37 and blue - 10, each clamped to
// 0..255. For example, (30, 60, 90) has mean 60, giving blue 50, green 60, red 97, and white's red
// of 292 clamps to 255. Value 1 expects plain grey; 0 and -1 expect the pixel untouched.
void TestBitmapFunctions::finishPreview_data()
{
    QTest::addColumn<int>("afwerking");
    QTest::addColumn<QList<int>>("bgr");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("sepia of white") << 2 << QList<int>{255, 255, 255} << QList<int>{245, 255, 255};
    QTest::newRow("sepia of (30,60,90)") << 2 << QList<int>{30, 60, 90} << QList<int>{50, 60, 97};
    QTest::newRow("sepia of black") << 2 << QList<int>{0, 0, 0} << QList<int>{0, 0, 37};
    QTest::newRow("sepia clamps blue at 0") << 2 << QList<int>{3, 3, 3} << QList<int>{0, 3, 40};
    QTest::newRow("black and white") << 1 << QList<int>{30, 60, 90} << QList<int>{60, 60, 60};
    QTest::newRow("colour") << 0 << QList<int>{30, 60, 90} << QList<int>{30, 60, 90};
    QTest::newRow("no selection") << -1 << QList<int>{30, 60, 90} << QList<int>{30, 60, 90};
}

void TestBitmapFunctions::finishPreview()
{
    QFETCH(int, afwerking);
    QFETCH(QList<int>, bgr);
    QFETCH(QList<int>, expected);
    QImage shown = onePixel(uint8_t(bgr[0]), uint8_t(bgr[1]), uint8_t(bgr[2]));
    // Works in place on the picture it is given, unlike MakeGrayscale and AdjustRGB, which write
    // to a separate destination.
    ApplyFinishPreview(shown, afwerking);
    QCOMPARE(bgrOf(shown), expected);
}

// A shift outside -100..100 on any one channel must leave the destination as it was; the limits
// themselves are accepted.
void TestBitmapFunctions::adjustOutOfRangeChangesNothing_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<bool>("applied");
    QTest::newRow("red 101") << 101 << 0 << 0 << false;
    QTest::newRow("green -101") << 0 << -101 << 0 << false;
    QTest::newRow("blue 101") << 0 << 0 << 101 << false;
    QTest::newRow("at the limits") << 100 << -100 << 0 << true;
    QTest::newRow("inside") << 37 << 0 << -10 << true;
}

void TestBitmapFunctions::adjustOutOfRangeChangesNothing()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(bool, applied);
    const QImage source = onePixel(100, 100, 100);
    QImage destination = onePixel(1, 2, 3);
    AdjustRGB(source, destination, red, green, blue);
    // Bytes are in blue, green, red order, hence blue's shift comes first. A source value of 100
    // with shifts of at most 100 keeps every expected byte within 0..200, so no clamping takes
    // part.
    const QList<int> expected = applied ? QList<int>{100 + blue, 100 + green, 100 + red} : QList<int>{1, 2, 3};
    QCOMPARE(bgrOf(destination), expected);
}

// ClampColor adds a signed delta to a byte and clamps the sum to 0..255. The large-delta row shows
// the sum does not wrap: 0 + 100000 gives 255.
void TestBitmapFunctions::clampColor_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 100 << 37 << 137;
    QTest::newRow("exactly 255") << 218 << 37 << 255;
    QTest::newRow("above") << 255 << 37 << 255;
    QTest::newRow("exactly 0") << 10 << -10 << 0;
    QTest::newRow("below") << 5 << -10 << 0;
    QTest::newRow("large delta") << 0 << 100000 << 255;
}

void TestBitmapFunctions::clampColor()
{
    QFETCH(int, value);
    QFETCH(int, delta);
    QFETCH(int, expected);
    QCOMPARE(int(ClampColor(uint8_t(value), delta)), expected);
}

// Uses a 32-bit source, read through pixel() rather than raw bytes. Grey of (90, 60, 30) is 60,
// and shifting red +10 and blue -10 gives (100, 60, 20). The 3 x 2 picture turns into 2 x 3, and
// since the fill is uniform, any pixel of the turned picture must equal the source colour.
void TestBitmapFunctions::keepsFormatOfSource()
{
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(qRgb(90, 60, 30));  // red 90, green 60, blue 30
    QImage grey, shifted, turned;
    MakeGrayscale(source, grey);
    AdjustRGB(source, shifted, 10, 0, -10);
    RotateBitmap90(source, turned, true);
    QCOMPARE(grey.format(), QImage::Format_RGB32);
    QCOMPARE(grey.pixel(2, 1), qRgb(60, 60, 60));
    QCOMPARE(shifted.format(), QImage::Format_RGB32);
    QCOMPARE(shifted.pixel(0, 0), qRgb(100, 60, 20));
    QCOMPARE(turned.format(), QImage::Format_RGB32);
    QCOMPARE(turned.size(), QSize(2, 3));
    QCOMPARE(turned.pixel(1, 2), qRgb(90, 60, 30));
}

void TestBitmapFunctions::rotateFourByTwo_data()
{
    // Source 4 x 2, pixels named by their blue byte:
    //   1 2 3 4
    //   5 6 7 8
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<QList<int>>("expected");  // 2 x 4, row by row
    // Clockwise: top-left (1) ends at the top-right, bottom-left (5) at the top-left.
    QTest::newRow("clockwise") << true << QList<int>{5, 1, 6, 2, 7, 3, 8, 4};
    // Counter-clockwise: top-left (1) ends at the bottom-left, top-right (4) at the top-left.
    QTest::newRow("counter-clockwise") << false << QList<int>{4, 8, 3, 7, 2, 6, 1, 5};
}

void TestBitmapFunctions::rotateFourByTwo()
{
    QFETCH(bool, clockwise);
    QFETCH(QList<int>, expected);
    QImage source(4, 2, QImage::Format_BGR888);
    source.fill(Qt::black);
    for (int i = 0; i < 8; ++i)
        source.scanLine(i / 4)[(i % 4) * 3] = uint8_t(i + 1);
    QImage turned;
    RotateBitmap90(source, turned, clockwise);
    QCOMPARE(turned.size(), QSize(2, 4));
    QList<int> blues;
    // Collects the blue bytes of the 2 x 4 result row by row, matching the layout of the expected
    // lists.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            blues << turned.constScanLine(y)[x * 3];
    QCOMPARE(blues, expected);
}

// Each size is named by the edge it aims at: one pixel, one row, odd dimensions, a very wide row,
// and a picture big enough to be shared among threads.
void TestBitmapFunctions::rotateBack_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("4 x 2") << QSize(4, 2);
    QTest::newRow("odd, across bands 37 x 70") << QSize(37, 70);
    QTest::newRow("one row") << QSize(50, 1);
    QTest::newRow("wider than 10922 pixels") << QSize(11000, 3);
    QTest::newRow("shared among threads 1031 x 1029") << QSize(1031, 1029);
}

void TestBitmapFunctions::rotateBack()
{
    QFETCH(QSize, size);
    const QImage start = numbered(size.width(), size.height());
    QImage a = start, b;
    // Each turn's result becomes the next turn's source. Four clockwise turns must restore the
    // start exactly, and so must one clockwise turn undone by one counter-clockwise turn.
    for (int turn = 0; turn < 4; ++turn) {
        RotateBitmap90(a, b, true);
        a = b;
    }
    QCOMPARE(a, start);
    RotateBitmap90(start, a, true);
    RotateBitmap90(a, b, false);
    QCOMPARE(b, start);
}

void TestBitmapFunctions::rotateLikePixelByPixel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("clockwise");
    QTest::newRow("67 x 45 clockwise") << QSize(67, 45) << true;
    QTest::newRow("67 x 45 counter-clockwise") << QSize(67, 45) << false;
    QTest::newRow("5 x 97 clockwise") << QSize(5, 97) << true;
    QTest::newRow("5 x 97 counter-clockwise") << QSize(5, 97) << false;
    QTest::newRow("1031 x 1029 clockwise") << QSize(1031, 1029) << true;
    QTest::newRow("1031 x 1029 counter-clockwise") << QSize(1031, 1029) << false;
}

void TestBitmapFunctions::rotateLikePixelByPixel()
{
    QFETCH(QSize, size);
    QFETCH(bool, clockwise);
    const QImage source = numbered(size.width(), size.height());
    QImage turned;
    RotateBitmap90(source, turned, clockwise);
    // Compares against the slow reference in both directions, at sizes where width and height
    // differ, so a swapped axis fails.
    QCOMPARE(turned, rotatedPixelByPixel(source, clockwise));
}

void TestBitmapFunctions::rotateProgress()
{
    std::vector<int> positions;
    QImage turned;
    // Large enough to be shared out among threads; the reports still come in order.
    RotateBitmap90(numbered(1100, 1000), turned, true, [&](int p) { positions.push_back(p); });
    // Reports must start at 0, end at 100, never go down and stay inside 0..100, even when the
    // work is spread over threads.
    QVERIFY(positions.size() >= 2);
    QCOMPARE(positions.front(), 0);
    QCOMPARE(positions.back(), 100);
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QVERIFY(std::all_of(positions.begin(), positions.end(), [](int p) { return p >= 0 && p <= 100; }));
}

void TestBitmapFunctions::rotateEmptyLeavesDestination()
{
    QImage destination = onePixel(1, 2, 3);
    bool reported = false;
    // A null source must leave the destination untouched and must not call the progress callback
    // at all.
    RotateBitmap90(QImage(), destination, true, [&](int) { reported = true; });
    QCOMPARE(bgrOf(destination), (QList<int>{1, 2, 3}));
    QVERIFY(!reported);
}

// Two formats times seven operations give fourteen rows. Each row expects the message to name the
// size of the picture the routine could not make.
void TestBitmapFunctions::noMemoryKeepsPictures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("size");
    const QList<QPair<QImage::Format, const char *>> formats{{QImage::Format_BGR888, "24-bit"},
                                                             {QImage::Format_RGB32, "32-bit"}};
    for (const auto &[format, formatName] : formats) {
        for (const char *operation : {"grey", "colour shift", "Zwart/Wit", "Bruintoon", "print-area mask"})
            QTest::addRow("%s, %s", operation, formatName) << QString::fromLatin1(operation) << int(format) << "8192 × 6144";
        // The turned picture is the first one made for a 24-bit source, the 24-bit copy for others.
        for (const char *operation : {"rechtsom", "linksom"})
            QTest::addRow("%s, %s", operation, formatName) << QString::fromLatin1(operation) << int(format)
                                                           << (format == QImage::Format_BGR888 ? "6144 × 8192" : "8192 × 6144");
    }
}

void TestBitmapFunctions::noMemoryKeepsPictures()
{
    // Without memory for the picture a routine needs, it says so in Dutch and leaves the
    // pictures it was given as they were: the window keeps showing its picture.
    if (!TAddressSpaceLimit::possible())
        QSKIP("the address sanitizer leaves no address space to limit");
    QFETCH(QString, operation);
    QFETCH(int, format);
    QFETCH(QString, size);
    // 144 MB at 24 bits, 192 MB at 32: made, never written to, so it costs no memory.
    QImage source(8192, 6144, QImage::Format(format));
    QVERIFY(!source.isNull());
    // The cache key and the bits pointer identify this exact buffer. If any routine detached or
    // replaced source or shown, one of them would differ afterwards.
    const qint64 key = source.cacheKey();
    const uchar *bits = source.constBits();
    QImage shown = source; // the shown picture shares the window's until painted on
    QImage destination = onePixel(1, 2, 3);
    QString message;
    {
        // 64 << 20 is 67,108,864 bytes, less than one 144 MB or 192 MB picture, so any routine
        // that needs a new full-size picture cannot get one. The limit object lives only inside
        // this block, so the checks below run outside it.
        TAddressSpaceLimit limit(64 << 20);
        QVERIFY(limit.active());
        try {
            // Each data row picks one call. Both rotation rows reach the last branch, and only
            // "rechtsom" asks for a clockwise turn.
            if (operation == QLatin1String("grey"))
                MakeGrayscale(source, destination);
            else if (operation == QLatin1String("colour shift"))
                AdjustRGB(source, destination, SepiaRedDelta, SepiaGreenDelta, SepiaBlueDelta);
            else if (operation == QLatin1String("Zwart/Wit"))
                ApplyFinishPreview(shown, AfwerkingZwartWit);
            else if (operation == QLatin1String("Bruintoon"))
                ApplyFinishPreview(shown, AfwerkingSepia);
            else if (operation == QLatin1String("print-area mask"))
                PaintPrintAreaMask(shown, MainWindowMaskBars(shown.width(), shown.height(), 10.0, 15.0));
            else
                RotateBitmap90(source, destination, operation == QLatin1String("rechtsom"));
        } catch (const EOutOfMemory &e) {
            message = e.message();
        }
    }
    // The message is compared in full, including the size string chosen by the data row.
    QCOMPARE(message, QStringLiteral("Er is onvoldoende geheugen voor een afbeelding van %1 pixels.").arg(size));
    // Both the window's picture and the one sharing it must still hold the same buffer, not a copy
    // of it.
    for (const QImage *picture : {&source, &shown}) {
        QCOMPARE(picture->cacheKey(), key);
        QCOMPARE(picture->constBits(), bits);
        QCOMPARE(picture->size(), QSize(8192, 6144));
    }
    // The destination keeps its original 1 x 1 pixel, so a failed call writes nothing into it.
    QCOMPARE(bgrOf(destination), (QList<int>{1, 2, 3}));
    QCOMPARE(destination.size(), QSize(1, 1));
}

// Creates a QCoreApplication rather than a GUI application and runs every slot of the class.
QTEST_GUILESS_MAIN(TestBitmapFunctions)
#include "tst_bitmapfunctions.moc"
