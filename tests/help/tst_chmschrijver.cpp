// The help compiler (tools/kiekjes-chm): its container bytes against bytes written out by
// hand, and what it writes read back through libchm and through the program's reader.
#include "ChmSchrijver.h"
#include "dialogs/ChmBestand.h"

#include <QTemporaryDir>
#include <QTest>

#ifdef KIEKJES_HAVE_CHM
#include <chm_lib.h>
#endif

namespace {

// Spaces are dropped before decoding so that the expected tables can be grouped into words.
// Adjacent string literals are joined first by the compiler.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

bool WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestChmSchrijver : public QObject {
    Q_OBJECT
private slots:
    void encInt_data();
    void encInt();
    void containerBytes();
    void libchmReadsEveryObject_data();
    void libchmReadsEveryObject();
    void programReadsCompiledProject();
    void badProjectsAreRefused_data();
    void badProjectsAreRefused();
};

void TestChmSchrijver::encInt_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QByteArray>("bytes");
    // Each value is split into 7-bit groups, most significant first, with the top bit set on every
    // byte except the last. 128 is the groups 1 and 0, giving 81 00. 4096 is 32 and 0, giving a0
    // 00. 16384 needs the three groups 1, 0, 0, giving 81 80 00.
    QTest::newRow("0") << quint64(0) << Hex("00");
    QTest::newRow("127") << quint64(0x7f) << Hex("7f");
    QTest::newRow("128") << quint64(0x80) << Hex("81 00");
    QTest::newRow("4096") << quint64(0x1000) << Hex("a0 00");
    QTest::newRow("16383") << quint64(0x3fff) << Hex("ff 7f");
    QTest::newRow("16384") << quint64(0x4000) << Hex("81 80 00");
}

void TestChmSchrijver::encInt()
{
    QFETCH(quint64, value);
    QFETCH(QByteArray, bytes);
    // Both sides go through toHex(' ') so that a failure prints readable hex with the bytes
    // separated.
    QCOMPARE(chm::EncInt(value).toHex(' '), bytes.toHex(' '));
}

void TestChmSchrijver::containerBytes()
{
    // A single object "/a" holding "xyz". The result is tested and then dereferenced, as with an
    // optional.
    const auto written = chm::WriteContainer({chm::TObject{"/a", "xyz"}}, 0x413);
    QVERIFY(written);
    const QByteArray &file = *written;

    const QByteArray itsf = Hex("49545346 03000000 60000000 01000000 00000000 13040000"
                                "10fd017c aa7bd011 9e0c00a0 c922e6ec"
                                "11fd017c aa7bd011 9e0c00a0 c922e6ec"
                                "60000000 00000000 18000000 00000000"  // header section 0
                                "78000000 00000000 54100000 00000000"  // the directory
                                "cc100000 00000000");                  // the content
    const QByteArray section0 = Hex("fe010000 00000000 ef100000 00000000 00000000 00000000");
    const QByteArray itsp = Hex("49545350 01000000 54000000 0a000000 00100000 02000000"
                                "01000000 ffffffff 00000000 00000000 ffffffff 01000000 13040000"
                                "6a92025d 2e21d011 9df900a0 c922e6ec"
                                "54000000 ffffffff ffffffff ffffffff");
    // One listing chunk: "/a" at 0 (3 bytes), then the section names at 3 (32 bytes).
    const QByteArray pmgl = Hex("504d474c ce0f0000 00000000 ffffffff ffffffff"
                                "02 2f61 00 00 03"
                                "14 3a3a4461746153706163652f4e616d654c697374 00 03 20");
    const QByteArray nameList = Hex("1000 0100 0c00 5500 6e00 6300 6f00 6d00 7000 7200 6500 7300 7300 6500 6400 0000");

    // The parts lie back to back: a 0x60 header, 0x18 bytes ending at 0x78, 0x54 bytes ending at
    // 0xcc, and one 0x1000 chunk ending at 0x10cc. After that come the 3 bytes of "xyz" and the
    // 32-byte name list, so 0x10cc + 0x23 = 0x10ef.
    QCOMPARE(file.size(), 0x10ef);
    QCOMPARE(file.left(0x60).toHex(' '), itsf.toHex(' '));
    QCOMPARE(file.mid(0x60, 0x18).toHex(' '), section0.toHex(' '));
    QCOMPARE(file.mid(0x78, 0x54).toHex(' '), itsp.toHex(' '));
    const QByteArray chunk = file.mid(0xcc, 0x1000);
    QCOMPARE(chunk.left(pmgl.size()).toHex(' '), pmgl.toHex(' '));
    // Free space up to the entry count (2) in the last two bytes.
    QCOMPARE(chunk.mid(pmgl.size(), 0x1000 - pmgl.size() - 2), QByteArray(0x1000 - pmgl.size() - 2, '\0'));
    QCOMPARE(chunk.right(2).toHex(' '), Hex("0200").toHex(' '));
    // The content region holds the object data first and the name list after it, so "xyz" starts
    // exactly at 0x10cc.
    QCOMPARE(file.mid(0x10cc).toHex(' '), (QByteArray("xyz") + nameList).toHex(' '));
}

void TestChmSchrijver::libchmReadsEveryObject_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("pageSize");
    // "empty pages" makes zero-length objects, and for these the retrieval below is skipped.
    QTest::newRow("one page") << 1 << 100;
    QTest::newRow("empty pages") << 3 << 0;
    // Enough long names for several listing chunks and an index chunk.
    QTest::newRow("listing over chunks") << 400 << 50;
}

void TestChmSchrijver::libchmReadsEveryObject()
{
#ifdef KIEKJES_HAVE_CHM
    QFETCH(int, pages);
    QFETCH(int, pageSize);
    QList<chm::TObject> objects;
    for (int i = 0; i < pages; ++i) {
        // Capitals and small letters mixed, as libchm compares them without case.
        const QByteArray path = "/hoofdstuk-" + QByteArray::number(i % 7) +
                                (i % 2 ? "/Zomer, pagina met een lange naam " : "/afdrukken, pagina met een lange naam ") +
                                QByteArray::number(i) + ".html";
        // Each page is filled with one letter and, when it is not empty, followed by its own
        // number. No two non-empty objects are equal, so a lookup that returns the wrong object
        // fails the compare.
        QByteArray data(pageSize, char('a' + i % 26));
        if (pageSize > 0)
            data += QByteArray::number(i);
        objects.append({path, data});
    }
    const auto bytes = chm::WriteContainer(objects, 0x413);
    QVERIFY(bytes);
    // Only the 400-page row is large enough for this check. The four bytes at offset 0x18 of the
    // header at 0x78 read 01000000 in the one-chunk layout of containerBytes, and here they must
    // read 02000000.
    if (pages > 100)
        QVERIFY2(bytes->mid(0x78 + 0x18, 4) == QByteArray::fromHex("02000000"), "expected an index chunk");
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.chm"));
    QVERIFY(WriteFile(name, *bytes));

    chmFile *h = chm_open(QFile::encodeName(name).constData());
    QVERIFY(h);
    for (const chm::TObject &o : objects) {
        chmUnitInfo info{};
        QVERIFY2(chm_resolve_object(h, o.path.constData(), &info) == CHM_RESOLVE_SUCCESS, o.path.constData());
        // Every object must be stored uncompressed, with exactly the length of its data.
        QCOMPARE(info.space, CHM_UNCOMPRESSED);
        QCOMPARE(qsizetype(info.length), o.data.size());
        QByteArray back(o.data.size(), '\0');
        // chm_retrieve_object is not called for an empty object. In that case back stays empty and
        // still compares equal.
        if (!back.isEmpty())
            QCOMPARE(chm_retrieve_object(h, &info, reinterpret_cast<unsigned char *>(back.data()), 0, info.length),
                     LONGINT64(info.length));
        QCOMPARE(back, o.data);
    }
    chmUnitInfo info{};
    // libchm looks names up without case; names before, between and after the stored ones fail.
    QCOMPARE(chm_resolve_object(h, objects.last().path.toUpper().constData(), &info), CHM_RESOLVE_SUCCESS);
    for (const char *absent : {"/", "/aaa.html", "/hoofdstuk-3/Zomer.html", "/zzz.html"})
        QCOMPARE(chm_resolve_object(h, absent, &info), CHM_RESOLVE_FAILURE);
    chm_close(h);
#else
    QSKIP("built without libchm");
#endif
}

void TestChmSchrijver::programReadsCompiledProject()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QVERIFY(QDir(d).mkpath(QStringLiteral("plaatjes")));
    // The project file uses CRLF line ends and a backslash in plaatjes\foto.png. The picture is
    // read back under "/plaatjes/foto.png", and help.hhp, which is not listed under [FILES], must
    // not be found.
    QVERIFY(WriteFile(d + "/help.hhp", "[OPTIONS]\r\nCompiled file=Test.chm\r\nContents file=inhoud.hhc\r\n"
                                       "Default topic=welkom.html\r\nLanguage=0x413 Nederlands (Nederland)\r\n"
                                       "Title=Proef - Help\r\n\r\n[FILES]\r\nwelkom.html\r\nplaatjes\\foto.png\r\n"));
    QVERIFY(WriteFile(d + "/inhoud.hhc",
                      "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Welkom\">"
                      "<param name=\"Local\" value=\"welkom.html\"></object></ul>"));
    QVERIFY(WriteFile(d + "/welkom.html", "<html><body>Welkom bij de proef: foto's</body></html>"));
    QVERIFY(WriteFile(d + "/plaatjes/foto.png", QByteArray("\x89PNG\r\n", 6)));
    QString error;
    QVERIFY2(chm::Compile(d + "/help.hhp", d + "/Test.chm", &error), qPrintable(error));

    // The skip comes after Compile, so the compiler is still exercised in a build without libchm.
    if (!TChmBestand::Beschikbaar())
        QSKIP("built without libchm");
    TChmBestand file;
    QVERIFY(file.Open(d + "/Test.chm"));
    QCOMPARE(file.Title(), QStringLiteral("Proef - Help"));
    // Page names come back with a leading slash: "welkom.html" in the project becomes
    // "/welkom.html".
    QCOMPARE(file.DefaultPage(), QStringLiteral("/welkom.html"));
    QCOMPARE(file.Contents().size(), 1);
    QCOMPARE(file.Contents().first().naam, QStringLiteral("Welkom"));
    QCOMPARE(file.Contents().first().pagina, QStringLiteral("/welkom.html"));
    QCOMPARE(file.Read(QStringLiteral("/welkom.html")).value_or(QByteArray()),
             QByteArray("<html><body>Welkom bij de proef: foto's</body></html>"));
    QCOMPARE(file.Read(QStringLiteral("/plaatjes/foto.png")).value_or(QByteArray()), QByteArray("\x89PNG\r\n", 6));
    QVERIFY(!file.Read(QStringLiteral("/help.hhp")));
    // The language went into the record list.
    const auto system = file.Read(QStringLiteral("/#SYSTEM"));
    // 13040000 is 0x413 written as four little-endian bytes, matching Language=0x413 in the
    // project file.
    QVERIFY(system && system->contains(QByteArray::fromHex("04002400" "13040000")));
}

void TestChmSchrijver::badProjectsAreRefused_data()
{
    QTest::addColumn<QByteArray>("hhp");
    QTest::addColumn<QString>("reason");
    // welkom.html exists and ontbreekt.html does not, so the error must name the missing one.
    QTest::newRow("missing page") << QByteArray("[FILES]\nwelkom.html\nontbreekt.html\n") << "ontbreekt.html";
    QTest::newRow("above the project") << QByteArray("[FILES]\n../geheim.txt\n") << "buiten de map";
    QTest::newRow("absolute path") << QByteArray("[FILES]\n/etc/passwd\n") << "buiten de map";
    QTest::newRow("no files section") << QByteArray("[OPTIONS]\nTitle=x\n") << "[FILES]";
    QTest::newRow("bad language") << QByteArray("[OPTIONS]\nLanguage=Nederlands\n[FILES]\nwelkom.html\n")
                                  << "taalnummer";
    // The two names differ only in case and must be refused as one name listed twice.
    QTest::newRow("same name twice") << QByteArray("[FILES]\nwelkom.html\nWELKOM.html\n") << "twee keer";
}

void TestChmSchrijver::badProjectsAreRefused()
{
    QFETCH(QByteArray, hhp);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString d = dir.path();
    // The pages the rows list are present on disk, so each row can fail only for its own reason.
    QVERIFY(WriteFile(d + "/welkom.html", "hallo"));
    QVERIFY(WriteFile(d + "/WELKOM.html", "HALLO"));
    // A previous Test.chm with known content is written first, and it must survive every refused
    // compile unchanged.
    QVERIFY(WriteFile(d + "/Test.chm", "vorige"));
    QVERIFY(WriteFile(d + "/help.hhp", hhp));
    QString error;
    // Compile must return false and put text containing the row's reason into error.
    QVERIFY(!chm::Compile(d + "/help.hhp", d + "/Test.chm", &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The previous file stays as it was.
    QFile previous(d + "/Test.chm");
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("vorige"));
}

QTEST_MAIN(TestChmSchrijver)
#include "tst_chmschrijver.moc"
