/*
 * Builds the send dialog, fills it with an order's totals, starts the upload thread and answers
 * that thread's calls. Prepare (run by Execute) copies the order, customer, data directory and
 * connection into members that BtnStartClick needs before it can start anything. Every
 * IUploadFrontEnd override passes its work through onWindowThread, so widgets and child dialogs
 * are only touched on the window thread while the upload thread blocks. UploadDone clears
 * m_thread, which Uploading, BtnAnnulerenClick and the destructor all read to tell whether an
 * upload is running.
 */
#include "VerzendenDlg.h"

#include "app/DateTime.h"
#include "app/Money.h"
#include "app/Prompts.h"
#include "app/UVoortgang.h"
#include "catalogue/UConfirmCalculationDlg.h"
#include "dialogs/DialogKit.h"
#include "dialogs/UGegevensBevestiging.h"
#include "lab/UDataModule.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Unknown modal results give NoButton, so AskMsg then sets no default button.
QMessageBox::StandardButton toButton(int modalResult)
{
    switch (modalResult) {
    case mrOk: return QMessageBox::Ok;
    case mrCancel: return QMessageBox::Cancel;
    case mrRetry: return QMessageBox::Retry;
    case mrYes: return QMessageBox::Yes;
    case mrNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// Any button not listed here, Cancel and NoButton included, comes back as mrCancel.
int toModalResult(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}

// The object name lets the label be found by name, as the other widgets can be.
QLabel *valueLabel(const QString &text, const char *name, QWidget *parent)
{
    QLabel *l = dialogkit::PlainLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TVerzendenDlg::TVerzendenDlg(TVoortgangsDlg &progress, TGegevensBevestingsDlg &confirmation,
                             TConfirmCalculationDlg &calculation, QWidget *parent)
    : QDialog(parent), m_progress(progress), m_confirmation(confirmation), m_calculation(calculation)
{
    setObjectName(QStringLiteral("VerzendenDlg"));
    setWindowTitle(QStringLiteral("Verzenden"));
    dialogkit::SetFixedDialogBorder(this);
    auto *v = new QVBoxLayout(this);

    auto *info = new QGroupBox(QStringLiteral("Orderinfo"), this);
    info->setObjectName(QStringLiteral("GbxOrderInfo"));
    auto *ig = new QGridLayout(info);
    // Placeholder texts only; Prepare overwrites them.
    LblFotoAantal = valueLabel(QStringLiteral("0"), "LblFotoAantal", info);
    LblTotaleGrootte = valueLabel(QStringLiteral("0 kB"), "LblTotaleGrootte", info);
    LblOrderWaarde = valueLabel(QStringLiteral("0,00"), "LblOrderWaarde", info);
    LblUploadTijd = valueLabel(QStringLiteral("00:00:00 (hh:mm:ss)"), "LblUploadTijd", info);
    // The two arrays are parallel: entry i becomes row i, with its caption named Label1 to Label4.
    const char *captions[] = {"Aantal foto's:", "Totale grootte:", "Orderwaarde:", "Verwachte upload-tijd:"};
    QLabel *values[] = {LblFotoAantal, LblTotaleGrootte, LblOrderWaarde, LblUploadTijd};
    for (int i = 0; i < 4; ++i) {
        QLabel *caption = dialogkit::ValueCaption(QString::fromUtf8(captions[i]), values[i], info);
        caption->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        ig->addWidget(caption, i, 0);
        ig->addWidget(values[i], i, 1);
    }
    v->addWidget(info);

    // The doubled ampersand shows a literal "&" instead of making a mnemonic.
    auto *versions = new QGroupBox(QStringLiteral("P&&F-info"), this);
    versions->setObjectName(QStringLiteral("GroupBox1"));
    auto *vg = new QGridLayout(versions);
    LblLokaal = valueLabel(QStringLiteral("XXXXXX-XX"), "LblLokaal", versions);
    LblServer = valueLabel(QStringLiteral("XXXXXX-XX"), "LblServer", versions);
    vg->addWidget(dialogkit::ValueCaption(QStringLiteral("Lokaal:"), LblLokaal, versions), 0, 0);
    vg->addWidget(LblLokaal, 0, 1);
    vg->addWidget(dialogkit::ValueCaption(QStringLiteral("Op de server:"), LblServer, versions), 1, 0);
    vg->addWidget(LblServer, 1, 1);
    v->addWidget(versions);

    auto *news = new QGroupBox(QStringLiteral("Kiekjesbode-info && nieuws"), this);
    news->setObjectName(QStringLiteral("GroupBox3"));
    auto *nv = new QVBoxLayout(news);
    LblInfo = valueLabel(QString(), "LblInfo", news);
    LblInfo->setWordWrap(true);
    // A fixed size keeps long news text from growing a dialog whose size is fixed at the end of
    // the constructor.
    LblInfo->setFixedSize(360, 48);
    LblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    nv->addWidget(LblInfo);
    v->addWidget(news);

    auto *voortgang = new QGroupBox(QStringLiteral("Voortgang"), this);
    voortgang->setObjectName(QStringLiteral("GroupBox2"));
    auto *pv = new QVBoxLayout(voortgang);
    FileProgressBar = new QProgressBar(voortgang);
    FileProgressBar->setObjectName(QStringLiteral("FileProgressBar"));
    FileProgressBar->setAccessibleName(QStringLiteral("Voortgang van het bestand"));
    OrderProgressBar = new QProgressBar(voortgang);
    OrderProgressBar->setObjectName(QStringLiteral("OrderProgressBar"));
    OrderProgressBar->setAccessibleName(QStringLiteral("Voortgang van de order"));
    // Both bars run 0 to 100, and QProgressBar ignores a value outside that range.
    for (QProgressBar *b : {FileProgressBar, OrderProgressBar}) {
        b->setRange(0, 100);
        pv->addWidget(b);
    }
    StTxtInfo = valueLabel(QStringLiteral("Klik op 'Start'..."), "StTxtInfo", voortgang);
    StTxtInfo->setFrameShape(QFrame::Panel);
    StTxtInfo->setFrameShadow(QFrame::Sunken);
    pv->addWidget(StTxtInfo);
    v->addWidget(voortgang);

    BtnStart = dialogkit::Button(QStringLiteral("&Start"), "BtnStart", this, true);
    BtnAnnuleren = dialogkit::Button(QStringLiteral("&Annuleren"), "BtnAnnuleren", this);
    v->addLayout(dialogkit::RightAlignedRow({BtnStart, BtnAnnuleren}));
    connect(BtnStart, &QPushButton::clicked, this, &TVerzendenDlg::BtnStartClick);
    connect(BtnAnnuleren, &QPushButton::clicked, this, &TVerzendenDlg::BtnAnnulerenClick);
    adjustSize();
    // The size hint is taken after adjustSize, so the dialog is frozen at its laid-out size.
    setFixedSize(sizeHint());
}

TVerzendenDlg::~TVerzendenDlg()
{
    // The dialog lives as long as the program; an upload still running at the end is told
    // to stop and given a moment to leave its network calls.
    if (TUploadThread *t = m_thread) {
        // Set before stopping so that UploadDone, flushed below, skips the update command and
        // done().
        m_closing = true;
        t->RequestStop();
        if (m_connection)
            m_connection->AbortConnection();
        // Waits at most five seconds; a thread still running after that is not waited for any
        // longer.
        t->wait(5000);
        // The thread's end handler is posted to this thread and calls back into this dialog:
        // run it now, while the dialog still exists.
        QCoreApplication::sendPostedEvents(t);
    }
    // The thread object uses the connection until it is deleted; that must not wait for an
    // event loop that runs after the connection is gone.
    if (m_lastThread)
        QCoreApplication::sendPostedEvents(m_lastThread, QEvent::DeferredDelete);
}

void TVerzendenDlg::Prepare(const QList<TOrderItem> &order, const QString &localVersion, const QString &dataDir,
                            uint16_t uploadSpeed, const TKlantGegevens &customer, const TPenFFile &catalogue,
                            TDM &connection)
{
    setWindowTitle(QStringLiteral("Verzenden"));
    LblLokaal->setText(localVersion);
    // A fresh TUploadOrder, so nothing from an earlier order, such as its Customer, carries over.
    m_order = TUploadOrder{};
    m_order.Items.assign(order.begin(), order.end());
    m_order.Catalogue = &catalogue;
    m_order.LocalVersion = localVersion;
    m_order.UploadSpeed = uploadSpeed;
    // Recorded with its full path, so the record finds it from wherever the program starts.
    m_order.OrderFile = m_orderFile.isEmpty() ? QString() : QFileInfo(m_orderFile).absoluteFilePath();
    m_customer = customer;
    m_dataDir = dataDir;
    m_connection = &connection;

    // Prints and bytes are summed over every row; the value only over rows with a price.
    qint64 prints = 0;
    qint64 size = 0;
    TCurrency value;
    for (const TOrderItem &it : order) {
        prints += it.Aantal;
        size += it.Grootte;
        // A row without a price (a format the catalogue does not know) carries the marker
        // -1,00 per print: it counts for nothing, as in the order value of the status bar.
        if (!(it.Prijs < TCurrency()))
            value += it.Prijs;
    }
    LblFotoAantal->setText(QString::number(prints));
    // Bytes go to whole kilobytes, e.g. 2,560,000 bytes shows as "2500 kB".
    LblTotaleGrootte->setText(QStringLiteral("%1 kB").arg(Round(double(size) / 1024.0)));
    // A zero speed would divide by zero, so the time is reported as unknown.
    if (uploadSpeed == 0) {
        LblUploadTijd->setText(QStringLiteral("onbekend (hh:mm:ss)"));
    } else {
        // The formula treats uploadSpeed as kilobits per second: 2500 kB at 512 gives 2500 / 64 =
        // 39.06, rounded to 39 s. The split below turns 3723 s into h = 1, m = 2, s = 3, shown as
        // "01:02:03".
        qint64 seconds = Round((double(size) / 1024.0) / (double(uploadSpeed) / 8.0));
        const qint64 h = seconds / 3600;
        seconds -= h * 3600;
        const qint64 m = seconds / 60;
        seconds -= m * 60;
        LblUploadTijd->setText(QStringLiteral("%1:%2:%3 (hh:mm:ss)")
                                   .arg(h, 2, 10, QLatin1Char('0'))
                                   .arg(m, 2, 10, QLatin1Char('0'))
                                   .arg(seconds, 2, 10, QLatin1Char('0')));
    }
    LblOrderWaarde->setText(money::formatMoney(value) + QStringLiteral(" (exclusief evt. porto)"));
    FileProgressBar->setValue(0);
    OrderProgressBar->setValue(0);
    // Closing the dialog without a finished upload thus reports Rejected.
    setResult(QDialog::Rejected);
}

int TVerzendenDlg::Execute(const QList<TOrderItem> &order, const QString &localVersion, const QString &dataDir,
                           uint16_t uploadSpeed, const TKlantGegevens &customer, const TPenFFile &catalogue,
                           TDM &connection)
{
    Prepare(order, localVersion, dataDir, uploadSpeed, customer, catalogue, connection);
    dialogkit::CentreOnScreen(this);
    return TModal::Run(*this);
}

void TVerzendenDlg::BtnStartClick()
{
    // Only one upload at a time; a null connection means Prepare never ran.
    if (m_thread || !m_connection)
        return;
    setWindowTitle(QStringLiteral("Verzenden"));
    // If the customer declines the confirmation, nothing starts and the dialog stays open.
    if (m_confirmation.Execute(m_customer) != QDialog::Accepted)
        return;
    // The customer goes into the order only once confirmed.
    m_order.Customer = m_customer;
    m_thread = TUploadThread::Start(m_dataDir, m_order, *m_connection, *this);
    // m_thread is cleared by UploadDone, but the QPointer keeps following the thread object until
    // it is deleted, which the destructor relies on.
    m_lastThread = m_thread;
}

void TVerzendenDlg::BtnAnnulerenClick()
{
    // With no upload running, Annuleren simply closes the dialog.
    if (!m_thread) {
        done(QDialog::Rejected);
        return;
    }
    if (!TMessageBox::yesNo(this, QStringLiteral("Weet u zeker dat u het verzenden wilt annuleren?")))
        return;
    // Checked again because the question runs a nested event loop, during which UploadDone may
    // have cleared m_thread.
    if (m_thread) {
        m_thread->RequestStop();
        m_connection->AbortConnection();
    }
    // The dialog stays open; the user leaves it with Annuleren once UploadDone has cleared
    // m_thread. "\r" breaks the line.
    TMessageBox::message(this, QStringLiteral("Het verzenden van de order is geannuleerd.\rKlik op Annuleren om het "
                                              "venster te verlaten."));
}

void TVerzendenDlg::reject()
{
    // Escape goes the way of Annuleren: while an upload runs it asks first.
    BtnAnnulerenClick();
}

// From the dialog's own thread fn runs directly, since a blocking queued call to one's own thread
// would deadlock. From any other thread the caller blocks until the window thread has run fn, so
// the lambdas' by-reference captures still point at live arguments.
template <typename Fn>
auto TVerzendenDlg::onWindowThread(Fn fn) -> decltype(fn())
{
    if (QThread::currentThread() == thread())
        return fn();
    if constexpr (std::is_void_v<decltype(fn())>) {
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
    } else {
        // Default-constructed first, then filled in by the queued lambda before invokeMethod
        // returns.
        decltype(fn()) result{};
        QMetaObject::invokeMethod(this, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

void TVerzendenDlg::ShowMsg(const QString &text)
{
    onWindowThread([&] { TMessageBox::message(this, text); });
}

// The mb* bit set maps to Qt buttons one by one, e.g. mbYes | mbNo gives Yes | No. The clicked
// button is mapped back with toModalResult.
int TVerzendenDlg::AskMsg(const QString &text, TMsgType type, unsigned buttons, int defaultButton)
{
    return onWindowThread([&] {
        QMessageBox::StandardButtons b;
        if (buttons & mbOK)
            b |= QMessageBox::Ok;
        if (buttons & mbCancel)
            b |= QMessageBox::Cancel;
        if (buttons & mbRetry)
            b |= QMessageBox::Retry;
        if (buttons & mbYes)
            b |= QMessageBox::Yes;
        if (buttons & mbNo)
            b |= QMessageBox::No;
        // Only Confirmation gets the question icon; every other type is shown as information.
        const auto icon = type == TMsgType::Confirmation ? QMessageBox::Question : QMessageBox::Information;
        return toModalResult(TMessageBox::show(this, icon, text, b, toButton(defaultButton)));
    });
}

// The rows are not shown; only Agreed counts as mrYes, every other answer as mrNo.
int TVerzendenDlg::ConfirmCalculation(const QString &text, const std::vector<TCalculationRow> &)
{
    return onWindowThread([&] {
        return m_calculation.Execute(text) == TConfirmCalculationDlg::Agreed ? int(mrYes) : int(mrNo);
    });
}

void TVerzendenDlg::ShowNews(const QString &news)
{
    onWindowThread([&] { LblInfo->setText(news); });
}
void TVerzendenDlg::ShowServerVersion(const QString &version)
{
    onWindowThread([&] { LblServer->setText(version); });
}
void TVerzendenDlg::ShowOrderValue(const QString &text)
{
    onWindowThread([&] { LblOrderWaarde->setText(text); });
}
void TVerzendenDlg::ShowSizeAndTime(const QString &size, const QString &time)
{
    onWindowThread([&] {
        LblTotaleGrootte->setText(size);
        LblUploadTijd->setText(time);
    });
}
void TVerzendenDlg::ShowOrderProgress(int position)
{
    onWindowThread([&] { OrderProgressBar->setValue(position); });
}
void TVerzendenDlg::ShowInfoText(const QString &text)
{
    onWindowThread([&] { StTxtInfo->setText(text); });
}
void TVerzendenDlg::ShowFileProgress(int position)
{
    onWindowThread([&] { FileProgressBar->setValue(position); });
}
void TVerzendenDlg::SetStartEnabled(bool enabled)
{
    onWindowThread([&] { BtnStart->setEnabled(enabled); });
}
void TVerzendenDlg::SetProgress(int position, const QString &text, const QString &caption)
{
    onWindowThread([&] { m_progress.SetProgress(position, text, caption); });
}
void TVerzendenDlg::HideProgress()
{
    onWindowThread([&] { m_progress.Hide(); });
}
void TVerzendenDlg::CloseDialog(int modalResult)
{
    // Only mrOk accepts the dialog; every other result rejects it.
    onWindowThread([&] { done(modalResult == mrOk ? QDialog::Accepted : QDialog::Rejected); });
}

void TVerzendenDlg::UploadDone(bool runUpdate)
{
    onWindowThread([&] {
        // Clearing m_thread makes Uploading false and lets Start begin a new upload.
        m_thread = nullptr;
        StTxtInfo->setText(QStringLiteral("Klik op 'Annuleren'..."));
        BtnStart->setEnabled(true);
        // During destruction the update command and done() are skipped.
        if (runUpdate && !m_closing) {
            // The result is set and pending events are handled before the update command runs,
            // which then closes the dialog as rejected.
            setResult(QDialog::Rejected);
            QCoreApplication::processEvents();
            if (m_update)
                m_update();
            done(QDialog::Rejected);
        }
    });
}
