#include "ubfwTranslationMemory.h"

#include "framework/ubfwWindows.h"
#include "framework/ubfwXMLDoc.h"

#include <libxml/tree.h>

namespace {

const xmlChar *X(const char *AText) { return reinterpret_cast<const xmlChar *>(AText); }

QString TakeText(xmlChar *AText)
{
  const QString s = AText ? QString::fromUtf8(reinterpret_cast<const char *>(AText)) : QString();
  xmlFree(AText);
  return s;
}

bool IsElement(xmlNodePtr ANode, const char *AName = nullptr)
{
  return ANode->type == XML_ELEMENT_NODE && (!AName || xmlStrcmp(ANode->name, X(AName)) == 0);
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

void TbfwTranslationMemory::Load(const QString &AFilename)
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  if (!doc.LoadFromFile(AFilename) || doc.ParseFailed())
    return;
  xmlNodePtr root = xmlDocGetRootElement(doc.Doc());
  if (!root)
    return;
  const QByteArray from = FFromLanguage.toUtf8();
  const QByteArray to = FToLanguage.toUtf8();
  FTable.DisableControls();
  for (xmlNodePtr entry = root->children; entry; entry = entry->next) {
    if (!IsElement(entry))
      continue;
    // The first text of each language counts, even when it is empty.
    xmlNodePtr source = nullptr;
    xmlNodePtr target = nullptr;
    for (xmlNodePtr t = entry->children; t && !(source && target); t = t->next) {
      if (!IsElement(t, "text"))
        continue;
      const QByteArray lang = TakeText(xmlGetNsProp(t, X("lang"), XML_XML_NAMESPACE)).toLower().toUtf8();
      if (!source && lang == from)
        source = t;
      if (!target && lang == to)
        target = t;
    }
    const QString text = source ? TakeText(xmlNodeGetContent(source)) : QString();
    // Without a source text the entry would match every empty text.
    if (text.isEmpty())
      continue;
    QString translated = target ? TakeText(xmlNodeGetContent(target)) : QString();
    if (translated.isEmpty())
      translated = text;
    FTable.Append();
    FText->SetAsString(text);
    FTranslated->SetAsString(translated);
    FContext->SetAsString(TakeText(xmlGetNoNsProp(entry, X("context"))));
    FTable.Post();
  }
  FTable.EnableControls();
}

bool TbfwTranslationMemory::Translate(QString &AText)
{
  if (!FTable.Locate(QStringLiteral("text"), AText, loCaseInsensitive))
    return false;
  AText = FTranslated->AsString();
  return true;
}
