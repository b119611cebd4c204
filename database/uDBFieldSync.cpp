/*
 * Keeps dependent fields of one record in step. Add creates the items and the sync owns them.
 * ResetStates works out each item's broken flag for the current record. AfterUpdateField copies a
 * changed source into its destinations. BeginUpdate and EndUpdate bracket the sync's own writes,
 * so when a destination's change reaches AfterUpdateField again, FUpdateCounter is above 0 and the
 * item is not broken by it.
 */
#include "database/uDBFieldSync.h"

#include "platform/data/dataSet.h"

#include <QStringList>

TDBFieldSyncItem *TDBFieldSync::Add(const QString &ASourceFieldname, const QString &ADestinationFieldname,
                                    const QString &ATitle)
{
  auto Item = std::make_unique<TDBFieldSyncItem>();
  Item->SetSourceFieldname(ASourceFieldname);
  Item->SetDestinationFieldname(ADestinationFieldname);
  Item->Title = ATitle;
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

TDBFieldSyncItem *TDBFieldSync::FindItem(const QString &AFieldname, bool ASearchSourceFieldname) const
{
  // Stored names are upper-cased, so "adresse" matches an item added as "Adresse".
  const QString Name = AFieldname.toUpper();
  for (const auto &Item : FItems)
    if ((ASearchSourceFieldname ? Item->SourceFieldname() : Item->DestinationFieldname()) == Name)
      return Item.get();
  return nullptr;
}

void TDBFieldSync::ResetStates(TDataSet *ADataset)
{
  for (const auto &Item : FItems) {
    Item->Active = true;
    bool Differ = false;
    if (ADataset && ADataset->Active()) {
      const TField *Source = ADataset->FindField(Item->SourceFieldname());
      const TField *Destination = ADataset->FindField(Item->DestinationFieldname());
      // Both fields must exist to compare; when either is missing the item stays unbroken.
      Differ = Source && Destination && Source->Value() != Destination->Value();
    }
    Item->SetManuallyBroken(Differ);
  }
}

void TDBFieldSync::AfterUpdateField(TField &AField)
{
  const QString Name = AField.FieldName().toUpper();
  QStringList Destinations, Titles;
  for (const auto &Item : FItems) {
    if (Item->Active && Item->SourceFieldname() == Name) {
      if (TField *Destination = AField.DataSet()->FindField(Item->DestinationFieldname())) {
        if (Item->Broken() || Destination->ReadOnly) {
          bool Report = true;
          if (Item->NoMessageWhen0) {
            try {
              // A destination that cannot be read as an integer is reported, just like a non-zero
              // one.
              Report = Destination->AsInteger() != 0;
            } catch (const std::exception &) {
              Report = true;
            }
          }
          if (Report) {
            Destinations << Item->DestinationFieldname();
            Titles << Item->Title;
          }
        } else {
          BeginUpdate();
          try {
            Destination->SetValue(AField.Value());
          } catch (...) {
            // Restores the counter before rethrowing; otherwise later user edits of destinations
            // would count as the sync's own and never break an item.
            EndUpdate();
            throw;
          }
          EndUpdate();
        }
      }
    }
    // The user changed the destination himself: keep his value.
    if (FUpdateCounter == 0 && Item->Active && Item->DestinationFieldname() == Name)
      Item->SetManuallyBroken(true);
  }
  // All destinations that were not copied go into one call, not one call per item.
  if (!Destinations.isEmpty() && OnNoAutoUpdate)
    OnNoAutoUpdate(*this, Destinations.join(QStringLiteral(", ")), Titles.join(QStringLiteral(", ")));
}
