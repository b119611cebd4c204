#pragma once
// What the dialog "Daten aus anderem Objekt importieren" does without its
// window: the calculation schemes of another calculation replace the open
// one's standard scheme, all in one transaction; the results of the replaced
// positions go with it and the figures are marked out of date.
//
//   TImportDataObjekt Logic(Data);
//   if (Logic.Confirm(Chosen, OpenContract, {idoiBerechnungsschema})) accept();
#include <QSet>
#include <QString>

class TbfwDataModule;

enum TDlgImportDataObjektItem { idoiBerechnungsschema };
using TDlgImportDataObjektItems = QSet<TDlgImportDataObjektItem>;

class TImportDataObjekt
{
public:
  explicit TImportDataObjekt(TbfwDataModule &AData) : FData(AData) {}

  // The calculations the spinner offers: every one but the target (which
  // would otherwise delete its own standard scheme for good).
  static QString SpinnerTable();
  static QString SpinnerFilter(int ADestinationObjektVertragID);

  // 0 done; -1 refused (no source, the target itself); -3 failed, nothing
  // changed (LastError names both quotes, then the reason).
  int Import(int ASourceObjektVertragID, int ADestinationVertragID, const TDlgImportDataObjektItems &AData);

  // The OK handler: confirmation, then the checked items (none: a notice),
  // then the import; a failure is reported. True when the dialog closes.
  bool Confirm(int ASourceObjektVertragID, int ADestinationVertragID, const TDlgImportDataObjektItems &AChecked);

  QString LastError;

private:
  TbfwDataModule &FData;
};
