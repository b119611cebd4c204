/*
 * Sends the program's help requests to a folder of HTML pages. The constructor registers
 * HelpHandler as the help opener. A context number is looked up in the folder's context.map, read
 * once on first use, and becomes a page inside the folder, falling back to index.html. The page
 * then goes to one document opener shared by all instances.
 */
#include "uHTMLHelp.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kIndexPage = QStringLiteral("index.html");
const QString kContextMap = QStringLiteral("context.map");
constexpr qint64 kMaxContextMapSize = 1024 * 1024;

THTMLHelp::TDocumentOpener &Opener()
{
  static THTMLHelp::TDocumentOpener opener;
  return opener;
}

} // namespace

THTMLHelp::THTMLHelp(const QString &AFileName)
{
  // A missing folder does not stop construction; the help stays inactive and keeps the name.
  try {
    SetFileName(AFileName);
  } catch (const EHelpError &) {
    FFilename = AFileName;
    FActive = false;
  }
  // Registered under this object as key; the destructor removes it, so the lambda is not called
  // after destruction.
  bfwSetHelpOpener([this](int ACommand, int AData) { return HelpHandler(ACommand, AData); }, this);
}

THTMLHelp::~THTMLHelp() { bfwRemoveHelpOpener(this); }

void THTMLHelp::SetFileName(const QString &AFileName)
{
  // Cleared first, so the next lookup reads the map of the new folder.
  FMapRead = false;
  FContextMap.clear();
  if (!QFileInfo(AFileName).isDir())
    throw EHelpError(QCoreApplication::translate("THTMLHelp", "Die Hilfedatei '%1' konnte nicht gefunden werden.").arg(AFileName));
  FFilename = AFileName;
  FActive = true;
}

bool THTMLHelp::Exists() const { return QFileInfo(ContentsPage()).isFile(); }

QString THTMLHelp::ContentsPage() const { return QDir(FFilename).filePath(kIndexPage); }

void THTMLHelp::ReadContextMap() const
{
  if (FMapRead)
    return;
  // Set before reading, so a missing, oversized or unreadable map is tried only once and leaves
  // the map empty.
  FMapRead = true;
  QFile f(QDir(FFilename).filePath(kContextMap));
  if (f.size() > kMaxContextMapSize || !f.open(QIODevice::ReadOnly | QIODevice::Text))
    return;
  for (const QByteArray &raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')) || eq <= 0)
      continue;
    bool ok = false;
    const int id = line.left(eq).trimmed().toInt(&ok);
    // The first line for a number wins: "12=a.html" followed by "12=b.html" keeps a.html. "=x" (eq
    // 0) and "abc=x" are skipped.
    if (ok && !FContextMap.contains(id))
      FContextMap.insert(id, line.mid(eq + 1).trimmed());
  }
}

QString THTMLHelp::ContextPage(int AContext) const
{
  ReadContextMap();
  const QString page = FContextMap.value(AContext);
  if (page.isEmpty() || QDir::isAbsolutePath(page))
    return ContentsPage();
  // The map is a file like any other: a page outside the folder (by "..",
  // or by a link) is not opened.
  const QString folder = QFileInfo(FFilename).canonicalFilePath();
  const QFileInfo target(QDir(FFilename).filePath(page));
  const QString path = target.canonicalFilePath();
  // The added "/" keeps a sibling folder such as "help2" from matching "help".
  if (folder.isEmpty() || !target.isFile() || !path.startsWith(folder + QLatin1Char('/')))
    return ContentsPage();
  return QDir::cleanPath(target.absoluteFilePath());
}

bool THTMLHelp::GotoContext(int AContext) { return OpenDocument(ContextPage(AContext)); }

bool THTMLHelp::GotoContents() { return OpenDocument(ContentsPage()); }

bool THTMLHelp::HelpHandler(int ACommand, int AData)
{
  switch (ACommand) {
  case HELP_CONTEXT: GotoContext(AData); break;
  case HELP_CONTENTS: GotoContents(); break;
  case HELP_COMMAND:
    ShowMessageDialog(QStringLiteral("Command: ") + QString::number(AData), mtInformation, mbOK);
    break;
  default: break;
  }
  // Reports the command as handled whatever it was, unknown ones included.
  return true;
}

void THTMLHelp::SetDocumentOpener(TDocumentOpener AOpener) { Opener() = std::move(AOpener); }

bool THTMLHelp::OpenDocument(const QString &APage)
{
  return TbfwWindows::OpenDocumentOrSay(APage, Opener());
}
