#pragma once
// SQLite DDL for calculation database files. Keys and foreign keys are part
// of CREATE TABLE (SQLite cannot add them later); a single AutoInc key is
// the rowid; text columns compare without case, as the Windows engines did.
// Alterations that ALTER TABLE cannot do are a table rebuild, generated
// from the live table, so it needs Database.
//
// Every foreign key gets an index on its child columns unless an index or
// key of the table already leads with them: without one, each cascade and
// each parent-key check scans the whole child table. These indexes are
// named "FKX_<table>_<columns>", a prefix no schema name uses; ReadTable
// leaves them out, and every table the writer creates or rebuilds gets them
// again.
//
//   TsqlxDocumenterSQLite W;
//   W.Database = &DB;
//   QString SQL = W.MissingForeignKeyIndexSQL();  // for a file made without them
//   if (!SQL.isEmpty()) DB.Execute(SQL);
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

  // True for the names of the indexes the writer adds for foreign keys.
  static bool IsForeignKeyIndexName(const QString &AName);
  // The statements that add every foreign-key index the live Database
  // lacks, judged by its tables, keys and indexes as they stand; empty when
  // none is missing.
  QString MissingForeignKeyIndexSQL();

private:
  QString CreateTableSQL(const TsqlxTable &ATable, const QString &AName) const;
  QString IndexStatements(const TsqlxTable &ATable, bool ACreateOnly) const;
  QString AddColumnStatements(const TsqlxTable &ATable) const;
  QString RebuildSQL(const TsqlxTable &AAlter);
  QString DeclaredName(const TsqlxTable &ATable, const QString &AColumn) const;
  QString ColumnList(const TsqlxTable &ATable, const QString &AColumns) const;
  QString RefColumnList(const TsqlxRelationShip &ARel) const;
  // The foreign-key indexes ATable needs beside its own indexes and key.
  QString ForeignKeyIndexStatements(const TsqlxTable &ATable) const;
  // The table ARel refers to, from the schema being written or ATable
  // itself; null when neither has it.
  const TsqlxTable *RefTableOf(const TsqlxTable &ATable, const TsqlxRelationShip &ARel) const;
};
