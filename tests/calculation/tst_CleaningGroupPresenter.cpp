// The rules of the cleaning-group dialog on a real calculation database:
// loading the service list, saving it (the table's key, no duplicates, the
// standard plan), the guideline calculation, the dialog's save, the
// correction list, captions and performance texts. sqlite3 reads back what
// was written.
#include "CleaningGroupFixture.h"

#include "calculation/uReinigungsgruppePresenter.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "platform/rtl/rtlFormat.h"

using namespace CleaningGroupTest;

namespace {

// Reads back a group's service list, one line per row, with the columns joined by '|'. A Null
// quality shows as 'n' and a Null control-cleaning plan as '-'. Sorting by activity and then dispo
// group keeps the expected strings stable. %1 is the group id, filled in with arg().
const QString LVRows = QStringLiteral(
    "SELECT olvFkTaetigkeiT, olvDispoGruppe, COALESCE(olvQualitaetsstandard,'n'), olvFkObjektDispositionsplan, "
    "COALESCE(olvFkObjektDispositionsplanKR,'-') FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = %1 "
    "ORDER BY olvFkTaetigkeiT, olvDispoGruppe;");

// Moves the dataset's cursor to the activity's row. It returns false when no row has that oltID,
// so callers can verify before they read or edit.
bool GotoActivity(TDataSet &AqLV, int AoltID) { return AqLV.Locate(QStringLiteral("oltID"), AoltID); }

// Sets the activity's plan (Dispo1) and control-cleaning plan (Dispo1KR) in the presenter's grid.
// AKR defaults to an invalid QVariant, so a call without it clears the control-cleaning plan.
void SetPlan(TDataSet &AqLV, int AoltID, const QVariant &APlan, const QVariant &AKR = QVariant())
{
  // QVERIFY inside a void helper records the failure and returns from the helper, so a missing
  // activity is never edited.
  QVERIFY(GotoActivity(AqLV, AoltID));
  AqLV.Edit();
  AqLV.FieldByName(QStringLiteral("Dispo1")).SetValue(APlan);
  AqLV.FieldByName(QStringLiteral("Dispo1KR")).SetValue(AKR);
  // Posting the edit is what the presenter counts as a grid change; SaveLV shows LVGeaendert()
  // turning true after such calls.
  AqLV.Post();
}

} // namespace

using TRules = QList<QPair<int, double>>;

// Each slot builds its own TRig from a freshly created database file, so no test sees another's
// writes.
class CleaningGroupPresenter : public QObject
{
  Q_OBJECT

  struct TRig
  {
    // Path of the test's database; the tests read it back with Sql() to check what really reached
    // the file.
    QString File;
    // The opened datasets (Access, Gruppen, Vertrag, Plaene) that the presenter is built on.
    TOpen Db;
    // Declared after Db, so it is destroyed before the datasets it was constructed from.
    std::unique_ptr<TReinigungsgruppePresenter> P;
    // Creates the database with AExtraSQL applied, opens it for group AorgID, then builds and
    // loads the presenter. It returns false when the file could not be made or opened, and P then
    // stays empty. AOptionen defaults to value-initialised options.
    bool Start(const QString &AName, int AorgID, TReinigungsgruppeOptionen AOptionen = {},
               const QString &AExtraSQL = QString())
    {
      File = NewDatabase(AName, AExtraSQL);
      if (File.isEmpty() || !Db.Open(File, AorgID))
        return false;
      P = std::make_unique<TReinigungsgruppePresenter>(*Db.Access, *Db.Gruppen, *Db.Vertrag, *Db.Plaene, AOptionen);
      // Load() fills qLV() and the dialog state; every test reads them only after Start has
      // returned true.
      P->Load();
      return true;
    }
  };

private Q_SLOTS:
  // Each row gives a group, an activity and what the grid should show for it. The invalid QVariant
  // Null means the field is expected to be empty.
  void LoadLV_data()
  {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("activity");
    QTest::addColumn<QVariant>("plan");
    QTest::addColumn<QVariant>("kr");
    QTest::addColumn<QVariant>("ownKind");
    const QVariant Null;
    QTest::newRow("quality 0") << 171 << 161 << QVariant(141) << Null << Null;
    QTest::newRow("quality null") << 171 << 162 << QVariant(142) << Null << Null;
    QTest::newRow("quality 2 with control cleaning") << 171 << 163 << QVariant(141) << QVariant(142) << Null;
    QTest::newRow("own performance") << 171 << 164 << QVariant(142) << Null << QVariant(1);
    // Activity 165 has no stored row, yet it is listed with an empty plan.
    QTest::newRow("no row") << 171 << 165 << Null << Null << Null;
    // Group 172's only row for activity 162 is in dispo group 2, so the grid shows no plan for it.
    QTest::newRow("dispo group 2 is not shown") << 172 << 162 << Null << Null << Null;
    QTest::newRow("other group") << 172 << 161 << QVariant(142) << Null << Null;
  }

  void LoadLV()
  {
    QFETCH(int, group);
    QFETCH(int, activity);
    QFETCH(QVariant, plan);
    QFETCH(QVariant, kr);
    QFETCH(QVariant, ownKind);
    TRig R;
    QVERIFY(R.Start(QStringLiteral("load.qldb"), group));
    TDataSet &q = R.P->qLV();
    // The grid lists eight activities for either group, including those without a stored row.
    QCOMPARE(q.RecordCount(), 8);
    QVERIFY(GotoActivity(q, activity));
    QCOMPARE(q.FieldByName(QStringLiteral("Dispo1")).Value(), plan);
    QCOMPARE(q.FieldByName(QStringLiteral("Dispo1KR")).Value(), kr);
    // Only whether a calculation type is present is checked, not its value.
    QCOMPARE(q.FieldByName(QStringLiteral("olvBerechnungTyp")).Value().isValid(), ownKind.isValid());
    // Loading alone must not count as a change.
    QVERIFY(!R.P->LVGeaendert());
  }

  void LoadOrderLockAndStandard()
  {
    TRig R;
    QVERIFY(R.Start(QStringLiteral("order.qldb"), 171));
    // Categories of equal sort value stay apart, in the order of their ids.
    TDataSet &q = R.P->qLV();
    QStringList Order;
    // Builds "category/activity" strings over the whole list; only its ends are compared.
    for (q.First(); !q.Eof(); q.Next())
      Order << q.FieldByName(QStringLiteral("olkID")).AsString() + QLatin1Char('/') +
                   q.FieldByName(QStringLiteral("oltID")).AsString();
    QCOMPARE(Order.first(), QStringLiteral("151/161"));
    QCOMPARE(Order.last(), QStringLiteral("152/168"));
    // An own performance locks "Leistung übersteuern".
    QVERIFY(R.P->LeistungUebersteuern());
    QVERIFY(!R.P->RessourceUebersteuern());
    QVERIFY(R.P->KRStandard());
    // The plan chosen by hand is selected.
    QCOMPARE(R.P->StandardDispo(), QVariant(142));
    QCOMPARE(R.P->Caption(), QStringLiteral("Reinigungsgruppe - 1, Büro"));

    // A second database and group 172, where nothing is overridden and no plan was chosen by hand.
    TRig G;
    QVERIFY(G.Start(QStringLiteral("order2.qldb"), 172));
    QVERIFY(!G.P->LeistungUebersteuern());
    QVERIFY(!G.P->KRStandard());
    QVERIFY(!G.P->StandardDispo().isValid());
    // Checking "Standard benutzen" gives the contract's factor back.
    G.P->SetKRStandard(true);
    // A null group factor is what leaves the contract's control-cleaning factor in force.
    QVERIFY(G.Db.Gruppen->FieldByName(QStringLiteral("orgFaktorKR")).IsNull());
  }

  void ResourceOverride()
  {
    TRig R;
    // The extra SQL creates resource 181 on contract 14 and assigns it to every row of group 173,
    // which must switch the resource override on.
    QVERIFY(R.Start(QStringLiteral("resource.qldb"), 173, {},
                    QStringLiteral("INSERT INTO tObjektVertragRessource (resID, resFkStatus, resBezeichnung, "
                                   "resFkObjektVertrag) VALUES (181, 1, 'Maschine', 14);"
                                   "UPDATE tObjektVertragLV SET olvFkMaterialRessource = 181 "
                                   "WHERE olvFkReinigungsgruppe = 173;")));
    QVERIFY(R.P->RessourceUebersteuern());
    QVERIFY(GotoActivity(R.P->qLV(), 165));
    QCOMPARE(R.P->qLV().FieldByName(QStringLiteral("olvFkMaterialRessource")).AsInteger(), 181);
  }

  // Cleared, new, changed rows; a stored row of quality 2 or Null is
  // updated by the key, never doubled; dispo group 2 stays.
  void SaveLV()
  {
    TRig R;
    QVERIFY(R.Start(QStringLiteral("save.qldb"), 171));
    TDataSet &q = R.P->qLV();
    // Clearing 161's plan removes its dispo-group-1 row; its dispo-group-2 row stays, as the first
    // expected line shows.
    SetPlan(q, 161, QVariant());
    // Activity 162's stored row had a Null quality; it is updated in place and gets quality 0, not
    // a second row.
    SetPlan(q, 162, 141);
    SetPlan(q, 163, 142, 141);
    // Activity 165 had no row, so saving inserts one.
    SetPlan(q, 165, 142);
    QVERIFY(R.P->LVGeaendert());
    QVERIFY2(R.P->SaveLV(), qPrintable(R.P->LastErrorDetails()));
    QVERIFY(!R.P->LVGeaendert());
    // Every saved row has quality 0, and the untouched 164 keeps plan 142.
    QCOMPARE(Sql(R.File, LVRows.arg(171)), QStringLiteral("161|2|0|142|-\n"
                                                          "162|1|0|141|-\n"
                                                          "163|1|0|142|141\n"
                                                          "164|1|0|142|-\n"
                                                          "165|1|0|142|-"));
    // The plan was chosen by hand: it stays.
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT orgFkDispositionsplanStandard FROM tObjektVertragReinigungsgruppe "
                                        "WHERE orgID = 171;")),
             QStringLiteral("142"));
    // An activity without a plan and without a row creates none; own
    // performances are written with the row.
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT olvBerechnungtyp, olvBerechnungParam1 FROM tObjektVertragLV "
                                        "WHERE olvFkReinigungsgruppe = 171 AND olvFkTaetigkeiT = 164;")),
             QStringLiteral("1|80.0"));
  }

  void StandardPlan_data()
  {
    // The columns are the group, the plan picked in the combo (invalid means automatic), the first
    // presenter option, whether the grid is edited, and the expected standard and manual flag as
    // sqlite prints them.
    QTest::addColumn<int>("group");
    QTest::addColumn<QVariant>("choice");
    QTest::addColumn<bool>("calculate");
    QTest::addColumn<bool>("editGrid");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("manual");
    // 171: weekly (52) beats monthly (12) among its rows.
    QTest::newRow("hand") << 171 << QVariant(143) << false << false << "143"
                          << "1";
    QTest::newRow("automatic") << 171 << QVariant() << false << false << "141"
                               << "0";
    // With the calculation option on, the automatic plan is 141 whether or not the list was
    // edited.
    QTest::newRow("automatic, list not written") << 171 << QVariant() << true << false << "141"
                                                 << "0";
    QTest::newRow("automatic, list written") << 171 << QVariant() << true << true << "141"
                                             << "0";
    // Group 172 with its 161 row cleared has no rows that can give a plan, so the standard is
    // written as Null.
    QTest::newRow("no rows") << 172 << QVariant() << false << true << "NULL"
                             << "0";
  }

  void StandardPlan()
  {
    QFETCH(int, group);
    QFETCH(QVariant, choice);
    QFETCH(bool, calculate);
    QFETCH(bool, editGrid);
    QFETCH(QString, standard);
    QFETCH(QString, manual);
    TRig R;
    // The first option is the "calculate" flag of the data row; the second stays false here.
    QVERIFY(R.Start(QStringLiteral("standard.qldb"), group, {calculate, false}));
    // Group 172's edit clears 161's plan; group 171's edit gives 165 plan 142, which is monthly
    // and does not change the weekly winner.
    if (editGrid && group == 172)
      SetPlan(R.P->qLV(), 161, QVariant());
    else if (editGrid)
      SetPlan(R.P->qLV(), 165, 142);
    R.P->SetStandardDispo(choice);
    QVERIFY2(R.P->Save(), qPrintable(R.P->LastErrorDetails()));
    // A successful save disables Cancel.
    QVERIFY(!R.P->CancelEnabled());
    // COALESCE makes a null standard read as the text "NULL", so it compares with the data row's
    // string.
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT COALESCE(orgFkDispositionsplanStandard,'NULL'), "
                                        "orgDispositionsplanManuellGesetzt FROM tObjektVertragReinigungsgruppe "
                                        "WHERE orgID = %1;")
                             .arg(group)),
             standard + QLatin1Char('|') + manual);
  }

  // With the calculated guidelines shown and the grid unchanged, Save
  // calculates without writing the list; hidden, it writes the list.
  void SaveWritesListOrCalculates_data()
  {
    QTest::addColumn<bool>("calculate");
    // quality162 is 'n' when 162's Null quality is left alone (the list was not written) and "0"
    // when the list was written. calculated tells whether orgRichtleistungBelag1B was filled.
    QTest::addColumn<QString>("quality162");
    QTest::addColumn<QString>("calculated");
    QTest::newRow("calculated shown") << true << "n"
                                      << "NOT NULL";
    QTest::newRow("calculated hidden") << false << "0"
                                       << "NULL";
  }

  void SaveWritesListOrCalculates()
  {
    QFETCH(bool, calculate);
    QFETCH(QString, quality162);
    QFETCH(QString, calculated);
    TRig R;
    QVERIFY(R.Start(QStringLiteral("save-calc.qldb"), 171, {calculate, false}));
    QVERIFY2(R.P->Save(), qPrintable(R.P->LastErrorDetails()));
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT COALESCE(olvQualitaetsstandard,'n') FROM tObjektVertragLV "
                                        "WHERE olvFkReinigungsgruppe = 171 AND olvFkTaetigkeiT = 162;")),
             quality162);
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT CASE WHEN orgRichtleistungBelag1B IS NULL THEN 'NULL' ELSE 'NOT NULL' "
                                        "END FROM tObjektVertragReinigungsgruppe WHERE orgID = 171;")),
             calculated);
    // When calculated guidelines are shown, the OK button reads "Schliessen".
    QCOMPARE(R.P->OKCaption(), calculate ? QStringLiteral("Schliessen") : QStringLiteral("OK"));
  }

  // Group 173: one activity (50 m2/h on floor type 1, weekly); its stored
  // guideline is 70.
  void Berechnen_data()
  {
    // mode is put into orgRichtleistungsberechnung and transfer is Berechnen's first argument.
    // guideline is the stored orgRichtleistungBelag1 afterwards. Mode 1 always stores the
    // calculated 50 and mode 2 always keeps 70. With Null, only transfer replaces 70 by 50.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<QString>("guideline");
    QTest::newRow("null, calculate") << "NULL" << false << "70.0";
    QTest::newRow("null, transfer") << "NULL" << true << "50.0";
    QTest::newRow("1, calculate") << "1" << false << "50.0";
    QTest::newRow("1, transfer") << "1" << true << "50.0";
    QTest::newRow("2, calculate") << "2" << false << "70.0";
    QTest::newRow("2, transfer") << "2" << true << "70.0";
  }

  void Berechnen()
  {
    QFETCH(QString, mode);
    QFETCH(bool, transfer);
    QFETCH(QString, guideline);
    TRig R;
    // "NULL" goes into the SQL unquoted, so the column really becomes null.
    QVERIFY(R.Start(QStringLiteral("calc.qldb"), 173, {true, false},
                    QStringLiteral("UPDATE tObjektVertragReinigungsgruppe SET orgRichtleistungBelag1 = 70, "
                                   "orgRichtleistungsberechnung = %1 WHERE orgID = 173;")
                        .arg(mode)));
    // The grid is unchanged here, so no question callback is given.
    QVERIFY(R.P->Berechnen(transfer, nullptr));
    QVERIFY(!R.P->CancelEnabled());
    QCOMPARE(R.P->OKCaption(), QStringLiteral("Schliessen"));
    // The calculated values are 50 for floor type 1 and 0 for floor type 2, whatever the mode.
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT orgRichtleistungBelag1B, orgRichtleistungBelag2B, "
                                        "orgRichtleistungBelag1 FROM tObjektVertragReinigungsgruppe "
                                        "WHERE orgID = 173;")),
             QStringLiteral("50.0|0.0|") + guideline);
  }

  // A changed grid asks first while Cancel is enabled; No stops, Yes saves
  // the list before calculating.
  void BerechnenAsksForChangedGrid()
  {
    TRig R;
    QVERIFY(R.Start(QStringLiteral("calc-ask.qldb"), 173, {true, false}));
    // Activity 166 has no stored row yet, so this edit is an unsaved grid change.
    SetPlan(R.P->qLV(), 166, 142);
    int Asked = 0;
    // The callback counts the question and answers No; the comma expression increments first and
    // then yields false.
    QVERIFY(!R.P->Berechnen(false, [&] { return ++Asked, false; }));
    QCOMPARE(Asked, 1);
    // Answering No is not an error: Berechnen returns false with no message.
    QVERIFY(R.P->LastError().isEmpty());
    QVERIFY(R.P->CancelEnabled());
    // Only 165's row is stored; the edit to 166 has not been written.
    QCOMPARE(Sql(R.File, LVRows.arg(173)), QStringLiteral("165|1|0|141|141"));
    QVERIFY(R.P->Berechnen(false, [&] { return ++Asked, true; }));
    QCOMPARE(Asked, 2);
    // After Yes, 166's new row is in the file.
    QCOMPARE(Sql(R.File, LVRows.arg(173)), QStringLiteral("165|1|0|141|141\n166|1|0|142|-"));
    QVERIFY(!R.P->LVGeaendert());
  }

  // A database error: nothing reaches the file, the user's values stay,
  // and once the cause is gone one OK writes them all.
  void FailureKeepsEdits()
  {
    TRig R;
    QVERIFY(R.Start(QStringLiteral("fail.qldb"), 171));
    // The trigger aborts every insert into the service list, so saving 166's new row fails. Sql()
    // returns an empty string when the statement succeeds.
    QVERIFY(Sql(R.File, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tObjektVertragLV BEGIN "
                                       "SELECT RAISE(ABORT,'kaputt'); END;"))
                .isEmpty());
    // A snapshot of the stored list, to show that 161's update was not left behind either.
    const QString Before = Sql(R.File, LVRows.arg(171));
    SetPlan(R.P->qLV(), 161, 142);
    SetPlan(R.P->qLV(), 166, 141);
    R.Db.Gruppen->Edit();
    R.Db.Gruppen->FieldByName(QStringLiteral("orgBezeichnung")).SetAsString(QStringLiteral("Büro neu"));
    // Switching the standard to automatic would clear the manual flag; the file must still hold 1
    // afterwards.
    R.P->SetStandardDispo(QVariant());
    QVERIFY(!R.P->Save());
    QCOMPARE(R.P->LastError(), QStringLiteral("Die Änderungen konnten nicht gespeichert werden."));
    QVERIFY2(R.P->LastErrorDetails().contains(QStringLiteral("kaputt")), qPrintable(R.P->LastErrorDetails()));
    // The update of 161 is gone too, so the list and the group are written together or not at all.
    QCOMPARE(Sql(R.File, LVRows.arg(171)), Before);
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT orgBezeichnung, orgDispositionsplanManuellGesetzt "
                                        "FROM tObjektVertragReinigungsgruppe WHERE orgID = 171;")),
             QStringLiteral("Büro|1"));
    // The edits stay in the grid and the group record, marked as changed, so the user can retry.
    QVERIFY(R.P->LVGeaendert());
    QVERIFY(R.P->CancelEnabled());
    QVERIFY(GotoActivity(R.P->qLV(), 166));
    QCOMPARE(R.P->qLV().FieldByName(QStringLiteral("Dispo1")).AsInteger(), 141);
    QCOMPARE(R.Db.Gruppen->FieldByName(QStringLiteral("orgBezeichnung")).AsString(), QStringLiteral("Büro neu"));

    QVERIFY(Sql(R.File, QStringLiteral("DROP TRIGGER kaputt;")).isEmpty());
    // With the trigger dropped, one Save writes every kept edit.
    QVERIFY2(R.P->Save(), qPrintable(R.P->LastErrorDetails()));
    // Activity 162 was not edited, but its Null quality is now 0 because the whole list was
    // written.
    QCOMPARE(Sql(R.File, LVRows.arg(171)), QStringLiteral("161|1|0|142|-\n"
                                                          "161|2|0|142|-\n"
                                                          "162|1|0|142|-\n"
                                                          "163|1|0|141|142\n"
                                                          "164|1|0|142|-\n"
                                                          "166|1|0|141|-"));
    // More rows use 142, yet the automatic standard is 141, the plan with the most executions per
    // year.
    QCOMPARE(Sql(R.File, QStringLiteral("SELECT orgBezeichnung, orgDispositionsplanManuellGesetzt, "
                                        "orgFkDispositionsplanStandard FROM tObjektVertragReinigungsgruppe "
                                        "WHERE orgID = 171;")),
             QStringLiteral("Büro neu|0|141"));
  }

  void Captions()
  {
    TRig R;
    // Both options on: the calculated guidelines and the control cleaning are visible.
    QVERIFY(R.Start(QStringLiteral("captions.qldb"), 171, {true, true}));
    TReinigungsgruppeAnzeige A = R.P->UpdateCaptions();
    QCOMPARE(A.KRStandardCaption, QStringLiteral("Standard benutzen (25.0%)"));
    QVERIFY(A.BerechneteRichtleistungenVisible);
    QVERIFY(A.KontrollreinigungVisible);
    QCOMPARE(A.BelagCaption[0], QStringLiteral("Teppich"));
    // The contract has two floor types of the five slots.
    QCOMPARE(A.BelagVisible, (std::array<bool, 5>{true, true, false, false, false}));
    QCOMPARE(A.DispoCaption[1], QStringLiteral("Kontrolle"));
    QCOMPARE(A.DispoFaktorVisible, (std::array<bool, 3>{true, true, false}));
    QVERIFY(A.DispoFaktorGruppeVisible);

    TRig E;
    // The extra SQL removes contract 14's floor types and its second dispo group. The default
    // options hide the calculated guidelines and the control cleaning.
    QVERIFY(E.Start(QStringLiteral("captions2.qldb"), 171, {},
                    QStringLiteral("UPDATE tObjektVertrag SET Belagstyp1 = NULL, Belagstyp2 = NULL, "
                                   "DispoGruppe2 = NULL WHERE ObjektVertragID = 14;")));
    A = E.P->UpdateCaptions();
    QVERIFY(!A.BerechneteRichtleistungenVisible);
    QVERIFY(!A.KontrollreinigungVisible);
    QCOMPARE(A.BelagVisible, (std::array<bool, 5>{}));
    QVERIFY(!A.DispoFaktorGruppeVisible);
    // No floor types: the correction list has only its first two columns.
    QCOMPARE(E.P->UpdateKorrekturListe(true).Spalten, (QStringList{"Bezeichnung", "Faktor"}));

    // The combo lists "(Automatisch)" first and then three plans.
    QCOMPARE(R.P->StandardDispoItems().size(), 4);
    QCOMPARE(R.P->StandardDispoItems().at(0).Text, QStringLiteral("(Automatisch)"));
    QCOMPARE(R.P->StandardDispoItems().at(2), (TReinigungsgruppeItem{QStringLiteral("Monatlich"), 142}));
    QCOMPARE(R.P->Kategorien(), (QStringList{"Sanitär", "Verwaltung"}));
    // Flaechentypen() is static and needs no presenter.
    QCOMPARE(TReinigungsgruppePresenter::Flaechentypen().at(4).Value, QVariant(1130));
  }

  void Corrections_data()
  {
    QTest::addColumn<bool>("active");
    QTest::addColumn<TRules>("rules"); // kind (0 >=, 1 <), area; factors 120, 110, 80 in turn
    QTest::addColumn<QStringList>("rows");
    // With corrections off there are no rows, even when a rule exists.
    QTest::newRow("off") << false << TRules{{1, 10}} << QStringList{};
    // Without rules only the grey "Normal" row is listed, at 100 % of the floor types' guidelines
    // 200.0 and 100.0.
    QTest::newRow("on without rules") << true << TRules{}
                                      << QStringList{"Normal|100.0 %|200.0|100.0|grey"};
    // Rows are sorted by rule and area, not in the order they were added. The third rule (< 10,
    // factor 80) comes first, with 200 × 80 / 100 = 160.0 and 100 × 80 / 100 = 80.0.
    QTest::newRow("three rules") << true << TRules{{0, 50}, {1, 20}, {1, 10}}
                                 << QStringList{"< 10.0 m²|80.0 %|160.0|80.0|", "< 20.0 m²|110.0 %|220.0|110.0|",
                                                "Normal|100.0 %|200.0|100.0|grey", ">= 50.0 m²|120.0 %|240.0|120.0|"};
  }

  void Corrections()
  {
    QFETCH(bool, active);
    QFETCH(TRules, rules);
    QFETCH(QStringList, rows);
    TRig R;
    QVERIFY(R.Start(QStringLiteral("corrections.qldb"), 171));
    // Any stored rules are removed, so only the data row's rules count.
    R.P->Korrektur().Clear();
    const double Factors[] = {120, 110, 80};
    for (int i = 0; i < rules.size(); ++i) {
      // Add() returns a reference to the new rule, which is then filled in place.
      TRichtleistungskorrekturEintrag &E = R.P->Korrektur().Add();
      E.SetRegel(rules[i].first == 0 ? rkrGroesserAls : rkrKleinerAls);
      E.SetFlaeche(rules[i].second);
      E.SetFaktor100(Factors[i]);
    }
    const TKorrekturListe L = R.P->UpdateKorrekturListe(active);
    // The first two columns are fixed; each floor type adds one.
    QCOMPARE(L.Spalten, (QStringList{"Bezeichnung", "Faktor", "Teppich", "Parkett"}));
    QStringList Got;
    for (const TKorrekturZeile &Z : L.Zeilen)
      Got << Z.Caption + QLatin1Char('|') + Z.Faktor + QLatin1Char('|') + Z.Werte.join(QLatin1Char('|')) +
                 QLatin1Char('|') + (Z.Grau ? QStringLiteral("grey") : QString());
    QCOMPARE(Got, rows);
    // Rows whose Data is a rule index must show that rule's own factor. Rows with a negative Data
    // are skipped.
    for (const TKorrekturZeile &Z : L.Zeilen)
      if (Z.Data >= 0)
        QCOMPARE(FormatFloat(QStringLiteral("0.0\" %\""), R.P->Korrektur().Items(Z.Data).Faktor100()), Z.Faktor);
  }

  void PerformanceTexts_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("isDefault");
    // A plain number is taken as a guideline in m²/h.
    QTest::newRow("guideline") << "80" << true << "80.00 m²/h" << false;
    // "1:30" is taken as a time per 20 m².
    QTest::newRow("time") << "1:30" << true << "00:01:30 / 20m²" << false;
    // A rejected text, including zero amounts, leaves the default 200.00 m²/h shown.
    QTest::newRow("no number") << "abc" << false << "200.00 m²/h" << true;
    QTest::newRow("zero") << "0" << false << "200.00 m²/h" << true;
    QTest::newRow("no time") << "0:00" << false << "200.00 m²/h" << true;
    // An empty text is accepted and returns the activity to its default.
    QTest::newRow("empty clears") << "" << true << "200.00 m²/h" << true;
  }

  void PerformanceTexts()
  {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, shown);
    QFETCH(bool, isDefault);
    TRig R;
    // In group 172, activity 161 starts on its default performance, with an empty edit text.
    QVERIFY(R.Start(QStringLiteral("texts.qldb"), 172));
    QVERIFY(GotoActivity(R.P->qLV(), 161));
    QVERIFY(R.P->LeistungIstVorgabe());
    QCOMPARE(R.P->LeistungEditText(), QString());
    QCOMPARE(R.P->SetLeistungText(text), accepted);
    QCOMPARE(R.P->LeistungText(), shown);
    QCOMPARE(R.P->LeistungIstVorgabe(), isDefault);
    // Only an accepted text counts as a grid change.
    QCOMPARE(R.P->LVGeaendert(), accepted);
    QCOMPARE(TReinigungsgruppePresenter::FalscheEingabe(), QStringLiteral("Falsche Eingabe"));
  }
};

TRALO_TEST(CleaningGroupPresenter)
#include "tst_CleaningGroupPresenter.moc"
