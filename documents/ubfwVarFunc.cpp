/*
 * Implements the variable registry's collections, the lazily created lookup lists and the
 * conversion of a produced value to text. The collections own their items through unique_ptr, so
 * returned pointers stay valid while the registry lives, even as the vectors grow. GetText first
 * lets the provider write Value, then formats it by its variant type and stores the text back.
 * HandleGetValue and ProcessOptionen are the two steps a provider wraps around its own work.
 * bfwVarFunctions keeps one registry in a function-local static.
 */
#include "documents/ubfwVarFunc.h"

#include "platform/rtl/rtlFormat.h"

#include <QCoreApplication>
#include <cmath>

namespace {

template <class T> T *ItemAt(const std::vector<std::unique_ptr<T>> &AItems, int AIndex)
{
  // -1 or Count throws EListError carrying the index.
  if (AIndex < 0 || AIndex >= int(AItems.size()))
    throw EListError(AIndex);
  return AItems[size_t(AIndex)].get();
}

// Half to even on the scaled integer: n / ADivisor rounded, times ADivisor.
qint64 RoundScaledHalfEven(qint64 AValue, qint64 ADivisor)
{
  // Division truncates toward zero, so r has the sign of AValue and twice is two times its size.
  // Example: 12.325 scaled is 123250; 123250 / 500 gives q 246 and r 250, twice equals 500 and q
  // is even, so the result is 123000 (12.30). 123300 gives twice 600, so q becomes 247 and the
  // result 123500 (12.35). Negative values step to -247 the same way.
  qint64 q = AValue / ADivisor;
  const qint64 r = AValue % ADivisor;
  const qint64 twice = 2 * (r < 0 ? -r : r);
  const qint64 step = AValue < 0 ? -1 : 1;
  if (twice > ADivisor || (twice == ADivisor && (q % 2) != 0))
    q += step;
  return q * ADivisor;
}

} // namespace

// ------------------------------------------------------------ TbfwCustomVarFunction

TStringList &TbfwCustomVarFunction::LookupValues()
{
  // Functions without lookups never allocate a list.
  if (!FLookupValues)
    FLookupValues = std::make_unique<TStringList>();
  return *FLookupValues;
}

bool TbfwCustomVarFunction::HasLookupValues() const { return FLookupValues && FLookupValues->Count() > 0; }

void TbfwCustomVarFunction::FillLookupControl(QList<TbfwVarFuncLookupEntry> &AItems) const
{
  AItems.clear();
  if (!HasLookupValues())
    return;
  for (int i = 0; i < FLookupValues->Count(); ++i) {
    // Text parameters get index -1; other types pair the display text with the line index.
    if (DataType == vftString)
      AItems.append({FLookupValues->Strings(i), -1});
    else
      AItems.append({FLookupValues->ValueFromIndex(i), i});
  }
}

QString TbfwCustomVarFunction::GetText(const QString &AFormat, int AOptions, const TStringList &AParams)
{
  // Without a provider, Value keeps whatever it last held.
  if (OnGetValue)
    OnGetValue(this, AFormat, AOptions, AParams, Value);
  // Empty text is returned and Value is left as it is.
  if (VarIsEmpty(Value) || VarIsNull(Value))
    return QString();
  QString text;
  bool converted = true;
  // Currency is tested before the float branch, which would otherwise take it.
  if (VarIsCurrency(Value)) {
    // An amount is shown from its four places, not from a nearby double.
    text = AFormat.isEmpty() ? VarToStr(Value) : FormatCurr(AFormat, VarToCurrency(Value));
  } else if (VarIsOrdinal(Value)) {
    text = AFormat.isEmpty() ? Value.toString() : FormatFloat(AFormat, Value.toDouble());
  } else if (VarIsFloat(Value)) {
    text = AFormat.isEmpty() ? VarToStr(Value) : FormatFloat(AFormat, VarToDouble(Value));
  } else if (VarIsDate(Value)) {
    const TDateTime d = VarToDateTime(Value);
    text = FormatDateTime(AFormat.isEmpty() ? DefaultFormatSettings().ShortDateFormat : AFormat, d);
  } else if (VarIsBool(Value)) {
    text = Value.toBool() ? QCoreApplication::translate("bfwVarFunctions", "Ja")
                          : QCoreApplication::translate("bfwVarFunctions", "Nein");
  } else {
    // Other types, such as strings, are returned through VarToStr unchanged.
    converted = false;
  }
  if (converted)
    Value = text;
  return VarToStr(Value);
}

// -------------------------------------------------------------- collections

TbfwVarFunctionParameter *TbfwVarFunctionParameters::Add(const QUuid &AID, TbfwVarFuncDataType ADataType,
                                                         const QString &AName, const QString &ADescription)
{
  auto p = std::make_unique<TbfwVarFunctionParameter>();
  p->ID = AID;
  p->DataType = ADataType;
  p->Name = AName;
  p->Description = ADescription;
  FItems.push_back(std::move(p));
  return FItems.back().get();
}

TbfwVarFunctionParameter *TbfwVarFunctionParameters::Items(int AIndex) const { return ItemAt(FItems, AIndex); }

TbfwVarFunctionsCategory *TbfwVarFunctionsCategories::Add(const QUuid &AID, const QString &AName)
{
  auto c = std::make_unique<TbfwVarFunctionsCategory>();
  c->CategoryID = AID;
  c->Name = AName;
  FItems.push_back(std::move(c));
  return FItems.back().get();
}

TbfwVarFunctionsCategory *TbfwVarFunctionsCategories::Items(int AIndex) const { return ItemAt(FItems, AIndex); }

TbfwVarFunction *TbfwVarFunctions::Add(const QUuid &ACategory, const QUuid &AID, TbfwVarFuncType AType,
                                       TbfwVarFuncDataType ADataType, const QString &AName,
                                       const QString &ADescription, TbfwVarFuncGetValueEvent AOnGetValue)
{
  auto f = std::make_unique<TbfwVarFunction>();
  f->ID = AID;
  f->Category = ACategory;
  f->Typ = AType;
  f->DataType = ADataType;
  f->Availability = vfaFileOpen;
  f->Name = AName;
  f->Description = ADescription;
  f->OnGetValue = std::move(AOnGetValue);
  f->ClearValue();
  FItems.push_back(std::move(f));
  return FItems.back().get();
}

int TbfwVarFunctions::Find(const QUuid &AID) const
{
  // Linear search; with duplicate GUIDs, the earlier registration wins.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->ID == AID)
      return int(i);
  return -1;
}

TbfwVarFunction *TbfwVarFunctions::GetItem(int AIndex) const { return ItemAt(FItems, AIndex); }

TbfwVarFunctions *bfwVarFunctions()
{
  // Destroyed with the other statics when the program ends.
  static std::unique_ptr<TbfwVarFunctions> registry = std::make_unique<TbfwVarFunctions>();
  return registry.get();
}

// ------------------------------------------------------------- call handler

void TbfwVarFunctionsCallHandler::HandleGetValue(TbfwCustomVarFunction *, const QString &, int,
                                                 const TStringList &, QVariant &AValue)
{
  // A provider that sets nothing afterwards makes GetText return empty text.
  AValue = Unassigned();
}

void TbfwVarFunctionsCallHandler::ProcessOptionen(QVariant &AResult, int AOptions)
{
  // These bits turn the value into text, so vfoRound5 then finds no float. With both bits set,
  // upper case wins.
  if (AOptions & vfoLowerCase)
    AResult = VarToStr(AResult).toLower();
  if (AOptions & vfoUpperCase)
    AResult = VarToStr(AResult).toUpper();
  if ((AOptions & vfoRound5) && VarIsFloat(AResult)) {
    if (VarIsCurrency(AResult))
      AResult = VarFromCurrency(Currency::FromScaled(RoundScaledHalfEven(VarToCurrency(AResult).Scaled(), 500)));
    else
      // nearbyint rounds a half to even in the default rounding mode.
      AResult = std::nearbyint(AResult.toDouble() * 20.0) / 20.0;
  }
}
