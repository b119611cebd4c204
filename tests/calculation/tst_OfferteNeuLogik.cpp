// The new-object wizard's logic on real files: the template list from the
// own database, template files, the web service (webservice.py), its cache
// and the resource file; the page rules; the finish checked with sqlite3,
// and failures that leave the database and the temporary folder as they were.
#include "OfferteNeuFixture.h"
#include "tests/database/RoomBookFigures.h"

#include "calculation/uVorlagenDateien.h"
#include "database/uBasePersonBL.h"
#include "database/uBaseRecordBusinessLogic.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwOptions.h"
#include "platform/rtl/rtlDateTime.h"

#include <QTest>

using namespace OfferteNeuTest;

namespace {

// An endpoint used wherever the web service must be unreachable.
const QString kDown = QStringLiteral("http://127.0.0.1:1/");

// Reads an option of the current registry layer. Category 7 keys 1, 2 and 3 hold the stored hourly
// rate, the Richtleistungen flag and the Kontrollreinigung flag, as RateAndOptions and Finish
// show.
TbfwOptionValue *UserOption(int ACategory, int AKey)
{
  return bfwApplication().Options().RegistryCurrent()->GetOption(ACategory, AKey);
}

// The row counts of the tables a new object writes.
QString Counts(const QString &AFile)
{
  // One line such as "3/3/5/20". Comparing it before and after a finish shows whether any row of
  // these four tables was written or left behind.
  return Sqlite3(AFile, QStringLiteral("SELECT (SELECT COUNT(*) FROM tObjekt) || '/' || "
                                       "(SELECT COUNT(*) FROM tObjektVertrag) || '/' || "
                                       "(SELECT COUNT(*) FROM tObjektDispositionsplan) || '/' || "
                                       "(SELECT COUNT(*) FROM tArbeitsposition);"));
}

// A number column with one decimal, "NULL" for Null.
QString OneDecimal(const char *AColumn)
{
  // The column goes into both placeholders, so 80 reads "80.0" and a null reads the text NULL
  // rather than an empty field.
  return QStringLiteral("CASE WHEN %1 IS NULL THEN 'NULL' ELSE printf('%.1f', %1) END").arg(QLatin1String(AColumn));
}

} // namespace

class OfferteNeuLogik : public QObject
{
  Q_OBJECT

  TWebServiceFixture FWeb;
  // The folder the local web service serves lists and documents from.
  QString FDocs;
  // The database copy opened by init for the current test; CalculatedQuoteAsTemplate replaces it
  // with its own.
  QString FFile;
  QString FTemplateFile;
  QString FResourceFile;
  TbfwSQLiteDataModule FData;
  TbfwRecordingMessageHandler *FMessages = nullptr;
  // Counter shared by database copies, cache folders and list caches, so no two runs share a name.
  int FRuns = 0;

  // A logic on the open database; its caches in a fresh folder unless ACache.
  std::unique_ptr<TOfferteNeuLogik> NewLogik(const QString &ACache = QString())
  {
    auto L = std::make_unique<TOfferteNeuLogik>(FData, false);
    // A fresh cache folder per logic keeps lists loaded by earlier tests out. ListLoading passes
    // one name twice to share a cache between two logics.
    UseCache(*L, ACache.isEmpty() ? QStringLiteral("cache-%1").arg(++FRuns) : ACache);
    // The file list starts empty; a test that wants template files sets it before loading.
    L->VorlagenDateien.clear();
    return L;
  }

  // Makes the row of type AType and caption ACaption current.
  static bool Choose(TOfferteNeuLogik &L, int AType, const QString &ACaption = QString())
  {
    // Stops at the first row with the type and, if given, the caption, leaving it current. With no
    // match it returns false with the cursor at the end.
    TMemTable &Q = L.qVorlagen();
    for (Q.First(); !Q.Eof(); Q.Next())
      if (Q.FieldByName(QStringLiteral("FkTyp")).AsInteger() == AType &&
          (ACaption.isEmpty() || Q.FieldByName(QStringLiteral("Name")).AsString() == ACaption))
        return true;
    return false;
  }

private Q_SLOTS:
  void initTestCase()
  {
    FDocs = TraloTest::SandboxFolder(QStringLiteral("offerteneu-docs"));
    // Three template databases for the web documents: one with a contract, a tutorial and one
    // without any contract.
    const QString Web = TemplateDatabase(QStringLiteral("web.qldb"), OneContract(QStringLiteral("Webstrasse 5"), 5, "61"));
    const QString Tutorial = TemplateDatabase(QStringLiteral("tutorial.qldb"), OneContract(QStringLiteral("Übungsweg 7"), 7));
    const QString Empty = TemplateDatabase(QStringLiteral("leer.qldb"), QString());
    QVERIFY(!Web.isEmpty() && !Tutorial.isEmpty() && !Empty.isEmpty());
    // One list per category, each with one entry. The tutorial's "keine" is the KB value that is
    // not a number.
    QVERIFY(TraloTest::WriteFile(FDocs + QStringLiteral("/list-%1-2055.xml").arg(TOfferteNeuLogik::KategorieV2),
                                 ListXml({{kWebGid, QStringLiteral("Web Büro"), QStringLiteral("3"), QStringLiteral("77")}})));
    QVERIFY(TraloTest::WriteFile(FDocs + QStringLiteral("/list-%1-2055.xml").arg(TOfferteNeuLogik::KategorieSanbrio),
                                 ListXml({{kSanbrioGid, QStringLiteral("Partner Vorlage"), QStringLiteral("1"), QStringLiteral("5")}})));
    QVERIFY(TraloTest::WriteFile(FDocs + QStringLiteral("/list-%1-2055.xml").arg(TOfferteNeuLogik::KategorieTutorials),
                                 ListXml({{kTutorialGid, QStringLiteral("Übung 1"), QStringLiteral("2"), QStringLiteral("keine")}})));
    // The last five documents are broken on purpose; each serves one row of Failures.
    QVERIFY(ServeDocument(FDocs, kWebGid, TransferBytes(Web)));
    QVERIFY(ServeDocument(FDocs, kTutorialGid, TransferBytes(Tutorial)));
    QVERIFY(ServeDocument(FDocs, kSanbrioGid, TransferBytes(Web)));
    QVERIFY(ServeDocument(FDocs, QStringLiteral("kein-transfer"), "nur Text, keine Transferdatei"));
    QVERIFY(ServeDocument(FDocs, QStringLiteral("falscher-typ"), TransferBytes(Web, QStringLiteral("etwas-anderes"))));
    QVERIFY(ServeDocument(FDocs, QStringLiteral("andere-version"), TransferBytes(Web, TTransfer::DataType, QStringLiteral("3.0"))));
    QVERIFY(ServeDocument(FDocs, QStringLiteral("ohne-datenbank"), TransferBytes(Web, TTransfer::DataType, TTransfer::DataVersion, false)));
    QVERIFY(ServeDocument(FDocs, QStringLiteral("ohne-vertrag"), TransferBytes(Empty)));
    QVERIFY(FWeb.Start(FDocs));

    // Template files: one with two calculations, one of a newer version.
    FTemplateFile = TemplateDatabase(QStringLiteral("Vorlagen Datei.qlte"),
                                     OneContract(QStringLiteral("Dateistrasse 1"), 3, "48") +
                                         OneContract(QStringLiteral("Dateistrasse 2"), 4));
    QVERIFY(!FTemplateFile.isEmpty());
    // Version 23 makes this file newer than the program. ListLoading expects it to be left out,
    // and Failures expects it to fail.
    const QString Newer = TemplateDatabase(QStringLiteral("Neuer.qlte"), OneContract(QStringLiteral("Neu 1"), 3) +
                                                                            QStringLiteral("UPDATE pmxFileInfo SET fiiDBVersion = 23;"));
    QVERIFY(!Newer.isEmpty());

    // The resource file with the shipped offline template.
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("offerteneu-qres"));
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/titel.txt"), "Offline Büro"));
    // The category 5 entry with its SQL file yields the offline row 41. The second entry, of
    // category 1 and without SQL, adds no row in any expected list.
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/manifest.ini"),
                                 QStringLiteral("[%1]\nresCategory=5\nresDataText=titel.txt\nresDataFileSQL=%2\n"
                                                "[{C97F7FA8-B857-4BC0-B557-6884DE418814}]\nresCategory=1\nresDataText=titel.txt\n")
                                     .arg(kOfflineGid, TraloTest::Path(TRALO_SOURCE_DIR "/resources/templates/offline.sql"))
                                     .toUtf8()));
    FResourceFile = Dir + QStringLiteral("/Tralo.qres");
    // Packs the manifest into the resource file; the tool must exit with 0.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_QRES_BUILD), {Dir + QStringLiteral("/manifest.ini"), FResourceFile}), 0);
    // A fixed clock makes the values derived from the time, such as the contract number checked in
    // Finish, the same on every run.
    TBaseRecordBusinessLogic::SetClock([] { return EncodeDate(2026, 12, 14) + EncodeTime(9, 30, 0, 0); });
  }

  void cleanupTestCase()
  {
    // Undoes the endpoint and the clock for the tests after this class.
    SetEndpoint(QString());
    TBaseRecordBusinessLogic::SetClock({});
  }

  void init()
  {
    // Each test gets its own database copy with the new-object fixture, so writes never carry
    // over.
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("offen-%1.qldb").arg(++FRuns));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    QCOMPARE(SQLiteTest::LoadFixtures(FFile, {QStringLiteral("new-object.sql")}), QString());
    // Set again for each test because some tests switch to kDown.
    SetEndpoint(FWeb.BaseURL(QStringLiteral("docs")));
    for (int k : {1, 2, 3})
      UserOption(7, k)->SetValue(QVariant());
    FMessages = new TbfwRecordingMessageHandler;
    // Every question is answered with OK, and each one is recorded for the checks.
    FMessages->DefaultAnswer.Result = mrOk;
  }

  void cleanup()
  {
    // The security hook captures test locals and must not outlive the test.
    FData.OnSecurityCheck = nullptr;
    delete FMessages;
    FMessages = nullptr;
    FData.Disconnect();
  }

  void ListLoading_data()
  {
    // "cache" loads once with the server up into a shared cache, then takes the server down.
    QTest::addColumn<QString>("server"); // up, cache (down after a load), down
    QTest::addColumn<bool>("resource");
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("rows");
    // In the expected dumps the first group comes expanded with its first child current, and the
    // "+" and ">" marks show this. Group 60 with its placeholder 62 is always last. The offline
    // group 40 only appears with the server down and the resource file given.
    QTest::newRow("everything") << "up" << true << true << true
                                << "+10 Eigene Vorlagen\n  >11 Vorlage Büro\n+50 Vorlagen Datei\n  51 Dateistrasse 1 - T-3\n"
                                   "  51 Dateistrasse 2 - T-4\n20 Tralo Vorlagen\n  22 Web Büro\n70 Holvar Sanbrio\n"
                                   "  71 Partner Vorlage\n30 Beispiele und Übungen\n  31 Übung 1\n"
                                   "60 Vorhandene Objekte\n  62 ";
    QTest::newRow("web only") << "up" << false << false << false
                              << "+20 Tralo Vorlagen\n  >22 Web Büro\n70 Holvar Sanbrio\n  71 Partner Vorlage\n"
                                 "30 Beispiele und Übungen\n  31 Übung 1\n60 Vorhandene Objekte\n  62 ";
    QTest::newRow("file, no own") << "up" << false << true << false
                                  << "+50 Vorlagen Datei\n  >51 Dateistrasse 1 - T-3\n  51 Dateistrasse 2 - T-4\n20 Tralo Vorlagen\n"
                                     "  22 Web Büro\n70 Holvar Sanbrio\n  71 Partner Vorlage\n30 Beispiele und Übungen\n"
                                     "  31 Übung 1\n60 Vorhandene Objekte\n  62 ";
    QTest::newRow("down, offline") << "down" << true << false << false
                                   << "+40 Offline Vorlagen\n  >41 Offline Büro\n60 Vorhandene Objekte\n  62 ";
    QTest::newRow("down, offline behind own") << "down" << true << false << true
                                              << "+10 Eigene Vorlagen\n  >11 Vorlage Büro\n40 Offline Vorlagen\n"
                                                 "  41 Offline Büro\n60 Vorhandene Objekte\n  62 ";
    QTest::newRow("down, nothing") << "down" << false << false << false << "60 Vorhandene Objekte\n  >62 ";
    QTest::newRow("down with cache") << "cache" << true << false << false
                                     << "+20 Tralo Vorlagen\n  >22 Web Büro\n70 Holvar Sanbrio\n  71 Partner Vorlage\n"
                                        "30 Beispiele und Übungen\n  31 Übung 1\n60 Vorhandene Objekte\n  62 ";
  }
  void ListLoading()
  {
    QFETCH(QString, server);
    QFETCH(bool, resource);
    QFETCH(bool, files);
    QFETCH(bool, own);
    QFETCH(QString, rows);
    // Own templates are objects of kind -1. Turning them into kind 1 leaves the own group out.
    if (!own)
      QCOMPARE(Sqlite3(FFile, QStringLiteral("UPDATE tObjekt SET FkObjektart = 1 WHERE FkObjektart = -1;")), QString());
    const QString Cache = QStringLiteral("cache-list-%1").arg(++FRuns);
    // The first logic fills the shared cache while the server is still up.
    if (server == QLatin1String("cache")) {
      auto First = NewLogik(Cache);
      First->LoadVorlagen();
    }
    if (server != QLatin1String("up"))
      SetEndpoint(kDown);
    TbfwAppResourceFile Res(FResourceFile, false, true);
    QVERIFY(Res.Active());
    auto L = NewLogik(Cache);
    if (resource)
      L->ResourceFile = &Res;
    if (files)
      L->VorlagenDateien = {FTemplateFile, TraloTest::SandboxFolder(kFolder) + QStringLiteral("/Neuer.qlte"),
                            QStringLiteral("/gibt/es/nicht.qlte")};
    L->LoadVorlagen();
    QCOMPARE(Dump(*L), rows);
    // Loading must leave no category filter on the shared resource file.
    QCOMPARE(Res.CategoryFilter(), 0);
    // Loaded once: a second call changes nothing.
    L->LoadVorlagen();
    QCOMPARE(Dump(*L), rows);
    // Neither a password nor a newer file asked anything.
    QCOMPARE(FMessages->Questions.size(), 0);
  }

  void RowFields_data()
  {
    QTest::addColumn<int>("type");
    // Only the first line of the options is compared. A null rate compares as an empty field.
    QTest::addColumn<QString>("fields"); // Version|Anbieter|Document|KB|Stundensatz|Options
    QTest::newRow("own template") << 11 << "V2|Müller Reinigungen AG|22|0|55.5|richtleistungenberechnen-aktiv=1";
    QTest::newRow("web") << 22 << "3.0 / 2026-11-02|Tralo|" + kWebGid + "|77||";
    QTest::newRow("tutorial, KB no number") << 31 << "2.0 / 2026-11-02|Tralo|" + kTutorialGid + "|0||";
    QTest::newRow("partner, no KB") << 71 << "1.0 / 2026-11-02|Tralo|" + kSanbrioGid + "|0||";
    // The document of a file calculation is the file path, a backslash and the part shown in the
    // row's "T-3".
    QTest::newRow("file calculation") << 51 << "9999 Vorlagenort||%FILE%\\3|0|48|";
  }
  void RowFields()
  {
    QFETCH(int, type);
    QFETCH(QString, fields);
    auto L = NewLogik();
    L->VorlagenDateien = {FTemplateFile};
    L->LoadVorlagen();
    QVERIFY(Choose(*L, type));
    TMemTable &Q = L->qVorlagen();
    const QString Options = Q.FieldByName(QStringLiteral("Options")).AsString().section(QRegularExpression("[\r\n]"), 0, 0);
    QCOMPARE(QStringList({Q.FieldByName(QStringLiteral("Version")).AsString(), Q.FieldByName(QStringLiteral("Anbieter")).AsString(),
                          Q.FieldByName(QStringLiteral("Document")).AsString(), Q.FieldByName(QStringLiteral("KB")).AsString(),
                          Q.FieldByName(QStringLiteral("Stundensatz")).IsNull() ? QString() : QString::number(Q.FieldByName(QStringLiteral("Stundensatz")).AsFloat()),
                          Options})
                 .join(QLatin1Char('|')),
             QString(fields).replace(QStringLiteral("%FILE%"), FTemplateFile));
  }

  // The existing calculations fill once, ordinary sites only.
  void ExistingCalculations()
  {
    auto L = NewLogik();
    L->LoadVorlagen();
    QVERIFY(Choose(*L, 60));
    const int Group = L->CurrentID();
    // The second expand adds nothing: the two calculations appear once, and the other site of the
    // fixture is left out.
    L->ExpandRow(Group);
    L->ExpandRow(Group);
    QVERIFY(Dump(*L).endsWith(QStringLiteral("+>60 Vorhandene Objekte\n  61 Bahnhofstrasse 1, 8001 Zürich - 240501-10\n"
                                             "  61 Zollweg 3, 3000 Bern - 240502-11")));
    // Expanding keeps the focus on the group row.
    QCOMPARE(L->FocusID, Group);
    QVERIFY(Choose(*L, 61, QStringLiteral("Bahnhofstrasse 1, 8001 Zürich - 240501-10")));
    QCOMPARE(L->qVorlagen().FieldByName(QStringLiteral("Document")).AsString(), QStringLiteral("20"));
    QCOMPARE(L->qVorlagen().FieldByName(QStringLiteral("Stundensatz")).AsFloat(), 41.5);
  }

  void PageRules_data()
  {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("none");
    QTest::addColumn<bool>("leaves");
    // Group, file and placeholder rows are no template; leaving them shows one information
    // message. With KeineVorlage set, any row may be left.
    QTest::newRow("group") << 10 << false << false;
    QTest::newRow("template file row") << 50 << false << false;
    QTest::newRow("placeholder") << 62 << false << false;
    QTest::newRow("own template") << 11 << false << true;
    QTest::newRow("file calculation") << 51 << false << true;
    QTest::newRow("group, no template") << 10 << true << true;
    QTest::newRow("placeholder, no template") << 62 << true << true;
  }
  void PageRules()
  {
    QFETCH(int, type);
    QFETCH(bool, none);
    QFETCH(bool, leaves);
    auto L = NewLogik();
    L->VorlagenDateien = {FTemplateFile};
    L->LoadVorlagen();
    QVERIFY(Choose(*L, type));
    L->KeineVorlage = none;
    QCOMPARE(L->CanLeaveVorlage(), leaves);
    QCOMPARE(FMessages->Questions.size(), leaves ? 0 : 1);
    if (!leaves) {
      QCOMPARE(FMessages->Questions.first().Content, QStringLiteral("Bitte wählen Sie eine gültige Vorlage."));
      QCOMPARE(FMessages->Questions.first().DlgType, mtInformation);
    }
  }

  void TutorialSkipsPages()
  {
    auto L = NewLogik();
    L->LoadVorlagen();
    QVERIFY(Choose(*L, 31));
    // A tutorial goes from the template page straight to the last page, and back again.
    QCOMPARE(L->NextPage(TOfferteNeuLogik::pgVorlage, true), int(TOfferteNeuLogik::pgFertig));
    QCOMPARE(L->NextPage(TOfferteNeuLogik::pgFertig, false), int(TOfferteNeuLogik::pgVorlage));
    L->KeineVorlage = true;
    // KeineVorlage overrides the tutorial row and leads to the details page.
    QCOMPARE(L->NextPage(TOfferteNeuLogik::pgVorlage, true), int(TOfferteNeuLogik::pgDetails));
    L->KeineVorlage = false;
    QVERIFY(Choose(*L, 22));
    QCOMPARE(L->NextPage(TOfferteNeuLogik::pgVorlage, true), int(TOfferteNeuLogik::pgDetails));
    // A web template goes back from the last page to the rate page, not to the template page.
    QCOMPARE(L->NextPage(TOfferteNeuLogik::pgFertig, false), int(TOfferteNeuLogik::pgStundensatz));
  }

  void DetailsAndCustomer()
  {
    auto L = NewLogik();
    // The labels and caption for an ordinary object, before any template option is set.
    TOfferteNeuLogik::TDetailsLayout D = L->PrepareDetails();
    QCOMPARE(QStringList({D.LabelAdresse, D.LabelPLZOrt, D.GroupCaption}),
             QStringList({"Adresse:", "PLZ / Ort:", "Objekt"}));
    QVERIFY(D.KundeVisible);
    QCOMPARE(L->Kunde(), 0);
    QVERIFY(!L->AnsprechpersonEnabled());

    // No customer: the list opens (the hook answers nothing) and the page stays.
    int Asked = 0;
    // The hook changes nothing, so the page cannot be left, but the list was offered once.
    L->ChooseCustomer = [&] { ++Asked; };
    QVERIFY(!L->CanLeaveDetails());
    QCOMPARE(Asked, 1);
    // A hook that picks customer 8 lets the page be left in the same call.
    L->ChooseCustomer = [&] { L->SetKunde(8); };
    QVERIFY(L->CanLeaveDetails());

    // Contacts: none -> the customer; two -> the first (by name).
    QCOMPARE(L->Ansprechperson(), 8);
    // Customer 8 has no contacts, so the list and the choice are the customer alone.
    QCOMPARE(L->Ansprechpersonen(), (std::vector<int>{8}));
    L->SetKunde(5);
    // The customer comes first, then the contacts; the default contact is 7, the first of them by
    // name.
    QCOMPARE(L->Ansprechpersonen(), (std::vector<int>{5, 7, 6}));
    QCOMPARE(L->Ansprechperson(), 7);
    L->SetKunde(0);
    QVERIFY(!L->AnsprechpersonEnabled());
    QCOMPARE(L->Ansprechperson(), 0);

    // "Neuer Kunde erfassen": a new person with the firm's salutation.
    TDataSet *Neu = L->NeuerKunde();
    QCOMPARE(Neu->State(), dsInsert);
    Neu->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neukunde AG"));
    Neu->Post();
    const int NeuID = Neu->FieldByName(QStringLiteral("PersonID")).AsInteger();
    L->SetKunde(NeuID);
    QCOMPARE(L->Ansprechperson(), NeuID);
    // The stored salutation equals the first firm salutation, so the comparison in the query
    // yields 1.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Name, FkAnrede = (%1) FROM tPerson WHERE PersonID = %2;")
                                .arg(TBLPerson::FirstFirmaAnredeSQL(sdSQLite))
                                .arg(NeuID)),
             QStringLiteral("Neukunde AG|1"));

    // As an own template, the labels name title and version, the customer box is hidden and the
    // customer becomes person 1.
    L->EigeneVorlage = true;
    D = L->PrepareDetails();
    QCOMPARE(QStringList({D.LabelAdresse, D.LabelPLZOrt, D.GroupCaption}), QStringList({"Titel:", "Version:", "Vorlage"}));
    QVERIFY(!D.KundeVisible);
    QCOMPARE(L->Kunde(), 1);
  }

  void RateAndOptions()
  {
    // Stored rate 72.5, Richtleistungen off, Kontrollreinigung on.
    UserOption(7, 1)->SetAsFloat(72.5);
    UserOption(7, 2)->SetAsBoolean(false);
    UserOption(7, 3)->SetAsBoolean(true);
    auto L = NewLogik();
    L->LoadVorlagen();
    L->KeineVorlage = true;
    L->LoadStundensatz();
    // Without a template the stored rate and flags are used.
    QCOMPARE(L->qData().FieldByName(QStringLiteral("Stundensatz")).AsFloat(), 72.5);
    QVERIFY(!L->Richtleistungen);
    QVERIFY(L->Kontrollreinigung);
    // The template's rate and options win; coming back overwrites edits.
    L->KeineVorlage = false;
    QVERIFY(Choose(*L, 11));
    L->Kontrollreinigung = false;
    // Loading again sets the flags anew, undoing the false set just before.
    L->LoadStundensatz();
    QCOMPARE(L->qData().FieldByName(QStringLiteral("Stundensatz")).AsFloat(), 55.5);
    QVERIFY(L->Richtleistungen);
    QVERIFY(L->Kontrollreinigung);
    // A web template has neither: the stored options stand.
    QVERIFY(Choose(*L, 22));
    L->LoadStundensatz();
    // A web template has no rate or options, so the stored 72.5 and the off flag return.
    QCOMPARE(L->qData().FieldByName(QStringLiteral("Stundensatz")).AsFloat(), 72.5);
    QVERIFY(!L->Richtleistungen);
  }

  void Finish_data()
  {
    QTest::addColumn<int>("type"); // 0: no template
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("method");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("site");     // customer|contact|clerk|address|town|kind|description
    // The contract's text is the wizard's "Bezeichnung" ("Büro").
    QTest::addColumn<QString>("contract"); // status|text|dispo1|floor1|rate|method|amount|hours|options
    // The hex of the options the finish stores for Richtleistungen on. The tutorial row expects no
    // options at all.
    const QString Opt = QStringLiteral("72696368746C65697374756E67656E6265726563686E656E2D616B7469763D310D0A");
    QTest::newRow("empty object") << 0 << "" << false << 0 << 80.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                  << "10|Büro|Standard|Typ 1|80.0|NULL|NULL|NULL|" + Opt;
    // Method 1 keeps the amount 2000 and derives hours 2000 / 80 = 25.0. With rate 0 the hours
    // stay null.
    QTest::newRow("empty, amount") << 0 << "" << false << 1 << 80.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                   << "10|Büro|Standard|Typ 1|80.0|1|2000.0|25.0|" + Opt;
    QTest::newRow("empty, amount, rate 0") << 0 << "" << false << 1 << 0.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                           << "10|Büro|Standard|Typ 1|0.0|1|2000.0|NULL|" + Opt;
    // Method 2 keeps 12 hours and derives the amount 12 × 80 = 960.0. With rate 0 the amount
    // becomes 0.0.
    QTest::newRow("empty, hours") << 0 << "" << false << 2 << 80.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                  << "10|Büro|Standard|Typ 1|80.0|2|960.0|12.0|" + Opt;
    QTest::newRow("empty, hours, rate 0") << 0 << "" << false << 2 << 0.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                          << "10|Büro|Standard|Typ 1|0.0|2|0.0|12.0|" + Opt;
    QTest::newRow("own template") << 11 << "" << false << 0 << 80.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                  << "10|Büro|Vorlagengruppe|Vorlagenbelag|80.0|NULL|NULL|NULL|" + Opt;
    // As an own template, customer, contact and clerk are all person 1 and the object is of kind
    // -1.
    QTest::newRow("own template as template") << 11 << "" << true << 0 << 80.0 << "1|1|1|Neue Strasse 1|8000 Zürich|-1|Büro"
                                              << "10|Büro|Vorlagengruppe|Vorlagenbelag|80.0|NULL|NULL|NULL|" + Opt;
    QTest::newRow("existing calculation") << 61 << "Zollweg 3, 3000 Bern - 240502-11" << false << 0 << 80.0
                                          << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                          << "10|Büro|NULL|NULL|80.0|NULL|NULL|NULL|" + Opt;
    QTest::newRow("template file") << 51 << "Dateistrasse 2 - T-4" << false << 0 << 80.0
                                   << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                   << "10|Büro|Vorlage 4|NULL|80.0|NULL|NULL|NULL|" + Opt;
    QTest::newRow("web template") << 22 << "" << false << 0 << 80.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                  << "10|Büro|Vorlage 5|NULL|80.0|NULL|NULL|NULL|" + Opt;
    QTest::newRow("partner template") << 71 << "" << false << 0 << 80.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                      << "10|Büro|Vorlage 5|NULL|80.0|NULL|NULL|NULL|" + Opt;
    // A tutorial brings its own site and customer 2 and ignores the details entered, the rate and
    // the method.
    QTest::newRow("tutorial") << 31 << "" << false << 0 << 80.0 << "2|2|2|Übungsweg 7|9999 Vorlagenort|1|NULL"
                              << "10|NULL|Vorlage 7|NULL|NULL|0|NULL|NULL|";
    QTest::newRow("offline template") << 41 << "" << false << 0 << 80.0 << "5|7|7|Neue Strasse 1|8000 Zürich|1|Büro"
                                      << "10|Büro|Standard|Textil|80.0|NULL|NULL|NULL|" + Opt;
  }
  void Finish()
  {
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(bool, own);
    QFETCH(int, method);
    QFETCH(double, rate);
    QFETCH(QString, site);
    QFETCH(QString, contract);
    TbfwAppResourceFile Res(FResourceFile, false, true);
    // The offline row only exists while the web service is down.
    if (type == 41)
      SetEndpoint(kDown);
    auto L = NewLogik();
    L->ResourceFile = &Res;
    L->VorlagenDateien = {FTemplateFile};
    L->LoadVorlagen();
    if (type == 61)
      L->ExpandRow([&] { Choose(*L, 60); return L->CurrentID(); }());
    if (type)
      QVERIFY(Choose(*L, type, caption));
    L->KeineVorlage = type == 0;
    L->EigeneVorlage = own;
    QVERIFY(L->CanLeaveVorlage());
    L->PrepareDetails();
    // An own template takes person 1 itself, so no customer is set.
    if (!own)
      L->SetKunde(5);
    TMemTable &D = L->qData();
    D.Edit();
    D.FieldByName(QStringLiteral("ObjektAdresse")).SetAsString(QStringLiteral("Neue Strasse 1"));
    D.FieldByName(QStringLiteral("ObjektPLZOrt")).SetAsString(QStringLiteral("8000 Zürich"));
    D.FieldByName(QStringLiteral("ObjektVertragBezeichnung")).SetAsString(QStringLiteral("Büro"));
    D.FieldByName(QStringLiteral("ObjektVertragDatum")).SetAsFloat(EncodeDate(2026, 12, 1));
    D.Post();
    // Loading the rate first, because loading it after the edit below would overwrite the rate
    // entered.
    L->LoadStundensatz();
    D.Edit();
    D.FieldByName(QStringLiteral("Stundensatz")).SetAsFloat(rate);
    D.FieldByName(QStringLiteral("Pauschalbetrag")).SetAsFloat(2000);
    D.FieldByName(QStringLiteral("Pauschalstunden")).SetAsFloat(12);
    D.Post();
    L->Richtleistungen = true;
    L->Kontrollreinigung = false;
    L->Berechnungsmethode = method;
    const QString Before = Counts(FFile);
    // 0 is success, and no question may come up on the way.
    QCOMPARE(L->Finish(), 0);
    QCOMPARE(FMessages->Questions.size(), 0);
    const int Key = L->ResultID();
    QVERIFY(Key > 0);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT o.FkVerwaltung, o.FkVerwalter, o.FkSachbearbeiter, o.Adresse, o.PLZOrt, "
                                           "o.FkObjektart, o.Objektbeschreibung FROM tObjektVertrag v JOIN tObjekt o "
                                           "ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = %1;")
                                .arg(Key)),
             site);
    // The money and hour columns go through OneDecimal, so nulls compare as NULL.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT FkStatus, ObjektvertragBeschreibung, DispoGruppe1, Belagstyp1, "
                                           "%2, FkBerechnungsmethode, %3, %4, "
                                           "hex(Bearbeitungsoptionen) FROM tObjektVertrag WHERE ObjektVertragID = %1;")
                                .arg(Key)
                                .arg(OneDecimal("StundensatzBasis"), OneDecimal("PauschalBetrag"), OneDecimal("PauschalAufwandStd")))
                 .replace(QStringLiteral("||"), QStringLiteral("|NULL|")),
             contract);
    // The summary: status lines, each followed by a blank line, ending in two.
    QVERIFY(L->Summary().size() >= 4);
    // The second summary line is the blank one after the first status line.
    QCOMPARE(L->Summary().at(1), QStringLiteral(" "));
    // Numbers from the record logic's defaults, the date as entered.
    if (type == 0)
      QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT o.ObjektNr, v.ObjektVertragNr, substr(v.OffertDatum, 1, 10) FROM "
                                             "tObjektVertrag v JOIN tObjekt o ON v.FkObjekt = o.ObjektID WHERE "
                                             "v.ObjektVertragID = %1;")
                                  .arg(Key)),
               QStringLiteral("4715|261214-09|2026-12-01"));
    else
      QVERIFY(Counts(FFile) != Before);
    // The stored options for the next time.
    QCOMPARE(UserOption(7, 1)->AsFloat(), rate);
    QVERIFY(UserOption(7, 2)->AsBoolean());
    QVERIFY(!UserOption(7, 3)->AsBoolean());
    // Every temporary entry made during the finish must be gone.
    QCOMPARE(TempEntries(), QStringList());
  }

  // A calculated quote (quote-calculated.sql, 6,240 annual minutes on its
  // own plans) as an own template or as an existing calculation: the new
  // quote calculates as its source does (roombook-bench on both), and none
  // of its rows names a row of the source.
  void CalculatedQuoteAsTemplate_data()
  {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("setup");
    // Object 7 becomes an own template by setting its kind to -1.
    QTest::newRow("own template") << 11 << "Bahnhofstrasse 1"
                                  << "UPDATE tObjekt SET FkObjektart = -1 WHERE ObjektID = 7;";
    QTest::newRow("existing calculation") << 61 << "Bahnhofstrasse 1, 8001 Zürich - 240501-10" << "";
  }
  void CalculatedQuoteAsTemplate()
  {
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(QString, setup);
    // A database with the calculated quote replaces the one from init. The cleanup still
    // disconnects it.
    FFile = DatabaseTest::OpenCalcDatabaseWith(FData, kFolder, QStringLiteral("berechnet-%1.qldb").arg(++FRuns),
                                               QStringLiteral("quote-calculated.sql"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    // An empty setup runs nothing and must report nothing.
    QCOMPARE(Sqlite3(FFile, setup), QString());
    auto L = NewLogik();
    L->LoadVorlagen();
    if (type == 61)
      L->ExpandRow([&] { Choose(*L, 60); return L->CurrentID(); }());
    QVERIFY(Choose(*L, type, caption));
    QVERIFY(L->CanLeaveVorlage());
    L->PrepareDetails();
    L->SetKunde(5);
    TMemTable &D = L->qData();
    D.Edit();
    D.FieldByName(QStringLiteral("ObjektAdresse")).SetAsString(QStringLiteral("Neue Strasse 1"));
    D.Post();
    // The template's rate 40.00.
    L->LoadStundensatz();
    QCOMPARE(L->Finish(), 0);
    const int Key = L->ResultID();
    // Disconnects so the file can be read by the figure and copy checks, which get only its path.
    FData.Disconnect();
    QString Error;
    QCOMPARE(RoomBookFigures(FFile, 12, Error).value(0), QStringLiteral("JahrTotalMinuten=6240"));
    // Source and copy live in the same file. Any row of the copy that names a source row is
    // reported.
    const QStringList Faults = CalculatedCopyFaults(FFile, 12, FFile, Key);
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join(u'\n')));
  }

  // A protected template file is listed without its password; copying
  // from it asks the open database's security handler, whose refusal fails.
  void ProtectedTemplateFile_data()
  {
    QTest::addColumn<bool>("answer");
    QTest::newRow("password given") << true;
    QTest::newRow("refused") << false;
  }
  void ProtectedTemplateFile()
  {
    QFETCH(bool, answer);
    // The template file stores an enciphered password in its registry, which makes it protected.
    const QString File = TemplateDatabase(
        QStringLiteral("Geschützt.qlte"),
        OneContract(QStringLiteral("Geheimweg 1"), 3) +
            QStringLiteral("INSERT INTO tRegistry (regType, regString, regCategory, regKey) VALUES (1, '%1', 6, 1);")
                .arg(EncipherDatabasePassword(QStringLiteral("geheim"))));
    QVERIFY(!File.isEmpty());
    QStringList Asked;
    // Listing calls the handler without a password value, so only calls carrying one are recorded
    // and answered.
    FData.OnSecurityCheck = [&](TbfwDataModule &, TStringList &AValues, bool &ASuccess) {
      // Listing hands on the other values only.
      if (AValues.IndexOfName(QStringLiteral("password")) >= 0) {
        Asked << AValues.Values(QStringLiteral("password"));
        ASuccess = answer;
      }
    };
    auto L = NewLogik();
    L->VorlagenDateien = {File};
    L->LoadVorlagen();
    QVERIFY(Choose(*L, 51, QStringLiteral("Geheimweg 1 - T-3")));
    QCOMPARE(Asked, QStringList());
    L->KeineVorlage = false;
    L->SetKunde(5);
    const QString Before = Counts(FFile);
    // Finish succeeds exactly when the handler agrees.
    QCOMPARE(L->Finish() == 0, answer);
    FData.OnSecurityCheck = nullptr;
    // Asked once, with the deciphered password.
    QCOMPARE(Asked, QStringList{QStringLiteral("geheim")});
    if (!answer)
      QCOMPARE(Counts(FFile), Before);
    QCOMPARE(TempEntries(), QStringList());
  }

  // A tutorial without a "Musterkunde" goes to person 1.
  void TutorialWithoutSampleCustomer()
  {
    // With person 2 renamed, the tutorial finds no sample customer and falls back to person 1.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("UPDATE tPerson SET Name = 'Kunde' WHERE PersonID = 2;")), QString());
    auto L = NewLogik();
    L->LoadVorlagen();
    QVERIFY(Choose(*L, 31));
    QCOMPARE(L->Finish(), 0);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT o.FkVerwaltung, o.FkVerwalter, o.FkSachbearbeiter FROM tObjektVertrag v "
                                           "JOIN tObjekt o ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = %1;")
                                .arg(L->ResultID())),
             QStringLiteral("1|1|1"));
  }

  void Failures_data()
  {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("document"); // replaces the row's document
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");  // a part of the details
    const QString Net = QStringLiteral("Die Vorlage konnte nicht geladen werden. Bitte überprüfen Sie die Internet-Verbindung.");
    // Each row breaks one step of loading or copying. Every failure must show one error with the
    // given message and details, and leave the database as it was.
    QTest::newRow("not delivered") << 22 << "fehlt" << Net << "heruntergeladen";
    QTest::newRow("no transfer file") << 22 << "kein-transfer" << Net << "keine Transferdatei";
    QTest::newRow("wrong data-type") << 22 << "falscher-typ" << Net << "keine Transferdatei";
    QTest::newRow("other data-version") << 22 << "andere-version" << Net << "keine Transferdatei";
    QTest::newRow("no qldbx") << 22 << "ohne-datenbank" << Net << "keine Datenbank";
    QTest::newRow("no contract") << 22 << "ohne-vertrag" << Net << "kein Objekt";
    QTest::newRow("offline template missing") << 41 << "{00000000-0000-4000-8000-00000000000F}" << Net << "Offline-Vorlage";
    QTest::newRow("version 23") << 51 << "%NEWER%\\3" << Net << "Die Vorlage ist neuer als das Programm";
    QTest::newRow("trigger, copy") << 11 << "" << Net << "kaputt";
    QTest::newRow("trigger, empty object") << 0 << "" << "Das Objekt konnte nicht erstellt werden." << "kaputt";
    // The copy stands, the contract's write after it fails: all goes.
    QTest::newRow("update trigger after the copy") << 11 << "" << "Das Objekt konnte nicht erstellt werden." << "kaputt beim Ändern";
  }
  void Failures()
  {
    QFETCH(int, type);
    QFETCH(QString, document);
    QFETCH(QString, message);
    QFETCH(QString, details);
    // The trigger only fires on an update that sets this description, so the copy's inserts pass
    // and a later write fails.
    if (details == QStringLiteral("kaputt beim Ändern"))
      QCOMPARE(Sqlite3(FFile, QStringLiteral("CREATE TRIGGER kaputt BEFORE UPDATE ON tObjektVertrag WHEN "
                                             "NEW.ObjektvertragBeschreibung = 'Unterhaltsreinigung' BEGIN SELECT RAISE(ABORT, 'kaputt beim Ändern'); END;")),
               QString());
    // This trigger blocks every contract insert, for the copy and the empty object alike.
    if (details == QLatin1String("kaputt"))
      QCOMPARE(Sqlite3(FFile, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tObjektVertrag "
                                             "BEGIN SELECT RAISE(ABORT, 'kaputt'); END;")),
               QString());
    TbfwAppResourceFile Res(FResourceFile, false, true);
    if (type == 41)
      SetEndpoint(kDown);
    auto L = NewLogik();
    L->ResourceFile = &Res;
    L->VorlagenDateien = {FTemplateFile};
    L->LoadVorlagen();
    L->KeineVorlage = type == 0;
    if (type) {
      QVERIFY(Choose(*L, type));
      // Swapping the row's document points it at a broken document, or at the newer template file.
      if (!document.isEmpty()) {
        TMemTable &Q = L->qVorlagen();
        Q.Edit();
        Q.FieldByName(QStringLiteral("Document"))
            .SetAsString(QString(document).replace(QStringLiteral("%NEWER%"),
                                                   TraloTest::SandboxFolder(kFolder) + QStringLiteral("/Neuer.qlte")));
        Q.Post();
      }
    }
    L->SetKunde(5);
    const QString Before = Counts(FFile);
    // A failed finish returns nonzero and no result key.
    QVERIFY(L->Finish() != 0);
    QCOMPARE(L->ResultID(), 0);
    // The row counts are back to where they were: nothing of the failed copy stays.
    QCOMPARE(Counts(FFile), Before);
    QCOMPARE(FMessages->Questions.size(), 1);
    QCOMPARE(FMessages->Questions.first().Content, message);
    QCOMPARE(FMessages->Questions.first().DlgType, mtError);
    QVERIFY2(FMessages->Questions.first().Details.contains(details), qPrintable(FMessages->Questions.first().Details));
    // The temporary folder is cleaned on failure too.
    QCOMPARE(TempEntries(), QStringList());
    // The open database is usable afterwards: no transaction was left open.
    QVERIFY(FData.RunInTransaction([] { return true; }));
  }
};

TRALO_TEST(OfferteNeuLogik)
#include "tst_OfferteNeuLogik.moc"
