/*
 * Evaluates a three-part comma condition against a dataset's current record. Both sides are turned
 * into normalised texts of one kind, chosen by the left field's type, and then compared.
 * ConditionRec parses the text, IsConditionTrue resolves fields and values through FieldText and
 * ValueText, and Compare parses the ordered kinds back into numbers so that order follows value.
 * The setters only store and call Check, which evaluates without a dataset and drops the result.
 */
#include "framework/ubcxConditionFormat.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlFormat.h"

namespace {

enum TSideKind { skText, skBoolean, skNumber, skDateTime };

const QString CNumberFormat = QStringLiteral("0.0000");
const QString CDateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn");

// Every type not listed here compares as upper-cased text.
TSideKind KindOf(TFieldType AType)
{
  switch (AType) {
  case ftBoolean: return skBoolean;
  case ftFloat:
  case ftExtended:
  case ftCurrency:
  case ftBCD: return skNumber;
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp: return skDateTime;
  default: return skText;
  }
}

// A field's current value in the normalised text of AKind (Null reads as
// the field's As... readers give it).
QString FieldText(const TField &AField, TSideKind AKind)
{
  switch (AKind) {
  case skBoolean: return AField.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
  case skNumber: return FormatFloat(CNumberFormat, AField.AsFloat());
  case skDateTime: return FormatDateTime(CDateTimeFormat, AField.AsDateTime());
  case skText: break;
  }
  return AField.AsString().toUpper();
}

// A value text converted by AKind; empty when it does not read as that kind.
QString ValueText(const QString &AValue, TSideKind AKind)
{
  switch (AKind) {
  case skNumber: {
    double d = 0;
    return TextToFloat(AValue, d) ? FormatFloat(CNumberFormat, d) : QString();
  }
  case skDateTime: {
    TDateTime d = 0;
    return TextToDateTime(AValue, d) ? FormatDateTime(CDateTimeFormat, d) : QString();
  }
  case skBoolean:
  case skText: break;
  }
  // Boolean values are only upper-cased, so they match a boolean field's "1" or "0" only when
  // written that way.
  return AValue.toUpper();
}

// Orders two normalised texts: <0, 0 or >0.
int Compare(const QString &A, const QString &B, TSideKind AKind)
{
  if (AKind == skNumber || AKind == skDateTime) {
    double a = 0, b = 0;
    // As text, 99.0000 would sort after 100.0000 because '9' > '1'; parsed back into numbers, 99 <
    // 100.
    bool ok = AKind == skNumber ? TextToFloat(A, a) && TextToFloat(B, b) : TextToDateTime(A, a) && TextToDateTime(B, b);
    if (ok)
      return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Text and boolean sides are already upper-cased, so this compare is ordinal.
  return A.compare(B, Qt::CaseSensitive);
}

} // namespace

void TBCConditionFormat::SetCondition(const QString &AValue)
{
  FCondition = AValue;
  Check();
}

void TBCConditionFormat::SetChangeBackground(const QColor &AValue)
{
  FColor = AValue;
  Check();
}

void TBCConditionFormat::SetChangeFont(const QFont &AValue)
{
  FFont = AValue;
  Check();
}

TBCCondition TBCConditionFormat::ConditionRec() const
{
  TBCCondition r;
  TStringList l;
  l.SetCommaText(FCondition);
  if (l.Count() != 3)
    return r;
  static const struct
  {
    const char *Text;
    TBCConditionOperator Op;
  } ops[] = {{"=", boGleich}, {"<>", boUngleich}, {">", boGroesserAls}, {">=", boGroesserGleich}, {"<", boKleiner}, {"<=", boKleinerGleich}};
  // An unknown operator leaves boNone, which IsConditionTrue treats as false; Field and Value are
  // still filled.
  for (const auto &o : ops)
    if (l[1] == QLatin1String(o.Text))
      r.Operator = o.Op;
  r.Field = l[0];
  r.Value = l[2];
  return r;
}

void TBCConditionFormat::Check() const { IsConditionTrue(nullptr); }

bool TBCConditionFormat::IsConditionTrue(const TDataSet *ADataSet) const
{
  const TBCCondition c = ConditionRec();
  if (c.Operator == boNone)
    return false;
  // With no dataset or a closed one, both sides stay literal texts.
  const bool open = ADataSet && ADataSet->Active();
  const TField *field = open ? ADataSet->FindField(c.Field) : nullptr;
  const TSideKind kind = field ? KindOf(field->DataType()) : skText;
  // With no such field, the left side is the field name itself, upper-cased and compared as text.
  const QString left = field ? FieldText(*field, kind) : c.Field.toUpper();
  // The other field is read in the left side's kind; for example, a text field compared with a
  // date-time field is formatted as a date-time.
  const TField *other = open ? ADataSet->FindField(c.Value) : nullptr;
  QString right;
  try {
    right = other ? FieldText(*other, kind) : ValueText(c.Value, kind);
  } catch (const Exception &) {
    // A field that does not read as the field side's type: no value.
  }
  if (left.isEmpty() || right.isEmpty())
    return false;
  switch (c.Operator) {
  case boGleich: return left == right;
  case boUngleich: return left != right;
  case boGroesserAls: return Compare(left, right, kind) > 0;
  case boGroesserGleich: return Compare(left, right, kind) >= 0;
  case boKleiner: return Compare(left, right, kind) < 0;
  case boKleinerGleich: return Compare(left, right, kind) <= 0;
  case boNone: break;
  }
  return false;
}
