#pragma once
// The contract page "Richtleistungen & Kontrollreinigung" (category
// "Objekt", shown while a quote is open): whether the guideline calculation
// and the control cleaning of the open quote are on (its processing options
// "richtleistungenberechnen-aktiv" and "kontrollreinigung-aktiv") and the
// control-cleaning factor (FaktorKR). Works on CurrentOfferteDaten().
//
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsRichtleistung>(ofoDocumentOpen, -1, 11);
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwOptionsFrame.h"

class QCheckBox;
class QGroupBox;
class QLabel;

class TfraOptionsRichtleistung : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsRichtleistung(QWidget *AOwner = nullptr);

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  int Save() override;

  QCheckBox *chkAktiv;
  QCheckBox *chkAktivKR;
  QGroupBox *lgEinstellungen;
  TbcxNumberSpinBox *eKontrollreinigungsfaktor;
  QLabel *lKontrollreinigungsfaktorInfo;

public Q_SLOTS:
  void chkAktivKRPropertiesEditValueChanged();
  void chkAktivPropertiesEditValueChanged() {}
};
