/*
 * Reads ZIP archives and unpacks their entries to a folder, to an in-memory buffer or through a
 * pull stream. Opening first parses the end record, ZIP64 values included, and the whole central
 * directory itself, and refuses overlapping entries. It then walks every local header once with
 * libarchive, through a reader that sees the file only up to the end record, and requires the same
 * count and sizes. Extraction checks all requested entries first (name, type, encryption, method,
 * date, sizes, free space), then pulls data through TEntryCursor, which checks offsets, size and
 * CRC. The shared state F is filled once per open, and every failure text lands in FLastError
 * through Fail.
 */
#include "framework/ZipMcpt.h"

#include "framework/divrtns.h"
#include "platform/os/osFileTimes.h"
#include "platform/rtl/rtlCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Record signatures, compared with the first four bytes read little-endian.
constexpr quint32 kCentralSig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kEnd64Sig = 0x06064b50;
constexpr quint32 kLocator64Sig = 0x07064b50;
// Fixed parts of each record, without its variable-length name, extra field or comment.
constexpr qint64 kEndSize = 22;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;
constexpr qint64 kLocatorSize = 20;
constexpr qint64 kEnd64Size = 56;
// 256 MiB (256 << 20 = 268435456 bytes): the largest central directory FindEnd accepts, which
// bounds the buffer ReadDirectory allocates.
constexpr qint64 kMaxCentralDir = qint64(256) << 20;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint16 kFlagPatched = 0x0020;
constexpr quint16 kFlagStrong = 0x0040;
constexpr quint16 kFlagUtf8 = 0x0800;
constexpr quint16 kFlagDirEncrypted = 0x2000;
// Longest single path part, counted in UTF-8 bytes, that SplitName lets through.
constexpr int kNameMax = 255;

quint16 Le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 Le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint64 Le64(const char *p) { return qFromLittleEndian<quint64>(p); }

// Reads exactly ASize bytes at APos with pread, which leaves the descriptor's offset alone, so
// several readers can share one descriptor. Short reads continue, EINTR retries, and end of file
// (n == 0) before ASize bytes counts as failure.
bool ReadAt(int AFd, qint64 APos, char *ABuf, qint64 ASize)
{
  while (ASize > 0) {
    const ssize_t n = ::pread(AFd, ABuf, size_t(ASize), off_t(APos));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    ABuf += n;
    APos += n;
    ASize -= n;
  }
  return true;
}

// Like ReadAt but writes at the current offset; a zero-byte write counts as failure so the loop
// cannot spin.
bool WriteAll(int AFd, const char *ABuf, qint64 ASize)
{
  while (ASize > 0) {
    const ssize_t n = ::write(AFd, ABuf, size_t(ASize));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    ABuf += n;
    ASize -= n;
  }
  return true;
}

// The data of the first extra field AId; false when there is none.
bool ExtraField(const QByteArray &AExtra, quint16 AId, QByteArray &AData)
{
  qsizetype pos = 0;
  // Each record is a 2-byte id, a 2-byte length and its data. Example: 01 00 08 00 followed by 8
  // bytes yields id 1 with those 8 bytes. A record whose length runs past the end stops the scan,
  // so a cut-off field counts as absent.
  while (pos + 4 <= AExtra.size()) {
    const quint16 id = Le16(AExtra.constData() + pos);
    const quint16 len = Le16(AExtra.constData() + pos + 2);
    if (pos + 4 + len > AExtra.size())
      break;
    if (id == AId) {
      AData = AExtra.mid(pos + 4, len);
      return true;
    }
    pos += 4 + len;
  }
  AData.clear();
  return false;
}

bool DecodeUtf8(const QByteArray &ABytes, QString &AText)
{
  // Each call decodes ABytes on its own; the result is false when any sequence was invalid, and
  // AText is still set then.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  AText = decoder.decode(ABytes);
  return !decoder.hasError();
}

// UTF-8 when the writer says so (flag bit 11), or when an Info-ZIP Unicode
// path field belongs to this very name (its CRC matches the raw bytes);
// otherwise the OEM code page of the Windows tools.
void DecodeName(TZipFileEntry &AEntry)
{
  if (AEntry.Header.Flag & kFlagUtf8) {
    AEntry.NameValid = DecodeUtf8(AEntry.FileName, AEntry.Name);
    return;
  }
  QByteArray unicode;
  // The Unicode path field: version byte 1, then the CRC-32 of the raw name in four bytes, then
  // the UTF-8 name from offset 5. A field whose CRC no longer matches the raw name is ignored and
  // the code-page path is taken.
  if (ExtraField(AEntry.sExtra, 0x7075, unicode) && unicode.size() >= 5 && quint8(unicode.at(0)) == 1 &&
      Le32(unicode.constData() + 1) ==
          quint32(crc32_z(0, reinterpret_cast<const Bytef *>(AEntry.FileName.constData()),
                          size_t(AEntry.FileName.size())))) {
    AEntry.NameValid = DecodeUtf8(unicode.mid(5), AEntry.Name);
    return;
  }
  // This conversion cannot fail, so the name is always valid on this path.
  AEntry.Name = Cp850ToUnicode(AEntry.FileName);
  AEntry.NameValid = true;
}

bool IsSeparator(QChar AChar) { return AChar == QLatin1Char('/') || AChar == QLatin1Char('\\'); }

// C0 controls, DEL and the C1 range.
bool IsControl(char16_t AChar) { return AChar < 0x20 || (AChar >= 0x7F && AChar <= 0x9F); }

// A name for messages: control characters would break the log line.
QString Shown(const QString &AName)
{
  QString r = AName;
  for (QChar &c : r)
    if (IsControl(c.unicode()))
      c = QLatin1Char('?');
  return r;
}

// The parts of a name below the target folder. Leading separators and "."
// parts are dropped (the Windows reader also stayed inside the folder);
// "..", ":" (a drive, or a data stream on Windows), control characters, an
// empty result and parts too long for the file system are refused.
bool SplitName(const QString &AName, QStringList &AParts)
{
  // Example: "/x/./y//z/" gives x, y, z; "a/b/../c" splits to a, b, .., c and is refused at the
  // ".." check below. Both '/' and '\' separate parts.
  AParts.clear();
  QString part;
  auto flush = [&]() {
    if (!part.isEmpty() && part != QLatin1String("."))
      AParts.append(part);
    part.clear();
  };
  // A control character or ':' anywhere refuses the whole name, even inside a part that would
  // otherwise be dropped.
  for (const QChar c : AName) {
    if (IsControl(c.unicode()) || c == QLatin1Char(':'))
      return false;
    if (IsSeparator(c))
      flush();
    else
      part += c;
  }
  flush();
  if (AParts.isEmpty())
    return false;
  for (const QString &p : std::as_const(AParts))
    if (p == QLatin1String("..") || p.toUtf8().size() > kNameMax)
      return false;
  return true;
}

// Sums sizes without overflow: the result sticks at the qint64 maximum. Example: A = max - 10, B =
// 20 gives max. B is always a non-negative size here.
qint64 SaturatedAdd(qint64 A, qint64 B)
{
  return B > std::numeric_limits<qint64>::max() - A ? std::numeric_limits<qint64>::max() : A + B;
}

// libarchive converts names to the locale's character set; in the "C"
// locale a UTF-8 name would fail with a warning. The names it makes are not
// used, but its warnings are, so it gets UTF-8 on this thread meanwhile.
class TUtf8Locale
{
public:
  TUtf8Locale()
  {
    // Created once per process and kept for its lifetime; when "C.UTF-8" is missing, nothing is
    // switched and FOld stays null, so the destructor does nothing.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (utf8)
      FOld = ::uselocale(utf8);
  }
  ~TUtf8Locale()
  {
    // uselocale acts only on the calling thread; the old value, which may be the global locale
    // handle, is put back.
    if (FOld)
      ::uselocale(FOld);
  }
  TUtf8Locale(const TUtf8Locale &) = delete;
  TUtf8Locale &operator=(const TUtf8Locale &) = delete;

private:
  locale_t FOld = locale_t(nullptr);
};

QString ArchiveError(archive *A)
{
  const char *e = A ? archive_error_string(A) : nullptr;
  // Used both without an archive handle and when libarchive has no text to give.
  return e ? QString::fromUtf8(e) : QStringLiteral("unbekannter Fehler");
}

// The compression method of the local header, as libarchive names it in
// the format name ("ZIP 2.0 (deflation)"); -1 for any other.
int LocalMethod(archive *A)
{
  // Reads the name of the entry libarchive last read a header for. Stored (0) and deflated (8) are
  // the only methods CheckEntry accepts, so any other maps to -1 and then mismatches the
  // directory.
  const QByteArray name = archive_format_name(A);
  if (name.endsWith("(uncompressed)"))
    return 0;
  if (name.endsWith("(deflation)"))
    return 8;
  return -1;
}

} // namespace

// DOS date: years since 1980 in bits 9-15, month in 5-8, day in 0-4; time: hour in 11-15, minute
// in 5-10, seconds / 2 in 0-4. Example: time 0x6A3D gives 13:17:58 (29 * 2 seconds).
bool DosDateTimeToDateTime(quint16 ADate, quint16 ATime, TDateTime &AValue)
{
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(1980 + (ADate >> 9), (ADate >> 5) & 15, ADate & 31, date) ||
      !TryEncodeTime(ATime >> 11, (ATime >> 5) & 63, (ATime & 31) * 2, 0, time))
    return false;
  AValue = date + time;
  return true;
}

bool TZipFileEntry::IsFolder() const
{
  // A trailing separator, or the DOS directory attribute 0x10 in the low byte, or, for a Unix-made
  // entry, a directory mode in the high 16 bits.
  if (!Name.isEmpty() && IsSeparator(Name.back()))
    return true;
  if (Header.ExtFileAtt & 0x10)
    return true;
  return UnixMade() && S_ISDIR((Header.ExtFileAtt >> 16) & S_IFMT);
}

// What libarchive said about an entry's local header.
struct TLocalInfo
{
  // Result and Error come from MoveTo. Size is -1 when libarchive does not know the uncompressed
  // size; such sizes are not compared with the directory.
  int Result = ARCHIVE_OK;
  QString Error;
  int Method = -1;
  bool Encrypted = false;
  bool RegularFile = false;
  qint64 Size = -1;
};

// Owns the descriptor, closed on destruction; filled by ReadDirectory and then by OpenDescriptor's
// local-header pass, and only read from afterwards. Local, ByOffset and OffsetPos are all sized to
// Entries.
struct TMiniZip::TState
{
  int Fd = -1;
  qint64 FileSize = 0;
  qint64 EndPos = 0; // the end record's offset
  qint64 CentralOffset = 0;
  TZipEndHeader End;
  QList<TZipFileEntry> Entries;
  QList<TLocalInfo> Local;
  QList<int> ByOffset;  // entry indexes in local-header order, as libarchive walks them
  QList<int> OffsetPos; // entry index -> position in that order

  ~TState()
  {
    if (Fd >= 0)
      ::close(Fd);
  }

  bool ReadDirectory(QString &AError);
  bool FindEnd(qint64 &ACount, qint64 &ASize, QString &AError);
};

struct TMiniZip::TTarget
{
  // Parts is the path below the destination folder; Folder says a folder is to be made rather than
  // a file written.
  QStringList Parts;
  bool Folder = false;
};

// The end record is looked for over the largest comment there can be; the
// first one from the end whose numbers fit is taken, as libarchive does.
bool TMiniZip::TState::FindEnd(qint64 &ACount, qint64 &ASize, QString &AError)
{
  // The end record is 22 bytes plus a comment of at most 65535, so it lies within the last 65557
  // bytes; smaller files are read whole.
  const qint64 tail = qMin<qint64>(FileSize, kEndSize + 0xFFFF);
  QByteArray buf(tail, Qt::Uninitialized);
  if (tail < kEndSize || !ReadAt(Fd, FileSize - tail, buf.data(), tail)) {
    AError = QStringLiteral("kein Zip-Archiv");
    return false;
  }
  // Scans backwards from the last offset where a whole 22-byte record fits, so the candidate
  // nearest the end wins.
  for (qint64 i = tail - kEndSize; i >= 0; --i) {
    const char *p = buf.constData() + i;
    if (Le32(p) != kEndSig)
      continue;
    const qint64 pos = FileSize - tail + i;
    TZipEndHeader e;
    e.Signature = Le32(p);
    e.DiskNumber = Le16(p + 4);
    e.CentralDirDisk = Le16(p + 6);
    e.EntriesThisDisk = Le16(p + 8);
    e.TotalEntries = Le16(p + 10);
    e.CentralDirSize = Le32(p + 12);
    e.CentralDirOffset = Le32(p + 16);
    e.CommentLen = Le16(p + 20);
    // A comment that would run past the file end marks a false match, such as the signature bytes
    // inside data or a comment; the search goes on further back.
    if (pos + kEndSize + e.CommentLen > FileSize)
      continue;
    if (e.DiskNumber != 0 || e.CentralDirDisk != 0 || e.EntriesThisDisk != e.TotalEntries) {
      AError = QStringLiteral("Archive über mehrere Datenträger werden nicht unterstützt");
      return false;
    }
    qint64 count = e.TotalEntries, offset = e.CentralDirOffset, size = e.CentralDirSize, dirEnd = pos;
    char loc[kLocatorSize];
    // A ZIP64 locator, when present, sits right before the end record: disk of the ZIP64 end
    // record at 4, its offset at 8, number of disks at 16.
    if (pos >= kLocatorSize && ReadAt(Fd, pos - kLocatorSize, loc, kLocatorSize) && Le32(loc) == kLocator64Sig) {
      const quint64 end64 = Le64(loc + 8);
      char rec[kEnd64Size];
      if (Le32(loc + 4) != 0 || Le32(loc + 16) > 1) {
        AError = QStringLiteral("Archive über mehrere Datenträger werden nicht unterstützt");
        return false;
      }
      // The ZIP64 end record must lie wholly before the locator and its size field (offset 4) must
      // reach exactly to the locator; 12 is its signature and size field. Example: end record at
      // 1000, locator at 980, record at 924: the size must be 980 - 924 - 12 = 44.
      if (end64 > quint64(pos - kLocatorSize - kEnd64Size) || !ReadAt(Fd, qint64(end64), rec, kEnd64Size) ||
          Le32(rec) != kEnd64Sig || Le64(rec + 4) != quint64(pos - kLocatorSize - qint64(end64) - 12)) {
        AError = QStringLiteral("ZIP64-Verzeichnisende beschädigt");
        return false;
      }
      // Disk number (16), directory disk (20), and entries on this disk (24) against total entries
      // (32).
      if (Le32(rec + 16) != 0 || Le32(rec + 20) != 0 || Le64(rec + 24) != Le64(rec + 32)) {
        AError = QStringLiteral("Archive über mehrere Datenträger werden nicht unterstützt");
        return false;
      }
      // Count, size and offset are each bounded by the file size before the casts, so none turns
      // negative and the sums below cannot overflow.
      if (Le64(rec + 32) > quint64(FileSize) || Le64(rec + 40) > quint64(FileSize) ||
          Le64(rec + 48) > quint64(FileSize)) {
        AError = QStringLiteral("ZIP64-Verzeichnisende beschädigt");
        return false;
      }
      count = qint64(Le64(rec + 32));
      size = qint64(Le64(rec + 40));
      offset = qint64(Le64(rec + 48));
      dirEnd = qint64(end64);
    }
    // No data in front of the archive and nothing between the directory and
    // its end record: the offsets are then the file's own.
    if (offset + size != dirEnd || count > size / kCentralSize || size > kMaxCentralDir) {
      AError = QStringLiteral("Zentralverzeichnis beschädigt");
      return false;
    }
    // End keeps the 16/32-bit fields even when ZIP64 values were used; the real count and size go
    // out through ACount and ASize.
    End = e;
    EndPos = pos;
    CentralOffset = offset;
    ACount = count;
    ASize = size;
    return true;
  }
  AError = QStringLiteral("kein Zip-Archiv");
  return false;
}

bool TMiniZip::TState::ReadDirectory(QString &AError)
{
  qint64 count = 0, size = 0;
  if (!FindEnd(count, size, AError))
    return false;
  // size is at most kMaxCentralDir here, so this allocation is bounded.
  QByteArray dir(size, Qt::Uninitialized);
  if (!ReadAt(Fd, CentralOffset, dir.data(), size)) {
    AError = QStringLiteral("Zentralverzeichnis nicht lesbar");
    return false;
  }
  const char *d = dir.constData();
  qint64 pos = 0;
  Entries.reserve(count);
  for (qint64 n = 0; n < count; ++n) {
    if (pos + kCentralSize > size || Le32(d + pos) != kCentralSig) {
      AError = QStringLiteral("Zentralverzeichnis beschädigt");
      return false;
    }
    const char *p = d + pos;
    TZipFileEntry e;
    TZipFileHeader &h = e.Header;
    h.HeaderSig = Le32(p);
    h.VersionMadeBy0 = quint8(p[4]);
    h.VersionMadeBy1 = quint8(p[5]);
    h.VersionNeed = Le16(p + 6);
    h.Flag = Le16(p + 8);
    h.ComprMethod = Le16(p + 10);
    h.ModifTime = Le16(p + 12);
    h.ModifDate = Le16(p + 14);
    h.CRC32 = Le32(p + 16);
    h.ComprSize = Le32(p + 20);
    h.UnComprSize = Le32(p + 24);
    h.FileNameLen = Le16(p + 28);
    h.ExtraLen = Le16(p + 30);
    h.FileComLen = Le16(p + 32);
    h.DiskStart = Le16(p + 34);
    h.IntFileAtt = Le16(p + 36);
    h.ExtFileAtt = Le32(p + 38);
    h.RelOffLocal = Le32(p + 42);
    // At most 46 + 3 * 65535 bytes, so this cannot overflow.
    const qint64 total = kCentralSize + h.FileNameLen + h.ExtraLen + h.FileComLen;
    if (pos + total > size) {
      AError = QStringLiteral("Zentralverzeichnis beschädigt");
      return false;
    }
    e.FileName = QByteArray(p + kCentralSize, h.FileNameLen);
    e.sExtra = QByteArray(p + kCentralSize + h.FileNameLen, h.ExtraLen);
    e.FileComment = QByteArray(p + kCentralSize + h.FileNameLen + h.ExtraLen, h.FileComLen);
    pos += total;

    // Values too large for their field are in the ZIP64 field, in this order.
    e.UnComprSize = h.UnComprSize;
    e.ComprSize = h.ComprSize;
    e.RelOffLocal = h.RelOffLocal;
    e.DiskStart = h.DiskStart;
    QByteArray zip64;
    ExtraField(e.sExtra, 0x0001, zip64);
    qsizetype z = 0;
    // Takes the next 8 bytes of the ZIP64 field. Only values whose short field holds the marker
    // are present there, so z advances just for those: if only the compressed size is marked, it
    // comes from bytes 0-7. Values above the qint64 maximum are refused so they cannot turn
    // negative.
    auto take64 = [&](qint64 &AValue) {
      if (z + 8 > zip64.size())
        return false;
      const quint64 v = Le64(zip64.constData() + z);
      z += 8;
      if (v > quint64(std::numeric_limits<qint64>::max()))
        return false;
      AValue = qint64(v);
      return true;
    };
    bool ok = (h.UnComprSize != 0xFFFFFFFF || take64(e.UnComprSize)) &&
              (h.ComprSize != 0xFFFFFFFF || take64(e.ComprSize)) &&
              (h.RelOffLocal != 0xFFFFFFFF || take64(e.RelOffLocal));
    // The 4-byte disk number follows whatever 8-byte values were taken.
    if (ok && h.DiskStart == 0xFFFF) {
      ok = z + 4 <= zip64.size();
      if (ok)
        e.DiskStart = Le32(zip64.constData() + z);
    }
    if (!ok) {
      AError = QStringLiteral("ZIP64-Angaben fehlen");
      return false;
    }
    if (e.DiskStart != 0) {
      AError = QStringLiteral("Archive über mehrere Datenträger werden nicht unterstützt");
      return false;
    }
    DecodeName(e);
    Entries.append(std::move(e));
  }
  // The entries must use up the directory exactly; bytes left over mean the size in the end record
  // disagrees with them.
  if (pos != size) {
    AError = QStringLiteral("Zentralverzeichnis beschädigt");
    return false;
  }

  // Entries must not share or overlap their data: overlapping entries let a
  // small archive declare far more than it holds.
  ByOffset.resize(Entries.size());
  for (int i = 0; i < ByOffset.size(); ++i)
    ByOffset[i] = i;
  // Stable sort keeps directory order for equal offsets. Two entries at one offset always fail
  // below, since next - offset - 30 is then -30 and no size is below that.
  std::stable_sort(ByOffset.begin(), ByOffset.end(),
                   [&](int A, int B) { return Entries.at(A).RelOffLocal < Entries.at(B).RelOffLocal; });
  OffsetPos.resize(Entries.size());
  for (int k = 0; k < ByOffset.size(); ++k) {
    const TZipFileEntry &e = Entries.at(ByOffset.at(k));
    // Each entry's data must fit between its local header (at least 30 bytes, names not counted)
    // and the next header, the last one before the directory. Example: entries at 0 and 100 allow
    // at most 70 compressed bytes for the first.
    const qint64 next = k + 1 < ByOffset.size() ? Entries.at(ByOffset.at(k + 1)).RelOffLocal : CentralOffset;
    if (e.ComprSize > next - e.RelOffLocal - kLocalSize) {
      AError = QStringLiteral("Einträge überlappen sich");
      return false;
    }
    // OffsetPos is the inverse of ByOffset, used to hand MoveTo an entry's place in that order.
    OffsetPos[ByOffset.at(k)] = k;
  }
  return true;
}

// libarchive walks the entries through this; it sees the file only up to
// the end record, with the comment length set to 0, so that it finds the
// same end record whatever the length of the comment.
class TMiniZip::TReader
{
public:
  // The view ends right after the fixed 22 bytes of the end record, so any comment is cut off.
  explicit TReader(const TState &AState) : FState(AState), FSize(AState.EndPos + kEndSize)
  {
    // One 256 KiB buffer, refilled on every Read; the pointer handed to libarchive stays valid
    // until the next Read.
    FBuf.resize(256 * 1024);
  }
  ~TReader() { Close(); }
  TReader(const TReader &) = delete;
  TReader &operator=(const TReader &) = delete;

  archive *Archive() const { return FArchive; }

  bool Open(QString &AError)
  {
    Close();
    FPos = 0;
    FIndex = -1;
    FArchive = archive_read_new();
    if (!FArchive) {
      AError = QStringLiteral("kein Speicher");
      return false;
    }
    // The seekable ZIP reader moves through the view with Seek; read, seek and skip all stay
    // within FSize.
    archive_read_support_format_zip_seekable(FArchive);
    archive_read_set_callback_data(FArchive, this);
    archive_read_set_read_callback(FArchive, &TReader::Read);
    archive_read_set_seek_callback(FArchive, &TReader::Seek);
    archive_read_set_skip_callback(FArchive, &TReader::Skip);
    if (archive_read_open1(FArchive) != ARCHIVE_OK) {
      AError = ArchiveError(FArchive);
      Close();
      return false;
    }
    return true;
  }

  // Moves to the entry at APos in local-header order and gives libarchive's
  // result for its header; ARCHIVE_FATAL with AError when that fails.
  int MoveTo(int APos, archive_entry **AEntry, QString &AError)
  {
    TUtf8Locale locale;
    AError.clear();
    // libarchive only moves forward, so a backward move, or no handle, reopens and walks from the
    // first entry. Example: at FIndex 5, MoveTo(3) reopens and reads four headers. Callers going
    // in local-header order never reopen.
    if ((!FArchive || FIndex >= APos) && !Open(AError))
      return ARCHIVE_FATAL;
    int r = ARCHIVE_FATAL;
    // Results for skipped headers are dropped, warnings included; only the result for the header
    // at APos is returned. APos is never negative, so the loop runs at least once after an open.
    while (FIndex < APos) {
      r = archive_read_next_header(FArchive, AEntry);
      ++FIndex;
      if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) {
        AError = r == ARCHIVE_EOF ? QStringLiteral("Eintrag fehlt") : ArchiveError(FArchive);
        Close();
        return ARCHIVE_FATAL;
      }
    }
    // Warnings and retries come back with libarchive's text; the caller decides what they mean.
    if (r != ARCHIVE_OK)
      AError = ArchiveError(FArchive);
    return r;
  }

  // True when libarchive has no further entry.
  bool AtEnd()
  {
    TUtf8Locale locale;
    archive_entry *entry = nullptr;
    // Reads one header past the last; only used once every entry has been walked.
    return FArchive && archive_read_next_header(FArchive, &entry) == ARCHIVE_EOF;
  }

private:
  void Close()
  {
    if (FArchive)
      archive_read_free(FArchive);
    FArchive = nullptr;
  }

  static la_ssize_t Read(archive *A, void *AData, const void **ABuffer)
  {
    TReader *self = static_cast<TReader *>(AData);
    *ABuffer = self->FBuf.constData();
    // At most one buffer's worth, stopping at FSize; returning 0 tells libarchive the view has
    // ended.
    const qint64 n = qMin<qint64>(self->FBuf.size(), self->FSize - self->FPos);
    if (n <= 0)
      return 0;
    if (!ReadAt(self->FState.Fd, self->FPos, self->FBuf.data(), n)) {
      archive_set_error(A, EIO, "Lesefehler");
      return -1;
    }
    // The comment length, last two bytes of the view.
    for (qint64 k = self->FSize - 2; k < self->FSize; ++k)
      if (k >= self->FPos && k < self->FPos + n)
        self->FBuf[k - self->FPos] = '\0';
    // Example: FSize 1022 and a read covering 1000-1021 zero bytes 1020 and 1021; a read ending at
    // 1020 zeroes nothing.
    self->FPos += n;
    return la_ssize_t(n);
  }

  static la_int64_t Seek(archive *, void *AData, la_int64_t AOffset, int AWhence)
  {
    TReader *self = static_cast<TReader *>(AData);
    // SEEK_END counts from FSize, so libarchive sees a file that ends at the end record.
    const qint64 base = AWhence == SEEK_SET ? 0 : AWhence == SEEK_CUR ? self->FPos : self->FSize;
    qint64 pos = 0;
    // Overflow or a negative position fails the seek; positions past the end are clamped to it.
    if (__builtin_add_overflow(base, qint64(AOffset), &pos) || pos < 0)
      return ARCHIVE_FATAL;
    self->FPos = qMin(pos, self->FSize);
    return self->FPos;
  }

  static la_int64_t Skip(archive *, void *AData, la_int64_t ARequest)
  {
    TReader *self = static_cast<TReader *>(AData);
    // Clamped to what is left of the view; returning the amount actually skipped tells libarchive
    // about a short skip.
    const qint64 n = qBound(qint64(0), qint64(ARequest), self->FSize - self->FPos);
    self->FPos += n;
    return n;
  }

  const TState &FState;
  const qint64 FSize;
  qint64 FPos = 0;
  QByteArray FBuf;
  archive *FArchive = nullptr;
  int FIndex = -1;
};

TMiniZip::TMiniZip() = default;

TMiniZip::~TMiniZip() = default;

bool TMiniZip::IsOpen() const { return F != nullptr; }

void TMiniZip::RequireOpen() const
{
  // Every accessor that needs an archive throws rather than returning a value.
  if (!F)
    throw EMiniZipError(QStringLiteral("No Zipfile opened"));
}

// Returns false so callers can fail with a single return statement.
bool TMiniZip::Fail(const QString &AMessage)
{
  FLastError = AMessage;
  return false;
}

const QList<TZipFileEntry> &TMiniZip::FileHeaderList() const
{
  RequireOpen();
  return F->Entries;
}

const TZipEndHeader &TMiniZip::ZipHd() const
{
  RequireOpen();
  return F->End;
}

void TMiniZip::CloseZipfile()
{
  F.reset();
  FZipfile.clear();
  // -1 marks the total size as not yet computed.
  FAllUnComprSize = -1;
}

bool TMiniZip::OpenZipfile(const QString &AZipFileName, bool ACreateIt)
{
  if (ACreateIt)
    return Fail(QStringLiteral("Zip-Archive können nicht geschrieben werden"));
  // Compares absolute paths, not file identity; the same path keeps the archive already open.
  if (F && QFileInfo(AZipFileName).absoluteFilePath() == QFileInfo(FZipfile).absoluteFilePath())
    return true;
  return OpenDescriptor(::open(QFile::encodeName(AZipFileName).constData(), O_RDONLY | O_CLOEXEC), AZipFileName);
}

bool TMiniZip::OpenZipfile(int AFd, const QString &AName)
{
  // Duplicated, so the caller keeps its own descriptor and the state closes only the copy; a
  // negative AFd goes on as a failed open.
  return OpenDescriptor(AFd >= 0 ? ::fcntl(AFd, F_DUPFD_CLOEXEC, 0) : -1, AName);
}

bool TMiniZip::OpenDescriptor(int AFd, const QString &AZipFileName)
{
  // errno from open is taken first, since CloseZipfile and later calls may change it.
  const int openError = errno;
  // The previous archive is closed even when the new one then fails to open.
  CloseZipfile();
  FLastError.clear();
  auto fail = [&](const QString &AReason) {
    return Fail(QStringLiteral("%1 ist kein lesbares Zip-Archiv: %2").arg(AZipFileName, AReason));
  };

  // The state becomes F only at the end; on any failure it is destroyed here, which closes the
  // descriptor.
  auto state = std::make_unique<TState>();
  state->Fd = AFd;
  struct stat st{};
  if (state->Fd < 0)
    return fail(QString::fromLocal8Bit(std::strerror(openError)));
  if (::fstat(state->Fd, &st) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (!S_ISREG(st.st_mode))
    return fail(QStringLiteral("keine Datei"));
  state->FileSize = st.st_size;
  QString error;
  if (!state->ReadDirectory(error))
    return fail(error);

  // libarchive must read the same entries: as many, in the same places, of
  // the same sizes. What it finds wrong in a local header fails that entry.
  state->Local.resize(state->Entries.size());
  // Walked in ByOffset order, so MoveTo only moves forward and each header is read once.
  if (!state->Entries.isEmpty()) {
    TReader reader(*state);
    for (int k = 0; k < state->ByOffset.size(); ++k) {
      const int index = state->ByOffset.at(k);
      archive_entry *entry = nullptr;
      TLocalInfo &info = state->Local[index];
      info.Result = reader.MoveTo(k, &entry, error);
      if (info.Result == ARCHIVE_FATAL)
        return fail(error);
      // Non-fatal results are kept per entry: opening succeeds, and CheckEntry refuses just those
      // entries.
      info.Error = error;
      info.Method = LocalMethod(reader.Archive());
      info.Encrypted = archive_entry_is_encrypted(entry) != 0;
      info.RegularFile = archive_entry_filetype(entry) == AE_IFREG;
      info.Size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
      // Sizes are compared only for regular files whose size libarchive knows.
      if (info.RegularFile && info.Size >= 0 && info.Size != state->Entries.at(index).UnComprSize)
        return fail(QStringLiteral("Verzeichnis und Einträge passen nicht zusammen"));
    }
    // An entry libarchive finds beyond those the directory lists fails the open.
    if (!reader.AtEnd())
      return fail(QStringLiteral("Verzeichnis und Einträge passen nicht zusammen"));
  }
  F = std::move(state);
  FZipfile = AZipFileName;
  FAllUnComprSize = -1;
  return true;
}

bool TMiniZip::CheckEntry(int AIndex, TTarget &ATarget)
{
  const TZipFileEntry &e = F->Entries.at(AIndex);
  const TLocalInfo &local = F->Local.at(AIndex);
  const QString name = Shown(e.Name);
  const quint16 flag = e.Header.Flag;
  const quint16 method = e.Header.ComprMethod;
  // A name that failed to decode, or that SplitName refuses, stops the entry before anything else
  // is checked.
  if (!e.NameValid || !SplitName(e.Name, ATarget.Parts))
    return Fail(QStringLiteral("Unzulässiger Name im Archiv: %1").arg(name));
  ATarget.Folder = e.IsFolder();
  if (e.UnixMade()) {
    // The Unix file type in the high 16 bits; 0 means none given, and only plain files and folders
    // pass.
    const quint32 type = (e.Header.ExtFileAtt >> 16) & S_IFMT;
    if (type != 0 && type != S_IFREG && type != S_IFDIR)
      return Fail(QStringLiteral("Verknüpfungen und Gerätedateien werden nicht entpackt: %1").arg(name));
  }
  // Encryption counts whether the directory flags or the local header say so.
  if ((flag & (kFlagEncrypted | kFlagStrong | kFlagDirEncrypted)) || local.Encrypted)
    return Fail(QStringLiteral("Verschlüsselte Einträge werden nicht unterstützt: %1").arg(name));
  if ((method != 0 && method != 8) || (flag & kFlagPatched))
    return Fail(QStringLiteral("Nicht unterstützte Kompressionsmethode %1: %2").arg(method).arg(name));
  // Any warning libarchive gave for this entry's local header refuses it, with libarchive's text.
  if (local.Result != ARCHIVE_OK)
    return Fail(QStringLiteral("Fehlerhafter Eintrag %1: %2").arg(name, local.Error));
  if (local.Method != method)
    return Fail(QStringLiteral("Fehlerhafter Eintrag %1: die Kompressionsmethode im lokalen Kopf weicht ab").arg(name));
  TDateTime time = 0;
  if (!DosDateTimeToDateTime(e.Header.ModifDate, e.Header.ModifTime, time))
    return Fail(QStringLiteral("Ungültiges Datum im Archiv: %1").arg(name));
  // A folder must declare no data, and a stored entry the same size packed and unpacked.
  if ((ATarget.Folder && e.UnComprSize != 0) || (method == 0 && e.ComprSize != e.UnComprSize))
    return Fail(QStringLiteral("Fehlerhafter Eintrag %1: die Grössen passen nicht zusammen").arg(name));
  // Without paths only the last part remains; callers skip folders in that mode.
  if (FUzWithoutPath)
    ATarget.Parts = QStringList{ATarget.Parts.last()};
  return true;
}

bool TMiniZip::CheckAll(const QList<int> &AIndexes, const QString &ADestDir, QList<TTarget> &ATargets)
{
  ATargets.clear();
  // Sized to all entries so targets are indexed by entry index; only those in AIndexes are filled.
  ATargets.resize(F->Entries.size());
  qint64 needed = 0;
  for (const int i : AIndexes) {
    if (!CheckEntry(i, ATargets[i]))
      return false;
    if (!ATargets.at(i).Folder)
      needed = SaturatedAdd(needed, F->Entries.at(i).UnComprSize);
  }
  // The folder may not exist yet: ask the file system it would be made on.
  QFileInfo dir(QDir(ADestDir).absolutePath());
  // Climbs to the nearest existing ancestor. Example: for /data/new/sub where only /data exists,
  // /data is asked.
  while (!dir.exists() && !dir.isRoot())
    dir = QFileInfo(dir.absolutePath());
  const qint64 available = QStorageInfo(dir.absoluteFilePath()).bytesAvailable();
  // A negative value means the space is unknown and the check is skipped. Only file sizes count,
  // not folders.
  if (available >= 0 && needed > available)
    return Fail(QStringLiteral("Zu wenig Platz in %1: %2 Bytes nötig, %3 Bytes frei")
                    .arg(ADestDir)
                    .arg(needed)
                    .arg(available));
  return true;
}

// The data blocks of one entry, each checked against what the directory
// declares: in order, no more than the size, and size and CRC right at the
// end.
class TMiniZip::TEntryCursor
{
public:
  TEntryCursor(const TZipFileEntry &AEntry, TReader &AReader)
      : FName(Shown(AEntry.Name)), FMethod(AEntry.Header.ComprMethod), FCRC(AEntry.Header.CRC32),
        FSize(AEntry.UnComprSize), FReader(AReader)
  {
  }

  qint64 Size() const { return FSize; }
  qint64 Done() const { return FDone; }

  // Moves the reader to the entry at APos in local-header order.
  bool Start(int APos, QString &AError)
  {
    archive_entry *entry = nullptr;
    QString error;
    if (FReader.MoveTo(APos, &entry, error) != ARCHIVE_OK)
      return Failed(error, AError);
    // Checks the header just moved to against the directory again: the method must match and it
    // must not be encrypted.
    if (LocalMethod(FReader.Archive()) != FMethod || archive_entry_is_encrypted(entry))
      return Failed(QStringLiteral("der lokale Kopf weicht ab"), AError);
    return true;
  }

  // 1 with the next block, 0 at a good end, -1 with AError.
  int Next(const char *&AData, qint64 &ALength, QString &AError)
  {
    for (;;) {
      const void *buf = nullptr;
      size_t len = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(FReader.Archive(), &buf, &len, &offset);
      if (r == ARCHIVE_EOF)
        break;
      if (r != ARCHIVE_OK)
        return Broken(ArchiveError(FReader.Archive()), AError);
      // The offset is where this block starts in the entry's data; it must equal what has been
      // delivered, so gaps are refused.
      if (offset != FDone)
        return Broken(QStringLiteral("Lücke in den Daten"), AError);
      // Refused before the block is taken, so a target never grows past the size declared and
      // counted in CheckAll.
      if (qint64(len) > FSize - FDone)
        return Broken(QStringLiteral("mehr Daten als angegeben"), AError);
      // libarchive ends some entries with an empty block without a buffer,
      // and zlib restarts the CRC for a null buffer.
      if (len == 0)
        continue;
      FRunningCRC = crc32_z(FRunningCRC, static_cast<const Bytef *>(buf), len);
      FDone += qint64(len);
      AData = static_cast<const char *>(buf);
      ALength = qint64(len);
      return 1;
    }
    // At libarchive's end, both the total and the CRC must match the directory.
    if (FDone != FSize)
      return Broken(QStringLiteral("weniger Daten als angegeben"), AError);
    if (quint32(FRunningCRC) != FCRC)
      return Broken(QStringLiteral("CRC-Fehler"), AError);
    return 0;
  }

private:
  bool Failed(const QString &AReason, QString &AError) const
  {
    AError = QStringLiteral("Fehlerhafter Eintrag %1: %2").arg(FName, AReason);
    return false;
  }
  int Broken(const QString &AReason, QString &AError) const
  {
    Failed(AReason, AError);
    return -1;
  }

  const QString FName;
  const quint16 FMethod;
  const quint32 FCRC;
  const qint64 FSize;
  TReader &FReader;
  qint64 FDone = 0;
  // zlib's start value for a CRC over no data.
  uLong FRunningCRC = crc32_z(0, nullptr, 0);
};

bool TMiniZip::ReadEntry(TReader &AReader, int AIndex, const std::function<bool(const char *, qint64)> &ASink)
{
  TEntryCursor cursor(F->Entries.at(AIndex), AReader);
  QString error;
  if (!cursor.Start(F->OffsetPos.at(AIndex), error))
    return Fail(error);
  // Progress is reported as (0, size) once, then after each block.
  if (OnProgress)
    OnProgress(0, cursor.Size());
  const char *data = nullptr;
  qint64 len = 0;
  int r = 0;
  while ((r = cursor.Next(data, len, error)) > 0) {
    // A sink that refuses stops reading; it sets FLastError itself when it wants a message.
    if (!ASink(data, len))
      return false;
    if (OnProgress)
      OnProgress(cursor.Done(), cursor.Size());
  }
  // True at a good end; otherwise the cursor's message goes to FLastError and false comes back.
  return r == 0 || Fail(error);
}

bool TMiniZip::ExtractEntry(TReader &AReader, int AIndex, const TTarget &ATarget, const QString &ADestDir)
{
  const TZipFileEntry &e = F->Entries.at(AIndex);
  // Built from parts SplitName accepted, so no part is "..", empty or ".".
  const QString path = QDir(ADestDir).absolutePath() + QLatin1Char('/') + ATarget.Parts.join(QLatin1Char('/'));
  if (ATarget.Folder) {
    if (!QDir().mkpath(path))
      return Fail(QStringLiteral("Der Ordner %1 kann nicht angelegt werden").arg(path));
    return true;
  }
  const QByteArray target = QFile::encodeName(path);
  struct stat st{};
  // lstat, so a link at the target is not followed; the rename below replaces the link itself, not
  // the file it points to.
  const bool exists = ::lstat(target.constData(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    return Fail(QStringLiteral("%1 ist ein Ordner").arg(path));
  bool overwrite = FUzOverwrite;
  // The callback sees the path and may change the overwrite decision for this file.
  if (OnUnzipFile)
    OnUnzipFile(path, overwrite);
  if (exists && !overwrite)
    return Fail(QStringLiteral("Die Datei %1 existiert bereits").arg(path));
  // Parts is never empty, so the path always has a '/' after the destination folder.
  const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
  if (!QDir().mkpath(folder))
    return Fail(QStringLiteral("Der Ordner %1 kann nicht angelegt werden").arg(folder));

  // A replaced file keeps its mode; a new one is executable only when a
  // Unix-made entry says so. Never setuid, setgid, sticky or writable by
  // group or others.
  mode_t mode = 0644;
  // Examples: an existing 0600 file stays 0600; an existing 04755 file becomes 0755; a new Unix
  // entry with mode 0700 gets 0755; others get 0644.
  if (exists && S_ISREG(st.st_mode))
    mode = st.st_mode & 07777;
  else if (e.UnixMade() && ((e.Header.ExtFileAtt >> 16) & 0111))
    mode = 0755;
  mode &= 0755;

  // The target is only replaced once the entry has proved whole.
  QByteArray temp = QFile::encodeName(folder) + "/.tralo-unzip-XXXXXX";
  // mkostemp replaces the Xs and creates the file with mode 0600; being in the target's folder
  // keeps the rename on one file system.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return Fail(QStringLiteral("In %1 kann nicht geschrieben werden: %2")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
  // Closes the descriptor and deletes the temporary file on every early return.
  struct TTempGuard
  {
    QByteArray Path;
    int Fd;
    ~TTempGuard()
    {
      if (Fd >= 0)
        ::close(Fd);
      if (!Path.isEmpty())
        ::unlink(Path.constData());
    }
  } guard{temp, fd};

  const bool read = ReadEntry(AReader, AIndex, [&](const char *AData, qint64 ALength) {
    if (WriteAll(fd, AData, ALength))
      return true;
    Fail(QStringLiteral("Fehler beim Schreiben von %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  });
  if (!read)
    return false;
  // The mode is set on the descriptor before it is closed.
  const bool closed = ::fchmod(fd, mode) == 0 && ::close(fd) == 0;
  guard.Fd = -1;
  if (!closed)
    return Fail(QStringLiteral("Fehler beim Schreiben von %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  TDateTime time = 0;
  // CheckEntry already proved the date valid, so the result is not checked here.
  DosDateTimeToDateTime(e.Header.ModifDate, e.Header.ModifTime, time);
  // The time is set before the rename, so the target never shows the write time.
  if (!SetFileModified(QFile::decodeName(temp), time))
    return Fail(QStringLiteral("Die Dateizeit von %1 kann nicht gesetzt werden").arg(path));
  // rename replaces an existing target in one step.
  if (::rename(temp.constData(), target.constData()) != 0)
    return Fail(QStringLiteral("%1 kann nicht ersetzt werden: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  // The file now has the target's name, so the guard must not delete it.
  guard.Path.clear();
  return true;
}

bool TMiniZip::UnzipAllTo(const QString &ADestDir)
{
  RequireOpen();
  FLastError.clear();
  // Every entry is checked before anything is written, so one bad entry stops the whole extraction
  // with nothing on disk.
  QList<int> all(F->Entries.size());
  for (int i = 0; i < all.size(); ++i)
    all[i] = i;
  QList<TTarget> targets;
  if (!CheckAll(all, ADestDir, targets))
    return false;
  TReader reader(*F);
  // Directory order: when it differs from local-header order, the reader reopens for entries that
  // lie earlier in the file.
  for (const int i : std::as_const(all)) {
    if (FUzWithoutPath && targets.at(i).Folder)
      continue;
    if (!ExtractEntry(reader, i, targets.at(i), ADestDir))
      return false;
    Delay(0);
  }
  return true;
}

bool TMiniZip::UnzipAllTo(const QString &ASourceZipFile, const QString &ADestDir)
{
  if (!OpenZipfile(ASourceZipFile, false))
    return false;
  return UnzipAllTo(ADestDir);
}

bool TMiniZip::ExtractFileTo(const QString &AFileNameInZip, const QString &ADestDir)
{
  int index = -1;
  if (!GetIndexFromFileName(AFileNameInZip, index))
    return Fail(QStringLiteral("%1 ist nicht im Archiv").arg(Shown(AFileNameInZip)));
  QList<TTarget> targets;
  // Free space is checked against this entry alone.
  if (!CheckAll({index}, ADestDir, targets))
    return false;
  if (FUzWithoutPath && targets.at(index).Folder)
    return true;
  TReader reader(*F);
  return ExtractEntry(reader, index, targets.at(index), ADestDir);
}

// For reads into memory: the entry must pass CheckEntry, not be a folder and be no larger than
// FMaxMemSize.
bool TMiniZip::FindReadable(const QString &AFileNameInZip, int &AIndex)
{
  if (!GetIndexFromFileName(AFileNameInZip, AIndex))
    return Fail(QStringLiteral("%1 ist nicht im Archiv").arg(Shown(AFileNameInZip)));
  TTarget target;
  if (!CheckEntry(AIndex, target))
    return false;
  const TZipFileEntry &e = F->Entries.at(AIndex);
  if (target.Folder)
    return Fail(QStringLiteral("%1 ist ein Ordner").arg(Shown(e.Name)));
  if (e.UnComprSize > FMaxMemSize)
    return Fail(QStringLiteral("%1 ist zu gross (%2 Bytes)").arg(Shown(e.Name)).arg(e.UnComprSize));
  return true;
}

bool TMiniZip::ExtractFileToMemStream(const QString &AFileNameInZip)
{
  // Any previous contents are dropped first, so a failure leaves an empty, closed stream.
  FMemStream.close();
  FMemStream.setData(QByteArray());
  int index = -1;
  if (!FindReadable(AFileNameInZip, index))
    return false;
  QByteArray data;
  // The declared size is at most FMaxMemSize, and the cursor never delivers more than it.
  data.reserve(F->Entries.at(index).UnComprSize);
  TReader reader(*F);
  if (!ReadEntry(reader, index, [&](const char *AData, qint64 ALength) {
        data.append(AData, ALength);
        return true;
      }))
    return false;
  // Opened read-only at position 0.
  FMemStream.setData(data);
  FMemStream.open(QIODevice::ReadOnly);
  return true;
}

TMiniZip::TEntryStream::TEntryStream() = default;

TMiniZip::TEntryStream::~TEntryStream() = default;

std::unique_ptr<TMiniZip::TEntryStream> TMiniZip::OpenFileStream(const QString &AFileNameInZip)
{
  int index = -1;
  if (!FindReadable(AFileNameInZip, index))
    return nullptr;
  // The stream has its own reader but reads through F's state, so the archive must stay open while
  // the stream is used.
  std::unique_ptr<TEntryStream> stream(new TEntryStream);
  stream->FReader = std::make_unique<TReader>(*F);
  stream->FCursor = std::make_unique<TEntryCursor>(F->Entries.at(index), *stream->FReader);
  QString error;
  if (!stream->FCursor->Start(F->OffsetPos.at(index), error)) {
    Fail(error);
    return nullptr;
  }
  return stream;
}

qint64 TMiniZip::TEntryStream::Read(char *ABuffer, qint64 AMax)
{
  // Pulls blocks until one has data or the cursor has ended (0) or failed (-1, with FError set).
  while (FLeft == 0 && FState > 0)
    FState = FCursor->Next(FData, FLeft, FError);
  if (FState < 0)
    return -1;
  // A negative AMax counts as 0; at a good end this returns 0, after a failure -1.
  const qint64 n = qMin(FLeft, qMax<qint64>(AMax, 0));
  if (n == 0)
    return 0;
  std::memcpy(ABuffer, FData, size_t(n));
  FData += n;
  FLeft -= n;
  return n;
}

bool TMiniZip::GetIndexFromFileName(const QString &AFileNameInZip, int &AIndex)
{
  RequireOpen();
  FLastError.clear();
  // Backslashes count as slashes on both sides and case is ignored, so "Dir\File.TXT" finds
  // "dir/file.txt"; the first match in directory order wins.
  QString wanted = AFileNameInZip;
  wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
  for (int i = 0; i < F->Entries.size(); ++i) {
    QString name = F->Entries.at(i).Name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
      AIndex = i;
      return true;
    }
  }
  // No message is set here; callers write their own.
  return false;
}

void TMiniZip::ListUnzFiles()
{
  RequireOpen();
  qint64 sum = 0;
  // OnListFile is called per entry in directory order; the total saturates rather than
  // overflowing.
  for (const TZipFileEntry &e : std::as_const(F->Entries)) {
    if (OnListFile)
      OnListFile(e.Name, e.UnComprSize);
    sum = SaturatedAdd(sum, e.UnComprSize);
  }
  FAllUnComprSize = sum;
}

qint64 TMiniZip::AllUnComprSize()
{
  RequireOpen();
  // Computed once per open; CloseZipfile and each new open reset the cache.
  if (FAllUnComprSize < 0)
    ListUnzFiles();
  return FAllUnComprSize;
}
