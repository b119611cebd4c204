#pragma once
// Named collections that save themselves as one self-describing block in the
// component-stream format: the collection's class, its name, its
// properties and its items.
//
//   TbfwCustomClipboardData Data;          // a TbfwCollection
//   Data.SaveToFile(Path);                 // binary unless Binary is false
//   Data.LoadFromFile(Path);               // EReadError for a damaged file
//
// A load is all or nothing: a stream that cannot be read raises EReadError
// and leaves the collection as it was.
#include "platform/rtl/rtlComponentStream.h"

#include <QString>
#include <memory>

class QIODevice;

class TbfwCustomCollection : public TCollection
{
public:
  explicit TbfwCustomCollection(TItemClass AItemClass);

  QString ClassName() const override { return QStringLiteral("TbfwCustomCollection"); }

  // Never empty: without a name of its own, the class name without its
  // first letter.
  QString Collectionname() const;
  // Raises Exception unless AValue is an identifier (a letter or "_", then
  // letters, digits or "_").
  void SetCollectionname(const QString &AValue);

  // Takes the name of another named collection, then its items.
  void Assign(const TPersistent &ASource) override;

  // Properties and items followed by one end tag, without signature or names.
  virtual void SaveToStream(QIODevice *AStream) const;
  // Reads what SaveToStream wrote from the stream's position.
  virtual void LoadFromStream(QIODevice *AStream);
  // Written through a temporary file, so a failed save keeps the old file.
  // Exception with a German text when the file cannot be written.
  void SaveToFile(const QString &AFilename) const;
  // EReadError when the file cannot be opened or read.
  void LoadFromFile(const QString &AFilename);

  // An empty collection of the same class, to read into before the real
  // one is touched.
  virtual std::unique_ptr<TbfwCustomCollection> NewInstance() const;

protected:
  void WriteProperties(TWriter &AWriter) const override;
  bool ReadProperty(const QString &AName, TReader &AReader) override;
  // Properties until the end tag; "items" reads the items.
  void ReadBody(TReader &AReader);
  void WriteBody(TWriter &AWriter) const;
  // Reads ABytes into a fresh instance first and, only when that succeeds,
  // into this one. AReadFn reads one such stream; returns the bytes used.
  qsizetype LoadAllOrNothing(const QByteArray &ABytes,
                             const std::function<qsizetype(TbfwCustomCollection &, const QByteArray &)> &AReadFn);

  static QByteArray ReadRest(QIODevice *AStream);
  static void WriteAll(QIODevice *AStream, const QByteArray &ABytes);

  QString FCollectionname;
};

class TbfwCollection : public TbfwCustomCollection
{
public:
  explicit TbfwCollection(TItemClass AItemClass);

  QString ClassName() const override { return QStringLiteral("TbfwCollection"); }

  // True after construction and after reading a binary stream; false writes
  // the textual form.
  bool Binary() const { return FBinary; }
  void SetBinary(bool AValue) { FBinary = AValue; }

  // The signature, the class and collection names, properties and items.
  void SaveToStream(QIODevice *AStream) const override;
  // Either form, told apart by the signature; bytes after the last end tag
  // are left in the stream.
  void LoadFromStream(QIODevice *AStream) override;
  // The same on bytes: returns how many bytes the stream took.
  qsizetype LoadFromBytes(const QByteArray &ABytes);
  QByteArray SaveToBytes() const;

  std::unique_ptr<TbfwCustomCollection> NewInstance() const override;

private:
  // Reads one binary stream; returns the bytes it took.
  qsizetype ReadBinaryStream(const QByteArray &ABytes);
  bool FBinary = true;
};
