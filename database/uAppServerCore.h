#pragma once
// One message of the application-server protocol: an 88-byte header
// (little-endian integers, GUIDs in the Windows binary layout) and a payload
// enciphered with the Blowfish stream cipher under the application-server
// key. Encoding and decoding are pure functions over bytes, so the receive
// thread, the tests and the fuzzer run the same code.
//
//   TTraloApplicationServerMessage Msg;
//   Msg.Command = 1005;
//   Msg.StreamAsXML().SetPathText("loginname", User);   // XML payload
//   const QByteArray Wire = Msg.Encode(TraloApplicationServerKey());
//
//   TTraloApplicationServerMessageReader Reader(Key);   // receiving
//   Reader.Feed(Socket.readAll());
//   int Rc; std::unique_ptr<TTraloApplicationServerMessage> M;
//   while (Reader.Next(Rc, M)) if (Rc == 0) ...;        // -1 signature, -3 payload
//   if (Reader.Broken()) ...                             // end the connection
//
// The payload of an XML message is the document's text with its declaration
// in Windows-1252, characters the code page lacks written as character
// references; received XML is read as Windows-1252 whatever its declaration
// says (the server declares ISO-8859-1 but sends Windows-1252).
#include "framework/ubfwXMLDoc.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <memory>

enum TTraloApplicationServerMessageHeaderDataType { mdtUnknown = 0, mdtString = 1, mdtXML = 2, mdtStream = 3 };
enum TTraloApplicationServerMessageHeaderMsgType { mmtMessage = 0, mmtBroadcast = 1 };

// The key both ends encipher payloads with: the registry value
// "appserver-key" under the program's key, the machine root before the
// user's, else the program's default. The bytes are the text in
// Windows-1252. Never log or show it.
QByteArray TraloApplicationServerKey();
QString TraloApplicationServerKeyValueName();

class TTraloApplicationServerMessage;

// Where a message goes when it is sent: the client's connection. Send may be
// called on the UI thread while the connection reads on its own thread.
class TTraloApplicationServerIOHandler
{
public:
  virtual ~TTraloApplicationServerIOHandler() = default;
  virtual bool Connected() const = 0;
  // Encodes AMsg and queues its bytes; false when the connection is gone.
  virtual bool SendMessage(const TTraloApplicationServerMessage &AMsg) = 0;
};

class TTraloApplicationServerMessage
{
public:
  static constexpr int HeaderSize = 88;
  // A larger payload ends the connection before anything is allocated.
  static constexpr quint32 MaxPayloadSize = 16u * 1024u * 1024u;
  // Results of reading a message.
  enum { rcOK = 0, rcSignature = -1, rcError = -3 };

  static QByteArray Signature();

  TTraloApplicationServerMessage();
  ~TTraloApplicationServerMessage();
  TTraloApplicationServerMessage(const TTraloApplicationServerMessage &) = delete;
  TTraloApplicationServerMessage &operator=(const TTraloApplicationServerMessage &) = delete;

  // Empties the payload, zeroes numbers and Result, a null RequestMsgID, a
  // new MsgID, data type unknown, type message.
  void Clear();
  // Clear, then the command of AMsg.
  void LoadHeaderDataFrom(const TTraloApplicationServerMessage &AMsg);

  int Command = 0;
  int ParamInt1 = 0;
  int ParamInt2 = 0;
  double ParamFloat1 = 0;
  double ParamFloat2 = 0;
  QUuid MsgID;
  QUuid RequestMsgID;
  TTraloApplicationServerMessageHeaderDataType ParamDataType = mdtUnknown;
  TTraloApplicationServerMessageHeaderMsgType MsgType = mmtMessage;
  int Result = 0;

  // The payload bytes (raw for streams; deciphered after receiving).
  QByteArray &Stream() { return FStream; }
  const QByteArray &Stream() const { return FStream; }
  void SetStream(const QByteArray &AData);

  // The ANSI string: the buffer, or for a string or XML message with an
  // empty buffer the stream's bytes. Setting a non-empty value makes the
  // message a string message; the stream is emptied in any case.
  QByteArray StreamAsString() const;
  void SetStreamAsString(const QByteArray &AValue);
  // The same as text; characters Windows-1252 lacks become "?".
  QString StreamAsText() const;
  void SetStreamAsText(const QString &AValue);

  // The XML document, created on first use with the root element "msg";
  // a message of unknown type becomes an XML message.
  TbfwXMLDoc &StreamAsXML();
  bool HasXML() const { return FXML != nullptr; }

  // The connection Send writes to.
  void SetClientIOHandler(std::shared_ptr<TTraloApplicationServerIOHandler> AHandler)
  {
    FIOHandler = std::move(AHandler);
  }
  // False when no connection takes the message.
  bool Send() const;

  // The payload as it goes out, before enciphering.
  QByteArray PlainPayload() const;
  // Header and enciphered payload. Raises Exception when the key is unusable.
  QByteArray Encode(const QByteArray &AKey) const;

  // Takes the header fields from exactly HeaderSize bytes; false (nothing
  // taken over) when the signature differs. ALength: the payload size.
  bool DecodeHeader(const char *AHeader, quint32 &ALength);
  // Deciphers AEnciphered into the stream and, for XML, parses it. False
  // when the cipher's count check fails.
  bool DecodePayload(const QByteArray &AEnciphered, const QByteArray &AKey);

private:
  QByteArray FStream;
  QByteArray FString;
  std::unique_ptr<TbfwXMLDoc> FXML;
  std::shared_ptr<TTraloApplicationServerIOHandler> FIOHandler;
};

// Reads messages out of a byte stream that arrives in pieces of any size.
class TTraloApplicationServerMessageReader
{
public:
  explicit TTraloApplicationServerMessageReader(const QByteArray &AKey) : FKey(AKey) {}

  void Feed(const QByteArray &ABytes);
  // True when one result is ready: rcOK with AMsg, rcSignature (88 bytes
  // thrown away), rcError (a payload that did not decipher). False when
  // more bytes are needed or the reader is broken.
  bool Next(int &AResult, std::unique_ptr<TTraloApplicationServerMessage> &AMsg);
  // A header announced more than MaxPayloadSize: nothing after it can be
  // trusted, the connection has to end.
  bool Broken() const { return FBroken; }
  qint64 Buffered() const { return FBuffer.size() - FPos; }

private:
  QByteArray FKey;
  QByteArray FBuffer;
  qint64 FPos = 0;
  std::unique_ptr<TTraloApplicationServerMessage> FPending;
  quint32 FLength = 0;
  bool FBroken = false;
};
