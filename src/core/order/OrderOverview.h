#pragma once
// The order overview as it goes on paper: who orders, which service and pickup location, and
// the rows grouped by format with each format's price of one print, then the order value.
// Only texts and their grouping; src/gui/order/ lays them out on pages.

#include "app/DateTime.h"
#include "app/Definities.h"

#include <QList>
#include <QString>
#include <QStringList>

class TKassa;
struct TOrderItem;

struct TOverviewRow {
    int Row = 0;        // the row of the order list, for its thumbnail
    QString Naam;
    QString Aantal;
    QString Formaat;
    QString Papier;     // "Glans" / "Mat"
    QString Afwerking;  // "Kleur" / "Zwart/Wit" / "Bruintoon"
    QString Kwaliteit;
    QString Prijs;      // the row's amount in the money format
};

struct TOverviewGroup {
    QString Heading;    // "10x15: 12 afdrukken à € 0,25"
    QList<TOverviewRow> Rows;
};

struct TOrderOverview {
    QString Title;              // "Orderoverzicht"
    QStringList Customer;       // name, street, postcode and town, telephone, e-mail (lines present)
    QStringList Details;        // service, pickup location or post, date, photos and prints
    QStringList ColumnCaptions; // Naam, Aantal, Formaat, Papier, Afwerking, Kwaliteit, Prijs
    QList<TOverviewGroup> Groups;
    QString Total;              // "Orderwaarde: € 15,95"
    QString TotalNote;          // "(exclusief verzendkosten)"

    // "Pagina 2 van 5".
    static QString PageText(int page, int pages);
};

// Builds the overview of an order. Rows keep their order within a format; formats come in the
// order their first row has in the list (names compared as the register compares them).
TOrderOverview BuildOrderOverview(const QList<TOrderItem> &items, const TKassa &kassa, const TKlantGegevens &customer,
                                  bool snelservice, const QString &location, TDateTime date);
