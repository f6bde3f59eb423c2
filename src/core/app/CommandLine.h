#pragma once
// What the program is started with. The desktop hands it files: photos to add to the order,
// as if dropped on the window, and order files to open through the Open command's questions.
// --help and --version answer on the terminal without opening a window.

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString output;    // the text for the terminal: help, version, or what was wrong
    QStringList files; // absolute paths, in the order given
};

// `arguments` as the program got them (the first is the program itself; the toolkit's own
// options already taken out); relative paths are taken from `workingDir`.
TCommandLine ParseCommandLine(const QStringList &arguments, const QString &workingDir);

// True when the arguments ask for --help or --version: those need no display.
bool AsksForTerminalOnly(int argc, const char *const *argv);

// Files from the desktop sorted by what the program does with them.
struct TDesktopFiles {
    QStringList photos; // ".jpg" / ".jpeg" in any case: added as a drop adds them
    QStringList orders; // ".obn", or another name with an order file header: opened
    QStringList others; // named in one message
};
TDesktopFiles SortDesktopFiles(const QStringList &paths);
