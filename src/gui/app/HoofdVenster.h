#pragma once
// The main window: banner, menu, the service and location boxes, the order list (a view on
// TOrderModel), the side panel with the item editor, and the status bar. The open order, the
// catalogue, the settings and the document state live in the widget-free TOrderSession,
// which also performs the commands; the window shows the session, translates what the user
// does into calls on it, and answers its questions with its boxes and dialogs (ISessionUi).
//
// The window's code is split by concern: HoofdVenster.cpp (start-up, closing, events, the
// status bar and the session's questions), HoofdVensterLayout.cpp (the widgets and menus),
// HoofdVensterEditor.cpp (the order list's selection, the item editor and the preview) and
// HoofdVensterCommands.cpp (the menu commands).

#include "app/Definities.h"
#include "app/Feedback.h"
#include "order/TOrderSession.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;
class TOrderListThumbnails;
class TOrderModel;
class TPenFFile;
class TSettingsStore;
class TVoortgangsDlg;
class TGuiPrompter;
class IPrintRater;
class TUpDown;
class TFormaatInfoForm;
class TExportDlg;
class TAboutBox;
class TInstellingenDlg;
class TKlantgegevensDlg;
class TReplaceDlg;
class TGegevensBevestingsDlg;
class TServiceAndLocationDlg;
class TUpdateDlg;
class TVerzendenDlg;
class TConfirmCalculationDlg;
class TDM;
class TEnlargedViewForm;
class TOverviewPrinting;
class TVerzondenOrdersDlg;
struct TOrderOverview;

// What start-up takes from outside: tests give a temporary data folder and settings file.
struct TStartupOptions : TSessionOptions {
    // The program itself sets this: the main window is drawn first, and the other windows
    // are created (in their fixed order) by CreateOtherWindows once it is on the screen.
    // Without it the constructor creates them all, as tests and benchmarks expect.
    bool otherWindowsAfterFirstPaint = false;
};

class TMainForm : public QMainWindow, private ISessionUi {
    Q_OBJECT
public:
    explicit TMainForm(const TStartupOptions &options = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Creates every window after the main one, in their fixed order, and the data module;
    // does nothing once they exist. Until then the window takes no keyboard or mouse input.
    void CreateOtherWindows();
    bool OtherWindowsCreated() const { return m_otherWindowsCreated; }

    // The first showing's duties: the customer details when never entered, the first order.
    // Creates the other windows first when that has not happened yet.
    void FirstShow();

    // Window operations other parts call.
    void SetStatusText(const QString &text);
    void UpdateStatusBar(const QString &text);
    void EnableOrderCommands(bool enable);
    void EnableItemEditor(bool enable);
    void ShowItem(int mode);

    // Commands.
    void NieuwExecute();
    void OpenenExecute();
    // Open with the file already chosen (from the desktop): the same questions, no dialog.
    void OpenOrderFile(const QString &path);
    // Files the desktop handed over (command line, a second start): photos are added as a
    // drop adds them, an order file is opened; anything else is named in one message. Waits
    // while a dialog or a command is busy.
    void OpenFromDesktop(const QStringList &paths);
    bool OpslaanExecute();
    bool OpslaanAlsExecute();
    void ToevoegenExecute();
    void VerwijderenExecute();
    void AddFiles(const QStringList &paths, bool fromDrop);
    void ExporterenExecute();
    void InstellingenExecute();
    void KlantgegevensExecute();
    void InfoExecute();
    void FormatenInfoClick();
    void BijwerkenExecute();
    void RotateClick(bool clockwise);
    void EnlargedViewExecute();
    void VerzendenExecute();
    // The order on paper, the sent orders, whole folders (HoofdVensterOverzicht.cpp).
    void PrintExecute();
    void PrinterinstellingenExecute();
    void OpslaanPdfExecute();
    void VerzondenOrdersExecute();
    void MapToevoegenExecute();
    TOrderOverview Overview() const;
    TOverviewPrinting &Printing();

    // The session and, for the dialogs and tests, its state.
    TOrderSession &Session() { return *m_session; }
    const QStringList &RecentOrders() const { return m_session->RecentOrders(); }
    TOrderModel &Model() { return m_session->Model(); }
    TPenFFile &Catalogue() { return m_session->Catalogue(); }
    const QString &DataFolder() const { return m_session->DataFolder(); }
    const TInstellingen &Settings() const { return m_session->Settings(); }
    void SetSettings(const TInstellingen &s) { m_session->SetSettings(s); }
    const TKlantGegevens &Customer() const { return m_session->Customer(); }
    void SetCustomer(const TKlantGegevens &c) { m_session->SetCustomer(c); }
    bool Modified() const { return m_session->Modified(); }
    bool HasFile() const { return m_session->HasFile(); }
    const QString &CurrentFileName() const { return m_session->FileName(); }
    bool FastService() const { return m_session->FastService(); }
    const QString &PickupLocation() const { return m_session->PickupLocation(); }
    TSettingsStore &Store() { return m_session->Store(); }
    int CurrentItem() const { return m_current; }
    QString StatusText(int panel) const;
    TVoortgangsDlg &Progress() { return *m_progress; }
    TFormaatInfoForm &FormaatInfo() { return *m_formaatInfo; }
    TServiceAndLocationDlg &ServiceAndLocationDlg() { return *m_serviceDlg; }
    TReplaceDlg &ReplaceDlg() { return *m_replaceDlg; }
    TKlantgegevensDlg &KlantgegevensDlg() { return *m_klantDlg; }
    TGegevensBevestingsDlg &GegevensBevestigingsDlg() { return *m_bevestigingDlg; }
    TUpdateDlg &UpdateDlg() { return *m_updateDlg; }
    TVerzendenDlg &VerzendenDlg() { return *m_verzendenDlg; }
    TConfirmCalculationDlg &ConfirmCalculationDlg() { return *m_calculationDlg; }
    TOperationHooks Hooks(bool allowEvents = true) override;
    // Writes "Settings", "Maximized" and "Customer"; false when the store could not be written.
    bool WriteStoredSettings();

    static constexpr int PreviewFromMemory = 0;
    static constexpr int PreviewFromFile = 1;

signals:
    void orderChanged();
    // Once, queued after the window's first paint (or, should no paint come, a second after
    // it was shown): the moment the user sees the window.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Layout.
    void buildWindow();
    void buildMenu();
    void buildSidePanel(QWidget *panel);
    void fitColumns();
    void restoreWindowMemory();

    // What the session asks and tells (ISessionUi).
    void Status(const QString &text) override;
    void StatusUpdate(const QString &text) override;
    void Message(const QString &text) override;
    void Error(const QString &text) override;
    Answer AskYesNoCancel(const QString &text) override;
    bool AskOkCancel(const QString &text) override;
    QString ChooseOrderToOpen() override;
    QString ChooseSaveName(const QString &proposed) override;
    TServiceChoice ChooseServiceAndLocation(const QStringList &services, const QString &service,
                                            const QString &location) override;
    TFormatChoice ChooseFormat(const TFormatQuestion &question, const QString &current,
                               const QString &proposed) override;
    void DocumentChanged() override;
    void ListsChanged() override;
    void CatalogueChanged() override;
    void OrderReplaced() override;

    // The order list and the item editor.
    QList<int> selectedRows() const;
    void selectRow(int row);
    void rowClicked();
    void showItemValues(int row);
    void updateIndexLabel();
    void showPreview(int mode, bool withFinish = true);
    void keepCurrentRow(int remembered);
    void countChanged();
    void countUpDown(int position);
    void formatPicked(int index);
    void paperClicked(int index);
    void finishClicked(int index);
    void navigate(int which);

    // Commands behind the boxes and menus.
    void fillRecentMenu();
    void serviceSelected(int index);
    void locationSelected(int index);
    // The names with every folder replaced by its photos (the walk with the progress
    // dialog); `stopped` when the user stopped it.
    QStringList expandFolders(const QStringList &names, bool &stopped);

    std::unique_ptr<TGuiPrompter> m_prompter;
    std::unique_ptr<TOrderSession> m_session;
    std::unique_ptr<TOrderListThumbnails> m_thumbnails; // after the session: goes before its model
    bool m_busy = false;
    bool m_otherWindowsCreated = false;
    bool m_firstPaintSignalled = false;
    std::unique_ptr<QObject> m_inputHold; // drops input until the other windows exist
    void signalFirstPaint();
    int m_current = -1;
    bool m_acceptDrops = false;
    bool m_filling = false; // the editor is being filled by the program
    QImage m_previewImage;
    QStringList m_desktopFiles; // handed over while the window was busy
    QMenu *m_recentMenu = nullptr;

public:
    // Controls, named as in the window's design (tests reach them by objectName too).
    QLabel *Banner = nullptr;
    QComboBox *CmbBxService = nullptr;
    QComboBox *CmbBxLocation = nullptr;
    QTreeView *ListView = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnSend = nullptr;
    QLabel *LblName = nullptr;
    QLabel *Preview = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QToolButton *BitBtnLinksom = nullptr;
    QToolButton *BitBtnRechtsom = nullptr;
    QLabel *LblAantal = nullptr;
    QLineEdit *LedAantal = nullptr;
    TUpDown *UpDownAantal = nullptr;
    QLabel *LblFormaat = nullptr;
    QComboBox *CbxFormaat = nullptr;
    QToolButton *BtnFormatenInfo = nullptr;
    QGroupBox *RgpGlans = nullptr;
    QButtonGroup *GlansGroup = nullptr;
    QGroupBox *RgpAfwerking = nullptr;
    QButtonGroup *AfwerkingGroup = nullptr;
    QToolButton *BitBtnHome = nullptr;
    QToolButton *BitBtnPrevious = nullptr;
    QToolButton *BitBtnNext = nullptr;
    QToolButton *BitBtnEnd = nullptr;
    QLabel *LblIndex = nullptr;
    QLabel *StatusPanels[4] = {};

    QAction *ActNieuw = nullptr;
    QAction *ActOpenen = nullptr;
    QAction *ActOpslaan = nullptr;
    QAction *ActOpslaanAls = nullptr;
    QAction *ActExporteren = nullptr;
    QAction *ActPrinterinstellingen = nullptr;
    QAction *ActPrint = nullptr;
    QAction *ActOpslaanPdf = nullptr;
    QAction *ActAfsluiten = nullptr;
    QAction *ActToevoegen = nullptr;
    QAction *ActMapToevoegen = nullptr;
    QAction *ActVerwijderen = nullptr;
    QAction *ActVerzenden = nullptr;
    QAction *ActVerzondenOrders = nullptr;
    QAction *ActInstellingen = nullptr;
    QAction *ActKlantgegevens = nullptr;
    QAction *ActBijwerken = nullptr;
    QAction *ActHelp = nullptr;
    QAction *ActInfo = nullptr;

private:
    // Windows created once and reused, in the program's order of creation.
    TFormaatInfoForm *m_formaatInfo = nullptr;
    TExportDlg *m_exportDlg = nullptr;
    TAboutBox *m_aboutBox = nullptr;
    TInstellingenDlg *m_instellingenDlg = nullptr;
    TKlantgegevensDlg *m_klantDlg = nullptr;
    TUpdateDlg *m_updateDlg = nullptr;
    TEnlargedViewForm *m_enlargedView = nullptr;
    TVerzendenDlg *m_verzendenDlg = nullptr;
    TVoortgangsDlg *m_progress = nullptr;
    TReplaceDlg *m_replaceDlg = nullptr;
    TGegevensBevestingsDlg *m_bevestigingDlg = nullptr;
    TConfirmCalculationDlg *m_calculationDlg = nullptr;
    std::unique_ptr<TDM> m_dm;
    TServiceAndLocationDlg *m_serviceDlg = nullptr;
    TVerzondenOrdersDlg *m_verzondenOrdersDlg = nullptr; // made at first use
    std::unique_ptr<TOverviewPrinting> m_printing;       // made at first use
};
