/*
 * Builds the contract page for the open quote's guideline calculation and control cleaning. It has
 * two checkboxes mirrored to the contract's processing options and a spin box tied to the contract
 * field FaktorKR. Load and Save each fetch the quote afresh through CurrentOfferteDaten, so the
 * page keeps no data of its own between them. Save sets both options and the factor, then stores
 * through the contract BL; an exception is shown and turned into 1 so the caller can keep the
 * dialog open. The settings group is visible only while the control-cleaning box is checked.
 */
#include "calculation/ui/uOptionsRichtleistung.h"

#include "calculation/uOfferteDaten.h"
#include "database/uObjektVertragBL.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "platform/data/dataSet.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Option keys; "1" means on and Save writes an empty string for off, so any other stored value
// reads as off.
const QString kRichtleistungAktiv = QStringLiteral("richtleistungenberechnen-aktiv");
const QString kKontrollreinigungAktiv = QStringLiteral("kontrollreinigung-aktiv");

} // namespace

TfraOptionsRichtleistung::TfraOptionsRichtleistung(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsRichtleistung"));
  auto *Layout = new QVBoxLayout(this);
  auto *gbOptionen = new QGroupBox(tr("Optionen"), this);
  gbOptionen->setObjectName(QStringLiteral("lgOptionen"));
  auto *OptionsLayout = new QVBoxLayout(gbOptionen);
  chkAktiv = new QCheckBox(tr("Berechnung der Richtleistungen aktivieren"), gbOptionen);
  chkAktiv->setObjectName(QStringLiteral("chkAktiv"));
  chkAktivKR = new QCheckBox(tr("Kontrollreinigungen aktivieren"), gbOptionen);
  chkAktivKR->setObjectName(QStringLiteral("chkAktivKR"));
  OptionsLayout->addWidget(chkAktiv);
  OptionsLayout->addWidget(chkAktivKR);
  Layout->addWidget(gbOptionen);

  lgEinstellungen = new QGroupBox(tr("Einstellungen"), this);
  lgEinstellungen->setObjectName(QStringLiteral("lgEinstellungen"));
  auto *Form = new QFormLayout(lgEinstellungen);
  eKontrollreinigungsfaktor = new TbcxNumberSpinBox(lgEinstellungen);
  eKontrollreinigungsfaktor->setObjectName(QStringLiteral("eKontrollreinigungsfaktor"));
  // Shown as 0.0"%": one decimal and the sign behind.
  eKontrollreinigungsfaktor->setLocale(QLocale::c());
  eKontrollreinigungsfaktor->setDecimals(1);
  eKontrollreinigungsfaktor->setRange(0, 100000);
  eKontrollreinigungsfaktor->setSuffix(QStringLiteral("%"));
  auto *Caption = new QLabel(tr("Kontrollreinigungsfaktor"), lgEinstellungen);
  Caption->setBuddy(eKontrollreinigungsfaktor);
  Form->addRow(Caption, eKontrollreinigungsfaktor);
  lKontrollreinigungsfaktorInfo = new QLabel(lgEinstellungen);
  lKontrollreinigungsfaktorInfo->setObjectName(QStringLiteral("lKontrollreinigungsfaktorInfo"));
  lKontrollreinigungsfaktorInfo->setWordWrap(true);
  Form->addRow(lKontrollreinigungsfaktorInfo);
  Layout->addWidget(lgEinstellungen);
  Layout->addStretch();

  // Only the control-cleaning box affects the layout; the slot connected to chkAktiv has an empty
  // body.
  connect(chkAktivKR, &QCheckBox::toggled, this, &TfraOptionsRichtleistung::chkAktivKRPropertiesEditValueChanged);
  connect(chkAktiv, &QCheckBox::toggled, this, &TfraOptionsRichtleistung::chkAktivPropertiesEditValueChanged);
}

void TfraOptionsRichtleistung::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryObjekt();
  AInfo.Name = tr("Richtleistungen") + QStringLiteral(" & ") + tr("Kontrollreinigung");
  AInfo.HelpContext = hcOptionenRichtleistungen;
}

void TfraOptionsRichtleistung::Load()
{
  TbfwOptionsFrame::Load();
  lKontrollreinigungsfaktorInfo->setText(
      tr("Der Kontrollreinigungsfaktor legt fest, mit welchem Faktor die Kontrollreinigung gegenüber der normalen "
         "Reinigung gewichtet wird. Ein Faktor von 50% bedeutet, dass die Kontrollreinigung nur die Hälfte der Zeit "
         "benötigt."));
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  TBLObjektVertrag *BL = Offerte ? Offerte->ObjektVertragBL() : nullptr;
  // Checked only when an open quote has a contract BL and the stored option is exactly "1";
  // without a quote both boxes end unchecked.
  chkAktiv->setChecked(BL && BL->GetBearbeitungsoption(kRichtleistungAktiv) == QLatin1String("1"));
  chkAktivKR->setChecked(BL && BL->GetBearbeitungsoption(kKontrollreinigungAktiv) == QLatin1String("1"));
  // Called directly because setChecked emits toggled only on a change, so a box that already held
  // the loaded state would leave the group's visibility stale.
  chkAktivKRPropertiesEditValueChanged();
  const TDataSet *Vertrag = Offerte ? Offerte->ObjektVertrag() : nullptr;
  // The factor is read only from an active contract dataset that has the field; in every other
  // case the box shows 0.
  const TField *Faktor = Vertrag && Vertrag->Active() ? Vertrag->FindField(QStringLiteral("FaktorKR")) : nullptr;
  eKontrollreinigungsfaktor->setValue(Faktor ? Faktor->AsFloat() : 0.0);
}

int TfraOptionsRichtleistung::Save()
{
  const int Result = TbfwOptionsFrame::Save();
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  TBLObjektVertrag *BL = Offerte ? Offerte->ObjektVertragBL() : nullptr;
  TDataSet *Vertrag = Offerte ? Offerte->ObjektVertrag() : nullptr;
  // Without a quote, a BL or an active contract nothing is written and the base class result is
  // returned unchanged.
  if (!BL || !Vertrag || !Vertrag->Active())
    return Result;
  try {
    BL->SetBearbeitungsoption(kRichtleistungAktiv, chkAktiv->isChecked() ? QStringLiteral("1") : QString());
    BL->SetBearbeitungsoption(kKontrollreinigungAktiv, chkAktivKR->isChecked() ? QStringLiteral("1") : QString());
    if (TField *Faktor = Vertrag->FindField(QStringLiteral("FaktorKR"))) {
      // A factor never set stays unset while the page shows it as 0.
      if (!(Faktor->IsNull() && eKontrollreinigungsfaktor->value() == 0.0)) {
        // Edit is entered only from browse; a dataset already in edit or insert keeps that state
        // and the value is set within it.
        if (Vertrag->State() == dsBrowse)
          Vertrag->Edit();
        Faktor->SetAsFloat(eKontrollreinigungsfaktor->value());
      }
    }
    // One store call after both options and the factor are set; an exception from any step above
    // also lands in the catch below.
    BL->Save();
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
    // 1 reports the failure to the caller after the user has already seen the message.
    return 1;
  }
  return Result;
}

void TfraOptionsRichtleistung::chkAktivKRPropertiesEditValueChanged()
{
  lgEinstellungen->setVisible(chkAktivKR->isChecked());
}
