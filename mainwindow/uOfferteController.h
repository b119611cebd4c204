#pragma once
// The logic of the main window TChldOfferteUH, without a widget: its state
// (TOpenState, the open quote's keys, the page shown, the unsaved parts),
// opening, creating and closing databases by URI, the password check, the
// own-firm row, the recent-connections list, the start, the version check,
// and what the window shows: title, command enabling, views, gallery and
// progress. The window forwards its events and timers here and follows the
// signals; tests drive it alone with a scripted TOfferteUserInterface and
// TbfwRecordingMessageHandler.
//
//   TOfferteController C(&UserInterface);
//   C.FormCreate();
//   C.StartTimer();                       // opens or creates the database
//   C.OpenDatabase("file:///home/u/a.qldb");   // 0, -1, -2, -3, 1, 2, -4
//   C.Commands().Click("mbDatenbankSchliessen");
//   QObject::connect(&C, &TOfferteController::TitleChanged, ...);
//
// Other units plug in through QuoteHooks, Queries and Services
// (uOfferteHooks.h), handlers of Commands(), the entry actions of a page
// (SetPageEntryAction) and the events AfterOpenDatabase, DatabaseClosing and
// PageRefresh, which several listeners may follow.
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwProgress.h"
#include "mainwindow/uOfferteCommands.h"
#include "mainwindow/uOfferteHooks.h"
#include "mainwindow/uOfferteRules.h"
#include "mainwindow/uOfferteState.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class TbfwDataModule;
class TbfwOptionsValuesDB;
class TMemTable;
class TObjektProgrammCalculator;
class TStringList;

// One entry of the recent pane of the application menu.
struct TOfferteRecentEntry
{
  QString Caption; // file name without folder and extension, or the server database's document
  QString Text;    // the full path, or the full URI
  int ImageIndex = 0; // 0 file, 182 server
  int Data = 0;       // index in the recent list
};

// The view gallery "Alle Ansichten".
struct TOfferteGalleryItem
{
  QString Command; // the view command the item stands for
  bool Selected = false;
  bool Enabled = false;
};

struct TOfferteGalleryGroup
{
  QString Caption;
  bool Visible = true;
  QList<TOfferteGalleryItem> Items;
};

// The status bar's progress display.
struct TOfferteProgress
{
  QString Text;        // panel 0
  int Max = 0;
  int Position = 0;
  bool BarVisible = false; // panel 1, pbMain
};

class TOfferteController : public QObject
{
  Q_OBJECT
public:
  // Results of the database operations besides those of the data module.
  enum {
    orOK = 0,
    orEmptyFileName = -1,
    orNoURI = -2,
    orFileNotOpened = -3,
    orCloseRefused = -4,
    orLoginCancelled = 1,
    orServerNotOpened = 2
  };

  // AUserInterface stays the caller's; null answers every dialog as
  // cancelled.
  explicit TOfferteController(TOfferteUserInterface *AUserInterface = nullptr, QObject *AParent = nullptr);
  ~TOfferteController() override;

  TOfferteQuoteHooks QuoteHooks;
  TOfferteQueries Queries;
  TOfferteServices Services;

  TOfferteCommands &Commands() { return *FCommands; }
  TOfferteUserInterface &UserInterface() const { return *FUserInterface; }

  // --- state
  TOpenState OpenState() const { return FOpenState; }
  // For the quote: osDB <-> osKalkulation (osClosed only by CloseDatabase).
  void SetOpenState(TOpenState AValue);
  int ObjektVertragID() const { return FObjektVertragID; }
  int ObjektID() const { return FObjektID; }
  void SetQuoteKeys(int AObjektVertragID, int AObjektID);
  // The page last chosen by a view command; pgiNone when none.
  int PageIndex() const { return FPageIndex; }
  // The page the page control shows.
  int ActivePage() const { return FActivePage; }
  bool TemplateFile() const { return FTemplateFile; }
  QString ConnectionCaption() const { return FConnectionCaption; }
  QString ConnectionText() const { return FConnectionText; }
  // The quote-list filter mbFilter: 0 "Aktive", 1 "Inaktive", 2 "Vorlagen",
  // 3 "Alle Datensätze".
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int AValue);
  TModificatedItems Modifications() const { return FModifications; }
  void SetModifications(TModificatedItems AValue);

  // The current data module; null while no database is open.
  TbfwDataModule *DataModule() const { return FDataModule.get(); }
  // The options of the open database (tRegistry); null while none is open.
  TbfwOptionsValuesDB *DatabaseOptions() const { return FDatabaseOptions.get(); }
  TbfwConnectionResources &RecentConnections() { return FRecent; }
  // The room-book memory table and its calculator, for the window's lifetime.
  TMemTable &qRaumdaten() { return *FRaumdaten; }
  TObjektProgrammCalculator *Calculator() const { return FCalculator.get(); }

  // --- form events
  void FormCreate();
  // The bounds asked for on the command line ("window-width",
  // "window-height"); false when the window keeps its own.
  bool FormShowBounds(QRect &ABounds) const;
  // False refuses the close: a print preview was closed instead, or the save
  // prompt was cancelled.
  bool FormCloseQuery();
  // Stores the options of the window and closes the database; false when
  // the quote refused to close (the window then stays).
  bool FormClose();
  void FormDestroy();

  // --- start
  // What the start timer works on, from the command line, the registry, the
  // recent list and the documents folder.
  TOfferteStartInput StartInput() const;
  // The documents folder and "Meine Tralo Kalkulationen.qldb".
  static QString DefaultDatabaseFile();
  // The start timer's work: opens or creates the database, hides the
  // splash, sets the quick help. The window then starts the version check.
  void StartTimer();
  // The version check's timer: starts the check, which runs while the
  // window goes on; once it has found a newer build the updater is offered.
  void UpdateCheckTimer();
  // What the check found: offers the updater for a newer build (above 0).
  void UpdateCheckDone(int ABuild);

  // --- databases
  // 0 success; -2 no URI chosen; -1 empty file name; -3 file not opened;
  // 1 login cancelled; 2 server database not opened; -4 the quote refused
  // to close.
  int OpenDatabase(const QString &AURI);
  // 0 success; else the creation code (a file that exists is kept until
  // the new one is complete) or OpenDatabase's result.
  int CreateDatabase(const QString &AURI);
  // 0; -4 when the open quote refuses to close (then nothing is closed).
  // With AAsk unsaved parts of the quote are first offered for saving:
  // Cancel or a failed save give -4. The window's close asks before, in
  // FormCloseQuery, and closes without asking again.
  int CloseDatabase(bool AAsk = true);
  // The data module for a provider (1, 2: SQL Server; 0, 3, 5: embedded
  // engine); false for any other provider.
  bool CreateDataModule(TbfwConnectionStringProvider AProvider);
  void EnsureOwnFirmRecord(bool ACreate);
  // "Neue Datenbank...": the save dialog, then close and create.
  void NewDatabase();
  // The security check of the data module: asks for the password.
  void PasswordCheck(TbfwDataModule &ASender, TStringList &AValues, bool &ASuccess);

  // --- recent list
  void AddRecentConnection(const QString &AURI);
  void FillRecentMenu();
  const QList<TOfferteRecentEntry> &RecentMenu() const { return FRecentMenu; }
  // A click on an entry of the recent pane (its Data): opens its URI.
  int OpenRecentEntry(int AIndex);

  // --- title, commands, views, status
  void UpdateTitle();
  const TOfferteTitle &Title() const { return FTitle; }
  void UpdateActions();
  // The click of a view command or gallery item: the page with that index.
  void SwitchView(int ATag);
  void RefreshPage();
  void SelectCurrentViewButton();
  // "Weitere": the next enabled view after the one that is down, wrapping.
  void NextView();
  // The page's entry action ("Neu", ...): what the entry commands run while
  // the page is shown. An empty handler removes it.
  void SetPageEntryAction(int APage, TOfferteEntryAction AAction, std::function<void()> AHandler);
  TOfferteEntryActions PageEntryActions(int APage) const;
  // The handler of one entry action of a page; empty when none.
  std::function<void()> PageEntryActionHandler(int APage, TOfferteEntryAction AAction) const;

  // The view gallery: filled on first use, refreshed on every popup and page
  // refresh; clicks while it refreshes are ignored.
  const QList<TOfferteGalleryGroup> &Gallery();
  void RefreshGallery();
  void GalleryItemClick(const QString &ACommand);
  bool GalleryRefreshing() const { return FGalleryRefreshing; }

  void ProgressBegin(const QString &AText, int AMax);
  // -1: one step on.
  void ProgressStep(int APosition);
  void ProgressEnd();
  bool ProgressShown() const { return FProgressShown; }
  const TOfferteProgress &Progress() const { return FProgress; }
  // The handler for a TbfwProgressCaller.
  void HandleProgress(const TbfwProgressInfo &AInfo);

  // The save prompt before ACommand: true when the command may go on.
  // Without unsaved parts nothing is asked. An edit still open in the
  // window is finished first, so that what it changed is asked about too.
  bool AskSaveChanges(TOfferteSaveGuard ACommand);
  // The prompt's text: the question, and where the unsaved parts lie when
  // they lie on more than one page ("... und auch im Raumbuch"), since
  // "Nein" throws all of them away.
  QString SavePromptText() const;
  // "Tralo Updates starten...": save prompt, updater now, close. An
  // updater that is missing or does not start is told; the window stays.
  void StartTraloUpdates();
  // Starts the updater now; false when it is missing or did not start.
  bool StartUpdaterNow();

Q_SIGNALS:
  void TitleChanged();
  void ActivePageChanged(int APage);
  void RecentMenuChanged();
  void FilterChanged(int AIndex);
  void ProgressChanged();
  void GalleryChanged();
  void DataModuleChanged();
  // The window should close (after "Kalkulation beenden" or the updater).
  void CloseRequested();
  // Events other units follow.
  void AfterOpenDatabase();
  void DatabaseClosing();
  void PageRefresh(int APage);

private:
  class TBusy;
  int OpenServerDatabase(const TbfwURI &AURI);
  int OpenFileDatabase(const TbfwURI &AURI);
  void FreeDataModule();
  void SetActivePage(int APage);
  void HideSplash();
  bool PrintPreviewActive() const;
  void RegisterCommands();
  void RunEntryAction(TOfferteEntryAction AAction);
  void FillGallery();

  TOfferteUserInterface FDefaultUserInterface;
  TOfferteUserInterface *FUserInterface;
  std::unique_ptr<TOfferteCommands> FCommands;
  TOpenState FOpenState = osClosed;
  int FObjektVertragID = 0;
  int FObjektID = 0;
  int FPageIndex = pgiNone;
  int FActivePage = pgiLeer;
  bool FTemplateFile = false;
  QString FConnectionCaption;
  QString FConnectionText;
  int FFilterIndex = 0;
  TModificatedItems FModifications = 0;
  TbfwConnectionResources FRecent;
  QList<TOfferteRecentEntry> FRecentMenu;
  std::unique_ptr<TbfwDataModule> FDataModule;
  std::unique_ptr<TbfwOptionsValuesDB> FDatabaseOptions;
  std::unique_ptr<TMemTable> FRaumdaten;
  std::unique_ptr<TObjektProgrammCalculator> FCalculator;
  TOfferteTitle FTitle;
  std::array<std::array<std::function<void()>, 5>, pgiCount> FEntryActions;
  QList<TOfferteGalleryGroup> FGallery;
  bool FGalleryFilled = false;
  bool FGalleryRefreshing = false;
  TOfferteProgress FProgress;
  bool FProgressShown = false;
  bool FServicesCreated = false;
};
