/*
 * Tests the dialog that shows a customer's name and address for confirmation and offers a choice
 * between collecting and posting the prints. Each test gets a fresh dialog from init, and cleanup
 * deletes it and drops any TModal handler left over. Tests that need the modal run queue a handler
 * with TModal::SetNextHandler before calling Execute. The handler receives the open dialog, works
 * its controls and closes it with a button, so Execute returns without a user. Tests that only
 * look at the labels call Fill and never open the dialog modally.
 */
#include "GuiTestHelpers.h"
#include "app/Prompts.h"
#include "dialogs/DialogKit.h"
#include "dialogs/UGegevensBevestiging.h"

#include <QLabel>
#include <QRadioButton>

class TestGegevensBevestigingsDlg : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nameAndAddressLines();
    void richTextShownPlain();
    void deliveryChoice_data();
    void deliveryChoice();
    void okTakesChoiceBack();
    void cancelLeavesRecord();
    void namesAndLayout();
    void screenReaderReadsValues();

private:
    // One fixed customer record that the tests copy and then change per case.
    static TKlantGegevens klant();
    TGegevensBevestingsDlg *m_dlg = nullptr;
};

TKlantGegevens TestGegevensBevestigingsDlg::klant()
{
    TKlantGegevens k;
    k.Titel = QStringLiteral("Dhr.");
    k.Voornaam = QStringLiteral("Jan");
    k.Achternaam = QStringLiteral("Jansen");
    k.Straat = QStringLiteral("Kade");
    k.Nummer = QStringLiteral("7");
    // Three digits, yet the address line below expects "0123", so the digits are padded to four.
    k.PcCijfers = 123;
    k.PcLetters = QStringLiteral("AB");
    k.Plaats = QStringLiteral("Veldmeer");
    k.Afhaallocatie = QStringLiteral("Amstelrade");
    return k;
}

void TestGegevensBevestigingsDlg::init()
{
    // Messages go to a recorded list, which is emptied before each test so shownTexts holds only
    // this test's messages.
    TMessageBox::setTesting(true);
    TMessageBox::clearShown();
    m_dlg = new TGegevensBevestingsDlg;
}

void TestGegevensBevestigingsDlg::cleanup()
{
    delete m_dlg;
    // Without this, a handler that a failed test never used would run in the next test's modal
    // dialog.
    TModal::ClearHandlers();
}

void TestGegevensBevestigingsDlg::nameAndAddressLines()
{
    m_dlg->Fill(klant());
    QCOMPARE(control<QLabel>(m_dlg, "LblNaam")->text(), QStringLiteral("Dhr. Jan Jansen"));
    // Layout: street and number, a newline, then the padded postcode digits, the letters, two
    // spaces and the town.
    QCOMPARE(control<QLabel>(m_dlg, "LblAdres")->text(), QStringLiteral("Kade 7\n0123 AB  Veldmeer"));
}

void TestGegevensBevestigingsDlg::richTextShownPlain()
{
    TKlantGegevens k = klant();
    k.Achternaam = QStringLiteral("<b>Jansen</b>");
    m_dlg->Fill(k);
    // Plain text, so markup in a name such as "<b>Jansen</b>" shows as typed instead of being
    // rendered bold.
    QCOMPARE(control<QLabel>(m_dlg, "LblNaam")->textFormat(), Qt::PlainText);
    QCOMPARE(control<QLabel>(m_dlg, "LblAdres")->textFormat(), Qt::PlainText);
}

void TestGegevensBevestigingsDlg::deliveryChoice_data()
{
    QTest::addColumn<bool>("snel");
    QTest::addColumn<bool>("versturen");
    QTest::addColumn<QString>("ophalenText");
    QTest::addColumn<bool>("versturenEnabled");
    QTest::addColumn<bool>("versturenChecked");
    const QString in = QStringLiteral("Ik kom de foto's afhalen in Amstelrade");
    QTest::newRow("standard, collect") << false << false << in + " (Standaardservice)." << true << false;
    QTest::newRow("standard, post") << false << true << in + " (Standaardservice)." << true << true;
    // With fast service, posting is disabled and unchecked even when the record asks for it.
    QTest::newRow("fast service never posts") << true << true << in + " (Snelservice)." << false << false;
}

void TestGegevensBevestigingsDlg::deliveryChoice()
{
    QFETCH(bool, snel);
    QFETCH(bool, versturen);
    QFETCH(QString, ophalenText);
    QFETCH(bool, versturenEnabled);
    QFETCH(bool, versturenChecked);
    TKlantGegevens k = klant();
    k.Snelservice = snel;
    k.Versturen = versturen;
    // The handler runs once the modal opens. It captures the fetched values by reference, which
    // holds because Execute returns before this function ends.
    TModal::SetNextHandler([&](QDialog &d) {
        QCOMPARE(control<QRadioButton>(&d, "RBtnOphalen")->text(), ophalenText);
        QCOMPARE(control<QRadioButton>(&d, "RBtnVersturen")->isEnabled(), versturenEnabled);
        QCOMPARE(control<QRadioButton>(&d, "RBtnVersturen")->isChecked(), versturenChecked);
        QCOMPARE(control<QRadioButton>(&d, "RBtnOphalen")->isChecked(), !versturenChecked);
        clickButton(&d, "BtnOke");
    });
    QCOMPARE(m_dlg->Execute(k), int(QDialog::Accepted));
    // Execute writes the chosen delivery back into k, so in the fast-service row the true that
    // went in comes out false.
    QCOMPARE(k.Versturen, versturenChecked);
}

void TestGegevensBevestigingsDlg::okTakesChoiceBack()
{
    TKlantGegevens k = klant();
    TModal::SetNextHandler([](QDialog &d) {
        clickChoice(control<QRadioButton>(&d, "RBtnVersturen"));
        clickButton(&d, "BtnOke");
    });
    QCOMPARE(m_dlg->Execute(k), int(QDialog::Accepted));
    QVERIFY(k.Versturen);
    TKlantGegevens copy;
    m_dlg->GetGegevens(copy);
    // GetGegevens hands out the same record that Execute wrote back into k.
    QCOMPARE(copy, k);

    // Switching back to collecting clears it again.
    TModal::SetNextHandler([](QDialog &d) {
        clickChoice(control<QRadioButton>(&d, "RBtnOphalen"));
        clickButton(&d, "BtnOke");
    });
    QCOMPARE(m_dlg->Execute(k), int(QDialog::Accepted));
    QVERIFY(!k.Versturen);
}

void TestGegevensBevestigingsDlg::cancelLeavesRecord()
{
    TKlantGegevens k = klant();
    const TKlantGegevens before = k;
    TModal::SetNextHandler([](QDialog &d) {
        clickChoice(control<QRadioButton>(&d, "RBtnVersturen"));
        clickButton(&d, "BtnAnnuleren");
    });
    QCOMPARE(m_dlg->Execute(k), int(QDialog::Rejected));
    // With Cancel, the radio click made inside the dialog must not reach the record.
    QCOMPARE(k, before);
}

void TestGegevensBevestigingsDlg::namesAndLayout()
{
    m_dlg->Fill(klant());
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QCOMPARE(controlsWithoutName(m_dlg), QStringList());
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Bevestig uw naam-/adres-gegevens"));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(m_dlg->minimumSize(), m_dlg->maximumSize());
}

void TestGegevensBevestigingsDlg::screenReaderReadsValues()
{
    // The name and the address are read as what they say, labelled by their boxes, also
    // after a second filling with other details.
    auto *naam = control<QLabel>(m_dlg, "LblNaam");
    auto *adres = control<QLabel>(m_dlg, "LblAdres");
    TKlantGegevens k = klant();
    for (const QString &achternaam : {QStringLiteral("Jansen"), QStringLiteral("Pietersen")}) {
        k.Achternaam = achternaam;
        m_dlg->Fill(k);
        // The accessible name follows the label text, so the second Fill must replace what the
        // first one set.
        QCOMPARE(readName(naam), QStringLiteral("Dhr. Jan ") + achternaam);
        QCOMPARE(readName(adres), QStringLiteral("Kade 7\n0123 AB  Veldmeer"));
    }
    QCOMPARE(readLabels(naam), QStringList{QStringLiteral("Naam")});
    QCOMPARE(readLabels(adres), QStringList{QStringLiteral("Adres")});
}

QTEST_MAIN(TestGegevensBevestigingsDlg)
#include "tst_gegevensbevestigingsdlg.moc"
