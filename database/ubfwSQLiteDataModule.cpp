#include "database/ubfwSQLiteDataModule.h"

#include "database/uCalcDatabase.h"
#include "database/ubfwSQLiteBackup.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwProgress.h"
#include "framework/ubfwStrings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <climits>
#include <sqlite3.h>
#include <sys/file.h>

namespace {

QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

// What the lock file holds while an upgrade has it exclusively.
const QByteArray UpgradeMark("upgrade\n");

int &UpgradeLockTimeoutSetting()
{
  static int Milliseconds = 60000;
  return Milliseconds;
}

} // namespace

int TbfwSQLiteDataModule::UpgradeLockTimeout()
{
  return UpgradeLockTimeoutSetting();
}

void TbfwSQLiteDataModule::SetUpgradeLockTimeout(int AMilliseconds)
{
  UpgradeLockTimeoutSetting() = qMax(0, AMilliseconds);
}

bool TbfwSQLiteDataModule::IsDatabaseFile(const QString &AFile)
{
  QFile F(AFile);
  if (!QFileInfo(AFile).isFile() || !F.open(QIODevice::ReadOnly))
    return false;
  if (F.size() == 0)
    return true;
  static const QByteArray Header("SQLite format 3\0", 16);
  return F.read(Header.size()) == Header;
}

QString TbfwSQLiteDataModule::NotADatabaseText(const QString &AFile)
{
  return QStringLiteral("Die Datei \"%1\" ist keine Kalkulationsdatenbank.").arg(AFile);
}

QString TbfwSQLiteDataModule::ServerNotSupportedText()
{
  return QStringLiteral("Datenbankserver-Verbindungen (Anbieter 5) werden von diesem Programm nicht "
                        "unterstützt. Bitte öffnen Sie eine lokale Datenbankdatei.");
}

TbfwSQLiteDataModule::TbfwSQLiteDataModule() = default;

TbfwSQLiteDataModule::~TbfwSQLiteDataModule()
{
  // Queries that outlive the module keep their rows but lose the connection.
  const std::vector<TDataSet *> Live = Datasets();
  for (TDataSet *D : Live) {
    auto *Q = static_cast<TSQLiteQuery *>(D);
    Q->OnDestroy = nullptr;
    Q->Detach();
    RemoveDataset(D);
  }
  CloseConnection();
}

QString TbfwSQLiteDataModule::LockFileName(const QString &ADatabaseFile)
{
  return ADatabaseFile + QStringLiteral(".lock");
}

QString TbfwSQLiteDataModule::RestoreFileTemplate(const QString &ADatabaseFile)
{
  return ADatabaseFile + QStringLiteral(".tralo-restore-XXXXXX");
}

int TbfwSQLiteDataModule::RemoveRestoreLeftovers(const QString &ADatabaseFile)
{
  const QFileInfo Database(ADatabaseFile);
  const QDir Folder = Database.absoluteDir();
  const QRegularExpression Own(QStringLiteral("^%1\\.tralo-restore-[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6})?$")
                                   .arg(QRegularExpression::escape(Database.fileName())));
  int Removed = 0;
  const QStringList Candidates = Folder.entryList({Database.fileName() + QStringLiteral(".tralo-restore-*")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &Name : Candidates) {
    const QFileInfo Info(Folder.filePath(Name));
    if (Own.match(Name).hasMatch() && !Info.isSymLink() && Info.isFile() && QFile::remove(Info.filePath()))
      ++Removed;
  }
  return Removed;
}

QString TbfwSQLiteDataModule::BackupFileName(const QString &ADatabaseFile, const QDate &ADate)
{
  const QFileInfo Info(ADatabaseFile);
  return MakeUniqueFilename(Info.absolutePath() + QLatin1Char('/') + Info.completeBaseName() + QLatin1Char('-') +
                            ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".qldbx"));
}

bool TbfwSQLiteDataModule::FillConnectionParams(const TbfwDBConnectionString &AConnectionString, QString &AFile,
                                                bool &AExclusive, QString &AError)
{
  AExclusive = AConnectionString.Params(QStringLiteral("exklusive")) == QLatin1String("1");
  switch (AConnectionString.Provider()) {
  case cspACRFile:
    AFile = AConnectionString.Filename();
    return true;
  case cspACRMemory:
    throw Exception(QStringLiteral("Fehler: funktioniert nicht richtig..."));
  case cspACRServer:
    AError = ServerNotSupportedText();
    return false;
  default:
    AFile.clear();
    AError = QStringLiteral("Die Verbindungsangaben nennen keine lokale Datenbankdatei.");
    return false;
  }
}

bool TbfwSQLiteDataModule::TakeLock(const QString &AFile, bool AExclusive)
{
  const QString LockFile = LockFileName(AFile);
  const int Operation = (AExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (FLock.Lock(LockFile, Operation, true)) {
    // An upgrade that died left its mark; nobody is upgrading now.
    if (AExclusive)
      FLock.SetContent({});
    return true;
  }
  // A folder we may not write to has no lock file: a normal open goes on
  // without one, an exclusive open cannot be promised.
  if (!QFileInfo::exists(LockFile) && !AExclusive)
    return true;
  return false;
}

void TbfwSQLiteDataModule::CloseConnection()
{
  for (TDataSet *D : Datasets())
    static_cast<TSQLiteQuery *>(D)->ReleaseStatements();
  FReportDB.Close();
  FDB.Close();
  FLock.Release();
  FExclusive = false;
}

bool TbfwSQLiteDataModule::Connect(const QString &AConnectionString)
{
  TbfwDataModule::Connect(AConnectionString);
  SetLastError(errNone, QString());
  TbfwDBConnectionString C;
  C.LoadFromString(AConnectionString);
  QString File, Error;
  bool Exclusive = false;
  const bool Usable = FillConnectionParams(C, File, Exclusive, Error); // provider 4 raises
  SetDatabaseFile(C.Filename());
  CloseConnection();
  if (!Usable) {
    SetLastError(errEngine, Error);
    return false;
  }
  if (!QFileInfo::exists(File)) {
    SetLastError(errEngine, QStringLiteral("Die Datenbankdatei \"%1\" gibt es nicht.").arg(File));
    return false;
  }
  // SQLite would take any short file for an empty database and fill it:
  // another program's file is refused before anything touches it.
  if (!IsDatabaseFile(File)) {
    SetLastError(errEngine, NotADatabaseText(File));
    return false;
  }
  if (!TakeLock(File, Exclusive) && !WaitForUpgrade(File, Exclusive)) {
    SetLastError(errEngine, Exclusive ? QStringLiteral("Die Datenbank \"%1\" kann nicht exklusiv geöffnet werden, "
                                                       "weil sie noch von einem anderen Programm verwendet wird.")
                                            .arg(File)
                                      : QStringLiteral("Die Datenbank \"%1\" wird von einem anderen Programm "
                                                       "exklusiv verwendet.")
                                            .arg(File));
    return false;
  }
  FExclusive = Exclusive;
  // Holding the side lock, in either mode, no restore runs on the file.
  if (FLock.IsLocked())
    RemoveRestoreLeftovers(File);
  if (!FDB.Open(File)) {
    SetLastError(errEngine, FDB.LastErrorMsg());
    CloseConnection();
    return false;
  }
  if (C.Params(QStringLiteral("emptydatabase")) == QLatin1String("1"))
    return true;

  bool Ok = false;
  try {
    if (IsDatabaseEmpty()) {
      if (CreateDatabase() != cdOK) {
        SetLastError(errEngine, QStringLiteral("Die Datenbank kann nicht erstellt werden: ") + LastErrorMsg());
        CloseConnection();
        return false;
      }
      Ok = true; // a new database has the program's version
    } else
      Ok = C.Params(QStringLiteral("noversioncheck")) == QLatin1String("1");
    if (!Ok) {
      switch (CheckVersionLocked(File, C.Params(QStringLiteral("autodbupdate")) == QLatin1String("1"))) {
      case vcOK: Ok = true; break;
      case vcMismatch: SetLastError(errVersion, VersionMismatchText()); break;
      case vcLocked: break; // LastError says why
      }
    }
    if (Ok)
      Ok = CheckSecurity();
    if (Ok)
      AddForeignKeyIndexes();
    // A file we may only read keeps them.
    if (Ok && !FDB.ReadOnly())
      RemoveOrphanedSchemeResults();
  } catch (const std::exception &E) {
    SetLastError(errEngine, ErrorText(E));
    Ok = false;
  }
  if (!Ok)
    CloseConnection();
  return Ok;
}

bool TbfwSQLiteDataModule::WaitForUpgrade(const QString &AFile, bool AExclusive)
{
  // The mark follows the exclusive lock at once; a lock without it after a
  // moment is another program's exclusive open, which is not waited for.
  QElapsedTimer Waited;
  Waited.start();
  return WaitForLock(AFile, AExclusive ? LOCK_EX : LOCK_SH, [&] {
    return Waited.elapsed() > 500 && TFileLock::Content(LockFileName(AFile)) != UpgradeMark;
  });
}

bool TbfwSQLiteDataModule::WaitForLock(const QString &AFile, int AOperation, const std::function<bool()> &AGiveUp)
{
  const QString LockFile = LockFileName(AFile);
  QElapsedTimer Waited;
  Waited.start();
  for (;;) {
    // A held lock is changed in place; one that a failed change lost is
    // taken anew.
    if (FLock.IsLocked() ? FLock.Change(AOperation | LOCK_NB) : FLock.Lock(LockFile, AOperation | LOCK_NB, true))
      return true;
    // Only another holder is worth waiting for, not a folder we may not write.
    if (errno != EWOULDBLOCK || Waited.elapsed() >= UpgradeLockTimeout() || (AGiveUp && AGiveUp()))
      return false;
    QThread::msleep(50);
  }
}

TbfwSQLiteDataModule::TVersionCheck TbfwSQLiteDataModule::CheckVersionLocked(const QString &AFile,
                                                                            bool AAllowUpgrade)
{
  int Version;
  try {
    Version = GetDatabaseVersion();
  } catch (const ESQLError &E) {
    // No version table: not a database of this program.
    SetLastError(errEngine, E.Message());
    return vcMismatch;
  }
  const int Program = GetProgramDatabaseVersion();
  if (!AAllowUpgrade || Version == -1 || Program == -1 || Program <= Version || FExclusive)
    return CheckVersion(AAllowUpgrade) ? vcOK : vcMismatch;

  // No other program may work on the file while it is upgraded. Our own
  // shared lock goes first: two programs that each kept theirs would wait
  // for each other. One that upgrades the file meanwhile keeps its shared
  // lock afterwards, so waiting ends as well once the version is current.
  FLock.Release();
  bool UpgradedMeanwhile = false;
  const bool Exclusive = WaitForLock(AFile, LOCK_EX, [&] {
    UpgradedMeanwhile = GetDatabaseVersion() >= Program;
    return UpgradedMeanwhile;
  });
  if (!Exclusive && !UpgradedMeanwhile) {
    SetLastError(errEngine, QStringLiteral("Die Datenbank \"%1\" kann nicht aktualisiert werden, weil sie noch von "
                                           "einem anderen Programm verwendet wird.")
                                .arg(AFile));
    return vcLocked;
  }
  // Programs that open the file meanwhile wait for the upgrade instead of
  // taking it for an exclusive open.
  if (Exclusive)
    FLock.SetContent(UpgradeMark);
  // The version is read again under the lock: upgraded by another program
  // in the meantime, the file just opens.
  bool Ok = false;
  try {
    Ok = CheckVersion(true);
  } catch (const std::exception &) {
    if (Exclusive)
      FLock.SetContent({});
    throw;
  }
  // Back to the shared lock every normal open holds; the mark goes only
  // then, so that nobody waiting gives up in between.
  const bool Shared = WaitForLock(AFile, LOCK_SH);
  if (Exclusive)
    FLock.SetContent({});
  if (!Shared) {
    SetLastError(errEngine, QStringLiteral("Die Datenbank \"%1\" wird von einem anderen Programm exklusiv verwendet.")
                                .arg(AFile));
    return vcLocked;
  }
  return Ok ? vcOK : vcMismatch;
}

void TbfwSQLiteDataModule::AddForeignKeyIndexes()
{
  // Only speed is at stake: a file we may not write to works on without.
  if (FDB.ReadOnly())
    return;
  QString Error;
  if (TCalcDatabase::AddForeignKeyIndexes(FDB, Error) < 0)
    bfwDebug().Write(dlWarning, QStringLiteral("Fremdschlüssel-Indizes nicht angelegt: ") + Error, QStringLiteral("db"));
}

void TbfwSQLiteDataModule::Disconnect()
{
  TbfwDataModule::Disconnect();
  try {
    CloseConnection();
  } catch (const std::exception &) {
  }
}

bool TbfwSQLiteDataModule::IsDatabaseEmpty()
{
  return FDB.TableNames().isEmpty();
}

std::unique_ptr<TSQLiteQuery> TbfwSQLiteDataModule::CreateSQLiteQuery(const QString &ASQL, const QVariantList &AParams,
                                                                      bool AOpen, const QString &AUniqueTableName)
{
  auto Q = std::make_unique<TSQLiteQuery>(&FDB);
  Q->SetSQL(ASQL);
  Q->Params = AParams;
  if (!AUniqueTableName.isEmpty())
    Q->SetUpdateTableName(AUniqueTableName);
  AddDataset(Q.get());
  Q->OnDestroy = [this](TSQLiteQuery &AQuery) { RemoveDataset(&AQuery); };
  if (AOpen)
    Q->Open();
  return Q;
}

std::unique_ptr<TDataSet> TbfwSQLiteDataModule::CreateQuery(const QString &ASQL, const QVariantList &AParams,
                                                            const QString &AUniqueTableName, bool AOpen)
{
  return CreateSQLiteQuery(ASQL, AParams, AOpen, AUniqueTableName);
}

TSQLiteConnection &TbfwSQLiteDataModule::ReportConnection()
{
  if (FReportDB.Connected())
    return FReportDB;
  if (!FDB.Connected())
    throw ESQLError(QStringLiteral("Die Datenbank ist nicht geöffnet."), SQLITE_MISUSE);
  // Read-only, so nothing of a report's SQL can reach the file; temporary
  // tables and sorting stay in memory, where each query's heap cap holds
  // them, instead of in files that nothing bounds.
  if (!FReportDB.Open(FDB.FileName(), sofReadOnly))
    throw ESQLError(FReportDB.LastErrorMsg(), FReportDB.LastError());
  if (!FReportDB.Execute(QStringLiteral("PRAGMA temp_store = MEMORY"))) {
    const ESQLError E(FReportDB.LastErrorMsg(), FReportDB.LastError());
    FReportDB.Close();
    throw E;
  }
  // One call of instr, replace or a trim with a set of characters would
  // otherwise run as long as its texts' lengths multiplied, past the
  // deadline and the cancel.
  if (!FReportDB.RegisterBoundedFunctions()) {
    const ESQLError E(FReportDB.EngineMessage(SQLITE_ERROR), SQLITE_ERROR);
    FReportDB.Close();
    throw E;
  }
  return FReportDB;
}

std::unique_ptr<TDataSet> TbfwSQLiteDataModule::CreateReadOnlyQuery(const QString &ASQL)
{
  const TReportQueryLimits Limits = TReportQueryLimits::Read();
  TSQLiteConnection &DB = ReportConnection();
  DB.SetMaxValueLength(Limits.ValueLengthLimit());
  auto Q = std::make_unique<TSQLiteQuery>(&DB);
  Q->SetSQL(ASQL);
  Q->SetReadOnlySQL(true);
  Q->SetReadLimits(Limits.MaxRows, Limits.MaxTextBytes, TReportQueryLimits::MaxValues, Limits.MaxMemoryBytes);
  AddDataset(Q.get());
  Q->OnDestroy = [this](TSQLiteQuery &AQuery) { RemoveDataset(&AQuery); };
  try {
    RunReportQuery(
        Limits,
        [&](const TReportQueryStop &AStop) {
          // The engine, and our functions within one long call, ask whether
          // to go on; the engine may take only so much more memory while the
          // query runs, less as the rows it hands over fill the same cap.
          DB.SetProgressHandler(AStop);
          TSQLiteHeapLimit Heap(Limits.MaxMemoryBytes);
          Q->OnReadMemory = [&Heap, &Limits](qint64 AHeld) { Heap.SetHeadroom(Limits.MaxMemoryBytes - AHeld); };
          const auto Done = [&] {
            Q->OnReadMemory = nullptr;
            DB.SetProgressHandler({});
          };
          try {
            Q->Open();
          } catch (...) {
            Done();
            throw;
          }
          Done();
        },
        // The cancel reaches a running statement at its next step.
        [&DB] { DB.Interrupt(); });
  } catch (const ESQLReadLimit &E) {
    throw EReportQueryStopped(E.IsMemory() ? ReportMemoryText(Limits) : E.Message(), false);
  } catch (const ESQLError &E) {
    switch (E.Code() & 0xFF) {
    case SQLITE_AUTH: throw EQueryNotAllowed(E.Message());
    case SQLITE_NOMEM: throw EReportQueryStopped(ReportMemoryText(Limits), false);
    case SQLITE_TOOBIG: throw EReportQueryStopped(ReportValueText(Limits), false);
    default: throw;
    }
  }
  return Q;
}

bool TbfwSQLiteDataModule::RunCommand(const QString &ASQL)
{
  if (FDB.Execute(ASQL))
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

bool TbfwSQLiteDataModule::RunCommand(const QString &ASQL, const QVariantList &AParams)
{
  if (FDB.Execute(ASQL, AParams))
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

bool TbfwSQLiteDataModule::TransBegin()
{
  if (FDB.TransBegin())
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

bool TbfwSQLiteDataModule::TransCommit()
{
  if (FDB.TransCommit())
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

bool TbfwSQLiteDataModule::TransRollback()
{
  if (FDB.TransRollback())
    return true;
  SetLastError(errEngine, FDB.LastErrorMsg());
  return false;
}

bool TbfwSQLiteDataModule::BeforeUpgrade()
{
  FAutoBackupFile.clear();
  if (FDB.FileName().isEmpty())
    return true;
  const QString Target = BackupFileName(FDB.FileName(), QDate::currentDate());
  QString Error;
  if (!SQLiteBackupToGzip(FDB, Target, Error, 9)) {
    SetLastError(errEngine, Error);
    return false;
  }
  FAutoBackupFile = Target;
  return true;
}

int TbfwSQLiteDataModule::DoCreateDatabase(TbfwProgressDialog &ADialog, TsqlxFile &ASchema)
{
  // Tables and initial rows in one transaction: a failure leaves the file
  // empty, and the next Connect tries again.
  QString Error;
  const int Result = TCalcDatabase::Create(FDB, ASchema, Error, [&ADialog] {
    ADialog.Progress().Update(80, QStringLiteral("Daten importieren"));
  });
  if (Result == TCalcDatabase::crOK)
    return cdOK;
  SetLastError(errEngine, Error);
  return Result == TCalcDatabase::crNoSchema ? cdNoDefinition : cdDDLFailed;
}

int TbfwSQLiteDataModule::DoUpgrade(TbfwProgressDialog &, TsqlxFile &ASchema, int AFromVersion, int AToVersion)
{
  // Each script is one transaction with foreign keys off around the run
  // (table rebuilds need that); the backup is the way back.
  QString Error;
  const int Result = TCalcDatabase::Upgrade(FDB, ASchema, AFromVersion, AToVersion, Error,
                                            [this](const TsqlxDDLExecStep &AStep) {
                                              StepProgress(AStep.Index(), AStep.Owner() ? AStep.Owner()->Count() : 0);
                                            });
  if (Result == TCalcDatabase::urOK)
    return urOK;
  SetLastError(errEngine, Error);
  return Result == TCalcDatabase::urException ? urException : urFailed;
}

int TbfwSQLiteDataModule::CreateDatabaseLocal(const QString &AFilename)
{
  if (!LoadDatabaseDefinition())
    return -1;
  Disconnect();
  if (QFileInfo::exists(AFilename)) {
    SetLastError(errEngine, QStringLiteral("Die Datei \"%1\" existiert bereits.").arg(AFilename));
    return -2;
  }
  QDir().mkpath(QFileInfo(AFilename).absolutePath());
  if (!TakeLock(AFilename, false) || !FDB.Open(AFilename, sofCreate)) {
    SetLastError(errEngine, FDB.LastErrorMsg().isEmpty()
                                ? QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden.").arg(AFilename)
                                : FDB.LastErrorMsg());
    CloseConnection();
    return -2;
  }
  SetDatabaseFile(AFilename);
  return 0;
}

std::unique_ptr<TSQLiteConnection> TbfwSQLiteDataModule::CreateSessionDatabase()
{
  auto Session = std::make_unique<TSQLiteConnection>();
  if (!FDB.Connected() || !Session->Open(FDB.FileName())) {
    SetLastError(errEngine, Session->LastErrorMsg().isEmpty() ? QStringLiteral("Die Datenbank ist nicht geöffnet.")
                                                              : Session->LastErrorMsg());
    return nullptr;
  }
  return Session;
}
