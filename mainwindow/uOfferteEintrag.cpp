/*
 * Carries out the main window's entry actions (new, details, delete, copy, paste) for every page
 * and registers the commands whose dialogs are wired in TOfferteDialoge. InstallCommands must run
 * after the dialogs are wired: it records the entry-action handlers that pages registered before,
 * routes every page through HandleEintragAction, and PageAction runs a recorded handler in place
 * of the built-in case. Deletions run inside a data-module transaction and clear references both
 * in the file and in the quote's in-memory datasets, then mark the calculation dirty. The quote
 * and customer lists are this object's own queries, rebuilt on the controller's page refresh and
 * freed when the database closes. The destructor puts back everything it replaced.
 */
#include "mainwindow/uOfferteEintrag.h"

#include "calculation/uDispositionsplan.h"
#include "calculation/uPersonPresenter.h"
#include "database/uBasePersonBL.h"
#include "database/uBCSpinnerSQL.h"
#include "database/ubfwDataModule.h"
#include "database/ubfwOptionsStorageDB.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwClipboard.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ubfwWindows.h"
#include "mainwindow/uOfferteClipboard.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/uOfferteTranslate.h"
#include "mainwindow/uRaumbuch.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"
#include "platform/sql/sqlCollation.h"
#include "platform/sql/sqlQueryBase.h"
#include "platform/sql/sqlTranslate.h"

#include <QCoreApplication>
#include <QUuid>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteEintrag", AText); }

// The option sets of the options dialog's pages.
constexpr int OptAlways = 0x1, OptFileOpen = 0x2, OptDocumentOpen = 0x4;

// Uses the framework Exception's Message when the object is one; any other std::exception gives
// what() decoded as UTF-8.
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

// HasRow implies Usable: a null or inactive dataset counts as having no row.
bool Usable(const TDataSet *ADataSet) { return ADataSet && ADataSet->Active(); }

bool HasRow(const TDataSet *ADataSet) { return Usable(ADataSet) && !ADataSet->IsEmpty(); }

// The fields of AFields that ADataSet has.
std::vector<TField *> FieldsOf(const TDataSet &ADataSet, const QStringList &AFields)
{
  std::vector<TField *> Fields;
  for (const QString &Name : AFields)
    if (TField *F = ADataSet.FindField(Name))
      Fields.push_back(F);
  return Fields;
}

// A null field never matches, so a key of 0 is not found in empty link columns.
bool HoldsKey(const TDataSet &ADataSet, TBookmark ARecord, const std::vector<TField *> &AFields, qint64 AKey)
{
  for (const TField *F : AFields)
    if (!ADataSet.RecordIsNull(ARecord, F->Index()) && ADataSet.RecordInt(ARecord, F->Index()) == AKey)
      return true;
  return false;
}

// The rows of ADataSet (filter or not) where one of AFields holds AKey.
int CountLinks(const TDataSet &ADataSet, const std::vector<TField *> &AFields, qint64 AKey)
{
  int Count = 0;
  // Counts rows, not fields: a row that holds the key in two columns counts once, because HoldsKey
  // returns at the first match.
  ADataSet.ForEachRecord([&](TBookmark R) {
    if (HoldsKey(ADataSet, R, AFields, AKey))
      ++Count;
  });
  return Count;
}

TSQLDialect DialectOf(const TbfwDataModule &AData)
{
  // Only the embedded database system maps to the SQLite dialect; every other system is treated as
  // MSSQL.
  return AData.DatabaseSystem() == dbsACR ? sdSQLite : sdMSSQL;
}

// Reads the dataset again and goes back to the row with AKey.
void Reopen(TDataSet &ADataSet, const QString &AKeyField, const QVariant &AKey)
{
  // Cancel drops a pending edit first, so Refresh reads the stored state; only SQL queries are
  // refreshed, other datasets just lose the edit. With an invalid key the cursor stays wherever
  // Refresh left it.
  try {
    ADataSet.Cancel();
    if (auto *Q = dynamic_cast<TSQLQueryBase *>(&ADataSet))
      Q->Refresh();
    if (AKey.isValid())
      ADataSet.Locate(AKeyField, AKey);
  } catch (const std::exception &) {
    // The grid shows what could be read.
  }
}

} // namespace

// FKept has one entry per page, and each entry holds five slots, one for each entry-action bit.
TOfferteEintrag::TOfferteEintrag(TOfferteSession &ASession, QObject *AParent)
    : QObject(AParent), FSession(ASession), FController(ASession.Controller()), FKept(pgiCount)
{
  // Both DatabaseClosing connections run: the lists are freed and the asked own-firm occasions are
  // forgotten, so the next database may ask again.
  connect(&FController, &TOfferteController::DatabaseClosing, this, &TOfferteEintrag::FreeLists);
  connect(&FController, &TOfferteController::DatabaseClosing, this, [this] { FOwnFirmAsked.clear(); });
  // Only the quote and customer pages have lists here; a refresh of any other page is ignored by
  // this object.
  connect(&FController, &TOfferteController::PageRefresh, this, [this](int APage) {
    if (APage == pgiKalkulationen)
      LoadQuoteList();
    else if (APage == pgiKunden)
      LoadCustomerList();
  });
  // Installed unconditionally, replacing any hook that was set before; the destructor sets it back
  // to nullptr.
  FSession.Hooks.NewRecordDefaults = [this](TDataSet &D) { NewRecordDefaults(D); };
  // The default restart action, which ShowOptions runs just before it emits CloseRequested.
  RestartAfterClose = [] { TbfwWindows::RestartMySelfAfterClose(QString()); };
}

TOfferteEintrag::~TOfferteEintrag()
{
  // Services are reset only when this object installed them, so a handler that someone else set
  // survives.
  FSession.Hooks.NewRecordDefaults = nullptr;
  if (FQuickHelpInstalled)
    FController.Services.ShowQuickHelp = nullptr;
  if (FAskOwnFirmInstalled)
    FController.Services.AskOwnFirm = nullptr;
  // Puts back all five slots of every page exactly as InstallCommands recorded them, empty ones
  // included; the room book's slots were emptied when they were recorded, so its actions end up
  // unset.
  if (FInstalled)
    for (int Page = 0; Page < pgiCount; ++Page)
      for (int Bit = 0; Bit < 5; ++Bit)
        FController.SetPageEntryAction(Page, TOfferteEntryAction(1 << Bit), FKept[size_t(Page)][size_t(Bit)]);
  // FreeLists emits both loaded signals when a list existed, so listeners learn that the queries
  // are gone.
  FreeLists();
}

void TOfferteEintrag::RegisterPlaceholders()
{
  RegisterSpinnerPlaceholder(QStringLiteral("PersonListfield"), QStringLiteral("ISNULL( Name + ', ' + Vorname, Name )"));
}

// ---------------------------------------------------------------- commands

void TOfferteEintrag::RegisterCommand(const QString &AName, bool AWired, std::function<void()> AHandler)
{
  // A dialog that is not wired leaves its command unregistered; an existing handler is never
  // replaced, so a second InstallCommands adds no duplicates.
  TOfferteCommands &C = FController.Commands();
  // Whoever registered first keeps the command.
  if (!AWired || C.HasHandler(AName))
    return;
  C.Register(AName, std::move(AHandler));
}

void TOfferteEintrag::InstallCommands()
{
  // The entry actions of every page run through HandleEintragAction; what a
  // page registered before is kept and runs as the page's decision.
  struct TPageActions
  {
    int Page;
    TOfferteEntryActions Actions;
  };
  // These are the actions routed through HandleEintragAction per page: flooring and activities get
  // no Details, and only cleaning groups and documents copy and paste.
  const TPageActions Pages[] = {
      {pgiKalkulationen, eaNeu | eaDetails | eaLoeschen},
      {pgiKunden, eaNeu | eaDetails | eaLoeschen},
      {pgiRaumdaten, eaNeu | eaDetails | eaLoeschen},
      {pgiSdReinigungsgruppen, eaNeu | eaDetails | eaLoeschen | eaKopieren | eaEinfuegen},
      {pgiRessourcen, eaNeu | eaDetails | eaLoeschen},
      {pgiSdBodenbelag, eaNeu | eaLoeschen},
      {pgiSdDisposition, eaNeu | eaDetails | eaLoeschen},
      {pgiSdTaetigkeiten, eaNeu | eaLoeschen},
      {pgiUnterlagen, eaNeu | eaDetails | eaLoeschen | eaKopieren | eaEinfuegen},
  };
  // The previous handlers are recorded only on the first call; a second call would record this
  // object's own lambdas, and PageAction would then call HandleEintragAction again without end.
  // The room book's recorded handlers are dropped, so its actions fall through to RaumbuchAction.
  if (!FInstalled) {
    for (int Page = 0; Page < pgiCount; ++Page)
      for (int Bit = 0; Bit < 5; ++Bit)
        FKept[size_t(Page)][size_t(Bit)] = FController.PageEntryActionHandler(Page, TOfferteEntryAction(1 << Bit));
    // The room book's node commands run here.
    FKept[pgiRaumdaten] = {};
  }
  FInstalled = true;
  for (const TPageActions &P : Pages)
    for (int Bit = 0; Bit < 5; ++Bit) {
      // 1 << Bit maps bits 0 to 4 onto the five entry actions; bits outside the page's set keep
      // whatever handler the controller had.
      const auto Action = TOfferteEntryAction(1 << Bit);
      if (P.Actions & Action)
        FController.SetPageEntryAction(P.Page, Action, [this, Action] { HandleEintragAction(Action); });
    }

  const TOfferteDialoge &D = FDialoge;
  RegisterCommand(QStringLiteral("mbFilter"), true, [this] { mbFilterClick(); });
  RegisterCommand(QStringLiteral("mbDatenbankImportieren"), bool(D.ImportExport), [this] { HandleImportExport(true); });
  RegisterCommand(QStringLiteral("mbDatenbankExportieren"), bool(D.ImportExport), [this] { HandleImportExport(false); });
  // Both transfer commands open the same wizard, so both depend on the Transfer dialog alone.
  RegisterCommand(QStringLiteral("mbTransfer"), bool(D.Transfer), [this] { mbTransferClick(); });
  // "Exportieren" / "Tralo Kalkulation": a transfer file of the quote.
  RegisterCommand(QStringLiteral("mbExportTraloKalkulation"), bool(D.Transfer), [this] { mbTransferClick(); });
  // Translation needs both the language choice dialog and the translator call.
  RegisterCommand(QStringLiteral("mbUebersetzen"), D.Uebersetzen && D.Translate, [this] { mbUebersetzenClick(); });
  RegisterCommand(QStringLiteral("mbDatenAusVorlageUebernehmen"), bool(D.DatenUebernehmen),
                  [this] { mbDatenAusVorlageUebernehmenClick(); });
  RegisterCommand(QStringLiteral("mbDatenbankFunktionen"), bool(D.DatabaseFunctions),
                  [this] { mbDatenbankFunktionenClick(); });
  RegisterCommand(QStringLiteral("mbErweiterteEinstellungen"), bool(D.Options),
                  [this] { mbErweiterteEinstellungenClick(); });
  RegisterCommand(QStringLiteral("mbOptionen"), bool(D.Options), [this] { mbErweiterteEinstellungenClick(); });
  // The open quote's own settings: room book, guidelines, scheme, variables.
  RegisterCommand(QStringLiteral("mbParameter"), bool(D.Options), [this] {
    if (FController.OpenState() == osKalkulation)
      ShowOptions(QStringLiteral("Objekt"), OptAlways | OptFileOpen | OptDocumentOpen, true);
  });
  RegisterCommand(QStringLiteral("mbHelpSystem"), bool(D.Help), [this] { mbHelpSystemClick(); });
  RegisterCommand(QStringLiteral("mbInfo"), bool(D.ProductInfo), [this] { mbInfoClick(); });
  RegisterCommand(QStringLiteral("mbSchnellhilfe"), true, [this] { mbSchnellhilfeClick(); });
  RegisterCommand(QStringLiteral("mbFernwartung"), bool(D.RemoteSupport), [this] { mbFernwartungClick(); });
  RegisterCommand(QStringLiteral("mbBeratungStart"), bool(D.Beratung), [this] { mbBeratungStartClick(); });
  // Goes through the command table, so whichever handler owns mbBeratungStart runs, even one that
  // another object registered first.
  RegisterCommand(QStringLiteral("mbUnterstuetzung"), bool(D.Beratung),
                  [this] { FController.Commands().Click(QStringLiteral("mbBeratungStart")); });
  // Installed only when no one set one before; the flag lets the destructor clear only its own.
  if (!FController.Services.ShowQuickHelp) {
    FController.Services.ShowQuickHelp = [this](const QString &) { ShowQuickHelp(); };
    FQuickHelpInstalled = true;
  }
  // AskOwnFirm is installed only when the own-firm dialog is wired, because it does nothing
  // without it.
  if (!FController.Services.AskOwnFirm && D.OwnFirm) {
    FController.Services.AskOwnFirm = [this](TOfferteOwnFirmAsk AOccasion) { AskOwnFirm(AOccasion); };
    FAskOwnFirmInstalled = true;
  }
  FController.UpdateActions();
}

// ---------------------------------------------------------------- entry actions

void TOfferteEintrag::HandleEintragAction(TOfferteEntryAction AAction)
{
  // Page is read once; the paste branch may switch pages, and it then acts on the target page, not
  // on this value.
  const int Page = FController.ActivePage();
  if (AAction == eaEinfuegen) {
    // The program's own clipboard format is checked first; a payload that fails to load counts as
    // foreign, so the editor paste below gets its chance.
    bool Own = false;
    try {
      Own = bfwClipboard().HasTraloFormat();
      if (Own)
        bfwClipboard().LoadFromClipboard();
    } catch (const std::exception &) {
      // Damaged data of ours is no data of ours.
      Own = false;
    }
    // Own data with no quote open, or own data on its own page, falls through to PageAction;
    // foreign content goes to the focused editor, and when the editor takes it nothing else
    // happens.
    if (Own && FController.OpenState() == osKalkulation) {
      const TbfwCustomClipboardData &Data = bfwClipboard().Data();
      int Target = -1;
      QString Question;
      // Example: a copied cleaning group while the documents page is active sets Target to the
      // cleaning-group page; on that page itself the data falls through to the normal paste.
      if (Data.IsDataID(TOfferteClipboard::ReinigungsgruppeID) && Page != pgiSdReinigungsgruppen) {
        Target = pgiSdReinigungsgruppen;
        Question = Tr("Wollen Sie die kopierte Reinigungsgruppe '%1' einfügen?");
      } else if (Data.IsDataID(TOfferteClipboard::DocumentPositionID) && Page != pgiUnterlagen) {
        Target = pgiUnterlagen;
        Question = Tr("Wollen Sie das kopierte Dokumente '%1' einfügen?");
      }
      if (Target >= 0) {
        if (ShowMessageDialog(Question.arg(Data.TextData()), mtConfirmation, mbYesNo) != mrYes)
          return;
        // The page switch goes through the page's view command, which may ask to save and then
        // stay on the current page.
        FController.Commands().Click(OffertePageViewCommand(Target));
        // A cancelled save prompt kept the page: nothing is pasted.
        if (FController.ActivePage() == Target)
          PageAction(Target, eaEinfuegen);
        return;
      }
    } else if (!Own && View.PasteIntoEditor && View.PasteIntoEditor())
      return;
  }
  // Copy also offers itself to the focused editor first.
  if (AAction == eaKopieren && View.CopyFromEditor && View.CopyFromEditor())
    return;
  // A page whose dataset is closed offers nothing; without a row (or on
  // the room book's root) there is nothing to delete and nothing to ask.
  const bool DataPage = Page != pgiLeer && Page != pgiAllgemein && Page != pgiLeistungsverzeichnis;
  const TDataSet *Data = PageDataSet(Page);
  if (DataPage && !Usable(Data))
    return;
  if (AAction == eaLoeschen) {
    if (DataPage && !HasRow(Data))
      return;
    // On the room book Data has a row by now; a row whose treeParent is 0 is the root and is never
    // deleted.
    if (Page == pgiRaumdaten && Data->FieldByName(QStringLiteral("treeParent")).AsInteger() == 0)
      return;
    // The open quote is refused at once, not after a question that
    // promised to delete it.
    if (Page == pgiKalkulationen && RefuseOpenQuote())
      return;
    // Declining ends the action; the delete handlers below do not ask again, except for a whole
    // activity category.
    if (!ShowDestructiveQuestion(DeleteQuestion(Page)))
      return;
  }
  PageAction(Page, AAction);
}

// The quote and customer lists are this object's own queries, the room book exists only while a
// quote is loaded, and the other datasets come from the session and may be null.
TDataSet *TOfferteEintrag::PageDataSet(int APage) const
{
  switch (APage) {
  case pgiKalkulationen:
    return FKalkulationen.get();
  case pgiKunden:
    return FKunden.get();
  case pgiRaumdaten:
    return FSession.Loaded() ? &FSession.qRaumdaten() : nullptr;
  case pgiSdReinigungsgruppen:
    return FSession.qReinigungsgruppe();
  case pgiRessourcen:
    return FSession.qRessourcen();
  case pgiSdBodenbelag:
    return FSession.qBodenbelag();
  case pgiSdDisposition:
    return FSession.qDispo();
  case pgiSdTaetigkeiten:
    return FSession.qTaetigkeitKat();
  case pgiUnterlagen:
    return FSession.qDoc();
  default:
    return nullptr;
  }
}

// A double click on the quote list always opens that quote; on other pages it acts only for the
// active page, as Details.
void TOfferteEintrag::GridDoubleClick(int APage)
{
  if (APage == pgiKalkulationen)
    OpenFocusedQuote();
  else if (FController.ActivePage() == APage)
    HandleEintragAction(eaDetails);
}

void TOfferteEintrag::PageAction(int APage, TOfferteEntryAction AAction)
{
  // Finds the bit index of AAction, for example eaLoeschen gives 2; a value with no single bit in
  // 0 to 4 leaves Bit at 5 and skips the recorded handlers. Copying a document needs a row and,
  // when the view can report focus, the document grid focused.
  int Bit = 0;
  while (Bit < 5 && (1 << Bit) != AAction)
    ++Bit;
  // A document is copied from its grid only.
  if (APage == pgiUnterlagen && AAction == eaKopieren &&
      (!HasRow(FSession.qDoc()) || (View.DocumentGridFocused && !View.DocumentGridFocused())))
    return;
  // A recorded handler replaces the built-in case entirely; it is copied before the call, so a
  // handler that re-registers its slot does not destroy the running function.
  if (Bit < 5 && APage >= 0 && APage < pgiCount && FKept[size_t(APage)][size_t(Bit)]) {
    const std::function<void()> Kept = FKept[size_t(APage)][size_t(Bit)];
    Kept();
    return;
  }
  // Data may be null; the delete lambdas capture it, but DeleteEntry returns before it runs them
  // when it is.
  TbfwDataModule *Data = FController.DataModule();
  switch (APage) {
  case pgiKalkulationen:
    if (AAction == eaNeu)
      FController.Commands().Click(QStringLiteral("mbKalkulationNeu"));
    else if (AAction == eaDetails)
      OpenFocusedQuote();
    else if (AAction == eaLoeschen)
      DeleteQuote();
    break;
  case pgiKunden:
    CustomerAction(AAction);
    break;
  case pgiRaumdaten:
    RaumbuchAction(AAction);
    break;
  case pgiSdReinigungsgruppen:
    // Deleting a cleaning group detaches its room rows in the file and removes its service-list
    // rows inside DeleteEntry's transaction; only after that succeeds are the in-memory room-book
    // links cleared.
    DialogPageAction(AAction, FSession.qReinigungsgruppe(), QStringLiteral("orgBezeichnung"),
                     FDialoge.Reinigungsgruppe, [this, Data] {
      TDataSet &G = *FSession.qReinigungsgruppe();
      const QVariant Key = G.FieldByName(QStringLiteral("orgID")).Value();
      if (DeleteEntry(G, QStringLiteral("orgID"), [&] {
            return Data->RunCommand(QStringLiteral("UPDATE tArbeitsposition SET FkObjektVertragReinigungsgruppe = NULL "
                                                   "WHERE FkObjektVertragReinigungsgruppe = ?"),
                                    {Key}) &&
                   Data->RunCommand(QStringLiteral("DELETE FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = ?"),
                                    {Key});
          }))
        ClearRoomBookLinks({QStringLiteral("FkObjektVertragReinigungsgruppe")}, Key);
    });
    break;
  case pgiRessourcen:
    // For a resource only the service-list references in the file are set to NULL; no room-book
    // links are cleared.
    DialogPageAction(AAction, FSession.qRessourcen(), QStringLiteral("resBezeichnung"), FDialoge.Ressource, [this, Data] {
      TDataSet &R = *FSession.qRessourcen();
      const QVariant Key = R.FieldByName(QStringLiteral("resID")).Value();
      DeleteEntry(R, QStringLiteral("resID"), [&] {
        return Data->RunCommand(
            QStringLiteral("UPDATE tObjektVertragLV SET olvFkMaterialRessource = NULL WHERE olvFkMaterialRessource = ?"),
            {Key});
      });
    });
    break;
  // Flooring has no dialog: New always appends in the grid, and Details does nothing.
  case pgiSdBodenbelag: {
    TDataSet *B = FSession.qBodenbelag();
    if (!Usable(B))
      break;
    if (AAction == eaNeu)
      AppendInGrid(*B, QStringLiteral("obtBezeichnung"));
    else if (AAction == eaLoeschen && HasRow(B)) {
      const QVariant Key = B->FieldByName(QStringLiteral("obtID")).Value();
      if (DeleteEntry(*B, QStringLiteral("obtID"), [&] {
            return Data->RunCommand(QStringLiteral("UPDATE tArbeitsposition SET FkObjektVertragBodenbelag = NULL "
                                                   "WHERE FkObjektVertragBodenbelag = ?"),
                                    {Key});
          }))
        ClearRoomBookLinks({QStringLiteral("FkObjektVertragBodenbelag")}, Key);
    }
    break;
  }
  // DeletePlan asks nothing more; it also clears every reference to the plan.
  case pgiSdDisposition:
    DialogPageAction(AAction, FSession.qDispo(), QStringLiteral("Bezeichnung"), FDialoge.Dispositionsplan,
                     [this] { DeletePlan(); });
    break;
  case pgiSdTaetigkeiten:
    TaetigkeitenAction(AAction);
    break;
  case pgiUnterlagen:
    DocumentAction(AAction);
    break;
  default:
    // "Kalkulation", "Leistungsverzeichnis" and "Start": nothing.
    break;
  }
}

// In table-entry mode with a grid field, New posts an empty row and opens that cell. Without a
// grid field New appends without posting, and in table mode leaves the row to the grid. Otherwise
// New and Details open ADialog on the current row, and its return value is not used. Delete calls
// ADelete only when there is a row.
void TOfferteEintrag::DialogPageAction(TOfferteEntryAction AAction, TDataSet *ADataSet, const QString &AGridField,
                                       const std::function<bool(TDataSet &)> &ADialog,
                                       const std::function<void()> &ADelete)
{
  if (!Usable(ADataSet))
    return;
  switch (AAction) {
  case eaNeu:
  case eaDetails:
    // Stores a pending edit before the cursor moves or a row is appended.
    ADataSet->CheckBrowseMode();
    if (AAction == eaNeu) {
      const bool InGrid = View.TabellenErfassung && View.TabellenErfassung();
      // A row the grid cannot show yet is stored first, then typed there.
      if (InGrid && !AGridField.isEmpty()) {
        AppendInGrid(*ADataSet, AGridField);
        break;
      }
      ADataSet->Append();
      if (InGrid)
        break;
    }
    if (HasRow(ADataSet) && ADialog)
      ADialog(*ADataSet);
    break;
  case eaLoeschen:
    if (HasRow(ADataSet))
      ADelete();
    break;
  default:
    break;
  }
}

// Posts the empty row at once so the grid can show it; a failed post cancels, reports and returns
// false, and no cell is opened.
bool TOfferteEintrag::AppendInGrid(TDataSet &ADataSet, const QString &AField)
{
  ADataSet.CheckBrowseMode();
  ADataSet.Append();
  try {
    ADataSet.Post();
  } catch (const std::exception &E) {
    ADataSet.Cancel();
    ShowMessageDialog(Tr("Der Eintrag kann nicht angelegt werden.") + QLatin1Char(' ') + ErrorText(E), mtError, mbOK);
    return false;
  }
  if (View.EditCell)
    View.EditCell(ADataSet, AField);
  return true;
}

// AWork runs inside the transaction before the row is deleted, and false from it rolls everything
// back. The key is read before the delete so that Reopen can find the row again after a rollback.
// Returns true only when the transaction committed.
bool TOfferteEintrag::DeleteEntry(TDataSet &ADataSet, const QString &AKeyField, const std::function<bool()> &AWork)
{
  TbfwDataModule *Data = FController.DataModule();
  if (!Data || !HasRow(&ADataSet))
    return false;
  const QVariant Key = ADataSet.FieldByName(AKeyField).Value();
  const bool Ok = Data->RunInTransaction([&] {
    if (!AWork())
      return false;
    ADataSet.Delete();
    return true;
  });
  if (Ok)
    return true;
  ShowMessageDialog(Tr("Der Eintrag kann nicht gelöscht werden.") + QLatin1Char(' ') + Data->LastErrorMsg(), mtError,
                    mbOK);
  // The rollback put the row back in the file: the grid shows it again.
  Reopen(ADataSet, AKeyField, Key);
  return false;
}

// Returns how many rows had a link cleared. It returns 0 and touches nothing when the dataset is
// inactive, the key is invalid, none of the named fields exist, or no row holds the key. Example:
// key 7 with fields A and B; a row with A=7 and B=3 has A cleared and counts once.
int TOfferteEintrag::ClearLinks(TDataSet &ADataSet, TDataSource *ASource, const QStringList &AFields,
                                const QVariant &AKey)
{
  if (!ADataSet.Active() || !AKey.isValid())
    return 0;
  const std::vector<TField *> Fields = FieldsOf(ADataSet, AFields);
  const qint64 Key = AKey.toLongLong();
  if (Fields.empty() || CountLinks(ADataSet, Fields, Key) == 0)
    return 0;
  // A pending edit is the user's, stored as any move would store it.
  ADataSet.CheckBrowseMode();
  // The source's tag is held at 1 while writing, and the old value is put back on both the normal
  // and the exception path.
  const int OldTag = ASource ? FSession.Tag(*ASource) : 0;
  if (ASource)
    FSession.SetTag(*ASource, 1);
  // Rows a filter hides hold the key as well; the views are told once.
  const bool Filtered = ADataSet.Filtered();
  // -1 marks an empty dataset, whose cursor is not put back.
  const TBookmark Current = ADataSet.IsEmpty() ? -1 : ADataSet.GetBookmark();
  ADataSet.DisableControls();
  auto Restore = [&] {
    if (Filtered)
      ADataSet.SetFiltered(true);
    if (Current >= 0)
      ADataSet.GotoBookmark(Current);
    ADataSet.EnableControls();
    if (ASource)
      FSession.SetTag(*ASource, OldTag);
  };
  int Changed = 0;
  try {
    if (Filtered)
      ADataSet.SetFiltered(false);
    // AllRecords is taken after the filter is dropped, so hidden rows are visited too; a row whose
    // bookmark can no longer be reached is skipped.
    for (const TBookmark R : ADataSet.AllRecords()) {
      if (!HoldsKey(ADataSet, R, Fields, Key) || !ADataSet.GotoBookmark(R))
        continue;
      ADataSet.Edit();
      for (TField *F : Fields)
        if (!F->IsNull() && F->AsLargeInt() == Key)
          F->Clear();
      ADataSet.Post();
      ++Changed;
    }
  } catch (...) {
    // The pending edit is cancelled and the filter, cursor, controls and tag are restored before
    // the exception goes on; a failure while restoring is dropped, so the first exception is the
    // one that surfaces.
    try {
      ADataSet.Cancel();
      Restore();
    } catch (...) {
    }
    throw;
  }
  Restore();
  return Changed;
}

// The calculation is marked dirty only when at least one room row changed.
int TOfferteEintrag::ClearRoomBookLinks(const QStringList &AFields, const QVariant &AKey)
{
  if (!FSession.Loaded())
    return 0;
  // The program writes this: no unsaved edit of the user's.
  const int Changed = ClearLinks(FSession.qRaumdaten(), &FSession.dsRaumdaten, AFields, AKey);
  if (Changed > 0)
    FSession.SetCalculationDirty(true, true);
  return Changed;
}

QString TOfferteEintrag::DeleteQuestion(int APage) const
{
  // Only the built-in plan delete, DeletePlan, clears the plan's references; with a recorded
  // handler, on another page, or with no row, the plain question is returned.
  const QString Question = Tr("Wollen Sie wirklich den gewählten Eintrag löschen?");
  // A page's own delete handler does not clear the plan's users.
  constexpr size_t LoeschenBit = 2;
  static_assert(eaLoeschen == 1 << LoeschenBit);
  const TDataSet *Plans = FSession.qDispo();
  if (APage != pgiSdDisposition || FKept[size_t(APage)][LoeschenBit] || !HasRow(Plans))
    return Question;
  int Uses = 0;
  try {
    // Example: a plan used by three rows puts the plural note with 3 above the question, and a
    // single use gives the singular text.
    Uses = PlanUsage(Plans->FieldByName(QStringLiteral("ObjektDispositionsplanID")).Value());
  } catch (const std::exception &) {
    // Without the count the question is still the question.
  }
  if (Uses == 0)
    return Question;
  const QString Note =
      Uses == 1 ? Tr("Der Dispositionsplan wird von einem Eintrag verwendet; dieser Verweis wird entfernt.")
                : Tr("Der Dispositionsplan wird von %1 Einträgen verwendet; diese Verweise werden entfernt.").arg(Uses);
  return Note + QStringLiteral("\n\n") + Question;
}

// Tables not listed here give nullptr, so PlanUsage counts them in the file.
TDataSet *TOfferteEintrag::PlanRows(const QString &ATable) const
{
  // The copies the open quote edits stand for the file: the next save
  // writes them as they are.
  if (ATable == QLatin1String("tArbeitsposition"))
    return FSession.Loaded() ? &FSession.qRaumdaten() : nullptr;
  if (ATable == QLatin1String("tObjektVertragRaumZusatz"))
    return FSession.qRaumZusatzSync();
  if (ATable == QLatin1String("tObjektVertragReinigungsgruppe"))
    return FSession.qReinigungsgruppe();
  if (ATable == QLatin1String("tObjektVertragRaumZusatzTyp"))
    return FSession.qRaumZusatzTyp();
  return nullptr;
}

// For each table that references plans: when the quote holds the table in an active dataset, its
// rows are counted there, pending values included; otherwise COUNT(*) uses one "= ?" per column
// joined by OR. Example: columns A and B give "WHERE A = ? OR B = ?" with the key passed twice.
// With no data module or an invalid key the result is 0.
int TOfferteEintrag::PlanUsage(const QVariant &AKey) const
{
  TbfwDataModule *Data = FController.DataModule();
  if (!Data || !AKey.isValid())
    return 0;
  int Count = 0;
  for (const TDispositionsplan::TVerweis &V : TDispositionsplan::Verweise()) {
    if (const TDataSet *D = PlanRows(V.Tabelle); Usable(D)) {
      Count += CountLinks(*D, FieldsOf(*D, V.Spalten), AKey.toLongLong());
      continue;
    }
    QStringList Where;
    QVariantList Params;
    for (const QString &C : V.Spalten) {
      Where << C + QStringLiteral(" = ?");
      Params << AKey;
    }
    const auto Q = Data->CreateQuery(QStringLiteral("SELECT COUNT(*) FROM ") + V.Tabelle + QStringLiteral(" WHERE ") +
                                         Where.join(QStringLiteral(" OR ")),
                                     Params);
    Count += Q->Fields(0).AsInteger();
  }
  return Count;
}

// Usage is counted before the delete, since no reference is left afterwards; the count later
// decides whether the calculation becomes dirty.
void TOfferteEintrag::DeletePlan()
{
  TDataSet *P = FSession.qDispo();
  TbfwDataModule *Data = FController.DataModule();
  if (!Data || !HasRow(P))
    return;
  const QString KeyField = QStringLiteral("ObjektDispositionsplanID");
  const QVariant Key = P->FieldByName(KeyField).Value();
  const int Uses = PlanUsage(Key);
  // The quote's queries write through to the file, inside the transaction;
  // after a rollback they are read again.
  struct TLive
  {
    TDataSet *DataSet;
    TDataSource *Source;
    QString KeyField;
    QStringList Columns;
    QVariant Current;
    bool Touched = false;
  };
  std::vector<TLive> Live;
  // Only active datasets are tracked; Current keeps the cursor row's key so Reopen can return to
  // it after a rollback.
  auto AddLive = [&](TDataSet *D, TDataSource *S, const QString &AKeyField, const QString &ATable) {
    if (Usable(D))
      Live.push_back({D, S, AKeyField, TDispositionsplan::Spalten(ATable),
                      HasRow(D) ? D->FieldByName(AKeyField).Value() : QVariant()});
  };
  AddLive(FSession.qReinigungsgruppe(), &FSession.dsReinigungsgruppe, QStringLiteral("orgID"),
          QStringLiteral("tObjektVertragReinigungsgruppe"));
  AddLive(FSession.qRaumZusatzTyp(), &FSession.dsRaumZusatzTyp, QStringLiteral("orztID"),
          QStringLiteral("tObjektVertragRaumZusatzTyp"));
  // qRaumZusatz has no data source, so no tag is set while it is cleared.
  AddLive(FSession.qRaumZusatz(), nullptr, QStringLiteral("orzID"), QStringLiteral("tObjektVertragRaumZusatz"));
  // Inside one transaction the live datasets are cleared first, then every referencing column in
  // the file is set to NULL, and the plan row is deleted last. Table and column names come from
  // TDispositionsplan; only the key is a parameter.
  const bool Ok = DeleteEntry(*P, KeyField, [&] {
    for (TLive &L : Live) {
      L.Touched = true; // stays so when the clearing raises halfway
      L.Touched = ClearLinks(*L.DataSet, L.Source, L.Columns, Key) > 0;
    }
    // Every other row of the file, whichever dataset holds it or none.
    for (const TDispositionsplan::TVerweis &V : TDispositionsplan::Verweise())
      for (const QString &C : V.Spalten)
        if (!Data->RunCommand(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 = ?").arg(V.Tabelle, C), {Key}))
          return false;
    return true;
  });
  // After a rollback, only the datasets whose links were cleared, or were being cleared when it
  // raised, are read again.
  if (!Ok) {
    for (const TLive &L : Live)
      if (L.Touched)
        Reopen(*L.DataSet, L.KeyField, L.Current);
    return;
  }
  // The room book and the synced additions are cleared in memory only after the commit, so a
  // rollback never has to undo them.
  ClearRoomBookLinks(TDispositionsplan::Spalten(QStringLiteral("tArbeitsposition")), Key);
  if (TDataSet *Z = FSession.qRaumZusatzSync())
    ClearLinks(*Z, &FSession.dsRaumZusatz, TDispositionsplan::Spalten(QStringLiteral("tObjektVertragRaumZusatz")),
               Key);
  // The plan's executions are gone from every figure that counted them.
  if (Uses > 0)
    FSession.SetCalculationDirty(true, true);
}

// True, with a message, only when the focused list row is the quote that is open right now.
bool TOfferteEintrag::RefuseOpenQuote()
{
  const TDataSet *L = FKalkulationen.get();
  if (!HasRow(L) || FController.OpenState() != osKalkulation ||
      L->FieldByName(QStringLiteral("ObjektVertragID")).AsInteger() != FController.ObjektVertragID())
    return false;
  ShowMessageDialog(Tr("Die offene Kalkulation kann nicht gelöscht werden. Bitte schliessen Sie sie zuerst."),
                    mtInformation, mbOK);
  return true;
}

// Checks that the site exists, then deletes the room-book rows of the contract and either the
// contract alone, when other contracts use the site, or the site row. Example: a site with
// contracts 5 and 6 loses only contract 5; a site whose only contract is 5 is deleted instead.
void TOfferteEintrag::DeleteQuote()
{
  TDataSet *L = FKalkulationen.get();
  TbfwDataModule *Data = FController.DataModule();
  if (!HasRow(L) || !Data)
    return;
  const int Key = L->FieldByName(QStringLiteral("ObjektVertragID")).AsInteger();
  const QVariant Site = L->FieldByName(QStringLiteral("FkObjekt")).Value();
  // Repeated here so that any caller reaching PageAction is refused as well.
  if (RefuseOpenQuote())
    return;
  const QString Failed = Tr("Die Kalkulation kann nicht gelöscht werden.");
  FController.UserInterface().BeginBusy();
  bool Ok = false;
  QString Error;
  try {
    const auto Sites = Data->CreateQuery(QStringLiteral("SELECT ObjektID FROM tObjekt WHERE ObjektID = ?"), {Site});
    // Anything other than exactly one site row stops before the transaction starts.
    if (Sites->RecordCount() != 1) {
      Error = Tr("Das Objekt wurde nicht gefunden.");
    } else {
      const auto Others = Data->CreateQuery(
          QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag WHERE FkObjekt = ? AND ObjektVertragID <> ?"),
          {Site, Key});
      const bool SiteStays = Others->Fields(0).AsInteger() > 0;
      // The room book first; a site with other contracts keeps them.
      Ok = Data->RunInTransaction([&] {
        return Data->RunCommand(QStringLiteral("DELETE FROM tArbeitsposition WHERE FkObjektVertrag = ?"), {Key}) &&
               (SiteStays
                    ? Data->RunCommand(QStringLiteral("DELETE FROM tObjektVertrag WHERE ObjektVertragID = ?"), {Key})
                    : Data->RunCommand(QStringLiteral("DELETE FROM tObjekt WHERE ObjektID = ?"), {Site}));
      });
      if (!Ok)
        Error = Data->LastErrorMsg();
    }
  } catch (const std::exception &E) {
    Error = ErrorText(E);
    Ok = false;
  }
  FController.UserInterface().EndBusy();
  if (!Ok) {
    ShowMessageDialog(Failed + QLatin1Char(' ') + Error, mtError, mbOK);
    return;
  }
  // The list is reloaded before the confirmation, so the deleted row is already gone when it
  // shows.
  LoadQuoteList();
  ShowMessageDialog(Tr("Die Kalkulation wurde gelöscht."), mtInformation, mbOK);
}

// The person logic object lives until the end of scope, so the dialog and Delete run under it. A
// Delete that returns false leaves the list as it is.
void TOfferteEintrag::CustomerAction(TOfferteEntryAction AAction)
{
  TbfwDataModule *Data = FController.DataModule();
  if (!Data || !Usable(FKunden.get()) || (AAction != eaNeu && AAction != eaDetails && AAction != eaLoeschen))
    return;
  // -1 stands for no row; the query then finds no person, so both New and Details append a new
  // person.
  const int Key = HasRow(FKunden.get()) ? FocusedCustomer() : -1;
  if (AAction == eaLoeschen && Key < 0)
    return;
  try {
    auto Person = Data->CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = ?"), {Key});
    auto Logic = TBaseRecordBusinessLogic::Create<TBLPerson>(Data, Person.get());
    if (AAction == eaLoeschen) {
      if (!Person->IsEmpty() && Logic->Delete())
        LoadCustomerList();
      return;
    }
    if (AAction == eaNeu || Person->IsEmpty())
      Person->Append();
    if (FDialoge.Person && FDialoge.Person(*Person))
      LoadCustomerList();
  } catch (const std::exception &E) {
    ShowMessageDialog(ErrorText(E), mtError, mbOK);
  }
}

void TOfferteEintrag::RaumbuchAction(TOfferteEntryAction AAction)
{
  TMemTable &T = FSession.qRaumdaten();
  if (!Raumbuch || !FSession.Loaded() || !T.Active())
    return;
  switch (AAction) {
  case eaNeu:
    // New first tries the mbrdNeu command; only when Click returns false is a node of the current
    // kind created directly.
    if (!FController.Commands().Click(QStringLiteral("mbrdNeu")))
      Raumbuch->HandleRaumdatenNeu(Raumbuch->NewNodeKind());
    break;
  case eaDetails:
    if (!T.IsEmpty() && Raumbuch->OnEditNode)
      Raumbuch->OnEditNode();
    break;
  case eaLoeschen:
    // The root stays.
    if (!T.IsEmpty() && T.FieldByName(QStringLiteral("treeParent")).AsInteger() != 0)
      Raumbuch->DeleteNode(T.FieldByName(QStringLiteral("treeID")).AsInteger());
    break;
  default:
    break;
  }
}

// The page has two grids, categories and activities. New goes to activities when the activity grid
// is focused and its dataset is active, and otherwise adds a category. Delete follows the focus
// alone, and Details does nothing.
void TOfferteEintrag::TaetigkeitenAction(TOfferteEntryAction AAction)
{
  TDataSet *Kat = FSession.qTaetigkeitKat();
  if (!Usable(Kat))
    return;
  TDataSet *Akt = View.Activities ? View.Activities() : nullptr;
  const bool InActivities = View.ActivityGridFocused && View.ActivityGridFocused();
  if (AAction == eaNeu) {
    if (!InActivities || !Usable(Akt)) {
      Kat->CheckBrowseMode();
      Kat->Append();
      Kat->Post();
      if (View.EditCell)
        View.EditCell(*Kat, QStringLiteral("olkBezeichnung"));
      Q_EMIT ActivitiesChanged();
      return;
    }
    Akt->CheckBrowseMode();
    Akt->Append();
    // Category and sort order are set before the post; with no current category row
    // NewActivityDefaults leaves both unset.
    NewActivityDefaults(*Akt);
    // All five floor-type letters.
    Akt->FieldByName(QStringLiteral("oltVerwendenAufBelagstyp")).SetAsInteger(31);
    Akt->Post();
    if (View.EditCell)
      View.EditCell(*Akt, QStringLiteral("oltBezeichnung"));
    return;
  }
  if (AAction != eaLoeschen)
    return;
  // An activity is deleted with no further question; a category asks a second time, because all
  // its entries go with it.
  if (InActivities) {
    if (HasRow(Akt))
      DeleteEntry(*Akt, QStringLiteral("oltID"), [] { return true; });
    return;
  }
  if (!HasRow(Kat))
    return;
  if (!ShowDestructiveQuestion(Tr("Wollen Sie wirklich die gesamte Kategorie mit allen Einträgen löschen?")))
    return;
  DeleteEntry(*Kat, QStringLiteral("olkID"), [] { return true; });
  Q_EMIT ActivitiesChanged();
}

// New appends, lets the dialog fill the row, then posts on OK or cancels; controls stay disabled
// meanwhile. A new document whose type is not 3 opens in the editor right away.
void TOfferteEintrag::DocumentAction(TOfferteEntryAction AAction)
{
  TDataSet *D = FSession.qDoc();
  if (!Usable(D))
    return;
  switch (AAction) {
  case eaNeu: {
    D->CheckBrowseMode();
    D->DisableControls();
    bool Ok = false;
    try {
      D->Append();
      Ok = FDialoge.DocumentNew && FDialoge.DocumentNew(*D);
      if (Ok)
        D->Post();
      else
        D->Cancel();
    } catch (const std::exception &E) {
      // On error the row is cancelled and controls are enabled again before the message.
      D->Cancel();
      D->EnableControls();
      ShowMessageDialog(ErrorText(E), mtError, mbOK);
      return;
    }
    D->EnableControls();
    if (Ok && D->FieldByName(QStringLiteral("ovpFkTyp")).AsInteger() != 3)
      EditDocument();
    break;
  }
  case eaDetails:
    EditDocument();
    break;
  case eaLoeschen:
    if (HasRow(D))
      DeleteEntry(*D, QStringLiteral("ovpID"), [] { return true; });
    break;
  default:
    break;
  }
}

// Type 3 shows the page view; only type 1 opens the rich-text editor, and other types do nothing.
// The styles come from a database option, and if reading it fails they stay empty.
void TOfferteEintrag::EditDocument()
{
  TDataSet *D = FSession.qDoc();
  if (!HasRow(D))
    return;
  const int Typ = D->FieldByName(QStringLiteral("ovpFkTyp")).AsInteger();
  if (Typ == 3) {
    FController.Commands().Click(QStringLiteral("mbSeitenansicht"));
    return;
  }
  if (Typ != 1 || !FDialoge.EditRichText)
    return;
  QString Styles;
  if (TbfwOptionsValuesDB *O = FController.DatabaseOptions()) {
    try {
      Styles = O->GetOption(5, 2)->AsString();
    } catch (const std::exception &) {
    }
  }
  // Busy covers only reading the blob, not the time the editor is open.
  FController.UserInterface().BeginBusy();
  const QByteArray Blob = D->FieldByName(QStringLiteral("ovpBlob")).AsBytes();
  FController.UserInterface().EndBusy();
  QByteArray Result;
  QString Error;
  const TOfferteEditResult R = FDialoge.EditRichText(Blob, Styles, Result, Error);
  if (R == erLoadFailed) {
    // Its OK would write an empty document over the stored one.
    ShowMessageDialog(Tr("Das Dokument kann nicht geöffnet werden.") + QLatin1Char(' ') + Error, mtError, mbOK);
    return;
  }
  // A cancel leaves the stored document as it was.
  if (R != erOK)
    return;
  try {
    D->Edit();
    D->FieldByName(QStringLiteral("ovpBlob")).SetAsBytes(Result);
    D->Post();
  } catch (const std::exception &E) {
    D->Cancel();
    ShowMessageDialog(ErrorText(E), mtError, mbOK);
  }
}

// ---------------------------------------------------------------- defaults

int TOfferteEintrag::HighestPlusTen(const QString &ASQL, const QVariant &AKey) const
{
  // The next sort value in steps of ten: MAX 30 gives 40, while no rows, NULL or no data module
  // give 10.
  TbfwDataModule *Data = FController.DataModule();
  if (!Data)
    return 10;
  const auto Q = Data->CreateQuery(ASQL, {AKey});
  return Q->IsEmpty() || Q->Fields(0).IsNull() ? 10 : Q->Fields(0).AsInteger() + 10;
}

// Sets the first contract foreign key found in the listed order to the open contract. It then sets
// a sort order for document positions, or failing that for categories, and status 0 for resources.
void TOfferteEintrag::NewRecordDefaults(TDataSet &ADataSet)
{
  const int Key = FController.ObjektVertragID();
  for (const char *Name : {"FkObjektVertrag", "obtFkObjektVertrag", "ovpFkObjektVertrag", "resFkObjektVertrag",
                           "orgFkObjektVertrag", "ovsFkObjektVertrag", "orzFkObjektVertrag", "orztFkObjektVertrag",
                           "olkFkObjektVertrag"})
    if (TField *F = ADataSet.FindField(QString::fromLatin1(Name))) {
      F->SetAsInteger(Key);
      break;
    }
  if (TField *F = ADataSet.FindField(QStringLiteral("ovpSortierung")))
    F->SetAsInteger(HighestPlusTen(QStringLiteral("SELECT MAX(ovpSortierung) FROM tObjektVertragPosition "
                                                  "WHERE ovpFkObjektVertrag = ?"),
                                   Key));
  else if (TField *F = ADataSet.FindField(QStringLiteral("olkSortierung")))
    F->SetAsInteger(HighestPlusTen(QStringLiteral("SELECT MAX(olkSortierung) FROM tObjektVertragLVKategorie "
                                                  "WHERE olkFkObjektVertrag = ?"),
                                   Key));
  if (TField *F = ADataSet.FindField(QStringLiteral("resFkStatus")))
    F->SetAsInteger(0);
}

// Category and sort order come from the current category row; the sort value counts only
// activities of that category.
void TOfferteEintrag::NewActivityDefaults(TDataSet &ADataSet)
{
  TDataSet *Kat = FSession.qTaetigkeitKat();
  if (!HasRow(Kat))
    return;
  const QVariant Kategorie = Kat->FieldByName(QStringLiteral("olkID")).Value();
  ADataSet.FieldByName(QStringLiteral("oltFkKategorie")).SetAsVariant(Kategorie);
  ADataSet.FieldByName(QStringLiteral("oltSortierung"))
      .SetAsInteger(HighestPlusTen(QStringLiteral("SELECT MAX(oltSortierung) FROM tObjektVertragLVTaetigkeit "
                                                  "WHERE oltFkKategorie = ?"),
                                   Kategorie));
}

// ---------------------------------------------------------------- lists

QString TOfferteEintrag::QuoteListSQL(TSQLDialect ADialect, int AFilter)
{
  // Kunde is "Name, Vorname", or Name alone when that concatenation is NULL; the concatenation is
  // built for the dialect.
  const QString Kunde =
      SQLIfNull(SQLConcat(ADialect, {QStringLiteral("Name"), QStringLiteral("', '"), QStringLiteral("Vorname")}),
                QStringLiteral("Name"));
  QString SQL = QStringLiteral("SELECT tObjektVertrag.*, tObjekt.*, ") + Kunde +
                QStringLiteral(" AS Kunde FROM tObjektVertrag INNER JOIN tObjekt ON FkObjekt = ObjektID "
                               "INNER JOIN tPerson ON FkVerwaltung = PersonID ");
  // Filters 0 and 1 keep sites whose type is not -1 and select contract status 10 or 21, filter 2
  // keeps only sites of type -1, and any other value lists everything.
  switch (AFilter) {
  case 0:
    SQL += QStringLiteral("WHERE tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 10");
    break;
  case 1:
    SQL += QStringLiteral("WHERE tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 21");
    break;
  case 2:
    SQL += QStringLiteral("WHERE tObjekt.FkObjektArt = -1");
    break;
  default:
    break;
  }
  return SQL + QStringLiteral(" ORDER BY ") + SQLOrderByText(ADialect, QStringLiteral("Adresse")) +
         QStringLiteral(", ") + SQLOrderByText(ADialect, QStringLiteral("PLZOrt")) + QStringLiteral(", ") +
         SQLOrderByText(ADialect, QStringLiteral("ObjektVertragNr"));
}

// Address types 0 and 1, and unset types, are listed; PersonID last gives equal names a fixed
// order.
QString TOfferteEintrag::CustomerListSQL(TSQLDialect ADialect)
{
  return QStringLiteral("SELECT * FROM tPerson WHERE ((FkAdresstyp = 0) or (FkAdressTyp = 1) or (FkAdresstyp IS NULL)) "
                        "ORDER BY ") +
         SQLOrderByText(ADialect, QStringLiteral("Name")) + QStringLiteral(", ") +
         SQLOrderByText(ADialect, QStringLiteral("Vorname")) + QStringLiteral(", PersonID");
}

// The old query is dropped first, even when the new one fails or the database is closed. The
// signal fires in every case, so listeners see either the new list or none.
void TOfferteEintrag::LoadQuoteList()
{
  try {
    FKalkulationen.reset();
  } catch (const std::exception &) {
  }
  if (TbfwDataModule *Data = FController.DataModule(); Data && FController.OpenState() != osClosed) {
    try {
      FKalkulationen = Data->CreateQuery(QuoteListSQL(DialectOf(*Data), FController.FilterIndex()));
      FKalkulationen->First();
    } catch (const std::exception &E) {
      FKalkulationen.reset();
      ShowMessageDialog(ErrorText(E), mtError, mbOK);
    }
  }
  Q_EMIT QuoteListLoaded();
}

void TOfferteEintrag::LoadCustomerList()
{
  try {
    FKunden.reset();
  } catch (const std::exception &) {
  }
  if (TbfwDataModule *Data = FController.DataModule(); Data && FController.OpenState() != osClosed) {
    try {
      FKunden = Data->CreateQuery(CustomerListSQL(DialectOf(*Data)));
      FKunden->First();
    } catch (const std::exception &E) {
      FKunden.reset();
      ShowMessageDialog(ErrorText(E), mtError, mbOK);
    }
  }
  Q_EMIT CustomerListLoaded();
}

void TOfferteEintrag::FreeLists()
{
  // Signals only when there was something to free.
  const bool Had = FKalkulationen || FKunden;
  FKalkulationen.reset();
  FKunden.reset();
  if (Had) {
    Q_EMIT QuoteListLoaded();
    Q_EMIT CustomerListLoaded();
  }
}

void TOfferteEintrag::mbFilterClick() { FController.RefreshPage(); }

int TOfferteEintrag::FocusedQuote() const
{
  // 0 means no focused quote; OpenFocusedQuote treats any key of 0 or below as none.
  return HasRow(FKalkulationen.get()) ? FKalkulationen->FieldByName(QStringLiteral("ObjektVertragID")).AsInteger() : 0;
}

bool TOfferteEintrag::OpenFocusedQuote()
{
  const int Key = FocusedQuote();
  if (Key <= 0)
    return false;
  // Opening closes the open quote: its unsaved parts are offered first.
  if (FController.OpenState() == osKalkulation && !FController.AskSaveChanges(sgCloseQuote))
    return false;
  FSession.OpenQuote(Key);
  return true;
}

int TOfferteEintrag::FocusedCustomer() const
{
  return HasRow(FKunden.get()) ? FKunden->FieldByName(QStringLiteral("PersonID")).AsInteger() : 0;
}

// ---------------------------------------------------------------- customer and contact

TOfferteKontaktCombo TOfferteEintrag::spKundeIDChange(const QVariant &ACustomer)
{
  // With no customer the combo has one empty entry, is disabled, and the site's contact is cleared
  // while the site is edited. Otherwise it lists the customer under its name, followed by its
  // contacts. Example: customer 12 with contacts 40 and 41 gives items 12, 40 and 41.
  TOfferteKontaktCombo Combo;
  TDataSet *Site = FSession.qObjekt();
  const bool Editing = Site && (Site->State() == dsEdit || Site->State() == dsInsert);
  TField *Contact = Site ? Site->FindField(QStringLiteral("FkVerwalter")) : nullptr;
  const int Customer = ACustomer.isValid() ? ACustomer.toInt() : 0;
  if (Customer == 0) {
    Combo.Enabled = false;
    Combo.Items.push_back({QVariant(), QString()});
    if (Editing && Contact)
      Contact->Clear();
    return Combo;
  }
  Combo.Enabled = true;
  TbfwDataModule *Data = FController.DataModule();
  // The customer itself, under its name: an empty entry looks like none.
  Combo.Items.push_back({Customer, Data ? TPersonPresenter::PersonName(*Data, Customer) : QString()});
  if (Data) {
    try {
      for (const auto &C : TPersonPresenter::Ansprechpersonen(*Data, Customer))
        Combo.Items.push_back({C.PersonID, C.ListFull});
    } catch (const std::exception &) {
      // The customer alone stays a valid choice.
    }
  }
  // While the site is edited, the first contact is chosen, or the customer itself when it has
  // none; in the example FkVerwalter becomes 40.
  if (Editing && Contact)
    Contact->SetAsVariant(Combo.Items.size() > 1 ? Combo.Items[1].first : Combo.Items[0].first);
  return Combo;
}

// Asks at most once per occasion while a database is open, and only when person 1 exists and its
// name is the placeholder.
void TOfferteEintrag::AskOwnFirm(TOfferteOwnFirmAsk AOccasion)
{
  TbfwDataModule *Data = FController.DataModule();
  if (!Data || !FDialoge.OwnFirm || FController.OpenState() == osClosed || FOwnFirmAsked.contains(AOccasion))
    return;
  try {
    auto Firm = Data->CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 1"));
    if (!Firm || !Firm->Active() || Firm->IsEmpty())
      return;
    // A named firm (here or on the page "Benutzer & Firma") is not asked for;
    // one left unnamed is, on the next occasion: an answered question does
    // not sign letters.
    if (!TBLPerson::IsOwnFirmPlaceholder(Firm->FieldByName(QStringLiteral("Name")).AsString()))
      return;
    // The occasion is recorded before the dialog, so a cancelled or failing dialog is not repeated
    // for it.
    FOwnFirmAsked.insert(AOccasion);
    if (TbfwOptionsValuesDB *Options = FController.DatabaseOptions())
      Options->GetOption(5, 4)->SetAsBoolean(true);
    // Logic is kept alive across the dialog call, so the dialog runs under the person logic.
    auto Logic = TBaseRecordBusinessLogic::Create<TBLPerson>(Data, Firm.get());
    FDialoge.OwnFirm(*Firm);
  } catch (const std::exception &E) {
    // The start goes on without it; the firm can be named on "Benutzer & Firma".
    bfwDebug().Write(dlInfo, QStringLiteral("own firm: ") + ErrorText(E), QStringLiteral("mainwindow"));
  }
}

// Returns the dialog's answer, and false whenever nothing could be shown.
bool TOfferteEintrag::icKundeClick(const QVariant &ACustomer)
{
  TbfwDataModule *Data = FController.DataModule();
  const int Customer = ACustomer.isValid() ? ACustomer.toInt() : 0;
  if (!Data || Customer == 0 || !FDialoge.Person)
    return false;
  try {
    auto Person = Data->CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = ?"), {Customer});
    if (Person->IsEmpty())
      return false;
    auto Logic = TBaseRecordBusinessLogic::Create<TBLPerson>(Data, Person.get());
    return FDialoge.Person(*Person);
  } catch (const std::exception &E) {
    ShowMessageDialog(ErrorText(E), mtError, mbOK);
    return false;
  }
}

void TOfferteEintrag::eStundensatzPropertiesButtonClick()
{
  ShowOptions(QStringLiteral("Stundensätze"), OptDocumentOpen, false);
}

// ---------------------------------------------------------------- other commands

void TOfferteEintrag::HandleImportExport(bool AImport)
{
  // Only an accepted import refreshes the page; an export never does.
  if (FDialoge.ImportExport && FDialoge.ImportExport(AImport) && AImport)
    FController.RefreshPage();
}

void TOfferteEintrag::mbTransferClick()
{
  if (!FDialoge.Transfer || !FController.AskSaveChanges(sgTransfer))
    return;
  // The contract is the focused list row on the quote page, otherwise the open quote, otherwise 0.
  int Contract = 0;
  if (FController.ActivePage() == pgiKalkulationen)
    Contract = FocusedQuote();
  else if (FController.OpenState() == osKalkulation)
    Contract = FController.ObjektVertragID();
  int Result = 0;
  // Starts at -1, so an unset direction never counts as an import; only a finished import (0)
  // changes the window.
  int Direction = -1;
  if (!FDialoge.Transfer(Contract, Result, Direction) || Direction != 0)
    return;
  FSession.CloseQuote(false);
  if (Result > 0)
    FSession.OpenQuote(Result);
  else
    FController.RefreshPage();
}

void TOfferteEintrag::mbUebersetzenClick()
{
  if (!FDialoge.Uebersetzen || !FDialoge.Translate || FController.OpenState() != osKalkulation)
    return;
  // Without a readable memory every text would stay and the run would still
  // report success.
  QString Memory, Reason;
  // The memory is checked before the save prompt, so a missing file costs the user no save
  // question.
  if (!TOfferteTranslate::MemoryReady(Memory, &Reason)) {
    // "Hilfe" tells where the memory comes from.
    ShowTaskDialog(Tr("Die Übersetzungsdatei \"%1\" fehlt oder kann nicht gelesen werden.").arg(Memory), Reason,
                   mtWarning, QString(), -1, hcUebersetzen, mbOK | mbHelp);
    return;
  }
  if (!FController.AskSaveChanges(sgTranslate))
    return;
  QString Source, Target;
  // An empty source language counts as a cancel.
  if (!FDialoge.Uebersetzen(Source, Target) || Source.isEmpty())
    return;
  const int Key = FController.ObjektVertragID();
  FController.UserInterface().BeginBusy();
  QString Error;
  bool Ok = false;
  try {
    Ok = FDialoge.Translate(Key, Source, Target, Error);
  } catch (const std::exception &E) {
    Error = ErrorText(E);
  }
  FController.UserInterface().EndBusy();
  // A failed run changed nothing in the file: the open quote stays as it is.
  if (!Ok) {
    ShowMessageDialog(Tr("Das Objekt konnte nicht übersetzt werden.") + QLatin1Char(' ') + Error, mtError, mbOK,
                      hcUebersetzen);
    return;
  }
  // The quote is closed and opened again so that its translated texts are read from the file.
  FSession.CloseQuote(false);
  FSession.OpenQuote(Key);
  ShowMessageDialog(Tr("Das Objekt wurde übersetzt."), mtInformation, mbOK);
}

void TOfferteEintrag::mbDatenAusVorlageUebernehmenClick()
{
  const int Key = FController.ObjektVertragID();
  if (!FDialoge.DatenUebernehmen || FController.OpenState() != osKalkulation || Key <= 0)
    return;
  // The copy reads and writes the file: what is unsaved is saved or thrown
  // away first, as the user answers.
  if (!FController.AskSaveChanges(sgTakeOver))
    return;
  TCopyCalculationDataItems Items;
  if (!FDialoge.DatenUebernehmen(Key, Items))
    return;
  // Only SQL queries that are open are refreshed; other datasets are left alone.
  auto Reread = [](TDataSet *ADataSet) {
    if (auto *Q = dynamic_cast<TSQLQueryBase *>(ADataSet); Q && Q->Active())
      Q->Refresh();
  };
  if (Items.contains(ccdDokumente))
    Reread(FSession.qDoc());
  if (Items.contains(ccdVariablen))
    Reread(FSession.qVariable());
  // The scheme is recalculated before the contract row is read again.
  if (Items.contains(ccdBerechnungsschema) && FSession.Hooks.CalculateScheme)
    FSession.Hooks.CalculateScheme(false);
  // The copy marked the contract's figures out of date with the new scheme.
  if (Items.contains(ccdObjektVertragWegleitung) || Items.contains(ccdBerechnungsschema))
    Reread(FSession.qObjektVertrag());
  if (Items.contains(ccdBerechnungsschema))
    FSession.SetCalculationDirty(true, false);
  if (Items.contains(ccdObjektNotizen))
    Reread(FSession.qObjekt());
}

void TOfferteEintrag::mbDatenbankFunktionenClick()
{
  TbfwDataModule *Data = FController.DataModule();
  // Only for the embedded database system, and only after the database has closed successfully.
  if (!FDialoge.DatabaseFunctions || !Data || Data->DatabaseSystem() != dbsACR)
    return;
  const QString Connection = Data->ConnectionString();
  if (FController.CloseDatabase() != TOfferteController::orOK)
    return;
  // The dialog works on the closed file; the database stays closed.
  FDialoge.DatabaseFunctions(Connection);
}

void TOfferteEintrag::mbErweiterteEinstellungenClick()
{
  // Example: with a quote open the options are 1|2|4 = 7, with only a database open 3, and with
  // nothing open 1.
  int Options = OptAlways;
  if (FController.OpenState() == osDB)
    Options |= OptFileOpen;
  else if (FController.OpenState() == osKalkulation)
    Options |= OptFileOpen | OptDocumentOpen;
  ShowOptions(QStringLiteral("Objekt"), Options, true);
}

void TOfferteEintrag::ShowOptions(const QString &ADefaultPage, int AOptions, bool AShowCategories)
{
  // A cancelled save prompt shows no dialog and leaves the modification count untouched.
  if (!FDialoge.Options || !FController.AskSaveChanges(sgOptions))
    return;
  bool Restart = false;
  const bool Ok = FDialoge.Options(ADefaultPage, AOptions, AShowCategories, Restart);
  if (Ok && ApplyQuoteOptions)
    ApplyQuoteOptions();
  // Runs whether or not the dialog returned OK.
  FController.SetModifications(0);
  if (!Ok || !Restart)
    return;
  if (ShowMessageDialog(Tr("Damit die Änderungen wirksam werden, müssen Sie die Anwendung neu starten. Wollen Sie "
                           "das jetzt machen?"),
                        mtConfirmation, mbYesNo) != mrYes)
    return;
  // The restart action runs before CloseRequested is emitted.
  if (RestartAfterClose)
    RestartAfterClose();
  Q_EMIT FController.CloseRequested();
}

void TOfferteEintrag::mbHelpSystemClick()
{
  if (FDialoge.Help)
    FDialoge.Help(0);
}

void TOfferteEintrag::mbInfoClick()
{
  // Only the answer 4 from the product information starts the updater.
  if (!FDialoge.ProductInfo || FDialoge.ProductInfo() != 4)
    return;
  if (!FController.StartUpdaterNow())
    ShowMessageDialog(Tr("Tralo Updates konnte nicht gestartet werden."), mtError, mbOK);
}

void TOfferteEintrag::mbSchnellhilfeClick()
{
  // The button's down state decides: down fills and shows the help pane, up hides it.
  const bool Down = FController.Commands().IsDown(QStringLiteral("mbSchnellhilfe"));
  if (Down)
    ShowQuickHelp();
  if (View.QuickHelpVisible)
    View.QuickHelpVisible(Down);
}

void TOfferteEintrag::QuickHelpSplitterMoved(bool AOpen)
{
  TOfferteCommands &C = FController.Commands();
  // When the button already matches the splitter, nothing changes; otherwise the button follows
  // the splitter, and opening fills the help.
  if (C.IsDown(QStringLiteral("mbSchnellhilfe")) == AOpen)
    return;
  C.SetDown(QStringLiteral("mbSchnellhilfe"), AOpen);
  if (AOpen)
    ShowQuickHelp();
}

void TOfferteEintrag::mbTraloUpdatesClick() { FController.StartTraloUpdates(); }

void TOfferteEintrag::mbFernwartungClick()
{
  if (FDialoge.RemoteSupport)
    FDialoge.RemoteSupport();
}

void TOfferteEintrag::mbBeratungStartClick()
{
  if (FDialoge.Beratung)
    FDialoge.Beratung();
}

void TOfferteEintrag::mbSkinClick(const QString &ASkin)
{
  bfwStyleManager()->SetSkin(ASkin);
  try {
    bfwApplication().RegistryCurrentUser().WriteString(QStringLiteral("Theme"), ASkin);
  } catch (const std::exception &) {
    // The skin is shown; only the next start would not know it.
  }
}

QString TOfferteEintrag::QuickHelpGUID(int APage) { return OffertePageQuickHelpGUID(APage); }

// Finds the active page's quick-help item in the resource file by its GUID and shows its rich text
// decoded as UTF-8. A missing resource, item or view, or empty text, leaves the view unchanged.
void TOfferteEintrag::ShowQuickHelp()
{
  if (!ResourceFile || !View.ShowQuickHelp)
    return;
  TbfwAppResourceFile *Res = ResourceFile();
  if (!Res || !Res->Active())
    return;
  try {
    if (!Res->LocateItem(QUuid(QuickHelpGUID(FController.ActivePage()))))
      return;
    const QByteArray Data = Res->DataRichText();
    if (!Data.isEmpty())
      View.ShowQuickHelp(QString::fromUtf8(Data));
  } catch (const std::exception &) {
    // The view keeps what it showed.
  }
}
