/*
 * Turns the lab server's JSON configuration into a TLabConfig, refusing the whole file at its
 * first problem. load checks that the file is a plain file of at most 1 MiB and hands its bytes to
 * fromJson, with the file's folder as the base for relative paths. fromJson starts from the
 * struct's defaults, refuses unknown top-level keys, and reads each key through small helpers that
 * throw a Failure carrying the reason. Its single catch turns any Failure into an empty result
 * with the reason in *error, and load then puts the file name in front. keys and limitKeys list
 * what the file and its "limits" object may hold.
 */
#include "LabConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Thrown by the helpers with a message that names the offending key; caught only in fromJson, so
// it never leaves this file.
struct Failure {
    QString why;
};

// A missing or null value gives a default-constructed TCurrency. Anything else must be a string
// that money::parseAmount accepts and that is not negative, so a JSON number such as 3.95 is
// refused even though its value would fit.
TCurrency amount(const QJsonValue &v, const QString &where)
{
    if (v.isUndefined() || v.isNull())
        return TCurrency();
    // Non-strings become nullopt here so that they fall into the same refusal as an unparsable
    // text.
    const auto parsed = v.isString() ? money::parseAmount(v.toString()) : std::nullopt;
    if (!parsed || parsed->raw() < 0)
        throw Failure{QStringLiteral("%1: een bedrag als tekst verwacht, zoals \"3,95\"").arg(where)};
    return *parsed;
}

// The object under `name` (empty when missing); one of another type or with a key not in
// `known` is refused, naming it as `where`.
QJsonObject object(const QJsonObject &o, const QString &name, const QString &where, const QStringList &known)
{
    const QJsonValue v = o.value(name);
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        throw Failure{QStringLiteral("%1: een object {...} verwacht").arg(where)};
    const QJsonObject inner = v.toObject();
    // Every inner key is checked, so a misspelt key such as "pots" fails loudly instead of being
    // ignored; the message lists the keys that are accepted.
    for (const QString &key : inner.keys())
        if (!known.contains(key))
            throw Failure{QStringLiteral("onbekende sleutel \"%1\" in %2 (bekend: %3)").arg(key, where, known.join(QStringLiteral(", ")))};
    return inner;
}

// Only an absent key gives def. Anything present must be a JSON number that is whole and lies
// within [min, max]; prefix puts the enclosing object into the message, so the message names
// "limits.idleSeconds" and not just "idleSeconds".
qint64 number(const QJsonObject &o, const char *name, qint64 def, qint64 min, qint64 max, const QString &prefix = {})
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return def;
    const double d = v.toDouble(-1);
    // The round trip through qint64 refuses fractions: 2.5 becomes 2, and 2.0 != 2.5. For "port",
    // 70000 fails the max test and the string "80" fails isDouble.
    if (!v.isDouble() || d != double(qint64(d)) || d < double(min) || d > double(max))
        throw Failure{QStringLiteral("%1%2: een geheel getal van %3 tot %4 verwacht").arg(prefix, QLatin1String(name)).arg(min).arg(max)};
    return qint64(d);
}

// Absent gives def; a value of any other JSON type than string is refused. The message names the
// bare key, without an enclosing object.
QString text(const QJsonObject &o, const char *name, const QString &def)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return def;
    if (!v.isString())
        throw Failure{QStringLiteral("%1: een tekst verwacht").arg(QLatin1String(name))};
    return v.toString();
}

// A relative path is resolved against baseDir and cleaned: with baseDir /etc/lab, "../data"
// becomes /etc/data. An empty result stays empty. Only an absent key takes def, so "dataFolder":
// "" gives an empty folder rather than "lab-data".
QString path(const QJsonObject &o, const char *name, const QString &baseDir, const QString &def)
{
    const QString p = text(o, name, def);
    if (p.isEmpty())
        return p;
    return QDir::cleanPath(QDir(baseDir).absoluteFilePath(p));
}
} // namespace

std::optional<TLabConfig> TLabConfig::fromJson(const QByteArray &json, const QString &baseDir, QString *error)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    // A valid JSON array leaves perr without an error, so it gets its own message; parse errors
    // report Qt's text and the character offset.
    if (!doc.isObject()) {
        if (error) {
            if (doc.isArray())
                *error = QStringLiteral("een JSON-object {...} verwacht, maar het bestand bevat een lijst [...]");
            else
                *error = QStringLiteral("geen geldig JSON-object: %1 (bij teken %2)").arg(perr.errorString()).arg(perr.offset);
        }
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    // c starts from the struct's defaults, and every key that is not given keeps its default
    // value.
    TLabConfig c;
    try {
        const QStringList known = keys();
        // Unknown top-level keys are refused before anything else is read.
        for (const QString &key : o.keys())
            if (!known.contains(key))
                throw Failure{QStringLiteral("onbekende sleutel \"%1\"").arg(key)};
        // An absent "listen" keeps LocalHost; an empty or malformed address is refused, not
        // ignored.
        if (o.contains("listen")) {
            if (!c.address.setAddress(text(o, "listen", QString())))
                throw Failure{QStringLiteral("listen: geen IP-adres")};
        }
        // 0 is allowed: the listening socket then gets a free port.
        c.port = quint16(number(o, "port", 4000, 0, 65535));
        c.catalogue = path(o, "catalogue", baseDir, QString());
        // The default "lab-data" is resolved against baseDir like any given path.
        c.dataFolder = path(o, "dataFolder", baseDir, QStringLiteral("lab-data"));
        c.news = text(o, "news", c.news);
        // The index order matters: 0 is standard and 1 is fast, matching the first index of
        // c.postage and c.readyHours.
        const QStringList serviceKeys{QStringLiteral("standard"), QStringLiteral("fast")};
        const QJsonObject postage = object(o, QStringLiteral("postage"), QStringLiteral("postage"), serviceKeys);
        // Only the amounts that are given are replaced: {"standard": {"post": "4,50"}} sets
        // postage[0][1], and collect and the fast service keep their defaults. Index 0 is collect,
        // 1 is post.
        for (int s = 0; s < 2; ++s) {
            const QString where = QStringLiteral("postage.") + serviceKeys[s];
            const QJsonObject byService = object(postage, serviceKeys[s], where, {QStringLiteral("collect"), QStringLiteral("post")});
            if (byService.contains("collect"))
                c.postage[s][0] = amount(byService.value("collect"), where + QStringLiteral(".collect"));
            if (byService.contains("post"))
                c.postage[s][1] = amount(byService.value("post"), where + QStringLiteral(".post"));
        }
        // A missing readyHours object reads as empty, so both entries fall back to 72 and 24; 0
        // hours is accepted.
        const QJsonObject ready = object(o, QStringLiteral("readyHours"), QStringLiteral("readyHours"), serviceKeys);
        c.readyHours[0] = int(number(ready, "standard", 72, 0, 24 * 365, QStringLiteral("readyHours.")));
        c.readyHours[1] = int(number(ready, "fast", 24, 0, 24 * 365, QStringLiteral("readyHours.")));
        // Each limit defaults to the value already in c, so only the listed keys change.
        const QJsonObject limits = object(o, QStringLiteral("limits"), QStringLiteral("limits"), limitKeys());
        const QString l = QStringLiteral("limits.");
        c.maxConnections = int(number(limits, "maxConnections", c.maxConnections, 1, 10000, l));
        c.maxGreetings = int(number(limits, "maxGreetings", c.maxGreetings, 1, 10000, l));
        c.maxPerAddress = int(number(limits, "maxPerAddress", c.maxPerAddress, 1, 10000, l));
        c.greetingSeconds = int(number(limits, "greetingSeconds", c.greetingSeconds, 1, 3600, l));
        c.idleSeconds = int(number(limits, "idleSeconds", c.idleSeconds, 1, 86400, l));
        c.approvalSeconds = int(number(limits, "approvalSeconds", c.approvalSeconds, 1, 7 * 86400, l));
        c.stallSeconds = int(number(limits, "stallSeconds", c.stallSeconds, 1, 3600, l));
        c.minBytesPerSecond = int(number(limits, "minBytesPerSecond", c.minBytesPerSecond, 0, 1 << 30, l));
        c.maxPhotoBytes = number(limits, "maxPhotoBytes", c.maxPhotoBytes, 0, 2147483647, l);
        // The lower bound 3264 is LargestContainer's formula with no photos: 1632 × (2 + 2 × 0),
        // the two fixed records.
        c.maxContainerBytes = number(limits, "maxContainerBytes", c.maxContainerBytes, 3264, 2147483647, l);
        c.onCompleteSeconds = int(number(limits, "onCompleteSeconds", c.onCompleteSeconds, 1, 86400, l));
        c.incompleteHours = int(number(limits, "incompleteHours", c.incompleteHours, 1, 24 * 365, l));
        c.maxIncompleteBytesPerAddress = number(limits, "maxIncompleteBytesPerAddress", c.maxIncompleteBytesPerAddress,
                                                0, std::numeric_limits<qint64>::max() / 2, l);
        // A single string is taken whole as the program name, with no arguments and no splitting
        // at spaces. An array gives the program followed by its arguments, each of which must be a
        // string.
        const QJsonValue onComplete = o.value("onComplete");
        if (onComplete.isString()) {
            c.onComplete = QStringList{onComplete.toString()};
        } else if (onComplete.isArray()) {
            for (const QJsonValue &v : onComplete.toArray()) {
                if (!v.isString())
                    throw Failure{QStringLiteral("onComplete: programma en argumenten als teksten verwacht")};
                c.onComplete << v.toString();
            }
        } else if (!onComplete.isUndefined()) {
            throw Failure{QStringLiteral("onComplete: een programma als tekst of een lijst [programma, argumenten...] verwacht")};
        }
        // An absent key leaves the list empty, meaning that nothing is run; an explicit empty list
        // or an empty program name is refused instead.
        if (!onComplete.isUndefined() && (c.onComplete.isEmpty() || c.onComplete.first().isEmpty()))
            throw Failure{QStringLiteral("onComplete: geen programma genoemd")};
        // Only a program name containing a slash is resolved against baseDir ("./bin/print" with
        // /etc/lab becomes /etc/lab/bin/print); a bare name is left for QProcess to look up.
        if (!c.onComplete.isEmpty() && c.onComplete.first().contains(QLatin1Char('/')))
            c.onComplete.first() = QDir::cleanPath(QDir(baseDir).absoluteFilePath(c.onComplete.first()));
        // An absent key converts to an empty array, so the loop below simply does not run.
        const QJsonValue blocked = o.value("blocked");
        if (!blocked.isUndefined() && !blocked.isArray())
            throw Failure{QStringLiteral("blocked: een lijst van IP-adressen [...] verwacht")};
        for (const QJsonValue &b : blocked.toArray()) {
            QHostAddress a;
            if (!b.isString())
                throw Failure{QStringLiteral("blocked: elk adres als tekst verwacht, zoals \"192.0.2.7\"")};
            if (!a.setAddress(b.toString()))
                throw Failure{QStringLiteral("blocked: \"%1\" is geen IP-adres").arg(b.toString())};
            // Stored in QHostAddress's own text form ("2001:DB8::0001" becomes "2001:db8::1"), so
            // a blocked address matches a peer address written in that same form.
            c.blocked.insert(a.toString());
        }
    } catch (const Failure &f) {
        if (error)
            *error = f.why;
        return std::nullopt;
    }
    return c;
}

std::optional<TLabConfig> TLabConfig::load(const QString &fileName, QString *error)
{
    // The size is checked before reading, so a huge file is refused without being loaded into
    // memory.
    constexpr qint64 MaxFileBytes = 1024 * 1024;
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, why);
        return std::nullopt;
    };
    QFile f(fileName);
    const QFileInfo info(fileName);
    // Only a plain file: a FIFO or device would keep the server from starting, without a word.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("geen gewoon bestand"));
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    if (f.size() > MaxFileBytes)
        return fail(QStringLiteral("bestand is groter dan %1 bytes").arg(MaxFileBytes));
    // Reading at most one byte past the limit bounds the memory even if the file grows after the
    // size check. The base folder is absolute, so relative paths in the file become absolute even
    // when fileName itself was relative.
    auto c = fromJson(f.read(MaxFileBytes + 1), QFileInfo(fileName).absolutePath(), error);
    // fromJson's reason gets the same file-name prefix as fail gives, for example "lab.json: port:
    // ...".
    if (!c && error)
        *error = QStringLiteral("%1: %2").arg(fileName, *error);
    return c;
}

// fromJson refuses every top-level key that is not in this list, so any key that is read must be
// listed here too.
QStringList TLabConfig::keys()
{
    return {"listen", "port", "catalogue", "dataFolder", "news", "postage", "readyHours", "limits", "blocked", "onComplete"};
}

// The keys accepted inside "limits", checked through object() in fromJson.
QStringList TLabConfig::limitKeys()
{
    return {"maxConnections", "maxGreetings", "maxPerAddress", "greetingSeconds", "idleSeconds", "approvalSeconds",
            "stallSeconds", "minBytesPerSecond", "maxPhotoBytes", "maxContainerBytes", "onCompleteSeconds",
            "incompleteHours", "maxIncompleteBytesPerAddress"};
}

// The defaults shown mirror the struct's: 213909504 is 1632 × (2 + 2 × 65535), 67108864 is 64 MiB
// and 17179869184 is 16 << 30.
QString TLabConfig::helpText()
{
    return QStringLiteral(R"(kiekjesbode-lab - the laboratory's order server

Usage:
  kiekjesbode-lab [--config FILE] [--listen ADDRESS] [--port N] [--catalogue FILE]
  kiekjesbode-lab orders [--json] [--config FILE]
                                            list the orders in the spool with their state
                                            (--json: one JSON array, for scripts)
  kiekjesbode-lab --help

The configuration is one JSON object (default: /etc/kiekjesbode-lab/lab.json). Every key is
optional; paths are relative to the folder of the file.
  "listen"            address to listen on (default "127.0.0.1")
  "port"              port to listen on (default 4000; 0 picks a free port, which is printed)
  "catalogue"         the catalogue file (PenF.dat) served to clients and used for pricing;
                      without one every greeting is answered "NO PENF AVAILABLE". When the
                      file is replaced on disk the new one is taken in; while it cannot be
                      read yet the version is reported empty ("RETRY" to a download)
  "dataFolder"        the spool of orders (default "lab-data"): orders/<number>/ holds the
                      upload container "OrderFile", "info.json" and the photos by file number
  "news"              the news line sent to every client
  "postage"           by service and delivery, amounts as text with a decimal comma:
                      {"standard": {"post": "3,95", "collect": "0,00"},
                       "fast": {"collect": "0,00"}}   (fast-service prints are always collected)
  "readyHours"        hours from receipt until the prints are ready: {"standard": 72, "fast": 24}
                      Print prices come from the catalogue, with the order's service.
  "limits"            {"maxConnections": 32, "maxGreetings": 256, "maxPerAddress": 8,
                       "greetingSeconds": 10, "idleSeconds": 300, "approvalSeconds": 3600,
                       "stallSeconds": 10, "minBytesPerSecond": 1024,
                       "maxPhotoBytes": 67108864, "maxContainerBytes": 213909504,
                       "onCompleteSeconds": 300, "incompleteHours": 48,
                       "maxIncompleteBytesPerAddress": 17179869184}
                      maxConnections: greeted customers at once; maxGreetings: connections
                      still before their greeting (when full, the oldest of them is closed);
                      maxPerAddress: connections from one client address (more are answered
                      "TRYLATER"); greetingSeconds: time to send the greeting; idleSeconds:
                      time between two commands; approvalSeconds: time the customer may take
                      to approve the calculation; a command, block or answer under way must
                      move at least minBytesPerSecond, measured over stallSeconds. The
                      default maxContainerBytes takes an order of 65535 photos; a photo or
                      container over its limit is read past and refused with 0.
                      An order still incomplete after incompleteHours is removed (also at
                      start-up); the orders of one client address that are not complete
                      may hold maxIncompleteBytesPerAddress bytes, more is refused with 0
  "blocked"           list of client addresses answered "BLOCKED IP"
  "onComplete"        command run when an order's last photo has arrived, without a shell:
                      ["/usr/local/bin/afdrukken", "--lab", "Noord"]; the order's folder is
                      added as last argument. It is stopped after limits.onCompleteSeconds
                      (default 300); a failure is logged, the order stays as it is

A stop signal (SIGINT, SIGTERM) stops gracefully: new greetings are answered "SHUTTING DOWN"
and the server ends when the open connections have finished (at most 30 seconds).
)");
}
