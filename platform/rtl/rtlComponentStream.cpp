/*
 * Reads and writes trees of components in a binary stream format, and converts that format to and
 * from a readable text form. TWriter writes a signature and then, for each component, its class
 * name, its name, its properties, an end marker, its children and a second end marker. TReader
 * walks the same layout: it creates each class through a case-insensitive registry guarded by a
 * mutex and attaches children with InsertComponent. Values start with a type byte, and lengths and
 * integers are little-endian. TBinaryToText drives a TReader and prints what it reads,
 * TTextToBinary parses text and drives a TWriter, and both stop at TReader::MaxNesting levels.
 */
#include "rtlComponentStream.h"

#include "rtlClasses.h"
#include "rtlCodePage.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <cctype>
#include <cstring>
#include <map>

namespace {

// The four bytes in front of every root stream, written by WriteSignature and compared by
// ReadSignature.
const QByteArray kSignature("TPF0");

// Flags in front of an object's class name (high nibble 0xF).
constexpr int ffInherited = 1;
// Tells the reader that an integer with the child position follows the flag byte; the reader skips
// that integer.
constexpr int ffChildPos = 2;
// The three flags are ORed into the low nibble of one byte, so inherited plus child position gives
// 0xF3.
constexpr int ffInline = 4;

// Function-local statics are built on first use, so registration from other static initialisers
// finds the lock and the map ready.
QMutex &RegistryLock()
{
  static QMutex m;
  return m;
}

// Keys are stored lower-cased by every registry function, so "TLabel" and "tlabel" name the same
// entry.
std::map<QString, TPersistentClass> &Registry()
{
  static std::map<QString, TPersistentClass> r;
  return r;
}

// True when every UTF-16 unit is at most 127; an empty text counts as ASCII.
bool IsAscii(const QString &AText)
{
  for (const QChar c : AText)
    if (c.unicode() > 127)
      return false;
  return true;
}

} // namespace

// --- TPersistent, TComponent, TCollection -----------------------------------

void TPersistent::Assign(const TPersistent &ASource)
{
  // The base refuses every source and names both classes; TCollection and other subclasses
  // override this to accept their own kind.
  throw EConvertError(QStringLiteral("%1 kann nicht zu %2 zugewiesen werden").arg(ASource.ClassName(), ClassName()));
}

// The child is appended after the existing ones, and the writer emits children in this order. The
// returned pointer stays owned by this component.
TComponent *TComponent::InsertComponent(std::unique_ptr<TComponent> AComponent)
{
  FComponents.push_back(std::move(AComponent));
  return FComponents.back().get();
}

// Found by a linear search through the owning collection, so the cost grows with its size. Gives
// -1 when the item has no collection or is not in it.
int TCollectionItem::Index() const
{
  if (!FCollection)
    return -1;
  for (int i = 0; i < FCollection->Count(); ++i)
    if (FCollection->Items(i) == this)
      return i;
  return -1;
}

// AItemClass is the factory that Add and Assign call to create each new item.
TCollection::TCollection(TItemClass AItemClass) : FItemClass(std::move(AItemClass)) {}

// Out-of-range indexes throw EListError carrying the index, and never read past the vector.
TCollectionItem *TCollection::Items(int AIndex) const
{
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(AIndex);
  return FItems[size_t(AIndex)].get();
}

// The back-link is set before the item is stored, so Index and the item's own code can already see
// its collection.
TCollectionItem *TCollection::Add()
{
  std::unique_ptr<TCollectionItem> Item = FItemClass();
  Item->FCollection = this;
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

void TCollection::Delete(int AIndex)
{
  // Called only for its range check, which throws before erase could touch an invalid position.
  Items(AIndex);
  FItems.erase(FItems.begin() + AIndex);
}

void TCollection::Assign(const TPersistent &ASource)
{
  // A source that is not a collection falls through to TPersistent::Assign, which throws.
  const auto *Source = dynamic_cast<const TCollection *>(&ASource);
  if (!Source) {
    TPersistent::Assign(ASource);
    return;
  }
  // Self-assignment returns early; without this, FItems would be replaced by copies of itself, and
  // the old items would be destroyed at the end of the assignment.
  if (Source == this)
    return;
  // Built aside, so a failing item leaves the collection as it was.
  std::vector<std::unique_ptr<TCollectionItem>> Items;
  for (const auto &S : Source->FItems) {
    // Each copy comes from this collection's own factory and not the source's, so the item class
    // stays this collection's.
    std::unique_ptr<TCollectionItem> Item = FItemClass();
    Item->FCollection = this;
    Item->Assign(*S);
    Items.push_back(std::move(Item));
  }
  FItems = std::move(Items);
}

// --- class registry --------------------------------------------------------------

void RegisterClass(const QString &AClassName, TPersistentClass AClass)
{
  // The map is changed only under the lock; a second registration of the same name replaces the
  // first.
  QMutexLocker Lock(&RegistryLock());
  Registry()[AClassName.toLower()] = std::move(AClass);
}

void UnRegisterClass(const QString &AClassName)
{
  QMutexLocker Lock(&RegistryLock());
  Registry().erase(AClassName.toLower());
}

// Returns an empty function for an unknown name. The found function is copied out while the lock
// is held.
TPersistentClass GetClass(const QString &AClassName)
{
  QMutexLocker Lock(&RegistryLock());
  const auto It = Registry().find(AClassName.toLower());
  return It == Registry().end() ? TPersistentClass() : It->second;
}

// The same lookup as GetClass, but a missing class throws EReadError instead of giving an empty
// function.
TPersistentClass FindClass(const QString &AClassName)
{
  TPersistentClass C = GetClass(AClassName);
  if (!C)
    throw EReadError(QStringLiteral("Klasse %1 nicht gefunden").arg(AClassName));
  return C;
}

// --- TWriter ---------------------------------------------------------------------

void TWriter::WriteLE(quint64 AValue, int ABytes)
{
  // Writes the low byte first: 0x1234 with two bytes gives 0x34 then 0x12.
  for (int i = 0; i < ABytes; ++i)
    FBuffer.append(char((AValue >> (8 * i)) & 0xFF));
}

void TWriter::WriteSignature() { FBuffer.append(kSignature); }

// Short strings without a type byte, used for class names, component names, property names,
// identifiers and set members; ReadStr reads them back through the same code page.
void TWriter::WriteStr(const QString &AText)
{
  // A longer name would break the length byte; it is cut instead.
  const QByteArray Bytes = UnicodeToCp1252(AText).left(255);
  FBuffer.append(char(Bytes.size()));
  FBuffer.append(Bytes);
}

// Picks the smallest form the reader accepts. ASCII text of up to 255 bytes gets a one-byte
// length; longer ASCII text gets vaLString with a four-byte length.
void TWriter::WriteString(const QString &AText)
{
  if (IsAscii(AText)) {
    const QByteArray Bytes = AText.toLatin1();
    if (Bytes.size() <= 255) {
      WriteValue(vaString);
      FBuffer.append(char(Bytes.size()));
    } else {
      WriteValue(vaLString);
      WriteLE(quint32(Bytes.size()), 4);
    }
    FBuffer.append(Bytes);
    return;
  }
  // UTF-8 cannot carry a lone surrogate; such a text keeps its UTF-16 form.
  const QByteArray Utf8 = AText.toUtf8();
  // UTF-8 is used only when it is shorter than two bytes per UTF-16 unit. "Müller" has 6 units and
  // 7 UTF-8 bytes, and 7 < 12, so it becomes vaUTF8String; three CJK characters take 9 bytes
  // against 6 and go to vaWString.
  if (AText.isValidUtf16() && Utf8.size() < 2 * AText.size()) {
    WriteValue(vaUTF8String);
    WriteLE(quint32(Utf8.size()), 4);
    FBuffer.append(Utf8);
    return;
  }
  WriteValue(vaWString);
  WriteLE(quint32(AText.size()), 4);
  for (const QChar c : AText)
    WriteLE(c.unicode(), 2);
}

// Uses the narrowest type that holds the value: -1 becomes vaInt8 0xFF, 200 becomes vaInt16 0xC8
// 0x00, and 70000 becomes vaInt32. ReadInt64 sign-extends each width back.
void TWriter::WriteInteger(qint64 AValue)
{
  if (AValue >= -128 && AValue <= 127) {
    WriteValue(vaInt8);
    WriteLE(quint64(AValue), 1);
  } else if (AValue >= -32768 && AValue <= 32767) {
    WriteValue(vaInt16);
    WriteLE(quint64(AValue), 2);
  } else if (AValue >= INT32_MIN && AValue <= INT32_MAX) {
    WriteValue(vaInt32);
    WriteLE(quint64(AValue), 4);
  } else {
    WriteValue(vaInt64);
    WriteLE(quint64(AValue), 8);
  }
}

// True, False and nil in any case become a single type byte, which ReadIdent gives back in fixed
// spelling as "True", "False" and "nil".
void TWriter::WriteIdent(const QString &AIdent)
{
  if (AIdent.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    WriteValue(vaFalse);
  else if (AIdent.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    WriteValue(vaTrue);
  else if (AIdent.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
    WriteValue(vaNil);
  else {
    WriteValue(vaIdent);
    WriteStr(AIdent);
  }
}

void TWriter::WriteBinary(const QByteArray &AData)
{
  WriteValue(vaBinary);
  WriteLE(quint32(AData.size()), 4);
  FBuffer.append(AData);
}

// An empty value writes nothing at all, not even the name, so reading leaves the property at
// whatever the new object starts with.
void TWriter::WriteStringProperty(const QString &AName, const QString &AValue)
{
  if (AValue.isEmpty())
    return;
  WritePropName(AName);
  WriteString(AValue);
}

void TWriter::WriteProperties(const TPersistent &AInstance)
{
  AInstance.WriteProperties(*this);
  // Declaring stream-only properties changes nothing in the object; the
  // same call serves reading, so it cannot be const.
  const_cast<TPersistent &>(AInstance).DefineProperties(*this);
}

// Each item's properties sit between a list begin and a list end, and a final end closes the
// collection; ReadCollection expects the same layout.
void TWriter::WriteCollection(const TCollection &ACollection)
{
  WriteValue(vaCollection);
  for (int i = 0; i < ACollection.Count(); ++i) {
    WriteListBegin();
    WriteProperties(*ACollection.Items(i));
    WriteListEnd();
  }
  WriteListEnd();
}

// The first end marker closes the property list and the second closes the list of children, so a
// component without children ends in two consecutive end markers.
void TWriter::WriteComponent(const TComponent &AComponent)
{
  WriteStr(AComponent.ClassName());
  WriteStr(AComponent.Name);
  WriteProperties(AComponent);
  WriteListEnd();
  for (int i = 0; i < AComponent.ComponentCount(); ++i)
    WriteComponent(*AComponent.Components(i));
  WriteListEnd();
}

void TWriter::WriteRootComponent(const TComponent &AComponent)
{
  WriteSignature();
  WriteComponent(AComponent);
}

// The writer appends to Bytes, which is returned once the whole tree, including the signature, has
// been written.
QByteArray TWriter::ComponentToBytes(const TComponent &AComponent)
{
  QByteArray Bytes;
  TWriter W(Bytes);
  W.WriteRootComponent(AComponent);
  return Bytes;
}

void TWriter::DefineBinaryProperty(const QString &AName, const TBinaryReader &, const TBinaryWriter &AWrite,
                                   bool AHasData)
{
  // Without data, the property is left out of the stream entirely, and the reader never calls
  // ARead for it.
  if (!AHasData)
    return;
  WritePropName(AName);
  WriteBinary(AWrite());
}

// --- TReader ---------------------------------------------------------------------

TReader::TReader(const QByteArray &AData, int ADepth) : FData(AData), FDepth(ADepth) {}

// Throws when the depth already equals MaxNesting, before the count is raised. Deeply nested input
// therefore fails with EReadError instead of recursing without bound.
TReader::TNesting::TNesting(TReader &AReader) : FReader(AReader)
{
  if (FReader.FDepth >= MaxNesting)
    FReader.Error(QStringLiteral("Die Daten sind tiefer als %1 Ebenen verschachtelt").arg(MaxNesting));
  ++FReader.FDepth;
}

void TReader::Error(const QString &AText) const
{
  // Every read error carries the current byte offset; callers that reset FPos first point it at
  // the start of the bad item.
  throw EReadError(QStringLiteral("%1 (Position %2)").arg(AText).arg(FPos));
}

// Checks against the bytes that remain after FPos, before any byte is read.
void TReader::Need(qint64 ACount) const
{
  if (ACount > BytesLeft())
    Error(QStringLiteral("Unerwartetes Ende des Datenstroms"));
}

// Need runs first, so a short stream throws without moving FPos.
quint64 TReader::ReadLE(int ABytes)
{
  Need(ABytes);
  quint64 V = 0;
  for (int i = 0; i < ABytes; ++i)
    V |= quint64(quint8(FData[FPos + i])) << (8 * i);
  FPos += ABytes;
  return V;
}

// The four bytes are read as a signed length. A negative length, or one that needs more than the
// remaining bytes (10 units of 2 bytes need 20), resets FPos to the length field and throws.
// BytesLeft()-4 is then what was left after the field.
qsizetype TReader::ReadLength(int AUnit)
{
  const qsizetype At = FPos;
  const qint64 Length = qint32(ReadLE(4));
  if (Length < 0 || Length * AUnit > BytesLeft()) {
    FPos = At;
    Error(QStringLiteral("Die Länge %1 übersteigt die verbleibenden %2 Bytes").arg(Length).arg(BytesLeft() - 4));
  }
  return qsizetype(Length);
}

// Peeks without consuming. At the very end of the data it throws the end-of-stream error instead
// of answering true.
bool TReader::EndOfList() const { return NextValue() == vaNull; }

// Reads the type byte at FPos without moving past it.
TValueType TReader::NextValue() const
{
  Need(1);
  return TValueType(quint8(FData[FPos]));
}

TValueType TReader::ReadValue()
{
  const TValueType V = NextValue();
  ++FPos;
  return V;
}

// On a mismatch FPos stays on the wrong type byte, so the error points at it.
void TReader::CheckValue(TValueType AExpected)
{
  const TValueType V = NextValue();
  if (V != AExpected)
    Error(QStringLiteral("Ungültiger Werttyp %1, erwartet %2").arg(int(V)).arg(int(AExpected)));
  ++FPos;
}

void TReader::ReadSignature()
{
  Need(4);
  if (FData.mid(FPos, 4) != kSignature)
    Error(QStringLiteral("Ungültiges Datenstromformat"));
  FPos += 4;
}

// The single length byte limits these strings to 255 bytes, the limit that WriteStr cuts to.
QString TReader::ReadStr()
{
  const int Length = int(ReadLE(1));
  Need(Length);
  const QString S = Cp1252ToUnicode(FData.mid(FPos, Length));
  FPos += Length;
  return S;
}

// Reads every string form that TWriter and TTextToBinary produce; ANSI forms are decoded from the
// Windows code page, and wide forms two bytes per UTF-16 unit.
QString TReader::ReadString()
{
  const TValueType V = NextValue();
  QString S;
  switch (V) {
  case vaString:
  case vaLString: {
    ++FPos;
    const qsizetype Length = V == vaString ? qsizetype(ReadLE(1)) : ReadLength(1);
    Need(Length);
    S = Cp1252ToUnicode(FData.mid(FPos, Length));
    FPos += Length;
    break;
  }
  case vaUTF8String: {
    ++FPos;
    const qsizetype Length = ReadLength(1);
    // ReadLength has already made sure that Length bytes remain, so the pointer arithmetic stays
    // inside FData.
    S = QString::fromUtf8(FData.constData() + FPos, Length);
    FPos += Length;
    break;
  }
  case vaWString:
  case vaUString: {
    ++FPos;
    const qsizetype Length = ReadLength(2);
    S.resize(Length);
    for (qsizetype i = 0; i < Length; ++i)
      S[i] = QChar(char16_t(ReadLE(2)));
    break;
  }
  default:
    Error(QStringLiteral("Ungültiger Werttyp %1 für einen Text").arg(int(V)));
  }
  return S;
}

qint64 TReader::ReadInt64()
{
  const TValueType V = NextValue();
  switch (V) {
  // Each width is cast to its signed type before widening, so an vaInt8 byte 0xFF reads as -1, not
  // 255.
  case vaInt8:
    ++FPos;
    return qint8(ReadLE(1));
  case vaInt16:
    ++FPos;
    return qint16(ReadLE(2));
  case vaInt32:
    ++FPos;
    return qint32(ReadLE(4));
  case vaInt64:
    ++FPos;
    return qint64(ReadLE(8));
  default:
    Error(QStringLiteral("Ungültiger Werttyp %1 für eine Zahl").arg(int(V)));
  }
}

// Values outside 32 bits reset FPos to the type byte and throw, so the error points at the number.
int TReader::ReadInteger()
{
  const qsizetype At = FPos;
  const qint64 V = ReadInt64();
  if (V < INT32_MIN || V > INT32_MAX) {
    FPos = At;
    Error(QStringLiteral("Die Zahl %1 ist zu groß").arg(V));
  }
  return int(V);
}

bool TReader::ReadBoolean()
{
  const TValueType V = NextValue();
  if (V != vaTrue && V != vaFalse)
    Error(QStringLiteral("Ungültiger Werttyp %1 für einen Wahrheitswert").arg(int(V)));
  ++FPos;
  return V == vaTrue;
}

QString TReader::ReadIdent()
{
  const TValueType V = ReadValue();
  switch (V) {
  case vaIdent:
    return ReadStr();
  case vaFalse:
    return QStringLiteral("False");
  case vaTrue:
    return QStringLiteral("True");
  case vaNil:
    return QStringLiteral("nil");
  // An end marker reads as the identifier "Null" and is consumed like the other values.
  case vaNull:
    return QStringLiteral("Null");
  default:
    // The type byte has already been consumed, so FPos steps back one byte for the error position.
    --FPos;
    Error(QStringLiteral("Ungültiger Werttyp %1 für einen Bezeichner").arg(int(V)));
  }
}

QByteArray TReader::ReadBytes(qsizetype ACount)
{
  Need(ACount);
  const QByteArray B = FData.mid(FPos, ACount);
  FPos += ACount;
  return B;
}

QByteArray TReader::ReadBinary()
{
  CheckValue(vaBinary);
  const qsizetype Length = ReadLength(1);
  const QByteArray Content = FData.mid(FPos, Length);
  FPos += Length;
  return Content;
}

// For each name, the instance's ReadProperty is tried first. If it declines, FPropName is set and
// DefineProperties runs, so that DefineBinaryProperty can claim the name. The final ReadListEnd
// consumes the end marker that ended the loop.
void TReader::ReadProperties(TPersistent &AInstance)
{
  while (!EndOfList()) {
    const qsizetype At = FPos;
    const QString Name = ReadStr();
    bool Read = false;
    try {
      Read = AInstance.ReadProperty(Name, *this);
      if (!Read) {
        FPropName = Name;
        FPropRead = false;
        AInstance.DefineProperties(*this);
        Read = FPropRead;
        FPropName.clear();
      }
    } catch (const EReadError &) {
      // Read errors pass through unchanged; any other Exception is wrapped with the position of
      // the property name.
      throw;
    } catch (const Exception &E) {
      // A setter that refuses the value: the stream is damaged.
      throw EReadError(
          QStringLiteral("Ungültiger Wert der Eigenschaft %1: %2 (Position %3)").arg(Name, E.Message()).arg(At));
    }
    // Nobody claimed the name: FPos goes back to the name, and reading stops with an error.
    if (!Read) {
      FPos = At;
      Error(QStringLiteral("Unbekannte Eigenschaft %1").arg(Name));
    }
  }
  ReadListEnd();
}

void TReader::DefineBinaryProperty(const QString &AName, const TBinaryReader &ARead, const TBinaryWriter &,
                                   bool)
{
  // Acts only for the name that ReadProperties is currently looking up, compared without case, and
  // only once per name.
  if (FPropRead || FPropName.compare(AName, Qt::CaseInsensitive) != 0)
    return;
  FPropRead = true;
  const QByteArray Content = ReadBinary();
  ARead(*this, Content);
}

// Existing items are cleared first, so a read replaces the collection's contents instead of adding
// to them.
void TReader::ReadCollection(TCollection &ACollection)
{
  CheckValue(vaCollection);
  TNesting Level(*this);
  ACollection.Clear();
  while (!EndOfList()) {
    // An item may carry its order index in front; it is not kept.
    const TValueType V = NextValue();
    // Only the three shorter integer types are taken as an order index, and the number is read and
    // dropped.
    if (V == vaInt8 || V == vaInt16 || V == vaInt32)
      ReadInt64();
    ReadListBegin();
    ReadProperties(*ACollection.Add());
  }
  ReadListEnd();
}

std::unique_ptr<TComponent> TReader::ReadObject()
{
  TNesting Level(*this);
  // A byte whose high nibble is 0xF is a flag byte; its child position, if present, is skipped, so
  // ReadObject keeps no flags.
  const quint8 First = quint8(NextValue());
  if ((First & 0xF0) == 0xF0) {
    ++FPos;
    if (First & ffChildPos)
      ReadInt64();
  }
  const qsizetype At = FPos;
  const QString ClassName = ReadStr();
  const TPersistentClass Class = GetClass(ClassName);
  if (!Class) {
    FPos = At;
    Error(QStringLiteral("Klasse %1 nicht gefunden").arg(ClassName));
  }
  // If the instance is not a component, Error throws while the instance is still held by Instance,
  // which deletes it.
  std::unique_ptr<TPersistent> Instance = Class();
  auto *Component = dynamic_cast<TComponent *>(Instance.get());
  if (!Component) {
    FPos = At;
    Error(QStringLiteral("Die Klasse %1 ist keine Komponente").arg(ClassName));
  }
  // Ownership moves from the TPersistent pointer to the TComponent pointer for the same object.
  Instance.release();
  std::unique_ptr<TComponent> Result(Component);
  Result->Name = ReadStr();
  ReadProperties(*Result);
  // Children are read recursively until the end marker and attached in stream order; each level
  // goes through TNesting.
  while (!EndOfList())
    Result->InsertComponent(ReadObject());
  ReadListEnd();
  return Result;
}

std::unique_ptr<TComponent> TReader::ReadRootComponent()
{
  ReadSignature();
  return ReadObject();
}

// The inner reader starts from this reader's depth, so the nesting limit applies across embedded
// streams as well.
std::unique_ptr<TComponent> TReader::ReadNestedComponent(const QByteArray &AContent) const
{
  // The object inside counts as one level below this reader's.
  TReader Inner(AContent, FDepth);
  return Inner.ReadRootComponent();
}

std::unique_ptr<TComponent> TReader::BytesToComponent(const QByteArray &AData)
{
  TReader R(AData);
  return R.ReadRootComponent();
}

// --- textual form ----------------------------------------------------------------

namespace {

// Binary to text, as the run-time library writes it: two blanks per level,
// texts quoted with other characters as #n, binary data as hex in lines of
// 32 bytes.
class TBinaryToText
{
public:
  explicit TBinaryToText(const QByteArray &AData) : R(AData) {}

  // Reading stops after the root object's final end marker; any later bytes are not looked at.
  QByteArray Run()
  {
    R.ReadSignature();
    Object(QByteArray());
    return Out;
  }

private:
  // Runs of printable ASCII (32 to 126) go inside quotes, with an apostrophe doubled, and every
  // other unit becomes #code. For example, a, line feed, b gives 'a'#10'b', and an empty text
  // gives ''.
  static void QuoteUnits(QByteArray &AOut, const QString &AText)
  {
    if (AText.isEmpty()) {
      AOut += "''";
      return;
    }
    bool Open = false;
    for (const QChar c : AText) {
      const char16_t u = c.unicode();
      if (u >= 32 && u <= 126) {
        if (!Open)
          AOut += '\'';
        Open = true;
        AOut += char(u);
        if (u == '\'')
          AOut += '\'';
      } else {
        if (Open)
          AOut += '\'';
        Open = false;
        AOut += '#' + QByteArray::number(int(u));
      }
    }
    if (Open)
      AOut += '\'';
  }

  void Value(const QByteArray &AIndent)
  {
    const TValueType V = R.NextValue();
    switch (V) {
    case vaList: {
      // Lists count one nesting level and are printed one element per line, indented two blanks
      // deeper.
      TReader::TNesting Level(R);
      R.ReadValue();
      Out += "(\n";
      while (!R.EndOfList()) {
        Out += AIndent + "  ";
        Value(AIndent + "  ");
        Out += '\n';
      }
      R.ReadValue();
      Out += AIndent + ')';
      break;
    }
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      Out += QByteArray::number(R.ReadInt64());
      break;
    // The eight bytes are joined from the last one down, which reads them little-endian as an
    // unsigned number.
    case vaQWord: {
      R.ReadValue();
      quint64 Q = 0;
      const QByteArray B = R.ReadBytes(8);
      for (int i = 7; i >= 0; --i)
        Q = (Q << 8) | quint8(B[i]);
      Out += QByteArray::number(Q);
      break;
    }
    case vaString:
    case vaLString: {
      // ANSI bytes are shown by their code, as the Windows tools do.
      const QString S = R.ReadString();
      QString Latin;
      for (const char b : UnicodeToCp1252(S))
        Latin += QChar(quint8(b));
      QuoteUnits(Out, Latin);
      break;
    }
    case vaWString:
    case vaUString:
    case vaUTF8String:
      QuoteUnits(Out, R.ReadString());
      break;
    case vaIdent:
    case vaFalse:
    case vaTrue:
    case vaNil:
      Out += UnicodeToCp1252(R.ReadIdent());
      break;
    case vaBinary: {
      const QByteArray B = R.ReadBinary();
      Out += "{\n";
      // Each line holds 32 bytes, which is 64 upper-case hex digits, indented two blanks deeper
      // than the braces.
      for (qsizetype i = 0; i < B.size(); i += 32)
        Out += AIndent + "  " + B.mid(i, 32).toHex().toUpper() + '\n';
      Out += AIndent + '}';
      break;
    }
    case vaSet: {
      R.ReadValue();
      Out += '[';
      bool First = true;
      // Set members are short strings, and the list ends at the first empty one.
      while (true) {
        const QString Name = R.ReadStr();
        if (Name.isEmpty())
          break;
        if (!First)
          Out += ", ";
        First = false;
        Out += UnicodeToCp1252(Name);
      }
      Out += ']';
      break;
    }
    case vaCollection: {
      TReader::TNesting Level(R);
      R.ReadValue();
      Out += '<';
      while (!R.EndOfList()) {
        Out += "  \n" + AIndent + "  item";
        const TValueType O = R.NextValue();
        // An item's order index, if present, is printed as [n] after "item", which is the form
        // TTextToBinary::Value parses back.
        if (O == vaInt8 || O == vaInt16 || O == vaInt32)
          Out += " [" + QByteArray::number(R.ReadInt64()) + ']';
        Out += '\n';
        R.ReadListBegin();
        Properties(AIndent + "    ");
        Out += AIndent + "  end";
      }
      R.ReadValue();
      Out += '>';
      break;
    }
    default:
      R.Error(QStringLiteral("Der Werttyp %1 kann nicht als Text geschrieben werden").arg(int(V)));
    }
  }

  // Properties until the end tag, each on its own line.
  void Properties(const QByteArray &AIndent)
  {
    while (!R.EndOfList()) {
      Out += AIndent + UnicodeToCp1252(R.ReadStr()) + " = ";
      Value(AIndent);
      Out += '\n';
    }
    R.ReadValue();
  }

  // The header keyword follows the flags: "inherited" wins over "inline", and without a flag byte
  // it is "object". An empty name prints only the class; otherwise it prints "Name: Class".
  void Object(const QByteArray &AIndent)
  {
    TReader::TNesting Level(R);
    int Flags = 0;
    qint64 ChildPos = -1;
    const quint8 First = quint8(R.NextValue());
    if ((First & 0xF0) == 0xF0) {
      R.ReadValue();
      Flags = First & 0x0F;
      if (Flags & ffChildPos)
        ChildPos = R.ReadInt64();
    }
    const QByteArray ClassName = UnicodeToCp1252(R.ReadStr());
    const QByteArray Name = UnicodeToCp1252(R.ReadStr());
    Out += AIndent;
    Out += (Flags & ffInherited) ? "inherited " : (Flags & ffInline) ? "inline " : "object ";
    Out += Name.isEmpty() ? ClassName : Name + ": " + ClassName;
    if (Flags & ffChildPos)
      Out += " [" + QByteArray::number(ChildPos) + ']';
    Out += '\n';
    Properties(AIndent + "  ");
    while (!R.EndOfList())
      Object(AIndent + "  ");
    R.ReadValue();
    Out += AIndent + "end\n";
  }

  TReader R;
  QByteArray Out;
};

// Text to binary: a small parser over the textual form.
class TTextToBinary
{
public:
  // FText is held by reference, so the text must outlive the parser. W is built on Out, which is
  // declared before it and so is constructed first.
  explicit TTextToBinary(const QByteArray &AText) : FText(AText), W(Out) {}

  QByteArray Run()
  {
    W.WriteSignature();
    // Only a leading object, inherited or inline keyword is accepted.
    if (!PeekIdent("object") && !PeekIdent("inherited") && !PeekIdent("inline"))
      Error(QStringLiteral("Ungültiges Datenstromformat: weder Binär- noch Textform"));
    Object();
    return Out;
  }

private:
  // The line number is the count of line feeds before FPos, plus one.
  [[noreturn]] void Error(const QString &AText) const
  {
    int Line = 1;
    for (qsizetype i = 0; i < FPos && i < FText.size(); ++i)
      if (FText[i] == '\n')
        ++Line;
    throw EReadError(QStringLiteral("%1 (Zeile %2)").arg(AText).arg(Line));
  }

  void SkipBlanks()
  {
    // Every byte up to 32 counts as a blank, so tabs, line breaks and other control bytes are all
    // skipped.
    while (FPos < FText.size() && quint8(FText[FPos]) <= 32)
      ++FPos;
  }

  char Peek()
  {
    SkipBlanks();
    // Gives '\0' at the end of the text, which the loops use to detect a missing closing token.
    return FPos < FText.size() ? FText[FPos] : '\0';
  }

  void Expect(char C)
  {
    if (Peek() != C)
      Error(QStringLiteral("'%1' erwartet").arg(QLatin1Char(C)));
    ++FPos;
  }

  static bool IsIdentChar(char C, bool AFirst)
  {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || (!AFirst && C >= '0' && C <= '9');
  }

  // A name; with ADotted also "Font.Name".
  QString Ident(bool ADotted = false)
  {
    SkipBlanks();
    const qsizetype Start = FPos;
    while (FPos < FText.size() &&
           (IsIdentChar(FText[FPos], FPos == Start) || (ADotted && FPos > Start && FText[FPos] == '.')))
      ++FPos;
    if (FPos == Start)
      Error(QStringLiteral("Bezeichner erwartet"));
    return QString::fromLatin1(FText.mid(Start, FPos - Start));
  }

  // Matches the word without case and without consuming it. A following identifier character means
  // no match, so "objectX" is not "object".
  bool PeekIdent(const char *AWord)
  {
    SkipBlanks();
    const qsizetype L = qsizetype(strlen(AWord));
    if (FText.size() - FPos < L || FText.mid(FPos, L).compare(AWord, Qt::CaseInsensitive) != 0)
      return false;
    return FPos + L >= FText.size() || !IsIdentChar(FText[FPos + L], false);
  }

  // Accepts an optional sign, then decimal digits or '$' and hex digits. The sign is applied after
  // parsing: "-$10" gives -16.
  qint64 Number()
  {
    SkipBlanks();
    bool Negative = false;
    if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+')) {
      Negative = FText[FPos] == '-';
      ++FPos;
    }
    const qsizetype Start = FPos;
    bool Hex = false;
    if (FPos < FText.size() && FText[FPos] == '$') {
      Hex = true;
      ++FPos;
    }
    const qsizetype Digits = FPos;
    while (FPos < FText.size() && (std::isdigit(quint8(FText[FPos])) || (Hex && std::isxdigit(quint8(FText[FPos])))))
      ++FPos;
    if (FPos == Digits)
      Error(QStringLiteral("Zahl erwartet"));
    // A fraction or an exponent directly after the digits is rejected, not cut off. In hex, E is
    // taken as a digit.
    if (FPos < FText.size() && (FText[FPos] == '.' || FText[FPos] == 'E' || FText[FPos] == 'e'))
      Error(QStringLiteral("Gleitkommazahlen werden nicht unterstützt"));
    bool Ok = false;
    const qint64 V = Hex ? qint64(FText.mid(Digits, FPos - Digits).toULongLong(&Ok, 16))
                         : FText.mid(Start, FPos - Start).toLongLong(&Ok, 10);
    if (!Ok)
      Error(QStringLiteral("Die Zahl ist zu groß"));
    return Negative ? -V : V;
  }

  // Quoted parts and #n characters, joined by "+" across lines.
  QString Text()
  {
    QString S;
    while (true) {
      const char C = Peek();
      if (C == '\'') {
        ++FPos;
        QByteArray Part;
        while (true) {
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
            Error(QStringLiteral("Text nicht abgeschlossen"));
          if (FText[FPos] == '\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              Part += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          Part += FText[FPos++];
        }
        // Hand-written files may be UTF-8 or in the Windows code page.
        QStringDecoder Utf8(QStringDecoder::Utf8);
        // Each quoted part is decoded as UTF-8 if it is valid UTF-8, and from the Windows code
        // page otherwise.
        const QString Decoded = Utf8(Part);
        S += Utf8.hasError() ? Cp1252ToUnicode(Part) : Decoded;
        continue;
      }
      if (C == '#') {
        ++FPos;
        const qint64 Code = Number();
        // #n must fit one UTF-16 unit, 0 to 65535.
        if (Code < 0 || Code > 0xFFFF)
          Error(QStringLiteral("Ungültiger Zeichencode %1").arg(Code));
        S += QChar(char16_t(Code));
        continue;
      }
      if (C == '+') {
        const qsizetype At = FPos;
        ++FPos;
        const char N = Peek();
        if (N == '\'' || N == '#')
          continue;
        // A "+" that is not followed by a quote or # is put back for the caller, and the text ends
        // before it.
        FPos = At;
      }
      break;
    }
    return S;
  }

  // Non-ASCII text is always written as vaWString, with a four-byte unit count and then each unit
  // low byte first: "Größe" gives count 5 and ten bytes. ASCII text goes through WriteString.
  void WriteText(const QString &S)
  {
    if (!IsAscii(S)) {
      W.WriteValue(vaWString);
      const quint32 N = quint32(S.size());
      for (int i = 0; i < 4; ++i)
        Out.append(char((N >> (8 * i)) & 0xFF));
      for (const QChar c : S) {
        Out.append(char(c.unicode() & 0xFF));
        Out.append(char(c.unicode() >> 8));
      }
      return;
    }
    W.WriteString(S);
  }

  void Value()
  {
    const char C = Peek();
    if (C == '\'' || C == '#') {
      WriteText(Text());
    } else if (C == '-' || C == '+' || C == '$' || std::isdigit(quint8(C))) {
      W.WriteInteger(Number());
    } else if (C == '[') {
      ++FPos;
      W.WriteValue(vaSet);
      // "[]" gives an empty set: just vaSet and the closing empty string.
      if (Peek() != ']') {
        while (true) {
          W.WriteStr(Ident());
          if (Peek() != ',')
            break;
          ++FPos;
        }
      }
      Expect(']');
      W.WriteStr(QString());
    } else if (C == '(') {
      // Nest caps the depth of lists, collections and objects at the same limit the binary reader
      // uses.
      Nest Level(*this);
      ++FPos;
      W.WriteListBegin();
      while (Peek() != ')') {
        if (Peek() == '\0')
          Error(QStringLiteral("')' erwartet"));
        Value();
      }
      ++FPos;
      W.WriteListEnd();
    } else if (C == '{') {
      ++FPos;
      QByteArray Hex;
      while (true) {
        const char H = Peek();
        if (H == '}')
          break;
        if (!std::isxdigit(quint8(H)))
          Error(QStringLiteral("Hexadezimale Daten erwartet"));
        Hex += H;
        ++FPos;
      }
      ++FPos;
      // Blanks between the digits are skipped by Peek, but the digits must still pair up into
      // whole bytes.
      if (Hex.size() % 2)
        Error(QStringLiteral("Ungerade Anzahl hexadezimaler Ziffern"));
      W.WriteBinary(QByteArray::fromHex(Hex));
    } else if (C == '<') {
      Nest Level(*this);
      ++FPos;
      W.WriteValue(vaCollection);
      while (Peek() != '>') {
        if (!PeekIdent("item"))
          Error(QStringLiteral("'item' erwartet"));
        // Consumes the keyword "item" that PeekIdent has just checked for.
        Ident();
        if (Peek() == '[') {
          ++FPos;
          W.WriteInteger(Number());
          Expect(']');
        }
        W.WriteListBegin();
        while (!PeekIdent("end"))
          Property();
        Ident();
        W.WriteListEnd();
      }
      ++FPos;
      W.WriteListEnd();
    } else if (IsIdentChar(C, true)) {
      // A dotted name is allowed as a value, and True, False and nil are turned into their own
      // type bytes by WriteIdent.
      W.WriteIdent(Ident(true));
    } else {
      Error(QStringLiteral("Wert erwartet"));
    }
  }

  void Property()
  {
    W.WritePropName(Ident(true));
    Expect('=');
    Value();
  }

  // A single word after the keyword is the class name, and the component name stays empty; "Name:
  // Class" gives both. A flag byte is written only when some flag is set.
  void Object()
  {
    Nest Level(*this);
    int Flags = 0;
    if (PeekIdent("inherited"))
      Flags = ffInherited;
    else if (PeekIdent("inline"))
      Flags = ffInline;
    else if (!PeekIdent("object"))
      Error(QStringLiteral("'object' erwartet"));
    Ident();
    QString Name = Ident();
    QString ClassName;
    if (Peek() == ':') {
      ++FPos;
      ClassName = Ident();
    } else {
      ClassName = Name;
      Name.clear();
    }
    qint64 ChildPos = 0;
    if (Peek() == '[') {
      ++FPos;
      Flags |= ffChildPos;
      ChildPos = Number();
      Expect(']');
    }
    if (Flags) {
      W.WriteValue(TValueType(0xF0 | Flags));
      if (Flags & ffChildPos)
        W.WriteInteger(ChildPos);
    }
    W.WriteStr(ClassName);
    W.WriteStr(Name);
    // The property list ends at "end" or at the start of a nested object, whichever comes first.
    while (!PeekIdent("end") && !PeekIdent("object") && !PeekIdent("inherited") && !PeekIdent("inline")) {
      if (Peek() == '\0')
        Error(QStringLiteral("'end' erwartet"));
      Property();
    }
    W.WriteListEnd();
    while (!PeekIdent("end")) {
      if (Peek() == '\0')
        Error(QStringLiteral("'end' erwartet"));
      Object();
    }
    Ident();
    W.WriteListEnd();
  }

  // Raises the parser's depth for its lifetime and lowers it again on destruction, including when
  // parsing throws.
  class Nest
  {
  public:
    explicit Nest(TTextToBinary &AOwner) : FOwner(AOwner)
    {
      if (FOwner.FDepth >= TReader::MaxNesting)
        FOwner.Error(QStringLiteral("Die Daten sind tiefer als %1 Ebenen verschachtelt").arg(TReader::MaxNesting));
      ++FOwner.FDepth;
    }
    ~Nest() { --FOwner.FDepth; }

  private:
    TTextToBinary &FOwner;
  };

  const QByteArray &FText;
  qsizetype FPos = 0;
  int FDepth = 0;
  QByteArray Out;
  TWriter W;
};

} // namespace

// Converts a complete binary stream, starting with its signature, to the text form.
QByteArray ObjectBinaryToText(const QByteArray &ABinary) { return TBinaryToText(ABinary).Run(); }

// Converts text that starts with object, inherited or inline into a binary stream with the
// signature in front.
QByteArray ObjectTextToBinary(const QByteArray &AText) { return TTextToBinary(AText).Run(); }
