#pragma once
// TbfwTranslationMemory: translations of data texts (quote texts, report
// texts) read from the translation-memory file beside the program
// (<program>.qtmx) into an in-memory table of source and target texts.
//
// File: an XML document whose root has one child per entry (names not
// examined); an entry carries the attribute "context" and child elements
// "text" whose xml:lang names the language of their content. Languages are
// compared in lower case.
//
//   TbfwTranslationMemory tm(file, "de", "fr");
//   QString s = "Büro";
//   if (tm.Translate(s)) ...   // s is now the French text
//
// Usually reached through TlocApplication::TranslationBegin/TranslateString.
#include "platform/data/dataBCMemData.h"

#include <QHash>
#include <QString>

class TbfwTranslationMemory
{
public:
  // Reads the memory file beside the program, whatever AFilename says (the
  // name is kept for callers). A missing or unparsable file, or one too
  // large for the free memory, gives an empty memory and LastError says why;
  // entries without a source text are left out.
  TbfwTranslationMemory(const QString &AFilename, const QString &AFromLanguage, const QString &AToLanguage);

  // Looks AText up among the source texts (whole text, without regard to
  // case; the first of equal sources counts); when found, the table stands
  // on that entry, AText becomes its translation (the source text when the
  // entry has none) and the result is true.
  bool Translate(QString &AText);

  const QString &Filename() const { return FFilename; }
  const QString &FromLanguage() const { return FFromLanguage; }
  const QString &ToLanguage() const { return FToLanguage; }
  TBCMemData &Table() { return FTable; }
  int Count() const { return FTable.RecordCount(); }
  // True when the file was there and read whole (even without entries).
  bool Loaded() const { return FLoaded; }
  // Why the memory is empty (German); empty when it loaded.
  const QString &LastError() const { return FLastError; }

  // Reads AFilename through without keeping anything: true when it is a
  // memory this class reads; else false and AError says why.
  static bool Check(const QString &AFilename, QString &AError);

private:
  void Load(const QString &AFilename);

  QString FFilename;
  QString FFromLanguage;
  QString FToLanguage;
  TBCMemData FTable;
  TField *FText = nullptr;
  TField *FTranslated = nullptr;
  TField *FContext = nullptr;
  // Case-folded source text -> its first entry, so a lookup does not walk
  // a memory of any size.
  QHash<QString, TBookmark> FIndex;
  bool FLoaded = false;
  QString FLastError;
};
