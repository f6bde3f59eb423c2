// "Verzonden orders...": the record newest first in the program's date and money formats,
// damaged lines named and kept, a double click opening the order file when it is there.
#include "GuiTestHelpers.h"

#include "app/Prompts.h"
#include "dialogs/DialogKit.h"
#include "lab/SentOrders.h"
#include "lab/VerzondenOrdersDlg.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Builds one record with fixed counts and amounts. Only the number, the day and the order file
// vary, and Klaar always falls three days after the sending day at 14:05, so the expected column
// texts can be written out by hand.
TSentOrder order(int nr, int day, const QString &file = QString())
{
    TSentOrder o;
    o.Verzonden = datetime::encodeDate(2026, 12, day) + datetime::encodeTime(9, 30, 0);
    o.OrderNummer = nr;
    o.Fotos = 3;
    o.Afdrukken = 7;
    // 123450 cents must show as "€ 1.234,50" and -117 as "€ -1,17", which checks the thousands
    // dot, the decimal comma and the minus sign in one record.
    o.OrderWaarde = TCurrency::fromCents(123450);
    o.LabTotaal = TCurrency::fromCents(-117);
    o.Afhaallocatie = QStringLiteral("Veldmeer");
    o.Klaar = datetime::encodeDate(2026, 12, day + 3) + datetime::encodeTime(14, 5, 0);
    o.OrderBestand = file;
    return o;
}

// Gathers the text of every column so that a whole row can be compared in one QCOMPARE.
QStringList rowTexts(QTreeWidgetItem *item)
{
    QStringList t;
    for (int c = 0; c < item->columnCount(); ++c)
        t << item->text(c);
    return t;
}

} // namespace

class TstVerzondenOrdersDlg : public QObject {
    Q_OBJECT
private slots:
    // Puts TMessageBox in its testing mode. doubleClick reads the texts it would have shown back
    // through shownTexts.
    void initTestCase() { TMessageBox::setTesting(true); }
    void init()
    {
        // Both are cleared before each test so that messages and a pending modal handler left by
        // the previous test do not carry over.
        TMessageBox::clearShown();
        TModal::ClearHandlers();
    }
    void listNewestFirst();
    void damagedRecord_data();
    void damagedRecord();
    void doubleClick_data();
    void doubleClick();
};

void TstVerzondenOrdersDlg::listNewestFirst()
{
    QTemporaryDir dir;
    const TSentOrders record(dir.path());
    QString why;
    TSentOrder fast = order(1003, 5);
    fast.Snelservice = true;
    // The orders are appended as days 2, 5 and 4, so the expected order 1003, 1002, 1001 shows
    // that the dialog sorts on the sending time rather than keeping the file's order.
    for (const TSentOrder &o : {order(1001, 2), fast, order(1002, 4)})
        QVERIFY(record.Append(o, why));

    TVerzondenOrdersDlg dlg;
    dlg.Fill(dir.path());
    QVERIFY(dlg.LblMelding->isHidden());
    QCOMPARE(dlg.List->topLevelItemCount(), 3);
    QCOMPARE(rowTexts(dlg.List->topLevelItem(0)),
             (QStringList{"05-12-2026 09:30", "1003", "3", "7", "€ 1.234,50", "€ -1,17", "Snelservice", "Veldmeer",
                          "08-12-2026 14:05", ""}));
    QCOMPARE(dlg.List->topLevelItem(1)->text(1), QStringLiteral("1002"));
    QCOMPARE(dlg.List->topLevelItem(2)->text(1), QStringLiteral("1001"));
    QCOMPARE(dlg.List->topLevelItem(2)->text(6), QStringLiteral("Standaardservice"));
    QCOMPARE(dlg.List->topLevelItem(2)->text(8), QStringLiteral("05-12-2026")); // the hour for the fast service only

    // Nothing sent yet.
    QTemporaryDir empty;
    // The same dialog is filled again, this time from an empty folder. The old rows must go, and
    // the note must replace the label that was hidden before.
    dlg.Fill(empty.path());
    QCOMPARE(dlg.List->topLevelItemCount(), 0);
    QCOMPARE(dlg.LblMelding->text(), QStringLiteral("Er zijn nog geen orders verzonden."));
}

void TstVerzondenOrdersDlg::damagedRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("note");
    const QByteArray good = TSentOrders::Line(order(1001, 2)) + '\n';
    QTest::newRow("one damaged line") << good + "rommel\n" + good << 2 << QStringLiteral("Regel 2 van het overzicht (");
    QTest::newRow("three damaged lines") << "a\n" + good + "b\n\n" << 1 << QStringLiteral("De regels 1, 3 en 4 van het overzicht (");
    QTest::newRow("only damage") << QByteArray("\xff\xfe\n") << 0 << QStringLiteral("Regel 1 van het overzicht (");
}

void TstVerzondenOrdersDlg::damagedRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(QString, note);
    QTemporaryDir dir;
    const TSentOrders record(dir.path());
    // Writing the raw bytes to record.Path() goes around Append, which is how damaged lines can
    // reach the file.
    QFile f(record.Path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    TVerzondenOrdersDlg dlg;
    dlg.Fill(dir.path());
    QCOMPARE(dlg.List->topLevelItemCount(), rows);
    // isVisibleTo is used because the dialog itself is never shown in this test.
    QVERIFY(dlg.LblMelding->isVisibleTo(&dlg));
    QVERIFY2(dlg.LblMelding->text().startsWith(note), qPrintable(dlg.LblMelding->text()));
    QVERIFY(dlg.LblMelding->text().endsWith(QStringLiteral("Het bestand blijft zoals het is.")));
    // Looking changes nothing.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void TstVerzondenOrdersDlg::doubleClick_data()
{
    QTest::addColumn<QString>("file"); // "" never saved, "weg" gone, "er" there
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("opened");
    QTest::newRow("order file there") << "er" << QStringList{} << true;
    QTest::newRow("order file gone") << "weg" << QStringList{QStringLiteral("Het orderbestand \"%1\" bestaat niet meer.")} << false;
    QTest::newRow("never saved") << ""
                                 << QStringList{QStringLiteral(
                                        "Deze order is verzonden zonder dat hij als orderbestand was opgeslagen.")}
                                 << false;
}

void TstVerzondenOrdersDlg::doubleClick()
{
    QFETCH(QString, file);
    QFETCH(QStringList, messages);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    // "weg" gets a path but no file. Only "er" creates a file, and it stays empty.
    const QString path = file.isEmpty() ? QString() : dir.filePath(file + QStringLiteral(".obn"));
    if (file == QLatin1String("er")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QString why;
    QVERIFY(TSentOrders(dir.path()).Append(order(1001, 2, path), why));

    TVerzondenOrdersDlg dlg;
    QStringList openedPaths;
    bool dialogGone = false;
    // The open command records whether the dialog was already hidden when it ran, so an opened
    // order must come after the dialog has closed.
    dlg.SetOpenCommand([&](const QString &p) {
        dialogGone = !dlg.isVisible();
        openedPaths << p;
    });
    bool stillOpen = false;
    // The handler is given the dialog when Execute shows it, so the clicks arrive while the dialog
    // is open. stillOpen then records whether the double click closed it, which must happen only
    // when the file was opened.
    TModal::SetNextHandler([&](QDialog &) {
        QTreeWidgetItem *item = dlg.List->topLevelItem(0);
        const QRect r = dlg.List->visualItemRect(item);
        // A double click as the window system sends it: press, release, double click.
        QTest::mouseClick(dlg.List->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(dlg.List->viewport(), Qt::LeftButton, {}, r.center());
        stillOpen = dlg.isVisible();
    });
    dlg.Execute(dir.path());
    // The expected "gone" message names the real temporary path, which is filled in here.
    for (QString &m : messages)
        m.replace(QStringLiteral("%1"), path);
    QCOMPARE(TMessageBox::shownTexts(), messages);
    QCOMPARE(stillOpen, !opened);
    QCOMPARE(openedPaths, opened ? QStringList{path} : QStringList{});
    if (opened)
        QVERIFY(dialogGone);
}

QTEST_MAIN(TstVerzondenOrdersDlg)
#include "tst_verzondenordersdlg.moc"
