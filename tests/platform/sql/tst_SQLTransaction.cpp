// The nesting rule of transactions against an engine that records what it
// is asked to run: the savepoint SQL of each syntax (SQL Server's cannot run
// here), failures of the engine, and levels the engine ended by itself.
// The real engines are in tst_SQLiteConnection and tst_ODBCPostgreSQL.
#include "platform/sql/sqlSQLite.h"
#include "platform/sql/sqlTransaction.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

namespace {

// Records every call; a statement or outer step listed in Fail fails.
struct TRecordingEngine
{
  QStringList Log;
  QStringList Fail;
  bool Active = false;
  QString Error;

  void Attach(TSQLTransactionLevels &ALevels, bool ATellsActive = true)
  {
    auto step = [this](const QString &AName, bool ANewActive) {
      Log << AName;
      if (Fail.contains(AName))
        return false;
      Active = ANewActive;
      return true;
    };
    ALevels.Engine.BeginOuter = [step] { return step(QStringLiteral("<begin>"), true); };
    ALevels.Engine.CommitOuter = [step] { return step(QStringLiteral("<commit>"), false); };
    ALevels.Engine.RollbackOuter = [step] { return step(QStringLiteral("<rollback>"), false); };
    if (ATellsActive)
      ALevels.Engine.Active = [this] { return Active; };
    ALevels.Engine.Execute = [this](const QString &ASQL) {
      Log << ASQL;
      return !Fail.contains(ASQL);
    };
    ALevels.Engine.Error = [this](const QString &AMsg) { Error = AMsg; };
  }
};

} // namespace

class SQLTransaction : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void SavepointsBySyntax_data()
  {
    QTest::addColumn<int>("syntax");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("standard") << int(tssStandard)
                              << QStringList{"<begin>",
                                             "SAVEPOINT tralo_level_2",
                                             "SAVEPOINT tralo_level_3",
                                             "ROLLBACK TO SAVEPOINT tralo_level_3",
                                             "RELEASE SAVEPOINT tralo_level_3",
                                             "RELEASE SAVEPOINT tralo_level_2",
                                             "<commit>"};
    // SQL Server has no release: an inner commit only forgets the level.
    QTest::newRow("SQL Server") << int(tssMSSQL)
                                << QStringList{"<begin>",
                                               "DECLARE @tralo_open TABLE (n INT); IF @@TRANCOUNT = 0 DELETE FROM "
                                               "@tralo_open; SAVE TRANSACTION tralo_level_2",
                                               "DECLARE @tralo_open TABLE (n INT); IF @@TRANCOUNT = 0 DELETE FROM "
                                               "@tralo_open; SAVE TRANSACTION tralo_level_3",
                                               "ROLLBACK TRANSACTION tralo_level_3",
                                               "<commit>"};
  }

  void SavepointsBySyntax()
  {
    QFETCH(int, syntax);
    QFETCH(QStringList, log);
    TSQLTransactionLevels levels{TSQLSavepointSyntax(syntax)};
    TRecordingEngine engine;
    engine.Attach(levels);
    QVERIFY(levels.Begin());
    QVERIFY(levels.Begin());
    QVERIFY(levels.Begin());
    QCOMPARE(levels.Level(), 3);
    QVERIFY(levels.Rollback());
    QVERIFY(levels.Commit());
    QCOMPARE(levels.Level(), 1);
    QVERIFY(levels.Commit());
    QCOMPARE(levels.Level(), 0);
    QCOMPARE(engine.Log, log);
  }

  void NoLevelRaises()
  {
    TSQLTransactionLevels levels;
    TRecordingEngine engine;
    engine.Attach(levels);
    QVERIFY_THROWS_EXCEPTION(ESQLError, levels.Commit());
    QVERIFY_THROWS_EXCEPTION(ESQLError, levels.Rollback());
    QVERIFY(engine.Log.isEmpty());
  }

  void RefusedStepsKeepTheLevels()
  {
    TSQLTransactionLevels levels;
    TRecordingEngine engine;
    engine.Attach(levels);
    engine.Fail << QStringLiteral("<begin>");
    QVERIFY(!levels.Begin());
    QCOMPARE(levels.Level(), 0);
    engine.Fail.clear();
    QVERIFY(levels.Begin());

    engine.Fail << QStringLiteral("SAVEPOINT tralo_level_2");
    QVERIFY(!levels.Begin());
    QCOMPARE(levels.Level(), 1);
    engine.Fail.clear();

    // A refused commit leaves the level for the caller's rollback.
    QVERIFY(levels.Begin());
    engine.Fail << QStringLiteral("RELEASE SAVEPOINT tralo_level_2");
    QVERIFY(!levels.Commit());
    QCOMPARE(levels.Level(), 2);
    engine.Fail = QStringList{QStringLiteral("<commit>")};
    QVERIFY(levels.Rollback());
    QCOMPARE(levels.Level(), 1);
    QVERIFY(!levels.Commit());
    QCOMPARE(levels.Level(), 1);
    QVERIFY(levels.Rollback());
    QCOMPARE(levels.Level(), 0);
  }

  void EngineEndedTheTransaction()
  {
    TSQLTransactionLevels levels;
    TRecordingEngine engine;
    engine.Attach(levels);
    QVERIFY(levels.Begin());
    engine.Active = false; // say a script ran its own COMMIT or ROLLBACK
    // Work after that is not in any transaction: a commit must not report it
    // as one, and no savepoint may quietly start a new transaction.
    QVERIFY(!levels.Begin());
    QVERIFY(!engine.Error.isEmpty());
    QVERIFY(!levels.Commit());
    QCOMPARE(levels.Level(), 0);
    QVERIFY(!engine.Log.contains(QStringLiteral("<commit>")));

    // A rollback of such a level has nothing left to do.
    QVERIFY(levels.Begin());
    engine.Active = false;
    engine.Log.clear();
    QVERIFY(levels.Rollback());
    QCOMPARE(levels.Level(), 0);
    QVERIFY(engine.Log.isEmpty());
  }

  void EngineThatCannotTell()
  {
    // Without Active the outer steps always go to the engine.
    TSQLTransactionLevels levels;
    TRecordingEngine engine;
    engine.Attach(levels, false);
    QVERIFY(levels.Begin());
    engine.Active = false;
    QVERIFY(levels.Rollback());
    QCOMPARE(engine.Log, (QStringList{"<begin>", "<rollback>"}));
  }
};

TRALO_TEST(SQLTransaction)
#include "tst_SQLTransaction.moc"
