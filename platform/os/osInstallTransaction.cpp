/*
 * Replaces a set of files in a target folder as one step that can be undone. Begin makes a locked
 * staging folder inside the target with new and old subfolders; after the staged tree is placed
 * under new, Commit checks it, records each file and created folder in a journal, renames each old
 * file into old and each new one into place, and then marks the journal committed. A failure
 * during the swap renames everything back, and the destructor rolls back an uncommitted swap and
 * deletes the staging folder unless a rollback failed. RecoverInterruptedInstalls later finds
 * staging folders left behind, rolls back those whose journal still says swapping and removes
 * them.
 */
#include "platform/os/osInstallTransaction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Staging folders are named with this prefix, the process id and a random suffix;
// RecoverInterruptedInstalls finds them by the prefix.
const char kPrefix[] = ".tralo-update-";
// First line of every journal; ReadJournal rejects a journal that starts with anything else.
const char kMagic[] = "tralo-install 1";
// A journal lists paths only; even a large module stays far below this.
constexpr qint64 kMaxJournal = 64 << 20;

// One hook for the whole process. Commit calls it before each file's swap with that file's index
// and path, then with the file count once all files are in place, and with count + 1 after the
// commit. A false return before the commit makes Commit roll back.
TInstallTransaction::TSwapHook &Hook()
{
  static TInstallTransaction::TSwapHook hook;
  return hook;
}

QByteArray Native(const QString &APath) { return QFile::encodeName(APath); }

// Uses lstat, so a link is never followed and a dangling link still counts as existing.
bool Exists(const QString &APath)
{
  struct stat st;
  return ::lstat(Native(APath).constData(), &st) == 0;
}

// "/a/b" gives "/a" and "/a" gives "/"; a path without a slash also gives "/".
QString ParentOf(const QString &APath)
{
  const qsizetype slash = APath.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : APath.left(slash);
}

// Makes renames and removals within the folder durable; errors are not reported.
void SyncFolder(const QString &AFolder)
{
  const int fd = ::open(Native(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A path the journal may name: relative, below its folder, no "." or "..".
bool SafeRelative(const QString &APath)
{
  if (APath.isEmpty() || APath.startsWith(QLatin1Char('/')) || APath.contains(QChar(0)))
    return false;
  for (const QString &part : APath.split(QLatin1Char('/')))
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
      return false;
  return true;
}

// Percent-encodes everything except "/", so a newline in a name cannot break the line-based
// journal.
QByteArray Encode(const QString &APath) { return QUrl::toPercentEncoding(APath, "/"); }

// Folders and Files are in swap order; HadOld[i] tells whether Files[i] replaced an existing file.
struct TJournal
{
  QByteArray State;
  QStringList Folders;
  QStringList Files;
  QList<bool> HadOld;
};

bool ReadJournal(const QString &AFile, TJournal &AJournal)
{
  // Another user's journal may be anything: never a link, never a pipe
  // that would hang the start.
  const int fd = ::open(Native(AFile).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  QFile file;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournal ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  const QList<QByteArray> lines = file.read(kMaxJournal + 1).split('\n');
  // A journal needs the magic line, a state line and at least one further line.
  if (lines.size() < 3 || lines[0] != kMagic || !lines[1].startsWith("state "))
    return false;
  AJournal.State = lines[1].mid(6);
  bool ended = false;
  // Lines after "end" are ignored; an unknown line or an unsafe path rejects the whole journal.
  for (int i = 2; i < lines.size() && !ended; ++i) {
    const QByteArray &line = lines[i];
    if (line == "end") {
      ended = true;
    } else if (line.startsWith("dir ")) {
      const QString path = QUrl::fromPercentEncoding(line.mid(4));
      if (!SafeRelative(path))
        return false;
      AJournal.Folders << path;
    } else if (line.startsWith("file 0 ") || line.startsWith("file 1 ")) {
      const QString path = QUrl::fromPercentEncoding(line.mid(7));
      if (!SafeRelative(path))
        return false;
      AJournal.Files << path;
      // Character 5 is the 0 or 1 after "file ".
      AJournal.HadOld << (line[5] == '1');
    } else {
      return false;
    }
  }
  // Only a complete journal counts: without "end" it was cut short, and only the two states
  // WriteJournal writes are accepted.
  return ended && (AJournal.State == "swapping" || AJournal.State == "committed");
}

// Puts back what a swap replaced, the last file first: a backup that exists
// goes back to its place; a file that had no old one is removed once its
// new copy has left the staging folder (it was moved in). Folders the swap
// made go when they are empty. False when something could not be put back.
bool RollBack(const QString &ATarget, const QString &AStaging, const QStringList &AFolders, const QStringList &AFiles,
              const QList<bool> &AHadOld)
{
  bool ok = true;
  QSet<QString> touched;
  for (qsizetype i = AFiles.size() - 1; i >= 0; --i) {
    const QString target = ATarget + QLatin1Char('/') + AFiles[i];
    if (AHadOld[i]) {
      const QString backup = AStaging + QStringLiteral("/old/") + AFiles[i];
      // Without a backup, this file's old copy was never moved out and still sits in its place.
      if (!Exists(backup))
        continue;
      if (::rename(Native(backup).constData(), Native(target).constData()) != 0)
        ok = false;
    } else {
      // A new copy still in staging was never moved in, so the target is left alone; a target that
      // is already gone is skipped as well.
      if (Exists(AStaging + QStringLiteral("/new/") + AFiles[i]) || !Exists(target))
        continue;
      if (::unlink(Native(target).constData()) != 0)
        ok = false;
    }
    touched.insert(ParentOf(target));
  }
  for (qsizetype i = AFolders.size() - 1; i >= 0; --i) {
    const QString folder = ATarget + QLatin1Char('/') + AFolders[i];
    // rmdir succeeds only on empty folders, so a folder that gained other content stays. Walking
    // backwards removes children before their parents, because folders were listed parents first.
    if (::rmdir(Native(folder).constData()) == 0)
      touched.insert(ParentOf(folder));
  }
  for (const QString &folder : touched)
    SyncFolder(folder);
  return ok;
}

} // namespace

TInstallTransaction::TInstallTransaction(const QString &ATargetFolder) : FTarget(ATargetFolder)
{
  // Trailing slashes are removed so that joined paths have exactly one; "/" stays as it is.
  while (FTarget.size() > 1 && FTarget.endsWith(QLatin1Char('/')))
    FTarget.chop(1);
}

TInstallTransaction::~TInstallTransaction()
{
  if (FStaging.isEmpty())
    return;
  // A swap that began but never committed is undone. If that fails, the staging folder with its
  // backups and journal is kept, so RecoverInterruptedInstalls can still find it.
  if (!FCommitted && !FKeepStaging && !FEntries.empty())
    FKeepStaging = !RollBackSwap();
  if (!FKeepStaging)
    QDir(FStaging).removeRecursively();
  FLock.Release();
}

// Clears FEntries first, so a later call from the destructor after a failed Commit finds nothing
// left to undo.
bool TInstallTransaction::RollBackSwap()
{
  QStringList files;
  QList<bool> hadOld;
  for (const TEntry &e : FEntries) {
    files << e.Path;
    hadOld << e.HadOld;
  }
  FEntries.clear();
  return RollBack(FTarget, FStaging, FCreatedFolders, files, hadOld);
}

void TInstallTransaction::SetSwapHook(TSwapHook AHook) { Hook() = std::move(AHook); }

QString TInstallTransaction::NewFolder() const
{
  return FStaging.isEmpty() ? QString() : FStaging + QStringLiteral("/new");
}

// Climbs to the nearest existing ancestor, since that folder is where a missing folder would be
// made. Returns that ancestor when it lacks write or search access, and otherwise returns empty.
QString TInstallTransaction::UnwritableFolder(const QString &AFolder)
{
  QString folder = AFolder;
  while (!Exists(folder) && folder != QLatin1String("/") && !folder.isEmpty())
    folder = ParentOf(folder);
  return ::access(Native(folder).constData(), W_OK | X_OK) == 0 ? QString() : folder;
}

bool TInstallTransaction::Fail(TInstallFailure AFailure, const QString &APath)
{
  FFailure = AFailure;
  FFailedPath = APath;
  return false;
}

bool TInstallTransaction::Begin()
{
  // A second call after a successful Begin does nothing.
  if (!FStaging.isEmpty())
    return true;
  const QString blocked = UnwritableFolder(FTarget);
  if (!blocked.isEmpty())
    return Fail(ifNoWriteAccess, blocked);
  // mkdtemp creates the folder with mode 0700 and fills in the X's in place, so the buffer holds
  // the path afterwards.
  QByteArray templ = Native(FTarget + QLatin1Char('/') + QLatin1String(kPrefix) + QString::number(::getpid()) +
                            QStringLiteral("-XXXXXX"));
  if (!::mkdtemp(templ.data()))
    return Fail(ifStaging, FTarget);
  FStaging = QFile::decodeName(templ);
  // Everyone may see the journal's state; only the owner writes here.
  ::chmod(templ.constData(), 0755);
  // On failure FStaging is already set, so the destructor still removes the partial folder. The
  // lock tells RecoverInterruptedInstalls in other processes that this install is still running.
  if (::mkdir(Native(NewFolder()).constData(), 0700) != 0 ||
      ::mkdir(Native(FStaging + QStringLiteral("/old")).constData(), 0700) != 0 ||
      !FLock.LockFolder(FStaging, LOCK_EX | LOCK_NB))
    return Fail(ifStaging, FStaging);
  return true;
}

// Rejects links and anything that is neither a file nor a folder, then checks every destination
// before anything in the target changes. Fills FCreatedFolders and FEntries, which the swap, the
// journal and rollback use.
bool TInstallTransaction::Prepare()
{
  QStringList folders, files;
  const QString fresh = NewFolder();
  QDirIterator it(fresh, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    const QString rel = QDir(fresh).relativeFilePath(info.filePath());
    if (info.isSymLink() || !SafeRelative(rel))
      return Fail(ifEntry, rel);
    if (info.isDir())
      folders << rel;
    else if (info.isFile())
      files << rel;
    else
      return Fail(ifEntry, rel);
  }
  // Parents before their children.
  folders.sort();
  // The sorted file order is the swap order recorded in the journal and reversed on rollback.
  files.sort();

  struct stat staging;
  if (::stat(Native(FStaging).constData(), &staging) != 0)
    return Fail(ifStaging, FStaging);
  // Every folder that receives something: it exists as a folder (or is
  // made in one that does), may be written, and lies on the staging
  // folder's file system, so each move is a rename that cannot half happen.
  QSet<QString> receiving;
  for (const QString &rel : folders) {
    const QString target = FTarget + QLatin1Char('/') + rel;
    const QFileInfo info(target);
    if (info.exists() && !info.isDir())
      return Fail(ifConflict, target);
    // Only missing folders are recorded, and rollback removes only these; their parent is the
    // folder that receives them.
    if (!info.exists()) {
      FCreatedFolders << rel;
      receiving.insert(ParentOf(target));
    }
  }
  for (const QString &rel : files) {
    const QString target = FTarget + QLatin1Char('/') + rel;
    const QFileInfo info(target);
    // A link to a folder passes, because the rename replaces the link itself.
    if (info.isDir() && !info.isSymLink())
      return Fail(ifConflict, target);
    receiving.insert(ParentOf(target));
  }
  QStringList receivers(receiving.begin(), receiving.end());
  receivers.sort();
  for (const QString &folder : receivers) {
    // A folder still to be made: its existing parent decides.
    const QString created = FTarget + QLatin1Char('/');
    if (folder.startsWith(created) && FCreatedFolders.contains(folder.mid(created.size())))
      continue;
    const QString blocked = UnwritableFolder(folder);
    if (!blocked.isEmpty())
      return Fail(ifNoWriteAccess, blocked);
    struct stat st;
    // rename fails across file systems, so every receiving folder must share the staging folder's
    // device.
    if (::stat(Native(folder).constData(), &st) != 0 || st.st_dev != staging.st_dev)
      return Fail(ifOtherFileSystem, folder);
  }

  // Only the staging folder changes from here: backup folders, and the new
  // files take the modes of those they replace.
  for (const QString &rel : files) {
    const QString target = FTarget + QLatin1Char('/') + rel;
    struct stat old;
    // Uses lstat, so an existing link counts as an old file and is itself moved into old.
    TEntry entry{rel, ::lstat(Native(target).constData(), &old) == 0};
    if (entry.HadOld) {
      // Copies the permission bits only; when the old entry is not a regular file, the new file
      // keeps its staged mode.
      if (S_ISREG(old.st_mode))
        ::chmod(Native(NewFolder() + QLatin1Char('/') + rel).constData(), old.st_mode & 07777);
      // Backup parent folders are made now so that the swap needs only renames; top-level files
      // need none beyond old.
      if (rel.contains(QLatin1Char('/')) && !QDir().mkpath(FStaging + QStringLiteral("/old/") + ParentOf(rel)))
        return Fail(ifStaging, FStaging);
    }
    FEntries.push_back(entry);
  }
  return true;
}

bool TInstallTransaction::WriteJournal(const char *AState) const
{
  // Magic line, state line, one "dir" line per created folder, one "file 0" or "file 1" line per
  // entry, then the "end" line that ReadJournal requires.
  QByteArray text = QByteArray(kMagic) + "\nstate " + AState + '\n';
  for (const QString &rel : FCreatedFolders)
    text += "dir " + Encode(rel) + '\n';
  for (const TEntry &e : FEntries)
    text += QByteArray(e.HadOld ? "file 1 " : "file 0 ") + Encode(e.Path) + '\n';
  text += "end\n";
  const QByteArray temp = Native(FStaging + QStringLiteral("/journal.tmp"));
  // Written to journal.tmp and renamed over journal, so a reader finds the previous journal or the
  // new one and never a partial one; O_NOFOLLOW refuses to write through a link at that name.
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  ::fchmod(fd, 0644);
  qsizetype done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
    // Retries interrupted writes and continues after short ones; a zero or failed write stops with
    // done short, and that fails below.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += n;
  }
  // On disk before anything relies on it.
  const bool ok = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temp.constData(), Native(FStaging + QStringLiteral("/journal")).constData()) != 0)
    return false;
  // Makes the rename itself durable.
  SyncFolder(FStaging);
  return true;
}

bool TInstallTransaction::Commit()
{
  // One Commit per Begin: a call without Begin, or a repeated call, fails.
  if (FStaging.isEmpty() || FCommitted || !FEntries.empty())
    return Fail(ifStaging, FStaging);
  if (!Prepare()) {
    // Prepare may have filled these partly; clearing them stops the destructor from rolling back a
    // swap that never started.
    FEntries.clear();
    FCreatedFolders.clear();
    return false;
  }

  // The new files' data reaches the disk before the journal that names them.
  const int stagingFd = ::open(Native(FStaging).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (stagingFd < 0)
    return Fail(ifStaging, FStaging);
  ::syncfs(stagingFd);
  ::close(stagingFd);
  if (!WriteJournal("swapping")) {
    FEntries.clear();
    FCreatedFolders.clear();
    return Fail(ifStaging, FStaging);
  }

  // Undoes the swap so far; when the rollback itself fails, the staging folder and its journal are
  // kept instead of deleted.
  const auto RolledBack = [this](const QString &APath) {
    const bool back = RollBackSwap();
    FKeepStaging = !back;
    return Fail(back ? ifSwap : ifRollBack, APath);
  };
  // Folders are made parents first, before any file moves into them.
  for (const QString &rel : FCreatedFolders)
    if (::mkdir(Native(FTarget + QLatin1Char('/') + rel).constData(), 0755) != 0)
      return RolledBack(FTarget + QLatin1Char('/') + rel);
  QSet<QString> parents;
  const int count = int(FEntries.size());
  for (int i = 0; i < count; ++i) {
    const TEntry &e = FEntries[size_t(i)];
    const QString target = FTarget + QLatin1Char('/') + e.Path;
    // A false return from the hook stops the swap before file i is touched.
    if (Hook() && !Hook()(i, e.Path))
      return RolledBack(target);
    // The old file moves into old before the new one takes its place, so rollback finds the old
    // copy either in old or still in its place.
    if (e.HadOld &&
        ::rename(Native(target).constData(), Native(FStaging + QStringLiteral("/old/") + e.Path).constData()) != 0)
      return RolledBack(target);
    if (::rename(Native(NewFolder() + QLatin1Char('/') + e.Path).constData(), Native(target).constData()) != 0)
      return RolledBack(target);
    parents.insert(ParentOf(target));
  }
  for (const QString &folder : parents)
    SyncFolder(folder);
  // The target folders are made durable first, then the journal is marked committed; from then on,
  // recovery deletes the staging folder instead of rolling back.
  if ((Hook() && !Hook()(count, QString())) || !WriteJournal("committed"))
    return RolledBack(FTarget);
  FCommitted = true;
  // This last hook call comes after the commit and cannot undo it.
  if (Hook())
    Hook()(count + 1, QString());
  return true;
}

// Finished counts the staging folders removed; Interrupted lists those that may still hold a
// half-done install.
TInstallRecovery RecoverInterruptedInstalls(const QString &AFolder)
{
  TInstallRecovery result;
  const QByteArray folder = Native(AFolder);
  DIR *dir = ::opendir(folder.constData());
  if (!dir)
    return result;
  QStringList names;
  while (const dirent *d = ::readdir(dir)) {
    const QByteArray name(d->d_name);
    if (name.startsWith(kPrefix))
      names << QFile::decodeName(name);
  }
  ::closedir(dir);
  names.sort();
  for (const QString &name : names) {
    const QString staging = AFolder + QLatin1Char('/') + name;
    struct stat st;
    // Skips links and plain files whose names share the prefix.
    if (::lstat(Native(staging).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
      continue;
    const QString journalFile = staging + QStringLiteral("/journal");
    // Another user's install (root's, in a package's folder) is never
    // touched: its journal only tells whether it stopped midway. Without
    // a journal nothing was swapped; one that cannot be read (a folder
    // only its owner may enter) may hide anything.
    if (st.st_uid != ::geteuid()) {
      struct stat js;
      TJournal journal;
      // Only a journal known to be absent proves that nothing was swapped; any other lstat error
      // leads to a failed read below and a report.
      if (::lstat(Native(journalFile).constData(), &js) != 0 && errno == ENOENT)
        continue;
      if (!ReadJournal(journalFile, journal) || journal.State != "committed")
        result.Interrupted << staging;
      continue;
    }
    TFileLock lock;
    // A running install holds it.
    if (!lock.LockFolder(staging, LOCK_EX | LOCK_NB))
      continue;
    // Without a journal Commit stopped before the swap, so the folder is only deleted.
    if (Exists(journalFile)) {
      TJournal journal;
      // An unreadable journal or a failed rollback leaves the folder in place and reports it; a
      // committed journal needs no rollback.
      if (!ReadJournal(journalFile, journal) ||
          (journal.State == "swapping" &&
           !RollBack(AFolder, staging, journal.Folders, journal.Files, journal.HadOld))) {
        result.Interrupted << staging;
        continue;
      }
    }
    // The staging lock is still held while the folder is removed.
    if (QDir(staging).removeRecursively())
      ++result.Finished;
  }
  return result;
}
