/*
 * Tests the about box's memory figures, its refresh timer, its version label and the keys that
 * close it. init switches message boxes to testing mode, then gives each fresh box a source
 * through SetGeheugenBron. That source counts every call in m_queries and returns fixed figures,
 * except that the free virtual size drops by 1024 bytes per call, so a refreshed label can be told
 * apart from an earlier one. cleanup deletes the box and clears any queued TModal handlers, so no
 * handler from one test reaches the next.
 */
#include "GuiTestHelpers.h"
#include "app/Prompts.h"
#include "dialogs/DialogKit.h"
#include "dialogs/PrAbout.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

class TestAboutBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void figuresOnShowing();
    void linuxFiguresNoneEmpty_data();
    void linuxFiguresNoneEmpty();
    void refreshedOnlyWhileOpen();
    void versionTextAndLayout();
    void okCloses();

private:
    TAboutBox *m_box = nullptr;
    // Counts calls into the memory source; tests compare it to check when the box queries and when
    // it stops.
    int m_queries = 0;
};

void TestAboutBox::init()
{
    // Set before the box exists, so nothing the box shows while it is being built or tested waits
    // for a user.
    TMessageBox::setTesting(true);
    m_queries = 0;
    m_box = new TAboutBox;
    m_box->SetGeheugenBron([this] {
        ++m_queries;
        TGeheugenStatus s;
        // Values are in bytes and the box shows kilobytes: 2147483648 / 1024 = 2,097,152 KB, 2^30
        // / 1024 = 1,048,576 KB and 2^47 / 1024 = 137,438,953,472 KB.
        s.totaalFysiek = 2147483648ull;
        s.belasting = 45;
        s.totaalPagefile = 1ull << 30;
        s.vrijPagefile = 300;
        s.totaalVirtueel = 1ull << 47;
        // On the first call this is 2^47 - 1024, which is one kilobyte below the total, so the
        // label reads 137,438,953,471 KB.
        s.vrijVirtueel = (1ull << 47) - uint64_t(m_queries) * 1024;
        return s;
    });
}

void TestAboutBox::cleanup()
{
    delete m_box;
    TModal::ClearHandlers();
}

void TestAboutBox::figuresOnShowing()
{
    // Before show the source has not been queried yet, so the label still holds its initial text.
    QCOMPARE(control<QLabel>(m_box, "PhysMem")->text(), QStringLiteral("0"));
    m_box->show();
    // Showing the box queries the source exactly once.
    QCOMPARE(m_queries, 1);
    QCOMPARE(control<QLabel>(m_box, "PhysMem")->text(), QStringLiteral("2.097.152 KB"));
    QCOMPARE(control<QLabel>(m_box, "FreeRes")->text(), QStringLiteral("45 %"));
    QCOMPARE(control<QLabel>(m_box, "TotalPage")->text(), QStringLiteral("1.048.576 KB"));
    // The 300 free bytes are less than one kilobyte, and the division truncates them to 0 KB.
    QCOMPARE(control<QLabel>(m_box, "AvailPage")->text(), QStringLiteral("0 KB"));
    QCOMPARE(control<QLabel>(m_box, "TotalVirtual")->text(), QStringLiteral("137.438.953.472 KB"));
    QCOMPARE(control<QLabel>(m_box, "AvailVirtual")->text(), QStringLiteral("137.438.953.471 KB"));
}

void TestAboutBox::linuxFiguresNoneEmpty_data()
{
    QTest::addColumn<bool>("ofThisComputer");
    QTest::newRow("this computer") << true;
    QTest::newRow("no swap, nothing known") << false;
}

void TestAboutBox::linuxFiguresNoneEmpty()
{
    // Every figure shows a number, also a computer without swap; the captions speak of what
    // Linux has, not of Windows or its page file.
    QFETCH(bool, ofThisComputer);
    if (ofThisComputer)
        m_box->SetGeheugenBron(LeesGeheugenStatus);
    else
        m_box->SetGeheugenBron([] { return TGeheugenStatus{}; });
    m_box->show();
    // Accepts a number grouped by dots in threes, then a space and KB or %. For example "2.097.152
    // KB" or "45 %" match, while an empty text or "12345 KB" does not.
    const QRegularExpression figure(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})* (KB|%)$"));
    const QStringList names{"PhysMem", "AvailPhys", "FreeRes", "TotalPage", "AvailPage", "TotalVirtual", "AvailVirtual"};
    for (const QString &name : names) {
        auto *value = control<QLabel>(m_box, name.toLatin1().constData());
        QVERIFY2(figure.match(value->text()).hasMatch(), qPrintable(name + QLatin1String(": '") + value->text() + QLatin1Char('\'')));
        // A screen reader reads the figure, labelled by its caption.
        QCOMPARE(readName(value), value->text());
        QCOMPARE(readLabels(value).size(), 1);
    }
    QStringList captions;
    for (QLabel *label : m_box->findChildren<QLabel *>())
        if (label->buddy())
            captions << label->text();
    QCOMPARE(captions.size(), names.size());
    for (const QString &caption : captions) {
        QVERIFY2(!caption.contains(QLatin1String("Windows")) && !caption.contains(QLatin1String("page")), qPrintable(caption));
    }
    // Only a row whose source returns all zeros is checked against this swap caption.
    QVERIFY(captions.contains(QStringLiteral("Wisselgeheugen (swap), vrij")));
}

void TestAboutBox::refreshedOnlyWhileOpen()
{
    auto *timer = control<QTimer>(m_box, "Timer1");
    // The timer is set to five seconds but stays idle until the box is shown.
    QCOMPARE(timer->interval(), 5000);
    QVERIFY(!timer->isActive());
    m_box->show();
    QVERIFY(timer->isActive());
    timer->setInterval(10); // the five seconds, shortened for the test
    timer->start();
    QTRY_VERIFY(m_queries >= 3);
    QCOMPARE(control<QLabel>(m_box, "AvailVirtual")->text(), KilobyteTekst((1ull << 47) - uint64_t(m_queries) * 1024));
    m_box->hide();
    QVERIFY(!timer->isActive());
    const int after = m_queries;
    // Six intervals of 10 ms would fit in this wait, so an unchanged count shows that hiding the
    // box stopped the refreshes.
    QTest::qWait(60);
    QCOMPARE(m_queries, after);
}

void TestAboutBox::versionTextAndLayout()
{
    m_box->SetVersionText(QStringLiteral("Kiekjesbode (1.6.1.5)"));
    m_box->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_box));
    auto *label = control<QLabel>(m_box, "Label1");
    QCOMPARE(label->text(), QStringLiteral("Kiekjesbode (1.6.1.5)"));
    // Plain text keeps the version string from being read as rich text.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->font().bold());
    QCOMPARE(m_box->size(), QSize(408, 335));
    QCOMPARE(m_box->windowTitle(), QStringLiteral("Info"));
    QCOMPARE(controlsWithoutName(m_box), QStringList());
}

void TestAboutBox::okCloses()
{
    TModal::SetNextHandler([](QDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); });
    // Escape rejects the dialog, and the timer is checked as stopped once Execute has returned.
    QCOMPARE(m_box->Execute(), int(QDialog::Rejected));
    QVERIFY(!control<QTimer>(m_box, "Timer1")->isActive());
    TModal::SetNextHandler([](QDialog &d) { QTest::keyClick(&d, Qt::Key_Return); });
    QCOMPARE(m_box->Execute(), int(QDialog::Accepted));
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
