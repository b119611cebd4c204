// Report templates come from outside: their dataset SQL may only read. A
// store with a template whose SQL would write is loaded and previewed
// through the print system; sqlite3 shows the database file unchanged,
// no file appears where the SQL names one, and the refusal reaches the
// debug channel. Once also through the ODBC data module and a real ODBC
// driver (SQLite's).
#include "TraloTest.h"

#include "database/uSIQuery.h"
#include "database/ubfwADODataModule.h"
#include "database/ubfwSQLiteDataModule.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwXMLDoc.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/documents/ReportStoreFixture.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"

#include <QDir>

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
  QString tpl = QString::fromUtf8(TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("reports/query-dataset.qrept"))));
  tpl.replace(QStringLiteral("@SQL@"), ASQL.toHtmlEscaped());
  tpl.replace(QStringLiteral("@PARENT@"), AParentFilter ? QStringLiteral("1") : QStringLiteral("0"));
  return ReportStoreTest::BuildStore(Folder(), QStringLiteral("store"), kReport, QStringLiteral("Abfrage"), tpl.toUtf8());
}

// The whole database as sqlite3 writes it out, with the header's user version.
QString Dump(const QString &AFile)
{
  const SQLiteTest::TSqlite3Run r = SQLiteTest::Sqlite3Run({AFile}, QByteArray(".dump\nPRAGMA user_version;\n"));
  return r.Rc == 0 && r.Err.isEmpty() ? QString::fromUtf8(r.Out)
                                      : QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(r.Err);
}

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

  // An endless recursive query ends at the row cap with an error, not with
  // the memory.
  void endlessQueryEndsAtTheCap()
  {
    TDebugRecorder debug;
    auto r = Load(BuildStore(
        QStringLiteral("WITH RECURSIVE c(Nr) AS (SELECT 1 UNION ALL SELECT Nr + 1 FROM c) SELECT Nr FROM c"), true));
    QCOMPARE(r->Preview(), psrOK);
    QCOMPARE(Rows(*r), QStringList());
    QVERIFY2(debug.Texts(dlWarning).contains(QStringLiteral("mehr als 1000000 Zeilen")), qPrintable(debug.Texts(dlWarning)));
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
    QVERIFY2(!ODBCTest::SQLiteDriver().isEmpty(), "SQLite ODBC driver missing (package libsqliteodbc)");
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("reportqueries"), QStringLiteral("odbc.db"));
    QCOMPARE(SQLiteTest::Sqlite3Script(file, QStringLiteral("CREATE TABLE tProbe (Nr INTEGER); "
                                                            "INSERT INTO tProbe VALUES (1), (2);")),
             QString());
    const QString before = Dump(file);
    TbfwADODataModule ado;
    TbfwDBConnectionString C;
    C.SetProvider(cspSQLNCLI);
    C.SetParams(QStringLiteral("emptydatabase"), QStringLiteral("1"));
    QVERIFY2(ado.ConnectODBC(ODBCTest::SQLiteConnectionString(file), C.SaveToString(false)),
             qPrintable(ado.LastErrorMsg()));
    FSystem.SetData(&ado);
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

  void cleanupTestCase()
  {
    FSystem.SetData(nullptr);
    SetReportDatasetFactory({});
  }
};

TRALO_TEST(ReportQueries)
#include "tst_ReportQueries.moc"
