/*
 * Deletes result rows of tArbeitspositionBerechnung whose scheme position no longer exists, as
 * matched by the NOT EXISTS condition SOrphan, and sets KalkulationDirty on their contracts.
 * PositionsReplaced does this for one contract inside the caller's transaction. RemoveOrphans does
 * it for all contracts, counting first and writing in a transaction of its own.
 */
#include "database/uSchemeResults.h"

#include "database/ubfwDataModule.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlSysUtils.h"

namespace {

// A result row of tArbeitspositionBerechnung whose position is gone.
const QString SOrphan = QStringLiteral(
    "NOT EXISTS (SELECT 1 FROM tObjektVertragBerechnungsschemaPos WHERE obspID = "
    "tArbeitspositionBerechnung.apbFkObjektVertragBerechnungsschemaPos)");

} // namespace

// The && runs the UPDATE only when the DELETE succeeded. The DELETE reaches only rows belonging to
// this contract's tArbeitsposition entries.
bool TSchemeResults::PositionsReplaced(TbfwDataModule &AData, int AObjektVertragID)
{
  return AData.RunCommand(QStringLiteral("DELETE FROM tArbeitspositionBerechnung WHERE apbFkArbeitsposition IN "
                                         "(SELECT ArbeitspositionID FROM tArbeitsposition WHERE FkObjektVertrag = ?) "
                                         "AND ") +
                              SOrphan,
                          {AObjektVertragID}) &&
         AData.RunCommand(QStringLiteral("UPDATE tObjektVertrag SET KalkulationDirty = 1 WHERE ObjektVertragID = ?"),
                          {AObjektVertragID});
}

int TSchemeResults::RemoveOrphans(TbfwDataModule &AData, QString &AError)
{
  int Count = 0;
  try {
    auto Q = AData.CreateQuery(QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE ") + SOrphan);
    // A module that reports failures instead of raising hands out a closed query.
    if (!Q->Active()) {
      AError = AData.LastErrorMsg();
      return -1;
    }
    Count = Q->Fields(0).AsInteger();
  } catch (const std::exception &E) {
    const auto *Ex = dynamic_cast<const Exception *>(&E);
    AError = Ex ? Ex->Message() : QString::fromLocal8Bit(E.what());
    return -1;
  }
  if (Count == 0)
    return 0;
  // Contracts are marked before the rows are deleted, because the UPDATE finds them through those
  // orphan rows.
  const bool Done = AData.RunInTransaction([&] {
    return AData.RunCommand(QStringLiteral("UPDATE tObjektVertrag SET KalkulationDirty = 1 WHERE ObjektVertragID IN "
                                           "(SELECT FkObjektVertrag FROM tArbeitsposition INNER JOIN "
                                           "tArbeitspositionBerechnung ON apbFkArbeitsposition = ArbeitspositionID "
                                           "WHERE ") +
                            SOrphan + QLatin1Char(')')) &&
           AData.RunCommand(QStringLiteral("DELETE FROM tArbeitspositionBerechnung WHERE ") + SOrphan);
  });
  if (!Done) {
    AError = AData.LastErrorMsg();
    return -1;
  }
  // This is the count read before the transaction, not one reported by the DELETE.
  return Count;
}
