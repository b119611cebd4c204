#pragma once
// TMiniZip: reads zip archives and extracts their stored and deflated
// entries. Update archives are unpacked into the program folder and .xlsx
// files are read from memory, so nothing in an archive may leave the target
// folder and no damaged entry may pass as good:
// - libarchive's seekable zip reader delivers every entry's data, with its
//   CRC and size checks; the output is also counted against the declared size
//   and its CRC-32 compared with the central directory's;
// - the central directory records (TZipFileEntry) give what libarchive does
//   not expose: raw names, flags, methods, DOS times, the host that made an
//   entry and its attributes. Both readers must agree on the entries, or the
//   archive does not open;
// - names are refused when they hold a ".." part, a ":", a control character,
//   or are empty; Unix-made symlinks and devices are refused;
// - UnzipAllTo checks every entry (and the free space) before it writes
//   anything, and each file is written to a temporary file beside its target
//   and renamed over it only after the checks.
//
// Usage:
//   TMiniZip Zip;
//   Zip.OnProgress = [&](qint64 APosition, qint64 ASize) { Bar->setValue(...); };
//   if (!Zip.UnzipAllTo(Archive, ProgramFolder))
//     Log(Zip.LastError());                       // German text
//
//   if (Zip.OpenZipfile(Workbook, false) && Zip.ExtractFileToMemStream(QStringLiteral("xl/workbook.xml")))
//     Parse(Zip.MemStream().data());
//
//   // A large entry piece by piece, never whole in memory:
//   if (auto In = Zip.OpenFileStream(QStringLiteral("xl/worksheets/sheet1.xml")))
//     while ((n = In->Read(Buffer, sizeof Buffer)) > 0) Feed(Buffer, n);   // n < 0: In->LastError()
//
// Names are UTF-8 when flag bit 11 is set or an Info-ZIP Unicode path field
// matches the name's CRC, else CP850; "/" and "\" both separate folders.
// There is no writer: OpenZipfile with ACreateIt returns false.
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Raised by every access that needs an open archive when none is open.
class EMiniZipError : public Exception
{
public:
  using Exception::Exception;
};

// The central directory file header as stored (46 bytes, little endian).
struct TZipFileHeader
{
  quint32 HeaderSig = 0;
  quint8 VersionMadeBy0 = 0; // zip version of the writer
  quint8 VersionMadeBy1 = 0; // host system: 0 MS-DOS, 3 Unix, 10 NTFS ...
  quint16 VersionNeed = 0;
  quint16 Flag = 0;
  quint16 ComprMethod = 0;
  quint16 ModifTime = 0; // DOS time
  quint16 ModifDate = 0; // DOS date
  quint32 CRC32 = 0;
  quint32 ComprSize = 0;
  quint32 UnComprSize = 0;
  quint16 FileNameLen = 0;
  quint16 ExtraLen = 0;
  quint16 FileComLen = 0;
  quint16 DiskStart = 0;
  quint16 IntFileAtt = 0;
  quint32 ExtFileAtt = 0;
  quint32 RelOffLocal = 0;
};

// The end-of-central-directory record (22 bytes) without its comment.
struct TZipEndHeader
{
  quint32 Signature = 0;
  quint16 DiskNumber = 0;
  quint16 CentralDirDisk = 0;
  quint16 EntriesThisDisk = 0;
  quint16 TotalEntries = 0;
  quint32 CentralDirSize = 0;
  quint32 CentralDirOffset = 0;
  quint16 CommentLen = 0;
};

struct TZipFileEntry
{
  TZipFileHeader Header;
  QByteArray FileName; // raw bytes
  QByteArray FileComment;
  QByteArray sExtra;
  // The header's sizes, offset and disk, or their ZIP64 values.
  qint64 ComprSize = 0;
  qint64 UnComprSize = 0;
  qint64 RelOffLocal = 0;
  quint32 DiskStart = 0;
  // FileName decoded; separators as stored.
  QString Name;
  // False when the name is not valid in its encoding (the entry is refused).
  bool NameValid = true;

  bool UnixMade() const { return Header.VersionMadeBy1 == 3; }
  // A trailing separator, the directory attribute or a Unix directory mode.
  bool IsFolder() const;
};

class TMiniZip
{
  class TReader;
  class TEntryCursor;

public:
  TMiniZip();
  ~TMiniZip();
  TMiniZip(const TMiniZip &) = delete;
  TMiniZip &operator=(const TMiniZip &) = delete;

  // Per entry while its data is written: bytes so far and its size.
  std::function<void(qint64 APosition, qint64 ASize)> OnProgress;
  // Per entry from ListUnzFiles: its name and uncompressed size.
  std::function<void(const QString &AFileName, qint64 ASize)> OnListFile;
  // Before a file is written: its target path; may change the overwrite
  // decision for this file.
  std::function<void(const QString &AFileName, bool &AOverwrite)> OnUnzipFile;

  // Opens an existing archive read-only and reads its directory; true at once
  // when that archive is already open. ACreateIt: no writer, always false.
  bool OpenZipfile(const QString &AZipFileName, bool ACreateIt);
  // Opens the archive of an open file: what was read through AFd (a check
  // of its bytes, say) is what is extracted, whatever the file's name names
  // by now. The descriptor is duplicated; the caller keeps and closes AFd.
  // AName is only for messages.
  bool OpenZipfile(int AFd, const QString &AName);
  void CloseZipfile();
  bool IsOpen() const;
  QString Zipfile() const { return FZipfile; }

  // Replace existing files (default true).
  bool UzOverwrite() const { return FUzOverwrite; }
  void SetUzOverwrite(bool AValue) { FUzOverwrite = AValue; }
  // Only the last part of each name; folder entries are skipped (default false).
  bool UzWithoutPath() const { return FUzWithoutPath; }
  void SetUzWithoutPath(bool AValue) { FUzWithoutPath = AValue; }
  // Largest entry ExtractFileToMemStream takes (default 256 MB).
  qint64 MaxMemSize() const { return FMaxMemSize; }
  void SetMaxMemSize(qint64 AValue) { FMaxMemSize = AValue; }

  // The entries in central-directory order and the end record.
  const QList<TZipFileEntry> &FileHeaderList() const;
  const TZipEndHeader &ZipHd() const;

  // Checks every entry and the free space of ADestDir, then extracts all in
  // directory order; false at the first failing entry (files extracted before
  // it stay). Folders are created as needed.
  bool UnzipAllTo(const QString &ADestDir);
  // Opens ASourceZipFile first; false when it does not open.
  bool UnzipAllTo(const QString &ASourceZipFile, const QString &ADestDir);
  bool ExtractFileTo(const QString &AFileNameInZip, const QString &ADestDir);
  // Into MemStream, positioned at 0; the declared size is checked against
  // MaxMemSize before anything is read.
  bool ExtractFileToMemStream(const QString &AFileNameInZip);
  QBuffer &MemStream() { return FMemStream; }

  // One entry read piece by piece, for a reader that pulls its input (a
  // parser given an .xlsx part) without the entry ever being whole in
  // memory. Made by OpenFileStream with the checks of
  // ExtractFileToMemStream (MaxMemSize included); size and CRC are checked
  // as the data comes, so a damaged entry ends in an error, not in data
  // that passes as good. Valid while its archive stays open.
  class TEntryStream
  {
  public:
    ~TEntryStream();
    TEntryStream(const TEntryStream &) = delete;
    TEntryStream &operator=(const TEntryStream &) = delete;
    // Up to AMax bytes into ABuffer: their number; 0 at the end, once size
    // and CRC were found right; -1 when the entry is damaged (LastError).
    qint64 Read(char *ABuffer, qint64 AMax);
    QString LastError() const { return FError; }

  private:
    friend class TMiniZip;
    TEntryStream();
    std::unique_ptr<TReader> FReader;
    std::unique_ptr<TEntryCursor> FCursor;
    const char *FData = nullptr;
    qint64 FLeft = 0;
    int FState = 1; // 1 reading, 0 at the end, -1 failed
    QString FError;
  };
  // Null, with LastError, when the entry is missing, a folder, too large or
  // fails the checks.
  std::unique_ptr<TEntryStream> OpenFileStream(const QString &AFileNameInZip);
  // Names compare without regard to case, "\" and "/" alike.
  bool GetIndexFromFileName(const QString &AFileNameInZip, int &AIndex);
  // Reports every entry to OnListFile and sums AllUnComprSize.
  void ListUnzFiles();
  qint64 AllUnComprSize();

  // Why the last call failed, in German; empty after success.
  QString LastError() const { return FLastError; }

private:
  struct TState;
  struct TTarget;

  void RequireOpen() const;
  // Takes AFd (closed with the archive); -1 when the open failed (errno).
  bool OpenDescriptor(int AFd, const QString &AZipFileName);
  bool Fail(const QString &AMessage);
  bool CheckEntry(int AIndex, TTarget &ATarget);
  bool CheckAll(const QList<int> &AIndexes, const QString &ADestDir, QList<TTarget> &ATargets);
  bool ExtractEntry(TReader &AReader, int AIndex, const TTarget &ATarget, const QString &ADestDir);
  // The index of a file entry that ExtractFileToMemStream or OpenFileStream
  // may read; false with LastError.
  bool FindReadable(const QString &AFileNameInZip, int &AIndex);
  bool ReadEntry(TReader &AReader, int AIndex, const std::function<bool(const char *, qint64)> &ASink);

  std::unique_ptr<TState> F;
  QString FZipfile;
  bool FUzOverwrite = true;
  bool FUzWithoutPath = false;
  qint64 FMaxMemSize = qint64(256) << 20;
  qint64 FAllUnComprSize = -1;
  QBuffer FMemStream;
  QString FLastError;
};

// DOS date and time as local TDateTime; false for an impossible date or time.
bool DosDateTimeToDateTime(quint16 ADate, quint16 ATime, TDateTime &AValue);
