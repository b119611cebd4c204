#pragma once
// What the open-database dialog lists, without a window: the entries of a
// folder (sub-folders, then database or template files), the databases of
// an application server's list answer, the folder box's chain of folders,
// and the known servers kept in the per-user option 4-3.
//
//   for (const TbfwOpenDBEntry &E : bfwListDatabaseFolder(Folder, oftDatabases)) ...
//   TbfwConnectionResources Servers;
//   bfwLoadKnownServers(Servers);        // sorted by URI
//   ...; bfwSaveKnownServers(Servers);
#include "framework/ubfwConnectionString.h"

#include <QList>
#include <QString>
#include <QStringList>

class TbfwXMLDoc;

// Kinds of the entries of the file list.
enum TbfwOpenDBEntryKind { oekFile = -1, oekServerDatabase = -3, oekFolder = -4 };
enum TbfwOpenDBFileType { oftDatabases = 0, oftTemplates = 1 };

struct TbfwOpenDBEntry
{
  QString Caption;
  TbfwOpenDBEntryKind Kind = oekFile;
  QString Path; // the full path, or the database's URI
};

// The file extension of a type, without the dot.
QString bfwOpenDBExtension(TbfwOpenDBFileType AType);

// Sub-folders first (not "." and "..", nor those beginning with "."), then
// the files with the type's extension in any case, captions without the
// extension; each part sorted by name without regard to case.
QList<TbfwOpenDBEntry> bfwListDatabaseFolder(const QString &AFolder, TbfwOpenDBFileType AType);

// The databases of the answer to the list request: one entry per child of
// "databases" with a "description", the URI being AServerURI + "/" + the
// description.
QList<TbfwOpenDBEntry> bfwServerDatabases(TbfwXMLDoc &AAnswer, const QString &AServerURI);

// AFolder and the folders above it, AFolder first, the root last.
QStringList bfwFolderAndParents(const QString &AFolder);

// Option 4-3 of the per-user store; the list is sorted by URI.
void bfwLoadKnownServers(TbfwConnectionResources &AServers);
void bfwSaveKnownServers(const TbfwConnectionResources &AServers);
// "server://" + AText, without a second "server://" when the user typed one.
QString bfwServerURIFromInput(const QString &AText);
