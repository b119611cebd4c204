/*
 * Parses a dataset filter text into a tree of expression nodes and tests that tree against single
 * records. TLexer reads the text one token at a time and keeps only the current token. TParser
 * reads those tokens by recursive descent, with OR above AND above NOT above a comparison or a
 * bracketed group, and builds TAndOr, TNot and TCompare nodes. Every syntax error leaves through
 * TLexer::Fail as EDatabaseError with a 1-based position. TCompare works out its literal once and
 * caches its field, so testing many records repeats little work.
 */
#include "dataFilter.h"

#include "platform/rtl/rtlCollation.h"

#include <QLocale>
#include <cmath>
#include <vector>

namespace {

// tkEnd is also the default kind, so a token reset at the end of the text reads as the end of
// input.
enum TTokenKind { tkEnd, tkName, tkNumber, tkString, tkOp, tkOpen, tkClose, tkAnd, tkOr, tkNot, tkIs, tkNull };

struct TToken
{
  TTokenKind Kind = tkEnd;
  QString Text;
  // 0-based offset of the token's first character, after skipped whitespace; Fail reports it plus
  // one.
  int Pos = 0;
};

class TLexer
{
public:
  // Reads the first token at once, so Current is valid right away and a lexical error in the first
  // token throws from here.
  explicit TLexer(const QString &AText) : FText(AText) { Advance(); }
  const TToken &Current() const { return FCur; }
  // At the end of the text Advance returns early, so further calls keep giving tkEnd tokens.
  TToken Take()
  {
    TToken t = FCur;
    Advance();
    return t;
  }
  // Advance sets FCur.Pos before it scans a token, so an error found while lexing points at that
  // token's start, such as the opening quote of a string that never ends.
  [[noreturn]] void Fail(const QString &AWhat) const
  {
    throw EDatabaseError(QStringLiteral("Fehler im Filterausdruck bei Position %1: %2").arg(FCur.Pos + 1).arg(AWhat));
  }

private:
  void Advance()
  {
    while (FPos < FText.size() && FText[FPos].isSpace())
      ++FPos;
    // Reset so that no Text or Kind of the previous token survives into this one.
    FCur = TToken();
    FCur.Pos = int(FPos);
    if (FPos >= FText.size())
      return;
    const QChar c = FText[FPos];
    if (c == u'(' || c == u')') {
      FCur.Kind = c == u'(' ? tkOpen : tkClose;
      ++FPos;
    } else if (c == u'\'') {
      QString s;
      ++FPos;
      for (;;) {
        if (FPos >= FText.size())
          Fail(QStringLiteral("Text ohne Ende"));
        if (FText[FPos] == u'\'') {
          // A doubled quote inside a string stands for one quote: 'it''s' gives the text it's.
          if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
            s += u'\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        s += FText[FPos++];
      }
      FCur.Kind = tkString;
      FCur.Text = s;
    } else if (c == u'[') {
      // Everything up to the first ']' is the name, taken verbatim, so names with spaces or
      // operator characters work; brackets cannot nest and a name cannot hold ']'.
      const qsizetype e = FText.indexOf(u']', FPos);
      if (e < 0)
        Fail(QStringLiteral("] fehlt"));
      FCur.Kind = tkName;
      FCur.Text = FText.mid(FPos + 1, e - FPos - 1);
      FPos = e + 1;
    } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
      QString op(c);
      ++FPos;
      // A second character is taken only if it is '=', or '>' after '<'; "=<" thus lexes as "="
      // followed by "<".
      if (FPos < FText.size() && (FText[FPos] == u'=' || (c == u'<' && FText[FPos] == u'>'))) {
        op += FText[FPos];
        ++FPos;
      }
      if (op == u"!")
        Fail(QStringLiteral("unbekannter Operator"));
      FCur.Kind = tkOp;
      // "!=" is stored as "<>" so that OpOf and Mirror see one spelling for not-equal.
      FCur.Text = op == u"!=" ? QStringLiteral("<>") : op;
    } else if (c.isDigit() || ((c == u'-' || c == u'.') && FPos + 1 < FText.size() && (FText[FPos + 1].isDigit() || FText[FPos + 1] == u'.'))) {
      qsizetype e = FPos + 1;
      // The text is not checked here: "-1.5e+3" is one token, and so is "1.2.3", whose conversion
      // later fails in TCompare.
      while (e < FText.size() && (FText[e].isDigit() || FText[e] == u'.' || FText[e] == u'e' || FText[e] == u'E' ||
                                  ((FText[e] == u'-' || FText[e] == u'+') && (FText[e - 1] == u'e' || FText[e - 1] == u'E'))))
        ++e;
      FCur.Kind = tkNumber;
      FCur.Text = FText.mid(FPos, e - FPos);
      FPos = e;
    } else if (c.isLetter() || c == u'_') {
      qsizetype e = FPos + 1;
      // Dots belong to the word, so "t.Name" lexes as one field name.
      while (e < FText.size() && (FText[e].isLetterOrNumber() || FText[e] == u'_' || FText[e] == u'.'))
        ++e;
      FCur.Text = FText.mid(FPos, e - FPos);
      FPos = e;
      const QString u = FCur.Text.toUpper();
      // TRUE and FALSE become number literals "1" and "0", so they compare like any other number.
      if (u == u"TRUE" || u == u"FALSE") {
        FCur.Kind = tkNumber;
        FCur.Text = u == u"TRUE" ? QStringLiteral("1") : QStringLiteral("0");
        return;
      }
      // Keywords match in any case; every other word is a field name.
      FCur.Kind = u == u"AND" ? tkAnd : u == u"OR" ? tkOr : u == u"NOT" ? tkNot : u == u"IS" ? tkIs : u == u"NULL" ? tkNull : tkName;
    } else {
      Fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(c));
    }
  }

  QString FText;
  qsizetype FPos = 0;
  TToken FCur;
};

// All operands of one AND or OR chain in one node: a long chain nested in
// pairs would overflow the stack when evaluated or freed.
class TAndOr : public TFilterExpression
{
public:
  TAndOr(bool AIsAnd, std::vector<std::unique_ptr<TFilterExpression>> AItems)
      : FIsAnd(AIsAnd), FItems(std::move(AItems))
  {
  }
  // Short-circuits: AND returns false at the first false operand, OR returns true at the first
  // true one; with no such operand the answer is FIsAnd itself.
  bool Evaluate(const TDataSet &D, TBookmark R, TFilterOptions O) const override
  {
    for (const auto &e : FItems)
      if (e->Evaluate(D, R, O) != FIsAnd)
        return !FIsAnd;
    return FIsAnd;
  }
  void CheckFields(const TDataSet &D) const override
  {
    // Visits every operand, unlike Evaluate, which may stop early and so leave a field unchecked.
    for (const auto &e : FItems)
      e->CheckFields(D);
  }

private:
  bool FIsAnd;
  std::vector<std::unique_ptr<TFilterExpression>> FItems;
};

class TNot : public TFilterExpression
{
public:
  explicit TNot(std::unique_ptr<TFilterExpression> A) : FA(std::move(A)) {}
  bool Evaluate(const TDataSet &D, TBookmark R, TFilterOptions O) const override { return !FA->Evaluate(D, R, O); }
  void CheckFields(const TDataSet &D) const override { FA->CheckFields(D); }

private:
  std::unique_ptr<TFilterExpression> FA;
};

// Field op literal; a literal on the left is turned round by the parser.
// Filters are tested on every record of a table, so what does not depend on
// the record (the operator, a number or flag literal, the field) is worked
// out once.
class TCompare : public TFilterExpression
{
public:
  // FBoolLiteral accepts 1 and -1 as well as quoted 'TRUE'; FNumber is converted only for number
  // tokens, using the C locale so '.' is the decimal point whatever the user's locale.
  TCompare(QString AField, QString AOp, TTokenKind ALiteralKind, QString ALiteral)
      : FField(std::move(AField)), FOp(OpOf(AOp)), FLiteralKind(ALiteralKind), FLiteral(std::move(ALiteral))
  {
    const QString l = FLiteral.toUpper();
    FBoolLiteral = l == u"TRUE" || l == u"1" || l == u"-1";
    if (FLiteralKind == tkNumber)
      FNumber = QLocale::c().toDouble(FLiteral, &FNumberOk);
    if (FLiteral.endsWith(u'*'))
      FPrefix = FLiteral.left(FLiteral.size() - 1);
  }
  // FieldByName raises for a missing field; the result is dropped and the Bound cache is left
  // alone.
  void CheckFields(const TDataSet &D) const override { (void)D.FieldByName(FField); }
  bool Evaluate(const TDataSet &D, TBookmark R, TFilterOptions O) const override
  {
    const TField &f = Bound(D);
    const int fi = f.Index();
    const bool isNull = D.RecordIsNull(R, fi);
    // IS NULL and IS NOT NULL arrive as = and <> with a tkNull literal, as does "Field = NULL";
    // any other operator with NULL is false.
    if (FLiteralKind == tkNull)
      return FOp == opEq ? isNull : FOp == opNe ? !isNull : false;
    // A null field fails every other comparison, <> included.
    if (isNull)
      return false;
    int cmp = 0;
    const TFieldType t = f.DataType();
    const TStorageKind k = StorageKindOf(t);
    if (IsStringType(t) || t == ftMemo || t == ftWideMemo || t == ftFmtMemo) {
      const QString s = k == TStorageKind::skString ? D.RecordString(R, fi) : D.RecordValue(R, fi).toString();
      const Qt::CaseSensitivity cs = (O & foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
      if (FOp == opEq || FOp == opNe) {
        bool eq;
        // A trailing '*' makes = and <> a prefix test unless foNoPartialCompare is set: Name =
        // 'Mü*' matches "Müller"; a '*' anywhere else is an ordinary character.
        if (!(O & foNoPartialCompare) && FLiteral.endsWith(u'*'))
          eq = s.startsWith(FPrefix, cs);
        else
          eq = s.compare(FLiteral, cs) == 0;
        return FOp == opEq ? eq : !eq;
      }
      // The order of SortOn and of the database's DE_CI, not of code units.
      cmp = cs == Qt::CaseInsensitive ? GermanCompare(s, FLiteral) : GermanCompareWithCase(s, FLiteral);
    } else if (t == ftBoolean) {
      // Gives -1, 0 or 1: a false field against literal 1 gives 0 - 1 = -1, so < holds and = does
      // not.
      cmp = int(D.RecordInt(R, fi) != 0) - int(FBoolLiteral);
    } else {
      double lit = FNumber;
      bool ok = FNumberOk;
      // This conversion runs on every record, because it depends on the field it meets.
      if (FLiteralKind != tkNumber) {
        // Text compared with a number or date: convert it as the field would.
        try {
          lit = f.FromCanonical(f.ToCanonical(FLiteral)).toDouble();
          ok = true;
        } catch (const Exception &) {
          ok = false;
        }
      }
      // A literal that cannot become a number fails the record under every operator, <> included.
      if (!ok)
        return false;
      double d;
      if (k == TStorageKind::skFloat)
        d = D.RecordFloat(R, fi);
      else if (k == TStorageKind::skInt32 || k == TStorageKind::skInt64)
        d = double(D.RecordInt(R, fi));
      else
        d = D.RecordValue(R, fi).toDouble(); // currency as its amount, blobs as text
      cmp = d < lit ? -1 : d > lit ? 1 : 0;
    }
    switch (FOp) {
    case opEq: return cmp == 0;
    case opNe: return cmp != 0;
    case opLt: return cmp < 0;
    case opGt: return cmp > 0;
    case opLe: return cmp <= 0;
    case opGe: return cmp >= 0;
    }
    return false;
  }

private:
  enum TOp { opEq, opNe, opLt, opGt, opLe, opGe };
  // ">=" is not tested and falls through to the last return.
  static TOp OpOf(const QString &AOp)
  {
    if (AOp == u"=")
      return opEq;
    if (AOp == u"<>")
      return opNe;
    if (AOp == u"<")
      return opLt;
    if (AOp == u">")
      return opGt;
    if (AOp == u"<=")
      return opLe;
    return opGe;
  }
  // The field of the dataset last tested, found again by name only when
  // another dataset or a new set of fields comes.
  const TField &Bound(const TDataSet &D) const
  {
    // The cache holds only while the dataset is the same object, the index is in range and the
    // field there still has the cached name; otherwise FieldByName looks it up again and raises if
    // the field is gone.
    if (FBoundSet == &D && FBoundIndex < D.FieldCount()) {
      const TField &f = D.Fields(FBoundIndex);
      if (f.FieldName() == FBoundName)
        return f;
    }
    const TField &f = D.FieldByName(FField);
    FBoundSet = &D;
    FBoundIndex = f.Index();
    FBoundName = f.FieldName();
    return f;
  }

  QString FField;
  TOp FOp;
  TTokenKind FLiteralKind;
  QString FLiteral;
  QString FPrefix; // the literal without its closing '*'
  bool FBoolLiteral = false;
  double FNumber = 0.0;
  bool FNumberOk = false;
  // Mutable so that const Evaluate can refresh the binding.
  mutable const TDataSet *FBoundSet = nullptr;
  mutable int FBoundIndex = -1;
  mutable QString FBoundName;
};

class TParser
{
public:
  explicit TParser(const QString &AText) : FLex(AText) {}
  // The whole text must be consumed: "A = 1 )" fails at ')'; an empty text fails in ParsePrimary
  // at position 1.
  std::unique_ptr<TFilterExpression> Run()
  {
    auto e = ParseOr();
    if (FLex.Current().Kind != tkEnd)
      FLex.Fail(QStringLiteral("unerwartetes '%1'").arg(FLex.Current().Text));
    return e;
  }

private:
  // A single operand is returned unwrapped; a chain such as "a=1 OR b=2 OR c=3" becomes one TAndOr
  // with three items. Each operand comes from ParseAnd, so AND binds tighter.
  std::unique_ptr<TFilterExpression> ParseOr()
  {
    auto a = ParseAnd();
    if (FLex.Current().Kind != tkOr)
      return a;
    std::vector<std::unique_ptr<TFilterExpression>> items;
    items.push_back(std::move(a));
    while (FLex.Current().Kind == tkOr) {
      FLex.Take();
      items.push_back(ParseAnd());
    }
    return std::make_unique<TAndOr>(false, std::move(items));
  }
  std::unique_ptr<TFilterExpression> ParseAnd()
  {
    auto a = ParseNot();
    if (FLex.Current().Kind != tkAnd)
      return a;
    std::vector<std::unique_ptr<TFilterExpression>> items;
    items.push_back(std::move(a));
    while (FLex.Current().Kind == tkAnd) {
      FLex.Take();
      items.push_back(ParseNot());
    }
    return std::make_unique<TAndOr>(true, std::move(items));
  }
  std::unique_ptr<TFilterExpression> ParseNot()
  {
    // Deep nesting would overflow the stack before any error shows.
    if (++FDepth > kMaxDepth)
      FLex.Fail(QStringLiteral("zu tief geschachtelt"));
    std::unique_ptr<TFilterExpression> e;
    if (FLex.Current().Kind == tkNot) {
      FLex.Take();
      e = std::make_unique<TNot>(ParseNot());
    } else
      e = ParsePrimary();
    --FDepth;
    return e;
  }
  // NULL counts as a literal, so "NULL = Field" is turned round like any other literal.
  static bool IsLiteral(TTokenKind K) { return K == tkNumber || K == tkString || K == tkNull; }
  // Swapping sides reverses an inequality: "5 < Qty" becomes "Qty > 5"; = and <> stay as they are.
  static QString Mirror(const QString &AOp)
  {
    if (AOp == u"<")
      return QStringLiteral(">");
    if (AOp == u">")
      return QStringLiteral("<");
    if (AOp == u"<=")
      return QStringLiteral(">=");
    if (AOp == u">=")
      return QStringLiteral("<=");
    return AOp;
  }
  std::unique_ptr<TFilterExpression> ParsePrimary()
  {
    if (FLex.Current().Kind == tkOpen) {
      FLex.Take();
      auto e = ParseOr();
      if (FLex.Current().Kind != tkClose)
        FLex.Fail(QStringLiteral(") fehlt"));
      FLex.Take();
      return e;
    }
    const TToken left = FLex.Take();
    if (left.Kind != tkName && !IsLiteral(left.Kind))
      FLex.Fail(QStringLiteral("Feldname erwartet"));
    if (left.Kind == tkName && FLex.Current().Kind == tkIs) {
      FLex.Take();
      bool negated = false;
      if (FLex.Current().Kind == tkNot) {
        FLex.Take();
        negated = true;
      }
      if (FLex.Current().Kind != tkNull)
        FLex.Fail(QStringLiteral("NULL erwartet"));
      FLex.Take();
      return std::make_unique<TCompare>(left.Text, negated ? QStringLiteral("<>") : QStringLiteral("="), tkNull, QString());
    }
    if (FLex.Current().Kind != tkOp)
      FLex.Fail(QStringLiteral("Vergleichsoperator erwartet"));
    const QString op = FLex.Take().Text;
    const TToken right = FLex.Take();
    // Exactly one side must be a field: two names or two literals fall through to the error.
    if (left.Kind == tkName && IsLiteral(right.Kind))
      return std::make_unique<TCompare>(left.Text, op, right.Kind, right.Text);
    if (IsLiteral(left.Kind) && right.Kind == tkName)
      return std::make_unique<TCompare>(right.Text, Mirror(op), left.Kind, left.Text);
    FLex.Fail(QStringLiteral("Vergleich von Feld und Wert erwartet"));
  }

  static constexpr int kMaxDepth = 1000;
  TLexer FLex;
  int FDepth = 0;
};

} // namespace

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(const QString &AText)
{
  // The parser is a temporary, so each call starts at depth zero with a fresh lexer.
  return TParser(AText).Run();
}
