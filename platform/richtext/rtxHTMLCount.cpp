#include "rtxHTMLCount.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

using std::string_view;

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f'; }
bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsNameChar(char C) { return IsAlpha(C) || IsDigit(C) || C == ':' || C == '-' || C == '_' || C == '.'; }
char Lower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

bool EqualNoCase(string_view A, string_view B)
{
  if (A.size() != B.size())
    return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (Lower(A[i]) != B[i])
      return false;
  return true;
}

bool OneOf(string_view AName, std::initializer_list<string_view> ANames)
{
  return std::find(ANames.begin(), ANames.end(), AName) != ANames.end();
}

// Elements without content (Qt's own list).
bool IsVoid(string_view AName) { return OneOf(AName, {"br", "img", "hr", "meta"}); }

// Elements Qt lays out as blocks; a paragraph looks past the others for the
// paragraph it ends.
bool IsBlock(string_view AName)
{
  return OneOf(AName, {"html", "body", "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote", "center",
                       "ul", "ol", "li", "dl", "dt", "dd", "hr", "address", "table", "tr", "td", "th", "thead",
                       "tbody", "tfoot", "caption"});
}

// The code point of a numeric character reference "&#...;" at AAt (which
// points at "&#"), -1 for none; AAt moves past it.
qint64 NumericReference(const char *&AAt, const char *AEnd)
{
  const char *p = AAt + 2;
  int base = 10;
  if (p < AEnd && (*p == 'x' || *p == 'X')) {
    base = 16;
    ++p;
  }
  qint64 value = 0;
  const char *digits = p;
  for (; p < AEnd && p - digits < 9; ++p) {
    const char c = Lower(*p);
    const int d = IsDigit(c) ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0)
      break;
    value = value * base + d;
  }
  if (p == digits)
    return -1;
  if (p < AEnd && *p == ';')
    ++p;
  AAt = p;
  return value;
}

// A colspan or rowspan as Qt reads it: a whole number (references decoded,
// blanks around it ignored); anything else, or less than 1, is 1.
qint64 SpanValue(const char *ABegin, const char *AEnd)
{
  std::string text;
  for (const char *p = ABegin; p < AEnd && text.size() < 32;) {
    if (*p == '&' && p + 1 < AEnd && p[1] == '#') {
      const qint64 c = NumericReference(p, AEnd);
      if (c >= 0) {
        text += c < 128 ? char(c) : 'x';
        continue;
      }
    }
    text += *p++;
  }
  size_t i = 0, n = text.size();
  while (i < n && IsSpace(text[i]))
    ++i;
  while (n > i && IsSpace(text[n - 1]))
    --n;
  if (i < n && text[i] == '+')
    ++i;
  if (i == n || n - i > 10)
    return 1;
  qint64 value = 0;
  for (; i < n; ++i) {
    if (!IsDigit(text[i]))
      return 1;
    value = value * 10 + (text[i] - '0');
  }
  return value < 1 || value > INT_MAX ? 1 : value;
}

class TCounter
{
public:
  explicit TCounter(TRichTextBudget &ABudget) : FBudget(ABudget) {}

  bool Run(const QByteArray &AData)
  {
    const char *p = AData.constData();
    const char *const end = p + AData.size();
    while (p < end) {
      const char c = *p;
      if (c == '<' && p + 1 < end) {
        if (!Tag(p, end))
          return false;
        continue;
      }
      bool block = false;
      if (c == '\n')
        block = true; // a paragraph where the text is preformatted
      else if (c == '\xE2' && end - p > 2 && p[1] == '\x80' && p[2] == '\xA9') {
        block = true; // U+2029, the paragraph separator
        p += 2;
      } else if (c == '&' && p + 1 < end && p[1] == '#') {
        const qint64 code = NumericReference(p, end);
        if (code == 10 || code == 0x2029) {
          if (!FBudget.AddBlocks(1))
            return false;
        }
        if (code >= 0)
          continue;
      }
      if (block && !FBudget.AddBlocks(1))
        return false;
      ++p;
    }
    while (!FStack.empty())
      if (!Pop())
        return false;
    return true;
  }

private:
  struct TTable
  {
    qint64 Rows = 0;
    qint64 Columns = 0;
    qint64 Col = 0; // the next column of the current row
    // Per column, the first row that a cell above (with its rowspan) leaves
    // free.
    std::vector<qint64> BusyUntil;
  };

  struct TElement
  {
    std::string Name;
    int Table = -1; // index into FTables
    qint64 ListItems = 0;
  };

  // One tag at AAt ("<"); AAt moves past it.
  bool Tag(const char *&AAt, const char *AEnd)
  {
    const char *p = AAt + 1;
    if (*p == '!') {
      // A comment runs to "-->" (an open one to the end), a declaration to ">".
      if (AEnd - p >= 3 && p[1] == '-' && p[2] == '-') {
        const string_view rest(p + 3, size_t(AEnd - p - 3));
        const size_t close = rest.find("-->");
        AAt = close == string_view::npos ? AEnd : p + 3 + close + 3;
      } else
        AAt = SkipTo(p, AEnd, '>');
      return true;
    }
    if (*p == '?') {
      AAt = SkipTo(p, AEnd, '>');
      return true;
    }
    const bool closing = *p == '/';
    if (closing)
      ++p;
    if (p >= AEnd || !IsAlpha(*p)) {
      ++AAt; // a "<" of the text
      return true;
    }
    std::string name;
    while (p < AEnd && IsNameChar(*p)) {
      if (name.size() < 32)
        name += Lower(*p);
      ++p;
    }
    if (closing) {
      AAt = SkipTo(p, AEnd, '>');
      EndTag(name);
      return true;
    }
    const bool cell = name == "td" || name == "th";
    qint64 colspan = 1, rowspan = 1;
    bool selfClosed = false;
    while (p < AEnd && *p != '>') {
      if (IsSpace(*p)) {
        ++p;
        continue;
      }
      if (*p == '/') {
        selfClosed = true;
        ++p;
        continue;
      }
      selfClosed = false;
      const char *attr = p;
      while (p < AEnd && !IsSpace(*p) && *p != '=' && *p != '>')
        ++p;
      const string_view attrName(attr, size_t(p - attr));
      while (p < AEnd && IsSpace(*p))
        ++p;
      if (p >= AEnd || *p != '=')
        continue;
      ++p;
      while (p < AEnd && IsSpace(*p))
        ++p;
      const char *value = p;
      const char *valueEnd;
      if (p < AEnd && (*p == '"' || *p == '\'')) {
        const char quote = *p++;
        value = p;
        while (p < AEnd && *p != quote)
          ++p;
        valueEnd = p;
        if (p < AEnd)
          ++p;
      } else {
        while (p < AEnd && !IsSpace(*p) && *p != '>')
          ++p;
        valueEnd = p;
      }
      if (cell && EqualNoCase(attrName, "colspan"))
        colspan = SpanValue(value, valueEnd);
      else if (cell && EqualNoCase(attrName, "rowspan"))
        rowspan = SpanValue(value, valueEnd);
    }
    AAt = p < AEnd ? p + 1 : AEnd;
    return StartTag(name, selfClosed, colspan, rowspan);
  }

  static const char *SkipTo(const char *AAt, const char *AEnd, char AChar)
  {
    while (AAt < AEnd && *AAt != AChar)
      ++AAt;
    return AAt < AEnd ? AAt + 1 : AEnd;
  }

  bool StartTag(const std::string &AName, bool ASelfClosed, qint64 AColspan, qint64 ARowspan)
  {
    if (OneOf(AName, {"html", "head", "body", "title"})) {
      // The frame every document has once; repeated, they are elements.
      const size_t bit = AName == "html" ? 1 : AName == "head" ? 2 : AName == "body" ? 4 : 8;
      if (!(FSeen & bit)) {
        FSeen |= bit;
        return ASelfClosed || Push(AName);
      }
      if (!FBudget.AddRuns(1))
        return false;
      return ASelfClosed || Push(AName);
    }
    if (IsVoid(AName))
      return AName == "hr" ? FBudget.AddBlocks(1) : FBudget.AddRuns(1);
    if (AName == "td" || AName == "th") {
      // A cell belongs to the nearest open row; without one Qt makes a
      // table and a row for it, also inside another table's cell.
      int row = Find({"tr"});
      if (row < 0) {
        if (!Push("table") || !Push("tr"))
          return false;
        row = int(FStack.size()) - 1;
      }
      PopAbove(row);
      const int table = TableOf(row);
      if (table >= 0 && !AddCell(FTables[size_t(table)], AColspan, ARowspan))
        return false;
      return ASelfClosed || Push(AName);
    }
    if (AName == "tr") {
      if (Find({"table"}) < 0 && !Push("table"))
        return false;
      PopAbove(Find({"table", "thead", "tbody", "tfoot"}));
      return Push(AName) && (!ASelfClosed || Pop());
    }
    if (OneOf(AName, {"thead", "tbody", "tfoot", "caption", "dt", "dd"})) {
      const int at = AName == "dt" ? Find({"dl"}) : AName == "dd" ? Find({"dt", "dl"}) : Find({"table"});
      PopAbove(at); // none: Qt puts it at the top level
      if (!(AName[0] == 'd' ? FBudget.AddBlocks(1) : FBudget.AddRuns(1)))
        return false;
      return ASelfClosed || Push(AName);
    }
    if (AName == "p") {
      // A paragraph ends the paragraph it stands in (past inline elements).
      int at = int(FStack.size()) - 1;
      while (at >= 0 && !IsBlock(FStack[size_t(at)].Name))
        --at;
      if (at >= 0 && FStack[size_t(at)].Name == "p")
        PopAbove(at - 1);
    }
    if (AName == "li") {
      if (!FStack.empty() && FStack.back().Name == "li" && !Pop())
        return false;
      const int list = Find({"ul", "ol"});
      qint64 &items = list < 0 ? FLooseItems : FStack[size_t(list)].ListItems;
      if (!FBudget.CheckListItems(++items))
        return false;
    }
    if (AName == "table") {
      if (!Push(AName))
        return false;
      return !ASelfClosed || Pop();
    }
    if (!(IsBlock(AName) ? FBudget.AddBlocks(1) : FBudget.AddRuns(1)))
      return false;
    return ASelfClosed || Push(AName);
  }

  // An end tag ends the element it names and all inside it; one that names
  // no open element is left out, as Qt does.
  void EndTag(const std::string &AName)
  {
    if (AName.empty() || IsVoid(AName))
      return;
    for (int i = int(FStack.size()) - 1; i >= 0; --i)
      if (FStack[size_t(i)].Name == AName) {
        PopAbove(i - 1);
        return;
      }
  }

  // The nearest open element of these names, -1 for none.
  int Find(std::initializer_list<string_view> ANames) const
  {
    for (int i = int(FStack.size()) - 1; i >= 0; --i)
      if (OneOf(FStack[size_t(i)].Name, ANames))
        return i;
    return -1;
  }

  // The table the element at AIndex stands in.
  int TableOf(int AIndex) const
  {
    for (int i = AIndex; i >= 0; --i)
      if (FStack[size_t(i)].Table >= 0)
        return FStack[size_t(i)].Table;
    return -1;
  }

  bool Push(const std::string &AName)
  {
    TElement e;
    e.Name = AName;
    if (AName == "table") {
      ++FTableDepth;
      if (!FBudget.CheckDepth(FTableDepth, TRichTextLimits::MaxNesting, "Tabellen ineinander"))
        return false;
      e.Table = int(FTables.size());
      FTables.emplace_back();
    }
    FStack.push_back(std::move(e));
    if (!FBudget.CheckDepth(qint64(FStack.size()), TRichTextLimits::MaxElementDepth, "Elemente ineinander"))
      return false;
    if (AName == "tr") {
      const int table = TableOf(int(FStack.size()) - 1);
      if (table >= 0) {
        TTable &t = FTables[size_t(table)];
        ++t.Rows;
        t.Col = 0;
        return FBudget.CheckDepth(t.Rows * std::max<qint64>(t.Columns, 1), TRichTextLimits::MaxCells,
                                  "Tabellenzellen");
      }
    }
    return true;
  }

  // Closes the innermost element; a table adds its cells, as Qt builds its
  // grid (every row as wide as the widest, an empty row one cell), and the
  // paragraph after it.
  bool Pop()
  {
    const TElement e = std::move(FStack.back());
    FStack.pop_back();
    if (e.Table < 0)
      return true;
    --FTableDepth;
    TTable &t = FTables[size_t(e.Table)];
    const qint64 cells = std::max(t.Rows * t.Columns, t.Rows);
    t.BusyUntil = {};
    return FBudget.AddCells(cells) && FBudget.AddBlocks(1);
  }

  // Closes everything above AIndex (-1: everything). A cap passed on the
  // way stays in the budget, which the next count reports.
  void PopAbove(int AIndex)
  {
    while (int(FStack.size()) - 1 > AIndex)
      Pop();
  }

  bool AddCell(TTable &ATable, qint64 AColspan, qint64 ARowspan)
  {
    const qint64 row = ATable.Rows - 1;
    // Columns that a cell of a row above still takes are skipped.
    while (ATable.Col < qint64(ATable.BusyUntil.size()) && ATable.BusyUntil[size_t(ATable.Col)] > row)
      ++ATable.Col;
    const qint64 next = ATable.Col + AColspan;
    const qint64 columns = std::max(ATable.Columns, next);
    if (!FBudget.CheckDepth(std::max<qint64>(ATable.Rows, 1) * columns, TRichTextLimits::MaxCells, "Tabellenzellen"))
      return false;
    if (next > qint64(ATable.BusyUntil.size()))
      ATable.BusyUntil.resize(size_t(next), 0);
    for (qint64 k = ATable.Col; k < next; ++k)
      ATable.BusyUntil[size_t(k)] = row + ARowspan;
    ATable.Col = next;
    ATable.Columns = columns;
    return true;
  }

  TRichTextBudget &FBudget;
  std::vector<TElement> FStack;
  std::vector<TTable> FTables;
  qint64 FTableDepth = 0;
  qint64 FLooseItems = 0; // list items outside any list
  unsigned FSeen = 0;
};

} // namespace

bool CountHTMLDocument(const QByteArray &AData, TRichTextBudget &ABudget)
{
  return TCounter(ABudget).Run(AData) && !ABudget.Exceeded();
}
