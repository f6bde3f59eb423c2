/*
 * Shows the customer's name and address for confirmation and lets them choose between collecting
 * the photos and having them sent. Execute passes the caller's TKlantGegevens to Fill, which
 * copies it into m_gegevens and sets the labels and radio buttons. The radio toggles write
 * Versturen into that copy. Only when the dialog is accepted is the copy written back to the
 * caller's record. With Snelservice the send choice is disabled and collecting is selected.
 */
#include "UGegevensBevestiging.h"

#include "DialogKit.h"
#include "app/KlantRegels.h"
#include "app/Prompts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace dialogkit;

namespace {

// Wraps one widget in a titled group box with its own vertical layout. The content ends up with
// the group as its parent.
QGroupBox *box(const QString &title, const char *name, QWidget *content, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(content);
    content->setParent(group);
    return group;
}

} // namespace

TGegevensBevestingsDlg::TGegevensBevestingsDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GegevensBevestingsDlg"));
    setWindowTitle(QStringLiteral("Bevestig uw naam-/adres-gegevens"));
    SetFixedDialogBorder(this);

    auto *uitleg = PlainLabel(QStringLiteral("Controleer of onderstaande gegevens correct zijn. Deze gegevens worden "
                                             "gebruikt om uw order te verwerken en eventueel te versturen."),
                              this);
    uitleg->setObjectName(QStringLiteral("LblUitleg"));
    uitleg->setWordWrap(true);

    // Name and address come from the customer's own input: always plain text.
    m_lblNaam = PlainLabel(QString(), this);
    m_lblNaam->setObjectName(QStringLiteral("LblNaam"));
    m_lblAdres = PlainLabel(QString(), this);
    m_lblAdres->setObjectName(QStringLiteral("LblAdres"));
    auto *gbxNaam = box(QStringLiteral("Naam"), "GbxNaam", m_lblNaam, this);
    auto *gbxAdres = box(QStringLiteral("Adres"), "GbxAdres", m_lblAdres, this);

    auto *gbxHalen = new QGroupBox(QStringLiteral("Ophalen/Versturen"), this);
    gbxHalen->setObjectName(QStringLiteral("GbxOphalenVersturen"));
    // The collect button starts without text. Fill sets its caption from the customer's data
    // through OphalenTekst.
    m_rbtnOphalen = new QRadioButton(gbxHalen);
    m_rbtnOphalen->setObjectName(QStringLiteral("RBtnOphalen"));
    m_rbtnVersturen = new QRadioButton(QStringLiteral("Stuurt u mij de foto's."), gbxHalen);
    m_rbtnVersturen->setObjectName(QStringLiteral("RBtnVersturen"));
    // The group keeps exactly one of the two buttons checked.
    auto *group = new QButtonGroup(this);
    group->addButton(m_rbtnOphalen);
    group->addButton(m_rbtnVersturen);
    auto *halenLayout = new QVBoxLayout(gbxHalen);
    halenLayout->addWidget(m_rbtnOphalen);
    halenLayout->addWidget(m_rbtnVersturen);
    // Checking one button also toggles the other off. Each handler reacts only to being switched
    // on, so Versturen is written once, with the new choice.
    connect(m_rbtnOphalen, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_gegevens.Versturen = false;
    });
    connect(m_rbtnVersturen, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_gegevens.Versturen = true;
    });

    m_btnOke = Button(QStringLiteral("Oké"), "BtnOke", this, true);
    m_btnAnnuleren = Button(QStringLiteral("Annuleren"), "BtnAnnuleren", this);
    connect(m_btnOke, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnAnnuleren, &QPushButton::clicked, this, &QDialog::reject);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(uitleg);
    outer->addWidget(gbxNaam);
    outer->addWidget(gbxAdres);
    outer->addWidget(gbxHalen);
    outer->addLayout(RightAlignedRow({m_btnOke, m_btnAnnuleren}));
    // The dialog takes the size of its layout and cannot be resized. The 400-pixel explanation
    // fixes the width at which its text wraps.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    uitleg->setFixedWidth(400);

    // Name and address are read as their own text; the boxes "Naam" and "Adres" around them
    // are what labels them.
    NameControlsByCaption(this);
    m_rbtnOphalen->setAccessibleName(QString()); // follows its caption, which changes
}

void TGegevensBevestingsDlg::Fill(const TKlantGegevens &gegevens)
{
    // The copy is taken first, so the toggles fired by setChecked below write into the new record
    // and not the previous one.
    m_gegevens = gegevens;
    m_lblNaam->setText(NaamRegel(gegevens));
    m_lblAdres->setText(TMessageBox::displayText(AdresRegels(gegevens)));
    m_rbtnOphalen->setText(OphalenTekst(gegevens));
    // With Snelservice the photos can only be collected: Versturen ends up false, whatever the
    // record held.
    if (gegevens.Snelservice) {
        m_rbtnOphalen->setChecked(true);
        m_rbtnVersturen->setEnabled(false);
    } else {
        m_rbtnVersturen->setEnabled(true);
        (gegevens.Versturen ? m_rbtnVersturen : m_rbtnOphalen)->setChecked(true);
    }
    // The toggles above keep Versturen in step; set it here too for a choice that was
    // already selected before.
    m_gegevens.Versturen = m_rbtnVersturen->isChecked();
}

// Example: a record with Versturen true and no Snelservice opens with the send choice checked. If
// the user picks collecting and presses "Oké", the caller's Versturen becomes false. Annuleren
// leaves the caller's record untouched.
int TGegevensBevestingsDlg::Execute(TKlantGegevens &gegevens)
{
    Fill(gegevens);
    // The name, address and collect texts change the label sizes, so the size is worked out again
    // before centring.
    adjustSize();
    CentreOnScreen(this);
    const int result = TModal::Run(*this);
    if (result == QDialog::Accepted)
        gegevens = m_gegevens;
    return result;
}

// Returns the working copy, which holds the last choice shown even after a cancelled run.
void TGegevensBevestingsDlg::GetGegevens(TKlantGegevens &gegevens) const { gegevens = m_gegevens; }
