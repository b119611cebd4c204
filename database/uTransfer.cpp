/*
 * Copies one calculation, a tObjektVertrag, between the program's database FDatamodule and a
 * transfer file by way of a temporary SQLite database. The file export fills that database with
 * TCopyCalculation, stores the SQLiteBackupToGzip backup as the "qldbx" content of a
 * TTransferFile, and reads the saved file back. The mail export runs the file export into a dated
 * cache folder and starts xdg-email. The import restores "qldbx" into a temporary file, connects,
 * checks it and copies its single contract into FDatamodule. FMemoryDB and FMemoryFile hold the
 * temporary database between steps, and DropMemoryDB removes both.
 */
#include "uTransfer.h"

#include "database/uCopyCalculation.h"
#include "database/uTransferFile.h"
#include "database/ubfwSQLiteBackup.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/TempFile.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwApplicationInfo.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwWindows.h"
#include "platform/data/dataMemTable.h"
#include "platform/os/osVersionInfo.h"
#include "platform/rtl/rtlTextParts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>

namespace {

// The limit passed to SQLiteRestoreFromGzip by each restore: 4 << 30 = 4,294,967,296 bytes until
// SetTransferRestoreLimit changes it. It is atomic so that a read and a write from different
// threads do not race.
std::atomic<qint64> RestoreLimit{qint64(4) << 30};

// The import and the export's read-back check give the same text, so a file the check refuses
// shows the reason the import would give.
const QString SNotVersion4 = QStringLiteral("Die Datei ist keine Transferdatei der Version 4.0.");

const QString SWindowsFile = QStringLiteral(
    "Die Transferdatei wurde mit der Windows-Version erstellt; ihre Datenbank kann hier nicht gelesen werden.");

// Removes a database file together with its -journal, -wal and -shm companions and the module's
// lock file. An empty name does nothing, so an unset FMemoryFile can be passed.
void RemoveDatabaseFiles(const QString &AFile)
{
  if (AFile.isEmpty())
    return;
  for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
    QFile::remove(AFile + suffix);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(AFile));
}

// Empty when no temporary file could be made; every caller tests for that.
QString NewTempFile()
{
  return TTempFile::GetTempFileName(QStringLiteral("tralo"));
}

// The export's new database and the import's restored copy both connect through this string, so
// both open with autodbupdate set to 1.
QString ConnectionString(const QString &AFile)
{
  TbfwDBConnectionString c;
  c.SetProvider(cspACRFile);
  c.SetFilename(AFile);
  c.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
  return c.SaveToString(false);
}

QString ApplicationName()
{
  return bfwApplication().Info().Name;
}

// Why the transfer file AFile would be refused by the import, or empty when
// it reads and holds AEntry as its database.
QString CheckWrittenFile(const QString &AFile, const QByteArray &AEntry)
{
  // The file is loaded through TTransferFile just as the import loads it; a load failure returns
  // the loader's own message.
  TTransferFile check;
  if (!check.LoadFromFile(AFile))
    return check.LastError();
  if (check.Info(QStringLiteral("data-type")) != TTransfer::DataType ||
      check.Info(QStringLiteral("data-version")) != TTransfer::DataVersion)
    return SNotVersion4;
  // A byte-for-byte comparison with the content the export put in, so an entry altered on writing
  // is caught.
  if (check.GetContent(QStringLiteral("qldbx")) != AEntry)
    return QStringLiteral("Die Transferdatei enthält keine Datenbank.");
  return QString();
}

} // namespace

// Each choice is put in double quotes and the choices are joined by commas: Nein and Ja give
// "Nein","Ja".
QString TTransferOption::ChoicesText() const
{
  QStringList quoted;
  for (const QString &c : Choices)
    quoted << u'"' + c + u'"';
  return quoted.join(u',');
}

// A memory table with a single empty record, whose fields are addressed by name. The transfers
// read ObjektVertragID, Dateiname, Titel, Optionen and PersonID. The record is posted so that
// WriteTransferSetting can Edit and Post it at once.
std::unique_ptr<TMemTable> CreateTransferSettings()
{
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("ObjektVertragID"), ftInteger);
  t->AddField(QStringLiteral("Dateiname"), ftString, 1000);
  t->AddField(QStringLiteral("Titel"), ftString, 200);
  t->AddField(QStringLiteral("Optionen"), ftMemo);
  t->AddField(QStringLiteral("PersonID"), ftInteger);
  t->Open();
  t->Append();
  t->Post();
  return t;
}

// Field names are matched without regard to case; the result is null when no field has the name.
static TField *FindSetting(TDataSet &ASettings, const QString &AName)
{
  for (int i = 0; i < ASettings.FieldCount(); ++i)
    if (ASettings.Fields(i).FieldName().compare(AName, Qt::CaseInsensitive) == 0)
      return &ASettings.Fields(i);
  return nullptr;
}

// Empty for a name with no field.
QString ReadTransferSetting(TDataSet &ASettings, const QString &AName)
{
  TField *f = FindSetting(ASettings, AName);
  return f ? f->AsString() : QString();
}

// A name with no field is ignored. Otherwise the current record is edited and posted at once, one
// field per call.
void WriteTransferSetting(TDataSet &ASettings, const QString &AName, const QString &AValue)
{
  TField *f = FindSetting(ASettings, AName);
  if (!f)
    return;
  ASettings.Edit();
  f->SetAsString(AValue);
  ASettings.Post();
}

qint64 TransferRestoreLimit()
{
  return RestoreLimit.load();
}

void SetTransferRestoreLimit(qint64 ABytes)
{
  RestoreLimit.store(ABytes);
}

// Returns 0 with AResultFile naming the restored database in a temporary file, which then belongs
// to the caller. Otherwise returns -2 with AError, AResultFile empty and no temporary file left.
int RestoreTransferDatabase(TTransferFile &AFile, QString &AResultFile, QString &AError)
{
  AResultFile.clear();
  AError.clear();
  if (!AFile.HasContent(QStringLiteral("qldbx"))) {
    AError = QStringLiteral("Die Transferdatei enthält keine Datenbank.");
    return -2;
  }
  const QByteArray entry = AFile.GetContent(QStringLiteral("qldbx"));
  // An entry that does not start with these two bytes is taken for one written by the Windows
  // version.
  if (!entry.startsWith("\x1f\x8b")) {
    AError = SWindowsFile;
    return -2;
  }
  const QString backup = NewTempFile();
  const QString target = NewTempFile();
  // When only one name could be made, the other one's file is removed too.
  if (backup.isEmpty() || target.isEmpty()) {
    QFile::remove(backup);
    QFile::remove(target);
    AError = QStringLiteral("Im temporären Ordner kann keine Datei angelegt werden.");
    return -2;
  }
  QFile::remove(target); // the restore makes it new
  QFile out(backup);
  bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(entry) == entry.size();
  out.close();
  if (!ok)
    AError = QStringLiteral("Im temporären Ordner kann keine Datei angelegt werden.");
  else
    ok = SQLiteRestoreFromGzip(backup, target, AError, TransferRestoreLimit());
  // The written entry is removed whatever the restore gave; on failure the partial target and its
  // companions go as well.
  QFile::remove(backup);
  if (!ok) {
    RemoveDatabaseFiles(target);
    return -2;
  }
  AResultFile = target;
  return 0;
}

// ------------------------------------------------------------------ TTransfer

const QString TTransfer::DataType = QStringLiteral("tralo-calculation-transfer-object");
const QString TTransfer::DataVersion = QStringLiteral("4.0");

TTransfer::TTransfer() = default;

// The temporary database and its files do not outlive the transfer.
TTransfer::~TTransfer()
{
  DropMemoryDB();
}

// Group rows carry no key and 0, yes/no rows carry 1, and Reinigungsgruppen carries 2 with four
// choices. These keys and choice texts are the ones TFileTransferExport::Execute compares in the
// Optionen setting, so a change here must be matched there.
void TTransfer::FillTransferOptions(QList<TTransferOption> &ATree)
{
  ATree.clear();
  auto group = [&](const QString &ACaption) { ATree.append({ACaption, QString(), 0, {}, 1}); };
  auto yesNo = [&](const QString &AKey, const QString &ACaption, int AImage) {
    ATree.append({ACaption, AKey, 1, {}, AImage});
  };
  group(QStringLiteral("Kalkulation"));
  yesNo(QStringLiteral("dokumente"), QStringLiteral("Dokumente"), 243);
  group(QStringLiteral("Raumbuch"));
  yesNo(QStringLiteral("raumbuch"), QStringLiteral("Raumbuch"), 245);
  ATree.append({QStringLiteral("Reinigungsgruppen"), QStringLiteral("reinigungsgruppen"), 2,
                {QStringLiteral("Nein"), QStringLiteral("Ja: Keine Richtleistungen"),
                 QStringLiteral("Ja: Nur manuelle Richtleistungen"),
                 QStringLiteral("Ja: Manuelle und berechnete Richtleistungen")},
                248});
  yesNo(QStringLiteral("dispopläne"), QStringLiteral("Dispositionsplan"), 251);
  yesNo(QStringLiteral("bodenbeläge"), QStringLiteral("Bodenbelag"), 175);
  group(QStringLiteral("Leistungsverzeichnis"));
  yesNo(QStringLiteral("leistungsverzeichnis"), QStringLiteral("Leistungsverzeichnis"), 250);
  yesNo(QStringLiteral("taetigkeiten"), QStringLiteral("Tätigkeiten"), 249);
  yesNo(QStringLiteral("ressourcen"), QStringLiteral("Ressourcen"), 204);
}

// Builds Documents/<application name made fit for a file name>/Transfer; the folder is not created
// here.
QString TTransfer::GetDefaultFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' +
         TbfwWindows::GetValidFilenamePart(ApplicationName()) + QStringLiteral("/Transfer");
}

QString TTransfer::ReadSetting(const QString &AName) const
{
  return FSettings ? ReadTransferSetting(*FSettings, AName) : QString();
}

void TTransfer::WriteSetting(const QString &AName, const QString &AValue)
{
  if (FSettings)
    WriteTransferSetting(*FSettings, AName, AValue);
}

// Without an OnStatusMessage handler the text is dropped.
void TTransfer::Status(const QString &AText)
{
  if (OnStatusMessage)
    OnStatusMessage(this, AText);
}

// The connection is closed and AutoBackupFile read while the module still exists; only then are
// the database files removed. With no module and no file it does nothing, so every Execute can
// call it first.
void TTransfer::DropMemoryDB()
{
  if (FMemoryDB) {
    FMemoryDB->Disconnect();
    // An older file was upgraded in its temporary copy: its backup goes too.
    if (!FMemoryDB->AutoBackupFile().isEmpty())
      QFile::remove(FMemoryDB->AutoBackupFile());
  }
  FMemoryDB.reset();
  RemoveDatabaseFiles(FMemoryFile);
  FMemoryFile.clear();
}

// Stores the message in FLastError and returns the code, so a failure reads return Fail(code,
// text).
int TTransfer::Fail(int AResult, const QString &AError)
{
  FLastError = AError;
  return AResult;
}

// Ends with an empty database of structure dsTraloCalculation, stored in FMemoryFile and connected
// in FMemoryDB; any earlier one is dropped first. On failure nothing is left behind.
int TTransfer::Execute()
{
  FLastError.clear();
  DropMemoryDB();
  FMemoryFile = NewTempFile();
  if (FMemoryFile.isEmpty())
    return Fail(-1, QStringLiteral("Im temporären Ordner kann keine Datei angelegt werden."));
  QFile::remove(FMemoryFile); // CreateDatabaseLocal makes it new
  Status(QStringLiteral("Datenbank erstellen\r\n       Dieser Vorgang kann einige Zeit dauern..."));
  FMemoryDB = std::make_unique<TbfwSQLiteDataModule>();
  FMemoryDB->SetDatabaseStructure(dsTraloCalculation);
  if (FMemoryDB->CreateDatabaseLocal(FMemoryFile) != 0 || !FMemoryDB->Connect(ConnectionString(FMemoryFile))) {
    // A module reporting 0 as its error still fails the call, with -1 in its place. The message is
    // read before DropMemoryDB frees the module.
    const int error = FMemoryDB->LastError() ? FMemoryDB->LastError() : -1;
    const QString msg = FMemoryDB->LastErrorMsg();
    DropMemoryDB();
    return Fail(error, msg);
  }
  return 0;
}

// -------------------------------------------------------- TFileTransferExport

void TFileTransferExport::Definition(TTransferDefinition &ADefinition)
{
  ADefinition = {QStringLiteral("Objekt in Datei schreiben"), dtExport, {tgsFileName, tgsData}, 2};
}

void TFileTransferExport::ShowInFolder(const QString &AFile)
{
  TbfwWindows::ShowFileInFolder(AFile);
}

// Steps in order: new temporary database, copy of the contract into it, backup to a temporary
// file, transfer file saved and read back. TCleanup removes the backup file on every return once
// its name is set.
int TFileTransferExport::Execute()
{
  struct TCleanup
  {
    QString Backup;
    ~TCleanup()
    {
      if (!Backup.isEmpty())
        QFile::remove(Backup);
    }
  } cleanup;
  auto drop = [this] { DropMemoryDB(); };

  int result = TTransfer::Execute();
  if (result != 0)
    return result;

  // Options as name=value lines; a missing one removes nothing.
  QHash<QString, QString> options;
  // Keys are trimmed and lower-cased and values trimmed, so "Raumbuch = Nein" gives raumbuch with
  // Nein. Only the exact value Nein excludes data.
  for (const QString &line : ReadSetting(QStringLiteral("Optionen")).split(u'\n', Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0)
      options.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
  }
  const QString no = QStringLiteral("Nein");
  TCopyCalculation copy;
  bool isNumber = false;
  // A setting that is not a number copies contract 0.
  const int contract = ReadSetting(QStringLiteral("ObjektVertragID")).toInt(&isNumber);
  copy.SourceDataModule = FDatamodule;
  copy.SourceObjektVertragID = isNumber ? contract : 0;
  copy.DestinationDataModule = FMemoryDB.get();
  if (options.value(QStringLiteral("raumbuch")) == no)
    copy.ExcludeData(ccdRaumbuch);
  // Nein drops the groups; "Keine Richtleistungen" drops both kinds of Richtleistungen; "Nur
  // manuelle" drops the calculated ones; any other value keeps everything.
  const QString groups = options.value(QStringLiteral("reinigungsgruppen"));
  if (groups == no)
    copy.ExcludeData(ccdReinigungsgruppen);
  else if (groups == u"Ja: Keine Richtleistungen") {
    copy.ExcludeData(ccdReinigungsgruppenRLManuell);
    copy.ExcludeData(ccdReinigungsgruppenRLBerechnet);
  } else if (groups == u"Ja: Nur manuelle Richtleistungen")
    copy.ExcludeData(ccdReinigungsgruppenRLBerechnet);
  const std::pair<const char *, TCopyCalculationDataItem> items[] = {
      {"leistungsverzeichnis", ccdLeistungsverzeichnis}, {"taetigkeiten", ccdTaetigkeiten},
      {"dispopläne", ccdDispoplan},                      {"bodenbeläge", ccdBodenbelag},
      {"ressourcen", ccdRessource},                      {"dokumente", ccdDokumente}};
  for (const auto &[key, item] : items)
    if (options.value(QString::fromUtf8(key)) == no)
      copy.ExcludeData(item);

  Status(QStringLiteral("Objekt kopieren"));
  // Without a source module the copy is not run and -1 is returned. The destination contract ID is
  // taken over even when the copy failed.
  result = FDatamodule ? copy.Execute() : -1;
  FResultObjektVertragID = copy.DestinationObjektVertragID;
  if (result != 0) {
    drop();
    return Fail(result, copy.LastError);
  }

  Status(QStringLiteral("Datenbank sichern"));
  cleanup.Backup = NewTempFile();
  QString error;
  // The temporary database is dropped right after the backup, whether or not it worked; from here
  // on only the backup file holds the data. A failure with no error text means no temporary name
  // could be made.
  const bool backedUp = !cleanup.Backup.isEmpty() && SQLiteBackupToGzip(FMemoryDB->DB(), cleanup.Backup, error, 9);
  drop();
  if (!backedUp)
    return Fail(-2, error.isEmpty() ? QStringLiteral("Im temporären Ordner kann keine Datei angelegt werden.") : error);

  Status(QStringLiteral("Transferdatei speichern"));
  TTransferFile file;
  file.SetInfo(QStringLiteral("application-name"), ApplicationName());
  file.SetInfo(QStringLiteral("application-version"), bfwApplication().Info().Version.Version);
  file.SetInfo(QStringLiteral("data-type"), DataType);
  file.SetInfo(QStringLiteral("data-version"), DataVersion);
  file.SetInfo(QStringLiteral("autor-username"), UserName());
  // The info entries come from the source contract and are set only when exactly one row is found.
  // An exception from the query fails the export with -2.
  try {
    auto q = FDatamodule->CreateQuery(
        QStringLiteral("SELECT ObjektVertragNr, Adresse, PLZOrt FROM tObjektVertrag INNER JOIN tObjekt ON FkObjekt = "
                       "ObjektID WHERE ObjektVertragID = ?"),
        {copy.SourceObjektVertragID});
    if (q->RecordCount() == 1) {
      const QString nr = q->Fields(0).AsString(), address = q->Fields(1).AsString(), city = q->Fields(2).AsString();
      file.SetInfo(QStringLiteral("subject"), JoinNonEmpty({nr, address, city}, QStringLiteral(", ")));
      file.SetInfo(QStringLiteral("object-nr"), nr);
      file.SetInfo(QStringLiteral("object-address"), address);
      file.SetInfo(QStringLiteral("object-city"), city);
    }
  } catch (const Exception &E) {
    return Fail(-2, E.Message());
  }
  QFile backup(cleanup.Backup);
  if (!backup.open(QIODevice::ReadOnly))
    return Fail(-2, backup.errorString());
  file.SetContent(QStringLiteral("qldbx"), &backup);
  backup.close();
  // Dateiname is read only here, so an empty one fails after all the copying.
  const QString target = ReadSetting(QStringLiteral("Dateiname"));
  if (target.trimmed().isEmpty())
    return Fail(-2, QStringLiteral("Bitte geben Sie einen gültigen Dateinamen an."));
  // Missing parent folders of the target are created; a failure there shows up in SaveToFile.
  QDir().mkpath(QFileInfo(target).absolutePath());
  if (!file.SaveToFile(target))
    return Fail(-2, file.LastError());
  // Nothing reports success for a file the import would refuse: the file is
  // read back as the import reads it, and its database entry compared.
  const QString unreadable = CheckWrittenFile(target, file.GetContent(QStringLiteral("qldbx")));
  if (!unreadable.isEmpty()) {
    QFile::remove(target);
    return Fail(-2, QStringLiteral("Die Transferdatei \"%1\" wurde geschrieben, kann aber nicht wieder gelesen werden: %2")
                        .arg(QFileInfo(target).fileName(), unreadable));
  }
  if (OpenFolderAfterExport)
    ShowInFolder(target);
  return 0;
}

// -------------------------------------------------------- TMailTransferExport

void TMailTransferExport::Definition(TTransferDefinition &ADefinition)
{
  ADefinition = {QStringLiteral("Objekt als E-Mail versenden"), dtExport, {tgsData, tgsEMailTo}, 25};
}

// Under the cache location; each mail run makes its own subfolder here.
QString TMailTransferExport::MailFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/transfer-mail");
}

int TMailTransferExport::Execute()
{
  // A mail opens no folder window; the file goes to the mail program instead.
  OpenFolderAfterExport = false;
  // Mails of earlier runs are read by now: their folders go after 14 days.
  QDir root(MailFolder());
  const QDateTime old = QDateTime::currentDateTime().addDays(-14);
  // Only folders are aged, by their last change time; symbolic links are left alone.
  for (const QFileInfo &fi : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
    if (fi.lastModified() < old)
      QDir(fi.absoluteFilePath()).removeRecursively();
  // The timestamp includes milliseconds, so two runs get two folders.
  const QString folder = root.absoluteFilePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
  if (!QDir().mkpath(folder))
    return Fail(-1, QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder));
  const QString title = ReadSetting(QStringLiteral("Titel"));
  // Titel, or Transfer when it is blank, becomes the file name. The path replaces Dateiname in the
  // settings, so the file export writes there.
  const QString name = title.trimmed().isEmpty() ? QStringLiteral("Transfer") : title;
  const QString file = folder + u'/' + TbfwWindows::GetValidFilenamePart(name + QStringLiteral(".qtransfer"));
  QFile::remove(file);
  WriteSetting(QStringLiteral("Dateiname"), file);

  const int result = TFileTransferExport::Execute();
  Status(QStringLiteral("E-Mail-Programm starten..."));
  // On failure the run's folder is removed with whatever was written into it.
  if (result != 0) {
    QDir(folder).removeRecursively();
    return result;
  }
  // The mail program reads the file later: it stays until the folder ages out.
  if (!QProcess::startDetached(QStringLiteral("xdg-email"),
                               {QStringLiteral("--subject"), title, QStringLiteral("--attach"), file}))
    return Fail(-1, QStringLiteral("Das E-Mail-Programm kann nicht gestartet werden (xdg-email)."));
  return 0;
}

// -------------------------------------------------------- TFileTransferImport

void TFileTransferImport::Definition(TTransferDefinition &ADefinition)
{
  ADefinition = {QStringLiteral("Objekt aus Datei einlesen"), dtImport, {tgsFileName, tgsKunde}, 1};
}

// Steps in order: file loaded, type and version checked, database restored to a temporary file,
// connected, checked, and its single contract copied into FDatamodule. No path leaves the
// temporary database behind.
int TFileTransferImport::Execute()
{
  FLastError.clear();
  DropMemoryDB();
  Status(QStringLiteral("Transferdatei öffnen"));
  TTransferFile file;
  // The load result is not tested. A file that fails to load has no matching info, and its
  // LastError is appended to the message.
  file.LoadFromFile(ReadSetting(QStringLiteral("Dateiname")));
  if (file.Info(QStringLiteral("data-type")) != DataType || file.Info(QStringLiteral("data-version")) != DataVersion) {
    const QString why = file.LastError();
    return Fail(-1, SNotVersion4 + (why.isEmpty() ? QString() : u'\n' + why));
  }
  Status(QStringLiteral("Datenbank wiederherstellen..."));
  QString error;
  // On success FMemoryFile names the restored database, so DropMemoryDB removes it later.
  int result = RestoreTransferDatabase(file, FMemoryFile, error);
  if (result != 0)
    return Fail(result, error);

  // Opened with the upgrade and without a security handler: an older file
  // is upgraded in its temporary copy, a newer or protected one refused.
  FMemoryDB = std::make_unique<TbfwSQLiteDataModule>();
  FMemoryDB->SetDatabaseStructure(dsTraloCalculation);
  if (!FMemoryDB->Connect(ConnectionString(FMemoryFile))) {
    QString msg = FMemoryDB->LastErrorMsg();
    // errVersion gets a text saying the file is from a newer program version; other errors keep
    // the module's message.
    if (FMemoryDB->LastError() == TbfwDataModule::errVersion)
      msg = QStringLiteral("Die Transferdatei stammt aus einer neueren Programmversion.") +
            (msg.isEmpty() ? QString() : u'\n' + msg);
    DropMemoryDB();
    return Fail(-2, msg);
  }
  int source = 0;
  try {
    // Our schema has neither views nor triggers; a file with them is not ours.
    if (!FMemoryDB->ViewsAndTriggers().isEmpty()) {
      DropMemoryDB();
      return Fail(-2, QStringLiteral("Die Datenbank der Transferdatei enthält unbekannte Sichten oder Trigger."));
    }
    auto q = FMemoryDB->CreateQuery(QStringLiteral("SELECT ObjektVertragID FROM tObjektVertrag"));
    // Anything but exactly one contract gives -3; its ID is the source of the copy.
    if (q->RecordCount() != 1) {
      DropMemoryDB();
      return Fail(-3, QStringLiteral("Die Transferdatei enthält nicht genau eine Kalkulation."));
    }
    source = q->Fields(0).AsInteger();
  } catch (const Exception &E) {
    DropMemoryDB();
    return Fail(-2, E.Message());
  }

  Status(QStringLiteral("Objekt kopieren..."));
  TCopyCalculation copy;
  copy.SourceDataModule = FMemoryDB.get();
  copy.SourceObjektVertragID = source;
  copy.DestinationDataModule = FDatamodule;
  // Persons are linked via ccoLinkPerson, with Verwaltung and Verwalter both set to PersonID, or
  // to 1 when the setting is not a number.
  copy.Options = {ccoLinkPerson};
  bool isNumber = false;
  int person = ReadSetting(QStringLiteral("PersonID")).toInt(&isNumber);
  if (!isNumber)
    person = 1;
  copy.Options_FkVerwaltung = person;
  copy.Options_FkVerwalter = person;
  result = FDatamodule ? copy.Execute() : -1;
  // FResultObjektVertragID changes only on success and FLastError only on failure.
  if (result == 0)
    FResultObjektVertragID = copy.DestinationObjektVertragID;
  else
    FLastError = copy.LastError;
  DropMemoryDB();
  return result;
}
