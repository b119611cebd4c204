#include "uDlgLeistungBerechnen.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxNumberEdit.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TDlgLeistungBerechnen::TDlgLeistungBerechnen(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("DlgLeistungBerechnen"));
  setWindowTitle(tr("Leistung"));
  SetHelpContext(hcLeistung);
  auto *grid = new QGridLayout(Client());

  rbRichtleistung = new QRadioButton(tr("Richtleistung"), Client());
  rbRichtleistung->setObjectName(QStringLiteral("rbRichtleistung"));
  rbRichtleistung->setChecked(true);
  eRichtleistung = new TbcxNumberSpinBox(Client());
  eRichtleistung->setObjectName(QStringLiteral("eRichtleistung"));
  eRichtleistung->setDecimals(2);
  eRichtleistung->setRange(0, 999999);
  grid->addWidget(rbRichtleistung, 0, 0);
  grid->addWidget(eRichtleistung, 0, 1);

  rbMusteraufwand = new QRadioButton(tr("Aufwand in einem Musterraum von 20m²"), Client());
  rbMusteraufwand->setObjectName(QStringLiteral("rbMusteraufwand"));
  grid->addWidget(rbMusteraufwand, 1, 0, 1, 2);

  lAnzahl = new QLabel(tr("Anzahl (optional)"), Client());
  eAnzahl = new QLineEdit(Client());
  eAnzahl->setObjectName(QStringLiteral("eAnzahl"));
  eAnzahl->setInputMask(QStringLiteral("0000"));
  eAnzahl->setText(QStringLiteral("1"));
  lAnzahl->setBuddy(eAnzahl);
  grid->addWidget(lAnzahl, 2, 0);
  grid->addWidget(eAnzahl, 2, 1);

  lMusteraufwand = new QLabel(tr("Musteraufwand (Std:Min:Sec)"), Client());
  eMusteraufwand = new QLineEdit(Client());
  eMusteraufwand->setObjectName(QStringLiteral("eMusteraufwand"));
  eMusteraufwand->setInputMask(QStringLiteral("99:99:99"));
  lMusteraufwand->setBuddy(eMusteraufwand);
  grid->addWidget(lMusteraufwand, 3, 0);
  grid->addWidget(eMusteraufwand, 3, 1);

  lTotalaufwand = new QLabel(tr("Totalaufwand"), Client());
  eTotalaufwand = new QLineEdit(Client());
  eTotalaufwand->setObjectName(QStringLiteral("eTotalaufwand"));
  eTotalaufwand->setInputMask(QStringLiteral("0000"));
  eTotalaufwand->setText(QStringLiteral("1"));
  lTotalaufwand->setBuddy(eTotalaufwand);
  grid->addWidget(lTotalaufwand, 4, 0);
  grid->addWidget(eTotalaufwand, 4, 1);
}
