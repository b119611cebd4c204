/*
 * Uses OpenSSL only for the CAST-128 key schedule and single blocks, and builds CBC on top by
 * hand. The chaining value travels in AChain, so a check block and the data can form one chain. A
 * tail shorter than 8 bytes is XORed with the encrypted chain value.
 */
#define OPENSSL_SUPPRESS_DEPRECATED // the low-level CAST functions need no provider
#include "dataCast128.h"

#include <openssl/cast.h>

struct TCast128::TKey
{
  CAST_KEY Key;
};

TCast128::TCast128(const QByteArray &AKey) : FKey(std::make_unique<TKey>())
{
  // A key longer than 16 bytes is cut to its first 16 bytes; a shorter key is passed with its own
  // length.
  CAST_set_key(&FKey->Key, int(std::min<qsizetype>(AKey.size(), 16)), reinterpret_cast<const unsigned char *>(AKey.constData()));
}

TCast128::~TCast128() = default;

TCast128::TBlock TCast128::EncryptBlock(const TBlock &APlain) const
{
  TBlock out;
  CAST_ecb_encrypt(APlain.data(), out.data(), &FKey->Key, CAST_ENCRYPT);
  return out;
}

QByteArray TCast128::EncryptCBC(const QByteArray &AData, TBlock &AChain) const
{
  QByteArray out(AData.size(), Qt::Uninitialized);
  const auto *in = reinterpret_cast<const unsigned char *>(AData.constData());
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  // The size rounded down to whole blocks: 21 bytes give 16 chained bytes and a 5-byte tail.
  const qsizetype whole = AData.size() / 8 * 8;
  for (qsizetype p = 0; p < whole; p += 8) {
    TBlock b;
    for (int i = 0; i < 8; ++i)
      b[size_t(i)] = in[p + i] ^ AChain[size_t(i)];
    AChain = EncryptBlock(b);
    std::copy(AChain.begin(), AChain.end(), o + p);
  }
  if (whole < AData.size()) {
    const TBlock k = EncryptBlock(AChain);
    for (qsizetype p = whole; p < AData.size(); ++p)
      o[p] = in[p] ^ k[size_t(p - whole)];
  }
  return out;
}

QByteArray TCast128::DecryptCBC(const QByteArray &AData, TBlock &AChain) const
{
  QByteArray out(AData.size(), Qt::Uninitialized);
  const auto *in = reinterpret_cast<const unsigned char *>(AData.constData());
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  const qsizetype whole = AData.size() / 8 * 8;
  for (qsizetype p = 0; p < whole; p += 8) {
    TBlock c, d;
    std::copy(in + p, in + p + 8, c.begin());
    CAST_ecb_encrypt(c.data(), d.data(), &FKey->Key, CAST_DECRYPT);
    for (int i = 0; i < 8; ++i)
      o[p + i] = d[size_t(i)] ^ AChain[size_t(i)];
    // The chain advances to the ciphertext block, matching encryption, where the chain becomes
    // each output block.
    AChain = c;
  }
  if (whole < AData.size()) {
    // The tail is also handled with block encryption, which yields the same keystream as
    // EncryptCBC. In both directions AChain is not advanced past the tail.
    const TBlock k = EncryptBlock(AChain);
    for (qsizetype p = whole; p < AData.size(); ++p)
      o[p] = in[p] ^ k[size_t(p - whole)];
  }
  return out;
}
