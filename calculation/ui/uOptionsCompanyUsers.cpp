/*
 * Shows and edits the current user's name, initials and department, kept as current registry
 * options. It also shows the database's company, tPerson row 1, as a read-only formatted address,
 * with a button that opens the person dialog on that row. Load sets accelerators once, requeries
 * the company row and fills the edits; Save writes the edits back and redraws the address.
 */
#include "calculation/ui/uOptionsCompanyUsers.h"

#include "calculation/uFormatPersonAddress.h"
#include "calculation/ui/uDlgPerson.h"
#include "database/uBasePersonBL.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Load and Save use keys 1, 2 and 3 for name, initials and department.
TbfwOptionValue *UserOption(int AKey) { return bfwApplication().Options().RegistryCurrent()->GetOption(5, AKey); }

} // namespace

TfraOptionsCompanyUsers::TfraOptionsCompanyUsers(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsCompanyUsers"));
  auto *Layout = new QVBoxLayout(this);
  auto *gbUser = new QGroupBox(tr("Benutzer"), this);
  gbUser->setObjectName(QStringLiteral("gbBenutzer"));
  auto *UserGrid = new QGridLayout(gbUser);
  auto AddEdit = [&](const QString &AName, const QString &ACaption, int ARow) {
    auto *Label = new QLabel(ACaption, gbUser);
    // The label's name follows from the edit's; for example, eUserName gives lUserName. Load finds
    // the labels again by this rule.
    Label->setObjectName(QStringLiteral("l") + AName.mid(1));
    auto *Edit = new QLineEdit(gbUser);
    Edit->setObjectName(AName);
    UserGrid->addWidget(Label, ARow, 0);
    UserGrid->addWidget(Edit, ARow, 1);
    Label->setBuddy(Edit);
    return Edit;
  };
  eUserName = AddEdit(QStringLiteral("eUserName"), tr("Name"), 0);
  eUserInitial = AddEdit(QStringLiteral("eUserInitial"), tr("Initialen"), 1);
  eUserSection = AddEdit(QStringLiteral("eUserSection"), tr("Abteilung"), 2);
  Layout->addWidget(gbUser);

  auto *gbFirma = new QGroupBox(tr("Firma"), this);
  gbFirma->setObjectName(QStringLiteral("gbFirma"));
  auto *FirmaLayout = new QVBoxLayout(gbFirma);
  mCompany = new QPlainTextEdit(gbFirma);
  mCompany->setObjectName(QStringLiteral("mCompany"));
  mCompany->setReadOnly(true);
  FirmaLayout->addWidget(mCompany, 1);
  btnCompanyEdit = new QPushButton(tr("Bearbeiten"), gbFirma);
  btnCompanyEdit->setObjectName(QStringLiteral("btnCompanyEdit"));
  FirmaLayout->addWidget(btnCompanyEdit, 0, Qt::AlignRight);
  Layout->addWidget(gbFirma, 1);
  connect(btnCompanyEdit, &QPushButton::clicked, this, &TfraOptionsCompanyUsers::btnCompanyEditClick);
}

TfraOptionsCompanyUsers::~TfraOptionsCompanyUsers()
{
  FBL.reset();
  FDSPerson.reset();
}

void TfraOptionsCompanyUsers::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryDatenbank();
  AInfo.Name = tr("Benutzer & Firma");
  AInfo.HelpContext = hcOptionenBenutzerFirma;
}

void TfraOptionsCompanyUsers::Load()
{
  // Accelerators are assigned on the first Load only, since the widgets live on across loads.
  if (!FAccelerated) {
    FAccelerated = true;
    TbfwAcceleratorManager Accelerators;
    TbfwAcceleratorManagerGroup *Group = Accelerators.AddGroup();
    for (QLineEdit *E : {eUserName, eUserInitial, eUserSection})
      if (auto *L = findChild<QLabel *>(QStringLiteral("l") + E->objectName().mid(1)))
        bfwAddLabel(Group, L, E);
    Group->AddButton(btnCompanyEdit);
    Accelerators.ApplyAccelerators();
  }
  // The logic object is released before the query it works on; the destructor keeps the same
  // order.
  FBL.reset();
  FDSPerson.reset();
  FData = bfwCurrentDataModule();
  if (FData) {
    FDSPerson = FData->CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 1"));
    FBL = TBaseRecordBusinessLogic::Create<TBLPerson>(FData, FDSPerson.get());
  }
  // Without a current data module the company can't be edited and the memo stays empty.
  btnCompanyEdit->setEnabled(FData != nullptr);
  ShowCompany();
  eUserName->setText(UserOption(1)->AsString());
  eUserInitial->setText(UserOption(2)->AsString());
  eUserSection->setText(UserOption(3)->AsString());
}

int TfraOptionsCompanyUsers::Save()
{
  const int Result = TbfwOptionsFrame::Save();
  UserOption(1)->SetAsString(eUserName->text());
  UserOption(2)->SetAsString(eUserInitial->text());
  UserOption(3)->SetAsString(eUserSection->text());
  ShowCompany();
  return Result;
}

void TfraOptionsCompanyUsers::ShowCompany()
{
  QString Text;
  if (FData) {
    try {
      // A std::exception while building or formatting the address leaves the memo empty instead of
      // showing part of it.
      auto Q = FData->CreateQuery(PersonAddressSQL(1));
      if (Q && Q->Active() && !Q->IsEmpty())
        FormatPersonAddress(4, *Q, FData, Text);
    } catch (const std::exception &) {
      Text.clear();
    }
  }
  // The memo shows lines, not carriage returns.
  mCompany->setPlainText(Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfraOptionsCompanyUsers::btnCompanyEditClick()
{
  if (!FData || !FDSPerson)
    return;
  // A database without its own company gets it as row 1, as the main
  // window makes it.
  if (FDSPerson->IsEmpty() && FDSPerson->State() == dsBrowse) {
    FDSPerson->Append();
    FDSPerson->FieldByName(QStringLiteral("PersonID")).SetAsInteger(1);
    FDSPerson->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Mandant"));
  }
  TDlgPerson Dlg(*FData, this);
  // The memo is refreshed only when the dialog confirms.
  if (Dlg.Execute(FDSPerson.get(), 0))
    ShowCompany();
}
