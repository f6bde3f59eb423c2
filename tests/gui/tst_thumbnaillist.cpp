// The order list with thumbnails: a picture at the left of each "Naam" cell, rows tall
// enough for it, a frame while it is being made, a broken picture for a photo that cannot be
// read; and with thumbnails switched off again, the plain list exactly.
#include "catalogue/UPenF.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/Thumbnails.h"
#include "order/TOrderModel.h"
#include "order/ThumbnailDelegate.h"
#include "order/UPhotoRater.h"

#include "JpegWriter.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

class TestThumbnailList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void picturesInTheNameCells();
    void offIsThePlainList();
    void narrowNameColumnMakesRoom();

private:
    // A list set up as the main window's.
    QTreeView *makeView(TOrderModel &model);
    QImage grab(QTreeView *view);
    QTemporaryDir m_dir;
    std::unique_ptr<TPenFFile> m_catalogue;
    std::unique_ptr<TPhotoRater> m_rater;
    std::unique_ptr<TOrderModel> m_model;
    QList<QTreeView *> m_views;
};

void TestThumbnailList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
}

void TestThumbnailList::init()
{
    m_catalogue = std::make_unique<TPenFFile>(QString(), 0.0, 0);
    m_rater = std::make_unique<TPhotoRater>(*m_catalogue);
    m_model = std::make_unique<TOrderModel>(*m_catalogue, *m_rater);
    QList<TOrderItem> items;
    const QRgb colours[3] = {qRgb(230, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 230)};
    for (int i = 0; i < 4; ++i) {
        TOrderItem it;
        it.Bestand = m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(4711 + i));
        if (i < 3)
            WriteFile(it.Bestand, WriteJpeg(SolidPicture(i == 1 ? 480 : 640, i == 1 ? 640 : 480, uint8_t(qBlue(colours[i])),
                                                         uint8_t(qGreen(colours[i])), uint8_t(qRed(colours[i])))));
        else
            WriteFile(it.Bestand, QByteArray("\xFF\xD8 damaged"));
        it.Naam = OrderItemNaam(it.Bestand);
        it.Formaat = QStringLiteral("10 x 15");
        items << it;
    }
    m_model->SetItems(items);
}

void TestThumbnailList::cleanup()
{
    qDeleteAll(m_views);
    m_views.clear();
    m_model.reset();
}

QTreeView *TestThumbnailList::makeView(TOrderModel &model)
{
    auto *view = new QTreeView;
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->setModel(&model);
    view->resize(600, 400);
    view->setColumnWidth(0, 200);
    view->show();
    m_views << view;
    return view;
}

QImage TestThumbnailList::grab(QTreeView *view)
{
    QCoreApplication::processEvents();
    return view->viewport()->grab().toImage();
}

void TestThumbnailList::picturesInTheNameCells()
{
    QTreeView *view = makeView(*m_model);
    const int plainHeight = view->visualRect(m_model->index(0, 0)).height();
    TOrderListThumbnails thumbnails(view, m_model.get());
    thumbnails.SetShown(true);
    QVERIFY(thumbnails.IsShown());
    const QRect row0 = view->visualRect(m_model->index(0, 0));
    QVERIFY(row0.height() >= ThumbnailSide + 2 * TThumbnailDelegate::Margin);
    QVERIFY(row0.height() > plainHeight);
    // Other columns keep their texts.
    QCOMPARE(m_model->index(0, TOrderModel::ColAantal).data().toString(), QStringLiteral("1"));

    // First the frames, then the pictures, without the list waiting for them.
    QCOMPARE(m_model->index(0, 0).data(TOrderModel::ThumbnailRole).toInt(), int(TOrderModel::ThumbnailPending));
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.Store()->Busy() == 0, 20000);
    QImage shot = grab(view);
    const qreal ratio = shot.devicePixelRatio();
    auto at = [&](int row, int dx) {
        const QRect r = view->visualRect(m_model->index(row, 0));
        return shot.pixel(int((r.left() + TThumbnailDelegate::Margin + dx) * ratio), int(r.center().y() * ratio));
    };
    // Landscape red, portrait green, landscape blue, centred in their squares.
    QVERIFY(qRed(at(0, ThumbnailSide / 2)) > 180);
    QVERIFY(qGreen(at(1, ThumbnailSide / 2)) > 150);
    QVERIFY(qBlue(at(2, ThumbnailSide / 2)) > 180);
    // The portrait picture is narrower than its square: left of it the row's background.
    QVERIFY(qGreen(at(1, 2)) < 150 || qRed(at(1, 2)) > 150);
    // The damaged photo: the broken sign, not a picture.
    QCOMPARE(m_model->index(3, 0).data(TOrderModel::ThumbnailRole).toInt(), int(TOrderModel::ThumbnailBroken));
    // The broken sign carries a red cross at its top right.
    QImage broken(ThumbnailSide, ThumbnailSide, QImage::Format_ARGB32);
    broken.fill(Qt::white);
    {
        QPainter p(&broken);
        TThumbnailDelegate::PaintBroken(p, broken.rect());
    }
    QVERIFY(qRed(broken.pixel(broken.width() - 13, 14)) > 150);
}

// Switched off, the list is the plain one again, pixel for pixel.
void TestThumbnailList::offIsThePlainList()
{
    QTreeView *plain = makeView(*m_model);
    const QImage before = grab(plain);
    TOrderListThumbnails thumbnails(plain, m_model.get());
    thumbnails.SetShown(true);
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.Store()->Busy() == 0, 20000);
    QVERIFY(grab(plain) != before);
    thumbnails.SetShown(false);
    QVERIFY(!plain->itemDelegateForColumn(0));
    QVERIFY(!m_model->index(0, 0).data(TOrderModel::ThumbnailRole).isValid());
    QCOMPARE(grab(plain), before);
    // And on again.
    thumbnails.SetShown(true);
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.Store()->Busy() == 0, 20000);
    QVERIFY(grab(plain) != before);
}

// A Naam column too narrow for a picture and a name is widened while pictures are shown,
// and gets its width back when they are switched off, unless the user changed it meanwhile.
void TestThumbnailList::narrowNameColumnMakesRoom()
{
    QTreeView *view = makeView(*m_model);
    view->setColumnWidth(0, 100);
    TOrderListThumbnails thumbnails(view, m_model.get());
    thumbnails.SetShown(true);
    const int wide = view->columnWidth(0);
    QVERIFY(wide > 100 + ThumbnailSide);
    thumbnails.SetShown(false);
    QCOMPARE(view->columnWidth(0), 100);
    thumbnails.SetShown(true);
    view->setColumnWidth(0, wide + 30);
    thumbnails.SetShown(false);
    QCOMPARE(view->columnWidth(0), wide + 30);
    // Wide enough already: left alone.
    thumbnails.SetShown(true);
    QCOMPARE(view->columnWidth(0), wide + 30);
}

QTEST_MAIN(TestThumbnailList)
#include "tst_thumbnaillist.moc"
