#pragma once
// TStringList: the run-time library's string list with name=value items and
// delimited (comma) text, which many stored texts of the system use.
#include "rtlSysUtils.h"

#include <QString>
#include <QStringList>

// An index outside a list or collection.
class EListError : public Exception
{
public:
  explicit EListError(int AIndex)
      : Exception(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(AIndex))
  {
  }
};

class TStringList
{
public:
  TStringList() = default;
  explicit TStringList(const QStringList &AItems) : FItems(AItems) {}

  int Count() const { return int(FItems.size()); }
  const QString &operator[](int AIndex) const { return FItems.at(AIndex); }
  QString Strings(int AIndex) const { return FItems.at(AIndex); }
  void SetStrings(int AIndex, const QString &S) { FItems[AIndex] = S; }
  const QStringList &Items() const { return FItems; }

  // Adds S; in a sorted list at its place (Duplicates decide about equal items).
  int Add(const QString &S);
  void Insert(int AIndex, const QString &S);
  void Delete(int AIndex) { FItems.removeAt(AIndex); }
  void Clear() { FItems.clear(); }
  void Assign(const TStringList &AOther) { FItems = AOther.FItems; }
  void AddStrings(const TStringList &AOther);

  // Index of the item equal to S (without regard to case unless CaseSensitive), or -1.
  int IndexOf(const QString &S) const;

  // Name=value items: the name is the text before the first NameValueSeparator.
  QString Names(int AIndex) const;
  QString ValueFromIndex(int AIndex) const;
  int IndexOfName(const QString &AName) const;
  QString Values(const QString &AName) const;
  // An empty value removes the item; otherwise the item is replaced or added.
  void SetValues(const QString &AName, const QString &AValue);

  // Delimited text: items that hold a blank, a control character, the
  // delimiter or the quote character are quoted (inner quotes doubled); a
  // single empty item is written as two quotes. On reading, blanks outside
  // quotes also separate items (unless StrictDelimiter) and a delimiter at the
  // very end adds an empty item.
  QString DelimitedText() const;
  void SetDelimitedText(const QString &AText);
  QString CommaText() const;
  void SetCommaText(const QString &AText);

  // Lines joined by LineBreak (CR LF, as stored texts were written on Windows);
  // reading accepts CR LF, LF and CR.
  QString Text() const;
  void SetText(const QString &AText);

  void Sort();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue);

  enum TDuplicates { dupIgnore, dupAccept, dupError };
  TDuplicates Duplicates = dupAccept;
  bool CaseSensitive = false;
  bool StrictDelimiter = false;
  QChar Delimiter = QLatin1Char(',');
  QChar QuoteChar = QLatin1Char('"');
  QChar NameValueSeparator = QLatin1Char('=');
  QString LineBreak = QStringLiteral("\r\n");

  bool operator==(const TStringList &AOther) const { return FItems == AOther.FItems; }

private:
  int CompareStrings(const QString &A, const QString &B) const;
  bool Find(const QString &S, int &AIndex) const;
  void SetItems(const QStringList &AItems);

  QStringList FItems;
  bool FSorted = false;
};
