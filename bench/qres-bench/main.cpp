// What opening the application resource file costs a program that starts:
// a file with the eleven quick-help texts and five templates of 20 MB each
// (built by qres-build) is opened read-only by a fresh process, which then
// locates one quick-help item and reads its text. Several runs; prints the
// medians of the times and the largest peak memory of a run as
//   open_ms=... locate_ms=... peak_mb=...
// Usage: qres-bench [runs]
#include "framework/ubfwAppResourceFile.h"
#include "tests/buildroots/BuildRoots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char *const kHelpGIDs[] = {
    "{C97F7FA8-B857-4BC0-B557-6884DE418814}", "{DC2C3708-659F-4162-B493-198AC14A87E5}",
    "{855F1EC7-93CC-439B-BCAD-FE6E5735D302}", "{45E2C239-CB0C-4286-9925-80928660D75C}",
    "{06D1C55F-11DF-46FD-81A5-76D175555E76}", "{04B0FDD1-BD65-436B-A29B-A8351C57EE54}",
    "{397CBC89-9B79-4C5B-B00D-4EF9D09505E6}", "{CCDD7AD4-5484-4C0F-A697-16CE1EA404A8}",
    "{C46FCE4A-EEDE-4284-A461-4C17926E5990}", "{24A288ED-D48C-4FE0-A691-C5CAD4F45202}",
    "{0A68ECCD-3498-419F-84B9-FD2CAA3940DE}"};
constexpr int kTemplates = 5;
constexpr int kTemplateBytes = 20 * 1024 * 1024;
// The page looked up: the last row before the templates.
const char *const kWanted = "{0A68ECCD-3498-419F-84B9-FD2CAA3940DE}";

bool Write(const QString &AFile, const QByteArray &AData)
{
  QFile F(AFile);
  return F.open(QIODevice::WriteOnly) && F.write(AData) == AData.size();
}

// The file to open: quick help first, the templates behind it.
bool BuildFile(const QString &ADir, const QString &AFile)
{
  QByteArray Manifest;
  int N = 0;
  for (const char *GID : kHelpGIDs) {
    const QString Html = QStringLiteral("hilfe%1.html").arg(++N);
    if (!Write(ADir + QLatin1Char('/') + Html,
               "<html><body><h3>Seite</h3><p>" + QByteArray("Ein kurzer Hilfetext. ").repeated(20) + "</p></body></html>"))
      return false;
    Manifest += "[" + QByteArray(GID) + "]\nresCategory=1\nresSort=" + QByteArray::number(N * 10) +
                "\nresDataRichText=" + Html.toUtf8() + "\n\n";
  }
  QByteArray Template(kTemplateBytes, '\0');
  for (int I = 0; I < kTemplates; ++I) {
    for (int B = 0; B < kTemplateBytes; B += 4096)
      Template[B] = char(I + B / 4096);
    const QString Name = QStringLiteral("vorlage%1.bin").arg(I);
    if (!Write(ADir + QLatin1Char('/') + Name, Template))
      return false;
    Manifest += "[" + QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toUtf8() +
                "]\nresCategory=5\nresGroup=Vorlagen\nresDataFile=" + Name.toUtf8() + "\n\n";
  }
  if (!Write(ADir + QStringLiteral("/manifest.ini"), Manifest))
    return false;
  return QProcess::execute(TraloBuild::Path(TRALO_QRES_BUILD), {ADir + QStringLiteral("/manifest.ini"), AFile}) == 0;
}

// The peak resident memory of this process image. Not getrusage: its
// figure carries over the parent's peak across fork and exec.
double PeakMB()
{
  QFile Status(QStringLiteral("/proc/self/status"));
  if (!Status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &Line : Status.readAll().split('\n'))
    if (Line.startsWith("VmHWM:"))
      return Line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

// The fresh process: open, locate and read, then the figures of this run.
int Child(const QString &AFile)
{
  QElapsedTimer T;
  T.start();
  TbfwAppResourceFile Res(AFile, false, true);
  const double OpenMs = T.nsecsElapsed() / 1e6;
  if (!Res.Active())
    return 1;
  T.restart();
  if (!Res.LocateItem(QUuid(QString::fromLatin1(kWanted))))
    return 1;
  const QByteArray Text = Res.DataRichText();
  const double LocateMs = T.nsecsElapsed() / 1e6;
  if (Text.isEmpty())
    return 1;
  std::printf("%.3f %.3f %.1f\n", OpenMs, LocateMs, PeakMB());
  return 0;
}

double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
  if (argc == 3 && QByteArray(argv[1]) == "--child")
    return Child(QString::fromLocal8Bit(argv[2]));

  QCoreApplication App(argc, argv);
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  const QString File = Dir.filePath(QStringLiteral("TraloCalculation.qres"));
  if (!BuildFile(Dir.path(), File)) {
    std::fprintf(stderr, "building %s failed\n", qPrintable(File));
    return 1;
  }
  std::vector<double> Open, Locate;
  double Peak = 0;
  for (int I = 0; I < Runs; ++I) {
    QProcess P;
    P.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), File});
    if (!P.waitForFinished(60000) || P.exitCode() != 0) {
      std::fprintf(stderr, "run %d failed\n", I);
      return 1;
    }
    const QList<QByteArray> F = P.readAllStandardOutput().simplified().split(' ');
    if (F.size() != 3)
      return 1;
    Open.push_back(F[0].toDouble());
    Locate.push_back(F[1].toDouble());
    Peak = std::max(Peak, F[2].toDouble());
  }
  std::printf("open_ms=%.2f locate_ms=%.2f peak_mb=%.1f\n", Median(Open), Median(Locate), Peak);
  return 0;
}
