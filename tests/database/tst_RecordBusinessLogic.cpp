// Record logic on a calculation database made by the data module, judged
// by the sqlite3 command: untouched records are not stored, defaults and
// the change log, contract numbers, guarded deletes in their own
// transaction level, links between persons, processing options. And on the
// in-memory table: several logic objects on one dataset, the field sync and
// copying a record.
#include "CalcDatabaseFixture.h"
#include "database/uBasePersonBL.h"
#include "database/uObjektBL.h"
#include "database/uObjektVertragBL.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "platform/data/dataMemTable.h"

namespace {

// Name of the sandbox subfolder that receives each test's copy of the calculation database.
const QString kFolder = QStringLiteral("recordlogic");

QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// 5 March 2010, 14:37.
TDateTime Stamp(int AMinute = 37, int AHour = 14) { return EncodeDate(2010, 3, 5) + EncodeTime(AHour, AMinute, 0, 0); }

// Counts what the logic is asked to do.
class TCountingLogic : public TBaseRecordBusinessLogic
{
public:
  using TBaseRecordBusinessLogic::TBaseRecordBusinessLogic;
  // Each counter counts calls of one hook: FillDefaults, DoFieldChange, DoAfterOpen and
  // Initialize.
  int Defaults = 0, FieldChanges = 0, Opens = 0, Initialized = 0;

protected:
  // Initialize runs once when the logic is created; the tests check Initialized == 1 right after
  // Create.
  void Initialize() override { ++Initialized; }
  void FillDefaults() override
  {
    ++Defaults;
    // Setting Status to 7 makes the defaults visible in the appended record. These writes do not
    // count as a user change.
    Dataset()->FieldByName(QStringLiteral("Status")).SetAsInteger(7);
  }
  void DoFieldChange(TField &AField) override
  {
    ++FieldChanges;
    // Forwards to the base class, so its own field-change handling still runs.
    TBaseRecordBusinessLogic::DoFieldChange(AField);
  }
  void DoAfterOpen() override { ++Opens; }
};

// A small in-memory table with an AutoInc ID, a 20-character Name and an integer Status, already
// open.
std::unique_ptr<TMemTable> MakeTable()
{
  auto T = std::make_unique<TMemTable>();
  T->AddField(QStringLiteral("ID"), ftAutoInc);
  T->AddField(QStringLiteral("Name"), ftString, 20);
  T->AddField(QStringLiteral("Status"), ftInteger);
  T->Open();
  return T;
}

} // namespace

class RecordBusinessLogic : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  // Path of the database copy made for the current test function.
  QString FFile;

  // The caller owns the returned dataset.
  std::unique_ptr<TDataSet> Query(const QString &ASQL) { return FData.CreateQuery(ASQL); }

  // A person posted through the logic; its PersonID.
  int NewPerson(const QString &AName)
  {
    // PersonID = -1 matches no row, so the query opens empty and is used only to append.
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = -1"));
    // The logic is attached before Append, so the new record gets its defaults.
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    Q->Append();
    Q->FieldByName(QStringLiteral("Name")).SetAsString(AName);
    // Save posts the record. The PersonID read afterwards is the stored key, which is 3 for the
    // first new person in a fresh copy.
    BL->Save();
    return Q->FieldByName(QStringLiteral("PersonID")).AsInteger();
  }

  // A site row whose manager is AVerwalter.
  void NewSite(int AVerwalter = 1)
  {
    // A raw insert that bypasses any logic. The ? is bound to AVerwalter, and the other person
    // columns point to person 1.
    QVERIFY(FData.RunCommand(
        QStringLiteral("INSERT INTO tObjekt (FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
                       "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) VALUES (0, 1, 1, ?, 1, 0, 0, 0, 0)"),
        {AVerwalter}));
  }

  void Link(int A, int B)
  {
    // A link of kind -1 from person A to person B.
    QVERIFY(FData.RunCommand(QStringLiteral("INSERT INTO tBeziehung (FkPerson1, FkPerson2, FkArt) VALUES (?, ?, -1)"),
                             {A, B}));
  }

private Q_SLOTS:
  void init()
  {
    // The clock is fixed at Stamp() for each test. A fresh database copy is made per test, so each
    // test starts with the same two persons.
    TBaseRecordBusinessLogic::SetClock([] { return Stamp(); });
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("logic.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
  }
  void cleanup()
  {
    // Disconnects from the copy and resets the clock with an empty function.
    FData.Disconnect();
    TBaseRecordBusinessLogic::SetClock({});
  }

  // SQL Server gets the texts it always ran, SQLite its own form of them.
  void DialectTexts_data()
  {
    // SQL Server texts use TOP 1 and SQLite texts LIMIT 1 at the end. IDs are formatted straight
    // into the text, as -7 and 12 show.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ObjektNr server") << TBLObjekt::MaxObjektNrSQL(sdMSSQL)
                                     << QStringLiteral("SELECT TOP 1 ObjektNr FROM tObjekt ORDER BY ObjektNr DESC");
    QTest::newRow("ObjektNr file") << TBLObjekt::MaxObjektNrSQL(sdSQLite)
                                   << QStringLiteral("SELECT ObjektNr FROM tObjekt ORDER BY ObjektNr DESC LIMIT 1");
    QTest::newRow("Anrede server") << TBLPerson::FirstAnredeSQL(sdMSSQL)
                                   << QStringLiteral("SELECT TOP 1 AnredeID FROM tAnrede ORDER BY AnredeID");
    QTest::newRow("Firma server") << TBLPerson::FirstFirmaAnredeSQL(sdMSSQL)
                                  << QStringLiteral(
                                         "SELECT TOP 1 AnredeID FROM tAnrede WHERE FkGeschlecht = 0 ORDER BY AnredeID");
    QTest::newRow("Adressformat file") << TBLPerson::FirstAdressformatSQL(sdSQLite)
                                       << QStringLiteral(
                                              "SELECT AdressformatID FROM tAdressFormat ORDER BY AdressformatID LIMIT 1");
    QTest::newRow("PersonID server") << TBLPerson::MaxPersonIDSQL(sdMSSQL)
                                     << QStringLiteral("SELECT TOP 1 PersonID FROM tPerson ORDER BY PersonID DESC");
    QTest::newRow("used by sites") << TBLPerson::UsedBySitesSQL(-7)
                                   << QStringLiteral("SELECT Count(*) FROM tObjekt WHERE FkVerwaltung = -7 OR "
                                                     "FkVerwalter = -7 OR FkSachbearbeiter = -7");
    QTest::newRow("links") << TBLPerson::DeleteLinksSQL(12)
                           << QStringLiteral("DELETE FROM tBeziehung WHERE FkPerson1 = 12 or FkPerson2 = 12");
    // The expected find-link text ends with a blank.
    QTest::newRow("find link") << TBLPerson::FindLinkSQL(3, 4, -1)
                               << QStringLiteral(
                                      "SELECT * FROM tBeziehung WHERE FkPerson1 = 3 AND FkPerson2 = 4 AND FkArt = -1 ");
  }
  void DialectTexts()
  {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
  }

  void UntouchedPersonIsNotStored()
  {
    // Append fills the defaults: PersonID already reads 3 before posting. Because no field was
    // changed by the user, Post returns the dataset to browse without storing anything. The
    // dataset and the table both still hold 2 persons.
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    Q->Append();
    QCOMPARE(Q->FieldByName(QStringLiteral("PersonID")).AsInteger(), 3); // the defaults are there
    QVERIFY(!BL->UserModified());
    Q->Post();
    QCOMPARE(Q->State(), dsBrowse);
    QCOMPARE(Q->RecordCount(), 2);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tPerson;")), QStringLiteral("2"));
  }

  void NamedPersonGetsDefaultsAndChangeLog()
  {
    const int ID = NewPerson(QStringLiteral("Muster"));
    QCOMPARE(ID, 3);
    // The expected user name is the account name cut to 10 characters.
    const QString User = TbfwWindows::WindowsUsername().left(10);
    // A named person gets FkAnrede 1, FkAdressformat 1, FkStandardAdresse 0 and FkAdresstyp 1.
    // Create and edit user and date are both set from the fixed clock. LogVersion starts at 1, and
    // HoralisID equals PersonID.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT FkAnrede, FkAdressformat, FkStandardAdresse, FkAdresstyp, LogCreate, "
                                           "LogEdit, LogCreateDate, LogEditDate, LogLocked, LogVersion, HoralisID FROM tPerson "
                                           "WHERE PersonID = 3;")),
             QStringLiteral("1|1|0|1|%1|%1|2010-03-05T14:37:00|2010-03-05T14:37:00|0|1|3").arg(User));

    // At 16:50, editing Vorname moves only LogEditDate and raises LogVersion from 1 to 2.
    // LogCreateDate keeps 14:37.
    TBaseRecordBusinessLogic::SetClock([] { return Stamp(50, 16); });
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 3"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    Q->Edit();
    Q->FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Hans"));
    BL->Save();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Vorname, LogCreateDate, LogEditDate, LogVersion FROM tPerson "
                                           "WHERE PersonID = 3;")),
             QStringLiteral("Hans|2010-03-05T14:37:00|2010-03-05T16:50:00|2"));
  }

  void LogUserIsCutToTheColumn()
  {
    // LogUserName(n) cuts the account name to n characters. With 0 the tests expect at most 101.
    QCOMPARE(TBaseRecordBusinessLogicPemrixDatachild::LogUserName(2), TbfwWindows::WindowsUsername().left(2));
    QCOMPARE(TBaseRecordBusinessLogicPemrixDatachild::LogUserName(0), TbfwWindows::WindowsUsername().left(101));
  }

  void SitesNumberedAndMarkedAsTemplate()
  {
    auto Q = Query(QStringLiteral("SELECT * FROM tObjekt"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLObjekt>(&FData, Q.get());
    // Each site gets the three required person keys and is saved. Both are numbered, in turn 1 and
    // 2.
    for (int i = 0; i < 2; ++i) {
      Q->Append();
      for (const char *F : {"FkVerwaltung", "FkVerwalter", "FkSachbearbeiter"})
        Q->FieldByName(QString::fromLatin1(F)).SetAsInteger(1);
      BL->Save();
    }
    // SetAsVorlage acts on the current record, the second site. It sets FkObjektart to -1 and
    // posts, which leaves the dataset in browse and raises LogVersion to 2. Passing false puts
    // FkObjektart back to 1.
    BL->SetAsVorlage(true);
    QCOMPARE(Q->State(), dsBrowse);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT ObjektNr, FkStatus, FkObjektart, KeinKundenDok, ProgRevMajor, "
                                           "ProgRevMinor, LogVersion FROM tObjekt ORDER BY ObjektNr;")),
             QStringLiteral("1|0|1|0|0|0|1\n2|0|-1|0|0|0|2"));
    BL->SetAsVorlage(false);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT FkObjektart FROM tObjekt WHERE ObjektNr = 2;")), QStringLiteral("1"));
  }

  void ContractDefaults()
  {
    // The site that FkObjekt 1 refers to below.
    NewSite();
    auto Q = Query(QStringLiteral("SELECT * FROM tObjektVertrag"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&FData, Q.get());
    Q->Append();
    // The number comes from the fixed clock as two-digit year, month, day and hour: 5 March 2010
    // at 14:37 gives "100305-14".
    QCOMPARE(Q->FieldByName(QStringLiteral("ObjektVertragNr")).AsString(), QStringLiteral("100305-14"));
    Q->FieldByName(QStringLiteral("FkObjekt")).SetAsInteger(1);
    BL->Save();
    // OffertDatum keeps only the date. FkStatus is 10 and FkArtikelLieferungTyp is 0.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT ObjektVertragNr, OffertDatum, FkStatus, FkArtikelLieferungTyp "
                                           "FROM tObjektVertrag;")),
             QStringLiteral("100305-14|2010-03-05T00:00:00|10|0"));
  }

  // A number already in the database gets the first free running suffix;
  // other hours, and numbers that only start alike, do not count.
  void ContractNumberIsFree_data()
  {
    // A taken number gets the first free suffix "-n", counting from 2, and a gap is filled first.
    // Only the exact number or number-plus-digits counts, so "100305-145" and "100305-14-2x" do
    // not block anything. A free base number is used even when a suffix is taken.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("number");
    QTest::newRow("none") << QStringList{} << "100305-14";
    QTest::newRow("other hour") << QStringList{"100305-13", "100305-13-2"} << "100305-14";
    QTest::newRow("taken") << QStringList{"100305-14"} << "100305-14-2";
    QTest::newRow("two taken") << QStringList{"100305-14", "100305-14-2"} << "100305-14-3";
    QTest::newRow("gap") << QStringList{"100305-14", "100305-14-3"} << "100305-14-2";
    QTest::newRow("alike") << QStringList{"100305-14", "100305-145", "100305-14-2x"} << "100305-14-2";
    QTest::newRow("suffix alone") << QStringList{"100305-14-2"} << "100305-14";
  }
  void ContractNumberIsFree()
  {
    QFETCH(QStringList, stored);
    QFETCH(QString, number);
    NewSite();
    for (const QString &Nr : stored)
      QVERIFY(FData.RunCommand(QStringLiteral("INSERT INTO tObjektVertrag (FkObjekt, FkStatus, FkArtikelLieferungTyp, "
                                              "ObjektVertragNr) VALUES (1, 10, 0, ?)"),
                               {Nr}));
    auto Q = Query(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = -1"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&FData, Q.get());
    Q->Append();
    QCOMPARE(Q->FieldByName(QStringLiteral("ObjektVertragNr")).AsString(), number);
    Q->FieldByName(QStringLiteral("FkObjekt")).SetAsInteger(1);
    BL->Save();
    // Exactly one stored row carries the number, so the number chosen was free.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag WHERE ObjektVertragNr = '%1';")
                                .arg(number)),
             QStringLiteral("1"));
  }

  void ContractNumber_data()
  {
    // Minutes and seconds do not matter: 00:05 gives hour "00", and 9:59:59.999 still gives "09".
    // The year is cut to two digits, so 2000 becomes "00".
    QTest::addColumn<TDateTime>("now");
    QTest::addColumn<QString>("number");
    QTest::newRow("afternoon") << Stamp() << QStringLiteral("100305-14");
    QTest::newRow("midnight") << EncodeDate(2009, 12, 31) + EncodeTime(0, 5, 0, 0) << QStringLiteral("091231-00");
    QTest::newRow("year 2000") << EncodeDate(2000, 1, 2) + EncodeTime(9, 59, 59, 999) << QStringLiteral("000102-09");
  }
  void ContractNumber()
  {
    QFETCH(TDateTime, now);
    QFETCH(QString, number);
    QCOMPARE(TBLObjektVertrag::ObjektVertragNr(now), number);
  }

  void DeleteRefused()
  {
    const int Manager = NewPerson(QStringLiteral("Verwalter"));
    NewSite(Manager);
    // Person 1 and the site's manager are both refused. CanDelete is false, Delete returns false,
    // and the record stays in the dataset.
    for (int ID : {1, Manager}) {
      auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = %1").arg(ID));
      auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
      QVERIFY(!BL->CanDelete());
      QVERIFY(!BL->Delete());
      QCOMPARE(Q->RecordCount(), 1);
    }
    // Three persons: the two in the copy and the manager.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tPerson;")), QStringLiteral("3"));
  }

  void FreePersonGoesWithItsLinks()
  {
    const int A = NewPerson(QStringLiteral("A")), B = NewPerson(QStringLiteral("B")), C = NewPerson(QStringLiteral("C"));
    Link(A, B);
    Link(C, A);
    Link(C, B);
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = %1").arg(A));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    // Deleting A also deletes every link where A is on either side. Only the link from C to B is
    // left.
    QVERIFY(BL->Delete());
    QVERIFY(Q->IsEmpty());
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT group_concat(Name) FROM tPerson WHERE PersonID > 2;")),
             QStringLiteral("B,C"));
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT FkPerson1 || '-' || FkPerson2 FROM tBeziehung;")),
             QStringLiteral("%1-%2").arg(C).arg(B));
  }

  // The links are gone before the person's delete fails: all of it is undone.
  void FailedDeleteRollsBackEveryRow()
  {
    const int A = NewPerson(QStringLiteral("A")), B = NewPerson(QStringLiteral("B"));
    Link(A, B);
    // A trigger aborts every delete on tPerson. The person's delete therefore fails after the
    // links have already been deleted.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("CREATE TRIGGER tPersonGesperrt BEFORE DELETE ON tPerson "
                                           "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;")),
             QString());
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = %1").arg(A));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    // The failed delete returns false, and the trigger's message reaches LastErrorMsg. The record
    // stays, and no transaction is left open.
    QVERIFY(!BL->Delete());
    QVERIFY2(FData.LastErrorMsg().contains(QLatin1String("gesperrt")), qPrintable(FData.LastErrorMsg()));
    QCOMPARE(Q->RecordCount(), 1);
    QVERIFY(!FData.InTransaction());
    // Both counts are back: 4 persons and the 1 link.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tPerson; SELECT count(*) FROM tBeziehung;")),
             QStringLiteral("4\n1"));
  }

  // Inside the caller's transaction the delete is the caller's to keep.
  void DeleteInsideCallersTransaction()
  {
    const int A = NewPerson(QStringLiteral("A")), B = NewPerson(QStringLiteral("B"));
    Link(A, B);
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = %1").arg(A));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    // The caller opens the transaction. Delete succeeds but leaves the transaction open, and the
    // caller's rollback undoes everything.
    QVERIFY(FData.TransBegin());
    QVERIFY(BL->Delete());
    QVERIFY(FData.InTransaction());
    QVERIFY(FData.TransRollback());
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tPerson; SELECT count(*) FROM tBeziehung;")),
             QStringLiteral("4\n1"));
  }

  void LinkedOnceWithTheEmployersAddress()
  {
    const int Firma = NewPerson(QStringLiteral("Firma AG"));
    const int Contact = NewPerson(QStringLiteral("Muster"));
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = %1").arg(Contact));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    // Calling it twice still stores one link row, from the contact to the firm.
    QVERIFY(BL->VerbindenZu(Firma, -1));
    QVERIFY(BL->VerbindenZu(Firma, -1));
    QCOMPARE(Q->State(), dsBrowse);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT FkPerson1, FkPerson2, FkArt FROM tBeziehung;")),
             QStringLiteral("%1|%2|-1").arg(Contact).arg(Firma));
    // The contact now has address type 2 and standard address -1. LogVersion 2 shows a single
    // stored change.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT FkAdresstyp, FkStandardAdresse, LogVersion FROM tPerson "
                                           "WHERE PersonID = %1;")
                                .arg(Contact)),
             QStringLiteral("2|-1|2"));
    // Not posted yet: refused.
    Q->Edit();
    // In edit state, with changes not yet posted, VerbindenZu throws Exception.
    QVERIFY_THROWS_EXCEPTION(Exception, BL->VerbindenZu(Firma, -1));
  }

  void CompanySalutation()
  {
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 1"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    Q->Edit();
    Q->FieldByName(QStringLiteral("FkAnrede")).SetAsInteger(1);
    // On the copied database this sets FkAnrede to 3.
    BL->SetAnredeToFirma();
    QCOMPARE(Q->FieldByName(QStringLiteral("FkAnrede")).AsInteger(), 3);
  }

  void ProcessingOptions()
  {
    NewSite();
    QVERIFY(FData.RunCommand(
        QStringLiteral("INSERT INTO tObjektVertrag (FkObjekt, FkStatus, FkArtikelLieferungTyp) VALUES (1, 10, 0)")));
    auto Q = Query(QStringLiteral("SELECT * FROM tObjektVertrag"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&FData, Q.get());
    // An option not yet set reads as an empty string.
    QCOMPARE(BL->GetBearbeitungsoption(QStringLiteral("variablen-aktiv")), QString());
    // Setting an option puts the dataset into edit state.
    BL->SetBearbeitungsoption(QStringLiteral("variablen-aktiv"), QStringLiteral("1"));
    QCOMPARE(Q->State(), dsEdit);
    BL->SetBearbeitungsoption(QStringLiteral("raumbuchgruppierung"), QStringLiteral("a=b \"c\""));
    BL->SetBearbeitungsoption(QStringLiteral("kontrollreinigung-aktiv"), QStringLiteral("1"));
    // Option names are matched without regard to case. An empty value removes the option.
    BL->SetBearbeitungsoption(QStringLiteral("VARIABLEN-AKTIV"), QString()); // names without case
    QCOMPARE(BL->GetBearbeitungsoption(QStringLiteral("raumbuchgruppierung")), QStringLiteral("a=b \"c\""));
    QCOMPARE(BL->GetBearbeitungsoption(QStringLiteral("variablen-aktiv")), QString());
    BL->Save();
    // Options are stored as "name=value" lines, each ending in CRLF, in the order they were first
    // set. The value is stored raw, with "=" and quotes. Comparing the hex text checks every byte.
    const QByteArray Expected = "raumbuchgruppierung=a=b \"c\"\r\nkontrollreinigung-aktiv=1\r\n";
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT hex(Bearbeitungsoptionen) FROM tObjektVertrag;")),
             QString::fromLatin1(Expected.toHex().toUpper()));

    // Without the field: empty, and nothing is written.
    auto Narrow = Query(QStringLiteral("SELECT OBJEkTVERTRAGID, FkStatus FROM tObjektVertrag"));
    auto NarrowBL = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&FData, Narrow.get());
    QCOMPARE(NarrowBL->GetBearbeitungsoption(QStringLiteral("raumbuchgruppierung")), QString());
    NarrowBL->SetBearbeitungsoption(QStringLiteral("raumbuchgruppierung"), QStringLiteral("x"));
    QCOMPARE(Narrow->State(), dsBrowse);
  }

  // Two logic objects share a dataset and its handlers; whichever goes
  // first, the other still hears every event, and at the end the handlers
  // set before them are all that is left.
  void TwoLogicsOnOneDataset_data()
  {
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older destroyed first") << true;
    QTest::newRow("newer destroyed first") << false;
  }
  void TwoLogicsOnOneDataset()
  {
    QFETCH(bool, olderFirst);
    auto T = MakeTable();
    int Posts = 0, BeforePosts = 0;
    // The handlers are set before either logic object exists. The logic objects chain onto them.
    T->AfterPost = [&](TDataSet &) { ++Posts; };
    T->BeforePost = [&](TDataSet &) { ++BeforePosts; };
    auto Older = TBaseRecordBusinessLogic::Create<TCountingLogic>(nullptr, T.get());
    auto Newer = TBaseRecordBusinessLogic::Create<TCountingLogic>(nullptr, T.get());
    QCOMPARE(Older->Initialized, 1);
    (olderFirst ? Older : Newer).reset();
    TCountingLogic &Survivor = olderFirst ? *Newer : *Older;

    // Only the surviving logic's FillDefaults ran. The post discards the untouched record without
    // calling the earlier BeforePost.
    T->Append(); // defaults only: discarded
    QCOMPARE(Survivor.Defaults, 1);
    QCOMPARE(T->FieldByName(QStringLiteral("Status")).AsInteger(), 7);
    T->Post();
    QCOMPARE(T->RecordCount(), 0);
    QCOMPARE(BeforePosts, 0);

    // A real change is stored, and both earlier handlers run once. UserModified is cleared by the
    // post.
    T->Append();
    T->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("a"));
    QVERIFY(Survivor.UserModified());
    T->Post();
    QCOMPARE(T->RecordCount(), 1);
    QCOMPARE(BeforePosts, 1);
    QCOMPARE(Posts, 1);
    QVERIFY(!Survivor.UserModified());
    // Reopening calls DoAfterOpen once.
    T->Close();
    T->Open();
    QCOMPARE(Survivor.Opens, 1);

    (olderFirst ? Newer : Older).reset();
    T->Append();
    T->Post(); // no logic left: stored although untouched (the reopened table was empty)
    QCOMPARE(T->RecordCount(), 1);
    QCOMPARE(BeforePosts, 2);
    QCOMPARE(Posts, 2);
  }

  // The handler set before cancels the post: the change log has nothing to write to.
  void HandlerBehindCancels()
  {
    TMemTable T;
    T.AddField(QStringLiteral("Name"), ftString, 20);
    T.AddField(QStringLiteral("LogVersion"), ftInteger);
    T.Open();
    // The earlier BeforePost cancels the post. The change log must not write to a record that no
    // longer exists; the table ends in browse and empty.
    T.BeforePost = [](TDataSet &D) { D.Cancel(); };
    auto BL = TBaseRecordBusinessLogic::Create<TBaseRecordBusinessLogicPemrixDatachild>(nullptr, &T);
    T.Append();
    T.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("a"));
    T.Post();
    QCOMPARE(T.State(), dsBrowse);
    QCOMPARE(T.RecordCount(), 0);
  }

  void FieldSync_data()
  {
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("userChangesDestination");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("noMessageWhen0");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("reported");
    // The source starts at 1 and becomes 5.
    QTest::newRow("copies") << 1 << false << false << false << 5 << false;
    QTest::newRow("user changed the destination") << 1 << true << false << false << 9 << true;
    QTest::newRow("differed when scrolled to") << 3 << false << false << false << 3 << true;
    QTest::newRow("read-only") << 1 << false << true << false << 1 << true;
    QTest::newRow("broken, 0, no message for 0") << 0 << false << false << true << 0 << false;
    QTest::newRow("broken, 3, no message for 0") << 3 << false << false << true << 3 << true;
  }
  void FieldSync()
  {
    QFETCH(int, preset);
    QFETCH(bool, userChangesDestination);
    QFETCH(bool, readOnly);
    QFETCH(bool, noMessageWhen0);
    QFETCH(int, expected);
    QFETCH(bool, reported);
    TMemTable T;
    T.AddField(QStringLiteral("Src"), ftInteger);
    T.AddField(QStringLiteral("Dst"), ftInteger);
    T.Open();
    T.AppendRecord({1, preset});
    auto BL = TBaseRecordBusinessLogic::Create<TBaseRecordBusinessLogic>(nullptr, &T);
    // Add takes the source, the destination and a caption; the caption is what the message names.
    // FindItem looks up by source when its flag is true and by destination when it is false,
    // matching names without regard to case.
    TDBFieldSyncItem *Item = BL->FieldSync().Add(QStringLiteral("src"), QStringLiteral("Dst"), QStringLiteral("Ziel"));
    Item->NoMessageWhen0 = noMessageWhen0;
    QCOMPARE(BL->FieldSync().FindItem(QStringLiteral("SRC"), true), Item);
    QCOMPARE(BL->FieldSync().FindItem(QStringLiteral("dst"), false), Item);
    QVERIFY(!BL->FieldSync().FindItem(QStringLiteral("dst"), true));
    T.Last();
    // Arriving on the row recomputes the items. The item is broken when Dst differs from Src, as
    // with preset 3.
    T.First(); // the scroll resets the items
    QCOMPARE(Item->Broken(), preset != 1);
    // The recorder is created after the scroll, so only messages caused by the change are counted.
    TbfwRecordingMessageHandler Messages;
    T.Edit();
    if (userChangesDestination)
      T.FieldByName(QStringLiteral("Dst")).SetAsInteger(9);
    // ReadOnly is set after the optional user change, so that change itself still goes through.
    T.FieldByName(QStringLiteral("Dst")).ReadOnly = readOnly;
    T.FieldByName(QStringLiteral("Src")).SetAsInteger(5);
    QCOMPARE(T.FieldByName(QStringLiteral("Dst")).AsInteger(), expected);
    QCOMPARE(Messages.Questions.size(), reported ? 1 : 0);
    if (reported) {
      QCOMPARE(Messages.Questions[0].DlgType, mtInformation);
      QCOMPARE(Messages.Questions[0].Content,
               QStringLiteral("Die folgenden Felder wurde nicht automatisch aktualisiert: Ziel."));
    }
  }

  // Every field is copied, however many there are; AutoInc and the change
  // log start anew.
  void CopyOnTheMemTable()
  {
    TMemTable T;
    T.AddField(QStringLiteral("ID"), ftAutoInc);
    T.AddField(QStringLiteral("LogCreate"), ftString, 10);
    T.AddField(QStringLiteral("LogVersion"), ftInteger);
    // 250 extra integer fields, on top of the ID and the change-log fields.
    for (int i = 0; i < 250; ++i)
      T.AddField(QStringLiteral("F%1").arg(i), ftInteger);
    T.Open();
    // ID is left null for the AutoInc. LogCreate is "alt", LogVersion is 4, and field Fi holds
    // 2*i.
    QVariantList Row = {QVariant(), QStringLiteral("alt"), 4};
    for (int i = 0; i < 250; ++i)
      Row << i * 2;
    T.AppendRecord(Row);
    auto BL = TBaseRecordBusinessLogic::Create<TBaseRecordBusinessLogicPemrixDatachild>(nullptr, &T);
    // Copy appends a second record with the new ID 2. LogCreate is the user name cut to 10
    // characters, and LogVersion is 5. Every Fi is carried over, for example F249 = 498.
    QVERIFY(BL->Copy());
    QCOMPARE(T.RecordCount(), 2);
    QCOMPARE(T.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    QCOMPARE(T.FieldByName(QStringLiteral("LogCreate")).AsString(),
             TBaseRecordBusinessLogicPemrixDatachild::LogUserName(10));
    QCOMPARE(T.FieldByName(QStringLiteral("LogVersion")).AsInteger(), 5);
    QCOMPARE(T.FieldByName(QStringLiteral("F249")).AsInteger(), 498);
    QCOMPARE(T.FieldByName(QStringLiteral("F0")).AsInteger(), 0);

    TMemTable Empty;
    Empty.AddField(QStringLiteral("A"), ftInteger);
    Empty.Open();
    // On an empty table there is nothing to copy, and Copy returns false.
    QVERIFY(!TBaseRecordBusinessLogic::Create<TBaseRecordBusinessLogic>(nullptr, &Empty)->Copy());
  }

  // A copied person keeps its PersonID: the database refuses the copy.
  void CopiedPersonIsRefused()
  {
    NewPerson(QStringLiteral("Muster"));
    auto Q = Query(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 3"));
    auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, Q.get());
    // Copy returns false, the dataset is back in browse, and the table still has 3 persons.
    QVERIFY(!BL->Copy());
    QCOMPARE(Q->State(), dsBrowse);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM tPerson;")), QStringLiteral("3"));
  }
};

TRALO_TEST(RecordBusinessLogic)
#include "tst_RecordBusinessLogic.moc"
