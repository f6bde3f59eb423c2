// Thumbnails of the order list: made upright from the add pipeline's decode, from the
// camera's embedded thumbnail or from a 1/8 decode; kept in a disk cache that survives
// damaged and foreign files; held in memory within a bound; and shown per photo, so that
// deleting rows while thumbnails are being made never puts a picture on the wrong row.
#include "imaging/Exif.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/UQuality.h"
#include "imaging/Thumbnails.h"
#include "catalogue/UPenF.h"
#include "order/TOrderModel.h"
#include "order/UPhotoRater.h"

#include "ExifBytes.h"
#include "JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <utime.h>

using namespace exifbytes;

namespace {

// The stored picture of an orientation, `longSide` long, with its corner in `corner`
// instead of red.
QImage recoloured(const QImage &stored, QRgb corner)
{
    QImage out = stored.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (qRed(out.pixel(x, y)) > 128)
                out.setPixel(x, y, corner);
    return out;
}

QByteArray photoOf(int orientation, bool bigEndian, const QByteArray &embedded = {})
{
    TJpegWriteOptions o;
    o.quality = 95;
    o.lumaH = 1;
    o.lumaV = 1;
    return WithApp1(WriteJpeg(StoredPicture(orientation, 128), o), ExifBlock(bigEndian, orientation, embedded));
}

QByteArray greenThumbnailOf(int orientation, int longSide = 64)
{
    TJpegWriteOptions o;
    o.quality = 95;
    o.lumaH = 1;
    o.lumaV = 1;
    return WriteJpeg(recoloured(StoredPicture(orientation, longSide), qRgb(0, 255, 0)), o);
}

// Red (or green) top-left quarter, blue elsewhere.
bool upright(const QImage &picture, bool green = false)
{
    if (picture.isNull() || picture.width() != 2 * picture.height())
        return false;
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb c = p.pixel(p.width() / 4, p.height() / 4);
    const bool corner = green ? (qGreen(c) > 180 && qRed(c) < 90 && qBlue(c) < 90) : IsRedish(c);
    return corner && IsBlueish(p.pixel(3 * p.width() / 4, p.height() / 4))
           && IsBlueish(p.pixel(p.width() / 4, 3 * p.height() / 4));
}

QRgb middle(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_RGB32).pixel(picture.width() / 2, picture.height() / 2);
}

void waitIdle(TThumbnailStore &store)
{
    QTRY_VERIFY_WITH_TIMEOUT(store.Busy() == 0, 20000);
    QCoreApplication::processEvents();
}

} // namespace

class TestThumbnails : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void madeUpright_data();
    void madeUpright();
    void oddPhotos_data();
    void oddPhotos();
    void addedPhotoBringsItsThumbnail();
    void cacheKeepsAndRefuses_data();
    void cacheKeepsAndRefuses();
    void cacheKeyFollowsThePhoto();
    void cacheStaysWithinItsBound();
    void storeMakesInTheBackground();
    void storeHeldWithinItsBound();
    void deletedRowsGetNoStrangePicture();
    void plainListWithoutStore();

private:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

void TestThumbnails::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The user's cache folder of these tests.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("xdg-cache"))));
    QVERIFY(TThumbnailCache::DefaultFolder().startsWith(m_dir.path()));
    QVERIFY(TThumbnailCache::DefaultFolder().endsWith(QStringLiteral("/kiekjesbode/thumbnails")));
}

void TestThumbnails::madeUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("embedded");
    for (int o = 1; o <= 8; ++o) {
        QTest::addRow("%d, from a 1/8 decode", o) << o << (o % 2 == 0) << false;
        QTest::addRow("%d, from the embedded thumbnail", o) << o << (o % 2 == 1) << true;
    }
}

// The thumbnail of an opened order's photo: from the embedded picture (green here, to tell)
// when there is one, else from the photo; upright either way. Adding makes it from its own
// decode, upright too.
void TestThumbnails::madeUpright()
{
    QFETCH(int, orientation);
    QFETCH(bool, bigEndian);
    QFETCH(bool, embedded);
    const QString path = write(QStringLiteral("o%1%2.jpg").arg(orientation).arg(embedded),
                               photoOf(orientation, bigEndian, embedded ? greenThumbnailOf(orientation) : QByteArray()));
    const TMadeThumbnail made = MakeThumbnail(path, 16);
    QCOMPARE(made.fromExif, embedded);
    QCOMPARE(made.picture.size(), QSize(16, 8));
    QVERIFY(upright(made.picture, embedded));

    const TAddPhotoCheck added = CheckAndRatePhoto(path, 15.0, 10.0, 16);
    QVERIFY(added.readable);
    QVERIFY(upright(added.thumbnail));
    // The rating is the photo's as stored: the same for every orientation.
    const TAddPhotoCheck plain = CheckAndRatePhoto(path, 15.0, 10.0);
    QCOMPARE(added.kwaliteit, plain.kwaliteit);
    QCOMPARE(added.lengte, plain.lengte);
    QVERIFY(plain.thumbnail.isNull());
}

void TestThumbnails::oddPhotos_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("fromExif");
    const QByteArray good = WriteJpeg(PhotoLikePicture(640, 480));
    TJpegWriteOptions progressive;
    progressive.progressive = true;
    TJpegWriteOptions cmyk;
    cmyk.kind = TJpegKind::Cmyk;
    const QByteArray thumb = WriteJpeg(PhotoLikePicture(160, 120, 7));
    QTest::newRow("no Exif at all") << good << true << false;
    QTest::newRow("progressive") << WriteJpeg(PhotoLikePicture(640, 480), progressive) << true << false;
    QTest::newRow("CMYK") << WriteJpeg(PhotoLikePicture(640, 480), cmyk) << true << false;
    QTest::newRow("absurd orientation")
        << WithApp1(good, QByteArray("Exif\0\0", 6)
                              + QByteArray::fromHex("4d4d002a00000008000101120003000000010063ffff00000000"))
        << true << false;
    QTest::newRow("cut short") << good.left(good.size() / 2) << false << false;
    QTest::newRow("not a JPEG") << QByteArray("just some text, not a photo") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("embedded thumbnail") << WithApp1(good, ExifBlock(false, 1, thumb)) << true << true;
    QTest::newRow("embedded thumbnail damaged")
        << WithApp1(good, ExifBlock(false, 1, thumb.left(thumb.size() / 3))) << true << false;
    QTest::newRow("embedded thumbnail of another shape")
        << WithApp1(good, ExifBlock(true, 1, WriteJpeg(PhotoLikePicture(80, 80)))) << true << false;
    QTest::newRow("embedded thumbnail too small")
        << WithApp1(good, ExifBlock(true, 1, WriteJpeg(PhotoLikePicture(40, 30)))) << true << false;
    QTest::newRow("small photo") << WriteJpeg(PhotoLikePicture(200, 150)) << true << false;
    QTest::newRow("embedded thumbnail, photo damaged")
        << WithApp1(good, ExifBlock(false, 1, thumb)).left(good.size() / 2 + 400) << true << true;
}

// A photo that cannot be read gives no picture (the list shows a broken picture), never a
// crash; every readable kind gives one.
void TestThumbnails::oddPhotos()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(bool, fromExif);
    const QString path = write(QStringLiteral("odd.jpg"), bytes);
    const TMadeThumbnail made = MakeThumbnail(path, 64);
    QCOMPARE(!made.picture.isNull(), readable);
    QCOMPARE(made.fromExif, fromExif);
    if (readable)
        QCOMPARE(std::max(made.picture.width(), made.picture.height()), 64);
    QVERIFY(MakeThumbnail(m_dir.filePath(QStringLiteral("missing.jpg")), 64).picture.isNull());
    QVERIFY(MakeThumbnail(m_dir.path(), 64).picture.isNull());
}

// A photo added while thumbnails are shown has its picture at once, from the decode that
// checked it: nothing waits in the background for it.
void TestThumbnails::addedPhotoBringsItsThumbnail()
{
    const QString path = write(QStringLiteral("added.jpg"), photoOf(6, true));
    TPenFFile catalogue(QString(), 0.0, 0);
    TPhotoRater rater(catalogue);
    TOrderModel model(catalogue, rater);
    TThumbnailStore store(8, 2.0, nullptr);
    model.SetThumbnails(&store);
    QCOMPARE(model.AddPhoto(path, StandaardInstellingen(), {}), TOrderModel::AddResult::Added);
    const QVariant v = model.index(0, TOrderModel::ColNaam).data(TOrderModel::ThumbnailRole);
    QCOMPARE(v.typeId(), int(QMetaType::QImage));
    const QImage picture = v.value<QImage>();
    QVERIFY(upright(picture));
    QCOMPARE(picture.size(), QSize(16, 8));  // 8 logical pixels at ratio 2
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    QCOMPARE(store.Busy(), 0);
    QVERIFY(!model.index(0, TOrderModel::ColAantal).data(TOrderModel::ThumbnailRole).isValid());

    // Without thumbnails the rater keeps no pixels.
    model.SetThumbnails(nullptr);
    QVERIFY(rater.CheckPhoto(path, nullptr).Thumbnail.isNull());
}

void TestThumbnails::cacheKeepsAndRefuses_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("intact") << QString();
    QTest::newRow("a pixel changed") << QStringLiteral("pixel");
    QTest::newRow("cut short") << QStringLiteral("short");
    QTest::newRow("another program's file") << QStringLiteral("foreign");
    QTest::newRow("another key's file") << QStringLiteral("otherkey");
    QTest::newRow("absurd size") << QStringLiteral("size");
    QTest::newRow("empty") << QStringLiteral("empty");
}

void TestThumbnails::cacheKeepsAndRefuses()
{
    QFETCH(QString, damage);
    TThumbnailCache cache(m_dir.filePath(QStringLiteral("cache-") + QString::number(qHash(damage))));
    const QString photo = write(QStringLiteral("cached.jpg"), WriteJpeg(PhotoLikePicture(64, 48)));
    const QByteArray key = TThumbnailCache::Key(photo, 64);
    QVERIFY(!key.isEmpty());
    QImage thumbnail = PhotoLikePicture(40, 30, 3).convertToFormat(QImage::Format_RGB32);
    QVERIFY(cache.Write(key, thumbnail));
    const QString file = cache.FileOf(key);
    QVERIFY(QFile::exists(file));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (damage == QLatin1String("pixel")) {
        bytes[bytes.size() - 5] = char(bytes[bytes.size() - 5] ^ 0x01);
    } else if (damage == QLatin1String("short")) {
        bytes.chop(3);
    } else if (damage == QLatin1String("foreign")) {
        bytes = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, 'x');
    } else if (damage == QLatin1String("otherkey")) {
        const QByteArray other = TThumbnailCache::Key(photo, 32);
        QVERIFY(cache.Write(other, thumbnail));
        QFile o(cache.FileOf(other));
        QVERIFY(o.open(QIODevice::ReadOnly));
        bytes = o.readAll();
    } else if (damage == QLatin1String("size")) {
        bytes[8] = char(0xFF);
        bytes[9] = char(0xFF);
    } else if (damage == QLatin1String("empty")) {
        bytes.clear();
    }
    f.resize(0);
    f.write(bytes);
    f.close();

    const QImage back = cache.Read(key);
    if (damage.isEmpty()) {
        QCOMPARE(back, thumbnail);
        return;
    }
    QVERIFY(back.isNull());
    // Ignored and removed, and replaced by the next write.
    QVERIFY(!QFile::exists(file));
    QVERIFY(cache.Write(key, thumbnail));
    QCOMPARE(cache.Read(key), thumbnail);
}

// A photo changed on disk after it was added (or its thumbnail cached) gets a new key, so
// its old thumbnail is not shown for it.
void TestThumbnails::cacheKeyFollowsThePhoto()
{
    const QString photo = write(QStringLiteral("changing.jpg"), WriteJpeg(SolidPicture(64, 32, 255, 0, 0)));
    const QByteArray before = TThumbnailCache::Key(photo, 64);
    TThumbnailCache cache(m_dir.filePath(QStringLiteral("cache-changing")));
    QVERIFY(cache.Write(before, MakeThumbnail(photo, 64).picture));

    // The same size, only the time changed.
    struct utimbuf times {1000000000, 1000000000};
    QCOMPARE(::utime(QFile::encodeName(photo).constData(), &times), 0);
    const QByteArray touched = TThumbnailCache::Key(photo, 64);
    QVERIFY(touched != before);
    QVERIFY(cache.Read(touched).isNull());

    WriteFile(photo, WriteJpeg(SolidPicture(64, 32, 0, 0, 255), {}));
    const QByteArray rewritten = TThumbnailCache::Key(photo, 64);
    QVERIFY(rewritten != before);
    QVERIFY(cache.Read(rewritten).isNull());
    QVERIFY(TThumbnailCache::Key(photo, 128) != rewritten);
    QVERIFY(TThumbnailCache::Key(m_dir.filePath(QStringLiteral("gone.jpg")), 64).isEmpty());

    // The store of a new order finds the new picture, not the old one.
    TThumbnailStore store(64, 1.0, std::make_shared<TThumbnailCache>(cache.Folder()));
    store.Find(photo);
    waitIdle(store);
    QVERIFY(qRed(middle(store.Find(photo).picture)) > 200);
}

void TestThumbnails::cacheStaysWithinItsBound()
{
    const QString folder = m_dir.filePath(QStringLiteral("cache-bound"));
    QDir(folder).removeRecursively();
    const QImage thumbnail = PhotoLikePicture(64, 48).convertToFormat(QImage::Format_RGB32);
    const qint64 one = 24 + 100 + 64 * 48 * 3;  // about one file
    TThumbnailCache cache(folder, 5 * one);
    // A file that is not a thumbnail stays.
    QDir().mkpath(folder);
    WriteFile(folder + QStringLiteral("/notes.txt"), QByteArray(10 * one, 'n'));
    QList<QByteArray> keys;
    for (int i = 0; i < 12; ++i) {
        const QString photo = write(QStringLiteral("bound%1.jpg").arg(i), WriteJpeg(SolidPicture(8, 8, 0, 0, uint8_t(i))));
        keys << TThumbnailCache::Key(photo, 64);
        QVERIFY(cache.Write(keys.last(), thumbnail));
        // Distinct modification times, so "oldest" is well defined.
        QFile(cache.FileOf(keys.last())).setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000 + i),
                                                      QFileDevice::FileModificationTime);
        QVERIFY(cache.StoredBytes() <= 5 * one);
    }
    QVERIFY(!cache.Read(keys.last()).isNull());
    QVERIFY(cache.Read(keys.first()).isNull());
    QVERIFY(QFile::exists(folder + QStringLiteral("/notes.txt")));
}

// Finding a thumbnail never waits: the first look says it is coming, the store makes it on
// the worker pool and says when pictures arrived. An unreadable photo becomes a broken one.
void TestThumbnails::storeMakesInTheBackground()
{
    const QString good = write(QStringLiteral("bg-good.jpg"), photoOf(8, false));
    const QString bad = write(QStringLiteral("bg-bad.jpg"), QByteArray("\xFF\xD8 no more"));
    auto cache = std::make_shared<TThumbnailCache>();
    TThumbnailStore store(16, 1.0, cache);
    QSignalSpy arrived(&store, &TThumbnailStore::picturesArrived);
    QCOMPARE(store.Find(good).state, TThumbnailStore::State::Pending);
    QCOMPARE(store.Find(bad).state, TThumbnailStore::State::Pending);
    waitIdle(store);
    QTRY_VERIFY(arrived.count() >= 1);
    const TThumbnailStore::Look look = store.Find(good);
    QCOMPARE(look.state, TThumbnailStore::State::Ready);
    QVERIFY(upright(look.picture));
    QCOMPARE(store.Find(bad).state, TThumbnailStore::State::Broken);
    // Kept on disk under the user's cache folder, for the next opening.
    QVERIFY(!cache->Read(TThumbnailCache::Key(good, 16)).isNull());
    QVERIFY(QFile::exists(cache->FileOf(TThumbnailCache::Key(good, 16))));

    // A new order: earlier requests still running bring nothing back into it.
    store.Clear();
    QCOMPARE(store.Find(good).state, TThumbnailStore::State::Pending);
    store.Clear();
    waitIdle(store);
    QCOMPARE(store.HeldBytes(), 0);

    // A store that goes while its thumbnails are being made.
    {
        TThumbnailStore brief(16, 1.0, nullptr);
        for (int i = 0; i < 8; ++i)
            brief.Find(write(QStringLiteral("brief%1.jpg").arg(i), photoOf(1 + i, false)));
    }
    TThumbnailStore::WaitForAllJobs();
    QCoreApplication::processEvents();
}

void TestThumbnails::storeHeldWithinItsBound()
{
    TThumbnailStore store(64, 1.0, nullptr);
    const QImage picture = PhotoLikePicture(64, 48).convertToFormat(QImage::Format_RGB32);
    store.SetMemoryBound(10 * picture.sizeInBytes());
    for (int i = 0; i < 100; ++i) {
        store.Put(QStringLiteral("/photo/%1.jpg").arg(i), picture);
        QVERIFY(store.HeldBytes() <= 10 * picture.sizeInBytes() + 10 * 64);
    }
    // The latest stay.
    QCOMPARE(store.Find(QStringLiteral("/photo/99.jpg")).state, TThumbnailStore::State::Ready);
    store.Clear();
}

// Rows are deleted while their thumbnails are being made: every row still shows its own
// photo.
void TestThumbnails::deletedRowsGetNoStrangePicture()
{
    TPenFFile catalogue(QString(), 0.0, 0);
    TPhotoRater rater(catalogue);
    TOrderModel model(catalogue, rater);
    QList<TOrderItem> items;
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int i = 0; i < 4; ++i) {
        TOrderItem it;
        it.Bestand = write(QStringLiteral("row%1.jpg").arg(i),
                           WriteJpeg(SolidPicture(256, 128, uint8_t(qBlue(colours[i])), uint8_t(qGreen(colours[i])),
                                                  uint8_t(qRed(colours[i])))));
        it.Naam = OrderItemNaam(it.Bestand);
        items << it;
    }
    model.SetItems(items);
    TThumbnailStore store(16, 1.0, nullptr);
    model.SetThumbnails(&store);
    QSignalSpy arrived(&store, &TThumbnailStore::picturesArrived);
    for (int r = 0; r < 4; ++r)
        QCOMPARE(model.index(r, 0).data(TOrderModel::ThumbnailRole).toInt(), int(TOrderModel::ThumbnailPending));
    model.DeleteRows({0, 2});
    waitIdle(store);
    QTRY_VERIFY(!arrived.isEmpty());
    QCOMPARE(model.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        const QImage picture = model.index(r, 0).data(TOrderModel::ThumbnailRole).value<QImage>();
        QVERIFY(!picture.isNull());
        const QRgb want = colours[r == 0 ? 1 : 3];
        const QRgb got = middle(picture);
        QVERIFY2(std::abs(qRed(got) - qRed(want)) < 30 && std::abs(qGreen(got) - qGreen(want)) < 30
                     && std::abs(qBlue(got) - qBlue(want)) < 30,
                 qPrintable(QStringLiteral("row %1").arg(r)));
    }
    // Opening another order forgets what was held.
    model.SetItems({});
    QCOMPARE(store.HeldBytes(), 0);
}

void TestThumbnails::plainListWithoutStore()
{
    TPenFFile catalogue(QString(), 0.0, 0);
    TPhotoRater rater(catalogue);
    TOrderModel model(catalogue, rater);
    TOrderItem it;
    it.Bestand = write(QStringLiteral("plain.jpg"), WriteJpeg(SolidPicture(8, 8, 1, 2, 3)));
    it.Naam = OrderItemNaam(it.Bestand);
    model.SetItems({it});
    for (int role : {int(TOrderModel::ThumbnailRole), int(Qt::DecorationRole), int(Qt::SizeHintRole)})
        QVERIFY(!model.index(0, 0).data(role).isValid());
}

QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
