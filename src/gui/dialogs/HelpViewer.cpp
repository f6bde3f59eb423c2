/*
 * Shows a compiled help file in a window of the program. THelpBrowser reads every page, style
 * sheet and picture from the open TChmBestand, and THelpViewer puts it beside a contents tree and
 * a search field. The tree and the browser are kept in step through signals: choosing an entry
 * calls ShowPage, and a new source selects its entry. ShowPage and SelectInContents each stop when
 * nothing would change, so the two never call each other in a loop. g_openViewer tracks one viewer
 * at a time; ShowHelpFile raises or replaces it, and an application-wide F1 filter opens it on the
 * page for the focused window.
 */
#include "HelpViewer.h"
#include "app/Prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QShortcut>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QSplitter>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTreeWidget>

namespace {

// The viewer last opened by ShowHelpFile. QPointer turns null when the window is deleted, which
// WA_DeleteOnClose does on closing, so a closed viewer is never raised again.
QPointer<THelpViewer> g_openViewer;

// A page's path inside the help file from a link or source URL.
QString PagePath(const QUrl &url)
{
    // Source URLs and resource names both pass through here, so CurrentPage and the loader see
    // each path in one form.
    return chm::NormalPath(url.path());
}

QString DecodePage(const QByteArray &bytes)
{
    // Pages carry their encoding in a meta tag; without one they are UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    // An invalid decoder means the meta tag named an encoding QStringConverter does not support.
    // With no tag at all, decoderForHtml already gives UTF-8, so such pages are read as UTF-8 too.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder(bytes);
}

} // namespace

THelpBrowser::THelpBrowser(const TChmBestand &file, QWidget *parent)
    : QTextBrowser(parent), m_file(file)
{
    setObjectName(QStringLiteral("HelpPagina"));
    setAccessibleName(QStringLiteral("Helppagina"));
    // Links are followed here: pages of the help file in this window, web and mail
    // addresses in the desktop's own programs.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::FollowLink);
}

void THelpBrowser::FollowLink(const QUrl &link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(link);
        return;
    }
    if (!link.scheme().isEmpty())
        return; // no other kind of address is opened from the help
    // A link with only a fragment, such as "#stap2", scrolls the page already shown instead of
    // loading it again.
    if (link.path().isEmpty() && link.hasFragment()) {
        scrollToAnchor(link.fragment());
        return;
    }
    // Relative links are resolved against the current page: with source /map/a.html, the link
    // b.html#x becomes /map/b.html#x.
    setSource(source().resolved(link));
}

QVariant THelpBrowser::loadResource(int type, const QUrl &name)
{
    // Anything with a scheme is refused, so the document only loads from the help file itself. An
    // empty variant leaves that resource missing.
    if (!name.scheme().isEmpty())
        return QVariant();
    const std::optional<QByteArray> bytes = m_file.Read(PagePath(name));
    if (!bytes)
        return QVariant();
    if (type == QTextDocument::HtmlResource)
        return DecodePage(*bytes);
    if (type == QTextDocument::StyleSheetResource) {
        // In a dark theme the page's colours give way to the desktop's, so the help stays
        // readable; a light theme shows the pages as designed.
        const QPalette pal = palette();
        // Lightness runs from 0 to 255, and a Base colour of 128 or more counts as a light theme.
        if (pal.color(QPalette::Base).lightness() >= 128)
            return QString::fromUtf8(*bytes);
        // The added rules come after the file's own, so they win the cascade over rules of equal
        // specificity. h1 and h2 take the plain text colour, and tip paragraphs take the tooltip
        // colours.
        return QString::fromUtf8(*bytes)
               + QStringLiteral("\nbody { color: %1; background: %2; }\nh1, h2 { color: %3; }\n"
                                "p.tip { color: %4; background: %5; }\na { color: %6; }\n")
                     .arg(pal.color(QPalette::Text).name(), pal.color(QPalette::Base).name(),
                          pal.color(QPalette::Text).name(), pal.color(QPalette::ToolTipText).name(),
                          pal.color(QPalette::ToolTipBase).name(), pal.color(QPalette::Link).name());
    }
    return *bytes; // pictures: QTextDocument decodes the bytes itself
}

THelpViewer::THelpViewer(std::unique_ptr<TChmBestand> file, const QString &fileName, QWidget *parent)
    : QWidget(parent, Qt::Window), m_file(std::move(file)), m_fileName(fileName)
{
    setObjectName(QStringLiteral("HelpViewer"));
    // A help file without a title of its own gives the fixed program title.
    setWindowTitle(m_file->Title().isEmpty() ? QStringLiteral("Kiekjesbode - Help") : m_file->Title());
    resize(820, 560);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    // The left side: a search field over every page, then the contents.
    auto *side = new QWidget(splitter);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto *searchLabel = new QLabel(QStringLiteral("&Zoeken:"), side);
    m_search = new QLineEdit(side);
    m_search->setObjectName(QStringLiteral("HelpZoeken"));
    m_search->setAccessibleName(QStringLiteral("Zoeken in de help"));
    m_search->setPlaceholderText(QStringLiteral("Woord op alle pagina's"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    sideLayout->addWidget(searchLabel);
    sideLayout->addWidget(m_search);
    m_tree = new QTreeWidget(side);
    sideLayout->addWidget(m_tree, 1);
    m_tree->setObjectName(QStringLiteral("HelpInhoud"));
    m_tree->setAccessibleName(QStringLiteral("Inhoud"));
    m_tree->setHeaderLabel(QStringLiteral("Inhoud"));
    m_tree->header()->hide();
    m_browser = new THelpBrowser(*m_file, splitter);
    splitter->addWidget(side);
    splitter->addWidget(m_browser);
    // Only the browser grows when the window is widened; the side keeps the 220 pixels given by
    // setSizes.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    // The contents: each entry goes under the nearest entry one level up.
    QList<QTreeWidgetItem *> parents;
    for (const TChmOnderwerp &topic : m_file->Contents()) {
        // The level is clamped to the depth reached so far, so a jump of more than one level
        // attaches to the last entry. For levels 0, 1, 3, level 3 becomes 2 and the third entry is
        // a child of the second. After the append, parents holds exactly the chain of ancestors
        // for the next entry.
        const int level = qMin<int>(topic.niveau, parents.size());
        parents.resize(level);
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.last());
        item->setText(0, topic.naam);
        // The page path is stored in UserRole; activation, selection, search and SelectInContents
        // all read it from there.
        item->setData(0, Qt::UserRole, topic.pagina);
        parents.append(item);
    }
    m_tree->expandAll();

    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        ShowPage(item->data(0, Qt::UserRole).toString());
    });
    // Moving the selection with the keys shows the page too; item is null when there is no current
    // item left.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            ShowPage(item->data(0, Qt::UserRole).toString());
    });
    // The browser reports the new source before source() returns it, so the page is taken
    // from the signal.
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this](const QUrl &url) { SelectInContents(PagePath(url)); });

    // Typing filters the contents at once. Page texts are read and cached on the first search that
    // has words.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { Search(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QStringList pages = Search(m_search->text());
        if (pages.isEmpty())
            return;
        // The page shown stays when it is among the matches; otherwise the first match in contents
        // order is opened. setSource loads it at once, so the find below runs on that page. Only
        // the first word is searched from the top: for "foto formaat" the cursor goes to the first
        // "foto".
        if (!pages.contains(CurrentPage()))
            ShowPage(pages.first());
        m_browser->moveCursor(QTextCursor::Start);
        m_browser->find(m_search->text().simplified().section(QLatin1Char(' '), 0, 0));
    });
    // Escape and Ctrl+W close the help, as in the desktop's other viewers.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);

    // The first page is shown only after the signals are connected, so its contents entry is
    // selected as well.
    ShowPage(m_file->DefaultPage());
}

QString THelpViewer::PageText(const QString &page)
{
    auto it = m_pageTexts.find(page);
    if (it == m_pageTexts.end()) {
        const std::optional<QByteArray> bytes = m_file->Read(page);
        // A page the file cannot give is cached as empty text, so it is not read again and matches
        // only by its entry's title. The plain text holds no markup, so tag names in the HTML
        // never count as matches.
        it = m_pageTexts.insert(page, bytes ? QTextDocumentFragment::fromHtml(DecodePage(*bytes)).toPlainText() : QString());
    }
    return *it;
}

QStringList THelpViewer::Search(const QString &text)
{
    // simplified and split turn "  Foto   Formaat " into [Foto, Formaat]. Each word must occur, in
    // any case, in the entry's title or its page text.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList found;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString page = (*it)->data(0, Qt::UserRole).toString();
        bool match = true;
        // With no words, every entry matches and no page is read.
        if (!words.isEmpty()) {
            const QString pageText = (*it)->text(0) + QLatin1Char('\n') + PageText(page);
            for (const QString &w : words)
                match = match && pageText.contains(w, Qt::CaseInsensitive);
        }
        (*it)->setHidden(!match);
        if (match)
            found << page;
    }
    return found;
}

THelpViewer::~THelpViewer() = default;

QString THelpViewer::CurrentPage() const
{
    return PagePath(m_browser->source());
}

void THelpViewer::ShowPage(const QString &page)
{
    // Showing the page already there is skipped. This ends the round trip from sourceChanged
    // through SelectInContents and currentItemChanged back to ShowPage, and keeps the scroll
    // position.
    if (page.isEmpty() || page == CurrentPage())
        return;
    // HtmlResource tells the browser to treat the path as HTML whatever its ending.
    m_browser->setSource(QUrl(page), QTextDocument::HtmlResource);
}

void THelpViewer::SelectInContents(const QString &page)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // Paths are compared without case, and the first matching entry in tree order is chosen.
        // With no match, the selection stays as it was.
        if ((*it)->data(0, Qt::UserRole).toString().compare(page, Qt::CaseInsensitive) == 0) {
            // The current item is set only when it differs, so currentItemChanged is not emitted
            // needlessly.
            if (m_tree->currentItem() != *it)
                m_tree->setCurrentItem(*it);
            return;
        }
    }
}

QString HelpFileName()
{
    return QStringLiteral("Kiekjesbode.chm");
}

QStringList HelpFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder, QDir::cleanPath(programFolder + QStringLiteral("/../share/kiekjesbode"))};
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir::cleanPath(data + QStringLiteral("/kiekjesbode"));
    // removeDuplicates keeps each folder at its first place, so the search order above still holds
    // when two of the locations are the same folder.
    folders.removeDuplicates();
    return folders;
}

QString FindHelpFile(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(HelpFileName()));
        // isFile rejects missing paths and folders that carry the help file's name.
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}

THelpViewer *ShowHelpFile(QWidget *parent, const QString &fileName)
{
    // Beschikbaar tells whether this build can read help files at all; if not, nothing is opened.
    if (!TChmBestand::Beschikbaar()) {
        TMessageBox::message(parent, QStringLiteral("De help kan niet worden getoond: deze versie van Kiekjesbode is "
                                                    "gebouwd zonder ondersteuning voor helpbestanden (libchm)."));
        return nullptr;
    }
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        TMessageBox::message(parent, QStringLiteral("Het helpbestand \"%1\" is niet gevonden.\rHet hoort in de map "
                                                    "van het programma te staan.")
                                         .arg(fileName.isEmpty() ? HelpFileName() : fileName));
        return nullptr;
    }
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // Paths are compared in absolute form, so a relative name for the file already open reuses its
    // window.
    if (g_openViewer && g_openViewer->FileName() == path) {
        // Over a modal dialog the window moves to that dialog, where it can be used.
        if (parent && g_openViewer->parentWidget() != parent) {
            const bool visible = g_openViewer->isVisible();
            const QRect geometry = g_openViewer->geometry();
            // setParent hides the widget and can move it. Passing the old flags keeps it a
            // separate window, and a visible window gets its place back before the show() below.
            g_openViewer->setParent(parent, g_openViewer->windowFlags());
            if (visible)
                g_openViewer->setGeometry(geometry);
        }
        g_openViewer->show();
        g_openViewer->raise();
        g_openViewer->activateWindow();
        return g_openViewer;
    }
    auto file = std::make_unique<TChmBestand>();
    // The new file is opened before the old viewer is deleted, so a file that fails to open leaves
    // the help window already open as it was.
    if (!file->Open(path)) {
        TMessageBox::message(parent, QStringLiteral("Het helpbestand \"%1\" kan niet worden geopend.").arg(path));
        return nullptr;
    }
    // Deleting a null QPointer does nothing; otherwise the viewer on another file is closed, so
    // only one viewer exists.
    delete g_openViewer;
    auto *viewer = new THelpViewer(std::move(file), path, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    g_openViewer = viewer;
    viewer->show();
    return viewer;
}

void ShowHelp(QWidget *parent, const QString &page)
{
    // The help file already open is used again; else the first one found.
    const QString file = g_openViewer ? g_openViewer->FileName() : FindHelpFile(HelpFolders());
    // When no file is found, the name is empty and ShowHelpFile reports the missing file. The page
    // is shown only when a viewer comes back.
    THelpViewer *viewer = ShowHelpFile(parent, file);
    if (viewer && !page.isEmpty())
        viewer->ShowPage(page);
}

QString HelpPageFor(const QWidget *window)
{
    static const QHash<QString, QString> pages{
        {QStringLiteral("MainForm"), QStringLiteral("/samenstellen.html")},
        {QStringLiteral("KlantgegevensDlg"), QStringLiteral("/klantgegevens.html")},
        {QStringLiteral("GegevensBevestingsDlg"), QStringLiteral("/klantgegevens.html")},
        {QStringLiteral("InstellingenDlg"), QStringLiteral("/instellingen.html")},
        {QStringLiteral("UpdateDlg"), QStringLiteral("/prijzen.html")},
        {QStringLiteral("ReplaceDlg"), QStringLiteral("/prijzen.html")},
        {QStringLiteral("FormaatInfoForm"), QStringLiteral("/prijzen.html")},
        {QStringLiteral("ServiceAndLocationDlg"), QStringLiteral("/samenstellen.html")},
        {QStringLiteral("ExportDlg"), QStringLiteral("/samenstellen.html")},
        {QStringLiteral("EnlargedViewForm"), QStringLiteral("/kwaliteit.html")},
        {QStringLiteral("VerzendenDlg"), QStringLiteral("/verzenden.html")},
        {QStringLiteral("ConfirmCalculationDlg"), QStringLiteral("/verzenden.html")},
        {QStringLiteral("VerzondenOrdersDlg"), QStringLiteral("/verzenden.html")},
    };
    // Object names are matched exactly. A window without an entry, or no window at all, gets the
    // index page.
    return window ? pages.value(window->objectName(), QStringLiteral("/index.html")) : QStringLiteral("/index.html");
}

namespace {

// F1 anywhere: the help on the page about the window that has the keyboard. The main window
// has its own F1 command, which runs the same way.
class THelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only F1 with no modifier is handled; Shift+F1 and other combinations go on as usual.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_F1
            || static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *window = widget ? widget->window() : nullptr;
        // In the help window itself and in the main window, F1 is passed on untouched.
        if (!window || qobject_cast<THelpViewer *>(window) || window->objectName() == QLatin1String("MainForm"))
            return false;
        // A modal window becomes the help's parent; any other window passes on its own parent,
        // which is null for a top-level window. Returning true keeps F1 from reaching the window.
        ShowHelp(window->isModal() || QApplication::activeModalWidget() == window ? window : window->parentWidget(),
                 HelpPageFor(window));
        return true;
    }
};

} // namespace

void InstallHelpKey(QObject *application)
{
    const QString name = QStringLiteral("HelpKey");
    // The filter's object name marks it as a direct child of the application, so a second call
    // finds it and installs nothing.
    if (application->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return; // once for the whole program
    auto *key = new THelpKey(application);
    key->setObjectName(name);
    // Installed on the application object, the filter sees the events sent to every object of the
    // program.
    application->installEventFilter(key);
}
