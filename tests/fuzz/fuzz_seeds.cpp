// Writes a few valid inputs per target so that fuzzing starts deep inside
// the formats: fuzz_seeds <folder>.
#include "database/uAppServerCore.h"
#include "framework/ubfwClipboard.h"
#include "framework/ubfwCompression.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

static void Put(const QString &ADir, const QString &AName, const QByteArray &AData)
{
  QDir().mkpath(ADir);
  QFile F(ADir + "/" + AName);
  if (F.open(QIODevice::WriteOnly))
    F.write(AData);
}

// Small archives from libarchive's writer: stored and deflated, with
// descriptors (it cannot seek back into memory), ZIP64 and a UTF-8 name.
static void ZipSeeds(const QString &ADir)
{
  const char *const Options[] = {"zip:compression=store", "zip:compression=deflate", "zip:zip64"};
  int N = 0;
  for (const char *Option : Options) {
    QByteArray Buf(64 * 1024, '\0');
    size_t Used = 0;
    archive *A = archive_write_new();
    archive_write_set_format_zip(A);
    archive_write_set_options(A, Option);
    archive_write_set_options(A, "zip:hdrcharset=UTF-8");
    archive_write_open_memory(A, Buf.data(), size_t(Buf.size()), &Used);
    const struct { const char *Name; int Type; QByteArray Data; } Entries[] = {
        {"ordner/", AE_IFDIR, {}},
        {"ordner/Gr\xc3\xb6\xc3\x9f" "e.txt", AE_IFREG, QByteArray("Unterhaltsreinigung B\xc3\xbcro ").repeated(40)},
        {"leer.txt", AE_IFREG, {}},
        {"prog", AE_IFREG, "#!/bin/sh\necho ok\n"}};
    for (const auto &E : Entries) {
      archive_entry *Entry = archive_entry_new();
      archive_entry_set_pathname_utf8(Entry, E.Name);
      archive_entry_set_filetype(Entry, E.Type);
      archive_entry_set_perm(Entry, E.Type == AE_IFDIR ? 0755 : 0644);
      archive_entry_set_size(Entry, E.Data.size());
      archive_entry_set_mtime(Entry, 1700000000, 0);
      archive_write_header(A, Entry);
      archive_write_data(A, E.Data.constData(), size_t(E.Data.size()));
      archive_entry_free(Entry);
    }
    archive_write_close(A);
    archive_write_free(A);
    Put(ADir, QString("s%1").arg(N++), Buf.left(qsizetype(Used)));
  }
}

// Messages of each payload kind, as a stream (first byte odd) and as one
// header with its plain payload (first byte even); the key is the target's.
static void AppServerSeeds(const QString &ADir)
{
  const QByteArray Key("fuzz-key-0123456789x");
  QByteArray Stream;
  int N = 0;
  for (int Kind = 0; Kind < 4; ++Kind) {
    TTraloApplicationServerMessage M;
    M.Command = 1005 + Kind;
    M.Result = Kind;
    if (Kind == 1)
      M.SetStreamAsText(QString::fromUtf8("Zürich €"));
    else if (Kind == 2)
      M.StreamAsXML().SetPathText("database/connectionstring", "provider=ACRFILE,filename=/srv/Kalk.qldb");
    else if (Kind == 3) {
      M.ParamDataType = mdtStream;
      M.SetStream(QByteArray(300, '\x5a'));
    }
    const QByteArray Wire = M.Encode(Key);
    Stream += Wire;
    QByteArray Header = Wire.left(88);
    Put(ADir, QString("s%1").arg(N++), QByteArray(1, '\x02') + Header + M.PlainPayload());
  }
  Put(ADir, QString("s%1").arg(N++), QByteArray(1, '\x07') + Stream);
}

// Clipboard data as the program writes it, in both forms, with a nested
// component of the class fuzz_clipboard registers.
class TSeedPart : public TComponent
{
public:
  QString ClassName() const override { return QStringLiteral("TFuzzPart"); }
  QString Caption;

protected:
  void WriteProperties(TWriter &W) const override { W.WriteStringProperty(QStringLiteral("Caption"), Caption); }
};

static void ClipboardSeeds(const QString &ADir)
{
  TbfwCustomClipboardData D;
  D.SetTextData("Hallo");
  Put(ADir, "s0", D.SaveToBytes());
  D.SetName(QString::fromUtf8("B\xc3\xbcro"));
  D.SetDataIDStr("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  D.SetMandant(QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"));
  TbfwCustomClipboardDataItem *I = D.Add();
  I->SetTextData(QString(300, QLatin1Char('t')));
  I->SetBinaryData(QByteArray("\x01\x02\x03", 3));
  auto Part = std::make_unique<TSeedPart>();
  Part->Name = "Gruppe";
  Part->Caption = "Unterhalt";
  Part->InsertComponent(std::make_unique<TSeedPart>());
  I->SetComponent(std::move(Part));
  D.Add();
  Put(ADir, "s1", D.SaveToBytes());
  D.SetBinary(false);
  Put(ADir, "s2", D.SaveToBytes());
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
  ZipSeeds(Root + "/fuzz_zip");
  AppServerSeeds(Root + "/fuzz_appserver");
  ClipboardSeeds(Root + "/fuzz_clipboard");
  return 0;
}
