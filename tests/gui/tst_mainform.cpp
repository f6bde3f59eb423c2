// The main window driven as a user does: clicks, keys, drops, menu commands, on a temporary
// data folder with a small catalogue and generated photos. No real modal box is ever shown:
// every question is answered through the prompt wrappers' queue.
#include "ExifBytes.h"
#include "JpegWriter.h"
#include "order/OrderOverviewPrint.h"
#include "app/AnsiString.h"
#include "app/Bytes.h"
#include "app/SettingsStore.h"
#include "app/HoofdVenster.h"
#include "app/Prompts.h"
#include "app/SingleInstance.h"
#include "app/UVoortgang.h"
#include "app/UpDown.h"
#include "catalogue/UReplaceDlg.h"
#include "catalogue/UServiceAndLocationDlg.h"
#include "dialogs/DialogKit.h"
#include "dialogs/Instellingen.h"
#include "dialogs/Klantgegevens.h"
#include "GuiTestHelpers.h"
#include "catalogue/UPenF.h"
#include "catalogue/UPenFWriter.h"
#include "order/TOrderModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "CatalogueFixture.h"
#include <QToolButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

namespace {


// Two locations and fast-service prices at one of them: new orders ask for a choice.
QByteArray fastCatalogue()
{
    TPenFFile cat(QString(), datetime::encodeDate(2026, 12, 1), 4);
    // Price tiers are pairs of a print count and a price in cents: from 1 print on, this format
    // costs 39 cents under the standard service.
    auto a = MakeFormat(QStringLiteral("10 x 15"), 10, 15, true, {{1, 39}});
    // A fast-service price of 79 cents, which newOrderAsksServiceAndLocation expects for a new
    // row.
    a->SnelPrijzen.append(TPrijsTrede{1, TCurrency::fromCents(79)});
    // The index 0 entry is set only on this format; newOrderAsksServiceAndLocation expects the
    // fast service to offer just this format and just Veldmeer, the first location added.
    a->Beschikbaar[0] = 1;
    cat.AddFormat(std::move(a));
    cat.AddFormat(MakeFormat(QStringLiteral("13 x 18"), 13, 18, true, {{1, 59}}));
    cat.SetDefaultFormat(0);
    cat.AddLocation(QString(), QStringLiteral("Veldmeer"));
    cat.AddLocation(QString(), QStringLiteral("Amstelrade"));
    // The bytes reach PenF.dat through writeCatalogue before makeWindow, which then keeps them.
    return penfwriter::Write(cat, 2);
}

QByteArray testCatalogue()
{
    // The last argument, 3 here, shows as -03 at the end of the version text that windowLayout
    // checks.
    TPenFFile cat(QString(), datetime::encodeDate(2026, 12, 1), 3);
    // For 10 x 15 the price drops from 39 to 29 cents once the order holds 3 prints of it: two
    // single prints cost 0,78, three cost 0,87.
    cat.AddFormat(MakeFormat(QStringLiteral("10 x 15"), 10, 15, true, {{1, 39}, {3, 29}}));
    cat.AddFormat(MakeFormat(QStringLiteral("13 x 18"), 13, 18, true, {{1, 59}}));
    // The poster's flag is false, and matteRefusedWithoutChoice finds its paper choice disabled.
    cat.AddFormat(MakeFormat(QStringLiteral("Poster"), 50, 70, false, {{1, 995}}));
    cat.SetDefaultFormat(0);
    cat.AddLocation(QString(), QStringLiteral("Veldmeer"));
    return penfwriter::Write(cat, 2);
}

} // namespace

// Each test gets its own temporary folder from init; the window is made inside each test by
// makeWindow and freed when its unique_ptr goes out of scope.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startWithoutCatalogue();
    void startWithDamagedCatalogue();
    void startAfterInterruptedDownload();
    void badStoredSettingsFallBack();
    void windowLayout();
    void addPhotosAndTierChange();
    void notAJpeg();
    void dropOfMixedNames_data();
    void dropOfMixedNames();
    void matteRefusedWithoutChoice();
    void formatOfThreeRows();
    void countFieldRules();
    void navigation();
    void deleteAllRows();
    void saveAndReopen();
    void openNewerVersionFails();
    void closingAnEmptiedOrder();
    void settingsWrittenAtClose();
    void firstStartAsksForCustomer();
    void newOrderAsksServiceAndLocation();
    void fastServiceCancelReturnsToStandard();
    void settingsChangeUpdatesUploadTime();
    void exportProposesTextName();
    void rotationTurnsThePreview();
    void enlargedViewEditsAreRepriced();
    void secondInstanceWakesFirst();
    void staleGuardDoesNotBlock();
    void guardEndsWithItsProcess();
    void windowDrawnBeforeTheOthers();
    void selectingChangesNoRow();
    void countOutsideTheArrowsStays_data();
    void countOutsideTheArrowsStays();
    void batchKeepsTheFormatItStartedWith();
    void keysOfTheMainWindow();
    void filesFromTheDesktop();
    void stoppingABatchKeepsWhatWasAdded();
    void windowRemembersItsPlace();
    void uprightPhotosAndThumbnails();

private:
    // Builds, shows and starts a main window on the test's folder and settings file. testCatalogue
    // is written only when PenF.dat is missing, so a test that wrote its own catalogue first keeps
    // it; customerKnown ensures a stored customer title, and firstStartAsksForCustomer passes
    // false and is asked for its details.
    std::unique_ptr<TMainForm> makeWindow(bool withCatalogue = true, bool customerKnown = true);
    void writeCatalogue(const QByteArray &bytes);
    // Writes a generated JPEG of w by h pixels under m_dir and returns its path; the name may
    // include a subfolder, as vakantie/a.jpg does.
    QString photo(const QString &name, int w = 1200, int h = 800);
    void addPhotos(TMainForm &w, const QStringList &paths);
    void selectRows(TMainForm &w, const QList<int> &rows);
    QString cell(TMainForm &w, int row, int column);

    // Replaced in init for each test; the old QTemporaryDir is destroyed then, which by default
    // removes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the data folder with a trailing slash, so file names can be appended directly.
    QString m_data;
    QString m_ini;
};

void TestMainForm::initTestCase()
{
    // Testing mode lasts for the whole run; the recorded texts are cleared per test in init and
    // cleanup.
    TMessageBox::setTesting(true);
}

void TestMainForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = m_dir->filePath(QStringLiteral("data/"));
    m_ini = m_dir->filePath(QStringLiteral("settings.ini"));
    // QTemporaryDir creates only the top folder; the data folder below it is made here.
    QDir().mkpath(m_data);
    TMessageBox::clearShown();
}

void TestMainForm::cleanup()
{
    // Queued TModal handlers are not cleared here, so each test that queues one clears them itself
    // at its end.
    TMessageBox::clearShown();
}

void TestMainForm::writeCatalogue(const QByteArray &bytes)
{
    QFile f(m_data + QStringLiteral("PenF.dat"));
    // A failed open writes nothing and reports nothing; startWithDamagedCatalogue writes its own
    // file so that it can check the open.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

std::unique_ptr<TMainForm> TestMainForm::makeWindow(bool withCatalogue, bool customerKnown)
{
    if (withCatalogue && !QFile::exists(m_data + QStringLiteral("PenF.dat")))
        writeCatalogue(testCatalogue());
    if (customerKnown) {
        TSettingsStore store(m_ini);
        // Only written when absent, so a second window in the same test sees what the first one
        // stored.
        if (!store.contains(QStringLiteral("Customer"), QStringLiteral("Title")))
            store.writeString(QStringLiteral("Customer"), QStringLiteral("Title"), QStringLiteral("Dhr."));
        // Flushed to the file before the window reads it.
        store.sync();
    }
    TStartupOptions options;
    options.dataFolder = m_data;
    options.settingsFile = m_ini;
    // The window takes the folder and settings file from the options at construction.
    auto w = std::make_unique<TMainForm>(options);
    w->show();
    // FirstShow runs the start-up checks after show, so their messages and dialogs have happened
    // by the time makeWindow returns, as startWithoutCatalogue and firstStartAsksForCustomer
    // expect.
    w->FirstShow();
    return w;
}

QString TestMainForm::photo(const QString &name, int w, int h)
{
    const QString p = m_dir->filePath(name);
    WriteFile(p, WriteJpeg(PhotoLikePicture(w, h, uint32_t(name.size()))));
    return p;
}

void TestMainForm::addPhotos(TMainForm &w, const QStringList &paths)
{
    // Queues the names the next file dialog returns, then clicks Add; tests read the model right
    // after, since the batch runs to its end within the click.
    TFileDialog::setNextFileNames(paths);
    QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
}

void TestMainForm::selectRows(TMainForm &w, const QList<int> &rows)
{
    auto *sel = w.ListView->selectionModel();
    // The selection is set directly rather than by clicks, so rows that are not adjacent can be
    // chosen.
    sel->clearSelection();
    for (int r : rows)
        sel->select(w.Model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A click on the first selected row, as the user makes it (Ctrl keeps the others).
    const QRect rect = w.ListView->visualRect(w.Model().index(rows.first(), 0));
    // Ctrl+click toggles the clicked row, which can take the first row out of the selection; the
    // next line selects it again.
    QTest::mouseClick(w.ListView->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
    sel->select(w.Model().index(rows.first(), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Lets the window react to the selection change before the test reads CurrentItem or the
    // editor.
    QCoreApplication::processEvents();
}

QString TestMainForm::cell(TMainForm &w, int row, int column)
{
    // Display text as the list shows it, e.g. prices with a decimal comma.
    return w.Model().data(w.Model().index(row, column)).toString();
}

void TestMainForm::startWithoutCatalogue()
{
    // No PenF.dat is written.
    auto w = makeWindow(false);
    QVERIFY(TMessageBox::shownTexts().contains(
        QStringLiteral("Er is geen informatie beschikbaar over formaten.\rDownload nieuwe informatie met de functie\r"
                       "\"Prijzen/Formaten bijwerken\" uit het \"Wijzig\"-menu.")));
    // Opening and the Add button are disabled without formats, while the Toevoegen action stays
    // enabled.
    QVERIFY(!w->ActOpenen->isEnabled());
    QVERIFY(!w->BtnAdd->isEnabled());
    QVERIFY(w->ActToevoegen->isEnabled());
    QCOMPARE(w->CbxFormaat->count(), 0);
    // An order without a file is titled Naamloos.
    QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - Naamloos"));
}

void TestMainForm::startWithDamagedCatalogue()
{
    QByteArray bytes = testCatalogue();
    // Header, location, the first format announcing two tiers, and only one of them.
    bytes.truncate(1152 * 4);
    QFile f(m_data + QStringLiteral("PenF.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // makeWindow finds PenF.dat present and keeps the damaged copy.
    auto w = makeWindow(true);
    QVERIFY(!TMessageBox::shownTexts().isEmpty());
    QVERIFY(TMessageBox::shownTexts().first().startsWith(QStringLiteral("Het bestand met prijzen en formaten is beschadigd")));
    // The program goes on: settings read, the window usable.
    QVERIFY(w->isVisible());
    // The order value reads zero, so the status bar was set up despite the error.
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 0,00"));
}

void TestMainForm::startAfterInterruptedDownload()
{
    // The program ended while a download was writing PenF.dat: the previous catalogue is put
    // back, the user is told, and the update is possible again (no backup left behind).
    writeCatalogue(testCatalogue().left(100));
    QFile backup(m_data + QStringLiteral("PenFold"));
    QVERIFY(backup.open(QIODevice::WriteOnly));
    backup.write(testCatalogue());
    backup.close();
    auto w = makeWindow(true);
    QVERIFY(!TMessageBox::shownTexts().isEmpty());
    QCOMPARE(TMessageBox::shownTexts().first(),
             QStringLiteral("Het bijwerken van de prijzen en formaten is de vorige keer niet afgemaakt.\rDe vorige "
                            "prijzen en formaten zijn teruggezet."));
    // The backup is used up by the restore.
    QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("PenFold")));
    QVERIFY(w->CbxFormaat->count() > 0);
    QVERIFY(w->ActOpenen->isEnabled());
}

void TestMainForm::badStoredSettingsFallBack()
{
    {
        TSettingsStore store(m_ini);
        // 70000 does not fit the 16-bit Aantal and snel is not a number; both fall back to their
        // defaults, 1 and 56.
        store.writeInt(QStringLiteral("Settings"), QStringLiteral("Count"), 70000);
        store.writeString(QStringLiteral("Settings"), QStringLiteral("UploadSpeed"), QStringLiteral("snel"));
        store.writeString(QStringLiteral("Customer"), QStringLiteral("Town"), QStringLiteral("Veldmeer"));
        store.sync();
    }
    auto w = makeWindow();
    const QStringList shown = TMessageBox::shownTexts();
    // Both bad values are reported in one single message.
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].contains(QStringLiteral("Count")));
    QVERIFY(shown[0].contains(QStringLiteral("UploadSpeed")));
    QCOMPARE(w->Settings().Aantal, quint16(1));
    QCOMPARE(w->Settings().UploadSpeed, quint16(56));
    // The remaining values were still read.
    QCOMPARE(w->Customer().Plaats, QStringLiteral("Veldmeer"));
    QCOMPARE(w->Settings().Formaat, QStringLiteral("10 x 15"));
}

void TestMainForm::windowLayout()
{
    auto w = makeWindow();
    // Asked for less than the minimum size: the window stays at least 736 by 502.
    w->resize(600, 400);
    QCoreApplication::processEvents();
    QVERIFY(w->width() >= 736);
    QVERIFY(w->height() >= 502);
    const QStringList captions = [&] {
        QStringList c;
        for (int i = 0; i < TOrderModel::ColumnCount; ++i)
            c << w->Model().headerData(i, Qt::Horizontal).toString();
        return c;
    }();
    QCOMPARE(captions, (QStringList{"Naam", "Aantal", "Formaat", "G/M", "Kl/ZW/Se", "Kwaliteit", "Prijs"}));
    // The designed 135 pixels, widened to hold a thumbnail beside the name.
    QVERIFY(w->Settings().MiniaturenTonen);
    // Less 64 pixels for the thumbnail, the name column still fits IMG_0000 with more than 12
    // pixels to spare.
    QVERIFY(w->ListView->columnWidth(0) - 64 > w->ListView->fontMetrics().horizontalAdvance(QStringLiteral("IMG_0000")) + 12);
    QCOMPARE(w->ListView->columnWidth(1), 55);
    QCOMPARE(w->ActOpslaanAls->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+S")));
    QCOMPARE(w->ActBijwerken->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    QVERIFY(!w->ActPrint->isEnabled());
    QVERIFY(!w->BtnSend->isEnabled());
    QCOMPARE(w->LblIndex->text(), QStringLiteral("0/0"));
    QCOMPARE(w->StatusText(2), QStringLiteral("Uploadtijd: 00:00:00"));
    QCOMPARE(w->StatusText(3), QStringLiteral("P&F-versie: 01122026-03"));
    QCOMPARE(w->CmbBxService->currentText(), QStringLiteral("Standaardservice"));
    // The only location in testCatalogue.
    QCOMPARE(w->CmbBxLocation->currentText(), QStringLiteral("Veldmeer"));
    // Every control can be found by its name and carries an accessible name.
    for (const char *name : {"LedAantal", "CbxFormaat", "RgpGlans", "RgpAfwerking", "CmbBxService", "CmbBxLocation",
                             "ListView", "BitBtnNext"}) {
        // Controls are found by object name; QVERIFY2 reports the name that failed.
        auto *c = w->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(c, name);
        QVERIFY2(!c->accessibleName().isEmpty(), name);
    }
    // Optional screenshot, taken only when the environment variable names a folder.
    if (qEnvironmentVariableIsSet("KIEKJES_SCREENSHOT_DIR"))
        w->grab().save(qEnvironmentVariable("KIEKJES_SCREENSHOT_DIR") + QStringLiteral("/mainform-empty.png"));
}

void TestMainForm::addPhotosAndTierChange()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
    QCOMPARE(w->Model().Count(), 2);
    QCOMPARE(cell(*w, 0, TOrderModel::ColNaam), QStringLiteral("a"));
    QCOMPARE(cell(*w, 0, TOrderModel::ColFormaat), QStringLiteral("10 x 15"));
    // Two prints in all stay below the 3-print tier: 39 cents each, 0,78 together.
    QCOMPARE(cell(*w, 0, TOrderModel::ColPrijs), QStringLiteral("0,39"));
    // 800 pixels over 10 cm is 203 pixels per inch.
    QCOMPARE(cell(*w, 0, TOrderModel::ColKwaliteit), QStringLiteral("Aanvaardbaar"));
    QVERIFY(w->Modified());
    QVERIFY(w->BtnSend->isEnabled());
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 0,78"));
    // The progress text keeps the count after the progress display has closed.
    QCOMPARE(w->Progress().text(), QStringLiteral("2 bestanden zijn verwerkt"));
    QVERIFY(!w->Progress().isVisible());

    // Raising the first photo's count to 2 moves the format to the 3-print tier: the other
    // row's amount drops too.
    selectRows(*w, {0});
    // The selected row becomes the current item; LblIndex counts from 1.
    QCOMPARE(w->CurrentItem(), 0);
    QCOMPARE(w->LblIndex->text(), QStringLiteral("1/2"));
    // selectAll so the typed 2 replaces the 1 instead of making 12.
    w->LedAantal->selectAll();
    QTest::keyClicks(w->LedAantal, QStringLiteral("2"));
    QCOMPARE(cell(*w, 0, TOrderModel::ColAantal), QStringLiteral("2"));
    // 2 + 1 = 3 prints of 10 x 15 reach the 29-cent tier: 2 × 0,29 = 0,58 for row 0, 0,29 for row
    // 1, 0,87 in all.
    QCOMPARE(cell(*w, 0, TOrderModel::ColPrijs), QStringLiteral("0,58"));
    QCOMPARE(cell(*w, 1, TOrderModel::ColPrijs), QStringLiteral("0,29"));
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 0,87"));
    if (qEnvironmentVariableIsSet("KIEKJES_SCREENSHOT_DIR"))
        w->grab().save(qEnvironmentVariable("KIEKJES_SCREENSHOT_DIR") + QStringLiteral("/mainform-order.png"));
}

void TestMainForm::notAJpeg()
{
    auto w = makeWindow();
    const QString fake = m_dir->filePath(QStringLiteral("nep.jpg"));
    // The .jpg name is not enough: the content is checked and this file is refused.
    WriteFile(fake, "dit is geen foto");
    addPhotos(*w, {fake});
    QCOMPARE(w->Model().Count(), 0);
    // The message quotes the full path and uses \r as its line break.
    QCOMPARE(TMessageBox::shownTexts().last(), QStringLiteral("\"%1\"\ris geen geldige JPEG-afbeelding.").arg(fake));
    // After displayText the message has exactly one \n, matching its single \r.
    QCOMPARE(TMessageBox::displayText(TMessageBox::shownTexts().last()).count(QLatin1Char('\n')), 1);
}

void TestMainForm::dropOfMixedNames_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::newRow("an empty folder and two photos") << true;
    QTest::newRow("a text file and two photos") << false;
}

void TestMainForm::dropOfMixedNames()
{
    QFETCH(bool, withFolder);
    auto w = makeWindow();
    QString other;
    if (withFolder) {
        // An empty folder next to the photos.
        other = m_dir->filePath(QStringLiteral("map"));
        QDir().mkpath(other);
    } else {
        other = m_dir->filePath(QStringLiteral("lees.txt"));
        WriteFile(other, "tekst");
    }
    // Made on the heap and deleted at the end, after both events that point to it are done.
    auto *mime = new QMimeData;
    // Upper-case .JPG and .jpeg count as photos too.
    mime->setUrls({QUrl::fromLocalFile(other), QUrl::fromLocalFile(photo(QStringLiteral("x.JPG"))),
                   QUrl::fromLocalFile(photo(QStringLiteral("y.jpeg")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &enter);
    // The drag has to be accepted on entering before a drop counts.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &drop);
    // The drop returns before the photos are checked, so the program it came from goes on.
    QVERIFY(drop.isAccepted());
    // Nothing is added while sendEvent runs.
    QCOMPARE(w->Model().Count(), 0);
    // The photos arrive later through the event loop; QTRY waits up to 5 seconds for them.
    QTRY_COMPARE_WITH_TIMEOUT(w->Model().Count(), 2, 5000);
    // What was not a photo is named, not silently dropped; a folder gives its photos, and
    // one without any is named as such.
    if (withFolder) {
        // The empty folder is not counted as a processed file while the text file is, giving 2
        // against 3.
        QCOMPARE(w->Progress().text(), QStringLiteral("2 bestanden zijn verwerkt"));
        QCOMPARE(TMessageBox::shownTexts(),
                 QStringList{QStringLiteral("In deze map is geen JPEG-foto gevonden:\r - ") + other});
    } else {
        QCOMPARE(w->Progress().text(), QStringLiteral("3 bestanden zijn verwerkt"));
        QCOMPARE(TMessageBox::shownTexts(),
                 QStringList{QStringLiteral("Deze bestanden zijn geen JPEG-foto's en zijn niet toegevoegd:\r - ")
                             + QFileInfo(other).fileName()});
    }
    delete mime;
}

void TestMainForm::matteRefusedWithoutChoice()
{
    // Poster becomes the format for new rows.
    TSettingsStore(m_ini).writeString(QStringLiteral("Settings"), QStringLiteral("Size"), QStringLiteral("Poster"));
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("p.jpg"))});
    selectRows(*w, {0});
    // Poster offers no paper choice, so the group is disabled.
    QVERIFY(!w->RgpGlans->isEnabled());
    // Even a click that reaches the group keeps the row on glossy paper.
    w->GlansGroup->button(1)->setChecked(true);
    emit w->GlansGroup->idClicked(1);
    QCOMPARE(cell(*w, 0, TOrderModel::ColGlans), QStringLiteral("Glans"));
}

void TestMainForm::formatOfThreeRows()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")), photo(QStringLiteral("c.jpg")),
                   photo(QStringLiteral("d.jpg"))});
    // Rows 0, 1 and 3; row 2 is left out.
    selectRows(*w, {0, 1, 3});
    QSignalSpy spy(&w->Model(), &QAbstractItemModel::dataChanged);
    const int idx = w->CbxFormaat->findText(QStringLiteral("13 x 18"));
    // setCurrentIndex alone does not emit activated, the signal Qt sends on a user's choice, so it
    // is emitted by hand.
    w->CbxFormaat->setCurrentIndex(idx);
    emit w->CbxFormaat->activated(idx);
    for (int r : {0, 1, 3})
        QCOMPARE(cell(*w, r, TOrderModel::ColFormaat), QStringLiteral("13 x 18"));
    QCOMPARE(cell(*w, 2, TOrderModel::ColFormaat), QStringLiteral("10 x 15"));
    // Row 2 is now the only 10 x 15 print, below the 3-print tier, so it is back at 39 cents.
    QCOMPARE(cell(*w, 2, TOrderModel::ColPrijs), QStringLiteral("0,39"));
    QCOMPARE(w->Progress().text(), QStringLiteral("Orderlijst bijgewerkt."));
    QVERIFY(!w->Progress().isVisible());
    // 3 × 0,59 for 13 x 18 plus 0,39 for row 2 gives 2,16.
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 2,16"));
}

void TestMainForm::countFieldRules()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg"))});
    selectRows(*w, {0});
    w->LedAantal->setFocus();
    w->LedAantal->selectAll();
    // The letter is refused; only the digit reaches the box and the row.
    QTest::keyClicks(w->LedAantal, QStringLiteral("x7"));
    QCOMPARE(w->LedAantal->text(), QStringLiteral("7"));
    QCOMPARE(cell(*w, 0, TOrderModel::ColAantal), QStringLiteral("7"));
    // Emptying the field and leaving it gives 1.
    w->LedAantal->clear();
    // Focus-out is sent directly, as leaving the box would send it; the empty box then reads 1.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w->LedAantal, &focusOut);
    QCOMPARE(w->LedAantal->text(), QStringLiteral("1"));
    QCOMPARE(cell(*w, 0, TOrderModel::ColAantal), QStringLiteral("1"));
    // The arrows stop at 1.
    emit w->UpDownAantal->stepRequested(0);
    QCOMPARE(w->LedAantal->text(), QStringLiteral("1"));
    emit w->UpDownAantal->stepRequested(2);
    QCOMPARE(cell(*w, 0, TOrderModel::ColAantal), QStringLiteral("2"));
}

void TestMainForm::navigation()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")), photo(QStringLiteral("c.jpg"))});
    // After adding, no row is current, and Next stays disabled until the editor is enabled.
    QCOMPARE(w->CurrentItem(), -1);
    QVERIFY(!w->BitBtnNext->isEnabled());
    w->EnableItemEditor(true);
    QTest::mouseClick(w->BitBtnNext, Qt::LeftButton);
    QCOMPARE(w->CurrentItem(), 0);
    // Previous on the first row stays there.
    QTest::mouseClick(w->BitBtnPrevious, Qt::LeftButton);
    QCOMPARE(w->CurrentItem(), 0);
    QTest::mouseClick(w->BitBtnEnd, Qt::LeftButton);
    QCOMPARE(w->CurrentItem(), 2);
    QCOMPARE(w->LblIndex->text(), QStringLiteral("3/3"));
    QCOMPARE(w->LblName->text(), QStringLiteral("c"));
    // End on the last row leaves the status at Voltooid.
    QTest::mouseClick(w->BitBtnEnd, Qt::LeftButton);
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));
    QTest::mouseClick(w->BitBtnHome, Qt::LeftButton);
    QCOMPARE(w->CurrentItem(), 0);
    // Home selects exactly that one row and loads its preview.
    QCOMPARE(w->ListView->selectionModel()->selectedRows().size(), 1);
    QVERIFY(!w->Preview->pixmap().isNull());
}

void TestMainForm::deleteAllRows()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
    selectRows(*w, {0, 1});
    // The answer is queued before the click; No keeps both rows and leaves the delete's status
    // text.
    TMessageBox::setNextAnswer(QMessageBox::No);
    QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
    QCOMPARE(w->Model().Count(), 2);
    QCOMPARE(w->StatusText(0), QStringLiteral("Item(s) verwijderen..."));
    QCOMPARE(TMessageBox::shownTexts().last(), QStringLiteral("Weet u zeker dat u 2 item(s) wilt verwijderen?"));
    TMessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
    // After every row is deleted, the counter, buttons, preview and order value are reset.
    QCOMPARE(w->Model().Count(), 0);
    QCOMPARE(w->LblIndex->text(), QStringLiteral("0/0"));
    QVERIFY(!w->BtnDelete->isEnabled());
    QVERIFY(!w->ActVerzenden->isEnabled());
    QVERIFY(w->Preview->pixmap().isNull());
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 0,00"));
}

void TestMainForm::saveAndReopen()
{
    // A name with a space; the window title shows it without the .obn extension.
    const QString order = m_dir->filePath(QStringLiteral("mijn order.obn"));
    {
        auto w = makeWindow();
        addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
        TFileDialog::setNextFileName(order);
        w->ActOpslaan->trigger();
        QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - mijn order"));
        QVERIFY(!w->Modified());
        QVERIFY(w->HasFile());
        // An answer is queued for any question that closing asks.
        TMessageBox::setNextAnswer(QMessageBox::Ok);
        // Closed here, before the block ends and the window is freed.
        w->close();
    }
    auto w = makeWindow();
    TFileDialog::setNextFileName(order);
    w->ActOpenen->trigger();
    QCOMPARE(w->Model().Count(), 2);
    QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - mijn order"));
    // The reopened order brings back its rows and value, and opening leaves it unmodified.
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 0,78"));
    QVERIFY(!w->Modified());
}

void TestMainForm::openNewerVersionFails()
{
    // A zero-filled file of 816 bytes with only these header bytes set; the test expects Open to
    // refuse it.
    QByteArray header(816, '\0');
    header[513] = 4;
    header.replace(514, 4, "1.7.");
    const QString newer = m_dir->filePath(QStringLiteral("nieuw.obn"));
    WriteFile(newer, header);
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg"))});
    TMessageBox::setNextAnswer(QMessageBox::No); // do not save the changes
    TFileDialog::setNextFileName(newer);
    w->ActOpenen->trigger();
    QVERIFY(TMessageBox::shownTexts().contains(QStringLiteral("Het bestand kan niet geladen worden!")));
    // After the refusal the window holds an empty untitled order; the unsaved row was discarded
    // through the No answer.
    QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - Naamloos"));
    QCOMPARE(w->Model().Count(), 0);
    QVERIFY(!w->Modified());
    // The file that failed was not written over.
    QCOMPARE(QFileInfo(newer).size(), qint64(816));
}

void TestMainForm::closingAnEmptiedOrder()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg"))});
    selectRows(*w, {0});
    TMessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
    // Deleting the only row still counts as a change.
    QVERIFY(w->Modified());
    TMessageBox::clearShown();
    // Cancel answers the closing question: close returns false and the window stays.
    TMessageBox::setNextAnswer(QMessageBox::Cancel);
    QVERIFY(!w->close());
    // With no rows left, the question is about closing rather than about saving.
    QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("Weet u zeker dat u af wilt sluiten?")});
    QVERIFY(w->isVisible());
    // The status text is cleared.
    QCOMPARE(w->StatusText(0), QString());
}

void TestMainForm::settingsWrittenAtClose()
{
    {
        auto w = makeWindow();
        TInstellingen s = w->Settings();
        // Values given through SetSettings and SetCustomer reach the settings file when the window
        // closes.
        s.UploadSpeed = 512;
        s.Aantal = 3;
        w->SetSettings(s);
        TKlantGegevens k;
        k.Titel = QStringLiteral("Mevr.");
        k.Achternaam = QStringLiteral("Jansen");
        k.PcCijfers = 1234;
        k.PcLetters = QStringLiteral("AB");
        w->SetCustomer(k);
        w->showMaximized();
        TMessageBox::setNextAnswer(QMessageBox::Ok);
        QVERIFY(w->close());
    }
    TSettingsStore store(m_ini);
    // readInt with default 0 and an allowed range of 0 to 65535.
    QCOMPARE(store.readInt(QStringLiteral("Settings"), QStringLiteral("UploadSpeed"), 0, 0, 65535), 512);
    QCOMPARE(store.readString(QStringLiteral("Customer"), QStringLiteral("LastName"), QString()), QStringLiteral("Jansen"));
    // Host, in the section without a name, is written too, though the test never set it.
    QCOMPARE(store.readString(QString(), QStringLiteral("Host"), QString()), QStringLiteral("localhost"));
    // A new window reads the stored values back.
    auto w = makeWindow();
    QCOMPARE(w->Settings().Aantal, quint16(3));
    QCOMPARE(w->Customer().PcLetters.text(), QStringLiteral("AB"));
}

void TestMainForm::firstStartAsksForCustomer()
{
    int shown = 0;
    // The first showing is cancelled (impossible: the dialog asks again), the second filled in.
    TModal::SetNextHandler([&](QDialog &d) {
        ++shown;
        QCOMPARE(d.windowTitle(), QStringLiteral("Vul uw gegevens in"));
        QVERIFY(!control<QWidget>(&d, "BitBtnCancel")->isEnabled());
        d.reject();
    });
    // The second handler fills every required field; entry 1 of the title list is expected to read
    // Mevr.
    TModal::SetNextHandler([&](QDialog &d) {
        ++shown;
        chooseEntry(control<QComboBox>(&d, "CbxTitel"), 1);
        QTest::keyClicks(control<QLineEdit>(&d, "EdAchternaam"), QStringLiteral("Jansen"));
        QTest::keyClicks(control<QLineEdit>(&d, "EdStraat"), QStringLiteral("Dorpsstraat"));
        QTest::keyClicks(control<QLineEdit>(&d, "EdPcCijfers"), QStringLiteral("1234"));
        QTest::keyClicks(control<QLineEdit>(&d, "EdPcLetters"), QStringLiteral("ab"));
        QTest::keyClicks(control<QLineEdit>(&d, "EdPlaats"), QStringLiteral("Veldmeer"));
        // The first radio button of the dialog, whichever delivery choice that is.
        clickChoice(d.findChildren<QRadioButton *>().first());
        clickButton(&d, "BitBtnOk");
    });
    // With no stored customer the window asks during makeWindow.
    auto w = makeWindow(true, false);
    QCOMPARE(shown, 2);
    QCOMPARE(w->Customer().Titel, QStringLiteral("Mevr."));
    QCOMPARE(w->Customer().PcLetters.text(), QStringLiteral("AB"));
    // Once filled in, the dialog is back in its normal mode.
    QCOMPARE(w->KlantgegevensDlg().windowTitle(), QStringLiteral("Klantgegevens"));
    TModal::ClearHandlers();
}

void TestMainForm::newOrderAsksServiceAndLocation()
{
    // Written before makeWindow, which then keeps this catalogue.
    writeCatalogue(fastCatalogue());
    QString offered;
    // A new order at start shows the service and location dialog; the handler records the offered
    // services and picks the second.
    TModal::SetNextHandler([&](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Kiekjesbode - Service & Afhaallocatie"));
        auto *service = control<QComboBox>(&d, "CmbBxService");
        offered = QStringList{service->itemText(0), service->itemText(1)}.join(QLatin1Char('|'));
        chooseEntry(service, 1);
        // Btn1 confirms the choice.
        clickButton(&d, "Btn1");
    });
    auto w = makeWindow();
    QCOMPARE(offered, QStringLiteral("Standaardservice|Snelservice"));
    QVERIFY(w->FastService());
    QCOMPARE(w->PickupLocation(), QStringLiteral("Veldmeer"));
    QCOMPARE(w->CmbBxService->currentText(), QStringLiteral("Snelservice"));
    // Under the fast service only Veldmeer has formats, and only "10 x 15".
    QCOMPARE(w->CmbBxLocation->count(), 1);
    QCOMPARE(w->CbxFormaat->count(), 1);
    // Choosing the service for a new order does not mark it modified.
    QVERIFY(!w->Modified());
    addPhotos(*w, {photo(QStringLiteral("a.jpg"))});
    // The fast-service price from fastCatalogue.
    QCOMPARE(cell(*w, 0, TOrderModel::ColPrijs), QStringLiteral("0,79"));
    TModal::ClearHandlers();
}

void TestMainForm::fastServiceCancelReturnsToStandard()
{
    writeCatalogue(fastCatalogue());
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "Btn1"); }); // standard, Veldmeer
    auto w = makeWindow();
    QVERIFY(!w->FastService());
    {
        TInstellingen s = w->Settings();
        // 13 x 18 becomes the format of new rows, one the fast service does not offer.
        s.Formaat = QStringLiteral("13 x 18");
        w->SetSettings(s);
    }
    addPhotos(*w, {photo(QStringLiteral("a.jpg"))});
    // To the fast service: "13 x 18" is not offered there; the replacement is cancelled.
    QString asked;
    // The replacement dialog shows the format that has no fast-service counterpart; Btn3 cancels
    // it.
    TModal::SetNextHandler([&](QDialog &d) {
        asked = control<QLineEdit>(&d, "EdHuidigFormaat")->text();
        clickButton(&d, "Btn3");
    });
    // The index is set and activated emitted, as a user's choice in the box would do.
    w->CmbBxService->setCurrentIndex(1);
    emit w->CmbBxService->activated(1);
    QCOMPARE(asked, QStringLiteral("13 x 18"));
    // Cancelling the replacement undoes the switch: the service box is back on the standard
    // service, and the row keeps its format and standard price.
    QVERIFY(!w->FastService());
    QCOMPARE(w->CmbBxService->currentIndex(), 0);
    QCOMPARE(cell(*w, 0, TOrderModel::ColFormaat), QStringLiteral("13 x 18"));
    QCOMPARE(cell(*w, 0, TOrderModel::ColPrijs), QStringLiteral("0,59"));
    QCOMPARE(w->StatusText(0), QStringLiteral("Service gewijzigd"));
    TModal::ClearHandlers();
}

void TestMainForm::settingsChangeUpdatesUploadTime()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg"), 2400, 1600)});
    // Upload time before the change, to compare with afterwards.
    const QString before = w->StatusText(2);
    TModal::SetNextHandler([](QDialog &d) {
        chooseEntry(control<QComboBox>(&d, "CbxUploadSpeed"), 10); // 2048 kbit/s
        clickButton(&d, "BitBtnOke");
    });
    w->ActInstellingen->trigger();
    QCOMPARE(w->Settings().UploadSpeed, quint16(2048));
    // A different speed changes the upload time shown in the status bar.
    QVERIFY(w->StatusText(2) != before);
    QCOMPARE(w->StatusText(0), QString());
    TModal::ClearHandlers();
}

void TestMainForm::exportProposesTextName()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg"))});
    const QString target = m_dir->filePath(QStringLiteral("uit.txt"));
    // The export dialog's handler queues the target name first, because Verder goes on to a file
    // dialog.
    TModal::SetNextHandler([&](QDialog &d) {
        TFileDialog::setNextFileName(target);
        clickButton(&d, "BitBtnVerder");
    });
    w->ActExporteren->trigger();
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Semicolon-separated columns with CRLF line ends: the header row, then the row for a.
    QVERIFY(f.readAll().startsWith("Naam;Bestandslocatie;Aantal;Formaat;G/M;Kl/ZW/Se;Kwaliteit;Prijs;\r\na;"));
    QCOMPARE(w->StatusText(0), QString());
    TModal::ClearHandlers();
}

void TestMainForm::rotationTurnsThePreview()
{
    auto w = makeWindow();
    // Wider than tall.
    addPhotos(*w, {photo(QStringLiteral("breed.jpg"), 1200, 600)});
    selectRows(*w, {0});
    const QSize before = w->Preview->pixmap().size();
    QVERIFY(before.width() > before.height());
    // A clockwise turn makes the preview taller than wide.
    QTest::mouseClick(w->BitBtnRechtsom, Qt::LeftButton);
    const QSize after = w->Preview->pixmap().size();
    QVERIFY2(after.height() > after.width(), qPrintable(QStringLiteral("%1x%2").arg(after.width()).arg(after.height())));
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));
    QVERIFY(!w->ProgressBar->isVisible());
    // The order itself is not changed by a turn.
    QVERIFY(w->Modified());
    QCOMPARE(w->Model().Item(0).Aantal, quint16(1));
}

void TestMainForm::enlargedViewEditsAreRepriced()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
    selectRows(*w, {0});
    // The handler runs in the enlarged view opened by the double click; it sets the count to 4 and
    // accepts.
    TModal::SetNextHandler([](QDialog &d) {
        auto *count = control<QLineEdit>(&d, "LedAantal");
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("4"));
        d.accept();
    });
    QTest::mouseDClick(w->Preview, Qt::LeftButton);
    // QTRY waits up to 5 seconds for the new count to reach the row.
    QTRY_COMPARE_WITH_TIMEOUT(cell(*w, 0, TOrderModel::ColAantal), QStringLiteral("4"), 5000);
    // Five prints reach the 3-print tier: both rows repriced.
    QCOMPARE(cell(*w, 0, TOrderModel::ColPrijs), QStringLiteral("1,16"));
    QCOMPARE(cell(*w, 1, TOrderModel::ColPrijs), QStringLiteral("0,29"));
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));
    TModal::ClearHandlers();
}

void TestMainForm::secondInstanceWakesFirst()
{
    // The process id keeps the key apart from other test runs on the same machine.
    const QString key = QStringLiteral("kiekjes-test-%1").arg(QCoreApplication::applicationPid());
    TSingleInstance first(key);
    QVERIFY(first.Claim());
    QSignalSpy woken(&first, &TSingleInstance::wakeUpRequested);
    TSingleInstance second(key);
    // The second claim is refused, and the first instance is asked to wake up.
    QVERIFY(!second.Claim());
    QVERIFY(woken.wait(3000));

    // A second start with files hands them over, names with line breaks and all.
    QSignalSpy files(&first, &TSingleInstance::filesRequested);
    // Names with non-ASCII letters and a line break have to arrive unchanged.
    const QStringList names{QStringLiteral("/foto's/één.jpg"), QStringLiteral("/a\nb/order.obn")};
    TSingleInstance third(key);
    // A claim with names is refused and passes the names to the first instance.
    QVERIFY(!third.Claim(names));
    QVERIFY(files.wait(3000));
    QCOMPARE(files.first().first().toStringList(), names);
}

void TestMainForm::staleGuardDoesNotBlock()
{
    const QString key = QStringLiteral("kiekjes-stale-%1").arg(QCoreApplication::applicationPid());
    // The runtime location, else the temporary folder, as guardEndsWithItsProcess uses too.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // A lock left by a process that no longer runs.
    const QString lockPath = dir + QLatin1Char('/') + key + QStringLiteral(".lock");
    // The lines hold a process id, a program name and this machine's host name.
    WriteFile(lockPath, QByteArray("999999\nkiekjesbode\n") + QSysInfo::machineHostName().toUtf8() + "\n");
    TSingleInstance guard(key);
    // The claim succeeds despite the file.
    QVERIFY(guard.Claim());
}

void TestMainForm::guardEndsWithItsProcess()
{
    // Another process holds the guard (a shell locking it with util-linux's flock and then
    // becoming `sleep`, as a copy of the program would hold it): starting is refused. Once
    // that process is killed, the guard is free at once.
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        QSKIP("flock (util-linux) ontbreekt");
    const QString key = QStringLiteral("kiekjes-kill-%1").arg(QCoreApplication::applicationPid());
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QString lockPath = dir + QLatin1Char('/') + key + QStringLiteral(".lock");
    QProcess holder;
    // $0 is the lock path: the shell opens it on descriptor 9, flock locks that descriptor, and
    // exec hands the open descriptor to sleep, which then holds the lock for up to 60 seconds.
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\" && flock 9 && exec sleep 60"), lockPath});
    QVERIFY(holder.waitForStarted(5000));
    // Wait (bounded) until the lock is really held.
    bool held = false;
    // Up to 200 tries, 10 ms apart, until a probe is refused.
    for (int i = 0; i < 200 && !held; ++i) {
        TSingleInstance probe(key);
        held = !probe.Claim();
        if (!held)
            QTest::qWait(10);
    }
    QVERIFY(held);
    // Killing the holder closes its descriptor and so frees the flock lock; the next claim
    // succeeds without waiting.
    holder.kill();
    QVERIFY(holder.waitForFinished(5000));
    TSingleInstance after(key);
    QVERIFY(after.Claim());
}

void TestMainForm::windowDrawnBeforeTheOthers()
{
    // The program's own start: the main window is drawn first, the other windows follow.
    // Input that arrives in between is dropped instead of reaching a command whose window
    // does not exist yet.
    writeCatalogue(testCatalogue());
    {
        TSettingsStore store(m_ini);
        store.writeString(QStringLiteral("Customer"), QStringLiteral("Title"), QStringLiteral("Dhr."));
        store.sync();
    }
    TStartupOptions options;
    options.dataFolder = m_data;
    options.settingsFile = m_ini;
    // Other windows are created only after the first paint.
    options.otherWindowsAfterFirstPaint = true;
    TMainForm w(options);
    // Only the main window exists before it is shown.
    QVERIFY(!w.OtherWindowsCreated());
    QSignalSpy painted(&w, &TMainForm::firstPainted);
    w.show();
    // Waits for the first paint; the other windows still do not exist afterwards.
    QVERIFY(painted.wait(3000));
    QVERIFY(!w.OtherWindowsCreated());

    const QString p = photo(QStringLiteral("vroeg.jpg"));
    // This name stays queued, since the click is dropped; the later click on Add uses it.
    TFileDialog::setNextFileNames({p});
    QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_F1);
    QCOMPARE(w.Model().Count(), 0);
    QVERIFY(TMessageBox::shownTexts().isEmpty());

    w.CreateOtherWindows();
    QVERIFY(w.OtherWindowsCreated());
    TFormaatInfoForm *info = &w.FormaatInfo();
    // A second call keeps the existing windows: FormaatInfo is still the same object.
    w.CreateOtherWindows();
    QCOMPARE(&w.FormaatInfo(), info);
    // FirstShow is called by hand once the windows exist, after which Add works.
    w.FirstShow();
    QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
    QCOMPARE(w.Model().Count(), 1);
    // firstPainted is emitted only once.
    QCOMPARE(painted.count(), 1);
}

namespace {

// What a row holds that the editor can change.
QString rowValues(const TOrderItem &it)
{
    // Count, format, paper and finish joined with bars.
    return QStringLiteral("%1|%2|%3|%4").arg(it.Aantal).arg(it.Formaat).arg(int(it.Glans)).arg(int(it.Afwerking));
}

QStringList allRowValues(TMainForm &w)
{
    QStringList values;
    for (int r = 0; r < w.Model().Count(); ++r)
        values << rowValues(w.Model().Item(r));
    return values;
}

} // namespace

// Selecting, clicking and navigating show rows; they never change one, and the order stays
// unmodified. A value the user then sets applies to every selected row.
void TestMainForm::selectingChangesNoRow()
{
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")), photo(QStringLiteral("c.jpg")),
                   photo(QStringLiteral("d.jpg"))});
    // Rows that differ in every value the editor shows.
    w->Model().SetCount({0}, 5, {});
    w->Model().SetPaper({1}, 1);
    w->Model().SetFinish({2}, AfwerkingSepia);
    w->Model().SetFormat({3}, QStringLiteral("13 x 18"), true, {});
    // Saved, so the order starts unmodified under the title kijken.
    TFileDialog::setNextFileName(m_dir->filePath(QStringLiteral("kijken.obn")));
    QVERIFY(w->OpslaanAlsExecute());
    QVERIFY(!w->Modified());
    const QStringList before = allRowValues(*w);
    // Key clicks reach the list only while the window is active.
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    auto rowCentre = [&](int row) { return w->ListView->visualRect(w->Model().index(row, 0)).center(); };
    QWidget *vp = w->ListView->viewport();
    // Each step has a name, used in the failure messages of the loop below.
    const QList<QPair<const char *, std::function<void()>>> steps{
        {"klik", [&] { QTest::mouseClick(vp, Qt::LeftButton, {}, rowCentre(0)); }},
        {"ctrl+klik", [&] { QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, rowCentre(2)); }},
        {"shift+klik", [&] { QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, rowCentre(3)); }},
        {"klik in de selectie", [&] { QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, rowCentre(1)); }},
        {"pijltjes", [&] {
             w->ListView->setFocus();
             QTest::keyClick(w->ListView, Qt::Key_Up);
             QTest::keyClick(w->ListView, Qt::Key_Down);
         }},
        {"shift+pijltjes", [&] {
             QTest::keyClick(w->ListView, Qt::Key_Up, Qt::ShiftModifier);
             QTest::keyClick(w->ListView, Qt::Key_Up, Qt::ShiftModifier);
         }},
        {"ctrl+a", [&] { QTest::keyClick(w->ListView, Qt::Key_A, Qt::ControlModifier); }},
        {"spatie", [&] { QTest::keyClick(w->ListView, Qt::Key_Space); }},
        {"navigatie", [&] {
             QTest::mouseClick(w->BitBtnEnd, Qt::LeftButton);
             QTest::mouseClick(w->BitBtnPrevious, Qt::LeftButton);
             QTest::mouseClick(w->BitBtnHome, Qt::LeftButton);
             QTest::mouseClick(w->BitBtnNext, Qt::LeftButton);
         }},
    };
    // After every step some row is current, no row value has changed, and the order and title stay
    // unmodified.
    for (const auto &[name, step] : steps) {
        step();
        QCoreApplication::processEvents();
        QVERIFY2(w->CurrentItem() >= 0, name);
        QCOMPARE(allRowValues(*w), before);
        QVERIFY2(!w->Modified(), name);
        QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - kijken"));
    }
    QVERIFY(TMessageBox::shownTexts().isEmpty());

    // The editor shows the first selected row; an edit goes to the whole selection.
    w->ListView->setFocus();
    // Ctrl+A selects all four rows; the editor shows row 0, whose count is 5.
    QTest::keyClick(w->ListView, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(w->CurrentItem(), 0);
    QCOMPARE(w->LedAantal->text(), QStringLiteral("5"));
    w->LedAantal->setFocus();
    w->LedAantal->selectAll();
    // One typed 2 sets the count of every selected row to 2.
    QTest::keyClicks(w->LedAantal, QStringLiteral("2"));
    for (int r = 0; r < 4; ++r)
        QCOMPARE(w->Model().Item(r).Aantal, uint16_t(2));
    QVERIFY(w->Modified());
    // An asterisk in the title marks the change.
    QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - kijken*"));
    // Finish 1 is applied to all four rows as well.
    clickChoice(qobject_cast<QAbstractButton *>(w->AfwerkingGroup->button(1)));
    for (int r = 0; r < 4; ++r)
        QCOMPARE(int(w->Model().Item(r).Afwerking), 1);
    // Setting a value every selected row already has changes nothing.
    QVERIFY(w->OpslaanExecute());
    clickChoice(qobject_cast<QAbstractButton *>(w->AfwerkingGroup->button(1)));
    w->LedAantal->selectAll();
    QTest::keyClicks(w->LedAantal, QStringLiteral("2"));
    QVERIFY(!w->Modified());
}

// A count the arrows cannot take (from an order file, or a stored default) is shown whole
// and stays until the user edits it.
void TestMainForm::countOutsideTheArrowsStays_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0;
    QTest::newRow("1000") << 1000;
    QTest::newRow("1500") << 1500;
    // 65535 is the largest value the 16-bit count holds.
    QTest::newRow("65535") << 65535;
}

void TestMainForm::countOutsideTheArrowsStays()
{
    QFETCH(int, count);
    const QString order = m_dir->filePath(QStringLiteral("groot.obn"));
    {
        auto w = makeWindow();
        addPhotos(*w, {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
        // SetItem stores the count straight into the row, past the editor's rules.
        TOrderItem it = w->Model().Item(0);
        it.Aantal = uint16_t(count);
        w->Model().SetItem(0, it);
        TFileDialog::setNextFileName(order);
        QVERIFY(w->OpslaanAlsExecute());
        TMessageBox::setNextAnswer(QMessageBox::Ok);
        w->close();
    }
    auto w = makeWindow();
    TFileDialog::setNextFileName(order);
    w->ActOpenen->trigger();
    QCOMPARE(w->Model().Count(), 2);
    const QString value = w->StatusText(1);
    QWidget *vp = w->ListView->viewport();
    // Clicking row 0, then 1, then 0 again makes the editor load row 0 a second time.
    for (int row : {0, 1, 0}) {
        QTest::mouseClick(vp, Qt::LeftButton, {}, w->ListView->visualRect(w->Model().index(row, 0)).center());
        QCoreApplication::processEvents();
        QCOMPARE(w->CurrentItem(), row);
    }
    // The count is shown whole and stored unchanged; the order value and the modified flag are
    // untouched.
    QCOMPARE(w->LedAantal->text(), QString::number(count));
    QCOMPARE(int(w->Model().Item(0).Aantal), count);
    QCOMPARE(cell(*w, 0, TOrderModel::ColAantal), QString::number(count));
    QCOMPARE(w->StatusText(1), value);
    QVERIFY(!w->Modified());
    // The user's own edit replaces it.
    w->LedAantal->setFocus();
    w->LedAantal->selectAll();
    // Typing 7 over it stores 7 and marks the order modified.
    QTest::keyClicks(w->LedAantal, QStringLiteral("7"));
    QCOMPARE(int(w->Model().Item(0).Aantal), 7);
    QVERIFY(w->Modified());
}

// The settings may change while a batch of photos is added (the window stays usable): every
// row keeps the format the batch started with, rated for that format.
void TestMainForm::batchKeepsTheFormatItStartedWith()
{
    auto w = makeWindow();
    QCOMPARE(w->Settings().Formaat, QStringLiteral("10 x 15"));
    // Runs from the event loop while the batch is being added, switching the default format to
    // Poster midway.
    QTimer::singleShot(0, w.get(), [&w] {
        TInstellingen s = w->Settings();
        s.Formaat = QStringLiteral("Poster");
        w->SetSettings(s);
    });
    // All three have the same size, so every row gets the same length and rating.
    const QStringList photos{photo(QStringLiteral("a.jpg"), 3000, 2000), photo(QStringLiteral("b.jpg"), 3000, 2000),
                             photo(QStringLiteral("c.jpg"), 3000, 2000)};
    addPhotos(*w, photos);
    // The change has taken effect by the time the batch ends.
    QCOMPARE(w->Settings().Formaat, QStringLiteral("Poster"));
    QCOMPARE(w->Model().Count(), 3);
    const TOrderItem first = w->Model().Item(0);
    for (int r = 0; r < 3; ++r) {
        const TOrderItem it = w->Model().Item(r);
        // Every row, including those added after the change, keeps 10 x 15.
        QCOMPARE(it.Formaat, QStringLiteral("10 x 15"));
        QCOMPARE(it.Lengte, first.Lengte);
        QCOMPARE(it.Kwaliteit, first.Kwaliteit);
    }
    // The next batch takes the new settings.
    addPhotos(*w, {photo(QStringLiteral("d.jpg"), 3000, 2000)});
    // The next batch uses Poster.
    QCOMPARE(w->Model().Item(3).Formaat, QStringLiteral("Poster"));
}

// Enter presses "&Toevoegen" (the default button), Delete in the list asks the question of
// "Verwijderen", Ctrl+Q closes as Alt+F4 does.
void TestMainForm::keysOfTheMainWindow()
{
    auto w = makeWindow();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
    w->ListView->setFocus();
    // Return in the list presses Add, whose file dialog returns the queued names.
    QTest::keyClick(w->ListView, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w->Model().Count(), 2, 3000);

    // Selects row 1, the photo b.
    QTest::mouseClick(w->ListView->viewport(), Qt::LeftButton, {},
                      w->ListView->visualRect(w->Model().index(1, 0)).center());
    w->ListView->setFocus();
    TMessageBox::clearShown();
    TMessageBox::setNextAnswer(QMessageBox::No);
    // Delete in the list asks the same question as the Verwijderen button; No keeps both rows.
    QTest::keyClick(w->ListView, Qt::Key_Delete);
    QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("Weet u zeker dat u 1 item(s) wilt verwijderen?")});
    QCOMPARE(w->Model().Count(), 2);
    TMessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(w->ListView, Qt::Key_Delete);
    QCOMPARE(w->Model().Count(), 1);
    // Row b was removed, leaving a.
    QCOMPARE(cell(*w, 0, TOrderModel::ColNaam), QStringLiteral("a"));

    QVERIFY(w->ActAfsluiten->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Q"))));
    QVERIFY(w->ActAfsluiten->shortcuts().contains(QKeySequence(QStringLiteral("Alt+F4"))));
    TMessageBox::clearShown();
    TMessageBox::setNextAnswer(QMessageBox::Cancel);
    // (the progress dialog of the add took the activation with it)
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Ctrl+Q asks whether to save; Cancel keeps the window open.
    QTest::keyClick(w->ListView, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("Wilt u de wijzigingen opslaan?")});
    QVERIFY(w->isVisible());
}

// Files the desktop hands over: the order opened through Open's questions, the photos added
// as a drop adds them, anything else named in one message.
void TestMainForm::filesFromTheDesktop()
{
    const QString order = m_dir->filePath(QStringLiteral("bewaard.obn"));
    {
        auto w = makeWindow();
        addPhotos(*w, {photo(QStringLiteral("a.jpg"))});
        TFileDialog::setNextFileName(order);
        QVERIFY(w->OpslaanAlsExecute());
        TMessageBox::setNextAnswer(QMessageBox::Ok);
        w->close();
    }
    auto w = makeWindow();
    addPhotos(*w, {photo(QStringLiteral("x.jpg"))}); // unsaved work: the question comes first
    const QString text = m_dir->filePath(QStringLiteral("lees mij.txt"));
    WriteFile(text, "tekst");
    TMessageBox::clearShown();
    // Answers in order: Ok for the message naming the text file, No for the save question.
    TMessageBox::setNextAnswers({QMessageBox::Ok, QMessageBox::No});
    // Mixed files: the text file is named in one message, the order is opened, and the two photos
    // are added after it.
    w->OpenFromDesktop({photo(QStringLiteral("b.JPG")), text, order, photo(QStringLiteral("c.jpeg"))});
    QCOMPARE(TMessageBox::shownTexts(),
             (QStringList{QStringLiteral("Deze bestanden zijn geen JPEG-foto's of orderbestanden en zijn niet gebruikt:\r"
                                         " - lees mij.txt"),
                          QStringLiteral("Wilt u de wijzigingen opslaan?")}));
    // The photos added after opening mark the order modified.
    QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - bewaard*"));
    QCOMPARE(w->Model().Count(), 3);
    // The order's own row comes first, then the photos in the order given.
    QCOMPARE(cell(*w, 0, TOrderModel::ColNaam), QStringLiteral("a"));
    QCOMPARE(cell(*w, 1, TOrderModel::ColNaam), QStringLiteral("b"));
    QCOMPARE(cell(*w, 2, TOrderModel::ColNaam), QStringLiteral("c"));

    // While a dialog is open the files wait for it.
    TMessageBox::clearShown();
    // Queued before the dialog opens, so it runs while the handler below waits.
    QTimer::singleShot(0, w.get(), [&] { w->OpenFromDesktop({photo(QStringLiteral("d.jpg"))}); });
    TModal::SetNextHandler([&](QDialog &d) {
        // During these 100 ms the queued OpenFromDesktop runs, yet the model still holds 3 rows.
        QTest::qWait(100);
        QCOMPARE(w->Model().Count(), 3);
        d.reject();
    });
    w->ActInstellingen->trigger();
    // Once the dialog closes, the waiting photo is added.
    QTRY_COMPARE_WITH_TIMEOUT(w->Model().Count(), 4, 3000);

    // A folder gives its photos, those of its subfolders too, in name order.
    const QString folder = m_dir->filePath(QStringLiteral("vakantie"));
    QDir().mkpath(folder + QStringLiteral("/dag 2"));
    // Each photo is written under m_dir by its bare name, then moved into the folder tree.
    for (const QString &name : {QStringLiteral("vakantie/strand.jpg"), QStringLiteral("vakantie/dag 2/duinen.jpg")})
        QFile::rename(photo(QFileInfo(name).fileName()), m_dir->filePath(name));
    TMessageBox::clearShown();
    // No message: the folder's photos are taken, those of the subfolder included.
    w->OpenFromDesktop({folder});
    QCOMPARE(TMessageBox::shownTexts(), QStringList());
    QCOMPARE(w->Model().Count(), 6);
    // Name order puts duinen before strand.
    QCOMPARE(cell(*w, 4, TOrderModel::ColNaam), QStringLiteral("duinen"));
    QCOMPARE(cell(*w, 5, TOrderModel::ColNaam), QStringLiteral("strand"));
}

// "&Stoppen" in the progress dialog ends a batch of photos between two photos; the rows
// added so far stay, priced, and the rest is not added.
void TestMainForm::stoppingABatchKeepsWhatWasAdded()
{
    auto w = makeWindow();
    QStringList photos;
    // Twelve photos, s00 to s11.
    for (int i = 0; i < 12; ++i)
        photos << photo(QStringLiteral("s%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    int seen = 0;
    // The window processes its events between photos: the user clicks after the third.
    auto *stop = w->Progress().findChild<QPushButton *>(QStringLiteral("BtnStoppen"));
    QVERIFY(stop);
    // Counts rows as they are inserted; after the third, a click on Stop is queued.
    QMetaObject::Connection watch = connect(&w->Model(), &QAbstractItemModel::rowsInserted, w.get(), [&] {
        if (++seen == 3) {
            QVERIFY(stop->isVisible());
            // Queued with singleShot rather than clicked inside the handler, so it lands in the
            // event loop between two photos.
            QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
        }
    });
    addPhotos(*w, photos);
    // Disconnected so that the later batch is not counted.
    disconnect(watch);
    // The exact number depends on when the queued click runs: at least 3 and fewer than 12.
    QVERIFY2(w->Model().Count() >= 3 && w->Model().Count() < 12, qPrintable(QString::number(w->Model().Count())));
    const int added = w->Model().Count();
    QCOMPARE(w->StatusText(0), QStringLiteral("Gestopt"));
    QCOMPARE(w->Progress().text(), QStringLiteral("%1 bestanden zijn verwerkt").arg(added));
    // At least 3 prints keeps every row at 29 cents; with 4 rows the value reads € 1,16, written
    // with a Dutch decimal comma.
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € %1").arg(QLocale(QLocale::Dutch).toString(added * 0.29, 'f', 2)));
    QVERIFY(!w->Progress().isVisible());
    QVERIFY(!stop->isVisible());
    // The next batch runs whole again.
    addPhotos(*w, {photo(QStringLiteral("t.jpg"))});
    QCOMPARE(w->Model().Count(), added + 1);
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));
}

// Size, position and column widths, the file dialogs' folder and the recent orders come back
// at the next start; recent orders whose file is gone are left out.
void TestMainForm::windowRemembersItsPlace()
{
    const QString photos = m_dir->filePath(QStringLiteral("vakantie"));
    QVERIFY(QDir().mkpath(photos));
    const QString kept = m_dir->filePath(QStringLiteral("blijft.obn"));
    const QString gone = m_dir->filePath(QStringLiteral("weg.obn"));
    {
        auto w = makeWindow();
        // Size and first column width are stored at close and read back below.
        w->resize(1000, 700);
        w->ListView->setColumnWidth(0, 222);
        // A photo in vakantie, so that folder becomes the file dialogs' folder.
        addPhotos(*w, {photo(QStringLiteral("vakantie/a.jpg"))});
        // Saved twice, first as gone, then as kept; RecentOrders lists the newest first.
        for (const QString &order : {gone, kept}) {
            TFileDialog::setNextFileName(order);
            QVERIFY(w->OpslaanAlsExecute());
        }
        QCOMPARE(w->RecentOrders(), (QStringList{kept, gone}));
        // Adding a photo after the last save leaves changes, so closing asks; No skips saving.
        TFileDialog::setNextFileNames({photo(QStringLiteral("vakantie/b.jpg"))});
        w->ActToevoegen->trigger();
        TMessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(w->close());
    }
    QVERIFY(QFile::remove(gone));
    // Folder reset, so the check below shows it was restored from the settings.
    TFileDialog::setFolder(QString());
    auto w = makeWindow();
    QCOMPARE(w->size(), QSize(1000, 700));
    QCOMPARE(w->ListView->columnWidth(0), 222);
    QCOMPARE(TFileDialog::folder(), photos);
    auto *recent = w->findChild<QMenu *>(QStringLiteral("RecentMenu"));
    QVERIFY(recent);
    // The menu fills itself on aboutToShow, emitted by hand here.
    emit recent->aboutToShow();
    QStringList entries;
    for (QAction *a : recent->actions())
        entries << a->text();
    // Only the file still on disk is listed, numbered &1 and without its extension.
    QCOMPARE(entries, QStringList{QStringLiteral("&1 blijft")});
    // Choosing the entry opens that order.
    recent->actions().first()->trigger();
    QCOMPARE(shownTitle(*w), QStringLiteral("Kiekjesbode - blijft"));
    QCOMPARE(w->Model().Count(), 1);
}

// A photo taken with the camera held upright shows upright in the preview, and its row in
// the list shows its thumbnail from the add; "Miniaturen tonen" switched off gives the plain
// list.
void TestMainForm::uprightPhotosAndThumbnails()
{
    auto w = makeWindow();
    const QString p = m_dir->filePath(QStringLiteral("staand.jpg"));
    // A JPEG with an Exif block in APP1, built by the test helpers.
    QVERIFY(WriteFile(p, exifbytes::WithApp1(WriteJpeg(exifbytes::StoredPicture(6, 128), {TJpegKind::Colour, false, false, 95, 1, 1}),
                                             exifbytes::ExifBlock(true, 6))));
    addPhotos(*w, {p});
    QCOMPARE(w->Model().Count(), 1);
    selectRows(*w, {0});
    const QImage shown = w->Preview->pixmap().toImage();
    // The preview is expected wider than tall.
    QVERIFY2(shown.width() > shown.height(), qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));

    const QModelIndex name = w->Model().index(0, TOrderModel::ColNaam);
    // With thumbnails on, the name column returns a QImage in ThumbnailRole.
    QCOMPARE(name.data(TOrderModel::ThumbnailRole).typeId(), int(QMetaType::QImage));
    QVERIFY(exifbytes::ShowsSceneUpright(name.data(TOrderModel::ThumbnailRole).value<QImage>()));
    // A delegate draws the thumbnail and makes the row at least 64 pixels high.
    QVERIFY(w->ListView->itemDelegateForColumn(TOrderModel::ColNaam));
    const int tall = w->ListView->visualRect(name).height();
    QVERIFY(tall >= 64);
    // The order overview on paper shows the same picture.
    QVERIFY(!OverviewImagesOf(w->Model())(0).isNull());

    // The settings dialog's handler switches the thumbnail checkbox off and confirms.
    TModal::SetNextHandler([](QDialog &d) {
        clickChoice(control<QCheckBox>(&d, "CbxMiniaturen"));
        clickButton(&d, "BitBtnOke");
    });
    w->ActInstellingen->trigger();
    TModal::ClearHandlers();
    QVERIFY(!w->Settings().MiniaturenTonen);
    // With thumbnails off, the delegate, the thumbnail data and the overview picture are gone, the
    // row is lower, and the name column is back at 135 pixels.
    QVERIFY(!w->ListView->itemDelegateForColumn(TOrderModel::ColNaam));
    QVERIFY(!name.data(TOrderModel::ThumbnailRole).isValid());
    QVERIFY(OverviewImagesOf(w->Model())(0).isNull());
    QVERIFY(w->ListView->visualRect(name).height() < tall);
    QCOMPARE(w->ListView->columnWidth(TOrderModel::ColNaam), 135);
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
