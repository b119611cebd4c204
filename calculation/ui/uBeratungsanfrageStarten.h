#pragma once
// The dialog "Beratungsanfrage starten": a choice of request, the settings
// a request carries ("Einstellung", "Wert") and "Senden".
//
//   TDlgBeratungsanfrageStarten Dlg(Window);
//   Dlg.Execute();
//
// What a request collects and where it would go is not defined, so the
// list stays empty and "Senden" stays disabled: a button that did nothing
// would look like a request that was sent.
#include "framework/ui/ubfwDialog.h"
#include "platform/data/dataMemTable.h"

class QComboBox;
class QLabel;
class QTableView;
class TDataSetItemModel;

class TDlgBeratungsanfrageStarten : public TbfwDialog
{
  Q_OBJECT
public:
  explicit TDlgBeratungsanfrageStarten(QWidget *AParent = nullptr);
  ~TDlgBeratungsanfrageStarten() override;

  // Shows the dialog modally; the result is not used.
  void Execute();

  QComboBox *coAnfrage;
  QLabel *laHinweis;
  QTableView *gridSettings;
  QPushButton *btnAbbrechen;
  QPushButton *btnSenden;
  TMemTable &qSettings() { return FSettings; }

private:
  TMemTable FSettings;
  TDataSetItemModel *FModel = nullptr;
};
