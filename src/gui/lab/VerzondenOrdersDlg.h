#pragma once
// "Verzonden orders...": the record of sent orders, newest first, with the number the lab
// gave and when the prints are ready. A double click opens the order's file when it is still
// there. Lines of the record that cannot be read are named above the list; they stay in the
// file.

#include <QDialog>
#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TVerzondenOrdersDlg : public QDialog {
    Q_OBJECT
public:
    explicit TVerzondenOrdersDlg(QWidget *parent = nullptr);

    // Opens an order file (the main window's Open with a chosen file).
    void SetOpenCommand(std::function<void(const QString &)> open) { m_open = std::move(open); }

    // Fills the list from the data folder's record and shows the dialog modally; an order
    // chosen by a double click is opened after it closed.
    int Execute(const QString &dataDir);
    // Fills the list without showing it.
    void Fill(const QString &dataDir);

    QTreeWidget *List = nullptr;
    QLabel *LblMelding = nullptr;

private:
    void openRow(QTreeWidgetItem *item);
    std::function<void(const QString &)> m_open;
    QString m_chosen;
};
