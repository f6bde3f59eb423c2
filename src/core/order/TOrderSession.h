#pragma once
// The open order as the program keeps it, without any window: the order list with its
// register, the catalogue, the settings and standard settings, the customer with service and
// pickup location, the document state (file name, has-file, modified) and the recent order
// files; and the commands whose rules belong to them: new / open / save / save as with the
// save question, the choice of service and location, the re-check of the order after a
// service, location or catalogue change (formats no longer on offer replaced, photos rated
// again, the order priced again), adding and editing rows.
//
// The session asks and tells through ISessionUi: plain messages and questions, the progress
// hooks, the file choices and the two choosers (service and location, a replacement format).
// It tells the window what to show again through the same interface. The main window
// implements it with its boxes and dialogs; tests implement it with scripted answers.

#include "app/Definities.h"
#include "app/Feedback.h"
#include "app/SettingsStore.h"
#include "order/UOrderFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IPrintRater;
class TOrderModel;
class TPenFFile;
struct TOrderItem;

class ISessionUi {
public:
    virtual ~ISessionUi() = default;

    enum class Answer { Yes, No, Cancel };

    // The status bar: the first panel only, or every panel with the first one set to text.
    virtual void Status(const QString &text) = 0;
    virtual void StatusUpdate(const QString &text) = 0;
    virtual void Message(const QString &text) = 0;
    virtual void Error(const QString &text) = 0;
    virtual Answer AskYesNoCancel(const QString &text) = 0;
    virtual bool AskOkCancel(const QString &text) = 0;
    // Where a long operation reports (events are let through when allowEvents is set).
    virtual TOperationHooks Hooks(bool allowEvents) = 0;

    // The order file to open, or to save under (proposed: the current name); empty when the
    // user cancelled.
    virtual QString ChooseOrderToOpen() = 0;
    virtual QString ChooseSaveName(const QString &proposed) = 0;

    // The service and pickup location for a new order.
    struct TServiceChoice {
        QString service;
        QString location;
    };
    virtual TServiceChoice ChooseServiceAndLocation(const QStringList &services, const QString &service,
                                                    const QString &location) = 0;

    // A replacement for a format that is no longer on offer: the question (caption, the
    // formats to choose from, the catalogue's default, up to three button captions and the
    // default button) and then the item's format with a proposal.
    struct TFormatQuestion {
        QString caption;
        QStringList formats;
        QString defaultFormat;
        QString button1, button2, button3;
        int defaultButton = 1;
    };
    enum class FormatAnswer { Chosen, All, Cancelled };
    struct TFormatChoice {
        FormatAnswer answer = FormatAnswer::Cancelled;
        QString format; // empty when none was selected
    };
    virtual TFormatChoice ChooseFormat(const TFormatQuestion &question, const QString &current,
                                       const QString &proposed) = 0;

    // What the window shows again. DocumentChanged: the file name, has-file or modified.
    // ListsChanged: the services, locations or formats on offer, or which are chosen.
    // CatalogueChanged: a new catalogue was loaded. OrderReplaced: the list was emptied or
    // filled anew, so no row is current any more.
    virtual void DocumentChanged() = 0;
    virtual void ListsChanged() = 0;
    virtual void CatalogueChanged() = 0;
    virtual void OrderReplaced() = 0;
};

struct TSessionOptions {
    QString dataFolder;   // empty: the user's local application data folder + "kiekjesbode/"
    QString settingsFile; // empty: the user's own settings store
    QString defaultHost = QStringLiteral(KIEKJES_DEFAULT_HOST); // written as "Host" at every start
    int defaultPort = 4000;                                     // written as "Port" at every start
};

class TOrderSession {
public:
    // Loads the catalogue and the stored settings; what was wrong is kept for
    // TakeStartupMessages, to be told once the window is up.
    TOrderSession(const TSessionOptions &options, ISessionUi &ui);
    ~TOrderSession();
    TOrderSession(const TOrderSession &) = delete;
    TOrderSession &operator=(const TOrderSession &) = delete;

    QStringList TakeStartupMessages();

    // State.
    TOrderModel &Model() { return *m_model; }
    const TOrderModel &Model() const { return *m_model; }
    TPenFFile &Catalogue() { return *m_catalogue; }
    IPrintRater &Rater() { return *m_rater; }
    TSettingsStore &Store() { return *m_store; }
    const QString &DataFolder() const { return m_dataFolder; }
    bool CatalogueExists() const { return m_catalogueExists; }
    const TInstellingen &Settings() const { return m_settings; }
    void SetSettings(const TInstellingen &settings) { m_settings = settings; }
    const TInstellingen &Standaard() const { return m_standaard; }
    const TKlantGegevens &Customer() const { return m_customer; }
    void SetCustomer(const TKlantGegevens &customer) { m_customer = customer; }
    bool FastService() const { return m_fastService; }
    const QString &PickupLocation() const { return m_location; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);
    bool HasFile() const { return m_hasFile; }
    const QString &FileName() const { return m_fileName; }
    // The title's name: the file's base name, or "Naamloos".
    QString DocumentName() const;
    // The catalogue's version as it goes into order files and the upload.
    QString CatalogueVersion() const;
    // The export's proposed file: beside the order file with ".txt", or "Naamloos.txt".
    QString ProposedExportName() const;
    // The overview's PDF: beside the order file with ".pdf", or "Orderoverzicht.pdf".
    QString ProposedPdfName() const;

    // What the service, location and format boxes offer and which entry is chosen (-1: none).
    const QStringList &Services() const { return m_services; }
    int ServiceIndex() const { return m_serviceIndex; }
    const QStringList &Locations() const { return m_locations; }
    int LocationIndex() const { return m_locationIndex; }
    const QStringList &FormatsOnOffer() const { return m_formats; }
    // Whether a format is printed on glossy or matte paper as the customer likes (else
    // glossy only); false for a format the catalogue does not know.
    bool HasPaperChoice(const QString &format) const;
    // Whether a file handed over by a drop or the desktop is taken as a photo (by its name).
    static bool IsPhotoFileName(const QString &path);
    // Every format of the catalogue (for the settings dialog).
    QStringList CatalogueFormats() const;

    // The order files opened or saved last, newest first; files gone from the disk are
    // dropped by PruneRecentOrders.
    const QStringList &RecentOrders() const { return m_recentOrders; }
    void SetRecentOrders(const QStringList &paths) { m_recentOrders = paths; }
    void PruneRecentOrders();
    // What the store held at start-up of the window's place, columns and file dialog folder
    // (read once, with the recent orders).
    const TSettingsStore::TWindowMemory &StoredWindowMemory() const { return m_windowMemory; }

    // Document commands. Each asks "Wilt u de wijzigingen opslaan?" first where the order is
    // modified; a save asked for that fails ends the command with the order kept.
    bool NewOrder();
    void OpenOrder(const QString &chosen); // empty: the user picks the file
    bool Save();
    bool SaveAs();
    // Closing: the save question (or "Weet u zeker dat u af wilt sluiten?"); false keeps
    // the program open.
    bool MayClose();

    // Service and pickup location.
    void ChooseServiceAndLocation();
    void SelectService(int index);
    void SelectLocation(const QString &location);
    // The re-check after a service or location change: locations and formats on offer
    // rebuilt, formats no longer on offer replaced (Annuleren returns to the normal
    // service), the order priced again.
    void ApplyServiceAndLocation();

    // The catalogue file was replaced by a download: loaded, the standard format checked,
    // locations and formats rebuilt, every row whose format is gone replaced and rated
    // again, the order priced again.
    void ApplyNewCatalogue();

    // Photos. The batch keeps the settings it started with; stopRequested is asked between
    // photos (the rows added so far stay). Returns how many files were handled.
    struct TAddResult {
        int done = 0;
        bool stopped = false;
    };
    TAddResult AddPhotos(const QStringList &paths, bool fromDrop, const std::function<bool()> &stopRequested = {});
    // After "Weet u zeker dat u N item(s) wilt verwijderen?"; false when the user said No.
    bool DeleteRows(const QList<int> &rows);

    // Edits of the given rows; the order is marked modified only when a row changed.
    void SetCount(const QList<int> &rows, int count);
    void SetFormat(const QList<int> &rows, const QString &format);
    void SetPaper(const QList<int> &rows, int index);
    void SetFinish(const QList<int> &rows, TAfwerking finish);
    void RecalculateOrder();

    // Writes "Settings", "Customer" and the window's memory with the recent orders; false
    // when the store could not be written.
    bool WriteStoredSettings(const QByteArray &geometry, const QByteArray &columns, const QString &folder,
                             bool maximized);

private:
    enum class SaveOutcome { Saved, Cancelled, Failed };
    bool saveQuestion(bool forOpen);
    SaveOutcome saveAfterQuestion(bool forOpen);
    SaveOutcome saveAs();
    void rememberRecentOrder(const QString &path);
    void clearOrder();
    void fillListsFromCatalogue();
    void replaceFormatsNotOnOffer(const QStringList &formats);
    void replaceFormatsGoneFromCatalogue(const QStringList &formats, const TOperationHooks &hooks);

    ISessionUi &m_ui;
    QString m_dataFolder;
    std::unique_ptr<TSettingsStore> m_store;
    std::unique_ptr<TPenFFile> m_catalogue;
    std::unique_ptr<IPrintRater> m_rater;
    std::unique_ptr<TOrderModel> m_model;
    TOrderFile m_orderFile;
    TInstellingen m_settings;
    TInstellingen m_standaard;
    TKlantGegevens m_customer;
    bool m_catalogueExists = false;
    bool m_fastService = false;
    QString m_location;
    QStringList m_services;
    int m_serviceIndex = -1;
    QStringList m_locations;
    int m_locationIndex = -1;
    QStringList m_formats;
    QString m_fileName = QStringLiteral("Naamloos");
    bool m_hasFile = false;
    bool m_modified = false;
    QStringList m_recentOrders;
    TSettingsStore::TWindowMemory m_windowMemory;
    QStringList m_startupMessages;
};
