/*
 * Holds one opened quote. It loads the contract and its dependent tables into datasets it owns,
 * binds them to its data sources and to the controller's calculator, and records the user's
 * changes as modification bits on the controller. It also keeps a calculation-dirty flag mirrored
 * in the contract's KalkulationDirty column and saves or discards changes. The constructor wires
 * data-source events, room-book numbering, quote hooks and commands into the controller, and the
 * destructor clears them again. OpenQuote goes through CloseQuote and LoadRecord, which frees the
 * old datasets before loading new ones. SaveRecord runs every save part in one transaction and, on
 * failure, rolls back and puts the datasets, the watchers and the flags back as they were.
 * FInternalUpdate is raised while the code fills datasets itself, so that DataChange ignores those
 * events.
 */
#include "mainwindow/uOfferteSession.h"

#include "calculation/uBerechnungsEingaben.h"
#include "calculation/uBetragFelder.h"
#include "calculation/uEingabeGrenzen.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteController.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlTextParts.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// Translation context is fixed to "TOfferteSession" for every text of this file.
QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteSession", AText); }

// Prefers the framework Exception's Message and falls back to what() decoded as UTF-8.
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

void Debug(const QString &AText) { bfwDebug().Write(dlInfo, AText, QStringLiteral("mainwindow")); }

// A null dataset counts as not editing.
bool Editing(const TDataSet *ADataSet)
{
  return ADataSet && (ADataSet->State() == dsEdit || ADataSet->State() == dsInsert);
}

// A field the dataset lacks is skipped silently; without AEdit the edit format is set empty.
void SetFormat(TDataSet &ADataSet, const QString &AField, const QString &ADisplay, const QString &AEdit = {})
{
  if (TField *F = ADataSet.FindField(AField)) {
    F->DisplayFormat = ADisplay;
    F->EditFormat = AEdit;
  }
}

// Two invalid variants are equal, while an invalid and a valid one never are; two valid ones
// compare by value.
bool SameValue(const QVariant &A, const QVariant &B)
{
  if (A.isValid() != B.isValid())
    return false;
  return !A.isValid() || A == B;
}

} // namespace

// One quote dataset as a save found it: its state, the row it was on and,
// while that row was an edit or an insert, the values typed into it. The
// dataset is watched for the whole save, since any part may post, delete
// or read it again inside the transaction.
struct TOfferteSession::TKept
{
  TDataSet *DataSet = nullptr;
  TDataSetState State = dsInactive;
  QStringList KeyFields;
  // Values of KeyFields on the current row; left empty for an empty dataset that is not inserting.
  QVariantList Key;
  // Every field's value in field order, filled only while the row was in edit or insert.
  QVariantList Values;
  // Set by the post, delete and open links, so RestoreDataset knows the dataset changed during the
  // save.
  bool Touched = false;
  // Link ids that ReleaseDatasets removes again.
  TDataSet::TDataSetEvent::TLinkId PostLink = 0, DeleteLink = 0, OpenLink = 0;
};

TOfferteSession::TOfferteSession(TOfferteController &AController, QObject *AParent)
    : QObject(AParent), FController(AController)
{
  // State changes of these five sources feed the modification bits (see StateChange).
  for (TDataSource *S : {&dsData, &dsObjekt, &dsRaumdaten, &dsLV, &dsBodenbelag})
    S->OnStateChange = [this](TDataSource &ASource) { StateChange(ASource); };
  // Data changes of these sources drive the title, flat-rate, group-plan and dirty rules (see
  // DataChange).
  for (TDataSource *S : {&dsData, &dsBodenbelag, &dsReinigungsgruppe, &dsDispo, &dsLV, &dsRaumgruppen,
                         &dsRessourcen, &dsRaumdaten, &dsRaumZusatz, &dsRaumZusatzTyp})
    S->OnDataChange = [this](TDataSource &ASource, TField *AField) { DataChange(ASource, AField); };
  // New room-book rows number themselves after the loaded ones.
  qRaumdaten().AfterInsert = [this](TDataSet &D) {
    // With a last loaded treeID of 7, LoadRaumdaten sets the counter to 8, so the next insert gets
    // treeID 9 and leaves the counter at 9.
    if (TField *F = D.FindField(QStringLiteral("treeID")))
      F->SetAsInteger(FRaumdatenCounter + 1);
    if (TField *F = D.FindField(QStringLiteral("FkObjektVertrag")))
      F->SetAsInteger(FKey);
    ++FRaumdatenCounter;
  };
  // The room-book watcher lives as long as the session, unlike the watchers of WatchInputs, which
  // FreeDatasets drops.
  FRaumdatenWaechter = std::make_unique<TEingabenWaechter>(
      qRaumdaten(), QLatin1String(KTabelleRaumbuch), [this] { InputChanged(); }, [this] { return WatchingInputs(); });
  // Registered first, so its edit watch has index 0, the slot UnwatchEdits(true) keeps.
  WatchEdits(&qRaumdaten(), miRaumbuch);
  InstallHooks();
  RegisterCommands();
}

TOfferteSession::~TOfferteSession()
{
  // Everything the constructor put on the controller is cleared, so the controller calls no hook
  // into a destroyed session.
  FController.QuoteHooks = TOfferteQuoteHooks();
  FController.Queries.QuoteText = nullptr;
  FController.Queries.HasCleaningGroups = nullptr;
  // Empty handlers replace the ones RegisterCommands installed.
  for (const char *Name : {"mbSpeichern", "mbAbbrechen", "mnbSchliessen", "btnKalkulationSchliessen",
                           "mbCalcCloseButton", "mbKalkulationNeu", "mbKalkulationOeffnen"})
    FController.Commands().Register(QString::fromLatin1(Name), {});
  qRaumdaten().AfterInsert = TDataSet::TDataSetNotifyEvent();
  FreeDatasets();
  // False also removes the room book's edit links, which FreeDatasets keeps.
  UnwatchEdits(false);
  FRaumdatenWaechter.reset();
}

TMemTable &TOfferteSession::qRaumdaten() const { return FController.qRaumdaten(); }

// Null unless a quote is loaded, although the room-book table itself belongs to the controller.
TDataSet *TOfferteSession::Raumdaten() const { return Loaded() ? &qRaumdaten() : nullptr; }

TDataSet *TOfferteSession::RaumZusatzCopy() const { return FRaumZusatzSync.get(); }

// Null while no contract dataset is held, even with the controller's data module connected.
TbfwDataModule *TOfferteSession::DataModule() const { return FVertrag ? FController.DataModule() : nullptr; }

void TOfferteSession::InstallHooks()
{
  FController.QuoteHooks.SaveRecord = [this] { return SaveRecord(); };
  FController.QuoteHooks.DiscardChanges = [this](bool AAsk) { DiscardChanges(AAsk); };
  FController.QuoteHooks.CloseQuote = [this](bool AShowList) { return CloseQuote(AShowList); };
  FController.Queries.QuoteText = [this] { return QuoteText(); };
  FController.Queries.HasCleaningGroups = [this] { return HasCleaningGroups(); };
}

void TOfferteSession::RegisterCommands()
{
  TOfferteCommands &C = FController.Commands();
  C.Register(QStringLiteral("mbSpeichern"), [this] { SaveRecord(); });
  C.Register(QStringLiteral("mbAbbrechen"), [this] { DiscardChanges(true); });
  for (const char *Name : {"mnbSchliessen", "btnKalkulationSchliessen", "mbCalcCloseButton"})
    C.Register(QString::fromLatin1(Name), [this] { mnbSchliessenClick(); });
  C.Register(QStringLiteral("mbKalkulationNeu"), [this] { NewQuote(); });
  // No contract has key 0: the command offers the quote list instead.
  C.Register(QStringLiteral("mbKalkulationOeffnen"), [this] {
    // With the database closed, OpenQuote(0) opens it, finds no contract for key 0 and ends on the
    // quote list with state osDB.
    if (FController.OpenState() == osClosed) {
      OpenQuote(0);
      return;
    }
    FController.Commands().Click(QStringLiteral("mbKalkulationen"));
  });
}

// Sources without a tag read 0; tag 1 marks a change the program makes itself, which StateChange
// does not count.
int TOfferteSession::Tag(const TDataSource &ASource) const { return FTags.value(&ASource, 0); }

void TOfferteSession::SetTag(TDataSource &ASource, int ATag) { FTags.insert(&ASource, ATag); }

// Writes only when the bit is new, so repeated edits of one part call SetModifications once.
void TOfferteSession::AddModification(TModificatedItem AItem)
{
  const TModificatedItems M = FController.Modifications();
  if ((M & AItem) == 0)
    FController.SetModifications(M | AItem);
}

// ---------------------------------------------------------------- open and close

int TOfferteSession::OpenQuote(int AObjektVertragID)
{
  // Returns -2 when no database can be opened, -1 when the key loads no contract, and 0 once the
  // quote is open.
  if (FController.OpenState() == osClosed || !FController.DataModule()) {
    FController.OpenDatabase(QString());
    if (FController.OpenState() == osClosed || !FController.DataModule())
      return -2;
  }
  // Drops any unsaved state without asking; callers ask before (see NewQuote and
  // mnbSchliessenClick).
  CloseQuote(false);
  FKey = AObjektVertragID;
  const bool Opened = LoadRecord();
  FController.SetOpenState(Opened ? osKalkulation : osDB);
  if (Hooks.QuoteOpening)
    Hooks.QuoteOpening(Opened);
  // A failed load leaves the database open with no quote keys and shows the quote list.
  if (!Opened) {
    FController.SetQuoteKeys(0, 0);
    FController.UpdateActions();
    FController.UpdateTitle();
    FController.Commands().SetDown(QStringLiteral("mbKalkulationen"), true);
    FController.SwitchView(pgiKalkulationen);
    return -1;
  }
  FController.UpdateActions();
  FController.UpdateTitle();
  if (Hooks.QuoteOpened)
    Hooks.QuoteOpened();
  // Updated again so the title also reflects whatever QuoteOpened changed.
  FController.UpdateTitle();
  FController.Commands().SetDown(QStringLiteral("mbStammdaten"), true);
  // A general page that is already shown is refreshed in place rather than switched to.
  if (FController.PageIndex() == pgiAllgemein)
    FController.RefreshPage();
  else
    FController.SwitchView(pgiAllgemein);
  return 0;
}

bool TOfferteSession::CloseQuote(bool AShowList)
{
  // Whoever closes has asked already; what is left unsaved goes with the quote
  // (results written from it leave the file marked out of date).
  FErgebnisVorlaeufig = false;
  // Modifications and keys are cleared before the state drops to osDB, so the title and actions
  // shown next see no quote.
  FController.SetModifications(0);
  FController.SetQuoteKeys(0, 0);
  FController.SetOpenState(osDB);
  if (AShowList) {
    FController.UpdateTitle();
    FController.UpdateActions();
    FController.Commands().SetDown(QStringLiteral("mbKalkulationen"), true);
    FController.SwitchView(pgiKalkulationen);
  }
  // After the datasets are freed HasCleaningGroups reads false, which is why the actions are
  // updated once more.
  FreeDatasets();
  FController.UpdateActions();
  return true;
}

// Can be called repeatedly: with nothing loaded it only detaches the sources and empties the room
// book. QuoteClosing and the Closing hook fire only while a contract dataset is held.
void TOfferteSession::FreeDatasets()
{
  // The option pages let go of the quote before its datasets go.
  if (CurrentOfferteDaten() == this)
    SetCurrentOfferteDaten(nullptr);
  RaumZusatzTypenReplaced();
  if (FVertrag) {
    Q_EMIT QuoteClosing();
    if (Hooks.Closing)
      Hooks.Closing();
  }
  // Sources are detached before the datasets they show are freed below.
  for (TDataSource *S : {&dsData, &dsObjekt, &dsDispo, &dsBodenbelag, &dsReinigungsgruppe, &dsRessourcenTyp,
                         &dsRessourcen, &dsRaumdaten, &dsRaumZusatz, &dsRaumZusatzTyp, &dsDoc, &dsStundensatz,
                         &dsTaetigkeitKat, &dsVariable})
    S->SetDataSet(nullptr);
  if (TObjektProgrammCalculator *C = FController.Calculator()) {
    C->SetdsObjektDispositionsplan(nullptr);
    C->SetdsObjektVertrag(nullptr);
    C->SetdsBodenbelag(nullptr);
    C->SetdsReinigungsgruppen(nullptr);
    C->SetdsRaumzusatz(nullptr);
    C->SetdsRaumzusatzTyp(nullptr);
  }
  // The watchers and the logic hook into the datasets, so they go first.
  UnwatchEdits(true);
  FWaechter.clear();
  FDirtyDurch = nullptr;
  FBLObjektVertrag.reset();
  FRaumZusatzSync.reset();
  // Freed in reverse load order, so the contract goes last.
  for (std::unique_ptr<TDataSet> *D : {&FVariable, &FTaetigkeitKat, &FStundensatz, &FDoc, &FRaumZusatzTyp,
                                       &FRaumZusatz, &FRessourcen, &FRessourcenTyp, &FReinigungsgruppe,
                                       &FBodenbelag, &FDispo, &FObjekt, &FVertrag})
    D->reset();
  // The room-book table belongs to the controller: it is only emptied, never freed.
  if (qRaumdaten().Active())
    qRaumdaten().EmptyTable();
}

void TOfferteSession::NewQuote()
{
  if (!FController.AskSaveChanges(sgNewQuote))
    return;
  // With the database closed, opening it is all this click does.
  if (FController.OpenState() == osClosed) {
    FController.OpenDatabase(QString());
    return;
  }
  // Without a wizard hook the command does nothing after the save question.
  if (!Hooks.NewQuoteWizard)
    return;
  // The letters of the new quote are signed by the own firm.
  if (FController.Services.AskOwnFirm)
    FController.Services.AskOwnFirm(ofaNewQuote);
  const int Key = Hooks.NewQuoteWizard();
  // Only a positive key from the wizard is opened.
  if (Key > 0)
    OpenQuote(Key);
}

void TOfferteSession::mnbSchliessenClick()
{
  if (FController.AskSaveChanges(sgCloseQuote))
    CloseQuote(true);
}

// ---------------------------------------------------------------- load

std::unique_ptr<TDataSet> TOfferteSession::Query(const QString &ASQL)
{
  // Every query of this helper takes FKey as its one parameter and needs a connected data module.
  return FController.DataModule()->CreateQuery(ASQL, QVariantList{FKey});
}

void TOfferteSession::WatchNewRecords(TDataSet &ADataSet)
{
  // Replaces any AfterInsert handler the dataset had, so new rows get only the hook's defaults.
  ADataSet.AfterInsert = [this](TDataSet &D) {
    if (Hooks.NewRecordDefaults)
      Hooks.NewRecordDefaults(D);
  };
}

bool TOfferteSession::LoadRecord()
{
  if (!FController.DataModule())
    return false;
  TbfwDataModule &Data = *FController.DataModule();
  FErgebnisVorlaeufig = false;
  // Fourteen steps are announced; each Step call passes -1 to the controller.
  FController.ProgressBegin(Tr("Kalkulation öffnen"), 14);
  FController.UserInterface().BeginBusy();
  // Raised for the whole load so DataChange ignores the events of filling; both the error path and
  // the normal path lower it again.
  ++FInternalUpdate;
  auto Step = [this] { FController.ProgressStep(-1); };
  bool Ok = false;
  try {
    // A reload replaces everything, including the watchers and the business logic.
    FreeDatasets();
    // The contract.
    FVertrag = Query(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"));
    // A key without a contract row leaves Ok false and skips every other query.
    if (!FVertrag->IsEmpty()) {
      TDataSet &V = *FVertrag;
      SetFormat(V, QStringLiteral("StundensatzBasis"), QStringLiteral("#,0.00"));
      SetFormat(V, QStringLiteral("PauschalBetrag"), QStringLiteral("#,0.00"), QStringLiteral("0.00"));
      SetFormat(V, QStringLiteral("PauschalAufwandStd"), QStringLiteral("#,0.00 \"Std.\""), QStringLiteral("0.00"));
      MarkBetragFelder(V);
      const int ObjektID = V.FieldByName(QStringLiteral("FkObjekt")).AsInteger();
      FController.SetQuoteKeys(FKey, ObjektID);
      // Figures the user enters are checked against what a quote can mean.
      InstallEingabeGrenzen(V, etVertrag);
      dsData.SetDataSet(&V);
      // The business logic works on the contract dataset through dsData, so dsData is set first.
      FBLObjektVertrag = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&Data, &V, &dsData);
      if (Hooks.ContractLoaded)
        Hooks.ContractLoaded();
      Step();

      // Site, deployment plans, floor coverings.
      FObjekt = Data.CreateQuery(QStringLiteral("SELECT * FROM tObjekt WHERE ObjektID = ?"), QVariantList{ObjektID});
      dsObjekt.SetDataSet(FObjekt.get());
      FDispo = Query(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = ?"));
      WatchNewRecords(*FDispo);
      InstallEingabeGrenzen(*FDispo, etDispositionsplan);
      dsDispo.SetDataSet(FDispo.get());
      FBodenbelag = Query(QStringLiteral("SELECT * FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = ?"));
      WatchNewRecords(*FBodenbelag);
      dsBodenbelag.SetDataSet(FBodenbelag.get());
      Step();

      // Cleaning groups.
      FReinigungsgruppe =
          Query(QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ?"));
      TDataSet &G = *FReinigungsgruppe;
      // Formats orgRichtleistungBelag1 to 5 and 1B to 5B; SetFormat skips any of them the table
      // lacks.
      for (int I = 1; I <= 5; ++I) {
        const QString N = QString::number(I);
        SetFormat(G, QStringLiteral("orgRichtleistungBelag") + N, QStringLiteral("#,0.00\" m²/h\""),
                  QStringLiteral("#,0.00"));
        SetFormat(G, QStringLiteral("orgRichtleistungBelag") + N + QLatin1Char('B'),
                  QStringLiteral("#,0.00\" m²/h\""), QStringLiteral("#,0.00"));
      }
      for (const char *K : {"orgRLKU1", "orgRLKU2", "orgRLKD1", "orgRLKD2"}) {
        SetFormat(G, QLatin1String(K) + QStringLiteral("Flaeche"), QStringLiteral("#,0.00\" m²\""),
                  QStringLiteral("#,0.00"));
        SetFormat(G, QLatin1String(K) + QStringLiteral("Faktor"), QStringLiteral("#,0.00\"%\""),
                  QStringLiteral("#,0.00"));
      }
      WatchNewRecords(G);
      InstallEingabeGrenzen(G, etReinigungsgruppe);
      dsReinigungsgruppe.SetDataSet(&G);
      Step();

      // Resource types and resources.
      FRessourcenTyp = Data.CreateQuery(QStringLiteral("SELECT * FROM tRessourceTyp"));
      dsRessourcenTyp.SetDataSet(FRessourcenTyp.get());
      FRessourcen = Query(QStringLiteral("SELECT * FROM tObjektVertragRessource WHERE resFkObjektVertrag = ?"));
      WatchNewRecords(*FRessourcen);
      dsRessourcen.SetDataSet(FRessourcen.get());
      Step();

      LoadRaumdaten();
      Step();

      // Room additions as a copy the room book edits freely, their types,
      // documents, hourly rates, activity categories, variables.
      FRaumZusatz = Query(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = ?"));
      // Room additions are edited in this sync copy; the query only feeds it and is the dataset
      // reloaded from the file.
      FRaumZusatzSync = std::make_unique<TBCSyncDataset>();
      WatchNewRecords(*FRaumZusatzSync);
      LoadRaumZusatzCopy();
      FRaumZusatzTyp =
          Query(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = ?"));
      WatchNewRecords(*FRaumZusatzTyp);
      dsRaumZusatzTyp.SetDataSet(FRaumZusatzTyp.get());
      FDoc = Query(QStringLiteral("SELECT * FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = ?"));
      WatchNewRecords(*FDoc);
      dsDoc.SetDataSet(FDoc.get());
      FStundensatz = Query(QStringLiteral("SELECT * FROM tObjektVertragStundensatz WHERE ovsFkObjektVertrag = ?"));
      WatchNewRecords(*FStundensatz);
      dsStundensatz.SetDataSet(FStundensatz.get());
      FTaetigkeitKat =
          Query(QStringLiteral("SELECT * FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = ?"));
      WatchNewRecords(*FTaetigkeitKat);
      dsTaetigkeitKat.SetDataSet(FTaetigkeitKat.get());
      FVariable = Query(QStringLiteral("SELECT * FROM tObjektVertragVariable WHERE ovvFkObjektVertrag = ?"));
      dsVariable.SetDataSet(FVariable.get());
      Step();

      // The calculator and the watchers need every dataset above, so they come last.
      SetupCalculator();
      WatchInputs();
      Step();
      Ok = true;
    }
  } catch (const std::exception &E) {
    // The counter, datasets, busy state and progress are put back before the dialog shows.
    Debug(QStringLiteral("LoadRecord: ") + ErrorText(E));
    --FInternalUpdate;
    FreeDatasets();
    FController.UserInterface().EndBusy();
    FController.ProgressEnd();
    ShowTaskDialog(Tr("Die Kalkulation kann nicht geöffnet werden."), ErrorText(E), mtError, QString(), -1, 0,
                   mbOK);
    return false;
  }
  --FInternalUpdate;
  if (!Ok) {
    // A key without a contract row: nothing of it stays loaded.
    FreeDatasets();
    FController.UserInterface().EndBusy();
    FController.ProgressEnd();
    return false;
  }
  // The room book is left on its first row.
  qRaumdaten().First();
  // A type deleted on the option page takes its room additions along.
  InstallRaumZusatzTypDeleteHook();
  SetCurrentOfferteDaten(this);
  if (Hooks.Loaded)
    Hooks.Loaded();
  UpdateCaptions();
  FController.SetModifications(0);
  // Reads the file's own flag into the window without writing it back.
  SetCalculationDirty(FVertrag->FieldByName(QStringLiteral("KalkulationDirty")).AsInteger() != 0, false);
  FController.UserInterface().EndBusy();
  FController.ProgressEnd();
  Q_EMIT QuoteLoaded();
  return true;
}

void TOfferteSession::LoadRaumdaten()
{
  // treeID and treeParent are aliases of the key and the folder, and ORDER BY makes the last row
  // the one with the highest treeID.
  auto Q = Query(QStringLiteral("SELECT tArbeitsposition.*, ArbeitspositionID AS treeID, FkOrdner AS treeParent "
                                "FROM tArbeitsposition WHERE FkObjektVertrag = ? ORDER BY ArbeitspositionID"));
  TMemTable &T = qRaumdaten();
  // The source is detached first, so no control sees the table while its fields are rebuilt.
  dsRaumdaten.SetDataSet(nullptr);
  T.Close();
  T.ClearFields();
  // The key as a plain integer at index 0: the table numbers nothing
  // itself; new rows get their key when the room book is saved.
  T.AddField(QStringLiteral("ArbeitspositionID"), ftInteger).Tag = 1;
  for (int I = 0; I < Q->FieldCount(); ++I) {
    const TField &F = Q->Fields(I);
    if (F.FieldName().compare(QLatin1String("ArbeitspositionID"), Qt::CaseInsensitive) == 0)
      continue;
    // An auto-increment column becomes a plain integer, like the key above.
    T.AddField(F.FieldName(), F.DataType() == ftAutoInc ? ftInteger : F.DataType(), F.Size());
  }
  MarkBetragFelder(T);
  T.Open();
  InstallEingabeGrenzen(T, etRaumbuch);
  // The query is freed next: its rows move over instead of being copied.
  T.TakeRecords(*Q);
  Q.reset();

  const std::vector<TBookmark> Rows = T.AllRecords();
  // Counter = last treeID + 1, e.g. rows up to 12 give 13.
  if (!Rows.empty())
    FRaumdatenCounter = int(T.RecordInt(Rows.back(), T.FieldByName(QStringLiteral("treeID")).Index())) + 1;
  else {
    // An empty room book gets a root row "Raumbuch" with FkArt 0; if posting fails the edit is
    // cancelled and the table stays empty.
    try {
      T.Append();
      T.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(Tr("Raumbuch"));
      T.FieldByName(QStringLiteral("FkArt")).SetAsInteger(0);
      T.Post();
    } catch (const std::exception &E) {
      Debug(QStringLiteral("room-book root: ") + ErrorText(E));
      T.Cancel();
    }
  }
  dsRaumdaten.SetDataSet(&T);
}

void TOfferteSession::SetupCalculator()
{
  TObjektProgrammCalculator *C = FController.Calculator();
  if (!C)
    return;
  // Lookup tables the quote does not provide are set to null.
  C->SetdsPos(&qRaumdaten());
  C->SetdsFaktorVerschmutzung(nullptr);
  C->SetdsFaktorSchwierigkeit(nullptr);
  C->SetdsArbeitsart(nullptr);
  C->SetdsDispositionsplan(nullptr);
  C->SetdsObjektDispositionsplan(FDispo.get());
  C->SetdsObjektVertrag(FVertrag.get());
  C->SetdsBodenbelag(FBodenbelag.get());
  C->SetdsReinigungsgruppen(FReinigungsgruppe.get());
  C->SetdsRaumzusatz(FRaumZusatzSync.get());
  C->SetdsRaumzusatzTyp(FRaumZusatzTyp.get());
  C->SetIstOfferte(true);
  // Position 0 restarts the progress with the current text and AMax as total; any other position
  // is passed on as a step.
  C->OnProgress = [this](int APosition, int AMax) {
    if (APosition == 0)
      FController.ProgressBegin(FController.Progress().Text, AMax);
    else
      FController.ProgressStep(APosition);
  };
}

void TOfferteSession::UpdateCaptions()
{
  TOfferteCaptions C;
  // Only a site with FkObjektArt 1 gets address captions; any other type, or no site, gets the
  // template captions and hides title, customer and contact person.
  const bool RealSite =
      FObjekt && !FObjekt->IsEmpty() && FObjekt->FieldByName(QStringLiteral("FkObjektArt")).AsInteger() == 1;
  if (RealSite) {
    C.Adr = Tr("Adresse");
    C.Ort = Tr("PLZ / Ort");
    C.Objekt = Tr("Objekt");
  } else {
    C.Adr = Tr("Titel");
    C.Ort = Tr("Version");
    C.Objekt = Tr("Vorlage");
    C.TitelVisible = false;
    C.KundeVisible = false;
  }
  C.AnsprechpersonVisible = C.KundeVisible;
  FCaptions = C;
  Q_EMIT CaptionsChanged();
}

// ---------------------------------------------------------------- queries

QString TOfferteSession::QuoteText() const
{
  // Empty without a contract row; the site part is left out when no site row is loaded.
  if (!FVertrag || FVertrag->IsEmpty())
    return QString();
  const QString Adresse =
      FObjekt && !FObjekt->IsEmpty() ? FObjekt->FieldByName(QStringLiteral("Adresse")).AsString() : QString();
  const QString Nr = FVertrag->FieldByName(QStringLiteral("ObjektVertragNr")).AsString();
  // A site without an address (a new object) shows its number alone, not ", 261214-01".
  return JoinNonEmpty({Adresse, Nr}, QStringLiteral(", "));
}

bool TOfferteSession::HasCleaningGroups() const { return FReinigungsgruppe && !FReinigungsgruppe->IsEmpty(); }

QStringList TOfferteSession::DirtyColumns()
{
  return {QStringLiteral("JahrTotalBetrag"), QStringLiteral("JahrTotalMinuten"), QStringLiteral("GFlaeche"),
          QStringLiteral("AufwandMinuten"), QStringLiteral("RichtleistungFlaecheProStd")};
}

// ---------------------------------------------------------------- dirty flag

void TOfferteSession::WriteDirtyField(const QVariant &AValue)
{
  // Nothing is written without a contract row.
  if (!FVertrag || FVertrag->IsEmpty())
    return;
  TField &F = FVertrag->FieldByName(QStringLiteral("KalkulationDirty"));
  // Returns early when nothing would change, e.g. field 1 and value 1, or field null and value
  // invalid or null.
  if (F.IsNull() == (!AValue.isValid() || AValue.isNull()) && (F.IsNull() || F.AsInteger() == AValue.toInt()))
    return;
  // Only a browsing contract is put into edit and posted; during an edit or insert the value joins
  // the pending row and is saved with it.
  const bool WasBrowsing = FVertrag->State() == dsBrowse;
  // The program writes this; it is no unsaved edit of the user's.
  const int OldTag = Tag(dsData);
  // Tag 1 keeps StateChange from adding miObjektVertrag for this program write.
  if (WasBrowsing)
    SetTag(dsData, 1);
  try {
    if (WasBrowsing)
      FVertrag->Edit();
    F.SetValue(AValue);
    if (WasBrowsing)
      FVertrag->Post();
  } catch (const std::exception &E) {
    Debug(QStringLiteral("KalkulationDirty: ") + ErrorText(E));
    // Cancels only the edit this method began.
    if (WasBrowsing && Editing(FVertrag.get()))
      FVertrag->Cancel();
  }
  // The old tag comes back even after an error.
  SetTag(dsData, OldTag);
}

// Clears FDirtyDurch on every false, but emits ContentStyleChanged only for a new value or the
// first call after a load.
void TOfferteSession::SetCalculationDirty(bool ADirty, bool AWrite)
{
  if (AWrite)
    WriteDirtyField(ADirty ? 1 : 0);
  if (!ADirty)
    FDirtyDurch = nullptr;
  if (FCalculationDirtyKnown && FCalculationDirty == ADirty)
    return;
  FCalculationDirtyKnown = true;
  FCalculationDirty = ADirty;
  Q_EMIT ContentStyleChanged(ContentStyle());
}

// ---------------------------------------------------------------- events

void TOfferteSession::StateChange(TDataSource &ASource)
{
  const TDataSet *D = ASource.DataSet();
  if (!D)
    return;
  // Tag 1 marks a fill by the program, which adds no modification bit.
  const bool Filling = Tag(ASource) == 1;
  if (&ASource == &dsData) {
    if (Editing(D) && !Filling)
      AddModification(miObjektVertrag);
    if (Hooks.ContractStateChanged)
      Hooks.ContractStateChanged();
  } else if (&ASource == &dsObjekt) {
    if (Editing(D) && !Filling)
      AddModification(miObjekt);
  } else if (&ASource == &dsRaumdaten) {
    if (Editing(D) && !Filling)
      AddModification(miRaumbuch);
  } else if (&ASource == &dsLV) {
    if (Editing(D) && !Filling)
      AddModification(miLeistungsverzeichnis);
  } else if (&ASource == &dsBodenbelag) {
    // A new floor-covering row gets obtFkBelagstyp 1.
    if (D->State() == dsInsert)
      if (TField *F = D->FindField(QStringLiteral("obtFkBelagstyp")))
        F->SetAsInteger(1);
  }
}

void TOfferteSession::DataChange(TDataSource &ASource, TField *AField)
{
  // Ignored while the program fills datasets itself.
  if (InternalUpdate())
    return;
  // A null field on the room book means a row move, which only calls RaumdatenMoved.
  if (&ASource == &dsRaumdaten && !AField) {
    if (Hooks.RaumdatenMoved)
      Hooks.RaumdatenMoved();
    return;
  }
  if (AField) {
    const QString Name = AField->FieldName().toLower();
    CommonRules(ASource, Name, *AField);
    DirtyRule(ASource, *AField);
  }
  // Every change on dsData, including a row move, also calls FlatRate(false).
  if (&ASource == &dsData && Hooks.FlatRate)
    Hooks.FlatRate(false);
}

void TOfferteSession::CommonRules(TDataSource &ASource, const QString &AName, TField &AField)
{
  // Names arrive lower-cased from DataChange.
  if (AName == QLatin1String("objektvertragnr"))
    FController.UpdateTitle();
  else if (AName == QLatin1String("stundensatzbasis") || AName == QLatin1String("pauschalbetrag") ||
           AName == QLatin1String("pauschalaufwand") || AName == QLatin1String("pauschalaufwandstd")) {
    if (Hooks.FlatRate)
      Hooks.FlatRate(true);
  } else if (AName == QLatin1String("fkobjektvertragreinigungsgruppe") && &ASource == &dsRaumdaten &&
             !AField.IsNull() && FReinigungsgruppe) {
    // A room takes its cleaning group's standard plan.
    const QVariant Plan = FReinigungsgruppe->Lookup(QStringLiteral("orgID"), AField.Value(),
                                                    QStringLiteral("orgFkDispositionsplanStandard"));
    if (Plan.isValid())
      if (TField *F = AField.DataSet()->FindField(QStringLiteral("FkObjektDispositionsplan")))
        F->SetValue(Plan);
  }
}

// Sources not listed, such as dsLV or dsDoc, give an empty name, so DirtyRule ignores them.
QString TOfferteSession::TableOf(const TDataSource &ASource) const
{
  const std::pair<const TDataSource *, const char *> Tables[] = {
      {&dsData, KTabelleVertrag},
      {&dsRaumdaten, KTabelleRaumbuch},
      {&dsDispo, KTabelleDispo},
      {&dsBodenbelag, KTabelleBelag},
      {&dsReinigungsgruppe, KTabelleGruppe},
      {&dsRaumZusatz, KTabelleZusatz},
      {&dsRaumZusatzTyp, KTabelleZusatzTyp},
  };
  for (const auto &[Source, Table] : Tables)
    if (Source == &ASource)
      return QString::fromLatin1(Table);
  return QString();
}

// While the user types: a value that goes into a figure and differs from
// the one the figures were worked out from marks them at once, before its
// row is posted.
void TOfferteSession::DirtyRule(const TDataSource &ASource, const TField &AField)
{
  const QString Table = TableOf(ASource);
  if (Table.isEmpty())
    return;
  TEingabenWaechter *W = WaechterOf(AField.DataSet());
  // With a watcher, the watcher decides whether the value differs from what the figures used;
  // without one, the table's calculation inputs decide.
  if (!(W ? W->Aendert(AField) : AendertBerechnung(KalkulationsEingaben(), Table, AField))) {
    // A value put back: when this row's edit alone put the figures out of
    // date and it no longer differs from what they read, they are current.
    if (W && FCalculationDirty && FDirtyDurch == AField.DataSet() && !W->ZeileWeichtAb())
      FiguresCurrentAgain();
    return;
  }
  // The first change records which dataset caused it and the flag's prior value; a change on a
  // second dataset clears FDirtyDurch, so undoing one of them no longer makes the figures current.
  if (!FCalculationDirty) {
    FDirtyDurch = AField.DataSet();
    FDirtyFeldVorher = FVertrag && !FVertrag->IsEmpty()
                           ? FVertrag->FieldByName(QStringLiteral("KalkulationDirty")).Value()
                           : QVariant();
  } else if (FDirtyDurch != AField.DataSet()) {
    FDirtyDurch = nullptr;
  }
  SetCalculationDirty(true, true);
}

// The figures are out of date without any single edit that could take it back.
void TOfferteSession::MarkDirtySettled()
{
  FDirtyDurch = nullptr;
  SetCalculationDirty(true, true);
}

void TOfferteSession::InputChanged()
{
  // Watcher callbacks outside WatchingInputs mark nothing.
  if (WatchingInputs())
    MarkDirtySettled();
}

void TOfferteSession::MarkCalculationDirty()
{
  if (Loaded())
    MarkDirtySettled();
}

TEingabenWaechter *TOfferteSession::WaechterOf(const TDataSet *ADataSet) const
{
  for (TEingabenWaechter *W : AllWaechter())
    if (&W->DataSet() == ADataSet)
      return W;
  return nullptr;
}

std::vector<TEingabenWaechter *> TOfferteSession::AllWaechter() const
{
  std::vector<TEingabenWaechter *> All;
  if (FRaumdatenWaechter)
    All.push_back(FRaumdatenWaechter.get());
  for (const auto &W : FWaechter)
    All.push_back(W.get());
  return All;
}

// Each watcher records the rows as they are now as the state the figures were worked out from.
void TOfferteSession::FiguresCurrent()
{
  for (TEingabenWaechter *W : AllWaechter())
    W->Festhalten();
}

void TOfferteSession::WatchEdits(TDataSet *ADataSet, int AItem)
{
  if (!ADataSet)
    return;
  using TEvent = TDataSet::TDataSetEvent;
  // The lambdas capture the index rather than a pointer, because a later push_back can move the
  // vector; each one checks the index first.
  FEditWatches.push_back({ADataSet, AItem, false, 0, 0, 0});
  const size_t Index = FEditWatches.size() - 1;
  // When an edit begins from browse, it notes whether the part's bit was already set, so a cancel
  // can tell whether this edit added it.
  auto Begin = [this, Index](const TEvent::THandler &ARest, TDataSet &D) {
    if (D.State() == dsBrowse && Index < FEditWatches.size())
      FEditWatches[Index].WasSet = (FController.Modifications() & FEditWatches[Index].Item) != 0;
    ARest(D);
  };
  TEditWatch &W = FEditWatches.back();
  W.EditLink = ADataSet->BeforeEdit.AddLink(Begin);
  W.InsertLink = ADataSet->BeforeInsert.AddLink(Begin);
  // The dataset's own cancel handling runs first, then the bit and the dirty flag are taken back.
  W.CancelLink = ADataSet->AfterCancel.AddLink([this, Index](const TEvent::THandler &ARest, TDataSet &D) {
    ARest(D);
    if (Index < FEditWatches.size())
      EditCancelled(FEditWatches[Index]);
  });
}

void TOfferteSession::UnwatchEdits(bool AKeepRoomBook)
{
  std::vector<TEditWatch> Kept;
  for (TEditWatch &W : FEditWatches) {
    // With AKeepRoomBook the room book's watch survives; its lambdas hold index 0, which stays
    // valid since it is pushed back first.
    if (AKeepRoomBook && W.DataSet == &qRaumdaten()) {
      Kept.push_back(W);
      continue;
    }
    W.DataSet->BeforeEdit.RemoveLink(W.EditLink);
    W.DataSet->BeforeInsert.RemoveLink(W.InsertLink);
    W.DataSet->AfterCancel.RemoveLink(W.CancelLink);
  }
  FEditWatches.clear();
  // The room book's links know their index: it stays the first.
  for (TEditWatch &W : Kept)
    FEditWatches.push_back(W);
}

void TOfferteSession::EditCancelled(TEditWatch &AWatch)
{
  // A cancel brings back the row as it was before its edit began.
  if (AWatch.Item && !AWatch.WasSet && (FController.Modifications() & AWatch.Item) && !InternalUpdate())
    FController.SetModifications(FController.Modifications() & ~AWatch.Item);
  if (FDirtyDurch != AWatch.DataSet || !FCalculationDirty)
    return;
  // That edit alone made the figures out of date.
  FiguresCurrentAgain();
}

void TOfferteSession::FiguresCurrentAgain()
{
  // The contract's flag as it was before the mark (a cancelled contract
  // row has it back already).
  const bool Cancelled = FDirtyDurch == FVertrag.get() && !Editing(FVertrag.get());
  FDirtyDurch = nullptr;
  if (!Cancelled)
    WriteDirtyField(FDirtyFeldVorher);
  SetCalculationDirty(false, false);
}

void TOfferteSession::ReplacedInFile(const QString &ATable, const QString &AColumn)
{
  const TBerechnungsEingaben &E = KalkulationsEingaben();
  // An empty column counts for any figure of the table; otherwise only that column counts.
  if (AColumn.isEmpty() ? E.HatZahlen(ATable) : E.Zahl(ATable, AColumn))
    MarkCalculationDirty();
}

void TOfferteSession::TakenOver(const TCopyCalculationDataItems &AItems)
{
  // What each part replaces in the file.
  const std::pair<TCopyCalculationDataItem, std::pair<const char *, const char *>> Parts[] = {
      {ccdDokumente, {"tObjektVertragPosition", ""}},
      {ccdBerechnungsschema, {KTabelleSchema, ""}},
      {ccdBerechnungsschema, {KTabelleSchemaPos, ""}},
      {ccdVariablen, {"tObjektVertragVariable", ""}},
      {ccdObjektVertragWegleitung, {"tObjektVertrag", "Wegleitung"}},
      {ccdObjektNotizen, {"tObjekt", "Text"}},
  };
  // ccdBerechnungsschema has two entries, so both scheme tables are checked.
  for (const auto &[Item, Where] : Parts)
    if (AItems.contains(Item))
      ReplacedInFile(QString::fromLatin1(Where.first), QString::fromLatin1(Where.second));
}

void TOfferteSession::WatchInputs()
{
  // Drops the earlier watches except the room book's before building new ones.
  UnwatchEdits(true);
  FWaechter.clear();
  const std::pair<TDataSet *, const char *> Watched[] = {
      {FVertrag.get(), KTabelleVertrag},
      {FDispo.get(), KTabelleDispo},
      {FBodenbelag.get(), KTabelleBelag},
      {FReinigungsgruppe.get(), KTabelleGruppe},
      {FRaumZusatzSync.get(), KTabelleZusatz},
      {FRaumZusatzTyp.get(), KTabelleZusatzTyp},
  };
  for (const auto &[DataSet, Table] : Watched)
    if (DataSet) {
      FWaechter.push_back(std::make_unique<TEingabenWaechter>(
          *DataSet, QString::fromLatin1(Table), [this] { InputChanged(); }, [this] { return WatchingInputs(); }));
      // Only the contract's edits carry a modification bit; the other tables are watched for the
      // dirty flag alone.
      WatchEdits(DataSet, DataSet == FVertrag.get() ? miObjektVertrag : 0);
    }
  // The site is watched for edits but gets no input watcher.
  WatchEdits(FObjekt.get(), miObjekt);
  // A type is looked up by its key: it moves figures when it goes only
  // where additions of the quote are of that type (they go with it).
  if (FRaumZusatzTyp)
    FRaumZusatzTyp->BeforeDelete.AddLink([this](const TDataSet::TDataSetEvent::THandler &ARest, TDataSet &D) {
      const TField *Id = D.FindField(QStringLiteral("orztID"));
      TBCSyncDataset *Zusatz = FRaumZusatzSync.get();
      // The check runs before the delete, while the row is still current; InputChanged follows
      // only after the delete went through.
      const bool Used =
          D.State() == dsBrowse && Id && !Id->IsNull() && Zusatz && Zusatz->Active() &&
          Zusatz->Lookup(QStringLiteral("orzFkTyp"), Id->Value(), QStringLiteral("orzID")).isValid();
      ARest(D);
      if (Used)
        InputChanged();
    });
}

void TOfferteSession::LoadRaumZusatzCopy()
{
  FRaumZusatzSync->LoadFromDataset(*FRaumZusatz, QStringLiteral("orzID"));
  InstallEingabeGrenzen(*FRaumZusatzSync, etRaumZusatz);
  dsRaumZusatz.SetDataSet(FRaumZusatzSync.get());
}

// Refresh and copy run under FInternalUpdate; a failure is only logged and leaves the copy as it
// was.
void TOfferteSession::ReloadRaumZusatz()
{
  if (!FRaumZusatz || !FRaumZusatzSync)
    return;
  ++FInternalUpdate;
  try {
    if (auto *Q = dynamic_cast<TSQLQueryBase *>(FRaumZusatz.get()))
      Q->Refresh();
    LoadRaumZusatzCopy();
  } catch (const std::exception &E) {
    Debug(QStringLiteral("room additions: ") + ErrorText(E));
  }
  --FInternalUpdate;
}

// ---------------------------------------------------------------- save and discard

std::vector<TOfferteSession::TKept> TOfferteSession::KeepDatasets()
{
  std::vector<TKept> Kept;
  // The query of room additions is kept, not its sync copy, and inactive datasets are skipped.
  for (TDataSet *D : {FVertrag.get(), FObjekt.get(), FDispo.get(), FBodenbelag.get(), FReinigungsgruppe.get(),
                      FRessourcen.get(), FRaumZusatz.get(), FRaumZusatzTyp.get(), FDoc.get(), FStundensatz.get(),
                      FTaetigkeitKat.get(), FVariable.get()}) {
    if (!D || !D->Active())
      continue;
    TKept K;
    K.DataSet = D;
    K.State = D->State();
    if (auto *Q = dynamic_cast<TSQLQueryBase *>(D))
      K.KeyFields = Q->KeyFields();
    // Keys are read on an insert row too, though RestoreDataset appends instead of locating it.
    if (!D->IsEmpty() || K.State == dsInsert)
      for (const QString &F : K.KeyFields)
        K.Key << D->FieldByName(F).Value();
    if (Editing(D))
      for (int I = 0; I < D->FieldCount(); ++I)
        K.Values << D->Fields(I).Value();
    Kept.push_back(std::move(K));
  }
  // Links only once the vector no longer moves.
  for (TKept &K : Kept) {
    // Returning the vector moves its buffer, so these pointers stay valid until ReleaseDatasets.
    bool *Touched = &K.Touched;
    auto Mark = [Touched](const TDataSet::TDataSetEvent::THandler &ARest, TDataSet &D) {
      *Touched = true;
      ARest(D);
    };
    K.PostLink = K.DataSet->AfterPost.AddLink(Mark);
    K.DeleteLink = K.DataSet->AfterDelete.AddLink(Mark);
    K.OpenLink = K.DataSet->AfterOpen.AddLink(Mark);
  }
  return Kept;
}

void TOfferteSession::ReleaseDatasets(std::vector<TKept> &AKept)
{
  for (TKept &K : AKept) {
    K.DataSet->AfterPost.RemoveLink(K.PostLink);
    K.DataSet->AfterDelete.RemoveLink(K.DeleteLink);
    K.DataSet->AfterOpen.RemoveLink(K.OpenLink);
  }
}

void TOfferteSession::RestoreDataset(const TKept &AKept)
{
  TDataSet &D = *AKept.DataSet;
  // A dataset that was browsing, stays browsing and was not touched is left as it is.
  const bool Unchanged = !AKept.Touched && AKept.State == dsBrowse && D.State() == dsBrowse;
  if (Unchanged || !D.Active())
    return;
  ++FInternalUpdate;
  try {
    if (Editing(&D))
      D.Cancel();
    // What the file holds again: the rolled-back writes are gone from it.
    if (auto *Q = dynamic_cast<TSQLQueryBase *>(&D))
      Q->Refresh();
    const bool Found = AKept.Key.isEmpty() || AKept.State == dsInsert ||
                       D.Locate(AKept.KeyFields.join(QLatin1Char(';')),
                                AKept.Key.size() == 1 ? AKept.Key.first() : QVariant(AKept.Key));
    // Then the row the user was typing into, as an edit or an insert again.
    if (Found && (AKept.State == dsEdit || AKept.State == dsInsert)) {
      if (AKept.State == dsInsert)
        D.Append();
      else
        D.Edit();
      for (int I = 0; I < D.FieldCount() && I < AKept.Values.size(); ++I) {
        TField &F = D.Fields(I);
        // Read-only fields and unchanged values are not written again.
        if (!F.ReadOnly && !SameValue(F.Value(), AKept.Values.at(I)))
          F.SetValue(AKept.Values.at(I));
      }
    }
  } catch (const std::exception &E) {
    Debug(QStringLiteral("restore after a failed save: ") + ErrorText(E));
  }
  --FInternalUpdate;
}

void TOfferteSession::ReportSaveError(const QString &AError)
{
  ShowTaskDialog(Tr("Die Änderungen konnten nicht gespeichert werden."), AError, mtError, QString(), -1, 0, mbOK);
}

bool TOfferteSession::SaveRecord()
{
  TbfwDataModule *Data = FController.DataModule();
  const TModificatedItems M = FController.Modifications();
  // Nothing to save, or no loaded quote, counts as success.
  if (!Data || !Loaded() || M == 0)
    return true;
  // Keys, positions and results a save writes are no change of the user's.
  const TProgrammSchreibt Schreibt(*this);
  ++FSaving;
  // A shared_ptr owning null with a deleter still calls that deleter, so FSaving drops on every
  // exit.
  const std::shared_ptr<void> SavingEnds(nullptr, [this](void *) { --FSaving; });

  // What ran, to undo in memory when the transaction is rolled back.
  std::vector<std::function<void()>> Undo;
  auto RunPart = [&Undo](TOfferteSavePart *APart) {
    if (!APart)
      return;
    // The undo is recorded before Save runs, so a part that fails halfway is rolled back too; a
    // null part is skipped.
    Undo.push_back([APart] { APart->Rollback(); });
    if (!APart->Save()) {
      const QString Text = APart->ErrorText();
      throw Exception(Text.isEmpty() ? Tr("Ein Teil der Kalkulation konnte nicht gespeichert werden.") : Text);
    }
  };

  TModificatedItems Done = 0;
  TOfferteUsageKinds Kinds = 0;
  bool Begun = false;
  QString Error;
  const bool DirtyBefore = FCalculationDirty;
  const TDataSet *DirtyDurchBefore = FDirtyDurch;
  // The rows the figures were worked out from while being edited: a post
  // forgets them, a rolled-back save brings the edits back.
  std::vector<std::pair<TEingabenWaechter *, TEingabenWaechter::TStand>> Staende;
  for (TEingabenWaechter *W : AllWaechter())
    Staende.emplace_back(W, W->Stand());
  std::vector<TKept> Kept = KeepDatasets();
  try {
    if (!Data->TransBegin())
      throw Exception(Data->LastErrorMsg());
    Begun = true;
    // Parts run in this order: room book, service catalogue, site, contract; Done collects the
    // bits handled.
    if (M & (miRaumbuch | miKalkulation)) {
      RunPart(RaumbuchPart.get());
      Done |= miRaumbuch | miKalkulation;
      Kinds |= ukReinigungsgruppen | ukDispositionsplaene | ukBodenbelaege;
    }
    if (M & miLeistungsverzeichnis) {
      RunPart(LeistungsverzeichnisPart.get());
      Done |= miLeistungsverzeichnis;
      Kinds |= ukTaetigkeiten | ukReinigungsgruppen | ukDispositionsplaene;
    }
    if (M & miObjekt) {
      if (Editing(FObjekt.get()))
        FObjekt->Post();
      Done |= miObjekt;
    }
    if (M & miObjektVertrag) {
      if (Hooks.FlatRate)
        Hooks.FlatRate(true);
      if (Editing(FVertrag.get()))
        FVertrag->Post();
      // The scheme part runs only for a non-zero FkBerechnungsmethode.
      if (FVertrag->FieldByName(QStringLiteral("FkBerechnungsmethode")).AsInteger() != 0)
        RunPart(SchemaPart.get());
      Done |= miObjektVertrag;
    }
    if (Kinds && Hooks.RecountUsage)
      Hooks.RecountUsage(Kinds);
    // The inputs of the results written before are stored now: the file's
    // flag says what the window knows.
    if (FErgebnisVorlaeufig &&
        !Data->RunCommand(QStringLiteral("UPDATE tObjektVertrag SET KalkulationDirty = ? WHERE ObjektVertragID = ?"),
                          {FCalculationDirty ? 1 : 0, FController.ObjektVertragID()}))
      throw Exception(Data->LastErrorMsg());
    if (!Data->TransCommit())
      throw Exception(Data->LastErrorMsg());
    Begun = false;
  } catch (const std::exception &E) {
    Error = ErrorText(E);
    // An exception without text falls back to the data module's last error.
    if (Error.isEmpty())
      Error = Data->LastErrorMsg();
  }
  ReleaseDatasets(Kept);
  if (!Error.isEmpty() || Begun) {
    if (Begun) {
      try {
        Data->TransRollback();
      } catch (const std::exception &E) {
        Debug(QStringLiteral("rollback: ") + ErrorText(E));
      }
    }
    // Parts are undone in reverse order, each failure only logged.
    for (auto It = Undo.rbegin(); It != Undo.rend(); ++It) {
      try {
        (*It)();
      } catch (const std::exception &E) {
        Debug(QStringLiteral("undo after a failed save: ") + ErrorText(E));
      }
    }
    // Whichever part posted a row, the quote's rows are as the save found them.
    for (const TKept &K : Kept)
      RestoreDataset(K);
    for (const auto &[W, Stand] : Staende)
      W->SetStand(Stand);
    SetCalculationDirty(DirtyBefore, false);
    FDirtyDurch = DirtyDurchBefore;
    // Every bit as before: nothing of this save is in the file.
    FController.SetModifications(M);
    ReportSaveError(Error);
    return false;
  }
  FErgebnisVorlaeufig = false;
  // Re-read, so bits set while saving stay; only the bits in Done are cleared.
  FController.SetModifications(FController.Modifications() & ~Done);
  FController.UpdateTitle();
  return true;
}

bool TOfferteSession::ResultsFromUnsavedInputs() const
{
  // False while a save runs, since results written then belong to that save.
  return Loaded() && !Saving() && (FController.Modifications() & (miObjektVertrag | miRaumbuch | miKalkulation)) != 0;
}

void TOfferteSession::ResultsWrittenFromUnsavedInputs()
{
  TbfwDataModule *Data = FController.DataModule();
  if (!Data)
    return;
  const QVariantList Key{FController.ObjektVertragID()};
  // Only the first call keeps the file's flag; an unreadable flag counts as 1, so a later discard
  // will not mark the figures current.
  if (!FErgebnisVorlaeufig) {
    auto Q = Data->CreateQuery(QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = ?"),
                               Key);
    FDateiFlagVorher = Q && Q->Active() && !Q->IsEmpty() ? Q->Fields(0).Value() : QVariant(1);
  }
  if (!Data->RunCommand(QStringLiteral("UPDATE tObjektVertrag SET KalkulationDirty = 1 WHERE ObjektVertragID = ?"), Key))
    throw Exception(Data->LastErrorMsg());
  FErgebnisVorlaeufig = true;
}

void TOfferteSession::DiscardChanges(bool AAsk)
{
  if (AAsk && !ShowDestructiveQuestion(Tr("Wollen Sie die Änderungen wirklich verwerfen?")))
    return;
  TModificatedItems M = FController.Modifications();
  // Scheme results written from what is now thrown away go as well.
  const bool Vorlaeufig = FErgebnisVorlaeufig;
  const QVariant FlagVorher = FDateiFlagVorher;
  // Changes to the room book or the calculation, or results written from unsaved inputs, can only
  // be undone by reloading the quote.
  bool Reload = (M & (miRaumbuch | miKalkulation)) != 0 || Vorlaeufig;
  if (!Reload) {
    // A cancel that fails reloads the quote rather than leave a pending edit behind.
    for (auto [Item, DataSet] : {std::pair{miObjekt, FObjekt.get()}, std::pair{miObjektVertrag, FVertrag.get()}}) {
      if (!(M & Item) || !DataSet)
        continue;
      try {
        DataSet->Cancel();
      } catch (const std::exception &E) {
        Debug(QStringLiteral("cancel: ") + ErrorText(E));
        Reload = true;
      }
    }
    if (M & miLeistungsverzeichnis && Hooks.DiscardLeistungsverzeichnis)
      Hooks.DiscardLeistungsverzeichnis();
    // These parts are handled now; bits of other parts stay as they were.
    M &= ~(miObjekt | miObjektVertrag | miLeistungsverzeichnis);
    if (!Reload && FVertrag && !FVertrag->IsEmpty())
      SetCalculationDirty(FVertrag->FieldByName(QStringLiteral("KalkulationDirty")).AsInteger() != 0, false);
  }
  if (Reload) {
    // A reload that fails closes the quote and shows the list.
    if (!LoadRecord()) {
      CloseQuote(true);
      return;
    }
    M = 0;
    if (Vorlaeufig)
      SchemeFromFile(FlagVorher);
  }
  FController.SetModifications(M);
}

void TOfferteSession::SchemeFromFile(const QVariant &AFlagBefore)
{
  // The file's own inputs give its results again; it says current only
  // when it did before those results were written.
  try {
    if (Hooks.CalculateSchemeInSave)
      Hooks.CalculateSchemeInSave();
  } catch (const std::exception &E) {
    Debug(QStringLiteral("scheme after a discard: ") + ErrorText(E));
    return;
  }
  // Only a flag that was a valid 0 before makes the figures current and writes that back.
  if (AFlagBefore.isValid() && !AFlagBefore.isNull() && AFlagBefore.toInt() == 0)
    SetCalculationDirty(false, true);
}
