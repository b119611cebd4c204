#pragma once
// SQLite DDL for calculation database files. Keys and foreign keys are part
// of CREATE TABLE (SQLite cannot add them later); a single AutoInc key is
// the rowid; text columns compare without case, as the Windows engines did.
// Alterations that ALTER TABLE cannot do are a table rebuild, generated
// from the live table, so it needs Database.
#include "sqlxDocumenter.h"

class TSQLiteConnection;

class TsqlxDocumenterSQLite : public TsqlxDocumenter
{
public:
  // The live database, for reading tables and for rebuilds; not owned.
  TSQLiteConnection *Database = nullptr;

  // The declared type of a column, with COLLATE NOCASE for text columns;
  // the primary-key clause is added by the table statement.
  static QString SQLType(const TsqlxColumn &AColumn);

  void GetTables(QStringList &AList) override;
  // Reads columns (with their declared types), the primary key, indexes and
  // foreign keys with the constraint names of the table's CREATE statement.
  void ReadTable(TsqlxTable &ATable) override;
  void GetStepSQL(int AStep, TsqlxTable &ATable, QString &ASQL) override;

  // True when the alteration of ATable needs a rebuild instead of
  // ALTER TABLE ADD COLUMN and CREATE/DROP INDEX.
  static bool NeedsRebuild(const TsqlxTable &ATable);

private:
  QString CreateTableSQL(const TsqlxTable &ATable, const QString &AName) const;
  QString IndexStatements(const TsqlxTable &ATable, bool ACreateOnly) const;
  QString AddColumnStatements(const TsqlxTable &ATable) const;
  QString RebuildSQL(const TsqlxTable &AAlter);
  QString DeclaredName(const TsqlxTable &ATable, const QString &AColumn) const;
  QString ColumnList(const TsqlxTable &ATable, const QString &AColumns) const;
  QString RefColumnList(const TsqlxRelationShip &ARel) const;
};
