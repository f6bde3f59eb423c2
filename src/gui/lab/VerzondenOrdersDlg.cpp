/*
 * Shows the sent-orders record of a data folder as a flat list with the newest send first. A
 * notice above the list appears when the record could not be read, has damaged lines or is empty.
 * Fill loads the record through TSentOrders, builds one row per order and widens the window to fit
 * the columns. Execute calls Fill, runs the dialog modally and, once it has closed, hands a chosen
 * order file to the command set through SetOpenCommand. Each row keeps its full file path under
 * Qt::UserRole of the Orderbestand cell, and openRow reads it back when a row is activated.
 */
#include "VerzondenOrdersDlg.h"

#include "app/DateTime.h"
#include "app/Definities.h"
#include "app/Money.h"
#include "app/Prompts.h"
#include "dialogs/DialogKit.h"
#include "lab/SentOrders.h"
#include "lab/UDataModule.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// ColumnCount comes last, so it equals the number of columns and bounds the loop that measures
// them; the order must match the header labels set in the constructor.
enum Column { ColVerzonden, ColNummer, ColFotos, ColAfdrukken, ColWaarde, ColLab, ColService, ColLocatie, ColKlaar,
              ColBestand, ColumnCount };

// Without withTime only the short date is returned; with it, the hour and minutes in "HH:mm"
// follow after one space.
QString dateTimeText(TDateTime value, bool withTime = true)
{
    const QString date = datetime::shortDateText(value);
    return withTime ? date + QLatin1Char(' ') + datetime::toQDateTime(value).time().toString(QStringLiteral("HH:mm"))
                    : date;
}

// Builds the Dutch phrase for damaged line numbers: one number gives "Regel 7", more give "De
// regels 3, 5 en 9" with the last one joined by "en". Fill calls it only with at least one number,
// which takeLast needs.
QString linesText(const QList<int> &lines)
{
    QStringList numbers;
    for (int n : lines)
        numbers << QString::number(n);
    if (numbers.size() == 1)
        return QStringLiteral("Regel ") + numbers.first();
    const QString last = numbers.takeLast();
    return QStringLiteral("De regels ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(" en ") + last;
}

} // namespace

TVerzondenOrdersDlg::TVerzondenOrdersDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VerzondenOrdersDlg"));
    setWindowTitle(QStringLiteral("Verzonden orders"));
    resize(900, 380);

    LblMelding = dialogkit::PlainLabel(QString(), this);
    LblMelding->setObjectName(QStringLiteral("LblMelding"));
    LblMelding->setWordWrap(true);
    LblMelding->hide();

    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("ListVerzonden"));
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAlternatingRowColors(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setHeaderLabels({QStringLiteral("Verzonden"), QStringLiteral("Ordernummer"), QStringLiteral("Foto's"),
                           QStringLiteral("Afdrukken"), QStringLiteral("Orderwaarde"), QStringLiteral("Totaal lab"),
                           QStringLiteral("Service"), QStringLiteral("Afhaallocatie"), QStringLiteral("Klaar op"),
                           QStringLiteral("Orderbestand")});
    List->header()->setStretchLastSection(true);
    List->setToolTip(QStringLiteral("Dubbelklik op een order om het orderbestand te openen."));
    // itemActivated passes the activated row, and openRow decides whether the dialog closes.
    connect(List, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { openRow(item); });

    auto *close = dialogkit::Button(QStringLiteral("&Sluiten"), "BtnSluiten", this, true);
    // Closing through this button leaves m_chosen empty, so Execute opens nothing.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblMelding);
    layout->addWidget(List, 1);
    layout->addLayout(dialogkit::RightAlignedRow({close}));
}

void TVerzondenOrdersDlg::Fill(const QString &dataDir)
{
    // Clearing first lets Fill run again on the same dialog without doubling the rows.
    List->clear();
    const TSentOrders record(dataDir);
    const TSentOrders::TLoaded loaded = record.Load();
    QStringList notes;
    // The notes are gathered one by one and joined with line breaks, so a read error and damaged
    // lines can show together.
    if (!loaded.Error.isEmpty())
        notes << QStringLiteral("Het overzicht van verzonden orders kon niet worden gelezen: ") + loaded.Error;
    if (!loaded.DamagedLines.isEmpty())
        notes << linesText(loaded.DamagedLines)
                     + QStringLiteral(" van het overzicht (") + QDir::toNativeSeparators(record.Path())
                     + QStringLiteral(") kon niet worden gelezen en ontbreekt hieronder. Het bestand blijft zoals het is.");
    // This note appears only when the record gave no error, no orders and no damaged lines.
    if (loaded.Error.isEmpty() && loaded.Orders.isEmpty() && loaded.DamagedLines.isEmpty())
        notes << QStringLiteral("Er zijn nog geen orders verzonden.");
    LblMelding->setText(notes.join(QLatin1Char('\n')));
    // With no notes the label stays hidden and the list takes the whole height.
    LblMelding->setVisible(!notes.isEmpty());

    // Newest first; sends of the same moment in the order they were recorded, the last first.
    QList<TSentOrder> orders = loaded.Orders;
    // Reversing before the stable sort keeps equal Verzonden times in reversed record order.
    // Records A 10:00, B 10:00 and C 09:00 become C, B, A, which then sort to B, A, C.
    std::reverse(orders.begin(), orders.end());
    std::stable_sort(orders.begin(), orders.end(),
                     [](const TSentOrder &a, const TSentOrder &b) { return a.Verzonden > b.Verzonden; });
    for (const TSentOrder &o : orders) {
        auto *item = new QTreeWidgetItem(List);
        item->setText(ColVerzonden, dateTimeText(o.Verzonden));
        item->setText(ColNummer, TDM::OrderNumberText(o.OrderNummer));
        item->setText(ColFotos, QString::number(o.Fotos));
        item->setText(ColAfdrukken, QString::number(o.Afdrukken));
        item->setText(ColWaarde, money::formatMoney(o.OrderWaarde));
        item->setText(ColLab, money::formatMoney(o.LabTotaal));
        item->setText(ColService, ServiceName(o.Snelservice));
        item->setText(ColLocatie, o.Afhaallocatie);
        // As the completion message said it: the hour only for the fast service.
        item->setText(ColKlaar, dateTimeText(o.Klaar, o.Snelservice));
        // The file's name fits the list; its whole path is in the tooltip.
        item->setText(ColBestand, QFileInfo(o.OrderBestand).fileName());
        item->setToolTip(ColBestand, QDir::toNativeSeparators(o.OrderBestand));
        // openRow reads the unchanged path from here; the cell text shows only the file name, and
        // the tooltip shows the path with native separators.
        item->setData(ColBestand, Qt::UserRole, o.OrderBestand);
        // The number and money columns are right-aligned so their digits line up.
        for (int c : {ColNummer, ColFotos, ColAfdrukken, ColWaarde, ColLab})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Every column as wide as its texts; the window widens to show them all, as far as the
    // screen allows, and the last column takes what is left.
    List->header()->setStretchLastSection(false);
    // The starting width covers the frame on both sides, a vertical scroll bar and 24 pixels of
    // spare room; each column's content width is added below.
    int needed = 2 * List->frameWidth() + List->verticalScrollBar()->sizeHint().width() + 24;
    // Stretching is off during this loop so each column reports its content width rather than a
    // stretched one.
    for (int c = 0; c < ColumnCount; ++c) {
        List->resizeColumnToContents(c);
        needed += List->columnWidth(c);
    }
    List->header()->setStretchLastSection(true);
    const QScreen *screen = this->screen();
    // Without a screen the room equals needed, so the window fits all columns; with a screen, 40
    // pixels of its available width are left free.
    const int room = screen ? screen->availableGeometry().width() - 40 : needed;
    // The window only grows: one that is already at least min(needed, room) wide keeps its width.
    if (width() < std::min(needed, room))
        resize(std::min(needed, room), height());
    // Selecting the newest row lets the keyboard act on it at once; an empty list leaves nothing
    // selected.
    if (List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(0));
}

int TVerzondenOrdersDlg::Execute(const QString &dataDir)
{
    Fill(dataDir);
    // Clearing after Fill and before the modal run means a file chosen in an earlier run is not
    // opened again.
    m_chosen.clear();
    const int result = TModal::Run(*this);
    // The order is opened once the dialog has gone.
    if (!m_chosen.isEmpty() && m_open)
        m_open(m_chosen);
    return result;
}

void TVerzondenOrdersDlg::openRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // A row without a stored path, or whose file is gone, only gets a message, and the dialog
    // stays open.
    const QString path = item->data(ColBestand, Qt::UserRole).toString();
    if (path.isEmpty()) {
        TMessageBox::message(this, QStringLiteral("Deze order is verzonden zonder dat hij als orderbestand was opgeslagen."));
        return;
    }
    // isFile is false both for a folder and for a missing path, so either gets the "bestaat niet
    // meer" message.
    if (!QFileInfo(path).isFile()) {
        TMessageBox::message(this, QStringLiteral("Het orderbestand \"") + QDir::toNativeSeparators(path)
                                       + QStringLiteral("\" bestaat niet meer."));
        return;
    }
    m_chosen = path;
    accept();
}
