#pragma once
// TUpdaterController: what the updater's main window does, without the
// window. It fetches the vendor's catalogue, fills the update list qUpdates
// (products and modules with newer builds), installs the flagged modules
// into the target folder, records their builds and replaces the updater
// itself. The window shows qUpdates as a tree and the status this object
// reports; tests drive it headless (messages go through the framework's
// message handler, downloads through the module download runner).
//
//   SetTraloUpdatesIdentity();
//   TUpdaterController C(TUpdaterEnvironment::FromCommandLine());
//   C.Start();                 // registers the switch "r"
//   C.CheckForUpdates();       // catalogue -> qUpdates, caption, buttons
//   if (C.InstallEnabled())
//     C.InstallUpdates();      // Aktion 100/200 per module, summary caption
//   ...
//   C.FormDestroy();           // "start", removes the ".save" copy
//
// The running-program check and the installation share one rule: every
// module about to be replaced has its running lock taken exclusively until
// the run has ended, so a program started meanwhile waits instead of
// running from files that change under it.
#include "framework/ubfwXMLDoc.h"
#include "platform/data/dataMemTable.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class THTTPConnection;
class TInstanceLock;
class TMiniZip;
class TTraloInstallationXML;

// Where the updater runs and what it works on.
struct TUpdaterEnvironment
{
  QString ProgramPath;   // the updater's own program file
  QStringList Arguments; // without the program path
  QString TargetFolder;  // where modules are installed, no trailing "/"
  // Where the users' runtime folders are, whose lock folders ("<uid>/tralo")
  // root takes into account.
  QString UserRuntimeRoot = QStringLiteral("/run/user");

  // From TbfwWindows: GetMyFilename, CommandLine, and the switch
  // "outputpath" (else the program's folder).
  static TUpdaterEnvironment FromCommandLine();
};

// Name, manufacturer, registry key and GUIDs of Tralo Updates.
void SetTraloUpdatesIdentity();

// Results of UnzipUpdateArchive.
constexpr int uzrOk = 0, uzrFailed = 247, uzrException = 248;
// Results of DownloadAndUnzipModule besides those: the download failed; the
// archive is not signed by the publisher's key for this module and build;
// the build is older than the installed one and no reinstall was chosen.
constexpr int dumDownloadFailed = -1, dumNotSigned = -2, dumOlderBuild = -3;

class TUpdaterController : public QObject
{
  Q_OBJECT
public:
  static const QString OwnProductID; // {DD8CBBA9-...}
  static const QString OwnModuleID;  // {25A2B6B0-...}

  explicit TUpdaterController(const TUpdaterEnvironment &AEnvironment, QObject *AParent = nullptr);
  ~TUpdaterController() override;

  const TUpdaterEnvironment &Environment() const { return FEnv; }
  TMemTable &qUpdates() { return FUpdates; }
  TTraloInstallationXML &InstallationXML() { return *FInstallationXML; }
  TbfwXMLDoc &Products() { return *FProducts; }

  // Window creation: registers the product of the switch "r".
  void Start();
  // The start timer's work: the check, then the installation when the
  // switch "restart" is present and something can be installed.
  void StartTimer();

  void CheckForUpdates();
  void FillUpdateList();
  void SetButtonsEnabled(bool AEnabled);
  // The update service's host: the setting "updateserver-host"; empty
  // when none is set, and then nothing is requested.
  QString GetUpdateServerHost() const;
  // One line "\n- " + title per module to install whose program runs:
  // its lock in the own lock folder is held, or, as root, a program running
  // from the target folder holds its lock file open (other users' lock
  // folders are theirs to fill, so root asks the processes instead).
  QString GetRunningModuleList() const;
  void InstallUpdates();
  // Installs the module of the current row of qUpdates. AStaged, when
  // given, must hold for the unpacked files (it gets the folder they wait
  // in) before any of them moves into place.
  bool InstallCurrentModule(const std::function<bool(const QString &AStaged)> &AStaged = {});
  // Downloads the current row's archive and its signature; unpacks it only
  // when the signature holds for the row's module and available build (else
  // dumNotSigned, nothing unpacked). The archive is checked and unpacked
  // through one open descriptor, so what is unpacked is what was checked.
  // A build below the registered one is not even fetched unless the user
  // agreed to it for the row (ReinstallCurrent) while the build now
  // registered was installed (dumOlderBuild).
  int DownloadAndUnzipModule();
  // Extracts into a staging folder inside the target and swaps the files
  // in as one install (TInstallTransaction: journal, rollback): 0, else 247
  // (the target as it was) or 248 (an exception).
  int UnzipUpdateArchive(const QString &AZipFile);
  // The same for the archive open as AZipFd (AName for messages).
  int UnzipUpdateArchive(int AZipFd, const QString &AName);

  // For tests: called once a downloaded archive's signature held, before it
  // is unpacked, with the name it was downloaded to.
  using TArchiveCheckedHook = std::function<void(const QString &AArchive)>;
  static void SetArchiveCheckedHook(TArchiveCheckedHook AHook);

  // State the window shows.
  QString StatusCaption() const { return FStatusCaption; }
  bool OkIconVisible() const { return FOkIcon; }
  bool ButtonsEnabled() const { return FButtonsEnabled; }
  bool InstallEnabled() const { return FButtonsEnabled && FUpdateCount > 0; }
  int UpdateCount() const { return FUpdateCount; }
  bool Installing() const { return FInstalling; }
  bool UpdateMyOwn() const { return FUpdateMyOwn; }
  bool UpdateAppRestart() const { return FUpdateAppRestart; }
  // First status panel for the current row.
  QString CurrentRowStatusText() const;

  // "Diese Modul erneut installieren": a module row that is up to date (or
  // not part of a run) and that the catalogue offers (build above 0) is
  // flagged again. Its offered build is installed; where that is older than
  // the installed one, only after the question ReplaceByOlderQuestion
  // ("Nein" is the default) was answered with "Ja".
  bool CanReinstallCurrent() const;
  void ReinstallCurrent();

  // The special-edition code (per-user value "edition").
  QString Edition() const;
  void SaveEdition(const QString &ACode);

  // The window may close only while the buttons are enabled.
  bool CanClose() const { return FButtonsEnabled; }
  // Closing: runs "start" (unless restarting itself) and deletes the
  // ".save" copy of the program file.
  void FormDestroy();
  // The program of the switch "start", one pair of enclosing double quotes
  // removed; empty when the switch is missing.
  QString StartProgram() const;
  // How "start" is run.
  struct TStartCommand
  {
    QStringList Command;     // the program first; empty when it must not run
    QStringList Environment; // "NAME=value" items; empty keeps the updater's own
    QString WorkingFolder;   // empty keeps the updater's own
  };
  // The program itself, or, for the root user, through setpriv as the user
  // in APkexecUid, in that user's environment: HOME, USER, LOGNAME, SHELL
  // from the account, a plain PATH, the user's runtime folder, and of
  // ASession ("NAME=value", the updater's environment) only what the
  // desktop session needs (display, X authority, language), never root's
  // folders.
  static TStartCommand StartCommand(const QString &AProgram, uint AEuid, const QByteArray &APkexecUid,
                                    const QStringList &ASession = {});

  // Lock folders locked besides the own one while a run installs: every
  // user's when run as root (below UserRuntimeRoot).
  QStringList OtherLockFolders() const;

  // What the controller tells the user when it cannot start a program.
  static QString StartSkippedText();
  // Why a module was refused for its signature (ATitle as the list shows it).
  static QString NotSignedText(const QString &ATitle);
  static QString OtherModuleText(const QString &ATitle);
  static QString OtherBuildText(const QString &ATitle, int ASigned, int AOffered);
  // Why an older build than the installed one was not installed.
  static QString OlderBuildText(const QString &ATitle, int AOffered, int AInstalled);
  // Asked before an older build is flagged to replace the installed one.
  static QString ReplaceByOlderQuestion(const QString &ATitle, int AOffered, int AInstalled);
  // Why a download was not installed: what its name named was no longer
  // the file the download wrote.
  static QString ReplacedDownloadText(const QString &ATitle);
  // Why nothing is installed into AFolder.
  static QString NoWriteAccessText(const QString &AFolder);

Q_SIGNALS:
  void StatusChanged();
  void ButtonsChanged();
  // qUpdates was refilled: collapse all, expand top-level categories,
  // focus the first row.
  void ListFilled();
  // An installation starts (expand all, disable the tree) or ends.
  void InstallStarted();
  void InstallFinished();
  void CloseRequested();

private:
  void SetStatus(const QString &ACaption);
  void SetOkIcon(bool AVisible);
  bool HasSwitch(const QString &AName) const;
  QString SwitchValue(const QString &AName) const;
  void WalkProducts(const TXMLNode &ANode, int AParent, const QHash<QString, TXMLNode> &ADetails);
  void AddProduct(const TXMLNode &AProduct, int AParent, const QHash<QString, TXMLNode> &ADetails);
  int AppendRow(int AParent, int ATyp, const QString &ATitle, int AAktion);
  void RemoveEmptyCategories();
  // Takes the running locks of every module to install; false with the
  // titles of those that run. As root, other users' locks are taken where
  // they can be (so their programs wait), and the processes are asked again
  // once they are held.
  bool HoldModuleLocks(bool AOwnOnly, QString &ARunning);
  bool SelfUpdate();
  int UnzipArchive(const std::function<bool(TMiniZip &AZip)> &AOpen);

  TUpdaterEnvironment FEnv;
  TMemTable FUpdates;
  std::unique_ptr<TbfwXMLDoc> FProducts;
  std::unique_ptr<TTraloInstallationXML> FInstallationXML;
  std::unique_ptr<THTTPConnection> FConnection;
  std::vector<std::unique_ptr<TInstanceLock>> FModuleLocks;
  bool FUpdateAppRestart = false;
  bool FUpdateMyOwn = false;
  bool FButtonsEnabled = true;
  bool FInstalling = false;
  bool FOkIcon = true;
  int FUpdateCount = 0;
  int FErrorCount = 0;
  QString FStatusCaption;
  // While a module is installed: the check of its unpacked files, and the
  // reason of a refusal that its row shows.
  std::function<bool(const QString &AStaged)> FStagedCheck;
  QString FRowReason;
  // Modules the user chose to install again (upper-case ids), with the
  // build offered and the build installed when they chose; reset with the
  // list.
  struct TReinstall
  {
    int Build = 0;
    int Installed = 0;
  };
  QHash<QString, TReinstall> FReinstall;
};
