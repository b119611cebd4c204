// Tree state of a room-book sized tree list: 100,000 nodes in a dataset
// model, every node with children expanded, saved and restored after the
// model was reloaded (as a calculation does).
// Prints: nodes=... expanded=... save_s=... restore_s=...
#include "framework/ui/ubfwGridStyle.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <cstdio>

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The node count comes from the first argument or defaults to 100,000; atoi gives 0 for a
  // non-number, and the fixed levels below are still built.
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 100000;

  // Site > 10 buildings > 10 floors > 10 room groups > rooms.
  TMemTable t;
  TField &id = t.AddField(QStringLiteral("treeID"), ftInteger);
  TField &parent = t.AddField(QStringLiteral("treeParent"), ftInteger);
  TField &name = t.AddField(QStringLiteral("Bezeichnung"), ftString, 60);
  t.AddField(QStringLiteral("Flaeche"), ftFloat);
  t.Open();
  t.Reserve(wanted);
  int next = 1;
  // Appends one record with the next id, leaves treeParent unset when AParent is 0 (the root),
  // posts it, and returns the id used before advancing next.
  auto add = [&](int AParent, const QString &AName) {
    t.Append();
    id.SetAsInteger(next);
    if (AParent)
      parent.SetAsInteger(AParent);
    name.SetAsString(AName);
    t.Post();
    return next++;
  };
  // Controls are disabled for the bulk insert and enabled again once every record is posted.
  t.DisableControls();
  // The fixed levels add 1 + 10 + 100 + 1,000 = 1,111 records, so ids 1 to 1,111 exist whatever
  // wanted is; rooms then take ids 1,112 up to wanted.
  const int site = add(0, QStringLiteral("Objekt"));
  std::vector<int> groups;
  for (int b = 0; b < 10; ++b) {
    const int building = add(site, QStringLiteral("Gebäude %1").arg(b));
    for (int f = 0; f < 10; ++f) {
      const int floor = add(building, QStringLiteral("Geschoss %1").arg(f));
      for (int g = 0; g < 10; ++g)
        groups.push_back(add(floor, QStringLiteral("Gruppe %1").arg(g)));
    }
  }
  // Rooms are dealt to the 1,000 room groups in turn (i modulo groups.size()), so each group gets
  // about the same number; the loop ends once next exceeds wanted.
  for (int i = 0; next <= wanted; ++i)
    add(groups[size_t(i) % groups.size()], QStringLiteral("Raum %1").arg(next));
  t.EnableControls();

  TDataSetItemModel model(&t);
  model.SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
  QTreeView view;
  view.setModel(&model);
  bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack | gsEditable, &view);
  view.resize(800, 600);
  view.show();
  view.expandAll();
  // Puts the current row and the scroll position in the middle of the tree before the state is
  // taken.
  view.setCurrentIndex(model.IndexOfId(QString::number(next / 2)));
  view.scrollTo(view.currentIndex(), QAbstractItemView::PositionAtTop);
  // Pending events are processed so expansion and layout are done before timing starts.
  QApplication::processEvents();

  QElapsedTimer timer;
  timer.start();
  const QString state = TbfwGridStyleManager::TreeListSaveState(&view);
  const double save = timer.nsecsElapsed() / 1e9;

  // A reload closes every node.
  model.Reload();
  QApplication::processEvents();

  timer.restart();
  // The restore timing includes one synchronous repaint, so the cost of painting the restored
  // expansion is counted too.
  TbfwGridStyleManager::TreeListRestoreState(&view, state);
  // The restored view as it is painted next.
  view.viewport()->repaint();
  const double restore = timer.nsecsElapsed() / 1e9;

  int expanded = 0;
  // Recurses into every node with children, expanded or not, so collapsed subtrees are counted and
  // searched as well.
  std::function<void(const QModelIndex &)> count = [&](const QModelIndex &AParent) {
    for (int r = 0; r < model.rowCount(AParent); ++r) {
      const QModelIndex i = model.index(r, 0, AParent);
      if (model.hasChildren(i)) {
        if (view.isExpanded(i))
          ++expanded;
        count(i);
      }
    }
  };
  count(QModelIndex());
  // The restore is checked by saving again: any difference from the first state string fails the
  // run with exit code 1.
  if (TbfwGridStyleManager::TreeListSaveState(&view) != state) {
    std::fprintf(stderr, "the restored state differs from the saved one\n");
    return 1;
  }
  // nodes is reported as 0 when the model did not become a tree.
  std::printf("nodes=%d expanded=%d save_s=%.3f restore_s=%.3f\n", model.IsTree() ? t.RecordCount() : 0, expanded, save,
              restore);
  return 0;
}
