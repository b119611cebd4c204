// The built-in calculation schema: its tables read by Python's xml.etree
// and by our loader, the forms the loader accepts, and its T-SQL checked by
// sqlfluff.
#include "database/sqlxCore.h"
#include "database/sqlxDDL.h"
#include "database/sqlxDocumenterMSSQL.h"
#include "database/uCalcDatabase.h"
#include "framework/ubfwCompression.h"
#include "platform/rtl/rtlCodePage.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace {

// Both the Python reading and our loader must print exactly this line, so the two readings of the
// resource agree.
const char *const CountsLine = "tables=36 columns=561 pk=35 unique=1 plain=5 relationships=37";

// Checks the document with nothing of ours: counts, that every key and
// reference names a declared table and column exactly as declared, that
// each foreign key points at its table's primary key, that every type is
// a field-type name, and that the initial data matches its tables.
const char *const PythonCheck = R"PY(
import sys, re, xml.etree.ElementTree as ET
TYPES = set('''Unknown String SmallInt Integer Word Boolean Float Currency BCD Date Time DateTime Bytes VarBytes
AutoInc Blob Memo Graphic FmtMemo ParadoxOle dBaseOle TypedBinary Cursor FixedChar WideString LargeInt ADT Array
Reference DataSet HugeBlob HugeClob Variant Interface Dispatch Guid SQLTimeStamp FMTBcdField FixedWideChar WideMemo
LongWord ShortInt Byte Extended Connection Params Stream SQLTimeStampOffset Object Single'''.split())
raw = open(sys.argv[1], 'rb').read()
errors = []
if not raw.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'):
    errors.append('declaration')
root = ET.fromstring(raw)
if root.tag != 'sqlx': errors.append('root')
if root.findtext('properties/type') != 'resource': errors.append('type')
tables = root.findall('schema/tables/table')
cols, pks = {}, {}
for t in tables:
    cols[t.get('name')] = [(c.get('name'), c.get('type')) for c in t.findall('columns/column')]
n = dict(pk=0, unique=0, plain=0, rel=0)
for t in tables:
    name = t.get('name')
    names = [c for c, _ in cols[name]]
    if len(set(x.lower() for x in names)) != len(names): errors.append('duplicate column in ' + name)
    for c, ty in cols[name]:
        if ty not in TYPES: errors.append('type %s.%s %s' % (name, c, ty))
    for i in t.findall('indexes/index'):
        ic = i.get('columns').split(',')
        for c in ic:
            if c not in names: errors.append('index %s column %s' % (i.get('name'), c))
        if i.get('primarykey') == '1':
            n['pk'] += 1; pks[name] = ic
        elif i.get('unique') == '1': n['unique'] += 1
        else: n['plain'] += 1
for t in tables:
    for r in t.findall('relationships/relationship'):
        n['rel'] += 1
        ref = r.get('reftable')
        if ref not in cols:
            errors.append('reftable ' + ref); continue
        for c in r.get('columns').split(','):
            if c not in [x for x, _ in cols[t.get('name')]]: errors.append('rel column ' + c)
        if r.get('refcolumns').split(',') != pks.get(ref):
            errors.append('refcolumns %s of %s' % (r.get('refcolumns'), r.get('name')))
        for a in ('ondelete', 'onupdate'):
            if r.get(a) not in (None, 'cascade', 'setnull'): errors.append(a)
versions = [s.get('dbversion') for s in root.findall('scripts/script')]
if versions != [str(v) for v in range(15, 23)]: errors.append('scripts ' + ','.join(versions))
if root.find('scripts').get('dbtype') != 'calc': errors.append('dbtype')
for s in root.findall('scripts/script'):
    if not re.fullmatch(r'\d{4}-\d{2}-\d{2}', s.get('date') or ''): errors.append('date')
    for r in s.iter('relationship'):
        if r.get('reftable') is not None and r.get('reftable') not in cols: errors.append('script reftable ' + r.get('reftable'))
    for c in s.iter('column'):
        if c.get('action') != 'drop' and c.get('type', '').lower() not in [x.lower() for x in TYPES]:
            errors.append('script type %s' % c.get('type'))
for d in root.findall("data[@name='']/dataset"):
    name = d.get('name')
    if name not in cols: errors.append('dataset ' + name); continue
    defs = d.findall('defs/def')
    if [(x.get('name'), x.get('datatype')) for x in defs] != cols[name]: errors.append('defs ' + name)
    if [int(x.get('i')) for x in defs] != list(range(len(defs))): errors.append('def index ' + name)
    for f in d.findall('recs/rec/fld'):
        if not 0 <= int(f.get('i')) < len(defs): errors.append('fld ' + name)
print('tables=%d columns=%d pk=%d unique=%d plain=%d relationships=%d' % (
    len(tables), sum(len(c) for c in cols.values()), n['pk'], n['unique'], n['plain'], n['rel']))
print('datasets=' + ','.join(d.get('name') for d in root.findall("data[@name='']/dataset")))
for e in errors: print('ERROR ' + e)
)PY";

// mkpath succeeds whether or not the directory already exists, so every caller may call this
// freely.
QString WorkDir()
{
  const QString Dir = TraloTest::SandboxDir() + QStringLiteral("/calcschema");
  QDir().mkpath(Dir);
  return Dir;
}

// The test copy for Debian 12's sqlfluff: both rewrites keep valid T-SQL
// that its parser happens to reject in our writer's form.
QString SqlfluffCopy(QString ASQL)
{
  // Moves ON DELETE in front of ON UPDATE and keeps each action. For example, "ON UPDATE CASCADE
  // ON DELETE SET NULL" becomes "ON DELETE SET NULL ON UPDATE CASCADE".
  static const QRegularExpression Clauses(
      QStringLiteral("ON UPDATE (CASCADE|SET NULL) ON DELETE (CASCADE|SET NULL)"));
  ASQL.replace(Clauses, QStringLiteral("ON DELETE \\2 ON UPDATE \\1"));
  // Matches one ALTER TABLE statement with a comma in its ADD or DROP COLUMN list. [^;]* keeps the
  // match inside a single statement.
  static const QRegularExpression Multi(
      QStringLiteral("ALTER TABLE (\\[[^\\]]+\\]) (ADD|DROP COLUMN) ([^;]*,[^;]*);"));
  QRegularExpressionMatch M;
  // Each pass replaces one statement with one statement per item, joined by CRLF. For example,
  // "ALTER TABLE [t] ADD a INT, b INT;" becomes two ALTER TABLE [t] ADD statements. The next match
  // starts again from the beginning of the text.
  while ((M = Multi.match(ASQL)).hasMatch()) {
    QStringList Parts;
    for (const QString &Item : M.captured(3).split(QLatin1Char(',')))
      Parts << QStringLiteral("ALTER TABLE %1 %2 %3;").arg(M.captured(1), M.captured(2), Item.trimmed());
    ASQL.replace(M.capturedStart(), M.capturedLength(), Parts.join(QStringLiteral("\r\n")));
  }
  return ASQL;
}

// Returns false without touching AReport if the file cannot be written.
bool SqlfluffParses(const QString &AName, const QString &ASQL, QString &AReport)
{
  const QString File = WorkDir() + QLatin1Char('/') + AName;
  if (!TraloTest::WriteFile(File, ASQL.toUtf8()))
    return false;
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(QStringLiteral("sqlfluff"),
                                       {QStringLiteral("parse"), QStringLiteral("--dialect"),
                                        QStringLiteral("tsql"), File},
                                       &Out, &Err, {}, 300000);
  // sqlfluff can exit with 0 and still mark segments as unparsable, so both the exit code and the
  // output are checked.
  const bool Unparsable = Out.contains("unparsable");
  if (Rc != 0 || Unparsable) {
    QStringList Lines;
    for (const QByteArray &L : Out.split('\n'))
      if (L.contains("unparsable"))
        Lines << QString::fromUtf8(L);
    // The report holds the exit code, at most five unparsable lines and the first 2000 bytes of
    // stderr.
    AReport = QStringLiteral("rc=%1 %2 %3").arg(Rc).arg(Lines.mid(0, 5).join(QLatin1Char('\n')),
                                                         QString::fromUtf8(Err.left(2000)));
    return false;
  }
  return true;
}

} // namespace

class CalcSchema : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void PythonReadsTheResource()
  {
    const QByteArray Bytes = TCalcDatabase::ResourceBytes();
    QVERIFY(!Bytes.isEmpty());
    const QString File = WorkDir() + QStringLiteral("/resource.xml");
    QVERIFY(TraloTest::WriteFile(File, Bytes));
    QByteArray Out, Err;
    // With -c, the file name becomes sys.argv[1] for the script.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), QString::fromUtf8(PythonCheck), File},
                                   &Out, &Err),
             0);
    const QStringList Lines = QString::fromUtf8(Out).trimmed().split(QLatin1Char('\n'));
    // Any ERROR line from the script makes more than two lines, and the full output is then shown.
    QVERIFY2(Lines.size() == 2, qPrintable(QString::fromUtf8(Out + Err)));
    QCOMPARE(Lines[0], QString::fromLatin1(CountsLine));
    // The datasets appear in document order.
    QCOMPARE(Lines[1], QStringLiteral("datasets=pmxFileInfo,tRessourceTyp,tAdressFormat,tAnrede,tBeziehungsart,tPerson"));
  }

  void OurLoaderReadsTheResource()
  {
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    // The calculation schema calls itself "resource", which is no file type.
    QCOMPARE(Schema.FileType, sftUnknown);
    TsqlxTables Tables;
    Schema.ReadTables(Tables);
    int Columns = 0, PK = 0, Unique = 0, Plain = 0, Rels = 0;
    for (const auto &T : Tables) {
      Columns += T->Columns.Count();
      for (const auto &C : T->Columns)
        QVERIFY2(C->DataType != xftUnknown, qPrintable(T->Name + "." + C->Name));
      auto HasColumn = [](const TsqlxTable &ATable, const QString &AName) {
        for (const auto &C : ATable.Columns)
          if (C->Name == AName) // as declared, for case-sensitive collations
            return true;
        return false;
      };
      for (const auto &I : T->Indexes) {
        (I->PrimaryKey ? PK : I->Unique ? Unique : Plain)++;
        for (const QString &C : sqlxSplitColumns(I->FieldNames))
          QVERIFY2(HasColumn(*T, C), qPrintable(I->Name + ": " + C));
      }
      for (const auto &R : T->RelationShips) {
        ++Rels;
        const TsqlxTable *Ref = Tables.Find(R->RefTable);
        // Find must hit the table, and its name must match the reference exactly as written.
        QVERIFY2(Ref && Ref->Name == R->RefTable, qPrintable(R->Name));
        for (const QString &C : sqlxSplitColumns(R->Columns))
          QVERIFY2(HasColumn(*T, C), qPrintable(R->Name + ": " + C));
        for (const QString &C : sqlxSplitColumns(R->RefColumns))
          QVERIFY2(HasColumn(*Ref, C), qPrintable(R->Name + ": " + C));
      }
    }
    QCOMPARE(QStringLiteral("tables=%1 columns=%2 pk=%3 unique=%4 plain=%5 relationships=%6")
                 .arg(Tables.Count()).arg(Columns).arg(PK).arg(Unique).arg(Plain).arg(Rels),
             QString::fromLatin1(CountsLine));
    // The unique site number stays unique: copying a calculation relies on it.
    const TsqlxTable *Objekt = Tables.Find(QStringLiteral("tObjekt"));
    QVERIFY(Objekt);
    // If IX_tObjektNr is missing, FoundUnique stays false. It must be unique and cover ObjektNr
    // alone.
    bool FoundUnique = false;
    for (const auto &I : Objekt->Indexes)
      if (I->Name == QLatin1String("IX_tObjektNr"))
        FoundUnique = I->Unique && I->FieldNames == QLatin1String("ObjektNr");
    QVERIFY(FoundUnique);
    // The update scripts run from version 15 through 22, the same range the Python check requires.
    for (int V = 15; V <= 22; ++V)
      QVERIFY(Schema.ScriptNode(V));
    QVERIFY(!Schema.ScriptNode(14));
    QVERIFY(!Schema.ScriptNode(23));
    // Six initial data nodes, one per dataset listed in PythonReadsTheResource.
    QCOMPARE(Schema.InitialDataNodes().size(), 6);
  }

  void LoaderForms_data()
  {
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<bool>("Ok");
    const QByteArray Utf8 = TCalcDatabase::ResourceBytes();
    // The same document as the Windows programs kept it: Windows-1252, no declaration.
    QByteArray Ansi = Utf8.mid(Utf8.indexOf("?>") + 2);
    Ansi = UnicodeToCp1252(QString::fromUtf8(Ansi));
    QTest::newRow("utf-8 with declaration") << Utf8 << true;
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + Utf8 << true;
    QTest::newRow("windows-1252 without declaration") << Ansi << true;
    QTest::newRow("compressed stream") << TbfwCompressionStream::Compress(Utf8) << true;
    QTest::newRow("compressed windows-1252") << TbfwCompressionStream::Compress(Ansi) << true;
    // The rows from here on must all be rejected.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("\x10\x00\x00\x00garbage-garbage", 19) << false;
    // Cuts the document off in the middle after 5000 bytes.
    QTest::newRow("truncated xml") << Utf8.left(5000) << false;
    QTest::newRow("huge declared size") << QByteArray("\xFF\xFF\xFF\x7F-lh5-", 9) << false;
  }

  void LoaderForms()
  {
    QFETCH(QByteArray, Bytes);
    QFETCH(bool, Ok);
    TsqlxFile Schema;
    QCOMPARE(TCalcDatabase::LoadSchemaBytes(Schema, Bytes), Ok);
    if (!Ok)
      return;
    TsqlxTables Tables;
    Schema.ReadTables(Tables);
    // Every accepted form must yield the same 36 tables.
    QCOMPARE(Tables.Count(), 36);
    // "Zubehör" survives only if the bytes were decoded with the right code page for their form.
    QVERIFY(Schema.RootNode().SelectSingleNode(QStringLiteral("scripts/script[@dbversion='15']")).XML().contains(
        QStringLiteral("Maschine - Zubehör")));
  }

  void LoadSchemaFromAFile()
  {
    const QString File = WorkDir() + QStringLiteral("/dbupdate.xml");
    QVERIFY(TraloTest::WriteFile(File, TCalcDatabase::ResourceBytes()));
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema, File));
    QVERIFY(Schema.ScriptNode(22));
    // Blank names keep the built-in schema; a missing file is no schema.
    QVERIFY(TCalcDatabase::LoadSchema(Schema, QStringLiteral("   ")));
    QVERIFY(Schema.ScriptNode(22));
    QVERIFY(!TCalcDatabase::LoadSchema(Schema, WorkDir() + QStringLiteral("/missing.xml")));
  }

  void WholeSchemaTSQLParses()
  {
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    const QString SQL = TsqlxDocumenterMSSQL().GetSQL(Schema);
    // The counts match CountsLine: 36 tables, 37 foreign keys, 35 primary keys and 1 unique
    // constraint. Plain indexes are not part of CREATE TABLE.
    QCOMPARE(SQL.count(QStringLiteral("CREATE TABLE [")), 36);
    QCOMPARE(SQL.count(QStringLiteral(" FOREIGN KEY (")), 37);
    QCOMPARE(SQL.count(QStringLiteral(" PRIMARY KEY (")), 35);
    QCOMPARE(SQL.count(QStringLiteral(" UNIQUE (")), 1);
    // The referenced column must appear in exactly this spelling.
    QVERIFY(SQL.contains(QStringLiteral("REFERENCES tObjektVertrag (OBJEkTVERTRAGID)")));
    QString Report;
    QVERIFY2(SqlfluffParses(QStringLiteral("schema.sql"), SqlfluffCopy(SQL), Report), qPrintable(Report));
  }

  void ScriptsTSQLParses()
  {
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    // Simulates the update from version 14 to 22 for MSSQL, so the steps are produced without a
    // database.
    TsqlxDDLExec Exec(&Schema, QString(), 14, 22, emSimulate, sqlMSSQL);
    QCOMPARE(Exec.Execute(), 0);
    QString SQL;
    int Statements = 0;
    for (int i = 0; i < Exec.Count(); ++i) {
      const TsqlxDDLExecStep &Step = Exec.Items(i);
      // Only SQL steps are collected. Each must be non-empty and is closed with ';' and CRLF, so
      // the file reads as separate statements.
      if (Step.StepType() == stSQL) {
        QVERIFY2(!Step.Text().trimmed().isEmpty(), qPrintable(QString::number(i)));
        SQL += Step.Text().trimmed();
        if (!SQL.endsWith(QLatin1Char(';')))
          SQL += QLatin1Char(';');
        SQL += QStringLiteral("\r\n");
        ++Statements;
      }
    }
    QVERIFY(Statements > 30);
    QString Report;
    QVERIFY2(SqlfluffParses(QStringLiteral("scripts.sql"), SqlfluffCopy(SQL), Report), qPrintable(Report));
  }
};

TRALO_TEST(CalcSchema)
#include "tst_CalcSchema.moc"
