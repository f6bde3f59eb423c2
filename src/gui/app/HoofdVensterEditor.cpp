// The order list's selection, the item editor of the side panel and its preview: showing a
// row fills the editor without changing it; what the user sets goes to the session for every
// selected row.

#include "HoofdVenster.h"

#include "Prompts.h"
#include "UpDown.h"
#include "app/Errors.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PreviewRotation.h"
#include "imaging/PrintAreaMask.h"
#include "imaging/UBitmapFunctions.h"
#include "imaging/UEnlargedView.h"
#include "order/PrintRater.h"
#include "order/TOrderModel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QTreeView>

namespace {

// The side panel's picture: full size up to 2,048,000 bytes, one eighth above. Any error
// gives the blank picture.
QImage DecodeForPreview(const QString &path, qint64 grootte)
{
    TDecodeOptions options;
    options.scale = MainPreviewScale(grootte);
    options.upright = true;
    TDecodeResult r = DecodeJpegFile(path, options);
    return r.ok() ? r.picture : QImage();
}

void PaintMainWindowMask(QImage &shown, double breedte, double lengte)
{
    PaintPrintAreaMask(shown, MainWindowMaskBars(shown.width(), shown.height(), breedte, lengte));
}

} // namespace

QList<int> TMainForm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : ListView->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TMainForm::rowClicked()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    SetStatusText(QStringLiteral("Item laden..."));
    EnableItemEditor(true);
    m_current = rows.first();
    ShowItem(PreviewFromFile);
    SetStatusText(QStringLiteral("Voltooid"));
}

void TMainForm::ShowItem(int mode)
{
    if (mode == PreviewFromFile) {
        showItemValues(m_current);
        updateIndexLabel();
    }
    showPreview(mode);
}

void TMainForm::showItemValues(int row)
{
    // Showing a row only fills the editor: no handler runs and no row changes until the user
    // sets a value himself (which then applies to every selected row).
    const QScopedValueRollback<bool> filling(m_filling, true);
    auto clearGroup = [](QButtonGroup *group) {
        group->setExclusive(false);
        for (auto *b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
    };
    if (row < 0 || row >= Model().Count()) {
        UpDownAantal->setPosition(m_current >= 0 ? 1 : UpDownAantal->position());
        clearGroup(GlansGroup);
        clearGroup(AfwerkingGroup);
        RgpGlans->setEnabled(false);
        CbxFormaat->setCurrentIndex(-1);
        LblName->clear();
        return;
    }
    const TOrderItem item = Model().Item(row);
    LblName->setText(item.Naam);
    // A count outside the arrows' range (from an order file) is shown whole and stays as it
    // is; the arrows start from the nearest count they can take.
    const QString count = QString::number(item.Aantal);
    UpDownAantal->setPosition(std::clamp(int(item.Aantal), 1, 999));
    LedAantal->setMaxLength(std::max(3, int(count.size())));
    if (LedAantal->text() != count)
        LedAantal->setText(count);
    const bool choice = m_session->HasPaperChoice(item.Formaat);
    const int paper = item.Glans == 1 ? 0 : (item.Glans == 0 ? 1 : -1);
    if (paper >= 0)
        GlansGroup->button(paper)->setChecked(true);
    else
        clearGroup(GlansGroup);
    RgpGlans->setEnabled(choice);
    if (item.Afwerking < AfwerkingCount)
        AfwerkingGroup->button(item.Afwerking)->setChecked(true);
    else
        clearGroup(AfwerkingGroup);
    CbxFormaat->setCurrentIndex(CbxFormaat->findText(item.Formaat, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TMainForm::updateIndexLabel()
{
    const int n = Model().Count();
    LblIndex->setText(m_current < 0 ? QStringLiteral("0/%1").arg(n) : QStringLiteral("%1/%2").arg(m_current + 1).arg(n));
}

void TMainForm::showPreview(int mode, bool withFinish)
{
    if (mode == PreviewFromFile && m_current >= 0 && m_current < Model().Count()) {
        const TOrderItem &item = Model().Item(m_current);
        m_previewImage = DecodeForPreview(item.Bestand, item.Grootte);
    } else if (mode != PreviewFromMemory) {
        m_previewImage = QImage();
    }
    if (m_previewImage.isNull()) {
        Preview->setPixmap(QPixmap());
        return;
    }
    QImage shown = m_previewImage;
    if (m_current >= 0 && m_current < Model().Count()) {
        const TOrderItem &item = Model().Item(m_current);
        try {
            TFormatDims dims;
            if (m_session->Rater().FindFormat(item.Formaat, dims))
                PaintMainWindowMask(shown, dims.Breedte, dims.Lengte);
            if (withFinish)
                ApplyFinishPreview(shown, AfwerkingGroup->checkedId());
        } catch (const EOutOfMemory &e) {
            // The photo is shown as far as it could be painted; the kept picture is untouched.
            TMessageBox::error(this, QStringLiteral("Het afdrukgebied en de afwerking kunnen niet getoond worden.\r")
                                         + e.message());
        }
    }
    // Scaled for the screen's pixels, so the preview is sharp on a high-density screen too.
    const qreal dpr = Preview->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(shown.scaled(Preview->size() * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    Preview->setPixmap(pixmap);
}

void TMainForm::countUpDown(int position)
{
    if (position < 1 || position > 999 || m_current < 0)
        return;
    UpDownAantal->setPosition(position);
    LedAantal->setText(QString::number(position));
}

void TMainForm::countChanged()
{
    if (m_filling || m_current < 0)
        return;
    // Only a count the user typed or stepped to applies; an emptied field or a number the
    // arrows cannot take changes no row.
    bool ok = false;
    const int typed = LedAantal->text().toInt(&ok);
    if (!ok || typed < 1 || typed > 999)
        return;
    LedAantal->setMaxLength(3);
    UpDownAantal->setPosition(typed);
    SetStatusText(QStringLiteral("Aantal wijzigen..."));
    m_session->SetCount(selectedRows(), typed);
    SetStatusText(QStringLiteral("Orderlijst bijwerken..."));
    UpdateStatusBar(QStringLiteral("Voltooid"));
}

void TMainForm::formatPicked(int index)
{
    if (m_filling || m_current < 0 || index < 0)
        return;
    SetStatusText(QStringLiteral("Formaat wijzigen..."));
    const QString f = CbxFormaat->itemText(index);
    const bool choice = m_session->HasPaperChoice(f);
    RgpGlans->setEnabled(choice);
    if (!choice && GlansGroup->checkedId() != 0) {
        GlansGroup->button(0)->setChecked(true);
        paperClicked(0);
    }
    m_session->SetFormat(selectedRows(), f);
    SetStatusText(QStringLiteral("Orderlijst bijwerken..."));
    ShowItem(PreviewFromMemory);
    UpdateStatusBar(QStringLiteral("Voltooid"));
}

void TMainForm::paperClicked(int index)
{
    if (m_filling || index < 0 || index > 1 || m_current < 0)
        return;
    m_session->SetPaper(selectedRows(), index);
}

void TMainForm::finishClicked(int index)
{
    if (m_filling || index < 0 || index > 2 || m_current < 0)
        return;
    m_session->SetFinish(selectedRows(), TAfwerking(index));
    ShowItem(PreviewFromMemory);
    SetStatusText(QString());
}

void TMainForm::selectRow(int row)
{
    m_filling = true;
    ListView->selectionModel()->clearSelection();
    const QModelIndex idx = Model().index(row, 0);
    ListView->selectionModel()->select(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ListView->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    ListView->scrollTo(idx);
    m_filling = false;
}

void TMainForm::navigate(int which)
{
    const int n = Model().Count();
    const int last = n - 1;
    static const char *texts[4] = {"Eerste orderitem laden...", "Vorige orderitem laden...", "Volgende orderitem laden...",
                                   "Laatste orderitem laden..."};
    int target = -1;
    switch (which) {
    case 0:
        if (n > 0 && m_current != 0)
            target = 0;
        break;
    case 1:
        if (n > 0 && m_current >= 1)
            target = m_current - 1;
        break;
    case 2:
        if (n > 0 && m_current < last)
            target = m_current < 0 ? 0 : m_current + 1;
        break;
    case 3:
        if (n > 0 && m_current != last)
            target = last;
        break;
    }
    if (target < 0)
        return;
    SetStatusText(QString::fromLatin1(texts[which]));
    m_current = target;
    selectRow(target);
    ShowItem(PreviewFromFile);
    SetStatusText(QStringLiteral("Voltooid"));
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LedAantal) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const QString t = key->text();
            if (!t.isEmpty()) {
                const char16_t c = t.at(0).unicode();
                if (c > 13 && (c < '0' || c > '9'))
                    return true;
            }
        } else if (event->type() == QEvent::FocusOut && LedAantal->text().isEmpty()) {
            LedAantal->setText(QStringLiteral("1"));
        }
    } else if (watched == ListView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        QMetaObject::invokeMethod(this, [this] { rowClicked(); }, Qt::QueuedConnection);
    } else if ((watched == ListView->viewport() || watched == Preview) && event->type() == QEvent::MouseButtonDblClick) {
        QMetaObject::invokeMethod(this, [this] { EnlargedViewExecute(); }, Qt::QueuedConnection);
    } else if (watched == ListView) {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
            rowClicked();
        // Delete removes the selection through the same question as "Verwijderen".
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Delete)
            && BtnDelete->isEnabled()) {
            VerwijderenExecute();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    // Enter that no control took presses the default button, as in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && BtnAdd->isEnabled()
        && BtnAdd->isVisible()) {
        BtnAdd->animateClick();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::keepCurrentRow(int remembered)
{
    // After a service or location change the row the user was on stays shown.
    if (remembered >= 0 && remembered < Model().Count()) {
        m_current = remembered;
        selectRow(remembered);
        ShowItem(PreviewFromFile);
    }
}

void TMainForm::RotateClick(bool clockwise)
{
    if (m_previewImage.isNull())
        return;
    SetStatusText(QStringLiteral("Roteren..."));
    m_previewImage = RotatePreview(m_previewImage, clockwise, ProgressBar, Preview);
    // The turned picture is shown with its mask; the finish preview is not applied again.
    showPreview(PreviewFromMemory, false);
    SetStatusText(QStringLiteral("Voltooid"));
}

void TMainForm::EnlargedViewExecute()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    if (m_enlargedView->Execute(Model(), Catalogue(), rows.first(), this) == QDialog::Accepted) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SetStatusText(QStringLiteral("Bijwerken van gegevens..."));
        m_session->RecalculateOrder();
        ShowItem(PreviewFromFile);
        QApplication::restoreOverrideCursor();
    }
    UpdateStatusBar(QStringLiteral("Voltooid"));
}
