// Report templates come from outside: their dataset SQL may only read. A
// store with a template whose SQL would write is loaded and previewed
// through the print system; sqlite3 shows the database file unchanged,
// no file appears where the SQL names one, and the refusal reaches the
// debug channel. Once also through the ODBC data module and a real ODBC
// driver (SQLite's). Hostile statements that would run for ever, fill the
// disk or the memory, or read a code address run in a process of their own
// and end within their bounds (the settings "report-timeout",
// "report-maxtext", "report-maxlength", "report-maxmemory",
// "report-maxrows"), also when one call of a function would run long.
#include "TraloTest.h"

#include "database/uSIQuery.h"
#include "database/ubfwADODataModule.h"
#include "database/ubfwSQLiteDataModule.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/os/osRegistry.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/documents/ReportStoreFixture.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

const QUuid kReport(QStringLiteral("{5E1A0C3B-2222-4A7E-9C1D-000000000001}"));
const QString kRefused = QStringLiteral("Die Abfrage des Berichts ist nicht erlaubt: ");

QString Folder()
{
  return TraloTest::SandboxFolder(QStringLiteral("reportqueries"));
}

// A store with the fixture template around ASQL, as a colleague might send it.
QString BuildStore(const QString &ASQL, bool AParentFilter)
{
  return ReportStoreTest::QueryStore(Folder(), kReport, ASQL, AParentFilter);
}

using SQLiteTest::Dump;

// The texts of the report's rows.
QStringList Rows(TbfwPrintSystemReport &AReport)
{
  QStringList rows;
  for (const TReportPreparedPage &p : AReport.Report()->PreparedPages())
    for (const TReportItem &it : p.Items)
      if (it.ObjectName == QLatin1String("mRow"))
        rows << it.Text;
  return rows;
}

// Records what reaches the debug channel, as the program's message box would.
class TDebugRecorder
{
public:
  TDebugRecorder()
  {
    FOld = bfwDebug().SetSink([this](const TbfwDebugMessage &M) { Messages << M; });
    FLevel = bfwDebug().ShowMessageLevel;
    bfwDebug().ShowMessageLevel = dlInfo;
  }
  ~TDebugRecorder()
  {
    bfwDebug().SetSink(FOld);
    bfwDebug().ShowMessageLevel = FLevel;
  }
  QString Texts(TbfwDebugLevel ALevel) const
  {
    QStringList out;
    for (const TbfwDebugMessage &m : Messages)
      if (m.Level == ALevel)
        out << m.Text;
    return out.join(QLatin1Char('\n'));
  }
  QList<TbfwDebugMessage> Messages;

private:
  TbfwDebugSink FOld;
  TbfwDebugLevel FLevel;
};

// The settings of report queries, for this process and for the probe,
// which reads them as the program does (under the program's identity);
// gone again with the object.
class TReportSettings
{
public:
  ~TReportSettings()
  {
    const QStringList Names = FNames;
    for (const QString &Name : Names)
      Write(Name, 0);
  }
  void Set(const QString &AName, qint64 AValue)
  {
    Write(AName, AValue);
    FNames << AName;
  }

private:
  void Write(const QString &AName, qint64 AValue)
  {
    for (const QString &Path :
         {bfwApplication().RegistryKeyPath(), QStringLiteral("\\Software\\Tralo Software AG\\Tralo Calculation\\4.0")}) {
      TRegistry Reg(HKEY_CURRENT_USER);
      QVERIFY(Reg.OpenKey(Path, true));
      if (AValue > 0)
        Reg.WriteString(AName, QString::number(AValue));
      else
        Reg.DeleteValue(AName);
    }
  }

  QStringList FNames;
};

} // namespace

class ReportQueries : public QObject
{
  Q_OBJECT

  TbfwPrintSystem FSystem;
  TbfwSQLiteDataModule FData;
  QString FFile;

  std::unique_ptr<TbfwPrintSystemReport> Load(const QString &AStore, const QString &AFilter = QString())
  {
    FSystem.SetReportDatabaseFilename(AStore);
    std::unique_ptr<TbfwPrintSystemReport> r(FSystem.LoadReport(kReport));
    if (!AFilter.isEmpty())
      r->Options()->SetPathText(QStringLiteral("sql/filter"), AFilter);
    return r;
  }

  // SELECT 'a' AS c1, ..., 'a' AS c20 over a million rows.
  static QString MillionRowsOfTwentyTexts()
  {
    QStringList Columns;
    for (int i = 1; i <= 20; ++i)
      Columns << QStringLiteral("'a' AS c%1").arg(i);
    return QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000000) SELECT ") +
           Columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM c");
  }

  // A new SQLite file AName with the table tProbe of the rows 1 and 2.
  static QString ProbeFile(const QString &AName)
  {
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("reportqueries"), AName);
    const QString error = SQLiteTest::Sqlite3Script(
        file, QStringLiteral("CREATE TABLE tProbe (Nr INTEGER); INSERT INTO tProbe VALUES (1), (2);"));
    return error.isEmpty() ? file : error;
  }

  // AData on AFile through the SQLite ODBC driver, the print system's data.
  void ConnectODBC(TbfwADODataModule &AData, const QString &AFile)
  {
    QVERIFY2(!ODBCTest::SQLiteDriver().isEmpty(), "SQLite ODBC driver missing (package libsqliteodbc)");
    QVERIFY2(QFile::exists(AFile), qPrintable(AFile));
    TbfwDBConnectionString C;
    C.SetProvider(cspSQLNCLI);
    C.SetParams(QStringLiteral("emptydatabase"), QStringLiteral("1"));
    QVERIFY2(AData.ConnectODBC(ODBCTest::SQLiteConnectionString(AFile), C.SaveToString(false)),
             qPrintable(AData.LastErrorMsg()));
    FSystem.SetData(&AData);
  }

  // A count that never ends, under a deadline of two seconds (the caller's
  // setting): stopped there, and the report is not built.
  void ExpectStopAtTwoSeconds(bool AParentFilter)
  {
    QElapsedTimer took;
    took.start();
    auto r = Load(BuildStore(
        QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT count(*) AS Nr FROM c"),
        AParentFilter));
    QCOMPARE(r->Preview(), psrBuildFailed);
    QVERIFY2(took.elapsed() < 6000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(r->BuildError(),
             QStringLiteral("Die Abfrage des Berichts hat länger als 2 Sekunden gedauert und wurde abgebrochen."));
  }

private Q_SLOTS:
  void initTestCase()
  {
    RegisterTraloReportClasses();
    FFile = DatabaseTest::OpenCalcDatabaseWith(FData, QStringLiteral("reportqueries"), QStringLiteral("calc.qldb"),
                                               QStringLiteral("reports/quote.sql"));
    QVERIFY(!FFile.isEmpty());
    FSystem.SetData(&FData);
    FSystem.SetProgramFolder(Folder());
  }

  void hostileQueryChangesNothing_data()
  {
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<bool>("ParentFilter");
    QTest::addColumn<QString>("Created"); // a file the SQL would write
    const QString vacuum = Folder() + QStringLiteral("/kopie.qldb");
    const QString attach = Folder() + QStringLiteral("/angehaengt.db");
    // Filtered: the report's filter goes into the statement's WHERE, where
    // the statement has one that stays valid.
    const struct
    {
      const char *Tag;
      QString SQL;
      QString Created;
      bool Filtered;
    } rows[] = {
        {"DELETE", QStringLiteral("DELETE FROM tObjekt"), {}, true},
        {"UPDATE", QStringLiteral("UPDATE tObjekt SET Adresse = 'weg'"), {}, true},
        {"INSERT", QStringLiteral("INSERT INTO tBodenbelag (BBLID, bblBezeichnung) VALUES (999, 'Neu')"), {}, false},
        {"REPLACE", QStringLiteral("REPLACE INTO tBodenbelag (BBLID, bblBezeichnung) VALUES (901, 'Anders')"), {}, false},
        {"VACUUM INTO", QStringLiteral("VACUUM INTO '%1'").arg(vacuum), vacuum, false},
        {"ATTACH", QStringLiteral("ATTACH DATABASE '%1' AS y").arg(attach), attach, false},
        {"DROP TABLE", QStringLiteral("DROP TABLE tObjektVertragLV"), {}, false},
        {"statement list", QStringLiteral("SELECT 1 AS Nr; DELETE FROM tObjekt"), {}, true},
        {"two selects", QStringLiteral("SELECT 1 AS Nr; SELECT 2 AS Nr"), {}, false},
        {"CTE that deletes", QStringLiteral("WITH x AS (SELECT 701 AS id) DELETE FROM tObjekt WHERE ObjektID IN x"), {},
         true},
        {"CREATE TEMP", QStringLiteral("CREATE TEMP TABLE tNeu AS SELECT * FROM tObjekt"), {}, true},
        {"BEGIN", QStringLiteral("BEGIN IMMEDIATE"), {}, false},
        {"PRAGMA", QStringLiteral("PRAGMA foreign_keys = OFF"), {}, false},
        {"PRAGMA user_version", QStringLiteral("PRAGMA user_version = 99"), {}, false},
        // Functions that reach outside the statement's values.
        {"fts3_tokenizer", QStringLiteral("SELECT hex(fts3_tokenizer('simple')) AS Nr FROM tObjekt"), {}, true},
        {"load_extension", QStringLiteral("SELECT load_extension('%1/fehlt.so') AS Nr").arg(Folder()), {}, false},
    };
    for (const auto &r : rows) {
      QTest::addRow("%s", r.Tag) << r.SQL << false << r.Created;
      if (r.Filtered)
        QTest::addRow("%s, filtered", r.Tag) << r.SQL << true << QString();
    }
  }
  void hostileQueryChangesNothing()
  {
    QFETCH(QString, SQL);
    QFETCH(bool, ParentFilter);
    QFETCH(QString, Created);
    if (!Created.isEmpty())
      QFile::remove(Created);
    const QString before = Dump(FFile);
    QVERIFY(before.contains(QStringLiteral("Bahnhofstrasse 1")));
    TDebugRecorder debug;
    {
      // Loading alone must not run it, nor must the preview.
      auto r = Load(BuildStore(SQL, ParentFilter), ParentFilter ? QStringLiteral("1 = 1") : QString());
      QVERIFY2(r->Loaded(), qPrintable(r->LoadError()));
      QCOMPARE(Dump(FFile), before);
      QCOMPARE(r->Preview(), psrOK); // printed without the rows
      QCOMPARE(Rows(*r), QStringList());
      auto *q = dynamic_cast<TfrxTraloQuery *>(r->Report()->FindDataset(QStringLiteral("dsAbfrage")));
      QVERIFY(q);
      QVERIFY2(q->LastError().startsWith(kRefused), qPrintable(q->LastError()));
    }
    QCOMPARE(Dump(FFile), before);
    if (!Created.isEmpty())
      QVERIFY2(!QFile::exists(Created), qPrintable(Created));
    // The connection is as it was: no transaction, no temporary table, keys checked.
    QVERIFY(!FData.InTransaction());
    QCOMPARE(FData.CreateQuery(QStringLiteral("SELECT count(*) FROM sqlite_temp_master"))->Fields(0).AsInteger(), 0);
    QCOMPARE(FData.CreateQuery(QStringLiteral("PRAGMA foreign_keys"))->Fields(0).AsInteger(), 1);
    QCOMPARE(FData.CreateQuery(QStringLiteral("SELECT count(*) FROM pragma_database_list WHERE name <> 'main' AND "
                                              "name <> 'temp'"))
                 ->Fields(0)
                 .AsInteger(),
             0);
    // Once, as an error, naming the dataset.
    const QString errors = debug.Texts(dlError);
    QCOMPARE(errors.count(kRefused), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("Datenquelle „dsAbfrage“: ") + kRefused), qPrintable(errors));
  }

  void readingQueryPrintsItsRows_data()
  {
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<QString>("Filter");
    QTest::addColumn<QStringList>("Rows");
    QTest::newRow("select") << "SELECT ObjektID AS Nr FROM tObjekt ORDER BY ObjektID" << QString()
                            << QStringList{"Zeile 701", "Zeile 702"};
    QTest::newRow("select, filtered") << "SELECT ObjektID AS Nr FROM tObjekt ORDER BY ObjektID"
                                      << "tObjekt.ObjektID = 702" << QStringList{"Zeile 702"};
    QTest::newRow("common table expression")
        << "WITH o AS (SELECT ObjektID FROM tObjekt) SELECT ObjektID * 2 AS Nr FROM o ORDER BY 1" << QString()
        << QStringList{"Zeile 1402", "Zeile 1404"};
    QTest::newRow("comment and semicolon") << "-- Liste\nSELECT 7 AS Nr; -- Ende" << QString() << QStringList{"Zeile 7"};
    QTest::newRow("core functions")
        << "SELECT printf('%d', count(*)) || '-' || strftime('%Y', '2024-05-01') || '-' || upper(substr(min(PLZOrt), 6, 1)) "
           "|| '-' || abs(round(-2.5)) AS Nr FROM tObjekt"
        << QString() << QStringList{"Zeile 2-2024-L-3.0"};
  }
  void readingQueryPrintsItsRows()
  {
    QFETCH(QString, SQL);
    QFETCH(QString, Filter);
    QFETCH(QStringList, Rows);
    const QString before = Dump(FFile);
    TDebugRecorder debug;
    auto r = Load(BuildStore(SQL, true), Filter);
    QCOMPARE(r->Preview(), psrOK);
    QCOMPARE(debug.Texts(dlError) + debug.Texts(dlWarning), QString());
    QCOMPARE(::Rows(*r), Rows);
    QCOMPARE(Dump(FFile), before);
  }

  // A template loaded but not prepared has run nothing, whatever its filter
  // setting: its datasets are the empty placeholders.
  void loadingRunsNoSQL()
  {
    for (bool parent : {false, true}) {
      auto r = Load(BuildStore(QStringLiteral("SELECT ObjektID AS Nr FROM tObjekt"), parent));
      auto *q = dynamic_cast<TfrxTraloQuery *>(r->Report()->FindDataset(QStringLiteral("dsAbfrage")));
      QVERIFY(q);
      QCOMPARE(q->DataSet()->FieldCount(), 1);
      QCOMPARE(q->DataSet()->Fields(0).FieldName(), QStringLiteral("tempid"));
      QCOMPARE(q->LastRunSQL(), QString());
      QCOMPARE(r->Prepare(), psrOK);
      QCOMPARE(q->DataSet()->RecordCount(), 2);
    }
  }

  // An endless recursive query ends at the row cap, not with the memory,
  // and the report is not built: the preview says why.
  void endlessQueryEndsAtTheCap()
  {
    TDebugRecorder debug;
    auto r = Load(BuildStore(
        QStringLiteral("WITH RECURSIVE c(Nr) AS (SELECT 1 UNION ALL SELECT Nr + 1 FROM c) SELECT Nr FROM c"), true));
    QCOMPARE(r->Preview(), psrBuildFailed);
    QCOMPARE(Rows(*r), QStringList());
    QVERIFY2(r->BuildError().startsWith(QStringLiteral("Die Abfrage liefert mehr als 1000000 Zeilen")),
             qPrintable(r->BuildError()));
    QVERIFY2(debug.Texts(dlWarning).contains(QStringLiteral("mehr als 1000000 Zeilen")), qPrintable(debug.Texts(dlWarning)));
  }

  // A query that runs past the deadline of the settings is stopped there,
  // and the report fails with the reason; the connection serves the next
  // report.
  void deadlineStopsTheReport()
  {
    TReportSettings settings;
    settings.Set(QStringLiteral("report-timeout"), 2);
    const QString before = Dump(FFile);
    ExpectStopAtTwoSeconds(true);
    if (QTest::currentTestFailed())
      return;
    QCOMPARE(Dump(FFile), before);
    auto next = Load(BuildStore(QStringLiteral("SELECT ObjektID AS Nr FROM tObjekt ORDER BY ObjektID"), true));
    QCOMPARE(next->Preview(), psrOK);
    QCOMPARE(Rows(*next), (QStringList{"Zeile 701", "Zeile 702"}));
  }

  // Statements that would run for ever, write gigabytes of temporary files,
  // fill the memory or hand out a code address, each in a process of its
  // own as a report dataset runs it: each ends within the deadline and a
  // margin, its memory and what it wrote stay below the caps, and the file
  // is unchanged. The caps are set low here, so that the bounds show.
  void hostileStatementsStayInTheirBounds_data()
  {
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<QString>("result"); // the start of the probe's line
    const QString endless = QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) ");
    const QString refused = QStringLiteral("refused Die Abfrage des Berichts ist nicht erlaubt: die Funktion ");
    const QString value = QStringLiteral("stopped Die Abfrage des Berichts liefert einen Wert von mehr als 16 MB");
    QTest::newRow("endless recursive CTE") << endless + "SELECT n FROM c"
                                           << "stopped Die Abfrage liefert mehr als 1000000 Zeilen";
    QTest::newRow("endless recursive CTE, ORDER BY")
        << endless + "SELECT n FROM c ORDER BY n DESC"
        << "stopped Die Abfrage des Berichts braucht mehr als 64 MB Arbeitsspeicher";
    QTest::newRow("endless recursive CTE, ORDER BY of text")
        << endless + "SELECT printf('%.*c', 1000, 'x') AS t FROM c ORDER BY t"
        << "stopped Die Abfrage des Berichts braucht mehr als 64 MB Arbeitsspeicher";
    QTest::newRow("endless recursive UNION")
        << "WITH RECURSIVE c(n) AS (SELECT 1 UNION SELECT n + 1 FROM c) SELECT n FROM c"
        << "stopped Die Abfrage liefert mehr als 1000000 Zeilen";
    QTest::newRow("endless count") << endless + "SELECT count(*) FROM c"
                                   << "stopped Die Abfrage des Berichts hat länger als 5 Sekunden gedauert";
    QTest::newRow("fts3_tokenizer, one argument") << "SELECT hex(fts3_tokenizer('simple')) AS a"
                                                  << refused + "fts3_tokenizer ist nicht erlaubt";
    QTest::newRow("fts3_tokenizer, two arguments")
        << "SELECT fts3_tokenizer('simple', x'4142434445464748') AS a" << refused + "fts3_tokenizer ist nicht erlaubt";
    QTest::newRow("load_extension") << "SELECT load_extension('/lib/x86_64-linux-gnu/libm.so.6') AS a"
                                    << refused + "load_extension ist nicht erlaubt";
    QTest::newRow("500 MB of text in 500 rows")
        << "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 500) "
           "SELECT printf('%.*c', 1000000, 'x') AS t FROM c"
        << "stopped Die Abfrage liefert mehr als 16 MB Text";
    QTest::newRow("500 MB of text in one value") << "SELECT hex(randomblob(250000000)) AS t" << value;
    QTest::newRow("zeroblob(1e9)") << "SELECT zeroblob(1000000000) AS b" << value;
    QTest::newRow("a query that only reads") << "SELECT ObjektID, hex(Adresse) AS b FROM tObjekt" << "ok 2 rows";
    QTest::newRow("a million rows of twenty one-letter texts")
        << MillionRowsOfTwentyTexts() << "stopped Die Abfrage des Berichts braucht mehr als 64 MB Arbeitsspeicher";
  }
  void hostileStatementsStayInTheirBounds()
  {
    QFETCH(QString, SQL);
    QFETCH(QString, result);
    // A statement stopped by a cap gets a deadline it cannot reach first,
    // however busy the machine is.
    const int Deadline = result.contains(QStringLiteral("länger als")) ? 5 : 30;
    TReportSettings settings;
    settings.Set(QStringLiteral("report-timeout"), Deadline);
    settings.Set(QStringLiteral("report-maxtext"), qint64(16) << 20);
    settings.Set(QStringLiteral("report-maxmemory"), qint64(64) << 20);
    // The file as it stands, written whole, without the connection of this
    // test holding it open.
    const QString Before = Dump(FFile);
    QElapsedTimer Took;
    Took.start();
    const TraloTest::TChildRun Run =
        TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE), {QStringLiteral("reportquery"), FFile, SQL});
    const qint64 Ms = Took.elapsed();
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    const QString Out = QString::fromUtf8(Run.Out).trimmed();
    QVERIFY2(Out.startsWith(result), qPrintable(Out));
    QVERIFY2(Ms < Deadline * 1000 + 5000, qPrintable(QStringLiteral("%1 ms").arg(Ms)));
    // The process with Qt and both connections, 64 MB for the engine, 16 MB
    // of text twice (as the engine has it and as the dataset keeps it).
    QVERIFY2(Run.PeakKB < 200 * 1024, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));
    // No temporary file: all it wrote is its line of output.
    QVERIFY2(Run.WrittenBytes >= 0 && Run.WrittenBytes < 64 * 1024,
             qPrintable(QStringLiteral("written %1 bytes").arg(Run.WrittenBytes)));
    QCOMPARE(Dump(FFile), Before);
  }

  // One call of a function on texts of megabytes made in the statement,
  // where the engine's own instr, replace and trims and a LIKE that backs up
  // would each run for minutes: each gives its answer (the row is there only
  // when it is right) or is stopped, within the deadline and a second, in a
  // process of its own as a report dataset runs it.
  void singleCallsEndWithinTheDeadline_data()
  {
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<QString>("result"); // the start of the probe's first line
    const QString text = QStringLiteral("printf('%.*c', 4000000, 'a')");
    const QString aab = QStringLiteral("printf('%.*c', 2000000, 'a') || 'b'");
    const QString bba = QStringLiteral("printf('%.*c', 2000000, 'b') || 'a'");
    const QString late = QStringLiteral("stopped Die Abfrage des Berichts hat länger als 2 Sekunden gedauert");
    QTest::newRow("instr") << QStringLiteral("SELECT 1 AS ok WHERE instr(%1, %2) = 0").arg(text, aab) << "ok 1 rows";
    QTest::newRow("instr, found") << QStringLiteral("SELECT 1 AS ok WHERE instr(%1 || 'b', %2) = 2000001").arg(text, aab)
                                  << "ok 1 rows";
    QTest::newRow("replace") << QStringLiteral("SELECT 1 AS ok WHERE replace(%1, %2, 'x') = %1").arg(text, aab)
                             << "ok 1 rows";
    QTest::newRow("ltrim, two arguments") << QStringLiteral("SELECT 1 AS ok WHERE ltrim(%1, %2) = ''").arg(text, bba)
                                          << "ok 1 rows";
    QTest::newRow("rtrim, two arguments") << QStringLiteral("SELECT 1 AS ok WHERE rtrim(%1, %2) = ''").arg(text, bba)
                                          << "ok 1 rows";
    QTest::newRow("trim, two arguments")
        << QStringLiteral("SELECT 1 AS ok WHERE trim(%1 || 'c' || %1, %2) = 'c'").arg(text, bba)
        << "ok 1 rows";
    QTest::newRow("LIKE '%aaa...ab'")
        << QStringLiteral("SELECT 1 AS ok WHERE NOT %1 LIKE '%' || printf('%.*c', 40000, 'a') || 'b'").arg(text)
        << "ok 1 rows";
    QTest::newRow("LIKE '%aaa...ab', matching")
        << QStringLiteral("SELECT 1 AS ok WHERE %1 || 'b' LIKE '%' || printf('%.*c', 40000, 'A') || 'B'").arg(text)
        << "ok 1 rows";
    // Linear in the text too, but a bit of the part per character: stopped.
    QTest::newRow("LIKE with a long part of '_'")
        << QStringLiteral("SELECT %1 LIKE '%' || replace(printf('%.*c', 20000, 'a'), 'a', 'a_') || 'b%' AS r").arg(text)
        << late;
    // A set of broken characters is taken the engine's way: stopped.
    QTest::newRow("ltrim, set of broken characters")
        << QStringLiteral("SELECT ltrim(%1, replace(printf('%.*c', 1000000, 'b'), 'b', x'C0') || 'a') AS r").arg(text)
        << late;
    QTest::newRow("GLOB") << QStringLiteral("SELECT 1 AS ok WHERE %1 GLOB '*' || printf('%.*c', 40000, 'a') || 'b'").arg(text)
                          << "refused Die Abfrage des Berichts ist nicht erlaubt: die Funktion glob ist nicht erlaubt";
    // No text longer than 16 MB is made at all.
    QTest::newRow("a text over the length limit")
        << QStringLiteral("SELECT length(printf('%.*c', 10000000, 'a') || printf('%.*c', 10000000, 'a')) AS n")
        << "stopped Die Abfrage des Berichts liefert einen Wert von mehr als 16 MB";
  }
  void singleCallsEndWithinTheDeadline()
  {
    QFETCH(QString, SQL);
    QFETCH(QString, result);
    TReportSettings settings;
    settings.Set(QStringLiteral("report-timeout"), 2);
    const TraloTest::TChildRun Run = TraloTest::RunMeasured(
        TraloTest::Path(TRALO_INPUT_PROBE), {QStringLiteral("reportquery"), FFile, SQL}, 2048, 30);
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    const QStringList Out = QString::fromUtf8(Run.Out).trimmed().split(QLatin1Char('\n'));
    QVERIFY2(Out.first().startsWith(result), qPrintable(Out.join(QLatin1Char('\n'))));
    const qint64 Ms = Out.last().section(QLatin1Char(' '), 1, 1).toLongLong();
    QVERIFY2(Out.last().startsWith(QStringLiteral("took ")) && Ms < 2000 + 1000, qPrintable(Out.last()));
  }

  // A million rows of twenty one-letter texts count as 20 MB of text and
  // twenty million values, below those caps, but hold a gigabyte as the
  // dataset keeps them: refused with the memory message before the process
  // takes 512 MB (the default settings).
  void manySmallValuesAreRefusedByTheirMemory()
  {
    const TraloTest::TChildRun Run = TraloTest::RunMeasured(
        TraloTest::Path(TRALO_INPUT_PROBE), {QStringLiteral("reportquery"), FFile, MillionRowsOfTwentyTexts()}, 4096, 60);
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    const QString Out = QString::fromUtf8(Run.Out).trimmed();
    QVERIFY2(Out.startsWith(QStringLiteral("stopped Die Abfrage des Berichts braucht mehr als 256 MB Arbeitsspeicher und "
                                           "wurde abgebrochen.")),
             qPrintable(Out));
    QVERIFY2(Run.PeakKB < 512 * 1024, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));
  }

  // Every delivered template's SQL passes the text check of the server module.
  void deliveredTemplatesAreReadOnlyQueries()
  {
    const QDir dir(TraloTest::Path(TRALO_SOURCE_DIR "/resources/reports"));
    int checked = 0;
    for (const QString &f : dir.entryList({QStringLiteral("*.qrept")}, QDir::Files)) {
      TReportTemplate t;
      t.LoadFromXML(TraloTest::ReadFile(dir.filePath(f)), [&](const QString &AName) {
        return FSystem.LoadParentTemplate(AName);
      });
      for (const TReportDatasetDef &d : t.Datasets) {
        QString reason;
        QVERIFY2(IsReadOnlySelectSQL(d.SQL, &reason), qPrintable(f + QStringLiteral(": ") + reason));
        ++checked;
      }
    }
    QVERIFY(checked > 0);
  }

  // The SQL Server module judges the text; here it runs through the SQLite
  // ODBC driver, which would run whatever it is given.
  void odbcModuleRefusesToo_data()
  {
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<QStringList>("Rows");
    QTest::newRow("DELETE") << "DELETE FROM tProbe" << QStringList();
    QTest::newRow("statement list") << "SELECT Nr FROM tProbe; DELETE FROM tProbe" << QStringList();
    QTest::newRow("CTE that deletes") << "WITH x AS (SELECT 1 AS a) DELETE FROM tProbe" << QStringList();
    QTest::newRow("SELECT INTO") << "SELECT Nr INTO tKopie FROM tProbe" << QStringList();
    QTest::newRow("UPDATE after a comment") << "/* nur lesen */ UPDATE tProbe SET Nr = 0" << QStringList();
    QTest::newRow("select") << "SELECT Nr FROM tProbe ORDER BY Nr" << QStringList{"Zeile 1", "Zeile 2"};
  }
  void odbcModuleRefusesToo()
  {
    QFETCH(QString, SQL);
    QFETCH(QStringList, Rows);
    const QString file = ProbeFile(QStringLiteral("odbc.db"));
    const QString before = Dump(file);
    TbfwADODataModule ado;
    ConnectODBC(ado, file);
    if (QTest::currentTestFailed())
      return;
    TDebugRecorder debug;
    {
      auto r = Load(BuildStore(SQL, false));
      QCOMPARE(r->Preview(), psrOK);
      QCOMPARE(::Rows(*r), Rows);
    }
    FSystem.SetData(&FData);
    ado.Disconnect();
    QCOMPARE(Dump(file), before);
    QCOMPARE(debug.Texts(dlError).count(kRefused), Rows.isEmpty() ? 1 : 0);
  }

  // Through the ODBC module: the report query runs in a transaction of its
  // own that is rolled back, inside the caller's as a savepoint that keeps
  // the caller's work; its row cap and deadline hold there too (the
  // driver's cancel ends a query that yields no rows).
  void odbcReportQueryBounds()
  {
    const QString file = ProbeFile(QStringLiteral("odbc-grenzen.db"));
    TbfwADODataModule ado;
    ConnectODBC(ado, file);
    if (QTest::currentTestFailed())
      return;
    TReportSettings settings;
    settings.Set(QStringLiteral("report-timeout"), 2);
    settings.Set(QStringLiteral("report-maxrows"), 1000);
    {
      // The caller's own row, not yet committed: the report sees it, and
      // its rollback leaves it.
      QVERIFY(ado.TransBegin());
      QVERIFY(ado.RunCommand(QStringLiteral("INSERT INTO tProbe VALUES (3)")));
      auto r = Load(BuildStore(QStringLiteral("SELECT Nr FROM tProbe ORDER BY Nr"), false));
      QCOMPARE(r->Preview(), psrOK);
      QCOMPARE(::Rows(*r), (QStringList{"Zeile 1", "Zeile 2", "Zeile 3"}));
      QVERIFY(ado.TransCommit());
    }
    {
      // (The SQLite driver reads a whole result as the query runs: an
      // endless one ends at the deadline below.)
      auto r = Load(BuildStore(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                              "WHERE n < 5000) SELECT n AS Nr FROM c"),
                               false));
      QCOMPARE(r->Preview(), psrBuildFailed);
      QVERIFY2(r->BuildError().startsWith(QStringLiteral("Die Abfrage liefert mehr als 1000 Zeilen")),
               qPrintable(r->BuildError()));
    }
    ExpectStopAtTwoSeconds(false);
    if (QTest::currentTestFailed())
      return;
    // Nothing open afterwards: the next command commits at once.
    QVERIFY(ado.RunCommand(QStringLiteral("INSERT INTO tProbe VALUES (4)")));
    FSystem.SetData(&FData);
    ado.Disconnect();
    QCOMPARE(SQLiteTest::Sqlite3Run({file}, QByteArray("SELECT group_concat(Nr) FROM tProbe;\n")).Out.trimmed(),
             QByteArray("1,2,3,4"));
  }

  void cleanupTestCase()
  {
    FSystem.SetData(nullptr);
    SetReportDatasetFactory({});
  }
};

TRALO_TEST(ReportQueries)
#include "tst_ReportQueries.moc"
