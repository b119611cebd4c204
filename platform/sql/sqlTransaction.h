#pragma once
// Nested transactions on one connection: the outermost level is the real
// transaction, every inner level a savepoint. Work that runs in a
// transaction of its own (a delete, a save with its parts, a copy) can so
// also run inside a caller's: an inner rollback undoes only the inner work
// and leaves the outer transaction open. The SQLite and the ODBC connection
// both keep one of these and supply what their engine does for the
// outermost level.
//
//   TSQLTransactionLevels Levels(tssStandard);
//   Levels.Engine.BeginOuter = [&] { return Db.Run("BEGIN IMMEDIATE"); };
//   ... CommitOuter, RollbackOuter, Execute, Error (Active when the engine can tell)
//   Levels.Begin();     // level 1: BEGIN IMMEDIATE
//   Levels.Begin();     // level 2: SAVEPOINT tralo_level_2
//   Levels.Rollback();  // ROLLBACK TO and RELEASE: level 1 stays open
//   Levels.Commit();    // COMMIT
//   Levels.Commit();    // raises ESQLError: no level is open
#include <QString>
#include <QStringList>
#include <functional>

// How a server spells savepoints: SAVEPOINT / RELEASE / ROLLBACK TO
// (SQLite, PostgreSQL and the standard), or SAVE TRANSACTION / ROLLBACK
// TRANSACTION (SQL Server, which has no release).
enum TSQLSavepointSyntax { tssStandard, tssMSSQL };

class TSQLTransactionLevels
{
public:
  // What the connection does; every hook but Active is required. A hook
  // that fails has left its message as the connection's last error.
  struct TEngine
  {
    std::function<bool()> BeginOuter;
    std::function<bool()> CommitOuter;
    std::function<bool()> RollbackOuter;
    // Whether the engine still holds the real transaction; empty when it
    // cannot tell. An engine may end it by itself (a failed commit that it
    // rolled back, a script's own COMMIT).
    std::function<bool()> Active;
    // Runs one statement of savepoint SQL.
    std::function<bool(const QString &)> Execute;
    // Sets the connection's last error.
    std::function<void(const QString &)> Error;
  };

  explicit TSQLTransactionLevels(TSQLSavepointSyntax ASyntax = tssStandard) : FSyntax(ASyntax) {}

  TEngine Engine;

  TSQLSavepointSyntax Syntax() const { return FSyntax; }
  void SetSyntax(TSQLSavepointSyntax ASyntax) { FSyntax = ASyntax; }
  // 0 without a transaction, 1 in the real transaction, 2 and up in savepoints.
  int Level() const { return FLevel; }
  // Forgets every level (the connection was closed).
  void Reset() { FLevel = 0; }

  // Opens the next level. False when the engine refused; no level is added.
  bool Begin();
  // Ends the innermost level keeping its work. ESQLError when no level is
  // open. False when the engine refused: the level stays open, so the
  // caller's rollback ends it.
  bool Commit();
  // Ends the innermost level undoing its work; the level is gone even when
  // the engine reports a failure. ESQLError when no level is open.
  bool Rollback();

  // The savepoint name of an inner level; only letters, digits and "_", so
  // every server takes it unquoted.
  static QString SavepointName(int ALevel);
  // The statements that open, keep and undo inner level ALevel (2 and up),
  // each run on its own.
  static QStringList BeginSQL(TSQLSavepointSyntax ASyntax, int ALevel);
  static QStringList CommitSQL(TSQLSavepointSyntax ASyntax, int ALevel);
  static QStringList RollbackSQL(TSQLSavepointSyntax ASyntax, int ALevel);
  // The message of a commit or rollback without an open level.
  static QString NoTransactionText();

private:
  bool EngineActive() const { return !Engine.Active || Engine.Active(); }
  bool RunAll(const QStringList &AStatements);
  [[noreturn]] static void RaiseNoTransaction();

  TSQLSavepointSyntax FSyntax;
  int FLevel = 0;
};
