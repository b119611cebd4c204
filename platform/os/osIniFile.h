#pragma once
// TIniFile: an INI file read and written the way the Windows profile
// functions do it. Section and key names compare without regard to case;
// names and values are trimmed, and one pair of enclosing quotes is dropped
// from a value on reading; lines starting with ";" are comments. Every call
// reads the file anew and every write goes to the file at once (atomically,
// under a lock on its folder). The file is read as UTF-8 when it is valid
// UTF-8, else as Windows-1252; it is written as UTF-8 with its line endings
// kept (LF for a new file). A missing file reads as empty.
#include "platform/rtl/rtlSysUtils.h"

#include <QString>
#include <QStringList>

class EIniFileException : public Exception
{
public:
  using Exception::Exception;
};

class TIniFile
{
public:
  explicit TIniFile(const QString &AFileName);

  QString FileName() const { return FFileName; }

  // ADefault only when the key is missing; an empty value reads as "".
  QString ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const;
  // Decimal or hexadecimal ("0x"/"$"); ADefault when missing or no number.
  int ReadInteger(const QString &ASection, const QString &AIdent, int ADefault) const;
  bool ReadBool(const QString &ASection, const QString &AIdent, bool ADefault) const;

  // Raise EIniFileException when the file cannot be written or a name or
  // value could not be read back as written (line breaks, "=" in a key,
  // "]" in a section name, an empty key).
  void WriteString(const QString &ASection, const QString &AIdent, const QString &AValue);
  void WriteInteger(const QString &ASection, const QString &AIdent, int AValue);
  void WriteBool(const QString &ASection, const QString &AIdent, bool AValue);

  // A section without keys does not exist, as with the profile functions.
  bool SectionExists(const QString &ASection) const;
  bool ValueExists(const QString &ASection, const QString &AIdent) const;
  // Key names of the section in file order.
  QStringList ReadSection(const QString &ASection) const;
  QStringList ReadSections() const;
  // "name=value" lines of the section.
  QStringList ReadSectionValues(const QString &ASection) const;

  void EraseSection(const QString &ASection);
  void DeleteKey(const QString &ASection, const QString &AIdent);
  // Writes are immediate; nothing to flush.
  void UpdateFile() {}

private:
  struct TContent;
  TContent Load(bool AForWrite) const;
  void Save(const TContent &AContent) const;
  template <typename F> void Modify(F AChange);

  QString FFileName;
};
