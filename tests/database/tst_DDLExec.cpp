// The upgrade runner: which steps it collects from the scripts, in which
// order, and what a run returns.
#include "database/sqlxCore.h"
#include "database/sqlxDDL.h"
#include "database/uCalcDatabase.h"
#include "tests/testmain/TraloTest.h"

namespace {

// Type letter and text of a step: C comment, S SQL, F function, V version.
QString Describe(const TsqlxDDLExecStep &AStep)
{
  // The step type's integer value indexes this array, so the array must follow the order of the
  // step-type enumeration. The expectations read a SQL step as 'S', a function call as 'F', a
  // comment as 'C' and a version step as 'V'.
  static const char Kinds[] = {'S', 'F', 'C', 'V'};
  // Trimming first removes leading and trailing line breaks. Any CRLF pairs left inside multi-line
  // SQL then become single spaces, so each step compares as one line.
  QString Text = AStep.Text().trimmed();
  Text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  // For example, a SQL step with text "UPDATE t SET x = 1" is described as "S:UPDATE t SET x = 1".
  return QLatin1Char(Kinds[AStep.StepType()]) + QStringLiteral(":") + Text;
}

// Two scripts for database type "calc". Version 2 holds six elements, among them an unknown
// <bogus/> element, an ignore-errors value of "yes" and a call-script without text, so the
// collected steps show how each case is handled. Version 3 holds one statement.
const char *const SmallScripts = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<sqlx>
  <scripts dbtype="calc">
    <script dbversion="2" description="" date="2020-01-01">
      <run-sql params="a,b">UPDATE t SET x = 1</run-sql>
      <run-sql ignore-errors="1">DROP TABLE gone</run-sql>
      <bogus/>
      <call-function name="Recalc" params="x=1,y"/>
      <run-sql>FAIL here</run-sql>
      <call-script ignore-errors="yes"/>
    </script>
    <script dbversion="3" description="" date="2020-01-02">
      <run-sql>UPDATE t SET x = 3</run-sql>
    </script>
  </scripts>
</sqlx>
)XML";

} // namespace

// Runs TsqlxDDLExec over the shipped calculation schema and over SmallScripts. It checks the
// collected step list, the handler calls in run mode, where a failing step stops the run, and the
// SQL written for table steps in each language.
class DDLExec : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Each row gives the version range, whether a handler is set, the expected Execute result and
  // the described steps the handler sees, in order.
  void Runs_data()
  {
    QTest::addColumn<int>("From");
    QTest::addColumn<int>("To");
    QTest::addColumn<bool>("Handler");
    QTest::addColumn<int>("Result");
    QTest::addColumn<QStringList>("Ran");

    // A run of one script: a BEGIN comment, a "Step #n" comment before each element's step, the
    // version step, then an END comment carrying the script's result.
    const QStringList Script22 = {
        QStringLiteral("C:BEGIN SCRIPT #22"),
        QStringLiteral("C:Step #0"),
        QStringLiteral("S:ALTER TABLE [tObjektVertrag] ADD Betriebswochen SMALLINT;"),
        QStringLiteral("C:Step #1"),
        QStringLiteral("S:ALTER TABLE [tArbeitsposition] ADD Betriebswochen SMALLINT;"),
        QStringLiteral("V:22"),
        QStringLiteral("C:END SCRIPT #22 - Result : 0")};
    QTest::newRow("21 to 22") << 21 << 22 << true << 0 << Script22;
    QTest::newRow("22 to 22: nothing to do") << 22 << 22 << true << 0 << QStringList();
    // Without an OnExecuteAction handler nothing runs and Execute returns 1.
    QTest::newRow("no handler") << 21 << 22 << false << 1 << QStringList();
    // A range reaching a version that no script covers, at either end, returns 2 and collects no
    // steps.
    QTest::newRow("older than the first script") << 13 << 22 << true << 2 << QStringList();
    QTest::newRow("newer than the last script") << 21 << 23 << true << 2 << QStringList();
  }

  void Runs()
  {
    QFETCH(int, From);
    QFETCH(int, To);
    QFETCH(bool, Handler);
    QFETCH(int, Result);
    QFETCH(QStringList, Ran);
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    TsqlxDDLExec Exec(&Schema, QString(), From, To, emRun, sqlMSSQL);
    QStringList Seen;
    if (Handler)
      Exec.OnExecuteAction = [&](TsqlxDDLExecStep &AStep) {
        QCOMPARE(AStep.Owner(), &Exec);
        // The handler is also called for comment and version steps. Each call's index equals the
        // number of earlier calls, so steps run in item order and none is skipped.
        QCOMPARE(AStep.Index(), Seen.size());
        Seen << Describe(AStep);
      };
    QCOMPARE(Exec.Execute(), Result);
    QCOMPARE(Seen, Ran);
    if (!Handler) {
      // Even without a handler the steps are collected, and the first one, the BEGIN comment, is
      // marked with result 1.
      QVERIFY(Exec.Count() > 0);
      QCOMPARE(Exec.Items(0).Result(), 1);
      QCOMPARE(Exec.Items(0).Text(), QStringLiteral("BEGIN SCRIPT #22"));
    }
    if (Result == 2)
      QCOMPARE(Exec.Count(), 0);
  }

  void StepsCarryTheirElement()
  {
    TsqlxFile Schema;
    QVERIFY(Schema.LoadFromBytes(QByteArray(SmallScripts)));
    // With type "calc" the dbtype="calc" scripts are used, and the range 1 to 3 collects scripts 2
    // and 3.
    TsqlxDDLExec Exec(&Schema, QStringLiteral("calc"), 1, 3, emSimulate, sqlMSSQL);
    QCOMPARE(Exec.Mode(), emSimulate);
    int Called = 0;
    Exec.OnExecuteAction = [&](TsqlxDDLExecStep &) { ++Called; };
    QCOMPARE(Exec.Execute(), 0);
    QCOMPARE(Called, 0); // simulating only collects
    QStringList Steps;
    for (int i = 0; i < Exec.Count(); ++i)
      Steps << Describe(Exec.Items(i));
    // The unknown element still gets its "Step #2" comment but no step of its own, and call-script
    // yields a SQL step with empty text.
    QCOMPARE(Steps, (QStringList{QStringLiteral("C:BEGIN SCRIPT #2"), QStringLiteral("C:Step #0"),
                                 QStringLiteral("S:UPDATE t SET x = 1"), QStringLiteral("C:Step #1"),
                                 QStringLiteral("S:DROP TABLE gone"), QStringLiteral("C:Step #2"),
                                 QStringLiteral("C:Step #3"), QStringLiteral("F:Recalc"), QStringLiteral("C:Step #4"),
                                 QStringLiteral("S:FAIL here"), QStringLiteral("C:Step #5"), QStringLiteral("S:"),
                                 QStringLiteral("V:2"), QStringLiteral("C:END SCRIPT #2 - Result : 0"),
                                 QStringLiteral("C:BEGIN SCRIPT #3"), QStringLiteral("C:Step #0"),
                                 QStringLiteral("S:UPDATE t SET x = 3"), QStringLiteral("V:3"),
                                 QStringLiteral("C:END SCRIPT #3 - Result : 0")}));
    // Item 2 is the first UPDATE. Its params are split at commas, its node is its run-sql element,
    // and its version is that of its script.
    QCOMPARE(Exec.Items(2).Params().Items(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(Exec.Items(2).Node().NodeName(), QStringLiteral("run-sql"));
    QCOMPARE(Exec.Items(2).Version(), 2);
    QVERIFY(!Exec.Items(2).IgnoreErrors());
    QVERIFY(Exec.Items(4).IgnoreErrors());
    QCOMPARE(Exec.Items(7).Params().Items(), (QStringList{QStringLiteral("x=1"), QStringLiteral("y")}));
    QVERIFY(!Exec.Items(11).IgnoreErrors()); // only "1" sets it
    // Comments that the runner generates carry no element.
    QVERIFY(Exec.Items(0).Node().IsNull());
    QCOMPARE(Exec.Items(16).Version(), 3);
  }

  void FirstFailingStepEndsTheRun()
  {
    TsqlxFile Schema;
    QVERIFY(Schema.LoadFromBytes(QByteArray(SmallScripts)));
    TsqlxDDLExec Exec(&Schema, QString(), 1, 3, emRun, sqlMSSQL);
    QStringList Ran;
    // As a data layer does: a failing SQL step gives 3 unless errors are ignored.
    Exec.OnExecuteAction = [&](TsqlxDDLExecStep &AStep) {
      Ran << Describe(AStep);
      if (AStep.StepType() == stSQL && AStep.Text().startsWith(QLatin1String("FAIL"))) {
        AStep.SetResult(3);
        AStep.SetResultMsg(QStringLiteral("syntax error"));
      } else if (AStep.StepType() == stSQL && AStep.Text().startsWith(QLatin1String("DROP"))) {
        // The DROP step succeeds only because its element sets ignore-errors.
        AStep.SetResult(AStep.IgnoreErrors() ? 0 : 3);
      }
    };
    // Execute returns the failing step's result, 3. The run stops at item 9, so the version step
    // V:2 never runs.
    QCOMPARE(Exec.Execute(), 3);
    QCOMPARE(Ran.last(), QStringLiteral("S:FAIL here"));
    QVERIFY(Ran.contains(QStringLiteral("S:DROP TABLE gone")));
    QVERIFY(!Ran.contains(QStringLiteral("V:2")));
    // Every step is collected before any step runs, so the items after the failure exist and keep
    // result 0.
    QCOMPARE(Exec.Items(9).ResultMsg(), QStringLiteral("syntax error"));
    QCOMPARE(Exec.Items(10).Result(), 0); // not run
  }

  void TableStepsFollowTheLanguage()
  {
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    // Script 19 in the MSSQL language; items 2 and 4 hold the SQL of its first drop and add table
    // steps.
    TsqlxDDLExec Exec(&Schema, QString(), 18, 19, emSimulate, sqlMSSQL);
    QCOMPARE(Exec.Execute(), 0);
    // Script 19 drops each foreign key ignoring errors, then adds it again.
    QCOMPARE(Exec.Items(2).Text().trimmed(),
             QStringLiteral("ALTER TABLE [tObjektVertragRaumZusatz] DROP CONSTRAINT "
                            "[FK_tObjektVertragRaumZusatz_tObjektVertragRaumZusatzTyp];"));
    QVERIFY(Exec.Items(2).IgnoreErrors());
    QCOMPARE(Exec.Items(4).Text().trimmed(),
             QStringLiteral("ALTER TABLE [tObjektVertragRaumZusatz] ADD CONSTRAINT "
                            "[FK_tObjektVertragRaumZusatz_tObjektVertragRaumZusatzTyp] FOREIGN KEY (orzFkTyp) "
                            "REFERENCES tObjektVertragRaumZusatzTyp (orztID);"));
    QVERIFY(!Exec.Items(4).IgnoreErrors());

    TsqlxDDLExec Hooked(&Schema, QString(), 21, 22, emSimulate, sqlSQLite);
    // OnTableSQL replaces the writer for table steps and receives the table element and the
    // language. The expected texts need sqlSQLite to convert to 1.
    Hooked.OnTableSQL = [](const TXMLNode &ANode, TsqlxSQLLanguage ALanguage) {
      return QStringLiteral("%1:%2").arg(int(ALanguage)).arg(ANode.Attribute(QStringLiteral("name")));
    };
    QCOMPARE(Hooked.Execute(), 0);
    // Script 22's two steps are table steps on these two tables, so their text comes from the
    // hook.
    QCOMPARE(Hooked.Items(2).Text(), QStringLiteral("1:tObjektVertrag"));
    QCOMPARE(Hooked.Items(4).Text(), QStringLiteral("1:tArbeitsposition"));
  }
};

TRALO_TEST(DDLExec)
#include "tst_DDLExec.moc"
