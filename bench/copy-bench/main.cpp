// copy-bench N [--keep DIR]: one calculation with a room book of N nodes
// (a tree of depth 5 whose inner nodes are folders), N/10 room additions,
// scheme results for every fifth node, cleaning groups, deployment plans,
// a service list, documents and variables, written by the sqlite3 program
// with set-based SQL. It is copied with TCopyCalculation (every item,
// original numbers) into a new database file; in the same run sqlite3
// copies it into a second new file as set-based SQL (ATTACH, one
// transaction, one INSERT ... SELECT per table, keys and references shifted
// by the destination's highest keys). The row counts of both copies must
// agree.
//
// Output: "nodes=... ours_s=... sqlite3_s=... ratio=... peak_mb=..."; peak_mb
// is this process's high-water mark (sqlite3 runs in its own process).
#include "bench/BenchDatabase.h"
#include "bench/CopyBenchCalculation.h"
#include "database/uCopyCalculation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace {

// One table of the calculation: its key, which of its rows belong to
// contract 1 (alias x), and the references the copy shifts.
struct TTable
{
  const char *Name;
  const char *Key;
  const char *Rows;
  std::vector<std::pair<const char *, const char *>> Refs; // column -> table it points to
};

const std::vector<TTable> &Tables()
{
  static const std::vector<TTable> T = {
      {"tPerson", "PersonID", "x.PersonID = (SELECT FkVerwaltung FROM s.tObjekt WHERE ObjektID = (SELECT FkObjekt FROM s.tObjektVertrag "
       "WHERE ObjektVertragID = {c}))", {}},
      {"tObjekt", "ObjektID", "x.ObjektID = (SELECT FkObjekt FROM s.tObjektVertrag WHERE ObjektVertragID = {c})",
       {{"FkVerwaltung", "tPerson"}, {"FkVerwalter", "tPerson"}, {"FkSachbearbeiter", "tPerson"}}},
      {"tObjektVertrag", "ObjektVertragID", "x.ObjektVertragID = {c}", {{"FkObjekt", "tObjekt"}}},
      {"tObjektVertragStundensatz", "ovsID", "x.ovsFkObjektVertrag = {c}", {{"ovsFkObjektVertrag", "tObjektVertrag"}}},
      {"tObjektDispositionsplan", "ObjektDispositionsplanID", "x.FkObjektVertrag = {c}",
       {{"FkObjektVertrag", "tObjektVertrag"}}},
      {"tObjektVertragBodenbelag", "obtID", "x.obtFkObjektVertrag = {c}", {{"obtFkObjektVertrag", "tObjektVertrag"}}},
      {"tObjektVertragLVKategorie", "olkID", "x.olkFkObjektVertrag = {c}", {{"olkFkObjektVertrag", "tObjektVertrag"}}},
      {"tObjektVertragLVTaetigkeit", "oltID",
       "x.oltFkKategorie IN (SELECT olkID FROM s.tObjektVertragLVKategorie WHERE olkFkObjektVertrag = {c})",
       {{"oltFkKategorie", "tObjektVertragLVKategorie"}}},
      {"tObjektVertragPosition", "ovpID", "x.ovpFkObjektVertrag = {c}",
       {{"ovpFkObjektVertrag", "tObjektVertrag"}, {"ovpFkParent", "tObjektVertragPosition"}}},
      {"tObjektVertragReinigungsgruppe", "orgID", "x.orgFkObjektVertrag = {c}",
       {{"orgFkObjektVertrag", "tObjektVertrag"}, {"orgFkDispositionsplanStandard", "tObjektDispositionsplan"}}},
      {"tObjektVertragLV", nullptr,
       "x.olvFkReinigungsgruppe IN (SELECT orgID FROM s.tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = {c})",
       {{"olvFkTaetigkeit", "tObjektVertragLVTaetigkeit"},
        {"olvFkReinigungsgruppe", "tObjektVertragReinigungsgruppe"},
        {"olvFkObjektDispositionsplan", "tObjektDispositionsplan"}}},
      {"tArbeitsposition", "ArbeitspositionID", "x.FkObjektvertrag = {c}",
       {{"FkObjektvertrag", "tObjektVertrag"},
        {"FkOrdner", "tArbeitsposition"},
        {"FkObjektDispositionsplan", "tObjektDispositionsplan"},
        {"FkObjektVertragBodenbelag", "tObjektVertragBodenbelag"},
        {"FkObjektVertragReinigungsgruppe", "tObjektVertragReinigungsgruppe"}}},
      {"tObjektVertragRaumZusatzTyp", "orztID", "x.orztFkObjektVertrag = {c}",
       {{"orztFkObjektVertrag", "tObjektVertrag"}, {"orztFkStundensatz", "tObjektVertragStundensatz"}}},
      {"tObjektVertragRaumZusatz", "orzID", "x.orzFkObjektVertrag = {c}",
       {{"orzFkObjektVertrag", "tObjektVertrag"},
        {"orzFkArbeitsposition", "tArbeitsposition"},
        {"orzFkTyp", "tObjektVertragRaumZusatzTyp"}}},
      {"tObjektVertragVariable", "ovvID", "x.ovvFkObjektVertrag = {c}", {{"ovvFkObjektVertrag", "tObjektVertrag"}}},
      {"tObjektVertragBerechnungsschema", "obsID", "x.obsFkObjektVertrag = {c}",
       {{"obsFkObjektVertrag", "tObjektVertrag"}}},
      {"tObjektVertragBerechnungsschemaPos", "obspID",
       "x.obspFkBerechnungsschema IN (SELECT obsID FROM s.tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = {c})",
       {{"obspFkBerechnungsschema", "tObjektVertragBerechnungsschema"}}},
      {"tArbeitspositionBerechnung", "apbID",
       "x.apbFkArbeitsposition IN (SELECT ArbeitspositionID FROM s.tArbeitsposition WHERE FkObjektvertrag = {c})",
       {{"apbFkArbeitsposition", "tArbeitsposition"},
        {"apbFkObjektVertragBerechnungsschemaPos", "tObjektVertragBerechnungsschemaPos"}}},
  };
  return T;
}

// The rows of ATable that belong to contract AContract (an SQL expression).
QByteArray Rows(const TTable &ATable, const QByteArray &AContract)
{
  return QByteArray(ATable.Rows).replace("{c}", AContract);
}

// The same copy as set-based SQL: the destination's highest keys first,
// then one INSERT ... SELECT per table with keys and references shifted.
QByteArray SetBasedCopySQL(const QString &ASourceFile, TbfwDataModule &AData)
{
  QByteArray S = "ATTACH '" + ASourceFile.toUtf8() + "' AS s;\nBEGIN;\n"
                 "CREATE TEMP TABLE off (t TEXT PRIMARY KEY, o INTEGER);\n";
  for (const TTable &T : Tables())
    if (T.Key)
      S += QByteArray("INSERT INTO off SELECT '") + T.Name + "', COALESCE(MAX(" + T.Key + "), 0) FROM main." + T.Name +
           ";\n";
  for (const TTable &T : Tables()) {
    auto Columns = AData.CreateQuery(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(T.Name)));
    QByteArray Names, Values;
    for (Columns->First(); !Columns->Eof(); Columns->Next()) {
      const QByteArray C = Columns->Fields(0).AsString().toUtf8();
      QByteArray V = "x.\"" + C + "\"";
      const char *Shift = nullptr;
      if (T.Key && C.compare(T.Key, Qt::CaseInsensitive) == 0)
        Shift = T.Name;
      for (const auto &[Ref, Target] : T.Refs)
        if (C.compare(Ref, Qt::CaseInsensitive) == 0)
          Shift = Target;
      if (Shift)
        V = "CASE WHEN " + V + " > 0 THEN " + V + " + (SELECT o FROM off WHERE t = '" + Shift + "') END";
      Names += (Names.isEmpty() ? "\"" : ", \"") + C + "\"";
      Values += (Values.isEmpty() ? "" : ", ") + V;
    }
    S += QByteArray("INSERT INTO main.") + T.Name + " (" + Names + ") SELECT " + Values + " FROM s." + T.Name +
         " x WHERE " + Rows(T, "1") + ";\n";
  }
  S += "COMMIT;\n";
  return S;
}

bool RunSqlite3(const QStringList &AArgs, const QByteArray &AInput, QByteArray *AOutput = nullptr)
{
  QProcess P;
  P.start(QStringLiteral("sqlite3"), AArgs);
  P.write(AInput);
  P.closeWriteChannel();
  if (!P.waitForFinished(-1) || P.exitCode() != 0) {
    std::fprintf(stderr, "copy-bench: sqlite3: %s\n", P.readAllStandardError().constData());
    return false;
  }
  if (AOutput)
    *AOutput = P.readAllStandardOutput();
  return true;
}

// Rows per table of the copied calculation in AFile, one line per table.
QByteArray Counts(const QString &AFile)
{
  QByteArray S = "ATTACH '" + AFile.toUtf8() + "' AS s;\n";
  for (const TTable &T : Tables())
    S += QByteArray("SELECT '") + T.Name + "', COUNT(*) FROM s." + T.Name + " x WHERE " +
         Rows(T, "(SELECT MAX(ObjektVertragID) FROM s.tObjektVertrag)") + ";\n";
  QByteArray Out;
  RunSqlite3({QStringLiteral("-batch"), QStringLiteral(":memory:")}, S, &Out);
  return Out;
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
  QCoreApplication App(argc, argv);
  int Nodes = 100000;
  QString Folder = Dir.path();
  const QStringList Args = App.arguments();
  for (int i = 1; i < Args.size(); ++i) {
    if (Args[i] == QLatin1String("--keep") && i + 1 < Args.size())
      Folder = Args[++i];
    else
      Nodes = std::max(2, Args[i].toInt());
  }
  const QString Source = Folder + QStringLiteral("/source.qldb"), Ours = Folder + QStringLiteral("/ours.qldb"),
                Theirs = Folder + QStringLiteral("/sqlite3.qldb");
  TbfwSQLiteDataModule Src, Dst, Other;
  for (auto [Data, File] : {std::pair{&Src, Source}, std::pair{&Dst, Ours}, std::pair{&Other, Theirs}}) {
    QFile::remove(File);
    QFile::remove(TbfwSQLiteDataModule::LockFileName(File));
    if (!Bench::CreateCalculationDatabase(*Data, File)) {
      std::fprintf(stderr, "copy-bench: %s\n", qPrintable(Data->LastErrorMsg()));
      return 1;
    }
  }
  Src.Disconnect();
  if (!RunSqlite3({QStringLiteral("-batch"), Source}, Bench::CalculationSQL(Nodes)) ||
      !Src.Connect(Bench::FileConnection(Source)))
    return 1;
  const QByteArray SetBased = SetBasedCopySQL(Source, Other);
  Other.Disconnect();

  QElapsedTimer T;
  T.start();
  TCopyCalculation C;
  C.SourceObjektVertragID = 1;
  C.SourceDataModule = &Src;
  C.DestinationDataModule = &Dst;
  C.Options = {ccoUseOriginalNr};
  const int Result = C.Execute();
  const double OursS = T.nsecsElapsed() / 1e9;
  if (Result != 0) {
    std::fprintf(stderr, "copy-bench: the copy failed (%d): %s\n", Result, qPrintable(C.LastError));
    return 1;
  }
  Src.Disconnect();
  Dst.Disconnect();

  T.restart();
  if (!RunSqlite3({QStringLiteral("-batch"), Theirs}, SetBased))
    return 1;
  const double TheirsS = T.nsecsElapsed() / 1e9;

  const QByteArray OurCounts = Counts(Ours), TheirCounts = Counts(Theirs);
  if (OurCounts.isEmpty() || OurCounts != TheirCounts) {
    std::fprintf(stderr, "copy-bench: the row counts differ\nours:\n%s\nsqlite3:\n%s\n", OurCounts.constData(),
                 TheirCounts.constData());
    return 1;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("nodes=%d ours_s=%.3f sqlite3_s=%.3f ratio=%.2f peak_mb=%.1f\n", Nodes, OursS, TheirsS,
              TheirsS > 0 ? OursS / TheirsS : 0.0, double(u.ru_maxrss) / 1024.0);
  return 0;
}
