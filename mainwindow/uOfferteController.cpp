/*
 * Drives the main window without widgets: opens, creates and closes calculation databases, keeps
 * the open state, quote keys, active page and modification flags, and turns them into command
 * rules, the title and the gallery. The window reaches it through its form events and the command
 * handlers registered in the constructor; it answers through signals and the TOfferteUserInterface
 * calls. Other units plug in through the Services, Queries and QuoteHooks function slots, each
 * checked for emptiness before it is called. Leaving a database or a page goes through
 * AskSaveChanges first, and the database options store is reset before the data module wherever
 * both are freed.
 */
#include "mainwindow/uOfferteController.h"

#include "calculation/uObjektProgrammCalculator.h"
#include "database/uImportExportLogic.h"
#include "database/ubfwADODataModule.h"
#include "database/ubfwOptionsStorageDB.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "platform/data/dataMemTable.h"
#include "platform/os/osFileLock.h"
#include "platform/os/osShellFolders.h"
#include "platform/rtl/rtlDateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/file.h>

namespace {

// The per-user registry value with a database to open once at the next start.
const QString DbMru1 = QStringLiteral("db-mru1");

// Options of the current user's registry store by category and key: 4-2 holds the recent list, 1-2
// whether the quick help is hidden.
TbfwOptionValue *UserOption(int ACategory, int AKey)
{
  return bfwApplication().Options().RegistryCurrent()->GetOption(ACategory, AKey);
}

QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

void Debug(const QString &AText) { bfwDebug().Write(dlInfo, AText, QStringLiteral("mainwindow")); }

// The page on which the user changes what an unsaved part holds.
struct TPartPage
{
  TModificatedItems Items;
  int Page;
  const char *Where;
};

// For the save prompt: which modification flags belong to which page, with the phrase naming the
// place; the phrases are only marked here and translated where they are used.
const TPartPage PartPages[] = {
    {miObjekt | miObjektVertrag, pgiAllgemein, QT_TRANSLATE_NOOP("TOfferteController", "in der Kalkulation")},
    {miRaumbuch | miKalkulation, pgiRaumdaten, QT_TRANSLATE_NOOP("TOfferteController", "im Raumbuch")},
    {miLeistungsverzeichnis, pgiLeistungsverzeichnis,
     QT_TRANSLATE_NOOP("TOfferteController", "im Leistungsverzeichnis")},
};

// A new calculation database at ATarget, built whole in a hidden file beside
// it and renamed over it, so a failure (or another program using the old
// file) leaves an existing file as it was. 0, or the creation code with
// AError.
int BuildDatabaseFile(const QString &ATarget, QString &AError)
{
  // The folder is created when missing; an empty name or a folder that cannot be created both give
  // cdDDLFailed with a message.
  if (ATarget.isEmpty()) {
    AError = QCoreApplication::translate("TOfferteController", "Es ist kein Dateiname angegeben.");
    return TbfwDataModule::cdDDLFailed;
  }
  const QFileInfo Target(ATarget);
  const QString Folder = Target.absolutePath();
  if (!QDir().mkpath(Folder)) {
    AError = QCoreApplication::translate("TOfferteController", "Der Ordner \"%1\" kann nicht angelegt werden.")
                 .arg(Folder);
    return TbfwDataModule::cdDDLFailed;
  }
  // The temporary file lies in the target's own folder, so the rename below stays inside one file
  // system; the unique name avoids an older leftover.
  const QString Temp =
      TbfwWindows::GetUniqueFilename(Folder + QStringLiteral("/.") + Target.fileName() + QStringLiteral(".neu"));
  // Removes the temporary database with its journal and lock file, on each failure path.
  auto RemoveTemp = [&Temp] {
    QFile::remove(Temp);
    QFile::remove(Temp + QStringLiteral("-journal"));
    QFile::remove(TbfwSQLiteDataModule::LockFileName(Temp));
  };

  int Code;
  {
    TDataACR Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    Code = Data.CreateDatabaseLocal(Temp);
    if (Code == 0) {
      // The next connect finds the file empty and makes the tables.
      TbfwDBConnectionString C;
      C.SetProvider(cspACRFile);
      C.SetFilename(Temp);
      bool Ok = false;
      try {
        Ok = Data.Connect(C.SaveToString(false));
      } catch (const std::exception &E) {
        Data.SetLastError(TbfwDataModule::errEngine, ErrorText(E));
      }
      if (!Ok)
        Code = TbfwDataModule::cdDDLFailed;
    }
    if (Code != 0)
      AError = Data.LastErrorMsg();
    // The module is disconnected before the rename, so the temporary file is closed when it is
    // moved.
    Data.Disconnect();
  }
  if (Code != 0) {
    RemoveTemp();
    return Code;
  }

  // Nobody may have the old file open while it is replaced.
  TFileLock Lock;
  // The lock is needed only when a target exists; the non-blocking exclusive lock fails at once
  // when another holder has the file's lock.
  if (Target.exists() && !Lock.Lock(TbfwSQLiteDataModule::LockFileName(Target.absoluteFilePath()),
                                    LOCK_EX | LOCK_NB, true)) {
    RemoveTemp();
    AError = QCoreApplication::translate("TOfferteController",
                                         "Die Datei \"%1\" wird von einem anderen Programm verwendet.")
                 .arg(Target.absoluteFilePath());
    return TbfwDataModule::cdDDLFailed;
  }
  // The rename replaces an existing target in one step; errno is read before RemoveTemp because
  // the file calls there can change it.
  if (std::rename(QFile::encodeName(Temp).constData(), QFile::encodeName(Target.absoluteFilePath()).constData()) !=
      0) {
    const int Err = errno;
    RemoveTemp();
    AError = QString::fromLocal8Bit(std::strerror(Err));
    return TbfwDataModule::cdDDLFailed;
  }
  // After success only the temporary name's lock file is left to remove.
  QFile::remove(TbfwSQLiteDataModule::LockFileName(Temp));
  return 0;
}

} // namespace

// The hourglass for the length of a scope.
class TOfferteController::TBusy
{
public:
  // Begin and end are paired by scope, so the hourglass ends on every exit, including exceptions;
  // copying is blocked so EndBusy runs once.
  explicit TBusy(TOfferteUserInterface &AUserInterface) : FUserInterface(AUserInterface)
  {
    FUserInterface.BeginBusy();
  }
  ~TBusy() { FUserInterface.EndBusy(); }
  TBusy(const TBusy &) = delete;
  TBusy &operator=(const TBusy &) = delete;

private:
  TOfferteUserInterface &FUserInterface;
};

// A null user interface falls back to the controller's own default one.
TOfferteController::TOfferteController(TOfferteUserInterface *AUserInterface, QObject *AParent)
    : QObject(AParent), FUserInterface(AUserInterface ? AUserInterface : &FDefaultUserInterface),
      FCommands(std::make_unique<TOfferteCommands>()), FRaumdaten(std::make_unique<TMemTable>())
{
  FRecent.SetSortMode(crsmLastDateDESC);
  RegisterCommands();
}

TOfferteController::~TOfferteController()
{
  // Queries of the database options store belong to the data module.
  FDatabaseOptions.reset();
  FDataModule.reset();
}

void TOfferteController::RegisterCommands()
{
  TOfferteCommands &C = *FCommands;
  // Each view handler captures its page; the handlers below only forward to controller methods.
  for (int Page = pgiLeer; Page < pgiCount; ++Page)
    C.Register(OffertePageViewCommand(Page), [this, Page] { SwitchView(Page); });
  C.Register(QStringLiteral("mbDatenbankNeu"), [this] { NewDatabase(); });
  C.Register(QStringLiteral("mbDatenbankOeffnen"), [this] { OpenDatabase(QString()); });
  C.Register(QStringLiteral("mbDatenbankSchliessen"), [this] { CloseDatabase(); });
  C.Register(QStringLiteral("mbBeenden"), [this] { Q_EMIT CloseRequested(); });
  C.Register(QStringLiteral("mbTraloUpdates"), [this] { StartTraloUpdates(); });
  C.Register(QStringLiteral("mbAnsicht"), [this] { NextView(); });
  // Forwards a click to mbStammdaten, so it does nothing until that command has a handler and its
  // rule holds.
  C.Register(QStringLiteral("mbStammdaten2"), [this] { FCommands->Click(QStringLiteral("mbStammdaten")); });
  C.Register(QStringLiteral("mbTaetigkeitenBearbeiten"),
             [this] { FCommands->Click(QStringLiteral("mbTaetigkeiten")); });
  C.Register(QStringLiteral("mbEintragNeu"), [this] { RunEntryAction(eaNeu); });
  C.Register(QStringLiteral("mbEintragDetails"), [this] { RunEntryAction(eaDetails); });
  C.Register(QStringLiteral("mbEintragLoeschen"), [this] { RunEntryAction(eaLoeschen); });
  C.Register(QStringLiteral("mbEintragKopieren"), [this] { RunEntryAction(eaKopieren); });
  C.Register(QStringLiteral("mbEintragEinfuegen"), [this] { RunEntryAction(eaEinfuegen); });
}

// ---------------------------------------------------------------- state

void TOfferteController::SetOpenState(TOpenState AValue)
{
  // Only database open and close change from or to osClosed; this setter switches between open
  // states, for example osDB to osKalkulation.
  if (AValue == osClosed || FOpenState == osClosed)
    return; // only a database open or close changes that
  FOpenState = AValue;
}

void TOfferteController::SetQuoteKeys(int AObjektVertragID, int AObjektID)
{
  FObjektVertragID = AObjektVertragID;
  FObjektID = AObjektID;
}

void TOfferteController::SetFilterIndex(int AValue)
{
  // Indexes 0 to 3 only; an unchanged value emits nothing.
  if (AValue < 0 || AValue > 3 || AValue == FFilterIndex)
    return;
  FFilterIndex = AValue;
  Q_EMIT FilterChanged(AValue);
}

// Every change of the flags reapplies the command rules.
void TOfferteController::SetModifications(TModificatedItems AValue)
{
  FModifications = AValue;
  UpdateActions();
}

void TOfferteController::SetActivePage(int APage)
{
  if (APage < pgiLeer || APage >= pgiCount)
    return;
  FActivePage = APage;
  Q_EMIT ActivePageChanged(APage);
}

void TOfferteController::HideSplash() { FUserInterface->HideSplash(); }

// Without the query slot there is no print preview.
bool TOfferteController::PrintPreviewActive() const
{
  return Queries.PrintPreviewActive && Queries.PrintPreviewActive();
}

// ---------------------------------------------------------------- form events

void TOfferteController::FormCreate()
{
  // The recent list, newest first, from option 4-2.
  FRecent.SetSortMode(crsmLastDateDESC);
  // A recent list that cannot be read is only logged, so the window still starts.
  try {
    FRecent.LoadFromString(UserOption(4, 2)->AsString());
  } catch (const std::exception &E) {
    Debug(QStringLiteral("recent list: ") + ErrorText(E));
  }
  // The flag keeps the services from being created twice; FormDestroy frees them in the reverse
  // order.
  if (!FServicesCreated) {
    FServicesCreated = true;
    for (TOfferteService *S : {&Services.Groupings, &Services.ResourceDatabase, &Services.ReportStore,
                               &Services.Help, &Services.VariableProvider})
      if (S->Create)
        S->Create();
  }
  SetActivePage(pgiLeer);
  UpdateTitle();
  FCalculator = std::make_unique<TObjektProgrammCalculator>(FRaumdaten.get());

  // SwitchView ignores the page already shown, so FPageIndex is set to pgiNone first to force the
  // switch to pgiLeer.
  FCommands->SetDown(QStringLiteral("mbStart"), true);
  FPageIndex = pgiNone;
  SwitchView(pgiLeer);

  // The per-user options file.
  try {
    bfwApplication().Options().SetApplicationFileCurrent(std::make_unique<TbfwOptionsValuesDB>(
        bfwApplication().FolderAppDataUser() + QStringLiteral("user.config")));
  } catch (const std::exception &E) {
    Debug(QStringLiteral("user.config: ") + ErrorText(E));
  }

  // Quick help off until the start sets it.
  FCommands->SetDown(QStringLiteral("mbSchnellhilfe"), false);
  // The handler is called directly, not through Click, so it runs whatever the rule says and does
  // not toggle the down state just set.
  if (TOfferteCommand *Q = FCommands->Find(QStringLiteral("mbSchnellhilfe")); Q && Q->Handler)
    Q->Handler();
  FillRecentMenu();
  UpdateActions();
}

// Missing or non-numeric command-line values count as 0.
bool TOfferteController::FormShowBounds(QRect &ABounds) const
{
  auto Value = [](const char *AName) {
    bool Ok = false;
    const int V =
        TbfwWindows::GetCommandlineParameterValue(QString::fromLatin1(AName), false).trimmed().toInt(&Ok);
    return Ok ? V : 0;
  };
  return OfferteFormShowBounds(Value("window-width"), Value("window-height"), ABounds);
}

// While a print preview is open, a close request only asks the preview to close and keeps the
// window this time.
bool TOfferteController::FormCloseQuery()
{
  if (PrintPreviewActive()) {
    if (Queries.ClosePrintPreview)
      Queries.ClosePrintPreview();
    return false;
  }
  return AskSaveChanges(sgCloseWindow);
}

// Writing is wrapped on its own, so the database still closes when the options fail.
bool TOfferteController::FormClose()
{
  try {
    UserOption(1, 2)->SetAsBoolean(!FCommands->IsDown(QStringLiteral("mbSchnellhilfe")));
    UserOption(4, 2)->SetAsString(FRecent.SaveToString());
  } catch (const std::exception &E) {
    // Options that cannot be written must not keep the window open.
    Debug(QStringLiteral("options at close: ") + ErrorText(E));
  }
  // FormCloseQuery asked already.
  return CloseDatabase(false) == orOK;
}

void TOfferteController::FormDestroy()
{
  // Each service's free is guarded, so one that throws does not keep the others from being freed.
  if (FServicesCreated) {
    FServicesCreated = false;
    for (TOfferteService *S : {&Services.VariableProvider, &Services.Help, &Services.ReportStore,
                               &Services.ResourceDatabase, &Services.Groupings})
      if (S->Free) {
        try {
          S->Free();
        } catch (const std::exception &) {
        }
      }
  }
  FCalculator.reset();
  FDatabaseOptions.reset();
  FDataModule.reset();
}

// ---------------------------------------------------------------- start

QString TOfferteController::DefaultDatabaseFile()
{
  return GetSpecialFolder(CSIDL_PERSONAL) + QLatin1Char('/') + tr("Meine Tralo Kalkulationen.qldb");
}

// Collects what ChooseStartDatabase decides on: the first command-line argument as an absolute
// path, the one-time registry value, the newest recent entry (the list is sorted newest first),
// the default file and whether it exists.
TOfferteStartInput TOfferteController::StartInput() const
{
  TOfferteStartInput In;
  const QStringList Args = TbfwWindows::CommandLine();
  if (Args.size() > 1 && !Args.at(1).isEmpty()) {
    const QFileInfo First(Args.at(1));
    In.FirstParameter = First.absoluteFilePath();
    In.FirstParameterIsFile = First.isFile();
  }
  try {
    In.DbMru1 = bfwApplication().RegistryCurrentUser().ReadString(DbMru1, QString());
  } catch (const std::exception &) {
  }
  if (FRecent.Count() > 0)
    In.NewestRecentURI = FRecent.Items(0)->URI().URI();
  In.DefaultFile = DefaultDatabaseFile();
  In.DefaultFileExists = QFileInfo(In.DefaultFile).isFile();
  // HasCommandlineParameter returns -1 when the parameter is absent.
  In.AppServer = TbfwWindows::HasCommandlineParameter(QStringLiteral("appserver")) != -1;
  return In;
}

void TOfferteController::StartTimer()
{
  FillRecentMenu();
  const TOfferteStartChoice Choice = ChooseStartDatabase(StartInput());
  Debug(QStringLiteral("start: ") + Choice.URI);
  // Created holds only when CreateDatabase returned 0.
  bool Created = false;
  switch (Choice.Action) {
  case saOpen:
    OpenDatabase(Choice.URI);
    break;
  case saCreate:
    Created = CreateDatabase(Choice.URI) == 0;
    break;
  case saOpenDialog:
    OpenDatabase(QString());
    break;
  }
  HideSplash();
  // The first start asks for the own firm once the window stands.
  if (Created)
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (FOpenState != osClosed && Services.AskOwnFirm)
            Services.AskOwnFirm(ofaStart);
        },
        Qt::QueuedConnection);
  // Option 1-2 true means the quick help is hidden.
  bool Hidden = false;
  try {
    Hidden = UserOption(1, 2)->AsBoolean();
  } catch (const std::exception &) {
  }
  // Option 1-2 is true when the help is hidden, so the button's down state is its inverse; the
  // handler is then called directly, as in FormCreate.
  FCommands->SetDown(QStringLiteral("mbSchnellhilfe"), !Hidden);
  if (TOfferteCommand *Q = FCommands->Find(QStringLiteral("mbSchnellhilfe")); Q && Q->Handler)
    Q->Handler();
}

void TOfferteController::UpdateCheckTimer()
{
  if (!Services.CheckNewVersion)
    return;
  // The answer may come after the window has gone.
  const QPointer<TOfferteController> Self(this);
  // QPointer becomes null when the controller is destroyed, so a late answer is dropped.
  Services.CheckNewVersion(false, [Self](int ABuild) {
    if (Self)
      Self->UpdateCheckDone(ABuild);
  });
}

void TOfferteController::UpdateCheckDone(int ABuild)
{
  // A build of 0 or less means no newer version.
  if (ABuild <= 0)
    return;
  HideSplash();
  const QString Text = tr("Es ist eine neuere Version von %1 vorhanden. Wollen Sie die Tralo Updates starten und "
                          "Ihre Installation auf den neusten Stand bringen?")
                           .arg(bfwApplication().Info().Name);
  if (ShowMessageDialog(Text, mtConfirmation, mbYesNo) != mrYes)
    return;
  bool Started = false;
  // TryStartUpdater reports whether the updater started; StartUpdater gives no answer and is taken
  // as started.
  if (Services.TryStartUpdater) {
    Started = Services.TryStartUpdater(usRunAndClose);
  } else if (Services.StartUpdater) {
    Services.StartUpdater(usRunAndClose);
    Started = true;
  }
  if (!Started) {
    // Closing now would leave the user with neither program.
    ShowMessageDialog(tr("Tralo Updates konnte nicht gestartet werden."), mtError, mbOK);
    return;
  }
  Q_EMIT CloseRequested();
}

// ---------------------------------------------------------------- databases

int TOfferteController::OpenDatabase(const QString &AURI)
{
  // An empty URI opens the dialog; cancelling it returns orNoURI and leaves the current database
  // open.
  QString URI = AURI;
  if (URI.isEmpty()) {
    HideSplash();
    URI = FUserInterface->OpenDatabaseDialog();
    if (URI.isEmpty())
      return orNoURI;
  }
  TBusy Busy(*FUserInterface);
  // When the close is refused its code is returned and the current database stays open.
  const int Closed = CloseDatabase();
  if (Closed != orOK)
    return Closed;

  TbfwURI Address;
  Address.SetURI(URI);
  int Result = Address.Protocol() == ctServer ? OpenServerDatabase(Address) : OpenFileDatabase(Address);
  Debug(QStringLiteral("OpenDatabase: %1").arg(Result));

  // FPageIndex is reset so SwitchView shows the calculation list even when that page was the last
  // one shown.
  if (Result == orOK) {
    FOpenState = osDB;
    FPageIndex = pgiNone;
    FCommands->SetDown(QStringLiteral("mbKalkulationen"), true);
    SwitchView(pgiKalkulationen);
    AddRecentConnection(URI);
    try {
      // The options store reads tRegistry through the new module; when it fails the database stays
      // open without it.
      FDatabaseOptions = std::make_unique<TbfwOptionsValuesDB>(
          FDataModule->CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    } catch (const std::exception &E) {
      Debug(QStringLiteral("database options: ") + ErrorText(E));
    }
    EnsureOwnFirmRecord(true);
  } else {
    // A module that did not connect is no current data module.
    FreeDataModule();
    FCommands->SetDown(QStringLiteral("mbStart"), true);
    SwitchView(pgiLeer);
  }
  Q_EMIT AfterOpenDatabase();
  UpdateActions();
  UpdateTitle();
  return Result;
}

int TOfferteController::OpenServerDatabase(const TbfwURI &AURI)
{
  // The entry goes into the recent list before the login, so a cancelled login still leaves it
  // there.
  AddRecentConnection(AURI.URI());
  HideSplash();
  QString Login;
  if (!FUserInterface->Login(AURI, Login))
    return orLoginCancelled;
  FConnectionCaption = AURI.Document();
  FConnectionText = AURI.Document() + QStringLiteral(" (") + AURI.Host() + QLatin1Char(')');
  if (Services.AppServerActive && Services.AppServerActive())
    FConnectionText += QStringLiteral(", ") + (Services.AppServerUserName ? Services.AppServerUserName() : QString());

  TbfwDBConnectionString C;
  C.LoadFromString(Login);
  C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
  const QString NotOpened = tr("Die angegebende Datenbank (%1) kann nicht geöffnet werden.").arg(AURI.Document());
  // No module for the provider leaves any current module as it was, and the dialog names the
  // provider number.
  if (!CreateDataModule(C.Provider())) {
    // No module serves this provider (4 is the engine's in-memory one).
    ShowTaskDialog(NotOpened, tr("Anbieter %1").arg(int(C.Provider())), mtInformation, QString(), -1,
                   hcDatenbankOeffnen, mbOK);
    return orServerNotOpened;
  }
  bool Ok = false;
  try {
    // Exceptions from Connect are turned into the module's last error, so one message path serves
    // both kinds of failure.
    Ok = FDataModule->Connect(C.SaveToString(true));
  } catch (const std::exception &E) {
    FDataModule->SetLastError(TbfwDataModule::errEngine, ErrorText(E));
  }
  if (Ok) {
    SetFilterIndex(0);
    return orOK;
  }
  ShowTaskDialog(NotOpened, FDataModule->LastErrorMsg(), mtInformation, QString(), -1, hcDatenbankOeffnen, mbOK);
  return orServerNotOpened;
}

int TOfferteController::OpenFileDatabase(const TbfwURI &AURI)
{
  // The file module is created before the empty-name check, so a failed open still has a module
  // until OpenDatabase frees it.
  CreateDataModule(cspACRFile);
  const QString File = AURI.Filename();
  FConnectionCaption = QFileInfo(File).completeBaseName();
  FConnectionText = File;
  // A .qlte file (any case) is a template and gets filter 2; other files get 0.
  FTemplateFile = File.endsWith(QStringLiteral(".qlte"), Qt::CaseInsensitive);
  SetFilterIndex(FTemplateFile ? 2 : 0);
  if (File.isEmpty())
    return orEmptyFileName;

  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(File);
  C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
  bool Ok = false;
  try {
    Ok = FDataModule->Connect(C.SaveToString(false));
  } catch (const std::exception &E) {
    FDataModule->SetLastError(TbfwDataModule::errEngine, ErrorText(E));
  }
  if (Ok) {
    try {
      // Once a file has opened, the one-time start value is removed so the next start does not use
      // it again.
      bfwApplication().RegistryCurrentUser().DeleteValue(DbMru1);
    } catch (const std::exception &) {
    }
    return orOK;
  }
  HideSplash();
  // Only a version error offers the updater; any other failure shows the module's last error.
  if (FDataModule->LastError() == TbfwDataModule::errVersion) {
    const QString Text =
        tr("Die angegebene Datenbank (%1) kann nicht geöffnet werden, weil Sie in einem neueren Format vorliegt "
           "als Ihre Programmversion. Sie können mit Tralo Updates Ihre Installation auf den neusten Stand bringen "
           "und dann die Datenbank öffnen. ")
            .arg(File) +
        QStringLiteral("\n\n") + tr("Wollen Sie jetzt Tralo Updates starten?");
    if (ShowTaskDialog(Text, FDataModule->LastErrorMsg(), mtConfirmation, QString(), -1, hcDatenbankOeffnen,
                       mbYesNo) == mrYes)
      StartTraloUpdates();
  } else
    ShowTaskDialog(tr("Die angegebende Datenbank (%1) kann nicht geöffnet werden.").arg(File),
                   FDataModule->LastErrorMsg(), mtInformation, QString(), -1, hcDatenbankOeffnen, mbOK);
  return orFileNotOpened;
}

int TOfferteController::CreateDatabase(const QString &AURI)
{
  // The current database closes first; a refused close ends here with its code.
  const int Closed = CloseDatabase();
  if (Closed != orOK)
    return Closed;
  TbfwURI Address;
  Address.SetURI(AURI);
  int Result;
  {
    // The busy scope ends before the open below, which sets up its own.
    TBusy Busy(*FUserInterface);
    QString Error;
    Result = BuildDatabaseFile(Address.Filename(), Error);
    if (Result != 0) {
      HideSplash();
      ShowMessageDialog(tr("Beim Erstellen der Datenbank ist ein Fehler aufgetreten.") + Error, mtError, mbOK);
      return Result;
    }
  }
  // The result is that of opening the new file.
  return OpenDatabase(AURI);
}

int TOfferteController::CloseDatabase(bool AAsk)
{
  // The quote's datasets belong to the module: they go before it, and
  // never with edits nobody was asked about.
  if (AAsk && FOpenState == osKalkulation && !AskSaveChanges(sgCloseQuote))
    return orCloseRefused;
  // The quote hook may refuse as well, for example when its own close fails; nothing has been
  // reset then.
  if (FOpenState == osKalkulation && QuoteHooks.CloseQuote && !QuoteHooks.CloseQuote(false))
    return orCloseRefused;
  // From here the close runs through even when no database was open: state, keys, flags and
  // connection texts are reset and the start view is put down.
  Q_EMIT DatabaseClosing();
  if (Services.AppServerDisconnect)
    Services.AppServerDisconnect();
  FOpenState = osClosed;
  FObjektVertragID = 0;
  FObjektID = 0;
  FModifications = 0;
  // The page shown and the view button down stay in step.
  FPageIndex = pgiLeer;
  FCommands->SetDown(QStringLiteral("mbStart"), true);
  SetActivePage(pgiLeer);
  FTemplateFile = false;
  FConnectionCaption.clear();
  FConnectionText.clear();
  FreeDataModule();
  UpdateTitle();
  UpdateActions();
  return orOK;
}

// Disconnect errors are ignored so the module is freed in any case; the global current module is
// cleared only when it is this one.
void TOfferteController::FreeDataModule()
{
  FDatabaseOptions.reset();
  if (!FDataModule)
    return;
  try {
    FDataModule->Disconnect();
  } catch (const std::exception &) {
  }
  if (bfwCurrentDataModule() == FDataModule.get())
    bfwSetCurrentDataModule(nullptr);
  FDataModule.reset();
  Q_EMIT DataModuleChanged();
}

// The new module is built before the old one is freed, so an unknown provider keeps the current
// module.
bool TOfferteController::CreateDataModule(TbfwConnectionStringProvider AProvider)
{
  std::unique_ptr<TbfwDataModule> Module = TImportExportLogic::CreateDataModule(AProvider);
  if (!Module)
    return false;
  FreeDataModule();
  Module->SetDatabaseStructure(dsTraloCalculation);
  Module->OnSecurityCheck = [this](TbfwDataModule &ASender, TStringList &AValues, bool &ASuccess) {
    PasswordCheck(ASender, AValues, ASuccess);
  };
  Module->OnOpenDatasetsChange = [](TbfwDataModule &) {};
  FDataModule = std::move(Module);
  bfwSetCurrentDataModule(FDataModule.get());
  Q_EMIT DataModuleChanged();
  return true;
}

// An earlier success stands; a database without a stored password passes; otherwise only an exact
// match of the entered text succeeds, and a cancelled dialog leaves it failed.
void TOfferteController::PasswordCheck(TbfwDataModule &, TStringList &AValues, bool &ASuccess)
{
  if (ASuccess)
    return;
  ASuccess = true;
  const QString Stored = AValues.Values(QStringLiteral("password"));
  if (Stored.isEmpty())
    return;
  ASuccess = false;
  HideSplash();
  QString Entered;
  if (ShowPasswordDialog(tr("Die Datenbank ist mit einem Kennwort geschützt. Bitte geben Sie das Kennwort ein."),
                         Entered, tr("Kennwort eingeben")))
    ASuccess = Entered == Stored;
}

// Nothing happens without an open database or for a file whose lower-cased name contains the fixed
// name checked below; a service slot, when set, replaces the built-in code.
void TOfferteController::EnsureOwnFirmRecord(bool ACreate)
{
  if (FOpenState == osClosed || !FDataModule)
    return;
  if (QFileInfo(FDataModule->DatabaseFile()).fileName().toLower().contains(QStringLiteral("tralo-calc.qldb")))
    return;
  if (Services.EnsureOwnFirmRecord) {
    Services.EnsureOwnFirmRecord(*FDataModule, ACreate);
    return;
  }
  try {
    auto Q = FDataModule->CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = 1"));
    // Only an empty result with ACreate set goes on to append person 1; an existing person 1 is
    // left alone.
    if (!Q || !Q->Active() || !Q->IsEmpty() || !ACreate)
      return;
    // The first row of a query; Null when it has none.
    auto First = [this](const QString &ASQL) {
      auto F = FDataModule->CreateQuery(ASQL);
      return F && F->Active() && !F->IsEmpty() ? F->Fields(0).AsVariant() : QVariant();
    };
    // Set skips unknown fields and Null values, so a lookup that found no row leaves the field
    // unset.
    auto Set = [&Q](const char *AField, const QVariant &AValue) {
      if (TField *F = Q->FindField(QString::fromLatin1(AField)); F && AValue.isValid())
        F->SetAsVariant(AValue);
    };
    // The person's defaults and change log, as the person logic gives them.
    const QString User = TbfwWindows::WindowsUsername().left(10);
    Q->Append();
    Set("PersonID", 1);
    Set("Name", QStringLiteral("Mandant"));
    Set("FkAnrede", First(QStringLiteral("SELECT AnredeID FROM tAnrede ORDER BY AnredeID")));
    Set("FkAdressformat", First(QStringLiteral("SELECT AdressformatID FROM tAdressformat ORDER BY AdressformatID")));
    Set("FkStandardAdresse", 0);
    Set("FkAdresstyp", 1);
    Set("LogCreate", User);
    Set("LogEdit", User);
    Q->FieldByName(QStringLiteral("LogCreateDate")).SetAsDateTime(Now());
    Q->FieldByName(QStringLiteral("LogEditDate")).SetAsDateTime(Now());
    Set("LogLocked", 0);
    Set("LogVersion", 1);
    // An AutoInc column the embedded engine's files number themselves; a
    // server numbers it on its own.
    if (FDataModule->DatabaseSystem() == dbsACR)
      Set("HoralisID", First(QStringLiteral("SELECT MAX(HoralisID) FROM tPerson")).toInt() + 1);
    Q->Post();
  } catch (const std::exception &E) {
    Debug(QStringLiteral("own firm: ") + ErrorText(E));
  }
}

void TOfferteController::NewDatabase()
{
  QString Folder;
  // The folder of the open file is proposed; a server database proposes none.
  if (FOpenState != osClosed && FDataModule && !FDataModule->DatabaseFile().isEmpty())
    Folder = QFileInfo(FDataModule->DatabaseFile()).absolutePath();
  QString File;
  if (!FUserInterface->SaveDatabaseDialog(Folder, File) || File.isEmpty())
    return;
  // The dialog comes before the close, so cancelling it leaves the database open.
  if (CloseDatabase() != orOK)
    return;
  CreateDatabase(QStringLiteral("file://") + QFileInfo(File).absoluteFilePath());
}

void TOfferteController::StartTraloUpdates()
{
  // Without any updater slot nothing happens; the save prompt comes before the updater starts.
  if ((!Services.StartUpdater && !Services.TryStartUpdater) || !AskSaveChanges(sgUpdater))
    return;
  if (!StartUpdaterNow()) {
    // Nothing started: closing would leave the user with neither program.
    ShowMessageDialog(tr("Tralo Updates konnte nicht gestartet werden."), mtError, mbOK);
    return;
  }
  Q_EMIT CloseRequested();
}

bool TOfferteController::StartUpdaterNow()
{
  if (Services.TryStartUpdater)
    return Services.TryStartUpdater(usRunNow);
  if (!Services.StartUpdater)
    return false;
  Services.StartUpdater(usRunNow);
  return true;
}

// ---------------------------------------------------------------- recent list

void TOfferteController::AddRecentConnection(const QString &AURI)
{
  // An existing entry only gets a new date; the list is re-sorted and the menu refilled each time.
  TbfwCustomConnectionResource *Item = FRecent.FindByURI(AURI);
  if (!Item) {
    Item = FRecent.Add();
    Item->URI().SetURI(AURI);
  }
  Item->SetLastUsedDate(Now());
  FRecent.SetSortMode(crsmLastDateDESC);
  FillRecentMenu();
}

void TOfferteController::FillRecentMenu()
{
  FRecentMenu.clear();
  for (int I = 0; I < FRecent.Count(); ++I) {
    const TbfwURI &U = FRecent.Items(I)->URI();
    TOfferteRecentEntry E;
    if (U.Protocol() == ctFile) {
      const QFileInfo Info(U.Filename());
      E.Caption = Info.completeBaseName();
      E.Text = Info.absoluteFilePath();
      E.ImageIndex = 0;
    } else {
      E.Caption = U.Document();
      E.Text = U.URI();
      E.ImageIndex = 182;
    }
    // Data is the index into the recent list, which OpenRecentEntry maps back.
    E.Data = I;
    FRecentMenu << E;
  }
  Q_EMIT RecentMenuChanged();
}

int TOfferteController::OpenRecentEntry(int AIndex)
{
  if (AIndex < 0 || AIndex >= FRecent.Count())
    return orNoURI;
  // A copy: opening re-sorts the list.
  const QString URI = FRecent.Items(AIndex)->URI().URI();
  return OpenDatabase(URI);
}

// ---------------------------------------------------------------- title and commands

void TOfferteController::UpdateTitle()
{
  // The title is derived from the state in one value; its visibility flags go to the commands
  // inside one update, so the window gets a single ChangedAll.
  TOfferteTitleState S;
  S.ApplicationName = bfwApplication().Info().Name;
  S.State = FOpenState;
  S.Page = FActivePage;
  if (FOpenState == osKalkulation && Queries.QuoteText)
    S.QuoteText = Queries.QuoteText();
  S.Connected = FDataModule && FDataModule->Connected();
  S.ShortConnection = FConnectionCaption;
  S.LongConnection = FConnectionText;
  FTitle = OfferteTitle(S);
  FCommands->BeginUpdate();
  FCommands->SetVisible(QStringLiteral("btnKalkulationSchliessen"), FTitle.KalkulationSchliessenVisible);
  FCommands->SetVisible(QStringLiteral("mbCalcCloseButton"), FTitle.CalcCloseButtonVisible);
  FCommands->SetVisible(QStringLiteral("mbFilter"), FTitle.FilterVisible);
  FCommands->EndUpdate();
  Q_EMIT TitleChanged();
}

void TOfferteController::UpdateActions()
{
  TOfferteActionState S;
  S.State = FOpenState;
  S.Page = FActivePage;
  S.Modifications = FModifications;
  S.PrintPreviewActive = PrintPreviewActive();
  S.HasCleaningGroups = FOpenState == osKalkulation && Queries.HasCleaningGroups && Queries.HasCleaningGroups();
  S.EmbeddedDatabase = FDataModule && FDataModule->DatabaseSystem() == dbsACR;
  S.PageEntryActions = PageEntryActions(FActivePage);
  // The updater rule is set after the shared rules and so overrides whatever they set for that
  // command.
  ApplyOfferteActionRules(*FCommands, S);
  FCommands->SetRule(QStringLiteral("mbTraloUpdates"), Services.StartUpdater || Services.TryStartUpdater);
}

void TOfferteController::SetPageEntryAction(int APage, TOfferteEntryAction AAction, std::function<void()> AHandler)
{
  if (APage < 0 || APage >= pgiCount)
    return;
  // AAction must be a single bit from 1 to 16; example: 4 is bit 2. A combined value matches no
  // bit and is ignored.
  for (int Bit = 0; Bit < 5; ++Bit)
    if (AAction == (1 << Bit))
      FEntryActions[APage][Bit] = std::move(AHandler);
  UpdateActions();
}

std::function<void()> TOfferteController::PageEntryActionHandler(int APage, TOfferteEntryAction AAction) const
{
  if (APage < 0 || APage >= pgiCount)
    return {};
  for (int Bit = 0; Bit < 5; ++Bit)
    if (AAction == (1 << Bit))
      return FEntryActions[APage][Bit];
  return {};
}

// The result has a bit for each action with a handler; handlers for bits 0 and 3 give 9.
TOfferteEntryActions TOfferteController::PageEntryActions(int APage) const
{
  if (APage < 0 || APage >= pgiCount)
    return 0;
  TOfferteEntryActions Result = 0;
  for (int Bit = 0; Bit < 5; ++Bit)
    if (FEntryActions[APage][Bit])
      Result |= 1 << Bit;
  return Result;
}

void TOfferteController::RunEntryAction(TOfferteEntryAction AAction)
{
  for (int Bit = 0; Bit < 5; ++Bit)
    if (AAction == (1 << Bit) && FActivePage >= 0 && FActivePage < pgiCount && FEntryActions[FActivePage][Bit]) {
      // A copy is called, so a handler that replaces itself is not destroyed while it runs.
      const std::function<void()> Handler = FEntryActions[FActivePage][Bit];
      Handler();
    }
}

// ---------------------------------------------------------------- views

void TOfferteController::SwitchView(int ATag)
{
  // A page out of range or the one shown is ignored.
  if (ATag < pgiLeer || ATag >= pgiCount || ATag == FPageIndex)
    return;
  if (!AskSaveChanges(sgViewSwitch)) {
    // The clicked view button is already down, so a refused prompt puts the active page's button
    // down again.
    SelectCurrentViewButton();
    return;
  }
  FPageIndex = ATag;
  SetActivePage(ATag);
  RefreshPage();
}

void TOfferteController::RefreshPage()
{
  const int Page = FActivePage;
  // Opening the general page also puts mbStammdaten down.
  if (Page == pgiAllgemein)
    FCommands->SetDown(QStringLiteral("mbStammdaten"), true);
  Q_EMIT PageRefresh(Page);
  UpdateActions();
  if (Services.ShowQuickHelp)
    Services.ShowQuickHelp(OffertePageQuickHelpGUID(Page));
  UpdateTitle();
  RefreshGallery();
}

void TOfferteController::SelectCurrentViewButton()
{
  if (TOfferteCommand *C = FCommands->ViewCommand(FActivePage))
    FCommands->SetDown(C->Name, true);
}

void TOfferteController::NextView()
{
  // The links of the popup "popAnsicht", in menu order.
  static const char *const Links[] = {"mbKalkulationen", "mbKunden",           "mbStammdaten",
                                      "mbRaumbuch",      "mbReinigungsgruppen", "mbDispositionsplan",
                                      "mbBodenbelag",    "mbLeistungsverzeichnis", "mbTaetigkeiten",
                                      "mbRessourcen",    "mbUnterlagen"};
  const int Count = int(std::size(Links));
  // Finds the link that is down; with none down nothing happens.
  int Down = -1;
  for (int I = 0; I < Count && Down < 0; ++I)
    if (FCommands->IsDown(QString::fromLatin1(Links[I])))
      Down = I;
  if (Down < 0)
    return;
  auto Usable = [this](int I) {
    const TOfferteCommand *C = FCommands->Find(QString::fromLatin1(Links[I]));
    return C && C->Visible && C->Enabled() && C->Group == OfferteViewGroup;
  };
  // Searches after the down link first, then wraps to the start. Example: with mbRaumbuch (3) down
  // and links 4 to 10 unusable, the first usable of 0 to 2 is clicked.
  int Found = -1;
  for (int I = Down + 1; I < Count && Found < 0; ++I)
    if (Usable(I))
      Found = I;
  for (int I = 0; I < Down && Found < 0; ++I)
    if (Usable(I))
      Found = I;
  if (Found >= 0)
    FCommands->Click(QString::fromLatin1(Links[Found]));
}

void TOfferteController::FillGallery()
{
  struct TGroupDef
  {
    QString Caption;
    QStringList Commands;
  };
  // The first group's caption follows mbStammdaten's caption.
  const TOfferteCommand *Stammdaten = FCommands->Find(QStringLiteral("mbStammdaten"));
  const TGroupDef Defs[] = {
      {Stammdaten ? Stammdaten->Caption : QString(),
       {QStringLiteral("mbStammdaten"), QStringLiteral("mbUnterlagen"), QStringLiteral("mbAuswertungWegleitung")}},
      {tr("Raumbuch"),
       {QStringLiteral("mbRaumbuch"), QStringLiteral("mbReinigungsgruppen"), QStringLiteral("mbDispositionsplan"),
        QStringLiteral("mbBodenbelag")}},
      {tr("Leistungsverzeichnis"),
       {QStringLiteral("mbLeistungsverzeichnis"), QStringLiteral("mbTaetigkeiten"), QStringLiteral("mbRessourcen")}},
      {tr("Anwendung"), {QStringLiteral("mbKalkulationen"), QStringLiteral("mbKunden")}},
  };
  FGallery.clear();
  for (const TGroupDef &D : Defs) {
    TOfferteGalleryGroup G;
    G.Caption = D.Caption;
    for (const QString &Name : D.Commands) {
      TOfferteGalleryItem Item;
      Item.Command = Name;
      G.Items << Item;
    }
    FGallery << G;
  }
  FGalleryFilled = true;
}

const QList<TOfferteGalleryGroup> &TOfferteController::Gallery()
{
  // The gallery is built on first use and its state filled at once.
  if (!FGalleryFilled) {
    FillGallery();
    RefreshGallery();
  }
  return FGallery;
}

void TOfferteController::RefreshGallery()
{
  if (!FGalleryFilled)
    return;
  // The flag blocks clicks the window may report while it updates the selection.
  FGalleryRefreshing = true;
  const bool Quote = FOpenState == osKalkulation;
  for (int G = 0; G < FGallery.size(); ++G) {
    TOfferteGalleryGroup &Group = FGallery[G];
    // The last group is always shown; the others only with a quote open.
    Group.Visible = G == FGallery.size() - 1 || Quote;
    for (TOfferteGalleryItem &Item : Group.Items) {
      const TOfferteCommand *C = FCommands->Find(Item.Command);
      Item.Selected = C && C->Down;
      Item.Enabled = C && C->Visible;
    }
  }
  Q_EMIT GalleryChanged();
  FGalleryRefreshing = false;
}

void TOfferteController::GalleryItemClick(const QString &ACommand)
{
  if (FGalleryRefreshing || ACommand.isEmpty())
    return;
  FCommands->Click(ACommand);
}

// ---------------------------------------------------------------- progress

void TOfferteController::ProgressBegin(const QString &AText, int AMax)
{
  FProgress.Max = AMax;
  FProgress.Position = 0;
  // A maximum of 0 shows the text without a bar.
  FProgress.BarVisible = AMax > 0;
  FProgress.Text = AText;
  FProgressShown = true;
  Q_EMIT ProgressChanged();
}

void TOfferteController::ProgressStep(int APosition)
{
  // -1 advances by one; any other value is taken as the position.
  FProgress.Position = APosition == -1 ? FProgress.Position + 1 : APosition;
  Q_EMIT ProgressChanged();
}

void TOfferteController::ProgressEnd()
{
  FProgress.Text.clear();
  FProgress.BarVisible = false;
  FProgressShown = false;
  Q_EMIT ProgressChanged();
}

void TOfferteController::HandleProgress(const TbfwProgressInfo &AInfo)
{
  switch (AInfo.State) {
  case pisInitialize:
    ProgressBegin(AInfo.Text, AInfo.Max);
    break;
  case pisRunning:
    ProgressStep(AInfo.Position);
    break;
  case pisDeinitialize:
    ProgressEnd();
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------- save prompt

QString TOfferteController::SavePromptText() const
{
  // Example: with changes in the room book and the service list while the service list is shown,
  // the list reads [im Leistungsverzeichnis, im Raumbuch] and the second line names the first,
  // then "und auch" the last; with fewer than two places only the question is shown.
  const QString Question = tr("Wollen Sie die Änderungen speichern?");
  // The page shown first: "No" throws away what the others hold as well.
  QStringList Where;
  for (const TPartPage &P : PartPages)
    if (FModifications & P.Items) {
      if (P.Page == FActivePage)
        Where.prepend(tr(P.Where));
      else
        Where << tr(P.Where);
    }
  if (Where.size() < 2)
    return Question;
  const QString Last = Where.takeLast();
  return Question + QStringLiteral("\n\n") +
         tr("Ungespeicherte Änderungen gibt es %1 und auch %2.").arg(Where.join(QStringLiteral(", ")), Last);
}

// True lets the command go on; a save that fails or a cancel gives false.
bool TOfferteController::AskSaveChanges(TOfferteSaveGuard ACommand)
{
  // What is still being typed counts before the answer is decided.
  FUserInterface->FinishEdits();
  if (FModifications == 0)
    return true;
  // A transfer only asks while a quote is open.
  if (ACommand == sgTransfer && FOpenState != osKalkulation)
    return true;
  HideSplash();
  switch (ShowMessageDialog(SavePromptText(), mtConfirmation, mbYesNoCancel)) {
  case mrYes:
    // A failed save keeps the changes, so the command must not go on.
    return !QuoteHooks.SaveRecord || QuoteHooks.SaveRecord();
  case mrNo:
    // "No" discards for commands that go on working with the data; closing the quote only clears
    // the flags; the remaining commands keep the changes.
    switch (ACommand) {
    case sgNewQuote:
    case sgUpdater:
    case sgViewSwitch:
    case sgOptions:
    case sgTransfer:
    case sgTakeOver:
      if (QuoteHooks.DiscardChanges)
        QuoteHooks.DiscardChanges(false);
      break;
    case sgCloseQuote:
      SetModifications(0);
      break;
    case sgTranslate:
    case sgPrintDocuments:
    case sgCloseWindow:
    case sgExport:
      break;
    }
    return true;
  default:
    return false;
  }
}
