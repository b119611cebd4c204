#pragma once
// What the contract's option pages ("Raumbuch", "Richtleistungen &
// Kontrollreinigung") need of the open quote: the data module, the contract
// row with its record logic, and the contract's additional-work types. The
// quote session implements it and makes itself current while a quote is
// open; tests give their own.
//
//   class TSession : public TOfferteDaten { ... };
//   SetCurrentOfferteDaten(&Session);   // when the quote is open
//   ...
//   SetCurrentOfferteDaten(nullptr);    // before the session's datasets go
#include "calculation/uRaumbuchGruppierung.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <array>
#include <vector>

class TBLObjektVertrag;
class TDataSet;
class TbfwDataModule;

class TOfferteDaten
{
public:
  virtual ~TOfferteDaten();

  virtual TbfwDataModule *DataModule() const = 0;
  // The contract row (tObjektVertrag) and the logic bound to it.
  virtual TDataSet *ObjektVertrag() const = 0;
  virtual TBLObjektVertrag *ObjektVertragBL() const = 0;
  // The contract's rows of tObjektVertragRaumZusatzTyp, as the room book
  // and its calculation read them.
  virtual TDataSet *RaumZusatzTypen() const = 0;

  // The room book: one row per node (treeID, treeParent), positioned at
  // the node a dialog edits. Null where the implementation has none.
  virtual TDataSet *Raumdaten() const { return nullptr; }
  // The editable copy of the contract's room additions; its GridRecID
  // numbers the rows (they point to nodes by treeID).
  virtual TDataSet *RaumZusatzCopy() const { return nullptr; }
  // The contract's deployment plans, floor coverings and cleaning groups.
  virtual TDataSet *Dispositionsplaene() const { return nullptr; }
  virtual TDataSet *Bodenbelaege() const { return nullptr; }
  virtual TDataSet *Reinigungsgruppen() const { return nullptr; }

  // A page or dialog wrote, past the datasets above, a value that goes into
  // a figure (KalkulationsEingaben): the quote's figures are out of date.
  virtual void MarkCalculationDirty() {}
  // Types were deleted and their additions with them in the file: the
  // quote reads its room additions again.
  virtual void ReloadRaumZusatz() {}

  // The contract id (ObjektVertragID of the contract row); 0 without one.
  int ObjektVertragID() const;

  // The five room-book groupings from the contract's processing option.
  using TGruppierungen = std::array<TRaumbuchGruppierung, kRaumbuchGruppierungCount>;
  void LoadGroupings(TGruppierungen &AGroupings) const;

  // The operating weeks of a node: offered when the contract's
  // Betriebswochen is not 0; the items are 0 (no text) and -1 (the
  // contract's weeks, which a node with -1 uses). The room-book column and
  // the room dialog both read these.
  struct TComboItem
  {
    QVariant Value;
    QString Text;
    bool operator==(const TComboItem &) const = default;
  };
  bool OperatingWeeksShown() const;
  std::vector<TComboItem> OperatingWeeksItems() const;

  // Makes deleting a type from RaumZusatzTypen() first delete its room
  // additions (tObjektVertragRaumZusatz) through the data module; a failing
  // delete there refuses the type's delete. Installed once per dataset: a
  // second call for the same dataset does nothing. The data module must
  // outlive the dataset. An implementation that replaces its type dataset
  // calls RaumZusatzTypenReplaced while the old one still exists.
  void InstallRaumZusatzTypDeleteHook();
  void RaumZusatzTypenReplaced();

private:
  TDataSet *FHookedDataset = nullptr;
  quint64 FHookLink = 0;
};

// The open quote for the option pages; null while none is open.
TOfferteDaten *CurrentOfferteDaten();
void SetCurrentOfferteDaten(TOfferteDaten *AValue);
