#pragma once
// Reordering rows by drag and drop: the rows shown get positions 10, 20, 30,
// ... in the order shown, and the dragged row goes just above the target
// (target - 1) when the target lay above it, else just below (target + 1).
// Rows that are not shown keep their positions.
//
//   const auto New = bfwSortOrderDrop({7, 3, 9}, 9, 7);   // {7: 10, 3: 20, 9: 9}
//   for (auto It = New.cbegin(); It != New.cend(); ++It) ... store It.value() at row It.key()
#include <QHash>
#include <QList>
#include <QString>

class TDataSet;

// Empty when ADragged or ATarget is not among AShown or both are the same.
QHash<qint64, int> bfwSortOrderDrop(const QList<qint64> &AShown, qint64 ADragged, qint64 ATarget, int AStep = 10);

// The same on a dataset: the rows it shows, in its order, are the rows of
// the view; changed sort values are posted, and the dragged row becomes
// current. False when nothing moved.
//
//   bfwSortOrderDropDataSet(Activities, "oltID", "oltSortierung", DraggedID, TargetID);
bool bfwSortOrderDropDataSet(TDataSet &ADataSet, const QString &AKeyField, const QString &ASortField, qint64 ADragged,
                             qint64 ATarget);
