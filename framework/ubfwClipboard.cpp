/*
 * Implements the clipboard collection, its items and the process-wide clipboard object. Each item
 * streams its text as an ordinary property and its binary block and component through
 * DefineProperties; the collection adds Name, DataIDStr, TextData and Mandant to the base
 * collection's name and items. Saving turns the collection into bytes with SaveToBytes, checks the
 * size limit and hands them to Qt's clipboard together with the plain text. Loading clears the
 * data, checks the size and reads with LoadFromBytes, whose trial run on a fresh instance keeps a
 * damaged copy from being half loaded.
 */
#include "ubfwClipboard.h"

#include "platform/rtl/rtlGuid.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

namespace {

bool IsName(const QString &AName, const char *AProperty)
{
  // Property names match regardless of case, so "textdata" reads as "TextData".
  return AName.compare(QLatin1String(AProperty), Qt::CaseInsensitive) == 0;
}

QByteArray Int32LE(qint32 AValue)
{
  // Little-endian: 300 becomes the bytes 2C 01 00 00.
  QByteArray B(4, '\0');
  for (int i = 0; i < 4; ++i)
    B[i] = char((quint32(AValue) >> (8 * i)) & 0xFF);
  return B;
}

std::unique_ptr<TbfwClipboard> &Instance()
{
  static std::unique_ptr<TbfwClipboard> instance;
  return instance;
}

} // namespace

// --- TbfwCustomClipboardDataItem ----------------------------------------------

void TbfwCustomClipboardDataItem::SetBinaryData(const void *AData, int ASize)
{
  // A null pointer or a size of 0 or below empties the block.
  if (ASize <= 0 || !AData)
    FBinaryData.clear();
  else
    FBinaryData = QByteArray(static_cast<const char *>(AData), ASize);
}

void TbfwCustomClipboardDataItem::Assign(const TPersistent &ASource)
{
  const auto *Source = dynamic_cast<const TbfwCustomClipboardDataItem *>(&ASource);
  if (!Source) {
    // Any other source class goes to the base Assign.
    TCollectionItem::Assign(ASource);
    return;
  }
  FItemType = Source->FItemType;
  FTextData = Source->FTextData;
  FBinaryData = Source->FBinaryData;
}

void TbfwCustomClipboardDataItem::WriteProperties(TWriter &AWriter) const
{
  // Only the text is an ordinary property; the binary block and the component go through
  // DefineProperties, and the item type is not written at all.
  AWriter.WriteStringProperty(QStringLiteral("TextData"), FTextData);
}

bool TbfwCustomClipboardDataItem::ReadProperty(const QString &AName, TReader &AReader)
{
  if (!IsName(AName, "TextData"))
    return false;
  FTextData = AReader.ReadString();
  return true;
}

void TbfwCustomClipboardDataItem::DefineProperties(TFiler &AFiler)
{
  AFiler.DefineBinaryProperty(
      QStringLiteral("BinaryData"),
      [this](TReader &AReader, const QByteArray &AContent) {
        // Fewer than 4 bytes cannot hold the size prefix.
        if (AContent.size() < 4)
          AReader.Error(QStringLiteral("Der Binärblock ist ohne Größe"));
        qint32 Size = 0;
        // Reads the prefix little-endian from byte 3 down to byte 0: the bytes 10 00 00 00 give
        // 16.
        for (int i = 3; i >= 0; --i)
          Size = qint32((quint32(Size) << 8) | quint8(AContent[i]));
        // A size greater than the bytes after the prefix is an error; a size of 0 or below gives
        // an empty block, and bytes beyond the size are dropped by mid.
        if (Size > AContent.size() - 4)
          AReader.Error(QStringLiteral("Der Binärblock ist kürzer als seine Größe %1").arg(Size));
        FBinaryData = Size > 0 ? AContent.mid(4, Size) : QByteArray();
      },
      [this]() -> QByteArray { return Int32LE(qint32(FBinaryData.size())) + FBinaryData; }, true);
  AFiler.DefineBinaryProperty(
      QStringLiteral("Component"),
      [this](TReader &AReader, const QByteArray &AContent) {
        // The component held before is freed first, so empty content leaves none.
        FComponent.reset();
        if (!AContent.isEmpty())
          FComponent = AReader.ReadNestedComponent(AContent);
      },
      [this] { return FComponent ? TWriter::ComponentToBytes(*FComponent) : QByteArray(); }, true);
}

// --- TbfwCustomClipboardData ---------------------------------------------------

TbfwCustomClipboardData::TbfwCustomClipboardData()
    : TbfwCollection([] { return std::unique_ptr<TCollectionItem>(new TbfwCustomClipboardDataItem); })
{
}

QUuid TbfwCustomClipboardData::DataID() const
{
  // An empty text is the null GUID without parsing.
  if (FDataIDStr.isEmpty())
    return QUuid();
  const QUuid Id = StringToGUID(FDataIDStr);
  // A null result is accepted only when the text is exactly what GUIDToString writes for the null
  // GUID; any other text that yields null is no GUID.
  if (Id.isNull() && GUIDToString(QUuid()) != FDataIDStr)
    throw EConvertError(QStringLiteral("'%1' ist keine gültige GUID").arg(FDataIDStr));
  return Id;
}

void TbfwCustomClipboardData::SetDataID(const QUuid &AValue) { FDataIDStr = GUIDToString(AValue); }

bool TbfwCustomClipboardData::IsDataID(const QUuid &AGUID) const
{
  try {
    // DataID's EConvertError becomes false.
    return DataID() == AGUID;
  } catch (const EConvertError &) {
    return false;
  }
}

void TbfwCustomClipboardData::Clear()
{
  FName.clear();
  FDataIDStr.clear();
  FTextData.clear();
  // Mandant is not touched; the base Clear empties the items.
  TbfwCollection::Clear();
}

TbfwCustomClipboardDataItem *TbfwCustomClipboardData::Add()
{
  // The cast holds because the constructor's item factory makes only TbfwCustomClipboardDataItem.
  return static_cast<TbfwCustomClipboardDataItem *>(TbfwCollection::Add());
}

TbfwCustomClipboardDataItem *TbfwCustomClipboardData::Items(int AIndex) const
{
  return static_cast<TbfwCustomClipboardDataItem *>(TbfwCollection::Items(AIndex));
}

void TbfwCustomClipboardData::Assign(const TPersistent &ASource)
{
  // The base copies collection name and items first; the own texts follow only from another
  // TbfwCustomClipboardData, and the components owner is not copied.
  TbfwCollection::Assign(ASource);
  if (const auto *Source = dynamic_cast<const TbfwCustomClipboardData *>(&ASource)) {
    FName = Source->FName;
    FDataIDStr = Source->FDataIDStr;
    FTextData = Source->FTextData;
    FMandant = Source->FMandant;
  }
}

std::unique_ptr<TbfwCustomCollection> TbfwCustomClipboardData::NewInstance() const
{
  // LoadAllOrNothing's trial run uses this, so the four texts are read there by this class too.
  return std::make_unique<TbfwCustomClipboardData>();
}

void TbfwCustomClipboardData::WriteProperties(TWriter &AWriter) const
{
  // Collectionname comes first, then the four texts.
  TbfwCollection::WriteProperties(AWriter);
  AWriter.WriteStringProperty(QStringLiteral("Name"), FName);
  AWriter.WriteStringProperty(QStringLiteral("DataIDStr"), FDataIDStr);
  AWriter.WriteStringProperty(QStringLiteral("TextData"), FTextData);
  AWriter.WriteStringProperty(QStringLiteral("Mandant"), FMandant);
}

bool TbfwCustomClipboardData::ReadProperty(const QString &AName, TReader &AReader)
{
  // Each name picks the string it fills, case ignored; any other name goes to the base, which
  // knows Collectionname and items.
  QString *Target = IsName(AName, "Name")        ? &FName
                    : IsName(AName, "DataIDStr") ? &FDataIDStr
                    : IsName(AName, "TextData")  ? &FTextData
                    : IsName(AName, "Mandant")   ? &FMandant
                                                 : nullptr;
  if (!Target)
    return TbfwCollection::ReadProperty(AName, AReader);
  *Target = AReader.ReadString();
  return true;
}

void bfwRegisterClipboardClasses() { RegisterClass<TbfwCustomClipboardData>(); }

// --- TbfwClipboard ---------------------------------------------------------------

const QString TbfwClipboard::FormatName = QStringLiteral("Tralo Clipboard Data 1.0");

TbfwClipboard::TbfwClipboard() = default;

void TbfwClipboard::SetComponentsOwner(TComponent *AOwner)
{
  FComponentsOwner = AOwner;
  // Forwarded to the data as well.
  FTraloClipboardData.SetComponentsOwner(AOwner);
}

bool TbfwClipboard::HasTraloFormat() const
{
  const QMimeData *Mime = QGuiApplication::clipboard()->mimeData();
  // The clipboard may have no MIME data at all.
  return Mime && Mime->hasFormat(FormatName);
}

void TbfwClipboard::LoadFromClipboard()
{
  // Cleared first, so every exit, including the exceptions below, leaves Data empty unless the
  // load succeeds.
  FTraloClipboardData.Clear();
  const QMimeData *Mime = QGuiApplication::clipboard()->mimeData();
  if (!Mime || !Mime->hasFormat(FormatName))
    return;
  const QByteArray Bytes = Mime->data(FormatName);
  // The size is checked before parsing: a 70 MB copy against the 64 MB limit gives a message with
  // 70 and 64.
  if (Bytes.size() > MaxDataSize)
    throw EReadError(QStringLiteral("Die Daten in der Zwischenablage sind zu groß (%1 MB, höchstens %2 MB)")
                         .arg(Bytes.size() / (1024 * 1024))
                         .arg(MaxDataSize / (1024 * 1024)));
  // Whatever follows the last end tag is not part of the data.
  FTraloClipboardData.LoadFromBytes(Bytes);
}

void TbfwClipboard::SaveToClipboard()
{
  const QByteArray Bytes = FTraloClipboardData.SaveToBytes();
  // The same limit on the way out; nothing reaches the clipboard then.
  if (Bytes.size() > MaxDataSize)
    throw Exception(QStringLiteral("Die Daten sind für die Zwischenablage zu groß (%1 MB, höchstens %2 MB)")
                        .arg(Bytes.size() / (1024 * 1024))
                        .arg(MaxDataSize / (1024 * 1024)));
  // setMimeData takes ownership of the object, so it is not deleted here.
  auto *Mime = new QMimeData;
  Mime->setData(FormatName, Bytes);
  // The plain-text flavour lets other programs paste TextData.
  Mime->setText(FTraloClipboardData.TextData());
  QGuiApplication::clipboard()->setMimeData(Mime);
}

TbfwClipboard &bfwClipboard()
{
  auto &instance = Instance();
  if (!instance) {
    instance = std::make_unique<TbfwClipboard>();
    // Registered once, when the object is made; Qt calls it as QCoreApplication is destroyed.
    qAddPostRoutine(&bfwClipboardFree);
  }
  return *instance;
}

void bfwClipboardFree() { Instance().reset(); }
