// The open quote's figures are out of date after any change of what the
// calculations read, whoever writes it: one row per column of
// KalkulationsEingaben (so a column a calculator comes to read is tested as
// soon as it declares it), written into the quote's dataset of its table
// with the controls off, as option pages and jobs write, or through the
// scheme page's write-back. A value that goes into a figure marks the quote
// and the file (sqlite3 reads KalkulationDirty); a name or a description
// marks nothing; rows that count each mark when they come or go.
#include "QuoteTestSupport.h"

#include "calculation/uBerechnungsEingaben.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "calculation/uOfferteKopien.h"
#include "database/sqlxCore.h"
#include "database/uCalcDatabase.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

QString Folder() { return QStringLiteral("figures-out-of-date"); }

QString StoredFlag(const QString &AFile)
{
  return Sqlite3Value(AFile, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;"))
      .trimmed();
}

// The row of each table the tests change: the calculated quote's office,
// its first plan, floor covering, group, addition, type, scheme and
// position.
struct TRow
{
  const char *Table;
  const char *KeyField;
  int Key;
};
const TRow KRows[] = {
    {KTabelleVertrag, "ObjektVertragID", 12},
    {KTabelleRaumbuch, "treeID", 103},
    {KTabelleDispo, "ObjektDispositionsplanID", 21},
    {KTabelleBelag, "obtID", 31},
    {KTabelleGruppe, "orgID", 41},
    {KTabelleZusatz, "orzID", 71},
    {KTabelleZusatzTyp, "orztID", 61},
    {KTabelleSchema, "obsID", 371},
    {KTabelleSchemaPos, "obspID", 381},
};

const TRow *RowOf(const QString &ATable)
{
  for (const TRow &R : KRows)
    if (ATable.compare(QLatin1String(R.Table), Qt::CaseInsensitive) == 0)
      return &R;
  return nullptr;
}

// The scheme page's copies of the contract's schemes and positions over
// their queries, written back as the page writes them.
struct TSchemePage
{
  std::unique_ptr<TDataSet> Schemes, Positions;
  TBCSyncDataset SchemeCopy, PositionCopy;

  explicit TSchemePage(TbfwDataModule &AData)
  {
    Schemes = AData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschema WHERE "
                                               "obsFkObjektVertrag = 12"));
    Positions = AData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE "
                                                 "obspFkBerechnungsschema IN (371)"));
    SchemeCopy.LoadFromDataset(*Schemes, QStringLiteral("obsID"));
    PositionCopy.LoadFromDataset(*Positions, QStringLiteral("obspID"));
  }
  TDataSet &Copy(const QString &ATable)
  {
    return ATable.compare(QLatin1String(KTabelleSchema), Qt::CaseInsensitive) == 0 ? static_cast<TDataSet &>(SchemeCopy)
                                                                                    : PositionCopy;
  }
  bool Save(TOfferteSession &ASession, QString &AError)
  {
    return SaveOfferteKopien(ASession, {{&SchemeCopy, Schemes.get()}, {&PositionCopy, Positions.get()}},
                             QStringLiteral("berechnungsschema-aktiv"), QStringLiteral("1"), AError);
  }
};

bool IsSchemeTable(const QString &ATable)
{
  return ATable.compare(QLatin1String(KTabelleSchema), Qt::CaseInsensitive) == 0 ||
         ATable.compare(QLatin1String(KTabelleSchemaPos), Qt::CaseInsensitive) == 0;
}

// The quote's dataset of a table; null for the scheme tables.
TDataSet *QuoteDataset(TOfferteSession &S, const QString &ATable)
{
  const std::pair<const char *, TDataSet *> Sets[] = {
      {KTabelleVertrag, S.qObjektVertrag()},      {KTabelleRaumbuch, &S.qRaumdaten()},
      {KTabelleDispo, S.qDispo()},                {KTabelleBelag, S.qBodenbelag()},
      {KTabelleGruppe, S.qReinigungsgruppe()},    {KTabelleZusatz, S.qRaumZusatzSync()},
      {KTabelleZusatzTyp, S.qRaumZusatzTyp()},
  };
  for (const auto &[Table, Set] : Sets)
    if (ATable.compare(QLatin1String(Table), Qt::CaseInsensitive) == 0)
      return Set;
  return nullptr;
}

// Another value of a column: another key of the table a foreign key names
// (the file checks them), the other truth value, a number one higher, a
// new text.
QVariant OtherValue(TbfwDataModule &AData, const TsqlxTables &ASchema, const QString &ATable, const TField &AField)
{
  if (const TsqlxTable *T = ASchema.Find(ATable))
    for (int I = 0; I < T->RelationShips.Count(); ++I) {
      const TsqlxRelationShip &R = T->RelationShips.Items(I);
      if (R.Columns.compare(AField.FieldName(), Qt::CaseInsensitive) != 0)
        continue;
      auto Q = AData.CreateQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %1 <> ? ORDER BY %1").arg(R.RefColumns, R.RefTable),
                                 {AField.IsNull() ? QVariant(-1) : AField.Value()});
      if (!Q->IsEmpty())
        return Q->Fields(0).Value();
    }
  if (AField.DataType() == ftBoolean)
    return !AField.AsBoolean();
  if (IsStringType(AField.DataType()) || AField.IsBlob())
    return QVariant(AField.AsString() + QStringLiteral(" (neu)"));
  return AField.IsNull() ? 1.0 : AField.AsFloat() + 1;
}

} // namespace

class FiguresOutOfDate : public QObject
{
  Q_OBJECT

  QString FFile;
  TsqlxTables FSchema;

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    SetArguments({});
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    Schema.ReadTables(FSchema);
  }

  void init()
  {
    FFile = NewQuoteDatabase(Folder(), QStringLiteral("%1.qldb").arg(QString::number(qHash(QTest::currentDataTag()))),
                             QStringLiteral("quote-calculated.sql"));
    QVERIFY(!FFile.isEmpty());
  }

  // Every column the calculations read for a figure or a text.
  void EveryInputMarks_data()
  {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("figure");
    for (const TBerechnungsEingabe &E : KalkulationsEingaben().Items())
      if (E.Art == eaZahl || E.Art == eaText)
        QTest::newRow(qPrintable(E.Tabelle + QLatin1Char('.') + E.Feld)) << E.Tabelle << E.Feld << (E.Art == eaZahl);
  }

  void EveryInputMarks()
  {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, figure);
    TQuote Q(FFile);
    TOfferteSession &S = Q.S;
    QCOMPARE(S.OpenQuote(12), 0);
    QVERIFY(!S.CalculationDirty());
    QCOMPARE(StoredFlag(FFile), QStringLiteral("0"));
    if (table.compare(QLatin1String(KTabelleFaktor), Qt::CaseInsensitive) == 0) {
      // No page writes the factor tables, and the quote hands none over.
      TObjektProgrammCalculator *C = Q.C.Calculator();
      QVERIFY(C);
      QVERIFY(!C->dsFaktorSchwierigkeit() && !C->dsFaktorVerschmutzung());
      return;
    }
    const TRow *Row = RowOf(table);
    QVERIFY2(Row, qPrintable(table + QStringLiteral(": no row to change")));

    std::unique_ptr<TSchemePage> Page;
    TDataSet *D = QuoteDataset(S, table);
    if (IsSchemeTable(table)) {
      Page = std::make_unique<TSchemePage>(*S.DataModule());
      D = &Page->Copy(table);
    }
    QVERIFY2(D, qPrintable(table + QStringLiteral(": the open quote holds no rows of it")));
    QVERIFY(D->Locate(QLatin1String(Row->KeyField), Row->Key));
    TField &F = D->FieldByName(column);
    const QVariant Value = OtherValue(*S.DataModule(), FSchema, table, F);
    // With the controls off, as the option pages and the jobs write; the
    // contract's record logic posts only what its data source saw.
    const bool Quiet = table.compare(QLatin1String(KTabelleVertrag), Qt::CaseInsensitive) != 0;
    if (Quiet)
      D->DisableControls();
    D->Edit();
    F.SetValue(Value);
    D->Post();
    if (Quiet)
      D->EnableControls();
    QVERIFY2(GleicheEingabe(F.Value(), Value), qPrintable(F.AsString()));
    if (Page) {
      QString Error;
      QVERIFY2(Page->Save(S, Error), qPrintable(Error));
    }
    QCOMPARE(S.CalculationDirty(), figure);
    QCOMPARE(StoredFlag(FFile), figure ? QStringLiteral("1") : QStringLiteral("0"));
    // The mark is the program's: no unsaved part of the user's comes of it.
    if (!Page)
      QCOMPARE(Q.C.Modifications() & ~(Quiet ? 0 : miObjektVertrag), 0);
  }

  // A new row and a deleted row: in a table whose rows count each, both
  // move the figures; in a table the calculation looks rows up in, a row
  // nothing refers to moves nothing.
  void RowsComeAndGo_data()
  {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("insert");
    for (const QString &T : KalkulationsEingaben().Tabellen()) {
      if (!KalkulationsEingaben().HatZahlen(T) || T.compare(QLatin1String(KTabelleFaktor), Qt::CaseInsensitive) == 0 ||
          T.compare(QLatin1String(KTabelleVertrag), Qt::CaseInsensitive) == 0)
        continue;
      QTest::newRow(qPrintable(T + QStringLiteral(" neu"))) << T << true;
      QTest::newRow(qPrintable(T + QStringLiteral(" gelöscht"))) << T << false;
    }
  }

  void RowsComeAndGo()
  {
    QFETCH(QString, table);
    QFETCH(bool, insert);
    const bool Counts = !KalkulationsEingaben().Nachgeschlagen(table);
    TQuote Q(FFile);
    TOfferteSession &S = Q.S;
    QCOMPARE(S.OpenQuote(12), 0);
    std::unique_ptr<TSchemePage> Page;
    TDataSet *D = QuoteDataset(S, table);
    if (IsSchemeTable(table)) {
      Page = std::make_unique<TSchemePage>(*S.DataModule());
      D = &Page->Copy(table);
    }
    QVERIFY(D);
    const TRow *Row = RowOf(table);
    QVERIFY(Row);
    D->DisableControls();
    if (insert) {
      // A copy of the row without its key.
      QVERIFY(D->Locate(QLatin1String(Row->KeyField), Row->Key));
      QVariantList Values;
      for (int I = 0; I < D->FieldCount(); ++I)
        Values << D->Fields(I).Value();
      D->Append();
      for (int I = 0; I < D->FieldCount(); ++I) {
        TField &F = D->Fields(I);
        const QString Name = F.FieldName();
        const bool Key = Name.compare(QLatin1String(Row->KeyField), Qt::CaseInsensitive) == 0 ||
                         Name.compare(QLatin1String("ArbeitspositionID"), Qt::CaseInsensitive) == 0 ||
                         F.ReadOnly || F.Tag != 0;
        if (!Key && Values.at(I).isValid())
          F.SetValue(Values.at(I));
      }
      if (table == QLatin1String(KTabelleSchema))
        D->FieldByName(QStringLiteral("obsStandardSchema")).SetAsInteger(0);
      D->Post();
    } else {
      // A row nothing else names: a new one of the looked-up tables, stored first.
      if (!Counts) {
        QVERIFY(D->Locate(QLatin1String(Row->KeyField), Row->Key));
        QVariantList Values;
        for (int I = 0; I < D->FieldCount(); ++I)
          Values << D->Fields(I).Value();
        D->Append();
        for (int I = 0; I < D->FieldCount(); ++I)
          if (!D->Fields(I).ReadOnly && D->Fields(I).FieldName().compare(QLatin1String(Row->KeyField), Qt::CaseInsensitive) != 0 &&
              Values.at(I).isValid())
            D->Fields(I).SetValue(Values.at(I));
        D->Post();
        QVERIFY(!S.CalculationDirty());
      } else
        QVERIFY(D->Locate(QLatin1String(Row->KeyField), Row->Key));
      D->Delete();
    }
    D->EnableControls();
    if (Page) {
      QString Error;
      QVERIFY2(Page->Save(S, Error), qPrintable(Error));
    }
    QCOMPARE(S.CalculationDirty(), Counts);
    QCOMPARE(StoredFlag(FFile), Counts ? QStringLiteral("1") : QStringLiteral("0"));
  }
};

TRALO_TEST(FiguresOutOfDate)
#include "tst_FiguresOutOfDate.moc"
