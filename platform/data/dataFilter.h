#pragma once
// Filter texts of datasets: "orzFkArbeitsposition = 12 AND Name <> 'x*'".
#include "dataSet.h"

#include <QString>
#include <memory>

class TFilterExpression
{
public:
  virtual ~TFilterExpression() = default;
  // Raises EDatabaseError with the position of a syntax error.
  static std::unique_ptr<TFilterExpression> Parse(const QString &AText);
  // Field names are looked up on first use; a field that the dataset lacks
  // raises EDatabaseError.
  virtual bool Evaluate(const TDataSet &ADataSet, TBookmark ARecord, TFilterOptions AOptions) const = 0;
  // Raises EDatabaseError when ADataSet lacks a field the filter names, so
  // that the error comes when the filter is set, not on whichever record
  // first reaches that comparison.
  virtual void CheckFields(const TDataSet &ADataSet) const = 0;
};
