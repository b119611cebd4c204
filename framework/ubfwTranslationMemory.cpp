/*
 * Loads a translation memory from an XML file into a three-column in-memory table and answers
 * lookups by source text. Load streams the file through TMemoryReader, which gathers one source,
 * target and context per entry and hands them to a callback that appends a row and indexes its
 * bookmark under the case-folded source. Translate then jumps to that bookmark. Check runs the
 * same stream reader with TMemoryChecker, so a file passes only if the reader gets through it. A
 * failed load empties both table and index, so the two never disagree.
 */
#include "ubfwTranslationMemory.h"

#include "framework/ubfwWindows.h"
#include "framework/ubfwXMLDoc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <exception>
#include <new>
#include <functional>

namespace {

// The namespace of the standard xml: prefix, so "lang" is matched as xml:lang and not as a plain
// attribute.
const char *const kXMLNamespace = "http://www.w3.org/XML/1998/namespace";

// Entries are the root's children; per entry the first "text" of each
// language counts, even when it is empty.
class TMemoryReader : public TbfwXMLStreamHandler
{
public:
  TMemoryReader(const QByteArray &AFrom, const QByteArray &ATo,
                std::function<void(const QByteArray &, const QByteArray &, const QByteArray &)> AOnEntry)
      : FFrom(AFrom), FTo(ATo), FOnEntry(std::move(AOnEntry))
  {
  }

  void StartElement(int ADepth, const char *ALocalName, const TbfwXMLStreamAttributes &AAttributes) override
  {
    // Depth 1 is an entry: its context is taken and everything gathered for the previous entry is
    // reset.
    if (ADepth == 1) {
      FContext = AAttributes.Value("context");
      FSource.clear();
      FTarget.clear();
      FHaveSource = FHaveTarget = false;
    } else if (ADepth == 2 && qstrcmp(ALocalName, "text") == 0) {
      // The code is lower-cased as the languages are, so xml:lang "DE" matches "de"; a text
      // without xml:lang belongs to neither side.
      const QByteArray lang = AAttributes.Value("lang", kXMLNamespace).toLower();
      FInSource = !FHaveSource && !lang.isNull() && lang == FFrom;
      FInTarget = !FHaveTarget && !lang.isNull() && lang == FTo;
      FHaveSource = FHaveSource || FInSource;
      FHaveTarget = FHaveTarget || FInTarget;
    }
  }

  void Characters(int ADepth, const char *AText, int ALength) override
  {
    // Text outside the "text" elements, such as whitespace between them, is not collected.
    if (ADepth < 2)
      return;
    if (FInSource)
      FSource.append(AText, ALength);
    if (FInTarget)
      FTarget.append(AText, ALength);
  }

  void EndElement(int ADepth) override
  {
    // Closing a text stops collecting; closing an entry hands over what it gathered, also when a
    // language was missing, in which case that side is empty.
    if (ADepth == 2)
      FInSource = FInTarget = false;
    else if (ADepth == 1)
      FOnEntry(FSource, FTarget, FContext);
  }

private:
  QByteArray FFrom;
  QByteArray FTo;
  std::function<void(const QByteArray &, const QByteArray &, const QByteArray &)> FOnEntry;
  QByteArray FContext;
  QByteArray FSource;
  QByteArray FTarget;
  bool FHaveSource = false;
  bool FHaveTarget = false;
  bool FInSource = false;
  bool FInTarget = false;
};

// Walks a memory file without keeping anything.
class TMemoryChecker : public TbfwXMLStreamHandler
{
public:
  void StartElement(int, const char *, const TbfwXMLStreamAttributes &) override {}
  void Characters(int, const char *, int) override {}
  void EndElement(int) override {}
};

QString MissingText(const QString &AFilename)
{
  return QCoreApplication::translate("TbfwTranslationMemory", "Die Datei \"%1\" fehlt.").arg(AFilename);
}

} // namespace

TbfwTranslationMemory::TbfwTranslationMemory(const QString &AFilename, const QString &AFromLanguage,
                                             const QString &AToLanguage)
    : FFilename(AFilename), FFromLanguage(AFromLanguage.toLower()), FToLanguage(AToLanguage.toLower())
{
  // Texts are kept whole: the 3000 is the declared width, not a cut.
  FText = &FTable.AddField(ftWideString, QStringLiteral("text"), 3000);
  FTranslated = &FTable.AddField(ftWideString, QStringLiteral("translated"), 3000);
  FContext = &FTable.AddField(ftWideString, QStringLiteral("context"), 3000);
  FTable.Open();
  Load(TbfwWindows::GetMyFilenameINI(QStringLiteral("qtmx")));
}

bool TbfwTranslationMemory::Check(const QString &AFilename, QString &AError)
{
  AError.clear();
  if (!QFileInfo::exists(AFilename)) {
    AError = MissingText(AFilename);
    return false;
  }
  TMemoryChecker checker;
  return bfwReadXMLStream(AFilename, checker, &AError);
}

void TbfwTranslationMemory::Load(const QString &AFilename)
{
  if (!QFileInfo::exists(AFilename)) {
    FLastError = MissingText(AFilename);
    return;
  }
  // Memories are large and only read: streamed, not built as a document.
  TMemoryReader reader(FFromLanguage.toUtf8(), FToLanguage.toUtf8(),
                       [this](const QByteArray &ASource, const QByteArray &ATarget, const QByteArray &AContext) {
                         // Without a source text the entry would match every empty text.
                         if (ASource.isEmpty())
                           return;
                         const QString text = QString::fromUtf8(ASource);
                         FTable.Append();
                         FText->SetAsString(text);
                         // An entry without a target translates to itself, so Translate still
                         // succeeds: "Büro" with no French text gives "Büro".
                         FTranslated->SetAsString(ATarget.isEmpty() ? text : QString::fromUtf8(ATarget));
                         FContext->SetAsString(QString::fromUtf8(AContext));
                         FTable.Post();
                         // Only the first entry of a source is indexed: with "Büro" and then
                         // "büro", lookups of either land on the first row.
                         const QString key = text.toCaseFolded();
                         if (!FIndex.contains(key))
                           FIndex.insert(key, FTable.GetBookmark());
                       });
  // Controls stay disabled for the bulk append and are enabled again after either outcome.
  FTable.DisableControls();
  bool ok = false;
  try {
    ok = bfwReadXMLStream(AFilename, reader, &FLastError);
  } catch (const std::bad_alloc &) {
    FLastError = QCoreApplication::translate(
        "TbfwTranslationMemory", "Die Übersetzungsdatei ist zu gross für den freien Arbeitsspeicher.");
  } catch (const std::exception &E) {
    FLastError = QString::fromUtf8(E.what());
  }
  // A file that is not read whole gives an empty memory, not a part of it.
  if (!ok) {
    // squeeze gives back the index's memory, which matters after a failure for lack of memory.
    FIndex.clear();
    FIndex.squeeze();
    // An exception in the middle of an append can leave a row being inserted; it is cancelled
    // before the table is emptied.
    if (FTable.State() != dsBrowse)
      FTable.Cancel();
    FTable.EmptyTable();
  } else
    FLastError.clear();
  FLoaded = ok;
  FTable.EnableControls();
}

bool TbfwTranslationMemory::Translate(QString &AText)
{
  // The lookup folds case as the index keys were folded; a text not in the index leaves AText
  // unchanged and returns false.
  const auto found = FIndex.constFind(AText.toCaseFolded());
  if (found == FIndex.constEnd() || !FTable.GotoBookmark(found.value()))
    return false;
  AText = FTranslated->AsString();
  return true;
}
