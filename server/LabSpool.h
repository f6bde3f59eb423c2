#pragma once
// The server's order spool: one folder per order under <data>/orders/<number>/ with the
// upload container "OrderFile", "info.json" (receipt time) and the photos by file number.
// Every file appears by an atomic rename; order numbers are persistent and increase.

#include "app/DateTime.h"

#include <QFile>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TMailFile;

struct TSpoolOrder {
    int32_t Number = 0;
    TDateTime Received = 0;
    QString Customer;
    bool Fast = false;
    int Files = 0;
    int Arrived = 0;
    QString From;       // the client address that sent it
    qint64 Bytes = 0;   // the container and the photos arrived
    bool complete() const { return Arrived == Files; }
};

class TLabSpool {
public:
    static constexpr int32_t FirstOrderNumber = 1001;

    // Creates the folders when missing. Throws EInOutError.
    explicit TLabSpool(const QString &dataFolder);
    // Removes what a server that stopped half-way left behind: staged orders and photos
    // being received. Only for the server that holds the folder's lock; the orders listing
    // never calls it, so it can run beside a working server.
    void recover();

    // Stores a validated container as a new order from client address `from` and returns
    // its number.
    int32_t createOrder(const QByteArray &container, TDateTime received, const QString &from = {});
    bool exists(int32_t number) const;
    std::optional<TMailFile> container(int32_t number) const;
    std::optional<TDateTime> received(int32_t number) const;
    void deleteOrder(int32_t number);

    // A photo being received: written to a staging file in the order's folder, put in place
    // by commit(); removed when destroyed before.
    class TIncomingPhoto {
    public:
        ~TIncomingPhoto();
        bool write(const char *data, qint64 n);
        bool commit();
    private:
        friend class TLabSpool;
        QFile m_file;
        QString m_final;
        bool m_done = false;
    };
    std::unique_ptr<TIncomingPhoto> beginPhoto(int32_t number, uint16_t fileNumber);
    bool hasPhoto(int32_t number, uint16_t fileNumber) const;

    std::vector<TSpoolOrder> orders() const;
    QString orderFolder(int32_t number) const;

    // Tests: called with the path of each file and folder the spool makes durable, in place
    // of fsync(); false stands for a failed sync. An empty function restores fsync().
    static void setSyncForTesting(std::function<bool(const QString &path)> sync);

private:
    QString m_root;
    QMutex m_numbering; // orders may be stored from several threads
    int32_t m_next = FirstOrderNumber;
};
