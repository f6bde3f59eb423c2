#pragma once
// kiekjesbode-lab's listener: one event loop serves every connection, each a TLabSession
// fed from its socket. Each connection has the deadline of what it waits for (its greeting,
// the next command, the customer's approval, or a transfer that must keep a minimum rate);
// greeted connections, connections still greeting and connections per client address are
// limited apart, so those that never finish their greeting cannot keep customers out.

#include "LabConfig.h"
#include "LabPricing.h"
#include "LabSession.h"
#include "LabSpool.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QTcpServer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <list>
#include <memory>

class QTcpSocket;

class TLabServer : public QObject {
    Q_OBJECT
public:
    // Throws EInOutError when the data folder cannot be used or another server uses it.
    // Without a catalogue of its own the configured one is loaded.
    explicit TLabServer(TLabConfig config, std::unique_ptr<TLabCatalogue> catalogue = {}, QObject *parent = nullptr);
    ~TLabServer() override;

    bool listen(QString *error = nullptr);
    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return int(m_conns.size()); }
    TLabCatalogue &catalogue() { return *m_catalogue; }

    // New greetings get "SHUTTING DOWN"; finished() follows when the last connection has
    // gone (at once when there is none).
    void beginShutdown();
    // One line per order event (received, complete, deleted).
    void setLog(std::function<void(const QString &)> log) { m_context.log = std::move(log); }
    // Removes the orders still incomplete after the configured time, except those a
    // connection is still working on. Runs at start-up and every few minutes.
    void expireIncomplete();

signals:
    void finished();

private:
    struct Conn;
    void accept();
    void serve(QTcpSocket *socket);
    void pump(Conn &c);
    void flush(Conn &c);
    void runWork(Conn &c);
    void progress(Conn &c, qint64 bytes);
    void sweep();
    void forget(Conn &c);
    void orderComplete(int32_t number);
    void runNextCommand();

    TLabConfig m_config;
    std::unique_ptr<TLabCatalogue> m_catalogue;
    std::unique_ptr<QLockFile> m_lock; // one server per data folder
    TLabSpool m_spool;
    TIncompleteLedger m_incomplete;
    TLabContext m_context;
    QTcpServer m_server;
    int m_greeted = 0;                 // connections admitted at their greeting
    QHash<QString, int> m_perAddress;  // open connections by client address
    std::list<std::unique_ptr<Conn>> m_conns;
    std::list<Conn *> m_greeting;      // connections before their greeting, oldest first
    QElapsedTimer m_clock;
    QTimer m_sweep;
    QTimer m_expiry;
    bool m_trim = false;
    std::deque<int32_t> m_toRun;  // complete orders waiting for the onComplete command
    int m_running = 0;
    QThreadPool m_pool; // first to go: its jobs end before the connections do
};

// Runs a server on a thread of its own (tests and benchmarks; the client blocks its thread).
class TLabServerThread {
public:
    explicit TLabServerThread(TLabConfig config);
    ~TLabServerThread();
    // Starts and waits (at most 10 s) until the server listens; false with *error otherwise.
    bool start(QString *error = nullptr);
    // Before start(): receives the server's log lines, on the server's thread.
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }
    quint16 port() const { return m_port; }
    // The server's graceful stop (see TLabServer::beginShutdown); the thread keeps running.
    void beginShutdown();
    void stop();

private:
    TLabConfig m_config;
    std::function<void(const QString &)> m_log;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};
