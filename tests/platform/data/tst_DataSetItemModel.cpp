// The item model over a dataset, table and tree form, checked by Qt's own
// model tester while the dataset changes under it.
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

std::unique_ptr<TMemTable> MakeTree()
{
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("treeID"), ftInteger);
  t->AddField(QStringLiteral("treeParent"), ftInteger);
  t->AddField(QStringLiteral("Bezeichnung"), ftString, 40);
  // The table test below expects this format to show 1234.5 as "1'234.50", so the grouping
  // separator comes out as an apostrophe there.
  t->AddField(QStringLiteral("Flaeche"), ftFloat).DisplayFormat = QStringLiteral("#,0.00");
  t->AddField(QStringLiteral("Datum"), ftDate);
  t->Open();
  // 1 Gebäude > 2 Geschoss > 3 Raum, 4 Raum; 5 Gebäude; 6 waits for 99.
  t->AppendRecord({1, QVariant(), QStringLiteral("Gebäude A"), 1234.5, 45000.0});
  t->AppendRecord({2, 1, QStringLiteral("EG"), 0.0, QVariant()});
  t->AppendRecord({3, 2, QStringLiteral("Büro"), 20.0, QVariant()});
  t->AppendRecord({4, 2, QStringLiteral("Gang"), 12.0, QVariant()});
  t->AppendRecord({5, QVariant(), QStringLiteral("Gebäude B"), 0.0, QVariant()});
  t->AppendRecord({6, 99, QStringLiteral("Verwaist"), 1.0, QVariant()});
  return t;
}

// Collects column 2, Bezeichnung, of each row directly below AParent, so a test can compare the
// order of one tree level, or of the whole flat table when AParent is the root.
QStringList Names(const QAbstractItemModel &M, const QModelIndex &AParent = QModelIndex())
{
  QStringList r;
  for (int i = 0; i < M.rowCount(AParent); ++i)
    r << M.index(i, 2, AParent).data().toString();
  return r;
}

} // namespace

class DataSetItemModel : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Ids are passed as text and matched against treeID; the second argument of IndexOfId picks the
  // column of the returned index, so column 9 of a five-column model gives an invalid index, as
  // does the absent id 99.
  void NodesByTheirId()
  {
    auto t = MakeTree();
    TDataSetItemModel model(t.get());
    model.SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
    const QModelIndex room = model.IndexOfId(QStringLiteral("4"), 2);
    QCOMPARE(room.data().toString(), QStringLiteral("Gang"));
    QCOMPARE(room.parent().siblingAtColumn(2).data().toString(), QStringLiteral("EG"));
    QCOMPARE(model.IdOf(room), QStringLiteral("4"));
    // In tree form top-level row 1 is Gebäude B, because EG and its rooms hang below Gebäude A.
    QCOMPARE(model.IdOf(model.index(1, 0)), QStringLiteral("5"));
    QVERIFY(!model.IndexOfId(QStringLiteral("99")).isValid());
    QVERIFY(!model.IndexOfId(QStringLiteral("4"), 9).isValid());
    QVERIFY(model.IdOf(QModelIndex()).isEmpty());
    // The index follows a deleted node.
    QVERIFY(t->Locate(QStringLiteral("treeID"), 4));
    // After Gang is deleted its id no longer resolves, while its sibling Büro is still row 0 below
    // EG.
    t->Delete();
    QVERIFY(!model.IndexOfId(QStringLiteral("4")).isValid());
    QCOMPARE(model.IndexOfId(QStringLiteral("3")).row(), 0);
  }

  // Without SetTreeFields the model is flat: one row per record and one column per field, in
  // dataset order.
  void TableFollowsTheDataSet()
  {
    auto t = MakeTree();
    TDataSetItemModel model(t.get());
    // The tester stays attached for the whole method, so every change signal below is also checked
    // for consistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("1'234.50"));
    QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("15.03.2023"));
    QCOMPARE(model.index(0, 4).data(Qt::EditRole).toDate(), QDate(2023, 3, 15));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("1"));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Insert in the middle.
    t->SetRecNo(3);
    t->Insert();
    t->FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Neu"));
    t->Post();
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries parent, first and last, so argument 1 is the first new row.
    QCOMPARE(inserted[0][1].toInt(), 2);
    QCOMPARE(Names(model), QStringList({"Gebäude A", "EG", "Neu", "Büro", "Gang", "Gebäude B", "Verwaist"}));
    // Append, delete.
    t->AppendRecord({7, 5, QStringLiteral("Lager"), 3.0, QVariant()});
    QCOMPARE(model.rowCount(), 8);
    QVERIFY(t->Locate(QStringLiteral("Bezeichnung"), QStringLiteral("EG")));
    // EG sits at row 1 after the insert, so rowsRemoved reports first row 1.
    t->Delete();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 1);
    // Edit through the dataset and through the model.
    t->Edit();
    // After the delete the cursor is on Neu, which gets Flaeche 7; that is why Neu passes the
    // filter further down.
    t->FieldByName(QStringLiteral("Flaeche")).SetAsFloat(7);
    t->Post();
    QVERIFY(changed.count() >= 1);
    QVERIFY(model.setData(model.index(0, 2), QStringLiteral("Haus A")));
    QVERIFY(t->Locate(QStringLiteral("treeID"), 1));
    QCOMPARE(t->FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("Haus A"));
    // The model takes a QDate for a date field; the dataset then reads it back as dd.MM.yyyy text.
    QVERIFY(model.setData(model.index(0, 4), QDate(2024, 1, 31)));
    QCOMPARE(t->FieldByName(QStringLiteral("Datum")).AsString(), QStringLiteral("31.01.2024"));
    // Text that is no integer is refused for the integer field, and the dataset is left in browse
    // state rather than in a pending edit.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("kein Integer")));
    QCOMPARE(t->State(), dsBrowse);
    // A read-only field drops Qt::ItemIsEditable from its cells, and setData refuses even a valid
    // integer.
    t->FieldByName(QStringLiteral("treeID")).ReadOnly = true;
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 0), 5));
    // A filter, sorting and closing reset the model.
    t->SetFilter(QStringLiteral("Flaeche > 5"));
    t->SetFiltered(true);
    QCOMPARE(Names(model), QStringList({"Haus A", "Neu", "Büro", "Gang"}));
    // A record that stops passing the filter leaves the view.
    QVERIFY(t->Locate(QStringLiteral("Bezeichnung"), QStringLiteral("Büro")));
    t->Edit();
    // Büro now fails Flaeche > 5, so the edit alone removes it from the view.
    t->FieldByName(QStringLiteral("Flaeche")).SetAsFloat(1);
    t->Post();
    QCOMPARE(Names(model), QStringList({"Haus A", "Neu", "Gang"}));
    t->SetFiltered(false);
    // Sorted by Bezeichnung, Büro comes before Gang, Gebäude B, Haus A, Lager, Neu and Verwaist.
    t->SortOn(QStringLiteral("Bezeichnung"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Büro"));
    t->Close();
    QCOMPARE(model.rowCount(), 0);
    // The test expects reopening after Close to bring back no records.
    t->Open();
    QCOMPARE(model.rowCount(), 0);
  }

  void TreeLinksByTreeParent()
  {
    auto t = MakeTree();
    TDataSetItemModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
    // Verwaist points at the absent parent 99, so it is shown at the top level.
    QCOMPARE(Names(model), QStringList({"Gebäude A", "Gebäude B", "Verwaist"}));
    const QModelIndex a = model.index(0, 0);
    QCOMPARE(Names(model, a), QStringList({"EG"}));
    const QModelIndex eg = model.index(0, 0, a);
    QCOMPARE(Names(model, eg), QStringList({"Büro", "Gang"}));
    // The parent of an index in column 3 is reported in column 0, so it equals eg.
    QCOMPARE(model.parent(model.index(1, 3, eg)), eg);
    // A bookmark resolved to an index and back must give the same bookmark.
    QCOMPARE(model.BookmarkOf(model.index(1, 0, eg)), model.BookmarkOf(model.IndexOf(model.BookmarkOf(model.index(1, 0, eg)))));

    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Move "Gang" to building B.
    QVERIFY(t->Locate(QStringLiteral("treeID"), 4));
    t->Edit();
    // Reparenting an existing node gives one rowsMoved and no remove plus insert.
    t->FieldByName(QStringLiteral("treeParent")).SetAsInteger(5);
    t->Post();
    QCOMPARE(moved.count(), 1);
    QCOMPARE(Names(model, model.index(1, 0)), QStringList({"Gang"}));
    QCOMPARE(Names(model, model.index(0, 0, model.index(0, 0))), QStringList({"Büro"}));
    // Moving a node below its own descendant would close a cycle: it becomes top-level.
    QVERIFY(t->Locate(QStringLiteral("treeID"), 1));
    t->Edit();
    // Büro, id 3, lies below Gebäude A, so this parent would close a cycle; Gebäude A stays
    // top-level with its subtree intact.
    t->FieldByName(QStringLiteral("treeParent")).SetAsInteger(3);
    t->Post();
    QCOMPARE(Names(model), QStringList({"Gebäude A", "Gebäude B", "Verwaist"}));
    t->Edit();
    t->FieldByName(QStringLiteral("treeParent")).Clear();
    t->Post();
    QCOMPARE(Names(model, model.index(0, 0)), QStringList({"EG"}));
    // Move back within the same parent and to the top level.
    QVERIFY(t->Locate(QStringLiteral("treeID"), 4));
    t->Edit();
    // With no parent Gang goes among the top-level nodes in dataset order, between record 1 and
    // record 5.
    t->FieldByName(QStringLiteral("treeParent")).Clear();
    t->Post();
    QCOMPARE(Names(model), QStringList({"Gebäude A", "Gang", "Gebäude B", "Verwaist"}));
    // A new child goes among its siblings in dataset order.
    t->AppendRecord({8, 2, QStringLiteral("WC"), 4.0, QVariant()});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(Names(model, model.index(0, 0, model.index(0, 0))), QStringList({"Büro", "WC"}));
    // The missing parent arrives: the orphan moves below it.
    t->AppendRecord({99, QVariant(), QStringLiteral("Nachzügler"), 0.0, QVariant()});
    QCOMPARE(Names(model), QStringList({"Gebäude A", "Gang", "Gebäude B", "Nachzügler"}));
    QCOMPARE(Names(model, model.index(3, 0)), QStringList({"Verwaist"}));
    // Deleting a leaf, then a parent: its children become top-level.
    QVERIFY(t->Locate(QStringLiteral("treeID"), 8));
    t->Delete();
    QCOMPARE(Names(model, model.index(0, 0, model.index(0, 0))), QStringList({"Büro"}));
    QVERIFY(t->Locate(QStringLiteral("treeID"), 2));
    // Deleting EG lifts Büro and Gang to the top level, in dataset order after Gebäude A.
    t->Delete();
    QCOMPARE(Names(model), QStringList({"Gebäude A", "Büro", "Gang", "Gebäude B", "Nachzügler"}));
    // Bulk changes under DisableControls arrive as one reset.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The 50 appends under parent 1 give no signal of their own; EnableControls sends one
    // modelReset, after which Gebäude A holds only these 50 children, since EG is gone.
    t->DisableControls();
    for (int i = 0; i < 50; ++i)
      t->AppendRecord({100 + i, 1, QStringLiteral("R%1").arg(i), 1.0, QVariant()});
    t->EnableControls();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(model.index(0, 0)), 50);
  }

  void DataSetGoneFirst()
  {
    auto t = MakeTree();
    TDataSetItemModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The dataset is destroyed while the model and tester still exist; the model must then report
    // no rows and a null DataSet.
    t.reset();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.DataSet() == nullptr);
  }
};

TRALO_TEST(DataSetItemModel)
#include "tst_DataSetItemModel.moc"
