#pragma once
// Transact-SQL for SQL Server, as the databases made by the Windows program
// carry it: bracketed table names, IDENTITY keys, constraints added after
// all tables exist.
//
// A live database is read back through the ODBC driver's catalogue
// (SQLTables, SQLColumns, SQLPrimaryKeys, SQLStatistics, SQLForeignKeys),
// so any driver that has one serves, not only SQL Server's:
//
//   TsqlxDocumenterMSSQL W;
//   W.Database = &Data.DB();
//   TsqlxFile Doc; Doc.NewFile(sftSchema);
//   W.SaveToXML(Doc);
#include "platform/sql/sqlODBC.h"
#include "sqlxDocumenter.h"

class TsqlxDocumenterMSSQL : public TsqlxDocumenter
{
public:
  // The live database, for reading its schema; not owned.
  TODBCConnection *Database = nullptr;

  // The SQL type of a schema type ("VARCHAR", "INT IDENTITY(1,1)", ...);
  // "UNKNOWN" for types SQL Server has no column for.
  static QString SQLType(TsqlxFieldType AType);
  // The schema type of a column as the catalogue describes it, with the
  // size of a text column in ASize: the reverse of SQLType, so MONEY reads
  // as Currency, TINYINT as Byte and a type named as one the server numbers
  // itself (SQL Server's "int identity", PostgreSQL's "serial") as AutoInc.
  // ReadTable also asks the driver which columns the server numbers.
  static TsqlxFieldType FieldTypeOf(const TODBCConnection::TColumnInfo &AColumn, int *ASize = nullptr);

  // The user tables of Database, without system tables.
  void GetTables(QStringList &AList) override;
  // Columns (type, size, required; key columns always required), the
  // primary key first and the other indexes by name, and the foreign keys,
  // one relationship per key with its columns in key order. A key the
  // driver names none of is called "PK_<table>", a foreign key
  // "FK_<table>_<referenced table>". EsqlxError without a database or for
  // a table it does not have.
  void ReadTable(TsqlxTable &ATable) override;
  void GetStepSQL(int AStep, TsqlxTable &ATable, QString &ASQL) override;

private:
  QString TableStatement(const TsqlxTable &ATable) const;
  QString KeyStatements(const TsqlxTable &ATable) const;
  QString ForeignKeyStatements(const TsqlxTable &ATable) const;
};
