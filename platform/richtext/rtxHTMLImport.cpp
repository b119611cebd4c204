/*
 * Reads an HTML text with libxml2's SAX HTML parser and writes it out again as plain HTML that
 * Qt's importer can take, counting against a TRichTextBudget on the way. While parsing, Start, End
 * and Characters build a compact tree of TNode in FNodes. Only the elements named in kTagNames are
 * kept, with a fixed set of attributes per element whose values are checked, and a filtered set of
 * CSS properties. Rules from style elements are gathered in FTagRules. Only after the whole parse
 * does Read write the tree out, so a rule placed anywhere in the document reaches every element.
 * While writing, it counts the paragraphs and table grids that Qt will build. FOpen mirrors
 * libxml2's open elements and says where content goes.
 */
#include "rtxHTMLImport.h"

#include "rtxRunText.h"

#include <QAtomicInt>
#include <QColor>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <string_view>
#include <unordered_map>
#include <deque>
#include <vector>

namespace {

using std::string_view;

// ------------------------------------------------------------- elements

enum TTag : quint8 {
  // The order matters: IsBlockTag takes every tag from tBody to tTh as a block, so a new block tag
  // belongs inside that range and an inline one after it. kTagNames must follow the same order.
  tText, tBody, tP, tDiv, tH1, tH2, tH3, tH4, tH5, tH6, tPre, tBlockquote, tCenter, tAddress, tUl, tOl, tLi,
  tDl, tDt, tDd, tHr, tTable, tTr, tTd, tTh, tBr, tImg, tSpan, tB, tStrong, tI, tEm, tU, tS, tStrike, tDel,
  tIns, tSub, tSup, tSmall, tBig, tFont, tCode, tTt, tKbd, tSamp, tVar, tCite, tDfn, tNobr, tTagCount
};

// Indexed by TTag. Entry 0 belongs to tText and is empty, and TagOf starts at 1, so no element
// name ever maps to text.
const char *const kTagNames[tTagCount] = {
    "",       "body",   "p",    "div",   "h1",     "h2",   "h3",  "h4",  "h5",    "h6",    "pre",
    "blockquote", "center", "address", "ul", "ol",   "li",   "dl",  "dt",  "dd",    "hr",    "table",
    "tr",     "td",     "th",   "br",    "img",    "span", "b",   "strong", "i",  "em",    "u",
    "s",      "strike", "del",  "ins",   "sub",    "sup",  "small", "big", "font", "code",  "tt",
    "kbd",    "samp",   "var",  "cite",  "dfn",    "nobr"};

// Elements Qt lays out as blocks of their own.
bool IsBlockTag(quint8 ATag) { return ATag >= tBody && ATag <= tTh; }

// The TTag of a lower-case element name, or -1 for an element that is not kept. The map is built
// once on the first call; its keys view the static literals of kTagNames, so they stay valid.
int TagOf(string_view AName)
{
  static const std::unordered_map<string_view, int> names = [] {
    std::unordered_map<string_view, int> m;
    for (int i = 1; i < tTagCount; ++i)
      m.emplace(kTagNames[i], i);
    return m;
  }();
  const auto it = names.find(AName);
  return it == names.end() ? -1 : it->second;
}

bool OneOf(string_view AName, std::initializer_list<string_view> ANames)
{
  return std::find(ANames.begin(), ANames.end(), AName) != ANames.end();
}

// What the old text count called blocks: the element adds a paragraph.
bool CountsAsBlock(string_view AName)
{
  // The elements that add a paragraph as they are read; table, tr, td, th and li are counted apart
  // in StartElement.
  return OneOf(AName, {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote", "center", "ul", "ol",
                       "li", "dl", "dt", "dd", "hr", "address"});
}

// ------------------------------------------------------------- values

bool IsHtmlSpace(char16_t C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\f' || C == u'\r'; }

// Only HTML's five blank characters are trimmed, not every Unicode space.
QStringView Trimmed(QStringView A)
{
  qsizetype b = 0, e = A.size();
  while (b < e && IsHtmlSpace(A[b].unicode()))
    ++b;
  while (e > b && IsHtmlSpace(A[e - 1].unicode()))
    --e;
  return A.mid(b, e - b);
}

// A whole number as HTML reads one: blanks before it, digits, anything after
// them ignored; -1 for none. Large numbers stop at a trillion.
qint64 LeadingNumber(QStringView A, QStringView *ARest = nullptr)
{
  // Example: " +12px" gives 12 with "px" in ARest, while "px" gives -1. The min at each digit
  // keeps the value at most 10^12, so multiplying by 10 never overflows.
  qsizetype i = 0;
  while (i < A.size() && IsHtmlSpace(A[i].unicode()))
    ++i;
  if (i < A.size() && A[i] == u'+')
    ++i;
  const qsizetype first = i;
  qint64 value = 0;
  for (; i < A.size() && A[i] >= u'0' && A[i] <= u'9'; ++i)
    value = std::min<qint64>(value * 10 + (A[i].unicode() - u'0'), 1'000'000'000'000);
  if (ARest)
    *ARest = A.mid(i);
  return i == first ? -1 : value;
}

QString Num(qint64 A) { return QString::number(A); }

// "120" or "50%" for widths and heights.
QString LengthAttribute(QStringView A, bool APercent)
{
  // Example: "50.5%" reads 50 and skips ".5" to reach "%", giving "50%" when APercent is set and
  // "50" when it is not. Percentages are capped at 100 and plain numbers at 10,000.
  QStringView rest;
  const qint64 n = LeadingNumber(A, &rest);
  if (n < 0)
    return {};
  while (!rest.isEmpty() && (rest[0] == u'.' || (rest[0] >= u'0' && rest[0] <= u'9')))
    rest = rest.mid(1);
  if (APercent && rest.startsWith(u'%'))
    return Num(std::min<qint64>(n, 100)) + QLatin1Char('%');
  return Num(std::min<qint64>(n, 10'000));
}

// Example: with AMax 100, "7abc" gives "7" and "500" gives "100"; a text without a leading number
// gives an empty string.
QString IntAttribute(QStringView A, qint64 AMax)
{
  const qint64 n = LeadingNumber(A);
  return n < 0 ? QString() : Num(std::min(n, AMax));
}

QString EnumValue(QStringView A, std::initializer_list<const char *> AValues)
{
  // The value is compared trimmed and lower-cased, and the lower-case form is returned, so " Bold
  // " gives "bold". An empty result means the value is dropped.
  const QString v = Trimmed(A).toString().toLower();
  for (const char *x : AValues)
    if (v == QLatin1String(x))
      return v;
  return {};
}

int ColourPart(QStringView A)
{
  // Example: "50%" gives int(50 * 255 / 100 + 0.5) = 128, "300" gives 255 and "-4" gives 0.
  // Anything that is not a number gives -1.
  const QStringView t = Trimmed(A);
  bool ok = false;
  if (t.endsWith(u'%')) {
    const double p = t.chopped(1).toDouble(&ok);
    return ok ? int(std::clamp(p, 0.0, 100.0) * 255 / 100 + 0.5) : -1;
  }
  const double v = t.toDouble(&ok);
  return ok ? int(std::clamp(v, 0.0, 255.0) + 0.5) : -1;
}

// "#rrggbb" for a colour name, "#rgb", "#rrggbb" or "rgb(r, g, b)".
QString Colour(QStringView A, bool ATransparent = false)
{
  // Example: "rgb(255, 50%, 0)" gives "#ff8000". Apart from "transparent", which is allowed for
  // backgrounds only, every result is QColor's "#rrggbb" form. Other texts reach
  // QColor::fromString only when they consist of '#', letters and digits.
  const QString v = Trimmed(A).toString().toLower();
  if (v.isEmpty() || v.size() > 64)
    return {};
  if (ATransparent && v == u"transparent")
    return v;
  if (v.startsWith(u"rgb(") && v.endsWith(u')')) {
    const QList<QStringView> parts = QStringView(v).mid(4).chopped(1).split(u',');
    if (parts.size() != 3)
      return {};
    int c[3];
    for (int i = 0; i < 3; ++i)
      if ((c[i] = ColourPart(parts[i])) < 0)
        return {};
    return QColor(c[0], c[1], c[2]).name();
  }
  for (const QChar ch : v)
    if (!(ch == u'#' || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9')))
      return {};
  const QColor colour = QColor::fromString(v);
  return colour.isValid() ? colour.name() : QString();
}

// Font names as a list in single quotes; characters outside names dropped.
QString FontFamilies(QStringView A)
{
  // Example: "\"Arial\", sans-serif" gives "'Arial', 'sans-serif'". Quotes and other punctuation
  // are dropped, so a name keeps only letters, digits, spaces, '-', '_' and '.'. At most 8 names
  // of 64 characters each are kept.
  QStringList names;
  for (QStringView part : A.split(u',')) {
    if (names.size() >= 8)
      break;
    QString name;
    for (const QChar ch : part)
      if (ch.isLetterOrNumber() || ch == u' ' || ch == u'-' || ch == u'_' || ch == u'.')
        name += ch;
    name = name.simplified().left(64);
    if (!name.isEmpty())
      names << QLatin1Char('\'') + name + QLatin1Char('\'');
  }
  return names.join(QStringLiteral(", "));
}

// A CSS length: a number with one of AUnits ("" for a bare number).
QString CssLength(QStringView A, std::initializer_list<const char *> AUnits, double AMin, double AMax)
{
  // Example: with the units px and pt, "-12.5PX" gives "-12.5px". "1e3pt" gives nothing, because
  // the number stops at 'e' and "e3pt" is no unit. The unit must match exactly, with "" for a bare
  // number, and the number is clamped to [AMin, AMax].
  const QString v = Trimmed(A).toString().toLower();
  qsizetype i = 0;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
    ++i;
  while (i < v.size() && ((v[i] >= u'0' && v[i] <= u'9') || v[i] == u'.'))
    ++i;
  bool ok = false;
  const double n = QStringView(v).left(i).toDouble(&ok);
  if (!ok || !std::isfinite(n))
    return {};
  const QStringView unit = QStringView(v).mid(i);
  for (const char *u : AUnits)
    if (unit == QLatin1String(u))
      return QString::number(std::clamp(n, AMin, AMax), 'g', 6) + unit;
  return {};
}

// ------------------------------------------------------------- style

// Properties kept from styles, each with what it may hold.
enum TProp : quint8 {
  // Indexes kPropNames and TDecls::Values, so the two lists must stay in the same order.
  pColor, pBackgroundColor, pFontFamily, pFontSize, pFontWeight, pFontStyle, pFontVariant, pTextDecoration,
  pTextTransform, pVerticalAlign, pTextAlign, pWhiteSpace, pMarginTop, pMarginBottom, pMarginLeft, pMarginRight,
  pTextIndent, pLineHeight, pListStyleType, pPageBreakBefore, pPageBreakAfter, pQtBlockIndent, pQtListIndent,
  pQtParagraphType, pPropCount
};

const char *const kPropNames[pPropCount] = {
    "color",        "background-color", "font-family",  "font-size",     "font-weight",       "font-style",
    "font-variant", "text-decoration",  "text-transform", "vertical-align", "text-align",      "white-space",
    "margin-top",   "margin-bottom",    "margin-left",  "margin-right",  "text-indent",       "line-height",
    "list-style-type", "page-break-before", "page-break-after", "-qt-block-indent", "-qt-list-indent",
    "-qt-paragraph-type"};

// The checked and normalised value of a property, or empty to drop it. Example: a font-size of
// "large" stays a keyword, and "12pt" passes CssLength within 1 to 1000. A text-decoration of
// "underline bogus underline" keeps "underline" once.
QString PropValue(int AProp, QStringView A)
{
  switch (AProp) {
  case pColor: return Colour(A);
  case pBackgroundColor: return Colour(A, true);
  case pFontFamily: return FontFamilies(A);
  case pFontSize: {
    const QString k = EnumValue(A, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"});
    return k.isEmpty() ? CssLength(A, {"pt", "px", "em", "%"}, 1, 1000) : k;
  }
  case pFontWeight: {
    const QString k = EnumValue(A, {"normal", "bold", "bolder", "lighter"});
    return k.isEmpty() ? CssLength(A, {""}, 1, 1000) : k;
  }
  case pFontStyle: return EnumValue(A, {"normal", "italic", "oblique"});
  case pFontVariant: return EnumValue(A, {"normal", "small-caps"});
  case pTextDecoration: {
    QStringList kept;
    for (QStringView w : A.split(u' ', Qt::SkipEmptyParts)) {
      const QString k = EnumValue(w, {"none", "underline", "overline", "line-through"});
      if (!k.isEmpty() && !kept.contains(k))
        kept << k;
    }
    return kept.join(QLatin1Char(' '));
  }
  case pTextTransform: return EnumValue(A, {"none", "uppercase", "lowercase", "capitalize"});
  case pVerticalAlign: return EnumValue(A, {"baseline", "sub", "super", "middle", "top", "bottom"});
  case pTextAlign: return EnumValue(A, {"left", "right", "center", "justify"});
  case pWhiteSpace: return EnumValue(A, {"normal", "pre", "nowrap", "pre-wrap", "pre-line"});
  case pMarginTop:
  case pMarginBottom:
  case pMarginLeft:
  case pMarginRight:
  case pTextIndent: return CssLength(A, {"px", "pt", "em", ""}, -10'000, 10'000);
  case pLineHeight: {
    const QString k = EnumValue(A, {"normal"});
    return k.isEmpty() ? CssLength(A, {"%", "px", "pt"}, 0, 10'000) : k;
  }
  case pListStyleType:
    return EnumValue(A, {"none", "disc", "circle", "square", "decimal", "lower-alpha", "upper-alpha", "lower-roman",
                         "upper-roman"});
  case pPageBreakBefore:
  case pPageBreakAfter: return EnumValue(A, {"auto", "always"});
  case pQtBlockIndent:
  case pQtListIndent: return IntAttribute(A, 100);
  case pQtParagraphType: return EnumValue(A, {"empty"});
  }
  return {};
}

// Kept properties of one style, at most one value each.
struct TDecls
{
  QString Values[pPropCount];
  bool Empty() const
  {
    return std::all_of(std::begin(Values), std::end(Values), [](const QString &V) { return V.isEmpty(); });
  }
  // Values set in A replace those here; empty ones leave the existing values as they are.
  void Over(const TDecls &A)
  {
    for (int i = 0; i < pPropCount; ++i)
      if (!A.Values[i].isEmpty())
        Values[i] = A.Values[i];
  }
  // Declarations come out in TProp order, not in the order they were written.
  QString Text() const
  {
    QString r;
    for (int i = 0; i < pPropCount; ++i)
      if (!Values[i].isEmpty())
        r += QLatin1String(kPropNames[i]) + QLatin1Char(':') + Values[i] + QLatin1Char(';');
    return r;
  }
};

// Linear search, ignoring case.
int PropOf(QStringView AName)
{
  for (int i = 0; i < pPropCount; ++i)
    if (AName.compare(QLatin1String(kPropNames[i]), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// "name: value; ..." as CSS reads it, quotes and brackets respected; later
// declarations replace earlier ones.
void ParseDeclarations(QStringView AText, TDecls &AOut)
{
  // Example: in "color: red !important; font-family: 'a;b'", the ';' inside quotes does not split,
  // and "!important" is dropped. Brackets keep the commas and semicolons of rgb(...) together. A
  // later valid value replaces an earlier one, but an invalid value leaves the earlier one in
  // place.
  qsizetype start = 0;
  QChar quote;
  int depth = 0;
  auto take = [&](QStringView ADecl) {
    const qsizetype colon = ADecl.indexOf(u':');
    if (colon < 0)
      return;
    const int prop = PropOf(Trimmed(ADecl.left(colon)));
    if (prop < 0)
      return;
    QStringView value = Trimmed(ADecl.mid(colon + 1));
    const qsizetype bang = value.lastIndexOf(u'!');
    if (bang >= 0 && Trimmed(value.mid(bang + 1)).compare(QLatin1String("important"), Qt::CaseInsensitive) == 0)
      value = Trimmed(value.left(bang));
    const QString v = PropValue(prop, value);
    if (!v.isEmpty())
      AOut.Values[prop] = v;
  };
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText[i];
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      depth = std::max(0, depth - 1);
    } else if (c == u';' && depth == 0) {
      take(AText.mid(start, i - start));
      start = i + 1;
    }
  }
  take(AText.mid(start));
}

// ------------------------------------------------------------- reader

// Kept small: a document may hold half a million of them.
struct TNode
{
  // For an element, TextAt and TextLen mark its kept attribute text in FAttrs (such as "
  // align=\"center\""); its declarations follow directly, StyleLen long. First, Last and Next link
  // the children by index into FNodes, with -1 for none.
  int TextAt = 0; // text: in FText; element: its attributes in FAttrs, then its own style
  int TextLen = 0;
  int StyleLen = 0;
  int First = -1, Last = -1, Next = -1;
  quint8 Tag = tText;
  bool HasBlock = false; // an inline element with a block inside
};

struct TSpans
{
  // Kept in FSpans only for cells whose spans differ from 1 by 1.
  int Col = 1, Row = 1;
};

struct TOpen
{
  // The entry of an element that is not kept inherits its parent's Node, so its content goes to
  // the nearest kept ancestor.
  int Node = 0;          // where content goes
  bool Skip = false;     // content left out
  bool Style = false;    // a style element: content is read as rules
  bool Table = false;    // a table element
  bool List = false;     // ul or ol
  qint64 Items = 0;      // list items of a list
  qint64 Rows = 0;       // rows of a table
  qint64 Cells = 0;      // cells of a table as read
};

// Shared by all readers, so image names differ across documents and threads.
QAtomicInt gImageNumber;

class THTMLReader
{
public:
  THTMLReader(TRichTextBudget &ABudget, TRichTextHTML &AOut) : FBudget(ABudget), FOut(AOut)
  {
    // Node 0 is the body; all content at the top level hangs from it.
    FNodes.push_back(TNode{});
    FNodes[0].Tag = tBody;
  }

  bool Read(const QByteArray &AData);

private:
  static void OnStart(void *ACtx, const xmlChar *AName, const xmlChar **AAttrs)
  {
    // libxml2 hands the callbacks its parser context; Read stores this reader in _private.
    static_cast<THTMLReader *>(static_cast<htmlParserCtxtPtr>(ACtx)->_private)->Start(AName, AAttrs);
  }
  static void OnEnd(void *ACtx, const xmlChar *)
  {
    static_cast<THTMLReader *>(static_cast<htmlParserCtxtPtr>(ACtx)->_private)->End();
  }
  static void OnText(void *ACtx, const xmlChar *AText, int ALen)
  {
    static_cast<THTMLReader *>(static_cast<htmlParserCtxtPtr>(ACtx)->_private)->Characters(AText, ALen);
  }
  // Errors and warnings of the parser are ignored.
  static void OnMessage(void *, const char *, ...) {}

  void Fail()
  {
    // FFailed makes the callbacks ignore whatever libxml2 still reports after xmlStopParser.
    FFailed = true;
    xmlStopParser(FCtxt);
  }
  // False (and the parse stopped) when ACheck failed.
  bool Ok(bool ACheck)
  {
    if (!ACheck)
      Fail();
    return ACheck;
  }

  void Start(const xmlChar *AName, const xmlChar **AAttrs);
  void End();
  void Characters(const xmlChar *AText, int ALen);
  void StartElement(string_view AName, const xmlChar **AAttrs, TOpen &AOpen, const TOpen &AParent);
  void KeepAttributes(TNode &ANode, TSpans &ASpans, const xmlChar **AAttrs, const TDecls &ABase = {});
  int NewNode(int AParent, quint8 ATag);
  // operator[] inserts spans of 1 for a cell that has no entry yet.
  TSpans &Spans(int ANode) { return FSpans[ANode]; }
  bool ReadRules(QStringView AText);

  // Writing
  bool IsBlockish(int ANode) const { return IsBlockTag(FNodes[size_t(ANode)].Tag) || FNodes[size_t(ANode)].HasBlock; }
  bool WriteList(const std::vector<int> &AItems, bool AHasBlock, bool APreserve);
  bool WriteChildren(int ANode, bool APreserve);
  bool WriteElement(int ANode, bool APreserve);
  bool WriteTable(int ANode, bool APreserve);
  bool WriteText(QStringView AText, bool APreserve, bool &ABlank, QString &AOut);
  QString StyleOf(int ANode, bool &APreserve) const;
  QStringView Attrs(const TNode &A) const { return QStringView(FAttrs).mid(A.TextAt, A.TextLen); }

  TRichTextBudget &FBudget;
  TRichTextHTML &FOut;
  htmlParserCtxtPtr FCtxt = nullptr;
  bool FFailed = false;
  // References into a deque stay valid when it grows, which NewNode relies on after emplace_back.
  std::deque<TNode> FNodes; // grows without moving what it holds
  QHash<int, TSpans> FSpans; // of cells
  std::vector<TOpen> FOpen;
  QString FText, FAttrs, FStyleText;
  // Counted over the whole document: bytes and rules of the style elements, selectors, and list
  // items outside any list.
  qint64 FStyleBytes = 0, FRules = 0, FSelectors = 0, FLooseItems = 0;
  int FTables = 0;
  bool FQtRich = false;
  TDecls FTagRules[tTagCount];
};

int THTMLReader::NewNode(int AParent, quint8 ATag)
{
  const int n = int(FNodes.size());
  // The new node becomes AParent's last child.
  FNodes.emplace_back().Tag = ATag;
  TNode &p = FNodes[size_t(AParent)];
  if (p.Last >= 0)
    FNodes[size_t(p.Last)].Next = n;
  else
    p.First = n;
  p.Last = n;
  // Inline elements that hold a block end a paragraph where Qt closes them.
  // The open elements are the new node's ancestors.
  if (ATag != tText && IsBlockTag(ATag)) {
    int seen = -1;
    // The back entry of FOpen belongs to the element being started, so the walk begins one below
    // it. Entries sharing a Node (elements that were not kept) are visited once. The walk stops at
    // the first block, or at an ancestor already marked, since all above it are then marked too.
    // Example: in <b><i><p>, both i and b get HasBlock.
    for (auto it = FOpen.rbegin() + 1; it != FOpen.rend(); ++it) {
      if (it->Node == seen)
        continue;
      seen = it->Node;
      TNode &a = FNodes[size_t(seen)];
      if (IsBlockTag(a.Tag) || a.HasBlock)
        break;
      a.HasBlock = true;
    }
  }
  return n;
}

void THTMLReader::Start(const xmlChar *AName, const xmlChar **AAttrs)
{
  if (FFailed)
    return;
  // The parent entry is copied, because push_back may move FOpen's storage.
  const TOpen parent = FOpen.empty() ? TOpen{} : FOpen.back();
  // Every start pushes an entry, including html, head and elements left out, so End always pops
  // the entry of the element it closes.
  FOpen.push_back(TOpen{});
  TOpen &open = FOpen.back();
  open.Node = parent.Node;
  open.Skip = parent.Skip;
  if (!Ok(FBudget.CheckDepth(qint64(FOpen.size()), TRichTextLimits::MaxElementDepth, "Elemente ineinander")))
    return;
  // Names are lower-cased in ASCII before any comparison.
  std::string name(reinterpret_cast<const char *>(AName));
  for (char &c : name)
    c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  StartElement(name, AAttrs, open, parent);
}

void THTMLReader::StartElement(string_view AName, const xmlChar **AAttrs, TOpen &AOpen, const TOpen &AParent)
{
  // The frame every document has is not counted.
  if (AName == "html" || AName == "head")
    return;
  if (AName == "body") {
    // Only the first body that is read gives node 0 its attributes; the content of every body goes
    // to node 0.
    if (!AParent.Skip && FNodes[0].TextLen == 0 && FNodes[0].StyleLen == 0) {
      TSpans none;
      KeepAttributes(FNodes[0], none, AAttrs);
    }
    AOpen.Node = 0;
    return;
  }
  // Their content is left out. Only a style element that is not itself inside skipped content has
  // its text gathered for ReadRules.
  if (AName == "title" || AName == "script" || AName == "style") {
    AOpen.Skip = true;
    AOpen.Style = AName == "style" && !AParent.Skip;
    return;
  }
  // The innermost open table, as Qt finds the table of a row or cell.
  TOpen *table = nullptr;
  // The search starts below the element's own entry.
  for (auto it = FOpen.rbegin() + 1; it != FOpen.rend(); ++it)
    if (it->Table) {
      table = &*it;
      break;
    }
  // Counting comes before the Skip check, so elements inside skipped content are counted too and
  // then left out.
  bool counted;
  if (AName == "br" || AName == "img" || AName == "meta")
    counted = FBudget.AddRuns(1);
  else if (AName == "table") {
    AOpen.Table = true;
    // FTables counts the tables open at once; End lowers it again.
    counted = FBudget.CheckDepth(++FTables, TRichTextLimits::MaxNesting, "Tabellen ineinander");
  } else if (AName == "tr" || AName == "td" || AName == "th") {
    // The cells of a table are counted on its grid when it is written;
    // here only what bounds the reading. Outside a table they are blocks.
    if (!table)
      counted = FBudget.AddBlocks(1);
    else if (AName == "tr")
      counted = FBudget.CheckDepth(++table->Rows, TRichTextLimits::MaxCells, "Tabellenzellen");
    else
      counted = FBudget.CheckDepth(++table->Cells, TRichTextLimits::MaxCells, "Tabellenzellen");
  } else if (AName == "li") {
    // The nearest open ul or ol holds the count; items outside any list share FLooseItems.
    qint64 *items = &FLooseItems;
    for (auto it = FOpen.rbegin() + 1; it != FOpen.rend(); ++it)
      if (it->List) {
        items = &it->Items;
        break;
      }
    counted = FBudget.CheckListItems(++*items) && FBudget.AddBlocks(1);
  } else {
    AOpen.List = AName == "ul" || AName == "ol";
    counted = CountsAsBlock(AName) ? FBudget.AddBlocks(1) : FBudget.AddRuns(1);
  }
  if (!Ok(counted) || AParent.Skip)
    return;
  if (AName == "meta") {
    // Qt's own documents mark themselves; Qt reads them a little apart.
    QString name, content;
    for (const xmlChar **a = AAttrs; a && a[0]; a += 2) {
      const QString v = a[1] ? QString::fromUtf8(reinterpret_cast<const char *>(a[1])) : QString();
      if (xmlStrcasecmp(a[0], BAD_CAST "name") == 0)
        name = v;
      else if (xmlStrcasecmp(a[0], BAD_CAST "content") == 0)
        content = v;
    }
    // Only exactly name "qrichtext" and content "1" count; Read then writes the same mark into the
    // head.
    if (name == u"qrichtext" && content == u"1")
      FQtRich = true;
    return;
  }
  int tag = TagOf(AName);
  // A link keeps its look, not its target.
  TDecls link;
  // An a element with href becomes a blue, underlined span. These values lie under the element's
  // own style, so a style attribute wins over them. An a without href is not in kTagNames and is
  // left out with its content kept.
  if (AName == "a")
    for (const xmlChar **a = AAttrs; a && a[0]; a += 2)
      if (xmlStrcasecmp(a[0], BAD_CAST "href") == 0) {
        tag = tSpan;
        link.Values[pColor] = QStringLiteral("#0000ff");
        link.Values[pTextDecoration] = QStringLiteral("underline");
      }
  if (tag < 0)
    return; // left out, its content kept
  // Attached under the parent's Node, which may belong to an ancestor further up when the parent
  // was not kept.
  const int n = NewNode(AParent.Node, quint8(tag));
  TSpans spans;
  KeepAttributes(FNodes[size_t(n)], spans, AAttrs, link);
  if (spans.Col != 1 || spans.Row != 1)
    FSpans.insert(n, spans);
  AOpen.Node = n;
}

void THTMLReader::KeepAttributes(TNode &ANode, TSpans &ASpans, const xmlChar **AAttrs, const TDecls &ABase)
{
  const quint8 tag = ANode.Tag;
  const bool cell = tag == tTd || tag == tTh;
  QString out;
  TDecls style = ABase;
  // Only the first occurrence of an attribute is kept, and empty values, which the checks give for
  // anything invalid, are dropped.
  auto add = [&](const char *AName, const QString &AValue) {
    if (!AValue.isEmpty() && !out.contains(QLatin1Char(' ') + QLatin1String(AName) + QLatin1String("=\"")))
      out += QLatin1Char(' ') + QLatin1String(AName) + QLatin1String("=\"") + AValue + QLatin1Char('"');
  };
  for (const xmlChar **a = AAttrs; a && a[0]; a += 2) {
    const QString value = a[1] ? QString::fromUtf8(reinterpret_cast<const char *>(a[1])) : QString();
    auto is = [&](const char *A) { return xmlStrcasecmp(a[0], BAD_CAST A) == 0; };
    // Several style attributes merge, with later declarations replacing earlier ones.
    if (is("style")) {
      TDecls own;
      ParseDeclarations(value, own);
      style.Over(own);
    } else if (is("align") && (IsBlockTag(tag) || tag == tImg)) {
      add("align", tag == tImg ? EnumValue(value, {"left", "right", "middle", "top", "bottom"})
                               : EnumValue(value, {"left", "right", "center", "justify"}));
    } else if (is("dir") && IsBlockTag(tag)) {
      add("dir", EnumValue(value, {"ltr", "rtl"}));
    } else if (is("bgcolor") && (tag == tBody || tag == tTable || tag == tTr || cell)) {
      add("bgcolor", Colour(value));
    } else if (is("width") && (tag == tTable || cell || tag == tImg || tag == tHr)) {
      add("width", LengthAttribute(value, tag != tImg));
    } else if (is("height") && (cell || tag == tImg)) {
      add("height", LengthAttribute(value, false));
    } else if (tag == tTable && (is("border") || is("cellpadding") || is("cellspacing"))) {
      // The three table attributes share one check, capped at 100.
      add(is("border") ? "border" : is("cellpadding") ? "cellpadding" : "cellspacing", IntAttribute(value, 100));
    } else if (cell && (is("colspan") || is("rowspan"))) {
      // Spans as HTML reads them; what the grid takes is written.
      const qint64 n = LeadingNumber(value);
      // Example: "0" or no number gives 1, "3x" gives 3. A span is capped at MaxCells + 1, which
      // is still enough to pass the cap when the grid is counted.
      const int span = n < 1 ? 1 : int(std::min<qint64>(n, TRichTextLimits::MaxCells + 1));
      (is("colspan") ? ASpans.Col : ASpans.Row) = span;
    } else if (cell && is("valign")) {
      add("valign", EnumValue(value, {"top", "middle", "bottom"}));
    } else if (cell && is("nowrap")) {
      add("nowrap", QStringLiteral("nowrap"));
    } else if (tag == tFont && is("color")) {
      add("color", Colour(value));
    } else if (tag == tFont && is("face")) {
      add("face", FontFamilies(value).remove(QLatin1Char('\'')));
    } else if (tag == tFont && is("size")) {
      // Example: "+2" and "-1" keep their sign; anything above 7 is dropped.
      const QStringView t = Trimmed(value);
      const bool sign = t.startsWith(u'+') || t.startsWith(u'-');
      const qint64 n = LeadingNumber(sign ? t.mid(1) : t);
      if (n >= 0 && n <= 7)
        add("size", (sign ? t.left(1).toString() : QString()) + Num(n));
    } else if (tag == tOl && is("type")) {
      // Case is kept here, because "a" and "A", or "i" and "I", are different list types.
      const QString t = Trimmed(value).toString();
      if (t == u"1" || t == u"a" || t == u"A" || t == u"i" || t == u"I")
        add("type", t);
    } else if (tag == tUl && is("type")) {
      add("type", EnumValue(value, {"disc", "circle", "square"}));
    } else if (tag == tOl && is("start")) {
      add("start", IntAttribute(value, 99'999));
    }
  }
  const QString s = style.Text();
  // The attribute text and the style text go to FAttrs side by side, where Attrs and StyleOf find
  // them again through TextAt, TextLen and StyleLen.
  ANode.TextAt = int(FAttrs.size());
  ANode.TextLen = int(out.size());
  ANode.StyleLen = int(s.size());
  FAttrs += out;
  FAttrs += s;
}

void THTMLReader::End()
{
  if (FFailed || FOpen.empty())
    return;
  const TOpen open = FOpen.back();
  FOpen.pop_back();
  if (open.Table)
    --FTables;
  // The text of a style element may come in several Characters calls, so its rules are read only
  // once it ends.
  if (open.Style) {
    Ok(ReadRules(FStyleText));
    FStyleText.clear();
  }
}

void THTMLReader::Characters(const xmlChar *AText, int ALen)
{
  if (FFailed || ALen <= 0)
    return;
  // Text outside any element goes to the body, node 0.
  const TOpen &open = FOpen.empty() ? TOpen{} : FOpen.back();
  if (open.Style) {
    // The bytes of all style elements are counted together.
    FStyleBytes += ALen;
    if (Ok(FBudget.CheckDepth(FStyleBytes, TRichTextLimits::MaxStyleSheetBytes, "Bytes in Stilvorlagen")))
      FStyleText += QString::fromUtf8(reinterpret_cast<const char *>(AText), ALen);
    return;
  }
  if (open.Skip)
    return;
  TNode &parent = FNodes[size_t(open.Node)];
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AText), ALen);
  // Consecutive text for the same parent joins one node, as long as its characters are still the
  // last ones in FText. This happens when libxml2 splits text, for example at an entity.
  if (parent.Last >= 0) {
    TNode &last = FNodes[size_t(parent.Last)];
    if (last.Tag == tText && last.TextAt + last.TextLen == FText.size()) {
      FText += text;
      last.TextLen += text.size();
      return;
    }
  }
  const int n = NewNode(open.Node, tText);
  FNodes[size_t(n)].TextAt = int(FText.size());
  FNodes[size_t(n)].TextLen = int(text.size());
  FText += text;
}

// Rules "selectors { declarations }"; a rule whose selector is an element
// name is kept for that element, any other is read and left out.
bool THTMLReader::ReadRules(QStringView AText)
{
  QString css;
  css.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    // CSS comments are removed first; an unclosed comment drops the rest of the text.
    if (AText[i] == u'/' && i + 1 < AText.size() && AText[i + 1] == u'*') {
      const qsizetype end = AText.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0)
        break;
      i = end + 1;
      continue;
    }
    css += AText[i];
  }
  qsizetype i = 0;
  const qsizetype n = css.size();
  while (i < n) {
    // Example: in "@media print { p { color: red } } p { color: blue }", the first block is
    // skipped whole and the p rule is kept. Without a closing brace, the block runs to the end.
    const qsizetype open = css.indexOf(u'{', i);
    if (open < 0)
      break;
    // The block ends at its brace; nested blocks (@media) are skipped whole.
    int depth = 0;
    qsizetype close = open;
    for (; close < n; ++close) {
      if (css[close] == u'{')
        ++depth;
      else if (css[close] == u'}' && --depth == 0)
        break;
    }
    const QStringView selectors = Trimmed(QStringView(css).mid(i, open - i));
    const QStringView body = QStringView(css).mid(open + 1, std::max<qsizetype>(0, close - open - 1));
    i = close + 1;
    // Every rule is counted, including @ rules and rules whose selectors are left out.
    if (!FBudget.CheckDepth(++FRules, TRichTextLimits::MaxStyleRules, "Regeln in Stilvorlagen"))
      return false;
    if (selectors.startsWith(u'@'))
      continue;
    const QList<QStringView> list = selectors.split(u',');
    FSelectors += list.size();
    if (!FBudget.CheckDepth(FSelectors, TRichTextLimits::MaxStyleSelectors, "Selektoren in Stilvorlagen"))
      return false;
    TDecls decls;
    bool parsed = false;
    // Only plain element selectors such as "p" or "h1" match. "p.note", "div p" and "*" find no
    // tag and are left out. The declarations are parsed once per rule and applied to each matching
    // tag, and a later rule replaces the values of an earlier one.
    for (QStringView s : list) {
      const QString name = Trimmed(s).toString().toLower();
      if (name.isEmpty() || name.size() > 16)
        continue;
      const int tag = TagOf(name.toStdString());
      if (tag < 0)
        continue;
      if (!parsed) {
        ParseDeclarations(body, decls);
        parsed = true;
      }
      FTagRules[tag].Over(decls);
    }
  }
  return true;
}

bool THTMLReader::Read(const QByteArray &AData)
{
  QByteArray data = AData;
  // A UTF-8 byte order mark is removed.
  if (data.startsWith("\xEF\xBB\xBF"))
    data.remove(0, 3);
  // libxml2 reads bytes that are no UTF-8 as Latin-1 and stops at a zero;
  // Qt read the text as UTF-8 with replacement characters.
  if (!QByteArrayView(data).isValidUtf8() || data.contains('\0'))
    data = QString::fromUtf8(data).remove(QChar(0)).toUtf8();
  // Set up once, before threads may use the library.
  static const bool initialised = (xmlInitParser(), true);
  Q_UNUSED(initialised);
  FCtxt = htmlCreateMemoryParserCtxt(data.constData(), int(data.size()));
  if (!FCtxt)
    return false;
  xmlSAXHandler *sax = FCtxt->sax;
  // The handler is cleared so that only the callbacks set here run, and libxml2 builds no tree of
  // its own.
  std::memset(sax, 0, sizeof(*sax));
  sax->startElement = &OnStart;
  sax->endElement = &OnEnd;
  sax->characters = &OnText;
  sax->ignorableWhitespace = &OnText;
  sax->cdataBlock = &OnText;
  FCtxt->_private = this;
  xmlSwitchEncoding(FCtxt, XML_CHAR_ENCODING_UTF8);
  // Encoding declarations in the text are ignored and UTF-8 is forced, matching the re-encoding
  // above; nothing is fetched over the network.
  htmlCtxtUseOptions(FCtxt, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC |
                                HTML_PARSE_NODEFDTD);
  sax->error = &OnMessage;
  sax->warning = &OnMessage;
  sax->fatalError = &OnMessage;
  htmlParseDocument(FCtxt);
  htmlFreeParserCtxt(FCtxt);
  FCtxt = nullptr;
  // From here the tree is complete, so the rules of every style element apply to all elements
  // written.
  if (FFailed || FBudget.Exceeded())
    return false;

  // Written out, and what the text adds counted on the way.
  bool preserve = false;
  // The body's rules and style also give the starting white-space handling, for example for body {
  // white-space: pre }.
  const QString bodyStyle = StyleOf(0, preserve);
  QString &out = FOut.Text;
  out = QStringLiteral("<html><head>");
  if (FQtRich)
    out += QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />");
  out += QStringLiteral("</head><body");
  out += Attrs(FNodes[0]);
  if (!bodyStyle.isEmpty())
    out += QStringLiteral(" style=\"") + bodyStyle + QLatin1Char('"');
  out += QLatin1Char('>');
  if (!WriteChildren(0, preserve))
    return false;
  out += QStringLiteral("</body></html>");
  return !FBudget.Exceeded();
}

// An element's style: the rules for its name, its own style over them;
// APreserve comes in as the parent's white space and goes out as its own.
QString THTMLReader::StyleOf(int ANode, bool &APreserve) const
{
  // The rules for the element's name lie under its own style.
  const TNode &node = FNodes[size_t(ANode)];
  TDecls d = FTagRules[node.Tag];
  if (node.StyleLen > 0)
    ParseDeclarations(QStringView(FAttrs).mid(node.TextAt + node.TextLen, node.StyleLen), d);
  // A pre element keeps its blanks unless its white-space says otherwise. Without either, the
  // parent's setting carries over.
  if (node.Tag == tPre)
    APreserve = true;
  const QString &ws = d.Values[pWhiteSpace];
  if (!ws.isEmpty())
    APreserve = ws == u"pre" || ws == u"pre-wrap" || ws == u"pre-line";
  QString s = d.Text();
  // Escaped for use inside a double-quoted attribute.
  s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  return s;
}

bool THTMLReader::WriteChildren(int ANode, bool APreserve)
{
  // Tells WriteList whether any child element is a block or holds one.
  std::vector<int> items;
  bool hasBlock = false;
  for (int c = FNodes[size_t(ANode)].First; c >= 0; c = FNodes[size_t(c)].Next) {
    items.push_back(c);
    hasBlock = hasBlock || (FNodes[size_t(c)].Tag != tText && IsBlockish(c));
  }
  return WriteList(items, hasBlock, APreserve);
}

// Items side by side. Where blocks stand among them, Qt makes a paragraph
// of each stretch of text and inline elements between them: each is
// counted. Blank text starts none; Qt adds it to the paragraph before.
bool THTMLReader::WriteList(const std::vector<int> &AItems, bool AHasBlock, bool APreserve)
{
  // Example: in "a <p>x</p> b <i>c</i>", "a " starts one paragraph and " b " another, while <i>
  // joins the paragraph of " b ". A blank text is written but leaves the stretch as it was.
  bool inStretch = false;
  for (const int c : AItems) {
    const TNode &node = FNodes[size_t(c)];
    if (node.Tag == tText) {
      QString text;
      bool blank = true;
      if (!WriteText(QStringView(FText).mid(node.TextAt, node.TextLen), APreserve, blank, text))
        return false;
      FOut.Text += text;
      if (blank)
        continue; // Qt starts no paragraph for it
      if (AHasBlock && !inStretch && !FBudget.AddBlocks(1))
        return false;
      inStretch = true;
    } else if (IsBlockish(c)) {
      inStretch = false;
      if (!WriteElement(c, APreserve))
        return false;
    } else {
      if (AHasBlock && !inStretch && !FBudget.AddBlocks(1))
        return false;
      inStretch = true;
      if (!WriteElement(c, APreserve))
        return false;
    }
  }
  return true;
}

// Example: "\r\n" and a lone "\r" become "\n", and U+2028 and U+2029 become "<br />". Control
// characters, U+FFFC, non-characters and unpaired surrogates are dropped, and &, < and > are
// escaped. A surrogate pair is joined into one code point and written back. ABlank stays true
// while only blanks and ignored characters have been written.
bool THTMLReader::WriteText(QStringView AText, bool APreserve, bool &ABlank, QString &AOut)
{
  AOut.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < AText.size() && QChar::isLowSurrogate(AText[i + 1].unicode())) {
      c = QChar::surrogateToUcs4(char16_t(c), AText[i + 1].unicode());
      ++i;
    }
    if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n')
      continue;
    if (c == u'\r')
      c = u'\n';
    if (c == u'\v' || c == u'\f' || c == 0x85)
      c = u' ';
    if (c == 0x2028 || c == 0x2029) {
      // Qt's own marks for lines and paragraphs: a line break, counted.
      if (!FBudget.AddRuns(1))
        return false;
      AOut += QLatin1String("<br />");
      ABlank = false;
      continue;
    }
    if (c == u' ' || c == u'\t' || c == u'\n') {
      // Blanks stay as they are: Qt's own documents keep them as written.
      if (APreserve && c == u'\n') {
        if (!FBudget.AddBlocks(1))
          return false; // Qt makes a paragraph of every line
        ABlank = false;
      }
      AOut += QChar(c);
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == 0xFFFC || IsNonCharacter(c) || (c >= 0xD800 && c <= 0xDFFF))
      continue; // no text: control characters, object and frame marks
    ABlank = false;
    if (c == u'&')
      AOut += QLatin1String("&amp;");
    else if (c == u'<')
      AOut += QLatin1String("&lt;");
    else if (c == u'>')
      AOut += QLatin1String("&gt;");
    else if (c > 0xFFFF)
      AOut += QString::fromUcs4(&c, 1);
    else
      AOut += QChar(char16_t(c));
  }
  return true;
}

bool THTMLReader::WriteElement(int ANode, bool APreserve)
{
  const TNode &node = FNodes[size_t(ANode)];
  QString &out = FOut.Text;
  if (node.Tag == tTable)
    return WriteTable(ANode, APreserve);
  // The style is worked out first, so that the element's white-space handling reaches its
  // children.
  bool preserve = APreserve;
  const QString style = StyleOf(ANode, preserve);
  const QString styleAttr = style.isEmpty() ? QString() : QStringLiteral(" style=\"") + style + QLatin1Char('"');
  if (node.Tag == tBr) {
    out += QLatin1String("<br />");
    return true;
  }
  if (node.Tag == tImg) {
    // The picture keeps its place and size under a name of ours; what it
    // named is never asked for.
    const QString name = QStringLiteral("rtx-html-image:%1").arg(gImageNumber.fetchAndAddRelaxed(1) + 1);
    FOut.ImageNames << name;
    out += QStringLiteral("<img src=\"") + name + QLatin1Char('"') + Attrs(node) + styleAttr + QLatin1String(" />");
    return true;
  }
  if (node.Tag == tHr) {
    out += QLatin1String("<hr") + Attrs(node) + styleAttr + QLatin1String(" />");
    return true;
  }
  const char *tag = kTagNames[node.Tag];
  // Rows and cells that reach this point stand outside a table's rows, for example inside a div
  // within a table. They are written as div with their style only, each counted as a paragraph.
  if (node.Tag == tTr || node.Tag == tTd || node.Tag == tTh) {
    // A row or cell outside its table's grid is a paragraph of its own.
    tag = "div";
    if (!FBudget.AddBlocks(1))
      return false;
    out += QLatin1String("<div") + styleAttr + QLatin1Char('>');
  } else {
    out += QLatin1Char('<') + QLatin1String(tag) + Attrs(node) + styleAttr + QLatin1Char('>');
  }
  if (!WriteChildren(ANode, preserve))
    return false;
  out += QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>');
  return true;
}

// A table as a grid of rows and cells. What stands in the table outside
// its rows and cells goes before it, as browsers put it; cells outside a
// row make one. Rowspans end with the table. The grid is counted as Qt
// builds it: a cell takes the next column that no cell above still spans,
// and every row is as wide as the widest.
bool THTMLReader::WriteTable(int ANode, bool APreserve)
{
  struct TRow
  {
    int Node = -1; // -1: cells that stood without a row
    std::vector<int> Cells;
  };
  // Consecutive cells outside any row share one row. Non-blank content that is neither row nor
  // cell goes into aside, including such content found inside a row.
  std::vector<TRow> rows;
  std::vector<int> aside;
  bool looseRow = false;
  auto blankText = [&](int C) {
    const TNode &n = FNodes[size_t(C)];
    if (n.Tag != tText)
      return false;
    for (const QChar ch : QStringView(FText).mid(n.TextAt, n.TextLen))
      if (!IsHtmlSpace(ch.unicode()))
        return false;
    return true;
  };
  for (int c = FNodes[size_t(ANode)].First; c >= 0; c = FNodes[size_t(c)].Next) {
    const quint8 tag = FNodes[size_t(c)].Tag;
    if (blankText(c))
      continue;
    if (tag == tTr) {
      looseRow = false;
      TRow row;
      row.Node = c;
      for (int k = FNodes[size_t(c)].First; k >= 0; k = FNodes[size_t(k)].Next) {
        const quint8 kt = FNodes[size_t(k)].Tag;
        if (kt == tTd || kt == tTh)
          row.Cells.push_back(k);
        else if (!blankText(k))
          aside.push_back(k);
      }
      rows.push_back(std::move(row));
    } else if (tag == tTd || tag == tTh) {
      if (!looseRow)
        rows.emplace_back();
      looseRow = true;
      rows.back().Cells.push_back(c);
    } else {
      looseRow = false;
      aside.push_back(c);
    }
  }
  // Content set aside is always treated as standing among blocks, so each stretch of it is counted
  // as a paragraph.
  bool asideBlock = true;
  if (!WriteList(aside, asideBlock, APreserve))
    return false;
  const qint64 count = qint64(rows.size());
  if (count == 0)
    return true;

  // Example: with row 0 holding A (rowspan 2) and B, and row 1 holding C, A takes column 0 up to
  // row 2, and B takes column 1 up to row 1. In row 1, column 0 is still taken, so C goes to
  // column 1. That makes 2 columns and 2 × 2 = 4 cells.
  std::vector<qint64> busyUntil;
  qint64 columns = 0;
  for (qint64 r = 0; r < count; ++r) {
    qint64 col = 0;
    for (const int c : rows[size_t(r)].Cells) {
      TSpans &cell = Spans(c);
      while (col < qint64(busyUntil.size()) && busyUntil[size_t(col)] > r)
        ++col;
      // A rowspan ends with the table, and the clamped value is the one written.
      cell.Row = int(std::clamp<qint64>(cell.Row, 1, count - r));
      const qint64 next = col + cell.Col;
      columns = std::max(columns, next);
      // The check comes at every cell, before busyUntil grows, so a declared width above the cap
      // stops the reading first.
      if (!FBudget.CheckDepth(count * columns, TRichTextLimits::MaxCells, "Tabellenzellen"))
        return false;
      if (next > qint64(busyUntil.size()))
        busyUntil.resize(size_t(next), 0);
      for (qint64 k = col; k < next; ++k)
        busyUntil[size_t(k)] = r + cell.Row;
      col = next;
    }
  }
  // max(rows × columns, rows) counts rows without cells as one cell each. The block is the
  // paragraph that follows the table.
  if (!FBudget.AddCells(std::max(count * columns, count)) || !FBudget.AddBlocks(1))
    return false;

  QString &out = FOut.Text;
  bool preserve = APreserve;
  const QString style = StyleOf(ANode, preserve);
  out += QLatin1String("<table") + Attrs(FNodes[size_t(ANode)]);
  if (!style.isEmpty())
    out += QStringLiteral(" style=\"") + style + QLatin1Char('"');
  out += QLatin1Char('>');
  for (const TRow &row : rows) {
    bool rowPreserve = preserve;
    out += QLatin1String("<tr");
    // A row that was made for cells outside any row is written as a bare <tr>.
    if (row.Node >= 0) {
      const QString rs = StyleOf(row.Node, rowPreserve);
      out += Attrs(FNodes[size_t(row.Node)]);
      if (!rs.isEmpty())
        out += QStringLiteral(" style=\"") + rs + QLatin1Char('"');
    }
    out += QLatin1Char('>');
    for (const int c : row.Cells) {
      const TNode &cell = FNodes[size_t(c)];
      // The spans are written as the grid took them, with rowspans clamped.
      const TSpans span = FSpans.value(c);
      bool cellPreserve = rowPreserve;
      const QString cs = StyleOf(c, cellPreserve);
      const char *tag = cell.Tag == tTh ? "th" : "td";
      out += QLatin1Char('<') + QLatin1String(tag) + Attrs(cell);
      if (span.Col > 1)
        out += QStringLiteral(" colspan=\"%1\"").arg(span.Col);
      if (span.Row > 1)
        out += QStringLiteral(" rowspan=\"%1\"").arg(span.Row);
      if (!cs.isEmpty())
        out += QStringLiteral(" style=\"") + cs + QLatin1Char('"');
      out += QLatin1Char('>');
      if (!WriteChildren(c, cellPreserve))
        return false;
      out += QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>');
    }
    out += QLatin1String("</tr>");
  }
  out += QLatin1String("</table>");
  return true;
}

} // namespace

bool ReadHTMLDocument(const QByteArray &AData, TRichTextBudget &ABudget, TRichTextHTML &AOut)
{
  // The output is cleared before and after a failure, so a caller gets either a whole document or
  // nothing. A budget already exceeded on entry also fails.
  AOut = TRichTextHTML();
  const bool ok = THTMLReader(ABudget, AOut).Read(AData) && !ABudget.Exceeded();
  if (!ok)
    AOut = TRichTextHTML();
  return ok;
}
