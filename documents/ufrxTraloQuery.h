#pragma once
// The program's report dataset: runs a template's SQL through the open
// data module, with the caller's "sql/filter" merged in. Until its report
// is prepared it is an empty placeholder table with the one field "tempid",
// so loading a report never touches the database. Also the four report
// functions that read report variables with a type and translate texts.
//
//   RegisterTraloReportClasses();          // once at start
//   SetTraloQueryDataModule(&Data);        // the print system's Data does this
#include "platform/report/rptReport.h"

#include <memory>

class TbfwDataModule;

class TfrxTraloQuery : public TReportDataset
{
public:
  TfrxTraloQuery(TReport &AOwner, const TReportDatasetDef &ADef);
  ~TfrxTraloQuery() override;

  // The query of the last run, else the placeholder.
  TDataSet *DataSet() const override;
  // Runs the SQL again when it or the filter changed, or the last query is
  // closed. The SQL runs as a read-only query of the data module: a
  // statement that would write is refused before anything runs. A failing
  // or refused SQL leaves the placeholder (the report prints without its
  // rows) and goes to the debug channel, a refusal as an error; the same
  // text is not tried again. One stopped by its bounds or by the user
  // leaves the placeholder too and sets Stopped.
  void RefreshData() override;

  QString LastRunSQL() const { return FLastRunSQL; }
  // Why the last run gave no rows; empty when it ran.
  QString LastError() const { return FLastError; }
  // The last run was stopped by its bounds (deadline, caps) or by the user
  // (EReportQueryStopped): the report is not to be built then.
  bool Stopped() const { return FStopped; }
  bool StoppedByUser() const { return FStoppedByUser; }
  // Stored with the template, not evaluated: bands group and nest instead.
  QString LinkKeyFields() const { return FDef.LinkKeyFields; }
  QString LinkForeignFields() const { return FDef.LinkForeignFields; }
  QString LinkForeignDataset() const { return FDef.LinkForeignDataset; }

  static QString ClassDescription() { return QStringLiteral("Tralo Query"); }

private:
  QString FLastRunSQL;
  QString FLastError;
  bool FStopped = false;
  bool FStoppedByUser = false;
  std::unique_ptr<TDataSet> FFreeDataset;
  TDataSet *FCurrent = nullptr;
};

// The data module every TfrxTraloQuery runs its SQL through.
void SetTraloQueryDataModule(TbfwDataModule *AData);
TbfwDataModule *TraloQueryDataModule();

// Makes TfrxTraloQuery the dataset class of reports and adds the functions
// bfwGetVariableAsString, bfwGetVariableAsFloat, bfwGetVariableAsInt and
// bfwTranslate (category "Tralo").
void RegisterTraloReportClasses();
