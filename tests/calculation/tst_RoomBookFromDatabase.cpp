// A contract's room book read from a calculation database file, as the main
// window loads it, and calculated by the benchmark program's database form:
// the same room book as the hand-worked golden case of the calculator tests.
#include "RoomBookFixture.h"
#include "tests/testmain/TraloTest.h"

#include "database/uCalcDatabase.h"
#include "platform/sql/sqlSQLite.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Contract 1 holds the golden room book; contract 2 an addition on one of
// contract 1's nodes, which must not count.
void FillDatabase(TSQLiteConnection &DB)
{
  DB.ExecuteOrRaise(QStringLiteral("INSERT INTO tObjekt (OBJEKTID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                                   "FkSachbearbeiter, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {1, 10, 1, 0, 0, 0, false, 0, 1, 0});
  const QString contract = QStringLiteral("INSERT INTO tObjektVertrag (OBJEkTVERTRAGID, FkObjekt, FkStatus, "
                                          "FkArtikelLieferungTyp, StundensatzBasis, Betriebswochen) VALUES (?, ?, ?, ?, ?, ?)");
  DB.ExecuteOrRaise(contract, {1, 1, 10, 0, 45.5, 48});
  DB.ExecuteOrRaise(contract, {2, 1, 10, 0, 30.0, 0});

  const QString plan = QStringLiteral("INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, "
                                      "Intervall, ProWoche, ProMonat, ProJahr, AnzahlWerktage, AnzahlWerktageAbend, "
                                      "AnzahlWerktageNacht, AnzahlSamstag, AnzahlSonntag, AnzahlGesamt, Eigenreinigung) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const QVariant Null;
  DB.ExecuteOrRaise(plan, {1, 1, 1, 6, Null, Null, 5, 0, 0, 1, 0, 6, 0});
  DB.ExecuteOrRaise(plan, {2, 1, 1, 2, Null, Null, 0, 2, 0, 0, 0, 2, 0});
  DB.ExecuteOrRaise(plan, {3, 1, 2, Null, 2, Null, 2, 0, 0, 0, 0, 2, 0});

  DB.ExecuteOrRaise(QStringLiteral("INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, "
                                   "orgRichtleistungBelag2, orgRLK, orgRLKD2Flaeche, orgRLKD2Faktor, orgRLKD1Flaeche, "
                                   "orgRLKD1Faktor, orgRLKU1Flaeche, orgRLKU1Faktor, orgDispoplanGruppeFaktor2, "
                                   "orgDispoplanGruppeFaktor3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {1, 1, 200.0, 1, 10.0, 70.0, 20.0, 80.0, 100.0, 120.0, 50.0, 0.0});
  DB.ExecuteOrRaise(QStringLiteral("INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) "
                                   "VALUES (?, ?, ?)"),
                    {1, 2, 1});

  const QString node = QStringLiteral(
      "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
      "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
      "NachBedarf, NachBestellung, wMo, Anzahl, Flaeche, AufwandMinutenBrutto, RichtleistungFlaecheProStd, "
      "FkObjektDispositionsplan, FkObjektDispositionsplan2, FkDispositionsplanOfferte, FkObjektVertragReinigungsgruppe, "
      "FkObjektVertragBodenbelag, Betriebswochen, FkDetailTyp, FkRaumnutzungsart, AnzahlProJahr, Stundensatz, "
      "KFlaeche, JahrMinuten) "
      "VALUES (?, 1, ?, ?, ?, ?, 0, 0, 0, ?, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // id, parent, kind, name, method, position, count, area, minutes, guideline, plan 1, plan 2, quote plan,
  // group, floor, weeks, detail type, room use, executions, rate, area (old), minutes (old)
  DB.ExecuteOrRaise(node, {1, 0, 0, QStringLiteral("Raumbuch"), -1, 1, Null, Null, Null, Null, Null, Null, Null, Null,
                           Null, -1, Null, Null, Null, Null, 5.0, 5.0});
  DB.ExecuteOrRaise(node, {2, 1, 10, QStringLiteral("Gebäude A"), -1, 1, 2.0, Null, Null, Null, Null, Null, Null, Null,
                           Null, -1, Null, Null, Null, Null, Null, Null});
  DB.ExecuteOrRaise(node, {3, 2, 15, QStringLiteral("Büro"), 0, 1, 1.0, 40.0, 12.0, Null, 1, 2, 11, 1, Null, -1, Null,
                           Null, 77, 10.0, Null, Null});
  DB.ExecuteOrRaise(node, {4, 2, 15, QStringLiteral("WC"), 2, 2, 1.0, 15.0, Null, 999.0, 3, Null, 13, 1, 1, 40, 1, 7,
                           Null, Null, Null, Null});

  const QString type = QStringLiteral("INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, orztFkArt, "
                                      "orztBerechnungsstufe, orztBerechnung, orztEinzelpreis) VALUES (?, ?, 0, ?, ?, ?)");
  DB.ExecuteOrRaise(type, {1, 1, 1, 21, Null});
  DB.ExecuteOrRaise(type, {2, 1, 9, 11, 12.5});
  const QString addition = QStringLiteral("INSERT INTO tObjektVertragRaumZusatz (orzID, orzFkArbeitsposition, "
                                          "orzFkObjektVertrag, orzFkTyp, orzMenge, orzFkIntervall) VALUES (?, ?, ?, ?, ?, ?)");
  DB.ExecuteOrRaise(addition, {1, 4, 1, 1, 2.0, 0});
  DB.ExecuteOrRaise(addition, {2, 2, 1, 2, 4.0, 0});
  DB.ExecuteOrRaise(addition, {3, 2, 2, 2, 100.0, 0});
}

struct TRun
{
  int ExitCode = -1;
  QMap<QString, QString> Values;
  QByteArray Errors;
};

TRun RunBench(const QString &AFile, const QString &AContract)
{
  TRun r;
  QProcess p;
  p.start(QStringLiteral(ROOMBOOK_BENCH_EXE), {AFile, AContract});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Errors = p.readAllStandardError();
  for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0)
      r.Values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  return r;
}

} // namespace

class RoomBookFromDatabase : public QObject
{
  Q_OBJECT

  QTemporaryDir FDir;
  QString FFile;
  TRun FContract1; // one run serves every column

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(FDir.isValid());
    FFile = FDir.filePath(QStringLiteral("raumbuch.qldb"));
    TsqlxFile schema;
    QVERIFY(TCalcDatabase::LoadSchema(schema));
    QString error;
    QCOMPARE(TCalcDatabase::CreateFile(FFile, schema, error), int(TCalcDatabase::crOK));
    TSQLiteConnection db;
    QVERIFY(db.Open(FFile));
    QVERIFY(db.TransBegin());
    FillDatabase(db);
    QVERIFY(db.TransCommit());
    db.Close();
    FContract1 = RunBench(FFile, QStringLiteral("1"));
  }

  void GoldenRootTotals_data()
  {
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("expected");
    QTest::newRow("JahrTotalMinuten") << QStringLiteral("JahrTotalMinuten") << 10487.076923076924;
    QTest::newRow("JahrTotalBetrag") << QStringLiteral("JahrTotalBetrag") << 8002.7;
    QTest::newRow("JahrTotalMinutenWerktag") << QStringLiteral("JahrTotalMinutenWerktag") << 5967.692307692308;
    QTest::newRow("JahrTotalMinutenAbend") << QStringLiteral("JahrTotalMinutenAbend") << 1152.0;
    QTest::newRow("JahrTotalMinutenNacht") << QStringLiteral("JahrTotalMinutenNacht") << 0.0;
    QTest::newRow("JahrTotalMinutenSamstag") << QStringLiteral("JahrTotalMinutenSamstag") << 1152.0;
    QTest::newRow("JahrTotalMinutenSonntag") << QStringLiteral("JahrTotalMinutenSonntag") << 0.0;
    QTest::newRow("JahrTotalBetragWerktag") << QStringLiteral("JahrTotalBetragWerktag") << 4525.5;
    QTest::newRow("JahrTotalBetragAbend") << QStringLiteral("JahrTotalBetragAbend") << 873.6;
    QTest::newRow("JahrTotalBetragNacht") << QStringLiteral("JahrTotalBetragNacht") << 0.0;
    QTest::newRow("JahrTotalBetragSamstag") << QStringLiteral("JahrTotalBetragSamstag") << 873.6;
    QTest::newRow("JahrTotalBetragSonntag") << QStringLiteral("JahrTotalBetragSonntag") << 0.0;
  }

  void GoldenRootTotals()
  {
    QFETCH(QString, column);
    QFETCH(double, expected);
    const TRun &run = FContract1;
    QVERIFY2(run.ExitCode == 0, run.Errors.constData());
    QCOMPARE(run.Values.size(), 12);
    QVERIFY(run.Values.contains(column));
    bool ok = false;
    const double actual = run.Values.value(column).toDouble(&ok);
    QVERIFY(ok);
    if (column == QLatin1String("JahrTotalBetrag"))
      QCOMPARE(actual, expected); // a Currency sum: exact
    else
      QVERIFY2(SameDouble(actual, expected), qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17)));
  }

  void UnknownContractFails()
  {
    const TRun run = RunBench(FFile, QStringLiteral("99"));
    QCOMPARE(run.ExitCode, 1);
    QVERIFY(run.Values.isEmpty());
  }
};

TRALO_TEST(RoomBookFromDatabase)
#include "tst_RoomBookFromDatabase.moc"
