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
  qint64 GetInt(int ASlot, int ACol) const;
  const QString &GetString(int ASlot, int ACol) const { return FColumns[size_t(ACol)].S[size_t(ASlot)]; }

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
  std::vector<TColumn> FColumns;
  std::vector<quint8> FLive;
  int FSlotCount = 0;
};
