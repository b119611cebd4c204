#pragma once
// TInstallTransaction: replaces a set of files in a program folder as one
// step, so the folder holds the old build or the new one, never a mix.
//
//   TInstallTransaction Install(ProgramFolder);
//   if (!Install.Begin()) ...              // staging folder inside the program folder
//   ... unpack the new files into Install.NewFolder() ...
//   if (!Install.Commit())                 // all in place, or all as before
//     ... Install.Failure(), Install.FailedPath() ...
//
// Begin makes ".tralo-update-<pid>-XXXXXX" inside the program folder, so it
// lies on the same file system and every move is a rename, and holds it
// locked while the process lives. Commit checks what it can before it
// touches the folder (links or devices among the new files, a folder in the
// way of a file or the other way round, a folder the process may not write,
// a folder on another file system), then writes a journal (the target
// files, whether an old file was there, the folders it creates, the state)
// and syncs it to disk, and only then swaps: old file -> backup in the
// staging folder, new file -> target. Any failure puts every replaced file
// back. A process killed meanwhile leaves its journal behind;
// RecoverInterruptedInstalls, which both programs call early at start-up,
// rolls such an install back, or, when it had been committed, only clears
// its staging folder. The staging folder and its journal may be read by
// everyone (the files in it may not), so a user who may not roll back an
// install of root's still learns whether it stopped midway.
#include "platform/os/osFileLock.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum TInstallFailure {
  ifNone,
  ifStaging,          // the staging folder could not be made or read
  ifEntry,            // a new file is a link, a device or the like
  ifConflict,         // a folder stands where a file goes, or a file where a folder goes
  ifNoWriteAccess,    // FailedPath may not be written by this process
  ifOtherFileSystem,  // FailedPath lies on another file system than the program folder
  ifSwap,             // a move failed; everything was put back
  ifRollBack          // a move failed and not everything could be put back; the journal stays for the next start
};

class TInstallTransaction
{
public:
  explicit TInstallTransaction(const QString &ATargetFolder);
  // An install that did not commit is rolled back; the staging folder goes
  // (it stays only when a rollback could not finish, for the next start).
  ~TInstallTransaction();
  TInstallTransaction(const TInstallTransaction &) = delete;
  TInstallTransaction &operator=(const TInstallTransaction &) = delete;

  bool Begin();
  // Where the new files go, with the layout they take below the target.
  QString NewFolder() const;
  QString StagingFolder() const { return FStaging; }

  bool Commit();
  TInstallFailure Failure() const { return FFailure; }
  // The file or folder the failure is about (the folder for ifNoWriteAccess).
  QString FailedPath() const { return FFailedPath; }

  // The folder that keeps this process from writing into AFolder: AFolder
  // itself, or its nearest existing parent when it does not exist yet;
  // empty when it may be written.
  static QString UnwritableFolder(const QString &AFolder);

  // For tests: called before the file with index AIndex (0 .. count-1) is
  // swapped, with AIndex = count once every file is swapped (before the
  // journal says so), and with count+1 once it says so. False fails the
  // install at that point (ignored at count+1).
  using TSwapHook = std::function<bool(int AIndex, const QString &ARelativePath)>;
  static void SetSwapHook(TSwapHook AHook);

private:
  struct TEntry
  {
    QString Path; // relative to the target
    bool HadOld = false;
  };
  bool Fail(TInstallFailure AFailure, const QString &APath);
  bool Prepare();
  // Puts back what the swap replaced; false when not all of it could be.
  bool RollBackSwap();
  bool WriteJournal(const char *AState) const;

  QString FTarget;
  QString FStaging;
  TFileLock FLock;
  QStringList FCreatedFolders;
  std::vector<TEntry> FEntries;
  bool FCommitted = false;
  bool FKeepStaging = false;
  TInstallFailure FFailure = ifNone;
  QString FFailedPath;
};

// What RecoverInterruptedInstalls found in a folder.
struct TInstallRecovery
{
  // Staging folders rolled back or cleared away.
  int Finished = 0;
  // Staging folders of installs that stopped midway and are still there:
  // the folder may hold files of two builds. Those of another user (root's,
  // in a package's program folder), those whose journal cannot be read, and
  // those whose rollback could not finish.
  QStringList Interrupted;
};

// Finishes what killed installs left in AFolder: every staging folder
// ".tralo-update-*" of this user that nobody holds is rolled back from its
// journal (or only removed when the journal says it was committed, or when
// there is none, as nothing was swapped then). Another user's staging
// folder is never touched; its journal only tells whether the install
// stopped midway. A program must not run from a folder whose result has
// Interrupted installs.
TInstallRecovery RecoverInterruptedInstalls(const QString &AFolder);
