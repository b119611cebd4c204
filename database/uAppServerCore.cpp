/*
 * Turns messages into bytes and back: Encode writes the header fields at fixed little-endian
 * offsets behind a six-byte signature and appends the payload enciphered with the key, and
 * DecodeHeader and DecodePayload reverse the two parts separately. The key comes from the registry
 * under the machine root, then the user root, else the built-in default. The reader keeps a byte
 * buffer and a read position across Feed calls, takes one header, then waits for the whole payload
 * while the decoded header waits in FPending. A header announcing too large a payload makes the
 * reader broken for good.
 */
#include "database/uAppServerCore.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwCompression.h"
#include "platform/os/osRegistry.h"
#include "platform/rtl/rtlCodePage.h"

#include <QBuffer>
#include <QtEndian>
#include <cstring>

namespace {

// Two lines of 33 characters; the server is built with the same text.
const char kDefaultKey[] = "awMmjSr#otww!%MpbvbgrkJCJhgj!%FvK\r\ntYJmC!5YKoMQKDW9TF3KAsjjsTEipA&&c";

// The first six bytes of every header; DecodeHeader rejects any header that starts differently.
const unsigned char kSignature[6] = {0x13, 0x4D, 0x30, 0x0A, 0x64, 0xEA};

// Header offsets.
enum {
  // Integers take 4 bytes, GUIDs 16 and doubles 8, so the fields end at 88, which is HeaderSize;
  // bytes between fields (6-7, 21-23, 28-31, 65-67) stay zero when encoding.
  hoCommand = 8,
  hoParamInt1 = 12,
  hoParamInt2 = 16,
  hoDataType = 20,
  hoLength = 24,
  hoMsgID = 32,
  hoRequestMsgID = 48,
  hoMsgType = 64,
  hoParamFloat1 = 68,
  hoParamFloat2 = 76,
  hoResult = 84
};

// Reads the key value under the program's registry path in the given root; a missing key or a
// failed read gives an empty string.
QString RegistryKeyValue(TRegistryRoot ARoot)
{
  try {
    TRegistry Reg(ARoot);
    if (Reg.OpenKeyReadOnly(bfwApplication().RegistryKeyPath()))
      return Reg.ReadString(TraloApplicationServerKeyValueName());
  } catch (const Exception &) {
    // A value of another type counts as not set.
  }
  return QString();
}

// The Windows layout of a GUID: the first three groups little-endian, the
// last eight bytes as they are.
void PutGUID(char *AData, const QUuid &AGuid)
{
  // E.g. data1 0x12345678 is written as the bytes 78 56 34 12.
  qToLittleEndian<quint32>(AGuid.data1, AData);
  qToLittleEndian<quint16>(AGuid.data2, AData + 4);
  qToLittleEndian<quint16>(AGuid.data3, AData + 6);
  std::memcpy(AData + 8, AGuid.data4, 8);
}

QUuid GetGUID(const char *AData)
{
  QUuid G;
  G.data1 = qFromLittleEndian<quint32>(AData);
  G.data2 = qFromLittleEndian<quint16>(AData + 4);
  G.data3 = qFromLittleEndian<quint16>(AData + 6);
  std::memcpy(G.data4, AData + 8, 8);
  return G;
}

void PutDouble(char *AData, double AValue)
{
  // The double's bit pattern is copied through an integer, so it goes out as 8 little-endian bytes
  // whatever the host order.
  quint64 Bits;
  std::memcpy(&Bits, &AValue, sizeof Bits);
  qToLittleEndian<quint64>(Bits, AData);
}

double GetDouble(const char *AData)
{
  const quint64 Bits = qFromLittleEndian<quint64>(AData);
  double Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  return Value;
}

} // namespace

QString TraloApplicationServerKeyValueName() { return QStringLiteral("appserver-key"); }

QByteArray TraloApplicationServerKey()
{
  // An empty value counts as not set, so the user root is tried next.
  QString Key = RegistryKeyValue(HKEY_LOCAL_MACHINE);
  if (Key.isEmpty())
    Key = RegistryKeyValue(HKEY_CURRENT_USER);
  if (Key.isEmpty())
    return QByteArray(kDefaultKey);
  // The key's bytes are the text in Windows-1252, as both ends must use the same bytes.
  return UnicodeToCp1252(Key);
}

// ------------------------------------------------------------ message

QByteArray TTraloApplicationServerMessage::Signature()
{
  return QByteArray(reinterpret_cast<const char *>(kSignature), sizeof kSignature);
}

// Clear runs in the constructor, so every new message gets its own MsgID.
TTraloApplicationServerMessage::TTraloApplicationServerMessage() { Clear(); }

TTraloApplicationServerMessage::~TTraloApplicationServerMessage() = default;

void TTraloApplicationServerMessage::Clear()
{
  FStream.clear();
  FString.clear();
  FXML.reset();
  Command = 0;
  ParamInt1 = 0;
  ParamInt2 = 0;
  ParamFloat1 = 0;
  ParamFloat2 = 0;
  Result = 0;
  RequestMsgID = QUuid();
  MsgID = QUuid::createUuid();
  ParamDataType = mdtUnknown;
  MsgType = mmtMessage;
}

void TTraloApplicationServerMessage::LoadHeaderDataFrom(const TTraloApplicationServerMessage &AMsg)
{
  // The command is kept before Clear, which also allows AMsg to be this message itself.
  const int C = AMsg.Command;
  Clear();
  Command = C;
}

void TTraloApplicationServerMessage::SetStream(const QByteArray &AData)
{
  FStream = AData;
  // Emptying FString lets StreamAsString fall back to the new stream for string and XML messages.
  FString.clear();
}

QByteArray TTraloApplicationServerMessage::StreamAsString() const
{
  // E.g. a received string message has an empty FString and type mdtString, so its deciphered
  // stream is returned.
  if (FString.isEmpty() && (ParamDataType == mdtString || ParamDataType == mdtXML))
    return FStream;
  return FString;
}

void TTraloApplicationServerMessage::SetStreamAsString(const QByteArray &AValue)
{
  // An empty value leaves the data type unchanged, but the stream is still emptied.
  if (!AValue.isEmpty()) {
    FString = AValue;
    ParamDataType = mdtString;
  }
  FStream.clear();
}

QString TTraloApplicationServerMessage::StreamAsText() const { return Cp1252ToUnicode(StreamAsString()); }

void TTraloApplicationServerMessage::SetStreamAsText(const QString &AValue)
{
  SetStreamAsString(UnicodeToCp1252(AValue));
}

TbfwXMLDoc &TTraloApplicationServerMessage::StreamAsXML()
{
  if (!FXML) {
    FXML = std::make_unique<TbfwXMLDoc>(QStringLiteral("msg"));
    FXML->RootNode();
    // A message already typed as string or stream keeps its type.
    if (ParamDataType == mdtUnknown)
      ParamDataType = mdtXML;
  }
  return *FXML;
}

bool TTraloApplicationServerMessage::Send() const { return FIOHandler && FIOHandler->SendMessage(*this); }

QByteArray TTraloApplicationServerMessage::PlainPayload() const
{
  switch (ParamDataType) {
  case mdtXML:
    // An XML-typed message without a parsed document sends its raw stream instead.
    if (FXML) {
      QBuffer B;
      B.open(QIODevice::WriteOnly);
      FXML->SaveToStream(&B);
      return B.data();
    }
    return FStream;
  case mdtString:
    return StreamAsString();
  default:
    return FStream;
  }
}

QByteArray TTraloApplicationServerMessage::Encode(const QByteArray &AKey) const
{
  QByteArray Payload = PlainPayload();
  // Enciphered in place; the length written below is that of the enciphered bytes.
  if (!TbfwCompressionStream::EncryptStream(Payload, AKey))
    throw Exception(QStringLiteral("Der Schlüssel des Anwendungsservers kann nicht verwendet werden."));
  // Zero-filled, so the unused gaps between fields go out as zeros.
  QByteArray Out(HeaderSize, '\0');
  char *H = Out.data();
  std::memcpy(H, kSignature, sizeof kSignature);
  qToLittleEndian<qint32>(Command, H + hoCommand);
  qToLittleEndian<qint32>(ParamInt1, H + hoParamInt1);
  qToLittleEndian<qint32>(ParamInt2, H + hoParamInt2);
  H[hoDataType] = char(ParamDataType);
  qToLittleEndian<quint32>(quint32(Payload.size()), H + hoLength);
  PutGUID(H + hoMsgID, MsgID);
  PutGUID(H + hoRequestMsgID, RequestMsgID);
  H[hoMsgType] = char(MsgType);
  PutDouble(H + hoParamFloat1, ParamFloat1);
  PutDouble(H + hoParamFloat2, ParamFloat2);
  qToLittleEndian<qint32>(Result, H + hoResult);
  return Out + Payload;
}

bool TTraloApplicationServerMessage::DecodeHeader(const char *AHeader, quint32 &ALength)
{
  // Clear only follows a matching signature, so a rejected header leaves the message untouched.
  if (std::memcmp(AHeader, kSignature, sizeof kSignature) != 0)
    return false;
  Clear();
  Command = qFromLittleEndian<qint32>(AHeader + hoCommand);
  ParamInt1 = qFromLittleEndian<qint32>(AHeader + hoParamInt1);
  ParamInt2 = qFromLittleEndian<qint32>(AHeader + hoParamInt2);
  const uchar Type = uchar(AHeader[hoDataType]);
  // A type byte above mdtStream (3), e.g. 7, becomes mdtUnknown.
  ParamDataType = Type <= mdtStream ? TTraloApplicationServerMessageHeaderDataType(Type) : mdtUnknown;
  ALength = qFromLittleEndian<quint32>(AHeader + hoLength);
  MsgID = GetGUID(AHeader + hoMsgID);
  RequestMsgID = GetGUID(AHeader + hoRequestMsgID);
  // Any type byte other than 1 is read as an ordinary message.
  MsgType = uchar(AHeader[hoMsgType]) == mmtBroadcast ? mmtBroadcast : mmtMessage;
  ParamFloat1 = GetDouble(AHeader + hoParamFloat1);
  ParamFloat2 = GetDouble(AHeader + hoParamFloat2);
  Result = qFromLittleEndian<qint32>(AHeader + hoResult);
  return true;
}

bool TTraloApplicationServerMessage::DecodePayload(const QByteArray &AEnciphered, const QByteArray &AKey)
{
  // Copied because deciphering works in place.
  QByteArray Data = AEnciphered;
  if (!TbfwCompressionStream::DecryptStream(Data, AKey))
    return false;
  FStream = Data;
  FString.clear();
  FXML.reset();
  if (ParamDataType == mdtXML) {
    // Read as Windows-1252 text: the declared encoding does not tell
    // what the server really sends.
    FXML = std::make_unique<TbfwXMLDoc>(QStringLiteral("msg"));
    FXML->LoadXML(Cp1252ToUnicode(FStream));
  }
  return true;
}

// ------------------------------------------------------------ reader

void TTraloApplicationServerMessageReader::Feed(const QByteArray &ABytes)
{
  if (FBroken || ABytes.isEmpty())
    return;
  // Once everything buffered has been read, the buffer starts over instead of growing.
  if (FPos > 0 && FPos == FBuffer.size()) {
    FBuffer.clear();
    FPos = 0;
  }
  FBuffer.append(ABytes);
}

bool TTraloApplicationServerMessageReader::Next(int &AResult,
                                                 std::unique_ptr<TTraloApplicationServerMessage> &AMsg)
{
  // AMsg is emptied on every call, so it only holds a message with rcOK.
  AMsg.reset();
  if (FBroken)
    return false;
  if (!FPending) {
    // Fewer than 88 bytes: the consumed prefix is dropped and the call waits for more.
    if (Buffered() < TTraloApplicationServerMessage::HeaderSize) {
      FBuffer.remove(0, FPos);
      FPos = 0;
      return false;
    }
    auto M = std::make_unique<TTraloApplicationServerMessage>();
    quint32 Length = 0;
    const char *Header = FBuffer.constData() + FPos;
    // The position moves past the header even when the signature fails, so those 88 bytes are
    // discarded and the next call reads what follows.
    FPos += TTraloApplicationServerMessage::HeaderSize;
    if (!M->DecodeHeader(Header, Length)) {
      AResult = TTraloApplicationServerMessage::rcSignature;
      return true;
    }
    // Checked before anything is stored, e.g. a length of 16777217 (16 MiB plus one) breaks the
    // reader without allocating.
    if (Length > TTraloApplicationServerMessage::MaxPayloadSize) {
      FBroken = true;
      FBuffer.clear();
      FPos = 0;
      return false;
    }
    FPending = std::move(M);
    FLength = Length;
  }
  // The decoded header waits in FPending across calls until the whole payload has arrived.
  if (Buffered() < qint64(FLength)) {
    FBuffer.remove(0, FPos);
    FPos = 0;
    return false;
  }
  std::unique_ptr<TTraloApplicationServerMessage> M = std::move(FPending);
  // A zero-length payload is not deciphered; the message is returned with an empty stream.
  if (FLength > 0) {
    const QByteArray Payload = FBuffer.mid(FPos, FLength);
    FPos += FLength;
    // The failed payload is consumed and its message dropped, so reading continues with the next
    // header.
    if (!M->DecodePayload(Payload, FKey)) {
      AResult = TTraloApplicationServerMessage::rcError;
      return true;
    }
  }
  AResult = TTraloApplicationServerMessage::rcOK;
  AMsg = std::move(M);
  return true;
}
