#include "LabServer.h"

#include "app/DateTime.h"
#include "app/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QTcpSocket>
#include <QTimer>
#include <malloc.h>

namespace {
std::unique_ptr<QLockFile> lockDataFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw EInOutError(folder, QStringLiteral("map kan niet worden gemaakt"));
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/.lock"));
    lock->setStaleLockTime(0); // a lock of a server that died is taken over
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        throw EInOutError(folder, QStringLiteral("wordt al door een andere server gebruikt"));
    // Not another server: the folder cannot be written. Say why, in the system's words.
    QTemporaryFile probe(folder + QStringLiteral("/.probe-XXXXXX"));
    throw EInOutError(folder, QStringLiteral("map kan niet worden beschreven (%1)")
                                  .arg(probe.open() ? QStringLiteral("vergrendeling mislukt") : probe.errorString()));
}

// What one connection may hold in memory: a read buffer of ReadBuffer bytes, taken in pieces
// of ReadChunk, and answers handed to its socket up to OutputHighWater (more waits in the
// session, a catalogue shared and not copied).
constexpr qint64 ReadChunk = 64 * 1024;
constexpr qint64 ReadBuffer = 256 * 1024;
constexpr qint64 OutputHighWater = 256 * 1024;
}

// One open connection and the deadline it is under.
struct TLabServer::Conn {
    QTcpSocket *socket = nullptr;
    std::unique_ptr<TLabSession> session;
    QString address;
    bool greeted = false;   // counted in m_greeted
    std::list<std::unique_ptr<Conn>>::iterator self;
    std::list<Conn *>::iterator inGreeting; // valid while greeting
    bool greeting = true;
    bool committing = false; // the disk work of a photo or container runs on a worker thread
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    TLabWait wait = TLabWait::Greeting;
    qint64 since = 0;       // when the current wait began (ms of m_clock)
    qint64 windowStart = 0; // the current window of the minimum rate
    qint64 windowBytes = 0;
    QByteArray buffer;
};

TLabServer::TLabServer(TLabConfig config, std::unique_ptr<TLabCatalogue> catalogue, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_catalogue(catalogue ? std::move(catalogue) : std::make_unique<TPenFCatalogue>(m_config.catalogue)),
      m_lock(lockDataFolder(m_config.dataFolder)),
      m_spool(m_config.dataFolder),
      m_context(m_config, m_spool, *m_catalogue)
{
    m_context.asyncCommit = true;
    m_pool.setMaxThreadCount(4);
    m_context.completed = [this](int32_t number) { orderComplete(number); };
    m_context.incomplete = &m_incomplete;
    m_spool.recover();
    for (const TSpoolOrder &o : m_spool.orders())
        if (!o.complete())
            m_incomplete.open(o.Number, o.From, o.Bytes, o.Received);
    m_expiry.setInterval(10 * 60 * 1000);
    connect(&m_expiry, &QTimer::timeout, this, &TLabServer::expireIncomplete);
    m_expiry.start();
    m_server.setMaxPendingConnections(64);
    connect(&m_server, &QTcpServer::newConnection, this, &TLabServer::accept);
    m_clock.start();
    m_sweep.setInterval(250);
    connect(&m_sweep, &QTimer::timeout, this, &TLabServer::sweep);
    m_sweep.start();
}

TLabServer::~TLabServer()
{
    // The sockets are children of this object and go with it; nothing may reach the
    // connections while they do.
    for (auto &c : m_conns)
        c->socket->disconnect(this);
}

bool TLabServer::listen(QString *error)
{
    expireIncomplete(); // what was left from before, with the log in place
    if (m_server.listen(m_config.address, m_config.port))
        return true;
    if (error)
        *error = m_server.errorString();
    return false;
}

void TLabServer::beginShutdown()
{
    m_context.shuttingDown = true;
    if (m_conns.empty())
        emit finished();
}

void TLabServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Room for a new greeting: the connection that has waited longest with its greeting
        // unfinished makes way.
        if (int(m_greeting.size()) >= m_config.maxGreetings)
            m_greeting.front()->socket->abort();
        serve(socket);
    }
}

void TLabServer::serve(QTcpSocket *socket)
{
    TAdmission admission = TAdmission::Normal;
    QHostAddress peer = socket->peerAddress();
    bool v4 = false;
    const quint32 address = peer.toIPv4Address(&v4);
    if (v4)
        peer = QHostAddress(address); // an IPv4-mapped IPv6 address counts as the IPv4 one
    const QString peerText = peer.toString();
    if (m_config.blocked.contains(peerText))
        admission = TAdmission::Blocked;
    else if (m_perAddress.value(peerText) >= m_config.maxPerAddress)
        admission = TAdmission::TooMany;
    ++m_perAddress[peerText];

    auto owned = std::make_unique<Conn>();
    Conn &c = *owned;
    c.socket = socket;
    c.address = peerText;
    c.session = std::make_unique<TLabSession>(m_context, admission);
    c.session->setPeer(peerText);
    c.since = c.windowStart = m_clock.elapsed();
    c.buffer = QByteArray(ReadChunk, Qt::Uninitialized);
    m_conns.push_back(std::move(owned));
    c.self = std::prev(m_conns.end());
    c.inGreeting = m_greeting.insert(m_greeting.end(), &c);
    // Admitted at the greeting, when there is room among the greeted connections.
    c.session->setAdmissionCheck([this, &c] {
        if (m_greeted >= m_config.maxConnections)
            return TAdmission::TooMany;
        c.greeted = true;
        ++m_greeted;
        return TAdmission::Normal;
    });

    socket->setParent(this);
    socket->setReadBufferSize(ReadBuffer);
    // Answers are small and awaited at once (the end of a catalogue too): sent as they are,
    // not held back for the client's acknowledgement of earlier bytes.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, &c] { pump(c); });
    // Once the answers written have drained the reading goes on.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, &c](qint64 n) {
        progress(c, n);
        if (c.socket->bytesToWrite() <= OutputHighWater)
            pump(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, &c] { forget(c); });
    socket->write(TLabSession::openingLine());
}

// Hands answers to the socket as far as it takes them without piling up.
void TLabServer::flush(Conn &c)
{
    while (c.session->hasOutput() && c.socket->bytesToWrite() < OutputHighWater)
        c.socket->write(c.session->takeOutput(OutputHighWater - c.socket->bytesToWrite()));
}

// Reads only while the answers already written are taken up by the client: one that sends
// commands without reading the replies is held back by its own socket.
void TLabServer::pump(Conn &c)
{
    TLabSession &session = *c.session;
    QTcpSocket *socket = c.socket;
    flush(c);
    if (session.hasBacklog() && socket->bytesToWrite() < OutputHighWater) {
        session.feed({});
        flush(c);
    }
    qint64 read = 0;
    while (socket->bytesAvailable() > 0 && !session.finished() && !session.hasBacklog() && !session.awaitingWork()
           && !c.committing && socket->bytesToWrite() < OutputHighWater) {
        const qint64 n = socket->read(c.buffer.data(), ReadChunk);
        if (n <= 0)
            break;
        read += n;
        session.feed(QByteArrayView(c.buffer.constData(), n));
        flush(c);
    }
    if (session.awaitingWork() && !c.committing)
        runWork(c);
    progress(c, read);
    if (session.finished() && !session.hasOutput())
        socket->disconnectFromHost(); // after what the socket still holds has gone out
}

// Runs the disk work of a received photo or container on a worker thread, so the others are
// not kept waiting by the disk; the answer and the rest of the connection's input follow
// when it is done.
void TLabServer::runWork(Conn &c)
{
    c.committing = true;
    m_pool.start([this, work = c.session->takeWork(), alive = c.alive, conn = &c] {
        work();
        QMetaObject::invokeMethod(this, [this, alive, conn] {
            if (!*alive)
                return; // the connection has gone; what was stored stays unanswered
            conn->committing = false;
            conn->session->workDone();
            pump(*conn);
        }, Qt::QueuedConnection);
    });
}

// Notes bytes moved in either direction and what the connection waits for now.
void TLabServer::progress(Conn &c, qint64 bytes)
{
    const qint64 now = m_clock.elapsed();
    TLabWait wait = c.session->waiting();
    if (c.committing)
        wait = TLabWait::Command; // the server's turn: under the plain idle limit
    else if (wait != TLabWait::Greeting && (c.socket->bytesToWrite() > 0 || c.socket->bytesAvailable() > 0))
        wait = TLabWait::Transfer;
    if (c.greeting && wait != TLabWait::Greeting) {
        c.greeting = false;
        m_greeting.erase(c.inGreeting);
    }
    if (wait != c.wait) {
        c.wait = wait;
        c.since = c.windowStart = now;
        c.windowBytes = 0;
    } else {
        c.windowBytes += bytes;
    }
}

// Closes every connection whose wait has gone on too long.
void TLabServer::sweep()
{
    const qint64 now = m_clock.elapsed();
    std::vector<QTcpSocket *> late;
    for (const auto &owned : m_conns) {
        Conn &c = *owned;
        const qint64 waited = now - c.since;
        switch (c.wait) {
        case TLabWait::Greeting:
            if (waited > m_config.greetingSeconds * 1000LL)
                late.push_back(c.socket);
            break;
        case TLabWait::Command:
            if (waited > m_config.idleSeconds * 1000LL)
                late.push_back(c.socket);
            break;
        case TLabWait::Approval:
            if (waited > m_config.approvalSeconds * 1000LL)
                late.push_back(c.socket);
            break;
        case TLabWait::Transfer: {
            const qint64 window = now - c.windowStart;
            if (window < m_config.stallSeconds * 1000LL)
                break;
            if (c.windowBytes * 1000 < qint64(m_config.minBytesPerSecond) * window)
                late.push_back(c.socket);
            c.windowStart = now;
            c.windowBytes = 0;
            break;
        }
        }
    }
    for (QTcpSocket *socket : late)
        socket->abort();
    // What the connections that have gone held goes back to the system, not only to the heap.
    if (m_trim) {
        m_trim = false;
        malloc_trim(0);
    }
}

void TLabServer::forget(Conn &c)
{
    *c.alive = false;
    m_trim = true;
    c.session.reset(); // a photo cut off half-way is removed here
    c.socket->disconnect(this);
    c.socket->deleteLater();
    if (c.greeting)
        m_greeting.erase(c.inGreeting);
    if (c.greeted)
        --m_greeted;
    if (--m_perAddress[c.address] <= 0)
        m_perAddress.remove(c.address);
    m_conns.erase(c.self); // c is gone from here on
    if (m_context.shuttingDown && m_conns.empty())
        emit finished();
}

void TLabServer::expireIncomplete()
{
    const TDateTime before = datetime::now() - m_config.incompleteHours / 24.0;
    for (const int32_t number : m_incomplete.olderThan(before)) {
        const bool busy = std::any_of(m_conns.begin(), m_conns.end(), [number](const auto &c) {
            return c->session && c->session->owns(number);
        });
        if (busy)
            continue;
        m_spool.deleteOrder(number);
        m_incomplete.release(number);
        if (m_context.log)
            m_context.log(QStringLiteral("order %1: onvolledig verwijderd, na %2 uur nog niet compleet")
                              .arg(number).arg(m_config.incompleteHours));
    }
}

// Runs the configured command for a complete order: a few at once, the others queued.
void TLabServer::orderComplete(int32_t number)
{
    if (m_config.onComplete.isEmpty())
        return;
    m_toRun.push_back(number);
    runNextCommand();
}

void TLabServer::runNextCommand()
{
    constexpr int AtOnce = 4;
    while (m_running < AtOnce && !m_toRun.empty()) {
        const int32_t number = m_toRun.front();
        m_toRun.pop_front();
        auto note = [this, number](const QString &text) {
            if (m_context.log)
                m_context.log(PrintableText(QStringLiteral("order %1: %2").arg(number).arg(text)));
        };
        // No shell: the program gets its arguments as they are, the order's folder last.
        auto *process = new QProcess(this);
        process->setProgram(m_config.onComplete.first());
        process->setArguments(m_config.onComplete.mid(1) << m_spool.orderFolder(number));
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        auto *limit = new QTimer(process);
        limit->setSingleShot(true);
        auto timedOut = std::make_shared<bool>(false);
        connect(limit, &QTimer::timeout, process, [process, timedOut] {
            *timedOut = true;
            process->kill();
        });
        auto done = [this, process] {
            process->deleteLater();
            --m_running;
            runNextCommand();
        };
        connect(process, &QProcess::errorOccurred, this, [process, note, done](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return; // the others end in finished()
            note(QStringLiteral("onComplete kon niet worden gestart: %1").arg(process->errorString()));
            done();
        });
        connect(process, &QProcess::finished, this, [this, note, done, timedOut](int code, QProcess::ExitStatus status) {
            if (*timedOut)
                note(QStringLiteral("onComplete gestopt na %1 seconden").arg(m_config.onCompleteSeconds));
            else if (status != QProcess::NormalExit)
                note(QStringLiteral("onComplete mislukt: afgebroken"));
            else if (code != 0)
                note(QStringLiteral("onComplete mislukt: afsluitcode %1").arg(code));
            else
                note(QStringLiteral("onComplete uitgevoerd"));
            done();
        });
        ++m_running;
        limit->start(m_config.onCompleteSeconds * 1000);
        process->start();
    }
}

namespace {
class TServerRunner : public QThread {
public:
    TServerRunner(const TLabConfig &config, std::function<void(const QString &)> log) : m_config(config), m_log(std::move(log)) {}
    QSemaphore ready;
    bool ok = false;
    QString why;
    quint16 port = 0;
    TLabServer *server = nullptr; // valid while the thread runs its loop

protected:
    void run() override
    {
        std::unique_ptr<TLabServer> server;
        try {
            server = std::make_unique<TLabServer>(m_config);
            server->setLog(m_log);
            ok = server->listen(&why);
            port = server->port();
        } catch (const EKiekjesError &e) {
            why = e.message();
        }
        this->server = server.get();
        ready.release();
        if (ok)
            exec();
        this->server = nullptr;
        server.reset();
    }

private:
    TLabConfig m_config;
    std::function<void(const QString &)> m_log;
};
} // namespace

TLabServerThread::TLabServerThread(TLabConfig config) : m_config(std::move(config)) {}

TLabServerThread::~TLabServerThread() { stop(); }

bool TLabServerThread::start(QString *error)
{
    auto runner = std::make_unique<TServerRunner>(m_config, m_log);
    runner->start();
    QString why = QStringLiteral("server did not start in time");
    bool ok = false;
    if (runner->ready.tryAcquire(1, 10000)) {
        ok = runner->ok;
        why = runner->why;
        m_port = runner->port;
    }
    m_thread = std::move(runner);
    if (error)
        *error = why;
    return ok;
}

void TLabServerThread::beginShutdown()
{
    auto *runner = static_cast<TServerRunner *>(m_thread.get());
    if (runner && runner->server)
        QMetaObject::invokeMethod(runner->server, &TLabServer::beginShutdown, Qt::BlockingQueuedConnection);
}

void TLabServerThread::stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait(10000);
    m_thread.reset();
}
