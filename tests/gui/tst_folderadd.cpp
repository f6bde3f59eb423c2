// Folders among the names of an add or a drop: replaced by their photos in name order, the
// count in the progress dialog, and a walk the user can stop.
#include "app/Prompts.h"
#include "app/UVoortgang.h"
#include "order/FolderAdd.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}
} // namespace

class TstFolderAdd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TMessageBox::setTesting(true); }
    void foldersReplacedInPlace();
    void stopTheWalk();
};

void TstFolderAdd::foldersReplacedInPlace()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg"));
    const QString map = dir.filePath(QStringLiteral("Zomer"));
    const QString leeg = dir.filePath(QStringLiteral("Leeg"));
    touch(a);
    touch(map + QStringLiteral("/foto10.jpg"));
    touch(map + QStringLiteral("/foto9.JPG"));
    touch(map + QStringLiteral("/lees.txt"));
    QDir().mkpath(leeg);
    const QString text = dir.filePath(QStringLiteral("b.txt"));

    TVoortgangsDlg progress;
    const TFolderExpansion e = ExpandFolders({map, a, leeg, text}, progress);
    QVERIFY(!e.Stopped);
    // Each folder's photos take its place; other names stay for the add to judge.
    QCOMPARE(e.Names, (QStringList{map + QStringLiteral("/foto9.JPG"), map + QStringLiteral("/foto10.jpg"), a, text}));
    QCOMPARE(e.EmptyFolders, QStringList{leeg});
    QVERIFY(!progress.isVisible());
    QCOMPARE(EmptyFoldersText(e.EmptyFolders), QStringLiteral("In deze map is geen JPEG-foto gevonden:\r - ") + leeg);

    // Without folders the progress dialog is not shown at all.
    TVoortgangsDlg untouched;
    QCOMPARE(ExpandFolders({a}, untouched).Names, QStringList{a});
    QCOMPARE(untouched.text(), QString());
}

void TstFolderAdd::stopTheWalk()
{
    QTemporaryDir dir;
    for (int i = 0; i < 3000; ++i)
        touch(dir.filePath(QStringLiteral("m%1/f%2.jpg").arg(i % 10).arg(i)));
    TVoortgangsDlg progress;
    QStringList seen;
    // The user presses Escape once the count shows.
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        if (progress.isVisible() && progress.text().contains(QStringLiteral("foto's gevonden"))) {
            seen << progress.text();
            QTest::keyClick(&progress, Qt::Key_Escape);
            timer.stop();
        }
    });
    timer.start(0);
    // Slices of no time at all: the window gets its events after every few entries.
    const TFolderExpansion e = ExpandFolders({dir.path()}, progress, 0);
    QVERIFY(!seen.isEmpty());
    QVERIFY(seen.first().startsWith(QStringLiteral("Map wordt doorzocht...\n")));
    QVERIFY(e.Stopped);
    QVERIFY(e.Names.isEmpty());
    QVERIFY(!progress.isVisible());
}

QTEST_MAIN(TstFolderAdd)
#include "tst_folderadd.moc"
