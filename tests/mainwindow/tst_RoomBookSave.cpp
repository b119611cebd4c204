// The room book's save walk on a real database file: parents, positions in
// pre-order, levels and group runs; new nodes and their room additions
// sharing the new key; stored rows deleted with their additions; additions
// of nodes that never reached the file; a second save that changes nothing;
// a row the file refuses (the message, the file and the memory as before,
// then a save that stores each node once). Files are judged with sqlite3.
#include "QuoteTestSupport.h"

#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uRaumbuch.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"

#include <QSet>

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

QString Folder() { return QStringLiteral("roombook-save"); }

QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL); }

QStringList Dump(const QString &AFile) { return Sql(AFile, QStringLiteral(".dump")).split(QLatin1Char('\n')); }

// The lines of B that A lacks and those of A that B lacks.
QStringList DumpChange(const QStringList &A, const QStringList &B)
{
  QStringList Result;
  const QSet<QString> SA(A.begin(), A.end()), SB(B.begin(), B.end());
  for (const QString &L : B)
    if (!SA.contains(L))
      Result << QStringLiteral("+") + L;
  for (const QString &L : A)
    if (!SB.contains(L))
      Result << QStringLiteral("-") + L;
  return Result;
}

// Kind-3 rows around the building: root, a kind-3 row, the building with
// its two rooms, another kind-3 row.
const char *const SKind3 =
    "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
    "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
    "NachBedarf, NachBestellung, wMo) VALUES "
    "(105, 12, 101, 3, 'Alt A', 0, 0, 0, 0, 0, 0, 0, 0, 0), (106, 12, 101, 3, 'Alt B', 0, 0, 0, 0, 2, 0, 0, 0, 0);";

// Appends a node below AParent (a treeID) and returns its treeID.
int AddNode(TOfferteSession &S, int AParent, int AArt, int APosition, const QString &AName)
{
  TMemTable &T = S.qRaumdaten();
  T.Append();
  T.FieldByName(QStringLiteral("treeParent")).SetAsInteger(AParent);
  T.FieldByName(QStringLiteral("FkArt")).SetAsInteger(AArt);
  T.FieldByName(QStringLiteral("Position")).SetAsInteger(APosition);
  T.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(AName);
  T.FieldByName(QStringLiteral("FkAufwandBerechnungsart")).SetAsInteger(2);
  if (AArt == 15)
    T.FieldByName(QStringLiteral("Flaeche")).SetAsFloat(12.5);
  T.Post();
  return T.FieldByName(QStringLiteral("treeID")).AsInteger();
}

void AddAddition(TOfferteSession &S, int ANode)
{
  TBCSyncDataset &Z = *S.qRaumZusatzSync();
  Z.Append();
  Z.FieldByName(QStringLiteral("orzFkArbeitsposition")).SetAsInteger(ANode);
  Z.FieldByName(QStringLiteral("orzFkObjektVertrag")).SetAsInteger(12);
  Z.FieldByName(QStringLiteral("orzFkTyp")).SetAsInteger(61);
  Z.FieldByName(QStringLiteral("orzMenge")).SetAsFloat(1);
  Z.FieldByName(QStringLiteral("orzFkIntervall")).SetAsInteger(0);
  Z.Post();
}

QVariant Cell(TDataSet &ADataSet, const QString &AKeyField, const QVariant &AKey, const QString &AField)
{
  return ADataSet.Lookup(AKeyField, AKey, AField);
}

// The memory cells a failed save must leave alone.
QStringList TreeCells(TDataSet &T)
{
  QStringList Result;
  for (TBookmark R : T.AllRecords()) {
    QStringList Row;
    for (const char *F : {"ArbeitspositionID", "treeID", "treeParent", "Position"})
      Row << T.RecordValue(R, T.FieldByName(QLatin1String(F)).Index()).toString();
    Result << Row.join(QLatin1Char(','));
  }
  return Result;
}

QStringList CopyCells(TBCSyncDataset &Z)
{
  QStringList Result;
  for (TBookmark R : Z.AllRecords()) {
    QStringList Row;
    for (int I = 0; I < Z.FieldCount(); ++I)
      Row << Z.RecordValue(R, I).toString();
    Result << Row.join(QLatin1Char(','));
  }
  Result << Z.DeletedKeys().join(QLatin1Char(','));
  return Result;
}

} // namespace

class RoomBookSave : public QObject
{
  Q_OBJECT

  QString FFile;

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    SetArguments({});
  }

  void init()
  {
    FFile = NewQuoteDatabase(Folder(), QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    QVERIFY(!FFile.isEmpty());
    QCOMPARE(Sql(FFile, QString::fromLatin1(SKind3)), QString());
  }

  // Parents, positions in pre-order, levels, group runs and the fixed
  // fields of every stored row.
  void StoredTree()
  {
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    TOfferteBerechnung B(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    Q.C.SetModifications(Q.C.Modifications() | miRaumbuch);
    QVERIFY(Q.S.SaveRecord());
    QVERIFY(Q.Messages.Questions.isEmpty());
    QCOMPARE(Sql(FFile, QStringLiteral(
                            "SELECT ArbeitspositionID, FkOrdner, Position, Stufe, Gruppe, FkFaktorSchwierigkeit, "
                            "FkFaktorVerschmutzung, Inaktiv, NachAufwand, wMo, wSo FROM tArbeitsposition "
                            "WHERE FkObjektVertrag = 12 ORDER BY Position;")),
             QStringLiteral("101|NULL|1|0|1|1|1|0|0|0|0\n"
                            "105|101|2|1|1|1|1|0|0|0|0\n"
                            "102|101|3|1|1|1|1|0|0|0|0\n"
                            "103|102|4|2|1|1|1|0|0|0|0\n"
                            "104|102|5|2|1|1|1|0|0|0|0\n"
                            "106|101|6|1|2|1|1|0|0|0|0"));
    // Memory follows: positions as stored, nothing left unsaved.
    QCOMPARE(Cell(Q.S.qRaumdaten(), QStringLiteral("treeID"), 106, QStringLiteral("Position")).toInt(), 6);
    QCOMPARE(Q.C.Modifications() & (miRaumbuch | miKalkulation), 0);
  }

  // A new node and its addition share the new key; the memory table then
  // reads as after a load, so filters by treeID still find the addition.
  // A second save leaves the file as it was.
  void NewNodeAndAddition()
  {
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    TOfferteBerechnung B(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    const int Tree = AddNode(S, 102, 15, 3, QStringLiteral("Neu"));
    AddAddition(S, Tree);
    QVERIFY(Q.C.Modifications() & miRaumbuch);
    QVERIFY(S.SaveRecord());
    QVERIFY(Q.Messages.Questions.isEmpty());

    const QString Key = Sql(FFile, QStringLiteral("SELECT ArbeitspositionID FROM tArbeitsposition "
                                                  "WHERE Bezeichnung = 'Neu';"));
    QVERIFY(Key.toInt() > 106);
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT FkOrdner, FkArt, Position, Stufe, FkAufwandBerechnungsart, Flaeche, "
                                       "AufwandMinutenBrutto, FkObjektvertrag FROM tArbeitsposition WHERE "
                                       "ArbeitspositionID = %1;")
                            .arg(Key)),
             QStringLiteral("102|15|6|2|2|12.5|0.0|12"));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT count(*) FROM tObjektVertragRaumZusatz "
                                       "WHERE orzFkArbeitsposition = %1;")
                            .arg(Key)),
             QStringLiteral("1"));

    TMemTable &T = S.qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("ArbeitspositionID"), Key.toInt()));
    QCOMPARE(T.FieldByName(QStringLiteral("treeID")).AsInteger(), Key.toInt());
    QCOMPARE(T.FieldByName(QStringLiteral("treeParent")).AsInteger(), 102);
    QCOMPARE(S.qRaumZusatzSync()->Lookup(QStringLiteral("orzFkArbeitsposition"), Key.toInt(),
                                         QStringLiteral("orzFkTyp")).toInt(), 61);

    const QStringList Before = Dump(FFile);
    Q.C.SetModifications(Q.C.Modifications() | miRaumbuch);
    QVERIFY(S.SaveRecord());
    {
      const QStringList Change = DumpChange(Before, Dump(FFile));
      QVERIFY2(Change.isEmpty(), qPrintable(Change.join(QLatin1Char('\n'))));
    }
    // The next node gets a tree id no stored key has.
    QVERIFY(S.RaumdatenCounter() >= Key.toInt());
    const int Next = AddNode(S, 102, 15, 4, QStringLiteral("Noch einer"));
    QVERIFY(Next > Key.toInt());
    QVERIFY(T.Locate(QStringLiteral("treeID"), Next));
    T.Delete();
  }

  // A node with nothing but its kind and parent, as an import leaves it,
  // is stored as a valid row.
  void BareNode()
  {
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    TOfferteBerechnung B(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TMemTable &T = Q.S.qRaumdaten();
    T.Append();
    T.FieldByName(QStringLiteral("treeParent")).SetAsInteger(101);
    T.FieldByName(QStringLiteral("FkArt")).SetAsInteger(9);
    T.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Neu")); // a node needs a name
    T.Post();
    QVERIFY(Q.S.SaveRecord());
    QVERIFY2(Q.Messages.Questions.isEmpty(), qPrintable(Q.Messages.Questions.value(0).Details));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT FkOrdner, Position, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, "
                                       "Inaktiv, wSa, AufwandMinuten, AufwandMinutenBrutto FROM tArbeitsposition "
                                       "WHERE FkArt = 9;")),
             QStringLiteral("101|3|0|1|0|0|NULL|0.0")); // no Position counts as 0: after "Alt A"
  }

  // A stored room deleted in memory goes with its additions; an unsaved
  // node deleted with an addition leaves nothing behind.
  void DeletedNodes()
  {
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    TOfferteBerechnung B(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    const int Tree = AddNode(S, 102, 15, 3, QStringLiteral("Kurz"));
    AddAddition(S, Tree);
    TMemTable &T = S.qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), Tree));
    T.Delete();
    QVERIFY(T.Locate(QStringLiteral("ArbeitspositionID"), 103));
    T.Delete();
    QVERIFY(S.SaveRecord());
    QVERIFY2(Q.Messages.Questions.isEmpty(), qPrintable(Q.Messages.Questions.value(0).Details));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT group_concat(ArbeitspositionID) FROM (SELECT ArbeitspositionID FROM "
                                       "tArbeitsposition WHERE FkObjektVertrag = 12 ORDER BY Position);")),
             QStringLiteral("101,105,102,104,106"));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT count(*) FROM tObjektVertragRaumZusatz;")), QStringLiteral("0"));
    QCOMPARE(S.qRaumZusatzSync()->RecordCount(), 0);
  }

  // A node doing "the same work as" another names its tree id. Among nodes
  // stored together the file and the memory table read the stored key of
  // the node named, whichever the walk stores first; a reference to a
  // stored node stays. A save the file refuses after the walk puts the
  // memory's references back; the next one maps them.
  void SameWorkAs_data()
  {
    QTest::addColumn<QString>("referrer"); // "A", "B" (new) or a stored key
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("refused"); // the file refuses the additions at first
    QTest::newRow("second new node names the first") << "B" << "A" << false;
    QTest::newRow("first new node names the second") << "A" << "B" << false;
    QTest::newRow("new node names a stored one") << "A" << "103" << false;
    QTest::newRow("stored node names a new one") << "103" << "B" << false;
    QTest::newRow("refused after the walk, then saved") << "B" << "A" << true;
  }
  void SameWorkAs()
  {
    QFETCH(QString, referrer);
    QFETCH(QString, named);
    QFETCH(bool, refused);
    if (refused)
      QCOMPARE(Sql(FFile, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tObjektVertragRaumZusatz "
                                         "BEGIN SELECT RAISE(ABORT, 'kaputt'); END;")),
               QString());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    TOfferteBerechnung B(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    const int A = AddNode(S, 102, 15, 3, QStringLiteral("A"));
    const int Bn = AddNode(S, 102, 15, 4, QStringLiteral("B"));
    auto TreeOf = [&](const QString &AName) {
      return AName == QLatin1String("A") ? A : AName == QLatin1String("B") ? Bn : AName.toInt();
    };
    TMemTable &T = S.qRaumdaten();
    const QString Same = QStringLiteral("FkGleicheArbeitenWie");
    QVERIFY(T.Locate(QStringLiteral("treeID"), TreeOf(referrer)));
    T.Edit();
    T.FieldByName(QStringLiteral("FkDetailTyp")).SetAsInteger(2);
    T.FieldByName(Same).SetAsInteger(TreeOf(named));
    T.Post();
    AddAddition(S, A);
    if (refused) {
      const QStringList Dump0 = Dump(FFile);
      Q.Messages.AddAnswer(mrOk);
      QVERIFY(!S.SaveRecord());
      QVERIFY2(Q.Messages.Questions.value(0).Details.contains(QStringLiteral("kaputt")),
               qPrintable(Q.Messages.Questions.value(0).Details));
      QCOMPARE(Cell(T, QStringLiteral("treeID"), TreeOf(referrer), Same).toInt(), TreeOf(named));
      QVERIFY(T.Locate(QStringLiteral("treeID"), TreeOf(named)));
      const QStringList Change = DumpChange(Dump0, Dump(FFile));
      QVERIFY2(Change.isEmpty(), qPrintable(Change.join(QLatin1Char('\n'))));
      QCOMPARE(Sql(FFile, QStringLiteral("DROP TRIGGER kaputt;")), QString());
      Q.Messages.Questions.clear();
    }
    QVERIFY(S.SaveRecord());
    QVERIFY2(Q.Messages.Questions.isEmpty(), qPrintable(Q.Messages.Questions.value(0).Details));

    auto KeyOf = [&](const QString &AName) {
      return AName.size() == 1 ? Sql(FFile, QStringLiteral("SELECT ArbeitspositionID FROM tArbeitsposition WHERE "
                                                           "Bezeichnung = '%1';")
                                                .arg(AName))
                               : AName;
    };
    const QString Referrer = KeyOf(referrer), Named = KeyOf(named);
    QVERIFY(Referrer.toInt() > 0 && Named.toInt() > 0);
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT FkGleicheArbeitenWie FROM tArbeitsposition WHERE "
                                       "ArbeitspositionID = %1;")
                            .arg(Referrer)),
             Named);
    // The key names a row of this quote.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT FkObjektVertrag FROM tArbeitsposition WHERE ArbeitspositionID = %1;")
                            .arg(Named)),
             QStringLiteral("12"));
    QCOMPARE(Cell(T, QStringLiteral("treeID"), Referrer.toInt(), Same).toString(), Named);
    QVERIFY(T.Locate(QStringLiteral("treeID"), Named.toInt()));

    // Saved again, nothing changes.
    const QStringList Before = Dump(FFile);
    Q.C.SetModifications(Q.C.Modifications() | miRaumbuch);
    QVERIFY(S.SaveRecord());
    const QStringList Change = DumpChange(Before, Dump(FFile));
    QVERIFY2(Change.isEmpty(), qPrintable(Change.join(QLatin1Char('\n'))));
  }

  // The third new row is refused: the message names the error and the row's
  // fields, the file, the memory table and the additions copy stay as they
  // were, every bit stays; once the file accepts, each node is stored once.
  void RefusedRow()
  {
    QCOMPARE(Sql(FFile, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tArbeitsposition "
                                       "WHEN NEW.Bezeichnung = 'Drei' BEGIN SELECT RAISE(ABORT, 'kaputt'); END;")),
             QString());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    TOfferteBerechnung B(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    const int Eins = AddNode(S, 102, 15, 3, QStringLiteral("Eins"));
    AddNode(S, 102, 15, 4, QStringLiteral("Zwei"));
    AddNode(S, 102, 15, 5, QStringLiteral("Drei"));
    AddAddition(S, Eins);
    const QStringList Tree = TreeCells(S.qRaumdaten());
    const QStringList Copy = CopyCells(*S.qRaumZusatzSync());
    const TModificatedItems Bits = Q.C.Modifications();
    const bool Dirty = S.CalculationDirty();
    const QStringList Before = Dump(FFile);

    Q.Messages.AddAnswer(mrOk);
    QVERIFY(!S.SaveRecord());
    QCOMPARE(Q.Messages.Questions.size(), 1);
    const QString Details = Q.Messages.Questions.first().Details;
    QVERIFY2(Details.startsWith(QStringLiteral("kaputt")), qPrintable(Details));
    QVERIFY2(Details.contains(QStringLiteral("\n\n")), qPrintable(Details));
    QVERIFY2(Details.contains(QStringLiteral("\n1-FkArt='15'")), qPrintable(Details));
    QVERIFY2(Details.contains(QStringLiteral("\n0-Bezeichnung='Drei'")), qPrintable(Details));
    {
      const QStringList Change = DumpChange(Before, Dump(FFile));
      QVERIFY2(Change.isEmpty(), qPrintable(Change.join(QLatin1Char('\n'))));
    }
    QCOMPARE(TreeCells(S.qRaumdaten()), Tree);
    QCOMPARE(CopyCells(*S.qRaumZusatzSync()), Copy);
    // The marks and the calculation flag as before: the next save
    // calculates again.
    QCOMPARE(Q.C.Modifications(), Bits);
    QCOMPARE(S.CalculationDirty(), Dirty);

    QCOMPARE(Sql(FFile, QStringLiteral("DROP TRIGGER kaputt;")), QString());
    QVERIFY(S.SaveRecord());
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT Bezeichnung, count(*) FROM tArbeitsposition WHERE Bezeichnung IN "
                                       "('Eins', 'Zwei', 'Drei') GROUP BY Bezeichnung ORDER BY Bezeichnung;")),
             QStringLiteral("Drei|1\nEins|1\nZwei|1"));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT count(*) FROM tObjektVertragRaumZusatz z JOIN tArbeitsposition a "
                                       "ON z.orzFkArbeitsposition = a.ArbeitspositionID WHERE a.Bezeichnung = 'Eins';")),
             QStringLiteral("1"));
  }
};

TRALO_TEST(RoomBookSave)
#include "tst_RoomBookSave.moc"
