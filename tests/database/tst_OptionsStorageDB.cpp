// Option values in tRegistry: in the per-user options file and over the
// table of an open calculation database; rows judged by the sqlite3 command.
#include "database/ubfwADODataModule.h"
#include "database/ubfwOptionsStorageDB.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwMessages.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Runs ASQL through the sqlite3 command on AFile and returns its output. Rows are separated by
// line breaks and fields by "|", and a null prints as NULL.
QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

// Every test here works below this sandbox folder.
QString Folder()
{
  return TraloTest::SandboxFolder(QStringLiteral("optionsdb"));
}

// A new calculation database in AFile, opened by AData.
bool ConnectNewDatabase(TbfwSQLiteDataModule &AData, const QString &AFile)
{
  // The old file is removed so CreateDatabaseLocal builds a new one. The result is true only if
  // creation returns 0 and the connection succeeds.
  QFile::remove(AFile);
  AData.SetDatabaseStructure(dsTraloCalculation);
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  return AData.CreateDatabaseLocal(AFile) == 0 && AData.Connect(C.SaveToString(false));
}

} // namespace

class OptionsStorageDB : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void FileStoreSetReadDelete()
  {
    // The neu folder is removed first, so the store must create the folder and the file itself.
    const QString F = Folder() + QStringLiteral("/neu/user.config");
    QDir(Folder() + QStringLiteral("/neu")).removeRecursively();
    {
      TbfwOptionsValuesDB Store(F);
      QVERIFY(Store.Table());
      // The new options file must give group and others neither read nor write permission.
      QCOMPARE(QFileInfo(F).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
               QFileDevice::Permissions());
      // Each setter writes its own row. regType is 1 for string, 2 for integer, 3 for float and 4
      // for boolean, and the value goes into the matching column. The boolean is stored in
      // regInteger as 1.
      Store.GetOption(2, 6)->SetAsString(QStringLiteral("Grüße"));
      Store.GetOption(2, 7)->SetAsInteger(42);
      Store.GetOption(2, 8)->SetAsFloat(2.5);
      Store.GetOption(2, 9)->SetAsBoolean(true);
      QCOMPARE(Store.GetOption(2, 6)->AsString(), QStringLiteral("Grüße"));
      QCOMPARE(Store.GetOption(2, 9)->AsBoolean(), true);
    }
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regCategory, regKey, regType, regString, regInteger, regFloat "
                                       "FROM tRegistry ORDER BY regKey;")),
             QStringLiteral("2|6|1|Grüße|NULL|NULL\n2|7|2|NULL|42|NULL\n2|8|3|NULL|NULL|2.5\n2|9|4|NULL|1|NULL"));
    // A new store on the same file reads the values back with their types.
    TbfwOptionsValuesDB Store(F);
    QCOMPARE(Store.GetOption(2, 7)->AsInteger(), 42);
    QCOMPARE(Store.GetOption(2, 8)->AsFloat(), 2.5);
    QCOMPARE(Store.GetOption(2, 9)->AsBoolean(), true);
    // A new type takes over the row; the old column stays but is not read.
    Store.GetOption(2, 6)->SetAsInteger(7);
    QCOMPARE(Store.GetOption(2, 6)->AsVariant(), QVariant(7));
    // An empty value deletes the row.
    Store.GetOption(2, 7)->SetValue(QVariant());
    QCOMPARE(Store.GetOption(2, 7)->AsVariant(), QVariant());
    // A deleted option reads as an invalid variant, and as 0 when asked for an integer.
    QCOMPARE(Store.GetOption(2, 7)->AsInteger(), 0);
    // Row 7 is gone. Row 6 has regType 2 and integer 7, and its old regString is still in the
    // table.
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regKey, regType, regString, regInteger FROM tRegistry "
                                       "WHERE regKey IN (6, 7);")),
             QStringLiteral("6|2|Grüße|7"));
  }

  void DamagedFileIsMovedAside()
  {
    const QString F = Folder() + QStringLiteral("/kaputt/user.config");
    QDir(Folder() + QStringLiteral("/kaputt")).removeRecursively();
    // The file is 200 repetitions of a text line and not an SQLite database.
    QVERIFY(TraloTest::WriteFile(F, QByteArray("Das ist keine Datenbank.\n").repeated(200)));
    TbfwRecordingMessageHandler Messages;
    TbfwOptionsValuesDB Store(F);
    // The damage is reported once, as a warning question, through the recording message handler.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].DlgType, mtWarning);
    // The damaged file is renamed with the suffix ".defekt", and its bytes are kept unchanged.
    QCOMPARE(Store.MovedAsideFile(), F + QStringLiteral(".defekt"));
    QCOMPARE(TraloTest::ReadFile(Store.MovedAsideFile()), QByteArray("Das ist keine Datenbank.\n").repeated(200));
    // Start-up goes on with an empty store that works.
    QCOMPARE(Store.GetOption(1, 1)->AsString(), QString());
    Store.GetOption(1, 1)->SetAsString(QStringLiteral("neu"));
    // integrity_check prints "ok" for the new file, and the row written after the move is in it.
    QCOMPARE(Sqlite3(F, QStringLiteral("PRAGMA integrity_check; SELECT regString FROM tRegistry;")),
             QStringLiteral("ok\nneu"));
  }

  void DatabaseStore()
  {
    const QString F = Folder() + QStringLiteral("/kalk.qldb");
    TbfwSQLiteDataModule Data;
    QVERIFY2(ConnectNewDatabase(Data, F), qPrintable(Data.LastErrorMsg()));
    // Two stores over separate queries on one table. Each holds the rows it read when it was
    // created.
    TbfwOptionsValuesDB A(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    TbfwOptionsValuesDB B(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    A.GetOption(5, 1)->SetAsBoolean(false);
    A.GetOption(5, 2)->SetAsString(QStringLiteral("x"));
    // The other store sees the change after Refresh.
    QCOMPARE(B.GetOption(5, 2)->AsString(), QString());
    B.Refresh();
    QCOMPARE(B.GetOption(5, 2)->AsString(), QStringLiteral("x"));
    // A false boolean is stored as type 4 with regInteger 0 and reads back as QVariant(false).
    QCOMPARE(B.GetOption(5, 1)->AsVariant(), QVariant(false));
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regType, regInteger FROM tRegistry WHERE regCategory = 5 AND regKey = 1;")),
             QStringLiteral("4|0"));
  }

  // Two stores over one table, each with the rows it read at opening:
  // neither doubles a value the other wrote, nor misses it when deleting.
  void TwoStoresOneTable()
  {
    const QString F = Folder() + QStringLiteral("/zwei.qldb");
    TbfwSQLiteDataModule Data;
    QVERIFY2(ConnectNewDatabase(Data, F), qPrintable(Data.LastErrorMsg()));
    TbfwOptionsValuesDB A(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    TbfwOptionsValuesDB B(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    A.GetOption(5, 3)->SetAsString(QStringLiteral("von A"));
    B.GetOption(5, 3)->SetAsString(QStringLiteral("von B"));
    // One row holding B's value. B updated A's row instead of adding a second one, although it had
    // not read that row.
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regType, regString FROM tRegistry WHERE regCategory = 5 AND regKey = 3;")),
             QStringLiteral("1|von B"));
    // A reads its own rows until it refreshes.
    QCOMPARE(A.GetOption(5, 3)->AsString(), QStringLiteral("von A"));
    A.Refresh();
    // After Refresh, A reads the value B wrote.
    QCOMPARE(A.GetOption(5, 3)->AsString(), QStringLiteral("von B"));
    // B never saw this row, and still deletes it.
    A.GetOption(5, 4)->SetAsInteger(7);
    // B deletes the row by category and key, although it never read that row.
    B.GetOption(5, 4)->SetValue(QVariant());
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT count(*) FROM tRegistry WHERE regCategory = 5 AND regKey = 4;")),
             QStringLiteral("0"));
    // A store created afterwards reads the final state: B's string, and no value for key 4.
    TbfwOptionsValuesDB Later(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    QCOMPARE(Later.GetOption(5, 3)->AsString(), QStringLiteral("von B"));
    QCOMPARE(Later.GetOption(5, 4)->AsVariant(), QVariant());
  }

  // The same over the server module's queries (here through the SQLite
  // ODBC driver): the writes go through its connection.
  void TwoStoresOverODBC()
  {
    const QString F = Folder() + QStringLiteral("/odbc.qldb");
    QFile::remove(F);
    // The database file is prepared by DatabaseTest::Version21File, which must return a non-empty
    // result.
    QVERIFY(!DatabaseTest::Version21File(F).isEmpty());
    TbfwADODataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    TbfwDBConnectionString C;
    C.SetProvider(cspSQLNCLI);
    // The connection string uses provider cspSQLNCLI with the parameter noversioncheck set to 1.
    // The ODBC connection itself goes to the SQLite file.
    C.SetParams(QStringLiteral("noversioncheck"), QStringLiteral("1"));
    QVERIFY2(Data.ConnectODBC(ODBCTest::SQLiteConnectionString(F), C.SaveToString(false)),
             qPrintable(Data.LastErrorMsg()));
    TbfwOptionsValuesDB A(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    TbfwOptionsValuesDB B(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    A.GetOption(5, 3)->SetAsFloat(1.5);
    B.GetOption(5, 3)->SetAsFloat(2.5);
    // B reads its own write, 2.5.
    QCOMPARE(B.GetOption(5, 3)->AsFloat(), 2.5);
    B.GetOption(5, 6)->SetAsBoolean(true);
    // A deletes a row that only B wrote.
    A.GetOption(5, 6)->SetValue(QVariant());
    Data.Disconnect();
    // Only key 3 is left, holding the last value written, 2.5. The delete of key 6 reached the
    // file.
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regKey, regType, regFloat FROM tRegistry WHERE regCategory = 5;")),
             QStringLiteral("3|3|2.5"));
  }

  // Two program instances over one options file, writing the same options
  // at the same time: one row per option, holding a last value written.
  void TwoProcessesOneFile()
  {
    const QString F = Folder() + QStringLiteral("/zwei/user.config");
    QDir(Folder() + QStringLiteral("/zwei")).removeRecursively();
    TbfwOptionsValuesDB Mine(F);
    QVERIFY(Mine.Table());
    const int N = 40;
    QProcess Helper;
    // The helper process gets the file, 7, 1, the text helper and N. The checks below expect its
    // values as "helper-<n>" in category 7, key 1.
    Helper.start(TraloTest::Path(TRALO_DATABASE_TEST_HELPER), {QStringLiteral("option-write"), F, QStringLiteral("7"),
                                                        QStringLiteral("1"), QStringLiteral("helper"),
                                                        QString::number(N)});
    QVERIFY(Helper.waitForStarted());
    // The helper prints "ready", then waits for "go". This lets both write loops start at about
    // the same time. The wait for "ready" is limited to 60 seconds.
    QVERIFY(Helper.waitForReadyRead(60000));
    QCOMPARE(Helper.readLine().trimmed(), QByteArray("ready"));
    Helper.write("go\n");
    Helper.waitForBytesWritten();
    // This process writes the same option N times. The last value is "main-39".
    for (int I = 0; I < N; ++I)
      Mine.GetOption(7, 1)->SetAsString(QStringLiteral("main-%1").arg(I));
    Mine.GetOption(7, 2)->SetAsString(QStringLiteral("main"));
    QVERIFY(Helper.waitForFinished(120000));
    QVERIFY2(Helper.exitCode() == 0, Helper.readAllStandardError().constData());
    // However the writes interleave, each key has exactly one row.
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regKey, count(*) FROM tRegistry WHERE regCategory = 7 GROUP BY regKey;")),
             QStringLiteral("1|1\n2|1"));
    const QString Last = Sqlite3(F, QStringLiteral("SELECT regString FROM tRegistry WHERE regCategory = 7 AND regKey = 1;"));
    // The surviving value must be one of the two final writes: "main-39" or "helper-39".
    QVERIFY2(Last == QStringLiteral("main-%1").arg(N - 1) || Last == QStringLiteral("helper-%1").arg(N - 1),
             qPrintable(Last));
  }

  // Rows doubled by earlier programs: the newest wins, the others go.
  void DuplicatesMergedOnOpen()
  {
    const QString F = Folder() + QStringLiteral("/doppelt/user.config");
    QDir(Folder() + QStringLiteral("/doppelt")).removeRecursively();
    {
      // Opening a store creates the file and the table, and the closing brace closes it again.
      TbfwOptionsValuesDB Store(F);
      QVERIFY(Store.Table());
    }
    // The insert bypasses the store. It puts three rows for key 4 (alt, neu, neuer, in that order)
    // and one for key 5. Empty output means sqlite3 reported no error.
    QCOMPARE(Sqlite3(F, QStringLiteral("INSERT INTO tRegistry (regType, regString, regInteger, regCategory, regKey) "
                                       "VALUES (1, 'alt', NULL, 3, 4), (2, NULL, 5, 3, 5), (1, 'neu', NULL, 3, 4), "
                                       "(1, 'neuer', NULL, 3, 4);")),
             QString());
    // Opening the file merges the duplicates. The last inserted row, "neuer", is kept, and key 5
    // is left as it was.
    TbfwOptionsValuesDB Store(F);
    QCOMPARE(Store.GetOption(3, 4)->AsString(), QStringLiteral("neuer"));
    QCOMPARE(Store.GetOption(3, 5)->AsInteger(), 5);
    // After opening, each key has exactly one row.
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regKey, count(*), group_concat(regString) FROM tRegistry "
                                       "GROUP BY regKey ORDER BY regKey;")),
             QStringLiteral("4|1|neuer\n5|1|NULL"));
  }
};

TRALO_TEST(OptionsStorageDB)
#include "tst_OptionsStorageDB.moc"
