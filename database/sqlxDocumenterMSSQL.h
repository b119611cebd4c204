#pragma once
// Transact-SQL for SQL Server, as the databases made by the Windows program
// carry it: bracketed table names, IDENTITY keys, constraints added after
// all tables exist.
#include "sqlxDocumenter.h"

class TsqlxDocumenterMSSQL : public TsqlxDocumenter
{
public:
  // The SQL type of a schema type ("VARCHAR", "INT IDENTITY(1,1)", ...);
  // "UNKNOWN" for types SQL Server has no column for.
  static QString SQLType(TsqlxFieldType AType);

  // Reading a live SQL Server database needs the ODBC connection, which
  // this writer does not hold: both raise EsqlxError.
  void GetTables(QStringList &AList) override;
  void ReadTable(TsqlxTable &ATable) override;
  void GetStepSQL(int AStep, TsqlxTable &ATable, QString &ASQL) override;

private:
  QString TableStatement(const TsqlxTable &ATable) const;
  QString KeyStatements(const TsqlxTable &ATable) const;
  QString ForeignKeyStatements(const TsqlxTable &ATable) const;
};
