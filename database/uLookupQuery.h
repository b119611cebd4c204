#pragma once
// Where the lookup controls (the spinner and the browse dialog) run their
// statements: through a data module's CreateQuery, or through an own
// TSIQuery on an ODBC connection when no data module is set. The statements
// are written for SQL Server ("SELECT TOP 1", "ISNULL", "+" between texts);
// on SQLite they are rewritten before they run, since the data modules pass
// texts through unchanged. Values typed by the user go in as named values.
//
//   TLookupQuery L;
//   L.SetDatamodule(&Data);
//   TDataSet *R = L.Run("SELECT TOP 1 PersonID, Name FROM tPerson WHERE Name LIKE :t ORDER BY Name",
//                       QVariantHash{{":t", Typed + "%"}});
//   if (!R->IsEmpty()) ... R->Fields(0).AsString() ...
//
// A result lives until the next Run, Clear or a change of the source.
#include "platform/data/dataSet.h"

#include <QString>
#include <QVariantHash>
#include <exception>
#include <memory>

class TbfwDataModule;
class TODBCConnection;
class TSIQuery;

// The message a failed lookup shows: the engine's text.
QString LookupErrorText(const std::exception &AError);

class TLookupQuery
{
public:
  TLookupQuery();
  ~TLookupQuery();
  TLookupQuery(const TLookupQuery &) = delete;
  TLookupQuery &operator=(const TLookupQuery &) = delete;

  TbfwDataModule *Datamodule() const { return FDataModule; }
  // Frees the data module's result.
  void SetDatamodule(TbfwDataModule *ADataModule);
  TODBCConnection *Connection() const { return FConnection; }
  // The own query is made on first use.
  void SetConnection(TODBCConnection *AConnection);
  bool HasSource() const { return FDataModule || FConnection; }

  // The engine behind the source is SQLite (the embedded module, or an ODBC
  // driver for SQLite).
  bool SQLiteTarget() const;
  // Texts are compared and ordered in German order (DE_CI): only the
  // embedded module registers that collation on its connection.
  bool GermanCollation() const;
  // ASQL as it goes to the engine.
  QString EngineSQL(const QString &ASQL) const;

  // Runs ASQL with its named values (":name" -> value); the previous result
  // is freed first. Raises Exception with the engine's message, or when
  // there is no source.
  TDataSet *Run(const QString &ASQL, const QVariantHash &AParams = {});
  // The last result; null before the first Run and after a failed one.
  TDataSet *Result() const { return FResult; }
  void Clear();

private:
  TbfwDataModule *FDataModule = nullptr;
  TODBCConnection *FConnection = nullptr;
  std::unique_ptr<TDataSet> FModuleResult;
  std::unique_ptr<TSIQuery> FOwnQuery;
  TDataSet *FResult = nullptr;
};
