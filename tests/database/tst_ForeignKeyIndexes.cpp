// Every foreign key of a calculation database file has an index on its
// child columns, however the file came to be: made new, upgraded from
// version 21, or made without them and opened. Judged by the sqlite3
// command's own check of foreign-key indexes; deleting a contract still
// removes exactly its rows.
#include "DatabaseTestSupport.h"
#include "database/sqlxCore.h"
#include "database/sqlxDocumenterSQLite.h"
#include "database/uCalcDatabase.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"

#include <QFile>

namespace {

// Foreign keys of the calculation schema whose child columns no index or
// key of the schema leads with.
constexpr int UnindexedForeignKeys = 33;

// Every file these tests make goes under the "fkindex" sandbox folder.
QString NewFile(const QString &AName)
{
  return TraloTest::NewSandboxFile(QStringLiteral("fkindex"), AName);
}

QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

// What sqlite3's ".lint fkey-indexes" suggests: one CREATE INDEX per line.
QString Lint(const QString &AFile)
{
  // sqlite3 gets the file and the dot-command as arguments, with -batch for non-interactive
  // output.
  const SQLiteTest::TSqlite3Run r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile,
                                                            QStringLiteral(".lint fkey-indexes")});
  // A failed run returns a text that is never empty, so a comparison with an empty string fails
  // instead of passing by accident.
  if (r.Rc != 0 || !r.Err.isEmpty())
    return QStringLiteral("sqlite3 failed (%1): %2").arg(r.Rc).arg(QString::fromUtf8(r.Err));
  // Empty when sqlite3 suggests no index.
  return r.Output();
}

// Counts the indexes named with the FKX_ prefix. The underscore is a LIKE wildcard, so it is
// escaped to match only a literal underscore; the same escape appears in OtherSchema and in the
// drop query.
const QString CountForeignKeyIndexes =
    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'FKX\\_%' ESCAPE '\\';");

// Everything in the file's schema but the foreign-key indexes.
QString OtherSchema(const QString &AFile)
{
  // Ordered by name, so that two calls on an unchanged schema give identical text to compare.
  return Sqlite3(AFile, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                       "WHERE name NOT LIKE 'FKX\\_%' ESCAPE '\\' ORDER BY name;"));
}

// Connection string for the file provider, as the data module's Connect expects it.
QString ConnectionString(const QString &AFile)
{
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  return C.SaveToString(false);
}

// The three ways a file comes to be, one data row each.
enum TRoute { rtCreated, rtUpgraded, rtOpened };

} // namespace

class ForeignKeyIndexes : public QObject
{
  Q_OBJECT

  TsqlxFile FSchema;

private Q_SLOTS:
  // The schema is loaded once and shared by all tests; both CreateFile and Upgrade take it.
  void initTestCase() { QVERIFY(TCalcDatabase::LoadSchema(FSchema)); }

  void NothingLeftToIndex_data()
  {
    QTest::addColumn<int>("route");
    QTest::newRow("new database") << int(rtCreated);
    QTest::newRow("version 21 upgraded") << int(rtUpgraded);
    QTest::newRow("version 22 without them, opened") << int(rtOpened);
  }

  void NothingLeftToIndex()
  {
    QFETCH(int, route);
    const QString File = NewFile(QStringLiteral("lint.tcdb"));
    QString Error;
    // Running lint before the upgrade proves that the version-21 file really lacks all
    // UnindexedForeignKeys indexes, so the final lint check shows the upgrade added them.
    if (route == rtUpgraded) {
      QVERIFY(!DatabaseTest::Version21File(File).isEmpty());
      QCOMPARE(Lint(File).count(QStringLiteral("CREATE INDEX")), UnindexedForeignKeys);
      TSQLiteConnection DB;
      QVERIFY(DB.Open(File));
      QCOMPARE(TCalcDatabase::Upgrade(DB, FSchema, 21, 22, Error), int(TCalcDatabase::urOK));
      QVERIFY2(Error.isEmpty(), qPrintable(Error));
    } else {
      // The created and opened routes both start from a freshly created version-22 file.
      QCOMPARE(TCalcDatabase::CreateFile(File, FSchema, Error), int(TCalcDatabase::crOK));
    }
    if (route == rtOpened) {
      // A version-22 file as it was before the indexes: sqlite3 drops them.
      const QString Drops = Sqlite3(File, QStringLiteral("SELECT 'DROP INDEX ' || quote(name) || ';' FROM sqlite_master "
                                                         "WHERE type = 'index' AND name LIKE 'FKX\\_%' ESCAPE '\\';"));
      // The generated DROP statements and the count run in one script, so the count sees the state
      // after the drops.
      QCOMPARE(Sqlite3(File, Drops + CountForeignKeyIndexes), QStringLiteral("0"));
      // Dropping exactly the FKX_ indexes brings back exactly the same number of suggestions,
      // tying those indexes to the gap.
      QCOMPARE(Lint(File).count(QStringLiteral("CREATE INDEX")), UnindexedForeignKeys);
      // Snapshot of the schema without FKX_ indexes, used to prove that connecting adds only those
      // indexes.
      const QString Before = OtherSchema(File);
      TbfwSQLiteDataModule Data;
      Data.SetDatabaseStructure(dsTraloCalculation);
      Data.SetSilentProgress(true);
      // Connecting with the calculation structure is what has to restore the missing indexes here.
      QVERIFY2(Data.Connect(ConnectionString(File)), qPrintable(Data.LastErrorMsg()));
      Data.Disconnect();
      // Nothing else changes, the version neither.
      QCOMPARE(OtherSchema(File), Before);
      QCOMPARE(Sqlite3(File, QStringLiteral("SELECT fiiDBVersion FROM pmxFileInfo;")), QStringLiteral("22"));
    }
    // All routes end with these checks. There are no lint suggestions, and there are exactly
    // UnindexedForeignKeys FKX_ indexes, so there is one per gap and none extra. The integrity
    // check says ok, and the foreign-key check prints nothing, so the whole output is just "ok".
    QCOMPARE(Lint(File), QString());
    QCOMPARE(Sqlite3(File, CountForeignKeyIndexes), QString::number(UnindexedForeignKeys));
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;")), QStringLiteral("ok"));
  }

  // A rebuilt table gets its foreign-key indexes again.
  void RebuildKeepsThem()
  {
    const QString File = NewFile(QStringLiteral("rebuild.tcdb"));
    QString Error;
    QCOMPARE(TCalcDatabase::CreateFile(File, FSchema, Error), int(TCalcDatabase::crOK));
    // Names of the indexes made by CREATE INDEX (origin 'c'), sorted and joined with spaces; three
    // of them carry the FKX_ prefix.
    const QString Names = QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM "
                                         "pragma_index_list('tObjektVertragRaumZusatz') WHERE origin = 'c' ORDER BY name);");
    const QString Before = Sqlite3(File, Names);
    QCOMPARE(Before.count(QStringLiteral("FKX_")), 3);
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    TsqlxTable Alter;
    Alter.Name = QStringLiteral("tObjektVertragRaumZusatz");
    // Altering the table to drop column orzEinheit.
    Alter.DDLAction = daAlter;
    TsqlxColumn &Drop = Alter.Columns.Add();
    Drop.Name = QStringLiteral("orzEinheit");
    Drop.DDLAction = daDrop;
    // This must need a rebuild; otherwise the test would exercise a plain ALTER and not the
    // rebuild path it is meant to cover.
    QVERIFY(TsqlxDocumenterSQLite::NeedsRebuild(Alter));
    TsqlxDocumenterSQLite Writer;
    Writer.Database = &DB;
    QVERIFY2(DB.Execute(Writer.GetSQL(Alter)), qPrintable(DB.LastErrorMsg()));
    DB.Close();
    // The column is gone, so the rebuild really ran.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT count(*) FROM pragma_table_info('tObjektVertragRaumZusatz') "
                                          "WHERE name = 'orzEinheit';")),
             QStringLiteral("0"));
    // The same index names as before, so the rebuild recreated every index.
    QCOMPARE(Sqlite3(File, Names), Before);
    QCOMPARE(Lint(File), QString());
  }

  void DeletingAContractRemovesExactlyItsRows()
  {
    TsqlxTables Tables;
    FSchema.ReadTables(Tables);
    // The tables CascadingFrom reports for a deleted contract; the count of 20 pins that set down.
    const QStringList Dependent = DatabaseTest::CascadingFrom(Tables, QStringLiteral("tObjektVertrag"));
    QCOMPARE(Dependent.size(), 20);

    // Two contracts: one row in each of those tables per contract, keyed by
    // the contract's number, parents before children.
    const QString File = NewFile(QStringLiteral("cascade.tcdb"));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    Data.SetSilentProgress(true);
    QCOMPARE(Data.CreateDatabaseLocal(File), 0);
    QVERIFY2(Data.Connect(ConnectionString(File)), qPrintable(Data.LastErrorMsg()));
    // A single site row with ID 1, which is also the value every other required column gets below.
    QStringList Script{QStringLiteral("INSERT INTO tObjekt (OBJEKTID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                                      "FkSachbearbeiter, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) "
                                      "VALUES (1, 0, 1, 0, 0, 0, 0, 0, 0, 0);")};
    QStringList KeyOf; // per dependent table: its first key column
    // Each contract's rows are built in sweeps over the dependent tables. A table is written once
    // all the dependent tables it refers to are done; a reference to itself does not block it.
    // Sweeps repeat until every table is done.
    for (int Contract = 1; Contract <= 2; ++Contract) {
      QStringList Done;
      while (Done.size() < Dependent.size()) {
        const qsizetype Before = Done.size();
        for (const QString &Name : Dependent) {
          const TsqlxTable *T = Tables.Find(Name);
          if (Done.contains(Name))
            continue;
          QSet<QString> Refs; // columns (lower case) that refer to a dependent table
          bool Ready = true;
          for (const auto &R : T->RelationShips)
            if (Dependent.contains(R->RefTable, Qt::CaseInsensitive)) {
              Refs.insert(R->Columns.toLower());
              // A self-reference counts in Refs but does not hold the table back.
              if (!Done.contains(R->RefTable, Qt::CaseInsensitive) && R->RefTable.compare(Name, Qt::CaseInsensitive) != 0)
                Ready = false;
            }
          if (!Ready)
            continue;
          // Primary-key columns, lower-cased to match the column test below.
          const QStringList Keys = sqlxSplitColumns(T->Indexes.PrimaryKey()->FieldNames.toLower());
          // Recorded on the first pass only, so each table appears once, as "name|first key
          // column".
          if (Contract == 1)
            KeyOf << QStringLiteral("%1|%2").arg(Name, Keys.first());
          QStringList Cols, Vals;
          for (const auto &C : T->Columns) {
            const QString Lower = C->Name.toLower();
            // Key and reference columns get the contract number, other required columns get 1. So
            // for contract 2, a row's key is 2 and its references point at contract 2's rows,
            // which keeps the two contracts' rows apart.
            if (Refs.contains(Lower) || Keys.contains(Lower) || C->Required) {
              Cols << QuoteNameSQLite(C->Name);
              Vals << QString::number(Refs.contains(Lower) || Keys.contains(Lower) ? Contract : 1);
            }
          }
          Script << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                        .arg(QuoteNameSQLite(Name), Cols.join(QLatin1Char(',')), Vals.join(QLatin1Char(',')));
          Done << Name;
        }
        // A sweep that writes nothing means no table left is ready, which would otherwise loop
        // forever.
        QVERIFY2(Done.size() > Before, "references in a circle");
      }
    }
    // One transaction for the whole script, so a failing insert leaves no partial data behind.
    QVERIFY2(Data.RunInTransaction([&] { return Data.RunCommand(Script.join(QLatin1Char('\n'))); }),
             qPrintable(Data.LastErrorMsg()));

    // Per table: rows, smallest and largest key.
    QStringList Query, Others;
    for (const QString &Entry : KeyOf) {
      const QStringList Parts = Entry.split(QLatin1Char('|'));
      Query << QStringLiteral("SELECT %1, count(*), min(%2), max(%2) FROM %3;")
                   .arg(QuoteLiteral(Parts[0]), QuoteNameSQLite(Parts[1]), QuoteNameSQLite(Parts[0]));
    }
    // Every table outside the dependent set, by row count only; deleting the contract must not
    // touch them.
    for (const auto &T : Tables)
      if (!Dependent.contains(T->Name))
        Others << QStringLiteral("SELECT %1, count(*) FROM %2;").arg(QuoteLiteral(T->Name), QuoteNameSQLite(T->Name));
    const QString OthersBefore = Sqlite3(File, Others.join(QLatin1Char('\n')));
    QString Expected;
    // Before the delete, each dependent table holds two rows with keys 1 to 2, as "name|2|1|2".
    for (const QString &Entry : KeyOf)
      Expected += Entry.section(QLatin1Char('|'), 0, 0) + QStringLiteral("|2|1|2\n");
    QCOMPARE(Sqlite3(File, Query.join(QLatin1Char('\n'))), Expected.trimmed());

    // SQLite matches identifiers without regard to case, so the mixed-case column name finds
    // OBJEKTVERTRAGID.
    QVERIFY2(Data.RunCommand(QStringLiteral("DELETE FROM tObjektVertrag WHERE OBJEkTVERTRAGID = ?"), {1}),
             qPrintable(Data.LastErrorMsg()));
    Data.Disconnect();
    // After the delete, each dependent table holds one row whose only key is 2: contract 2's rows
    // survive, contract 1's are gone.
    QCOMPARE(Sqlite3(File, Query.join(QLatin1Char('\n'))), Expected.trimmed().replace(QStringLiteral("|2|1|2"),
                                                                                       QStringLiteral("|1|2|2")));
    QCOMPARE(Sqlite3(File, Others.join(QLatin1Char('\n'))), OthersBefore);
    // No reference is left pointing at a deleted row.
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }
};

TRALO_TEST(ForeignKeyIndexes)
#include "tst_ForeignKeyIndexes.moc"
