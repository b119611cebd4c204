/*
 * Holds the help of one language and registers HelpHandler as the program's help opener, keyed by
 * this object. Load resolves the folder through GetFilename, replaces the THTMLHelp and registers
 * again. The destructor drops the help before unregistering. Until Load runs, FHelpSystem is
 * empty, so every request ends in the error message.
 */
#include "ubfwHTMLHelp.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "framework/ubfwlocApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TbfwHTMLHelp::TbfwHTMLHelp() { Install(); }

TbfwHTMLHelp::~TbfwHTMLHelp()
{
  FHelpSystem.reset();
  bfwRemoveHelpOpener(this);
}

void TbfwHTMLHelp::Install()
{
  // The lambda captures this, so the destructor removes the registration under the same key.
  bfwSetHelpOpener([this](int ACommand, int AData) { return HelpHandler(ACommand, AData); }, this);
}

void TbfwHTMLHelp::Load(int ALCID)
{
  FLCID = ALCID;
  const QString file = GetFilename(ALCID);
  FHelpSystem.reset();
  FHelpSystem = std::make_unique<THTMLHelp>(file);
  Install();
}

QString TbfwHTMLHelp::GetFilename(int ALCID, const QString &AZusatz)
{
  const QFileInfo program(TbfwWindows::GetMyFilename());
  QString base = program.fileName();
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  // dot > 0 keeps a name that starts with a dot whole. For example, "Tralo.exe" becomes "Tralo".
  if (dot > 0)
    base.truncate(dot);
  base = program.dir().filePath(base);
  if (!AZusatz.isEmpty())
    base += QLatin1Char('-') + AZusatz;
  const QString name = base + QLatin1Char('-') + TlocApplication::GetISO639FromLCID(ALCID, true);
  if (QFileInfo(name).isDir())
    return name;
  // The fallback is returned without checking that it exists; HelpHandler's Exists check catches a
  // missing one.
  return base + QLatin1Char('-') + TlocApplication::GetISO639FromLCID(2055, true);
}

void TbfwHTMLHelp::GotoContext(int AContextID)
{
  if (FHelpSystem)
    FHelpSystem->GotoContext(AContextID);
}

bool TbfwHTMLHelp::HelpHandler(int ACommand, int AData)
{
  if (!FHelpSystem || !FHelpSystem->Exists()) {
    ShowMessageDialog(QCoreApplication::translate("TbfwHTMLHelp", "Die Hilfedatei konnte nicht gefunden werden."),
                      mtError, mbOK);
    return true;
  }
  if (ACommand == HELP_CONTEXT)
    FHelpSystem->GotoContext(AData);
  else
    FHelpSystem->GotoContents();
  return true;
}
