// report-bench [ROWS]: a calculation database whose contract has ROWS
// room-book rows (default 12,000: buildings, floors and rooms), printed as
// the room-book report to PDF through the print system.
//
// Output: "rows=... pages=... query_s=... layout_s=... pdf_s=... peak_mb=..."
// and "pdf=PATH"; the PDF stays as report-bench.pdf in the current folder.
#include "../BenchDatabase.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/report/rptPainter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double PeakMB()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

int Fail(const QString &AMessage)
{
  std::fprintf(stderr, "report-bench: %s\n", qPrintable(AMessage));
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  long rows = 12000;
  if (argc > 1) {
    char *end = nullptr;
    rows = std::strtol(argv[1], &end, 10);
    if (!end || *end || rows < 111)
      return Fail(QStringLiteral("ROWS must be a number of at least 111"));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir tmp;
  if (!tmp.isValid())
    return Fail(QStringLiteral("no temporary folder"));

  const QString file = tmp.filePath(QStringLiteral("bench.qldb"));
  TbfwSQLiteDataModule data;
  if (!Bench::CreateCalculationDatabase(data, file))
    return Fail(data.LastErrorMsg());
  // Ten buildings of ten floors each; the other rows are rooms on them.
  const QString fill = QStringLiteral(
      "INSERT INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, LogLocked, FkStandardAdresse, HoralisID, "
      "LogVersion) VALUES (901, 1, 1, 'Muster AG', 0, 0, 0, 1);"
      "INSERT INTO tObjekt (OBJEKTID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
      "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, Adresse, PLZOrt) "
      "VALUES (901, 0, 1, 901, 0, 0, 0, 0, 0, 0, 'Bahnhofstrasse 1', '8001 Zürich');"
      "INSERT INTO tObjektVertrag (OBJEkTVERTRAGID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr) "
      "VALUES (901, 901, 10, 0, 'OF-BENCH');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
      "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, FkAufwandBerechnungsart, "
      "FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo, "
      "Bezeichnung, LVNr, KFlaecheTotal, AnzahlProJahr, JahrTotalMinuten, JahrTotalBetrag) "
      "SELECT 100000 + i, 901, CASE WHEN i <= 10 THEN NULL WHEN i <= 110 THEN 100000 + (i - 11) / 10 + 1 "
      "ELSE 100000 + 11 + (i - 111) % 100 END, 15, 0, 0, 0, 0, i, 0, 0, 0, 0, "
      "CASE WHEN i <= 10 THEN 'Gebäude ' || i WHEN i <= 110 THEN 'Geschoss ' || i "
      "ELSE 'Raum ' || i || ' mit Bodenreinigung, Mobiliar abstauben und Abfall entsorgen' END, "
      "'1.' || (i % 40), 10 + i % 90, 52 + i % 200, 60 * (1 + i % 30), 45.5 * (1 + i % 30) FROM n;")
                           .arg(rows);
  if (!data.RunInTransaction([&] { return data.RunCommand(fill); }))
    return Fail(data.LastErrorMsg());

  const QString store = tmp.filePath(QStringLiteral("TraloCalculation.qrep"));
  TbfwReportStoreBuilder builder;
  if (!builder.Build(QStringLiteral(TRALO_SOURCE_DIR "/resources/reports/store.xml"), store))
    return Fail(builder.LastError());

  RegisterTraloReportClasses();
  TbfwPrintSystem &ps = bfwPrintSystem();
  ps.SetProgramFolder(tmp.path());
  ps.SetReportDatabaseFilename(store);
  ps.SetData(&data);
  std::unique_ptr<TbfwPrintSystemReport> report(
      ps.LoadReport(QUuid(QStringLiteral("{81499CBA-1E37-468A-9A3A-4377C28471EE}"))));
  if (!report->Loaded())
    return Fail(QStringLiteral("room-book report not in the store: ") + report->LoadError());
  report->Options()->SetPathText(QStringLiteral("variables/reptitle"), QStringLiteral("Raumbuch"));
  report->Options()->SetPathText(QStringLiteral("variables/repsubtitle"), QStringLiteral("OF-BENCH, Muster AG"));
  report->Options()->SetPathText(QStringLiteral("corporateidentity/styles"), bfwTextStylesPrintDefault());
  report->Options()->SetPathText(QStringLiteral("sql/filter"), QStringLiteral("tObjektVertrag.ObjektVertragID = 901"));

  QElapsedTimer t;
  t.start();
  if (report->Prepare() != 0)
    return Fail(QStringLiteral("preparation failed"));
  const double query = t.nsecsElapsed() / 1e9;
  t.restart();
  if (!report->Report()->PrepareReport())
    return Fail(report->Report()->LastError());
  const double layout = t.nsecsElapsed() / 1e9;
  const QString pdf = QDir::current().absoluteFilePath(QStringLiteral("report-bench.pdf"));
  t.restart();
  QString error;
  if (!ExportReportPDF(*report->Report(), pdf, {QStringLiteral("Raumbuch"), QStringLiteral("report-bench"), QString(), QString()}, &error))
    return Fail(error);
  const double pdfTime = t.nsecsElapsed() / 1e9;
  std::printf("rows=%ld pages=%d query_s=%.3f layout_s=%.3f pdf_s=%.3f peak_mb=%.1f\n", rows,
              report->Report()->PageCount(), query, layout, pdfTime, PeakMB());
  std::printf("pdf=%s\n", qPrintable(pdf));
  report.reset();
  ps.SetData(nullptr);
  bfwPrintSystemFree();
  return 0;
}
