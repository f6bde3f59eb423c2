/*
 * Handles the desktop program's command line: AsksForTerminalOnly scans the raw argv for help or
 * version before anything else, and ParseCommandLine turns the arguments into an action with its
 * output text, or into a list of absolute file paths. SortDesktopFiles then divides those paths
 * into photos, order files and other files. Only the JPEG and order suffixes, plus an order-file
 * header check, decide the group.
 */
#include "CommandLine.h"

#include "order/UOrderFile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstring>

namespace {

QString helpText()
{
    return QStringLiteral(
        "Gebruik: kiekjesbode [OPTIE]... [BESTAND]...\n"
        "Stel een order van foto's samen voor het fotolaboratorium, bekijk de afdrukkwaliteit\n"
        "en de prijs, en verstuur de order met de foto's naar de orderserver van het lab.\n"
        "\n"
        "Bestanden:\n"
        "  FOTO.jpg ...   foto's (JPEG) die aan de order worden toegevoegd, zoals bij slepen\n"
        "                 op het venster\n"
        "  ORDER.obn      een orderbestand dat wordt geopend, met de vragen van \"Openen...\"\n"
        "Draait het programma al, dan krijgt het geopende venster de bestanden.\n"
        "\n"
        "Opties:\n"
        "  -h, --help     deze hulptekst tonen en stoppen\n"
        "  -v, --version  de versie tonen en stoppen\n");
}

} // namespace

bool AsksForTerminalOnly(int argc, const char *const *argv)
{
    // A "--" ends the scan, so a file named "-h" after it does not count as asking for help.
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--") == 0)
            return false;
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0 || std::strcmp(a, "-v") == 0
            || std::strcmp(a, "--version") == 0)
            return true;
    }
    return false;
}

TCommandLine ParseCommandLine(const QStringList &arguments, const QString &workingDir)
{
    TCommandLine result;
    QCommandLineParser parser;
    // A single-dash word such as "-help" is read as the long option "--help".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // The parser skips the first element as the program name, so an empty list gets one.
    if (!parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("kiekjesbode")} : arguments)) {
        result.action = TCommandLine::Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        result.output = (unknown.isEmpty() ? parser.errorText()
                                           : QStringLiteral("onbekende optie \"%1\"").arg(unknown.first()))
                        + QStringLiteral(" (zie kiekjesbode --help)\n");
        return result;
    }
    if (parser.isSet(help)) {
        result.action = TCommandLine::Action::Help;
        result.output = helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = TCommandLine::Action::Version;
        result.output = QStringLiteral("kiekjesbode " KIEKJES_VERSION "\n");
        return result;
    }
    const QDir dir(workingDir);
    for (const QString &name : parser.positionalArguments()) {
        if (name.isEmpty())
            continue;
        // A file manager may hand over file:// addresses.
        const QString path = name.startsWith(QLatin1String("file://")) ? QUrl(name).toLocalFile() : name;
        // Relative paths are resolved against workingDir and cleaned, so "../a.jpg" in
        // /home/x/foto becomes /home/x/a.jpg.
        result.files << QDir::cleanPath(dir.absoluteFilePath(path));
    }
    return result;
}

TDesktopFiles SortDesktopFiles(const QStringList &paths)
{
    TDesktopFiles sorted;
    for (const QString &p : paths) {
        const QString suffix = QFileInfo(p).suffix().toLower();
        // The suffix is lower-cased, so "JPG" and "Jpeg" count as photos.
        if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
            sorted.photos << p;
        else if (suffix == QLatin1String("obn") || HasOrderFileHeader(p))
            sorted.orders << p;
        else
            sorted.others << p;
    }
    return sorted;
}
