/*
 * Typed access to a QSettings store for the root server address and the "Settings", "Window" and
 * "Customer" groups. The single readers return the default for an absent key and throw for a bad
 * one. The group readers wrap each value in guarded, so one bad value keeps the field's prior
 * content while its name is collected for a single message. The system-wide server address file is
 * parsed with its own checks and gives one Dutch problem text. sync also narrows the stored file's
 * permissions.
 */
#include "app/SettingsStore.h"

#include "app/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <limits>

namespace {
// With an empty group the key sits at the root ("Host"); otherwise "Settings" and "Count" give
// "Settings/Count".
QString key(const QString &group, const QString &name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

const QString GroupSettings = QStringLiteral("Settings");
const QString GroupWindow = QStringLiteral("Window");
const QString GroupCustomer = QStringLiteral("Customer");

// Runs one read; on an error keeps the default (the read did not assign) and notes the name.
void guarded(QStringList &bad, const QString &name, const std::function<void()> &read)
{
    // Each lambda assigns only after its reader returns, so a throw leaves the target untouched.
    // Only EKiekjesError is caught; any other exception passes to the caller.
    try {
        read();
    } catch (const EKiekjesError &) {
        bad << name;
    }
}
} // namespace

// Without a file name QSettings picks the platform's native per-user location for this
// organisation and application.
TSettingsStore::TSettingsStore()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Lichtvonk Nu"), QStringLiteral("Kiekjesbode")))
{
}

TSettingsStore::TSettingsStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

TSettingsStore::~TSettingsStore() = default;

QVariant TSettingsStore::value(const QString &group, const QString &name) const
{
    return m_settings->value(key(group, name));
}

void TSettingsStore::setValue(const QString &group, const QString &name, const QVariant &value)
{
    m_settings->setValue(key(group, name), value);
}

bool TSettingsStore::contains(const QString &group, const QString &name) const
{
    return m_settings->contains(key(group, name));
}

QString TSettingsStore::readString(const QString &group, const QString &name, const QString &def) const
{
    // An absent key returns def without any type check.
    if (!contains(group, name))
        return def;
    const QVariant v = value(group, name);
    // Lists and other structured values are not strings.
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList
        || v.typeId() == QMetaType::QVariantMap || !v.canConvert<QString>())
        throw EConvertError(QStringLiteral("\"%1\" is geen tekst").arg(name));
    return v.toString();
}

int TSettingsStore::readInt(const QString &group, const QString &name, int def, int min, int max) const
{
    if (!contains(group, name))
        return def;
    const QVariant v = value(group, name);
    bool ok = false;
    qlonglong n = 0;
    // INI values read back as strings and are trimmed first, so " 42 " gives 42. Any other variant
    // type, such as a double, leaves ok false and raises EConvertError.
    if (v.typeId() == QMetaType::QString)
        n = v.toString().trimmed().toLongLong(&ok);
    else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
             || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong)
        n = v.toLongLong(&ok);
    // The 32-bit check comes before the caller's range, so a non-number or an oversized value is a
    // convert error, not a range error.
    if (!ok || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        throw EConvertError(QStringLiteral("\"%1\" is geen geheel getal").arg(name));
    if (n < min || n > max)
        throw ERangeError(QStringLiteral("\"%1\" ligt buiten het bereik %2..%3").arg(name).arg(min).arg(max));
    return int(n);
}

bool TSettingsStore::readBool(const QString &group, const QString &name, bool def) const
{
    // The full int32 range is allowed, so "2" reads as true and "ja" raises EConvertError.
    return readInt(group, name, def ? 1 : 0, std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max())
        != 0;
}

void TSettingsStore::writeString(const QString &group, const QString &name, const QString &value)
{
    setValue(group, name, value);
}

void TSettingsStore::writeBool(const QString &group, const QString &name, bool value)
{
    // Stored as 1 or 0, which is what readBool's integer parsing reads back.
    setValue(group, name, value ? 1 : 0);
}

void TSettingsStore::writeInt(const QString &group, const QString &name, int value)
{
    setValue(group, name, value);
}

void TSettingsStore::writeServerAddress(const QString &host, int port)
{
    // Written at every start. When the store already holds exactly these values nothing is
    // written, so a normal start does not rewrite (and sync to disk) the whole file.
    const QVariant storedHost = value(QString(), QStringLiteral("Host"));
    const QVariant storedPort = value(QString(), QStringLiteral("Port"));
    // The port is compared as text because the value read back from the file is the string "4000",
    // while one set in memory this session may still be an int.
    if (storedHost.typeId() == QMetaType::QString && storedHost.toString() == host && storedPort.isValid()
        && storedPort.toString() == QString::number(port))
        return;
    writeString(QString(), QStringLiteral("Host"), host);
    writeInt(QString(), QStringLiteral("Port"), port);
}

TServerAddress TSettingsStore::systemServerAddress(const TServerAddress &defaults, QString *problem)
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.trimmed().isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // Only the first folder holding the file is used, even when that file proves unusable; later
    // folders are not consulted.
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString file = QDir(dir).filePath(QStringLiteral("kiekjesbode/kiekjesbode.conf"));
        if (QFileInfo::exists(file))
            return serverAddressFromFile(file, defaults, problem);
    }
    // No file anywhere is not a problem: the text is cleared and the defaults returned.
    if (problem)
        problem->clear();
    return defaults;
}

TServerAddress TSettingsStore::serverAddressFromFile(const QString &file, const TServerAddress &defaults,
                                                     QString *problem)
{
    // Starting from the defaults lets each value fall back on its own: a good host with a bad port
    // keeps the file's host.
    TServerAddress address = defaults;
    QStringList bad;
    const QFileInfo info(file);
    QSettings conf(file, QSettings::IniFormat);
    if (!info.isReadable() || info.isDir() || conf.status() != QSettings::NoError) {
        bad << QStringLiteral("het bestand kan niet gelezen worden");
    } else {
        const QVariant host = conf.value(QStringLiteral("Host"));
        if (host.isValid()) {
            // A non-string host, such as the list that "a, b" parses into, counts as empty. A name
            // with a space is rejected.
            const QString h = host.typeId() == QMetaType::QString ? host.toString().trimmed() : QString();
            if (h.isEmpty() || h.contains(QLatin1Char(' ')))
                bad << QStringLiteral("\"Host\" is geen servernaam");
            else
                address.host = h;
        }
        const QVariant port = conf.value(QStringLiteral("Port"));
        if (port.isValid()) {
            bool ok = false;
            // A non-string port value leaves ok false and is rejected.
            const int p = port.typeId() == QMetaType::QString ? port.toString().trimmed().toInt(&ok) : 0;
            if (!ok || p < 1 || p > 65535)
                bad << QStringLiteral("\"Port\" is geen poortnummer van 1 tot en met 65535");
            else
                address.port = p;
        }
    }
    if (problem) {
        problem->clear();
        // The text names the address actually used after any fallbacks, so the user sees what the
        // program will connect to.
        if (!bad.isEmpty())
            *problem = QStringLiteral("Het adres van de lab-server in %1 is onbruikbaar: %2. Kiekjesbode "
                                      "gebruikt %3, poort %4.")
                           .arg(QDir::toNativeSeparators(file), bad.join(QStringLiteral("; ")), address.host)
                           .arg(address.port);
    }
    return address;
}

QString TSettingsStore::readHost(const QString &fallback) const
{
    return readString(QString(), QStringLiteral("Host"), fallback);
}

int TSettingsStore::readPort(int fallback) const
{
    // Port 0 passes here, unlike the 1..65535 check on the system file.
    return readInt(QString(), QStringLiteral("Port"), fallback, 0, 65535);
}

QStringList TSettingsStore::readSettings(TInstellingen &s, QString &pickupLocation, bool &fastService) const
{
    const QString &g = GroupSettings;
    QStringList bad;
    guarded(bad, "PickupLocation", [&] { pickupLocation = readString(g, "PickupLocation", QString()); });
    guarded(bad, "FastService", [&] { fastService = readBool(g, "FastService", false); });
    guarded(bad, "Count", [&] { s.Aantal = uint16_t(readInt(g, "Count", 1, 0, 65535)); });
    guarded(bad, "Size", [&] {
        // An empty or absent Size leaves the caller's Formaat, normally the catalogue's default
        // format.
        const QString size = readString(g, "Size", QString());
        if (!size.isEmpty())
            s.Formaat = size;
    });
    guarded(bad, "Glossy", [&] { s.Glans = readBool(g, "Glossy", true); });
    guarded(bad, "Color", [&] {
        // Any int32 is accepted and only its low byte is kept: 258 becomes 2.
        s.Afwerking = TAfwerking(readInt(g, "Color", 0, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()) & 0xFF);
    });
    guarded(bad, "UploadSpeed", [&] { s.UploadSpeed = uint16_t(readInt(g, "UploadSpeed", 56, 0, 65535)); });
    guarded(bad, "SpeedUp", [&] { s.VerhoogSnelheid = readBool(g, "SpeedUp", false); });
    guarded(bad, "Thumbnails", [&] { s.MiniaturenTonen = readBool(g, "Thumbnails", true); });
    return bad;
}

void TSettingsStore::writeSettings(const TInstellingen &s, const QString &pickupLocation, bool fastService)
{
    const QString &g = GroupSettings;
    // Every key is written, an empty Size and empty pickup location included.
    writeString(g, "PickupLocation", pickupLocation);
    writeBool(g, "FastService", fastService);
    writeInt(g, "Count", s.Aantal);
    writeString(g, "Size", s.Formaat);
    writeBool(g, "Glossy", s.Glans);
    writeInt(g, "Color", s.Afwerking);
    writeInt(g, "UploadSpeed", s.UploadSpeed);
    writeBool(g, "SpeedUp", s.VerhoogSnelheid);
    writeBool(g, "Thumbnails", s.MiniaturenTonen);
}

bool TSettingsStore::readMaximized() const
{
    // A damaged value means the normal window, as an absent one does.
    try {
        // Both EConvertError and ERangeError fall back to a normal window.
        return readBool(GroupWindow, "Maximized", false);
    } catch (const EKiekjesError &) {
        return false;
    }
}

void TSettingsStore::writeMaximized(bool maximized) { writeBool(GroupWindow, "Maximized", maximized); }

TSettingsStore::TWindowMemory TSettingsStore::readWindowMemory() const
{
    // Nothing here is worth a message: a damaged value is simply not used.
    TWindowMemory m;
    auto text = [this](const QString &name) {
        try {
            return readString(GroupWindow, name, QString());
        } catch (const EKiekjesError &) {
            return QString();
        }
    };
    // Geometry and column state are stored as base64 text so the toolkit's binary bytes survive a
    // text store.
    m.geometry = QByteArray::fromBase64(text(QStringLiteral("Geometry")).toLatin1());
    m.columns = QByteArray::fromBase64(text(QStringLiteral("Columns")).toLatin1());
    m.folder = text(QStringLiteral("LastFolder"));
    for (int i = 1; i <= RecentOrderCount; ++i) {
        const QString path = text(QStringLiteral("RecentOrder%1").arg(i));
        // Empty slots and duplicates are dropped while order is kept, so a gap in the numbering
        // closes up.
        if (!path.isEmpty() && !m.recentOrders.contains(path))
            m.recentOrders << path;
    }
    return m;
}

void TSettingsStore::writeWindowMemory(const TWindowMemory &m)
{
    writeString(GroupWindow, QStringLiteral("Geometry"), QString::fromLatin1(m.geometry.toBase64()));
    writeString(GroupWindow, QStringLiteral("Columns"), QString::fromLatin1(m.columns.toBase64()));
    writeString(GroupWindow, QStringLiteral("LastFolder"), m.folder);
    for (int i = 1; i <= RecentOrderCount; ++i)
        writeString(GroupWindow, QStringLiteral("RecentOrder%1").arg(i), m.recentOrders.value(i - 1));
}

QStringList TSettingsStore::readCustomer(TKlantGegevens &c) const
{
    const QString &g = GroupCustomer;
    QStringList bad;
    auto text = [&](const char *name, QString &field) {
        // The helper wraps a plain text field in guarded under its key name.
        guarded(bad, name, [&] { field = readString(g, name, QString()); });
    };
    text("Title", c.Titel);
    text("FirstName", c.Voornaam);
    text("Tussenvoegsel", c.Tussenvoegsel);
    text("LastName", c.Achternaam);
    text("Street", c.Straat);
    text("Number", c.Nummer);
    guarded(bad, "ZipCodeDigits", [&] { c.PcCijfers = uint16_t(readInt(g, "ZipCodeDigits", 0, 0, 65535)); });
    // Only the first two characters are kept, the capacity of PcLetters.
    guarded(bad, "ZipCodeChars", [&] { c.PcLetters = readString(g, "ZipCodeChars", QString()).left(2); });
    text("Town", c.Plaats);
    text("Telephone", c.Telefoon);
    text("Email", c.Email);
    // Snelservice and Afhaallocatie are left as the caller gave them.
    guarded(bad, "SendMe", [&] { c.Versturen = readBool(g, "SendMe", false); });
    return bad;
}

void TSettingsStore::writeCustomer(const TKlantGegevens &c)
{
    const QString &g = GroupCustomer;
    writeString(g, "Title", c.Titel);
    writeString(g, "FirstName", c.Voornaam);
    writeString(g, "Tussenvoegsel", c.Tussenvoegsel);
    writeString(g, "LastName", c.Achternaam);
    writeString(g, "Street", c.Straat);
    writeString(g, "Number", c.Nummer);
    writeInt(g, "ZipCodeDigits", c.PcCijfers);
    // The short string's text is stored, so it reads back through readString.
    writeString(g, "ZipCodeChars", c.PcLetters.text());
    writeString(g, "Town", c.Plaats);
    writeString(g, "Telephone", c.Telefoon);
    writeString(g, "Email", c.Email);
    writeBool(g, "SendMe", c.Versturen);
}

void TSettingsStore::sync()
{
    // The permissions are checked after sync because the file may only exist once the first sync
    // has written it.
    m_settings->sync();
    // The store holds the customer's name, address, telephone and e-mail: readable by the user
    // alone. Later writes replace the file with one of the same permissions.
    const QString file = m_settings->fileName();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // When fileName is not a plain file, nothing is changed. Otherwise the mode is only set when a
    // group or other bit is present, so a file that is already private is left alone.
    if (QFileInfo(file).isFile() && (QFile::permissions(file) & others))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Reports the state of the last access or sync, such as an access error or a format error.
QSettings::Status TSettingsStore::status() const { return m_settings->status(); }
