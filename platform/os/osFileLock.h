#pragma once
// flock(2) on a file or folder, held by one open file description that is
// closed on exec, so started programs never inherit the lock. Lock files are
// opened without following links and without waiting (a pipe put in their
// place would block an open for good), and used only when they are regular
// files.
#include <QByteArray>
#include <QString>

class TFileLock
{
public:
  TFileLock() = default;
  ~TFileLock();
  TFileLock(const TFileLock &) = delete;
  TFileLock &operator=(const TFileLock &) = delete;

  // Opens APath (creating a lock file with mode 0600 when ACreate) and takes
  // the lock; AOperation is LOCK_SH or LOCK_EX, optionally with LOCK_NB.
  // False when the file cannot be opened or a non-blocking lock is taken.
  bool Lock(const QString &APath, int AOperation, bool ACreate);
  // The same for the file AName in AFolder, for lock folders others may
  // reach (a runtime folder, as root another user's): AFolder must be a
  // real folder, not a link, that neither group nor others may write, and
  // the file a regular file owned by the folder's owner. With ACreate the
  // folder must belong to this process's user, and a missing file is made.
  // False (errno EPERM for a file or folder that fails these checks) when
  // nothing is held.
  bool LockIn(const QString &AFolder, const QString &AName, int AOperation, bool ACreate);
  // Locks a folder itself; used where no extra file should appear.
  bool LockFolder(const QString &AFolder, int AOperation);
  // Changes the held lock (LOCK_SH or LOCK_EX, optionally with LOCK_NB) on
  // the same descriptor. As flock(2) says, the change is not atomic; on
  // failure the lock is gone.
  bool Change(int AOperation);
  void Release();
  bool IsLocked() const { return FFd >= 0; }
  // Replaces what the held file holds: a note for others that find it
  // locked. False when nothing is held or the file was opened read-only.
  bool SetContent(const QByteArray &AData);
  // The first AMax bytes of a lock file, read without taking its lock;
  // empty when it cannot be read.
  static QByteArray Content(const QString &APath, int AMax = 256);

private:
  bool TakeLock(int AOperation);
  // Keeps AFd when it is a regular file (owned by AOwner unless that is
  // -1), in blocking mode again; closes it otherwise.
  bool Adopt(int AFd, qint64 AOwner);
  int FFd = -1;
};
