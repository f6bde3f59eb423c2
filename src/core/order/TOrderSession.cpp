/*
 * Runs the order document around one TOrderModel. At start-up it builds the catalogue, rater,
 * model and settings store, then answers the window's commands (new, open, save, service and
 * location, catalogue update, adding photos, edits) and reports back only through the ISessionUi
 * it was given. The catalogue is created before the rater and the model because both are handed
 * references to it. Commands that change the list go through the model and then mark the document
 * modified, while commands that may discard changes pass saveQuestion first. Changes of service,
 * location or catalogue rebuild the lists, replace formats no longer offered and end in
 * RecalculateOrder, which rebuilds the register from the rows.
 */
#include "TOrderSession.h"

#include "app/DateTime.h"
#include "app/Errors.h"
#include "app/SettingsStore.h"
#include "catalogue/UAanbod.h"
#include "catalogue/UPenF.h"
#include "lab/Updaten.h"
#include "order/TOrderModel.h"
#include "order/UPhotoRater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>

namespace {

// An empty folder falls back to the platform's data location, or to the executable's folder when
// that is empty too, with a fixed subfolder. The trailing slash is added because callers append
// file names directly, as the constructor does with PenF.dat.
QString dataFolderFor(const QString &given)
{
    QString folder = given;
    if (folder.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
        folder = base + QStringLiteral("/kiekjesbode");
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

const QString kSaveQuestion = QStringLiteral("Wilt u de wijzigingen opslaan?");
const QString kSaveFailed = QStringLiteral("Opslaan van bestand mislukt!");
const QString kCheckLocation = QStringLiteral("Controleer uw afhaallocatie. Deze kan automatisch gewijzigd zijn.");

} // namespace

// ---------------------------------------------------------------------------------------
// Start-up

TOrderSession::TOrderSession(const TSessionOptions &options, ISessionUi &ui) : m_ui(ui)
{
    m_dataFolder = dataFolderFor(options.dataFolder);
    m_standaard = StandaardInstellingen();
    m_settings = m_standaard;

    const QString penf = m_dataFolder + QStringLiteral("PenF.dat");
    // An interrupted update is undone before the existence test, so a restored catalogue file
    // counts as present.
    if (TUpdateExchange::RecoverInterruptedDownload(penf))
        m_startupMessages << QStringLiteral("Het bijwerken van de prijzen en formaten is de vorige keer niet "
                                            "afgemaakt.\rDe vorige prijzen en formaten zijn teruggezet.");
    m_catalogueExists = QFileInfo::exists(penf);
    // The catalogue object exists even without a file, so the rater and the model always have one
    // to refer to; a load error is kept and reported after the settings have been read.
    m_catalogue = std::make_unique<TPenFFile>(penf, datetime::now(), uint8_t(0));
    QString catalogueError;
    if (m_catalogueExists) {
        try {
            m_catalogue->LoadFromFile();
        } catch (const EKiekjesError &e) {
            catalogueError = e.message();
        }
    }
    m_rater = std::make_unique<TPhotoRater>(*m_catalogue);
    m_model = std::make_unique<TOrderModel>(*m_catalogue, *m_rater);
    // The hook captures this session, which owns the model and so its register.
    m_model->Kassa().SetMessageHook([this](const QString &text) { m_ui.Message(text); });

    // An empty settingsFile uses the store's default location.
    m_store = options.settingsFile.isEmpty() ? std::make_unique<TSettingsStore>()
                                             : std::make_unique<TSettingsStore>(options.settingsFile);
    m_store->writeServerAddress(options.defaultHost, options.defaultPort);
    // Both reads add to one list, so a single message names every setting that was reset.
    QStringList bad = m_store->readSettings(m_settings, m_location, m_fastService);
    bad += m_store->readCustomer(m_customer);
    m_windowMemory = m_store->readWindowMemory();
    m_recentOrders = m_windowMemory.recentOrders;
    if (!bad.isEmpty())
        m_startupMessages << (QStringLiteral("De volgende opgeslagen instellingen waren ongeldig en zijn "
                                             "teruggezet naar hun standaardwaarde:\r - ")
                              + bad.join(QStringLiteral("\r - ")));

    // The lists are filled from whatever was read, even after a load error; the error is still
    // reported.
    if (m_catalogueExists) {
        fillListsFromCatalogue();
        if (!catalogueError.isEmpty())
            m_startupMessages << (QStringLiteral("Het bestand met prijzen en formaten is beschadigd en kon niet "
                                                 "volledig gelezen worden:\r")
                                  + catalogueError
                                  + QStringLiteral("\rDownload nieuwe informatie met de functie\r"
                                                   "\"Prijzen/Formaten bijwerken\" uit het \"Wijzig\"-menu."));
    } else {
        m_startupMessages << QStringLiteral("Er is geen informatie beschikbaar over formaten.\rDownload nieuwe "
                                            "informatie met de functie\r\"Prijzen/Formaten bijwerken\" uit het "
                                            "\"Wijzig\"-menu.");
    }
}

TOrderSession::~TOrderSession() = default;

QStringList TOrderSession::TakeStartupMessages()
{
    // Hands the messages over and empties the list, so each is shown once.
    return std::exchange(m_startupMessages, {});
}

void TOrderSession::fillListsFromCatalogue()
{
    // Until the first order chooses its service and location, the format box offers every
    // format and no location is chosen (the one there is when the catalogue names none).
    m_formats = CatalogueFormats();
    m_standaard.Formaat = m_catalogue->DefaultFormatName();
    if (m_settings.Formaat.isEmpty())
        m_settings.Formaat = m_standaard.Formaat;
    m_locations = aanbod::StartupLocations(*m_catalogue);
    // With no locations in the catalogue, the first start-up location is taken, or none when that
    // list is empty; when the catalogue has locations, none is chosen yet.
    m_locationIndex = m_catalogue->LocationCount() == 0 ? (m_locations.isEmpty() ? -1 : 0) : -1;
    m_services = aanbod::ServiceNames(*m_catalogue);
    // A single service is chosen at once; several wait for the first order's choice.
    m_serviceIndex = m_services.size() == 1 ? 0 : -1;
}

bool TOrderSession::IsPhotoFileName(const QString &path)
{
    // Case-insensitive on the last suffix only: "a.JPeg" counts, while "a.jpg.bak" and a name
    // without a suffix do not.
    const QString suffix = QFileInfo(path).suffix().toUpper();
    return !path.isEmpty() && (suffix == QLatin1String("JPG") || suffix == QLatin1String("JPEG"));
}

bool TOrderSession::HasPaperChoice(const QString &format) const
{
    TFormatDims dims;
    // False both for a format missing from the catalogue and for one without the glossy/matte
    // choice.
    return m_rater->FindFormat(format, dims) && dims.GlansMatKeuze;
}

QStringList TOrderSession::CatalogueFormats() const
{
    // Every catalogue format in catalogue order, regardless of service or location.
    QStringList formats;
    for (int i = 0; i < m_catalogue->FormatCount(); ++i)
        formats << m_catalogue->FormatName(i);
    return formats;
}

bool TOrderSession::WriteStoredSettings(const QByteArray &geometry, const QByteArray &columns, const QString &folder,
                                        bool maximized)
{
    // Everything is written and then synced; the result is the store's status after the sync, so a
    // failed write shows as false.
    m_store->writeSettings(m_settings, m_location, m_fastService);
    m_store->writeMaximized(maximized);
    m_store->writeWindowMemory({geometry, columns, folder, m_recentOrders});
    m_store->writeCustomer(m_customer);
    m_store->sync();
    return m_store->status() == QSettings::NoError;
}

// ---------------------------------------------------------------------------------------
// Document state

void TOrderSession::SetModified(bool modified)
{
    // The UI is told even when the flag does not change.
    m_modified = modified;
    m_ui.DocumentChanged();
}

QString TOrderSession::DocumentName() const
{
    // completeBaseName keeps inner dots: "/x/order.v2.ord" gives "order.v2".
    return m_hasFile ? QFileInfo(m_fileName).completeBaseName() : QStringLiteral("Naamloos");
}

QString TOrderSession::CatalogueVersion() const
{
    return VersieTekst(m_catalogue->Versienummer(), m_catalogue->Versiedatum());
}

namespace {
// A file beside the order file, under its name with another extension.
QString besideOrderFile(const QString &orderFile, const QString &extension)
{
    // Same folder and base name with the extension swapped: "/x/order.v2.ord" with ".txt" gives
    // "/x/order.v2.txt".
    const QFileInfo current(orderFile);
    return current.absolutePath() + QLatin1Char('/') + current.completeBaseName() + extension;
}
} // namespace

QString TOrderSession::ProposedExportName() const
{
    return m_hasFile ? besideOrderFile(m_fileName, QStringLiteral(".txt")) : QStringLiteral("Naamloos.txt");
}

QString TOrderSession::ProposedPdfName() const
{
    return m_hasFile ? besideOrderFile(m_fileName, QStringLiteral(".pdf")) : QStringLiteral("Orderoverzicht.pdf");
}

void TOrderSession::rememberRecentOrder(const QString &path)
{
    // Absolute paths make different spellings of one file match; the path moves to the front,
    // appears once, and the list is cut to RecentOrderCount from the end.
    const QString full = QFileInfo(path).absoluteFilePath();
    m_recentOrders.removeAll(full);
    m_recentOrders.prepend(full);
    while (m_recentOrders.size() > TSettingsStore::RecentOrderCount)
        m_recentOrders.removeLast();
}

void TOrderSession::PruneRecentOrders()
{
    // Drops entries that are no longer regular files; the rest keep their order.
    m_recentOrders.erase(std::remove_if(m_recentOrders.begin(), m_recentOrders.end(),
                                        [](const QString &p) { return !QFileInfo(p).isFile(); }),
                         m_recentOrders.end());
}

void TOrderSession::clearOrder()
{
    // SetItems is skipped for an empty list, so an empty order costs no model reset; the UI is
    // told either way.
    if (m_model->Count() > 0)
        m_model->SetItems({});
    m_ui.OrderReplaced();
}

// ---------------------------------------------------------------------------------------
// Document commands

bool TOrderSession::saveQuestion(bool forOpen)
{
    // True means the command may go on. Unmodified: go on without asking. Cancel: stop. No: go on
    // and let the changes go. Yes: save, where only a failed save stops and a cancelled Save As
    // still goes on after its message.
    if (!m_modified)
        return true;
    const auto answer = m_ui.AskYesNoCancel(kSaveQuestion);
    if (answer == ISessionUi::Answer::Cancel) {
        m_ui.Status(QString());
        return false;
    }
    if (answer == ISessionUi::Answer::Yes) {
        if (forOpen)
            m_ui.Status(QStringLiteral("Opslaan..."));
        // A save that was asked for and failed ends the command: the order stays open and
        // modified, so nothing is lost behind the user's back.
        if (saveAfterQuestion(forOpen) == SaveOutcome::Failed)
            return false;
    }
    return true;
}

TOrderSession::SaveOutcome TOrderSession::saveAfterQuestion(bool forOpen)
{
    // With a file the order is written in place through the stored file state; an exception is
    // shown as an error and then counts as a failure too, so the failure message follows it.
    if (m_hasFile) {
        bool ok = false;
        try {
            ok = m_orderFile.SaveOrderFile(QString(), m_model->Items(), m_ui.Hooks(true));
        } catch (const EKiekjesError &e) {
            m_ui.Error(e.message());
        }
        if (ok) {
            SetModified(false);
            return SaveOutcome::Saved;
        }
        m_ui.Status(QStringLiteral("Opslaan mislukt!"));
        m_ui.Message(kSaveFailed);
        return SaveOutcome::Failed;
    }
    // Without a file Save As asks for a name; it sets the status lines for Saved and Cancelled,
    // and the messages are added here.
    const SaveOutcome outcome = saveAs();
    if (outcome == SaveOutcome::Cancelled) {
        // The user chose not to pick a file: the changes go, as the message says.
        if (forOpen)
            m_ui.Status(QStringLiteral("Niet opgeslagen!"));
        m_ui.Message(QStringLiteral("Bestand niet opgeslagen!\rWijzigingen gaan verloren!"));
    } else if (outcome == SaveOutcome::Failed) {
        m_ui.Status(QStringLiteral("Opslaan mislukt!"));
        m_ui.Message(kSaveFailed);
    }
    return outcome;
}

bool TOrderSession::MayClose()
{
    // Only a modified order with rows is worth saving; otherwise, a modified empty order included,
    // a plain close confirmation is asked. With rows, No closes without saving and Yes closes
    // unless the save fails.
    if (m_modified && m_model->Count() > 0) {
        const auto answer = m_ui.AskYesNoCancel(kSaveQuestion);
        if (answer == ISessionUi::Answer::Cancel)
            return false;
        if (answer == ISessionUi::Answer::Yes && saveAfterQuestion(false) == SaveOutcome::Failed)
            return false;
        return true;
    }
    return m_ui.AskOkCancel(QStringLiteral("Weet u zeker dat u af wilt sluiten?"));
}

bool TOrderSession::NewOrder()
{
    m_ui.Status(QStringLiteral("Nieuwe order aanmaken..."));
    if (!saveQuestion(false))
        return false;
    // The name and the file flag change only after the save question passed, so a cancelled
    // question leaves the document as it was.
    m_fileName = QStringLiteral("Naamloos");
    m_hasFile = false;
    m_ui.DocumentChanged();
    clearOrder();
    // The service and location choice also empties the register and leaves the order unnamed and
    // unmodified.
    ChooseServiceAndLocation();
    return true;
}

void TOrderSession::OpenOrder(const QString &chosen)
{
    m_ui.Status(QStringLiteral("Opslaan..?"));
    if (!saveQuestion(true))
        return;
    m_ui.Status(QStringLiteral("Openen..."));
    // A path given by the caller skips the open dialog; an empty path after the dialog ends the
    // command with the old order still loaded.
    const QString path = !chosen.isEmpty() ? chosen : m_ui.ChooseOrderToOpen();
    if (path.isEmpty())
        return;
    // The current list is cleared before loading, so a failed load leaves an empty order, never
    // the previous one.
    clearOrder();
    // Load into a fresh file state: a failed load must not leave the routines pointing at
    // the file that failed, nor show a half-loaded list as the previous order.
    TOrderFile loader;
    QList<TOrderItem> items;
    bool ok = false;
    // quiet comes from the speed setting and goes both to the loader and, inverted, to the hooks.
    const bool quiet = m_settings.VerhoogSnelheid;
    const TOperationHooks hooks = m_ui.Hooks(!quiet);
    try {
        ok = loader.LoadOrderFile(path, OrderFileVersion(), items, *m_rater, quiet, hooks);
    } catch (const EKiekjesError &e) {
        // The progress is hidden before the error is shown.
        hooks.hideProgress();
        m_ui.Error(e.message());
        ok = false;
    }
    if (ok) {
        // Only a successful load replaces the stored file state.
        m_orderFile = loader;
        m_model->SetItems(std::move(items));
        rememberRecentOrder(path);
        m_fileName = path;
        m_hasFile = true;
        m_ui.OrderReplaced();
        SetModified(false);
        // The loaded rows keep their saved amounts until here: RecalculateOrder rebuilds the
        // register from them and reprices every row.
        RecalculateOrder();
        m_ui.StatusUpdate(QStringLiteral("Voltooid"));
        return;
    }
    m_ui.Status(QStringLiteral("Openen mislukt!"));
    m_ui.Message(QStringLiteral("Het bestand kan niet geladen worden!"));
    // The previous order is gone from the list already; what was half loaded is dropped, so
    // the new order has nothing to save.
    m_model->SetItems({});
    SetModified(false);
    // The order is unmodified by now, so NewOrder asks no save question and goes straight to the
    // service and location choice.
    NewOrder();
}

bool TOrderSession::Save()
{
    m_ui.Status(QStringLiteral("Opslaan..."));
    // An order without a file goes through Save As.
    if (!m_hasFile)
        return SaveAs();
    bool ok = false;
    // An exception ends the command with only the error shown; a false result gets the usual
    // failure status and message.
    try {
        ok = m_orderFile.SaveOrderFile(QString(), m_model->Items(), m_ui.Hooks(true));
    } catch (const EKiekjesError &e) {
        m_ui.Error(e.message());
        return false;
    }
    if (ok) {
        SetModified(false);
        m_ui.Status(QStringLiteral("Voltooid"));
    } else {
        m_ui.Status(QStringLiteral("Opslaan mislukt!"));
        m_ui.Message(kSaveFailed);
    }
    return ok;
}

bool TOrderSession::SaveAs()
{
    return saveAs() == SaveOutcome::Saved;
}

TOrderSession::SaveOutcome TOrderSession::saveAs()
{
    m_ui.Status(QStringLiteral("Opslaan..."));
    // The dialog proposes the current file name or "Naamloos". Cancelled and Failed set only the
    // status; the callers choose the messages, and SaveAs reduces the outcome to a bool.
    const QString path = m_ui.ChooseSaveName(m_hasFile ? m_fileName : QStringLiteral("Naamloos"));
    if (path.isEmpty()) {
        m_ui.Status(QStringLiteral("Opslaan geannuleerd"));
        return SaveOutcome::Cancelled;
    }
    bool ok = false;
    try {
        ok = m_orderFile.SaveOrderAs(path, CatalogueVersion(), m_model->Items(), m_ui.Hooks(true));
    } catch (const EKiekjesError &e) {
        m_ui.Error(e.message());
    }
    if (!ok) {
        m_ui.Status(QStringLiteral("Mislukt"));
        return SaveOutcome::Failed;
    }
    // The file name, the recent list and the modified flag change only after the write succeeded.
    m_fileName = path;
    m_hasFile = true;
    rememberRecentOrder(path);
    SetModified(false);
    m_ui.Status(QStringLiteral("Voltooid"));
    return SaveOutcome::Saved;
}

// ---------------------------------------------------------------------------------------
// Service and pickup location

void TOrderSession::ChooseServiceAndLocation()
{
    // The register is emptied first; only the choosing branch fills it again, through
    // ApplyServiceAndLocation.
    m_model->Kassa().Clear();
    // A dialog is shown for several services or at least two locations. The preselected service is
    // index 1 when the stored choice is the fast service, and the location is the only one when
    // there is just one.
    if (m_services.size() > 1 || m_locations.size() >= 2) {
        const QString service = m_services.size() == 1 ? m_services.first() : m_services.value(m_fastService ? 1 : 0);
        const QString location = m_locations.size() == 1 ? m_locations.first() : m_location;
        const ISessionUi::TServiceChoice chosen = m_ui.ChooseServiceAndLocation(m_services, service, location);
        // A name that is not in a list gives index -1, which means no fast service and an empty
        // location.
        m_serviceIndex = int(m_services.indexOf(chosen.service));
        m_locationIndex = int(m_locations.indexOf(chosen.location));
        m_fastService = m_serviceIndex == 1;
        m_customer.Snelservice = m_fastService;
        m_location = m_locationIndex >= 0 ? m_locations[m_locationIndex] : QString();
        m_customer.Afhaallocatie = m_location;
        ApplyServiceAndLocation(); // shows the boxes anew
    } else {
        // Nothing to choose: the only service and the only location.
        m_serviceIndex = m_services.isEmpty() ? -1 : 0;
        m_locationIndex = m_locations.isEmpty() ? -1 : 0;
        m_fastService = false;
        m_customer.Snelservice = false;
        if (!m_locations.isEmpty())
            m_location = m_locations.first();
        m_customer.Afhaallocatie = m_location;
        m_model->Kassa().SetSnelservice(false);
        m_ui.ListsChanged();
    }
    // Both branches end with the document unnamed and unmodified.
    m_hasFile = false;
    SetModified(false);
    m_ui.StatusUpdate(QString());
}

void TOrderSession::SelectService(int index)
{
    // Only 0 and 1 exist, 1 being the fast service; anything else falls back to 0.
    if (index < 0 || index > 1)
        index = 0;
    m_serviceIndex = index;
    m_fastService = index == 1;
    m_customer.Snelservice = m_fastService;
    ApplyServiceAndLocation();
}

void TOrderSession::SelectLocation(const QString &location)
{
    m_location = location;
    m_locationIndex = int(m_locations.indexOf(location));
    m_customer.Afhaallocatie = m_location;
    // Under the normal service only the stored location changes; with the fast service the lists,
    // formats and prices are rebuilt for the new location.
    if (m_fastService)
        ApplyServiceAndLocation();
}

void TOrderSession::ApplyServiceAndLocation()
{
    const aanbod::TLocationChoice choice = aanbod::RebuildLocations(*m_catalogue, m_fastService, m_location);
    // The normal service with an empty rebuilt list falls back to the start-up locations, but only
    // for a catalogue that exists and names no locations.
    if (choice.locations.isEmpty() && !m_fastService && m_catalogue->LocationCount() == 0 && m_catalogueExists)
        m_locations = aanbod::StartupLocations(*m_catalogue);
    else
        m_locations = choice.locations;
    // The rebuild's chosen location wins; without one the stored location stays, and its index is
    // -1 when it is not in the new list.
    if (!choice.chosen.isEmpty())
        m_location = choice.chosen;
    m_locationIndex = int(m_locations.indexOf(m_location));
    m_customer.Afhaallocatie = m_location;
    m_formats = aanbod::FormatsOnOffer(*m_catalogue, m_fastService, m_location);
    m_ui.ListsChanged();
    // The UI gets a turn, so the new lists show before any format question below.
    m_ui.Hooks(true).pump();

    // Formats are replaced before the register's service is set and the order recalculated, so the
    // rebuild counts the rows under their new formats at the new service's prices.
    if (m_model->Count() > 0)
        replaceFormatsNotOnOffer(m_formats);
    m_model->Kassa().SetSnelservice(m_fastService);
    RecalculateOrder();
    if (!choice.kept)
        m_ui.Message(kCheckLocation);
}

void TOrderSession::replaceFormatsNotOnOffer(const QStringList &formats)
{
    // One question serves every row: the formats on offer, the catalogue default, and three
    // answers for this row, all rows of the name, or cancel.
    const ISessionUi::TFormatQuestion question{QStringLiteral("Formaat is niet beschikbaar"),
                                               formats,
                                               m_catalogue->DefaultFormatName(),
                                               QStringLiteral("Oké"),
                                               QStringLiteral("Alles"),
                                               QStringLiteral("Annuleren"),
                                               1};
    for (int row = 0; row < m_model->Count(); ++row) {
        TOrderItem item = m_model->Item(row);
        // Rows whose format is on offer are left as they are.
        if (aanbod::IsOnOffer(formats, item.Formaat))
            continue;
        const auto result = m_ui.ChooseFormat(question, item.Formaat, m_standaard.Formaat);
        if (result.answer == ISessionUi::FormatAnswer::Chosen) {
            item.Formaat = result.format;
            // SetItem leaves the register alone; the caller's RecalculateOrder brings it in line
            // afterwards.
            m_model->SetItem(row, item);
        } else if (result.answer == ISessionUi::FormatAnswer::All) {
            // This item and every later one of exactly the same name.
            const QString replaced = item.Formaat;
            // Starts at the current row so it is replaced too; earlier rows were already settled,
            // and rows of another name are asked about when reached.
            for (int later = row; later < m_model->Count(); ++later) {
                TOrderItem other = m_model->Item(later);
                if (other.Formaat == replaced) {
                    other.Formaat = result.format;
                    m_model->SetItem(later, other);
                }
            }
        } else {
            // Annuleren: back to the normal service, the rest stays as it is.
            m_fastService = false;
            m_customer.Snelservice = false;
            m_serviceIndex = 0;
            m_ui.ListsChanged();
            // The loop ends here; the caller then sets the register from m_fastService, now false,
            // and rows already replaced keep their new formats.
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// A new catalogue

void TOrderSession::ApplyNewCatalogue()
{
    // One set of hooks drives the progress of the whole check.
    const TOperationHooks hooks = m_ui.Hooks(true);
    hooks.setProgress(0, QStringLiteral("Order wordt gecontroleerd..."), ApplicationTitle());
    try {
        // A load failure shows the error and ends the update before the register or any list is
        // touched.
        m_catalogue->LoadFromFile();
    } catch (const EKiekjesError &e) {
        hooks.hideProgress();
        m_ui.Error(e.message());
        m_ui.StatusUpdate(QStringLiteral("Voltooid"));
        return;
    }
    m_catalogueExists = true;
    // Emptied here; RecalculateOrder at the end rebuilds it at the new catalogue's prices.
    m_model->Kassa().Clear();
    if (m_services.isEmpty()) {
        // The first catalogue of this run: the lists start-up could not fill.
        m_services = aanbod::ServiceNames(*m_catalogue);
        // Index 0 is chosen here even when the catalogue has several services.
        m_serviceIndex = 0;
    }
    const QStringList allFormats = CatalogueFormats();
    // Without any format for new photos yet (no catalogue before), the catalogue's default
    // is taken as start-up takes it; a default that the new catalogue no longer has is
    // chosen anew.
    if (m_settings.Formaat.isEmpty()) {
        m_settings.Formaat = m_catalogue->DefaultFormatName();
    } else if (m_catalogue->IndexOfFormat(m_settings.Formaat) < 0) {
        const ISessionUi::TFormatQuestion question{QStringLiteral("Kiekjesbode - Kies een nieuw standaardformaat"),
                                                   allFormats,
                                                   m_catalogue->DefaultFormatName(),
                                                   QStringLiteral("&Oké"),
                                                   QString(),
                                                   QString(),
                                                   1};
        // The question offers only the OK answer; its format becomes the default for new photos.
        m_settings.Formaat = m_ui.ChooseFormat(question, m_settings.Formaat, m_catalogue->DefaultFormatName()).format;
    }
    m_standaard.Formaat = m_catalogue->DefaultFormatName();
    m_ui.CatalogueChanged();

    const aanbod::TLocationChoice choice = aanbod::RebuildLocations(*m_catalogue, m_fastService, m_location);
    // Unlike ApplyServiceAndLocation, an empty list under the normal service always falls back to
    // the start-up locations, and without a chosen location the first one in the list is taken.
    m_locations = choice.locations.isEmpty() && !m_fastService ? aanbod::StartupLocations(*m_catalogue)
                                                               : choice.locations;
    if (!choice.chosen.isEmpty())
        m_location = choice.chosen;
    else if (!m_locations.isEmpty())
        m_location = m_locations.first();
    m_locationIndex = int(m_locations.indexOf(m_location));
    m_customer.Afhaallocatie = m_location;
    m_formats = aanbod::FormatsOnOffer(*m_catalogue, m_fastService, m_location);
    m_ui.ListsChanged();
    hooks.pump();

    // Rows are checked against the whole new catalogue; m_formats is only the list the question
    // offers.
    replaceFormatsGoneFromCatalogue(m_formats, hooks);
    m_ui.Status(QStringLiteral("Velden bijwerken..."));
    m_model->Kassa().SetSnelservice(m_fastService);
    RecalculateOrder();
    hooks.setProgress(
        1000, QStringLiteral("%1 items gecontroleerd...\rPrijzen bijwerken... Voltooid").arg(m_model->Count()));
    hooks.hideProgress();
    m_ui.StatusUpdate(QStringLiteral("Voltooid"));
    if (!choice.kept)
        m_ui.Message(kCheckLocation);
}

void TOrderSession::replaceFormatsGoneFromCatalogue(const QStringList &formats, const TOperationHooks &hooks)
{
    const ISessionUi::TFormatQuestion question{QStringLiteral("Kiekjesbode - Kies een nieuw formaat"),
                                               formats,
                                               m_catalogue->DefaultFormatName(),
                                               QStringLiteral("&Oké"),
                                               QStringLiteral("&Allemaal"),
                                               QString(),
                                               1};
    // The check runs from 100 to 1000 on the progress scale.
    hooks.setProgress(100, QStringLiteral("0 item(s) gecontroleerd..."));
    m_ui.Status(QStringLiteral("Formaten controleren..."));
    bool applyToAll = false;
    QString replacement;
    const int n = m_model->Count();
    for (int k = 1; k <= n; ++k) {
        TOrderItem item = m_model->Item(k - 1);
        if (m_catalogue->IndexOfFormat(item.Formaat) < 0) {
            // Once All is answered, every later row whose format has left the catalogue gets the
            // same replacement without a question, whatever its old name.
            if (!applyToAll) {
                const auto chosen = m_ui.ChooseFormat(question, item.Formaat, m_settings.Formaat);
                replacement = chosen.format;
                applyToAll = chosen.answer == ISessionUi::FormatAnswer::All;
            }
            item.Formaat = replacement;
            TFormatDims dims;
            // An empty answer or a format the rater does not know leaves the row without a format
            // and with unknown quality.
            if (!replacement.isEmpty() && m_rater->FindFormat(replacement, dims)) {
                // Rated again; the rating's error is not shown here.
                const TRating rating = m_rater->Rate(item.Bestand, ItemLengte(dims), dims.Breedte);
                item.Kwaliteit = rating.Kwaliteit;
                item.Lengte = rating.Lengte;
            } else {
                item.Formaat.clear();
                item.Kwaliteit = QualityUnknown;
            }
            m_model->SetItem(k - 1, item);
        }
        // Example: with 3 rows the steps are 400, 700 and 1000, rounded up.
        hooks.setProgress(int(std::ceil(double(k) / n * 900.0 + 100.0)),
                          QStringLiteral("%1 items gecontroleerd...").arg(k));
        hooks.pump();
    }
}

// ---------------------------------------------------------------------------------------
// Photos and edits

TOrderSession::TAddResult TOrderSession::AddPhotos(const QStringList &paths, bool fromDrop,
                                                   const std::function<bool()> &stopRequested)
{
    const int n = int(paths.size());
    // An empty list does nothing, leaves the document unmodified and reports no files done.
    if (n == 0)
        return {};
    // The whole batch gets the settings it started with: the window stays usable while it
    // runs, and a format chosen meanwhile must not pair with ratings made for the old one.
    const TInstellingen settings = m_settings;
    const bool quiet = settings.VerhoogSnelheid;
    const TOperationHooks hooks = m_ui.Hooks(!quiet);
    hooks.setProgress(0, QStringLiteral("Bestanden worden verwerkt"), ApplicationTitle());
    hooks.setProgress(5, QStringLiteral("Bestanden worden verwerkt\r0 van %1").arg(n));

    // The photos are checked and rated on the worker pool; rows, prices and messages still
    // follow the files' order. A drop brings only the files named as photos.
    QList<int> wanted;
    for (int i = 0; i < n; ++i) {
        if (!fromDrop || IsPhotoFileName(paths[i]))
            wanted << i;
    }
    TFormatDims dims;
    // The dimensions come from the batch's settings copy and are shared by every check in the
    // batch; nullptr when the format is not in the catalogue.
    const bool known = m_model->SettingsFormat(settings, dims);
    TPhotoBatch batch(*m_rater, known ? &dims : nullptr);
    QStringList toCheck;
    for (int i : wanted)
        toCheck << paths[i];
    // Only the wanted paths are checked; batch.Result counts within them, and next walks wanted
    // alongside i.
    batch.Start(toCheck);

    auto stop = [&stopRequested] { return stopRequested && stopRequested(); };
    int next = 0;
    int done = 0;
    // done follows i in the increment, so after a break it holds the number of paths passed:
    // stopping before the third of four files gives 2.
    for (int i = 0; i < n; ++i, done = i) {
        if (stop()) {
            batch.Cancel();
            break;
        }
        const QString &p = paths[i];
        const QString counter = QStringLiteral("Bestanden worden verwerkt\r%1 van %2 ").arg(i + 1).arg(n);
        // A file left out by the drop filter only moves the progress. The progress runs up to 990,
        // so the final 1000 stays for the summary.
        if (next >= wanted.size() || wanted[next] != i) {
            hooks.setProgress(int(Round(double(i + 1) / n * 990.0)), counter + QStringLiteral("toegevoegd..."));
            continue;
        }
        if (!quiet)
            hooks.pump();
        const TPhotoCheck check = batch.Result(next++);
        const auto result = m_model->AddCheckedPhoto(p, settings, check, hooks);
        // A refused path or a non-JPEG does not move the progress; AddCheckedPhoto has already
        // shown its message.
        if (result != TOrderModel::AddResult::NotJpeg && result != TOrderModel::AddResult::NotStorable)
            hooks.setProgress(int(Round(double(i + 1) / n * 990.0)), counter + QStringLiteral("verwerkt..."));
    }
    const bool stopped = stop();
    if (!stopped)
        done = n;
    // Marked modified even when no row was added.
    SetModified(true);
    hooks.setProgress(1000, QStringLiteral("%1 bestanden zijn verwerkt").arg(done));
    hooks.hideProgress();
    return {done, stopped};
}

bool TOrderSession::DeleteRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return false;
    m_ui.Status(QStringLiteral("Item(s) verwijderen..."));
    // A No answer deletes nothing and leaves the document unmodified.
    if (!m_ui.Hooks(true).askYesNo(QStringLiteral("Weet u zeker dat u %1 item(s) wilt verwijderen?").arg(rows.size())))
        return false;
    m_model->DeleteRows(rows);
    SetModified(true);
    return true;
}

void TOrderSession::SetCount(const QList<int> &rows, int count)
{
    QList<int> changed;
    // Only rows whose count differs reach the model, so a selection already at the count leaves
    // the register and the modified flag alone.
    for (int r : rows) {
        if (m_model->Item(r).Aantal != count)
            changed << r;
    }
    if (changed.isEmpty())
        return;
    m_model->SetCount(changed, uint16_t(count), m_ui.Hooks(true));
    SetModified(true);
}

void TOrderSession::SetFormat(const QList<int> &rows, const QString &format)
{
    bool changed = false;
    // Measured before the call, since the model changes the rows; the model runs even when every
    // row already has the format, re-rating and repricing them, but only a difference marks the
    // document modified.
    for (int r : rows)
        changed = changed || m_model->Item(r).Formaat != format;
    const bool quiet = m_settings.VerhoogSnelheid;
    m_model->SetFormat(rows, format, quiet, m_ui.Hooks(!quiet));
    if (changed)
        SetModified(true);
}

void TOrderSession::SetPaper(const QList<int> &rows, int index)
{
    // The model reports whether a row changed; only then is the document marked modified.
    if (m_model->SetPaper(rows, index))
        SetModified(true);
}

void TOrderSession::SetFinish(const QList<int> &rows, TAfwerking finish)
{
    if (m_model->SetFinish(rows, finish))
        SetModified(true);
}

void TOrderSession::RecalculateOrder()
{
    // Runs with the UI's hooks, so the window gets its turns between the rebuild's passes.
    m_model->RecalculateOrder(m_ui.Hooks(true));
}
