#pragma once
// TUpdateSignature: module archives are installed only when they carry the
// publisher's Ed25519 signature. The service serves the detached signature
// (64 bytes over the archive's bytes) beside each archive; the updater
// checks it against the public key before anything is unpacked.
//
//   const QByteArray Key = TUpdateSignature::PublicKey(); // setting, else built in
//   if (!TUpdateSignature::VerifyFile(Archive, Signature, Key))
//     ... refuse the module ...
//
// The publisher signs with tools/update-sign (Sign below); the private key
// never enters the repository.
#include <QByteArray>
#include <QString>

class TUpdateSignature
{
public:
  static constexpr int SignatureSize = 64;
  static constexpr int KeySize = 32;

  // The raw 32-byte public key: the updater's setting "UpdatePublicKey"
  // (base64 of the raw key) when set, else the built-in key. A setting that
  // is no such key gives an empty key, which verifies nothing: a wrong
  // setting must not fall back to accepting another key silently.
  static QByteArray PublicKey();
  // The key built in from resources/update-key.pub.
  static QByteArray BuiltInPublicKey();
  // Base64 text of a raw key; empty when it is not exactly KeySize bytes.
  static QByteArray DecodeKey(const QByteArray &ABase64);

  // True when ASignature is APublicKey's Ed25519 signature over the bytes.
  static bool Verify(const char *AData, qint64 ASize, const QByteArray &ASignature, const QByteArray &APublicKey);
  static bool Verify(const QByteArray &AData, const QByteArray &ASignature, const QByteArray &APublicKey);
  // The same over a file's bytes (mapped, not copied, as archives may be large).
  static bool VerifyFile(const QString &AFile, const QByteArray &ASignature, const QByteArray &APublicKey);

  // The private key of a key file: PEM ("BEGIN PRIVATE KEY", as
  // "openssl genpkey -algorithm ed25519" writes it) or the raw 32 bytes.
  // Returns the raw 32-byte private key; empty with AError otherwise.
  static QByteArray ReadPrivateKey(const QByteArray &AKeyFile, QString &AError);
  // The raw public key of a raw private key; empty when it is none.
  static QByteArray PublicKeyOf(const QByteArray &APrivateKey);
  // The 64-byte signature over AData; empty with AError when signing failed.
  static QByteArray Sign(const QByteArray &AData, const QByteArray &APrivateKey, QString &AError);
};
