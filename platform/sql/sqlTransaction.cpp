#include "sqlTransaction.h"

#include "sqlSQLite.h"

#include <sqlite3.h>

QString TSQLTransactionLevels::SavepointName(int ALevel)
{
  return QStringLiteral("tralo_level_%1").arg(ALevel);
}

QStringList TSQLTransactionLevels::BeginSQL(TSQLSavepointSyntax ASyntax, int ALevel)
{
  const QString Name = SavepointName(ALevel);
  if (ASyntax == tssMSSQL)
    // With autocommit off the server opens its transaction only with the
    // first statement that works on data, and SAVE TRANSACTION is none:
    // a DELETE on a table variable opens it without touching anything.
    // BEGIN TRANSACTION would nest a second one that the commit leaves open.
    return {QStringLiteral("DECLARE @tralo_open TABLE (n INT); IF @@TRANCOUNT = 0 DELETE FROM @tralo_open; "
                           "SAVE TRANSACTION ") +
            Name};
  return {QStringLiteral("SAVEPOINT ") + Name};
}

QStringList TSQLTransactionLevels::CommitSQL(TSQLSavepointSyntax ASyntax, int ALevel)
{
  // A SQL Server savepoint cannot be released; it ends with the transaction.
  if (ASyntax == tssMSSQL)
    return {};
  return {QStringLiteral("RELEASE SAVEPOINT ") + SavepointName(ALevel)};
}

QStringList TSQLTransactionLevels::RollbackSQL(TSQLSavepointSyntax ASyntax, int ALevel)
{
  const QString Name = SavepointName(ALevel);
  if (ASyntax == tssMSSQL)
    return {QStringLiteral("ROLLBACK TRANSACTION ") + Name};
  // ROLLBACK TO keeps the savepoint on the stack; the release ends the level.
  return {QStringLiteral("ROLLBACK TO SAVEPOINT ") + Name, QStringLiteral("RELEASE SAVEPOINT ") + Name};
}

QString TSQLTransactionLevels::NoTransactionText()
{
  return QStringLiteral("Es ist keine Transaktion offen.");
}

void TSQLTransactionLevels::RaiseNoTransaction()
{
  throw ESQLError(NoTransactionText(), SQLITE_MISUSE);
}

bool TSQLTransactionLevels::RunAll(const QStringList &AStatements)
{
  for (const QString &S : AStatements)
    if (!Engine.Execute(S))
      return false;
  return true;
}

bool TSQLTransactionLevels::Begin()
{
  if (FLevel == 0) {
    if (!Engine.BeginOuter())
      return false;
    FLevel = 1;
    return true;
  }
  if (!EngineActive()) {
    // The engine ended the real transaction behind our back; a savepoint
    // now would silently start a new one.
    Engine.Error(QStringLiteral("Die Transaktion wurde bereits beendet."));
    return false;
  }
  if (!RunAll(BeginSQL(FSyntax, FLevel + 1)))
    return false;
  ++FLevel;
  return true;
}

bool TSQLTransactionLevels::Commit()
{
  if (FLevel == 0)
    RaiseNoTransaction();
  if (FLevel == 1) {
    if (!EngineActive()) {
      // Its work is gone already: committing would report lost work as saved.
      FLevel = 0;
      Engine.Error(QStringLiteral("Die Transaktion wurde bereits beendet; ihre Änderungen sind nicht gespeichert."));
      return false;
    }
    if (!Engine.CommitOuter()) {
      if (!EngineActive())
        FLevel = 0;
      return false;
    }
    FLevel = 0;
    return true;
  }
  if (!RunAll(CommitSQL(FSyntax, FLevel)))
    return false;
  --FLevel;
  return true;
}

bool TSQLTransactionLevels::Rollback()
{
  if (FLevel == 0)
    RaiseNoTransaction();
  if (FLevel == 1) {
    FLevel = 0;
    // Nothing left to undo when the engine already ended it.
    return !EngineActive() || Engine.RollbackOuter();
  }
  const bool Ok = RunAll(RollbackSQL(FSyntax, FLevel));
  --FLevel;
  return Ok;
}
