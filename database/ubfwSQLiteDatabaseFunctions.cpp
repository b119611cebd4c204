#include "database/ubfwSQLiteDatabaseFunctions.h"

#include "database/uCalcDatabase.h"
#include "database/ubfwSQLiteBackup.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SQLiteDatabaseFunctions {

namespace {

void Step(const TProgress &AProgress, int APos, int AMax, const QString &AText)
{
  if (AProgress)
    AProgress(APos, AMax, AText);
}

QString Canonical(const QString &AFile)
{
  const QFileInfo I(AFile);
  return I.exists() ? I.canonicalFilePath() : I.absoluteFilePath();
}

QString IntegrityCheck(TSQLiteConnection &ADB)
{
  QStringList Lines;
  try {
    auto Q = ADB.Prepare(QStringLiteral("PRAGMA integrity_check"));
    while (Q->Step())
      Lines << Q->Column(0).toString();
  } catch (const std::exception &E) {
    return QString::fromUtf8(E.what());
  }
  return Lines.join(QLatin1Char('\n'));
}

// The Windows engine's files carry no gzip header.
bool IsGzip(const QString &AFile)
{
  QFile F(AFile);
  if (!F.open(QIODevice::ReadOnly))
    return false;
  const QByteArray Head = F.read(2);
  return Head.size() == 2 && uchar(Head[0]) == 0x1f && uchar(Head[1]) == 0x8b;
}

// Whether this process may write AFile itself. Renaming over the file needs
// only the folder, so the file's own protection must be asked for.
bool MayWrite(const QString &AFile)
{
  return ::faccessat(AT_FDCWD, QFile::encodeName(AFile).constData(), W_OK, AT_EACCESS) == 0;
}

// Gives ASource the permission bits of the file ATarget describes and its
// group, where the user may set it (an owner only to a group of its own:
// EPERM is no failure). Through a descriptor, so a name swapped meanwhile
// in a shared folder cannot redirect it.
bool TakeOverAccess(const QString &ASource, const struct stat &ATarget, QString &AError)
{
  const int Fd = ::open(QFile::encodeName(ASource).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool Ok = Fd >= 0;
  if (Ok && ::fchown(Fd, uid_t(-1), ATarget.st_gid) != 0 && errno != EPERM)
    Ok = false;
  if (Ok && ::fchmod(Fd, ATarget.st_mode & 0777) != 0)
    Ok = false;
  if (!Ok)
    AError = QString::fromLocal8Bit(std::strerror(errno));
  if (Fd >= 0)
    ::close(Fd);
  return Ok;
}

// Puts the checked file ASource in place of ADB's database by renaming it
// over the file, then opens ADB on it again. The module's lock on the side
// file is not touched, so no other program gets in between. False with
// AError; ADB is then open on the database as it was.
bool ReplaceDatabase(TSQLiteConnection &ADB, const QString &ASource, QString &AError)
{
  const QString File = ADB.FileName();
  if (ADB.InTransaction()) {
    AError = QStringLiteral("Die Datenbank wird gerade verwendet.");
    return false;
  }
  struct stat Target{};
  if (::stat(QFile::encodeName(File).constData(), &Target) != 0) {
    AError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  if (!MayWrite(File)) {
    AError = ReadOnlyDatabaseText();
    return false;
  }
  // Other users of a shared file keep their access.
  if (!TakeOverAccess(ASource, Target, AError))
    return false;
  ADB.Close();
  if (::rename(QFile::encodeName(ASource).constData(), QFile::encodeName(File).constData()) != 0) {
    AError = QString::fromLocal8Bit(std::strerror(errno));
    ADB.Open(File);
    return false;
  }
  // The new directory entry reaches the disk as well.
  const int Dir = ::open(QFile::encodeName(QFileInfo(File).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
  if (Dir >= 0) {
    ::fsync(Dir);
    ::close(Dir);
  }
  if (!ADB.Open(File)) {
    AError = ADB.LastErrorMsg();
    return false;
  }
  return true;
}

} // namespace

QString InvalidFileNameText() { return QStringLiteral("Bitte geben Sie einen gültigen Dateinamen an."); }

QString WindowsBackupText()
{
  return QStringLiteral("Die Sicherung wurde mit der Windows-Version erstellt und kann hier nicht gelesen werden.");
}

QString ReadOnlyDatabaseText() { return QStringLiteral("Die Datenbank ist schreibgeschützt."); }

QString RestoreBackupHintText() { return QStringLiteral("Bitte stellen Sie eine Sicherung wieder her."); }

QString ReorganiseStep1Text() { return QStringLiteral("Datenbank reorganisieren. Schritt 1: Reparieren..."); }

QString ReorganiseStep2Text() { return QStringLiteral("Datenbank reorganisieren. Schritt 2: Komprimieren..."); }

bool OpenExclusive(TbfwSQLiteDataModule &AData, const QString &AConnectionString, QString &AMessage)
{
  TbfwDBConnectionString C;
  C.LoadFromString(AConnectionString);
  C.SetParams(QStringLiteral("exklusive"), QStringLiteral("1"));
  // No automatic upgrade here: an older file is refused with its version.
  C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("0"));
  AData.SetDatabaseStructure(dsTraloCalculation);
  bool Ok = false;
  try {
    Ok = AData.Connect(C.SaveToString(true));
  } catch (const std::exception &E) {
    AData.SetLastError(TbfwDataModule::errEngine, QString::fromUtf8(E.what()));
  }
  if (!Ok)
    AMessage = QStringLiteral("Die Datenbank kann nicht für Datenbankfunktionen geöffnet werden. ") + AData.LastErrorMsg();
  return Ok;
}

QString ProposedBackupFile(const QString &ADatabaseFile) { return ADatabaseFile + QLatin1Char('x'); }

bool CanBackupTo(TbfwSQLiteDataModule &AData, const QString &AFile)
{
  return !AFile.trimmed().isEmpty() && QFileInfo(QFileInfo(AFile).absolutePath()).isDir() &&
         !QFileInfo(AFile).isDir() && !IsDatabaseFile(AData, AFile);
}

bool CanRestoreFrom(TbfwSQLiteDataModule &AData, const QString &AFile)
{
  return QFileInfo(AFile).isFile() && !IsDatabaseFile(AData, AFile);
}

QString ResultText(TFunction AFunction, bool ASuccess)
{
  static const char *const Done[] = {"gesichert", "wiederhergestellt", "reorganisiert"};
  const QString Word = QString::fromUtf8(Done[AFunction]);
  return ASuccess ? QStringLiteral("Die Datenbank wurde erfolgreich %1.").arg(Word)
                  : QStringLiteral("Die Datenbank konnte nicht %1 werden.").arg(Word);
}

bool IsDatabaseFile(TbfwSQLiteDataModule &AData, const QString &AFile)
{
  return !AFile.isEmpty() && Canonical(AFile) == Canonical(AData.DB().FileName());
}

bool Backup(TbfwSQLiteDataModule &AData, const QString &ABackupFile, QString &AError, const TProgress &AProgress)
{
  if (!CanBackupTo(AData, ABackupFile)) {
    AError = InvalidFileNameText();
    return false;
  }
  // Pages copied, then the compressed size written.
  return SQLiteBackupToGzip(AData.DB(), ABackupFile, AError, 9, [&](int APages, int AAll, qint64 ABytes) {
    Step(AProgress, APages, AAll,
         ABytes > 0 ? QStringLiteral("%1 KB geschrieben").arg(ABytes / 1024) : QStringLiteral("Sicherung läuft..."));
  });
}

bool Restore(TbfwSQLiteDataModule &AData, const QString &ABackupFile, QString &AError, const TProgress &AProgress,
             qint64 AMaxBytes)
{
  if (ABackupFile.trimmed().isEmpty() || IsDatabaseFile(AData, ABackupFile)) {
    AError = InvalidFileNameText();
    return false;
  }
  if (!QFileInfo(ABackupFile).isFile()) {
    AError = QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(ABackupFile);
    return false;
  }
  if (!IsGzip(ABackupFile)) {
    AError = WindowsBackupText();
    return false;
  }
  // Refused before anything is unpacked; checked again before the rename.
  if (!MayWrite(AData.DB().FileName())) {
    AError = ReadOnlyDatabaseText();
    return false;
  }
  // Datasets of the module would keep reading the file that is replaced.
  if (AData.OpenDatasets() > 0) {
    AError = QStringLiteral("Die Datenbank wird gerade verwendet.");
    return false;
  }
  Step(AProgress, 0, 3, QString());
  // A free name beside the database, so the unpacked copy shares its disk.
  QString Target;
  {
    QTemporaryFile Name(TbfwSQLiteDataModule::RestoreFileTemplate(AData.DB().FileName()));
    if (!Name.open()) {
      AError = Name.errorString();
      return false;
    }
    Target = Name.fileName();
  }
  struct TRemove
  {
    QString File;
    ~TRemove() { QFile::remove(File); }
  } Cleanup{Target};
  if (!SQLiteRestoreFromGzip(ABackupFile, Target, AError, AMaxBytes))
    return false;
  Step(AProgress, 1, 3, QString());
  {
    TSQLiteConnection Check;
    if (!Check.Open(Target, sofReadOnly)) {
      AError = QStringLiteral("Die Sicherung enthält keine gültige Datenbank.");
      return false;
    }
    const int Version = TCalcDatabase::DatabaseVersion(Check);
    Check.Close();
    if (Version < 0) {
      AError = QStringLiteral("Die Sicherung enthält keine Kalkulationsdatenbank.");
      return false;
    }
    if (Version > AData.GetProgramDatabaseVersion()) {
      AError = QStringLiteral("DB: %1 - App:%2").arg(Version).arg(AData.GetProgramDatabaseVersion());
      return false;
    }
  }
  Step(AProgress, 2, 3, QString());
  if (!ReplaceDatabase(AData.DB(), Target, AError))
    return false;
  Step(AProgress, 3, 3, QString());
  return true;
}

bool Reorganise(TbfwSQLiteDataModule &AData, QString &AError, const TProgress &AProgress)
{
  TSQLiteConnection &DB = AData.DB();
  Step(AProgress, 0, 2, ReorganiseStep1Text());
  // The first check reads every page before the indexes are rebuilt; its
  // findings count only if REINDEX cannot mend them.
  IntegrityCheck(DB);
  if (!DB.Execute(QStringLiteral("REINDEX"))) {
    AError = DB.LastErrorMsg();
    return false;
  }
  const QString After = IntegrityCheck(DB);
  if (After != QLatin1String("ok")) {
    AError = After + QLatin1Char('\n') + RestoreBackupHintText();
    return false;
  }
  Step(AProgress, 1, 2, ReorganiseStep2Text());
  if (!DB.Execute(QStringLiteral("VACUUM"))) {
    AError = DB.LastErrorMsg();
    return false;
  }
  Step(AProgress, 2, 2, ReorganiseStep2Text());
  return true;
}

} // namespace SQLiteDatabaseFunctions
