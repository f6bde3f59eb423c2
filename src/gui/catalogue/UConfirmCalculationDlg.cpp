#include "UConfirmCalculationDlg.h"

#include "app/Errors.h"
#include "app/Prompts.h"
#include "catalogue/UBerekening.h"
#include "dialogs/DialogKit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The dialog's design size; a longer calculation makes it taller.
constexpr int DesignWidth = 440;
constexpr int DesignHeight = 320;
// Room kept free above and below the dialog for the window frame and the panels.
constexpr int ScreenMargin = 80;
} // namespace

TConfirmCalculationDlg::TConfirmCalculationDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmCalculationDlg"));
    setWindowTitle(QStringLiteral("Bevestigen..."));
    dialogkit::SetFixedDialogBorder(this);
    auto *v = new QVBoxLayout(this);
    m_lblInfo = new QLabel(QStringLiteral("U moet akkoord gaan met onderstaande berekening om door te gaan met bestellen."), this);
    m_lblInfo->setObjectName(QStringLiteral("LblInfo"));
    m_lblInfo->setWordWrap(true);
    v->addWidget(m_lblInfo);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("VleCalculation"));
    m_table->setAccessibleName(QStringLiteral("Berekening"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Omschrijving"), QStringLiteral("Prijs")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 200);
    v->addWidget(m_table, 1);
    // "A&kkoord" is the default button and has the focus at every showing; no button becomes
    // the default by having been clicked at an earlier showing.
    m_btnOk = dialogkit::Button(QStringLiteral("A&kkoord"), "BtnOk", this, true);
    m_btnCancel = dialogkit::Button(QStringLiteral("A&nnuleren"), "BtnCancel", this);
    v->addLayout(dialogkit::RightAlignedRow({m_btnOk, m_btnCancel}));
    dialogkit::NameControlsByCaption(this);
    fitToRows();
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TConfirmCalculationDlg::Prepare(const QString &calculation)
{
    m_table->setRowCount(0);
    QString text = calculation;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    std::vector<TCalculationRow> rows;
    try {
        rows = CalculationRows(lines);
    } catch (const EKiekjesError &e) {
        TMessageBox::message(parentWidget(), e.message());
        return false;
    }
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        // Texts from the server are shown as they are, never as markup.
        m_table->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].Omschrijving));
        m_table->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].Prijs));
    }
    fitToRows();
    return true;
}

void TConfirmCalculationDlg::fitToRows()
{
    // The whole calculation, the total included, is visible without scrolling: the table is as
    // tall as its rows, and the dialog grows with it up to the height of the screen.
    const int rowsHeight = m_table->verticalHeader()->length();
    const int tableHeight = m_table->horizontalHeader()->sizeHint().height() + rowsHeight + 2 * m_table->frameWidth();
    m_table->setMinimumHeight(tableHeight);
    layout()->activate();
    int height = std::max(DesignHeight, layout()->totalMinimumSize().height());
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const int room = screen->availableGeometry().height() - ScreenMargin;
        if (height > room) {
            // Taller than the screen: the table scrolls after all, the buttons stay on it.
            m_table->setMinimumHeight(std::max(0, tableHeight - (height - room)));
            height = room;
        }
    }
    setFixedSize(DesignWidth, height);
}

void TConfirmCalculationDlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_btnOk->setDefault(true);
        m_btnOk->setFocus(Qt::OtherFocusReason);
        dialogkit::CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}

int TConfirmCalculationDlg::Execute(const QString &calculation)
{
    if (!Prepare(calculation))
        return NotAgreed;
    return TModal::Run(*this) == QDialog::Accepted ? Agreed : NotAgreed;
}
