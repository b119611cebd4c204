/*
 * Computes new sort values for a drag and drop among the shown rows and writes only the changed
 * ones into a dataset, leaving rows that are not shown untouched.
 */
#include "framework/ubfwSortOrder.h"

#include "platform/data/dataSet.h"

QHash<qint64, int> bfwSortOrderDrop(const QList<qint64> &AShown, qint64 ADragged, qint64 ATarget, int AStep)
{
  QHash<qint64, int> Result;
  const qsizetype From = AShown.indexOf(ADragged);
  const qsizetype To = AShown.indexOf(ATarget);
  if (From < 0 || To < 0 || From == To)
    return Result;
  for (qsizetype i = 0; i < AShown.size(); ++i)
    Result.insert(AShown.at(i), int(i + 1) * AStep);
  const int Target = Result.value(ATarget);
  // Example: with {7, 3, 9} shown, dragging 9 onto 7 gives 9 the value 9, because 7 holds 10 and
  // lay above. Dragging 7 onto 9 gives 7 the value 31.
  Result.insert(ADragged, To < From ? Target - 1 : Target + 1);
  return Result;
}

bool bfwSortOrderDropDataSet(TDataSet &ADataSet, const QString &AKeyField, const QString &ASortField, qint64 ADragged,
                             qint64 ATarget)
{
  // The dataset leaves insert or edit state before its rows are read.
  ADataSet.CheckBrowseMode();
  const int Key = ADataSet.FieldByName(AKeyField).Index();
  QList<qint64> Shown;
  for (TBookmark B : ADataSet.VisibleRecords())
    Shown << ADataSet.RecordValue(B, Key).toLongLong();
  const QHash<qint64, int> New = bfwSortOrderDrop(Shown, ADragged, ATarget);
  if (New.isEmpty())
    return false;
  TField &KeyField = ADataSet.FieldByName(AKeyField);
  TField &Sort = ADataSet.FieldByName(ASortField);
  ADataSet.DisableControls();
  try {
    for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next()) {
      const auto It = New.constFind(KeyField.Value().toLongLong());
      // Only rows whose value changes are edited, and a null sort value is always written.
      if (It == New.constEnd() || (!Sort.IsNull() && Sort.AsInteger() == It.value()))
        continue;
      ADataSet.Edit();
      Sort.SetAsInteger(It.value());
      ADataSet.Post();
    }
  } catch (...) {
    // Controls are turned back on when a post fails, and the error is then passed on.
    ADataSet.EnableControls();
    throw;
  }
  // The dragged row is made current again after the loop has moved to the end.
  ADataSet.Locate(AKeyField, ADragged);
  ADataSet.EnableControls();
  return true;
}
