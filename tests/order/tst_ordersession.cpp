// The open order's rules without any window: the save question before New, Open and closing,
// the marking of changes, the choice of service and location with the replacement of formats
// a service does not offer, and the re-check of the order after a new catalogue.

#include "app/DateTime.h"
#include "app/SettingsStore.h"
#include "catalogue/UPenF.h"
#include "catalogue/UPenFWriter.h"
#include "order/TOrderModel.h"
#include "order/TOrderSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CatalogueFixture.h"
#include "JpegWriter.h"
#include "TestHooks.h"

namespace {

// Answers the session's questions from queues and records what it was told.
struct ScriptedSessionUi : ISessionUi {
    // Each operation gets this prompter through Hooks, so confirmation questions such as the one
    // before deleting rows are answered from prompter.answers and collected in prompter.questions.
    ScriptedPrompter prompter;
    // Records whether a progress display is still up; the catalogue tests check it is closed after
    // ApplyNewCatalogue, whether that succeeds or fails.
    RecordingProgress progress;
    QStringList statuses;
    QStringList messages; // messages and errors, in order
    QStringList questions;
    // Taken front first, one per AskYesNoCancel call, so a test queues exactly the answers for the
    // questions it expects.
    QList<Answer> answers;        // yes/no/cancel; empty: Cancel
    // isEmpty() || ... makes a missing answer count as OK, unlike answers, where a missing answer
    // counts as Cancel.
    QList<bool> okCancel;         // empty: OK
    QStringList saveNames;        // empty: the user cancels
    QStringList openNames;        // empty: the user cancels
    // With no scripted choice the service and location the session passed in are returned
    // unchanged, so the session keeps its own proposal.
    QList<TServiceChoice> serviceChoices; // empty: the proposal
    QList<TFormatChoice> formatChoices;   // empty: Cancelled
    QList<TFormatQuestion> formatQuestions;
    QStringList formatAsked; // the item's format each replacement question showed
    int documentChanges = 0;
    int orderReplaced = 0;

    void Status(const QString &text) override { statuses << text; }
    void StatusUpdate(const QString &text) override { statuses << text; }
    void Message(const QString &text) override { messages << text; }
    // The prefix keeps errors and plain messages in one ordered list while still letting a test
    // tell them apart, as the damaged-catalogue check does.
    void Error(const QString &text) override { messages << QStringLiteral("FOUT: ") + text; }
    Answer AskYesNoCancel(const QString &text) override
    {
        questions << text;
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    bool AskOkCancel(const QString &text) override
    {
        questions << text;
        return okCancel.isEmpty() || okCancel.takeFirst();
    }
    // Every call hands out the same prompter and progress, so what several operations ask or show
    // accumulates in one place; the third member stays default.
    TOperationHooks Hooks(bool) override { return {&prompter, &progress, {}}; }
    QString ChooseOrderToOpen() override { return openNames.isEmpty() ? QString() : openNames.takeFirst(); }
    QString ChooseSaveName(const QString &) override { return saveNames.isEmpty() ? QString() : saveNames.takeFirst(); }
    TServiceChoice ChooseServiceAndLocation(const QStringList &, const QString &service, const QString &location) override
    {
        return serviceChoices.isEmpty() ? TServiceChoice{service, location} : serviceChoices.takeFirst();
    }
    // The question and the item's current format are recorded before answering, so
    // formatAsked.size() counts how often the session asked.
    TFormatChoice ChooseFormat(const TFormatQuestion &question, const QString &current, const QString &) override
    {
        formatQuestions << question;
        formatAsked << current;
        return formatChoices.isEmpty() ? TFormatChoice{} : formatChoices.takeFirst();
    }
    void DocumentChanged() override { ++documentChanges; }
    void ListsChanged() override {}
    void CatalogueChanged() override {}
    void OrderReplaced() override { ++orderReplaced; }
};

// Two formats at one location; "13 x 18" is offered without fast service only.
QByteArray catalogueBytes(bool withLarge = true, bool fastAtVeldmeer = true)
{
    // The catalogue tests build their catalogue here, write it with writeCatalogue and then let
    // the session read it.
    TPenFFile cat(QString(), datetime::encodeDate(2026, 12, 1), 3);
    auto a = MakeFormat(QStringLiteral("10 x 15"), 10, 15, true, {{1, 39}, {3, 29}});
    // Only "10 x 15" gets a fast-service price, so a switch to fast service leaves it as the only
    // format on offer.
    if (fastAtVeldmeer) {
        a->SnelPrijzen.append(TPrijsTrede{1, TCurrency::fromCents(79)});
        a->Beschikbaar[0] = 1;
    }
    cat.AddFormat(std::move(a));
    // withLarge = false drops "13 x 18", standing for a new catalogue in which the lab no longer
    // offers it.
    if (withLarge)
        cat.AddFormat(MakeFormat(QStringLiteral("13 x 18"), 13, 18, true, {{1, 59}}));
    cat.AddFormat(MakeFormat(QStringLiteral("20 x 30"), 20, 30, true, {{1, 199}}));
    // Index 0 makes "10 x 15" the catalogue's default format.
    cat.SetDefaultFormat(0);
    cat.AddLocation(QString(), QStringLiteral("Veldmeer"));
    cat.AddLocation(QString(), QStringLiteral("Amstelrade"));
    return penfwriter::Write(cat, 2);
}

} // namespace

class TestOrderSession : public QObject {
    Q_OBJECT
private slots:
    void init();

    void startUpTellsWhatIsMissing();
    void saveQuestionBeforeNew_data();
    void saveQuestionBeforeNew();
    void closingAsks_data();
    void closingAsks();
    void openFailureStartsANewOrder();
    void changesOnlyWhenARowChanges();
    void serviceChoiceReplacesFormats_data();
    void serviceChoiceReplacesFormats();
    void newCatalogueReplacesVanishedFormats();
    void newCatalogueWithoutTheStandardFormatAsks();
    void recentOrdersNewestFirstWithoutMissing();

private:
    std::unique_ptr<TOrderSession> makeSession(ScriptedSessionUi &ui);
    void writeCatalogue(const QByteArray &bytes);
    QString photo(const QString &name);
    void addRows(TOrderSession &s, const QStringList &formats);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
};

// Qt Test calls init before every test function, so each test gets a fresh temporary folder;
// assigning the new unique_ptr deletes the previous folder.
void TestOrderSession::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The trailing slash matters because writeCatalogue appends the file name to m_data directly.
    m_data = m_dir->filePath(QStringLiteral("data/"));
    QDir().mkpath(m_data);
}

void TestOrderSession::writeCatalogue(const QByteArray &bytes)
{
    // The session under test is expected to find the catalogue under this name in its dataFolder;
    // CatalogueExists and ApplyNewCatalogue both depend on it.
    QFile f(m_data + QStringLiteral("PenF.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The QFile closes when it goes out of scope, so the bytes are on disk before the test creates
    // or updates a session.
    f.write(bytes);
}

std::unique_ptr<TOrderSession> TestOrderSession::makeSession(ScriptedSessionUi &ui)
{
    TSessionOptions options;
    options.dataFolder = m_data;
    options.settingsFile = m_dir->filePath(QStringLiteral("settings.ini"));
    // startUpTellsWhatIsMissing checks that the session stores this value as its Host.
    options.defaultHost = QStringLiteral("127.0.0.1");
    return std::make_unique<TOrderSession>(options, ui);
}

QString TestOrderSession::photo(const QString &name)
{
    const QString p = m_dir->filePath(name);
    // The seed is the name's length, so "foto0.jpg" and "foto1.jpg" (both 9 characters) get the
    // same picture; only the file names differ.
    WriteFile(p, WriteJpeg(PhotoLikePicture(600, 400, uint32_t(name.size()))));
    return p;
}

// Rows with the given formats, one photo each, the order then unmodified.
void TestOrderSession::addRows(TOrderSession &s, const QStringList &formats)
{
    for (int i = 0; i < formats.size(); ++i) {
        // New rows take their format from the settings, so the settings are changed before each
        // AddPhotos call.
        TInstellingen settings = s.Settings();
        settings.Formaat = formats[i];
        s.SetSettings(settings);
        s.AddPhotos({photo(QStringLiteral("foto%1.jpg").arg(i))}, false);
    }
    QCOMPARE(s.Model().Count(), formats.size());
    // Clearing the flag means a test sees Modified() turn true only through its own later step.
    s.SetModified(false);
}

void TestOrderSession::startUpTellsWhatIsMissing()
{
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    // No catalogue is written first, so the session starts without one and must say so.
    QVERIFY(!s->CatalogueExists());
    const QStringList told = s->TakeStartupMessages();
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().startsWith(QStringLiteral("Er is geen informatie beschikbaar over formaten.")));
    // The startup messages are handed out once; a second take returns nothing.
    QVERIFY(s->TakeStartupMessages().isEmpty()); // told once
    // "Host" and "Port" are written at every start from what the program was given.
    QCOMPARE(s->Store().readHost(QString()), QStringLiteral("127.0.0.1"));
    // No port is set in the options, so 4000 is the value the session writes on its own.
    QCOMPARE(s->Store().readPort(), 4000);
}

void TestOrderSession::saveQuestionBeforeNew_data()
{
    using A = ISessionUi::Answer;
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveName"); // "": cancelled, "bad": into a missing folder
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("told");
    // Cancel stops New; No goes on without saving; Yes with a chosen name saves and goes on; Yes
    // with the save dialog cancelled goes on but warns that the changes are lost; Yes with a
    // failing save stops New.
    QTest::newRow("Annuleren") << int(A::Cancel) << QString() << false << false << QString();
    QTest::newRow("Nee") << int(A::No) << QString() << true << false << QString();
    QTest::newRow("Ja, opgeslagen") << int(A::Yes) << QStringLiteral("order.obn") << true << true << QString();
    QTest::newRow("Ja, opslaan geannuleerd")
        << int(A::Yes) << QString() << true << false << QStringLiteral("Bestand niet opgeslagen!\rWijzigingen gaan verloren!");
    QTest::newRow("Ja, opslaan mislukt")
        << int(A::Yes) << QStringLiteral("bad") << false << false << QStringLiteral("Opslaan van bestand mislukt!");
}

void TestOrderSession::saveQuestionBeforeNew()
{
    QFETCH(int, answer);
    QFETCH(QString, saveName);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    QFETCH(QString, told);
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    // A new session starts from an empty order, which addRows' count check depends on.
    s->NewOrder();
    addRows(*s, {QStringLiteral("10 x 15"), QStringLiteral("13 x 18")});
    // Changing a count marks the order modified, so the next NewOrder must ask the save question.
    s->SetCount({0}, 4);
    QVERIFY(s->Modified());

    ui.answers = {ISessionUi::Answer(answer)};
    QString target;
    // The folder "ontbreekt" is never created, so saving into it fails.
    if (saveName == QLatin1String("bad"))
        target = m_dir->filePath(QStringLiteral("ontbreekt/order.obn"));
    else if (!saveName.isEmpty())
        target = m_dir->filePath(saveName);
    // Without a queued name ChooseSaveName returns empty, which the session treats as the user
    // cancelling the save dialog.
    if (!target.isEmpty())
        ui.saveNames = {target};
    // Cleared so that the check on told only sees messages from this NewOrder call.
    ui.messages.clear();
    QCOMPARE(s->NewOrder(), goesOn);
    QCOMPARE(ui.questions.last(), QStringLiteral("Wilt u de wijzigingen opslaan?"));
    // When New is refused, both rows added earlier must still be there.
    QCOMPARE(s->Model().Count(), goesOn ? 0 : 2);
    QCOMPARE(s->Modified(), !goesOn);
    // For Cancel and No the target is empty and QFile::exists returns false, which matches saved =
    // false.
    QCOMPARE(QFile::exists(target), saved);
    if (!told.isEmpty())
        QVERIFY2(ui.messages.contains(told), qPrintable(ui.messages.join(QLatin1Char('|'))));
    if (!goesOn)
        QCOMPARE(s->Model().Item(0).Aantal, uint16_t(4)); // nothing lost
}

void TestOrderSession::closingAsks_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<QString>("question");
    using A = ISessionUi::Answer;
    const QString save = QStringLiteral("Wilt u de wijzigingen opslaan?");
    const QString sure = QStringLiteral("Weet u zeker dat u af wilt sluiten?");
    QTest::newRow("gewijzigd, Nee") << true << int(A::No) << true << save;
    QTest::newRow("gewijzigd, Annuleren") << true << int(A::Cancel) << false << save;
    QTest::newRow("gewijzigd, Ja, opslaan mislukt") << true << int(A::Yes) << false << save;
    QTest::newRow("ongewijzigd, OK") << false << int(A::Yes) << true << sure;
    QTest::newRow("ongewijzigd, Annuleren") << false << int(A::Cancel) << false << sure;
}

void TestOrderSession::closingAsks()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, mayClose);
    QFETCH(QString, question);
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    s->NewOrder();
    addRows(*s, {QStringLiteral("10 x 15")});
    s->SetModified(modified);
    ui.answers = {ISessionUi::Answer(answer)};
    // The single scripted answer is mapped onto both question kinds, so each row works whichever
    // question the session asks.
    ui.okCancel = {answer != int(ISessionUi::Answer::Cancel)};
    // Every save in this test fails, so the Yes row covers only the failing save.
    ui.saveNames = {m_dir->filePath(QStringLiteral("ontbreekt/order.obn"))};
    QCOMPARE(s->MayClose(), mayClose);
    // The last question shows which of the two questions the session chose for the modified state.
    QCOMPARE(ui.questions.last(), question);
}

void TestOrderSession::openFailureStartsANewOrder()
{
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    s->NewOrder();
    addRows(*s, {QStringLiteral("10 x 15")});
    const QString broken = m_dir->filePath(QStringLiteral("kapot.obn"));
    // The content is not a valid order file, so opening it must fail.
    WriteFile(broken, QByteArray("geen order"));
    // A failed open leaves an empty, unnamed, unmodified order, and the broken file is not added
    // to the recent list.
    s->OpenOrder(broken);
    QVERIFY(ui.messages.contains(QStringLiteral("Het bestand kan niet geladen worden!")));
    QCOMPARE(s->Model().Count(), 0);
    QVERIFY(!s->HasFile());
    QVERIFY(!s->Modified());
    QVERIFY(!s->RecentOrders().contains(broken));

    // A saved order opens with its rows, its name and unmodified.
    addRows(*s, {QStringLiteral("10 x 15"), QStringLiteral("20 x 30")});
    const QString good = m_dir->filePath(QStringLiteral("goed.obn"));
    ui.saveNames = {good};
    // SaveAs takes its file name from the queued saveNames entry.
    QVERIFY(s->SaveAs());
    s->NewOrder();
    s->OpenOrder(good);
    QCOMPARE(s->Model().Count(), 2);
    // The document name is the file's base name: "goed.obn" gives "goed".
    QCOMPARE(s->DocumentName(), QStringLiteral("goed"));
    QVERIFY(s->HasFile());
    QVERIFY(!s->Modified());
    // The export name is proposed next to the order file with the extension .txt.
    QCOMPARE(s->ProposedExportName(), m_dir->filePath(QStringLiteral("goed.txt")));
}

void TestOrderSession::changesOnlyWhenARowChanges()
{
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    s->NewOrder();
    addRows(*s, {QStringLiteral("10 x 15"), QStringLiteral("10 x 15")});
    const TOrderItem before = s->Model().Item(0);

    // Setting each field to the value it already has must not mark the order modified.
    s->SetCount({0, 1}, before.Aantal);
    s->SetFormat({0, 1}, before.Formaat);
    // The paper index is chosen to match the current Glans (Glans 1 with index 0, otherwise index
    // 1), so this call changes nothing.
    s->SetPaper({0, 1}, before.Glans == 1 ? 0 : 1);
    s->SetFinish({0, 1}, TAfwerking(before.Afwerking));
    QVERIFY(!s->Modified());

    // Only row 1 changes; row 0 keeps its count.
    s->SetCount({1}, 3);
    QVERIFY(s->Modified());
    QCOMPARE(s->Model().Item(0).Aantal, before.Aantal);
    QCOMPARE(s->Model().Item(1).Aantal, uint16_t(3));
    s->SetModified(false);
    s->SetFormat({0}, QStringLiteral("20 x 30"));
    QVERIFY(s->Modified());

    // Removing asks first; No keeps every row and the order as it was.
    s->SetModified(false);
    // The first delete is answered No and the second Yes.
    ui.prompter.answers = {false, true};
    QVERIFY(!s->DeleteRows({0, 1}));
    // The question states how many rows were selected, here 2.
    QCOMPARE(ui.prompter.questions.last(), QStringLiteral("Weet u zeker dat u 2 item(s) wilt verwijderen?"));
    QCOMPARE(s->Model().Count(), 2);
    QVERIFY(!s->Modified());
    QVERIFY(s->DeleteRows({1}));
    QCOMPARE(s->Model().Count(), 1);
    QVERIFY(s->Modified());
}

void TestOrderSession::serviceChoiceReplacesFormats_data()
{
    using F = ISessionUi::FormatAnswer;
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<int>("asked");
    // Chosen is asked once for each "13 x 18" row, twice in all; All is asked once and applies to
    // every such row; Cancelled is asked once, after which the session goes back to normal service
    // and leaves the formats alone.
    QTest::newRow("Oké, per foto") << int(F::Chosen) << true
                                   << QStringList{QStringLiteral("10 x 15"), QStringLiteral("10 x 15"), QStringLiteral("10 x 15")}
                                   << 2;
    QTest::newRow("Alles") << int(F::All) << true
                           << QStringList{QStringLiteral("10 x 15"), QStringLiteral("10 x 15"), QStringLiteral("10 x 15")}
                           << 1;
    QTest::newRow("Annuleren: terug naar de normale service")
        << int(F::Cancelled) << false
        << QStringList{QStringLiteral("13 x 18"), QStringLiteral("10 x 15"), QStringLiteral("13 x 18")} << 1;
}

void TestOrderSession::serviceChoiceReplacesFormats()
{
    QFETCH(int, answer);
    QFETCH(bool, fast);
    QFETCH(QStringList, formats);
    QFETCH(int, asked);
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    // When the new order is made, this choice keeps normal service at Veldmeer.
    ui.serviceChoices = {{QStringLiteral("Normale service"), QStringLiteral("Veldmeer")}};
    s->NewOrder();
    QCOMPARE(s->Services().size(), 2);
    QVERIFY(!s->FastService());
    QCOMPARE(s->PickupLocation(), QStringLiteral("Veldmeer"));
    addRows(*s, {QStringLiteral("13 x 18"), QStringLiteral("10 x 15"), QStringLiteral("13 x 18")});

    // Only "10 x 15" is printed with fast service at Veldmeer.
    ui.formatChoices = {{ISessionUi::FormatAnswer(answer), QStringLiteral("10 x 15")},
                        {ISessionUi::FormatAnswer(answer), QStringLiteral("10 x 15")}};
    s->SelectService(1);
    QCOMPARE(s->FastService(), fast);
    QCOMPARE(s->ServiceIndex(), fast ? 1 : 0);
    QCOMPARE(s->Customer().Snelservice, fast);
    QCOMPARE(ui.formatAsked.size(), asked);
    QCOMPARE(ui.formatQuestions.first().caption, QStringLiteral("Formaat is niet beschikbaar"));
    QCOMPARE(ui.formatQuestions.first().formats, QStringList{QStringLiteral("10 x 15")});
    QStringList now;
    for (const TOrderItem &item : s->Model().Items())
        now << item.Formaat;
    QCOMPARE(now, formats);
    QCOMPARE(s->FormatsOnOffer(), fast ? QStringList{QStringLiteral("10 x 15")} : s->FormatsOnOffer());
}

void TestOrderSession::newCatalogueReplacesVanishedFormats()
{
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    s->NewOrder();
    addRows(*s, {QStringLiteral("13 x 18"), QStringLiteral("10 x 15"), QStringLiteral("13 x 18")});
    TInstellingen settings = s->Settings();
    // With the standard format still on offer in the new catalogue, only the rows are asked about,
    // not the standard format.
    settings.Formaat = QStringLiteral("10 x 15"); // the standard format stays on offer
    s->SetSettings(settings);
    // The total is taken before the catalogue changes, so the repricing can be checked afterwards.
    const double pricedBefore = s->Model().Total().toDouble();

    // The lab drops "13 x 18": every row that had it gets the one answer given with
    // "Allemaal", is rated for its new size, and the order is priced again.
    writeCatalogue(catalogueBytes(false));
    // One All answer replaces "13 x 18" in both rows that had it.
    ui.formatChoices = {{ISessionUi::FormatAnswer::All, QStringLiteral("20 x 30")}};
    s->ApplyNewCatalogue();
    // One question was asked, and it showed the format that vanished.
    QCOMPARE(ui.formatAsked, QStringList{QStringLiteral("13 x 18")});
    QCOMPARE(ui.formatQuestions.first().caption, QStringLiteral("Kiekjesbode - Kies een nieuw formaat"));
    QStringList now;
    for (const TOrderItem &item : s->Model().Items())
        now << item.Formaat;
    QCOMPARE(now, (QStringList{QStringLiteral("20 x 30"), QStringLiteral("10 x 15"), QStringLiteral("20 x 30")}));
    QVERIFY(s->Model().Item(0).Kwaliteit != QualityUnknown);
    QVERIFY(s->Model().Total().toDouble() != pricedBefore);
    // The progress display must be closed once the new catalogue has been applied.
    QVERIFY(!ui.progress.showing);
    QCOMPARE(ui.statuses.last(), QStringLiteral("Voltooid"));
    QCOMPARE(s->CatalogueFormats(), (QStringList{QStringLiteral("10 x 15"), QStringLiteral("20 x 30")}));
}

void TestOrderSession::newCatalogueWithoutTheStandardFormatAsks()
{
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    // No NewOrder and no rows, so the only question left is the one for the standard format.
    TInstellingen settings = s->Settings();
    settings.Formaat = QStringLiteral("13 x 18");
    s->SetSettings(settings);
    writeCatalogue(catalogueBytes(false));
    ui.formatChoices = {{ISessionUi::FormatAnswer::Chosen, QStringLiteral("20 x 30")}};
    s->ApplyNewCatalogue();
    QCOMPARE(ui.formatQuestions.size(), 1);
    QCOMPARE(ui.formatQuestions.first().caption, QStringLiteral("Kiekjesbode - Kies een nieuw standaardformaat"));
    QCOMPARE(s->Settings().Formaat, QStringLiteral("20 x 30"));

    // A damaged download keeps the order and says why.
    writeCatalogue(QByteArray("kapot"));
    ui.messages.clear();
    s->ApplyNewCatalogue();
    // Exactly one message is given, and it is an error.
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY(ui.messages.first().startsWith(QStringLiteral("FOUT: ")));
    QVERIFY(!ui.progress.showing);
}

void TestOrderSession::recentOrdersNewestFirstWithoutMissing()
{
    writeCatalogue(catalogueBytes());
    ScriptedSessionUi ui;
    auto s = makeSession(ui);
    s->NewOrder();
    addRows(*s, {QStringLiteral("10 x 15")});
    QStringList saved;
    // Two more saves than the recent list holds, so the oldest ones must drop off.
    for (int i = 0; i < TSettingsStore::RecentOrderCount + 2; ++i) {
        // Prepending keeps saved newest first, the order RecentOrders returns.
        saved.prepend(m_dir->filePath(QStringLiteral("order%1.obn").arg(i)));
        ui.saveNames = {saved.first()};
        QVERIFY(s->SaveAs());
    }
    // Only the newest RecentOrderCount names remain; the two oldest are gone.
    QCOMPARE(s->RecentOrders(), saved.mid(0, TSettingsStore::RecentOrderCount));
    QFile::remove(saved.at(1));
    // saved.at(1) was deleted from disk, so pruning removes it while the newest entry stays first.
    s->PruneRecentOrders();
    QVERIFY(!s->RecentOrders().contains(saved.at(1)));
    QCOMPARE(s->RecentOrders().first(), saved.first());
}

QTEST_MAIN(TestOrderSession)
#include "tst_ordersession.moc"
