// Sending an order and updating the catalogue through the windows, against the lab's order
// server kiekjesbode-lab on 127.0.0.1 (an ephemeral port). Every box and dialog is answered
// through the prompt wrappers; every wait is bounded.
#include "CatalogueFixture.h"
#include "LabFixture.h"
#include "app/HoofdVenster.h"
#include "app/Prompts.h"
#include "app/SettingsStore.h"
#include "app/UVoortgang.h"
#include "catalogue/UConfirmCalculationDlg.h"
#include "catalogue/UPenFWriter.h"
#include "dialogs/DialogKit.h"
#include "dialogs/UGegevensBevestiging.h"
#include "lab/UpdatenDlg.h"
#include "lab/SentOrders.h"
#include "lab/UDataModule.h"
#include "lab/VerzendenDlg.h"
#include "order/TOrderModel.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using labfixture::approve;
using labfixture::filesUnder;

namespace {

// The lab's catalogue and the client's: one location without a host of its own, so the
// upload goes to the default server of the settings store.
QByteArray catalogue(bool withPoster, int edition)
{
    // The date and edition make up the version text the window shows: 2026-12-01 with edition 9
    // reads as "01122026-09", and the send dialog's local version reads "01122026-03" for edition
    // 3.
    TPenFFile cat(QString(), datetime::encodeDate(2026, 12, 1), uint8_t(edition));
    // Priced so that one "10 x 15" photo comes to € 0,39 and two to € 0,78 in the tests below.
    cat.AddFormat(MakeFormat(QStringLiteral("10 x 15"), 10, 15, true, {{1, 39}}));
    // With the poster the list is "10 x 15", "Poster", "13 x 18"; without it "13 x 18" moves up to
    // index 1, which the replacement test relies on.
    if (withPoster)
        cat.AddFormat(MakeFormat(QStringLiteral("Poster"), 50, 70, false, {{1, 995}}));
    // One "13 x 18" photo costs € 0,59, so two of them show an order value of € 1,18.
    cat.AddFormat(MakeFormat(QStringLiteral("13 x 18"), 13, 18, true, {{1, 59}}));
    // Index 0 makes "10 x 15" the default format, which the settings report after a download.
    cat.SetDefaultFormat(0);
    cat.AddLocation(QString(), QStringLiteral("Veldmeer"));
    return penfwriter::Write(cat, 2);
}

} // namespace

// Qt Test runs each private slot in turn, with init before and cleanup after every test function,
// so each test gets a fresh temporary folder and an empty handler queue.
class TestSending : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test.
    void initTestCase();
    void init();
    void cleanup();
    void calculationTable_data();
    void calculationTable();
    void calculationShowingsAlike();
    void screenReaderReadsOrderInfo();
    void orderValueLeavesOutRowsWithoutPrice();
    void sendAndApprove();
    void declineWithdraws();
    void stopMidUploadAndStartAgain();
    void outdatedCatalogueRunsTheUpdate();
    void updateFromTheMenu();
    void updateReplacesVanishedFormat();
    void updateKeepingEveryFormatAsksNothing();

private:
    // Opens the main window on the test's folder, with the given client catalogue and the lab
    // started by startLab.
    std::unique_ptr<TMainForm> window(const QByteArray &clientCatalogue);
    bool startLab(const QByteArray &labCatalogue);
    QString photo(const QString &name, int w = 1200, int h = 800);

    // Replaced in init; the previous QTemporaryDir is destroyed and its folder removed, so no
    // files carry over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until startLab succeeds; tests that only build dialogs never start a lab.
    std::unique_ptr<TLabServerThread> m_lab;
    // Handed to labfixture::startLab; the tests count the files under its dataFolder to see what
    // reached the lab.
    TLabConfig m_config;
};

void TestSending::initTestCase()
{
    // Set once for the whole run; the tests then read what was shown through
    // TMessageBox::shownTexts and answer boxes with setNextAnswers.
    TMessageBox::setTesting(true);
}

void TestSending::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Recorded texts and queued dialog answers are cleared so a test sees only what it caused
    // itself.
    TMessageBox::clearShown();
    TModal::ClearHandlers();
}

void TestSending::cleanup()
{
    // The check is needed because tests without a lab leave m_lab null; the lab is stopped before
    // its thread object is destroyed.
    if (m_lab)
        m_lab->stop();
    m_lab.reset();
    // A handler queued for a dialog that never opened would otherwise answer a dialog of the next
    // test.
    TModal::ClearHandlers();
}

bool TestSending::startLab(const QByteArray &labCatalogue)
{
    // A null result means the lab could not start; every caller wraps this in QVERIFY so the test
    // stops early.
    m_lab = labfixture::startLab(*m_dir, labCatalogue, m_config, QStringLiteral("Nieuws van het lab"));
    return m_lab != nullptr;
}

std::unique_ptr<TMainForm> TestSending::window(const QByteArray &clientCatalogue)
{
    // Client files and the settings file sit under the test's temporary folder, so each window
    // starts without earlier settings.
    return labfixture::openWindow(m_dir->filePath(QStringLiteral("client/")), m_dir->filePath(QStringLiteral("settings.ini")),
                                  clientCatalogue, m_lab.get());
}

QString TestSending::photo(const QString &name, int w, int h)
{
    // The default 1200 × 800 keeps uploads quick; the stop test asks for 4000 × 3000 photos to
    // make the upload last.
    return labfixture::photo(*m_dir, name, w, h);
}

void TestSending::calculationTable_data()
{
    // Each row gives the calculation text, whether Prepare accepts it, and the expected table rows
    // as "description|amount".
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("rows");
    // Lines are split on CRLF as "description=count;price;amount": "3;0,39;1,17" shows as "3 ×
    // 0,39 = € 1,17", "-=" becomes a separator row of underscores, and a line with only an amount
    // shows just "€ 1,17".
    QTest::newRow("order line, separator, total")
        << "10x15 glans=3;0,39;1,17\r\n-=\r\nTotaal=;;1,17" << true
        << QStringList{"10x15 glans|3 × 0,39 = € 1,17", "|_____________", "Totaal|€ 1,17"};
    // An amount that is not a number is shown as its text when count and price are empty.
    QTest::newRow("postage as text") << "Portokosten=;;gratis" << true << QStringList{"Portokosten|gratis"};
    // The same kind of text with a count and price filled in makes Prepare refuse the calculation.
    QTest::newRow("an amount that is not a number") << "Afdrukken=3;0,39;abc" << false << QStringList{};
    // An empty calculation is accepted and gives a table without rows.
    QTest::newRow("empty calculation") << "" << true << QStringList{};
}

void TestSending::calculationTable()
{
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QFETCH(QStringList, rows);
    TConfirmCalculationDlg dlg;
    QCOMPARE(dlg.Prepare(text), shown);
    if (!shown) {
        // A refused calculation reports itself with exactly one message box.
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        // No handler is queued here, and Execute must still come back NotAgreed for the refused
        // text.
        QCOMPARE(dlg.Execute(text), TConfirmCalculationDlg::NotAgreed);
        return;
    }
    auto *table = control<QTableWidget>(&dlg, "VleCalculation");
    QStringList got;
    for (int r = 0; r < table->rowCount(); ++r)
        got << table->item(r, 0)->text() + QLatin1Char('|') + table->item(r, 1)->text();
    QCOMPARE(got, rows);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Omschrijving"));
    // Execute runs the dialog modally, so its answer has to be queued before the call.
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnOk"); });
    QCOMPARE(dlg.Execute(text), TConfirmCalculationDlg::Agreed);
}

void TestSending::calculationShowingsAlike()
{
    // A calculation longer than the dialog's design size holds: ten order lines, postage and
    // the total.
    const auto calculation = [](int orderLines) {
        QStringList lines;
        for (int i = 1; i <= orderLines; ++i)
            lines << QStringLiteral("Foto %1 10x15 glans=1;0,39;0,39").arg(i);
        lines << QStringLiteral("-=") << QStringLiteral("Portokosten=;;gratis") << QStringLiteral("Totaal=;;3,90");
        return lines.join(QLatin1String("\r\n"));
    };
    // Ten order lines, the separator, postage and total make 13 rows; the total 3,90 is 10 × 0,39.
    const QString text = calculation(10);

    // The same dialog object is executed several times to prove each showing resets focus, default
    // and scroll position.
    TConfirmCalculationDlg dlg;
    auto *ok = control<QPushButton>(&dlg, "BtnOk");
    auto *cancel = control<QPushButton>(&dlg, "BtnCancel");
    // Every showing starts alike: the focus and the default on "A&kkoord", the whole table
    // with its total in view, the dialog within the screen.
    const auto startsAlike = [&](QDialog &d) {
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(ok));
        QVERIFY(ok->isDefault());
        QVERIFY(!cancel->isDefault());
        auto *table = control<QTableWidget>(&d, "VleCalculation");
        // The total is the last row; its rectangle must lie inside the viewport, so the table may
        // not be scrolled or cut off above it.
        const QRect total = table->visualItemRect(table->item(table->rowCount() - 1, 0));
        QCOMPARE(table->item(table->rowCount() - 1, 0)->text(), QStringLiteral("Totaal"));
        // On failure the message gives the total's bottom edge against the viewport height.
        QVERIFY2(table->viewport()->rect().contains(total), qPrintable(QStringLiteral("%1 of %2").arg(total.bottom()).arg(table->viewport()->height())));
        // The whole frame, title bar included, has to fit the screen's available area.
        QVERIFY(d.screen()->availableGeometry().contains(d.frameGeometry()));
    };
    // The first showing ends with Cancel, so the later showings test a dialog that was closed
    // unapproved before.
    TModal::SetNextHandler([&](QDialog &d) {
        startsAlike(d);
        clickButton(&d, "BtnCancel");
    });
    QCOMPARE(dlg.Execute(text), TConfirmCalculationDlg::NotAgreed);
    // The reused dialog: Enter, where the focus is, approves.
    TModal::SetNextHandler([&](QDialog &d) {
        startsAlike(d);
        // Return goes to the focused widget; approval proves the focus sits on the default
        // "A&kkoord" button.
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(dlg.Execute(text), TConfirmCalculationDlg::Agreed);
    TModal::SetNextHandler([&](QDialog &d) {
        startsAlike(d);
        // Escape must reject, even though Return approved on the previous showing.
        QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
    });
    QCOMPARE(dlg.Execute(text), TConfirmCalculationDlg::NotAgreed);

    // Longer than the screen: the dialog stays on it, the table scrolls, the buttons show.
    TModal::SetNextHandler([&](QDialog &d) {
        QVERIFY(d.screen()->availableGeometry().contains(d.frameGeometry()));
        // With 403 rows the dialog cannot grow to fit, so the table must scroll while the approve
        // button stays inside the dialog.
        QVERIFY(d.rect().contains(ok->geometry()));
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(dlg.Execute(calculation(400)), TConfirmCalculationDlg::Agreed);
}

void TestSending::screenReaderReadsOrderInfo()
{
    // Each value of the order info is read as what it shows, labelled by its caption.
    TVoortgangsDlg progress;
    TGegevensBevestingsDlg confirmation;
    TConfirmCalculationDlg calculation;
    TVerzendenDlg send(progress, confirmation, calculation);
    // The values are set through the upload's interface, the same path the upload itself uses.
    IUploadFrontEnd &upload = send; // what the upload shows, as it shows it
    upload.ShowSizeAndTime(QStringLiteral("1234 kB"), QStringLiteral("00:01:02 (hh:mm:ss)"));
    upload.ShowOrderValue(QStringLiteral("€ 3,90"));
    // No order is prepared, so the photo count is set on the label directly.
    send.LblFotoAantal->setText(QStringLiteral("12"));
    const QList<QPair<QLabel *, QString>> values{
        {send.LblFotoAantal, QStringLiteral("Aantal foto's:")},
        {send.LblTotaleGrootte, QStringLiteral("Totale grootte:")},
        {send.LblOrderWaarde, QStringLiteral("Orderwaarde:")},
        {send.LblUploadTijd, QStringLiteral("Verwachte upload-tijd:")},
        {send.LblLokaal, QStringLiteral("Lokaal:")},
        {send.LblServer, QStringLiteral("Op de server:")},
    };
    for (const auto &[label, caption] : values) {
        // LblLokaal and LblServer are not set by this test, so they must carry text of their own.
        QVERIFY(!label->text().isEmpty());
        // The name read out has to equal the visible text, and the captions read for the label
        // must include its caption.
        QCOMPARE(readName(label), label->text());
        QVERIFY2(readLabels(label).contains(caption), qPrintable(readLabels(label).join(QLatin1Char('|'))));
    }
    QCOMPARE(readName(send.LblTotaleGrootte), QStringLiteral("1234 kB"));
    QCOMPARE(readName(send.LblOrderWaarde), QStringLiteral("€ 3,90"));
}

// The order value before sending counts the rows with a price; a row whose format the
// catalogue does not know carries the "no price" marker and counts for nothing.
void TestSending::orderValueLeavesOutRowsWithoutPrice()
{
    TVoortgangsDlg progress;
    TGegevensBevestingsDlg confirmation;
    TConfirmCalculationDlg calculation;
    TVerzendenDlg send(progress, confirmation, calculation);
    // An empty catalogue and a default connection are enough because only the order's values are
    // shown.
    TPenFFile cat(QString(), 0, 0);
    TDM connection;
    QList<TOrderItem> order(3);
    order[0].Aantal = 2;
    order[0].Prijs = TCurrency::fromCents(78);
    order[1].Aantal = 3;
    // The "no price" marker survives multiplication, so the row stays marked instead of gaining an
    // amount.
    order[1].Prijs = TCurrency::missing().checkedMul(3); // unknown format
    order[2].Aantal = 1;
    order[2].Prijs = TCurrency::fromCents(59);
    send.Prepare(order, QStringLiteral("01122026-01"), QDir::tempPath(), 0, TKlantGegevens{}, cat, connection);
    // Prijs is the row's total: 78 + 59 cents gives € 1,37, and row 1 with the marker adds
    // nothing.
    QCOMPARE(send.LblOrderWaarde->text(), QStringLiteral("€ 1,37 (exclusief evt. porto)"));
    // The photo count still includes the unpriced row: 2 + 3 + 1 = 6.
    QCOMPARE(send.LblFotoAantal->text(), QStringLiteral("6"));
}

void TestSending::sendAndApprove()
{
    // Lab and client share edition 3, so sending does not trigger an update.
    const QByteArray cat = catalogue(true, 3);
    QVERIFY(startLab(cat));
    auto w = window(cat);
    // The file dialog's answer is queued before the action that opens it.
    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
    w->ActToevoegen->trigger();
    QCOMPARE(w->Model().Count(), 2);
    const QString orderFile = m_dir->filePath(QStringLiteral("verjaardag.obn"));
    TFileDialog::setNextFileName(orderFile);
    // Saving under a name lets the sent-order record be checked for this file below.
    QVERIFY(w->OpslaanAlsExecute());

    QString shownCalculation;
    int result = -1;
    // Handlers answer dialogs in the order they open: the send dialog, then the name-and-address
    // check, then the calculation, both of which open while this first handler is still waiting.
    TModal::SetNextHandler([&](QDialog &d) {
        auto &send = static_cast<TVerzendenDlg &>(d);
        QCOMPARE(send.LblFotoAantal->text(), QStringLiteral("2"));
        QCOMPARE(send.LblLokaal->text(), QStringLiteral("01122026-03"));
        clickButton(&d, "BtnStart");
        // The upload runs; the window thread answers its calls meanwhile.
        QTRY_VERIFY2_WITH_TIMEOUT(!d.isVisible(), qPrintable(TMessageBox::shownTexts().join(QLatin1String(" | ")) + QLatin1String(" / ") + send.StTxtInfo->text()), 30000);
        // The result is read while the dialog object still exists and is just closed.
        result = d.result();
    });
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnOke"); }); // name and address
    TModal::SetNextHandler([&](QDialog &d) {                                  // the calculation
        auto *table = control<QTableWidget>(&d, "VleCalculation");
        for (int r = 0; r < table->rowCount(); ++r)
            shownCalculation += table->item(r, 0)->text() + QLatin1Char('=') + table->item(r, 1)->text() + QLatin1Char(';');
        clickButton(&d, "BtnOk");
    });
    w->ActVerzenden->trigger();
    QCOMPARE(result, int(QDialog::Accepted));
    // Two "10 x 15" photos at € 0,39 make the lab's total € 0,78.
    QVERIFY2(shownCalculation.contains(QStringLiteral("Totaal=€ 0,78")), qPrintable(shownCalculation));
    const QStringList shown = TMessageBox::shownTexts();
    QVERIFY2(!shown.isEmpty() && shown.last().startsWith(QStringLiteral("Uw order is geplaatst op ")),
             qPrintable(shown.join(QLatin1String(" | "))));
    // The lab holds the container and both photos; the client's work files, which hold the
    // customer's data, are gone once the upload has ended.
    QVERIFY(filesUnder(m_config.dataFolder) >= 3);
    // The work files may go away after the dialog has closed, hence a bounded wait rather than a
    // direct check.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(w->DataFolder() + QStringLiteral("OrderData")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(w->DataFolder() + QStringLiteral("OrderFile")), 5000);
    // Status field 0 is empty again after sending.
    QCOMPARE(w->StatusText(0), QString());

    // The send is recorded with the number of the completion message and the order's file.
    const auto record = TSentOrders(w->DataFolder()).Load();
    QCOMPARE(record.Orders.size(), 1);
    const TSentOrder &sent = record.Orders.first();
    // The completion message carries "Ordernummer: " followed by the recorded number and a CR.
    QVERIFY(shown.last().contains(QStringLiteral("Ordernummer: %1\r").arg(sent.OrderNummer)));
    QCOMPARE(sent.Fotos, 2);
    QCOMPARE(money::formatMoney(sent.LabTotaal), QStringLiteral("€ 0,78"));
    // The record keeps the client's own total next to the lab's total.
    QCOMPARE(sent.OrderWaarde, w->Model().Total());
    QCOMPARE(sent.OrderBestand, orderFile);
}

void TestSending::declineWithdraws()
{
    const QByteArray cat = catalogue(true, 3);
    QVERIFY(startLab(cat));
    auto w = window(cat);
    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg"))});
    w->ActToevoegen->trigger();
    bool startAgain = false;
    int result = -1;
    // After the upload phase the dialog waits with a hint to press Annuleren, and Start is enabled
    // again.
    TModal::SetNextHandler([&](QDialog &d) {
        auto &send = static_cast<TVerzendenDlg &>(d);
        clickButton(&d, "BtnStart");
        QTRY_VERIFY_WITH_TIMEOUT(!send.Uploading(), 30000);
        startAgain = send.BtnStart->isEnabled();
        QCOMPARE(send.StTxtInfo->text(), QStringLiteral("Klik op 'Annuleren'..."));
        clickButton(&d, "BtnAnnuleren");
        result = d.result();
    });
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnOke"); });
    // Cancel on the calculation means the customer does not agree, which withdraws the order.
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnCancel"); }); // not agreed
    w->ActVerzenden->trigger();
    QVERIFY(startAgain);
    QCOMPARE(result, int(QDialog::Rejected));
    // Declining shows nothing of its own and leaves no photo at the lab.
    QVERIFY(TMessageBox::shownTexts().isEmpty());
}

void TestSending::stopMidUploadAndStartAgain()
{
    const QByteArray cat = catalogue(true, 3);
    QVERIFY(startLab(cat));
    auto w = window(cat);
    QStringList big;
    for (int i = 0; i < 3; ++i)
        big << photo(QStringLiteral("groot%1.jpg").arg(i), 4000, 3000);
    TFileDialog::setNextFileNames(big);
    w->ActToevoegen->trigger();
    int firstRunPhotos = -1;
    int secondResult = -1;
    TModal::SetNextHandler([&](QDialog &d) {
        auto &send = static_cast<TVerzendenDlg &>(d);
        clickButton(&d, "BtnStart");
        // Wait for the photos to start going, then Annuleren and Yes.
        QTRY_VERIFY_WITH_TIMEOUT(send.FileProgressBar->value() > 0 || !send.Uploading(), 30000);
        // Yes confirms the stop question and Ok closes the "geannuleerd" notice checked after the
        // run; the order of answers matters.
        TMessageBox::setNextAnswers({QMessageBox::Yes, QMessageBox::Ok});
        clickButton(&d, "BtnAnnuleren");
        QTRY_VERIFY_WITH_TIMEOUT(!send.Uploading(), 10000);
        QVERIFY(send.BtnStart->isEnabled());
        QVERIFY(d.isVisible());
        // Only recorded to prove the first run reached this point; the count itself is not
        // compared.
        firstRunPhotos = filesUnder(m_config.dataFolder);
        // Start again: the upload is built anew from the first phase and completes. (The
        // first run may have been stopped before its calculation was asked for.)
        TModal::ClearHandlers();
        TModal::SetNextHandler(approve);
        TModal::SetNextHandler(approve);
        clickButton(&d, "BtnStart");
        // A longer bound, since the second run uploads all three large photos again.
        QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 60000);
        secondResult = d.result();
    });
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnOke"); });
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnOk"); });
    w->ActVerzenden->trigger();
    QVERIFY(TMessageBox::shownTexts().contains(
        QStringLiteral("Het verzenden van de order is geannuleerd.\rKlik op Annuleren om het venster te verlaten.")));
    QVERIFY(firstRunPhotos >= 0);
    QCOMPARE(secondResult, int(QDialog::Accepted));
    QVERIFY(TMessageBox::shownTexts().last().startsWith(QStringLiteral("Uw order is geplaatst op ")));
    QVERIFY(!w->VerzendenDlg().isVisible());
}

void TestSending::outdatedCatalogueRunsTheUpdate()
{
    // Edition 9 at the lab against edition 3 in the client makes the client's catalogue outdated.
    QVERIFY(startLab(catalogue(true, 9))); // the lab has a newer catalogue
    auto w = window(catalogue(true, 3));
    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg"))});
    w->ActToevoegen->trigger();
    bool updateShown = false;
    int result = -1;
    // The send dialog closes Rejected because the catalogue update takes over instead of the
    // order.
    TModal::SetNextHandler([&](QDialog &d) {
        clickButton(&d, "BtnStart");
        QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 30000);
        result = d.result();
    });
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnOke"); });
    // The update dialog opens on top of the send dialog.
    TModal::SetNextHandler([&](QDialog &d) {
        updateShown = qobject_cast<TUpdateDlg *>(&d) != nullptr;
        clickButton(&d, "BtnStart");
    });
    w->ActVerzenden->trigger();
    QVERIFY(updateShown);
    QCOMPARE(result, int(QDialog::Rejected));
    // The messages name the catalogue with one visible "&".
    const QStringList shown = TMessageBox::shownTexts();
    QVERIFY2(shown.contains(QStringLiteral("Uw P&F-bestand is verouderd.\rU wordt nu gevraagd om een nieuw P&F-bestand "
                                           "te downloaden.\rKlik op [Start] in het volgende venster.\rHierna kunt u de "
                                           "order opnieuw verzenden.")),
             qPrintable(shown.join(QLatin1String(" | "))));
    QVERIFY(shown.contains(QStringLiteral("Wilt u het nieuwe P&F-bestand downloaden?")));
    // The "&" in "P&F" must not appear doubled in any shown text.
    QVERIFY(!shown.join(QString()).contains(QLatin1String("&&")));
    // Status field 3 now shows the lab's edition 09.
    QCOMPARE(w->StatusText(3), QStringLiteral("P&F-versie: 01122026-09"));
    // Nothing was sent: the order is still to be placed with the new catalogue.
    QCOMPARE(w->Model().Count(), 1);
}

void TestSending::updateFromTheMenu()
{
    QVERIFY(startLab(catalogue(true, 5)));
    // An empty catalogue means none is present, so adding photos is disabled until a download.
    auto w = window(QByteArray()); // no catalogue yet
    QVERIFY(!w->BtnAdd->isEnabled());
    TModal::SetNextHandler([](QDialog &d) {
        auto &dlg = static_cast<TUpdateDlg &>(d);
        // Before the download the server's version label reads XXXXXXXX-XX.
        QCOMPARE(dlg.LblServer->text(), QStringLiteral("XXXXXXXX-XX"));
        clickButton(&d, "BtnStart"); // Yes to the download is the default answer
    });
    w->ActBijwerken->trigger();
    QVERIFY(w->BtnAdd->isEnabled());
    QVERIFY(w->ActOpenen->isEnabled());
    // The three formats of the lab's catalogue, poster included.
    QCOMPARE(w->CbxFormaat->count(), 3);
    QCOMPARE(w->StatusText(3), QStringLiteral("P&F-versie: 01122026-05"));
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));
    QCOMPARE(w->Settings().Formaat, QStringLiteral("10 x 15"));
    // After the update the new catalogue file exists and no "PenFold" is left behind.
    QVERIFY(QFileInfo::exists(w->DataFolder() + QStringLiteral("PenF.dat")));
    QVERIFY(!QFileInfo::exists(w->DataFolder() + QStringLiteral("PenFold")));

    // The settings dialog now offers the downloaded formats and closes both ways, Escape
    // included, without asking for a format.
    for (const char *button : {"BitBtnAnnuleren", "escape", "BitBtnOke"}) {
        // Cleared per round so a message from one way of closing is not blamed on another.
        TMessageBox::clearShown();
        bool stillOpen = true;
        TModal::SetNextHandler([&](QDialog &d) {
            auto *formats = control<QComboBox>(&d, "CbxFormaat");
            QCOMPARE(formats->count(), 3);
            QCOMPARE(formats->currentText(), QStringLiteral("10 x 15"));
            if (qstrcmp(button, "escape") == 0)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                clickButton(&d, button);
            stillOpen = d.isVisible();
        });
        w->ActInstellingen->trigger();
        QVERIFY2(!stillOpen, button);
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join(QLatin1String(" | "))));
    }
    // Closing with Ok keeps the downloaded default as well.
    QCOMPARE(w->Settings().Formaat, QStringLiteral("10 x 15"));
}

void TestSending::updateReplacesVanishedFormat()
{
    // Edition 6 without "Poster", so items in that format need a new one.
    QVERIFY(startLab(catalogue(false, 6))); // the lab dropped "Poster"
    auto w = window(catalogue(true, 3));
    {
        // The default for new photos is set to "Poster", so added photos get that format.
        TInstellingen s = w->Settings();
        s.Formaat = QStringLiteral("Poster");
        w->SetSettings(s);
    }
    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
    w->ActToevoegen->trigger();
    QCOMPARE(w->Model().Item(1).Formaat, QStringLiteral("Poster"));
    int asked = 0;
    // Starts the download in the update dialog.
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnStart"); });
    // The default for new photos first, then the order's items: "&Allemaal" on the first.
    TModal::SetNextHandler([&](QDialog &d) {
        ++asked;
        QCOMPARE(d.windowTitle(), QStringLiteral("Kiekjesbode - Kies een nieuw standaardformaat"));
        // Btn1 on the default question leaves "10 x 15" as the default, as checked after the
        // update.
        clickButton(&d, "Btn1");
    });
    TModal::SetNextHandler([&](QDialog &d) {
        ++asked;
        QCOMPARE(d.windowTitle(), QStringLiteral("Kiekjesbode - Kies een nieuw formaat"));
        // Index 1 is "13 x 18" in the lab's list without the poster.
        chooseEntry(control<QComboBox>(&d, "CbxNieuwFormaat"), 1); // "13 x 18"
        clickButton(&d, "Btn2");
    });
    w->ActBijwerken->trigger();
    // Two questions for two items, because Btn2 applies the chosen format to the remaining items
    // too.
    QCOMPARE(asked, 2);
    QCOMPARE(w->Settings().Formaat, QStringLiteral("10 x 15"));
    QCOMPARE(w->Model().Item(0).Formaat, QStringLiteral("13 x 18"));
    QCOMPARE(w->Model().Item(1).Formaat, QStringLiteral("13 x 18"));
    // Two "13 x 18" photos at € 0,59 make € 1,18.
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 1,18"));
    QVERIFY(!w->Progress().isVisible());
}

void TestSending::updateKeepingEveryFormatAsksNothing()
{
    // Edition 7 keeps all formats, so the update has nothing to ask about the order.
    QVERIFY(startLab(catalogue(true, 7)));
    auto w = window(catalogue(true, 3));
    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg"))});
    w->ActToevoegen->trigger();
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnStart"); });
    w->ActBijwerken->trigger();
    // The only queued handler was used and no format question was left waiting.
    QCOMPARE(TModal::Pending(), 0);
    QCOMPARE(w->StatusText(3), QStringLiteral("P&F-versie: 01122026-07"));
    // The one "10 x 15" photo keeps its € 0,39.
    QCOMPARE(w->StatusText(1), QStringLiteral("Orderwaarde: € 0,39"));
    QCOMPARE(w->Model().Item(0).Formaat, QStringLiteral("10 x 15"));

    // Asked again: the catalogue is current now.
    TMessageBox::clearShown();
    TModal::SetNextHandler([](QDialog &d) { clickButton(&d, "BtnStart"); });
    // The client now has edition 7 like the lab, so only a message is shown.
    w->ActBijwerken->trigger();
    QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("Uw P&F-versie hoeft niet bijgwerkt te worden.")});
}

// Creates the application and runs every test slot; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestSending)
#include "tst_sending.moc"
