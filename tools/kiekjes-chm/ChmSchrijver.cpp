/*
 * Compiles a help project into an uncompressed ITSF container. Compile reads the project through
 * ReadProject, loads every file listed under [FILES] together with the contents and index files
 * from the project's folder, and adds a /#SYSTEM object built by SystemFile. WriteContainer sorts
 * all objects by case-insensitive name and packs their directory entries into fixed-size PMGL
 * listing chunks, adding one PMGI index chunk when there is more than one listing chunk. It then
 * writes the headers, the directory and the concatenated content, in that order. Every failure is
 * reported as Dutch text through the optional error pointer and produces no output file.
 */
#include "ChmSchrijver.h"

#include "app/SaveFile.h"
#include "help/ChmInhoud.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <array>

namespace chm {

namespace {

// The header lengths must equal the bytes actually written: ITSF is 4 + 5×4 + 2×16 + 5×8 = 96 =
// 0x60, section 0 is 4+4+8+4+4 = 24, ITSP is 4 + 12×4 + 16 + 4×4 = 84 = 0x54; the Q_ASSERT at the
// end catches any mismatch.
constexpr quint32 ItsfLength = 0x60;
constexpr quint32 HeaderSection0Length = 0x18;
constexpr quint32 ItspLength = 0x54;
constexpr quint32 PmglHeaderLength = 0x14;
constexpr quint32 PmgiHeaderLength = 0x08;
// QuickrefEvery is 1 + 2^QuickrefDensity; a density of 2, for example, puts a quick-reference
// offset at every 5th entry.
constexpr quint32 QuickrefEvery = 1 + (1u << QuickrefDensity);
constexpr int MaxPath = 512; // what libchm accepts as a path

// All numbers in the container are little-endian; these helpers append the low byte first.
void PutU16(QByteArray &b, quint16 v)
{
    b += char(v & 0xff);
    b += char(v >> 8);
}

void PutU32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xff);
}

void PutU64(QByteArray &b, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        b += char((v >> (8 * i)) & 0xff);
}

// A GUID as stored: one 32-bit and two 16-bit little-endian numbers, then eight bytes.
void PutGuid(QByteArray &b, quint32 d1, quint16 d2, quint16 d3, const std::array<quint8, 8> &d4)
{
    PutU32(b, d1);
    PutU16(b, d2);
    PutU16(b, d3);
    for (quint8 c : d4)
        b += char(c);
}

// A system entry is its code, the byte length including the terminating zero, then the UTF-8 text:
// "Help" is stored with length 5.
void PutSystemText(QByteArray &b, quint16 code, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\0';
    PutU16(b, code);
    PutU16(b, quint16(bytes.size()));
    b += bytes;
}

// libchm looks names up with strcasecmp: bytes in order, ASCII letters without case.
int CompareNames(const QByteArray &a, const QByteArray &b)
{
    const auto lower = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    };
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned la = lower(a[i]), lb = lower(b[i]);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// One directory chunk being filled: its entries and the offsets of every QuickrefEvery-th.
struct TChunk {
    // The encoded directory entries, stored without the chunk header.
    QByteArray entries;
    // Offsets measured from the start of entries, not counting the chunk header.
    QList<quint16> quickref;
    quint16 count = 0;
    QByteArray firstName;

    // Two bytes for the entry count plus two for each quick-reference offset; with QuickrefEvery 5
    // and 11 entries that is 2 + 2×(10/5) = 6, matching the offsets Add stores at entries 5 and
    // 10.
    static quint32 QuickrefBytes(quint32 count) { return 2 + 2 * (count == 0 ? 0 : (count - 1) / QuickrefEvery); }
    bool Fits(quint32 headerLength, qsizetype entryLength) const
    {
        // Uses count + 1 so that the quick-reference area the new entry may need still fits after
        // it is added.
        return headerLength + entries.size() + entryLength + QuickrefBytes(count + 1u) <= ChunkSize;
    }
    void Add(const QByteArray &name, const QByteArray &entry)
    {
        if (count == 0)
            firstName = name;
        // Entry 0 never gets an offset; after that every QuickrefEvery-th entry records where it
        // starts.
        if (count > 0 && count % QuickrefEvery == 0)
            quickref.append(quint16(entries.size()));
        entries += entry;
        ++count;
    }
    // The chunk: header, entries, zeros, then from the end backwards the entry count and the
    // quick-reference offsets.
    QByteArray Finish(QByteArray header) const
    {
        QByteArray chunk = header + entries;
        // Fits keeps header + entries + quick-reference area within ChunkSize, so the padding is
        // never negative and the tail is zero before the numbers are written into it.
        chunk.append(qsizetype(ChunkSize) - chunk.size(), '\0');
        auto put16 = [&](qsizetype at, quint16 v) {
            chunk[at] = char(v & 0xff);
            chunk[at + 1] = char(v >> 8);
        };
        put16(ChunkSize - 2, count);
        for (qsizetype i = 0; i < quickref.size(); ++i)
            put16(ChunkSize - 4 - 2 * i, quickref[i]);
        return chunk;
    }
};

QByteArray NameList()
{
    // Length in 16-bit words, the number of sections, then each name: its length, the
    // UTF-16 characters and a zero.
    const QString name = QStringLiteral("Uncompressed");
    QByteArray b;
    // One word each for the length, the section count and the name length, 12 characters and the
    // closing zero: 2 + 1 + 12 + 1 = 16 words.
    PutU16(b, quint16(2 + 1 + name.size() + 1));
    PutU16(b, 1);
    PutU16(b, quint16(name.size()));
    for (QChar c : name)
        PutU16(b, c.unicode());
    PutU16(b, 0);
    return b;
}

// Always returns false, so callers can return Fail(...) directly.
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// Writes the value in 7-bit groups, most significant first, with the high bit set on every byte
// but the last: 300 becomes 0x82 0x2C, and 0 becomes a single 0x00. Ten bytes are enough for the
// 64 bits of a quint64.
QByteArray EncInt(quint64 value)
{
    char bytes[10];
    int n = 0;
    do {
        bytes[n++] = char(value & 0x7f);
        value >>= 7;
    } while (value);
    QByteArray out;
    while (n-- > 0)
        out += char(bytes[n] | (n > 0 ? 0x80 : 0));
    return out;
}

// objects is a copy, so adding the NameList entry and sorting do not change the caller's list.
std::optional<QByteArray> WriteContainer(QList<TObject> objects, quint32 language, QString *error)
{
    objects.append(TObject{QByteArrayLiteral("::DataSpace/NameList"), NameList()});
    // The directory must be in the same order that name lookup uses, so the sort uses CompareNames
    // rather than plain byte order.
    std::sort(objects.begin(), objects.end(),
              [](const TObject &a, const TObject &b) { return CompareNames(a.path, b.path) < 0; });
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QByteArray &p = objects[i].path;
        if (p.isEmpty() || p.size() > MaxPath || !(p.startsWith('/') || p.startsWith("::"))) {
            Fail(error, QStringLiteral("ongeldige naam in het helpbestand: \"%1\"").arg(QString::fromUtf8(p)));
            return std::nullopt;
        }
        // After sorting, names that are equal apart from letter case sit next to each other, so
        // "/A.htm" and "/a.htm" are rejected as a duplicate.
        if (i > 0 && CompareNames(objects[i - 1].path, p) == 0) {
            Fail(error, QStringLiteral("\"%1\" staat twee keer in het helpbestand").arg(QString::fromUtf8(p)));
            return std::nullopt;
        }
    }

    // The listing chunks, in name order; the content follows the same order.
    QList<TChunk> listing(1);
    QByteArray content;
    for (const TObject &o : objects) {
        // Each entry holds the name length, the name, section 0, the object's offset in content
        // and its length.
        const QByteArray entry = EncInt(quint64(o.path.size())) + o.path + EncInt(0) +
                                 EncInt(quint64(content.size())) + EncInt(quint64(o.data.size()));
        // When the entry no longer fits, a new listing chunk is started; earlier chunks are never
        // touched again.
        if (!listing.last().Fits(PmglHeaderLength, entry.size()))
            listing.append(TChunk());
        listing.last().Add(o.path, entry);
        content += o.data;
    }
    const qint32 listingChunks = qint32(listing.size());

    // More than one listing chunk: one index chunk names the first entry of each.
    std::optional<TChunk> index;
    // A single listing chunk needs no index; otherwise each index entry pairs a chunk's first name
    // with its chunk number.
    if (listingChunks > 1) {
        index.emplace();
        for (qint32 i = 0; i < listingChunks; ++i) {
            const QByteArray &name = listing[i].firstName;
            const QByteArray entry = EncInt(quint64(name.size())) + name + EncInt(quint64(i));
            // Only one index chunk is written, so too many listing chunks to name in it make the
            // compile fail.
            if (!index->Fits(PmgiHeaderLength, entry.size())) {
                Fail(error, QStringLiteral("te veel bestanden voor één helpbestand"));
                return std::nullopt;
            }
            index->Add(name, entry);
        }
    }

    QByteArray directory;
    for (qint32 i = 0; i < listingChunks; ++i) {
        QByteArray header("PMGL");
        // The free space is recorded as everything after the entries, the quick-reference area
        // included.
        PutU32(header, quint32(ChunkSize - PmglHeaderLength - listing[i].entries.size()));
        PutU32(header, 0);
        // The previous and next chunk numbers chain the listing chunks, with -1 marking both ends.
        PutU32(header, quint32(i == 0 ? -1 : i - 1));
        PutU32(header, quint32(i + 1 == listingChunks ? -1 : i + 1));
        directory += listing[i].Finish(header);
    }
    if (index) {
        QByteArray header("PMGI");
        PutU32(header, quint32(ChunkSize - PmgiHeaderLength - index->entries.size()));
        directory += index->Finish(header);
    }
    const quint32 chunks = quint32(listingChunks + (index ? 1 : 0));

    // The directory starts right after the ITSF header and section 0, at 0x60 + 0x18 = 0x78, and
    // the content follows the ITSP header and all chunks.
    const quint64 directoryOffset = ItsfLength + HeaderSection0Length;
    const quint64 directoryLength = ItspLength + quint64(chunks) * ChunkSize;
    const quint64 contentOffset = directoryOffset + directoryLength;
    const quint64 fileSize = contentOffset + quint64(content.size());

    QByteArray out("ITSF");
    PutU32(out, 3);
    PutU32(out, ItsfLength);
    PutU32(out, 1);
    PutU32(out, 0); // time stamp: left empty, so builds are reproducible
    PutU32(out, language);
    PutGuid(out, 0x7C01FD10, 0x7BAA, 0x11D0, {0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC});
    PutGuid(out, 0x7C01FD11, 0x7BAA, 0x11D0, {0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC});
    PutU64(out, ItsfLength);
    PutU64(out, HeaderSection0Length);
    PutU64(out, directoryOffset);
    PutU64(out, directoryLength);
    PutU64(out, contentOffset);

    PutU32(out, 0x01FE);
    PutU32(out, 0);
    PutU64(out, fileSize);
    PutU32(out, 0);
    PutU32(out, 0);

    out += "ITSP";
    PutU32(out, 1);
    PutU32(out, ItspLength);
    PutU32(out, 0x0a);
    PutU32(out, ChunkSize);
    PutU32(out, QuickrefDensity);
    PutU32(out, index ? 2 : 1);                            // depth of the index tree
    PutU32(out, index ? quint32(listingChunks) : quint32(-1)); // root index chunk
    PutU32(out, 0);                                        // first listing chunk
    PutU32(out, quint32(listingChunks - 1));               // last listing chunk
    PutU32(out, quint32(-1));
    PutU32(out, chunks);
    PutU32(out, language);
    PutGuid(out, 0x5D02926A, 0x212E, 0x11D0, {0x9D, 0xF9, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC});
    PutU32(out, ItspLength);
    PutU32(out, quint32(-1));
    PutU32(out, quint32(-1));
    PutU32(out, quint32(-1));

    out += directory;
    out += content;
    // This holds only if every header constant matches the bytes written above.
    Q_ASSERT(quint64(out.size()) == fileSize);
    return out;
}

// Sections and option keys are case-insensitive; lines starting with ';' and blank lines are
// skipped, and sections other than FILES and OPTIONS are ignored.
std::optional<TProject> ReadProject(const QByteArray &hhp, QString *error)
{
    TProject project;
    QString section;
    bool hasFiles = false;
    for (QString line : QString::fromUtf8(hhp).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            // An empty [FILES] section still counts as present.
            hasFiles = hasFiles || section == QLatin1String("FILES");
            continue;
        }
        if (section == QLatin1String("FILES")) {
            // File lines are kept as written, only trimmed; Compile checks and normalises them.
            project.files.append(line);
            continue;
        }
        if (section != QLatin1String("OPTIONS"))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("compiled file"))
            project.compiledFile = value;
        else if (key == QLatin1String("contents file"))
            project.contentsFile = value;
        else if (key == QLatin1String("index file"))
            project.indexFile = value;
        else if (key == QLatin1String("default topic"))
            project.defaultTopic = value;
        else if (key == QLatin1String("title"))
            project.title = value;
        else if (key == QLatin1String("language")) {
            bool ok = false;
            // Only the first space-separated word is read, and base 0 accepts both "0x413" and
            // decimal; 0 and values above 0xffff are rejected.
            const uint lcid = value.section(QLatin1Char(' '), 0, 0).toUInt(&ok, 0);
            if (!ok || lcid == 0 || lcid > 0xffff) {
                Fail(error, QStringLiteral("Language=%1: geen taalnummer (bijvoorbeeld 0x413)").arg(value));
                return std::nullopt;
            }
            project.language = lcid;
        }
    }
    if (!hasFiles) {
        Fail(error, QStringLiteral("het project heeft geen [FILES]"));
        return std::nullopt;
    }
    return project;
}

QByteArray SystemFile(const TProject &project)
{
    QByteArray b;
    PutU32(b, 3);
    PutSystemText(b, 9, QStringLiteral("kiekjes-chm " KIEKJES_VERSION));
    // Language, no double-byte characters, no full-text search, no keyword links, no time.
    QByteArray info;
    // The info block is 4 + 4×4 + 8 + 4 + 4 = 36 bytes.
    PutU32(info, project.language);
    for (int i = 0; i < 4; ++i)
        PutU32(info, 0);
    PutU64(info, 0);
    PutU32(info, 0);
    PutU32(info, 0);
    PutU16(b, 4);
    PutU16(b, quint16(info.size()));
    b += info;
    // Empty options are left out rather than written as empty texts.
    if (!project.defaultTopic.isEmpty())
        PutSystemText(b, 2, project.defaultTopic);
    if (!project.title.isEmpty())
        PutSystemText(b, 3, project.title);
    if (!project.compiledFile.isEmpty())
        PutSystemText(b, 6, QFileInfo(project.compiledFile).completeBaseName().toLower());
    if (!project.contentsFile.isEmpty())
        PutSystemText(b, 0, project.contentsFile);
    if (!project.indexFile.isEmpty())
        PutSystemText(b, 1, project.indexFile);
    return b;
}

bool Compile(const QString &projectFile, const QString &outputFile, QString *error)
{
    QFile hhp(projectFile);
    if (!hhp.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("%1: kan niet worden gelezen (%2)").arg(projectFile, hhp.errorString()));
    QString why;
    const std::optional<TProject> project = ReadProject(hhp.readAll(), &why);
    if (!project)
        return Fail(error, QStringLiteral("%1: %2").arg(projectFile, why));
    const QDir folder = QFileInfo(projectFile).absoluteDir();

    QStringList names = project->files;
    // The contents and index files are added after the listed files, so the seen check below skips
    // them when [FILES] already names them.
    for (const QString &extra : {project->contentsFile, project->indexFile})
        if (!extra.isEmpty())
            names.append(extra);
    QList<TObject> objects;
    QSet<QString> seen;
    for (QString name : names) {
        // Backslashes become slashes before the checks, so "..\x.htm" is caught as leaving the
        // project folder.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QDir::isAbsolutePath(name) || name.split(QLatin1Char('/')).contains(QLatin1String("..")))
            return Fail(error, QStringLiteral("%1: ligt buiten de map van het project").arg(name));
        // A name that NormalPath turns into an empty path is skipped rather than rejected.
        const QString path = NormalPath(name);
        if (path.isEmpty() || seen.contains(path))
            continue; // the contents file may be listed under [FILES] too
        seen.insert(path);
        // The file is read under its name relative to the project's folder, not relative to the
        // working directory.
        QFile in(folder.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            return Fail(error, QStringLiteral("%1: kan niet worden gelezen (%2)").arg(in.fileName(), in.errorString()));
        objects.append(TObject{path.toUtf8(), in.readAll()});
    }
    // If a project file also normalises to /#SYSTEM, WriteContainer reports the name twice.
    objects.append(TObject{QByteArrayLiteral("/#SYSTEM"), SystemFile(*project)});

    const std::optional<QByteArray> bytes = WriteContainer(objects, project->language, &why);
    if (!bytes)
        return Fail(error, QStringLiteral("%1: %2").arg(projectFile, why));
    // QSaveFile replaces the output file only on commit, so a failed write leaves any existing
    // file as it was.
    QSaveFile out(outputFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
        why = out.errorString();
    else
        FlushAndCommit(out, why);
    // Every earlier failure has already returned and why starts out empty, so any text in it at
    // this point comes from writing the output.
    if (!why.isEmpty())
        return Fail(error, QStringLiteral("%1: kan niet worden geschreven (%2)").arg(outputFile, why));
    return true;
}

} // namespace chm
