// The grid's column and group proxies, checked by Qt's own model tester
// while the source model changes under them.
#include "TraloTest.h"

#include "platform/widgets/wdgGrid.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Rows: name, place, number.
void Fill(QStandardItemModel &AModel)
{
  // Two of the three rows share the place "Bern"; the group tests rely on that.
  const QList<QStringList> rows = {{"Meier", "Bern", "1"}, {"Huber", "Thun", "2"}, {"Keller", "Bern", "3"}};
  AModel.setColumnCount(3);
  AModel.setHorizontalHeaderLabels({"Name", "Ort", "Nr"});
  for (const QStringList &r : rows) {
    QList<QStandardItem *> items;
    for (const QString &s : r)
      items << new QStandardItem(s);
    AModel.appendRow(items);
  }
}

// Returns the display text of one column for every row of the model, top to bottom.
QStringList Column(const QAbstractItemModel &AModel, int AColumn)
{
  QStringList r;
  for (int i = 0; i < AModel.rowCount(); ++i)
    r << AModel.index(i, AColumn).data().toString();
  return r;
}

} // namespace

class GridProxies : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void ColumnProxyPicksAndOrders()
  {
    QStandardItemModel source;
    Fill(source);
    TGridColumnProxy p;
    // The tester is attached before the source is set, so it also checks the signals sent while
    // the source is set and changed.
    QAbstractItemModelTester tester(&p, QAbstractItemModelTester::FailureReportingMode::QtTest);
    p.setSourceModel(&source);
    // "none" is given no Source, so it becomes a column with a caption and no data.
    TGridColumnProxy::TColumn nr, name, none;
    nr.Source = 2;
    name.Source = 0;
    none.Caption = QStringLiteral("Fehlt");
    name.Hint = QStringLiteral("Der Name");
    p.SetColumns({nr, name, none});
    // A column's Hint is returned as the header's tooltip.
    QCOMPARE(p.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Der Name"));
    QCOMPARE(p.columnCount(), 3);
    // nr has no Caption, so its header is the source header "Nr".
    QCOMPARE(p.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr"));
    QCOMPARE(p.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Fehlt"));
    QCOMPARE(Column(p, 1), QStringList({"Meier", "Huber", "Keller"}));
    QVERIFY(!p.index(0, 2).data().isValid());
    // The column without a source has no data and cannot be edited.
    QVERIFY(!(p.flags(p.index(0, 2)) & Qt::ItemIsEditable));
    QCOMPARE(p.mapFromSource(source.index(1, 0)), p.index(1, 1));
    // The source column Ort is not shown, so its cells map to an invalid index.
    QVERIFY(!p.mapFromSource(source.index(1, 1)).isValid());

    source.insertRow(1, {new QStandardItem("Neu"), new QStandardItem("Biel"), new QStandardItem("4")});
    // After the insert and the removal, the source rows are Neu, Huber and Keller. setData on
    // proxy column 1 writes the source column Name.
    source.removeRow(0);
    QVERIFY(p.setData(p.index(0, 1), QStringLiteral("Neuer")));
    QCOMPARE(Column(p, 1), QStringList({"Neuer", "Huber", "Keller"}));

    TGridColumnProxy::TColumn image;
    image.Image = true;
    image.Source = 2;
    image.DefaultImage = 0;
    p.Images.Icons = {QIcon(), QIcon()};
    // Inserting at 0 moves Name from proxy column 1 to column 2.
    p.InsertColumn(0, image);
    QCOMPARE(p.columnCount(), 4);
    QVERIFY(!p.index(0, 0).data().isValid()); // an image column shows no text
    QCOMPARE(Column(p, 2), QStringList({"Neuer", "Huber", "Keller"}));
    p.SetPreviewSource(1);
    // With preview source 1, row 1 (Huber) returns its Ort, "Thun", under grPreview.
    QCOMPARE(p.index(1, 3).data(grPreview).toString(), QStringLiteral("Thun"));
    source.clear();
    QCOMPARE(p.rowCount(), 0);
  }

  void GroupProxyRows()
  {
    QStandardItemModel source;
    Fill(source);
    TGridGroupProxy g;
    QAbstractItemModelTester tester(&g, QAbstractItemModelTester::FailureReportingMode::QtTest);
    g.setSourceModel(&source);
    QCOMPARE(Column(g, 0), QStringList({"Meier", "Huber", "Keller"})); // no grouping yet
    g.SetGroupColumn(1);
    // Grouped by Ort, the rows become one group row per place in order of first appearance: Bern
    // (Meier, Keller) and Thun (Huber). All groups start collapsed.
    QCOMPARE(Column(g, 0), QStringList({"Bern", "Thun"}));
    QVERIFY(g.index(0, 0).data(grGroupRow).toBool());
    QVERIFY(!g.index(0, 0).data(grGroupExpanded).toBool());
    g.SetExpanded(1, true);
    QCOMPARE(Column(g, 0), QStringList({"Bern", "Thun", "Huber"}));
    QVERIFY(!g.index(2, 0).data(grGroupRow).toBool());
    // Record rows map back to their source row; group rows map to nothing.
    QCOMPARE(g.mapToSource(g.index(2, 2)), source.index(1, 2));
    QVERIFY(!g.mapToSource(g.index(0, 0)).isValid());
    g.FullExpand();
    QCOMPARE(Column(g, 0), QStringList({"Bern", "Meier", "Keller", "Thun", "Huber"}));
    g.SetExpanded(0, false);
    QCOMPARE(Column(g, 0), QStringList({"Bern", "Thun", "Huber"}));
    // Meier sits in a collapsed group, so it has no proxy row.
    QVERIFY(!g.mapFromSource(source.index(0, 0)).isValid());
    // A record that changes its group moves; the expanded groups stay so.
    source.item(1, 1)->setText(QStringLiteral("Bern"));
    // Huber moves to Bern and Thun empties and disappears. Bern is collapsed, so it is the only
    // row left.
    QCOMPARE(Column(g, 0), QStringList({"Bern"}));
    source.appendRow({new QStandardItem("Graf"), new QStandardItem("Thun"), new QStandardItem("5")});
    // Graf brings Thun back, expanded as before, so Graf shows under it.
    QCOMPARE(Column(g, 0), QStringList({"Bern", "Thun", "Graf"}));
    // Data changes outside the group column pass through.
    source.item(3, 0)->setText(QStringLiteral("Grob"));
    // Source row 3 is Graf, shown at proxy row 2 under Thun.
    QCOMPARE(g.index(2, 0).data().toString(), QStringLiteral("Grob"));
  }

  // Grouped by a key, captioned by another column of the first record; a
  // group once open stays open when collapsing is refused.
  void GroupProxyCaptionAndNoCollapse()
  {
    QStandardItemModel source;
    Fill(source);
    // The trailing space makes Keller's place differ from Meier's, so the caption shows as it
    // stands.
    source.item(2, 1)->setText(QStringLiteral("Bern "));
    TGridGroupProxy g;
    QAbstractItemModelTester tester(&g, QAbstractItemModelTester::FailureReportingMode::QtTest);
    g.setSourceModel(&source);
    g.SetGroupColumn(2);
    g.SetCaptionColumn(1);
    // Every Nr is different, so each record forms its own group, captioned by its Ort.
    QCOMPARE(Column(g, 0), QStringList({"Bern", "Thun", "Bern "}));
    g.CollapseRefused = true;
    g.FullExpand();
    g.SetExpanded(0, false);
    g.FullCollapse();
    // Collapsing is refused, so after FullExpand all 3 groups stay open: 3 group rows plus 3
    // records.
    QCOMPARE(g.rowCount(), 6);
  }

  void GroupRowsSpanTheTable()
  {
    QStandardItemModel source;
    Fill(source);
    TGridGroupProxy g;
    g.setSourceModel(&source);
    QTableView v;
    v.setModel(&g);
    GridAttachGroupRows(&v, &g);
    g.SetGroupColumn(1);
    // Group rows span all three columns of the view, and record rows keep their own single cell.
    QCOMPARE(v.columnSpan(0, 0), 3);
    g.SetExpanded(0, true);
    QCOMPARE(v.columnSpan(1, 0), 1);
    // With Bern open, Meier and Keller take rows 1 and 2, so row 3 is the Thun group row.
    QCOMPARE(v.columnSpan(3, 0), 3);
  }

  void ComboItemsMatchNumbersByValue()
  {
    TGridColumnEditor e;
    e.Kind = gekCombo;
    e.Items = {{1, QStringLiteral("Woche")}, {QStringLiteral("M"), QStringLiteral("Monat")}};
    // The number 1.0 matches the item stored with the integer 1. An invalid value or 2 matches no
    // item and gives null.
    QCOMPARE(e.ItemOf(1.0)->Description, QStringLiteral("Woche"));
    QCOMPARE(e.ItemOf(QStringLiteral("M"))->Description, QStringLiteral("Monat"));
    QVERIFY(!e.ItemOf(QVariant()));
    QVERIFY(!e.ItemOf(2));
  }
};

TRALO_TEST(GridProxies)
#include "tst_GridProxies.moc"
