// The quote workbook: a contract with a room book of N nodes (sites,
// buildings, floors, rooms with three plans, a cleaning group and a floor
// covering, outdoor areas), 40 cleaning groups, 300 activities and their
// service rows, written by the sqlite3 program from generated SQL; the
// quote's workbook written by our export, then the same cells and styles
// from the same SQL written by openpyxl in write-only mode (Debian's
// python3).
//
// Output: "nodes=... cells=... ours_s=... openpyxl_s=... ratio=... peak_mb=..."
// (peak_mb: this process, which holds the export; cells: the cells of our
// workbook).
#include "ExportBench.h"

#include "bench/BenchPeak.h"

#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteExport.h"
#include "tests/buildroots/BuildRoots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Shortens number-to-bytes conversion for the SQL text.
QByteArray Num(qint64 AValue) { return QByteArray::number(AValue); }

QByteArray QuoteSQL(int ANodes)
{
  QByteArray S;
  // Reserves about 260 bytes per node statement plus 2,000,000 bytes for the fixed rows. For
  // 100,000 nodes that is 28,000,000 bytes.
  S.reserve(qsizetype(ANodes) * 260 + 2000000);
  S += "BEGIN;\n"
       "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, Adresse, "
       "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) VALUES (1, 10, 1, 0, 0, 0, 'Bench', 0, 0, 1, 0);\n"
       "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr, "
       "StundensatzBasis, Betriebswochen, Belagstyp1, Belagstyp2, Belagstyp3, Belagstyp4, Dispogruppe1, "
       "Dispogruppe2, Dispogruppe3) VALUES (1, 1, 10, 0, 'B-1', 45.5, 48, 'Hart', 'Textil', 'Stein', 'Holz', "
       "'Unterhalt', 'Grund', 'Fenster');\n";
  // Four plans: plan P has ProWoche P, ProMonat 2P and ProJahr 3P, so plan 3 gives 3, 6 and 9.
  for (int P = 1; P <= 4; ++P)
    S += "INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Code, Bezeichnung, "
         "ProWoche, ProMonat, ProJahr) VALUES (" +
         Num(P) + ", 1, 'P" + Num(P) + "', 'Plan " + Num(P) + "', " + Num(P) + ", " + Num(P * 2) + ", " + Num(P * 3) +
         ");\n";
  for (int B = 1; B <= 5; ++B)
    S += "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag, obtBezeichnung, obtKurz, "
         "obtNr) VALUES (" +
         Num(B) + ", " + Num(B) + ", 1, 'Belag " + Num(B) + "', 'B" + Num(B) + "', " + Num(B) + ");\n";
  // Forty cleaning groups. Every tenth one (10, 20, 30, 40) has orgBenutzt 0. For example, G = 7
  // gives 'Kategorie 3', used 1, and guide values 107.5, 207, 307.25 and 407.
  for (int G = 1; G <= 40; ++G)
    S += "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgNr, orgBezeichnung, "
         "orgKategorie, orgBenutzt, orgRichtleistungBelag1, orgRichtleistungBelag2, orgRichtleistungBelag3, "
         "orgRichtleistungBelag4) VALUES (" +
         Num(G) + ", 1, '" + Num(G) + "', 'Reinigungsgruppe " + Num(G) + "', 'Kategorie " + Num(G % 4) + "', " +
         Num(G % 10 == 0 ? 0 : 1) + ", " + Num(100 + G) + ".5, " + Num(200 + G) + ", " + Num(300 + G) + ".25, " +
         Num(400 + G) + ");\n";
  for (int K = 1; K <= 10; ++K)
    S += "INSERT INTO tObjektVertragLVKategorie (olkID, olkFkObjektVertrag, olkBezeichnung, olkSortierung) VALUES (" +
         Num(K) + ", 1, 'Kategorie " + Num(K) + "', " + Num(K) + ");\n";
  // Three hundred activities, thirty per category: (A - 1) / 30 + 1 puts 1–30 in category 1 and
  // 271–300 in category 10.
  for (int A = 1; A <= 300; ++A) {
    S += "INSERT INTO tObjektVertragLVTaetigkeit (oltID, oltFkKategorie, oltBezeichnung, oltSortierung) VALUES (" +
         Num(A) + ", " + Num((A - 1) / 30 + 1) + ", 'Tätigkeit " + Num(A) + "', " + Num(A) + ");\n";
    for (int G = 1; G <= 40; ++G) {
      // Only about a third of the 12,000 activity and group pairs, those with (A + G) % 3 == 0,
      // get service rows.
      if ((A + G) % 3 != 0)
        continue;
      // Each chosen pair gets two rows, for groups 1 and 2, on two different plans in 1–4. The
      // quality standard is 1 when A * G is divisible by 5. For example, A = 1 and G = 2 give
      // plans 4 and 1 with quality 0.
      S += "INSERT INTO tObjektVertragLV (olvFkTaetigkeit, olvFkReinigungsgruppe, olvFkObjektDispositionsplan, "
           "olvDispoGruppe, olvQualitaetsstandard) VALUES (" +
           Num(A) + ", " + Num(G) + ", " + Num((A + G) % 4 + 1) + ", 1, " + Num((A * G) % 5 == 0 ? 1 : 0) + "), (" +
           Num(A) + ", " + Num(G) + ", " + Num((A + G + 1) % 4 + 1) + ", 2, 0);\n";
    }
  }
  // Every node is its own INSERT statement with this column list.
  const QByteArray Head = "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
                          "Bezeichnung, Nr, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, "
                          "Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo, Flaeche, "
                          "FkObjektDispositionsplan, FkObjektDispositionsplan2, FkObjektDispositionsplan3, "
                          "FkObjektVertragReinigungsgruppe, FkObjektVertragBodenbelag) VALUES ";
  for (int Id = 1; Id <= ANodes; ++Id) {
    // The first matching rule picks the kind: id 1 gets 0, then id % 5000 == 2 gets 9, id % 500 ==
    // 3 gets 10, id % 50 == 4 gets 12, id % 200 == 5 gets 16, and anything else gets 15. So ids 2,
    // 3, 4, 5 and 6 get kinds 9, 10, 12, 16 and 15.
    int Kind = 15;
    if (Id == 1)
      Kind = 0;
    else if (Id % 5000 == 2)
      Kind = 9;
    else if (Id % 500 == 3)
      Kind = 10;
    else if (Id % 50 == 4)
      Kind = 12;
    else if (Id % 200 == 5)
      Kind = 16;
    S += Head + "(" + Num(Id) + ", 1, 0, " + Num(Kind) + ", 'Knoten " + Num(Id) + "', ";
    // Kinds 15 and 16 get room data. Id 6, for example, gets Nr 'R6', area 16.5, plans 3, 4 and 1,
    // group 7 and covering 2. The other kinds get a NULL Nr, -1, and NULL for the area, plans,
    // group and covering.
    if (Kind == 15 || Kind == 16)
      S += "'R" + Num(Id) + "', 0, 0, 0, 0, " + Num(Id) + ", 0, 0, 0, 0, " + Num(10 + Id % 90) + ".5, " +
           Num(Id % 4 + 1) + ", " + Num((Id + 1) % 4 + 1) + ", " + Num((Id + 2) % 4 + 1) + ", " + Num(Id % 40 + 1) +
           ", " + Num(Id % 5 + 1) + ");\n";
    else
      S += "NULL, -1, 0, 0, 0, " + Num(Id) + ", 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL);\n";
  }
  S += "COMMIT;\n";
  return S;
}

// Prints the text and the details to stderr and returns 1 as the exit status.
int Fail(const char *AText, const QByteArray &ADetails = {})
{
  std::fprintf(stderr, "export-bench: %s %s\n", AText, ADetails.constData());
  return 1;
}

// Cells of a workbook, counted by openpyxl.
qint64 CountCells(const QString &AFile)
{
  // Runs openpyxl in read-only mode and counts the non-empty cells over all worksheets.
  QProcess P;
  P.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                          "print(sum(1 for ws in wb.worksheets for row in ws.iter_rows() for c in row "
                          "if c.value is not None))"),
           AFile});
  // A wait of more than thirty minutes or a nonzero exit returns -1, which the caller treats as
  // failure.
  if (!P.waitForFinished(1800000) || P.exitCode() != 0)
    return -1;
  return P.readAllStandardOutput().trimmed().toLongLong();
}

} // namespace

// Returns the process exit status: 0 after printing the result line, 1 on any failure.
int QuoteExportBench(int argc, char **argv, int Nodes)
{
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
  QCoreApplication App(argc, argv);

  const QString File = Dir.filePath(QStringLiteral("quote.qldb"));
  const QString URI = QStringLiteral("file://") + File;
  {
    // This controller only creates the schema. It is closed and destroyed before sqlite3 fills the
    // file.
    TOfferteController C;
    if (C.CreateDatabase(URI) != 0)
      return Fail("creating the database failed");
    C.CloseDatabase();
  }
  QProcess Sqlite3;
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  Sqlite3.write(QuoteSQL(Nodes));
  Sqlite3.closeWriteChannel();
  // Allows sqlite3 up to ten minutes. On failure its error output is passed on as the details.
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0)
    return Fail("sqlite3:", Sqlite3.readAllStandardError());

  TOfferteController C;
  C.FormCreate();
  if (C.OpenDatabase(URI) != 0)
    return Fail("opening the database failed");
  const QString Ours = Dir.filePath(QStringLiteral("ours.xlsx"));
  QElapsedTimer T;
  // The timer covers the export of contract 1 to Excel, including the destruction of E when the
  // braces close.
  T.start();
  {
    TOfferteExport E(*C.DataModule(), 1);
    E.SetFileName(Ours);
    if (!E.Execute(oefExcel, 0))
      return Fail("export:", E.LastErrorMsg().toUtf8());
  }
  const double OursS = T.nsecsElapsed() / 1e9;
  // The peak is read right after our export, before the Python child runs.
  const double Peak = Bench::PeakMB();
  C.CloseDatabase();
  C.FormDestroy();

  const QString Theirs = Dir.filePath(QStringLiteral("openpyxl.xlsx"));
  QProcess Py;
  T.restart();
  // The script reads the same database file for contract 1 and gets up to an hour.
  Py.start(QStringLiteral("/usr/bin/python3"),
           {TraloBuild::Path(TRALO_OPENPYXL_EXPORT), File, QStringLiteral("1"), Theirs});
  if (!Py.waitForFinished(3600000) || Py.exitCode() != 0)
    return Fail("openpyxl:", Py.readAllStandardError());
  const double TheirsS = T.nsecsElapsed() / 1e9;
  // The count is taken from our workbook only.
  const qint64 Cells = CountCells(Ours);
  if (Cells < 0)
    return Fail("counting the cells failed");
  // A ratio above 1 means our export took longer than openpyxl.
  std::printf("nodes=%d cells=%lld ours_s=%.3f openpyxl_s=%.3f ratio=%.3f peak_mb=%.1f\n", Nodes, Cells, OursS,
              TheirsS, OursS / TheirsS, Peak);
  return 0;
}
