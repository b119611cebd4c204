#pragma once
// The document class for every text the program reads from outside: it
// answers every resource it is asked for (pictures, style sheets, from a
// file, the network or the parent widget) with nothing. Pictures a document
// carries are added to it as resources by the reader before they are used,
// and only those are shown, so a stored document that names "/dev/zero", a
// named pipe or any local file as a picture cannot make the program read it.
//
//   auto *View = new QTextBrowser(Parent);
//   View->setDocument(new TRichTextDocument(View));
//   TRichTextDocumentFormat().Load(Data, *View->document());
#include <QTextDocument>

class TRichTextDocument : public QTextDocument
{
public:
  explicit TRichTextDocument(QObject *AParent = nullptr) : QTextDocument(AParent) {}

protected:
  QVariant loadResource(int AType, const QUrl &AName) override;
};
