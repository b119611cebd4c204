#pragma once
// Expressions of report templates and the memo texts that hold them.
//
// A memo text is literal text with expressions in square brackets:
//   "Seite [<Page#>] / [TotalPages#]"   "[ds.\"Betrag\" #n#,0.00]"   "[Date #ddd/mm/yyyy]"
// An expression knows strings ('it''s'), numbers, + - * / div mod (whole
// numbers that overflow 64 bits are an error, not a wrap), comparisons,
// and/or/not, variables, fields (ds."Field" or ds.Field),
// <Name> for Name, Page#, TotalPages#, Line#, Date, Time, Now and the
// functions below. Names, fields and functions are found without regard to
// case. Behind " #" an inline format: "n" + FormatFloat pattern or "d" +
// FormatDateTime pattern.
//
//   TReportMemoText M;
//   if (!M.Parse(Text, &Error)) ...
//   QString Shown = M.Evaluate(Context);
#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct TFormatSettings;

class EReportExpression : public Exception
{
public:
  using Exception::Exception;
};

// The longest text an expression builds, in characters (16 MiB as
// UTF-16). A longer result is the error "Text zu lang", as a whole number
// that overflows is "Ganzzahlüberlauf"; the check comes before the text is
// allocated, so a template that doubles a text from variable to variable
// stops there.
constexpr qsizetype kReportMaxTextLength = 8 * 1024 * 1024;

// A value met while evaluating: numbers keep whether they are whole
// numbers or dates, so a format and the default text can follow the type.
struct TReportValue
{
  enum TKind { vkNull, vkBool, vkInteger, vkFloat, vkDate, vkString };
  TKind Kind = vkNull;
  double Number = 0;
  QString Text;
  // A float that is an amount: Number is the double nearest its four
  // places, and a number format shows it from those (FormatCurr).
  bool IsCurrency = false;

  static TReportValue Null() { return {}; }
  static TReportValue Bool(bool A) { return {vkBool, A ? 1.0 : 0.0, {}}; }
  static TReportValue Integer(qint64 A) { return {vkInteger, double(A), {}}; }
  static TReportValue Float(double A) { return {vkFloat, A, {}}; }
  static TReportValue FromCurrency(Currency A) { return {vkFloat, A.ToDouble(), {}, true}; }
  static TReportValue Date(TDateTime A) { return {vkDate, A, {}}; }
  static TReportValue String(const QString &A) { return {vkString, 0, A}; }

  bool IsNull() const { return Kind == vkNull; }
  bool IsNumeric() const { return Kind == vkInteger || Kind == vkFloat || Kind == vkBool; }
  // Text reads as a number when it is one ("12.5"), else 0.
  double AsFloat() const;
  // An amount's exact value (IsCurrency).
  Currency AsCurrency() const { return Currency::FromDouble(Number); }
  // The whole number, cut towards zero and held within 64 bits.
  qint64 AsInteger() const;
  bool AsBoolean() const;
  // The default text: integers plain, floats with up to 15 digits, dates as
  // the short date (with the time when there is one), booleans True/False.
  QString AsString(const TFormatSettings &AFormat) const;
};

class TReportExprNode;

// What an expression asks of the report while it is evaluated.
class TReportExprContext
{
public:
  virtual ~TReportExprContext() = default;
  // A variable or one of Page#, TotalPages#, Line#; false when unknown.
  virtual bool GetVariable(const QString &AName, TReportValue &AValue) = 0;
  // A field of a dataset; false when either is unknown.
  virtual bool GetField(const QString &ADataSet, const QString &AField, TReportValue &AValue) = 0;
  // A function the engine does not know itself; false when unknown.
  virtual bool CallFunction(const QString &AName, const std::vector<TReportValue> &AArgs, TReportValue &AResult)
  {
    return false;
  }
  virtual const TFormatSettings &FormatSettings() const;
};

// SUM(expr[, band]) and COUNT(band) keep their sums in the expression; the
// engine adds each row of the band and resets them where a group ends.
struct TReportAggregate
{
  bool IsCount = false;
  QString BandName; // empty: the data band the footer belongs to
  const TReportExprNode *Argument = nullptr;
  double Sum = 0;
  qint64 Count = 0;
  // Amounts (and whole numbers beside them) add up exactly; one other
  // number makes the sum a plain one.
  Currency CurrencySum;
  bool AnyCurrency = false;
  bool OnlyCurrency = true;
  void Reset()
  {
    Sum = 0;
    Count = 0;
    CurrencySum = Currency();
    AnyCurrency = false;
    OnlyCurrency = true;
  }
  // The sum: an amount when every value added was one (or a whole number).
  TReportValue Total() const;
  // Adds the current row (SUM evaluates its argument in AContext).
  void Add(TReportExprContext &AContext);
};

class TReportExpression
{
public:
  TReportExpression();
  ~TReportExpression();
  TReportExpression(TReportExpression &&) noexcept;
  TReportExpression &operator=(TReportExpression &&) noexcept;

  // False with a German message when the text is no expression, or nests
  // brackets, signs, "not" and arguments more than 256 deep.
  bool Parse(const QString &AText, QString *AError = nullptr);
  bool IsEmpty() const { return !FRoot; }
  // Raises EReportExpression for unknown names, bad arguments, integer
  // overflow, a text longer than kReportMaxTextLength and evaluation deeper
  // than a fixed bound (variables that use variables included).
  TReportValue Evaluate(TReportExprContext &AContext) const;
  // Whether TotalPages# appears (the page count is known only after layout).
  bool UsesTotalPages() const { return FUsesTotalPages; }
  // The expression's SUM and COUNT calls.
  std::vector<TReportAggregate *> Aggregates() const;

private:
  std::unique_ptr<TReportExprNode> FRoot;
  bool FUsesTotalPages = false;
};

// A memo's text cut into literals and bracketed expressions.
class TReportMemoText
{
public:
  struct TPart
  {
    QString Literal;
    std::shared_ptr<TReportExpression> Expression; // null for a literal
    QChar FormatKind;                              // 'n', 'd' or null
    QString Format;
  };

  // False with a German message naming the bad expression; the text then
  // shows as it stands.
  bool Parse(const QString &AText, QString *AError = nullptr);
  const std::vector<TPart> &Parts() const { return FParts; }
  bool UsesTotalPages() const;
  bool HasExpressions() const;
  // The single expression when the text is nothing else (blanks aside).
  const TPart *SingleExpression() const;

  // ADefaultFormat ("n#,0.00" or "ddd.mm.yyyy") applies to expressions
  // without an inline format. Unknown names and a text longer than
  // kReportMaxTextLength raise EReportExpression.
  QString Evaluate(TReportExprContext &AContext, const QString &ADefaultFormat = QString(),
                   TReportValue *ASingleValue = nullptr) const;

  // One value as shown with a format of the form "n..." or "d..."; raises
  // EReportExpression for a format that would make a text too long.
  static QString FormatValue(const TReportValue &AValue, QChar AKind, const QString &AFormat,
                             const TFormatSettings &ASettings);

private:
  std::vector<TPart> FParts;
};

// Functions that report expressions may call besides the built-in ones,
// registered once at start (SUM and the other built-ins are not listed).
struct TReportFunctionInfo
{
  QString Name;
  QString Category;
  QString Declaration;
  QString Description;
  std::function<TReportValue(TReportExprContext &, const std::vector<TReportValue> &)> Call;
};
void RegisterReportFunction(const TReportFunctionInfo &AInfo);
const TReportFunctionInfo *FindReportFunction(const QString &AName);
std::vector<TReportFunctionInfo> ReportFunctions();
