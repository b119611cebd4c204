/*
 * Gives collections a checked name and a stream body made of their properties, an items property
 * and an end marker. TbfwCustomCollection reads and writes that body on streams and files;
 * TbfwCollection frames it with a signature, the class name and the collection name, and can write
 * it in binary or textual form. Every load goes through LoadAllOrNothing, which first reads into a
 * fresh instance from NewInstance, so a damaged stream raises before this collection changes.
 * After a load from a seekable stream, its position is set just past what was read.
 */
#include "ubfwCollection.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kItems = QStringLiteral("items");

bool IsIdentifier(const QString &AValue)
{
  // Compiled once; letters, digits and underscores, not starting with a digit.
  static const QRegularExpression Ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return Ident.match(AValue).hasMatch();
}

} // namespace

TbfwCustomCollection::TbfwCustomCollection(TItemClass AItemClass) : TCollection(std::move(AItemClass)) {}

QString TbfwCustomCollection::Collectionname() const
{
  // Without an explicit name, the class name without its first letter: TbfwCollection gives
  // bfwCollection.
  return FCollectionname.isEmpty() ? ClassName().mid(1) : FCollectionname;
}

void TbfwCustomCollection::SetCollectionname(const QString &AValue)
{
  // A name such as "my list" or "1st" raises, and the old name stays.
  if (!IsIdentifier(AValue))
    throw Exception(QLatin1Char('\'') + AValue + QLatin1Char('\'') +
                    QStringLiteral(" is not a valid CollectionName!"));
  FCollectionname = AValue;
}

void TbfwCustomCollection::Assign(const TPersistent &ASource)
{
  // Takes the source's Collectionname(), so a derived default becomes an explicit name here.
  if (const auto *Source = dynamic_cast<const TbfwCustomCollection *>(&ASource))
    FCollectionname = Source->Collectionname();
  TCollection::Assign(ASource);
}

void TbfwCustomCollection::WriteProperties(TWriter &AWriter) const
{
  AWriter.WriteStringProperty(QStringLiteral("Collectionname"), Collectionname());
}

bool TbfwCustomCollection::ReadProperty(const QString &AName, TReader &AReader)
{
  if (AName.compare(QLatin1String("Collectionname"), Qt::CaseInsensitive) == 0) {
    // Like the name in the stream's head, taken as written: what was saved
    // must load again.
    FCollectionname = AReader.ReadString();
    return true;
  }
  if (AName.compare(kItems, Qt::CaseInsensitive) == 0) {
    // The items property is handed to the reader as a whole collection.
    AReader.ReadCollection(*this);
    return true;
  }
  return false;
}

void TbfwCustomCollection::WriteBody(TWriter &AWriter) const
{
  AWriter.WriteProperties(*this);
  // Items are written as the last named property, then the end marker closes the property list.
  AWriter.WritePropName(kItems);
  AWriter.WriteCollection(*this);
  AWriter.WriteListEnd();
}

// The reader calls ReadProperty for each name, which covers Collectionname and items.
void TbfwCustomCollection::ReadBody(TReader &AReader) { AReader.ReadProperties(*this); }

std::unique_ptr<TbfwCustomCollection> TbfwCustomCollection::NewInstance() const
{
  return std::make_unique<TbfwCustomCollection>(ItemClass());
}

qsizetype TbfwCustomCollection::LoadAllOrNothing(
    const QByteArray &ABytes, const std::function<qsizetype(TbfwCustomCollection &, const QByteArray &)> &AReadFn)
{
  // The trial run raises for anything damaged; the same bytes then read
  // into this collection without surprises.
  const std::unique_ptr<TbfwCustomCollection> Trial = NewInstance();
  // The trial's result is discarded; only an exception from it matters, and that leaves this
  // collection untouched.
  AReadFn(*Trial, ABytes);
  return AReadFn(*this, ABytes);
}

QByteArray TbfwCustomCollection::ReadRest(QIODevice *AStream)
{
  // A null or unreadable stream raises before anything is read.
  if (!AStream || !AStream->isReadable())
    throw EReadError(QStringLiteral("Der Datenstrom kann nicht gelesen werden"));
  // Everything from the current position on; the seek after loading gives back the unused rest.
  return AStream->readAll();
}

void TbfwCustomCollection::WriteAll(QIODevice *AStream, const QByteArray &ABytes)
{
  // A short write counts as failure.
  if (!AStream || AStream->write(ABytes) != ABytes.size())
    throw Exception(QStringLiteral("Der Datenstrom kann nicht geschrieben werden"));
}

void TbfwCustomCollection::SaveToStream(QIODevice *AStream) const
{
  QByteArray Bytes;
  // The plain body, with no signature or class name in front.
  TWriter W(Bytes);
  WriteBody(W);
  WriteAll(AStream, Bytes);
}

void TbfwCustomCollection::LoadFromStream(QIODevice *AStream)
{
  // Remembered before readAll moves the position to the end.
  const qint64 Start = AStream ? AStream->pos() : 0;
  const QByteArray Bytes = ReadRest(AStream);
  const qsizetype Used = LoadAllOrNothing(Bytes, [](TbfwCustomCollection &C, const QByteArray &B) {
    TReader R(B);
    C.ReadBody(R);
    return R.Position();
  });
  // Sequential streams cannot seek back; there the bytes after the collection stay consumed.
  if (!AStream->isSequential())
    AStream->seek(Start + Used);
}

void TbfwCustomCollection::SaveToFile(const QString &AFilename) const
{
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // leaves the old file.
  QSaveFile F(AFilename);
  if (!F.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(AFilename, F.errorString()));
  SaveToStream(&F);
  if (!F.commit())
    throw Exception(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(AFilename, F.errorString()));
}

void TbfwCustomCollection::LoadFromFile(const QString &AFilename)
{
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadOnly))
    throw EReadError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(AFilename, F.errorString()));
  LoadFromStream(&F);
}

// --- TbfwCollection ------------------------------------------------------------

TbfwCollection::TbfwCollection(TItemClass AItemClass) : TbfwCustomCollection(std::move(AItemClass)) {}

std::unique_ptr<TbfwCustomCollection> TbfwCollection::NewInstance() const
{
  return std::make_unique<TbfwCollection>(ItemClass());
}

QByteArray TbfwCollection::SaveToBytes() const
{
  QByteArray Bytes;
  TWriter W(Bytes);
  // Signature, class name, collection name, body, end marker: the order ReadBinaryStream reads
  // back.
  W.WriteSignature();
  W.WriteStr(ClassName());
  // The textual form has room for an identifier only; any other name
  // travels in the Collectionname property, which a load reads last.
  W.WriteStr(FBinary || IsIdentifier(Collectionname()) ? Collectionname() : QString());
  WriteBody(W);
  W.WriteListEnd();
  // The textual form is converted from the finished binary bytes.
  return FBinary ? Bytes : ObjectBinaryToText(Bytes);
}

void TbfwCollection::SaveToStream(QIODevice *AStream) const { WriteAll(AStream, SaveToBytes()); }

qsizetype TbfwCollection::ReadBinaryStream(const QByteArray &ABytes)
{
  TReader R(ABytes);
  R.ReadSignature();
  // The class name is skipped, not checked against this class.
  R.ReadStr();
  // A Collectionname property in the body overwrites this name afterwards.
  FCollectionname = R.ReadStr();
  ReadBody(R);
  R.ReadListEnd();
  return R.Position();
}

qsizetype TbfwCollection::LoadFromBytes(const QByteArray &ABytes)
{
  // The binary form starts with the signature "TPF0"; anything else is taken as text.
  const bool IsBinary = ABytes.startsWith("TPF0");
  // The textual form is read whole and converted first.
  const QByteArray Binary = IsBinary ? ABytes : ObjectTextToBinary(ABytes);
  const qsizetype Used = LoadAllOrNothing(Binary, [](TbfwCustomCollection &C, const QByteArray &B) {
    auto *Collection = dynamic_cast<TbfwCollection *>(&C);
    if (!Collection)
      throw EReadError(QStringLiteral("%1 kann keinen Datenstrom lesen").arg(C.ClassName()));
    return Collection->ReadBinaryStream(B);
  });
  // Set only after both reads passed, so a later save uses the form just loaded.
  FBinary = IsBinary;
  // Text was converted whole, so all its bytes count as used; binary input reports only the bytes
  // the collection took.
  return IsBinary ? Used : ABytes.size();
}

void TbfwCollection::LoadFromStream(QIODevice *AStream)
{
  const qint64 Start = AStream ? AStream->pos() : 0;
  // ReadRest raises for a null stream before AStream is used below.
  const qsizetype Used = LoadFromBytes(ReadRest(AStream));
  if (!AStream->isSequential())
    AStream->seek(Start + Used);
}
