#pragma once
// The content of the page "Tätigkeiten": the quote's activity categories
// and, beside them, the activities of the chosen category with their
// performance ("Leistung", typed or chosen in the dialog of the cell
// button) and the floor types they apply to ("Verwenden auf"). Both grids
// are ordered by dragging a row onto another.
//
//   auto *P = new TOffertePageTaetigkeiten(Session, LV, Parent);
//   P->SetVerwendenAufItems({"Teppich", "Parkett"});   // bits 1, 2, ...
#include <QStringList>
#include <QWidget>
#include <memory>

class QTableView;
class TDataSetItemModel;
class TLeistungsverzeichnis;
class TOfferteSession;

class TOffertePageTaetigkeiten : public QWidget
{
  Q_OBJECT
public:
  TOffertePageTaetigkeiten(TOfferteSession &ASession, TLeistungsverzeichnis &ALV, QWidget *AParent = nullptr);
  ~TOffertePageTaetigkeiten() override;

  // The categories of the open quote again, and their activities.
  void Refresh();
  // LoadActivities: the activities of the focused category.
  void LoadActivities();
  // The items of "Verwenden auf", bit 1 first.
  void SetVerwendenAufItems(const QStringList &AItems) { FVerwendenAuf = AItems; }
  const QStringList &VerwendenAufItems() const { return FVerwendenAuf; }
  // A drop of the row ADragged onto ATarget (view rows) of one of the grids.
  void DropRow(QTableView *AGrid, int ADragged, int ATarget);

  QTableView *gvTaetigkeitenKat;
  QTableView *gvTaetigkeiten;

protected:
  bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
  TOfferteSession &FSession;
  TLeistungsverzeichnis &FLV;
  std::unique_ptr<TDataSetItemModel> FKatModel;
  std::unique_ptr<TDataSetItemModel> FModel;
  QStringList FVerwendenAuf;
  int FDragRow = -1;
};
