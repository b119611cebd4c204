#pragma once
// The upgrade runner: collects the scripts of a schema document from one
// database version up to another into a list of steps and runs them in
// order through a step handler that the data layer supplies.
//
//   TsqlxDDLExec Exec(&SchemaFile, "", 21, 22, emRun, sqlSQLite);
//   Exec.OnExecuteAction = [&](TsqlxDDLExecStep &AStep) { ... AStep.SetResult(0); };
//   int Result = Exec.Execute();  // 0 done, 1 no handler, 2 script missing, else the failed step's result
#include "framework/ubfwXMLDoc.h"
#include "platform/rtl/rtlClasses.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum TsqlxDDLExecMode { emSimulate, emRun };
// The dialects a table step is written in; SQLite takes the place of the
// embedded engine of the Windows programs.
enum TsqlxSQLLanguage { sqlMSSQL, sqlSQLite };
enum TsqlxDDLStepType { stSQL, stCallFunction, stComment, stUpdateDBVersion };

class TsqlxDDLExec;
class TsqlxDDLExecStep;

using TsqlxDDLExecuteEvent = std::function<void(TsqlxDDLExecStep &ASender)>;
// The DDL of one "table" step element in the run's language.
using TsqlxTableSQLEvent = std::function<QString(const TXMLNode &ATableNode, TsqlxSQLLanguage ALanguage)>;

class TsqlxDDLExecStep
{
public:
  TsqlxDDLExecStep(TsqlxDDLExec *AOwner, TsqlxDDLStepType AType, int AVersion);

  TsqlxDDLExec *Owner() const { return FOwner; }
  // Position in the owner's list, from 0.
  int Index() const;
  // The script's child element the step was built from; null for comments
  // and version steps.
  TXMLNode Node() const { return FNode; }
  // The database version of the script the step belongs to.
  int Version() const { return FVersion; }

  TsqlxDDLStepType StepType() const { return FStepType; }
  const QString &Text() const { return FText; }
  // A handler may write the text a step really ran (table steps on SQLite).
  void SetText(const QString &AText) { FText = AText; }
  const TStringList &Params() const { return FParams; }
  bool IgnoreErrors() const { return FIgnoreErrors; }

  int Result() const { return FResult; }
  void SetResult(int AResult) { FResult = AResult; }
  const QString &ResultMsg() const { return FResultMsg; }
  void SetResultMsg(const QString &AMsg) { FResultMsg = AMsg; }

  // Hands the step to the owner's handler; without one the result is 1.
  // True when the result is 0 afterwards.
  bool Execute();

private:
  friend class TsqlxDDLExec;
  TsqlxDDLExec *FOwner;
  TXMLNode FNode;
  int FVersion;
  int FResult = 0;
  TsqlxDDLStepType FStepType;
  TStringList FParams;
  QString FText;
  QString FResultMsg;
  bool FIgnoreErrors = false;
};

class TsqlxDDLExec
{
public:
  // AFile is not owned and must outlive the runner. ADatabaseType is kept
  // for callers but not used.
  TsqlxDDLExec(TbfwXMLDoc *AFile, const QString &ADatabaseType, int AFromVersion, int AToVersion,
               TsqlxDDLExecMode AMode, TsqlxSQLLanguage ALanguage);
  ~TsqlxDDLExec();
  TsqlxDDLExec(const TsqlxDDLExec &) = delete;
  TsqlxDDLExec &operator=(const TsqlxDDLExec &) = delete;

  TsqlxDDLExecMode Mode() const { return FMode; }
  TsqlxSQLLanguage Language() const { return FLanguage; }
  int FromVersion() const { return FFromVersion; }
  int ToVersion() const { return FToVersion; }
  const QString &DatabaseType() const { return FDatabaseType; }
  TbfwXMLDoc *File() const { return FFile; }

  TsqlxDDLExecuteEvent OnExecuteAction;
  // Writes table steps; the schema model's writer for the language unless set.
  TsqlxTableSQLEvent OnTableSQL;

  // Collects the steps (dropping those of an earlier run). 0, or 2 when a
  // script is missing; then the list is empty.
  int Collect();
  // Collects and runs the steps: 0 when all ran, 2 when a script is missing
  // (nothing ran), otherwise the result of the first step that failed. In
  // emSimulate the steps are only collected.
  int Execute();

  int Count() const { return int(FSteps.size()); }
  TsqlxDDLExecStep &Items(int AIndex) const { return *FSteps.at(size_t(AIndex)); }
  int IndexOf(const TsqlxDDLExecStep *AStep) const;
  void Clear() { FSteps.clear(); }

  // The DDL of one table element in ALanguage, written by the schema model's
  // dialect writer.
  static QString TableSQL(const TXMLNode &ATableNode, TsqlxSQLLanguage ALanguage);

private:
  TsqlxDDLExecStep &AddStep(TsqlxDDLStepType AType, int AVersion, const QString &AText = QString());
  int CollectScript(int AVersion);

  TbfwXMLDoc *FFile;
  QString FDatabaseType;
  int FFromVersion;
  int FToVersion;
  TsqlxDDLExecMode FMode;
  TsqlxSQLLanguage FLanguage;
  std::vector<std::unique_ptr<TsqlxDDLExecStep>> FSteps;
};
