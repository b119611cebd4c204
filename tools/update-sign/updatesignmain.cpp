// update-sign KEYFILE ARCHIVE...: writes ARCHIVE.sig beside each archive,
// the detached Ed25519 signature (64 bytes) the updater checks before it
// unpacks a module. KEYFILE is the publisher's private key, PEM as
// "openssl genpkey -algorithm ed25519" writes it, or the raw 32 bytes.
// update-sign --public KEYFILE: prints the public key as base64 of its raw
// 32 bytes, the text of resources/update-key.pub and of the setting
// "UpdatePublicKey".
#include "updater/uUpdateSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

int Usage()
{
  std::fprintf(stderr, "usage: update-sign KEYFILE ARCHIVE...\n       update-sign --public KEYFILE\n");
  return 2;
}

QByteArray ReadKey(const QString &AFile)
{
  QFile File(AFile);
  // A key file is small; anything larger is not one.
  if (!File.open(QIODevice::ReadOnly) || File.size() > 16384) {
    std::fprintf(stderr, "update-sign: cannot read the key file %s\n", qPrintable(AFile));
    return QByteArray();
  }
  QString Error;
  const QByteArray Key = TUpdateSignature::ReadPrivateKey(File.readAll(), Error);
  if (Key.isEmpty())
    std::fprintf(stderr, "update-sign: %s: %s\n", qPrintable(AFile), qPrintable(Error));
  return Key;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  const QStringList Args = App.arguments();
  if (Args.size() == 3 && Args[1] == QLatin1String("--public")) {
    const QByteArray Key = ReadKey(Args[2]);
    if (Key.isEmpty())
      return 1;
    std::printf("%s\n", TUpdateSignature::PublicKeyOf(Key).toBase64().constData());
    return 0;
  }
  if (Args.size() < 3 || Args[1].startsWith(QLatin1String("--")))
    return Usage();
  const QByteArray Key = ReadKey(Args[1]);
  if (Key.isEmpty())
    return 1;
  const QByteArray Public = TUpdateSignature::PublicKeyOf(Key);
  for (const QString &Archive : Args.mid(2)) {
    QFile In(Archive);
    if (!In.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "update-sign: cannot open %s\n", qPrintable(Archive));
      return 1;
    }
    QString Error;
    const QByteArray Signature = TUpdateSignature::Sign(In.readAll(), Key, Error);
    // Checked the way the updater will check it before it is written.
    if (Signature.isEmpty() || !TUpdateSignature::VerifyFile(Archive, Signature, Public)) {
      std::fprintf(stderr, "update-sign: %s: %s\n", qPrintable(Archive),
                   qPrintable(Error.isEmpty() ? QStringLiteral("the signature does not verify") : Error));
      return 1;
    }
    QSaveFile Out(Archive + QStringLiteral(".sig"));
    if (!Out.open(QIODevice::WriteOnly) || Out.write(Signature) != Signature.size() || !Out.commit()) {
      std::fprintf(stderr, "update-sign: cannot write %s.sig\n", qPrintable(Archive));
      return 1;
    }
    std::printf("%s.sig\n", qPrintable(Archive));
  }
  return 0;
}
