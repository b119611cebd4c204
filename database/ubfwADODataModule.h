#pragma once
// The data module of calculation databases on SQL Server, reached through
// the ODBC driver manager and the FreeTDS driver. Providers 1 (SQLOLEDB) and
// 2 (SQLNCLI) of the connection string choose it; part 0 is the server
// (host, host\instance or host,port), part 2 the database, parts 3 and 4
// user and password. Without a user the driver is asked for integrated
// (Kerberos) login.
//
//   TbfwADODataModule Data;
//   Data.SetDatabaseStructure(dsTraloCalculation);
//   if (!Data.Connect(ConnectionString)) ... Data.LastError(), Data.LastErrorMsg()
//   auto Q = Data.CreateSIQuery("SELECT * FROM tPerson WHERE PersonID = ?", {Id});
//
// Transactions are the connection's own (autocommit off until commit or
// rollback), so an upgrade that fails leaves the database as it was.
#include "database/uSIQuery.h"
#include "database/ubfwDataModule.h"
#include "platform/sql/sqlODBC.h"

class TbfwDBConnectionString;

class TbfwADODataModule : public TbfwDataModule
{
public:
  TbfwADODataModule();
  ~TbfwADODataModule() override;

  // The ODBC driver (a name registered with odbcinst or a library path);
  // "FreeTDS" unless set.
  static QString ODBCDriver();
  static void SetODBCDriver(const QString &ADriver);
  // The TDS protocol version FreeTDS speaks; "7.4" (SQL Server 2012 and
  // later) unless set.
  static QString TDSVersion();
  static void SetTDSVersion(const QString &AVersion);

  // The connection text an OLE DB provider took, kept for what shows and
  // stores it: Provider, Data Source, Initial Catalog, then User ID and
  // Password, or Integrated Security=SSPI without a user.
  static QString ADOConnectionString(const TbfwDBConnectionString &AConnectionString);
  // The ODBC connection string for the same connection; every value brace
  // quoted. False with a German message in AError when it cannot be made
  // (wrong provider, no server, integrated login the driver lacks). Holds
  // the password: never log or show it.
  static bool FillConnectionParams(const TbfwDBConnectionString &AConnectionString, QString &AODBCConnectionString,
                                   QString &AError);

  TbfwDatabaseSystem GetDatabaseSystem() const override { return dbsMSSQL; }
  // Connects, then unless "emptydatabase" is "1": fills an empty database
  // from the schema, checks the version (upgrading with "autodbupdate=1")
  // unless "noversioncheck" is "1", and runs the security check. Every
  // failure closes the connection and leaves LastError (-1 with the
  // driver's message, 2 version, 3 security).
  bool Connect(const QString &AConnectionString) override;
  // The same steps on a ready ODBC connection string, with the "#" options
  // of AConnectionString; for drivers the mapping above does not serve.
  bool ConnectODBC(const QString &AODBCConnectionString, const QString &AConnectionString);
  void Disconnect() override;
  bool Connected() const override { return FDB.Connected(); }
  // No user table on the server.
  bool IsDatabaseEmpty() override;

  // A TSIQuery with the text unchanged and the parameters bound. A failure
  // to open is not raised: the query comes back closed and LastError says
  // why.
  std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams,
                                        const QString &AUniqueTableName, bool AOpen) override;
  using TbfwDataModule::CreateQuery;
  // The server cannot tell whether a statement writes, so the text is
  // judged (IsReadOnlySelectSQL), and the query runs inside a transaction
  // that is always rolled back; within TReportQueryLimits (the driver's
  // query timeout and a check before every row for the deadline, SQLCancel
  // when the user cancels, rows and text counted as the driver hands them
  // over). Unlike CreateQuery a failure to open raises.
  std::unique_ptr<TDataSet> CreateReadOnlyQuery(const QString &ASQL) override;
  std::unique_ptr<TSIQuery> CreateSIQuery(const QString &ASQL, const QVariantList &AParams = {}, bool AOpen = true,
                                          const QString &AUniqueTableName = {});
  bool RunCommand(const QString &ASQL) override;
  bool RunCommand(const QString &ASQL, const QVariantList &AParams) override;

  bool TransBegin() override;
  bool TransCommit() override;
  bool TransRollback() override;
  bool InTransaction() const { return FDB.InTransaction(); }

  TODBCConnection &DB() { return FDB; }

protected:
  // A failure to open is kept in LastError, not raised.
  void OpenCreatedQuery(TDataSet &AQuery) override;

private:
  bool RunConnectSteps(const TbfwDBConnectionString &AConnectionString);

  TODBCConnection FDB;
};

// The name the main window creates for providers 1 and 2.
class TDataADO : public TbfwADODataModule
{
};
