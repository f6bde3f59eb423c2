/*
 * Writes and reads the record of sent orders as tab-separated text lines, one TSentOrder per line.
 * Line turns an order into ten fields through helpers that format times, amounts and escaped
 * texts. ParseLine reverses each helper and drops the whole line when any field fails. Load splits
 * the file into lines and collects the readable orders and the numbers of the damaged ones. Append
 * rereads the existing bytes, adds one line and replaces the file through QSaveFile, and
 * SentOrderOf builds the order to record from a mail container and the upload order.
 */
#include "SentOrders.h"

#include "app/SaveFile.h"
#include "lab/UMailFile.h"
#include "lab/Verzenden.h"
#include "order/TOrderItem.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTime>
#include <QStringDecoder>
#include <cmath>

namespace {

// ParseLine rejects a line that splits into any other number of fields.
constexpr int FieldCount = 10;
const char *const TimeFormat = "HH:mm:ss";

// The whole part of the value becomes the date and the fraction becomes milliseconds of the day,
// so 0.5 gives 43200000 ms, which is 12:00:00. For a negative value fabs keeps the time as a
// positive fraction, which parseTime subtracts again.
QByteArray timeText(TDateTime value)
{
    const QDate d = datetime::toQDate(value);
    const double frac = std::fabs(value - std::trunc(value));
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    // A fraction that rounds up to 86400000 would roll into the next day; clamping keeps it at
    // 23:59:59 of the same date.
    ms = std::min<qint64>(ms, 86399999);
    // Whole seconds: the record shows times as the server gave them.
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(ms / 1000 * 1000));
    return (d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + t.toString(QLatin1String(TimeFormat)))
        .toLatin1();
}

// Only the exact form written by timeText is accepted: 19 characters with 'T' at index 10. Both
// parts must be valid dates and times.
std::optional<TDateTime> parseTime(const QString &text)
{
    if (text.size() != 19 || text[10] != QLatin1Char('T'))
        return std::nullopt;
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = QTime::fromString(text.mid(11), QLatin1String(TimeFormat));
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    const double days = datetime::fromQDate(d);
    const double frac = t.msecsSinceStartOfDay() / 86400000.0;
    // For a negative day number the fraction is subtracted, mirroring the fabs in timeText, so a
    // written value reads back to the same value in whole seconds.
    return days >= 0 ? days + frac : days - frac;
}

// The raw value is in ten-thousandths. Raw 123400 gives "12.3400", and raw -5 gives "-0.0005",
// with the remainder padded to four digits.
QByteArray amountText(TCurrency amount)
{
    const int64_t raw = amount.raw();
    // The magnitude as unsigned, so the most negative amount is written too.
    const uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    return (raw < 0 ? QByteArray("-") : QByteArray()) + QByteArray::number(mag / 10000) + '.' +
           QByteArray::number(mag % 10000).rightJustified(4, '0');
}

std::optional<TCurrency> parseAmount(const QString &text)
{
    // Exactly four decimals and one to fifteen integer digits. "12.34" or "12,3400" is rejected,
    // which marks the line as damaged.
    static const QRegularExpression re(QStringLiteral("^(-?)([0-9]{1,15})\\.([0-9]{4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int64_t mag = m.captured(2).toLongLong() * 10000 + m.captured(3).toLongLong();
    // The sign is applied after the magnitude is built, so "-0.0000" reads as zero.
    return TCurrency::fromRaw(m.captured(1).isEmpty() ? mag : -mag);
}

// The regex allows at most ten digits, so toLongLong cannot overflow a qint64. The range check
// then does the real limiting: "4294967296" passes the regex but fails against INT32_MAX.
std::optional<qint64> parseInt(const QString &text, qint64 min, qint64 max)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]{1,10}$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    const qint64 v = text.toLongLong();
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

// Only these four characters are escaped. The tab escape keeps texts from adding fields and the
// line-feed escape keeps them from adding lines. Every other character, including non-ASCII,
// passes unchanged and is stored as UTF-8 by Line.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

// A lone trailing backslash, an unknown escape or a bare carriage return makes the text
// unreadable. A raw tab or line feed cannot reach here, because Load and ParseLine have already
// split on them.
std::optional<QString> unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\')) {
            // escaped never writes a raw CR, and Load already removed a CR that ended the line, so
            // one found here means the line is damaged.
            if (c == QLatin1Char('\r'))
                return std::nullopt;
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'n': out += QLatin1Char('\n'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

} // namespace

// The separator is added only when missing, so "data" and "data/" give the same path.
TSentOrders::TSentOrders(const QString &dataDir)
    : m_path((dataDir.endsWith(QLatin1Char('/')) ? dataDir : dataDir + QLatin1Char('/')) + FileName())
{
}

QByteArray TSentOrders::Line(const TSentOrder &o)
{
    // The field order here is the order ParseLine reads by index. Both must change together.
    const QList<QByteArray> fields{timeText(o.Verzonden),
                                   QByteArray::number(o.OrderNummer),
                                   QByteArray::number(o.Fotos),
                                   QByteArray::number(o.Afdrukken),
                                   amountText(o.OrderWaarde),
                                   amountText(o.LabTotaal),
                                   o.Snelservice ? "1" : "0",
                                   escaped(o.Afhaallocatie).toUtf8(),
                                   timeText(o.Klaar),
                                   escaped(o.OrderBestand).toUtf8()};
    return fields.join('\t');
}

std::optional<TSentOrder> TSentOrders::ParseLine(const QByteArray &line)
{
    // A stateless decoder judges this line alone. Any invalid UTF-8 sequence rejects the line
    // rather than producing replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(line);
    if (utf8.hasError())
        return std::nullopt;
    const QStringList f = text.split(QLatin1Char('\t'));
    if (f.size() != FieldCount)
        return std::nullopt;
    TSentOrder o;
    // Every field is parsed before any is checked, so one combined test decides. The order number
    // may be negative, while photos and prints must be 0 or more.
    const auto sent = parseTime(f[0]);
    const auto nr = parseInt(f[1], INT32_MIN, INT32_MAX);
    const auto photos = parseInt(f[2], 0, INT32_MAX);
    const auto prints = parseInt(f[3], 0, INT32_MAX);
    const auto value = parseAmount(f[4]);
    const auto lab = parseAmount(f[5]);
    const auto location = unescaped(f[7]);
    const auto ready = parseTime(f[8]);
    const auto file = unescaped(f[9]);
    if (!sent || !nr || !photos || !prints || !value || !lab || (f[6] != QLatin1String("0") && f[6] != QLatin1String("1"))
        || !location || !ready || !file)
        return std::nullopt;
    o.Verzonden = *sent;
    o.OrderNummer = int32_t(*nr);
    o.Fotos = int(*photos);
    o.Afdrukken = int(*prints);
    o.OrderWaarde = *value;
    o.LabTotaal = *lab;
    o.Snelservice = f[6] == QLatin1String("1");
    o.Afhaallocatie = *location;
    o.Klaar = *ready;
    o.OrderBestand = *file;
    return o;
}

// The file is read whole. Each line is judged on its own, so one damaged line does not hide the
// others.
TSentOrders::TLoaded TSentOrders::Load() const
{
    TLoaded result;
    QFile file(m_path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.Error = file.errorString();
        return result;
    }
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting "a\nb\n" gives a final empty piece, which is dropped. An empty file gives a single
    // empty piece and so no lines. An empty line in the middle stays and is reported as damaged,
    // because it has one field.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the closing line feed
    for (int i = 0; i < lines.size(); ++i) {
        // A line an editor ended with CR LF is read all the same.
        QByteArray &line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (const auto order = ParseLine(line))
            result.Orders << *order;
        else
            result.DamagedLines << i + 1;
    }
    return result;
}

// The new content is built in memory first: the old bytes, a line feed if the last line lacked
// one, then the new line.
bool TSentOrders::Append(const TSentOrder &order, QString &why) const
{
    // What is there stays byte for byte, unreadable lines included.
    QByteArray bytes;
    QFile old(m_path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            why = old.errorString();
            return false;
        }
        bytes = old.readAll();
        if (old.error() != QFileDevice::NoError) {
            why = old.errorString();
            return false;
        }
        old.close();
        // Without this line feed the new order would be glued onto the last line, making both
        // unreadable.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += '\n';
    }
    bytes += Line(order) + '\n';

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    // Where and when the customer ordered is for the user alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write cancels the save file, so the file on disk keeps its old content.
    if (file.write(bytes) != bytes.size()) {
        why = file.errorString();
        file.cancelWriting();
        return false;
    }
    return FlushAndCommit(file, why);
}

// Photos come from the container's file count and prints from the sum of Aantal over every entry
// of every photo.
TSentOrder SentOrderOf(const TMailFile &mail, const TUploadOrder &order, TCurrency labTotal, TDateTime ready,
                       TDateTime sentAt)
{
    TSentOrder o;
    o.Verzonden = sentAt;
    o.OrderNummer = mail.OrderNumber();
    o.Fotos = mail.FileCount();
    const std::vector<TMailPhoto> photos = mail.Photos();
    for (const TMailPhoto &photo : photos)
        for (const TMailEntry &e : photo.Entries)
            o.Afdrukken += e.Aantal;
    QSet<QString> sent;
    for (const TMailPhoto &photo : photos)
        sent.insert(photo.Path);
    // The value of the items whose photo went; rows without a price count nothing.
    for (const TOrderItem &item : order.Items)
        if (item.Prijs >= TCurrency() && (sent.contains(item.Bestand) || mail.IndexOfFile(item.Bestand) >= 0))
            o.OrderWaarde += item.Prijs;
    o.LabTotaal = labTotal;
    o.Snelservice = order.Customer.Snelservice;
    o.Afhaallocatie = order.Customer.Afhaallocatie;
    o.Klaar = ready;
    o.OrderBestand = order.OrderFile;
    return o;
}
