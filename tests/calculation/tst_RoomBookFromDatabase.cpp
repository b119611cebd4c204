// A contract's room book read from a calculation database file, as the main
// window loads it, and calculated by the benchmark program's database form:
// the same room book as the hand-worked golden case of the calculator tests,
// then its standard calculation scheme and the guidelines of its cleaning
// groups, each against figures worked out by hand.
#include "RoomBookFixture.h"
#include "tests/testmain/TraloTest.h"

#include "database/uCalcDatabase.h"
#include "platform/sql/sqlSQLite.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Contract 1 holds the golden room book, a standard scheme (and another
// scheme that is not run), and a service list; contract 2 an addition on one
// of contract 1's nodes, which must not count.
void FillDatabase(TSQLiteConnection &DB)
{
  DB.ExecuteOrRaise(QStringLiteral("INSERT INTO tObjekt (OBJEKTID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                                   "FkSachbearbeiter, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {1, 10, 1, 0, 0, 0, false, 0, 1, 0});
  const QString contract = QStringLiteral("INSERT INTO tObjektVertrag (OBJEkTVERTRAGID, FkObjekt, FkStatus, "
                                          "FkArtikelLieferungTyp, StundensatzBasis, Betriebswochen, FaktorKR, "
                                          "Bearbeitungsoptionen) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  const QVariant Null;
  // Control cleanings count half.
  DB.ExecuteOrRaise(contract, {1, 1, 10, 0, 45.5, 48, 50.0, QStringLiteral("kontrollreinigung-aktiv=1\r\n")});
  DB.ExecuteOrRaise(contract, {2, 1, 10, 0, 30.0, 0, Null, Null});

  const QString plan = QStringLiteral("INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, "
                                      "Intervall, ProWoche, ProMonat, ProJahr, AnzahlWerktage, AnzahlWerktageAbend, "
                                      "AnzahlWerktageNacht, AnzahlSamstag, AnzahlSonntag, AnzahlGesamt, Eigenreinigung, "
                                      "Bezeichnung) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  DB.ExecuteOrRaise(plan, {1, 1, 1, 6, Null, Null, 5, 0, 0, 1, 0, 6, 0, QStringLiteral("Wöchentlich 6x")});
  DB.ExecuteOrRaise(plan, {2, 1, 1, 2, Null, Null, 0, 2, 0, 0, 0, 2, 0, QStringLiteral("Abends 2x")});
  DB.ExecuteOrRaise(plan, {3, 1, 2, Null, 2, Null, 2, 0, 0, 0, 0, 2, 0, QStringLiteral("Monatlich 2x")});
  // "Nie": no interval, a weekly count left over; carried out never.
  DB.ExecuteOrRaise(plan, {4, 1, Null, 3, Null, Null, 3, 0, 0, 0, 0, 3, 0, QStringLiteral("Nie")});

  DB.ExecuteOrRaise(QStringLiteral("INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, "
                                   "orgRichtleistungBelag2, orgRLK, orgRLKD2Flaeche, orgRLKD2Faktor, orgRLKD1Flaeche, "
                                   "orgRLKD1Faktor, orgRLKU1Flaeche, orgRLKU1Faktor, orgDispoplanGruppeFaktor2, "
                                   "orgDispoplanGruppeFaktor3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {1, 1, 200.0, 1, 10.0, 70.0, 20.0, 80.0, 100.0, 120.0, 50.0, 0.0});
  // A group without a service list.
  DB.ExecuteOrRaise(QStringLiteral("INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag) VALUES (?, ?)"),
                    {2, 1});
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
                                      "orztBerechnungsstufe, orztBerechnung, orztEinzelpreis, orztBezeichnung) "
                                      "VALUES (?, ?, 0, ?, ?, ?, ?)");
  DB.ExecuteOrRaise(type, {1, 1, 1, 21, Null, QStringLiteral("Spiegel")});
  DB.ExecuteOrRaise(type, {2, 1, 9, 11, 12.5, QStringLiteral("Glasfront")});
  const QString addition = QStringLiteral("INSERT INTO tObjektVertragRaumZusatz (orzID, orzFkArbeitsposition, "
                                          "orzFkObjektVertrag, orzFkTyp, orzMenge, orzFkIntervall) VALUES (?, ?, ?, ?, ?, ?)");
  DB.ExecuteOrRaise(addition, {1, 4, 1, 1, 2.0, 0});
  DB.ExecuteOrRaise(addition, {2, 2, 1, 2, 4.0, 0});
  DB.ExecuteOrRaise(addition, {3, 2, 2, 2, 100.0, 0});

  // Scheme 1 is the standard scheme of contract 1; scheme 2 is not run.
  const QString scheme = QStringLiteral("INSERT INTO tObjektVertragBerechnungsschema (obsID, obsName, obsFkObjektVertrag, "
                                        "obsStandardSchema) VALUES (?, ?, 1, ?)");
  DB.ExecuteOrRaise(scheme, {1, QStringLiteral("Standard"), 1});
  DB.ExecuteOrRaise(scheme, {2, QStringLiteral("Variante"), 0});
  const QString pos = QStringLiteral(
      "INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, obspFkBerechnungsschema, obspPosTyp, "
      "obspFelderBerechnen, obspBasisTyp, obspBasisID, obspBasisParam, obspMenge, obspFaktor, obspFaktorArt, "
      "obspFkIntervall, obspRichtleistungProStd, obspAuswerten) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // id, position, scheme, type, fields, basis type, basis id, basis param, quantity, factor, factor kind, plan,
  // guideline, output; inserted out of position order.
  DB.ExecuteOrRaise(pos, {3, 30, 1, 20, 1 | 8 | 16, 2, Null, Null, Null, Null, Null, 3, 160.0, 1 | 16});
  DB.ExecuteOrRaise(pos, {1, 10, 1, 1, 0, Null, Null, Null, Null, Null, Null, Null, Null, 16});
  DB.ExecuteOrRaise(pos, {2, 20, 1, 20, 1 | 4, 1, 1, Null, Null, 10.0, 1, Null, Null, 1 | 2 | 16});
  DB.ExecuteOrRaise(pos, {4, 40, 1, 11, 0, Null, Null, Null, Null, Null, Null, Null, Null, 1});
  DB.ExecuteOrRaise(pos, {5, 50, 1, 20, 1 | 2, 3, 0, 2, 1.5, Null, Null, Null, Null, 1 | 16});
  DB.ExecuteOrRaise(pos, {6, 60, 1, 29, 1 | 4, 10, 2, Null, Null, 50.0, 0, Null, Null, 1 | 16});
  DB.ExecuteOrRaise(pos, {7, 5, 2, 20, 2, Null, Null, Null, 99.0, Null, Null, Null, Null, 1});

  // The service list of group 1: activities with their own effort, one row
  // overriding its activity's, one row of dispo group 2 (not counted) and one
  // on the plan "Nie".
  DB.ExecuteOrRaise(QStringLiteral("INSERT INTO tObjektVertragLVKategorie (olkID, olkFkObjektVertrag) VALUES (1, 1)"));
  const QString activity = QStringLiteral(
      "INSERT INTO tObjektVertragLVTaetigkeit (oltID, oltFkKategorie, oltBezeichnung, oltVerwendenAufBelagstyp, "
      "oltBerechnungtyp, oltBerechnungParam1) VALUES (?, 1, ?, ?, ?, ?)");
  DB.ExecuteOrRaise(activity, {1, QStringLiteral("Boden saugen"), 1 | 2, 1, 240.0});
  DB.ExecuteOrRaise(activity, {2, QStringLiteral("Papierkörbe leeren"), 2, 2, 3.0});
  DB.ExecuteOrRaise(activity, {3, QStringLiteral("Fenster reinigen"), 4, 1, 100.0});
  DB.ExecuteOrRaise(activity, {4, QStringLiteral("Teppich shampoonieren"), 1, 1, 60.0});
  const QString lv = QStringLiteral(
      "INSERT INTO tObjektVertragLV (olvFkTaetigkeit, olvFkReinigungsgruppe, olvDispoGruppe, olvFkObjektDispositionsplan, "
      "olvFkObjektDispositionsplanKR, olvBerechnungtyp, olvBerechnungParam1) VALUES (?, 1, ?, ?, ?, ?, ?)");
  DB.ExecuteOrRaise(lv, {1, 1, 1, 3, Null, Null});
  DB.ExecuteOrRaise(lv, {2, 1, 2, Null, Null, Null});
  DB.ExecuteOrRaise(lv, {3, 1, 3, Null, 2, 30.0});
  DB.ExecuteOrRaise(lv, {4, 1, 4, Null, Null, Null});
  DB.ExecuteOrRaise(lv, {1, 2, 1, Null, 1, 10.0});
}

struct TRun
{
  int ExitCode = -1;
  QMap<QString, QString> Values;
  QMap<QString, QStringList> Lines; // the repeated "scheme" and "group" lines
  QByteArray Errors;
};

TRun RunBench(const QString &AFile, const QString &AContract, const QStringList &AOptions = {})
{
  TRun r;
  QProcess p;
  p.start(TraloTest::Path(ROOMBOOK_BENCH_EXE), QStringList{AFile, AContract} + AOptions);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Errors = p.readAllStandardError();
  for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) {
      const QString key = QString::fromUtf8(line.left(eq));
      const QString value = QString::fromUtf8(line.mid(eq + 1));
      if (key == QLatin1String("scheme") || key == QLatin1String("group"))
        r.Lines[key] << value;
      else
        r.Values.insert(key, value);
    }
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

  // The standard scheme over the root (10487.0769230769 min, 110 m2): the
  // result rows as written, in position order.
  void GoldenScheme()
  {
    const TRun run = RunBench(FFile, QStringLiteral("1"), {QStringLiteral("--scheme")});
    QVERIFY2(run.ExitCode == 0, run.Errors.constData());
    QCOMPARE(run.Values.size(), 12);
    const QStringList rows = run.Lines.value(QStringLiteral("scheme"));
    const QVariant Null;
    // position, type, quantity (h), amount, description
    const QList<QVariantList> expected = {
        {10, 1, Null, Null, Null}, // title: description only, and it has none
        // 10487.0769230769 min / 60 = 174.784615384615 h, 110 %
        {20, 20, 192.2630769230765, 0.0, QStringLiteral("110.0% von Std/Jahr Gesamt")},
        // 110 m2 x 24 executions / 160 m2/h
        {30, 20, 16.5, Null, QStringLiteral("Gesamtfläche, Monatlich 2x, 160.0m²/h")},
        // total of level 1: 192.2630769230765 + 16.5
        {40, 11, 208.7630769230765, Null, Null},
        // additions below the root: 4 Glasfront and 2 Spiegel, x 1.5; then one row per type
        {50, 20, 9.0, Null, Null},
        {50, 31, 4.0, Null, QStringLiteral("Glasfront")},
        {50, 31, 2.0, Null, QStringLiteral("Spiegel")},
        // half of all added rows: (192.2630769230765 + 16.5 + 9) / 2
        {60, 29, 108.88153846153825, Null, QStringLiteral("50.0% von 217.8")},
    };
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
      const QStringList f = rows[i].split(u';');
      const QByteArray at = "row " + QByteArray::number(i) + ": " + rows[i].toUtf8();
      QVERIFY2(f.size() == 5, at.constData());
      QVERIFY2(f[0].toInt() == expected[i][0].toInt() && f[1].toInt() == expected[i][1].toInt(), at.constData());
      for (int c : {2, 3}) {
        if (!expected[i][c].isValid())
          QVERIFY2(f[c].isEmpty(), at.constData());
        else
          QVERIFY2(!f[c].isEmpty() && SameDouble(f[c].toDouble(), expected[i][c].toDouble()), at.constData());
      }
      QVERIFY2(f[4] == expected[i][4].toString(), at.constData());
    }
    // A second run replaces the rows instead of adding to them.
    const TRun again = RunBench(FFile, QStringLiteral("1"), {QStringLiteral("--scheme")});
    QCOMPARE(again.Lines.value(QStringLiteral("scheme")), rows);
  }

  // Guidelines of the groups from their service lists (dispo group 1), with
  // control cleanings at 50 %; the plan "Nie" is carried out never.
  void GoldenGuidelines()
  {
    const TRun run = RunBench(FFile, QStringLiteral("1"), {QStringLiteral("--guidelines")});
    QVERIFY2(run.ExitCode == 0, run.Errors.constData());
    const QStringList groups = run.Lines.value(QStringLiteral("group"));
    QCOMPARE(groups.size(), 2);
    // Sample-room minutes per year (most executions: 312):
    //   Boden saugen 240 m2/h = 5 min, 312 executions of which 24 control
    //     cleanings: 288 x 5 + 24 x 5 x 50 % = 1500 (floor types 1 and 2)
    //   Papierkörbe 3 min x 104 = 312 (type 2); Fenster, own 30 min x 24 =
    //   720 (type 3); Teppich on "Nie": 0 (type 1)
    // guideline = 60 / (minutes / 312 / 20 m2)
    const double expected[2][5] = {{60.0 / (1500.0 / 312 / 20), 60.0 / (1812.0 / 312 / 20), 60.0 / (720.0 / 312 / 20), 0, 0},
                                   {0, 0, 0, 0, 0}};
    QCOMPARE(60.0 / (1500.0 / 312 / 20), 249.6);
    for (int g = 0; g < 2; ++g) {
      const QStringList f = groups[g].split(u';');
      QVERIFY2(f.size() == 6, qPrintable(groups[g]));
      QCOMPARE(f[0].toInt(), g + 1);
      for (int b = 0; b < 5; ++b)
        QVERIFY2(SameDouble(f[b + 1].toDouble(), expected[g][b]), qPrintable(groups[g]));
    }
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
