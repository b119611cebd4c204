// Extracting an update-sized archive with TMiniZip beside unzip: 3,000 text
// files of 1-30 KB and 20 files of 4 MB (text, binary, random), about
// 120 MB, zipped once with zip; each extraction goes into a fresh folder,
// best of three. Prints: files=... bytes=... ours_s=... unzip_s=... ratio=...
#include "framework/ZipMcpt.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

namespace {

// The loop can overshoot by one word and its separator, at most about 22 bytes, which the 32
// reserved bytes hold; truncate then cuts back to exactly ASize.
QByteArray Text(qint64 ASize, QRandomGenerator &ARng)
{
  static const char *const Words[] = {
      "Unterhaltsreinigung", "Büro", "Fläche", "Quadratmeter", "wöchentlich", "Glasreinigung", "Treppenhaus",
      "und", "die", "der", "Reinigungskraft", "Stundensatz", "Boden", "Sanitär", "täglich", "für", "Objekt"};
  QByteArray out;
  out.reserve(ASize + 32);
  while (out.size() < ASize) {
    out += Words[ARng.bounded(int(std::size(Words)))];
    out += ARng.bounded(12) == 0 ? ".\r\n" : " ";
  }
  out.truncate(ASize);
  return out;
}

// Records of numbers and short names, as program libraries and data files
// look to a compressor.
QByteArray Binary(qint64 ASize, QRandomGenerator &ARng)
{
  QByteArray out;
  out.reserve(ASize + 64);
  quint32 id = 0;
  while (out.size() < ASize) {
    // Each record is four 32-bit values (a rising counter, a number below 1000, a value with a
    // fixed top byte and a random low byte, and 0), followed by an 8-byte zero-padded name, so 24
    // bytes per record with only a few bytes changing.
    const quint32 rec[4] = {++id, ARng.bounded(1000u), 0x7f000000u | ARng.bounded(256u), 0};
    out.append(reinterpret_cast<const char *>(rec), sizeof rec);
    out.append("Raum\0\0\0\0", 8);
  }
  out.truncate(ASize);
  return out;
}

QByteArray Random(qint64 ASize, QRandomGenerator &ARng)
{
  QByteArray out(ASize, Qt::Uninitialized);
  // fillRange writes ASize / 4 whole 32-bit words; for the 4 MB sizes used here, that covers every
  // byte.
  ARng.fillRange(reinterpret_cast<quint32 *>(out.data()), ASize / 4);
  return out;
}

bool Write(const QString &APath, const QByteArray &AData)
{
  // QFile does not create folders, so the parent path is made first; paths are expected to use '/'
  // separators.
  QDir().mkpath(APath.left(APath.lastIndexOf(QLatin1Char('/'))));
  QFile f(APath);
  return f.open(QIODevice::WriteOnly) && f.write(AData) == AData.size();
}

// Runs AOnce ARuns times, passing the run index so each run can use its own folder, and returns
// the shortest wall time in seconds. A failed run ends it at once with -1, which main checks for.
template <typename F> double Best(int ARuns, F AOnce)
{
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < ARuns; ++i) {
    QElapsedTimer t;
    t.start();
    if (!AOnce(i))
      return -1;
    best = qMin(best, t.nsecsElapsed() / 1e9);
  }
  return best;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  QTemporaryDir work;
  if (!work.isValid())
    return 1;
  const QString src = work.path() + QStringLiteral("/src");
  // A fixed seed makes every benchmark run produce the same files, and so the same archive.
  QRandomGenerator rng(20);
  int files = 0;
  qint64 bytes = 0;
  for (int i = 0; i < 3000; ++i) {
    // 1024 + bounded(29 * 1024) gives sizes from 1 KB up to just under 30 KB.
    const QByteArray data = Text(1024 + rng.bounded(29 * 1024), rng);
    // i / 100 puts 100 files in each subfolder, for 30 subfolders (0 to 29).
    if (!Write(QStringLiteral("%1/texte/%2/datei%3.txt").arg(src).arg(i / 100).arg(i), data))
      return 1;
    ++files;
    bytes += data.size();
  }
  for (int i = 0; i < 20; ++i) {
    // 4 << 20 = 4,194,304 bytes.
    const qint64 size = 4 << 20;
    // i % 3 rotates the kinds, so the 20 files are 7 text, 7 record and 6 random files.
    const QByteArray data = i % 3 == 0 ? Text(size, rng) : i % 3 == 1 ? Binary(size, rng) : Random(size, rng);
    if (!Write(QStringLiteral("%1/gross/modul%2.bin").arg(src).arg(i), data))
      return 1;
    ++files;
    bytes += data.size();
  }
  const QString archive = work.path() + QStringLiteral("/bench.zip");
  QProcess zip;
  zip.setWorkingDirectory(src);
  // Zipping "." from inside src stores relative paths; the archive lies outside src, so it does
  // not take itself in.
  zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")});
  // 600000 ms allows the zip run ten minutes.
  if (!zip.waitForFinished(600000) || zip.exitCode() != 0) {
    std::fprintf(stderr, "zip failed\n");
    return 1;
  }

  const double ours = Best(3, [&](int ARun) {
    TMiniZip z;
    const bool ok = z.UnzipAllTo(archive, QStringLiteral("%1/ours%2").arg(work.path()).arg(ARun));
    if (!ok)
      std::fprintf(stderr, "%s\n", qPrintable(z.LastError()));
    return ok;
  });
  const double theirs = Best(3, [&](int ARun) {
    QProcess unzip;
    // -o overwrites without asking, and -d sends each run into its own folder, like TMiniZip's
    // runs.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"),
                                          QStringLiteral("%1/unzip%2").arg(work.path()).arg(ARun)});
    return unzip.waitForFinished(600000) && unzip.exitCode() == 0;
  });
  if (ours < 0 || theirs < 0)
    return 1;
  // A ratio above 1 means TMiniZip took longer than unzip.
  std::printf("files=%d bytes=%lld ours_s=%.3f unzip_s=%.3f ratio=%.2f\n", files, static_cast<long long>(bytes), ours,
              theirs, ours / theirs);
  return 0;
}
