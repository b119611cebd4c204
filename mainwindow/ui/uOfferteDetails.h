#pragma once
// The details of the page "Kalkulation": the pages "Notizen",
// "Berechnungsschema" (the scheme result rows), "Variablen" (the quote's
// variables with their values), "Wegleitung" and "Vorlage-Information"
// (filled by the reports through their tabs). Which pages show, the rows
// and their styles follow the calculation commands. The page control's own
// tabs are hidden: a list beside it (lvDetails) names the pages shown, with
// their images, and choosing an entry shows its page.
//
//   auto *D = new TOfferteDetails(Session, Berechnung, Parent);
//   D->SetListView(lvDetails);
#include <QTabWidget>
#include <memory>

class QListWidget;
class QTableView;
class TbfwListViewTabHeader;
class TDataSetItemModel;
class TOfferteBerechnung;
class TOfferteSession;

class TOfferteDetails : public QTabWidget
{
  Q_OBJECT
public:
  TOfferteDetails(TOfferteSession &ASession, TOfferteBerechnung &ABerechnung, QWidget *AParent = nullptr);
  ~TOfferteDetails() override;

  QWidget *tabNotizen;
  QWidget *tabBerechnungsschema;
  QWidget *tabVariablen;
  QWidget *tabWegleitung;
  QWidget *tabVorlageInformation;
  QTableView *gridBerechnungResultView;
  QTableView *gridVariableView;

  // The list that serves as the pages' header; not owned.
  void SetListView(QListWidget *AListView);
  // Rebuilds the list after pages were shown or hidden.
  void UpdateTabList();

private:
  void ShowResult();
  void ShowVariables();
  void ShowTabs();

  TOfferteSession &FSession;
  TOfferteBerechnung &FBerechnung;
  TbfwListViewTabHeader *FHeader;
  std::unique_ptr<TDataSetItemModel> FResultModel;
  std::unique_ptr<TDataSetItemModel> FVariableModel;
};
