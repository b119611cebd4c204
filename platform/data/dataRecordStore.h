#pragma once
// Column store under every dataset: one typed vector per column, so a cell
// costs its value's size plus one null bit, never a variant object. Rows are
// addressed by slot; a slot keeps its number for its whole life (bookmarks are
// slots), deleted slots are only marked dead until the store is cleared.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

// One bit per slot: whether a cell is Null.
class TNullFlags
{
public:
  void reserve(size_t ACount) { FWords.reserve((ACount + 63) / 64); }
  size_t size() const { return FSize; }
  bool operator[](size_t AIndex) const { return (FWords[AIndex >> 6] >> (AIndex & 63)) & 1; }
  void Set(size_t AIndex, bool AValue)
  {
    const quint64 bit = quint64(1) << (AIndex & 63);
    if (AValue)
      FWords[AIndex >> 6] |= bit;
    else
      FWords[AIndex >> 6] &= ~bit;
  }
  void push_back(bool AValue)
  {
    if ((FSize & 63) == 0)
      FWords.push_back(0);
    if (AValue)
      FWords.back() |= quint64(1) << (FSize & 63);
    ++FSize;
  }

private:
  std::vector<quint64> FWords;
  size_t FSize = 0;
};

enum class TStorageKind { skInt32, skInt64, skCurrency, skFloat, skBoolean, skString, skBytes };

class TRecordStore
{
public:
  // Cells travel as canonical variants: int, qlonglong (also the scaled
  // currency value), double, bool, QString, QByteArray; invalid = Null.
  void SetColumns(const std::vector<TStorageKind> &AKinds);
  int ColumnCount() const { return int(FColumns.size()); }
  TStorageKind Kind(int ACol) const { return FColumns[size_t(ACol)].Kind; }

  void Clear();
  // Exchanges the cells of two stores (their column kinds travel along).
  void Swap(TRecordStore &AOther)
  {
    FColumns.swap(AOther.FColumns);
    FLive.swap(AOther.FLive);
    std::swap(FSlotCount, AOther.FSlotCount);
  }
  void Reserve(int ASlots);
  int NewSlot(); // all cells Null
  // A new slot filled in one pass; ACells[i] null means a Null cell.
  int AppendRow(const QVariant *const *ACells);
  void KillSlot(int ASlot);
  // KillSlot for many slots (ascending), column by column so that a big
  // table is walked once per column instead of jumping between columns.
  void KillSlots(const std::vector<int> &ASlots);
  bool IsLive(int ASlot) const { return ASlot >= 0 && ASlot < FSlotCount && FLive[size_t(ASlot)]; }
  int SlotCount() const { return FSlotCount; }

  bool IsNull(int ASlot, int ACol) const { return FColumns[size_t(ACol)].Null[size_t(ASlot)]; }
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
    c.Null.Set(size_t(ASlot), false);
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
      c.Null.Set(size_t(ADstSlot), o.Null[size_t(ASrcSlot)]);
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
  struct TColumn
  {
    TStorageKind Kind = TStorageKind::skInt32;
    TNullFlags Null;
    std::vector<qint32> I32;
    std::vector<qint64> I64;
    std::vector<double> F;
    std::vector<quint8> B;
    std::vector<QString> S;
    std::vector<QByteArray> Bytes;
  };
  static qint64 GetIntOther(const TColumn &AColumn, int ASlot);
  void CopyCellOther(int ADstSlot, int ACol, const TRecordStore &ASrc, int ASrcSlot);
  std::vector<TColumn> FColumns;
  std::vector<quint8> FLive;
  int FSlotCount = 0;
};
