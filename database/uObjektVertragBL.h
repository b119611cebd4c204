#pragma once
// The record logic of contracts and quotes (tObjektVertrag): the defaults
// of a new contract, and its processing options, name=value lines in the
// memo "Bearbeitungsoptionen" ("berechnungsschema-aktiv=1", ...).
//
//   auto BL = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&Data, Contract.get());
//   if (BL->GetBearbeitungsoption("variablen-aktiv") == "1") ...
//   BL->SetBearbeitungsoption("variablen-aktiv", "1");   // edit state, not posted
#include "database/uBaseRecordBusinessLogicPemrix.h"

class TBLObjektVertrag : public TBaseRecordBusinessLogicPemrix
{
public:
  using TBaseRecordBusinessLogicPemrix::TBaseRecordBusinessLogicPemrix;

  // The value of the line AName=; empty when there is none or the dataset
  // has no field "Bearbeitungsoptionen".
  QString GetBearbeitungsoption(const QString &AName) const;
  // Sets the line AName=AValue (an empty value removes it), puts the
  // dataset into edit state and writes the memo back, every line ended by
  // CR LF; does not post. Nothing happens without the field.
  void SetBearbeitungsoption(const QString &AName, const QString &AValue);

  // The number of a contract made at ANow: "yymmdd-hh" ("100305-14").
  static QString ObjektVertragNr(TDateTime ANow);
  // ABase when no contract of the database has it, else ABase with the
  // first free running suffix from 2 ("100305-14-2"): several quotes made
  // within an hour stay apart, and the number keeps its date-hour start.
  QString FreeObjektVertragNr(const QString &ABase) const;

protected:
  bool DoDelete() override { return TBaseRecordBusinessLogicPemrix::DoDelete(); }
  // ObjektVertragNr (free), OffertDatum today, FkStatus 10, FkArtikelLieferungTyp 0.
  void FillDefaults() override;
};
