/*
 * Builds the "Info" box: the program icon, the version text and a drawn picture across the top,
 * then a rule, seven captioned memory figures and an OK button. The figures come from the function
 * in m_bron. That is LeesGeheugenStatus unless SetGeheugenBron replaces it. UpdateFigures writes
 * each field of one returned TGeheugenStatus into its label. showEvent fills the figures at once
 * and starts a five-second timer that calls UpdateFigures again, and hideEvent stops the timer.
 * Execute runs the box modally through TModal and returns its result.
 */
#include "PrAbout.h"

#include "DialogKit.h"
#include "app/ProgramIcon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace dialogkit;

namespace {

// The program's picture: a print with a small camera, drawn at any size.
QPixmap programPicture(int size, const QColor &background)
{
    // Every coordinate is a fraction of `size`, so the picture keeps its shape at any size. At 97,
    // the card starts at 97 * 0.06 ≈ 5.8 and is 97 * 0.88 ≈ 85.4 wide. The transparent fill leaves
    // the area outside the rounded card see-through.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The outline width grows with the size: s / 48 is about 2 pixels at 97.
    p.setPen(QPen(QColor(60, 60, 60), s / 48));
    p.setBrush(background);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.08, s * 0.08);
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.34, s * 0.64, s * 0.42), s * 0.05, s * 0.05);
    p.drawRect(QRectF(s * 0.36, s * 0.26, s * 0.22, s * 0.1));
    p.setBrush(QColor(230, 230, 235));
    // The lens is two circles on the same centre: a light ring of radius 0.14, then a blue disc of
    // radius 0.08 drawn over it.
    p.drawEllipse(QPointF(s * 0.5, s * 0.55), s * 0.14, s * 0.14);
    p.setBrush(QColor(70, 110, 170));
    p.drawEllipse(QPointF(s * 0.5, s * 0.55), s * 0.08, s * 0.08);
    p.setBrush(QColor(250, 200, 60));
    // The small yellow dot lies inside the body, near its upper right corner.
    p.drawEllipse(QPointF(s * 0.72, s * 0.41), s * 0.03, s * 0.03);
    return pixmap;
}

// Every figure label starts as "0" until the first UpdateFigures. Right alignment lines the
// figures up on their last digit.
QLabel *valueLabel(const char *name, QWidget *parent)
{
    QLabel *label = PlainLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// m_bron starts as LeesGeheugenStatus. SetGeheugenBron must replace it before the box is shown for
// the first reading to use the other source.
TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent), m_bron(LeesGeheugenStatus)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    SetFixedDialogBorder(this);
    // The box cannot be resized, so all rows must fit in 408 by 335. The stretch added to the
    // outer layout takes up any spare height.
    setFixedSize(408, 335);

    auto *programIcon = new QLabel(this);
    programIcon->setObjectName(QStringLiteral("ProgramIcon"));
    // The program's own icon, as the desktop and the window's title bar show it.
    programIcon->setPixmap(ProgramIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    programIcon->setFixedSize(64, 64);
    m_label1 = PlainLabel(QString(), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_label1->setWordWrap(true);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setFixedSize(97, 97);
    image->setAlignment(Qt::AlignCenter);
    // The picture is drawn at 97 pixels, the same as the label's fixed size, so it fills the label
    // without scaling.
    image->setPixmap(programPicture(97, QColor(255, 246, 220)));

    auto *top = new QHBoxLayout;
    top->addWidget(programIcon, 0, Qt::AlignTop);
    top->addWidget(m_label1, 1, Qt::AlignTop);
    top->addWidget(image, 0, Qt::AlignTop);

    auto *rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Bevel1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    m_physMem = valueLabel("PhysMem", this);
    m_availPhys = valueLabel("AvailPhys", this);
    m_freeRes = valueLabel("FreeRes", this);
    m_totalPage = valueLabel("TotalPage", this);
    m_availPage = valueLabel("AvailPage", this);
    m_totalVirtual = valueLabel("TotalVirtual", this);
    m_availVirtual = valueLabel("AvailVirtual", this);
    // The list order is the grid's row order: the first pair goes in row 0, the second in row 1,
    // and so on.
    const QList<QPair<QString, QLabel *>> rows{
        {QStringLiteral("Fysiek geheugen (RAM), totaal"), m_physMem},
        {QStringLiteral("Fysiek geheugen (RAM), beschikbaar"), m_availPhys},
        {QStringLiteral("Fysiek geheugen in gebruik"), m_freeRes},
        {QStringLiteral("Wisselgeheugen (swap), totaal"), m_totalPage},
        {QStringLiteral("Wisselgeheugen (swap), vrij"), m_availPage},
        {QStringLiteral("Virtuele adresruimte, totaal"), m_totalVirtual},
        {QStringLiteral("Virtuele adresruimte, vrij"), m_availVirtual},
    };
    // The captions keep their full width; the figures take what is left.
    auto *figures = new QGridLayout;
    figures->setHorizontalSpacing(4);
    for (int i = 0; i < rows.size(); ++i) {
        QLabel *caption = ValueCaption(rows[i].first, rows[i].second, this);
        // The Minimum policy stops a caption from shrinking below its text. Together with the
        // stretch on column 1, all extra width goes to the figures.
        caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        figures->addWidget(caption, i, 0);
        figures->addWidget(rows[i].second, i, 1);
    }
    figures->setColumnStretch(1, 1);

    m_okButton = Button(QStringLiteral("OK"), "OKButton", this, true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(top);
    outer->addWidget(rule);
    outer->addLayout(figures);
    outer->addStretch();
    outer->addLayout(RightAlignedRow({m_okButton}));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // 5000 ms is the five-second refresh. The timer is only started in showEvent.
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &TAboutBox::UpdateFigures);

    // The label's text is the version text, which changes, so a fixed accessible name describes it
    // instead.
    m_label1->setAccessibleName(QStringLiteral("Naam en versie"));
    NameControlsByCaption(this);
}

void TAboutBox::SetVersionText(const QString &text) { m_label1->setText(text); }
void TAboutBox::SetGeheugenBron(std::function<TGeheugenStatus()> bron) { m_bron = std::move(bron); }
int TAboutBox::Execute() { return TModal::Run(*this); }

void TAboutBox::UpdateFigures()
{
    // m_bron is called once per refresh, so all seven figures come from the same reading.
    const TGeheugenStatus s = m_bron();
    m_physMem->setText(KilobyteTekst(s.totaalFysiek));
    m_availPhys->setText(KilobyteTekst(s.beschikbaarFysiek));
    // The load figure uses BelastingTekst, unlike the six kilobyte figures.
    m_freeRes->setText(BelastingTekst(s.belasting));
    m_totalPage->setText(KilobyteTekst(s.totaalPagefile));
    m_availPage->setText(KilobyteTekst(s.vrijPagefile));
    m_totalVirtual->setText(KilobyteTekst(s.totaalVirtueel));
    m_availVirtual->setText(KilobyteTekst(s.vrijVirtueel));
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Spontaneous shows come from the window system, for example restoring a minimised window.
    // Only a show requested by the program re-centres the box, refreshes the figures and starts
    // the timer.
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        // Refreshing here puts current figures on screen at once, instead of the "0" placeholders
        // for the first five seconds.
        UpdateFigures();
        m_timer->start();
    }
    QDialog::showEvent(event);
}

void TAboutBox::hideEvent(QHideEvent *event)
{
    // Stopping on hide means the source is not read while the box is hidden.
    m_timer->stop();
    QDialog::hideEvent(event);
}
