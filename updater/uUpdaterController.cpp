/*
 * Runs the updater's session. It fetches the catalogue from the update server, turns it into a
 * tree of category, product and module rows in the in-memory table FUpdates, and installs the
 * modules marked there. FkTyp 1, 2 and 3 mark category, product and module rows. Aktion 0 or 1
 * means nothing to do, 2 means to install, and 100 and 200 record success and failure. Installing
 * takes instance locks, downloads each archive, checks its signature through one open descriptor,
 * unpacks it through an install transaction and records the build in the installation register.
 * Signals report status, buttons and closing to the view.
 */
#include "updater/uUpdaterController.h"

#include "framework/TempFile.h"
#include "framework/ZipMcpt.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/os/osInstallTransaction.h"
#include "platform/os/osInstanceLock.h"
#include "platform/os/osProcess.h"
#include "platform/os/osRegistry.h"
#include "platform/rtl/rtlGuid.h"
#include "updater/uHTTPConnection.h"
#include "updater/uTraloInstallation.h"
#include "updater/uUpdateSignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every status caption leaves room for its icon.
const QString kBlanks = QStringLiteral("             ");
const QString kEdition = QStringLiteral("edition");

// Ids name lock files and register keys: only GUID texts pass.
bool IsGuidText(const QString &AText) { return AText.size() == 38 && !StringToGUID(AText).isNull(); }

// Case-insensitive, so ids from the catalogue, the command line and the register match whatever
// case each uses.
bool SameId(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Trims first and falls back on failure: " 12 " gives 12, while "" or "x" gives ADefault.
int ToIntOr(const QString &AText, int ADefault)
{
  bool Ok = false;
  const int V = AText.trimmed().toInt(&Ok);
  return Ok ? V : ADefault;
}

QString ElementText(const TXMLNode &ANode, const QString &AChild)
{
  const TXMLNode Child = ANode.FirstChildElement(AChild);
  return Child ? Child.Text() : QString();
}

// Module rows to install, in list order: module id -> title.
QList<QPair<QString, QString>> ModulesToInstall(TMemTable &AUpdates, bool AOwnOnly)
{
  QList<QPair<QString, QString>> Modules;
  // The cursor is restored by bookmark afterwards, because callers go on working with their
  // current row.
  const TBookmark Mark = AUpdates.GetBookmark();
  for (AUpdates.First(); !AUpdates.Eof(); AUpdates.Next()) {
    // Only module rows (FkTyp 3) marked to install (Aktion 2) are collected.
    if (AUpdates.FieldByName(QStringLiteral("FkTyp")).AsInteger() != 3 ||
        AUpdates.FieldByName(QStringLiteral("Aktion")).AsInteger() != 2)
      continue;
    const QString Id = AUpdates.FieldByName(QStringLiteral("ModuleID")).AsString();
    if (!AOwnOnly || SameId(Id, TUpdaterController::OwnModuleID))
      Modules.append({Id, AUpdates.FieldByName(QStringLiteral("Bezeichnung")).AsString()});
  }
  AUpdates.GotoBookmark(Mark);
  return Modules;
}

// The downloaded archive, opened once: only a regular file of this process's
// user that no one else may write and that has no other name (as it was
// made in the private temporary folder); -1 for anything else.
int OpenDownload(const QString &AFile)
{
  // O_NOFOLLOW refuses a symlink at the name, and O_NONBLOCK keeps a FIFO in its place from
  // blocking the open. The checks run through fstat on the opened file itself, so what is checked
  // is what is later read.
  const int Fd = ::open(QFile::encodeName(AFile).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat St{};
  // st_nlink == 1 rejects a file that also has another name, such as a hard link.
  if (Fd >= 0 && ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid() &&
      !(St.st_mode & (S_IWGRP | S_IWOTH)) && St.st_nlink == 1)
    return Fd;
  if (Fd >= 0)
    ::close(Fd);
  return -1;
}

// A function-local static, so the hook exists before any use. DownloadAndUnzipModule calls it with
// the temporary file name only after a successful signature check, just before unpacking.
TUpdaterController::TArchiveCheckedHook &ArchiveCheckedHook()
{
  static TUpdaterController::TArchiveCheckedHook Hook;
  return Hook;
}

// As root: the modules whose programs run from AFolder, by their processes.
QStringList RunningByProcess(const QString &AFolder)
{
  // Only root looks for processes by folder; other users get an empty list and rely on the
  // instance locks alone.
  return ::geteuid() == 0 ? TInstanceLock::ProgramsRunningFrom(AFolder) : QStringList();
}

} // namespace

const QString TUpdaterController::OwnProductID = QStringLiteral("{DD8CBBA9-28F5-4D77-A5B1-FB353B7FF9A3}");
const QString TUpdaterController::OwnModuleID = QStringLiteral("{25A2B6B0-9DC7-40C2-980A-1A7C9BC3769D}");

void TUpdaterController::SetArchiveCheckedHook(TArchiveCheckedHook AHook) { ArchiveCheckedHook() = std::move(AHook); }

void SetTraloUpdatesIdentity()
{
  TbfwApplicationInfo &Info = bfwApplication().Info();
  Info.Name = QStringLiteral("Tralo Updates");
  Info.Manufacturer = QStringLiteral("Tralo Software AG");
  Info.RegistryApplicationName = QStringLiteral("Tralo Updates");
  Info.RegistryVersion = QStringLiteral("4.0");
  Info.ProductID = QUuid(TUpdaterController::OwnProductID);
  Info.ModuleID = QUuid(TUpdaterController::OwnModuleID);
}

TUpdaterEnvironment TUpdaterEnvironment::FromCommandLine()
{
  TUpdaterEnvironment E;
  E.ProgramPath = TbfwWindows::GetMyFilename();
  // mid(1) drops the program name; the rest are the arguments RestartMySelfAfterClose passes to
  // the new build.
  E.Arguments = TbfwWindows::CommandLine().mid(1);
  QString Target = TbfwWindows::GetCommandlineParameterValue(QStringLiteral("outputpath"), false);
  if (Target.isEmpty())
    Target = QFileInfo(E.ProgramPath).absolutePath();
  // Trailing slashes are trimmed, but a lone "/" stays: "/opt/app//" becomes "/opt/app".
  while (Target.size() > 1 && Target.endsWith(QLatin1Char('/')))
    Target.chop(1);
  E.TargetFolder = Target;
  return E;
}

// FInstallationXML is built from FEnv.TargetFolder, which relies on FEnv being declared before it,
// since members initialize in declaration order.
TUpdaterController::TUpdaterController(const TUpdaterEnvironment &AEnvironment, QObject *AParent)
    : QObject(AParent), FEnv(AEnvironment), FProducts(std::make_unique<TbfwXMLDoc>(QStringLiteral("products"))),
      FInstallationXML(std::make_unique<TTraloInstallationXML>(FEnv.TargetFolder))
{
  // FkParent holds the ID of the parent row (0 at the top). AppendRow cuts titles to the 100
  // characters of Bezeichnung.
  FUpdates.Name = QStringLiteral("qUpdates");
  FUpdates.AddField(QStringLiteral("ID"), ftAutoInc);
  FUpdates.AddField(QStringLiteral("FkParent"), ftInteger);
  FUpdates.AddField(QStringLiteral("FkTyp"), ftInteger);
  FUpdates.AddField(QStringLiteral("Bezeichnung"), ftString, 100);
  FUpdates.AddField(QStringLiteral("ProductID"), ftString, 50);
  FUpdates.AddField(QStringLiteral("ModuleID"), ftString, 50);
  FUpdates.AddField(QStringLiteral("VersionInstalliert"), ftInteger);
  FUpdates.AddField(QStringLiteral("VersionVerfuegbar"), ftInteger);
  FUpdates.AddField(QStringLiteral("Installationsfortschritt"), ftInteger);
  FUpdates.AddField(QStringLiteral("Aktion"), ftInteger);
  FUpdates.AddField(QStringLiteral("Fehler"), ftMemo);
  FUpdates.Open();
}

TUpdaterController::~TUpdaterController() = default;

bool TUpdaterController::HasSwitch(const QString &AName) const
{
  return TbfwWindows::HasCommandlineParameter(AName) > 0;
}

QString TUpdaterController::SwitchValue(const QString &AName) const
{
  return TbfwWindows::GetCommandlineParameterValue(AName, false);
}

void TUpdaterController::SetStatus(const QString &ACaption)
{
  // Both status setters emit StatusChanged, so the view reads the caption and the icon again.
  FStatusCaption = ACaption;
  Q_EMIT StatusChanged();
}

void TUpdaterController::SetOkIcon(bool AVisible)
{
  FOkIcon = AVisible;
  Q_EMIT StatusChanged();
}

void TUpdaterController::Start()
{
  // The product of the "r" switch is registered so that AddProduct lists it. A value that is no
  // 38-character GUID text is ignored.
  const QString Product = SwitchValue(QStringLiteral("r")).trimmed();
  if (Product.isEmpty() || !IsGuidText(Product))
    return;
  try {
    FInstallationXML->RegisterProduct(Product);
  } catch (const std::exception &) {
    // Without a writable register the check below says what it can.
  }
}

void TUpdaterController::StartTimer()
{
  // With the "restart" switch, the build started after a self-update lists the modules and goes
  // straight on to install them.
  CheckForUpdates();
  if (HasSwitch(QStringLiteral("restart")) && InstallEnabled())
    InstallUpdates();
}

QString TUpdaterController::GetUpdateServerHost() const { return TUpdateServerSettings::Read().Host; }

QString TUpdaterController::Edition() const
{
  // Reading is skipped when UpdaterMayReadSettings refuses the user's registry; a missing key or a
  // registry exception also gives an empty edition.
  if (!UpdaterMayReadSettings(HKEY_CURRENT_USER))
    return QString();
  try {
    TRegistry Reg(HKEY_CURRENT_USER);
    if (Reg.OpenKeyReadOnly(bfwApplication().RegistryKeyPath()))
      return Reg.ReadString(kEdition);
  } catch (const std::exception &) {
  }
  return QString();
}

void TUpdaterController::SaveEdition(const QString &ACode)
{
  try {
    TRegistry Reg(HKEY_CURRENT_USER);
    if (Reg.OpenKey(bfwApplication().RegistryKeyPath(), true))
      Reg.WriteString(kEdition, ACode);
  } catch (const std::exception &E) {
    ShowMessageDialog(tr("Der Spezialedition-Code konnte nicht gespeichert werden: %1")
                          .arg(QString::fromUtf8(E.what())),
                      mtError, mbOK);
  }
}

void TUpdaterController::CheckForUpdates()
{
  SetStatus(kBlanks + tr("Neueste Versionsinformationen abrufen..."));
  SetButtonsEnabled(false);
  try {
    // The updater's own product is registered on each check, so its own module is always listed.
    FInstallationXML->RegisterProduct(OwnProductID);
  } catch (const std::exception &) {
  }
  SetOkIcon(true);

  bool Received = false;
  try {
    const TUpdateServerSettings Settings = TUpdateServerSettings::Read();
    if (!Settings.Host.isEmpty()) {
      THTTPConnection Connection(Settings);
      Connection.SetEdition(Edition());
      const QString Text = Connection.GetUpdateXML();
      // A text that is no catalogue says nothing about the products.
      if (!Text.isEmpty() && FProducts->LoadXML(Text) && FProducts->RootNode().FirstChildElement(QStringLiteral("products"))) {
        // Received stays false unless the answer parses and has a products element; any exception
        // also leaves it false.
        Received = true;
        SetStatus(kBlanks + tr("Alle Ihre Produkte sind auf dem neusten Stand."));
      }
    }
  } catch (const std::exception &) {
  }
  // Clearing makes FillUpdateList build an empty list instead of showing the previous catalogue.
  if (!Received)
    FProducts->Clear();

  FillUpdateList();

  // This status is set after FillUpdateList, because that method overwrites the status and the
  // icon.
  if (!Received) {
    SetOkIcon(false);
    SetStatus(kBlanks + tr("Zum Update Server kann keine Verbindung hergestellt werden."));
  }
  SetButtonsEnabled(true);
}

int TUpdaterController::AppendRow(int AParent, int ATyp, const QString &ATitle, int AAktion)
{
  // Returns the new row's autoincrement ID, which child rows store in FkParent. The cursor stays
  // on the new row, so callers can edit it further.
  FUpdates.Append();
  FUpdates.FieldByName(QStringLiteral("FkParent")).SetAsInteger(AParent);
  FUpdates.FieldByName(QStringLiteral("FkTyp")).SetAsInteger(ATyp);
  FUpdates.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(ATitle.left(100));
  FUpdates.FieldByName(QStringLiteral("Aktion")).SetAsInteger(AAktion);
  FUpdates.Post();
  return FUpdates.FieldByName(QStringLiteral("ID")).AsInteger();
}

void TUpdaterController::AddProduct(const TXMLNode &AProduct, int AParent, const QHash<QString, TXMLNode> &ADetails)
{
  const QString ProductID = AProduct.Attribute(QStringLiteral("id"));
  // Only products with state "0", a GUID id and an entry in the register are listed; any other
  // product adds no rows, not even for its modules.
  if (AProduct.Attribute(QStringLiteral("state")) != QLatin1String("0") || !IsGuidText(ProductID) ||
      !FInstallationXML->IsProductInstalled(ProductID))
    return;
  // Product rows start with Aktion 1 and are raised to 2 below when any of their modules needs an
  // update.
  const int ProductRow = AppendRow(AParent, 2, ElementText(AProduct, QStringLiteral("title")), 1);
  const TBookmark ProductMark = FUpdates.GetBookmark();
  bool ProductNeedsUpdate = false;

  for (const TXMLNode &Modules : AProduct.ChildElements(QStringLiteral("modules"))) {
    for (const TXMLNode &Module : Modules.ChildElements(QStringLiteral("module"))) {
      const QString ModuleID = Module.Attribute(QStringLiteral("id"));
      if (!IsGuidText(ModuleID))
        continue;
      // Details keys were upper-cased when the map was built, so the lookup upper-cases too.
      const TXMLNode Details = ADetails.value(ModuleID.toUpper());
      if (!Details)
        continue;
      const int Optional = ToIntOr(Module.Attribute(QStringLiteral("optional")), 0);
      const int Build = ToIntOr(ElementText(Details, QStringLiteral("build")), 0);
      const QString Title = ElementText(Details, QStringLiteral("title"));
      const int Installed = FInstallationXML->GetModuleBuildInstalled(ModuleID);

      // A Build of 0 means the catalogue gave none. An optional module counts only once installed.
      // With Build 7, Optional 1 and Installed -1 (missing) the module is not needed; with
      // Installed 5 it is. Installed 7 is never needed.
      const bool Needed = Build != 0 && Installed < Build && (Optional != 1 || Installed > 0);
      if (Needed) {
        ++FUpdateCount;
        // Only the updater's own module makes it replace itself; another
        // module of its product is installed like any other.
        if (SameId(ModuleID, OwnModuleID))
          FUpdateMyOwn = true;
      }
      // Optional modules that are not installed get no row.
      if (Optional == 1 && Installed <= 0)
        continue;
      // AppendRow leaves the cursor on the new row, so the Edit below fills in its module fields.
      AppendRow(ProductRow, 3, Title, Needed ? 2 : 1);
      FUpdates.Edit();
      FUpdates.FieldByName(QStringLiteral("ModuleID")).SetAsString(ModuleID);
      FUpdates.FieldByName(QStringLiteral("VersionVerfuegbar")).SetAsInteger(Build);
      FUpdates.FieldByName(QStringLiteral("VersionInstalliert")).SetAsInteger(Installed);
      FUpdates.Post();
      ProductNeedsUpdate = ProductNeedsUpdate || Needed;
    }
  }
  // Back to the product row, which the module rows moved the cursor away from, to mark it for
  // install.
  if (ProductNeedsUpdate && FUpdates.GotoBookmark(ProductMark)) {
    FUpdates.Edit();
    FUpdates.FieldByName(QStringLiteral("Aktion")).SetAsInteger(2);
    FUpdates.Post();
  }
}

void TUpdaterController::WalkProducts(const TXMLNode &ANode, int AParent, const QHash<QString, TXMLNode> &ADetails)
{
  // At each level products come before subcategories; each category row becomes the parent of what
  // it contains, recursively.
  for (const TXMLNode &Product : ANode.ChildElements(QStringLiteral("product")))
    AddProduct(Product, AParent, ADetails);
  for (const TXMLNode &Category : ANode.ChildElements(QStringLiteral("category"))) {
    const int Row = AppendRow(AParent, 1, ElementText(Category, QStringLiteral("title")), 0);
    WalkProducts(Category, Row, ADetails);
  }
}

void TUpdaterController::RemoveEmptyCategories()
{
  // Removing a category may leave its parent empty: repeat until a pass
  // removes nothing.
  for (bool Removed = true; Removed;) {
    Removed = false;
    // Parents holds every FkParent in the table, so a category whose ID is in it still has at
    // least one child row.
    QSet<int> Parents;
    for (FUpdates.First(); !FUpdates.Eof(); FUpdates.Next())
      Parents.insert(FUpdates.FieldByName(QStringLiteral("FkParent")).AsInteger());
    FUpdates.First();
    while (!FUpdates.Eof()) {
      if (FUpdates.FieldByName(QStringLiteral("FkTyp")).AsInteger() == 1 &&
          !Parents.contains(FUpdates.FieldByName(QStringLiteral("ID")).AsInteger())) {
        // The loop advances only when nothing was deleted, since Delete leaves the cursor on the
        // following row. Example: category A holding only an empty category B loses B in the first
        // pass and A in the second.
        FUpdates.Delete();
        Removed = true;
      } else {
        FUpdates.Next();
      }
    }
  }
}

void TUpdaterController::FillUpdateList()
{
  // All derived state is reset, including the consents for older builds in FReinstall, because
  // every row is rebuilt.
  FUpdateMyOwn = false;
  FUpdateAppRestart = false;
  FUpdateCount = 0;
  FReinstall.clear();
  // Controls stay disabled during the rebuild and are enabled again on both paths; an exception is
  // rethrown after that.
  FUpdates.DisableControls();
  try {
    FUpdates.EmptyTable();
    const TXMLNode Root = FProducts->RootNode();
    // The module details by id, looked up without regard to case; the
    // first of an id counts.
    QHash<QString, TXMLNode> Details;
    for (const TXMLNode &Modules : Root.ChildElements(QStringLiteral("modules")))
      for (const TXMLNode &Module : Modules.ChildElements(QStringLiteral("module"))) {
        // The first module element of an id wins; later duplicates are ignored.
        const QString Id = Module.Attribute(QStringLiteral("id")).toUpper();
        if (!Details.contains(Id))
          Details.insert(Id, Module);
      }
    const TXMLNode Products = Root.FirstChildElement(QStringLiteral("products"));
    if (Products)
      WalkProducts(Products, 0, Details);
    RemoveEmptyCategories();
    FUpdates.First();
  } catch (...) {
    FUpdates.EnableControls();
    throw;
  }
  FUpdates.EnableControls();
  Q_EMIT ListFilled();

  // FUpdateCount was raised by AddProduct for each needed module.
  if (FUpdateCount == 0) {
    SetStatus(kBlanks + tr("Alle Ihre Produkte sind auf dem aktuellen Stand"));
  } else {
    SetStatus(kBlanks + tr("Es sind %1 Updates vorhanden.").arg(FUpdateCount));
    SetOkIcon(false);
  }
  Q_EMIT ButtonsChanged();
}

void TUpdaterController::SetButtonsEnabled(bool AEnabled)
{
  FButtonsEnabled = AEnabled;
  Q_EMIT ButtonsChanged();
}

QString TUpdaterController::CurrentRowStatusText() const
{
  // FieldByName needs a non-const table; this method only reads.
  auto &Q = const_cast<TMemTable &>(FUpdates);
  if (Q.IsEmpty() || Q.FieldByName(QStringLiteral("FkTyp")).AsInteger() != 3)
    return QString();
  const QString Title = Q.FieldByName(QStringLiteral("Bezeichnung")).AsString();
  const int Installed = Q.FieldByName(QStringLiteral("VersionInstalliert")).AsInteger();
  const int Available = Q.FieldByName(QStringLiteral("VersionVerfuegbar")).AsInteger();
  // Installed 3 and Available 5 give the "from 3 to 5" text, Installed 5 and Available 3 the
  // older-build text, and equal values or Available 0 the up-to-date text.
  if (Installed < Available)
    return tr("%1 von %2 auf %3").arg(Title).arg(Installed).arg(Available);
  // An older build offered is no "current version".
  if (Available > 0 && Available < Installed)
    return tr("%1: installiert ist Build %2, angeboten wird der ältere Build %3")
        .arg(Title)
        .arg(Installed)
        .arg(Available);
  return tr("Version ist aktuell (%1)").arg(Installed);
}

bool TUpdaterController::CanReinstallCurrent() const
{
  auto &Q = const_cast<TMemTable &>(FUpdates);
  // Offered only for a module row with an offered build, outside an install, and not already
  // marked (2) or finished (100, 200).
  if (Q.IsEmpty() || FInstalling || Q.FieldByName(QStringLiteral("FkTyp")).AsInteger() != 3 ||
      Q.FieldByName(QStringLiteral("VersionVerfuegbar")).AsInteger() <= 0)
    return false;
  const TField &Aktion = Q.FieldByName(QStringLiteral("Aktion"));
  // Null is the Aktion InstallUpdates leaves on rows it did not install.
  return Aktion.IsNull() || Aktion.AsInteger() == 1 || Aktion.AsInteger() == 0;
}

void TUpdaterController::ReinstallCurrent()
{
  if (!CanReinstallCurrent())
    return;
  // The row is found again by bookmark after the question, before it is edited.
  const TBookmark Mark = FUpdates.GetBookmark();
  const QString ModuleID = FUpdates.FieldByName(QStringLiteral("ModuleID")).AsString();
  const int Offered = FUpdates.FieldByName(QStringLiteral("VersionVerfuegbar")).AsInteger();
  // The build comes from the register now, not from the row, so the question compares against what
  // is installed at this moment.
  const int Installed = FInstallationXML->GetModuleBuildInstalled(ModuleID);
  // The catalogue is not signed: whoever answers for the service may offer
  // a genuine old build. Going back is the user's decision, never a side
  // effect of installing again.
  if (Offered < Installed && !ShowDestructiveQuestion(ReplaceByOlderQuestion(
                                 FUpdates.FieldByName(QStringLiteral("Bezeichnung")).AsString(), Offered, Installed)))
    return;
  FUpdates.GotoBookmark(Mark);
  // FReinstall keeps the exact pair agreed to; DownloadAndUnzipModule installs an older build only
  // while both numbers still match.
  FReinstall.insert(ModuleID.toUpper(), {Offered, Installed});
  FUpdates.Edit();
  FUpdates.FieldByName(QStringLiteral("Aktion")).SetAsInteger(2);
  FUpdates.Post();
  ++FUpdateCount;
  Q_EMIT ButtonsChanged();
}

QStringList TUpdaterController::OtherLockFolders() const
{
  QStringList Folders;
  // Only root looks into other users' lock folders.
  if (::geteuid() != 0)
    return Folders;
  const QString Own = QFileInfo(TInstanceLock::LockFolder()).absoluteFilePath();
  const QDir Users(FEnv.UserRuntimeRoot);
  // Each entry below FEnv.UserRuntimeRoot is taken as a per-user folder with a "tralo" subfolder.
  // Symlinked entries are skipped, and the process's own lock folder is left out so its locks are
  // not taken twice.
  for (const QString &Uid : Users.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    const QString Folder = Users.filePath(Uid) + QStringLiteral("/tralo");
    if (QFileInfo(Folder).absoluteFilePath() != Own)
      Folders << Folder;
  }
  return Folders;
}

QString TUpdaterController::GetRunningModuleList() const
{
  QString Result;
  const QStringList ByProcess = RunningByProcess(FEnv.TargetFolder);
  // A module counts as running when its instance lock is held or, as root, when a process runs it
  // from the target folder.
  for (const auto &[Id, Title] : ModulesToInstall(const_cast<TMemTable &>(FUpdates), false))
    if (TInstanceLock::IsRunning(Id) || ByProcess.contains(Id, Qt::CaseInsensitive))
      Result += QStringLiteral("\n- ") + Title;
  return Result;
}

bool TUpdaterController::HoldModuleLocks(bool AOwnOnly, QString &ARunning)
{
  // Held locks stay in FModuleLocks until InstallUpdates clears them, so the modules cannot start
  // during the install. If any module runs, every lock is released, its title is appended to
  // ARunning, and the result is false.
  const QList<QPair<QString, QString>> Modules = ModulesToInstall(FUpdates, AOwnOnly);
  const QStringList Others = OtherLockFolders();
  QStringList Running;
  for (const auto &[Id, Title] : Modules) {
    auto Lock = std::make_unique<TInstanceLock>(Id);
    // A module whose exclusive lock fails is running; it is noted, and no locks are taken for it
    // in other users' folders.
    if (!Lock->TryHoldRunningExclusive()) {
      Running << Title;
      continue;
    }
    FModuleLocks.push_back(std::move(Lock));
    // Another user's lock file may be anything that user put there; what
    // really runs, the processes tell below.
    for (const QString &Folder : Others) {
      auto Other = std::make_unique<TInstanceLock>(Id);
      // Locks in other users' folders are taken where possible; a failure there is not counted as
      // running, because the process check below decides.
      if (Other->TryHoldRunningExclusive(Folder))
        FModuleLocks.push_back(std::move(Other));
    }
  }
  // A program started before the locks were held shows now.
  const QStringList ByProcess = RunningByProcess(FEnv.TargetFolder);
  for (const auto &[Id, Title] : Modules)
    if (ByProcess.contains(Id, Qt::CaseInsensitive) && !Running.contains(Title))
      Running << Title;
  for (const QString &Title : Running)
    ARunning += QStringLiteral("\n- ") + Title;
  if (ARunning.isEmpty())
    return true;
  FModuleLocks.clear();
  return false;
}

void TUpdaterController::InstallUpdates()
{
  if (FInstalling)
    return;
  // The updater replaces itself first, alone, and its new build installs
  // the rest after the restart.
  bool SelfUpdateRun = false;
  // Sets SelfUpdateRun when the updater's own module is marked for install.
  for (FUpdates.First(); !FUpdates.Eof(); FUpdates.Next())
    if (FUpdates.FieldByName(QStringLiteral("FkTyp")).AsInteger() == 3 &&
        FUpdates.FieldByName(QStringLiteral("Aktion")).AsInteger() == 2 &&
        SameId(FUpdates.FieldByName(QStringLiteral("ModuleID")).AsString(), OwnModuleID))
      SelfUpdateRun = true;

  // Locks are attempted only when nothing runs; HoldModuleLocks then adds any program it finds,
  // and its result is read from Running.
  QString Running = GetRunningModuleList();
  if (Running.isEmpty())
    HoldModuleLocks(SelfUpdateRun, Running);
  if (!Running.isEmpty()) {
    ShowMessageDialog(
        tr("Folgenden Anwendungen laufen und müssen vor dem Update geschlossen werden: ") +
            QLatin1Char('\n') + Running,
        mtInformation, mbOK);
    return;
  }
  // A folder this process may not write is refused before anything is
  // fetched or touched.
  const QString Unwritable = TInstallTransaction::UnwritableFolder(FEnv.TargetFolder);
  if (!Unwritable.isEmpty()) {
    FModuleLocks.clear();
    ShowMessageDialog(NoWriteAccessText(Unwritable), mtError, mbOK);
    return;
  }

  // One connection serves every module of the run; DownloadAndUnzipModule opens its own only when
  // FConnection is null.
  FConnection = std::make_unique<THTTPConnection>(TUpdateServerSettings::Read());
  FConnection->SetEdition(Edition());
  FInstalling = true;
  SetButtonsEnabled(false);
  Q_EMIT InstallStarted();
  FErrorCount = 0;
  try {
    // In a self-update run only the own module is installed.
    if (SelfUpdateRun) {
      if (SelfUpdate())
        FUpdateAppRestart = true;
    } else {
      FUpdates.First();
      while (!FUpdates.Eof()) {
        // InstallCurrentModule may move the cursor; the bookmark brings it back before Next.
        const TBookmark Mark = FUpdates.GetBookmark();
        if (FUpdates.FieldByName(QStringLiteral("FkTyp")).AsInteger() == 3 &&
            FUpdates.FieldByName(QStringLiteral("Aktion")).AsInteger() == 2) {
          InstallCurrentModule();
        } else {
          // Rows not installed lose their Aktion (null), which CanReinstallCurrent accepts
          // afterwards.
          FUpdates.Edit();
          FUpdates.FieldByName(QStringLiteral("Aktion")).Clear();
          FUpdates.Post();
        }
        FUpdates.GotoBookmark(Mark);
        FUpdates.Next();
      }
    }
  } catch (...) {
    // An exception that escapes ends the loop and counts as one error; the remaining rows are
    // skipped.
    ++FErrorCount;
  }
  // Clean-up, also after an exception.
  FUpdateCount = 0;
  FModuleLocks.clear();
  FConnection.reset();
  FInstalling = false;
  SetButtonsEnabled(true);
  Q_EMIT InstallFinished();

  const QString Summary = FErrorCount > 0
                              ? tr("Beim Update sind %1 Fehler aufgetreten").arg(FErrorCount)
                              : tr("Alle Updates wurden erfolgreich installiert");
  SetStatus(kBlanks + Summary);
  SetOkIcon(FErrorCount == 0);

  // After a successful self-update the new program starts with the same arguments and the window
  // closes without the summary dialog.
  if (FUpdateAppRestart) {
    TbfwWindows::RestartMySelfAfterClose(FEnv.Arguments);
    Q_EMIT CloseRequested();
    return;
  }
  ShowMessageDialog(Summary, mtInformation, mbOK);
  if (HasSwitch(QStringLiteral("start")))
    Q_EMIT CloseRequested();
}

bool TUpdaterController::SelfUpdate()
{
  // Locate puts the cursor on the own module's row, which InstallCurrentModule then works on.
  if (!FUpdates.Locate(QStringLiteral("ModuleID"), OwnModuleID, loCaseInsensitive))
    return false;
  const QString Program = FEnv.ProgramPath;
  const QString Saved = Program + QStringLiteral(".save");
  // An earlier ".save" is removed so that link can create the name. link gives the program a
  // second name without copying, and copy is used when linking fails.
  QFile::remove(Saved);
  // The old program stays as ".save" (removed when the new one closes); the
  // install keeps its own backup, so a failure or a crash puts it back.
  if (::link(QFile::encodeName(Program).constData(), QFile::encodeName(Saved).constData()) != 0 &&
      !QFile::copy(Program, Saved)) {
    // Without the ".save" the row is marked failed with no reason text, and nothing is downloaded.
    ++FErrorCount;
    FUpdates.Edit();
    FUpdates.FieldByName(QStringLiteral("Installationsfortschritt")).SetAsInteger(100);
    FUpdates.FieldByName(QStringLiteral("Aktion")).SetAsInteger(200);
    FUpdates.FieldByName(QStringLiteral("Fehler")).SetAsString(QString());
    FUpdates.Post();
    return false;
  }
  // Installed only when the archive brings the program file as a regular
  // file; it then takes the old file's mode (an archive may carry none).
  const QString Relative = QDir(FEnv.TargetFolder).relativeFilePath(Program);
  const bool Done = InstallCurrentModule([&Relative](const QString &AStaged) {
    if (Relative.startsWith(QLatin1String("../")))
      return false;
    const QFileInfo Info(AStaged + QLatin1Char('/') + Relative);
    return Info.isFile() && !Info.isSymLink();
  });
  if (!Done) {
    // On failure the ".save" name is removed again.
    QFile::remove(Saved);
    return false;
  }
  return true;
}

bool TUpdaterController::InstallCurrentModule(const std::function<bool(const QString &AStaged)> &AStaged)
{
  const TBookmark Mark = FUpdates.GetBookmark();
  // FStagedCheck is set only for this call and reset after it, so UnzipArchive applies it to this
  // module alone.
  FStagedCheck = AStaged;
  FRowReason.clear();
  int Result = DownloadAndUnzipModule();
  FStagedCheck = nullptr;
  if (Result == 0) {
    try {
      // The build is registered only after a successful unpack; a failed register write turns the
      // result into uzrException and marks the row failed.
      FInstallationXML->RegisterModule(FUpdates.FieldByName(QStringLiteral("ModuleID")).AsString(),
                                       FUpdates.FieldByName(QStringLiteral("VersionVerfuegbar")).AsInteger());
    } catch (const std::exception &) {
      Result = uzrException;
    }
  }
  FUpdates.GotoBookmark(Mark);
  // A refusal the user can act on is told, and its reason stays on the row.
  const QString Reason = Result != 0 ? FRowReason : QString();
  if (!Reason.isEmpty()) {
    ShowMessageDialog(Reason, mtError, mbOK);
    // The bookmark is applied again after the dialog, so Edit acts on the module's own row.
    FUpdates.GotoBookmark(Mark);
  }
  FUpdates.Edit();
  FUpdates.FieldByName(QStringLiteral("Installationsfortschritt")).SetAsInteger(100);
  if (Result != 0) {
    ++FErrorCount;
    FUpdates.FieldByName(QStringLiteral("Aktion")).SetAsInteger(200);
    FUpdates.FieldByName(QStringLiteral("Fehler")).SetAsString(Reason);
  } else {
    // Aktion 100 marks success, 200 marks failure.
    FUpdates.FieldByName(QStringLiteral("Aktion")).SetAsInteger(100);
  }
  FUpdates.Post();
  return Result == 0;
}

int TUpdaterController::DownloadAndUnzipModule()
{
  const QString ModuleID = FUpdates.FieldByName(QStringLiteral("ModuleID")).AsString();
  const QString Title = FUpdates.FieldByName(QStringLiteral("Bezeichnung")).AsString();
  const int Build = FUpdates.FieldByName(QStringLiteral("VersionVerfuegbar")).AsInteger();
  // The register as it is now: another run may have installed a newer
  // build since the list was filled.
  const int Installed = FInstallationXML->GetModuleBuildInstalled(ModuleID);
  // An older build only as the user agreed to it: this build in place of
  // the build installed when they were asked.
  const auto Agreed = FReinstall.constFind(ModuleID.toUpper());
  // Build 5 offered over installed 7 is refused unless FReinstall holds {5, 7} for this module. If
  // another run has installed 8 meanwhile, the stored pair no longer matches and the build is
  // refused again.
  if (Build < Installed &&
      (Agreed == FReinstall.constEnd() || Agreed->Build != Build || Agreed->Installed != Installed)) {
    FRowReason = OlderBuildText(Title, Build, Installed);
    return dumOlderBuild;
  }
  const QString TempFile = TTempFile::GetTempFileName(QStringLiteral("upd"));
  // Without a temporary file name the result is -1, with no reason text.
  if (TempFile.isEmpty())
    return -1;
  std::unique_ptr<THTTPConnection> Own;
  THTTPConnection *Connection = FConnection.get();
  if (!Connection) {
    Own = std::make_unique<THTTPConnection>(TUpdateServerSettings::Read());
    Own->SetEdition(Edition());
    Connection = Own.get();
  }
  // Stays the result when GetModule fails; every path then reaches the removal of the temporary
  // file.
  int Result = dumDownloadFailed;
  if (Connection->GetModule(ModuleID, TempFile, Title)) {
    // The archive is opened once; its signature is checked and its entries
    // are unpacked through that one descriptor, so the bytes unpacked are
    // the bytes checked, whatever the name names meanwhile.
    const int Fd = OpenDownload(TempFile);
    TSignedModule Signed;
    // A download that fails OpenDownload's checks counts as unsigned but gets its own message.
    switch (Fd < 0 ? scNotSigned
                   : TUpdateSignature::CheckArchive(Fd, Connection->GetModuleSignature(ModuleID), ModuleID, Build,
                                                    TUpdateSignature::PublicKey(), &Signed)) {
    case scOk:
      if (ArchiveCheckedHook())
        ArchiveCheckedHook()(TempFile);
      // The verified descriptor itself is unpacked, not the file name opened again.
      Result = UnzipUpdateArchive(Fd, TempFile);
      break;
    case scOtherModule:
      Result = dumNotSigned;
      FRowReason = OtherModuleText(Title);
      break;
    case scOtherBuild:
      Result = dumNotSigned;
      FRowReason = OtherBuildText(Title, Signed.Build, Build);
      break;
    case scNotSigned:
      Result = dumNotSigned;
      FRowReason = Fd < 0 ? ReplacedDownloadText(Title) : NotSignedText(Title);
      break;
    }
    if (Fd >= 0)
      ::close(Fd);
  }
  // The temporary file is removed whatever the result.
  QFile::remove(TempFile);
  return Result;
}

int TUpdaterController::UnzipUpdateArchive(const QString &AZipFile)
{
  // Opens the archive by name; the descriptor overload below is what DownloadAndUnzipModule uses.
  return UnzipArchive([&AZipFile](TMiniZip &AZip) { return AZip.OpenZipfile(AZipFile, false); });
}

int TUpdaterController::UnzipUpdateArchive(int AZipFd, const QString &AName)
{
  return UnzipArchive([AZipFd, &AName](TMiniZip &AZip) { return AZip.OpenZipfile(AZipFd, AName); });
}

int TUpdaterController::UnzipArchive(const std::function<bool(TMiniZip &AZip)> &AOpen)
{
  try {
    const QString Target = FEnv.TargetFolder;
    // The target folder is created when missing; failing that, nothing is unpacked.
    if (!QDir().mkpath(Target))
      return uzrFailed;
    TMiniZip Zip;
    if (!AOpen(Zip))
      return uzrFailed;
    Zip.SetUzOverwrite(true);
    // Unpacked beside the files it replaces, then swapped in as a whole or
    // not at all; a failure leaves the folder as it was.
    TInstallTransaction Install(Target);
    if (Install.Begin() && Zip.UnzipAllTo(Install.NewFolder())) {
      Zip.CloseZipfile();
      // Commit happens only after a full unpack, with the archive closed, and only when the staged
      // check, if one is set, accepts the new folder; otherwise the transaction is never
      // committed.
      if ((!FStagedCheck || FStagedCheck(Install.NewFolder())) && Install.Commit())
        return uzrOk;
    }
    // Only a missing write permission produces a reason text; other failures leave FRowReason as
    // it was.
    if (Install.Failure() == ifNoWriteAccess)
      FRowReason = NoWriteAccessText(Install.FailedPath());
    return uzrFailed;
  } catch (...) {
    return uzrException;
  }
}

QString TUpdaterController::StartProgram() const
{
  if (!HasSwitch(QStringLiteral("start")))
    return QString();
  QString Program = SwitchValue(QStringLiteral("start"));
  // One pair of surrounding quotes is removed: "\"/opt/app/run\"" becomes "/opt/app/run". A single
  // quote character is left as it is.
  if (Program.size() >= 2 && Program.startsWith(QLatin1Char('"')) && Program.endsWith(QLatin1Char('"')))
    Program = Program.mid(1, Program.size() - 2);
  return Program;
}

QString TUpdaterController::StartSkippedText()
{
  return tr("Das Programm wird nicht mit Administratorrechten gestartet. "
            "Bitte starten Sie es selbst.");
}

QString TUpdaterController::NoWriteAccessText(const QString &AFolder)
{
  return tr("Keine Schreibrechte im Programmordner %1").arg(AFolder);
}

QString TUpdaterController::NotSignedText(const QString &ATitle)
{
  return tr("Das Update %1 ist nicht signiert oder die Signatur ist ungültig.").arg(ATitle);
}

QString TUpdaterController::OtherModuleText(const QString &ATitle)
{
  return tr("Das Update %1 ist für ein anderes Modul signiert und wird nicht installiert.").arg(ATitle);
}

QString TUpdaterController::OtherBuildText(const QString &ATitle, int ASigned, int AOffered)
{
  return tr("Das Update %1 ist für Build %2 signiert, angeboten wird Build %3. Es wird nicht installiert.")
      .arg(ATitle)
      .arg(ASigned)
      .arg(AOffered);
}

QString TUpdaterController::ReplacedDownloadText(const QString &ATitle)
{
  return tr("Die heruntergeladene Datei des Updates %1 wurde ersetzt und wird nicht installiert.").arg(ATitle);
}

QString TUpdaterController::ReplaceByOlderQuestion(const QString &ATitle, int AOffered, int AInstalled)
{
  return tr("Build %1 ersetzt den installierten Build %2. Wollen Sie %3 wirklich auf diesen älteren Build "
            "zurücksetzen?")
      .arg(AOffered)
      .arg(AInstalled)
      .arg(ATitle);
}

QString TUpdaterController::OlderBuildText(const QString &ATitle, int AOffered, int AInstalled)
{
  return tr("Das Update %1 (Build %2) ist älter als der installierte Build %3 und wird nicht installiert.")
      .arg(ATitle)
      .arg(AOffered)
      .arg(AInstalled);
}

// Builds, without running anything, the command FormDestroy uses for the "start" program. A
// non-root user runs it directly. As root it runs only through setpriv as the uid in PKEXEC_UID,
// with a minimal environment. An empty Command means nothing is started.
TUpdaterController::TStartCommand TUpdaterController::StartCommand(const QString &AProgram, uint AEuid,
                                                                   const QByteArray &APkexecUid,
                                                                   const QStringList &ASession)
{
  TStartCommand Start;
  if (AProgram.isEmpty())
    return Start;
  if (AEuid != 0) {
    Start.Command = QStringList{AProgram};
    return Start;
  }
  // Never a program of the user as root: run it as the user pkexec came
  // from, or not at all.
  bool Ok = false;
  // "1000\n" trims to uid 1000; a missing, non-numeric or zero value starts nothing.
  const uint Uid = APkexecUid.trimmed().toUInt(&Ok);
  if (!Ok || Uid == 0)
    return Start;
  const struct passwd *Pw = ::getpwuid(Uid);
  if (!Pw)
    return Start;
  const QString Home = QFile::decodeName(Pw->pw_dir);
  const QString Name = QFile::decodeName(Pw->pw_name);
  // By its full path: as root, nothing of the PATH decides what runs.
  Start.Command = QStringList{QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=%1").arg(Uid),
                              QStringLiteral("--regid=%1").arg(Pw->pw_gid), QStringLiteral("--init-groups"),
                              QStringLiteral("--"), AProgram};
  // A fixed environment and PATH instead of root's, so the program does not inherit root's
  // environment.
  Start.Environment = QStringList{QStringLiteral("HOME=") + Home, QStringLiteral("USER=") + Name,
                                  QStringLiteral("LOGNAME=") + Name,
                                  QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin")};
  if (Pw->pw_shell && *Pw->pw_shell)
    Start.Environment << QStringLiteral("SHELL=") + QFile::decodeName(Pw->pw_shell);
  // The user's own runtime folder (session bus, Wayland), when the system
  // made one for this user.
  const QString Runtime = QStringLiteral("/run/user/%1").arg(Uid);
  struct stat St;
  // lstat does not follow a symlink, and the folder must belong to the user before it is passed
  // on.
  if (::lstat(QFile::encodeName(Runtime).constData(), &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == Uid)
    Start.Environment << QStringLiteral("XDG_RUNTIME_DIR=") + Runtime;
  // Only display and locale variables are taken from the session environment.
  for (const QString &Item : ASession) {
    const QString Var = Item.section(QLatin1Char('='), 0, 0);
    if (Var == QLatin1String("DISPLAY") || Var == QLatin1String("WAYLAND_DISPLAY") ||
        Var == QLatin1String("XAUTHORITY") || Var == QLatin1String("LANG") || Var == QLatin1String("LANGUAGE") ||
        Var.startsWith(QLatin1String("LC_")))
      Start.Environment << Item;
  }
  // Falls back to "/" when the home folder does not exist.
  Start.WorkingFolder = QFileInfo(Home).isDir() ? Home : QStringLiteral("/");
  return Start;
}

void TUpdaterController::FormDestroy()
{
  // After a self-update the restarted build owns the "start" switch, so nothing is started here.
  if (!FUpdateAppRestart) {
    const QString Program = StartProgram();
    if (!Program.isEmpty()) {
      const TStartCommand Start =
          StartCommand(Program, ::geteuid(), qgetenv("PKEXEC_UID"), QProcessEnvironment::systemEnvironment().toStringList());
      if (Start.Command.isEmpty())
        ShowMessageDialog(StartSkippedText(), mtInformation, mbOK);
      else
        StartDetached(Start.Command.first(), Start.Command.mid(1), Start.WorkingFolder, nullptr, Start.Environment);
    }
  }
  // The ".save" copy is removed in every case when the window closes.
  QFile::remove(FEnv.ProgramPath + QStringLiteral(".save"));
}
