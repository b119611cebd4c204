/*
 * Fills the change-log columns of a row just before it is posted, each only when the dataset has
 * that column. Creator name and date are written once, while still empty; editor name and date are
 * written at every post, LogVersion is raised by one, and a Null LogLocked becomes 0.
 */
#include "database/uBaseRecordBusinessLogicPemrix.h"

#include "framework/ubfwWindows.h"

// An AMaxLength of 0 or below, as a field without a size reports, falls back to the cap; a field
// of size 30 gets the first 30 characters of the name.
QString TBaseRecordBusinessLogicPemrixDatachild::LogUserName(int AMaxLength)
{
  // The Windows name had at most 101 characters; the columns hold fewer.
  const int Max = AMaxLength > 0 ? qMin(AMaxLength, 101) : 101;
  return TbfwWindows::WindowsUsername().left(Max);
}

void TBaseRecordBusinessLogicPemrixDatachild::DoBeforePost()
{
  TBaseRecordBusinessLogicPemrix::DoBeforePost();
  TDataSet &D = *Dataset();
  // One stamp serves both dates, so a new row's LogCreateDate and LogEditDate are equal.
  const TDateTime Stamp = CurrentTime();
  if (TField *F = D.FindField(QStringLiteral("LogCreate")); F && F->AsString().isEmpty())
    F->SetAsString(LogUserName(F->Size()));
  // A date that reads as 0 counts as not yet set.
  if (TField *F = D.FindField(QStringLiteral("LogCreateDate")); F && F->AsFloat() == 0.0)
    F->SetAsDateTime(Stamp);
  if (TField *F = D.FindField(QStringLiteral("LogEdit")))
    F->SetAsString(LogUserName(F->Size()));
  if (TField *F = D.FindField(QStringLiteral("LogEditDate")))
    F->SetAsDateTime(Stamp);
  if (TField *F = D.FindField(QStringLiteral("LogLocked")); F && F->IsNull())
    F->SetAsInteger(0);
  if (TField *F = D.FindField(QStringLiteral("LogVersion")))
    F->SetAsInteger(F->AsInteger() + 1);
}
