/*
 * Connects the data module to SQL Server over ODBC. A stored connection string is turned into ODBC
 * attributes for the configured driver, opened on FDB, and then run through the connect steps:
 * create an empty database, check the version and security, and remove orphaned scheme results.
 * The driver name and TDS version are process-wide settings, with fixed fallbacks whenever they
 * are set blank. Failures reported by FDB are recorded as errEngine through SetLastError, so a
 * caller reads the reason after a false return.
 */
#include "database/ubfwADODataModule.h"
#include "framework/ubfwConnectionString.h"

namespace {

// Process-wide value; SetODBCDriver replaces it.
QString &DriverSetting()
{
  static QString Driver = QStringLiteral("FreeTDS");
  return Driver;
}

QString &TDSVersionSetting()
{
  static QString Version = QStringLiteral("7.4");
  return Version;
}

// Framework exceptions carry their text in Message(); any other exception falls back to what(),
// read as UTF-8.
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

bool IsServerProvider(TbfwConnectionStringProvider AProvider)
{
  return AProvider == cspSQLOLEDB || AProvider == cspSQLNCLI;
}

// FreeTDS (by name or library) can log in with a Kerberos ticket.
bool DriverHasIntegratedLogin(const QString &ADriver)
{
  // Any name containing "tds" in any case qualifies, e.g. "FreeTDS" or "libtdsodbc.so".
  return ADriver.contains(QLatin1String("tds"), Qt::CaseInsensitive);
}

} // namespace

TbfwADODataModule::TbfwADODataModule() = default;

TbfwADODataModule::~TbfwADODataModule()
{
  Disconnect();
}

QString TbfwADODataModule::ODBCDriver()
{
  return DriverSetting();
}

void TbfwADODataModule::SetODBCDriver(const QString &ADriver)
{
  // The value is trimmed before it is stored, and blank text such as "  " restores "FreeTDS".
  DriverSetting() = ADriver.trimmed().isEmpty() ? QStringLiteral("FreeTDS") : ADriver.trimmed();
}

QString TbfwADODataModule::TDSVersion()
{
  return TDSVersionSetting();
}

void TbfwADODataModule::SetTDSVersion(const QString &AVersion)
{
  TDSVersionSetting() = AVersion.trimmed().isEmpty() ? QStringLiteral("7.4") : AVersion.trimmed();
}

// Builds an ADO-style text from its non-empty items. With server "db1", database "calc", provider
// cspSQLOLEDB and no user, it gives "Provider=SQLOLEDB;Data Source=db1;Initial
// Catalog=calc;Integrated Security=SSPI".
QString TbfwADODataModule::ADOConnectionString(const TbfwDBConnectionString &AConnectionString)
{
  QStringList items;
  auto add = [&items](const char *AName, const QString &AValue) {
    if (!AValue.isEmpty())
      items << QLatin1String(AName) + QLatin1Char('=') + AValue;
  };
  switch (AConnectionString.Provider()) {
  case cspSQLOLEDB: add("Provider", QStringLiteral("SQLOLEDB")); break;
  case cspSQLNCLI: add("Provider", QStringLiteral("SQLNCLI")); break;
  default: break;
  }
  add("Data Source", AConnectionString.Server());
  add("Initial Catalog", AConnectionString.Database());
  // The password is added only together with a user, and add drops it when it is empty.
  if (!AConnectionString.User().isEmpty()) {
    add("User ID", AConnectionString.User());
    add("Password", AConnectionString.Password());
  } else
    add("Integrated Security", QStringLiteral("SSPI"));
  return items.join(QLatin1Char(';'));
}

bool TbfwADODataModule::FillConnectionParams(const TbfwDBConnectionString &AConnectionString,
                                             QString &AODBCConnectionString, QString &AError)
{
  AODBCConnectionString.clear();
  AError.clear();
  // Only the two SQL Server providers are accepted; every other provider stops here.
  if (!IsServerProvider(AConnectionString.Provider())) {
    AError = QStringLiteral("Die Verbindung ist keine SQL-Server-Verbindung.");
    return false;
  }
  QString server = AConnectionString.Server().trimmed();
  if (server.isEmpty()) {
    AError = QStringLiteral("Es ist kein SQL Server angegeben.");
    return false;
  }
  // "host,port" as SQL Server's tools write it; FreeTDS takes the port
  // apart. "host\instance" is passed on, the driver asks the browser.
  QString port;
  // Splits at the last comma: "srv, 1433" gives server "srv" and port "1433". A comma at position
  // 0 is not split.
  const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
  if (comma > 0) {
    port = server.mid(comma + 1).trimmed();
    server = server.left(comma).trimmed();
  }
  const QString driver = ODBCDriver();
  TODBCAttributes attrs{{QStringLiteral("Driver"), driver},
                        {QStringLiteral("Server"), server},
                        {QStringLiteral("Port"), port},
                        {QStringLiteral("Database"), AConnectionString.Database()}};
  if (!AConnectionString.User().isEmpty()) {
    attrs << TODBCAttribute(QStringLiteral("UID"), AConnectionString.User())
          << TODBCAttribute(QStringLiteral("PWD"), AConnectionString.Password());
  } else if (DriverHasIntegratedLogin(driver)) {
    attrs << TODBCAttribute(QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
  } else {
    AError = QStringLiteral("Die Anmeldung ohne Benutzer (integrierte Anmeldung) wird vom ODBC-Treiber \"%1\" "
                            "nicht unterstützt. Bitte geben Sie einen Benutzer und ein Kennwort an.")
                 .arg(driver);
    return false;
  }
  // "7.4" unless SetTDSVersion set something else.
  attrs << TODBCAttribute(QStringLiteral("TDS_Version"), TDSVersion());
  // FreeTDS reads this one attribute without removing braces; its value is
  // fixed here, never taken from outside.
  AODBCConnectionString = ODBCConnectionString(attrs) + QStringLiteral(";ClientCharset=UTF-8");
  return true;
}

bool TbfwADODataModule::Connect(const QString &AConnectionString)
{
  // Any earlier connection is closed first. The base Connect receives the raw text before it is
  // parsed here.
  Disconnect();
  TbfwDataModule::Connect(AConnectionString);
  SetLastError(errNone, QString());
  TbfwDBConnectionString C;
  C.LoadFromString(AConnectionString);
  QString odbc, error;
  if (!FillConnectionParams(C, odbc, error)) {
    SetLastError(errEngine, error);
    return false;
  }
  if (!FDB.Open(odbc)) {
    SetLastError(errEngine, FDB.LastErrorMsg());
    return false;
  }
  return RunConnectSteps(C);
}

// Like Connect, but the ODBC text comes from the caller. The stored connection string still
// supplies the parameters for the connect steps.
bool TbfwADODataModule::ConnectODBC(const QString &AODBCConnectionString, const QString &AConnectionString)
{
  Disconnect();
  TbfwDataModule::Connect(AConnectionString);
  SetLastError(errNone, QString());
  TbfwDBConnectionString C;
  C.LoadFromString(AConnectionString);
  if (!FDB.Open(AODBCConnectionString)) {
    SetLastError(errEngine, FDB.LastErrorMsg());
    return false;
  }
  return RunConnectSteps(C);
}

bool TbfwADODataModule::RunConnectSteps(const TbfwDBConnectionString &AConnectionString)
{
  // "emptydatabase=1" skips every step, including creation and the version check.
  if (AConnectionString.Params(QStringLiteral("emptydatabase")) == QLatin1String("1"))
    return Connected();
  bool ok = true;
  try {
    // A database is created only when it has no tables, per IsDatabaseEmpty.
    if (IsDatabaseEmpty() && CreateDatabase() != cdOK) {
      SetLastError(errEngine, QStringLiteral("Die Datenbank kann nicht erstellt werden: ") + LastErrorMsg());
      ok = false;
    }
    // A database made just now is checked as well.
    if (ok && AConnectionString.Params(QStringLiteral("noversioncheck")) != QLatin1String("1")) {
      // With "autodbupdate=1", CheckVersion is allowed to update the database.
      ok = CheckVersion(AConnectionString.Params(QStringLiteral("autodbupdate")) == QLatin1String("1"));
      if (!ok)
        SetLastError(errVersion, VersionMismatchText());
    }
    if (ok)
      ok = CheckSecurity();
    if (ok)
      RemoveOrphanedSchemeResults();
  } catch (const std::exception &E) {
    SetLastError(errEngine, ErrorText(E));
    ok = false;
  }
  // Any failed step closes FDB, so Connected() returns false while LastError keeps the reason.
  if (!ok)
    FDB.Close();
  return Connected();
}

void TbfwADODataModule::Disconnect()
{
  TbfwDataModule::Disconnect();
  FDB.Close();
}

bool TbfwADODataModule::IsDatabaseEmpty()
{
  return FDB.TableNames().isEmpty();
}

std::unique_ptr<TSIQuery> TbfwADODataModule::CreateSIQuery(const QString &ASQL, const QVariantList &AParams,
                                                           bool AOpen, const QString &AUniqueTableName)
{
  // The caller owns the returned query.
  auto q = std::make_unique<TSIQuery>(&FDB);
  q->SetCommandText(ASQL);
  q->Params = AParams;
  // Set before opening: the fields learn which columns can be written.
  q->SetUniqueTableName(AUniqueTableName);
  // Opening never throws from here. On failure the query comes back closed, with the error
  // recorded.
  if (AOpen)
    OpenCreatedQuery(*q);
  return q;
}

void TbfwADODataModule::OpenCreatedQuery(TDataSet &AQuery)
{
  try {
    AQuery.Open();
  } catch (const std::exception &E) {
    // The caller gets the query closed; why stays readable here.
    SetLastError(errEngine, ErrorText(E));
  }
}

std::unique_ptr<TDataSet> TbfwADODataModule::CreateQuery(const QString &ASQL, const QVariantList &AParams,
                                                         const QString &AUniqueTableName, bool AOpen)
{
  return CreateSIQuery(ASQL, AParams, AOpen, AUniqueTableName);
}

std::unique_ptr<TDataSet> TbfwADODataModule::CreateReadOnlyQuery(const QString &ASQL)
{
  QString Reason;
  // The text check rejects before anything runs. The message carries at most 300 characters of the
  // simplified SQL.
  if (!IsReadOnlySelectSQL(ASQL, &Reason))
    throw EQueryNotAllowed(Reason + QStringLiteral(" (") + ASQL.simplified().left(300) + QLatin1Char(')'));
  const TReportQueryLimits Limits = TReportQueryLimits::Read();
  auto Q = CreateSIQuery(ASQL, {}, false);
  Q->ReadOnly = true;
  // Limits are read once per call and applied to rows, text, values and memory.
  Q->SetReadLimits(Limits.MaxRows, Limits.MaxTextBytes, TReportQueryLimits::MaxValues, Limits.MaxMemoryBytes);
  Q->QueryTimeout = Limits.TimeoutSeconds;
  // Whatever the text check let through is undone: the query runs in a
  // transaction of its own (a savepoint inside the caller's) that is always
  // rolled back, its rows being read whole before.
  if (!TransBegin())
    throw EDatabaseError(LastErrorMsg());
  try {
    RunReportQuery(
        Limits,
        [&](const TReportQueryStop &AStop) {
          Q->StopCheck = AStop;
          Q->Open();
        },
        [&Q] { Q->Cancel(); });
  } catch (const ESQLReadLimit &E) {
    TransRollback();
    throw EReportQueryStopped(E.IsMemory() ? ReportMemoryText(Limits) : E.Message(), false);
  } catch (...) {
    TransRollback();
    throw;
  }
  // The stop check belongs to this run only, so the returned query keeps none.
  Q->StopCheck = nullptr;
  // The rollback also runs on success, so nothing the query did remains. If that rollback fails,
  // an exception is thrown and the query is discarded.
  if (!TransRollback())
    throw EDatabaseError(LastErrorMsg());
  return Q;
}

bool TbfwADODataModule::RunCommand(const QString &ASQL)
{
  return RunCommand(ASQL, {});
}

// Returns false with the FDB message recorded as errEngine.
bool TbfwADODataModule::RunCommand(const QString &ASQL, const QVariantList &AParams)
{
  if (FDB.Execute(ASQL, AParams))
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

// Each transaction wrapper passes through FDB's result and records its message on failure.
bool TbfwADODataModule::TransBegin()
{
  if (FDB.TransBegin())
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

bool TbfwADODataModule::TransCommit()
{
  if (FDB.TransCommit())
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

bool TbfwADODataModule::TransRollback()
{
  if (FDB.TransRollback())
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}
