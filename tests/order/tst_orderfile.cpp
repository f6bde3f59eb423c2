/*
 * Checks the order file format, its loader and saver, and the text export, against 816-byte
 * records built by hand here instead of through the item's own writer. Each file is one header
 * record followed by one record per item. init() gives every test and data row a fresh folder, a
 * scripted prompter and a recording progress, all reached through m_hooks. StubRater stands in for
 * the print catalogue and counts how many loaded items get rated again.
 */
#include "app/AnsiString.h"
#include "app/Bytes.h"
#include "app/Errors.h"
#include "order/Exporteren.h"
#include "order/PrintRater.h"
#include "order/UOrderFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestHooks.h"

namespace {


// A catalogue of two formats and a rating that counts its calls.
struct StubRater : IPrintRater {
    // Counted per Rate call, so a test can tell which loaded items were rated again and which kept
    // their stored values.
    int rated = 0;
    // Only "10 x 15" (a fixed 10 by 15) and "Panorama" (long side 0, third member false) are
    // found, letter case aside, so "10 X 15" also matches; any other name, such as "13 x 13",
    // counts as a format outside the catalogue.
    bool FindFormat(const QString &name, TFormatDims &dims) const override
    {
        if (name.compare(QLatin1String("10 x 15"), Qt::CaseInsensitive) == 0) {
            dims = {10.0, 15.0, true};
            return true;
        }
        if (name.compare(QLatin1String("Panorama"), Qt::CaseInsensitive) == 0) {
            dims = {10.0, 0.0, false};
            return true;
        }
        return false;
    }
    TRating Rate(const QString &, double lengte, double) override
    {
        ++rated;
        // Always level 1; a length below 1, as the Panorama row's 0.0, comes back as 30, while any
        // other length comes back unchanged, so 15 stays 15.
        return {1, lengte < 1.0 ? 30.0 : lengte, 0};
    }
    // Accepts every photo, so no item is dropped by the photo check itself.
    TPhotoCheck CheckPhoto(const QString &, const TFormatDims *) override { return {true, {}, {}}; }
    QString ErrorText(int code) const override { return QStringLiteral("fout %1").arg(code); }
};

// A record written straight from the item table, without TOrderItem's own writer.
QByteArray handItem(const QByteArray &bestand, const QByteArray &formaat, quint8 afwerking, quint8 glans,
                    quint16 aantal, quint8 kwaliteit, qint64 prijsRaw, double lengte, qint64 grootte)
{
    // Layout: short strings at 0 (Naam), 256 (Bestand) and 513 (Formaat), each a length byte and
    // up to 255 characters. Then Afwerking at 769, Glans at 770, Aantal at 772, Kwaliteit at 774,
    // Prijs at 776, Lengte at 792 and Grootte at 800, all little-endian. Bytes 771, 775 and 784 to
    // 791 stay zero, and toRecord has to match them too.
    QByteArray r(816, '\0');
    auto *p = bytes::u(r.data());
    p[0] = 3;
    std::memcpy(p + 1, "old", 3); // Naam: ignored by the loader
    // The length is stored in one byte and each field holds 256 bytes, so callers keep bestand and
    // formaat to 255 bytes at most.
    p[256] = quint8(bestand.size());
    std::memcpy(p + 257, bestand.constData(), size_t(bestand.size()));
    p[513] = quint8(formaat.size());
    std::memcpy(p + 514, formaat.constData(), size_t(formaat.size()));
    p[769] = afwerking;
    p[770] = glans;
    bytes::putU16LE(p + 772, aantal);
    p[774] = kwaliteit;
    bytes::putI64LE(p + 776, prijsRaw);
    bytes::putF64LE(p + 792, lengte);
    bytes::putI64LE(p + 800, grootte);
    p[808] = 0;
    return r;
}

QByteArray handHeader(const QByteArray &versie, const QByteArray &penf = "09122008-", qint32 reserve = 0)
{
    // A header has the same 816-byte size as an item: Versie as a short string at 513 (four
    // characters fit before 518), the catalogue version at 518 (nine characters fit before 528)
    // and the 32-bit reserve at 528.
    QByteArray r(816, '\0');
    auto *p = bytes::u(r.data());
    p[513] = quint8(versie.size());
    std::memcpy(p + 514, versie.constData(), size_t(versie.size()));
    p[518] = quint8(penf.size());
    std::memcpy(p + 519, penf.constData(), size_t(penf.size()));
    bytes::putI32LE(p + 528, reserve);
    return r;
}

// QVERIFY and QCOMPARE record a failure and return from this helper only; the calling test keeps
// running.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives empty bytes, so comparisons against it fail instead of
    // throwing.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

class TestOrderFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void itemRecordMatchesTable();
    void versionCheck_data();
    void versionCheck();
    void versionCheckCopiesHeader();
    void emptyOrderIsHeaderOnly();
    void loadRechecksPhotos();
    void missingPhotoQuestion_data();
    void missingPhotoQuestion();
    void damagedFiles_data();
    void damagedFiles();
    void progressOfOneItem();
    void largestOrder();
    void failedSaveKeepsPreviousFile();
    void failedSaveAsKeepsFileName();
    void exportBytes();
    void exportSeparators_data();
    void exportSeparators();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Recreated in init, so each data row starts in an empty folder; entryList checks rely on
    // this.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
    RecordingProgress m_progress;
    TOperationHooks m_hooks;
};

void TestOrderFile::init()
{
    // QtTest runs init before every test function and every data row, so prompter answers,
    // recorded messages and progress never carry over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompter = ScriptedPrompter();
    m_progress = RecordingProgress();
    // The hooks point at the member prompter and progress, and those are reassigned in place, so
    // the pointers stay valid for the whole test.
    m_hooks = TOperationHooks{&m_prompter, &m_progress, {}};
}

void TestOrderFile::itemRecordMatchesTable()
{
    // The byte \xEB comes back as "ë", so record strings are read one byte per character.
    const QByteArray hand = handItem("/foto's/Zo\xEB.jpg", "10 x 15", 2, 1, 12, 3, 34800, 15.0, 123456789);
    const TOrderItem item = TOrderItem::fromRecord(bytes::u(hand.constData()));
    QCOMPARE(item.Bestand, QStringLiteral("/foto's/Zoë.jpg"));
    QCOMPARE(item.Formaat, QStringLiteral("10 x 15"));
    QCOMPARE(item.Afwerking, TAfwerking(2));
    QCOMPARE(item.Glans, quint8(1));
    QCOMPARE(item.Aantal, quint16(12));
    QCOMPARE(item.Kwaliteit, TQuality(3));
    QCOMPARE(item.Prijs.raw(), qint64(34800));
    QCOMPARE(item.Lengte, 15.0);
    QCOMPARE(item.Grootte, qint64(123456789));
    // Writing the same fields gives the table's bytes again.
    TOrderItem copy = item;
    // fromRecord ignores the stored Naam, so the copy has to get "old" back before its bytes can
    // equal the hand-built record.
    copy.Naam = QStringLiteral("old");
    QCOMPARE(copy.toRecord(), hand);
}

void TestOrderFile::versionCheck_data()
{
    QTest::addColumn<QByteArray>("headerVersie");
    QTest::addColumn<bool>("accepted");
    // Rows with a header version of "1.6.", "1.5.", "0.X" or empty are accepted; "1.7." and "2"
    // are refused.
    QTest::newRow("1.6.") << QByteArray("1.6.") << true;
    QTest::newRow("1.5.") << QByteArray("1.5.") << true;
    QTest::newRow("1.7.") << QByteArray("1.7.") << false;
    QTest::newRow("0.X") << QByteArray("0.X") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("2") << QByteArray("2") << false;
}

void TestOrderFile::versionCheck()
{
    QFETCH(QByteArray, headerVersie);
    QFETCH(bool, accepted);
    writeFile(path("a.obn"), handHeader(headerVersie));
    TOrderFile of;
    // Only the file name matters here; the check reads the header from that file on disk.
    of.SetOrderFileHeader(path("a.obn"), QString(), QString(), 0);
    QCOMPARE(of.CheckOrderFileVersion(OrderFileVersion()), accepted);
}

void TestOrderFile::versionCheckCopiesHeader()
{
    writeFile(path("a.obn"), handHeader("1.5.", "01012009-", 77));
    TOrderFile of;
    // The version and catalogue version given here are replaced by those read from the file, as
    // the next comparisons show.
    of.SetOrderFileHeader(path("a.obn"), QStringLiteral("1.6.1.5"), QStringLiteral("09122008-03"), 0);
    QVERIFY(of.CheckOrderFileVersion(OrderFileVersion()));
    QCOMPARE(of.HeaderVersie(), QStringLiteral("1.5."));
    QCOMPARE(of.HeaderPenFVersie(), QStringLiteral("01012009-"));
    QCOMPARE(of.HeaderReserve(), 77);
    // A plain save writes the opened header back unchanged.
    QVERIFY(of.SaveOrderFile(QString(), {}, m_hooks));
    QCOMPARE(readFile(path("a.obn")), handHeader("1.5.", "01012009-", 77));

    TOrderFile missing;
    missing.SetOrderFileHeader(path("none.obn"), QString(), QString(), 0);
    QVERIFY(!missing.CheckOrderFileVersion(OrderFileVersion()));
    // One byte short of a header fails just like a missing file.
    writeFile(path("short.obn"), QByteArray(815, '\0'));
    missing.SetOrderFileHeader(path("short.obn"), QString(), QString(), 0);
    QVERIFY(!missing.CheckOrderFileVersion(OrderFileVersion()));
}

void TestOrderFile::emptyOrderIsHeaderOnly()
{
    TOrderFile of;
    QVERIFY(of.SaveOrderAs(path("leeg.obn"), QStringLiteral("09122008-03"), {}, m_hooks));
    // The version is cut to four characters and the catalogue version to nine.
    QCOMPARE(readFile(path("leeg.obn")), handHeader("1.6.", "09122008-", 0));
    QList<TOrderItem> items;
    StubRater rater;
    QVERIFY(of.LoadOrderFile(path("leeg.obn"), OrderFileVersion(), items, rater, true, m_hooks));
    QVERIFY(items.isEmpty());
}

void TestOrderFile::loadRechecksPhotos()
{
    // Sizes are 1000, 2000, 2000 and 1001 bytes against a stored Grootte of 1000, so only the
    // first photo counts as unchanged.
    const QByteArray photo(1000, 'x');
    writeFile(path("same.jpg"), photo);
    writeFile(path("grown.jpg"), photo + photo);
    writeFile(path("grown-gone.jpg"), photo + photo);
    writeFile(path("pano.jpg"), photo + "y");
    const QByteArray file = handHeader("1.6.")
        // unchanged size: keeps a format that left the catalogue and its stored level
        + handItem(path("same.jpg").toLocal8Bit(), "13 x 13", 1, 0, 4, 2, 11600, 13.0, 1000)
        // grown: rated again for its fixed length
        + handItem(path("grown.jpg").toLocal8Bit(), "10 X 15", 0, 1, 1, 4, 2900, 0.0, 1000)
        // grown and its format left the catalogue: empty format, "Onbekend"
        + handItem(path("grown-gone.jpg").toLocal8Bit(), "13 x 13", 0, 1, 1, 0, 2900, 13.0, 1000)
        // grown, dynamic length: the rating writes the long side back
        + handItem(path("pano.jpg").toLocal8Bit(), "Panorama", 0, 1, 1, 0, 2900, 0.0, 1000)
        // a quality level past the table: dropped silently
        + handItem(path("same.jpg").toLocal8Bit(), "10 x 15", 0, 1, 1, 6, 2900, 15.0, 1000);
    writeFile(path("order.obn"), file);

    TOrderFile of;
    StubRater rater;
    QList<TOrderItem> items;
    QVERIFY(of.LoadOrderFile(path("order.obn"), OrderFileVersion(), items, rater, false, m_hooks));
    // Five records give four items once the level-6 one is gone; only grown.jpg and pano.jpg are
    // rated, because grown-gone's "13 x 13" is not found and so is not rated.
    QCOMPARE(items.size(), 4);
    QCOMPARE(rater.rated, 2);
    QVERIFY(m_prompter.messages.isEmpty());

    // The name comes from the photo's file name without extension, not from the stored "old".
    QCOMPARE(items[0].Naam, QStringLiteral("same"));
    QCOMPARE(items[0].Formaat, QStringLiteral("13 x 13"));
    QCOMPARE(items[0].Kwaliteit, TQuality(2));
    QCOMPARE(items[0].Grootte, qint64(1000));
    QCOMPARE(items[0].Prijs.raw(), qint64(11600));
    // Columns are Aantal, Formaat, Glans 0 as "Mat", Afwerking 1 as "Z/W", level 2 as
    // "Aanvaardbaar", and a Prijs of 11600 raw shown as 1,16, so 10000 raw is one unit.
    QCOMPARE(items[0].RowTexts(), (QStringList{"4", "13 x 13", "Mat", "Z/W", "Aanvaardbaar", "1,16"}));

    QCOMPARE(items[1].Grootte, qint64(2000));
    QCOMPARE(items[1].Kwaliteit, TQuality(1));
    QCOMPARE(items[1].Lengte, 15.0);

    // The format is emptied because it is not in the catalogue and the photo changed size.
    QCOMPARE(items[2].Formaat, QString());
    QCOMPARE(items[2].Kwaliteit, QualityUnknown);
    QCOMPARE(items[2].RowTexts().at(4), QStringLiteral("Onbekend"));

    // The rating got length 0 for Panorama and the stub answered 30.
    QCOMPARE(items[3].Lengte, 30.0);
}

void TestOrderFile::missingPhotoQuestion_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("itemsAfter");
    // Yes keeps loading past the missing photo and drops it; No stops with only the item read
    // before it.
    QTest::newRow("Yes drops the photo") << false << true << true << 2;
    QTest::newRow("No stops loading") << false << false << false << 1;
    // A folder where the photo was is no photo either: the same question.
    QTest::newRow("a folder, Yes") << true << true << true << 2;
    QTest::newRow("a folder, No") << true << false << false << 1;
}

void TestOrderFile::missingPhotoQuestion()
{
    QFETCH(bool, folder);
    QFETCH(bool, answer);
    QFETCH(bool, result);
    QFETCH(int, itemsAfter);
    writeFile(path("a.jpg"), "abc");
    if (folder)
        QVERIFY(QDir().mkdir(path("weg.jpg")));
    // The missing photo sits between two good ones, so itemsAfter tells whether loading went on
    // after the question.
    const QByteArray file = handHeader("1.6.") + handItem(path("a.jpg").toLocal8Bit(), "10 x 15", 0, 1, 1, 0, 0, 15, 3)
        + handItem(path("weg.jpg").toLocal8Bit(), "10 x 15", 0, 1, 1, 0, 0, 15, 3)
        + handItem(path("a.jpg").toLocal8Bit(), "10 x 15", 0, 1, 1, 0, 0, 15, 3);
    writeFile(path("order.obn"), file);
    m_prompter.answers = {answer};
    TOrderFile of;
    StubRater rater;
    QList<TOrderItem> items;
    QCOMPARE(of.LoadOrderFile(path("order.obn"), OrderFileVersion(), items, rater, true, m_hooks), result);
    QCOMPARE(items.size(), itemsAfter);
    QCOMPARE(m_prompter.questions,
             QStringList{QStringLiteral("Bestand \"%1\" kan niet gevonden worden!\rDoorgaan?").arg(path("weg.jpg"))});
    // The progress is closed whether loading finished or stopped.
    QVERIFY(!m_progress.IsShowing());
}

void TestOrderFile::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("items");
    const QByteArray good = handHeader("1.6.");
    QTest::newRow("0-byte file") << QByteArray() << false << 0;
    QTest::newRow("header only") << good << true << 0;
    QTest::newRow("trailing partial record ignored") << good + QByteArray(400, 'z') << true << 0;
    // Length bytes of 255 followed by garbage: the path is cut to its field, no such photo.
    QByteArray garbage(816, char(0xFF));
    // The path field reads as 255 bytes of 0xFF, no such photo exists, the queued Yes answers the
    // question and the item is dropped.
    QTest::newRow("length byte 255 and garbage") << good + garbage << true << 0;
    QByteArray zeroes(816, '\0');
    QTest::newRow("empty path") << good + zeroes << true << 0;
}

void TestOrderFile::damagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(int, items);
    writeFile(path("damaged.obn"), content);
    // Enough Yes answers are queued for any question a damaged record may raise.
    m_prompter.answers = {true, true, true};
    TOrderFile of;
    StubRater rater;
    QList<TOrderItem> list;
    QCOMPARE(of.LoadOrderFile(path("damaged.obn"), OrderFileVersion(), list, rater, true, m_hooks), result);
    QCOMPARE(list.size(), items);
}

void TestOrderFile::progressOfOneItem()
{
    writeFile(path("a.jpg"), "abc");
    writeFile(path("one.obn"), handHeader("1.6.") + handItem(path("a.jpg").toLocal8Bit(), "10 x 15", 0, 1, 1, 0, 0, 15, 3));
    TOrderFile of;
    StubRater rater;
    QList<TOrderItem> list;
    QVERIFY(of.LoadOrderFile(path("one.obn"), OrderFileVersion(), list, rater, true, m_hooks));
    // The whole sequence of positions and texts for one item is fixed here, so any change to the
    // steps or wording shows up.
    QCOMPARE(m_progress.positions, (QList<int>{0, 5, 1, 990, 1000}));
    QCOMPARE(m_progress.texts,
             (QStringList{"Laden van orderbestand\rControleren van de versie", "Laden van orderbestand",
                          "Laden van orderbestand\r0 van 1", "Laden van orderbestand\r1 van 1 geladen",
                          "Laden van orderbestand voltooid"}));
    QVERIFY(!m_progress.IsShowing());
}

void TestOrderFile::largestOrder()
{
    writeFile(path("a.jpg"), "abc");
    TOrderItem item;
    item.Bestand = path("a.jpg");
    item.Naam = QStringLiteral("a");
    item.Formaat = QStringLiteral("10 x 15");
    item.Kwaliteit = 0;
    item.Grootte = 3;
    // Every item's Grootte of 3 matches the 3-byte a.jpg, so none is rated again on loading, as
    // rated == 0 checks.
    QList<TOrderItem> items(TOrderFile::MaxItems, item);
    items.last().Aantal = 7;
    TOrderFile of;
    QVERIFY(of.SaveOrderAs(path("big.obn"), QStringLiteral("09122008-03"), items, m_hooks));
    // MaxItems records plus one header record.
    QCOMPARE(QFileInfo(path("big.obn")).size(), qint64(816) * (TOrderFile::MaxItems + 1));
    QList<TOrderItem> loaded;
    StubRater rater;
    QVERIFY(of.LoadOrderFile(path("big.obn"), OrderFileVersion(), loaded, rater, true, m_hooks));
    QCOMPARE(loaded.size(), TOrderFile::MaxItems);
    QCOMPARE(loaded.last().Aantal, quint16(7));
    QCOMPARE(rater.rated, 0);
}

void TestOrderFile::failedSaveKeepsPreviousFile()
{
    TOrderItem item;
    item.Bestand = QStringLiteral("/x.jpg");
    TOrderFile of;
    QVERIFY(of.SaveOrderAs(path("keep.obn"), QStringLiteral("09122008-03"), {item}, m_hooks));
    const QByteArray before = readFile(path("keep.obn"));
    // One item more than a file can hold: the save fails after it has started writing.
    QList<TOrderItem> tooMany(TOrderFile::MaxItems + 1, item);
    // SaveOrderFile reports this case through one message and returns false; the checks below show
    // the earlier file unchanged and no other file left in the folder.
    QVERIFY(!of.SaveOrderFile(QString(), tooMany, m_hooks));
    QCOMPARE(m_prompter.messages.size(), 1);
    QVERIFY(m_prompter.messages[0].startsWith(QStringLiteral("De volgende fout is opgetreden:\r")));
    QCOMPARE(readFile(path("keep.obn")), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"keep.obn"});
    // A folder that does not exist cannot take the file at all: the error reaches the caller.
    QVERIFY_THROWS_EXCEPTION(EInOutError, of.SaveOrderFile(path("nope/x.obn"), {}, m_hooks));
}

void TestOrderFile::failedSaveAsKeepsFileName()
{
    TOrderFile of;
    QVERIFY(of.SaveOrderAs(path("first.obn"), QStringLiteral("09122008-03"), {}, m_hooks));
    TOrderItem item;
    QList<TOrderItem> tooMany(TOrderFile::MaxItems + 1, item);
    QVERIFY(!of.SaveOrderAs(path("second.obn"), QStringLiteral("01012010-01"), tooMany, m_hooks));
    // A failed save-as keeps the earlier file name and catalogue version and creates no second
    // file; the thrown error below leaves the name as it was too.
    QCOMPARE(of.OrderFileName(), path("first.obn"));
    QCOMPARE(of.HeaderPenFVersie(), QStringLiteral("09122008-"));
    QVERIFY(!QFile::exists(path("second.obn")));
    QVERIFY_THROWS_EXCEPTION(EInOutError, of.SaveOrderAs(path("nope/x.obn"), QString(), {}, m_hooks));
    QCOMPARE(of.OrderFileName(), path("first.obn"));
}

void TestOrderFile::exportBytes()
{
    TOrderItem a;
    a.Naam = QStringLiteral("Zoë");
    a.Bestand = QStringLiteral("/home/k/Zoë.jpg");
    a.Formaat = QStringLiteral("10 x 15");
    a.Aantal = 2;
    a.Glans = 0;
    a.Afwerking = 2;
    a.Kwaliteit = 0;
    a.Prijs = TCurrency::fromRaw(5800);
    // The header line ends with a separator and CRLF even without items; the row writes ë as the
    // single byte \xEB and a Prijs of 5800 raw as 0,58.
    QCOMPARE(ExportOrderBytes(QStringLiteral(";"), {}),
             QByteArray("Naam;Bestandslocatie;Aantal;Formaat;G/M;Kl/ZW/Se;Kwaliteit;Prijs;\r\n"));
    QCOMPARE(ExportOrderBytes(QStringLiteral(";"), {a}),
             QByteArray("Naam;Bestandslocatie;Aantal;Formaat;G/M;Kl/ZW/Se;Kwaliteit;Prijs;\r\n"
                        "Zo\xEB;/home/k/Zo\xEB.jpg;2;10 x 15;Mat;Sepia;Uitstekend;0,58;\r\n"));
    QVERIFY(ExportOrderText(path("e.txt"), QStringLiteral("|"), {a}, m_hooks));
    QVERIFY(readFile(path("e.txt")).endsWith("Zo\xEB|/home/k/Zo\xEB.jpg|2|10 x 15|Mat|Sepia|Uitstekend|0,58|\r\n"));
    // Unlike saving an order to a folder that does not exist, export returns false and shows one
    // message instead of throwing.
    QVERIFY(!ExportOrderText(path("nope/e.txt"), QStringLiteral(";"), {a}, m_hooks));
    QCOMPARE(m_prompter.messages.size(), 1);
    QVERIFY(m_prompter.messages[0].startsWith(QStringLiteral("Er is een fout opgetreden:\r")));
}

void TestOrderFile::exportSeparators_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("fieldsInRow");
    // The header has 8 fields; the comma inside "1,17" and the space inside a name are not escaped.
    QTest::newRow("Puntkomma") << 0 << "" << ";" << 8;
    QTest::newRow("Komma") << 1 << "" << "," << 9;
    QTest::newRow("Spatie") << 2 << "" << " " << 10;
    // For choice 3 the separator is the first character of the own text, "|x" giving "|".
    QTest::newRow("Anders |") << 3 << "|x" << "|" << 8;
}

void TestOrderFile::exportSeparators()
{
    QFETCH(int, choice);
    QFETCH(QString, own);
    QFETCH(QString, separator);
    QFETCH(int, fieldsInRow);
    QCOMPARE(ExportSeparator(choice, own), separator);
    TOrderItem a;
    a.Naam = QStringLiteral("mijn foto");
    a.Bestand = QStringLiteral("/f/mijn foto.jpg");
    a.Formaat = QStringLiteral("10x15");
    a.Kwaliteit = 1;
    a.Prijs = TCurrency::fromRaw(11700);
    // Splitting on '\n' gives the header, the row with its trailing '\r' and an empty piece after
    // the last line end.
    const QList<QByteArray> lines = ExportOrderBytes(separator, {a}).split('\n');
    QCOMPARE(lines.size(), 3);
    // Eight fields, each followed by the separator, give 8. The comma in 1,17 adds one for "," and
    // the two spaces in the name and path add two for " ", giving 9 and 10.
    QCOMPARE(lines[1].count(separator.toLatin1()), fieldsInRow);
}

QTEST_GUILESS_MAIN(TestOrderFile)
#include "tst_orderfile.moc"
