// The main window's entries for the order on paper, the sent orders and whole folders,
// driven through the menu with every dialog answered through the test hooks.
#include "CatalogueFixture.h"
#include "JpegWriter.h"
#include "app/HoofdVenster.h"
#include "app/Prompts.h"
#include "app/SettingsStore.h"
#include "app/UVoortgang.h"
#include "catalogue/UPenFWriter.h"
#include "dialogs/DialogKit.h"
#include "lab/SentOrders.h"
#include "lab/VerzondenOrdersDlg.h"
#include "order/TOrderModel.h"

#include <QAction>
#include <QDir>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

// Drives the main window built from init's data folder and settings file; each test makes its own
// window through makeWindow and answers every dialog beforehand through TModal, TFileDialog and
// TMessageBox.
class TstOverzichtMenu : public QObject {
    Q_OBJECT
private slots:
    // Message boxes go into test mode once for the whole run; the tests then read them with
    // shownTexts and answer them with setNextAnswer.
    void initTestCase() { TMessageBox::setTesting(true); }
    void init();
    // Clearing after every test keeps a message or a handler that one test left unused from being
    // seen or used by the next one.
    void cleanup()
    {
        TMessageBox::clearShown();
        TModal::ClearHandlers();
    }
    void entriesFollowTheOrder();
    void printAndPdf();
    void folderByMenuAndDrop_data();
    void folderByMenuAndDrop();
    void sentOrdersOpenTheOrder();

private:
    std::unique_ptr<TMainForm> makeWindow();
    QString photo(const QString &relative);
    // Replaced in each init, so every test starts from an empty folder, and the previous test's
    // folder goes away with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
    QString m_ini;
};

void TstOverzichtMenu::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = m_dir->filePath(QStringLiteral("data/"));
    m_ini = m_dir->filePath(QStringLiteral("settings.ini"));
    QDir().mkpath(m_data);
    TPenFFile cat(QString(), datetime::encodeDate(2026, 12, 1), 3);
    // The only format, priced so that printAndPdf's two prints come to € 0,39 each and € 0,78 in
    // all.
    cat.AddFormat(MakeFormat(QStringLiteral("10 x 15"), 10, 15, true, {{1, 39}, {3, 29}}));
    cat.SetDefaultFormat(0);
    cat.AddLocation(QString(), QStringLiteral("Veldmeer"));
    // The catalogue is written as PenF.dat in the folder that makeWindow passes as dataFolder, so
    // every window starts with this one format and the location Veldmeer.
    WriteFile(m_data + QStringLiteral("PenF.dat"), penfwriter::Write(cat, 2));
    TSettingsStore store(m_ini);
    // The customer written here is what the overview prints as "Dhr. Jansen".
    store.writeString(QStringLiteral("Customer"), QStringLiteral("Title"), QStringLiteral("Dhr."));
    store.writeString(QStringLiteral("Customer"), QStringLiteral("LastName"), QStringLiteral("Jansen"));
    store.sync();
    // Whatever the set-up showed does not count against the tests' checks of shownTexts.
    TMessageBox::clearShown();
}

std::unique_ptr<TMainForm> TstOverzichtMenu::makeWindow()
{
    TStartupOptions options;
    options.dataFolder = m_data;
    options.settingsFile = m_ini;
    auto w = std::make_unique<TMainForm>(options);
    w->show();
    w->FirstShow();
    return w;
}

QString TstOverzichtMenu::photo(const QString &relative)
{
    const QString p = m_dir->filePath(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    // The picture's seed is the path's length, so photos whose names have other lengths get
    // different pictures.
    WriteFile(p, WriteJpeg(PhotoLikePicture(120, 80, uint32_t(relative.size()))));
    return p;
}

void TstOverzichtMenu::entriesFollowTheOrder()
{
    auto w = makeWindow();
    // The three entries for the order on paper depend on the order having rows; adding a folder
    // and the sent orders do not.
    const QList<QAction *> paper{w->ActPrint, w->ActPrinterinstellingen, w->ActOpslaanPdf};
    for (QAction *a : paper)
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    QVERIFY(w->ActMapToevoegen->isEnabled());
    QVERIFY(w->ActVerzondenOrders->isEnabled());
    QCOMPARE(w->ActOpslaanPdf->text(), QStringLiteral("Opslaan als PDF..."));
    QCOMPARE(w->ActVerzondenOrders->text(), QStringLiteral("Verzonden &orders..."));

    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg"))});
    w->ActToevoegen->trigger();
    QCOMPARE(w->Model().Count(), 1);
    for (QAction *a : paper)
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));

    // The Yes is queued for the confirmation that the removal asks for; without it no rows would
    // go.
    TMessageBox::setNextAnswer(QMessageBox::Yes);
    w->ListView->selectAll();
    w->VerwijderenExecute();
    QCOMPARE(w->Model().Count(), 0);
    for (QAction *a : paper)
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
}

void TstOverzichtMenu::printAndPdf()
{
    auto w = makeWindow();
    TFileDialog::setNextFileNames({photo(QStringLiteral("strand.jpg")), photo(QStringLiteral("duin.jpg"))});
    w->ActToevoegen->trigger();
    QCOMPARE(w->Model().Count(), 2);

    // The preview shows the order as the window holds it.
    int pages = -1;
    QString title;
    // The handler runs in place of the preview dialog's own wait for the user; updatePreview lays
    // out the pages first, so pageCount is not read before they exist.
    TModal::SetNextHandler([&](QDialog &dlg) {
        title = dlg.windowTitle();
        auto *preview = dlg.findChild<QPrintPreviewWidget *>();
        QVERIFY(preview);
        preview->updatePreview();
        pages = preview->pageCount();
    });
    w->ActPrint->trigger();
    QCOMPARE(title, QStringLiteral("Afdrukvoorbeeld - Orderoverzicht"));
    QCOMPARE(pages, 1);
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));

    // The same overview as a PDF, read back.
    const QString pdf = m_dir->filePath(QStringLiteral("overzicht.pdf"));
    TFileDialog::setNextFileName(pdf);
    w->ActOpslaanPdf->trigger();
    // pdftotext is started directly; if it is missing or fails, the text is empty and each check
    // below fails, naming the missing string.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &expected : {QStringLiteral("strand"), QStringLiteral("duin"), QStringLiteral("Dhr. Jansen"),
                                    QStringLiteral("Afhaallocatie: Veldmeer"), QStringLiteral("10 x 15: 2 afdrukken à € 0,39"),
                                    QStringLiteral("Orderwaarde: € 0,78"), QStringLiteral("Pagina 1 van 1")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    // No message box at all: the PDF was written without an error being reported.
    QVERIFY(TMessageBox::shownTexts().isEmpty());

    // The set-up keeps its choice for the next print.
    TModal::SetNextHandler([&](QDialog &dlg) { dlg.accept(); });
    // The set-up dialog is accepted by the handler set just before, and the status shows that it
    // completed.
    w->ActPrinterinstellingen->trigger();
    QCOMPARE(w->StatusText(0), QStringLiteral("Voltooid"));
}

void TstOverzichtMenu::folderByMenuAndDrop_data()
{
    QTest::addColumn<bool>("byDrop");
    QTest::newRow("Map toevoegen...") << false;
    QTest::newRow("a dropped folder") << true;
}

void TstOverzichtMenu::folderByMenuAndDrop()
{
    QFETCH(bool, byDrop);
    auto w = makeWindow();
    const QString folder = m_dir->filePath(QStringLiteral("Zomer"));
    // Four files count as processed: the three photos, one of them in the subfolder "Dag 2", and
    // kapot.jpg; notities.txt is not among them.
    photo(QStringLiteral("Zomer/IMG_10.jpg"));
    photo(QStringLiteral("Zomer/IMG_9.JPG"));
    photo(QStringLiteral("Zomer/Dag 2/a.jpeg"));
    WriteFile(folder + QStringLiteral("/notities.txt"), "geen foto");
    WriteFile(folder + QStringLiteral("/kapot.jpg"), "geen JPEG");
    if (byDrop) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(folder)});
        // The drag must be accepted on entering before the drop is sent, as a real drag would be.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &drop);
        QVERIFY(drop.isAccepted());
        // Adding a dropped folder is waited for, up to 10 s, until the progress reports all four
        // files; the menu path is checked straight after its trigger.
        QTRY_COMPARE_WITH_TIMEOUT(w->Progress().text(), QStringLiteral("4 bestanden zijn verwerkt"), 10000);
    } else {
        TFileDialog::setNextFileName(folder);
        w->ActMapToevoegen->trigger();
    }
    // In name order through the add's own checks: the file that is no JPEG gets its message.
    QCOMPARE(w->Model().Count(), 3);
    QStringList names;
    for (int r = 0; r < 3; ++r)
        names << w->Model().Item(r).Naam;
    // "a" from the subfolder comes first, and IMG_9 comes before IMG_10, so the digits in a name
    // compare by their value.
    QCOMPARE(names, (QStringList{"a", "IMG_9", "IMG_10"}));
    QCOMPARE(w->Progress().text(), QStringLiteral("4 bestanden zijn verwerkt"));
    // Only the broken JPEG gets a message; the text file is passed over without one.
    QCOMPARE(TMessageBox::shownTexts(),
             QStringList{QStringLiteral("\"%1\"\ris geen geldige JPEG-afbeelding.").arg(folder + QStringLiteral("/kapot.jpg"))});
    QVERIFY(w->Modified());
}

void TstOverzichtMenu::sentOrdersOpenTheOrder()
{
    auto w = makeWindow();
    TFileDialog::setNextFileNames({photo(QStringLiteral("a.jpg"))});
    w->ActToevoegen->trigger();
    const QString orderFile = m_dir->filePath(QStringLiteral("kerst.obn"));
    TFileDialog::setNextFileName(orderFile);
    // The order must be on disk and the window emptied by NieuwExecute, so that the row seen at
    // the end can only come from opening the file.
    QVERIFY(w->OpslaanAlsExecute());
    w->NieuwExecute();
    QCOMPARE(w->Model().Count(), 0);

    // The sent order is appended to the journal in the window's data folder and points at the file
    // just saved.
    TSentOrder sent;
    sent.Verzonden = datetime::encodeDate(2026, 12, 12) + 0.5;
    sent.OrderNummer = 1001;
    sent.Klaar = sent.Verzonden + 3;
    sent.OrderBestand = orderFile;
    QString why;
    QVERIFY(TSentOrders(m_data).Append(sent, why));

    QString shownNumber;
    TModal::SetNextHandler([&](QDialog &dlg) {
        auto *list = dlg.findChild<QTreeWidget *>(QStringLiteral("ListVerzonden"));
        QVERIFY(list);
        // Column 1 of the list holds the order number, 1001 here.
        shownNumber = list->topLevelItem(0)->text(1);
        list->setCurrentItem(list->topLevelItem(0));
        // Emitting itemActivated does what a double click or Enter on the row would do, which
        // opens that order's file in the window.
        emit list->itemActivated(list->topLevelItem(0), 0);
    });
    w->ActVerzondenOrders->trigger();
    QCOMPARE(shownNumber, QStringLiteral("1001"));
    QCOMPARE(w->CurrentFileName(), orderFile);
    QCOMPARE(w->Model().Count(), 1);
}

QTEST_MAIN(TstOverzichtMenu)
#include "tst_overzichtmenu.moc"
