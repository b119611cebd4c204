// Inserts 100,000 room-book rows (tObjektVertragPosition) into a new
// calculation database through the data module in one transaction, and the
// same rows through the sqlite3 command from a SQL file that does the same
// work (foreign keys on, one transaction). Prints
//   ours_s=... sqlite3_s=... ratio=...
// Usage: insert-bench [rows]
#include "bench/BenchDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {

// One room-book row's values, derived by RowOf and used by both insert paths so they write the
// same data.
struct TRow
{
  int Parent;
  int Sort;
  int Typ;
  QString Name;
  int Status;
  QString Text;
};

TRow RowOf(int I)
{
  return {I < 10 ? 0 : I / 10, I, I % 5, QStringLiteral("Raum %1").arg(I), I % 3,
          QStringLiteral("Bodenreinigung nass, %1x pro Woche").arg(1 + I % 7)};
}

// Makes an SQL string literal by doubling each single quote and wrapping the text in quotes, e.g.
// it's becomes 'it''s'.
QString Literal(const QString &AText)
{
  return QLatin1Char('\'') + QString(AText).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

int Fail(const QString &AMsg)
{
  std::fprintf(stderr, "insert-bench: %s\n", qPrintable(AMsg));
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  // The row count comes from the first argument, defaulting to 100,000.
  const int Rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return Fail(Dir.errorString());
  const QString Ours = Dir.filePath(QStringLiteral("ours.qldb"));
  const QString Theirs = Dir.filePath(QStringLiteral("sqlite3.qldb"));

  TbfwSQLiteDataModule Data;
  // The schema and the contract are created before the copy, so both runs start from the same
  // database file.
  if (!Bench::CreateCalculationDatabase(Data, Ours))
    return Fail(Data.LastErrorMsg());
  // The contract the rows belong to.
  if (!Data.RunCommand(QStringLiteral(
          "INSERT INTO tObjekt (FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, KeinKundenDok, "
          "LogLocked, ProgRevMajor, ProgRevMinor) VALUES (0, 1, 0, 0, 0, 0, 0, 0, 0);"
          "INSERT INTO tObjektVertrag (FkObjekt, FkStatus, FkArtikelLieferungTyp) VALUES (1, 10, 0);")))
    return Fail(Data.LastErrorMsg());
  // The new contract's id, written into every row of both runs.
  const int Contract = Data.DB().QueryValue(QStringLiteral("SELECT max(OBJEkTVERTRAGID) FROM tObjektVertrag")).toInt();
  // The copy is taken from a disconnected database; the module reconnects to its own file
  // afterwards for the timed run.
  Data.Disconnect();
  if (!QFile::copy(Ours, Theirs))
    return Fail(QStringLiteral("Kopie fehlgeschlagen"));
  if (!Data.Connect(Bench::FileConnection(Ours)))
    return Fail(Data.LastErrorMsg());

  // Ours: a query of the data module, Append/Post per row, one transaction.
  QElapsedTimer T;
  T.start();
  {
    // WHERE 0 = 1 selects no rows but yields the table's fields, so the query serves only for
    // appending.
    auto Q = Data.CreateSQLiteQuery(QStringLiteral("SELECT * FROM tObjektVertragPosition WHERE 0 = 1"));
    // Field references are looked up once, outside the timed loop's per-row work.
    TField &Parent = Q->FieldByName(QStringLiteral("ovpFkParent"));
    TField &Sort = Q->FieldByName(QStringLiteral("ovpSortierung"));
    TField &Typ = Q->FieldByName(QStringLiteral("ovpFkTyp"));
    TField &Name = Q->FieldByName(QStringLiteral("ovpBezeichnung"));
    TField &Status = Q->FieldByName(QStringLiteral("ovpFkStatus"));
    TField &Text = Q->FieldByName(QStringLiteral("ovpText"));
    TField &Fk = Q->FieldByName(QStringLiteral("ovpFkObjektVertrag"));
    if (!Data.TransBegin())
      return Fail(Data.LastErrorMsg());
    // An Exception from any Append or Post rolls the transaction back and ends the run.
    try {
      for (int I = 0; I < Rows; ++I) {
        const TRow R = RowOf(I);
        Q->Append();
        Parent.SetAsInteger(R.Parent);
        Sort.SetAsInteger(R.Sort);
        Typ.SetAsInteger(R.Typ);
        Name.SetAsString(R.Name);
        Status.SetAsInteger(R.Status);
        Text.SetAsString(R.Text);
        Fk.SetAsInteger(Contract);
        Q->Post();
      }
    } catch (const Exception &E) {
      Data.TransRollback();
      return Fail(E.Message());
    }
    if (!Data.TransCommit())
      return Fail(Data.LastErrorMsg());
  }
  // The measured time includes opening the query, the transaction start and the commit.
  const double OursS = T.nsecsElapsed() / 1e9;

  // The sqlite3 command: the same rows as SQL text.
  const QString Script = Dir.filePath(QStringLiteral("rows.sql"));
  {
    QFile F(Script);
    if (!F.open(QIODevice::WriteOnly))
      return Fail(F.errorString());
    QTextStream S(&F);
    // Foreign keys on and every insert inside one BEGIN/COMMIT, as in the data module run.
    S << "PRAGMA foreign_keys=ON;\nBEGIN;\n";
    for (int I = 0; I < Rows; ++I) {
      const TRow R = RowOf(I);
      S << "INSERT INTO tObjektVertragPosition (ovpFkParent, ovpSortierung, ovpFkTyp, ovpBezeichnung, ovpFkStatus, "
           "ovpText, ovpFkObjektVertrag) VALUES ("
        << R.Parent << ',' << R.Sort << ',' << R.Typ << ',' << Literal(R.Name) << ',' << R.Status << ','
        << Literal(R.Text) << ',' << Contract << ");\n";
    }
    S << "COMMIT;\n";
  }
  // Writing the script is not timed; only the sqlite3 process from start to exit is.
  QProcess P;
  P.setStandardInputFile(Script);
  T.restart();
  P.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), Theirs});
  // A timeout or a non-zero exit code fails the run with sqlite3's stderr.
  if (!P.waitForFinished(600000) || P.exitCode() != 0)
    return Fail(QStringLiteral("sqlite3: ") + QString::fromLocal8Bit(P.readAllStandardError()));
  const double TheirsS = T.nsecsElapsed() / 1e9;

  // Both files must hold the same rows.
  const QString Count = QStringLiteral("SELECT count(*), sum(length(ovpText)) FROM tObjektVertragPosition");
  // The count is taken from our file before disconnecting; the sqlite3 file is then opened with a
  // connection of its own.
  const QString A = Data.DB().QueryValue(Count).toString();
  Data.Disconnect();
  TSQLiteConnection Check;
  // Both files must give the same result text for the count query, and that text must equal the
  // row count.
  if (!Check.Open(Theirs) || Check.QueryValue(Count).toString() != A || A != QString::number(Rows))
    return Fail(QStringLiteral("Zeilenzahlen verschieden: %1 / %2").arg(A, Check.QueryValue(Count).toString()));

  // A ratio above 1 means the data module took longer than sqlite3.
  std::printf("ours_s=%.3f sqlite3_s=%.3f ratio=%.2f\n", OursS, TheirsS, OursS / TheirsS);
  return 0;
}
