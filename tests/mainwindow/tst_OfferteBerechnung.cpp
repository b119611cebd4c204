// "Berechnen" and the displays that follow the calculation, on quote files
// filled from tests/fixtures/quote.sql, cleaning-groups.sql and
// calculation-commands.sql: the command by page, the room-book calculation,
// the standard scheme and its result rows, the guideline job of every
// cleaning group, and the pure display rules. Files are judged with sqlite3.
#include "tests/mainwindow/QuoteTestSupport.h"

#include "calculation/uObjektProgrammCalculator.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwOptionsStorageDB.h"
#include "documents/ubfwRichViewStyle.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlFormat.h"

using namespace QuoteTest;
using OfferteTest::Sqlite3Value;

namespace {

// Unlike the import tests' helper, this one trims, so single values compare without sqlite3's
// trailing newline.
QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

QString NewDatabase(const QString &AName, const QString &AExtraSQL = QString())
{
  // AExtraSQL runs after both fixtures, so a test can change fixture rows or add triggers before
  // the quote opens.
  return AddFixtures(NewQuoteDatabase(QStringLiteral("berechnung"), AName),
                     {QStringLiteral("cleaning-groups.sql"), QStringLiteral("calculation-commands.sql")},
                     AExtraSQL.toUtf8());
}

// An open quote with its calculation commands.
struct TCalc
{
  // Empty when the database could not be made; Open then returns false before building anything.
  QString File;
  std::unique_ptr<TQuote> Q;
  // Built on Q's session. Members are destroyed in reverse order, so B goes before the Q it refers
  // to.
  std::unique_ptr<TOfferteBerechnung> B;

  // True only when the file exists and OpenQuote returns 0. Contract 12 is the default.
  bool Open(const QString &AName, int AVertrag = 12, const QString &AExtraSQL = QString())
  {
    File = NewDatabase(AName, AExtraSQL);
    if (File.isEmpty())
      return false;
    Q = std::make_unique<TQuote>(File);
    B = std::make_unique<TOfferteBerechnung>(Q->S);
    return Q->S.OpenQuote(AVertrag) == 0;
  }
  TOfferteSession &S() { return Q->S; }
  TOfferteController &C() { return Q->C; }
  // Searches every recorded message's content, title, instruction and details for a substring, so
  // a test can match part of a longer text.
  bool Asked(const QString &AText) const
  {
    for (const TbfwQuestion &Q : Q->Messages.Questions)
      if (Q.Content.contains(AText) || Q.Title.contains(AText) || Q.Instruction.contains(AText) ||
          Q.Details.contains(AText))
        return true;
    return false;
  }
  // apbID of the result rows the grid shows, in order.
  QStringList GridIDs()
  {
    QStringList IDs;
    // The rows are walked from First to Eof, which leaves the cursor after the last row. A null
    // dataset gives an empty list.
    TDataSet *R = B->BerechnungTotal();
    if (!R)
      return IDs;
    for (R->First(); !R->Eof(); R->Next())
      IDs << R->FieldByName(QStringLiteral("apbID")).AsString();
    return IDs;
  }
};

// Contract 14's guideline columns in orgID order, compared as one text before and after a job.
const QString GuidelineGroupsSQL = QStringLiteral(
    "SELECT orgID, orgRichtleistungBelag1, orgRichtleistungBelag1B, orgRichtleistungBelag2B "
    "FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 14 ORDER BY orgID;");

} // namespace

class OfferteBerechnung : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Runs once before all tests.
  void initTestCase() { OfferteTest::FillIdentity(); }

  // ------------------------------------------------------------ command by page

  void CommandByPage_data()
  {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<bool>("roomBook"); // the room book was calculated
    QTest::addColumn<bool>("scheme");   // result rows were written
    QTest::addColumn<bool>("asked");    // the guideline question came
    // Each row maps the active page and the dirty flag to what one click of "Berechnen" must do.
    // The room book is recalculated on its own page, or on Kalkulation when dirty. The result rows
    // come only on Kalkulation. The guideline question comes on the two group pages. The Dokumente
    // page does none of these.
    QTest::newRow("Raumbuch") << int(pgiRaumdaten) << false << true << false << false;
    QTest::newRow("Kalkulation clean") << int(pgiAllgemein) << false << false << true << false;
    QTest::newRow("Kalkulation dirty") << int(pgiAllgemein) << true << true << true << false;
    QTest::newRow("Reinigungsgruppen") << int(pgiSdReinigungsgruppen) << false << false << false << true;
    QTest::newRow("Leistungsverzeichnis") << int(pgiLeistungsverzeichnis) << false << false << false << true;
    QTest::newRow("Dokumente") << int(pgiUnterlagen) << true << false << false << false;
  }
  void CommandByPage()
  {
    QFETCH(int, page);
    QFETCH(bool, dirty);
    QFETCH(bool, roomBook);
    QFETCH(bool, scheme);
    QFETCH(bool, asked);
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("page-%1-%2.qldb").arg(page).arg(dirty)));
    T.C().SwitchView(page);
    QCOMPARE(T.C().ActivePage(), page);
    T.S().SetCalculationDirty(dirty, false);
    QVERIFY(T.C().Commands().HasHandler(QStringLiteral("mbBerechnen")));
    T.B->mbBerechnenClick();
    // The room book counts as run exactly when the controller's miKalkulation modification bit is
    // set.
    QCOMPARE(bool(T.C().Modifications() & miKalkulation), roomBook);
    // The dirty flag is cleared only when the room book actually ran.
    QCOMPARE(T.S().CalculationDirty(), dirty && !roomBook);
    // The scheme counts as run when result rows for room-book row 101 exist in the file.
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE apbFkArbeitsposition = 101;"))
                 != QLatin1String("0"),
             scheme);
    QCOMPARE(T.Asked(QStringLiteral("Wollen Sie die Richtleistungen aller Reinigungsgruppen neu berechnen?")), asked);
  }

  void ServiceListSavesFirst()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("lv-save.qldb")));
    // The service-list page saves a pending edit of the contract before the guideline question is
    // asked.
    T.C().SwitchView(pgiLeistungsverzeichnis);
    T.S().qObjektVertrag()->Edit();
    T.S().qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).SetAsString(QStringLiteral("neu"));
    T.B->mbBerechnenClick();
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT ObjektVertragBeschreibung FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             QStringLiteral("neu"));
    QVERIFY(T.Asked(QStringLiteral("Wollen Sie die Richtleistungen aller Reinigungsgruppen neu berechnen?")));

    // A failed save stops the command.
    TCalc F;
    QVERIFY(F.Open(QStringLiteral("lv-save-fails.qldb"), 12,
                   QStringLiteral("CREATE TRIGGER nosave BEFORE UPDATE ON tObjektVertrag "
                                  "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;")));
    F.C().SwitchView(pgiLeistungsverzeichnis);
    F.S().qObjektVertrag()->Edit();
    F.S().qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).SetAsString(QStringLiteral("neu"));
    // The trigger makes the save fail: an error is shown and the guideline question never comes.
    F.B->mbBerechnenClick();
    QVERIFY(F.Asked(QStringLiteral("Die Änderungen konnten nicht gespeichert werden.")));
    QVERIFY(!F.Asked(QStringLiteral("Wollen Sie die Richtleistungen aller Reinigungsgruppen neu berechnen?")));
  }

  // ------------------------------------------------------------ room book

  void RoomBookDirtyAndForce_data()
  {
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<bool>("force");
    QTest::newRow("clean") << false << false;
    QTest::newRow("clean, forced") << false << true;
    QTest::newRow("dirty") << true << false;
    QTest::newRow("dirty, forced") << true << true;
  }
  void RoomBookDirtyAndForce()
  {
    QFETCH(bool, dirty);
    QFETCH(bool, force);
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("rb-%1-%2.qldb").arg(dirty).arg(force)));
    T.S().SetCalculationDirty(dirty, false);
    int Begun = 0, Ended = 0;
    // Counting hooks show that a begin/end update pair wraps a calculation. They are never called
    // when it is skipped.
    T.B->Hooks.RoomBookBeginUpdate = [&] { ++Begun; };
    T.B->Hooks.RoomBookEndUpdate = [&] { ++Ended; };
    QVERIFY(T.S().qRaumdaten().Locate(QStringLiteral("ArbeitspositionID"), 103));
    QVERIFY(T.B->CalculateRoomBook(force));
    // It runs only when dirty or forced. In all four cases it returns true and leaves the flag
    // cleared.
    const bool Ran = dirty || force;
    QCOMPARE(Begun, Ran ? 1 : 0);
    QCOMPARE(Ended, Begun);
    QCOMPARE(bool(T.C().Modifications() & miKalkulation), Ran);
    QVERIFY(!T.S().CalculationDirty());
    // The current row is kept and the data source is back.
    QCOMPARE(T.S().qRaumdaten().FieldByName(QStringLiteral("ArbeitspositionID")).AsInteger(), 103);
    QCOMPARE(T.S().dsRaumdaten.DataSet(), static_cast<TDataSet *>(&T.S().qRaumdaten()));
    QVERIFY(!T.C().ProgressShown());
  }

  void RoomBookRateAsCurrency()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("rate.qldb"), 12,
                   QStringLiteral("UPDATE tObjektVertrag SET StundensatzBasis = 85.5, Betriebswochen = 40 "
                                  "WHERE ObjektVertragID = 12;")));
    QVERIFY(T.B->CalculateRoomBook(true));
    // The hourly rate 85.5 becomes a currency scaled by 10,000: 85.5 × 10000 = 855000.
    QCOMPARE(T.C().Calculator()->GlobalerStundensatz().Scaled(), qint64(855000));
    QCOMPARE(T.C().Calculator()->Betriebswochen(), 40);
    QVERIFY(T.C().Calculator()->BetriebswochenAktiv());
  }

  void RoomBookFailureKeepsDirty()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("rb-fails.qldb")));
    T.S().SetCalculationDirty(true, false);
    int Ended = 0;
    T.B->Hooks.RoomBookEndUpdate = [&] { ++Ended; };
    QVERIFY(T.S().qRaumdaten().Locate(QStringLiteral("ArbeitspositionID"), 104));
    // The calculator raises half way.
    T.C().Calculator()->OnProgress = [](int, int) { throw Exception(QStringLiteral("Rechenfehler")); };
    QVERIFY(!T.B->CalculateRoomBook(true));
    // The error box carries both the fixed sentence and the exception text. The dirty flag stays
    // set and no modification bit is set.
    QVERIFY(T.Asked(QStringLiteral("Das Raumbuch konnte nicht berechnet werden.")));
    QVERIFY(T.Asked(QStringLiteral("Rechenfehler")));
    QVERIFY(T.S().CalculationDirty());
    QCOMPARE(T.C().Modifications() & miKalkulation, 0);
    // The end hook still runs once, and row 104 stays current. The dataset is reattached, its
    // controls are enabled again and the progress display is closed.
    QCOMPARE(Ended, 1);
    QCOMPARE(T.S().qRaumdaten().FieldByName(QStringLiteral("ArbeitspositionID")).AsInteger(), 104);
    QCOMPARE(T.S().dsRaumdaten.DataSet(), static_cast<TDataSet *>(&T.S().qRaumdaten()));
    QVERIFY(!T.S().qRaumdaten().ControlsDisabled());
    QVERIFY(!T.C().ProgressShown());
  }

  // ------------------------------------------------------------ scheme

  void SchemeRows()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("scheme.qldb")));
    // The result dataset exists and is empty right after opening, before any calculation.
    QVERIFY(T.B->BerechnungTotal()); // reloaded when the quote opened
    QCOMPARE(T.B->BerechnungTotal()->RecordCount(), 0);
    T.B->CalculateScheme(false);
    const QString Rows = Sql(T.File, QStringLiteral("SELECT group_concat(apbFkObjektVertragBerechnungsschemaPos || ':' || "
                                                    "apbFkTyp, ',') FROM (SELECT * FROM tArbeitspositionBerechnung "
                                                    "WHERE apbFkArbeitsposition = 101 ORDER BY apbID);"));
    // Three result rows for row 101, as schema position:type pairs in apbID order.
    QCOMPARE(Rows, QStringLiteral("3011:1,3012:20,3013:11"));
    // The grid holds this contract's rows only, in position order.
    const QString IDs = Sql(T.File, QStringLiteral(
        "SELECT group_concat(apbID, ',') FROM (SELECT apbID FROM tArbeitspositionBerechnung "
        "JOIN tObjektVertragBerechnungsschemaPos ON apbFkObjektVertragBerechnungsschemaPos = obspID "
        "JOIN tArbeitsposition ON apbFkArbeitsposition = ArbeitspositionID WHERE FkObjektVertrag = 12 "
        "ORDER BY obspPosition);"));
    // The grid order must match the file's rows of contract 12 sorted by obspPosition.
    QCOMPARE(T.GridIDs().join(QLatin1Char(',')), IDs);
    // The other contract's row stays.
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT apbAufwandStdJahr FROM tArbeitspositionBerechnung WHERE apbID = 901;")),
             QStringLiteral("7.0"));
    // A second run rewrites the same rows.
    T.B->CalculateScheme(false);
    // The rows are replaced, not appended: still three.
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE apbFkArbeitsposition = 101;")),
             QStringLiteral("3"));
  }

  void SchemeWithoutStandardOnlyReloads()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("no-standard.qldb"), 12,
                   QStringLiteral("UPDATE tObjektVertragBerechnungsschema SET obsStandardSchema = 0 WHERE obsID = 301;")));
    T.B->CalculateScheme(false);
    // Only the other contract's row 901 is in the file: without a standard scheme nothing is
    // written, no message appears and the result dataset is still there.
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung;")), QStringLiteral("1"));
    QVERIFY(T.B->BerechnungTotal());
    QVERIFY(T.Q->Messages.Questions.isEmpty());
  }

  void SchemeOfUnsavedRoomBook()
  {
    // Contract 13 has an empty room book: its new root has no stored key,
    // and its tree ID 1 is contract 14's node.
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("unsaved.qldb"), 13));
    T.C().SwitchView(pgiAllgemein);
    T.S().SetCalculationDirty(false, false);
    T.B->mbBerechnenClick();
    // The unsaved root is refused with a message, instead of writing result rows under tree ID 1.
    QVERIFY(T.Asked(QStringLiteral("Das Raumbuch ist noch nicht gespeichert. Bitte speichern Sie zuerst die Kalkulation.")));
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT group_concat(apbID || ':' || apbAufwandStdJahr, ',') FROM "
                                        "tArbeitspositionBerechnung WHERE apbFkArbeitsposition = 1;")),
             QStringLiteral("901:7.0"));
    // Row 901, which belongs to contract 14's node with the same ID, is untouched, and the grid
    // shows nothing.
    QCOMPARE(T.GridIDs(), QStringList());
  }

  void ResultDoubleClick()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("dblclick.qldb")));
    T.B->CalculateScheme(false);
    const QString Before = Sql(T.File, QStringLiteral("SELECT apbAufwandStdJahr FROM tArbeitspositionBerechnung "
                                                      "WHERE apbFkObjektVertragBerechnungsschemaPos = 3012;"));
    QVERIFY(T.B->BerechnungTotal()->Locate(QStringLiteral("apbFkObjektVertragBerechnungsschemaPos"), 3012));
    int Edited = 0;
    // The editor: a new quantity, OK.
    T.B->Hooks.EditSchemePosition = [&](int AObspID) {
      Edited = AObspID;
      Sql(T.File, QStringLiteral("UPDATE tObjektVertragBerechnungsschemaPos SET obspMenge = 6 WHERE obspID = 3012;"));
      return true;
    };
    T.B->ResultDoubleClick();
    QCOMPARE(Edited, 3012);
    const QString After = Sql(T.File, QStringLiteral("SELECT apbAufwandStdJahr FROM tArbeitspositionBerechnung "
                                                     "WHERE apbFkObjektVertragBerechnungsschemaPos = 3012;"));
    // A quantity of 6 doubles the yearly hours of that row, so the result was recalculated after
    // OK.
    QCOMPARE(After.toDouble(), Before.toDouble() * 2);
    // Cancel: nothing is calculated.
    Sql(T.File, QStringLiteral("UPDATE tObjektVertragBerechnungsschemaPos SET obspMenge = 9 WHERE obspID = 3012;"));
    T.B->Hooks.EditSchemePosition = [](int) { return false; };
    QVERIFY(T.B->BerechnungTotal()->Locate(QStringLiteral("apbFkObjektVertragBerechnungsschemaPos"), 3012));
    T.B->ResultDoubleClick();
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT apbAufwandStdJahr FROM tArbeitspositionBerechnung "
                                        "WHERE apbFkObjektVertragBerechnungsschemaPos = 3012;")),
             After);
  }

  void ResultStyles_data()
  {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("typ");
    QTest::addColumn<QString>("style");
    // The description column is styled by its text: with text it gets stbEingabe, and empty it
    // gets stbDisabled, whatever the type.
    QTest::newRow("Berechnung with text") << "apbBeschreibung" << "3 x 12.5" << QVariant(1) << "stbEingabe";
    QTest::newRow("Berechnung empty") << "apbBeschreibung" << "" << QVariant(11) << "stbDisabled";
    // The label column is styled by type. Type 20 is among those that get no style.
    for (const auto &[Typ, Style] : {std::pair{1, "stbU1"}, {2, "stbU2"}, {3, "stbU3"}, {11, "stbT1"}, {12, "stbT2"},
                                     {13, "stbT3"}, {31, "stbDisabled"}, {20, ""}})
      QTest::addRow("type %d", Typ) << "obspBezeichnung" << "" << QVariant(Typ) << Style;
    // A null type or one that is not a number gives no style, in any column.
    QTest::newRow("null type") << "obspText" << "" << QVariant(QMetaType::fromType<int>()) << "";
    QTest::newRow("unreadable type") << "apbBetragJahr" << "" << QVariant(QStringLiteral("x")) << "";
  }
  void ResultStyles()
  {
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QVariant, typ);
    QFETCH(QString, style);
    QCOMPARE(BerechnungResultStyle(column, text, typ), style);
  }

  // ------------------------------------------------------------ guidelines

  void GuidelineAnswers_data()
  {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<bool>("transfer"); // plain guidelines were overwritten
    // The first question has three buttons with 100 as the default. Answer 100 calculates without
    // touching the plain guidelines. Answer 101 asks a Yes/No question: Yes also overwrites them,
    // and No runs nothing at all. Cancel runs nothing.
    QTest::newRow("Nur berechnen") << QList<int>{100} << true << false;
    QTest::newRow("aktualisieren, Ja") << QList<int>{101, mrYes} << true << true;
    QTest::newRow("aktualisieren, Nein") << QList<int>{101, mrNo} << false << false;
    QTest::newRow("Abbrechen") << QList<int>{mrCancel} << false << false;
  }
  void GuidelineAnswers()
  {
    QFETCH(QList<int>, answers);
    QFETCH(bool, ran);
    QFETCH(bool, transfer);
    TCalc T;
    // Data tags become file names: spaces turn into underscores and commas are dropped.
    const QString Name = QStringLiteral("rl-%1.qldb").arg(QString::fromLatin1(QTest::currentDataTag()))
                             .replace(u' ', u'_').remove(u',');
    QVERIFY(T.Open(Name, 14));
    const QString Before = Sql(T.File, GuidelineGroupsSQL);
    for (int A : answers)
      T.Q->Messages.AddAnswer(A);
    QCOMPARE(T.B->RecalculateGuidelines(false, true), ran);
    const TbfwQuestion &First = T.Q->Messages.Questions.first();
    QCOMPARE(First.Title, QStringLiteral("Reinigungsgruppen"));
    QCOMPARE(First.Buttons.size(), 3);
    QCOMPARE(First.DefaultResult, 100);
    // Overwriting the guidelines asks again, with "Nein" as the default.
    if (answers.size() > 1)
      QCOMPARE(T.Q->Messages.Questions.at(1).DefaultResult, mrNo);
    const QString After = Sql(T.File, GuidelineGroupsSQL);
    if (!ran) {
      QCOMPARE(After, Before);
      return;
    }
    QVERIFY(After != Before);
    // What the file holds is what the groups show.
    TDataSet &G = *T.S().qReinigungsgruppe();
    QVERIFY(G.Locate(QStringLiteral("orgID"), 171));
    // The groups dataset agrees with the file for group 171, so the groups were reloaded after the
    // job.
    QVERIFY(qFuzzyCompare(G.FieldByName(QStringLiteral("orgRichtleistungBelag1B")).AsFloat(),
                          Sql(T.File, QStringLiteral("SELECT orgRichtleistungBelag1B FROM "
                                                     "tObjektVertragReinigungsgruppe WHERE orgID = 171;"))
                              .toDouble()));
    const QString Plain = Sql(T.File, QStringLiteral("SELECT group_concat(orgRichtleistungBelag1, ',') FROM "
                                                     "tObjektVertragReinigungsgruppe WHERE orgID IN (172, 173);"));
    // Groups 172 and 173 hold "300.0,50.0" in the fixture. Their plain guidelines change only when
    // they are transferred.
    QCOMPARE(Plain != QLatin1String("300.0,50.0"), transfer);
    // A job that ran marks the calculation dirty, both in the session and in the contract row on
    // file.
    QVERIFY(T.S().CalculationDirty());
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 14;")),
             QStringLiteral("1"));
  }

  void GuidelineGroupFactor()
  {
    // A group's own factor equals the same factor set on the contract.
    TCalc Own, Contract;
    // Factor 60 set on group 171 must give the same corrected guidelines as factor 60 set on the
    // contract.
    QVERIFY(Own.Open(QStringLiteral("factor-own.qldb"), 14,
                     QStringLiteral("UPDATE tObjektVertragReinigungsgruppe SET orgFaktorKR = 60 WHERE orgID = 171;")));
    QVERIFY(Contract.Open(QStringLiteral("factor-contract.qldb"), 14,
                          QStringLiteral("UPDATE tObjektVertrag SET FaktorKR = 60 WHERE ObjektVertragID = 14;")));
    QVERIFY(Own.B->RecalculateGuidelines(false, false));
    QVERIFY(Contract.B->RecalculateGuidelines(false, false));
    const QString Row = QStringLiteral("SELECT orgRichtleistungBelag1B, orgRichtleistungBelag2B FROM "
                                       "tObjektVertragReinigungsgruppe WHERE orgID = 171;");
    QCOMPARE(Sql(Own.File, Row), Sql(Contract.File, Row));
    // And differs from the contract's 25.
    TCalc Plain;
    QVERIFY(Plain.Open(QStringLiteral("factor-plain.qldb"), 14));
    QVERIFY(Plain.B->RecalculateGuidelines(false, false));
    // Without either change, the contract's own factor gives a different result, so the factor
    // really takes part.
    QVERIFY(Sql(Plain.File, Row) != Sql(Own.File, Row));
  }

  void GuidelineJobFails()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("rl-fails.qldb"), 14,
                   QStringLiteral("CREATE TRIGGER nogroup BEFORE UPDATE ON tObjektVertragReinigungsgruppe "
                                  "WHEN NEW.orgID = 173 BEGIN SELECT RAISE(ABORT, 'Gruppe gesperrt'); END;")));
    const QString Before = Sql(T.File, GuidelineGroupsSQL);
    // The trigger refuses only the update of group 173. All groups still keep their old values in
    // the file.
    QVERIFY(!T.B->RecalculateGuidelines(true, false));
    QCOMPARE(Sql(T.File, GuidelineGroupsSQL), Before);
    QVERIFY(T.Asked(QStringLiteral("Die Richtleistungen konnten nicht berechnet werden.")));
    // A failed job does not mark the calculation dirty.
    QVERIFY(!T.S().CalculationDirty());
    // The groups show the file again.
    TDataSet &G = *T.S().qReinigungsgruppe();
    QVERIFY(G.Locate(QStringLiteral("orgID"), 171));
    // The dataset was reloaded from the file: group 171's corrected guideline is null again, and
    // its controls are enabled.
    QVERIFY(G.FieldByName(QStringLiteral("orgRichtleistungBelag1B")).IsNull());
    QVERIFY(!G.ControlsDisabled());
  }

  void CorrectedGuidelineStyles_data()
  {
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QVariant>("corrected");
    QTest::addColumn<QVariant>("plain");
    QTest::addColumn<QString>("style");
    const QVariant Null = QVariant(QMetaType::fromType<double>());
    // Mode 2 is gray whatever the numbers. Otherwise corrected and plain are compared as
    // displayed: 150.004 counts as equal to 150 and 150.01 does not. Two nulls are equal, but null
    // and 0.0 are not.
    QTest::newRow("by hand") << QVariant(2) << QVariant(1.0) << QVariant(2.0) << "styGray";
    QTest::newRow("equal") << QVariant(1) << QVariant(150.0) << QVariant(150.0) << "stNotDirty";
    QTest::newRow("equal as shown") << Null << QVariant(150.004) << QVariant(150.0) << "stNotDirty";
    QTest::newRow("differs") << Null << QVariant(150.01) << QVariant(150.0) << "stNeuBerechnenNoetig";
    QTest::newRow("both null") << QVariant(0) << Null << Null << "stNotDirty";
    QTest::newRow("null and number") << QVariant(0) << Null << QVariant(0.0) << "stNeuBerechnenNoetig";
  }
  void CorrectedGuidelineStyles()
  {
    QFETCH(QVariant, mode);
    QFETCH(QVariant, corrected);
    QFETCH(QVariant, plain);
    QFETCH(QString, style);
    QCOMPARE(CorrectedGuidelineStyle(mode, corrected, plain), style);
  }

  // ------------------------------------------------------------ displays

  void FlatRate_data()
  {
    QTest::addColumn<int>("method");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QVariant>("hours");
    QTest::addColumn<QVariant>("newAmount");
    QTest::addColumn<QVariant>("newHours");
    const QVariant Null;
    // Method 0 leaves both values as they are. Method 1 derives the hours, 1000 / 40 = 25, and
    // gives 0 at rate 0. Method 2 derives the amount, 85.5 × 10 = 855, where 0.0001 × 0.5 ties and
    // rounds to even 0, and a null rate gives 0.
    QTest::newRow("by room book") << 0 << QVariant(40.0) << QVariant(1000.0) << QVariant(25.0) << Null << Null;
    QTest::newRow("amount") << 1 << QVariant(40.0) << QVariant(1000.0) << Null << QVariant(1000.0) << QVariant(25.0);
    QTest::newRow("amount, rate 0") << 1 << QVariant(0.0) << QVariant(1000.0) << Null << QVariant(1000.0)
                                    << QVariant(0.0);
    QTest::newRow("hours") << 2 << QVariant(85.5) << Null << QVariant(10.0) << QVariant(855.0) << QVariant(10.0);
    QTest::newRow("hours, banker's") << 2 << QVariant(0.0001) << Null << QVariant(0.5) << QVariant(0.0)
                                     << QVariant(0.5);
    QTest::newRow("hours, null rate") << 2 << Null << Null << QVariant(3.0) << QVariant(0.0) << QVariant(3.0);
  }
  void FlatRate()
  {
    QFETCH(int, method);
    QFETCH(QVariant, rate);
    QFETCH(QVariant, amount);
    QFETCH(QVariant, hours);
    QFETCH(QVariant, newAmount);
    QFETCH(QVariant, newHours);
    RecomputeFlatRate(method, rate, amount, hours);
    QCOMPARE(amount.isValid(), newAmount.isValid());
    QCOMPARE(hours.isValid(), newHours.isValid());
    if (newAmount.isValid())
      QCOMPARE(amount.toDouble(), newAmount.toDouble());
    if (newHours.isValid())
      QCOMPARE(hours.toDouble(), newHours.toDouble());
    const TFlatRateLayout L = FlatRateLayout(method);
    // The amount and hours fields are hidden for method 0. Only the amount is editable under
    // method 1, and only the hours under method 2.
    QCOMPARE(L.BetragVisible, method != 0);
    QCOMPARE(L.AufwandVisible, method != 0);
    QCOMPARE(L.BetragEnabled, method == 1);
    QCOMPARE(L.AufwandEnabled, method == 2);
  }

  void FlatRateFollowsTheContract()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("flat.qldb")));
    TDataSet &V = *T.S().qObjektVertrag();
    V.Edit();
    V.FieldByName(QStringLiteral("FkBerechnungsmethode")).SetAsInteger(2);
    V.FieldByName(QStringLiteral("StundensatzBasis")).SetAsFloat(85.5);
    // The layout follows the contract's edited method before anything is posted.
    QCOMPARE(T.B->CurrentFlatRateLayout(), FlatRateLayout(2));
    // The hours column itself fires the recompute.
    V.FieldByName(QStringLiteral("PauschalAufwandStd")).SetAsFloat(10);
    QCOMPARE(V.FieldByName(QStringLiteral("PauschalBetrag")).AsFloat(), 855.0);
    QVERIFY(T.S().SaveRecord());
    QCOMPARE(Sql(T.File, QStringLiteral("SELECT PauschalBetrag FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             QStringLiteral("855.0"));
  }

  void FloorTypeLetters_data()
  {
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("none") << QStringList() << QList<bool>{false, false, false, false, false} << QStringList();
    // The five floor-type slots. A whitespace-only slot is hidden and gets no item. Names are
    // trimmed, and items are keyed by their 1-based slot number, so slot 3's gap stays.
    QTest::newRow("C blank") << QStringList{"Teppich", " Parkett ", "  ", "Stein", "Linoleum"}
                             << QList<bool>{true, true, false, true, true}
                             << QStringList{"1=Teppich/Tep", "2=Parkett/Par", "4=Stein/Ste", "5=Linoleum/Lin"};
    // The check letters are a name's first three characters. A shorter name is used whole.
    QTest::newRow("short") << QStringList{"A", "", "", "", ""} << QList<bool>{true, false, false, false, false}
                           << QStringList{"1=A/A"};
  }
  void FloorTypeLetters()
  {
    QFETCH(QStringList, types);
    QFETCH(QList<bool>, visible);
    QFETCH(QStringList, items);
    const TFloorTypeLetters L = ::FloorTypeLetters(types);
    QStringList Got;
    for (int I = 0; I < L.TypeItems.size(); ++I)
      Got << QStringLiteral("%1=%2/%3").arg(L.TypeItems.at(I).first).arg(L.TypeItems.at(I).second,
                                                                       L.CheckItems.at(I).second);
    QCOMPARE(Got, items);
    for (int I = 0; I < 5; ++I) {
      QCOMPARE(L.Visible[size_t(I)], visible.at(I));
      // Each visible slot has a caption and each hidden slot has none.
      QCOMPARE(L.Caption[size_t(I)].isEmpty(), !visible.at(I));
    }
  }

  void FloorTypeLettersFollowTheContract()
  {
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("letters.qldb"), 14));
    QCOMPARE(T.B->CurrentFloorTypeLetters().Caption[1], QStringLiteral("Parkett"));
    QVERIFY(!T.B->CurrentFloorTypeLetters().Visible[2]);
    TDataSet &V = *T.S().qObjektVertrag();
    V.Edit();
    V.FieldByName(QStringLiteral("Belagstyp3")).SetAsString(QStringLiteral("Stein"));
    // After Post, the captions show the new slot-3 name.
    V.Post();
    QCOMPARE(T.B->CurrentFloorTypeLetters().Caption[2], QStringLiteral("Stein"));
  }

  void OperatingWeeks()
  {
    // Zero weeks hides the column. Otherwise the column's two items are a blank entry keyed 0 and
    // the week count as text keyed -1.
    QCOMPARE(OperatingWeeksColumn(0).Visible, false);
    const TOperatingWeeksColumn C = OperatingWeeksColumn(48);
    QVERIFY(C.Visible);
    QCOMPARE(C.Items, (QList<QPair<int, QString>>{{0, QString()}, {-1, QStringLiteral("48")}}));
  }

  void DetailTabs_data()
  {
    QTest::addColumn<bool>("logic");
    QTest::addColumn<bool>("schema");
    QTest::addColumn<bool>("variablen");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("site"); // a template site
    QTest::addColumn<QString>("tabs"); // S V W A(uswertung)
    // Notes always show. Without logic no other tab shows. The evaluation tab comes with logic,
    // and schema and variables need both options on. Guidance needs two or more text lines, or a
    // template site.
    QTest::newRow("no logic") << false << true << true << 5 << true << "";
    QTest::newRow("plain") << true << false << false << 1 << false << "A";
    QTest::newRow("options") << true << true << true << 0 << false << "SVA";
    QTest::newRow("guidance text") << true << false << false << 2 << false << "WA";
    QTest::newRow("template, empty guidance") << true << false << false << 0 << true << "WA";
  }
  void DetailTabs()
  {
    QFETCH(bool, logic);
    QFETCH(bool, schema);
    QFETCH(bool, variablen);
    QFETCH(int, lines);
    QFETCH(bool, site);
    QFETCH(QString, tabs);
    TDetailTabsInput In;
    In.HasLogic = logic;
    In.SchemaAktiv = schema;
    In.VariablenAktiv = variablen;
    In.WegleitungLines = lines;
    In.SiteTemplate = site;
    const TDetailTabs T = ::DetailTabs(In);
    QVERIFY(T.Notizen);
    QCOMPARE(T.Berechnungsschema, tabs.contains(u'S'));
    QCOMPARE(T.Variablen, tabs.contains(u'V'));
    QCOMPARE(T.Wegleitung, tabs.contains(u'W'));
    QCOMPARE(T.AuswertungWegleitung, tabs.contains(u'A'));
  }

  void DetailTabsOfTheQuote()
  {
    // Contract 13 is on a template site: "Wegleitung" without any text.
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("tabs.qldb"), 13));
    // Contract 13 is on a template site, so guidance shows with no text, and the scheme tab stays
    // off until its option is set.
    QVERIFY(T.B->CurrentDetailTabs().Wegleitung);
    QVERIFY(!T.B->CurrentDetailTabs().Berechnungsschema);
    T.S().BLObjektVertrag()->SetBearbeitungsoption(QStringLiteral("berechnungsschema-aktiv"), QStringLiteral("1"));
    T.B->UpdateDetailTabs();
    QVERIFY(T.B->CurrentDetailTabs().Berechnungsschema);
    // Updating the tabs also shows the evaluation command.
    QVERIFY(T.C().Commands().IsVisible(QStringLiteral("mbAuswertungWegleitung")));
    // What the documents page said about the texts holds through an options change.
    T.B->UpdateDetailTabs(5, true);
    T.B->ApplyQuoteOptions();
    QVERIFY(T.B->CurrentDetailTabs().Wegleitung);
    QVERIFY(T.B->CurrentDetailTabs().ActivateVorlageInformation);
  }

  void VariableTexts_data()
  {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value"); // in its type's field
    QTest::addColumn<QString>("text");
    const QVariant NullI(QMetaType::fromType<int>()), NullD(QMetaType::fromType<double>());
    // Type 0 reads no field, so even a value gives empty text.
    QTest::newRow("none") << 0 << QVariant(QStringLiteral("x")) << "";
    QTest::newRow("text") << 1 << QVariant(QStringLiteral("Muster AG")) << "Muster AG";
    QTest::newRow("long text") << 2 << QVariant(QStringLiteral("a\nb")) << "a\nb";
    QTest::newRow("integer") << 3 << QVariant(42) << "42";
    QTest::newRow("integer null") << 3 << NullI << "";
    QTest::newRow("yes") << 4 << QVariant(1) << "Ja";
    QTest::newRow("no") << 4 << QVariant(0) << "Nein";
    QTest::newRow("yes/no null") << 4 << NullI << "";
    QTest::newRow("date") << 5 << QVariant(EncodeDate(2024, 12, 31)) << "31.12.2024";
    QTest::newRow("date null") << 5 << NullD << "";
    QTest::newRow("number") << 6 << QVariant(1234.5) << "1'234.50";
    QTest::newRow("amount") << 7 << QVariant(0.005) << "0.01";
    // From the four places, not the double just below the half.
    QTest::newRow("amount 166.075") << 7 << QVariant(166.075) << "166.08";
    QTest::newRow("amount 10.145") << 7 << QVariant(10.145) << "10.15";
    QTest::newRow("amount -0.125") << 7 << QVariant(-0.125) << "-0.13";
    QTest::newRow("amount null") << 7 << NullD << "";
  }
  void VariableTexts()
  {
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    const QString Field = VariableValueField(type);
    // The value is placed only in the field its type reads; the other two fields stay null.
    const QVariant S = Field == QLatin1String("ovvValueString") ? value : QVariant();
    const QVariant I = Field == QLatin1String("ovvValueInteger") ? value : QVariant();
    const QVariant D = Field == QLatin1String("ovvValueDouble") ? value : QVariant();
    // The expected texts use ' and . and are switched to the current settings' separators. The
    // date is expected in the current format, because its separator depends on those settings.
    if (type == 6)
      text.replace(u'\'', DefaultFormatSettings().ThousandSeparator);
    if (type == 6 || type == 7)
      text.replace(u'.', DefaultFormatSettings().DecimalSeparator);
    if (type == 5 && !text.isEmpty())
      text = FormatDateTime(QStringLiteral("dd/mm/yyyy"), EncodeDate(2024, 12, 31));
    QCOMPARE(VariableWert(type, S, I, D), text);
  }

  void VariableDateInSwissGerman()
  {
    TFormatSettings F = DefaultFormatSettings();
    F.DateSeparator = u'.';
    // With '.' as the separator, the same format yields the Swiss text of the "date" row.
    QCOMPARE(FormatDateTime(QStringLiteral("dd/mm/yyyy"), EncodeDate(2024, 12, 31), F), QStringLiteral("31.12.2024"));
  }

  void VariableInput_data()
  {
    QTest::addColumn<int>("id");       // a variable of calculation-schemes.sql's kinds, added below
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stored"); // sqlite3's "String|Integer|Double", or "invalid"
    QTest::newRow("text") << 201 << 1 << "Muster" << int(ikText) << "Muster||";
    QTest::newRow("long text") << 202 << 2 << "a b" << int(ikMemo) << "a b||";
    // An empty entry stores null. An unreadable integer or date is refused.
    QTest::newRow("integer") << 203 << 3 << "12" << int(ikText) << "|12|";
    QTest::newRow("integer empty") << 203 << 3 << "" << int(ikText) << "||";
    QTest::newRow("integer invalid") << 203 << 3 << "zwölf" << int(ikText) << "invalid";
    QTest::newRow("yes") << 204 << 4 << "Ja" << int(ikYesNo) << "|1|";
    QTest::newRow("no") << 204 << 4 << "Nein" << int(ikYesNo) << "|0|";
    QTest::newRow("date") << 205 << 5 << "31.12.2024" << int(ikDate) << "||45657.0";
    QTest::newRow("date empty") << 205 << 5 << "" << int(ikDate) << "||";
    QTest::newRow("date invalid") << 205 << 5 << "32.13.2024" << int(ikDate) << "invalid";
    QTest::newRow("number") << 206 << 6 << "12.5" << int(ikText) << "||12.5";
    QTest::newRow("amount") << 207 << 7 << "3" << int(ikText) << "||3.0";
  }
  void VariableInput()
  {
    QFETCH(int, id);
    QFETCH(int, type);
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QFETCH(QString, stored);
    TCalc T;
    const QString Name = QStringLiteral("var-%1.qldb").arg(QString::fromLatin1(QTest::currentDataTag())).replace(u' ', u'_');
    const QString Insert = QStringLiteral("INSERT INTO tObjektVertragVariable (ovvID, ovvKurz, ovvBezeichnung, ovvDatentyp, "
                                          "ovvFkObjektVertrag, ovvValueString, ovvValueInteger, ovvValueDouble) "
                                          "VALUES (%1, 'V', 'Wert %2', %2, 12, NULL, NULL, NULL);")
                               .arg(id)
                               .arg(type);
    QVERIFY(T.Open(Name, 12, Insert));
    QVERIFY(T.S().qVariable()->Locate(QStringLiteral("ovvID"), id));
    QString Title;
    int Kind = -1;
    // The hook stands in for the input dialog. It records the title and input kind, and hands back
    // the entry as if OK was pressed.
    T.B->Hooks.InputDialog = [&](const QString &ATitle, QVariant &AValue, TbfwInputKind AKind) {
      Title = ATitle;
      Kind = AKind;
      AValue = entry;
      return true;
    };
    T.B->VariableDoubleClick();
    QCOMPARE(Title, QStringLiteral("Wert %1").arg(type));
    QCOMPARE(Kind, kind);
    const QString Row = Sql(T.File, QStringLiteral("SELECT ovvValueString || '|' || ifnull(ovvValueInteger, '') || '|' "
                                                   "|| ifnull(ovvValueDouble, '') FROM tObjektVertragVariable "
                                                   "WHERE ovvID = %1;")
                                        .arg(id));
    if (stored == QLatin1String("invalid")) {
      // A refused entry shows an information box, leaves the row as inserted and ends with the
      // dataset back in browse state.
      QVERIFY(T.Asked(QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an.")));
      QCOMPARE(T.Q->Messages.Questions.last().DlgType, mtInformation);
      QCOMPARE(Row, QStringLiteral("NULL")); // the row is unchanged
      QCOMPARE(T.S().qVariable()->State(), dsBrowse);
      return;
    }
    QVERIFY(T.Q->Messages.Questions.isEmpty());
    // For text types the row query keeps the null checks off the string column. The other types
    // wrap all three columns in ifnull.
    if (type == 1 || type == 2)
      QCOMPARE(Row, stored);
    else
      QCOMPARE(Sql(T.File, QStringLiteral("SELECT ifnull(ovvValueString, '') || '|' || ifnull(ovvValueInteger, '') || '|' "
                                          "|| ifnull(ovvValueDouble, '') FROM tObjektVertragVariable WHERE ovvID = %1;")
                               .arg(id)),
               stored);
  }

  void QuoteOptions_data()
  {
    QTest::addColumn<QVariant>("option");
    QTest::addColumn<bool>("left");
    QTest::newRow("unset") << QVariant() << true;
    QTest::newRow("0") << QVariant(0) << true;
    QTest::newRow("1") << QVariant(1) << false;
  }
  void QuoteOptions()
  {
    QFETCH(QVariant, option);
    QFETCH(bool, left);
    TCalc T;
    QVERIFY(T.Open(QStringLiteral("options-%1.qldb").arg(QString::fromLatin1(QTest::currentDataTag()))));
    // An unset option and 0 both give a left-aligned address block; 1 does not.
    if (option.isValid())
      T.C().DatabaseOptions()->GetOption(5, 1)->SetAsInteger(option.toInt());
    // The alignment is preset to the opposite of the expected one, so only ApplyQuoteOptions can
    // make the check pass.
    TbfwRichViewStyle::SetAddressBlockAlignment(!left);
    T.B->ApplyQuoteOptions();
    QCOMPARE(TbfwRichViewStyle::AddressBlockAlignmentLeft(), left);
    // The same call also sets the operating-weeks column to the fixture's 48.
    QCOMPARE(T.B->CurrentOperatingWeeks(), OperatingWeeksColumn(48));
  }

  void QuoteOptionsWithoutDatabase()
  {
    // A quote with no database: ApplyQuoteOptions neither changes the alignment nor emits
    // DetailTabsChanged.
    TQuote Q;
    TOfferteBerechnung B(Q.S);
    TbfwRichViewStyle::SetAddressBlockAlignment(false);
    int Signals = 0;
    connect(&B, &TOfferteBerechnung::DetailTabsChanged, this, [&] { ++Signals; });
    B.ApplyQuoteOptions();
    QVERIFY(!TbfwRichViewStyle::AddressBlockAlignmentLeft());
    QCOMPARE(Signals, 0);
    // The alignment is static state shared by every test, so it is set back to left at the end.
    TbfwRichViewStyle::SetAddressBlockAlignment(true);
  }
};

TRALO_TEST(OfferteBerechnung)
#include "tst_OfferteBerechnung.moc"
