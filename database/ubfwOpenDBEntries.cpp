/*
 * Builds, without any window, the lists the open-database dialog shows: folder entries read from
 * the file system, server databases read from an XML answer, the chain of folders above a folder,
 * and the known servers kept as one string in option 4-3 of the current registry store. Each
 * function stands alone and keeps no state between calls.
 */
#include "database/ubfwOpenDBEntries.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwXMLDoc.h"

#include <QDir>
#include <QFileInfo>

QString bfwOpenDBExtension(TbfwOpenDBFileType AType)
{
  return AType == oftTemplates ? QStringLiteral("qlte") : QStringLiteral("qldb");
}

QList<TbfwOpenDBEntry> bfwListDatabaseFolder(const QString &AFolder, TbfwOpenDBFileType AType)
{
  QList<TbfwOpenDBEntry> Out;
  const QDir Dir(AFolder);
  // An empty name returns nothing instead of listing the working directory that an empty QDir
  // stands for.
  if (AFolder.isEmpty() || !Dir.exists())
    return Out;
  const QDir::SortFlags Sort = QDir::Name | QDir::IgnoreCase;
  for (const QFileInfo &F : Dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, Sort))
    if (!F.fileName().startsWith(QLatin1Char('.')))
      Out.append({F.fileName(), oekFolder, F.absoluteFilePath()});
  const QString Extension = bfwOpenDBExtension(AType);
  for (const QFileInfo &F : Dir.entryInfoList(QDir::Files | QDir::Hidden, Sort))
    if (F.suffix().compare(Extension, Qt::CaseInsensitive) == 0)
      Out.append({F.completeBaseName(), oekFile, F.absoluteFilePath()});
  return Out;
}

QList<TbfwOpenDBEntry> bfwServerDatabases(TbfwXMLDoc &AAnswer, const QString &AServerURI)
{
  QList<TbfwOpenDBEntry> Out;
  const TXMLNode Databases = AAnswer.RootNode().SelectSingleNode(QStringLiteral("databases"));
  if (!Databases)
    return Out;
  for (const TXMLNode &D : Databases.ChildElements()) {
    const TXMLNode Description = D.FirstChildElement(QStringLiteral("description"));
    if (!Description)
      continue;
    const QString Name = Description.Text();
    Out.append({Name, oekServerDatabase, AServerURI + QLatin1Char('/') + Name});
  }
  return Out;
}

QStringList bfwFolderAndParents(const QString &AFolder)
{
  QStringList Out;
  // cleanPath removes "." and ".." steps, so "/home/u/../u/db" gives "/home/u/db", "/home/u",
  // "/home", "/".
  QDir Dir(QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath()));
  for (;;) {
    Out << Dir.absolutePath();
    // The loop also ends when cdUp fails, which happens when the parent does not exist.
    if (Dir.isRoot() || !Dir.cdUp())
      break;
  }
  return Out;
}

void bfwLoadKnownServers(TbfwConnectionResources &AServers)
{
  AServers.SetSortMode(crsmURI);
  AServers.LoadFromString(bfwApplication().Options().RegistryCurrent()->GetOption(4, 3)->AsString());
}

void bfwSaveKnownServers(const TbfwConnectionResources &AServers)
{
  bfwApplication().Options().RegistryCurrent()->GetOption(4, 3)->SetAsString(AServers.SaveToString());
}

QString bfwServerURIFromInput(const QString &AText)
{
  QString Text = AText.trimmed();
  const QLatin1String Prefix("server://");
  if (Text.startsWith(Prefix, Qt::CaseInsensitive))
    Text = Text.mid(Prefix.size());
  return Prefix + Text;
}
