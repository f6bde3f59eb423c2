// The desktop entry and the order files' MIME type as a Linux desktop reads them: the entry
// passes desktop-file-validate and names the type; the type, compiled by update-mime-database
// into a data folder of its own, is what the desktop's type detection (QMimeDatabase reads the
// same compiled cache as file managers do) gives order files, by name and by their header.
// The program itself tells order files from other files given to it in the same way.
#include "app/CommandLine.h"
#include "order/UOrderFile.h"

#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString OrderType = QStringLiteral("application/x-kiekjesbode-order");
const QString Packaging = QStringLiteral(KIEKJES_SOURCE_DIR "/packaging/");
const QString DesktopEntry = Packaging + QStringLiteral("nl.kiekjesbode.Kiekjesbode.desktop");
const QString MimePackage = Packaging + QStringLiteral("nl.kiekjesbode.Kiekjesbode.mime.xml");

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString &tool, const char *debianPackage, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {-1, QStringLiteral("%1 is missing (Debian package %2, see scripts/install-deps.sh)")
                        .arg(tool, QLatin1String(debianPackage))};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, tool + QStringLiteral(" did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// An order file header by hand: 816 bytes, the version text at offset 513 as a length byte
// and four characters, the catalogue version at 518 the same way with nine.
QByteArray header(const QByteArray &version)
{
    QByteArray h(TOrderFile::RecordSize, '\0');
    h[513] = char(version.size());
    h.replace(514, version.size(), version);
    h[518] = 9;
    h.replace(519, 9, "01122028-");
    return h;
}
} // namespace

class TestDesktopTypes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void desktopEntry();
    void orderType_data();
    void orderType();

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(QStringLiteral("bestanden/") + name); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
};

void TestDesktopTypes::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The type as the package installs it, compiled into a data folder of this test's own,
    // ahead of the system's types (which must stay: the photos' types come from there).
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/mime/packages")));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("bestanden"))));
    QVERIFY(QFile::copy(MimePackage, data + QStringLiteral("/mime/packages/nl.kiekjesbode.Kiekjesbode.xml")));
    // Set before the first use of the type database, which reads the folders once.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (data + QStringLiteral(":/usr/local/share:/usr/share")).toLocal8Bit());
    const Run update = run(QStringLiteral("update-mime-database"), "shared-mime-info", {data + QStringLiteral("/mime")});
    QVERIFY2(update.exitCode == 0, qPrintable(update.output));
    // It warns about what it does not understand, and still succeeds.
    QVERIFY2(update.output.trimmed().isEmpty(), qPrintable(update.output));
    QVERIFY(QFile::exists(data + QStringLiteral("/mime/mime.cache")));
}

void TestDesktopTypes::desktopEntry()
{
    const Run validate = run(QStringLiteral("desktop-file-validate"), "desktop-file-utils", {DesktopEntry});
    QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(), qPrintable(validate.output));
    // The entry offers the program for photos and for its order files.
    QFile f(DesktopEntry);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^MimeType=(.*)$"),
                                                         QRegularExpression::MultilineOption).match(text);
    QVERIFY(m.hasMatch());
    const QStringList types = m.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY2(types.contains(OrderType) && types.contains(QStringLiteral("image/jpeg")), qPrintable(m.captured(1)));
    // Exec takes the files a file manager hands over.
    QVERIFY(text.contains(QStringLiteral("\nExec=kiekjesbode %F\n")));
    QVERIFY(QMimeDatabase().mimeTypeForName(OrderType).isValid());
}

void TestDesktopTypes::orderType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("order");
    const QByteArray item(TOrderFile::RecordSize, '\x01');
    // The header this program writes for a Save as.
    TOrderFile written;
    written.SetOrderFileHeader(QString(), OrderFileVersion(), QStringLiteral("01122028-03"), 0);
    QTest::newRow("order as saved") << "bestelling.obn" << written.HeaderRecord() + item << true;
    QTest::newRow("by hand, upper-case extension") << "BESTELLING.OBN" << header("1.6.") << true;
    // A copy that lost its name is known by its header.
    QTest::newRow("no extension") << "bestelling" << written.HeaderRecord() + item << true;
    QTest::newRow("other name, older version") << "bestelling.kopie" << header("1.5.") << true;
    QTest::newRow("extension only") << "leeg.obn" << QByteArray("geen order") << true;
    QTest::newRow("header of another version") << "andere" << header("2.0.") << false;
    QTest::newRow("version text of three characters") << "kort" << header("1.6") << false;
    QTest::newRow("zeros") << "nullen" << QByteArray(TOrderFile::RecordSize, '\0') << false;
    QTest::newRow("too short for the version") << "stukje" << header("1.6.").left(517) << false;
    QTest::newRow("a photo with the mark by chance") << "foto.jpg" << QByteArray("\xff\xd8\xff\xe0", 4) + header("1.6.").mid(4) << false;
}

void TestDesktopTypes::orderType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, order);
    write(name, bytes);
    if (QTest::currentTestFailed())
        return;
    const QString type = QMimeDatabase().mimeTypeForFile(file(name)).name();
    QVERIFY2((type == OrderType) == order, qPrintable(type));
    // The program sorts a file it is given the same way (a name ending in ".obn" is always
    // taken for an order, as the file dialogs do).
    const TDesktopFiles sorted = SortDesktopFiles({file(name)});
    QCOMPARE(sorted.orders.size() == 1, order);
}

QTEST_GUILESS_MAIN(TestDesktopTypes)
#include "tst_desktoptypes.moc"
