// Writes a few valid inputs per target so that fuzzing starts deep inside
// the formats: fuzz_seeds <folder>.
#include "framework/ubfwCompression.h"

#include <QDir>
#include <QFile>

static void Put(const QString &ADir, const QString &AName, const QByteArray &AData)
{
  QDir().mkpath(ADir);
  QFile F(ADir + "/" + AName);
  if (F.open(QIODevice::WriteOnly))
    F.write(AData);
}

int main(int argc, char **argv)
{
  if (argc != 2)
    return 2;
  const QString Root = QString::fromLocal8Bit(argv[1]);
  QByteArray Text;
  for (int I = 0; I < 300; ++I)
    Text += "Unterhaltsreinigung Büro " + QByteArray::number(I * 37 % 101) + " m2; ";
  QByteArray Bytes;
  for (int I = 0; I < 3000; ++I)
    Bytes += char(I * I % 251);
  const QList<QByteArray> Plain = {QByteArray(), "a", "QQQQQQQQQQ", Text, Bytes, QByteArray(20000, 'x')};
  int N = 0;
  for (const QByteArray &P : Plain) {
    Put(Root + "/fuzz_lh5", QString("s%1").arg(N), TbfwCompressionStream::Compress(P));
    QByteArray E = P.left(200);
    TbfwCompressionStream::EncryptStream(E, "Schluessel");
    Put(Root + "/fuzz_blowfish", QString("s%1").arg(N), QByteArray(1, char(10)) + "Schluessel" + E);
    Put(Root + "/fuzz_dataconverter", QString("s%1").arg(N),
        TbfwCompressionStream::Compress(P).toBase64());
    ++N;
  }
  Put(Root + "/fuzz_connection", "s0",
      "provider=SQLOLEDB server=\"srv,1433\" database=Kalk user=sa \"#App Name=Tralo\"");
  Put(Root + "/fuzz_connection", "s1", "server://host:8080/doc");
  Put(Root + "/fuzz_connection", "s2", "file:///home/u/Objekt.qlte");
  return 0;
}
