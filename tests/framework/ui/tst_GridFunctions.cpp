// The grid helper on a table view over the dataset model (columns by field
// type, image column, grouping, widths through the registry) and the list
// that stands in for a page control's tabs.
#include "TraloTest.h"

#include "framework/ui/ubfwListViewTabHeader.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"
#include "platform/os/osRegistry.h"
#include "platform/widgets/wdgIcons.h"

#include <QHeaderView>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace {

// Seven fields of different types and three records. Records 2 and 3 have a null Notiz, and two
// records share Ort Bern for the grouping test.
std::unique_ptr<TMemTable> MakePersons()
{
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("PersonID"), ftInteger);
  t->AddField(QStringLiteral("Name"), ftString, 40);
  t->AddField(QStringLiteral("Vorname"), ftString, 40);
  t->AddField(QStringLiteral("Betrag"), ftCurrency);
  t->AddField(QStringLiteral("Flaeche"), ftFloat);
  t->AddField(QStringLiteral("Notiz"), ftMemo);
  t->AddField(QStringLiteral("Ort"), ftString, 40);
  t->Open();
  t->AppendRecord({1, QStringLiteral("Meier"), QStringLiteral("Anna"), 10.5, 20.0, QStringLiteral("a"), QStringLiteral("Bern")});
  t->AppendRecord({2, QStringLiteral("Huber"), QStringLiteral("Beat"), 3.0, 1.5, QVariant(), QStringLiteral("Thun")});
  t->AppendRecord({3, QStringLiteral("Keller"), QStringLiteral("Carla"), 0.0, 0.0, QVariant(), QStringLiteral("Bern")});
  return t;
}

// Table, model, view and grid helper together. Model is given Table.get(), so Table is declared
// first; members are built in order and destroyed in reverse, so the table outlives the model.
struct TPersonsGrid
{
  std::unique_ptr<TMemTable> Table = MakePersons();
  TDataSetItemModel Model{Table.get()};
  QTableView View;
  TCXGridFunctions Grid{&View};
  TPersonsGrid() { View.setModel(&Model); }
};

} // namespace

class GridFunctions : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void CreateColumnsByFieldType()
  {
    TPersonsGrid f;
    TMemTable *t = f.Table.get();
    QTableView &v = f.View;
    TCXGridFunctions &g = f.Grid;
    // Key field PersonID and an explicit column list; Fehlt is not a field of the table.
    g.CreateColumns(t, QStringLiteral("PersonID"), QString(), QStringLiteral("Betrag,Flaeche,Notiz,Name,Fehlt"));
    QAbstractItemModel *vm = v.model();
    // The column for the missing field is still created, so the list gives five columns.
    QCOMPARE(vm->columnCount(), 5);
    QCOMPARE(g.Columns()->KeyFieldNames, QStringLiteral("PersonID"));
    QStringList captions;
    for (int c = 0; c < 5; ++c)
      captions << vm->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({"Betrag", "Flaeche", "Notiz", "Name", "Fehlt"}));
    TGridItemDelegate *d = GridDelegate(&v);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
    // Currency and float columns are right-aligned, the memo column gets the memo editor, and the
    // string column is left-aligned text.
    QCOMPARE(d->ColumnEditor(0)->Alignment, right);
    QCOMPARE(d->ColumnEditor(1)->Alignment, right);
    QCOMPARE(d->ColumnEditor(2)->Kind, gekMemo);
    QCOMPARE(d->ColumnEditor(3)->Alignment, left);
    QCOMPARE(d->ColumnEditor(3)->Kind, gekText);
    // The column for the missing field gets no editor at all.
    QVERIFY(!d->ColumnEditor(4)); // a missing field leaves its column alone
    QCOMPARE(vm->index(0, 3).data().toString(), QStringLiteral("Meier"));
    // The column for the missing field returns no data.
    QVERIFY(!vm->index(0, 4).data().isValid());
    // Edits go through to the dataset.
    QVERIFY(vm->setData(vm->index(1, 3), QStringLiteral("Hofer")));
    QVERIFY(t->Locate(QStringLiteral("PersonID"), 2));
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Hofer"));
  }

  void ColumnWidthsThroughTheRegistry()
  {
    TPersonsGrid f;
    TMemTable *t = f.Table.get();
    QTableView &v = f.View;
    TCXGridFunctions &g = f.Grid;
    // An empty name in the list gives a column without a field name.
    g.CreateColumns(t, QStringLiteral("PersonID"), QString(), QStringLiteral("Name,\"\",Vorname,Ort,Fehlt"));
    TGridImages images;
    images.ImageSize = QSize(16, 16);
    images.Icons = {wdgIcon(wiInfo), wdgIcon(wiWarning)};
    // The image column goes in front and returns column index 0, which shifts the field columns
    // one place right.
    QCOMPARE(g.AddImageColumn(QStringLiteral("Art"), 1, images), 0);
    QHeaderView *h = v.horizontalHeader();
    QCOMPARE(h->sectionSize(0), 22);
    // The image column has a fixed width of 22 pixels.
    QCOMPARE(h->sectionResizeMode(0), QHeaderView::Fixed);
    // Columns: 0 image, 1 Name, 2 "", 3 Vorname, 4 Ort, 5 Fehlt.
    QCOMPARE(g.ColumnFieldName(1), QStringLiteral("Name"));
    // Row 0 is expected to show Icons[1], compared by cache key.
    QCOMPARE(v.model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), images.Icons[1].cacheKey());
    QCOMPARE(v.model()->index(0, 1).data().toString(), QStringLiteral("Meier"));
    // Makes the Ort column not sizable, so it is expected to neither load nor save a width.
    h->setSectionResizeMode(4, QHeaderView::Fixed);

    TRegistry reg;
    // The second argument lets OpenKey create the test key.
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Tralo\\Tests\\GridWidths"), true));
    reg.WriteInteger(QStringLiteral("Name"), 150);
    reg.WriteString(QStringLiteral("Vorname"), QStringLiteral("breit")); // unreadable as a DWORD
    reg.WriteInteger(QStringLiteral("Ort"), 300);                        // a column that is not sizable
    reg.WriteInteger(QString(), 250);
    // Every column except the image column starts at 40, so a loaded width is easy to tell apart.
    for (int c = 1; c < h->count(); ++c)
      h->resizeSection(c, 40);
    h->resizeSection(4, 77);
    g.LoadColumnWidthFromRegistry(reg);
    QList<int> widths;
    for (int c = 0; c < h->count(); ++c)
      widths << h->sectionSize(c);
    // Name gets 150 from the registry. The unnamed column and Vorname, whose value cannot be read
    // as a number, fall to 100, and so does Fehlt, which has no value. Ort keeps 77 because it is
    // fixed. The image column keeps 22, and the 250 stored under the empty name is not applied.
    QCOMPARE(widths, QList<int>({22, 150, 100, 100, 77, 100}));

    h->resizeSection(1, 123);
    h->resizeSection(5, 66);
    g.SaveColumnWidthFromRegistry(reg);
    QCOMPARE(reg.ReadInteger(QStringLiteral("Name")), 123);
    QCOMPARE(reg.ReadInteger(QStringLiteral("Fehlt")), 66);
    // The Ort column is fixed, so its 300 stays as it was.
    QCOMPARE(reg.ReadInteger(QStringLiteral("Ort")), 300); // not sizable: not written
    // The unnamed column does not write its width, so the value under the empty name is left
    // alone.
    QCOMPARE(reg.ReadInteger(QString()), 250);
  }

  void GroupRowsShowTheFieldsValue()
  {
    TPersonsGrid f;
    TMemTable *t = f.Table.get();
    QTableView &v = f.View;
    TCXGridFunctions &g = f.Grid;
    g.CreateColumns(t, QStringLiteral("PersonID"), QString(), QStringLiteral("Name,Ort"));
    // Grouping by Ort turns the top level into one row per Ort value and hides the Ort column.
    g.EnableGroupBy(QStringLiteral("Ort"));
    g.EnableGroupBy(QStringLiteral("Fehlt")); // no such column: nothing changes
    QAbstractItemModel *vm = v.model();
    // Collapsed groups show only the two group rows, Bern first.
    QCOMPARE(vm->rowCount(), 2);
    QCOMPARE(vm->index(0, 0).data().toString(), QStringLiteral("Bern"));
    QCOMPARE(vm->index(1, 0).data().toString(), QStringLiteral("Thun"));
    QVERIFY(v.isColumnHidden(1));
    // A group row spans both columns, so its text is not cut off at the first one.
    QCOMPARE(v.columnSpan(0, 0), 2);
    g.FullExpand();
    QStringList rows;
    for (int r = 0; r < vm->rowCount(); ++r)
      rows << vm->index(r, 0).data().toString();
    // Expanded, each group row is followed by its records in table order: Meier and Keller under
    // Bern, Huber under Thun.
    QCOMPARE(rows, QStringList({"Bern", "Meier", "Keller", "Thun", "Huber"}));
    QCOMPARE(v.columnSpan(3, 0), 2);
    // Row 3 is the Thun group row and spans two columns; row 1 is a record row and does not.
    QCOMPARE(v.columnSpan(1, 0), 1);
  }

  void PreviewLine()
  {
    TPersonsGrid f;
    TMemTable *t = f.Table.get();
    QTableView &v = f.View;
    TCXGridFunctions &g = f.Grid;
    g.CreateColumns(t, QString(), QString(), QStringLiteral("Name,Notiz"));
    // A missing field leaves the preview off.
    g.EnablePreview(QStringLiteral("Fehlt"));
    QVERIFY(!GridDelegate(&v)->Preview);
    g.EnablePreview(QStringLiteral("Notiz"));
    QVERIFY(GridDelegate(&v)->Preview);
    // The preview field's column is hidden, and its value is served under the grPreview role
    // instead.
    QVERIFY(v.isColumnHidden(1));
    QCOMPARE(v.model()->index(0, 0).data(grPreview).toString(), QStringLiteral("a"));
  }

  void TabHeader()
  {
    QWidget w;
    auto *list = new QListWidget(&w);
    auto *pages = new QTabWidget(&w);
    QWidget *a = new QWidget, *b = new QWidget, *c = new QWidget;
    pages->addTab(a, wdgIcon(wiInfo), QStringLiteral("&Allgemein"));
    pages->addTab(b, QStringLiteral("Adresse"));
    pages->addTab(c, QStringLiteral("Notizen"));
    // Tab 1 is hidden before the header is built, and tab 2 is current.
    pages->setTabVisible(1, false);
    pages->setCurrentIndex(2);
    TbfwListViewTabHeader header;
    header.SetListView(list);
    header.SetPageControl(pages);
    // Once the list takes over, the tab bar is hidden.
    QVERIFY(pages->tabBar()->isHidden());
    QCOMPARE(list->count(), 2);
    // Only visible tabs become items, and the '&' of the caption is dropped.
    QCOMPARE(list->item(0)->text(), QStringLiteral("Allgemein"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Notizen"));
    QVERIFY(!list->item(0)->icon().isNull());
    // The current tab's item is selected.
    QVERIFY(list->item(1)->isSelected());
    list->item(0)->setSelected(true);
    // Selecting an item switches the page control to that page.
    QCOMPARE(pages->currentWidget(), a);
    pages->setTabVisible(1, true);
    header.UpdateTabList();
    QCOMPARE(list->count(), 3);
    // After UpdateTabList the shown tab gets its own item, and page a, current since the click
    // above, stays selected at item 0.
    QVERIFY(list->item(0)->isSelected());
    // A page chosen in code selects its item.
    pages->setCurrentWidget(b);
    QVERIFY(list->item(1)->isSelected());
  }
};

TRALO_TEST(GridFunctions)
#include "tst_GridFunctions.moc"
