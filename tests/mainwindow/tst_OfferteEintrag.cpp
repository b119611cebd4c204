// The entry commands page by page, the defaults of new rows, the quote and
// customer lists with their filter, the customer and contact person of a
// quote, the quick help and the other commands of the main window, on a
// database filled by sqlite3 from quote.sql and entry-actions.sql. Rows
// and values are judged by the sqlite3 program; the dialogs are answered
// through the port.
#include "QuoteTestSupport.h"

#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwClipboard.h"
#include "framework/ubfwStyleManager.h"
#include "mainwindow/uOfferteClipboard.h"
#include "mainwindow/uOfferteDatenExport.h"
#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/uRaumbuch.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"
#include "platform/sql/sqlTranslate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

// A relative name: NewEntryDatabase and TraloTest::SandboxFolder turn it into the sandbox folder
// every test here shares.
QString Folder() { return QStringLiteral("entry-actions"); }

// Returns the path of the entry database made under AName in that folder; every test checks it is
// non-empty before use.
QString EntryDatabase(const QString &AName) { return NewEntryDatabase(Folder(), AName); }

// sqlite3 ends its output with a newline; trimming lets results compare with plain strings such as
// "0" or "1|2".
QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

// Everything the message handler was asked, one line per question.
QString Said(const TbfwRecordingMessageHandler &AMessages)
{
  // Instruction and content are joined by a space and trimmed, so a question without instruction
  // yields its content alone; the lines serve as failure text and for exact comparisons such as
  // the translation prompt.
  QStringList Lines;
  for (const TbfwQuestion &Q : AMessages.Questions)
    Lines << QString(Q.Instruction + QLatin1Char(' ') + Q.Content).trimmed();
  return Lines.join(QLatin1Char('\n'));
}

// The quote test set with the entry actions installed.
struct TEntry : TQuote
{
  // Members are built before the constructor body runs, so E and the export already exist on S
  // when the database opens.
  TOfferteEintrag E{S};
  TOfferteDatenExport *Export = new TOfferteDatenExport(S);

  // The list follows the page: the database opens once the entry actions exist.
  explicit TEntry(const QString &AFile)
  {
    if (!AFile.isEmpty())
      C.OpenDatabase(FileURI(AFile));
  }
  // Tests set their hooks and their own command handlers before calling this;
  // keepsHandlerRegisteredFirst shows a handler registered earlier is kept.
  void Install() { E.InstallCommands(); }
};

// The ids of a dataset's rows in their order, "|"-joined.
QString Ids(TDataSet *ADataSet, const QString &AField)
{
  QStringList L;
  if (!ADataSet)
    return QStringLiteral("<none>");
  for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
    L << ADataSet->FieldByName(AField).AsString();
  return L.join(QLatin1Char('|'));
}

// Joins sqlite3's one-line-per-row output with "|", the separator Ids uses.
QString Lines(const QString &AText) { return QString(AText).replace(QLatin1Char('\n'), QLatin1Char('|')); }

// Every column of the file that names a deployment plan, each row's value
// as P.
const char *const PlanReferences =
    "SELECT FkObjektDispositionsplan AS P FROM tArbeitsposition UNION ALL "
    "SELECT FkObjektDispositionsplan2 FROM tArbeitsposition UNION ALL "
    "SELECT FkObjektDispositionsplan3 FROM tArbeitsposition UNION ALL "
    "SELECT orgFkDispositionsplanStandard FROM tObjektVertragReinigungsgruppe UNION ALL "
    "SELECT olvFkObjektDispositionsplan FROM tObjektVertragLV UNION ALL "
    "SELECT olvFkObjektDispositionsplanKR FROM tObjektVertragLV UNION ALL "
    "SELECT orzFkIntervall FROM tObjektVertragRaumZusatz UNION ALL "
    "SELECT orztFkIntervall FROM tObjektVertragRaumZusatzTyp UNION ALL "
    "SELECT obspFkIntervall FROM tObjektVertragBerechnungsschemaPos";

// References to a plan the file does not have (0 is no plan).
QString DanglingPlans(const QString &AFile)
{
  // The LEFT JOIN leaves the plan key NULL where no plan matches; NULL and 0 references are
  // excluded, so the count is 0 when every reference points at an existing plan.
  return Sql(AFile, QStringLiteral("SELECT COUNT(*) FROM (%1) L LEFT JOIN tObjektDispositionsplan D ON "
                                   "D.ObjektDispositionsplanID = L.P WHERE L.P IS NOT NULL AND L.P <> 0 AND "
                                   "D.ObjektDispositionsplanID IS NULL;")
                        .arg(QLatin1String(PlanReferences)));
}

// References to APlan in the file.
QString PlanReferenceCount(const QString &AFile, int APlan)
{
  // Each column is a separate row of the union, so a room naming APlan in two of its plan columns
  // counts twice here, while the delete question counts it once (see the "Dispo-Gruppen 2 und 3"
  // row).
  return Sql(AFile, QStringLiteral("SELECT COUNT(*) FROM (%1) WHERE P = %2;").arg(QLatin1String(PlanReferences)).arg(APlan));
}

// Rows of the open quote's datasets that name APlan, as
// "room book|groups|additions|addition query|types".
QString PlanInMemory(TQuote &Q, int APlan)
{
  // -1 marks a missing dataset; a record counts once even when several of its fields name APlan,
  // and only valid values are compared.
  auto Count = [APlan](TDataSet *D, const QStringList &AFields) {
    int N = 0;
    if (!D)
      return -1;
    for (TBookmark R : D->AllRecords())
      for (const QString &F : AFields) {
        const QVariant V = D->RecordValue(R, D->FieldByName(F).Index());
        if (V.isValid() && V.toInt() == APlan) {
          ++N;
          break;
        }
      }
    return N;
  };
  // The five counts in result order: room book rows over their three plan columns, cleaning
  // groups, the synchronised and the plain room additions, and the addition types.
  return QStringLiteral("%1|%2|%3|%4|%5")
      .arg(Count(&Q.S.qRaumdaten(), {QStringLiteral("FkObjektDispositionsplan"), QStringLiteral("FkObjektDispositionsplan2"),
                                      QStringLiteral("FkObjektDispositionsplan3")}))
      .arg(Count(Q.S.qReinigungsgruppe(), {QStringLiteral("orgFkDispositionsplanStandard")}))
      .arg(Count(Q.S.qRaumZusatzSync(), {QStringLiteral("orzFkIntervall")}))
      .arg(Count(Q.S.qRaumZusatz(), {QStringLiteral("orzFkIntervall")}))
      .arg(Count(Q.S.qRaumZusatzTyp(), {QStringLiteral("orztFkIntervall")}));
}

} // namespace

// Each slot builds a TEntry on its own database file, puts hooks into E.Dialoge(), E.View and the
// controller's services where dialogs would run, clicks commands through C.Commands(), and judges
// the file with sqlite3 and the open datasets directly.
class OfferteEintrag : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { FillIdentity(); }
  // Clears the system clipboard after every slot, so text or rows copied by one test do not reach
  // the next paste or copy check.
  void cleanup() { QGuiApplication::clipboard()->clear(); }

  void fixtureIsConsistent()
  {
    const QString File = EntryDatabase(QStringLiteral("Fixture.qldb"));
    QVERIFY(!File.isEmpty());
    // foreign_key_check prints one line per violation, so empty output means the fixture left no
    // broken reference.
    QCOMPARE(Sql(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }

  // ---------------------------------------------------------------- lists

  void quoteList_data()
  {
    // "filter" is the controller's FilterIndex and "order" the contract ids in list order; active,
    // inactive and template rows split the five contracts, and filter 3 lists all of them.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("order");
    // Ä sorts with A ("Äussere Gasse" before "Bahnhofstrasse"), not after Z.
    QTest::newRow("Aktive") << 0 << "15|12|16";
    QTest::newRow("Inaktive") << 1 << "14";
    QTest::newRow("Vorlagen") << 2 << "13";
    QTest::newRow("Alle Datensätze") << 3 << "15|12|14|13|16";
  }
  void quoteList()
  {
    QFETCH(int, filter);
    QFETCH(QString, order);
    const QString File = EntryDatabase(QStringLiteral("List.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    // The filter is set before LoadQuoteList, which reads it.
    Q.C.SetFilterIndex(filter);
    Q.E.LoadQuoteList();
    QVERIFY(Q.E.Kalkulationen());
    // Row 0 is focused.
    QCOMPARE(Q.E.Kalkulationen()->RecNo(), 1);
    QCOMPARE(Ids(Q.E.Kalkulationen(), QStringLiteral("ObjektVertragID")), order);
    // The same rows as sqlite3 reads for the SQL without our collation.
    QString SQL = TOfferteEintrag::QuoteListSQL(sdSQLite, filter);
    SQL = SQL.left(SQL.indexOf(QStringLiteral(" ORDER BY")));
    QStringList Expected = order.split(QLatin1Char('|'));
    std::sort(Expected.begin(), Expected.end());
    QCOMPARE(Lines(Sql(File, QStringLiteral("SELECT ObjektVertragID FROM (") + SQL +
                                 QStringLiteral(") ORDER BY CAST(ObjektVertragID AS TEXT);"))),
             Expected.join(QLatin1Char('|')));
  }

  void listSQLOnTheServer()
  {
    // SQL Server joins texts with "+" and sorts with its own collation.
    const QString SQL = TOfferteEintrag::QuoteListSQL(sdMSSQL, 0);
    // The MSSQL text must not carry DE_CI, which the SQLite text uses for Adresse; filter 0
    // selects sites whose FkObjektArt is not -1 with contract status 10.
    QVERIFY2(SQL.contains(QStringLiteral("Name + ', ' + Vorname")), qPrintable(SQL));
    QVERIFY(SQL.contains(QStringLiteral("WHERE tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 10")));
    QVERIFY(SQL.endsWith(QStringLiteral(" ORDER BY Adresse, PLZOrt, ObjektVertragNr")));
    QVERIFY(!SQL.contains(QStringLiteral("DE_CI")));
    QVERIFY(TOfferteEintrag::QuoteListSQL(sdSQLite, 0).contains(QStringLiteral("Adresse COLLATE DE_CI")));
    QVERIFY(TOfferteEintrag::CustomerListSQL(sdMSSQL).endsWith(QStringLiteral("ORDER BY Name, Vorname, PersonID")));
  }

  void quoteListColumns()
  {
    const QString File = EntryDatabase(QStringLiteral("Columns.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    // Filter 3 makes every contract locatable, including inactive 14 with status 21.
    Q.C.SetFilterIndex(3);
    Q.E.LoadQuoteList();
    TDataSet *L = Q.E.Kalkulationen();
    QVERIFY(L);
    QVERIFY(L->Locate(QStringLiteral("ObjektVertragID"), 12));
    // "Name, Vorname"; a customer without a first name by name alone.
    QCOMPARE(L->FieldByName(QStringLiteral("Kunde")).AsString(), QStringLiteral("Ärztehaus AG, Empfang"));
    QCOMPARE(L->FieldByName(QStringLiteral("FkStatus")).AsInteger(), 10);
    QVERIFY(L->Locate(QStringLiteral("ObjektVertragID"), 14));
    // The contract's status, not the site's.
    QCOMPARE(L->FieldByName(QStringLiteral("FkStatus")).AsInteger(), 21);
    QVERIFY(L->Locate(QStringLiteral("ObjektVertragID"), 15));
    QCOMPARE(L->FieldByName(QStringLiteral("Kunde")).AsString(), QStringLiteral("Zürcher"));
    // A check of the fixture itself: in SQLite, || with a NULL first name yields NULL and COALESCE
    // falls back to the name alone; row 202 has both parts.
    QCOMPARE(Sql(File, QStringLiteral("SELECT COALESCE(Name || ', ' || Vorname, Name) FROM tPerson WHERE PersonID = 202;")),
             QStringLiteral("Ärztehaus AG, Empfang"));
  }

  void customerList()
  {
    const QString File = EntryDatabase(QStringLiteral("Customers.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.E.LoadCustomerList();
    QVERIFY(Q.E.Kunden());
    // The first row is current after loading.
    QCOMPARE(Q.E.Kunden()->RecNo(), 1);
    // German order without case: "apfel", "Ärztehaus AG", "Glanz Reinigungen AG", "Musterkunde", ...
    QCOMPARE(Ids(Q.E.Kunden(), QStringLiteral("PersonID")), QStringLiteral("205|202|1|2|206|201"));
    // sqlite3 finds the same six persons with address type 0, 1 or none, ordered by id, so the
    // list drops and adds no row.
    QCOMPARE(Lines(Sql(File, QStringLiteral("SELECT PersonID FROM tPerson WHERE ((FkAdresstyp = 0) or (FkAdressTyp = 1) "
                                            "or (FkAdresstyp IS NULL)) ORDER BY PersonID;"))),
             QStringLiteral("1|2|201|202|205|206"));
  }

  void listsFreedWithDatabase()
  {
    const QString File = EntryDatabase(QStringLiteral("Freed.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.E.LoadQuoteList();
    Q.E.LoadCustomerList();
    QVERIFY(Q.E.Kalkulationen() && Q.E.Kunden());
    // Closing the database frees both lists; the accessors return null afterwards.
    QCOMPARE(Q.C.CloseDatabase(), 0);
    QVERIFY(!Q.E.Kalkulationen());
    QVERIFY(!Q.E.Kunden());
  }

  void filterRefreshesList()
  {
    const QString File = EntryDatabase(QStringLiteral("Filter.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    // No LoadQuoteList call: the open in TEntry's constructor shows the quote page, and after
    // Install its list holds the active contracts of filter 0.
    QCOMPARE(Q.C.ActivePage(), int(pgiKalkulationen));
    QCOMPARE(Ids(Q.E.Kalkulationen(), QStringLiteral("ObjektVertragID")), QStringLiteral("15|12|16"));
    QVERIFY(Q.C.Commands().IsEnabled(QStringLiteral("mbFilter")));
    Q.C.SetFilterIndex(2);
    // The click reloads the list with index 2, leaving only template 13.
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbFilter")));
    QCOMPARE(Ids(Q.E.Kalkulationen(), QStringLiteral("ObjektVertragID")), QStringLiteral("13"));
  }

  // ---------------------------------------------------------------- entry actions

  void entryAction_data()
  {
    // "quote" is opened before the page is shown; "focus" picks a dataset and the row to locate,
    // e.g. "rg:orgID:41" puts qReinigungsgruppe on group 41; answers are queued in order, and
    // "check" runs with sqlite3 afterwards.
    QTest::addColumn<int>("quote");     // opened first; 0: none
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus"); // dataset:key field:key
    QTest::addColumn<QString>("before");  // sqlite3 SQL run after the page was shown
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("check");   // sqlite3 SQL
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message"); // part of the last message; empty: only the questions asked
    const QList<int> Yes{mrYes}, No{mrNo};
    // Row counts of seven tables joined with "|": contracts, room rows, cleaning groups, floor
    // coverings, resources, categories and documents; Unchanged is the fixture's state.
    const QString Counts = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM tObjektVertrag) || '|' || (SELECT COUNT(*) FROM tArbeitsposition) || '|' || "
        "(SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe) || '|' || (SELECT COUNT(*) FROM "
        "tObjektVertragBodenbelag) || '|' || (SELECT COUNT(*) FROM tObjektVertragRessource) || '|' || (SELECT "
        "COUNT(*) FROM tObjektVertragLVKategorie) || '|' || (SELECT COUNT(*) FROM tObjektVertragPosition);");
    const QString Unchanged = QStringLiteral("5|9|3|1|1|1|3");
    const QString Delete = QStringLiteral("mbEintragLoeschen");

    // "No" changes nothing on any page.
    QTest::newRow("Objekte, Nein") << 0 << int(pgiKalkulationen) << "list:ObjektVertragID:15" << "" << Delete << No
                                   << Counts << Unchanged << "";
    QTest::newRow("Reinigungsgruppen, Nein") << 12 << int(pgiSdReinigungsgruppen) << "rg:orgID:41" << "" << Delete
                                             << No << Counts << Unchanged << "";
    QTest::newRow("Bodenbeläge, Nein") << 12 << int(pgiSdBodenbelag) << "bb:obtID:31" << "" << Delete << No << Counts
                                       << Unchanged << "";
    QTest::newRow("Ressourcen, Nein") << 12 << int(pgiRessourcen) << "res:resID:51" << "" << Delete << No << Counts
                                      << Unchanged << "";
    QTest::newRow("Dokumente, Nein") << 12 << int(pgiUnterlagen) << "doc:ovpID:82" << "" << Delete << No << Counts
                                     << Unchanged << "";
    QTest::newRow("Tätigkeiten, Nein") << 12 << int(pgiSdTaetigkeiten) << "kat:olkID:111" << "" << Delete << No
                                       << Counts << Unchanged << "";
    QTest::newRow("Kunden, Nein") << 0 << int(pgiKunden) << "kunden:PersonID:206" << "" << Delete << No
                                  << "SELECT COUNT(*) FROM tPerson WHERE PersonID = 206;" << "1" << "";

    // Quotes.
    QTest::newRow("offene Kalkulation") << 12 << int(pgiKalkulationen) << "list:ObjektVertragID:12" << "" << Delete
                                        << Yes << Counts << Unchanged
                                        << "Die offene Kalkulation kann nicht gelöscht werden.";
    // Deleting contract 15 also removes site 9, its room rows, additions and addition types and
    // every calculation scheme position in the file, leaving 4 of 5 contracts.
    QTest::newRow("Kalkulation mit Raumbuch")
        << 0 << int(pgiKalkulationen) << "list:ObjektVertragID:15" << "" << Delete << Yes
        << "SELECT (SELECT COUNT(*) FROM tObjekt WHERE ObjektID = 9) || '|' || (SELECT COUNT(*) FROM "
           "tArbeitsposition WHERE FkObjektVertrag = 15) || '|' || (SELECT COUNT(*) FROM tObjektVertragRaumZusatz "
           "WHERE orzFkObjektVertrag = 15) || '|' || (SELECT COUNT(*) FROM tObjektVertragBerechnungsschemaPos) || '|' "
           "|| (SELECT COUNT(*) FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = 15) || '|' || (SELECT "
           "COUNT(*) FROM tObjektVertrag);"
        << "0|0|0|0|0|4"
        << "Die Kalkulation wurde gelöscht.";
    // Site 7 also carries contract 12, so deleting 14 keeps the site and 12's four room rows while
    // 14's rows go.
    QTest::newRow("Objekt mit zwei Verträgen")
        << 0 << int(pgiKalkulationen) << "list:ObjektVertragID:14" << "" << Delete << Yes
        << "SELECT (SELECT COUNT(*) FROM tObjekt WHERE ObjektID = 7) || '|' || (SELECT COUNT(*) FROM tObjektVertrag "
           "WHERE ObjektVertragID = 12) || '|' || (SELECT COUNT(*) FROM tObjektVertrag WHERE ObjektVertragID = 14) "
           "|| '|' || (SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektVertrag = 14) || '|' || (SELECT COUNT(*) "
           "FROM tArbeitsposition WHERE FkObjektVertrag = 12);"
        << "1|1|0|0|4"
        << "Die Kalkulation wurde gelöscht.";
    // The site of contract 16 is deleted directly with foreign keys off; the delete is refused and
    // the contract stays.
    QTest::newRow("Objekt fehlt")
        << 0 << int(pgiKalkulationen) << "list:ObjektVertragID:16"
        << "PRAGMA foreign_keys = OFF; DELETE FROM tObjekt WHERE ObjektID = 10;" << Delete << Yes
        << "SELECT COUNT(*) FROM tObjektVertrag WHERE ObjektVertragID = 16;" << "1"
        << "Die Kalkulation kann nicht gelöscht werden. Das Objekt wurde nicht gefunden.";

    // Quote tables: one transaction each, references set to Null first.
    QTest::newRow("Reinigungsgruppe")
        << 12 << int(pgiSdReinigungsgruppen) << "rg:orgID:41" << "" << Delete << Yes
        << "SELECT (SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgID = 41) || '|' || (SELECT COUNT(*) "
           "FROM tArbeitsposition WHERE FkObjektVertragReinigungsgruppe = 41) || '|' || (SELECT COUNT(*) FROM "
           "tObjektVertragLV WHERE olvFkReinigungsgruppe = 41) || '|' || (SELECT COUNT(*) FROM tArbeitsposition "
           "WHERE ArbeitspositionID = 103 AND FkObjektVertragReinigungsgruppe IS NULL);"
        << "0|0|0|1" << "";
    // The quote's only floor covering, 31, goes and no room row keeps a floor covering link.
    QTest::newRow("Bodenbelag")
        << 12 << int(pgiSdBodenbelag) << "bb:obtID:31" << "" << Delete << Yes
        << "SELECT (SELECT COUNT(*) FROM tObjektVertragBodenbelag) || '|' || (SELECT COUNT(*) FROM tArbeitsposition "
           "WHERE FkObjektVertragBodenbelag IS NOT NULL);"
        << "0|0" << "";
    // Resource 51 goes and service 112's material resource is set to NULL.
    QTest::newRow("Ressource")
        << 12 << int(pgiRessourcen) << "res:resID:51" << "" << Delete << Yes
        << "SELECT (SELECT COUNT(*) FROM tObjektVertragRessource) || '|' || (SELECT COUNT(*) FROM tObjektVertragLV "
           "WHERE olvFkTaetigkeit = 112 AND olvFkMaterialRessource IS NULL);"
        << "0|1" << "";
    // A trigger aborts the delete with 'kaputt': covering 31 and its two room links stay, and the
    // message carries the database's error text.
    QTest::newRow("Trigger bricht ab")
        << 12 << int(pgiSdBodenbelag) << "bb:obtID:31"
        << "CREATE TRIGGER tgKaputt BEFORE DELETE ON tObjektVertragBodenbelag BEGIN SELECT RAISE(ABORT, 'kaputt'); END;"
        << Delete << Yes
        << "SELECT (SELECT COUNT(*) FROM tObjektVertragBodenbelag) || '|' || (SELECT COUNT(*) FROM tArbeitsposition "
           "WHERE FkObjektVertragBodenbelag = 31);"
        << "1|2" << "Der Eintrag kann nicht gelöscht werden. kaputt";
    QTest::newRow("Dokument") << 12 << int(pgiUnterlagen) << "doc:ovpID:82" << "" << Delete << Yes
                              << "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpID = 82;" << "0" << "";
    // Deleting a category asks twice; two Yes answers remove the category and its activities, a
    // second No keeps all of them.
    QTest::newRow("Kategorie, zweimal Ja")
        << 12 << int(pgiSdTaetigkeiten) << "kat:olkID:111" << "" << Delete << QList<int>{mrYes, mrYes}
        << "SELECT (SELECT COUNT(*) FROM tObjektVertragLVKategorie) || '|' || (SELECT COUNT(*) FROM "
           "tObjektVertragLVTaetigkeit);"
        << "0|0" << "";
    QTest::newRow("Kategorie, dann Nein")
        << 12 << int(pgiSdTaetigkeiten) << "kat:olkID:111" << "" << Delete << QList<int>{mrYes, mrNo}
        << "SELECT (SELECT COUNT(*) FROM tObjektVertragLVKategorie) || '|' || (SELECT COUNT(*) FROM "
           "tObjektVertragLVTaetigkeit);"
        << "1|2" << "";
    QTest::newRow("Kunde") << 0 << int(pgiKunden) << "kunden:PersonID:206" << "" << Delete << Yes
                           << "SELECT COUNT(*) FROM tPerson WHERE PersonID = 206;" << "0" << "";
    // The new category gets sort order 11, ten after the existing 1.
    QTest::newRow("Tätigkeiten Neu: Kategorie")
        << 12 << int(pgiSdTaetigkeiten) << "kat:olkID:111" << "" << "mbEintragNeu" << QList<int>{}
        << "SELECT group_concat(olkFkObjektVertrag || ':' || olkSortierung, ',') FROM tObjektVertragLVKategorie;"
        << "12:1,12:11" << "";
    // A new floor covering is stored at once with type 1, for its grid.
    QTest::newRow("Bodenbeläge Neu")
        << 12 << int(pgiSdBodenbelag) << "bb:obtID:31" << "" << "mbEintragNeu" << QList<int>{}
        << "SELECT group_concat(obtFkObjektVertrag || ':' || obtFkBelagstyp, ',') FROM tObjektVertragBodenbelag;"
        << "12:1,12:1" << "";
    // An insert trigger aborts the immediate store: the count stays 1 and the create is reported
    // as failed.
    QTest::newRow("Bodenbeläge Neu: Trigger bricht ab")
        << 12 << int(pgiSdBodenbelag) << "bb:obtID:31"
        << "CREATE TRIGGER tgKaputt BEFORE INSERT ON tObjektVertragBodenbelag BEGIN SELECT RAISE(ABORT, 'kaputt'); END;"
        << "mbEintragNeu" << QList<int>{} << "SELECT COUNT(*) FROM tObjektVertragBodenbelag;" << "1"
        << "Der Eintrag kann nicht angelegt werden.";
  }
  void entryAction()
  {
    QFETCH(int, quote);
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QList<int>, answers);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    const QString File = EntryDatabase(QStringLiteral("Entry.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    // Filter 3 lists every contract, so list rows 14, 15 and 16 can be located whatever their
    // status.
    Q.C.SetFilterIndex(3);
    if (quote)
      QCOMPARE(Q.S.OpenQuote(quote), 0);
    Q.C.SwitchView(page);
    // The page's data is loaded before the "before" SQL runs, so the triggers and the deleted site
    // reach the file after the datasets were read.
    Q.C.RefreshPage();
    QCOMPARE(Q.C.ActivePage(), page);
    if (!before.isEmpty())
      QCOMPARE(Sql(File, before), QString());
    const QStringList F = focus.split(QLatin1Char(':'));
    const QString Set = F.at(0);
    // The first part of "focus" picks the dataset; any other prefix, here "doc", means the
    // documents.
    TDataSet *D = Set == QLatin1String("list")     ? Q.E.Kalkulationen()
                  : Set == QLatin1String("kunden") ? Q.E.Kunden()
                  : Set == QLatin1String("rg")     ? Q.S.qReinigungsgruppe()
                  : Set == QLatin1String("bb")     ? Q.S.qBodenbelag()
                  : Set == QLatin1String("res")    ? Q.S.qRessourcen()
                  : Set == QLatin1String("kat")    ? Q.S.qTaetigkeitKat()
                                                   : Q.S.qDoc();
    QVERIFY(D);
    QVERIFY(D->Locate(F.at(1), F.at(2).toInt()));
    for (int A : answers)
      Q.Messages.AddAnswer(A);
    // The command must accept the click on this page.
    QVERIFY(Q.C.Commands().Click(command));
    QCOMPARE(Sql(File, check), expected);
    // Nothing is left half typed in the floor coverings.
    if (Set == QLatin1String("bb"))
      QVERIFY(D->State() == dsBrowse);
    // The missing site was made by hand.
    if (!before.contains(QStringLiteral("foreign_keys")))
      QCOMPARE(Sql(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    // A question before a delete names "Nein" as its default: Return keeps the row.
    if (command == QLatin1String("mbEintragLoeschen"))
      for (const TbfwQuestion &Asked : Q.Messages.Questions)
        if (Asked.DlgType == mtConfirmation)
          QCOMPARE(Asked.DefaultResult, mrNo);
    // Without an expected message the number of questions must equal the queued answers, so no
    // error or information was shown.
    if (message.isEmpty())
      QCOMPARE(Q.Messages.Questions.size(), int(answers.size()));
    else {
      QVERIFY(!Q.Messages.Questions.isEmpty());
      const TbfwQuestion &Last = Q.Messages.Questions.last();
      // The message may sit in the instruction or in the content, so both are searched together.
      QVERIFY2(QString(Last.Instruction + QLatin1Char(' ') + Last.Content).contains(message), qPrintable(Said(Q.Messages)));
    }
  }

  void failedDeleteReopensAtKey()
  {
    const QString File = EntryDatabase(QStringLiteral("Reopen.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SwitchView(pgiSdReinigungsgruppen);
    // The trigger is created after the quote opened, so only the delete meets it.
    QCOMPARE(Sql(File, QStringLiteral("CREATE TRIGGER tgKaputt BEFORE DELETE ON tObjektVertragReinigungsgruppe BEGIN "
                                      "SELECT RAISE(ABORT, 'kaputt'); END;")),
             QString());
    QVERIFY(Q.S.qReinigungsgruppe()->Locate(QStringLiteral("orgID"), 42));
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragLoeschen")));
    // Rolled back: the room book's links and the services are as before.
    QCOMPARE(Sql(File, QStringLiteral("SELECT (SELECT COUNT(*) FROM tArbeitsposition WHERE "
                                      "FkObjektVertragReinigungsgruppe = 42) || '|' || (SELECT COUNT(*) FROM "
                                      "tObjektVertragLV WHERE olvFkReinigungsgruppe = 42);")),
             QStringLiteral("1|1"));
    // After the rollback the groups are reread with both rows and the cursor back on 42, not on
    // the first row.
    TDataSet *G = Q.S.qReinigungsgruppe();
    QCOMPARE(G->RecordCount(), 2);
    QCOMPARE(G->FieldByName(QStringLiteral("orgID")).AsInteger(), 42);
    // Nothing in memory was touched.
    TMemTable &T = Q.S.qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("ArbeitspositionID"), 104));
    QCOMPARE(T.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).AsInteger(), 42);
  }

  void deletedLinksReachRoomBook_data()
  {
    // keyField and key pick the row to delete; "column" is the room book column that names it.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("column");
    QTest::newRow("Reinigungsgruppe") << int(pgiSdReinigungsgruppen) << "orgID" << 41
                                      << "FkObjektVertragReinigungsgruppe";
    QTest::newRow("Bodenbelag") << int(pgiSdBodenbelag) << "obtID" << 31 << "FkObjektVertragBodenbelag";
  }
  void deletedLinksReachRoomBook()
  {
    QFETCH(int, page);
    QFETCH(QString, keyField);
    QFETCH(int, key);
    QFETCH(QString, column);
    const QString File = EntryDatabase(QStringLiteral("Links.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SwitchView(page);
    TDataSet *D = page == pgiSdBodenbelag ? Q.S.qBodenbelag() : Q.S.qReinigungsgruppe();
    QVERIFY(D->Locate(keyField, key));
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragLoeschen")));
    // Room 103 in memory lost its link at once, so the open room book shows no deleted row.
    TMemTable &T = Q.S.qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("ArbeitspositionID"), 103));
    QVERIFY(T.FieldByName(column).IsNull());
    // Not an edit of the user's, but the figures are out of date.
    QCOMPARE(Q.C.Modifications() & miRaumbuch, 0);
    QVERIFY(Q.S.CalculationDirty());
    // The save walk writes every field back: no longer the deleted key.
    Q.C.SetModifications(Q.C.Modifications() | miRaumbuch);
    QVERIFY2(Q.S.SaveRecord(), qPrintable(Said(Q.Messages)));
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE %1 = %2;").arg(column).arg(key)),
             QStringLiteral("0"));
    QCOMPARE(Sql(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }

  // Which tables name a plan: in quote.sql plan 21 is the plan of the rooms
  // 103 and 104 and of service 112, plan 22 the standard plan of group 41
  // and the plan of service 113; the rows add more users.
  void deletedPlanLeavesNoReference_data()
  {
    // "uses" is the count the confirmation states: for plan 22 the two uses of quote.sql plus
    // those setup adds, with room 104 counted once though it names the plan twice, giving 4 in the
    // "Dispo-Gruppen 2 und 3" row.
    QTest::addColumn<QString>("setup"); // sqlite3 SQL before the quote opens
    QTest::addColumn<int>("plan");
    QTest::addColumn<int>("uses");      // what the question counts
    QTest::newRow("Räume, Leistung") << "" << 21 << 3;
    QTest::newRow("Standardplan einer Gruppe, Leistung") << "" << 22 << 2;
    QTest::newRow("Dispo-Gruppen 2 und 3")
        << "UPDATE tArbeitsposition SET FkObjektDispositionsplan2 = 22 WHERE ArbeitspositionID = 103; "
           "UPDATE tArbeitsposition SET FkObjektDispositionsplan2 = 22, FkObjektDispositionsplan3 = 22 "
           "WHERE ArbeitspositionID = 104;"
        << 22 << 4;
    QTest::newRow("Kontrollreinigung")
        << "UPDATE tObjektVertragLV SET olvFkObjektDispositionsplanKR = 22 WHERE olvFkTaetigkeit = 112;" << 22 << 3;
    QTest::newRow("Raumzusatz und Zusatztyp")
        << "UPDATE tObjektVertragRaumZusatz SET orzFkIntervall = 22 WHERE orzID = 71; "
           "UPDATE tObjektVertragRaumZusatzTyp SET orztFkIntervall = 22 WHERE orztID = 61;"
        << 22 << 4;
    // A new calculation scheme of contract 12 with one position whose interval is plan 22.
    QTest::newRow("Berechnungsschema")
        << "INSERT INTO tObjektVertragBerechnungsschema (obsID, obsFkObjektVertrag, obsStandardSchema) "
           "VALUES (182, 12, 1); INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, "
           "obspFkBerechnungsschema, obspFkIntervall) VALUES (193, 1, 182, 22);"
        << 22 << 3;
    // A new plan 23 used by the single addition type 61.
    QTest::newRow("ein Eintrag")
        << "INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Bezeichnung) "
           "VALUES (23, 12, 'Monatlich'); UPDATE tObjektVertragRaumZusatzTyp SET orztFkIntervall = 23 WHERE orztID = 61;"
        << 23 << 1;
    // Plan 23 exists but nothing uses it, so the question names no count.
    QTest::newRow("unbenutzt")
        << "INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Bezeichnung) "
           "VALUES (23, 12, 'Monatlich');"
        << 23 << 0;
  }
  void deletedPlanLeavesNoReference()
  {
    QFETCH(QString, setup);
    QFETCH(int, plan);
    QFETCH(int, uses);
    const QString File = EntryDatabase(QStringLiteral("Plan.qldb"));
    QVERIFY(!File.isEmpty());
    if (!setup.isEmpty())
      QCOMPARE(Sql(File, setup), QString());
    // The setup must leave references exactly where "uses" expects them; the other plan's count is
    // kept to prove the delete spares it.
    QCOMPARE(PlanReferenceCount(File, plan) != QLatin1String("0"), uses > 0);
    const QString Other = PlanReferenceCount(File, plan == 21 ? 22 : 21);
    TEntry Q(File);
    TRaumbuch R(Q.S);
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // Right after opening the figures are current, so a dirty flag later comes from the delete.
    QVERIFY(!Q.S.CalculationDirty());
    Q.C.SwitchView(pgiSdDisposition);
    QVERIFY(Q.S.qDispo()->Locate(QStringLiteral("ObjektDispositionsplanID"), plan));
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragLoeschen")));
    // The file: the plan gone, no column names it, the other plan kept.
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektDispositionsplan WHERE ObjektDispositionsplanID = %1;")
                           .arg(plan)),
             QStringLiteral("0"));
    QCOMPARE(Sql(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    QCOMPARE(DanglingPlans(File), QStringLiteral("0"));
    QCOMPARE(PlanReferenceCount(File, plan == 21 ? 22 : 21), Other);
    // The open quote holds none either; the figures are out of date, but
    // nothing is an unsaved edit of the user's.
    QCOMPARE(PlanInMemory(Q, plan), QStringLiteral("0|0|0|0|0"));
    // Only a plan that was in use leaves the figures out of date, both in memory and in the
    // KalkulationDirty column.
    QCOMPARE(Q.S.CalculationDirty(), uses > 0);
    QCOMPARE(Sql(File, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             uses > 0 ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(Q.C.Modifications() & miRaumbuch, 0);
    // The room book's save walk writes its rows and additions back as
    // memory holds them: the key does not come back.
    Q.C.SetModifications(Q.C.Modifications() | miRaumbuch);
    QVERIFY2(Q.S.SaveRecord(), qPrintable(Said(Q.Messages)));
    QCOMPARE(DanglingPlans(File), QStringLiteral("0"));
    QCOMPARE(Sql(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    // Asked once, with the count; nothing went wrong.
    QCOMPARE(Q.Messages.Questions.size(), 1);
    const QString Asked = Said(Q.Messages);
    QVERIFY2(Asked.contains(QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?")), qPrintable(Asked));
    // The question's second sentence follows "uses": none for 0, the singular for 1, the plural
    // with the count otherwise.
    if (uses == 0)
      QVERIFY2(!Asked.contains(QStringLiteral("verwendet")), qPrintable(Asked));
    else if (uses == 1)
      QVERIFY2(Asked.contains(QStringLiteral("Der Dispositionsplan wird von einem Eintrag verwendet; dieser Verweis "
                                             "wird entfernt.")),
               qPrintable(Asked));
    else
      QVERIFY2(Asked.contains(QStringLiteral("Der Dispositionsplan wird von %1 Einträgen verwendet; diese Verweise "
                                             "werden entfernt.")
                                  .arg(uses)),
               qPrintable(Asked));
  }

  // A delete the database refuses changes nothing, in the file or in the
  // open quote.
  void failedPlanDeleteChangesNothing()
  {
    const QString File = EntryDatabase(QStringLiteral("PlanFails.qldb"));
    QVERIFY(!File.isEmpty());
    // Plan 22 is put into the control cleaning, room addition, addition type and room 103 columns,
    // so with group 41's standard plan each of the five in-memory counts below is 1.
    QCOMPARE(Sql(File, QStringLiteral("UPDATE tObjektVertragLV SET olvFkObjektDispositionsplanKR = 22; "
                                      "UPDATE tObjektVertragRaumZusatz SET orzFkIntervall = 22; "
                                      "UPDATE tObjektVertragRaumZusatzTyp SET orztFkIntervall = 22; "
                                      "UPDATE tArbeitsposition SET FkObjektDispositionsplan2 = 22 "
                                      "WHERE ArbeitspositionID = 103;")),
             QString());
    const QString Before = PlanReferenceCount(File, 22);
    TEntry Q(File);
    TRaumbuch R(Q.S);
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SwitchView(pgiSdDisposition);
    const QString InMemory = PlanInMemory(Q, 22);
    QCOMPARE(InMemory, QStringLiteral("1|1|1|1|1"));
    // The abort trigger is created after the quote opened.
    QCOMPARE(Sql(File, QStringLiteral("CREATE TRIGGER tgKaputt BEFORE DELETE ON tObjektDispositionsplan BEGIN "
                                      "SELECT RAISE(ABORT, 'kaputt'); END;")),
             QString());
    QVERIFY(Q.S.qDispo()->Locate(QStringLiteral("ObjektDispositionsplanID"), 22));
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragLoeschen")));
    // The error follows the confirmation on its own line.
    QVERIFY2(Said(Q.Messages).contains(QStringLiteral("\nDer Eintrag kann nicht gelöscht werden. kaputt")),
             qPrintable(Said(Q.Messages)));
    // File references, memory rows, the cursor and the dirty flag are all as before the delete.
    QCOMPARE(PlanReferenceCount(File, 22), Before);
    QCOMPARE(PlanInMemory(Q, 22), InMemory);
    QVERIFY(Q.S.qDispo()->Locate(QStringLiteral("ObjektDispositionsplanID"), 22));
    QVERIFY(!Q.S.CalculationDirty());
  }

  void quoteListDoubleClickOpens()
  {
    const QString File = EntryDatabase(QStringLiteral("Open.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    QVERIFY(Q.E.Kalkulationen()->Locate(QStringLiteral("ObjektVertragID"), 15));
    // A double click on the list opens the current row's quote and switches to the general page.
    Q.E.GridDoubleClick(pgiKalkulationen);
    QCOMPARE(Q.C.OpenState(), osKalkulation);
    QCOMPARE(Q.C.ObjektVertragID(), 15);
    QCOMPARE(Q.C.ActivePage(), int(pgiAllgemein));
  }

  void customerDoubleClickEdits()
  {
    const QString File = EntryDatabase(QStringLiteral("CustomerClick.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QList<int> Seen;
    // The person dialog receives the customer dataset on the clicked row; false cancels it.
    Q.E.Dialoge().Person = [&Seen](TDataSet &P) {
      Seen << P.FieldByName(QStringLiteral("PersonID")).AsInteger();
      return false;
    };
    Q.Install();
    Q.C.SwitchView(pgiKunden);
    QVERIFY(Q.E.Kunden()->Locate(QStringLiteral("PersonID"), 202));
    Q.E.GridDoubleClick(pgiKunden);
    QCOMPARE(Seen, QList<int>{202});
  }

  void openingFromListOffersUnsavedChanges_data()
  {
    // Yes saves the edited number and opens 15, No drops it and opens 15, Cancel stays on 12 with
    // the file unchanged.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("openAfter");
    QTest::addColumn<QString>("stored"); // ObjektVertragNr of contract 12 in the file
    QTest::newRow("Ja") << int(mrYes) << 15 << "geändert";
    QTest::newRow("Nein") << int(mrNo) << 15 << "240501-10";
    QTest::newRow("Abbrechen") << int(mrCancel) << 12 << "240501-10";
  }
  void openingFromListOffersUnsavedChanges()
  {
    QFETCH(int, answer);
    QFETCH(int, openAfter);
    QFETCH(QString, stored);
    const QString File = EntryDatabase(QStringLiteral("Unsaved.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.E.LoadQuoteList();
    QVERIFY(Q.E.Kalkulationen()->Locate(QStringLiteral("ObjektVertragID"), 15));
    TDataSet *V = Q.S.qObjektVertrag();
    // Editing the contract number makes the open quote count as modified, so the double click must
    // ask first.
    V->Edit();
    V->FieldByName(QStringLiteral("ObjektVertragNr")).SetAsString(QStringLiteral("geändert"));
    QVERIFY(Q.C.Modifications() != 0);
    Q.Messages.AddAnswer(answer);
    Q.E.GridDoubleClick(pgiKalkulationen);
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QCOMPARE(Q.C.ObjektVertragID(), openAfter);
    QCOMPARE(Sql(File, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag WHERE ObjektVertragID = 12;")), stored);
  }

  void documentCopiedFromItsGridOnly_data()
  {
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("copied");
    QTest::newRow("Grid") << true << true;
    QTest::newRow("anderswo") << false << false;
  }
  void documentCopiedFromItsGridOnly()
  {
    QFETCH(bool, focused);
    QFETCH(bool, copied);
    const QString File = EntryDatabase(QStringLiteral("CopyDoc.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    // The hook decides whether the document grid has the focus; the copy acts only there.
    Q.E.View.DocumentGridFocused = [focused] { return focused; };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SwitchView(pgiUnterlagen);
    QVERIFY(Q.S.qDoc()->Locate(QStringLiteral("ovpID"), 82));
    // Plain text goes on the clipboard first, so HasTraloFormat is true only if the copy replaced
    // it.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragKopieren")));
    QCOMPARE(bfwClipboard().HasTraloFormat(), copied);
  }

  void quoteListNewClicksNewQuote()
  {
    const QString File = EntryDatabase(QStringLiteral("NewQuote.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    int Wizard = 0;
    // The wizard hook returns contract 16, which the command then opens; it runs once.
    Q.S.Hooks.NewQuoteWizard = [&Wizard] {
      ++Wizard;
      return 16;
    };
    Q.Install();
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragNeu")));
    QCOMPARE(Wizard, 1);
    QCOMPARE(Q.C.ObjektVertragID(), 16);
  }

  void customerNewAndEdit_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("dialogRow"); // PersonID the dialog saw
    QTest::addColumn<QString>("rows");
    // A new row is numbered by the person logic.
    QTest::newRow("Neu, OK") << "mbEintragNeu" << true << 207 << "205|202|1|2|207|206|201";
    // Cancel leaves no new row, and the list is not reloaded.
    QTest::newRow("Neu, Abbrechen") << "mbEintragNeu" << false << 207 << "205|202|1|2|206|201";
    // Editing keeps the rows; the first name set in the dialog reaches the file.
    QTest::newRow("Bearbeiten, OK") << "mbEintragDetails" << true << 206 << "205|202|1|2|206|201";
  }
  void customerNewAndEdit()
  {
    QFETCH(QString, command);
    QFETCH(bool, ok);
    QFETCH(int, dialogRow);
    QFETCH(QString, rows);
    const QString File = EntryDatabase(QStringLiteral("Customer.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    int Seen = -1;
    // Seen is read before anything is set, so for a new row it shows the id the row carried when
    // the dialog opened; the hook then fills the insert or edits the current row, and posts.
    Q.E.Dialoge().Person = [&](TDataSet &P) {
      Seen = P.FieldByName(QStringLiteral("PersonID")).AsInteger();
      if (!ok)
        return false;
      if (P.State() == dsInsert) {
        P.FieldByName(QStringLiteral("PersonID")).SetAsInteger(207);
        P.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neukunde"));
      } else {
        P.Edit();
        P.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Urs"));
      }
      P.Post();
      return true;
    };
    Q.Install();
    Q.C.SwitchView(pgiKunden);
    QVERIFY(Q.E.Kunden()->Locate(QStringLiteral("PersonID"), 206));
    // CustomerListLoaded fires once per reload; only an accepted dialog reloads.
    QSignalSpy Reloaded(&Q.E, &TOfferteEintrag::CustomerListLoaded);
    QVERIFY(Q.C.Commands().Click(command));
    QCOMPARE(Seen, dialogRow);
    QCOMPARE(Reloaded.size(), ok ? 1 : 0);
    // After "Neu, OK" the new id 207 appears in name order between 2 and 206.
    QCOMPARE(Ids(Q.E.Kunden(), QStringLiteral("PersonID")), rows);
    if (ok && command == QLatin1String("mbEintragDetails"))
      QCOMPARE(Sql(File, QStringLiteral("SELECT Vorname FROM tPerson WHERE PersonID = 206;")), QStringLiteral("Urs"));
  }

  void taetigkeitenNeuByFocus_data()
  {
    // inActivities sets whether the activity grid has the focus: without it the new row is a
    // category with sort 11, with it an activity of category 111 with sort 30; "edited" is the
    // field opened for typing.
    QTest::addColumn<bool>("inActivities");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("edited");
    QTest::newRow("Kategorie") << false
                               << "SELECT group_concat(olkSortierung, ',') FROM tObjektVertragLVKategorie "
                                  "WHERE olkFkObjektVertrag = 12;"
                               << "1,11" << "olkBezeichnung";
    QTest::newRow("Tätigkeit") << true
                               << "SELECT oltFkKategorie || ':' || oltSortierung || ':' || oltVerwendenAufBelagstyp "
                                  "FROM tObjektVertragLVTaetigkeit WHERE oltID NOT IN (112, 113);"
                               << "111:30:31" << "oltBezeichnung";
  }
  void taetigkeitenNeuByFocus()
  {
    QFETCH(bool, inActivities);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(QString, edited);
    const QString File = EntryDatabase(QStringLiteral("Activities.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    std::unique_ptr<TDataSet> Activities;
    Q.E.View.ActivityGridFocused = [&] { return inActivities; };
    // The activity grid's dataset is a query on category 111, made only once the quote is open
    // because it needs the data module.
    Q.E.View.Activities = [&] { return Activities.get(); };
    QString Edited;
    Q.E.View.EditCell = [&](TDataSet &, const QString &AField) { Edited = AField; };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Activities = Q.C.DataModule()->CreateQuery(
        QStringLiteral("SELECT * FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie = ?"), {111});
    Q.C.SwitchView(pgiSdTaetigkeiten);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragNeu")));
    QCOMPARE(Sql(File, check), expected);
    QCOMPARE(Edited, edited);
  }

  // With "Tabellenerfassung" down a new cleaning group is stored at once
  // and its name opened in the grid: an unsaved row would not show there.
  void cleaningGroupInTableEntry()
  {
    const QString File = EntryDatabase(QStringLiteral("GroupTableEntry.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QString Edited;
    int Dialogs = 0;
    Q.E.View.EditCell = [&](TDataSet &, const QString &AField) { Edited = AField; };
    Q.E.View.TabellenErfassung = [] { return true; };
    // The group dialog hook counts its calls and would accept, so Dialogs 0 shows table entry went
    // past the dialog.
    Q.E.Dialoge().Reinigungsgruppe = [&](TDataSet &) { return ++Dialogs > 0; };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SwitchView(pgiSdReinigungsgruppen);
    const QString Count =
        QStringLiteral("SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 12;");
    const int Before = Sql(File, Count).toInt();
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragNeu")));
    QCOMPARE(Sql(File, Count).toInt(), Before + 1);
    QCOMPARE(Edited, QStringLiteral("orgBezeichnung"));
    QCOMPARE(Dialogs, 0);
    // The new row is already posted, so the dataset is browsing.
    QCOMPARE(Q.S.qReinigungsgruppe()->State(), dsBrowse);
  }

  void newRecordDefaults()
  {
    const QString File = EntryDatabase(QStringLiteral("Defaults.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    // The template quote has no documents and no categories.
    QCOMPARE(Q.S.OpenQuote(13), 0);
    TDataSet *Doc = Q.S.qDoc();
    // Documents are numbered in steps of 10 from an empty quote, first 10 then 20, and each new
    // row already carries the template's contract id 13.
    for (int Expected : {10, 20}) {
      Doc->Append();
      QCOMPARE(Doc->FieldByName(QStringLiteral("ovpFkObjektVertrag")).AsInteger(), 13);
      QCOMPARE(Doc->FieldByName(QStringLiteral("ovpSortierung")).AsInteger(), Expected);
      Doc->FieldByName(QStringLiteral("ovpBezeichnung")).SetAsString(QStringLiteral("Dok"));
      Doc->Post();
    }
    TDataSet *Kat = Q.S.qTaetigkeitKat();
    Kat->Append();
    QCOMPARE(Kat->FieldByName(QStringLiteral("olkFkObjektVertrag")).AsInteger(), 13);
    QCOMPARE(Kat->FieldByName(QStringLiteral("olkSortierung")).AsInteger(), 10);
    // Cancel drops the category, covering and resource rows, so only the two posted documents
    // reach the file.
    Kat->Cancel();
    TDataSet *B = Q.S.qBodenbelag();
    B->Append();
    QCOMPARE(B->FieldByName(QStringLiteral("obtFkObjektVertrag")).AsInteger(), 13);
    B->Cancel();
    TDataSet *R = Q.S.qRessourcen();
    R->Append();
    QCOMPARE(R->FieldByName(QStringLiteral("resFkObjektVertrag")).AsInteger(), 13);
    QCOMPARE(R->FieldByName(QStringLiteral("resFkStatus")).AsInteger(), 0);
    R->Cancel();
    QCOMPARE(Sql(File, QStringLiteral("SELECT group_concat(ovpSortierung, ',') FROM tObjektVertragPosition WHERE "
                                      "ovpFkObjektVertrag = 13;")),
             QStringLiteral("10,20"));
  }

  void newActivityDefaults()
  {
    const QString File = EntryDatabase(QStringLiteral("ActivityDefaults.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // WHERE 0 yields an empty dataset with the table's columns, enough to try the defaults without
    // Install or a page.
    auto A = Q.C.DataModule()->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragLVTaetigkeit WHERE 0"));
    A->Append();
    Q.E.NewActivityDefaults(*A);
    // The defaults are category 111 and sort order 30, the same values a new activity gets through
    // the command.
    QCOMPARE(A->FieldByName(QStringLiteral("oltFkKategorie")).AsInteger(), 111);
    QCOMPARE(A->FieldByName(QStringLiteral("oltSortierung")).AsInteger(), 30);
    A->Cancel();
  }

  // ---------------------------------------------------------------- documents

  void documents_data()
  {
    // Row 0 means a new document; blob82 "*" means any non-empty content, an empty string an empty
    // or NULL blob; Damaged is the hex of document 83's bytes, which must survive every row.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");        // 0: a new document
    QTest::addColumn<int>("newType");    // the new document's type
    QTest::addColumn<int>("editResult"); // the editor's answer
    QTest::addColumn<int>("editorCalls");
    QTest::addColumn<int>("previews");
    QTest::addColumn<QString>("blob82"); // hex() of document 82 afterwards
    QTest::addColumn<QString>("blob83");
    QTest::addColumn<QString>("message");
    const QString Damaged = QStringLiteral("00FF10203040");
    // A report goes to the page preview, mbSeitenansicht, and does not reach the rich text editor.
    QTest::newRow("Bericht: Seitenansicht") << "mbEintragDetails" << 81 << 0 << int(erOK) << 0 << 1 << "" << Damaged << "";
    // OK writes the editor's result into 82; Cancel leaves it empty.
    QTest::newRow("Text: OK") << "mbEintragDetails" << 82 << 0 << int(erOK) << 1 << 0 << "*" << Damaged << "";
    QTest::newRow("Text: Abbrechen") << "mbEintragDetails" << 82 << 0 << int(erCancel) << 1 << 0 << "" << Damaged << "";
    // A failed load reports the editor's error text and keeps 83's bytes.
    QTest::newRow("beschädigter Text") << "mbEintragDetails" << 83 << 0 << int(erLoadFailed) << 1 << 0 << ""
                                       << Damaged << "Das Dokument kann nicht geöffnet werden. unlesbar";
    // A new report, type 3, opens no editor; a new text, type 1, opens it once.
    QTest::newRow("neuer Bericht") << "mbEintragNeu" << 0 << 3 << int(erOK) << 0 << 0 << "" << Damaged << "";
    QTest::newRow("neuer Text") << "mbEintragNeu" << 0 << 1 << int(erOK) << 1 << 0 << "" << Damaged << "";
  }
  void documents()
  {
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(int, newType);
    QFETCH(int, editResult);
    QFETCH(int, editorCalls);
    QFETCH(int, previews);
    QFETCH(QString, blob82);
    QFETCH(QString, blob83);
    QFETCH(QString, message);
    const QString File = EntryDatabase(QStringLiteral("Documents.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    int Calls = 0;
    int Previews = 0;
    // The new-document dialog fills the type and the name "Neu", by which the check below finds
    // the row.
    Q.E.Dialoge().DocumentNew = [&](TDataSet &D) {
      D.FieldByName(QStringLiteral("ovpFkTyp")).SetAsInteger(newType);
      D.FieldByName(QStringLiteral("ovpBezeichnung")).SetAsString(QStringLiteral("Neu"));
      return true;
    };
    // The editor hook always hands back "<neu/>" and an error text; the row's result decides which
    // of them the command uses.
    Q.E.Dialoge().EditRichText = [&](const QByteArray &, const QString &, QByteArray &AResult, QString &AError) {
      ++Calls;
      AResult = QByteArrayLiteral("<neu/>");
      AError = QStringLiteral("unlesbar");
      return TOfferteEditResult(editResult);
    };
    // A preview handler registered before Install counts previews and is kept.
    Q.C.Commands().Register(QStringLiteral("mbSeitenansicht"), [&Previews] { ++Previews; });
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SwitchView(pgiUnterlagen);
    if (row)
      QVERIFY(Q.S.qDoc()->Locate(QStringLiteral("ovpID"), row));
    QVERIFY(Q.C.Commands().Click(command));
    QCOMPARE(Calls, editorCalls);
    QCOMPARE(Previews, previews);
    const QString Blob82 = Sql(File, QStringLiteral("SELECT hex(ovpBlob) FROM tObjektVertragPosition WHERE ovpID = 82;"));
    if (blob82 == QLatin1String("*"))
      QVERIFY(!Blob82.isEmpty());
    else
      QCOMPARE(Blob82, blob82);
    // A damaged document keeps its bytes.
    QCOMPARE(Sql(File, QStringLiteral("SELECT hex(ovpBlob) FROM tObjektVertragPosition WHERE ovpID = 83;")), blob83);
    if (!message.isEmpty())
      QVERIFY2(Said(Q.Messages).contains(message), qPrintable(Said(Q.Messages)));
    // A new document is stored with the row's type and sort order 40, after the quote's existing
    // documents.
    if (command == QLatin1String("mbEintragNeu"))
      QCOMPARE(Sql(File, QStringLiteral("SELECT ovpFkTyp || ':' || ovpSortierung FROM tObjektVertragPosition WHERE "
                                        "ovpBezeichnung = 'Neu';")),
               QStringLiteral("%1:40").arg(newType));
    // After OK the open dataset holds the editor's bytes as well as the file.
    if (editResult == erOK && row == 82) {
      Q.S.qDoc()->Locate(QStringLiteral("ovpID"), 82);
      QCOMPARE(Q.S.qDoc()->FieldByName(QStringLiteral("ovpBlob")).AsBytes(), QByteArrayLiteral("<neu/>"));
    }
  }

  // ---------------------------------------------------------------- paste and copy

  void paste_data()
  {
    // "groups" is contract 12's group count afterwards, 2 before the paste; "pageAfter" is the
    // page then shown.
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("pageAfter");
    // On the documents page the paste asks first; Yes pastes and switches to the groups page.
    QTest::newRow("Dokumente, Ja") << int(pgiUnterlagen) << false << QList<int>{mrYes} << 3
                                   << int(pgiSdReinigungsgruppen);
    QTest::newRow("Dokumente, Nein") << int(pgiUnterlagen) << false << QList<int>{mrNo} << 2 << int(pgiUnterlagen);
    // With an unsaved change a second question follows the Yes; cancelling it stops the paste and
    // the page stays.
    QTest::newRow("Wechsel abgebrochen") << int(pgiUnterlagen) << true << QList<int>{mrYes, mrCancel} << 2
                                         << int(pgiUnterlagen);
    // On the groups page the paste asks nothing.
    QTest::newRow("Reinigungsgruppen") << int(pgiSdReinigungsgruppen) << false << QList<int>{} << 3
                                       << int(pgiSdReinigungsgruppen);
  }
  void paste()
  {
    QFETCH(int, page);
    QFETCH(bool, unsaved);
    QFETCH(QList<int>, answers);
    QFETCH(int, groups);
    QFETCH(int, pageAfter);
    const QString File = EntryDatabase(QStringLiteral("Paste.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QVERIFY(Q.S.qReinigungsgruppe()->Locate(QStringLiteral("orgID"), 41));
    // Group 41 goes to the clipboard in the program's own format.
    QVERIFY(TOfferteClipboard::CopyReinigungsgruppe(Q.S));
    Q.C.SwitchView(page);
    // An unsaved change is set so leaving the page must deal with it.
    if (unsaved)
      Q.C.SetModifications(miObjekt);
    for (int A : answers)
      Q.Messages.AddAnswer(A);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragEinfuegen")));
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 12;")),
             QString::number(groups));
    QCOMPARE(Q.C.ActivePage(), pageAfter);
    if (!answers.isEmpty())
      QVERIFY2(Said(Q.Messages).startsWith(QStringLiteral("Wollen Sie die kopierte Reinigungsgruppe '")),
               qPrintable(Said(Q.Messages)));
  }

  void editorTakesForeignTextAndCopies()
  {
    const QString File = EntryDatabase(QStringLiteral("Editor.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    int Pasted = 0, Copied = 0;
    // Both editor hooks take the action, so paste and copy go to the editor instead of the group
    // commands.
    Q.E.View.PasteIntoEditor = [&] {
      ++Pasted;
      return true;
    };
    Q.E.View.CopyFromEditor = [&] {
      ++Copied;
      return true;
    };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SwitchView(pgiSdReinigungsgruppen);
    QGuiApplication::clipboard()->setText(QStringLiteral("fremder Text"));
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragEinfuegen")));
    QCOMPARE(Pasted, 1);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragKopieren")));
    QCOMPARE(Copied, 1);
    // The editor took both: no group was copied or pasted.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("fremder Text"));
    // Still three groups in the file, so no group was pasted.
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe;")), QStringLiteral("3"));
    QVERIFY(Q.Messages.Questions.isEmpty());
  }

  // ---------------------------------------------------------------- customer and contact

  void contact_data()
  {
    // "customer" is the value passed in, null for none; "items" lists id and the last two words of
    // each caption; "contact" is FkVerwalter afterwards.
    QTest::addColumn<QVariant>("customer");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("contact"); // FkVerwalter afterwards; "NULL"
    // Without a customer the combo is disabled with one null item and the contact is cleared.
    QTest::newRow("kein Kunde") << QVariant() << false << "NULL:" << "NULL";
    // The customer itself is listed under its name (the last two words shown).
    QTest::newRow("ohne Ansprechpersonen") << QVariant(201) << true << "201:Zürcher" << "201";
    // The customer comes first, its contacts follow by name, and the first of them, 204, becomes
    // the contact.
    QTest::newRow("zwei Ansprechpersonen") << QVariant(202) << true
                                           << "202:AG Empfang|204:Amsler Beat|203:Berger Anna" << "204";
  }
  void contact()
  {
    QFETCH(QVariant, customer);
    QFETCH(bool, enabled);
    QFETCH(QString, items);
    QFETCH(QString, contact);
    const QString File = EntryDatabase(QStringLiteral("Contact.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.S.qObjekt()->Edit();
    // 999 is in no list, so the check proves the call replaced it.
    Q.S.qObjekt()->FieldByName(QStringLiteral("FkVerwalter")).SetAsInteger(999);
    const TOfferteKontaktCombo Combo = Q.E.spKundeIDChange(customer);
    QCOMPARE(Combo.Enabled, enabled);
    QStringList L;
    for (const auto &I : Combo.Items)
      L << (I.first.isValid() ? I.first.toString() : QStringLiteral("NULL")) + QLatin1Char(':') +
               I.second.section(QLatin1Char(' '), -2);
    QCOMPARE(L.join(QLatin1Char('|')), items);
    const TField &F = Q.S.qObjekt()->FieldByName(QStringLiteral("FkVerwalter"));
    QCOMPARE(F.IsNull() ? QStringLiteral("NULL") : F.AsString(), contact);
    // The edit is cancelled, leaving the file as it was.
    Q.S.qObjekt()->Cancel();
  }

  void icKundeShowsCustomer()
  {
    const QString File = EntryDatabase(QStringLiteral("Kunde.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    int Seen = 0;
    Q.E.Dialoge().Person = [&](TDataSet &P) {
      Seen = P.FieldByName(QStringLiteral("PersonID")).AsInteger();
      return true;
    };
    // With a customer id the person dialog shows that row and the call returns true; a null value
    // opens nothing and returns false.
    QVERIFY(Q.E.icKundeClick(202));
    QCOMPARE(Seen, 202);
    Seen = 0;
    QVERIFY(!Q.E.icKundeClick(QVariant()));
    QCOMPARE(Seen, 0);
  }

  // ---------------------------------------------------------------- commands

  void commandsStayGreyUntilWired()
  {
    const QString File = EntryDatabase(QStringLiteral("Grey.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    Q.Install();
    // No hook is set for these, and after Install they stay disabled; quick help is enabled all
    // the same.
    for (const char *Name : {"mbTransfer", "mbDatenbankImportieren", "mbDatenbankExportieren", "mbDatenbankFunktionen",
                             "mbHelpSystem", "mbInfo", "mbFernwartung", "mbBeratungStart", "mbErweiterteEinstellungen"})
      QVERIFY2(!Q.C.Commands().IsEnabled(QString::fromLatin1(Name)), Name);
    QVERIFY(Q.C.Commands().IsEnabled(QStringLiteral("mbSchnellhilfe")));
  }

  void keepsHandlerRegisteredFirst()
  {
    const QString File = EntryDatabase(QStringLiteral("Kept.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    int Own = 0, Port = 0;
    // A handler registered before Install stays in place: the click runs it and the Transfer
    // dialog hook is not reached.
    Q.C.Commands().Register(QStringLiteral("mbTransfer"), [&Own] { ++Own; });
    Q.E.Dialoge().Transfer = [&Port](int, int &, int &) {
      ++Port;
      return false;
    };
    Q.Install();
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbTransfer")));
    QCOMPARE(Own, 1);
    QCOMPARE(Port, 0);
  }

  void transfer_data()
  {
    // "focus" is the list row located before the click, 0 for none; "argument" is the contract
    // handed to the dialog; "openAfter" the contract open afterwards.
    QTest::addColumn<int>("quote");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("openAfter");
    // From the list with nothing open, the focused row 15 is handed over and no quote opens.
    QTest::newRow("aus der Liste") << 0 << int(pgiKalkulationen) << 15 << 1 << 15 << 0;
    // On the general page the open contract 12 is handed over and stays open.
    QTest::newRow("offene Kalkulation") << 12 << int(pgiAllgemein) << 0 << 1 << 12 << 12;
    // On the list the focused row is used even while 12 is open, and 12 stays open.
    QTest::newRow("Liste, offene Kalkulation") << 12 << int(pgiKalkulationen) << 16 << 1 << 16 << 12;
    // Direction 0 makes the command open the contract the dialog returned, 14.
    QTest::newRow("Import öffnet") << 12 << int(pgiAllgemein) << 0 << 0 << 12 << 14;
  }
  void transfer()
  {
    QFETCH(int, quote);
    QFETCH(int, page);
    QFETCH(int, focus);
    QFETCH(int, direction);
    QFETCH(int, argument);
    QFETCH(int, openAfter);
    const QString File = EntryDatabase(QStringLiteral("Transfer.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QList<int> Args;
    // The dialog hook records the contract and returns 14 with the row's direction.
    Q.E.Dialoge().Transfer = [&](int AContract, int &AResult, int &ADirection) {
      Args << AContract;
      AResult = 14;
      ADirection = direction;
      return true;
    };
    Q.Install();
    if (quote)
      QCOMPARE(Q.S.OpenQuote(quote), 0);
    Q.C.SwitchView(page);
    if (focus)
      QVERIFY(Q.E.Kalkulationen()->Locate(QStringLiteral("ObjektVertragID"), focus));
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbTransfer")));
    QCOMPARE(Args, QList<int>{argument});
    QCOMPARE(Q.C.ObjektVertragID(), openAfter);
  }

  void translation_data()
  {
    // "ok" is the language dialog's answer, "source" the source language it returns, "translated"
    // the run's result and "translations" how often the run is called.
    QTest::addColumn<bool>("memory");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<int>("translations");
    QTest::addColumn<QString>("message");
    // A cancelled dialog or an empty source language means no run.
    QTest::newRow("abgebrochen") << true << false << "de" << true << 0 << "";
    QTest::newRow("ohne Quelle") << true << true << "" << true << 0 << "";
    QTest::newRow("übersetzt") << true << true << "de" << true << 1 << "Das Objekt wurde übersetzt.";
    // The run failed and changed nothing: the open quote is not reloaded.
    QTest::newRow("fehlgeschlagen") << true << true << "de" << false << 1
                                    << "Das Objekt konnte nicht übersetzt werden. gesperrt";
  }
  void translation()
  {
    QFETCH(bool, memory);
    QFETCH(bool, ok);
    QFETCH(QString, source);
    QFETCH(bool, translated);
    QFETCH(int, translations);
    QFETCH(QString, message);
    const QString File = EntryDatabase(QStringLiteral("Translate.qldb"));
    QVERIFY(!File.isEmpty());
    // The program's file name is pointed into the sandbox so the memory file is Program + ".qtmx";
    // the scope guard restores it even when a check ends the test early.
    const QString Program = TraloTest::SandboxFolder(QStringLiteral("translate-programm")) + QStringLiteral("/TraloCalculation");
    TbfwWindows::SetMyFilename(Program);
    auto Reset = qScopeGuard([] { TbfwWindows::SetMyFilename(QString()); });
    QFile::remove(Program + QStringLiteral(".qtmx"));
    if (memory)
      QVERIFY(TraloTest::WriteFile(Program + QStringLiteral(".qtmx"), "<translations/>"));
    TEntry Q(File);
    int Translated = 0;
    Q.E.Dialoge().Uebersetzen = [&](QString &ASource, QString &ATarget) {
      ASource = source;
      ATarget = QStringLiteral("fr");
      return ok;
    };
    Q.E.Dialoge().Translate = [&](int AContract, const QString &, const QString &ATarget, QString &AError) {
      ++Translated;
      AError = QStringLiteral("gesperrt");
      return translated && AContract == 12 && ATarget == QLatin1String("fr");
    };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.S.qObjektVertrag()->Edit();
    Q.S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragNr")).SetAsString(QStringLiteral("X"));
    // "No" in the save prompt goes on without saving.
    Q.Messages.AddAnswer(mrNo);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbUebersetzen")));
    QCOMPARE(Translated, translations);
    QCOMPARE(Q.C.ObjektVertragID(), 12);
    // Cancelled or failed: the quote was neither closed nor reloaded.
    QCOMPARE(Q.S.qObjektVertrag()->State() == dsEdit, translations == 0 || !translated);
    const QString Prompt = QStringLiteral("Wollen Sie die Änderungen speichern?");
    // The save prompt comes first in every row, before the language dialog; the outcome message,
    // if any, follows on the next line.
    QCOMPARE(Said(Q.Messages), message.isEmpty() ? Prompt : Prompt + QLatin1Char('\n') + message);
  }

  // Without a readable memory the command names the file and changes
  // nothing: no prompt, no dialog, no run.
  void translationNeedsMemory_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("fehlt") << QByteArray();
    QTest::newRow("kaputt") << QByteArray("<translations><entry>");
  }
  void translationNeedsMemory()
  {
    QFETCH(QByteArray, content);
    const QString File = EntryDatabase(QStringLiteral("TranslateMemory.qldb"));
    QVERIFY(!File.isEmpty());
    const QString Program = TraloTest::SandboxFolder(QStringLiteral("translate-programm")) + QStringLiteral("/TraloCalculation");
    TbfwWindows::SetMyFilename(Program);
    auto Reset = qScopeGuard([] { TbfwWindows::SetMyFilename(QString()); });
    QFile::remove(Program + QStringLiteral(".qtmx"));
    // An empty content leaves the memory file absent.
    if (!content.isEmpty())
      QVERIFY(TraloTest::WriteFile(Program + QStringLiteral(".qtmx"), content));
    TEntry Q(File);
    int Calls = 0;
    // Both hooks count, so any call shows in Calls.
    Q.E.Dialoge().Uebersetzen = [&](QString &, QString &) { return ++Calls, true; };
    Q.E.Dialoge().Translate = [&](int, const QString &, const QString &, QString &) { return ++Calls, true; };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.S.qObjektVertrag()->Edit();
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbUebersetzen")));
    QCOMPARE(Calls, 0);
    QCOMPARE(Q.S.qObjektVertrag()->State(), dsEdit);
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QCOMPARE(Q.Messages.Questions[0].DlgType, mtWarning);
    // The single warning names the memory file with its full path.
    QCOMPARE(Said(Q.Messages), QStringLiteral("Die Übersetzungsdatei \"%1.qtmx\" fehlt oder kann nicht gelesen werden.")
                                   .arg(Program));
    // The details say why.
    QCOMPARE(Q.Messages.Questions[0].Details.isEmpty(), false);
  }

  void templateDataRereadsParts()
  {
    const QString File = EntryDatabase(QStringLiteral("Template.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    int Schemes = 0;
    // A reload-only call would add 100, so Schemes 1 shows one full calculation.
    Q.S.Hooks.CalculateScheme = [&Schemes](bool AOnlyReload) { Schemes += AOnlyReload ? 100 : 1; };
    // The hook writes a document and a variable for the contract straight into the file and
    // reports only documents and the calculation scheme as copied.
    Q.E.Dialoge().DatenUebernehmen = [&](int AContract, TCopyCalculationDataItems &AItems) {
      Sql(File, QStringLiteral("INSERT INTO tObjektVertragPosition (ovpFkObjektVertrag, ovpBezeichnung) VALUES (%1, "
                               "'Vorlage'); INSERT INTO tObjektVertragVariable (ovvKurz, ovvDatentyp, ovvFkObjektVertrag) "
                               "VALUES ('NEU', 1, %1);")
                    .arg(AContract));
      AItems = {ccdDokumente, ccdBerechnungsschema};
      return true;
    };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    const int Docs = Q.S.qDoc()->RecordCount();
    const int Vars = Q.S.qVariable()->RecordCount();
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbDatenAusVorlageUebernehmen")));
    // The documents were reread, so the new one appears.
    QCOMPARE(Q.S.qDoc()->RecordCount(), Docs + 1);
    // Variables were not among the copied parts.
    QCOMPARE(Q.S.qVariable()->RecordCount(), Vars);
    QCOMPARE(Schemes, 1);
  }

  void databaseFunctionsCloseDatabase()
  {
    const QString File = EntryDatabase(QStringLiteral("Functions.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QStringList Connections;
    // The dialog receives the connection string, which contains the file name.
    Q.E.Dialoge().DatabaseFunctions = [&](const QString &AConnection) { Connections << AConnection; };
    Q.Install();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbDatenbankFunktionen")));
    QCOMPARE(Connections.size(), 1);
    QVERIFY(Connections.first().contains(QFileInfo(File).fileName()));
    // Not opened again.
    QCOMPARE(Q.C.OpenState(), osClosed);
    QVERIFY(!Q.C.DataModule());
  }

  void importExport_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<int>("refreshes");
    // Only an accepted import refreshes the page, once; export does not refresh.
    QTest::newRow("Import angenommen") << "mbDatenbankImportieren" << true << "import" << 1;
    QTest::newRow("Import abgebrochen") << "mbDatenbankImportieren" << false << "import" << 0;
    QTest::newRow("Export") << "mbDatenbankExportieren" << true << "export" << 0;
  }
  void importExport()
  {
    QFETCH(QString, command);
    QFETCH(bool, accepted);
    QFETCH(QString, calls);
    QFETCH(int, refreshes);
    const QString File = EntryDatabase(QStringLiteral("ImportExport.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QStringList Calls;
    Q.E.Dialoge().ImportExport = [&](bool AImport) {
      Calls << (AImport ? QStringLiteral("import") : QStringLiteral("export"));
      return accepted;
    };
    Q.Install();
    QSignalSpy Refresh(&Q.C, &TOfferteController::PageRefresh);
    QVERIFY(Q.C.Commands().Click(command));
    QCOMPARE(Calls.join(QLatin1Char(',')), calls);
    QCOMPARE(int(Refresh.size()), refreshes);
  }

  void options_data()
  {
    // "state" is how far the program is open; "options" the value the dialog receives for it;
    // "applied" how often quote options are applied; "restarts" how often a restart is arranged.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("applied");
    QTest::addColumn<int>("restarts");
    QTest::newRow("geschlossen") << int(osClosed) << true << false << QList<int>{} << 1 << 1 << 0;
    QTest::newRow("Datenbank") << int(osDB) << true << false << QList<int>{} << 3 << 1 << 0;
    QTest::newRow("Kalkulation") << int(osKalkulation) << true << false << QList<int>{} << 7 << 1 << 0;
    // Cancelled: nothing is applied and the dialog's restart wish is not acted on.
    QTest::newRow("abgebrochen") << int(osKalkulation) << false << true << QList<int>{} << 7 << 0 << 0;
    // A restart wish asks once; Yes arranges the restart and requests the close, No does neither.
    QTest::newRow("Neustart") << int(osDB) << true << true << QList<int>{mrYes} << 3 << 1 << 1;
    QTest::newRow("Neustart abgelehnt") << int(osDB) << true << true << QList<int>{mrNo} << 3 << 1 << 0;
  }
  void options()
  {
    QFETCH(int, state);
    QFETCH(bool, ok);
    QFETCH(bool, restart);
    QFETCH(QList<int>, answers);
    QFETCH(int, options);
    QFETCH(int, applied);
    QFETCH(int, restarts);
    const QString File = EntryDatabase(QStringLiteral("Options.qldb"));
    QVERIFY(!File.isEmpty());
    // An empty path keeps the database closed for the "geschlossen" row.
    TEntry Q(state == osClosed ? QString() : File);
    QList<int> Seen;
    QString Page;
    bool Categories = false;
    // The hook records the default page, the options value and whether categories show, and hands
    // back the row's restart wish.
    Q.E.Dialoge().Options = [&](const QString &ADefault, int AOptions, bool AShow, bool &ARestart) {
      Page = ADefault;
      Seen << AOptions;
      Categories = AShow;
      ARestart = restart;
      return ok;
    };
    int Applied = 0, Restarts = 0;
    Q.E.ApplyQuoteOptions = [&Applied] { ++Applied; };
    Q.E.RestartAfterClose = [&Restarts] { ++Restarts; };
    Q.Install();
    if (state == osKalkulation)
      QCOMPARE(Q.S.OpenQuote(12), 0);
    QCOMPARE(int(Q.C.OpenState()), state);
    for (int A : answers)
      Q.Messages.AddAnswer(A);
    QSignalSpy Close(&Q.C, &TOfferteController::CloseRequested);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbErweiterteEinstellungen")));
    QCOMPARE(Seen, QList<int>{options});
    // The dialog opens on the page "Objekt" with categories shown in every state.
    QCOMPARE(Page, QStringLiteral("Objekt"));
    QVERIFY(Categories);
    QCOMPARE(Applied, applied);
    QCOMPARE(Restarts, restarts);
    QCOMPARE(int(Close.size()), restarts);
    // No modification remains after the dialog.
    QCOMPARE(Q.C.Modifications(), 0);
  }

  // "Parameter" opens the settings on the open quote's own pages.
  void parameterOpensQuoteSettings()
  {
    const QString File = EntryDatabase(QStringLiteral("Parameter.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QString Page;
    int Options = 0, Calls = 0;
    Q.E.Dialoge().Options = [&](const QString &ADefault, int AOptions, bool, bool &) {
      ++Calls;
      Page = ADefault;
      Options = AOptions;
      return false;
    };
    Q.Install();
    // mbParameter is disabled until a quote is open, then opens the dialog with the same page and
    // value 7 as the options dialog in quote state.
    QVERIFY(!Q.C.Commands().IsEnabled(QStringLiteral("mbParameter")));
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QVERIFY(Q.C.Commands().IsEnabled(QStringLiteral("mbParameter")));
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbParameter")));
    QCOMPARE(Calls, 1);
    QCOMPARE(Page, QStringLiteral("Objekt"));
    QCOMPARE(Options, 7);
  }

  void hourlyRateButtonOpensPage()
  {
    const QString File = EntryDatabase(QStringLiteral("Rate.qldb"));
    QVERIFY(!File.isEmpty());
    TEntry Q(File);
    QString Page;
    int Options = 0;
    bool Categories = true;
    Q.E.Dialoge().Options = [&](const QString &ADefault, int AOptions, bool AShow, bool &) {
      Page = ADefault;
      Options = AOptions;
      Categories = AShow;
      return false;
    };
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // The hourly rate button opens the same dialog on the hourly rates page, with value 4 and no
    // categories.
    Q.E.eStundensatzPropertiesButtonClick();
    QCOMPARE(Page, QStringLiteral("Stundensätze"));
    QCOMPARE(Options, 4);
    QVERIFY(!Categories);
  }

  void updater_data()
  {
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("closes");
    QTest::addColumn<QString>("message");
    QTest::newRow("startet") << true << 1 << "";
    QTest::newRow("fehlt") << false << 0 << "Tralo Updates konnte nicht gestartet werden.";
  }
  void updater()
  {
    QFETCH(bool, starts);
    QFETCH(int, closes);
    QFETCH(QString, message);
    // No file: the updater command needs no database.
    TQuote Q;
    Q.C.Services.TryStartUpdater = [starts](TOfferteUpdaterStart) { return starts; };
    // UpdateActions sets the commands' state before the click.
    Q.C.UpdateActions();
    QSignalSpy Close(&Q.C, &TOfferteController::CloseRequested);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbTraloUpdates")));
    QCOMPARE(int(Close.size()), closes);
    // A failed start shows a message and keeps the window; a successful one requests the close.
    QCOMPARE(Said(Q.Messages), message);
  }

  void productInfoStartsUpdater()
  {
    TQuote Q;
    TOfferteEintrag E(Q.S);
    QList<TOfferteUpdaterStart> Modes;
    Q.C.Services.TryStartUpdater = [&Modes](TOfferteUpdaterStart AMode) {
      Modes << AMode;
      return true;
    };
    int Result = 1;
    // The product info dialog's result decides: 1 starts nothing, 4 starts the updater in usRunNow
    // mode.
    E.Dialoge().ProductInfo = [&Result] { return Result; };
    E.InstallCommands();
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbInfo")));
    QVERIFY(Modes.isEmpty());
    Result = 4;
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbInfo")));
    QCOMPARE(Modes, QList<TOfferteUpdaterStart>{usRunNow});
  }

  void helpSupportAndConsultation()
  {
    const QString File = EntryDatabase(QStringLiteral("Support.qldb"));
    QVERIFY(!File.isEmpty());
    TQuote Q(File);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // A second TOfferteEintrag is built after the quote opened and installs the commands itself.
    TOfferteEintrag E(Q.S);
    QStringList Calls;
    E.Dialoge().Help = [&Calls](int AContext) { Calls << QStringLiteral("Hilfe %1").arg(AContext); };
    E.Dialoge().RemoteSupport = [&Calls] { Calls << QStringLiteral("Fernwartung"); };
    E.Dialoge().Beratung = [&Calls] { Calls << QStringLiteral("Beratung"); };
    E.InstallCommands();
    for (const char *Name : {"mbHelpSystem", "mbFernwartung", "mbBeratungStart", "mbUnterstuetzung"})
      QVERIFY2(Q.C.Commands().Click(QString::fromLatin1(Name)), Name);
    // Help gets context 0; mbBeratungStart and mbUnterstuetzung both reach the consultation hook.
    QCOMPARE(Calls.join(QLatin1Char(',')), QStringLiteral("Hilfe 0,Fernwartung,Beratung,Beratung"));
    // Commands without an action stay without one.
    for (const char *Name : {"mbKalkulationenVerwalten", "mbConnectServer"})
      QVERIFY2(!Q.C.Commands().IsEnabled(QString::fromLatin1(Name)), Name);
  }

  void skinWritesTheme()
  {
    // A static call: it needs no window and writes the name straight to the "Theme" value.
    TOfferteEintrag::mbSkinClick(QStringLiteral("Blau"));
    QCOMPARE(bfwApplication().RegistryCurrentUser().ReadString(QStringLiteral("Theme"), QString()),
             QStringLiteral("Blau"));
  }

  // ---------------------------------------------------------------- quick help

  void quickHelp_data()
  {
    QTest::addColumn<QString>("file"); // "program", "other" (without the page's item), "missing"
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("shown");
    // Quick help shows for the list page and for a page without its own item; a resource file
    // without the item and a missing file show nothing.
    QTest::newRow("Objekte") << "program" << int(pgiKalkulationen) << true;
    QTest::newRow("Seite ohne eigenen Eintrag") << "program" << int(pgiSdBodenbelag) << true;
    QTest::newRow("unbekannte GUID") << "other" << int(pgiKalkulationen) << false;
    QTest::newRow("Datei fehlt") << "missing" << int(pgiKalkulationen) << false;
  }
  void quickHelp()
  {
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(bool, shown);
    const QString Db = EntryDatabase(QStringLiteral("Help.qldb"));
    QVERIFY(!Db.isEmpty());
    QString Name = TraloTest::Path(TRALO_CALCULATION_QRES);
    const QString Dir = TraloTest::SandboxFolder(Folder());
    if (file == QLatin1String("other")) {
      Name = Dir + QStringLiteral("/other.qres");
      QFile::remove(Name);
      // An empty resource file is made as "other.qres", so no page finds its item there.
      TbfwAppResourceFile Made(Name, true, false);
      QVERIFY(Made.Active());
    } else if (file == QLatin1String("missing"))
      Name = Dir + QStringLiteral("/missing.qres");
    TbfwAppResourceFile Res(Name, false, true);
    TEntry Q(Db);
    QStringList Shown;
    Q.E.View.ShowQuickHelp = [&Shown](const QString &AHtml) { Shown << AHtml; };
    // E reads quick help from Res, chosen by the row.
    Q.E.ResourceFile = [&Res] { return &Res; };
    Q.Install();
    // Pages other than the list need an open quote.
    if (page != pgiKalkulationen)
      QCOMPARE(Q.S.OpenQuote(12), 0);
    // Cleared so only the display of the checked page counts.
    Shown.clear();
    // If the page is already active it is refreshed instead of switched to.
    if (Q.C.ActivePage() == page)
      Q.C.RefreshPage();
    else
      Q.C.SwitchView(page);
    QCOMPARE(Q.C.ActivePage(), page);
    QCOMPARE(!Shown.isEmpty(), shown);
    if (shown)
      QVERIFY(Shown.last().contains(QLatin1Char('<')));
  }

  void quickHelpButtonAndSplitter()
  {
    TQuote Q;
    TOfferteEintrag E(Q.S);
    QList<bool> Visible;
    E.View.QuickHelpVisible = [&Visible](bool AVisible) { Visible << AVisible; };
    E.InstallCommands();
    // Each click toggles the button and tells the view, so two clicks give true, then false.
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbSchnellhilfe")));
    QVERIFY(Q.C.Commands().IsDown(QStringLiteral("mbSchnellhilfe")));
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbSchnellhilfe")));
    QCOMPARE(Visible, (QList<bool>{true, false}));
    // Opening the splitter by hand puts the button down.
    E.QuickHelpSplitterMoved(true);
    QVERIFY(Q.C.Commands().IsDown(QStringLiteral("mbSchnellhilfe")));
    E.QuickHelpSplitterMoved(false);
    QVERIFY(!Q.C.Commands().IsDown(QStringLiteral("mbSchnellhilfe")));
  }
};

TRALO_TEST(OfferteEintrag)
#include "tst_OfferteEintrag.moc"
