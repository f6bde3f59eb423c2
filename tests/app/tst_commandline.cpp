// The program's command line: files from the desktop, --help and --version, mistakes.
#include "app/CommandLine.h"

#include <QTest>

// Data-driven tests of the command-line helpers: ParseCommandLine for the action, files and
// printed text; AsksForTerminalOnly on a raw argc/argv pair; and SortDesktopFiles.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void terminalOnly_data();
    void terminalOnly();
    void sortDesktopFiles();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("outputStart");
    // The actions go into the int column as plain numbers, and parse() casts the result back to
    // int to compare it.
    const int run = int(TCommandLine::Action::Run);
    const int help = int(TCommandLine::Action::Help);
    const int version = int(TCommandLine::Action::Version);
    const int error = int(TCommandLine::Action::Error);
    // An empty list, without even a program name, is still a plain Run with no files and no
    // output.
    QTest::newRow("nothing") << QStringList{} << run << QStringList{} << QString();
    QTest::newRow("program only") << QStringList{"kiekjesbode"} << run << QStringList{} << QString();
    // Relative names are resolved against the base folder passed in parse(): "a.jpg" gives
    // "/home/klant/a.jpg" and "../orders/x.obn" gives "/home/orders/x.obn". Absolute names keep
    // their apostrophe, space and upper-case extension.
    QTest::newRow("relative and absolute")
        << QStringList{"kiekjesbode", "a.jpg", "/foto's/b c.JPEG", "../orders/x.obn"} << run
        << QStringList{"/home/klant/a.jpg", "/foto's/b c.JPEG", "/home/orders/x.obn"} << QString();
    // A file address is percent-decoded into a local path, so "%20" becomes a space.
    QTest::newRow("file address") << QStringList{"kiekjesbode", "file:///tmp/een%20foto.jpg"} << run
                                  << QStringList{"/tmp/een foto.jpg"} << QString();
    // After "--", a name starting with a dash is a file, not the -v option.
    QTest::newRow("a file named like an option after --") << QStringList{"kiekjesbode", "--", "-v.jpg"} << run
                                                          << QStringList{"/home/klant/-v.jpg"} << QString();
    QTest::newRow("help") << QStringList{"kiekjesbode", "--help"} << help << QStringList{}
                          << QStringLiteral("Gebruik: kiekjesbode");
    // A help option after a file still gives Help, and the files are dropped.
    QTest::newRow("-h with files") << QStringList{"kiekjesbode", "a.jpg", "-h"} << help << QStringList{}
                                   << QStringLiteral("Gebruik: kiekjesbode");
    QTest::newRow("version") << QStringList{"kiekjesbode", "--version"} << version << QStringList{}
                             << QStringLiteral("kiekjesbode " KIEKJES_VERSION);
    // The message names the unknown option without its leading dashes.
    QTest::newRow("unknown option") << QStringList{"kiekjesbode", "--verbose"} << error << QStringList{}
                                    << QStringLiteral("onbekende optie \"verbose\"");
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, files);
    QFETCH(QString, outputStart);
    // A fixed base folder keeps the expected paths independent of where the test runs.
    const TCommandLine line = ParseCommandLine(arguments, QStringLiteral("/home/klant"));
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.files, files);
    // This is only a prefix check. An empty outputStart matches any output, so Run rows do not
    // check the text.
    QVERIFY2(line.output.startsWith(outputStart), qPrintable(line.output));
    // Help, Version and Error text must end in a newline.
    if (line.action != TCommandLine::Action::Run)
        QVERIFY(line.output.endsWith(QLatin1Char('\n')));
}

void TestCommandLine::terminalOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("terminal");
    QTest::newRow("none") << QStringList{"kiekjesbode"} << false;
    QTest::newRow("files") << QStringList{"kiekjesbode", "a.jpg"} << false;
    // A help or version option anywhere before "--" asks for the terminal alone, even after a file
    // name.
    QTest::newRow("--help") << QStringList{"kiekjesbode", "a.jpg", "--help"} << true;
    QTest::newRow("-v") << QStringList{"kiekjesbode", "-v"} << true;
    QTest::newRow("after --") << QStringList{"kiekjesbode", "--", "--help"} << false;
    // A toolkit option such as "-platform offscreen" does not count.
    QTest::newRow("toolkit option") << QStringList{"kiekjesbode", "-platform", "offscreen"} << false;
}

void TestCommandLine::terminalOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, terminal);
    // The UTF-8 buffers are kept in `bytes`, and argv is filled in a second loop, so its pointers
    // stay valid until the call returns.
    QList<QByteArray> bytes;
    std::vector<const char *> argv;
    for (const QString &a : arguments)
        bytes << a.toUtf8();
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    // argv has no terminating null entry, so the count is passed explicitly.
    QCOMPARE(AsksForTerminalOnly(int(argv.size()), argv.data()), terminal);
}

void TestCommandLine::sortDesktopFiles()
{
    // The sort ignores extension case (.JPG, .jpeg and .jpg are photos, .OBN is an order) and
    // keeps the input order within each group. A .txt file and a name without an extension both
    // land in others.
    const TDesktopFiles f = SortDesktopFiles({"/a/1.JPG", "/a/orde.OBN", "/a/2.jpeg", "/a/tekst.txt", "/a/geen",
                                              "/a/3.jpg"});
    QCOMPARE(f.photos, (QStringList{"/a/1.JPG", "/a/2.jpeg", "/a/3.jpg"}));
    QCOMPARE(f.orders, QStringList{"/a/orde.OBN"});
    QCOMPARE(f.others, (QStringList{"/a/tekst.txt", "/a/geen"}));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
