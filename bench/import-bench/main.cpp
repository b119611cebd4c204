// import-bench [FILE]: the room-data import of a 10,000-row room list
// (sites, buildings, floors, 20 floor coverings, 5 plans, 30 groups), written
// once by openpyxl as .xlsx, by LibreOffice headless as .xls, and as CSV.
// Each file is read into the preview; the CSV's rows are analysed and
// finished into a room-book table (no view attached) with lookups in memory.
// With FILE, that workbook or text file is imported instead.
//
// Output: "rows=... xlsx_s=... xls_s=... csv_s=... analyse_s=... finish_s=... peak_mb=..."
// and, with FILE, " nodes=..." (rows that became room-book nodes).
#include "bench/BenchPeak.h"
#include "calculation/uImportRaumbuch.h"
#include "calculation/uRaumbuchFelder.h"
#include "framework/ubfwMessages.h"
#include "tests/buildroots/BuildRoots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Row count the generator script is asked for, and the number of preview records each workbook
// read must yield.
constexpr int cRows = 10000;

// Prints the message to stderr with the bench's prefix and returns exit code 1.
int Fail(const QString &AMessage)
{
  std::fprintf(stderr, "import-bench: %s\n", qPrintable(AMessage));
  return 1;
}

// Waits up to 600,000 ms; a timeout, a crash or a non-zero exit code counts as failure and puts
// the program name and its stderr into AError.
bool Run(const QString &AProgram, const QStringList &AArgs, QString &AError)
{
  QProcess P;
  P.start(AProgram, AArgs);
  if (!P.waitForFinished(600000) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
    AError = AProgram + QStringLiteral(": ") + QString::fromUtf8(P.readAllStandardError());
    return false;
  }
  return true;
}

// Every message is answered at once; the bench shows none.
class TQuietHandler : public TbfwMessageHandler
{
public:
  // Logs each question's content to stderr and answers mrYes, so no import step waits for input.
  TbfwAnswer Ask(const TbfwQuestion &AQuestion) override
  {
    std::fprintf(stderr, "import-bench: %s\n", qPrintable(AQuestion.Content));
    TbfwAnswer A;
    A.Result = mrYes;
    return A;
  }
};

// The four memory tables the import is wired to: Book as its room-book target, Dispo, Belag and RG
// as its lookups.
struct TTables
{
  TMemTable Book, Dispo, Belag, RG;
  // Next treeID handed out by Book's AfterInsert hook; starting at 1 gives the root record id 1.
  int NextTreeID = 1;

  TTables()
  {
    AddRaumbuchCalculatorFields(Book);
    Book.AddField(QStringLiteral("Nr"), ftString, 10);
    Book.AddField(QStringLiteral("Position"), ftInteger);
    Book.Open();
    // Every record inserted into Book, the root appended below included, gets the next treeID.
    Book.AfterInsert = [this](TDataSet &D) { D.FieldByName(QStringLiteral("treeID")).SetAsInteger(NextTreeID++); };
    // A root record with FkArt 0 is posted before any import, so Book holds one record more than
    // the imported nodes; the nodes count at the end subtracts it.
    Book.Append();
    Book.FieldByName(QStringLiteral("FkArt")).SetAsInteger(0);
    Book.Post();
    Dispo.AddField(QStringLiteral("ObjektDispositionsplanID"), ftAutoInc);
    Dispo.AddField(QStringLiteral("FkObjektVertrag"), ftInteger);
    Dispo.AddField(QStringLiteral("Bezeichnung"), ftString, 50);
    Dispo.AddField(QStringLiteral("Code"), ftString, 5);
    Belag.AddField(QStringLiteral("obtID"), ftAutoInc);
    Belag.AddField(QStringLiteral("obtFkBelagstyp"), ftInteger);
    Belag.AddField(QStringLiteral("obtFkObjektVertrag"), ftInteger);
    Belag.AddField(QStringLiteral("obtBezeichnung"), ftString, 50);
    RG.AddField(QStringLiteral("orgID"), ftAutoInc);
    RG.AddField(QStringLiteral("orgFkObjektVertrag"), ftInteger);
    RG.AddField(QStringLiteral("orgBezeichnung"), ftString, 100);
    RG.AddField(QStringLiteral("orgNr"), ftString, 10);
    // The three lookup tables are opened only after all their fields are added, and they start
    // empty.
    for (TMemTable *T : {&Dispo, &Belag, &RG})
      T->Open();
  }

  void Wire(TImportRaumbuch &I)
  {
    I.Arbeitspositionen = &Book;
    I.Dispoplan = &Dispo;
    I.Bodenbelag = &Belag;
    I.Reinigungsgruppe = &RG;
    // Every wired table is read and written for contract id 1.
    I.ObjektVertragID = 1;
  }
};

// Reads AFile into the import's preview and returns the elapsed seconds; AOk is true only when
// ReadFile returns irOK.
double ReadSeconds(TImportRaumbuch &AImport, const QString &AFile, bool &AOk)
{
  QElapsedTimer T;
  T.start();
  AOk = AImport.ReadFile(AFile) == irOK;
  return double(T.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  TQuietHandler Quiet;
  bfwSetMessageHandler(&Quiet);
  const QString Given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

  double Xlsx = 0, Xls = 0, Csv = 0;
  QString AnalyseFile;
  // Reader is used only for the two workbook timings; the analysed file goes through Import, which
  // has the tables wired.
  TImportRaumbuch Reader;
  QTemporaryDir Tmp;
  if (!Tmp.isValid())
    return Fail(QStringLiteral("no temporary folder"));
  bool Ok = false;
  if (Given.isEmpty()) {
    QString Error;
    const QString Base = Tmp.path() + QStringLiteral("/raeume");
    // The script gets Base and the row count; the steps below expect Base.xlsx and Base.csv
    // afterwards.
    if (!Run(QStringLiteral("/usr/bin/python3"),
             {TraloBuild::Path(IMPORT_BENCH_DIR "/room_list.py"), Base, QString::number(cRows)}, Error))
      return Fail(Error);
    // A LibreOffice profile inside the temporary folder, passed as a file URL, keeps the
    // conversion away from the user's own profile.
    const QString Profile = QUrl::fromLocalFile(Tmp.path() + QStringLiteral("/lo-profile")).toString();
    // Converts Base.xlsx into Base.xls in the same temporary folder.
    if (!Run(QStringLiteral("soffice"),
             {QStringLiteral("-env:UserInstallation=") + Profile, QStringLiteral("--headless"),
              QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), Tmp.path(),
              Base + QStringLiteral(".xlsx")},
             Error))
      return Fail(Error);
    Xlsx = ReadSeconds(Reader, Base + QStringLiteral(".xlsx"), Ok);
    // Each workbook read must succeed and yield exactly cRows preview records, or the run ends.
    if (!Ok || Reader.qVorschau.RecordCount() != cRows)
      return Fail(QStringLiteral("the .xlsx was not read whole"));
    Xls = ReadSeconds(Reader, Base + QStringLiteral(".xls"), Ok);
    if (!Ok || Reader.qVorschau.RecordCount() != cRows)
      return Fail(QStringLiteral("the .xls was not read whole"));
    AnalyseFile = Base + QStringLiteral(".csv");
  } else {
    if (!QFileInfo(Given).isFile())
      return Fail(QStringLiteral("no such file: ") + Given);
    AnalyseFile = QFileInfo(Given).absoluteFilePath();
  }

  TTables Tables;
  TImportRaumbuch Import;
  Tables.Wire(Import);
  const double ReadS = ReadSeconds(Import, AnalyseFile, Ok);
  if (!Ok)
    return Fail(QStringLiteral("the file was not read"));
  // The analysed file's read time is stored under the column matching its extension; any extension
  // other than xlsx or xls is reported as csv_s, and with no FILE this is the .csv read.
  const QString Ext = QFileInfo(AnalyseFile).suffix().toLower();
  (Ext == QLatin1String("xlsx") ? Xlsx : Ext == QLatin1String("xls") ? Xls : Csv) = ReadS;

  QElapsedTimer T;
  T.start();
  // Analysis and finish are timed separately; errors found by the analysis end the run before
  // DoFinish.
  if (!Import.AnalyseData())
    return Fail(QStringLiteral("the analysis found errors"));
  const double AnalyseS = double(T.nsecsElapsed()) / 1e9;
  T.restart();
  if (!Import.DoFinish())
    return Fail(QStringLiteral("the import failed"));
  const double FinishS = double(T.nsecsElapsed()) / 1e9;

  std::printf("rows=%d xlsx_s=%.3f xls_s=%.3f csv_s=%.3f analyse_s=%.3f finish_s=%.3f peak_mb=%.1f",
              Import.qVorschau.RecordCount(), Xlsx, Xls, Csv, AnalyseS, FinishS, Bench::PeakMB());
  if (!Given.isEmpty())
    std::printf(" nodes=%d", Tables.Book.RecordCount() - 1);
  std::printf("\n");
  // The handler is unregistered before Quiet goes out of scope.
  bfwSetMessageHandler(nullptr);
  return 0;
}
