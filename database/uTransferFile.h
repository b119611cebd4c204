#pragma once
// TTransferFile: the container a calculation travels in. A small key/blob
// table kept in memory and saved as a password-enciphered memory-data file;
// the entry "_index" holds an XML index describing the content. The
// container knows nothing of calculations: the transfers fill and read it.
#include "framework/ubfwXMLDoc.h"
#include "platform/data/dataBCMemData.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The password transfer files are enciphered with. The same in every
// installation (files travel between them), kept as a setting with the
// program's default so a site can change it without a new build. Never
// logged or shown.
QString TransferFilePassword();
void SetTransferFilePassword(const QString &APassword);

class TTransferFile
{
public:
  // Limits on what a load reads, checked before reading.
  static constexpr qint64 MaxFileBytes = qint64(1) << 30;
  static constexpr qint64 MaxIndexBytes = qint64(1) << 20;
  static constexpr int MaxKeyLength = 50;

  TTransferFile();
  TTransferFile(const TTransferFile &) = delete;
  TTransferFile &operator=(const TTransferFile &) = delete;

  // The index document, root element "index".
  TbfwXMLDoc &Index() { return FIndex; }
  // The entries: "itemKey" (text, 50) and "itemData" (blob), in this order.
  TBCMemData &Table() { return FTable; }

  // Stores AData as the entry AKey (keys compare without case), replacing
  // an existing one. False for an empty key or one longer than 50 characters.
  bool SetContent(const QString &AKey, const QByteArray &AData);
  // The whole stream from position 0.
  bool SetContent(const QString &AKey, QIODevice *AStream);
  // Writes the entry's data into AStream at its position; false and nothing
  // written when there is no such entry.
  bool GetContent(const QString &AKey, QIODevice *AStream);
  QByteArray GetContent(const QString &AKey);
  bool HasContent(const QString &AKey);
  void FreeContent(const QString &AKey);

  // The text of "info/<key in lower case>" below the index root; a missing
  // element reads as the empty text, writing creates it.
  QString Info(const QString &AKey);
  void SetInfo(const QString &AKey, const QString &AValue);

  // Stores the index as "_index" and writes the enciphered table; the file
  // appears whole or not at all. False with LastError.
  bool SaveToFile(const QString &AFilename);
  // Empty the table and index, then load. A failed load leaves both empty
  // and gives LastError; the file is never changed.
  bool LoadFromFile(const QString &AFilename);
  bool LoadFromStream(QIODevice *AStream);
  bool LoadFromBytes(const QByteArray &ABytes);

  const QString &LastError() const { return FLastError; }

private:
  bool Locate(const QString &AKey);
  void Reset();
  bool Fail(const QString &AMessage);

  TbfwXMLDoc FIndex;
  TBCMemData FTable;
  QString FLastError;
};
