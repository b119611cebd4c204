/*
 * Implements the column store. A single block from the large-block allocator holds, for a given
 * capacity, the live flags followed by each column's null-bit words and cell array, placed by
 * TBlockLayout. PointColumns derives every column's typed pointer from that layout. Grow resizes
 * the block, slides the parts to their new offsets and repoints the columns, so each method that
 * adds slots calls EnsureRoom before writing. Text and byte cells are constructed in place when
 * appended, reset to empty when a slot is killed, and destroyed only by DestroyCells on Clear or
 * destruction.
 */
#include "dataRecordStore.h"

#include "dataLargeBlock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// Growing the block moves cells with memmove; Qt's implicitly shared types
// allow that.
static_assert(QTypeInfo<QString>::isRelocatable && QTypeInfo<QByteArray>::isRelocatable);

namespace {

// Gives the bytes per cell of a kind. The return after the switch serves only values outside the
// enum.
size_t CellSize(TStorageKind AKind)
{
  switch (AKind) {
  case TStorageKind::skInt32: return sizeof(qint32);
  case TStorageKind::skInt64:
  case TStorageKind::skCurrency: return sizeof(qint64);
  case TStorageKind::skFloat: return sizeof(double);
  case TStorageKind::skBoolean: return sizeof(quint8);
  case TStorageKind::skString: return sizeof(QString);
  case TStorageKind::skBytes: return sizeof(QByteArray);
  }
  return sizeof(qint64);
}

// The block's layout for a capacity: the live flags, then per column its
// null bits and its cells, each part on a cache line of its own. Every part
// grows with the capacity, so each starts no earlier in a bigger layout.
struct TBlockLayout
{
  size_t Live = 0;
  std::vector<std::pair<size_t, size_t>> Columns; // null bits, cells
  size_t Bytes = 0;

  TBlockLayout(const std::vector<TStorageKind> &AKinds, size_t ACapacity)
  {
    Live = Take(ACapacity);
    Columns.reserve(AKinds.size());
    for (TStorageKind k : AKinds) {
      // One 64-bit word holds the null bits of 64 slots, rounded up: 100 slots take 2 words, which
      // is 16 bytes.
      const size_t nulls = Take((ACapacity + 63) / 64 * sizeof(quint64));
      Columns.emplace_back(nulls, Take(ACapacity * CellSize(k)));
    }
  }

private:
  size_t Take(size_t ABytes)
  {
    const size_t at = Bytes;
    // Every part starts on a 64-byte boundary. With Bytes at 0, a 10-byte part returns offset 0
    // and moves Bytes to 64, where the next part begins.
    Bytes = (Bytes + ABytes + 63) & ~size_t(63);
    return at;
  }
};

} // namespace

TRecordStore::~TRecordStore()
{
  DestroyCells();
  LargeBlockFree(FBlock, FBlockBytes);
}

// Runs the destructors of the text and byte cells in slots 0 to FSlotCount - 1; numeric cells need
// none. Dead slots hold empty values, which are destroyed in the same way.
void TRecordStore::DestroyCells()
{
  for (TColumn &c : FColumns) {
    if (c.S)
      std::destroy_n(c.S, size_t(FSlotCount));
    if (c.Bytes)
      std::destroy_n(c.Bytes, size_t(FSlotCount));
  }
}

void TRecordStore::PointColumns(char *ABlock, size_t ACapacity)
{
  std::vector<TStorageKind> kinds;
  kinds.reserve(FColumns.size());
  for (const TColumn &c : FColumns)
    kinds.push_back(c.Kind);
  const TBlockLayout layout(kinds, ACapacity);
  // The live flags take one byte per slot at the start of the layout.
  FLive = reinterpret_cast<quint8 *>(ABlock + layout.Live);
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TColumn &c = FColumns[i];
    const TStorageKind kind = c.Kind;
    // Resetting the descriptor clears the pointers of every other kind, so only the array matching
    // the column's kind is non-null.
    c = TColumn();
    c.Kind = kind;
    c.Null = reinterpret_cast<quint64 *>(ABlock + layout.Columns[i].first);
    char *cells = ABlock + layout.Columns[i].second;
    switch (kind) {
    case TStorageKind::skInt32: c.I32 = reinterpret_cast<qint32 *>(cells); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64 = reinterpret_cast<qint64 *>(cells); break;
    case TStorageKind::skFloat: c.F = reinterpret_cast<double *>(cells); break;
    case TStorageKind::skBoolean: c.B = reinterpret_cast<quint8 *>(cells); break;
    case TStorageKind::skString: c.S = reinterpret_cast<QString *>(cells); break;
    case TStorageKind::skBytes: c.Bytes = reinterpret_cast<QByteArray *>(cells); break;
    }
  }
}

void TRecordStore::Grow(size_t ASlots, bool AExact)
{
  size_t capacity = ASlots;
  // Appending at least doubles the capacity, with a minimum of 4 slots: at capacity 5, needing 6
  // slots gives capacity 10. Reserve passes AExact to get exactly the number it asks for.
  if (!AExact)
    capacity = std::max({capacity, FCapacity * 2, size_t(4)});
  std::vector<TStorageKind> kinds;
  kinds.reserve(FColumns.size());
  for (const TColumn &c : FColumns)
    kinds.push_back(c.Kind);
  const TBlockLayout from(kinds, FCapacity), to(kinds, capacity);
  // The resize keeps the old block's bytes at their old offsets, whether the pages are remapped or
  // copied. The parts therefore still stand where the old layout put them, and the moves below
  // start from those offsets.
  char *block = static_cast<char *>(LargeBlockResize(FBlock, FBlockBytes, to.Bytes));
  // The parts move back to front: each lands no earlier than it stood, so a
  // part only ever overwrites parts that have moved already.
  const size_t used = size_t(FSlotCount);
  if (used > 0) {
    for (size_t i = FColumns.size(); i-- > 0;) {
      // Only the used cells and the null words covering used slots move. Within a column, the
      // cells lie behind its null words and so move first; slots beyond FSlotCount are filled as
      // they are added.
      const size_t cells = CellSize(kinds[i]) * used;
      std::memmove(block + to.Columns[i].second, block + from.Columns[i].second, cells);
      std::memmove(block + to.Columns[i].first, block + from.Columns[i].first, (used + 63) / 64 * sizeof(quint64));
    }
    std::memmove(block + to.Live, block + from.Live, used);
  }
  FBlock = block;
  FBlockBytes = to.Bytes;
  FCapacity = capacity;
  PointColumns(FBlock, FCapacity);
}

// Estimates the block size and applies Grow's non-exact rule once. At capacity 8, asking for 9
// slots gives the layout for 16, and asking for 40 gives the layout for 40.
size_t TRecordStore::BlockBytesFor(size_t ASlots) const
{
  if (ASlots <= FCapacity)
    return FBlockBytes;
  std::vector<TStorageKind> kinds;
  kinds.reserve(FColumns.size());
  for (const TColumn &c : FColumns)
    kinds.push_back(c.Kind);
  return TBlockLayout(kinds, std::max({ASlots, FCapacity * 2, size_t(4)})).Bytes;
}

void TRecordStore::SetColumns(const std::vector<TStorageKind> &AKinds)
{
  // The old cells are destroyed according to the old kinds before the kinds are replaced.
  Clear();
  FColumns.clear();
  FColumns.resize(AKinds.size());
  for (size_t i = 0; i < AKinds.size(); ++i)
    FColumns[i].Kind = AKinds[i];
}

void TRecordStore::Clear()
{
  DestroyCells();
  LargeBlockFree(FBlock, FBlockBytes); // releases the memory, not only the size
  FBlock = nullptr;
  FBlockBytes = 0;
  FCapacity = 0;
  FLive = nullptr;
  FSlotCount = 0;
  for (TColumn &c : FColumns) {
    const TStorageKind kind = c.Kind;
    c = TColumn();
    c.Kind = kind;
  }
}

// The column descriptors swap together with the block, so each store's pointers keep pointing into
// the block it now owns.
void TRecordStore::Swap(TRecordStore &AOther)
{
  FColumns.swap(AOther.FColumns);
  std::swap(FBlock, AOther.FBlock);
  std::swap(FBlockBytes, AOther.FBlockBytes);
  std::swap(FCapacity, AOther.FCapacity);
  std::swap(FLive, AOther.FLive);
  std::swap(FSlotCount, AOther.FSlotCount);
}

void TRecordStore::Reserve(int ASlots)
{
  if (ASlots > 0 && size_t(ASlots) > FCapacity)
    Grow(size_t(ASlots), true);
}

int TRecordStore::NewSlot()
{
  EnsureRoom(1);
  const size_t s = size_t(FSlotCount);
  for (TColumn &c : FColumns) {
    // The null bit is set and a zero or empty value is still written, so every cell below
    // FSlotCount is constructed, as DestroyCells needs.
    PushNullBit(c, s, true);
    switch (c.Kind) {
    case TStorageKind::skInt32: c.I32[s] = 0; break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64[s] = 0; break;
    case TStorageKind::skFloat: c.F[s] = 0; break;
    case TStorageKind::skBoolean: c.B[s] = 0; break;
    case TStorageKind::skString: new (c.S + s) QString(); break;
    case TStorageKind::skBytes: new (c.Bytes + s) QByteArray(); break;
    }
  }
  // The slot is flagged live only after all of its cells hold values.
  FLive[s] = 1;
  return FSlotCount++;
}

int TRecordStore::AppendRow(const QVariant *const *ACells)
{
  EnsureRoom(1);
  const size_t s = size_t(FSlotCount);
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TColumn &c = FColumns[i];
    const QVariant *v = ACells[i];
    // A null pointer and an invalid variant both make a Null cell, whose stored value is zero or
    // empty.
    const bool isNull = !v || !v->isValid();
    PushNullBit(c, s, isNull);
    switch (c.Kind) {
    case TStorageKind::skInt32: c.I32[s] = isNull ? 0 : v->toInt(); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64[s] = isNull ? 0 : v->toLongLong(); break;
    case TStorageKind::skFloat: c.F[s] = isNull ? 0.0 : v->toDouble(); break;
    case TStorageKind::skBoolean: c.B[s] = !isNull && v->toBool() ? 1 : 0; break;
    case TStorageKind::skString: new (c.S + s) QString(isNull ? QString() : v->toString()); break;
    case TStorageKind::skBytes: new (c.Bytes + s) QByteArray(isNull ? QByteArray() : v->toByteArray()); break;
    }
  }
  FLive[s] = 1;
  return FSlotCount++;
}

void TRecordStore::KillSlots(const std::vector<int> &ASlots)
{
  if (ASlots.empty())
    return;
  for (int s : ASlots)
    FLive[size_t(s)] = 0;
  // Many slots: their null bits as one mask of words, ORed into each
  // column's words, instead of one bit at a time in every column.
  const size_t first = size_t(ASlots.front()) >> 6, last = size_t(ASlots.back()) >> 6;
  std::vector<quint64> mask;
  // first and last are the word indexes of the first and last slot, which needs ASlots in
  // ascending order. The word mask is used when there are at least 4 slots per word in that range:
  // 300 slots spread over words 0 to 9 need 40 or more, so they qualify.
  if (ASlots.size() >= (last - first + 1) * 4) {
    mask.assign(last - first + 1, 0);
    for (int s : ASlots)
      mask[(size_t(s) >> 6) - first] |= quint64(1) << (s & 63);
  }
  std::vector<QString *> texts;
  std::vector<QByteArray *> blobs;
  for (TColumn &c : FColumns) {
    if (mask.empty())
      for (int s : ASlots)
        SetNullBit(c, size_t(s), true);
    else
      for (size_t w = 0; w < mask.size(); ++w)
        c.Null[first + w] |= mask[w];
    if (c.Kind == TStorageKind::skString)
      texts.push_back(c.S);
    else if (c.Kind == TStorageKind::skBytes)
      blobs.push_back(c.Bytes);
  }
  // Texts go record by record: a record's texts were mostly allocated
  // together, so the heap is walked once instead of once per column.
  for (int s : ASlots) {
    for (QString *t : texts)
      t[size_t(s)] = QString();
    for (QByteArray *b : blobs)
      b[size_t(s)] = QByteArray();
  }
}

void TRecordStore::KillSlot(int ASlot)
{
  // Killing a dead or out-of-range slot does nothing.
  if (!IsLive(ASlot))
    return;
  FLive[size_t(ASlot)] = 0;
  // Text and blobs can be large: give their memory back now.
  for (TColumn &c : FColumns) {
    SetNullBit(c, size_t(ASlot), true);
    if (c.Kind == TStorageKind::skString)
      c.S[size_t(ASlot)] = QString();
    else if (c.Kind == TStorageKind::skBytes)
      c.Bytes[size_t(ASlot)] = QByteArray();
  }
}

// Slow path of GetInt for the other kinds. A float is truncated toward zero by the cast, and a
// text or bytes cell reads as 0.
qint64 TRecordStore::GetIntOther(const TColumn &c, int ASlot)
{
  switch (c.Kind) {
  case TStorageKind::skInt32: return c.I32[size_t(ASlot)];
  case TStorageKind::skInt64:
  case TStorageKind::skCurrency: return c.I64[size_t(ASlot)];
  case TStorageKind::skBoolean: return c.B[size_t(ASlot)];
  case TStorageKind::skFloat: return qint64(c.F[size_t(ASlot)]);
  default: return 0;
  }
}

QVariant TRecordStore::Get(int ASlot, int ACol) const
{
  const TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  // The null bit alone decides: a Null cell yields an invalid variant whatever value is stored.
  if (NullBit(c, s))
    return QVariant();
  switch (c.Kind) {
  case TStorageKind::skInt32: return QVariant(int(c.I32[s]));
  case TStorageKind::skInt64:
  case TStorageKind::skCurrency: return QVariant(qlonglong(c.I64[s]));
  case TStorageKind::skFloat: return QVariant(c.F[s]);
  case TStorageKind::skBoolean: return QVariant(c.B[s] != 0);
  case TStorageKind::skString: return QVariant(c.S[s]);
  case TStorageKind::skBytes: return QVariant(c.Bytes[s]);
  }
  return QVariant();
}

// An invalid ACanonical sets the null bit and stores zero or an empty value, so a Null text
// releases its data.
void TRecordStore::Set(int ASlot, int ACol, const QVariant &ACanonical)
{
  TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  const bool isNull = !ACanonical.isValid();
  SetNullBit(c, s, isNull);
  switch (c.Kind) {
  case TStorageKind::skInt32: c.I32[s] = isNull ? 0 : ACanonical.toInt(); break;
  case TStorageKind::skInt64:
  case TStorageKind::skCurrency: c.I64[s] = isNull ? 0 : ACanonical.toLongLong(); break;
  case TStorageKind::skFloat: c.F[s] = isNull ? 0.0 : ACanonical.toDouble(); break;
  case TStorageKind::skBoolean: c.B[s] = (!isNull && ACanonical.toBool()) ? 1 : 0; break;
  case TStorageKind::skString: c.S[s] = isNull ? QString() : ACanonical.toString(); break;
  case TStorageKind::skBytes: c.Bytes[s] = isNull ? QByteArray() : ACanonical.toByteArray(); break;
  }
}

// Writes an integer into a cell of any kind. Texts and bytes get its decimal digits, a boolean
// becomes 1 for any nonzero value, and a float becomes the nearest double.
void TRecordStore::SetInt(int ASlot, int ACol, qint64 AValue)
{
  TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  SetNullBit(c, s, false);
  switch (c.Kind) {
  case TStorageKind::skInt32: c.I32[s] = qint32(AValue); break;
  case TStorageKind::skInt64:
  case TStorageKind::skCurrency: c.I64[s] = AValue; break;
  case TStorageKind::skFloat: c.F[s] = double(AValue); break;
  case TStorageKind::skBoolean: c.B[s] = AValue != 0 ? 1 : 0; break;
  case TStorageKind::skString: c.S[s] = QString::number(AValue); break;
  case TStorageKind::skBytes: c.Bytes[s] = QByteArray::number(AValue); break;
  }
}

void TRecordStore::SetString(int ASlot, int ACol, const QString &AValue)
{
  TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  // Only a text column takes the string directly. Any other kind goes through Set, which converts
  // through QVariant.
  if (c.Kind == TStorageKind::skString) {
    SetNullBit(c, s, false);
    c.S[s] = AValue;
  } else
    Set(ASlot, ACol, QVariant(AValue));
}

// Besides marking the cell Null, the value is reset, so a large text or blob gives its memory back
// at once.
void TRecordStore::SetNull(int ASlot, int ACol)
{
  TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  SetNullBit(c, s, true);
  switch (c.Kind) {
  case TStorageKind::skInt32: c.I32[s] = 0; break;
  case TStorageKind::skInt64:
  case TStorageKind::skCurrency: c.I64[s] = 0; break;
  case TStorageKind::skFloat: c.F[s] = 0.0; break;
  case TStorageKind::skBoolean: c.B[s] = 0; break;
  case TStorageKind::skString: c.S[s] = QString(); break;
  case TStorageKind::skBytes: c.Bytes[s] = QByteArray(); break;
  }
}

// Column ACol must have the same kind in both stores, because the source array of the
// destination's kind is read.
void TRecordStore::CopyCellOther(int ADstSlot, int ACol, const TRecordStore &ASrc, int ASrcSlot)
{
  TColumn &c = FColumns[size_t(ACol)];
  const TColumn &o = ASrc.FColumns[size_t(ACol)];
  const size_t d = size_t(ADstSlot), s = size_t(ASrcSlot);
  const bool isNull = NullBit(o, s);
  SetNullBit(c, d, isNull);
  switch (c.Kind) {
  case TStorageKind::skInt32: c.I32[d] = isNull ? 0 : o.I32[s]; break;
  case TStorageKind::skInt64:
  case TStorageKind::skCurrency: c.I64[d] = isNull ? 0 : o.I64[s]; break;
  case TStorageKind::skFloat: c.F[d] = isNull ? 0.0 : o.F[s]; break;
  case TStorageKind::skBoolean: c.B[d] = isNull ? 0 : o.B[s]; break;
  case TStorageKind::skString: c.S[d] = isNull ? QString() : o.S[s]; break;
  case TStorageKind::skBytes: c.Bytes[d] = isNull ? QByteArray() : o.Bytes[s]; break;
  }
}

namespace {

template <class T>
void AppendCells(T *ADst, const T *ASrc, const std::vector<int> &ASlots)
{
  // Copy-constructs into the uninitialised cells at the end, in the order of ASlots. For numeric
  // types this is a plain copy.
  for (int Slot : ASlots)
    new (ADst++) T(ASrc[size_t(Slot)]);
}

} // namespace

int TRecordStore::AppendColumnsFrom(const TRecordStore &ASrc, const std::vector<int> &ASrcSlots,
                                    const std::vector<int> &AColumnMap)
{
  const int First = FSlotCount;
  const size_t n = ASrcSlots.size();
  // The block grows once before any column is written, so every column then writes into a block
  // that no longer moves.
  EnsureRoom(n);
  const size_t at = size_t(First);
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TColumn &c = FColumns[i];
    // A column beyond AColumnMap, or mapped to -1, gets Null cells holding zero or empty values.
    const int m = i < AColumnMap.size() ? AColumnMap[i] : -1;
    if (m < 0) {
      for (size_t k = 0; k < n; ++k)
        PushNullBit(c, at + k, true);
      switch (c.Kind) {
      case TStorageKind::skInt32: std::fill_n(c.I32 + at, n, 0); break;
      case TStorageKind::skInt64:
      case TStorageKind::skCurrency: std::fill_n(c.I64 + at, n, 0); break;
      case TStorageKind::skFloat: std::fill_n(c.F + at, n, 0.0); break;
      case TStorageKind::skBoolean: std::fill_n(c.B + at, n, 0); break;
      case TStorageKind::skString: std::uninitialized_value_construct_n(c.S + at, n); break;
      case TStorageKind::skBytes: std::uninitialized_value_construct_n(c.Bytes + at, n); break;
      }
      continue;
    }
    const TColumn &o = ASrc.FColumns[size_t(m)];
    for (size_t k = 0; k < n; ++k)
      PushNullBit(c, at + k, NullBit(o, size_t(ASrcSlots[k])));
    switch (c.Kind) {
    case TStorageKind::skInt32: AppendCells(c.I32 + at, o.I32, ASrcSlots); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: AppendCells(c.I64 + at, o.I64, ASrcSlots); break;
    case TStorageKind::skFloat: AppendCells(c.F + at, o.F, ASrcSlots); break;
    case TStorageKind::skBoolean: AppendCells(c.B + at, o.B, ASrcSlots); break;
    case TStorageKind::skString: AppendCells(c.S + at, o.S, ASrcSlots); break;
    case TStorageKind::skBytes: AppendCells(c.Bytes + at, o.Bytes, ASrcSlots); break;
    }
  }
  // The live flags and FSlotCount change only after every column holds its new cells.
  std::fill_n(FLive + at, n, 1);
  FSlotCount += int(n);
  return First;
}

int TRecordStore::AppendFrom(const TRecordStore &ASrc, int ASrcSlot, const quint32 *AMarks, quint32 AStamp)
{
  EnsureRoom(1);
  const size_t s = size_t(ASrcSlot), d = size_t(FSlotCount);
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TColumn &c = FColumns[i];
    const TColumn &o = ASrc.FColumns[i];
    // A column whose mark differs from AStamp was not written into the source slot and becomes
    // Null here. Post uses this to store only the fields set in the current edit buffer.
    const bool isNull = AMarks[i] != AStamp || NullBit(o, s);
    PushNullBit(c, d, isNull);
    switch (c.Kind) {
    case TStorageKind::skInt32: c.I32[d] = isNull ? 0 : o.I32[s]; break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64[d] = isNull ? 0 : o.I64[s]; break;
    case TStorageKind::skFloat: c.F[d] = isNull ? 0.0 : o.F[s]; break;
    case TStorageKind::skBoolean: c.B[d] = isNull ? 0 : o.B[s]; break;
    case TStorageKind::skString: new (c.S + d) QString(isNull ? QString() : o.S[s]); break;
    case TStorageKind::skBytes: new (c.Bytes + d) QByteArray(isNull ? QByteArray() : o.Bytes[s]); break;
    }
  }
  FLive[d] = 1;
  return FSlotCount++;
}
