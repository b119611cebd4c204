/*
 * Emulates a registry of keys and typed values on two JSON hive files: a per-user one that may be
 * written, and a machine one in the system config folders that is only read. TRegistry keeps only
 * the root, the open key path and a read-only flag. Every read loads the hive again through
 * ReadHive, so it sees what other processes wrote. Every write goes through ModifyHive, which
 * locks, reloads, applies one change and replaces the file whole. Keys are flat map entries named
 * by their full path; names match without regard to case but keep their stored spelling.
 */
#include "platform/os/osRegistry.h"

#include "platform/os/osFileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>

// Hive file layout (JSON, readable and editable by hand):
//   { "format": "tralo-registry", "version": 1,
//     "keys": { "Software\\Vendor\\App": { "Name": { "type": "string", "data": "..." } } } }
// Types: "string", "expand", "dword" (unsigned 32-bit number) and "binary"
// (base64). Every key path is listed, its ancestors included, so empty keys
// survive.

struct TRegistry::TValue
{
  // Type decides which field carries the data: Text for rdString and rdExpandString, Dword for
  // rdInteger, Bytes for rdBinary; rdUnknown carries none.
  TRegDataType Type = rdUnknown;
  QString Text;
  quint32 Dword = 0;
  QByteArray Bytes;
};

namespace {

// Limit on hive size, checked both against the file size and against the bytes actually read.
constexpr qint64 kMaxHiveSize = 64 * 1024 * 1024;
const QLatin1String kFormat("tralo-registry");

QString UserHiveFile()
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1String("/tralo/registry-user.json");
}

QString MachineHiveFile()
{
  // The user's own config folder comes first in the list; the machine root
  // must come from the system folders only.
  const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  dirs.removeAll(user);
  for (const QString &d : dirs) {
    const QString f = d + QLatin1String("/tralo/registry-machine.json");
    if (QFileInfo(f).isFile())
      return f;
  }
  // When no machine hive exists yet, the name falls back to the first system folder, or to
  // /etc/xdg when the list has none.
  return (dirs.isEmpty() ? QStringLiteral("/etc/xdg") : dirs.first()) +
         QLatin1String("/tralo/registry-machine.json");
}

QStringList SplitPath(const QString &APath)
{
  // Leading and doubled backslashes vanish, so "\A\\B" and "A\B" both give the parts A and B.
  return APath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool SamePath(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// The stored spelling of a name (key path or value name), if present.
std::optional<QString> FindName(const QJsonObject &AObject, const QString &AName)
{
  // An exact match comes first; otherwise the first key that matches without regard to case is
  // taken in iteration order.
  if (AObject.contains(AName))
    return AName;
  for (auto it = AObject.begin(); it != AObject.end(); ++it)
    if (SamePath(it.key(), AName))
      return it.key();
  return std::nullopt;
}

std::optional<QString> FindKey(const QJsonObject &AKeys, const QString &APath)
{
  if (APath.isEmpty())
    return QString(); // the root always exists
  return FindName(AKeys, APath);
}

enum class THiveState { Missing, Ok, Damaged };

// Reads a hive; a file that cannot be read or is not a hive gives Damaged and
// an empty key map.
THiveState LoadHive(const QString &AFile, QJsonObject &AKeys, QString *AReason = nullptr)
{
  // Cleared first, so every failure path leaves the caller an empty key map.
  AKeys = QJsonObject();
  QFile f(AFile);
  if (!f.exists())
    return THiveState::Missing;
  if (!f.open(QIODevice::ReadOnly)) {
    if (AReason)
      *AReason = f.errorString();
    return THiveState::Damaged;
  }
  if (f.size() > kMaxHiveSize) {
    if (AReason)
      *AReason = QStringLiteral("file too large");
    return THiveState::Damaged;
  }
  // Taking the minimum bounds the allocation; the extra byte lets the next check catch a file that
  // grew past the limit after size() was read.
  const QByteArray data = f.read(std::min(f.size(), kMaxHiveSize) + 1); // read(n) allocates n bytes at once
  if (data.size() > kMaxHiveSize) {
    if (AReason)
      *AReason = QStringLiteral("file too large");
    return THiveState::Damaged;
  }
  // A file holding only whitespace counts as an empty hive, not a damaged one.
  if (data.trimmed().isEmpty())
    return THiveState::Ok; // an empty file is an empty hive
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
  // Both the format tag and a "keys" object are required; "version" is not checked.
  if (err.error != QJsonParseError::NoError || !doc.isObject() ||
      doc.object().value(QLatin1String("format")).toString() != kFormat ||
      !doc.object().value(QLatin1String("keys")).isObject()) {
    if (AReason)
      *AReason = err.error != QJsonParseError::NoError ? err.errorString()
                                                         : QStringLiteral("not a registry file");
    return THiveState::Damaged;
  }
  AKeys = doc.object().value(QLatin1String("keys")).toObject();
  return THiveState::Ok;
}

QJsonObject ReadHive(const QString &AFile)
{
  QJsonObject keys;
  QString reason;
  // Only Damaged is logged; a missing hive is silently empty.
  if (LoadHive(AFile, keys, &reason) == THiveState::Damaged)
    qWarning("registry file %s cannot be read (%s); it is taken as empty",
             qPrintable(AFile), qPrintable(reason));
  return keys;
}

// Moves a damaged hive aside so the next write does not destroy what may
// still be recovered by hand.
void MoveAside(const QString &AFile, const QString &AReason)
{
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString target = AFile + QLatin1String(".damaged-") + stamp;
  for (int n = 1; QFileInfo::exists(target); ++n)
    target = AFile + QLatin1String(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
  if (QFile::rename(AFile, target))
    qWarning("registry file %s was damaged (%s) and has been moved to %s", qPrintable(AFile),
             qPrintable(AReason), qPrintable(target));
  else
    throw ERegistryException(
        QStringLiteral("Die Registrierungsdatei %1 ist beschädigt und kann nicht beiseitegelegt werden.")
            .arg(AFile));
}

void EnsureKey(QJsonObject &AKeys, const QString &APath)
{
  // Walks each ancestor prefix and reuses the stored spelling of the ones that exist. Example:
  // with "a" stored, "A\B\C" adds "a\B" and "a\B\C".
  const QStringList parts = SplitPath(APath);
  QString path;
  for (const QString &part : parts) {
    const QString wanted = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
    const auto found = FindKey(AKeys, wanted);
    if (!found) {
      AKeys.insert(wanted, QJsonObject());
      path = wanted;
    } else {
      path = *found;
    }
  }
}

// Runs AChange on the current content of the user hive under an exclusive
// lock and replaces the file atomically when AChange returns true.
template <typename F> bool ModifyHive(const QString &AFile, F AChange)
{
  const QFileInfo info(AFile);
  if (!QDir().mkpath(info.absolutePath()))
    throw ERegistryException(
        QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(info.absolutePath()));
  TFileLock lock;
  // The lock sits on a separate ".lock" file because the hive itself is replaced by a rename on
  // commit. LOCK_EX without LOCK_NB waits for other writers.
  if (!lock.Lock(AFile + QLatin1String(".lock"), LOCK_EX, true))
    throw ERegistryException(QStringLiteral("Die Registrierungsdatei %1 kann nicht gesperrt werden.").arg(AFile));
  QJsonObject keys;
  QString reason;
  // Loading again under the lock keeps whatever another process wrote since this one last read.
  if (LoadHive(AFile, keys, &reason) == THiveState::Damaged)
    MoveAside(AFile, reason);
  // A change that returns false writes nothing and is reported as false.
  if (!AChange(keys))
    return false;
  // The root object is built new, so any top-level field of the old file other than these three is
  // dropped.
  QJsonObject root;
  root.insert(QLatin1String("format"), kFormat);
  root.insert(QLatin1String("version"), 1);
  root.insert(QLatin1String("keys"), keys);
  // QSaveFile writes to a temporary file and renames it on commit, so readers see either the whole
  // old hive or the whole new one.
  QSaveFile out(AFile);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !out.commit())
    throw ERegistryException(
        QStringLiteral("Die Registrierungsdatei %1 kann nicht geschrieben werden.").arg(AFile));
  return true;
}

QString JoinPath(const QString &ABase, const QString &ARel)
{
  QStringList parts = SplitPath(ABase);
  parts += SplitPath(ARel);
  return parts.join(QLatin1Char('\\'));
}

} // namespace

TRegistry::TRegistry(TRegistryRoot ARoot) : FRoot(ARoot) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(TRegistryRoot ARoot)
{
  CloseKey();
  FRoot = ARoot;
}

bool TRegistry::OnlyRootCanWrite(TRegistryRoot ARoot)
{
  // An empty canonical path means the hive does not exist, and then false is returned.
  QString path = QFileInfo(RootFileName(ARoot)).canonicalFilePath();
  if (path.isEmpty())
    return false;
  struct stat st;
  // The hive must be a regular file owned by root that neither its group nor others may write.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 ||
      (st.st_mode & (S_IWGRP | S_IWOTH)))
    return false;
  // The canonical path has no links left; each folder above must be root's.
  while (path != QLatin1String("/")) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    // Each folder up to "/" must be root's and not writable by group or others unless it is
    // sticky. Example: /etc/xdg/tralo/registry-machine.json checks /etc/xdg/tralo, /etc/xdg, /etc
    // and /.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
        ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)))
      return false;
  }
  return true;
}

QString TRegistry::RootFileName(TRegistryRoot ARoot)
{
  // Every root other than HKEY_LOCAL_MACHINE uses the user hive.
  return ARoot == HKEY_LOCAL_MACHINE ? MachineHiveFile() : UserHiveFile();
}

namespace {
// A path starting with "\" is absolute; others are relative to the open key.
QString ResolvePath(const QString &AKey, bool AHasKey, const QString &ACurrent)
{
  // Without an open key, even a relative path is taken from the root.
  if (AKey.startsWith(QLatin1Char('\\')) || !AHasKey)
    return JoinPath(QString(), AKey);
  return JoinPath(ACurrent, AKey);
}
} // namespace

bool TRegistry::OpenKey(const QString &AKey, bool ACanCreate)
{
  const QString path = ResolvePath(AKey, FHasKey, FCurrentPath);
  const QString file = RootFileName(FRoot);
  auto found = FindKey(ReadHive(file), path);
  if (!found) {
    // Keys are never created in the machine hive.
    if (!ACanCreate || FRoot == HKEY_LOCAL_MACHINE)
      return false;
    try {
      ModifyHive(file, [&](QJsonObject &AKeys) {
        EnsureKey(AKeys, path);
        // Picks up the stored spelling, which may differ in case from the path asked for.
        found = FindKey(AKeys, path);
        return true;
      });
    } catch (const ERegistryException &e) {
      qWarning("%s", e.what());
      return false;
    }
  }
  if (!found)
    return false;
  FCurrentPath = *found;
  FHasKey = true;
  // A key in the machine hive is always opened read-only, whatever was asked.
  FReadOnly = FRoot == HKEY_LOCAL_MACHINE;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &AKey)
{
  const QString path = ResolvePath(AKey, FHasKey, FCurrentPath);
  const auto found = FindKey(ReadHive(RootFileName(FRoot)), path);
  if (!found)
    return false;
  FCurrentPath = *found;
  FHasKey = true;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey()
{
  FCurrentPath.clear();
  FHasKey = false;
  FReadOnly = false;
}

bool TRegistry::KeyExists(const QString &AKey) const
{
  const QString path = ResolvePath(AKey, FHasKey, FCurrentPath);
  return FindKey(ReadHive(RootFileName(FRoot)), path).has_value();
}

bool TRegistry::DeleteKey(const QString &AKey)
{
  const QString path = ResolvePath(AKey, FHasKey, FCurrentPath);
  // The root itself cannot be deleted.
  if (path.isEmpty() || FRoot == HKEY_LOCAL_MACHINE)
    return false;
  try {
    return ModifyHive(RootFileName(FRoot), [&](QJsonObject &AKeys) {
      // The trailing backslash keeps "A\B" from also removing a sibling such as "A\BC"; false when
      // nothing matched, so the file is left untouched.
      const QString prefix = path + QLatin1Char('\\');
      bool any = false;
      for (auto it = AKeys.begin(); it != AKeys.end();) {
        if (SamePath(it.key(), path) || it.key().startsWith(prefix, Qt::CaseInsensitive)) {
          it = AKeys.erase(it);
          any = true;
        } else {
          ++it;
        }
      }
      return any;
    });
  } catch (const ERegistryException &e) {
    qWarning("%s", e.what());
    return false;
  }
}

QStringList TRegistry::GetKeyNames() const
{
  const QJsonObject keys = ReadHive(RootFileName(FRoot));
  // Children are the first path segment after the open key. A child listed only through deeper
  // keys is still found, and names differing only in case appear once.
  const QString prefix = FCurrentPath.isEmpty() ? QString() : FCurrentPath + QLatin1Char('\\');
  QStringList result;
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (!it.key().startsWith(prefix, Qt::CaseInsensitive) || it.key().size() == prefix.size())
      continue;
    const QString child = it.key().mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
    if (!child.isEmpty() && !result.contains(child, Qt::CaseInsensitive))
      result << child;
  }
  return result;
}

QStringList TRegistry::GetValueNames() const
{
  const QJsonObject keys = ReadHive(RootFileName(FRoot));
  const auto key = FindKey(keys, FCurrentPath);
  if (!key)
    return {};
  return keys.value(*key).toObject().keys();
}

bool TRegistry::ReadValue(const QString &AName, TValue &AValue) const
{
  // Reset first, so on false the caller never sees a value left over from an earlier read.
  AValue = TValue();
  const QJsonObject keys = ReadHive(RootFileName(FRoot));
  const auto key = FindKey(keys, FCurrentPath);
  if (!key)
    return false;
  const QJsonObject values = keys.value(*key).toObject();
  const auto name = FindName(values, AName);
  if (!name || !values.value(*name).isObject())
    return false;
  const QJsonObject entry = values.value(*name).toObject();
  const QString type = entry.value(QLatin1String("type")).toString();
  const QJsonValue data = entry.value(QLatin1String("data"));
  if (type == QLatin1String("string") || type == QLatin1String("expand")) {
    AValue.Type = type == QLatin1String("string") ? rdString : rdExpandString;
    AValue.Text = data.toString();
  } else if (type == QLatin1String("dword")) {
    // Accepts whole numbers from -2147483648 to 4294967295; -1 becomes 0xFFFFFFFF, while 1.5 or a
    // string makes the value count as absent.
    const double d = data.toDouble(-1.0);
    // Signed values written by hand are taken as their 32-bit pattern.
    if (!data.isDouble() || d != std::floor(d) || d < -2147483648.0 || d > 4294967295.0)
      return false;
    AValue.Type = rdInteger;
    AValue.Dword = d < 0 ? quint32(qint32(qint64(d))) : quint32(qint64(d));
  } else if (type == QLatin1String("binary")) {
    // Invalid base64 makes the value count as absent instead of giving partial bytes.
    const auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
      return false;
    AValue.Type = rdBinary;
    AValue.Bytes = *decoded;
  } else {
    // A value of an unknown type still exists; it carries no data.
    AValue.Type = rdUnknown;
  }
  return true;
}

bool TRegistry::ValueExists(const QString &AName) const
{
  TValue v;
  return ReadValue(AName, v);
}

TRegDataType TRegistry::GetDataType(const QString &AName) const
{
  TValue v;
  return ReadValue(AName, v) ? v.Type : rdUnknown;
}

int TRegistry::GetDataSize(const QString &AName) const
{
  TValue v;
  if (!ReadValue(AName, v))
    return -1;
  switch (v.Type) {
  case rdString:
  case rdExpandString:
    // Example: "ab" gives (2 + 1) * 2 = 6 bytes.
    return int((v.Text.size() + 1) * 2); // UTF-16 with its terminator
  case rdInteger:
    return 4;
  case rdBinary:
    return int(v.Bytes.size());
  default:
    return 0;
  }
}

namespace {
[[noreturn]] void RaiseType(const QString &AName)
{
  throw ERegistryException(QStringLiteral("Ungültiger Datentyp für '%1'").arg(AName));
}
[[noreturn]] void RaiseMissing(const QString &AName)
{
  throw ERegistryException(QStringLiteral("Fehler beim Lesen der Daten für '%1'").arg(AName));
}
} // namespace

QString TRegistry::ReadString(const QString &AName) const
{
  TValue v;
  // A missing string reads as empty, while ReadInteger and ReadFloat throw for a missing value.
  if (!ReadValue(AName, v))
    return QString();
  if (v.Type != rdString && v.Type != rdExpandString)
    RaiseType(AName);
  return v.Text;
}

int TRegistry::ReadInteger(const QString &AName) const
{
  TValue v;
  if (!ReadValue(AName, v))
    RaiseMissing(AName);
  if (v.Type != rdInteger)
    RaiseType(AName);
  // The 32-bit pattern is read back as signed: 4294967295 gives -1.
  return qint32(v.Dword);
}

bool TRegistry::ReadBool(const QString &AName) const { return ReadInteger(AName) != 0; }

QByteArray TRegistry::ReadBinaryData(const QString &AName) const
{
  TValue v;
  if (!ReadValue(AName, v))
    return QByteArray();
  // A value of unknown type reads as empty bytes instead of throwing.
  if (v.Type != rdBinary && v.Type != rdUnknown)
    RaiseType(AName);
  return v.Bytes;
}

double TRegistry::ReadFloat(const QString &AName) const
{
  TValue v;
  if (!ReadValue(AName, v))
    RaiseMissing(AName);
  // A float is only an 8-byte binary value holding a little-endian double, as WriteFloat stores
  // it.
  if (v.Type != rdBinary || v.Bytes.size() != int(sizeof(double)))
    RaiseType(AName);
  return std::bit_cast<double>(qFromLittleEndian<quint64>(v.Bytes.constData()));
}

void TRegistry::WriteValue(const QString &AName, const TValue &AValue)
{
  if (!FHasKey)
    throw ERegistryException(QStringLiteral("Fehler beim Setzen der Daten für '%1': kein Schlüssel geöffnet").arg(AName));
  if (FReadOnly || FRoot == HKEY_LOCAL_MACHINE)
    throw ERegistryException(QStringLiteral("Fehler beim Setzen der Daten für '%1': der Schlüssel ist schreibgeschützt").arg(AName));
  QJsonObject value;
  switch (AValue.Type) {
  case rdString:
    value.insert(QLatin1String("type"), QLatin1String("string"));
    value.insert(QLatin1String("data"), AValue.Text);
    break;
  case rdExpandString:
    value.insert(QLatin1String("type"), QLatin1String("expand"));
    value.insert(QLatin1String("data"), AValue.Text);
    break;
  case rdInteger:
    value.insert(QLatin1String("type"), QLatin1String("dword"));
    // A double holds every 32-bit value exactly; WriteInteger(-1) is stored as 4294967295.
    value.insert(QLatin1String("data"), double(AValue.Dword));
    break;
  default:
    value.insert(QLatin1String("type"), QLatin1String("binary"));
    value.insert(QLatin1String("data"), QString::fromLatin1(AValue.Bytes.toBase64()));
    break;
  }
  const QString file = RootFileName(FRoot);
  // Unlike OpenKey and DeleteValue, errors from ModifyHive reach the caller as ERegistryException.
  ModifyHive(file, [&](QJsonObject &AKeys) {
    // Another program may have deleted the key meanwhile; write it again.
    EnsureKey(AKeys, FCurrentPath);
    const QString key = FindKey(AKeys, FCurrentPath).value_or(FCurrentPath);
    QJsonObject values = AKeys.value(key).toObject();
    // An existing value keeps its stored name spelling and is replaced.
    values.insert(FindName(values, AName).value_or(AName), value);
    AKeys.insert(key, values);
    return true;
  });
}

bool TRegistry::DeleteValue(const QString &AName)
{
  if (!FHasKey || FReadOnly || FRoot == HKEY_LOCAL_MACHINE)
    return false;
  try {
    return ModifyHive(RootFileName(FRoot), [&](QJsonObject &AKeys) {
      const auto key = FindKey(AKeys, FCurrentPath);
      // Returning false here skips the write.
      if (!key)
        return false;
      QJsonObject values = AKeys.value(*key).toObject();
      const auto name = FindName(values, AName);
      if (!name)
        return false;
      values.remove(*name);
      AKeys.insert(*key, values);
      return true;
    });
  } catch (const ERegistryException &e) {
    qWarning("%s", e.what());
    return false;
  }
}

void TRegistry::WriteString(const QString &AName, const QString &AValue)
{
  TValue v;
  v.Type = rdString;
  v.Text = AValue;
  WriteValue(AName, v);
}

void TRegistry::WriteExpandString(const QString &AName, const QString &AValue)
{
  TValue v;
  v.Type = rdExpandString;
  v.Text = AValue;
  WriteValue(AName, v);
}

void TRegistry::WriteInteger(const QString &AName, int AValue)
{
  TValue v;
  v.Type = rdInteger;
  v.Dword = quint32(AValue);
  WriteValue(AName, v);
}

void TRegistry::WriteBool(const QString &AName, bool AValue) { WriteInteger(AName, AValue ? 1 : 0); }

void TRegistry::WriteBinaryData(const QString &AName, const QByteArray &AValue)
{
  TValue v;
  v.Type = rdBinary;
  v.Bytes = AValue;
  WriteValue(AName, v);
}

void TRegistry::WriteFloat(const QString &AName, double AValue)
{
  TValue v;
  v.Type = rdBinary;
  v.Bytes.resize(sizeof(double));
  // Stored little-endian on every host, matching ReadFloat.
  qToLittleEndian(std::bit_cast<quint64>(AValue), v.Bytes.data());
  WriteValue(AName, v);
}
