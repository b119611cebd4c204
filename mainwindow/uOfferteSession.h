#pragma once
// The open quote of the main window: a contract row of tObjektVertrag with
// its site and child tables, loaded through the data module, edited through
// the data sources, saved in one transaction or thrown away. It records
// which parts are unsaved (the controller's Modifications) and keeps the
// calculation-dirty flag. Made once per window; it installs itself as the
// controller's quote hooks and registers the quote commands.
//
//   TOfferteSession S(Controller);
//   S.OpenQuote(12);            // 0 opened, -1 no such contract, -2 no database
//   S.qObjekt()->Edit(); ...    // miObjekt is set through dsObjekt
//   if (!S.SaveRecord()) ...    // rolled back; the message was shown, bits stay
//   S.DiscardChanges(false);
//   S.CloseQuote(true);
//
// While a quote is loaded the session is the current TOfferteDaten of the
// contract's option pages.
//
// Later units plug in through Hooks and the save parts: the room-book save
// walk, the service-list save and the scheme run are objects with
// Save and Rollback that run inside the save's transaction.
#include "calculation/uOfferteDaten.h"
#include "database/uCopyCalculation.h"
#include "mainwindow/uOfferteState.h"
#include "platform/data/dataSet.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TBCSyncDataset;
class TBLObjektVertrag;
class TEingabenWaechter;
class TMemTable;
class TOfferteController;

// The content style of the room book's total columns.
enum TOfferteContentStyle { stNotDirty, stDirty };

// Kinds whose usage flags the save recounts.
enum TOfferteUsageKind { ukReinigungsgruppen = 1, ukDispositionsplaene = 2, ukBodenbelaege = 4, ukTaetigkeiten = 8 };
using TOfferteUsageKinds = int;

// One part of a save that a later unit owns. Save runs inside the save's
// transaction (its own transactions nest there as savepoints): raise or
// return false to fail the save, with a message in ErrorText. When the
// save fails, Rollback is called on every part whose Save ran, after the
// database was rolled back, so the part puts back what it changed in memory.
class TOfferteSavePart
{
public:
  virtual ~TOfferteSavePart() = default;
  virtual bool Save() = 0;
  virtual void Rollback() {}
  virtual QString ErrorText() const { return QString(); }
};

// What the page "Kalkulation" calls its site captions: a real site or a
// template.
struct TOfferteCaptions
{
  QString Adr = QStringLiteral("Adresse");
  QString Ort = QStringLiteral("PLZ / Ort");
  QString Objekt = QStringLiteral("Objekt");
  bool TitelVisible = true;
  bool KundeVisible = true;
  bool AnsprechpersonVisible = true;

  bool operator==(const TOfferteCaptions &) const = default;
};

// The room book's plan columns FkObjektDispositionsplan, ...2, ...3: shown
// as the dispo-group buttons are, captioned "Dispo" with fewer than two
// tabs, else by the group names with the styles stRaumdatenDispo1..3.
struct TRaumbuchDispoSpalten
{
  std::array<bool, 3> Visible{true, false, false};
  std::array<QString, 3> Caption{QStringLiteral("Dispo"), QString(), QString()};
  std::array<QString, 3> Style;

  bool operator==(const TRaumbuchDispoSpalten &) const = default;
};

// Where later units hook in; empty hooks do nothing.
struct TOfferteSessionHooks
{
  // Defaults of a new row of a dataset that has them (deployment plans,
  // floor coverings, cleaning groups, resources, room additions and their
  // types, documents, hourly rates, activity categories).
  std::function<void(TDataSet &ADataSet)> NewRecordDefaults;
  // The contract was opened: operating-weeks column, flat-rate layout,
  // service-list tabs.
  std::function<void()> ContractLoaded;
  // Every state change of the contract: floor-type letters and tabs.
  std::function<void()> ContractStateChanged;
  // The flat-rate layout after a contract field changed; with ARecompute
  // the flat-rate values are recomputed first.
  std::function<void(bool ARecompute)> FlatRate;
  // The end of a load: room-book display list, groupings, grids.
  std::function<void()> Loaded;
  // OpenQuote after the load: the print system's data module, the resource
  // database (AOpened: the contract opened).
  std::function<void(bool AOpened)> QuoteOpening;
  // OpenQuote's views: scheme result, detail tabs, grouping columns,
  // corrected-guideline band.
  std::function<void()> QuoteOpened;
  // A room-book record move (no field): the new-node command.
  std::function<void()> RaumdatenMoved;
  // The new-object wizard: the new contract key, 0 when cancelled.
  std::function<int()> NewQuoteWizard;
  // Throws the service-list pivot away and rebuilds it.
  std::function<void()> DiscardLeistungsverzeichnis;
  // The room book's plan columns after the dispo-group names changed.
  std::function<void(const TRaumbuchDispoSpalten &AColumns)> RaumbuchDispoSpalten;
  // Recounts the usage flags inside the save's transaction.
  std::function<void(TOfferteUsageKinds AKinds)> RecountUsage;
  // The quote closes: later units free what they loaded for it.
  std::function<void()> Closing;
  // The room-book calculation (runs only when dirty unless AForce).
  std::function<void(bool AForce)> CalculateRoomBook;
  // The scheme result recalculated (unless AOnlyReload) and reloaded.
  std::function<void(bool AOnlyReload)> CalculateScheme;
  // The scheme result recalculated by a save; raises when it fails.
  std::function<void()> CalculateSchemeInSave;
};

class TOfferteSession : public QObject, public TOfferteDaten
{
  Q_OBJECT
public:
  // The controller must outlive the session.
  explicit TOfferteSession(TOfferteController &AController, QObject *AParent = nullptr);
  ~TOfferteSession() override;

  TOfferteSessionHooks Hooks;
  // Save parts (null: nothing to do): the room-book save walk (miRaumbuch,
  // miKalkulation), the service-list save (miLeistungsverzeichnis)
  // and the scheme run (contract saved with FkBerechnungsmethode != 0).
  std::unique_ptr<TOfferteSavePart> RaumbuchPart;
  std::unique_ptr<TOfferteSavePart> LeistungsverzeichnisPart;
  std::unique_ptr<TOfferteSavePart> SchemaPart;

  TOfferteController &Controller() const { return FController; }

  // TOfferteDaten: null while no quote is loaded.
  TbfwDataModule *DataModule() const override;
  TDataSet *ObjektVertrag() const override { return FVertrag.get(); }
  TBLObjektVertrag *ObjektVertragBL() const override { return FBLObjektVertrag.get(); }
  TDataSet *RaumZusatzTypen() const override { return FRaumZusatzTyp.get(); }
  TDataSet *Raumdaten() const override;
  TDataSet *RaumZusatzCopy() const override;
  TDataSet *Dispositionsplaene() const override { return FDispo.get(); }
  TDataSet *Bodenbelaege() const override { return FBodenbelag.get(); }
  TDataSet *Reinigungsgruppen() const override { return FReinigungsgruppe.get(); }
  // The figures are out of date: SetCalculationDirty(true, true).
  void MarkCalculationDirty() override;
  // The room additions as the file holds them now: the query read again
  // and the copy loaded from it (no pending edit of the copy is kept).
  void ReloadRaumZusatz() override;

  // --- data sources (for the session's lifetime) and their datasets
  TDataSource dsData, dsObjekt, dsDispo, dsBodenbelag, dsReinigungsgruppe, dsRessourcenTyp, dsRessourcen,
      dsRaumdaten, dsRaumZusatz, dsRaumZusatzTyp, dsDoc, dsStundensatz, dsTaetigkeitKat, dsVariable, dsLV,
      dsRaumgruppen;
  // Tag 1: the program fills the source, its state changes add no bit.
  int Tag(const TDataSource &ASource) const;
  void SetTag(TDataSource &ASource, int ATag);

  TDataSet *qObjektVertrag() const { return FVertrag.get(); }
  TDataSet *qObjekt() const { return FObjekt.get(); }
  TDataSet *qDispo() const { return FDispo.get(); }
  TDataSet *qBodenbelag() const { return FBodenbelag.get(); }
  TDataSet *qReinigungsgruppe() const { return FReinigungsgruppe.get(); }
  TDataSet *qRessourcenTyp() const { return FRessourcenTyp.get(); }
  TDataSet *qRessourcen() const { return FRessourcen.get(); }
  TDataSet *qRaumZusatz() const { return FRaumZusatz.get(); }
  TBCSyncDataset *qRaumZusatzSync() const { return FRaumZusatzSync.get(); }
  TDataSet *qRaumZusatzTyp() const { return FRaumZusatzTyp.get(); }
  TDataSet *qDoc() const { return FDoc.get(); }
  TDataSet *qStundensatz() const { return FStundensatz.get(); }
  TDataSet *qTaetigkeitKat() const { return FTaetigkeitKat.get(); }
  TDataSet *qVariable() const { return FVariable.get(); }
  TMemTable &qRaumdaten() const;
  TBLObjektVertrag *BLObjektVertrag() const { return FBLObjektVertrag.get(); }
  // The tree-id counter of qRaumdaten.
  int RaumdatenCounter() const { return FRaumdatenCounter; }
  // Raises the counter to at least AValue (it is never lowered: a tree id
  // handed out stays taken).
  void RaiseRaumdatenCounter(int AValue) { FRaumdatenCounter = std::max(FRaumdatenCounter, AValue); }

  // --- the quote
  // 0 opened; -1 no contract with that key (the quote list is shown);
  // -2 no database.
  int OpenQuote(int AObjektVertragID);
  // Frees every quote dataset; with AShowList the quote list is shown.
  // Always true (a hook of the controller's that may refuse).
  bool CloseQuote(bool AShowList);
  // "Neues Objekt" after the save prompt.
  void NewQuote();
  // The close commands: the save prompt, then CloseQuote(true).
  void mnbSchliessenClick();
  // Loads the quote of the key set by OpenQuote; false when its contract
  // row is missing (nothing is loaded then).
  bool LoadRecord();
  // Writes every unsaved part in one transaction. False when it failed:
  // the transaction was rolled back, the parts restored, the message shown
  // and every bit kept.
  bool SaveRecord();
  void DiscardChanges(bool AAsk);
  bool Loaded() const { return bool(FVertrag); }

  // The flag of the contract's KalkulationDirty; AWrite writes it into the
  // contract (posted at once when the contract was not being edited).
  void SetCalculationDirty(bool ADirty, bool AWrite);
  bool CalculationDirty() const { return FCalculationDirty; }
  TOfferteContentStyle ContentStyle() const { return FCalculationDirty ? stDirty : stNotDirty; }
  // The room-book columns whose style follows the flag.
  static QStringList DirtyColumns();
  // A command replaced, in the file, the quote's rows of ATable (or only
  // the column AColumn of them): the figures are marked out of date when
  // the calculations read a figure from there.
  void ReplacedInFile(const QString &ATable, const QString &AColumn = QString());
  // The same for the parts "Daten aus Vorlage übernehmen" replaced.
  void TakenOver(const TCopyCalculationDataItems &AItems);
  // The table of KalkulationsEingaben whose rows a data source of the
  // session shows; empty for the others.
  QString TableOf(const TDataSource &ASource) const;
  // While one lives, the program writes into the quote's datasets (a save,
  // a calculation writing its results, a job): what it writes marks no
  // figure out of date.
  class TProgrammSchreibt
  {
  public:
    explicit TProgrammSchreibt(TOfferteSession &ASession) : FSession(ASession) { ++FSession.FProgrammSchreibt; }
    ~TProgrammSchreibt() { --FSession.FProgrammSchreibt; }
    TProgrammSchreibt(const TProgrammSchreibt &) = delete;
    TProgrammSchreibt &operator=(const TProgrammSchreibt &) = delete;

  private:
    TOfferteSession &FSession;
  };

  const TOfferteCaptions &Captions() const { return FCaptions; }
  // The site's address, ", " and the contract number; empty without a contract.
  QString QuoteText() const;
  bool HasCleaningGroups() const;
  // Field-change rules are off while the program fills the quote.
  bool InternalUpdate() const { return FInternalUpdate > 0; }
  // The figures were just worked out from the quote as it is, rows being
  // edited included: a later change is measured against what they read.
  void FiguresCurrent();
  // Whether the scheme's results written now would come from inputs the
  // file does not hold yet (unsaved contract or room-book parts).
  bool ResultsFromUnsavedInputs() const;
  // A save is writing the quote.
  bool Saving() const { return FSaving > 0; }
  // Inside the transaction that writes such results: the file says its
  // figures are out of date until a save stores the inputs they came from,
  // so it never holds them as current beside other inputs. A discard then
  // works the scheme out again from the file's inputs.
  void ResultsWrittenFromUnsavedInputs();

Q_SIGNALS:
  // The content style of DirtyColumns changed.
  void ContentStyleChanged(TOfferteContentStyle AStyle);
  void CaptionsChanged();
  // The datasets were loaded (AOpen) or are about to be freed.
  void QuoteLoaded();
  void QuoteClosing();

private:
  struct TKept;
  void InstallHooks();
  void RegisterCommands();
  void AddModification(TModificatedItem AItem);
  void FreeDatasets();
  std::unique_ptr<TDataSet> Query(const QString &ASQL);
  void WatchNewRecords(TDataSet &ADataSet);
  void LoadRaumdaten();
  void SetupCalculator();
  void UpdateCaptions();
  void StateChange(TDataSource &ASource);
  void DataChange(TDataSource &ASource, TField *AField);
  void CommonRules(TDataSource &ASource, const QString &AName, TField &AField);
  void DirtyRule(const TDataSource &ASource, const TField &AField);
  // A write into a watched dataset moved a figure.
  void InputChanged();
  // The figures went out of date for a reason that a cancel of a pending
  // edit does not take back.
  void MarkDirtySettled();
  TEingabenWaechter *WaechterOf(const TDataSet *ADataSet) const;
  std::vector<TEingabenWaechter *> AllWaechter() const;
  // A row's edit or insert begun in browse state, until it ends: a cancel
  // takes back the unsaved part it added (AItem, 0 for none) and, when that
  // edit alone put the figures out of date, the mark.
  struct TEditWatch
  {
    TDataSet *DataSet = nullptr;
    int Item = 0;
    bool WasSet = false;
    quint64 EditLink = 0, InsertLink = 0, CancelLink = 0;
  };
  void WatchEdits(TDataSet *ADataSet, int AItem);
  void UnwatchEdits(bool AKeepRoomBook);
  void EditCancelled(TEditWatch &AWatch);
  // The pending edit that alone put the figures out of date is gone or
  // put back: they are current again, the contract's flag as before.
  void FiguresCurrentAgain();
  // Writes the contract's KalkulationDirty (posted at once when the
  // contract was not being edited).
  void WriteDirtyField(const QVariant &AValue);
  // Whether writes into the watched datasets are the user's (not a load, a
  // save, a calculation or a job of the program's).
  bool WatchingInputs() const { return !InternalUpdate() && FProgrammSchreibt == 0 && Loaded(); }
  // Watches the quote's datasets of the tables the calculations read.
  void WatchInputs();
  // The copy of the room additions from FRaumZusatz, with its rules.
  void LoadRaumZusatzCopy();
  // The quote's datasets as a save finds them, watched until released.
  std::vector<TKept> KeepDatasets();
  void ReleaseDatasets(std::vector<TKept> &AKept);
  // A failed save: the file's rows again, and the user's pending edit.
  void RestoreDataset(const TKept &AKept);
  void ReportSaveError(const QString &AError);
  // After a discard that threw away the inputs of written scheme results:
  // the scheme from the file's inputs, and the file's flag as it was.
  void SchemeFromFile(const QVariant &AFlagBefore);

  TOfferteController &FController;
  int FKey = 0; // the contract key to load
  int FInternalUpdate = 0;
  int FProgrammSchreibt = 0;
  int FSaving = 0;
  int FRaumdatenCounter = 0;
  bool FCalculationDirty = false;
  bool FCalculationDirtyKnown = false;
  // The row whose pending edit alone put the figures out of date, and the
  // contract's flag before.
  const TDataSet *FDirtyDurch = nullptr;
  QVariant FDirtyFeldVorher;
  // The file holds scheme results of unsaved inputs (and says so), and
  // its flag before they were written.
  bool FErgebnisVorlaeufig = false;
  QVariant FDateiFlagVorher;
  std::vector<TEditWatch> FEditWatches;
  TOfferteCaptions FCaptions;
  QHash<const TDataSource *, int> FTags;

  std::unique_ptr<TDataSet> FVertrag, FObjekt, FDispo, FBodenbelag, FReinigungsgruppe, FRessourcenTyp,
      FRessourcen, FRaumZusatz, FRaumZusatzTyp, FDoc, FStundensatz, FTaetigkeitKat, FVariable;
  std::unique_ptr<TBCSyncDataset> FRaumZusatzSync;
  std::unique_ptr<TBLObjektVertrag> FBLObjektVertrag;
  // The room book is the controller's and lives as long as the session.
  std::unique_ptr<TEingabenWaechter> FRaumdatenWaechter;
  std::vector<std::unique_ptr<TEingabenWaechter>> FWaechter;
};
