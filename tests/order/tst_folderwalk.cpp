// Walking a folder for its photos: name order over subfolders, what is left out (other files,
// hidden ones, links leading out), links inside listed once, slices, stopping.
#include "order/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

QStringList relative(const QString &root, const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QDir(root).relativeFilePath(p);
    return out;
}

} // namespace

class TstFolderWalk : public QObject {
    Q_OBJECT
private slots:
    void nameOrderAndWhatCounts();
    void links_data();
    void links();
    void slicesGiveTheSameWalk();
    void cancel();
    void notAFolder_data();
    void notAFolder();
};

void TstFolderWalk::nameOrderAndWhatCounts()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Vakantie"));
    for (const char *name : {"IMG_10.jpg", "IMG_2.JPG", "img_3.jpeg", "Img_3.jpeg", "b.txt", "c.jpg.bak", "noext",
                             "Sub/x.jpg", "Sub/Deep/y.JPEG", "sub2/a.jpg", "Z.jpg", ".verborgen.jpg",
                             ".thumbnails/t.jpg", "leeg/.keep"})
        touch(root + QLatin1Char('/') + QLatin1String(name));
    QDir().mkpath(root + QStringLiteral("/map.jpg")); // a folder with a photo's name
    touch(root + QStringLiteral("/map.jpg/in.jpg"));

    TFolderWalk walk(root);
    while (!walk.Step(5)) {
    }
    QVERIFY(walk.FolderReadable());
    // Letter case aside and numbers by value; names differing only in case by character.
    QCOMPARE(relative(root, walk.Photos()),
             (QStringList{"IMG_2.JPG", "Img_3.jpeg", "img_3.jpeg", "IMG_10.jpg", "map.jpg/in.jpg", "Sub/Deep/y.JPEG",
                          "Sub/x.jpg", "sub2/a.jpg", "Z.jpg"}));
    QCOMPARE(walk.Found(), 9);
    QCOMPARE(walk.Folders(), 6); // Vakantie, map.jpg, Sub, Deep, sub2, leeg
    QCOMPARE(walk.SkippedLinks(), 0);
    QVERIFY(!walk.Cancelled());
}

void TstFolderWalk::links_data()
{
    QTest::addColumn<QString>("link");   // inside the walked folder
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    QTest::addColumn<QStringList>("photos");
    QTest::addColumn<int>("skipped");
    const QStringList own{"a.jpg", "sub/b.jpg"};
    QTest::newRow("to a photo outside") << "buiten.jpg" << "elders/c.jpg" << own << 1;
    QTest::newRow("to a folder outside") << "buitenmap" << "elders" << own << 1;
    QTest::newRow("dangling") << "weg.jpg" << "elders/bestaat-niet.jpg" << own << 1;
    // Inside the folder: the photo keeps its own name; a link to a folder is not entered.
    QTest::newRow("to a photo inside") << "ook-a.jpg" << "fotos/a.jpg" << own << 0;
    QTest::newRow("to a folder inside") << "sublink" << "fotos/sub" << own << 0;
    QTest::newRow("loop to the folder itself") << "sub/rond" << "fotos" << own << 0;
    // A photo only reachable by its link (its own name is hidden) is listed by the link.
    QTest::newRow("to a hidden photo inside") << "zichtbaar.jpg" << "fotos/.verborgen/d.jpg"
                                              << QStringList{"a.jpg", "sub/b.jpg", "zichtbaar.jpg"} << 0;
}

void TstFolderWalk::links()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QStringList, photos);
    QFETCH(int, skipped);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("fotos"));
    touch(root + QStringLiteral("/a.jpg"));
    touch(root + QStringLiteral("/sub/b.jpg"));
    touch(root + QStringLiteral("/.verborgen/d.jpg"));
    touch(dir.filePath(QStringLiteral("elders/c.jpg")));
    QVERIFY(QFile::link(dir.filePath(target), root + QLatin1Char('/') + link));

    TFolderWalk walk(root);
    while (!walk.Step(5)) {
    }
    QCOMPARE(relative(root, walk.Photos()), photos);
    QCOMPARE(walk.SkippedLinks(), skipped);

    // The folder named through a link is walked as the folder it names.
    const QString viaLink = dir.filePath(QStringLiteral("viaLink"));
    QVERIFY(QFile::link(root, viaLink));
    QCOMPARE(relative(viaLink, TFolderWalk::AllPhotos(viaLink)), photos);
}

void TstFolderWalk::slicesGiveTheSameWalk()
{
    QTemporaryDir dir;
    for (int i = 0; i < 300; ++i)
        touch(dir.filePath(QStringLiteral("m%1/f%2.jpg").arg(i % 7).arg(i)));
    TFolderWalk walk(dir.path());
    int steps = 0;
    while (!walk.Step(0))
        ++steps;
    QVERIFY(steps > 1); // it did stop between slices
    const QStringList once = TFolderWalk::AllPhotos(dir.path());
    QCOMPARE(once.size(), 300);
    QCOMPARE(walk.Photos(), once);
    // In name order: folder by folder, numbers by value (the sort runs in slices too).
    QStringList expected;
    for (int m = 0; m < 7; ++m)
        for (int i = m; i < 300; i += 7)
            expected << dir.filePath(QStringLiteral("m%1/f%2.jpg").arg(m).arg(i));
    QCOMPARE(once, expected);
}

void TstFolderWalk::cancel()
{
    QTemporaryDir dir;
    for (int i = 0; i < 200; ++i)
        touch(dir.filePath(QStringLiteral("f%1.jpg").arg(i)));
    TFolderWalk walk(dir.path());
    QVERIFY(!walk.Step(0));
    walk.Cancel();
    QVERIFY(walk.Done());
    QVERIFY(walk.Cancelled());
    QVERIFY(walk.Step(0));
    QVERIFY(walk.Photos().isEmpty());
}

void TstFolderWalk::notAFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("bestaat-niet");
    QTest::newRow("a file") << QStringLiteral("foto.jpg");
}

void TstFolderWalk::notAFolder()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("foto.jpg")));
    TFolderWalk walk(dir.filePath(name));
    QVERIFY(walk.Done());
    QVERIFY(!walk.FolderReadable());
    QVERIFY(walk.Photos().isEmpty());
}

QTEST_GUILESS_MAIN(TstFolderWalk)
#include "tst_folderwalk.moc"
