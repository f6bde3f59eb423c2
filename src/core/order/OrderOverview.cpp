/*
 * Turns an order list, the register and the customer's details into the printed overview's texts.
 * Rows are grouped by folded format name, in the order each format first appears. Each group gets
 * a heading with its print count and unit price. Detail lines follow, and the total text comes
 * from the register. The unnamed helpers only format strings.
 */
#include "OrderOverview.h"

#include "TOrderItem.h"
#include "TOrderModel.h"
#include "app/Errors.h"
#include "app/Money.h"
#include "catalogue/UKassa.h"

#include <QHash>
#include <QLocale>

namespace {

// Trims each part and drops blank ones, so missing name or address parts leave no double spaces:
// {"", " Jan ", "van", "Dijk"} gives "Jan van Dijk".
QString joined(const QStringList &parts)
{
    QStringList present;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            present << p.trimmed();
    return present.join(QLatin1Char(' '));
}

QStringList customerLines(const TKlantGegevens &k)
{
    QStringList lines;
    lines << joined({k.Titel, k.Voornaam, k.Tussenvoegsel, k.Achternaam});
    lines << joined({k.Straat, k.Nummer});
    // A PcCijfers of 0 counts as no postcode, so the line then holds only the town.
    const QString postcode = k.PcCijfers ? QString::number(k.PcCijfers) + QLatin1Char(' ') + k.PcLetters : QString();
    lines << joined({postcode, k.Plaats});
    if (!k.Telefoon.trimmed().isEmpty())
        lines << QStringLiteral("Telefoon: ") + k.Telefoon.trimmed();
    if (!k.Email.trimmed().isEmpty())
        lines << QStringLiteral("E-mail: ") + k.Email.trimmed();
    // Drops the lines whose parts were all blank.
    lines.removeAll(QString());
    return lines;
}

QString unitText(const TKassa &kassa, const QString &formaat)
{
    if (formaat.isEmpty())
        return QStringLiteral("prijs onbekend");
    // A negative unit price stands for a format the register cannot price.
    const TCurrency unit = kassa.UnitPrice(formaat);
    return unit < TCurrency() ? QStringLiteral("prijs onbekend") : QStringLiteral("à ") + money::formatMoney(unit);
}

QString countText(int prints)
{
    // Only exactly one print takes the singular; 0 gives "0 afdrukken".
    return prints == 1 ? QStringLiteral("1 afdruk") : QStringLiteral("%1 afdrukken").arg(prints);
}

} // namespace

QString TOrderOverview::PageText(int page, int pages) { return QStringLiteral("Pagina %1 van %2").arg(page).arg(pages); }

TOrderOverview BuildOrderOverview(const QList<TOrderItem> &items, const TKassa &kassa, const TKlantGegevens &customer,
                                  bool snelservice, const QString &location, TDateTime date)
{
    TOrderOverview o;
    o.Title = QStringLiteral("Orderoverzicht");
    o.Customer = customerLines(customer);
    o.ColumnCaptions = {QStringLiteral("Naam"),      QStringLiteral("Aantal"),    QStringLiteral("Formaat"),
                        QStringLiteral("Papier"),    QStringLiteral("Afwerking"), QStringLiteral("Kwaliteit"),
                        QStringLiteral("Prijs")};

    // groupOf maps the folded format name to a group index. prints and names run parallel to
    // o.Groups by that index. A group's name is its first row's own spelling.
    QHash<QString, int> groupOf;
    QList<int> prints;
    QStringList names;
    qint64 allPrints = 0;
    for (int r = 0; r < items.size(); ++r) {
        const TOrderItem &it = items[r];
        const QString key = AsciiFoldedFormat(it.Formaat);
        auto found = groupOf.constFind(key);
        if (found == groupOf.constEnd()) {
            found = groupOf.insert(key, int(o.Groups.size()));
            o.Groups.append(TOverviewGroup{});
            prints << 0;
            names << it.Formaat;
        }
        TOverviewRow row;
        row.Row = r;
        row.Naam = it.Naam;
        row.Aantal = QString::number(it.Aantal);
        row.Formaat = it.Formaat;
        row.Papier = PaperName(it.isGlans());
        // Afwerking or Kwaliteit values outside the known range leave the cell empty.
        row.Afwerking = it.Afwerking < AfwerkingCount ? AfwerkingEditorText(it.Afwerking) : QString();
        row.Kwaliteit = it.Kwaliteit < QualityCount ? QualityName(it.Kwaliteit) : QString();
        row.Prijs = it.Prijs < TCurrency() ? QStringLiteral("onbekend") : money::formatMoney(it.Prijs);
        o.Groups[*found].Rows << row;
        prints[*found] += it.Aantal;
        allPrints += it.Aantal;
    }
    for (int g = 0; g < o.Groups.size(); ++g) {
        // A group without a format is headed "Zonder formaat", and its unit price reads "prijs
        // onbekend".
        const QString name = names[g].isEmpty() ? QStringLiteral("Zonder formaat") : names[g];
        o.Groups[g].Heading = name + QStringLiteral(": ") + countText(prints[g]) + QLatin1Char(' ') + unitText(kassa, names[g]);
    }

    o.Details << QStringLiteral("Service: ") + ServiceName(snelservice);
    // Delivery by post replaces the pickup location. An empty location shows as "-".
    o.Details << (customer.Versturen ? QStringLiteral("Bezorging: per post")
                                     : QStringLiteral("Afhaallocatie: ") + (location.isEmpty() ? QStringLiteral("-") : location));
    o.Details << QStringLiteral("Datum: ") + datetime::shortDateText(date);
    o.Details << QStringLiteral("Foto's: %1, afdrukken: %2").arg(items.size()).arg(allPrints);

    o.Total = kassa.OrderValueText();
    o.TotalNote = QStringLiteral("(exclusief verzendkosten)");
    return o;
}
