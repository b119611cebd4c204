#pragma once
// The data access of the whole program: connect by connection string,
// create queries, run commands, transactions, the last error. The base
// class also owns what every engine shares: the schema document of the
// database structure, creating a database from it, the version check with
// the automatic upgrade, and the security check after connecting.
//
//   TbfwSQLiteDataModule Data;            // ubfwSQLiteDataModule.h
//   Data.SetDatabaseStructure(dsTraloCalculation);
//   if (!Data.Connect(ConnectionString)) ... Data.LastError(), Data.LastErrorMsg()
//   auto Q = Data.CreateQuery("SELECT * FROM tPerson WHERE PersonID = ?", {Id});
//   auto N = Data.CreateQuery("SELECT * FROM tPerson WHERE Name LIKE :n OR Vorname LIKE :n",
//                             QVariantHash{{":n", Typed + "%"}});
//   Data.TransBegin(); ... Data.RunCommand(SQL, {Values}) ...; Data.TransCommit();
#include "database/sqlxCore.h"
#include "database/sqlxDDL.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlClasses.h"

#include <QString>
#include <QVariantHash>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class TbfwDataModule;
class TbfwProgressDialog;

// SQL from outside that a read-only query refused; nothing of it ran. The
// message is "Die Abfrage des Berichts ist nicht erlaubt: " and the reason.
class EQueryNotAllowed : public EDatabaseError
{
public:
  explicit EQueryNotAllowed(const QString &AReason);
};

// A report query stopped before it ended: it ran past its deadline, the
// user cancelled it, or it would have read or taken more than its caps.
// Nothing of it is kept; the German message says why.
class EReportQueryStopped : public EDatabaseError
{
public:
  EReportQueryStopped(const QString &AMessage, bool AByUser);
  // The user cancelled it (the caller says nothing more then).
  bool ByUser() const { return FByUser; }

private:
  bool FByUser;
};

// The bounds every report query (SQL of a report template) runs under,
// read from the settings of the application key (per user, else per
// machine) each time one runs; a missing or unusable value keeps the
// default:
//   "report-timeout"    seconds it may run (30)
//   "report-maxrows"    rows it may read (1,000,000)
//   "report-maxtext"    bytes of text and blobs it may read (64 MiB)
//   "report-maxlength"  bytes the longest text or blob may have that it
//                       reads or builds (printf, replace, group_concat, ...);
//                       a longer one fails at once (16 MiB, and never more
//                       than "report-maxtext")
//   "report-maxmemory"  bytes of memory it may take: the engine's working
//                       memory (temporary tables and sorting included) and
//                       the rows as the dataset holds them, together
//                       (256 MiB)
struct TReportQueryLimits
{
  int TimeoutSeconds = 30;
  int MaxRows = 1'000'000;
  qint64 MaxTextBytes = qint64(64) << 20;
  qint64 MaxLengthBytes = qint64(16) << 20;
  qint64 MaxMemoryBytes = qint64(256) << 20;
  // The longest value the engine may make: the shorter of MaxLengthBytes
  // and MaxTextBytes.
  int ValueLengthLimit() const;
  // Values (rows times columns): wide rows do not multiply the row cap. A
  // room book of 100,000 nodes with all 80 columns holds 8,000,000.
  static constexpr qint64 MaxValues = 20'000'000;

  static TReportQueryLimits Read();
};

enum TbfwDatabaseSystem { dbsMSSQL, dbsACR };
enum TbfwDatabaseStructure { dsUnknown, dsTraloOffice, dsTraloCalculation, dsTraloApplicationServer };

// Answers the security check; AValues holds "password" when the database
// is protected. Set ASuccess to let the connection stand.
using TbfwDataModuleSecurityDialogEvent =
    std::function<void(TbfwDataModule &ASender, TStringList &AValues, bool &ASuccess)>;

// The key the database password in tRegistry (category 6, key 1) is
// enciphered with. A setting with the program's default, so a site can
// change it without a new build.
QString bfwSecurityValuesKey();
void bfwSetSecurityValuesKey(const QString &AKey);
// The stored form of a database password: the string cipher's bytes as
// Base64. An empty password stores as empty.
QString EncipherDatabasePassword(const QString &APassword);
// False when AStored cannot be deciphered with the key.
bool DecipherDatabasePassword(const QString &AStored, QString &APassword);

class TbfwDataModule
{
public:
  // LastError numbers.
  enum { errNone = 0, errEngine = -1, errVersion = 2, errSecurity = 3 };
  // Results of CreateDatabase.
  enum { cdOK = 0, cdNoDefinition = -1, cdDDLFailed = -2 };
  // Run results of an upgrade.
  enum { urOK = 0, urException = -1, urBeforeUpgradeFailed = -2, urFailed = -3 };

  TbfwDataModule();
  virtual ~TbfwDataModule();
  TbfwDataModule(const TbfwDataModule &) = delete;
  TbfwDataModule &operator=(const TbfwDataModule &) = delete;

  QString ConnectionString() const { return FConnectionString; }
  QString DatabaseFile() const { return FFile; }
  int LastError() const { return FLastError; }
  QString LastErrorMsg() const { return FLastErrorMsg; }
  // Queries handed out and still alive.
  int OpenDatasets() const { return int(FDatasetList.size()); }
  std::function<void(TbfwDataModule &)> OnOpenDatasetsChange;
  TbfwDatabaseSystem DatabaseSystem() const { return GetDatabaseSystem(); }
  TbfwDatabaseStructure DatabaseStructure() const { return FStructure; }
  void SetDatabaseStructure(TbfwDatabaseStructure AValue) { FStructure = AValue; }
  TbfwDataModuleSecurityDialogEvent OnSecurityCheck;
  bool SilentProgress() const { return FSilentProgress; }
  void SetSilentProgress(bool AValue) { FSilentProgress = AValue; }
  // The progress dialog of a running upgrade, null otherwise.
  TbfwProgressDialog *ActiveProgressDialog() const { return FActiveProgressDialog; }

  virtual bool BeforeUpgrade() { return true; }
  virtual bool AfterUpgrade(bool ASuccess) { return true; }
  virtual bool IsDatabaseEmpty() { return false; }
  virtual TbfwDatabaseSystem GetDatabaseSystem() const { return dbsMSSQL; }
  // Transactions on the module's connection nest: the outermost level is
  // the real transaction, an inner one a savepoint whose rollback undoes
  // only its own work. Commit and rollback raise when no level is open; a
  // failed commit leaves its level open for the caller's rollback.
  virtual bool TransBegin() { return false; }
  virtual bool TransCommit() { return false; }
  virtual bool TransRollback() { return false; }
  // Remembers the connection string; descendants call it first.
  virtual bool Connect(const QString &AConnectionString);
  virtual void Disconnect() {}
  virtual bool Connected() const { return false; }
  // A new query holding ASQL with its parameters bound, opened when AOpen;
  // the caller owns it. AUniqueTableName names the table that posts and
  // deletes of a joined result go to. Raises when opening fails.
  virtual std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams,
                                                const QString &AUniqueTableName, bool AOpen);
  std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams = {}, bool AOpen = true)
  {
    return CreateQuery(ASQL, AParams, QString(), AOpen);
  }
  // A query for SQL from outside (a report template's dataset), opened: one
  // statement that only reads, and whose rows are never written back. Raises
  // EQueryNotAllowed for anything else, before any of it runs, and the
  // engine's error when the query fails. It runs within TReportQueryLimits,
  // on the progress worker behind a window that shows after half a second
  // and lets the user cancel; a query stopped by them raises
  // EReportQueryStopped. This base refuses everything.
  virtual std::unique_ptr<TDataSet> CreateReadOnlyQuery(const QString &ASQL);
  // The same with named values (":name" with its prefix -> value), bound at
  // every place the name occurs, on every engine. Opening fails as above.
  std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantHash &ANamedParams, bool AOpen = true);
  // Runs AWork inside one transaction level: committed when it returns
  // true, rolled back when it returns false or raises (the exception's
  // message goes to LastErrorMsg with -1). For bulk writes such as a
  // synchronised dataset's write-back. Inside a caller's transaction it is a
  // savepoint, and a failure undoes only AWork's part. False when nothing
  // was committed.
  bool RunInTransaction(const std::function<bool()> &AWork);
  // Runs SQL that returns no rows (several statements are allowed without
  // parameters). False with LastError -1 and the engine's message.
  virtual bool RunCommand(const QString &ASQL) { return false; }
  virtual bool RunCommand(const QString &ASQL, const QVariantList &AParams) { return false; }

  void SetLastError(int AError, const QString &AMsg);
  // 0 schema resource, 1 application name, 2 version query, 3 version update.
  QString GetStructureText(int AKind) const;
  // The database version this program expects; -1 when it has none.
  virtual int GetProgramDatabaseVersion() const;
  // The version stored in the database, -1 when it is not ours. Raises when
  // the version table is missing.
  int GetDatabaseVersion();
  // The schema document: the file named by the "dbupdate" switch, else the
  // built-in one. Loaded once.
  bool LoadDatabaseDefinition();
  TsqlxFile *DatabaseDefinition() const { return FDatabaseDefinition.get(); }
  // Runs on the progress worker: 0, -1 no definition, -2 the DDL failed
  // (LastErrorMsg says why).
  int CreateDatabase();
  // Runs the upgrade on the progress worker; 0 once it has ended (whether
  // it succeeded shows in the version read afterwards).
  int Upgrade(int AFromVersion, int AToVersion);
  // The run result of the last Upgrade.
  int LastUpgradeResult() const { return FLastUpgradeResult; }
  bool CheckVersion(bool AAllowUpgrade);
  bool CheckSecurity();
  // The upgrade runner's step handler (server dialect).
  void DoExecuteStep(TsqlxDDLExecStep &AStep);

protected:
  // Runs AWork (the opening of a report query) on the progress worker under
  // ALimits' deadline, behind the waiting window with "Abbrechen". AWork
  // polls AStop, which turns true once the deadline has passed or the user
  // has cancelled; AOnCancel runs on the calling thread when the user
  // cancels or the deadline passes, for an engine that must be told. Raises EReportQueryStopped when the
  // deadline passed or the user cancelled, else what AWork raised.
  using TReportQueryStop = std::function<bool()>;
  void RunReportQuery(const TReportQueryLimits &ALimits, const std::function<void(const TReportQueryStop &AStop)> &AWork,
                      const std::function<void()> &AOnCancel = {});
  // The German text of a stop that AWork met on its own: memory
  // (ALimits.MaxMemoryBytes) or one value (ValueLengthLimit).
  static QString ReportMemoryText(const TReportQueryLimits &ALimits);
  static QString ReportValueText(const TReportQueryLimits &ALimits);

  // Opens a query made by CreateQuery; raises unless the engine's module
  // reports failures through LastError.
  virtual void OpenCreatedQuery(TDataSet &AQuery) { AQuery.Open(); }
  void AddDataset(TDataSet *ADataset);
  void RemoveDataset(TDataSet *ADataset);
  const std::vector<TDataSet *> &Datasets() const { return FDatasetList; }
  void SetDatabaseFile(const QString &AFile) { FFile = AFile; }
  // The work of CreateDatabase on the worker: tables, then initial rows.
  virtual int DoCreateDatabase(TbfwProgressDialog &ADialog, TsqlxFile &ASchema);
  // The work of an upgrade on the worker; a run result.
  virtual int DoUpgrade(TbfwProgressDialog &ADialog, TsqlxFile &ASchema, int AFromVersion, int AToVersion);
  // Progress of one upgrade step ("Schritt n").
  void StepProgress(int AIndex, int ACount);
  // The message of error 2.
  QString VersionMismatchText();
  // After connecting to a calculation database: scheme results that name a
  // position no longer there are removed (TSchemeResults). A failure is
  // logged and the connection stands.
  void RemoveOrphanedSchemeResults();

private:
  std::vector<TDataSet *> FDatasetList;
  QString FLastErrorMsg;
  int FLastError = 0;
  TbfwDatabaseStructure FStructure = dsUnknown;
  TbfwProgressDialog *FActiveProgressDialog = nullptr;
  bool FSilentProgress = false;
  QString FFile;
  std::unique_ptr<TsqlxFile> FDatabaseDefinition;
  QString FConnectionString;
  int FLastUpgradeResult = 0;
};

// The data module of the open database, for the pages and dialogs that work
// on it without being handed one (option pages); the main window sets it
// when it makes or frees its module. Null while none is open.
TbfwDataModule *bfwCurrentDataModule();
void bfwSetCurrentDataModule(TbfwDataModule *AModule);
