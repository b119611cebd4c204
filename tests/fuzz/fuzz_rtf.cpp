// The RTF reader on arbitrary bytes, into a document that is then written
// out again as plain text and as RTF. The document is not laid out: that is
// Qt's work, and its font caches live until the end of the process, which
// the leak check would take for leaks.
#include "FuzzSupport.h"
#include "platform/richtext/rtxRTFReader.h"
#include "platform/richtext/rtxRTFWriter.h"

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
  QTextDocument Doc;
  TbfwRTFReader Reader;
  if (!Reader.Read(Fuzz::Bytes(AData, ASize), Doc))
    return 0;
  (void)Doc.toPlainText();
  (void)TbfwRTFWriter().Write(Doc);
  return 0;
}
