/*
 * Builds the dialog that imports data from another object's calculation into the open one;
 * TImportDataObjekt FLogic does the import. The constructor sets up a database spinner over
 * TImportDataObjekt::SpinnerTable, keyed by ObjektVertragID. It shows, searches and mirrors into
 * the info control the contract number, address and place. Prepare must run before the dialog is
 * shown: it stores the destination, filters and reloads the spinner, and rebuilds the checkable
 * list from the preselected values. OK stays disabled while the spinner has no ID. btnOKClick
 * collects the checked items and closes only when FLogic.Confirm accepts them.
 */
#include "database/ui/uImportDataObjekt.h"

#include "database/ui/uBCSpinner.h"
#include "framework/ubfwHelpContexts.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TDlgImportDataObjekt::TDlgImportDataObjekt(TbfwDataModule &AData, QWidget *AParent)
    : TbfwDialogOKCancel(AParent), FLogic(AData)
{
  setObjectName(QStringLiteral("DlgImportDataObjekt"));
  setWindowTitle(tr("Daten aus anderem Objekt importieren"));
  SetHelpContext(hcDatenAusObjekt);
  auto *Layout = new QVBoxLayout(Client());
  laObjekt = new QLabel(QStringLiteral("&") + tr("Objekt") + QLatin1Char(':'), Client());
  laObjekt->setObjectName(QStringLiteral("laObjekt"));
  spObjekt = new TBCSpinner(Client());
  spObjekt->setObjectName(QStringLiteral("spObjekt"));
  laObjekt->setBuddy(spObjekt);
  spiObjekt = new TBCSpinnerInfo(Client());
  spiObjekt->setObjectName(QStringLiteral("spiObjekt"));
  laData = new QLabel(QStringLiteral("&") + tr("Daten") + QLatin1Char(':'), Client());
  laData->setObjectName(QStringLiteral("laData"));
  clbData = new QListWidget(Client());
  clbData->setObjectName(QStringLiteral("clbData"));
  laData->setBuddy(clbData);
  for (QWidget *W : {static_cast<QWidget *>(laObjekt), static_cast<QWidget *>(spObjekt),
                     static_cast<QWidget *>(spiObjekt), static_cast<QWidget *>(laData),
                     static_cast<QWidget *>(clbData)})
    Layout->addWidget(W);

  spObjekt->SetSpinType(stDB);
  // Prepare completes these options for each destination: it sets the Where filter and then calls
  // Loaded.
  TSpinDBProps &Db = spObjekt->DatabaseOptions();
  Db.SetDatamodule(&AData);
  Db.Table = TImportDataObjekt::SpinnerTable();
  Db.KeyField = QStringLiteral("ObjektVertragID");
  Db.ListField = QStringLiteral("ObjektVertragNr");
  // The field lists in these options are separated by spaces.
  Db.AdditionalFields = QStringLiteral("ObjektVertragNr Adresse PLZOrt");
  Db.ShowListFields = QStringLiteral("ObjektVertragNr Adresse PLZOrt");
  Db.InfoFields = QStringLiteral("Adresse PLZOrt");
  Db.FulltextSearchFields = QStringLiteral("ObjektVertragNr Adresse PLZOrt");
  spObjekt->ListOptions().Sorted = true;
  spObjekt->ListOptions().ReadOnly = true;
  spObjekt->SetAutoComplete(true);
  spObjekt->SetInfoControl(spiObjekt);
  // An empty ID means no source is chosen, so OK follows each ID change of the spinner.
  spObjekt->OnIDChange = [this](TCustomBCSpinner &S) { btnOK->setEnabled(!S.ID().isEmpty()); };
  btnOK->setEnabled(false);
}

void TDlgImportDataObjekt::Prepare(int ADestinationObjektVertragID, const TDlgImportDataObjektItems &ASelectedValues)
{
  FObjektVertragID = ADestinationObjektVertragID;
  // The target is never its own source.
  spObjekt->DatabaseOptions().Where = TImportDataObjekt::SpinnerFilter(ADestinationObjektVertragID);
  // Loaded runs after the filter is set, so the spinner works with this destination's Where.
  spObjekt->Loaded();
  clbData->clear();
  // Only the calculation scheme is offered. Its check comes from ASelectedValues, and its enum
  // value in UserRole is what btnOKClick reads back.
  auto *I = new QListWidgetItem(tr("Berechnungsschema"), clbData);
  I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
  I->setCheckState(ASelectedValues.contains(idoiBerechnungsschema) ? Qt::Checked : Qt::Unchecked);
  I->setData(Qt::UserRole, int(idoiBerechnungsschema));
  // OK follows whatever ID the spinner holds after reloading.
  btnOK->setEnabled(!spObjekt->ID().isEmpty());
}

bool TDlgImportDataObjekt::Execute(int ADestinationObjektVertragID, const TDlgImportDataObjektItems &ASelectedValues)
{
  Prepare(ADestinationObjektVertragID, ASelectedValues);
  return ShowModal() == mrOk;
}

void TDlgImportDataObjekt::btnOKClick()
{
  TDlgImportDataObjektItems Items;
  for (int i = 0; i < clbData->count(); ++i)
    if (clbData->item(i)->checkState() == Qt::Checked)
      Items.insert(TDlgImportDataObjektItem(clbData->item(i)->data(Qt::UserRole).toInt()));
  // The spinner's ID text goes through toInt, which gives 0 for text that is not a number. When
  // Confirm returns false the dialog stays open.
  if (FLogic.Confirm(spObjekt->ID().toInt(), FObjektVertragID, Items))
    TbfwDialogOKCancel::btnOKClick();
}
