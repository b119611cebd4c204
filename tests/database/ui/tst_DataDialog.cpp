// The record dialog base over a real SQLite query: a new record on an
// empty table, OK posts, Cancel undoes, a refused post or a failed
// validation keeps the dialog open.
#include "database/ui/ubfwDataDialog.h"
#include "framework/ubfwMessages.h"
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

// Tests TbfwDataDialog::Execute against a TSQLiteQuery on a fresh database file per test. TDlgTest
// overrides Validate to count its calls and return a settable answer. Script queues a zero-delay
// timer that first runs an optional setup on the dataset, then clicks buttons while the dialog
// stays visible, logging visibility after each click. Each test then checks the query state, the
// record count and the table through FDB directly. Together they show that OK validates and posts,
// Cancel undoes an insert or edit, and a post refused by the foreign key keeps the dialog open
// with the record still being inserted.
class TDlgTest : public TbfwDataDialog
{
public:
  // The answer Validate gives; a test sets it to false to refuse OK.
  bool Valid = true;
  // Counts Validate calls, so a test can show that OK validated exactly once.
  int Validations = 0;
  bool Validate() override
  {
    ++Validations;
    return Valid;
  }
};

// Clicks the buttons in turn once the dialog is up; records whether the
// dialog was still open after each click.
void Script(TbfwDataDialog &ADialog, const QList<QPushButton *> &AButtons, QList<bool> &AStillOpen,
            const std::function<void()> &ABefore = {})
{
  // AStillOpen is captured by reference and must outlive Execute, which it does because Execute
  // blocks. The loop stops once the dialog hides, so buttons after a closing click are never
  // pressed.
  QTimer::singleShot(0, &ADialog, [&ADialog, AButtons, &AStillOpen, ABefore] {
    if (ABefore)
      ABefore();
    for (QPushButton *B : AButtons) {
      if (!ADialog.isVisible())
        break;
      B->click();
      AStillOpen << ADialog.isVisible();
    }
  });
}

} // namespace

class DataDialog : public QObject
{
  Q_OBJECT

  QString FFile;
  TSQLiteConnection FDB;

private Q_SLOTS:
  void init()
  {
    // Each test gets a new file. FDB is closed before the file is removed so no open connection
    // still refers to it.
    const QString Dir = TraloTest::SandboxDir() + QStringLiteral("/datadialog");
    QDir().mkpath(Dir);
    FFile = Dir + QStringLiteral("/dialog.db");
    FDB.Close();
    QFile::remove(FFile);
    QVERIFY(FDB.Open(FFile, sofCreate));
    // Only group 1 ('A') exists. Setting FkGruppe to 99 later breaks the REFERENCES rule, and the
    // test expects SQLite's foreign key error for it.
    QVERIFY(FDB.Execute(QStringLiteral(
        "CREATE TABLE tGruppe (GruppeID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50) COLLATE NOCASE);"
        "CREATE TABLE tPos (PosID INTEGER PRIMARY KEY AUTOINCREMENT, FkGruppe INTEGER NOT NULL "
        "REFERENCES tGruppe (GruppeID), Text VARCHAR(50) COLLATE NOCASE);"
        "INSERT INTO tGruppe (Name) VALUES ('A');")));
  }

  void cleanup() { FDB.Close(); }

  void EmptyTableGetsNewRecordCancelRemovesIt()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tPos"));
    Q.Open();
    TDlgTest Dlg;
    QList<bool> Open;
    TDataSetState Seen = dsInactive;
    // The state is read at the start of the script. dsInsert shows the dialog appended a record
    // because the table was empty.
    Script(Dlg, {Dlg.btnAbbrechen}, Open, [&] { Seen = Q.State(); });
    QVERIFY(!Dlg.Execute(&Q));
    QCOMPARE(Seen, dsInsert);
    // After Cancel, the query is back in browse mode and the appended record is gone, both in the
    // dataset and in the file.
    QCOMPARE(Q.State(), dsBrowse);
    QCOMPARE(Q.RecordCount(), 0);
    QCOMPARE(FDB.QueryValue(QStringLiteral("SELECT count(*) FROM tPos")).toInt(), 0);
  }

  void OkPosts()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tPos"));
    Q.Open();
    TDlgTest Dlg;
    QList<bool> Open;
    // Fills the appended record before OK, with a valid group so the post succeeds.
    Script(Dlg, {Dlg.btnOK}, Open, [&] {
      Q.FieldByName(QStringLiteral("FkGruppe")).SetAsInteger(1);
      Q.FieldByName(QStringLiteral("Text")).SetAsString(QStringLiteral("Büro"));
    });
    QVERIFY(Dlg.Execute(&Q));
    // {false}: the single OK click closed the dialog.
    QCOMPARE(Open, QList<bool>{false});
    QCOMPARE(Dlg.Validations, 1);
    // PosID is read back from the posted record to find the row.
    QCOMPARE(FDB.QueryValue(QStringLiteral("SELECT Text FROM tPos WHERE PosID = ?"),
                            {Q.FieldByName(QStringLiteral("PosID")).AsInteger()})
                 .toString(),
             QStringLiteral("Büro"));
  }

  void RefusedPostKeepsDialogOpen()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tPos"));
    Q.Open();
    TbfwRecordingMessageHandler Messages;
    TDlgTest Dlg;
    QList<bool> Open;
    TDataSetState StateAfterOK = dsInactive;
    Script(Dlg, {Dlg.btnOK, Dlg.btnAbbrechen}, Open, [&] {
      Q.FieldByName(QStringLiteral("FkGruppe")).SetAsInteger(99);
      // Connected once the dialog is up, so it runs after the failed post. It records that the
      // query is still inserting.
      QObject::connect(Dlg.btnOK, &QPushButton::clicked, &Dlg, [&] { StateAfterOK = Q.State(); });
    });
    QVERIFY(!Dlg.Execute(&Q));
    QCOMPARE(Open, (QList<bool>{true, false}));
    QCOMPARE(StateAfterOK, dsInsert);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].DlgType, mtError);
    QVERIFY2(Messages.Questions[0].Describe().contains(QLatin1String("FOREIGN KEY constraint failed")),
             qPrintable(Messages.Questions[0].Describe()));
    // The Cancel after the refusal discards the insert, so nothing reaches the table.
    QCOMPARE(Q.RecordCount(), 0);
    QCOMPARE(FDB.QueryValue(QStringLiteral("SELECT count(*) FROM tPos")).toInt(), 0);
  }

  void FailedValidationPreventsPost()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tGruppe"));
    Q.Open();
    TDlgTest Dlg;
    Dlg.Valid = false;
    QList<bool> Open;
    Script(Dlg, {Dlg.btnOK, Dlg.btnAbbrechen}, Open, [&] {
      // Puts the one existing row 'A' into edit mode and changes it. Validate answers false, so OK
      // must not post.
      Q.Edit();
      Q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("B"));
    });
    QVERIFY(!Dlg.Execute(&Q));
    // OK left the dialog open and Cancel closed it. The name is back to 'A' in both the dataset
    // and the file.
    QCOMPARE(Open, (QList<bool>{true, false}));
    QCOMPARE(Q.State(), dsBrowse);
    QCOMPARE(Q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("A"));
    QCOMPARE(FDB.QueryValue(QStringLiteral("SELECT Name FROM tGruppe")).toString(), QStringLiteral("A"));
  }
};

TRALO_TEST(DataDialog)
#include "tst_DataDialog.moc"
