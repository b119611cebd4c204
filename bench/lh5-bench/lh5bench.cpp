// LH5 throughput on a 16 MB mixed file (German text, an SQLite database,
// random bytes), beside lhasa decoding the same stream as an .lzh archive
// and jlha compressing the same file. Prints one line of key=value pairs.
#include "framework/ubfwCompression.h"
#include "framework/ubfwCompressionLzh.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Size of the mixed input in bytes: 16 MiB.
constexpr qint64 TOTAL = 16 * 1024 * 1024;

// Builds ASize bytes from the fixed word list with a fixed seed, so each run compresses the same
// bytes; about one word in 14 ends with a full stop and CRLF.
QByteArray GermanText(qint64 ASize)
{
  static const char *const Words[] = {
      "Unterhaltsreinigung", "Büro", "Fläche", "Quadratmeter", "wöchentlich", "Glasreinigung",
      "Treppenhaus", "und", "die", "der", "Reinigungskraft", "Stundensatz", "Grundreinigung",
      "Boden", "Sanitär", "täglich", "für", "Objekt", "Leistungsverzeichnis", "Kalkulation",
      "Zuschlag", "Fenster", "Küche", "Aufwand", "Minuten", "Raumbuch", "Geschoss", "Teppich"};
  QRandomGenerator Rng(42);
  QByteArray Out;
  // A little more than ASize is reserved because the last word can overshoot; truncate then cuts
  // the result to exactly ASize.
  Out.reserve(ASize + 64);
  while (Out.size() < ASize) {
    Out += Words[Rng.bounded(int(std::size(Words)))];
    Out += Rng.bounded(14) == 0 ? ".\r\n" : " ";
  }
  Out.truncate(ASize);
  return Out;
}

// Fills a new SQLite file with 199,999 rows (ids 1 to 199,999) and an index, then returns its
// first ASize bytes, or the whole file if it is smaller.
QByteArray Database(const QString &ADir, qint64 ASize)
{
  const QByteArray Path = (ADir + "/bench.qlte").toUtf8();
  sqlite3 *Db = nullptr;
  sqlite3_open(Path.constData(), &Db);
  sqlite3_exec(Db,
               "CREATE TABLE tRaum (ID INTEGER PRIMARY KEY, Bezeichnung TEXT, Flaeche REAL, "
               "Geschoss INTEGER, Bodenbelag TEXT, Intervall INTEGER);"
               "CREATE INDEX ixRaum ON tRaum (Bezeichnung);",
               nullptr, nullptr, nullptr);
  sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *St = nullptr;
  sqlite3_prepare_v2(Db, "INSERT INTO tRaum VALUES (?,?,?,?,?,?)", -1, &St, nullptr);
  static const char *const Floors[] = {"Linoleum", "Teppich", "Parkett", "Fliesen", "Beton"};
  QRandomGenerator Rng(9);
  for (int I = 1; I < 200000; ++I) {
    const QByteArray Name = "Büro " + QByteArray::number(Rng.bounded(1000)) + "." + QByteArray::number(I % 40);
    sqlite3_bind_int(St, 1, I);
    // SQLITE_TRANSIENT makes SQLite copy Name, which is destroyed at the end of each iteration;
    // the floor names are string literals, hence SQLITE_STATIC.
    sqlite3_bind_text(St, 2, Name.constData(), int(Name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(St, 3, Rng.bounded(5000) / 10.0);
    sqlite3_bind_int(St, 4, Rng.bounded(8) - 2);
    sqlite3_bind_text(St, 5, Floors[Rng.bounded(5)], -1, SQLITE_STATIC);
    sqlite3_bind_int(St, 6, Rng.bounded(7));
    sqlite3_step(St);
    // Resetting lets the one prepared statement be reused for the next row.
    sqlite3_reset(St);
  }
  sqlite3_finalize(St);
  sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(Db);
  QFile F(QString::fromUtf8(Path));
  F.open(QIODevice::ReadOnly);
  return F.readAll().left(ASize);
}

// Seeded uniform random bytes.
QByteArray Random(qint64 ASize)
{
  QRandomGenerator Rng(5);
  QByteArray Out(ASize, Qt::Uninitialized);
  for (char &C : Out)
    C = char(Rng.bounded(256));
  return Out;
}

// Runs AWork ARuns times and returns the fastest run in seconds; with ARuns 0 it returns 1e9.
template <typename F>
double BestSeconds(int ARuns, F &&AWork)
{
  double Best = 1e9;
  for (int I = 0; I < ARuns; ++I) {
    QElapsedTimer T;
    T.start();
    AWork();
    Best = std::min(Best, T.nsecsElapsed() / 1e9);
  }
  return Best;
}

// Optionally sends stdout to the null device; waits up to ten minutes and requires a normal exit
// with code 0.
bool Run(const QString &AProgram, const QStringList &AArgs, bool ADiscardOutput)
{
  QProcess P;
  if (ADiscardOutput)
    P.setStandardOutputFile(QProcess::nullDevice());
  P.start(AProgram, AArgs);
  return P.waitForFinished(600000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir;
  // 6 MiB of text and up to 6 MiB of database; random bytes fill up to TOTAL, e.g. 16 - 12 = 4 MiB
  // when the database yields its full 6 MiB.
  const qint64 Text = 6 * 1024 * 1024, Db = 6 * 1024 * 1024;
  QByteArray Data = GermanText(Text) + Database(Dir.path(), Db);
  Data += Random(TOTAL - Data.size());
  // Rates are in decimal megabytes per second.
  const double Mb = Data.size() / 1e6;

  QByteArray Packed;
  // Compression is timed twice and decompression five times; the fastest run counts in each case.
  const double Compress = BestSeconds(2, [&] { Packed = TbfwCompressionStream::Compress(Data); });
  QByteArray Back;
  const double Decompress = BestSeconds(5, [&] { Back = TbfwCompressionStream::UnCompress(Packed); });
  // The decompressed bytes must equal the input before any rate is printed.
  if (Back != Data) {
    std::fprintf(stderr, "lh5-bench: round trip differs\n");
    return 1;
  }

  const QString Plain = Dir.filePath("mixed.bin");
  const QString Ours = Dir.filePath("ours.lzh");
  QFile P(Plain), O(Ours);
  P.open(QIODevice::WriteOnly);
  P.write(Data);
  P.close();
  O.open(QIODevice::WriteOnly);
  // The first four bytes of the compressed stream are left out of the level-0 .lzh member;
  // ours_size below subtracts the same four bytes.
  O.write(LzhWrapLevel0("mixed.bin", Data, Packed.mid(4)));
  O.close();
  bool LhasaOk = true;
  // LhasaOk stays true only if all five lhasa runs succeed.
  const double Lhasa = BestSeconds(5, [&] { LhasaOk &= Run("lhasa", {"pq", Ours}, true); });

  const QString Jlha = Dir.filePath("jlha.lzh");
  qint64 JlhaSize = -1;
  // jlha_size is the packed size of the archive's first member, or -1 when jlha fails or that
  // member cannot be read.
  if (Run("jlha", {"a", Jlha, Plain}, true)) {
    QFile J(Jlha);
    TLzhMember Member;
    if (J.open(QIODevice::ReadOnly) && LzhReadFirstMember(J.readAll(), Member))
      JlhaSize = Member.Packed.size();
  }
  std::printf("ours_decompress_MBps=%.1f lhasa_decompress_MBps=%.1f ours_compress_MBps=%.1f "
              "ours_size=%lld jlha_size=%lld\n",
              Mb / Decompress, LhasaOk ? Mb / Lhasa : 0.0, Mb / Compress, qint64(Packed.size() - 4), JlhaSize);
  // The exit code is 1 when any lhasa run failed or no jlha size was read, even though the line is
  // printed.
  return LhasaOk && JlhaSize > 0 ? 0 : 1;
}
