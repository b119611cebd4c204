/*
 * Implements the transfer container. Entries are rows of an in-memory key/blob table, and the XML
 * index is stored in that table under the reserved key "_index" only when saving. Saving
 * serialises the index into that entry, enciphers the whole table with the process-wide password
 * and commits it through a save file. Loading does the reverse: it resets table and index,
 * enforces the size limits, deciphers, checks every key and only then parses the index. Every
 * lookup goes through Locate, which moves the table cursor, so callers that edit, delete or read
 * fields depend on the row it leaves current.
 */
#include "uTransferFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

namespace {

const QString SIndexKey = QStringLiteral("_index");
const QString SKeyField = QStringLiteral("itemKey");
const QString SDataField = QStringLiteral("itemData");

// Reads and writes of the password lock this function-local mutex, so each one sees a whole value.
QMutex &PasswordMutex()
{
  static QMutex m;
  return m;
}

QString &PasswordSetting()
{
  static QString value = QStringLiteral("wepo7rq&mzbt/81705%9646 k(gvh2oyy09418öcü7kr&&864u)39xqzw");
  return value;
}

// The upper bound matches the width of the "itemKey" field, so every accepted key fits its column.
bool ValidKey(const QString &AKey)
{
  return !AKey.isEmpty() && AKey.size() <= TTransferFile::MaxKeyLength;
}

} // namespace

QString TransferFilePassword()
{
  QMutexLocker lock(&PasswordMutex());
  return PasswordSetting();
}

void SetTransferFilePassword(const QString &APassword)
{
  QMutexLocker lock(&PasswordMutex());
  PasswordSetting() = APassword;
}

TTransferFile::TTransferFile() : FIndex(QStringLiteral("index"))
{
  FTable.AddField(ftString, SKeyField, MaxKeyLength);
  FTable.AddField(ftBlob, SDataField, 0);
  FTable.Open();
  FIndex.RootNode();
}

// Linear scan that compares without case. On success the cursor stays on the matching row for
// Edit, Delete or Fields(1). An invalid key returns false before the cursor moves.
bool TTransferFile::Locate(const QString &AKey)
{
  if (!ValidKey(AKey))
    return false;
  for (FTable.First(); !FTable.Eof(); FTable.Next())
    if (FTable.Fields(0).AsString().compare(AKey, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool TTransferFile::SetContent(const QString &AKey, const QByteArray &AData)
{
  if (!ValidKey(AKey))
    return Fail(QStringLiteral("Ungültiger Eintragsname in der Transferdatei."));
  // Keys stay unique: an existing row, left current by Locate, is edited in place instead of
  // appended.
  if (Locate(AKey))
    FTable.Edit();
  else {
    FTable.Append();
    FTable.Fields(0).SetAsString(AKey);
  }
  FTable.Fields(1).SetAsBytes(AData);
  FTable.Post();
  return true;
}

bool TTransferFile::SetContent(const QString &AKey, QIODevice *AStream)
{
  if (!AStream || !AStream->isReadable())
    return Fail(QStringLiteral("Der Datenstrom kann nicht gelesen werden."));
  // A sequential device cannot seek, so only what remains unread of it is stored.
  if (!AStream->isSequential())
    AStream->seek(0);
  return SetContent(AKey, AStream->readAll());
}

bool TTransferFile::GetContent(const QString &AKey, QIODevice *AStream)
{
  if (!AStream || !Locate(AKey))
    return false;
  const QByteArray data = FTable.Fields(1).AsBytes();
  // A short write counts as failure.
  return AStream->write(data) == data.size();
}

QByteArray TTransferFile::GetContent(const QString &AKey)
{
  return Locate(AKey) ? FTable.Fields(1).AsBytes() : QByteArray();
}

bool TTransferFile::HasContent(const QString &AKey)
{
  return Locate(AKey);
}

void TTransferFile::FreeContent(const QString &AKey)
{
  if (Locate(AKey))
    FTable.Delete();
}

QString TTransferFile::Info(const QString &AKey)
{
  // The key is lowercased, so "Title" and "title" address the same element.
  return FIndex.PathText(QStringLiteral("info/") + AKey.toLower());
}

void TTransferFile::SetInfo(const QString &AKey, const QString &AValue)
{
  FIndex.SetPathText(QStringLiteral("info/") + AKey.toLower(), AValue);
}

bool TTransferFile::SaveToFile(const QString &AFilename)
{
  FLastError.clear();
  QBuffer index;
  index.open(QIODevice::WriteOnly);
  try {
    FIndex.SaveToStream(&index);
  } catch (const Exception &E) {
    return Fail(E.Message());
  }
  // The index travels as an ordinary entry inside the enciphered table, and it replaces any
  // earlier "_index" entry.
  SetContent(SIndexKey, index.data());
  const QByteArray bytes = TBCMemData::EncryptStream(FTable.SaveToStream(), TransferFilePassword());
  // QSaveFile writes to a temporary file and renames it on commit, so an existing file is left
  // untouched when any step fails.
  QSaveFile f(AFilename);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    return Fail(QStringLiteral("Die Transferdatei \"%1\" kann nicht geschrieben werden: %2")
                    .arg(QFileInfo(AFilename).fileName(), f.errorString()));
  return true;
}

void TTransferFile::Reset()
{
  FTable.EmptyTable();
  FIndex.NewDoc();
  FIndex.RootNode();
}

bool TTransferFile::Fail(const QString &AMessage)
{
  FLastError = AMessage;
  return false;
}

bool TTransferFile::LoadFromFile(const QString &AFilename)
{
  Reset();
  FLastError.clear();
  QFile f(AFilename);
  if (!f.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("Die Transferdatei \"%1\" kann nicht geöffnet werden: %2")
                    .arg(QFileInfo(AFilename).fileName(), f.errorString()));
  return LoadFromStream(&f);
}

bool TTransferFile::LoadFromStream(QIODevice *AStream)
{
  Reset();
  FLastError.clear();
  if (!AStream || !AStream->isReadable())
    return Fail(QStringLiteral("Der Datenstrom kann nicht gelesen werden."));
  // A size that is known up front is checked before anything is read; sequential streams are
  // checked piece by piece below.
  if (!AStream->isSequential()) {
    if (AStream->size() > MaxFileBytes)
      return Fail(QStringLiteral("Die Transferdatei ist zu gross (mehr als 1 GiB)."));
    AStream->seek(0);
  }
  // In pieces, so an endless stream stops at the limit without a huge buffer.
  QByteArray bytes;
  // Reads in 1 MiB pieces while the device still reports data by any of these three tests. An
  // empty read ends the loop.
  while (!AStream->atEnd() || AStream->bytesAvailable() > 0 || AStream->waitForReadyRead(0)) {
    const QByteArray piece = AStream->read(1 << 20);
    if (piece.isEmpty())
      break;
    bytes += piece;
    // Checked after each piece, so at most one piece beyond 1 GiB is held before failing.
    if (bytes.size() > MaxFileBytes)
      return Fail(QStringLiteral("Die Transferdatei ist zu gross (mehr als 1 GiB)."));
  }
  return LoadFromBytes(bytes);
}

bool TTransferFile::LoadFromBytes(const QByteArray &ABytes)
{
  Reset();
  FLastError.clear();
  if (ABytes.size() > MaxFileBytes)
    return Fail(QStringLiteral("Die Transferdatei ist zu gross (mehr als 1 GiB)."));
  if (!FTable.LoadFromEncryptedStream(ABytes, TransferFilePassword())) {
    // Reset again, since a failed decipher may leave the table partly filled.
    Reset();
    return Fail(FTable.LastMsg());
  }
  // A hostile file may hold keys a writer never makes: refuse it whole.
  QSet<QString> keys;
  bool ok = true;
  // Keys are lowercased before the duplicate test because Locate compares without case. For "Info"
  // followed by "info", the second could never be reached, so the check fails on it.
  for (FTable.First(); ok && !FTable.Eof(); FTable.Next()) {
    const QString key = FTable.Fields(0).AsString().toLower();
    ok = ValidKey(key) && !keys.contains(key);
    keys.insert(key);
  }
  if (!ok) {
    Reset();
    return Fail(QStringLiteral("Fehlerhafte Datei oder inkorrektes Kennwort. Datei kann nicht gelesen werden."));
  }
  // A file without "_index" loads with the empty index that Reset left.
  if (Locate(SIndexKey)) {
    const QByteArray index = FTable.Fields(1).AsBytes();
    QBuffer buffer;
    buffer.setData(index);
    buffer.open(QIODevice::ReadOnly);
    // Index data over 1 MiB is refused without being parsed.
    if (index.size() > MaxIndexBytes || !FIndex.LoadFromStream(&buffer)) {
      Reset();
      return Fail(QStringLiteral("Das Inhaltsverzeichnis der Transferdatei ist beschädigt."));
    }
    FIndex.RootNode();
  }
  return true;
}
