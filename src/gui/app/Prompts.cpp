/*
 * Routes every message box and file dialog through static wrappers that either show the real Qt
 * dialog or return a queued answer without showing anything. Queued answers are used when testing
 * mode is on or when answers are waiting. All of this state lives in file-scope globals, so
 * answers are consumed in call order across every caller. Each message text is recorded for tests
 * to read. The file dialogs share one start folder: a non-empty choice moves it to the chosen
 * file's folder, or to the chosen directory itself.
 */
#include "Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QDir>
#include <QQueue>

namespace {

// When true, a box or dialog with no queued answer returns a default at once instead of blocking
// on a modal window.
bool g_testing = false;
QQueue<QMessageBox::StandardButton> g_answers;
QStringList g_shown;
// One entry per dialog call; an empty list stands for a cancelled dialog.
QQueue<QStringList> g_fileAnswers;
QString g_folder; // where the next file dialog starts

QString titleOr(const QString &title)
{
    // Used when the caller passes no title.
    return title.isEmpty() ? QStringLiteral("Kiekjes Bode") : title;
}

} // namespace

QString TMessageBox::displayText(const QString &text)
{
    QString t = text;
    // CR LF must be replaced before lone CR, or "a\r\nb" would become "a\n\nb" with two breaks
    // instead of one.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void TMessageBox::setTesting(bool on) { g_testing = on; }
bool TMessageBox::testing() { return g_testing; }
void TMessageBox::setNextAnswer(Button answer) { g_answers.enqueue(answer); }
void TMessageBox::setNextAnswers(const QList<Button> &answers)
{
    for (Button b : answers)
        g_answers.enqueue(b);
}
QStringList TMessageBox::shownTexts() { return g_shown; }
void TMessageBox::clearShown()
{
    // Unconsumed answers are dropped too, so leftovers from one test never answer the next test's
    // boxes.
    g_shown.clear();
    g_answers.clear();
}

TMessageBox::Button TMessageBox::show(QWidget *parent, QMessageBox::Icon icon, const QString &text, Buttons buttons,
                                      Button defaultButton, const QString &title)
{
    // The text is recorded even when a real box is shown.
    g_shown << text;
    // Queued answers take over even with testing off.
    if (g_testing || !g_answers.isEmpty()) {
        if (!g_answers.isEmpty())
            return g_answers.dequeue();
        if (defaultButton != QMessageBox::NoButton)
            return defaultButton;
        // With no answer and no default, OK is chosen if offered, otherwise Cancel; for Yes|No
        // that gives Cancel, which yesNo reads as false.
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Cancel;
    }
    QMessageBox box(icon, titleOr(title), displayText(text), buttons, parent);
    // Plain text format keeps text that looks like markup from being rendered.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return Button(box.exec());
}

void TMessageBox::message(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok, title);
}

void TMessageBox::error(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok, title);
}

bool TMessageBox::yesNo(QWidget *parent, const QString &text, Button defaultButton)
{
    return show(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, defaultButton)
        == QMessageBox::Yes;
}

TMessageBox::Button TMessageBox::yesNoCancel(QWidget *parent, const QString &text)
{
    return show(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes);
}

bool TMessageBox::okCancel(QWidget *parent, const QString &text)
{
    return show(parent, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

// An empty name is queued as an empty list, which the dialogs read as cancelled.
void TFileDialog::setNextFileName(const QString &name) { g_fileAnswers.enqueue(name.isEmpty() ? QStringList() : QStringList{name}); }
void TFileDialog::setNextFileNames(const QStringList &names) { g_fileAnswers.enqueue(names); }
int TFileDialog::pending() { return int(g_fileAnswers.size()); }

QString TFileDialog::folder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    // The first time: the user's pictures, or home.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Pictures is used only when it is known and exists as a directory; otherwise home.
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

void TFileDialog::setFolder(const QString &folder) { g_folder = folder; }

namespace {

// The folder of a chosen file is where the next dialog starts.
QStringList remembered(const QStringList &chosen)
{
    // Only the first chosen file moves the start folder; a cancel (empty list) leaves it
    // unchanged.
    if (!chosen.isEmpty() && !chosen.first().isEmpty())
        g_folder = QFileInfo(chosen.first()).absolutePath();
    return chosen;
}

} // namespace

QStringList TFileDialog::getOpenFileNames(QWidget *parent, const QString &caption, const QString &filter)
{
    // Queued answers also pass through remembered(), so folder tracking behaves the same in tests;
    // an empty queue in testing mode counts as cancelled.
    if (g_testing || !g_fileAnswers.isEmpty())
        return remembered(g_fileAnswers.isEmpty() ? QStringList() : g_fileAnswers.dequeue());
    return remembered(QFileDialog::getOpenFileNames(parent, caption, folder(), filter, nullptr, QFileDialog::ReadOnly));
}

QString TFileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (g_testing || !g_fileAnswers.isEmpty())
        return remembered(g_fileAnswers.isEmpty() ? QStringList() : g_fileAnswers.dequeue()).value(0);
    const QString chosen = QFileDialog::getOpenFileName(parent, caption, folder(), filter, nullptr, QFileDialog::ReadOnly);
    return remembered(chosen.isEmpty() ? QStringList() : QStringList{chosen}).value(0);
}

QString TFileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                     const QString &filter, const QString &defaultSuffix)
{
    if (g_testing || !g_fileAnswers.isEmpty())
        return remembered(g_fileAnswers.isEmpty() ? QStringList() : g_fileAnswers.dequeue()).value(0);
    // A proposed name without a folder ("Naamloos") starts in the folder used last.
    const QString start = QFileInfo(proposed).isAbsolute() ? proposed : QDir(folder()).filePath(proposed);
    QFileDialog dlg(parent, caption, start, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    dlg.selectFile(start);
    // A cancel returns empty and leaves the start folder unchanged.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    // Only the first selected file is kept and remembered.
    return remembered(dlg.selectedFiles().mid(0, 1)).value(0);
}

QString TFileDialog::getExistingDirectory(QWidget *parent, const QString &caption)
{
    QString chosen;
    if (g_testing || !g_fileAnswers.isEmpty())
        chosen = g_fileAnswers.isEmpty() ? QString() : g_fileAnswers.dequeue().value(0);
    else
        chosen = QFileDialog::getExistingDirectory(parent, caption, folder());
    if (!chosen.isEmpty())
        g_folder = chosen;
    return chosen;
}
