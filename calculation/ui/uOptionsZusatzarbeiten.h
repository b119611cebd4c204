#pragma once
// The contract page "Raumbuch" (category "Objekt", shown while a quote is
// open): the contract's additional-work types on two tabs ("Raumeigenschaft",
// "Raumzusatz") with the commands "Neue Definition...", "Bearbeiten" and
// "Löschen...", the names of the five room-book groupings and their entries,
// the floor-type names, the dispo-group names and the operating weeks.
// Works on CurrentOfferteDaten(); the types are edited in a copy that Save
// writes back in one transaction.
//
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsZusatzarbeiten>(ofoDocumentOpen, -1, 10);
#include "calculation/uRaumbuchGruppierung.h"
#include "calculation/uRaumbuchOptionen.h"
#include "framework/ui/ubfwOptionsFrame.h"
#include "platform/rtl/rtlClasses.h"

#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableView;
class QToolButton;
class TBCSyncDataset;
class TDataSet;
class TDataSetItemModel;
class TbcxButtonEdit;

class TfraOptionsZusatzarbeiten : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsZusatzarbeiten(QWidget *AOwner = nullptr);
  ~TfraOptionsZusatzarbeiten() override;

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  // Also when writing the types fails, the groupings and the contract's
  // fields are stored; the page then returns 1 and keeps the user's edits.
  int Save() override;

  static constexpr int BelagMax = 5;
  static constexpr int DispoMax = 3;

  QGroupBox *gbRaum;
  QTabBar *pages;
  QTableView *gridZA;
  QAction *mbNeu;
  QAction *mbBearbeiten;
  QAction *mbLoeschen;
  QGroupBox *gbGruppierung;
  TbcxButtonEdit *eGruppierung[kRaumbuchGruppierungCount];
  QLabel *lGruppierung[kRaumbuchGruppierungCount];
  QGroupBox *gbBelag;
  TbcxButtonEdit *ebt[BelagMax];
  QLabel *lbt[BelagMax];
  QGroupBox *gbDisposition;
  TbcxButtonEdit *edg[DispoMax];
  QLabel *ldg[DispoMax];
  QGroupBox *gbBetriebswochen;
  QCheckBox *chkBetriebswochen;
  QLineEdit *eBetriebswochen;

  // The page's copy of the types, and the option's five lines.
  TBCSyncDataset *Zusatzarbeiten() const { return FZusatzarbeiten.get(); }
  const TStringList &Groups() const { return FGroups; }
  int BelagCount() const { return FBelag.Count(); }
  int DispoCount() const { return FDispo.Count(); }

public Q_SLOTS:
  void mbEinfuegenClick(QAction *ASender);
  void pagesChange();
  void HandleGruppierungButtonClick(int ANumber);
  void HandleBodenbelagButtonClick(int AField, int AButton);
  void HandleDispoGruppeButtonClick(int AField, int AButton);
  void chkBetriebswochenClick();

private:
  void ShowReihe(TbcxButtonEdit *const *AEdits, QLabel *const *ALabels, const TFeldReihe &AReihe);
  // The grid's selected row becomes the copy's current row.
  void GotoSelected();

  TStringList FGroups;
  TFeldReihe FBelag{BelagMax, 0};
  TFeldReihe FDispo{DispoMax, 0};
  TDataSet *FDataset = nullptr;
  std::unique_ptr<TBCSyncDataset> FZusatzarbeiten;
  std::unique_ptr<TDataSetItemModel> FModel;
};
