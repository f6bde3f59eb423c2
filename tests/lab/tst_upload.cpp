// The upload job end to end: TUploadThread against kiekjesbode-lab on an ephemeral 127.0.0.1
// port, against scripted peers for the answers the lab never gives, and through a relay
// that cuts the connection at a chosen step. A scripted front end answers; every wait is
// bounded.
#include "FakePeer.h"
#include "LabServer.h"
#include "Relay.h"
#include "UploadFixture.h"

#include "app/DateTime.h"
#include "catalogue/UPenF.h"
#include "lab/UDataModule.h"
#include "lab/SentOrders.h"
#include "lab/UMailFile.h"
#include "lab/Verzenden.h"
#include "lab/Wire.h"
#include "order/TOrderItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <mutex>

namespace {
constexpr TDateTime Now = 40015.25; // 21 July 2009, 06:00

// Answers and records what the upload shows; called from the upload thread.
class ScriptedFrontEnd : public IUploadFrontEnd {
public:
    // ConfirmCalculation returns this unchanged. Setting it to mrNo, as calculationDeclined does,
    // makes the upload withdraw the numbered order instead of sending photos.
    int calculationAnswer = mrYes;
    QList<int> askAnswers;                           // taken in turn; then mrCancel
    std::function<void(int)> onFileProgress;         // runs on the upload thread
    // AskMsg calls this after the question is recorded and outside the lock, so the callback may
    // call the getters without blocking on the non-recursive mutex.
    std::function<void(const QString &)> onAsk;
    std::function<void(const QString &)> onMessage;  // runs on the upload thread

    // Every getter copies its field under the lock, so the main thread can read while the upload
    // thread is still writing.
    QStringList messages() const { std::lock_guard l(m); return m_messages; }
    QStringList questions() const { std::lock_guard l(m); return m_questions; }
    QStringList sizeTexts() const { std::lock_guard l(m); return m_sizes; }
    QStringList timeTexts() const { std::lock_guard l(m); return m_times; }
    QList<int> orderProgress() const { std::lock_guard l(m); return m_orderProgress; }
    QString news() const { std::lock_guard l(m); return m_news; }
    QString serverVersion() const { std::lock_guard l(m); return m_serverVersion; }
    QString orderValue() const { std::lock_guard l(m); return m_orderValue; }
    QString calculation() const { std::lock_guard l(m); return m_calculation; }
    int closedWith() const { std::lock_guard l(m); return m_closed; }
    bool startEnabled() const { std::lock_guard l(m); return m_start; }
    bool progressShowing() const { std::lock_guard l(m); return m_progressShowing; }
    QStringList captions() const { std::lock_guard l(m); return m_captions; }
    // UploadDone sets both flags under the lock. runUpload and stopMidPhoto read done without it,
    // and catalogueVersion compares runUpdate with the expected update.
    bool done = false; // main thread only
    bool runUpdate = false;

    // onMessage runs before the text is recorded and before the lock is taken.
    // keepJournalAtMessage and journalCannotBeRemoved depend on this to act at the very moment the
    // message is shown.
    void ShowMsg(const QString &text) override
    {
        if (onMessage)
            onMessage(text);
        std::lock_guard l(m);
        m_messages << text;
    }
    // The question is recorded in its own scope so that the lock is released before onAsk runs.
    // Answers are then popped in order. For example, {mrRetry, mrCancel} gives Retry, then Cancel,
    // then mrCancel for every later question.
    int AskMsg(const QString &text, TMsgType, unsigned, int) override
    {
        {
            std::lock_guard l(m);
            m_questions << text;
        }
        if (onAsk)
            onAsk(text);
        std::lock_guard l(m);
        return askAnswers.isEmpty() ? int(mrCancel) : askAnswers.takeFirst();
    }
    // Only the text is kept; the rows are ignored. The test checks the calculation only through
    // the text.
    int ConfirmCalculation(const QString &text, const std::vector<TCalculationRow> &) override
    {
        std::lock_guard l(m);
        m_calculation = text;
        return calculationAnswer;
    }
    void ShowNews(const QString &news) override { std::lock_guard l(m); m_news = news; }
    void ShowServerVersion(const QString &v) override { std::lock_guard l(m); m_serverVersion = v; }
    void ShowOrderValue(const QString &t) override { std::lock_guard l(m); m_orderValue = t; }
    // Each call records one size and one time, so fullUpload's three time texts mean three calls:
    // the estimate, then one after each photo.
    void ShowSizeAndTime(const QString &size, const QString &time) override
    {
        std::lock_guard l(m);
        m_sizes << size;
        m_times << time;
    }
    void ShowOrderProgress(int p) override { std::lock_guard l(m); m_orderProgress << p; }
    void ShowInfoText(const QString &) override {}
    void ShowFileProgress(int p) override
    {
        if (onFileProgress)
            onFileProgress(p);
    }
    void SetStartEnabled(bool e) override { std::lock_guard l(m); m_start = e; }
    // A caption is added only when it differs from the last one, so a run of SetProgress calls
    // with the same caption records a single entry. fullUpload expects exactly one.
    void SetProgress(int, const QString &, const QString &caption) override
    {
        std::lock_guard l(m);
        m_progressShowing = true;
        if (m_captions.isEmpty() || m_captions.last() != caption)
            m_captions << caption;
    }
    void HideProgress() override { std::lock_guard l(m); m_progressShowing = false; }
    void CloseDialog(int r) override { std::lock_guard l(m); m_closed = r; }
    void UploadDone(bool update) override
    {
        // The window thread: the dialog forgets the thread and Start is usable again.
        QVERIFY(QThread::currentThread() == QCoreApplication::instance()->thread());
        std::lock_guard l(m);
        m_start = true;
        runUpdate = update;
        done = true;
    }

private:
    // The mutex is mutable so the const getters can lock it.
    mutable std::mutex m;
    QStringList m_messages, m_questions, m_sizes, m_times, m_captions;
    QList<int> m_orderProgress;
    QString m_news, m_serverVersion, m_orderValue, m_calculation;
    // -1 means CloseDialog was never called. Uploads that stop before completing are checked
    // against this value.
    int m_closed = -1;
    // It starts true and UploadDone sets it back to true. The tests check that Start is usable
    // after every ending.
    bool m_start = true;
    bool m_progressShowing = false;
};

// One order in a temporary folder: photos, catalogue, data folder.
struct Setup {
    // dir is declared before dataDir, so it exists when dataDir's initializer calls filePath.
    // Reordering these members would break that. The folder and everything in it go away with the
    // Setup.
    QTemporaryDir dir;
    QString dataDir = dir.filePath(QStringLiteral("data"));
    // The order keeps only a raw pointer to this catalogue, so the Setup must outlive any upload
    // that uses its order.
    std::unique_ptr<TPenFFile> catalogue;
    TUploadOrder order;
    QStringList photos;

    // Each size gives one photo and one item: photo i gets count 1 + i. With the default {3000,
    // 5000} that is counts 1 and 2, three prints in total. names.value falls back to fotoN.jpg
    // when fewer names are given.
    explicit Setup(QList<qint64> sizes = {3000, 5000}, const QStringList &names = {})
    {
        QDir().mkpath(dataDir);
        const QString penf = dir.filePath(QStringLiteral("PenF.dat"));
        QFile f(penf);
        f.open(QIODevice::WriteOnly);
        f.write(penfbytes::nineRecords());
        f.close();
        catalogue = std::make_unique<TPenFFile>(penf, 0, 0);
        catalogue->LoadFromFile();
        order.Catalogue = catalogue.get();
        order.LocalVersion = fixture::CatalogueVersion;
        // This speed feeds the first time text, shown with "(56 kb/s)".
        order.UploadSpeed = 56;
        order.ShortDateFormat = QStringLiteral("d-M-yyyy");
        order.Customer.Achternaam = QStringLiteral("Klant");
        order.Customer.Afhaallocatie = QStringLiteral("Amstelrade");
        order.OrderFile = QStringLiteral("/orders/kerst.obn");
        for (int i = 0; i < sizes.size(); ++i) {
            photos << fixture::writePhoto(dir, names.value(i, QStringLiteral("foto%1.jpg").arg(i)), sizes[i], i + 1);
            addItem(i, 1 + i);
        }
    }
    // The price in cents equals the count, so the order value in cents equals the number of
    // prints. The default items give 3; adding count 2 gives 5. Grootte is read from disk, so it
    // matches the written photo.
    void addItem(int photo, uint16_t count, const char *format = "A")
    {
        TOrderItem item;
        item.Bestand = photos[photo];
        item.Aantal = count;
        item.Prijs = TCurrency::fromCents(count);
        item.Formaat = QLatin1String(format);
        item.Grootte = QFileInfo(photos[photo]).size();
        order.Items.push_back(item);
    }
    // The upload writes its journal at this path and copies the photos into orderData, numbered 1,
    // 2 and so on, as the permission checks below expect.
    QString journal() const { return dataDir + QStringLiteral("/OrderFile"); }
    QString orderData() const { return dataDir + QStringLiteral("/OrderData"); }
    // Returns nullopt when the journal cannot be opened. Tests that expect a journal dereference
    // the result directly.
    std::optional<TMailFile> readJournal() const
    {
        QFile f(journal());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return TMailFile::fromBytes(f.readAll());
    }

    // A completed upload removes its journal after the final message: the journal as it was
    // when the message was shown is kept here.
    QByteArray journalAtMessage;
    // Replaces any earlier onMessage. Each message reads the journal again, so the last message
    // that finds the file wins. A failed open keeps the earlier bytes.
    void keepJournalAtMessage(ScriptedFrontEnd &fe)
    {
        fe.onMessage = [this](const QString &) {
            QFile f(journal());
            if (f.open(QIODevice::ReadOnly))
                journalAtMessage = f.readAll();
        };
    }
    // Parses whatever was captured. If no message came, the bytes are empty.
    std::optional<TMailFile> journalShown() const { return TMailFile::fromBytes(journalAtMessage); }
    // Nothing of the customer's is left after a completed upload.
    bool nothingLeft() const { return !QFileInfo::exists(journal()) && !QFileInfo::exists(orderData()); }
};

// What stays for a retry holds the customer's name, address and photos: for the user alone.
bool forTheUserAlone(const QString &path)
{
    // Only group and other bits count; the owner's bits are left free.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // A missing path gives false, so the check also requires that the file or folder exists.
    return QFileInfo::exists(path) && !(QFile::permissions(path) & others);
}

// Runs one upload to its end (UploadDone included); false when it did not end in time.
bool runUpload(Setup &s, TDM &dm, ScriptedFrontEnd &fe, TUploadThread **thread = nullptr)
{
    // Start returns null when it cannot begin, as in photoFolderInUse. There is then nothing to
    // wait for, and the call counts as ended.
    TUploadThread *t = TUploadThread::Start(s.dataDir, s.order, dm, fe);
    if (thread)
        *thread = t;
    if (!t)
        return true;
    // The QPointer becomes null once the thread object is deleted. Waiting for both done and
    // deletion makes sure UploadDone ran and the thread has been cleaned up.
    QPointer<TUploadThread> guard(t);
    QElapsedTimer timer;
    timer.start();
    // processEvents is needed because UploadDone and the thread's deletion are delivered through
    // this thread's event loop. Without it, the loop would just spin until the 20 s limit and
    // return false.
    while ((!fe.done || guard) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return fe.done && !guard;
}

// A connection aimed at a port of 127.0.0.1.
struct Connection : TDM {
    // The host is a literal address, so no name lookup is involved; the port is the one of the
    // server, peer or relay under test.
    explicit Connection(quint16 port)
    {
        SetHost(QStringLiteral("127.0.0.1"));
        SetPort(port);
    }
};

// Returns an empty array when the file cannot be opened.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Server side of a scripted peer up to the container: greeting, news, version.
void greetAndVersion(FakePeer::Conn &c, const QByteArray &version = "01122028-03")
{
    // Each recvLine consumes one command line from the client, and each send answers it in the
    // order the client expects. catalogueVersion passes other version strings to test the
    // comparison.
    c.send("Welkom\r\n");
    c.recvLine();
    c.send("VERIFIED\r\n");
    c.recvLine(); // NEWSANDINFO
    c.send("Nieuws\r\n");
    c.recvLine(); // P&FVERSION
    c.send(version + "\r\n");
}
// Reads a block (length and bytes) sent by the client.
QByteArray recvBlock(FakePeer::Conn &c)
{
    // A block is a 4-byte big-endian length followed by that many bytes. A short length prefix
    // returns an empty array.
    const QByteArray n = c.recv(4);
    if (n.size() != 4)
        return {};
    return c.recv(qFromBigEndian<int32_t>(n.constData()));
}
// Takes the container, files it as order 77 and answers the calculation with one line.
void numberAndCalculation(FakePeer::Conn &c)
{
    // Sends 1 before taking the container and 77 after it, so the client files the order as 77.
    // The line after CALCULATEORDER is read and discarded. The calculation answer is a count of 1
    // followed by one text line, which becomes the shown calculation without its line ending.
    greetAndVersion(c);
    c.recvLine(); // SENDMAILFILE
    c.send(wire::encodeInt(1));
    recvBlock(c);
    c.send(wire::encodeInt(77));
    c.recvLine(); // CALCULATEORDER
    c.recvLine();
    c.send(wire::encodeInt(1) + "Totaal=;;1,17\r\n");
}
} // namespace

class TstUpload : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Set before every test, so order dates and the recorded send time equal Now, and
        // MissingRetryMs is the same small value in each test.
        datetime::setClockForTesting([] { return Now; });
        TUploadThread::MissingRetryMs = 10;
    }
    // An empty function puts the clock back for later tests.
    void cleanup() { datetime::setClockForTesting({}); }
    void helpers();
    void fullUpload_data();
    void fullUpload();
    void recordNotWritable();
    void pickupHost();
    void calculationDeclined();
    void containerRefused();
    void wrongNumberThenRight();
    void blockRefused();
    void catalogueVersion_data();
    void catalogueVersion();
    void missingPhoto();
    void noPhotosLeft();
    void notConnected();
    void faults_data();
    void faults();
    void stopMidPhoto();
    void photoFolderInUse();
    void journalCannotBeRemoved();
};

void TstUpload::helpers()
{
    // With a speed of 0 there is no estimate at all (nullopt), rather than a division by zero.
    QCOMPARE(EstimateSeconds(1000000, 56), std::optional<int64_t>(140));
    QCOMPARE(UploadTimeText(140, 56), QStringLiteral("00:02:20 (hh:mm:ss) (56 kb/s)"));
    // 3 × 3600 + 61 = 10861 seconds, shown as 03:01:01. Hours use two digits.
    QCOMPARE(UploadTimeText(3 * 3600 + 61, 8), QStringLiteral("03:01:01 (hh:mm:ss) (8 kb/s)"));
    QCOMPARE(EstimateSeconds(1000, 0), std::nullopt);
    // kB is 1024 bytes: 2048000 / 1024 = 2000.
    QCOMPARE(SizeText(2048000), QStringLiteral("2000 kB"));
    QCOMPARE(ConnectionErrorMessage(207), QStringLiteral("Uw IP-adres is geblokkeerd."));
    // Codes without their own text, such as 204 and 0, get the general message.
    QCOMPARE(ConnectionErrorMessage(204), QStringLiteral("Onbekende fout opgetreden."));
    QCOMPARE(ConnectionErrorMessage(0), QStringLiteral("Onbekende fout opgetreden."));
    QVERIFY(ConnectionErrorMessage(202).startsWith(QStringLiteral("Uw toepassing is mogelijk verouderd.\rKijk op \"")));

    // A file whose reported size is not what it holds is a failed copy.
    QTemporaryDir dir;
    // On Linux, /proc files report size 0 but yield bytes when read. The copied length differs
    // from the reported size, so CopyFileChecked returns false.
    QVERIFY(!CopyFileChecked(QStringLiteral("/proc/self/status"), dir.filePath(QStringLiteral("c"))));
    const QString photo = fixture::writePhoto(dir, QStringLiteral("p"), 100000, 3);
    QVERIFY(CopyFileChecked(photo, dir.filePath(QStringLiteral("c"))));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("c"))), fileBytes(photo));
    // A missing source throws EInOutError rather than returning false.
    QVERIFY_THROWS_EXCEPTION(EInOutError, CopyFileChecked(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("d"))));

    // The three endings of the final message.
    TMailFile mail{QString()};
    TKlantGegevens k;
    k.Afhaallocatie = QStringLiteral("Veldmeer");
    mail.SetCustomer(k);
    mail.SetOrderNumber(1234);
    mail.SetOrderDate(datetime::encodeDate(2007, 12, 24));
    const TDateTime ready = datetime::encodeDate(2007, 12, 27) + datetime::encodeTime(14, 5, 0);
    const QString head = QStringLiteral("Uw order is geplaatst op 24-12-2007.\r\rHet volgende nummer dient als "
                                        "referentie.\r\rOrdernummer: 1234\r\r");
    QCOMPARE(CompletionMessage(mail, k, ready, QStringLiteral("d-M-yyyy"), QString()),
             head + QStringLiteral("U kunt de foto's op 27-12-2007 afhalen in Veldmeer."));
    k.Versturen = true;
    // Versturen switches to the home-delivery ending with no pickup place.
    QCOMPARE(CompletionMessage(mail, k, ready, QStringLiteral("d-M-yyyy"), QString()),
             head + QStringLiteral("U kunt de foto's voor of op 27-12-2007 thuis verwachten."));
    // Snelservice with Versturen still true gives the pickup ending with a time, so Snelservice
    // takes precedence over Versturen.
    k.Snelservice = true;
    QCOMPARE(CompletionMessage(mail, k, ready, QStringLiteral("d-M-yyyy"), QString()),
             head + QStringLiteral("U kunt de foto's op 27-12-2007 om 14:05:00 afhalen in Veldmeer\r (gedurende de "
                                   "openingstijden of anders na 10 uur 's ochtends)."));
    // Order date 0 is the TDateTime epoch, which formats as 30-12-1899.
    mail.SetOrderDate(0);
    QVERIFY(CompletionMessage(mail, k, ready, QStringLiteral("d-M-yyyy"), QString())
                .startsWith(QStringLiteral("Uw order is geplaatst op 30-12-1899.")));
}

void TstUpload::fullUpload_data()
{
    QTest::addColumn<bool>("samePhotoTwice");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two photos") << false << QStringList{};
    QTest::newRow("two items for one photo") << true << QStringList{};
    // Two files whose names differ only in letter case are two photos, each sent.
    QTest::newRow("names differing in case") << false << QStringList{"IMG_1.JPG", "img_1.jpg"};
}

void TstUpload::fullUpload()
{
    QFETCH(bool, samePhotoTwice);
    QFETCH(QStringList, names);
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    // With no names, Setup uses foto0.jpg and foto1.jpg.
    Setup s({3000, 5000}, names);
    // A second item for photo 0, count 2, format B. The file is still sent once, so the size stays
    // 8 kB and the container counts two files.
    if (samePhotoTwice)
        s.addItem(0, 2, "B");
    Connection dm(server.port());
    ScriptedFrontEnd fe;
    s.keepJournalAtMessage(fe);
    QVERIFY(runUpload(s, dm, fe));

    QCOMPARE(fe.messages().size(), 1);
    QCOMPARE(fe.closedWith(), int(mrOk));
    QVERIFY(fe.startEnabled());
    QVERIFY(!fe.progressShowing());
    QCOMPARE(fe.captions(), QStringList{QStringLiteral("Kiekjes Bode - Samenstellen")});
    QCOMPARE(fe.news(), QStringLiteral("Nieuws van het lab"));
    QCOMPARE(fe.serverVersion(), fixture::CatalogueVersion);
    // 3000 + 5000 = 8000 bytes; 8000 / 1024 ≈ 7.8, shown as 8 kB.
    QCOMPARE(fe.sizeTexts().first(), QStringLiteral("8 kB")); // 8000 bytes, each photo once
    // The estimate at 56 kbit/s, then after each photo at the measured speed (no whole second
    // has passed on the test clock: as if one had): 5000 bytes left at 3000 a second, then none.
    QCOMPARE(fe.timeTexts(), (QStringList{QStringLiteral("00:00:01 (hh:mm:ss) (56 kb/s)"),
                                          QStringLiteral("00:00:02 (hh:mm:ss) (23 kb/s)"),
                                          QStringLiteral("00:00:00 (hh:mm:ss) (62 kb/s)")}));
    // Order progress is reported at 0, 33, 67 and 100: that is 0, 1/3, 2/3 and 3/3, rounded.
    QCOMPARE(fe.orderProgress(), (QList<int>{0, 33, 67, 100}));
    QVERIFY(fe.calculation().contains(QStringLiteral("\r\nTotaal=")));
    QVERIFY(fe.orderValue().endsWith(QStringLiteral(" (inclusief evt. porto)")));

    const auto journal = s.journalShown();
    QVERIFY(journal);
    const int32_t nr = journal->OrderNumber();
    // Comparing with the message below shows that the first lab number is the 1001 in
    // "Ordernummer: 1001".
    QCOMPARE(nr, TLabSpool::FirstOrderNumber);
    // The order date is Now with its time of day dropped: 40015.25 becomes 40015.0.
    QCOMPARE(journal->OrderDate(), 40015.0);
    QVERIFY(journal->AllSent());
    QCOMPARE(journal->FileCount(), uint16_t(2));
    // The journal and photo copies are gone after the message, which is why the journal is checked
    // as it was when shown.
    QVERIFY(s.nothingLeft());
    QCOMPARE(fe.messages().first(),
             QStringLiteral("Uw order is geplaatst op 21-7-2009.\r\rHet volgende nummer dient als referentie.\r\r"
                            "Ordernummer: 1001\r\rU kunt de foto's op 24-7-2009 afhalen in Amstelrade."));

    // The lab configuration in labDir keeps its spool in the lab subfolder.
    TLabSpool spool(labDir.filePath(QStringLiteral("lab")));
    const auto orders = spool.orders();
    QCOMPARE(orders.size(), size_t(1));
    QVERIFY(orders[0].complete());
    QCOMPARE(orders[0].Files, 2);
    // The lab files each photo under the number its container gives it.
    const auto stored = spool.container(nr);
    QVERIFY(stored);
    QCOMPARE(stored->FileCount(), uint16_t(2));
    // Each photo's bytes are compared with the spool file named by that photo's number in the
    // container.
    for (const QString &photo : s.photos)
        QCOMPARE(fileBytes(spool.orderFolder(nr) + QLatin1Char('/') + QString::number(stored->FileNumber(photo))),
                 fileBytes(photo));
    // The connection is closed after the upload, and the host set by Connection is unchanged.
    QVERIFY(!dm.IsConnected());
    QCOMPARE(dm.Host(), QStringLiteral("127.0.0.1"));

    // The send is recorded: number, photos and prints as sent, the value of the items, the
    // lab's total, the ready date of the completion message.
    const auto record = TSentOrders(s.dataDir).Load();
    QVERIFY(record.DamagedLines.isEmpty());
    QCOMPARE(record.Orders.size(), 1);
    const TSentOrder &sent = record.Orders.first();
    QCOMPARE(sent.OrderNummer, nr);
    QCOMPARE(sent.Fotos, 2);
    // Prints are 1 + 2 = 3, or 3 + 2 = 5 with the extra item; the value in cents follows the same
    // numbers.
    QCOMPARE(sent.Afdrukken, samePhotoTwice ? 5 : 3);
    QCOMPARE(sent.OrderWaarde, TCurrency::fromCents(samePhotoTwice ? 5 : 3));
    // The lab's total, formatted and given the suffix, must equal exactly what ShowOrderValue
    // received.
    QCOMPARE(money::formatMoney(sent.LabTotaal) + QStringLiteral(" (inclusief evt. porto)"), fe.orderValue());
    QCOMPARE(sent.Verzonden, Now);
    QCOMPARE(datetime::toQDate(sent.Klaar), QDate(2009, 7, 24));
    QCOMPARE(sent.Afhaallocatie, QStringLiteral("Amstelrade"));
    QCOMPARE(sent.OrderBestand, QStringLiteral("/orders/kerst.obn"));
}

void TstUpload::recordNotWritable()
{
    // The order went: the completion message comes, then why it was not recorded.
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    Setup s({1000});
    // A folder at the record's file name makes writing the record fail after the order has gone.
    QVERIFY(QDir().mkpath(s.dataDir + QLatin1Char('/') + TSentOrders::FileName()));
    Connection dm(server.port());
    ScriptedFrontEnd fe;
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.closedWith(), int(mrOk));
    QCOMPARE(fe.messages().size(), 2);
    QVERIFY(fe.messages()[0].startsWith(QStringLiteral("Uw order is geplaatst op")));
    QVERIFY(fe.messages()[1].startsWith(QStringLiteral("De order is verzonden, maar kon niet worden bewaard in het "
                                                       "overzicht van verzonden orders:\r")));
}

void TstUpload::pickupHost()
{
    // The pickup location's own host is used; the default host comes back afterwards.
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    Setup s({1000});
    // A location with its own host. Selecting it as the pickup location sends the upload there
    // even though the default host is empty.
    s.catalogue->AddLocation(QStringLiteral("127.0.0.1"), QStringLiteral("Lablokaal"));
    s.order.Customer.Afhaallocatie = QStringLiteral("Lablokaal");
    TDM dm;
    dm.SetHost(QString()); // the default host cannot be reached
    dm.SetPort(server.port());
    ScriptedFrontEnd fe;
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.closedWith(), int(mrOk));
    // Afterwards the connection's host is the empty default again.
    QCOMPARE(dm.Host(), QString());
}

void TstUpload::calculationDeclined()
{
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    Setup s;
    Connection dm(server.port());
    ScriptedFrontEnd fe;
    fe.calculationAnswer = mrNo;
    QVERIFY(runUpload(s, dm, fe));
    QVERIFY(fe.messages().isEmpty());
    // -1: the dialog was not closed, so the user is back at the order.
    QCOMPARE(fe.closedWith(), -1);
    // The journal keeps the number it was given before the calculation was declined.
    QCOMPARE(s.readJournal()->OrderNumber(), TLabSpool::FirstOrderNumber);
    // The server withdrew the order.
    // The withdrawal reaches the server after the client has gone on.
    QTRY_VERIFY_WITH_TIMEOUT(TLabSpool(labDir.filePath(QStringLiteral("lab"))).orders().empty(), 5000);
    // The photo copies stay in place for another attempt, and no record of sent orders was
    // written.
    QVERIFY(QFileInfo::exists(s.orderData()));
    QVERIFY(!QFileInfo::exists(TSentOrders(s.dataDir).Path())); // nothing was sent
}

void TstUpload::containerRefused()
{
    FakePeer peer([](FakePeer::Conn &c) {
        greetAndVersion(c);
        c.recvLine(); // SENDMAILFILE
        c.send(wire::encodeInt(1));
        recvBlock(c);
        // 0 instead of an order number refuses the container.
        c.send(wire::encodeInt(0));
    });
    Setup s;
    Connection dm(peer.port());
    ScriptedFrontEnd fe;
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.messages(), QStringList{QStringLiteral("Fout opgetreden bij het versturen van het orderbestand.")});
    // After the refusal the client withdraws order 0 and disconnects, in that order.
    QVERIFY(peer.received().endsWith("DELETEORDER\r\n0\r\nDISCONNECT\r\n"));
    // No number reached the journal.
    QCOMPARE(s.readJournal()->OrderNumber(), 0);
}

void TstUpload::wrongNumberThenRight()
{
    // The photo is filed under another order number twice, then under the right one.
    FakePeer peer([](FakePeer::Conn &c) {
        numberAndCalculation(c);
        // Each pass reads SENDFILE, its argument line and 4 more bytes, acknowledges with 1, takes
        // the block and answers a number. 78 and 79 are wrong, and 77 matches the order.
        for (int32_t answer : {78, 79, 77}) {
            c.recvLine(); // SENDFILE
            c.recvLine();
            c.recv(4);
            c.send(wire::encodeInt(1));
            recvBlock(c);
            c.send(wire::encodeInt(answer));
        }
        c.recvLine(); // GETRECEIVEDATE
        c.recvLine();
        c.send(wire::encodeInt(40015));
        c.recvLine(); // ORDERREADY
        c.recvLine();
        c.send("060000 24072009\r\n");
    });
    Setup s({2000});
    Connection dm(peer.port());
    ScriptedFrontEnd fe;
    s.keepJournalAtMessage(fe);
    QVERIFY(runUpload(s, dm, fe));
    const QString notArrived = QStringLiteral("Bestand \"") + s.photos[0] + QStringLiteral("\" is niet goed aan gekomen!");
    const QStringList messages = fe.messages();
    // Two wrong numbers give two pairs (the mismatch, then "not arrived"); the fifth message is
    // the completion.
    QCOMPARE(messages.size(), 5);
    QCOMPARE(messages.mid(0, 4), (QStringList{QStringLiteral("OrderNr (local): 77\rOrderNr (received): 78"), notArrived,
                                              QStringLiteral("OrderNr (local): 77\rOrderNr (received): 79"), notArrived}));
    QVERIFY(messages[4].contains(QStringLiteral("Ordernummer: 77")));
    QCOMPARE(fe.closedWith(), int(mrOk));
    QVERIFY(s.journalShown()->AllSent());
    QVERIFY(s.nothingLeft());
    QVERIFY(fe.calculation() == QStringLiteral("Totaal=;;1,17"));
}

void TstUpload::blockRefused()
{
    // The server refuses the photo's block but answers the right number: never marked sent.
    FakePeer peer([](FakePeer::Conn &c) {
        numberAndCalculation(c);
        c.recvLine(); // SENDFILE
        c.recvLine();
        c.recv(4);
        // 0 refuses the block; 77 follows in the same write, so a correct number alone does not
        // mark the photo sent.
        c.send(wire::encodeInt(0) + wire::encodeInt(77));
    });
    Setup s({2000});
    Connection dm(peer.port());
    ScriptedFrontEnd fe;
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.messages(),
             QStringList{QStringLiteral("Bestand \"") + s.photos[0] + QStringLiteral("\" is niet goed aan gekomen!")});
    // No completion, no close; the order is withdrawn under 77 and the photo stays unsent in the
    // journal.
    QCOMPARE(fe.closedWith(), -1);
    bool sent = true;
    QVERIFY(s.readJournal()->GetSent(s.photos[0], sent));
    QVERIFY(!sent);
    QVERIFY(peer.received().contains("DELETEORDER\r\n77\r\n"));
}

void TstUpload::catalogueVersion_data()
{
    QTest::addColumn<QByteArray>("serverVersion");
    QTest::addColumn<QString>("localVersion");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("text");
    // A different version asks a question and requests a catalogue update.
    QTest::newRow("differs") << QByteArray("02122028-04") << fixture::CatalogueVersion << true
                             << QStringLiteral("Uw P&F-bestand is verouderd.\rU wordt nu gevraagd om een nieuw P&F-"
                                               "bestand te downloaden.\rKlik op [Start] in het volgende venster.\r"
                                               "Hierna kunt u de order opnieuw verzenden.");
    // Versions equal apart from letter case count as equal, so the upload goes on to the
    // container.
    QTest::newRow("letter case only") << QByteArray("01122028-0A") << QStringLiteral("01122028-0a") << false
                                      << QString();
    // An empty server version gives a message, no update and no container.
    QTest::newRow("empty") << QByteArray() << fixture::CatalogueVersion << false
                           << QStringLiteral("Er wordt een nieuw bestand op de server\rgeïnstalleerd.\rProbeer het "
                                             "over enkele ogenblikken nogmaals.");
}

void TstUpload::catalogueVersion()
{
    QFETCH(QByteArray, serverVersion);
    QFETCH(QString, localVersion);
    QFETCH(bool, update);
    QFETCH(QString, text);
    // serverVersion is captured by value because the script runs in the peer after this function
    // has moved on.
    FakePeer peer([serverVersion](FakePeer::Conn &c) {
        greetAndVersion(c, serverVersion);
        // An equal version goes on with the container, which this peer refuses.
        if (c.recvLine() == "SENDMAILFILE\r\n")
            c.send(wire::encodeInt(0) + wire::encodeInt(0));
    });
    Setup s({1000});
    s.order.LocalVersion = localVersion;
    Connection dm(peer.port());
    ScriptedFrontEnd fe;
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.runUpdate, update);
    const QByteArray got = peer.received();
    if (text.isEmpty()) {
        QVERIFY(got.contains("SENDMAILFILE"));
    } else {
        QVERIFY(!got.contains("SENDMAILFILE"));
        // An update is offered through AskMsg, so it shows up among the questions; otherwise the
        // text comes through ShowMsg.
        QCOMPARE(update ? fe.questions() : fe.messages(), QStringList{text});
    }
    // The host is unchanged whichever way the version check ended.
    QCOMPARE(dm.Host(), QStringLiteral("127.0.0.1"));
}

void TstUpload::missingPhoto()
{
    // One photo is missing: Retry once (still missing), then Cancel; the order goes without it.
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    Setup s;
    const QString gone = s.photos[1];
    QFile::remove(gone);
    Connection dm(server.port());
    ScriptedFrontEnd fe;
    // Retry checks again after MissingRetryMs and asks the same question a second time. Cancel
    // then drops the photo from the order.
    fe.askAnswers = {mrRetry, mrCancel};
    s.keepJournalAtMessage(fe);
    QVERIFY(runUpload(s, dm, fe));
    const QString q = QStringLiteral("Het bestand \"") + gone +
                      QStringLiteral("\" kon niet worden gevonden. Heeft u de bron verwijderd en wilt u de afbeelding "
                                     "alsnog laden, of wilt u de afbeelding uit de order verwijderen?");
    QCOMPARE(fe.questions(), (QStringList{q, q}));
    QCOMPARE(fe.closedWith(), int(mrOk));
    const auto journal = s.journalShown();
    // Only the photo still present is in the container and at the lab.
    QCOMPARE(journal->FileCount(), uint16_t(1));
    QVERIFY(journal->AllSent());
    QVERIFY(s.nothingLeft());
    const auto orders = TLabSpool(labDir.filePath(QStringLiteral("lab"))).orders();
    QCOMPARE(orders.size(), size_t(1));
    QCOMPARE(orders[0].Files, 1);
    QVERIFY(orders[0].complete());
}

void TstUpload::noPhotosLeft()
{
    // m_extraWaitMs is static, so it is raised for this test and set back to 200 at the end.
    FakePeer::m_extraWaitMs = 300;
    // A peer with no scripts: accepted() counts connections, so 0 proves the client never
    // connected.
    FakePeer peer(std::vector<FakePeer::Script>{});
    Setup s({1000});
    QFile::remove(s.photos[0]);
    Connection dm(peer.port());
    ScriptedFrontEnd fe;
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.messages(), QStringList{QStringLiteral("De order bevat geen foto's meer en wordt niet verzonden.")});
    QCOMPARE(peer.accepted(), 0); // nothing was sent
    FakePeer::m_extraWaitMs = 200;
}

void TstUpload::notConnected()
{
    // Listening on port 0 gets a free port. The probe is closed at the end of the block, so
    // connecting to that port is refused.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    Setup s({1000});
    Connection dm(port);
    ScriptedFrontEnd fe;
    QVERIFY(runUpload(s, dm, fe));
    // A refused connection reports the text for code 201.
    QCOMPARE(fe.messages(), QStringList{ConnectionErrorMessage(201)});
    // The photo was already copied and the journal written before the connection failed; the
    // journal has no number yet.
    QVERIFY(QFileInfo::exists(s.orderData() + QStringLiteral("/1")));
    QCOMPARE(s.readJournal()->OrderNumber(), 0);
    for (const QString &path : {s.journal(), s.orderData(), s.orderData() + QStringLiteral("/1")})
        QVERIFY2(forTheUserAlone(path), qPrintable(path));
}

void TstUpload::faults_data()
{
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<bool>("allSent");
    // marker is the command after which the relay cuts; extra is passed to the Relay with it.
    // numbered says whether the journal should hold an order number, and allSent whether every
    // photo was marked sent.
    QTest::newRow("after the greeting") << QByteArray("NEWSANDINFO\r\n") << qint64(-13) << false << false;
    QTest::newRow("mid-container") << QByteArray("SENDMAILFILE\r\n") << qint64(800) << false << false;
    QTest::newRow("after the order number") << QByteArray("CALCULATEORDER\r\n") << qint64(-16) << true << false;
    QTest::newRow("mid-photo") << QByteArray("SENDFILE\r\n") << qint64(3000) << true << false;
    QTest::newRow("before the ready date") << QByteArray("ORDERREADY\r\n") << qint64(-12) << true << true;
}

void TstUpload::faults()
{
    QFETCH(QByteArray, marker);
    QFETCH(qint64, extra);
    QFETCH(bool, numbered);
    QFETCH(bool, allSent);
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    // Photos of 40000 and 50000 bytes, two copies to check under orderData.
    Setup s({40000, 50000});
    {
        Relay relay(server.port(), marker, extra);
        Connection dm(relay.port());
        ScriptedFrontEnd fe;
        QVERIFY(runUpload(s, dm, fe));
        // cut() confirms that the relay actually broke the connection, so the fault under test
        // happened.
        QVERIFY(relay.cut());
        QCOMPARE(fe.messages().size(), 1);
        QCOMPARE(fe.closedWith(), -1);
        QVERIFY(fe.startEnabled());
        QVERIFY(!dm.IsConnected());
        const auto journal = s.readJournal();
        QVERIFY(journal);
        QCOMPARE(journal->OrderNumber() != 0, numbered);
        QCOMPARE(journal->AllSent(), allSent);
        // The journal, rewritten at each step, and the photos wait for the retry, for the
        // user alone.
        for (const QString &path : {s.journal(), s.orderData(), s.orderData() + QStringLiteral("/1"),
                                    s.orderData() + QStringLiteral("/2")})
            QVERIFY2(forTheUserAlone(path), qPrintable(path));
    }
    // A second upload straight to the server works.
    Connection dm(server.port());
    ScriptedFrontEnd fe;
    s.keepJournalAtMessage(fe);
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.closedWith(), int(mrOk));
    QVERIFY(s.journalShown()->AllSent());
    QVERIFY(s.nothingLeft());
}

void TstUpload::stopMidPhoto()
{
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    // A 6 MiB first photo produces many progress calls, giving time to stop while it is still
    // being sent.
    Setup s({6 * 1024 * 1024, 1000});
    Connection dm(server.port());
    ScriptedFrontEnd fe;
    // These are atomics because the callback runs on the upload thread while thread is assigned
    // here after Start returns. Until then the load is null and no stop is made.
    std::atomic<TUploadThread *> thread{nullptr};
    std::atomic_bool stopped{false};
    std::atomic_int calls{0};
    // Progress 0 marks the start of a block. The second 0 is the first photo, and the first report
    // of 10 or more after it stops the upload.
    fe.onFileProgress = [&](int p) {
        // The container's block goes first; stop halfway through the first photo.
        if (p == 0)
            ++calls;
        // exchange(true) makes sure RequestStop and AbortConnection run only once.
        if (calls.load() >= 2 && p >= 10 && thread.load() && !stopped.exchange(true)) {
            thread.load()->RequestStop();
            dm.AbortConnection();
        }
    };
    TUploadThread *t = TUploadThread::Start(s.dataDir, s.order, dm, fe);
    thread = t;
    QPointer<TUploadThread> guard(t);
    // The same end condition as runUpload, with a 10 s limit; QTRY processes events while it
    // waits.
    QTRY_VERIFY_WITH_TIMEOUT(fe.done && !guard, 10000);
    QVERIFY(stopped);
    // A requested stop shows no message and leaves the dialog open.
    QVERIFY(fe.messages().isEmpty());
    QCOMPARE(fe.closedWith(), -1);
    const auto journal = s.readJournal();
    QVERIFY(journal->OrderNumber() != 0);
    QVERIFY(!journal->AllSent());
    for (const QString &path : {s.journal(), s.orderData() + QStringLiteral("/1"), s.orderData() + QStringLiteral("/2")})
        QVERIFY2(forTheUserAlone(path), qPrintable(path));
    // The second photo was never sent.
    const QString folder = TLabSpool(labDir.filePath(QStringLiteral("lab"))).orderFolder(journal->OrderNumber());
    // No file exists in the lab folder under the second photo's number.
    QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + QString::number(journal->FileNumber(s.photos[1]))));
}

void TstUpload::photoFolderInUse()
{
    // The photo folder cannot be made (a file has its name): reported, no thread, Start usable.
    Setup s({1000});
    // A file at the photo folder's path stops the folder from being created.
    QFile blocker(s.orderData());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Connection dm(1);
    ScriptedFrontEnd fe;
    // Start returns null and reports the path, so no thread runs and UploadDone is never called.
    QVERIFY(!TUploadThread::Start(s.dataDir, s.order, dm, fe));
    QCOMPARE(fe.messages().size(), 1);
    QVERIFY(fe.messages().first().startsWith(s.orderData()));
    QVERIFY(fe.startEnabled());
    QVERIFY(!fe.done);
}

void TstUpload::journalCannotBeRemoved()
{
    // The journal's name has become a folder by the time the order is complete: the failed
    // clean-up is named, and the order stays with the lab as it arrived.
    QTemporaryDir labDir;
    TLabServerThread server(fixture::labConfig(labDir));
    QVERIFY(server.start());
    Setup s({1000});
    Connection dm(server.port());
    ScriptedFrontEnd fe;
    // Runs on the first message only: once the journal is a folder, isFile is false. The child
    // entry keeps the folder from being removed while empty.
    fe.onMessage = [&s](const QString &) {
        if (QFileInfo(s.journal()).isFile()) {
            QFile::remove(s.journal());
            QDir().mkpath(s.journal() + QStringLiteral("/in-de-weg"));
        }
    };
    QVERIFY(runUpload(s, dm, fe));
    QCOMPARE(fe.closedWith(), int(mrOk));
    const QStringList messages = fe.messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages[0].contains(QStringLiteral("Ordernummer: 1001")));
    // The second message names the journal path that could not be removed; the photo folder is
    // still gone.
    QCOMPARE(messages[1], QStringLiteral("Opruimen van de verzonden order is mislukt:\r") + s.journal());
    QVERIFY(!QFileInfo::exists(s.orderData()));
    const auto orders = TLabSpool(labDir.filePath(QStringLiteral("lab"))).orders();
    QCOMPARE(orders.size(), size_t(1));
    QVERIFY(orders[0].complete());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the upload thread and UploadDone run without a
// GUI.
QTEST_GUILESS_MAIN(TstUpload)
#include "tst_upload.moc"
