// Deletes one contract of N room-book nodes, each with a scheme result row
// (tArbeitspositionBerechnung) and a room addition (tObjektVertragRaumZusatz),
// from a database that holds nine more contracts of the same size: through
// the data module, and through the sqlite3 command on a copy of the file
// without the foreign-key indexes. Prints
//   nodes=... ours_s=... unindexed_s=... ratio=...
// Usage: delete-bench [nodes]
#include "bench/BenchDatabase.h"
#include "database/sqlxDocumenterSQLite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Contracts = 10;
constexpr int Deleted = 5;

int Fail(const QString &AMsg)
{
  std::fprintf(stderr, "delete-bench: %s\n", qPrintable(AMsg));
  return 1;
}

// Rows per table, to compare both files after the delete.
QString Counts(TSQLiteConnection &ADB)
{
  QStringList r;
  for (const char *T : {"tObjektVertrag", "tObjektVertragRaumZusatzTyp", "tArbeitsposition", "tArbeitspositionBerechnung",
                        "tObjektVertragRaumZusatz"})
    r << ADB.QueryValue(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(T))).toString();
  return r.join(QLatin1Char(','));
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  const int Nodes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
  if (Nodes < 1)
    return Fail(QStringLiteral("Anzahl Knoten fehlt"));
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return Fail(Dir.errorString());
  const QString Ours = Dir.filePath(QStringLiteral("ours.qldb"));
  const QString Unindexed = Dir.filePath(QStringLiteral("unindexed.qldb"));

  TbfwSQLiteDataModule Data;
  if (!Bench::CreateCalculationDatabase(Data, Ours))
    return Fail(Data.LastErrorMsg());

  // Ten contracts, each with its room-addition type and N nodes; every node
  // with a result row and a room addition.
  QStringList Fill{QStringLiteral(
      "INSERT INTO tObjekt (FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, KeinKundenDok, "
      "LogLocked, ProgRevMajor, ProgRevMinor) VALUES (0, 1, 0, 0, 0, 0, 0, 0, 0);")};
  for (int V = 1; V <= Contracts; ++V)
    Fill << QStringLiteral("INSERT INTO tObjektVertrag (OBJEkTVERTRAGID, FkObjekt, FkStatus, FkArtikelLieferungTyp) "
                           "VALUES (%1, 1, 10, 0);"
                           "INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, orztFkArt) "
                           "VALUES (%1, %1, 0);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO tArbeitsposition (FkObjektvertrag, FkArt, FkAufwandBerechnungsart, "
                           "FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, NachBedarf, "
                           "NachBestellung, wMo, Bezeichnung, Flaeche) "
                           "SELECT %1, 15, 0, 0, 0, 0, i, 0, 0, 0, 0, 'Raum ' || i, 20 + i % 50 FROM n;")
                .arg(V)
                .arg(Nodes);
  // The results name a position of the first contract's scheme: a result
  // without its position is removed when the file is opened.
  Fill << QStringLiteral("INSERT INTO tObjektVertragBerechnungsschema (obsID, obsName, obsFkObjektVertrag, "
                         "obsStandardSchema) VALUES (1, 'Standard', 1, 1);"
                         "INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, obspFkBerechnungsschema) "
                         "VALUES (1, 10, 1);"
                         "INSERT INTO tArbeitspositionBerechnung (apbFkArbeitsposition, "
                         "apbFkObjektVertragBerechnungsschemaPos) SELECT ArbeitspositionID, 1 FROM tArbeitsposition;"
                         "INSERT INTO tObjektVertragRaumZusatz (orzFkArbeitsposition, orzFkObjektVertrag, orzFkTyp, "
                         "orzMenge) SELECT ArbeitspositionID, FkObjektvertrag, FkObjektvertrag, 1 FROM tArbeitsposition;");
  if (!Data.RunInTransaction([&] { return Data.RunCommand(Fill.join(QLatin1Char('\n'))); }))
    return Fail(Data.LastErrorMsg());
  Data.Disconnect();

  // The copy as a file made before the foreign-key indexes.
  if (!QFile::copy(Ours, Unindexed))
    return Fail(QStringLiteral("Kopie fehlgeschlagen"));
  {
    TSQLiteConnection Copy;
    if (!Copy.Open(Unindexed))
      return Fail(Copy.LastErrorMsg());
    QStringList Drops;
    auto Q = Copy.Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (Q->Step())
      if (TsqlxDocumenterSQLite::IsForeignKeyIndexName(Q->Column(0).toString()))
        Drops << QStringLiteral("DROP INDEX \"%1\";").arg(Q->Column(0).toString());
    Q.reset();
    if (Drops.isEmpty() || !Copy.Execute(Drops.join(QLatin1Char('\n'))))
      return Fail(QStringLiteral("keine Indizes entfernt: ") + Copy.LastErrorMsg());
  }

  if (!Data.Connect(Bench::FileConnection(Ours)))
    return Fail(Data.LastErrorMsg());
  QElapsedTimer T;
  T.start();
  if (!Data.RunCommand(QStringLiteral("DELETE FROM tObjektVertrag WHERE OBJEkTVERTRAGID = ?"), {Deleted}))
    return Fail(Data.LastErrorMsg());
  const double OursS = T.nsecsElapsed() / 1e9;
  const QString OursCounts = Counts(Data.DB());
  Data.Disconnect();

  QProcess P;
  T.restart();
  P.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), Unindexed});
  P.write(QStringLiteral("PRAGMA foreign_keys=ON;\nDELETE FROM tObjektVertrag WHERE OBJEkTVERTRAGID = %1;\n")
              .arg(Deleted)
              .toUtf8());
  P.closeWriteChannel();
  if (!P.waitForFinished(-1) || P.exitCode() != 0)
    return Fail(QStringLiteral("sqlite3: ") + QString::fromLocal8Bit(P.readAllStandardError()));
  const double UnindexedS = T.nsecsElapsed() / 1e9;

  // Both deletes removed the same rows: one contract's worth.
  TSQLiteConnection Check;
  if (!Check.Open(Unindexed))
    return Fail(Check.LastErrorMsg());
  const int Left = (Contracts - 1) * Nodes;
  const QString Expected = QStringLiteral("%1,%1,%2,%2,%2").arg(Contracts - 1).arg(Left);
  if (OursCounts != Expected || Counts(Check) != Expected)
    return Fail(QStringLiteral("Zeilenzahlen %1 / %2, erwartet %3").arg(OursCounts, Counts(Check), Expected));

  std::printf("nodes=%d ours_s=%.4f unindexed_s=%.4f ratio=%.4f\n", Nodes, OursS, UnindexedS, OursS / UnindexedS);
  return 0;
}
