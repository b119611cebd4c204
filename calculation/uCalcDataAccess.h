#pragma once
// What the calculators need of the data module: queries with bound
// parameters and one transaction. The calculators work on TDataSet, so tests
// run them over in-memory tables; the data module is adapted to this class
// where the main window creates the calculators.
#include <QString>
#include <QVariantList>
#include <memory>

class TDataSet;

class TCalcDataAccess
{
public:
  virtual ~TCalcDataAccess() = default;

  // An open query holding ASQL with AParams bound to its "?" placeholders;
  // the caller owns it. Posts and deletes on it reach the database. Raises
  // when the query cannot be opened.
  virtual std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams) = 0;

  // One transaction on the connection the queries use.
  virtual bool TransBegin() = 0;
  virtual bool TransCommit() = 0;
  virtual bool TransRollback() = 0;
};

// Runs AWork inside one transaction of AData: commits when it returns,
// rolls back and raises again when it raises. Raises when no transaction can
// be started, so that nothing is written outside one.
template <class TWork>
void CalcRunInTransaction(TCalcDataAccess &AData, TWork &&AWork);

#include "platform/rtl/rtlSysUtils.h"

template <class TWork>
void CalcRunInTransaction(TCalcDataAccess &AData, TWork &&AWork)
{
  if (!AData.TransBegin())
    throw Exception(QStringLiteral("Die Transaktion konnte nicht gestartet werden."));
  try {
    AWork();
  } catch (...) {
    AData.TransRollback();
    throw;
  }
  if (!AData.TransCommit()) {
    AData.TransRollback();
    throw Exception(QStringLiteral("Die Transaktion konnte nicht abgeschlossen werden."));
  }
}
