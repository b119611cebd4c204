// The person dialog's rules without a window, on a database made by the
// data module and judged by sqlite3; questions answered by a script.
#include "TraloTest.h"

#include "calculation/uPersonPresenter.h"
#include "database/uBasePersonBL.h"
#include "framework/ubfwMessages.h"
#include "tests/database/CalcDatabaseFixture.h"

namespace {

// Subfolder handed to OpenCalcDatabaseCopy. Each test opens its own copy of the database there, so
// the writes of one test never reach the next.
const QString kFolder = QStringLiteral("personpresenter");

// Reads the file with the sqlite3 script runner, outside FData's connection, so a check sees only
// what was really written. As the expected strings show, columns come back joined by "|" and
// result rows by newlines.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

} // namespace

// Each slot starts in init on a fresh database copy and ends in cleanup by disconnecting. The
// static rules (Caption, StaffVisible, AddressVisible) are called without touching the database.
class PersonPresenter : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  // Path of this test's copy. It is empty when opening failed, which init reports with the data
  // module's last error.
  QString FFile;

  // A customer being inserted, with its logic, as the main window opens it.
  struct TCustomer
  {
    std::unique_ptr<TDataSet> Q;
    // Declared after Q, so it is destroyed first and never outlives the dataset it works on.
    std::unique_ptr<TBLPerson> BL;
  };
  // Leaves the row in insert state, unposted and without a key. The name is set only when one is
  // given, so an empty name leaves the new record untouched.
  TCustomer NewCustomer(const QString &AName)
  {
    TCustomer C;
    C.Q = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson"));
    // The logic is attached before Append, so it sees the insert from its start.
    C.BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, C.Q.get());
    C.Q->Append();
    if (!AName.isEmpty())
      C.Q->FieldByName(QStringLiteral("Name")).SetAsString(AName);
    return C;
  }
  // The nested dialog: names the contact and closes with OK.
  static int NameContact(TDataSet &AContact, const QString &AName)
  {
    // Posting stores the contact. The key read afterwards is what the callback hands back to
    // EditContact, which links that person to the firm.
    AContact.FieldByName(QStringLiteral("Name")).SetAsString(AName);
    AContact.Post();
    return AContact.FieldByName(QStringLiteral("PersonID")).AsInteger();
  }

private Q_SLOTS:
  void init()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("presenter.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
  }
  // Disconnecting lets the next init replace the file with a fresh copy.
  void cleanup() { FData.Disconnect(); }

  // firma 0 is a person in its own right; a non-zero firma is a contact of that firm. rows tells
  // whether a record already exists, which picks "bearbeiten" over "erfassen".
  void Caption_data()
  {
    QTest::addColumn<int>("firma");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QString>("caption");
    QTest::newRow("new customer") << 0 << false << QStringLiteral("Kunde erfassen");
    QTest::newRow("customer") << 0 << true << QStringLiteral("Kunde bearbeiten");
    QTest::newRow("new contact") << 5 << false << QStringLiteral("Ansprechperson erfassen");
    QTest::newRow("contact") << 5 << true << QStringLiteral("Ansprechperson bearbeiten");
  }
  void Caption()
  {
    QFETCH(int, firma);
    QFETCH(bool, rows);
    QFETCH(QString, caption);
    QCOMPARE(TPersonPresenter::Caption(firma, rows), caption);
  }

  // Staff shows only for a firm: firma 0 with salutation code 0 chosen. Salutation 1, no
  // salutation or a contact hides it. The address part depends on firma alone.
  void Layout_data()
  {
    QTest::addColumn<int>("firma");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("geschlecht");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<bool>("address");
    QTest::newRow("firm") << 0 << true << 0 << true << true;
    QTest::newRow("Herr") << 0 << true << 1 << false << true;
    QTest::newRow("no salutation") << 0 << false << 0 << false << true;
    QTest::newRow("contact with firm salutation") << 7 << true << 0 << false << false;
  }
  void Layout()
  {
    QFETCH(int, firma);
    QFETCH(bool, chosen);
    QFETCH(int, geschlecht);
    QFETCH(bool, staff);
    QFETCH(bool, address);
    QCOMPARE(TPersonPresenter::StaffVisible(firma, chosen, geschlecht), staff);
    QCOMPARE(TPersonPresenter::AddressVisible(firma), address);
  }

  // A new customer still being inserted has no staff; "Hinzufügen" posts it
  // first, the contact gets linked once, and the list shows it.
  void AddContactToNewCustomer()
  {
    TCustomer C = NewCustomer(QStringLiteral("Firma AG"));
    TPersonPresenter P(FData, 0);
    // The unposted customer has no key yet, so the staff query is limited to "in (-1)" and lists
    // nobody.
    QVERIFY(P.StaffSQL(*C.Q).endsWith(QLatin1String("in (-1)")));
    int FirmaSeen = 0;
    // Id 0 asks for a new contact. The callback gets the contact dataset and the firm's key and
    // returns the contact's key.
    QVERIFY(P.EditContact(*C.Q, 0, [&](TDataSet &AContact, int AFirma) {
      FirmaSeen = AFirma;
      return NameContact(AContact, QStringLiteral("Muster"));
    }));
    const int Firma = C.Q->FieldByName(QStringLiteral("PersonID")).AsInteger();
    // The firm key the dialog saw equals the customer's stored key, so the customer was posted
    // before the dialog opened, and it is left in browse state.
    QCOMPARE(FirmaSeen, Firma);
    QCOMPARE(C.Q->State(), dsBrowse);
    // One relation row: the contact as FkPerson1, the firm as FkPerson2, plus the kind, address
    // type and standard address written for a new contact.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT p.Name, b.FkArt, p.FkAdresstyp, p.FkStandardAdresse FROM tBeziehung b "
                                           "JOIN tPerson p ON p.PersonID = b.FkPerson1 WHERE b.FkPerson2 = %1;")
                                .arg(Firma)),
             QStringLiteral("Muster|-1|2|-1"));
    auto Staff = P.LoadStaff(*C.Q);
    QCOMPARE(Staff->RecordCount(), 1);
    QCOMPARE(Staff->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Muster"));

    // "Bearbeiten" on that contact: the same row, no second link.
    const int Contact = Staff->FieldByName(QStringLiteral("PersonID")).AsInteger();
    // An existing contact arrives unedited, so the callback has to call Edit before changing the
    // name.
    QVERIFY(P.EditContact(*C.Q, Contact, [&](TDataSet &AContact, int) {
      AContact.Edit();
      return NameContact(AContact, QStringLiteral("Muster-Meier"));
    }));
    // Still one relation row, so editing a linked contact does not link it a second time.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tBeziehung; SELECT Name FROM tPerson WHERE PersonID = %1;")
                                .arg(Contact)),
             QStringLiteral("1\nMuster-Meier"));
  }

  void CancelledContactIsNotLinked()
  {
    TCustomer C = NewCustomer(QStringLiteral("Firma AG"));
    TPersonPresenter P(FData, 0);
    // Cancelling and returning -1 still counts as a finished dialog, yet nothing is linked.
    QVERIFY(P.EditContact(*C.Q, 0, [](TDataSet &AContact, int) {
      AContact.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Weg"));
      AContact.Cancel();
      return -1;
    }));
    // The copy starts with two persons (see UntouchedCustomerGetsNoContact). 3 is those two plus
    // the posted customer, so the cancelled contact was not stored.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tBeziehung; SELECT count(*) FROM tPerson;")),
             QStringLiteral("0\n3"));
  }

  // An untouched new customer is discarded by its logic: nothing to link to.
  void UntouchedCustomerGetsNoContact()
  {
    TCustomer C = NewCustomer(QString());
    TPersonPresenter P(FData, 0);
    bool Asked = false;
    // With nothing entered the customer is not stored, so EditContact returns false without
    // calling the dialog.
    QVERIFY(!P.EditContact(*C.Q, 0, [&](TDataSet &, int) {
      Asked = true;
      return -1;
    }));
    QVERIFY(!Asked);
    // Two persons, as in the fresh copy, and no relation: the empty customer was not stored.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tPerson; SELECT count(*) FROM tBeziehung;")),
             QStringLiteral("2\n0"));
  }

  // answer is the reply to the confirmation. usedBySite makes a site row in tObjekt reference the
  // contact as FkSachbearbeiter, which blocks the removal.
  void RemoveContact_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("usedBySite");
    QTest::addColumn<bool>("removed");
    QTest::newRow("no") << mrNo << false << false;
    QTest::newRow("yes") << mrYes << false << true;
    QTest::newRow("yes, but a site uses it") << mrYes << true << false;
  }
  void RemoveContact()
  {
    QFETCH(int, answer);
    QFETCH(bool, usedBySite);
    QFETCH(bool, removed);
    TCustomer C = NewCustomer(QStringLiteral("Firma AG"));
    TPersonPresenter P(FData, 0);
    int Contact = 0;
    QVERIFY(P.EditContact(*C.Q, 0, [&](TDataSet &AContact, int) {
      // The assignment keeps the key for the site insert while still returning it to the
      // presenter.
      return Contact = NameContact(AContact, QStringLiteral("Muster"));
    }));
    if (usedBySite)
      QVERIFY(FData.RunCommand(
          QStringLiteral("INSERT INTO tObjekt (FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
                         "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) VALUES (0, 1, 1, 1, ?, 0, 0, 0, 0)"),
          {Contact}));
    // Questions raised by RemoveContact are recorded here and answered with the queued answer
    // instead of showing a dialog.
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(answer);
    QCOMPARE(P.RemoveContact(Contact), removed);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?"));
    QCOMPARE(Messages.Questions[0].DlgType, mtConfirmation);
    QCOMPARE(Messages.Questions[0].DefaultResult, mrNo); // Return keeps the contact
    if (usedBySite) {
      // Yes was given, yet the delete is refused, and a second message reports this.
      QCOMPARE(Messages.Questions.size(), 2);
      QCOMPARE(Messages.Questions[1].Content, QStringLiteral("Der Eintrag kann nicht gelöscht werden."));
    } else {
      QCOMPARE(Messages.Questions.size(), 1);
    }
    // Removal deletes the person and its relation together; otherwise both stay.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tPerson WHERE PersonID = %1; "
                                           "SELECT count(*) FROM tBeziehung;")
                                .arg(Contact)),
             removed ? QStringLiteral("0\n0") : QStringLiteral("1\n1"));
  }
};

TRALO_TEST(PersonPresenter)
#include "tst_PersonPresenter.moc"
