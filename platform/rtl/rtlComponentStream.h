#pragma once
// Component streams: the binary format in which the run-time library saves
// objects with their properties (form files, the program's clipboard data),
// its textual form, and the class registry that turns a class name from a
// stream back into an object.
//
// A class takes part by naming itself and its properties:
//
//   class TMyPart : public TComponent
//   {
//   public:
//     static QString StaticClassName() { return QStringLiteral("TMyPart"); }
//     QString ClassName() const override { return StaticClassName(); }
//     QString Caption;
//   protected:
//     void WriteProperties(TWriter &W) const override { W.WriteStringProperty("Caption", Caption); }
//     bool ReadProperty(const QString &N, TReader &R) override
//     { if (N != "Caption") return false; Caption = R.ReadString(); return true; }
//   };
//   RegisterClass<TMyPart>();                  // at start-up, before anything is read
//   QByteArray Bytes = TWriter::ComponentToBytes(Part);
//   std::unique_ptr<TComponent> Copy = TReader::BytesToComponent(Bytes);
//
// The streams come from outside (the clipboard, files), so the reader checks
// every length against the bytes left before it allocates, bounds nesting
// and raises EReadError with a German message for anything it cannot read.
#include "rtlSysUtils.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum TValueType : quint8 {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
  vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaUString,
  vaQWord
};

// A stream that cannot be read: it breaks off, has a wrong signature or
// value tag, names an unknown property or class, or nests too deep.
class EReadError : public Exception
{
public:
  using Exception::Exception;
};

class TFiler;
class TReader;
class TWriter;

class TPersistent
{
public:
  virtual ~TPersistent() = default;
  virtual QString ClassName() const = 0;
  // Takes over the content of ASource; raises EConvertError when the class
  // cannot take it.
  virtual void Assign(const TPersistent &ASource);

protected:
  friend class TReader;
  friend class TWriter;
  // Published properties in declaration order, the base class first; a
  // value equal to its default is left out.
  virtual void WriteProperties(TWriter &) const {}
  // Reads the value of the published property AName; false when the class
  // has no such property.
  virtual bool ReadProperty(const QString &, TReader &) { return false; }
  // Properties that only the stream knows, declared through the filer for
  // both directions.
  virtual void DefineProperties(TFiler &) {}
};

// An object with a name that owns the components below it; these are
// streamed as its children.
class TComponent : public TPersistent
{
public:
  QString Name;

  int ComponentCount() const { return int(FComponents.size()); }
  TComponent *Components(int AIndex) const { return FComponents.at(size_t(AIndex)).get(); }
  TComponent *InsertComponent(std::unique_ptr<TComponent> AComponent);

private:
  std::vector<std::unique_ptr<TComponent>> FComponents;
};

class TCollection;

class TCollectionItem : public TPersistent
{
public:
  TCollection *Collection() const { return FCollection; }
  int Index() const;

private:
  friend class TCollection;
  TCollection *FCollection = nullptr;
};

// Items of one class, made by the item-class function.
class TCollection : public TPersistent
{
public:
  using TItemClass = std::function<std::unique_ptr<TCollectionItem>()>;
  explicit TCollection(TItemClass AItemClass);
  TCollection(const TCollection &) = delete;
  TCollection &operator=(const TCollection &) = delete;

  int Count() const { return int(FItems.size()); }
  // EListError for an index outside the list.
  TCollectionItem *Items(int AIndex) const;
  TCollectionItem *Add();
  void Clear() { FItems.clear(); }
  void Delete(int AIndex);
  const TItemClass &ItemClass() const { return FItemClass; }

  // Clears the items and adds one per item of ASource, each assigned from
  // its source item.
  void Assign(const TPersistent &ASource) override;

private:
  TItemClass FItemClass;
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// The class registry: class names of streams to constructors. Filled by
// explicit calls at start-up.
using TPersistentClass = std::function<std::unique_ptr<TPersistent>()>;
void RegisterClass(const QString &AClassName, TPersistentClass AClass);
template <class T> void RegisterClass()
{
  RegisterClass(T::StaticClassName(), [] { return std::unique_ptr<TPersistent>(new T); });
}
void UnRegisterClass(const QString &AClassName);
// Null when the class is not registered.
TPersistentClass GetClass(const QString &AClassName);
// EReadError when the class is not registered.
TPersistentClass FindClass(const QString &AClassName);

// Either direction of a stream-only property.
class TFiler
{
public:
  using TBinaryReader = std::function<void(TReader &AReader, const QByteArray &AContent)>;
  using TBinaryWriter = std::function<QByteArray()>;
  virtual ~TFiler() = default;
  // Written as AName, vaBinary, a 32-bit length and AWrite's bytes when
  // AHasData; read through ARead with the content.
  virtual void DefineBinaryProperty(const QString &AName, const TBinaryReader &ARead, const TBinaryWriter &AWrite,
                                    bool AHasData) = 0;
};

class TWriter : public TFiler
{
public:
  explicit TWriter(QByteArray &ABuffer) : FBuffer(ABuffer) {}

  void WriteSignature();
  void WriteValue(TValueType AValue) { FBuffer.append(char(AValue)); }
  // One length byte and at most 255 bytes of Windows-1252.
  void WriteStr(const QString &AText);
  // A text value: ASCII as vaString or vaLString, else the shorter of UTF-8
  // (vaUTF8String) and UTF-16 (vaWString).
  void WriteString(const QString &AText);
  // The smallest of vaInt8, vaInt16, vaInt32 and vaInt64.
  void WriteInteger(qint64 AValue);
  void WriteBoolean(bool AValue) { WriteValue(AValue ? vaTrue : vaFalse); }
  void WriteIdent(const QString &AIdent);
  void WriteBinary(const QByteArray &AData);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WritePropName(const QString &AName) { WriteStr(AName); }
  // The property unless AValue is empty.
  void WriteStringProperty(const QString &AName, const QString &AValue);

  // Published and stream-only properties of AInstance.
  void WriteProperties(const TPersistent &AInstance);
  // vaCollection, the items, the closing end tag.
  void WriteCollection(const TCollection &ACollection);
  // An object without signature: class, name, properties, children.
  void WriteComponent(const TComponent &AComponent);
  // The signature followed by the object.
  void WriteRootComponent(const TComponent &AComponent);
  static QByteArray ComponentToBytes(const TComponent &AComponent);

  void DefineBinaryProperty(const QString &AName, const TBinaryReader &ARead, const TBinaryWriter &AWrite,
                            bool AHasData) override;

private:
  void WriteLE(quint64 AValue, int ABytes);
  QByteArray &FBuffer;
};

class TReader : public TFiler
{
public:
  // How deep collections, objects and lists may nest.
  static constexpr int MaxNesting = 64;

  // Reads AData, which must outlive the reader (no temporary); ADepth is the nesting the data
  // lies in (for a stream inside a stream).
  explicit TReader(const QByteArray &AData, int ADepth = 0);
  TReader(QByteArray &&, int = 0) = delete;

  qsizetype Position() const { return FPos; }
  qsizetype BytesLeft() const { return FData.size() - FPos; }
  bool EndOfList() const;
  TValueType NextValue() const;
  TValueType ReadValue();
  void CheckValue(TValueType AExpected);
  void ReadSignature();
  QString ReadStr();
  // Any text value: vaString, vaLString, vaWString, vaUString, vaUTF8String.
  QString ReadString();
  qint64 ReadInt64();
  // EReadError for values outside 32 bits.
  int ReadInteger();
  bool ReadBoolean();
  QString ReadIdent();
  // ACount raw bytes.
  QByteArray ReadBytes(qsizetype ACount);
  // The content of a vaBinary value.
  QByteArray ReadBinary();
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }

  // Properties until the end tag, which is read too.
  void ReadProperties(TPersistent &AInstance);
  // A vaCollection value into ACollection (cleared first).
  void ReadCollection(TCollection &ACollection);
  // The signature and one object of a registered component class.
  std::unique_ptr<TComponent> ReadRootComponent();
  // A whole stream of one component, its object one level below this
  // reader's current level.
  std::unique_ptr<TComponent> ReadNestedComponent(const QByteArray &AContent) const;
  static std::unique_ptr<TComponent> BytesToComponent(const QByteArray &AData);

  void DefineBinaryProperty(const QString &AName, const TBinaryReader &ARead, const TBinaryWriter &AWrite,
                            bool AHasData) override;

  // Raises EReadError with AText and the current position.
  [[noreturn]] void Error(const QString &AText) const;

  // Enters one level of nesting for the life of the guard.
  class TNesting
  {
  public:
    explicit TNesting(TReader &AReader);
    ~TNesting() { --FReader.FDepth; }

  private:
    TReader &FReader;
  };

private:
  void Need(qint64 ACount) const;
  quint64 ReadLE(int ABytes);
  // A 32-bit length checked against the bytes left (times AUnit).
  qsizetype ReadLength(int AUnit);
  std::unique_ptr<TComponent> ReadObject();

  const QByteArray &FData;
  qsizetype FPos = 0;
  int FDepth = 0;
  QString FPropName;
  bool FPropRead = false;
};

// The textual form of a component stream as the run-time library writes
// it ("object Name: TClass", properties, "end"), and back. Both raise
// EReadError for input they cannot convert; floating-point values are not
// supported.
QByteArray ObjectBinaryToText(const QByteArray &ABinary);
QByteArray ObjectTextToBinary(const QByteArray &AText);
