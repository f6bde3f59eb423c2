/*
 * Main window of the order program: it builds its widgets, owns the order session and, as its
 * ISessionUi, turns the session's questions and messages into dialogs. Start-up is split in two.
 * The constructor sets up the list and its model, and the other dialogs are made in
 * CreateOtherWindows, either at once or later from FirstShow, with keyboard and mouse input held
 * back in between by an application-wide event filter. FirstShow then reports start-up messages,
 * insists on customer details and starts a new order. Closing asks the session first, then writes
 * the stored settings and closes even when that write fails.
 */
#include "HoofdVenster.h"

#include "Prompts.h"
#include "UVoortgang.h"
#include "UpDown.h"
#include "app/SettingsStore.h"
#include "catalogue/UConfirmCalculationDlg.h"
#include "catalogue/UFormaatInfo.h"
#include "catalogue/UPenF.h"
#include "catalogue/UReplaceDlg.h"
#include "catalogue/UServiceAndLocationDlg.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/Instellingen.h"
#include "dialogs/Klantgegevens.h"
#include "dialogs/PrAbout.h"
#include "dialogs/UGegevensBevestiging.h"
#include "imaging/UEnlargedView.h"
#include "lab/UDataModule.h"
#include "lab/UpdatenDlg.h"
#include "lab/VerzendenDlg.h"
#include "order/Exporteren.h"
#include "order/OrderOverviewPrint.h"
#include "lab/VerzondenOrdersDlg.h"
#include "order/TOrderModel.h"
#include "order/ThumbnailDelegate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Between the main window's first paint and the creation of the other windows (a few
// milliseconds) keyboard and mouse input is dropped: every command may need those windows.
class TInputHold : public QObject {
public:
    // Filters events for every object of the application while it exists; the destructor removes
    // the filter, so resetting the pointer ends the hold.
    TInputHold() { qApp->installEventFilter(this); }
    ~TInputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            // Returning true swallows the event, while paint, timer and other events pass through.
            return true;
        default:
            return false;
        }
    }
};

} // namespace

TMainForm::TMainForm(const TStartupOptions &options, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    buildWindow();
    m_prompter = std::make_unique<TGuiPrompter>(this);
    m_session = std::make_unique<TOrderSession>(options, static_cast<ISessionUi &>(*this));
    ListView->setModel(&Model());
    m_thumbnails = std::make_unique<TOrderListThumbnails>(ListView, &Model());
    fitColumns();
    // Only a focused list outside a fill counts, so selections made by code do not act as clicks.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Keyboard moves select rows like a click does.
        if (ListView->hasFocus() && !m_filling)
            rowClicked();
    });
    restoreWindowMemory();
    m_thumbnails->SetShown(Settings().MiniaturenTonen);
    ListsChanged();
    // Until the first order is set up, a change of the location box is not a choice.
    m_busy = true;
    // Without a catalogue there is nothing to open or add.
    if (!m_session->CatalogueExists()) {
        ActOpenen->setEnabled(false);
        BtnAdd->setEnabled(false);
    }
    updateIndexLabel();
    // With the deferred start the hold begins here and ends at the end of CreateOtherWindows.
    if (options.otherWindowsAfterFirstPaint)
        m_inputHold = std::make_unique<TInputHold>();
    else
        CreateOtherWindows();
}

void TMainForm::CreateOtherWindows()
{
    // FirstShow calls this again, so the flag keeps the windows from being made twice.
    if (m_otherWindowsCreated)
        return;
    m_otherWindowsCreated = true;
    InstallHelpKey(qApp);
    m_formaatInfo = new TFormaatInfoForm(this);
    m_exportDlg = new TExportDlg(this);
    m_aboutBox = new TAboutBox(this);
    m_instellingenDlg = new TInstellingenDlg(this);
    m_klantDlg = new TKlantgegevensDlg(this);
    m_updateDlg = new TUpdateDlg(this);
    m_progress = new TVoortgangsDlg(this);
    m_enlargedView = new TEnlargedViewForm(this);
    m_replaceDlg = new TReplaceDlg(this);
    m_bevestigingDlg = new TGegevensBevestingsDlg(this);
    m_calculationDlg = new TConfirmCalculationDlg(this);
    // Made after the progress, confirmation and calculation dialogs it is given.
    m_verzendenDlg = new TVerzendenDlg(*m_progress, *m_bevestigingDlg, *m_calculationDlg, this);
    m_verzendenDlg->SetUpdateCommand([this] { BijwerkenExecute(); });
    m_dm = std::make_unique<TDM>(&Store());
    m_serviceDlg = new TServiceAndLocationDlg(this);
    // Input is let through only now that every window exists.
    m_inputHold.reset();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window that is never drawn (started minimised, say) still gets going.
    if (!m_firstPaintSignalled)
        QTimer::singleShot(1000, this, &TMainForm::signalFirstPaint);
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!m_firstPaintSignalled)
        QTimer::singleShot(0, this, &TMainForm::signalFirstPaint);
}

void TMainForm::signalFirstPaint()
{
    // exchange sets the flag and returns its old value, so a second timer call returns without
    // emitting.
    if (std::exchange(m_firstPaintSignalled, true))
        return;
    emit firstPainted();
}

TMainForm::~TMainForm()
{
    // The send dialog may still be ending an upload on the connection and the catalogue:
    // it goes before they do.
    delete m_verzendenDlg;
}

// ---------------------------------------------------------------------------------------
// The first showing and closing

void TMainForm::FirstShow()
{
    CreateOtherWindows();
    // What start-up found wrong is told once the window is up.
    for (const QString &text : m_session->TakeStartupMessages())
        TMessageBox::message(this, text);
    if (!Customer().isEntered()) {
        // The details were never entered: ask until they are.
        m_klantDlg->SetVerplicht(true);
        // The stored details are loaded again before each try, because Customer() only changes
        // after an accepted dialog.
        do {
            m_klantDlg->SetGegevens(Customer());
        } while (m_klantDlg->Execute() != QDialog::Accepted);
        TKlantGegevens customer = Customer();
        m_klantDlg->GetGegevens(customer);
        SetCustomer(customer);
        m_klantDlg->SetVerplicht(false);
    }
    m_aboutBox->SetVersionText(QStringLiteral("Kiekjesbode (1.6.1.5)"));
    CatalogueChanged();
    // Cleared only after the catalogue lists are set, just before the first new order.
    m_busy = false;
    NieuwExecute();
    UpdateStatusBar(QString());
    // Drops are accepted last, once an order exists.
    m_acceptDrops = true;
    setAcceptDrops(true);
}

bool TMainForm::WriteStoredSettings()
{
    return m_session->WriteStoredSettings(saveGeometry(), ListView->header()->saveState(), TFileDialog::folder(),
                                          isMaximized());
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Drops are refused while closing; stayOpen undoes this and clears the status text when the
    // close is refused.
    m_acceptDrops = false;
    SetStatusText(QStringLiteral("Afsluiten..."));
    auto stayOpen = [&] {
        SetStatusText(QString());
        m_acceptDrops = true;
        event->ignore();
    };
    if (!m_session->MayClose()) {
        stayOpen();
        return;
    }
    // The settings file is replaced whole or not at all; when it cannot be written the
    // previous one stays and the window closes all the same.
    if (!WriteStoredSettings())
        TMessageBox::message(this, QStringLiteral("De instellingen en klantgegevens konden niet worden opgeslagen.\r"
                                                  "Bij de volgende start gelden de eerder opgeslagen gegevens."));
    event->accept();
}

// ---------------------------------------------------------------------------------------
// Status bar and enabling

void TMainForm::SetStatusText(const QString &text)
{
    StatusPanels[0]->setText(text);
    // repaint draws at once instead of waiting for the event loop, so the text shows even during
    // work that blocks it.
    StatusPanels[0]->repaint();
}

QString TMainForm::StatusText(int panel) const
{
    return StatusPanels[panel]->text();
}

void TMainForm::UpdateStatusBar(const QString &text)
{
    StatusPanels[0]->setText(text);
    // Panel 1 shows the order value, panel 2 the upload time at the set speed and panel 3 the
    // catalogue version.
    StatusPanels[1]->setText(Model().OrderValueText());
    StatusPanels[2]->setText(Model().UploadTimeText(Settings().UploadSpeed));
    StatusPanels[3]->setText(QStringLiteral("P&F-versie: ") + m_session->CatalogueVersion());
}

void TMainForm::EnableOrderCommands(bool enable)
{
    for (QWidget *w : {static_cast<QWidget *>(BtnDelete), static_cast<QWidget *>(BtnSend)})
        w->setEnabled(enable);
    for (QAction *a : {ActOpslaan, ActOpslaanAls, ActExporteren, ActVerwijderen, ActVerzenden, ActPrinterinstellingen,
                       ActPrint, ActOpslaanPdf})
        a->setEnabled(enable);
}

void TMainForm::EnableItemEditor(bool enable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{BitBtnLinksom, BitBtnRechtsom, LedAantal, UpDownAantal, LblFormaat,
                                                       CbxFormaat, RgpGlans, RgpAfwerking, BitBtnHome, BitBtnPrevious,
                                                       BitBtnNext, BitBtnEnd})
        w->setEnabled(enable);
}

TOperationHooks TMainForm::Hooks(bool allowEvents)
{
    // processEvents stays empty unless it is allowed, so operations then run without pumping
    // events.
    TOperationHooks h{m_prompter.get(), m_progress, {}};
    if (allowEvents)
        h.processEvents = [] { QCoreApplication::processEvents(); };
    return h;
}

// ---------------------------------------------------------------------------------------
// What the session asks and tells

void TMainForm::Status(const QString &text)
{
    SetStatusText(text);
}

void TMainForm::StatusUpdate(const QString &text)
{
    UpdateStatusBar(text);
}

void TMainForm::Message(const QString &text)
{
    TMessageBox::message(this, text);
}

void TMainForm::Error(const QString &text)
{
    TMessageBox::error(this, text);
}

ISessionUi::Answer TMainForm::AskYesNoCancel(const QString &text)
{
    // Any other button, such as closing the box, counts as Cancel.
    switch (TMessageBox::yesNoCancel(this, text)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool TMainForm::AskOkCancel(const QString &text)
{
    return TMessageBox::okCancel(this, text);
}

QString TMainForm::ChooseOrderToOpen()
{
    return TFileDialog::getOpenFileName(this, QStringLiteral("Order openen"), QStringLiteral("Orderbestanden (*.obn)"));
}

QString TMainForm::ChooseSaveName(const QString &proposed)
{
    return TFileDialog::getSaveFileName(this, QStringLiteral("Order opslaan als"), proposed,
                                        QStringLiteral("Orderbestanden (*.obn)"), QStringLiteral("obn"));
}

ISessionUi::TServiceChoice TMainForm::ChooseServiceAndLocation(const QStringList &services, const QString &service,
                                                              const QString &location)
{
    m_serviceDlg->Setup(QStringLiteral("Kiekjesbode - Service & Afhaallocatie"), services, &Catalogue(),
                        QStringLiteral("Oké"), QString(), QString(), 1);
    const auto chosen = m_serviceDlg->Execute(service, location);
    return {chosen.service, chosen.location};
}

ISessionUi::TFormatChoice TMainForm::ChooseFormat(const TFormatQuestion &question, const QString &current,
                                                  const QString &proposed)
{
    m_replaceDlg->Setup(question.caption, question.formats, question.defaultFormat, question.button1,
                        question.button2, question.button3, question.defaultButton);
    const auto result = m_replaceDlg->Execute(current, proposed);
    // Accepted is a single choice, the dialog's All result applies to all, and anything else
    // cancels.
    const FormatAnswer answer = result.modalResult == QDialog::Accepted ? FormatAnswer::Chosen
                                : result.modalResult == TReplaceDlg::All ? FormatAnswer::All
                                                                         : FormatAnswer::Cancelled;
    return {answer, result.format};
}

void TMainForm::DocumentChanged()
{
    // "[*]" is where the toolkit puts the modified mark, so the window manager shows the
    // caption with a "*" while the order is modified; a "[*]" in the file name itself is
    // doubled so that it shows as written.
    QString shown = m_session->DocumentName();
    // A name a[*].obn becomes a[*][*].obn before the marker is appended.
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QStringLiteral("Kiekjesbode - ") + shown + QStringLiteral("[*]"));
    setWindowModified(m_session->Modified());
}

void TMainForm::ListsChanged()
{
    // m_busy is true during the refill and returns to its earlier value afterwards, so index
    // changes made here are not taken as choices.
    const QScopedValueRollback<bool> busy(m_busy, true);
    auto show = [](QComboBox *box, const QStringList &items, int index) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        // The box is rebuilt only when its texts differ, so an unchanged list is left as it is.
        if (shown != items) {
            box->clear();
            box->addItems(items);
        }
        box->setCurrentIndex(index);
    };
    show(CmbBxService, m_session->Services(), m_session->ServiceIndex());
    show(CmbBxLocation, m_session->Locations(), m_session->LocationIndex());
    // -1 leaves no format selected.
    show(CbxFormaat, m_session->FormatsOnOffer(), -1);
    BtnFormatenInfo->setEnabled(m_session->CatalogueExists());
}

void TMainForm::CatalogueChanged()
{
    // The settings dialog offers the catalogue's formats, after every update too (else its
    // format check could never be met after a first download).
    m_instellingenDlg->SetFormaten(m_session->CatalogueFormats());
    m_instellingenDlg->SetStandaard(m_session->Standaard());
    m_instellingenDlg->SetCatalogusBestand(Catalogue().GetFileName());
    BtnAdd->setEnabled(m_session->CatalogueExists());
    ActOpenen->setEnabled(m_session->CatalogueExists());
}

void TMainForm::OrderReplaced()
{
    // -1 means no current item; the preview and the item editor are cleared to match.
    m_current = -1;
    m_previewImage = QImage();
    showPreview(-1);
    updateIndexLabel();
    EnableItemEditor(false);
    // The order commands stay enabled for an empty order that has a file.
    EnableOrderCommands(Model().Count() > 0 || HasFile());
}
