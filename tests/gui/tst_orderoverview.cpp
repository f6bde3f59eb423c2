// The order overview: its content (grouping, unit prices, texts), its pages in a PDF read back
// with pdftotext and pdfinfo, the preview through its test hook, and "Opslaan als PDF...".
#include "TestCatalogue.h"

#include "app/Prompts.h"
#include "dialogs/DialogKit.h"
#include "catalogue/UKassa.h"
#include "order/OrderOverview.h"
#include "order/OrderOverviewPrint.h"
#include "order/TOrderItem.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Order {
    std::unique_ptr<TPenFFile> catalogue = makeTestCatalogue();
    TKassa kassa{*catalogue};
    QList<TOrderItem> items;
    TKlantGegevens customer;

    Order()
    {
        customer.Titel = QStringLiteral("Mevr.");
        customer.Voornaam = QStringLiteral("Anna");
        customer.Tussenvoegsel = QStringLiteral("van der");
        customer.Achternaam = QStringLiteral("Berg");
        customer.Straat = QStringLiteral("Lindelaan");
        customer.Nummer = QStringLiteral("12a");
        customer.PcCijfers = 1234;
        customer.PcLetters = QStringLiteral("AB");
        customer.Plaats = QStringLiteral("Veldmeer");
        customer.Email = QStringLiteral("anna@example.nl");
    }
    void add(const QString &naam, const QString &formaat, uint16_t aantal)
    {
        TOrderItem it;
        it.Naam = naam;
        it.Bestand = QStringLiteral("/foto/") + naam + QStringLiteral(".jpg");
        it.Formaat = formaat;
        it.Aantal = aantal;
        it.Kwaliteit = 1;
        kassa.AddPrints(formaat, aantal);
        items << it;
    }
    TOrderOverview overview(bool fast = false)
    {
        for (TOrderItem &it : items)
            it.Prijs = kassa.UnitPrice(it.Formaat) * it.Aantal;
        return BuildOrderOverview(items, kassa, customer, fast, QStringLiteral("Amstelrade"),
                                  datetime::encodeDate(2026, 12, 12) + 0.75);
    }
    // n photos of one format, named so that no name is part of another.
    void photos(int n, const QString &formaat = QStringLiteral("10x15"))
    {
        for (int i = 0; i < n; ++i)
            add(QStringLiteral("IMG_%1x").arg(i + 1, 4, 10, QLatin1Char('0')), formaat, 1);
    }
};

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

QImage thumbnail(int row)
{
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((row * 37) % 360, 160, 220));
    return img;
}

} // namespace

class TstOrderOverview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TMessageBox::setTesting(true);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QFAIL("pdftotext and pdfinfo (poppler-utils) are needed: scripts/install-deps.sh installs them");
    }
    void init()
    {
        TMessageBox::clearShown();
        TModal::ClearHandlers();
    }
    void content();
    void pdfPages_data();
    void pdfPages();
    void preview();
    void printerSetup();
    void savePdf();
};

void TstOrderOverview::content()
{
    Order o;
    o.add(QStringLiteral("strand"), QStringLiteral("10x15"), 2);
    o.add(QStringLiteral("poster"), QStringLiteral("Poster"), 1);
    o.add(QStringLiteral("bos"), QStringLiteral("10X15"), 1); // the same format in other letters
    o.add(QStringLiteral("onbekend"), QStringLiteral("Panorama"), 3); // not in the catalogue
    o.items[1].Glans = 0;
    o.items[1].Afwerking = AfwerkingSepia;
    const TOrderOverview v = o.overview(true);

    QCOMPARE(v.Title, QStringLiteral("Orderoverzicht"));
    QCOMPARE(v.Customer, (QStringList{QStringLiteral("Mevr. Anna van der Berg"), QStringLiteral("Lindelaan 12a"),
                                      QStringLiteral("1234 AB Veldmeer"), QStringLiteral("E-mail: anna@example.nl")}));
    QCOMPARE(v.Details, (QStringList{QStringLiteral("Service: Snelservice"), QStringLiteral("Afhaallocatie: Amstelrade"),
                                     QStringLiteral("Datum: 12-12-2026"), QStringLiteral("Foto's: 4, afdrukken: 7")}));
    QCOMPARE(v.Groups.size(), 3);
    QCOMPARE(v.Groups[0].Heading, QStringLiteral("10x15: 3 afdrukken à € 0,29"));
    QCOMPARE(v.Groups[1].Heading, QStringLiteral("Poster: 1 afdruk à € 12,50"));
    QCOMPARE(v.Groups[2].Heading, QStringLiteral("Panorama: 3 afdrukken prijs onbekend"));
    QCOMPARE(v.Groups[0].Rows.size(), 2);
    QCOMPARE(v.Groups[0].Rows[1].Row, 2); // the row of the list, for its thumbnail
    const TOverviewRow &poster = v.Groups[1].Rows[0];
    QCOMPARE((QStringList{poster.Naam, poster.Aantal, poster.Formaat, poster.Papier, poster.Afwerking, poster.Kwaliteit,
                          poster.Prijs}),
             (QStringList{QStringLiteral("poster"), QStringLiteral("1"), QStringLiteral("Poster"), QStringLiteral("Mat"),
                          QStringLiteral("Bruintoon"), QStringLiteral("Goed"), QStringLiteral("€ 12,50")}));
    QCOMPARE(v.Groups[2].Rows[0].Prijs, QStringLiteral("onbekend"));
    QCOMPARE(v.Total, QStringLiteral("Orderwaarde: € 13,37"));

    // Sent by post, no customer details yet.
    Order post;
    post.customer = TKlantGegevens{};
    post.customer.Versturen = true;
    post.add(QStringLiteral("a"), QString(), 1);
    const TOrderOverview p = post.overview();
    QVERIFY(p.Customer.isEmpty());
    QCOMPARE(p.Details.mid(0, 2), (QStringList{QStringLiteral("Service: Standaardservice"),
                                               QStringLiteral("Bezorging: per post")}));
    QCOMPARE(p.Groups[0].Heading, QStringLiteral("Zonder formaat: 1 afdruk prijs onbekend"));
    QCOMPARE(p.Total, QStringLiteral("Orderwaarde: € 0,00"));
}

void TstOrderOverview::pdfPages_data()
{
    // A4 less the margins is 270 mm high, the foot takes 9, leaving 261. The first page's
    // head is 47 mm (title 14, four lines of details 20, space 6, column captions 7), a later page's 17; a
    // format heading is 8 mm (repeated on a page where the format goes on), a row 6 (16 with
    // thumbnails), the order value 16. So one format's rows go 34 on the first page and 39 on
    // each later one; with thumbnails 12 and 14.
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<int>("pages");
    QTest::newRow("1 row") << 1 << false << 1;
    QTest::newRow("31 rows and the value") << 31 << false << 1;   // 47 + 8 + 186 + 16 = 257
    QTest::newRow("32 rows, the value over") << 32 << false << 2; // 47 + 8 + 192 + 16 = 263
    QTest::newRow("40 rows") << 40 << false << 2;
    QTest::newRow("1000 rows") << 1000 << false << 26; // 34 + 25 * 39 = 1009
    QTest::newRow("38 rows with thumbnails") << 38 << true << 3; // 12 + 14 + 12, then the value: 25 + 192 + 16
    QTest::newRow("40 rows with thumbnails") << 40 << true << 4; // 12 + 14 + 14 fill three pages
}

void TstOrderOverview::pdfPages()
{
    QFETCH(int, rows);
    QFETCH(bool, thumbnails);
    QFETCH(int, pages);
    Order o;
    o.photos(rows);
    const TOrderOverview v = o.overview();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("overzicht.pdf"));
    QString why;
    QVERIFY2(WriteOverviewPdf(v, thumbnails ? TOverviewImages(thumbnail) : TOverviewImages(), pdf, why), qPrintable(why));

    QCOMPARE(pdfPageCount(pdf), pages);
    // Every row once, in the list's order, across the pages; each page numbered.
    int next = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY2(text.contains(TOrderOverview::PageText(page, pages)), qPrintable(text.left(400)));
        static const QRegularExpression name(QStringLiteral("IMG_(\\d{4})x"));
        auto it = name.globalMatch(text);
        while (it.hasNext()) {
            const int n = it.next().captured(1).toInt();
            QCOMPARE(n, next + 1);
            next = n;
        }
        QCOMPARE(text.contains(QStringLiteral("Orderwaarde: € ")), page == pages);
    }
    QCOMPARE(next, rows);
    const QString all = pdfText(pdf);
    QVERIFY(all.contains(v.Total));
    QVERIFY(all.contains(QStringLiteral("Mevr. Anna van der Berg")));
    QVERIFY(all.contains(QStringLiteral("Afhaallocatie: Amstelrade")));
    QVERIFY(all.contains(v.Groups[0].Heading));
    // A format going on past a page says so; the value alone going over does not.
    if (rows > (thumbnails ? 12 : 34))
        QVERIFY(all.contains(v.Groups[0].Heading + QStringLiteral(" (vervolg)")));
}

void TstOrderOverview::preview()
{
    Order o;
    o.photos(25);
    o.photos(20, QStringLiteral("13x18"));
    const TOrderOverview v = o.overview();
    TOverviewPrinting printing;
    int previewPages = -1;
    QImage shot;
    QString title;
    TModal::SetNextHandler([&](QDialog &dlg) {
        title = dlg.windowTitle();
        auto *widget = dlg.findChild<QPrintPreviewWidget *>();
        QVERIFY(widget);
        widget->updatePreview();
        QCoreApplication::processEvents();
        previewPages = widget->pageCount();
        widget->setViewMode(QPrintPreviewWidget::SinglePageView);
        widget->fitInView();
        QCoreApplication::processEvents();
        shot = dlg.grab().toImage();
    });
    printing.Print(nullptr, v, thumbnail);
    QCOMPARE(title, QStringLiteral("Afdrukvoorbeeld - Orderoverzicht"));
    // 45 rows with thumbnails in two formats: 11 on the first page, 14 on each later one.
    QCOMPARE(previewPages, 4);
    QVERIFY(!shot.isNull());
    // For looking at: the preview's first page.
    const QString out = QStringLiteral(KIEKJES_BINARY_DIR "/orderoverzicht-voorbeeld.png");
    QVERIFY(shot.save(out));
    // And the same overview as a PDF (pdftoppm renders its pages).
    const QString pdf = QStringLiteral(KIEKJES_BINARY_DIR "/orderoverzicht-voorbeeld.pdf");
    QString why;
    QVERIFY2(WriteOverviewPdf(v, thumbnail, pdf, why), qPrintable(why));
    QCOMPARE(pdfPageCount(pdf), previewPages);
    qInfo("preview saved as %s and %s", qPrintable(out), qPrintable(pdf));
}

void TstOrderOverview::printerSetup()
{
    // The set-up works on the kept printer: what is chosen there holds for the next print.
    TOverviewPrinting printing;
    QString title;
    TModal::SetNextHandler([&](QDialog &dlg) {
        title = dlg.windowTitle();
        printing.Printer().setPageOrientation(QPageLayout::Landscape);
        dlg.accept();
    });
    QVERIFY(printing.PrinterSetup(nullptr));
    QCOMPARE(title, QStringLiteral("Printerinstellingen"));
    QCOMPARE(printing.Printer().pageLayout().orientation(), QPageLayout::Landscape);
    QVERIFY(!printing.PrinterSetup(nullptr)); // closed without a choice
}

void TstOrderOverview::savePdf()
{
    Order o;
    o.photos(3);
    // The longest texts of their columns, with thumbnails taking room: written whole.
    o.items[1].Kwaliteit = 2;
    o.items[1].Afwerking = AfwerkingSepia;
    const TOrderOverview v = o.overview();
    TOverviewPrinting printing;
    QTemporaryDir dir;

    // Cancelled: nothing written, nothing said.
    TFileDialog::setNextFileName(QString());
    QVERIFY(!printing.SavePdf(nullptr, v, {}, QStringLiteral("kerst.pdf")));
    QVERIFY(TMessageBox::shownTexts().isEmpty());

    // A folder that is not there: the reason is shown; an earlier file is never half replaced.
    const QString bad = dir.filePath(QStringLiteral("geen/map/kerst.pdf"));
    TFileDialog::setNextFileName(bad);
    QVERIFY(!printing.SavePdf(nullptr, v, {}, QStringLiteral("kerst.pdf")));
    QCOMPARE(TMessageBox::shownTexts().size(), 1);
    QVERIFY(TMessageBox::shownTexts()[0].startsWith(QStringLiteral("Het orderoverzicht kon niet worden opgeslagen als \"")
                                                    + bad + QStringLiteral("\":\r")));

    const QString good = dir.filePath(QStringLiteral("kerst.pdf"));
    QFile old(good);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("oud");
    old.close();
    TFileDialog::setNextFileName(good);
    QVERIFY(printing.SavePdf(nullptr, v, thumbnail, QStringLiteral("kerst.pdf")));
    QCOMPARE(pdfPageCount(good), 1);
    const QString text = pdfText(good);
    for (const char *whole : {"IMG_0003x", "Aanvaardbaar", "Bruintoon", "Afwerking", "Kwaliteit", "Aantal"})
        QVERIFY2(text.contains(QLatin1String(whole)), whole);
}

QTEST_MAIN(TstOrderOverview)
#include "tst_orderoverview.moc"
