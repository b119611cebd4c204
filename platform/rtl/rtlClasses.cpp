/*
 * TStringList keeps its items in a QStringList. When Sorted, Add and SetItems place each item by
 * binary search through Find, whose comparison CompareStrings also drives Sort, while Insert,
 * SetStrings and the replacement in SetValues write positions directly. Delimited, comma and line
 * texts are parsed into a plain QStringList and handed to SetItems, which clears the list and, for
 * a sorted list, re-adds every item so Duplicates applies. Name=value lookups scan linearly and
 * split each item at its first NameValueSeparator.
 */
#include "rtlClasses.h"

#include "rtlSysUtils.h"

#include <algorithm>

// Find and Sort both use this comparison, so a sorted list's order and its searches agree.
int TStringList::CompareStrings(const QString &A, const QString &B) const
{
  return CaseSensitive ? QString::localeAwareCompare(A, B) : AnsiCompareText(A, B);
}

// Binary search over a list kept in CompareStrings order; AIndex receives the insertion point when
// S is absent. Under dupAccept a match keeps narrowing left, so AIndex ends at the first equal
// item: for a, b, b, c and S = b, mid 1 matches and hi becomes 0, mid 0 is less and lo becomes 1.
bool TStringList::Find(const QString &S, int &AIndex) const
{
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(FItems.at(mid), S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With hi already mid - 1, setting lo to mid ends the loop at once, leaving AIndex on the
        // matching item.
        if (Duplicates != dupAccept)
          lo = mid;
      }
    }
  }
  AIndex = lo;
  return found;
}

int TStringList::Add(const QString &S)
{
  // An unsorted list appends; a sorted one inserts at Find's index, before any equal items under
  // dupAccept.
  if (!FSorted) {
    FItems.append(S);
    return Count() - 1;
  }
  int index;
  if (Find(S, index)) {
    if (Duplicates == dupIgnore)
      return index;
    // Throwing here leaves the list unchanged.
    if (Duplicates == dupError)
      throw Exception(QStringLiteral("Stringliste erlaubt keine Duplikate"));
  }
  FItems.insert(index, S);
  return index;
}

void TStringList::Insert(int AIndex, const QString &S) { FItems.insert(AIndex, S); }

// Each item passes through Add, so a sorted list places it and applies Duplicates.
void TStringList::AddStrings(const TStringList &AOther)
{
  for (const QString &s : AOther.FItems)
    Add(s);
}

// Linear scan with QString::compare, regardless of Sorted and of the locale comparison the sorted
// order uses.
int TStringList::IndexOf(const QString &S) const
{
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < Count(); ++i)
    if (FItems.at(i).compare(S, cs) == 0)
      return i;
  return -1;
}

QString TStringList::Names(int AIndex) const
{
  const QString &s = FItems.at(AIndex);
  const qsizetype p = s.indexOf(NameValueSeparator);
  // Because p must be above 0, an item without a separator or starting with one has an empty name.
  return p > 0 ? s.left(p) : QString();
}

QString TStringList::ValueFromIndex(int AIndex) const
{
  // A negative index, or an item without a separator, yields an empty value.
  if (AIndex < 0)
    return {};
  const QString &s = FItems.at(AIndex);
  const qsizetype p = s.indexOf(NameValueSeparator);
  return p >= 0 ? s.mid(p + 1) : QString();
}

int TStringList::IndexOfName(const QString &AName) const
{
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < Count(); ++i) {
    const QString &s = FItems.at(i);
    const qsizetype p = s.indexOf(NameValueSeparator);
    // The name is the text before the first separator, so a=b=c has name a; an item beginning with
    // the separator matches an empty name.
    if (p >= 0 && QStringView(s).left(p).compare(AName, cs) == 0)
      return i;
  }
  return -1;
}

QString TStringList::Values(const QString &AName) const
{
  const int i = IndexOfName(AName);
  return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStringList::SetValues(const QString &AName, const QString &AValue)
{
  const int i = IndexOfName(AName);
  if (!AValue.isEmpty()) {
    const QString item = AName + NameValueSeparator + AValue;
    // A new item goes through Add (its sorted place in a sorted list); an existing one is
    // overwritten where it stands.
    if (i < 0)
      Add(item);
    else
      FItems[i] = item;
  } else if (i >= 0) {
    Delete(i);
  }
}

QString TStringList::DelimitedText() const
{
  // Without this case a lone empty item would be written as nothing, the same as an empty list.
  if (Count() == 1 && FItems.at(0).isEmpty())
    return QString(QuoteChar) + QuoteChar;
  QString result;
  for (int i = 0; i < Count(); ++i) {
    const QString &s = FItems.at(i);
    bool quote = false;
    for (const QChar c : s) {
      const ushort u = c.unicode();
      // The list writer stops at a NUL character, as the run-time library does.
      if (u == 0)
        break;
      // A blank or control character (code 32 or less) forces quoting unless StrictDelimiter:
      // items a b and c give "a b",c.
      if (c == QuoteChar || c == Delimiter || (!StrictDelimiter && u <= 32)) {
        quote = true;
        break;
      }
    }
    if (i > 0)
      result += Delimiter;
    result += quote ? AnsiQuotedStr(s, QuoteChar) : s;
  }
  return result;
}

void TStringList::SetDelimitedText(const QString &AText)
{
  QStringList items;
  const qsizetype n = AText.size();
  qsizetype p = 0;
  // at() returns 0 past the end, so the end of the text and a NUL character both stop every loop
  // below.
  auto at = [&](qsizetype i) -> ushort { return i < n ? AText.at(i).unicode() : 0; };
  auto isBlank = [&](qsizetype i) {
    const ushort u = at(i);
    return !StrictDelimiter && u >= 1 && u <= 32;
  };
  while (isBlank(p))
    ++p;
  while (at(p) != 0) {
    QString s;
    if (AText.at(p) == QuoteChar) {
      // Quoted item: doubled quotes are one; an unclosed quote runs to the end
      // (a NUL character ends the text, as it ends the run-time library's).
      ++p;
      while (at(p) != 0) {
        if (AText.at(p) == QuoteChar) {
          if (p + 1 < n && AText.at(p + 1) == QuoteChar) {
            s += QuoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += AText.at(p);
        ++p;
      }
    } else {
      const qsizetype start = p;
      // Without StrictDelimiter a blank also ends the item, so a b reads as two items a and b: the
      // outer loop reads b without needing a delimiter.
      while (at(p) != 0 && (StrictDelimiter || at(p) > 32) && AText.at(p) != Delimiter)
        ++p;
      s = AText.mid(start, p - start);
    }
    items.append(s);
    while (isBlank(p))
      ++p;
    if (at(p) != 0 && AText.at(p) == Delimiter) {
      // For a, b, the last comma is followed by the end, so the items are a, b and an empty third
      // one.
      if (at(p + 1) == 0)
        items.append(QString());
      do
        ++p;
      while (isBlank(p));
    }
  }
  SetItems(items);
}

// Comma text is delimited text with "," and '"'; StrictDelimiter still applies.
QString TStringList::CommaText() const
{
  // A fresh list has the default delimiter and quote and is unsorted, so items come out in stored
  // order, keeping only this list's StrictDelimiter.
  TStringList copy;
  copy.FItems = FItems;
  copy.StrictDelimiter = StrictDelimiter;
  return copy.DelimitedText();
}

void TStringList::SetCommaText(const QString &AText)
{
  // Parsing into an unsorted list keeps every item; SetItems then applies this list's Sorted and
  // Duplicates.
  TStringList parsed;
  parsed.StrictDelimiter = StrictDelimiter;
  parsed.SetDelimitedText(AText);
  SetItems(parsed.FItems);
}

void TStringList::SetItems(const QStringList &AItems)
{
  Clear();
  if (!FSorted) {
    FItems = AItems;
    return;
  }
  // A sorted list takes each item through Add, so Duplicates applies.
  for (const QString &s : AItems)
    Add(s);
}

QString TStringList::Text() const
{
  QString r;
  // Every item, the last included, is followed by LineBreak; an empty list gives an empty text.
  for (const QString &s : FItems) {
    r += s;
    r += LineBreak;
  }
  return r;
}

void TStringList::SetText(const QString &AText)
{
  QStringList items;
  const qsizetype n = AText.size();
  qsizetype start = 0, i = 0;
  while (i < n) {
    const QChar c = AText.at(i);
    // CR LF is one break, a lone CR or LF each one; a trailing break adds no empty item: a, CR LF,
    // LF, b gives a, an empty item and b.
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      items.append(AText.mid(start, i - start));
      if (c == QLatin1Char('\r') && i + 1 < n && AText.at(i + 1) == QLatin1Char('\n'))
        ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n)
    items.append(AText.mid(start));
  SetItems(items);
}

void TStringList::Sort()
{
  // The stable sort keeps equal items in their current order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const QString &a, const QString &b) { return CompareStrings(a, b) < 0; });
}

void TStringList::SetSorted(bool AValue)
{
  // Only switching sorting on sorts; switching it off keeps the order.
  if (AValue && !FSorted)
    Sort();
  FSorted = AValue;
}
