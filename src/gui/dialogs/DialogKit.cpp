/*
 * Provides helpers for building dialogs: fixed borders, buttons that do not become default on
 * focus, plain-text labels, and radio groups. Several helpers derive accessible names from
 * captions by stripping access-key ampersands. TToetsFilter limits which characters can be typed
 * into a widget and can turn letters into upper case. TModal runs a dialog with exec() normally,
 * or through queued test handlers when a handler is waiting or testing mode is on.
 */
#include "DialogKit.h"

#include "app/KlantRegels.h"
#include "app/Prompts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QQueue>
#include <QScreen>

#include <algorithm>

namespace dialogkit {

void SetFixedDialogBorder(QDialog *dialog, bool closeButton)
{
    // A close button is added only when asked for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closeButton)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
    dialog->setSizeGripEnabled(false);
}

void CentreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QString WithoutAccessKey(const QString &caption)
{
    QString text = caption;
    // "&&" is an escaped literal ampersand; it is parked in a placeholder so the removal keeps it,
    // e.g. "Foto's && &Prints" becomes "Foto's & Prints".
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    // E.g. "&Naam:" names the buddy "Naam".
    QString name = WithoutAccessKey(text).trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    buddy->setAccessibleName(name);
    return label;
}

QLabel *ValueCaption(const QString &text, QLabel *value, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(value);
    // Unlike BuddyLabel, the caption does not name the value; the value's accessible name is
    // emptied.
    value->setAccessibleName(QString());
    return label;
}

void NameControlsByCaption(QWidget *root)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // Only unnamed controls are named, so names set earlier, e.g. by BuddyLabel, are kept.
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(WithoutAccessKey(button->text()));
    }
    for (QGroupBox *box : root->findChildren<QGroupBox *>()) {
        if (box->accessibleName().isEmpty())
            box->setAccessibleName(WithoutAccessKey(box->title()));
    }
}

QPushButton *Button(const QString &caption, const char *name, QWidget *parent, bool isDefault)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Without autodefault, a focused button does not take over Enter; only the one passed as
    // isDefault is the default.
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    return button;
}

QHBoxLayout *RightAlignedRow(const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

void SetTabOrder(const QList<QWidget *> &widgets)
{
    // Chains each widget to the next; a list with fewer than two widgets changes nothing.
    for (int i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

QLabel *PlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QGroupBox *RadioGroup(const QString &name, const QString &title, const QStringList &items, QButtonGroup *&group,
                      QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setAccessibleName(title);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    group = new QButtonGroup(box);
    group->setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        // Names run name+index, e.g. "Kleur0", "Kleur1", and each button's id equals its item
        // index.
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        layout->addWidget(b);
    }
    // The stretch keeps the radio buttons packed at the top of the box.
    layout->addStretch();
    return box;
}

void SelectChoice(QButtonGroup *group, int id)
{
    if (QAbstractButton *b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group cannot be left with nothing checked; turning exclusivity off briefly lets
    // an unknown id clear every button.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

} // namespace dialogkit

TToetsFilter::TToetsFilter(const QString &allowed, bool upperCase, QObject *parent)
    : QObject(parent), m_allowed(allowed), m_upperCase(upperCase)
{
}

TToetsFilter *TToetsFilter::Install(QWidget *edit, const QString &allowed, bool upperCase)
{
    auto *filter = new TToetsFilter(allowed, upperCase, edit);
    edit->installEventFilter(filter);
    return filter;
}

bool TToetsFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Paste and Ctrl shortcuts are not filtered, so pasted text bypasses the allowed set.
    if (text.isEmpty() || key->matches(QKeySequence::Paste) || (key->modifiers() & Qt::ControlModifier))
        return false;
    // Only typed characters are filtered. Keys that type none carry a control character as
    // their text (Delete 127, Escape 27): they keep their own meaning, the dialog's included.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
        return false;
    for (QChar c : text) {
        // One disallowed character swallows the whole key press.
        if (!toetsfilter::Toegestaan(c, m_allowed))
            return true; // swallowed
    }
    // Lower-case text typed into a QLineEdit is inserted in upper case; other widgets receive the
    // key unchanged.
    if (m_upperCase && text != text.toUpper()) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            edit->insert(text.toUpper());
            return true;
        }
    }
    return false;
}

namespace {
// One handler is consumed per Run call, in the order they were queued.
QQueue<TModal::Handler> g_handlers;
}

int TModal::Run(QDialog &dialog)
{
    // The real modal loop runs only when no handler is queued and testing is off.
    if (g_handlers.isEmpty() && !TMessageBox::testing())
        return dialog.exec();
    dialog.setResult(QDialog::Rejected);
    // The result is preset to Rejected, so a handler that closes the dialog without accepting
    // yields Rejected; open() shows it without blocking so the handler can work on it.
    dialog.open();
    if (g_handlers.isEmpty()) {
        // The qualified call bypasses any done() override in a subclass; in testing with no
        // handler the dialog is rejected at once.
        dialog.QDialog::done(QDialog::Rejected);
        return dialog.result();
    }
    Handler handler = g_handlers.dequeue();
    handler(dialog);
    if (dialog.isVisible())
        dialog.QDialog::done(QDialog::Rejected); // the handler left it open
    return dialog.result();
}

void TModal::SetNextHandler(Handler handler) { g_handlers.enqueue(std::move(handler)); }
int TModal::Pending() { return int(g_handlers.size()); }
void TModal::ClearHandlers() { g_handlers.clear(); }
