#pragma once
// The data module of local database files (SQLite, "*.qldb", templates
// "*.qlte"). Provider 3 of the connection string opens the file named by
// its part 1; the file is never created by Connect (CreateDatabaseLocal
// makes new files), and only an empty file or an SQLite database is opened:
// any other file is refused untouched. Every connection also holds a lock on
// a side file "<database>.lock": shared normally, exclusive with
// "#exklusive=1", so an exclusive open and any other open exclude each other
// across processes. The automatic upgrade takes the lock exclusively for its
// run and reads the version again once it has it, so of two programs that
// open an old file at once only one upgrades it.
//
//   TbfwSQLiteDataModule Data;
//   Data.SetDatabaseStructure(dsTraloCalculation);
//   TbfwDBConnectionString C; C.SetProvider(cspACRFile); C.SetFilename(File);
//   C.SetParams("autodbupdate", "1");
//   if (Data.Connect(C.SaveToString(false))) {
//     auto Q = Data.CreateSQLiteQuery("SELECT * FROM tPerson WHERE PersonID = ?", {1});
//     Q->Edit(); Q->FieldByName("Name").SetAsString("Muster"); Q->Post();
//   }
#include "database/ubfwDataModule.h"
#include "platform/os/osFileLock.h"
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"

#include <QDate>
#include <functional>

class TbfwDBConnectionString;

class TbfwSQLiteDataModule : public TbfwDataModule
{
public:
  // The result of "Connect" with the engine's own server, which does not
  // exist here.
  static QString ServerNotSupportedText();

  TbfwSQLiteDataModule();
  ~TbfwSQLiteDataModule() override;

  TbfwDatabaseSystem GetDatabaseSystem() const override { return dbsACR; }
  // Opens the file of the connection string and then, unless
  // "emptydatabase" is "1": fills an empty file from the schema, checks the
  // version (upgrading with a backup first when "autodbupdate" is "1")
  // unless "noversioncheck" is "1", and runs the security check; then adds
  // the foreign-key indexes a file made without them lacks. Every failure
  // closes the file again and leaves LastError; a file without a version
  // table is a version mismatch (2). The in-memory provider (4) raises.
  bool Connect(const QString &AConnectionString) override;
  void Disconnect() override;
  bool Connected() const override { return FDB.Connected(); }
  bool IsDatabaseEmpty() override;
  // See TSQLiteConnection::ViewsAndTriggers: a file from outside that has
  // any is refused.
  QStringList ViewsAndTriggers() { return FDB.ViewsAndTriggers(); }
  bool Exclusive() const { return FExclusive; }

  std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams,
                                        const QString &AUniqueTableName, bool AOpen) override;
  using TbfwDataModule::CreateQuery;
  // Prepared by the engine's read-only rules (TSQLiteConnection::
  // PrepareReadOnly: one statement, only reading, only the engine's core
  // functions) on a second, read-only connection to the file whose
  // temporary storage is memory, and read within TReportQueryLimits: the
  // engine's progress handler, and our functions within one long call
  // (instr, replace, the trims, LIKE), stop it at the deadline or when the
  // user cancels; no value may be longer than the length limit; a heap cap
  // bounds what the engine takes while it runs, shrinking as the rows fill
  // the same cap; rows, text, every value and the memory the rows will hold
  // are counted before they are copied.
  std::unique_ptr<TDataSet> CreateReadOnlyQuery(const QString &ASQL) override;
  // The same with its real type, for the query interface (SetSQL, Params).
  std::unique_ptr<TSQLiteQuery> CreateSQLiteQuery(const QString &ASQL, const QVariantList &AParams = {},
                                                  bool AOpen = true, const QString &AUniqueTableName = {});
  bool RunCommand(const QString &ASQL) override;
  bool RunCommand(const QString &ASQL, const QVariantList &AParams) override;

  // Nested: see TSQLiteConnection.
  bool TransBegin() override;
  bool TransCommit() override;
  bool TransRollback() override;
  bool InTransaction() const { return FDB.InTransaction(); }
  int TransactionLevel() const { return FDB.TransactionLevel(); }

  // The backup before an upgrade; False stops the upgrade.
  bool BeforeUpgrade() override;
  // The backup written by the last upgrade; empty when none.
  QString AutoBackupFile() const { return FAutoBackupFile; }

  // Reads file name and exclusivity from the connection string. Provider 4
  // raises "Fehler: funktioniert nicht richtig..."; provider 5 gives false
  // with AError.
  static bool FillConnectionParams(const TbfwDBConnectionString &AConnectionString, QString &AFile,
                                   bool &AExclusive, QString &AError);
  // Makes a new empty database file and opens it: 0; -1 without a schema,
  // -2 when the file exists or cannot be made (LastErrorMsg). The tables are
  // made by the next Connect, which finds the file empty.
  int CreateDatabaseLocal(const QString &AFilename);
  // A second connection to the same file (for work beside the module's
  // own transaction); the caller owns it.
  std::unique_ptr<TSQLiteConnection> CreateSessionDatabase();

  TSQLiteConnection &DB() { return FDB; }

  // "<folder>/<name>-yyyy-mm-dd.qldbx", made unique with "!1", "!2", ...
  static QString BackupFileName(const QString &ADatabaseFile, const QDate &ADate);
  static QString LockFileName(const QString &ADatabaseFile);
  // The unpacked copy a restore puts beside the database before renaming it
  // over the file: "<database>.tralo-restore-XXXXXX" (a template for
  // QTemporaryFile). A restore runs under the exclusive side lock, so a
  // file of that name found by anyone who holds the side lock is left by a
  // restore that died; Connect removes such files.
  static QString RestoreFileTemplate(const QString &ADatabaseFile);
  // Removes the leftovers of dead restores beside ADatabaseFile: regular
  // files named by RestoreFileTemplate (or the unnamed-copy fallback of
  // QSaveFile, one more ".XXXXXX"), nothing else. Only for a caller that
  // holds the side lock. The number removed.
  static int RemoveRestoreLeftovers(const QString &ADatabaseFile);
  // An empty file (a new one) or one that starts with the SQLite header.
  static bool IsDatabaseFile(const QString &AFile);
  // The message for any other file.
  static QString NotADatabaseText(const QString &AFile);
  // How long an upgrade waits for other programs to let go of the file
  // (milliseconds; 60 seconds unless set).
  static int UpgradeLockTimeout();
  static void SetUpgradeLockTimeout(int AMilliseconds);

protected:
  int DoCreateDatabase(TbfwProgressDialog &ADialog, TsqlxFile &ASchema) override;
  int DoUpgrade(TbfwProgressDialog &ADialog, TsqlxFile &ASchema, int AFromVersion, int AToVersion) override;

private:
  enum TVersionCheck { vcOK, vcMismatch, vcLocked };

  bool TakeLock(const QString &AFile, bool AExclusive);
  // After TakeLock failed: waits while another program upgrades the file.
  bool WaitForUpgrade(const QString &AFile, bool AExclusive);
  // Takes the side lock in AOperation's mode (LOCK_SH, LOCK_EX), waiting up
  // to UpgradeLockTimeout for other holders; AGiveUp, asked between tries,
  // ends the wait early.
  bool WaitForLock(const QString &AFile, int AOperation, const std::function<bool()> &AGiveUp = {});
  // The version check of Connect; an upgrade runs under the exclusive lock.
  TVersionCheck CheckVersionLocked(const QString &AFile, bool AAllowUpgrade);
  // Gives a file made without them the indexes of its foreign keys.
  void AddForeignKeyIndexes();
  void CloseConnection();

  // The connection of report queries, opened on the first one.
  TSQLiteConnection &ReportConnection();

  TSQLiteConnection FDB;
  TSQLiteConnection FReportDB;
  TFileLock FLock;
  bool FExclusive = false;
  QString FAutoBackupFile;
};

// The names other units know the embedded-engine module by.
using TbfwAcuracerDataModule = TbfwSQLiteDataModule;
using TbfwAcuracerQuery = TSQLiteQuery;
class TDataACR : public TbfwSQLiteDataModule
{
};
