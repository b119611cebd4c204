// The import and export dialog offscreen between two database files (the
// source filled by sqlite3 from calc-full.sql: contracts 12, 13 and 20), a
// file that cannot be opened, and a database an application-server peer
// hands out. Questions are answered by the recording handler, the browse
// dialog is driven as a user would, and sqlite3 judges what arrived.
#include "database/ui/uImportExport.h"
#include "database/ui/uAppClientLoginDialog.h"
#include "framework/ubfwProgress.h"
#include "tests/database/AppServerPeer.h"
#include "tests/database/CalcDatabaseFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the import and export dialog offscreen. Per test there is a fresh fixture-filled database
// and a plain copy, which always receives the copies. A progress-view factory replaces every
// progress window with a recorder. The recorder logs each step and notes whether any update
// arrived off the UI thread. Browse dialogs are answered through the dialog's OnDialogCreated hook
// on the next event-loop turn, once they are modal. Each test first calls Prepare or Execute, then
// chooses the other database by URI, adds calculations, and confirms. sqlite3 then compares row
// counts and numbers per calculation number rather than per ID.
const QString kFolder = QStringLiteral("importexportdialog");

// sqlite3 output is compared as plain text: rows are joined by newlines and columns by "|".
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// A progress window that records what reached it and on which thread.
struct TProgressLog
{
  // Holds one "position/max text" entry per SetText call that follows a positive position, for
  // example "1/4 Bahnhofstrasse 1, 8001 Zürich".
  QStringList Steps;
  // The flag is sticky through |=, so a single update from another thread is enough to set it for
  // the rest of the test.
  bool OffThread = false;
};

// Every progress window the dialog asks for is one of these, through the factory set in
// initTestCase. The window runs the work from its own event loop and ends that loop on Close.
class TRecordingView : public TbfwProgressView
{
public:
  explicit TRecordingView(TProgressLog &ALog) : FLog(ALog) {}
  void RunModal(const QString &, std::function<void()> AStart) override
  {
    // The start is deferred until exec has entered the loop. A Close that comes during or after
    // AStart then quits a running loop; a quit given before exec would be lost and the loop would
    // block.
    QTimer::singleShot(0, &FLoop, [AStart] { AStart(); });
    FLoop.exec();
  }
  void SetCaption(const QString &) override {}
  // The window gets the bar first, then the item's text.
  void SetText(const QString &AText) override
  {
    FText = AText;
    // Text set while the position is still 0 is kept for Text() but not logged. With
    // SetProgress(4, 1) followed by SetText("X"), the log gets "1/4 X".
    if (FPosition > 0)
      FLog.Steps << QStringLiteral("%1/%2 %3").arg(FPosition).arg(FMax).arg(AText);
  }
  QString Text() const override { return FText; }
  void SetProgress(int AMax, int APosition) override
  {
    // Only progress updates are checked for their thread. Text and Close are not.
    FLog.OffThread |= QThread::currentThread() != qApp->thread();
    FPosition = APosition;
    FMax = AMax;
  }
  void Close() override { FLoop.quit(); }

private:
  // This is a reference to the test object's log, so a view must not outlive the test class that
  // made it.
  TProgressLog &FLog;
  QEventLoop FLoop;
  QString FText;
  int FPosition = 0, FMax = 0;
};

// The path is appended unchanged behind the scheme, without any encoding.
QString FileURI(const QString &AFile) { return QStringLiteral("file://") + AFile; }

// Chooses the calculation with number ANr in the browse dialog and confirms.
void BrowseChooses(TDlgImportExport &ADlg, const QString &ANr)
{
  // The hook stays installed, so every later browse dialog also picks ANr until the hook is
  // replaced. The deferred call runs once the browse dialog's own modal loop is active.
  ADlg.DlgBrowse.OnDialogCreated = [ANr](TBrowserDialog &ADialog) {
    auto *B = qobject_cast<TBrowse *>(&ADialog);
    QTimer::singleShot(0, B, [B, ANr] {
      QAbstractItemModel *M = B->gridData->model();
      // Only column 0 is searched. If no row matches, the current row stays as it is and OK is
      // still clicked.
      for (int r = 0; r < M->rowCount(); ++r)
        if (M->index(r, 0).data().toString() == ANr)
          B->gridData->setCurrentIndex(M->index(r, 0));
      B->btnOK->click();
    });
  };
}

QStringList Entries(QTreeWidget *AList)
{
  QStringList Out;
  for (int i = 0; i < AList->topLevelItemCount(); ++i) {
    QTreeWidgetItem *I = AList->topLevelItem(i);
    // Each entry is written as name, number and check mark, for example "Vorlage Büro,
    // Mustertal|240502-11|x", with "-" for an unchecked entry.
    Out << I->text(0) + QLatin1Char('|') + I->text(1) + (I->checkState(0) == Qt::Checked ? "|x" : "|-");
  }
  return Out;
}

} // namespace

class ImportExportDialog : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FFull, FEmpty;
  // FFullFile holds the fixture, while FEmptyFile is a bare copy of the same schema and is always
  // the destination of the copies.
  QString FFullFile, FEmptyFile;
  // This log is shared by every view the factory creates. It is reset in init.
  TProgressLog FProgress;

  // The module is disconnected so that the separate sqlite3 process writes the file alone. It is
  // then reconnected with the same connection string. The write counts only if the exit code is 0
  // and nothing appears on stderr.
  void Alter(TbfwSQLiteDataModule &AData, const QString &AFile, const QString &ASQL)
  {
    const QString Connection = AData.ConnectionString();
    AData.Disconnect();
    const auto r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile}, ASQL.toUtf8());
    QVERIFY2(r.Rc == 0 && r.Err.isEmpty(), r.Err.constData());
    QVERIFY2(AData.Connect(Connection), qPrintable(AData.LastErrorMsg()));
  }

  // Rows per table of the calculation with number ANr.
  QString Counts(const QString &AFile, const QString &ANr)
  {
    // The subquery turns a calculation number into its ID in each file. Counts taken from two
    // files are therefore comparable even when the IDs differ. The result is one line with six
    // counts.
    const QString C = QStringLiteral("(SELECT ObjektVertragID FROM tObjektVertrag WHERE ObjektVertragNr = '%1')").arg(ANr);
    return Sqlite3(AFile, QStringLiteral("SELECT (SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektDispositionsplan WHERE FkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragStundensatz WHERE ovsFkObjektVertrag = %1);")
                                .arg(C));
  }

  // AOpen is the program's module, the other database is AOtherFile.
  void AddThree(TDlgImportExport &ADlg)
  {
    // The order of this list becomes the order of the entries. Each click opens a browse dialog
    // that picks the next number.
    for (const QString &Nr : {QStringLiteral("240501-10"), QStringLiteral("240502-11"), QStringLiteral("240503-12")}) {
      BrowseChooses(ADlg, Nr);
      ADlg.btnHinzufuegen->click();
    }
  }

private Q_SLOTS:
  void initTestCase()
  {
    // Registers TBrowse so that the browse dialogs the test hooks can be cast to TBrowse.
    RegisterBrowserDialog<TBrowse>();
    // The lambda captures this, so the factory must be cleared before the object goes away, which
    // cleanupTestCase does.
    bfwSetProgressViewFactory([this] { return std::make_unique<TRecordingView>(FProgress); });
  }
  // Passing an empty factory clears the one set in initTestCase, so no later progress view refers
  // to this object's log.
  void cleanupTestCase() { bfwSetProgressViewFactory({}); }

  void init()
  {
    // FEmpty is left connected. Tests that let the dialog open FEmptyFile usually disconnect
    // FEmpty first.
    FFullFile = DatabaseTest::OpenCalcDatabaseCopy(FFull, kFolder, QStringLiteral("full.qldb"));
    QVERIFY2(!FFullFile.isEmpty(), qPrintable(FFull.LastErrorMsg()));
    QCOMPARE(DatabaseTest::LoadFixtures(FFull, FFullFile, {QStringLiteral("calc-full.sql")}), QString());
    FEmptyFile = DatabaseTest::OpenCalcDatabaseCopy(FEmpty, kFolder, QStringLiteral("empty.qldb"));
    QVERIFY2(!FEmptyFile.isEmpty(), qPrintable(FEmpty.LastErrorMsg()));
    // Making the template database reports progress as well.
    FProgress = {};
  }
  void cleanup()
  {
    FFull.Disconnect();
    FEmpty.Disconnect();
  }

  void formByMode_data()
  {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("action");
    // Export and import differ only in the group title and in the caption of the window and the OK
    // button.
    QTest::newRow("export") << int(iemExport) << "Ziel" << "Exportieren";
    QTest::newRow("import") << int(iemImport) << "Quelle" << "Importieren";
  }
  void formByMode()
  {
    QFETCH(int, mode);
    QFETCH(QString, group);
    QFETCH(QString, action);
    TDlgImportExport Dlg(FFull);
    Dlg.Prepare(TDlgImportExportMode(mode));
    QCOMPARE(Dlg.gbDatenbank->title(), group);
    QCOMPARE(Dlg.windowTitle(), action);
    QCOMPARE(Dlg.btnOK->text(), action);
    QCOMPARE(Dlg.btnDB->text(), QStringLiteral("Öffnen"));
    QCOMPARE(Dlg.mnDBWaehlen->text(), QStringLiteral("Datenbank wählen..."));
    QVERIFY(!Dlg.mnDBNeu->isEnabled());
    QCOMPARE(Dlg.gbKalk->title(), QStringLiteral("Objekte, Kalkulationen"));
    QCOMPARE(Dlg.gbInhalt->title(), QStringLiteral("Inhalt"));
    QCOMPARE(Dlg.btnAbbrechen->text(), QStringLiteral("Abbrechen"));
    QVERIFY(Dlg.lawDB->text().isEmpty());
    QStringList Items;
    for (int i = 0; i < Dlg.chksOptions->count(); ++i) {
      Items << Dlg.chksOptions->item(i)->text();
      QCOMPARE(Dlg.chksOptions->item(i)->checkState(), Qt::Checked);
      // Option 0 is checked and disabled, so it cannot be deselected. Every other option is
      // checked and enabled.
      QCOMPARE(bool(Dlg.chksOptions->item(i)->flags() & Qt::ItemIsEnabled), i > 0);
    }
    QCOMPARE(Items, TImportExportLogic::ContentCaptions());
    // Nothing can be added before a database is chosen, nothing copied
    // while the list is empty.
    for (QWidget *W : {static_cast<QWidget *>(Dlg.btnHinzufuegen), static_cast<QWidget *>(Dlg.btnEntfernen),
                       static_cast<QWidget *>(Dlg.btnAlleHinzufuegen), static_cast<QWidget *>(Dlg.chksOptions),
                       static_cast<QWidget *>(Dlg.btnOK)})
      QVERIFY2(!W->isEnabled(), qPrintable(W->objectName()));
    // The application client exists as soon as Prepare has run, before any database is chosen.
    QVERIFY(Dlg.AppClient());
    QCOMPARE(Dlg.AppClient()->ApplicationID(), 11);
  }

  void copiesCheckedCalculations_data()
  {
    QTest::addColumn<int>("mode");
    QTest::newRow("export") << int(iemExport);
    QTest::newRow("import") << int(iemImport);
  }
  void copiesCheckedCalculations()
  {
    QFETCH(int, mode);
    // In export the program holds FFull and the dialog opens FEmptyFile. In import it is the
    // reverse. In both directions FEmptyFile is the destination.
    const bool Export = mode == iemExport;
    TbfwRecordingMessageHandler Messages;
    // The program has one database open; the other is chosen in the dialog.
    TbfwSQLiteDataModule &Open = Export ? FFull : FEmpty;
    const QString Other = Export ? FEmptyFile : FFullFile;
    (Export ? FEmpty : FFull).Disconnect();
    TDlgImportExport Dlg(Open);
    Dlg.Prepare(TDlgImportExportMode(mode));
    // With this hook, btnDB receives the URI without showing a file dialog. The label then shows
    // the bare path, without the scheme.
    Dlg.OpenDatabaseDialog = [&] { return FileURI(Other); };
    Dlg.btnDB->click();
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(Dlg.lawDB->text(), Other);
    QVERIFY(Dlg.btnHinzufuegen->isEnabled());
    QVERIFY(Dlg.chksOptions->isEnabled());
    AddThree(Dlg);
    QCOMPARE(Entries(Dlg.lvKalk), (QStringList{"Bahnhofstrasse 1, 8001 Zürich|240501-10|x",
                                               "Vorlage Büro, Mustertal|240502-11|x",
                                               "Andere Strasse 9, 3000 Bern|240503-12|x"}));
    // The number column is right-aligned. The last entry added becomes the current one.
    QCOMPARE(Dlg.lvKalk->topLevelItem(0)->textAlignment(1) & Qt::AlignRight, int(Qt::AlignRight));
    QCOMPARE(Dlg.lvKalk->currentItem(), Dlg.lvKalk->topLevelItem(2));
    QVERIFY(Dlg.btnOK->isEnabled());
    // Unchecking the middle entry should leave 240502-11 out of the destination.
    Dlg.lvKalk->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    Dlg.show();
    if (Export)
      TraloTest::Keep(&Dlg, QStringLiteral("importexport-export"));

    // No is no copy.
    Messages.AddAnswer(mrNo);
    // The No answer asks once, keeps the dialog open and starts no progress window.
    Dlg.btnOK->click();
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, TImportExportLogic::ConfirmText(TDlgImportExportMode(mode)));
    QVERIFY(Dlg.isVisible());
    QVERIFY(FProgress.Steps.isEmpty());

    Messages.AddAnswer(mrYes);
    Dlg.btnOK->click();
    QCOMPARE(Messages.Questions.size(), 2);
    // With Yes the dialog closes with mrOk.
    QCOMPARE(Dlg.ModalResult(), int(mrOk));
    QVERIFY(!Dlg.isVisible());
    // The unchecked entry is counted, not copied; the window saw every
    // step on the UI thread while the copies ran on the worker.
    QCOMPARE(FProgress.Steps, (QStringList{"1/4 Bahnhofstrasse 1, 8001 Zürich", "2/4 Vorlage Büro, Mustertal",
                                           "3/4 Andere Strasse 9, 3000 Bern"}));
    QVERIFY(!FProgress.OffThread);
    // Copied entries are unchecked, so OK again would not copy them twice.
    QVERIFY(!Entries(Dlg.lvKalk).join(QLatin1Char(',')).contains(QStringLiteral("|x")));

    const QString Destination = FEmptyFile;
    // Only the two checked calculations arrive, with their sites 4711 and 4713, ordered by number.
    QCOMPARE(Sqlite3(Destination, QStringLiteral("SELECT o.ObjektNr, v.ObjektVertragNr FROM tObjektVertrag v JOIN "
                                                 "tObjekt o ON o.ObjektID = v.FkObjekt ORDER BY 2;")),
             QStringLiteral("4711|240501-10\n4713|240503-12"));
    for (const QString &Nr : {QStringLiteral("240501-10"), QStringLiteral("240503-12")})
      QCOMPARE(Counts(Destination, Nr), Counts(FFullFile, Nr));
    QCOMPARE(Sqlite3(Destination, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
  }

  void contentListRestrictsTheCopy_data()
  {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    // Each row indexes chksOptions. Row 0 is the item that is always copied, so only rows from 1
    // on are varied.
    QTest::newRow("Raumbuch") << 1 << "tArbeitsposition" << "FkObjektvertrag";
    QTest::newRow("Reinigungsgruppen") << 2 << "tObjektVertragReinigungsgruppe" << "orgFkObjektVertrag";
    QTest::newRow("Leistungsverzeichnis") << 3 << "tObjektVertragLVKategorie" << "olkFkObjektVertrag";
    QTest::newRow("Dispopläne") << 4 << "tObjektDispositionsplan" << "FkObjektVertrag";
    QTest::newRow("Bodenbeläge") << 5 << "tObjektVertragBodenbelag" << "obtFkObjektVertrag";
    QTest::newRow("Kunde") << 6 << "tPerson" << "PersonID";
  }
  void contentListRestrictsTheCopy()
  {
    QFETCH(int, row);
    QFETCH(QString, table);
    QFETCH(QString, field);
    TbfwRecordingMessageHandler Messages;
    FEmpty.Disconnect();
    // The number of persons is taken before the copy, with FEmpty closed so that sqlite3 reads the
    // file alone.
    const QString Persons = Sqlite3(FEmptyFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;"));
    TDlgImportExport Dlg(FFull);
    Dlg.Prepare(iemExport);
    // SelectDatabase opens the URI directly, without the hook, and reports whether it succeeded.
    QVERIFY(Dlg.SelectDatabase(FileURI(FEmptyFile)));
    BrowseChooses(Dlg, QStringLiteral("240501-10"));
    Dlg.btnAlleHinzufuegen->click();
    // A single entry, 240501-10, is all that this test copies.
    QCOMPARE(Dlg.lvKalk->topLevelItemCount(), 1);
    Dlg.chksOptions->item(row)->setCheckState(Qt::Unchecked);
    Messages.AddAnswer(mrYes);
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), int(mrOk));
    // The customer option is judged by the persons table and the site's link instead of by a
    // contract column.
    if (table == QLatin1String("tPerson")) {
      // No customer: the site is linked to the own firm, no person copied.
      QCOMPARE(Sqlite3(FEmptyFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;")), Persons);
      QCOMPARE(Sqlite3(FEmptyFile, QStringLiteral("SELECT FkVerwaltung FROM tObjekt WHERE ObjektNr = 4711;")),
               QStringLiteral("1"));
      return;
    }
    // The destination starts without contracts, so MAX(ObjektVertragID) is the one just copied. No
    // rows of the unchecked content may point to it.
    QCOMPARE(Sqlite3(FEmptyFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = (SELECT MAX(ObjektVertragID) "
                                                "FROM tObjektVertrag);")
                                     .arg(table, field)),
             QStringLiteral("0"));
    // The first item always goes.
    QVERIFY(Sqlite3(FEmptyFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragStundensatz;")).toInt() > 0);
  }

  void sameCalculationTwiceAndRemove()
  {
    TbfwRecordingMessageHandler Messages;
    FEmpty.Disconnect();
    TDlgImportExport Dlg(FFull);
    Dlg.Prepare(iemExport);
    QVERIFY(Dlg.SelectDatabase(FileURI(FEmptyFile)));
    // Adding the same number again keeps a single entry and checks it again.
    BrowseChooses(Dlg, QStringLiteral("240502-11"));
    Dlg.btnHinzufuegen->click();
    Dlg.lvKalk->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    Dlg.btnHinzufuegen->click();
    QCOMPARE(Entries(Dlg.lvKalk), QStringList{"Vorlage Büro, Mustertal|240502-11|x"});
    // A cancelled browse dialog adds nothing.
    Dlg.DlgBrowse.OnDialogCreated = [](TBrowserDialog &ADialog) {
      // Rejecting on the next turn of the browse dialog's loop cancels it as a user would.
      QTimer::singleShot(0, &ADialog, [&ADialog] { ADialog.reject(); });
    };
    Dlg.btnHinzufuegen->click();
    QCOMPARE(Dlg.lvKalk->topLevelItemCount(), 1);
    // Removing the selected entry empties the list, which disables OK and clears the logic's
    // items.
    Dlg.lvKalk->topLevelItem(0)->setSelected(true);
    Dlg.btnEntfernen->click();
    QCOMPARE(Dlg.lvKalk->topLevelItemCount(), 0);
    QVERIFY(!Dlg.btnOK->isEnabled());
    QVERIFY(Dlg.Logic().Items.isEmpty());
    QVERIFY(Messages.Questions.isEmpty());
  }

  void failedCopyKeepsTheDialogOpen()
  {
    TbfwRecordingMessageHandler Messages;
    // Site number 4713 (contract 20) is taken in the destination.
    Alter(FEmpty, FEmptyFile,
          QStringLiteral("INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                         "FkSachbearbeiter, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, ObjektNr) VALUES "
                         "(90, 10, 1, 0, 0, 0, 0, 0, 1, 0, 4713);"));
    // Alter reconnected FEmpty, so it is closed again before the dialog opens the file.
    FEmpty.Disconnect();
    TDlgImportExport Dlg(FFull);
    Dlg.Prepare(iemExport);
    QVERIFY(Dlg.SelectDatabase(FileURI(FEmptyFile)));
    // The copy follows the order of the list. 240501-10 succeeds, 240503-12 fails on the taken
    // site 4713, and 240502-11 is not attempted.
    for (const QString &Nr : {QStringLiteral("240501-10"), QStringLiteral("240503-12"), QStringLiteral("240502-11")}) {
      BrowseChooses(Dlg, Nr);
      Dlg.btnHinzufuegen->click();
    }
    Dlg.show();
    Messages.AddAnswer(mrYes);
    // The Ok answer dismisses the error message about the failed calculation.
    Messages.AddAnswer(mrOk);
    Dlg.btnOK->click();
    QCOMPARE(Messages.Questions.size(), 2);
    QCOMPARE(Messages.Questions[1].Content, QStringLiteral("Die Kalkulation 240503-12 konnte nicht kopiert werden."));
    QVERIFY(Messages.Questions[1].Details.contains(QStringLiteral("1 Kalkulation(en) wurden vorher kopiert.")));
    QVERIFY(Dlg.isVisible());
    QCOMPARE(Dlg.ModalResult(), int(mrNone));
    // Only the copied entry is unchecked. The failed entry and the rest stay checked for a retry.
    QCOMPARE(Entries(Dlg.lvKalk), (QStringList{"Bahnhofstrasse 1, 8001 Zürich|240501-10|-",
                                               "Andere Strasse 9, 3000 Bern|240503-12|x",
                                               "Vorlage Büro, Mustertal|240502-11|x"}));
    const QString Contracts = QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag ORDER BY 1;");
    // The failed calculation leaves no contract behind in the destination.
    QCOMPARE(Sqlite3(FEmptyFile, Contracts), QStringLiteral("240501-10"));

    // With the number free, OK again copies only the rest.
    QVERIFY(Dlg.OtherDataModule()->RunCommand(QStringLiteral("DELETE FROM tObjekt WHERE ObjektID = 90")));
    Messages.AddAnswer(mrYes);
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), int(mrOk));
    // The second OK copies only the entries that are still checked. All three numbers are then
    // present.
    QCOMPARE(Sqlite3(FEmptyFile, Contracts), QStringLiteral("240501-10\n240502-11\n240503-12"));
  }

  void otherDatabaseThatCannotBeOpened_data()
  {
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("file");
    // A missing file, an in-memory provider and a provider number the code does not know must all
    // fail the same way.
    QTest::newRow("missing file") << int(cspACRFile) << "missing/none.qldb";
    QTest::newRow("in-memory provider") << int(cspACRMemory) << "x.qldb";
    QTest::newRow("unknown provider") << 9 << "x.qldb";
  }
  void otherDatabaseThatCannotBeOpened()
  {
    QFETCH(int, provider);
    QFETCH(QString, file);
    TbfwRecordingMessageHandler Messages;
    TDlgImportExport Dlg(FFull);
    Dlg.Prepare(iemImport);
    // A database that opened before is given up.
    QVERIFY(Dlg.SelectDatabase(FileURI(FEmptyFile)) || FEmpty.Connected());
    TbfwDBConnectionString C;
    C.SetProvider(TbfwConnectionStringProvider(provider));
    C.SetFilename(TraloTest::SandboxFolder(kFolder) + QLatin1Char('/') + file);
    // The label "Kalk" appears in the message, and the details carry the cause.
    QVERIFY(!Dlg.OpenOtherDatabase(C.SaveToString(false), QStringLiteral("Kalk")));
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Die angegebende Datenbank (Kalk) kann nicht geöffnet werden."));
    QVERIFY(!Messages.Questions[0].Details.isEmpty());
    // The failure also drops the other database that was opened before, clears the label and
    // disables the controls again.
    QVERIFY(!Dlg.OtherDataModule());
    QVERIFY(Dlg.lawDB->text().isEmpty());
    for (QWidget *W : {static_cast<QWidget *>(Dlg.btnHinzufuegen), static_cast<QWidget *>(Dlg.btnEntfernen),
                       static_cast<QWidget *>(Dlg.btnAlleHinzufuegen), static_cast<QWidget *>(Dlg.chksOptions)})
      QVERIFY2(!W->isEnabled(), qPrintable(W->objectName()));
  }

  void protectedDatabaseAsksThroughTheCallersHandler()
  {
    TbfwRecordingMessageHandler Messages;
    FEmpty.Disconnect();
    // A password the security check finds in the other file.
    TbfwSQLiteDataModule Protect;
    Protect.SetDatabaseStructure(dsTraloCalculation);
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(FEmptyFile);
    QVERIFY(Protect.Connect(C.SaveToString(false)));
    // Stores the enciphered password in the other file's registry, so opening that file triggers
    // the security check.
    QVERIFY(Protect.RunCommand(QStringLiteral("INSERT INTO tRegistry (regType, regString, regCategory, regKey) "
                                              "VALUES (1, ?, 6, 1)"),
                               {EncipherDatabasePassword(QStringLiteral("geheim"))}));
    Protect.Disconnect();
    QStringList Asked;
    // The check runs on the program's module FFull, not on the other file. It records the password
    // it receives and succeeds only for "geheim".
    FFull.OnSecurityCheck = [&](TbfwDataModule &, TStringList &AValues, bool &ASuccess) {
      Asked << AValues.Values(QStringLiteral("password"));
      ASuccess = AValues.Values(QStringLiteral("password")) == QLatin1String("geheim");
    };
    TDlgImportExport Dlg(FFull);
    Dlg.Prepare(iemExport);
    QVERIFY(Dlg.SelectDatabase(FileURI(FEmptyFile)));
    // The password is asked exactly once and arrives deciphered. A successful check shows no
    // message.
    QCOMPARE(Asked, QStringList{"geheim"});
    QVERIFY(Messages.Questions.isEmpty());
    // Clears the handler so that later tests open files without a check.
    FFull.OnSecurityCheck = nullptr;
  }

  void otherDatabaseFromTheApplicationServer()
  {
    FEmpty.Disconnect();
    TbfwDBConnectionString Conn;
    Conn.SetProvider(cspACRFile);
    Conn.SetFilename(FEmptyFile);
    // The peer serves FEmptyFile under the name "Kalk", so the export lands in the same file that
    // is checked at the end.
    AppServerTest::TPeer Peer(QStringLiteral("server"), {QStringLiteral("--databases"), QStringLiteral("Kalk"),
                                                         QStringLiteral("--connection"), Conn.SaveToString(false)});
    QVERIFY(Peer.Port());
    TbfwRecordingMessageHandler Messages;
    TDlgImportExport Dlg(FFull);
    Dlg.OpenDatabaseDialog = [&] { return QStringLiteral("server://%1/Kalk").arg(Peer.Address()); };
    bool LoggedIn = false;
    QString Label;
    // QPointer becomes null when the client is deleted, which shows that the client was deleted by
    // the time Execute returned.
    QPointer<TTraloApplicationClient> Client;
    // A timer does not fire again inside its own handler: the login is
    // answered by one, the dialog driven by another.
    QTimer Driver;
    // Polls every 50 ms for the login dialog. LoggedIn makes sure the login is answered only once.
    connect(&Driver, &QTimer::timeout, this, [&] {
      if (auto *Login = qobject_cast<TAppClientLoginDialog *>(QApplication::activeModalWidget()))
        if (!LoggedIn && Login->btnOK->isEnabled()) {
          LoggedIn = true;
          Login->eUsername->setText(QStringLiteral("anna"));
          Login->ePassword->setText(QStringLiteral("geheim"));
          Login->btnOK->click();
        }
    });
    Driver.start(50);
    // Execute blocks in its own modal loop, so the whole user path runs from this deferred call
    // inside that loop. If OK leaves the dialog open, Abbrechen ends it so that Execute can
    // return.
    QTimer::singleShot(0, this, [&] {
      Dlg.btnDB->click();
      Label = Dlg.lawDB->text();
      Client = Dlg.AppClient();
      BrowseChooses(Dlg, QStringLiteral("240501-10"));
      Dlg.btnHinzufuegen->click();
      Messages.AddAnswer(mrYes);
      Dlg.btnOK->click();
      if (Dlg.isVisible())
        Dlg.btnAbbrechen->click();
    });
    // Acts as a safety net: after 60 s it closes every modal window, so a hang fails the test
    // instead of blocking it.
    QTimer::singleShot(60000, this, [] {
      while (QWidget *Top = QApplication::activeModalWidget())
        Top->close();
    });
    const bool Done = Dlg.Execute(iemExport);
    Driver.stop();
    QVERIFY(LoggedIn);
    // On failure the last message shown is printed.
    QVERIFY2(Done, qPrintable(Messages.Questions.isEmpty() ? QString() : Messages.Questions.last().Content));
    // The label shows the server address and database name, without the scheme.
    QCOMPARE(Label, QStringLiteral("127.0.0.1/Kalk"));
    // The client lived while Execute ran.
    QVERIFY(Client.isNull());
    // The peer reports that the connection was closed, and the exported calculation is in its
    // file.
    QVERIFY(Peer.WaitForEvent(QStringLiteral("close")));
    QCOMPARE(Sqlite3(FEmptyFile, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag;")),
             QStringLiteral("240501-10"));
  }
};

TRALO_TEST(ImportExportDialog)
#include "tst_ImportExportDialog.moc"
