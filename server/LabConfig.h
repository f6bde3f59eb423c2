#pragma once
// The lab server's configuration: one JSON file. Paths in it are taken relative to the
// folder of the file.

#include "app/Money.h"

#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct TLabConfig {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 4000;
    QString catalogue;          // catalogue file served and priced with; empty: none
    QString dataFolder;         // spool of orders
    QString news = QStringLiteral("Welkom bij het fotolab.");
    // Postage by service (false standard, true fast) and delivery (true posted).
    TCurrency postage[2][2] = {{TCurrency(), TCurrency::fromCents(395)}, {TCurrency(), TCurrency()}};
    int readyHours[2] = {72, 24};
    int maxConnections = 32;    // greeted connections at once
    int maxGreetings = 256;     // connections before their greeting (room for new customers)
    int maxPerAddress = 8;      // connections from one client address
    int greetingSeconds = 10;   // from connecting to the end of the greeting line
    int idleSeconds = 300;      // between commands
    int approvalSeconds = 3600; // after a calculation, while the customer decides
    int stallSeconds = 10;      // window over which a transfer must keep minBytesPerSecond
    int minBytesPerSecond = 1024;
    qint64 maxPhotoBytes = 64LL * 1024 * 1024;
    // The largest container of an order the client can make: 65,535 photos (the most its
    // 16-bit file numbers allow), each with a print line; 1632-byte records.
    static constexpr qint64 LargestContainer = 1632LL * (2 + 2 * 65535);
    qint64 maxContainerBytes = LargestContainer;
    QSet<QString> blocked;      // peer addresses answered "BLOCKED IP"
    // Run when an order's last photo has arrived: program and arguments, the order's folder
    // added as last argument; no shell. Empty: nothing is run.
    QStringList onComplete;
    int onCompleteSeconds = 300; // after that the command is stopped
    int incompleteHours = 48;    // an order still incomplete after this long is removed
    qint64 maxIncompleteBytesPerAddress = 16LL << 30; // space one address may hold in them

    // Reads the file; on failure returns nothing and puts the reason into *error.
    static std::optional<TLabConfig> load(const QString &fileName, QString *error);
    static std::optional<TLabConfig> fromJson(const QByteArray &json, const QString &baseDir, QString *error);
    static QString helpText();
    // The keys the file may hold.
    static QStringList keys();
    static QStringList limitKeys();
};
