#pragma once
// The per-user settings store: the root values "Host" and "Port" and the groups "Settings",
// "Window" and "Customer", with their types and defaults. Realised over QSettings
// (organisation "Lichtvonk Nu", application "Kiekjesbode"); tests give it an INI file.
//
// Each single read returns the default when the value is absent and raises EConvertError
// for a value of the wrong type and ERangeError for one outside its range, so a caller can
// catch per value. The group readers do that for every value: a bad value keeps its default
// and its name is returned, so the caller can show one message.

#include "app/Definities.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The lab's order server as a lab's package or an administrator sets it for the whole computer.
struct TServerAddress {
    QString host;
    int port = 0;
};

class TSettingsStore {
public:
    static constexpr int DefaultPort = 4000;

    // "Host" and "Port" of the system-wide file kiekjesbode/kiekjesbode.conf (INI, the
    // format of QSettings' system scope) in the first folder of $XDG_CONFIG_DIRS (default
    // /etc/xdg) that holds one. A missing file or value gives the default; a file that cannot
    // be read, an empty host or a port outside 1..65535 keeps the default too and is named
    // in problem (one Dutch text, empty when all is well).
    static TServerAddress systemServerAddress(const TServerAddress &defaults, QString *problem);
    // The same from one given file.
    static TServerAddress serverAddressFromFile(const QString &file, const TServerAddress &defaults, QString *problem);

    // The user's own store.
    TSettingsStore();
    // A store in an INI file (tests, portable use).
    explicit TSettingsStore(const QString &iniFile);
    ~TSettingsStore();

    // Root values.
    void writeServerAddress(const QString &host, int port = DefaultPort);
    QString readHost(const QString &fallback) const;
    int readPort(int fallback = DefaultPort) const;

    // Single values of a group ("" for the root). Booleans are stored as 1 or 0 and read as
    // true when not 0.
    QString readString(const QString &group, const QString &name, const QString &def) const;
    bool readBool(const QString &group, const QString &name, bool def) const;
    int readInt(const QString &group, const QString &name, int def, int min, int max) const;
    bool contains(const QString &group, const QString &name) const;

    void writeString(const QString &group, const QString &name, const QString &value);
    void writeBool(const QString &group, const QString &name, bool value);
    void writeInt(const QString &group, const QString &name, int value);

    // "Settings": the print defaults, the pickup location and the fast service. An empty
    // "Size" keeps settings.Formaat as given (the caller puts in the standard format).
    QStringList readSettings(TInstellingen &settings, QString &pickupLocation, bool &fastService) const;
    void writeSettings(const TInstellingen &settings, const QString &pickupLocation, bool fastService);

    // "Window": "Maximized".
    bool readMaximized() const;
    void writeMaximized(bool maximized);

    // "Window", what the desktop remembers besides: the window's geometry and the order
    // list's columns (the toolkit's own bytes, empty when absent or damaged), the folder the
    // file dialogs used last, and the order files opened or saved last, newest first.
    struct TWindowMemory {
        QByteArray geometry;
        QByteArray columns;
        QString folder;
        QStringList recentOrders;
    };
    static constexpr int RecentOrderCount = 8;
    TWindowMemory readWindowMemory() const;
    void writeWindowMemory(const TWindowMemory &memory);

    // "Customer": every stored field of the customer details (not Snelservice and
    // Afhaallocatie, which follow each new order).
    QStringList readCustomer(TKlantGegevens &customer) const;
    void writeCustomer(const TKlantGegevens &customer);

    void sync();
    QSettings::Status status() const;

private:
    QVariant value(const QString &group, const QString &name) const;
    void setValue(const QString &group, const QString &name, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
};
