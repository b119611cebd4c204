#pragma once
// The record logic of the program's own tables. TBaseRecordBusinessLogicPemrix
// adds nothing; TBaseRecordBusinessLogicPemrixDatachild keeps the change-log
// columns of a row (LogCreate, LogCreateDate, LogEdit, LogEditDate,
// LogLocked, LogVersion) at every post the user caused:
//
//   auto BL = TBaseRecordBusinessLogic::Create<TBLObjekt>(&Data, Sites.get());
//   ... the user edits; BL->Save() writes LogEdit = the account name,
//   LogEditDate = now, LogVersion + 1, and LogCreate/LogCreateDate once.
#include "database/uBaseRecordBusinessLogic.h"

class TBaseRecordBusinessLogicPemrix : public TBaseRecordBusinessLogic
{
public:
  using TBaseRecordBusinessLogic::TBaseRecordBusinessLogic;
};

class TBaseRecordBusinessLogicPemrixDatachild : public TBaseRecordBusinessLogicPemrix
{
public:
  using TBaseRecordBusinessLogicPemrix::TBaseRecordBusinessLogicPemrix;

  // The name written into LogCreate and LogEdit: the account the process
  // runs under (not an environment variable), cut to AMaxLength when above 0.
  static QString LogUserName(int AMaxLength);

protected:
  void DoBeforePost() override;
  void FillDefaults() override {}
};
