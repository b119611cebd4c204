// Report expressions and memo texts from arbitrary text, as templates hold
// them. The first byte chooses: even - the rest is a memo text; odd - a
// single expression. What parses is evaluated against a few variables and
// fields, its sums fed three rows; only EReportExpression may come out.
#include "FuzzSupport.h"
#include "platform/report/rptExpression.h"

namespace {

// Supplies the engine with a few variables and the fields of one data set, "ds", for the
// expressions to read. Names are lowered first, so the lookup ignores case. An unknown name
// answers false and leaves AValue untouched.
class TFuzzContext : public TReportExprContext
{
public:
  // The current row, which FeedSums steps from 0 to 2. It is left at 3 afterwards, so a later
  // evaluation sees line# as 4 and betrag as 1234.5 * 4 = 4938.
  int Row = 0;

  // Fixed page numbers, plus line# as Row + 1 (row 0 gives 1). "leer" yields a null, so null
  // handling is reached too.
  bool GetVariable(const QString &AName, TReportValue &AValue) override
  {
    const QString N = AName.toLower();
    if (N == QLatin1String("page#"))
      AValue = TReportValue::Integer(2);
    else if (N == QLatin1String("totalpages#"))
      AValue = TReportValue::Integer(5);
    else if (N == QLatin1String("line#"))
      AValue = TReportValue::Integer(Row + 1);
    else if (N == QLatin1String("reptitle"))
      AValue = TReportValue::String(QStringLiteral("Raumbuch 'Büro'"));
    else if (N == QLatin1String("leer"))
      AValue = TReportValue::Null();
    else
      return false;
    return true;
  }

  bool GetField(const QString &ADataSet, const QString &AField, TReportValue &AValue) override
  {
    // Fields of any other data set answer false, just as unknown fields do.
    if (ADataSet.compare(QLatin1String("ds"), Qt::CaseInsensitive) != 0)
      return false;
    const QString F = AField.toLower();
    // The values change with Row, so the three fed rows give sums that differ. anzahl is Row *
    // 4000000000, which is beyond 32 bits from row 1 up, so integer conversions meet large values.
    if (F == QLatin1String("betrag"))
      AValue = TReportValue::Float(1234.5 * (Row + 1));
    else if (F == QLatin1String("anzahl"))
      AValue = TReportValue::Integer(qint64(Row) * 4000000000LL);
    else if (F == QLatin1String("bezeichnung"))
      AValue = TReportValue::String(QStringLiteral("Gang %1").arg(Row));
    else if (F == QLatin1String("datum"))
      AValue = TReportValue::Date(45322.5 + Row);
    else if (F == QLatin1String("aktiv"))
      AValue = TReportValue::Bool(Row % 2 == 0);
    else if (F == QLatin1String("leer"))
      AValue = TReportValue::Null();
    else
      return false;
    return true;
  }
};

// Evaluates once, then converts the result to each type. An EReportExpression must carry a
// message; any other exception leaves the target and is reported as a crash.
void Evaluate(const TReportExpression &AExpression, TFuzzContext &AContext)
{
  try {
    const TReportValue V = AExpression.Evaluate(AContext);
    (void)V.AsString(AContext.FormatSettings());
    (void)V.AsInteger();
    (void)V.AsFloat();
    (void)V.AsBoolean();
  } catch (const EReportExpression &E) {
    FUZZ_CHECK(!E.Message().isEmpty());
  }
}

// Feeds three rows to each aggregate. A throw from one Add is checked and the loop goes on with
// the next aggregate and row.
void FeedSums(const std::vector<TReportAggregate *> &AAggregates, TFuzzContext &AContext)
{
  for (AContext.Row = 0; AContext.Row < 3; ++AContext.Row)
    for (TReportAggregate *A : AAggregates)
      try {
        A->Add(AContext);
      } catch (const EReportExpression &E) {
        FUZZ_CHECK(!E.Message().isEmpty());
      }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  // Bit 0 of the first byte chooses between a single expression and a memo text; the rest is the
  // text.
  const QString Text = Fuzz::Text(AData + 1, ASize - 1);
  TFuzzContext Context;
  QString Error;
  if (AData[0] & 1) {
    TReportExpression E;
    if (!E.Parse(Text, &Error)) {
      FUZZ_CHECK(!Error.isEmpty());
      return 0;
    }
    // Evaluated with empty sums, then fed three rows and evaluated again, so aggregates are read
    // both before and after they hold values.
    Evaluate(E, Context);
    FeedSums(E.Aggregates(), Context);
    Evaluate(E, Context);
    return 0;
  }
  TReportMemoText Memo;
  if (!Memo.Parse(Text, &Error)) {
    FUZZ_CHECK(!Error.isEmpty());
    return 0;
  }
  (void)Memo.UsesTotalPages();
  (void)Memo.SingleExpression();
  // One evaluation with no format and one with each of the two formats, each with a Single result
  // to fill.
  for (const char *Format : {"", "n#,0.00", "ddd.mm.yyyy"})
    try {
      TReportValue Single;
      (void)Memo.Evaluate(Context, QString::fromLatin1(Format), &Single);
    } catch (const EReportExpression &E) {
      FUZZ_CHECK(!E.Message().isEmpty());
    }
  // The memo's sums are fed through each part that holds an expression, before the memo is
  // evaluated once more.
  for (const TReportMemoText::TPart &Part : Memo.Parts())
    if (Part.Expression)
      FeedSums(Part.Expression->Aggregates(), Context);
  try {
    (void)Memo.Evaluate(Context);
  } catch (const EReportExpression &E) {
    FUZZ_CHECK(!E.Message().isEmpty());
  }
  return 0;
}
