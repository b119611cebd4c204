// The synchronised memory dataset against an in-memory target table.
#include "platform/data/dataBCSyncDataset.h"
#include "tests/testmain/TraloTest.h"

namespace {

// Auto-increment assigns orztID 1 to 3 to the three rows, and RecID holds 100 to 102.
std::unique_ptr<TMemTable> MakeTarget()
{
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("orztID"), ftAutoInc);
  t->AddField(QStringLiteral("orztBezeichnung"), ftString, 50);
  t->AddField(QStringLiteral("orztEinzelpreis"), ftCurrency);
  t->AddField(QStringLiteral("orztFkObjektVertrag"), ftInteger);
  t->AddField(QStringLiteral("RecID"), ftInteger);
  t->Open();
  t->AppendRecord({QVariant(), QStringLiteral("Fenster"), 12.5, 7, 100});
  t->AppendRecord({QVariant(), QStringLiteral("Teppich"), 3.0, 7, 101});
  t->AppendRecord({QVariant(), QStringLiteral("Storen"), 8.0, 7, 102});
  return t;
}

// Each row becomes "ID:name:price:contract", with empty text for nulls. The loop leaves the cursor
// at Eof.
QStringList Rows(TDataSet &T)
{
  QStringList r;
  for (T.First(); !T.Eof(); T.Next())
    r << QStringLiteral("%1:%2:%3:%4")
             .arg(T.FieldByName(QStringLiteral("orztID")).AsString(), T.FieldByName(QStringLiteral("orztBezeichnung")).AsString(),
                  T.FieldByName(QStringLiteral("orztEinzelpreis")).AsString(),
                  T.FieldByName(QStringLiteral("orztFkObjektVertrag")).AsString());
  return r;
}

} // namespace

class BCSyncDataset : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void LoadBuildsHiddenFields()
  {
    auto target = MakeTarget();
    // Record 2 is selected so the test can see that the load restores the target's position.
    target->SetRecNo(2);
    TBCSyncDataset s;
    // A key field name that does not exist throws.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.LoadFromDataset(*target, QStringLiteral("nope")));
    QStringList loaded;
    // On load the handler is called per field with gseaLoad, so names arrive in target order.
    s.OnGetSetValue = [&](TDataSet &, TBCSyncDatasetGetSetEventAction A, TField &F) {
      if (A == gseaLoad && F.FieldName() == u"orztBezeichnung")
        loaded << F.AsString();
    };
    s.LoadFromDataset(*target, QStringLiteral("orztID"));
    QCOMPARE(loaded, QStringList({"Fenster", "Teppich", "Storen"}));
    QCOMPARE(target->RecNo(), 2); // moved back
    // The auto-increment field moved behind the others, then the two hidden ones.
    QCOMPARE(s.FieldNames(), QStringList({"orztBezeichnung", "orztEinzelpreis", "orztFkObjektVertrag", "RecID", "orztID", "__PKEY", "GridRecId"}));
    TField &id = s.FieldByName(QStringLiteral("orztID"));
    QCOMPARE(id.DataType(), ftInteger);
    // The key field becomes a read-only integer with Tag 1, while GridRecId has Tag -1.
    QCOMPARE(id.Tag, 1);
    QVERIFY(id.ReadOnly);
    QCOMPARE(s.FieldByName(QStringLiteral("GridRecId")).Tag, -1);
    QCOMPARE(s.FieldByName(QStringLiteral("__PKEY")).DataType(), ftInteger);
    s.First();
    QCOMPARE(s.FieldByName(QStringLiteral("GridRecId")).AsInteger(), 1);
    QCOMPARE(s.FieldByName(QStringLiteral("__PKEY")).AsInteger(), 1);
    s.Edit();
    // __PKEY rejects writes even while the record is being edited.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.FieldByName(QStringLiteral("__PKEY")).SetAsInteger(5));
    s.FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(QStringLiteral("Fenster innen"));
    s.Post();
    // The first loaded row keeps number 1 across later posts.
    QCOMPARE(s.FieldByName(QStringLiteral("GridRecId")).AsInteger(), 1);
    s.Append();
    s.FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(QStringLiteral("Neu"));
    s.Post();
    // The appended row takes the next GridRecId, 4, after the three loaded rows.
    QCOMPARE(s.FieldByName(QStringLiteral("GridRecId")).AsInteger(), 4);
    // Nothing reached the target yet.
    QCOMPARE(Rows(*target), QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "3:Storen:8:7"}));
  }

  void EdgeCases_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("afterSave");
    QTest::addColumn<QStringList>("afterSecondSave");
    QTest::newRow("row from the database deleted in memory")
        << "delete Teppich" << QStringList({"1:Fenster:12.5:7", "3:Storen:8:7"}) << QStringList({"1:Fenster:12.5:7", "3:Storen:8:7"});
    QTest::newRow("row inserted and deleted again in memory")
        << "insert and delete" << QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "3:Storen:8:7"})
        << QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "3:Storen:8:7"});
    QTest::newRow("new row appended, its key comes back")
        << "insert" << QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "3:Storen:8:7", "4:Boden:2:7"})
        << QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "3:Storen:8:7", "4:Boden 2:2:7"});
    QTest::newRow("null with a stored default gets the default")
        << "null price" << QStringList({"1:Fenster:99.5:7", "2:Teppich:3:7", "3:Storen:8:7"})
        << QStringList({"1:Fenster:99.5:7", "2:Teppich:3:7", "3:Storen:8:7"});
    QTest::newRow("null without a default stays null")
        << "null contract" << QStringList({"1:Fenster:12.5:", "2:Teppich:3:7", "3:Storen:8:7"})
        << QStringList({"1:Fenster:12.5:", "2:Teppich:3:7", "3:Storen:8:7"});
    QTest::newRow("row deleted in the database meanwhile is appended again")
        << "target lost Storen" << QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "4:Storen:8:7"})
        << QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "4:Storen:8:7"});
  }
  // Each action changes either the copy or the target. Then two saves run, and the target is
  // compared after each one.
  void EdgeCases()
  {
    QFETCH(QString, action);
    QFETCH(QStringList, afterSave);
    QFETCH(QStringList, afterSecondSave);
    auto target = MakeTarget();
    TBCSyncDataset s;
    s.LoadFromDataset(*target, QStringLiteral("orztID"));
    // The stored default replaces a null price at save time, as the "null price" row expects 99.5.
    s.SetDefaultValue(QStringLiteral("orztEinzelpreis"), QStringLiteral("99.5"));
    auto locate = [&](const char *AName) { QVERIFY(s.Locate(QStringLiteral("orztBezeichnung"), QString::fromUtf8(AName))); };
    if (action == u"delete Teppich") {
      locate("Teppich");
      s.Delete();
      // Deleting a loaded row records its key "2" for the save. A row that was never saved leaves
      // no key.
      QCOMPARE(s.DeletedKeys(), QStringList{"2"});
    } else if (action == u"insert and delete") {
      s.Append();
      s.FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(QStringLiteral("Kurz"));
      s.Post();
      s.Delete();
      QVERIFY(s.DeletedKeys().isEmpty());
    } else if (action == u"insert") {
      s.Append();
      s.FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(QStringLiteral("Boden"));
      s.FieldByName(QStringLiteral("orztEinzelpreis")).SetAsFloat(2);
      s.FieldByName(QStringLiteral("orztFkObjektVertrag")).SetAsInteger(7);
      s.Post();
    } else if (action == u"null price") {
      locate("Fenster");
      s.Edit();
      s.FieldByName(QStringLiteral("orztEinzelpreis")).Clear();
      s.Post();
    } else if (action == u"null contract") {
      locate("Fenster");
      s.Edit();
      s.FieldByName(QStringLiteral("orztFkObjektVertrag")).Clear();
      s.Post();
    } else if (action == u"target lost Storen") {
      QVERIFY(target->Locate(QStringLiteral("orztBezeichnung"), QStringLiteral("Storen")));
      target->Delete();
    }
    s.SaveToDataset(*target);
    QCOMPARE(Rows(*target), afterSave);
    // RECID is never written; the target's own values stay.
    QVERIFY(target->Locate(QStringLiteral("orztID"), 1));
    // The target's RecID keeps its own value 100 after the save.
    QCOMPARE(target->FieldByName(QStringLiteral("RecID")).AsInteger(), 100);
    // The save writes the target's new key 4 back into orztID and __PKEY. The second save
    // therefore updates "Boden 2" in place instead of appending it.
    if (action == u"insert") {
      QVERIFY(s.Locate(QStringLiteral("orztBezeichnung"), QStringLiteral("Boden")));
      QCOMPARE(s.FieldByName(QStringLiteral("orztID")).AsInteger(), 4);
      QCOMPARE(s.FieldByName(QStringLiteral("__PKEY")).AsInteger(), 4);
      s.Edit();
      s.FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(QStringLiteral("Boden 2"));
      s.Post();
    }
    // A second save changes nothing it should not (no second append).
    s.SaveToDataset(*target);
    QCOMPARE(Rows(*target), afterSecondSave);
  }

  void ManyDeletesKeepTheTargetsPositions()
  {
    // Each deleted key is found with Locate and deleted in the target; the
    // target's table of record positions must not be rebuilt per key.
    TMemTable target;
    target.AddField(QStringLiteral("ID"), ftInteger);
    target.AddField(QStringLiteral("Name"), ftString, 20);
    target.Open();
    // Deleting every row whose ID is not a multiple of 3 leaves 1000 rows and 2000 deleted keys.
    const int n = 3000;
    for (int i = 1; i <= n; ++i)
      target.AppendRecord({i, QStringLiteral("r%1").arg(i)});
    TBCSyncDataset s;
    s.LoadFromDataset(target, QStringLiteral("ID"));
    s.DisableControls();
    // Delete moves the cursor on by itself, so Next is called only for rows that are kept.
    for (s.First(); !s.Eof();) {
      if (s.FieldByName(QStringLiteral("ID")).AsInteger() % 3 != 0)
        s.Delete();
      else
        s.Next();
    }
    s.EnableControls();
    QCOMPARE(s.DeletedKeys().size(), n - n / 3);
    const int builds = target.PositionTableBuilds();
    s.SaveToDataset(target);
    const int rebuilt = target.PositionTableBuilds() - builds;
    // At most 20 rebuilds of the target's position table are allowed for 2000 deletes.
    QVERIFY2(rebuilt <= 20, qPrintable(QString::number(rebuilt)));
    QCOMPARE(target.RecordCount(), n / 3);
    int expected = 3;
    // The survivors must be 3, 6, … 3000 in order, each with RecNo equal to ID / 3.
    for (target.First(); !target.Eof(); target.Next(), expected += 3) {
      QCOMPARE(target.FieldByName(QStringLiteral("ID")).AsInteger(), expected);
      QCOMPARE(target.RecNo(), expected / 3);
    }
    QVERIFY(target.Locate(QStringLiteral("ID"), n));
    QCOMPARE(target.RecNo(), n / 3);
  }

  void SaveStopsAtTheFirstError()
  {
    auto target = MakeTarget();
    TBCSyncDataset s;
    s.LoadFromDataset(*target, QStringLiteral("orztID"));
    for (s.First(); !s.Eof(); s.Next()) {
      s.Edit();
      s.FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(s.FieldByName(QStringLiteral("orztBezeichnung")).AsString() + u'!');
      s.Post();
    }
    // The target rejects the post of the second row. The save must stop there with the exception,
    // after the first row was written and before the third.
    target->BeforePost = [](TDataSet &d) {
      if (d.FieldByName(QStringLiteral("orztBezeichnung")).AsString() == u"Teppich!")
        throw EDatabaseError(QStringLiteral("Gesperrt"));
    };
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.SaveToDataset(*target));
    // Discards the target's pending edit of "Teppich!".
    target->Cancel();
    QCOMPARE(Rows(*target), QStringList({"1:Fenster!:12.5:7", "2:Teppich:3:7", "3:Storen:8:7"}));
    // A fresh table with no fields as the target also throws.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.SaveToDataset(*std::make_unique<TMemTable>()));
  }

  // After a write-back that the target's transaction undid, the copy gets
  // its keys back: a new row is new again, so the next save inserts it once
  // (also when a filter hides it).
  void RestoreKeysAfterARolledBackSave()
  {
    auto target = MakeTarget();
    TBCSyncDataset s;
    s.LoadFromDataset(*target, QStringLiteral("orztID"));
    s.Append();
    s.FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(QStringLiteral("Neu"));
    s.Post();
    s.OnFilterRecord = [](TDataSet &d, bool &AAccept) {
      AAccept = d.FieldByName(QStringLiteral("orztBezeichnung")).AsString() != u"Neu";
    };
    s.SetFiltered(true);
    // The snapshot is taken before the save. It covers all 4 rows, including the new one the
    // filter hides.
    const TBCSyncDataset::TKeys keys = s.Keys();
    QCOMPARE(int(keys.size()), 4);
    s.SaveToDataset(*target);
    QCOMPARE(Rows(*target).size(), 4);
    // The target forgets the new row, as a rollback would.
    QVERIFY(target->Locate(QStringLiteral("orztBezeichnung"), QStringLiteral("Neu")));
    target->Delete();
    // Puts the pre-save keys back and keeps the filter switched on.
    s.RestoreKeys(keys);
    QVERIFY(s.Filtered());
    s.SetFiltered(false);
    QVERIFY(s.Locate(QStringLiteral("orztBezeichnung"), QStringLiteral("Neu")));
    // The new row's keys are null again, so the next save appends it once. The target gives it 5
    // because 4 was already used.
    QVERIFY(s.FieldByName(QStringLiteral("__PKEY")).IsNull());
    QVERIFY(s.FieldByName(QStringLiteral("orztID")).IsNull());
    s.SaveToDataset(*target);
    QCOMPARE(Rows(*target), QStringList({"1:Fenster:12.5:7", "2:Teppich:3:7", "3:Storen:8:7", "5:Neu::"}));
  }
};

TRALO_TEST(BCSyncDataset)
#include "tst_BCSyncDataset.moc"
