// The record of sent orders: the line format against lines written by hand, damaged lines
// reported and kept, appends that keep what was there and never leave half a file.
#include "app/DateTime.h"
#include "lab/SentOrders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A missing or unreadable file reads as empty, so "no file" and "empty file" look the same through
// this helper.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY or QCOMPARE returns from this helper only. The failure is recorded, but the
// calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

TSentOrder sample()
{
    TSentOrder o;
    o.Verzonden = datetime::encodeDate(2026, 12, 12) + datetime::encodeTime(20, 15, 7);
    o.OrderNummer = 1001;
    o.Fotos = 2;
    o.Afdrukken = 5;
    // Amounts carry four decimals: 195 cents is raw 19500 and prints as 1.9500, and raw 51950
    // prints as 5.1950.
    o.OrderWaarde = TCurrency::fromCents(195);
    o.LabTotaal = TCurrency::fromRaw(51950);
    o.Snelservice = true;
    o.Afhaallocatie = QStringLiteral("Amstelrade");
    o.Klaar = datetime::encodeDate(2026, 12, 15) + datetime::encodeTime(14, 5, 0);
    o.OrderBestand = QStringLiteral("/home/an/Foto's/kerst.obn");
    return o;
}

// The sample as written by hand.
const QByteArray SampleLine = "2026-12-12T20:15:07\t1001\t2\t5\t1.9500\t5.1950\t1\tAmstelrade\t"
                              "2026-12-15T14:05:00\t/home/an/Foto's/kerst.obn";

} // namespace

class TstSentOrders : public QObject {
    Q_OBJECT
private slots:
    void lineFormat_data();
    void lineFormat();
    void damagedLines_data();
    void damagedLines();
    void appendKeepsWhatWasThere_data();
    void appendKeepsWhatWasThere();
    void appendThatCannotWrite_data();
    void appendThatCannotWrite();
    void missingFile();
};

void TstSentOrders::lineFormat_data()
{
    QTest::addColumn<TSentOrder>("order");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("fast service, order file") << sample() << SampleLine;
    TSentOrder o = sample();
    o.Snelservice = false;
    o.OrderBestand.clear();
    o.OrderWaarde = TCurrency();
    // Raw −5 prints as -0.0005. The zero default prints as 0.0000, and the empty order file leaves
    // the line ending in a tab.
    o.LabTotaal = TCurrency::fromRaw(-5); // a lab may credit a little
    QTest::newRow("standard service, never saved")
        << o << QByteArray("2026-12-12T20:15:07\t1001\t2\t5\t0.0000\t-0.0005\t0\tAmstelrade\t2026-12-15T14:05:00\t");
    o = sample();
    // Tab, backslash, CR and LF are written as \t, \\, \r and \n, so no field holds a raw tab or
    // line break. Non-ASCII text is UTF-8, with é as C3 A9.
    o.Afhaallocatie = QStringLiteral("Tab\there\\ en\r\nregel");
    o.OrderBestand = QStringLiteral("/tmp/één\\twee.obn");
    QTest::newRow("escapes and UTF-8")
        << o << QByteArray("2026-12-12T20:15:07\t1001\t2\t5\t1.9500\t5.1950\t1\tTab\\there\\\\ en\\r\\nregel\t"
                           "2026-12-15T14:05:00\t/tmp/\xc3\xa9\xc3\xa9n\\\\twee.obn");
    o = sample();
    // Raw 123456789012340000 divided by 10000 is 12345678901234.0000. It fits in 64 bits and
    // prints with no loss.
    o.OrderWaarde = TCurrency::fromRaw(123456789012340000);
    QTest::newRow("large amount")
        << o << QByteArray("2026-12-12T20:15:07\t1001\t2\t5\t12345678901234.0000\t5.1950\t1\tAmstelrade\t"
                           "2026-12-15T14:05:00\t/home/an/Foto's/kerst.obn");
}

void TstSentOrders::lineFormat()
{
    QFETCH(TSentOrder, order);
    QFETCH(QByteArray, line);
    QCOMPARE(TSentOrders::Line(order), line);
    // Parsing the line and writing it again must give the same bytes, and each field compared
    // below must survive the round trip.
    const auto back = TSentOrders::ParseLine(line);
    QVERIFY(back);
    QCOMPARE(TSentOrders::Line(*back), line);
    QCOMPARE(back->OrderNummer, order.OrderNummer);
    QCOMPARE(back->OrderWaarde, order.OrderWaarde);
    QCOMPARE(back->LabTotaal, order.LabTotaal);
    QCOMPARE(back->Afhaallocatie, order.Afhaallocatie);
    QCOMPARE(back->OrderBestand, order.OrderBestand);
    QCOMPARE(back->Snelservice, order.Snelservice);
    QCOMPARE(datetime::toQDateTime(back->Klaar), datetime::toQDateTime(order.Klaar));
    QCOMPARE(datetime::toQDateTime(back->Verzonden), datetime::toQDateTime(order.Verzonden));
}

void TstSentOrders::damagedLines_data()
{
    // A file of three lines: a good one, the damaged one, a good one.
    QTest::addColumn<QByteArray>("damaged");
    // Replaces one field (counted from zero) of the sample line and keeps the other nine.
    auto field = [](int index, const QByteArray &value) {
        QList<QByteArray> f = SampleLine.split('\t');
        f[index] = value;
        return f.join('\t');
    };
    QTest::newRow("empty line") << QByteArray();
    // Cuts at the last tab, which drops the order file field.
    QTest::newRow("nine fields") << SampleLine.left(SampleLine.lastIndexOf('\t'));
    QTest::newRow("eleven fields") << SampleLine + "\textra";
    // The first 30 bytes stop one character into the order value, far short of ten fields.
    QTest::newRow("cut off mid-line") << SampleLine.left(30);
    QTest::newRow("date without time") << field(0, "2026-12-12");
    QTest::newRow("day 32") << field(0, "2026-12-32T20:15:07");
    // Field 8 is the ready time; hour 24 is refused there.
    QTest::newRow("hour 24") << field(8, "2026-12-15T24:00:00");
    QTest::newRow("order number not a number") << field(1, "10a1");
    // 4294967296 is 2^32, one past the 32-bit range.
    QTest::newRow("order number past 32 bits") << field(1, "4294967296");
    QTest::newRow("negative photo count") << field(2, "-2");
    QTest::newRow("amount with a comma") << field(4, "1,9500");
    // Amounts must have exactly four decimals.
    QTest::newRow("amount with two decimals") << field(5, "5.19");
    // The service flag may only be 0 or 1.
    QTest::newRow("service 2") << field(6, "2");
    QTest::newRow("unknown escape") << field(7, "Amstel\\xrade");
    // A backslash as the last character starts an escape with nothing after it.
    QTest::newRow("escape at the end") << field(9, "/tmp/a\\");
    // A carriage return inside a field must appear escaped.
    QTest::newRow("bare carriage return") << field(7, "Amstel\rrade");
    QTest::newRow("not UTF-8") << field(7, "Amstel\xffrade");
    QTest::newRow("NUL bytes") << QByteArray(40, '\0');
}

void TstSentOrders::damagedLines()
{
    QFETCH(QByteArray, damaged);
    QTemporaryDir dir;
    TSentOrders record(dir.path());
    TSentOrder second = sample();
    second.OrderNummer = 1002;
    const QByteArray bytes = SampleLine + '\n' + damaged + '\n' + TSentOrders::Line(second) + '\n';
    writeAll(record.Path(), bytes);

    const auto loaded = record.Load();
    // Damaged lines are listed rather than treated as a load failure, and the two good orders
    // still load in file order.
    QVERIFY(loaded.Error.isEmpty());
    // Line numbers count from 1.
    QCOMPARE(loaded.DamagedLines, QList<int>{2});
    QCOMPARE(loaded.Orders.size(), 2);
    QCOMPARE(loaded.Orders[0].OrderNummer, 1001);
    QCOMPARE(loaded.Orders[1].OrderNummer, 1002);
    // Reading changes nothing.
    QCOMPARE(readAll(record.Path()), bytes);

    // The next send adds its line and keeps the damaged one as it was.
    TSentOrder third = sample();
    third.OrderNummer = 1003;
    QString why;
    // Append adds one line at the end and leaves every earlier byte untouched, the damaged line
    // included.
    QVERIFY2(record.Append(third, why), qPrintable(why));
    QCOMPARE(readAll(record.Path()), bytes + TSentOrders::Line(third) + '\n');
    QCOMPARE(record.Load().DamagedLines, QList<int>{2});
}

void TstSentOrders::appendKeepsWhatWasThere_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // what precedes the new line
    // An empty "before" means no file is written at all.
    QTest::newRow("no file") << QByteArray() << QByteArray();
    QTest::newRow("one line") << SampleLine + '\n' << SampleLine + '\n';
    // A file whose last line lost its line feed (cut off by a crash elsewhere).
    QTest::newRow("no closing line feed") << SampleLine << SampleLine + '\n';
    // Lines an editor gave CR LF endings are kept as they are (and still read).
    QTest::newRow("CR LF endings kept") << SampleLine + "\r\n" << SampleLine + "\r\n";
}

void TstSentOrders::appendKeepsWhatWasThere()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    // With a trailing slash the record path must still come out the same.
    TSentOrders record(dir.path() + QLatin1Char('/'));
    if (!before.isEmpty())
        writeAll(record.Path(), before);
    TSentOrder o = sample();
    o.OrderNummer = 1005;
    QString why;
    QVERIFY2(record.Append(o, why), qPrintable(why));
    QCOMPARE(readAll(record.Path()), after + TSentOrders::Line(o) + '\n');
    // 0x0077 covers the group and other permission bits. None of them may be set, while owner read
    // and write must be.
    QCOMPARE(QFile::permissions(record.Path()) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(record.Path()) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto loaded = record.Load();
    // Every row, the CR LF one included, loads with no damaged lines and ends with the appended
    // order.
    QVERIFY(loaded.DamagedLines.isEmpty());
    QCOMPARE(loaded.Orders.last().OrderNummer, 1005);
}

void TstSentOrders::appendThatCannotWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("data folder is a file") << QStringLiteral("file");
    QTest::newRow("record is a folder") << QStringLiteral("folder");
}

void TstSentOrders::appendThatCannotWrite()
{
    // Failures that hold for root too.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // The blocker stands where the data folder or the record itself should be.
    const QString blocker = dir.filePath(QStringLiteral("data"));
    QString dataDir = blocker;
    if (kind == QLatin1String("file")) {
        // A plain file takes the data folder's name, so no record can be made inside it.
        writeAll(blocker, "not a folder");
    } else {
        // A folder takes the record's own name and holds a file that must survive the failed
        // append.
        QVERIFY(QDir().mkpath(blocker + QLatin1Char('/') + TSentOrders::FileName()));
        writeAll(blocker + QLatin1Char('/') + TSentOrders::FileName() + QStringLiteral("/inside"), "kept");
    }
    TSentOrders record(dataDir);
    QString why;
    QVERIFY(!record.Append(sample(), why));
    QVERIFY(!why.isEmpty());
    if (kind == QLatin1String("file")) {
        // The failed append leaves the blocking file's content as it was.
        QCOMPARE(readAll(blocker), QByteArray("not a folder"));
    } else {
        // Loading a folder is reported as an error, unlike a missing file.
        QVERIFY(!record.Load().Error.isEmpty());
        QCOMPARE(readAll(record.Path() + QStringLiteral("/inside")), QByteArray("kept"));
    }
}

void TstSentOrders::missingFile()
{
    QTemporaryDir dir;
    // A missing record loads as empty, with no error and no damaged lines.
    const auto loaded = TSentOrders(dir.path()).Load();
    QVERIFY(loaded.Orders.isEmpty());
    QVERIFY(loaded.DamagedLines.isEmpty());
    QVERIFY(loaded.Error.isEmpty());
}

QTEST_GUILESS_MAIN(TstSentOrders)
#include "tst_sentorders.moc"
