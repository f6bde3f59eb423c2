#pragma once
// The record of sent orders: one line per completed send in the data folder, so the customer
// can look up an order's number and when its prints are ready. The photos themselves are never
// stored, only what the send reported.
//
// The file is UTF-8 text, one order per line, ten fields separated by tabs:
//   sent at, order number, photos, prints, order value, the lab's total, service (0 standard,
//   1 fast), pickup location, ready at, order file (empty when the order had none)
// Times are the local wall clock as yyyy-MM-ddTHH:mm:ss; amounts are decimal with a full stop
// and four decimals ("12.3400"). In the texts a backslash, tab, carriage return and line feed
// are written \\, \t, \r and \n.
//
// A line that cannot be read is reported by its number and kept: appending copies the file's
// bytes as they are and adds one line, written whole (QSaveFile) and readable by the user alone.

#include "app/DateTime.h"
#include "app/Money.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class TMailFile;
struct TUploadOrder;

struct TSentOrder {
    TDateTime Verzonden = 0;     // when the send completed
    int32_t OrderNummer = 0;     // the number the lab gave
    int Fotos = 0;               // photo files sent
    int Afdrukken = 0;           // prints ordered
    TCurrency OrderWaarde;       // the order value as the program priced it
    TCurrency LabTotaal;         // the lab's total from its calculation (postage included)
    bool Snelservice = false;
    QString Afhaallocatie;
    TDateTime Klaar = 0;         // when the prints are ready
    QString OrderBestand;        // the order file's path; empty for an order never saved

    bool operator==(const TSentOrder &) const = default;
};

class TSentOrders {
public:
    // The record in a data folder (with or without a closing separator).
    explicit TSentOrders(const QString &dataDir);
    static QString FileName() { return QStringLiteral("VerzondenOrders.txt"); }
    const QString &Path() const { return m_path; }

    struct TLoaded {
        QList<TSentOrder> Orders;  // the readable lines, in the file's order (oldest first)
        QList<int> DamagedLines;   // numbers (from 1) of the lines that could not be read
        QString Error;             // the file exists but cannot be read; empty otherwise
    };
    // A missing file is an empty record, not an error.
    TLoaded Load() const;

    // Adds one order. False, with the reason in `why`, when the file could not be read or
    // written; the file is then as it was.
    bool Append(const TSentOrder &order, QString &why) const;

    // One line of the file, without its line feed, and back.
    static QByteArray Line(const TSentOrder &order);
    static std::optional<TSentOrder> ParseLine(const QByteArray &line);

private:
    QString m_path;
};

// What a completed upload records: the photos and prints still in the container, the value
// of the items sent, the customer's service and pickup location.
TSentOrder SentOrderOf(const TMailFile &mail, const TUploadOrder &order, TCurrency labTotal, TDateTime ready,
                       TDateTime sentAt);
