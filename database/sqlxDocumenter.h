#pragma once
// The dialect-independent walk of the DDL writers: a whole schema becomes
// all table statements first, then all keys, then all foreign keys, so no
// statement refers to a table that does not exist yet. A dialect fills in
// the text of each step and reads a live database back into the model.
#include "sqlxCore.h"

#include <QStringList>
#include <functional>

class TsqlxDocumenter
{
public:
  TsqlxDocumenter();
  virtual ~TsqlxDocumenter();
  TsqlxDocumenter(const TsqlxDocumenter &) = delete;
  TsqlxDocumenter &operator=(const TsqlxDocumenter &) = delete;

  using TsqlxDocumenterProgressEvent =
      std::function<void(TsqlxDocumenter &ASender, int APos, int AMax, const QString &AText)>;
  TsqlxDocumenterProgressEvent OnProgress;

  // Step 0 tables, step 1 keys, step 2 foreign keys.
  int StepCount() const { return FStepCount; }

  // Names of the tables of the live database.
  virtual void GetTables(QStringList &AList) = 0;
  // Fills the indexes, columns and relationships of ATable (whose Name the
  // caller set) from the live database.
  virtual void ReadTable(TsqlxTable &ATable) = 0;
  // The DDL of one step for one table; empty when the step has nothing to say.
  virtual void GetStepSQL(int AStep, TsqlxTable &ATable, QString &ASQL) = 0;

  // Every step of one table, each text followed by CR LF.
  QString GetSQL(TsqlxTable &ATable);
  // The whole schema of "schema/tables/table" below the root of ADoc.
  QString GetSQL(TbfwXMLDoc &ADoc);
  QString GetSQL(TsqlxTables &ATables);

  // Writes the live database's schema into "schema/tables" of ADoc.
  void SaveToXML(TbfwXMLDoc &ADoc);

protected:
  void DoProgress(int APos, int AMax, const QString &AText);
  // The tables of the schema being written, for looking up referenced
  // tables; null outside GetSQL of a whole schema.
  TsqlxTables *FSchema = nullptr;

private:
  int FStepCount = 3;
};

// A name as written bare where the dialect leaves names unquoted, quoted
// when it is not a plain identifier.
QString sqlxBareOrQuoted(const QString &AName, const std::function<QString(const QString &)> &AQuote);
