// The person dialog and the page "Benutzer & Firma" offscreen, on a
// database made by the data module and judged by sqlite3.
#include "TraloTest.h"

#include "calculation/ui/uDlgPerson.h"
#include "calculation/ui/uOptionsCompanyUsers.h"
#include "database/uBasePersonBL.h"
#include "framework/ubfwApplication.h"
#include "framework/ui/ubcxControls.h"
#include "platform/data/dataItemModel.h"
#include "tests/database/CalcDatabaseFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// Folder name given to DatabaseTest::OpenCalcDatabaseCopy together with the file name
// "dialog.qldb"; each test in init gets the copy it works on.
const QString kFolder = QStringLiteral("persondialog");

// Runs ASQL through SQLiteTest::Sqlite3Script on the database file, so results are read outside
// the data module; as the expected strings show, rows come back separated by newlines and columns
// by '|'.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// Runs AAct once the next modal dialog is up.
void WhenModal(const std::function<void(TDlgPerson &)> &AAct)
{
  // The zero-delay timer only runs once control is back in an event loop, so queuing it right
  // before a blocking Execute or button click lets AAct act on the dialog that call opens; nested
  // calls inside an action work the same way.
  QTimer::singleShot(0, [AAct] {
    auto *Dlg = qobject_cast<TDlgPerson *>(QApplication::activeModalWidget());
    // On failure QVERIFY returns from this lambda only, so AAct is not called.
    QVERIFY(Dlg);
    AAct(*Dlg);
  });
}

// As the user types (insert, unlike setText, counts as an edit).
void Type(QLineEdit *AEdit, const QString &AText)
{
  // Selecting everything first makes insert replace the whole text, e.g. typing "AB" over "Hans
  // Muster" leaves "AB".
  AEdit->selectAll();
  AEdit->insert(AText);
}

// setCurrentIndex alone does not emit activated, which Qt sends only on a user choice, so the
// signal is emitted by hand to run the dialog's reaction to picking a salutation; the item must
// exist or the check fails.
void ChooseAnrede(TDlgPerson &ADlg, const QString &AText)
{
  const int i = ADlg.coAnrede->findText(AText);
  QVERIFY(i >= 0);
  ADlg.coAnrede->setCurrentIndex(i);
  Q_EMIT ADlg.coAnrede->activated(i);
}

} // namespace

// Tests the person dialog and the company options page against a copy of the calculation database,
// with results checked through sqlite3 on the file.
class PersonDialog : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  // Path of the database copy made in init, read by Sqlite3 independently of FData.
  QString FFile;

  // BL is declared after Q, so it is destroyed first, while the dataset it was given as a raw
  // pointer still exists.
  struct TCustomer
  {
    std::unique_ptr<TDataSet> Q;
    std::unique_ptr<TBLPerson> BL;
  };
  // Builds a dataset for ASQL and a TBLPerson on it; the pair is returned together so both live as
  // long as the caller's variable.
  TCustomer Customer(const QString &ASQL)
  {
    TCustomer C;
    C.Q = FData.CreateQuery(ASQL);
    C.BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, C.Q.get());
    return C;
  }

private Q_SLOTS:
  void init()
  {
    // OpenCalcDatabaseCopy returns an empty path on failure, and the data module's last error then
    // tells why.
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("dialog.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
  }
  void cleanup()
  {
    // The company page tests set FData as the current data module, so it is cleared before the
    // connection closes.
    bfwSetCurrentDataModule(nullptr);
    FData.Disconnect();
  }

  // "Firma" shows the staff list, "Herr" hides it at once; a new customer
  // lists no staff; "Hinzufügen" posts the customer, a cancelled contact
  // leaves no link, an accepted one exactly one.
  void NewFirmWithContacts()
  {
    // No person has ID -1, so the dataset starts empty and the dialog works on a new customer.
    TCustomer C = Customer(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = -1"));
    TDlgPerson Dlg(FData);
    QString Caption, NestedCaption;
    QList<bool> StaffShown;
    int StaffBefore = -1, StaffAfterCancel = -1, StaffAfterOK = -1;
    QPoint NestedOffset;
    // Every check inside runs while the dialog is modal; values are stored in locals and compared
    // only after Execute returns.
    WhenModal([&](TDlgPerson &D) {
      Caption = D.windowTitle();
      QVERIFY(D.btnMAAdd->text().contains(QLatin1Char('&')));
      StaffShown << D.gbMitarbeiter->isVisible();
      ChooseAnrede(D, QStringLiteral("Firma"));
      StaffShown << D.gbMitarbeiter->isVisible();
      ChooseAnrede(D, QStringLiteral("Herr"));
      StaffShown << D.gbMitarbeiter->isVisible();
      ChooseAnrede(D, QStringLiteral("Firma"));
      StaffShown << D.gbMitarbeiter->isVisible();
      // The staff list of an unsaved customer is expected to be empty.
      StaffBefore = D.StaffDataset()->RecordCount();
      Type(D.eName, QStringLiteral("Reinigung AG"));

      // Queued before btnMAAdd is clicked, which opens a nested TDlgPerson for the contact; this
      // one is cancelled.
      WhenModal([](TDlgPerson &N) {
        Type(N.eName, QStringLiteral("Weg"));
        N.btnAbbrechen->click();
      });
      // The click returns only after the nested dialog closes, so the count read next reflects its
      // outcome.
      D.btnMAAdd->click();
      StaffAfterCancel = D.StaffDataset()->RecordCount();

      WhenModal([&](TDlgPerson &N) {
        NestedCaption = N.windowTitle();
        // The contact dialog is expected 30 pixels right and below the customer dialog.
        NestedOffset = N.geometry().topLeft() - D.geometry().topLeft();
        QVERIFY(!N.gbAdresse->isVisible());
        QVERIFY(!N.gbMitarbeiter->isVisible());
        Type(N.eName, QStringLiteral("Muster"));
        Type(N.eVorname, QStringLiteral("Hans"));
        N.btnOK->click();
      });
      D.btnMAAdd->click();
      StaffAfterOK = D.StaffDataset()->RecordCount();
      D.btnOK->click();
    });
    // Execute returns true when the dialog is closed with OK.
    QVERIFY(Dlg.Execute(C.Q.get(), 0));
    QCOMPARE(Caption, QStringLiteral("Kunde erfassen"));
    QCOMPARE(NestedCaption, QStringLiteral("Ansprechperson erfassen"));
    QCOMPARE(NestedOffset, QPoint(30, 30));
    QCOMPARE(StaffShown, (QList<bool>{false, true, false, true}));
    QCOMPARE(StaffBefore, 0);
    QCOMPARE(StaffAfterCancel, 0);
    QCOMPARE(StaffAfterOK, 1);
    // The copied database holds persons 1 and 2, so the new customer becomes 3.
    QCOMPARE(Dlg.PersonID(), 3);
    // One link is expected, from the contact to firm 3 with FkArt -1.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 3; "
                                           "SELECT p.Vorname || ' ' || p.Name || '|' || b.FkArt FROM tBeziehung b "
                                           "JOIN tPerson p ON p.PersonID = b.FkPerson1 WHERE b.FkPerson2 = 3; "
                                           "SELECT count(*) FROM tBeziehung;")),
             QStringLiteral("Reinigung AG\nHans Muster|-1\n1"));

    // The firm's contacts for a pick list, appended to what is there.
    TbcxDBComboBox Combo;
    // The "(keine)" item at index 0 shows that the fill appends rather than clears; the call
    // returns the number of contacts added, and person 2, which has none, adds nothing.
    Combo.AddItem(0, QStringLiteral("(keine)"), 0);
    QCOMPARE(TDlgPerson::FillAnsprechpersonCombo(FData, 3, &Combo), 1);
    QCOMPARE(Combo.count(), 2);
    QCOMPARE(Combo.itemText(1), QStringLiteral("Herr Muster Hans"));
    QCOMPARE(TDlgPerson::FillAnsprechpersonCombo(FData, 2, &Combo), 0);
    QCOMPARE(Combo.count(), 2);
  }

  // "Entfernen" of a contact a site uses is refused and the link stays.
  void RemoveRefusedForContactOfASite()
  {
    // Firm 10 with contact 11, linked with FkArt -1, and a site that names 10 as FkVerwaltung and
    // 11 as FkVerwalter, the use that blocks removal.
    QVERIFY(FData.RunCommand(QStringLiteral(
        "INSERT INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, LogLocked, FkStandardAdresse, LogVersion, "
        "HoralisID) VALUES (10, 3, 1, 'Firma AG', 0, 0, 1, 10), (11, 1, 1, 'Muster', 0, -1, 1, 11);"
        "INSERT INTO tBeziehung (FkPerson1, FkPerson2, FkArt) VALUES (11, 10, -1);"
        "INSERT INTO tObjekt (FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, KeinKundenDok, "
        "LogLocked, ProgRevMajor, ProgRevMinor) VALUES (0, 1, 10, 11, 1, 0, 0, 0, 0)")));
    TCustomer C = Customer(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 10"));
    TDlgPerson Dlg(FData);
    TbfwRecordingMessageHandler Messages;
    // Answers are consumed in order: Yes to the removal question, OK to the refusal message that
    // follows.
    Messages.AddAnswer(mrYes);
    Messages.AddAnswer(mrOk);
    bool Visible = false;
    int Staff = -1;
    WhenModal([&](TDlgPerson &D) {
      Visible = D.gbMitarbeiter->isVisible();
      // Selects the only contact so btnMADel acts on it.
      D.gridMA->setCurrentIndex(D.gridMA->model()->index(0, 1));
      D.btnMADel->click();
      Staff = D.StaffDataset()->RecordCount();
      D.btnAbbrechen->click();
    });
    // Closed with Abbrechen, so Execute returns false.
    QVERIFY(!Dlg.Execute(C.Q.get(), 0));
    QVERIFY(Visible);
    QCOMPARE(Staff, 1);
    QCOMPARE(Messages.Questions.size(), 2);
    QCOMPARE(Messages.Questions[1].Content, QStringLiteral("Der Eintrag kann nicht gelöscht werden."));
    // Persons 1 and 2 of the copy plus 10 and 11 make four; the link is kept.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tBeziehung; SELECT count(*) FROM tPerson;")),
             QStringLiteral("1\n4"));
  }

  // The page shows the company without the staff line of its template and
  // keeps the three user values in the per-user options.
  void CompanyPage()
  {
    QVERIFY(FData.RunCommand(QStringLiteral(
        "UPDATE tPerson SET Name = 'Tralo Reinigung AG', Adresse = 'Seestrasse 1', PLZOrt = '8800 Thalwil' "
        "WHERE PersonID = 1")));
    // The page reads the company through the current data module.
    bfwSetCurrentDataModule(&FData);
    auto *Page = new TfraOptionsCompanyUsers();
    // Owning the page through a pointer lets it be destroyed before a second page is built, so
    // that page must read the values back from the options.
    std::unique_ptr<TfraOptionsCompanyUsers> Owner(Page);
    // Option (5, 1) holds the user name and is preset so Load has something to show.
    bfwApplication().Options().RegistryCurrent()->GetOption(5, 1)->SetAsString(QStringLiteral("Hans Muster"));
    Page->Load();
    QCOMPARE(Page->mCompany->toPlainText(), QStringLiteral("Tralo Reinigung AG\nSeestrasse 1\n8800 Thalwil"));
    QCOMPARE(Page->eUserName->text(), QStringLiteral("Hans Muster"));
    Type(Page->eUserName, QStringLiteral("Anna Beispiel"));
    Type(Page->eUserInitial, QStringLiteral("AB"));
    Type(Page->eUserSection, QStringLiteral("Offerten"));
    // Save returns 0 here, and the three values typed land in options (5, 1), (5, 2) and (5, 3).
    QCOMPARE(Page->Save(), 0);
    TbfwOptionValues *Options = bfwApplication().Options().RegistryCurrent();
    QCOMPARE(Options->GetOption(5, 1)->AsString(), QStringLiteral("Anna Beispiel"));
    QCOMPARE(Options->GetOption(5, 2)->AsString(), QStringLiteral("AB"));
    QCOMPARE(Options->GetOption(5, 3)->AsString(), QStringLiteral("Offerten"));
    Owner.reset();

    // A fresh page reads them back.
    TfraOptionsCompanyUsers Again;
    Again.Load();
    QCOMPARE(Again.eUserInitial->text(), QStringLiteral("AB"));
    QCOMPARE(Again.eUserSection->text(), QStringLiteral("Offerten"));

    // "Bearbeiten": the company in the person dialog; OK shows the change.
    WhenModal([](TDlgPerson &D) {
      // ePLZ carries the whole "PLZOrt" value, postcode and place together.
      Type(D.ePLZ, QStringLiteral("8000 Zürich"));
      D.btnOK->click();
    });
    // The click opens the person dialog for the company and returns after OK, after which the
    // page's memo already shows the new place.
    Again.btnCompanyEdit->click();
    QCOMPARE(Again.mCompany->toPlainText(), QStringLiteral("Tralo Reinigung AG\nSeestrasse 1\n8000 Zürich"));
  }

  // Without its own company row, "Bearbeiten" makes it as PersonID 1.
  void CompanyPageCreatesRowOne()
  {
    // A DELETE prints nothing, so an empty result means sqlite3 ran it without error.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("DELETE FROM tPerson WHERE PersonID = 1;")), QString());
    bfwSetCurrentDataModule(&FData);
    TfraOptionsCompanyUsers Page;
    Page.Load();
    QCOMPARE(Page.mCompany->toPlainText(), QString());
    WhenModal([](TDlgPerson &D) {
      Type(D.eName, QStringLiteral("Eigene Firma"));
      D.btnOK->click();
    });
    Page.btnCompanyEdit->click();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT PersonID, Name FROM tPerson ORDER BY PersonID;")),
             QStringLiteral("1|Eigene Firma\n2|Musterkunde"));
    // The saved person has only a name, so the memo shows the salutation a new person starts with,
    // then the name.
    QCOMPARE(Page.mCompany->toPlainText(), QStringLiteral("Herr\nEigene Firma")); // the defaults of a new person
  }
};

TRALO_TEST(PersonDialog)
#include "tst_PersonDialog.moc"
