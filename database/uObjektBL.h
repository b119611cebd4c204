#pragma once
// The record logic of sites (tObjekt): defaults of a new site (the next
// free ObjektNr among them), the change log, and the template flag.
//
//   auto BL = TBaseRecordBusinessLogic::Create<TBLObjekt>(&Data, Site.get());
//   BL->SetAsVorlage(true);   // FkObjektart -1, the dataset back in its state
#include "database/uBaseRecordBusinessLogicPemrix.h"

class TBLObjekt : public TBaseRecordBusinessLogicPemrixDatachild
{
public:
  using TBaseRecordBusinessLogicPemrixDatachild::TBaseRecordBusinessLogicPemrixDatachild;

  // FkObjektart -1 for a template, 1 for an ordinary site.
  void SetAsVorlage(bool AVorlage);

  // The query of the highest ObjektNr in ADialect.
  static QString MaxObjektNrSQL(TSQLDialect ADialect);

protected:
  void FillDefaults() override;
};
