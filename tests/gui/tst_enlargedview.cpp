// The enlarged view driven as a user does it, on an order model with generated photos. The
// window runs through Execute; the modal run is replaced by a queued handler (TModal), so no
// test waits on a modal loop.
#include "AddressSpaceLimit.h"
#include "CatalogueFixture.h"
#include "GuiTestHelpers.h"
#include "ExifBytes.h"
#include "JpegWriter.h"
#include "app/Prompts.h"
#include "app/UpDown.h"
#include "dialogs/DialogKit.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PictureArea.h"
#include "imaging/PreviewRotation.h"
#include "imaging/PrintAreaMask.h"
#include "imaging/UBitmapFunctions.h"
#include "imaging/UEnlargedView.h"
#include "order/TOrderModel.h"
#include "order/UPhotoRater.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Buckets for the quarter colours; anything that is not clearly one of the four becomes Other, so
// a blurred or wrong pixel fails a comparison instead of passing.
enum TColour { Red, Green, Blue, Yellow, Other };

// The colour a pixel of a quarter of the test photo comes back as, after JPEG's losses.
TColour ColourAt(const QImage &picture, int x, int y)
{
    const QColor c = picture.pixelColor(x, y);
    // The thresholds are wide (above 180 and below 80), so JPEG's colour loss does not move a
    // pixel out of its quarter's bucket.
    const auto high = [](int v) { return v > 180; };
    const auto low = [](int v) { return v < 80; };
    if (high(c.red()) && low(c.green()) && low(c.blue()))
        return Red;
    if (low(c.red()) && high(c.green()) && low(c.blue()))
        return Green;
    if (low(c.red()) && low(c.green()) && high(c.blue()))
        return Blue;
    // Yellow is the only case with two high channels: red and green high, blue low.
    if (high(c.red()) && high(c.green()) && low(c.blue()))
        return Yellow;
    return Other;
}

// Top-left, top-right, bottom-left, bottom-right, a few pixels in from each corner.
QList<TColour> Corners(const QImage &picture)
{
    // For the 160 x 120 photo r = 155 and b = 115, which is four pixels in from the right and
    // bottom edges, matching the 4 used for left and top.
    const int r = picture.width() - 5, b = picture.height() - 5;
    return {ColourAt(picture, 4, 4), ColourAt(picture, r, 4), ColourAt(picture, 4, b), ColourAt(picture, r, b)};
}

// 160 x 120, quarters red, green (top), blue, yellow (bottom).
QImage QuartersPicture()
{
    QImage p(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // The quarters split at x = 80 and y = 60, so each corner sample lies well inside one
            // quarter.
            const bool right = x >= 80, bottom = y >= 60;
            p.setPixelColor(x, y, !bottom ? (right ? QColor(0, 255, 0) : QColor(255, 0, 0))
                                          : (right ? QColor(255, 255, 0) : QColor(0, 0, 255)));
        }
    return p;
}

bool IsWhiteRow(const QImage &picture, int y)
{
    // Samples every seventh column and needs pure white, which is what the print-area mask paints;
    // a shaded or compressed bar would fail.
    for (int x = 0; x < picture.width(); x += 7)
        if (picture.pixelColor(x, y) != QColor(Qt::white))
            return false;
    return true;
}

bool IsGrey(const QImage &picture, int x, int y)
{
    const QColor c = picture.pixelColor(x, y);
    // Needs exact equality of the three channels, so a sepia or coloured pixel is never taken for
    // grey.
    return c.red() == c.green() && c.green() == c.blue();
}

// The window title is compared against this name, with " - " and the item name added while a photo
// is shown.
QString ProgramName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

} // namespace

// Drives TEnlargedViewForm through TModal handlers on an order model built over a small catalogue
// of three formats. Each test fills the model, then run() queues a handler that acts as the user
// inside Execute and closes with Escape.
class TestEnlargedView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsBeforeAndAfterShowing();
    void navigation_data();
    void navigation();
    void oneItemDoesNothing();
    void cancelAfterOnlyNavigating();
    void countChange_data();
    void countChange();
    void countFieldRefusesLetters();
    void emptyCountFieldPutsBackOne();
    void finishChangeKeepsRotation();
    void rotationShowsColoursUntilFinishChanges();
    void formatChangeKeepsRating();
    void formatWithoutPaperChoiceTakesGlossy();
    void eighthResolutionReloadsWithMask();
    void rotation_data();
    void rotation();
    void rotationProgressAndCursor();
    void fourTurnsAndNavigationGiveTheOriginal();
    void missingPhotoShowsBlank();
    void rotatePreviewForTheMainWindow();
    void rotationWithoutMemoryKeepsPicture();
    void decodingProgress();
    void minimumSize();
    void photosShownUpright_data();
    void photosShownUpright();
    void largePictureSampledBeforePainting_data();
    void largePictureSampledBeforePainting();

private:
    using Drive = std::function<void(TEnlargedViewForm &)>;
    // Runs the view on the model from `selected`; `drive` acts as the user, then the window is
    // closed with Escape.
    int run(int selected, const Drive &drive);
    // Replaces the model's items with n copies named foto01, foto02 and so on, all using the same
    // file and format.
    void addItems(int n, const QString &bestand, const QString &formaat);
    // Every item gets count 3, quality 2 and length 15; later tests check that these survive edits
    // and navigation.
    TOrderItem item(const QString &naam, const QString &bestand, const QString &formaat) const;

    // Holds both generated photos for the whole test case; initTestCase writes them once.
    QTemporaryDir m_dir;
    QString m_quarters;   // 160 x 120 quarters photo
    QString m_solid;      // 1600 x 1200 of one colour
    std::unique_ptr<TPenFFile> m_catalogue;
    std::unique_ptr<TPhotoRater> m_rater;
    std::unique_ptr<TOrderModel> m_model;
    // Remade by each init, so no test sees controls or state left by another.
    std::unique_ptr<TEnlargedViewForm> m_form;
};

void TestEnlargedView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_quarters = m_dir.filePath(QStringLiteral("kwartieren.jpg"));
    m_solid = m_dir.filePath(QStringLiteral("effen.jpg"));
    // The quarters photo is small, so a quarter turn or a decode is fast and corner colours can be
    // compared.
    QVERIFY(WriteFile(m_quarters, WriteJpeg(QuartersPicture(), {TJpegKind::Colour, false, false, 95, 1, 1})));
    // The large solid photo is the one the mask-bar, progress and reduced-resolution tests use.
    QVERIFY(WriteFile(m_solid, WriteJpeg(SolidPicture(1600, 1200, 160, 90, 40))));
}

void TestEnlargedView::init()
{
    TMessageBox::setTesting(true);
    TMessageBox::clearShown();
    m_catalogue = std::make_unique<TPenFFile>(QString(), 0, 0);
    // The three formats, in this order, become combo entries 0, 1 and 2 for chooseEntry. 13x18 is
    // the one the tests treat as offering glossy paper only, and Vrij the one that gets no bars.
    m_catalogue->AddFormat(MakeFormat(QStringLiteral("10x15"), 10, 15, true, {{1, 29}}));
    m_catalogue->AddFormat(MakeFormat(QStringLiteral("13x18"), 13, 18, false, {{1, 59}}));
    m_catalogue->AddFormat(MakeFormat(QStringLiteral("Vrij"), 10, 0, true, {{1, 49}}));
    // The model is built on the catalogue and the rater, so both are made before it.
    m_rater = std::make_unique<TPhotoRater>(*m_catalogue);
    m_model = std::make_unique<TOrderModel>(*m_catalogue, *m_rater);
    m_form = std::make_unique<TEnlargedViewForm>();
}

void TestEnlargedView::cleanup()
{
    // The form is destroyed before the model it ran on. The catalogue and the rater stay until the
    // next init replaces them.
    m_form.reset();
    m_model.reset();
    TModal::ClearHandlers();
}

TOrderItem TestEnlargedView::item(const QString &naam, const QString &bestand, const QString &formaat) const
{
    TOrderItem i;
    i.Naam = naam;
    i.Bestand = bestand;
    i.Formaat = formaat;
    i.Aantal = 3;
    i.Kwaliteit = 2;
    i.Lengte = 15.0;
    return i;
}

void TestEnlargedView::addItems(int n, const QString &bestand, const QString &formaat)
{
    QList<TOrderItem> items;
    for (int k = 0; k < n; ++k)
        items << item(QStringLiteral("foto%1").arg(k + 1, 2, 10, QLatin1Char('0')), bestand, formaat);
    m_model->SetItems(items);
}

int TestEnlargedView::run(int selected, const Drive &drive)
{
    // drive is captured by reference; that is valid only because Execute runs the handler before
    // run returns.
    TModal::SetNextHandler([&drive](QDialog &dialog) {
        drive(static_cast<TEnlargedViewForm &>(dialog));
        // After driving, Escape closes the window. The tests expect Accepted when the model was
        // edited and Rejected when it was not, even though Escape closes it both times.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    return m_form->Execute(*m_model, *m_catalogue, selected);
}

void TestEnlargedView::controlsBeforeAndAfterShowing()
{
    // Before Execute has a model, each of these controls is disabled; inside Execute each of them
    // is enabled.
    const char *names[] = {"CbxFullResolution", "BtnLinksom", "BtnRechtsom", "RgpAfwerking", "RgpGlans", "LedAantal",
                           "UpDownAantal", "CbxFormaat", "BtnHome", "BtnFastPrevious", "BtnPrevious", "BtnNext",
                           "BtnFastNext", "BtnEnd"};
    for (const char *name : names)
        QVERIFY2(!control<QWidget>(m_form.get(), name)->isEnabled(), name);
    QCOMPARE(m_form->windowTitle(), ProgramName());
    QVERIFY(control<QCheckBox>(m_form.get(), "CbxFullResolution")->isChecked());
    QCOMPARE(control<QCheckBox>(m_form.get(), "CbxFullResolution")->text(), QStringLiteral("&Volledige resolutie"));
    QCOMPARE(control<QLineEdit>(m_form.get(), "LedAantal")->text(), QStringLiteral("1"));
    // A limit of three characters keeps typed counts at 999 or below.
    QCOMPARE(control<QLineEdit>(m_form.get(), "LedAantal")->maxLength(), 3);

    addItems(3, m_quarters, QStringLiteral("10x15"));
    run(1, [&](TEnlargedViewForm &f) {
        for (const char *name : names)
            QVERIFY2(control<QWidget>(&f, name)->isEnabled(), name);
        // Both bars are hidden once loading has finished.
        QVERIFY(!control<QProgressBar>(&f, "ProgressBar")->isVisible());
        QVERIFY(!control<QProgressBar>(&f, "ImageProgressBar")->isVisible());
        // Index 1 is shown as foto02 in the title and as 2/3 in the index label.
        QCOMPARE(f.windowTitle(), ProgramName() + QStringLiteral(" - foto02"));
        QCOMPARE(control<QLabel>(&f, "LblIndex")->text(), QStringLiteral("2/3"));
        const QStringList formats{QStringLiteral("10x15"), QStringLiteral("13x18"), QStringLiteral("Vrij")};
        auto *box = control<QComboBox>(&f, "CbxFormaat");
        QCOMPARE(box->count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(box->itemText(i), formats[i]);
        QCOMPARE(box->currentText(), QStringLiteral("10x15"));
        QCOMPARE(controlsWithoutName(&f), QStringList());
        // Every control is reached with Tab.
        QSet<QString> reached;
        // The window must be active so that Tab really moves focus; otherwise focusWidget() can be
        // null.
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        control<QWidget>(&f, "CbxFullResolution")->setFocus();
        // Stops after 20 steps or when focus is lost; the set only records which controls were
        // reached, in whatever order.
        for (int i = 0; i < 20 && QApplication::focusWidget(); ++i) {
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The radio groups and the up-down buttons are not in this list; only these controls are
        // required to take focus.
        for (const char *name : {"CbxFullResolution", "BtnLinksom", "BtnRechtsom", "LedAantal", "CbxFormaat", "BtnHome",
                                 "BtnFastPrevious", "BtnPrevious", "BtnNext", "BtnFastNext", "BtnEnd"})
            QVERIFY2(reached.contains(QLatin1String(name)), name);
    });
}

void TestEnlargedView::navigation_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QList<int>>("indexes");  // after each button
    // Fast steps move five items: 4 goes to 9, then 14 is clamped to the last index, 11, and stays
    // there.
    QTest::newRow("fast next from the fifth") << 4 << QStringList{"BtnFastNext", "BtnFastNext", "BtnFastNext"}
                                              << QList<int>{9, 11, 11};
    // Backwards from 11: 6, then 1, then -4 clamped to 0, which stays at 0.
    QTest::newRow("fast previous from the last") << 11 << QStringList{"BtnFastPrevious", "BtnFastPrevious", "BtnFastPrevious", "BtnFastPrevious"}
                                                 << QList<int>{6, 1, 0, 0};
    // From 7, a fast step to 12 would pass the end, so it lands on 11.
    QTest::newRow("fast next just before the end") << 7 << QStringList{"BtnFastNext"} << QList<int>{11};
    // From 6, five steps reach 11 exactly.
    QTest::newRow("fast next five before the end") << 6 << QStringList{"BtnFastNext"} << QList<int>{11};
    QTest::newRow("one step each way") << 0 << QStringList{"BtnPrevious", "BtnNext", "BtnNext", "BtnPrevious"}
                                       << QList<int>{0, 1, 2, 1};
    // Next at the last item and Home or Previous at the first leave the index unchanged.
    QTest::newRow("ends") << 5 << QStringList{"BtnEnd", "BtnNext", "BtnEnd", "BtnHome", "BtnHome", "BtnPrevious"}
                          << QList<int>{11, 11, 11, 0, 0, 0};
}

void TestEnlargedView::navigation()
{
    QFETCH(int, start);
    QFETCH(QStringList, buttons);
    QFETCH(QList<int>, indexes);
    addItems(12, m_quarters, QStringLiteral("Vrij"));
    const int result = run(start, [&](TEnlargedViewForm &f) {
        QCOMPARE(f.CurrentIndex(), start);
        for (int k = 0; k < buttons.size(); ++k) {
            clickButton(&f, buttons[k].toLatin1().constData());
            const int expected = indexes[k];
            QCOMPARE(f.CurrentIndex(), expected);
            // The index label counts from one, so index 11 reads "12/12".
            QCOMPARE(control<QLabel>(&f, "LblIndex")->text(), QStringLiteral("%1/12").arg(expected + 1));
            QCOMPARE(f.windowTitle(), ProgramName() + QStringLiteral(" - foto%1").arg(expected + 1, 2, 10, QLatin1Char('0')));
        }
    });
    // Only navigating leaves nothing edited, so Escape gives Rejected.
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestEnlargedView::oneItemDoesNothing()
{
    addItems(1, m_quarters, QStringLiteral("Vrij"));
    run(0, [&](TEnlargedViewForm &f) {
        QCOMPARE(control<QLabel>(&f, "LblIndex")->text(), QStringLiteral("1/1"));
        // A turned picture would be reloaded by any button that moved.
        clickButton(&f, "BtnRechtsom");
        const QImage turned = f.Picture();
        for (const char *b : {"BtnHome", "BtnFastPrevious", "BtnPrevious", "BtnNext", "BtnFastNext", "BtnEnd"}) {
            clickButton(&f, b);
            QCOMPARE(f.CurrentIndex(), 0);
            QCOMPARE(control<QLabel>(&f, "LblIndex")->text(), QStringLiteral("1/1"));
            QCOMPARE(f.Picture(), turned);
        }
    });
}

void TestEnlargedView::cancelAfterOnlyNavigating()
{
    addItems(12, m_quarters, QStringLiteral("10x15"));
    // Items of differing counts, papers and finishes: showing them fills the controls, which
    // must not count as editing.
    for (int r = 0; r < 12; ++r) {
        // Each item gets its own count (r + 1), gloss (alternating 0 and 1) and finish (cycling 0,
        // 1, 2), so every move changes what the controls show.
        TOrderItem i = m_model->Item(r);
        i.Aantal = uint16_t(r + 1);
        i.Glans = r % 2;
        i.Afwerking = TAfwerking(r % 3);
        m_model->SetItem(r, i);
    }
    const QList<TOrderItem> before = m_model->Items();
    const int result = run(0, [&](TEnlargedViewForm &f) {
        for (const char *b : {"BtnNext", "BtnFastNext", "BtnEnd", "BtnPrevious", "BtnHome"})
            clickButton(&f, b);
        // Switching the resolution reloads the picture and is not counted as an edit either.
        clickChoice(f.CbxFullResolution);
        QVERIFY(!f.Changed());
    });
    QCOMPARE(result, int(QDialog::Rejected));
    // Items compare equal field by field, so any value written back by filling the controls would
    // fail here.
    QCOMPARE(m_model->Items(), before);
}

void TestEnlargedView::countChange_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("startCount");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("result");
    QTest::newRow("typed") << "type 25" << 3 << 25 << int(QDialog::Accepted);
    QTest::newRow("arrow up") << "up" << 3 << 4 << int(QDialog::Accepted);
    QTest::newRow("arrow down") << "down" << 3 << 2 << int(QDialog::Accepted);
    // The count does not go below one. With nothing changed, the result is Rejected.
    QTest::newRow("arrow down at one is refused") << "down" << 1 << 1 << int(QDialog::Rejected);
    // The count does not go above 999, the three-digit limit of the field.
    QTest::newRow("arrow up at 999 is refused") << "up" << 999 << 999 << int(QDialog::Rejected);
    // A typed zero is not taken as a count; the item keeps 3 and the window reports no edit.
    QTest::newRow("zero typed keeps the count") << "type 0" << 3 << 3 << int(QDialog::Rejected);
}

void TestEnlargedView::countChange()
{
    QFETCH(QString, way);
    QFETCH(int, startCount);
    QFETCH(int, count);
    QFETCH(int, result);
    // Item 2 is the one shown; the others keep their counts so that the check after the run can
    // see that only the shown item changed.
    addItems(4, m_quarters, QStringLiteral("10x15"));
    TOrderItem shown = m_model->Item(2);
    shown.Aantal = uint16_t(startCount);
    m_model->SetItem(2, shown);
    const QList<TOrderItem> before = m_model->Items();
    const int r = run(2, [&](TEnlargedViewForm &f) {
        QCOMPARE(f.LedAantal->text(), QString::number(startCount));
        if (way.startsWith(QLatin1String("type "))) {
            f.LedAantal->setFocus();
            f.LedAantal->selectAll();
            // way.mid(5) removes "type ", leaving the digits to type over the selected text.
            QTest::keyClicks(f.LedAantal, way.mid(5));
        } else {
            QTest::mouseClick(way == QLatin1String("up") ? f.UpDownAantal->upButton() : f.UpDownAantal->downButton(),
                              Qt::LeftButton);
        }
        // The up-down position follows the field, for typed input as well as arrow clicks.
        QCOMPARE(f.UpDownAantal->position(), count);
    });
    QCOMPARE(r, result);
    QCOMPARE(int(m_model->Item(2).Aantal), count);
    // Rows 0, 1 and 3 must be exactly as before: the count applies to the shown item only.
    for (int row : {0, 1, 3})
        QCOMPARE(m_model->Item(row), before[row]);
}

void TestEnlargedView::countFieldRefusesLetters()
{
    addItems(1, m_quarters, QStringLiteral("10x15"));
    run(0, [&](TEnlargedViewForm &f) {
        f.LedAantal->setFocus();
        f.LedAantal->selectAll();
        // Only the digit survives; letters, the point and the minus are refused one key at a time.
        QTest::keyClicks(f.LedAantal, QStringLiteral("a7b.-"));
        QCOMPARE(f.LedAantal->text(), QStringLiteral("7"));
        // Pasted text that is not a number is refused too.
        QGuiApplication::clipboard()->setText(QStringLiteral("x2"));
        f.LedAantal->selectAll();
        f.LedAantal->paste();
        // A pasted text that is not a number leaves the old "7" in place, instead of keeping just
        // its digit.
        QCOMPARE(f.LedAantal->text(), QStringLiteral("7"));
    });
    // The typed 7 reached the model without the field being left.
    QCOMPARE(int(m_model->Item(0).Aantal), 7);
}

void TestEnlargedView::emptyCountFieldPutsBackOne()
{
    addItems(2, m_quarters, QStringLiteral("10x15"));
    const int result = run(0, [&](TEnlargedViewForm &f) {
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.LedAantal->setFocus();
        f.LedAantal->selectAll();
        // One Backspace over the selected "3" empties the field.
        QTest::keyClick(f.LedAantal, Qt::Key_Backspace);
        QCOMPARE(f.LedAantal->text(), QString());
        // An empty field is not written to the model, so the item keeps its count of 3 until focus
        // leaves.
        QCOMPARE(int(m_model->Item(0).Aantal), 3);  // no count while the field is empty
        f.CbxFormaat->setFocus();  // leaving the field
        // Leaving the empty field puts back "1", and that value is then stored.
        QCOMPARE(f.LedAantal->text(), QStringLiteral("1"));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(int(m_model->Item(0).Aantal), 1);
    // The item that was not shown keeps its count.
    QCOMPARE(int(m_model->Item(1).Aantal), 3);
}

void TestEnlargedView::finishChangeKeepsRotation()
{
    addItems(2, m_quarters, QStringLiteral("Vrij"));
    const int result = run(0, [&](TEnlargedViewForm &f) {
        clickButton(&f, "BtnRechtsom");
        const QImage turned = f.Picture();
        // The 160 x 120 quarters photo turned a quarter becomes 120 x 160.
        QCOMPARE(turned.size(), QSize(120, 160));
        // Button id 2 in the finish group is the one stored as Afwerking 2.
        clickChoice(f.AfwerkingGroup->button(2));  // "Bruintoon"
        QCOMPARE(f.Picture(), turned);  // the picture itself stays in colour
        const QImage &shown = f.ShownPicture();
        QCOMPARE(shown.size(), QSize(120, 160));
        // Sepia: grey, then red +37 and blue -10.
        const QColor c = shown.pixelColor(20, 20);
        // Taken at (20, 20) in the turned picture, well inside one quarter, so the channel gaps
        // come from the finish alone.
        QVERIFY(c.red() > c.green() && c.green() > c.blue());
        QCOMPARE(c.red() - c.green(), 37);
        QCOMPARE(c.green() - c.blue(), 10);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // Only the shown item takes the new finish; the other keeps its 0.
    QCOMPARE(int(m_model->Item(0).Afwerking), 2);
    QCOMPARE(int(m_model->Item(1).Afwerking), 0);
}

void TestEnlargedView::rotationShowsColoursUntilFinishChanges()
{
    addItems(1, m_quarters, QStringLiteral("Vrij"));
    TOrderItem grey = m_model->Item(0);
    // The item starts with the black-and-white finish, which the finish group shows as id 1.
    grey.Afwerking = AfwerkingZwartWit;
    m_model->SetItem(0, grey);
    run(0, [&](TEnlargedViewForm &f) {
        QVERIFY(IsGrey(f.ShownPicture(), 10, 10));
        QCOMPARE(f.AfwerkingGroup->checkedId(), 1);
        clickButton(&f, "BtnLinksom");
        // After the turn the shown picture is in colour again and its corners are those of a
        // counter-clockwise turn.
        QCOMPARE(Corners(f.ShownPicture()), (QList<TColour>{Green, Yellow, Red, Blue}));
        // Clicking the checked button again applies the finish to the turned picture once more.
        clickChoice(f.AfwerkingGroup->button(1));  // chosen again: the finish follows once more
        QVERIFY(IsGrey(f.ShownPicture(), 10, 10));
        QCOMPARE(f.ShownPicture().size(), QSize(120, 160));
        // Choosing the same finish the item already has does not count as a change.
        QVERIFY(!f.Changed());
    });
}

void TestEnlargedView::formatChangeKeepsRating()
{
    addItems(2, m_solid, QStringLiteral("10x15"));
    const int result = run(1, [&](TEnlargedViewForm &f) {
        // 1600 x 1200 under 10 x 15: bars of 67 and 66 rows.
        QVERIFY(IsWhiteRow(f.ShownPicture(), 66));
        QVERIFY(!IsWhiteRow(f.ShownPicture(), 67));
        // Entry 1 is 13x18, the second format in the catalogue.
        chooseEntry(f.CbxFormaat, 1);  // 13x18
        QCOMPARE(f.CbxFormaat->currentText(), QStringLiteral("13x18"));
        // 13 x 18: H x r = 1661.5 > 1600, c = (1201 - 1601 x 13 / 18) / 2 = 22.36: rows 0-22.
        QVERIFY(IsWhiteRow(f.ShownPicture(), 22));
        QVERIFY(!IsWhiteRow(f.ShownPicture(), 23));
        QVERIFY(!IsWhiteRow(f.ShownPicture(), 66));
        // Entry 2 is Vrij, with no fixed paper size, so no rows are masked.
        chooseEntry(f.CbxFormaat, 2);  // a free length: no bars
        QVERIFY(!IsWhiteRow(f.ShownPicture(), 0));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // Changing format replaces Formaat only; the rated quality and the length stay as item() set
    // them.
    const TOrderItem changed = m_model->Item(1);
    QCOMPARE(changed.Formaat, QStringLiteral("Vrij"));
    QCOMPARE(int(changed.Kwaliteit), 2);
    QCOMPARE(changed.Lengte, 15.0);
    QCOMPARE(m_model->Item(0).Formaat, QStringLiteral("10x15"));
}

void TestEnlargedView::formatWithoutPaperChoiceTakesGlossy()
{
    addItems(1, m_quarters, QStringLiteral("10x15"));
    run(0, [&](TEnlargedViewForm &f) {
        // Button 1 of the gloss group stores 0 in Glans, and button 0 stores 1; the ids and the
        // stored values run opposite.
        clickChoice(f.GlansGroup->button(1));  // "Mat", offered by 10x15
        QCOMPARE(int(m_model->Item(0).Glans), 0);
        // 13x18 offers no paper choice, so the item is set to Glans 1 and button 0 is checked.
        chooseEntry(f.CbxFormaat, 1);  // 13x18 has glossy paper only
        QCOMPARE(int(m_model->Item(0).Glans), 1);
        QCOMPARE(f.GlansGroup->checkedId(), 0);
        // Under 13x18 clicking button 1 is undone: the model stays at 1 and button 0 stays
        // checked.
        clickChoice(f.GlansGroup->button(1));
        QCOMPARE(int(m_model->Item(0).Glans), 1);
        QCOMPARE(f.GlansGroup->checkedId(), 0);
    });
}

void TestEnlargedView::eighthResolutionReloadsWithMask()
{
    addItems(1, m_solid, QStringLiteral("10x15"));
    run(0, [&](TEnlargedViewForm &f) {
        QCOMPARE(f.Picture().size(), QSize(1600, 1200));
        const QImage &full = f.ShownPicture();
        // Rows 0-66 and 1134-1199 (the main window's rounding would stop at 65).
        QVERIFY(IsWhiteRow(full, 0));
        // Row 66 is still bar and row 67 is picture, which matches the 67-row bar of
        // formatChangeKeepsRating.
        QVERIFY(IsWhiteRow(full, 66));
        QVERIFY(!IsWhiteRow(full, 67));
        QVERIFY(!IsWhiteRow(full, 1133));
        QVERIFY(IsWhiteRow(full, 1134));
        QVERIFY(IsWhiteRow(full, 1199));
        // The turn is checked here so that the reload below can be seen to drop it.
        clickButton(&f, "BtnRechtsom");
        QCOMPARE(f.Picture().size(), QSize(1200, 1600));

        // Unchecking full resolution reloads at one eighth: 1600 / 8 = 200 and 1200 / 8 = 150,
        // upright again, because the reload discards the turn.
        clickChoice(f.CbxFullResolution);
        QVERIFY(!f.CbxFullResolution->isChecked());
        // 200 x 150: c = (151 - 201 x 10 / 15) / 2 = 8.5: rows 0-8 and from round(142.5) = 142.
        QCOMPARE(f.Picture().size(), QSize(200, 150));
        const QImage &small = f.ShownPicture();
        QCOMPARE(small.size(), QSize(200, 150));
        QVERIFY(IsWhiteRow(small, 8));
        QVERIFY(!IsWhiteRow(small, 9));
        QVERIFY(!IsWhiteRow(small, 141));
        QVERIFY(IsWhiteRow(small, 142));
        QVERIFY(IsWhiteRow(small, 149));

        // Checking again reloads at full size and upright, 1600 x 1200 and not 1200 x 1600.
        clickChoice(f.CbxFullResolution);
        QCOMPARE(f.Picture().size(), QSize(1600, 1200));
        // Resolution switches and turns are for viewing only and leave the item unedited.
        QVERIFY(!f.Changed());
    });
}

void TestEnlargedView::rotation_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QSize>("size");
    // Stored as ints because the data column needs a registered type; the test converts the
    // TColour values from Corners to compare them.
    QTest::addColumn<QList<int>>("corners");  // top-left, top-right, bottom-left, bottom-right
    // A clockwise turn moves each quarter one corner onward. Red goes from top-left to top-right
    // and blue from bottom-left to top-left, giving Blue, Red, Yellow, Green.
    QTest::newRow("clockwise") << QStringList{"BtnRechtsom"} << QSize(120, 160) << QList<int>{Blue, Red, Yellow, Green};
    QTest::newRow("counter-clockwise") << QStringList{"BtnLinksom"} << QSize(120, 160) << QList<int>{Green, Yellow, Red, Blue};
    // Two clockwise turns swap opposite corners: red goes to bottom-right and yellow to top-left.
    QTest::newRow("half turn") << QStringList{"BtnRechtsom", "BtnRechtsom"} << QSize(160, 120)
                               << QList<int>{Yellow, Blue, Green, Red};
    QTest::newRow("there and back") << QStringList{"BtnRechtsom", "BtnLinksom"} << QSize(160, 120)
                                    << QList<int>{Red, Green, Blue, Yellow};
}

void TestEnlargedView::rotation()
{
    QFETCH(QStringList, buttons);
    QFETCH(QSize, size);
    QFETCH(QList<int>, corners);
    addItems(1, m_quarters, QStringLiteral("Vrij"));
    const QList<TOrderItem> before = m_model->Items();
    const int result = run(0, [&](TEnlargedViewForm &f) {
        // Before any turn, the shown corners are the photo's own: red, green, blue, yellow.
        QCOMPARE(Corners(f.ShownPicture()), (QList<TColour>{Red, Green, Blue, Yellow}));
        for (const QString &b : buttons)
            clickButton(&f, b.toLatin1().constData());
        QCOMPARE(f.Picture().size(), size);
        QList<int> seen;
        for (TColour c : Corners(f.ShownPicture()))
            seen << c;
        QCOMPARE(seen, corners);
        // With Vrij there is no mask and with no finish set the shown picture keeps its colours,
        // so its corners match the turned picture's.
        QCOMPARE(Corners(f.Picture()), Corners(f.ShownPicture()));
    });
    // Turning is for viewing only.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(m_model->Items(), before);
}

void TestEnlargedView::rotationProgressAndCursor()
{
    addItems(1, m_solid, QStringLiteral("10x15"));
    run(0, [&](TEnlargedViewForm &f) {
        QList<int> values;
        QList<bool> visible;
        QList<Qt::CursorShape> cursors;
        // Records the bar's visibility and the image's cursor as each progress value arrives, to
        // check what the user sees during the turn.
        connect(f.ProgressBar, &QProgressBar::valueChanged, &f, [&](int v) {
            values << v;
            visible << f.ProgressBar->isVisible();
            cursors << f.Image->cursor().shape();
        });
        clickButton(&f, "BtnLinksom");
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.first(), 0);
        QCOMPARE(values.last(), 100);
        // The progress may repeat a value but must never go back.
        for (int k = 1; k < values.size(); ++k)
            QVERIFY(values[k] >= values[k - 1]);
        QVERIFY(visible.first());
        // The wait cursor is already set when the first value arrives.
        QVERIFY(cursors.first() == Qt::WaitCursor);
        QVERIFY(!f.ProgressBar->isVisible());
        // WA_SetCursor false means the wait cursor was removed, not replaced by another set
        // cursor.
        QVERIFY(!f.Image->testAttribute(Qt::WA_SetCursor));
        // The mask follows the turned picture: 1200 x 1600 under 10 x 15 has W x r = 1800 > H,
        // so columns: c = (1200 - 1600 x 10 / 15) / 2 = 66.67, columns 0-66 and 1133-1199.
        const QImage &shown = f.ShownPicture();
        // The shown picture is turned with the photo, 1200 wide and 1600 high, and its bars are
        // now columns.
        QCOMPARE(shown.size(), QSize(1200, 1600));
        QCOMPARE(shown.pixelColor(66, 800), QColor(Qt::white));
        QVERIFY(shown.pixelColor(67, 800) != QColor(Qt::white));
        QVERIFY(shown.pixelColor(1132, 800) != QColor(Qt::white));
        QCOMPARE(shown.pixelColor(1133, 800), QColor(Qt::white));
    });
}

void TestEnlargedView::fourTurnsAndNavigationGiveTheOriginal()
{
    addItems(2, m_quarters, QStringLiteral("Vrij"));
    // The file is decoded directly, for an exact reference to compare the view's picture against.
    const QImage original = DecodeJpegFile(m_quarters).picture;
    run(0, [&](TEnlargedViewForm &f) {
        QCOMPARE(f.Picture(), original);
        for (int k = 0; k < 4; ++k)
            clickButton(&f, "BtnRechtsom");
        // Four quarter turns move pixels without changing them, so the result equals the decoded
        // photo exactly.
        QCOMPARE(f.Picture(), original);
        clickButton(&f, "BtnLinksom");
        QVERIFY(f.Picture() != original);
        // Moving away and back reloads the item from its file, which drops the turn.
        clickButton(&f, "BtnNext");
        clickButton(&f, "BtnPrevious");
        QCOMPARE(f.Picture(), original);
    });
}

void TestEnlargedView::missingPhotoShowsBlank()
{
    addItems(2, m_quarters, QStringLiteral("10x15"));
    TOrderItem missing = m_model->Item(1);
    // The file name points into the temporary directory, and nothing is ever written there under
    // that name.
    missing.Bestand = m_dir.filePath(QStringLiteral("weg.jpg"));
    m_model->SetItem(1, missing);
    run(0, [&](TEnlargedViewForm &f) {
        clickButton(&f, "BtnNext");
        // A photo that cannot be read gives a 1 x 1 blank picture rather than an error.
        QCOMPARE(f.Picture().size(), QSize(1, 1));
        // With no photo loaded, the title is only the program name, without the item's name.
        QCOMPARE(f.windowTitle(), ProgramName());
        QCOMPARE(control<QLabel>(&f, "LblIndex")->text(), QStringLiteral("2/2"));
        // The item's controls are still filled: the count shows its 3.
        QCOMPARE(f.LedAantal->text(), QStringLiteral("3"));
        clickButton(&f, "BtnRechtsom");  // turned like any other
        QCOMPARE(f.Picture().size(), QSize(1, 1));
        clickButton(&f, "BtnPrevious");
        QCOMPARE(f.windowTitle(), ProgramName() + QStringLiteral(" - foto01"));
    });
    // A missing file raises no message box.
    QCOMPARE(TMessageBox::shownTexts(), QStringList());
}

// The piece the main window turns its preview with: its own bar and image area.
void TestEnlargedView::rotatePreviewForTheMainWindow()
{
    QWidget panel;
    auto *preview = new QLabel(&panel);
    // The bar is a child of the preview, as in the main window, and starts hidden.
    auto *bar = new QProgressBar(preview);
    bar->hide();
    // A cursor set before the turn; the check after the turn expects the same cursor back, not an
    // unset one.
    preview->setCursor(Qt::PointingHandCursor);
    panel.show();
    QImage picture(4, 2, QImage::Format_BGR888);
    picture.fill(Qt::black);
    // Only the left column is coloured, so the turned result shows whether the turn went
    // clockwise.
    picture.setPixelColor(0, 0, Qt::red);    // top-left
    picture.setPixelColor(0, 1, Qt::green);  // bottom-left
    QList<bool> visible;
    connect(bar, &QProgressBar::valueChanged, this, [&] { visible << bar->isVisible(); });
    // true turns clockwise: the 4 x 2 image becomes 2 x 4, the top-left red goes to the top-right
    // (1, 0), and the bottom-left green goes to the top-left (0, 0).
    const QImage turned = RotatePreview(picture, true, bar, preview);
    QCOMPARE(turned.size(), QSize(2, 4));
    QCOMPARE(turned.pixelColor(1, 0), QColor(Qt::red));
    QCOMPARE(turned.pixelColor(0, 0), QColor(Qt::green));
    // Every progress value arrived while the bar was visible.
    QVERIFY(!visible.isEmpty() && !visible.contains(false));
    QVERIFY(!bar->isVisible());
    // The bar is left at 100 after it is hidden.
    QCOMPARE(bar->value(), 100);
    QCOMPARE(preview->cursor().shape(), Qt::PointingHandCursor);
    // An empty preview stays empty; neither a bar nor an area is needed.
    QVERIFY(RotatePreview(QImage(), false, nullptr, nullptr).isNull());
}

void TestEnlargedView::rotationWithoutMemoryKeepsPicture()
{
    // No memory for the turned picture: a message in Dutch, the view's picture comes back as
    // it was, and the bar and the cursor are put back.
    if (!TAddressSpaceLimit::possible())
        QSKIP("the address sanitizer leaves no address space to limit");
    QWidget panel;
    auto *preview = new QLabel(&panel);
    auto *bar = new QProgressBar(preview);
    bar->hide();
    panel.show();
    // 8192 x 6144 pixels of three bytes each is 150,994,944 bytes, about 144 MB, more than the 64
    // MB limit set below.
    const QImage picture(8192, 6144, QImage::Format_BGR888); // 144 MB, never written to
    QVERIFY(!picture.isNull());
    // Clears earlier message texts so that the comparison sees only the message from this turn.
    TMessageBox::clearShown();
    QImage kept;
    {
        // The limit ends at the closing brace, so the checks after it run without it.
        TAddressSpaceLimit limit(64 << 20);
        QVERIFY(limit.active());
        // With too little memory, the turn shows a message and returns the picture it was given.
        kept = RotatePreview(picture, true, bar, preview);
    }
    // The message names the size of the turned picture, 6144 × 8192, which is the source size
    // swapped.
    QCOMPARE(TMessageBox::shownTexts(),
             QStringList{QStringLiteral("De foto kan niet gedraaid worden.\rEr is onvoldoende geheugen voor een "
                                        "afbeelding van 6144 × 8192 pixels.")});
    // An equal cache key means the very same image data came back, not a copy.
    QCOMPARE(kept.cacheKey(), picture.cacheKey());
    QVERIFY(!bar->isVisible());
    QVERIFY(!preview->testAttribute(Qt::WA_SetCursor));
}

void TestEnlargedView::decodingProgress()
{
    addItems(2, m_solid, QStringLiteral("10x15"));
    // Connected before run, so the progress of the first decode, which happens inside Execute, is
    // recorded too.
    QList<int> values;
    QList<bool> visible;
    connect(m_form->ImageProgressBar, &QProgressBar::valueChanged, this, [&](int v) {
        values << v;
        visible << m_form->ImageProgressBar->isVisible();
    });
    run(0, [&](TEnlargedViewForm &f) {
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), 100);
        // Each value arrived while the bar was visible.
        QVERIFY(!visible.contains(false));
        QVERIFY(!f.ImageProgressBar->isVisible());
        // Cleared so that only the decode started by Next is checked.
        values.clear();
        clickButton(&f, "BtnNext");
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), 100);
        QVERIFY(!f.ImageProgressBar->isVisible());
    });
}

void TestEnlargedView::minimumSize()
{
    addItems(1, m_quarters, QStringLiteral("10x15"));
    run(0, [&](TEnlargedViewForm &f) {
        f.resize(500, 300);
        // Both sizes are clamped up to a minimum of 501 x 498.
        QCOMPARE(f.size(), QSize(501, 498));
        f.resize(900, 700);
        QCOMPARE(f.size(), QSize(900, 700));
        // The bottom panel keeps a fixed height of 165 while the window grows.
        QCOMPARE(control<QWidget>(&f, "BottomPanel")->height(), 165);
        // The picture keeps its proportions and is centred in the area.
        QCoreApplication::processEvents();
        // The picture's rectangle within the image area, after layout has settled.
        const QRect r = f.Image->pictureRect();
        QVERIFY(!r.isEmpty());
        // The ratio stays at 160 : 120. The tolerance of 160 allows one pixel of rounding in the
        // height: 160 x 1 = 160.
        QVERIFY(qAbs(r.width() * 120 - r.height() * 160) <= 160);
        QVERIFY(qAbs(r.center().x() - f.Image->rect().center().x()) <= 1);
        QVERIFY(qAbs(r.center().y() - f.Image->rect().center().y()) <= 1);
        // The window offers a maximize button.
        QVERIFY(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    });
}

void TestEnlargedView::largePictureSampledBeforePainting_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("afwerking");
    // At 1600 x 1200 under 10 x 15 the bars are rows. Each row also gives an area about eight
    // times smaller than the picture, so sampling takes place.
    QTest::newRow("landscape, rows, sepia") << QSize(1600, 1200) << QSize(200, 150) << 2;
    QTest::newRow("portrait, columns, grey") << QSize(1200, 1600) << QSize(150, 200) << 1;
    // Sizes that do not divide evenly into the area, so the sampling steps are not whole numbers.
    QTest::newRow("uneven steps, colour") << QSize(1601, 1199) << QSize(173, 131) << 0;
}

// A picture much larger than the area is sampled before the mask and the finish are painted;
// the result must be what sampling the painted full picture gives.
void TestEnlargedView::largePictureSampledBeforePainting()
{
    QFETCH(QSize, size);
    QFETCH(QSize, target);
    QFETCH(int, afwerking);
    const QImage picture = PhotoLikePicture(size.width(), size.height(), 7).convertToFormat(QImage::Format_BGR888);
    // The bars are worked out for the full source size and the 10 x 15 ratio.
    const TPrintAreaBars bars = EnlargedViewMaskBars(size.width(), size.height(), 10, 15);
    QVERIFY(!bars.isEmpty());
    // The reference paints the mask and the finish on a full copy and leaves the original
    // untouched for ComposeForShowing.
    QImage full = picture.copy();
    PaintPrintAreaMask(full, bars);
    ApplyFinishPreview(full, afwerking);

    const QImage shown = TPictureArea::ComposeForShowing(picture, bars, afwerking, target);
    // The result is twice the target in each direction: for 200 x 150 it is 400 x 300.
    QCOMPARE(shown.size(), target * 2);
    for (int y = 0; y < shown.height(); ++y) {
        // Each shown pixel maps to the source pixel under its centre. With 1200 source rows and
        // 300 shown rows, y = 0 gives floor(0.5 x 1200 / 300) = 2.
        const int sy = int(std::floor((y + 0.5) * size.height() / shown.height()));
        for (int x = 0; x < shown.width(); ++x) {
            const int sx = int(std::floor((x + 0.5) * size.width() / shown.width()));
            // The pixels must be equal exactly, so sampling before painting must give the same
            // result as painting before sampling.
            if (shown.pixel(x, y) != full.pixel(sx, sy))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs from %3,%4").arg(x).arg(y).arg(sx).arg(sy)));
        }
    }
    // Two by two averaged, rounded.
    QImage four(2, 2, QImage::Format_BGR888);
    // The four pixels average to red 0.5, green 15.25 and blue 191.25.
    four.setPixelColor(0, 0, QColor(0, 0, 0));
    four.setPixelColor(1, 0, QColor(1, 10, 255));
    four.setPixelColor(0, 1, QColor(1, 20, 255));
    four.setPixelColor(1, 1, QColor(0, 31, 255));
    // The averages round to 1, 15 and 191, so the half in red rounds up.
    QCOMPARE(TPictureArea::HalveByAveraging(four).pixelColor(0, 0), QColor(1, 15, 191));
}


void TestEnlargedView::photosShownUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("full");
    // Each of the eight orientation values is tested at full resolution.
    for (int o = 1; o <= 8; ++o)
        QTest::addRow("%d", o) << o << true;
    // Orientation 6 is also tested after the switch to one eighth, to cover the reload path.
    QTest::newRow("6 at one eighth") << 6 << false;
}

// A photo taken with the camera held sideways is shown upright; the quarter turns of the
// rotate buttons start from the upright picture, and the rating stays as it was.
void TestEnlargedView::photosShownUpright()
{
    QFETCH(int, orientation);
    QFETCH(bool, full);
    const QString path = m_dir.filePath(QStringLiteral("camera%1.jpg").arg(orientation));
    // At full resolution a complete camera file is written. At one eighth a picture is stored for
    // the orientation, written as JPEG, and given an APP1 block that holds only the orientation.
    QVERIFY(WriteFile(path, full ? exifbytes::OrientationJpeg(orientation, orientation % 2 == 0)
                                 : exifbytes::WithApp1(WriteJpeg(exifbytes::StoredPicture(orientation, 128),
                                                                 {TJpegKind::Colour, false, false, 95, 1, 1}),
                                                       exifbytes::ExifBlock(false, orientation))));
    addItems(1, path, QStringLiteral("10x15"));
    run(0, [&](TEnlargedViewForm &f) {
        // Unchecking the box reloads the photo at one eighth, and that reload must also apply the
        // orientation.
        if (!full)
            clickChoice(control<QCheckBox>(&f, "CbxFullResolution"));
        // The first picture shown is already upright, whatever the stored orientation.
        QVERIFY(exifbytes::ShowsSceneUpright(f.Picture()));
        clickButton(&f, "BtnRechtsom");
        // Converted to RGB32 so that pixel() gives colours the helpers can test, whatever format
        // the view holds.
        const QImage turned = f.Picture().convertToFormat(QImage::Format_RGB32);
        // The turn starts from the upright picture, so the result is twice as high as it is wide.
        QCOMPARE(turned.width() * 2, turned.height());
        // The red quarter went from the top left to the top right.
        QVERIFY(exifbytes::IsRedish(turned.pixel(3 * turned.width() / 4, turned.height() / 4)));
        // The blue quarter has taken the top-left.
        QVERIFY(exifbytes::IsBlueish(turned.pixel(turned.width() / 4, turned.height() / 4)));
    });
    // Turning the picture does not change the item's rated quality.
    QCOMPARE(m_model->Item(0).Kwaliteit, TQuality(2));
}

QTEST_MAIN(TestEnlargedView)
#include "tst_enlargedview.moc"
