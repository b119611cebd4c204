/*
 * Forwards each query and transaction call unchanged to the wrapped data module, so calculators
 * share its connection and its results.
 */
#include "uCalcDataModuleAccess.h"

#include "database/ubfwDataModule.h"
#include "platform/data/dataSet.h"

std::unique_ptr<TDataSet> TCalcDataModuleAccess::CreateQuery(const QString &ASQL, const QVariantList &AParams)
{
  return FData.CreateQuery(ASQL, AParams);
}

bool TCalcDataModuleAccess::TransBegin() { return FData.TransBegin(); }
bool TCalcDataModuleAccess::TransCommit() { return FData.TransCommit(); }
bool TCalcDataModuleAccess::TransRollback() { return FData.TransRollback(); }
