// lv-bench A G [--keep FILE]: a contract with A activities in A/10
// categories, G cleaning groups and 10 deployment plans, every cell and
// control-cleaning cell of dispo group 1 filled (written by the sqlite3
// program), then the service-list pivot is built, every cell
// changed and saved, the four usage counters recounted, and the guideline
// performances of every group calculated in one transaction, as "Berechnen"
// on the page "Reinigungsgruppen" runs them.
//
// Output: "activities=... groups=... cells=... build_s=... save_s=...
// counters_s=... guidelines_s=...". With --keep the database is FILE and
// stays there.
#include "bench/BenchDatabase.h"
#include "calculation/uCalcDataModuleAccess.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "mainwindow/uLeistungsverzeichnis.h"
#include "platform/data/dataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// One SQL script in a single transaction: object 1, contract 1, ten plans, the categories,
// AActivities activities, AGroups groups and one service-list row per group and activity.
QByteArray ContractSQL(int AActivities, int AGroups)
{
  QByteArray S;
  S += "BEGIN;\n"
       "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, Adresse, "
       "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) VALUES (1, 10, 1, 0, 0, 0, 'Bench', 0, 0, 1, 0);\n"
       "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr, "
       "StundensatzBasis, Betriebswochen, Bearbeitungsoptionen) VALUES (1, 1, 10, 0, 'B-1', 45.5, 48, "
       "'kontrollreinigung-aktiv=1');\n";
  // Plan p gets ProWoche p, so the ten plans differ.
  for (int p = 1; p <= 10; ++p)
    S += QStringLiteral("INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Bezeichnung, "
                        "Code, Intervall, ProWoche, AnzahlWerktage, AnzahlGesamt, Eigenreinigung) "
                        "VALUES (%1, 1, 'Plan %1', 'P%1', 1, %1, 1, 1, 0);\n")
             .arg(p)
             .toUtf8();
  // At least one category: e.g. 500 activities give 50, and fewer than 20 give 1.
  const int Categories = std::max(1, AActivities / 10);
  for (int k = 1; k <= Categories; ++k)
    S += QStringLiteral("INSERT INTO tObjektVertragLVKategorie (olkID, olkFkObjektVertrag, olkBezeichnung, "
                        "olkSortierung) VALUES (%1, 1, 'Kategorie %1', %2);\n")
             .arg(k)
             .arg(k * 10)
             .toUtf8();
  // Activity a goes to category (a - 1) % Categories + 1, so with 50 categories activity 51 lands
  // in category 1.
  for (int a = 1; a <= AActivities; ++a)
    S += QStringLiteral("INSERT INTO tObjektVertragLVTaetigkeit (OLTID, oltFkKategorie, oltBezeichnung, oltSortierung, "
                        "oltVerwendenAufBelagstyp, oltBerechnungtyp, oltBerechnungParam1) "
                        "VALUES (%1, %2, 'Tätigkeit %1', %1, 1, 1, 200);\n")
             .arg(a)
             .arg((a - 1) % Categories + 1)
             .toUtf8();
  for (int g = 1; g <= AGroups; ++g)
    S += QStringLiteral("INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgNr, orgBezeichnung, "
                        "orgBenutzt) VALUES (%1, 1, '%1', 'Gruppe %1', 1);\n")
             .arg(g)
             .toUtf8();
  // Each row uses dispo group 1, plan (a + g) % 10 + 1 and the next plan for control cleaning,
  // wrapping after 10; e.g. a = 5, g = 4 gives plan 10 and control plan 1.
  for (int g = 1; g <= AGroups; ++g)
    for (int a = 1; a <= AActivities; ++a)
      S += QStringLiteral("INSERT INTO tObjektVertragLV (olvFkReinigungsgruppe, olvFkTaetigkeiT, olvDispoGruppe, "
                          "olvQualitaetsstandard, olvFkObjektDispositionsplan, olvFkObjektDispositionsplanKR) "
                          "VALUES (%1, %2, 1, 0, %3, %4);\n")
               .arg(g)
               .arg(a)
               .arg((a + g) % 10 + 1)
               .arg((a + g + 1) % 10 + 1)
               .toUtf8();
  S += "COMMIT;\n";
  return S;
}

// Prints the message to stderr with the bench's prefix and returns exit code 1.
int Fail(const char *AWhat)
{
  std::fprintf(stderr, "lv-bench: %s\n", AWhat);
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  QStringList Args = App.arguments().mid(1);
  QString Keep;
  // --keep and its value are removed before the positional arguments are read; if --keep comes
  // last only it is removed and Keep stays empty, which the check below rejects.
  const qsizetype K = Args.indexOf(QStringLiteral("--keep"));
  if (K >= 0) {
    Keep = Args.value(K + 1);
    Args.remove(K, std::min<qsizetype>(2, Args.size() - K));
  }
  // Defaults are 500 activities and 40 groups; toInt gives 0 for a non-number, which is rejected.
  const int Activities = Args.value(0, QStringLiteral("500")).toInt();
  const int Groups = Args.value(1, QStringLiteral("40")).toInt();
  if (Activities <= 0 || Groups <= 0 || (K >= 0 && Keep.isEmpty()))
    return Fail("usage: lv-bench ACTIVITIES GROUPS [--keep FILE]");

  QTemporaryDir Dir;
  const QString File = Keep.isEmpty() ? Dir.filePath(QStringLiteral("lv-bench.qldb")) : Keep;
  // Any file already at the path is removed so the database is created fresh, for a kept FILE as
  // well.
  QFile::remove(File);
  TbfwSQLiteDataModule Data;
  if (!Bench::CreateCalculationDatabase(Data, File))
    return Fail(qPrintable(Data.LastErrorMsg()));
  // The data module disconnects so the sqlite3 program can write the contract; it reconnects once
  // sqlite3 has exited.
  Data.Disconnect();
  QProcess Sqlite3;
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  // The whole script goes to sqlite3's stdin; closing the channel lets sqlite3 reach end of input
  // and exit.
  Sqlite3.write(ContractSQL(Activities, Groups));
  Sqlite3.closeWriteChannel();
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0)
    return Fail(Sqlite3.readAllStandardError().constData());
  if (!Data.Connect(Bench::FileConnection(File)))
    return Fail(qPrintable(Data.LastErrorMsg()));

  // Every query below is bound to contract 1.
  TCalcDataModuleAccess Access(Data);
  auto Gruppen = Access.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe "
                                                   "WHERE orgFkObjektVertrag = ?"),
                                    {1});
  auto Plaene = Access.CreateQuery(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = ?"), {1});
  auto Vertrag = Access.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"), {1});
  auto Kategorien =
      Access.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = ?"), {1});
  auto Belaege =
      Access.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = ?"), {1});
  TLeistungsverzeichnis LV(Access);
  LV.SetQuelle({1, Gruppen.get(), Plaene.get(), Vertrag.get(), Kategorien.get(), Belaege.get(), true});

  QElapsedTimer T;
  T.start();
  LV.BuildServiceSpecification(1, false, 400);
  const double Build = T.nsecsElapsed() / 1e9;
  TDataSet &Q = LV.qLV();
  // The pivot must hold one record per activity and two columns per group, or the run ends before
  // any timing of the save.
  if (Q.RecordCount() != Activities || int(LV.Spalten().size()) != Groups * 2)
    return Fail("the pivot is not complete");

  // Every cell and control-cleaning cell to another plan.
  const int First = LV.FirstGroupField();
  // These edits are not timed; only the save that follows is.
  for (Q.First(); !Q.Eof(); Q.Next()) {
    Q.Edit();
    for (int f = First; f < Q.FieldCount(); ++f)
      Q.Fields(f).SetAsInteger(Q.Fields(f).AsInteger() % 10 + 1);
    Q.Post();
  }
  T.restart();
  // A std::exception from the save ends the run with its message.
  try {
    LV.SaveServiceSpecification();
  } catch (const std::exception &E) {
    return Fail(E.what());
  }
  const double Save = T.nsecsElapsed() / 1e9;

  T.restart();
  // All four usage counters are recounted in one call and timed together.
  LV.UpdateUsageCounters(ukTaetigkeiten | ukReinigungsgruppen | ukDispositionsplaene | ukBodenbelaege);
  const double Counters = T.nsecsElapsed() / 1e9;

  T.restart();
  try {
    TRichtleistungBerechnen Calc(&Access, Gruppen.get(), Plaene.get());
    Calc.SetKontrollreinigungAktiv(true);
    Calc.SetKontrollreinigungsfaktor100(25);
    // The calculation runs through CalcRunInTransaction on Access; any std::exception thrown in it
    // ends the run.
    CalcRunInTransaction(Access, [&] { Calc.Calc({}, false); });
  } catch (const std::exception &E) {
    return Fail(E.what());
  }
  const double Guidelines = T.nsecsElapsed() / 1e9;

  // cells is the product Activities × Groups, e.g. 500 × 40 = 20,000, not a count read back from
  // the pivot.
  std::printf("activities=%d groups=%d cells=%d build_s=%.3f save_s=%.3f counters_s=%.3f guidelines_s=%.3f\n",
              Activities, Groups, Activities * Groups, Build, Save, Counters, Guidelines);
  Data.Disconnect();
  return 0;
}
