// Option values in tRegistry: in the per-user options file and over the
// table of an open calculation database; rows judged by the sqlite3 command.
#include "database/ubfwOptionsStorageDB.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwMessages.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

QString Folder()
{
  return TraloTest::SandboxFolder(QStringLiteral("optionsdb"));
}

} // namespace

class OptionsStorageDB : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void FileStoreSetReadDelete()
  {
    const QString F = Folder() + QStringLiteral("/neu/user.config");
    QDir(Folder() + QStringLiteral("/neu")).removeRecursively();
    {
      TbfwOptionsValuesDB Store(F);
      QVERIFY(Store.Table());
      QCOMPARE(QFileInfo(F).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
               QFileDevice::Permissions());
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
    QCOMPARE(Store.GetOption(2, 7)->AsInteger(), 0);
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regKey, regType, regString, regInteger FROM tRegistry "
                                       "WHERE regKey IN (6, 7);")),
             QStringLiteral("6|2|Grüße|7"));
  }

  void DamagedFileIsMovedAside()
  {
    const QString F = Folder() + QStringLiteral("/kaputt/user.config");
    QDir(Folder() + QStringLiteral("/kaputt")).removeRecursively();
    QVERIFY(TraloTest::WriteFile(F, QByteArray("Das ist keine Datenbank.\n").repeated(200)));
    TbfwRecordingMessageHandler Messages;
    TbfwOptionsValuesDB Store(F);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].DlgType, mtWarning);
    QCOMPARE(Store.MovedAsideFile(), F + QStringLiteral(".defekt"));
    QCOMPARE(TraloTest::ReadFile(Store.MovedAsideFile()), QByteArray("Das ist keine Datenbank.\n").repeated(200));
    // Start-up goes on with an empty store that works.
    QCOMPARE(Store.GetOption(1, 1)->AsString(), QString());
    Store.GetOption(1, 1)->SetAsString(QStringLiteral("neu"));
    QCOMPARE(Sqlite3(F, QStringLiteral("PRAGMA integrity_check; SELECT regString FROM tRegistry;")),
             QStringLiteral("ok\nneu"));
  }

  void DatabaseStore()
  {
    const QString F = Folder() + QStringLiteral("/kalk.qldb");
    QFile::remove(F);
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QCOMPARE(Data.CreateDatabaseLocal(F), 0);
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(F);
    QVERIFY2(Data.Connect(C.SaveToString(false)), qPrintable(Data.LastErrorMsg()));
    TbfwOptionsValuesDB A(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    TbfwOptionsValuesDB B(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    A.GetOption(5, 1)->SetAsBoolean(false);
    A.GetOption(5, 2)->SetAsString(QStringLiteral("x"));
    // The other store sees the change after Refresh.
    QCOMPARE(B.GetOption(5, 2)->AsString(), QString());
    B.Refresh();
    QCOMPARE(B.GetOption(5, 2)->AsString(), QStringLiteral("x"));
    QCOMPARE(B.GetOption(5, 1)->AsVariant(), QVariant(false));
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT regType, regInteger FROM tRegistry WHERE regCategory = 5 AND regKey = 1;")),
             QStringLiteral("4|0"));
  }
};

TRALO_TEST(OptionsStorageDB)
#include "tst_OptionsStorageDB.moc"
