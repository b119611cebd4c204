/*
 * Describes the calculation once, as a list of tables with their row filters and references, and
 * derives both the set-based copy script and the per-table row counts from that list. The copy
 * script reads the destination's highest keys into a temporary offset table before any insert. It
 * then copies each table, raising each key and listed reference by its target table's offset.
 * Counts runs the same row filters against a file's highest contract, so two copies compare equal
 * only when each table gained the same number of rows.
 */
#pragma once
// The sqlite3 baseline of the benchmarks that move copy-bench's calculation
// between databases: which rows of each table belong to it, its copy as
// set-based SQL, and the row counts that both copies must agree on.
//
//   Bench::RunSqlite3({"-batch", Source}, Bench::CalculationSQL(100000));
//   const QByteArray Copy = Bench::SetBasedCopySQL(Source, ConnectedDestination);
//   Bench::Counts(Ours) == Bench::Counts(Theirs)
#include "bench/CopyBenchCalculation.h"
#include "database/ubfwDataModule.h"
#include "platform/data/dataSet.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <utility>
#include <vector>

namespace Bench {

// One table of the calculation: its key, which of its rows belong to
// contract 1 (alias x), and the references the copy shifts.
struct TTable
{
  const char *Name;
  // Null for a table without a key of its own; such a table gets no offset row, and its columns
  // shift only through Refs.
  const char *Key;
  // A WHERE expression over alias x in schema s, with {c} standing for the contract.
  const char *Rows;
  std::vector<std::pair<const char *, const char *>> Refs; // column -> table it points to
};

// Built once on first use; its order is the order of the INSERTs in SetBasedCopySQL and of the
// lines Counts prints.
inline const std::vector<TTable> &Tables()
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
inline QByteArray Rows(const TTable &ATable, const QByteArray &AContract)
{
  return QByteArray(ATable.Rows).replace("{c}", AContract);
}

// The same copy as set-based SQL: the destination's highest keys first,
// then one INSERT ... SELECT per table with keys and references shifted.
inline QByteArray SetBasedCopySQL(const QString &ASourceFile, TbfwDataModule &AData)
{
  // The source is attached as s, the schema every Rows filter names. The offset table is TEMP, so
  // it is not written into the destination file.
  QByteArray S = "ATTACH '" + ASourceFile.toUtf8() + "' AS s;\nBEGIN;\n"
                 "CREATE TEMP TABLE off (t TEXT PRIMARY KEY, o INTEGER);\n";
  // All offsets are read before the first INSERT, so a reference and the key it points to rise by
  // the same amount whatever the table order. For example, with 40 nodes already in the
  // destination, node 7 becomes 47 and a FkOrdner of 7 also becomes 47.
  for (const TTable &T : Tables())
    if (T.Key)
      S += QByteArray("INSERT INTO off SELECT '") + T.Name + "', COALESCE(MAX(" + T.Key + "), 0) FROM main." + T.Name +
           ";\n";
  for (const TTable &T : Tables()) {
    // Column names come from the destination's schema through AData, so AData must be connected to
    // the destination when this runs. The same names are then read from s.
    auto Columns = AData.CreateQuery(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(T.Name)));
    QByteArray Names, Values;
    for (Columns->First(); !Columns->Eof(); Columns->Next()) {
      const QByteArray C = Columns->Fields(0).AsString().toUtf8();
      QByteArray V = "x.\"" + C + "\"";
      const char *Shift = nullptr;
      // Names match without regard to case, as with FkObjektvertrag; a reference matched later in
      // the loop replaces the key's own table as the shift target.
      if (T.Key && C.compare(T.Key, Qt::CaseInsensitive) == 0)
        Shift = T.Name;
      for (const auto &[Ref, Target] : T.Refs)
        if (C.compare(Ref, Qt::CaseInsensitive) == 0)
          Shift = Target;
      // The CASE has no ELSE, so a zero, negative or NULL value becomes NULL. The root's FkOrdner
      // of 0 is therefore copied as NULL rather than raised to the offset.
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

// Starts sqlite3 with AArgs, writes AInput to its standard input and closes it so sqlite3 reaches
// end of input, then waits with no time limit. Returns false, with sqlite3's standard error
// printed, when it did not finish or exited nonzero; AOutput is filled only on success.
inline bool RunSqlite3(const QStringList &AArgs, const QByteArray &AInput, QByteArray *AOutput = nullptr)
{
  QProcess P;
  P.start(QStringLiteral("sqlite3"), AArgs);
  P.write(AInput);
  P.closeWriteChannel();
  if (!P.waitForFinished(-1) || P.exitCode() != 0) {
    std::fprintf(stderr, "sqlite3: %s\n", P.readAllStandardError().constData());
    return false;
  }
  if (AOutput)
    *AOutput = P.readAllStandardOutput();
  return true;
}

// Rows per table of the copied calculation in AFile, one line per table.
inline QByteArray Counts(const QString &AFile)
{
  // The file is attached as s so the Rows filters, written against s, apply unchanged.
  QByteArray S = "ATTACH '" + AFile.toUtf8() + "' AS s;\n";
  // The contract counted is the file's highest ObjektVertragID. In the set-based copy, that is
  // contract 1 with its key raised above the destination's existing ones.
  for (const TTable &T : Tables())
    S += QByteArray("SELECT '") + T.Name + "', COUNT(*) FROM s." + T.Name + " x WHERE " +
         Rows(T, "(SELECT MAX(ObjektVertragID) FROM s.tObjektVertrag)") + ";\n";
  QByteArray Out;
  // Runs against an in-memory main database; when sqlite3 fails, Out stays empty, which callers
  // can test with isEmpty.
  RunSqlite3({QStringLiteral("-batch"), QStringLiteral(":memory:")}, S, &Out);
  return Out;
}


} // namespace Bench
