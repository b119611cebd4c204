/*
 * Parses report expressions into a tree and evaluates that tree against a TReportExprContext,
 * which supplies variables, fields, functions and format settings. TParser is a recursive-descent
 * parser whose levels run from or/and/not through comparison, additive and multiplicative terms
 * down to unary and primary ones. Each binary level folds its operands into one opChain node,
 * which a loop evaluates. Calls try the built-ins, then the context's functions, then the
 * registered list. TReportMemoText splits text with bracketed expressions into literal and
 * expression parts and joins their formatted values; nesting depth and text length are capped.
 */
#include "rptExpression.h"

#include "platform/rtl/rtlFormat.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

const TFormatSettings &TReportExprContext::FormatSettings() const
{
  return DefaultFormatSettings();
}

double TReportValue::AsFloat() const
{
  // A text converts only when the whole trimmed text reads as a number in C-locale form, else it
  // gives 0.0, so "1,5" yields 0. Other kinds return Number as it is.
  if (Kind == vkString) {
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
  }
  return Number;
}

qint64 TReportValue::AsInteger() const
{
  const double v = AsFloat();
  if (std::isnan(v))
    return 0;
  // 9223372036854775808.0 is 2^63, the first double above the qint64 maximum. Out-of-range values
  // saturate instead of going through an undefined conversion, so 1e19 gives the maximum and NaN
  // gives 0.
  if (v >= 9223372036854775808.0)
    return std::numeric_limits<qint64>::max();
  if (v < -9223372036854775808.0)
    return std::numeric_limits<qint64>::min();
  return qint64(v);
}

bool TReportValue::AsBoolean() const
{
  // A text is true only for "true" in any case or for exactly "1"; "yes" or " 1" is false.
  if (Kind == vkString)
    return Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("1");
  return Number != 0;
}

QString TReportValue::AsString(const TFormatSettings &AFormat) const
{
  switch (Kind) {
  case vkNull:
    return QString();
  case vkBool:
    return Number != 0 ? QStringLiteral("True") : QStringLiteral("False");
  case vkInteger:
    return QString::number(AsInteger());
  case vkFloat: {
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3 rather than
    // 0.30000000000000004. The dot is then swapped for the settings' separator.
    QString s = QString::number(Number, 'g', 15);
    if (AFormat.DecimalSeparator != QLatin1Char('.'))
      s.replace(QLatin1Char('.'), AFormat.DecimalSeparator);
    return s;
  }
  case vkDate:
    // A whole value prints with the short date alone; any fraction adds the long time format.
    if (Number == std::floor(Number))
      return FormatDateTime(AFormat.ShortDateFormat, Number, AFormat);
    return FormatDateTime(AFormat.ShortDateFormat + QLatin1Char(' ') + AFormat.LongTimeFormat, Number, AFormat);
  case vkString:
    return Text;
  }
  return QString();
}

// --- Syntax tree --------------------------------------------------------------

class TReportExprNode
{
public:
  enum TOp {
    opConst, opVariable, opField, opCall, opNeg, opNot, opChain,
    opAdd, opSub, opMul, opDiv, opIntDiv, opMod, opAnd, opOr,
    opEq, opNe, opLt, opGt, opLe, opGe
  };
  TOp Op = opConst;
  TReportValue Value;
  QString Name;  // variable, function or dataset
  QString Field; // field of opField
  // The operands: one for opNeg and opNot, the call arguments for opCall, and the chained terms
  // for opChain.
  std::vector<std::unique_ptr<TReportExprNode>> Args;
  // opChain: binary operators applied left to right, Steps[i] between
  // Args[i] and Args[i + 1]. A sum of a million terms is one node, not a
  // million levels that evaluating (and freeing) would recurse through.
  std::vector<TOp> Steps;
  // Owned by the call node. Its Argument points into this node's Args, so it lives exactly as long
  // as the tree.
  std::unique_ptr<TReportAggregate> Aggregate; // SUM and COUNT

  TReportValue Eval(TReportExprContext &C) const;

private:
  TReportValue CallBuiltIn(TReportExprContext &C) const;
};

namespace {

QString Lower(const QString &S)
{
  return S.toLower();
}

[[noreturn]] void Fail(const QString &AMessage)
{
  throw EReportExpression(AMessage);
}

// Templates come from outside and may nest without end; the parser and the
// evaluator recurse once per level, so both stop at a fixed depth long
// before the stack does. No real expression comes near either bound.
constexpr int kMaxNesting = 256;
// Evaluation frames of an expression together with the variables it reaches
// (a parsed expression stays below: each level of nesting adds a few nodes).
constexpr int kMaxEvalDepth = 4096;
// Kept per thread, as each thread evaluates on its own stack.
thread_local int GEvalDepth = 0;

QString TooDeepText()
{
  return QStringLiteral("Der Ausdruck ist zu tief verschachtelt");
}

// One more level of nesting; raises beyond AMax.
class TNestingLevel
{
public:
  // Counts up here and down in the destructor, so the count is right again after an exception
  // unwinds. Past the limit the count is restored before raising, because the destructor does not
  // run when the constructor throws.
  TNestingLevel(int &ADepth, int AMax) : FDepth(ADepth)
  {
    if (++FDepth > AMax) {
      --FDepth;
      Fail(TooDeepText());
    }
  }
  ~TNestingLevel() { --FDepth; }
  TNestingLevel(const TNestingLevel &) = delete;
  TNestingLevel &operator=(const TNestingLevel &) = delete;

private:
  int &FDepth;
};

// The whole number a value holds for integer arithmetic; raises when it
// lies outside 64 bits (converting it would be undefined).
qint64 WholeNumber(double A)
{
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  // -2^63 passes; 2^63 does not.
  if (!(A >= -9223372036854775808.0 && A < 9223372036854775808.0))
    Fail(QStringLiteral("Die Zahl liegt ausserhalb des Ganzzahlbereichs"));
  return qint64(A);
}

// Whole-number arithmetic that raises instead of overflowing (signed
// overflow is undefined, and a wrapped total would print as a real one).
template <typename TOperation> TReportValue CheckedInteger(TOperation AOperation, qint64 A, qint64 B)
{
  qint64 r = 0;
  // The builtins return true on overflow after storing the wrapped result in r, which is then
  // discarded.
  if (AOperation(A, B, &r))
    Fail(QStringLiteral("Ganzzahlüberlauf"));
  return TReportValue::Integer(r);
}

TReportValue CheckedAdd(qint64 A, qint64 B)
{
  return CheckedInteger([](qint64 a, qint64 b, qint64 *r) { return __builtin_add_overflow(a, b, r); }, A, B);
}

TReportValue CheckedSub(qint64 A, qint64 B)
{
  return CheckedInteger([](qint64 a, qint64 b, qint64 *r) { return __builtin_sub_overflow(a, b, r); }, A, B);
}

TReportValue CheckedMul(qint64 A, qint64 B)
{
  return CheckedInteger([](qint64 a, qint64 b, qint64 *r) { return __builtin_mul_overflow(a, b, r); }, A, B);
}

// Raises before a text of ALength characters is built beyond the cap.
void CheckTextLength(qsizetype ALength)
{
  if (ALength > kReportMaxTextLength)
    Fail(QStringLiteral("Text zu lang"));
}

// A pattern's literal text is copied once; what the numbers add is bounded
// by the digits and separators of the largest double.
constexpr qsizetype kNumberFormatSlack = 1024;
// The most a letter of a date pattern becomes ("c": a date and a time).
constexpr qsizetype kDateFormatExpansion = 64;

QString CheckedFormatFloat(const QString &AFormat, double AValue, const TFormatSettings &F)
{
  // The worst-case length is checked before formatting, so an oversized pattern fails before any
  // text is built.
  CheckTextLength(AFormat.size() + kNumberFormatSlack);
  return FormatFloat(AFormat, AValue, F);
}

QString CheckedFormatCurr(const QString &AFormat, const Currency &AValue, const TFormatSettings &F)
{
  CheckTextLength(AFormat.size() + kNumberFormatSlack);
  return FormatCurr(AFormat, AValue, F);
}

// A number handed over as text ("166.075", an amount of a variable) is
// exact in its decimals: with at most four of them it is formatted from
// them, not from the binary double that lies just below the half.
bool ExactAmountText(const QString &AText, Currency &AValue)
{
  const QString Text = AText.trimmed();
  // Texts with an exponent, and very long ones, are left to the double path.
  if (Text.isEmpty() || Text.size() > 40 || Text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
    return false;
  const qsizetype Dot = Text.indexOf(QLatin1Char('.'));
  // Counts the decimals after the dot, then drops trailing zeros. "166.07500" has five places,
  // trimmed to three, so it qualifies. "1.123456" keeps six and falls back to the double.
  qsizetype Places = Dot < 0 ? 0 : Text.size() - Dot - 1;
  while (Places > 0 && Text.at(Dot + Places) == QLatin1Char('0'))
    --Places;
  return Places <= 4 && Currency::TryFromString(Text, AValue);
}

QString CheckedFormatDateTime(const QString &AFormat, double AValue, const TFormatSettings &F)
{
  // Each pattern letter may grow to 64 characters, so a 10-letter pattern is checked as 640.
  CheckTextLength(AFormat.size() * kDateFormatExpansion);
  return FormatDateTime(AFormat, AValue, F);
}

// Upper or lower case of a text, in pieces: a letter may become up to
// three ("ß" is "SS"), so the result is checked against the cap as it
// grows, and Qt maps such letters in time that grows with the square of
// the text's length (a million "ß" took seconds, whole minutes beyond).
QString CaseMapped(const QString &AText, bool AUpper)
{
  constexpr qsizetype kPiece = 4096;
  QString out;
  for (qsizetype i = 0; i < AText.size();) {
    qsizetype n = qMin(kPiece, AText.size() - i);
    // A surrogate pair stays in one piece.
    if (i + n < AText.size() && AText.at(i + n - 1).isHighSurrogate())
      --n;
    const QString piece = AUpper ? AText.mid(i, n).toUpper() : AText.mid(i, n).toLower();
    // Checked before appending, so a text that grows past the cap fails without first building the
    // whole result.
    CheckTextLength(out.size() + piece.size());
    out += piece;
    i += n;
  }
  return out;
}

// A function of the program or the context may return any text.
TReportValue CheckedResult(TReportValue AValue)
{
  if (AValue.Kind == TReportValue::vkString)
    CheckTextLength(AValue.Text.size());
  return AValue;
}

// An int argument (position, count, character code) cut into range.
int SmallWhole(const TReportValue &AValue)
{
  const qint64 v = AValue.AsInteger();
  // Saturates first to qint64, then to int, so a position of 1e12 becomes INT_MAX rather than a
  // wrapped value.
  return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool IsNameStart(QChar c)
{
  return c.isLetter() || c == QLatin1Char('_');
}

bool IsNameChar(QChar c)
{
  return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class TParser
{
public:
  // Keeps a reference to the text, which must outlive the parser. UsesTotalPages refers to the
  // caller's flag, which is set when TotalPages# is read.
  TParser(const QString &AText, bool &AUsesTotalPages) : T(AText), UsesTotalPages(AUsesTotalPages) {}

  std::unique_ptr<TReportExprNode> ParseAll()
  {
    auto n = ParseOr();
    SkipBlanks();
    if (P < T.size())
      Fail(QStringLiteral("Unerwartetes Zeichen „%1“ an Stelle %2").arg(T.mid(P, 1)).arg(P + 1));
    return n;
  }

private:
  const QString &T;
  int P = 0;
  bool &UsesTotalPages;
  int FDepth = 0;

  void SkipBlanks()
  {
    while (P < T.size() && T[P].isSpace())
      ++P;
  }
  // Gives a null QChar past the end, which ParsePrimary treats as the end of input.
  QChar Peek(int AOffset = 0) const { return P + AOffset < T.size() ? T[P + AOffset] : QChar(); }

  // A keyword operator as a whole word.
  bool Word(const char *AWord)
  {
    SkipBlanks();
    const QString w = QLatin1String(AWord);
    if (T.mid(P, w.size()).compare(w, Qt::CaseInsensitive) != 0)
      return false;
    // Refuses a keyword that only starts a name: "order" does not match "or", and "divisor" does
    // not match "div".
    if (P + w.size() < T.size() && IsNameChar(T[P + w.size()]))
      return false;
    P += w.size();
    return true;
  }
  bool Symbol(const char *ASym)
  {
    SkipBlanks();
    const QString s = QLatin1String(ASym);
    if (T.mid(P, s.size()) != s)
      return false;
    P += s.size();
    return true;
  }

  // A op B. Left to right, so A's own chain simply grows: (a + b) * c
  // evaluates as the chain a + b * c read strictly from the left.
  static std::unique_ptr<TReportExprNode> Binary(TReportExprNode::TOp AOp, std::unique_ptr<TReportExprNode> A,
                                                 std::unique_ptr<TReportExprNode> B)
  {
    if (A->Op != TReportExprNode::opChain) {
      auto n = std::make_unique<TReportExprNode>();
      n->Op = TReportExprNode::opChain;
      n->Args.push_back(std::move(A));
      A = std::move(n);
    }
    A->Args.push_back(std::move(B));
    A->Steps.push_back(AOp);
    return A;
  }

  std::unique_ptr<TReportExprNode> ParseOr()
  {
    // Brackets and arguments come back here: the one place to count them.
    const TNestingLevel level(FDepth, kMaxNesting);
    auto a = ParseAnd();
    while (Word("or"))
      a = Binary(TReportExprNode::opOr, std::move(a), ParseAnd());
    return a;
  }
  std::unique_ptr<TReportExprNode> ParseAnd()
  {
    auto a = ParseNot();
    while (Word("and"))
      a = Binary(TReportExprNode::opAnd, std::move(a), ParseNot());
    return a;
  }
  std::unique_ptr<TReportExprNode> ParseNot()
  {
    // not binds looser than comparisons, so "not a = b" negates the comparison. Each not counts a
    // level, as a run of nots recurses.
    if (Word("not")) {
      const TNestingLevel level(FDepth, kMaxNesting);
      auto n = std::make_unique<TReportExprNode>();
      n->Op = TReportExprNode::opNot;
      n->Args.push_back(ParseNot());
      return n;
    }
    return ParseComparison();
  }
  std::unique_ptr<TReportExprNode> ParseComparison()
  {
    auto a = ParseAdditive();
    for (;;) {
      SkipBlanks();
      TReportExprNode::TOp op;
      // Two-character operators are tried before their one-character prefixes, so "<=" is not read
      // as "<" followed by "=".
      if (Symbol("<>"))
        op = TReportExprNode::opNe;
      else if (Symbol("<="))
        op = TReportExprNode::opLe;
      else if (Symbol(">="))
        op = TReportExprNode::opGe;
      else if (Symbol("="))
        op = TReportExprNode::opEq;
      else if (Peek() == QLatin1Char('<') && !AngleNameAhead() && Symbol("<"))
        op = TReportExprNode::opLt;
      else if (Symbol(">"))
        op = TReportExprNode::opGt;
      else
        return a;
      // Comparisons chain as well: "a < b < c" compares the boolean result of a < b with c.
      a = Binary(op, std::move(a), ParseAdditive());
    }
  }
  std::unique_ptr<TReportExprNode> ParseAdditive()
  {
    auto a = ParseMultiplicative();
    for (;;) {
      if (Symbol("+"))
        a = Binary(TReportExprNode::opAdd, std::move(a), ParseMultiplicative());
      else if (Symbol("-"))
        a = Binary(TReportExprNode::opSub, std::move(a), ParseMultiplicative());
      else
        return a;
    }
  }
  std::unique_ptr<TReportExprNode> ParseMultiplicative()
  {
    auto a = ParseUnary();
    for (;;) {
      if (Symbol("*"))
        a = Binary(TReportExprNode::opMul, std::move(a), ParseUnary());
      else if (Symbol("/"))
        a = Binary(TReportExprNode::opDiv, std::move(a), ParseUnary());
      else if (Word("div"))
        a = Binary(TReportExprNode::opIntDiv, std::move(a), ParseUnary());
      else if (Word("mod"))
        a = Binary(TReportExprNode::opMod, std::move(a), ParseUnary());
      else
        return a;
    }
  }
  std::unique_ptr<TReportExprNode> ParseUnary()
  {
    // A minus here is always a sign, since ParseAdditive has already consumed any binary minus.
    // "--5" nests two opNeg nodes, each counting a level.
    if (Symbol("-")) {
      const TNestingLevel level(FDepth, kMaxNesting);
      auto n = std::make_unique<TReportExprNode>();
      n->Op = TReportExprNode::opNeg;
      n->Args.push_back(ParseUnary());
      return n;
    }
    // Unary plus adds no node but still counts a level, so a long run of "+" cannot exhaust the
    // stack.
    if (Symbol("+")) {
      const TNestingLevel level(FDepth, kMaxNesting);
      return ParseUnary();
    }
    return ParsePrimary();
  }

  // "<" directly followed by a name and ">" is the bracket form of a name.
  bool AngleNameAhead() const
  {
    // Scans to the closing ">" over name characters, "#", "." and quoted field names. Any other
    // character, or the end of the text, means the "<" is an operator: "<a>" is a name, "<a + b>"
    // is not.
    if (Peek() != QLatin1Char('<') || !IsNameStart(Peek(1)))
      return false;
    bool inQuote = false;
    for (int i = P + 1; i < T.size(); ++i) {
      const QChar c = T[i];
      if (c == QLatin1Char('"'))
        inQuote = !inQuote;
      else if (inQuote)
        continue;
      else if (c == QLatin1Char('>'))
        return true;
      else if (!IsNameChar(c) && c != QLatin1Char('#') && c != QLatin1Char('.'))
        return false;
    }
    return false;
  }

  QString ReadName()
  {
    // Reads name characters plus one optional trailing "#", as in "TotalPages#"; the result is
    // empty when P is not at a name character.
    const int start = P;
    while (P < T.size() && IsNameChar(T[P]))
      ++P;
    if (P < T.size() && T[P] == QLatin1Char('#'))
      ++P;
    return T.mid(start, P - start);
  }

  // Name, ds."Field", ds.Field or Name(args).
  std::unique_ptr<TReportExprNode> ParseNameRef()
  {
    const QString name = ReadName();
    auto n = std::make_unique<TReportExprNode>();
    // No blanks are skipped before the dot, so "ds .Field" is not read as a field reference.
    if (Peek() == QLatin1Char('.')) {
      ++P;
      QString field;
      if (Peek() == QLatin1Char('"')) {
        // A quoted field name runs to the next double quote, with no escaping, so it may hold
        // blanks and dots.
        const int end = T.indexOf(QLatin1Char('"'), P + 1);
        if (end < 0)
          Fail(QStringLiteral("Feldname ohne schliessendes Anführungszeichen"));
        field = T.mid(P + 1, end - P - 1);
        P = end + 1;
      } else {
        field = ReadName();
      }
      if (field.isEmpty())
        Fail(QStringLiteral("Feldname fehlt hinter „%1.“").arg(name));
      n->Op = TReportExprNode::opField;
      n->Name = name;
      n->Field = field;
      return n;
    }
    SkipBlanks();
    if (Peek() == QLatin1Char('(')) {
      ++P;
      n->Op = TReportExprNode::opCall;
      // Function names are stored in lower case, so calls match regardless of case, while a
      // variable keeps its case.
      n->Name = Lower(name);
      SkipBlanks();
      if (Peek() != QLatin1Char(')')) {
        // Each argument starts again at ParseOr, which counts the nesting level.
        do
          n->Args.push_back(ParseOr());
        while (Symbol(","));
      }
      if (!Symbol(")"))
        Fail(QStringLiteral("„)“ fehlt hinter den Argumenten von %1").arg(name));
      // SUM(expr, band) and COUNT(band) get an aggregate. The band argument must be a bare name,
      // parsed as opVariable, and it is never evaluated.
      if (n->Name == QLatin1String("sum") || n->Name == QLatin1String("count")) {
        auto agg = std::make_unique<TReportAggregate>();
        agg->IsCount = n->Name == QLatin1String("count");
        // The band argument is a name, not a value.
        const size_t bandArg = agg->IsCount ? 0 : 1;
        if (!agg->IsCount && n->Args.empty())
          Fail(QStringLiteral("SUM braucht einen Ausdruck"));
        if (n->Args.size() > bandArg) {
          const auto &b = n->Args[bandArg];
          if (b->Op != TReportExprNode::opVariable)
            Fail(QStringLiteral("%1 erwartet den Namen eines Datenbandes").arg(name));
          agg->BandName = b->Name;
        }
        // Argument borrows the first argument node, which stays owned by Args.
        if (!agg->IsCount)
          agg->Argument = n->Args[0].get();
        n->Aggregate = std::move(agg);
      }
      return n;
    }
    n->Op = TReportExprNode::opVariable;
    n->Name = name;
    if (name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0)
      UsesTotalPages = true;
    return n;
  }

  std::unique_ptr<TReportExprNode> ParsePrimary()
  {
    SkipBlanks();
    const QChar c = Peek();
    if (c.isNull())
      Fail(QStringLiteral("Ausdruck endet unerwartet"));
    if (c == QLatin1Char('(')) {
      ++P;
      auto n = ParseOr();
      if (!Symbol(")"))
        Fail(QStringLiteral("„)“ fehlt"));
      return n;
    }
    // Single-quoted texts double a quote to include it, so 'it''s' gives it's.
    if (c == QLatin1Char('\'')) {
      QString s;
      ++P;
      for (;;) {
        if (P >= T.size())
          Fail(QStringLiteral("Text ohne schliessendes Hochkomma"));
        if (T[P] == QLatin1Char('\'')) {
          if (Peek(1) == QLatin1Char('\'')) {
            s += QLatin1Char('\'');
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        s += T[P++];
      }
      auto n = std::make_unique<TReportExprNode>();
      n->Value = TReportValue::String(s);
      return n;
    }
    // Digits and dots are taken greedily and checked only at conversion, so "1.2.3" fails there. A
    // dot or an exponent makes a float, while "99999999999999999999" fails because it does not fit
    // in an integer.
    if (c.isDigit() || (c == QLatin1Char('.') && Peek(1).isDigit())) {
      const int start = P;
      bool isFloat = false;
      while (P < T.size() && (T[P].isDigit() || T[P] == QLatin1Char('.'))) {
        if (T[P] == QLatin1Char('.'))
          isFloat = true;
        ++P;
      }
      if (P < T.size() && (T[P] == QLatin1Char('e') || T[P] == QLatin1Char('E'))) {
        isFloat = true;
        ++P;
        if (P < T.size() && (T[P] == QLatin1Char('+') || T[P] == QLatin1Char('-')))
          ++P;
        while (P < T.size() && T[P].isDigit())
          ++P;
      }
      bool ok = false;
      const QString num = T.mid(start, P - start);
      auto n = std::make_unique<TReportExprNode>();
      if (isFloat)
        n->Value = TReportValue::Float(num.toDouble(&ok));
      else
        n->Value = TReportValue::Integer(num.toLongLong(&ok));
      if (!ok)
        Fail(QStringLiteral("Ungültige Zahl „%1“").arg(num));
      return n;
    }
    // A "<" counts here only when a bracketed name follows; otherwise it falls through to the
    // error.
    if (c == QLatin1Char('<') && AngleNameAhead()) {
      ++P;
      auto n = ParseNameRef();
      if (!Symbol(">"))
        Fail(QStringLiteral("„>“ fehlt"));
      return n;
    }
    if (IsNameStart(c))
      return ParseNameRef();
    Fail(QStringLiteral("Unerwartetes Zeichen „%1“ an Stelle %2").arg(c).arg(P + 1));
  }
};

int Compare(const TReportValue &A, const TReportValue &B, const TFormatSettings &F)
{
  // Numeric, date and null values compare by AsFloat. Two nulls, or any pair with a text, compare
  // as strings, so 2 < '10' compares "2" with "10" and finds 2 greater.
  if ((A.IsNumeric() || A.Kind == TReportValue::vkDate || A.IsNull()) &&
      (B.IsNumeric() || B.Kind == TReportValue::vkDate || B.IsNull()) && !(A.IsNull() && B.IsNull())) {
    const double a = A.AsFloat(), b = B.AsFloat();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  return QString::compare(A.AsString(F), B.AsString(F));
}

void CheckArgs(const QString &AName, size_t AHave, size_t AMin, size_t AMax)
{
  if (AHave < AMin || AHave > AMax)
    Fail(QStringLiteral("Falsche Anzahl Argumente für %1").arg(AName));
}

// List is a deque, so elements stay in place when later functions are appended. ByName maps a
// lower-cased name to its index in List.
struct TFunctionRegistry
{
  QMutex Lock;
  std::deque<TReportFunctionInfo> List;
  QHash<QString, size_t> ByName;
};

TFunctionRegistry &Registry()
{
  // A function-local static, built on first use, so registration from other static initialisers
  // finds it ready.
  static TFunctionRegistry r;
  return r;
}

} // namespace

namespace {

// A op B for the binary operators other than and/or.
TReportValue ApplyBinary(TReportExprNode::TOp AOp, const TReportValue &a, const TReportValue &b,
                         const TFormatSettings &F)
{
  // Integer or boolean operands on both sides use checked whole-number arithmetic on their Number
  // values.
  const bool ints = (a.Kind == TReportValue::vkInteger || a.Kind == TReportValue::vkBool) &&
                    (b.Kind == TReportValue::vkInteger || b.Kind == TReportValue::vkBool);
  switch (AOp) {
  case TReportExprNode::opAdd:
    // Any text makes + a concatenation, so 1 + '2' gives '12'.
    if (a.Kind == TReportValue::vkString || b.Kind == TReportValue::vkString) {
      const QString x = a.AsString(F), y = b.AsString(F);
      CheckTextLength(x.size() + y.size());
      return TReportValue::String(x + y);
    }
    // A whole date value is a day (AsString prints it as a date alone), so date + 1 is the same
    // time one day later.
    if (a.Kind == TReportValue::vkDate || b.Kind == TReportValue::vkDate)
      return TReportValue::Date(a.AsFloat() + b.AsFloat());
    if (ints)
      return CheckedAdd(WholeNumber(a.Number), WholeNumber(b.Number));
    return TReportValue::Float(a.AsFloat() + b.AsFloat());
  case TReportExprNode::opSub:
    if (ints)
      return CheckedSub(WholeNumber(a.Number), WholeNumber(b.Number));
    return TReportValue::Float(a.AsFloat() - b.AsFloat());
  case TReportExprNode::opMul:
    if (ints)
      return CheckedMul(WholeNumber(a.Number), WholeNumber(b.Number));
    return TReportValue::Float(a.AsFloat() * b.AsFloat());
  case TReportExprNode::opDiv:
    // / always gives a float: 7 / 2 is 3.5. div and mod truncate toward zero, so -7 div 2 is -3
    // and -7 mod 2 is -1.
    if (b.AsFloat() == 0)
      Fail(QStringLiteral("Division durch Null"));
    return TReportValue::Float(a.AsFloat() / b.AsFloat());
  case TReportExprNode::opIntDiv:
  case TReportExprNode::opMod: {
    // Both sides go through AsFloat, so a text '7' divides like 7 and a float 7.9 is cut to 7.
    const qint64 y = WholeNumber(b.AsFloat());
    if (y == 0)
      Fail(QStringLiteral("Division durch Null"));
    const qint64 x = WholeNumber(a.AsFloat());
    // The one quotient that does not fit; the processor traps on it.
    if (y == -1)
      return AOp == TReportExprNode::opMod ? TReportValue::Integer(0) : CheckedSub(0, x);
    return TReportValue::Integer(AOp == TReportExprNode::opIntDiv ? x / y : x % y);
  }
  case TReportExprNode::opEq:
    return TReportValue::Bool(Compare(a, b, F) == 0);
  case TReportExprNode::opNe:
    return TReportValue::Bool(Compare(a, b, F) != 0);
  case TReportExprNode::opLt:
    return TReportValue::Bool(Compare(a, b, F) < 0);
  case TReportExprNode::opGt:
    return TReportValue::Bool(Compare(a, b, F) > 0);
  case TReportExprNode::opLe:
    return TReportValue::Bool(Compare(a, b, F) <= 0);
  case TReportExprNode::opGe:
    return TReportValue::Bool(Compare(a, b, F) >= 0);
  // and/or never arrive here, as the opChain loop handles them itself.
  default:
    return TReportValue();
  }
}

} // namespace

TReportValue TReportExprNode::Eval(TReportExprContext &C) const
{
  // Also counts the levels that variables add when they use each other.
  const TNestingLevel level(GEvalDepth, kMaxEvalDepth);
  const TFormatSettings &F = C.FormatSettings();
  switch (Op) {
  case opConst:
    return Value;
  case opVariable: {
    TReportValue v;
    // The context is asked first, so a context variable named Date or True hides the built-in
    // name.
    if (C.GetVariable(Name, v))
      return v;
    const QString n = Lower(Name);
    if (n == QLatin1String("date"))
      return TReportValue::Date(::Date());
    if (n == QLatin1String("time"))
      return TReportValue::Date(::Now() - ::Date());
    if (n == QLatin1String("now"))
      return TReportValue::Date(::Now());
    if (n == QLatin1String("true"))
      return TReportValue::Bool(true);
    if (n == QLatin1String("false"))
      return TReportValue::Bool(false);
    if (n == QLatin1String("null"))
      return TReportValue::Null();
    Fail(QStringLiteral("Unbekannter Name „%1“").arg(Name));
  }
  case opField: {
    TReportValue v;
    if (!C.GetField(Name, Field, v))
      Fail(QStringLiteral("Unbekanntes Feld %1.\"%2\"").arg(Name, Field));
    return v;
  }
  case opCall:
    return CallBuiltIn(C);
  case opNeg: {
    const TReportValue a = Args[0]->Eval(C);
    // Only integers are negated exactly, and negating -2^63 raises as an overflow; any other kind
    // becomes a float.
    if (a.Kind == TReportValue::vkInteger)
      return CheckedSub(0, WholeNumber(a.Number));
    return TReportValue::Float(-a.AsFloat());
  }
  case opNot:
    return TReportValue::Bool(!Args[0]->Eval(C).AsBoolean());
  case opChain: {
    // Steps run strictly from the left. In 1 + 2 + 'x' the sum 3 comes first and then 'x' is
    // appended, giving '3x', while 'x' + 1 + 2 gives 'x12'.
    TReportValue v = Args[0]->Eval(C);
    for (size_t i = 1; i < Args.size(); ++i) {
      const TOp step = Steps[i - 1];
      // and/or leave their right side alone when the left decides.
      if (step == opAnd)
        v = TReportValue::Bool(v.AsBoolean() && Args[i]->Eval(C).AsBoolean());
      else if (step == opOr)
        v = TReportValue::Bool(v.AsBoolean() || Args[i]->Eval(C).AsBoolean());
      else if (step == opAdd && v.Kind == TReportValue::vkString) {
        // Appended in place: a long chain of texts ('a' + chr(13) + 'b' ...)
        // is not copied anew at every step.
        const QString y = Args[i]->Eval(C).AsString(F);
        CheckTextLength(v.Text.size() + y.size());
        v.Text += y;
      } else
        v = ApplyBinary(step, v, Args[i]->Eval(C), F);
    }
    return v;
  }
  default:
    return TReportValue();
  }
}

TReportValue TReportExprNode::CallBuiltIn(TReportExprContext &C) const
{
  const TFormatSettings &F = C.FormatSettings();
  const size_t n = Args.size();
  // An aggregate returns what TReportAggregate::Add has gathered and never evaluates its arguments
  // here.
  if (Aggregate) {
    if (Aggregate->IsCount)
      return TReportValue::Integer(Aggregate->Count);
    return Aggregate->Total();
  }
  // iif is handled before the arguments are evaluated, so only the chosen branch runs: iif(x = 0,
  // 0, 1 / x) does not divide by zero.
  if (Name == QLatin1String("iif")) {
    CheckArgs(Name, n, 3, 3);
    return Args[0]->Eval(C).AsBoolean() ? Args[1]->Eval(C) : Args[2]->Eval(C);
  }
  // Every other function gets all its arguments already evaluated, from left to right.
  std::vector<TReportValue> v;
  v.reserve(n);
  for (const auto &a : Args)
    v.push_back(a->Eval(C));
  if (Name == QLatin1String("chr")) {
    CheckArgs(Name, n, 1, 1);
    // The code is cut to int and then to 16 bits, so chr(65) is "A" and chr(65601) wraps to 65601
    // - 65536 = 65, also "A".
    return TReportValue::String(QString(QChar(char16_t(SmallWhole(v[0])))));
  }
  if (Name == QLatin1String("formatfloat")) {
    CheckArgs(Name, n, 2, 2);
    // An amount is formatted exactly as currency, and so is a text with at most four decimals;
    // anything else goes through a double.
    if (v[1].IsCurrency)
      return TReportValue::String(CheckedFormatCurr(v[0].AsString(F), v[1].AsCurrency(), F));
    if (Currency Exact; v[1].Kind == TReportValue::vkString && ExactAmountText(v[1].Text, Exact))
      return TReportValue::String(CheckedFormatCurr(v[0].AsString(F), Exact, F));
    return TReportValue::String(CheckedFormatFloat(v[0].AsString(F), v[1].AsFloat(), F));
  }
  if (Name == QLatin1String("formatdatetime")) {
    CheckArgs(Name, n, 2, 2);
    return TReportValue::String(CheckedFormatDateTime(v[0].AsString(F), v[1].AsFloat(), F));
  }
  if (Name == QLatin1String("copy")) {
    CheckArgs(Name, n, 3, 3);
    // copy uses positions that start at 1, so copy('abcdef', 2, 3) is 'bcd'. A start below 1
    // counts as 1, and a negative count as 0.
    const int from = qMax(1, SmallWhole(v[1]));
    const int count = qMax(0, SmallWhole(v[2]));
    return TReportValue::String(v[0].AsString(F).mid(from - 1, count));
  }
  if (Name == QLatin1String("length")) {
    CheckArgs(Name, n, 1, 1);
    return TReportValue::Integer(v[0].AsString(F).size());
  }
  if (Name == QLatin1String("trim")) {
    CheckArgs(Name, n, 1, 1);
    return TReportValue::String(v[0].AsString(F).trimmed());
  }
  if (Name == QLatin1String("uppercase")) {
    CheckArgs(Name, n, 1, 1);
    return TReportValue::String(CaseMapped(v[0].AsString(F), true));
  }
  if (Name == QLatin1String("lowercase")) {
    CheckArgs(Name, n, 1, 1);
    return TReportValue::String(CaseMapped(v[0].AsString(F), false));
  }
  if (Name == QLatin1String("get")) {
    CheckArgs(Name, n, 1, 1);
    TReportValue r;
    // get looks a variable up by a computed, trimmed name, without the built-in names such as date
    // or true.
    if (!C.GetVariable(v[0].AsString(F).trimmed(), r))
      Fail(QStringLiteral("Unbekannte Variable „%1“").arg(v[0].AsString(F)));
    return r;
  }
  TReportValue r;
  // The context's functions win over registered ones of the same name; the results of both are
  // checked against the text cap.
  if (C.CallFunction(Name, v, r))
    return CheckedResult(std::move(r));
  if (const TReportFunctionInfo *fn = FindReportFunction(Name))
    return CheckedResult(fn->Call(C, v));
  Fail(QStringLiteral("Unbekannte Funktion „%1“").arg(Name));
}

void TReportAggregate::Add(TReportExprContext &AContext)
{
  // Called once per record. It counts the record, adds SUM's value to a float sum and, while every
  // value so far was an amount, an integer or null, to an exact currency sum.
  ++Count;
  // COUNT has no Argument, so it only counts.
  if (!Argument)
    return;
  const TReportValue v = Argument->Eval(AContext);
  Sum += v.AsFloat();
  if (!OnlyCurrency)
    return;
  try {
    if (v.IsCurrency) {
      CurrencySum += v.AsCurrency();
      AnyCurrency = true;
    } else if (v.Kind == TReportValue::vkInteger || v.Kind == TReportValue::vkNull) {
      CurrencySum += Currency::FromInteger(v.Kind == TReportValue::vkNull ? 0 : v.AsInteger());
    } else {
      // One float or text turns the exact sum off for good, and Total then reports the float sum.
      OnlyCurrency = false;
    }
  } catch (const EConvertError &) {
    // Beyond an amount's range: the plain sum goes on.
    OnlyCurrency = false;
  }
}

TReportValue TReportAggregate::Total() const
{
  // The currency sum is used only when at least one value was an amount and none was of another
  // kind, so integers alone give the float sum.
  return AnyCurrency && OnlyCurrency ? TReportValue::FromCurrency(CurrencySum) : TReportValue::Float(Sum);
}

// --- TReportExpression ------------------------------------------------------

TReportExpression::TReportExpression() = default;
// Defined here, where TReportExprNode is complete, so the member that owns the tree can destroy
// it.
TReportExpression::~TReportExpression() = default;
TReportExpression::TReportExpression(TReportExpression &&) noexcept = default;
TReportExpression &TReportExpression::operator=(TReportExpression &&) noexcept = default;

bool TReportExpression::Parse(const QString &AText, QString *AError)
{
  // Cleared first, so after a failed parse Evaluate gives a default value rather than the old
  // tree.
  FRoot.reset();
  FUsesTotalPages = false;
  try {
    TParser p(AText, FUsesTotalPages);
    FRoot = p.ParseAll();
    return true;
  } catch (const EReportExpression &e) {
    if (AError)
      *AError = e.Message();
    return false;
  }
}

TReportValue TReportExpression::Evaluate(TReportExprContext &AContext) const
{
  // Gives the default TReportValue when no tree is held, as after a failed Parse.
  return FRoot ? FRoot->Eval(AContext) : TReportValue();
}

std::vector<TReportAggregate *> TReportExpression::Aggregates() const
{
  // Walks with its own stack, so a deep tree cannot overflow the call stack. The result is not in
  // the order of the text.
  std::vector<TReportAggregate *> out;
  std::vector<const TReportExprNode *> stack;
  if (FRoot)
    stack.push_back(FRoot.get());
  while (!stack.empty()) {
    const TReportExprNode *n = stack.back();
    stack.pop_back();
    if (n->Aggregate)
      out.push_back(n->Aggregate.get());
    for (const auto &a : n->Args)
      stack.push_back(a.get());
  }
  return out;
}

// --- TReportMemoText --------------------------------------------------------

bool TReportMemoText::Parse(const QString &AText, QString *AError)
{
  // Splits text into literal and bracketed parts. "Total: [a + b #n0.00] items" gives the literal
  // "Total: ", the expression a + b with kind n and format "0.00", and the literal " items".
  FParts.clear();
  QString literal;
  int i = 0;
  bool ok = true;
  while (i < AText.size()) {
    const QChar c = AText[i];
    if (c != QLatin1Char('[')) {
      literal += c;
      ++i;
      continue;
    }
    // Find the matching bracket outside quoted texts.
    int depth = 0, j = i;
    bool inSingle = false, inDouble = false;
    // Brackets inside single- or double-quoted texts do not count, and nested brackets need their
    // own closing ones.
    for (; j < AText.size(); ++j) {
      const QChar d = AText[j];
      if (d == QLatin1Char('\'') && !inDouble)
        inSingle = !inSingle;
      else if (d == QLatin1Char('"') && !inSingle)
        inDouble = !inDouble;
      else if (!inSingle && !inDouble) {
        if (d == QLatin1Char('['))
          ++depth;
        else if (d == QLatin1Char(']') && --depth == 0)
          break;
      }
    }
    // An unmatched "[" makes the rest of the text literal.
    if (j >= AText.size()) {
      literal += AText.mid(i);
      break;
    }
    QString inner = AText.mid(i + 1, j - i - 1);
    TPart part;
    // " #" outside quotes starts the inline format.
    inSingle = false;
    for (int k = 0; k + 1 < inner.size(); ++k) {
      if (inner[k] == QLatin1Char('\''))
        inSingle = !inSingle;
      else if (!inSingle && inner[k] == QLatin1Char(' ') && inner[k + 1] == QLatin1Char('#') && k + 2 < inner.size()) {
        const QString fmt = inner.mid(k + 2);
        part.FormatKind = fmt[0].toLower();
        part.Format = fmt.mid(1);
        inner = inner.left(k);
        break;
      }
    }
    auto expr = std::make_shared<TReportExpression>();
    QString err;
    // A bracket that does not parse stays as literal text. Parsing goes on, only the first error
    // is reported, and the result is false.
    if (!expr->Parse(inner, &err)) {
      if (ok && AError)
        *AError = QStringLiteral("Ausdruck „%1“: %2").arg(inner, err);
      ok = false;
      literal += AText.mid(i, j - i + 1);
      i = j + 1;
      continue;
    }
    // Literal text is stored before each expression, so the parts keep the order of the text and
    // no empty literal part is stored.
    if (!literal.isEmpty()) {
      FParts.push_back(TPart{literal, nullptr, QChar(), QString()});
      literal.clear();
    }
    part.Expression = std::move(expr);
    FParts.push_back(std::move(part));
    i = j + 1;
  }
  if (!literal.isEmpty())
    FParts.push_back(TPart{literal, nullptr, QChar(), QString()});
  return ok;
}

bool TReportMemoText::UsesTotalPages() const
{
  for (const TPart &p : FParts)
    if (p.Expression && p.Expression->UsesTotalPages())
      return true;
  return false;
}

bool TReportMemoText::HasExpressions() const
{
  for (const TPart &p : FParts)
    if (p.Expression)
      return true;
  return false;
}

const TReportMemoText::TPart *TReportMemoText::SingleExpression() const
{
  // Finds the one expression when every other part is a blank literal, as in "  [x] ". It gives
  // null for no expression, for more than one, or for any other visible text.
  const TPart *found = nullptr;
  for (const TPart &p : FParts) {
    if (p.Expression) {
      if (found)
        return nullptr;
      found = &p;
    } else if (!p.Literal.trimmed().isEmpty()) {
      return nullptr;
    }
  }
  return found;
}

QString TReportMemoText::FormatValue(const TReportValue &AValue, QChar AKind, const QString &AFormat,
                                     const TFormatSettings &ASettings)
{
  // Null values print as empty text whatever the format. Kind n formats numbers and numeric texts,
  // kind d formats dates and numbers, and any other value prints plain, so [name #n0.00] with a
  // text name prints the name.
  if (AValue.IsNull())
    return QString();
  if (AKind == QLatin1Char('n') && AValue.IsCurrency)
    return CheckedFormatCurr(AFormat, AValue.AsCurrency(), ASettings);
  if (AKind == QLatin1Char('n') && (AValue.IsNumeric() || AValue.Kind == TReportValue::vkFloat))
    return CheckedFormatFloat(AFormat, AValue.AsFloat(), ASettings);
  if (AKind == QLatin1Char('n') && AValue.Kind == TReportValue::vkString) {
    if (Currency Exact; ExactAmountText(AValue.Text, Exact))
      return CheckedFormatCurr(AFormat, Exact, ASettings);
    bool ok = false;
    const double d = AValue.Text.trimmed().toDouble(&ok);
    if (ok)
      return CheckedFormatFloat(AFormat, d, ASettings);
  }
  if (AKind == QLatin1Char('d') && (AValue.Kind == TReportValue::vkDate || AValue.IsNumeric()))
    return CheckedFormatDateTime(AFormat, AValue.AsFloat(), ASettings);
  return AValue.AsString(ASettings);
}

QString TReportMemoText::Evaluate(TReportExprContext &AContext, const QString &ADefaultFormat,
                                  TReportValue *ASingleValue) const
{
  const TFormatSettings &F = AContext.FormatSettings();
  QString out;
  auto add = [&out](const QString &APiece) {
    CheckTextLength(out.size() + APiece.size());
    out += APiece;
  };
  for (const TPart &p : FParts) {
    if (!p.Expression) {
      add(p.Literal);
      continue;
    }
    const TReportValue v = p.Expression->Evaluate(AContext);
    // Ends up holding the last expression's value, which is the only one when SingleExpression
    // finds one.
    if (ASingleValue)
      *ASingleValue = v;
    if (!p.FormatKind.isNull())
      add(FormatValue(v, p.FormatKind, p.Format, F));
    else if (!ADefaultFormat.isEmpty())
      add(FormatValue(v, ADefaultFormat[0].toLower(), ADefaultFormat.mid(1), F));
    else
      add(v.AsString(F));
  }
  // Line ends of any system as the one line break that painting knows.
  if (out.contains(QLatin1Char('\r'))) {
    // CRLF is replaced first, so it becomes one "\n" rather than two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }
  return out;
}

// --- Function registry ------------------------------------------------------

void RegisterReportFunction(const TReportFunctionInfo &AInfo)
{
  TFunctionRegistry &r = Registry();
  QMutexLocker lock(&r.Lock);
  // Names match regardless of case. Registering a name again replaces its entry in place, keeping
  // its position in List and its index in ByName.
  const QString key = AInfo.Name.toLower();
  auto it = r.ByName.constFind(key);
  if (it != r.ByName.constEnd()) {
    r.List[*it] = AInfo;
    return;
  }
  r.ByName.insert(key, r.List.size());
  r.List.push_back(AInfo);
}

const TReportFunctionInfo *FindReportFunction(const QString &AName)
{
  TFunctionRegistry &r = Registry();
  QMutexLocker lock(&r.Lock);
  auto it = r.ByName.constFind(AName.toLower());
  // The element stays in place when later functions are appended, since appending to a deque does
  // not move existing elements.
  return it == r.ByName.constEnd() ? nullptr : &r.List[*it];
}

std::vector<TReportFunctionInfo> ReportFunctions()
{
  TFunctionRegistry &r = Registry();
  QMutexLocker lock(&r.Lock);
  // A copy taken under the lock, in order of registration.
  return std::vector<TReportFunctionInfo>(r.List.begin(), r.List.end());
}
