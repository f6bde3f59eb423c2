#pragma once
// One client connection of the lab server as a state machine over bytes: received bytes go
// in through feed(), the answer bytes come out through takeOutput(). It never builds a path
// from client text, bounds every line, block and container, and touches only the orders it
// created itself.

#include "LabConfig.h"
#include "LabPricing.h"
#include "LabSpool.h"
#include "LabText.h"

#include "lab/UMailFile.h"
#include "lab/Wire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QMutex>
#include <limits>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The orders not yet complete, with the client address that sent each and the space it
// holds (container and photos arrived): what one address may hold is bounded, and orders
// left incomplete too long are found here without reading the spool.
class TIncompleteLedger {
public:
    qint64 heldBy(const QString &address) const
    {
        QMutexLocker lock(&m_mutex);
        return m_byAddress.value(address);
    }
    void open(int32_t order, const QString &address, qint64 bytes, TDateTime received);
    void grow(int32_t order, qint64 bytes);
    void release(int32_t order);
    std::vector<int32_t> olderThan(TDateTime when) const;

private:
    mutable QMutex m_mutex; // orders are stored on worker threads
    struct Entry {
        QString address;
        qint64 bytes = 0;
        TDateTime received = 0;
    };
    QHash<QString, qint64> m_byAddress;
    QHash<int32_t, Entry> m_byOrder;
};

struct TLabContext {
    TLabContext(const TLabConfig &config, TLabSpool &spool, TLabCatalogue &catalogue, bool shuttingDown = false,
                std::function<void(const QString &)> log = {})
        : config(config), spool(spool), catalogue(catalogue), shuttingDown(shuttingDown), log(std::move(log))
    {
    }
    const TLabConfig &config;
    TLabSpool &spool;
    TLabCatalogue &catalogue;
    bool shuttingDown;
    // Receives one line per event the lab's staff may want to see (may be empty).
    std::function<void(const QString &)> log;
    // The disk work of a photo or container (syncing, parsing, storing) is run by the server
    // on a worker thread (see awaitingWork()); otherwise at once, within feed().
    bool asyncCommit = false;
    // Told the number of an order whose last photo has just arrived (may be empty).
    std::function<void(int32_t)> completed;
    TIncompleteLedger *incomplete = nullptr; // none: no bound on incomplete orders
};

enum class TAdmission { Normal, TooMany, Blocked };

// What a connection is waiting for, which decides the deadline that applies to it.
enum class TLabWait {
    Greeting, // the greeting line
    Command,  // the next command, with nothing under way
    Approval, // the next command after a calculation: the customer decides
    Transfer  // the rest of a command, line or block, or answers still to be sent
};

class TLabSession {
public:
    static constexpr int MaxOrdersPerConnection = 16;
    static constexpr qint64 MaxPendingOutput = 256 * 1024;

    TLabSession(TLabContext &context, TAdmission admission);
    ~TLabSession();

    // Asked when the greeting line is complete, for a connection admitted as Normal: the
    // server's room may have changed since the connection was accepted.
    void setAdmissionCheck(std::function<TAdmission()> check) { m_admissionCheck = std::move(check); }
    TLabWait waiting() const;
    // The client's address, under which its incomplete orders are counted.
    void setPeer(const QString &address) { m_peer = address; }
    bool owns(int32_t order) const { return m_orders.count(order) != 0; }

    static QByteArray openingLine();

    // Takes received bytes (none: goes on with what is left over). Commands stop being
    // taken while more than MaxPendingOutput bytes of answers wait in takeOutput().
    void feed(QByteArrayView data);
    // Input is left over because the answers were not taken yet.
    bool hasBacklog() const { return m_state != State::Closed && m_backlog; }
    // All answer bytes waiting, or at most `max` of them. A catalogue handed out is not
    // copied until it is taken, piece by piece.
    QByteArray takeOutput(qint64 max = std::numeric_limits<qint64>::max());
    bool hasOutput() const { return m_outBytes > 0; }

    // With asyncCommit: a photo or container has arrived whole and its disk work waits. The
    // server takes the work, runs it on another thread (it touches nothing of the session)
    // and then calls workDone() on the session's thread; input is not taken meanwhile.
    bool awaitingWork() const { return m_state == State::Working && m_work; }
    std::function<void()> takeWork() { return std::move(m_work); }
    void workDone();
    // True when the connection is to be closed once the output has gone out.
    bool finished() const { return m_state == State::Closed; }

private:
    enum class State {
        Greeting, Command, SendFileOrder, SendFileNumber, BlockLength, BlockData,
        OrderArgument, CatalogueConfirm, Working, Closed
    };
    enum class Block { Container, Photo, Skipped };
    // An order of this connection: which file numbers its container names and which of
    // them have arrived, so a photo costs the same in an order of any size.
    struct OrderFiles {
        std::vector<bool> named = std::vector<bool>(65536);
        std::vector<bool> arrived = std::vector<bool>(65536);
        int files = 0;
        int arrivedCount = 0;
    };

    bool step();
    void command(const QByteArray &line);
    void orderCommand(int32_t order);
    void takeBlockBytes(const char *p, qint64 n);
    void blockDone();
    void photoDone(bool ok);
    void containerDone(std::optional<TMailFile> &mail, int32_t number, const QString &error);
    // Runs the disk work now, or leaves it for the server.
    void work(std::function<void()> work, std::function<void()> after);
    void close() { m_state = State::Closed; m_photo.reset(); m_block.clear(); }
    void send(const QByteArray &bytes);
    void sendLine(const QString &text);
    void sendInt(int32_t value);
    void note(const QString &text) const
    {
        if (m_ctx.log)
            m_ctx.log(PrintableText(text));
    }
    bool pendingFull() const { return m_outBytes >= MaxPendingOutput; }
    static int32_t parseOrderNumber(const QByteArray &line);

    TLabContext &m_ctx;
    TAdmission m_admission;
    State m_state = State::Greeting;
    wire::TInputBuffer m_in;
    std::deque<QByteArray> m_out; // answers in order; the front one taken from m_outPos on
    qsizetype m_outPos = 0;
    qint64 m_outBytes = 0;
    QByteArray m_pending;  // the command waiting for its order number line
    Block m_blockKind = Block::Container;
    qint64 m_blockLeft = 0;
    QByteArray m_block;    // a container being received
    std::unique_ptr<TLabSpool::TIncomingPhoto> m_photo;
    bool m_photoOk = true;
    int32_t m_order = 0;
    uint16_t m_fileNumber = 0;
    std::map<int32_t, OrderFiles> m_orders;
    int m_created = 0;
    bool m_backlog = false;
    QString m_peer;
    int32_t m_lastNumber = 0;           // the order of the last container received
    std::optional<TMailFile> m_lastMail; // its container, until the calculation
    std::function<void()> m_work;  // disk work waiting for the server
    std::function<void()> m_after; // then, on the session's thread
    qint64 m_blockSize = 0;
    bool m_calculated = false; // the last command was a calculation of one of our orders
    std::function<TAdmission()> m_admissionCheck;
};
