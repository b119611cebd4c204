/*
 * Implements the non-virtual helpers of the quote interface on top of its abstract dataset
 * accessors, and holds the process-wide pointer to the open quote. Reads of the contract row give
 * neutral results (0, empty, not shown) while the row is missing or closed. The delete hook ties
 * the type dataset's BeforeDelete chain to a link id. That link is kept in FHookedDataset and
 * FHookLink, and RaumZusatzTypenReplaced releases it.
 */
#include "calculation/uOfferteDaten.h"

#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "platform/data/dataSet.h"

namespace {

TOfferteDaten *GCurrent = nullptr;

} // namespace

TOfferteDaten::~TOfferteDaten()
{
  // Only clears the global while it still points here, so destroying a session that is no longer
  // current leaves the current one set.
  if (GCurrent == this)
    GCurrent = nullptr;
}

int TOfferteDaten::ObjektVertragID() const
{
  const TDataSet *Vertrag = ObjektVertrag();
  if (!Vertrag || !Vertrag->Active())
    return 0;
  const TField *Id = Vertrag->FindField(QStringLiteral("ObjektVertragID"));
  return Id ? Id->AsInteger() : 0;
}

void TOfferteDaten::LoadGroupings(TGruppierungen &AGroupings) const
{
  const TBLObjektVertrag *BL = ObjektVertragBL();
  TStringList Groups;
  // The processing option holds a comma-separated list. Without record logic an empty list is
  // parsed, and each grouping loads from nothing.
  Groups.SetCommaText(BL ? BL->GetBearbeitungsoption(QLatin1String(kRaumbuchGruppierungOption)) : QString());
  for (int i = 0; i < kRaumbuchGruppierungCount; ++i)
    AGroupings[size_t(i)].LoadFromGroups(Groups, i + 1);
}

bool TOfferteDaten::OperatingWeeksShown() const
{
  const TDataSet *Vertrag = ObjektVertrag();
  const TField *Weeks = Vertrag && Vertrag->Active() ? Vertrag->FindField(QStringLiteral("Betriebswochen")) : nullptr;
  return Weeks && Weeks->AsInteger() != 0;
}

std::vector<TOfferteDaten::TComboItem> TOfferteDaten::OperatingWeeksItems() const
{
  const TDataSet *Vertrag = ObjektVertrag();
  const TField *Weeks = Vertrag && Vertrag->Active() ? Vertrag->FindField(QStringLiteral("Betriebswochen")) : nullptr;
  // The -1 item's text is the contract's weeks as text, e.g. "40" when Betriebswochen is 40. The 0
  // item has no text.
  return {{0, QString()}, {-1, Weeks ? Weeks->AsString() : QString()}};
}

void TOfferteDaten::InstallRaumZusatzTypDeleteHook()
{
  TDataSet *Typen = RaumZusatzTypen();
  if (!Typen || Typen == FHookedDataset)
    return;
  // Unhooks the previously hooked dataset first, so this object holds at most one link.
  RaumZusatzTypenReplaced();
  FHookedDataset = Typen;
  // The link may outlive this object (the dataset is the session's), so it
  // holds the data module, not the object.
  TbfwDataModule *Data = DataModule();
  FHookLink = Typen->BeforeDelete.AddLink([Data](const TDataSet::TDataSetEvent::THandler &ARest, TDataSet &ADataset) {
    const TField *Id = ADataset.FindField(QStringLiteral("orztID"));
    // A type that was never stored has no room additions yet.
    if (Data && Id && !Id->IsNull()) {
      // The type's room additions go with it.
      if (!Data->RunCommand(QStringLiteral("DELETE FROM tObjektVertragRaumZusatz WHERE orzFkTyp = ?"),
                            {Id->AsInteger()}))
        throw EDatabaseError(Data->LastErrorMsg());
    }
    // The rest of the chain, and with it the delete, runs only after the additions are gone. The
    // throw above stops it.
    ARest(ADataset);
  });
}

void TOfferteDaten::RaumZusatzTypenReplaced()
{
  if (FHookedDataset)
    FHookedDataset->BeforeDelete.RemoveLink(FHookLink);
  FHookedDataset = nullptr;
  FHookLink = 0;
}

TOfferteDaten *CurrentOfferteDaten() { return GCurrent; }

void SetCurrentOfferteDaten(TOfferteDaten *AValue) { GCurrent = AValue; }
