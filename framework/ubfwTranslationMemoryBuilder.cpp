/*
 * Turns tab-separated word lists into one translation-memory XML file. Build resets all state,
 * then reads the sources in the order given and stops at the first one refused. The sources share
 * FSeen, FSourceLanguage and FLanguages, so a duplicate source text or a different source language
 * across files is refused as well. Only when every source is read does Write stream the collected
 * entries through QSaveFile, in the layout TbfwTranslationMemory reads.
 */
#include "ubfwTranslationMemoryBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

const QString kContextDirective = QStringLiteral("#context");
const QString kXMLNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// True only for non-empty text without leading or trailing blanks: "Büro" passes, " Büro" and ""
// do not.
bool Trimmed(const QString &AText) { return !AText.isEmpty() && AText == AText.trimmed(); }

// A language code as xml:lang takes it: letters, digits and "-".
bool ValidLanguage(const QString &ACode)
{
  if (ACode.isEmpty() || ACode.size() > 16)
    return false;
  // Non-ASCII letters are refused too: "de-ch" passes, "dé" does not.
  for (QChar C : ACode)
    if (!(C.isLetterOrNumber() && C.unicode() < 128) && C != QLatin1Char('-'))
      return false;
  return true;
}

} // namespace

bool TbfwTranslationMemoryBuilder::Fail(const QString &AMessage)
{
  FLastError = AMessage;
  return false;
}

bool TbfwTranslationMemoryBuilder::Build(const QStringList &ASources, const QString &AOutput)
{
  FEntries.clear();
  FSeen.clear();
  FLanguageCounts.clear();
  FLanguages.clear();
  FSourceLanguage.clear();
  FLastError.clear();
  if (ASources.isEmpty())
    return Fail(QStringLiteral("Keine Wortliste angegeben."));
  for (const QString &Source : ASources)
    if (!ReadSource(Source))
      return false;
  return Write(AOutput);
}

bool TbfwTranslationMemoryBuilder::ReadSource(const QString &AFile)
{
  QFile F(AFile);
  if (!F.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("Die Wortliste \"%1\" kann nicht gelesen werden.").arg(AFile));
  const QString Name = QFileInfo(AFile).fileName();
  const QString Text = QString::fromUtf8(F.readAll());
  QStringList Header;
  QString Context;
  int LineNo = 0;
  // Lines are split on LF and a trailing CR is dropped, so CRLF files read alike; LineNo counts
  // every line, comments included, so messages name the line an editor shows.
  for (QString Line : Text.split(QLatin1Char('\n'))) {
    ++LineNo;
    if (Line.endsWith(QLatin1Char('\r')))
      Line.chop(1);
    const QString Where = QStringLiteral("%1, Zeile %2: ").arg(Name).arg(LineNo);
    // This is checked before the general "#" comment rule; "#context" without a following blank is
    // just a comment, and a context holds until the next directive.
    if (Line.startsWith(kContextDirective + QLatin1Char(' '))) {
      Context = Line.mid(kContextDirective.size() + 1).trimmed();
      continue;
    }
    if (Line.trimmed().isEmpty() || Line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList Cells = Line.split(QLatin1Char('\t'));
    if (Header.isEmpty()) {
      for (const QString &Code : Cells) {
        const QString Lower = Code.trimmed().toLower();
        if (!ValidLanguage(Lower) || Header.contains(Lower))
          return Fail(Where + QStringLiteral("\"%1\" ist kein Sprachcode oder kommt zweimal vor.").arg(Code));
        Header << Lower;
      }
      if (Header.size() < 2)
        return Fail(Where + QStringLiteral("Die Kopfzeile nennt keine Zielsprache."));
      // The first file fixes the source language; later files may bring other target columns, so
      // "de fr" then "de it" gives Languages de, fr, it.
      if (FSourceLanguage.isEmpty())
        FSourceLanguage = Header.first();
      else if (Header.first() != FSourceLanguage)
        return Fail(Where + QStringLiteral("Die Ausgangssprache ist \"%1\", nicht \"%2\".")
                                .arg(FSourceLanguage, Header.first()));
      for (const QString &Code : Header)
        if (!FLanguages.contains(Code))
          FLanguages << Code;
      continue;
    }
    if (Cells.size() != Header.size())
      return Fail(Where + QStringLiteral("%1 Spalten statt %2.").arg(Cells.size()).arg(Header.size()));
    TEntry Entry;
    Entry.Context = Context;
    for (int I = 0; I < Cells.size(); ++I) {
      if (!Trimmed(Cells[I]))
        return Fail(Where + QStringLiteral("Die Spalte \"%1\" ist leer oder beginnt oder endet mit Leerraum.")
                                .arg(Header[I]));
      Entry.Texts.append({Header[I], Cells[I]});
    }
    // FSeen spans all files of the Build, so a duplicate in a second list names the first list's
    // line.
    const QString Key = Cells.first().toCaseFolded();
    const auto Earlier = FSeen.constFind(Key);
    if (Earlier != FSeen.constEnd())
      return Fail(Where + QStringLiteral("\"%1\" steht schon in %2.").arg(Cells.first(), Earlier.value()));
    FSeen.insert(Key, QStringLiteral("%1, Zeile %2").arg(Name).arg(LineNo));
    // Every cell was checked non-empty, so each header language gains one per entry.
    for (const QString &Code : Header)
      ++FLanguageCounts[Code];
    FEntries.append(Entry);
  }
  // A list of only comments and blank lines has no header and is refused.
  if (Header.isEmpty())
    return Fail(QStringLiteral("%1: Die Kopfzeile mit den Sprachen fehlt.").arg(Name));
  return true;
}

bool TbfwTranslationMemoryBuilder::Write(const QString &AOutput)
{
  QSaveFile F(AOutput);
  if (!F.open(QIODevice::WriteOnly))
    return Fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(AOutput));
  QXmlStreamWriter W(&F);
  W.setAutoFormatting(true);
  W.setAutoFormattingIndent(1);
  W.writeStartDocument();
  W.writeStartElement(QStringLiteral("translations"));
  for (const TEntry &E : FEntries) {
    W.writeStartElement(QStringLiteral("entry"));
    // The context is written even when empty, and the texts keep the header's column order.
    W.writeAttribute(QStringLiteral("context"), E.Context);
    for (const auto &[Language, Text] : E.Texts) {
      W.writeStartElement(QStringLiteral("text"));
      W.writeAttribute(kXMLNamespace, QStringLiteral("lang"), Language);
      W.writeCharacters(Text);
      W.writeEndElement();
    }
    W.writeEndElement();
  }
  W.writeEndElement();
  W.writeEndDocument();
  // Without commit the QSaveFile discards its temporary file, so a failed write leaves the old
  // output in place.
  if (W.hasError() || !F.commit())
    return Fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(AOutput));
  return true;
}
