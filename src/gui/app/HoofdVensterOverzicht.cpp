// The main window's commands for the order on paper, the sent orders and whole folders:
// "Pr&int...", "P&rinterinstellingen...", "Opslaan als PDF...", "Verzonden orders..." and
// "Map toevoegen..." (a dropped folder goes the same way). The work is done by the overview,
// the record of sent orders and the folder walk; these translate the window's state.

#include "HoofdVenster.h"

#include "Prompts.h"
#include "UVoortgang.h"
#include "lab/VerzondenOrdersDlg.h"
#include "order/FolderAdd.h"
#include "order/OrderOverviewPrint.h"
#include "app/DateTime.h"
#include "order/TOrderModel.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

TOrderOverview TMainForm::Overview() const
{
    const TOrderModel &model = m_session->Model();
    return BuildOrderOverview(model.Items(), model.Kassa(), Customer(), FastService(), PickupLocation(),
                              datetime::now());
}

TOverviewPrinting &TMainForm::Printing()
{
    // Made at first use: a printer looks for the system's printers, which start-up need not wait for.
    if (!m_printing)
        m_printing = std::make_unique<TOverviewPrinting>();
    return *m_printing;
}

void TMainForm::PrintExecute()
{
    if (Model().Count() == 0)
        return;
    SetStatusText(QStringLiteral("Afdrukvoorbeeld..."));
    const TOrderOverview overview = Overview();
    Printing().Print(this, overview, OverviewImagesOf(Model()));
    SetStatusText(QStringLiteral("Voltooid"));
}

void TMainForm::PrinterinstellingenExecute()
{
    SetStatusText(QStringLiteral("Printerinstellingen..."));
    const bool accepted = Printing().PrinterSetup(this);
    SetStatusText(accepted ? QStringLiteral("Voltooid") : QStringLiteral("Geannuleerd"));
}

void TMainForm::OpslaanPdfExecute()
{
    if (Model().Count() == 0)
        return;
    SetStatusText(QStringLiteral("Opslaan als PDF..."));
    const QString proposed = m_session->ProposedPdfName();
    const TOrderOverview overview = Overview();
    const bool saved = Printing().SavePdf(this, overview, OverviewImagesOf(Model()), proposed);
    SetStatusText(saved ? QStringLiteral("Voltooid") : QStringLiteral("Niet opgeslagen"));
}

void TMainForm::VerzondenOrdersExecute()
{
    SetStatusText(QStringLiteral("Verzonden orders..."));
    if (!m_verzondenOrdersDlg) {
        m_verzondenOrdersDlg = new TVerzondenOrdersDlg(this);
        m_verzondenOrdersDlg->SetOpenCommand([this](const QString &path) { OpenOrderFile(path); });
    }
    m_verzondenOrdersDlg->Execute(DataFolder());
    SetStatusText(QString());
}

void TMainForm::MapToevoegenExecute()
{
    SetStatusText(QStringLiteral("Map selecteren..."));
    m_acceptDrops = false;
    const QString folder = TFileDialog::getExistingDirectory(this, QStringLiteral("Map met foto's toevoegen"));
    if (folder.isEmpty()) {
        m_acceptDrops = true;
        SetStatusText(QStringLiteral("Geannuleerd"));
        return;
    }
    bool stopped = false;
    const QStringList photos = expandFolders({folder}, stopped);
    if (!stopped && !photos.isEmpty())
        AddFiles(photos, false);
    m_acceptDrops = true;
}

QStringList TMainForm::expandFolders(const QStringList &names, bool &stopped)
{
    if (std::none_of(names.begin(), names.end(), [](const QString &n) { return QFileInfo(n).isDir(); }))
        return names;
    SetStatusText(QStringLiteral("Map doorzoeken..."));
    const TFolderExpansion expanded = ExpandFolders(names, *m_progress);
    stopped = expanded.Stopped;
    if (stopped) {
        SetStatusText(QStringLiteral("Gestopt"));
        return {};
    }
    if (!expanded.EmptyFolders.isEmpty())
        TMessageBox::message(this, EmptyFoldersText(expanded.EmptyFolders));
    SetStatusText(QStringLiteral("Voltooid"));
    return expanded.Names;
}
