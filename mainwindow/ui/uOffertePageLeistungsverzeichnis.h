#pragma once
// The content of the page "Leistungsverzeichnis": the dispo-group tabs and
// buttons over the pivot grid of TLeistungsverzeichnis (one row per
// activity under its category, one column per cleaning group with the
// plan's code in each cell). The binding does the work; this page lays out
// and forwards.
//
//   auto *P = new TOffertePageLeistungsverzeichnis(Binding, LV, Parent);
//   Page(pgiLeistungsverzeichnis)->OnRefresh = [P] { P->Rebuild(); };
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QTabBar;
class QTableView;
class QToolButton;
class TDataSetItemModel;
class TLeistungsverzeichnis;
class TLeistungsverzeichnisBinding;

class TOffertePageLeistungsverzeichnis : public QWidget
{
  Q_OBJECT
public:
  TOffertePageLeistungsverzeichnis(TLeistungsverzeichnisBinding &ABinding, TLeistungsverzeichnis &ALV,
                                   QWidget *AParent = nullptr);
  ~TOffertePageLeistungsverzeichnis() override;

  // Rebuilds the pivot for the current tab (Shift held: every group).
  void Rebuild();
  // Tabs and buttons from the contract's group names.
  void UpdateDispoGroupTabs();

  QTabBar *tcLV;
  std::array<QToolButton *, 3> mbDispoGruppe{};
  QTableView *gvLV;
  QLabel *lEmpty;

private:
  void BuildColumns();
  // The tab change to ADispoGruppe after the save prompt; false when refused.
  bool ChangeTo(int ADispoGruppe);

  TLeistungsverzeichnisBinding &FBinding;
  TLeistungsverzeichnis &FLV;
  std::unique_ptr<TDataSetItemModel> FModel;
  bool FSyncing = false;
  int FStyleId = 0;
};
