#pragma once
// Writes compiled HTML help files (.chm) from a help project (.hhp): the ITSF container with
// its ITSP directory (listing chunks, and one index chunk when the listing needs more than
// one), every object stored uncompressed in content section 0, and the "#SYSTEM" record list
// with the project's contents file, default topic, title and language. The program reads
// such a file through libchm (src/gui/dialogs/ChmBestand).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace chm {

// One stored object: its path inside the file ("/index.html") and its bytes.
struct TObject {
    QByteArray path;
    QByteArray data;
};

// The container's fixed sizes.
constexpr quint32 ChunkSize = 0x1000;
constexpr quint32 QuickrefDensity = 2; // a quick-reference offset for every 1 + (1 << 2) entries

// The whole file for these objects (paths unique, each starting with '/' or "::"). The
// listing is sorted the way libchm searches it (byte order, ASCII letters without case);
// "::DataSpace/NameList", naming the one content section, is added. The language goes into
// both headers. Nothing depends on the time, so the same input gives the same bytes.
// Nothing and a reason for an empty, overlong or doubled name.
std::optional<QByteArray> WriteContainer(QList<TObject> objects, quint32 language, QString *error = nullptr);

// The variable-length integer of the directory: 7 bits a byte, most significant first, the
// high bit set on every byte but the last.
QByteArray EncInt(quint64 value);

// The options of a help project that end up in the file.
struct TProject {
    QString compiledFile;  // "Compiled file"
    QString contentsFile;  // "Contents file"
    QString indexFile;     // "Index file"
    QString defaultTopic;  // "Default topic"
    QString title;         // "Title"
    quint32 language = 0x409; // "Language", the number before any description ("0x413 Nederlands")
    QStringList files;     // [FILES], as written (relative to the project's folder)
};

// Reads a help project; nothing and a reason when it has no [FILES] or a bad "Language".
std::optional<TProject> ReadProject(const QByteArray &hhp, QString *error);

// The "#SYSTEM" record list of a project: version 3, then the records for the contents file
// (0), index file (1), default topic (2), title (3), language (4) and this compiler (9).
QByteArray SystemFile(const TProject &project);

// Compiles the project file into outputFile: the listed files (and the contents and index
// files) read from the project's folder. False with a reason (in Dutch) when a file is missing,
// lies outside the project's folder or is named twice, or the output cannot be written.
bool Compile(const QString &projectFile, const QString &outputFile, QString *error);

} // namespace chm
