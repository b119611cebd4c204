/*
 * Builds the quote window TChldOfferteUH on top of TOfferteController, which holds the commands,
 * title, progress, gallery and active page. The window mirrors that state through SyncAction,
 * ShowTitle, ShowProgress, ShowRecentMenu and ShowGallery when the controller signals. The
 * constructor first creates the session and the objects layered on it (room book, calculation,
 * entries, reports). It then turns every controller command into a QAction and builds the stacked
 * pages, ribbon, application menu and status bar, all of which look actions up by name. What only
 * the window knows (focus, editors, dialogs) is handed to TOfferteEintrag as function hooks in
 * CreateEintrag. The destructor unbinds pages and hooks in dependency order before it deletes the
 * session, the controller and the application client.
 */
#include "mainwindow/ui/uOfferte.h"

#include "calculation/ui/uOfferteNeu.h"
#include "calculation/ui/uDlgImportRaumbuch.h"
#include "calculation/uBerechnungsEingaben.h"
#include "database/uAppClient.h"
#include "database/uBasePersonBL.h"
#include "database/ui/uDatenUebernehmen.h"
#include "database/ui/uTransferDialog.h"
#include "database/ui/uImportDataObjekt.h"
#include "database/ubfwOptionsStorageDB.h"
#include "database/uOptionsSchutzContext.h"
#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ui/uOptionsCorporateIdentity.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwStyleManager.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteDatenExport.h"
#include "calculation/ui/uDlgBerechnungsschemaPosition.h"
#include "database/ubfwDataModule.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/uRaumbuch.h"
#include "mainwindow/uLeistungsverzeichnis.h"
#include "mainwindow/ui/uOfferteDatenbank.h"
#include "mainwindow/ui/uOfferteDialogs.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageLeistungsverzeichnis.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/ui/uOffertePageDokumente.h"
#include "mainwindow/uOfferteReports.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/uPrintOptionsRaumbuch.h"
#include <QTreeView>
#include "mainwindow/ui/uOffertePageReinigungsgruppen.h"
#include "mainwindow/ui/uOffertePageTaetigkeiten.h"
#include "mainwindow/ui/uOffertePageBodenbelag.h"
#include "mainwindow/ui/uOffertePageDispositionsplan.h"
#include "mainwindow/ui/uOffertePageRessourcen.h"
#include "mainwindow/ui/uOffertePageListen.h"
#include "platform/data/dataItemModel.h"
#include "platform/richtext/rtxDocument.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/widgets/wdgGrid.h"
#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/ui/uOfferteExtras.h"
#include "database/ui/uBCSpinner.h"
#include "calculation/ui/uDlgDispositionsplan.h"
#include "calculation/ui/uDlgPerson.h"
#include "calculation/ui/uDlgRessource.h"
#include "documents/ui/uDlgDocumentNew.h"
#include "documents/ui/ubfwRichViewSimpleEditor.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "framework/ui/ubfwmInfoDialog.h"
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextEdit>
#include "platform/widgets/wdgIcons.h"

#include <QAction>
#include <QGridLayout>
#include <QLineEdit>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Captions carry no accelerators of their own: a "&" is a character.
QString ActionText(const QString &ACaption) { return QString(ACaption).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The image of a page and its view command: a coloured tile with the
// caption's first letter.
QIcon PageIcon(int APage)
{
  // One colour per page index.
  static const QColor Colors[] = {QColor(0x1f, 0x4e, 0x79), QColor(0x2e, 0x7d, 0x32), QColor(0x15, 0x65, 0xc0),
                                  QColor(0x6a, 0x1b, 0x9a), QColor(0xef, 0x6c, 0x00), QColor(0x00, 0x83, 0x8f),
                                  QColor(0x55, 0x6b, 0x2f), QColor(0x8d, 0x6e, 0x63), QColor(0xad, 0x14, 0x57),
                                  QColor(0x45, 0x5a, 0x64), QColor(0x00, 0x69, 0x5c), QColor(0x7b, 0x1f, 0xa2)};
  // The empty start page shows "S" instead of its caption's first letter.
  const QString Caption = APage == pgiLeer ? QStringLiteral("S") : OffertePageCaption(APage);
  // A page index outside 0..pgiCount-1 takes the first colour.
  return wdgTileIcon(Colors[APage >= 0 && APage < pgiCount ? APage : 0], Caption.left(1));
}

} // namespace

TChldOfferteUH::TChldOfferteUH(QWidget *AParent) : TBaseChild(AParent)
{
  setObjectName(QStringLiteral("ChldOfferteUH"));
  setWindowTitle(tr("Kalkulation"));
  resize(1280, 800);
  // The user interface has to exist before the controller, which receives a pointer to it.
  FUserInterface = std::make_unique<TOfferteWindowUserInterface>(this);
  // The window is the controller's Qt parent, but the destructor deletes it explicitly at a chosen
  // point.
  FController = new TOfferteController(FUserInterface.get(), this);
  // Freed by hand before the controller, whose room-book table it uses.
  FSession = new TOfferteSession(*FController);
  new TOfferteDatenExport(*FSession);
  // Each object here takes a reference to one built just before it: the calculation access uses
  // the session, the list uses the access, and the binding uses both. This order therefore cannot
  // change, and the destructor releases them in reverse dependency.
  FCalcAccess = std::make_unique<TOfferteCalcDataAccess>(*FSession);
  FLV = std::make_unique<TLeistungsverzeichnis>(*FCalcAccess);
  FLVBinding = std::make_unique<TLeistungsverzeichnisBinding>(*FSession, *FLV);
  FRaumbuch = std::make_unique<TRaumbuch>(*FSession);
  FBerechnung = std::make_unique<TOfferteBerechnung>(*FSession);
  FEintrag = std::make_unique<TOfferteEintrag>(*FSession);
  // The client lives as long as the window; the login runs through it and
  // closing a database ends its connection.
  FAppClient = new TTraloApplicationClient(11, this);
  FUserInterface->SetAppClient(FAppClient);
  // The controller reaches the client only through these lambdas, so it needs no knowledge of the
  // client type.
  FController->Services.AppServerDisconnect = [this] { FAppClient->Disconnect(); };
  FController->Services.AppServerActive = [this] { return FAppClient->Active(); };
  FController->Services.AppServerUserName = [this] {
    return FAppClient->UserInfo().PathText(QStringLiteral("user/username"));
  };
  // The corporate-identity options page reads the database options through this static provider.
  // The destructor clears it before the controller goes.
  TfraOptionsCorporateIdentity::SetDatabaseOptions([this] { return FController->DatabaseOptions(); });
  {
    // These lambdas read the window's state each time they are called. SetOptionsSchutzContext({})
    // in the destructor drops them before the session is deleted.
    TOptionsSchutzContext Schutz;
    Schutz.DatabaseOptions = [this]() -> TbfwOptionValues * { return FController->DatabaseOptions(); };
    Schutz.QuoteOpen = [this] { return FController->OpenState() == osKalkulation; };
    Schutz.Contract = [this] { return FSession ? FSession->BLObjektVertrag() : nullptr; };
    SetOptionsSchutzContext(std::move(Schutz));
  }

  // The inherited save and close actions become the quote's commands.
  disconnect(mbSpeichern, &QAction::triggered, this, nullptr);
  disconnect(mnbSchliessen, &QAction::triggered, this, nullptr);

  // CreateActions must run first, because the content, ribbon and menus look actions up by name
  // through Act. CreateContent must precede CreateRibbon, which uses the room-book page's expand
  // menu.
  CreateActions();
  CreateContent();
  CreateRibbon();
  CreateApplicationMenu();
  CreateStatusBar();

  // Accelerators of the "Kalkulation" page; d, a and s stay for the ribbon.
  FAccelerators = std::make_unique<TbfwAcceleratorManager>();
  TbfwAcceleratorManagerGroup *Group = FAccelerators->AddGroup();
  // The letters d, a and s are kept out of this group, so page accelerators never take them from
  // the ribbon.
  Group->DisableChars(QStringLiteral("das"));
  FPageAllgemein->AddAccelerators(Group);
  FAccelerators->ApplyAccelerators();
  // A caption change on the page reruns the accelerator assignment, so the underlined letters
  // follow the new texts.
  FPageAllgemein->OnCaptionsChanged = [this] { FAccelerators->ApplyAccelerators(); };
  FPageAllgemein->BindQuote(FSession);
  // The detail list and pages are added only when the page's layout is a grid. Later code checks
  // pagesDetails before using it.
  if (auto *Grid = qobject_cast<QGridLayout *>(FPageAllgemein->layout())) {
    pagesDetails = new TOfferteDetails(*FSession, *FBerechnung, FPageAllgemein);
    lvDetails = new QListWidget(FPageAllgemein);
    lvDetails->setObjectName(QStringLiteral("lvDetails"));
    lvDetails->setFixedWidth(180);
    auto *Details = new QHBoxLayout;
    Details->addWidget(lvDetails);
    Details->addWidget(pagesDetails, 1);
    // The row sits at grid row 2 and spans both columns below the fields.
    Grid->addLayout(Details, 2, 0, 1, 2);
    pagesDetails->SetListView(lvDetails);
  }
  // The result row's position in "Berechnung bearbeiten".
  FBerechnung->Hooks.EditSchemePosition = [this](int AObspID) {
    TbfwDataModule *Data = FController->DataModule();
    // False is returned when no database is open, when the position row is missing, or when the
    // editor cannot show it. Otherwise the dialog's answer is returned.
    if (!Data)
      return false;
    std::unique_ptr<TDataSet> Pos =
        Data->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE obspID = ?"),
                          QVariantList{AObspID});
    if (Pos->IsEmpty() || !TDlgBerechnungsschemaPositionDefinitionEditor::CanShow(Pos.get()))
      return false;
    TDlgBerechnungsschemaPositionDefinitionEditor Dlg(Data, FController->ObjektVertragID(), this);
    return Dlg.Execute(Pos.get());
  };
  // Each flat-rate field is shown or enabled together with its label.
  connect(FBerechnung.get(), &TOfferteBerechnung::FlatRateLayoutChanged, this, [this](const TFlatRateLayout &L) {
    FPageAllgemein->liPauschalbetrag->setVisible(L.BetragVisible);
    FPageAllgemein->ePauschalBetrag->setVisible(L.BetragVisible);
    FPageAllgemein->liPauschalbetrag->setEnabled(L.BetragEnabled);
    FPageAllgemein->ePauschalBetrag->setEnabled(L.BetragEnabled);
    FPageAllgemein->liPauschalAufwand->setVisible(L.AufwandVisible);
    FPageAllgemein->ePauschalAufwand->setVisible(L.AufwandVisible);
    FPageAllgemein->liPauschalAufwand->setEnabled(L.AufwandEnabled);
    FPageAllgemein->ePauschalAufwand->setEnabled(L.AufwandEnabled);
  });
  // Any of the three pages may not exist yet, so each one is checked. The activity page receives
  // only the first member of each check item.
  connect(FBerechnung.get(), &TOfferteBerechnung::FloorTypeLettersChanged, this,
          [this](const TFloorTypeLetters &ALetters) {
            QStringList Items;
            for (const auto &Item : ALetters.CheckItems)
              Items << Item.first;
            if (FPageTaetigkeiten)
              FPageTaetigkeiten->SetVerwendenAufItems(Items);
            if (FPageBodenbelag)
              FPageBodenbelag->SetTypeItems(ALetters.TypeItems);
            if (FPageRG)
              FPageRG->SetGuidelineColumns(QStringList(ALetters.Caption.begin(), ALetters.Caption.end()),
                                           FBerechnung->CorrectedGuidelineBandVisible());
          });
  // A band change rebuilds the guideline columns with the floor-type letters that are current at
  // that moment.
  connect(FBerechnung.get(), &TOfferteBerechnung::CorrectedGuidelineBandChanged, this, [this](bool ABand) {
    if (FPageRG) {
      const TFloorTypeLetters L = FBerechnung->CurrentFloorTypeLetters();
      FPageRG->SetGuidelineColumns(QStringList(L.Caption.begin(), L.Caption.end()), ABand);
    }
  });
  connect(FBerechnung.get(), &TOfferteBerechnung::GuidelinesChanged, this, [this] {
    if (FPageRG)
      FPageRG->Refresh();
  });

  // The first showEvent starts this single-shot timer. After 100 ms it starts the controller's
  // start work and then the update-check timer one second later.
  tmStart = new QTimer(this);
  tmStart->setObjectName(QStringLiteral("tmStart"));
  tmStart->setInterval(100);
  tmStart->setSingleShot(true);
  connect(tmStart, &QTimer::timeout, this, &TChldOfferteUH::tmStartTimer);
  tmUpdateCheck = new QTimer(this);
  tmUpdateCheck->setObjectName(QStringLiteral("tmUpdateCheck"));
  tmUpdateCheck->setInterval(1000);
  tmUpdateCheck->setSingleShot(true);
  connect(tmUpdateCheck, &QTimer::timeout, this, &TChldOfferteUH::tmUpdateCheckTimer);

  TOfferteController &C = *FController;
  TOfferteCommands &Commands = C.Commands();
  // Changed syncs the one named action, and ChangedAll syncs every action.
  connect(&Commands, &TOfferteCommands::Changed, this, &TChldOfferteUH::SyncAction);
  connect(&Commands, &TOfferteCommands::ChangedAll, this, &TChldOfferteUH::SyncAllActions);
  connect(&C, &TOfferteController::TitleChanged, this, &TChldOfferteUH::ShowTitle);
  // ShowProgress uses this timer to paint a deferred progress step.
  tmProgress = new QTimer(this);
  tmProgress->setSingleShot(true);
  connect(tmProgress, &QTimer::timeout, this, &TChldOfferteUH::ShowProgress);
  connect(&C, &TOfferteController::ProgressChanged, this, &TChldOfferteUH::ShowProgress);
  connect(&C, &TOfferteController::RecentMenuChanged, this, &TChldOfferteUH::ShowRecentMenu);
  connect(&C, &TOfferteController::GalleryChanged, this, &TChldOfferteUH::ShowGallery);
  // Switching pages also switches the help context that F1 opens.
  connect(&C, &TOfferteController::ActivePageChanged, this, [this](int APage) {
    if (TOffertePage *P = Page(APage))
      pcMain->setCurrentWidget(P);
    ShowHelpContext();
  });
  connect(&C, &TOfferteController::PageRefresh, this, [this](int APage) {
    if (TOffertePage *P = Page(APage))
      P->Refresh();
  });
  // The combo is set only when it differs. setCurrentIndex does not emit activated, so the filter
  // command does not run again.
  connect(&C, &TOfferteController::FilterChanged, this, [this](int AIndex) {
    if (mbFilter->currentIndex() != AIndex)
      mbFilter->setCurrentIndex(AIndex);
  });
  // Queued: the window may be inside one of its own handlers.
  connect(&C, &TOfferteController::CloseRequested, this, &QWidget::close, Qt::QueuedConnection);
  Commands.Register(QStringLiteral("mbRaumdatenImportieren"), [this] { mbRaumdatenImportierenClick(); });
  // The menu is rebuilt before every popup, so its check mark follows the current skin.
  Commands.Register(QStringLiteral("mbSkin"), [this] {
    FillSkinMenu();
    mbSkinMenu->popup(QCursor::pos());
  });

  Commands.Register(QStringLiteral("mbDatenAusVorlageUebernehmen"), [this] { DatenAusVorlageUebernehmen(); });
  InstallDatabaseCommands(*this);
  // "Neues Objekt": the wizard on the open database; the session opens its result.
  FSession->Hooks.NewQuoteWizard = [this] {
    // Without a database or when the wizard is cancelled 0 is returned. Otherwise the new quote's
    // id is returned.
    TbfwDataModule *Data = FController->DataModule();
    if (!Data)
      return 0;
    TDlgOfferteNeu Dlg(*Data, FController->TemplateFile(), this);
    Dlg.Logik().ResourceFile = FFrameworkServices.ResourceFile();
    return Dlg.Execute() ? Dlg.ResultID() : 0;
  };

  // Reports are installed after CreateContent, because they fill the document page and may add
  // tabs to pagesDetails.
  InstallReports();
  // The room-book reports' grouping filter offers the open quote's groupings.
  SetRaumbuchGruppierungProvider([this] { return FRaumbuch ? FRaumbuch->RaumbuchGruppierungText() : QString(); });

  // Maps each action to the tool buttons that show it, so SyncAction can also hide those buttons.
  // Only buttons whose action is one of FActions are taken.
  for (QToolButton *B : findChildren<QToolButton *>())
    if (B->defaultAction() && !FActions.key(B->defaultAction()).isEmpty())
      FButtons.insert(B->defaultAction(), B);
  FFrameworkServices.Install(C);
  // CreateEintrag hands the entry object its hooks and then installs its commands, before the
  // controller's FormCreate runs.
  CreateEintrag();
  C.FormCreate();
  LookAndFeelChanged();
  rbMain->SetActiveTab(rbMainStart);
  // The actions are synced once FormCreate has set the commands' first state.
  SyncAllActions();
  ShowTitle();
  ShowHelpContext();
}

TChldOfferteUH::~TChldOfferteUH()
{
  // The quote's datasets go before the data module.
  FPageAllgemein->BindQuote(nullptr);
  // The pages that show the pivot go before it.
  Page(pgiLeistungsverzeichnis)->SetContent(nullptr);
  Page(pgiSdReinigungsgruppen)->SetContent(nullptr);
  Page(pgiSdTaetigkeiten)->SetContent(nullptr);
  // These three plain pages are unbound in the same way as the ones above.
  for (int I : {pgiSdBodenbelag, pgiSdDisposition, pgiRessourcen})
    Page(I)->SetContent(nullptr);
  // The room book's hooks point at page objects, so they are cleared before the room-book page
  // loses its content.
  FRaumbuch->OnEditNode = nullptr;
  FSession->Hooks.RaumbuchDispoSpalten = nullptr;
  Page(pgiRaumdaten)->SetContent(nullptr);
  Page(pgiKalkulationen)->SetContent(nullptr);
  Page(pgiKunden)->SetContent(nullptr);
  // The customer lookup lets go of the site before the quote goes.
  disconnect(FSession, nullptr, this, nullptr);
  // The customer spinner leaves the site's field and the data module, so it holds no dataset that
  // is about to go.
  if (auto *Sp = qobject_cast<TBCDBSpinner *>(FPageAllgemein->eKunde)) {
    Sp->OnIDChange = nullptr;
    Sp->SetDataBinding(nullptr, QString());
    Sp->DatabaseOptions().SetDatamodule(nullptr);
  }
  // The entry object goes before the pages and reports whose hooks it holds.
  FEintrag.reset();
  // The document page follows the session's documents; the runner leaves
  // the reports before they go.
  Page(pgiUnterlagen)->SetContent(nullptr);
  // The runner was created with new in InstallReports and is deleted here, before the reports it
  // uses.
  delete FReportRunner;
  FBerechnung.reset();
  FLVBinding.reset();
  FLV.reset();
  // The provider calls FRaumbuch, so it is removed before the room book is released.
  SetRaumbuchGruppierungProvider({});
  FRaumbuch.reset();
  SetOptionsSchutzContext({});
  // The session goes only after every object built on it and every lambda reaching it through
  // hooks has been dropped.
  delete FSession;
  FReports.reset();
  // FormDestroy runs after the session is gone and before the controller itself is deleted.
  FController->FormDestroy();
  TfraOptionsCorporateIdentity::SetDatabaseOptions(nullptr);
  // The controller goes before the user interface and the client it calls.
  delete FController;
  delete FAppClient;
}

TOffertePage *TChldOfferteUH::Page(int APageIndex) const
{
  // Returns null for an index outside the page list.
  return APageIndex >= 0 && APageIndex < FPages.size() ? FPages.at(APageIndex) : nullptr;
}

// RecordID comes from the base record window; the session opens that quote.
void TChldOfferteUH::LoadRecord() { FSession->OpenQuote(RecordID()); }

bool TChldOfferteUH::SaveRecord() { return FSession->SaveRecord(); }

void TChldOfferteUH::mbRaumdatenImportierenClick()
{
  // Without a loaded quote the command does nothing.
  if (!FSession->Loaded())
    return;
  // In the scheme-result grid the import takes another quote's schemes.
  QWidget *Grid = pagesDetails ? pagesDetails->gridBerechnungResultView : nullptr;
  QWidget *Focus = ClientFocusWidget();
  // Focus on the scheme-result grid, or on any widget inside it, switches to the scheme import
  // from another quote.
  if (Grid && Focus && (Focus == Grid || Grid->isAncestorOf(Focus))) {
    DatenAusAnderemObjektImportieren();
    return;
  }
  // The import ends with a save of the room book: what was unsaved before
  // is saved or thrown away first, as the user answers.
  if (!FController->AskSaveChanges(sgTakeOver))
    return;
  TDlgImportRaumbuch Dialog(this);
  TImportRaumbuch &Import = Dialog.Import();
  // The import writes straight into the session's open datasets, which the save below then stores.
  Import.Arbeitspositionen = &FSession->qRaumdaten();
  Import.Dispoplan = FSession->qDispo();
  Import.Bodenbelag = FSession->qBodenbelag();
  Import.Reinigungsgruppe = FSession->qReinigungsgruppe();
  Import.ObjektVertragID = FController->ObjektVertragID();
  Import.DataModule = FController->DataModule();
  if (!Dialog.Execute())
    return;
  // The room-book flag is added to the pending modifications, not put in their place.
  FController->SetModifications(FController->Modifications() | miRaumbuch);
  FSession->SaveRecord();
  FPageRaumbuch->ShowImported();
}

bool TChldOfferteUH::DatenAusVorlageUebernehmen()
{
  TbfwDataModule *Data = FController->DataModule();
  const int Key = FController->ObjektVertragID();
  // False is returned when no database or valid quote is open, or when the user cancels the save
  // question.
  if (!Data || Key <= 0 || !FController->AskSaveChanges(sgTakeOver))
    return false;
  TDlgDatenUebernehmen Dlg(*Data, this);
  if (!Dlg.Execute(Key))
    return false;
  // The quote is read again from the database, and then the session learns which items came over.
  FSession->OpenQuote(Key);
  FSession->TakenOver(Dlg.DataItems());
  return true;
}

bool TChldOfferteUH::DatenAusAnderemObjektImportieren()
{
  TbfwDataModule *Data = FController->DataModule();
  const int Key = FController->ObjektVertragID();
  // Has the same preconditions as DatenAusVorlageUebernehmen: an open database, a quote key above
  // 0 and an answered save question.
  if (!Data || Key <= 0 || !FController->AskSaveChanges(sgTakeOver))
    return false;
  TDlgImportDataObjekt Dlg(*Data, this);
  if (!Dlg.Execute(Key, {}))
    return false;
  FSession->OpenQuote(Key);
  // The import replaces the quote's calculation schemes.
  for (const char *Table : {KTabelleSchema, KTabelleSchemaPos})
    FSession->ReplacedInFile(QString::fromLatin1(Table));
  return true;
}

void TChldOfferteUH::InstallReports()
{
  TOfferteController &C = *FController;
  FReports = std::make_unique<TOfferteReports>(*FSession);
  // The resource file is read on each call, so a resource opened later is still found.
  FReports->ResourceFile = [this] { return FFrameworkServices.ResourceFile(); };
  FReportRunner = new TOfferteWindowReportRunner(this, rbMain, *FReports);
  FPageDokumente = new TOffertePageDokumente(*FReports, *FReportRunner);
  Page(pgiUnterlagen)->SetContent(FPageDokumente);
  // The document grid is registered with glNone, unlike the editable grids of the other pages.
  Page(pgiUnterlagen)->RegisterGrid(FPageDokumente->gridDocsView, glNone);
  if (pagesDetails)
    InstallReportDetailTabs(*pagesDetails, *FReports, *FBerechnung);
  TbfwPrintPreview *Host = FReportRunner->GetPrintPreview();
  // Host belongs to the runner, so these queries stay valid only while FReportRunner lives.
  C.Queries.PrintPreviewActive = [Host] { return Host->Active(); };
  C.Queries.ClosePrintPreview = [Host] { Host->ClosePreview(); };
  // Opening or closing the preview updates the commands and the help context, because
  // ShowHelpContext reads the preview's state.
  connect(Host, &TbfwPrintPreview::OnReportPreviewChange, this, [this] {
    FController->UpdateActions();
    ShowHelpContext();
  });
}

// Returns null for a name that is no registered command. The callers below use the result without
// checking, so every name they pass must exist.
QAction *TChldOfferteUH::Act(const char *AName) const { return FActions.value(QString::fromLatin1(AName)); }

// ---------------------------------------------------------------- building

void TChldOfferteUH::CreateActions()
{
  TOfferteCommands &Commands = FController->Commands();
  for (int I = 0; I < Commands.Count(); ++I) {
    const TOfferteCommand &C = Commands.Item(I);
    QAction *A = nullptr;
    // The inherited save and close actions are reused, so their existing places in the window now
    // run the quote's commands.
    if (C.Name == QLatin1String("mbSpeichern"))
      A = mbSpeichern;
    else if (C.Name == QLatin1String("mnbSchliessen"))
      A = mnbSchliessen;
    else
      A = new QAction(this);
    A->setObjectName(C.Name);
    A->setCheckable(C.Checkable);
    // Commands of the view group take the page tile of the page given by their Tag.
    if (C.Group == OfferteViewGroup)
      A->setIcon(PageIcon(C.Tag));
    const QString Name = C.Name;
    // Every action runs its command by name through the controller. Enabling, captions and check
    // states come back through SyncAction.
    connect(A, &QAction::triggered, this, [this, Name] {
      FController->Commands().Click(Name);
      // A checked button clicked again stays down; Qt toggled it.
      SyncAction(Name);
    });
    FActions.insert(C.Name, A);
  }
  Act("mbKalkulationNeu")->setIcon(wdgIcon(wiNew));
  Act("mbDatenbankNeu")->setIcon(wdgIcon(wiNew));
  Act("mbDatenbankOeffnen")->setIcon(wdgIcon(wiOpen));
  Act("mbDatenbankSchliessen")->setIcon(wdgIcon(wiClose));
  Act("mbBeenden")->setIcon(wdgIcon(wiClose));
  Act("mbSeitenansicht")->setIcon(wdgIcon(wiPrint));
  Act("mbDrucken")->setIcon(wdgIcon(wiPrint));
  Act("mbUnterlagenErstellen")->setIcon(wdgIcon(wiPrint));
  Act("mbSchnellhilfe")->setIcon(wdgIcon(wiHelp));
  Act("mbSkin")->setIcon(wdgIcon(wiOptions));
  Act("mbErweiterteEinstellungen")->setIcon(wdgIcon(wiOptions));
  Act("mbOptionen")->setIcon(wdgIcon(wiOptions));
  Act("mbHelpSystem")->setIcon(wdgIcon(wiHelp));
  Act("mbInfo")->setIcon(wdgIcon(wiInfo));
  Act("mbTraloUpdates")->setIcon(wdgIcon(wiInfo));
  Act("mbEintragNeu")->setIcon(wdgIcon(wiNew));
  Act("mbEintragDetails")->setIcon(wdgIcon(wiOpen));
  Act("mbEintragLoeschen")->setIcon(wdgIcon(wiClose));
  // Each new-node command shows the icon of the node kind in its Tag.
  for (const char *Name : {"mbrdNeuStandort", "mbrdNeuObjekt", "mbrdNeuStockwerk", "mbrdNeuRaumgruppe", "mbrdNeuRaum",
                           "mbrdNeuAussenflaeche", "mbrdNeu"})
    Act(Name)->setIcon(TOffertePageRaumbuch::ArtIcon(Commands.Find(QString::fromLatin1(Name))->Tag));
  // Keys of the window, whatever ribbon tab is shown; the tooltips name them.
  mbSpeichern->setShortcut(QKeySequence::Save);
  Act("mbBerechnen")->setShortcut(QKeySequence(Qt::Key_F9));
  // The actions are added to the window with WindowShortcut, so F9 and Save work whichever ribbon
  // tab is shown.
  for (QAction *A : {mbSpeichern, Act("mbBerechnen")}) {
    A->setShortcutContext(Qt::WindowShortcut);
    addAction(A);
  }
}

void TChldOfferteUH::CreateRibbon()
{
  // The inherited tab gives way to "Start".
  rbMain->SetTabVisible(rbMainAllgemein, false);
  rbMainStart = rbMain->AddTab(tr("Start"));
  rbMainStart->setObjectName(QStringLiteral("rbMainStart"));

  TRibbonGroup *Kalkulation = rbMainStart->AddGroup(tr("Kalkulation"));
  Kalkulation->AddLargeButton(Act("mbKalkulationNeu"));
  Kalkulation->AddLargeButton(mbSpeichern);
  Kalkulation->AddSmallButton(Act("mbAbbrechen"));
  Kalkulation->AddSmallButton(Act("mbKalkulationOeffnen"));
  Kalkulation->AddSmallButton(mnbSchliessen);

  TRibbonGroup *Ansicht = rbMainStart->AddGroup(tr("Ansicht"));
  for (const char *Name : {"mbKalkulationen", "mbKunden", "mbStammdaten"})
    Ansicht->AddLargeButton(Act(Name));
  for (const char *Name : {"mbRaumbuch", "mbLeistungsverzeichnis", "mbUnterlagen", "mbStart"})
    Ansicht->AddSmallButton(Act(Name));
  popAnsicht = new QMenu(this);
  popAnsicht->setObjectName(QStringLiteral("popAnsicht"));
  for (const char *Name : {"mbKalkulationen", "mbKunden", "mbStammdaten", "mbRaumbuch", "mbReinigungsgruppen",
                           "mbDispositionsplan", "mbBodenbelag", "mbLeistungsverzeichnis", "mbTaetigkeiten",
                           "mbRessourcen", "mbUnterlagen"})
    popAnsicht->addAction(Act(Name));
  Ansicht->AddSplitButton(Act("mbAnsicht"), popAnsicht, false);
  rbgView = new QMenu(this);
  rbgView->setObjectName(QStringLiteral("rbgView"));
  auto *Gallery = new QAction(tr("Alle Ansichten"), this);
  Gallery->setObjectName(QStringLiteral("rbgViewAction"));
  Gallery->setMenu(rbgView);
  Ansicht->AddSmallButton(Gallery)->setPopupMode(QToolButton::InstantPopup);
  // The controller rebuilds the gallery just before the menu opens, so its entries match the
  // current state.
  connect(rbgView, &QMenu::aboutToShow, this, [this] {
    FController->Gallery();
    FController->RefreshGallery();
  });

  TRibbonGroup *Eintrag = rbMainStart->AddGroup(tr("Eintrag"));
  Eintrag->AddLargeButton(Act("mbEintragNeu"));
  for (const char *Name : {"mbEintragDetails", "mbEintragLoeschen", "mbEintragKopieren", "mbEintragEinfuegen"})
    Eintrag->AddSmallButton(Act(Name));

  // The quote-list filter: a combo in a group of its own (it is hidden
  // outside the page "Objekte").
  FFilterGroup = rbMainStart->AddGroup(FController->Commands().Find(QStringLiteral("mbFilter"))->Caption);
  mbFilter = new QComboBox(FFilterGroup);
  mbFilter->setObjectName(QStringLiteral("mbFilter"));
  mbFilter->setMaximumWidth(130);
  mbFilter->addItems({tr("Aktive"), tr("Inaktive"), tr("Vorlagen"), tr("Alle Datensätze")});
  // The combo goes into the layout that is the group's first layout item.
  FFilterGroup->layout()->itemAt(0)->layout()->addWidget(mbFilter);
  // Only the user's choice runs the filter command; the controller's own
  // changes come back through FilterChanged.
  connect(mbFilter, &QComboBox::activated, this, [this](int AIndex) {
    FController->SetFilterIndex(AIndex);
    FController->Commands().Click(QStringLiteral("mbFilter"));
  });

  // The quote's work: room book, calculation and printing.
  TRibbonTab *Bearbeiten = rbMain->AddTab(tr("Kalkulation"));
  Bearbeiten->setObjectName(QStringLiteral("rbMainKalkulation"));
  TRibbonGroup *Raumbuch = Bearbeiten->AddGroup(tr("Raumbuch"));
  auto *NeuMenu = new QMenu(this);
  NeuMenu->setObjectName(QStringLiteral("popRaumdatenNeu"));
  for (const char *Name : OfferteNewNodeCommands)
    NeuMenu->addAction(Act(Name));
  NeuMenu->addSeparator();
  NeuMenu->addAction(Act("mbRaumdatenImportieren"));
  Raumbuch->AddSplitButton(Act("mbrdNeu"), NeuMenu);
  Raumbuch->AddLargeButton(Act("mbBerechnen"));
  Raumbuch->AddSplitButton(Act("mbrdExpand"), FPageRaumbuch->mbrdExpandMenu, false);
  Raumbuch->AddSmallButton(Act("mbTabellenErfassung"));
  Raumbuch->AddSmallButton(Act("mbRaumdatenImportieren"));
  Raumbuch->AddSmallButton(Act("mbRaumdatenExportieren"));
  TRibbonGroup *Stammdaten = Bearbeiten->AddGroup(tr("Stammdaten"));
  for (const char *Name : {"mbReinigungsgruppen", "mbTaetigkeiten", "mbDispositionsplan", "mbBodenbelag",
                           "mbRessourcen", "mbParameter"})
    Stammdaten->AddSmallButton(Act(Name));
  TRibbonGroup *Drucken = Bearbeiten->AddGroup(tr("Drucken"));
  auto *Auswertungen = new QMenu(this);
  for (const char *Name : {"mnrdStammdaten", "mnrdAuswertungRaumbuch", "mnrdAuswertungLV", "mnrdAuswertungLegende",
                           "mbAuswertungReinigungsgruppen", "mbAuswertungTaetigkeiten", "mbAuswertungDispo", "mbAuswertungWegleitung",
                           "mnrdAuswertungBodenbelaege"})
    Auswertungen->addAction(Act(Name));
  Drucken->AddSplitButton(Act("mnrdAuswertungen"), Auswertungen);
  Drucken->AddLargeButton(Act("mbUnterlagenErstellen"));
  Drucken->AddSmallButton(Act("mbSeitenansicht"));
  Drucken->AddSmallButton(Act("mbDrucken"));
  TRibbonGroup *Wegleitung = Bearbeiten->AddGroup(tr("Wegleitung"));
  Wegleitung->AddSmallButton(Act("mbWegleitungBearbeiten"));
  Wegleitung->AddSmallButton(Act("mbSeitenansichtDetails"));
  Wegleitung->AddSmallButton(Act("mbUebersetzen"));

  TRibbonTab *Extras = rbMain->AddTab(tr("Extras"));
  Extras->setObjectName(QStringLiteral("rbMainExtras"));
  // Only what the program offers: importing, XML files, tenders, publishing
  // templates and reading or answering consultations have no work behind
  // them, so they are not shown rather than shown dead.
  TRibbonGroup *Daten = Extras->AddGroup(tr("Daten"));
  for (const char *Name : {"mbTransfer", "mbDatenAusVorlageUebernehmen", "mbDatenExport"})
    Daten->AddSmallButton(Act(Name));
  auto *Export = new QMenu(this);
  for (const char *Name : {"mbExportExcel", "mbExportTraloKalkulation"})
    Export->addAction(Act(Name));
  Daten->AddSplitButton(Act("mbKalkulationExportieren"), Export, false);
  TRibbonGroup *Beratung = Extras->AddGroup(tr("Beratung"));
  for (const char *Name : {"mbBeratungStart", "mbFernwartung", "mbUnterstuetzung"})
    Beratung->AddSmallButton(Act(Name));
  TRibbonGroup *Fenster = Extras->AddGroup(tr("Fenster"));
  Fenster->AddLargeButton(Act("mbSchnellhilfe"));
  mbSkinMenu = new QMenu(this);
  mbSkinMenu->setObjectName(QStringLiteral("mbSkinMenu"));
  Fenster->AddLargeButton(Act("mbSkin"));
  TRibbonGroup *Hilfe = Extras->AddGroup(tr("Hilfe"));
  Hilfe->AddLargeButton(Act("mbErweiterteEinstellungen"));
  Hilfe->AddSmallButton(Act("mbHelpSystem"));
  Hilfe->AddSmallButton(Act("mbInfo"));
}

void TChldOfferteUH::CreateApplicationMenu()
{
  // The inherited entries (the record window's menus) have no place here.
  for (QToolButton *B : rbMainApplicationMenu->findChildren<QToolButton *>())
    delete B;
  for (const char *Name : {"mbDatenbankNeu", "mbDatenbankOeffnen", "mbDatenbankSchliessen"})
    rbMainApplicationMenu->AddAction(Act(Name));
  auto *Funktionen = new QMenu(this);
  for (const char *Name : {"mbDatenbankFunktionen", "mbDatenbankImportieren", "mbDatenbankExportieren"})
    Funktionen->addAction(Act(Name));
  // The database functions open as a submenu of this entry; InstantPopup opens it on a plain
  // click.
  Act("mbDateiFunktionen")->setMenu(Funktionen);
  rbMainApplicationMenu->AddAction(Act("mbDateiFunktionen"))->setPopupMode(QToolButton::InstantPopup);
  for (const char *Name : {"mbConnectServer", "mbOptionen", "mbTraloUpdates", "mbBeenden"})
    rbMainApplicationMenu->AddAction(Act(Name));
  // The filter shows mbDateiFunktionen only while Shift is held as the menu opens (see
  // eventFilter).
  rbMainApplicationMenu->installEventFilter(this);
  // The recent entry's Qt::UserRole data set by ShowRecentMenu selects what is opened. A row
  // without an item is ignored.
  connect(rbMainApplicationMenu, &TRibbonApplicationMenu::RecentItemClicked, this, [this](int AIndex, const QString &) {
    QListWidgetItem *Item = rbMainApplicationMenu->RecentList()->item(AIndex);
    if (Item)
      FController->OpenRecentEntry(Item->data(Qt::UserRole).toInt());
  });
}

void TChldOfferteUH::CreateContent()
{
  auto *Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("nbContent"));
  auto *Col = new QVBoxLayout(Client);
  Col->setContentsMargins(6, 4, 6, 4);
  Col->setSpacing(4);

  auto *Title = new QHBoxLayout;
  laCalcTitleRegister = new QLabel(Client);
  laCalcTitleRegister->setObjectName(QStringLiteral("laCalcTitleRegister"));
  laCalcTitleRegister->setPixmap(wdgIconPixmap(wiOpen, 16));
  laCalcTitleImage = new QLabel(Client);
  laCalcTitleImage->setObjectName(QStringLiteral("laCalcTitleImage"));
  laCalcTitle = new QLabel(Client);
  laCalcTitle->setObjectName(QStringLiteral("laCalcTitle"));
  laCalcTitle->setCursor(Qt::PointingHandCursor);
  // A mouse release on the title opens the view menu below it (see eventFilter).
  laCalcTitle->installEventFilter(this);
  mbCalcTitle2 = new QLabel(Client);
  mbCalcTitle2->setObjectName(QStringLiteral("mbCalcTitle2"));
  btnCalcClose = new QToolButton(Client);
  btnCalcClose->setObjectName(QStringLiteral("mbCalcCloseButton"));
  btnCalcClose->setDefaultAction(Act("mbCalcCloseButton"));
  btnCalcClose->setAutoRaise(true);
  auto *CloseX = new QToolButton(Client);
  CloseX->setObjectName(QStringLiteral("btnKalkulationSchliessen"));
  CloseX->setDefaultAction(Act("btnKalkulationSchliessen"));
  CloseX->setAutoRaise(true);
  Title->addWidget(laCalcTitleRegister);
  Title->addWidget(laCalcTitleImage);
  Title->addWidget(laCalcTitle);
  Title->addWidget(mbCalcTitle2, 1);
  Title->addWidget(btnCalcClose);
  Title->addWidget(CloseX);
  Col->addLayout(Title);
  nbgContent = new QLabel(Client);
  nbgContent->setObjectName(QStringLiteral("nbgContent"));
  nbgContent->setVisible(false);
  Col->addWidget(nbgContent);

  pcMain = new QStackedWidget(Client);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  // Creates one page per index from pgiLeer to pgiCount-1, added in index order. Page() addresses
  // them by that order.
  for (int I = pgiLeer; I < pgiCount; ++I) {
    auto *P = new TOffertePage(I, FController, pcMain);
    pcMain->addWidget(P);
    FPages << P;
  }
  // The start page takes the form's colour.
  Page(pgiLeer)->setAutoFillBackground(false);
  FPageAllgemein = new TOffertePageAllgemein;
  Page(pgiAllgemein)->SetContent(FPageAllgemein);
  FPageLV = new TOffertePageLeistungsverzeichnis(*FLVBinding, *FLV);
  Page(pgiLeistungsverzeichnis)->SetContent(FPageLV);
  Page(pgiLeistungsverzeichnis)->RegisterGrid(FPageLV->gvLV, glHotTrackEditable);
  // OnRefresh runs when the controller emits PageRefresh for this page.
  Page(pgiLeistungsverzeichnis)->OnRefresh = [this] { FPageLV->Rebuild(); };
  FPageRG = new TOffertePageReinigungsgruppen(*FSession, *FCalcAccess);
  Page(pgiSdReinigungsgruppen)->SetContent(FPageRG);
  Page(pgiSdReinigungsgruppen)->RegisterGrid(FPageRG->gvReinigungsgruppen, glHotTrack);
  Page(pgiSdReinigungsgruppen)->OnRefresh = [this] { FPageRG->Refresh(); };
  // The new-entry action opens the editor for a new group (true), and the details action edits the
  // current one (false).
  Page(pgiSdReinigungsgruppen)->SetEntryAction(eaNeu, [this] { FPageRG->Edit(true); });
  Page(pgiSdReinigungsgruppen)->SetEntryAction(eaDetails, [this] { FPageRG->Edit(false); });
  FPageTaetigkeiten = new TOffertePageTaetigkeiten(*FSession, *FLV);
  Page(pgiSdTaetigkeiten)->SetContent(FPageTaetigkeiten);
  Page(pgiSdTaetigkeiten)->RegisterGrid(FPageTaetigkeiten->gvTaetigkeitenKat, glHotTrackEditable);
  Page(pgiSdTaetigkeiten)->RegisterGrid(FPageTaetigkeiten->gvTaetigkeiten, glHotTrackEditable);
  Page(pgiSdTaetigkeiten)->OnRefresh = [this] { FPageTaetigkeiten->Refresh(); };
  // The quote's plain tables; a double click on a record is "Bearbeiten".
  FPageBodenbelag = new TOffertePageBodenbelag(*FSession);
  FPageDispo = new TOffertePageDispositionsplan(*FSession);
  FPageRessourcen = new TOffertePageRessourcen(*FSession);
  // The three plain grid pages are wired the same way. A double click passes the page index to
  // FEintrag->GridDoubleClick.
  for (const auto &Item : {std::pair<int, TOfferteGridPage *>{pgiSdBodenbelag, FPageBodenbelag},
                           {pgiSdDisposition, FPageDispo}, {pgiRessourcen, FPageRessourcen}}) {
    const int Index = Item.first;
    TOfferteGridPage *P = Item.second;
    Page(Index)->SetContent(P);
    Page(Index)->RegisterGrid(P->Grid(), glHotTrackEditable);
    Page(Index)->OnRefresh = [P] { P->Refresh(); };
    connect(P, &TOfferteGridPage::RecordDoubleClicked, this, [this, Index] { FEintrag->GridDoubleClick(Index); });
  }
  FPageRaumbuch = new TOffertePageRaumbuch(*FRaumbuch);
  // Editing a room-book node opens the page's dialog. The destructor clears this hook before the
  // page loses its content.
  FRaumbuch->OnEditNode = [this] { return FPageRaumbuch->EditNode(); };
  FSession->Hooks.RaumbuchDispoSpalten = [this](const TRaumbuchDispoSpalten &AColumns) {
    FPageRaumbuch->SetDispoSpalten(AColumns);
  };
  Page(pgiRaumdaten)->SetEntryAction(eaNeu, [this] { FPageRaumbuch->NewNode(); });
  Page(pgiRaumdaten)->SetEntryAction(eaDetails, [this] { FPageRaumbuch->EditNode(); });
  Page(pgiRaumdaten)->SetEntryAction(eaLoeschen, [this] { FPageRaumbuch->DeleteNode(); });
  Page(pgiRaumdaten)->SetContent(FPageRaumbuch);
  Page(pgiRaumdaten)->RegisterGrid(FPageRaumbuch->tlRaumdaten, glHotTrackEditable);
  Page(pgiRaumdaten)->OnRefresh = [this] { FPageRaumbuch->Refresh(); };
  // The room-book page is the connection's context, so the connection ends when the page is
  // destroyed.
  connect(FBerechnung.get(), &TOfferteBerechnung::OperatingWeeksChanged, FPageRaumbuch,
          [this] { FPageRaumbuch->Refresh(); });
  Col->addWidget(pcMain, 1);

  FPageKalkulationen = new TOffertePageListe(*FEintrag, pgiKalkulationen);
  Page(pgiKalkulationen)->SetContent(FPageKalkulationen);
  Page(pgiKalkulationen)->RegisterGrid(FPageKalkulationen->Grid, glNone);
  FPageKunden = new TOffertePageListe(*FEintrag, pgiKunden);
  Page(pgiKunden)->SetContent(FPageKunden);
  Page(pgiKunden)->RegisterGrid(FPageKunden->Grid, glNone);

  // The quick help beside the pages; its splitter opens and closes it.
  spQuickhelp = new QSplitter(Qt::Horizontal, this);
  spQuickhelp->setObjectName(QStringLiteral("spQuickhelp"));
  spQuickhelp->setChildrenCollapsible(true);
  // The splitter holds the page area on the left and the quick-help pane on the right.
  spQuickhelp->addWidget(Client);
  nbRight = new QWidget(spQuickhelp);
  nbRight->setObjectName(QStringLiteral("nbRight"));
  auto *Right = new QVBoxLayout(nbRight);
  Right->setContentsMargins(4, 4, 4, 4);
  auto *RightTitle = new QLabel(tr("Schnellhilfe"), nbRight);
  RightTitle->setObjectName(QStringLiteral("nbRightTitle"));
  Right->addWidget(RightTitle);
  rvQuickhelp = new QTextBrowser(nbRight);
  rvQuickhelp->setObjectName(QStringLiteral("rvQuickhelp"));
  // The resource's own text only: no link is followed, nothing is fetched.
  rvQuickhelp->setOpenLinks(false);
  rvQuickhelp->setOpenExternalLinks(false);
  rvQuickhelp->setDocument(new TRichTextDocument(rvQuickhelp));
  Right->addWidget(rvQuickhelp, 1);
  spQuickhelp->addWidget(nbRight);
  spQuickhelp->setStretchFactor(0, 1);
  spQuickhelp->setStretchFactor(1, 0);
  // Starts at 1000 to 260. The pane itself stays hidden until ShowQuickHelpPane shows it.
  spQuickhelp->setSizes({1000, 260});
  nbRight->setVisible(false);
  SetClientWidget(spQuickhelp);
}

void TChldOfferteUH::ShowQuickHelpPane(bool AVisible)
{
  nbRight->setVisible(AVisible);
  // A closed splitter is opened.
  if (AVisible && spQuickhelp->sizes().value(1) == 0) {
    const int Width = spQuickhelp->width();
    // Example: a splitter 1200 wide gives the pages 940 and the help 260. Below 260 the pages get
    // 0.
    spQuickhelp->setSizes({qMax(0, Width - 260), 260});
  }
}

void TChldOfferteUH::ShowContactCombo(const QVariant &ACustomer)
{
  QComboBox *Co = FPageAllgemein->coAnsprechperson;
  // Without an entry object the combo is left untouched.
  if (!FEintrag)
    return;
  // The flag tells the activated handler of coAnsprechperson to ignore changes while the list is
  // being refilled. Every exit below resets it.
  FInternalContact = true;
  Co->clear();
  TDataSet *Site = FSession->qObjekt();
  // Without a site the combo stays empty and disabled.
  if (!Site) {
    Co->setEnabled(false);
    FInternalContact = false;
    return;
  }
  const TOfferteKontaktCombo Combo = FEintrag->spKundeIDChange(ACustomer);
  for (const auto &[Value, Text] : Combo.Items)
    Co->addItem(Text, Value);
  Co->setEnabled(Combo.Enabled);
  const QVariant Contact = Site->FieldByName(QStringLiteral("FkVerwalter")).Value();
  // A null contact selects the first item. A contact not in the list (findData gives -1) also
  // falls back to index 0.
  int Found = Contact.isValid() ? Co->findData(Contact) : 0;
  Co->setCurrentIndex(Found < 0 ? 0 : Found);
  FInternalContact = false;
}

void TChldOfferteUH::CreateEintrag()
{
  TOfferteEintrag &E = *FEintrag;
  E.Raumbuch = FRaumbuch.get();
  E.ResourceFile = [this] { return FFrameworkServices.ResourceFile(); };
  E.ApplyQuoteOptions = [this] { FBerechnung->ApplyQuoteOptions(); };

  // What only the window knows: the focus and its editors.
  auto FocusedEditor = [this] { return ClientFocusWidget(); };
  // Pastes only into writable editors. False lets the caller fall back to pasting the entry
  // itself.
  E.View.PasteIntoEditor = [FocusedEditor] {
    QWidget *W = FocusedEditor();
    if (auto *L = qobject_cast<QLineEdit *>(W); L && !L->isReadOnly()) {
      L->paste();
      return true;
    }
    if (auto *T = qobject_cast<QTextEdit *>(W); T && !T->isReadOnly()) {
      T->paste();
      return true;
    }
    if (auto *T = qobject_cast<QPlainTextEdit *>(W); T && !T->isReadOnly()) {
      T->paste();
      return true;
    }
    return false;
  };
  // Copying also works from read-only editors.
  E.View.CopyFromEditor = [FocusedEditor] {
    QWidget *W = FocusedEditor();
    if (auto *L = qobject_cast<QLineEdit *>(W)) {
      L->copy();
      return true;
    }
    if (auto *T = qobject_cast<QTextEdit *>(W)) {
      T->copy();
      return true;
    }
    if (auto *T = qobject_cast<QPlainTextEdit *>(W)) {
      T->copy();
      return true;
    }
    return false;
  };
  // Walks up the parents, so focus on any widget inside the activity grid counts.
  E.View.ActivityGridFocused = [this] {
    if (!FPageTaetigkeiten)
      return false;
    for (QWidget *W = ClientFocusWidget(); W; W = W->parentWidget())
      if (W == FPageTaetigkeiten->gvTaetigkeiten)
        return true;
    return false;
  };
  E.View.DocumentGridFocused = [this] {
    if (!FPageDokumente)
      return false;
    for (QWidget *W = ClientFocusWidget(); W; W = W->parentWidget())
      if (W == FPageDokumente->gridDocsView)
        return true;
    return false;
  };
  E.View.Activities = [this] { return FLV->Taetigkeiten(); };
  // Searches every page's grids for one whose source model shows ADataSet and an empty dataset is
  // skipped. It finds the column named AField without regard to case and maps the current record
  // through the view's model. It then focuses that grid and opens the cell editor. The first match
  // ends the search; without a match nothing happens.
  E.View.EditCell = [this](TDataSet &ADataSet, const QString &AField) {
    for (TOffertePage *P : FPages)
      for (QAbstractItemView *G : P->Grids()) {
        auto *M = qobject_cast<TDataSetItemModel *>(GridSourceModel(G->model()));
        if (!M || M->DataSet() != &ADataSet || ADataSet.IsEmpty())
          continue;
        for (int C = 0; C < M->columnCount(); ++C) {
          const TField *F = M->FieldOfColumn(C);
          if (!F || F->FieldName().compare(AField, Qt::CaseInsensitive) != 0)
            continue;
          const QModelIndex I = GridViewIndex(G->model(), M->IndexOf(ADataSet.GetBookmark(), C));
          if (!I.isValid())
            continue;
          G->setFocus();
          G->setCurrentIndex(I);
          G->edit(I);
          return;
        }
      }
  };
  // Table entry is on while the command's button is down.
  E.View.TabellenErfassung = [this] { return FController->Commands().IsDown(QStringLiteral("mbTabellenErfassung")); };
  E.View.ShowQuickHelp = [this](const QString &AHtml) {
    // Read as every stored text is: counted first, nothing it names fetched.
    TRichTextDocumentFormat Format;
    if (!Format.Load(AHtml.toUtf8(), *rvQuickhelp->document())) {
      // A refused text leaves the pane empty rather than half loaded.
      DebugRefusedDocument(Format);
      rvQuickhelp->clear();
    }
  };
  E.View.QuickHelpVisible = [this](bool AVisible) { ShowQuickHelpPane(AVisible); };
  // After the user drags the splitter, the entry object learns whether the pane is still open
  // (width above 0).
  connect(spQuickhelp, &QSplitter::splitterMoved, this,
          [this] { FEintrag->QuickHelpSplitterMoved(spQuickhelp->sizes().value(1) > 0); });

  // The quote's customer (a lookup on the site's FkVerwaltung), its
  // contact person and the hourly rate's button.
  if (auto *Sp = qobject_cast<TBCDBSpinner *>(FPageAllgemein->eKunde)) {
    // Its list text is the placeholder; the program registers it at start.
    TOfferteEintrag::RegisterPlaceholders();
    Sp->SetSpinType(stDB);
    TSpinDBProps &Db = Sp->DatabaseOptions();
    Db.Table = QStringLiteral("tPerson");
    Db.KeyField = QStringLiteral("PersonID");
    Db.ListField = QStringLiteral("<PersonListfield>");
    Db.ListFieldNumeric = false;
    Db.Where = TBLPerson::CustomerWhere();
    Db.ShowListCaptions = {QStringLiteral("ListField=") + tr("Name")};
    Sp->Loaded();
    // Opening a quote binds the spinner to the site's FkVerwaltung with the open data module.
    // Closing unbinds both. Either way the contact list is rebuilt.
    auto Bind = [this, Sp](bool AOpen) {
      TDataSet *Site = AOpen ? FSession->qObjekt() : nullptr;
      Sp->DatabaseOptions().SetDatamodule(Site ? FController->DataModule() : nullptr);
      Sp->SetDataBinding(Site, Site ? QStringLiteral("FkVerwaltung") : QString());
      ShowContactCombo(Site ? Site->FieldByName(QStringLiteral("FkVerwaltung")).Value() : QVariant());
    };
    connect(FSession, &TOfferteSession::QuoteLoaded, this, [Bind] { Bind(true); });
    connect(FSession, &TOfferteSession::QuoteClosing, this, [Bind] { Bind(false); });
    Sp->OnIDChange = [this, Sp](TCustomBCSpinner &ASender) {
      const QVariant Customer = ASender.ID().isEmpty() ? QVariant() : QVariant(ASender.ID().toInt());
      // A customer the user picked reaches the site only after this event:
      // the site is edited now, so that its contact person follows. A
      // spinner let go of by a closing quote changes no site.
      TDataSet *Site = FSession->qObjekt();
      // The site is put into edit only when the spinner is bound to it and the site is active,
      // browsing and not empty, and only when the stored customer differs. An empty choice
      // compares as 0; for example stored 12 and picked 12 leaves the site browsing.
      if (Site && Sp->DataSource() == Site && Site->Active() && Site->State() == dsBrowse && !Site->IsEmpty()) {
        if (Site->FieldByName(QStringLiteral("FkVerwaltung")).AsInteger() != (Customer.isValid() ? Customer.toInt() : 0))
          Site->Edit();
      }
      ShowContactCombo(Customer);
    };
    connect(FPageAllgemein->icKunde, &QToolButton::clicked, this, [this, Sp] {
      if (FEintrag->icKundeClick(Sp->ID().isEmpty() ? QVariant() : QVariant(Sp->ID().toInt())))
        Sp->SetID(Sp->ID()); // the person's new name
    });
  }
  // The chosen contact goes into the site's FkVerwalter, which puts a browsing site into edit
  // first. A refill in progress or a missing site changes nothing.
  connect(FPageAllgemein->coAnsprechperson, &QComboBox::activated, this, [this](int AIndex) {
    TDataSet *Site = FSession->qObjekt();
    if (!Site || FInternalContact)
      return;
    if (Site->State() == dsBrowse)
      Site->Edit();
    Site->FieldByName(QStringLiteral("FkVerwalter")).SetAsVariant(FPageAllgemein->coAnsprechperson->itemData(AIndex));
  });
  // A trailing button inside the hourly-rate editor opens the hourly rates.
  QAction *Rates = FPageAllgemein->eStundensatz->addAction(wdgIcon(wiEllipsis), QLineEdit::TrailingPosition);
  Rates->setObjectName(QStringLiteral("eStundensatzButton"));
  Rates->setToolTip(tr("Stundensätze"));
  connect(Rates, &QAction::triggered, this, [this] { FEintrag->eStundensatzPropertiesButtonClick(); });

  // The dialogs that exist; the others keep their commands greyed out.
  TOfferteDialoge &D = E.Dialoge();
  // Returns false when no database is open; otherwise returns the dialog's answer.
  D.Person = [this](TDataSet &APerson) {
    TbfwDataModule *Data = FController->DataModule();
    if (!Data)
      return false;
    TDlgPerson Dlg(*Data, this);
    return Dlg.Execute(&APerson, 0);
  };
  // Uses the same person dialog as D.Person, with only the caption changed.
  D.OwnFirm = [this](TDataSet &AFirm) {
    TbfwDataModule *Data = FController->DataModule();
    if (!Data)
      return false;
    TDlgPerson Dlg(*Data, this);
    Dlg.Caption = tr("Eigene Firma erfassen");
    return Dlg.Execute(&AFirm, 0);
  };
  D.Ressource = [this](TDataSet &AResources) {
    TDlgRessource Dlg(FController->DataModule(), this);
    return Dlg.Execute(&AResources);
  };
  D.Dispositionsplan = [this](TDataSet &APlans) {
    TDlgDispositionsplan Dlg(this);
    return Dlg.Execute(&APlans);
  };
  D.DocumentNew = [this](TDataSet &ADocuments) {
    TDlgDocumentNew Dlg(this);
    return Dlg.Execute(&ADocuments);
  };
  // An empty blob starts a blank text. A load failure returns erLoadFailed with the editor's
  // error, cancelling returns erCancel, and only erOK fills AResult.
  D.EditRichText = [this](const QByteArray &ABlob, const QString &AStyles, QByteArray &AResult, QString &AError) {
    TbfwRichViewSimpleEditor Ed(this);
    Ed.SetStylesXML(AStyles);
    if (!ABlob.isEmpty() && !Ed.LoadFromBytes(ABlob)) {
      AError = Ed.LastError();
      return erLoadFailed;
    }
    if (!Ed.Execute())
      return erCancel;
    AResult = Ed.SaveToBytes();
    return erOK;
  };
  D.Options = [this](const QString &ADefaultPage, int AOptions, bool AShowCategories, bool &ARestart) {
    TbfwOptionsDialog Dlg(this);
    // A result of 0 from Execute counts as success. A restart is reported only for an accepted
    // dialog.
    const bool Ok = Dlg.Execute(ADefaultPage, TbfwOptionsFrameOptions(AOptions), AShowCategories) == 0;
    ARestart = Ok && Dlg.NeedRestart();
    return Ok;
  };
  D.Transfer = [this](int AContract, int &AResultContract, int &ADirection) {
    TbfwDataModule *Data = FController->DataModule();
    if (!Data)
      return false;
    TDlgTransfer Dlg(*Data, this);
    Dlg.SetActiveObjektVertragID(AContract);
    if (!Dlg.Execute())
      return false;
    AResultContract = Dlg.ResultObjektVertragID();
    // The direction is 0 for an import and 1 for any other definition.
    ADirection = Dlg.TransferDefinition().Direction == dtImport ? 0 : 1;
    return true;
  };
  D.Help = [](int AContext) { bfwOpenHelp(AContext); };
  D.ProductInfo = [this] { return TbfwDialog::CreateAndShowModal<TbfwmInfoDialog>(this); };
  InstallOfferteExtrasDialoge(D, *FController, this);

  // The entry commands also as the grids' context menu (the room book's
  // tree has its own).
  popEintrag = new QMenu(this);
  popEintrag->setObjectName(QStringLiteral("popEintrag"));
  for (const char *Name : {"mbEintragNeu", "mbEintragDetails", "mbEintragLoeschen", "mbEintragKopieren",
                           "mbEintragEinfuegen"})
    popEintrag->addAction(Act(Name));
  for (TOffertePage *P : FPages) {
    // The room-book page is skipped; its tree keeps its own menu.
    if (P->PageIndex() == pgiRaumdaten)
      continue;
    for (QAbstractItemView *G : P->Grids()) {
      // Only grids still on the default policy get the entry menu; a grid with its own policy
      // keeps it.
      if (G->contextMenuPolicy() != Qt::DefaultContextMenu)
        continue;
      G->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(G, &QWidget::customContextMenuRequested, this, [this, G](const QPoint &APos) {
        popEintrag->popup(G->viewport()->mapToGlobal(APos));
      });
    }
  }
  // Installed last, once every view and dialog hook is set.
  E.InstallCommands();
}

void TChldOfferteUH::CreateStatusBar()
{
  StatusText = new QLabel(rsbStatus);
  StatusText->setObjectName(QStringLiteral("rsbStatusPanel0"));
  pbMain = new QProgressBar(rsbStatus);
  pbMain->setObjectName(QStringLiteral("pbMain"));
  pbMain->setMaximumWidth(200);
  pbMain->setVisible(false);
  StatusConnection = new QLabel(rsbStatus);
  StatusConnection->setObjectName(QStringLiteral("rsbStatusPanel2"));
  // The text takes the spare width. The bar stays hidden until ShowProgress shows it, and the
  // connection label stays at the right.
  rsbStatus->addWidget(StatusText, 1);
  rsbStatus->addWidget(pbMain);
  rsbStatus->addPermanentWidget(StatusConnection);
}

// ---------------------------------------------------------------- showing state

void TChldOfferteUH::SyncAction(const QString &AName)
{
  QAction *A = FActions.value(AName);
  const TOfferteCommand *C = FController->Commands().Find(AName);
  // An action or command that is not found is ignored.
  if (!A || !C)
    return;
  A->setText(ActionText(C->Caption));
  const QString Tip = C->Hint.isEmpty() ? C->Caption : C->Hint;
  // Example: the hint "Speichern" with Ctrl+S gives "Speichern (Ctrl+S)" in the platform's
  // notation. Without a shortcut the tip is the hint alone, or the caption when there is no hint.
  A->setToolTip(A->shortcut().isEmpty()
                    ? Tip
                    : Tip + QStringLiteral(" (") + A->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
  A->setEnabled(C->Enabled());
  A->setVisible(C->Visible);
  // Ribbon and title buttons show their action but not its visibility.
  for (QToolButton *B : FButtons.values(A))
    B->setVisible(C->Visible);
  // The check state follows the command's Down flag.
  if (A->isCheckable())
    A->setChecked(C->Down);
  // "Neu" of the room book shows the kind it adds.
  if (AName == QLatin1String("mbrdNeu"))
    A->setIcon(TOffertePageRaumbuch::ArtIcon(C->Tag));
  // The filter combo has no action, so its whole ribbon group is shown or hidden here.
  if (AName == QLatin1String("mbFilter")) {
    FFilterGroup->setVisible(C->Visible);
    // The list's filter works once the quote list follows it.
    mbFilter->setEnabled(C->Enabled());
  }
}

void TChldOfferteUH::SyncAllActions()
{
  // Syncs every action by name, whether its command changed or not.
  for (auto It = FActions.cbegin(); It != FActions.cend(); ++It)
    SyncAction(It.key());
}

void TChldOfferteUH::ShowTitle()
{
  const TOfferteTitle &T = FController->Title();
  const QString Caption = T.Caption.isEmpty() ? tr("Kalkulation") : T.Caption;
  // Example: the document "Objekt A" with an empty caption gives "Objekt A - Kalkulation".
  setWindowTitle(T.DocumentName.isEmpty() ? Caption : T.DocumentName + QStringLiteral(" - ") + Caption);
  laCalcTitleRegister->setVisible(T.CalcTitleRegisterVisible);
  laCalcTitle->setText(T.CalcTitle);
  laCalcTitleImage->setPixmap(PageIcon(T.CalcTitleImage).pixmap(32, 32));
  nbgContent->setText(T.ContentCaption);
  mbCalcTitle2->setText(T.CalcTitle2);
  StatusConnection->setText(T.StatusConnection);
}

void TChldOfferteUH::ShowHelpContext()
{
  // F1 and the ribbon's help explain what is in front: the preview while it
  // covers the pages, else the page shown.
  const bool Preview = FReportRunner && FReportRunner->GetPrintPreview()->Active();
  // The preview help wins over the page help while the preview is active.
  SetHelpContext(Preview ? int(hcSeitenansicht) : OffertePageHelpContext(FController->ActivePage()));
}

void TChldOfferteUH::ShowProgress()
{
  const TOfferteProgress &P = FController->Progress();
  // A walk reports far more often than anyone can read; painting each step
  // would cost more than the walk itself.
  const bool OnlyMoved = P.Text == FProgressText && P.Max == FProgressMax && P.BarVisible == FProgressBar;
  // An unchanged text, maximum and bar state painted less than 100 ms ago is deferred. For
  // example, a paint 30 ms ago sets a 70 ms timer, which calls ShowProgress again. Any other
  // change paints at once.
  if (OnlyMoved && FProgressPainted.isValid() && FProgressPainted.elapsed() < 100) {
    if (!tmProgress->isActive())
      tmProgress->start(int(100 - FProgressPainted.elapsed()));
    return;
  }
  tmProgress->stop();
  FProgressText = P.Text;
  FProgressMax = P.Max;
  FProgressBar = P.BarVisible;
  FProgressPainted.start();
  StatusText->setText(P.Text);
  // The maximum is raised to at least 0 and the position is clamped into 0..maximum; for example
  // position 120 of 100 shows 100.
  pbMain->setMaximum(qMax(0, P.Max));
  pbMain->setValue(qBound(0, P.Position, qMax(0, P.Max)));
  pbMain->setVisible(P.BarVisible);
  // repaint paints at once, without waiting for the event loop.
  rsbStatus->repaint();
}

void TChldOfferteUH::ShowRecentMenu()
{
  QListWidget *List = rbMainApplicationMenu->RecentList();
  List->clear();
  for (const TOfferteRecentEntry &E : FController->RecentMenu()) {
    // Image 0 gives the open icon, and any other image gives the application icon. The
    // Qt::UserRole data is what the RecentItemClicked handler opens.
    auto *Item = new QListWidgetItem(E.ImageIndex == 0 ? wdgIcon(wiOpen) : wdgIcon(wiApplication), E.Caption, List);
    Item->setToolTip(E.Text);
    Item->setData(Qt::UserRole, E.Data);
    Item->setData(Qt::UserRole + 1, E.Text);
  }
}

void TChldOfferteUH::ShowGallery()
{
  rbgView->clear();
  for (const TOfferteGalleryGroup &G : FController->Gallery()) {
    // Groups the controller marks invisible add no section.
    if (!G.Visible)
      continue;
    rbgView->addSection(G.Caption);
    for (const TOfferteGalleryItem &Item : G.Items) {
      const TOfferteCommand *C = FController->Commands().Find(Item.Command);
      // Uses the command's caption, or the item's command name when no such command exists.
      QAction *A = rbgView->addAction(C ? C->Caption : Item.Command);
      A->setObjectName(Item.Command);
      A->setCheckable(true);
      A->setChecked(Item.Selected);
      A->setEnabled(Item.Enabled);
      if (C && C->Group == OfferteViewGroup)
        A->setIcon(PageIcon(C->Tag));
      const QString Name = Item.Command;
      connect(A, &QAction::triggered, this, [this, Name] { FController->GalleryItemClick(Name); });
    }
  }
}

void TChldOfferteUH::FillSkinMenu()
{
  mbSkinMenu->clear();
  TbfwStyleManager *M = bfwStyleManager();
  for (const TbfwSkinListEntry &E : M->Skins()) {
    QAction *A = mbSkinMenu->addAction(E.Name);
    A->setCheckable(true);
    // An entry is checked when it is the current skin, or, with no skin set, when it is
    // "Standard".
    A->setChecked(E.Name == M->Skin() || (M->Skin().isEmpty() && E.Name == QLatin1String("Standard")));
    const QString Name = E.Name;
    connect(A, &QAction::triggered, this, [Name] { TOfferteEintrag::mbSkinClick(Name); });
  }
}

void TChldOfferteUH::LookAndFeelChanged()
{
  TBaseChild::LookAndFeelChanged();
  // Returns early while the title label does not exist yet.
  if (!laCalcTitle)
    return;
  // The content title takes the header look of the skin: bold, larger, in
  // the colour of selected items; the quote text beside it the same.
  QFont Header = font();
  Header.setBold(true);
  // Example: a 10-point font becomes 14 points.
  Header.setPointSizeF(Header.pointSizeF() * 1.4);
  QPalette P = laCalcTitle->palette();
  P.setColor(QPalette::WindowText, palette().color(QPalette::Highlight).darker(130));
  for (QLabel *L : {laCalcTitle, mbCalcTitle2}) {
    L->setFont(Header);
    L->setPalette(P);
  }
  nbgContent->setVisible(false);
}

// ---------------------------------------------------------------- events

void TChldOfferteUH::showEvent(QShowEvent *AEvent)
{
  TBaseChild::showEvent(AEvent);
  // Only the first show that the program itself caused runs the start work. Shows from the window
  // system are skipped.
  if (FShown || AEvent->spontaneous())
    return;
  FShown = true;
  QRect Bounds;
  if (FController->FormShowBounds(Bounds)) {
    // Maximized, minimized and full-screen states are cleared first, so the stored geometry takes
    // effect.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    setGeometry(Bounds);
  }
  if (FController->Services.ShowQuickHelp)
    FController->Services.ShowQuickHelp(OffertePageQuickHelpGUID(FController->ActivePage()));
  tmStart->start();
}

void TChldOfferteUH::closeEvent(QCloseEvent *AEvent)
{
  // Both answers must allow the close. FormClose runs only after FormCloseQuery agreed, and a
  // refusal keeps the window open.
  if (!FController->FormCloseQuery() || !FController->FormClose()) {
    AEvent->ignore();
    return;
  }
  hide();
  TBaseChild::closeEvent(AEvent);
}

bool TChldOfferteUH::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == rbMainApplicationMenu && AEvent->type() == QEvent::Show)
    FController->Commands().SetVisible(QStringLiteral("mbDateiFunktionen"),
                                       QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  else if (AWatched == laCalcTitle && AEvent->type() == QEvent::MouseButtonRelease)
    popAnsicht->popup(laCalcTitle->mapToGlobal(QPoint(0, laCalcTitle->height())));
  // Every event is passed on to the base, so these cases only watch and filter nothing out.
  return TBaseChild::eventFilter(AWatched, AEvent);
}

void TChldOfferteUH::tmStartTimer()
{
  tmStart->stop();
  FController->StartTimer();
  tmUpdateCheck->start();
  // Started is emitted after the controller's start work, so a listener such as the installation
  // check sees the window fully started.
  Q_EMIT Started();
}

void TChldOfferteUH::tmUpdateCheckTimer()
{
  tmUpdateCheck->stop();
  FController->UpdateCheckTimer();
}
