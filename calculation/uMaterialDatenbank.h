#pragma once
// The articles of the extension files for the material search: each
// registered extension file is an XML document whose root holds one element
// per article ("text_de", "nr", "type", "price"). The rows go into a memory
// table with the fields ID, Source, Title, Nr, Text, Price and Type.
//
//   TMemTable Data;
//   MaterialFelderAnlegen(Data);
//   Data.Open();
//   QStringList Failed;
//   MaterialienLaden(Data, Failed);     // every extension file of option 2-7
//   TMaterialSuche Suche(u"*rub");      // the search text as the user typed it
//   Suche.Matches(Title, Nr);
#include "platform/rtl/rtlCollation.h"

#include <QString>
#include <QStringList>
#include <optional>

class TDataSet;

// Defines the fields of the material list on a closed dataset.
void MaterialFelderAnlegen(TDataSet &AData);

// Appends the articles of AFilename with Source = ASource, in document
// order. False when the file cannot be read or parsed (nothing appended).
bool ReadMaterialFile(TDataSet &AData, const QString &AFilename, int ASource);

// Reads every extension file of a fresh TVorlagenDateien; the index of a
// file among the extension files is its Source. AFailed names the files
// that could not be read.
void MaterialienLaden(TDataSet &AData, QStringList &AFailed);

// The search text as a value, never as filter syntax: trimmed, "*" and "%"
// stand for any run of characters, "_" for one, and the text matches the
// beginning of the title or of the number, without regard to case as the
// database's LIKE compares. An empty text matches every article.
class TMaterialSuche
{
public:
  explicit TMaterialSuche(const QString &AText);
  bool IsEmpty() const { return !FPattern.has_value(); }
  bool Matches(const QString &ATitle, const QString &ANr) const;

private:
  std::optional<TGermanLikePattern> FPattern;
};
