/*
 * Runs lookup statements against whichever source is set, with the data module taking precedence
 * over the ODBC connection, and keeps the one result it hands out. FResult points either into
 * FModuleResult or at FOwnQuery, so every setter and Clear drops it before freeing or closing what
 * it points to.
 */
#include "database/uLookupQuery.h"

#include "database/uSIQuery.h"
#include "database/ubfwADODataModule.h"
#include "database/ubfwDataModule.h"
#include "platform/sql/sqlODBC.h"
#include "platform/sql/sqlTranslate.h"

QString LookupErrorText(const std::exception &AError)
{
  // The library's Exception carries its own message text, which is used in preference to what().
  if (const auto *e = dynamic_cast<const Exception *>(&AError))
    return e->Message();
  return QString::fromUtf8(AError.what());
}

TLookupQuery::TLookupQuery() = default;

TLookupQuery::~TLookupQuery() = default;

void TLookupQuery::SetDatamodule(TbfwDataModule *ADataModule)
{
  // Only a result from the module path is dropped here; a result from the own query stays valid.
  if (FResult == FModuleResult.get())
    FResult = nullptr;
  FModuleResult.reset();
  FDataModule = ADataModule;
}

void TLookupQuery::SetConnection(TODBCConnection *AConnection)
{
  FConnection = AConnection;
  if (FOwnQuery) {
    if (FResult == FOwnQuery.get())
      FResult = nullptr;
    FOwnQuery->Close();
    FOwnQuery->SetDatabaseName(AConnection);
  }
}

bool TLookupQuery::SQLiteTarget() const
{
  if (FDataModule) {
    if (FDataModule->DatabaseSystem() == dbsACR)
      return true;
    // An ADO module counts as SQLite when its ODBC connection reports a SQLite server.
    auto *ado = dynamic_cast<TbfwADODataModule *>(FDataModule);
    return ado && ado->DB().ServerKind() == oskSQLite;
  }
  return FConnection && FConnection->ServerKind() == oskSQLite;
}

bool TLookupQuery::GermanCollation() const
{
  return FDataModule && FDataModule->DatabaseSystem() == dbsACR;
}

QString TLookupQuery::EngineSQL(const QString &ASQL) const
{
  return SQLiteTarget() ? SQLiteFromMSSQL(ASQL) : ASQL;
}

void TLookupQuery::Clear()
{
  FResult = nullptr;
  FModuleResult.reset();
  if (FOwnQuery)
    FOwnQuery->Close();
}

TDataSet *TLookupQuery::Run(const QString &ASQL, const QVariantHash &AParams)
{
  // Because the result is cleared first, a Run that throws leaves Result() null.
  Clear();
  const QString sql = EngineSQL(ASQL);
  if (FDataModule) {
    auto q = FDataModule->CreateQuery(sql, AParams, true);
    // A module that keeps its failures in LastError hands back a closed query.
    if (!q || !q->Active())
      throw EDatabaseError(FDataModule->LastErrorMsg());
    FModuleResult = std::move(q);
    FResult = FModuleResult.get();
    return FResult;
  }
  if (!FConnection)
    throw EDatabaseError(QStringLiteral("Keine Datenbankverbindung für die Auswahl."));
  if (!FOwnQuery)
    FOwnQuery = std::make_unique<TSIQuery>(FConnection);
  FOwnQuery->SetSQL(sql);
  // Values bound by an earlier Run are removed, so only AParams are bound.
  FOwnQuery->ClearParams();
  for (auto it = AParams.cbegin(); it != AParams.cend(); ++it)
    FOwnQuery->SetParam(it.key(), it.value());
  FOwnQuery->Open();
  FResult = FOwnQuery.get();
  return FResult;
}
