#pragma once
// Column store under every dataset: one typed vector per column, so a cell
// costs its value's size plus one null byte, never a variant object. Rows are
// addressed by slot; a slot keeps its number for its whole life (bookmarks are
// slots), deleted slots are only marked dead until the store is cleared.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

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
  void Reserve(int ASlots);
  int NewSlot(); // all cells Null
  // A new slot filled in one pass; ACells[i] null means a Null cell.
  int AppendRow(const QVariant *const *ACells);
  void KillSlot(int ASlot);
  bool IsLive(int ASlot) const { return ASlot >= 0 && ASlot < FSlotCount && FLive[size_t(ASlot)]; }
  int SlotCount() const { return FSlotCount; }

  bool IsNull(int ASlot, int ACol) const { return FColumns[size_t(ACol)].Null[size_t(ASlot)] != 0; }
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
    c.Null[size_t(ASlot)] = 0;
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
      c.Null[size_t(ADstSlot)] = o.Null[size_t(ASrcSlot)];
      c.F[size_t(ADstSlot)] = o.F[size_t(ASrcSlot)];
      return;
    }
    CopyCellOther(ADstSlot, ACol, ASrc, ASrcSlot);
  }
  // A new slot with the cells of ASrc's slot whose mark equals AStamp, Null
  // elsewhere (ASrc has the same column kinds).
  int AppendFrom(const TRecordStore &ASrc, int ASrcSlot, const quint32 *AMarks, quint32 AStamp);

private:
  struct TColumn
  {
    TStorageKind Kind = TStorageKind::skInt32;
    std::vector<quint8> Null;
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
