/*
 * Checks the print-quality rating. GetPrintQuality takes a photo path, a length passed by
 * reference and a width in centimetres, and returns a level where lower is better; it leaves an
 * error code that GetQualityError hands back once and then clears. Table rows pin the density
 * thresholds, the filled-in length and the error codes. A corpus of 293 generated and damaged
 * JPEGs, built once in initTestCase, is rated and compared with a full-size fast-DCT reference
 * decode. CheckAndRatePhoto is also run one file at a time and on a thread pool, and the two sets
 * of results are compared. Other slots show that the error is kept per thread, that texts exist
 * for codes 0 to 5, and that a photo of over 200 megapixels is still checked and rated.
 */
#include "imaging/UQuality.h"

#include "app/Errors.h"
#include "JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>

namespace {

// The rating as it reads when the photo is decoded at full size with the fast DCT and its
// width and height are taken from the decoded picture.
struct TReferenceRating {
    // Every failure path below returns level 3.
    TQuality level;
    uint16_t error;
    // The length exactly as passed in; the reference never fills in a dynamic length.
    double lengte;
};

// Checks run in this order, so a missing file given a 0.5 cm width is reported as missing, not as
// a width error.
TReferenceRating ratedByFullDecode(const QString &fileName, double lengte, double breedte)
{
    const QFileInfo info(fileName);
    // An empty path and a folder land here too, as the 'empty path' and 'a folder' rows expect
    // with code 1.
    if (!info.exists() || info.isDir())
        return {3, QualityErrorFileMissing, lengte};
    if (breedte < 1.0)
        return {3, QualityErrorWidth, lengte};
    TDecodeOptions options;
    options.scale = TDecodeScale::Full;
    options.dct = TDctMethod::Fast;
    // Decodes the whole picture; any failure kind is mapped to its quality error with level 3.
    const TDecodeResult decoded = DecodeJpegFile(fileName, options);
    if (!decoded.ok())
        return {3, QualityErrorOfKind(decoded.error), lengte};
    const int w = decoded.picture.width(), h = decoded.picture.height();
    // The sides are sorted, so 2000x3000 and 3000x2000 rate the same: both give 508 ppi at 10 x 15
    // cm.
    const TQuality level = RatePixelSides(qMin(w, h), qMax(w, h), lengte, breedte);
    return {level, QualityErrorNone, lengte};
}

} // namespace

class TestQuality : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void workedExamples_data();
    void workedExamples();
    void errorIsReadOnce();
    void errorTexts_data();
    void errorTexts();
    void errorIsPerThread();
    void unreadableFileIsOtherError();
    void sameAsFullDecodeOverCorpus();
    void poolGivesSameResults();
    void photoCheckForAdding();

private:
    // Returns the path of a generated photo of those pixel dimensions, reusing the file if an
    // earlier call already wrote it.
    QString photo(int width, int height);
    void buildCorpus();
    // Paths of the 293 corpus files, filled once before any slot runs and read by the corpus and
    // pool tests.
    QStringList m_corpus;
    QTemporaryDir m_dir;
    QHash<QString, QString> m_photos;
};

void TestQuality::initTestCase()
{
    QVERIFY(m_dir.isValid());
    buildCorpus();
}

// A plain photo of that many pixels, written once per run.
QString TestQuality::photo(int width, int height)
{
    // The size is part of the name, so rows that share a size share one written file.
    const QString name = m_dir.filePath(QStringLiteral("foto-%1x%2.jpg").arg(width).arg(height));
    // Photos of many megapixels are written row by row, never held whole.
    if (!QFileInfo::exists(name))
        WriteFile(name, qint64(width) * height > 50'000'000 ? WriteGreyJpeg(width, height, 128)
                                                             : WriteJpeg(SolidPicture(width, height, 90, 140, 190)));
    return name;
}

void TestQuality::workedExamples_data()
{
    QTest::addColumn<QString>("file");      // "WxH", a path relative to the work folder, or ""
    QTest::addColumn<double>("breedte");
    QTest::addColumn<double>("lengte");
    // level is 0 at 320 ppi or more, 1 from 220, 2 from 128, 3 from 96 and 4 below, using the
    // smaller of the two densities; error is 0 for none, 1 missing, 2 width, 3 invalid picture.
    QTest::addColumn<int>("level");
    // The length after the call; it differs from lengte only where a dynamic length is filled in.
    QTest::addColumn<double>("lengteAfter");
    QTest::addColumn<int>("error");
    // 2000 / (10 / 2.54) = 508 and 3000 / (15 / 2.54) = 508.
    QTest::newRow("508 ppi") << "3000x2000" << 10.0 << 15.0 << 0 << 15.0 << 0;
    // Doubling both sizes halves the density: 2000 / (20 / 2.54) = 254, between 220 and 320, so
    // level 1.
    QTest::newRow("254 ppi") << "3000x2000" << 20.0 << 30.0 << 1 << 30.0 << 0;
    // d = 169.3, e = 190.5: the smaller counts.
    QTest::newRow("169.3 ppi") << "3000x2000" << 30.0 << 40.0 << 2 << 40.0 << 0;
    QTest::newRow("portrait twin 508") << "2000x3000" << 10.0 << 15.0 << 0 << 15.0 << 0;
    QTest::newRow("portrait twin 169.3") << "2000x3000" << 30.0 << 40.0 << 2 << 40.0 << 0;
    // The long side decides: 3000 / (30 / 2.54) = 254 < 2000 / (10 / 2.54) = 508.
    QTest::newRow("long side smaller") << "3000x2000" << 10.0 << 30.0 << 1 << 30.0 << 0;
    // A length of 0 is filled from the width scaled by long over short side: 10 × 3000 / 2000 =
    // 15, which gives 508 ppi both ways, so level 0.
    QTest::newRow("dynamic length") << "3000x2000" << 10.0 << 0.0 << 0 << 15.0 << 0;
    // A length of 0.5 is filled in the same way; sorting the sides gives the portrait file the
    // same 15 cm.
    QTest::newRow("dynamic length portrait") << "2000x3000" << 10.0 << 0.5 << 0 << 15.0 << 0;
    // On a 2.54 cm side the density is the pixel count itself.
    QTest::newRow("exactly 320") << "320x480" << 2.54 << 2.54 << 0 << 2.54 << 0;
    QTest::newRow("just below 320") << "319x480" << 2.54 << 2.54 << 1 << 2.54 << 0;
    QTest::newRow("exactly 220") << "220x480" << 2.54 << 2.54 << 1 << 2.54 << 0;
    QTest::newRow("just below 220") << "219x480" << 2.54 << 2.54 << 2 << 2.54 << 0;
    QTest::newRow("exactly 128") << "128x480" << 2.54 << 2.54 << 2 << 2.54 << 0;
    QTest::newRow("just below 128") << "127x480" << 2.54 << 2.54 << 3 << 2.54 << 0;
    QTest::newRow("exactly 96") << "96x144" << 2.54 << 2.54 << 3 << 2.54 << 0;
    QTest::newRow("just below 96") << "95x144" << 2.54 << 2.54 << 4 << 2.54 << 0;
    // Failures rate level 3 and leave the length as given.
    QTest::newRow("missing path") << "ontbreekt.jpg" << 10.0 << 15.0 << 3 << 15.0 << 1;
    QTest::newRow("empty path") << "" << 10.0 << 15.0 << 3 << 15.0 << 1;
    QTest::newRow("a folder") << "." << 10.0 << 15.0 << 3 << 15.0 << 1;
    QTest::newRow("width 0.5") << "3000x2000" << 0.5 << 15.0 << 3 << 15.0 << 2;
    // The width error wins over the dynamic length, so the length stays 0.
    QTest::newRow("width 0.5, dynamic") << "3000x2000" << 0.5 << 0.0 << 3 << 0.0 << 2;
    QTest::newRow("not a JPEG") << "tekst.jpg" << 10.0 << 15.0 << 3 << 15.0 << 3;
    QTest::newRow("zero bytes") << "leeg.jpg" << 10.0 << 15.0 << 3 << 15.0 << 3;
}

void TestQuality::workedExamples()
{
    QFETCH(QString, file);
    QFETCH(double, breedte);
    QFETCH(double, lengte);
    QFETCH(int, level);
    QFETCH(double, lengteAfter);
    QFETCH(int, error);
    // Rewritten for every row, so the 'not a JPEG' and 'zero bytes' rows find these files.
    WriteFile(m_dir.filePath("tekst.jpg"), "Dit is geen foto.\n");
    WriteFile(m_dir.filePath("leeg.jpg"), QByteArray());
    QString path;
    const QStringList size = file.split('x');
    // '3000x2000' splits into two numbers. Names such as 'ontbreekt.jpg' or '.' give a first
    // number of 0 and are taken as paths, and '' leaves path empty.
    if (size.size() == 2 && size[0].toInt() > 0)
        path = photo(size[0].toInt(), size[1].toInt());
    else if (!file.isEmpty())
        path = m_dir.filePath(file);
    // Reading clears any error an earlier row left, so the final compare sees only this call's
    // code.
    GetQualityError();
    double side = lengte;
    QCOMPARE(int(GetPrintQuality(path, side, breedte)), level);
    QCOMPARE(side, lengteAfter);
    QCOMPARE(int(GetQualityError()), error);
}

void TestQuality::errorIsReadOnce()
{
    double side = 15.0;
    GetPrintQuality(m_dir.filePath("ontbreekt.jpg"), side, 10.0);
    // The first read returns the missing-file code; the second finds it already cleared.
    QCOMPARE(int(GetQualityError()), 1);
    QCOMPARE(int(GetQualityError()), 0);
    // A good rating clears an error left unread.
    GetPrintQuality(m_dir.filePath("ontbreekt.jpg"), side, 10.0);
    // The 96x144 photo rates without error, and that success resets the unread code to 0.
    GetPrintQuality(photo(96, 144), side, 10.0);
    QCOMPARE(int(GetQualityError()), 0);
}

void TestQuality::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Geen fouten opgetreden";
    QTest::newRow("1") << 1 << "Bestand bestaat niet";
    QTest::newRow("2") << 2 << "Breedte is 0 of kleiner";
    QTest::newRow("3") << 3 << "Ongeldige afbeelding";
    QTest::newRow("4") << 4 << "Ongeldige bewerking op een afbeelding";
    QTest::newRow("5") << 5 << "Onbekende fout";
}

void TestQuality::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(QualityErrorText(code), text);
    // Only codes 0 to 5 have texts; anything outside throws ERangeError.
    QVERIFY_THROWS_EXCEPTION(ERangeError, QualityErrorText(6));
    QVERIFY_THROWS_EXCEPTION(ERangeError, QualityErrorText(-1));
    // 25.4 cm is 10 inches.
    QCOMPARE(CmToInch(25.4), 10.0);
}

void TestQuality::errorIsPerThread()
{
    double side = 15.0;
    GetPrintQuality(m_dir.filePath("ontbreekt.jpg"), side, 10.0);
    int onWorker = -1;
    // The worker makes its own width error while the main thread holds a missing-file error; each
    // thread must read back only its own code.
    QThread *worker = QThread::create([&] {
        double s = 15.0;
        GetPrintQuality(photo(96, 144), s, 0.5);
        onWorker = GetQualityError();
    });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(onWorker, 2);
    QCOMPARE(int(GetQualityError()), 1);
}

void TestQuality::unreadableFileIsOtherError()
{
    // Taking away every permission does not stop root from reading, so the unreadable case could
    // not be reached.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    const QString name = m_dir.filePath("geslotenfoto.jpg");
    QVERIFY(WriteFile(name, WriteJpeg(SolidPicture(8, 8, 1, 2, 3))));
    // With no permission bits the file exists but cannot be read, which maps to code 5 rather than
    // 1 or 3.
    QFile::setPermissions(name, QFileDevice::Permissions());
    double side = 15.0;
    QCOMPARE(int(GetPrintQuality(name, side, 10.0)), 3);
    QCOMPARE(int(GetQualityError()), 5);
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Photos in every variant the decoder meets, each also cut, bit-flipped and otherwise damaged.
void TestQuality::buildCorpus()
{
    QDir corpus(m_dir.filePath("corpus"));
    QVERIFY(QDir().mkpath(corpus.path()));
    struct TVariant { const char *name; TJpegWriteOptions options; int width, height; };
    std::vector<TVariant> variants;
    const auto add = [&](const char *name, TJpegKind kind, bool progressive, bool arithmetic, int h, int v,
                         int restart, int width, int height) {
        TJpegWriteOptions o;
        o.kind = kind; o.progressive = progressive; o.arithmetic = arithmetic;
        o.lumaH = h; o.lumaV = v; o.restartRows = restart;
        variants.push_back({name, o, width, height});
    };
    // Ten variants, each expanded below into 29 files, so the corpus holds 3 + 10 × 29 = 293
    // files.
    add("baseline420", TJpegKind::Colour, false, false, 2, 2, 0, 203, 157);
    add("baseline444", TJpegKind::Colour, false, false, 1, 1, 0, 157, 203);
    add("baseline422", TJpegKind::Colour, false, false, 2, 1, 0, 99, 260);
    add("restarts", TJpegKind::Colour, false, false, 2, 2, 1, 203, 157);
    add("progressive", TJpegKind::Colour, true, false, 2, 2, 0, 203, 157);
    add("arithmetic", TJpegKind::Colour, false, true, 2, 2, 0, 160, 120);
    add("grey", TJpegKind::Grey, false, false, 1, 1, 0, 211, 100);
    add("greyprogressive", TJpegKind::Grey, true, false, 1, 1, 0, 100, 211);
    add("cmyk", TJpegKind::Cmyk, false, false, 1, 1, 0, 120, 90);
    add("ycck", TJpegKind::Ycck, true, false, 2, 2, 0, 90, 120);

    QStringList &files = m_corpus;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = corpus.filePath(name);
        QVERIFY(WriteFile(path, bytes));
        files << path;
    };
    write("leeg.jpg", QByteArray());
    write("tekst.jpg", "Dit is geen foto.\n");
    // Start and end markers with nothing between them, so there is no frame at all.
    write("soi.jpg", QByteArray::fromHex("ffd8ffd9"));
    // Fixed seed for the step in the flip loop, so the same positions are damaged on every run.
    uint32_t state = 12345;
    for (const TVariant &variant : variants) {
        const QByteArray good = WriteJpeg(PhotoLikePicture(variant.width, variant.height, 7), variant.options);
        const QString base = QString::fromLatin1(variant.name);
        write(base + ".jpg", good);
        // A 2-byte cut keeps only the start marker.
        for (int cut : {2, 20, 100, 300})
            write(QStringLiteral("%1-cut%2.jpg").arg(base).arg(cut), good.left(cut));
        for (int part = 1; part < 8; ++part)
            write(QStringLiteral("%1-cut%2of8.jpg").arg(base).arg(part), good.left(good.size() * part / 8));
        // Drops the last two bytes, the end marker.
        write(base + "-noeoi.jpg", good.left(good.size() - 2));
        write(base + "-tail.jpg", good + QByteArray(777, '\x5a'));
        for (int flip = 0; flip < 12; ++flip) {
            QByteArray damaged = good;
            state = state * 1664525u + 1013904223u;
            // The position is taken modulo the file size; the flipped bit cycles with flip % 8, so
            // flips 8 to 11 reuse bits 0 to 3.
            const qsizetype at = qsizetype(state % uint32_t(good.size()));
            damaged[at] = char(damaged[at] ^ char(1 << (flip % 8)));
            write(QStringLiteral("%1-flip%2.jpg").arg(base).arg(flip), damaged);
        }
        QByteArray zeroed = good;  // a run of zeros over the middle of the data
        // 64 bytes from the midpoint are overwritten in place, so the file keeps its length.
        zeroed.replace(good.size() / 2, 64, QByteArray(64, '\0'));
        write(base + "-zeros.jpg", zeroed);
        QByteArray noFrame = good;  // the frame marker made into an unknown one
        // The frame marker depends on the coding: ffc2 for progressive, ffc9 for arithmetic, ffc0
        // otherwise. The ycck variant is progressive.
        const qsizetype sof = good.indexOf(QByteArray::fromHex(variant.options.progressive ? "ffc2"
                                                               : variant.options.arithmetic ? "ffc9" : "ffc0"));
        // indexOf gives -1 when the marker is absent, and offset 0 holds the start marker, so a
        // found frame lies past 0.
        QVERIFY(sof > 0);
        noFrame[sof + 1] = char(0xcf);
        write(base + "-sof.jpg", noFrame);
        QByteArray noWidth = good;
        // In a frame header the marker (2 bytes), segment length (2), precision (1) and height (2)
        // come before the width, so bytes sof + 7 and sof + 8 hold it.
        noWidth[sof + 7] = 0; noWidth[sof + 8] = 0;
        write(base + "-width0.jpg", noWidth);
    }

}

// The rating reads the photo once at one eighth; it must agree with the full-size fast-DCT
// decode on every level, error code and written length, damaged photos included.
void TestQuality::sameAsFullDecodeOverCorpus()
{
    const QStringList &files = m_corpus;
    int good = 0, bad = 0;
    for (const QString &file : files) {
        // Three cases per file: a normal size, a 2.54 cm width with a length of 0, and a width
        // below 1 cm.
        for (const auto &[breedte, lengte] : {std::pair{10.0, 15.0}, std::pair{2.54, 0.0}, std::pair{0.5, 15.0}}) {
            double side = lengte;
            GetQualityError();
            const TQuality level = GetPrintQuality(file, side, breedte);
            const uint16_t error = GetQualityError();
            const TReferenceRating expected = ratedByFullDecode(file, lengte, breedte);
            const QByteArray where = QFileInfo(file).fileName().toLatin1();
            QVERIFY2(level == expected.level, where.constData());
            QVERIFY2(error == expected.error, where.constData());
            QVERIFY2(side == expected.lengte, where.constData());
            // Only the 10 x 15 cm case is counted, so each file counts once and good + bad equals
            // the file count.
            if (breedte == 10.0)
                (error == 0 ? good : bad)++;
        }
        // A photo accepted when added can be shown later, at either preview scale.
        if (CheckAndRatePhoto(file, 15.0, 10.0).readable) {
            TDecodeOptions eighth;
            eighth.scale = TDecodeScale::Eighth;
            const QByteArray where = QFileInfo(file).fileName().toLatin1();
            QVERIFY2(DecodeJpegFile(file).ok(), where.constData());
            QVERIFY2(DecodeJpegFile(file, eighth).ok(), where.constData());
        }
    }
    qInfo("%d readable and %d refused photos of %d files", good, bad, int(files.size()));
    // The damaged files are a real test: many are refused, some survive with warnings.
    QVERIFY(good >= 20);
    QVERIFY(bad >= 100);
}

// The add-photo check on a pool of threads gives what it gives on one thread.
void TestQuality::poolGivesSameResults()
{
    const QStringList &files = m_corpus;
    // pooled is sized up front, so each task writes only its own slot by index and no task resizes
    // the vector.
    std::vector<TAddPhotoCheck> sequential, pooled(size_t(files.size()));
    for (const QString &file : files)
        sequential.push_back(CheckAndRatePhoto(file, 0.0, 10.0));
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (qsizetype i = 0; i < files.size(); ++i)
        pool.start([&, i] { pooled[size_t(i)] = CheckAndRatePhoto(files[i], 0.0, 10.0); });
    QVERIFY(pool.waitForDone(120000));
    for (size_t i = 0; i < sequential.size(); ++i) {
        const QByteArray where = QFileInfo(files[qsizetype(i)]).fileName().toLatin1();
        QVERIFY2(pooled[i].readable == sequential[i].readable, where.constData());
        QVERIFY2(pooled[i].kwaliteit == sequential[i].kwaliteit, where.constData());
        QVERIFY2(pooled[i].qualityError == sequential[i].qualityError, where.constData());
        QVERIFY2(pooled[i].lengte == sequential[i].lengte, where.constData());
        QVERIFY2(pooled[i].message == sequential[i].message, where.constData());
    }
}

// One decode gives the proof for adding and the rating; an accepted photo is showable.
void TestQuality::photoCheckForAdding()
{
    const QString good = photo(320, 480);
    // 320 pixels over 2.54 cm is exactly 320 ppi, the lowest density that still gives level 0.
    const TAddPhotoCheck check = CheckAndRatePhoto(good, 2.54, 2.54);
    QVERIFY(check.readable);
    QCOMPARE(check.width, 320);
    QCOMPARE(check.height, 480);
    QCOMPARE(int(check.kwaliteit), 0);
    QCOMPARE(int(check.qualityError), 0);
    QCOMPARE(check.lengte, 2.54);
    QVERIFY(DecodeJpegFile(good).ok());

    // Dynamic length from a 2 cm width: 2.0 × 480 / 320 = 3.0.
    const TAddPhotoCheck dynamic = CheckAndRatePhoto(good, 0.0, 2.0);
    QCOMPARE(dynamic.lengte, 3.0);

    // A too-narrow width still leaves the photo readable; only the rating fails, with level 3 and
    // code 2.
    const TAddPhotoCheck narrow = CheckAndRatePhoto(good, 15.0, 0.5);
    QVERIFY(narrow.readable);
    QCOMPARE(int(narrow.kwaliteit), 3);
    QCOMPARE(int(narrow.qualityError), 2);

    WriteFile(m_dir.filePath("tekst.jpg"), "Dit is geen foto.\n");
    const TAddPhotoCheck text = CheckAndRatePhoto(m_dir.filePath("tekst.jpg"), 15.0, 10.0);
    QVERIFY(!text.readable);
    QCOMPARE(text.kind, TImageErrorKind::InvalidPicture);
    QVERIFY(!text.message.isEmpty());
    QVERIFY(!CheckAndRatePhoto(m_dir.filePath("ontbreekt.jpg"), 15.0, 10.0).readable);

    // Over 200 megapixels: too large to be decoded whole, yet checked and rated from its
    // eighth. 10500 / (10 / 2.54) = 26670 and 20000 / (15 / 2.54) = 3386.7 pixels per inch.
    const QString huge = photo(20000, 10500);
    const TAddPhotoCheck large = CheckAndRatePhoto(huge, 15.0, 10.0);
    QVERIFY2(large.readable, qPrintable(large.message));
    QCOMPARE(large.width, 20000);
    QCOMPARE(large.height, 10500);
    QCOMPARE(int(large.kwaliteit), 0);
    QCOMPARE(int(large.qualityError), 0);
    double lengte = 15.0;
    QCOMPARE(int(GetPrintQuality(huge, lengte, 10.0)), 0);
    QCOMPARE(int(GetQualityError()), 0);
    // A picture of 10 x 5.25 metres at 50 ppi: "Slecht", but rated.
    lengte = 1000.0;
    QCOMPARE(int(GetPrintQuality(huge, lengte, 525.0)), 4);
    QCOMPARE(int(GetQualityError()), 0);
}

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestQuality)
#include "tst_quality.moc"
