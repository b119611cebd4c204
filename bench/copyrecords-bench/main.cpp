// copyrecords-bench N [--keep FILE]: one contract with a room book of N
// nodes (a root, buildings of up to 50 rooms, every column of the node
// table filled) and N/10 room additions, written by the sqlite3 program from
// generated SQL, then copied into a second contract in one transaction as
// the calculation copier does: the nodes with a key log and their parent
// field remapped, then the additions onto the copied nodes through the log.
//
// Output: "rows=... copy_s=... second_pass_s=... peak_mb=..."; copy_s is the
// whole copy (both tables, the parent pass included); then its processor
// time "copy_cpu_s=...", which a busy machine does not inflate. With --keep the
// database is written to FILE and left there.
#include "bench/BenchPeak.h"
#include "bench/BenchDatabase.h"
#include "database/uCopyRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Processor time of this process (user and system), in seconds.
double CpuSeconds()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Adds user and system time; the microsecond parts are summed before dividing. For example, 1 s
  // 400000 µs plus 0 s 700000 µs gives 1 + 1100000 / 1e6 = 2.1 s.
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The node columns besides the key, the contract, the parent and the kind,
// each with a value (numbers, texts and flags of plausible size).
const char *const kNodeColumns[][2] = {
    {"FkPositionskatalog", "0"}, {"FkArbeitsart", "0"}, {"FkObjektLeistungserbringer", "0"},
    {"FkObjektDispositionsplan", "1"}, {"FkAufwandBerechnungsart", "0"}, {"FkFaktorSchwierigkeit", "0"},
    {"FkFaktorVerschmutzung", "0"}, {"FkRaumnutzungsart", "0"}, {"Benutzerdefiniert", "'frei'"},
    {"AufwandMinuten", "12.5"}, {"Inaktiv", "0"}, {"Text", "'Bemerkung zum Raum'"}, {"OffertText", "'Notiz'"},
    {"OfferteAnzahlProJahr", "250"}, {"Stufe", "3"}, {"Stundensatz", "45.5"}, {"TotalAufwandMinuten", "3125"},
    {"AnzahlProJahr", "250"}, {"TotalBetrag", "2369.79"}, {"Laenge", "8"}, {"Breite", "5"},
    {"RichtleistungFlaecheProStd", "250"}, {"Anzahl", "1"}, {"Nr", "'R'"}, {"FkDispositionsplanOfferte", "0"},
    {"AufwandMinutenBrutto", "13.2"}, {"TotalBetragBrutto", "2500.1"}, {"Gruppe", "1"}, {"FkRubrik", "0"},
    {"NachAufwand", "0"}, {"NachBedarf", "0"}, {"NachBestellung", "0"}, {"Prioritaet", "1"}, {"Flaeche", "40"},
    {"Fak", "1"}, {"FakVA", "1"}, {"FakVF", "1"}, {"FakV", "1"}, {"GFlaeche", "40"}, {"KFlaeche", "0"},
    {"KFlaecheTotal", "0"}, {"JahrMinuten", "3125"}, {"JahrTotalMinuten", "3125"}, {"JahrTotalBetrag", "2369.79"},
    {"JahrKFlaecheTotal", "0"}, {"ObjektplanPos", "0"}, {"RaumnutzungsartNr", "'B1'"}, {"wMo", "1"}, {"wDi", "1"},
    {"wMi", "1"}, {"wDo", "1"}, {"wFr", "1"}, {"wSa", "0"}, {"wSo", "0"}, {"FkGleicheArbeitenWie", "0"},
    {"FkDetailTyp", "0"}, {"LVNr", "0"}, {"LVTyp", "0"}, {"Umbruch", "0"}, {"AbHierNeueFelder", "0"},
    {"FkObjektVertragBodenbelag", "1"}, {"FkObjektVertragReinigungsgruppe", "1"}, {"FkObjektDispositionsplan2", "0"},
    {"FkObjektDispositionsplan3", "0"}, {"FkStundensatz", "0"}, {"HatDetails", "1"}, {"FkRaumnutzungsplan", "0"},
    {"JahrTotalMinutenWerktag", "3125"}, {"JahrTotalMinutenNacht", "0"}, {"JahrTotalMinutenAbend", "0"},
    {"JahrTotalMinutenSamstag", "0"}, {"JahrTotalMinutenSonntag", "0"}, {"JahrTotalBetragWerktag", "2369.79"},
    {"JahrTotalBetragNacht", "0"}, {"JahrTotalBetragAbend", "0"}, {"JahrTotalBetragSamstag", "0"},
    {"JahrTotalBetragSonntag", "0"}, {"Qualitaetsstandard", "2"}, {"Gruppierung1", "1"}, {"Gruppierung2", "2"},
    {"Gruppierung3", "0"}, {"Gruppierung4", "0"}, {"Gruppierung5", "0"}, {"Betriebswochen", "-1"}};

// Unlike Bench::QuoteSQL, this fills every column of kNodeColumns and adds a second, empty
// contract 2 as the copy target, each contract with its own addition type (1 and 2). Node 1 is the
// root, and each Id with (Id - 2) % 51 == 0 (2, 53, 104, ...) is a building under it. The 50 Ids
// after a building are its rooms, and Position is the node's Id.
QByteArray QuoteSQL(int ANodes)
{
  // Built once, with a leading ", " per entry, so both lists append directly after Position in the
  // column list and after the position value in each row.
  QByteArray Columns, Values;
  for (const auto &C : kNodeColumns) {
    Columns += QByteArray(", ") + C[0];
    Values += QByteArray(", ") + C[1];
  }
  QByteArray S;
  // Reserves about one row's text per node plus slack; qsizetype keeps the product from
  // overflowing int for large ANodes.
  S.reserve(qsizetype(ANodes) * (Columns.size() + Values.size() + 120));
  S += "BEGIN;\n"
       "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, Adresse, "
       "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) VALUES (1, 10, 1, 0, 0, 0, 'Bench', 0, 0, 1, 0);\n"
       "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr, "
       "StundensatzBasis, Betriebswochen) VALUES (1, 1, 10, 0, 'B-1', 45.5, 48), (2, 1, 10, 0, 'B-2', 45.5, 48);\n"
       "INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, orztFkArt, orztBezeichnung, "
       "orztBerechnung) VALUES (1, 1, 0, 'Abfall', 11), (2, 2, 0, 'Abfall', 11);\n"
       "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgRichtleistungBelag1) "
       "VALUES (1, 1, 250);\n"
       "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) VALUES (1, 1, 1);\n";
  const QByteArray Head = "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
                          "Bezeichnung, Position" + Columns + ") VALUES (";
  int Building = 0;
  for (int Id = 1; Id <= ANodes; ++Id) {
    QByteArray Parent, Kind, Name;
    if (Id == 1) {
      Parent = "0";
      Kind = "0";
      Name = "Raumbuch";
    } else if ((Id - 2) % 51 == 0) {
      Building = Id;
      Parent = "1";
      Kind = "10";
      Name = "Gebäude " + QByteArray::number(Id);
    } else {
      Parent = QByteArray::number(Building);
      Kind = "15";
      Name = "Raum " + QByteArray::number(Id);
    }
    S += Head + QByteArray::number(Id) + ", 1, " + Parent + ", " + Kind + ", '" + Name + "', " +
         QByteArray::number(Id) + Values + ");\n";
  }
  // One addition per ten nodes: N = 100 gives additions 1 to 10 on nodes 10, 20, ..., 100, all of
  // contract 1 and type 1.
  for (int i = 1; i <= ANodes / 10; ++i)
    S += "INSERT INTO tObjektVertragRaumZusatz (orzID, orzFkArbeitsposition, orzFkObjektVertrag, orzFkTyp, orzText, "
         "orzMenge, orzEinzelpreis, orzFkIntervall) VALUES (" +
         QByteArray::number(i) + ", " + QByteArray::number(i * 10 <= ANodes ? i * 10 : 1) +
         ", 1, 1, 'Zusatz', 2, 1.25, 0);\n";
  S += "COMMIT;\n";
  return S;
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  // Must run before QCoreApplication is made; only the config and data folders are redirected
  // here.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
  QCoreApplication App(argc, argv);
  int Nodes = 100000;
  QString File = Dir.filePath(QStringLiteral("copy.qldb"));
  const QStringList Args = App.arguments();
  // Without a count the run uses 100000 nodes. Any argument other than --keep and its value is
  // read as the count, at least 1, so a non-number gives 1.
  for (int i = 1; i < Args.size(); ++i) {
    if (Args[i] == QLatin1String("--keep") && i + 1 < Args.size())
      File = Args[++i];
    else
      Nodes = std::max(1, Args[i].toInt());
  }
  // Removes an earlier file and its lock so CreateDatabaseLocal starts from nothing, also when a
  // --keep file remains from a previous run.
  QFile::remove(File);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(File));

  TbfwSQLiteDataModule Data;
  if (!Bench::CreateCalculationDatabase(Data, File)) {
    std::fprintf(stderr, "copyrecords-bench: %s\n", qPrintable(Data.LastErrorMsg()));
    return 1;
  }
  // The data module lets go of the file while sqlite3 writes to it and reconnects after sqlite3
  // has exited.
  Data.Disconnect();
  QProcess Sqlite3;
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  Sqlite3.write(QuoteSQL(Nodes));
  Sqlite3.closeWriteChannel();
  // Gives sqlite3 up to 600000 ms, ten minutes, to load the generated rows.
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0) {
    std::fprintf(stderr, "copyrecords-bench: sqlite3: %s\n", Sqlite3.readAllStandardError().constData());
    return 1;
  }
  if (!Data.Connect(Bench::FileConnection(File))) {
    std::fprintf(stderr, "copyrecords-bench: %s\n", qPrintable(Data.LastErrorMsg()));
    return 1;
  }

  QElapsedTimer T;
  // Processor time is sampled next to the wall clock so both measure the same span.
  const double Cpu = CpuSeconds();
  T.start();
  // The node copy fills this log with each old key and its new key, and the additions copy reads
  // it. The nodes must therefore be copied first.
  TCopyRecordLog Log(QStringLiteral("ArbeitspositionID"));
  qint64 SecondPass = 0;
  int Copied = 0;
  // Both copies run in one transaction; a failing Execute throws with its LastError, leaving the
  // lambda without returning true.
  const bool Ok = Data.RunInTransaction([&] {
    const QString Nodes = QStringLiteral("SELECT * FROM tArbeitsposition WHERE FkObjektvertrag = ?");
    auto Src = Data.CreateQuery(Nodes, {1});
    // The same query for contract 2 starts empty and receives the copies.
    auto Dst = Data.CreateQuery(Nodes, {2});
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst.get());
    C.SetKeyFieldName(QStringLiteral("ArbeitspositionID"));
    // FkOrdner is remapped to the copied parents; SecondPassNSecs reports that pass's time.
    C.SetParentFieldName(QStringLiteral("FkOrdner"));
    C.SetLog(&Log);
    // Every copied node gets contract 2.
    C.AddChange(QStringLiteral("FkObjektvertrag"), 2);
    if (C.Execute() != 0)
      throw Exception(C.LastError);
    SecondPass = C.SecondPassNSecs();
    // After Execute the destination query holds the copied nodes, so its record count is the
    // number copied.
    Copied += Dst->RecordCount();
    // Both node queries are released before the additions are copied.
    Src.reset();
    Dst.reset();

    const QString Additions = QStringLiteral("SELECT * FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = ?");
    auto ZSrc = Data.CreateQuery(Additions, {1});
    auto ZDst = Data.CreateQuery(Additions, {2});
    TCopyRecords Z;
    Z.SetSource(ZSrc.get());
    Z.SetDestination(ZDst.get());
    Z.SetKeyFieldName(QStringLiteral("orzID"));
    Z.AddChange(QStringLiteral("orzFkObjektVertrag"), 2);
    // Type 2 is the addition type QuoteSQL gives contract 2.
    Z.AddChange(QStringLiteral("orzFkTyp"), 2);
    // Each addition's node is looked up in Log: node 10 becomes the key its copy received.
    Z.AddForeignKey(QStringLiteral("orzFkArbeitsposition"), &Log);
    if (Z.Execute() != 0)
      throw Exception(Z.LastError);
    Copied += ZDst->RecordCount();
    return true;
  });
  const double Copy = T.nsecsElapsed() / 1e9;
  const double CopyCpu = CpuSeconds() - Cpu;
  // Expects N nodes plus N / 10 additions, e.g. 110000 rows for 100000 nodes.
  if (!Ok || Copied != Nodes + Nodes / 10) {
    std::fprintf(stderr, "copyrecords-bench: the copy failed (%d rows): %s\n", Copied, qPrintable(Data.LastErrorMsg()));
    return 1;
  }
  // SecondPass is in nanoseconds. peak_mb is the process's high-water mark, so it can reflect the
  // generated script as well as the copy.
  std::printf("rows=%d copy_s=%.3f second_pass_s=%.3f peak_mb=%.1f\ncopy_cpu_s=%.3f\n", Copied, Copy,
              SecondPass / 1e9, Bench::PeakMB(), CopyCpu);
  Data.Disconnect();
  return 0;
}
