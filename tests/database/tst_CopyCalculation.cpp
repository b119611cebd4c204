// Copying a whole calculation between two databases and within one, on
// databases made by the data module and filled by sqlite3 from
// calc-full.sql; sqlite3 with ATTACH judges what the copy wrote.
#include "CalcDatabaseFixture.h"
#include "database/uCopyCalculation.h"

#include <QElapsedTimer>
#include <QProcess>

namespace {

const QString kFolder = QStringLiteral("copycalculation");

QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// One table of a calculation: which rows belong to contract {c} in schema
// {s} (alias {a}), and the columns a copy may change.
struct TCalcTable
{
  QString Name;
  QString Rows;
  QStringList Changed;
};

const std::vector<TCalcTable> &ChildTables()
{
  static const std::vector<TCalcTable> Tables = {
      {"tObjektVertragStundensatz", "{a}.ovsFkObjektVertrag = {c}", {"ovsID", "ovsFkObjektVertrag"}},
      {"tObjektVertragRaumnutzungsplan", "{a}.rnpFkObjektVertrag = {c}", {"rnpID", "rnpFkObjektVertrag"}},
      {"tObjektDispositionsplan", "{a}.FkObjektVertrag = {c}", {"ObjektDispositionsplanID", "FkObjektVertrag"}},
      {"tObjektLeistungserbringer", "{a}.FkObjektVertrag = {c}", {"ObjektLeistungserbringerID", "FkObjektVertrag"}},
      {"tObjektVertragBodenbelag", "{a}.obtFkObjektVertrag = {c}", {"obtID", "obtFkObjektVertrag"}},
      {"tObjektVertragRessource", "{a}.resFkObjektVertrag = {c}", {"resID", "resFkObjektVertrag"}},
      {"tObjektVertragRessourcePosition",
       "{a}.respFkRessource IN (SELECT resID FROM {s}.tObjektVertragRessource WHERE resFkObjektVertrag = {c})",
       {"respID", "respFkRessource", "respFkPositionRessource", "respFkLieferant"}},
      {"tObjektVertragLVKategorie", "{a}.olkFkObjektVertrag = {c}", {"olkID", "olkFkObjektVertrag"}},
      {"tObjektVertragLVTaetigkeit",
       "{a}.oltFkKategorie IN (SELECT olkID FROM {s}.tObjektVertragLVKategorie WHERE olkFkObjektVertrag = {c})",
       {"oltID", "oltFkKategorie", "oltFkMaterialRessource"}},
      {"tObjektVertragPosition", "{a}.ovpFkObjektVertrag = {c}", {"ovpID", "ovpFkObjektVertrag", "ovpFkParent"}},
      {"tObjektVertragReinigungsgruppe",
       "{a}.orgFkObjektVertrag = {c}",
       {"orgID", "orgFkObjektVertrag", "orgFkDispositionsplanStandard"}},
      {"tObjektVertragLV",
       "{a}.olvFkReinigungsgruppe IN (SELECT orgID FROM {s}.tObjektVertragReinigungsgruppe WHERE "
       "orgFkObjektVertrag = {c})",
       {"olvFkTaetigkeit", "olvFkReinigungsgruppe", "olvFkObjektDispositionsplan", "olvFkObjektDispositionsplanKR",
        "olvFkMaterialRessource"}},
      {"tArbeitsposition",
       "{a}.FkObjektvertrag = {c}",
       {"ArbeitspositionID", "FkObjektvertrag", "FkOrdner", "FkObjektDispositionsplan", "FkObjektDispositionsplan2",
        "FkObjektDispositionsplan3", "FkObjektLeistungserbringer", "FkObjektVertragBodenbelag",
        "FkObjektVertragReinigungsgruppe"}},
      {"tObjektVertragRaumZusatzTyp", "{a}.orztFkObjektVertrag = {c}", {"orztID", "orztFkObjektVertrag", "orztFkStundensatz"}},
      {"tObjektVertragRaumZusatz",
       "{a}.orzFkObjektVertrag = {c}",
       {"orzID", "orzFkObjektVertrag", "orzFkArbeitsposition", "orzFkTyp"}},
      {"tObjektVertragVariable", "{a}.ovvFkObjektVertrag = {c}", {"ovvID", "ovvFkObjektVertrag"}},
      {"tObjektVertragBerechnungsschema", "{a}.obsFkObjektVertrag = {c}", {"obsID", "obsFkObjektVertrag"}},
      {"tObjektVertragBerechnungsschemaPos",
       "{a}.obspFkBerechnungsschema IN (SELECT obsID FROM {s}.tObjektVertragBerechnungsschema WHERE "
       "obsFkObjektVertrag = {c})",
       {"obspID", "obspFkBerechnungsschema"}},
      {"tArbeitspositionBerechnung",
       "{a}.apbFkArbeitsposition IN (SELECT ArbeitspositionID FROM {s}.tArbeitsposition WHERE FkObjektvertrag = {c})",
       {"apbID", "apbFkArbeitsposition", "apbFkObjektVertragBerechnungsschemaPos"}},
  };
  return Tables;
}

const TCalcTable &Table(const QString &AName)
{
  for (const TCalcTable &T : ChildTables())
    if (T.Name == AName)
      return T;
  qFatal("unknown table");
}

QString RowsOf(const TCalcTable &ATable, const QString &ASchema, int AContract, const QString &AAlias = QString())
{
  QString Where = ATable.Rows;
  return Where.replace(QStringLiteral("{a}"), AAlias.isEmpty() ? ASchema + QLatin1Char('.') + ATable.Name : AAlias)
      .replace(QStringLiteral("{s}"), ASchema)
      .replace(QStringLiteral("{c}"), QString::number(AContract));
}

// A reference and the column whose content the referenced row must show.
struct TReference
{
  QString Table, Field, RefTable, RefKey, Content;
};

const std::vector<TReference> &References()
{
  static const std::vector<TReference> Refs = {
      {"tObjektVertragRessourcePosition", "respFkRessource", "tObjektVertragRessource", "resID", "resBezeichnung"},
      {"tObjektVertragRessourcePosition", "respFkPositionRessource", "tObjektVertragRessource", "resID",
       "resBezeichnung"},
      {"tObjektVertragLVTaetigkeit", "oltFkKategorie", "tObjektVertragLVKategorie", "olkID", "olkBezeichnung"},
      {"tObjektVertragLVTaetigkeit", "oltFkMaterialRessource", "tObjektVertragRessource", "resID", "resBezeichnung"},
      {"tObjektVertragPosition", "ovpFkParent", "tObjektVertragPosition", "ovpID", "ovpBezeichnung"},
      {"tObjektVertragReinigungsgruppe", "orgFkDispositionsplanStandard", "tObjektDispositionsplan",
       "ObjektDispositionsplanID", "Bezeichnung"},
      {"tObjektVertragLV", "olvFkTaetigkeit", "tObjektVertragLVTaetigkeit", "oltID", "oltBezeichnung"},
      {"tObjektVertragLV", "olvFkReinigungsgruppe", "tObjektVertragReinigungsgruppe", "orgID", "orgBezeichnung"},
      {"tObjektVertragLV", "olvFkObjektDispositionsplan", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tObjektVertragLV", "olvFkObjektDispositionsplanKR", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tObjektVertragLV", "olvFkMaterialRessource", "tObjektVertragRessource", "resID", "resBezeichnung"},
      {"tArbeitsposition", "FkOrdner", "tArbeitsposition", "ArbeitspositionID", "Bezeichnung"},
      {"tArbeitsposition", "FkObjektDispositionsplan", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tArbeitsposition", "FkObjektDispositionsplan2", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tArbeitsposition", "FkObjektLeistungserbringer", "tObjektLeistungserbringer", "ObjektLeistungserbringerID",
       "Bezeichnung"},
      {"tArbeitsposition", "FkObjektVertragBodenbelag", "tObjektVertragBodenbelag", "obtID", "obtBezeichnung"},
      {"tArbeitsposition", "FkObjektVertragReinigungsgruppe", "tObjektVertragReinigungsgruppe", "orgID",
       "orgBezeichnung"},
      {"tObjektVertragRaumZusatzTyp", "orztFkStundensatz", "tObjektVertragStundensatz", "ovsID", "ovsBezeichnung"},
      {"tObjektVertragRaumZusatz", "orzFkArbeitsposition", "tArbeitsposition", "ArbeitspositionID", "Bezeichnung"},
      {"tObjektVertragRaumZusatz", "orzFkTyp", "tObjektVertragRaumZusatzTyp", "orztID", "orztBezeichnung"},
      {"tObjektVertragBerechnungsschemaPos", "obspFkBerechnungsschema", "tObjektVertragBerechnungsschema", "obsID",
       "obsName"},
      {"tArbeitspositionBerechnung", "apbFkArbeitsposition", "tArbeitsposition", "ArbeitspositionID", "Bezeichnung"},
      {"tArbeitspositionBerechnung", "apbFkObjektVertragBerechnungsschemaPos", "tObjektVertragBerechnungsschemaPos",
       "obspID", "obspBezeichnung"},
  };
  return Refs;
}

// What a reference of contract AContract's rows resolves to within the
// same calculation, one line per row: the referenced row's content, "NULL",
// or "outside" for a value that names no row of that calculation.
QString ResolvedSQL(const TReference &ARef, const QString &ASchema, int AContract)
{
  return QStringLiteral("SELECT CASE WHEN t.%1 IS NULL THEN 'NULL' WHEN r.%2 IS NULL THEN 'outside' ELSE r.%3 END "
                        "FROM %4.%5 t LEFT JOIN %4.%6 r ON r.%2 = t.%1 AND %7 WHERE %8 ORDER BY 1;")
      .arg(ARef.Field, ARef.RefKey, ARef.Content, ASchema, ARef.Table, ARef.RefTable,
           RowsOf(Table(ARef.RefTable), ASchema, AContract, QStringLiteral("r")),
           RowsOf(Table(ARef.Table), ASchema, AContract, QStringLiteral("t")));
}

// The nodes of a tree as paths of names from their roots (a root is a
// node whose parent is not in the calculation).
QString TreeSQL(const QString &ATable, const QString &AKey, const QString &AParent, const QString &AName,
                const QString &AContractField, const QString &ASchema, int AContract)
{
  return QStringLiteral("WITH RECURSIVE p(id, path) AS (SELECT %2, %4 FROM %6.%1 WHERE %5 = %7 AND (%3 IS NULL OR %3 "
                        "NOT IN (SELECT %2 FROM %6.%1 WHERE %5 = %7)) UNION ALL SELECT c.%2, p.path || '/' || c.%4 "
                        "FROM %6.%1 c JOIN p ON c.%3 = p.id WHERE c.%5 = %7) SELECT path FROM p ORDER BY path;")
      .arg(ATable, AKey, AParent, AName, AContractField, ASchema)
      .arg(AContract);
}

} // namespace

class CopyCalculation : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FSource, FDestination;
  QString FSourceFile, FDestinationFile;

  // The columns of ATable without AChanged, quoted, in the file's order.
  QString Columns(const QString &ATable, const QStringList &AChanged)
  {
    const QStringList All =
        Sqlite3(FSourceFile, QStringLiteral("SELECT name FROM pragma_table_info('%1');").arg(ATable)).split('\n');
    QStringList Kept;
    for (const QString &C : All)
      if (!AChanged.contains(C, Qt::CaseInsensitive))
        Kept << QLatin1Char('"') + C + QLatin1Char('"');
    return Kept.join(QLatin1Char(','));
  }

  // sqlite3 on the destination file with the source attached as "s" (the
  // destination is "main"); within one file both are the same.
  QString Judge(const QString &ASQL)
  {
    return Sqlite3(FDestinationFile, QStringLiteral("ATTACH '%1' AS s;\n").arg(FSourceFile) + ASQL);
  }

  // Rows of ATable in both calculations agree on every column the copy
  // keeps: EXCEPT both ways, same counts.
  void CompareTable(const QString &ATable, const QString &ASourceRows, const QString &ADestinationRows,
                    const QStringList &AChanged)
  {
    const QString Cols = Columns(ATable, AChanged);
    const QString Src = QStringLiteral("SELECT %1 FROM s.%2 WHERE %3").arg(Cols, ATable, ASourceRows);
    const QString Dst = QStringLiteral("SELECT %1 FROM main.%2 WHERE %3").arg(Cols, ATable, ADestinationRows);
    const QString Missing = Judge(QStringLiteral("%1 EXCEPT %2;").arg(Src, Dst));
    const QString Extra = Judge(QStringLiteral("%2 EXCEPT %1;").arg(Src, Dst));
    QVERIFY2(Missing.isEmpty() && Extra.isEmpty(),
             qPrintable(ATable + ": not copied: " + Missing + " / not in the source: " + Extra));
    QCOMPARE(Judge(QStringLiteral("SELECT COUNT(*) FROM (%1);").arg(Dst)),
             Judge(QStringLiteral("SELECT COUNT(*) FROM (%1);").arg(Src)));
  }

  // Every child table, every reference and both trees of the copy agree
  // with contract 12 of the source.
  void CompareCalculation(int AContract)
  {
    for (const TCalcTable &T : ChildTables())
      CompareTable(T.Name, RowsOf(T, QStringLiteral("s"), 12), RowsOf(T, QStringLiteral("main"), AContract), T.Changed);
    for (const TReference &R : References()) {
      QString Expected = Judge(ResolvedSQL(R, QStringLiteral("s"), 12));
      // A parent outside the copied rows (the room book's root has 0) becomes Null.
      Expected.replace(QStringLiteral("outside"), QStringLiteral("NULL"));
      const QStringList Sorted = [&] {
        QStringList L = Expected.split('\n');
        L.sort();
        return L;
      }();
      QStringList Got = Judge(ResolvedSQL(R, QStringLiteral("main"), AContract)).split('\n');
      Got.sort();
      QVERIFY2(Got == Sorted, qPrintable(R.Table + "." + R.Field + ": " + Got.join(',') + " / " + Sorted.join(',')));
    }
    QCOMPARE(Judge(TreeSQL("tArbeitsposition", "ArbeitspositionID", "FkOrdner", "Bezeichnung", "FkObjektvertrag",
                           "main", AContract)),
             Judge(TreeSQL("tArbeitsposition", "ArbeitspositionID", "FkOrdner", "Bezeichnung", "FkObjektvertrag", "s",
                           12)));
    QCOMPARE(Judge(TreeSQL("tObjektVertragPosition", "ovpID", "ovpFkParent", "ovpBezeichnung", "ovpFkObjektVertrag",
                           "main", AContract)),
             Judge(TreeSQL("tObjektVertragPosition", "ovpID", "ovpFkParent", "ovpBezeichnung", "ovpFkObjektVertrag",
                           "s", 12)));
  }

  void CheckFileIsSound(const QString &AFile)
  {
    QCOMPARE(Sqlite3(AFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Sqlite3(AFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }

  QString Sha3(const QString &AFile) { return Sqlite3(AFile, QStringLiteral(".sha3sum")); }

  // Rows of contract AContract in every table, as text.
  QString Dump(const QString &AFile, int AContract)
  {
    QString All = Sqlite3(AFile, QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = %1;\n").arg(AContract));
    for (const TCalcTable &T : ChildTables())
      All += QLatin1Char('\n') + Sqlite3(AFile, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY 1;")
                                                    .arg(T.Name, RowsOf(T, QStringLiteral("main"), AContract)));
    return All;
  }

  QString Value(const QString &AFile, const QString &ASQL) { return Sqlite3(AFile, ASQL); }

  // Runs sqlite3 on a file while its module is disconnected.
  void Alter(TbfwSQLiteDataModule &AData, const QString &AFile, const QString &ASQL)
  {
    const QString Connection = AData.ConnectionString();
    AData.Disconnect();
    const auto r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile}, ASQL.toUtf8());
    QVERIFY2(r.Rc == 0 && r.Err.isEmpty(), r.Err.constData());
    QVERIFY2(AData.Connect(Connection), qPrintable(AData.LastErrorMsg()));
  }

  int CopyInto(TbfwDataModule &ADestination, TCopyCalculation &ACopy, int AContract = 12)
  {
    ACopy.SourceObjektVertragID = AContract;
    ACopy.SourceDataModule = &FSource;
    ACopy.DestinationDataModule = &ADestination;
    return ACopy.Execute();
  }

  int NewContract(const QString &AFile)
  {
    return Value(AFile, QStringLiteral("SELECT MAX(ObjektVertragID) FROM tObjektVertrag;")).toInt();
  }

private Q_SLOTS:
  void init()
  {
    FSourceFile = DatabaseTest::OpenCalcDatabaseCopy(FSource, kFolder, QStringLiteral("source.qldb"));
    QVERIFY2(!FSourceFile.isEmpty(), qPrintable(FSource.LastErrorMsg()));
    Alter(FSource, FSourceFile, QString::fromUtf8(TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("calc-full.sql")))));
    FDestinationFile = DatabaseTest::OpenCalcDatabaseCopy(FDestination, kFolder, QStringLiteral("destination.qldb"));
    QVERIFY2(!FDestinationFile.isEmpty(), qPrintable(FDestination.LastErrorMsg()));
  }
  void cleanup()
  {
    FSource.Disconnect();
    FDestination.Disconnect();
  }

  void copyIntoAnotherFile()
  {
    const QString SourceSha = Sha3(FSourceFile);
    TCopyCalculation C;
    QCOMPARE(C.DataItems, TCopyCalculation::AllDataItems());
    QCOMPARE(C.DataItems.size(), 19);
    C.Options = {ccoUseOriginalNr};
    QCOMPARE(CopyInto(FDestination, C), 0);
    QVERIFY(C.LastError.isEmpty());
    const int Contract = C.DestinationObjektVertragID;
    QCOMPARE(Contract, NewContract(FDestinationFile));
    FSource.Disconnect();
    FDestination.Disconnect();

    CompareCalculation(Contract);
    // Contract, site and customer: everything but keys, links and the change log.
    CompareTable("tObjektVertrag", "ObjektVertragID = 12", QStringLiteral("ObjektVertragID = %1").arg(Contract),
                 {"ObjektVertragID", "FkObjekt"});
    CompareTable("tObjekt", "ObjektID = 7",
                 QStringLiteral("ObjektID = (SELECT FkObjekt FROM tObjektVertrag WHERE ObjektVertragID = %1)").arg(Contract),
                 {"ObjektID", "FkVerwaltung", "FkVerwalter", "FkSachbearbeiter", "LogCreate", "LogCreateDate", "LogEdit",
                  "LogEditDate", "LogLocked", "GID", "LogVersion"});
    CompareTable("tPerson", "PersonID = 5",
                 QStringLiteral("PersonID = (SELECT FkVerwaltung FROM tObjekt o JOIN tObjektVertrag v ON v.FkObjekt = "
                                "o.ObjektID WHERE v.ObjektVertragID = %1)")
                     .arg(Contract),
                 {"PersonID", "LogCreate", "LogCreateDate", "LogEdit", "LogEditDate", "LogLocked", "GID", "HoralisID",
                  "LogVersion"});
    // The site points to the copied customer three times.
    QCOMPARE(Value(FDestinationFile,
                   QStringLiteral("SELECT p.Name, o.FkVerwaltung = o.FkVerwalter AND o.FkVerwalter = o.FkSachbearbeiter, "
                                  "o.ObjektNr FROM tObjekt o JOIN tPerson p ON p.PersonID = o.FkVerwaltung JOIN "
                                  "tObjektVertrag v ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = %1;")
                       .arg(Contract)),
             QStringLiteral("Müller Reinigungen AG|1|4711"));
    // A supplier is a person of the source database: cleared.
    QCOMPARE(Value(FDestinationFile, "SELECT COUNT(*) FROM tObjektVertragRessourcePosition WHERE respFkLieferant IS NOT NULL;"),
             QStringLiteral("0"));
    CheckFileIsSound(FDestinationFile);
    QCOMPARE(Sha3(FSourceFile), SourceSha);
  }

  void copyWithinOneFile()
  {
    const QString Other = Dump(FSourceFile, 20);
    TCopyCalculation C;
    C.Options = {ccoRemark};
    QCOMPARE(CopyInto(FSource, C), 0);
    const int Contract = C.DestinationObjektVertragID;
    QVERIFY(Contract > 20);
    FSource.Disconnect();
    FDestinationFile = FSourceFile;
    CompareCalculation(Contract);
    QCOMPARE(Dump(FSourceFile, 20), Other);
    QCOMPARE(Dump(FSourceFile, 12).isEmpty(), false);
    // New numbers, the note behind the address, the supplier kept.
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT o.Adresse, o.ObjektNr, v.ObjektVertragNr <> '240501-10' FROM tObjekt o "
                                               "JOIN tObjektVertrag v ON v.FkObjekt = o.ObjektID WHERE "
                                               "v.ObjektVertragID = %1;")
                                    .arg(Contract)),
             QStringLiteral("Bahnhofstrasse 1(Kopie)|4714|1"));
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tPerson WHERE Name = 'Müller Reinigungen AG';")),
             QStringLiteral("2"));
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragRessourcePosition WHERE "
                                               "respFkLieferant = 5;")),
             QStringLiteral("2"));
    // Keys without numbering continue after the highest.
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT rnpID FROM tObjektVertragRaumnutzungsplan WHERE "
                                               "rnpFkObjektVertrag = %1;")
                                    .arg(Contract)),
             QStringLiteral("313"));
    CheckFileIsSound(FSourceFile);
  }

  void linkedPersonAndSiteWithoutCustomer_data()
  {
    QTest::addColumn<int>("contract");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("persons"); // FkVerwaltung|FkVerwalter|FkSachbearbeiter
    QTest::newRow("linked") << 12 << true << "6|5|5";
    QTest::newRow("site without customer row") << 13 << false << "0|0|0";
  }
  void linkedPersonAndSiteWithoutCustomer()
  {
    QFETCH(int, contract);
    QFETCH(bool, link);
    QFETCH(QString, persons);
    TCopyCalculation C;
    if (link) {
      C.Options = {ccoLinkPerson};
      C.Options_FkVerwaltung = 6;
      C.Options_FkVerwalter = 5;
    }
    const QString Persons = Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;"));
    QCOMPARE(CopyInto(FSource, C, contract), 0);
    FSource.Disconnect();
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT o.FkVerwaltung, o.FkVerwalter, o.FkSachbearbeiter FROM tObjekt o JOIN "
                                               "tObjektVertrag v ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = %1;")
                                    .arg(C.DestinationObjektVertragID)),
             persons);
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;")), Persons);
  }

  void dataItems_data()
  {
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("empty");   // tables without rows of the copy
    QTest::addColumn<QStringList>("cleared"); // table.column all Null in the copy
    QTest::newRow("ccdStundensatz") << int(ccdStundensatz) << QStringList{"tObjektVertragStundensatz"}
                                    << QStringList{"tObjektVertragRaumZusatzTyp.orztFkStundensatz"};
    QTest::newRow("ccdRaumnutzungsplan") << int(ccdRaumnutzungsplan) << QStringList{"tObjektVertragRaumnutzungsplan"}
                                         << QStringList{};
    QTest::newRow("ccdDispoplan") << int(ccdDispoplan) << QStringList{"tObjektDispositionsplan"}
                                  << QStringList{"tObjektVertragReinigungsgruppe.orgFkDispositionsplanStandard",
                                                 "tObjektVertragLV.olvFkObjektDispositionsplan",
                                                 "tObjektVertragLV.olvFkObjektDispositionsplanKR",
                                                 "tArbeitsposition.FkObjektDispositionsplan",
                                                 "tArbeitsposition.FkObjektDispositionsplan2"};
    QTest::newRow("ccdLeistungserbringer") << int(ccdLeistungserbringer) << QStringList{"tObjektLeistungserbringer"}
                                           << QStringList{"tArbeitsposition.FkObjektLeistungserbringer"};
    QTest::newRow("ccdBodenbelag") << int(ccdBodenbelag) << QStringList{"tObjektVertragBodenbelag"}
                                   << QStringList{"tArbeitsposition.FkObjektVertragBodenbelag"};
    QTest::newRow("ccdRessource") << int(ccdRessource)
                                  << QStringList{"tObjektVertragRessource", "tObjektVertragRessourcePosition"}
                                  << QStringList{"tObjektVertragLVTaetigkeit.oltFkMaterialRessource",
                                                 "tObjektVertragLV.olvFkMaterialRessource"};
    QTest::newRow("ccdLeistungsverzeichnis")
        << int(ccdLeistungsverzeichnis)
        << QStringList{"tObjektVertragLVKategorie", "tObjektVertragLVTaetigkeit", "tObjektVertragLV"} << QStringList{};
    QTest::newRow("ccdDokumente") << int(ccdDokumente) << QStringList{"tObjektVertragPosition"} << QStringList{};
    QTest::newRow("ccdReinigungsgruppen") << int(ccdReinigungsgruppen)
                                          << QStringList{"tObjektVertragReinigungsgruppe", "tObjektVertragLV"}
                                          << QStringList{"tArbeitsposition.FkObjektVertragReinigungsgruppe"};
    QTest::newRow("ccdReinigungsgruppenRLManuell")
        << int(ccdReinigungsgruppenRLManuell) << QStringList{}
        << QStringList{"tObjektVertragReinigungsgruppe.orgRichtleistungBelag1",
                       "tObjektVertragReinigungsgruppe.orgRichtleistungBelag3",
                       "tArbeitsposition.RichtleistungFlaecheProStd", "tArbeitsposition.JahrMinuten",
                       "tArbeitsposition.JahrTotalMinuten", "tArbeitsposition.JahrTotalBetrag"};
    QTest::newRow("ccdReinigungsgruppenRLBerechnet")
        << int(ccdReinigungsgruppenRLBerechnet) << QStringList{}
        << QStringList{"tObjektVertragReinigungsgruppe.orgRichtleistungBelag2B"};
    QTest::newRow("ccdRaumbuch") << int(ccdRaumbuch)
                                 << QStringList{"tArbeitsposition", "tObjektVertragRaumZusatzTyp",
                                                "tObjektVertragRaumZusatz", "tArbeitspositionBerechnung"}
                                 << QStringList{};
    QTest::newRow("ccdVariablen") << int(ccdVariablen) << QStringList{"tObjektVertragVariable"} << QStringList{};
    QTest::newRow("ccdBerechnungsschema")
        << int(ccdBerechnungsschema)
        << QStringList{"tObjektVertragBerechnungsschema", "tObjektVertragBerechnungsschemaPos",
                       "tArbeitspositionBerechnung"}
        << QStringList{};
    QTest::newRow("ccdObjektVertragWegleitung") << int(ccdObjektVertragWegleitung) << QStringList{}
                                                << QStringList{"tObjektVertrag.Wegleitung"};
    QTest::newRow("ccdObjektNotizen") << int(ccdObjektNotizen) << QStringList{} << QStringList{"tObjekt.Text"};
    for (const auto Item : {ccdKunde, ccdKundeAnsprechperson, ccdTaetigkeiten})
      QTest::newRow(qPrintable(QStringLiteral("item %1 changes nothing").arg(int(Item))))
          << int(Item) << QStringList{} << QStringList{};
  }
  void dataItems()
  {
    QFETCH(int, item);
    QFETCH(QStringList, empty);
    QFETCH(QStringList, cleared);
    TCopyCalculation C;
    C.ExcludeData(TCopyCalculationDataItem(item));
    QCOMPARE(C.DataItems.size(), 18);
    QCOMPARE(CopyInto(FDestination, C), 0);
    const int Contract = C.DestinationObjektVertragID;
    FDestination.Disconnect();
    for (const TCalcTable &T : ChildTables()) {
      const QString Count = Value(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2;")
                                                        .arg(T.Name, RowsOf(T, QStringLiteral("main"), Contract)));
      const QString Source = Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2;")
                                                    .arg(T.Name, RowsOf(T, QStringLiteral("main"), 12)));
      QVERIFY2(Count == (empty.contains(T.Name) ? QStringLiteral("0") : Source),
               qPrintable(T.Name + ": " + Count + " of " + Source));
    }
    for (const QString &Column : cleared) {
      const QString Name = Column.section('.', 0, 0), Field = Column.section('.', 1);
      const QString Rows = Name == "tObjektVertrag" ? QStringLiteral("ObjektVertragID = %1").arg(Contract)
                           : Name == "tObjekt"
                               ? QStringLiteral("ObjektID = (SELECT FkObjekt FROM tObjektVertrag WHERE "
                                                "ObjektVertragID = %1)")
                                     .arg(Contract)
                               : RowsOf(Table(Name), QStringLiteral("main"), Contract);
      QVERIFY2(Value(FDestinationFile, QStringLiteral("SELECT COUNT(*), COUNT(%1) FROM %2 WHERE %3;").arg(Field, Name, Rows))
                   .endsWith(QStringLiteral("|0")),
               qPrintable(Column));
      QVERIFY2(Value(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2;").arg(Name, Rows)) != "0",
               qPrintable(Column));
    }
    CheckFileIsSound(FDestinationFile);
  }

  void replaceMode_data()
  {
    QTest::addColumn<bool>("notes");
    QTest::newRow("with the notes") << true;
    QTest::newRow("without the notes") << false;
  }
  void replaceMode()
  {
    QFETCH(bool, notes);
    // The template (13) into the quote (12), in one file.
    const QString Other = Dump(FSourceFile, 20);
    const QString RoomBook = Value(FSourceFile, "SELECT * FROM tArbeitsposition ORDER BY 1;");
    TCopyCalculation C;
    TCopyCalculationDataItems Items{ccdDokumente, ccdBerechnungsschema, ccdVariablen};
    if (notes)
      Items += {ccdObjektVertragWegleitung, ccdObjektNotizen};
    C.PrepareReplaceData(12, Items);
    QVERIFY(C.Options.contains(ccoReplaceExistingData));
    QCOMPARE(CopyInto(FSource, C, 13), 0);
    QCOMPARE(C.DestinationObjektVertragID, 12);
    FSource.Disconnect();
    QCOMPARE(Value(FSourceFile, "SELECT group_concat(ovpBezeichnung) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 12;"),
             QStringLiteral("Vorlagendokument"));
    QCOMPARE(Value(FSourceFile, "SELECT group_concat(ovvKurz) FROM tObjektVertragVariable WHERE ovvFkObjektVertrag = 12;"),
             QStringLiteral("Vorlage"));
    QCOMPARE(Value(FSourceFile, "SELECT s.obsName, p.obspBezeichnung FROM tObjektVertragBerechnungsschema s JOIN "
                                "tObjektVertragBerechnungsschemaPos p ON p.obspFkBerechnungsschema = s.obsID WHERE "
                                "s.obsFkObjektVertrag = 12;"),
             QStringLiteral("Vorlagenschema|Vorlagenlohn"));
    QCOMPARE(Value(FSourceFile, "SELECT v.Wegleitung, o.Text FROM tObjektVertrag v JOIN tObjekt o ON o.ObjektID = "
                                "v.FkObjekt WHERE v.ObjektVertragID = 12;"),
             notes ? QStringLiteral("Vorlagen-Wegleitung|Vorlagennotiz")
                   : QStringLiteral("Eingang Nord\r\nLift bis 3. Stock|Schlüssel beim Hauswart\r\nCode 1234"));
    QCOMPARE(Value(FSourceFile, "SELECT COUNT(*) FROM tObjektVertrag;"), QStringLiteral("3"));
    QCOMPARE(Value(FSourceFile, "SELECT * FROM tArbeitsposition ORDER BY 1;"), RoomBook);
    QCOMPARE(Dump(FSourceFile, 20), Other);
    // The template itself is left as it was.
    QCOMPARE(Value(FSourceFile, "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 13;"),
             QStringLiteral("1"));
    CheckFileIsSound(FSourceFile);
  }

  void refusedOrFailedCopyWritesNothing_data()
  {
    QTest::addColumn<QString>("alter"); // sqlite3 on the destination first
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("originalNr");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error"); // part of LastError
    QTest::newRow("replace mode with the room book") << QString() << true << false << -1 << "Raumbuch";
    QTest::newRow("trigger on the last step's table")
        << "CREATE TRIGGER tKaputt BEFORE INSERT ON tArbeitspositionBerechnung BEGIN SELECT RAISE(ABORT, 'kaputt'); END;"
        << false << false << -3 << "kaputt";
    QTest::newRow("object number taken")
        << "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
           "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, ObjektNr) VALUES (50, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4711);"
        << false << true << -3 << "Die Objektnummer 4711 ist in der Zieldatenbank bereits vergeben.";
    QTest::newRow("columns swapped")
        << "PRAGMA foreign_keys = OFF; ALTER TABLE tObjektVertragVariable RENAME TO tAlt; "
           "CREATE TABLE tObjektVertragVariable (ovvID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "ovvKategorie VARCHAR(20), ovvKurz VARCHAR(20) NOT NULL, ovvBezeichnung VARCHAR(50), ovvDatentyp SMALLINT "
           "NOT NULL, ovvValueString TEXT, ovvValueInteger INTEGER, ovvValueDouble FLOAT, ovvEinheit VARCHAR(10), "
           "ovvFkObjektVertrag INTEGER, ovvFormat VARCHAR(30), ovvFunktion SMALLINT); DROP TABLE tAlt;"
        << false << false << -1 << "ovvKurz";
  }
  void refusedOrFailedCopyWritesNothing()
  {
    QFETCH(QString, alter);
    QFETCH(bool, replace);
    QFETCH(bool, originalNr);
    QFETCH(int, result);
    QFETCH(QString, error);
    if (!alter.isEmpty())
      Alter(FDestination, FDestinationFile, alter);
    if (replace) {
      // The quote of the destination receives the template's parts.
      Alter(FDestination, FDestinationFile,
            QString::fromUtf8(TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("calc-full.sql")))));
    }
    FDestination.Disconnect();
    const QString Before = Sha3(FDestinationFile);
    const QString Connection = FSource.ConnectionString();
    TbfwSQLiteDataModule Dest;
    Dest.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(Dest.Connect(FSource.ConnectionString().replace(FSourceFile, FDestinationFile)));
    TCopyCalculation C;
    if (replace)
      C.PrepareReplaceData(12, TCopyCalculation::AllDataItems());
    if (originalNr)
      C.Options.insert(ccoUseOriginalNr);
    QCOMPARE(CopyInto(Dest, C, replace ? 13 : 12), result);
    QVERIFY2(C.LastError.contains(error), qPrintable(C.LastError));
    Dest.Disconnect();
    QCOMPARE(Sha3(FDestinationFile), Before);
    Q_UNUSED(Connection);
  }

  void killedCopyLeavesDestinationIntact()
  {
    FSource.Disconnect();
    FDestination.Disconnect();
    const QString Counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM tObjektVertrag), (SELECT COUNT(*) FROM "
                                          "tArbeitsposition), (SELECT COUNT(*) FROM tPerson);");
    const QString Before = Value(FDestinationFile, Counts);
    QProcess Helper;
    Helper.start(QStringLiteral(TRALO_DATABASE_TEST_HELPER),
                 {QStringLiteral("copy"), FSourceFile, FDestinationFile, QStringLiteral("12")});
    QVERIFY(Helper.waitForStarted(60000));
    QElapsedTimer Deadline;
    Deadline.start();
    while (!Helper.canReadLine() && Deadline.elapsed() < 120000 && Helper.state() == QProcess::Running)
      Helper.waitForReadyRead(1000);
    QCOMPARE(QString::fromUtf8(Helper.readLine()).trimmed(), QStringLiteral("copied 0"));
    // The copy is written but its transaction still open: killed now.
    QVERIFY(QFile::exists(FDestinationFile + QStringLiteral("-journal")));
    Helper.kill();
    QVERIFY(Helper.waitForFinished(60000));
    QCOMPARE(Helper.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Value(FDestinationFile, Counts), Before);
  }

  void longAddressIsCutWithTheNote()
  {
    FSource.Disconnect();
    Alter(FSource, FSourceFile, QStringLiteral("UPDATE tObjekt SET Adresse = '%1' WHERE ObjektID = 7;").arg(QString(98, 'a')));
    TCopyCalculation C;
    C.Options = {ccoRemark};
    QCOMPARE(CopyInto(FSource, C), 0);
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT Adresse FROM tObjekt o JOIN tObjektVertrag v ON v.FkObjekt = "
                                               "o.ObjektID WHERE v.ObjektVertragID = %1;")
                                    .arg(C.DestinationObjektVertragID)),
             QString(98, 'a') + QStringLiteral("(K"));
  }

  void nestsInsideCallersTransaction()
  {
    // A caller's rollback undoes a copy that committed its own level.
    QVERIFY(FSource.TransBegin());
    QVERIFY(FSource.RunCommand(QStringLiteral("UPDATE tObjekt SET Adresse = 'vorher' WHERE ObjektID = 9")));
    TCopyCalculation C;
    QCOMPARE(CopyInto(FSource, C), 0);
    // A failing copy inside rolls back its own part only.
    TCopyCalculation Failing;
    QCOMPARE(CopyInto(FSource, Failing, 999), -1);
    QVERIFY(FSource.TransRollback());
    FSource.Disconnect();
    QCOMPARE(Value(FSourceFile, "SELECT COUNT(*), (SELECT Adresse FROM tObjekt WHERE ObjektID = 9) FROM tObjektVertrag;"),
             QStringLiteral("3|Andere Strasse 9"));
  }
};

TRALO_TEST(CopyCalculation)
#include "tst_CopyCalculation.moc"
