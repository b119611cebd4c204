/*
 * Reads and writes a memory table as one binary stream, all numbers little-endian. The stream
 * holds the bytes "Ver", a version double, a field count and one descriptor per field (size, type
 * code, name with a trailing zero byte). Then comes each record, as one value per described field.
 * Loading either matches file fields to existing fields by name or defines the fields from the
 * file, and converts and collects every row before the table is closed and refilled. With a
 * password the stream is CAST-128 CBC encrypted under a key from the password's SHA-1 digest,
 * behind a 32-byte check block that is compared on load.
 */
#include "dataBCMemData.h"

#include "dataCast128.h"
#include "platform/rtl/rtlCodePage.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <openssl/evp.h>

namespace {

const QString SBadFile = QStringLiteral("Fehlerhafte Datei oder inkorrektes Kennwort. Datei kann nicht gelesen werden.");
const QString SNoBlob = QStringLiteral("Das angegebene Feld ist kein Blob-Feld.");
constexpr double StreamVersion = 1.91;
constexpr qint64 DateDelta = 693594; // days from 0001-01-01 to 1899-12-30, plus one
constexpr int PieceSize = 8192;

struct TTypeCode
{
  TFieldType Type;
  int Code;
};
// Each listed field type has its own code in the stream. CodeOf and TypeOf search this table in
// both directions; a type not listed gets no code and is not saved.
const TTypeCode TypeCodes[] = {{ftString, 1},  {ftSmallint, 2},  {ftInteger, 3},     {ftWord, 4},       {ftBoolean, 5},
                               {ftFloat, 6},   {ftCurrency, 7},  {ftDate, 9},        {ftTime, 10},      {ftDateTime, 11},
                               {ftAutoInc, 12}, {ftBlob, 13},    {ftMemo, 14},       {ftGraphic, 15},   {ftFmtMemo, 16},
                               {ftTypedBinary, 19}, {ftWideString, 20}, {ftLargeint, 21}, {ftGuid, 22},
                               {ftTimeStamp, 23}, {ftWideMemo, 25}, {ftShortint, 26}, {ftByte, 27},  {ftExtended, 28}};

int CodeOf(TFieldType AType)
{
  // BCD has no code of its own, so it is saved under the currency code and loads back as a
  // currency field.
  if (AType == ftBCD)
    return 7; // kept as currency
  for (const TTypeCode &t : TypeCodes)
    if (t.Type == AType)
      return t.Code;
  return -1;
}

TFieldType TypeOf(int ACode)
{
  for (const TTypeCode &t : TypeCodes)
    if (t.Code == ACode)
      return t.Type;
  return ftUnknown;
}

// Bytes a fixed-size value takes in the stream; 0 for text and blob kinds, whose length is written
// before the data.
int FixedSize(TFieldType AType)
{
  switch (AType) {
  case ftShortint:
  case ftByte: return 1;
  case ftSmallint:
  case ftWord:
  case ftBoolean: return 2;
  case ftInteger:
  case ftAutoInc:
  case ftDate:
  case ftTime: return 4;
  case ftLargeint:
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftDateTime: return 8;
  case ftExtended: return 10;
  case ftTimeStamp: return 16;
  default: return 0;
  }
}

bool IsTextKind(TFieldType AType) { return AType == ftString || AType == ftWideString || AType == ftGuid; }
bool IsBlobKind(TFieldType AType) { return IsBlobType(AType); }

// TDateTime <-> the platform's time stamp (days since 0001-01-01 plus one,
// milliseconds of the day).
void ToTimeStamp(TDateTime AValue, qint32 &ADate, qint32 &ATime)
{
  const double whole = std::trunc(AValue);
  ATime = qint32(std::llround(std::fabs(AValue - whole) * MSecsPerDay));
  ADate = qint32(qint64(whole) + DateDelta);
  // Rounding can make the fraction a full day; then the time becomes zero and the day count moves
  // one day away from zero. Example: 1.5 gives half a day of milliseconds and date 1 + 693594 =
  // 693595.
  if (ATime >= qint32(MSecsPerDay)) {
    ATime = 0;
    ADate += AValue < 0 ? -1 : 1;
  }
}

TDateTime FromTimeStamp(qint64 ADate, qint64 ATime)
{
  const double d = double(ADate - DateDelta);
  // For negative day numbers the fraction is subtracted, which undoes ToTimeStamp keeping the
  // fraction's absolute value.
  return d < 0 ? d - ATime / MSecsPerDay : d + ATime / MSecsPerDay;
}

class TWriter
{
public:
  QByteArray Data;
  // Values are written little-endian whatever the host's byte order; doubles go as their raw
  // 64-bit pattern.
  template <typename T> void Put(T AValue)
  {
    T le = qToLittleEndian(AValue);
    Data.append(reinterpret_cast<const char *>(&le), sizeof(T));
  }
  void PutDouble(double AValue)
  {
    quint64 bits;
    std::memcpy(&bits, &AValue, 8);
    Put<quint64>(bits);
  }
  void PutBytes(const QByteArray &A) { Data.append(A); }
};

class TReader
{
public:
  explicit TReader(const QByteArray &AData) : FData(AData) {}
  qsizetype Remaining() const { return FData.size() - FPos; }
  bool AtEnd() const { return FPos >= FData.size(); }
  // A read past the end, or a negative count, throws the bad-file error, so any truncated or
  // damaged stream surfaces as that one message.
  void Need(qsizetype ACount) const
  {
    if (ACount < 0 || ACount > Remaining())
      throw EDatabaseError(SBadFile);
  }
  template <typename T> T Get()
  {
    Need(sizeof(T));
    T v;
    std::memcpy(&v, FData.constData() + FPos, sizeof(T));
    FPos += sizeof(T);
    return qFromLittleEndian(v);
  }
  double GetDouble()
  {
    const quint64 bits = Get<quint64>();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  QByteArray GetBytes(qsizetype ACount)
  {
    Need(ACount);
    const QByteArray r = FData.mid(FPos, ACount);
    FPos += ACount;
    return r;
  }

private:
  // Only a reference is kept, so the byte array must outlive the reader.
  const QByteArray &FData;
  qsizetype FPos = 0;
};

struct TDescriptor
{
  QString Name;
  TFieldType Type;
  int Size;
};

std::vector<TDescriptor> ReadDescriptors(TReader &R)
{
  if (R.GetBytes(3) != "Ver")
    throw EDatabaseError(SBadFile);
  const double version = R.GetDouble();
  if (!(version > 0 && version < 100))
    throw EDatabaseError(SBadFile);
  const qint32 count = R.Get<qint32>();
  // A descriptor takes at least 4 + 2 + 2 + 1 bytes.
  if (count < 0 || qint64(count) * 9 > R.Remaining())
    throw EDatabaseError(SBadFile);
  std::vector<TDescriptor> r;
  r.reserve(size_t(count));
  for (qint32 i = 0; i < count; ++i) {
    TDescriptor d;
    d.Size = R.Get<qint32>();
    d.Type = TypeOf(R.Get<qint16>());
    // The name length counts the trailing zero byte, so it is at least 1 and the last byte is
    // dropped from the name. An unknown type code, a negative size or an empty name rejects the
    // whole file.
    const qint16 len = R.Get<qint16>();
    if (d.Type == ftUnknown || d.Size < 0 || len < 1)
      throw EDatabaseError(SBadFile);
    const QByteArray name = R.GetBytes(len);
    d.Name = Cp1252ToUnicode(name.left(len - 1));
    if (d.Name.isEmpty())
      throw EDatabaseError(SBadFile);
    r.push_back(d);
  }
  return r;
}

// The value of one field of one record, in the value form of TField.
QVariant ReadValue(TReader &R, const TDescriptor &D)
{
  // A text value is a presence byte of 0 or 1, then, when present, a character count and the
  // characters, two bytes each for wide strings.
  if (IsTextKind(D.Type)) {
    const quint8 present = R.Get<quint8>();
    if (present > 1)
      throw EDatabaseError(SBadFile);
    if (!present)
      return QVariant();
    const qint32 n = R.Get<qint32>();
    const int charSize = D.Type == ftWideString ? 2 : 1;
    if (n < 0 || qint64(n) * charSize > R.Remaining())
      throw EDatabaseError(SBadFile);
    const QByteArray b = R.GetBytes(qsizetype(n) * charSize);
    if (charSize == 2)
      return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), n);
    return Cp1252ToUnicode(b);
  }
  // Blobs have no presence byte: a length of zero reads as null, so an empty blob and a null one
  // load alike.
  if (IsBlobKind(D.Type)) {
    const qint32 n = R.Get<qint32>();
    if (n < 0 || n > R.Remaining())
      throw EDatabaseError(SBadFile);
    const QByteArray b = R.GetBytes(n);
    if (n == 0)
      return QVariant();
    if (D.Type == ftWideMemo)
      return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), n / 2);
    if (D.Type == ftMemo || D.Type == ftFmtMemo)
      return Cp1252ToUnicode(b);
    return b;
  }
  // A fixed-size value is a presence byte, then always FixedSize bytes, zero-filled for null. The
  // position therefore stays aligned whether or not a value is present.
  const quint8 present = R.Get<quint8>();
  if (present > 1)
    throw EDatabaseError(SBadFile);
  const int size = FixedSize(D.Type);
  R.Need(size);
  const QByteArray raw = R.GetBytes(size);
  if (!present)
    return QVariant();
  TReader v(raw);
  switch (D.Type) {
  case ftShortint: return int(v.Get<qint8>());
  case ftByte: return int(v.Get<quint8>());
  case ftSmallint: return int(v.Get<qint16>());
  case ftWord: return int(v.Get<quint16>());
  // Any nonzero value reads as true; WriteValue stores true as 0xFFFF.
  case ftBoolean: return v.Get<quint16>() != 0;
  case ftInteger:
  case ftAutoInc: return int(v.Get<qint32>());
  case ftLargeint: return qlonglong(v.Get<qint64>());
  case ftFloat:
  case ftCurrency: return v.GetDouble();
  case ftDate: return FromTimeStamp(v.Get<qint32>(), 0);
  case ftTime: return v.Get<qint32>() / MSecsPerDay;
  case ftDateTime: {
    const double ms = v.GetDouble();
    // Milliseconds since year 1: a day count beyond any calendar is damage
    // (and would not fit the whole number it is turned into).
    const double days = std::isfinite(ms) ? std::floor(ms / MSecsPerDay) : 0;
    if (!std::isfinite(ms) || std::fabs(days) > 1e9)
      throw EDatabaseError(SBadFile);
    return FromTimeStamp(qint64(days), qint64(ms - days * MSecsPerDay));
  }
  case ftExtended: {
    long double x = 0;
    static_assert(sizeof(long double) >= 10);
    std::memcpy(&x, raw.constData(), 10);
    return double(x);
  }
  case ftTimeStamp: {
    const int y = v.Get<quint16>(), mo = v.Get<quint16>(), d = v.Get<quint16>();
    const int h = v.Get<quint16>(), mi = v.Get<quint16>(), s = v.Get<quint16>();
    const quint32 frac = v.Get<quint32>();
    TDateTime date, time;
    // A fraction beyond 999 is capped at 999 ms, and an impossible date or time rejects the file.
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, int(std::min<quint32>(frac, 999)), time))
      throw EDatabaseError(SBadFile);
    return date + time;
  }
  default: throw EDatabaseError(SBadFile);
  }
}

void WriteValue(TWriter &W, const TField &F, const QVariant &AValue)
{
  const TFieldType t = F.DataType();
  const bool present = AValue.isValid();
  if (IsTextKind(t)) {
    W.Put<quint8>(present ? 1 : 0);
    if (!present)
      return;
    const QString s = AValue.toString();
    // The count is of the characters as stored: a character outside the
    // BMP is two UTF-16 units but one "?" in Windows-1252.
    const QByteArray b = t == ftWideString ? QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2)
                                           : UnicodeToCp1252(s);
    W.Put<qint32>(qint32(t == ftWideString ? s.size() : b.size()));
    W.PutBytes(b);
    return;
  }
  if (IsBlobKind(t)) {
    QByteArray b;
    if (present) {
      if (t == ftWideMemo) {
        const QString s = AValue.toString();
        b = QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
      } else if (t == ftMemo || t == ftFmtMemo)
        b = UnicodeToCp1252(AValue.toString());
      else
        b = AValue.toByteArray();
    }
    // A null blob is written as length 0 with no bytes, the same as an empty one.
    W.Put<qint32>(qint32(b.size()));
    W.PutBytes(b);
    return;
  }
  W.Put<quint8>(present ? 1 : 0);
  const int size = FixedSize(t);
  // A null fixed-size value still takes its full width in zeros, which ReadValue reads past.
  if (!present) {
    W.PutBytes(QByteArray(size, '\0'));
    return;
  }
  switch (t) {
  case ftShortint: W.Put<qint8>(qint8(AValue.toInt())); break;
  case ftByte: W.Put<quint8>(quint8(AValue.toInt())); break;
  case ftSmallint: W.Put<qint16>(qint16(AValue.toInt())); break;
  case ftWord: W.Put<quint16>(quint16(AValue.toInt())); break;
  case ftBoolean: W.Put<quint16>(AValue.toBool() ? 0xFFFF : 0); break;
  case ftInteger:
  case ftAutoInc: W.Put<qint32>(qint32(AValue.toInt())); break;
  case ftLargeint: W.Put<qint64>(AValue.toLongLong()); break;
  case ftFloat:
  case ftCurrency:
  case ftBCD: W.PutDouble(AValue.toDouble()); break;
  // ftDate keeps only the day number and ftTime only the milliseconds of the day, both from the
  // same split.
  case ftDate: {
    qint32 d, tm;
    ToTimeStamp(AValue.toDouble(), d, tm);
    W.Put<qint32>(d);
    break;
  }
  case ftTime: {
    qint32 d, tm;
    ToTimeStamp(AValue.toDouble(), d, tm);
    W.Put<qint32>(tm);
    break;
  }
  case ftDateTime: {
    qint32 d, tm;
    ToTimeStamp(AValue.toDouble(), d, tm);
    // The value is stored as milliseconds since the first day. For 1.5 that is 693595 days' worth
    // of milliseconds plus half a day's.
    W.PutDouble(double(d) * MSecsPerDay + tm);
    break;
  }
  case ftExtended: {
    long double x = AValue.toDouble();
    char buf[sizeof(long double)] = {};
    std::memcpy(buf, &x, sizeof(long double));
    W.PutBytes(QByteArray(buf, 10));
    break;
  }
  case ftTimeStamp: {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(AValue.toDouble(), y, mo, d);
    DecodeTime(AValue.toDouble(), h, mi, s, ms);
    for (int v : {y, mo, d, h, mi, s})
      W.Put<quint16>(quint16(v));
    W.Put<quint32>(quint32(ms));
    break;
  }
  default: W.PutBytes(QByteArray(size, '\0'));
  }
}

QByteArray PasswordDigest(const QString &APassword)
{
  // Only as many bytes of the UTF-16LE form as the password has characters:
  // that is what existing files were written with.
  QByteArray utf16(reinterpret_cast<const char *>(APassword.utf16()), APassword.size() * 2);
  // The bytes are swapped on a big-endian host so the digest sees UTF-16LE everywhere. Example:
  // "abc" gives six bytes, and the first three ('a', 0, 'b') are hashed.
  if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
    for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
      std::swap(utf16[i], utf16[i + 1]);
  const QByteArray bytes = utf16.left(APassword.size());
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.constData(), size_t(bytes.size()), md, &len, EVP_sha1(), nullptr);
  return QByteArray(reinterpret_cast<const char *>(md), int(len));
}

struct TFileCipher
{
  std::unique_ptr<TCast128> Cipher;
  TCast128::TBlock IV;
  QByteArray CheckBlock;

  explicit TFileCipher(const QString &APassword)
  {
    const QByteArray digest = PasswordDigest(APassword);
    // The key is the first 16 bytes of the 20-byte SHA-1 digest.
    Cipher = std::make_unique<TCast128>(digest.left(16));
    TCast128::TBlock ff;
    ff.fill(0xFF);
    // The IV is the encryption of a block of 0xFF bytes, so it depends only on the password.
    IV = Cipher->EncryptBlock(ff);
    TCast128::TBlock chain = IV;
    // The check block encrypts the digest plus 12 bytes of 0xFF, 32 bytes in all.
    // LoadFromEncryptedStream compares a file's first 32 bytes with it.
    CheckBlock = Cipher->EncryptCBC(digest + QByteArray(12, char(0xFF)), chain);
  }
  // The stream in pieces of 8,192 bytes, one chain throughout.
  QByteArray Run(const QByteArray &AData, bool AEncrypt) const
  {
    QByteArray out;
    out.reserve(AData.size());
    TCast128::TBlock chain = IV;
    for (qsizetype p = 0; p < AData.size(); p += PieceSize) {
      const QByteArray piece = AData.mid(p, PieceSize);
      // The chain carries over from piece to piece, so the pieces only bound the temporary copies,
      // not the cipher text.
      out += AEncrypt ? Cipher->EncryptCBC(piece, chain) : Cipher->DecryptCBC(piece, chain);
    }
    return out;
  }
};

} // namespace

TField &TBCMemData::AddField(TFieldType AFieldClass, const QString &AFieldname, int ASize)
{
  // Only string and wide-string fields keep ASize; every other type is added with size 0.
  TField &f = TMemTable::AddField(AFieldname, AFieldClass, (AFieldClass == ftString || AFieldClass == ftWideString) ? ASize : 0);
  return f;
}

void TBCMemData::DeleteAllRecords()
{
  if (!Active())
    return;
  // Controls stay disabled during the deletes and are enabled again on both the normal and the
  // error path.
  DisableControls();
  try {
    CheckBrowseMode();
    First();
    // Without handlers that watch single deletes the visible records go in
    // one pass; the result is the same.
    if (!BeforeDelete && !AfterDelete && !AfterScroll)
      StoreDeleteVisible();
    else
      while (!IsEmpty())
        Delete();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

QByteArray TBCMemData::SaveToStream() const
{
  TWriter w;
  w.PutBytes("Ver");
  w.PutDouble(StreamVersion);
  std::vector<const TField *> fields;
  // Only data fields whose type has a stream code are saved; fields of another kind and types
  // CodeOf does not know are left out.
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i).FieldKind() == fkData && CodeOf(Fields(i).DataType()) > 0)
      fields.push_back(&Fields(i));
  w.Put<qint32>(qint32(fields.size()));
  for (const TField *f : fields) {
    const bool text = IsTextKind(f->DataType());
    // The size is the declared size for text, 0 for blobs and the byte width for fixed-size types.
    w.Put<qint32>(qint32(text ? f->Size() : (IsBlobKind(f->DataType()) ? 0 : FixedSize(f->DataType()))));
    w.Put<qint16>(qint16(CodeOf(f->DataType())));
    const QByteArray name = UnicodeToCp1252(f->FieldName());
    // The length counts the zero byte written after the name.
    w.Put<qint16>(qint16(name.size() + 1));
    w.PutBytes(name);
    w.Put<quint8>(0);
  }
  // A closed table writes its descriptors and no records.
  if (Active())
    for (TBookmark r : AllRecords())
      for (const TField *f : fields)
        WriteValue(w, *f, RecordValue(r, f->Index()));
  return w.Data;
}

void TBCMemData::LoadFromStream(const QByteArray &AStream)
{
  TReader r(AStream);
  std::vector<TDescriptor> desc = ReadDescriptors(r);
  // Records of no fields take no bytes: what follows cannot be records.
  if (desc.empty() && !r.AtEnd())
    throw EDatabaseError(SBadFile);
  // A table without fields takes its fields from the file. Otherwise file fields are matched to
  // existing fields by name, unmatched file fields are skipped, and table fields missing from the
  // file load as null.
  const bool defineFields = FieldCount() == 0;
  // A leading integer record number of the Windows table is no data field.
  const bool recIdFirst = !desc.empty() && (desc[0].Type == ftInteger || desc[0].Type == ftAutoInc) &&
                          (desc[0].Name.compare(QLatin1String("RecId"), Qt::CaseInsensitive) == 0 ||
                           (!defineFields && size_t(FieldCount()) + 1 == desc.size() && !FindField(desc[0].Name)));
  // Target field per descriptor: -1 to skip.
  std::vector<int> target(desc.size(), -1);
  std::vector<TFieldDef> defs;
  for (size_t i = 0; i < desc.size(); ++i) {
    if (i == 0 && recIdFirst && (defineFields || !FindField(desc[0].Name)))
      continue;
    if (defineFields) {
      // When the fields come from the file, two names that differ only in case reject it.
      for (const TFieldDef &d : defs)
        if (d.Name.compare(desc[i].Name, Qt::CaseInsensitive) == 0)
          throw EDatabaseError(SBadFile);
      target[i] = int(defs.size());
      defs.push_back({desc[i].Name, desc[i].Type, IsTextKind(desc[i].Type) ? desc[i].Size : 0, false});
    } else if (TField *f = FindField(desc[i].Name))
      target[i] = f->Index();
  }
  // Read everything before touching the table. Values are converted by
  // scratch fields of the target types.
  TMemTable scratch;
  // The scratch table has the target's layout, so target indexes point both into it and into each
  // row.
  if (defineFields)
    for (const TFieldDef &d : defs)
      scratch.AddField(d.Name, d.DataType, d.Size);
  else
    for (int i = 0; i < FieldCount(); ++i)
      scratch.AddField(Fields(i).FieldName(), Fields(i).DataType(), Fields(i).Size());
  std::vector<std::vector<QVariant>> rows;
  const size_t width = size_t(scratch.FieldCount());
  while (!r.AtEnd()) {
    std::vector<QVariant> cells(width);
    for (size_t i = 0; i < desc.size(); ++i) {
      // Skipped fields are still read, to move past their bytes.
      const QVariant v = ReadValue(r, desc[i]);
      if (target[i] < 0)
        continue;
      try {
        cells[size_t(target[i])] = scratch.Fields(target[i]).ToCanonical(v);
      } catch (const Exception &) {
        // A value the target type cannot take rejects the whole file.
        throw EDatabaseError(SBadFile);
      }
    }
    rows.push_back(std::move(cells));
  }
  // Only now is the table changed; a throw anywhere above leaves its fields and records as they
  // were.
  DisableControls();
  Close();
  if (defineFields) {
    FieldDefs = defs;
    CreateFieldsFromDefs();
  }
  Open();
  Reserve(int(rows.size()));
  for (const auto &cells : rows)
    StoreAppend(cells);
  ResetCursorAfterLoad();
  EnableControls();
}

void TBCMemData::SaveToBlobField(TField &AField)
{
  if (!AField.IsBlob())
    throw EDatabaseError(SNoBlob);
  const QByteArray stream = SaveToStream();
  TDataSet &ds = *AField.DataSet();
  const bool wasBrowsing = ds.State() == dsBrowse;
  // If the dataset was already editing or inserting, the value joins that pending edit and posting
  // is left to the caller.
  ds.Edit();
  AField.SetAsBytes(stream);
  if (wasBrowsing)
    ds.Post();
}

void TBCMemData::LoadFromBlobField(TField &AField)
{
  if (!AField.IsBlob())
    throw EDatabaseError(SNoBlob);
  LoadFromStream(AField.AsBytes());
}

QByteArray TBCMemData::EncryptStream(const QByteArray &APlain, const QString &APassword)
{
  const TFileCipher c(APassword);
  return c.CheckBlock + c.Run(APlain, true);
}

bool TBCMemData::SaveToEncryptedFile(const QString &AFilename, const QString &APassword)
{
  const QByteArray plain = SaveToStream();
  // With an empty password the plain stream is written, without a check block.
  const QByteArray data = APassword.isEmpty() ? plain : EncryptStream(plain, APassword);
  QSaveFile f(AFilename);
  // QSaveFile replaces the file only on commit, so a failed open or short write leaves the old
  // file in place.
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
    return false;
  return f.commit();
}

bool TBCMemData::LoadFromEncryptedFile(const QString &AFilename, const QString &APassword)
{
  QFile f(AFilename);
  if (!f.open(QIODevice::ReadOnly)) {
    FMsgID = 1;
    FMsg = SBadFile;
    return false;
  }
  return LoadFromEncryptedStream(f.readAll(), APassword);
}

bool TBCMemData::LoadFromEncryptedStream(const QByteArray &AStream, const QString &APassword)
{
  // 99999 stays as the message id after a successful load; every failure sets 1 and the bad-file
  // text.
  FMsgID = 99999;
  try {
    if (APassword.isEmpty())
      LoadFromStream(AStream);
    else {
      const TFileCipher c(APassword);
      // A password that does not reproduce the file's check block fails here, with the same
      // message as a damaged file.
      if (AStream.size() < 32 || AStream.left(32) != c.CheckBlock)
        throw EDatabaseError(SBadFile);
      LoadFromStream(c.Run(AStream.mid(32), false));
    }
  } catch (const Exception &) {
    FMsg = SBadFile;
    FMsgID = 1;
    return false;
  }
  return true;
}

void TBCMemData::CreateFieldsFromFilename(const QString &AFilename)
{
  Close();
  ClearFields();
  FieldDefs.clear();
  try {
    QFile f(AFilename);
    // An unreadable file leaves the table closed with no fields; a damaged header ends the same
    // way through the catch.
    if (!f.open(QIODevice::ReadOnly))
      return;
    const QByteArray data = f.readAll();
    TReader r(data);
    const std::vector<TDescriptor> desc = ReadDescriptors(r);
    for (size_t i = 0; i < desc.size(); ++i) {
      // As in LoadFromStream, a leading integer field named RecId is not made a data field.
      if (i == 0 && (desc[0].Type == ftInteger || desc[0].Type == ftAutoInc) &&
          desc[0].Name.compare(QLatin1String("RecId"), Qt::CaseInsensitive) == 0)
        continue;
      TMemTable::AddField(desc[i].Name, desc[i].Type, IsTextKind(desc[i].Type) ? desc[i].Size : 0);
    }
  } catch (const Exception &) {
    ClearFields();
  }
}

void TBCMemData::SetLoadFromFile(const QString &AFilename)
{
  Close();
  // The file name is kept in FFile and the fields are defined from the file's descriptors; no
  // records are loaded here.
  FFile = AFilename;
  CreateFieldsFromFilename(AFilename);
}
