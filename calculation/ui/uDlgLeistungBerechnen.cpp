/*
 * Builds the "Leistung" dialog in a two-column grid: a guideline performance, or an effort
 * measured in a 20 m² sample room with an optional count, a sample time and a total. The caller
 * reads the controls after Execute. Anzahl turns the count box into a whole number of at least 1.
 */
#include "uDlgLeistungBerechnen.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxNumberEdit.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// A count of up to four digits, judged as every number box judges a text
// when it is left.
QLineEdit *CountEdit(QWidget *AParent, const char *AName)
{
  auto *E = new QLineEdit(AParent);
  E->setObjectName(QString::fromLatin1(AName));
  auto *V = new TbcxNumberValidator(E);
  V->SetWholeNumbers(true);
  V->SetRange(0, 9999);
  E->setValidator(V);
  // Starting at "1" matches the fallback of Anzahl, so an untouched box counts once.
  E->setText(QStringLiteral("1"));
  V->JudgeOnLeaving(E);
  return E;
}

} // namespace

TDlgLeistungBerechnen::TDlgLeistungBerechnen(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("DlgLeistungBerechnen"));
  setWindowTitle(tr("Leistung"));
  SetHelpContext(hcLeistung);
  auto *grid = new QGridLayout(Client());

  rbRichtleistung = new QRadioButton(tr("Richtleistung"), Client());
  rbRichtleistung->setObjectName(QStringLiteral("rbRichtleistung"));
  // The guideline choice starts checked; both radio buttons share the client as parent and so
  // exclude each other.
  rbRichtleistung->setChecked(true);
  eRichtleistung = new TbcxNumberSpinBox(Client());
  eRichtleistung->setObjectName(QStringLiteral("eRichtleistung"));
  eRichtleistung->setDecimals(2);
  eRichtleistung->setRange(0, 999999);
  grid->addWidget(rbRichtleistung, 0, 0);
  grid->addWidget(eRichtleistung, 0, 1);

  rbMusteraufwand = new QRadioButton(tr("Aufwand in einem Musterraum von 20m²"), Client());
  rbMusteraufwand->setObjectName(QStringLiteral("rbMusteraufwand"));
  // The sample-room choice spans both columns, as it has no editor of its own.
  grid->addWidget(rbMusteraufwand, 1, 0, 1, 2);

  lAnzahl = new QLabel(tr("Anzahl (optional)"), Client());
  eAnzahl = CountEdit(Client(), "eAnzahl");
  lAnzahl->setBuddy(eAnzahl);
  grid->addWidget(lAnzahl, 2, 0);
  grid->addWidget(eAnzahl, 2, 1);

  lMusteraufwand = new QLabel(tr("Musteraufwand (Std:Min:Sec)"), Client());
  eMusteraufwand = new QLineEdit(Client());
  eMusteraufwand->setObjectName(QStringLiteral("eMusteraufwand"));
  // Each part of the mask takes two digits, for example 00:12:30 for twelve and a half minutes.
  eMusteraufwand->setInputMask(QStringLiteral("99:99:99"));
  lMusteraufwand->setBuddy(eMusteraufwand);
  grid->addWidget(lMusteraufwand, 3, 0);
  grid->addWidget(eMusteraufwand, 3, 1);

  lTotalaufwand = new QLabel(tr("Totalaufwand"), Client());
  eTotalaufwand = CountEdit(Client(), "eTotalaufwand");
  lTotalaufwand->setBuddy(eTotalaufwand);
  grid->addWidget(lTotalaufwand, 4, 0);
  grid->addWidget(eTotalaufwand, 4, 1);
}

int TDlgLeistungBerechnen::Anzahl() const
{
  double Value = 0;
  const auto *V = qobject_cast<const TbcxNumberValidator *>(eAnzahl->validator());
  // A missing validator or an unreadable text gives 1; a read value is truncated and raised to at
  // least 1, so "0" gives 1 and "3.7" gives 3.
  return V && V->Read(eAnzahl->text(), Value) ? qMax(1, int(Value)) : 1;
}
