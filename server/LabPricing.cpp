/*
 * Prices an order against the catalogue file and formats the calculation lines sent to the client.
 * TPenFCatalogue keeps the last good parse of the file together with its bytes, version,
 * modification time and size; refresh reloads whenever the time or size differ or an earlier
 * reload failed. orderLines runs the order's prints through a TKassa, and CalculationLines adds
 * subtotal, postage from the configuration and total, each line written as name=f0;f1;amount.
 */
#include "LabPricing.h"

#include "app/Definities.h"
#include "app/Errors.h"
#include "catalogue/UKassa.h"
#include "catalogue/UPenF.h"
#include "lab/UMailFile.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Checked both before and after reading, so the memory used by one load stays bounded.
constexpr qint64 MaxCatalogueBytes = 64LL * 1024 * 1024;

// Texts from the container go into a reply line: no line ends, no field separators.
QString field(QString text)
{
    // Each character is replaced in place, so the length stays the same: "10x15;mat" becomes
    // "10x15 mat". Only the name goes through field().
    for (QChar &c : text)
        if (c < QChar(0x20) || c == QLatin1Char(';') || c == QLatin1Char('='))
            c = QLatin1Char(' ');
    return text;
}

QString line(const QString &name, const QString &f0, const QString &f1, const QString &amount)
{
    return field(name) + QLatin1Char('=') + f0 + QLatin1Char(';') + f1 + QLatin1Char(';') + amount;
}
} // namespace

TPenFCatalogue::TPenFCatalogue(const QString &fileName) : m_fileName(fileName)
{
    if (!fileName.isEmpty())
        load();
}

TPenFCatalogue::~TPenFCatalogue() = default;

bool TPenFCatalogue::load()
{
    const QFileInfo info(m_fileName);
    // Opening a FIFO or a device would wait for a writer, with every connection standing still.
    if (info.exists() && !info.isFile()) {
        m_error = QStringLiteral("%1: geen gewoon bestand").arg(m_fileName);
        return false;
    }
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1: %2").arg(m_fileName, f.errorString());
        return false;
    }
    if (f.size() > MaxCatalogueBytes) {
        m_error = QStringLiteral("%1: catalogus is te groot").arg(m_fileName);
        return false;
    }
    // One byte more than the limit is read, which catches a file that grew after the size check.
    const QByteArray bytes = f.read(MaxCatalogueBytes + 1);
    if (bytes.size() > MaxCatalogueBytes) {
        m_error = QStringLiteral("%1: catalogus is te groot").arg(m_fileName);
        return false;
    }
    // The file is parsed into a separate object; every member is replaced only after the parse
    // succeeds, so a failed load leaves the previous catalogue in memory.
    auto penf = std::make_unique<TPenFFile>(m_fileName, 0, 0);
    try {
        penf->LoadFromBytes(bytes);
    } catch (const EKiekjesError &e) {
        m_error = e.message();
        return false;
    }
    m_penf = std::move(penf);
    m_bytes = bytes;
    m_version = VersieTekst(m_penf->Versienummer(), m_penf->Versiedatum());
    m_modified = info.lastModified();
    m_size = info.size();
    m_error.clear();
    return true;
}

void TPenFCatalogue::refresh()
{
    if (m_fileName.isEmpty())
        return;
    const QFileInfo info(m_fileName);
    // While m_replacing is set, this early return is skipped, so every call retries the load until
    // the new file reads.
    if (m_penf && !m_replacing && info.exists() && info.lastModified() == m_modified && info.size() == m_size)
        return;
    // Changed, gone or not yet readable: the old one is no longer handed out.
    m_replacing = !load();
    if (!m_replacing)
        return;
    // When no catalogue was ever loaded, m_penf is null, so the check above still fails and the
    // load is retried on each call anyway.
    if (!m_penf)
        m_replacing = false; // never had one: simply none available
}

std::vector<TCalcLine> TPenFCatalogue::orderLines(const TMailFile &order) const
{
    if (!m_penf)
        return {};
    TKassa kassa(*m_penf);
    kassa.SetSnelservice(order.Customer().Snelservice);
    // An error from any print makes the whole order unpriced, signalled by an empty result.
    try {
        for (const TMailPhoto &p : order.Photos())
            for (const TMailEntry &e : p.Entries)
                kassa.AddPrints(e.Formaat, e.Aantal);
    } catch (const EKiekjesError &) {
        return {};
    }
    std::vector<TCalcLine> out;
    for (const TAanslag &a : kassa.Aanslagen()) {
        if (a.Prijs == TCurrency::missing())
            return {}; // a format the catalogue does not have: not priced at all
        // Each line holds the format, the count, the unit price and the line amount, Prijs ×
        // Aantal.
        out.push_back({a.Formaat, QString::number(a.Aantal), money::formatAmount(a.Prijs), a.Prijs * a.Aantal});
    }
    return out;
}

QStringList CalculationLines(const TLabCatalogue &catalogue, const TLabConfig &config, const TMailFile &order)
{
    const std::vector<TCalcLine> lines = catalogue.orderLines(order);
    // An unpriced order gives no lines at all, not a bill made of postage only.
    if (lines.empty())
        return {};
    QStringList out;
    TCurrency subtotal;
    for (const TCalcLine &l : lines) {
        out << line(l.Name, l.F0, l.F1, money::formatAmount(l.Amount));
        subtotal += l.Amount;
    }
    const TKlantGegevens k = order.Customer();
    // With the fast service the prints are always collected.
    const TCurrency postage = config.postage[k.Snelservice ? 1 : 0][(k.Versturen && !k.Snelservice) ? 1 : 0];
    out << line(QStringLiteral("Subtotaal"), QString(), QString(), money::formatAmount(subtotal));
    out << line(QStringLiteral("Portokosten"), QString(), QString(), money::formatAmount(postage));
    out << line(QStringLiteral("-"), QString(), QString(), QString());
    out << line(QStringLiteral("Totaal"), QString(), QString(), money::formatAmount(subtotal + postage));
    return out;
}
