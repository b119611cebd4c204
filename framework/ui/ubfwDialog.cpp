/*
 * Builds a modal dialog with a client area above a right-aligned button row. Every way of closing
 * is mapped onto the program's modal results. All close paths go through done, which records the
 * result so that ShowModal can return it once exec ends.
 */
#include "framework/ui/ubfwDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TbfwDialog::TbfwDialog(QWidget *AParent) : QDialog(AParent), TbfwForm(this)
{
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto *col = new QVBoxLayout(this);
  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("DialogClient"));
  col->addWidget(FClient, 1);
  FButtonRow = new QHBoxLayout;
  // The stretch comes first, so buttons added later sit at the right.
  FButtonRow->addStretch(1);
  col->addLayout(FButtonRow);
}

int TbfwDialog::ShowModal()
{
  FModalResult = mrNone;
  exec();
  return FModalResult;
}

void TbfwDialog::SetModalResult(int AResult)
{
  // mrNone leaves the dialog open instead of closing it.
  if (AResult == mrNone)
    return;
  done(AResult);
}

void TbfwDialog::done(int AResult)
{
  // Qt's own close paths report Rejected (0); to us that is Cancel.
  FModalResult = AResult == QDialog::Rejected ? mrCancel : AResult;
  QDialog::done(FModalResult);
}

void TbfwDialog::reject() { done(mrCancel); }

void TbfwDialog::btnOKClick() { done(mrOk); }

void TbfwDialog::btnAbbrechenClick() { done(mrCancel); }

TbfwDialogOK::TbfwDialogOK(QWidget *AParent) : TbfwDialog(AParent)
{
  btnOK = new QPushButton(tr("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // OK is the default button, so Enter presses it unless a control takes the key.
  btnOK->setDefault(true);
  ButtonRow()->addWidget(btnOK);
  connect(btnOK, &QPushButton::clicked, this, &TbfwDialog::btnOKClick);
}

TbfwDialogOKCancel::TbfwDialogOKCancel(QWidget *AParent) : TbfwDialogOK(AParent)
{
  btnAbbrechen = new QPushButton(tr("Abbrechen"), this);
  btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
  ButtonRow()->addWidget(btnAbbrechen);
  connect(btnAbbrechen, &QPushButton::clicked, this, &TbfwDialog::btnAbbrechenClick);
}
