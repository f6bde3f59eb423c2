// The settings store on a temporary INI file: defaults, types, ranges, per-value errors.
#include "app/Errors.h"
#include "app/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Tests TSettingsStore on INI files inside a temporary folder. Each test or data row uses its own
// file, so no case sees another's values.
class TstSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void defaultsWhenAbsent();
    void roundTrip();
    void booleansAsIntegers();
    void badValues_data();
    void badValues();
    void groupReadKeepsDefaultsOfBadValues();
    void serverAddress();
    void serverAddressRewrittenOnlyWhenItDiffers_data();
    void serverAddressRewrittenOnlyWhenItDiffers();
    void systemServerAddress_data();
    void systemServerAddress();
    void readableByTheUserAlone();

private:
    QTemporaryDir m_dir;
    QString ini(const QString &name) { return m_dir.filePath(name); }
};

void TstSettingsStore::defaultsWhenAbsent()
{
    // The file does not exist, so every read falls back to its default.
    TSettingsStore store(ini(QStringLiteral("empty.ini")));
    // The prefilled defaults stay as they are. The pickup location ("x") and fast service (true)
    // are overwritten with an empty text and false, so absent keys reset these two.
    TInstellingen s = StandaardInstellingen(QStringLiteral("10x15"));
    QString pickup = QStringLiteral("x");
    bool fast = true;
    // readSettings returns the names of the keys it could not use, so an empty list means every
    // key read cleanly.
    QVERIFY(store.readSettings(s, pickup, fast).isEmpty());
    QCOMPARE(s, StandaardInstellingen(QStringLiteral("10x15")));
    QCOMPARE(s.Aantal, uint16_t(1));
    QVERIFY(s.Glans);
    QCOMPARE(s.UploadSpeed, uint16_t(56));
    QCOMPARE(pickup, QString());
    QVERIFY(!fast);
    TKlantGegevens k;
    k.Titel = QStringLiteral("Dhr.");
    // readCustomer replaces the prefilled Titel, which leaves a default-constructed
    // TKlantGegevens.
    QVERIFY(store.readCustomer(k).isEmpty());
    QCOMPARE(k, TKlantGegevens());
    QVERIFY(!store.readMaximized());
}

void TstSettingsStore::roundTrip()
{
    const QString file = ini(QStringLiteral("round.ini"));
    // The fields are set in declaration order, and every value differs from its default, so a
    // field that failed to round-trip would show.
    TInstellingen s{7, QStringLiteral("13x18"), false, AfwerkingSepia, 512, true};
    TKlantGegevens k;
    k.Titel = QStringLiteral("Mevr.");
    k.Voornaam = QStringLiteral("Eva");
    k.Achternaam = QStringLiteral("de Wit");
    k.PcCijfers = 9999;
    k.PcLetters = QStringLiteral("ZZ");
    k.Email = QStringLiteral("eva@voorbeeld.nl");
    k.Versturen = true;
    {
        // The inner scope ends this store before a second one opens the same file. sync() and
        // NoError confirm the write reached the disk.
        TSettingsStore store(file);
        store.writeSettings(s, QStringLiteral("Centrum"), true);
        store.writeCustomer(k);
        store.writeMaximized(true);
        store.sync();
        QCOMPARE(store.status(), QSettings::NoError);
    }
    TSettingsStore store(file);
    TInstellingen r = StandaardInstellingen();
    QString pickup;
    bool fast = false;
    QVERIFY(store.readSettings(r, pickup, fast).isEmpty());
    QCOMPARE(r, s);
    QCOMPARE(pickup, QStringLiteral("Centrum"));
    QVERIFY(fast);
    TKlantGegevens c;
    QVERIFY(store.readCustomer(c).isEmpty());
    QCOMPARE(c, k);
    QVERIFY(store.readMaximized());
}

void TstSettingsStore::booleansAsIntegers()
{
    const QString file = ini(QStringLiteral("bool.ini"));
    {
        TSettingsStore store(file);
        // Booleans are stored as 1 and 0: FastService is passed as true, Glossy defaults to on and
        // SpeedUp to off.
        store.writeSettings(StandaardInstellingen(), QString(), true);
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("[Settings]"));
    QVERIFY(text.contains("FastService=1"));
    QVERIFY(text.contains("Glossy=1"));
    QVERIFY(text.contains("SpeedUp=0"));
    // Thumbnails are shown unless switched off, also for settings stored before they were.
    QVERIFY(text.contains("Thumbnails=1"));
    {
        // Removing the key imitates a file written before thumbnails existed. Reading it into a
        // struct with MiniaturenTonen false must still turn them on.
        QSettings older(file, QSettings::IniFormat);
        older.remove(QStringLiteral("Settings/Thumbnails"));
    }
    {
        TInstellingen read;
        read.MiniaturenTonen = false;
        QString location;
        bool fast = false;
        QVERIFY(TSettingsStore(file).readSettings(read, location, fast).isEmpty());
        QVERIFY(read.MiniaturenTonen);
        TInstellingen off = StandaardInstellingen();
        off.MiniaturenTonen = false;
        // The write goes through a fresh store and is then read through another, so the off value
        // comes from the file.
        TSettingsStore(file).writeSettings(off, QString(), true);
        QVERIFY(TSettingsStore(file).readSettings(read, location, fast).isEmpty());
        QVERIFY(!read.MiniaturenTonen);
    }
    // Any non-zero integer reads as true.
    QSettings raw(file, QSettings::IniFormat);
    // A raw 7 rather than 1 shows that any non-zero integer is true.
    raw.setValue(QStringLiteral("Settings/SpeedUp"), 7);
    raw.sync();
    TSettingsStore store(file);
    QVERIFY(store.readBool(QStringLiteral("Settings"), QStringLiteral("SpeedUp"), false));
}

void TstSettingsStore::badValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // ERangeError is expected for numbers outside the bounds, EConvertError for text that is no
    // integer.
    QTest::addColumn<bool>("range"); // ERangeError rather than EConvertError
    QTest::newRow("count not a number") << "Settings/Count" << "veel" << false;
    // Against the bounds 0..65535, 65536 is one too high and -1 one too low.
    QTest::newRow("count too big") << "Settings/Count" << "65536" << true;
    QTest::newRow("count negative") << "Settings/Count" << "-1" << true;
    QTest::newRow("speed too big") << "Settings/UploadSpeed" << "100000" << true;
    QTest::newRow("boolean text") << "Settings/Glossy" << "ja" << false;
    // "1234AB" begins with digits but is still no integer, so it is a conversion error.
    QTest::newRow("zip digits") << "Customer/ZipCodeDigits" << "1234AB" << false;
    // 4294967296 does not fit in 32 bits. That is a conversion error, not a range error, even
    // though Color is read with the full int32 bounds.
    QTest::newRow("beyond 32 bits") << "Settings/Color" << "4294967296" << false;
}

void TstSettingsStore::badValues()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, range);
    // The file name comes from the data tag with its spaces replaced, so each row writes a file of
    // its own.
    const QString file = ini(QStringLiteral("bad-%1.ini").arg(QTest::currentDataTag()).replace(' ', '-'));
    {
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue(key, text);
    }
    TSettingsStore store(file);
    const QString group = key.section('/', 0, 0), name = key.section('/', 1);
    // Color and Glossy are read with the full int32 range and every other key with 0..65535. The
    // bounds mirror the store's own.
    const int max = name == QLatin1String("Color") || name == QLatin1String("Glossy") ? INT32_MAX : 65535;
    const int min = max == INT32_MAX ? INT32_MIN : 0;
    // Reaching QFAIL means nothing was thrown. ERangeError is caught before EConvertError so the
    // two expectations are told apart.
    try {
        store.readInt(group, name, 0, min, max);
        QFAIL("no error");
    } catch (const ERangeError &) {
        QVERIFY(range);
    } catch (const EConvertError &) {
        QVERIFY(!range);
    }
}

void TstSettingsStore::groupReadKeepsDefaultsOfBadValues()
{
    const QString file = ini(QStringLiteral("mixed.ini"));
    {
        QSettings raw(file, QSettings::IniFormat);
        // 70000 exceeds 65535, so Count is reported and keeps its default of 1.
        raw.setValue(QStringLiteral("Settings/Count"), QStringLiteral("70000"));
        raw.setValue(QStringLiteral("Settings/UploadSpeed"), 128);
        // 0x102 is 258, and its low byte 0x02 gives TAfwerking(2).
        raw.setValue(QStringLiteral("Settings/Color"), 0x102); // low byte used
        // A list where a single text is expected is reported, and Formaat stays "10x15".
        raw.setValue(QStringLiteral("Settings/Size"), QStringList{"a", "b"});
        // An over-long zip-code text is not reported but cut down: "ABCD" is read as "AB".
        raw.setValue(QStringLiteral("Customer/ZipCodeChars"), QStringLiteral("ABCD"));
        raw.setValue(QStringLiteral("Customer/SendMe"), QStringLiteral("x"));
        raw.setValue(QStringLiteral("Customer/Town"), QStringLiteral("Edam"));
    }
    TSettingsStore store(file);
    TInstellingen s = StandaardInstellingen(QStringLiteral("10x15"));
    QString pickup;
    bool fast = false;
    // Only the unusable keys are listed, without their group, in the order Count then Size. The
    // valid UploadSpeed of 128 is still taken.
    QCOMPARE(store.readSettings(s, pickup, fast), (QStringList{"Count", "Size"}));
    QCOMPARE(s.Aantal, uint16_t(1));
    QCOMPARE(s.Formaat, QStringLiteral("10x15"));
    QCOMPARE(s.UploadSpeed, uint16_t(128));
    QCOMPARE(s.Afwerking, TAfwerking(2));
    TKlantGegevens k;
    QCOMPARE(store.readCustomer(k), QStringList{"SendMe"});
    QCOMPARE(k.PcLetters.text(), QStringLiteral("AB"));
    QCOMPARE(k.Plaats, QStringLiteral("Edam"));
    QVERIFY(!k.Versturen);
}

void TstSettingsStore::serverAddress()
{
    const QString file = ini(QStringLiteral("server.ini"));
    TSettingsStore store(file);
    // With no file, readHost returns the default it is given and readPort returns 4000.
    QCOMPARE(store.readHost(QStringLiteral("standaard")), QStringLiteral("standaard"));
    QCOMPARE(store.readPort(), 4000);
    // Writing only a host leaves the port at its default of 4000.
    store.writeServerAddress(QStringLiteral("lab.voorbeeld.nl"));
    QCOMPARE(store.readHost(QString()), QStringLiteral("lab.voorbeeld.nl"));
    QCOMPARE(store.readPort(), 4000);
    // Unlike the group reads, readPort throws for a stored port out of range.
    store.writeInt(QString(), QStringLiteral("Port"), 70000);
    QVERIFY_THROWS_EXCEPTION(ERangeError, store.readPort());
}

void TstSettingsStore::serverAddressRewrittenOnlyWhenItDiffers_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("rewritten");
    // Keys in an order the store never writes them in, so a rewrite shows in the bytes.
    QTest::newRow("gelijk") << QByteArray("[General]\nPort=4000\nHost=localhost\n") << false;
    // The keys are deliberately in the reverse of the store's write order, so any rewrite changes
    // the bytes.
    QTest::newRow("andere poort") << QByteArray("[General]\nPort=4001\nHost=localhost\n") << true;
    QTest::newRow("andere host") << QByteArray("[General]\nPort=4000\nHost=elders\n") << true;
    // "localhost, x" is read as a list, which differs from the single host and so forces a
    // rewrite.
    QTest::newRow("host als lijst") << QByteArray("[General]\nPort=4000\nHost=localhost, x\n") << true;
    QTest::newRow("poort ontbreekt") << QByteArray("[General]\nHost=localhost\n") << true;
}

void TstSettingsStore::serverAddressRewrittenOnlyWhenItDiffers()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, rewritten);
    const QString file = ini(QStringLiteral("adres-%1.ini").arg(QTest::currentDataTag()));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    {
        TSettingsStore store(file);
        // Whether or not the file is rewritten, the store reads back the requested address.
        store.writeServerAddress(QStringLiteral("localhost"), 4000);
        store.sync();
        QCOMPARE(store.readHost(QString()), QStringLiteral("localhost"));
        QCOMPARE(store.readPort(), 4000);
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must stay byte-for-byte the same exactly when nothing differed.
    QCOMPARE(f.readAll() != stored, rewritten);
}

void TstSettingsStore::systemServerAddress_data()
{
    // The system-wide file as an administrator writes it; null means no file at all.
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("named"); // what the one message names; empty: no message
    const QStringList none;
    const QStringList host{QStringLiteral("\"Host\"")};
    const QStringList port{QStringLiteral("\"Port\"")};
    // A null array means no file is written, while QByteArray("") creates an empty file. Both give
    // the default without a message.
    QTest::newRow("geen bestand") << QByteArray() << "standaard" << 4000 << none;
    QTest::newRow("leeg bestand") << QByteArray("") << "standaard" << 4000 << none;
    QTest::newRow("beide") << QByteArray("Host=lab.voorbeeld.nl\nPort=4711\n") << "lab.voorbeeld.nl" << 4711 << none;
    // Keys under [General] count the same as keys outside any group.
    QTest::newRow("in General") << QByteArray("[General]\nHost=127.0.0.1\nPort=65535\n") << "127.0.0.1" << 65535
                                << none;
    // Spaces around the host are trimmed.
    QTest::newRow("alleen host") << QByteArray("Host= lab \n") << "lab" << 4000 << none;
    QTest::newRow("alleen poort") << QByteArray("Port=1\n") << "standaard" << 1 << none;
    // Keys in any other group are ignored.
    QTest::newRow("andere groep") << QByteArray("[Elders]\nHost=x\nPort=5\n") << "standaard" << 4000 << none;
    // Port 0, 65536 and -1 are all rejected, while 1 and 65535 are accepted. Each rejection falls
    // back to 4000 and names only "Port".
    QTest::newRow("poort 0") << QByteArray("Host=lab\nPort=0\n") << "lab" << 4000 << port;
    QTest::newRow("poort te groot") << QByteArray("Host=lab\nPort=65536\n") << "lab" << 4000 << port;
    QTest::newRow("poort negatief") << QByteArray("Port=-1\n") << "standaard" << 4000 << port;
    QTest::newRow("poort geen getal") << QByteArray("Port=4000x\n") << "standaard" << 4000 << port;
    QTest::newRow("poort leeg") << QByteArray("Host=lab\nPort=\n") << "lab" << 4000 << port;
    QTest::newRow("poort als lijst") << QByteArray("Port=4000, 4001\n") << "standaard" << 4000 << port;
    // An empty host is rejected, but the valid port of 4001 in the same file is still used.
    QTest::newRow("host leeg") << QByteArray("Host=\nPort=4001\n") << "standaard" << 4001 << host;
    QTest::newRow("host met spatie") << QByteArray("Host=lab elders\n") << "standaard" << 4000 << host;
    QTest::newRow("host als lijst") << QByteArray("Host=a, b\n") << "standaard" << 4000 << host;
    // With both broken, a single message names both keys.
    QTest::newRow("beide kapot") << QByteArray("Host=\nPort=nul\n") << "standaard" << 4000 << (host + port);
    // Bytes that are no settings at all hold no address: the default, quietly.
    QTest::newRow("onzin") << QByteArray("\x00\xff\xfe[\x01\n\x00=\xff\n", 10) << "standaard" << 4000 << none;
    // A folder where the file should be cannot be read.
    QTest::newRow("map") << QByteArray("<map>") << "standaard" << 4000 << QStringList{QStringLiteral("gelezen")};
}

void TstSettingsStore::systemServerAddress()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QStringList, named);
    // Each row gets a fresh folder tree, so a file from an earlier row cannot be found.
    QTemporaryDir xdg;
    QVERIFY(xdg.isValid());
    // A folder without the file comes first: the first folder that holds one counts.
    const QString empty = xdg.filePath(QStringLiteral("leeg"));
    const QString system = xdg.filePath(QStringLiteral("systeem"));
    // The empty folder comes first in XDG_CONFIG_DIRS, so the file must be found in the second.
    QVERIFY(QDir().mkpath(empty) && QDir().mkpath(system + QStringLiteral("/kiekjesbode")));
    const QString file = system + QStringLiteral("/kiekjesbode/kiekjesbode.conf");
    // The "<map>" marker makes a directory at the file's path instead of a file.
    if (conf == "<map>") {
        QVERIFY(QDir().mkpath(file));
    } else if (!conf.isNull()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conf);
    }
    // The variable is restored right after the call, before any QCOMPARE, because a failing check
    // returns early and would leave it changed for later tests.
    const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", (empty + QLatin1Char(':') + system).toLocal8Bit());
    // The prefilled "oud" shows that the call clears the message when there is no problem.
    QString problem = QStringLiteral("oud");
    const TServerAddress got = TSettingsStore::systemServerAddress({QStringLiteral("standaard"), 4000}, &problem);
    qputenv("XDG_CONFIG_DIRS", saved);
    QCOMPARE(got.host, host);
    QCOMPARE(got.port, port);
    QCOMPARE(problem.isEmpty(), named.isEmpty());
    for (const QString &name : named)
        QVERIFY2(problem.contains(name), qPrintable(problem));
    if (!named.isEmpty()) {
        // One message that says which file and what is used instead.
        QVERIFY2(problem.contains(file), qPrintable(problem));
        // The message names the fallback it uses, such as "gebruikt lab, poort 4000" for a broken
        // port.
        QVERIFY2(problem.contains(QStringLiteral("gebruikt %1, poort %2").arg(host).arg(port)), qPrintable(problem));
        // A key that is fine must not be named in the message.
        if (!named.contains(QStringLiteral("\"Host\"")))
            QVERIFY(!problem.contains(QStringLiteral("\"Host\"")));
        if (!named.contains(QStringLiteral("\"Port\"")))
            QVERIFY(!problem.contains(QStringLiteral("\"Port\"")));
    }
}

// The file holds the customer's details: no one but the user may read it, also when an older
// file was readable by others, and after every later write.
void TstSettingsStore::readableByTheUserAlone()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Kiekjesbode.conf"));
    // Owner read and write plus group and other read, the usual 0644.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // These are all group and other bits. None may remain after a write.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // The first pass starts without a file. The second starts from an older file that others can
    // read, which the store must restrict.
    for (const bool olderFile : {false, true}) {
        QFile::remove(ini);
        if (olderFile) {
            QFile older(ini);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("[Customer]\nSurname=Jansen\n");
            older.close();
            QVERIFY(QFile::setPermissions(ini, open));
        }
        // The first write creates or takes over the file, and the second rewrites it. Both must
        // leave it private.
        for (int write = 0; write < 2; ++write) {
            TSettingsStore store(ini);
            TKlantGegevens k;
            k.Achternaam = QStringLiteral("Jansen %1").arg(write);
            k.Telefoon = QStringLiteral("0612345678");
            store.writeCustomer(k);
            store.sync();
            QCOMPARE(store.status(), QSettings::NoError);
            QCOMPARE(QFile::permissions(ini) & others, QFile::Permissions());
            QVERIFY(QFile::permissions(ini) & QFile::ReadOwner);
        }
        TKlantGegevens back;
        TSettingsStore(ini).readCustomer(back);
        // The second write's surname is the one read back.
        QCOMPARE(back.Achternaam, QStringLiteral("Jansen 1"));
    }
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settingsstore.moc"
