#pragma once
// Column store under every dataset: one typed array per column, so a cell
// costs its value's size plus one null bit, never a variant object. Rows are
// addressed by slot; a slot keeps its number for its whole life (bookmarks are
// slots), deleted slots are only marked dead until the store is cleared.
//
// All columns live in one block (see dataLargeBlock.h), grown for all of
// them at once: a big table is then a few huge pages instead of a hundred
// arrays faulted in page by page, and Reserve sizes it once.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

enum class TStorageKind { skInt32, skInt64, skCurrency, skFloat, skBoolean, skString, skBytes };

class TRecordStore
{
public:
  TRecordStore() = default;
  ~TRecordStore();
  TRecordStore(const TRecordStore &) = delete;
  TRecordStore &operator=(const TRecordStore &) = delete;

  // Cells travel as canonical variants: int, qlonglong (also the scaled
  // currency value), double, bool, QString, QByteArray; invalid = Null.
  void SetColumns(const std::vector<TStorageKind> &AKinds);
  int ColumnCount() const { return int(FColumns.size()); }
  TStorageKind Kind(int ACol) const { return FColumns[size_t(ACol)].Kind; }

  void Clear();
  // Exchanges the cells of two stores (their column kinds travel along).
  void Swap(TRecordStore &AOther);
  void Reserve(int ASlots);
  int NewSlot(); // all cells Null
  // A new slot filled in one pass; ACells[i] null means a Null cell.
  int AppendRow(const QVariant *const *ACells);
  void KillSlot(int ASlot);
  // KillSlot for many slots (ascending): null bits column by column, a
  // word at a time when the slots are dense; texts and blobs record by
  // record, in the order they were mostly allocated.
  void KillSlots(const std::vector<int> &ASlots);
  bool IsLive(int ASlot) const { return ASlot >= 0 && ASlot < FSlotCount && FLive[size_t(ASlot)]; }
  int SlotCount() const { return FSlotCount; }
  // The bytes of the block (cells, null bits, live flags) once it has room
  // for ASlots slots, grown as appending would grow it; the heap blocks of
  // texts and blobs are not in it.
  size_t BlockBytesFor(size_t ASlots) const;

  bool IsNull(int ASlot, int ACol) const { return NullBit(FColumns[size_t(ACol)], size_t(ASlot)); }
  QVariant Get(int ASlot, int ACol) const;
  void Set(int ASlot, int ACol, const QVariant &ACanonical);
  // Fast paths for hot loops; the caller knows the column's kind.
  double GetFloat(int ASlot, int ACol) const { return FColumns[size_t(ACol)].F[size_t(ASlot)]; }
  qint64 GetInt(int ASlot, int ACol) const
  {
    const TColumn &c = FColumns[size_t(ACol)];
    if (c.Kind == TStorageKind::skInt32)
      return c.I32[size_t(ASlot)];
    return GetIntOther(c, ASlot);
  }
  const QString &GetString(int ASlot, int ACol) const { return FColumns[size_t(ACol)].S[size_t(ASlot)]; }
  bool GetBool(int ASlot, int ACol) const { return FColumns[size_t(ACol)].B[size_t(ASlot)] != 0; }
  // Typed writes without a variant; the caller knows the column's kind.
  // SetInt serves the integer kinds, the scaled currency and booleans.
  void SetFloat(int ASlot, int ACol, double AValue)
  {
    TColumn &c = FColumns[size_t(ACol)];
    SetNullBit(c, size_t(ASlot), false);
    c.F[size_t(ASlot)] = AValue;
  }
  void SetInt(int ASlot, int ACol, qint64 AValue);
  void SetString(int ASlot, int ACol, const QString &AValue);
  void SetNull(int ASlot, int ACol);
  // Copies one cell from a store with the same column kinds.
  void CopyCell(int ADstSlot, int ACol, const TRecordStore &ASrc, int ASrcSlot)
  {
    TColumn &c = FColumns[size_t(ACol)];
    if (c.Kind == TStorageKind::skFloat) {
      const TColumn &o = ASrc.FColumns[size_t(ACol)];
      SetNullBit(c, size_t(ADstSlot), NullBit(o, size_t(ASrcSlot)));
      c.F[size_t(ADstSlot)] = o.F[size_t(ASrcSlot)];
      return;
    }
    CopyCellOther(ADstSlot, ACol, ASrc, ASrcSlot);
  }
  // A new slot with the cells of ASrc's slot whose mark equals AStamp, Null
  // elsewhere (ASrc has the same column kinds).
  int AppendFrom(const TRecordStore &ASrc, int ASrcSlot, const quint32 *AMarks, quint32 AStamp);
  // Appends the slots ASrcSlots of ASrc at once, column by column: own
  // column i takes ASrc's column AColumnMap[i] (of the same kind), or Null
  // for -1. Returns the first new slot.
  int AppendColumnsFrom(const TRecordStore &ASrc, const std::vector<int> &ASrcSlots,
                        const std::vector<int> &AColumnMap);

private:
  // The cells of one column inside the block; only the array of the
  // column's kind is set. Slots up to FSlotCount hold constructed cells.
  struct TColumn
  {
    TStorageKind Kind = TStorageKind::skInt32;
    quint64 *Null = nullptr; // one bit per slot, set for Null
    qint32 *I32 = nullptr;
    qint64 *I64 = nullptr;
    double *F = nullptr;
    quint8 *B = nullptr;
    QString *S = nullptr;
    QByteArray *Bytes = nullptr;
  };
  static bool NullBit(const TColumn &AColumn, size_t ASlot) { return (AColumn.Null[ASlot >> 6] >> (ASlot & 63)) & 1; }
  static void SetNullBit(TColumn &AColumn, size_t ASlot, bool AValue)
  {
    const quint64 bit = quint64(1) << (ASlot & 63);
    if (AValue)
      AColumn.Null[ASlot >> 6] |= bit;
    else
      AColumn.Null[ASlot >> 6] &= ~bit;
  }
  // The null bit of a slot being added: the first slot of a word starts
  // the word, whose memory is not initialised yet.
  static void PushNullBit(TColumn &AColumn, size_t ASlot, bool AValue)
  {
    if ((ASlot & 63) == 0)
      AColumn.Null[ASlot >> 6] = AValue ? 1 : 0;
    else
      SetNullBit(AColumn, ASlot, AValue);
  }
  static qint64 GetIntOther(const TColumn &AColumn, int ASlot);
  void CopyCellOther(int ADstSlot, int ACol, const TRecordStore &ASrc, int ASrcSlot);
  // Room for at least ASlots slots; without AExact the capacity doubles.
  void Grow(size_t ASlots, bool AExact);
  void EnsureRoom(size_t AMore)
  {
    if (size_t(FSlotCount) + AMore > FCapacity)
      Grow(size_t(FSlotCount) + AMore, false);
  }
  // Points the columns at their arrays in a block laid out for ACapacity.
  void PointColumns(char *ABlock, size_t ACapacity);
  void DestroyCells();
  std::vector<TColumn> FColumns;
  char *FBlock = nullptr;
  size_t FBlockBytes = 0;
  size_t FCapacity = 0;
  quint8 *FLive = nullptr;
  int FSlotCount = 0;
};
