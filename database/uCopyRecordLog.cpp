#include "database/uCopyRecordLog.h"

TCopyRecordLog::TCopyRecordLog(const QString &AKeyFieldname) : FKeyFieldname(AKeyFieldname) {}

void TCopyRecordLog::RegisterKey(const QString &AOldKey, const QString &ANewKey)
{
  if (AOldKey.isEmpty())
    return;
  FKeyList.insert(AOldKey.toCaseFolded(), ANewKey);
}

void TCopyRecordLog::RegisterKeys(const std::vector<std::pair<qint64, qint64>> &AKeys)
{
  FKeyList.reserve(FKeyList.size() + qsizetype(AKeys.size()));
  // Digits have no case: the texts are their own folded form.
  for (const auto &[Old, New] : AKeys)
    FKeyList.insert(QString::number(Old), QString::number(New));
}

QString TCopyRecordLog::GetNewKey(const QString &AOldKey) const
{
  if (FKeyList.isEmpty())
    return QString();
  return FKeyList.value(AOldKey.toCaseFolded());
}

void TCopyRecordLog::RegisterForeignKey(const QString &AForeignKeyFieldname, TCopyRecordLog *AList)
{
  FForeignKeyList.emplace_back(AForeignKeyFieldname, AList);
}

TCopyRecordLog *TCopyRecordLog::ForeignKeyList(const QString &AForeignKeyFieldname) const
{
  for (const auto &[Name, Log] : FForeignKeyList)
    if (Name.compare(AForeignKeyFieldname, Qt::CaseInsensitive) == 0)
      return Log;
  return nullptr;
}

bool TCopyRecordLog::IsForeignKeyListAvailable(const QString &AForeignKeyFieldname) const
{
  for (const auto &Entry : FForeignKeyList)
    if (Entry.first.compare(AForeignKeyFieldname, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString TCopyRecordLog::GetForeignKeyValue(const QString &AForeignKeyFieldname, const QString &AOldKeyID) const
{
  const TCopyRecordLog *Log = ForeignKeyList(AForeignKeyFieldname);
  return Log ? Log->GetNewKey(AOldKeyID) : QString();
}
