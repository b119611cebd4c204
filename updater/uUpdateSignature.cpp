/*
 * Implements Ed25519 signing and verification of module archives through OpenSSL's EVP interface,
 * and the text format that binds a module id, a build and an archive's SHA-256 to one signature.
 * The publisher side builds SignedText, signs it with Sign and wraps both with SignatureFile. The
 * updater side calls CheckArchive, which parses and verifies the file through ReadSignatureFile
 * and Verify, then compares the id, the build and a fresh hash of the archive. OpenSSL objects
 * live in unique_ptrs with deleters, so every early return frees them.
 */
#include "updater/uUpdateSignature.h"

#include "platform/rtl/rtlGuid.h"
#include "updater/uHTTPConnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

// Registers the compiled-in key resource; BuiltInPublicKey calls it each time before opening the
// resource path.
static void InitUpdateKeyResource() { Q_INIT_RESOURCE(uUpdateKey); }

namespace {

const char kSignatureMagic[] = "tralo-update-signature 1";

struct TPKeyFree
{
  void operator()(EVP_PKEY *AKey) const { EVP_PKEY_free(AKey); }
};
struct TMDCtxFree
{
  void operator()(EVP_MD_CTX *ACtx) const { EVP_MD_CTX_free(ACtx); }
};
struct TBioFree
{
  void operator()(BIO *ABio) const { BIO_free(ABio); }
};
using TPKey = std::unique_ptr<EVP_PKEY, TPKeyFree>;
using TMDCtx = std::unique_ptr<EVP_MD_CTX, TMDCtxFree>;

// Only exactly KeySize raw bytes reach OpenSSL; any other length gives a null key, which Sign and
// PublicKeyOf treat as failure.
TPKey PrivateKey(const QByteArray &ARaw)
{
  if (ARaw.size() != TUpdateSignature::KeySize)
    return nullptr;
  return TPKey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(ARaw.constData()), size_t(ARaw.size())));
}

} // namespace

QByteArray TUpdateSignature::DecodeKey(const QByteArray &ABase64)
{
  // After trimming, any character outside the Base64 alphabet aborts decoding, so stray text gives
  // an empty key rather than a partial one. A 32-byte key is 44 Base64 characters.
  const auto Decoded = QByteArray::fromBase64Encoding(ABase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!Decoded || Decoded.decoded.size() != KeySize)
    return QByteArray();
  return Decoded.decoded;
}

QByteArray TUpdateSignature::BuiltInPublicKey()
{
  InitUpdateKeyResource();
  QFile File(QStringLiteral(":/updater/update-key.pub"));
  if (!File.open(QIODevice::ReadOnly))
    return QByteArray();
  // At most 1024 characters are read; longer content decodes to far more than 32 bytes and fails
  // DecodeKey's length check.
  return DecodeKey(File.read(1024));
}

QByteArray TUpdateSignature::PublicKey()
{
  QString Value;
  if (ReadUpdaterSetting(QStringLiteral("UpdatePublicKey"), Value))
    return DecodeKey(Value.toLatin1());
  return BuiltInPublicKey();
}

bool TUpdateSignature::Verify(const QByteArray &AData, const QByteArray &ASignature, const QByteArray &APublicKey)
{
  // Wrong sizes fail here without touching OpenSSL, e.g. a 63-byte signature or the empty key
  // PublicKey returns for a bad setting.
  if (ASignature.size() != SignatureSize || APublicKey.size() != KeySize)
    return false;
  const TPKey Key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char *>(APublicKey.constData()),
                                              size_t(APublicKey.size())));
  const TMDCtx Ctx(EVP_MD_CTX_new());
  if (!Key || !Ctx)
    return false;
  // Ed25519 hashes inside the algorithm: no digest of our own.
  static const unsigned char Empty = 0;
  // Both calls must return exactly 1; 0 and negative values mean failure. Empty AData passes the
  // address of a static byte with length 0, so OpenSSL always receives a valid pointer.
  return EVP_DigestVerifyInit(Ctx.get(), nullptr, nullptr, nullptr, Key.get()) == 1 &&
         EVP_DigestVerify(Ctx.get(), reinterpret_cast<const unsigned char *>(ASignature.constData()),
                          size_t(ASignature.size()),
                          AData.isEmpty() ? &Empty : reinterpret_cast<const unsigned char *>(AData.constData()),
                          size_t(AData.size())) == 1;
}

QByteArray TUpdateSignature::FileSha256(const QString &AFile)
{
  const int Fd = ::open(QFile::encodeName(AFile).constData(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0)
    return QByteArray();
  const QByteArray Sha256 = FileSha256(Fd);
  ::close(Fd);
  return Sha256;
}

QByteArray TUpdateSignature::FileSha256(int AFd)
{
  QCryptographicHash Hash(QCryptographicHash::Sha256);
  // Read in pieces: archives may be large.
  QByteArray Buffer(256 * 1024, Qt::Uninitialized);
  off_t Pos = 0;
  for (;;) {
    // pread reads at an explicit offset and leaves the descriptor's own file offset alone, so the
    // descriptor can be handed on to the unzipper afterwards. EINTR retries the same position.
    const ssize_t N = ::pread(AFd, Buffer.data(), size_t(Buffer.size()), Pos);
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      return QByteArray();
    // End of file. An empty file yields the SHA-256 of no bytes, which is 32 bytes long, so only a
    // read error gives the empty result.
    if (N == 0)
      return Hash.result();
    Hash.addData(QByteArrayView(Buffer.constData(), N));
    Pos += N;
  }
}

QByteArray TUpdateSignature::SignedText(const QString &AModuleID, int ABuild, const QByteArray &ASha256)
{
  const QUuid Module = StringToGUID(AModuleID);
  // ASha256 must be the raw digest, not hex. GUIDToString writes the id again, so every spelling
  // StringToGUID accepts comes out in one form.
  if (Module.isNull() || ABuild < 1 || ASha256.size() != 32)
    return QByteArray();
  return QByteArray(kSignatureMagic) + "\nmodule " + GUIDToString(Module).toLatin1() + "\nbuild " +
         QByteArray::number(ABuild) + "\nsha256 " + ASha256.toHex() + '\n';
}

QByteArray TUpdateSignature::SignatureFile(const QByteArray &ASignedText, const QByteArray &ASignature)
{
  return ASignedText + "signature " + ASignature.toBase64() + '\n';
}

bool TUpdateSignature::ReadSignatureFile(const QByteArray &AFile, const QByteArray &APublicKey,
                                         TSignedModule &ASigned)
{
  // A file that is too long or lacks a final LF is refused before parsing. chopped(1) removes that
  // one LF, so a well-formed file splits into exactly five lines; an extra blank line would make
  // six.
  if (AFile.size() > MaxSignatureFile || !AFile.endsWith('\n'))
    return false;
  const QList<QByteArray> Lines = AFile.chopped(1).split('\n');
  if (Lines.size() != 5 || Lines[0] != kSignatureMagic || !Lines[1].startsWith("module ") ||
      !Lines[2].startsWith("build ") || !Lines[3].startsWith("sha256 ") || !Lines[4].startsWith("signature "))
    return false;
  const auto Signature =
      QByteArray::fromBase64Encoding(Lines[4].mid(10), QByteArray::AbortOnBase64DecodingErrors);
  // The signed text is the file minus the signature line and its LF. With a signature line of S
  // bytes, the last S+1 bytes are dropped, leaving the four lines that each end in LF.
  const QByteArray Text = AFile.left(AFile.size() - Lines[4].size() - 1);
  if (!Signature || !Verify(Text, Signature.decoded, APublicKey))
    return false;
  bool Ok = false;
  TSignedModule Signed;
  Signed.ModuleID = QString::fromLatin1(Lines[1].mid(7));
  // toInt also accepts "+7" or "07", and fromHex skips non-hex characters. The comparison with the
  // rebuilt text below rejects both, because SignedText writes "7" and lower-case hex.
  Signed.Build = Lines[2].mid(6).toInt(&Ok);
  Signed.Sha256 = QByteArray::fromHex(Lines[3].mid(7));
  // Only the one spelling the signing tool writes counts.
  if (!Ok || SignedText(Signed.ModuleID, Signed.Build, Signed.Sha256) != Text)
    return false;
  ASigned = Signed;
  return true;
}

TSignatureCheck TUpdateSignature::CheckArchive(const QString &AArchive, const QByteArray &ASignatureFile,
                                               const QString &AModuleID, int ABuild, const QByteArray &APublicKey,
                                               TSignedModule *ASigned)
{
  const int Fd = ::open(QFile::encodeName(AArchive).constData(), O_RDONLY | O_CLOEXEC);
  const TSignatureCheck Result = CheckArchive(Fd, ASignatureFile, AModuleID, ABuild, APublicKey, ASigned);
  if (Fd >= 0)
    ::close(Fd);
  return Result;
}

TSignatureCheck TUpdateSignature::CheckArchive(int AArchiveFd, const QByteArray &ASignatureFile,
                                               const QString &AModuleID, int ABuild, const QByteArray &APublicKey,
                                               TSignedModule *ASigned)
{
  TSignedModule Signed;
  if (!ReadSignatureFile(ASignatureFile, APublicKey, Signed))
    return scNotSigned;
  // ASigned is filled as soon as the signature holds, before the id and build checks, so callers
  // can name the signed build in an scOtherBuild message.
  if (ASigned)
    *ASigned = Signed;
  // Ids compare as parsed GUIDs, so case and brace spelling do not matter. The isNull test keeps
  // an expected id that is no GUID from matching anything.
  if (StringToGUID(Signed.ModuleID) != StringToGUID(AModuleID) || StringToGUID(AModuleID).isNull())
    return scOtherModule;
  if (Signed.Build != ABuild)
    return scOtherBuild;
  // The bytes that are about to be unpacked are the bytes that were signed.
  const QByteArray Sha256 = AArchiveFd >= 0 ? FileSha256(AArchiveFd) : QByteArray();
  // An unreadable descriptor gives an empty hash and so scNotSigned, never scOk.
  return !Sha256.isEmpty() && Sha256 == Signed.Sha256 ? scOk : scNotSigned;
}

QByteArray TUpdateSignature::ReadPrivateKey(const QByteArray &AKeyFile, QString &AError)
{
  // Exactly 32 bytes without a PEM header are taken as a raw key without further checks;
  // everything else goes through the PEM parser.
  if (AKeyFile.size() == KeySize && !AKeyFile.contains("-----BEGIN"))
    return AKeyFile;
  const std::unique_ptr<BIO, TBioFree> Bio(BIO_new_mem_buf(AKeyFile.constData(), int(AKeyFile.size())));
  const TPKey Key(Bio ? PEM_read_bio_PrivateKey(Bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!Key) {
    AError = QStringLiteral("the key file holds neither a PEM private key nor 32 raw bytes");
    return QByteArray();
  }
  // A PEM file may hold any key type OpenSSL knows; only Ed25519 is accepted.
  if (EVP_PKEY_get_id(Key.get()) != EVP_PKEY_ED25519) {
    AError = QStringLiteral("the key is not an Ed25519 key");
    return QByteArray();
  }
  QByteArray Raw(KeySize, '\0');
  size_t Length = size_t(Raw.size());
  // Length goes in as the buffer size and comes back as the bytes written; anything but 32 is
  // refused.
  if (EVP_PKEY_get_raw_private_key(Key.get(), reinterpret_cast<unsigned char *>(Raw.data()), &Length) != 1 ||
      Length != size_t(KeySize)) {
    AError = QStringLiteral("the private key cannot be read");
    return QByteArray();
  }
  return Raw;
}

QByteArray TUpdateSignature::PublicKeyOf(const QByteArray &APrivateKey)
{
  const TPKey Key = PrivateKey(APrivateKey);
  QByteArray Raw(KeySize, '\0');
  size_t Length = size_t(Raw.size());
  if (!Key || EVP_PKEY_get_raw_public_key(Key.get(), reinterpret_cast<unsigned char *>(Raw.data()), &Length) != 1 ||
      Length != size_t(KeySize))
    return QByteArray();
  return Raw;
}

QByteArray TUpdateSignature::Sign(const QByteArray &AData, const QByteArray &APrivateKey, QString &AError)
{
  const TPKey Key = PrivateKey(APrivateKey);
  const TMDCtx Ctx(EVP_MD_CTX_new());
  if (!Key || !Ctx) {
    AError = QStringLiteral("no usable Ed25519 private key");
    return QByteArray();
  }
  QByteArray Signature(SignatureSize, '\0');
  size_t Length = size_t(Signature.size());
  static const unsigned char Empty = 0;
  // As in Verify: init and sign must both return 1, and the signature must be exactly
  // SignatureSize bytes. Empty data is passed as a static byte with length 0.
  if (EVP_DigestSignInit(Ctx.get(), nullptr, nullptr, nullptr, Key.get()) != 1 ||
      EVP_DigestSign(Ctx.get(), reinterpret_cast<unsigned char *>(Signature.data()), &Length,
                     AData.isEmpty() ? &Empty : reinterpret_cast<const unsigned char *>(AData.constData()),
                     size_t(AData.size())) != 1 ||
      Length != size_t(SignatureSize)) {
    AError = QStringLiteral("signing failed");
    return QByteArray();
  }
  return Signature;
}
