#include "database/uCopyRecordLog.h"

TCopyRecordLog::TCopyRecordLog(const QString &AKeyFieldname) : FKeyFieldname(AKeyFieldname) {}

namespace {

// The number a key text stands for when it is written as the log writes
// numbers (no sign "+", no leading zeros or blanks): only then does it name
// the same entry as that number.
bool NumberKey(const QString &AText, qint64 &AValue)
{
  bool Ok = false;
  AValue = AText.toLongLong(&Ok);
  return Ok && QString::number(AValue) == AText;
}

} // namespace

void TCopyRecordLog::RegisterKey(const QString &AOldKey, const QString &ANewKey)
{
  if (AOldKey.isEmpty())
    return;
  // One entry per key: a later registration replaces a numeric one.
  if (qint64 Old = 0; !FNumberKeys.isEmpty() && NumberKey(AOldKey, Old))
    FNumberKeys.remove(Old);
  FKeyList.insert(AOldKey.toCaseFolded(), ANewKey);
}

void TCopyRecordLog::RegisterKeys(const std::vector<std::pair<qint64, qint64>> &AKeys)
{
  // Kept as numbers: a set-wise copy logs a room book's hundred thousand
  // keys, which as texts would cost two strings each.
  FNumberKeys.reserve(FNumberKeys.size() + qsizetype(AKeys.size()));
  for (const auto &[Old, New] : AKeys) {
    if (!FKeyList.isEmpty())
      FKeyList.remove(QString::number(Old));
    FNumberKeys.insert(Old, New);
  }
}

QString TCopyRecordLog::GetNewKey(const QString &AOldKey) const
{
  if (!FKeyList.isEmpty())
    if (const auto It = FKeyList.constFind(AOldKey.toCaseFolded()); It != FKeyList.cend())
      return *It;
  if (qint64 Old = 0; !FNumberKeys.isEmpty() && NumberKey(AOldKey, Old))
    if (const auto It = FNumberKeys.constFind(Old); It != FNumberKeys.cend())
      return QString::number(*It);
  return QString();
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
