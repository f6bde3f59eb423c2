/*
 * Implements the progress window. It is non-modal, stays on top and has no close button in its
 * title bar. The first SetProgress call shows it, and each later call updates the bar and the
 * text. When an operation allows stopping, a Stop button appears. Pressing it sets a flag that the
 * operation polls between its steps. Close requests are ignored, and Escape only presses Stop.
 */
#include "UVoortgang.h"

#include "Prompts.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TVoortgangsDlg::TVoortgangsDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("VoortgangsDlg"));
    setWindowTitle(QStringLiteral("VoortgangsDlg"));
    setModal(false);
    // 169 is the height without the Stop button; AllowStop(true) grows it to 205.
    setFixedSize(338, 169);
    setCursor(Qt::WaitCursor);
    auto *outer = new QVBoxLayout(this);
    m_group = new QGroupBox(QStringLiteral("Huidige actie"), this);
    m_group->setObjectName(QStringLiteral("GroupBox"));
    auto *inner = new QVBoxLayout(m_group);
    m_lblInfo = new QLabel(m_group);
    m_lblInfo->setObjectName(QStringLiteral("LblInfo"));
    m_lblInfo->setTextFormat(Qt::PlainText);
    m_lblInfo->setWordWrap(true);
    m_lblInfo->setFixedSize(265, 65);
    m_lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bar = new QProgressBar(m_group);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Voortgang"));
    inner->addWidget(m_lblInfo, 0, Qt::AlignHCenter);
    inner->addWidget(m_bar);
    outer->addWidget(m_group);
    m_btnStop = new QPushButton(QStringLiteral("&Stoppen"), this);
    m_btnStop->setObjectName(QStringLiteral("BtnStoppen"));
    m_btnStop->setCursor(Qt::ArrowCursor);
    m_btnStop->hide();
    outer->addWidget(m_btnStop, 0, Qt::AlignRight);
    // Disabling the button makes repeated clicks harmless; the flag stays set until AllowStop
    // resets it.
    connect(m_btnStop, &QPushButton::clicked, this, [this] {
        m_stopRequested = true;
        m_btnStop->setEnabled(false);
    });
}

void TVoortgangsDlg::AllowStop(bool allow)
{
    // Clears any earlier stop request so it cannot end the next operation.
    m_stopRequested = false;
    m_btnStop->setEnabled(true);
    m_btnStop->setVisible(allow);
    setFixedSize(338, allow ? 205 : 169);
}

void TVoortgangsDlg::SetProgress(int position, const QString &text, const std::optional<QString> &caption)
{
    // Out-of-range values are clamped, e.g. 1200 shows as 1000 and -5 as 0.
    m_bar->setValue(std::clamp(position, 0, 1000));
    m_lblInfo->setText(TMessageBox::displayText(text));
    if (caption)
        setWindowTitle(*caption);
    // Raising happens only when the window first appears, so routine updates do not keep pulling
    // it forward.
    if (!isVisible()) {
        show();
        raise();
    }
}

void TVoortgangsDlg::Hide()
{
    hide();
    // Removes the Stop button and restores the smaller height.
    if (m_btnStop->isVisible())
        AllowStop(false);
}

int TVoortgangsDlg::position() const { return m_bar->value(); }
QString TVoortgangsDlg::text() const { return m_lblInfo->text(); }

void TVoortgangsDlg::closeEvent(QCloseEvent *event)
{
    // Only the operation that showed the dialog hides it.
    event->ignore();
}

void TVoortgangsDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_btnStop->isVisible() && m_btnStop->isEnabled())
            m_btnStop->click();
        // Escape is consumed either way, so QDialog's own Escape handling, which would reject and
        // hide the dialog, never runs.
        return;
    }
    QDialog::keyPressEvent(event);
}
