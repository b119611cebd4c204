/*
 * Provides the report dataset that runs a template's SQL through one process-wide data module, and
 * registers the report functions that go with it. RegisterTraloReportClasses installs a factory,
 * so every report dataset becomes a TfrxTraloQuery, and SetTraloQueryDataModule sets the module
 * that all instances query. On RefreshData an instance merges the parent report's filter into its
 * SQL, runs it as a read-only query it owns, and points FCurrent at it. DataSet hands out FCurrent
 * or the placeholder. FLastRunSQL and FLastError keep an open or failed text from being run again.
 */
#include "ufrxTraloQuery.h"

#include "calculation/uBetragFelder.h"
#include "database/uSIQuery.h"
#include "database/ubfwDataModule.h"
#include "documents/ubfwPrintSystem.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwXMLDoc.h"
#include "framework/ubfwlocApp.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlFormat.h"

namespace {

// Null until SetTraloQueryDataModule is called; while it is null, RefreshData never queries and
// leaves the placeholder.
TbfwDataModule *GData = nullptr;

} // namespace

void SetTraloQueryDataModule(TbfwDataModule *AData)
{
  GData = AData;
}

TbfwDataModule *TraloQueryDataModule()
{
  return GData;
}

TfrxTraloQuery::TfrxTraloQuery(TReport &AOwner, const TReportDatasetDef &ADef) : TReportDataset(AOwner, ADef)
{
  // Starting on the placeholder gives DataSet a table to return before any run.
  FCurrent = Placeholder();
}

TfrxTraloQuery::~TfrxTraloQuery() = default;

TDataSet *TfrxTraloQuery::DataSet() const
{
  // Falls back to the placeholder also when FCurrent is null.
  return FCurrent ? FCurrent : Placeholder();
}

void TfrxTraloQuery::RefreshData()
{
  // Without a parent report (or when UseParentFilter is off), prepared stays true and the filter
  // stays empty, so the SQL runs unfiltered.
  bool prepared = true;
  QString filter;
  if (UseParentFilter())
    if (auto *owner = dynamic_cast<TbfwfrxReport *>(&Owner()); owner && owner->bfwReport()) {
      // Until the owning report is generated, the SQL is not run.
      prepared = owner->bfwReport()->Generated();
      filter = owner->bfwReport()->Options()->PathText(QStringLiteral("sql/filter"));
    }
  QString sql = FDef.SQL;
  // The filter is merged before the comparison with FLastRunSQL, so a changed filter counts as
  // changed SQL and causes a new run.
  AddSQLFilter(sql, filter, 0);
  // These exits leave FLastRunSQL untouched, so a text that was never run still runs once the
  // report is prepared and a data module is set.
  if (!prepared || !GData || sql.trimmed().isEmpty()) {
    FCurrent = Placeholder();
    return;
  }
  // An identical text whose query is still open needs nothing; if that query was closed, the run
  // is repeated.
  if (sql == FLastRunSQL && FCurrent != Placeholder() && FCurrent->Active())
    return;
  // The same text failed already: once is enough for the debug channel.
  if (sql == FLastRunSQL && !FLastError.isEmpty())
    return;
  // The text is recorded before running, so a throw below still marks it as tried and the check
  // above skips it next time.
  FLastRunSQL = sql;
  FLastError.clear();
  FStopped = FStoppedByUser = false;
  FCurrent = Placeholder();
  // The old query is freed only after FCurrent has moved to the placeholder, so FCurrent never
  // points at a destroyed dataset.
  FFreeDataset.reset();
  try {
    // A template comes from outside: its SQL may only read.
    FFreeDataset = GData->CreateReadOnlyQuery(sql);
    // The room book's amounts print from their four places, as Currency
    // columns do.
    MarkBetragFelder(*FFreeDataset);
    // FCurrent only borrows the query; FFreeDataset owns it until the next run replaces it.
    FCurrent = FFreeDataset.get();
  } catch (const std::exception &e) {
    // The report prints without rows; the cause is for the debug channel,
    // and a refused query is shown there as an error.
    FFreeDataset.reset();
    FCurrent = Placeholder();
    // A framework Exception supplies its own message; any other std::exception supplies what().
    const auto *x = dynamic_cast<const Exception *>(&e);
    FLastError = x ? x->Message() : QString::fromUtf8(e.what());
    // A stop returns before the debug write, but FLastError is already set, so the same text is
    // not run again.
    if (const auto *stopped = dynamic_cast<const EReportQueryStopped *>(&e)) {
      // The report says so itself; a cancel needs no word.
      FStopped = true;
      FStoppedByUser = stopped->ByUser();
      return;
    }
    // A query refused as not allowed is logged as an error; any other failure is logged as a
    // warning.
    bfwDebug().Write(dynamic_cast<const EQueryNotAllowed *>(&e) ? dlError : dlWarning,
                     QStringLiteral("Datenquelle „%1“: %2").arg(Name(), FLastError), QStringLiteral("Report"));
  }
}

namespace {

// A report variable's value by name; Null when there is none or it fails.
TReportValue VariableValue(TReportExprContext &AContext, const std::vector<TReportValue> &AArgs)
{
  if (AArgs.empty())
    return TReportValue();
  TReportValue v;
  try {
    // The name is trimmed. A missing variable or a throwing lookup yields Null, so the typed
    // functions below convert Null instead of failing.
    if (!AContext.GetVariable(AArgs[0].AsString(AContext.FormatSettings()).trimmed(), v))
      return TReportValue();
  } catch (const Exception &) {
    return TReportValue();
  }
  return v;
}

} // namespace

void RegisterTraloReportClasses()
{
  // From this call on, every dataset of every report is a TfrxTraloQuery.
  SetReportDatasetFactory([](TReport &AOwner, const TReportDatasetDef &ADef) -> std::unique_ptr<TReportDataset> {
    return std::make_unique<TfrxTraloQuery>(AOwner, ADef);
  });
  const QString category = QStringLiteral("Tralo");
  const QString variableText = QStringLiteral(" Gibt eine Variable als bestimmten Datentyp zurück.");
  RegisterReportFunction(
      {QStringLiteral("bfwGetVariableAsString"), category,
       QStringLiteral("function bfwGetVariableAsString(VariableName: String; Format: String = ''): String"),
       variableText, [](TReportExprContext &C, const std::vector<TReportValue> &A) {
         const TReportValue v = VariableValue(C, A);
         const QString format = A.size() > 1 ? A[1].AsString(C.FormatSettings()) : QString();
         // The format is used only for currency and numeric values: a Currency 12.5 with "0.00"
         // goes through FormatCurr. Any other value is converted to a string and the format is
         // ignored.
         if (!format.isEmpty() && v.IsCurrency)
           return TReportValue::String(FormatCurr(format, v.AsCurrency(), C.FormatSettings()));
         if (!format.isEmpty() && (v.IsNumeric() || v.Kind == TReportValue::vkFloat))
           return TReportValue::String(FormatFloat(format, v.AsFloat(), C.FormatSettings()));
         return TReportValue::String(v.AsString(C.FormatSettings()));
       }});
  RegisterReportFunction({QStringLiteral("bfwGetVariableAsFloat"), category,
                          QStringLiteral("function bfwGetVariableAsFloat(VariableName: String): Double"), variableText,
                          [](TReportExprContext &C, const std::vector<TReportValue> &A) {
                            return TReportValue::Float(VariableValue(C, A).AsFloat());
                          }});
  RegisterReportFunction({QStringLiteral("bfwGetVariableAsInt"), category,
                          QStringLiteral("function bfwGetVariableAsInt(VariableName: String): Integer"), variableText,
                          [](TReportExprContext &C, const std::vector<TReportValue> &A) {
                            return TReportValue::Integer(VariableValue(C, A).AsInteger());
                          }});
  RegisterReportFunction({QStringLiteral("bfwTranslate"), category,
                          QStringLiteral("function bfwTranslate(AText: String): String"),
                          QStringLiteral(" Übersetzt den Text-Parameter in die aktive Sprache."),
                          [](TReportExprContext &C, const std::vector<TReportValue> &A) {
                            // A call without an argument translates an empty string.
                            QString text = A.empty() ? QString() : A[0].AsString(C.FormatSettings());
                            TlocApplication &loc = bfwApplication().Localization();
                            // TranslateString changes text in place, and each call runs in its own
                            // Begin/End pair.
                            loc.TranslationBegin();
                            loc.TranslateString(text);
                            loc.TranslationEnd();
                            return TReportValue::String(text);
                          }});
}
