#pragma once
// CAST-128 (RFC 2144, 128-bit key) in CBC mode as the memory-data file uses
// it: a final part shorter than a block is XORed with the encryption of the
// current chaining value, so the output is as long as the input.
#include <QByteArray>
#include <array>
#include <memory>

class TCast128
{
public:
  explicit TCast128(const QByteArray &AKey); // up to 16 bytes
  ~TCast128();
  TCast128(const TCast128 &) = delete;
  TCast128 &operator=(const TCast128 &) = delete;

  using TBlock = std::array<unsigned char, 8>;
  TBlock EncryptBlock(const TBlock &APlain) const;

  // One CBC chain over AData; AChain is carried, so calls may continue a
  // chain piece by piece.
  QByteArray EncryptCBC(const QByteArray &AData, TBlock &AChain) const;
  QByteArray DecryptCBC(const QByteArray &AData, TBlock &AChain) const;

private:
  struct TKey;
  std::unique_ptr<TKey> FKey;
};
