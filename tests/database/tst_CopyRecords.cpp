// The key log, and copying rows under new keys on a calculation database
// made by the data module and filled by sqlite3 from the quote fixtures;
// what the copy wrote is judged by sqlite3. Contract 12 holds eight
// room-book nodes (root, two buildings, a floor, four rooms) and three room
// additions; contract 13 is empty and takes the copies.
#include "CalcDatabaseFixture.h"
#include "database/uCopyRecords.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlVariant.h"

#include <functional>

namespace {

const QString kFolder = QStringLiteral("copyrecords");

// Runs ASQL against the database file through the sqlite3 script helper and returns its output;
// the expected texts below show rows separated by newlines and columns by "|".
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// The tree of a contract as "name<parent name" lines, by name; a root
// shows "-" and a lost parent "NULL".
QString TreeSQL(int AContract)
{
  // The parent join is limited to the same contract, so a FkOrdner that points to no row of that
  // contract, such as the root's 0, gives '-'. Only a real NULL gives 'NULL'. %1 appears twice and
  // arg fills both, so a room under a floor named X reads "room<X".
  return QStringLiteral("SELECT c.Bezeichnung || '<' || CASE WHEN c.FkOrdner IS NULL THEN 'NULL' "
                        "ELSE COALESCE(p.Bezeichnung, '-') END FROM tArbeitsposition c "
                        "LEFT JOIN tArbeitsposition p ON p.ArbeitspositionID = c.FkOrdner AND p.FkObjektvertrag = %1 "
                        "WHERE c.FkObjektvertrag = %1 ORDER BY c.Bezeichnung;")
      .arg(AContract);
}

// Builds an open in-memory table: an autoincrement ID plus AFields - 1 integer fields F1, F2 and
// so on, so AFields counts ID too. Row r gets F1 = r, so three rows hold 0, 1 and 2.
std::unique_ptr<TMemTable> MemTable(int AFields, int ARows)
{
  auto T = std::make_unique<TMemTable>();
  T->AddField(QStringLiteral("ID"), ftAutoInc);
  for (int i = 1; i < AFields; ++i)
    T->AddField(QStringLiteral("F%1").arg(i), ftInteger);
  T->Open();
  for (int r = 0; r < ARows; ++r) {
    T->Append();
    T->Fields(1).SetAsInteger(r);
    T->Post();
  }
  return T;
}

} // namespace

class CopyRecords : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  // Path of the database file opened in init; each sqlite3 check reads this file directly rather
  // than through FData.
  QString FFile;

  // Builds a query on the test's connection; every copy here reads its source and destination
  // through such queries, so rows posted to a destination land in the database file that sqlite3
  // then reads.
  std::unique_ptr<TDataSet> Query(const QString &ASQL) { return FData.CreateQuery(ASQL); }
  // AWhere is appended straight after the contract condition, so it must begin with " AND"; rows
  // come in Position order.
  std::unique_ptr<TDataSet> Nodes(int AContract, const QString &AWhere = QString())
  {
    return Query(QStringLiteral("SELECT * FROM tArbeitsposition WHERE FkObjektvertrag = %1%2 ORDER BY Position")
                     .arg(AContract)
                     .arg(AWhere));
  }

  // Copies contract 12's nodes (filtered by AWhere) into contract 13.
  int CopyNodes(TCopyRecordLog &ALog, const QString &AWhere = QString())
  {
    // Source and destination are separate queries on the same table. FkOrdner values are rewritten
    // through the log, and every copy is moved to contract 13. 0 is the result each caller expects
    // on success.
    auto Src = Nodes(12, AWhere);
    auto Dst = Nodes(13);
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst.get());
    C.SetKeyFieldName(QStringLiteral("ArbeitspositionID"));
    C.SetParentFieldName(QStringLiteral("FkOrdner"));
    C.SetLog(&ALog);
    C.AddChange(QStringLiteral("FkObjektvertrag"), 13);
    return C.Execute();
  }

  // orzFkArbeitsposition is rewritten through ANodes, so the nodes must already have been copied
  // with that log. The optional filter log and the configure hook are applied before Execute, and
  // the hook can add further foreign keys.
  int CopyAdditions(TCopyRecordLog &ANodes, TCopyRecordLog *AFilterLog = nullptr,
                    TCopyRecordsFilter AMode = crfInclude, const std::function<void(TCopyRecords &)> &AConfigure = {})
  {
    auto Src = Query(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = 12"));
    auto Dst = Query(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = 13"));
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst.get());
    C.SetKeyFieldName(QStringLiteral("orzID"));
    C.AddChange(QStringLiteral("orzFkObjektVertrag"), 13);
    C.AddForeignKey(QStringLiteral("orzFkArbeitsposition"), &ANodes);
    if (AFilterLog)
      C.AddForeignFilter(QStringLiteral("orzFkArbeitsposition"), AFilterLog, AMode);
    if (AConfigure)
      AConfigure(C);
    return C.Execute();
  }

private Q_SLOTS:
  // Runs before each test function; a failed open shows the data module's last error, and
  // LoadFixtures must return an empty string for success.
  void init()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("copy.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    QCOMPARE(DatabaseTest::LoadFixtures(FData, FFile, {QStringLiteral("quote.sql"), QStringLiteral("copy-records.sql")}),
             QString());
  }
  // Disconnects after each test function so the next init can open the file again.
  void cleanup() { FData.Disconnect(); }

  // --- the key log
  void keyLog_data()
  {
    // "old=new" registers; "#old=new" registers numbers at once, as a
    // set-wise copy does; "?old=expected" asks; "!n" counts the entries
    QTest::addColumn<QStringList>("steps");
    // The lookup returns the new key exactly as it was registered.
    QTest::newRow("registered") << QStringList{"17=5012", "?17=5012"};
    QTest::newRow("overwritten") << QStringList{"17=5012", "17=6000", "?17=6000"};
    // An unknown key, an empty key and the text of old and new key run together all give an empty
    // answer.
    QTest::newRow("unknown key") << QStringList{"17=5012", "?18=", "?=", "?175012="};
    // Text keys are found whatever their case.
    QTest::newRow("case of text keys") << QStringList{"AbC=1", "?abc=1", "?ABC=1"};
    // Registering an empty old key adds nothing: the count stays 0, and the new value 9 cannot be
    // used as a key either.
    QTest::newRow("empty old key kept out") << QStringList{"=9", "?=", "?9=", "!0"};
    QTest::newRow("numbers at once") << QStringList{"#17=5012", "#-3=4", "?17=5012", "?-3=4", "!2"};
    // A key registered as a number matches only its plain decimal text: a leading zero, a plus
    // sign, spaces or ".0" all miss.
    QTest::newRow("numbers only in their own spelling")
        << QStringList{"#17=5012", "?017=", "?+17=", "? 17=", "?17 =", "?17.0="};
    // Text and numeric registrations of the same key share one entry; the later one wins and the
    // count stays 1.
    QTest::newRow("one replaces a number") << QStringList{"#17=5012", "17=6000", "?17=6000", "!1"};
    QTest::newRow("a number replaces one") << QStringList{"17=6000", "#17=5012", "?17=5012", "!1"};
  }
  void keyLog()
  {
    // Steps are split at the first "=": for "?17=5012", Eq is 3, the key is mid(1, 2) = "17" and
    // the expected text is "5012". "?=" asks for the empty key and expects an empty answer. "!n"
    // has no "=" and reads only its count.
    QFETCH(QStringList, steps);
    // The key field name given to the constructor is kept and returned unchanged.
    TCopyRecordLog Log(QStringLiteral("ID"));
    QCOMPARE(Log.KeyFieldname(), QStringLiteral("ID"));
    for (const QString &Step : steps) {
      const qsizetype Eq = Step.indexOf(QLatin1Char('='));
      if (Step.startsWith(QLatin1Char('?')))
        QCOMPARE(Log.GetNewKey(Step.mid(1, Eq - 1)), Step.mid(Eq + 1));
      else if (Step.startsWith(QLatin1Char('!')))
        QCOMPARE(Log.Count(), Step.mid(1).toInt());
      else if (Step.startsWith(QLatin1Char('#')))
        Log.RegisterKeys({{Step.mid(1, Eq - 1).toLongLong(), Step.mid(Eq + 1).toLongLong()}});
      else
        Log.RegisterKey(Step.left(Eq), Step.mid(Eq + 1));
    }
  }

  void foreignKeyLogs()
  {
    // These logs are built without a key field name; they serve only as lists of old and new keys
    // for RegisterForeignKey.
    TCopyRecordLog Nodes, Other, Additions;
    Nodes.RegisterKey(QStringLiteral("17"), QStringLiteral("5012"));
    Other.RegisterKey(QStringLiteral("17"), QStringLiteral("99"));
    // Before any registration, the field has no list and a lookup gives an empty string.
    QVERIFY(!Additions.IsForeignKeyListAvailable(QStringLiteral("orzFkArbeitsposition")));
    QCOMPARE(Additions.GetForeignKeyValue(QStringLiteral("orzFkArbeitsposition"), QStringLiteral("17")), QString());
    Additions.RegisterForeignKey(QStringLiteral("orzFkArbeitsposition"), &Nodes);
    Additions.RegisterForeignKey(QStringLiteral("ORZFKARBEITSPOSITION"), &Other); // the first one answers
    // Foreign key field names match whatever their case, for both the availability check and the
    // lookup.
    QVERIFY(Additions.IsForeignKeyListAvailable(QStringLiteral("orzfkarbeitsposition")));
    QCOMPARE(Additions.GetForeignKeyValue(QStringLiteral("orzFKArbeitsposition"), QStringLiteral("17")),
             QStringLiteral("5012"));
    // A known field with an unknown old key gives an empty string, and so does a field that has no
    // list.
    QCOMPARE(Additions.GetForeignKeyValue(QStringLiteral("orzFkArbeitsposition"), QStringLiteral("18")), QString());
    QCOMPARE(Additions.GetForeignKeyValue(QStringLiteral("orzFkTyp"), QStringLiteral("17")), QString());
  }

  // --- copying
  void copiesTreeAndAdditions()
  {
    TCopyRecordLog Log(QStringLiteral("ArbeitspositionID"));
    QCOMPARE(CopyNodes(Log), 0);
    // One log entry per copied node, so all eight nodes were copied.
    QCOMPARE(Log.Count(), 8);
    QCOMPARE(CopyAdditions(Log), 0);

    // The copy has the old tree's shape, its root's parent (0) became NULL.
    QString Old = Sqlite3(FFile, TreeSQL(12));
    // The source root's FkOrdner is 0, which TreeSQL shows as "-". Its copy has NULL there, so the
    // old text is adjusted before the two trees are compared.
    Old.replace(QStringLiteral("Raumbuch<-"), QStringLiteral("Raumbuch<NULL"));
    QCOMPARE(Sqlite3(FFile, TreeSQL(13)), Old);
    // Seven copies have a parent that is itself a copy: every node but the root.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition c JOIN tArbeitsposition p "
                                           "ON p.ArbeitspositionID = c.FkOrdner WHERE c.FkObjektvertrag = 13 "
                                           "AND p.FkObjektvertrag = 13;")),
             QStringLiteral("7"));
    // Every new key is in the log, and the additions sit on the copies.
    for (const QString &Old : {QStringLiteral("101"), QStringLiteral("105"), QStringLiteral("107")})
      QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT FkObjektvertrag FROM tArbeitsposition WHERE "
                                             "ArbeitspositionID = %1;")
                                  .arg(Log.GetNewKey(Old))),
               QStringLiteral("13"));
    // orzFkIntervall has no foreign key rule here, so the plans 0, 0 and 22 are copied unchanged.
    // A NULL price stays NULL, and the COALESCE makes it visible as text.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT n.Bezeichnung, z.orzMenge, COALESCE(z.orzEinzelpreis, 'NULL'), "
                                           "z.orzFkIntervall FROM tObjektVertragRaumZusatz z JOIN tArbeitsposition n "
                                           "ON n.ArbeitspositionID = z.orzFkArbeitsposition WHERE "
                                           "z.orzFkObjektVertrag = 13 AND n.FkObjektvertrag = 13 ORDER BY z.orzID;")),
             QStringLiteral("Büro|2.0|NULL|0\nSitzung|4.0|1.5|0\nKorridor|1.0|NULL|22"));
    // Each copy meets exactly one row in this join on orzID, so no copy kept an original's orzID.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragRaumZusatz z JOIN tObjektVertragRaumZusatz o "
                                           "ON o.orzID = z.orzID WHERE z.orzFkObjektVertrag = 13;")),
             QStringLiteral("3"));
  }

  void filteredFloorLeavesRoomsWithoutParent()
  {
    TCopyRecordLog Log(QStringLiteral("ArbeitspositionID"));
    // Node 105 is left out of the source. The rows it parented find no new key for FkOrdner and
    // end up with NULL, like the copied root: with the fixture this gives Korridor and Sitzung.
    QCOMPARE(CopyNodes(Log, QStringLiteral(" AND ArbeitspositionID <> 105")), 0);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Bezeichnung FROM tArbeitsposition WHERE FkObjektvertrag = 13 "
                                           "AND FkOrdner IS NULL ORDER BY Bezeichnung;")),
             QStringLiteral("Korridor\nRaumbuch\nSitzung"));
    // A foreign key the log does not know is left as the new row has it.
    QCOMPARE(Log.GetNewKey(QStringLiteral("105")), QString());
  }

  // A source that returns one old key twice: the later copy's new key is
  // the one the parents get, also those of copies written before it, and
  // the earlier copy, whose key the log no longer knows, keeps its parent.
  void repeatedOldKey()
  {
    // Four single-row selects are joined by UNION ALL, so the source returns 101, 102, 101, 108 in
    // that order, with 101 twice.
    const QString One = QStringLiteral("SELECT * FROM tArbeitsposition WHERE ArbeitspositionID = %1");
    auto Src = Query(QStringList{One.arg(101), One.arg(102), One.arg(101), One.arg(108)}.join(
        QStringLiteral(" UNION ALL ")));
    auto Dst = Nodes(13);
    TCopyRecordLog Log(QStringLiteral("ArbeitspositionID"));
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst.get());
    C.SetKeyFieldName(QStringLiteral("ArbeitspositionID"));
    C.SetParentFieldName(QStringLiteral("FkOrdner"));
    C.SetLog(&Log);
    C.AddChange(QStringLiteral("FkObjektvertrag"), 13);
    QCOMPARE(C.Execute(), 0);
    // Rows are ordered by new key, which the expected text takes as copy order. The first root
    // copy keeps its 0, and the second has NULL. Both building copies point to the second root
    // copy, whose key the log holds for 101.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT Bezeichnung, CASE WHEN FkOrdner IS NULL THEN 'NULL' WHEN "
                                           "FkOrdner = %1 THEN 'Raumbuch' ELSE FkOrdner END FROM tArbeitsposition "
                                           "WHERE FkObjektvertrag = 13 ORDER BY ArbeitspositionID;")
                                .arg(Log.GetNewKey(QStringLiteral("101")))),
             QStringLiteral("Raumbuch|0\nGebäude A|Raumbuch\nRaumbuch|NULL\nGebäude B|Raumbuch"));
  }

  void foreignFilter_data()
  {
    QTest::addColumn<int>("mode");
    // Names are read through the copied additions' node references, in orzID order.
    QTest::addColumn<QString>("copied"); // nodes of the copied additions
    // The filter's log knows the room "Büro" only.
    QTest::newRow("crfInclude drops rows whose reference is known") << int(crfInclude)
                                                                    << QStringLiteral("Sitzung,Korridor");
    QTest::newRow("crfExclude keeps only those") << int(crfExclude) << QStringLiteral("Büro");
  }
  void foreignFilter()
  {
    QFETCH(int, mode);
    QFETCH(QString, copied);
    TCopyRecordLog Log(QStringLiteral("ArbeitspositionID"));
    QCOMPARE(CopyNodes(Log), 0);
    TCopyRecordLog Known;
    // Old key 103 is the node Büro, the same row addChange reads for its tArbeitsposition case.
    // The filter is checked against this old reference value.
    Known.RegisterKey(QStringLiteral("103"), QStringLiteral("1"));
    // The data column holds an int, so it is cast back to the filter enum.
    TCopyRecordsFilter Filter = TCopyRecordsFilter(mode);
    QCOMPARE(CopyAdditions(Log, &Known, Filter), 0);
    // GROUP_CONCAT joins the names with commas in orzID order; an empty result would come back as
    // an empty string.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT GROUP_CONCAT(n.Bezeichnung) FROM (SELECT n.Bezeichnung FROM "
                                           "tObjektVertragRaumZusatz z JOIN tArbeitsposition n ON "
                                           "n.ArbeitspositionID = z.orzFkArbeitsposition WHERE "
                                           "z.orzFkObjektVertrag = 13 ORDER BY z.orzID) n;")),
             copied);
  }

  // A foreign key beyond its log: the additions' plans (0, 0, 22) through
  // a log that knows plan 22 only, or through none (the plans stay behind).
  void foreignKeyRules_data()
  {
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("keepCodes");
    QTest::addColumn<QString>("when"); // the node that makes the plan a key; empty: every one
    QTest::addColumn<QString>("plans"); // of the copies, in order
    // Worked traces for plans 0, 0 and 22. With the log, 22 becomes 21 and the unknown 0 becomes
    // NULL unless codes are kept. Without a log, 22 becomes NULL, and only kept codes save the 0s.
    QTest::newRow("unknown values unwritten") << true << false << "" << "NULL,NULL,21";
    QTest::newRow("codes kept") << true << true << "" << "0,0,21";
    QTest::newRow("null log: no new key") << false << false << "" << "NULL,NULL,NULL";
    QTest::newRow("null log, codes kept") << false << true << "" << "0,0,NULL";
    // With a condition on node 106, only the addition on node 106 treats its plan as a key: its 0
    // becomes NULL. The others keep 0 and 22 unchanged, so 22 is not mapped to 21 here.
    QTest::newRow("a key only on node 106") << true << false << "106" << "0,NULL,22";
  }
  void foreignKeyRules()
  {
    QFETCH(bool, log);
    QFETCH(bool, keepCodes);
    QFETCH(QString, when);
    QFETCH(QString, plans);
    TCopyRecordLog Nodes(QStringLiteral("ArbeitspositionID"));
    QCOMPARE(CopyNodes(Nodes), 0);
    TCopyRecordLog Plans(QStringLiteral("ObjektDispositionsplanID"));
    // Plan 22 is known and maps to 21; plan 0 is not in the log.
    Plans.RegisterKey(QStringLiteral("22"), QStringLiteral("21"));
    QCOMPARE(CopyAdditions(Nodes, nullptr, crfInclude,
                           [&](TCopyRecords &C) {
                             // A rule with only keepCodes applies to every row. The three-part
                             // form names the field and the old value that must match for the rule
                             // to apply.
                             TCopyRecordsKeyRule Rule{keepCodes};
                             if (!when.isEmpty())
                               Rule = {keepCodes, QStringLiteral("orzFkArbeitsposition"), when};
                             // A null log is accepted; the rows "null log" show what then happens
                             // to the plans.
                             C.AddForeignKey(QStringLiteral("orzFkIntervall"), log ? &Plans : nullptr, Rule);
                           }),
             0);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT GROUP_CONCAT(p) FROM (SELECT COALESCE(orzFkIntervall, 'NULL') AS p "
                                           "FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = 13 ORDER BY orzID);")),
             plans);
  }

  // Source and destination read the same table with the same filter, so the
  // destination's second look also returns the originals: they keep their
  // values and parents, and the copies form a tree of their own.
  void sameTableAndFilter_data()
  {
    QTest::addColumn<bool>("oneObject");
    QTest::newRow("two queries") << false;
    QTest::newRow("one query") << true;
  }
  void sameTableAndFilter()
  {
    QFETCH(bool, oneObject);
    // Snapshots the whole table before the copy; sqlite3 returns no output for the statement.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("CREATE TABLE tBefore AS SELECT * FROM tArbeitsposition;")), QString());
    auto Src = Nodes(12);
    // In the one-object case Other stays null and the source query also serves as destination.
    auto Other = oneObject ? nullptr : Nodes(12);
    TDataSet *Dst = oneObject ? Src.get() : Other.get();
    TCopyRecordLog Log(QStringLiteral("ArbeitspositionID"));
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst);
    C.SetKeyFieldName(QStringLiteral("ArbeitspositionID"));
    C.SetParentFieldName(QStringLiteral("FkOrdner"));
    C.SetLog(&Log);
    // No AddChange is made, so the copies stay in contract 12 and are read back by the same
    // filter.
    QCOMPARE(C.Execute(), 0);
    // The destination holds the 8 originals plus the 8 copies.
    QCOMPARE(Dst->RecordCount(), 16);
    // An empty EXCEPT means every original row is still present with all its values unchanged.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM tBefore EXCEPT "
                                           "SELECT * FROM tArbeitsposition);")),
             QStringLiteral("0"));
    // Contract 12 now has the 8 originals and 8 copies. The check after this relies on the
    // originals having keys up to 108 and the copies having keys above it.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = 12;")),
             QStringLiteral("16"));
    // Every copy but the root hangs under a copy.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT c.Bezeichnung FROM tArbeitsposition c WHERE "
                                           "c.ArbeitspositionID > 108 AND NOT EXISTS (SELECT 1 FROM tArbeitsposition p "
                                           "WHERE p.ArbeitspositionID = c.FkOrdner AND p.ArbeitspositionID > 108);")),
             QStringLiteral("Raumbuch"));
    // The root copy's parent 0 is stored as NULL, as in copiesTreeAndAdditions.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COALESCE(FkOrdner, 'NULL') FROM tArbeitsposition WHERE "
                                           "ArbeitspositionID = %1;")
                                .arg(Log.GetNewKey(QStringLiteral("101")))),
             QStringLiteral("NULL"));
  }

  void results_data()
  {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("copied");
    QTest::newRow("no source") << "nosource" << -1 << 0;
    QTest::newRow("closed source") << "closed" << -1 << 0;
    // The field counts include ID: 100 fields copy all three rows, while 101 make Execute fail and
    // copy nothing.
    QTest::newRow("100 fields") << "mem100" << 0 << 3;
    QTest::newRow("101 fields") << "mem101" << -1 << 0;
    QTest::newRow("differing field counts") << "counts" << -1 << 0;
    QTest::newRow("no destination") << "nodestination" << -1 << 0;
  }
  void results()
  {
    QFETCH(QString, setup);
    QFETCH(int, result);
    QFETCH(int, copied);
    // Only the "mem101" case uses 101 fields; every other case builds 100.
    const int Fields = setup == QLatin1String("mem101") ? 101 : 100;
    auto Src = MemTable(Fields, 3);
    // For "counts", the destination has one field fewer than the source.
    auto Dst = MemTable(setup == QLatin1String("counts") ? Fields - 1 : Fields, 0);
    TCopyRecords C;
    C.SetSource(setup == QLatin1String("nosource") ? nullptr : Src.get());
    C.SetDestination(setup == QLatin1String("nodestination") ? nullptr : Dst.get());
    C.SetKeyFieldName(QStringLiteral("ID"));
    // The source is closed after it was set, so Execute finds it closed.
    if (setup == QLatin1String("closed"))
      Src->Close();
    QCOMPARE(C.Execute(), result);
    // The destination still exists in the "nodestination" case, so its count of 0 is checked as
    // well.
    QCOMPARE(Dst->RecordCount(), copied);
    if (copied) {
      // The last destination row carries F1 = 2 from the third source row.
      Dst->Last();
      QCOMPARE(Dst->FieldByName(QStringLiteral("F1")).AsInteger(), 2);
    }
  }

  void emptySourceReopensDestination()
  {
    // Contract 99 gives a source with no rows.
    auto Src = Nodes(99);
    auto Dst = Nodes(13);
    int Opens = 0;
    // The hook is set after the query is created, so only opens during Execute are counted;
    // exactly one is expected with nothing to copy.
    Dst->AfterOpen = [&Opens](TDataSet &) { ++Opens; };
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst.get());
    C.SetKeyFieldName(QStringLiteral("ArbeitspositionID"));
    C.SetParentFieldName(QStringLiteral("FkOrdner"));
    QCOMPARE(C.Execute(), 0);
    QCOMPARE(Opens, 1);
    QVERIFY(Dst->IsEmpty());
  }

  void failingInsert_data()
  {
    QTest::addColumn<bool>("transaction");
    QTest::addColumn<QString>("kept");
    QTest::newRow("posted rows stay") << false << QStringLiteral("2");
    QTest::newRow("rolled-back transaction") << true << QStringLiteral("0");
  }
  void failingInsert()
  {
    QFETCH(bool, transaction);
    QFETCH(QString, kept);
    // The trigger aborts any insert once contract 13 holds two rows, so the first two copies are
    // posted and the third fails.
    QVERIFY(FData.RunCommand(QStringLiteral(
        "CREATE TRIGGER trKaputt BEFORE INSERT ON tArbeitsposition WHEN (SELECT COUNT(*) FROM tArbeitsposition "
        "WHERE FkObjektvertrag = 13) >= 2 BEGIN SELECT RAISE(ABORT, 'kaputt'); END;")));
    auto Src = Nodes(12);
    auto Dst = Nodes(13);
    TCopyRecordLog Log(QStringLiteral("ArbeitspositionID"));
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst.get());
    C.SetKeyFieldName(QStringLiteral("ArbeitspositionID"));
    C.SetParentFieldName(QStringLiteral("FkOrdner"));
    C.SetLog(&Log);
    C.AddChange(QStringLiteral("FkObjektvertrag"), 13);
    if (transaction)
      QVERIFY(FData.TransBegin());
    // Execute must report the failed insert as -3 and put the trigger's message in LastError.
    QCOMPARE(C.Execute(), -3);
    QVERIFY2(C.LastError.contains(QStringLiteral("kaputt")), qPrintable(C.LastError));
    // After the failure the destination is back in browse state with no pending insert. It holds
    // the two posted rows, and the log has their two keys.
    QCOMPARE(Dst->State(), dsBrowse);
    QCOMPARE(Dst->RecordCount(), 2);
    QCOMPARE(Log.Count(), 2);
    // Rolling back removes the two posted rows; without a transaction they stay in the file, as
    // the "kept" column expects.
    if (transaction)
      QVERIFY(FData.TransRollback());
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = 13;")),
             kept);
  }

  // Fixed values: applied in order, kept as text, read back by sqlite3 in
  // the column's own type.
  void addChange_data()
  {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariantList>("values"); // AddChange(field, v) in order
    QTest::addColumn<QString>("stored");      // quote() of the copy's field
    const QString Nodes = QStringLiteral("tArbeitsposition");
    // A later AddChange on the same field replaces an earlier one, so the Null is overridden by
    // "Neu".
    QTest::newRow("Null first, then a value") << Nodes << "Bezeichnung" << QVariantList{QVariant(), "Neu"} << "'Neu'";
    // An empty text stored last is written as NULL.
    QTest::newRow("value, then empty") << Nodes << "Bezeichnung" << QVariantList{"Neu", ""} << "NULL";
    QTest::newRow("Null clears a number") << Nodes << "Flaeche" << QVariantList{QVariant()} << "NULL";
    QTest::newRow("replaced") << Nodes << "Flaeche" << QVariantList{1.0, 2.5} << "2.5";
    // "abc" cannot go into a number field, so the change is skipped and the source value 40.0
    // stays.
    QTest::newRow("bad value skipped") << Nodes << "Flaeche" << QVariantList{"abc"} << "40.0";
    // An unknown field is ignored. The check then reads the name column, which shows the row was
    // still copied with 'Büro'.
    QTest::newRow("unknown field skipped") << Nodes << "GibtEsNicht" << QVariantList{1} << "'Büro'";
    QTest::newRow("float 0.1") << Nodes << "Flaeche" << QVariantList{0.1} << "0.1";
    // true is read back by sqlite3 as 1.
    QTest::newRow("Boolean") << Nodes << "wDi" << QVariantList{true} << "1";
    // A date is stored as ISO text with a "T" between date and time.
    QTest::newRow("date") << "tObjektVertragPosition" << "ovpFaelligAm"
                          << QVariantList{QDateTime(QDate(2024, 12, 31), QTime(8, 30, 15))}
                          << "'2024-12-31T08:30:15'";
    // The TDateTime wrapper is accepted like a date; a date with no time part gives midnight.
    QTest::newRow("date as TDateTime") << "tObjektVertragPosition" << "ovpFaelligAm"
                                       << QVariantList{QVariant::fromValue(TVarDate{EncodeDate(2025, 1, 2)})}
                                       << "'2025-01-02T00:00:00'";
    // A Currency value keeps all four decimals.
    QTest::newRow("Currency") << "tObjektVertragRaumZusatz" << "orzEinzelpreis"
                              << QVariantList{QVariant::fromValue(Currency::FromString(QStringLiteral("1.2345")))}
                              << "1.2345";
  }
  void addChange()
  {
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QVariantList, values);
    QFETCH(QString, stored);
    // One row of contract 12 each: node "Büro", the document, an addition.
    const QHash<QString, QStringList> Tables{
        {QStringLiteral("tArbeitsposition"), {"ArbeitspositionID", "FkObjektvertrag", "Bezeichnung", "103"}},
        {QStringLiteral("tObjektVertragPosition"), {"ovpID", "ovpFkObjektVertrag", "ovpBezeichnung", "81"}},
        {QStringLiteral("tObjektVertragRaumZusatz"), {"orzID", "orzFkObjektVertrag", "orzText", "71"}}};
    // Each entry holds the key field, the contract field, a text field to read when the changed
    // field is unknown, and the old key of the source row.
    const QStringList T = Tables.value(table);
    // arg with three strings fills %1, %2 and %3 in order.
    auto Src = Query(QStringLiteral("SELECT * FROM %1 WHERE %2 = %3").arg(table, T[0], T[3]));
    auto Dst = Query(QStringLiteral("SELECT * FROM %1 WHERE %2 = 13").arg(table, T[1]));
    TCopyRecords C;
    C.SetSource(Src.get());
    C.SetDestination(Dst.get());
    C.SetKeyFieldName(T[0]);
    // Moves the copy to contract 13, which the read-back query below filters on.
    C.AddChange(T[1], 13);
    for (const QVariant &V : values)
      C.AddChange(field, V);
    QCOMPARE(C.Execute(), 0);
    // FindField finds no such field in the unknown-field case, so the text column is read instead.
    const QString Column = Dst->FindField(field) ? field : T[2];
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT quote(%1) FROM %2 WHERE %3 = 13;").arg(Column, table, T[1])),
             stored);
  }

  void valueTextReadsBack_data()
  {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Null gives an empty string, not the text "NULL".
    QTest::newRow("Null") << QVariant() << QString();
    QTest::newRow("integer") << QVariant(42) << "42";
    QTest::newRow("float") << QVariant(0.1) << "0.1";
    // Floats are written with enough digits to read back the same double: 0.1 stays short, and 1/3
    // shows sixteen digits.
    QTest::newRow("float, all digits") << QVariant(1.0 / 3.0) << "0.3333333333333333";
    // A Boolean is spelled "False", with a capital letter.
    QTest::newRow("Boolean") << QVariant(false) << "False";
    QTest::newRow("Currency") << QVariant::fromValue(Currency::FromString(QStringLiteral("-1.2345"))) << "-1.2345";
    // Text is passed through unchanged, even when it contains "=".
    QTest::newRow("text") << QVariant(QStringLiteral("a=b")) << "a=b";
  }
  void valueTextReadsBack()
  {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(TCopyRecords::ValueText(value), text);
  }
};

TRALO_TEST(CopyRecords)
#include "tst_CopyRecords.moc"
