#pragma once
// TRegistry: the Windows registry's typed value store, kept as one file per
// root. The per-user root lives under the XDG config folder; the machine root
// is read from the XDG config dirs (/etc/xdg) and is read-only. Key paths use
// "\" and, like value names, are compared without regard to case. Every write
// re-reads the file under an exclusive lock and replaces it atomically, since
// two programs share it.
#include "platform/rtl/rtlSysUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum TRegistryRoot { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class ERegistryException : public Exception
{
public:
  using Exception::Exception;
};

class TRegistry
{
public:
  explicit TRegistry(TRegistryRoot ARoot = HKEY_CURRENT_USER);
  virtual ~TRegistry();

  TRegistryRoot RootKey() const { return FRoot; }
  void SetRootKey(TRegistryRoot ARoot);

  // Opens a key; a path starting with "\" is absolute, otherwise relative to
  // the open key. False when the key is missing and ACanCreate is false, or
  // when creating is not allowed (machine root).
  bool OpenKey(const QString &AKey, bool ACanCreate);
  bool OpenKeyReadOnly(const QString &AKey);
  void CloseKey();
  // The open key's path without a leading "\"; empty when none is open.
  QString CurrentPath() const { return FCurrentPath; }
  bool HasCurrentKey() const { return FHasKey; }

  bool KeyExists(const QString &AKey) const;
  bool DeleteKey(const QString &AKey);
  QStringList GetKeyNames() const;
  QStringList GetValueNames() const;

  bool ValueExists(const QString &AName) const;
  TRegDataType GetDataType(const QString &AName) const;
  // Size in bytes as Windows reports it; -1 when the value is missing.
  int GetDataSize(const QString &AName) const;
  bool DeleteValue(const QString &AName);

  // Readers raise ERegistryException when the value has another type; a
  // missing value gives "" or empty bytes (ReadInteger, ReadBool and
  // ReadFloat raise). ReadFloat wants a binary value of exactly 8 bytes.
  QString ReadString(const QString &AName) const;
  int ReadInteger(const QString &AName) const;
  bool ReadBool(const QString &AName) const;
  QByteArray ReadBinaryData(const QString &AName) const;
  double ReadFloat(const QString &AName) const;

  // Writers raise ERegistryException when no key is open or the root is
  // read-only or the file cannot be written.
  void WriteString(const QString &AName, const QString &AValue);
  void WriteExpandString(const QString &AName, const QString &AValue);
  void WriteInteger(const QString &AName, int AValue);
  void WriteBool(const QString &AName, bool AValue);
  void WriteBinaryData(const QString &AName, const QByteArray &AValue);
  void WriteFloat(const QString &AName, double AValue);

  // The file that holds a root (for tests and diagnostics).
  static QString RootFileName(TRegistryRoot ARoot);
  // True when no one but root can have written the file that holds ARoot:
  // a regular file of root that no one else may write, in folders of root
  // that no one else may write (a folder with the sticky bit, as /tmp,
  // excepted) all the way up. A program running as root reads values that
  // decide what it trusts only from such a file: with "sudo -E" the
  // per-user root is the calling user's file.
  static bool OnlyRootCanWrite(TRegistryRoot ARoot);

private:
  struct TValue;
  bool ReadValue(const QString &AName, TValue &AValue) const;
  void WriteValue(const QString &AName, const TValue &AValue);

  TRegistryRoot FRoot;
  QString FCurrentPath;
  bool FHasKey = false;
  bool FReadOnly = false;
};
