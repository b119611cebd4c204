#include "framework/ubfwSortOrder.h"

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
  Result.insert(ADragged, To < From ? Target - 1 : Target + 1);
  return Result;
}
