/*
 * Finds the installation register file and reads and writes its two INI sections through a
 * TIniFile opened on that file. The folder is the caller's, else the "outputpath" switch, else the
 * updater's own program folder. Each query and registration goes straight to FIni.
 */
#include "updater/uTraloInstallation.h"

#include "framework/ubfwWindows.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kProducts = QStringLiteral("products");
const QString kModules = QStringLiteral("modules");

QString RegisterFile(QString folder)
{
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  return folder + QStringLiteral("TraloInstallation.config");
}

QString DefaultFolder()
{
  const QString folder = TbfwWindows::GetCommandlineParameterValue(QStringLiteral("outputpath"), false);
  if (!folder.isEmpty())
    return folder;
  // Without a QCoreApplication there is no applicationDirPath, so the folder comes from the
  // running executable's /proc/self/exe link, resolved to a canonical path.
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

TTraloInstallationXML::TTraloInstallationXML() : TTraloInstallationXML(DefaultFolder()) {}

TTraloInstallationXML::TTraloInstallationXML(const QString &AFolder) : FFilename(RegisterFile(AFolder)), FIni(FFilename) {}

bool TTraloInstallationXML::IsProductInstalled(const QString &AProductID) const
{
  return FIni.ValueExists(kProducts, AProductID);
}

int TTraloInstallationXML::GetModuleBuildInstalled(const QString &AModuleID) const
{
  // Decimal only: the INI reader's integers would also take hexadecimal.
  const QString value = Trim(FIni.ReadString(kModules, AModuleID, QString()));
  // Skips one leading sign so the digit loop checks the rest. A lone "+" or "-", or an empty
  // value, reaches i == size and gives -1. "0x1A" fails at the 'x'.
  qsizetype i = value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')) ? 1 : 0;
  if (i == value.size())
    return -1;
  for (qsizetype k = i; k < value.size(); ++k)
    if (value.at(k) < QLatin1Char('0') || value.at(k) > QLatin1Char('9'))
      return -1;
  bool ok = false;
  // The digit check cannot catch overflow: "99999999999" passes it, but toInt then sets ok to
  // false, so the result is -1.
  const int build = value.toInt(&ok, 10);
  return ok ? build : -1;
}

void TTraloInstallationXML::RegisterProduct(const QString &AProductID)
{
  FIni.WriteString(kProducts, AProductID, QStringLiteral("1"));
}

void TTraloInstallationXML::RegisterModule(const QString &AModuleID, int ABuild)
{
  FIni.WriteInteger(kModules, AModuleID, ABuild);
}
