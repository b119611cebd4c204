#pragma once
// The entry commands of the main window ("Neu", "Bearbeiten", "Löschen",
// "Kopieren", "Einfügen") page by page, the defaults of new rows, the quote
// list ("Objekte") and the customer list ("Kunden") with their filter, the
// customer and contact person of a quote, and the window's remaining
// commands (transfer, translation, template data, database functions and
// import/export, options, help, product information, quick help, updater,
// remote support, consultation). No widget: the dialogs come through the
// port TOfferteDialoge, what only the window knows (focus, editors, grids)
// through View.
//
//   TOfferteEintrag E(Session);
//   E.Dialoge().Person = ...;            // wire what exists
//   E.InstallCommands();                 // takes over the entry commands
//   Controller.Commands().Click("mbEintragLoeschen");
//   E.LoadQuoteList();  E.Kalkulationen()->RecordCount();
//
// Entry handlers a page registered before InstallCommands are kept: the
// common steps (clipboard, editor, the delete question) run first, then
// that handler instead of the built-in one. The room book's own
// registration gives way to its node commands here.
#include "mainwindow/uOfferteDialoge.h"
#include "mainwindow/uOfferteHooks.h"
#include "mainwindow/uOfferteRules.h"
#include "platform/sql/sqlDialect.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;
class TbfwAppResourceFile;
class TOfferteController;
class TOfferteSession;
class TRaumbuch;

// What only the window can tell or do; empty hooks answer false / do nothing.
struct TOfferteEintragView
{
  // A text editor has the focus: pastes the clipboard's text into it, or
  // copies its selection; false when no editor had the focus.
  std::function<bool()> PasteIntoEditor;
  std::function<bool()> CopyFromEditor;
  // "Tätigkeiten": the focus lies in the activity grid or its site, and
  // the activities that grid shows (of the focused category).
  std::function<bool()> ActivityGridFocused;
  std::function<TDataSet *()> Activities;
  // "Dokumente": the document grid has the focus.
  std::function<bool()> DocumentGridFocused;
  // Focuses the grid that shows ADataSet and opens the editor of its column
  // AField on the current row.
  std::function<void(TDataSet &ADataSet, const QString &AField)> EditCell;
  // mbTabellenErfassung is down: a new row is edited in its grid, no dialog.
  std::function<bool()> TabellenErfassung;
  // Shows the quick-help document (HTML) of the page; an empty text is
  // never shown (the view keeps what it had).
  std::function<void(const QString &AHtml)> ShowQuickHelp;
  // The quick-help pane and its splitter are shown (AVisible) or hidden.
  std::function<void(bool AVisible)> QuickHelpVisible;
};

// The contact-person combo of a quote after the customer changed.
struct TOfferteKontaktCombo
{
  bool Enabled = false;
  // Value (Null: the empty item) and text, in order.
  std::vector<std::pair<QVariant, QString>> Items;
};

class TOfferteEintrag : public QObject
{
  Q_OBJECT
public:
  // The session (and its controller) must outlive this object.
  explicit TOfferteEintrag(TOfferteSession &ASession, QObject *AParent = nullptr);
  ~TOfferteEintrag() override;

  TOfferteDialoge &Dialoge() { return FDialoge; }
  TOfferteEintragView View;
  // The room book whose node commands the page "Raumbuch" runs, and the
  // application resource database of the quick help. Not owned; null: none.
  TRaumbuch *Raumbuch = nullptr;
  std::function<TbfwAppResourceFile *()> ResourceFile;
  // What an accepted options dialog applies to the open quote.
  std::function<void()> ApplyQuoteOptions;
  // Asks for the program's restart once it has ended.
  std::function<void()> RestartAfterClose;

  // Takes over the entry commands of every page and registers the commands
  // whose dialog is wired (or that need none). A command some other unit
  // registered first keeps its handler.
  void InstallCommands();
  // The registration of the placeholder "PersonListfield" of the spinners.
  static void RegisterPlaceholders();

  // --- entry actions
  void HandleEintragAction(TOfferteEntryAction AAction);
  // A double click on a cell of the grid of APage: the quote list opens the
  // focused quote, every other list runs "Bearbeiten".
  void GridDoubleClick(int APage);

  // --- defaults of new rows
  void NewRecordDefaults(TDataSet &ADataSet);
  void NewActivityDefaults(TDataSet &ADataSet);

  // --- lists
  static QString QuoteListSQL(TSQLDialect ADialect, int AFilter);
  static QString CustomerListSQL(TSQLDialect ADialect);
  void LoadQuoteList();
  void LoadCustomerList();
  // Null while not loaded (freed when the database closes).
  TDataSet *Kalkulationen() const { return FKalkulationen.get(); }
  TDataSet *Kunden() const { return FKunden.get(); }
  // The filter's change: the page is refreshed.
  void mbFilterClick();
  // The quote of the focused row of the list (0 without a row).
  int FocusedQuote() const;
  // Opens the focused quote of the list; false without a row.
  bool OpenFocusedQuote();
  // The customer of the focused row of the customer list (0 without a row).
  int FocusedCustomer() const;

  // --- customer and contact of the open quote
  // The combo for customer ACustomer (0 or Null: none); with the site
  // being edited its contact person FkVerwalter is set as well.
  TOfferteKontaktCombo spKundeIDChange(const QVariant &ACustomer);
  // The person dialog on the customer; true on OK.
  bool icKundeClick(const QVariant &ACustomer);
  void eStundensatzPropertiesButtonClick();
  // The own firm (tPerson 1) signs the quotes' letters: while it still has
  // its initial name ("MANDANT") the person dialog asks for its name and
  // address, once per occasion while the database is open, whatever the
  // answer; database option 5-4 records that it was asked.
  void AskOwnFirm(TOfferteOwnFirmAsk AOccasion);

  // --- other commands
  void HandleImportExport(bool AImport);
  void mbTransferClick();
  void mbUebersetzenClick();
  void mbDatenAusVorlageUebernehmenClick();
  void mbDatenbankFunktionenClick();
  void mbErweiterteEinstellungenClick();
  void mbHelpSystemClick();
  void mbInfoClick();
  void mbSchnellhilfeClick();
  // The splitter of the quick help was opened or closed by hand.
  void QuickHelpSplitterMoved(bool AOpen);
  void mbTraloUpdatesClick();
  void mbFernwartungClick();
  void mbBeratungStartClick();
  // The skin chosen in the menu of mbSkin; written to "Theme".
  static void mbSkinClick(const QString &ASkin);

  // The quick-help document of the page shown.
  void ShowQuickHelp();
  void ShowOptions(const QString &ADefaultPage, int AOptions, bool AShowCategories);

  // The quick-help item of APage; the item of "Kalkulation" for pages
  // without one.
  static QString QuickHelpGUID(int APage);

Q_SIGNALS:
  void QuoteListLoaded();
  void CustomerListLoaded();
  // The activities of the page "Tätigkeiten" must be read again.
  void ActivitiesChanged();

private:
  void PageAction(int APage, TOfferteEntryAction AAction);
  // The dataset the entry commands of APage work on; null for pages without.
  TDataSet *PageDataSet(int APage) const;
  void DeleteQuote();
  // The focused row of the quote list is the open quote: says it cannot be
  // deleted; true then.
  bool RefuseOpenQuote();
  void CustomerAction(TOfferteEntryAction AAction);
  // AGridField: the column a new row is typed in while mbTabellenErfassung
  // is down (empty: the row stays appended for its dialog).
  void DialogPageAction(TOfferteEntryAction AAction, TDataSet *ADataSet, const QString &AGridField,
                        const std::function<bool(TDataSet &)> &ADialog, const std::function<void()> &ADelete);
  // Appends a row, stores it and opens the editor of its column AField in
  // the grid; false (with the message) when it could not be stored.
  bool AppendInGrid(TDataSet &ADataSet, const QString &AField);
  void TaetigkeitenAction(TOfferteEntryAction AAction);
  void DocumentAction(TOfferteEntryAction AAction);
  void EditDocument();
  void RaumbuchAction(TOfferteEntryAction AAction);
  // Runs AWork in one transaction; on failure the message, a rollback and
  // ADataSet read again at its focused key AKeyField.
  bool DeleteEntry(TDataSet &ADataSet, const QString &AKeyField, const std::function<bool()> &AWork);
  // Null into AFields of every row of ADataSet where one of them holds AKey
  // (a query writes each row through to the file); the rows changed. The
  // program writes this: ASource (may be null) adds no unsaved mark.
  int ClearLinks(TDataSet &ADataSet, TDataSource *ASource, const QStringList &AFields, const QVariant &AKey);
  // Null into the open room book's columns AFields where they held AKey,
  // the calculation then dirty; the rows changed. The file is the caller's.
  int ClearRoomBookLinks(const QStringList &AFields, const QVariant &AKey);
  // The question of "Löschen" on APage; on "Dispositionspläne" it says how
  // many rows use the focused plan.
  QString DeleteQuestion(int APage) const;
  // The rows that use the plan AKey: the open quote's datasets as they
  // stand, the tables it does not hold as the file has them.
  int PlanUsage(const QVariant &AKey) const;
  // The open quote's dataset of ATable's rows for PlanUsage; null for a
  // table the quote does not hold.
  TDataSet *PlanRows(const QString &ATable) const;
  // Deletes the focused plan and clears every column that names it, in the
  // file (one transaction) and in the open quote.
  void DeletePlan();
  int HighestPlusTen(const QString &ASQL, const QVariant &AKey) const;
  void FreeLists();
  void RegisterCommand(const QString &AName, bool AWired, std::function<void()> AHandler);

  TOfferteSession &FSession;
  TOfferteController &FController;
  TOfferteDialoge FDialoge;
  std::unique_ptr<TDataSet> FKalkulationen;
  std::unique_ptr<TDataSet> FKunden;
  // Handlers pages registered before InstallCommands, per page and action bit.
  std::vector<std::array<std::function<void()>, 5>> FKept;
  bool FInstalled = false;
  bool FQuickHelpInstalled = false;
  bool FAskOwnFirmInstalled = false;
  // The occasions the own firm was asked for since the database opened.
  QSet<int> FOwnFirmAsked;
};
