// The SQL-backed dataset against a real file, judged by the sqlite3
// command: edits, inserts with generated keys, deletes, refused posts, the
// German collation and LIKE, and the SQL Server texts made to run here.
#include "platform/sql/sqlCollation.h"
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"
#include "platform/sql/sqlTranslate.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>

namespace {

// Returns what the sqlite3 command prints for the script run against AFile; the expected texts
// below show rows on separate lines and columns joined by "|". Each check therefore reads the file
// itself, apart from the dataset under test.
QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

// Because the tables are new, AUTOINCREMENT numbers the five customers 1 to 5 in the order of the
// VALUES list, so the next customer gets 6. The single order row points at customer 1. Some of the
// names differ only by umlaut, by "ue" for "ü" or by case, which the LIKE and ordering tests
// depend on.
const char *const Schema =
    "CREATE TABLE tKunde (KundeID INTEGER NOT NULL CONSTRAINT PK_tKunde PRIMARY KEY AUTOINCREMENT,"
    " Name VARCHAR(50) COLLATE NOCASE, Betrag FLOAT, Seit DATETIME, Aktiv BOOLEAN, Notiz TEXT COLLATE NOCASE);"
    "CREATE TABLE tAuftrag (AuftragID INTEGER NOT NULL CONSTRAINT PK_tAuftrag PRIMARY KEY AUTOINCREMENT,"
    " FkKunde INTEGER NOT NULL CONSTRAINT FK_Kunde REFERENCES tKunde (KundeID), Text TEXT COLLATE NOCASE);"
    "INSERT INTO tKunde (Name, Betrag, Aktiv) VALUES ('Mutter', 1.5, 1), ('Müller', 2.5, 0), ('Mueller', 3, 1),"
    " ('MÜLLER AG', 4, 0), ('Zander', 5, 1);"
    "INSERT INTO tAuftrag (FkKunde, Text) VALUES (1, 'erster');";

// Sets the given columns of the current customer row; an invalid value
// leaves its column alone, ASeit sets a fixed date.
void SetKunde(TDataSet &Q, const QVariant &AName, const QVariant &ABetrag, const QVariant &AAktiv, bool ASeit)
{
  if (AName.isValid())
    Q.FieldByName(QStringLiteral("Name")).SetAsString(AName.toString());
  if (ABetrag.isValid())
    Q.FieldByName(QStringLiteral("Betrag")).SetAsFloat(ABetrag.toDouble());
  if (AAktiv.isValid())
    Q.FieldByName(QStringLiteral("Aktiv")).SetAsBoolean(AAktiv.toBool());
  // The file then shows this value as the text '2025-01-02T08:15:00', as the appended and edited
  // rows expect.
  if (ASeit)
    Q.FieldByName(QStringLiteral("Seit")).SetAsDateTime(QDateTimeToDateTime(QDateTime(QDate(2025, 1, 2), QTime(8, 15))));
}

} // namespace

class SQLiteQuery : public QObject
{
  Q_OBJECT

  QString FFile;
  // One connection shared by every test. init reopens it on a new sandbox file each time, so each
  // test starts from the schema's five customers and one order.
  TSQLiteConnection FDB;

private Q_SLOTS:
  void init()
  {
    // Qt Test runs init before each test function. Closing here lets the connection move to the
    // new file instead of staying on the previous test's one.
    FDB.Close();
    FFile = TraloTest::NewSandboxFile(QStringLiteral("sqlquery"), QStringLiteral("kunden.db"));
    QVERIFY(FDB.Open(FFile, sofCreate));
    // On failure QVERIFY2 prints the connection's own error text.
    QVERIFY2(FDB.Execute(QString::fromUtf8(Schema)), qPrintable(FDB.LastErrorMsg()));
  }

  // Qt Test runs cleanup after each test function, so the file is closed before the next init
  // opens another.
  void cleanup() { FDB.Close(); }

  void PostWritesOnlyChangedColumns()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tKunde WHERE KundeID = ?"));
    // Binds 2 to the single "?" placeholder, so exactly one row is read, Müller's.
    Q.Params = {2};
    Q.Open();
    QCOMPARE(Q.RecordCount(), 1);
    QVERIFY(Q.CanModify());
    // The primary key is found as KundeID. The declared types become field types: INTEGER with
    // AUTOINCREMENT gives ftAutoInc, and BOOLEAN gives ftBoolean.
    QCOMPARE(Q.KeyFields(), QStringList{QStringLiteral("KundeID")});
    QCOMPARE(Q.FieldByName(QStringLiteral("KundeID")).DataType(), ftAutoInc);
    QCOMPARE(Q.FieldByName(QStringLiteral("Aktiv")).DataType(), ftBoolean);
    QCOMPARE(Q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Müller"));
    // Another writer changes a column the dataset does not touch.
    QVERIFY(FDB.Execute(QStringLiteral("UPDATE tKunde SET Betrag = 99 WHERE KundeID = 2")));
    Q.Edit();
    Q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Müller-Thurgau"));
    Q.FieldByName(QStringLiteral("Seit")).SetAsDateTime(QDateTimeToDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30))));
    Q.FieldByName(QStringLiteral("Aktiv")).SetAsBoolean(true);
    // Only Name, Seit and Aktiv were set. If Post wrote every column, Betrag would go back to the
    // 2.5 the dataset read and overwrite the other writer's 99.
    Q.Post();
    // Seit is stored as ISO text and Aktiv as 1, while Betrag keeps the other writer's 99.0.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Name, Betrag, Seit, Aktiv FROM tKunde WHERE KundeID = 2;")),
             QStringLiteral("Müller-Thurgau|99.0|2024-03-05T14:30:00|1"));
    // Read back as the types they were written with.
    Q.Refresh();
    // The text read back from the file must turn into the same date and time that was set.
    QCOMPARE(DateTimeToQDateTime(Q.FieldByName(QStringLiteral("Seit")).AsDateTime()),
             QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    QCOMPARE(Q.FieldByName(QStringLiteral("Aktiv")).AsBoolean(), true);
  }

  void InsertReadsGeneratedKey()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT KundeID, Name, Notiz FROM tKunde ORDER BY KundeID"));
    Q.Open();
    Q.Append();
    // The name holds a quote and an SQL statement. Finding it unchanged in the file, with the
    // table still there, shows that the value was bound rather than pasted into the SQL text.
    Q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu'; DROP TABLE tKunde; --"));
    Q.Post();
    // The five seeded rows make the new key 6. The dataset must hold the same key after Post.
    const QString Id = Sqlite3(FFile, QStringLiteral("SELECT max(KundeID) FROM tKunde;"));
    QCOMPARE(Q.FieldByName(QStringLiteral("KundeID")).AsString(), Id);
    QCOMPARE(Id, QStringLiteral("6"));
    // Notiz was never set, so the file holds NULL, which sqlite3 prints as "NULL".
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Name, Notiz FROM tKunde WHERE KundeID = 6;")),
             QStringLiteral("Neu'; DROP TABLE tKunde; --|NULL"));
    // The new record can be edited and deleted at once by its key.
    Q.Edit();
    Q.FieldByName(QStringLiteral("Notiz")).SetAsString(QStringLiteral("zweiter Schritt"));
    // This edit is written by key 6, which the dataset learned from the insert.
    Q.Post();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Notiz FROM tKunde WHERE KundeID = 6;")),
             QStringLiteral("zweiter Schritt"));
  }

  // Rows appended one after another, with other columns set or the same
  // ones again: each row gets its own values, none of the row before.
  void AppendedRowsKeepTheirOwnValues()
  {
    // No seeded customer has a key above 5, so the dataset opens empty and every row in it is
    // appended here.
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tKunde WHERE KundeID > 5"));
    Q.Open();
    auto Add = [&Q](const QString &AName, const QVariant &ABetrag, const QVariant &AAktiv, bool ASeit) {
      Q.Append();
      SetKunde(Q, AName, ABetrag, AAktiv, ASeit);
      Q.Post();
    };
    Add(QStringLiteral("A"), 1.25, true, false);
    Add(QStringLiteral("B"), 2.5, false, false);
    // C sets neither Betrag nor Aktiv. The file must hold NULL for both, not B's 2.5 and 0 carried
    // over.
    Add(QStringLiteral("C"), QVariant(), QVariant(), false);
    Add(QStringLiteral("D"), 0.1, QVariant(), true);
    Add(QStringLiteral("E"), QVariant(), true, false);
    QCOMPARE(Q.RecordCount(), 5);
    // quote() tells NULL apart from values: Seit comes out as a quoted string, while numbers and
    // NULL come out bare.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT KundeID, Name, quote(Betrag), quote(Aktiv), quote(Seit) FROM "
                                           "tKunde WHERE KundeID > 5 ORDER BY KundeID;")),
             QStringLiteral("6|A|1.25|1|NULL\n7|B|2.5|0|NULL\n8|C|NULL|NULL|NULL\n"
                            "9|D|0.1|NULL|'2025-01-02T08:15:00'\n10|E|NULL|1|NULL"));
  }

  // Rows edited one after another, with other columns set, the same ones
  // again or a value cleared: each row gets its own changes, by its own
  // key, and nothing of the row before.
  void EditedRowsKeepTheirOwnValues()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tKunde ORDER BY KundeID"));
    Q.Open();
    auto Change = [&Q](int AID, const QVariant &AName, const QVariant &ABetrag, const QVariant &AAktiv, bool ASeit) {
      QVERIFY(Q.Locate(QStringLiteral("KundeID"), AID));
      Q.Edit();
      SetKunde(Q, AName, ABetrag, AAktiv, ASeit);
      Q.Post();
    };
    // Rows 1 and 2 change only Name. Their Betrag and Aktiv keep the seeded 1.5, 1 and 2.5, 0.
    Change(1, QStringLiteral("A"), QVariant(), QVariant(), false);
    Change(2, QStringLiteral("B"), QVariant(), QVariant(), false);
    // Row 3 keeps its name Mueller, gets Betrag 7.75, and its Aktiv changes from 1 to 0.
    Change(3, QVariant(), 7.75, false, false);
    // Row 4 keeps its seeded Aktiv 0 and gets the fixed date.
    Change(4, QStringLiteral("D"), 0.1, QVariant(), true);
    // A cleared value and one that is set to what it was: only the first
    // is written.
    QVERIFY(Q.Locate(QStringLiteral("KundeID"), 5));
    Q.Edit();
    // Clear makes Betrag NULL. Name is set to its current value "Zander".
    Q.FieldByName(QStringLiteral("Betrag")).Clear();
    Q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Zander"));
    Q.Post();
    // Row 1 gets Betrag 1.5, the value it already had, and keeps the name A from its first edit.
    Change(1, QVariant(), 1.5, QVariant(), false);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT KundeID, Name, quote(Betrag), quote(Aktiv), quote(Seit) FROM "
                                           "tKunde ORDER BY KundeID;")),
             QStringLiteral("1|A|1.5|1|NULL\n2|B|2.5|0|NULL\n3|Mueller|7.75|0|NULL\n"
                            "4|D|0.1|0|'2025-01-02T08:15:00'\n5|Zander|NULL|1|NULL"));
    // Another query text writes its own columns by its own key.
    Q.SetSQL(QStringLiteral("SELECT AuftragID, Text FROM tAuftrag"));
    // The same dataset is reopened on the new text, and its key becomes AuftragID.
    Q.Open();
    // Edits the only order row, AuftragID 1.
    Q.Edit();
    Q.FieldByName(QStringLiteral("Text")).SetAsString(QStringLiteral("geändert"));
    Q.Post();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT AuftragID, Text FROM tAuftrag;")), QStringLiteral("1|geändert"));
  }

  void DeleteRemovesTheRow()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tKunde ORDER BY KundeID"));
    Q.Open();
    QVERIFY(Q.Locate(QStringLiteral("Name"), QStringLiteral("Zander")));
    // The row goes both from the dataset, leaving 4 rows, and from the file.
    Q.Delete();
    QCOMPARE(Q.RecordCount(), 4);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*), sum(Name = 'Zander') FROM tKunde;")),
             QStringLiteral("4|0"));
    // A row that another writer removed meanwhile is reported, not ignored.
    QVERIFY(FDB.Execute(QStringLiteral("DELETE FROM tKunde WHERE KundeID = 4")));
    // The dataset was not reread, so it still holds customer 4 although the file no longer does.
    QVERIFY(Q.Locate(QStringLiteral("KundeID"), 4));
    Q.Edit();
    Q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("weg"));
    // Post raises EDatabaseError instead of leaving the vanished row unnoticed.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Q.Post());
    // A refused Post leaves the record in edit mode. Cancel then discards the change.
    QCOMPARE(Q.State(), dsEdit);
    Q.Cancel();
  }

  void PostBreakingForeignKeyIsRefused_data()
  {
    // Each row runs the test once: with true through Append, with false through editing the
    // existing order.
    QTest::addColumn<bool>("Insert");
    QTest::newRow("insert") << true;
    QTest::newRow("edit") << false;
  }

  void PostBreakingForeignKeyIsRefused()
  {
    QFETCH(bool, Insert);
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT * FROM tAuftrag"));
    Q.Open();
    if (Insert) {
      Q.Append();
      Q.FieldByName(QStringLiteral("Text")).SetAsString(QStringLiteral("zweiter"));
    } else
      Q.Edit();
    // No customer has key 999, so either post breaks the FK_Kunde reference.
    Q.FieldByName(QStringLiteral("FkKunde")).SetAsInteger(999);
    QString Message;
    // If Post does not throw, Message stays empty and the check below fails.
    try {
      Q.Post();
    } catch (const ESQLError &E) {
      Message = E.Message();
    }
    QVERIFY2(Message.contains(QLatin1String("FOREIGN KEY constraint failed")), qPrintable(Message));
    // The dataset stays in the insert or edit state it was in before Post.
    QCOMPARE(Q.State(), Insert ? dsInsert : dsEdit);
    // The file still holds only the seeded order, with its customer 1 and text "erster".
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*), max(FkKunde), group_concat(Text) FROM tAuftrag;")),
             QStringLiteral("1|1|erster"));
    Q.Cancel();
  }

  void JoinIsReadOnlyUnlessTableNamed()
  {
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT a.AuftragID, a.Text, k.Name FROM tAuftrag a JOIN tKunde k ON k.KundeID = a.FkKunde"));
    Q.Open();
    // A join names two tables, so the dataset reports that it cannot write its rows back.
    QVERIFY(!Q.CanModify());
    Q.Edit();
    Q.FieldByName(QStringLiteral("Text")).SetAsString(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Q.Post());
    Q.Cancel();
    Q.Close();
    // The table is set while the dataset is closed and takes effect on the next Open.
    Q.SetUpdateTableName(QStringLiteral("tAuftrag"));
    Q.Open();
    QVERIFY(Q.CanModify());
    Q.Edit();
    Q.FieldByName(QStringLiteral("Text")).SetAsString(QStringLiteral("geändert"));
    // Name comes from tKunde, not from the named table. The check below shows it stays "Mutter" in
    // the file.
    Q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("nicht geschrieben"));
    Q.Post();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Text FROM tAuftrag; SELECT Name FROM tKunde WHERE KundeID = 1;")),
             QStringLiteral("geändert\nMutter"));
  }

  // A read-only query never writes its rows back, even from one table.
  void ReadOnlySQLIsNeverWrittenBack()
  {
    TSQLiteQuery Q(&FDB);
    // Set before Open. Even though the text reads a single table with its key, CanModify stays
    // false and Post throws.
    Q.SetReadOnlySQL(true);
    Q.SetSQL(QStringLiteral("SELECT KundeID, Name FROM tKunde ORDER BY KundeID"));
    Q.Open();
    QCOMPARE(Q.RecordCount(), 5);
    QVERIFY(!Q.CanModify());
    Q.Edit();
    Q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Q.Post());
    Q.Cancel();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Name FROM tKunde WHERE KundeID = 1;")), QStringLiteral("Mutter"));
  }

  // What Open reads is capped by rows and by bytes of text and blobs; an
  // endless recursive query ends at the cap.
  void ReadLimits_data()
  {
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<int>("MaxRows");
    QTest::addColumn<qint64>("MaxBytes");
    QTest::addColumn<QString>("Error"); // empty: read whole
    // In UTF-8 the five names are 6+7+7+10+6 = 36 bytes (ü and Ü take two bytes each), so 36 fits
    // and 35 is one byte too few. A cap of 0 is given where the other cap is the one being tested.
    QTest::newRow("within") << "SELECT Name FROM tKunde" << 5 << qint64(36) << "";
    QTest::newRow("one row too many") << "SELECT Name FROM tKunde" << 4 << qint64(0) << "mehr als 4 Zeilen";
    QTest::newRow("one byte too many") << "SELECT Name FROM tKunde" << 0 << qint64(35) << "mehr als 35 Bytes";
    // zeroblob(1000) is one 1000-byte blob, one byte over the 999 cap.
    QTest::newRow("blob") << "SELECT zeroblob(1000)" << 0 << qint64(999) << "mehr als 999 Bytes";
    // The recursive CTE has no stop condition, so only the 1000-row cap ends the read.
    QTest::newRow("endless") << "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c"
                             << 1000 << qint64(0) << "mehr als 1000 Zeilen";
  }
  void ReadLimits()
  {
    QFETCH(QString, SQL);
    QFETCH(int, MaxRows);
    QFETCH(qint64, MaxBytes);
    QFETCH(QString, Error);
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(SQL);
    Q.SetReadLimits(MaxRows, MaxBytes);
    try {
      Q.Open();
      // Reached only when Open did not throw, which is correct only for rows that expect no error.
      QVERIFY2(Error.isEmpty(), "read past the cap");
    } catch (const ESQLError &e) {
      QVERIFY2(!Error.isEmpty() && e.Message().contains(Error), qPrintable(e.Message()));
      // An Open stopped by a cap leaves the dataset closed.
      QVERIFY(!Q.Active());
    }
  }

  // The memory cap counts each value at what the dataset holds for it: its
  // cell in the column store, and a text's own heap block in UTF-16. Ten
  // thousand rows of twenty numbers fit in 4 MB, as many one-letter texts
  // (about 14 MB as held) do not; fifty texts of 100,000 letters are 5 MB
  // of UTF-8 but twice that as held.
  void MemoryCapCountsValuesAsHeld_data()
  {
    QTest::addColumn<QString>("Columns");
    QTest::addColumn<int>("Rows");
    QTest::addColumn<qint64>("MaxMemory");
    QTest::addColumn<bool>("Fits");
    QStringList numbers, letters;
    for (int i = 1; i <= 20; ++i) {
      numbers << QStringLiteral("n + %1 AS c%1").arg(i);
      letters << QStringLiteral("'a' AS c%1").arg(i);
    }
    // qint64(4) << 20 is 4,194,304 bytes, the 4 MB that the error message must name.
    QTest::newRow("numbers") << numbers.join(QStringLiteral(", ")) << 10000 << (qint64(4) << 20) << true;
    QTest::newRow("one-letter texts") << letters.join(QStringLiteral(", ")) << 10000 << (qint64(4) << 20) << false;
    QTest::newRow("one-letter texts, room enough") << letters.join(QStringLiteral(", ")) << 10000 << (qint64(16) << 20)
                                                   << true;
    // 50 texts of 100,000 letters take 10,000,000 bytes in UTF-16. That is above 8 << 20 =
    // 8,388,608 and below 12 << 20 = 12,582,912.
    QTest::newRow("long texts") << "printf('%.*c', 100000, 'x') AS t" << 50 << (qint64(8) << 20) << false;
    QTest::newRow("long texts, room enough") << "printf('%.*c', 100000, 'x') AS t" << 50 << (qint64(12) << 20) << true;
  }
  void MemoryCapCountsValuesAsHeld()
  {
    QFETCH(QString, Columns);
    QFETCH(int, Rows);
    QFETCH(qint64, MaxMemory);
    QFETCH(bool, Fits);
    TSQLiteQuery Q(&FDB);
    // The WHERE clause stops the recursion once n reaches Rows, so exactly Rows rows are produced.
    Q.SetSQL(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) SELECT %2 FROM c")
                 .arg(Rows)
                 .arg(Columns));
    // Only the memory cap is given; the other limits are passed as 0.
    Q.SetReadLimits(0, 0, 0, MaxMemory);
    qint64 Reported = 0;
    // Each report must be larger than the previous one and never above the cap.
    Q.OnReadMemory = [&](qint64 AHeld) {
      QVERIFY(AHeld > Reported && AHeld <= MaxMemory);
      Reported = AHeld;
    };
    try {
      Q.Open();
      QVERIFY2(Fits, "held past the cap");
      QCOMPARE(Q.RecordCount(), Rows);
    } catch (const ESQLReadLimit &e) {
      QVERIFY2(!Fits, qPrintable(e.Message()));
      QVERIFY(e.IsMemory());
      // MaxMemory >> 20 turns the cap back into megabytes, for example 4, for the expected
      // message.
      QVERIFY2(e.Message().contains(QStringLiteral("mehr als %1 MB Arbeitsspeicher").arg(MaxMemory >> 20)),
               qPrintable(e.Message()));
      QVERIFY(!Q.Active());
    }
    // Told as it grew, a megabyte at a time.
    QVERIFY(Reported > MaxMemory / 4);
  }

  void GermanLike_data()
  {
    QTest::addColumn<QString>("Pattern");
    QTest::addColumn<QStringList>("Names");
    // "MÜ%" finds both ü spellings, whatever their case, but neither Mueller nor Mutter. ü is not
    // treated as u or ue.
    QTest::newRow("upper umlaut") << QStringLiteral("MÜ%") << QStringList{QStringLiteral("Müller"), QStringLiteral("MÜLLER AG")};
    QTest::newRow("lower umlaut") << QStringLiteral("mü%") << QStringList{QStringLiteral("Müller"), QStringLiteral("MÜLLER AG")};
    // "mu%" finds Mutter and Mueller but not the two names with ü.
    QTest::newRow("ascii") << QStringLiteral("mu%") << QStringList{QStringLiteral("Mutter"), QStringLiteral("Mueller")};
    // "_" matches the single letter ü, so only Müller has six letters of this shape.
    QTest::newRow("one char") << QStringLiteral("m_ller") << QStringList{QStringLiteral("Müller")};
    // Case is ignored inside the pattern too: "LER" matches "ller" and "LLER".
    QTest::newRow("inside") << QStringLiteral("%LER%") << QStringList{QStringLiteral("Müller"), QStringLiteral("Mueller"), QStringLiteral("MÜLLER AG")};
  }

  void GermanLike()
  {
    QFETCH(QString, Pattern);
    QFETCH(QStringList, Names);
    TSQLiteQuery Q(&FDB);
    Q.SetSQL(QStringLiteral("SELECT Name FROM tKunde WHERE Name LIKE ? ORDER BY KundeID"));
    Q.Params = {Pattern};
    Q.Open();
    QStringList Found;
    // Collects column 0 of every row in dataset order, which is KundeID order because of the ORDER
    // BY.
    for (Q.First(); !Q.Eof(); Q.Next())
      Found << Q.Fields(0).AsString();
    QCOMPARE(Found, Names);
  }

  void LikeWithEscape()
  {
    // Inside this class, the member functions named GermanLike hide the free function, hence "::".
    // With '!' as escape, the "%" after it matches only a literal percent sign.
    QVERIFY(::GermanLike(QStringLiteral("100!%"), QStringLiteral("100%"), U'!'));
    QVERIFY(!::GermanLike(QStringLiteral("100!%"), QStringLiteral("1000"), U'!'));
    // The ESCAPE clause works through SQL as well, and 'A' matches 'a' with no regard to case.
    QCOMPARE(FDB.QueryValue(QStringLiteral("SELECT 'A%B' LIKE 'a!%%' ESCAPE '!'")).toInt(), 1);
    // NULL LIKE anything gives NULL, which arrives as an invalid QVariant.
    QCOMPARE(FDB.QueryValue(QStringLiteral("SELECT NULL LIKE 'a'")), QVariant());
  }

  void GermanOrder()
  {
    TSQLiteQuery Q(&FDB);
    // SQLOrderByText builds the SQLite ORDER BY term for Name. MÜLLER AG is left out so that only
    // four names are ordered.
    Q.SetSQL(QStringLiteral("SELECT Name FROM tKunde WHERE Name <> 'MÜLLER AG' ORDER BY ") +
             SQLOrderByText(sdSQLite, QStringLiteral("Name")));
    Q.Open();
    QStringList Names;
    for (Q.First(); !Q.Eof(); Q.Next())
      Names << Q.Fields(0).AsString();
    QCOMPARE(Names, (QStringList{QStringLiteral("Mueller"), QStringLiteral("Müller"), QStringLiteral("Mutter"),
                                 QStringLiteral("Zander")}));
    // "ß" and "SS" are not treated as equal: Straße sorts after STRASSE.
    QVERIFY(GermanCompare(u"Straße", u"STRASSE") > 0);
    QCOMPARE(GermanCompare(u"ÄRGER", u"ärger"), 0);
    // Arger and Ärger compare unequal, the plain A first. Yet Ärger still sorts before Armut, so Ä
    // is ordered with A rather than after Z.
    QVERIFY(GermanCompare(u"Arger", u"Ärger") < 0);
    QVERIFY(GermanCompare(u"Ärger", u"Armut") < 0);
  }

  // integrity_check prints "ok", and no schema entry in sqlite_master contains DE_CI. The file
  // then needs nothing from these connections to be read.
  void FileStaysReadableBySqlite3()
  {
    // Our collation and LIKE live only in our connections; the file names neither.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM sqlite_master "
                                           "WHERE sql LIKE '%DE_CI%';")),
             QStringLiteral("ok\n0"));
  }

  void SQLServerTexts_data()
  {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("top") << QStringLiteral("SELECT TOP 1 ObjektNr FROM tObjekt ORDER BY ObjektNr DESC")
                         << QStringLiteral("SELECT ObjektNr FROM tObjekt ORDER BY ObjektNr DESC LIMIT 1");
    QTest::newRow("top and semicolon") << QStringLiteral("SELECT TOP 5 * FROM t;")
                                       << QStringLiteral("SELECT * FROM t LIMIT 5;");
    QTest::newRow("two statements") << QStringLiteral("SELECT TOP 1 a FROM t ; SELECT b FROM u;")
                                    << QStringLiteral("SELECT a FROM t LIMIT 1 ; SELECT b FROM u;");
    QTest::newRow("sub-select") << QStringLiteral("SELECT a FROM t WHERE b = (SELECT TOP 1 c FROM u ORDER BY c)")
                                << QStringLiteral("SELECT a FROM t WHERE b = (SELECT c FROM u ORDER BY c LIMIT 1)");
    QTest::newRow("isnull") << QStringLiteral("SELECT ISNULL(Name, '') FROM t")
                            << QStringLiteral("SELECT IFNULL(Name, '') FROM t");
    QTest::newRow("concat") << QStringLiteral("SELECT Name + ', ' + Vorname FROM t")
                            << QStringLiteral("SELECT Name || ', ' || Vorname FROM t");
    // Text inside quotes is left alone. So is a "+" between numbers, unlike the "+" between texts
    // in the concat row.
    QTest::newRow("literal untouched") << QStringLiteral("SELECT 'TOP 1 + ISNULL(' FROM t WHERE a + 1 = 2")
                                       << QStringLiteral("SELECT 'TOP 1 + ISNULL(' FROM t WHERE a + 1 = 2");
  }

  void SQLServerTexts()
  {
    QFETCH(QString, Text);
    QFETCH(QString, Expected);
    QCOMPARE(SQLiteFromMSSQL(Text), Expected);
  }

  void TranslatedTextsRun()
  {
    // TOP 1 becomes LIMIT 1, ISNULL becomes IFNULL and "+" becomes "||". The highest KundeID is
    // Zander, whose Notiz is NULL, so the result is "leer Zander".
    const QString SQL = SQLiteFromMSSQL(
        QStringLiteral("SELECT TOP 1 ISNULL(Notiz, 'leer') + ' ' + Name FROM tKunde ORDER BY KundeID DESC"));
    QCOMPARE(FDB.QueryValue(SQL).toString(), QStringLiteral("leer Zander"));
    // SQLLimit goes the other way for SQL Server, putting TOP after SELECT.
    QCOMPARE(SQLLimit(sdMSSQL, QStringLiteral("SELECT a FROM t"), 3), QStringLiteral("SELECT TOP 3 a FROM t"));
    QCOMPARE(SQLConcat(sdSQLite, {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a || b"));
  }
};

TRALO_TEST(SQLiteQuery)
#include "tst_SQLiteQuery.moc"
