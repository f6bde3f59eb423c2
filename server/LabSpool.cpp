/*
 * Keeps each order on disk as a folder under "orders", first built in "staging" and moved into
 * place by one rename, so the orders folder holds either a whole order or none. The constructor
 * takes the next number from the highest numbered folder and the saved counter file, and
 * createOrder moves that counter on under a mutex before it writes anything. A photo is written to
 * a hidden ".part-" file in its order's folder, then synced, renamed to its file number, and the
 * folder is synced too. recover() clears what interrupted runs left behind, orders() reads the
 * folders back as summaries, and deleteOrder moves an order into staging before removing it.
 */
#include "LabSpool.h"

#include "app/Errors.h"
#include "app/SaveFile.h"
#include "lab/UMailFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {
// A function-local static, so the hook exists on first use. It starts empty, which means the real
// fsync is used. It is shared by every spool and is not locked.
std::function<bool(const QString &)> &syncForTesting()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

// Waits until what was written to `fd` is on disk.
bool syncDescriptor(int fd, const QString &path)
{
    // While a hook is set, its answer takes the place of fsync and the descriptor itself is not
    // synced.
    if (syncForTesting())
        return syncForTesting()(path);
    return ::fsync(fd) == 0;
}

// Makes the entries of a folder durable: a file renamed into it stays renamed after a crash.
bool syncFolder(const QString &folder)
{
    // O_DIRECTORY makes the open fail for anything that is not a folder. A folder that cannot be
    // opened counts as a failed sync.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncDescriptor(fd, folder);
    ::close(fd);
    return ok;
}

// A random 64-bit value written in base 36 (at most 13 characters). It keeps staging folders and
// part files that share an order or file number apart.
QString randomTag() { return QString::number(QRandomGenerator::global()->generate64(), 36); }

// An error while opening, a short write or a failed commit throws EInOutError carrying the path.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    QString why;
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw EInOutError(path, f.errorString());
    if (!FlushAndCommit(f, why))
        throw EInOutError(path, why);
}

bool renameReplacing(const QString &from, const QString &to)
{
    std::error_code ec;
    // Errors come back through ec instead of an exception. An existing file at the target is
    // replaced.
    std::filesystem::rename(from.toStdString(), to.toStdString(), ec);
    return !ec;
}
} // namespace

// m_next starts at FirstOrderNumber and is raised past every numbered folder, then to the counter
// only if that is larger. For example, with folders 1001 and 1005 and a counter of 1010, m_next
// becomes 1010; with a counter of 1003 it stays 1006.
TLabSpool::TLabSpool(const QString &dataFolder) : m_root(QDir(dataFolder).absolutePath())
{
    QDir root(m_root);
    if (!root.mkpath(QStringLiteral("orders")) || !root.mkpath(QStringLiteral("staging")))
        throw EInOutError(m_root, QStringLiteral("map kan niet worden gemaakt"));
    for (const QString &o : QDir(m_root + QStringLiteral("/orders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int32_t n = o.toInt(&ok);
        if (ok && n >= m_next)
            m_next = n + 1;
    }
    QFile counter(m_root + QStringLiteral("/next-order-number"));
    if (counter.open(QIODevice::ReadOnly)) {
        bool ok = false;
        // At most 32 bytes are read, and trimmed so a trailing newline does no harm. A missing or
        // unparsable counter leaves the value found from the folders.
        const int32_t n = counter.read(32).trimmed().toInt(&ok);
        if (ok && n > m_next)
            m_next = n;
    }
}

void TLabSpool::recover()
{
    // Whatever is in staging belongs to an interrupted createOrder or deleteOrder, so the whole
    // folder is dropped and made again empty.
    QDir(m_root + QStringLiteral("/staging")).removeRecursively();
    QDir(m_root).mkpath(QStringLiteral("staging"));
    for (const QString &o : QDir(m_root + QStringLiteral("/orders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir od(m_root + QStringLiteral("/orders/") + o);
        // Part files start with a dot, so QDir::Hidden is needed to list them.
        for (const QString &part : od.entryList({QStringLiteral(".part-*")}, QDir::Files | QDir::Hidden))
            od.remove(part);
    }
}

QString TLabSpool::orderFolder(int32_t number) const
{
    return m_root + QStringLiteral("/orders/") + QString::number(number);
}

int32_t TLabSpool::createOrder(const QByteArray &container, TDateTime received, const QString &from)
{
    QMutexLocker numbering(&m_numbering);
    // The counter stores number + 1, which would overflow at the maximum, so that value is never
    // handed out.
    if (m_next == std::numeric_limits<int32_t>::max())
        throw EIntOverflow(QStringLiteral("Ordernummers zijn op"));
    const int32_t number = m_next;
    // The counter goes first, so a number is never given out twice even after a crash.
    writeWhole(m_root + QStringLiteral("/next-order-number"), QByteArray::number(number + 1));
    m_next = number + 1;
    // Once the number is reserved, the slow writes of different orders can run side by side. If
    // writeWhole threw above, m_next stayed unchanged.
    numbering.unlock();

    const QString stage = m_root + QStringLiteral("/staging/") + QString::number(number) + '-' + randomTag();
    if (!QDir().mkpath(stage))
        throw EInOutError(stage, QStringLiteral("map kan niet worden gemaakt"));
    try {
        writeWhole(stage + QStringLiteral("/OrderFile"), container);
        QJsonObject info{{QStringLiteral("received"), received}};
        if (!from.isEmpty())
            info.insert(QStringLiteral("from"), from);
        writeWhole(stage + QStringLiteral("/info.json"), QJsonDocument(info).toJson(QJsonDocument::Compact));
        // One rename moves the whole staged folder to orders/<number>.
        if (!renameReplacing(stage, orderFolder(number)))
            throw EInOutError(orderFolder(number), QStringLiteral("kan niet worden geplaatst"));
        // Without this sync a crash could undo the rename. On failure the order is removed so it
        // is not reported as stored.
        if (!syncFolder(m_root + QStringLiteral("/orders"))) {
            QDir(orderFolder(number)).removeRecursively();
            throw EInOutError(orderFolder(number), QStringLiteral("kan niet op schijf worden vastgelegd"));
        }
    } catch (...) {
        // The number stays used even when storing fails.
        QDir(stage).removeRecursively();
        throw;
    }
    return number;
}

bool TLabSpool::exists(int32_t number) const
{
    // An order counts as existing only once its OrderFile is in place. A number of zero or below
    // never does.
    return number > 0 && QFileInfo(orderFolder(number) + QStringLiteral("/OrderFile")).isFile();
}

std::optional<TMailFile> TLabSpool::container(int32_t number) const
{
    QFile f(orderFolder(number) + QStringLiteral("/OrderFile"));
    if (number <= 0 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TMailFile::fromBytes(f.readAll());
}

std::optional<TDateTime> TLabSpool::received(int32_t number) const
{
    QFile f(orderFolder(number) + QStringLiteral("/info.json"));
    if (number <= 0 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4096 bytes are read. A larger or malformed file parses to no "received" value and so
    // gives nullopt.
    const QJsonValue v = QJsonDocument::fromJson(f.read(4096)).object().value(QStringLiteral("received"));
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

void TLabSpool::deleteOrder(int32_t number)
{
    // A number with no order is a no-op.
    if (!exists(number))
        return;
    // Out of sight first, then removed.
    const QString gone = m_root + QStringLiteral("/staging/deleted-") + QString::number(number) + '-' + randomTag();
    // The rename takes the order out of orders/ in one step, and recover() clears a removal that
    // was interrupted. If the rename fails, nothing is removed.
    if (renameReplacing(orderFolder(number), gone))
        QDir(gone).removeRecursively();
}

TLabSpool::TIncomingPhoto::~TIncomingPhoto()
{
    // An uncommitted photo's part file is deleted.
    if (!m_done)
        m_file.remove();
}

// A short write counts as a failure.
bool TLabSpool::TIncomingPhoto::write(const char *data, qint64 n) { return m_file.write(data, n) == n; }

// The photo's bytes and its name in the folder are on disk before it counts as received.
bool TLabSpool::TIncomingPhoto::commit()
{
    // flush hands Qt's buffer to the descriptor first; otherwise buffered bytes would miss the
    // fsync.
    if (!m_file.flush() || !syncDescriptor(m_file.handle(), m_file.fileName()))
        return false;
    m_file.close();
    // If the rename fails, m_done stays false, so the destructor removes the part file.
    if (!renameReplacing(m_file.fileName(), m_final))
        return false;
    if (!syncFolder(QFileInfo(m_final).absolutePath())) {
        QFile::remove(m_final); // not acknowledged: the client sends it again
        return false;
    }
    m_done = true;
    return true;
}

void TLabSpool::setSyncForTesting(std::function<bool(const QString &path)> sync) { syncForTesting() = std::move(sync); }

// NewOnly makes the open fail if the name already exists, and failure gives null. For order 1001,
// file 7, the part is ".part-7-<tag>" and the final name is "1001/7".
std::unique_ptr<TLabSpool::TIncomingPhoto> TLabSpool::beginPhoto(int32_t number, uint16_t fileNumber)
{
    auto photo = std::unique_ptr<TIncomingPhoto>(new TIncomingPhoto);
    const QString folder = orderFolder(number);
    photo->m_final = folder + '/' + QString::number(fileNumber);
    photo->m_file.setFileName(folder + QStringLiteral("/.part-") + QString::number(fileNumber) + '-' + randomTag());
    if (!photo->m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return nullptr;
    return photo;
}

bool TLabSpool::hasPhoto(int32_t number, uint16_t fileNumber) const
{
    // Only the final name counts; part files still being written do not.
    return QFileInfo(orderFolder(number) + '/' + QString::number(fileNumber)).isFile();
}

std::vector<TSpoolOrder> TLabSpool::orders() const
{
    std::vector<TSpoolOrder> out;
    for (const QString &o : QDir(m_root + QStringLiteral("/orders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int32_t n = o.toInt(&ok);
        // Only a folder whose name is exactly the decimal form of its number counts, so "0012" is
        // skipped because orderFolder(12) names another folder.
        if (!ok || QString::number(n) != o)
            continue;
        const auto mail = container(n);
        // Folders without a readable, parsable container are left out.
        if (!mail)
            continue;
        TSpoolOrder s;
        s.Number = n;
        const QString folder = orderFolder(n);
        QFile infoFile(folder + QStringLiteral("/info.json"));
        if (infoFile.open(QIODevice::ReadOnly)) {
            const QJsonObject info = QJsonDocument::fromJson(infoFile.read(4096)).object();
            // Missing fields give 0 and an empty address.
            s.Received = info.value(QStringLiteral("received")).toDouble(0);
            s.From = info.value(QStringLiteral("from")).toString();
        }
        // Bytes starts at the container's size and grows by each photo that has arrived.
        s.Bytes = QFileInfo(folder + QStringLiteral("/OrderFile")).size();
        const TKlantGegevens k = mail->Customer();
        s.Customer = QStringList{k.Voornaam, k.Tussenvoegsel, k.Achternaam}.join(' ').simplified();
        s.Fast = k.Snelservice;
        for (const TMailPhoto &p : mail->Photos()) {
            ++s.Files;
            const QFileInfo photo(folder + '/' + QString::number(p.FileNumber));
            if (photo.isFile()) {
                ++s.Arrived;
                s.Bytes += photo.size();
            }
        }
        out.push_back(s);
    }
    // QDir lists by name, where "10000" sorts before "9999", so the list is sorted by number here.
    std::sort(out.begin(), out.end(), [](const TSpoolOrder &a, const TSpoolOrder &b) { return a.Number < b.Number; });
    return out;
}
