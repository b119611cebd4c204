/*
 * Reads an XML manifest of folders and reports into TItem records, checking each element, and
 * writes them as rows of table tItem into a new SQLite file. Build drives the steps in order:
 * ReadManifest runs first, so a bad manifest fails before any file is created. Next, a temporary
 * file is made beside the output, and WriteStore fills it in one transaction. A rename then puts
 * it in place of the output. The helpers throw EManifest with a German message that names the
 * manifest line; Build catches these and the database layer's Exception, keeps the message in
 * FLastError and deletes the temporary file.
 */
#include "documents/ubfwReportStoreBuilder.h"

#include "documents/ubfwReportDatabase.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/sql/sqlSQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QVariantList>
#include <cstdio>

namespace {

// One manifest element; ID is its position among all elements, and Parent keeps a GUID that is
// turned into an ID only when writing.
struct TItem
{
  int ID = 0;
  QString GID;
  QString Name;
  QString Parent; // GID of the folder
  bool IsFolder = false;
  int Type = 0;
  int State = 0;
  int Visible = 0;
  int Tags[3] = {0, 0, 0};
  QString Definition;
  QByteArray Template;
  // Source line of the element, quoted in every error message.
  int Line = 0;
};

class EManifest
{
public:
  explicit EManifest(const QString &AMessage) : Message(AMessage) {}
  QString Message;
};

// A missing attribute yields ADefault; a present one must be an integer after trimming, so state="
// 2 " gives 2 while "" or "2x" throws.
int IntAttribute(const TXMLNode &ANode, const char *AName, int ADefault, int ALine)
{
  const QString name = QString::fromLatin1(AName);
  if (!ANode.HasAttribute(name))
    return ADefault;
  bool ok = false;
  const int v = ANode.Attribute(name).trimmed().toInt(&ok);
  if (!ok)
    throw EManifest(QStringLiteral("Zeile %1: \"%2\" ist keine Zahl.").arg(ALine).arg(name));
  return v;
}

QByteArray ReadTemplate(const QDir &ABase, const QString &AName, int ALine)
{
  const QString path = QDir::cleanPath(ABase.absoluteFilePath(AName));
  // The cleaned absolute path must start with the manifest folder plus a slash, so "../x.rtf" or
  // "sub/../../x.rtf" is refused, as are absolute names and an empty name.
  if (AName.isEmpty() || QDir::isAbsolutePath(AName) || !path.startsWith(ABase.absolutePath() + QLatin1Char('/')))
    throw EManifest(QStringLiteral("Zeile %1: Die Vorlage \"%2\" liegt nicht im Ordner der Liste.").arg(ALine).arg(AName));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw EManifest(QStringLiteral("Zeile %1: Die Vorlage \"%2\" fehlt.").arg(ALine).arg(AName));
  return f.readAll();
}

QList<TItem> ReadManifest(const QString &AManifest)
{
  TbfwXMLDoc doc(QStringLiteral("store"));
  if (!QFileInfo::exists(AManifest))
    throw EManifest(QStringLiteral("Die Liste \"%1\" fehlt.").arg(AManifest));
  if (!doc.LoadFromFile(AManifest))
    throw EManifest(QStringLiteral("Die Liste ist kein gültiges XML: %1").arg(doc.LastParseError()));
  const QDir base = QFileInfo(AManifest).absoluteDir();
  QList<TItem> items;
  // Only folders go in here, so a parent or folder attribute that names a report fails the check
  // after the loop; gids maps each GUID to its line for the duplicate message.
  QHash<QString, int> folders;
  QHash<QString, int> gids;
  for (const TXMLNode &e : doc.RootNode().ChildElements()) {
    TItem it;
    it.Line = int(xmlGetLineNo(e.Handle()));
    const QString tag = e.NodeName();
    if (tag != QLatin1String("folder") && tag != QLatin1String("report"))
      throw EManifest(QStringLiteral("Zeile %1: unbekanntes Element \"%2\".").arg(it.Line).arg(tag));
    it.IsFolder = tag == QLatin1String("folder");
    // The size before appending gives IDs 0, 1, 2, ... in manifest order, counting folders and
    // reports together.
    it.ID = int(items.size());
    it.GID = e.Attribute(QStringLiteral("gid"));
    if (!IsGUIDString(it.GID))
      throw EManifest(QStringLiteral("Zeile %1: \"%2\" ist keine GUID in Grossbuchstaben.").arg(it.Line).arg(it.GID));
    if (gids.contains(it.GID))
      throw EManifest(QStringLiteral("Zeile %1: Die GUID %2 steht schon in Zeile %3.")
                          .arg(it.Line)
                          .arg(it.GID)
                          .arg(gids.value(it.GID)));
    gids.insert(it.GID, it.Line);
    it.Name = e.Attribute(QStringLiteral("name"));
    if (it.Name.isEmpty() || it.Name.size() > 100)
      throw EManifest(QStringLiteral("Zeile %1: Der Name fehlt oder ist länger als 100 Zeichen.").arg(it.Line));
    // Folders name their parent with "parent", reports with "folder"; either way it lands in
    // Parent, and an empty one makes the item top-level.
    it.Parent = e.Attribute(it.IsFolder ? QStringLiteral("parent") : QStringLiteral("folder"));
    it.Type = IntAttribute(e, "type", it.IsFolder ? ritFolder : ritReport, it.Line);
    it.State = IntAttribute(e, "state", 0, it.Line);
    it.Visible = IntAttribute(e, "visible", 0, it.Line);
    for (int t = 0; t < 3; ++t)
      it.Tags[t] = IntAttribute(e, QStringLiteral("tag%1").arg(t + 1).toLatin1().constData(), 0, it.Line);
    if (!it.IsFolder) {
      const TXMLNode def = e.FirstChildElement(QStringLiteral("definition"));
      // Only the first child element of definition is kept, as XML text; without one Definition
      // stays empty and is stored as NULL.
      if (def && def.FirstChildElement())
        it.Definition = def.FirstChildElement().XML();
      it.Template = ReadTemplate(base, e.Attribute(QStringLiteral("template")), it.Line);
    } else {
      folders.insert(it.GID, it.ID);
    }
    items << it;
  }
  // Parents are checked in a second pass, so an item may name a folder that appears later in the
  // manifest.
  for (const TItem &it : items)
    if (!it.Parent.isEmpty() && !folders.contains(it.Parent))
      throw EManifest(QStringLiteral("Zeile %1: Der Ordner %2 ist nicht bekannt.").arg(it.Line).arg(it.Parent));
  return items;
}

void WriteStore(const QString &AFile, const QList<TItem> &AItems)
{
  QHash<QString, int> ids;
  for (const TItem &it : AItems)
    ids.insert(it.GID, it.ID);
  TSQLiteConnection db;
  if (!db.Open(AFile, sofReadWrite))
    throw EManifest(db.LastErrorMsg());
  TSQLiteTransaction t(db);
  db.ExecuteOrRaise(TbfwReportDatabase::CreateTableSQL());
  auto q = db.Prepare(QStringLiteral(
      "INSERT INTO tItem (itemID, itemFkParent, itemGID, itemName, itemXML, itemReport, itemType, itemState, "
      "itemVisible, itemTag1, itemTag2, itemTag3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  for (const TItem &it : AItems) {
    q->Reset();
    // Top-level items get parent -1, and folders get a NULL template.
    q->BindAll({it.ID, it.Parent.isEmpty() ? -1 : ids.value(it.Parent),
                it.GID, it.Name,
                it.Definition.isEmpty() ? QVariant() : QVariant(it.Definition),
                it.IsFolder ? QVariant() : QVariant(it.Template), it.Type, it.State, it.Visible, it.Tags[0],
                it.Tags[1], it.Tags[2]});
    q->Execute();
  }
  // Releases the prepared statement before commit and close, so no statement is still open on the
  // connection.
  q.reset();
  t.Commit();
  db.Close();
}

} // namespace

bool TbfwReportStoreBuilder::Build(const QString &AManifest, const QString &AOut)
{
  FLastError.clear();
  QString temp;
  try {
    const QList<TItem> items = ReadManifest(AManifest);
    const QFileInfo out(AOut);
    QDir().mkpath(out.absolutePath());
    // The hidden temporary file sits in the output's folder, so the rename below stays on one file
    // system; QTemporaryFile fills in the XXXXXX.
    QTemporaryFile tf(out.absolutePath() + QStringLiteral("/.") + out.fileName() + QStringLiteral(".XXXXXX"));
    // Kept after tf is destroyed so it can be renamed; on failure it is removed explicitly at the
    // end.
    tf.setAutoRemove(false);
    if (!tf.open())
      throw EManifest(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden.").arg(tf.fileTemplate()));
    temp = tf.fileName();
    // Closed so that SQLite opens the file by name.
    tf.close();
    WriteStore(temp, items);
    // QTemporaryFile creates the file readable by the owner only; the store is made readable by
    // group and others.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // std::rename replaces an existing AOut in one step, whereas QFile::rename refuses an existing
    // target.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(out.absoluteFilePath()).constData()) != 0)
      throw EManifest(QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden.").arg(AOut));
    return true;
  } catch (const EManifest &e) {
    FLastError = e.Message;
  } catch (const Exception &e) {
    FLastError = e.Message();
  }
  // temp is still empty when the failure came before the temporary file existed.
  if (!temp.isEmpty())
    QFile::remove(temp);
  return false;
}
