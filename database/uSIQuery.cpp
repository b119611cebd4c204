/*
 * Wraps the ODBC query with the program's conventions and pools queries. TSIQuery rewrites double
 * quotes, sets money display formats on each open, refuses deletes from joined results and can
 * reopen at its old record. TSIQueries owns its queries in FList: callers asking for the same
 * plain SQL share one query counted by reference, and other requests get private ones. The last
 * pool constructed is reached through Current().
 */
#include "database/uSIQuery.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/sql/sqlODBC.h"

// ---------------------------------------------------------------- TSIQuery

TSIQuery::TSIQuery(TODBCConnection *AConnection) : TODBCQuery(AConnection)
{
}

void TSIQuery::SetSQL(const QString &AValue)
{
  QString s = AValue;
  // Every double quote becomes a single quote, so SQL() can differ from the text passed in; the
  // pool's lookups by SQL compare against this changed text.
  s.replace(QLatin1Char('"'), QLatin1Char('\''));
  TODBCQuery::SetSQL(s);
}

bool TSIQuery::CanDelete() const
{
  if (!UniqueTableName().isEmpty())
    return true;
  const QString u = SQL().toUpper();
  for (const char *j : {"INNER JOIN", "LEFT JOIN", "OUTER JOIN", "RIGHT JOIN", "FULL JOIN"})
    if (u.contains(QLatin1String(j)))
      return false;
  return true;
}

void TSIQuery::SetDefaultFields()
{
  const QString cur = DefaultFormatSettings().CurrencyString;
  for (int i = 0; i < FieldCount(); ++i) {
    TField &f = Fields(i);
    switch (f.DataType()) {
    case ftFloat:
    case ftCurrency:
      f.DisplayFormat = QStringLiteral("#,0.00;-#,0.00");
      f.EditFormat = QStringLiteral("0.00");
      break;
    case ftBCD:
      // BCD fields show the settings' currency string and a space before the number; float and
      // currency fields show only the number.
      f.DisplayFormat = QStringLiteral("\"%1 \"#,0.00;\"%1 \"-#,0.00").arg(cur);
      f.EditFormat = QStringLiteral("0.00");
      break;
    default:
      break;
    }
  }
}

void TSIQuery::SaveValuesToStringlist(TStringList &AStringlist) const
{
  AStringlist.Clear();
  for (int i = 0; i < FieldCount(); ++i)
    AStringlist.SetValues(Fields(i).FieldName(), Fields(i).AsString());
}

void TSIQuery::OpenWithWaitForm(const TWaitForm &AWaitForm)
{
  if (AWaitForm)
    AWaitForm(*this);
  if (!Active())
    Open();
}

void TSIQuery::LoadFieldDefsADO(const QString &AUniqueTableName)
{
  try {
    if (!Connection())
      return;
    const auto columns = Connection()->Columns(AUniqueTableName);
    for (const auto &c : columns) {
      TField *f = FindField(c.Name);
      // Autoincrement fields and columns whose nullability is unknown (negative) are skipped and
      // keep their Required flag.
      if (!f || f->DataType() == ftAutoInc || c.Nullable < 0)
        continue;
      f->Required = c.Nullable == 0;
    }
  } catch (const std::exception &) {
    // Only a help for entry checks.
  }
}

void TSIQuery::Requery()
{
  DisableControls();
  const int recNo = Active() ? RecNo() : 0;
  // The old record number is restored if the reopened set still reaches it. If the set has exactly
  // one record fewer, the last record is taken: being on 5 of 5 with 4 left goes to 4. Otherwise
  // no position is set, as with 7 and 4 left.
  try {
    Close();
    Open();
    if (recNo > 0 && RecordCount() > 0) {
      if (recNo <= RecordCount())
        SetRecNo(recNo);
      else if (recNo - 1 <= RecordCount() && recNo - 1 > 0)
        SetRecNo(recNo - 1);
    }
  } catch (...) {
    // Controls are re-enabled before the error passes on, so a failed reopen does not leave bound
    // controls frozen.
    EnableControls();
    throw;
  }
  EnableControls();
}

void TSIQuery::InternalOpen()
{
  TODBCQuery::InternalOpen();
  SetDefaultFields();
}

void TSIQuery::InternalDelete()
{
  if (!CanDelete())
    throw EDatabaseError(QStringLiteral("In einem Dataset mit Joins können keine Datensätze gelöscht werden."));
  TODBCQuery::InternalDelete();
}

// -------------------------------------------------------------- TSIQueries

namespace {
TSIQueries *GCurrentPool = nullptr;
}

TSIQueries::TSIQueries()
{
  // The newest pool becomes the current one; the destructor clears the pointer only if no later
  // pool has taken its place.
  GCurrentPool = this;
}

TSIQueries::~TSIQueries()
{
  CloseAll();
  if (GCurrentPool == this)
    GCurrentPool = nullptr;
}

TSIQueries *TSIQueries::Current()
{
  return GCurrentPool;
}

void TSIQueries::SetConnection(TODBCConnection *AConnection)
{
  CloseAll();
  FDatabase = AConnection;
}

QString TSIQueries::EntryText(int AIndex) const
{
  const TEntry &e = FList.at(size_t(AIndex));
  return QStringLiteral("%1 %2").arg(e.Private ? 1 : 0).arg(e.RefCount);
}

void TSIQueries::Changed()
{
  if (OnOpenClose)
    OnOpenClose(*this);
}

void TSIQueries::OpenQuery(TSIQuery &AQuery, bool AUseWaitForm)
{
  if (AUseWaitForm && FormclassWhileWaiting)
    AQuery.OpenWithWaitForm(FormclassWhileWaiting);
  else
    AQuery.Open();
}

TSIQuery *TSIQueries::Add(const QString &ACommand, int AMaxRecords)
{
  return Add(ACommand, false, AMaxRecords, true, false);
}

TSIQuery *TSIQueries::Add(const QString &ACommand, bool APrivat, int AMaxRecords, bool AOpen, bool AUseWaitForm,
                          const QVariantList &AParams)
{
  // Only plain statements without a row limit or parameters are shared; any other request always
  // gets a new private entry.
  const bool shared = !APrivat && AMaxRecords == 0 && AParams.isEmpty();
  if (shared) {
    for (TEntry &e : FList) {
      if (e.Private || e.Query->SQL().compare(ACommand, Qt::CaseInsensitive) != 0)
        continue;
      ++e.RefCount;
      Changed();
      if (AOpen && !e.Query->Active())
        OpenQuery(*e.Query, AUseWaitForm);
      else if (e.Query->Active())
        e.Query->First();
      // A closed query asked for without opening stays closed.
      return e.Query.get();
    }
  }
  TEntry e;
  e.Private = !shared;
  e.Query = std::make_unique<TSIQuery>(FDatabase);
  e.Query->SetSQL(ACommand);
  e.Query->MaxRecords = AMaxRecords;
  e.Query->Params = AParams;
  TSIQuery *q = e.Query.get();
  FList.push_back(std::move(e));
  if (AOpen)
    OpenQuery(*q, AUseWaitForm);
  return q;
}

void TSIQueries::Close(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    return;
  TEntry &e = FList[size_t(AIndex)];
  // An entry is removed when its last user closes it; earlier closes only lower the count.
  if (--e.RefCount <= 0)
    FList.erase(FList.begin() + AIndex);
  Changed();
}

void TSIQueries::Close(const QString &ACommand)
{
  for (int i = 0; i < Count(); ++i)
    if (!FList[size_t(i)].Private && FList[size_t(i)].Query->SQL().compare(ACommand, Qt::CaseInsensitive) == 0) {
      Close(i);
      return;
    }
}

void TSIQueries::Close(TDataSet *AQuery)
{
  if (auto *q = dynamic_cast<TSIQuery *>(AQuery))
    Close(q->SQL());
}

void TSIQueries::Delete(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    return;
  FList.erase(FList.begin() + AIndex);
}

void TSIQueries::CloseAll()
{
  while (!FList.empty())
    Delete(0);
}

int TSIQueries::Run(const QString &ASQL, const QVariantList &AParams)
{
  if (!FDatabase)
    throw EDatabaseError(QStringLiteral("Die Abfrage hat keine geöffnete Datenbankverbindung."));
  FDatabase->ExecuteOrRaise(ASQL, AParams);
  // Errors are raised by ExecuteOrRaise, so the return value is always 0 and the row count is read
  // from FRunAffectedRecords.
  FRunAffectedRecords = int(FDatabase->RowsAffected());
  return 0;
}

int TSIQueries::GetRecordCount(const QString &ASQL, const QVariantList &AParams)
{
  // Parameters make the query private, so it is never shared with another caller.
  TSIQuery *q = Add(ASQL, !AParams.isEmpty(), 0, true, false, AParams);
  const int n = q->RecordCount();
  // Released by the query itself: a text with double quotes is stored
  // changed and would not be found by its SQL.
  for (int i = 0; i < Count(); ++i)
    if (Items(i) == q) {
      Close(i);
      break;
    }
  return n;
}
