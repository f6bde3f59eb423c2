/*
 * GUI tests for the customer-details dialog TKlantgegevensDlg, driven through its named child
 * controls with simulated keys and clicks. Before each test, init puts TMessageBox in testing
 * mode, clears its recorded texts and builds a fresh dialog. Cleanup deletes that dialog and drops
 * any handlers queued on TModal, so no state passes from one test to the next. A test fills the
 * dialog through openWith, which hands a record to SetGegevens before showing it. The outcome is
 * then read back through result(), GetGegevens and the recorded message texts.
 */
#include "GuiTestHelpers.h"
#include "app/Prompts.h"
#include "dialogs/DialogKit.h"
#include "dialogs/Klantgegevens.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// QtTest runs init before and cleanup after every private slot, and a slot ending in _data
// supplies the rows for the slot of the same name without that suffix.
class TestKlantgegevensDlg : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillsFromRecord();
    void allEmptyListsEveryField();
    void postcodeRules_data();
    void postcodeRules();
    void keyFilters_data();
    void keyFilters();
    void deleteAndEscapeInEveryBox_data();
    void deleteAndEscapeInEveryBox();
    void lettersBecomeCapitals();
    void pastedPostcodeRefused();
    void applyStoresFields();
    void cancelKeepsRecord();
    void firstStartCannotCancel();
    void executeThroughModalRunner();
    void namesAndLayout();

private:
    // A complete, valid record used as the baseline: with it OK raises no message, so a test that
    // clears one field sees only that field named. Versturen is true, so the delivery choice
    // starts on RgpHalenToesturen.
    TKlantGegevens filled() const;
    void openWith(const TKlantGegevens &k);
    // Looks a line edit up by object name through the shared control<> helper; every box in these
    // tests is reached this way.
    QLineEdit *edit(const char *name) { return control<QLineEdit>(m_dlg, name); }
    // Owned by the test: created in init, deleted in cleanup.
    TKlantgegevensDlg *m_dlg = nullptr;
};

TKlantGegevens TestKlantgegevensDlg::filled() const
{
    TKlantGegevens k;
    k.Titel = QStringLiteral("Mevr.");
    k.Voornaam = QStringLiteral("Els");
    k.Tussenvoegsel = QStringLiteral("van der");
    k.Achternaam = QStringLiteral("Berg");
    k.Straat = QStringLiteral("Dorpsstraat");
    k.Nummer = QStringLiteral("12a");
    k.PcCijfers = 1234;
    k.PcLetters = QStringLiteral("AB");
    k.Plaats = QStringLiteral("Veldmeer");
    k.Telefoon = QStringLiteral("012-3456789");
    k.Email = QStringLiteral("els@example.org");
    k.Versturen = true;
    k.Afhaallocatie = QStringLiteral("Veldmeer");
    return k;
}

void TestKlantgegevensDlg::init()
{
    // Message boxes are recorded rather than shown; clearing the record here makes shownTexts hold
    // only what the current test caused.
    TMessageBox::setTesting(true);
    TMessageBox::clearShown();
    m_dlg = new TKlantgegevensDlg;
}

void TestKlantgegevensDlg::cleanup()
{
    delete m_dlg;
    // Handlers queued with SetNextHandler but left unused would otherwise answer a dialog in a
    // later test.
    TModal::ClearHandlers();
}

void TestKlantgegevensDlg::openWith(const TKlantGegevens &k)
{
    // The record must be set before show: fillsFromRecord relies on each showing refilling the
    // boxes from the last record handed in.
    m_dlg->SetGegevens(k);
    m_dlg->show();
    // Keys and clicks are only sent once the window is exposed. A failing QVERIFY here returns
    // from openWith alone, though the test is still marked failed.
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
}

void TestKlantgegevensDlg::fillsFromRecord()
{
    TKlantGegevens k = filled();
    // A lower-case title still selects the entry written with a capital, so the title lookup
    // ignores case.
    k.Titel = QStringLiteral("mevr.");
    openWith(k);
    QCOMPARE(control<QComboBox>(m_dlg, "CbxTitel")->currentText(), QStringLiteral("Mevr."));
    QCOMPARE(edit("EdTussenvoegsel")->text(), QStringLiteral("van der"));
    QCOMPARE(edit("EdPcCijfers")->text(), QStringLiteral("1234"));
    QCOMPARE(edit("EdPcLetters")->text(), QStringLiteral("AB"));
    // The pick-up choice names the record's Afhaallocatie; with an empty location the text ends in
    // an ellipsis instead, as the second half checks.
    QCOMPARE(control<QRadioButton>(m_dlg, "RgpHalenAfhalen")->text(), QStringLiteral("Ik kom de foto's afhalen in Veldmeer"));
    QVERIFY(control<QRadioButton>(m_dlg, "RgpHalenToesturen")->isChecked());
    // Hidden so that the following openWith performs a new showing.
    m_dlg->hide();

    // Each showing refills from the record handed in, whatever was typed before.
    edit("EdAchternaam")->setText(QStringLiteral("Iets anders"));
    // An empty record leaves no title chosen (index -1), empty boxes, and the pick-up choice
    // checked by default.
    openWith(TKlantGegevens{});
    QCOMPARE(control<QComboBox>(m_dlg, "CbxTitel")->currentIndex(), -1);
    QCOMPARE(edit("EdAchternaam")->text(), QString());
    QCOMPARE(edit("EdPcCijfers")->text(), QString());
    QCOMPARE(control<QRadioButton>(m_dlg, "RgpHalenAfhalen")->text(), QStringLiteral("Ik kom de foto's afhalen in ..."));
    QVERIFY(control<QRadioButton>(m_dlg, "RgpHalenAfhalen")->isChecked());
}

void TestKlantgegevensDlg::allEmptyListsEveryField()
{
    openWith(TKlantGegevens{});
    // With nothing filled in, OK gathers every required field into one message joined with \r.
    // Voornaam, Tussenvoegsel, Nummer, Telefoon and Email are absent from it, so they are
    // optional; the dialog stays open and its result stays Rejected.
    clickButton(m_dlg, "BitBtnOk");
    QCOMPARE(TMessageBox::shownTexts(),
             QStringList{"De volgende verplichte velden hebt u niet ingevuld:\r - Titel\r - Achternaam\r - Straat\r"
                         " - Postcode\r - Woonplaats\rDeze gegevens moeten ingevuld worden!"});
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
}

void TestKlantgegevensDlg::postcodeRules_data()
{
    // Each row types the two postcode parts into empty boxes and states whether OK accepts the
    // result.
    QTest::addColumn<QString>("cijfers");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("123 AB") << "123" << "AB" << false;
    QTest::newRow("1234 A") << "1234" << "A" << false;
    QTest::newRow("1234 AB") << "1234" << "AB" << true;
    // Only four digits fit, since EdPcCijfers has maxLength 4, so typing 12345 keeps 1234;
    // lower-case letters are accepted once capitalised.
    QTest::newRow("12345 typed, four kept") << "12345" << "ab" << true;
    // Empty letters count as a missing postcode, just like a single letter.
    QTest::newRow("empty letters") << "1234" << "" << false;
}

void TestKlantgegevensDlg::postcodeRules()
{
    QFETCH(QString, cijfers);
    QFETCH(QString, letters);
    QFETCH(bool, accepted);
    TKlantGegevens k = filled();
    // Both postcode parts are cleared so the typed text is all there is; every other field is
    // valid, which leaves Postcode the only name a refusal can list.
    k.PcCijfers = 0;
    k.PcLetters = QString();
    openWith(k);
    QTest::keyClicks(edit("EdPcCijfers"), cijfers);
    QTest::keyClicks(edit("EdPcLetters"), letters);
    clickButton(m_dlg, "BitBtnOk");
    if (accepted) {
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        TKlantGegevens out;
        m_dlg->GetGegevens(out);
        // Both accepted rows end with the digits 1234, the fifth typed digit having been dropped.
        QCOMPARE(out.PcCijfers, uint16_t(1234));
    } else {
        QCOMPARE(TMessageBox::shownTexts(),
                 QStringList{"De volgende verplichte velden hebt u niet ingevuld:\r - Postcode\rDeze gegevens moeten ingevuld worden!"});
        QVERIFY(m_dlg->isVisible());
    }
}

void TestKlantgegevensDlg::keyFilters_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Telephone keeps digits and the hyphen: from 06x/.-12 3 the x, slash, dot and space are
    // dropped.
    QTest::newRow("telephone") << "EdTelefoon" << "06x/.-12 3" << "06-123";
    QTest::newRow("postcode digits") << "EdPcCijfers" << "1a2-3b4" << "1234";
    // Letters only, shown in capitals; digits and the hyphen are refused.
    QTest::newRow("postcode letters") << "EdPcLetters" << "1a-9B" << "AB";
    // No filter on e-mail: every typed character stays.
    QTest::newRow("e-mail unfiltered") << "EdEmail" << "a-1/." << "a-1/.";
}

void TestKlantgegevensDlg::keyFilters()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    openWith(TKlantGegevens{});
    // Object names are ASCII, so the Latin-1 conversion keeps them whole.
    QLineEdit *e = edit(box.toLatin1().constData());
    QTest::keyClicks(e, typed);
    QCOMPARE(e->text(), shown);
    // Backspace (a control key) always passes.
    QTest::keyClick(e, Qt::Key_Backspace);
    // Typing leaves the cursor at the end, so Backspace removes the last shown character, e.g.
    // 06-123 becomes 06-12.
    QCOMPARE(e->text(), shown.chopped(1));
}

void TestKlantgegevensDlg::deleteAndEscapeInEveryBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("afterDelete");
    // Delete at the start removes the first character: 1234 becomes 234.
    QTest::newRow("postcode digits") << "EdPcCijfers" << "1234" << "234";
    QTest::newRow("postcode letters") << "EdPcLetters" << "AB" << "B";
    QTest::newRow("telephone") << "EdTelefoon" << "012-3456789" << "12-3456789";
    QTest::newRow("e-mail, no filter") << "EdEmail" << "els@example.org" << "ls@example.org";
}

void TestKlantgegevensDlg::deleteAndEscapeInEveryBox()
{
    // Delete removes the character after the cursor and Escape cancels the dialog, whichever
    // box has the focus; the key filters only judge typed characters.
    QFETCH(QString, box);
    QFETCH(QString, shown);
    QFETCH(QString, afterDelete);
    const TKlantGegevens k = filled();
    openWith(k);
    QLineEdit *e = edit(box.toLatin1().constData());
    // The box starts with the value from filled(), so each row can state what Delete leaves
    // behind.
    QCOMPARE(e->text(), shown);
    e->setFocus();
    // Home puts the cursor before the first character, so Delete has a character after it to
    // remove.
    QTest::keyClick(e, Qt::Key_Home);
    // The keys as the X server gives them, with the control character each one types.
    QTest::sendKeyEvent(QTest::Click, e, Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
    QCOMPARE(e->text(), afterDelete);
    QTest::sendKeyEvent(QTest::Click, e, Qt::Key_Escape, QString(QChar(0x1b)), Qt::NoModifier);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    TKlantGegevens out;
    m_dlg->GetGegevens(out);
    // Escape discards the edit: GetGegevens still returns the record passed to SetGegevens,
    // compared through the record's equality.
    QCOMPARE(out, k);
}

void TestKlantgegevensDlg::lettersBecomeCapitals()
{
    // Letters emptied so that the typed xy is the whole value.
    TKlantGegevens k = filled();
    k.PcLetters = QString();
    openWith(k);
    QTest::keyClicks(edit("EdPcLetters"), QStringLiteral("xy"));
    // Capitals appear while typing, not only when the dialog stores the value.
    QCOMPARE(edit("EdPcLetters")->text(), QStringLiteral("XY"));
    clickButton(m_dlg, "BitBtnOk");
    TKlantGegevens out;
    m_dlg->GetGegevens(out);
    QCOMPARE(out.PcLetters.text(), QStringLiteral("XY"));
}

void TestKlantgegevensDlg::pastedPostcodeRefused()
{
    // Pasting passes the key filter; digits that are no number keep the dialog open with the
    // postcode line instead of closing with the old postcode.
    TKlantGegevens k = filled();
    k.PcCijfers = 0;
    openWith(k);
    QApplication::clipboard()->setText(QStringLiteral("12a4"));
    QLineEdit *e = edit("EdPcCijfers");
    e->setFocus();
    QTest::keySequence(e, QKeySequence::Paste);
    // Four characters, within maxLength, and the letter was not stripped, since pasting is not
    // judged by the key filter.
    QCOMPARE(e->text(), QStringLiteral("12a4"));
    clickButton(m_dlg, "BitBtnOk");
    QCOMPARE(TMessageBox::shownTexts(),
             QStringList{"De volgende verplichte velden hebt u niet ingevuld:\r - Postcode\rDeze gegevens moeten ingevuld worden!"});
    QVERIFY(m_dlg->isVisible());
    // The refused text is left in the box for the user to correct.
    QCOMPARE(e->text(), QStringLiteral("12a4"));
}

void TestKlantgegevensDlg::applyStoresFields()
{
    // Only the location and fast service are set; everything else is entered through the controls
    // below.
    TKlantGegevens k;
    k.Afhaallocatie = QStringLiteral("Veldmeer");
    k.Snelservice = true;
    openWith(k);
    // Entry 2 of the title list, which the checks below expect to read Fam.
    chooseEntry(control<QComboBox>(m_dlg, "CbxTitel"), 2);
    QTest::keyClicks(edit("EdVoornaam"), QStringLiteral(" Jan "));
    QTest::keyClicks(edit("EdAchternaam"), QStringLiteral("Jansen"));
    QTest::keyClicks(edit("EdStraat"), QStringLiteral("Kade"));
    QTest::keyClicks(edit("EdNummer"), QStringLiteral("7"));
    // The leading zero is lost on storing, since PcCijfers holds a number: 0987 becomes 987.
    QTest::keyClicks(edit("EdPcCijfers"), QStringLiteral("0987"));
    QTest::keyClicks(edit("EdPcLetters"), QStringLiteral("zz"));
    QTest::keyClicks(edit("EdPlaats"), QStringLiteral("Zuiderhaven"));
    // Choosing delivery sets Versturen, checked below.
    clickChoice(control<QRadioButton>(m_dlg, "RgpHalenToesturen"));
    clickButton(m_dlg, "BitBtnOk");
    QVERIFY(TMessageBox::shownTexts().isEmpty());
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    TKlantGegevens out;
    m_dlg->GetGegevens(out);
    QCOMPARE(out.Titel, QStringLiteral("Fam."));
    QCOMPARE(out.Voornaam, QStringLiteral(" Jan ")); // no trimming
    QCOMPARE(out.Achternaam, QStringLiteral("Jansen"));
    QCOMPARE(out.PcCijfers, uint16_t(987));
    QCOMPARE(out.PcLetters.text(), QStringLiteral("ZZ"));
    QCOMPARE(out.Plaats, QStringLiteral("Zuiderhaven"));
    QVERIFY(out.Versturen);
    // Service and location are only shown here, never changed.
    QVERIFY(out.Snelservice);
    QCOMPARE(out.Afhaallocatie.text(), QStringLiteral("Veldmeer"));
}

void TestKlantgegevensDlg::cancelKeepsRecord()
{
    const TKlantGegevens k = filled();
    openWith(k);
    // Cleared first, so the box holds only the typed name before cancelling.
    edit("EdAchternaam")->clear();
    QTest::keyClicks(edit("EdAchternaam"), QStringLiteral("Anders"));
    // Escape goes to the dialog itself here rather than to a box, unlike
    // deleteAndEscapeInEveryBox.
    QTest::keyClick(m_dlg, Qt::Key_Escape);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    TKlantGegevens out;
    m_dlg->GetGegevens(out);
    QCOMPARE(out, k);
    // Cancel is the dialog's default button.
    QVERIFY(control<QPushButton>(m_dlg, "BitBtnCancel")->isDefault());
}

void TestKlantgegevensDlg::firstStartCannotCancel()
{
    // Mandatory mode changes the title at once, before the dialog is shown.
    m_dlg->SetVerplicht(true);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Vul uw gegevens in"));
    openWith(TKlantGegevens{});
    QVERIFY(!control<QPushButton>(m_dlg, "BitBtnCancel")->isEnabled());
    // With Cancel disabled, Escape leaves the dialog open.
    QTest::keyClick(m_dlg, Qt::Key_Escape);
    QVERIFY(m_dlg->isVisible());
    // The mode can be switched back: title and Cancel return to normal.
    m_dlg->SetVerplicht(false);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Klantgegevens"));
    QVERIFY(control<QPushButton>(m_dlg, "BitBtnCancel")->isEnabled());
}

void TestKlantgegevensDlg::executeThroughModalRunner()
{
    m_dlg->SetGegevens(filled());
    // The queued handler receives the dialog while Execute runs it modally; it checks that the
    // record was loaded, then presses OK.
    TModal::SetNextHandler([this](QDialog &d) {
        QCOMPARE(&d, static_cast<QDialog *>(m_dlg));
        QCOMPARE(edit("EdAchternaam")->text(), QStringLiteral("Berg"));
        clickButton(&d, "BitBtnOk");
    });
    // Execute passes on the dialog's result, here Accepted.
    QCOMPARE(m_dlg->Execute(), int(QDialog::Accepted));
    // No queued handler is left over, so Execute used exactly the one set above.
    QCOMPARE(TModal::Pending(), 0);
}

void TestKlantgegevensDlg::namesAndLayout()
{
    openWith(filled());
    // controlsWithoutName lists unnamed controls; the test expects none.
    QCOMPARE(controlsWithoutName(m_dlg), QStringList());
    // A trailing asterisk in the accessible name marks a required field.
    QCOMPARE(edit("EdAchternaam")->accessibleName(), QStringLiteral("Achternaam *"));
    // These limits are why extra typed digits or letters never reach the boxes.
    QCOMPARE(edit("EdPcCijfers")->maxLength(), 4);
    QCOMPARE(edit("EdPcLetters")->maxLength(), 2);
    // Fixed size: the layout does not let the window grow or shrink.
    QCOMPARE(m_dlg->minimumSize(), m_dlg->maximumSize());
    // The title bar offers no close button.
    QVERIFY(!(m_dlg->windowFlags() & Qt::WindowCloseButtonHint));
}

QTEST_MAIN(TestKlantgegevensDlg)
#include "tst_klantgegevensdlg.moc"
