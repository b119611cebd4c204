// The main window's database commands reach their dialogs: "Importieren..."
// copies a calculation from another file into the open database and
// refreshes the page, "Exportieren..." copies it on into a third file, and
// "Sichern, Wiederherstellen, Reorganisieren..." closes the database and
// runs the functions dialog on the file, which stays closed afterwards.
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/mainwindow/OfferteTestSupport.h"

#include "database/ui/uDBBrowser.h"
#include "database/ui/uImportExport.h"
#include "database/ui/ubfwAccuracerDatabaseFunctions.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace OfferteTest;

namespace {

const QString kFolder = QStringLiteral("offertedatenbank");

// Runs ACommand and hands the modal dialog of type T to ADrive (once, from
// a single-shot timer, so the dialog's own loops may run inside it).
template <class T> bool RunWithDialog(TChldOfferteUH *AWindow, const QString &ACommand, std::function<void(T &)> ADrive)
{
  bool Seen = false;
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (auto *D = qobject_cast<T *>(QApplication::activeModalWidget()); D && !Seen) {
      Seen = true;
      QTimer::singleShot(0, D, [D, &ADrive] { ADrive(*D); });
    }
  });
  Poll.start(50);
  QTimer Guard;
  Guard.setSingleShot(true);
  QObject::connect(&Guard, &QTimer::timeout, [] {
    while (QWidget *Top = QApplication::activeModalWidget())
      Top->close();
  });
  Guard.start(60000);
  AWindow->Action(ACommand)->trigger();
  return Seen;
}

void Choose(TDlgImportExport &ADlg, const QString &AFile, const QString &ANr)
{
  ADlg.OpenDatabaseDialog = [AFile] { return FileURI(AFile); };
  ADlg.btnDB->click();
  ADlg.DlgBrowse.OnDialogCreated = [ANr](TBrowserDialog &ADialog) {
    auto *B = qobject_cast<TBrowse *>(&ADialog);
    QTimer::singleShot(0, B, [B, ANr] {
      QAbstractItemModel *M = B->gridData->model();
      for (int r = 0; r < M->rowCount(); ++r)
        if (M->index(r, 0).data().toString() == ANr)
          B->gridData->setCurrentIndex(M->index(r, 0));
      B->btnOK->click();
    });
  };
  ADlg.btnHinzufuegen->click();
}

} // namespace

class OfferteDatenbank : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    RegisterBrowserDialog<TBrowse>();
    TOfferteWindowUserInterface::OpenDatabaseDialogHook() = nullptr;
  }

  void importExportAndFunctions()
  {
    const QString Folder = TraloTest::SandboxFolder(kFolder);
    const QString Db = NewDatabase(Folder + QStringLiteral("/Kalk.qldb"));
    QVERIFY(!Db.isEmpty());
    TbfwSQLiteDataModule SourceData, TargetData;
    const QString Source = DatabaseTest::OpenCalcDatabaseCopy(SourceData, kFolder, QStringLiteral("quelle.qldb"));
    const QString Target = DatabaseTest::OpenCalcDatabaseCopy(TargetData, kFolder, QStringLiteral("ziel.qldb"));
    QVERIFY(!Source.isEmpty() && !Target.isEmpty());
    SourceData.Disconnect();
    TargetData.Disconnect();
    QCOMPARE(SQLiteTest::LoadFixtures(Source, {QStringLiteral("calc-full.sql")}), QString());

    TbfwRecordingMessageHandler Messages;
    SetArguments({Db});
    auto *W = new TChldOfferteUH;
    W->show();
    TOfferteController &C = W->Controller();
    QTRY_COMPARE_WITH_TIMEOUT(C.OpenState(), osDB, 20000);
    for (const char *Name : {"mbDatenbankImportieren", "mbDatenbankExportieren", "mbDatenbankFunktionen"})
      QVERIFY2(W->Action(QString::fromLatin1(Name))->isEnabled(), Name);

    // Import: from the other file into the open one; the page is shown again.
    QSignalSpy Refreshed(&C, &TOfferteController::PageRefresh);
    QString Title;
    QVERIFY(RunWithDialog<TDlgImportExport>(W, QStringLiteral("mbDatenbankImportieren"), [&](TDlgImportExport &D) {
      Title = D.windowTitle();
      Choose(D, Source, QStringLiteral("240501-10"));
      Messages.AddAnswer(mrYes);
      D.btnOK->click();
    }));
    QCOMPARE(Title, QStringLiteral("Importieren"));
    QVERIFY(!Refreshed.isEmpty());
    QCOMPARE(Sqlite3Value(Db, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag;")), QStringLiteral("240501-10"));

    // Export: from the open file into a third one.
    QVERIFY(RunWithDialog<TDlgImportExport>(W, QStringLiteral("mbDatenbankExportieren"), [&](TDlgImportExport &D) {
      Title = D.windowTitle();
      Choose(D, Target, QStringLiteral("240501-10"));
      Messages.AddAnswer(mrYes);
      D.btnOK->click();
    }));
    QCOMPARE(Title, QStringLiteral("Exportieren"));
    QCOMPARE(Sqlite3Value(Target, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag;")),
             QStringLiteral("240501-10"));

    // Functions: the window lets go of the file, the dialog holds it.
    QString Shown;
    bool ClosedMeanwhile = false;
    QVERIFY(RunWithDialog<TbfwAccuracerDatabaseFunctions>(
        W, QStringLiteral("mbDatenbankFunktionen"), [&](TbfwAccuracerDatabaseFunctions &D) {
          Shown = D.eDB->text();
          ClosedMeanwhile = C.OpenState() == osClosed && !C.DataModule();
          D.SelectFunction(SQLiteDatabaseFunctions::dfBackup);
          D.btnAction->click();
        }));
    QCOMPARE(Shown, Db);
    QVERIFY(ClosedMeanwhile);
    QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Die Datenbank wurde erfolgreich gesichert."));
    QVERIFY(QFileInfo::exists(Db + QLatin1Char('x')));
    // The database is not opened again.
    QCOMPARE(C.OpenState(), osClosed);
    QVERIFY(!W->Action(QStringLiteral("mbDatenbankFunktionen"))->isEnabled());

    QPointer<TChldOfferteUH> Gone(W);
    W->close();
    QTRY_VERIFY(Gone.isNull());
  }

  // The functions dialog asks for a protected file's password as the
  // window does when it opens the file.
  void functionsAskForThePassword()
  {
    const QString Db = NewDatabase(TraloTest::SandboxFolder(kFolder) + QStringLiteral("/Geschuetzt.qldb"));
    QVERIFY(!Db.isEmpty());
    {
      TbfwSQLiteDataModule Protect;
      Protect.SetDatabaseStructure(dsTraloCalculation);
      TbfwDBConnectionString C;
      C.SetProvider(cspACRFile);
      C.SetFilename(Db);
      QVERIFY(Protect.Connect(C.SaveToString(false)));
      QVERIFY(Protect.RunCommand(QStringLiteral("INSERT INTO tRegistry (regType, regString, regCategory, regKey) "
                                                "VALUES (1, ?, 6, 1)"),
                                 {EncipherDatabasePassword(QStringLiteral("geheim"))}));
    }
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrOk, QStringLiteral("geheim"));
    SetArguments({Db});
    auto *W = new TChldOfferteUH;
    W->show();
    TOfferteController &C = W->Controller();
    QTRY_COMPARE_WITH_TIMEOUT(C.OpenState(), osDB, 20000);
    QCOMPARE(Messages.Questions.size(), 1);
    // A wrong password: the dialog does not open the file.
    Messages.AddAnswer(mrOk, QStringLiteral("falsch"));
    Messages.AddAnswer(mrOk);
    W->Action(QStringLiteral("mbDatenbankFunktionen"))->trigger();
    QCOMPARE(Messages.Questions.size(), 3);
    QVERIFY(Messages.Questions[1].IsSecret());
    QVERIFY(Messages.Questions[2].Content.startsWith(
        QStringLiteral("Die Datenbank kann nicht für Datenbankfunktionen geöffnet werden. ")));
    QVERIFY(!Messages.Questions[2].Content.contains(QStringLiteral("falsch")));
    QCOMPARE(C.OpenState(), osClosed);

    QPointer<TChldOfferteUH> Gone(W);
    W->close();
    QTRY_VERIFY(Gone.isNull());
  }
};

TRALO_TEST(OfferteDatenbank)
#include "tst_OfferteDatenbank.moc"
