#pragma once
// The calculators' data access on an open data module.
#include "calculation/uCalcDataAccess.h"

class TbfwDataModule;

class TCalcDataModuleAccess : public TCalcDataAccess
{
public:
  // AData must outlive this object.
  explicit TCalcDataModuleAccess(TbfwDataModule &AData) : FData(AData) {}

  std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams) override;
  bool TransBegin() override;
  bool TransCommit() override;
  bool TransRollback() override;

private:
  TbfwDataModule &FData;
};
