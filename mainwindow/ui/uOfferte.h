#pragma once
// The main window of TraloCalculation: the ribbon with the tab "Start" and
// the application menu with the recent pane, the twelve pages (a page
// control with hidden tabs), the title bar of the content and the status
// bar with its progress. The window only shows: its controller
// (TOfferteController) holds state and rules; every command is a QAction
// that follows a command of the controller.
//
//   auto *W = new TChldOfferteUH;   // frees itself when closed
//   W->show();                      // the start timer opens the database
//   W->Controller().Commands().Register("mbBerechnen", ...);
//   W->Page(pgiRaumdaten)->SetContent(...);
#include "framework/ui/uBaseChild.h"
#include "mainwindow/uOfferteServices.h"
#include "mainwindow/uOfferteState.h"

#include <QElapsedTimer>
#include <QHash>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolButton;
class TbfwAcceleratorManager;
class TOfferteController;
class TOfferteBerechnung;
class TOfferteDetails;
class TOfferteSession;
class TOffertePage;
class TOffertePageAllgemein;
class TOffertePageLeistungsverzeichnis;
class TOffertePageReinigungsgruppen;
class TOffertePageTaetigkeiten;
class TOffertePageBodenbelag;
class TOffertePageDispositionsplan;
class TOffertePageRessourcen;
class TOffertePageRaumbuch;
class TLeistungsverzeichnis;
class TLeistungsverzeichnisBinding;
class TRaumbuch;
class TCalcDataAccess;
class TOfferteWindowUserInterface;
class TOfferteEintrag;
class TOffertePageListe;
class QSplitter;
class QTextBrowser;
class TOfferteReports;
class TOfferteWindowReportRunner;
class TOffertePageDokumente;
class TTraloApplicationClient;

class TChldOfferteUH : public TBaseChild
{
  Q_OBJECT

public:
  explicit TChldOfferteUH(QWidget *AParent = nullptr);
  ~TChldOfferteUH() override;

  TOfferteController &Controller() const { return *FController; }
  // The open quote (one session for the window's lifetime).
  TOfferteSession &Session() const { return *FSession; }
  void LoadRecord() override;
  bool SaveRecord() override;
  // "Raumdaten importieren": the wizard on the open quote, then the save;
  // with the focus in the scheme-result grid, the scheme import instead.
  void mbRaumdatenImportierenClick();
  // The window's application-server client (application id 11).
  TTraloApplicationClient *AppClient() const { return FAppClient; }
  TOffertePage *Page(int APageIndex) const;
  // The action of a controller command; null for an unknown name.
  QAction *Action(const QString &ACommand) const { return FActions.value(ACommand); }
  TOffertePageAllgemein *PageAllgemein() const { return FPageAllgemein; }
  TOffertePageLeistungsverzeichnis *PageLeistungsverzeichnis() const { return FPageLV; }
  TOffertePageReinigungsgruppen *PageReinigungsgruppen() const { return FPageRG; }
  TOfferteBerechnung &Berechnung() const { return *FBerechnung; }
  // The details of the page "Kalkulation" and the list of its pages.
  TOfferteDetails *pagesDetails = nullptr;
  QListWidget *lvDetails = nullptr;
  TOffertePageTaetigkeiten *PageTaetigkeiten() const { return FPageTaetigkeiten; }
  TOffertePageRaumbuch *PageRaumbuch() const { return FPageRaumbuch; }
  TOffertePageBodenbelag *PageBodenbelag() const { return FPageBodenbelag; }
  TOffertePageDispositionsplan *PageDispositionsplan() const { return FPageDispo; }
  TOffertePageRessourcen *PageRessourcen() const { return FPageRessourcen; }
  TLeistungsverzeichnis &Leistungsverzeichnis() const { return *FLV; }
  // The entry commands, the quote and customer lists and the other commands.
  TOfferteEintrag &Eintrag() const { return *FEintrag; }
  TOffertePageListe *PageKalkulationen() const { return FPageKalkulationen; }
  TOffertePageListe *PageKunden() const { return FPageKunden; }
  // Reports and documents, the window's side of them and the page "Dokumente".
  TOfferteReports &Reports() const { return *FReports; }
  TOfferteWindowReportRunner *ReportRunner() const { return FReportRunner; }
  TOffertePageDokumente *PageDokumente() const { return FPageDokumente; }
  // Version check, updater and the application resource database.
  TOfferteFrameworkServices &FrameworkServices() { return FFrameworkServices; }
  // "Daten aus Vorlage übernehmen" and "Daten aus anderem Objekt
  // importieren" on the open quote: its changes are saved first, and it is
  // loaded again after the dialog closed with OK. True on OK.
  bool DatenAusVorlageUebernehmen();
  bool DatenAusAnderemObjektImportieren();

Q_SIGNALS:
  // The start timer has opened or created the database (or failed to) and
  // shown the quick help.
  void Started();

public:
  TRibbonTab *rbMainStart;
  QStackedWidget *pcMain;
  QLabel *laCalcTitle = nullptr;
  QLabel *laCalcTitleImage; // the image of the page shown
  QLabel *laCalcTitleRegister;
  QLabel *mbCalcTitle2;
  QToolButton *btnCalcClose;
  QLabel *nbgContent;
  QLabel *StatusText;       // panel 0
  QProgressBar *pbMain;     // panel 1
  QLabel *StatusConnection; // panel 2
  QComboBox *mbFilter;
  QMenu *popAnsicht;
  QMenu *rbgView;
  QMenu *mbSkinMenu;
  // The entry commands as the grids' context menu.
  QMenu *popEintrag = nullptr;
  // The quick help beside the pages.
  QSplitter *spQuickhelp = nullptr;
  QWidget *nbRight = nullptr;
  QTextBrowser *rvQuickhelp = nullptr;
  QTimer *tmStart;
  QTimer *tmUpdateCheck;

  void LookAndFeelChanged() override;

protected:
  // The bar manager's toolbar popup stays empty.
  QMenu *createPopupMenu() override { return nullptr; }
  void showEvent(QShowEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void CreateActions();
  void CreateRibbon();
  void CreateApplicationMenu();
  void CreateContent();
  void CreateStatusBar();
  void InstallReports();
  QAction *Act(const char *AName) const;
  void SyncAction(const QString &AName);
  void SyncAllActions();
  void ShowTitle();
  // The help context of the page shown, or of the preview over it.
  void ShowHelpContext();
  void ShowProgress();
  void ShowRecentMenu();
  void ShowGallery();
  void FillSkinMenu();
  void tmStartTimer();
  void tmUpdateCheckTimer();
  void CreateEintrag();
  void ShowQuickHelpPane(bool AVisible);
  // The contact-person combo for the customer ACustomer (Null: none).
  void ShowContactCombo(const QVariant &ACustomer);

  std::unique_ptr<TOfferteWindowUserInterface> FUserInterface;
  TOfferteFrameworkServices FFrameworkServices;
  TOfferteController *FController;
  TOfferteSession *FSession;
  TTraloApplicationClient *FAppClient;
  std::unique_ptr<TbfwAcceleratorManager> FAccelerators;
  QHash<QString, QAction *> FActions;
  QMultiHash<QAction *, QToolButton *> FButtons;
  QList<TOffertePage *> FPages;
  TOffertePageAllgemein *FPageAllgemein = nullptr;
  // The service list: the calculators' data access on the window's
  // database, the pivot and its binding to the session.
  std::unique_ptr<TCalcDataAccess> FCalcAccess;
  std::unique_ptr<TLeistungsverzeichnis> FLV;
  std::unique_ptr<TLeistungsverzeichnisBinding> FLVBinding;
  // The room book on the session's table: its save walk and calculation.
  std::unique_ptr<TRaumbuch> FRaumbuch;
  // "Berechnen" and the displays that follow the calculation.
  std::unique_ptr<TOfferteBerechnung> FBerechnung;
  TOffertePageLeistungsverzeichnis *FPageLV = nullptr;
  TOffertePageReinigungsgruppen *FPageRG = nullptr;
  TOffertePageTaetigkeiten *FPageTaetigkeiten = nullptr;
  TOffertePageRaumbuch *FPageRaumbuch = nullptr;
  TOffertePageBodenbelag *FPageBodenbelag = nullptr;
  TOffertePageDispositionsplan *FPageDispo = nullptr;
  TOffertePageRessourcen *FPageRessourcen = nullptr;
  std::unique_ptr<TOfferteEintrag> FEintrag;
  TOffertePageListe *FPageKalkulationen = nullptr;
  TOffertePageListe *FPageKunden = nullptr;
  bool FInternalContact = false;
  std::unique_ptr<TOfferteReports> FReports;
  TOfferteWindowReportRunner *FReportRunner = nullptr;
  TOffertePageDokumente *FPageDokumente = nullptr;
  TRibbonGroup *FFilterGroup = nullptr;
  bool FShown = false;
  // The progress last painted and when: steps that only move the bar are
  // painted at most ten times a second, the last one by tmProgress.
  QString FProgressText;
  int FProgressMax = -1;
  bool FProgressBar = false;
  QElapsedTimer FProgressPainted;
  QTimer *tmProgress = nullptr;
};
