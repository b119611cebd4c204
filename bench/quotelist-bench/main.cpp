// quotelist-bench N: N quotes of 500 room-book nodes, each room with a room
// addition and every quote with a calculation scheme of ten rows, plus one
// quote of 10,000 nodes, written by the sqlite3 program. Times the quote
// list "Alle Datensätze" as the page "Objekte" loads it, and deleting the
// large quote through the entry command "Löschen" on that list.
//
// Output: "quotes=... rows=... list_s=... delete_s=...", then the rows
// written and "fkey_lint=..." (the cascades sqlite3's ".lint fkey-indexes"
// finds without an index; each scans a whole child table per deleted row).
#include "bench/BenchPeak.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/uOfferteSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// Nodes per small quote, counting its root. Each quote's keys take a block of 10,000, so
// SmallNodes must stay at or below 10,000 or one quote's nodes would reach into the next quote's
// block.
constexpr int SmallNodes = 500;
constexpr int LargeNodes = 10000;

// Quotes 1..AQuotes of ASmall nodes and quote AQuotes + 1 of ALarge nodes,
// their keys in blocks: quote q's nodes from (q - 1) * 10,000 + 1.
QByteArray ListSQL(int AQuotes)
{
  // Q counts the small quotes and Large is the large quote's key: with AQuotes = 200 the small
  // quotes are 1..200 and the large one is 201.
  const QByteArray Q = QByteArray::number(AQuotes);
  const QByteArray Large = QByteArray::number(AQuotes + 1);
  // Every statement runs in this one transaction, closed by the COMMIT at the end.
  QByteArray S = "BEGIN;\n";
  // Fifty customers with IDs 1001..1050, every third of them without a first name; the objects
  // below point at them through 1001 + i % 50, which falls in the same range.
  S += "WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM p WHERE i < 50) "
       "INSERT INTO tPerson (PersonID, HoralisID, FkAnrede, FkAdressformat, Name, Vorname, FkAdresstyp, LogLocked, "
       "FkStandardAdresse, LogVersion) SELECT 1000 + i, 1000 + i, (SELECT MIN(AnredeID) FROM tAnrede), "
       "(SELECT MIN(AdressformatID) FROM tAdressformat), 'Kunde ' || i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'Vorname' "
       "END, 0, 0, 0, 1 FROM p;\n";
  // One object per quote, 1..Large; every tenth gets FkObjektart -1.
  S += "WITH RECURSIVE q(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM q WHERE i < " + Large + ") "
       "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, Adresse, "
       "PLZOrt, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) SELECT i, 10, CASE WHEN i % 10 = 0 THEN -1 "
       "ELSE 1 END, 1001 + i % 50, 0, 0, 'Strasse ' || (i * 7919 % 1000), (8000 + i % 100) || ' Ort', 0, 0, 1, 0 "
       "FROM q;\n";
  // Contract IDs equal object IDs, so contract q belongs to quote q; every fourth contract gets
  // status 21, the rest 10.
  S += "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr, "
       "StundensatzBasis, Betriebswochen) SELECT ObjektID, ObjektID, CASE WHEN ObjektID % 4 = 0 THEN 21 ELSE 10 END, "
       "0, 'Q-' || ObjektID, 45.5, 48 FROM tObjekt;\n";
  // Each table from here to the scheme gets one row per contract, keyed by the contract ID. That
  // lets the room rows refer to their plan, cleaning group and floor covering simply by c.
  S += "INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Intervall, ProWoche, "
       "AnzahlWerktage, AnzahlGesamt) SELECT ObjektVertragID, ObjektVertragID, 1, 5, 5, 5 FROM tObjektVertrag;\n";
  S += "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgRichtleistungBelag1) "
       "SELECT ObjektVertragID, ObjektVertragID, 250 FROM tObjektVertrag;\n";
  S += "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) "
       "SELECT ObjektVertragID, 1, ObjektVertragID FROM tObjektVertrag;\n";
  S += "INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, orztFkArt, orztBezeichnung, "
       "orztBerechnungsstufe, orztBerechnung, orztEinzelpreis) SELECT ObjektVertragID, ObjektVertragID, 0, 'Abfall', "
       "1, 21, 3.5 FROM tObjektVertrag;\n";
  S += "INSERT INTO tObjektVertragBerechnungsschema (obsID, obsFkObjektVertrag, obsStandardSchema) "
       "SELECT ObjektVertragID, ObjektVertragID, 1 FROM tObjektVertrag;\n";
  // The cross join with n gives each scheme ten rows keyed obsID * 100 + i; scheme 3, for example,
  // gets 301..310.
  S += "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
       "INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, obspFkBerechnungsschema) "
       "SELECT obsID * 100 + i, i, obsID FROM tObjektVertragBerechnungsschema, n;\n";
  // The room books: a root, then rooms below it.
  const QByteArray Nodes = "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
                           "Bezeichnung, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, "
                           "Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo, Flaeche, "
                           "FkObjektDispositionsplan, FkObjektVertragReinigungsgruppe, FkObjektVertragBodenbelag) "
                           "SELECT (c - 1) * 10000 + i, c, CASE WHEN i = 1 THEN 0 ELSE (c - 1) * 10000 + 1 END, "
                           "CASE WHEN i = 1 THEN 0 ELSE 15 END, 'Raum ' || i, CASE WHEN i = 1 THEN -1 ELSE 0 END, "
                           "0, 0, 0, i, 0, 0, 0, 0, 40, c, c, c ";
  // The cross join c × n gives AQuotes × 500 rows. For i = 1 it is the root (FkOrdner 0, FkArt 0);
  // every other i is a room with FkArt 15 whose FkOrdner is the root's key. Quote 2, for example,
  // has root 10001 and rooms 10002..10500.
  S += "WITH RECURSIVE c(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM c WHERE c < " + Q + "), "
       "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QByteArray::number(SmallNodes) + ") " +
       Nodes + "FROM c, n;\n";
  // The same node insert for the large quote alone: with Large = 201 its keys run from 2,000,001
  // to 2,010,000.
  S += "WITH RECURSIVE c(c) AS (SELECT " + Large + "), n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
       QByteArray::number(LargeNodes) + ") " + Nodes + "FROM c, n;\n";
  // Each room, but no root, gets one addition with the room's key. Its type is the contract's
  // addition type, which shares the contract ID.
  S += "INSERT INTO tObjektVertragRaumZusatz (orzID, orzFkArbeitsposition, orzFkObjektVertrag, orzFkTyp, orzMenge, "
       "orzFkIntervall) SELECT ArbeitspositionID, ArbeitspositionID, FkObjektvertrag, FkObjektvertrag, 2, 0 "
       "FROM tArbeitsposition WHERE FkArt = 15;\n";
  S += "COMMIT;\n";
  return S;
}

// Feeds AScript to the sqlite3 program on its standard input, run against AFile. AOk is set from
// the result, and the standard output is returned whether or not the run succeeded.
QString Sqlite3(const QString &AFile, const QByteArray &AScript, bool &AOk)
{
  QProcess P;
  P.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), AFile});
  P.write(AScript);
  P.closeWriteChannel();
  // waitForFinished is false on a timeout of 600,000 ms (ten minutes) or when the program does not
  // start; a nonzero exit code also counts as failure.
  AOk = P.waitForFinished(600000) && P.exitCode() == 0;
  if (!AOk)
    std::fprintf(stderr, "quotelist-bench: sqlite3: %s\n", P.readAllStandardError().constData());
  return QString::fromUtf8(P.readAllStandardOutput());
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  // The registry hive and option files of this run stay in the folder.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
  QCoreApplication App(argc, argv);
  // 200 small quotes by default; atoi gives 0 for text that is not a number, and that is raised to
  // 1.
  const int Quotes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

  const QString File = Dir.filePath(QStringLiteral("quotes.qldb"));
  const QString URI = QStringLiteral("file://") + File;
  {
    // Only creates the schema, then closes the database so the sqlite3 program can write to the
    // file alone.
    TOfferteController C;
    if (C.CreateDatabase(URI) != 0) {
      std::fprintf(stderr, "quotelist-bench: creating %s failed\n", qPrintable(File));
      return 1;
    }
    C.CloseDatabase();
  }
  bool Ok = false;
  // Only AOk is checked here; the output of the fill script is not used.
  Sqlite3(File, ListSQL(Quotes), Ok);
  if (!Ok)
    return 1;
  // The lint prints one line per foreign key without an index. The trimmed text has one newline
  // fewer than it has lines, so three lines count as 3, and empty output counts as 0.
  const QString Lint = Sqlite3(File, ".lint fkey-indexes\n", Ok).trimmed();
  const int Missing = Lint.isEmpty() ? 0 : int(Lint.count(QLatin1Char('\n'))) + 1;
  // The three counts are joined with '/'. With 200 quotes this gives 110000/109799/2010: 200 × 500
  // + 10,000 nodes, one addition for each non-root node, and ten scheme rows for each of the 201
  // contracts.
  const QString Filled = Sqlite3(File,
                                 "SELECT COUNT(*) FROM tArbeitsposition; SELECT COUNT(*) FROM tObjektVertragRaumZusatz; "
                                 "SELECT COUNT(*) FROM tObjektVertragBerechnungsschemaPos;",
                                 Ok)
                             .simplified()
                             .replace(QLatin1Char(' '), QLatin1Char('/'));

  // Every question is answered with Yes, every message with OK.
  TbfwRecordingMessageHandler Messages;
  Messages.DefaultAnswer.Result = mrYes;
  // E is built on S and S on C, so they are declared in that order; as locals they are destroyed
  // in reverse.
  TOfferteController C;
  TOfferteSession S(C);
  TOfferteEintrag E(S);
  E.InstallCommands();
  C.FormCreate();
  C.SetFilterIndex(3);
  if (C.OpenDatabase(URI) != 0) {
    std::fprintf(stderr, "quotelist-bench: opening %s failed\n", qPrintable(File));
    return 1;
  }
  C.SetFilterIndex(3);
  QElapsedTimer T;
  T.start();
  // Only the quote list load itself is timed.
  E.LoadQuoteList();
  const double List = T.nsecsElapsed() / 1e9;
  TDataSet *L = E.Kalkulationen();
  // The list must hold every quote, the large one included; a missing list is reported as -1 rows.
  if (!L || L->RecordCount() != Quotes + 1) {
    std::fprintf(stderr, "quotelist-bench: the list holds %d of %d quotes\n", L ? L->RecordCount() : -1, Quotes + 1);
    return 1;
  }
  const int Rows = L->RecordCount();
  // The large quote's contract ID is Quotes + 1, because contract IDs equal object IDs. Locating
  // it makes it the current row of the list before the delete command is clicked.
  if (!L->Locate(QStringLiteral("ObjektVertragID"), Quotes + 1))
    return 1;
  T.restart();
  // The delete's confirmation is answered by Messages, with the Yes set above.
  C.Commands().Click(QStringLiteral("mbEintragLoeschen"));
  const double Delete = T.nsecsElapsed() / 1e9;
  // The result is checked in the file through a separate sqlite3 run: the nodes left for the large
  // contract, and the number of contracts left.
  const QString Left = Sqlite3(File,
                               QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektVertrag = %1;"
                                              "SELECT COUNT(*) FROM tObjektVertrag;")
                                   .arg(Quotes + 1)
                                   .toUtf8(),
                               Ok)
                           .simplified();
  // With 200 quotes the expected text is "0 200": no nodes left and the small contracts untouched.
  if (Left != QStringLiteral("0 %1").arg(Quotes)) {
    std::fprintf(stderr, "quotelist-bench: the large quote was not deleted (%s)\n", qPrintable(Left));
    return 1;
  }
  std::printf("quotes=%d rows=%d list_s=%.3f delete_s=%.3f\nnodes/additions/scheme_rows=%s fkey_lint=%d peak_mb=%.1f\n",
              Quotes, Rows, List, Delete, qPrintable(Filled), Missing, Bench::PeakMB());
  C.CloseDatabase();
  C.FormDestroy();
  return 0;
}
