#pragma once
// TbfwTranslationMemoryBuilder: writes a translation-memory file (the
// <program>.qtmx that TbfwTranslationMemory reads) from word lists kept as
// tab-separated text, so the lists stay easy to review and to diff.
//
// A word list is UTF-8 text, one entry per line, columns separated by one
// tab. The first line that is neither empty nor a comment names the
// languages of the columns ("de<TAB>fr<TAB>it"); the first column is the
// source. "#context NAME" gives the entries after it their context; other
// lines that start with "#", and empty lines, are comments.
//
//   TbfwTranslationMemoryBuilder B;
//   if (!B.Build({"memory/raeume.tsv", "memory/boeden.tsv"}, "TraloCalculation.qtmx"))
//     ... B.LastError() names the file and line
//   B.Count();  B.Count("fr");
//
// A list is refused whole when a line has another number of columns than
// its header, a cell is empty or starts or ends with a blank, or a source
// text comes twice (without regard to case, as the memory looks texts up):
// a memory must not translate one text two ways. The output replaces the
// old file only when it is complete.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TbfwTranslationMemoryBuilder
{
public:
  bool Build(const QStringList &ASources, const QString &AOutput);

  // Entries written by the last Build, and of those the ones with a text in
  // ALanguage.
  int Count() const { return int(FEntries.size()); }
  int Count(const QString &ALanguage) const { return FLanguageCounts.value(ALanguage.toLower()); }
  // The languages met, in the order of their first column.
  const QStringList &Languages() const { return FLanguages; }
  const QString &LastError() const { return FLastError; }

private:
  struct TEntry
  {
    QString Context;
    QList<QPair<QString, QString>> Texts; // language, text
  };

  bool ReadSource(const QString &AFile);
  bool Write(const QString &AOutput);
  bool Fail(const QString &AMessage);

  QList<TEntry> FEntries;
  // Case-folded source -> where it was first met, for the message.
  QHash<QString, QString> FSeen;
  QHash<QString, int> FLanguageCounts;
  QStringList FLanguages;
  QString FSourceLanguage;
  QString FLastError;
};
