// The client against kiekjesbode-lab on an ephemeral 127.0.0.1 port, and hostile clients
// against the server. Every wait is bounded.
#include "FakePeer.h"
#include "LabServer.h"
#include "LabSession.h"
#include "LabText.h"

#include "../catalogue/PenFBytes.h"

#include "app/DateTime.h"
#include "app/Errors.h"
#include "lab/UDataModule.h"
#include "lab/UMailFile.h"
#include "lab/Wire.h"
#include "order/TOrderItem.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>

namespace {
// Fixed reading installed as the clock by init(). Its whole part is the day the server reports as
// the receive date (pipelinedPhotos expects floor(Now)). Its fraction, .25 of a day, is the 06:00
// that the ready-time check in everyCommand starts from.
constexpr TDateTime Now = 40015.25; // 21 July 2009, 06:00
// Every test server gets these exact bytes as its PenF.dat via config(). catalogueDownload and
// clientNotReading compare the bytes the server sends against them.
const QByteArray CatalogueBytes = penfbytes::nineRecords(); // edition 3 of 1 December 2028
// The version the server must report for CatalogueBytes. everyCommand, catalogueDownload and
// catalogueReplaced compare the server's reply with it.
const QString CatalogueVersion = QStringLiteral("01122028-03");

// A client speaking raw bytes, for what a well-behaved client never sends.
class Raw {
public:
    explicit Raw(quint16 port, const QHostAddress &from = {})
    {
        if (!from.isNull())
            m_s.bind(from);
        m_s.connectToHost(QHostAddress::LocalHost, port);
        m_s.waitForConnected(5000);
    }
    // Reads and writes go through FakePeer::Conn wrapped around m_s. sendContainer and sendPhoto
    // check the size of what recv returns before decoding it.
    void send(const QByteArray &b) { m_c.send(b); }
    QByteArray recv(qint64 n) { return m_c.recv(n); }
    QByteArray line() { return m_c.recvLine(); }
    // True when the server closes the connection within 5 s.
    bool closedByServer()
    {
        // Polls in 50 ms steps and throws away whatever arrives, so answers still in flight do not
        // hide the close. Gives up and reports false once the connection has stayed open for 5 s.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (m_s.state() == QAbstractSocket::UnconnectedState)
                return true;
            m_s.waitForReadyRead(50);
            m_s.readAll();
        }
        return false;
    }
    // Reads the server's opening line, sends the client greeting and expects VERIFIED. A mismatch
    // records a test failure and returns from greet only; the calling test then carries on.
    void greet()
    {
        line();
        send(wire::greeting());
        QCOMPARE(line(), QByteArray("VERIFIED\r\n"));
    }
    // Drops the connection at once, with no orderly close, as a client that vanishes would.
    void abort() { m_s.abort(); }

    // SENDMAILFILE with the container; the order number the server answers.
    int32_t sendContainer(const QByteArray &container)
    {
        // The exchange runs: command line, go-ahead as big-endian 1, then a 4-byte length and the
        // container, then a 4-byte order number. A go-ahead other than 1, or an answer shorter
        // than 4 bytes, gives 0.
        send("SENDMAILFILE\r\n");
        if (recv(4) != wire::encodeInt(1))
            return 0;
        send(wire::encodeInt(int32_t(container.size())) + container);
        const QByteArray nr = recv(4);
        return nr.size() == 4 ? qFromBigEndian<int32_t>(nr.constData()) : 0;
    }

    // SENDFILE of one photo; the order number the server answers (-1: not accepted).
    int32_t sendPhoto(int32_t order, int32_t fileNr, const QByteArray &photo)
    {
        // The order number goes as a decimal text line and the file number as 4 big-endian bytes.
        // A refused go-ahead gives -1, so a caller can tell "never asked for the bytes" from the
        // server's answer of 0 after them.
        send("SENDFILE\r\n" + QByteArray::number(order) + "\r\n" + wire::encodeInt(fileNr));
        if (recv(4) != wire::encodeInt(1))
            return -1;
        send(wire::encodeInt(int32_t(photo.size())) + photo);
        const QByteArray nr = recv(4);
        return nr.size() == 4 ? qFromBigEndian<int32_t>(nr.constData()) : 0;
    }

private:
    // Owned by Raw, so closing or aborting it ends this test client's connection.
    QTcpSocket m_s;
    // Declared after m_s so the socket exists when the Conn is built from its address; members
    // initialise in declaration order.
    FakePeer::Conn m_c{&m_s};
};

// The 4-byte big-endian integer of the wire. The tests read be(1) as the go-ahead and be(0) as a
// refusal or unknown value.
QByteArray be(int32_t v) { return wire::encodeInt(v); }

// Cases for deadlines(). The data table stores them as int.
enum DeadlineScenario { Silent, TrickledGreeting, TrickledCommand, TrickledBlock, SlowApproval, ApprovalTooLate };

// Port 0 lets the system pick a free port, which server.port() then reports. With withCatalogue
// false no PenF.dat is written, and greetingReplies expects that server to turn customers away.
TLabConfig config(const QTemporaryDir &dir, bool withCatalogue = true)
{
    TLabConfig c;
    c.port = 0;
    c.dataFolder = dir.filePath(QStringLiteral("data"));
    if (withCatalogue) {
        c.catalogue = dir.filePath(QStringLiteral("PenF.dat"));
        QFile f(c.catalogue);
        f.open(QIODevice::WriteOnly);
        f.write(CatalogueBytes);
    }
    c.news = QStringLiteral("Nieuws van het lab");
    // The first index is the service (0 standard, 1 fast) and the second the delivery (0
    // collected, 1 posted). The JSON key postage.standard.post fills [0][1] in configuration().
    // Example: a standard posted order pays 3,95.
    c.postage[0][1] = TCurrency::fromCents(395);
    c.postage[0][0] = TCurrency::fromCents(100);
    // Hours until an order is ready, by service. readyHours.fast in the JSON fills [1]. Example:
    // standard service received at Now is ready 72 h later, on 24 July 06:00.
    c.readyHours[0] = 72;
    c.readyHours[1] = 24;
    return c;
}

// A session's surroundings without a listener: the configuration, spool and catalogue of a
// server in `dir`, and the staff's log lines.
struct Direct {
    TLabConfig c;
    TLabSpool spool;
    TPenFCatalogue catalogue;
    QStringList log;
    // Declared last because it is built from c, spool and catalogue, which must already exist. Its
    // log callback appends to `log`.
    TLabContext ctx;
    // shuttingDown goes into the context, and sessionAnswers expects a session built on it to
    // answer "SHUTTING DOWN" to a valid greeting.
    explicit Direct(const QTemporaryDir &dir, bool shuttingDown = false)
        : c(config(dir)), spool(c.dataFolder), catalogue(c.catalogue),
          ctx{c, spool, catalogue, shuttingDown, [this](const QString &l) { log << l; }}
    {
    }
};

// An order of two photos on disk: the first twice (3 glossy of format A, 1 matte of B), the
// second once (2 glossy of A).
struct Order {
    // The order's mail file. Its items name the photo paths, and FileNumber(path) maps each path
    // to the number used in SENDFILE.
    TMailFile mail{QString()};
    QStringList photos;
    QByteArray container;
    // Each byte is i*31 plus the first letter of the photo's name, cut to a char, so the two
    // photos differ. A mix-up of file 1 and file 2 then shows when stored bytes are compared.
    // parallelUploads passes a different photoSize per client so each stored size shows whose
    // photo it is.
    Order(const QTemporaryDir &dir, const QString &tag, bool post = true, qint64 photoSize = 3000)
    {
        TKlantGegevens k;
        k.Titel = QStringLiteral("Dhr.");
        k.Achternaam = QStringLiteral("Klant ") + tag;
        // With post false the order is collected. deleteOrder uses this to expect the collection
        // charge of 1,00 instead of 3,95 postage.
        k.Versturen = post;
        mail.SetCustomer(k);
        for (const char *name : {"a", "b"}) {
            const QString path = dir.filePath(tag + QLatin1String(name) + QStringLiteral(".jpg"));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            QByteArray bytes(photoSize, '\0');
            for (qint64 i = 0; i < photoSize; ++i)
                bytes[i] = char(i * 31 + name[0]);
            f.write(bytes);
            photos << path;
        }
        auto item = [](const QString &path, uint16_t n, const char *format, uint8_t glans) {
            TOrderItem i;
            i.Bestand = path;
            i.Aantal = n;
            i.Formaat = QLatin1String(format);
            i.Glans = glans;
            return i;
        };
        // Two items for the first photo and one for the second, so the container names two files
        // with six prints. everyCommand expects A=5 (3+2) and B=1, and expects file 2 on disk to
        // hold photos[1].
        mail.AddOrderItem(item(photos[0], 3, "A", 1));
        mail.AddOrderItem(item(photos[0], 1, "B", 0));
        mail.AddOrderItem(item(photos[1], 2, "A", 1));
        container = mail.toBytes();
    }
};

// Runs sequence B on one connection; returns the order number (0 on failure).
int32_t upload(TDM &dm, Order &order, QStringList *calculation = nullptr)
{
    if (!dm.Connect(QString()))
        return 0;
    QByteArray c = order.container;
    QBuffer b(&c);
    b.open(QIODevice::ReadOnly);
    const int32_t nr = dm.SendFile(QString(), 0, b);
    QStringList lines;
    // An order number of 0 means the container was refused, so no calculation is asked for.
    if (nr == 0 || !dm.CalculateOrder(TDM::OrderNumberText(nr), lines))
        return 0;
    if (calculation)
        *calculation = lines;
    for (const QString &path : order.photos) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        if (dm.SendFile(TDM::OrderNumberText(nr), order.mail.FileNumber(path), f) != nr)
            return 0;
    }
    return dm.Disconnect() ? nr : 0;
}

// Hidden files named .part-* in any folder under root, the spool's unfinished writes. Tests expect
// none after a finished upload, after recover() or after an aborted photo is cleaned up.
QStringList partialFiles(const QString &root)
{
    QStringList out;
    QDirIterator it(root, {QStringLiteral(".part-*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}
} // namespace

class TstLabServer : public QObject {
    Q_OBJECT
private slots:
    // Each test starts on the fixed clock, and cleanup restores the real one. A test that moves
    // the clock, such as incompleteOrdersExpire, therefore does not affect the next.
    void init() { datetime::setClockForTesting([] { return Now; }); }
    void cleanup() { datetime::setClockForTesting({}); }
    void everyCommand();
    void deleteOrder();
    void calculationByService();
    void catalogueReplaced();
    void numbersPersist();
    void oneServerPerFolder();
    void spoolRecovery();
    void catalogueDownload();
    void greetingReplies();
    void tryLater();
    void gracefulStop();
    void idleTimeOut();
    void deadlines_data();
    void deadlines();
    void perAddressLimit();
    void roomForGreetings();
    void ordersListing();
    void sessionAnswers_data();
    void sessionAnswers();
    void answersHeldBack();
    void staffLog();
    void clientNotReading();
    void overLongLine();
    void hugeBlockThenClose();
    void negativeLength();
    void pipelinedPhotos();
    void overLimitBlock_data();
    void overLimitBlock();
    void unknownFileNumber();
    void otherConnectionsOrder();
    void outOfOrder();
    void damagedContainer();
    void manyShortConnections();
    void parallelUploads();
    void configuration();
    void configurationRefused_data();
    void configurationRefused();
    void configurationFile_data();
    void configurationFile();
    void unusableFolderOrCatalogue();
    void controlCharactersEscaped();
    void photoDurableBeforeAnswer_data();
    void photoDurableBeforeAnswer();
    void incompleteOrdersExpire();
    void incompleteSpacePerAddress();
    void onCompleteCommand_data();
    void onCompleteCommand();
};

void TstLabServer::everyCommand()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    TDM dm;
    dm.SetHost(QStringLiteral("127.0.0.1"));
    dm.SetPort(server.port());
    QVERIFY(dm.Connect(QString()));
    QCOMPARE(dm.GetNewsAndInfo(), QStringLiteral("Nieuws van het lab"));
    QString version;
    QVERIFY(dm.CheckPFVersion(CatalogueVersion, version));
    QVERIFY(dm.CheckPFVersion(CatalogueVersion.toLower(), version));
    // An older edition is reported as not current. The call still fills `version` with the
    // server's edition, which the next line checks.
    QVERIFY(!dm.CheckPFVersion(QStringLiteral("30112028-02"), version));
    QCOMPARE(version, CatalogueVersion);

    Order order(dir, QStringLiteral("x"));
    QByteArray c = order.container;
    QBuffer b(&c);
    b.open(QIODevice::ReadOnly);
    const int32_t nr = dm.SendFile(QString(), 0, b);
    // A fresh data folder hands out FirstOrderNumber to its first order.
    QCOMPARE(nr, TLabSpool::FirstOrderNumber);
    QStringList lines;
    QVERIFY(dm.CalculateOrder(TDM::OrderNumberText(nr), lines));
    // A has 5 prints at 0,29, which gives 1,45. B costs nothing. The subtotal 1,45 plus the 3,95
    // postage gives a total of 5,40.
    QCOMPARE(lines, (QStringList{"A=5;0,29;1,45", "B=1;0,00;0,00", "Subtotaal=;;1,45", "Portokosten=;;3,95", "-=;;",
                                 "Totaal=;;5,40"}));
    for (const QString &path : order.photos) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(dm.SendFile(TDM::OrderNumberText(nr), order.mail.FileNumber(path), f), nr);
    }
    // The receive date is the whole day of Now, with the 06:00 stripped.
    QCOMPARE(dm.GetReceiveDate(TDM::OrderNumberText(nr)), 40015.0);
    QCOMPARE(datetime::toQDateTime(dm.GetOrderReady(TDM::OrderNumberText(nr))),
             QDateTime(QDate(2009, 7, 24), QTime(6, 0)));
    QVERIFY(dm.Disconnect());

    // The spool holds the container and the photos by file number, nothing half-written.
    TLabSpool spool(dir.filePath(QStringLiteral("data")));
    // Reopening the spool from its folder reads back what the server wrote. Files counts the two
    // distinct photos, not the three order items.
    const auto orders = spool.orders();
    QCOMPARE(orders.size(), size_t(1));
    QCOMPARE(orders[0].Number, nr);
    QVERIFY(orders[0].complete());
    QCOMPARE(orders[0].Files, 2);
    QFile stored(spool.orderFolder(nr) + QStringLiteral("/2"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QFile original(order.photos[1]);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), original.readAll());
    QVERIFY(partialFiles(dir.path()).isEmpty());
}

void TstLabServer::deleteOrder()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    TDM dm;
    dm.SetHost(QStringLiteral("127.0.0.1"));
    dm.SetPort(server.port());
    QVERIFY(dm.Connect(QString()));
    Order order(dir, QStringLiteral("d"), false);
    QBuffer b(&order.container);
    b.open(QIODevice::ReadOnly);
    const int32_t nr = dm.SendFile(QString(), 0, b);
    QVERIFY(nr > 0);
    QStringList lines;
    QVERIFY(dm.CalculateOrder(TDM::OrderNumberText(nr), lines));
    // The calculation has six lines, so the third from the end is the postage line.
    QCOMPARE(lines.at(lines.size() - 3), QStringLiteral("Portokosten=;;1,00")); // collected
    dm.DeleteOrder(TDM::OrderNumberText(nr));
    // After deletion both date queries answer 0.0 and the calculation fails.
    QCOMPARE(dm.GetReceiveDate(TDM::OrderNumberText(nr)), 0.0);
    QCOMPARE(dm.GetOrderReady(TDM::OrderNumberText(nr)), 0.0);
    lines.clear();
    QVERIFY(!dm.CalculateOrder(TDM::OrderNumberText(nr), lines));
    // Number 0 names no order. The test only requires that the connection still closes normally
    // afterwards.
    dm.DeleteOrder(QStringLiteral("0"));
    QVERIFY(dm.Disconnect());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data/orders/%1").arg(nr))));
}

void TstLabServer::calculationByService()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    // Fast service, collected: 0,50. calculationByService expects this charge even though the
    // customer asked for posting.
    c.postage[1][0] = TCurrency::fromCents(50);
    TLabServerThread server(c);
    QVERIFY(server.start());
    TDM dm;
    dm.SetPort(server.port());
    QVERIFY(dm.Connect(QStringLiteral("127.0.0.1")));
    // The CalculateOrder result is ignored, so a refused calculation shows up as an empty list.
    auto calculate = [&](TMailFile &mail) {
        QByteArray bytes = mail.toBytes();
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        const int32_t nr = dm.SendFile(QString(), 0, b);
        QStringList lines;
        dm.CalculateOrder(TDM::OrderNumberText(nr), lines);
        return lines;
    };
    // Fast service: fast prices, and collected even when posting was asked for.
    Order fast(dir, QStringLiteral("f"));
    TKlantGegevens k = fast.mail.Customer();
    k.Snelservice = true;
    k.Versturen = true;
    fast.mail.SetCustomer(k);
    // Fast prices: 5 prints of A at 0,49 is 2,45, and the total is 2,95.
    QCOMPARE(calculate(fast.mail), (QStringList{"A=5;0,49;2,45", "B=1;0,00;0,00", "Subtotaal=;;2,45",
                                                "Portokosten=;;0,50", "-=;;", "Totaal=;;2,95"}));
    // A format the catalogue does not have: no calculation at all.
    TMailFile unknown{QString()};
    TOrderItem i;
    i.Bestand = fast.photos[0];
    i.Formaat = QStringLiteral("40x60");
    unknown.AddOrderItem(i);
    // The order names a format that PenF.dat lacks, so the expected list is empty.
    QCOMPARE(calculate(unknown), QStringList());
    QVERIFY(dm.Disconnect());
}

void TstLabServer::catalogueReplaced()
{
    QTemporaryDir dir;
    const TLabConfig c = config(dir);
    TLabServerThread server(c);
    QVERIFY(server.start());
    // Each call opens its own connection, so every reading comes from what the server holds at
    // that moment.
    auto version = [&] {
        TDM dm;
        dm.SetPort(server.port());
        QString v;
        if (!dm.Connect(QStringLiteral("127.0.0.1")))
            return QStringLiteral("(not connected)");
        dm.CheckPFVersion(QString(), v);
        dm.Disconnect();
        return v;
    };
    QCOMPARE(version(), CatalogueVersion);
    // Rewrites the catalogue while the server runs. The expected replies show the server notices
    // the change without a restart.
    auto replace = [&](const QByteArray &bytes) {
        QFile f(c.catalogue);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // A different modification time even on a coarse clock.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    };
    // Half-copied: the version is empty and no download is offered.
    replace(CatalogueBytes.left(100));
    QCOMPARE(version(), QString());
    TDM update;
    update.SetPort(server.port());
    update.SetHost(QStringLiteral("127.0.0.1"));
    QCOMPARE(update.OpenUpdateConnection(), TDM::TUpdateGreeting::Go);
    QString v;
    // With the catalogue half-written, the version question answers Retry instead of offering a
    // download.
    QCOMPARE(update.AskCatalogueVersion(v), TDM::TVersionReply::Retry);
    update.CloseUpdateConnection();
    // In place: the new edition is reported.
    replace(penfbytes::header(2, 47100.0, 4, 0, 0) + penfbytes::format(2, "A", "Formaat A", 10, 15, 0, 0));
    QCOMPARE(version(), QStringLiteral("13122028-04"));
}

void TstLabServer::numbersPersist()
{
    QTemporaryDir dir;
    int32_t first = 0;
    for (int run = 0; run < 2; ++run) {
        // Each pass builds and destroys a server on the same folder. The second pass's number,
        // first+1, shows numbering survives a restart.
        TLabServerThread server(config(dir));
        QVERIFY(server.start());
        TDM dm;
        dm.SetHost(QStringLiteral("127.0.0.1"));
        dm.SetPort(server.port());
        Order order(dir, QStringLiteral("p%1").arg(run));
        const int32_t nr = upload(dm, order);
        QVERIFY(nr > 0);
        if (run == 0)
            first = nr;
        else
            QCOMPARE(nr, first + 1);
    }
}

void TstLabServer::spoolRecovery()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("data"));
    int32_t deleted = 0;
    {
        // The spool is used directly, with no server. The inner scope closes it before it is
        // reopened.
        TLabSpool spool(root);
        Order order(dir, QStringLiteral("r"));
        QCOMPARE(spool.createOrder(order.container, Now), TLabSpool::FirstOrderNumber);
        // The second order, FirstOrderNumber + 1, is deleted at once so the test can check numbers
        // are not reused.
        deleted = spool.createOrder(order.container, Now);
        spool.deleteOrder(deleted);
        QVERIFY(!spool.exists(deleted));
        // What a crash half-way leaves behind.
        QFile part(spool.orderFolder(TLabSpool::FirstOrderNumber) + QStringLiteral("/.part-1-x"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/staging/1003-y")));
    }
    TLabSpool spool(root);
    // Only looking (the orders listing) leaves everything as it is; recovering clears up.
    QCOMPARE(partialFiles(root).size(), 1);
    // recover() deletes the .part file and empties staging, and leaves the complete order and its
    // receive time alone.
    spool.recover();
    QVERIFY(partialFiles(root).isEmpty());
    QVERIFY(QDir(root + QStringLiteral("/staging")).isEmpty());
    QVERIFY(spool.exists(TLabSpool::FirstOrderNumber));
    QCOMPARE(spool.received(TLabSpool::FirstOrderNumber), std::optional<TDateTime>(Now));
    // A number once given out is never given again, not even after its order went.
    Order order(dir, QStringLiteral("r2"));
    // The next order gets deleted + 1, so numbering does not depend on which order folders still
    // exist.
    QCOMPARE(spool.createOrder(order.container, Now), deleted + 1);
}

void TstLabServer::oneServerPerFolder()
{
    QTemporaryDir dir;
    TLabServerThread first(config(dir));
    QVERIFY(first.start());
    TLabServerThread second(config(dir));
    QString error;
    // The second server is refused while the first holds the folder, and its message says another
    // server uses it.
    QVERIFY(!second.start(&error));
    QVERIFY2(error.contains(QStringLiteral("andere server")), qPrintable(error));
    first.stop();
    // Once the first server has stopped, the same folder can be taken.
    QVERIFY(second.start());
}

void TstLabServer::catalogueDownload()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    TDM dm;
    dm.SetHost(QStringLiteral("127.0.0.1"));
    dm.SetPort(server.port());
    QCOMPARE(dm.OpenUpdateConnection(), TDM::TUpdateGreeting::Go);
    QString version;
    QCOMPARE(dm.AskCatalogueVersion(version), TDM::TVersionReply::Version);
    QCOMPARE(version, CatalogueVersion);
    QByteArray got;
    QBuffer out(&got);
    out.open(QIODevice::WriteOnly);
    // ReceiveCatalogue fills in the size the server announced and the number of bytes read. The
    // test expects the announced size to equal the size of PenF.dat.
    uint64_t announced = 0;
    qint64 received = 0;
    QVERIFY(dm.ReceiveCatalogue(out, announced, received));
    QCOMPARE(announced, uint64_t(CatalogueBytes.size()));
    QCOMPARE(got, CatalogueBytes);
    // After the confirmation the same update connection still answers a version question.
    dm.ConfirmCatalogue(true);
    // Still usable after the confirmation.
    QCOMPARE(dm.AskCatalogueVersion(version), TDM::TVersionReply::Version);
    dm.CloseUpdateConnection();
}

void TstLabServer::greetingReplies()
{
    QTemporaryDir dir;
    {
        TLabConfig c = config(dir);
        c.blocked.insert(QStringLiteral("127.0.0.1"));
        TLabServerThread server(c);
        QVERIFY(server.start());
        TDM dm;
        dm.SetPort(server.port());
        // A blocked address cannot connect. TDM reports error code 207, and the update greeting
        // returns Blocked.
        QVERIFY(!dm.Connect(QStringLiteral("127.0.0.1")));
        QCOMPARE(dm.ErrorCode(), 207);
        QCOMPARE(dm.OpenUpdateConnection(), TDM::TUpdateGreeting::Blocked);
    }
    {
        QTemporaryDir empty;
        TLabServerThread server(config(empty, false));
        QVERIFY(server.start());
        TDM dm;
        dm.SetPort(server.port());
        // Without a catalogue the server turns customers away with error code 203. tryLater and
        // gracefulStop expect the same code.
        QVERIFY(!dm.Connect(QStringLiteral("127.0.0.1")));
        QCOMPARE(dm.ErrorCode(), 203);
        QCOMPARE(dm.OpenUpdateConnection(), TDM::TUpdateGreeting::Unavailable);
    }
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    Raw raw(server.port());
    QCOMPARE(raw.line(), QByteArray("Kiekjesbode-lab gereed\r\n"));
    // A greeting the server does not accept is answered REFUSED, and the server closes the
    // connection.
    raw.send("QX2.7HwKTKiekjesbode - Studio Oud\r\n");
    QCOMPARE(raw.line(), QByteArray("REFUSED\r\n"));
    QVERIFY(raw.closedByServer());
}

void TstLabServer::tryLater()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    // One connection in total, so a second client is turned away while the first is open.
    c.maxConnections = 1;
    TLabServerThread server(c);
    QVERIFY(server.start());
    TDM first, second;
    first.SetPort(server.port());
    second.SetPort(server.port());
    QVERIFY(first.Connect(QStringLiteral("127.0.0.1")));
    QVERIFY(!second.Connect(QStringLiteral("127.0.0.1")));
    QCOMPARE(second.ErrorCode(), 203);
    QVERIFY(first.Disconnect());
    // Once the first has gone, a new one is taken again (the server notices within a moment).
    bool ok = false;
    // Up to 50 tries, 20 ms apart, give the server about a second to free the first connection's
    // slot.
    for (int i = 0; i < 50 && !ok; ++i) {
        ok = second.Connect(QStringLiteral("127.0.0.1"));
        if (!ok)
            QThread::msleep(20);
    }
    QVERIFY(ok);
    QVERIFY(second.Disconnect());
}

void TstLabServer::gracefulStop()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    TDM busy, late;
    busy.SetPort(server.port());
    late.SetPort(server.port());
    QVERIFY(busy.Connect(QStringLiteral("127.0.0.1")));
    // beginShutdown stops new customers, who get code 203, but lets the open session go on.
    server.beginShutdown();
    QVERIFY(!late.Connect(QStringLiteral("127.0.0.1")));
    QCOMPARE(late.ErrorCode(), 203);
    // The connection already open is served to its end.
    QCOMPARE(busy.GetNewsAndInfo(), QStringLiteral("Nieuws van het lab"));
    QVERIFY(busy.Disconnect());
}

void TstLabServer::idleTimeOut()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    // After one second without a command the server must close the connection. The 500 ms lower
    // bound allows for timer coarseness while still ruling out a close at once.
    c.idleSeconds = 1;
    TLabServerThread server(c);
    QVERIFY(server.start());
    Raw raw(server.port());
    raw.greet();
    QElapsedTimer t;
    t.start();
    QVERIFY(raw.closedByServer());
    QVERIFY(t.elapsed() >= 500);
}

void TstLabServer::deadlines_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<bool>("closed");
    QTest::newRow("greeting never sent") << int(Silent) << true;
    QTest::newRow("greeting trickled") << int(TrickledGreeting) << true;
    QTest::newRow("command trickled") << int(TrickledCommand) << true;
    QTest::newRow("block trickled") << int(TrickledBlock) << true;
    QTest::newRow("approval longer than the idle limit") << int(SlowApproval) << false;
    QTest::newRow("approval beyond its own limit") << int(ApprovalTooLate) << true;
}

// Each wait has its own deadline: bytes that trickle in do not stretch it, and the customer's
// approval of a calculation may take longer than the pause between two commands.
void TstLabServer::deadlines()
{
    QFETCH(int, scenario);
    QFETCH(bool, closed);
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    c.greetingSeconds = 1;
    c.stallSeconds = 1;
    c.minBytesPerSecond = 100;
    // Only SlowApproval gets a 1 s idle limit. Its 2.5 s wait after the calculation then exceeds
    // the idle limit but stays within the 30 s approval limit, and the photo must still be taken.
    c.idleSeconds = scenario == SlowApproval ? 1 : 30;
    // ApprovalTooLate keeps the idle limit at 30 s but allows only 1 s for approval. The same 2.5
    // s wait then ends the connection.
    c.approvalSeconds = scenario == ApprovalTooLate ? 1 : 30;
    TLabServerThread server(c);
    QVERIFY(server.start());
    Order order(dir, QStringLiteral("d"));
    Raw raw(server.port());
    // Sends at most 20 bytes, one every 150 ms, about 3 s in all. Each gap is under the 1 s stall
    // limit, but the rate of about 6.7 bytes/s is far below minBytesPerSecond of 100. Only an
    // overall deadline or rate check can cut such a client off.
    auto trickle = [&](const QByteArray &bytes) {
        for (char ch : bytes.left(20)) {
            raw.send(QByteArray(1, ch));
            QThread::msleep(150);
        }
    };
    int32_t nr = 0;
    switch (scenario) {
    case Silent:
        // Reads the opening line and sends nothing. The 1 s greeting limit must end the
        // connection.
        raw.line();
        break;
    case TrickledGreeting:
        raw.line();
        trickle(wire::greeting());
        break;
    case TrickledCommand:
        raw.greet();
        trickle("NEWSANDINFO\r\n");
        break;
    case TrickledBlock:
        raw.greet();
        raw.send("SENDMAILFILE\r\n");
        QCOMPARE(raw.recv(4), be(1));
        raw.send(be(int32_t(order.container.size())));
        // The length is announced whole, but the container itself comes in a trickle.
        trickle(order.container);
        break;
    case SlowApproval:
    case ApprovalTooLate:
        raw.greet();
        nr = raw.sendContainer(order.container);
        QVERIFY(nr > 0);
        raw.send("CALCULATEORDER\r\n" + QByteArray::number(nr) + "\r\n");
        {
            // The calculation answer is a 4-byte line count followed by that many text lines.
            const QByteArray n = raw.recv(4);
            QCOMPARE(n.size(), 4);
            const int32_t lines = qFromBigEndian<int32_t>(n.constData());
            QVERIFY(lines > 0);
            for (int i = 0; i < lines; ++i)
                QVERIFY(raw.line().endsWith('\n'));
        }
        QThread::msleep(2500);
        break;
    }
    if (closed) {
        QVERIFY(raw.closedByServer());
    } else {
        // The customer approved: the photos come.
        QCOMPARE(raw.sendPhoto(nr, 2, "abc"), nr);
    }
}

// One client address holds at most maxPerAddress connections; the next is answered
// "TRYLATER" at its greeting, while another address is still served.
void TstLabServer::perAddressLimit()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    c.maxPerAddress = 2;
    TLabServerThread server(c);
    QVERIFY(server.start());
    Raw a(server.port()), b(server.port());
    // Connection a only reads the opening line and never greets. It still takes one of the
    // address's two places.
    a.line();
    b.greet();
    Raw third(server.port());
    third.line();
    third.send(wire::greeting());
    // The third connection from the same address gets TRYLATER only after it has greeted, and is
    // then closed.
    QCOMPARE(third.line(), QByteArray("TRYLATER\r\n"));
    QVERIFY(third.closedByServer());
    // Another loopback address is counted on its own, so it is served.
    Raw other(server.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    other.greet();
    // Once one of the first has gone, the address is served again.
    a.abort();
    bool served = false;
    // Each `again` closes when it goes out of scope. A failed try therefore does not hold a place
    // on the next pass, which waits 50 ms. That makes up to 50 tries.
    for (int i = 0; i < 50 && !served; ++i) {
        Raw again(server.port());
        again.line();
        again.send(wire::greeting());
        served = again.line() == "VERIFIED\r\n";
        if (!served)
            QThread::msleep(50);
    }
    QVERIFY(served);
}

// Connections that never greet cannot fill the server: when there is no room for another
// greeting, the one that has waited longest makes way.
void TstLabServer::roomForGreetings()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    c.maxGreetings = 3;
    TLabServerThread server(c);
    QVERIFY(server.start());
    std::vector<std::unique_ptr<Raw>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<Raw>(server.port(), QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i))));
        silent.back()->line();
    }
    Raw customer(server.port());
    // The fourth greeting needs a place, so silent[0], which has waited longest, must be closed.
    // The customer is then served.
    customer.greet();
    QVERIFY(silent[0]->closedByServer());
    customer.send("NEWSANDINFO\r\n");
    QCOMPARE(customer.line(), QByteArray("Nieuws van het lab\r\n"));
}

void TstLabServer::ordersListing()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    int32_t done = 0, open = 0;
    {
        // The server runs and stops inside this scope, so the spool is on disk and free before the
        // command-line tool reads it.
        TLabServerThread server(c);
        QVERIFY(server.start());
        TDM dm;
        dm.SetHost(QStringLiteral("127.0.0.1"));
        dm.SetPort(server.port());
        Order complete(dir, QStringLiteral("l1"));
        done = upload(dm, complete);
        QVERIFY(done > 0);
        // A second order whose photos never come.
        QVERIFY(dm.Connect(QString()));
        Order partial(dir, QStringLiteral("l2"));
        QBuffer b(&partial.container);
        b.open(QIODevice::ReadOnly);
        // Only the container is sent, so the order stays at 0 of 2 photos.
        open = dm.SendFile(QString(), 0, b);
        QVERIFY(open > done);
        QVERIFY(dm.Disconnect());
    }
    QFile json(dir.filePath(QStringLiteral("lab.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    // Paths in the JSON are relative. configuration() shows they resolve against the configuration
    // file's folder.
    json.write(R"({"dataFolder": "data", "catalogue": "PenF.dat"})");
    json.close();
    QProcess p;
    p.start(QStringLiteral(KIEKJES_BINARY_DIR "/server/kiekjesbode-lab"),
            {QStringLiteral("orders"), QStringLiteral("--config"), json.fileName()});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Three lines: one that names no order, then one line per order in number order, showing
    // arrived/expected photos, status and customer.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith(QString::number(done)));
    QVERIFY(lines[1].contains(QStringLiteral("2/2")));
    QVERIFY(lines[1].contains(QStringLiteral("compleet")));
    QVERIFY(lines[1].contains(QStringLiteral("Klant l1")));
    QVERIFY(lines[2].startsWith(QString::number(open)));
    QVERIFY(lines[2].contains(QStringLiteral("0/2")));
    QVERIFY(lines[2].contains(QStringLiteral("onvolledig")));

    // For scripts: one JSON array.
    QProcess j;
    j.start(QStringLiteral(KIEKJES_BINARY_DIR "/server/kiekjesbode-lab"),
            {QStringLiteral("orders"), QStringLiteral("--json"), QStringLiteral("--config"), json.fileName()});
    QVERIFY(j.waitForFinished(10000));
    QCOMPARE(j.exitCode(), 0);
    QJsonParseError perr;
    // With --json the tool prints a single array of objects, one per order, with the same order as
    // the text listing.
    const QJsonArray list = QJsonDocument::fromJson(j.readAllStandardOutput(), &perr).array();
    QCOMPARE(perr.error, QJsonParseError::NoError);
    QCOMPARE(list.size(), 2);
    const QJsonObject first = list[0].toObject();
    QCOMPARE(first.value("order").toInt(), done);
    QCOMPARE(first.value("customer").toString(), QStringLiteral("Klant l1"));
    QCOMPARE(first.value("files").toInt(), 2);
    QCOMPARE(first.value("arrived").toInt(), 2);
    QCOMPARE(first.value("complete").toBool(), true);
    QCOMPARE(first.value("service").toString(), QStringLiteral("standard"));
    QCOMPARE(QDateTime::fromString(first.value("received").toString(), Qt::ISODate), datetime::toQDateTime(Now));
    QCOMPARE(list[1].toObject().value("order").toInt(), open);
    QCOMPARE(list[1].toObject().value("complete").toBool(), false);
}

void TstLabServer::sessionAnswers_data()
{
    QTest::addColumn<int>("admission");
    QTest::addColumn<bool>("shuttingDown");
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("reply");
    const QByteArray good = wire::greeting();
    QTest::newRow("verified") << int(TAdmission::Normal) << false << good << QByteArray("VERIFIED\r\n");
    // A greeting that ends in LF alone is accepted like one that ends in CRLF.
    QTest::newRow("LF only") << int(TAdmission::Normal) << false << good.left(good.size() - 2) + "\n"
                             << QByteArray("VERIFIED\r\n");
    QTest::newRow("shutting down") << int(TAdmission::Normal) << true << good << QByteArray("SHUTTING DOWN\r\n");
    QTest::newRow("too many") << int(TAdmission::TooMany) << false << good << QByteArray("TRYLATER\r\n");
    QTest::newRow("blocked") << int(TAdmission::Blocked) << false << good << QByteArray("BLOCKED IP\r\n");
    // The code on its own, without the rest of the greeting line, is refused.
    QTest::newRow("code only") << int(TAdmission::Normal) << false << QByteArray("QX2.7HwKT\r\n") << QByteArray("REFUSED\r\n");
    QTest::newRow("other code") << int(TAdmission::Normal) << false
                                << QByteArray("QX2.6HwKTKiekjesbode - Studio Meeuwenveld-Ros\r\n") << QByteArray("REFUSED\r\n");
}

void TstLabServer::sessionAnswers()
{
    QFETCH(int, admission);
    QFETCH(bool, shuttingDown);
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, reply);
    QTemporaryDir dir;
    Direct d(dir, shuttingDown);
    auto &[c, spool, catalogue, log, ctx] = d;
    TLabSession session(ctx, TAdmission(admission));
    // Fed a byte at a time: piece boundaries do not matter.
    for (char ch : greeting)
        session.feed(QByteArrayView(&ch, 1));
    QCOMPARE(session.takeOutput(), reply);
    // Every answer except VERIFIED ends the session.
    QCOMPARE(session.finished(), reply != "VERIFIED\r\n");
    if (!session.finished()) {
        // Two commands in one piece, the first ending in LF alone, are answered together and in
        // order.
        session.feed("NEWSANDINFO\nP&F-VERSION\r\n");
        QCOMPARE(session.takeOutput(), "Nieuws van het lab\r\nVERSION\r\n" + wire::encodeLine(CatalogueVersion));
    }
}

void TstLabServer::answersHeldBack()
{
    QTemporaryDir dir;
    Direct d(dir);
    auto &[c, spool, catalogue, log, ctx] = d;
    TLabSession session(ctx, TAdmission::Normal);
    session.feed(wire::greeting());
    session.takeOutput();
    // 30 bytes in, a whole catalogue out, many times over in one go.
    const QByteArray round = "WANT P&F-FILE\r\nVERIFIED\r\n";
    const int rounds = 2000;
    session.feed(round.repeated(rounds));
    // One answer is "SENDING\r\n" (9 bytes), the 8-byte size, the 4-byte length and the catalogue.
    // clientNotReading builds the same answer as `one`.
    const qint64 perRound = 9 + 8 + 4 + CatalogueBytes.size();
    qint64 total = 0;
    for (int i = 0; i < rounds; ++i) {
        const QByteArray out = session.takeOutput();
        // The session parks the commands it has not answered instead of building all answers at
        // once. One take never exceeds MaxPendingOutput by more than one answer.
        QVERIFY(out.size() <= TLabSession::MaxPendingOutput + perRound);
        total += out.size();
        if (!session.hasBacklog())
            break;
        // An empty feed lets the session resume answering the commands it parked.
        session.feed({});
    }
    // When the backlog is gone, exactly one answer per round has come out.
    QCOMPARE(total, perRound * rounds);
    QVERIFY(!session.hasBacklog());
}

void TstLabServer::staffLog()
{
    QTemporaryDir dir;
    Direct d(dir);
    auto &[c, spool, catalogue, log, ctx] = d;
    TLabSession session(ctx, TAdmission::Normal);
    Order order(dir, QStringLiteral("s"));
    // The whole upload is fed to the session at once. The test assumes the fresh spool numbers
    // this order 1001.
    session.feed(wire::greeting() + "SENDMAILFILE\r\n" + be(int32_t(order.container.size())) + order.container);
    for (int file : {1, 2})
        session.feed("SENDFILE\r\n1001\r\n" + be(file) + be(2) + "xy");
    session.feed("DELETEORDER\r\n1001\r\n");
    // Three staff lines: receipt (photo count, service, customer), completion, and deletion at the
    // customer's request.
    QCOMPARE(log, (QStringList{"order 1001: ontvangen, 2 foto's, Standaardservice, Klant s",
                               "order 1001: compleet (2 foto's)", "order 1001: verwijderd op verzoek van de klant"}));
}

void TstLabServer::clientNotReading()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    Raw raw(server.port());
    raw.greet();
    // Many commands sent before any answer is read, each answered with a whole catalogue:
    // the server holds back, and in the end every answer arrives, in order.
    const int rounds = 2000;
    // All commands go out before any answer is read. A server that wrote without holding back
    // would fill the socket buffers while the client was not reading.
    raw.send(QByteArray("WANT P&F-FILE\r\nVERIFIED\r\n").repeated(rounds) + "NEWSANDINFO\r\n");
    const QByteArray one = "SENDING\r\n" + wire::encodeSize(uint64_t(CatalogueBytes.size()))
        + wire::encodeInt(int32_t(CatalogueBytes.size())) + CatalogueBytes;
    // Reading the answers one by one shows each arrives whole and in order. The news line comes
    // last.
    for (int i = 0; i < rounds; ++i)
        QCOMPARE(raw.recv(one.size()), one);
    QCOMPARE(raw.line(), QByteArray("Nieuws van het lab\r\n"));
}

void TstLabServer::overLongLine()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    Raw raw(server.port());
    raw.greet();
    // Twenty thousand bytes with no line end exceed the line limit, and the server must close the
    // connection.
    raw.send(QByteArray(20000, 'A'));
    QVERIFY(raw.closedByServer());
}

void TstLabServer::hugeBlockThenClose()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    // The largest int32 is allowed as a photo size, so the announced length is accepted and the
    // server starts writing.
    c.maxPhotoBytes = 2147483647;
    c.stallSeconds = 1;
    TLabServerThread server(c);
    QVERIFY(server.start());
    Order order(dir, QStringLiteral("h"));
    Raw raw(server.port());
    raw.greet();
    const int32_t nr = raw.sendContainer(order.container);
    QVERIFY(nr > 0);
    raw.send("SENDFILE\r\n" + QByteArray::number(nr) + "\r\n" + be(1));
    QCOMPARE(raw.recv(4), be(1));
    // Announces 2^31-1 bytes, sends a few and goes away.
    raw.send(be(2147483647) + QByteArray(100000, 'p'));
    QThread::msleep(100);
    raw.abort();
    const QString folder = dir.filePath(QStringLiteral("data/orders/%1").arg(nr));
    QElapsedTimer t;
    t.start();
    // Cleanup happens on the server's side, so the test polls up to 5 s until the half-written
    // .part file is gone.
    while (!partialFiles(folder).isEmpty() && t.elapsed() < 5000)
        QThread::msleep(20);
    QVERIFY(partialFiles(folder).isEmpty());
    // The aborted photo is not kept under its file number.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/1")));
    // The server carries on.
    TDM dm;
    dm.SetPort(server.port());
    QVERIFY(dm.Connect(QStringLiteral("127.0.0.1")));
    QVERIFY(dm.Disconnect());

    // Beyond the container limit the block is read past, under the minimum rate: one that
    // stops coming is cut off.
    Raw big(server.port());
    big.greet();
    big.send("SENDMAILFILE\r\n");
    QCOMPARE(big.recv(4), be(1));
    // The announced size is far beyond the container limit, so the server reads past the block
    // instead of storing it. After 1000 bytes the client stops sending, and the 1 s stall limit
    // must cut it off.
    big.send(be(2147483647) + QByteArray(1000, 'c'));
    QVERIFY(big.closedByServer());
}

// Photos and a container sent one behind the other without waiting for the answers: each is
// stored on a worker thread while the rest waits, and the answers come in order.
void TstLabServer::pipelinedPhotos()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    Order order(dir, QStringLiteral("p"));
    Raw raw(server.port());
    raw.greet();
    const int32_t nr = raw.sendContainer(order.container);
    QVERIFY(nr > 0);
    QByteArray all;
    // Files 1, 2 and 1 again, each a 4-byte body such as "ab1!". The answers must still come in
    // command order.
    for (int file : {1, 2, 1})
        all += "SENDFILE\r\n" + QByteArray::number(nr) + "\r\n" + be(file) + be(4) + "ab" + QByteArray::number(file) + "!";
    all += "SENDMAILFILE\r\n" + be(int32_t(order.container.size())) + order.container + "GETRECEIVEDATE\r\n"
        + QByteArray::number(nr) + "\r\n";
    raw.send(all);
    // Each SENDFILE answer is the go-ahead followed by the order number.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(raw.recv(8), be(1) + be(nr));
    // The container sent in the same piece becomes the next order, nr + 1.
    QCOMPARE(raw.recv(8), be(1) + be(nr + 1));
    // The receive date comes as a whole day number in 4 bytes.
    QCOMPARE(raw.recv(4), be(int32_t(std::floor(Now))));
    QFile photo(dir.filePath(QStringLiteral("data/orders/%1/2").arg(nr)));
    QVERIFY(photo.open(QIODevice::ReadOnly));
    // File 2 holds exactly its own body, so no photo was written under another's number.
    QCOMPARE(photo.readAll(), QByteArray("ab2!"));
}

void TstLabServer::overLimitBlock_data()
{
    QTest::addColumn<int>("photos");
    QTest::addColumn<qint64>("containerLimit"); // 0: the default
    QTest::addColumn<qint64>("photoLimit");
    QTest::addColumn<bool>("containerTaken");
    QTest::addColumn<bool>("photoTaken");
    // More than 2,570 photos made a container over 8 MiB, once the default limit.
    QTest::newRow("order over 8 MiB, default limits") << 2600 << qint64(0) << qint64(64 << 20) << true << true;
    // A 4000-byte limit is too small for the two-photo container, so no photo is tried.
    QTest::newRow("container over its limit") << 2 << qint64(4000) << qint64(64 << 20) << false << false;
    // A 3000-byte photo over a 100-byte limit is refused, and the order's container is still
    // accepted.
    QTest::newRow("photo over its limit") << 2 << qint64(0) << qint64(100) << true << false;
}

// What is over a limit is refused in the exchange's own terms: the block is read past and
// answered 0, so the client sees a refusal and the connection goes on.
void TstLabServer::overLimitBlock()
{
    QFETCH(int, photos);
    QFETCH(qint64, containerLimit);
    QFETCH(qint64, photoLimit);
    QFETCH(bool, containerTaken);
    QFETCH(bool, photoTaken);
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    if (containerLimit > 0)
        c.maxContainerBytes = containerLimit;
    c.maxPhotoBytes = photoLimit;
    TLabServerThread server(c);
    QVERIFY(server.start());
    TMailFile mail{QString()};
    for (int i = 0; i < photos; ++i) {
        TOrderItem item;
        // The paths are never opened; only the number of items matters here.
        item.Bestand = QStringLiteral("C:/f%1.jpg").arg(i);
        item.Aantal = 1;
        item.Formaat = QStringLiteral("A");
        mail.AddOrderItem(item);
    }
    QByteArray container = mail.toBytes();
    TDM dm;
    dm.SetPort(server.port());
    QVERIFY(dm.Connect(QStringLiteral("127.0.0.1")));
    QBuffer b(&container);
    b.open(QIODevice::ReadOnly);
    const int32_t nr = dm.SendFile(QString(), 0, b);
    QCOMPARE(nr > 0, containerTaken);
    if (nr > 0) {
        QByteArray photo(3000, 'p');
        QBuffer pb(&photo);
        pb.open(QIODevice::ReadOnly);
        // The file number of the last item, which the container names.
        QCOMPARE(dm.SendFile(TDM::OrderNumberText(nr), photos, pb), photoTaken ? nr : 0);
    }
    // After a refusal the same connection still answers, so an over-limit block does not end the
    // session.
    QCOMPARE(dm.GetNewsAndInfo(), QStringLiteral("Nieuws van het lab"));
    QVERIFY(dm.Disconnect());
}

void TstLabServer::negativeLength()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    Raw raw(server.port());
    raw.greet();
    raw.send("SENDMAILFILE\r\n");
    QCOMPARE(raw.recv(4), be(1));
    raw.send(be(-5));
    // A negative length is answered 0 and the connection ends. This differs from an over-limit
    // block, after which the session goes on.
    QCOMPARE(raw.recv(4), be(0));
    QVERIFY(raw.closedByServer());
}

void TstLabServer::unknownFileNumber()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    Order order(dir, QStringLiteral("u"));
    Raw raw(server.port());
    raw.greet();
    const int32_t nr = raw.sendContainer(order.container);
    QVERIFY(nr > 0);
    // File 3 is not in the container; file 0 and a negative one name nothing either.
    for (int32_t fileNr : {3, 0, -1, 65536 + 1}) {
        raw.send("SENDFILE\r\n" + QByteArray::number(nr) + "\r\n" + be(fileNr));
        // Each is answered 0 where the go-ahead would stand, then 0 as the order number, and no
        // bytes are asked for.
        QCOMPARE(raw.recv(8), be(0) + be(0));
    }
    // A well-formed one still works on the same connection.
    QCOMPARE(raw.sendPhoto(nr, 2, "abc"), nr);
}

void TstLabServer::otherConnectionsOrder()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    TDM owner;
    owner.SetHost(QStringLiteral("127.0.0.1"));
    owner.SetPort(server.port());
    Order order(dir, QStringLiteral("o"));
    const int32_t nr = upload(owner, order);
    QVERIFY(nr > 0);
    // Another connection cannot touch it.
    Raw raw(server.port());
    raw.greet();
    // DELETEORDER gets no answer, so the 8 bytes read next belong to the SENDFILE, which is
    // refused.
    raw.send("DELETEORDER\r\n" + QByteArray::number(nr) + "\r\nSENDFILE\r\n" + QByteArray::number(nr) + "\r\n" + be(1));
    QCOMPARE(raw.recv(8), be(0) + be(0));
    raw.send("GETRECEIVEDATE\r\n" + QByteArray::number(nr) + "\r\n");
    // To another connection the order's receive date is 0.
    QCOMPARE(raw.recv(4), be(0));
    // The order's container is still on disk, so the foreign DELETEORDER had no effect.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("data/orders/%1/OrderFile").arg(nr))));
}

void TstLabServer::outOfOrder()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    {
        // A command before the greeting is a wrong greeting.
        Raw raw(server.port());
        raw.line();
        raw.send("NEWSANDINFO\r\n");
        QCOMPARE(raw.line(), QByteArray("REFUSED\r\n"));
        QVERIFY(raw.closedByServer());
    }
    // After the greeting, the server's own reply word, an unknown word and a command in lower case
    // each end the connection.
    for (const QByteArray &bad : {QByteArray("VERIFIED\r\n"), QByteArray("HELLO\r\n"), QByteArray("sendfile\r\n")}) {
        Raw raw(server.port());
        raw.greet();
        raw.send(bad);
        QVERIFY2(raw.closedByServer(), bad.constData());
    }
}

void TstLabServer::damagedContainer()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    Order order(dir, QStringLiteral("z"));
    QByteArray damaged = order.container;
    damaged[2 * 1632] = 3; // the first file record made an order entry
    TMailFile empty{QString()};
    // A damaged container, an order without items and plain junk must each be answered 0. Each
    // uses a new connection that still closes normally.
    for (const QByteArray &bytes : {damaged, empty.toBytes(), QByteArray(100, 'x')}) {
        TDM dm;
        dm.SetPort(server.port());
        QVERIFY(dm.Connect(QStringLiteral("127.0.0.1")));
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        QCOMPARE(dm.SendFile(QString(), 0, b), 0);
        QVERIFY(dm.Disconnect());
    }
    // None of the three left an order folder behind.
    QVERIFY(QDir(dir.filePath(QStringLiteral("data/orders"))).isEmpty());
}

void TstLabServer::manyShortConnections()
{
    QTemporaryDir dir;
    TLabServerThread server(config(dir));
    QVERIFY(server.start());
    TDM dm;
    dm.SetPort(server.port());
    // Two hundred sessions one after another on one TDM. Every one must connect, so slots freed by
    // disconnects are reused.
    for (int i = 0; i < 200; ++i) {
        QVERIFY2(dm.Connect(QStringLiteral("127.0.0.1")), qPrintable(QString::number(i)));
        QVERIFY(dm.Disconnect());
    }
}

void TstLabServer::parallelUploads()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    c.maxConnections = 32;
    c.maxPerAddress = 32;
    TLabServerThread server(c);
    QVERIFY(server.start());
    constexpr int Clients = 20;
    std::vector<std::unique_ptr<Order>> orders;
    for (int i = 0; i < Clients; ++i)
        orders.push_back(std::make_unique<Order>(dir, QStringLiteral("c%1-").arg(i), true, 200000 + i));
    std::vector<int32_t> numbers(Clients, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back([&, i] {
            TDM dm;
            dm.SetHost(QStringLiteral("127.0.0.1"));
            dm.SetPort(server.port());
            try {
                numbers[size_t(i)] = upload(dm, *orders[size_t(i)]);
            } catch (const EKiekjesError &) {
            }
        });
    for (std::thread &t : threads)
        t.join();
    // Twenty distinct numbers and no 0 mean every upload got its own order.
    std::set<int32_t> distinct(numbers.begin(), numbers.end());
    QCOMPARE(int(distinct.size()), Clients);
    QVERIFY(!distinct.count(0));
    // Every order has its own photos: the bytes of its own client.
    TLabSpool spool(c.dataFolder);
    for (int i = 0; i < Clients; ++i) {
        // File 1 of each order must have its client's size of 200000 + i. The photos therefore did
        // not swap between orders.
        QFile f(spool.orderFolder(numbers[size_t(i)]) + QStringLiteral("/1"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), qint64(200000 + i));
    }
    for (const TSpoolOrder &o : spool.orders())
        QVERIFY(o.complete());
}

void TstLabServer::configuration()
{
    QString error;
    // The demo configuration shipped with the sources must load, listen on port 4000 on localhost,
    // and point to the release build's catalogue.
    const auto sample = TLabConfig::load(QStringLiteral(KIEKJES_SOURCE_DIR "/data/demo/lab.json"), &error);
    QVERIFY2(sample, qPrintable(error));
    QCOMPARE(sample->port, quint16(4000));
    QCOMPARE(sample->address, QHostAddress(QHostAddress::LocalHost));
    QVERIFY(sample->catalogue.endsWith(QStringLiteral("build/release/PenF.dat")));

    // Only the keys given change. dataFolder, not given, defaults to lab-data under the base
    // folder /base.
    const auto c = TLabConfig::fromJson(R"({"port": 4100, "news": "Hallo",
        "postage": {"standard": {"post": "4,50"}}, "readyHours": {"fast": 6},
        "limits": {"maxConnections": 3},
        "blocked": ["192.0.2.7"]})", QStringLiteral("/base"), &error);
    QVERIFY2(c, qPrintable(error));
    QCOMPARE(c->port, quint16(4100));
    QCOMPARE(c->postage[0][1], TCurrency::fromCents(450));
    QCOMPARE(c->readyHours[1], 6);
    QCOMPARE(c->maxConnections, 3);
    QVERIFY(c->blocked.contains(QStringLiteral("192.0.2.7")));
    QCOMPARE(c->dataFolder, QStringLiteral("/base/lab-data"));
    const auto withCommand = TLabConfig::fromJson(R"({"onComplete": ["bin/afdrukken", "--lab"]})", QStringLiteral("/base"), &error);
    QVERIFY2(withCommand, qPrintable(error));
    // The program path is resolved against the base folder; its arguments are kept as given.
    QCOMPARE(withCommand->onComplete, (QStringList{"/base/bin/afdrukken", "--lab"}));

    // --help documents every key.
    for (const QString &key : TLabConfig::keys() + TLabConfig::limitKeys())
        QVERIFY2(TLabConfig::helpText().contains('"' + key + '"'), qPrintable(key));

}

void TstLabServer::configurationRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("named"); // what the message must name
    // Each row's message must name the offending key, value or type. For a nested key the message
    // gives its full path, such as limits.maxConnections.
    QTest::newRow("array") << QByteArray("[]") << "lijst";
    QTest::newRow("not JSON") << QByteArray("{") << "JSON";
    QTest::newRow("unknown key") << QByteArray(R"({"prot": 4000})") << "\"prot\"";
    QTest::newRow("port too large") << QByteArray(R"({"port": 70000})") << "port";
    QTest::newRow("port as text") << QByteArray(R"({"port": "4000"})") << "port";
    QTest::newRow("listen as number") << QByteArray(R"({"listen": 5})") << "listen";
    QTest::newRow("data folder as number") << QByteArray(R"({"dataFolder": 5})") << "dataFolder";
    QTest::newRow("catalogue as list") << QByteArray(R"({"catalogue": ["a"]})") << "catalogue";
    QTest::newRow("news as number") << QByteArray(R"({"news": 1})") << "news";
    QTest::newRow("blocked as text") << QByteArray(R"({"blocked": "127.0.0.1"})") << "blocked";
    QTest::newRow("blocked entry as number") << QByteArray(R"({"blocked": [127]})") << "blocked";
    QTest::newRow("blocked entry no address") << QByteArray(R"({"blocked": ["not an address"]})") << "not an address";
    QTest::newRow("limits as list") << QByteArray(R"({"limits": [1]})") << "limits";
    QTest::newRow("limit misspelt") << QByteArray(R"({"limits": {"maxConection": 3}})") << "maxConection";
    QTest::newRow("limit zero") << QByteArray(R"({"limits": {"maxConnections": 0}})") << "limits.maxConnections";
    QTest::newRow("ready hours as list") << QByteArray(R"({"readyHours": []})") << "readyHours";
    QTest::newRow("ready hours misspelt") << QByteArray(R"({"readyHours": {"snel": 6}})") << "snel";
    QTest::newRow("postage as text") << QByteArray(R"({"postage": "3,95"})") << "postage";
    QTest::newRow("postage service misspelt") << QByteArray(R"({"postage": {"fats": {}}})") << "fats";
    QTest::newRow("postage delivery misspelt") << QByteArray(R"({"postage": {"fast": {"pots": "1,00"}}})") << "pots";
    QTest::newRow("onComplete as number") << QByteArray(R"({"onComplete": 5})") << "onComplete";
    QTest::newRow("onComplete empty") << QByteArray(R"({"onComplete": []})") << "onComplete";
    QTest::newRow("onComplete argument as number") << QByteArray(R"({"onComplete": ["a", 1]})") << "onComplete";
    QTest::newRow("postage amount as number") << QByteArray(R"({"postage": {"fast": {"post": 3}}})") << "postage.fast.post";
}

void TstLabServer::configurationRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!TLabConfig::fromJson(json, QStringLiteral("/base"), &error));
    QVERIFY2(error.contains(named), qPrintable(error));
}

void TstLabServer::configurationFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("over the size limit") << "large" << "groter dan";
    QTest::newRow("a FIFO") << "fifo" << "geen gewoon bestand";
    QTest::newRow("a folder") << "folder" << "geen gewoon bestand";
    QTest::newRow("missing") << "missing" << "lab.json";
}

// The configuration file itself: refused at once with its name and the reason.
void TstLabServer::configurationFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("lab.json"));
    if (kind == QLatin1String("large")) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A configuration file of over 2 MiB, larger than load() accepts.
        f.write("{\"news\": \"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}");
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(name));
    }
    QString error;
    QVERIFY(!TLabConfig::load(name, &error));
    // The message must give both the reason and the file's path.
    QVERIFY2(error.contains(named) && error.contains(name), qPrintable(error));
}

// A data folder that cannot be written is not "used by another server"; a catalogue that is
// a FIFO is refused at once instead of the server waiting for a writer before it listens.
void TstLabServer::unusableFolderOrCatalogue()
{
    QTemporaryDir dir;
    {
        TLabConfig c = config(dir);
        // /sys is the test's unwritable folder. The check runs only where /sys/kernel exists.
        c.dataFolder = QStringLiteral("/sys"); // writable by nobody, root included
        if (QFile::exists(QStringLiteral("/sys/kernel"))) {
            try {
                TLabServer server(c);
                QFAIL("a server on /sys");
            } catch (const EKiekjesError &e) {
                // The error must say the folder cannot be written, and must not blame another
                // server.
                QVERIFY2(!e.message().contains(QStringLiteral("andere server")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("beschreven")), qPrintable(e.message()));
            }
        }
    }
    const QString fifo = dir.filePath(QStringLiteral("PenF.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer t;
    t.start();
    // Opening the FIFO as a catalogue must not block waiting for a writer. The catalogue just
    // reports itself unavailable.
    TPenFCatalogue catalogue(fifo);
    QVERIFY(!catalogue.available());
    QVERIFY2(catalogue.loadError().contains(QStringLiteral("geen gewoon bestand")), qPrintable(catalogue.loadError()));
    QFile json(dir.filePath(QStringLiteral("lab.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"dataFolder": "data", "catalogue": "PenF.fifo", "port": 0})");
    json.close();
    QProcess p;
    p.start(QStringLiteral(KIEKJES_BINARY_DIR "/server/kiekjesbode-lab"), {QStringLiteral("--config"), json.fileName()});
    // Kill the server if it is still running after 10 s, so the test cannot hang. Then exit code 2
    // and the reason on stderr are expected.
    const bool ended = p.waitForFinished(10000);
    if (!ended)
        p.kill(), p.waitForFinished(5000);
    QVERIFY(ended);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("geen gewoon bestand")));
}

// Customer texts reach the staff's log and the orders listing with their control characters
// escaped: nothing a customer types can steer the terminal.
void TstLabServer::controlCharactersEscaped()
{
    QCOMPARE(PrintableText(QStringLiteral("a\x1b[2Jb\x07\r\\c\u202Ed")), QStringLiteral("a\\x1b[2Jb\\x07\\x0d\\\\c\\u202ed"));
    QTemporaryDir dir;
    // The tag becomes the customer's surname ("Klant " + tag) and contains terminal control
    // sequences.
    Order order(dir, QStringLiteral("\x1b]0;gekaapt\x07\x1b[2J"));
    {
        Direct d(dir);
        auto &[c, spool, catalogue, log, ctx] = d;
        TLabSession session(ctx, TAdmission::Normal);
        session.feed(wire::greeting() + "SENDMAILFILE\r\n" + be(int32_t(order.container.size())) + order.container);
        // Receiving the container logs exactly one line, which must end in the escaped surname.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].endsWith(QStringLiteral("Klant \\x1b]0;gekaapt\\x07\\x1b[2J")), qPrintable(log[0]));
    }
    QFile json(dir.filePath(QStringLiteral("lab.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"dataFolder": "data"})");
    json.close();
    QProcess p;
    p.start(QStringLiteral(KIEKJES_BINARY_DIR "/server/kiekjesbode-lab"),
            {QStringLiteral("orders"), QStringLiteral("--config"), json.fileName()});
    QVERIFY(p.waitForFinished(10000));
    const QByteArray out = p.readAllStandardOutput();
    // The orders listing must contain neither raw ESC nor raw BEL, only their escaped forms.
    QVERIFY(!out.contains('\x1b') && !out.contains('\x07'));
    QVERIFY2(out.contains("Klant \\x1b]0;gekaapt\\x07\\x1b[2J"), out.constData());
}

void TstLabServer::photoDurableBeforeAnswer_data()
{
    QTest::addColumn<QString>("failing"); // which sync fails: none, the photo, its folder
    QTest::newRow("synced") << QString();
    QTest::newRow("photo not synced") << "photo";
    QTest::newRow("folder not synced") << "folder";
}

// A photo is answered with its order number only once its bytes and its name in the order's
// folder are on disk; when either cannot be made so, it is answered 0 and not kept.
void TstLabServer::photoDurableBeforeAnswer()
{
    QFETCH(QString, failing);
    QTemporaryDir dir;
    Direct d(dir);
    auto &[c, spool, catalogue, log, ctx] = d;
    TLabSession session(ctx, TAdmission::Normal);
    Order order(dir, QStringLiteral("f"));
    session.feed(wire::greeting() + "SENDMAILFILE\r\n" + be(int32_t(order.container.size())) + order.container);
    session.takeOutput();
    const QString folder = spool.orderFolder(1001);
    QStringList synced;
    // The hook records every path the spool syncs. It returns false for the order's folder or for
    // the photo, as the row chooses.
    TLabSpool::setSyncForTesting([&](const QString &path) {
        synced << path;
        const bool isFolder = path == folder;
        return !(failing == QLatin1String("folder") && isFolder) && !(failing == QLatin1String("photo") && !isFolder);
    });
    session.feed("SENDFILE\r\n1001\r\n" + be(1) + be(3) + "abc");
    const QByteArray answer = session.takeOutput();
    // The hook is removed before the checks, so a failed check cannot leave it in place for the
    // next row.
    TLabSpool::setSyncForTesting({});
    // The last 4 bytes are the order number only when both syncs succeed. Otherwise they are 0.
    QCOMPARE(answer.right(4), be(failing.isEmpty() ? 1001 : 0));
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/1")), failing.isEmpty());
    QVERIFY(partialFiles(folder).isEmpty());
    // The photo's .part file is synced first; only after that is its name in the folder.
    QVERIFY2(!synced.isEmpty() && QFileInfo(synced[0]).fileName().startsWith(QStringLiteral(".part-1-")), qPrintable(synced.join(',')));
    // When the photo's sync fails, the folder is never synced, so the second recorded path is
    // checked only in the other rows.
    if (failing != QLatin1String("photo"))
        QCOMPARE(synced.value(1), folder);
}

// Orders left incomplete longer than incompleteHours are removed, at start-up and later;
// complete ones stay.
void TstLabServer::incompleteOrdersExpire()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    c.incompleteHours = 48;
    Order order(dir, QStringLiteral("e"));
    int32_t old = 0, recent = 0, complete = 0;
    {
        TLabSpool spool(c.dataFolder);
        // TDateTime counts in days, so Now - 3 is 72 h old, past the 48 h limit. recent, at 24 h,
        // is not.
        old = spool.createOrder(order.container, Now - 3, QStringLiteral("192.0.2.1"));
        recent = spool.createOrder(order.container, Now - 1);
        complete = spool.createOrder(order.container, Now - 30);
        // Empty files 1 and 2 make this order complete, so its age of 30 days does not matter.
        for (int file : {1, 2}) {
            QFile f(spool.orderFolder(complete) + '/' + QString::number(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    QStringList log;
    TLabServer server(c);
    server.setLog([&](const QString &l) { log << l; });
    // listen() runs the expiry at start-up. Only `old` goes, and that is logged once.
    QVERIFY(server.listen());
    TLabSpool spool(c.dataFolder);
    QVERIFY(!spool.exists(old));
    QVERIFY(spool.exists(recent));
    QVERIFY(spool.exists(complete));
    QCOMPARE(log, QStringList{QStringLiteral("order %1: onvolledig verwijderd, na 48 uur nog niet compleet").arg(old)});
    // At Now + 1.5, `recent` is 2.5 days (60 h) old, so a later expiry run removes it and still
    // keeps the complete order.
    datetime::setClockForTesting([] { return Now + 1.5; });
    server.expireIncomplete();
    QVERIFY(!spool.exists(recent));
    QVERIFY(spool.exists(complete));
}

// The orders of one client address that are not complete hold a bounded space: beyond it a
// container is read past and answered 0, while another address is still served; a
// completed order frees its share.
void TstLabServer::incompleteSpacePerAddress()
{
    QTemporaryDir dir;
    TLabConfig c = config(dir);
    Order order(dir, QStringLiteral("s"));
    // Room for two incomplete containers from one address but not three. Example: with a 5000-byte
    // container the limit is 10010, and a third would bring the total to 15000.
    c.maxIncompleteBytesPerAddress = 2 * order.container.size() + 10;
    TLabServerThread server(c);
    QVERIFY(server.start());
    Raw raw(server.port());
    raw.greet();
    const int32_t first = raw.sendContainer(order.container);
    QVERIFY(first > 0);
    QVERIFY(raw.sendContainer(order.container) > 0);
    QCOMPARE(raw.sendContainer(order.container), 0);
    Raw other(server.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    other.greet();
    // The second address has its own budget, so its container is accepted.
    QVERIFY(other.sendContainer(order.container) > 0);
    QCOMPARE(raw.sendPhoto(first, 1, "abc"), first);
    QCOMPARE(raw.sendPhoto(first, 2, "abc"), first);
    // Both photos complete the first order, which frees its share, so this address can send
    // another container.
    QVERIFY(raw.sendContainer(order.container) > 0);
}

void TstLabServer::onCompleteCommand_data()
{
    QTest::addColumn<QByteArray>("script"); // body of the command; empty: no such program
    QTest::addColumn<QString>("logged");
    // Writes $1 and $2 to a file named ran next to the script. The test then checks that the
    // order's folder arrives whole as the argument after --lab.
    QTest::newRow("runs") << QByteArray("printf '%s|%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/ran\"\n") << "onComplete uitgevoerd";
    QTest::newRow("fails") << QByteArray("exit 3\n") << "onComplete mislukt: afsluitcode 3";
    // The script outlives onCompleteSeconds of 1 s and must be stopped, with that fact logged.
    QTest::newRow("hangs") << QByteArray("exec sleep 30\n") << "onComplete gestopt na 1 seconden";
    // An empty script means klaar.sh is never written, so the command cannot start.
    QTest::newRow("missing") << QByteArray() << "onComplete kon niet worden gestart";
}

// The configured command runs once an order's last photo has arrived, without a shell: the
// order's folder reaches it as one argument, whatever it holds. A failure is logged.
void TstLabServer::onCompleteCommand()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, logged);
    QTemporaryDir parent;
    // A data folder whose name a shell would take apart and run.
    const QString base = parent.filePath(QStringLiteral("lab $(touch gekaapt); x"));
    QVERIFY(QDir().mkpath(base));
    QTemporaryDir dir(base + QStringLiteral("/XXXXXX"));
    TLabConfig c = config(dir);
    const QString program = dir.filePath(QStringLiteral("klaar.sh"));
    // The script is written only for non-empty rows and is made executable by its owner alone.
    if (!script.isEmpty()) {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    c.onComplete = {program, QStringLiteral("--lab")};
    c.onCompleteSeconds = 1;
    std::mutex m;
    QStringList log;
    TLabServerThread server(c);
    // The server calls this from its own thread while the test reads `log`, so both sides take the
    // mutex.
    server.setLog([&](const QString &l) {
        std::lock_guard g(m);
        log << l;
    });
    QVERIFY(server.start());
    TDM dm;
    dm.SetHost(QStringLiteral("127.0.0.1"));
    dm.SetPort(server.port());
    Order order(dir, QStringLiteral("k"));
    const int32_t nr = upload(dm, order);
    QVERIFY(nr > 0);
    const QString expected = QStringLiteral("order %1: %2").arg(nr).arg(logged);
    auto seen = [&] {
        std::lock_guard g(m);
        for (const QString &l : log)
            if (l.startsWith(expected))
                return true;
        return false;
    };
    // The command runs after the upload has been answered, so the test polls up to 10 s for its
    // log line.
    QTRY_VERIFY_WITH_TIMEOUT(seen(), 10000);
    if (script.startsWith("printf")) {
        QFile ran(dir.filePath(QStringLiteral("ran")));
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(ran.readAll()), QStringLiteral("--lab|") + TLabSpool(c.dataFolder).orderFolder(nr));
    }
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("gekaapt"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gekaapt"))));
}

QTEST_GUILESS_MAIN(TstLabServer)
#include "tst_labserver.moc"
