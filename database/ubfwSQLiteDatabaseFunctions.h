#pragma once
// Maintenance of an open local database file: backup into a gzip stream,
// restore from one, and reorganisation. Each works on the module's own
// connection, so the lock the module holds on the file (exclusive when it
// was opened so) is kept until the function ends. False with AError on
// failure; the database is then left as it was.
#include <QString>
#include <functional>

class TbfwSQLiteDataModule;

namespace SQLiteDatabaseFunctions {

// (position, maximum, text); may be called from the worker thread.
using TProgress = std::function<void(int, int, const QString &)>;

QString InvalidFileNameText();
QString WindowsBackupText();
QString RestoreBackupHintText();
// "Die Datenbank ist schreibgeschützt.": a restore over a file the user may
// not write.
QString ReadOnlyDatabaseText();
// Status texts of the reorganisation's two steps.
QString ReorganiseStep1Text();
QString ReorganiseStep2Text();

enum TFunction { dfBackup, dfRestore, dfReorganise };

// Connects AData to the file of AConnectionString exclusively, with the
// version check but without an upgrade. False with the message to show.
bool OpenExclusive(TbfwSQLiteDataModule &AData, const QString &AConnectionString, QString &AMessage);
// "Kalk.qldb" proposes "Kalk.qldbx".
QString ProposedBackupFile(const QString &ADatabaseFile);
// A backup needs an existing folder and another file than the database; a
// restore an existing file other than the database.
bool CanBackupTo(TbfwSQLiteDataModule &AData, const QString &AFile);
bool CanRestoreFrom(TbfwSQLiteDataModule &AData, const QString &AFile);
// "Die Datenbank wurde erfolgreich gesichert." or "... konnte nicht ... werden."
QString ResultText(TFunction AFunction, bool ASuccess);

// True when AFile names the module's database file (also through another
// path to it).
bool IsDatabaseFile(TbfwSQLiteDataModule &AData, const QString &AFile);

// Progress: pages copied, then the size written.
bool Backup(TbfwSQLiteDataModule &AData, const QString &ABackupFile, QString &AError, const TProgress &AProgress = {});
// Unpacks and checks the backup beside the database, then renames it over
// the database file (one atomic step) and opens the module's connection on
// it again; the module's lock is held throughout. The new file has the old
// one's permission bits, and its group where the user may set it. Refused:
// a database file the user may not write (though the folder may allow the
// rename), the database itself, a missing file, a backup of the Windows
// engine or no gzip stream, a damaged or too large one, one that is no
// calculation database or newer than the program.
bool Restore(TbfwSQLiteDataModule &AData, const QString &ABackupFile, QString &AError,
             const TProgress &AProgress = {}, qint64 AMaxBytes = qint64(16) << 30);
// Step 1 integrity_check, REINDEX, integrity_check; step 2 VACUUM, only
// when step 1 left a sound database.
bool Reorganise(TbfwSQLiteDataModule &AData, QString &AError, const TProgress &AProgress = {});

} // namespace SQLiteDatabaseFunctions
