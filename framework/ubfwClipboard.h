#pragma once
// The program's clipboard format: a TbfwCustomClipboardData collection
// (a kind of data, where it was copied, a text, typed items with a binary
// block and a component) travels between quotes and running instances
// under the format "Tralo Clipboard Data 1.0", together with its text as
// plain Unicode text for other programs.
//
//   TbfwCustomClipboardData &D = bfwClipboard().Data();
//   D.Clear();
//   D.SetDataID(kMyKind);
//   D.SetTextData(QStringLiteral("Unterhaltsreinigung"));
//   D.Add()->SetBinaryData(Bytes);
//   bfwClipboard().SaveToClipboard();
//   ...
//   if (bfwClipboard().HasTraloFormat()) {
//     bfwClipboard().LoadFromClipboard();     // EReadError when damaged
//     if (bfwClipboard().Data().IsDataID(kMyKind)) ...
//   }
//
// Any program may put bytes under the format, so loading checks them all
// and loads nothing from a damaged or oversized copy.
#include "framework/ubfwCollection.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <memory>

class TbfwCustomClipboardDataItem : public TCollectionItem
{
public:
  static QString StaticClassName() { return QStringLiteral("TbfwCustomClipboardDataItem"); }
  QString ClassName() const override { return StaticClassName(); }

  // Not written to the stream: an item read back has the null GUID.
  const QUuid &ItemType() const { return FItemType; }
  void SetItemType(const QUuid &AValue) { FItemType = AValue; }
  const QString &TextData() const { return FTextData; }
  void SetTextData(const QString &AValue) { FTextData = AValue; }

  // The item owns its component; setting one frees the one before.
  TComponent *Component() const { return FComponent.get(); }
  void SetComponent(std::unique_ptr<TComponent> AComponent) { FComponent = std::move(AComponent); }

  // A copy of ASize bytes at AData; no block for a size of 0 or below.
  void SetBinaryData(const void *AData, int ASize);
  void SetBinaryData(const QByteArray &AData) { SetBinaryData(AData.constData(), int(AData.size())); }
  int BinaryDataSize() const { return int(FBinaryData.size()); }
  const QByteArray &BinaryData() const { return FBinaryData; }

  // Copies the item type, the text and the binary block, not the component.
  void Assign(const TPersistent &ASource) override;

protected:
  void WriteProperties(TWriter &AWriter) const override;
  bool ReadProperty(const QString &AName, TReader &AReader) override;
  // "BinaryData" (a 32-bit size and the block) and "Component" (the
  // component's stream, empty without one).
  void DefineProperties(TFiler &AFiler) override;

private:
  QUuid FItemType;
  QString FTextData;
  std::unique_ptr<TComponent> FComponent;
  QByteArray FBinaryData;
};

class TbfwCustomClipboardData : public TbfwCollection
{
public:
  TbfwCustomClipboardData();

  static QString StaticClassName() { return QStringLiteral("TbfwCustomClipboardData"); }
  QString ClassName() const override { return StaticClassName(); }

  const QString &Name() const { return FName; }
  void SetName(const QString &AValue) { FName = AValue; }
  // A GUID in the braced registry form.
  const QString &DataIDStr() const { return FDataIDStr; }
  void SetDataIDStr(const QString &AValue) { FDataIDStr = AValue; }
  // Also put on the clipboard as plain text.
  const QString &TextData() const { return FTextData; }
  void SetTextData(const QString &AValue) { FTextData = AValue; }
  // Where the data was copied; kept by Clear.
  const QString &Mandant() const { return FMandant; }
  void SetMandant(const QString &AValue) { FMandant = AValue; }

  // DataIDStr as a GUID: the null GUID when it is empty, EConvertError when
  // it is no GUID.
  QUuid DataID() const;
  void SetDataID(const QUuid &AValue);
  // DataID equals AGUID; false for a DataIDStr that is no GUID.
  bool IsDataID(const QUuid &AGUID) const;

  // Empties Name, DataIDStr, TextData and the items; Mandant stays.
  void Clear();
  TbfwCustomClipboardDataItem *Add();
  TbfwCustomClipboardDataItem *Items(int AIndex) const;

  // Kept for callers; the format does not use it.
  TComponent *ComponentsOwner() const { return FComponentsOwner; }
  void SetComponentsOwner(TComponent *AOwner) { FComponentsOwner = AOwner; }

  // The name, the four texts and the items.
  void Assign(const TPersistent &ASource) override;
  std::unique_ptr<TbfwCustomCollection> NewInstance() const override;

protected:
  void WriteProperties(TWriter &AWriter) const override;
  bool ReadProperty(const QString &AName, TReader &AReader) override;

private:
  QString FName;
  QString FDataIDStr;
  QString FTextData;
  QString FMandant;
  TComponent *FComponentsOwner = nullptr;
};

// Registers the classes of this unit with the class registry; called once
// at start-up.
void bfwRegisterClipboardClasses();

class TbfwClipboard
{
public:
  // The format's name on the desktop's clipboard.
  static const QString FormatName;
  // Copies above this size are refused both ways.
  static constexpr qsizetype MaxDataSize = qsizetype(64) * 1024 * 1024;

  TbfwClipboard();

  TbfwCustomClipboardData &Data() { return FTraloClipboardData; }
  void SetData(const TbfwCustomClipboardData &AData) { FTraloClipboardData.Assign(AData); }
  TComponent *ComponentsOwner() const { return FComponentsOwner; }
  void SetComponentsOwner(TComponent *AOwner);

  // The clipboard offers the format.
  bool HasTraloFormat() const;
  // Clears Data, then reads the format when it is offered. EReadError for
  // a damaged or oversized copy, which leaves Data empty.
  void LoadFromClipboard();
  // Puts Data under the format and its TextData as plain text. Exception
  // when the data is larger than MaxDataSize.
  void SaveToClipboard();

private:
  TbfwCustomClipboardData FTraloClipboardData;
  TComponent *FComponentsOwner = nullptr;
};

// The process's clipboard object, created on first use; it goes when Qt's
// application object ends.
TbfwClipboard &bfwClipboard();
void bfwClipboardFree();
