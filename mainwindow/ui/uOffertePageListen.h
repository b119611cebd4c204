#pragma once
// The pages "Objekte" (the quote list, grid gridKalkulationenView) and
// "Kunden" (the customer list, grid gridKundenView): a search box that
// keeps the rows holding its text (its button empties it) above a grid over
// the list of TOfferteEintrag. The grid's focused row is the list's current
// record; a double click opens the quote or the customer.
//
//   auto *P = new TOffertePageListe(Eintrag, pgiKalkulationen);
//   Window->Page(pgiKalkulationen)->SetContent(P);
#include <QWidget>
#include <memory>

class QLineEdit;
class QAbstractProxyModel;
class QTableView;
class TDataSetItemModel;
class TGridColumnProxy;
class TOfferteEintrag;

class TOffertePageListe : public QWidget
{
  Q_OBJECT
public:
  // APage: pgiKalkulationen or pgiKunden.
  TOffertePageListe(TOfferteEintrag &AEintrag, int APage, QWidget *AParent = nullptr);
  ~TOffertePageListe() override;

  int Page() const { return FPage; }
  // Follows the list after it was loaded or freed: row 0 focused.
  void Reload();
  // The search box's button: empties it.
  void bcxButtonEdit1PropertiesButtonClick();
  // The rows the grid shows (after the search).
  int VisibleRows() const;

  QLineEdit *bcxButtonEdit1;
  QTableView *Grid;

private:
  void FollowView();
  void ApplySearch();

  TOfferteEintrag &FEintrag;
  int FPage;
  std::unique_ptr<TDataSetItemModel> FModel;
  TGridColumnProxy *FColumns;
  QAbstractProxyModel *FLook;
};
