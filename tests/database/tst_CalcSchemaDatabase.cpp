// A calculation database created from the built-in schema, judged by the
// sqlite3 command: tables, keys, foreign keys and indexes per pragma, the
// initial rows, and the cascade from a site to everything that hangs on it.
#include "DatabaseTestSupport.h"
#include "database/sqlxCore.h"
#include "database/uCalcDatabase.h"
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// Every file of this test lives in the "calcdb" sandbox.
QString NewFile(const QString &AName)
{
  return TraloTest::NewSandboxFile(QStringLiteral("calcdb"), AName);
}

// The expected texts below assume the output of this helper: columns joined by '|', rows by '\n',
// and NULL shown as the text NULL.
QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

QString Lit(const QString &AText)
{
  return QuoteLiteral(AText);
}

QString ActionText(TsqlxRelationShipAction AAction)
{
  return AAction == rsaCascade ? QStringLiteral("CASCADE")
         : AAction == rsaSetNull ? QStringLiteral("SET NULL")
                                 : QStringLiteral("NO ACTION");
}

// The memo exactly as stored, with CRLF line breaks and the space before the first break.
const QByteArray AdressFormat = "<Anrede> \r\n<<Titel>> <<Vorname>> <<Name>>\r\n<Mitarbeiter>\r\n<<Adresse>>\r\n"
                                "<<Zusatz1>>\r\n<<Zusatz2>>\r\n<<PLZOrt>>\r\n";

} // namespace

// initTestCase builds FFile once from the built-in schema. Every test reads it, and tests that
// change data work on a copy.
class CalcSchemaDatabase : public QObject
{
  Q_OBJECT

  TsqlxFile FSchema;
  TsqlxTables FTables;
  QString FFile;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(TCalcDatabase::LoadSchema(FSchema));
    FSchema.ReadTables(FTables);
    FFile = NewFile(QStringLiteral("neu.tcdb"));
    QString Error;
    // The file must be created without any error text.
    QCOMPARE(TCalcDatabase::CreateFile(FFile, FSchema, Error), int(TCalcDatabase::crOK));
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
  }

  void TablesAndColumns()
  {
    // Tables whose names start with sqlite are SQLite's own and are left out of the count.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite%';")),
             QStringLiteral("36"));
    QStringList Query, Expected;
    for (const auto &T : FTables) {
      // Query and expected lines are built in the same FTables order, so the outputs can be
      // compared as whole texts.
      Query << QStringLiteral("SELECT %1, count(*) FROM pragma_table_info(%1);").arg(Lit(T->Name));
      Expected << QStringLiteral("%1|%2").arg(T->Name).arg(T->Columns.Count());
    }
    QCOMPARE(Sqlite3(FFile, Query.join(QLatin1Char('\n'))), Expected.join(QLatin1Char('\n')));
  }

  void KeysAndIndexes()
  {
    QStringList Query, Expected;
    for (const auto &T : FTables) {
      // Primary-key columns come in key order, joined with commas, so they must equal FieldNames
      // character for character. A table without a key yields NULL.
      Query << QStringLiteral("SELECT %1, (SELECT group_concat(name, ',') FROM (SELECT name FROM "
                              "pragma_table_info(%1) WHERE pk > 0 ORDER BY pk)) ;")
                   .arg(Lit(T->Name));
      const TsqlxIndex *PK = T->Indexes.PrimaryKey();
      Expected << T->Name + QLatin1Char('|') + (PK ? PK->FieldNames : QStringLiteral("NULL"));
    }
    QCOMPARE(Sqlite3(FFile, Query.join(QLatin1Char('\n'))), Expected.join(QLatin1Char('\n')));

    // The one unique index and the five plain ones, with their columns.
    Query.clear();
    Expected.clear();
    for (const auto &T : FTables)
      for (const auto &I : T->Indexes)
        if (!I->PrimaryKey) {
          Query << QStringLiteral("SELECT l.name, l.\"unique\", (SELECT group_concat(name, ',') FROM (SELECT name "
                                  "FROM pragma_index_info(l.name) ORDER BY seqno)) FROM pragma_index_list(%1) l "
                                  "WHERE l.name = %2;")
                       .arg(Lit(T->Name), Lit(I->Name));
          Expected << QStringLiteral("%1|%2|%3").arg(I->Name).arg(I->Unique ? 1 : 0).arg(I->FieldNames);
        }
    // One unique index plus five plain ones, as in CountsLine.
    QCOMPARE(Expected.size(), 6);
    QCOMPARE(Sqlite3(FFile, Query.join(QLatin1Char('\n'))), Expected.join(QLatin1Char('\n')));
    // The unique flag must come from a real CREATE UNIQUE INDEX.
    QVERIFY(Sqlite3(FFile, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'IX_tObjektNr';"))
                .startsWith(QStringLiteral("CREATE UNIQUE INDEX")));
  }

  void ForeignKeys()
  {
    QStringList Query;
    QSet<QString> Expected;
    for (const auto &T : FTables) {
      Query << QStringLiteral("SELECT %1, \"table\", \"from\", \"to\", on_update, on_delete "
                              "FROM pragma_foreign_key_list(%1);")
                   .arg(Lit(T->Name));
      for (const auto &R : T->RelationShips)
        Expected << QStringList{T->Name, R->RefTable, R->Columns, R->RefColumns, ActionText(R->UpdateAction),
                                ActionText(R->DeleteAction)}
                        .join(QLatin1Char('|'));
    }
    const QStringList Lines = Sqlite3(FFile, Query.join(QLatin1Char('\n'))).split(QLatin1Char('\n'));
    QCOMPARE(Lines.size(), 37);
    QCOMPARE(QSet<QString>(Lines.begin(), Lines.end()), Expected);
  }

  void IntegrityAndForeignKeyCheck()
  {
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    // Empty output means the initial rows break no foreign key.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    // Our connection opens it and knows its version.
    TSQLiteConnection DB;
    QVERIFY(DB.Open(FFile));
    // 22 is the last script version.
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 22);
  }

  void InitialRows_data()
  {
    QTest::addColumn<QString>("Query");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("pmxFileInfo") << QStringLiteral("SELECT fiiDBVersion, fiiAppName, fiiGID FROM pmxFileInfo;")
                                 << QStringLiteral("22|Tralo Calculation|NULL");
    QTest::newRow("tRessourceTyp")
        << QStringLiteral("SELECT restID, restBezeichnung, restFkTyp FROM tRessourceTyp ORDER BY restID;")
        << QStringLiteral("100|Maschine|1\n110|Maschine - Zubehör|1\n120|Maschine - Verbrauchsmaterial|1\n"
                          "200|Gerät|1\n210|Gerät - Zubehör|1\n220|Gerät - Verbrauchsmaterial|1\n300|Chemie|1\n"
                          "400|Verbrauchsmaterial|1\n450|Objektmaterial|1\n900|Diverses|1");
    // The memo byte for byte, stored as text.
    QTest::newRow("tAdressFormat")
        << QStringLiteral("SELECT AdressformatID, Bezeichnung, hex(Format), typeof(Format) FROM tAdressFormat;")
        << QStringLiteral("1|Standard|%1|text").arg(QString::fromLatin1(AdressFormat.toHex().toUpper()));
    QTest::newRow("tAnrede")
        << QStringLiteral("SELECT AnredeID, FkGeschlecht, FkSprache, PerDu, Bezeichnung, AnredeAdresse, AnredeBrief "
                          "FROM tAnrede ORDER BY AnredeID;")
        << QStringLiteral("1|1|0|0|Herr|Herr|Sehr geehrter Herr <<Name>>\n"
                          "2|2|0|0|Frau|Frau|Sehr geehrte Frau <<Name>>\n"
                          "3|0|0|0|Firma|NULL|Sehr geehrte Damen und Herren");
    QTest::newRow("tBeziehungsart") << QStringLiteral("SELECT * FROM tBeziehungsart;")
                                    << QStringLiteral("-1|Arbeitgeber|Arbeitnehmer");
    QTest::newRow("tPerson")
        << QStringLiteral("SELECT PersonID, Name, FkAnrede, FkAdressformat, FkAdresstyp, LogLocked, FkStandardAdresse, "
                          "LogVersion, Zusatz1, Adresse, PLZOrt, LogCreate, LogCreateDate, LogEdit, LogEditDate, "
                          "HoralisID IS NOT NULL FROM tPerson ORDER BY PersonID;")
        << QStringLiteral("1|MANDANT|3|1|NULL|0|0|3|NULL|NULL|NULL|ADMIN|2010-02-10T08:00:00|ADMIN|"
                          "2010-02-10T08:00:00|1\n"
                          "2|Musterkunde|3|1|1|0|0|2|Postfach 100|Musterstrasse 1|8000 Musterstadt|ADMIN|"
                          "2010-02-10T08:05:00|ADMIN|2010-02-10T08:10:00|1");
  }

  void InitialRows()
  {
    QFETCH(QString, Query);
    QFETCH(QString, Expected);
    QCOMPARE(Sqlite3(FFile, Query), Expected);
  }

  void NothingElseIsFilled()
  {
    // Every other table is empty, and the rows above carry no other values
    // (HoralisID is numbered on insert and left out).
    QStringList Counts;
    for (const auto &T : FTables)
      Counts << QStringLiteral("(SELECT count(*) FROM %1)").arg(QuoteNameSQLite(T->Name));
    // The initial rows add up to 1 + 10 + 1 + 3 + 1 + 2 = 18, so every other table must be empty.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT %1;").arg(Counts.join(QLatin1Char('+')))),
             QStringLiteral("18"));
    QStringList Filled;
    for (const auto &C : FTables.Find(QStringLiteral("tPerson"))->Columns)
      if (C->Name != QLatin1String("HoralisID"))
        Filled << QStringLiteral("(%1 IS NOT NULL)").arg(QuoteNameSQLite(C->Name));
    // The first person has 11 of the 15 columns above filled and the second all 15. No column
    // outside that list may carry a value.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT %1 FROM tPerson ORDER BY PersonID;").arg(Filled.join(QLatin1Char('+')))),
             QStringLiteral("11\n15"));
  }

  void DeletingASiteEmptiesItsTables()
  {
    // Everything that cascades from tObjekt, directly or through others.
    const QStringList Dependent = DatabaseTest::CascadingFrom(FTables, QStringLiteral("tObjekt"));
    // The first entry is left out of the comparison; the twenty tables named below follow it.
    QStringList Sorted = Dependent.mid(1);
    Sorted.sort();
    QCOMPARE(Sorted.join(QLatin1Char(',')),
             QStringLiteral("tArbeitsposition,tArbeitspositionBerechnung,tObjektDispositionsplan,"
                            "tObjektLeistungserbringer,tObjektVertrag,tObjektVertragBerechnungsschema,"
                            "tObjektVertragBerechnungsschemaPos,tObjektVertragBodenbelag,tObjektVertragLV,"
                            "tObjektVertragLVKategorie,tObjektVertragLVTaetigkeit,tObjektVertragPosition,"
                            "tObjektVertragRaumZusatz,tObjektVertragRaumZusatzTyp,tObjektVertragRaumnutzungsplan,"
                            "tObjektVertragReinigungsgruppe,tObjektVertragRessource,"
                            "tObjektVertragRessourcePosition,tObjektVertragStundensatz,tObjektVertragVariable"));

    // One row in each, key 1, every reference to another of them set to 1,
    // parents before children.
    const QString File = NewFile(QStringLiteral("cascade.tcdb"));
    QVERIFY(QFile::copy(FFile, File));
    QStringList Script{QStringLiteral("PRAGMA foreign_keys=ON;"), QStringLiteral("BEGIN;")};
    QStringList Done;
    // Each pass inserts every table whose referenced tables within the cascade already have their
    // row. A reference to the table itself does not hold it back.
    while (Done.size() < Dependent.size()) {
      const int Before = int(Done.size());
      for (const QString &Name : Dependent) {
        const TsqlxTable *T = FTables.Find(Name);
        if (Done.contains(Name))
          continue;
        QHash<QString, QString> RefOf; // column (lower case) -> referenced table
        bool Ready = true;
        for (const auto &R : T->RelationShips)
          if (Dependent.contains(R->RefTable)) {
            // Maps the reference column to its table, so that column gets the value 1 below.
            RefOf.insert(R->Columns.toLower(), R->RefTable);
            if (!Done.contains(R->RefTable) && R->RefTable != Name)
              Ready = false;
          }
        if (!Ready)
          continue;
        QStringList Cols, Vals;
        const TsqlxIndex *PK = T->Indexes.PrimaryKey();
        const QStringList Keys = PK ? sqlxSplitColumns(PK->FieldNames.toLower()) : QStringList();
        for (const auto &C : T->Columns) {
          const QString Lower = C->Name.toLower();
          // Only reference columns, key columns and required columns get 1. Everything else is
          // left to its default or NULL.
          if (RefOf.contains(Lower) || Keys.contains(Lower) || C->Required) {
            Cols << QuoteNameSQLite(C->Name);
            Vals << QStringLiteral("1");
          }
        }
        Script << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                      .arg(QuoteNameSQLite(Name), Cols.join(QLatin1Char(',')), Vals.join(QLatin1Char(',')));
        Done << Name;
      }
      // A pass that adds nothing means no remaining table can ever become ready.
      QVERIFY2(Done.size() > Before, "references in a circle");
    }
    Script << QStringLiteral("COMMIT;");
    QStringList Counts;
    for (const QString &Name : Dependent)
      Counts << QStringLiteral("(SELECT count(*) FROM %1)").arg(QuoteNameSQLite(Name));
    const QString Total = QStringLiteral("SELECT %1;").arg(Counts.join(QLatin1Char('+')));
    QCOMPARE(Sqlite3(File, Script.join(QLatin1Char('\n')) + Total), QString::number(Dependent.size()));
    // Deleting the single site row must cascade until all those tables are empty.
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA foreign_keys=ON; DELETE FROM tObjekt WHERE ObjektID = 1;") + Total),
             QStringLiteral("0"));
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    // What does not hang on the site stays.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT count(*) FROM tPerson; SELECT count(*) FROM tRessourceTyp;")),
             QStringLiteral("2\n10"));
  }

  void CreatingNeverTouchesAnExistingFile()
  {
    const QString File = NewFile(QStringLiteral("vorhanden.tcdb"));
    QVERIFY(TraloTest::WriteFile(File, "keine Datenbank"));
    QString Error;
    // The file already exists, so creation must refuse it and leave its bytes unchanged.
    QCOMPARE(TCalcDatabase::CreateFile(File, FSchema, Error), int(TCalcDatabase::crFileExists));
    QCOMPARE(TraloTest::ReadFile(File), QByteArray("keine Datenbank"));
  }

  void AFailingDDLLeavesNothing()
  {
    TsqlxFile Broken;
    QVERIFY(TCalcDatabase::LoadSchema(Broken));
    // A second table of an existing name makes the DDL fail half-way.
    TXMLNode Tables = Broken.RootNode().SelectSingleNode(QStringLiteral("schema/tables"));
    TXMLNode Dup = Tables.AppendElement(QStringLiteral("table"));
    Dup.SetAttribute(QStringLiteral("name"), QStringLiteral("tAnrede"));
    // The duplicate tAnrede gets one column, enough to reach its CREATE TABLE.
    Dup.AppendElement(QStringLiteral("columns")).AppendElement(QStringLiteral("column")).SetAttribute(
        QStringLiteral("name"), QStringLiteral("x"));
    const QString File = NewFile(QStringLiteral("kaputt.tcdb"));
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File, sofCreate));
    QString Error;
    QCOMPARE(TCalcDatabase::Create(DB, Broken, Error), int(TCalcDatabase::crDDLFailed));
    QVERIFY(Error.contains(QStringLiteral("tAnrede"), Qt::CaseInsensitive));
    // Not even the tables created before the failure remain.
    QCOMPARE(DB.TableNames(), QStringList());
    // A file that could not be filled is not left behind.
    DB.Close();
    // Removes the file left behind by DB.Open, so CreateFile starts from a missing file and does
    // not report crFileExists.
    QFile::remove(File);
    QCOMPARE(TCalcDatabase::CreateFile(File, Broken, Error), int(TCalcDatabase::crDDLFailed));
    QVERIFY(!QFile::exists(File));
    TsqlxFile Empty;
    // A schema that was never loaded is refused with crNoSchema.
    QCOMPARE(TCalcDatabase::CreateFile(File, Empty, Error), int(TCalcDatabase::crNoSchema));
  }

  void AFailingRowEndsOnlyItsTable()
  {
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    // The second resource type loses its required restFkTyp: the first
    // row stays, the rest of that table is skipped, later tables follow.
    TXMLNode Fld = Schema.RootNode().SelectSingleNode(
        QStringLiteral("data/dataset[@name='tRessourceTyp']/recs/rec[2]/fld[@i='2']"));
    QVERIFY(Fld);
    Fld.ParentNode().RemoveChild(Fld);
    const QString File = NewFile(QStringLiteral("zeile.tcdb"));
    QString Error;
    QCOMPARE(TCalcDatabase::CreateFile(File, Schema, Error), int(TCalcDatabase::crOK));
    // Only the first resource type, 100, remains. tPerson with 2 rows and tAnrede with 3 rows are
    // still filled.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT group_concat(restID) FROM tRessourceTyp; "
                                          "SELECT count(*) FROM tPerson; SELECT count(*) FROM tAnrede;")),
             QStringLiteral("100\n2\n3"));
  }
};

TRALO_TEST(CalcSchemaDatabase)
#include "tst_CalcSchemaDatabase.moc"
