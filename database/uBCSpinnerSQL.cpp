/*
 * Builds the SQL text and named values that the spinner control runs in database mode, plus
 * helpers that split select items, build info text and replace placeholders. Every statement
 * starts from SpinHeadSQL, takes its condition from the typed text bound as ":t" or an ID bound as
 * ":id", then the optional Where in parentheses, and ends with an ORDER BY on the compared list
 * field. BindTyped is the one place that turns text into a number for numeric list fields, and it
 * marks the statement as not to run when that fails. The placeholder list is a static guarded by
 * one mutex, so the three placeholder calls never overlap.
 */
#include "database/uBCSpinnerSQL.h"

#include "database/uSIQuery.h"
#include "framework/ubfwStrings.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/sql/sqlCollation.h"

#include <QMutex>
#include <cmath>

namespace {

// Splits comma text, trims each item and drops blank ones: "a, ,b " gives ["a", "b"].
QStringList CommaItems(const QString &AText)
{
  TStringList l;
  l.SetCommaText(AText);
  QStringList r;
  for (int i = 0; i < l.Count(); ++i)
    if (!Trim(l[i]).isEmpty())
      r << Trim(l[i]);
  return r;
}

bool Numeric(const TSpinSQLSettings &S)
{
  return S.ListFieldNumeric;
}

// L as it is compared: in German order on the embedded engine, where both
// sides of the comparison and the ORDER BY take the same collation, so
// stepping neither skips nor repeats entries around umlauts and case.
QString Compared(const TSpinSQLSettings &S)
{
  // COLLATE is added only for text, so a numeric list field keeps its plain name and orders by
  // number.
  if (S.GermanCollation && !Numeric(S))
    return QLatin1Char('(') + S.ListField + QStringLiteral(") COLLATE ") + GermanCollationName();
  return S.ListField;
}

QString OrderBy(const TSpinSQLSettings &S, bool ADescending = false)
{
  // Descending order lets TOP 1 pick the nearest entry below the typed text when stepping back.
  return QStringLiteral(" ORDER BY ") + Compared(S) + (ADescending ? QStringLiteral(" DESC") : QString());
}

QString AndWhere(const TSpinSQLSettings &S)
{
  // In parentheses: an OR in the extra condition must not loosen the search.
  return Trim(S.Where).isEmpty() ? QString() : QStringLiteral(" AND (") + S.Where + QLatin1Char(')');
}

// The value ":t" or ":id" takes; false when a numeric list field gets no number.
bool BindTyped(const TSpinSQLSettings &S, const QString &AName, const QString &AText, TSpinStatement &AStatement)
{
  // A text field binds the typed text unchanged.
  if (!Numeric(S)) {
    AStatement.Params.insert(AName, AText);
    return true;
  }
  QVariant v;
  // A failed conversion also empties SQL, because SpinStepSQL has already written its head before
  // binding; callers check Run.
  if (!SpinNumericValue(AText, v)) {
    AStatement.Run = false;
    AStatement.SQL.clear();
    AStatement.Params.clear();
    return false;
  }
  AStatement.Params.insert(AName, v);
  return true;
}

// Removes brackets, parentheses, blanks and commas, so "[Name]", "(Name)" and "Name" give the same
// key, while "p.Name" still differs from "Name".
QString Stripped(const QString &AExpression)
{
  QString r;
  for (const QChar c : AExpression)
    if (!QStringLiteral("[]() ,").contains(c))
      r += c;
  return r;
}

bool EndsWithLineBreak(const QString &AText)
{
  return AText.endsWith(QLatin1Char('\r')) || AText.endsWith(QLatin1Char('\n'));
}

bool StartsWithLineBreak(const QString &AText)
{
  return AText.startsWith(QLatin1Char('\r')) || AText.startsWith(QLatin1Char('\n'));
}

// Guards the static list from Placeholders; each placeholder function holds the lock for its whole
// call.
QMutex GPlaceholderLock;
TStringList &Placeholders()
{
  static TStringList list;
  return list;
}

} // namespace

QString SelectItemExpression(const QString &AItem)
{
  const QString item = Trim(AItem);
  // The last AS outside brackets: "CAST(x AS int) AS y" keeps its cast.
  const int as = PosKeywordOutsideBrackets(QStringLiteral("AS"), item.toUpper());
  if (as <= 0)
    return item;
  // The loop searches again in the text behind each AS it finds, so the last AS outside brackets
  // ends the expression.
  int last = as;
  for (;;) {
    const QString rest = item.mid(last + 1).toUpper();
    const int next = PosKeywordOutsideBrackets(QStringLiteral("AS"), rest);
    if (next <= 0)
      break;
    last += next + 1;
  }
  return Trim(item.left(last - 1));
}

QString SelectItemName(const QString &AItem)
{
  const QString item = Trim(AItem);
  const QString expr = SelectItemExpression(item);
  QString name;
  // A shorter expression means an AS was found; the text behind it is trimmed and the keyword's
  // two characters skipped: "p.Name AS [Nachname]" gives "Nachname".
  if (expr.size() < item.size()) {
    name = Trim(item.mid(expr.size()));
    name = Trim(name.mid(2)); // behind AS
  } else {
    name = item;
    // Without an alias, the part after the last dot is the name: "p.Name" gives "Name".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
      name = name.mid(dot + 1);
  }
  if ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) ||
      (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))))
    name = name.mid(1, name.size() - 2);
  return name;
}

QStringList SpinAdditionalItemList(const QString &AFields)
{
  QStringList items, seen;
  for (const QString &item : CommaItems(AFields)) {
    // Items are compared by their stripped, upper-cased expression, so a later "Name" after
    // "[name] AS N" is dropped and the first spelling wins.
    const QString key = Stripped(SelectItemExpression(item)).toUpper();
    if (seen.contains(key))
      continue;
    seen << key;
    items << item;
  }
  return items;
}

QString SpinAdditionalItems(const QString &AFields)
{
  return SpinAdditionalItemList(AFields).join(QStringLiteral(", "));
}

QString SpinHeadSQL(const TSpinSQLSettings &S)
{
  QString r = QStringLiteral("SELECT TOP 1 ") + S.KeyField + QStringLiteral(" as KeyField,") + S.ListField +
              QStringLiteral(" as ListField ");
  const QString add = SpinAdditionalItems(S.AdditionalFields);
  if (!add.isEmpty())
    r += QLatin1Char(',') + add;
  return r + QStringLiteral(" FROM ") + S.Table;
}

TSpinStatement SpinStepSQL(const TSpinSQLSettings &S, int ADelta, const QString &ATyped)
{
  TSpinStatement st;
  st.SQL = SpinHeadSQL(S);
  // With no typed text or a zero delta, no condition is added: the statement returns the first
  // entry in list order, or the last one for a negative delta, because of the descending order.
  if (!ATyped.isEmpty() && ADelta != 0) {
    if (!BindTyped(S, QStringLiteral(":t"), ATyped, st))
      return st;
    st.SQL += QStringLiteral(" WHERE ") + Compared(S) + (ADelta < 0 ? QStringLiteral(" < :t") : QStringLiteral(" > :t"));
  }
  // AddSQLFilter adds the extra condition after the step condition and before the ORDER BY.
  AddSQLFilter(st.SQL, S.Where, 0);
  // The size of Delta does not count: Page Up steps one entry, like Up.
  st.SQL += OrderBy(S, ADelta < 0);
  return st;
}

TSpinStatement SpinAutoCompleteSQL(const TSpinSQLSettings &S, const QString &ATyped)
{
  TSpinStatement st;
  // Typing "Mei" binds ":t" as "Mei%", so the first entry starting with it comes back.
  st.SQL = SpinHeadSQL(S) + QStringLiteral(" WHERE ") + S.ListField + QStringLiteral(" LIKE :t") + AndWhere(S) +
           OrderBy(S);
  st.Params.insert(QStringLiteral(":t"), QString(ATyped + QLatin1Char('%')));
  return st;
}

TSpinStatement SpinFullTextSQL(const TSpinSQLSettings &S, const QString &ATyped)
{
  QStringList expressions;
  const QStringList search = CommaItems(S.FulltextSearchFields);
  // With FulltextSearchFields set, GetSQLColumnSource maps each item against a SELECT of the
  // additional items over Table, and only the mapped expressions are searched.
  if (!search.isEmpty()) {
    const QString select = QStringLiteral("SELECT ") + SpinAdditionalItems(S.AdditionalFields) +
                           QStringLiteral(" FROM ") + S.Table;
    for (const QString &item : search)
      expressions << SelectItemExpression(GetSQLColumnSource(select, item));
  } else {
    // Otherwise the list field and the expression of every distinct additional item are searched.
    expressions << S.ListField;
    for (const QString &item : SpinAdditionalItemList(S.AdditionalFields))
      expressions << SelectItemExpression(item);
  }
  QStringList conditions;
  for (const QString &e : expressions)
    conditions << e + QStringLiteral(" LIKE :t");
  TSpinStatement st;
  // The OR chain sits in parentheses, so the extra Where, appended with AND, still limits every
  // alternative; ":t" wraps the text in % on both sides.
  st.SQL = SpinHeadSQL(S) + QStringLiteral(" WHERE (") + conditions.join(QStringLiteral(" OR ")) +
           QLatin1Char(')') + AndWhere(S) + OrderBy(S);
  st.Params.insert(QStringLiteral(":t"), QString(QLatin1Char('%') + ATyped + QLatin1Char('%')));
  return st;
}

TSpinStatement SpinLocateSQL(const TSpinSQLSettings &S, const QString &AID, bool ASearchInListField)
{
  TSpinStatement st;
  // Binding comes first, so a non-numeric ID for a numeric field returns an empty statement with
  // Run false.
  if (!BindTyped(S, QStringLiteral(":id"), AID, st))
    return st;
  st.SQL = SpinHeadSQL(S) + QStringLiteral(" WHERE ") + (ASearchInListField ? S.ListField : S.KeyField) +
           (Numeric(S) ? QStringLiteral(" = :id") : QStringLiteral(" LIKE :id")) + AndWhere(S);
  return st;
}

QString SpinShowListSQL(const TSpinSQLSettings &S)
{
  // The same select list as SpinHeadSQL but without TOP 1, so every row comes back.
  QString r = QStringLiteral("SELECT ") + S.KeyField + QStringLiteral(" as KeyField,") + S.ListField +
              QStringLiteral(" as ListField ");
  const QString add = SpinAdditionalItems(S.AdditionalFields);
  if (!add.isEmpty())
    r += QLatin1Char(',') + add;
  r += QStringLiteral(" FROM ") + S.Table;
  if (!Trim(S.Where).isEmpty())
    r += QStringLiteral(" WHERE ") + S.Where;
  return r + OrderBy(S);
}

QStringList SpinShowListColumns(const TSpinSQLSettings &S, const QString &AShowListFields)
{
  QStringList items = CommaItems(AShowListFields);
  if (items.isEmpty())
    items = SpinAdditionalItemList(S.AdditionalFields);
  QStringList r;
  for (const QString &item : items)
    r << SelectItemName(item);
  // Falling back to "ListField" keeps at least one column, the alias the head gives L.
  if (r.isEmpty())
    r << QStringLiteral("ListField");
  return r;
}

QString SpinBrowseCaption(const QString &ATable, const QString &AShowListCaption)
{
  if (!AShowListCaption.isEmpty())
    return AShowListCaption;
  QString name = Trim(ATable);
  const qsizetype blank = name.indexOf(QLatin1Char(' '));
  if (blank >= 0)
    name = name.left(blank);
  // Only a capital second letter drops the first letter, so "Kunde" stays "Kunde".
  if (name.size() > 1 && name.at(1).isUpper())
    name = name.mid(1);
  return name + QStringLiteral(" suchen");
}

bool SpinNumericValue(const QString &AText, QVariant &AValue)
{
  const QString t = Trim(AText);
  if (t.isEmpty())
    return false;
  bool ok = false;
  // Integers are tried first, so "42" binds as qlonglong 42 rather than 42.0; other text goes
  // through TextToFloat, and infinite or NaN results are refused.
  const qlonglong i = t.toLongLong(&ok);
  if (ok) {
    AValue = i;
    return true;
  }
  double d = 0;
  if (!TextToFloat(t, d) || !std::isfinite(d))
    return false;
  AValue = d;
  return true;
}

QString JoinInfoText(const QList<TInfoTextPart> &AParts)
{
  QString r;
  bool afterValue = false;
  for (const TInfoTextPart &p : AParts) {
    // Values "Meier" then "Berlin" give "Meier, Berlin"; the literal "Tel. " then the value "123"
    // give "Tel. 123", since no separator follows a literal.
    if (afterValue && !Trim(r).isEmpty() && !EndsWithLineBreak(r) && !StartsWithLineBreak(p.Text))
      r += QStringLiteral(", ");
    r += p.Text;
    afterValue = p.IsValue;
  }
  return Trim(r);
}

QString DecodeInfoLiteral(const QString &AItem)
{
  QString r;
  qsizetype i = 0;
  // Each round reads one "#" code of at most four digits; a fifth digit stays text: "#12345" gives
  // the character 1234 followed by "5".
  while (i + 1 < AItem.size() && AItem.at(i) == QLatin1Char('#') && AItem.at(i + 1).isDigit()) {
    qsizetype j = i + 1;
    while (j < AItem.size() && j - i <= 4 && AItem.at(j).isDigit())
      ++j;
    r += QChar(char16_t(AItem.mid(i + 1, j - i - 1).toUInt()));
    i = j;
  }
  // The text after the last code is kept as it is, so an item without "#" comes back unchanged.
  return r + AItem.mid(i);
}

QList<TInfoTextPart> SpinInfoTextParts(const QString &AInfoFields, const TDataSet *AResult)
{
  QList<TInfoTextPart> parts;
  for (const QString &item : CommaItems(AInfoFields)) {
    const TField *f = nullptr;
    // Fields are looked up only on an open, non-empty result; otherwise every item becomes a
    // literal.
    if (AResult && AResult->Active() && !AResult->IsEmpty()) {
      f = AResult->FindField(item);
      // When the lookup fails, it retries with the item's result name, so "p.Name AS N" finds the
      // field N.
      if (!f)
        f = AResult->FindField(SelectItemName(item));
    }
    if (!f) {
      parts.append({DecodeInfoLiteral(item), false});
      continue;
    }
    // An empty value adds nothing; its field's name is no text to show.
    const QString v = f->AsString();
    if (!v.isEmpty())
      parts.append({v, true});
  }
  return parts;
}

void RegisterSpinnerPlaceholder(const QString &AName, const QString &AValue)
{
  QMutexLocker lock(&GPlaceholderLock);
  // Stores AName with AValue in the list that ReplaceSpinnerPlaceholders reads back through Names
  // and ValueFromIndex.
  Placeholders().SetValues(AName, AValue);
}

void ClearSpinnerPlaceholders()
{
  QMutexLocker lock(&GPlaceholderLock);
  Placeholders().Clear();
}

QString ReplaceSpinnerPlaceholders(const QString &AText)
{
  QMutexLocker lock(&GPlaceholderLock);
  QString r = AText;
  const TStringList &list = Placeholders();
  // Entries are applied one after another in list order, so a value that holds a later entry's
  // "<Name>" is replaced too.
  for (int i = 0; i < list.Count(); ++i)
    r = ReplaceTextAll(r, QLatin1Char('<') + list.Names(i) + QLatin1Char('>'), list.ValueFromIndex(i));
  return r;
}
