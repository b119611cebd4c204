// The page "Leistungsverzeichnis" without a window, on the open quote 14 of
// tests/fixtures/cleaning-groups.sql: the pivot's columns and cells, its
// save (emptied cells, the table's key, failures), the tabs, the usage
// counters against sqlite3's own counts, and the drag ordering.
#include "tests/mainwindow/QuoteTestSupport.h"

#include "calculation/uCalcDataModuleAccess.h"
#include "framework/ubfwSortOrder.h"
#include "mainwindow/uLeistungsverzeichnis.h"
#include "platform/data/dataMemTable.h"

#include <QFile>

using namespace QuoteTest;
using OfferteTest::Sqlite3Value;

namespace {

// This returns sqlite3's text output for the statement. Statements that print nothing return an
// empty string, which the tests check as success.
QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL); }

// This creates a quote database in the service-list sandbox, loads cleaning-groups.sql and then
// runs the extra SQL. It returns an empty name if any step fails.
QString NewDatabase(const QString &AName, const QString &AExtraSQL = QString())
{
  return AddFixtures(NewQuoteDatabase(QStringLiteral("service-list"), AName), {QStringLiteral("cleaning-groups.sql")},
                     AExtraSQL.toUtf8());
}

// The open quote with the page's object bound to it.
struct TPage
{
  QString File;
  // Each later member is built from a reference to an earlier one, and members are destroyed in
  // reverse order, so the binding goes before LV, Access and Q.
  std::unique_ptr<TQuote> Q;
  std::unique_ptr<TCalcDataModuleAccess> Access;
  std::unique_ptr<TLeistungsverzeichnis> LV;
  std::unique_ptr<TLeistungsverzeichnisBinding> B;

  // It returns false if the database could not be built or if OpenQuote does not return 0.
  bool Open(const QString &AName, int AVertrag = 14, const QString &AExtraSQL = QString())
  {
    File = NewDatabase(AName, AExtraSQL);
    if (File.isEmpty())
      return false;
    Q = std::make_unique<TQuote>(File);
    Access = std::make_unique<TCalcDataModuleAccess>(*Q->C.DataModule());
    LV = std::make_unique<TLeistungsverzeichnis>(*Access);
    B = std::make_unique<TLeistungsverzeichnisBinding>(Q->S, *LV);
    return Q->S.OpenQuote(AVertrag) == 0;
  }
  // This is the pivot: one record per activity (oltID), with an R<group> field and a KR<group>
  // field for each shown group, each holding a plan ID or null.
  TDataSet &qLV() { return LV->qLV(); }
  bool Goto(int AoltID) { return qLV().Locate(QStringLiteral("oltID"), AoltID); }
  // The cell is posted at once, and that is what marks miLeistungsverzeichnis as unsaved.
  void SetCell(int AoltID, const QString &AField, const QVariant &AValue)
  {
    QVERIFY(Goto(AoltID));
    qLV().Edit();
    qLV().FieldByName(AField).SetValue(AValue);
    qLV().Post();
  }
};

// Each row reads group|activity|dispo group|quality|plan|control plan, with 'n' for a null quality
// and '-' for a null control plan.
const QString LVRows = QStringLiteral(
    "SELECT olvFkReinigungsgruppe, olvFkTaetigkeiT, olvDispoGruppe, COALESCE(olvQualitaetsstandard,'n'), "
    "olvFkObjektDispositionsplan, COALESCE(olvFkObjektDispositionsplanKR,'-') FROM tObjektVertragLV "
    "WHERE olvFkReinigungsgruppe IN (171,172,173) ORDER BY 1, 2, 3;");

} // namespace

class ServiceList : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Runs once for all test functions, since each test builds its own database through TPage.
  void initTestCase() { OfferteTest::FillIdentity(); }

  void Columns_data()
  {
    QTest::addColumn<QString>("extraSQL");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("width");
    // In the fixture only 171 and 173 are marked as used. Without shift only those are shown.
    QTest::newRow("used groups") << QString() << false << "171,173" << 60;
    QTest::newRow("shift shows all") << QString() << true << "171,172,173" << 60;
    QTest::newRow("none used shows all")
        << "UPDATE tObjektVertragReinigungsgruppe SET orgBenutzt = 0;" << false << "171,172,173" << 60;
    // Group 174 has number '0' and sorts first. With four groups the width drops from 60 to 30.
    QTest::newRow("four groups at 400 px")
        << "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgNr, orgBezeichnung, orgBenutzt) "
           "VALUES (174, 14, '0', 'Lager', 0);"
        << true << "174,171,172,173" << 30;
    // The rooms let go of their groups first, as the group delete does.
    QTest::newRow("no groups") << "UPDATE tArbeitsposition SET FkObjektVertragReinigungsgruppe = NULL; "
                                  "DELETE FROM tObjektVertragLV; DELETE FROM tObjektVertragReinigungsgruppe;"
                               << false << "-1" << 0;
  }

  void Columns()
  {
    QFETCH(QString, extraSQL);
    QFETCH(bool, shift);
    QFETCH(QString, keys);
    QFETCH(int, width);
    TPage P;
    QVERIFY(P.Open(QStringLiteral("columns.qldb"), 14, extraSQL));
    P.B->Build(shift);
    QCOMPARE(P.LV->KeyList(), keys);
    QCOMPARE(P.LV->AutoWidth(), keys != QStringLiteral("-1"));
    // Control cleaning is on: a group column and its "KR" column each.
    const auto &S = P.LV->Spalten();
    // The groups are counted from the keys. For example, "171,173" gives 2 groups, 4 columns and 6
    // + 4 = 10 fields.
    const int Groups = keys == QStringLiteral("-1") ? 0 : int(keys.count(QLatin1Char(',')) + 1);
    QCOMPARE(int(S.size()), Groups * 2);
    QCOMPARE(P.qLV().FieldCount(), 6 + Groups * 2);
    if (Groups > 0) {
      QCOMPARE(P.LV->FirstGroupField(), 6);
      QCOMPARE(S[0].Width, width);
      QCOMPARE(S[0].Tag, keys.section(QLatin1Char(','), 0, 0).toInt());
      // A control cleaning column carries the negated key of its group, for example -171 next to
      // 171.
      QCOMPARE(S[1].Tag, -S[0].Tag);
      QCOMPARE(S[1].Width, 30);
      QCOMPARE(S[0].Style, lsBold);
      QCOMPARE(S[1].Style, lsKontrollreinigung);
    }
    // There are eight activity rows however many groups are shown.
    QCOMPARE(P.qLV().RecordCount(), 8);
  }

  void CaptionsAndCells()
  {
    TPage P;
    QVERIFY(P.Open(QStringLiteral("cells.qldb")));
    P.B->Build(true);
    const auto &S = P.LV->Spalten();
    QCOMPARE(S[0].FieldName, QStringLiteral("R171"));
    // The caption joins the group's number and name, and the hint holds the name alone.
    QCOMPARE(S[0].Caption, QStringLiteral("1 Büro"));
    QCOMPARE(S[0].Hint, QStringLiteral("Büro"));
    QCOMPARE(S[1].FieldName, QStringLiteral("KR171"));
    QCOMPARE(S[1].Caption, QStringLiteral("KR    davon Kontrollreinigung: 1 Büro"));
    QCOMPARE(P.LV->PlanCodes().size(), 3);
    // Plan codes are (plan ID, code) pairs; 142 has the code "M".
    QCOMPARE(P.LV->PlanCodes().at(1), (QPair<int, QString>(142, QStringLiteral("M"))));
    QVERIFY(P.Goto(163));
    // A cell holds the plan ID of the stored row for its activity, group and dispo group. Where no
    // row exists the cell is null.
    QCOMPARE(P.qLV().FieldByName(QStringLiteral("R171")).AsInteger(), 141);
    QCOMPARE(P.qLV().FieldByName(QStringLiteral("KR171")).AsInteger(), 142);
    QVERIFY(P.qLV().FieldByName(QStringLiteral("R172")).IsNull());
    QVERIFY(P.Goto(161));
    QCOMPARE(P.qLV().FieldByName(QStringLiteral("R172")).AsInteger(), 142);
    // Building marks nothing unsaved.
    QCOMPARE(P.Q->C.Modifications() & miLeistungsverzeichnis, 0);

    // Dispo group 2 shows its own rows.
    QVERIFY(P.B->ChangeTab(2, nullptr, true));
    QVERIFY(P.Goto(161));
    QCOMPARE(P.qLV().FieldByName(QStringLiteral("R171")).AsInteger(), 142);
    QVERIFY(P.qLV().FieldByName(QStringLiteral("R172")).IsNull());
  }

  // Saving through the session: an emptied cell deletes only the current
  // dispo group's row, stored rows of any quality are updated, new cells
  // are appended with quality 0; the standard plans follow.
  void Save()
  {
    TPage P;
    QVERIFY(P.Open(QStringLiteral("save.qldb")));
    P.B->Build(true);
    // Emptying 161/171 deletes only its dispo group 1 row; the group 2 row, 171|161|2, is kept.
    P.SetCell(161, QStringLiteral("R171"), QVariant());
    QVERIFY(P.Q->C.Modifications() & miLeistungsverzeichnis);
    // 162/171 has a stored row with a null quality. It is updated, and its 'n' shows the quality
    // stays null.
    P.SetCell(162, QStringLiteral("R171"), 141);
    // Emptying only the control cell keeps the row and nulls its control plan.
    P.SetCell(163, QStringLiteral("KR171"), QVariant());
    // 166 had no row in group 172, so a new one is appended with quality 0 and both plans.
    P.SetCell(166, QStringLiteral("R172"), 141);
    P.SetCell(166, QStringLiteral("KR172"), 142);
    // SaveRecord on the session saves the pivot too and clears its mark.
    QVERIFY(P.Q->S.SaveRecord());
    QCOMPARE(P.Q->C.Modifications() & miLeistungsverzeichnis, 0);
    QCOMPARE(Sql(P.File, LVRows), QStringLiteral("171|161|2|0|142|-\n"
                                                 "171|162|1|n|141|-\n"
                                                 "171|163|1|2|141|-\n"
                                                 "171|164|1|0|142|-\n"
                                                 "172|161|1|0|142|-\n"
                                                 "172|166|1|0|141|142\n"
                                                 "173|165|1|0|141|141"));
    // 172 now has a weekly row: its automatic standard plan follows; 171
    // keeps the plan chosen by hand.
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT orgID, COALESCE(orgFkDispositionsplanStandard,'NULL') FROM "
                                        "tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 14 ORDER BY 1;")),
             QStringLiteral("171|142\n172|141\n173|141"));
    // The recount ran with the save.
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT oltBenutzt FROM tObjektVertragLVTaetigkeit WHERE OLTID = 166;")),
             QStringLiteral("1"));
  }

  // Stored rows are written in their own order, new rows and the standard
  // plans follow the table's: the file equals the one that writing cell by
  // cell in the table's order gives (sqlite3 .dump), with new rows in that
  // order and a tie of two weekly plans won by the first cell.
  void SaveWritesLikeCellByCell()
  {
    TPage P;
    // Plan 144 runs once a week and 145 five times a week. The extra stored row 172|163 has
    // quality 1.
    QVERIFY(P.Open(QStringLiteral("order.qldb"), 14,
                   QStringLiteral("INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, "
                                  "Bezeichnung, Code, Intervall, ProWoche, ProMonat, AnzahlWerktage, AnzahlGesamt, "
                                  "Eigenreinigung) VALUES (144, 14, 'Wöchentlich B', 'W2', 1, 1, NULL, 1, 1, 0), "
                                  "(145, 14, 'Täglich', 'T', 1, 5, NULL, 5, 5, 0);"
                                  // A stored row of another quality standard does not count for the
                                  // standard plan, however often its plan runs.
                                  "INSERT INTO tObjektVertragLV (olvFkReinigungsgruppe, olvFkTaetigkeiT, olvDispoGruppe, "
                                  "olvQualitaetsstandard, olvFkObjektDispositionsplan) VALUES (172, 163, 1, 1, 141);")));
    P.B->Build(true);
    // The reference copy is taken after Build and before any edit, so both files start from the
    // same rows.
    const QString Reference = TraloTest::NewSandboxFile(QStringLiteral("service-list"), QStringLiteral("order-ref.qldb"));
    QVERIFY(QFile::copy(P.File, Reference));
    P.SetCell(161, QStringLiteral("R173"), 144);
    P.SetCell(167, QStringLiteral("R173"), 141);
    P.SetCell(166, QStringLiteral("R172"), 141);
    P.SetCell(161, QStringLiteral("R171"), QVariant());
    P.SetCell(162, QStringLiteral("R171"), 141);
    // This updates the quality-1 row, whose daily plan does not count for 172's standard plan; the
    // new weekly row of 166 decides it.
    P.SetCell(163, QStringLiteral("R172"), 145);
    QVERIFY(P.Q->S.SaveRecord());
    // Cell by cell, activity by activity, groups left to right.
    QVERIFY(Sql(Reference,
                QStringLiteral("BEGIN;"
                               "INSERT INTO tObjektVertragLV (olvFkTaetigkeiT, olvFkReinigungsgruppe, olvDispoGruppe, "
                               "olvQualitaetsstandard, olvFkObjektDispositionsplan) VALUES (161, 173, 1, 0, 144);"
                               "UPDATE tObjektVertragLV SET olvFkObjektDispositionsplan = 141 WHERE "
                               "olvFkReinigungsgruppe = 171 AND olvFkTaetigkeiT = 162 AND olvDispoGruppe = 1;"
                               "UPDATE tObjektVertragLV SET olvFkObjektDispositionsplan = 145 WHERE "
                               "olvFkReinigungsgruppe = 172 AND olvFkTaetigkeiT = 163 AND olvDispoGruppe = 1;"
                               "INSERT INTO tObjektVertragLV (olvFkTaetigkeiT, olvFkReinigungsgruppe, olvDispoGruppe, "
                               "olvQualitaetsstandard, olvFkObjektDispositionsplan) VALUES (166, 172, 1, 0, 141);"
                               "INSERT INTO tObjektVertragLV (olvFkTaetigkeiT, olvFkReinigungsgruppe, olvDispoGruppe, "
                               "olvQualitaetsstandard, olvFkObjektDispositionsplan) VALUES (167, 173, 1, 0, 141);"
                               "DELETE FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = 171 AND "
                               "olvFkTaetigkeiT = 161 AND olvDispoGruppe = 1;"
                               "COMMIT;"))
                .isEmpty());
    const QString Dump = QStringLiteral(".dump tObjektVertragLV");
    // .dump lists the rows in stored order, so the two files must match in which rows exist and
    // also in the order they were written.
    QCOMPARE(Sql(P.File, Dump), Sql(Reference, Dump));
    QCOMPARE(Sql(P.File, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT orgID, COALESCE(orgFkDispositionsplanStandard,'NULL') FROM "
                                        "tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 14 ORDER BY 1;")),
             QStringLiteral("171|142\n172|141\n173|144"));
  }

  // Build and save show the rows they work through, and the bar is gone
  // afterwards.
  void Progress()
  {
    TPage P;
    QVERIFY(P.Open(QStringLiteral("progress.qldb")));
    struct TSeen
    {
      QString Text;
      int Max = 0, Position = 0;
    };
    QList<TSeen> Seen;
    // Only reports made while the bar is visible are kept, so the last one holds the final
    // position before the bar goes.
    connect(&P.Q->C, &TOfferteController::ProgressChanged, this, [&] {
      const TOfferteProgress &G = P.Q->C.Progress();
      if (G.BarVisible)
        Seen.append({G.Text, G.Max, G.Position});
    });
    P.B->Build(true);
    // Build counts one step for each stored row of dispo group 1 in the three groups.
    const int Stored = Sql(P.File, QStringLiteral("SELECT Count(*) FROM tObjektVertragLV WHERE olvDispoGruppe = 1 "
                                                  "AND olvFkReinigungsgruppe IN (171,172,173);"))
                           .toInt();
    QVERIFY(Stored > 0);
    QVERIFY(!Seen.isEmpty());
    QCOMPARE(Seen.last().Text, QStringLiteral("Leistungsverzeichnis laden..."));
    QCOMPARE(Seen.last().Max, Stored);
    QCOMPARE(Seen.last().Position, Stored);
    QVERIFY(!P.Q->C.ProgressShown());

    Seen.clear();
    P.SetCell(162, QStringLiteral("R171"), 141);
    QVERIFY(P.Q->S.SaveRecord());
    const int Rows = P.qLV().RecordCount();
    QVERIFY(!Seen.isEmpty());
    QCOMPARE(Seen.first().Text, QStringLiteral("Leistungsverzeichnis speichern"));
    // Saving counts one step for each pivot row plus five more steps, and its last visible
    // position is the row count.
    QCOMPARE(Seen.first().Max, Rows + 5);
    QCOMPARE(Seen.last().Position, Rows);
    QVERIFY(!P.Q->C.ProgressShown());
  }

  void FailedSaveKeepsEdits()
  {
    TPage P;
    QVERIFY(P.Open(QStringLiteral("fail.qldb")));
    P.B->Build(true);
    // The trigger makes every insert into the list fail with the text "kaputt".
    QVERIFY(Sql(P.File, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tObjektVertragLV BEGIN "
                                       "SELECT RAISE(ABORT,'kaputt'); END;"))
                .isEmpty());
    const QString Before = Sql(P.File, LVRows);
    // 167/173 needs an insert, while 165/173 updates a stored row.
    P.SetCell(167, QStringLiteral("R173"), 141);
    P.SetCell(165, QStringLiteral("R173"), 142);
    // This queues the answer to the error message that the failed save shows.
    P.Q->Messages.AddAnswer(mrOk);
    QVERIFY(!P.Q->S.SaveRecord());
    QCOMPARE(P.Q->Messages.Questions.size(), 1);
    QVERIFY(P.Q->Messages.Questions.first().Details.startsWith(QStringLiteral("kaputt")));
    // The update of 165 is gone too, so nothing of the failed save stays in the file.
    QCOMPARE(Sql(P.File, LVRows), Before);
    QVERIFY(P.Q->C.Modifications() & miLeistungsverzeichnis);
    QVERIFY(P.Goto(167));
    // The pivot keeps the edit, so a later save can write it.
    QCOMPARE(P.qLV().FieldByName(QStringLiteral("R173")).AsInteger(), 141);
    // A tab change is refused while the save fails.
    P.Q->Messages.AddAnswer(mrOk);
    // Yes is answered, so the tab change saves first. The save fails, and the dispo group stays at
    // 1.
    QVERIFY(!P.B->ChangeTab(2, [] { return int(ltfJa); }));
    QCOMPARE(P.B->DispoGruppe(), 1);

    QVERIFY(Sql(P.File, QStringLiteral("DROP TRIGGER kaputt;")).isEmpty());
    // With the trigger gone, the same edits are saved and both 173 rows are stored.
    QVERIFY(P.Q->S.SaveRecord());
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT olvFkTaetigkeiT, olvFkObjektDispositionsplan FROM tObjektVertragLV "
                                        "WHERE olvFkReinigungsgruppe = 173 ORDER BY 1;")),
             QStringLiteral("165|142\n167|141"));
  }

  void TabPrompt_data()
  {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("allowed");
    // With nothing changed, the tab switches without asking, even though the answer would be
    // Cancel.
    QTest::newRow("nothing changed") << false << int(ltfAbbrechen) << false << true;
    // Yes saves the edit and then switches. No switches and drops the edit. Cancel stays and keeps
    // the edit.
    QTest::newRow("yes") << true << int(ltfJa) << true << true;
    QTest::newRow("no") << true << int(ltfNein) << false << true;
    QTest::newRow("cancel") << true << int(ltfAbbrechen) << false << false;
  }

  void TabPrompt()
  {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, allowed);
    TPage P;
    QVERIFY(P.Open(QStringLiteral("tabs.qldb")));
    P.B->Build(true);
    if (modified)
      P.SetCell(168, QStringLiteral("R173"), 142);
    int Asked = 0;
    // The comma operator counts the question and then returns the chosen answer.
    QCOMPARE(P.B->ChangeTab(2, [&] { return ++Asked, answer; }), allowed);
    QCOMPARE(Asked, modified ? 1 : 0);
    // After a switch the binding works on dispo group 2.
    QCOMPARE(P.B->DispoGruppe(), allowed ? 2 : 1);
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragLV WHERE olvFkTaetigkeiT = 168;")),
             saved ? QStringLiteral("1") : QStringLiteral("0"));
    // After a No the rebuild dropped the edits, and their mark.
    QCOMPARE(bool(P.Q->C.Modifications() & miLeistungsverzeichnis), modified && !allowed);
  }

  void DispoTabs_data()
  {
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("down");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("downAfter");
    QTest::addColumn<QString>("planCaption");
    // The fields DispoGruppe1 to 3 are given as '|'-separated names. An empty name leaves its
    // field null.
    QTest::newRow("only the first") << "Unterhalt||" << 1 << QStringList{} << 1 << "Dispo";
    QTest::newRow("first empty") << "||" << 1 << QStringList{} << 1 << "Dispo";
    // Names are trimmed, so " Kontrolle " becomes a tab called "Kontrolle".
    QTest::newRow("two") << "Unterhalt| Kontrolle |" << 2 << QStringList{"Unterhalt", "Kontrolle"} << 2
                         << "Kontrolle";
    // Pressed button 3 points at an unnamed group and falls back to 1.
    QTest::newRow("down one hidden") << "Unterhalt|Kontrolle|" << 3 << QStringList{"Unterhalt", "Kontrolle"} << 1
                                     << "Kontrolle";
  }

  void DispoTabs()
  {
    QFETCH(QString, names);
    QFETCH(int, down);
    QFETCH(QStringList, tabs);
    QFETCH(int, downAfter);
    QFETCH(QString, planCaption);
    TMemTable V;
    for (int i = 1; i <= 3; ++i)
      V.AddField(QStringLiteral("DispoGruppe%1").arg(i), ftString, 100);
    V.Open();
    V.Append();
    for (int i = 0; i < 3; ++i) {
      // For example, section 1 of "Unterhalt| Kontrolle |" is " Kontrolle ".
      const QString N = names.section(QLatin1Char('|'), i, i);
      if (!N.isEmpty())
        V.Fields(i).SetAsString(N);
    }
    V.Post();
    const TLVDispoTabs T = TLeistungsverzeichnis::UpdateDispoGroupTabs(V, down);
    // The tabs show only when at least two groups have names.
    QCOMPARE(T.TabsVisible, tabs.size() >= 2);
    if (T.TabsVisible)
      QCOMPARE(T.Tabs, tabs);
    QCOMPARE(T.ButtonDown, downAfter);
    // When the tabs show, the room book's second plan column takes the second name; otherwise its
    // first column is called "Dispo".
    QCOMPARE(T.Raumbuch.Caption[T.TabsVisible ? 1 : 0], planCaption);
    QCOMPARE(T.Raumbuch.Visible[1], T.TabsVisible);
    QCOMPARE(T.Raumbuch.Style[0], T.TabsVisible ? QStringLiteral("stRaumdatenDispo1") : QString());
    // The first button shows the first group's name, or "Standard" when that name is empty.
    QCOMPARE(T.ButtonCaption[0], names.startsWith(QLatin1Char('|')) ? QStringLiteral("Standard") : QStringLiteral("Unterhalt"));
  }

  // Opening the quote tells the room book its plan columns; a contract
  // whose second dispo group lost its name follows.
  void RoomBookPlanColumns()
  {
    TPage P;
    TRaumbuchDispoSpalten Got;
    int Calls = 0;
    // The page is built by hand instead of through Open, so the hook is set before OpenQuote calls
    // it.
    P.File = NewDatabase(QStringLiteral("roombook.qldb"));
    QVERIFY(!P.File.isEmpty());
    P.Q = std::make_unique<TQuote>(P.File);
    P.Access = std::make_unique<TCalcDataModuleAccess>(*P.Q->C.DataModule());
    P.LV = std::make_unique<TLeistungsverzeichnis>(*P.Access);
    P.B = std::make_unique<TLeistungsverzeichnisBinding>(P.Q->S, *P.LV);
    P.Q->S.Hooks.RaumbuchDispoSpalten = [&](const TRaumbuchDispoSpalten &AColumns) {
      Got = AColumns;
      ++Calls;
    };
    // The fixture's contract 14 names two dispo groups, so the first two plan columns show.
    QCOMPARE(P.Q->S.OpenQuote(14), 0);
    QVERIFY(Calls > 0);
    QCOMPARE(Got.Caption[1], QStringLiteral("Kontrolle"));
    QCOMPARE(Got.Visible, (std::array<bool, 3>{true, true, false}));
    QCOMPARE(Got.Style[0], QStringLiteral("stRaumdatenDispo1"));
    TDataSet &V = *P.Q->S.qObjektVertrag();
    V.Edit();
    V.FieldByName(QStringLiteral("DispoGruppe2")).Clear();
    // Posting the contract record calls the hook again without any explicit refresh.
    V.Post();
    QCOMPARE(Got.Caption[0], QStringLiteral("Dispo"));
    QCOMPARE(Got.Visible, (std::array<bool, 3>{true, false, false}));
  }

  // The counters equal what sqlite3 counts with the same questions.
  void Counters()
  {
    TPage P;
    // Flooring 191 starts as used and 192 as unused. Room 201 uses flooring 192, group 172 and
    // plans 142 and 143.
    QVERIFY(P.Open(QStringLiteral("counters.qldb"), 14,
                   QStringLiteral("INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag, "
                                  "obtBezeichnung, obtBenutzt) VALUES (191, 1, 14, 'Linoleum', 1), "
                                  "(192, 2, 14, 'Parkett', 0);"
                                  "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
                                  "Bezeichnung, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, "
                                  "Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo, "
                                  "FkObjektDispositionsplan, FkObjektDispositionsplan3, FkObjektVertragReinigungsgruppe, "
                                  "FkObjektVertragBodenbelag) VALUES "
                                  "(201, 14, 0, 15, 'Raum', 0, 0, 0, 0, 1, 0, 0, 0, 0, 142, 143, 172, 192);")));
    P.B->Refresh();
    P.LV->UpdateUsageCounters(ukTaetigkeiten | ukReinigungsgruppen | ukDispositionsplaene | ukBodenbelaege);
    // The activity flags are compared with sqlite3's own 0/1 answer, so the check holds whatever
    // rows the fixture has.
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT group_concat(OLTID || ':' || oltBenutzt) FROM (SELECT OLTID, oltBenutzt "
                                        "FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie IN (151,152) ORDER BY 1);")),
             Sql(P.File, QStringLiteral("SELECT group_concat(OLTID || ':' || n) FROM (SELECT OLTID, (SELECT COUNT(*) > 0 "
                                        "FROM tObjektVertragLV WHERE olvFkTaetigkeiT = OLTID) AS n FROM "
                                        "tObjektVertragLVTaetigkeit WHERE oltFkKategorie IN (151,152) ORDER BY 1);")));
    // The category counters are counts and not flags: 151 gets 4 and 152 gets 1.
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT group_concat(olkID || ':' || olkBenutzt) FROM (SELECT olkID, olkBenutzt "
                                        "FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = 14 ORDER BY 1);")),
             QStringLiteral("151:4,152:1"));
    // The group flags follow the rooms: only 172, which room 201 uses, becomes 1, even though 171
    // and 173 have rows in the list.
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT group_concat(orgID || ':' || orgBenutzt) FROM (SELECT orgID, orgBenutzt "
                                        "FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 14 ORDER BY 1);")),
             QStringLiteral("171:0,172:1,173:0"));
    // The stale flag of 191 is cleared and 192 is set by room 201.
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT group_concat(obtID || ':' || obtBenutzt) FROM (SELECT obtID, obtBenutzt "
                                        "FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = 14 ORDER BY 1);")),
             QStringLiteral("191:0,192:1"));
    // Weekly: in the list (8); monthly: room book plan 1 (1) and the list
    // (8); never: room book plan 3 (4).
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT group_concat(ObjektDispositionsplanID || ':' || DispoBenutzt) FROM "
                                        "(SELECT ObjektDispositionsplanID, DispoBenutzt FROM tObjektDispositionsplan "
                                        "WHERE FkObjektVertrag = 14 ORDER BY 1);")),
             QStringLiteral("141:8,142:9,143:4"));
  }

  void DragOrder_data()
  {
    QTest::addColumn<qint64>("dragged");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QString>("order");
    // The fixture's sort values run 10, 20, 30 and 40. Dragged up, 164 takes 19, just before
    // target 162. Dragged down, 161 takes 31, just after target 163. The other activities keep
    // their values.
    QTest::newRow("fourth onto second") << qint64(164) << qint64(162) << "161:10,162:20,163:30,164:19";
    QTest::newRow("first onto third") << qint64(161) << qint64(163) << "161:31,162:20,163:30,164:40";
  }

  void DragOrder()
  {
    QFETCH(qint64, dragged);
    QFETCH(qint64, target);
    QFETCH(QString, order);
    TPage P;
    QVERIFY(P.Open(QStringLiteral("drag.qldb")));
    QVERIFY(P.Q->S.qTaetigkeitKat()->Locate(QStringLiteral("olkID"), 151));
    // This loads the activities of the current category, 151, which the Locate above selected.
    TDataSet *A = P.LV->LoadActivities(P.Q->S.qTaetigkeitKat());
    QVERIFY(A);
    QCOMPARE(A->RecordCount(), 4);
    bfwSortOrderDropDataSet(*A, QStringLiteral("oltID"), QStringLiteral("oltSortierung"), dragged, target);
    // After the drop the dataset stands on the dragged activity.
    QCOMPARE(A->FieldByName(QStringLiteral("oltID")).AsInteger(), dragged);
    // The new sort value is already in the file, with no post by the test.
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT group_concat(OLTID || ':' || oltSortierung) FROM (SELECT OLTID, "
                                        "oltSortierung FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie = 151 "
                                        "ORDER BY 1);")),
             order);
  }

  void PerformanceDialogValues_data()
  {
    QTest::addColumn<QVariant>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<QString>("zeit");
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<QString>("text");
    // A null kind or kind 1 counts as a guideline, and its text is the plain number, with "0" for
    // none.
    QTest::newRow("none") << QVariant() << QVariant() << QVariant() << "00:00:00" << 1 << "0";
    QTest::newRow("guideline") << QVariant(1) << QVariant(12.5) << QVariant() << "00:00:00" << 1 << "12.5";
    // For kind 2 the value is taken as minutes, so 1.5 shows as 00:01:30.
    QTest::newRow("time") << QVariant(2) << QVariant(1.5) << QVariant() << "00:01:30" << 1 << "00:01:30";
    // For kind 3 the value is the total: 3.0 minutes over 2 executions gives 2 * 00:01:30.
    QTest::newRow("repeated") << QVariant(3) << QVariant(3.0) << QVariant(2.0) << "00:01:30" << 2 << "2 * 00:01:30";
  }

  void PerformanceDialogValues()
  {
    QFETCH(QVariant, kind);
    QFETCH(QVariant, value);
    QFETCH(QVariant, count);
    QFETCH(QString, zeit);
    QFETCH(int, anzahl);
    QFETCH(QString, text);
    TMemTable T;
    T.AddField(QStringLiteral("oltBerechnungtyp"), ftSmallint);
    T.AddField(QStringLiteral("oltBerechnungParam1"), ftFloat);
    T.AddField(QStringLiteral("oltBerechnungParam2"), ftFloat);
    T.Open();
    T.AppendRecord({kind, value, count});
    const TLeistungsverzeichnis::TLeistungDialogWerte W = TLeistungsverzeichnis::LeistungFuerDialog(T);
    QCOMPARE(W.Richtleistung, !kind.isValid() || kind.toInt() == 1);
    QCOMPARE(W.Zeit, zeit);
    QCOMPARE(W.Anzahl, anzahl);
    const QString Text = TLeistungsverzeichnis::LeistungAusDialog(W);
    QCOMPARE(Text, text);
    // What the dialog gives back reads as the same performance.
    if (kind.isValid()) {
      // SetLeistungText puts the record into edit, which is why Cancel follows. For kind 3 it
      // reads back the total 3.0 and not the per-execution time.
      QVERIFY(TLeistungsverzeichnis::SetLeistungText(T, Text));
      QCOMPARE(T.FieldByName(QStringLiteral("oltBerechnungtyp")).AsInteger(), kind.toInt());
      QCOMPARE(T.FieldByName(QStringLiteral("oltBerechnungParam1")).AsFloat(), value.toDouble());
      T.Cancel();
    }
  }

  void ActivityPerformance()
  {
    TPage P;
    QVERIFY(P.Open(QStringLiteral("performance.qldb")));
    QVERIFY(P.Q->S.qTaetigkeitKat()->Locate(QStringLiteral("olkID"), 151));
    TDataSet *A = P.LV->LoadActivities(P.Q->S.qTaetigkeitKat());
    QVERIFY(A && A->Locate(QStringLiteral("oltID"), 161));
    // The display text has two decimals and a unit, while the edit text has the bare number.
    QCOMPARE(TLeistungsverzeichnis::LeistungText(*A), QStringLiteral("200.00 m²/h"));
    QCOMPARE(TLeistungsverzeichnis::LeistungEditText(*A), QStringLiteral("200"));
    // Text that does not parse is refused and leaves the dataset in browse.
    QVERIFY(!TLeistungsverzeichnis::SetLeistungText(*A, QStringLiteral("abc")));
    QCOMPARE(A->State(), dsBrowse);
    // A one-digit hour is accepted. The text gives kind 3 with a total of 2 × 1.5 = 3.0 minutes
    // and a count of 2, which the post writes to the file.
    QVERIFY(TLeistungsverzeichnis::SetLeistungText(*A, QStringLiteral("2 * 0:01:30")));
    A->Post();
    QCOMPARE(Sql(P.File, QStringLiteral("SELECT oltBerechnungtyp, oltBerechnungParam1, oltBerechnungParam2 FROM "
                                        "tObjektVertragLVTaetigkeit WHERE OLTID = 161;")),
             QStringLiteral("3|3.0|2.0"));
  }
};

TRALO_TEST(ServiceList)
#include "tst_ServiceList.moc"
