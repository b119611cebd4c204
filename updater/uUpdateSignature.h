#pragma once
// TUpdateSignature: module archives are installed only when they carry the
// publisher's Ed25519 signature for that module and that build. The service
// serves a signature file beside each archive: the signed text, which names
// the module id, the build and the archive's SHA-256, and the signature over
// that text. The updater checks it against the public key and against what
// it was about to install before anything is unpacked, so a genuine archive
// of an older build, or of another module, is refused like a forged one.
//
//   const QByteArray Key = TUpdateSignature::PublicKey(); // setting, else built in
//   TSignedModule Signed;
//   if (TUpdateSignature::CheckArchive(Archive, SigFile, ModuleID, Build, Key, &Signed) != scOk)
//     ... refuse the module ...
//
// The signature file, line by line, each ending in LF:
//   tralo-update-signature 1
//   module {0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}     (registry form: upper case, braces)
//   build 7                                           (decimal, no sign, no leading zero)
//   sha256 <64 lower-case hex digits of the archive>
//   signature <base64 of the 64-byte signature over the four lines above>
//
// The publisher signs with tools/update-sign (Sign below); the private key
// never enters the repository.
#include <QByteArray>
#include <QString>

// What a signature file says, once its signature holds.
struct TSignedModule
{
  QString ModuleID;
  int Build = 0;
  QByteArray Sha256; // raw 32 bytes
};

// Results of CheckArchive.
enum TSignatureCheck {
  scOk,
  scNotSigned,   // no signature file, a damaged one, another key, or another archive's bytes
  scOtherModule, // a genuine signature, for another module
  scOtherBuild   // a genuine signature, for another build of this module
};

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

  // A signature file is a few lines; an answer longer than this is none.
  static constexpr int MaxSignatureFile = 1024;

  // True when ASignature is APublicKey's Ed25519 signature over the bytes.
  static bool Verify(const QByteArray &AData, const QByteArray &ASignature, const QByteArray &APublicKey);

  // The SHA-256 of a file's bytes (raw 32 bytes); empty when it cannot be read.
  static QByteArray FileSha256(const QString &AFile);
  // The same for the open file AFd, read from its start (its offset stays).
  static QByteArray FileSha256(int AFd);
  // The signed text for a module, a build and an archive's SHA-256 (raw);
  // empty when the module id is no GUID or the build is below 1.
  static QByteArray SignedText(const QString &AModuleID, int ABuild, const QByteArray &ASha256);
  // The signature file: the signed text and its signature line.
  static QByteArray SignatureFile(const QByteArray &ASignedText, const QByteArray &ASignature);
  // Reads a signature file whose signature holds for APublicKey; false
  // when it is damaged, not in the form above, or signed by another key.
  static bool ReadSignatureFile(const QByteArray &AFile, const QByteArray &APublicKey, TSignedModule &ASigned);
  // Whether AArchive may be installed as build ABuild of AModuleID. With
  // ASigned, what a genuine signature file says (for the messages).
  static TSignatureCheck CheckArchive(const QString &AArchive, const QByteArray &ASignatureFile,
                                      const QString &AModuleID, int ABuild, const QByteArray &APublicKey,
                                      TSignedModule *ASigned = nullptr);
  // The same for the archive open as AArchiveFd: unpacked from the same
  // descriptor (TMiniZip::OpenZipfile(int, ...)), the bytes checked are the
  // bytes unpacked.
  static TSignatureCheck CheckArchive(int AArchiveFd, const QByteArray &ASignatureFile, const QString &AModuleID,
                                      int ABuild, const QByteArray &APublicKey, TSignedModule *ASigned = nullptr);

  // The private key of a key file: PEM ("BEGIN PRIVATE KEY", as
  // "openssl genpkey -algorithm ed25519" writes it) or the raw 32 bytes.
  // Returns the raw 32-byte private key; empty with AError otherwise.
  static QByteArray ReadPrivateKey(const QByteArray &AKeyFile, QString &AError);
  // The raw public key of a raw private key; empty when it is none.
  static QByteArray PublicKeyOf(const QByteArray &APrivateKey);
  // The 64-byte signature over AData; empty with AError when signing failed.
  static QByteArray Sign(const QByteArray &AData, const QByteArray &APrivateKey, QString &AError);
};
