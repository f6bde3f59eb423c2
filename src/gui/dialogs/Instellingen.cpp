/*
 * Lets the user edit the print data filled in for new photos (count, format, finish), the upload
 * speed and two program options, working on a copy of TInstellingen. A caller passes in the
 * settings, the defaults, the format list and the catalogue file through the Set methods, runs
 * Execute, and reads the result back with GetGegevens. Each show asked for by the program fills
 * the controls from the copy. Toepassen validates with Check and writes the controls into the copy
 * before accepting, and Standaard replaces the copy with the defaults. Every rejection also passes
 * through Check, so the dialog closes only when the entries are valid.
 */
#include "Instellingen.h"

#include "DialogKit.h"
#include "app/InstellingRegels.h"
#include "app/Prompts.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace dialogkit;

namespace {

// The count box: stepped with its arrows (or the arrow keys) only, never typed into.
class TAantalBox : public QSpinBox {
public:
    // The read-only edit keeps typed digits out, while the arrows and arrow keys still step within
    // the range the dialog sets (1 to 999).
    explicit TAantalBox(QWidget *parent) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

// A choice-only list that opens as soon as the user types in it.
class TOpenOpTypenBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base class handles the key first, including its own jump to a matching item. Only
        // then does a printable character open the list, and only while the list is closed.
        QComboBox::keyPressEvent(event);
        if (!event->text().isEmpty() && event->text().at(0).isPrint() && !view()->isVisible())
            showPopup();
    }
};

// A radio group without a caption of its own; the accessible name says what it chooses.
QGroupBox *radioGroup(const QString &accessibleName, const char *name, const QStringList &items, QButtonGroup *group,
                      QWidget *parent)
{
    // Unlike dialogkit::RadioGroup, this box has no title and fills the caller's button group
    // rather than creating one. Button ids are the item indexes, and object names are the group
    // name plus index, as in RgpAfwerking0.
    auto *box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(accessibleName);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        radio->setObjectName(QLatin1String(name) + QString::number(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return box;
}

QLabel *note(const QString &text, QWidget *parent)
{
    QLabel *label = PlainLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TInstellingenDlg::TInstellingenDlg(QWidget *parent) : QDialog(parent)
{
    // HelpPageFor looks up this object name, which gives the dialog the instellingen help page.
    setObjectName(QStringLiteral("InstellingenDlg"));
    setWindowTitle(QStringLiteral("Instellingen"));
    SetFixedDialogBorder(this);

    // Afdrukgegevens
    auto *gbxAfdruk = new QGroupBox(QStringLiteral("Afdrukgegevens"), this);
    gbxAfdruk->setObjectName(QStringLiteral("GbxAfdrukgegevens"));
    auto *afdruk = new QGridLayout(gbxAfdruk);
    afdruk->addWidget(note(QStringLiteral("Deze gegevens worden ingevuld bij het toevoegen van foto's aan een order."), gbxAfdruk),
                      0, 0, 1, 2);
    m_ledAantal = new TAantalBox(gbxAfdruk);
    m_ledAantal->setObjectName(QStringLiteral("LedAantal"));
    m_ledAantal->setRange(1, 999);
    m_cbxFormaat = new TOpenOpTypenBox(gbxAfdruk);
    m_cbxFormaat->setObjectName(QStringLiteral("CbxFormaat"));
    m_cbxFormaat->setMinimumContentsLength(14);
    auto *fields = new QGridLayout;
    fields->addWidget(BuddyLabel(QStringLiteral("Aantal"), m_ledAantal, gbxAfdruk), 0, 0);
    fields->addWidget(m_ledAantal, 1, 0);
    fields->addWidget(BuddyLabel(QStringLiteral("Formaat"), m_cbxFormaat, gbxAfdruk), 0, 1);
    fields->addWidget(m_cbxFormaat, 1, 1);
    // Column 2 takes the spare width, so both fields keep their natural size at the left.
    fields->setColumnStretch(2, 1);
    afdruk->addLayout(fields, 1, 0, 1, 2);
    m_rgpGlans = new QButtonGroup(this);
    auto *glans = radioGroup(QStringLiteral("Papier"), "RgpGlans", {QStringLiteral("Glans"), QStringLiteral("Mat")},
                             m_rgpGlans, gbxAfdruk);
    // The paper choice is shown but cannot be changed. FillControls always checks Glans, and
    // BitBtnOkeClick stores Glans as true unless Mat (id 1) is checked.
    glans->setEnabled(false);
    m_rgpAfwerking = new QButtonGroup(this);
    QStringList afwerkingen;
    // One radio button per TAfwerking value, in enum order, so button id i stands for
    // TAfwerking(i).
    for (int i = 0; i < AfwerkingCount; ++i)
        afwerkingen << AfwerkingSettingsText(TAfwerking(i));
    auto *afwerking = radioGroup(QStringLiteral("Afwerking"), "RgpAfwerking", afwerkingen, m_rgpAfwerking, gbxAfdruk);
    afdruk->addWidget(glans, 2, 0);
    afdruk->addWidget(afwerking, 2, 1);
    afdruk->setColumnStretch(1, 1);

    // Verbindingssnelheid
    auto *gbxVerbinding = new QGroupBox(QStringLiteral("Verbindingssnelheid"), this);
    gbxVerbinding->setObjectName(QStringLiteral("GbxVerbindingssnelheid"));
    auto *verbinding = new QGridLayout(gbxVerbinding);
    verbinding->addWidget(
        note(QStringLiteral("Deze snelheid wordt gebruikt voor de berekening van de te verwachten \"upload\"-tijd."), gbxVerbinding),
        0, 0, 1, 3);
    m_cbxUploadSpeed = new QComboBox(gbxVerbinding);
    m_cbxUploadSpeed->setObjectName(QStringLiteral("CbxUploadSpeed"));
    // The choices are number texts. FillControls finds the stored speed by its decimal text, and
    // UploadSpeedUitTekst turns the chosen text back into a speed.
    m_cbxUploadSpeed->addItems(UploadSpeedKeuzes());
    verbinding->addWidget(BuddyLabel(QStringLiteral("\"Upload\"-snelheid"), m_cbxUploadSpeed, gbxVerbinding), 1, 0);
    verbinding->addWidget(m_cbxUploadSpeed, 1, 1);
    verbinding->addWidget(PlainLabel(QStringLiteral("kilobit per seconde"), gbxVerbinding), 1, 2);
    verbinding->setColumnStretch(3, 1);

    // Programma snelheid
    auto *gbxProgramma = new QGroupBox(QStringLiteral("Programma snelheid"), this);
    gbxProgramma->setObjectName(QStringLiteral("GbxProgrammaSnelheid"));
    auto *programma = new QVBoxLayout(gbxProgramma);
    programma->addWidget(note(QStringLiteral("Deze optie zorgt er voor dat het programma sneller functioneert bij bepaalde handelingen."),
                              gbxProgramma));
    programma->addWidget(note(QStringLiteral("Let op: Hierdoor lijkt het soms dat het programma niet meer reageert!"), gbxProgramma));
    m_cbxSnelheid = new QCheckBox(QStringLiteral("Verhoog snelheid"), gbxProgramma);
    m_cbxSnelheid->setObjectName(QStringLiteral("CbxSnelheid"));
    programma->addWidget(m_cbxSnelheid);

    // Orderlijst
    auto *gbxOrderlijst = new QGroupBox(QStringLiteral("Orderlijst"), this);
    gbxOrderlijst->setObjectName(QStringLiteral("GbxOrderlijst"));
    auto *orderlijst = new QVBoxLayout(gbxOrderlijst);
    orderlijst->addWidget(note(QStringLiteral("Toont naast de naam van elke foto een kleine afbeelding ervan."), gbxOrderlijst));
    m_cbxMiniaturen = new QCheckBox(QStringLiteral("Miniaturen tonen"), gbxOrderlijst);
    m_cbxMiniaturen->setObjectName(QStringLiteral("CbxMiniaturen"));
    orderlijst->addWidget(m_cbxMiniaturen);

    m_bitBtnOke = Button(QStringLiteral("&Toepassen"), "BitBtnOke", this);
    // Annuleren is the default button, so Enter cancels, through Check, rather than applies.
    m_bitBtnAnnuleren = Button(QStringLiteral("&Annuleren"), "BitBtnAnnuleren", this, true);
    m_bitBtnStandaard = Button(QStringLiteral("&Standaard"), "BitBtnStandaard", this);
    connect(m_bitBtnOke, &QPushButton::clicked, this, &TInstellingenDlg::BitBtnOkeClick);
    connect(m_bitBtnAnnuleren, &QPushButton::clicked, this, &TInstellingenDlg::reject);
    connect(m_bitBtnStandaard, &QPushButton::clicked, this, &TInstellingenDlg::BitBtnStandaardClick);

    QHBoxLayout *buttons = RightAlignedRow({m_bitBtnOke, m_bitBtnAnnuleren});
    // Standaard is inserted before the row's other items.
    buttons->insertWidget(0, m_bitBtnStandaard);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(gbxAfdruk);
    outer->addWidget(gbxVerbinding);
    outer->addWidget(gbxProgramma);
    outer->addWidget(gbxOrderlijst);
    outer->addLayout(buttons);
    // The dialog cannot be resized and takes its layout's size hint.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    gbxAfdruk->setFixedWidth(420);

    // The disabled paper buttons are left out of the focus chain. Standaard comes last in the
    // chain even though it stands first in the row.
    QList<QWidget *> order{m_ledAantal, m_cbxFormaat};
    for (QAbstractButton *b : m_rgpAfwerking->buttons())
        order << b;
    order << m_cbxUploadSpeed << m_cbxSnelheid << m_cbxMiniaturen << m_bitBtnOke << m_bitBtnAnnuleren << m_bitBtnStandaard;
    SetTabOrder(order);
    // Run last, once every control exists, so each control gets its caption as accessible name.
    NameControlsByCaption(this);
}

void TInstellingenDlg::SetGegevens(const TInstellingen &gegevens) { m_gegevens = gegevens; }
void TInstellingenDlg::GetGegevens(TInstellingen &gegevens) const { gegevens = m_gegevens; }

void TInstellingenDlg::SetStandaard(const TInstellingen &standaard)
{
    m_standaard = standaard;
    // Glans is forced on so the defaults, like FillControls, always stand on glossy paper.
    m_standaard.Glans = true;
}

void TInstellingenDlg::SetFormaten(const QStringList &formaten)
{
    // Refilling drops the current choice; FillControls picks the stored format again when the
    // dialog is shown.
    m_cbxFormaat->clear();
    m_cbxFormaat->addItems(formaten);
}

void TInstellingenDlg::SetCatalogusBestand(const QString &fileName) { m_catalogusBestand = fileName; }

// TModal::Run lets tests drive the dialog without a modal loop.
int TInstellingenDlg::Execute() { return TModal::Run(*this); }

void TInstellingenDlg::showEvent(QShowEvent *event)
{
    // Only a show asked for by the program, through show or exec, refills and centres the dialog.
    // A spontaneous one from the window system, such as restoring a minimised window, keeps the
    // user's edits and the window's place.
    if (!event->spontaneous()) {
        FillControls();
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}

void TInstellingenDlg::FillControls()
{
    m_ledAantal->setValue(m_gegevens.Aantal);
    // MatchFixedString compares without case. An unknown format gives index -1 and no choice,
    // which Check passes to InstellingenControle as no format chosen.
    m_cbxFormaat->setCurrentIndex(m_cbxFormaat->findText(m_gegevens.Formaat, Qt::MatchFixedString));
    m_rgpGlans->button(0)->setChecked(true);
    // An Afwerking value without a button leaves the group with none checked. An exclusive group
    // refuses to uncheck its checked button, so exclusivity is lifted for that one step.
    if (QAbstractButton *b = m_rgpAfwerking->button(m_gegevens.Afwerking)) {
        b->setChecked(true);
    } else if (QAbstractButton *checked = m_rgpAfwerking->checkedButton()) {
        m_rgpAfwerking->setExclusive(false);
        checked->setChecked(false);
        m_rgpAfwerking->setExclusive(true);
    }
    // This is an exact match on the decimal text: a speed of 256 finds the item "256", and a speed
    // not in the list gives no choice.
    m_cbxUploadSpeed->setCurrentIndex(m_cbxUploadSpeed->findText(QString::number(m_gegevens.UploadSpeed), Qt::MatchExactly));
    m_cbxSnelheid->setChecked(m_gegevens.VerhoogSnelheid);
    m_cbxMiniaturen->setChecked(m_gegevens.MiniaturenTonen);
}

bool TInstellingenDlg::Check()
{
    // A format is required only when there is one to choose: a list without formats (a
    // catalogue the window could not offer) must not keep the dialog from closing.
    const bool catalogus = !m_catalogusBestand.isEmpty() && QFile::exists(m_catalogusBestand)
                           && m_cbxFormaat->count() > 0;
    const QString message = InstellingenControle(m_cbxFormaat->currentIndex() >= 0, catalogus,
                                                 m_cbxUploadSpeed->currentIndex() >= 0);
    if (message.isEmpty())
        return true;
    TMessageBox::message(this, message);
    return false;
}

void TInstellingenDlg::BitBtnOkeClick()
{
    if (!Check())
        return;
    // The cast cannot overflow, because the box keeps its value between 1 and 999.
    m_gegevens.Aantal = uint16_t(m_ledAantal->value());
    m_gegevens.Formaat = m_cbxFormaat->currentText();
    m_gegevens.Glans = m_rgpGlans->checkedId() != 1;
    // With no finish checked, checkedId is -1, which is stored as TAfwerking(0).
    m_gegevens.Afwerking = TAfwerking(std::max(0, m_rgpAfwerking->checkedId()));
    m_gegevens.UploadSpeed = UploadSpeedUitTekst(m_cbxUploadSpeed->currentText());
    m_gegevens.VerhoogSnelheid = m_cbxSnelheid->isChecked();
    m_gegevens.MiniaturenTonen = m_cbxMiniaturen->isChecked();
    accept();
}

void TInstellingenDlg::BitBtnStandaardClick()
{
    // The stored copy itself becomes the defaults, not only the controls, so GetGegevens returns
    // the defaults even if the dialog is cancelled afterwards.
    m_gegevens = m_standaard;
    FillControls();
}

void TInstellingenDlg::reject()
{
    // Cancelling, by the button or by Escape, closes the dialog only when Check passes. Otherwise
    // Check has shown its message and the dialog stays open.
    if (Check())
        QDialog::reject();
}
