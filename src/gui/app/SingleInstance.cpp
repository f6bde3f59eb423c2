#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const char *const kGuard = "{B102E665-3749-45CD-9205-945D424A18BE}";
const QByteArray kWake = "wake\n";

// The message of a second copy: "wake", then one line per file, its name in UTF-8 as base64
// (a file name may hold any byte but NUL, line breaks included).
QByteArray wakeMessage(const QStringList &files)
{
    QByteArray message = kWake;
    for (const QString &f : files)
        message += "file " + f.toUtf8().toBase64() + '\n';
    return message;
}

QStringList filesOf(const QByteArray &message)
{
    QStringList files;
    for (const QByteArray &line : message.split('\n')) {
        if (line.startsWith("file "))
            files << QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
    }
    return files;
}
} // namespace

TSingleInstance::TSingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

TSingleInstance::~TSingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString TSingleInstance::DefaultKey()
{
    return QString::fromLatin1(kGuard) + QLatin1Char('-') + qEnvironmentVariable("USER", QStringLiteral("user"));
}

bool TSingleInstance::Claim(const QStringList &files)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QByteArray lockPath = QFile::encodeName(dir + QLatin1Char('/') + m_key + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
    } else {
        const bool taken = fd >= 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            ::close(fd);
        // A guard file that cannot even be opened does not keep the program from starting.
        if (taken) {
            QLocalSocket socket;
            socket.connectToServer(m_key);
            if (socket.waitForConnected(1000)) {
                socket.write(wakeMessage(files));
                socket.waitForBytesWritten(3000);
                socket.disconnectFromServer();
            }
            return false;
        }
    }
    // A socket name left behind by a crashed copy is removed before listening.
    QLocalServer::removeServer(m_key);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            // The whole message is read once the other copy has gone; a talker that never
            // stops is cut off at 1 MiB.
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QLocalSocket::readyRead, this, [s, buffer] {
                buffer->append(s->readAll());
                if (buffer->size() > (1 << 20)) {
                    buffer->clear();
                    s->abort();
                }
            });
            connect(s, &QLocalSocket::disconnected, this, [this, s, buffer] {
                buffer->append(s->readAll());
                s->deleteLater();
                if (!buffer->startsWith(kWake))
                    return;
                emit wakeUpRequested();
                const QStringList files = filesOf(*buffer);
                if (!files.isEmpty())
                    emit filesRequested(files);
            });
        }
    });
    m_server->listen(m_key);
    return true;
}
