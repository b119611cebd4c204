/*
 * Checks the two schema writers. For T-SQL it checks the text written for each kind of table step
 * and for a whole schema, which sqlfluff must parse. For SQLite it checks types, collations,
 * foreign-key indexes, plain alters, table rebuilds and the schema read back from a live file.
 * TableOf turns one <table> element into a TsqlxTable. CreateSmallDatabase writes the sample
 * schema through the connection and FillSmallDatabase adds known rows, so Counts reads "3,12,3,1"
 * before and after a change. The sqlite3 command then judges each file from outside, after the
 * connection is closed.
 */
#include "SchemaSamples.h"
#include "database/sqlxDocumenterMSSQL.h"
#include "database/sqlxDocumenterSQLite.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// One table of a schema text "<table ...>...</table>".
std::unique_ptr<TsqlxTable> TableOf(const QString &AXML)
{
  // The document's root must be the <table> element itself. On a parse error nullptr comes back,
  // and the caller's QVERIFY fails.
  TbfwXMLDoc doc(QStringLiteral("table"));
  if (!doc.LoadXML(AXML))
    return nullptr;
  auto t = std::make_unique<TsqlxTable>();
  t->LoadFromXML(doc.RootNode());
  return t;
}

} // namespace

class DDLWriters : public QObject
{
  Q_OBJECT

  QString NewFile(const QString &AName) { return TraloTest::NewSandboxFile(QStringLiteral("ddl"), AName); }

  QString Sqlite3(const QString &AFile, const QString &ASQL)
  {
    const SQLiteTest::TSqlite3Run r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile, ASQL});
    // A nonzero exit becomes text starting "sqlite3 failed: " followed by the error output.
    // Comparisons then fail visibly, and a test can search that text for words of the error, as
    // the UNIQUE check below does.
    if (r.Rc != 0)
      return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(r.Err);
    return r.Output();
  }

  // The small schema as a database file made through our connection.
  void CreateSmallDatabase(const QString &AFile, TSQLiteConnection &ADB)
  {
    TsqlxFile schema;
    QVERIFY(schema.LoadXML(SchemaSamples::SmallSchemaXML()));
    TsqlxDocumenterSQLite w;
    // The whole schema becomes one SQLite script, run by a single Execute on a new file.
    const QString sql = w.GetSQL(schema);
    QVERIFY(ADB.Open(AFile, sofCreate));
    QVERIFY2(ADB.Execute(sql), qPrintable(ADB.LastErrorMsg() + QStringLiteral("\n") + sql));
  }

  void FillSmallDatabase(TSQLiteConnection &ADB)
  {
    // One floor covering with key 1, the only parent a position may point at.
    QVERIFY(ADB.Execute(QStringLiteral("INSERT INTO tBodenbelag (BodenbelagID, Bezeichnung) VALUES (1, 'Parkett')")));
    for (int v = 1; v <= 3; ++v) {
      QVERIFY2(ADB.Execute(QStringLiteral("INSERT INTO tObjektVertrag (Bezeichnung, ObjektNr, Faktor) VALUES (?, ?, ?)"),
                           {QStringLiteral("Vertrag %1").arg(v), QStringLiteral("N%1").arg(v), 1.5 * v}),
               qPrintable(ADB.LastErrorMsg()));
      // Four positions per contract with FkArt 0 to 3. Odd ones point at covering 1 and even ones
      // leave it NULL, so three contracts give 12 positions.
      for (int p = 0; p < 4; ++p)
        QVERIFY(ADB.Execute(QStringLiteral("INSERT INTO tArbeitsposition (FkObjektVertrag, FkArt, FkBodenbelag) "
                                           "VALUES (?, ?, ?)"),
                            {v, p, p % 2 ? QVariant(1) : QVariant()}));
      // One relationship per contract with FkVertrag set, so Counts finds three.
      QVERIFY(ADB.Execute(QStringLiteral("INSERT INTO tBeziehung (FkPerson1, FkPerson2, FkArt, FkVertrag) "
                                         "VALUES (?, ?, ?, ?)"),
                          {v, v, 1, v}));
    }
    // A gap at the end: the next key must not be handed out again.
    QVERIFY(ADB.Execute(QStringLiteral("INSERT INTO tObjektVertrag (Bezeichnung) VALUES ('weg')")));
    // The deleted row had key 4, so sqlite_sequence stays at 4 while three rows remain.
    QVERIFY(ADB.Execute(QStringLiteral("DELETE FROM tObjektVertrag WHERE Bezeichnung = 'weg'")));
  }

  QString Counts(const QString &AFile)
  {
    // Counts contracts, positions, relationships that have a contract, and coverings, joined with
    // commas; after FillSmallDatabase it reads "3,12,3,1".
    return Sqlite3(AFile, QStringLiteral("SELECT (SELECT count(*) FROM tObjektVertrag) || ',' || "
                                         "(SELECT count(*) FROM tArbeitsposition) || ',' || "
                                         "(SELECT count(*) FROM tBeziehung WHERE FkVertrag IS NOT NULL) || ',' || "
                                         "(SELECT count(*) FROM tBodenbelag)"));
  }

private Q_SLOTS:
  // ------------------------------------------------------------- T-SQL

  void TSQLSteps_data()
  {
    // Step 0 is the table itself, step 1 its keys and indexes, and step 2 its foreign keys; each
    // row checks the text of one step.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("sql");
    // Type mapping: AutoInc becomes INT IDENTITY(1,1), both Currency and BCD become MONEY, Memo
    // becomes TEXT, Guid becomes UNIQUEIDENTIFIER, and an unknown type becomes UNKNOWN. Lines end
    // in CRLF.
    QTest::newRow("create table") << "<table name=\"tA\"><columns> "
        "<column name=\"ID\" type=\"AutoInc\" required=\"1\"/><column name=\"Name\" type=\"String\" size=\"50\" required=\"1\"/> "
        "<column name=\"Betrag\" type=\"Currency\"/><column name=\"Wert\" type=\"BCD\" size=\"10\"/> "
        "<column name=\"G\" type=\"Guid\" size=\"38\"/><column name=\"Notiz\" type=\"Memo\"/><column name=\"X\" type=\"ADT\"/> "
        "</columns></table>"
                                  << 0
                                  << "CREATE TABLE [tA] ( \r\n [ID] INT IDENTITY(1,1) NOT NULL,\r\n"
                                     " [Name] VARCHAR(50) NOT NULL,\r\n [Betrag] MONEY,\r\n [Wert] MONEY,\r\n"
                                     " [G] UNIQUEIDENTIFIER,\r\n [Notiz] TEXT,\r\n [X] UNKNOWN\r\n);";
    // Created columns are gathered into one ADD and dropped ones into one DROP COLUMN, each in
    // element order. A column with action="alter" writes nothing.
    QTest::newRow("alter add and drop") << "<table name=\"tA\" action=\"alter\"><columns> "
        "<column name=\"a\" type=\"integer\" action=\"create\"/><column name=\"c\" type=\"Float\" action=\"drop\"/> "
        "<column name=\"b\" type=\"String\" size=\"20\" required=\"1\" action=\"create\"/> "
        "<column name=\"e\" type=\"Float\" action=\"alter\"/><column name=\"d\" type=\"Float\" action=\"drop\"/> "
        "</columns></table>"
                                        << 0
                                        << "ALTER TABLE [tA] ADD a INT, b VARCHAR(20) NOT NULL;"
                                           "ALTER TABLE [tA] DROP COLUMN c, d;";
    // An alter with no elements below it writes empty text.
    QTest::newRow("alter without columns") << "<table name=\"tA\" action=\"alter\"/>" << 0 << "";
    QTest::newRow("drop table") << "<table name=\"tA\" action=\"drop\"/>" << 0 << "DROP TABLE [tA]";
    // A "]" inside a bracketed name is doubled.
    QTest::newRow("bracket doubled") << "<table name=\"t]x\" action=\"drop\"/>" << 0 << "DROP TABLE [t]]x]";
    // Primary and unique keys become constraints, and plain indexes become CREATE INDEX. Dropping
    // a unique index drops its constraint, dropping a plain one writes DROP INDEX ... ON, and an
    // index with action="alter" writes nothing.
    QTest::newRow("keys") << "<table name=\"tA\"><indexes> "
        "<index name=\"PK_tA\" columns=\"ID\" primarykey=\"1\"/><index name=\"IX_Nr\" columns=\"Nr\" unique=\"1\"/> "
        "<index name=\"IDX_Search\" columns=\"regKey,regCategory\"/> "
        "<index name=\"IX_old\" columns=\"x\" unique=\"1\" action=\"drop\"/><index name=\"IX_plain\" columns=\"y\" action=\"drop\"/> "
        "<index name=\"IX_alter\" columns=\"z\" unique=\"1\" action=\"alter\"/> "
        "</indexes></table>"
                          << 1
                          << "ALTER TABLE [tA] ADD CONSTRAINT [PK_tA] PRIMARY KEY (ID);\r\n"
                             "ALTER TABLE [tA] ADD CONSTRAINT [IX_Nr] UNIQUE (Nr);\r\n"
                             "CREATE INDEX [IDX_Search] ON [tA] (regKey,regCategory);\r\n"
                             "ALTER TABLE [tA] DROP CONSTRAINT [IX_old];\r\n"
                             "DROP INDEX [IX_plain] ON [tA];";
    QTest::newRow("no keys") << "<table name=\"tA\"/>" << 1 << "";
    // ON UPDATE is written before ON DELETE and setnull as SET NULL. No action attribute means no
    // clause at all, and a drop needs only the name.
    QTest::newRow("foreign keys") << "<table name=\"tA\" action=\"alter\"><relationships> "
        "<relationship name=\"FK_1\" columns=\"FkB\" reftable=\"tB\" refcolumns=\"BID\" ondelete=\"cascade\" onupdate=\"cascade\"/> "
        "<relationship name=\"FK_2\" columns=\"FkC\" reftable=\"tC\" refcolumns=\"CID\" ondelete=\"setnull\"/> "
        "<relationship name=\"FK_3\" columns=\"FkD\" reftable=\"tD\" refcolumns=\"DID\"/> "
        "<relationship name=\"FK_4\" columns=\"FkE\" reftable=\"tE\" refcolumns=\"EID\" action=\"drop\"/> "
        "</relationships></table>"
                                  << 2
                                  << "ALTER TABLE [tA] ADD CONSTRAINT [FK_1] FOREIGN KEY (FkB) REFERENCES tB (BID)"
                                     " ON UPDATE CASCADE ON DELETE CASCADE;\r\n"
                                     "ALTER TABLE [tA] ADD CONSTRAINT [FK_2] FOREIGN KEY (FkC) REFERENCES tC (CID)"
                                     " ON DELETE SET NULL;\r\n"
                                     "ALTER TABLE [tA] ADD CONSTRAINT [FK_3] FOREIGN KEY (FkD) REFERENCES tD (DID);\r\n"
                                     "ALTER TABLE [tA] DROP CONSTRAINT [FK_4];";
    // Names containing a space or ";" are bracketed, while plain column names stay bare. Step 2
    // writes only the relationship, not the added column.
    QTest::newRow("odd names quoted") << "<table name=\"tA\" action=\"alter\"><columns> "
        "<column name=\"a b\" type=\"Integer\" action=\"create\"/></columns><relationships> "
        "<relationship name=\"FK\" columns=\"a b\" reftable=\"t;x\" refcolumns=\"ID\"/></relationships></table>"
                                      << 2
                                      << "ALTER TABLE [tA] ADD CONSTRAINT [FK] FOREIGN KEY ([a b]) REFERENCES [t;x] (ID);";
  }

  void TSQLSteps()
  {
    QFETCH(QString, xml);
    QFETCH(int, step);
    QFETCH(QString, sql);
    auto t = TableOf(xml);
    QVERIFY(t);
    TsqlxDocumenterMSSQL w;
    QString s;
    w.GetStepSQL(step, *t, s);
    QCOMPARE(s, sql);
  }

  void TSQLOfOneTableJoinsSteps()
  {
    auto t = TableOf("<table name=\"tA\"><columns><column name=\"ID\" type=\"Integer\" required=\"1\"/></columns> "
        "<indexes><index name=\"PK_tA\" columns=\"ID\" primarykey=\"1\"/></indexes></table>");
    TsqlxDocumenterMSSQL w;
    // Each non-empty step is followed by CRLF; the empty foreign-key step adds nothing.
    QCOMPARE(w.GetSQL(*t), QStringLiteral("CREATE TABLE [tA] ( \r\n [ID] INT NOT NULL\r\n);\r\n"
                                          "ALTER TABLE [tA] ADD CONSTRAINT [PK_tA] PRIMARY KEY (ID);\r\n"));
  }

  void TSQLOfWholeSchemaParses()
  {
    TsqlxFile schema;
    QVERIFY(schema.LoadXML(SchemaSamples::SmallSchemaXML()));
    TsqlxDocumenterMSSQL w;
    const QString sql = w.GetSQL(schema);
    // All tables first, then keys, then foreign keys.
    const int lastCreate = sql.lastIndexOf(QStringLiteral("CREATE TABLE"));
    const int firstKey = sql.indexOf(QStringLiteral("PRIMARY KEY"));
    const int lastKey = sql.lastIndexOf(QStringLiteral("CREATE INDEX"));
    const int firstForeign = sql.indexOf(QStringLiteral("FOREIGN KEY"));
    QVERIFY(lastCreate < firstKey);
    QVERIFY(lastKey < firstForeign);
    // The sample schema has four tables.
    QCOMPARE(sql.count(QStringLiteral("CREATE TABLE")), 4);
    QVERIFY(sql.contains(QStringLiteral("ALTER TABLE [tObjektVertrag] ADD CONSTRAINT [IX_tObjektNr] UNIQUE (ObjektNr);")));

    // Add the alterations of a script, then let sqlfluff parse it all. Its
    // T-SQL grammar wants ON DELETE before ON UPDATE and one column per
    // ADD/DROP COLUMN; both forms are valid T-SQL, so the copy is reshaped.
    auto alter = TableOf("<table name=\"tObjektVertrag\" action=\"alter\"><columns> "
        "<column name=\"a\" type=\"integer\" action=\"create\"/><column name=\"b\" type=\"String\" size=\"20\" action=\"create\"/> "
        "<column name=\"c\" action=\"drop\"/><column name=\"d\" action=\"drop\"/></columns></table>");
    QString text = sql + w.GetSQL(*alter);
    // Swaps a pair such as " ON UPDATE CASCADE ON DELETE SET NULL" into " ON DELETE SET NULL ON
    // UPDATE CASCADE".
    static const QRegularExpression swap(QStringLiteral("( ON UPDATE (?:CASCADE|SET NULL))( ON DELETE (?:CASCADE|SET NULL))"));
    text.replace(swap, QStringLiteral("\\2\\1"));
    // Matches each ALTER TABLE ... ADD or DROP COLUMN up to its ";", so ADD CONSTRAINT statements
    // match as well. They contain no ", " and come out as the same single statement.
    static const QRegularExpression multi(QStringLiteral("ALTER TABLE (\\[[^\\]]*\\]) (ADD|DROP COLUMN) ([^;]*);"));
    QString reshaped;
    int last = 0;
    for (auto it = multi.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      reshaped += text.mid(last, m.capturedStart() - last);
      // For example, "ALTER TABLE [tObjektVertrag] DROP COLUMN c, d;" becomes "... DROP COLUMN c;"
      // and "... DROP COLUMN d;".
      for (const QString &part : m.captured(3).split(QStringLiteral(", ")))
        reshaped += QStringLiteral("ALTER TABLE %1 %2 %3;\r\n").arg(m.captured(1), m.captured(2), part);
      last = m.capturedEnd();
    }
    // Text after the last match is kept unchanged.
    reshaped += text.mid(last);
    QVERIFY(reshaped.contains(QStringLiteral("ON DELETE CASCADE ON UPDATE CASCADE")));
    QVERIFY(reshaped.contains(QStringLiteral("ALTER TABLE [tObjektVertrag] DROP COLUMN d;")));

    const QString f = NewFile(QStringLiteral("schema.tsql.sql"));
    QFile file(f);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reshaped.toUtf8());
    file.close();
    QByteArray out, err;
    const int rc = TraloTest::RunProgram(QStringLiteral("sqlfluff"),
                                         {QStringLiteral("parse"), QStringLiteral("--dialect"), QStringLiteral("tsql"), f},
                                         &out, &err);
    // On failure, the message shows the tail of sqlfluff's output and error stream.
    QVERIFY2(rc == 0, qPrintable(QString::fromUtf8(out.right(3000) + err.right(2000))));
    // Parts that sqlfluff cannot read show as "unparsable" in its parse tree, so the output is
    // checked as well.
    QVERIFY(!out.contains("unparsable"));
  }

  // ------------------------------------------------------------ SQLite

  void SQLiteSchemaPassesTheSqlite3Tool()
  {
    // The inner block closes the connection before the sqlite3 command opens the file.
    const QString f = NewFile(QStringLiteral("small.qldb"));
    {
      TSQLiteConnection db;
      CreateSmallDatabase(f, db);
      FillSmallDatabase(db);
    }
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // foreign_key_check prints nothing when every key holds.
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA foreign_key_check")), QString());
    // Declared type names are kept as written, and only the AutoInc column belongs to the primary
    // key.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(name || ':' || type || ':' || \"notnull\" || ':' || pk, ' ') "
                                       "FROM pragma_table_info('tObjektVertrag')")),
             QStringLiteral("ObjektVertragID:INTEGER:1:1 Bezeichnung:VARCHAR(50):1:0 ObjektNr:VARCHAR(20):0:0 "
                            "Bemerkung:TEXT:0:0 Logo:BLOB:0:0 Betrag:CURRENCY:0:0 Datum:DATETIME:0:0 "
                            "Aktiv:BOOLEAN:0:0 Anzahl:SMALLINT:0:0 Faktor:FLOAT:0:0"));
    // The AutoInc key, declared in other case in the key, is the rowid.
    QVERIFY(Sqlite3(f, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tObjektVertrag'"))
                .contains(QStringLiteral("\"ObjektVertragID\" INTEGER NOT NULL CONSTRAINT \"PK_tObjektVertrag\" "
                                         "PRIMARY KEY AUTOINCREMENT")));
    // The counter is 4, not 3, because the row deleted in FillSmallDatabase used key 4.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'tObjektVertrag'")),
             QStringLiteral("4"));
    // Composite key and other keys.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(name || ':' || pk, ' ') FROM pragma_table_info('tBeziehung') "
                                       "WHERE pk > 0")),
             QStringLiteral("FkPerson1:1 FkPerson2:2 FkArt:3"));
    // The covering key has no actions, while the contract key cascades on both update and delete.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(\"table\" || ':' || \"from\" || ':' || \"to\" || ':' || "
                                       "on_update || ':' || on_delete, ' ') FROM "
                                       "(SELECT * FROM pragma_foreign_key_list('tArbeitsposition') ORDER BY id)")),
             QStringLiteral("tBodenbelag:FkBodenbelag:BodenbelagID:NO ACTION:NO ACTION "
                            "tObjektVertrag:FkObjektVertrag:ObjektVertragID:CASCADE:CASCADE"));
    // The relationship's reference to a contract is set to NULL on delete.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(\"to\" || ':' || on_delete) FROM "
                                       "pragma_foreign_key_list('tBeziehung')")),
             QStringLiteral("ObjektVertragID:SET NULL"));
    // IX_tObjektNr is the only index made by CREATE INDEX on contracts, and it is unique.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(name || ':' || \"unique\" || ':' || origin, ' ') FROM "
                                       "(SELECT * FROM pragma_index_list('tObjektVertrag') WHERE origin = 'c')")),
             QStringLiteral("IX_tObjektNr:1:c"));
    // A two-column index lists its columns in declared order.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('IX_tArbeitsposition_Art')")),
             QStringLiteral("FkObjektVertrag,FkArt"));

    // Text and memo columns keep "0123" as text and compare without case.
    QCOMPARE(Sqlite3(f, QStringLiteral("INSERT INTO tArbeitsposition (FkObjektVertrag, Text, Kurz) VALUES (1, '0123', '0123');"
                                       "INSERT INTO tBeziehung (FkPerson1, FkPerson2, FkArt, Notiz) VALUES (9, 9, 9, '0123');"
                                       "UPDATE tObjektVertrag SET ObjektNr = '0123', Bemerkung = '0123' WHERE ObjektVertragID = 1;"
                                       "SELECT (SELECT typeof(Text) || typeof(Kurz) || Text || Kurz FROM tArbeitsposition "
                                       "WHERE FkArt IS NULL) || (SELECT typeof(Notiz) || Notiz FROM tBeziehung "
                                       "WHERE FkPerson1 = 9) || (SELECT typeof(ObjektNr) || typeof(Bemerkung) || ObjektNr "
                                       "FROM tObjektVertrag WHERE ObjektVertragID = 1)")),
             QStringLiteral("texttext01230123text0123texttext0123"));
    // NOCASE makes "VERTRAG 2" match "Vertrag 2".
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM tObjektVertrag WHERE Bezeichnung = 'VERTRAG 2'")),
             QStringLiteral("1"));
    // The unique index holds without case too.
    QVERIFY(Sqlite3(f, QStringLiteral("INSERT INTO tObjektVertrag (Bezeichnung, ObjektNr) VALUES ('x', 'n2')"))
                .contains(QStringLiteral("UNIQUE")));
    // Deleting a contract removes its positions; the other reference is nulled.
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA foreign_keys=ON; DELETE FROM tObjektVertrag WHERE ObjektVertragID = 2;"
                                       "SELECT (SELECT count(*) FROM tArbeitsposition WHERE FkObjektVertrag = 2) || ',' || "
                                       "(SELECT count(*) FROM tBeziehung WHERE FkPerson1 = 2 AND FkVertrag IS NULL)")),
             QStringLiteral("0,1"));
  }

  void SQLiteDDLNamesNoOwnCollationOrMemo()
  {
    TsqlxFile schema;
    QVERIFY(schema.LoadXML(SchemaSamples::SmallSchemaXML()));
    TsqlxDocumenterSQLite w;
    const QString sql = w.GetSQL(schema);
    // No sample type is ever written as MEMO.
    QVERIFY(!sql.contains(QStringLiteral("MEMO")));
    // Every COLLATE clause names NOCASE, a collation built into SQLite.
    static const QRegularExpression collate(QStringLiteral("COLLATE (\\w+)"));
    for (auto it = collate.globalMatch(sql); it.hasNext();)
      QCOMPARE(it.next().captured(1), QStringLiteral("NOCASE"));
    // A table that refers to one created later is fine in SQLite.
    QVERIFY(sql.indexOf(QStringLiteral("REFERENCES \"tBodenbelag\"")) < sql.indexOf(QStringLiteral("CREATE TABLE \"tBodenbelag\"")));
  }

  void SQLiteTypes_data()
  {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("sql");
    // Text types carry COLLATE NOCASE, and a size of 0 leaves out the length.
    QTest::newRow("string") << "String" << 30 << "VARCHAR(30) COLLATE NOCASE";
    QTest::newRow("string no size") << "WideString" << 0 << "VARCHAR COLLATE NOCASE";
    QTest::newRow("memo") << "Memo" << 0 << "TEXT COLLATE NOCASE";
    QTest::newRow("fmtmemo") << "FmtMemo" << 0 << "TEXT COLLATE NOCASE";
    QTest::newRow("integer") << "Integer" << 0 << "INTEGER";
    // AutoInc is plain INTEGER here; AUTOINCREMENT is written with the primary-key clause, as the
    // schema check above shows.
    QTest::newRow("autoinc") << "AutoInc" << 0 << "INTEGER";
    QTest::newRow("largeint") << "LargeInt" << 0 << "BIGINT";
    QTest::newRow("byte") << "Byte" << 0 << "TINYINT";
    QTest::newRow("word") << "Word" << 0 << "WORD";
    QTest::newRow("boolean") << "Boolean" << 0 << "BOOLEAN";
    QTest::newRow("float") << "Float" << 0 << "FLOAT";
    QTest::newRow("currency") << "Currency" << 0 << "CURRENCY";
    // BCD maps to CURRENCY whatever its size.
    QTest::newRow("bcd") << "BCD" << 8 << "CURRENCY";
    QTest::newRow("datetime") << "DateTime" << 0 << "DATETIME";
    QTest::newRow("blob") << "Blob" << 0 << "BLOB";
    QTest::newRow("graphic") << "Graphic" << 0 << "BLOB";
    // Guid drops its size and compares without case.
    QTest::newRow("guid") << "Guid" << 38 << "GUID COLLATE NOCASE";
  }

  void SQLiteTypes()
  {
    QFETCH(QString, type);
    QFETCH(int, size);
    QFETCH(QString, sql);
    TsqlxColumn c;
    // The type is looked up by its name, as the XML gives it.
    c.DataType = sqlxFieldTypeByName(type);
    c.Size = size;
    QCOMPARE(TsqlxDocumenterSQLite::SQLType(c), sql);
  }

  void SQLiteForeignKeyIndexes_data()
  {
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("expected");
    // Child tC has an AutoInc key CID, three integers C1 to C3, an integer CNr and a text column
    // CText. Each row adds relationships to tP and indexes.
    const QString columns = QStringLiteral(
        "<columns><column name=\"CID\" type=\"AutoInc\" required=\"1\"/><column name=\"C1\" type=\"Integer\"/>"
        "<column name=\"C2\" type=\"Integer\"/><column name=\"C3\" type=\"Integer\"/>"
        "<column name=\"CNr\" type=\"Integer\"/><column name=\"CText\" type=\"String\" size=\"10\"/></columns>");
    const QString key = QStringLiteral("<index name=\"PK_tC\" columns=\"CID\" primarykey=\"1\"/>");
    // A relationship to tP over the given columns.
    auto rel = [](const QString &AName, const QString &AColumns, const QString &ARefColumns) -> QString {
      return QStringLiteral("<relationship name=\"%1\" columns=\"%2\" reftable=\"tP\" refcolumns=\"%3\"/>")
          .arg(AName, AColumns, ARefColumns);
    };
    auto child = [&](const QString &ARelationships, const QString &AIndexes) -> QString {
      return columns + QStringLiteral("<relationships>") + ARelationships + QStringLiteral("</relationships><indexes>") +
             AIndexes + QStringLiteral("</indexes>");
    };
    const QString byId = rel(QStringLiteral("FK_C1"), QStringLiteral("C1"), QStringLiteral("PID"));
    const QString c1 = QStringLiteral("CREATE INDEX \"FKX_tC_C1\" ON \"tC\" (\"C1\");");
    // A plain foreign key without any index gets FKX_<table>_<columns>.
    QTest::newRow("no index") << child(byId, key) << c1;
    // An index led by "c1" covers C1, because column names compare without case.
    QTest::newRow("first column of an index")
        << child(byId, key + QStringLiteral("<index name=\"IX_C\" columns=\"c1,C2\"/>")) << QString();
    // C1 in second place does not help, since the index cannot be searched by C1 alone.
    QTest::newRow("second column of an index")
        << child(byId, key + QStringLiteral("<index name=\"IX_C\" columns=\"C2,C1\"/>")) << c1;
    // The leading columns count as a set, so the key C2,C1 is covered by an index on C1,C2,C3.
    QTest::newRow("two columns, index in other order")
        << child(rel(QStringLiteral("FK_AB"), QStringLiteral("C2,C1"), QStringLiteral("PA,PB")),
                 key + QStringLiteral("<index name=\"IX_C\" columns=\"C1,C2,C3\"/>"))
        << QString();
    // An index over only one of the two columns is not enough. The new index FKX_tC_C1_C2 lists
    // both columns in the key's order.
    QTest::newRow("two columns, index over one")
        << child(rel(QStringLiteral("FK_AB"), QStringLiteral("C1,C2"), QStringLiteral("PA,PB")),
                 key + QStringLiteral("<index name=\"IX_C\" columns=\"C1\"/>"))
        << QStringLiteral("CREATE INDEX \"FKX_tC_C1_C2\" ON \"tC\" (\"C1\", \"C2\");");
    // A composite primary key led by C1 covers it.
    QTest::newRow("composite key leads")
        << child(byId, QStringLiteral("<index name=\"PK_tC\" columns=\"C1,C2\" primarykey=\"1\"/>")) << QString();
    // The AutoInc key, given here as "cid", needs no index.
    QTest::newRow("the AutoInc key")
        << child(rel(QStringLiteral("FK_ID"), QStringLiteral("cid"), QStringLiteral("PID")), key) << QString();
    // CNr refers to the text column PNr, so its index uses NOCASE, the parent's collation.
    QTest::newRow("text key, integer column")
        << child(rel(QStringLiteral("FK_Nr"), QStringLiteral("CNr"), QStringLiteral("PNr")), key)
        << QStringLiteral("CREATE INDEX \"FKX_tC_CNr\" ON \"tC\" (\"CNr\" COLLATE NOCASE);");
    // A plain index on CNr has the wrong collation and does not count.
    QTest::newRow("text key, integer column with an index")
        << child(rel(QStringLiteral("FK_Nr"), QStringLiteral("CNr"), QStringLiteral("PNr")),
                 key + QStringLiteral("<index name=\"IX_C\" columns=\"CNr\"/>"))
        << QStringLiteral("CREATE INDEX \"FKX_tC_CNr\" ON \"tC\" (\"CNr\" COLLATE NOCASE);");
    // CText is a text column and already NOCASE, so its index needs no COLLATE.
    QTest::newRow("text key, text column")
        << child(rel(QStringLiteral("FK_Nr"), QStringLiteral("CText"), QStringLiteral("PNr")), key)
        << QStringLiteral("CREATE INDEX \"FKX_tC_CText\" ON \"tC\" (\"CText\");");
    // Two keys on the same column produce one index.
    QTest::newRow("two keys on one column")
        << child(byId + rel(QStringLiteral("FK_C1b"), QStringLiteral("C1"), QStringLiteral("PID")), key) << c1;
    // A key without refcolumns still gets its index.
    QTest::newRow("no referenced columns")
        << child(rel(QStringLiteral("FK_C1"), QStringLiteral("C1"), QString()), key) << c1;
  }

  // The writer adds an index for each foreign key that no index or key
  // leads with, compared by the parent's collation; the same indexes come
  // from the live database once dropped. The sqlite3 command's check of
  // foreign-key indexes finds nothing to add.
  void SQLiteForeignKeyIndexes()
  {
    QFETCH(QString, child);
    QFETCH(QString, expected);
    TsqlxFile schema;
    QVERIFY(schema.LoadXML(QStringLiteral(
        "<sqlx><schema><tables><table name=\"tP\"><columns><column name=\"PID\" type=\"Integer\" required=\"1\"/>"
        "<column name=\"PNr\" type=\"String\" size=\"10\"/><column name=\"PA\" type=\"Integer\"/>"
        "<column name=\"PB\" type=\"Integer\"/></columns><indexes>"
        "<index name=\"PK_tP\" columns=\"PID\" primarykey=\"1\"/><index name=\"UQ_tP_Nr\" columns=\"PNr\" unique=\"1\"/>"
        "<index name=\"UQ_tP_AB\" columns=\"PA,PB\" unique=\"1\"/></indexes></table>"
        "<table name=\"tC\">%1</table></tables></schema></sqlx>").arg(child)));
    TsqlxDocumenterSQLite w;
    const QString sql = w.GetSQL(schema);
    QStringList made;
    // Only the lines that create FKX_ indexes are compared, and the writer separates statements
    // with CRLF.
    for (const QString &line : sql.split(QStringLiteral("\r\n")))
      if (line.contains(QStringLiteral("\"FKX_")))
        made << line;
    QCOMPARE(made.join(QLatin1Char('\n')), expected);

    const QString f = NewFile(QStringLiteral("fkx.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY2(db.Execute(sql), qPrintable(db.LastErrorMsg() + QStringLiteral("\n") + sql));
    QCOMPARE(Sqlite3(f, QStringLiteral(".lint fkey-indexes")), QString());

    w.Database = &db;
    // With Database set, the writer reads the live file; right after creation no index is missing.
    QCOMPARE(w.MissingForeignKeyIndexSQL(), QString());
    // IF EXISTS lets one drop list serve every row.
    QVERIFY(db.Execute(QStringLiteral("DROP INDEX IF EXISTS \"FKX_tC_C1\"; DROP INDEX IF EXISTS \"FKX_tC_C1_C2\"; "
                                      "DROP INDEX IF EXISTS \"FKX_tC_CNr\"; DROP INDEX IF EXISTS \"FKX_tC_CText\";")));
    // Once the indexes are dropped, the same statements come back, joined by CRLF.
    QCOMPARE(w.MissingForeignKeyIndexSQL(), expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    // Read back, the schema has no such index of its own.
    TsqlxTable live;
    live.Name = QStringLiteral("tC");
    // The missing indexes are created again before the table is read.
    QVERIFY(db.Execute(w.MissingForeignKeyIndexSQL()));
    w.ReadTable(live);
    // The schema read back lists no FKX_ index as its own.
    for (const auto &i : live.Indexes)
      QVERIFY2(!i->Name.startsWith(QStringLiteral("FKX_")), qPrintable(i->Name));
  }

  void SQLiteSimpleAlterAddsColumnsAndIndexes()
  {
    const QString f = NewFile(QStringLiteral("alter.qldb"));
    TSQLiteConnection db;
    CreateSmallDatabase(f, db);
    auto t = TableOf("<table name=\"tObjektVertrag\" action=\"alter\"><columns> "
        "<column name=\"Betriebswochen\" type=\"smallint\" action=\"create\"/><column name=\"Kurz\" type=\"String\" size=\"5\" action=\"create\"/> "
        "</columns><indexes><index name=\"IX_Kurz\" columns=\"kurz\" action=\"create\"/></indexes></table>");
    // New nullable columns and indexes need no rebuild, so the writer gives plain ALTER TABLE ...
    // ADD COLUMN.
    QVERIFY(!TsqlxDocumenterSQLite::NeedsRebuild(*t));
    TsqlxDocumenterSQLite w; // no database needed
    const QString sql = w.GetSQL(*t);
    // The index column given as "kurz" is written "Kurz", the column's own spelling.
    QCOMPARE(sql, QStringLiteral("ALTER TABLE \"tObjektVertrag\" ADD COLUMN \"Betriebswochen\" SMALLINT;\r\n"
                                 "ALTER TABLE \"tObjektVertrag\" ADD COLUMN \"Kurz\" VARCHAR(5) COLLATE NOCASE;\r\n"
                                 "CREATE INDEX \"IX_Kurz\" ON \"tObjektVertrag\" (\"Kurz\");\r\n"));
    QVERIFY2(db.Execute(sql), qPrintable(db.LastErrorMsg()));
    auto drop = TableOf("<table name=\"tObjektVertrag\" action=\"alter\"><indexes> "
        "<index name=\"IX_Kurz\" columns=\"kurz\" action=\"drop\"/></indexes></table>");
    // An index drop needs only the index name.
    QVERIFY2(db.Execute(w.GetSQL(*drop)), qPrintable(db.LastErrorMsg()));
    db.Close();
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('tObjektVertrag') "
                                       "WHERE name IN ('Betriebswochen', 'Kurz')")),
             QStringLiteral("Betriebswochen,Kurz"));
    // IX_Kurz no longer exists.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'IX_Kurz'")), QStringLiteral("0"));
  }

  void SQLiteRebuildOfParentKeepsRowsAndKeys()
  {
    const QString f = NewFile(QStringLiteral("rebuild.qldb"));
    TSQLiteConnection db;
    CreateSmallDatabase(f, db);
    FillSmallDatabase(db);
    const QString before = Counts(f);
    QCOMPARE(before, QStringLiteral("3,12,3,1"));

    // Drops a column and adds a required one and a foreign key: only a
    // rebuild can do that.
    auto t = TableOf("<table name=\"tObjektVertrag\" action=\"alter\"><columns> "
        "<column name=\"Faktor\" action=\"drop\"/><column name=\"FkBelag\" type=\"Integer\" action=\"create\"/></columns> "
        "<relationships><relationship name=\"FK_tObjektVertrag_tBodenbelag\" columns=\"FkBelag\" reftable=\"tBodenbelag\" "
        "refcolumns=\"BodenbelagID\" ondelete=\"setnull\"/></relationships></table>");
    QVERIFY(TsqlxDocumenterSQLite::NeedsRebuild(*t));
    TsqlxDocumenterSQLite w;
    // A rebuild needs Database set; without it, GetSQL throws EsqlxError.
    QVERIFY_THROWS_EXCEPTION(EsqlxError, w.GetSQL(*t)); // no database
    w.Database = &db;
    QVERIFY(db.TransBegin());
    QVERIFY_THROWS_EXCEPTION(EsqlxError, w.GetSQL(*t)); // inside a transaction
    QVERIFY(db.TransRollback());
    const QString sql = w.GetSQL(*t);
    // The rebuild script turns foreign keys off, then opens its own transaction.
    QVERIFY(sql.startsWith(QStringLiteral("PRAGMA foreign_keys=OFF;\r\nBEGIN;")));
    QVERIFY2(db.Execute(sql), qPrintable(db.LastErrorMsg() + QStringLiteral("\n") + sql));
    QVERIFY(!db.InTransaction());
    // Afterwards the transaction is closed and foreign keys are on again.
    QVERIFY(db.ForeignKeysEnabled());
    // The new key is enforced; the old key numbers are not handed out again.
    QVERIFY(!db.Execute(QStringLiteral("UPDATE tObjektVertrag SET FkBelag = 99 WHERE ObjektVertragID = 1")));
    QVERIFY(db.Execute(QStringLiteral("UPDATE tObjektVertrag SET FkBelag = 1 WHERE ObjektVertragID = 1")));
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO tObjektVertrag (Bezeichnung) VALUES ('neu')")));
    // The new key is 5, so the counter of 4 survived the rebuild.
    QCOMPARE(db.LastInsertRowId(), qint64(5));
    QVERIFY(db.Execute(QStringLiteral("DELETE FROM tObjektVertrag WHERE ObjektVertragID = 5")));
    db.Close();

    QCOMPARE(Counts(f), before);
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA foreign_key_check")), QString());
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM pragma_table_info('tObjektVertrag') WHERE name = 'Faktor'")),
             QStringLiteral("0"));
    // No table or index whose name starts with "sqlx" is left in the file.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'sqlx%'")), QStringLiteral("0"));
    // The children still refer to the parent, and the cascade still works.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(\"table\") FROM pragma_foreign_key_list('tArbeitsposition')")),
             QStringLiteral("tBodenbelag,tObjektVertrag"));
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM pragma_index_list('tObjektVertrag') WHERE name = 'IX_tObjektNr'")),
             QStringLiteral("1"));
    // Deleting contract 3 cascades to its four positions: 12 - 4 = 8.
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA foreign_keys=ON; DELETE FROM tObjektVertrag WHERE ObjektVertragID = 3;"
                                       "SELECT count(*) FROM tArbeitsposition")),
             QStringLiteral("8"));
    // The rebuilt key is still AUTOINCREMENT.
    QVERIFY(Sqlite3(f, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tObjektVertrag'"))
                .contains(QStringLiteral("PRIMARY KEY AUTOINCREMENT")));
  }

  void SQLiteRebuildDropsAForeignKeyOfAChild()
  {
    const QString f = NewFile(QStringLiteral("dropfk.qldb"));
    TSQLiteConnection db;
    CreateSmallDatabase(f, db);
    FillSmallDatabase(db);
    TsqlxDocumenterSQLite w;
    w.Database = &db;
    // Dropping a relationship needs only its name.
    auto t = TableOf("<table name=\"tArbeitsposition\" action=\"alter\"><relationships> "
        "<relationship name=\"FK_tArbeitsposition_tBodenbelag\" action=\"drop\"/></relationships></table>");
    QVERIFY2(db.Execute(w.GetSQL(*t)), qPrintable(db.LastErrorMsg()));
    // Dropping a key that is not there is an error, as on SQL Server.
    QVERIFY_THROWS_EXCEPTION(EsqlxError, w.GetSQL(*t));
    db.Close();
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(\"table\") FROM pragma_foreign_key_list('tArbeitsposition')")),
             QStringLiteral("tObjektVertrag"));
    // The remaining key keeps its constraint name in the rebuilt CREATE TABLE text.
    QVERIFY(Sqlite3(f, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tArbeitsposition'"))
                .contains(QStringLiteral("CONSTRAINT \"FK_tArbeitsposition_tObjektVertrag\" FOREIGN KEY")));
    QCOMPARE(Counts(f), QStringLiteral("3,12,3,1"));
  }

  void SQLiteRebuildKeepsViewsAndTriggersOfOtherTables()
  {
    const QString f = NewFile(QStringLiteral("rebuildview.qldb"));
    TSQLiteConnection db;
    CreateSmallDatabase(f, db);
    FillSmallDatabase(db);
    // A view that reads the table to be rebuilt.
    QVERIFY(db.Execute(QStringLiteral("CREATE VIEW vVertrag AS SELECT ObjektVertragID, Bezeichnung FROM tObjektVertrag")));
    // A trigger on another table that inserts into the table to be rebuilt.
    QVERIFY(db.Execute(QStringLiteral("CREATE TRIGGER trBelag AFTER INSERT ON tBodenbelag BEGIN "
                                      "INSERT INTO tObjektVertrag (Bezeichnung) VALUES (new.Bezeichnung); END")));
    auto t = TableOf("<table name=\"tObjektVertrag\" action=\"alter\"><columns> "
        "<column name=\"Faktor\" action=\"drop\"/></columns></table>");
    TsqlxDocumenterSQLite w;
    w.Database = &db;
    QVERIFY2(db.Execute(w.GetSQL(*t)), qPrintable(db.LastErrorMsg()));
    // legacy_alter_table reads 0 after the rebuild.
    QCOMPARE(db.QueryValue(QStringLiteral("PRAGMA legacy_alter_table")).toInt(), 0);
    db.Close();
    QCOMPARE(Counts(f), QStringLiteral("3,12,3,1"));
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM pragma_table_info('tObjektVertrag') WHERE name = 'Faktor'")),
             QStringLiteral("0"));
    // The view still works and shows the three contracts.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM vVertrag")), QStringLiteral("3"));
    // Inserting a covering fires the trigger, which adds a fourth contract.
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA foreign_keys=ON; INSERT INTO tBodenbelag (BodenbelagID, Bezeichnung) "
                                       "VALUES (2, 'Teppich'); SELECT count(*) FROM tObjektVertrag")),
             QStringLiteral("4"));
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
  }

  void SQLiteRebuildThatBreaksAKeyChangesNothing()
  {
    const QString f = NewFile(QStringLiteral("badfk.qldb"));
    TSQLiteConnection db;
    CreateSmallDatabase(f, db);
    FillSmallDatabase(db);
    // FkArt holds 0..3, which tBodenbelag does not have.
    auto t = TableOf("<table name=\"tArbeitsposition\" action=\"alter\"><relationships> "
        "<relationship name=\"FK_Art\" columns=\"FkArt\" reftable=\"tBodenbelag\" refcolumns=\"BodenbelagID\"/> "
        "</relationships><columns><column name=\"Kurz\" action=\"drop\"/></columns></table>");
    TsqlxDocumenterSQLite w;
    w.Database = &db;
    // FkArt values 0, 2 and 3 have no covering, so the rebuild's check fails and Execute returns
    // false; the message names foreign_key_check.
    QVERIFY(!db.Execute(w.GetSQL(*t)));
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("foreign_key_check")), qPrintable(db.LastErrorMsg()));
    // The failed script leaves no transaction open and foreign keys on.
    QVERIFY(!db.InTransaction());
    QVERIFY(db.ForeignKeysEnabled());
    db.Close();
    // Kurz is still there, so no part of the rebuild stayed.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM pragma_table_info('tArbeitsposition') WHERE name = 'Kurz'")),
             QStringLiteral("1"));
    QCOMPARE(Counts(f), QStringLiteral("3,12,3,1"));
  }

  void SQLiteLiveSchemaReadsBackTheSame()
  {
    const QString f = NewFile(QStringLiteral("live.qldb"));
    TSQLiteConnection db;
    CreateSmallDatabase(f, db);
    TsqlxDocumenterSQLite w;
    w.Database = &db;
    int progress = 0;
    // Counts the progress calls made while the live schema is read.
    w.OnProgress = [&](TsqlxDocumenter &, int, int, const QString &) { ++progress; };
    TsqlxFile doc;
    doc.NewFile(sftSchema);
    w.SaveToXML(doc);
    QCOMPARE(progress, 5); // "Getting tables..." and one per table

    TsqlxTables tables;
    doc.ReadTables(tables);
    QCOMPARE(tables.Count(), 4);
    const TsqlxTable *v = tables.Find(QStringLiteral("tObjektVertrag"));
    // The rowid key reads back as AutoInc.
    QCOMPARE(v->Columns[0].DataType, xftAutoInc);
    QCOMPARE(v->Indexes.PrimaryKey()->Name, QStringLiteral("PK_tObjektVertrag"));
    const TsqlxTable *a = tables.Find(QStringLiteral("tArbeitsposition"));
    QCOMPARE(a->RelationShips.Count(), 2);
    QCOMPARE(a->RelationShips[0].Name, QStringLiteral("FK_tArbeitsposition_tObjektVertrag"));
    // Cascade on delete and on update is read back from the live key.
    QCOMPARE(a->RelationShips[0].DeleteAction, rsaCascade);
    QCOMPARE(a->RelationShips[0].UpdateAction, rsaCascade);
    QCOMPARE(a->RelationShips[1].Name, QStringLiteral("FK_tArbeitsposition_tBodenbelag"));

    // The schema read back makes the same database.
    const QString g = NewFile(QStringLiteral("live2.qldb"));
    TSQLiteConnection db2;
    QVERIFY(db2.Open(g, sofCreate));
    TsqlxDocumenterSQLite w2;
    // A writer without Database writes the read-back schema into a new file.
    QVERIFY2(db2.Execute(w2.GetSQL(doc)), qPrintable(db2.LastErrorMsg()));
    db.Close();
    db2.Close();
    const QString q = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    // Equal sqlite_master rows, CREATE text included, mean the round trip through the XML schema
    // is exact.
    QCOMPARE(Sqlite3(g, q), Sqlite3(f, q));
  }
};

TRALO_TEST(DDLWriters)
#include "tst_DDLWriters.moc"
