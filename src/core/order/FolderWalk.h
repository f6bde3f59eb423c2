#pragma once
// Finding the photos of a folder and its subfolders, a slice at a time, so the window stays
// responsive over folders of many thousands of files and the user can stop the walk.
//
// Photos are the files named *.jpg or *.jpeg (any letter case), as for a drop. Hidden files
// and folders are left out. A symbolic link is followed only when it names a file inside the
// folder; links to folders are not entered (the folder they name is walked where it is) and
// links that lead out of the folder are skipped. A file reached by two names is listed once.
// The result is in name order: folder by folder, names compared as the user reads them
// (letter case aside, numbers by value: IMG_2 before IMG_10).

#include <QCollator>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QDirIterator;
class QFileInfo;

class TFolderWalk {
public:
    explicit TFolderWalk(const QString &folder);
    ~TFolderWalk();

    // Walks on for about `budgetMs` milliseconds; true when the walk has ended (complete or
    // cancelled).
    bool Step(int budgetMs = 20);
    bool Done() const { return m_done; }
    void Cancel();
    bool Cancelled() const { return m_cancelled; }

    // Figures for the progress dialog.
    int Found() const { return int(m_found.size()); }
    int Folders() const { return m_folders; }
    // Links left out because they lead out of the folder (or nowhere).
    int SkippedLinks() const { return m_skippedLinks; }
    // False when the folder itself does not exist or cannot be read.
    bool FolderReadable() const { return m_readable; }

    // The photos in name order, once the walk is done (empty when cancelled). Putting them in
    // order is part of the walk's slices.
    QStringList Photos() const;

    // The whole walk at once.
    static QStringList AllPhotos(const QString &folder);

private:
    void openNext();
    void visit(const QFileInfo &info);
    void addLinks();
    struct Entry;
    static bool before(const Entry *a, const Entry *b);
    void startSort();
    bool sortStep(const QElapsedTimer &timer, int budgetMs);

    QString m_root;     // canonical path of the folder
    QString m_rootSlash;
    std::vector<QString> m_pending; // folders still to read
    std::unique_ptr<QDirIterator> m_it;
    // A photo found, with the sort keys of its path's parts below the folder (made as the
    // walk goes, so the final sort only compares keys).
    struct Entry {
        QString path;
        QStringList parts;
        std::vector<QCollatorSortKey> keys;
    };
    void found(const QString &path);
    QCollator m_collator;
    QString m_start; // the folder as the user named it
    int m_prefix = 0; // length of m_start with its closing slash
    QHash<QString, std::vector<QCollatorSortKey>> m_folderKeys;
    std::vector<Entry> m_found;
    QSet<QString> m_seen; // canonical paths of the photos found
    std::vector<std::pair<QString, QString>> m_links; // links to photos inside: path, target
    int m_folders = 0;
    int m_skippedLinks = 0;
    bool m_readable = true;
    bool m_walked = false; // every folder read; the photos are being put in order
    bool m_done = false;
    bool m_cancelled = false;
    std::vector<const Entry *> m_order, m_buffer;
    size_t m_width = 0;
    size_t m_pos = 0;
    QStringList m_sorted;
};
