/*
 * Makes a gzip backup of an open SQLite database and unpacks one again. SQLiteBackupToGzip first
 * copies the live database page by page through the engine's backup API into a private temporary
 * folder. It then streams that copy through zlib's deflate into a QSaveFile, which replaces the
 * target only on commit. SQLiteRestoreFromGzip inflates into a QSaveFile with a cap on the
 * unpacked size. It then opens the result read-only and runs an integrity check, deleting the file
 * if the check fails.
 */
#include "database/ubfwSQLiteBackup.h"

#include "platform/os/osTempFiles.h"
#include "platform/sql/sqlSQLite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <zlib.h>

namespace {

// Size of both the read and the compressed buffer on each pass, 256 KiB.
constexpr int ChunkSize = 256 * 1024;

// Copies the open database through the backup API into a new file.
bool CopyDatabase(TSQLiteConnection &ADB, const QString &ATarget, QString &AError,
                  const TSQLiteBackupProgress &AProgress)
{
  sqlite3 *Dest = nullptr;
  // Rc from opening decides whether a copy is tried; Dest may be set even when opening fails, so
  // it is closed at the end either way.
  int Rc = sqlite3_open_v2(ATarget.toUtf8().constData(), &Dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (Rc == SQLITE_OK) {
    sqlite3_backup *B = sqlite3_backup_init(Dest, "main", ADB.Handle(), "main");
    if (!B)
      Rc = sqlite3_errcode(Dest);
    else {
      // With a progress callback 1024 pages go per step, otherwise -1 copies everything in one
      // step; for 3000 pages the callback sees (1024, 3000, 0), (2048, 3000, 0), (3000, 3000, 0).
      do {
        // In steps, so that a caller sees the pages move.
        Rc = sqlite3_backup_step(B, AProgress ? 1024 : -1);
        if (AProgress && (Rc == SQLITE_OK || Rc == SQLITE_DONE)) {
          const int All = sqlite3_backup_pagecount(B);
          AProgress(All - sqlite3_backup_remaining(B), All, 0);
        }
        // A busy or locked source is retried after 50 ms until the step finishes or fails
        // otherwise.
        if (Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED)
          sqlite3_sleep(50);
      } while (Rc == SQLITE_OK || Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED);
      // Finish releases the backup object on every path; its code replaces Rc only after a
      // complete copy, so an earlier step error is kept.
      const int Finish = sqlite3_backup_finish(B);
      if (Rc == SQLITE_DONE)
        Rc = Finish;
    }
  }
  if (Rc != SQLITE_OK)
    AError = QStringLiteral("Die Sicherung der Datenbank ist fehlgeschlagen: %1")
                 .arg(QString::fromUtf8(Dest ? sqlite3_errmsg(Dest) : sqlite3_errstr(Rc)));
  sqlite3_close_v2(Dest);
  return Rc == SQLITE_OK;
}

} // namespace

bool SQLiteBackupToGzip(TSQLiteConnection &ADB, const QString &ABackupFile, QString &AError, int ALevel,
                        const TSQLiteBackupProgress &AProgress)
{
  if (!ADB.Connected()) {
    AError = QStringLiteral("Die Datenbank ist nicht geöffnet.");
    return false;
  }
  // In the private temporary folder: should the program be killed, its
  // next start removes the copy with the folder.
  const QString Private = TempFolder();
  if (Private.isEmpty()) {
    AError = QStringLiteral("Im temporären Ordner kann keine Datei angelegt werden.");
    return false;
  }
  // The folder and the copy inside it are removed when Temp leaves scope, on every return below.
  QTemporaryDir Temp(Private + QStringLiteral("/backup-XXXXXX"));
  if (!Temp.isValid()) {
    AError = Temp.errorString();
    return false;
  }
  const QString Copy = Temp.filePath(QStringLiteral("backup.sqlite"));
  if (!CopyDatabase(ADB, Copy, AError, AProgress))
    return false;

  QFile In(Copy);
  QSaveFile Out(ABackupFile);
  if (!In.open(QIODevice::ReadOnly) || !Out.open(QIODevice::WriteOnly)) {
    AError = QStringLiteral("Die Sicherungsdatei \"%1\" kann nicht geschrieben werden: %2")
                 .arg(ABackupFile, In.isOpen() ? Out.errorString() : In.errorString());
    return false;
  }
  z_stream Z{};
  // 15 + 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&Z, ALevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    AError = QStringLiteral("Die Komprimierung kann nicht beginnen.");
    return false;
  }
  QByteArray InBuf(ChunkSize, Qt::Uninitialized), OutBuf(ChunkSize, Qt::Uninitialized);
  // Page count estimated from the copy's size, e.g. 4 MiB over 4096-byte pages gives 1024; qMax
  // keeps a zero page size from dividing by zero.
  const int Pages = int(In.size() / qMax<qint64>(1, ADB.QueryValue(QStringLiteral("PRAGMA page_size")).toLongLong()));
  bool Ok = true;
  int Flush = Z_NO_FLUSH;
  while (Ok && Flush != Z_FINISH) {
    const qint64 N = In.read(InBuf.data(), ChunkSize);
    if (N < 0) {
      AError = In.errorString();
      Ok = false;
      break;
    }
    // The last chunk, or an empty read, finishes the stream; an empty copy still gets a gzip
    // header and trailer.
    Flush = In.atEnd() || N == 0 ? Z_FINISH : Z_NO_FLUSH;
    Z.next_in = reinterpret_cast<Bytef *>(InBuf.data());
    Z.avail_in = uInt(N);
    // Deflate runs again while it fills the whole output buffer, since more output may be pending.
    do {
      Z.next_out = reinterpret_cast<Bytef *>(OutBuf.data());
      Z.avail_out = uInt(ChunkSize);
      const int Rc = deflate(&Z, Flush);
      if (Rc == Z_STREAM_ERROR) {
        AError = QStringLiteral("Fehler beim Komprimieren der Sicherung.");
        Ok = false;
        break;
      }
      const qint64 Have = ChunkSize - Z.avail_out;
      if (Have > 0 && Out.write(OutBuf.constData(), Have) != Have) {
        AError = Out.errorString();
        Ok = false;
        break;
      }
    } while (Z.avail_out == 0);
    // Reports the pages as done and the compressed bytes so far.
    if (Ok && AProgress)
      AProgress(Pages, Pages, qint64(Z.total_out));
  }
  deflateEnd(&Z);
  if (!Ok) {
    // Discards the temporary file, so the previous backup file stays as it was.
    Out.cancelWriting();
    return false;
  }
  if (!Out.commit()) {
    AError = QStringLiteral("Die Sicherungsdatei \"%1\" kann nicht geschrieben werden: %2")
                 .arg(ABackupFile, Out.errorString());
    return false;
  }
  return true;
}

bool SQLiteRestoreFromGzip(const QString &ABackupFile, const QString &ATargetFile, QString &AError,
                           qint64 AMaxBytes)
{
  if (QFileInfo::exists(ATargetFile)) {
    AError = QStringLiteral("Die Datei \"%1\" existiert bereits.").arg(ATargetFile);
    return false;
  }
  QFile In(ABackupFile);
  if (!In.open(QIODevice::ReadOnly)) {
    AError = In.errorString();
    return false;
  }
  QSaveFile Out(ATargetFile);
  if (!Out.open(QIODevice::WriteOnly)) {
    AError = Out.errorString();
    return false;
  }
  z_stream Z{};
  // 15 + 16 accepts only a gzip-wrapped stream.
  if (inflateInit2(&Z, 15 + 16) != Z_OK) {
    AError = QStringLiteral("Das Entpacken kann nicht beginnen.");
    return false;
  }
  QByteArray InBuf(ChunkSize, Qt::Uninitialized), OutBuf(ChunkSize, Qt::Uninitialized);
  qint64 Total = 0;
  int Rc = Z_OK;
  bool Ok = true;
  while (Ok && Rc != Z_STREAM_END) {
    const qint64 N = In.read(InBuf.data(), ChunkSize);
    // Input that runs out before the stream's end means a truncated file.
    if (N <= 0) {
      AError = QStringLiteral("Die Sicherungsdatei ist unvollständig.");
      Ok = false;
      break;
    }
    Z.next_in = reinterpret_cast<Bytef *>(InBuf.data());
    Z.avail_in = uInt(N);
    do {
      Z.next_out = reinterpret_cast<Bytef *>(OutBuf.data());
      Z.avail_out = uInt(ChunkSize);
      Rc = inflate(&Z, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress with this input, so reading goes on.
      if (Rc != Z_OK && Rc != Z_STREAM_END && Rc != Z_BUF_ERROR) {
        AError = QStringLiteral("Die Sicherungsdatei ist beschädigt.");
        Ok = false;
        break;
      }
      const qint64 Have = ChunkSize - Z.avail_out;
      Total += Have;
      // The cap is checked before writing, so at most AMaxBytes are written.
      if (Total > AMaxBytes) {
        AError = QStringLiteral("Die Sicherung ist größer als erlaubt.");
        Ok = false;
        break;
      }
      if (Have > 0 && Out.write(OutBuf.constData(), Have) != Have) {
        AError = Out.errorString();
        Ok = false;
        break;
      }
    } while (Z.avail_out == 0 && Rc != Z_STREAM_END);
  }
  inflateEnd(&Z);
  if (!Ok) {
    Out.cancelWriting();
    return false;
  }
  if (!Out.commit()) {
    AError = Out.errorString();
    return false;
  }
  // The committed file is checked on its own read-only connection, which is closed before the file
  // is deleted.
  TSQLiteConnection Check;
  const bool Sound = Check.Open(ATargetFile, sofReadOnly) &&
                     Check.QueryValue(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok");
  if (!Sound) {
    AError = QStringLiteral("Die Sicherung enthält keine gültige Datenbank.");
    Check.Close();
    QFile::remove(ATargetFile);
    return false;
  }
  return true;
}
