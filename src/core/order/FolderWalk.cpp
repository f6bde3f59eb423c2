#include "FolderWalk.h"

#include "order/TOrderSession.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

TFolderWalk::TFolderWalk(const QString &folder) : m_collator(QLocale(QLocale::Dutch, QLocale::Netherlands))
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QFileInfo info(folder);
    m_root = info.canonicalFilePath();
    if (m_root.isEmpty() || !info.isDir() || !info.isReadable()) {
        m_readable = false;
        m_done = true;
        return;
    }
    m_rootSlash = m_root.endsWith(QLatin1Char('/')) ? m_root : m_root + QLatin1Char('/');
    // Paths are listed as the user named the folder, with its links as they are.
    m_start = QDir(folder).absolutePath();
    m_prefix = m_start.endsWith(QLatin1Char('/')) ? int(m_start.size()) : int(m_start.size()) + 1;
    m_pending.push_back(m_start);
}

TFolderWalk::~TFolderWalk() = default;

void TFolderWalk::Cancel()
{
    m_cancelled = true;
    m_done = true;
    m_it.reset();
    m_pending.clear();
    m_order.clear();
    m_buffer.clear();
}

void TFolderWalk::openNext()
{
    const QString dir = m_pending.back();
    m_pending.pop_back();
    ++m_folders;
    m_it = std::make_unique<QDirIterator>(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
}

void TFolderWalk::visit(const QFileInfo &info)
{
    const QString path = info.filePath();
    if (info.isSymLink()) {
        // Only a link to a photo inside the folder counts; links to folders are not entered.
        const QString target = info.canonicalFilePath();
        if (target.isEmpty() || (target != m_root && !target.startsWith(m_rootSlash))) {
            ++m_skippedLinks;
            return;
        }
        // Decided at the end, so a photo's own name wins over a link to it.
        if (info.isFile() && TOrderSession::IsPhotoFileName(info.fileName()))
            m_links.push_back({path, target});
        return;
    }
    if (info.isDir()) {
        m_pending.push_back(path);
        return;
    }
    if (info.isFile() && TOrderSession::IsPhotoFileName(info.fileName())) {
        // Folders reached through links are never entered, so below the folder a plain
        // file's own path is its canonical one (no realpath per photo).
        const QString canonical = m_rootSlash + path.mid(m_prefix);
        if (!m_seen.contains(canonical)) {
            m_seen.insert(canonical);
            found(path);
        }
    }
}

void TFolderWalk::addLinks()
{
    std::sort(m_links.begin(), m_links.end());
    for (const auto &[path, target] : m_links) {
        if (!m_seen.contains(target)) {
            m_seen.insert(target);
            found(path);
        }
    }
    m_links.clear();
}

void TFolderWalk::found(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash);
    auto it = m_folderKeys.find(folder);
    if (it == m_folderKeys.end()) {
        std::vector<QCollatorSortKey> keys;
        const QString below = folder.size() > m_prefix ? folder.mid(m_prefix) : QString();
        if (!below.isEmpty())
            for (const QString &part : below.split(QLatin1Char('/')))
                keys.push_back(m_collator.sortKey(part));
        it = m_folderKeys.insert(folder, keys);
    }
    Entry e{path, {}, *it};
    const QString below = path.mid(m_prefix);
    e.parts = below.split(QLatin1Char('/'));
    e.keys.push_back(m_collator.sortKey(e.parts.last()));
    m_found.push_back(std::move(e));
}

bool TFolderWalk::before(const Entry *a, const Entry *b)
{
    const size_t n = std::min(a->keys.size(), b->keys.size());
    for (size_t i = 0; i < n; ++i) {
        if (a->parts[qsizetype(i)] == b->parts[qsizetype(i)])
            continue;
        // Names the collator holds equal (they differ in letter case only) are ordered by
        // their characters.
        const int c = a->keys[i].compare(b->keys[i]);
        if (c != 0)
            return c < 0;
        return a->parts[qsizetype(i)] < b->parts[qsizetype(i)];
    }
    return a->keys.size() < b->keys.size();
}

bool TFolderWalk::Step(int budgetMs)
{
    if (m_done)
        return true;
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    while (!m_walked) {
        if (!m_it || !m_it->hasNext()) {
            m_it.reset();
            if (m_pending.empty()) {
                addLinks();
                m_walked = true;
                startSort();
                break;
            }
            openNext();
            continue;
        }
        visit(m_it->nextFileInfo());
        // The clock is read every few entries; an entry costs microseconds.
        if (++n % 16 == 0 && timer.elapsed() >= budgetMs)
            return false;
    }
    return sortStep(timer, budgetMs);
}

// The photos are put in order a slice at a time as well: a bottom-up merge sort, first runs
// of a few entries, then merges of ever longer runs; one merge of two runs is the unit.
void TFolderWalk::startSort()
{
    m_order.clear();
    m_order.reserve(m_found.size());
    for (const Entry &e : m_found)
        m_order.push_back(&e);
    m_buffer.resize(m_order.size());
    m_width = 0;
    m_pos = 0;
}

bool TFolderWalk::sortStep(const QElapsedTimer &timer, int budgetMs)
{
    constexpr size_t Run = 32;
    const size_t size = m_order.size();
    while (true) {
        if (m_width == 0) {
            // First pass: each run of `Run` entries sorted in place.
            for (; m_pos < size; m_pos += Run) {
                std::sort(m_order.begin() + ptrdiff_t(m_pos), m_order.begin() + ptrdiff_t(std::min(size, m_pos + Run)),
                          &TFolderWalk::before);
                if (timer.elapsed() >= budgetMs) {
                    m_pos += Run;
                    return false;
                }
            }
            m_width = Run;
            m_pos = 0;
        }
        if (m_width >= size)
            break;
        for (; m_pos < size; m_pos += 2 * m_width) {
            const auto first = m_order.begin() + ptrdiff_t(m_pos);
            const auto mid = m_order.begin() + ptrdiff_t(std::min(size, m_pos + m_width));
            const auto last = m_order.begin() + ptrdiff_t(std::min(size, m_pos + 2 * m_width));
            std::merge(first, mid, mid, last, m_buffer.begin() + ptrdiff_t(m_pos), &TFolderWalk::before);
            if (timer.elapsed() >= budgetMs && m_pos + 2 * m_width < size) {
                m_pos += 2 * m_width;
                return false;
            }
        }
        // Entries past the last merge in this pass were copied by it; the pass is complete.
        std::swap(m_order, m_buffer);
        m_width *= 2;
        m_pos = 0;
        if (timer.elapsed() >= budgetMs && m_width < size)
            return false;
    }
    m_sorted.clear();
    m_sorted.reserve(qsizetype(size));
    for (const Entry *e : m_order)
        m_sorted << e->path;
    m_order.clear();
    m_buffer.clear();
    m_done = true;
    return true;
}

QStringList TFolderWalk::Photos() const
{
    return m_done && !m_cancelled ? m_sorted : QStringList();
}

QStringList TFolderWalk::AllPhotos(const QString &folder)
{
    TFolderWalk walk(folder);
    while (!walk.Step(1000)) {
    }
    return walk.Photos();
}
