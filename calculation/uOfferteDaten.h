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
#include <QtGlobal>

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

  // The contract id (ObjektVertragID of the contract row); 0 without one.
  int ObjektVertragID() const;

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
