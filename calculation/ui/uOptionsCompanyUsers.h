#pragma once
// The option page "Benutzer & Firma" (category "Datenbank", shown while a
// database is open): the user's name, initials and department (per-user
// options 5-1 to 5-3) and the own company's address (tPerson 1), which
// "Bearbeiten" edits in the person dialog.
//
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsCompanyUsers>(ofoFileOpen, -1, 10);
// The page works on bfwCurrentDataModule().
#include "framework/ui/ubfwOptionsFrame.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TBLPerson;
class TDataSet;
class TbfwDataModule;

class TfraOptionsCompanyUsers : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsCompanyUsers(QWidget *AOwner = nullptr);
  ~TfraOptionsCompanyUsers() override;

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  int Save() override;

  QLineEdit *eUserName;
  QLineEdit *eUserInitial;
  QLineEdit *eUserSection;
  QPlainTextEdit *mCompany;
  QPushButton *btnCompanyEdit;

public Q_SLOTS:
  void btnCompanyEditClick();

private:
  void ShowCompany();

  TbfwDataModule *FData = nullptr;
  std::unique_ptr<TDataSet> FDSPerson;
  std::unique_ptr<TBLPerson> FBL;
  bool FAccelerated = false;
};
