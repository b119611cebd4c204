/*
 * Reads an .xls workbook for the sheets' used ranges and shared-text count, and, for one sheet,
 * the results of formula cells and boolean cells as text. TCompoundFile opens the compound file
 * (sector table, directory, mini stream) and hands out the workbook stream by name. WalkRecords
 * steps through its BIFF records: first the globals, then, for cell results, the named sheet's
 * records from the offset its BOUNDSHEET gives. Cells are keyed as row << 16 | column.
 */
#include "calculation/uXlsCellExtras.h"

#include "calculation/uSheetNumberFormat.h"
#include "platform/rtl/rtlCodePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <cstring>
#include <vector>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TImportSheetReader", AText); }

// This limit is checked before the whole file is read into memory.
constexpr qint64 cMaxFile = qint64(256) << 20;
// Ids from this value up are no sector; ValidSector rejects all of them.
constexpr quint32 cEndOfChain = 0xFFFFFFFE;

// Little-endian; callers make sure AAt + 1 lies inside A. Example: bytes 34 12 give 0x1234.
quint16 U16(const QByteArray &A, qint64 AAt)
{
  return quint16(quint8(A[AAt])) | quint16(quint8(A[AAt + 1])) << 8;
}

quint32 U32(const QByteArray &A, qint64 AAt) { return quint32(U16(A, AAt)) | quint32(U16(A, AAt + 2)) << 16; }

class TCompoundFile
{
public:
  QString Error;

  // Must succeed before Stream. Builds, in order, the sector table, the directory and, if present,
  // the mini sector table and mini stream; a failure sets Error.
  bool Open(const QByteArray &AData)
  {
    FData = AData;
    static const char cSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (FData.size() < 512 || std::memcmp(FData.constData(), cSignature, 8) != 0)
      return Fail(Tr("Die Datei ist keine Excel-Arbeitsmappe."));
    // The sector size is 2 to this power: 9 gives 512 bytes, 12 gives 4096. Offset puts sector n
    // after one header-sized sector, so sector 0 starts at 512 with 512-byte sectors.
    const quint16 Shift = U16(FData, 30);
    if (Shift != 9 && Shift != 12)
      return Fail(Tr("Ungültige Sektorgrösse."));
    FSectorSize = 1 << Shift;
    FMiniCutoff = U32(FData, 56);
    // The sectors of the allocation table: 109 in the header, then the chain
    // of extension sectors.
    const quint32 FatSectors = U32(FData, 44);
    std::vector<quint32> FatIds;
    for (int I = 0; I < 109 && FatIds.size() < FatSectors; ++I)
      FatIds.push_back(U32(FData, 76 + I * 4));
    quint32 Difat = U32(FData, 68);
    // Guard bounds the walk by the file's sector count, so a looping chain ends in an error
    // instead of running on.
    for (quint32 Guard = 0; FatIds.size() < FatSectors && Difat < cEndOfChain; ++Guard) {
      if (Guard > SectorCount() || !ValidSector(Difat))
        return Fail(Tr("Die Sektortabelle ist beschädigt."));
      const qint64 At = Offset(Difat);
      // The last 4 bytes of each extension sector link to the next one, which leaves 127 ids with
      // 512 bytes.
      const int PerSector = FSectorSize / 4 - 1;
      for (int I = 0; I < PerSector && FatIds.size() < FatSectors; ++I)
        FatIds.push_back(U32(FData, At + I * 4));
      Difat = U32(FData, At + PerSector * 4);
    }
    for (quint32 Id : FatIds) {
      if (!ValidSector(Id))
        return Fail(Tr("Die Sektortabelle ist beschädigt."));
      // Each table sector holds FSectorSize / 4 next-sector ids, 128 for 512 bytes.
      for (int I = 0; I < FSectorSize / 4; ++I)
        FFat.push_back(U32(FData, Offset(Id) + I * 4));
    }
    QByteArray Dir;
    if (!Chain(U32(FData, 48), FFat, -1, Dir))
      return false;
    for (qint64 At = 0; At + 128 <= Dir.size(); At += 128) {
      // Each entry is 128 bytes: a UTF-16 name with its byte count at 64, type at 66, start at 116
      // and size at 120. The count includes the terminating zero, so 18 bytes give 8 characters;
      // the cap keeps the name inside the entry.
      const int NameBytes = std::min<int>(U16(Dir, At + 64), 64);
      TEntry E;
      E.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(Dir.constData() + At),
                                  std::max(0, NameBytes / 2 - 1));
      E.Type = quint8(Dir[At + 66]);
      E.Start = U32(Dir, At + 116);
      E.Size = U32(Dir, At + 120);
      FEntries.push_back(E);
    }
    // The first entry must be the root (type 5), whose chain holds the mini stream.
    if (FEntries.empty() || FEntries.front().Type != 5)
      return Fail(Tr("Das Verzeichnis der Datei ist beschädigt."));
    const quint32 MiniFatStart = U32(FData, 60);
    if (MiniFatStart < cEndOfChain) {
      QByteArray MiniFat;
      if (!Chain(MiniFatStart, FFat, -1, MiniFat) ||
          !Chain(FEntries.front().Start, FFat, FEntries.front().Size, FMiniStream))
        return false;
      for (qint64 At = 0; At + 4 <= MiniFat.size(); At += 4)
        FMiniFat.push_back(U32(MiniFat, At));
    }
    return true;
  }

  // A stream of the root storage by name; false when missing or damaged.
  bool Stream(const QStringList &ANames, QByteArray &AData)
  {
    // Only type-2 entries are streams. The first one in directory order whose name matches any of
    // ANames, ignoring case, is read.
    for (const TEntry &E : FEntries)
      if (E.Type == 2 && ANames.contains(E.Name, Qt::CaseInsensitive)) {
        // Streams smaller than the header's cutoff live in the mini stream.
        if (E.Size < FMiniCutoff)
          return MiniChain(E.Start, E.Size, AData);
        return Chain(E.Start, FFat, E.Size, AData);
      }
    return Fail(Tr("Die Arbeitsmappe enthält keinen Datenstrom \"Workbook\"."));
  }

private:
  struct TEntry
  {
    QString Name;
    quint8 Type = 0;
    quint32 Start = 0;
    quint32 Size = 0;
  };

  bool Fail(const QString &AMessage)
  {
    Error = AMessage;
    return false;
  }
  quint32 SectorCount() const { return quint32(FData.size() / FSectorSize); }
  bool ValidSector(quint32 AId) const { return AId < cEndOfChain && Offset(AId) + FSectorSize <= FData.size(); }
  qint64 Offset(quint32 AId) const { return (qint64(AId) + 1) * FSectorSize; }

  // The sectors of a chain joined, cut to ASize when that is not -1.
  bool Chain(quint32 AStart, const std::vector<quint32> &AFat, qint64 ASize, QByteArray &AOut)
  {
    AOut.clear();
    // Guard stops a looping chain, and the table check rejects links past FFat. Example: ASize
    // 1000 with 512-byte sectors stops after two sectors (1024 bytes), cut to 1000, without
    // following the next link.
    for (quint32 Id = AStart, Guard = 0; Id != cEndOfChain; ++Guard) {
      if (Guard > SectorCount() || !ValidSector(Id) || Id >= AFat.size())
        return Fail(Tr("Eine Sektorkette der Datei ist beschädigt."));
      AOut.append(FData.constData() + Offset(Id), FSectorSize);
      if (ASize >= 0 && AOut.size() >= ASize)
        break;
      Id = AFat[Id];
    }
    if (ASize >= 0) {
      if (AOut.size() < ASize)
        return Fail(Tr("Ein Datenstrom der Datei ist zu kurz."));
      AOut.truncate(ASize);
    }
    return true;
  }

  bool MiniChain(quint32 AStart, qint64 ASize, QByteArray &AOut)
  {
    AOut.clear();
    const quint32 Count = quint32(FMiniStream.size() / 64);
    // Follows 64-byte mini sectors through FMiniFat until ASize bytes are gathered, not until an
    // end mark; ASize 0 reads nothing.
    for (quint32 Id = AStart, Guard = 0; AOut.size() < ASize; ++Guard) {
      if (Guard > Count || Id >= Count || Id >= FMiniFat.size())
        return Fail(Tr("Eine Sektorkette der Datei ist beschädigt."));
      AOut.append(FMiniStream.constData() + qint64(Id) * 64, 64);
      Id = FMiniFat[Id];
    }
    AOut.truncate(ASize);
    return true;
  }

  QByteArray FData;
  int FSectorSize = 512;
  quint32 FMiniCutoff = 4096;
  // For each sector id, the id of the next sector in its chain.
  std::vector<quint32> FFat, FMiniFat;
  std::vector<TEntry> FEntries;
  QByteArray FMiniStream;
};

// A BIFF8 string of ACount characters at AAt with its option byte first.
QString BiffChars(const QByteArray &ARecord, qint64 AAt, int ACount)
{
  // Bit 0 of the option byte selects two bytes per character; otherwise each byte is read as
  // Latin-1. The count is clamped to the bytes left in ARecord.
  if (AAt >= ARecord.size())
    return QString();
  const bool Wide = quint8(ARecord[AAt]) & 1;
  const qint64 From = AAt + 1;
  const qint64 Avail = ARecord.size() - From;
  if (Wide) {
    const int N = int(std::min<qint64>(ACount, Avail / 2));
    QString S(N, Qt::Uninitialized);
    for (int I = 0; I < N; ++I)
      S[I] = QChar(U16(ARecord, From + I * 2));
    return S;
  }
  const int N = int(std::min<qint64>(ACount, Avail));
  return QString::fromLatin1(ARecord.constData() + From, N);
}

// The workbook stream of an .xls (BIFF5 "Book" or BIFF8 "Workbook").
bool ReadBookStream(const QString &AFileName, QByteArray &ABook, QString &AError)
{
  QFile F(AFileName);
  if (!F.open(QIODevice::ReadOnly)) {
    AError = F.errorString();
    return false;
  }
  if (F.size() > cMaxFile) {
    AError = Tr("Die Datei ist grösser als %1 MB.").arg(cMaxFile >> 20);
    return false;
  }
  TCompoundFile Cf;
  // Whichever of Workbook and Book comes first in the directory is read.
  if (!Cf.Open(F.readAll()) || !Cf.Stream({QStringLiteral("Workbook"), QStringLiteral("Book")}, ABook)) {
    AError = Cf.Error;
    return false;
  }
  return true;
}

// The records of ABook from AAt on; AVisit returns false to stop.
void WalkRecords(const QByteArray &ABook, qint64 AAt, const std::function<bool(quint16, const QByteArray &)> &AVisit)
{
  // Each record is a 4-byte header (type, then length) followed by its data; a record running past
  // the end stops the walk.
  while (AAt + 4 <= ABook.size()) {
    const quint16 Type = U16(ABook, AAt);
    const quint16 Length = U16(ABook, AAt + 2);
    if (AAt + 4 + Length > ABook.size())
      return;
    if (!AVisit(Type, ABook.mid(AAt + 4, Length)))
      return;
    AAt += 4 + Length;
  }
}

} // namespace

bool ReadXlsDimensions(const QString &AFileName, QList<TXlsDimension> &ADimensions, qint64 &ASharedTexts,
                       QString &AError)
{
  ADimensions.clear();
  ASharedTexts = 0;
  QByteArray Book;
  if (!ReadBookStream(AFileName, Book, AError))
    return false;
  // The walk covers the sheets as well as the globals, so every DIMENSIONS record is appended, in
  // stream order.
  WalkRecords(Book, 0, [&ADimensions, &ASharedTexts](quint16 AType, const QByteArray &ARec) {
    // SST: the total count of cells naming a text, then the count of texts.
    if (AType == 0x00FC && ARec.size() >= 8)
      ASharedTexts = std::max(ASharedTexts, qint64(U32(ARec, 4)));
    if (AType != 0x0200) // DIMENSIONS
      return true;
    // BIFF8 counts rows in 32 bits, BIFF5 in 16; the last row and column
    // are those after the last used ones.
    if (ARec.size() >= 14)
      ADimensions.append({qint64(U32(ARec, 4)), qint64(U16(ARec, 10))});
    else if (ARec.size() >= 10)
      ADimensions.append({qint64(U16(ARec, 2)), qint64(U16(ARec, 6))});
    return true;
  });
  return true;
}

bool ReadXlsCellExtras(const QString &AFileName, const QString &ASheetName, QHash<quint32, QString> &ACells,
                       QString &AError, const std::function<QString(double)> &ANumberText)
{
  ACells.clear();
  QByteArray Book;
  if (!ReadBookStream(AFileName, Book, AError))
    return false;
  const auto Walk = [&Book](qint64 AAt, const std::function<bool(quint16, const QByteArray &)> &AVisit) {
    WalkRecords(Book, AAt, AVisit);
  };

  // Globals: BIFF8 only, the sheet's position, and which cell formats show
  // dates (a formula's result carries no type, only its cell's XF).
  bool Biff8 = false;
  qint64 SheetAt = -1;
  bool First = true;
  bool Date1904 = false;
  QHash<int, QString> FormatCodes; // FORMAT records: id -> code
  std::vector<int> XfFormats;      // per XF its format id
  Walk(0, [&](quint16 AType, const QByteArray &ARec) {
    if (First) {
      First = false;
      // The first record must be a BIFF8 BOF (version 0x0600). Otherwise the walk stops there, and
      // the function returns true with no cells.
      Biff8 = AType == 0x0809 && ARec.size() >= 2 && U16(ARec, 0) == 0x0600;
      return Biff8;
    }
    // Only the first sheet with this exact name is used; its offset points at that sheet's BOF.
    if (AType == 0x0085 && ARec.size() >= 8 && SheetAt < 0) { // BOUNDSHEET
      const QString Name = BiffChars(ARec, 7, quint8(ARec[6]));
      if (Name == ASheetName)
        SheetAt = U32(ARec, 0);
    } else if (AType == 0x041E && ARec.size() >= 5) { // FORMAT
      FormatCodes.insert(U16(ARec, 0), BiffChars(ARec, 4, U16(ARec, 2)));
    } else if (AType == 0x00E0 && ARec.size() >= 4) { // XF
      // XF records are numbered by their order, the number a cell's XF field holds.
      XfFormats.push_back(U16(ARec, 2));
    } else if (AType == 0x0022 && ARec.size() >= 2) { // DATEMODE
      Date1904 = U16(ARec, 0) == 1;
    }
    return AType != 0x000A; // EOF of the globals
  });
  // A FORMAT code for the id overrides the built-in table; an XF index past the list counts as no
  // date.
  auto ShowsDate = [&](quint16 AXf) {
    if (AXf >= XfFormats.size())
      return false;
    const int Id = XfFormats[AXf];
    const auto Code = FormatCodes.constFind(Id);
    return Code != FormatCodes.cend() ? IsDateFormatCode(*Code) : IsBuiltInDateFormat(Id);
  };
  // A BIFF5 book, an unknown sheet or an offset outside the stream is no error: true with ACells
  // empty.
  if (!Biff8 || SheetAt < 0 || SheetAt >= Book.size())
    return true;

  quint32 PendingString = 0;
  bool WaitString = false;
  bool Began = false;
  Walk(SheetAt, [&](quint16 AType, const QByteArray &ARec) {
    if (!Began) {
      Began = true;
      return AType == 0x0809; // the sheet's BOF
    }
    if (AType == 0x0006 && ARec.size() >= 14) { // FORMULA
      // Row from bytes 0-1 and column from 2-3: row 3, column 2 give 0x00030002.
      const quint32 Key = quint32(U16(ARec, 0)) << 16 | U16(ARec, 2);
      // Cleared at each FORMULA, so a STRING record only belongs to the formula just before it.
      WaitString = false;
      // 0xFFFF in the last two result bytes marks a non-number. Byte 6 gives its kind, and byte 8
      // a boolean's value.
      if (U16(ARec, 12) == 0xFFFF) {
        switch (quint8(ARec[6])) {
        case 0: // text: in the STRING record that follows
          WaitString = true;
          PendingString = Key;
          break;
        case 1: ACells.insert(Key, quint8(ARec[8]) ? QStringLiteral("1") : QStringLiteral("0")); break;
        default: break; // errors and empty texts
        }
      } else {
        double V; // IEEE little endian, as the machine's own
        std::memcpy(&V, ARec.constData() + 6, sizeof V);
        // The XF index is at bytes 4-5. With no date format, or a serial out of range, ANumberText
        // formats the value.
        const QString Date = ShowsDate(U16(ARec, 4)) ? SheetDateText(V, Date1904) : QString();
        ACells.insert(Key, Date.isEmpty() ? ANumberText(V) : Date);
      }
    } else if (AType == 0x0207 && WaitString && ARec.size() >= 3) { // STRING
      ACells.insert(PendingString, BiffChars(ARec, 2, U16(ARec, 0)));
      WaitString = false;
    } else if (AType == 0x0205 && ARec.size() >= 8) { // BOOLERR
      // Byte 7 is 0 for a boolean and otherwise marks an error code; only booleans are kept, as
      // "1" or "0".
      if (quint8(ARec[7]) == 0)
        ACells.insert(quint32(U16(ARec, 0)) << 16 | U16(ARec, 2),
                      quint8(ARec[6]) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return AType != 0x000A;
  });
  return true;
}
