/*
 * Runs one client connection of the lab protocol as a state machine, and keeps a mutex-guarded
 * ledger of the bytes held in incomplete orders per client address. Bytes enter through feed,
 * which hands them to step until more input is needed; each complete line goes to command or
 * orderCommand, and answers are queued by send and drained by takeOutput. Containers and photos
 * arrive as length-prefixed blocks and are stored through the spool by work, either at once or
 * parked in Working until workDone. The ledger is opened when a container becomes an order, grown
 * per stored photo, and released on completion or deletion.
 */
#include "LabSession.h"

#include "app/Definities.h"
#include "app/Errors.h"
#include "lab/UMailFile.h"
#include "lab/Wire.h"

#include "app/Bytes.h"

#include <cmath>

// Starts tracking a new order under its client address, and adds its bytes to that address's
// total.
void TIncompleteLedger::open(int32_t order, const QString &address, qint64 bytes, TDateTime received)
{
    QMutexLocker lock(&m_mutex);
    m_byOrder.insert(order, Entry{address, bytes, received});
    m_byAddress[address] += bytes;
}

// Adds a stored photo's bytes to an order still tracked; an order already released or never opened
// is ignored, so photos of a complete order add nothing.
void TIncompleteLedger::grow(int32_t order, qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_byOrder.find(order);
    if (it == m_byOrder.end())
        return;
    it->bytes += bytes;
    m_byAddress[it->address] += bytes;
}

// Takes the order's bytes off its address and drops the address once its total is zero or less, so
// the hash holds only addresses with bytes outstanding; an unknown order is a no-op, so releasing
// twice does nothing.
void TIncompleteLedger::release(int32_t order)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_byOrder.find(order);
    if (it == m_byOrder.end())
        return;
    if ((m_byAddress[it->address] -= it->bytes) <= 0)
        m_byAddress.remove(it->address);
    m_byOrder.erase(it);
}

// Builds a copy under the lock of the orders received strictly before when, so the caller can act
// on it without holding the mutex.
std::vector<int32_t> TIncompleteLedger::olderThan(TDateTime when) const
{
    QMutexLocker lock(&m_mutex);
    std::vector<int32_t> out;
    for (auto it = m_byOrder.begin(); it != m_byOrder.end(); ++it)
        if (it->received < when)
            out.push_back(it.key());
    return out;
}

TLabSession::TLabSession(TLabContext &context, TAdmission admission) : m_ctx(context), m_admission(admission) {}

TLabSession::~TLabSession() = default;

QByteArray TLabSession::openingLine() { return wire::encodeLine(QStringLiteral("Kiekjesbode-lab gereed")); }

void TLabSession::send(const QByteArray &bytes)
{
    // An empty answer adds no piece.
    if (bytes.isEmpty())
        return;
    // Small answers join the last piece; a large one (a catalogue) stays a piece of its own.
    if (!m_out.empty() && bytes.size() < 4096 && m_out.back().size() < 64 * 1024)
        m_out.back() += bytes;
    else
        m_out.push_back(bytes);
    // Worked example of the joining above: a 4-byte integer after a 20-byte line joins that line's
    // piece; a 300000-byte catalogue starts its own, and anything after it starts another because
    // that piece is past 64 KiB. m_outBytes counts every byte still queued.
    m_outBytes += bytes.size();
}

void TLabSession::sendLine(const QString &text) { send(wire::encodeLine(text)); }
void TLabSession::sendInt(int32_t value) { send(wire::encodeInt(value)); }

TLabWait TLabSession::waiting() const
{
    if (m_state == State::Greeting)
        return TLabWait::Greeting;
    // Unread input, unsent output, input held back by full output, or any state between a command
    // and its end all count as a transfer.
    if (m_state != State::Command || !m_in.isEmpty() || m_outBytes > 0 || m_backlog)
        return TLabWait::Transfer;
    // After a calculation with lines the connection waits for approval until the next command
    // line.
    return m_calculated ? TLabWait::Approval : TLabWait::Command;
}

// Drains pieces front to back, m_outPos being the offset into the front one. E.g. pieces of 10 and
// 5000 bytes with max 4096: the first is shared whole, 4086 bytes of the second are appended,
// m_outPos becomes 4086 and m_outBytes drops by 4096.
QByteArray TLabSession::takeOutput(qint64 max)
{
    QByteArray out;
    while (!m_out.empty() && out.size() < max) {
        QByteArray &front = m_out.front();
        const qint64 n = std::min<qint64>(front.size() - m_outPos, max - out.size());
        // Sharing only happens when a whole unread piece begins the output; any part or later
        // piece is copied.
        if (m_outPos == 0 && n == front.size() && out.isEmpty())
            out = front; // shared, not copied
        else
            out.append(front.constData() + m_outPos, n);
        m_outPos += n;
        m_outBytes -= n;
        if (m_outPos == front.size()) {
            m_out.pop_front();
            m_outPos = 0;
        }
    }
    return out;
}

void TLabSession::feed(QByteArrayView data)
{
    // A closed session ignores all further input.
    if (m_state == State::Closed)
        return;
    // Block bytes go straight through when nothing is waiting in front of them.
    while (m_state == State::BlockData && m_in.isEmpty() && !data.isEmpty()) {
        const qint64 n = std::min<qint64>(m_blockLeft, data.size());
        takeBlockBytes(data.data(), n);
        data = data.sliced(n);
    }
    // Whatever the direct path did not take (after a block ended, or outside a block) waits in
    // m_in.
    m_in.append(data);
    // Steps stop when more bytes are needed, on close, or when pendingFull() holds, so commands
    // are not read while their answers cannot be queued; unread input stays in m_in.
    while (m_state != State::Closed && !pendingFull() && step()) {
    }
    // m_backlog marks input held back only by full output, which waiting() reports as a transfer.
    m_backlog = pendingFull() && !m_in.isEmpty();
    if (m_state == State::Closed)
        m_in.clear();
}

// E.g. "007" gives 7, "4294967295" gives -1 through the unsigned cast, while "4294967296", "" and
// "12a" give 0.
int32_t TLabSession::parseOrderNumber(const QByteArray &line)
{
    // Decimal digits of an unsigned 32-bit number; anything else names no order.
    if (line.isEmpty() || line.size() > 10)
        return 0;
    for (char c : line)
        if (c < '0' || c > '9')
            return 0;
    const qulonglong v = line.toULongLong();
    return v > 0xFFFFFFFFull ? 0 : int32_t(uint32_t(v));
}

// Takes what the current state needs from the input; false when more bytes are needed.
bool TLabSession::step()
{
    QByteArray line;
    // A line over the limit closes the session; returning false then ends the feed loop.
    auto takeLine = [&]() {
        switch (m_in.takeLine(line)) {
        case wire::LineResult::Line: return true;
        case wire::LineResult::TooLong: close(); return false;
        case wire::LineResult::NeedMore: return false;
        }
        return false;
    };
    // Reads a big-endian 32-bit integer, consuming nothing until all four bytes are there.
    auto takeInt = [&](int32_t &v) {
        if (m_in.size() < 4)
            return false;
        v = bytes::getI32BE(bytes::u(m_in.data()));
        m_in.consume(4);
        return true;
    };

    switch (m_state) {
    case State::Greeting: {
        if (!takeLine())
            return false;
        // Refreshed first so available() below reflects the current catalogue.
        m_ctx.catalogue.refresh();
        // The admission check runs only for a correct greeting on a Normal connection outside
        // shutdown; its answer may turn Normal into Blocked or TooMany.
        if (m_admission == TAdmission::Normal && m_admissionCheck && !m_ctx.shuttingDown && line == wire::greetingLine())
            m_admission = m_admissionCheck();
        // The first matching refusal wins: e.g. a wrong greeting during shutdown gets "SHUTTING
        // DOWN", and a blocked address gets "BLOCKED IP" even then.
        QString reply = QStringLiteral("VERIFIED");
        if (m_admission == TAdmission::Blocked)
            reply = QStringLiteral("BLOCKED IP");
        else if (m_ctx.shuttingDown)
            reply = QStringLiteral("SHUTTING DOWN");
        else if (m_admission == TAdmission::TooMany)
            reply = QStringLiteral("TRYLATER");
        else if (line != wire::greetingLine())
            reply = QStringLiteral("REFUSED");
        else if (!m_ctx.catalogue.available())
            reply = QStringLiteral("NO PENF AVAILABLE");
        sendLine(reply);
        if (reply == QLatin1String("VERIFIED"))
            m_state = State::Command;
        else
            close();
        return true;
    }
    case State::Command:
        if (!takeLine())
            return false;
        // Any new command line ends a wait for approval.
        m_calculated = false;
        command(line);
        return true;
    case State::OrderArgument:
        if (!takeLine())
            return false;
        // Back to Command first, so the session is ready for the next line once the order command
        // has answered.
        m_state = State::Command;
        orderCommand(parseOrderNumber(line));
        return true;
    case State::SendFileOrder:
        if (!takeLine())
            return false;
        // An unparseable number becomes 0, which never names an entry in m_orders because
        // containerDone adds none for 0.
        m_order = parseOrderNumber(line);
        m_state = State::SendFileNumber;
        return true;
    // A file number is accepted only for an order this connection created, within 1..65535 and
    // named in its container; refusal is two zero integers, acceptance a 1 followed by the block
    // length.
    case State::SendFileNumber: {
        int32_t nr = 0;
        if (!takeInt(nr))
            return false;
        const auto order = m_orders.find(m_order);
        const bool ok = order != m_orders.end() && nr > 0 && nr <= 65535 && order->second.named[size_t(nr)];
        if (!ok) {
            sendInt(0); // not accepted: no block follows
            sendInt(0);
            m_state = State::Command;
            return true;
        }
        m_fileNumber = uint16_t(nr);
        m_blockKind = Block::Photo;
        sendInt(1);
        m_state = State::BlockLength;
        return true;
    }
    case State::BlockLength: {
        int32_t n = 0;
        if (!takeInt(n))
            return false;
        const qint64 max = m_blockKind == Block::Photo ? m_ctx.config.maxPhotoBytes : m_ctx.config.maxContainerBytes;
        if (n < 0) {
            // No block to read past: the rest of the stream cannot be trusted.
            sendInt(0);
            close();
            return true;
        }
        m_blockLeft = n;
        m_blockSize = n;
        // Without a ledger there is always room; otherwise the address's held bytes plus this
        // block must stay within the per-address limit, e.g. 95 MB held plus a 10 MB block against
        // 100 MB is refused.
        const bool room = !m_ctx.incomplete
            || m_ctx.incomplete->heldBy(m_peer) + n <= m_ctx.config.maxIncompleteBytesPerAddress;
        // Logged only for blocks within the size limit, so an oversize block is not reported as a
        // quota refusal.
        if (!room && n <= max)
            note(QStringLiteral("%1 geweigerd: %2 houdt al %3 bytes in onvolledige orders")
                     .arg(m_blockKind == Block::Photo ? QStringLiteral("foto") : QStringLiteral("order"), m_peer)
                     .arg(m_ctx.incomplete->heldBy(m_peer)));
        if (n > max || !room) {
            // More than may be taken in: read past it (under the transfer's minimum rate) and
            // answer 0, the refusal the client shows.
            m_blockKind = Block::Skipped;
        } else if (m_blockKind == Block::Container) {
            m_block.clear();
            m_block.reserve(std::min<qint64>(n, 1024 * 1024)); // grows with what arrives
        } else {
            // When no photo can be begun, m_photoOk is false; the block is still read and
            // photoDone(false) answers 0.
            m_photo = m_ctx.spool.beginPhoto(m_order, m_fileNumber);
            m_photoOk = m_photo != nullptr;
        }
        m_state = State::BlockData;
        // A zero-length block ends at once, without waiting for data.
        if (n == 0)
            blockDone();
        return true;
    }
    case State::BlockData: {
        if (m_in.isEmpty())
            return false;
        // Takes at most what the block still needs; bytes past its end stay for the next state.
        const qint64 n = std::min<qint64>(m_blockLeft, m_in.size());
        takeBlockBytes(m_in.data(), n);
        m_in.consume(n);
        return true;
    }
    case State::CatalogueConfirm:
        if (!takeLine())
            return false;
        // "VERIFIED" or "ERROR": nothing to answer either way.
        if (line == "VERIFIED" || line == "ERROR")
            m_state = State::Command;
        else
            close();
        return true;
    // Nothing is taken while working or closed; input waits in m_in until workDone feeds again.
    case State::Working:
    case State::Closed:
        return false;
    }
    return false;
}

void TLabSession::takeBlockBytes(const char *p, qint64 n)
{
    if (m_blockKind == Block::Container)
        m_block.append(p, n);
    else if (m_blockKind == Block::Skipped)
        ;
    else if (m_photoOk)
        m_photoOk = m_photo->write(p, n);
    m_blockLeft -= n;
    if (m_blockLeft == 0)
        blockDone();
}

void TLabSession::work(std::function<void()> work, std::function<void()> after)
{
    // Without asyncCommit both closures run in this call; otherwise the session parks in Working
    // with them, taking no more input, and workDone must follow to run after.
    if (!m_ctx.asyncCommit) {
        work();
        after();
        return;
    }
    m_state = State::Working;
    m_work = std::move(work);
    m_after = std::move(after);
}

void TLabSession::workDone()
{
    // Ignored unless Working, so a second call does nothing.
    if (m_state != State::Working)
        return;
    m_state = State::Command;
    const auto after = std::move(m_after);
    m_after = {};
    after();
    // Resumes the input that arrived during the work and waited in m_in.
    feed({});
}

void TLabSession::blockDone()
{
    // Command first, so the answer leaves the session ready; work() may still switch it to
    // Working.
    m_state = State::Command;
    if (m_blockKind == Block::Skipped) {
        sendInt(0);
        return;
    }
    if (m_blockKind == Block::Photo) {
        if (!m_photoOk || !m_photo) {
            photoDone(false);
            return;
        }
        // The work closure holds its own reference to the photo and the result flag, which carries
        // commit's outcome to photoDone.
        std::shared_ptr<TLabSpool::TIncomingPhoto> photo = std::move(m_photo);
        auto ok = std::make_shared<bool>(false);
        work([photo, ok] { *ok = photo->commit(); }, [this, ok] { photoDone(*ok); });
        return;
    }
    // A container beyond the per-connection order limit is answered 0 without parsing.
    if (m_created >= MaxOrdersPerConnection) {
        sendInt(0);
        return;
    }
    // Parsed and stored away from the other connections: a large container takes a while.
    struct Result {
        QByteArray bytes;
        std::optional<TMailFile> mail;
        int32_t number = 0;
        QString error;
    };
    auto result = std::make_shared<Result>();
    // The swap empties m_block and hands its bytes to the work without copying.
    result->bytes.swap(m_block);
    work([result, &spool = m_ctx.spool, ledger = m_ctx.incomplete, peer = m_peer] {
        result->mail = TMailFile::fromBytes(result->bytes);
        // A container that does not parse or names no files makes no order.
        if (!result->mail || result->mail->FileCount() == 0) {
            result->mail.reset();
            return;
        }
        try {
            const TDateTime received = datetime::now();
            result->number = spool.createOrder(result->bytes, received, peer);
            // The whole container size counts against the address until the order completes or is
            // deleted.
            if (ledger)
                ledger->open(result->number, peer, result->bytes.size(), received);
        } catch (const EKiekjesError &e) {
            result->error = e.message();
        }
        // The container's bytes are dropped once stored, or after a failed store.
        result->bytes.clear();
    }, [this, result] { containerDone(result->mail, result->number, result->error); });
}

void TLabSession::containerDone(std::optional<TMailFile> &mail, int32_t number, const QString &error)
{
    // A failed parse or store answers 0; only a store that threw has an error to log.
    if (!mail || number == 0) {
        sendInt(0);
        if (!error.isEmpty())
            note(QStringLiteral("order kon niet worden opgeslagen: %1").arg(error));
        return;
    }
    // Counts distinct file numbers: photos numbered 1, 2, 2 give files 2 with named[1] and
    // named[2] set.
    OrderFiles &files = m_orders[number];
    for (const TMailPhoto &p : mail->Photos()) {
        files.files += files.named[p.FileNumber] ? 0 : 1;
        files.named[p.FileNumber] = true;
    }
    // Only orders actually stored count toward MaxOrdersPerConnection.
    ++m_created;
    sendInt(number);
    const TKlantGegevens k = mail->Customer();
    note(QStringLiteral("order %1: ontvangen, %2 foto's, %3, %4").arg(number).arg(mail->FileCount())
             .arg(ServiceName(k.Snelservice), QStringList{k.Voornaam, k.Tussenvoegsel, k.Achternaam}.join(' ').simplified()));
    // Kept for the calculation that normally follows at once.
    m_lastNumber = number;
    m_lastMail = std::move(mail);
}

void TLabSession::photoDone(bool ok)
{
    m_photo.reset();
    // Success is answered with the order number, failure with 0.
    sendInt(ok ? m_order : 0);
    if (!ok) {
        note(QStringLiteral("order %1: foto %2 kon niet worden opgeslagen").arg(m_order).arg(m_fileNumber));
        return;
    }
    const auto order = m_orders.find(m_order);
    // A photo sent again is answered but counted once, and an order deleted meanwhile is not
    // counted, so arrivedCount reaches files at most once.
    if (order == m_orders.end() || order->second.arrived[m_fileNumber])
        return;
    OrderFiles &files = order->second;
    files.arrived[m_fileNumber] = true;
    if (m_ctx.incomplete)
        m_ctx.incomplete->grow(m_order, m_blockSize);
    // E.g. with files 3 the third distinct photo releases the ledger entry and calls completed
    // once.
    if (++files.arrivedCount == files.files) {
        if (m_ctx.incomplete)
            m_ctx.incomplete->release(m_order);
        note(QStringLiteral("order %1: compleet (%2 foto's)").arg(m_order).arg(files.files));
        if (m_ctx.completed)
            m_ctx.completed(m_order);
    }
}

void TLabSession::command(const QByteArray &line)
{
    if (line == "NEWSANDINFO") {
        sendLine(m_ctx.config.news);
    } else if (line == "P&FVERSION") {
        m_ctx.catalogue.refresh();
        sendLine(m_ctx.catalogue.versionText());
    } else if (line == "SENDMAILFILE") {
        // Refused with two zero integers, as SENDFILE is, and no block follows.
        if (m_created >= MaxOrdersPerConnection) {
            sendInt(0);
            sendInt(0);
            return;
        }
        m_blockKind = Block::Container;
        sendInt(1);
        m_state = State::BlockLength;
    } else if (line == "SENDFILE") {
        // No reply until the order line and file number have come.
        m_state = State::SendFileOrder;
    } else if (line == "CALCULATEORDER" || line == "DELETEORDER" || line == "GETRECEIVEDATE" || line == "ORDERREADY") {
        // Remembered so the order line that follows is applied to this command.
        m_pending = line;
        m_state = State::OrderArgument;
    } else if (line == "DISCONNECT") {
        close();
    } else if (line == "P&F-VERSION") {
        m_ctx.catalogue.refresh();
        const QString version = m_ctx.catalogue.versionText();
        if (!m_ctx.catalogue.available() || version.isEmpty()) {
            sendLine(QStringLiteral("RETRY"));
        } else {
            sendLine(QStringLiteral("VERSION"));
            sendLine(version);
        }
    } else if (line == "WANT P&F-FILE") {
        const QByteArray file = m_ctx.catalogue.fileBytes();
        if (!m_ctx.catalogue.available() || m_ctx.catalogue.versionText().isEmpty()) {
            sendLine(QStringLiteral("RETRY"));
            return;
        }
        sendLine(QStringLiteral("SENDING"));
        // The size goes out twice, first as encodeSize and then as a 32-bit integer, before the
        // file itself.
        send(wire::encodeSize(uint64_t(file.size())));
        sendInt(int32_t(file.size()));
        send(file);
        // The client must now confirm with "VERIFIED" or "ERROR".
        m_state = State::CatalogueConfirm;
    } else {
        // Unknown or out of order: the rest of the stream cannot be trusted.
        close();
    }
}

void TLabSession::orderCommand(int32_t order)
{
    // Every order command acts only on orders owns() accepts; others get the answer of an unknown
    // order.
    const bool mine = owns(order);
    if (m_pending == "CALCULATEORDER") {
        // The container just received is at hand; another is read back from the spool.
        std::optional<TMailFile> mail;
        if (mine && m_lastNumber == order && m_lastMail)
            mail = std::move(m_lastMail);
        else if (mine)
            mail = m_ctx.spool.container(order);
        // The cache is dropped on every path, so a later calculation reads the spool.
        m_lastMail.reset();
        const QStringList lines = mail ? CalculationLines(m_ctx.catalogue, m_ctx.config, *mail) : QStringList();
        // The line count comes first; with no lines the count 0 is followed by another 0.
        sendInt(int32_t(lines.size()));
        if (lines.isEmpty())
            sendInt(0);
        for (const QString &l : lines)
            sendLine(l);
        m_calculated = !lines.isEmpty();
    } else if (m_pending == "DELETEORDER") {
        // Deletion sends no answer either way.
        if (mine) {
            m_ctx.spool.deleteOrder(order);
            if (m_ctx.incomplete)
                m_ctx.incomplete->release(order);
            m_orders.erase(order);
            note(QStringLiteral("order %1: verwijderd op verzoek van de klant").arg(order));
        }
    } else if (m_pending == "GETRECEIVEDATE") {
        const auto when = mine ? m_ctx.spool.received(order) : std::nullopt;
        // Only the whole-day part of the received time is sent, e.g. 45000.75 gives 45000; unknown
        // gives 0.
        sendInt(when ? int32_t(std::floor(*when)) : 0);
    } else if (m_pending == "ORDERREADY") {
        const auto when = mine ? m_ctx.spool.received(order) : std::nullopt;
        if (!when) {
            sendLine(QString());
            return;
        }
        const auto mail = m_ctx.spool.container(order);
        // Fast-service customers use readyHours[1], others readyHours[0]; e.g. received 45000.5
        // plus 48 hours gives 45002.5 before rounding.
        const bool fast = mail && mail->Customer().Snelservice;
        // Whole seconds, so the text never shows a second too early.
        const TDateTime ready =
            std::round((*when + m_ctx.config.readyHours[fast ? 1 : 0] / 24.0) * 86400.0) / 86400.0;
        sendLine(datetime::toQDateTime(ready).toString(QStringLiteral("hhmmss ddMMyyyy")));
    }
}
