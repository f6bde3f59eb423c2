/*
 * Tests the help viewer and the CHM help file it reads. They check the pages the file holds,
 * reading them through libchm directly when the build has it, and the viewer window with its
 * contents tree, links, history, search and palette colours. They also cover F1, which picks a
 * page by the object name of the focused window, and the messages for a missing or broken file.
 * ShowHelpFile returns the open viewer, or nullptr after showing a message, and a second call
 * reuses the viewer that is already open. For that reason cleanup deletes every top-level
 * THelpViewer, so each test starts without one.
 */
#include "GuiTestHelpers.h"
#include "app/Prompts.h"
#include "dialogs/HelpViewer.h"

#include <QApplication>
#include <QTreeWidgetItemIterator>
#include <QPointer>
#include <QLineEdit>
#include <QDialog>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTreeWidget>

#ifdef KIEKJES_HAVE_CHM
#include <chm_lib.h>
#endif

namespace {

// Path of the help file, supplied at build time through the KIEKJES_HELP_FILE macro.
const QString kHelpFile = QStringLiteral(KIEKJES_HELP_FILE);

// Where the anchor with this target stands in the browser's page, in viewport coordinates.
QPoint AnchorPosition(QTextBrowser *browser, const QString &href)
{
    // Walks every fragment of every block and stops at the first fragment whose link target equals
    // href.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(browser->document());
                // One character into the fragment, so the cursor rectangle lies inside the link
                // rather than at its left edge.
                cursor.setPosition(fragment.position() + 1);
                return browser->cursorRect(cursor).center();
            }
        }
    }
    // Not found; callers check for x >= 0.
    return QPoint(-1, -1);
}

} // namespace

class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void helpFileHoldsThePages_data();
    void helpFileHoldsThePages();
    void libchmReadsTheIndexPage();
    void windowShowsFirstPageAndContents();
    void linksAndContentsNavigate();
    void openedTwiceRaisesTheSameWindow();
    void missingFileGivesMessage();
    void unreadableFileGivesMessage();
    void findsFileInFirstFolderThatHasIt();
    void helpKeyOpensThePageOfTheWindow_data();
    void helpKeyOpensThePageOfTheWindow();
    void closesWithEscapeAndCtrlW();
    void searchesEveryPage();
    void coloursComeFromThePalette();
};

void TestHelpViewer::init()
{
    TMessageBox::setTesting(true);
    TMessageBox::clearShown();
}

void TestHelpViewer::cleanup()
{
    // A viewer left open would be handed back by the next ShowHelpFile and carry this test's page
    // and state.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<THelpViewer *>(w))
            delete w;
}

void TestHelpViewer::helpFileHoldsThePages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("index") << "/index.html" << "Welkom bij Kiekjesbode";
    QTest::newRow("klant") << "/klantgegevens.html" << "Klantgegevens invullen";
    QTest::newRow("prijzen") << "/prijzen.html" << "Prijzen/formaten bijwerken...";
    // Where the lab's server is set, as the README tells a lab.
    QTest::newRow("server van het lab") << "/prijzen.html" << "<code>/etc/xdg/kiekjesbode/kiekjesbode.conf</code>";
    QTest::newRow("order") << "/samenstellen.html" << "Een order samenstellen";
    QTest::newRow("kwaliteit") << "/kwaliteit.html" << "Onvoldoende";
    QTest::newRow("verzenden") << "/verzenden.html" << "De order verzenden";
    // The style sheet is stored in the same file as the pages.
    QTest::newRow("stijl") << "/stijl.css" << "font-family";
}

void TestHelpViewer::helpFileHoldsThePages()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    TChmBestand file;
    // On failure, the message names the path that was tried.
    QVERIFY2(file.Open(kHelpFile), qPrintable(kHelpFile));
    const auto bytes = file.Read(page);
    // Read returns an optional that is empty when the page is not in the file.
    QVERIFY(bytes.has_value());
    QVERIFY(QString::fromUtf8(*bytes).contains(text));
}

void TestHelpViewer::libchmReadsTheIndexPage()
{
#ifdef KIEKJES_HAVE_CHM
    // Straight through libchm, as any other reader of the file would.
    chmFile *h = chm_open(QFile::encodeName(kHelpFile).constData());
    QVERIFY(h);
    // chm_resolve_object fills info with the object's length, which sizes the buffer on the next
    // line.
    chmUnitInfo info{};
    QCOMPARE(chm_resolve_object(h, "/index.html", &info), CHM_RESOLVE_SUCCESS);
    QByteArray page(qsizetype(info.length), '\0');
    // Reading from offset 0 must return the whole length in one call.
    QCOMPARE(chm_retrieve_object(h, &info, reinterpret_cast<unsigned char *>(page.data()), 0, info.length),
             LONGINT64(info.length));
    QCOMPARE(chm_resolve_object(h, "/afbeeldingen/kiekjesbode.png", &info), CHM_RESOLVE_SUCCESS);
    // A name that is not in the file must fail to resolve.
    QCOMPARE(chm_resolve_object(h, "/ontbreekt.html", &info), CHM_RESOLVE_FAILURE);
    // The handle is closed before the checks on the page text, so a failure there returns with the
    // handle already closed.
    chm_close(h);
    QVERIFY(page.contains("<title>Welkom bij Kiekjesbode</title>"));
    QVERIFY(page.contains("href=\"verzenden.html\""));
#else
    QSKIP("built without libchm");
#endif
}

void TestHelpViewer::windowShowsFirstPageAndContents()
{
    THelpViewer *viewer = ShowHelpFile(nullptr, kHelpFile);
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QVERIFY(TMessageBox::shownTexts().isEmpty());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Kiekjesbode - Help"));
    QCOMPARE(viewer->CurrentPage(), QStringLiteral("/index.html"));
    QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("Welkom bij Kiekjesbode")));
    QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("foto's")));

    QTreeWidget *tree = viewer->ContentsTree();
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    QCOMPARE(names, (QStringList{"Welkom bij Kiekjesbode", "Klantgegevens invullen", "Prijzen en formaten bijwerken",
                                 "Een order samenstellen", "De afdrukkwaliteit controleren", "De order verzenden", "Instellingen"}));
    // On opening, the entry of the first page is the current item.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));

    // The picture on the first page comes out of the help file.
    const QVariant picture = viewer->Browser()->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("/afbeeldingen/kiekjesbode.png")));
    QCOMPARE(picture.typeId(), QMetaType::QPixmap);
    // The image resource is loaded from the help file as a 64 by 64 pixmap.
    QCOMPARE(picture.value<QPixmap>().size(), QSize(64, 64));
    // The page's style sheet comes from the file too: the heading takes its colour.
    const QTextBlock heading = viewer->Browser()->document()->firstBlock();
    QCOMPARE(heading.charFormat().foreground().color(), QColor(0x6b, 0x52, 0x20));
    // Every control in the viewer has an object name.
    QVERIFY(controlsWithoutName(viewer).isEmpty());
}

void TestHelpViewer::linksAndContentsNavigate()
{
    THelpViewer *viewer = ShowHelpFile(nullptr, kHelpFile);
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    THelpBrowser *browser = viewer->Browser();

    // A click on a link in the page opens that page and marks it in the contents.
    const QPoint link = AnchorPosition(browser, QStringLiteral("verzenden.html"));
    QVERIFY(link.x() >= 0);
    // The click lands at the viewport coordinates of the anchor found above.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, link);
    QCOMPARE(viewer->CurrentPage(), QStringLiteral("/verzenden.html"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Keur de berekening goed")));
    // Following a link also moves the current item of the contents tree.
    QCOMPARE(viewer->ContentsTree()->currentItem()->text(0), QStringLiteral("De order verzenden"));

    // Choosing an entry of the contents with the keyboard shows its page.
    QTreeWidget *tree = viewer->ContentsTree();
    tree->setFocus();
    // Home selects the first entry and shows its page, and Down selects and shows the next one.
    QTest::keyClick(tree, Qt::Key_Home);
    QCOMPARE(viewer->CurrentPage(), QStringLiteral("/index.html"));
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(viewer->CurrentPage(), QStringLiteral("/klantgegevens.html"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Klantgegevens...")));

    // Back goes to the page before.
    browser->backward();
    QCOMPARE(viewer->CurrentPage(), QStringLiteral("/index.html"));
}

void TestHelpViewer::openedTwiceRaisesTheSameWindow()
{
    THelpViewer *first = ShowHelpFile(nullptr, kHelpFile);
    QVERIFY(first);
    first->ShowPage(QStringLiteral("/kwaliteit.html"));
    THelpViewer *second = ShowHelpFile(nullptr, kHelpFile);
    // The second call returns the same window and keeps the page that was shown, not the index.
    QCOMPARE(second, first);
    QCOMPARE(second->CurrentPage(), QStringLiteral("/kwaliteit.html"));
    int viewers = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewers += qobject_cast<THelpViewer *>(w) ? 1 : 0;
    QCOMPARE(viewers, 1);
}

void TestHelpViewer::missingFileGivesMessage()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("Kiekjesbode.chm"));
    // Missing file: nullptr, plus exactly one message with "niet gevonden" and the full path.
    QCOMPARE(ShowHelpFile(nullptr, missing), nullptr);
    QCOMPARE(TMessageBox::shownTexts().size(), 1);
    QVERIFY(TMessageBox::shownTexts().first().contains(QStringLiteral("niet gevonden")));
    QVERIFY(TMessageBox::shownTexts().first().contains(missing));

    // Nothing found in any folder: the message names the file that was looked for.
    TMessageBox::clearShown();
    // FindHelpFile gives an empty string when no folder has the file, and the message then names
    // the file that was looked for.
    QCOMPARE(ShowHelpFile(nullptr, FindHelpFile({dir.path()})), nullptr);
    QVERIFY(TMessageBox::shownTexts().value(0).contains(QStringLiteral("\"Kiekjesbode.chm\" is niet gevonden")));
}

void TestHelpViewer::unreadableFileGivesMessage()
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("Kiekjesbode.chm"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file that starts like a CHM file but holds no valid structure: it exists, yet cannot be
    // opened.
    file.write(QByteArray("ITSF") + QByteArray(300, '\x7f'));
    file.close();
    QCOMPARE(ShowHelpFile(nullptr, broken), nullptr);
    QVERIFY(TMessageBox::shownTexts().value(0).contains(QStringLiteral("kan niet worden geopend")));
}

void TestHelpViewer::findsFileInFirstFolderThatHasIt()
{
    QTemporaryDir a, b, c;
    const auto put = [](const QTemporaryDir &d) {
        QFile f(d.filePath(QStringLiteral("Kiekjesbode.chm")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    // Folder a has no file, and b and c both have one; the first folder in list order wins, as an
    // absolute path.
    put(b);
    put(c);
    QCOMPARE(FindHelpFile({a.path(), b.path(), c.path()}), QFileInfo(b.filePath("Kiekjesbode.chm")).absoluteFilePath());
    // No folder with the file gives an empty string.
    QCOMPARE(FindHelpFile({a.path()}), QString());
    // The application's own folder is the first place searched.
    QCOMPARE(HelpFolders().first(), QCoreApplication::applicationDirPath());
}

// F1 in any window opens the help on the page about that window; over a modal dialog the help
// belongs to the dialog, so it can be used while the dialog waits.
void TestHelpViewer::helpKeyOpensThePageOfTheWindow_data()
{
    // The dialog's object name selects the page; a name with no page of its own falls back to the
    // index.
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<QString>("page");
    QTest::newRow("klantgegevens, eerste start") << "KlantgegevensDlg" << true << "/klantgegevens.html";
    QTest::newRow("instellingen") << "InstellingenDlg" << true << "/instellingen.html";
    QTest::newRow("verzenden") << "VerzendenDlg" << true << "/verzenden.html";
    // The calculation dialog shares the page of the sending dialog.
    QTest::newRow("berekening") << "ConfirmCalculationDlg" << true << "/verzenden.html";
    QTest::newRow("formaatinformatie") << "FormaatInfoForm" << false << "/prijzen.html";
    QTest::newRow("onbekend venster") << "IetsAnders" << false << "/index.html";
}

void TestHelpViewer::helpKeyOpensThePageOfTheWindow()
{
    QFETCH(QString, window);
    QFETCH(bool, modal);
    QFETCH(QString, page);
    // Installs F1 handling for the whole application.
    InstallHelpKey(qApp);
    THelpViewer *viewer = ShowHelpFile(nullptr, kHelpFile);
    QVERIFY(viewer);
    // Hidden, so that the visibility check after F1 proves the key showed it.
    viewer->hide();
    QWidget owner;
    QDialog dialog(&owner);
    dialog.setObjectName(window);
    auto *field = new QLineEdit(&dialog);
    owner.show();
    // open() makes the dialog window-modal, while show() leaves it modeless.
    if (modal)
        dialog.open();
    else
        dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F1);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->CurrentPage(), page);
    if (modal)
        QCOMPARE(viewer->parentWidget(), &dialog);
    // Passing the current window flags keeps it a top-level window, so cleanup still finds and
    // deletes it.
    viewer->setParent(nullptr, viewer->windowFlags()); // outlives the dialog
    viewer->hide();
}

void TestHelpViewer::closesWithEscapeAndCtrlW()
{
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
        // A window of its own, fresh.
        if (THelpViewer *old = ShowHelpFile(nullptr, kHelpFile)) {
            old->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        THelpViewer *viewer = ShowHelpFile(nullptr, kHelpFile);
        QVERIFY(viewer);
        viewer->raise();
        viewer->activateWindow();
        // The viewer must be the active window for the key sequence to reach its shortcuts.
        QApplication::setActiveWindow(viewer);
        QVERIFY2(QTest::qWaitForWindowActive(viewer), QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName()) : "none");
        // Becomes null if closing deletes the viewer; the check accepts either deleted or hidden.
        QPointer<THelpViewer> alive(viewer);
        viewer->Browser()->setFocus();
        QTest::keySequence(viewer->Browser(), key);
        QTRY_VERIFY(alive.isNull() || !alive->isVisible());
    }
}

void TestHelpViewer::searchesEveryPage()
{
    THelpViewer *viewer = ShowHelpFile(nullptr, kHelpFile);
    QVERIFY(viewer);
    // An empty query matches every page, which gives the page count.
    const int pages = viewer->Search(QString()).size();
    QVERIFY(pages >= 6);
    // A word on one page only, in any case; two words must both stand on the page.
    QCOMPARE(viewer->Search(QStringLiteral("verhoog")), QStringList{QStringLiteral("/instellingen.html")});
    QCOMPARE(viewer->Search(QStringLiteral("kilobit Verhoog")), QStringList{QStringLiteral("/instellingen.html")});
    QCOMPARE(viewer->Search(QStringLiteral("verhoog xyzzy")), QStringList{});
    int shown = 0;
    // A search without hits hides every item in the contents tree.
    for (QTreeWidgetItemIterator it(viewer->ContentsTree()); *it; ++it)
        shown += (*it)->isHidden() ? 0 : 1;
    QCOMPARE(shown, 0);
    // Typing in the field and Enter: the page with the word is shown.
    viewer->SearchField()->setText(QStringLiteral("Verhoog"));
    // Enter shows the first page that matches.
    QTest::keyClick(viewer->SearchField(), Qt::Key_Return);
    QCOMPARE(viewer->CurrentPage(), QStringLiteral("/instellingen.html"));
    viewer->SearchField()->clear();
    // Clearing the field brings back the full list of pages.
    QCOMPARE(viewer->Search(viewer->SearchField()->text()).size(), pages);
    viewer->close();
}

// A dark theme: the page's text and background follow the palette, not the style sheet's
// fixed colours.
void TestHelpViewer::coloursComeFromThePalette()
{
    THelpViewer *viewer = ShowHelpFile(nullptr, kHelpFile);
    QVERIFY(viewer);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ToolTipBase, QColor(0x30, 0x30, 0x10));
    dark.setColor(QPalette::ToolTipText, QColor(0xff, 0xff, 0xd0));
    viewer->Browser()->setPalette(dark);
    // The style sheet is rewritten from the palette: Base and Text colour the body, and
    // ToolTipBase and ToolTipText colour p.tip.
    const QString css = viewer->Browser()->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("stijl.css"))).toString();
    QVERIFY2(css.contains(QStringLiteral("body { color: #eeeeee; background: #202020; }")), qPrintable(css));
    QVERIFY2(css.contains(QStringLiteral("p.tip { color: #ffffd0; background: #303010; }")), qPrintable(css));
    viewer->close();
}

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
