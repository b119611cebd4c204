/*
 * Builds the dialog that copies chosen parts of a template calculation into the open one, leaving
 * the work to the logic object FLogic. The constructor fills a checkable list from
 * TDatenUebernehmen::Items(). Prepare loads the templates for a contract into the combo box.
 * btnOKClick gathers the checked values and hands them to FLogic. OK is enabled by
 * FLogic.CanTakeOver for the current combo index and is rechecked whenever that index changes.
 */
#include "database/ui/uDatenUebernehmen.h"

#include "framework/ubfwHelpContexts.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TDlgDatenUebernehmen::TDlgDatenUebernehmen(TbfwDataModule &AData, QWidget *AParent)
    : TbfwDialogOKCancel(AParent), FLogic(AData)
{
  setObjectName(QStringLiteral("DlgDatenUebernehmen"));
  setWindowTitle(tr("Daten aus Vorlage übernehmen"));
  SetHelpContext(hcDatenAusVorlage);
  auto *Layout = new QVBoxLayout(Client());
  laVorlage = new QLabel(QStringLiteral("&") + tr("Vorlage") + QLatin1Char(':'), Client());
  laVorlage->setObjectName(QStringLiteral("laVorlage"));
  coVorlage = new QComboBox(Client());
  coVorlage->setObjectName(QStringLiteral("coVorlage"));
  laVorlage->setBuddy(coVorlage);
  laDaten = new QLabel(QStringLiteral("&") + tr("Daten") + QLatin1Char(':'), Client());
  laDaten->setObjectName(QStringLiteral("laDaten"));
  chkDaten = new QListWidget(Client());
  chkDaten->setObjectName(QStringLiteral("chkDaten"));
  laDaten->setBuddy(chkDaten);
  // Each item's text is translated at run time and its enum value is kept in UserRole, so
  // btnOKClick reads the value, not the row position. Every item starts unchecked.
  for (const auto &[Text, Item] : TDatenUebernehmen::Items()) {
    auto *I = new QListWidgetItem(tr(qPrintable(Text)), chkDaten);
    I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
    I->setCheckState(Qt::Unchecked);
    I->setData(Qt::UserRole, int(Item));
  }
  for (QWidget *W : {static_cast<QWidget *>(laVorlage), static_cast<QWidget *>(coVorlage),
                     static_cast<QWidget *>(laDaten), static_cast<QWidget *>(chkDaten)})
    Layout->addWidget(W);
  btnOK->setText(tr("Übernehmen"));
  connect(coVorlage, &QComboBox::currentIndexChanged, this,
          [this](int AIndex) { btnOK->setEnabled(FLogic.CanTakeOver(AIndex)); });
}

void TDlgDatenUebernehmen::Prepare(int AObjektVertragID, bool AAll)
{
  FLogic.Load(AObjektVertragID, AAll);
  coVorlage->clear();
  for (const auto &T : FLogic.Templates())
    coVorlage->addItem(T.Text, T.Value);
  coVorlage->setCurrentIndex(0);
  // OK is set directly, because setCurrentIndex(0) sends no change signal when the index already
  // is 0. With an empty list, CanTakeOver decides for index 0.
  btnOK->setEnabled(FLogic.CanTakeOver(0));
}

bool TDlgDatenUebernehmen::Execute(int AObjektVertragID)
{
  // Shift is read once, as the dialog opens.
  Prepare(AObjektVertragID, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
  return ShowModal() == mrOk;
}

void TDlgDatenUebernehmen::btnOKClick()
{
  TCopyCalculationDataItems Items;
  for (int i = 0; i < chkDaten->count(); ++i)
    if (chkDaten->item(i)->checkState() == Qt::Checked)
      Items.insert(TCopyCalculationDataItem(chkDaten->item(i)->data(Qt::UserRole).toInt()));
  // When TakeOver returns false the dialog stays open. The base click, which closes with OK, runs
  // only on success.
  if (FLogic.TakeOver(coVorlage->currentIndex(), Items))
    TbfwDialogOKCancel::btnOKClick();
}
