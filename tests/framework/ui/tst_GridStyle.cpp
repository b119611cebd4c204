// Grid styles on real views over the dataset model: the state texts of
// trees and tables, the keys, and the focused record's colour.
#include "TraloTest.h"

#include "framework/ui/ubfwGridStyle.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"
#include "platform/widgets/wdgGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

namespace {

// 1 > 2 > 3 > 4, 1 > 5; 6 > 7 > 8, 6 > 100..129; 9.
std::unique_ptr<TMemTable> MakeTree()
{
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("treeID"), ftInteger);
  t->AddField(QStringLiteral("treeParent"), ftInteger);
  t->AddField(QStringLiteral("Bezeichnung"), ftString, 40);
  t->Open();
  const QList<QPair<int, int>> nodes = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 1}, {6, 0}, {7, 6}, {8, 7}, {9, 0}};
  for (const auto &n : nodes)
    t->AppendRecord({n.first, n.second ? QVariant(n.second) : QVariant(), QStringLiteral("Knoten %1").arg(n.first)});
  // Thirty leaves under node 6, ids 100 to 129.
  for (int i = 100; i < 130; ++i)
    t->AppendRecord({i, 6, QStringLiteral("Raum %1").arg(i)});
  return t;
}

// ARows records numbered from 0. Plan is always 1, Leer is always null, and Nr, column 0, is made
// read-only after the records are appended.
std::unique_ptr<TMemTable> MakeTable(int ARows)
{
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("Nr"), ftInteger);
  t->AddField(QStringLiteral("Bezeichnung"), ftString, 40);
  t->AddField(QStringLiteral("Plan"), ftInteger);
  t->AddField(QStringLiteral("Leer"), ftString, 10);
  t->Open();
  for (int i = 0; i < ARows; ++i)
    t->AppendRecord({i, QStringLiteral("Zeile %1").arg(i), 1, QVariant()});
  t->FieldByName(QStringLiteral("Nr")).ReadOnly = true;
  return t;
}

// Tree fields are set on the model before the view gets it, then the hot-track style is applied.
// The view is shown because the tests use its scrolling and indexAt.
struct TTreeFixture
{
  std::unique_ptr<TMemTable> Table = MakeTree();
  TDataSetItemModel Model{Table.get()};
  QTreeView View;
  TTreeFixture()
  {
    Model.SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
    View.setModel(&Model);
    bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack, &View);
    View.resize(320, 220);
    View.show();
  }
  // Looks up a node by its id, passed as a string.
  QModelIndex Node(int AId) { return Model.IndexOfId(QString::number(AId)); }
};

// Model is built from Table.get() in the initializer list, which works only because Table is
// declared before Model.
struct TTableFixture
{
  std::unique_ptr<TMemTable> Table;
  TDataSetItemModel Model;
  QTableView View;
  explicit TTableFixture(int ARows, int AStyles = gsRecordHotTrack) : Table(MakeTable(ARows)), Model(Table.get())
  {
    View.setModel(&Model);
    bfwGridStyleManager()->ApplyGridStyle(AStyles, &View);
    View.resize(420, 240);
    View.show();
  }
};

// A grid table view or a tree list over AModel with the styles applied.
std::unique_ptr<QAbstractItemView> MakeView(bool ATree, TDataSetItemModel &AModel, int AStyles)
{
  std::unique_ptr<QAbstractItemView> v;
  if (ATree)
    v = std::make_unique<QTreeView>();
  else
    v = std::make_unique<QTableView>();
  // The model is set before the styles are applied, and it must outlive the returned view.
  v->setModel(&AModel);
  bfwGridStyleManager()->ApplyGridStyle(AStyles, v.get());
  return v;
}

// A combo editor for the Plan column, with values 1 to 3; every row of MakeTable starts at 1.
TGridColumnEditor PlanCombo()
{
  TGridColumnEditor e;
  e.Kind = gekCombo;
  e.Items = {{1, QStringLiteral("Woche")}, {2, QStringLiteral("Monat")}, {3, QStringLiteral("Jahr")}};
  return e;
}

} // namespace

class GridStyle : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void TreeSave_data()
  {
    QTest::addColumn<QList<int>>("expand");
    QTest::addColumn<QList<int>>("collapse");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("expected");
    // ExpandedItems is quoted because its list holds commas; FocusedID is written only when a node
    // is focused.
    QTest::newRow("focused, three depths") << QList<int>{1, 2, 6} << QList<int>{} << 3
                                           << "FocusedID=3,\"ExpandedItems=1,2,6\",TopVisibleID=1";
    QTest::newRow("nothing focused or expanded") << QList<int>{} << QList<int>{} << 0
                                                 << "ExpandedItems=,TopVisibleID=1";
    // Nodes keep their own expanded flag under a collapsed parent: 2 and 3 stay listed under
    // closed 1, and 7 is listed although 6 was never expanded, while 1 drops out.
    QTest::newRow("expanded below a closed parent") << QList<int>{1, 2, 3, 7} << QList<int>{1} << 9
                                                    << "FocusedID=9,\"ExpandedItems=2,3,7\",TopVisibleID=1";
  }
  void TreeSave()
  {
    QFETCH(QList<int>, expand);
    QFETCH(QList<int>, collapse);
    QFETCH(int, focus);
    QFETCH(QString, expected);
    TTreeFixture f;
    for (int id : expand)
      f.View.expand(f.Node(id));
    for (int id : collapse)
      f.View.collapse(f.Node(id));
    if (focus)
      f.View.setCurrentIndex(f.Node(focus));
    // The state is read from the view alone, without the fixture's model at hand.
    QCOMPARE(TbfwGridStyleManager::TreeListSaveState(&f.View), expected);
  }

  void EmptyTreeSavesOnlyTheExpandedList()
  {
    TMemTable t;
    t.AddField(QStringLiteral("treeID"), ftInteger);
    t.AddField(QStringLiteral("treeParent"), ftInteger);
    t.Open();
    TDataSetItemModel m(&t);
    m.SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
    QTreeView v;
    v.setModel(&m);
    v.show();
    // An empty tree still writes ExpandedItems, but nothing else.
    QCOMPARE(TbfwGridStyleManager::TreeListSaveState(&v), QStringLiteral("ExpandedItems="));
    // Restoring ids that do not exist leaves the view without a current index.
    TbfwGridStyleManager::TreeListRestoreState(&v, QStringLiteral("FocusedID=3,\"ExpandedItems=1,2\",TopVisibleID=1"));
    QVERIFY(!v.currentIndex().isValid());
  }

  void TreeRestoreAfterTheModelChanged()
  {
    TTreeFixture f;
    for (int id : {1, 2, 6, 7})
      f.View.expand(f.Node(id));
    f.View.setCurrentIndex(f.Node(8));
    f.View.scrollTo(f.Node(6), QAbstractItemView::PositionAtTop);
    const QString state = TbfwGridStyleManager::TreeListSaveState(&f.View);
    // The scroll placed node 6 at the top, so TopVisibleID is 6.
    QCOMPARE(state, QStringLiteral("FocusedID=8,\"ExpandedItems=1,2,6,7\",TopVisibleID=6"));

    // A reload collapses everything; node 2 goes away with it.
    QVERIFY(f.Table->Locate(QStringLiteral("treeID"), 2));
    // Deleting node 2 makes it a listed id that no longer exists when the state is restored.
    f.Table->Delete();
    // The reload is expected to collapse every node, which the next check confirms.
    f.Model.Reload();
    QVERIFY(!f.View.isExpanded(f.Node(1)));
    TbfwGridStyleManager::TreeListRestoreState(&f.View, state);
    QVERIFY(f.View.isExpanded(f.Node(1)));
    QVERIFY(f.View.isExpanded(f.Node(6)));
    QVERIFY(f.View.isExpanded(f.Node(7)));
    QVERIFY(!f.View.isExpanded(f.Node(3))); // a child of a listed node stays closed
    QCOMPARE(f.Model.IdOf(f.View.currentIndex()), QStringLiteral("8"));
    // The row at the top of the viewport is node 6 again, so TopVisibleID was restored after the
    // expansion.
    QCOMPARE(f.Model.IdOf(f.View.indexAt(QPoint(5, 2))), QStringLiteral("6"));
  }

  // With the key column hidden the focus lands on the first column shown,
  // so the view does not scroll sideways to a column nobody sees.
  void TreeRestoreFocusesAShownColumn()
  {
    TTreeFixture f;
    f.View.setColumnHidden(0, true);
    // Column 0 is hidden before the restore.
    TbfwGridStyleManager::TreeListRestoreState(&f.View, QStringLiteral("FocusedID=8,\"ExpandedItems=1,2,6,7\",TopVisibleID=6"));
    QCOMPARE(f.Model.IdOf(f.View.currentIndex()), QStringLiteral("8"));
    QVERIFY(!f.View.isColumnHidden(f.View.currentIndex().column()));
    // The horizontal scroll bar stays at 0 after the focus is restored.
    QCOMPARE(f.View.horizontalScrollBar()->value(), 0);
  }

  void TreeRestoreOfTopOnlyKeepsFocus()
  {
    TTreeFixture f;
    f.View.setCurrentIndex(f.Node(9));
    // Without a FocusedID the current node stays 9, and an empty ExpandedItems opens nothing.
    TbfwGridStyleManager::TreeListRestoreState(&f.View, QStringLiteral("ExpandedItems=,TopVisibleID=6"));
    QCOMPARE(f.Model.IdOf(f.View.currentIndex()), QStringLiteral("9"));
    QVERIFY(!f.View.isExpanded(f.Node(1)));
    QVERIFY(!f.View.isExpanded(f.Node(6)));
  }

  void TreeRestoreSkipsKeysThatAreNoIntegers()
  {
    TTreeFixture f;
    TbfwGridStyleManager::TreeListRestoreState(&f.View,
                                               QStringLiteral("FocusedID=x7,\"ExpandedItems=1,abc,6, 2\",TopVisibleID=1"));
    QVERIFY(f.View.isExpanded(f.Node(1)));
    QVERIFY(f.View.isExpanded(f.Node(6)));
    QVERIFY(f.View.isExpanded(f.Node(2))); // blanks around a number are allowed
    QVERIFY(!f.View.currentIndex().isValid());
  }

  void TableSaveAndRestore_data()
  {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("expected");
    // Focus on row 12 with row 3 scrolled to the top; the table keys are written in lower case.
    QTest::newRow("scrolled") << 50 << 12 << 3 << "focusedrecordindex=12,toprecordindex=3";
    // An empty view saves -1 for both values, and restoring that leaves no current index.
    QTest::newRow("empty view") << 0 << -1 << -1 << "focusedrecordindex=-1,toprecordindex=-1";
  }
  void TableSaveAndRestore()
  {
    QFETCH(int, rows);
    QFETCH(int, focus);
    QFETCH(int, top);
    QFETCH(QString, expected);
    TTableFixture f(rows);
    if (focus >= 0) {
      f.View.setCurrentIndex(f.Model.index(focus, 1));
      f.View.scrollTo(f.Model.index(top, 1), QAbstractItemView::PositionAtTop);
    }
    const QString state = TbfwGridStyleManager::TableViewSaveState(&f.View);
    QCOMPARE(state, expected);
    // Reload and scrolling to the bottom move away from the saved state before it is restored.
    f.Model.Reload();
    f.View.scrollToBottom();
    TbfwGridStyleManager::TableViewRestoreState(&f.View, state);
    // Restoring another state and then the first one again shows that every restore applies its
    // values, not only the first.
    TbfwGridStyleManager::TableViewRestoreState(&f.View, QStringLiteral("focusedrecordindex=5,toprecordindex=2"));
    TbfwGridStyleManager::TableViewRestoreState(&f.View, state);
    if (focus >= 0) {
      QCOMPARE(f.View.currentIndex().row(), focus);
      // rowAt(0) is the row at the top of the viewport.
      QCOMPARE(f.View.rowAt(0), top);
    } else {
      QVERIFY(!f.View.currentIndex().isValid());
    }
  }

  void TableRestoreTakesZeroForWhatIsMissing()
  {
    TTableFixture f(20);
    f.View.setCurrentIndex(f.Model.index(7, 1));
    // A missing focusedrecordindex and an unreadable toprecordindex both count as 0, so focus
    // moves from row 7 to row 0.
    TbfwGridStyleManager::TableViewRestoreState(&f.View, QStringLiteral("toprecordindex=abc"));
    QCOMPARE(f.View.currentIndex().row(), 0);
    QCOMPARE(f.View.rowAt(0), 0);
  }

  void DeleteAndBackspace_data()
  {
    QTest::addColumn<bool>("tree");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("cleared");
    for (bool tree : {false, true}) {
      const char *kind = tree ? "tree" : "table";
      // Column 1, Bezeichnung, is editable; column 0, Nr, is read-only.
      QTest::addRow("%s, Delete, editable", kind) << tree << int(Qt::Key_Delete) << 1 << true;
      QTest::addRow("%s, Backspace, editable", kind) << tree << int(Qt::Key_Backspace) << 1 << true;
      QTest::addRow("%s, Delete, read-only", kind) << tree << int(Qt::Key_Delete) << 0 << false;
    }
  }
  void DeleteAndBackspace()
  {
    QFETCH(bool, tree);
    QFETCH(int, key);
    QFETCH(int, column);
    QFETCH(bool, cleared);
    auto t = MakeTable(5);
    TDataSetItemModel m(t.get());
    auto v = MakeView(tree, m, gsEditable);
    v->show();
    int posts = 0;
    // Counts posts, so clearing has to post the record exactly once, and a key on a read-only cell
    // must not post at all.
    t->AfterPost = [&posts](TDataSet &) { ++posts; };
    v->setCurrentIndex(m.index(2, column));
    QTest::keyClick(v.get(), Qt::Key(key));
    // The view row 2 is the record with Nr 2, located again to read its field.
    QVERIFY(t->Locate(QStringLiteral("Nr"), 2));
    const TField &f = t->Fields(column);
    QCOMPARE(f.IsNull(), cleared);
    QCOMPARE(posts, cleared ? 1 : 0);
    // Clearing a cell does not leave an editor open.
    QVERIFY(!GridDelegate(v.get())->ActiveEditor());
  }

  void F4AndAltDown_data()
  {
    QTest::addColumn<bool>("tree");
    QTest::addColumn<bool>("altDown");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editor");
    QTest::addColumn<bool>("popup");
    for (bool alt : {false, true}) {
      const char *key = alt ? "Alt+Down" : "F4";
      // On the combo column both keys open the editor with its popup, in tables and trees alike.
      QTest::addRow("table, %s, combo", key) << false << alt << 2 << true << true;
      QTest::addRow("tree, %s, combo", key) << true << alt << 2 << true << true;
      // On a text column a table opens a plain editor but a tree opens none; the read-only column
      // opens nothing.
      QTest::addRow("table, %s, text", key) << false << alt << 1 << true << false;
      QTest::addRow("tree, %s, text", key) << true << alt << 1 << false << false;
      QTest::addRow("table, %s, read-only", key) << false << alt << 0 << false << false;
    }
  }
  void F4AndAltDown()
  {
    QFETCH(bool, tree);
    QFETCH(bool, altDown);
    QFETCH(int, column);
    QFETCH(bool, editor);
    QFETCH(bool, popup);
    auto t = MakeTable(5);
    TDataSetItemModel m(t.get());
    auto v = MakeView(tree, m, gsEditable | gsRecordHotTrack);
    TGridItemDelegate *d = GridDelegate(v.get());
    d->SetColumnEditor(2, PlanCombo());
    v->resize(400, 200);
    v->show();
    // Waits for the window to be exposed so the combo popup can become visible.
    QVERIFY(QTest::qWaitForWindowExposed(v.get()));
    v->setCurrentIndex(m.index(1, column));
    if (altDown)
      QTest::keyClick(v.get(), Qt::Key_Down, Qt::AltModifier);
    else
      QTest::keyClick(v.get(), Qt::Key_F4);
    QCOMPARE(d->ActiveEditor() != nullptr, editor);
    auto *combo = qobject_cast<QComboBox *>(d->ActiveEditor());
    QCOMPARE(combo && combo->view()->isVisible(), popup);
    QCOMPARE(v->currentIndex().row(), 1); // the key did not move the focus
    // Closes the popup so it does not stay open after the view is destroyed.
    if (combo)
      combo->hidePopup();
  }

  void EnterReleasedStartsEditingOnTables()
  {
    for (bool tree : {false, true}) {
      auto t = MakeTable(5);
      TDataSetItemModel m(t.get());
      auto v = MakeView(tree, m, gsEditable);
      v->show();
      v->setCurrentIndex(m.index(1, 1));
      // Pressing Return does not start editing; releasing it does, and only in a table view, not
      // in a tree.
      QTest::keyPress(v.get(), Qt::Key_Return);
      QVERIFY(!GridDelegate(v.get())->ActiveEditor());
      QTest::keyRelease(v.get(), Qt::Key_Return);
      QCOMPARE(GridDelegate(v.get())->ActiveEditor() != nullptr, !tree);
    }
  }

  void ComboChoicePostsAtOnceAndIgnoresTheWheel()
  {
    auto t = MakeTable(3);
    TDataSetItemModel m(t.get());
    QTableView v;
    v.setModel(&m);
    bfwGridStyleManager()->ApplyGridStyle(gsEditable, &v);
    GridDelegate(&v)->SetColumnEditor(2, PlanCombo());
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    int posts = 0;
    t->AfterPost = [&posts](TDataSet &) { ++posts; };
    v.setCurrentIndex(m.index(0, 2));
    v.edit(v.currentIndex());
    auto *combo = qobject_cast<QComboBox *>(GridDelegate(&v)->ActiveEditor());
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 0);
    // A wheel notch of -120 over the open combo, sent directly to it.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    // The wheel neither changes the choice nor posts the record.
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(posts, 0);
    combo->setCurrentIndex(2);
    // activated is emitted by hand as if chosen with the mouse; the choice posts right away,
    // without leaving the cell.
    Q_EMIT combo->activated(2);
    QCOMPARE(posts, 1);
    QVERIFY(t->Locate(QStringLiteral("Nr"), 0));
    // Item index 2 is Jahr, with value 3, in PlanCombo.
    QCOMPARE(t->FieldByName(QStringLiteral("Plan")).AsInteger(), 3);
  }

  void FocusedRecordColour_data()
  {
    QTest::addColumn<int>("styles");
    QTest::addColumn<bool>("coloured");
    // The focused record is coloured only with gsRecordHotTrack alone; adding gsEditable turns the
    // colour off.
    QTest::newRow("hot track") << int(gsRecordHotTrack) << true;
    QTest::newRow("hot track, editable") << int(gsRecordHotTrack | gsEditable) << false;
    QTest::newRow("none") << 0 << false;
  }
  void FocusedRecordColour()
  {
    QFETCH(int, styles);
    QFETCH(bool, coloured);
    TTableFixture f(6, styles);
    QVERIFY(QTest::qWaitForWindowExposed(&f.View));
    f.View.setCurrentIndex(f.Model.index(2, 1));
    const QImage img = f.View.viewport()->grab().toImage();
    // The grabbed image is in device pixels, so logical positions are scaled by its device pixel
    // ratio.
    const qreal dpr = img.devicePixelRatio();
    auto pixel = [&](int ARow) {
      // Samples the centre of the always-empty Leer cell, so no text falls on the sampled pixel.
      const QRect r = f.View.visualRect(f.Model.index(ARow, 3)); // the empty column
      return img.pixelColor(QPoint(r.center().x(), r.center().y()) * dpr);
    };
    const QColor blue(230, 240, 255);
    QCOMPARE(pixel(2) == blue, coloured);
    // Rows next to the focused one must not be coloured.
    QVERIFY(pixel(1) != blue);
    QVERIFY(pixel(4) != blue);
  }

  void FloatCellsEditWithAllTheirDecimals()
  {
    TMemTable t;
    t.AddField(QStringLiteral("Faktor"), ftFloat);
    t.Open();
    t.AppendRecord({1.23456});
    TDataSetItemModel m(&t);
    QTableView v;
    v.setModel(&m);
    bfwGridStyleManager()->ApplyGridStyle(gsEditable, &v);
    v.show();
    const QModelIndex i = m.index(0, 0);
    v.setCurrentIndex(i);
    v.edit(i);
    TGridItemDelegate *d = GridDelegate(&v);
    // A float cell is edited in a line edit.
    QVERIFY(qobject_cast<QLineEdit *>(d->ActiveEditor()));
    // Writing the editor back unchanged must keep every decimal, so the editor held the full
    // value, not a rounded display text.
    d->setModelData(d->ActiveEditor(), &m, i);
    QCOMPARE(t.FieldByName(QStringLiteral("Faktor")).AsFloat(), 1.23456);
  }

  void NewRecordFocusesItsFirstCell()
  {
    TTableFixture f(3, gsEditable);
    // The focus starts at row 1, column 2, before the record is appended.
    f.View.setCurrentIndex(f.Model.index(1, 2));
    f.Table->Append();
    f.Table->FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Neu"));
    f.Table->Post();
    // After Post the current index moves to the new record's row, 3, at column 0.
    QCOMPARE(f.View.currentIndex(), f.Model.index(3, 0));
  }

  void OtherWidgetsAreLeftAlone()
  {
    QComboBox c;
    // A combo box is not a grid view, so ApplyGridStyle sets no style property and installs no
    // grid delegate on its popup view.
    bfwGridStyleManager()->ApplyGridStyle(gsEditable, &c);
    QVERIFY(!c.property("bfwGridStyles").isValid());
    QVERIFY(!qobject_cast<TGridItemDelegate *>(c.view()->itemDelegate()));
    // The active record colour is the same light blue the FocusedRecordColour test samples.
    QCOMPARE(bfwGridStyleManager()->StyleActiveRecord().Color, QColor(230, 240, 255));
  }
};

TRALO_TEST(GridStyle)
#include "tst_GridStyle.moc"
