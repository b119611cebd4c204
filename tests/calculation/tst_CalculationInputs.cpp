// What the calculators declare they read (Eingaben) against what they do
// read: a calculated quote's tables cut down to the declared columns give
// the room book and the scheme exactly the figures the whole tables give,
// so no calculator reads a column past its declaration, and no declared
// column is missing from the file's tables.
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/testmain/TraloTest.h"

#include "calculation/uBerechnungsEingaben.h"
#include "calculation/uBerechnungsschemaCalculator.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "database/sqlxCore.h"
#include "database/uCalcDatabase.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"

#include <QTest>

namespace {

const QString kFolder = QStringLiteral("calculation-inputs");

// The calculated quote 12, its scheme with a position of every kind besides
// its own: the room book's effort (with a factor and a quantity), titles and
// totals, the scheme's own sums, the additions of a kind with a comment row
// per type, a guideline and a plan's executions; the meeting room by the
// group's guideline on its floor, and a node with a factor of difficulty.
const char kExtraSQL[] =
    "UPDATE tObjektVertragReinigungsgruppe SET orgRichtleistungBelag1 = 150, orgRLK = 1, orgRLKU1Flaeche = 10, "
    "orgRLKU1Faktor = 110, orgDispoplanGruppeFaktor2 = 50 WHERE orgID = 41;"
    "UPDATE tArbeitsposition SET FkAufwandBerechnungsart = 2, FkObjektDispositionsplan2 = 21 "
    "WHERE ArbeitspositionID = 105;"
    "UPDATE tArbeitsposition SET FkAufwandBerechnungsart = 0, AufwandMinutenBrutto = 12, FkFaktorSchwierigkeit = 7 "
    "WHERE ArbeitspositionID = 103;"
    "INSERT INTO tArbeitspositionFaktor (ArbeitspositionFaktorID, FkTyp, ArbeitspositionFaktor, FaktorProzent) "
    "VALUES (7, 2, 'schwierig', 120);"
    "INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, obspBezeichnung, obspFkBerechnungsschema, "
    "obspPosTyp, obspFelderBerechnen, obspBasisTyp, obspBasisID, obspBasisParam, obspMenge, obspFaktor, "
    "obspFaktorArt, obspFkIntervall, obspRichtleistungProStd, obspAuswerten) VALUES "
    "(360, 5, 'Titel', 371, 1, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 19),"
    "(361, 6, 'Aufwand', 371, 20, 7, 1, 1, NULL, 2, 10, 1, NULL, NULL, 19),"
    "(362, 7, 'Untertitel', 371, 2, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0),"
    "(363, 40, 'Fenster je Typ', 371, 29, 1, 3, 200, 2, NULL, NULL, NULL, NULL, NULL, 19),"
    "(364, 50, 'Summe 2', 371, 12, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 2),"
    "(365, 60, 'Bisher', 371, 29, 1, 10, 2, NULL, NULL, NULL, NULL, NULL, NULL, 19),"
    "(366, 70, 'Summe 1', 371, 11, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 2),"
    "(367, 80, 'Hinweis', 371, 31, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 16);";

// The table a calculator reads its rows of ATable from, holding only the
// columns AEingaben declares for it (and, for the room book, the columns
// the calculation writes), typed as in ASource, with ASource's rows.
std::unique_ptr<TMemTable> CutDown(TDataSet &ASource, const TBerechnungsEingaben &AEingaben, const QString &ATable,
                                   const QStringList &AWritten = {})
{
  auto T = std::make_unique<TMemTable>();
  for (int I = 0; I < ASource.FieldCount(); ++I) {
    const TField &F = ASource.Fields(I);
    if (AEingaben.Find(ATable, F.FieldName()) || AWritten.contains(F.FieldName(), Qt::CaseInsensitive))
      T->AddField(F.FieldName(), F.DataType() == ftAutoInc ? ftInteger : F.DataType(), F.Size());
  }
  T->Open();
  T->LoadFromDataSet(ASource, false);
  return T;
}

std::unique_ptr<TMemTable> Whole(TDataSet &ASource)
{
  auto T = std::make_unique<TMemTable>();
  for (int I = 0; I < ASource.FieldCount(); ++I) {
    const TField &F = ASource.Fields(I);
    T->AddField(F.FieldName(), F.DataType() == ftAutoInc ? ftInteger : F.DataType(), F.Size());
  }
  T->Open();
  T->LoadFromDataSet(ASource, false);
  return T;
}

// The figures of one run: every written column of every node, then each
// scheme result row.
QStringList Figures(TDataSet &ARoomBook, const QStringList &AWritten, const TBerechnungsschemaCalculator &AScheme)
{
  QStringList Lines;
  for (TBookmark R : ARoomBook.AllRecords()) {
    QStringList Parts{ARoomBook.RecordValue(R, ARoomBook.FieldByName(QStringLiteral("treeID")).Index()).toString()};
    for (const QString &C : AWritten)
      Parts << ARoomBook.RecordValue(R, ARoomBook.FieldByName(C).Index()).toString();
    Lines << Parts.join(u';');
  }
  const TBerechnungsschemaCalculatorResultItems &Items = AScheme.Result();
  for (int I = 0; I < Items.Count(); ++I) {
    const TBerechnungsschemaCalculatorResultItem &It = Items.Items(I);
    Lines << QStringLiteral("%1;%2;%3;%4;%5")
                 .arg(It.obspID)
                 .arg(It.Typ)
                 .arg(It.AufwandStdProJahr, 0, 'g', 17)
                 .arg(It.BetragJahr.ToString(), It.BeschreibungText());
  }
  return Lines;
}

// What the room-book calculator writes into every row.
QStringList WrittenColumns()
{
  QStringList C{QStringLiteral("JahrTotalBetrag"), QStringLiteral("FakVA"),         QStringLiteral("FakVF"),
                QStringLiteral("FakV"),            QStringLiteral("Stundensatz"),   QStringLiteral("AnzahlProJahr"),
                QStringLiteral("GFlaeche"),        QStringLiteral("KFlaeche"),      QStringLiteral("KFlaecheTotal"),
                QStringLiteral("JahrMinuten"),     QStringLiteral("JahrTotalMinuten"), QStringLiteral("LVNr"),
                QStringLiteral("LVTyp"),           QStringLiteral("AufwandMinuten"), QStringLiteral("RichtleistungFlaecheProStd")};
  for (const char *Kind : {"Werktag", "Abend", "Nacht", "Samstag", "Sonntag"}) {
    C << QStringLiteral("JahrTotalMinuten") + QLatin1String(Kind);
    C << QStringLiteral("JahrTotalBetrag") + QLatin1String(Kind);
  }
  return C;
}

// The quote's tables as the window loads them, either whole or cut down.
struct TQuoteTables
{
  std::unique_ptr<TMemTable> Contract, RoomBook, Plans, Floors, Groups, Types, Factors, Positions;
  TBCSyncDataset Additions;
};

} // namespace

class CalculationInputs : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  QString FFile;

  void Load(TQuoteTables &T, bool ACutDown)
  {
    const QVariantList Key{12};
    const TBerechnungsEingaben &Room = TObjektProgrammCalculator::Eingaben();
    const TBerechnungsEingaben &Scheme = TBerechnungsschemaCalculator::Eingaben();
    TBerechnungsEingaben Both;
    Both.Add(Room).Add(Scheme);
    auto Take = [&](const QString &ASQL, const QVariantList &AParams, const char *ATable,
                    const QStringList &AWritten = {}) {
      auto Q = FData.CreateQuery(ASQL, AParams);
      return ACutDown ? CutDown(*Q, Both, QLatin1String(ATable), AWritten) : Whole(*Q);
    };
    T.Contract = Take(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"), Key, KTabelleVertrag);
    T.RoomBook = Take(QStringLiteral("SELECT tArbeitsposition.*, ArbeitspositionID AS treeID, FkOrdner AS treeParent "
                                     "FROM tArbeitsposition WHERE FkObjektVertrag = ? ORDER BY ArbeitspositionID"),
                      Key, KTabelleRaumbuch, WrittenColumns());
    T.Plans = Take(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = ?"), Key, KTabelleDispo);
    T.Floors = Take(QStringLiteral("SELECT * FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = ?"), Key,
                    KTabelleBelag);
    T.Groups = Take(QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ?"), Key,
                    KTabelleGruppe);
    T.Types = Take(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = ?"), Key,
                   KTabelleZusatzTyp);
    T.Factors = Take(QStringLiteral("SELECT * FROM tArbeitspositionFaktor"), {}, KTabelleFaktor);
    T.Positions = Take(QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE "
                                      "obspFkBerechnungsschema = 371 ORDER BY obspPosition, obspID"),
                       {}, KTabelleSchemaPos);
    // The copy the window's calculations read, with its row numbers.
    auto Q = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = ?"), Key);
    T.Additions.LoadFromDataset(*Q, QStringLiteral("orzID"));
  }

  // Both calculations over T, as "Berechnen" runs them; the figures.
  QStringList Run(TQuoteTables &T, TMemTable *AAdditions)
  {
    TObjektProgrammCalculator Calc(T.RoomBook.get());
    Calc.SetIstOfferte(true);
    Calc.SetdsObjektDispositionsplan(T.Plans.get());
    Calc.SetdsBodenbelag(T.Floors.get());
    Calc.SetdsReinigungsgruppen(T.Groups.get());
    Calc.SetdsRaumzusatz(AAdditions);
    Calc.SetdsRaumzusatzTyp(T.Types.get());
    Calc.SetdsFaktorSchwierigkeit(T.Factors.get());
    Calc.EinstellungenAusVertrag(*T.Contract);
    Calc.DoCalc();
    const int Top = Calc.CalcDataset().Items(Calc.CalcDataset().TopNode()).treeID();
    TBerechnungsschemaCalculator Scheme(371, nullptr, T.Contract.get(), T.RoomBook.get(), T.Plans.get(), AAdditions,
                                        T.Types.get(), Top);
    Scheme.CalcPositionen(*T.Positions);
    return Figures(*T.RoomBook, WrittenColumns(), Scheme);
  }

private Q_SLOTS:
  void init()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("%1.qldb").arg(QTest::currentTestFunction()));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    QCOMPARE(DatabaseTest::LoadFixtures(FData, FFile, {QStringLiteral("quote-calculated.sql")}, kExtraSQL), QString());
  }

  void cleanup() { FData.Disconnect(); }

  // The tables cut down to what the calculators declare give every figure
  // the whole tables give.
  void DeclaredColumnsAreAllTheyRead()
  {
    TQuoteTables Whole, Cut;
    Load(Whole, false);
    Load(Cut, true);
    // The cut-down additions: the declared columns and the copy's own.
    TMemTable CutAdditions;
    {
      const TBerechnungsEingaben &Room = TObjektProgrammCalculator::Eingaben();
      const TBerechnungsEingaben &Scheme = TBerechnungsschemaCalculator::Eingaben();
      for (int I = 0; I < Cut.Additions.FieldCount(); ++I) {
        const TField &F = Cut.Additions.Fields(I);
        if (Room.Find(QLatin1String(KTabelleZusatz), F.FieldName()) ||
            Scheme.Find(QLatin1String(KTabelleZusatz), F.FieldName()))
          CutAdditions.AddField(F.FieldName(), F.DataType(), F.Size());
      }
      CutAdditions.Open();
      CutAdditions.LoadFromDataSet(Cut.Additions, false);
    }
    QVERIFY(CutAdditions.FieldCount() < Cut.Additions.FieldCount());
    QVERIFY(Cut.RoomBook->FieldCount() < Whole.RoomBook->FieldCount());
    QVERIFY(Cut.Positions->FieldCount() < Whole.Positions->FieldCount());

    const QStringList Expected = Run(Whole, &Whole.Additions);
    const QStringList Got = Run(Cut, &CutAdditions);
    QCOMPARE(Got, Expected);
    // The run did work: minutes on the root, a comment row per addition type.
    QVERIFY2(Expected.first().section(u';', 11, 11).toDouble() > 0, qPrintable(Expected.first()));
    QVERIFY(Expected.size() > Whole.RoomBook->RecordCount() + Whole.Positions->RecordCount());
  }

  // Every declared column is a column of the file's table; only the room
  // book's tree links and the copy's row number are the window's own.
  void DeclaredColumnsExist()
  {
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    TsqlxTables Tables;
    Schema.ReadTables(Tables);
    const QStringList Own{QStringLiteral("treeID"), QStringLiteral("treeParent"), QStringLiteral("GridRecID")};
    QStringList Missing;
    for (const TBerechnungsEingabe &E : KalkulationsEingaben().Items()) {
      const TsqlxTable *T = Tables.Find(E.Tabelle);
      if (!T)
        Missing << E.Tabelle;
      else if (!T->Columns.Find(E.Feld) && !Own.contains(E.Feld))
        Missing << E.Tabelle + QLatin1Char('.') + E.Feld;
    }
    QVERIFY2(Missing.isEmpty(), qPrintable(Missing.join(u',')));
  }

  // A column neither calculator declares cannot be read through the list.
  void UndeclaredColumnIsRefused()
  {
    const TBerechnungsEingaben &E = KalkulationsEingaben();
    QVERIFY_THROWS_EXCEPTION(Exception, E.Feld(KTabelleRaumbuch, "Position"));
    QCOMPARE(E.Feld(KTabelleRaumbuch, "Flaeche"), QStringLiteral("Flaeche"));
    QVERIFY(E.Zahl(QStringLiteral("TARBEITSPOSITION"), QStringLiteral("flaeche")));
    // Names only describe; keys and results are the program's.
    QVERIFY(!E.Zahl(QLatin1String(KTabelleRaumbuch), QStringLiteral("Bezeichnung")));
    QVERIFY(!E.Zahl(QLatin1String(KTabelleZusatzTyp), QStringLiteral("orztBezeichnung")));
    QVERIFY(!E.Zahl(QLatin1String(KTabelleRaumbuch), QStringLiteral("JahrTotalMinuten")));
    QVERIFY(E.Find(QLatin1String(KTabelleRaumbuch), QStringLiteral("JahrTotalMinuten")));
  }
};

TRALO_TEST(CalculationInputs)
#include "tst_CalculationInputs.moc"
