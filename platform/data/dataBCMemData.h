#pragma once
// TBCMemData: the in-memory table with helpers to define fields in code, to
// keep the whole table in a blob field of another dataset, and to save and
// load it as a password-protected file.
//
// Table stream ("Ver" 1.91, little-endian): field descriptors (size, type
// code, name), then per record per field the value. Encrypted file: a 32-byte
// check block (SHA-1 of the password bytes + 12 x 0xFF) and the table stream,
// both CAST-128-CBC from the same initial chaining value; no padding, so the
// file is 32 bytes longer than the stream. Files from other installations
// must open, so this layout is fixed, including the password bytes: the
// first n bytes of the UTF-16LE form of a password of n characters.
#include "dataMemTable.h"

#include <QByteArray>
#include <QString>

class TBCMemData : public TMemTable
{
public:
  TBCMemData() = default;

  // The message of the last failed load, and 0 before any load, 99999 after
  // a successful one, 1 after a failed one.
  const QString &LastMsg() const { return FMsg; }
  int LastMsgID() const { return FMsgID; }

  // Defines a field (closed table); Size counts for text fields only.
  TField &AddField(TFieldType AFieldClass, const QString &AFieldname, int ASize);
  using TMemTable::AddField;
  // Deletes the records the filter shows, record by record with events,
  // controls disabled meanwhile. Without delete or scroll handlers they go
  // in one pass (this table writes its deletes nowhere else).
  void DeleteAllRecords();

  // The table stream of all records (the filter does not count).
  QByteArray SaveToStream() const;
  // Replaces the records (and, for a table without fields, defines them)
  // from a table stream. Every count and length is checked against the
  // bytes that remain; on any damage EDatabaseError is raised and the table
  // is left as it was.
  void LoadFromStream(const QByteArray &AStream);

  // Raise "Das angegebene Feld ist kein Blob-Feld." for other fields.
  void SaveToBlobField(TField &AField);
  void LoadFromBlobField(TField &AField);

  // Empty password: the plain table stream. False when the file cannot be
  // written.
  bool SaveToEncryptedFile(const QString &AFilename, const QString &APassword);
  // False with LastMsg/LastMsgID for a wrong password, a foreign or damaged
  // file; the table is then unchanged.
  bool LoadFromEncryptedFile(const QString &AFilename, const QString &APassword);
  bool LoadFromEncryptedStream(const QByteArray &AStream, const QString &APassword);
  // Defines the fields from the descriptors of a plain table file; any
  // error leaves the table without fields.
  void CreateFieldsFromFilename(const QString &AFilename);
  QString LoadFromFile() const { return FFile; }
  void SetLoadFromFile(const QString &AFilename);

  static QByteArray EncryptStream(const QByteArray &APlain, const QString &APassword);

private:
  QString FMsg;
  int FMsgID = 0;
  QString FFile;
};
