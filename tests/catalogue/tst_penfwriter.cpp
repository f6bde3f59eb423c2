/*
 * Tests the catalogue writer, the JSON reader and writer, and the command-line tool that links
 * them. Byte output for file versions 0 to 2 is compared with record tables built by the PenFBytes
 * helpers, and catalogues the file cannot hold must throw EKiekjesError with a message containing
 * the expected text. The JSON tests cover price parsing into raw amounts, error messages that name
 * the field path, and round trips (JSON to file to catalogue to JSON to file) that must give the
 * same bytes. The tool tests run the built binary as a child process through temporary files and
 * check exit codes, standard error and leftover output files.
 */
#include "PenFBytes.h"

#include "app/Errors.h"
#include "catalogue/UPenF.h"
#include "catalogue/UPenFJson.h"
#include "catalogue/UPenFWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace penfbytes;

namespace {

// The raw unit is a ten-thousandth of the amount: raw 2900 is the text "0,29" and raw 12345 is
// "1,2345" in the tests below.
TCurrency raw(qint64 r) { return TCurrency::fromRaw(r); }

// Each index in `at` sets that slot of Beschikbaar to 1, so the indices must lie inside
// Beschikbaar; the tier lists are moved in, not copied.
std::unique_ptr<TFormaat> makeFormat(const QString &name, const QString &description, double width, double length,
                                     uint8_t glossyMatte, TPrijsLijst tiers, TPrijsLijst fast = {},
                                     QList<int> at = {})
{
    auto f = std::make_unique<TFormaat>();
    f->Naam = name;
    f->Omschrijving = description;
    f->Breedte = width;
    f->Lengte = length;
    f->GlansMatKeuze = glossyMatte;
    f->Prijzen = std::move(tiers);
    f->SnelPrijzen = std::move(fast);
    for (int k : at)
        f->Beschikbaar[size_t(k)] = 1;
    return f;
}

// The catalogue of the 9-record file, B and C without tiers.
std::unique_ptr<TPenFFile> nineRecordCatalogue()
{
    // The path stays empty because this catalogue is only turned into bytes; the value 47088.0
    // comes back from Versiedatum in jsonRoundTrip.
    auto c = std::make_unique<TPenFFile>(QString(), 47088.0, 3);
    c->AddLocation(QStringLiteral("lab.example"), QStringLiteral("Veldmeer"));
    // The second location has no host, so both a filled and an empty host reach the writer.
    c->AddLocation(QString(), QStringLiteral("Amstelrade"));
    // Format A carries two normal tiers, one fast tier and slot 0 marked; B and C have no tiers,
    // which the file reads back as the single tier {0, 0}.
    c->AddFormat(makeFormat("A", "Formaat A", 10, 15, 1, {{1, raw(2900)}, {50, raw(2500)}}, {{1, raw(4900)}}, {0}));
    c->AddFormat(makeFormat("B", "Formaat B", 13, 18, 0, {}));
    c->AddFormat(makeFormat("C", "Formaat C", 9, 13, 0, {}));
    // Index 1 is B; jsonRoundTrip checks that DefaultFormatName gives "B" after reading the file
    // back.
    c->SetDefaultFormat(1);
    return c;
}

// Gives an empty string when Write succeeds; only EKiekjesError is caught, so any other exception
// still fails the test.
QString writeError(const TPenFFile &catalogue, int version)
{
    try {
        penfwriter::Write(catalogue, version);
    } catch (const EKiekjesError &e) {
        return e.message();
    }
    return QString();
}

// Same pattern as writeError, for the JSON reader: empty when the document is accepted.
QString jsonError(const QByteArray &json)
{
    try {
        penfjson::FromJson(json);
    } catch (const EKiekjesError &e) {
        return e.message();
    }
    return QString();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which then shows up as a byte mismatch in
    // the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both paths come from build-system macros, so the demo document and the tool are found wherever
// the build tree lives.
const QString demoCatalogue = QStringLiteral(KIEKJES_SOURCE_DIR "/data/demo/catalogue.json");
const QString tool = QStringLiteral(KIEKJES_BINARY_DIR "/tools/kiekjesbode-penf");

struct Run {
    // -1 marks a run that timed out or did not end normally, so it can never match an expected
    // exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    Run r;
    // After 30 seconds the tool is killed and given up to 5 seconds to end, and the Run keeps its
    // -1 exit code.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    // A crash gives -1 instead of whatever exitCode reports for an abnormal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestPenFWriter : public QObject {
    Q_OBJECT
private slots:
    void writesTheRecordTables();
    void olderVersions_data();
    void olderVersions();
    void refusesWhatTheFileCannotHold_data();
    void refusesWhatTheFileCannotHold();
    void prices_data();
    void prices();
    void exactAmount_data();
    void exactAmount();
    void jsonErrors_data();
    void jsonErrors();
    void jsonRoundTrip();
    void toolBuildAndDumpDemo();
    void toolReportsBadInput_data();
    void toolReportsBadInput();
};

void TestPenFWriter::writesTheRecordTables()
{
    const auto catalogue = nineRecordCatalogue();
    QCOMPARE(penfwriter::Write(*catalogue, 2), nineRecords());
}

void TestPenFWriter::olderVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("expected");
    // Version 0 gets glossyMatte 0 because that version cannot hold the paper choice (kind 7
    // below); the version 1 record table takes two more fields.
    QTest::newRow("version 0") << 0
                               << header(0, 45000.0, 1, 0) + format(0, "10 x 15", "Standaard", 10, 15, 2)
                                      + tier(0, 1, 2900) + tier(0, 50, 2500);
    QTest::newRow("version 1") << 1
                               << header(1, 45000.0, 1, 0) + format(1, "10 x 15", "Standaard", 10, 15, 2, 0, 1)
                                      + tier(1, 1, 2900) + tier(1, 50, 2500);
}

void TestPenFWriter::olderVersions()
{
    QFETCH(int, version);
    QFETCH(QByteArray, expected);
    TPenFFile catalogue(QString(), 45000.0, 1);
    // The glossy/matte choice follows the version so that each row writes without error.
    catalogue.AddFormat(makeFormat("10 x 15", "Standaard", 10, 15, version == 1 ? 1 : 0, {{1, raw(2900)}, {50, raw(2500)}}));
    catalogue.SetDefaultFormat(0);
    QCOMPARE(penfwriter::Write(catalogue, version), expected);
}

void TestPenFWriter::refusesWhatTheFileCannotHold_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("error");
    // `kind` selects the catalogue built in the switch, and `error` only has to appear somewhere
    // in the message; 256 'N' characters are one byte over the limit.
    QTest::newRow("name over 255 bytes") << 0 << 2 << "formaat 1 (\"NNNNN";
    QTest::newRow("name outside Windows-1252") << 1 << 2 << "naam bevat tekens buiten Windows-1252";
    QTest::newRow("repeated name") << 2 << 2 << "formaat 2 (\"a\"): de naam komt al eerder voor";
    // 256 locations are refused, so a file holds at most 255.
    QTest::newRow("256 locations") << 3 << 2 << "256 afhaallocaties";
    QTest::newRow("location text 3 over 25 bytes") << 4 << 2 << "tekst 3 is langer dan 25 bytes";
    QTest::newRow("locations in version 1") << 5 << 1 << "bestandsversie 1 kan geen afhaallocaties bevatten";
    QTest::newRow("fast tiers in version 1") << 6 << 1 << "bestandsversie 1 kan geen snelservicetreden bevatten";
    QTest::newRow("paper choice in version 0") << 7 << 0 << "bestandsversie 0 kan de keuze glans/mat niet bevatten";
    QTest::newRow("65536 records") << 8 << 2 << "65536 records";
    QTest::newRow("file version 3") << 9 << 3 << "bestandsversie 3 bestaat niet";
}

void TestPenFWriter::refusesWhatTheFileCannotHold()
{
    QFETCH(int, kind);
    QFETCH(int, version);
    QFETCH(QString, error);
    // The catalogue starts empty with zero values; kind 9 adds nothing, so the version number is
    // the only thing Write can refuse.
    TPenFFile c(QString(), 0, 0);
    switch (kind) {
    case 0: c.AddFormat(makeFormat(QString(256, u'N'), "", 1, 1, 0, {})); break;
    // The check mark has no Windows-1252 code, so encoding the name fails.
    case 1: c.AddFormat(makeFormat(QStringLiteral("10 x 15 ✓"), "", 1, 1, 0, {})); break;
    case 2:
        c.AddFormat(makeFormat("A", "", 1, 1, 0, {}));
        // "A" and "a" count as the same name; the message names the second format as number 2.
        c.AddFormat(makeFormat("a", "", 1, 1, 0, {}));
        break;
    case 3:
        for (int i = 0; i < 256; ++i)
            c.AddLocation(QString(), QString::number(i));
        break;
    case 4:
        // AddLocation cuts to size; the check guards locations changed by other means too.
        c.AddLocation(QString(), QStringLiteral("L"));
        // const_cast gets past AddLocation's truncation; exactly 25 bytes must still write, and 26
        // bytes is checked directly through TextProblem.
        const_cast<TAfhaallocatie &>(c.Location(0)).Tekst3 = QString(25, u't');
        QVERIFY(writeError(c, version).isEmpty());
        QCOMPARE(penfwriter::TextProblem(QString(26, u't'), 25), QStringLiteral("is langer dan 25 bytes"));
        return;
    case 5: c.AddLocation(QString(), QStringLiteral("L")); break;
    case 6: c.AddFormat(makeFormat("A", "", 1, 1, 0, {}, {{1, raw(1)}})); break;
    case 7: c.AddFormat(makeFormat("A", "", 1, 1, 1, {})); break;
    case 8: {
        // Header, one format record and 65534 tiers: 65536 records.
        TPrijsLijst tiers(65534, TPrijsTrede{1, raw(1)});
        c.AddFormat(makeFormat("A", "", 1, 1, 0, tiers));
        break;
    }
    case 9: break;
    }
    const QString message = writeError(c, version);
    // The actual message is printed when the check fails, so a changed wording is easy to spot.
    QVERIFY2(message.contains(error), qPrintable(message));
}

void TestPenFWriter::prices_data()
{
    QTest::addColumn<QByteArray>("price");
    // -1 in the raw column marks a price the reader must refuse.
    QTest::addColumn<qint64>("raw"); // -1: refused
    // "0,29" times 10000 gives 2900; a comma or a full stop ("1.5" gives 15000) both work as the
    // decimal mark.
    QTest::newRow("comma text") << QByteArray("\"0,29\"") << qint64(2900);
    QTest::newRow("four decimals") << QByteArray("\"0,2950\"") << qint64(2950);
    QTest::newRow("full stop text") << QByteArray("\"1.5\"") << qint64(15000);
    QTest::newRow("negative text") << QByteArray("\"-1,00\"") << qint64(-10000);
    QTest::newRow("number") << QByteArray("0.29") << qint64(2900);
    QTest::newRow("whole number") << QByteArray("6") << qint64(60000);
    // A fifth decimal is refused rather than rounded, for text and for JSON numbers alike.
    QTest::newRow("five decimals text") << QByteArray("\"0,29999\"") << qint64(-1);
    QTest::newRow("five decimals number") << QByteArray("0.12345") << qint64(-1);
    QTest::newRow("letters") << QByteArray("\"0,2a\"") << qint64(-1);
    // A currency sign or letters make the text refused; it must be a bare number.
    QTest::newRow("euro sign") << QByteArray("\"€ 0,29\"") << qint64(-1);
    QTest::newRow("boolean") << QByteArray("true") << qint64(-1);
}

void TestPenFWriter::prices()
{
    QFETCH(QByteArray, price);
    QFETCH(qint64, raw);
    // The document is fixed around one tier so that only the price decides whether it is accepted.
    const QByteArray json = R"({"date": "2026-12-01", "edition": 1, "formats": [
        {"name": "10 x 15", "width": 10, "length": 15, "tiers": [{"from": 1, "price": )"
        + price + "}]}]}";
    if (raw == -1) {
        const QString message = jsonError(json);
        // The error names the full field path and the format's name, whatever made the price
        // invalid.
        QVERIFY2(message.contains(QStringLiteral("veld \"formats[0].tiers[0].price\" (formaat \"10 x 15\")")),
                 qPrintable(message));
        return;
    }
    const penfjson::TParsed parsed = penfjson::FromJson(json);
    QCOMPARE(parsed.catalogue->Format(0).Prijzen.first().Prijs.raw(), raw);
}

void TestPenFWriter::exactAmount_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("cents") << qint64(2900) << "0,29";
    // Raw 2950 gives "0,295": decimals past the second are cut at their last nonzero digit, while
    // "6,00" shows that two decimals always stay.
    QTest::newRow("tenth of a cent") << qint64(2950) << "0,295";
    QTest::newRow("four decimals") << qint64(12345) << "1,2345";
    QTest::newRow("whole") << qint64(60000) << "6,00";
    QTest::newRow("negative") << qint64(-10000) << "-1,00";
    // The smallest qint64 must print exactly, so ExactAmount cannot get the digits by negating the
    // raw value.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-922337203685477,5808";
}

void TestPenFWriter::exactAmount()
{
    QFETCH(qint64, raw);
    QFETCH(QString, text);
    QCOMPARE(penfjson::ExactAmount(raw), text);
}

void TestPenFWriter::jsonErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // The missing colon is on the third line, and the message must report that line.
    QTest::newRow("syntax") << QByteArray("{\n  \"date\": \"2026-12-01\",\n  \"edition\" 1\n}")
                            << "geen geldige JSON op regel 3";
    QTest::newRow("not an object") << QByteArray("[1]") << "moet een object zijn";
    QTest::newRow("missing formats") << QByteArray(R"({"date": "2026-12-01", "edition": 1})")
                                     << "veld \"formats\": ontbreekt";
    QTest::newRow("bad date") << QByteArray(R"({"date": "1-12-2026", "edition": 1, "formats": []})")
                              << "veld \"date\": moet een datum zijn";
    // A date given as a number this large is refused like a badly written text date.
    QTest::newRow("day count past 9999") << QByteArray(R"({"date": 1e300, "edition": 1, "formats": []})")
                                         << "veld \"date\": moet een datum zijn";
    QTest::newRow("edition 256") << QByteArray(R"({"date": "2026-12-01", "edition": 256, "formats": []})")
                                 << "veld \"edition\": moet een geheel getal van 0 tot en met 255 zijn";
    // Field paths carry the array index, here the second format, with the format's name added.
    QTest::newRow("misspelt field")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [
               {"name": "9 x 13", "width": 9, "length": 13, "tiers": []},
               {"name": "10 x 15", "widht": 10, "length": 15, "tiers": []}]})")
        << "veld \"formats[1].widht\" (formaat \"10 x 15\"): onbekend veld";
    QTest::newRow("width as text")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [
               {"name": "10 x 15", "width": "10", "length": 15, "tiers": []}]})")
        << "veld \"formats[0].width\" (formaat \"10 x 15\"): moet een getal zijn";
    QTest::newRow("tier from 70000")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [
               {"name": "10 x 15", "width": 10, "length": 15, "tiers": [{"from": 70000, "price": "1,00"}]}]})")
        << "veld \"formats[0].tiers[0].from\" (formaat \"10 x 15\"): moet een geheel getal van 0 tot en met 65535";
    QTest::newRow("unknown fast location")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "locations": [{"name": "Veldmeer"}], "formats": [
               {"name": "10 x 15", "width": 10, "length": 15, "tiers": [], "fastLocations": ["Elders"]}]})")
        << "veld \"formats[0].fastLocations[0]\" (formaat \"10 x 15\"): afhaallocatie \"Elders\" staat niet in";
    // Fast-service location indices of 128 and above are refused, even with no locations listed.
    QTest::newRow("fast location index 128")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [
               {"name": "10 x 15", "width": 10, "length": 15, "tiers": [], "fastLocations": [128]}]})")
        << "snelservice is alleen mogelijk bij de eerste 128";
    // "10 x 15" and "10 X 15" clash, so format names are compared regardless of case.
    QTest::newRow("repeated format")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [
               {"name": "10 x 15", "width": 10, "length": 15, "tiers": []},
               {"name": "10 X 15", "width": 10, "length": 15, "tiers": []}]})")
        << "veld \"formats[1].name\" (formaat \"10 X 15\"): dit formaat komt al eerder voor";
    QTest::newRow("unknown default format")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "defaultFormat": "13 x 18", "formats": []})")
        << "veld \"defaultFormat\": formaat \"13 x 18\" staat niet in \"formats\"";
    QTest::newRow("host over 100 bytes")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [], "locations": [{"name": "Veldmeer", "host": ")"
                      + QByteArray(101, 'h') + "\"}]}")
        << "veld \"locations[0].host\" (afhaallocatie \"Veldmeer\"): is langer dan 100 bytes";
    // A location without a name is reported with an empty name in its label.
    QTest::newRow("location without name")
        << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [], "locations": [{"host": "x"}]})")
        << "veld \"locations[0].name\" (afhaallocatie \"\"): ontbreekt";
}

void TestPenFWriter::jsonErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const QString message = jsonError(json);
    QVERIFY2(message.contains(error), qPrintable(message));
}

void TestPenFWriter::jsonRoundTrip()
{
    // JSON -> file -> catalogue -> JSON -> file: the same bytes both times, and the second
    // JSON document equals the first dump.
    const penfjson::TParsed parsed = penfjson::FromJson(readAll(demoCatalogue));
    // The demo document has no "fileVersion", which reads as -1; the dump of a loaded file has 2
    // (checked below).
    QCOMPARE(parsed.fileVersion, -1);
    const QByteArray file = penfwriter::Write(*parsed.catalogue, 2);
    TPenFFile loaded(QString(), 0, 0);
    loaded.LoadFromBytes(file);
    const QByteArray dumped = penfjson::ToJson(loaded);
    const penfjson::TParsed again = penfjson::FromJson(dumped);
    QCOMPARE(again.fileVersion, 2);
    // The second build must give the first build's bytes exactly.
    QCOMPARE(penfwriter::Write(*again.catalogue, 2), file);
    TPenFFile reloaded(QString(), 0, 0);
    reloaded.LoadFromBytes(file);
    // Reloading those bytes must dump to the same JSON text, so the dump is stable too.
    QCOMPARE(penfjson::ToJson(reloaded), dumped);

    // The 9-record file from the tables: B and C come back with their tier {0, 0}.
    TPenFFile nine(QString(), 0, 0);
    nine.LoadFromBytes(nineRecords());
    const penfjson::TParsed nineParsed = penfjson::FromJson(penfjson::ToJson(nine));
    // B had no tiers when written; it reads back as {0, default TCurrency}.
    QCOMPARE(nineParsed.catalogue->Format(1).Prijzen, (TPrijsLijst{{0, TCurrency()}}));
    QCOMPARE(nineParsed.catalogue->LocationHost(QStringLiteral("Veldmeer")), QStringLiteral("lab.example"));
    QCOMPARE(nineParsed.catalogue->Versiedatum(), 47088.0);
    QCOMPARE(nineParsed.catalogue->DefaultFormatName(), QStringLiteral("B"));

    // "tiers": [] (every count at 0,00) is written as the tier {0, 0} the file reads it as, so
    // its dump builds the same bytes again (found by fuzz_penfjson).
    const penfjson::TParsed empty = penfjson::FromJson(QByteArrayLiteral(
        R"({"date": "2026-12-01", "edition": 1, "locations": [{"name": "Veldmeer"}],
            "formats": [{"name": "10 x 15", "width": 10, "length": 15, "tiers": [], "fastLocations": ["Veldmeer"]}]})"));
    // An empty "tiers" list is stored as {0, 0} right after parsing, so its dump rebuilds to the
    // same bytes.
    QCOMPARE(empty.catalogue->Format(0).Prijzen, (TPrijsLijst{{0, TCurrency()}}));
    const QByteArray emptyFile = penfwriter::Write(*empty.catalogue, 2);
    TPenFFile emptyLoaded(QString(), 0, 0);
    emptyLoaded.LoadFromBytes(emptyFile);
    QCOMPARE(penfwriter::Write(*penfjson::FromJson(penfjson::ToJson(emptyLoaded)).catalogue, 2), emptyFile);
}

void TestPenFWriter::toolBuildAndDumpDemo()
{
    // The temporary directory and every file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("PenF.dat"));
    const QString second = dir.filePath(QStringLiteral("again.dat"));
    const QString json = dir.filePath(QStringLiteral("dump.json"));
    // Build, then dump to standard output, save that output and build from it again: both files
    // must be byte for byte the same.
    QCOMPARE(runTool({"build", demoCatalogue, "-o", first}).exitCode, 0);
    const Run dump = runTool({"dump", first});
    QCOMPARE(dump.exitCode, 0);
    QFile out(json);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(dump.out);
    out.close();
    QCOMPARE(runTool({"build", json, "-o", second}).exitCode, 0);
    QCOMPARE(readAll(second), readAll(first));

    // The path constructor and LoadFromFile read back the first build, to check that version 2,
    // the location, fast service and the default survived.
    TPenFFile catalogue(first, 0, 0);
    catalogue.LoadFromFile();
    QCOMPARE(int(catalogue.Bestandsversie()), 2);
    QVERIFY(catalogue.IndexOfLocation(QStringLiteral("Veldmeer")) >= 0);
    QVERIFY(catalogue.HeeftSnelservice());
    QCOMPARE(catalogue.DefaultFormatName(), QStringLiteral("10 x 15"));

    // A damaged file: the reader's error, naming the file, and a failing exit code.
    QFile cut(second);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Cutting the file to 1000 bytes must give exit code 1, the reader's message prefixed by the
    // file path on standard error, and nothing on standard output.
    cut.write(readAll(first).left(1000));
    cut.close();
    const Run damaged = runTool({"dump", second});
    QCOMPARE(damaged.exitCode, 1);
    QVERIFY2(damaged.err.contains(second.toLocal8Bit() + ": Bestand is te kort"), damaged.err.constData());
    QVERIFY(damaged.out.isEmpty());

    // --file-version wins over the document's own "fileVersion".
    const Run refused = runTool({"build", json, "-o", second, "--file-version", "1"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("bestandsversie 1 kan geen afhaallocaties bevatten"), refused.err.constData());
}

void TestPenFWriter::toolReportsBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");
    // Exit code 1 marks bad input and 2 a bad command-line option.
    QTest::newRow("bad JSON") << QByteArray("{\"date\": ") << QStringList() << 1 << QByteArray("geen geldige JSON");
    QTest::newRow("bad field") << QByteArray(R"({"date": "2026-12-01", "edition": 1, "formats": [{"name": "A"}]})")
                               << QStringList() << 1 << QByteArray("veld \"formats[0].width\" (formaat \"A\"): ontbreekt");
    QTest::newRow("bad version option") << QByteArray("{}") << QStringList({"--file-version", "3"}) << 2
                                        << QByteArray("--file-version moet 0, 1 of 2 zijn");
}

void TestPenFWriter::toolReportsBadInput()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.json"));
    const QString output = dir.filePath(QStringLiteral("PenF.dat"));
    QFile f(input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json);
    f.close();
    const Run r = runTool(QStringList({"build", input, "-o", output}) + extra);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(error), r.err.constData());
    // A failed build must not leave a partial output file behind.
    QVERIFY(!QFile::exists(output));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPenFWriter)
#include "tst_penfwriter.moc"
