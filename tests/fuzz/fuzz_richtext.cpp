// Rich-text documents as the database stores them (our XML, and the HTML
// and RTF forms older rows hold) and text-style repositories, from
// arbitrary bytes. The first byte chooses: even - the rest is a document,
// loaded under the program's style sheet; what loads is saved and must load
// again with the same text; odd - the rest is a repository, which is saved and read back to
// the same text and then made into a style sheet. The documents are not
// laid out (Qt's work, whose font caches the leak check would count).
#include "FuzzSupport.h"
#include "documents/ubfwRichViewStyle.h"
#include "documents/ubfwTextStyles.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/rtl/rtlXMLText.h"

#include <QGuiApplication>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication App(*AArgc, *AArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const QByteArray Rest = Fuzz::Bytes(AData + 1, ASize - 1);
  if (AData[0] & 1) {
    TbfwTextStylesRepository Repository;
    Repository.LoadFromXML(QString::fromUtf8(Rest));
    FUZZ_CHECK(Repository.Count() > 0);
    const QString Saved = Repository.SaveToXML();
    TbfwTextStylesRepository Again;
    Again.LoadFromXML(Saved);
    FUZZ_CHECK(Again.SaveToXML() == Saved);
    TbfwRichViewStyle Sheet;
    Sheet.LoadFromRepository(Repository);
    return 0;
  }
  static TbfwTextStylesRepository Repository;
  if (Repository.Count() == 0)
    Repository.LoadFromXML(bfwTextStylesPrintDefault());
  QTextDocument Doc;
  TRichTextDocumentFormat Format;
  TbfwRichViewStyle Local;
  Local.LoadFromRepository(Repository);
  if (!Format.Load(Rest, Doc, &Local)) {
    FUZZ_CHECK(!Format.LastError().isEmpty());
    return 0;
  }
  (void)Doc.toPlainText();
  const QByteArray Saved = TRichTextDocumentFormat::Save(Doc, &Local);
  QTextDocument Back;
  TRichTextDocumentFormat Reader;
  FUZZ_CHECK(Reader.Load(Saved, Back, &Local));
  // The text comes back, with blanks for the characters XML cannot carry;
  // a picture whose data Qt could not read has nothing to be saved, so
  // objects may only become fewer.
  const QChar Object(QChar::ObjectReplacementCharacter);
  FUZZ_CHECK(QString(Back.toPlainText()).remove(Object) == XMLSafeText(Doc.toPlainText()).remove(Object));
  FUZZ_CHECK(Back.toPlainText().count(Object) <= Doc.toPlainText().count(Object));
  return 0;
}
