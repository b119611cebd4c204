#pragma once
// THTMLHelp: the help of one language, a folder of HTML pages with
// "index.html" (the contents) and "context.map", whose lines "id=page.html"
// name the page of each help context. Pages open in the desktop's browser;
// a page named by the map must lie inside the folder.
//
//   THTMLHelp help(folder);    // inactive when the folder has no index.html
//   help.GotoContext(310);     // its page, or index.html for unknown contexts
//
// Usually reached through TbfwHTMLHelp, which picks the folder by language.
#include "platform/rtl/rtlSysUtils.h"

#include <QHash>
#include <QString>
#include <functional>

class EHelpError : public Exception
{
public:
  using Exception::Exception;
};

class THTMLHelp
{
public:
  // Installs itself as the application's help handler. A folder that does
  // not exist leaves the object inactive.
  explicit THTMLHelp(const QString &AFileName);
  ~THTMLHelp();
  THTMLHelp(const THTMLHelp &) = delete;
  THTMLHelp &operator=(const THTMLHelp &) = delete;

  QString FileName() const { return FFilename; }
  // Raises EHelpError for a help folder that does not exist.
  void SetFileName(const QString &AFileName);
  bool Active() const { return FActive; }
  // Whether the help is there now (its index page exists).
  bool Exists() const;

  // The page a context opens: the map's page when it names one inside the
  // folder that exists, else the index page.
  QString ContextPage(int AContext) const;
  QString ContentsPage() const;
  bool GotoContext(int AContext);
  bool GotoContents();

  // Contexts (1) and the contents (3) open their pages; a command (258)
  // shows its number. Always handled.
  bool HelpHandler(int ACommand, int AData);

  // Opens a page; TbfwWindows::OpenDocument unless tests put another in.
  using TDocumentOpener = std::function<bool(const QString &APage)>;
  static void SetDocumentOpener(TDocumentOpener AOpener);
  static bool OpenDocument(const QString &APage);

private:
  void ReadContextMap() const;

  QString FFilename;
  bool FActive = false;
  mutable bool FMapRead = false;
  mutable QHash<int, QString> FContextMap;
};
