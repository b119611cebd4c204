#pragma once
// flock(2) on a file or folder, held by one open file description that is
// closed on exec, so started programs never inherit the lock.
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
  // Locks a folder itself; used where no extra file should appear.
  bool LockFolder(const QString &AFolder, int AOperation);
  void Release();
  bool IsLocked() const { return FFd >= 0; }

private:
  bool TakeLock(int AOperation);
  int FFd = -1;
};
