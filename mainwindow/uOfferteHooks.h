#pragma once
// Where other units plug into the main window's controller. Every hook is
// optional: an empty one has a plain default (said beside it), so the window
// works before the unit that fills it exists.
//
//   Controller.QuoteHooks.SaveRecord = [&] { return Quote.SaveRecord(); };
//   Controller.Queries.QuoteText = [&] { return Quote.TitleText(); };
//   Controller.Services.CheckNewVersion = [&C](bool AForce, auto ADone) {
//     TTraloUpdates::CheckNewVersionAsync(AForce, &C, ADone);
//   };
#include "mainwindow/uOfferteState.h"

#include <QString>
#include <functional>

class TbfwDataModule;
class TbfwURI;

// When the own firm is asked for: after the first start made the database,
// before "Neues Objekt", before a document is printed.
enum TOfferteOwnFirmAsk { ofaStart, ofaNewQuote, ofaPrint };

// What the open quote does when the save prompt or a close asks it to.
struct TOfferteQuoteHooks
{
  // Writes every unsaved part; false when the save failed (the command
  // that asked then stops). Empty: nothing to save.
  std::function<bool()> SaveRecord;
  // Throws the unsaved parts away (AAsk: asks first). Empty: nothing.
  std::function<void(bool AAsk)> DiscardChanges;
  // Closes the open quote; false when it refuses (closing the database
  // then stops with -4). Empty: the quote closes without a word.
  std::function<bool(bool AShowList)> CloseQuote;
};

// Questions the window asks other units.
struct TOfferteQueries
{
  // A print preview is shown inside the window. Empty: none.
  std::function<bool()> PrintPreviewActive;
  // Closes that preview (a window close is then refused). Empty: nothing.
  std::function<void()> ClosePrintPreview;
  // The site's address, ", " and the contract number; empty without an
  // open contract row. Empty hook: "".
  std::function<QString()> QuoteText;
  // The open contract has at least one cleaning group. Empty: false.
  std::function<bool()> HasCleaningGroups;
};

// An object of another unit that the window owns for its lifetime: made in
// FormCreate, freed in FormDestroy (freeing errors are ignored). Empty:
// nothing to make.
struct TOfferteService
{
  std::function<void()> Create;
  std::function<void()> Free;
};

// Objects of other units the window uses, and the version check with the
// updater.
struct TOfferteServices
{
  TOfferteService Groupings;        // the five room-book groupings
  TOfferteService ResourceDatabase; // the application resource database (quick help, templates)
  TOfferteService ReportStore;      // the report-store file name and the private report store
  TOfferteService Help;             // the help object for the user's language
  TOfferteService VariableProvider; // the window's document variables ("User", "Field")
  // The application-server client (application id 11): disconnected when a
  // database closes; its user name ends the long connection text while it
  // is active. Empty: never active.
  std::function<void()> AppServerDisconnect;
  std::function<bool()> AppServerActive;
  std::function<QString()> AppServerUserName;
  // Shows the quick help of a page (GUID of its item in the application
  // resource database). Empty: nothing.
  std::function<void(const QString &AGUID)> ShowQuickHelp;
  // The version check: starts it and calls ADone with its result (above 0
  // when a newer build exists), then or later, without holding the window
  // up meanwhile. Empty: no check.
  std::function<void(bool AForce, std::function<void(int)> ADone)> CheckNewVersion;
  // Starts the updater. Empty: the updater commands stay disabled.
  std::function<void(TOfferteUpdaterStart AMode)> StartUpdater;
  // The same with its outcome: false when the updater is missing or did not
  // start. Used instead of StartUpdater when set.
  std::function<bool(TOfferteUpdaterStart AMode)> TryStartUpdater;
  // Makes sure the own firm (tPerson 1, "Mandant") exists, through the
  // person logic. Empty: a plain query appends the row.
  std::function<void(TbfwDataModule &ADataModule, bool ACreate)> EnsureOwnFirmRecord;
  // Asks for the own firm's name and address while it still has the
  // initial name, at most once per occasion while a database is open.
  // Empty: nothing is asked.
  std::function<void(TOfferteOwnFirmAsk AOccasion)> AskOwnFirm;
};

// What the window shows that message boxes do not cover. The controller
// calls it; the window implements it with dialogs, tests with a script. The
// defaults answer as a cancelled dialog and do nothing else.
class TOfferteUserInterface
{
public:
  virtual ~TOfferteUserInterface() = default;

  // The open-database dialog: the chosen URI, empty when cancelled.
  virtual QString OpenDatabaseDialog() { return QString(); }
  // The login to an application server for AURI: false when cancelled,
  // otherwise the connection string it received.
  virtual bool Login(const TbfwURI &AURI, QString &AConnectionString)
  {
    Q_UNUSED(AURI);
    Q_UNUSED(AConnectionString);
    return false;
  }
  // "Neue Datenbank erstellen": the file chosen (the dialog asks before
  // overwriting); false when cancelled. AInitialFolder may be empty.
  virtual bool SaveDatabaseDialog(const QString &AInitialFolder, QString &AFileName)
  {
    Q_UNUSED(AInitialFolder);
    Q_UNUSED(AFileName);
    return false;
  }
  // A save dialog for a file of the program's exports: the chosen name
  // (with ASuffix when the user typed none; the dialog asks before
  // overwriting), false when cancelled. AInitialFile names folder and file.
  virtual bool SaveFileDialog(const QString &ATitle, const QString &AFilter, const QString &ASuffix,
                              const QString &AInitialFile, QString &AFileName)
  {
    Q_UNUSED(ATitle);
    Q_UNUSED(AFilter);
    Q_UNUSED(ASuffix);
    Q_UNUSED(AInitialFile);
    Q_UNUSED(AFileName);
    return false;
  }
  // The hourglass; calls nest.
  virtual void BeginBusy() {}
  virtual void EndBusy() {}
  // Hides the splash window (again and again without harm).
  virtual void HideSplash() {}
  // A cell still being typed into gets its value, so that the part it
  // changes counts as unsaved before anyone asks whether there is one.
  virtual void FinishEdits() {}
};
