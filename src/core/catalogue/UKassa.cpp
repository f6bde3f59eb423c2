/*
 * Keeps a running register of the open order: one entry per format, holding the total print count
 * and the catalogue's price for one print at that total. Adding, removing and moving prints all
 * find the entry by format name, ignoring ASCII case. Each checks that the new total fits 0..65535
 * before it writes anything, then asks the catalogue for a new price with the register's
 * fast-service flag. Total multiplies each entry's price by its count, with overflow checks. The
 * register holds a reference to the catalogue, so the catalogue must outlive it.
 */
#include "catalogue/UKassa.h"

#include "app/Errors.h"
#include "catalogue/UPenF.h"

namespace {

// Only a–z are folded to upper case; any other character, accented letters included, must match
// exactly. For example, "10x15" matches "10X15", but strings of different length never match.
bool sameAsciiIgnoringCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

// A print count as the unsigned 16-bit total holds it.
uint16_t checkedCount(int64_t total)
{
    // Callers pass the sum or difference as int64_t, so adding an int to a uint16_t cannot wrap
    // first. For example, 65530 + 10 = 65540 raises here instead of becoming 4.
    if (total > 65535)
        throw EIntOverflow(QStringLiteral("Meer dan 65535 afdrukken van één formaat"));
    if (total < 0)
        throw ERangeError(QStringLiteral("Minder dan 0 afdrukken van één formaat"));
    return uint16_t(total);
}

} // namespace

TKassa::TKassa(const TPenFFile &penFFile) : m_penFFile(penFFile) {}

int TKassa::indexOf(const QString &format) const
{
    for (int i = 0; i < m_aanslagen.size(); ++i) {
        if (sameAsciiIgnoringCase(m_aanslagen[i].Formaat, format))
            return i;
    }
    return -1;
}

TCurrency TKassa::AddPrints(const QString &format, int count)
{
    const int index = indexOf(format);
    if (index >= 0) {
        TAanslag &entry = m_aanslagen[index];
        // Both the range check and GetPrice run before either field is written, so a throw from
        // either leaves the entry's count and price unchanged.
        const uint16_t total = checkedCount(int64_t(entry.Aantal) + count);
        const TCurrency price = m_penFFile.GetPrice(format, total, m_snelservice);
        entry.Aantal = total;
        entry.Prijs = price;
        return price;
    }
    // A new entry is created only for a format the catalogue knows; an unknown format leaves the
    // register untouched.
    if (m_penFFile.IndexOfFormat(format) == -1)
        return TCurrency::missing();
    // A negative count for a format not yet in the register raises ERangeError here.
    const uint16_t total = checkedCount(count);
    try {
        m_aanslagen.append(TAanslag{format, total, m_penFFile.GetPrice(format, total, m_snelservice)});
    } catch (const std::bad_alloc &) {
        // Running out of memory while appending yields the missing-price marker rather than an
        // exception.
        return TCurrency::missing();
    }
    return m_aanslagen.last().Prijs;
}

TCurrency TKassa::RemovePrints(const QString &format, int count)
{
    const int index = indexOf(format);
    if (index < 0)
        return TCurrency::missing();
    TAanslag &entry = m_aanslagen[index];
    // For an entry of 3 prints, removing 5 gives -2 and raises ERangeError, while removing 3 gives
    // 0 and drops the entry. A negative count adds prints.
    const uint16_t remaining = checkedCount(int64_t(entry.Aantal) - count);
    if (remaining == 0) {
        m_aanslagen.removeAt(index);
        return TCurrency();
    }
    const TCurrency price = m_penFFile.GetPrice(format, remaining, m_snelservice);
    entry.Aantal = remaining;
    entry.Prijs = price;
    return price;
}

TCurrency TKassa::ChangeFormat(const QString &oldFormat, const QString &newFormat, int count)
{
    // Failure means the register has no entry for the old format. A format priced at the
    // missing-price marker still moves: its prints must not be removed without being added.
    if (indexOf(oldFormat) < 0) {
        if (m_messageHook)
            m_messageHook(QStringLiteral("Herstellen is fout gegaan"));
        return TCurrency::missing();
    }
    // The snapshot lets the catch below restore the register. RemovePrints does its checks before
    // it writes, so a throw from it has changed nothing yet.
    const QList<TAanslag> before = m_aanslagen;
    // The entry was found above, so this call does not return the missing marker. It either
    // succeeds or throws.
    RemovePrints(oldFormat, count);
    try {
        return AddPrints(newFormat, count);
    } catch (...) {
        // The prints taken from the old format must not vanish from the register.
        m_aanslagen = before;
        throw;
    }
}

TCurrency TKassa::UnitPrice(const QString &format) const
{
    const int index = indexOf(format);
    return index < 0 ? TCurrency::missing() : m_aanslagen[index].Prijs;
}

QString TKassa::OrderValueText() const
{
    try {
        // Total raises EIntOverflow when the sum leaves the range; catching it here gives the
        // "onbekend" text instead.
        return QStringLiteral("Orderwaarde: ") + money::formatMoney(Total());
    } catch (const EIntOverflow &) {
        return QStringLiteral("Orderwaarde: onbekend");
    }
}

TCurrency TKassa::Total() const
{
    TCurrency total;
    for (const TAanslag &entry : m_aanslagen)
        total = total.checkedAdd(entry.Prijs.checkedMul(entry.Aantal));
    return total;
}
