// The upload container against records built by hand from the record tables.
#include "app/DateTime.h"
#include "app/Errors.h"
#include "catalogue/UPenF.h"
#include "lab/UMailFile.h"
#include "order/TOrderItem.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {
// A record of 1632 zero bytes with its kind.
QByteArray record(int kind)
{
    // Every record of the container is 1632 bytes whatever its kind, so expected containers are
    // concatenations of these and their sizes are multiples of 1632.
    QByteArray r(1632, '\0');
    // Byte 0 holds the kind, as the builders below use it: 0 header, 1 customer, 2 file, 3 entry.
    r[0] = char(kind);
    return r;
}
// Writes a length-prefixed string: a count byte at offset, then the bytes right after it. The
// caller keeps the text inside the record and within the 255 a count byte can hold. For example,
// the 38-byte mark at offset 4 puts 38 at byte 4 and the text at bytes 5 to 42, which
// freshContainer reads back.
void text(QByteArray &r, int offset, const QByteArray &chars)
{
    r[offset] = char(chars.size());
    std::memcpy(r.data() + offset + 1, chars.constData(), size_t(chars.size()));
}
// A 16-bit value written low byte first: 1234 (0x04D2) becomes 0xD2, then 0x04.
void u16(QByteArray &r, int offset, int v)
{
    r[offset] = char(v & 0xFF);
    r[offset + 1] = char((v >> 8) & 0xFF);
}
// Copies the double's IEEE 754 bits into an integer and writes them low byte first, which gives
// the little-endian layout on any host byte order.
void f64(QByteArray &r, int offset, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        r[offset + i] = char((bits >> (8 * i)) & 0xFF);
}
// A little-endian 32-bit value. The unsigned cast makes the shifts well defined, so a negative
// number goes out as its two's complement bytes.
void i32(QByteArray &r, int offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[offset + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}
// The marker the header carries at offset 4. A container whose marker differs is rejected, as the
// wrong-mark row of parseDamaged shows.
const QByteArray Mark = "{E7A8782D-735B-4159-8BC8-0783C20BBE9E}";

// Header layout as the tests expect it: marker at 4, order date as a double at 48, order number at
// 56, catalogue date at 64, catalogue edition at 72 and file count at 74. Byte 76 stays zero here
// and is set in sentFlags. The defaults describe a container with no catalogue and no order
// number.
QByteArray header(double orderDate, int files, int orderNumber = 0, double catDate = 0, int edition = 0)
{
    QByteArray h = record(0);
    text(h, 4, Mark);
    f64(h, 48, orderDate);
    i32(h, 56, orderNumber);
    f64(h, 64, catDate);
    h[72] = char(edition);
    u16(h, 74, files);
    return h;
}
// File record layout: the path at 4 (a count byte plus up to 255 bytes, ending before 260), the
// file number at 260, the number of entry records that follow it at 262 and the sent flag at 264.
QByteArray fileRecord(const QByteArray &path, int number, int entries, int sent = 0)
{
    QByteArray f = record(2);
    text(f, 4, path);
    u16(f, 260, number);
    u16(f, 262, entries);
    f[264] = char(sent);
    return f;
}
// Entry record layout: quantity at 4, format text at 6, then the gloss and finish bytes at 262 and
// 263. An entry belongs to the nearest file record before it.
QByteArray entry(int aantal, const QByteArray &formaat, int glans, int afwerking)
{
    QByteArray e = record(3);
    u16(e, 4, aantal);
    text(e, 6, formaat);
    e[262] = char(glans);
    e[263] = char(afwerking);
    return e;
}
// Builds an order item with the same defaults (gloss 1, finish 0) that the entry(…, 1, 0)
// expectations assume.
TOrderItem item(const QString &path, uint16_t aantal, const QString &formaat, uint8_t glans = 1, TAfwerking af = 0)
{
    TOrderItem i;
    i.Bestand = path;
    i.Aantal = aantal;
    i.Formaat = formaat;
    i.Glans = glans;
    i.Afwerking = af;
    return i;
}
// A fixed clock value that init installs, so the order date the container stamps into its header
// equals the one header(Now, …) writes.
constexpr double Now = 40015.5;
} // namespace

class TstMailFile : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and cleanup after it. Every test therefore sees
    // the fixed clock, and the empty function passed in cleanup keeps it from leaking into later
    // tests.
    void init() { datetime::setClockForTesting([] { return Now; }); }
    void cleanup() { datetime::setClockForTesting({}); }
    void freshContainer();
    void catalogueStamp();
    void customerRecord();
    void fastServiceIsCollected();
    void twoItemsThenOther();
    void insertBehindLastEntry();
    void pathsAsTheFileSystemNamesThem();
    void removeThenNumber();
    void fileNameBounds();
    void sentFlags();
    void unknownPath();
    void saveToFileAtomic();
    void numberRange();
    void parseValid();
    void parseDamaged_data();
    void parseDamaged();
};

void TstMailFile::freshContainer()
{
    TMailFile m(QStringLiteral("OrderFile"));
    const QByteArray bytes = m.toBytes();
    // A header plus an empty customer record gives 2 × 1632 = 3264 bytes, with no file records.
    QCOMPARE(bytes.size(), 3264);
    QCOMPARE(bytes.at(0), '\0');
    QCOMPARE(bytes.at(4), char(38));
    QCOMPARE(bytes.mid(5, 38), Mark);
    // Byte 1632 is the kind byte of the second record, which is the customer record.
    QCOMPARE(bytes.at(1632), '\1');
    QCOMPARE(bytes, header(Now, 0) + record(1));
    QCOMPARE(m.OrderNumber(), 0);
    // With no files at all, AllSent is false, not true.
    QVERIFY(!m.AllSent());
}

void TstMailFile::catalogueStamp()
{
    // The catalogue's date (40100.25) and edition (7) are copied into the header at offsets 64 and
    // 72.
    const TPenFFile catalogue(QStringLiteral("PenF.dat"), 40100.25, 7);
    TMailFile m(QString(), &catalogue);
    m.SetOrderNumber(1234);
    QCOMPARE(m.toBytes(), header(Now, 0, 1234, 40100.25, 7) + record(1));
    // The cast gives the null pointer the catalogue pointer type. With no catalogue, both header
    // fields stay zero.
    TMailFile none(QString(), static_cast<const TPenFFile *>(nullptr));
    QCOMPARE(none.toBytes(), header(Now, 0) + record(1));
}

void TstMailFile::customerRecord()
{
    TKlantGegevens k;
    k.Titel = QStringLiteral("Mevr.");
    k.Voornaam = QStringLiteral("Anna");
    k.Tussenvoegsel = QStringLiteral("van");
    k.Achternaam = QStringLiteral("Dijk");
    k.Straat = QStringLiteral("Dorpsstraat");
    k.Nummer = QStringLiteral("12a");
    k.PcCijfers = 1234;
    k.PcLetters = QStringLiteral("AB");
    k.Plaats = QStringLiteral("Zaandam");
    k.Telefoon = QStringLiteral("0612345678");
    k.Email = QStringLiteral("anna@voorbeeld.nl");
    k.Versturen = true;
    k.Snelservice = false;
    k.Afhaallocatie = QStringLiteral("Café");
    k.Titel = QString(12, 'T'); // cut to 10
    TMailFile m{QString()};
    m.SetCustomer(k);
    // Offsets of the customer record. The gaps between offsets fix each text's room. The title at
    // 4 has a count byte and ten characters before 15. The infix at 271 has twenty before 292. The
    // house number at 804 has twenty-one before 826.
    QByteArray c = record(1);
    text(c, 4, QByteArray(10, 'T'));
    text(c, 15, "Anna");
    text(c, 271, "van");
    text(c, 292, "Dijk");
    text(c, 548, "Dorpsstraat");
    text(c, 804, "12a");
    // The postcode digits are stored as a 16-bit number; the letters follow as text.
    u16(c, 826, 1234);
    text(c, 828, "AB");
    text(c, 831, "Zaandam");
    text(c, 1087, "0612345678");
    text(c, 1108, "anna@voorbeeld.nl");
    // The send flag is at 1364 and the fast-service flag at 1365, one byte each.
    c[1364] = 1;
    c[1365] = 0;
    // The pickup location is stored in Latin-1, with é as the single byte 0xE9, and PickupLocation
    // turns it back into "Café".
    text(c, 1366, "Caf\xE9");
    // Without files the container is only header plus customer, so everything from byte 1632 on is
    // the customer record.
    QCOMPARE(m.toBytes().mid(1632), c);
    QCOMPARE(m.PickupLocation(), QStringLiteral("Café"));
    QCOMPARE(m.Customer().Achternaam, QStringLiteral("Dijk"));
}

void TstMailFile::fastServiceIsCollected()
{
    TKlantGegevens k;
    k.Versturen = true;
    k.Snelservice = true;
    TMailFile m{QString()};
    m.SetCustomer(k);
    const QByteArray b = m.toBytes();
    // Although Versturen was set, fast service makes the stored send flag 0 and the fast-service
    // flag 1.
    QCOMPARE(b.at(1632 + 1364), '\0');
    QCOMPARE(b.at(1632 + 1365), '\1');
}

void TstMailFile::twoItemsThenOther()
{
    TMailFile m{QString()};
    // AddOrderItem returns the photo's file number. The second item for the same path reuses
    // number 1 and only adds an entry.
    QCOMPARE(m.AddOrderItem(item("C:\\foto\\a.jpg", 2, "10x15")), uint16_t(1));
    QCOMPARE(m.AddOrderItem(item("C:\\foto\\a.jpg", 1, "13x18", 0, 1)), uint16_t(1));
    QCOMPARE(m.AddOrderItem(item("C:\\foto\\b.jpg", 3, "10x15", 1, 2)), uint16_t(2));
    QCOMPARE(m.FileCount(), uint16_t(2));
    // Each file record counts its own entries (2 for a.jpg, 1 for b.jpg), and the header counts
    // the file records (2).
    const QByteArray expected = header(Now, 2) + record(1) + fileRecord("C:\\foto\\a.jpg", 1, 2)
        + entry(2, "10x15", 1, 0) + entry(1, "13x18", 0, 1) + fileRecord("C:\\foto\\b.jpg", 2, 1)
        + entry(3, "10x15", 1, 2);
    QCOMPARE(m.toBytes(), expected);
    // Header, customer, two file records and three entries make 7 records.
    QCOMPARE(m.RecordCount(), 7);
}

void TstMailFile::insertBehindLastEntry()
{
    TMailFile m{QString()};
    m.AddOrderItem(item("a", 1, "F1"));
    m.AddOrderItem(item("b", 1, "F2"));
    // A new entry for a known path goes right after that file's last entry and before the next
    // file record, so entries stay grouped under their file.
    QCOMPARE(m.AddOrderItem(item("a", 5, "F3")), uint16_t(1));
    const QByteArray expected = header(Now, 2) + record(1) + fileRecord("a", 1, 2) + entry(1, "F1", 1, 0)
        + entry(5, "F3", 1, 0) + fileRecord("b", 2, 1) + entry(1, "F2", 1, 0);
    QCOMPARE(m.toBytes(), expected);
}

void TstMailFile::pathsAsTheFileSystemNamesThem()
{
    // Letter case counts: IMG_1.JPG and img_1.jpg are two photos with their own numbers.
    QTemporaryDir dir;
    const QString upper = dir.filePath(QStringLiteral("IMG_1.JPG"));
    const QString lower = dir.filePath(QStringLiteral("img_1.jpg"));
    // The files must exist so their paths can be resolved on disk; each gets its own content.
    for (const QString &path : {upper, lower}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(path.toUtf8());
    }
    TMailFile m{QString()};
    QCOMPARE(m.AddOrderItem(item(upper, 1, "F1")), uint16_t(1));
    QCOMPARE(m.AddOrderItem(item(lower, 2, "F2")), uint16_t(2));
    QCOMPARE(m.FileCount(), uint16_t(2));
    QCOMPARE(m.FileNumber(upper), uint16_t(1));
    QCOMPARE(m.FileNumber(lower), uint16_t(2));
    // A third spelling matches neither file, and no file of that name was made, so the lookup
    // gives 0, the result for "not found".
    QCOMPARE(m.FileNumber(dir.filePath(QStringLiteral("Img_1.jpg"))), uint16_t(0));

    // One file under another path (a "./" in it, a link to it) is still the one photo.
    const QString dotted = dir.path() + QStringLiteral("/./IMG_1.JPG");
    const QString link = dir.filePath(QStringLiteral("link.jpg"));
    QVERIFY(QFile::link(upper, link));
    // The "./" path and the link both resolve to the upper-case file, so they get number 1 and add
    // no file record.
    QCOMPARE(m.AddOrderItem(item(dotted, 3, "F3")), uint16_t(1));
    QCOMPARE(m.AddFile(link), uint16_t(1));
    QCOMPARE(m.FileCount(), uint16_t(2));
    // The stored path stays the one given first (upper), written in Latin-1. The item added under
    // the dotted path still becomes the second entry of file 1.
    const QByteArray expected = header(Now, 2) + record(1) + fileRecord(upper.toLatin1(), 1, 2) + entry(1, "F1", 1, 0)
        + entry(3, "F3", 1, 0) + fileRecord(lower.toLatin1(), 2, 1) + entry(2, "F2", 1, 0);
    QCOMPARE(m.toBytes(), expected);
    // Once removed, the file is unknown under every path, and comes back with a new number.
    QVERIFY(m.RemoveFile(upper));
    QCOMPARE(m.FileNumber(link), uint16_t(0));
    // The new number is 3, one past the highest number still in use (2), not the freed 1.
    QCOMPARE(m.AddFile(link), uint16_t(3));

    // Paths of no file (an order made elsewhere) are compared as they are written.
    TMailFile other{QString()};
    // The same text gives the same number; text that differs only in letter case gets a new one.
    QCOMPARE(other.AddFile(QStringLiteral("C:\\Foto\\A.JPG")), uint16_t(1));
    QCOMPARE(other.AddFile(QStringLiteral("C:\\Foto\\A.JPG")), uint16_t(1));
    QCOMPARE(other.AddFile(QStringLiteral("c:\\foto\\a.jpg")), uint16_t(2));
}

void TstMailFile::removeThenNumber()
{
    TMailFile m{QString()};
    m.AddOrderItem(item("a", 1, "F"));
    m.AddOrderItem(item("b", 1, "F"));
    QVERIFY(m.RemoveFile(QStringLiteral("a")));
    QCOMPARE(m.FileCount(), uint16_t(1));
    // 3 is one past the highest number left (2). The header then counts the two remaining file
    // records, and an AddFile without an item writes a file record with 0 entries.
    QCOMPARE(m.AddFile(QStringLiteral("c")), uint16_t(3));
    QCOMPARE(m.toBytes(), header(Now, 2) + record(1) + fileRecord("b", 2, 1) + entry(1, "F", 1, 0) + fileRecord("c", 3, 0));
}

void TstMailFile::fileNameBounds()
{
    TMailFile m{QString()};
    // FileName takes a zero-based position in record order. A position outside 0 to FileCount − 1,
    // or any position on an empty container, gives an empty string.
    QCOMPARE(m.FileName(0), QString());
    m.AddFile(QStringLiteral("a"));
    m.AddFile(QStringLiteral("b"));
    QCOMPARE(m.FileName(0), QStringLiteral("a"));
    QCOMPARE(m.FileName(1), QStringLiteral("b"));
    QCOMPARE(m.FileName(2), QString());
    QCOMPARE(m.FileName(-1), QString());
}

void TstMailFile::sentFlags()
{
    TMailFile m{QString()};
    m.AddFile(QStringLiteral("a"));
    m.AddFile(QStringLiteral("b"));
    // SetSent returns true when the path is known. The header flag at 76 becomes 1 only once every
    // file has been marked sent.
    QVERIFY(m.SetSent(QStringLiteral("b"), true));
    QVERIFY(!m.AllSent());
    QVERIFY(m.SetSent(QStringLiteral("a"), true));
    QVERIFY(m.AllSent());
    QVERIFY(m.SetSent(QStringLiteral("a"), false));
    bool sent = true;
    // GetSent writes the flag through its reference argument and returns whether the path was
    // found.
    QVERIFY(m.GetSent(QStringLiteral("a"), sent));
    QVERIFY(!sent);
    QVERIFY(m.AllSent()); // never set back
    // Expected bytes: header byte 76 set, and byte 264 of the file records holding 0 for a and 1
    // for b.
    QCOMPARE(m.toBytes(), [] {
        QByteArray h = header(Now, 2);
        h[76] = 1;
        return h;
    }() + record(1) + fileRecord("a", 1, 0, 0) + fileRecord("b", 2, 0, 1));
}

void TstMailFile::unknownPath()
{
    TMailFile m{QString()};
    m.AddOrderItem(item("a", 1, "F"));
    const QByteArray before = m.toBytes();
    bool sent = true;
    // For an unknown path every call reports failure (false, 0 or -1) and changes nothing. GetSent
    // leaves its out-argument as it was, here true.
    QVERIFY(!m.SetSent(QStringLiteral("x"), true));
    QVERIFY(!m.GetSent(QStringLiteral("x"), sent));
    QVERIFY(sent);
    QCOMPARE(m.FileNumber(QStringLiteral("x")), uint16_t(0));
    QVERIFY(!m.RemoveFile(QStringLiteral("x")));
    // File number 0 is refused when parsing, so looking it up finds no record.
    QCOMPARE(m.IndexOfFileNumber(0), -1);
    QCOMPARE(m.toBytes(), before);
}

void TstMailFile::saveToFileAtomic()
{
    QTemporaryDir dir;
    TMailFile m{QString()};
    // The container was made with an empty name, so SaveToFile without a path fails by returning
    // false rather than throwing.
    QVERIFY(!m.SaveToFile());
    const QString path = dir.filePath(QStringLiteral("OrderFile"));
    m.AddFile(QStringLiteral("a"));
    // A save writes exactly what toBytes gives, as the read-back below checks.
    QVERIFY(m.SaveToFile(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), m.toBytes());
    f.close();
    // A failed save leaves the old journal whole.
    m.AddFile(QStringLiteral("b"));
    // A folder that does not exist makes the save throw EInOutError.
    QVERIFY_THROWS_EXCEPTION(EInOutError, m.SaveToFile(dir.filePath(QStringLiteral("missing/OrderFile"))));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file still holds the three records of the first save (header, customer, file a), not the
    // four the container has now.
    QCOMPARE(f.size(), qint64(3 * 1632));
}

void TstMailFile::numberRange()
{
    // The last file has number 65535: the next one does not fit.
    auto mail = TMailFile::fromBytes(header(Now, 1) + record(1) + fileRecord("a", 65535, 0));
    QVERIFY(mail);
    // AddFile throws ERangeError and adds no record.
    QVERIFY_THROWS_EXCEPTION(ERangeError, mail->AddFile(QStringLiteral("b")));
    QCOMPARE(mail->FileCount(), uint16_t(1));
    // Through AddOrderItem the failure is shown and 0 returned; nothing changes.
    QStringList shown;
    // The sink receives the text AddOrderItem produces when it catches the failure.
    mail->setMessageSink([&](const QString &t) { shown << t; });
    const QByteArray before = mail->toBytes();
    QCOMPARE(mail->AddOrderItem(item("b", 1, "F")), uint16_t(0));
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].startsWith(QStringLiteral("Exception occured while adding an order to a file.\r")));
    QCOMPARE(mail->toBytes(), before);
    // An existing path still gets its entry.
    QCOMPARE(mail->AddOrderItem(item("a", 2, "F")), uint16_t(65535));
    QCOMPARE(mail->RecordCount(), 4);
}

void TstMailFile::parseValid()
{
    // File b has number 5, so file numbers need not follow each other.
    const QByteArray bytes = header(Now, 2, 77) + record(1) + fileRecord("a", 1, 2, 1) + entry(2, "10x15", 1, 0)
        + entry(1, "13x18", 0, 2) + fileRecord("b", 5, 0);
    QString error;
    const auto m = TMailFile::fromBytes(bytes, &error);
    QVERIFY2(m, qPrintable(error));
    QCOMPARE(m->OrderNumber(), 77);
    QCOMPARE(m->FileCount(), uint16_t(2));
    const auto photos = m->Photos();
    QCOMPARE(photos.size(), size_t(2));
    QCOMPARE(photos[0].Entries.size(), size_t(2));
    QCOMPARE(photos[0].Entries[1].Formaat, QStringLiteral("13x18"));
    QCOMPARE(photos[0].Entries[1].Afwerking, TAfwerking(2));
    // Sent is read from byte 264 of file a's record, which holds 1.
    QVERIFY(photos[0].Sent);
    QCOMPARE(photos[1].FileNumber, uint16_t(5));
    // The result is a record index, not a file position: header 0, customer 1, file a 2, its
    // entries 3 and 4, file b 5.
    QCOMPARE(m->IndexOfFileNumber(5), 5);
}

void TstMailFile::parseDamaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A valid start (a header announcing one file, then the customer record) for the rows that
    // damage only the file part.
    const QByteArray base = header(Now, 1) + record(1);
    QTest::newRow("empty") << QByteArray();
    // Only the header is present; the customer record is missing.
    QTest::newRow("header only") << header(Now, 0);
    // One byte short of three whole records.
    QTest::newRow("not a multiple") << (base + fileRecord("a", 1, 0)).left(3 * 1632 - 1);
    QTest::newRow("wrong mark") << [] {
        QByteArray b = header(Now, 0) + record(1);
        // Byte 10 lies inside the marker, which spans bytes 5 to 42.
        b[10] = 'X';
        return b;
    }();
    // The customer record comes before the header.
    QTest::newRow("kinds swapped") << (record(1) + header(Now, 0));
    QTest::newRow("entry without file") << (header(Now, 0) + record(1) + entry(1, "F", 1, 0));
    // File a announces three entries, but only one follows.
    QTest::newRow("entries missing") << (base + fileRecord("a", 1, 3) + entry(1, "F", 1, 0));
    // Number 0 is refused, which fits its use as the "not found" result of FileNumber.
    QTest::newRow("file number 0") << (base + fileRecord("a", 0, 0));
    QTest::newRow("duplicate numbers") << (header(Now, 2) + record(1) + fileRecord("a", 1, 0) + fileRecord("b", 1, 0));
    QTest::newRow("file count wrong") << (header(Now, 3) + record(1) + fileRecord("a", 1, 0));
    // 65535 entries are announced and none are present.
    QTest::newRow("count 65535 entries") << (base + fileRecord("a", 1, 65535));
}

void TstMailFile::parseDamaged()
{
    QFETCH(QByteArray, bytes);
    QString error;
    // Every damaged input makes fromBytes return nothing and fill in a reason.
    QVERIFY(!TMailFile::fromBytes(bytes, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TstMailFile)
#include "tst_mailfile.moc"
