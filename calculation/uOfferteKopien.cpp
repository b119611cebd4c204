/*
 * Writes a page's in-memory copies back to their target datasets and sets the page's processing
 * option on the contract, inside one data-module transaction. On failure it puts the copies' keys
 * back and rereads the targets and the contract row. Keys are captured before the transaction, and
 * watchers are attached to SQL targets before any write. That way the restore path and the dirty
 * flag both refer to the state from before saving.
 */
#include "calculation/uOfferteKopien.h"

#include "calculation/uBerechnungsEingaben.h"
#include "calculation/uOfferteDaten.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <memory>

namespace {

// Drops a pending edit and reads the rows again from the file.
void Reread(TDataSet *ADataset, QString &AError)
{
  if (!ADataset)
    return;
  // Errors are appended to AError rather than thrown, so one failing dataset does not stop the
  // others from being reread.
  try {
    if (ADataset->State() == dsEdit || ADataset->State() == dsInsert)
      ADataset->Cancel();
    // Only an open dataset is reopened; a closed one stays closed.
    if (ADataset->Active()) {
      ADataset->Close();
      ADataset->Open();
    }
  } catch (const Exception &E) {
    AError += QStringLiteral("\r\n") + E.Message();
  }
}

} // namespace

bool SaveOfferteKopien(TOfferteDaten &AOfferte, const std::vector<TOfferteKopie> &AKopien, const QString &AOption,
                       const QString &AValue, QString &AError)
{
  AError.clear();
  TbfwDataModule *Data = AOfferte.DataModule();
  TBLObjektVertrag *BL = AOfferte.ObjektVertragBL();
  TDataSet *Vertrag = AOfferte.ObjektVertrag();
  // Without a data module there is nothing to write to; this counts as success with an empty
  // error.
  if (!Data)
    return true;
  std::vector<TBCSyncDataset::TKeys> Keys;
  for (const TOfferteKopie &K : AKopien)
    Keys.push_back(K.Kopie ? K.Kopie->Keys() : TBCSyncDataset::TKeys());
  // Whether a written value goes into a figure of the quote.
  bool Moved = false;
  std::vector<std::unique_ptr<TEingabenWaechter>> Waechter;
  for (const TOfferteKopie &K : AKopien)
    if (const auto *Q = dynamic_cast<const TSQLQueryBase *>(K.Ziel); Q && K.Kopie)
      Waechter.push_back(std::make_unique<TEingabenWaechter>(*K.Ziel, Q->UpdateTableName(), [&Moved] { Moved = true; }));
  const bool Ok = Data->RunInTransaction([&] {
    for (const TOfferteKopie &K : AKopien)
      if (K.Kopie && K.Ziel)
        K.Kopie->SaveToDataset(*K.Ziel);
    if (BL && Vertrag && Vertrag->Active() && !Vertrag->IsEmpty()) {
      BL->SetBearbeitungsoption(AOption, AValue);
      BL->Save();
    }
    return true;
  });
  // The watchers are released once the transaction has ended, before the dirty decision and before
  // any rereading below.
  Waechter.clear();
  if (Ok) {
    if (Moved)
      AOfferte.MarkCalculationDirty();
    return true;
  }
  AError = Data->LastErrorMsg();
  if (AError.isEmpty())
    AError = QCoreApplication::translate("TbfwOptionsFrame", "Die Einstellungen konnten nicht gespeichert werden.");
  // Keys and targets are walked by index, so Keys[i] belongs to AKopien[i]. A copy that is null
  // was given empty keys and is not restored, but its target is still reread.
  for (size_t i = 0; i < AKopien.size(); ++i) {
    if (AKopien[i].Kopie) {
      try {
        AKopien[i].Kopie->RestoreKeys(Keys[i]);
      } catch (const Exception &E) {
        AError += QStringLiteral("\r\n") + E.Message();
      }
    }
    Reread(AKopien[i].Ziel, AError);
  }
  Reread(Vertrag, AError);
  return false;
}
