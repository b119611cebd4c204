/*
 * Attaches record logic to a dataset by linking into its Before and After events and into its data
 * source's change events. Each link calls the rest of the chain through ARest, so where ARest is
 * called decides whether the logic runs before or after other handlers. FUserModified is set by
 * field changes outside internal updates and cleared after open, insert, post, delete, scroll and
 * state changes. BeforePost and OnPostError cancel the record while that flag is unset. Delete,
 * Copy and Save call the subclass hooks in a fixed order, and the destructor removes every link,
 * since each handler captures this.
 */
#include "database/uBaseRecordBusinessLogic.h"

#include "database/ubfwDataModule.h"
#include "framework/ubfwMessages.h"

#include <QCoreApplication>
#include <vector>

namespace {

std::function<TDateTime()> &Clock()
{
  // With no clock set, CurrentTime uses Now(); SetClock with an empty function restores that.
  static std::function<TDateTime()> TheClock;
  return TheClock;
}

} // namespace

TDateTime TBaseRecordBusinessLogic::CurrentTime()
{
  return Clock() ? Clock()() : Now();
}

void TBaseRecordBusinessLogic::SetClock(std::function<TDateTime()> AClock) { Clock() = std::move(AClock); }

TBaseRecordBusinessLogic::TBaseRecordBusinessLogic(TCreateKey, TbfwDataModule *AData, TDataSet *ADataset,
                                                   TDataSource *ADataSource)
    : FDataModule(AData), FDataset(ADataset), FDatasource(ADataSource)
{
  // When no data source is given, one is created and owned here, so the change links always have a
  // source.
  if (!FDatasource) {
    FOwnDataSource = std::make_unique<TDataSource>(ADataset);
    FDatasource = FOwnDataSource.get();
  }
  FFieldSync = std::make_unique<TDBFieldSync>();
  FFieldSync->OnNoAutoUpdate = [](TDBFieldSync &, const QString &, const QString &ATitles) {
    ShowMessageDialog(QCoreApplication::translate("TBaseRecordBusinessLogic",
                                                  "Die folgenden Felder wurde nicht automatisch aktualisiert: %1.")
                          .arg(ATitles),
                      mtInformation, mbOK);
  };
  // Links are made last, after the field sync exists, because the AfterScroll handler uses it.
  TakeOverEvents();
}

TBaseRecordBusinessLogic::~TBaseRecordBusinessLogic() { GiveBackEvents(); }

void TBaseRecordBusinessLogic::TakeOverEvents()
{
  using THandler = TDataSet::TDataSetEvent::THandler;
  TDataSet &D = *FDataset;
  FLinkAfterDelete = D.AfterDelete.AddLink([this](const THandler &ARest, TDataSet &ADataset) {
    ARest(ADataset);
    ResetUserModified();
  });
  FLinkAfterInsert = D.AfterInsert.AddLink([this](const THandler &ARest, TDataSet &ADataset) {
    // Defaults are filled before the other handlers so they see them; ResetUserModified afterwards
    // keeps the default values from counting as user changes.
    FillDefaults();
    ARest(ADataset);
    ResetUserModified();
  });
  FLinkAfterOpen = D.AfterOpen.AddLink([this](const THandler &ARest, TDataSet &ADataset) {
    ARest(ADataset);
    DoAfterOpen();
    ResetUserModified();
  });
  FLinkAfterPost = D.AfterPost.AddLink([this](const THandler &ARest, TDataSet &ADataset) {
    ARest(ADataset);
    ResetUserModified();
  });
  FLinkAfterScroll = D.AfterScroll.AddLink([this](const THandler &ARest, TDataSet &ADataset) {
    ARest(ADataset);
    // Moving to another record resets the field sync's states for that record.
    FFieldSync->ResetStates(&ADataset);
    ResetUserModified();
  });
  // A record nobody changed is discarded instead of posted; the handlers
  // behind this link are not asked.
  FLinkBeforePost = D.BeforePost.AddLink([this](const THandler &ARest, TDataSet &ADataset) {
    if (!FUserModified) {
      ADataset.Cancel();
      return;
    }
    ARest(ADataset);
    // A handler behind may have cancelled the post itself.
    if (ADataset.State() == dsEdit || ADataset.State() == dsInsert)
      DoBeforePost();
  });
  FLinkPostError = D.OnPostError.AddLink(
      [this](const std::function<void(TDataSet &, const Exception &, TDataAction &)> &ARest, TDataSet &ADataset,
             const Exception &AError, TDataAction &AAction) {
        // An error while posting an unchanged record cancels it in the same way, without reaching
        // the error handlers.
        if (!FUserModified) {
          ADataset.Cancel();
          return;
        }
        ARest(ADataset, AError, AAction);
      });
  FLinkDataChange = FDatasource->OnDataChange.AddLink(
      [this](const std::function<void(TDataSource &, TField *)> &ARest, TDataSource &ASource, TField *AField) {
        if (AField)
          DoFieldChange(*AField);
        else
          DoRecordChange();
        ARest(ASource, AField);
      });
  FLinkStateChange = FDatasource->OnStateChange.AddLink(
      [this](const std::function<void(TDataSource &)> &ARest, TDataSource &ASource) {
        ARest(ASource);
        // After a state change, such as entering edit, the record counts as unmodified.
        ResetUserModified();
      });
}

void TBaseRecordBusinessLogic::GiveBackEvents()
{
  TDataSet &D = *FDataset;
  // Each link taken in TakeOverEvents is removed here; a link left behind would call into a
  // destroyed object.
  D.AfterDelete.RemoveLink(FLinkAfterDelete);
  D.AfterInsert.RemoveLink(FLinkAfterInsert);
  D.AfterOpen.RemoveLink(FLinkAfterOpen);
  D.AfterPost.RemoveLink(FLinkAfterPost);
  D.AfterScroll.RemoveLink(FLinkAfterScroll);
  D.BeforePost.RemoveLink(FLinkBeforePost);
  D.OnPostError.RemoveLink(FLinkPostError);
  FDatasource->OnDataChange.RemoveLink(FLinkDataChange);
  FDatasource->OnStateChange.RemoveLink(FLinkStateChange);
}

void TBaseRecordBusinessLogic::Save()
{
  // Outside edit or insert there is nothing to post, and Save does nothing.
  if (FDataset->State() == dsEdit || FDataset->State() == dsInsert)
    FDataset->Post();
}

bool TBaseRecordBusinessLogic::Delete()
{
  if (!CanDelete())
    return false;
  // DoDelete runs inside a transaction, and Delete returns that transaction's result.
  return FDataModule->RunInTransaction([this] { return DoDelete(); });
}

// DoCopy runs only when CanCopy allows it.
bool TBaseRecordBusinessLogic::Copy() { return CanCopy() && DoCopy(); }

void TBaseRecordBusinessLogic::BeginUpdateState()
{
  // Only the outermost call saves the state and enters edit; nested calls only count.
  if (FUpdateCounter++ > 0)
    return;
  FUpdateState = FDataset->State();
  if (FUpdateState == dsBrowse)
    FDataset->Edit();
}

void TBaseRecordBusinessLogic::EndUpdateState()
{
  // A call with the counter at zero is ignored, and only the last matching call acts.
  if (FUpdateCounter == 0 || --FUpdateCounter > 0)
    return;
  const TDataSetState State = FDataset->State();
  // If Begin ran in browse, the last End finds edit and posts. If the record was in edit before
  // Begin and was posted in between, End puts it back into edit.
  if (State == FUpdateState)
    return;
  if (State == dsBrowse)
    FDataset->Edit();
  else if (State == dsEdit || State == dsInsert)
    FDataset->Post();
}

bool TBaseRecordBusinessLogic::DoDelete()
{
  FDataset->Delete();
  return true;
}

// Every field of the current record goes into the copy, however many there
// are; AutoInc fields, read-only fields and the change log are left to the
// new record. A copy the database refuses (a duplicate key) is cancelled.
bool TBaseRecordBusinessLogic::DoCopy()
{
  TDataSet &D = *FDataset;
  if (!D.Active() || D.IsEmpty())
    return false;
  // Values are read before Append, because Append moves to the new, empty record.
  std::vector<QVariant> Values;
  Values.reserve(size_t(D.FieldCount()));
  for (int i = 0; i < D.FieldCount(); ++i)
    Values.push_back(D.Fields(i).Value());
  static const QStringList LogFields = {QStringLiteral("logcreate"), QStringLiteral("logcreatedate"),
                                        QStringLiteral("logedit"), QStringLiteral("logeditdate"),
                                        QStringLiteral("loglocked")};
  // The raised counter keeps these field writes from marking the record as user-modified;
  // SetUserModified then marks it, so the BeforePost link posts instead of cancelling.
  ++FInternalFieldUpdateingCounter;
  bool Ok = false;
  try {
    D.Append();
    SetUserModified();
    try {
      for (int i = 0; i < D.FieldCount() && i < int(Values.size()); ++i) {
        TField &F = D.Fields(i);
        if (F.DataType() == ftAutoInc || F.ReadOnly || LogFields.contains(F.FieldName().toLower()))
          continue;
        F.SetValue(Values[size_t(i)]);
      }
      D.Post();
      Ok = true;
    } catch (const std::exception &) {
      // Only std::exception is caught and leads to a cancel; anything else propagates after the
      // counter is restored.
      D.Cancel();
    }
  } catch (...) {
    --FInternalFieldUpdateingCounter;
    throw;
  }
  --FInternalFieldUpdateingCounter;
  return Ok;
}

void TBaseRecordBusinessLogic::DoBeforePost() { CheckRecord(true); }

void TBaseRecordBusinessLogic::DoFieldChange(TField &AField)
{
  DoChanged();
  FFieldSync->AfterUpdateField(AField);
  // Field writes during an internal update still reach DoChanged and the field sync, but they do
  // not mark the record as modified.
  if (FInternalFieldUpdateingCounter == 0)
    FUserModified = true;
}

TSQLDialect TBaseRecordBusinessLogic::Dialect() const
{
  // A null data module also gives sdMSSQL.
  return FDataModule && FDataModule->DatabaseSystem() == dbsACR ? sdSQLite : sdMSSQL;
}

QVariant TBaseRecordBusinessLogic::FirstValue(const QString &ASQL) const
{
  auto Q = FDataModule->CreateQuery(ASQL);
  // An invalid QVariant stands for no row; callers test isValid or use the 0 that toInt gives.
  if (!Q || !Q->Active() || Q->IsEmpty() || Q->FieldCount() == 0)
    return QVariant();
  return Q->Fields(0).Value();
}

void TBaseRecordBusinessLogic::SetFieldIfPresent(const QString &AName, const QVariant &AValue)
{
  // A missing field is skipped silently, so defaults work on datasets without that column.
  if (TField *F = FDataset->FindField(AName))
    F->SetValue(AValue);
}
