/*
 * Replaces the local catalogue of prices and formats with the server's newer one when the user
 * asks. Updaten builds a connection of its own and runs attempt, which asks the server for its
 * catalogue version and compares it with the local one. When they differ and the user agrees,
 * attempt renames the current file to its backup name and download writes the new bytes in its
 * place. The new file is checked against the announced size and by opening it in the catalogue
 * object; any failure calls restore, which deletes it and puts the backup back.
 * RecoverInterruptedDownload deals with a backup left behind by a run that ended halfway, and
 * Cancel can abort a running Updaten's connection.
 */
#include "lab/Updaten.h"

#include "app/Definities.h"
#include "catalogue/UPenF.h"
#include "lab/UDataModule.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The local version is compared with the server's in this text form, ignoring case, in attempt.
QString localVersion(const TPenFFile &catalogue)
{
    return VersieTekst(catalogue.Versienummer(), catalogue.Versiedatum());
}

// The connection's status texts go to ScTxtMessage.
struct StatusTarget : TTextTarget {
    explicit StatusTarget(IUpdateFrontEnd &fe) : m_fe(fe) {}
    void setText(const QString &text) override { m_fe.SetStatusText(text); }
    IUpdateFrontEnd &m_fe;
};

const QString BrokenText = QStringLiteral("De verbinding met de server is verbroken.\rProbeer het later nog eens.");
const QString CancelledText = QStringLiteral("Het bijwerken is geannuleerd.");
const QString DamagedText = QStringLiteral("Bestand is beschadigd!\rProbeer het later nog eens.");
// The new file could not be written here (a full disk): the old one stays in use.
QString WriteFailedText(const QString &reason)
{
    return QStringLiteral("Het nieuwe bestand met prijzen en formaten kan niet worden opgeslagen:\r") + reason
        + QStringLiteral("\rDe bestaande prijzen en formaten blijven in gebruik.");
}
} // namespace

TUpdateExchange::TUpdateExchange(TPenFFile &catalogue, const TSettingsStore *store, IUpdateFrontEnd &frontEnd)
    : m_catalogue(catalogue), m_store(store), m_fe(frontEnd)
{
}

TUpdateExchange::~TUpdateExchange() = default;

// Drops the extension and its dot from the file name and appends "old": "/data/pf.dat" becomes
// "/data/pfold", as does "/data/pf". Only the file name part is searched for the dot, so a dot in
// a folder name is left alone.
QString TUpdateExchange::BackupName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? path : path.left(path.size() - (name.size() - dot));
    return base + QStringLiteral("old");
}

// Returns true only when the backup was moved back to the catalogue's path. A present catalogue
// that loads without error is kept, and the backup stays where it is. A catalogue that fails to
// load is deleted first. Only EKiekjesError counts as a failed load; any other exception leaves
// this function.
bool TUpdateExchange::RecoverInterruptedDownload(const QString &path)
{
    const QString backup = BackupName(path);
    if (!QFileInfo(backup).isFile())
        return false;
    if (QFileInfo::exists(path)) {
        try {
            TPenFFile probe(path, 0.0, uint8_t(0));
            probe.LoadFromFile();
            return false;
        } catch (const EKiekjesError &) {
        }
        // The broken file must be gone first, because QFile::rename does not overwrite an existing
        // file.
        if (!QFile::remove(path))
            return false;
    }
    return QFile::rename(backup, path);
}

// m_dm points at Updaten's local connection only while that run is under way. Outside a run this
// only sets the flag, which later decides whether a lost connection is reported as cancelled or as
// broken.
void TUpdateExchange::Cancel()
{
    m_cancelled = true;
    if (m_dm)
        m_dm->AbortConnection();
}

// Returns the result chosen by attempt, or NotDone after an exception. Both buttons are disabled
// for the whole run and enabled again on every way out, because exceptions from attempt are caught
// here.
int TUpdateExchange::Updaten()
{
    m_fe.SetButtonsEnabled(false, false);
    m_cancelled = false;
    int result = NotDone;
    {
        // A client of its own, with the host and port of the settings store.
        TDM dm(m_store);
        StatusTarget status(m_fe);
        dm.SetFeedbackControls(&status, nullptr, nullptr, nullptr, nullptr);
        // The idle hook keeps the dialog responsive while the connection waits, so a cancel can
        // still be handled.
        dm.SetIdleHook([this] { m_fe.ProcessEvents(); });
        dm.SetSilenceLimit(m_silenceMs);
        // m_dm is set before the first ProcessEvents, so a Cancel handled there can already abort
        // this connection.
        m_dm = &dm;
        m_fe.ProcessEvents();
        try {
            // attempt puts the old catalogue file back before rethrowing, so when an exception
            // arrives here the disk is as it was.
            result = attempt(dm);
        } catch (const std::exception &) {
            // A connection lost before the catalogue was touched.
            m_fe.ShowMessage(m_cancelled ? CancelledText : BrokenText);
            result = NotDone;
        }
        // The feedback controls are detached and m_dm is cleared before the block ends. status is
        // destroyed before dm, and Cancel must not reach a connection that no longer exists.
        dm.CloseUpdateConnection();
        dm.SetFeedbackControls(nullptr, nullptr, nullptr, nullptr, nullptr);
        m_dm = nullptr;
    }
    m_fe.SetButtonsEnabled(true, true);
    return result;
}

// Each refusal by the server shows its own message and returns NotDone without touching the file.
// The file is renamed only after the versions differ and the user agrees.
int TUpdateExchange::attempt(TDM &dm)
{
    switch (dm.OpenUpdateConnection()) {
    case TDM::TUpdateGreeting::Failed:
        m_fe.ShowMessage(QStringLiteral("Kan geen verbinding maken.\rControleer of er verbinding met internet is,\rof "
                                        "controleer de instellingen van uw firewall."));
        m_fe.SetStatusText(QStringLiteral("Klik op 'Start'"));
        return NotDone;
    case TDM::TUpdateGreeting::Blocked:
        m_fe.ShowMessage(QStringLiteral("Uw IP-adres is geblokkeerd.\rNeem contact op met \"Lichtvonk Nu\"."));
        return NotDone;
    case TDM::TUpdateGreeting::Unavailable:
        m_fe.ShowMessage(QStringLiteral("Er kan momenteel niet gecontroleerd worden\rop een nieuwe versie.\rProbeer "
                                        "het later nog eens."));
        return NotDone;
    case TDM::TUpdateGreeting::Go: break;
    }

    QString serverVersion;
    switch (dm.AskCatalogueVersion(serverVersion)) {
    case TDM::TVersionReply::Retry:
        m_fe.ShowMessage(QStringLiteral("Er wordt een nieuw bestand op de server \rgeïnstalleerd.\rProbeer het over "
                                        "enkele ogenblikken nogmaals."));
        return NotDone;
    case TDM::TVersionReply::Other:
        m_fe.ShowMessage(QStringLiteral("Bijwerken momenteel niet mogelijk.\rProbeert u het later nog eens."));
        return NotDone;
    case TDM::TVersionReply::Version: break;
    }
    m_fe.SetServerVersion(serverVersion);
    m_fe.ProcessEvents();

    const QString local = localVersion(m_catalogue);
    m_fe.SetLocalVersion(local);
    if (serverVersion.compare(local, Qt::CaseInsensitive) == 0) {
        m_fe.ShowMessage(QStringLiteral("Uw P&F-versie hoeft niet bijgwerkt te worden."));
        return AlreadyCurrent;
    }
    if (!m_fe.AskYesNo(QStringLiteral("Wilt u het nieuwe P&F-bestand downloaden?")))
        return NotDone;

    // Annuleren ends the download from here on; the attempt's result decides how the
    // dialog closes.
    m_fe.SetButtonsEnabled(false, true);
    const QString path = m_catalogue.GetFileName();
    const QString backup = BackupName(path);
    const bool hadFile = QFileInfo::exists(path);
    // An existing backup blocks the update: renaming onto it cannot succeed.
    // RecoverInterruptedDownload is what clears such a leftover. Without a current file no backup
    // is made.
    if (hadFile && (QFileInfo::exists(backup) || !QFile::rename(path, backup))) {
        m_fe.ShowMessage(QStringLiteral("Bijwerken onmogelijk:\rBestand in gebruik."));
        return FileInUse;
    }
    try {
        return download(dm, path, backup);
    } catch (...) {
        restore(path, backup, hadFile);
        throw;
    }
}

// Receives into the catalogue's own path, with the old file already moved to the backup name.
// Every failing way out calls restore and returns NotDone. Replaced is returned only for a file of
// the announced size that also opens in the catalogue object.
int TUpdateExchange::download(TDM &dm, const QString &path, const QString &backup)
{
    // The backup exists exactly when attempt moved an existing file aside, so its presence tells
    // whether there is an old file to restore.
    const bool hadFile = QFileInfo::exists(backup);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_fe.ShowMessage(WriteFailedText(
            EInOutError(path, QStringLiteral("Het bestand kan niet worden aangemaakt (%1)").arg(file.errorString())).message()));
        restore(path, backup, hadFile);
        return NotDone;
    }
    uint64_t announced = 0;
    qint64 received = 0;
    qint64 workMax = 0;
    // The first call (done 0) keeps total for the final 100% text and shows the sizes. Later calls
    // show a percentage: 51200 of 102400 bytes gives 50.
    auto work = [&](qint64 done, qint64 total) {
        if (done == 0) {
            workMax = total;
            m_fe.SetSizeText(QStringLiteral("%1 kB").arg(Round(double(announced) / 1024.0)));
            m_fe.ProcessEvents();
            m_fe.SetSizeText(QStringLiteral("%1 kB").arg(Round(double(total) / 1024.0)));
            m_fe.SetReceivedText(QStringLiteral("0 kB (0%)"));
        } else {
            m_fe.SetReceivedText(SendProgressText(done, total));
            m_fe.SetProgress(int(Round(double(done) / double(total) * 100.0)));
        }
        m_fe.ProcessEvents();
    };
    bool sending = false;
    try {
        sending = dm.ReceiveCatalogue(file, announced, received, work);
    } catch (const EInOutError &) {
        const QString why = file.errorString();
        file.close();
        m_fe.ShowMessage(WriteFailedText(EInOutError(path, QStringLiteral("Schrijven mislukt (%1)").arg(why)).message()));
        restore(path, backup, hadFile);
        return NotDone;
    } catch (const std::exception &) {
        file.close();
        m_fe.ShowMessage(m_cancelled ? CancelledText : BrokenText);
        restore(path, backup, hadFile);
        return NotDone;
    }
    // A false reply means the server is installing a new file and sent nothing.
    if (!sending) {
        file.close();
        m_fe.ShowMessage(QStringLiteral("Er wordt een nieuwe bestand op de server \rgeïnstalleerd.\rProbeer het over "
                                        "enkele ogenblikken nogmaals."));
        restore(path, backup, hadFile);
        return NotDone;
    }
    m_fe.SetReceivedText(SendProgressText(workMax, workMax));
    m_fe.SetProgress(100);
    m_fe.ProcessEvents();
    // If the bytes cannot be flushed, the size check below means nothing. So the server is told
    // the file did not arrive, and the download is given up.
    if (!file.flush()) {
        const QString why = file.errorString();
        file.close();
        try {
            dm.ConfirmCatalogue(false);
        } catch (const std::exception &) {
        }
        dm.CloseUpdateConnection();
        m_fe.ShowMessage(WriteFailedText(EInOutError(path, QStringLiteral("Schrijven mislukt (%1)").arg(why)).message()));
        restore(path, backup, hadFile);
        return NotDone;
    }
    // A size that differs from the announced count, larger or smaller, counts as damage.
    bool damaged = uint64_t(file.size()) != announced;
    file.close();
    try {
        dm.ConfirmCatalogue(!damaged);
    } catch (const std::exception &) {
        // The file is judged by its own bytes; the server only misses the verdict.
    }
    dm.CloseUpdateConnection();

    // Opening is the second check: a file of the right size that the catalogue object cannot read
    // is damaged too.
    if (!damaged) {
        try {
            m_catalogue.Clear();
            m_catalogue.Open(path);
        } catch (const std::exception &) {
            damaged = true;
        }
    }
    if (damaged) {
        m_fe.ShowMessage(DamagedText);
        restore(path, backup, hadFile);
        // Without an old file, the catalogue object stays cleared.
        if (hadFile) {
            // The catalogue object goes back to the old file.
            try {
                m_catalogue.Clear();
                m_catalogue.Open(path);
            } catch (const std::exception &) {
            }
        }
        return NotDone;
    }
    m_fe.SetLocalVersion(localVersion(m_catalogue));
    // A backup that cannot be removed only gives a message. The new catalogue is already in use,
    // and the result is still Replaced.
    if (hadFile && !QFile::remove(backup))
        m_fe.ShowMessage(QStringLiteral("Opruimen van \"") + backup + QStringLiteral("\" mislukt."));
    return Replaced;
}

// Deletes whatever was written at path and, if there was an old file, renames the backup back.
// Neither call's result is checked.
void TUpdateExchange::restore(const QString &path, const QString &backup, bool hadFile)
{
    QFile::remove(path);
    if (hadFile)
        QFile::rename(backup, path);
}
