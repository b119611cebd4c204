#pragma once
// The memory of one table's copy: which new key each old key received, and
// the logs of the tables its foreign keys point to. Copies of dependent
// tables look their parents' new keys up here.
//
//   TCopyRecordLog Nodes("ArbeitspositionID");
//   Nodes.RegisterKey("17", "5012");
//   Nodes.GetNewKey("17");                          // "5012"; "" when unknown
//   TCopyRecordLog Additions("orzID");
//   Additions.RegisterForeignKey("orzFkArbeitsposition", &Nodes);
//   Additions.GetForeignKeyValue("orzfkarbeitsposition", "17");   // "5012"
//
// Keys are texts (a field's AsString) and compared without case, as the
// entries of a name=value list are. The sub-logs are not owned.
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

class TCopyRecordLog
{
public:
  explicit TCopyRecordLog(const QString &AKeyFieldname = QString());
  TCopyRecordLog(const TCopyRecordLog &) = delete;
  TCopyRecordLog &operator=(const TCopyRecordLog &) = delete;

  // Informational only: the key field the log was made for.
  QString KeyFieldname() const { return FKeyFieldname; }

  // Sets the new key of AOldKey, replacing an earlier one. An empty old key
  // is not recorded: no row can be found by it again.
  void RegisterKey(const QString &AOldKey, const QString &ANewKey);
  // RegisterKey for many numeric keys at once (a set-wise copy's).
  void RegisterKeys(const std::vector<std::pair<qint64, qint64>> &AKeys);
  // The new key of AOldKey; "" when it was not copied.
  QString GetNewKey(const QString &AOldKey) const;
  int Count() const { return int(FKeyList.size() + FNumberKeys.size()); }
  // The entries registered one by one: case-folded old key -> new key.
  const QHash<QString, QString> &KeyList() const { return FKeyList; }
  // The entries registered by RegisterKeys; no key is in both lists.
  const QHash<qint64, qint64> &NumberKeyList() const { return FNumberKeys; }

  // Appends the log of the table AForeignKeyFieldname points to. When a
  // field is registered twice, the first log stays the one that answers.
  void RegisterForeignKey(const QString &AForeignKeyFieldname, TCopyRecordLog *AList);
  bool IsForeignKeyListAvailable(const QString &AForeignKeyFieldname) const;
  // The new key of AOldKeyID in the log of that field; "" without a log or
  // an entry.
  QString GetForeignKeyValue(const QString &AForeignKeyFieldname, const QString &AOldKeyID) const;
  // The log of that field; null without one.
  TCopyRecordLog *ForeignKeyList(const QString &AForeignKeyFieldname) const;

private:
  QString FKeyFieldname;
  QHash<QString, QString> FKeyList; // case-folded old key -> new key
  QHash<qint64, qint64> FNumberKeys;
  std::vector<std::pair<QString, TCopyRecordLog *>> FForeignKeyList;
};
