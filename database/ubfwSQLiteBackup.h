#pragma once
// Backups of SQLite database files as gzip streams: a consistent copy made
// with the engine's backup API (safe while the database is open), written
// compressed, so that gzip itself can check and unpack it.
#include <QString>
#include <functional>

class TSQLiteConnection;

// (pages copied, pages in all, bytes written); bytes are 0 while pages are
// copied.
using TSQLiteBackupProgress = std::function<void(int, int, qint64)>;

// Writes a copy of ADB's main database to ABackupFile (replaced
// atomically). False with AError on failure; no partial file is left.
bool SQLiteBackupToGzip(TSQLiteConnection &ADB, const QString &ABackupFile, QString &AError, int ALevel = 9,
                        const TSQLiteBackupProgress &AProgress = {});

// Unpacks ABackupFile into ATargetFile, which must not exist, and checks
// that the result is a sound database. AMaxBytes limits the unpacked size.
// False with AError on failure; the target is not left behind then.
bool SQLiteRestoreFromGzip(const QString &ABackupFile, const QString &ATargetFile, QString &AError,
                           qint64 AMaxBytes = qint64(16) << 30);
