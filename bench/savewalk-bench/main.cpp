// savewalk-bench N [--keep FILE]: a quote whose room book gets N new nodes
// in memory (a root, buildings of 50 rooms, every tenth room with a room
// addition), saved through the room book's save walk; then saved again
// unchanged; then saved with every room's area changed (the calculation
// runs first).
//
// Output: "nodes=... new_s=... unchanged_s=... changed_s=... peak_mb=...".
// With --keep FILE the database is written to FILE and left there.
#include "bench/BenchPeak.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uRaumbuch.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

const QByteArray SQuote =
    "BEGIN;\n"
    "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, Adresse, "
    "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) VALUES (1, 10, 1, 0, 0, 0, 'Bench', 0, 0, 1, 0);\n"
    "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr, "
    "StundensatzBasis, Betriebswochen) VALUES (1, 1, 10, 0, 'B-1', 45.5, 48);\n"
    "INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Intervall, ProWoche, "
    "AnzahlWerktage, AnzahlGesamt) VALUES (1, 1, 1, 5, 5, 5);\n"
    "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgRichtleistungBelag1) "
    "VALUES (1, 1, 250);\n"
    "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) VALUES (1, 1, 1);\n"
    "INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, orztFkArt, orztBezeichnung, "
    "orztBerechnungsstufe, orztBerechnung, orztEinzelpreis) VALUES (1, 1, 0, 'Abfall', 1, 21, 3.5);\n"
    "COMMIT;\n";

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
  QString File = Dir.filePath(QStringLiteral("savewalk.qldb"));
  // Arguments are read in any order: "--keep" takes the next argument as the database path, and
  // any other argument is read as the node count, raised to at least 2. Text that is not a number
  // gives 0 from atoi and so becomes 2.
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--keep") == 0 && I + 1 < argc)
      File = QFile::decodeName(argv[++I]);
    else
      Nodes = std::max(2, atoi(argv[I]));
  }
  // A file already at the path, including one kept by an earlier run, is deleted so that
  // CreateDatabase starts from nothing.
  QFile::remove(File);
  const QString URI = QStringLiteral("file://") + File;
  {
    // This controller lives only in its own block. It creates the schema, closes the database and
    // is destroyed before sqlite3 writes into the same file.
    TOfferteController C;
    if (C.CreateDatabase(URI) != 0) {
      std::fprintf(stderr, "savewalk-bench: creating %s failed\n", qPrintable(File));
      return 1;
    }
    C.CloseDatabase();
  }
  QProcess Sqlite3;
  // The sqlite3 shell runs the one-transaction script from standard input. The wait allows up to
  // 600000 ms, which is ten minutes.
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  Sqlite3.write(SQuote);
  Sqlite3.closeWriteChannel();
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0) {
    std::fprintf(stderr, "savewalk-bench: sqlite3: %s\n", Sqlite3.readAllStandardError().constData());
    return 1;
  }

  TOfferteController C;
  C.FormCreate();
  if (C.OpenDatabase(URI) != 0) {
    std::fprintf(stderr, "savewalk-bench: opening %s failed\n", qPrintable(File));
    return 1;
  }
  int Rc = 0;
  {
    TOfferteSession S(C);
    TRaumbuch R(S);
    TOfferteBerechnung B(S);
    if (S.OpenQuote(1) != 0 || C.qRaumdaten().RecordCount() != 1) {
      std::fprintf(stderr, "savewalk-bench: the quote did not open\n");
      return 1;
    }
    TMemTable &T = C.qRaumdaten();
    TBCSyncDataset &Z = *S.qRaumZusatzSync();
    const int Root = T.FieldByName(QStringLiteral("treeID")).AsInteger();
    // The field references are looked up once and reused across every Append and Post of the loop.
    TField &FParent = T.FieldByName(QStringLiteral("treeParent"));
    TField &FArt = T.FieldByName(QStringLiteral("FkArt"));
    TField &FPos = T.FieldByName(QStringLiteral("Position"));
    TField &FName = T.FieldByName(QStringLiteral("Bezeichnung"));
    TField &FFlaeche = T.FieldByName(QStringLiteral("Flaeche"));
    TField &FId = T.FieldByName(QStringLiteral("treeID"));
    int Building = 0, InBuilding = 0, Rooms = 0;
    // N runs from 1 to Nodes-1, so the book ends with Nodes rows including the root. For
    // Nodes=103, N=1 and N=52 are buildings and N=2..51 and N=53..102 are rooms: 2 buildings and
    // 100 rooms.
    for (int N = 1; N < Nodes; ++N) {
      T.Append();
      if (Building == 0 || InBuilding == 50) {
        FParent.SetAsInteger(Root);
        FArt.SetAsInteger(10);
        FPos.SetAsInteger(N);
        FName.SetAsString(QStringLiteral("Gebäude %1").arg(N));
        T.Post();
        // The building's treeID is read only after Post, which gives the new row its ID; the rooms
        // after it use that ID as their parent.
        Building = FId.AsInteger();
        InBuilding = 0;
        continue;
      }
      FParent.SetAsInteger(Building);
      FArt.SetAsInteger(15);
      FPos.SetAsInteger(++InBuilding);
      FName.SetAsString(QStringLiteral("Raum %1").arg(N));
      FFlaeche.SetAsFloat(40);
      T.FieldByName(QStringLiteral("FkObjektDispositionsplan")).SetAsInteger(1);
      T.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).SetAsInteger(1);
      T.FieldByName(QStringLiteral("FkObjektVertragBodenbelag")).SetAsInteger(1);
      T.Post();
      // Rooms are counted across all buildings, so every tenth room gets one room-addition row.
      // That row points at the room through orzFkArbeitsposition, and the room's ID is read after
      // its Post.
      if (++Rooms % 10 == 0) {
        const int Node = FId.AsInteger();
        Z.Append();
        Z.FieldByName(QStringLiteral("orzFkArbeitsposition")).SetAsInteger(Node);
        Z.FieldByName(QStringLiteral("orzFkObjektVertrag")).SetAsInteger(1);
        Z.FieldByName(QStringLiteral("orzFkTyp")).SetAsInteger(1);
        Z.FieldByName(QStringLiteral("orzMenge")).SetAsFloat(2);
        Z.FieldByName(QStringLiteral("orzFkIntervall")).SetAsInteger(0);
        Z.Post();
      }
    }
    S.SetCalculationDirty(false, false);

    QElapsedTimer Clock;
    // Each call sets the miRaumbuch bit again, so SaveRecord walks the room book even when nothing
    // changed. Only SaveRecord itself is timed.
    auto Save = [&](double &ASeconds) {
      C.SetModifications(C.Modifications() | miRaumbuch);
      Clock.start();
      const bool Ok = S.SaveRecord();
      ASeconds = Clock.nsecsElapsed() / 1e9;
      return Ok;
    };
    double New = 0, Unchanged = 0, Changed = 0;
    // The first save writes the new nodes and the second finds them unchanged. If the first fails,
    // the second is not run.
    if (!Save(New) || !Save(Unchanged)) {
      std::fprintf(stderr, "savewalk-bench: saving failed\n");
      return 1;
    }
    T.DisableControls();
    // With the views detached, every room (FkArt 15) gets one square metre more, for example 40
    // becomes 41.
    for (T.First(); !T.Eof(); T.Next())
      if (FArt.AsInteger() == 15) {
        T.Edit();
        FFlaeche.SetAsFloat(FFlaeche.AsFloat() + 1);
        T.Post();
      }
    T.EnableControls();
    S.SetCalculationDirty(true, false);
    if (!Save(Changed)) {
      std::fprintf(stderr, "savewalk-bench: saving the changed book failed\n");
      return 1;
    }
    std::printf("nodes=%d new_s=%.3f unchanged_s=%.3f changed_s=%.3f peak_mb=%.1f\n", Nodes, New, Unchanged, Changed,
                Bench::PeakMB());
    // The quote is closed while the session, room book and calculation objects still exist.
    // Closing the database and FormDestroy follow after they are destroyed.
    S.CloseQuote(false);
  }
  C.CloseDatabase();
  C.FormDestroy();
  return Rc;
}
