// The main window's commands: what the menus, buttons and boxes do. Each is a call into the
// session with the window's own part around it (the status text, the dialog that collects
// the user's input, the cursor).

#include "HoofdVenster.h"

#include "Prompts.h"
#include "UVoortgang.h"
#include "app/CommandLine.h"
#include "app/SettingsStore.h"
#include "catalogue/UFormaatInfo.h"
#include "dialogs/Instellingen.h"
#include "dialogs/Klantgegevens.h"
#include "dialogs/PrAbout.h"
#include "lab/UDataModule.h"
#include "lab/UpdatenDlg.h"
#include "lab/VerzendenDlg.h"
#include "order/Exporteren.h"
#include "order/TOrderModel.h"
#include "order/ThumbnailDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

// ---------------------------------------------------------------------------------------
// Adding and removing photos

void TMainForm::ToevoegenExecute()
{
    SetStatusText(QStringLiteral("Bestanden selecteren..."));
    // Drops are refused while the file dialog is open, so no drop can add photos in the middle of
    // this command; both the cancel path and the normal path turn them back on.
    m_acceptDrops = false;
    const QStringList files = TFileDialog::getOpenFileNames(this, QStringLiteral("Foto's toevoegen"),
                                                            QStringLiteral("JPEG-afbeeldingen (*.jpg *.jpeg *.JPG *.JPEG)"));
    if (files.isEmpty()) {
        m_acceptDrops = true;
        SetStatusText(QStringLiteral("Geannuleerd"));
        return;
    }
    AddFiles(files, false);
    m_acceptDrops = true;
}

void TMainForm::AddFiles(const QStringList &paths, bool fromDrop)
{
    // An empty list returns before the wait cursor is pushed, so there is nothing to pop.
    if (paths.isEmpty())
        return;
    SetStatusText(QStringLiteral("Orderitems toevoegen..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The user may stop a long batch; the photos added so far stay.
    m_progress->AllowStop(!Settings().VerhoogSnelheid);
    // The session polls the lambda while it adds; its `stopped` answer picks "Gestopt" over
    // "Voltooid" for the status bar.
    const TOrderSession::TAddResult result
        = m_session->AddPhotos(paths, fromDrop, [this] { return m_progress->StopRequested(); });
    EnableOrderCommands(true);
    updateIndexLabel();
    UpdateStatusBar(result.stopped ? QStringLiteral("Gestopt") : QStringLiteral("Voltooid"));
    QApplication::restoreOverrideCursor();
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted, and only while m_acceptDrops is set; any other drag
    // is left ignored and shows as refused.
    if (m_acceptDrops && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    if (!m_acceptDrops)
        return;
    // Stays off until the queued handler below has finished, so a second drop during the folder
    // walk or the add is refused; the handler turns it back on on both of its paths.
    m_acceptDrops = false;
    QStringList names;
    for (const QUrl &url : event->mimeData()->urls())
        names << url.toLocalFile().left(1024);
    event->acceptProposedAction();
    // The drop returns to the program it came from at once; the photos are checked after.
    QTimer::singleShot(0, this, [this, dropped = names] {
        // Dropped folders give their photos.
        bool stopped = false;
        const QStringList names = expandFolders(dropped, stopped);
        // Stopping the folder walk drops the whole batch: nothing is added and no message is
        // shown.
        if (stopped) {
            m_acceptDrops = true;
            return;
        }
        QStringList others;
        // The non-photos are only collected for the message; the whole list still goes to
        // AddFiles, and the message comes after the add.
        for (const QString &n : names) {
            if (!TOrderSession::IsPhotoFileName(n))
                others << QStringLiteral(" - ") + (n.isEmpty() ? QStringLiteral("(geen bestand)") : QFileInfo(n).fileName());
        }
        AddFiles(names, true);
        if (!others.isEmpty())
            TMessageBox::message(this, QStringLiteral("Deze bestanden zijn geen JPEG-foto's en zijn niet toegevoegd:\r")
                                           + others.join(QStringLiteral("\r")));
        m_acceptDrops = true;
    });
}

void TMainForm::VerwijderenExecute()
{
    // When the session deletes nothing, the selection, the editor and the preview stay as they
    // were.
    if (!m_session->DeleteRows(selectedRows()))
        return;
    // After a delete no row is current, so the label shows "0/n": five rows with two deleted give
    // "0/3".
    m_current = -1;
    updateIndexLabel();
    EnableItemEditor(false);
    // The order commands go off only when the list is now empty.
    if (Model().Count() == 0)
        EnableOrderCommands(false);
    m_previewImage = QImage();
    // -1 is neither preview mode, so the preview is blanked.
    showPreview(-1);
    showItemValues(-1);
    SetStatusText(QStringLiteral("Orderlijst bijwerken..."));
    UpdateStatusBar(QStringLiteral("Voltooid"));
}

// ---------------------------------------------------------------------------------------
// Document commands

void TMainForm::NieuwExecute()
{
    m_session->NewOrder();
}

void TMainForm::OpenenExecute()
{
    // The empty path makes the session ask for the file through ChooseOrderToOpen; OpenOrderFile
    // passes a chosen one instead.
    m_session->OpenOrder(QString());
}

void TMainForm::OpenOrderFile(const QString &path)
{
    m_session->OpenOrder(path);
}

bool TMainForm::OpslaanExecute()
{
    return m_session->Save();
}

bool TMainForm::OpslaanAlsExecute()
{
    return m_session->SaveAs();
}

void TMainForm::fillRecentMenu()
{
    // The menu is rebuilt on every call, and the list is pruned first so that pruned entries never
    // appear.
    m_recentMenu->clear();
    m_session->PruneRecentOrders();
    const QStringList recent = m_session->RecentOrders();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QString name = QFileInfo(path).completeBaseName();
        // A literal '&' is doubled so it is not taken as a mnemonic; the entry's number is the
        // mnemonic, so the third entry reads "&3 name".
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        a->setToolTip(path);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] { OpenOrderFile(path); });
    }
    // An empty list shows a single disabled "(geen)" entry.
    if (recent.isEmpty())
        m_recentMenu->addAction(QStringLiteral("(geen)"))->setEnabled(false);
}

void TMainForm::OpenFromDesktop(const QStringList &paths)
{
    // Paths pile up in m_desktopFiles across calls; the retry passes an empty list, so nothing is
    // queued twice.
    m_desktopFiles += paths;
    // This retries every 300 ms while a modal dialog is open, a command or drop has m_acceptDrops
    // off, or the other windows do not exist yet.
    if (QApplication::activeModalWidget() || !m_acceptDrops || !m_otherWindowsCreated) {
        // A dialog or a command is busy: the files wait until it is done.
        QTimer::singleShot(300, this, [this] { OpenFromDesktop({}); });
        return;
    }
    // A folder gives its photos, as a dropped one does.
    bool stopped = false;
    // std::exchange empties the queue before the walk, so files handed over during it form a new
    // batch; when the walk is stopped, the taken files are dropped.
    const QStringList names = expandFolders(std::exchange(m_desktopFiles, {}), stopped);
    if (stopped)
        return;
    const TDesktopFiles files = SortDesktopFiles(names);
    QStringList unused = files.others;
    // Only the first order is opened. For example, two orders and a text file give a message
    // naming the second order and the text file.
    if (files.orders.size() > 1)
        unused += files.orders.mid(1); // one order is open at a time
    if (!unused.isEmpty()) {
        QStringList names;
        for (const QString &p : unused)
            names << QStringLiteral(" - ") + QFileInfo(p).fileName();
        TMessageBox::message(this, QStringLiteral("Deze bestanden zijn geen JPEG-foto's of orderbestanden en zijn "
                                                  "niet gebruikt:\r")
                                       + names.join(QStringLiteral("\r")));
    }
    // The order is opened before the photos are added.
    if (!files.orders.isEmpty())
        OpenOrderFile(files.orders.first());
    if (!files.photos.isEmpty()) {
        // Drops are held off during the add, as in ToevoegenExecute.
        m_acceptDrops = false;
        AddFiles(files.photos, true);
        m_acceptDrops = true;
    }
}

// ---------------------------------------------------------------------------------------
// Service and pickup location

void TMainForm::serviceSelected(int index)
{
    SetStatusText(QStringLiteral("Service wijzigen..."));
    // The current row is remembered because the session refills the boxes and the list;
    // keepCurrentRow shows it again if it is still in range.
    const int remembered = m_current;
    {
        // The boxes are filled anew meanwhile: that is no choice of the user's.
        const QScopedValueRollback<bool> busy(m_busy, true);
        m_session->SelectService(index);
    }
    keepCurrentRow(remembered);
    UpdateStatusBar(QStringLiteral("Service gewijzigd"));
}

void TMainForm::locationSelected(int)
{
    // Signals that arrive while m_busy is set come from the session refilling the location box,
    // not from the user.
    if (m_busy)
        return;
    SetStatusText(QStringLiteral("Locatie wijzigen..."));
    const int remembered = m_current;
    {
        const QScopedValueRollback<bool> busy(m_busy, true);
        // The location is passed by its shown text, not by the box's index.
        m_session->SelectLocation(CmbBxLocation->currentText());
    }
    keepCurrentRow(remembered);
    UpdateStatusBar(QStringLiteral("Locatie gewijzigd"));
}

// ---------------------------------------------------------------------------------------
// The dialogs of the Bestand, Wijzig and Help/Info menus

void TMainForm::ExporterenExecute()
{
    SetStatusText(QStringLiteral("Exporteren"));
    // The export gets every item of the order, not only the selected rows.
    m_exportDlg->Execute(m_session->ProposedExportName(), Model().Items());
    SetStatusText(QString());
}

void TMainForm::InstellingenExecute()
{
    SetStatusText(QStringLiteral("Instellingen wijzigen..."));
    m_instellingenDlg->SetGegevens(Settings());
    if (m_instellingenDlg->Execute() == QDialog::Accepted) {
        TInstellingen settings = Settings();
        // The settings are filled into a copy of the current ones, so values the dialog does not
        // set keep theirs.
        m_instellingenDlg->GetGegevens(settings);
        SetSettings(settings);
    }
    // This runs whether or not the dialog was accepted.
    m_thumbnails->SetShown(Settings().MiniaturenTonen);
    UpdateStatusBar(QString());
}

void TMainForm::KlantgegevensExecute()
{
    SetStatusText(QStringLiteral("Klantgegevens wijzigen..."));
    m_klantDlg->SetGegevens(Customer());
    if (m_klantDlg->Execute() == QDialog::Accepted) {
        // As with the settings, the customer details are filled into a copy of the current ones.
        TKlantGegevens customer = Customer();
        m_klantDlg->GetGegevens(customer);
        SetCustomer(customer);
    }
    SetStatusText(QString());
}

void TMainForm::InfoExecute()
{
    SetStatusText(QStringLiteral("Infodialoog..."));
    m_aboutBox->Execute();
    SetStatusText(QString());
}

void TMainForm::FormatenInfoClick()
{
    SetStatusText(QStringLiteral("Infovenster laden..."));
    // The formats are shown for the current service and pickup location.
    m_formaatInfo->Execute(Catalogue(), FastService(), PickupLocation());
    SetStatusText(QStringLiteral("Voltooid"));
}

// ---------------------------------------------------------------------------------------
// Sending and the catalogue update

// ---------------------------------------------------------------------------------------
// Sending and the catalogue update

void TMainForm::VerzendenExecute()
{
    SetStatusText(QStringLiteral("Verzenden..."));
    // An order that has never been saved gives the dialog an empty file name.
    m_verzendenDlg->SetOrderFile(HasFile() ? CurrentFileName() : QString());
    // m_dm exists only after CreateOtherWindows has run.
    m_verzendenDlg->Execute(Model().Items(), m_session->CatalogueVersion(), DataFolder(), Settings().UploadSpeed,
                            Customer(), Catalogue(), *m_dm);
    SetStatusText(QString());
}

void TMainForm::BijwerkenExecute()
{
    SetStatusText(QStringLiteral("P&F-bestand bijwerken..."));
    // Only an accepted update makes the session apply the new catalogue; otherwise the status bar
    // just reads "Voltooid".
    if (m_updateDlg->Execute(Catalogue(), &Store()) == QDialog::Accepted)
        m_session->ApplyNewCatalogue();
    else
        UpdateStatusBar(QStringLiteral("Voltooid"));
}
