// update-sign KEYFILE MODULEID BUILD ARCHIVE: writes ARCHIVE.sig, the
// signature file the updater checks before it unpacks build BUILD of the
// module MODULEID ({GUID}): the module id, the build and the archive's
// SHA-256 as text, and the Ed25519 signature over that text (the form is
// described in updater/uUpdateSignature.h). KEYFILE is the publisher's
// private key, PEM as "openssl genpkey -algorithm ed25519" writes it, or the
// raw 32 bytes.
// update-sign --public KEYFILE: prints the public key as base64 of its raw
// 32 bytes, the text of resources/update-key.pub and of the setting
// "UpdatePublicKey".
#include "platform/rtl/rtlGuid.h"
#include "updater/uUpdateSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

namespace {

int Usage()
{
  std::fprintf(stderr, "usage: update-sign KEYFILE MODULEID BUILD ARCHIVE\n       update-sign --public KEYFILE\n");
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
  if (Args.size() != 5 || Args[1].startsWith(QLatin1String("--")))
    return Usage();
  const QString Module = Args[2];
  const QString Archive = Args[4];
  if (StringToGUID(Module).isNull()) {
    std::fprintf(stderr, "update-sign: %s is no module id ({GUID})\n", qPrintable(Module));
    return 2;
  }
  // The build as the catalogue gives it: a positive decimal number.
  bool Ok = false;
  const int Build = Args[3].toInt(&Ok);
  if (!Ok || Build < 1 || !QRegularExpression(QStringLiteral("^[1-9][0-9]*$")).match(Args[3]).hasMatch()) {
    std::fprintf(stderr, "update-sign: %s is no build number\n", qPrintable(Args[3]));
    return 2;
  }
  const QByteArray Key = ReadKey(Args[1]);
  if (Key.isEmpty())
    return 1;
  const QByteArray Sha256 = TUpdateSignature::FileSha256(Archive);
  if (Sha256.isEmpty()) {
    std::fprintf(stderr, "update-sign: cannot read %s\n", qPrintable(Archive));
    return 1;
  }
  const QByteArray Text = TUpdateSignature::SignedText(Module, Build, Sha256);
  QString Error;
  const QByteArray Signature = TUpdateSignature::Sign(Text, Key, Error);
  const QByteArray SigFile = TUpdateSignature::SignatureFile(Text, Signature);
  // Checked the way the updater will check it before it is written.
  if (Signature.isEmpty() || TUpdateSignature::CheckArchive(Archive, SigFile, Module, Build,
                                                            TUpdateSignature::PublicKeyOf(Key)) != scOk) {
    std::fprintf(stderr, "update-sign: %s: %s\n", qPrintable(Archive),
                 qPrintable(Error.isEmpty() ? QStringLiteral("the signature does not verify") : Error));
    return 1;
  }
  QSaveFile Out(Archive + QStringLiteral(".sig"));
  if (!Out.open(QIODevice::WriteOnly) || Out.write(SigFile) != SigFile.size() || !Out.commit()) {
    std::fprintf(stderr, "update-sign: cannot write %s.sig\n", qPrintable(Archive));
    return 1;
  }
  std::printf("%s.sig\n", qPrintable(Archive));
  return 0;
}
