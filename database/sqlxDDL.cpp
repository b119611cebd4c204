/*
 * Turns the scripts of a schema document into an ordered list of steps and runs them through a
 * handler the caller supplies. Collect walks each version after FFromVersion up to FToVersion. For
 * each, CollectScript appends begin and end markers, one step per recognised child element of the
 * matching script element, and a version-update step. Table elements become DDL at collection
 * time, through OnTableSQL or the static TableSQL. Execute collects first, then hands each step to
 * TsqlxDDLExecStep::Execute, which calls the owner's OnExecuteAction and reads back the result the
 * handler set.
 */
#include "database/sqlxDDL.h"

#include "database/sqlxCore.h"
#include "database/sqlxDocumenterMSSQL.h"
#include "database/sqlxDocumenterSQLite.h"

// ---- TsqlxDDLExecStep -------------------------------------------------------

TsqlxDDLExecStep::TsqlxDDLExecStep(TsqlxDDLExec *AOwner, TsqlxDDLStepType AType, int AVersion)
    : FOwner(AOwner), FVersion(AVersion), FStepType(AType)
{
}

int TsqlxDDLExecStep::Index() const
{
  // A step built without an owner reports -1; otherwise this is a linear search of the owner's
  // list.
  return FOwner ? FOwner->IndexOf(this) : -1;
}

bool TsqlxDDLExecStep::Execute()
{
  // Without a handler the result becomes 1, so the runner's Execute stops at this step and returns
  // 1.
  if (!FOwner || !FOwner->OnExecuteAction) {
    FResult = 1;
    return false;
  }
  // FResult is not reset before the call, so a handler that never calls SetResult leaves the
  // earlier value in place, which is 0 for a fresh step.
  FOwner->OnExecuteAction(*this);
  return FResult == 0;
}

// ---- TsqlxDDLExec -----------------------------------------------------------

TsqlxDDLExec::TsqlxDDLExec(TbfwXMLDoc *AFile, const QString &ADatabaseType, int AFromVersion,
                           int AToVersion, TsqlxDDLExecMode AMode, TsqlxSQLLanguage ALanguage)
    : FFile(AFile), FDatabaseType(ADatabaseType), FFromVersion(AFromVersion), FToVersion(AToVersion),
      FMode(AMode), FLanguage(ALanguage)
{
}

TsqlxDDLExec::~TsqlxDDLExec() = default;

int TsqlxDDLExec::IndexOf(const TsqlxDDLExecStep *AStep) const
{
  for (size_t i = 0; i < FSteps.size(); ++i)
    if (FSteps[i].get() == AStep)
      return int(i);
  return -1;
}

TsqlxDDLExecStep &TsqlxDDLExec::AddStep(TsqlxDDLStepType AType, int AVersion, const QString &AText)
{
  // Each step sits behind its own unique_ptr, so the reference returned here stays valid while the
  // vector grows.
  FSteps.push_back(std::make_unique<TsqlxDDLExecStep>(this, AType, AVersion));
  FSteps.back()->FText = AText;
  return *FSteps.back();
}

QString TsqlxDDLExec::TableSQL(const TXMLNode &ATableNode, TsqlxSQLLanguage ALanguage)
{
  // A throwaway one-table model; any exception from loading or writing passes to the caller, and
  // CollectScript catches EsqlxError.
  TsqlxTables Tables;
  TsqlxTable &Table = Tables.Add();
  Table.LoadFromXML(ATableNode);
  // Every language other than sqlMSSQL goes to the SQLite writer.
  if (ALanguage == sqlMSSQL)
    return TsqlxDocumenterMSSQL().GetSQL(Table);
  return TsqlxDocumenterSQLite().GetSQL(Table);
}

int TsqlxDDLExec::CollectScript(int AVersion)
{
  AddStep(stComment, AVersion, QStringLiteral("BEGIN SCRIPT #%1").arg(AVersion));
  // Result stays 2 unless the script element is found; the markers are still added, but Collect
  // then clears the list.
  int Result = 2;
  TXMLNode Script;
  if (FFile)
    Script = FFile->RootNode().SelectSingleNode(
        QStringLiteral("scripts/script[ @dbversion='%1' ]").arg(AVersion));
  // Example: running from 21 to 22 selects scripts/script[ @dbversion='22' ].
  if (Script) {
    const QList<TXMLNode> Children = Script.ChildElements();
    for (int i = 0; i < Children.size(); ++i) {
      const TXMLNode &Child = Children[i];
      // The number is the child's position among all child elements, so skipped elements leave
      // gaps in the numbering.
      AddStep(stComment, AVersion, QStringLiteral("Step #%1").arg(i));
      const QString Kind = Child.NodeName();
      TsqlxDDLStepType Type = stSQL;
      QString Text;
      QString Params;
      if (Kind == QLatin1String("table")) {
        try {
          Text = OnTableSQL ? OnTableSQL(Child, FLanguage) : TableSQL(Child, FLanguage);
        } catch (const EsqlxError &) {
          // A SQLite rebuild needs the live table; the step handler writes
          // it when the step runs.
          Text.clear();
        }
      } else if (Kind == QLatin1String("run-sql")) {
        Text = Child.Text();
        Params = Child.Attribute(QStringLiteral("params"));
      } else if (Kind == QLatin1String("call-function")) {
        Type = stCallFunction;
        Text = Child.Attribute(QStringLiteral("name"));
        Params = Child.Attribute(QStringLiteral("params"));
      } else if (Kind != QLatin1String("call-script")) {
        continue; // not a step
      }
      TsqlxDDLExecStep &Step = AddStep(Type, AVersion, Text);
      Step.FNode = Child;
      Step.FParams.SetCommaText(Params);
      // Only the exact value "1" turns errors off.
      Step.FIgnoreErrors = Child.Attribute(QStringLiteral("ignore-errors")) == QLatin1String("1");
    }
    AddStep(stUpdateDBVersion, AVersion, QString::number(AVersion));
    Result = 0;
  }
  AddStep(stComment, AVersion, QStringLiteral("END SCRIPT #%1 - Result : %2").arg(AVersion).arg(Result));
  return Result;
}

int TsqlxDDLExec::Collect()
{
  FSteps.clear();
  // FFromVersion itself is not run; when FToVersion is not above it, nothing is collected and 0 is
  // returned.
  for (int Version = FFromVersion + 1; Version <= FToVersion; ++Version) {
    const int Result = CollectScript(Version);
    if (Result != 0) {
      // One missing script discards the whole list, including the steps of earlier versions.
      FSteps.clear();
      return Result;
    }
  }
  return 0;
}

int TsqlxDDLExec::Execute()
{
  const int Collected = Collect();
  if (Collected != 0 || FMode == emSimulate)
    return Collected;
  // IgnoreErrors is not read here, so a step's result alone decides whether the run stops.
  for (const auto &Step : FSteps) {
    Step->Execute();
    if (Step->Result() != 0)
      return Step->Result();
  }
  return 0;
}
