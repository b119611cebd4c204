/*
 * Recognises amount columns by name, ignoring case, and flags only the Float ones among a
 * dataset's fields as amounts.
 */
#include "calculation/uBetragFelder.h"

#include "platform/data/dataSet.h"

bool IsBetragFeld(const QString &AFieldName)
{
  static const char *const Names[] = {"JahrTotalBetrag",        "JahrTotalBetragWerktag", "JahrTotalBetragAbend",
                                      "JahrTotalBetragNacht",   "JahrTotalBetragSamstag", "JahrTotalBetragSonntag",
                                      "Stundensatz",            "StundensatzBasis",       "PauschalBetrag"};
  for (const char *N : Names)
    if (AFieldName.compare(QLatin1String(N), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void MarkBetragFelder(TDataSet &ADataSet)
{
  for (int I = 0; I < ADataSet.FieldCount(); ++I) {
    TField &F = ADataSet.Fields(I);
    // Both tests must hold: a matching name of another type, such as Currency, keeps its flag as
    // it was.
    if (F.DataType() == ftFloat && IsBetragFeld(F.FieldName()))
      F.Amount = true;
  }
}
