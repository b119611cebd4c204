#pragma once
// The statements of the spinner's database mode, its info text and the
// caption of its pick list, as pure functions, so that the control only
// applies what they give. Statements are written for SQL Server (TLookupQuery
// rewrites them for SQLite); the text the user typed or the ID a caller
// locates is never part of them: it is the named value ":t" or ":id".
//
//   TSpinSQLSettings S;
//   S.Table = "tPerson p"; S.KeyField = "PersonID"; S.ListField = "Name";
//   TSpinStatement St = SpinStepSQL(S, +1, "Meier");
//   // St.SQL: SELECT TOP 1 PersonID as KeyField,Name as ListField  FROM tPerson p
//   //         WHERE Name > :t ORDER BY Name        St.Params: {":t": "Meier"}
//
// Result rows: field 0 is the key, field 1 the list text, then the
// additional items.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

class TDataSet;

struct TSpinSQLSettings
{
  QString Table;            // the FROM part; may hold an alias after a blank
  QString KeyField;         // K
  QString ListField;        // L, the text shown
  QString AdditionalFields; // comma text of further select items
  QString Where;            // an extra condition
  QString FulltextSearchFields;
  bool ListFieldNumeric = false; // L (and the located ID) compare as numbers
  // Comparisons and ORDER BY in German order (DE_CI), as the embedded
  // engine's module registers it; without, the server's collation.
  bool GermanCollation = false;
};

struct TSpinStatement
{
  QString SQL;
  QVariantHash Params;
  // False when a numeric list field was given a text that is no number:
  // nothing runs and that counts as no row.
  bool Run = true;
};

// "SELECT TOP 1 K as KeyField,L as ListField " [+ "," + the additional
// items] + " FROM " + Table.
QString SpinHeadSQL(const TSpinSQLSettings &S);
// The items of the comma text AFields, an item dropped when its expression
// (stripped of "[]() ,") equals an earlier one's, joined with ", ".
QStringList SpinAdditionalItemList(const QString &AFields);
QString SpinAdditionalItems(const QString &AFields);

// Delta < 0: the entry before ATyped, > 0 the one after, 0 the first one.
TSpinStatement SpinStepSQL(const TSpinSQLSettings &S, int ADelta, const QString &ATyped);
// The first entry whose list text starts with ATyped.
TSpinStatement SpinAutoCompleteSQL(const TSpinSQLSettings &S, const QString &ATyped);
// The first entry that holds ATyped in its list text or an additional item
// (or in the items of FulltextSearchFields when set).
TSpinStatement SpinFullTextSQL(const TSpinSQLSettings &S, const QString &ATyped);
// The entry whose key (or list text) is AID.
TSpinStatement SpinLocateSQL(const TSpinSQLSettings &S, const QString &AID, bool ASearchInListField);
// All entries, for the pick list.
QString SpinShowListSQL(const TSpinSQLSettings &S);
// The pick list's columns: the result names of the items of AShowListFields
// (of AdditionalFields when empty); "ListField" when that gives none.
QStringList SpinShowListColumns(const TSpinSQLSettings &S, const QString &AShowListFields);
// AShowListCaption, else the table name up to its first blank without its
// first letter when the second is a capital, and " suchen":
// "tPerson p" -> "Person suchen".
QString SpinBrowseCaption(const QString &ATable, const QString &AShowListCaption);

// A select item's expression: the text before its "AS" (outside brackets),
// else the item; and its result name: the alias, else the last part of
// "a.b" without brackets.
QString SelectItemExpression(const QString &AItem);
QString SelectItemName(const QString &AItem);

// The number a numeric list field takes for AText: an integer or a decimal
// with the program's separators. False for anything else.
bool SpinNumericValue(const QString &AText, QVariant &AValue);

// Info text: one part per item of InfoFields.
struct TInfoTextPart
{
  QString Text;
  bool IsValue = false; // a field's value, not a literal item
};
// After a value the next part follows ", " unless the text so far is blank
// or ends with a line break, or the part starts with one; after a literal
// it follows directly. The result is trimmed.
QString JoinInfoText(const QList<TInfoTextPart> &AParts);
// A literal item: "#" with up to four digits at its start stands for the
// character of that code ("#13" is a line break; "#13#10" two of them).
QString DecodeInfoLiteral(const QString &AItem);
// The parts for the comma text AInfoFields on the current record of
// AResult: the value of a field of the item's name when it is not empty,
// else the item as a literal.
QList<TInfoTextPart> SpinInfoTextParts(const QString &AInfoFields, const TDataSet *AResult);

// Process-wide placeholders: "<Name>" in a spinner's list field and
// additional items stands for the registered text. The program registers
// "PersonListfield" at start.
void RegisterSpinnerPlaceholder(const QString &AName, const QString &AValue);
void ClearSpinnerPlaceholders();
QString ReplaceSpinnerPlaceholders(const QString &AText);
