#include "updater/uUpdateSignature.h"

#include "updater/uHTTPConnection.h"

#include <QFile>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

static void InitUpdateKeyResource() { Q_INIT_RESOURCE(uUpdateKey); }

namespace {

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
  return DecodeKey(File.read(1024));
}

QByteArray TUpdateSignature::PublicKey()
{
  QString Value;
  if (ReadUpdaterSetting(QStringLiteral("UpdatePublicKey"), Value))
    return DecodeKey(Value.toLatin1());
  return BuiltInPublicKey();
}

bool TUpdateSignature::Verify(const char *AData, qint64 ASize, const QByteArray &ASignature,
                              const QByteArray &APublicKey)
{
  if (ASignature.size() != SignatureSize || APublicKey.size() != KeySize || ASize < 0 || (!AData && ASize > 0))
    return false;
  const TPKey Key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char *>(APublicKey.constData()),
                                              size_t(APublicKey.size())));
  const TMDCtx Ctx(EVP_MD_CTX_new());
  if (!Key || !Ctx)
    return false;
  // Ed25519 hashes inside the algorithm: no digest of our own.
  static const unsigned char Empty = 0;
  return EVP_DigestVerifyInit(Ctx.get(), nullptr, nullptr, nullptr, Key.get()) == 1 &&
         EVP_DigestVerify(Ctx.get(), reinterpret_cast<const unsigned char *>(ASignature.constData()),
                          size_t(ASignature.size()),
                          ASize > 0 ? reinterpret_cast<const unsigned char *>(AData) : &Empty, size_t(ASize)) == 1;
}

bool TUpdateSignature::Verify(const QByteArray &AData, const QByteArray &ASignature, const QByteArray &APublicKey)
{
  return Verify(AData.constData(), AData.size(), ASignature, APublicKey);
}

bool TUpdateSignature::VerifyFile(const QString &AFile, const QByteArray &ASignature, const QByteArray &APublicKey)
{
  QFile File(AFile);
  if (!File.open(QIODevice::ReadOnly))
    return false;
  const qint64 Size = File.size();
  if (Size == 0)
    return Verify(nullptr, 0, ASignature, APublicKey);
  const uchar *Data = File.map(0, Size);
  if (!Data)
    return false;
  const bool Ok = Verify(reinterpret_cast<const char *>(Data), Size, ASignature, APublicKey);
  File.unmap(const_cast<uchar *>(Data));
  return Ok;
}

QByteArray TUpdateSignature::ReadPrivateKey(const QByteArray &AKeyFile, QString &AError)
{
  if (AKeyFile.size() == KeySize && !AKeyFile.contains("-----BEGIN"))
    return AKeyFile;
  const std::unique_ptr<BIO, TBioFree> Bio(BIO_new_mem_buf(AKeyFile.constData(), int(AKeyFile.size())));
  const TPKey Key(Bio ? PEM_read_bio_PrivateKey(Bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!Key) {
    AError = QStringLiteral("the key file holds neither a PEM private key nor 32 raw bytes");
    return QByteArray();
  }
  if (EVP_PKEY_get_id(Key.get()) != EVP_PKEY_ED25519) {
    AError = QStringLiteral("the key is not an Ed25519 key");
    return QByteArray();
  }
  QByteArray Raw(KeySize, '\0');
  size_t Length = size_t(Raw.size());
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
