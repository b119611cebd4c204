// Reads one outside input the way the program does and prints what came of
// it; the tests run it as a child and measure its peak memory.
//
//   tralo_input_probe document FILE   a stored rich-text document (any kind Load tells)
//   tralo_input_probe rtf FILE        RTF as the report engine reads it
//   tralo_input_probe document|rtf FILE cpu
//                                     the same, with a last line "cpu N":
//                                     the processor time the reading took
//                                     in milliseconds, which a busy machine
//                                     does not stretch as it does the clock
//   tralo_input_probe workbook FILE   every sheet of a room-data workbook
//   tralo_input_probe roomimport FILE the first sheet (or the text file) read
//                                     into the preview of "Raumdaten
//                                     importieren"; "ok N rows" or the
//                                     message shown (both under the caps in
//                                     the settings of the program's key)
//   tralo_input_probe report FILE     a report template laid out (without
//                                     datasets); "ok N pages", the report's
//                                     errors one a line, then "text NAME=TEXT"
//                                     for each memo of the first page (the
//                                     text cut at 80 characters)
//   tralo_input_probe reportquery DB SQL  SQL of a report template run on the
//                                     calculation database DB as a report
//                                     dataset runs it (the settings of the
//                                     program's key apply); "ok N rows",
//                                     "refused", "stopped" or "failed" and
//                                     the message, then "took N ms"
//   tralo_input_probe versioncheck URL  the start-up version check, forced,
//                                     against the web service at URL (in the
//                                     test's registry, with its identity)
//
// The first line of output is "ok" and what was read, or "refused" and the
// reason (a second line may give the detail). Exit code 0 either way; 2 for
// a wrong call.
#include "calculation/uImportRaumbuch.h"
#include "calculation/uImportSheetReader.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwMessages.h"
#include "framework/uTraloUpdates.h"
#include "platform/report/rptReport.h"
#include "platform/richtext/rtxDocument.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxRTFReader.h"

#include "tests/framework/UpdatesTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>
#include <ctime>

namespace {

void Say(const QString &AText) { std::printf("%s\n", AText.toUtf8().constData()); }

qint64 CpuMs()
{
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return qint64(T.tv_sec) * 1000 + T.tv_nsec / 1'000'000;
}

int Document(const QString &AFile, bool ARtf, bool ACpu = false)
{
  QFile F(AFile);
  if (!F.open(QIODevice::ReadOnly))
    return 2;
  const QByteArray Data = F.readAll();
  TRichTextDocument Doc;
  bool Ok = false;
  QString Error, Detail;
  const qint64 Cpu = CpuMs();
  if (ARtf) {
    TbfwRTFReader R;
    Ok = R.Read(Data, Doc);
    Error = R.LastError();
    Detail = R.LastErrorDetail();
  } else {
    TRichTextDocumentFormat Format;
    Ok = Format.Load(Data, Doc);
    Error = Format.LastError();
    Detail = Format.LastErrorDetail();
  }
  const qint64 Took = CpuMs() - Cpu;
  Say(Ok ? QStringLiteral("ok %1 blocks").arg(Doc.blockCount()) : QStringLiteral("refused ") + Error);
  if (!Detail.isEmpty())
    Say(Detail);
  if (ACpu)
    Say(QStringLiteral("cpu %1").arg(Took));
  return 0;
}

int Workbook(const QString &AFile)
{
  // The program's identity, so that its settings are the ones read.
  UpdatesTest::FillIdentity();
  TImportSheetReader R;
  if (!R.Open(AFile)) {
    Say(QStringLiteral("refused ") + R.LastError());
    return 0;
  }
  qint64 Cells = 0;
  for (int I = 0; I < R.SheetNames().size(); ++I) {
    QList<QStringList> Rows;
    if (!R.ReadSheet(I, Rows)) {
      Say(QStringLiteral("refused ") + R.LastError());
      return 0;
    }
    for (const QStringList &Row : Rows)
      Cells += Row.size();
  }
  Say(QStringLiteral("ok %1 cells").arg(Cells));
  return 0;
}

int RoomImport(const QString &AFile)
{
  UpdatesTest::FillIdentity();
  TbfwRecordingMessageHandler Messages;
  TImportRaumbuch Import;
  const TImportReadResult Result = Import.ReadFile(AFile);
  if (Result == irOK)
    Say(QStringLiteral("ok %1 rows").arg(Import.qVorschau.RecordCount()));
  else
    Say(QStringLiteral("refused ") +
        (Messages.Questions.isEmpty() ? QString::number(int(Result)) : Messages.Questions.first().Content));
  return 0;
}

int ReportQuery(const QString &AFile, const QString &ASQL)
{
  // The program's identity, so that its settings are the ones read.
  UpdatesTest::FillIdentity();
  TbfwSQLiteDataModule Data;
  Data.SetDatabaseStructure(dsTraloCalculation);
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  C.SetParams(QStringLiteral("noversioncheck"), QStringLiteral("1"));
  if (!Data.Connect(C.SaveToString(false))) {
    Say(QStringLiteral("failed ") + Data.LastErrorMsg());
    return 0;
  }
  QElapsedTimer Took;
  Took.start();
  try {
    const auto Query = Data.CreateReadOnlyQuery(ASQL);
    Say(QStringLiteral("ok %1 rows").arg(Query->RecordCount()));
  } catch (const EReportQueryStopped &E) {
    Say(QStringLiteral("stopped ") + E.Message());
  } catch (const EQueryNotAllowed &E) {
    Say(QStringLiteral("refused ") + E.Message());
  } catch (const Exception &E) {
    Say(QStringLiteral("failed ") + E.Message());
  } catch (const std::exception &E) {
    Say(QStringLiteral("failed ") + QString::fromUtf8(E.what()));
  }
  Say(QStringLiteral("took %1 ms").arg(Took.elapsed()));
  return 0;
}

int Report(const QString &AFile)
{
  QFile F(AFile);
  if (!F.open(QIODevice::ReadOnly))
    return 2;
  TReport R;
  try {
    R.LoadFromXML(F.readAll());
  } catch (const Exception &E) {
    Say(QStringLiteral("refused ") + E.Message());
    return 0;
  }
  if (!R.PrepareReport()) {
    Say(QStringLiteral("refused ") + R.LastError());
    return 0;
  }
  Say(QStringLiteral("ok %1 pages").arg(R.PageCount()));
  for (const QString &E : R.Errors())
    Say(E);
  if (const auto Page = R.Page(0))
    for (const TReportItem &It : Page->Items)
      if (It.Kind == okMemo)
        Say(QStringLiteral("text %1=%2").arg(It.ObjectName, It.Text.left(80)));
  return 0;
}

int VersionCheck(QGuiApplication &AApp, const QString &AURL)
{
  UpdatesTest::FillIdentity();
  UpdatesTest::SetEndpoint(AURL);
  TTraloUpdates::CheckNewVersionAsync(true, &AApp, [&AApp](int ABuild) {
    Say(QStringLiteral("ok %1").arg(ABuild));
    AApp.quit();
  });
  return AApp.exec();
}

} // namespace

int main(int argc, char **argv)
{
  QGuiApplication App(argc, argv);
  const QStringList A = App.arguments();
  if (A.size() == 4 && A[3] == QLatin1String("cpu") && (A[1] == QLatin1String("document") || A[1] == QLatin1String("rtf")))
    return Document(A[2], A[1] == QLatin1String("rtf"), true);
  if (A.size() == 3 && A[1] == QLatin1String("document"))
    return Document(A[2], false);
  if (A.size() == 3 && A[1] == QLatin1String("rtf"))
    return Document(A[2], true);
  if (A.size() == 3 && A[1] == QLatin1String("workbook"))
    return Workbook(A[2]);
  if (A.size() == 3 && A[1] == QLatin1String("roomimport"))
    return RoomImport(A[2]);
  if (A.size() == 3 && A[1] == QLatin1String("report"))
    return Report(A[2]);
  if (A.size() == 4 && A[1] == QLatin1String("reportquery"))
    return ReportQuery(A[2], A[3]);
  if (A.size() == 3 && A[1] == QLatin1String("versioncheck"))
    return VersionCheck(App, A[2]);
  std::fprintf(stderr, "usage: tralo_input_probe document|rtf|workbook|roomimport|report FILE | reportquery DB SQL | versioncheck URL\n");
  return 2;
}
