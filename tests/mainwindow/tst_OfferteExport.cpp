// The quote's workbook export on a database filled by sqlite3: every sheet
// judged by openpyxl against cells a Python script derives from the same
// database, every sheet read by LibreOffice, item subsets, the sheet-name
// rule, and failures that must leave an existing file alone.
#include "QuoteTestSupport.h"

#include "framework/ubfwStrings.h"
#include "mainwindow/uOfferteDatenExport.h"
#include "mainwindow/uOfferteExport.h"
#include "platform/os/osShellFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

QString Folder() { return QStringLiteral("quote-export"); }

// Runs tests/fixtures/check_quote_export.py; its output is the failure text.
void CheckWorkbook(const QString &AXlsx, const QString &ADatabase, int AContract, bool AShift,
                   const QStringList &ASheets = {})
{
  // The arguments are the script, the workbook, the database, the contract number and the shift
  // flag as "1" or "0". A sheet list is passed only when it is non-empty, joined with '|', so
  // {"Disposition", "Bodenbeläge"} becomes the single argument "Disposition|Bodenbeläge".
  QStringList Args{TraloTest::Fixture(QStringLiteral("check_quote_export.py")), AXlsx, ADatabase,
                   QString::number(AContract), AShift ? QStringLiteral("1") : QStringLiteral("0")};
  if (!ASheets.isEmpty())
    Args << ASheets.join(QLatin1Char('|'));
  QByteArray Out, Err;
  // The script gets up to 180000 ms. QVERIFY2 returns only from this helper: the failure is
  // recorded for the running test, but the caller goes on to its next line.
  const int Rc = TraloTest::RunProgram(TraloTest::Python3(), Args, &Out, &Err, {}, 180000);
  QVERIFY2(Rc == 0, qPrintable(QString::fromUtf8(Out + Err)));
}

// Files in AFolder other than AKeep.
QStringList OtherFiles(const QString &AFolder, const QStringList &AKeep)
{
  // Hidden and system entries are listed too, so a leftover dot-named temporary file is counted.
  // removeAll drops every entry equal to a kept name.
  QStringList Files = QDir(AFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &K : AKeep)
    Files.removeAll(K);
  return Files;
}

} // namespace

// Drives TOfferteExport directly and through the "mbDatenExport" command. Most tests share the
// database built in initTestCase; tests that change the database build their own copy.
class OfferteExport : public QObject
{
  Q_OBJECT

  QString FFile;

  // Exports AContract into AFolder/AName; the workbook's path or empty.
  QString Export(int AContract, const QString &AName, TOfferteExportItems AItems = OfferteExportDefaultItems,
                 QStringList *ASteps = nullptr)
  {
    // Each export opens its own TQuote on FFile. Without a data module the result is an empty
    // path, which every caller rejects with QVERIFY(!Xlsx.isEmpty()).
    TQuote Q(FFile);
    if (!Q.C.DataModule())
      return QString();
    TOfferteExport E(*Q.C.DataModule(), AContract);
    const QString Target = TraloTest::NewSandboxFile(Folder(), AName);
    E.SetFileName(Target);
    E.SetExportItems(AItems);
    // Only the pisInitialize texts are collected, and only when a list was passed.
    // workbookReadByOpenpyxl expects exactly two of them, in order.
    E.SetOnProgress([ASteps](const TbfwProgressInfo &AInfo) {
      if (ASteps && AInfo.State == pisInitialize)
        *ASteps << AInfo.Text;
    });
    // On failure the exporter's message goes to the test log through qWarning, because the caller
    // sees only an empty path.
    if (!E.Execute(oefExcel, 0)) {
      qWarning("export: %s", qPrintable(E.LastErrorMsg()));
      return QString();
    }
    return Target;
  }

private Q_SLOTS:
  void initTestCase()
  {
    // Contract 12 of this database is the quote that most tests export.
    FFile = NewQuoteDatabase(Folder(), QStringLiteral("Export.qldb"), QStringLiteral("quote-export.sql"));
    QVERIFY(!FFile.isEmpty());
  }

  // Runs after each test, so the shift state that shiftShowsEveryCleaningGroup sets does not reach
  // later tests.
  void cleanup() { SetShiftPressedProvider({}); }

  void newExporterHoldsEveryItemButMasterData()
  {
    TQuote Q(FFile);
    TOfferteExport E(*Q.C.DataModule(), 12);
    QCOMPARE(E.ExportItems(), OfferteExportDefaultItems);
    QVERIFY(!(E.ExportItems() & OfferteExportItem(eiStammdaten)));
    // The loop assumes the items from eiRaumbuch through eiBodenbelaege are consecutive enum
    // values. Together with the line above, the defaults must be exactly those items, without
    // eiStammdaten.
    for (int I = eiRaumbuch; I <= eiBodenbelaege; ++I)
      QVERIFY(E.ExportItems() & OfferteExportItem(TOfferteExportItem(I)));
  }

  void workbookReadByOpenpyxl()
  {
    QStringList Steps;
    const QString Xlsx = Export(12, QStringLiteral("Kalkulation 240501-10.xlsx"), OfferteExportDefaultItems, &Steps);
    QVERIFY(!Xlsx.isEmpty());
    QCOMPARE(Steps, (QStringList{QStringLiteral("Arbeitsmappe erstellen..."), QStringLiteral("Exportieren...")}));
    // Passing false for shift makes the script expect the cells of an export made without shift.
    CheckWorkbook(Xlsx, FFile, 12, false);
    // No temporary workbook left beside it.
    QCOMPARE(QDir(QFileInfo(Xlsx).path()).entryList({QStringLiteral(".*.xlsx")}, QDir::Files | QDir::Hidden),
             QStringList());
  }

  void shiftShowsEveryCleaningGroup()
  {
    // The provider reports shift as held down, so the script is told "1" and expects every
    // cleaning group.
    SetShiftPressedProvider([] { return true; });
    const QString Xlsx = Export(12, QStringLiteral("shift.xlsx"));
    QVERIFY(!Xlsx.isEmpty());
    CheckWorkbook(Xlsx, FFile, 12, true);
  }

  void oneDispoGroupGivesOneColumn()
  {
    // Contract 14 is the one this test's name describes. Besides the full check, the extra script
    // reads row 3 of "Raumbuch" as the header row and drops its empty cells. The last header must
    // be "Disposition" and the one before it "Reinigungsgruppe".
    const QString Xlsx = Export(14, QStringLiteral("one-dispo.xlsx"));
    QVERIFY(!Xlsx.isEmpty());
    CheckWorkbook(Xlsx, FFile, 14, false);
    QByteArray Out, Err;
    const int Rc = TraloTest::RunProgram(TraloTest::Python3(),
                                         {QStringLiteral("-c"),
                                          QStringLiteral("import sys, openpyxl\n"
                                                         "ws = openpyxl.load_workbook(sys.argv[1])['Raumbuch']\n"
                                                         "h = [c.value for c in ws[3] if c.value]\n"
                                                         "assert h[-1] == 'Disposition' and h[-2] == "
                                                         "'Reinigungsgruppe', h\n"),
                                          Xlsx},
                                         &Out, &Err);
    QVERIFY2(Rc == 0, Err.constData());
  }

  void itemSubset_data()
  {
    // The items are stored as a plain int holding OR-ed OfferteExportItem flags. The sheets are
    // the only ones the script is told to expect.
    QTest::addColumn<int>("items");
    QTest::addColumn<QStringList>("sheets");
    QTest::newRow("plans and coverings") << (OfferteExportItem(eiDispo) | OfferteExportItem(eiBodenbelaege))
                                         << QStringList{QStringLiteral("Disposition"), QStringLiteral("Bodenbeläge")};
    QTest::newRow("service list") << OfferteExportItem(eiLeistungsverzeichnis)
                                           << QStringList{QStringLiteral("Leistungsverzeichnis")};
    // eiStammdaten adds no sheet of its own, so only "Tätigkeiten" appears.
    QTest::newRow("master data writes no sheet") << (OfferteExportItem(eiStammdaten) | OfferteExportItem(eiTaetigkeiten))
                                                 << QStringList{QStringLiteral("Tätigkeiten")};
  }
  void itemSubset()
  {
    QFETCH(int, items);
    QFETCH(QStringList, sheets);
    const QString Xlsx = Export(12, QStringLiteral("subset.xlsx"), items);
    QVERIFY(!Xlsx.isEmpty());
    // The sheet list limits the script's comparison to the sheets the chosen items produce.
    CheckWorkbook(Xlsx, FFile, 12, false, sheets);
  }

  // A new workbook gets the usual permissions of a new file, a replaced one
  // keeps those of the file it replaces (the temporary file is private).
  void workbookPermissions()
  {
    // umask returns the previous mask, which is kept in Old and restored by the destructor. This
    // holds even when a QVERIFY below leaves the function early.
    struct TUmask
    {
      mode_t Old;
      ~TUmask() { ::umask(Old); }
    } Restore{::umask(022)};
    const QString New = Export(12, QStringLiteral("rechte-neu.xlsx"), OfferteExportItem(eiStammdaten));
    QVERIFY(!New.isEmpty());
    struct stat St;
    QVERIFY(::stat(QFile::encodeName(New).constData(), &St) == 0);
    // With umask 022, a new file gets 0666 & ~022 = 0644.
    QCOMPARE(int(St.st_mode & 0777), 0644);
    const QString Kept = TraloTest::NewSandboxFile(Folder(), QStringLiteral("rechte-alt.xlsx"));
    QVERIFY(TraloTest::WriteFile(Kept, "alt"));
    // 0640 differs from the 0644 a new file would get, so finding 0640 afterwards shows the mode
    // was taken from the replaced file.
    QVERIFY(::chmod(QFile::encodeName(Kept).constData(), 0640) == 0);
    {
      TQuote Q(FFile);
      QVERIFY(Q.C.DataModule());
      TOfferteExport E(*Q.C.DataModule(), 12);
      E.SetFileName(Kept);
      E.SetExportItems(OfferteExportItem(eiStammdaten));
      // The block closes the quote and the exporter before the file's mode is read.
      QVERIFY2(E.Execute(oefExcel, 0), qPrintable(E.LastErrorMsg()));
    }
    QVERIFY(::stat(QFile::encodeName(Kept).constData(), &St) == 0);
    QCOMPARE(int(St.st_mode & 0777), 0640);
    // The file held the 3 bytes "alt", so a larger size shows the workbook replaced it.
    QVERIFY(QFileInfo(Kept).size() > 3);
  }

  void noSheetGivesOneEmptySheet()
  {
    // With only eiStammdaten, no sheet is written. openpyxl must then find a single sheet
    // "Tabelle1" with max_row 1 and an empty A1.
    const QString Xlsx = Export(12, QStringLiteral("empty.xlsx"), OfferteExportItem(eiStammdaten));
    QVERIFY(!Xlsx.isEmpty());
    QByteArray Out, Err;
    const int Rc = TraloTest::RunProgram(
        TraloTest::Python3(),
        {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\n"
                                              "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                              "assert wb.sheetnames == ['Tabelle1'], wb.sheetnames\n"
                                              "assert wb.active.max_row == 1 and wb.active['A1'].value is None\n"),
         Xlsx},
        &Out, &Err);
    QVERIFY2(Rc == 0, Err.constData());
  }

  void everySheetReadByLibreOffice()
  {
    const QString Xlsx = Export(12, QStringLiteral("lo.xlsx"));
    QVERIFY(!Xlsx.isEmpty());
    // A separate profile folder, passed to soffice as a file URL, keeps the conversion apart from
    // any user profile. The CSV files go to their own folder.
    const QString Out = TraloTest::SandboxFolder(QStringLiteral("quote-export-csv"));
    const QString Profile = TraloTest::SandboxFolder(QStringLiteral("lo-profile"));
    QByteArray StdOut, StdErr;
    // Every sheet (-1) as shown, in UTF-8, with the English separators.
    const int Rc = TraloTest::RunProgram(
        QStringLiteral("env"),
        {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("LANG=C.UTF-8"), QStringLiteral("soffice"),
         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profile).toString(),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,false,false,-1"),
         QStringLiteral("--outdir"), Out, Xlsx},
        &StdOut, &StdErr, {}, 240000);
    // The conversion may take up to 240000 ms.
    QVERIFY2(Rc == 0, StdErr.constData());
    QHash<QString, QString> Texts;
    for (const QString &Sheet : {QStringLiteral("Raumbuch"), QStringLiteral("Reinigungsgruppe"),
                                 QStringLiteral("Leistungsverzeichnis"), QStringLiteral("Tätigkeiten"),
                                 QStringLiteral("Disposition"), QStringLiteral("Bodenbeläge")}) {
      // The code expects one CSV per sheet, named after the workbook's base name and the sheet,
      // for example "lo-Raumbuch.csv". On a miss, the failure text lists what the folder holds.
      const QString Csv = Out + QStringLiteral("/lo-") + Sheet + QStringLiteral(".csv");
      QVERIFY2(QFile::exists(Csv), qPrintable(Csv + QLatin1Char(' ') + QDir(Out).entryList().join(QLatin1Char(' '))));
      Texts.insert(Sheet, QString::fromUtf8(TraloTest::ReadFile(Csv)));
    }
    const QString &R = Texts[QStringLiteral("Raumbuch")];
    QVERIFY2(R.contains(QStringLiteral("Kalkulation 240501-10 - Raumbuch")), qPrintable(R));
    // "1,234.50 m²" shows a number written with the English separators that the locale and filter
    // options ask for, followed by its unit.
    QVERIFY2(R.contains(QStringLiteral("1,234.50 m²")), qPrintable(R));
    // A formula-like text stays text: no computed value in its place.
    QVERIFY2(R.contains(QStringLiteral("\n=SUM(A1),0.5,Raum,Granit,15.00 m²")), qPrintable(R));
    // The leading zeros of "00123" survive only if the cell is text, not a number.
    QVERIFY2(R.contains(QStringLiteral("00123")), qPrintable(R));
    QVERIFY2(R.contains(QStringLiteral("Büro & Co")), qPrintable(R));
    QVERIFY2(Texts[QStringLiteral("Reinigungsgruppe")].contains(QStringLiteral("1,234.50 m²/h")),
             qPrintable(Texts[QStringLiteral("Reinigungsgruppe")]));
    QVERIFY(Texts[QStringLiteral("Leistungsverzeichnis")].contains(QStringLiteral("Papierkörbe leeren")));
    QVERIFY(Texts[QStringLiteral("Tätigkeiten")].contains(QStringLiteral("Grundreinigung")));
    QVERIFY(Texts[QStringLiteral("Disposition")].contains(QStringLiteral("Wöchentlich")));
    QVERIFY(Texts[QStringLiteral("Bodenbeläge")].contains(QStringLiteral("Sonderbelag")));
  }

  // "Daten exportieren" on the open quote: save prompt, save dialog, the
  // export with the window's progress, the workbook opened.
  void commandExportsAndOpens()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // The command is bound to this object's lifetime: after delete X it must no longer be enabled.
    auto *X = new TOfferteDatenExport(Q.S);
    QStringList Opened;
    // OpenDocumentHook() returns a shared hook. It is set just for this click and reset right
    // after, since the lambda refers to the local list Opened.
    TOfferteDatenExport::OpenDocumentHook() = [&Opened](const QString &AFile) {
      Opened << AFile;
      return true;
    };
    const QString Target = TraloTest::NewSandboxFile(Folder(), QStringLiteral("Befehl.xlsx"));
    // The queued answer stands in for the user choosing Target in the save dialog.
    Q.UI.SaveFileAnswers << Target;
    QVERIFY(Q.C.Commands().IsEnabled(QStringLiteral("mbDatenExport")));
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbDatenExport")));
    TOfferteDatenExport::OpenDocumentHook() = {};
    // The save dialog's suggestion is the personal folder plus "Kalkulation " and the quote number
    // with ".xlsx".
    QCOMPARE(Q.UI.SaveFileInitials,
             QStringList{GetSpecialFolder(CSIDL_PERSONAL) + QStringLiteral("/Kalkulation 240501-10.xlsx")});
    QCOMPARE(Opened, QStringList{Target});
    QVERIFY2(Q.Messages.Questions.isEmpty(), qPrintable(Q.Messages.Questions.value(0).Describe()));
    // Busy must be back to 0 after at least one busy call, so each busy state that was entered was
    // also left.
    QCOMPARE(Q.UI.Busy, 0);
    QVERIFY(Q.UI.BusyCalls > 0);
    QVERIFY(!Q.C.ProgressShown());
    CheckWorkbook(Target, FFile, 12, false);
    delete X;
    QVERIFY(!Q.C.Commands().IsEnabled(QStringLiteral("mbDatenExport")));
  }

  void commandOutcomes_data()
  {
    QTest::addColumn<QString>("target"); // empty: the dialog is cancelled
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    // "cancelled" queues an empty answer: no export, no message and no call to the hook. "nothing
    // opens it" makes the hook return false, which draws the saved message with %1 as the target.
    // "not written" points into /proc.
    QTest::newRow("cancelled") << QString() << true << QString();
    QTest::newRow("nothing opens it") << TraloTest::SandboxFolder(Folder()) + QStringLiteral("/Ohne.xlsx") << false
                                      << QStringLiteral("Die Arbeitsmappe \"%1\" wurde gespeichert.");
    QTest::newRow("not written") << QStringLiteral("/proc/Kalkulation.xlsx") << true
                                 << QStringLiteral("Beim Einfügen ist ein Fehler aufgetreten.\nDie Datei");
  }
  void commandOutcomes()
  {
    QFETCH(QString, target);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    new TOfferteDatenExport(Q.S);
    int Calls = 0;
    TOfferteDatenExport::OpenDocumentHook() = [&](const QString &) {
      ++Calls;
      return opens;
    };
    // The target is removed first, so the test does not start with a file already in place.
    if (!target.isEmpty())
      QFile::remove(target);
    Q.UI.SaveFileAnswers << target;
    Q.C.Commands().Click(QStringLiteral("mbDatenExport"));
    TOfferteDatenExport::OpenDocumentHook() = {};
    QCOMPARE(Q.UI.Busy, 0);
    if (message.isEmpty()) {
      QVERIFY(Q.Messages.Questions.isEmpty());
      QCOMPARE(Calls, 0);
      return;
    }
    QCOMPARE(Q.Messages.Questions.size(), 1);
    const QString Text = Q.Messages.Questions.at(0).Content + Q.Messages.Questions.at(0).Instruction;
    // %1 is filled only in messages that contain it. startsWith leaves room for text that follows,
    // such as the path in the write error.
    QVERIFY2(Text.startsWith(message.contains(QLatin1String("%1")) ? message.arg(target) : message), qPrintable(Text));
  }

  void commandAsksToSaveFirst_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title"); // of the exported workbook; empty: none
    QTest::addColumn<QString>("saved");
    // Yes saves the new number 240501-99 first, so it appears in the workbook's title. No exports
    // the stored state, and the database keeps 240501-10. Cancel exports nothing and saves
    // nothing.
    QTest::newRow("yes saves, then exports") << int(mrYes) << "Kalkulation 240501-99 - Raumbuch" << "240501-99";
    QTest::newRow("no exports the saved state") << int(mrNo) << "Kalkulation 240501-10 - Raumbuch" << "240501-10";
    QTest::newRow("cancel stops") << int(mrCancel) << QString() << "240501-10";
  }
  void commandAsksToSaveFirst()
  {
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(QString, saved);
    // This test has its own database because the Yes row writes to it.
    const QString File = NewQuoteDatabase(Folder(), QStringLiteral("Prompt.qldb"), QStringLiteral("quote-export.sql"));
    QVERIFY(!File.isEmpty());
    TQuote Q(File);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    new TOfferteDatenExport(Q.S);
    TOfferteDatenExport::OpenDocumentHook() = [](const QString &) { return true; };
    // Editing the contract number leaves an unsaved change, which makes the command ask its save
    // question first.
    Q.S.qObjektVertrag()->Edit();
    Q.S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragNr")).SetAsString(QStringLiteral("240501-99"));
    QVERIFY(Q.C.Modifications() != 0);
    const QString Target = TraloTest::NewSandboxFile(Folder(), QStringLiteral("Prompt.xlsx"));
    Q.UI.SaveFileAnswers << Target;
    Q.Messages.AddAnswer(answer);
    Q.C.Commands().Click(QStringLiteral("mbDatenExport"));
    TOfferteDatenExport::OpenDocumentHook() = {};
    QVERIFY(!Q.Messages.Questions.isEmpty());
    QCOMPARE(Q.Messages.Questions.at(0).Content + Q.Messages.Questions.at(0).Instruction,
             QStringLiteral("Wollen Sie die Änderungen speichern?"));
    // The number is read straight from the file with sqlite3. trimmed() drops the line end of its
    // output.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag WHERE ObjektVertragID = 12"))
                 .trimmed(),
             saved);
    // A workbook exists only in the rows that exported, which are those with a title.
    QCOMPARE(QFile::exists(Target), !title.isEmpty());
    if (title.isEmpty())
      return;
    QByteArray Out, Err;
    // The script checks that cell A1 of the active sheet holds the expected title.
    const int Rc = TraloTest::RunProgram(
        TraloTest::Python3(),
        {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\n"
                                              "v = openpyxl.load_workbook(sys.argv[1]).active['A1'].value\n"
                                              "assert v == sys.argv[2], v\n"),
         Target, title},
        &Out, &Err);
    QVERIFY2(Rc == 0, Err.constData());
  }

  void sheetNames_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("valid");
    QTest::newRow("colon") << "Raum:buch" << "Raumbuch";
    QTest::newRow("ampersand") << "Büro & Co" << "Büro  Co";
    QTest::newRow("bracket") << "[Lager]" << "Lager";
    QTest::newRow("others Excel refuses") << "a*b?c/d\\e" << "abcde";
    QTest::newRow("40 characters") << QString(40, QLatin1Char('x')) << QString(31, QLatin1Char('x'));
    QTest::newRow("plain") << "Bodenbeläge" << "Bodenbeläge";
  }
  void sheetNames()
  {
    QFETCH(QString, name);
    QFETCH(QString, valid);
    QCOMPARE(TOfferteExport::ValidSheetName(name), valid);
  }

  void unwritableFolderFails_data()
  {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readOnly");
    // /proc refuses new files, and "fehlt" does not exist below a fresh sandbox folder. The
    // read-only row is added only for a non-root user, since root ignores the folder's mode.
    QTest::newRow("system folder") << QStringLiteral("/proc") << false;
    QTest::newRow("missing folder") << TraloTest::SandboxFolder(QStringLiteral("quote-export-none")) +
                                           QStringLiteral("/fehlt")
                                    << false;
    // Permissions bind only a user other than root.
    if (geteuid() != 0)
      QTest::newRow("read-only folder") << TraloTest::SandboxFolder(QStringLiteral("quote-export-ro")) << true;
  }
  void unwritableFolderFails()
  {
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    const QString Target = folder + QStringLiteral("/Kalkulation.xlsx");
    // An existing "alt" file is placed in a folder left with only read and search rights. No new
    // file, including a temporary one, can then be created beside it.
    if (readOnly) {
      QVERIFY(TraloTest::WriteFile(Target, "alt"));
      QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    TQuote Q(FFile);
    TOfferteExport E(*Q.C.DataModule(), 12);
    E.SetFileName(Target);
    const bool OK = E.Execute(oefExcel, 0);
    // Write permission is restored before any check, so a failing QVERIFY cannot leave the sandbox
    // folder locked.
    if (readOnly)
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!OK);
    QVERIFY2(E.LastErrorMsg().contains(QStringLiteral("kann nicht geschrieben werden")), qPrintable(E.LastErrorMsg()));
    // A replaced target must keep its old bytes with no stray file beside it. Elsewhere the target
    // must not appear at all.
    if (readOnly) {
      QCOMPARE(TraloTest::ReadFile(Target), QByteArray("alt"));
      QCOMPARE(OtherFiles(folder, {QStringLiteral("Kalkulation.xlsx")}), QStringList());
    } else {
      QVERIFY(!QFile::exists(Target));
    }
  }

  void droppedTableFailsAndKeepsTheTarget()
  {
    // This test has its own database because it drops a table. Foreign keys are switched off so
    // the DROP TABLE is not refused.
    const QString File = NewQuoteDatabase(Folder(), QStringLiteral("Dropped.qldb"), QStringLiteral("quote-export.sql"));
    QVERIFY(!File.isEmpty());
    // The floor-covering sheet comes last: the sheets before it are written.
    const SQLiteTest::TSqlite3Run Run = SQLiteTest::Sqlite3Run(
        {QStringLiteral("-batch"), File}, "PRAGMA foreign_keys=OFF; DROP TABLE tObjektVertragBodenbelag;");
    QVERIFY2(Run.Rc == 0, Run.Err.constData());
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("quote-export-dropped"));
    const QString Target = Dir + QStringLiteral("/Kalkulation.xlsx");
    QVERIFY(TraloTest::WriteFile(Target, "alt"));
    TQuote Q(File);
    QVERIFY(Q.C.DataModule());
    TOfferteExport E(*Q.C.DataModule(), 12);
    E.SetFileName(Target);
    // Dispo comes before Bodenbeläge, so part of the workbook is already written when the missing
    // table stops the export.
    E.SetExportItems(OfferteExportItem(eiDispo) | OfferteExportItem(eiBodenbelaege));
    QVERIFY(!E.Execute(oefExcel, 0));
    // The quote first, in words, then the database's reason.
    QVERIFY2(E.LastErrorMsg().startsWith(QStringLiteral("Die Kalkulation 240501-10 (Bahnhofstrasse 1, 8001 Zürich) "
                                                        "konnte nicht in die Arbeitsmappe exportiert werden.\n")),
             qPrintable(E.LastErrorMsg()));
    // The database's reason names the dropped table.
    QVERIFY2(E.LastErrorMsg().contains(QStringLiteral("tObjektVertragBodenbelag")), qPrintable(E.LastErrorMsg()));
    // The failed export must leave the old "alt" bytes and no other file in the folder.
    QCOMPARE(TraloTest::ReadFile(Target), QByteArray("alt"));
    QCOMPARE(OtherFiles(Dir, {QStringLiteral("Kalkulation.xlsx")}), QStringList());
  }
};

TRALO_TEST(OfferteExport)
#include "tst_OfferteExport.moc"
