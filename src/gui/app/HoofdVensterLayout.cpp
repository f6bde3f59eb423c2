// The main window's widgets: the banner, the service and location boxes, the order list, the
// side panel with the item editor, the menus and the status bar, with their signals bound to
// the window's handlers.

#include "HoofdVenster.h"

#include "ProgramIcon.h"
#include "Prompts.h"
#include "UpDown.h"
#include "app/SettingsStore.h"
#include "dialogs/DialogKit.h"
#include "dialogs/HelpViewer.h"
#include "order/TOrderModel.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Selected rows keep their highlight while the list does not have the focus.
void keepSelectionVisible(QTreeView *view)
{
    // Copies the Active group's two highlight colours into the Inactive group of the view's own
    // palette, so only this view changes and the selection keeps its colours when, say, the side
    // panel's editor takes the focus.
    QPalette pal = view->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    view->setPalette(pal);
}

// The banner: the program's name on a band of colour, drawn rather than shipped, when it is
// first painted (the fonts load then, not while the window is being built).
class TBanner : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Paints the whole banner itself, ignoring the label's text, in this order: gradient, prints,
    // title, subtitle, each on top of the one before.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The band spans the whole width of the window.
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), BrandGradient(QPointF(0, 0), QPointF(width(), 0)));
        // The back print lies two steps of (9, 4) behind the front one at (22, 12, 52, 40), so it
        // ends at x 92 and y 60; the title at x 110 clears it, and the 73-pixel banner height
        // clears its bottom.
        PaintPrintStack(p, QRectF(22, 12, 52, 40), QPointF(9, 4), 4, 10);
        // Starts from the label's font so the family follows the desktop; only the size and weight
        // are set, 22 bold for the title and then 10 regular for the subtitle on the same QFont.
        QFont f = font();
        f.setPointSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(110, 6, 600, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kiekjesbode"));
        f.setPointSize(10);
        f.setBold(false);
        p.setFont(f);
        // The subtitle sits two pixels further right than the title and spans y 42 to 64, inside
        // the fixed height of 73.
        p.drawText(QRect(112, 42, 600, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Uw foto's afgedrukt bij het fotolab"));
    }
};

} // namespace

// Builds the menu area, the list area, the side panel and the status bar, then binds the buttons
// and boxes. The order matters: buildMenu finds the menu bar under menuWidget(), so setMenuWidget
// must come first, and buildSidePanel fills the panel before it goes into the body layout.
void TMainForm::buildWindow()
{
    setWindowTitle(QStringLiteral("Kiekjesbode - Naamloos"));
    // The designed client area is 736 x 502; the window opens a little larger so that every
    // column of the list shows in the toolkit's fonts.
    setMinimumSize(736, 502);
    // The opening size of 900 x 600 lies above the minimum of 736 x 502, so the window can still
    // be shrunk to the designed size.
    resize(900, 600);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    // No margins or spacing, so the body fills the window's central area edge to edge.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The banner sits above the menu bar: both go into the window's menu area.
    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    // No margins or spacing, so the banner and the menu bar touch.
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    Banner = new TBanner(top);
    Banner->setObjectName(QStringLiteral("Banner"));
    // The painted coordinates assume this height: the subtitle ends at y 64 and the back print at
    // y 60.
    Banner->setFixedHeight(73);
    Banner->setAlignment(Qt::AlignCenter);
    // The banner's text is painted rather than set on the label, so the program's name reaches
    // screen readers only through this name.
    Banner->setAccessibleName(QStringLiteral("Kiekjesbode"));
    topLayout->addWidget(Banner);
    auto *bar = new QMenuBar(top);
    bar->setObjectName(QStringLiteral("MenuBar"));
    topLayout->addWidget(bar);
    // The container, not the bar, becomes the menu widget; buildMenu therefore looks the bar up by
    // its object name "MenuBar" instead of treating the menu widget as the bar.
    setMenuWidget(top);

    auto *body = new QWidget(central);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(6, 6, 6, 6);

    // List area.
    auto *listArea = new QWidget(body);
    auto *listLayout = new QVBoxLayout(listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *boxes = new QHBoxLayout;
    // Makes a label and a combo box under listArea, returns the box and hands the label back
    // through the reference. The buddy makes the caption's mnemonic focus the box: "&Service:"
    // gives Alt+S and "Afhaal&locatie:" gives Alt+L.
    auto labelledCombo = [listArea](const QString &name, const QString &caption, const QString &accessible,
                                    int minWidth, QLabel *&label) {
        label = new QLabel(caption, listArea);
        auto *box = new QComboBox(listArea);
        box->setObjectName(name);
        box->setMinimumWidth(minWidth);
        // The box grows to its longest entry; minWidth is only the floor.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label->setBuddy(box);
        box->setAccessibleName(accessible);
        return box;
    };
    // Left null until labelledCombo assigns them; they are added to the row only after both calls.
    QLabel *lblService = nullptr;
    QLabel *lblLocation = nullptr;
    CmbBxService = labelledCombo(QStringLiteral("CmbBxService"), QStringLiteral("&Service:"), QStringLiteral("Service"),
                                 121, lblService);
    CmbBxLocation = labelledCombo(QStringLiteral("CmbBxLocation"), QStringLiteral("Afhaal&locatie:"),
                                  QStringLiteral("Afhaallocatie"), 129, lblLocation);
    boxes->addWidget(lblService);
    boxes->addWidget(CmbBxService);
    boxes->addSpacing(12);
    boxes->addWidget(lblLocation);
    boxes->addWidget(CmbBxLocation);
    boxes->addStretch();
    listLayout->addLayout(boxes);

    ListView = new QTreeView(listArea);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(QStringLiteral("Orderlijst"));
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is read-only, selects whole rows and allows several rows with Ctrl or Shift.
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setAllColumnsShowFocus(true);
    // Header clicks and dragging are off, so columns keep their positions; fitColumns sets widths
    // by column index.
    ListView->header()->setSectionsClickable(false);
    ListView->header()->setSectionsMovable(false);
    keepSelectionVisible(ListView);
    // Stretch 1 gives the list all the spare height below the boxes.
    listLayout->addWidget(ListView, 1);

    auto *buttons = new QHBoxLayout;
    BtnAdd = new QPushButton(QStringLiteral("&Toevoegen"), listArea);
    BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
    BtnAdd->setDefault(true);
    BtnAdd->setAutoDefault(true);
    BtnDelete = new QPushButton(QStringLiteral("&Verwijderen"), listArea);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    // Delete and Send start disabled, and Send gets no mnemonic, unlike Add and Delete.
    BtnDelete->setEnabled(false);
    BtnSend = new QPushButton(QStringLiteral("Verzenden"), listArea);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    BtnSend->setEnabled(false);
    buttons->addWidget(BtnAdd);
    buttons->addWidget(BtnDelete);
    buttons->addStretch();
    buttons->addWidget(BtnSend);
    listLayout->addLayout(buttons);
    // The list area takes all spare width; the side panel beside it keeps a fixed width.
    bodyLayout->addWidget(listArea, 1);

    // Side panel.
    auto *panel = new QGroupBox(body);
    panel->setObjectName(QStringLiteral("PnlEditor"));
    // The designed width, or what the editor's texts need at the desktop's font size.
    panel->setMinimumWidth(233);
    // Fixed horizontally: the panel stays at its size hint, at least 233, while the list absorbs
    // any change in window width.
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    buildSidePanel(panel);
    bodyLayout->addWidget(panel);
    outer->addWidget(body, 1);
    setCentralWidget(central);

    // Must follow setMenuWidget above, since buildMenu reaches the bar through menuWidget().
    buildMenu();

    // Status bar.
    const int widths[4] = {200, 150, 150, 150};
    const char *design[4] = {"Status", "Orderwaarde", "Uploadtijd", "P&F-Versie"};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(QString::fromLatin1(design[i]), this);
        // Object names run from StatusPanel1 to StatusPanel4 (i + 1).
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // Plain text, so whatever text is set on a panel later is never read as rich text.
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        if (i < 3)
            statusBar()->addWidget(StatusPanels[i]);
        else
            statusBar()->addWidget(StatusPanels[i], 1);
    }
    // One tooltip over the whole bar names the four panels in their order from left to right.
    statusBar()->setToolTip(
        QStringLiteral("Programmastatus/hints - Orderwaarde (exclusief verzendkosten) - Uploadtijd (hh:mm:ss) - P&F-versie"));
    statusBar()->setSizeGripEnabled(true);

    connect(BtnAdd, &QPushButton::clicked, this, &TMainForm::ToevoegenExecute);
    connect(BtnDelete, &QPushButton::clicked, this, &TMainForm::VerwijderenExecute);
    // activated fires only on a choice by the user, not when the code sets the current index, so
    // filling or selecting in code does not call these handlers.
    connect(CmbBxService, &QComboBox::activated, this, &TMainForm::serviceSelected);
    connect(CmbBxLocation, &QComboBox::activated, this, &TMainForm::locationSelected);
    // Mouse events reach the viewport and key events the view itself, so the window's event filter
    // is installed on both to see either kind.
    ListView->viewport()->installEventFilter(this);
    ListView->installEventFilter(this);
}

// Builds the item editor from top to bottom: name, preview with progress bar, rotate buttons,
// count, format, paper and finish, and navigation. It ends by disabling the editor, which has to
// wait until every widget exists.
void TMainForm::buildSidePanel(QWidget *panel)
{
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(4);
    LblName = new QLabel(panel);
    LblName->setObjectName(QStringLiteral("LblName"));
    LblName->setAlignment(Qt::AlignCenter);
    LblName->setTextFormat(Qt::PlainText);
    v->addWidget(LblName);

    // The preview box has no layout; the preview and the bar are placed by geometry so the bar
    // overlays the preview's bottom: 153 - 14 = 139, height 12, so it covers y 139 to 151 and x 2
    // to 199 of the 201 x 153 box.
    auto *previewBox = new QWidget(panel);
    previewBox->setFixedSize(201, 153);
    Preview = new QLabel(previewBox);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setAccessibleName(QStringLiteral("Voorbeeld"));
    Preview->setGeometry(0, 0, 201, 153);
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setFrameShape(QFrame::StyledPanel);
    ProgressBar = new QProgressBar(previewBox);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(2, 153 - 14, 197, 12);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    // Hidden until a progress is shown; it overlays the preview and so would hide part of it.
    ProgressBar->hide();
    Preview->installEventFilter(this);
    v->addWidget(previewBox, 0, Qt::AlignHCenter);

    auto *rotate = new QHBoxLayout;
    BitBtnLinksom = new QToolButton(panel);
    BitBtnLinksom->setObjectName(QStringLiteral("BitBtnLinksom"));
    BitBtnLinksom->setText(QStringLiteral("↶ Linksom"));
    BitBtnLinksom->setAccessibleName(QStringLiteral("Linksom draaien"));
    BitBtnRechtsom = new QToolButton(panel);
    BitBtnRechtsom->setObjectName(QStringLiteral("BitBtnRechtsom"));
    BitBtnRechtsom->setText(QStringLiteral("Rechtsom ↷"));
    BitBtnRechtsom->setAccessibleName(QStringLiteral("Rechtsom draaien"));
    rotate->addWidget(BitBtnLinksom);
    rotate->addStretch();
    rotate->addWidget(BitBtnRechtsom);
    v->addLayout(rotate);

    auto *countRow = new QHBoxLayout;
    LblAantal = new QLabel(QStringLiteral("A&antal"), panel);
    // Starts at 1 and takes at most 3 characters, matching the TUpDown range of 1 to 999 and the
    // "999" fitColumns allows for.
    LedAantal = new QLineEdit(QStringLiteral("1"), panel);
    LedAantal->setObjectName(QStringLiteral("LedAantal"));
    LedAantal->setMaxLength(3);
    LedAantal->setFixedWidth(48);
    LedAantal->setAlignment(Qt::AlignRight);
    LblAantal->setBuddy(LedAantal);
    LedAantal->setAccessibleName(QStringLiteral("Aantal"));
    LedAantal->installEventFilter(this);
    // The edit and the up-down are not linked here: typing goes to countChanged and steps go to
    // countUpDown.
    UpDownAantal = new TUpDown(1, 999, panel);
    UpDownAantal->setObjectName(QStringLiteral("UpDownAantal"));
    countRow->addWidget(LblAantal);
    countRow->addWidget(LedAantal);
    countRow->addWidget(UpDownAantal);
    countRow->addStretch();
    v->addLayout(countRow);

    LblFormaat = new QLabel(QStringLiteral("&Formaat"), panel);
    LblFormaat->setObjectName(QStringLiteral("LblFormaat"));
    v->addWidget(LblFormaat);
    auto *formatRow = new QHBoxLayout;
    CbxFormaat = new QComboBox(panel);
    CbxFormaat->setObjectName(QStringLiteral("CbxFormaat"));
    LblFormaat->setBuddy(CbxFormaat);
    CbxFormaat->setAccessibleName(QStringLiteral("Formaat"));
    BtnFormatenInfo = new QToolButton(panel);
    BtnFormatenInfo->setObjectName(QStringLiteral("BtnFormatenInfo"));
    BtnFormatenInfo->setText(QStringLiteral("i"));
    BtnFormatenInfo->setToolTip(QStringLiteral("Informatie over de formaten"));
    BtnFormatenInfo->setAccessibleName(QStringLiteral("Informatie over de formaten"));
    // The info button starts disabled.
    BtnFormatenInfo->setEnabled(false);
    formatRow->addWidget(CbxFormaat, 1);
    formatRow->addWidget(BtnFormatenInfo);
    v->addLayout(formatRow);

    auto *radios = new QHBoxLayout;
    // GlansGroup and AfwerkingGroup are handed to RadioGroup here and connected further down, so
    // these calls must stay above those connects.
    RgpGlans = dialogkit::RadioGroup(QStringLiteral("RgpGlans"), QStringLiteral("Papier"),
                                     {QStringLiteral("Glans"), QStringLiteral("Mat")}, GlansGroup, panel);
    RgpAfwerking = dialogkit::RadioGroup(QStringLiteral("RgpAfwerking"), QStringLiteral("Afwerking"),
                                         {QStringLiteral("Kleur"), QStringLiteral("Zwart/Wit"), QStringLiteral("Bruintoon")},
                                         AfwerkingGroup, panel);
    radios->addWidget(RgpGlans);
    radios->addWidget(RgpAfwerking);
    v->addLayout(radios);
    // The stretch pushes the navigation row to the bottom of the panel.
    v->addStretch();

    auto *nav = new QHBoxLayout;
    // Each navigation button shows a symbol; its accessible name doubles as its tooltip.
    auto navButton = [panel](const QString &name, const QString &text, const QString &accessible) {
        auto *b = new QToolButton(panel);
        b->setObjectName(name);
        b->setText(text);
        b->setAccessibleName(accessible);
        b->setToolTip(accessible);
        return b;
    };
    BitBtnHome = navButton(QStringLiteral("BitBtnHome"), QStringLiteral("|◀"), QStringLiteral("Eerste orderitem"));
    BitBtnPrevious = navButton(QStringLiteral("BitBtnPrevious"), QStringLiteral("◀"), QStringLiteral("Vorige orderitem"));
    // Shows "0/0" at first; with stretch 1 it stays centred between the two pairs of buttons.
    LblIndex = new QLabel(QStringLiteral("0/0"), panel);
    LblIndex->setObjectName(QStringLiteral("LblIndex"));
    QFont bold = LblIndex->font();
    bold.setBold(true);
    LblIndex->setFont(bold);
    LblIndex->setAlignment(Qt::AlignCenter);
    BitBtnNext = navButton(QStringLiteral("BitBtnNext"), QStringLiteral("▶"), QStringLiteral("Volgende orderitem"));
    BitBtnEnd = navButton(QStringLiteral("BitBtnEnd"), QStringLiteral("▶|"), QStringLiteral("Laatste orderitem"));
    nav->addWidget(BitBtnHome);
    nav->addWidget(BitBtnPrevious);
    nav->addWidget(LblIndex, 1);
    nav->addWidget(BitBtnNext);
    nav->addWidget(BitBtnEnd);
    v->addLayout(nav);

    connect(LedAantal, &QLineEdit::textChanged, this, &TMainForm::countChanged);
    connect(UpDownAantal, &TUpDown::stepRequested, this, &TMainForm::countUpDown);
    connect(CbxFormaat, &QComboBox::activated, this, &TMainForm::formatPicked);
    connect(GlansGroup, &QButtonGroup::idClicked, this, &TMainForm::paperClicked);
    connect(AfwerkingGroup, &QButtonGroup::idClicked, this, &TMainForm::finishClicked);
    // The codes passed to navigate are 0 for first, 1 for previous, 2 for next and 3 for last.
    connect(BitBtnHome, &QToolButton::clicked, this, [this] { navigate(0); });
    connect(BitBtnPrevious, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(BitBtnNext, &QToolButton::clicked, this, [this] { navigate(2); });
    connect(BitBtnEnd, &QToolButton::clicked, this, [this] { navigate(3); });
    connect(BtnFormatenInfo, &QToolButton::clicked, this, &TMainForm::FormatenInfoClick);
    // false rotates to the left, true to the right.
    connect(BitBtnLinksom, &QToolButton::clicked, this, [this] { RotateClick(false); });
    connect(BitBtnRechtsom, &QToolButton::clicked, this, [this] { RotateClick(true); });
    // Last, because it acts on the widgets made above.
    EnableItemEditor(false);
}

// Fills the bar made in buildWindow with four menus, disables the commands that need order items,
// and binds each action to its handler. Several handlers are shared with buttons: Toevoegen,
// Verwijderen and Verzenden.
void TMainForm::buildMenu()
{
    // Found by the object name set in buildWindow; without setMenuWidget first, menuWidget() would
    // return null here.
    QMenuBar *bar = menuWidget()->findChild<QMenuBar *>(QStringLiteral("MenuBar"));
    // Sets the shortcut only when one is given (an empty {} leaves none) and limits it to this
    // window, so it does not fire while another top-level window is active.
    auto add = [this](QMenu *menu, const QString &name, const QString &text, const QKeySequence &key) {
        QAction *a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };
    QMenu *bestand = bar->addMenu(QStringLiteral("&Bestand"));
    ActNieuw = add(bestand, QStringLiteral("Nieuw"), QStringLiteral("&Nieuw"), QKeySequence(QStringLiteral("Ctrl+N")));
    ActOpenen = add(bestand, QStringLiteral("Openen"), QStringLiteral("&Openen..."), QKeySequence(QStringLiteral("Ctrl+O")));
    // The order files opened or saved last; files that are gone are left out.
    m_recentMenu = bestand->addMenu(QStringLiteral("&Recent geopende orders"));
    m_recentMenu->setObjectName(QStringLiteral("RecentMenu"));
    // Filled each time it opens, so the list reflects the files as they are at that moment.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &TMainForm::fillRecentMenu);
    ActOpslaan = add(bestand, QStringLiteral("Opslaan"), QStringLiteral("O&pslaan"), QKeySequence(QStringLiteral("Ctrl+S")));
    ActOpslaanAls = add(bestand, QStringLiteral("OpslaanAls"), QStringLiteral("Op&slaan als..."),
                        QKeySequence(QStringLiteral("Shift+Ctrl+S")));
    bestand->addSeparator();
    ActExporteren = add(bestand, QStringLiteral("Exporteren"), QStringLiteral("&Exporteren..."),
                        QKeySequence(QStringLiteral("Shift+Ctrl+E")));
    bestand->addSeparator();
    ActPrinterinstellingen = add(bestand, QStringLiteral("Printerinstellingen"), QStringLiteral("P&rinterinstellingen..."), {});
    ActPrint = add(bestand, QStringLiteral("Print"), QStringLiteral("Pr&int..."), QKeySequence(QStringLiteral("Ctrl+P")));
    ActOpslaanPdf = add(bestand, QStringLiteral("OpslaanPdf"), QStringLiteral("Opslaan als PDF..."), {});
    bestand->addSeparator();
    // add sets only Alt+F4; the next line replaces that with a list of two shortcuts.
    ActAfsluiten = add(bestand, QStringLiteral("Afsluiten"), QStringLiteral("&Afsluiten"), QKeySequence(QStringLiteral("Alt+F4")));
    // Alt+F4 as the menu shows it, and the desktop's own Ctrl+Q beside it.
    ActAfsluiten->setShortcuts({QKeySequence(QStringLiteral("Alt+F4")), QKeySequence(QStringLiteral("Ctrl+Q"))});

    QMenu *order = bar->addMenu(QStringLiteral("&Order"));
    ActToevoegen = add(order, QStringLiteral("Toevoegen"), QStringLiteral("&Toevoegen..."), {});
    ActMapToevoegen = add(order, QStringLiteral("MapToevoegen"), QStringLiteral("&Map toevoegen..."), {});
    order->addSeparator();
    ActVerwijderen = add(order, QStringLiteral("Verwijderen"), QStringLiteral("&Verwijderen..."), {});
    order->addSeparator();
    ActVerzenden = add(order, QStringLiteral("Verzenden"), QStringLiteral("V&erzenden..."), {});
    ActVerzondenOrders = add(order, QStringLiteral("VerzondenOrders"), QStringLiteral("Verzonden &orders..."), {});

    QMenu *wijzig = bar->addMenu(QStringLiteral("&Wijzig"));
    ActInstellingen = add(wijzig, QStringLiteral("Instellingen"), QStringLiteral("&Instellingen..."),
                          QKeySequence(QStringLiteral("Shift+Ctrl+I")));
    ActKlantgegevens = add(wijzig, QStringLiteral("Klantgegevens"), QStringLiteral("&Klantgegevens..."),
                           QKeySequence(QStringLiteral("Shift+Ctrl+K")));
    wijzig->addSeparator();
    ActBijwerken = add(wijzig, QStringLiteral("Bijwerken"), QStringLiteral("Prijzen/formaten bijwerken..."),
                       QKeySequence(QStringLiteral("Ctrl+B")));

    QMenu *help = bar->addMenu(QStringLiteral("&Help/Info"));
    ActHelp = add(help, QStringLiteral("Help"), QStringLiteral("&Help..."), QKeySequence(Qt::Key_F1));
    help->addSeparator();
    ActInfo = add(help, QStringLiteral("Info"), QStringLiteral("&Info..."), QKeySequence(QStringLiteral("Ctrl+I")));

    // Off at first; every menu re-evaluates these just before it opens, through the aboutToShow
    // connections below.
    ActOpslaan->setEnabled(false);
    ActOpslaanAls->setEnabled(false);
    ActExporteren->setEnabled(false);
    ActPrinterinstellingen->setEnabled(false);
    ActPrint->setEnabled(false);
    ActOpslaanPdf->setEnabled(false);
    ActVerwijderen->setEnabled(false);
    ActVerzenden->setEnabled(false);

    // The check on m_session comes first, so Model() is never called without a session; the
    // commands are enabled only when there is a session and at least one item.
    for (QMenu *m : {bestand, order, wijzig, help})
        connect(m, &QMenu::aboutToShow, this, [this] { EnableOrderCommands(m_session && Model().Count() > 0); });
    connect(ActNieuw, &QAction::triggered, this, &TMainForm::NieuwExecute);
    connect(ActOpenen, &QAction::triggered, this, &TMainForm::OpenenExecute);
    connect(ActOpslaan, &QAction::triggered, this, [this] { OpslaanExecute(); });
    connect(ActOpslaanAls, &QAction::triggered, this, [this] { OpslaanAlsExecute(); });
    // Goes through the window's normal close, so any close handling applies to the menu command
    // too.
    connect(ActAfsluiten, &QAction::triggered, this, &QWidget::close);
    connect(ActToevoegen, &QAction::triggered, this, &TMainForm::ToevoegenExecute);
    connect(ActExporteren, &QAction::triggered, this, &TMainForm::ExporterenExecute);
    connect(ActInstellingen, &QAction::triggered, this, &TMainForm::InstellingenExecute);
    connect(ActKlantgegevens, &QAction::triggered, this, &TMainForm::KlantgegevensExecute);
    connect(ActInfo, &QAction::triggered, this, &TMainForm::InfoExecute);
    connect(ActBijwerken, &QAction::triggered, this, &TMainForm::BijwerkenExecute);
    // The status text is set before the help opens and cleared after ShowHelp returns.
    connect(ActHelp, &QAction::triggered, this, [this] {
        SetStatusText(QStringLiteral("Helpbestand wordt geopend..."));
        ShowHelp(this, HelpPageFor(this));
        SetStatusText(QString());
    });
    connect(ActVerzenden, &QAction::triggered, this, &TMainForm::VerzendenExecute);
    // The Send button and the menu command share one handler, as Delete does above.
    connect(BtnSend, &QPushButton::clicked, this, &TMainForm::VerzendenExecute);
    connect(ActVerwijderen, &QAction::triggered, this, &TMainForm::VerwijderenExecute);
    connect(ActPrint, &QAction::triggered, this, &TMainForm::PrintExecute);
    connect(ActPrinterinstellingen, &QAction::triggered, this, &TMainForm::PrinterinstellingenExecute);
    connect(ActOpslaanPdf, &QAction::triggered, this, &TMainForm::OpslaanPdfExecute);
    connect(ActMapToevoegen, &QAction::triggered, this, &TMainForm::MapToevoegenExecute);
    connect(ActVerzondenOrders, &QAction::triggered, this, &TMainForm::VerzondenOrdersExecute);
}

// Each of the 7 columns gets the largest of three widths: the designed width, the header text plus
// padding, and the widest text the column can hold plus padding. With a focus margin of 2, the
// padding is 16, so a header 70 pixels wide makes a 55-pixel column 86.
void TMainForm::fitColumns()
{
    // The designed widths, widened where the desktop's font needs more for the header or
    // the longest text a column can hold (no "Gl…" or "Aanvaard…" at larger font sizes).
    const int widths[7] = {135, 55, 75, 45, 70, 95, 60};
    // Indexed by the model's column constants; columns left without an entry are sized from the
    // designed width and the header alone.
    QStringList longest[7];
    longest[TOrderModel::ColAantal] = {QStringLiteral("999")};
    longest[TOrderModel::ColGlans] = {PaperName(true), PaperName(false)};
    // Every finish and every quality name is listed, since any of them can appear in a row.
    for (int a = 0; a < AfwerkingCount; ++a)
        longest[TOrderModel::ColAfwerking] << AfwerkingListText(TAfwerking(a));
    for (int q = 0; q < QualityCount; ++q)
        longest[TOrderModel::ColKwaliteit] << QualityName(q);
    longest[TOrderModel::ColPrijs] = {QStringLiteral("9.999,99")};
    const QFontMetrics cells(ListView->font());
    const QFontMetrics header(ListView->header()->font());
    // Both sides of the style's focus margin plus 12 pixels, added to every measured text.
    const int padding = 2 * ListView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView) + 12;
    for (int c = 0; c < 7; ++c) {
        // Header text is measured with the header's font and cells with the list's font, since the
        // two can differ.
        int w = std::max(widths[c], header.horizontalAdvance(Model().headerData(c, Qt::Horizontal).toString()) + padding);
        for (const QString &t : longest[c])
            w = std::max(w, cells.horizontalAdvance(t) + padding);
        ListView->setColumnWidth(c, w);
    }
    // The user can still narrow any column down to 40 pixels, below the designed widths.
    ListView->header()->setMinimumSectionSize(40);
}

// Needs m_session to be set. Geometry comes first and the maximized flag is added on top of the
// window's state afterwards, so the restored normal size stays under the maximized window.
void TMainForm::restoreWindowMemory()
{
    // Where the user left the window, its columns and the file dialogs' folder; whatever is
    // missing or damaged keeps the window's own defaults.
    const TSettingsStore::TWindowMemory &memory = m_session->StoredWindowMemory();
    // Each part is restored on its own; an empty part keeps what buildWindow set.
    if (!memory.geometry.isEmpty())
        restoreGeometry(memory.geometry);
    if (!memory.columns.isEmpty())
        ListView->header()->restoreState(memory.columns);
    // A folder that no longer exists fails isDir and is skipped.
    if (!memory.folder.isEmpty() && QFileInfo(memory.folder).isDir())
        TFileDialog::setFolder(memory.folder);
    if (Store().readMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
}
