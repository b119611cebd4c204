// The rules of the room dialog on the open quote: contract 12 of quote.sql
// with the types, the floor and the additions of room-details.sql. Types:
// 61 "Abfall" (kind 21, grid), 62 "Fenster" (11, property), 63
// "Pauschale" (12, property), 64 "Reinigung" (20, grid), 65 "Entsorgung"
// (91, grid), 66 "Lampen" (12, grid). Nodes: 101 root, 102 building, 103
// room "Büro" (grid row 71, properties 74 and 75), 104 room "WC" (76 of a
// type the contract does not have: 99 belongs to contract 13), 105 floor.
#include "QuoteTestSupport.h"

#include "calculation/uRaumDetails.h"
#include "platform/data/dataBCSyncDataset.h"

using namespace QuoteTest;

namespace {

QString Folder() { return QStringLiteral("roomdetails"); }

// The session as the open quote, with another type dataset.
class TOtherTypes : public TOfferteDaten
{
public:
  // Every accessor is forwarded to the wrapped session except RaumZusatzTypen, which returns the
  // given dataset instead. A test can thus hand TRaumDetails a type table that it changes or
  // breaks without touching the session's own. Both are held by reference, so the session and the
  // dataset must outlive this object.
  TOtherTypes(TOfferteSession &ASession, TDataSet &ATypes) : FSession(ASession), FTypes(ATypes) {}
  TbfwDataModule *DataModule() const override { return FSession.DataModule(); }
  TDataSet *ObjektVertrag() const override { return FSession.ObjektVertrag(); }
  TBLObjektVertrag *ObjektVertragBL() const override { return FSession.ObjektVertragBL(); }
  TDataSet *RaumZusatzTypen() const override { return &FTypes; }
  TDataSet *Raumdaten() const override { return FSession.Raumdaten(); }
  TDataSet *RaumZusatzCopy() const override { return FSession.RaumZusatzCopy(); }

private:
  // Not owned; every forwarded call reads the session's current state.
  TOfferteSession &FSession;
  // Returned by RaumZusatzTypen in place of the session's types.
  TDataSet &FTypes;
};

} // namespace

// Each test function gets its own quote database, built in init and released in cleanup, so no
// test sees another's edits.
class RoomDetails : public QObject
{
  Q_OBJECT

  QString FFile;
  // Recreated in init for every test function and reset in cleanup, which closes the file before
  // the next test builds its own.
  std::unique_ptr<TQuote> Q;

  // Its current record is the node the dialog works on, so GoToNode must run before
  // TRaumDetails::Load.
  TDataSet &Nodes() { return *Q->S.Raumdaten(); }
  // While a dialog is loaded, this dataset is filtered to the current node's additions.
  TDataSet &Copy() { return *Q->S.RaumZusatzCopy(); }
  void GoToNode(int ATreeID) { QVERIFY(Nodes().Locate(QStringLiteral("treeID"), ATreeID)); }
  // The additions of a node in the copy (without a filter) as "type:amount".
  QStringList AdditionsOf(int ATreeID)
  {
    // Each entry reads type:amount/price/interval, with "-" for a null amount or price. For
    // example, "63:-/120/0" is a lump sum that has no amount and a price of 120.
    QStringList R;
    TDataSet &C = Copy();
    // AllRecords passes over the copy's filter, so this counts a node's rows whether or not a
    // dialog has filtered the copy, and it shows rows that Load really deleted as gone rather than
    // hidden.
    for (TBookmark B : C.AllRecords())
      if (C.RecordInt(B, C.FieldByName(QStringLiteral("orzFkArbeitsposition")).Index()) == ATreeID) {
        const auto V = [&](const char *F) { return C.RecordValue(B, C.FieldByName(QLatin1String(F)).Index()); };
        R << QStringLiteral("%1:%2/%3/%4")
                 .arg(V("orzFkTyp").toString(), V("orzMenge").isValid() ? V("orzMenge").toString() : "-",
                      V("orzEinzelpreis").isValid() ? V("orzEinzelpreis").toString() : "-",
                      V("orzFkIntervall").toString());
      }
    return R;
  }
  TRaumDetails::TProperty *Property(TRaumDetails &P, int ATyp)
  {
    // A linear search by TypID that returns nullptr when the node has no property of that type.
    for (auto &E : P.Properties)
      if (E.TypID == ATyp)
        return &E;
    return nullptr;
  }

private Q_SLOTS:
  void init()
  {
    // Runs before the database is created, for each test function.
    OfferteTest::FillIdentity();
    // The file is named after the running test function, so each test works on a fresh database of
    // its own.
    FFile = NewQuoteDatabase(Folder(), QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    QVERIFY(!FFile.isEmpty());
    // LoadFixtures answers with an empty string on success and an error text otherwise.
    QCOMPARE(SQLiteTest::LoadFixtures(FFile, {QStringLiteral("room-details.sql")}), QString());
    Q = std::make_unique<TQuote>(FFile);
    // A return of 0 means contract 12 opened; the dialogs below all work on it.
    QCOMPARE(Q->S.OpenQuote(12), 0);
  }
  void cleanup() { Q.reset(); }

  void nodeKinds_data()
  {
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("room");
    QTest::addColumn<QString>("firstDispo");
    // Only a room gets "(Raumdisposition)" as its first choice; the floor and the root get the
    // standard entry instead.
    QTest::newRow("room") << 103 << true << "(Raumdisposition)";
    QTest::newRow("floor") << 105 << false << "(Standard: 1x/Jahr)";
    QTest::newRow("root") << 101 << false << "(Standard: 1x/Jahr)";
  }
  void nodeKinds()
  {
    QFETCH(int, node);
    QFETCH(bool, room);
    QFETCH(QString, firstDispo);
    GoToNode(node);
    TRaumDetails P(Q->S);
    P.Load();
    QCOMPARE(P.BerechnungVisible, room);
    QCOMPARE(P.IsRoom, room);
    // The first entry has value 0 for every node kind; only its text changes.
    QCOMPARE(P.DispositionItems.front().Value.toInt(), 0);
    QCOMPARE(P.DispositionItems.front().Text, firstDispo);
    // Then the contract's plans by code.
    QCOMPARE(P.DispositionItems.size(), size_t(3));
    // With three entries there are two plans after the first one, and the first plan's value is
    // 21.
    QCOMPARE(P.DispositionItems[1].Value.toInt(), 21);
    // The caption is the node's own Bezeichnung.
    QCOMPARE(P.Caption, Nodes().FieldByName(QStringLiteral("Bezeichnung")).AsString());
  }

  void calculationField_data()
  {
    QTest::addColumn<QVariant>("art");
    QTest::addColumn<QString>("field");
    // Only 1 and 0 name a bound field; 2, -1 and null all give an empty name.
    QTest::newRow("2 automatic") << QVariant(2) << QString();
    QTest::newRow("1 own guideline") << QVariant(1) << "RichtleistungFlaecheProStd";
    QTest::newRow("0 time per execution") << QVariant(0) << "AufwandMinutenBrutto";
    QTest::newRow("-1 not calculated") << QVariant(-1) << QString();
    QTest::newRow("Null") << QVariant() << QString();
  }
  void calculationField()
  {
    QFETCH(QVariant, art);
    QFETCH(QString, field);
    GoToNode(103);
    TRaumDetails P(Q->S);
    P.Load();
    // The kind is set after Load, so BerechnungField reads the live field and not a value kept
    // from loading. Cancel then puts the node back as it was.
    Nodes().Edit();
    Nodes().FieldByName(QStringLiteral("FkAufwandBerechnungsart")).SetValue(art);
    QCOMPARE(P.BerechnungField(), field);
    Nodes().Cancel();
    // The formats the bound edit shows.
    QCOMPARE(Nodes().FieldByName(QStringLiteral("AufwandMinutenBrutto")).DisplayFormat,
             QStringLiteral("#,0.0\" min\";-#,0.0\" min\";0\" min\""));
    QCOMPARE(Nodes().FieldByName(QStringLiteral("RichtleistungFlaecheProStd")).EditFormat, QStringLiteral("0.00"));
  }

  void loadsPropertiesAndRows()
  {
    GoToNode(103);
    TRaumDetails P(Q->S);
    P.Load();
    // Node 103 has types of both capture styles, so both the properties and the grid sections
    // show.
    QVERIFY(P.EigenschaftenVisible);
    QVERIFY(P.RaumzusaetzeVisible);
    QCOMPARE(P.Properties.size(), size_t(2));
    QCOMPARE(Property(P, 62)->Caption, QStringLiteral("Fenster"));
    // The window property 62 (kind 11) shows the amount of its row 74.
    QCOMPARE(Property(P, 62)->Value.toDouble(), 6.0);
    // A nonzero GridRecID ties the property to its row in the copy, which Save writes back
    // through.
    QVERIFY(Property(P, 62)->GridRecID != 0);
    QCOMPARE(Property(P, 63)->Value.toDouble(), 120.0); // a lump sum shows its amount
    QStringList Adds;
    for (const auto &E : P.AddEntries)
      Adds << E.Text;
    // Only the grid types 61, 64, 65 and 66 are offered for adding; the properties 62 and 63 are
    // not.
    QCOMPARE(Adds, (QStringList{"Abfall erfassen", "Reinigung erfassen", "Entsorgung erfassen", "Lampen erfassen"}));
    // Only the grid row 71 reaches qZusatz. orztBerechnung carries the kind of its type, 21.
    QCOMPARE(P.qZusatz.RecordCount(), 1);
    P.qZusatz.First();
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzFkTyp")).AsInteger(), 61);
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orztBerechnung")).AsInteger(), 21);
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzMenge")).AsFloat(), 2.0);
    QVERIFY(P.HasZusatzRows());
    // The copy shows only the node's additions while the dialog is open.
    QCOMPARE(Copy().RecordCount(), 3);
  }

  void vanishedTypeIsDeleted()
  {
    // Node 104 holds one addition, 76, whose type 99 belongs to contract 13.
    GoToNode(104);
    QCOMPARE(AdditionsOf(104).size(), 1);
    TRaumDetails P(Q->S);
    P.Load();
    // Since AdditionsOf ignores the filter, an empty list shows that Load deleted the row from the
    // copy and did not just hide it.
    QCOMPARE(AdditionsOf(104), QStringList());
    QCOMPARE(P.qZusatz.RecordCount(), 0);
    QVERIFY(!P.HasZusatzRows());
  }

  void gridRules_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("kind");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("valueStyle");
    // Kinds 11, 20, 21 and 91 edit the amount; only kind 12 edits the price.
    for (int K : {11, 20, 21, 91}) {
      QTest::addRow("Menge, kind %d", K) << "orzMenge" << QVariant(K) << true << true;
      QTest::addRow("Betrag, kind %d", K) << "orzEinzelpreis" << QVariant(K) << false << false;
    }
    QTest::newRow("Menge, kind 12") << "orzMenge" << QVariant(12) << false << false;
    QTest::newRow("Betrag, kind 12") << "orzEinzelpreis" << QVariant(12) << true << true;
    QTest::newRow("Disposition") << "orzFkIntervall" << QVariant(12) << true << true;
    // The disposition can be edited whatever the kind, but it takes the value style only when a
    // kind is set.
    QTest::newRow("Disposition without a kind") << "orzFkIntervall" << QVariant() << true << false;
    QTest::newRow("Menge without a kind") << "orzMenge" << QVariant() << false << false;
    // Text can be edited but is never value-styled, and Einheit can never be edited.
    QTest::newRow("Text") << "orzText" << QVariant(11) << true << false;
    QTest::newRow("Einheit") << "orzEinheit" << QVariant(11) << false << false;
  }
  void gridRules()
  {
    QFETCH(QString, field);
    QFETCH(QVariant, kind);
    QFETCH(bool, editable);
    QFETCH(bool, valueStyle);
    // CellEditable takes 0 when there is no kind, while CellValueStyle gets the QVariant itself
    // and so can tell a null kind apart.
    QCOMPARE(TRaumDetails::CellEditable(field, kind.isValid() ? kind.toInt() : 0), editable);
    QCOMPARE(TRaumDetails::CellValueStyle(field, kind), valueStyle);
  }

  void typDisplayText()
  {
    // A "Typ : " prefix is cut off, and text without one passes through unchanged.
    QCOMPARE(TRaumDetails::TypDisplayText(QStringLiteral("Typ : Abfall")), QStringLiteral("Abfall"));
    QCOMPARE(TRaumDetails::TypDisplayText(QStringLiteral("Abfall")), QStringLiteral("Abfall"));
  }

  void addAndRemove()
  {
    GoToNode(103);
    TRaumDetails P(Q->S);
    P.Load();
    // 999 is not a type of the contract, so nothing is added.
    QVERIFY(!P.Add(999));
    // The new Reinigung row (kind 20) takes its text, amount 2, interval 22, unit "h" and total
    // 9.5 from type 64, and it has no price.
    QVERIFY(P.Add(64));
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzText")).AsString(), QStringLiteral("Reinigung"));
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzMenge")).AsFloat(), 2.0);
    QVERIFY(P.qZusatz.FieldByName(QStringLiteral("orzEinzelpreis")).IsNull());
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzFkIntervall")).AsInteger(), 22);
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzEinheit")).AsString(), QStringLiteral("h"));
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzTotal")).AsFloat(), 9.5);
    // Lampen has kind 12, so the row gets a price of 7.5 and no amount.
    QVERIFY(P.Add(66));
    QVERIFY(P.qZusatz.FieldByName(QStringLiteral("orzMenge")).IsNull());
    QCOMPARE(P.qZusatz.FieldByName(QStringLiteral("orzEinzelpreis")).AsFloat(), 7.5);
    // The three rows are 71 and the two that were added.
    QCOMPARE(P.qZusatz.RecordCount(), 3);
    // Remove deletes the current row, which is the Lampen row just added, so 66 is missing after
    // Save.
    QVERIFY(P.Remove());
    QCOMPARE(P.qZusatz.RecordCount(), 2);
    QVERIFY(P.Save());
    // The properties are stored as rows too: Fenster as amount 6 and Pauschale as price 120. Only
    // the added row keeps a nonzero interval.
    QCOMPARE(AdditionsOf(103), (QStringList{"61:2/-/0", "62:6/-/0", "63:-/120/0", "64:2/-/22"}));
  }

  // The edge cases of saving, one row each.
  void saveEdgeCases_data()
  {
    QTest::addColumn<QString>("action");
    // The expected rows and the HatDetails value of node 103 after Save, with bit 0 set only while
    // additions remain.
    QTest::addColumn<QStringList>("additions"); // of node 103 after Save
    QTest::addColumn<int>("details");
    // The lump sum keeps its amount empty and stores 80.5 as its price.
    QTest::newRow("lump sum stored as amount")
        << "lumpsum" << QStringList{"61:2/-/0", "62:6/-/0", "63:-/80.5/0"} << 1;
    QTest::newRow("cleared property deletes its addition") << "clear" << QStringList{"61:2/-/0", "63:-/120/0"} << 1;
    // Row 71 is removed and a Entsorgung row is added with its interval cleared. It is stored with
    // interval 0 and amount 1.
    QTest::newRow("row with empty Disposition stored with 0")
        << "nodispo" << QStringList{"62:6/-/0", "63:-/120/0", "65:1/-/0"} << 1;
    // The grid row is removed, the window property is cleared, and blanks in the lump sum count as
    // empty, so nothing is left and HatDetails drops to 0.
    QTest::newRow("nothing left drops bit 0") << "empty" << QStringList() << 0;
  }
  void saveEdgeCases()
  {
    QFETCH(QString, action);
    QFETCH(QStringList, additions);
    QFETCH(int, details);
    GoToNode(103);
    {
      // Leaving this scope destroys P, which takes the filter off the copy (as
      // filterOffHoweverItEnds checks) before the checks and the second dialog.
      TRaumDetails P(Q->S);
      P.Load();
      if (action == QLatin1String("lumpsum"))
        Property(P, 63)->Value = 80.5;
      if (action == QLatin1String("clear") || action == QLatin1String("empty"))
        Property(P, 62)->Value = QVariant();
      if (action == QLatin1String("empty"))
        Property(P, 63)->Value = QStringLiteral("  ");
      if (action == QLatin1String("nodispo") || action == QLatin1String("empty"))
        QVERIFY(P.Remove());
      if (action == QLatin1String("nodispo")) {
        QVERIFY(P.Add(65));
        P.qZusatz.Edit();
        P.qZusatz.FieldByName(QStringLiteral("orzFkIntervall")).Clear();
        P.qZusatz.Post();
      }
      QVERIFY(P.Save());
      // The node record that Save changed is posted, so the HatDetails read below comes from the
      // stored record.
      Nodes().Post();
    }
    QCOMPARE(AdditionsOf(103), additions);
    QCOMPARE(Nodes().FieldByName(QStringLiteral("HatDetails")).AsInteger(), details);
    // Reopened, the dialog shows the stored values again.
    TRaumDetails P(Q->S);
    P.Load();
    if (action == QLatin1String("lumpsum"))
      QCOMPARE(Property(P, 63)->Value.toDouble(), 80.5);
    if (action == QLatin1String("clear"))
      QVERIFY(!Property(P, 62)->Value.isValid());
  }

  void hatDetails_data()
  {
    QTest::addColumn<bool>("additions");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("details");
    for (bool A : {false, true}) {
      // Bit 0 follows whether the node has additions, and bit 4 is added for a Text or OffertText
      // that is not blank. For example, additions with the remark "x" give 1 | 4 = 5.
      const int Bit = A ? 1 : 0;
      QTest::addRow("%s, no remark", A ? "additions" : "none") << A << "" << "" << Bit;
      // A remark of only blanks does not set bit 4.
      QTest::addRow("%s, blanks", A ? "additions" : "none") << A << "   " << "" << Bit;
      QTest::addRow("%s, remark", A ? "additions" : "none") << A << "x" << "" << (Bit | 4);
      QTest::addRow("%s, notes", A ? "additions" : "none") << A << "" << "y" << (Bit | 4);
    }
  }
  void hatDetails()
  {
    QFETCH(bool, additions);
    QFETCH(QString, remark);
    QFETCH(QString, notes);
    QFETCH(int, details);
    // Room 103 has additions and building 102 has none.
    GoToNode(additions ? 103 : 102);
    TRaumDetails P(Q->S);
    P.Load();
    Nodes().Edit();
    Nodes().FieldByName(QStringLiteral("Text")).SetAsString(remark);
    Nodes().FieldByName(QStringLiteral("OffertText")).SetAsString(notes);
    QVERIFY(P.Save());
    QCOMPARE(Nodes().FieldByName(QStringLiteral("HatDetails")).AsInteger(), details);
  }

  // A property whose type vanished stops the properties; the grid rows are
  // written once however often OK is pressed.
  void vanishedPropertyTypeAndSecondOK()
  {
    GoToNode(103);
    TMemTable Types;
    // The dialog loads a copy of the types, and the type behind the window property is deleted
    // from that copy only after Load.
    Types.LoadFromDataSet(*Q->S.RaumZusatzTypen(), true);
    TOtherTypes Quote(Q->S, Types);
    TRaumDetails P(Quote);
    QStringList Warnings;
    // Warnings are collected here and not shown.
    P.OnWarning = [&Warnings](const QString &AText) { Warnings << AText; };
    P.Load();
    QVERIFY(Types.Locate(QStringLiteral("orztID"), 62));
    Types.Delete();
    QVERIFY(P.Add(64));
    // Save refuses because the property's type has gone; the warning names the property by its
    // caption.
    QVERIFY(!P.Save());
    QCOMPARE(Warnings, QStringList{"Die Eigenschaft 'Fenster' kann nicht gespeichert werden, weil ihr Typ nicht "
                                   "mehr besteht."});
    // A second Save is refused too. The grid row 64 still appears once below, and Fenster keeps
    // its old amount 6.
    QVERIFY(!P.Save());
    QCOMPARE(AdditionsOf(103), (QStringList{"61:2/-/0", "62:6/-/0", "63:-/120/0", "64:2/-/22"}));
    QCOMPARE(Nodes().State(), dsBrowse); // the node is not touched
  }

  void noTypesOfAKind_data()
  {
    // Every type gets this orztErfassung: 1 leaves no grid type and 3 leaves no property type.
    QTest::addColumn<int>("erfassung");
    QTest::addColumn<bool>("properties");
    QTest::addColumn<bool>("grid");
    QTest::newRow("all properties") << 1 << true << false;
    QTest::newRow("all in the grid") << 3 << false << true;
  }
  void noTypesOfAKind()
  {
    QFETCH(int, erfassung);
    QFETCH(bool, properties);
    QFETCH(bool, grid);
    TDataSet &T = *Q->S.RaumZusatzTypen();
    // This goes through the session's own type dataset, so Load below sees the changed values.
    for (T.First(); !T.Eof(); T.Next()) {
      T.Edit();
      T.FieldByName(QStringLiteral("orztErfassung")).SetAsInteger(erfassung);
      T.Post();
    }
    // The building node is used, so the result does not hang on rows that a room already holds.
    GoToNode(102);
    TRaumDetails P(Q->S);
    P.Load();
    QCOMPARE(P.EigenschaftenVisible, properties);
    QCOMPARE(P.RaumzusaetzeVisible, grid);
  }

  void filterOffHoweverItEnds_data()
  {
    QTest::addColumn<QString>("end");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("exception in Load") << "throw";
  }
  void filterOffHoweverItEnds()
  {
    QFETCH(QString, end);
    GoToNode(103);
    // Load needs orztErfassung, so this table makes it throw EDatabaseError.
    TMemTable Broken; // a type dataset without orztErfassung
    Broken.AddField(QStringLiteral("orztID"), ftInteger);
    Broken.Open();
    TOtherTypes Other(Q->S, Broken);
    {
      // The cast gives both branches of the conditional the common base type TOfferteDaten;
      // without it, TOtherTypes and the session type have no common type.
      TRaumDetails P(end == QLatin1String("throw") ? static_cast<TOfferteDaten &>(Other) : Q->S);
      if (end == QLatin1String("throw")) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, P.Load());
        // The filter is already off after the exception, while P is still alive.
        QVERIFY(!Copy().Filtered());
      } else {
        P.Load();
        QVERIFY(Copy().Filtered());
        if (end == QLatin1String("ok"))
          QVERIFY(P.Save());
      }
    }
    QVERIFY(!Copy().Filtered());
    // Unfiltered, the copy holds node 103's three rows plus node 104's row of the vanished type,
    // because no dialog loaded node 104 in this test.
    QCOMPARE(Copy().RecordCount(), 4);
  }

  // The additions copy written back in a transaction, read by sqlite3.
  void writtenBackToTheFile()
  {
    GoToNode(104); // its addition of a vanished type goes
    // The temporary dialog is destroyed at the end of the statement, after Load has deleted node
    // 104's row from the copy.
    TRaumDetails(Q->S).Load();
    GoToNode(103);
    {
      TRaumDetails P(Q->S);
      P.Load();
      // The window amount becomes 7.25 and a Lampen row with price 7.5 is added.
      Property(P, 62)->Value = 7.25;
      QVERIFY(P.Add(66));
      QVERIFY(P.Save());
      Nodes().Post();
    }
    // Writing back needs the copy to be a TBCSyncDataset. The test fails here if it is anything
    // else.
    auto *Sync = dynamic_cast<TBCSyncDataset *>(&Copy());
    QVERIFY(Sync);
    TbfwDataModule &Data = *Q->S.DataModule();
    // The lambda returns true so the transaction commits. On failure the message shows the data
    // module's last error.
    QVERIFY2(Data.RunInTransaction([&] {
      Sync->SaveToDataset(*Q->S.qRaumZusatz());
      return true;
    }),
             qPrintable(Data.LastErrorMsg()));
    // In sqlite3, quote() prints NULL for null values and shows reals such as 2.0 with their
    // decimal, so the expected text pins both the nulls and the stored types.
    QCOMPARE(SQLiteTest::Sqlite3Script(FFile, QStringLiteral("SELECT orzFkTyp, quote(orzMenge), quote(orzEinzelpreis), "
                                                             "orzFkIntervall, orzFkObjektVertrag FROM "
                                                             "tObjektVertragRaumZusatz WHERE orzFkArbeitsposition = 103 "
                                                             "ORDER BY orzFkTyp;")),
             QStringLiteral("61|2.0|NULL|0|12\n62|7.25|NULL|0|12\n63|NULL|120|0|12\n66|NULL|7.5|0|12"));
    // Node 104's addition of the vanished type is gone from the file as well.
    QCOMPARE(SQLiteTest::Sqlite3Script(FFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragRaumZusatz WHERE "
                                                             "orzFkArbeitsposition = 104;")),
             QStringLiteral("0"));
  }

  void groupingsAndOperatingWeeks()
  {
    TDataSet &V = *Q->S.ObjektVertrag();
    QVERIFY(Q->S.OperatingWeeksShown()); // 48 weeks
    // With 48 weeks set, the list holds an empty entry and -1 with the text "48".
    QCOMPARE(Q->S.OperatingWeeksItems(),
             (std::vector<TOfferteDaten::TComboItem>{{0, QString()}, {-1, QStringLiteral("48")}}));
    V.Edit();
    // Setting 0 operating weeks hides the choice.
    V.FieldByName(QStringLiteral("Betriebswochen")).SetAsInteger(0);
    V.Post();
    QVERIFY(!Q->S.OperatingWeeksShown());
    // The dialog is built after the change, so its BetriebswochenVisible follows the new value.
    TRaumDetails P(Q->S);
    QVERIFY(!P.BetriebswochenVisible);
    QVERIFY(!P.GruppierungVisible);
    QCOMPARE(TRaumDetails::BerechnungItems().front().Text, QStringLiteral("Automatische Richtleistung"));
    QCOMPARE(P.ReinigungsgruppeItems().size(), size_t(3));
    // A group entry reads "number - name". The entry before it brings the count to three.
    QCOMPARE(P.ReinigungsgruppeItems()[1].Text, QStringLiteral("1 - Büro"));
    QCOMPARE(P.BodenbelagItems()[1].Text, QStringLiteral("Teppich"));
    // Its first entry is null, while DispositionItems starts with 0.
    QVERIFY(!P.DispoItems().front().Value.isValid());
  }
};

TRALO_TEST(RoomDetails)
#include "tst_RoomDetails.moc"
