// The program body: one copy per user, then the main window until it closes.
#include "HoofdVenster.h"
#include "ProgramIcon.h"
#include "Prompts.h"
#include "SingleInstance.h"
#include "app/CommandLine.h"
#include "app/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTimer>

#include <cstdio>

namespace {

// Prints what the command line asks for; the exit status of the program.
int answerOnTerminal(const TCommandLine &line)
{
    std::FILE *out = line.action == TCommandLine::Action::Error ? stderr : stdout;
    std::fputs(line.output.toLocal8Bit().constData(), out);
    return line.action == TCommandLine::Action::Error ? 2 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // --help and --version answer without a display.
    if (AsksForTerminalOnly(argc, argv)) {
        QCoreApplication terminal(argc, argv);
        return answerOnTerminal(ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath()));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiekjesbode"));
    QApplication::setOrganizationName(QStringLiteral("Lichtvonk Nu"));
    // Docks and task bars tie the windows to the launcher by its desktop entry.
    QGuiApplication::setDesktopFileName(DesktopEntryId());
    // No application display name: the toolkit would append it to every window title, and
    // the titles are the windows' own captions.
    // Dutch everywhere, the toolkit's own buttons ("Ja", "Nee", "Annuleren") included.
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Dutch, QLocale::Netherlands), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    // The toolkit has taken its own options out; what is left are files (or a mistake).
    const TCommandLine line = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    if (line.action != TCommandLine::Action::Run)
        return answerOnTerminal(line);

    TSingleInstance guard;
    if (!guard.Claim(line.files))
        return 0;

    TStartupOptions options;
    options.otherWindowsAfterFirstPaint = true;
    // The lab's server as the system-wide configuration names it; the built-in address
    // otherwise. Start-up writes it as "Host" and "Port".
    QString addressProblem;
    const TServerAddress lab =
        TSettingsStore::systemServerAddress({options.defaultHost, options.defaultPort}, &addressProblem);
    options.defaultHost = lab.host;
    options.defaultPort = lab.port;
    if (!addressProblem.isEmpty())
        TMessageBox::error(nullptr, addressProblem);
    TMainForm mainForm(options);
    QObject::connect(&guard, &TSingleInstance::wakeUpRequested, &mainForm, [&mainForm] {
        mainForm.setWindowState((mainForm.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        mainForm.show();
        mainForm.raise();
        mainForm.activateWindow();
    });
    QObject::connect(&guard, &TSingleInstance::filesRequested, &mainForm, &TMainForm::OpenFromDesktop);
    // The window is on the screen first; then the other windows are created and the first
    // showing's duties run. For measuring start-up (bench/bench_mainform),
    // KIEKJES_QUIT_AFTER_START reports both moments on standard output and ends before
    // the first order asks anything.
    const bool quitAfterStart = qEnvironmentVariableIsSet("KIEKJES_QUIT_AFTER_START");
    QObject::connect(&mainForm, &TMainForm::firstPainted, &mainForm, [&mainForm, &line, quitAfterStart] {
        if (quitAfterStart) {
            std::fputs("drawn\n", stdout);
            std::fflush(stdout);
        }
        // The icon (a look-up in the icon theme) is set once the window is on the screen, for
        // every window at once.
        QApplication::setWindowIcon(ProgramIcon());
        mainForm.CreateOtherWindows();
        if (quitAfterStart) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        mainForm.FirstShow();
        if (!line.files.isEmpty())
            mainForm.OpenFromDesktop(line.files);
    });
    mainForm.show();
    return app.exec();
}
