// kiekjes-chm: compiles a help project (.hhp) with its pages into a compiled HTML help file
// (.chm), the program's help. Used by the build (help/CMakeLists.txt); not installed.
#include "ChmSchrijver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {
// Printed to stdout for -h or --help, and to stderr after each argument error.
const char *const Usage =
    "Gebruik:\n"
    "  kiekjes-chm PROJECT.hhp [-o HELPBESTAND.chm]\n"
    "\n"
    "Zet de pagina's uit [FILES] van het project, met de inhoudsopgave, in een\n"
    "helpbestand. Zonder -o komt het naast het project onder de naam van \"Compiled file\".\n";
}

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // Help is checked before any parsing, so -h anywhere wins over a bad or missing project.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    QString project, output;
    for (int i = 0; i < args.size(); ++i) {
        // A trailing "-o" with no value falls through and, starting with '-', is reported as
        // unknown.
        if (args[i] == QLatin1String("-o") && i + 1 < args.size()) {
            output = args[++i];
        } else if (project.isEmpty() && !args[i].startsWith(QLatin1Char('-'))) {
            project = args[i];
        } else {
            std::fprintf(stderr, "kiekjes-chm: onbekend argument \"%s\"\n%s", qPrintable(args[i]), Usage);
            return 2;
        }
    }
    if (project.isEmpty()) {
        std::fprintf(stderr, "kiekjes-chm: geen project gegeven\n%s", Usage);
        return 2;
    }
    QString error;
    // Without -o, the project is read only to find "Compiled file", resolved against the project's
    // folder: "help/kiekjes.hhp" naming "kiekjes.chm" gives an absolute path ending in
    // help/kiekjes.chm. An unreadable project gets the same message as a missing name.
    if (output.isEmpty()) {
        QFile hhp(project);
        std::optional<chm::TProject> p;
        if (hhp.open(QIODevice::ReadOnly))
            p = chm::ReadProject(hhp.readAll(), &error);
        if (!p || p->compiledFile.isEmpty()) {
            std::fprintf(stderr, "kiekjes-chm: %s: geef -o of \"Compiled file\" op\n", qPrintable(project));
            return 2;
        }
        output = QFileInfo(project).absoluteDir().filePath(p->compiledFile);
    }
    // Exit codes are 2 for usage problems, 1 when compiling fails and 0 on success.
    if (!chm::Compile(project, output, &error)) {
        std::fprintf(stderr, "kiekjes-chm: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
