#pragma once
// The details of the page "Kalkulation": the tabs "Notizen",
// "Berechnungsschema" (the scheme result rows), "Variablen" (the quote's
// variables with their values), "Wegleitung" and "Vorlage-Information"
// (filled by the reports through their tabs). Which tabs show, the rows and
// their styles follow the calculation commands.
//
//   auto *D = new TOfferteDetails(Session, Berechnung, Parent);
#include <QTabWidget>
#include <memory>

class QTableView;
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

private:
  void ShowResult();
  void ShowVariables();
  void ShowTabs();

  TOfferteSession &FSession;
  TOfferteBerechnung &FBerechnung;
  std::unique_ptr<TDataSetItemModel> FResultModel;
  std::unique_ptr<TDataSetItemModel> FVariableModel;
};
