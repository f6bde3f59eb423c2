/*
 * Sends a customer's order to the lab on a worker thread and builds the texts its dialog shows.
 * Start, on the caller's side, creates the upload container and an empty photo folder, then starts
 * the thread. run then composes the container from the order items and copies every photo into
 * that folder. It connects, checks the catalogue version, sends the container to get an order
 * number, has the lab price the order for the user's approval, sends the photos and asks for the
 * ready date. The journal is saved after each step that changes it, so a failed upload keeps its
 * order number and the photos that arrived, while a completed one removes journal and copies;
 * UploadDone runs once the thread has finished and deletes it.
 */
#include "lab/Verzenden.h"

#include "app/DateTime.h"
#include "app/Feedback.h"
#include "catalogue/UPenF.h"
#include "lab/SentOrders.h"
#include "lab/UDataModule.h"
#include "order/TOrderItem.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace {
const QString ComposeText = QStringLiteral("Order samenstellen...");
const QString CollectText = QStringLiteral("Afbeeldingen verzamelen...");
// The maker's web address, shown when the server refuses this version of the program.
const QString MakerSite = QStringLiteral("www.lichtvonknu.nl");

// An upload given up after its own message was shown: the order is withdrawn quietly.
class EUploadGivenUp : public EKiekjesError {
public:
    // Carries an empty message. sendOrder catches this type before its general handler and
    // withdraws the order without showing anything more.
    EUploadGivenUp() : EKiekjesError(QString()) {}
};

// The program's own error text is preferred; other exceptions give their what() text, read in the
// local 8-bit encoding.
QString errorText(const std::exception &e)
{
    if (const auto *k = dynamic_cast<const EKiekjesError *>(&e))
        return k->message();
    return QString::fromLocal8Bit(e.what());
}

QLocale dutch() { return QLocale(QLocale::Dutch, QLocale::Netherlands); }

// Splits seconds into hours, minutes and seconds for the time text.
QString hms(int64_t seconds)
{
    // For 3725 seconds: 1 hour leaves 125, 2 minutes leave 5, giving "01:02:05". Hours are not
    // capped at 24, and each field is padded to at least two digits.
    const int64_t h = seconds / 3600;
    seconds -= h * 3600;
    const int64_t m = seconds / 60;
    seconds -= m * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}
// Removes the photo folder and the journal of a completed upload: both hold the customer's
// data. What cannot be removed is named in one error.
void removeUploadFiles(const QString &journal, const QString &photoFolder)
{
    // Each removal is tried even after another fails, so the single error names everything that
    // remains.
    QStringList failed;
    try {
        // A DeleteDirectory that throws counts as a failure, the same as one that returns false.
        if (QFileInfo(photoFolder).isDir() && !DeleteDirectory(photoFolder))
            failed << photoFolder;
    } catch (const EKiekjesError &) {
        failed << photoFolder;
    }
    QFile file(journal);
    if (file.exists() && !file.remove())
        failed << journal;
    if (!failed.isEmpty())
        throw EKiekjesError(QStringLiteral("Opruimen van de verzonden order is mislukt:\r") +
                            failed.join(QLatin1Char('\r')));
}
} // namespace

// Throws EInOutError when either file cannot be opened or the copy cannot be fully written.
// Returns false when the bytes read differ from the size at opening, for example when a read error
// ends the loop early. The caller treats false as a failed copy.
bool CopyFileChecked(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EInOutError(source, in.errorString());
    QFile out(destination);
    // The destination is created readable and writable by the owner only.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(destination, QStringLiteral("Het bestand kan niet worden aangemaakt (%1)").arg(out.errorString()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // also when it was there already
    // A copy that cannot be written (a full disk) is not the photo's fault: it raises, so
    // the upload ends instead of going on without the photo.
    auto writeFailed = [&] {
        // A short write leaves no error of its own: the disk took only part of it.
        const QString why = out.error() == QFileDevice::NoError ? QStringLiteral("niet alles kon worden geschreven") : out.errorString();
        out.close();
        QFile::remove(destination);
        return EInOutError(destination, QStringLiteral("Schrijven mislukt (%1)").arg(why));
    };
    const qint64 size = in.size();
    // Copies in 64 KiB pieces. A 150000-byte photo takes reads of 65536, 65536 and 18928 bytes; a
    // read of 0 then ends the loop.
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(piece.data(), piece.size());
        // 0 marks the end and -1 a read error. Both stop the loop, and only the comparison with
        // size tells them apart.
        if (n <= 0)
            break;
        if (out.write(piece.constData(), n) != n)
            throw writeFailed();
        copied += n;
    }
    if (!out.flush())
        throw writeFailed();
    return copied == size;
}

// Codes without a case of their own, such as 204 and 205, get the general text.
QString ConnectionErrorMessage(int errorCode)
{
    switch (errorCode) {
    case 200: return QStringLiteral("Onbekende verbindingsfout opgetreden.");
    case 201:
        return QStringLiteral("Kan geen verbinding maken.\rControleer uw internetverbinding\rof de instellingen van uw firewall.");
    case 202:
        return QStringLiteral("Uw toepassing is mogelijk verouderd.\rKijk op \"%1\"\rof er een update beschikbaar is.")
            .arg(MakerSite);
    case 203:
        return QStringLiteral("De server kan op dit moment uw verbinding niet accepteren.\rProbeer het over enkele minuten nogmaals.");
    case 206:
        return QStringLiteral("Er is al een verbinding tot stand gebracht.\rBlijven de problemen voortduren,\rherstart dan de toepassing.");
    case 207: return QStringLiteral("Uw IP-adres is geblokkeerd.");
    default: break;
    }
    return QStringLiteral("Onbekende fout opgetreden.");
}

// Rounded to whole kilobytes of 1024 bytes: 3072 bytes gives "3 kB".
QString SizeText(qint64 bytes) { return QStringLiteral("%1 kB").arg(Round(double(bytes) / 1024.0)); }

QString UploadTimeText(int64_t seconds, int64_t rate)
{
    return QStringLiteral("%1 (hh:mm:ss) (%2 kb/s)").arg(hms(seconds)).arg(rate);
}

// Bytes become kB, and the speed in kb/s becomes kB/s by dividing by 8. So 1024000 bytes at 800
// kb/s is 1000 kB / 100, or 10 seconds. A zero speed gives no estimate, and the caller shows
// dashes.
std::optional<int64_t> EstimateSeconds(qint64 bytes, unsigned speed)
{
    if (speed == 0)
        return std::nullopt;
    return Round((double(bytes) / 1024.0) / (double(speed) / 8.0));
}

// Empty format strings fall back to the Dutch short date format and HH:mm:ss. The closing sentence
// depends on the customer. Orders sent home without Snelservice are expected on or before the
// ready date. Snelservice, which wins over Versturen, names the ready date, time and pickup
// location. All others name the ready date and pickup location.
QString CompletionMessage(const TMailFile &mail, const TKlantGegevens &customer, TDateTime ready,
                          const QString &shortDateFormat, const QString &longTimeFormat)
{
    const QLocale nl = dutch();
    const QString dateFormat = shortDateFormat.isEmpty() ? nl.dateFormat(QLocale::ShortFormat) : shortDateFormat;
    const QString timeFormat = longTimeFormat.isEmpty() ? QStringLiteral("HH:mm:ss") : longTimeFormat;
    const QDateTime readyAt = datetime::toQDateTime(ready);
    const QString readyDate = nl.toString(readyAt.date(), dateFormat);
    QString text = QStringLiteral("Uw order is geplaatst op ") +
                   nl.toString(datetime::toQDate(mail.OrderDate()), dateFormat) + QStringLiteral(".\r\r") +
                   QStringLiteral("Het volgende nummer dient als referentie.\r\r") + QStringLiteral("Ordernummer: ") +
                   TDM::OrderNumberText(mail.OrderNumber()) + QStringLiteral("\r\r");
    if (customer.Versturen && !customer.Snelservice) {
        text += QStringLiteral("U kunt de foto's voor of op ") + readyDate + QStringLiteral(" thuis verwachten.");
    } else if (customer.Snelservice) {
        text += QStringLiteral("U kunt de foto's op ") + readyDate + QStringLiteral(" om ") +
                nl.toString(readyAt.time(), timeFormat) + QStringLiteral(" afhalen in ") + mail.PickupLocation() +
                QStringLiteral("\r (gedurende de openingstijden of anders na 10 uur 's ochtends).");
    } else {
        text += QStringLiteral("U kunt de foto's op ") + readyDate + QStringLiteral(" afhalen in ") +
                mail.PickupLocation() + QStringLiteral(".");
    }
    return text;
}

// The connection's progress bar and text go to the send dialog's FileProgressBar and StTxtInfo.
struct TUploadThread::Feedback : TProgressTarget, TTextTarget {
    explicit Feedback(IUploadFrontEnd &fe) : m_fe(fe) {}
    int minimum() const override { return 0; }
    int maximum() const override { return 100; }
    void setPosition(int position) override
    {
        // One call per whole percent, not one per piece.
        if (position != m_last) {
            m_last = position;
            m_fe.ShowFileProgress(position);
        }
    }
    // Repeated texts are dropped too, so the front end only sees changes.
    void setText(const QString &text) override
    {
        if (text != m_lastText) {
            m_lastText = text;
            m_fe.ShowInfoText(text);
        }
    }
    IUploadFrontEnd &m_fe;
    int m_last = -1;
    QString m_lastText;
};

TUploadThread::TUploadThread(const QString &dataDir, const TUploadOrder &order, TDM &connection,
                             IUploadFrontEnd &frontEnd)
    : m_dataDir(dataDir.endsWith(QLatin1Char('/')) ? dataDir : dataDir + QLatin1Char('/')), m_order(order),
      m_dm(connection), m_fe(frontEnd), m_feedback(std::make_unique<Feedback>(frontEnd))
{
    m_journal = m_dataDir + QStringLiteral("OrderFile");
    m_orderDataDir = m_dataDir + QStringLiteral("OrderData/");
}

TUploadThread::~TUploadThread()
{
    // Blocks until run has returned. It then detaches the feedback, which is destroyed with this
    // object, from the connection.
    wait();
    m_dm.SetFeedbackControls(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Returns the started thread, or null after showing why the preparation failed. The front end must
// outlive the thread: the message sink captures it by reference, and m_mail lives until
// UploadDone.
TUploadThread *TUploadThread::Start(const QString &dataDir, const TUploadOrder &order, TDM &connection,
                                    IUploadFrontEnd &frontEnd)
{
    auto *t = new TUploadThread(dataDir, order, connection, frontEnd);
    // The one Feedback object serves as both the connection's progress target and its text target.
    // It is attached before the thread starts.
    connection.SetFeedbackControls(nullptr, nullptr, nullptr, t->m_feedback.get(), t->m_feedback.get());
    frontEnd.ShowInfoText(ComposeText);
    frontEnd.SetStartEnabled(false);
    try {
        t->m_mail = std::make_unique<TMailFile>(t->m_journal, order.Catalogue);
        t->m_mail->setMessageSink([&frontEnd](const QString &text) { frontEnd.ShowMsg(text); });
        // A photo folder left from an earlier attempt is deleted first, so it holds only this
        // order's copies, each named by file number.
        const QString folder = t->m_orderDataDir.chopped(1);
        if (QFileInfo(folder).isDir())
            DeleteDirectory(folder);
        if (!QDir().mkpath(folder))
            throw EInOutError(folder, QStringLiteral("Map kan niet worden gemaakt"));
        // The copies of the customer's photos are for the user alone.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } catch (const std::exception &e) {
        // No thread runs: the dialog stays usable.
        delete t;
        frontEnd.ShowMsg(errorText(e));
        frontEnd.SetStartEnabled(true);
        return nullptr;
    }
    // t lives in the calling thread, so finished, which is emitted from the worker, reaches
    // UploadDone through that thread's event loop.
    connect(t, &QThread::finished, t, &TUploadThread::UploadDone);
    t->start();
    return t;
}

void TUploadThread::RequestStop()
{
    // Both the own flag and Qt's interruption request are set. run and its phases test
    // StopRequested between steps, so a stop takes effect at the next test.
    m_stop = true;
    requestInterruption();
}

// Runs after run has returned. It drops the container and passes m_runUpdate, set when the server
// has a newer catalogue, to the front end; deleteLater then ends this object.
void TUploadThread::UploadDone()
{
    m_dm.SetFeedbackControls(nullptr, nullptr, nullptr, nullptr, nullptr);
    m_mail.reset();
    m_fe.UploadDone(m_runUpdate);
    emit uploadFinished();
    deleteLater();
}

void TUploadThread::progress(int position, const QString &text)
{
    // position runs from 0 to 1000 in the compose and collect phases.
    m_fe.SetProgress(position, text, ApplicationTitle() + QStringLiteral(" - Samenstellen"));
}

void TUploadThread::showSizeAndTime(const QString &time) { m_fe.ShowSizeAndTime(m_totalSizeText, time); }

// Returns false after the error has been shown if composing, saving the journal or copying fails.
// On success, totalBytes holds the size of each photo that got its own file record.
bool TUploadThread::composeAndCollect(qint64 &totalBytes)
{
    try {
        // Phase 1: compose.
        progress(0, ComposeText);
        m_mail->SetCustomer(m_order.Customer);
        const size_t n = m_order.Items.size();
        // With n items the bar moves in n+1 equal steps. For 3 items it shows 250 after the
        // customer, then 500, 750 and 1000.
        progress(int(Round(1.0 / double(n + 1) * 1000.0)), ComposeText);
        totalBytes = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint16_t before = m_mail->FileCount();
            m_mail->AddOrderItem(m_order.Items[i]);
            // Only an item that added a new file record counts its size, so several prints of one
            // photo are counted once.
            if (m_mail->FileCount() > before)
                totalBytes += m_order.Items[i].Grootte;
            progress(int(Round(double(i + 2) / double(n + 1) * 1000.0)), ComposeText);
        }
        try {
            // The journal is written before any photo is copied; a failing save ends the upload
            // here.
            if (!m_mail->SaveToFile())
                throw EInOutError(m_journal, QStringLiteral("Bestand kan niet worden geschreven"));
        } catch (const std::exception &e) {
            m_fe.ShowMsg(errorText(e));
            m_fe.HideProgress();
            return false;
        }
        progress(1000, ComposeText);
        m_fe.HideProgress();

        collectPhotos();

        // Phase 3: estimate.
        m_totalSizeText = SizeText(totalBytes);
        const auto seconds = EstimateSeconds(totalBytes, m_order.UploadSpeed);
        showSizeAndTime(seconds ? UploadTimeText(*seconds, m_order.UploadSpeed)
                                : QStringLiteral("--:--:-- (hh:mm:ss) (0 kb/s)"));
        return true;
    } catch (const std::exception &e) {
        m_fe.HideProgress();
        m_fe.ShowMsg(errorText(e));
        return false;
    }
}

// Copies each photo into the order folder under its file number. If a copy returns false, the
// photo is removed from the order. For a missing photo the user is asked until they cancel, which
// removes it, or retry once the source is back. A copy that throws ends the phase and reaches
// composeAndCollect's handler.
void TUploadThread::collectPhotos()
{
    // Phase 2: the files are visited from the last to the first.
    progress(0, CollectText);
    // Going backwards means RemoveFile on the current file does not shift the lower indexes still
    // to be visited.
    for (int k = int(m_mail->FileCount()) - 1; k >= 0; --k) {
        const QString path = m_mail->FileName(k);
        const QString target = m_orderDataDir + QString::number(m_mail->FileNumber(path));
        if (QFileInfo::exists(path)) {
            if (!CopyFileChecked(path, target)) {
                m_fe.ShowMsg(QStringLiteral("Fout bij kopiëren opgetreden. Bestand wordt uit de order verwijderd!"));
                QFile::remove(target);
                m_mail->RemoveFile(path);
            }
        } else {
            const QString question = QStringLiteral("Het bestand \"") + path +
                                     QStringLiteral("\" kon niet worden gevonden. Heeft u de bron verwijderd en wilt u "
                                                    "de afbeelding alsnog laden, of wilt u de afbeelding uit de order "
                                                    "verwijderen?");
            for (;;) {
                if (m_fe.AskMsg(question, TMsgType::Confirmation, mbRetry | mbCancel, mrRetry) != mrRetry) {
                    m_mail->RemoveFile(path);
                    break;
                }
                // Waits MissingRetryMs before looking again. A retry whose copy fails asks the
                // question again.
                QThread::msleep(unsigned(MissingRetryMs));
                if (QFileInfo::exists(path) && CopyFileChecked(path, target))
                    break;
            }
        }
        const int f = m_mail->FileCount();
        // f is counted after any removal: with 4 files left and k at 3, (4-3+1)/(4+1) gives 400.
        progress(int(Round(double(f - k + 1) / double(f + 1) * 1000.0)), CollectText);
    }
    progress(1000, CollectText);
    m_fe.HideProgress();
}

void TUploadThread::run()
{
    // The host is saved so that every way out after Connect can put it back.
    const QString savedHost = m_dm.Host();
    m_fe.ShowOrderProgress(0);
    qint64 totalBytes = 0;
    // A failure in compose or collect has already been shown.
    if (!composeAndCollect(totalBytes))
        return;
    if (StopRequested())
        return; // nothing was sent
    if (m_mail->FileCount() == 0) {
        m_fe.ShowMsg(QStringLiteral("De order bevat geen foto's meer en wordt niet verzonden."));
        return;
    }

    // Phase 4: connect to the pickup location's host (empty: the default host).
    const QString host =
        m_order.Catalogue ? m_order.Catalogue->LocationHost(m_mail->PickupLocation()) : QString();
    if (!m_dm.Connect(host)) {
        m_fe.ShowMsg(ConnectionErrorMessage(m_dm.ErrorCode()));
        m_dm.SetHost(savedHost);
        return;
    }
    if (StopRequested()) {
        // Stopped while connecting: nothing is sent.
        m_dm.Disconnect();
        m_dm.SetHost(savedHost);
        return;
    }

    // From here on the clean-up always runs.
    const std::optional<QString> completed = sendOrder(totalBytes, savedHost);
    // Only a completed order is recorded, announced and closes the dialog with mrOk, before its
    // files are cleaned up.
    if (completed) {
        m_dm.Disconnect();
        // The record of sent orders; the order went, whatever becomes of the record.
        QString why;
        const bool recorded = TSentOrders(m_dataDir).Append(
            SentOrderOf(*m_mail, m_order, m_labTotal, m_ready, datetime::now()), why);
        m_fe.ShowMsg(*completed);
        if (!recorded)
            m_fe.ShowMsg(QStringLiteral("De order is verzonden, maar kon niet worden bewaard in het overzicht van "
                                        "verzonden orders:\r") + why);
        m_fe.CloseDialog(mrOk);
    }

    // Phase 10: clean-up. A completed order leaves none of the customer's data behind; any
    // other outcome keeps the journal and the photo copies for the retry.
    try {
        // For an order that did not complete, saving again keeps the order number and each photo's
        // sent flag set during sending.
        if (completed)
            removeUploadFiles(m_journal, m_orderDataDir.chopped(1));
        else
            m_mail->SaveToFile();
    } catch (const std::exception &e) {
        m_fe.ShowMsg(errorText(e));
    }
    // sendOrder can return with the connection still open, for example after the user refused the
    // calculation.
    if (m_dm.IsConnected())
        m_dm.Disconnect();
    m_dm.SetHost(savedHost);
}

// Returns the completion message, or nothing when the order did not complete. Every failure after
// the version check withdraws the order from the lab.
std::optional<QString> TUploadThread::sendOrder(qint64 totalBytes, const QString &savedHost)
{
    // Phase 5: news and catalogue version.
    try {
        m_fe.ShowNews(m_dm.GetNewsAndInfo());
        QString serverVersion;
        // equal tells whether the versions match. An empty server version together with a mismatch
        // means the server is installing a new catalogue.
        const bool equal = m_dm.CheckPFVersion(m_order.LocalVersion, serverVersion);
        if (!serverVersion.isEmpty())
            m_fe.ShowServerVersion(serverVersion);
        if (!equal && serverVersion.isEmpty()) {
            m_fe.ShowMsg(QStringLiteral("Er wordt een nieuw bestand op de server\rgeïnstalleerd.\rProbeer het over "
                                        "enkele ogenblikken nogmaals."));
            return std::nullopt;
        }
        if (!equal) {
            m_dm.Disconnect();
            m_dm.SetHost(savedHost);
            m_fe.AskMsg(QStringLiteral("Uw P&F-bestand is verouderd.\rU wordt nu gevraagd om een nieuw P&F-bestand "
                                       "te downloaden.\rKlik op [Start] in het volgende venster.\rHierna kunt u de "
                                       "order opnieuw verzenden."),
                        TMsgType::Information, mbOK, -1);
            // UploadDone passes this flag to the front end; the connection was already closed and
            // its host put back above.
            m_runUpdate = true;
            return std::nullopt;
        }
    } catch (const std::exception &e) {
        // A connection lost here is reported too, unless the user stopped the upload.
        if (!StopRequested())
            m_fe.ShowMsg(errorText(e));
        return std::nullopt;
    }

    // Phases 6 to 9 inside the failure guard.
    const int fileCountPlus1 = m_mail->FileCount() + 1;
    int32_t orderNr = 0;
    auto withdraw = [&] {
        try {
            m_dm.DeleteOrder(TDM::OrderNumberText(orderNr));
        } catch (const std::exception &) {
            // An aborted or broken connection cannot take it any more.
        }
    };
    try {
        // Phase 6: the container.
        QByteArray container;
        QBuffer stream(&container);
        stream.open(QIODevice::ReadWrite);
        m_mail->SaveToStream(stream);
        // The container goes under the name "-" with file number 0. The reply is the order number
        // the lab assigned, and 0 means none.
        orderNr = m_dm.SendFile(QStringLiteral("-"), 0, stream);
        m_fe.ShowOrderProgress(int(Round(1.0 / double(fileCountPlus1) * 100.0)));
        if (orderNr == 0 || !m_dm.LastSendAccepted()) {
            orderNr = 0;
            throw EKiekjesError(QStringLiteral("Fout opgetreden bij het versturen van het orderbestand."));
        }
        m_mail->SetOrderNumber(orderNr);
        // The order number is in the journal before any photo is sent.
        m_mail->SaveToFile();
        const QString nrText = TDM::OrderNumberText(orderNr);

        // Phase 7: the calculation.
        QStringList lines;
        if (!m_dm.CalculateOrder(nrText, lines))
            throw EKiekjesError(QStringLiteral("Fout opgetreden bij het laten berekenen van de kosten.\rProbeer opnieuw."));
        m_labTotal = OrderTotal(lines);
        m_fe.ShowOrderValue(money::formatMoney(m_labTotal) + QStringLiteral(" (inclusief evt. porto)"));
        int result = mrNo;
        try {
            const std::vector<TCalculationRow> rows = CalculationRows(lines);
            result = m_fe.ConfirmCalculation(lines.join(QStringLiteral("\r\n")), rows);
        } catch (const EConvertError &e) {
            // The table cannot be built: its error is shown and the calculation not approved.
            m_fe.ShowMsg(e.message());
        }
        // Anything but mrYes withdraws the order, including a calculation table that could not be
        // built.
        if (result != mrYes) {
            withdraw();
            return std::nullopt;
        }

        sendPhotos(totalBytes, fileCountPlus1, nrText);
        return finalise(nrText);
    } catch (const EOrderUploadTerminated &) {
        withdraw();
    } catch (const EUploadGivenUp &) {
        withdraw();
    } catch (const std::exception &e) {
        withdraw();
        if (!StopRequested())
            m_fe.ShowMsg(errorText(e));
    }
    return std::nullopt;
}

void TUploadThread::sendPhotos(qint64 totalBytes, int fileCountPlus1, const QString &orderNr)
{
    // Phase 8: the photos, pass after pass until every one has arrived.
    const TDateTime sendStart = datetime::now();
    qint64 sentBytes = 0;
    // Each pass resends only photos not yet marked sent. Passes repeat until all are marked or a
    // stop is requested.
    while (!m_mail->AllSent() && !StopRequested()) {
        for (int i = 0; i < m_mail->FileCount(); ++i) {
            const QString path = m_mail->FileName(i);
            const uint16_t fileNr = m_mail->FileNumber(path);
            bool sent = false;
            m_mail->GetSent(path, sent);
            bool givenUp = false;
            if (!sent) {
                const QString local = m_orderDataDir + QString::number(fileNr);
                if (!QFileInfo::exists(local)) {
                    m_fe.ShowMsg(QStringLiteral("Bestand \"") + path + QStringLiteral("\" bestaat niet of is verplaatst!"));
                    // Asking again on every pass would never end: the order is withdrawn.
                    throw EUploadGivenUp();
                }
                for (;;) {
                    QFile file(local);
                    if (!file.open(QIODevice::ReadOnly))
                        throw EInOutError(local, file.errorString());
                    const int32_t r = m_dm.SendFile(orderNr, fileNr, file);
                    const bool accepted = m_dm.LastSendAccepted();
                    // A send counts only when the lab accepted it and replied with this order's
                    // number. A different number is shown either way.
                    const bool ok = accepted && r == m_mail->OrderNumber();
                    if (r != m_mail->OrderNumber())
                        m_fe.ShowMsg(QStringLiteral("OrderNr (local): ") + TDM::OrderNumberText(m_mail->OrderNumber()) +
                                     QStringLiteral("\rOrderNr (received): ") + TDM::OrderNumberText(r));
                    if (ok) {
                        sentBytes += file.size();
                        // TDateTime counts days, so this gives whole elapsed seconds; the small
                        // addition keeps an exact second from being floored to the one below.
                        const int64_t e = int64_t(std::floor((datetime::now() - sendStart) * 86400.0 + 1e-6));
                        const double left = double(totalBytes - sentBytes) / 1024.0;
                        // Example: 2048000 bytes in 20 s gives 102400 bytes/s, so a rate of 800
                        // kb/s. With 4096000 bytes in total, 2000 kB are left, which takes 20 s.
                        // With no whole second elapsed yet, sentBytes is used as the per-second
                        // figure.
                        const double perSecond = e > 0 ? double(sentBytes) / double(e) : double(sentBytes);
                        const int64_t remaining = perSecond > 0 ? Round(left / (perSecond / 1024.0)) : 0;
                        const int64_t rate = Round(perSecond / 1024.0 * 8.0);
                        showSizeAndTime(UploadTimeText(std::max<int64_t>(remaining, 0), rate));
                    }
                    // The outcome is saved after every attempt, so the journal always shows which
                    // photos have arrived.
                    m_mail->SetSent(path, ok);
                    m_mail->SaveToFile();
                    file.close();
                    if (ok)
                        break;
                    const QString notArrived =
                        QStringLiteral("Bestand \"") + path + QStringLiteral("\" is niet goed aan gekomen!");
                    if (!accepted) {
                        // The server refused the block: sending it again would be refused again.
                        throw EKiekjesError(notArrived);
                    }
                    // An accepted send with the wrong number is retried for the same photo until
                    // it succeeds or a stop is requested.
                    m_fe.ShowMsg(notArrived);
                    if (StopRequested()) {
                        givenUp = true;
                        break;
                    }
                }
            }
            if (!givenUp)
                m_fe.ShowOrderProgress(int(Round(double(i + 2) / double(fileCountPlus1) * 100.0)));
            if (StopRequested())
                break;
        }
    }
    // A stop ends with EOrderUploadTerminated, and sendOrder answers it by withdrawing the order.
    if (StopRequested())
        throw EOrderUploadTerminated();
}

// Stores the lab's receive date in the journal, then asks for the ready date up to three times. If
// it is still not positive after the third answer, this throws and sendOrder withdraws the order.
QString TUploadThread::finalise(const QString &orderNr)
{
    // Phase 9: receive date and ready date.
    m_mail->SetOrderDate(m_dm.GetReceiveDate(orderNr));
    m_mail->SaveToFile();
    TDateTime ready = 0;
    int attempts = 0;
    do {
        ready = m_dm.GetOrderReady(orderNr);
        ++attempts;
    } while (!(ready > 0) && attempts < 3);
    if (!(ready > 0))
        throw EKiekjesError(QStringLiteral("Afronden van de order is mislukt."));
    m_ready = ready;
    // The photo copies go with the journal in the clean-up: a copy that cannot be removed
    // must not withdraw an order the lab holds complete.
    return CompletionMessage(*m_mail, m_order.Customer, ready, m_order.ShortDateFormat, m_order.LongTimeFormat);
}
