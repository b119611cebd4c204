#include "dataRecordStore.h"

void TRecordStore::SetColumns(const std::vector<TStorageKind> &AKinds)
{
  FColumns.clear();
  FColumns.resize(AKinds.size());
  for (size_t i = 0; i < AKinds.size(); ++i)
    FColumns[i].Kind = AKinds[i];
  FLive.clear();
  FSlotCount = 0;
}

void TRecordStore::Clear()
{
  for (TColumn &c : FColumns) {
    TColumn n;
    n.Kind = c.Kind;
    c = std::move(n); // releases the memory, not only the size
  }
  FLive.clear();
  FLive.shrink_to_fit();
  FSlotCount = 0;
}

void TRecordStore::Reserve(int ASlots)
{
  const size_t n = size_t(ASlots);
  FLive.reserve(n);
  for (TColumn &c : FColumns) {
    c.Null.reserve(n);
    switch (c.Kind) {
    case TStorageKind::skInt32: c.I32.reserve(n); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64.reserve(n); break;
    case TStorageKind::skFloat: c.F.reserve(n); break;
    case TStorageKind::skBoolean: c.B.reserve(n); break;
    case TStorageKind::skString: c.S.reserve(n); break;
    case TStorageKind::skBytes: c.Bytes.reserve(n); break;
    }
  }
}

int TRecordStore::NewSlot()
{
  for (TColumn &c : FColumns) {
    c.Null.push_back(true);
    switch (c.Kind) {
    case TStorageKind::skInt32: c.I32.push_back(0); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64.push_back(0); break;
    case TStorageKind::skFloat: c.F.push_back(0); break;
    case TStorageKind::skBoolean: c.B.push_back(0); break;
    case TStorageKind::skString: c.S.emplace_back(); break;
    case TStorageKind::skBytes: c.Bytes.emplace_back(); break;
    }
  }
  FLive.push_back(1);
  return FSlotCount++;
}

int TRecordStore::AppendRow(const QVariant *const *ACells)
{
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TColumn &c = FColumns[i];
    const QVariant *v = ACells[i];
    const bool isNull = !v || !v->isValid();
    c.Null.push_back(isNull);
    switch (c.Kind) {
    case TStorageKind::skInt32: c.I32.push_back(isNull ? 0 : v->toInt()); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64.push_back(isNull ? 0 : v->toLongLong()); break;
    case TStorageKind::skFloat: c.F.push_back(isNull ? 0.0 : v->toDouble()); break;
    case TStorageKind::skBoolean: c.B.push_back(!isNull && v->toBool() ? 1 : 0); break;
    case TStorageKind::skString: c.S.push_back(isNull ? QString() : v->toString()); break;
    case TStorageKind::skBytes: c.Bytes.push_back(isNull ? QByteArray() : v->toByteArray()); break;
    }
  }
  FLive.push_back(1);
  return FSlotCount++;
}

void TRecordStore::KillSlots(const std::vector<int> &ASlots)
{
  for (int s : ASlots)
    FLive[size_t(s)] = 0;
  for (TColumn &c : FColumns) {
    for (int s : ASlots)
      c.Null.Set(size_t(s), true);
    if (c.Kind == TStorageKind::skString)
      for (int s : ASlots)
        c.S[size_t(s)] = QString();
    else if (c.Kind == TStorageKind::skBytes)
      for (int s : ASlots)
        c.Bytes[size_t(s)] = QByteArray();
  }
}

void TRecordStore::KillSlot(int ASlot)
{
  if (!IsLive(ASlot))
    return;
  FLive[size_t(ASlot)] = 0;
  // Text and blobs can be large: give their memory back now.
  for (TColumn &c : FColumns) {
    c.Null.Set(size_t(ASlot), true);
    if (c.Kind == TStorageKind::skString)
      c.S[size_t(ASlot)] = QString();
    else if (c.Kind == TStorageKind::skBytes)
      c.Bytes[size_t(ASlot)] = QByteArray();
  }
}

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
  if (c.Null[s])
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

void TRecordStore::Set(int ASlot, int ACol, const QVariant &ACanonical)
{
  TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  const bool isNull = !ACanonical.isValid();
  c.Null.Set(s, isNull);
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

void TRecordStore::SetInt(int ASlot, int ACol, qint64 AValue)
{
  TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  c.Null.Set(s, false);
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
  if (c.Kind == TStorageKind::skString) {
    c.Null.Set(s, false);
    c.S[s] = AValue;
  } else
    Set(ASlot, ACol, QVariant(AValue));
}

void TRecordStore::SetNull(int ASlot, int ACol)
{
  TColumn &c = FColumns[size_t(ACol)];
  const size_t s = size_t(ASlot);
  c.Null.Set(s, true);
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

void TRecordStore::CopyCellOther(int ADstSlot, int ACol, const TRecordStore &ASrc, int ASrcSlot)
{
  TColumn &c = FColumns[size_t(ACol)];
  const TColumn &o = ASrc.FColumns[size_t(ACol)];
  const size_t d = size_t(ADstSlot), s = size_t(ASrcSlot);
  const bool isNull = o.Null[s];
  c.Null.Set(d, isNull);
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
void AppendCells(std::vector<T> &ADst, const std::vector<T> &ASrc, const std::vector<int> &ASlots)
{
  for (int Slot : ASlots)
    ADst.push_back(ASrc[size_t(Slot)]);
}

} // namespace

int TRecordStore::AppendColumnsFrom(const TRecordStore &ASrc, const std::vector<int> &ASrcSlots,
                                    const std::vector<int> &AColumnMap)
{
  const int First = FSlotCount;
  const size_t n = ASrcSlots.size();
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TColumn &c = FColumns[i];
    const int m = i < AColumnMap.size() ? AColumnMap[i] : -1;
    if (m < 0) {
      for (size_t k = 0; k < n; ++k)
        c.Null.push_back(true);
      switch (c.Kind) {
      case TStorageKind::skInt32: c.I32.insert(c.I32.end(), n, 0); break;
      case TStorageKind::skInt64:
      case TStorageKind::skCurrency: c.I64.insert(c.I64.end(), n, 0); break;
      case TStorageKind::skFloat: c.F.insert(c.F.end(), n, 0.0); break;
      case TStorageKind::skBoolean: c.B.insert(c.B.end(), n, 0); break;
      case TStorageKind::skString: c.S.resize(c.S.size() + n); break;
      case TStorageKind::skBytes: c.Bytes.resize(c.Bytes.size() + n); break;
      }
      continue;
    }
    const TColumn &o = ASrc.FColumns[size_t(m)];
    for (int Slot : ASrcSlots)
      c.Null.push_back(o.Null[size_t(Slot)]);
    switch (c.Kind) {
    case TStorageKind::skInt32: AppendCells(c.I32, o.I32, ASrcSlots); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: AppendCells(c.I64, o.I64, ASrcSlots); break;
    case TStorageKind::skFloat: AppendCells(c.F, o.F, ASrcSlots); break;
    case TStorageKind::skBoolean: AppendCells(c.B, o.B, ASrcSlots); break;
    case TStorageKind::skString: AppendCells(c.S, o.S, ASrcSlots); break;
    case TStorageKind::skBytes: AppendCells(c.Bytes, o.Bytes, ASrcSlots); break;
    }
  }
  FLive.insert(FLive.end(), n, 1);
  FSlotCount += int(n);
  return First;
}

int TRecordStore::AppendFrom(const TRecordStore &ASrc, int ASrcSlot, const quint32 *AMarks, quint32 AStamp)
{
  const size_t s = size_t(ASrcSlot);
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TColumn &c = FColumns[i];
    const TColumn &o = ASrc.FColumns[i];
    const bool isNull = AMarks[i] != AStamp || o.Null[s];
    c.Null.push_back(isNull);
    switch (c.Kind) {
    case TStorageKind::skInt32: c.I32.push_back(isNull ? 0 : o.I32[s]); break;
    case TStorageKind::skInt64:
    case TStorageKind::skCurrency: c.I64.push_back(isNull ? 0 : o.I64[s]); break;
    case TStorageKind::skFloat: c.F.push_back(isNull ? 0.0 : o.F[s]); break;
    case TStorageKind::skBoolean: c.B.push_back(isNull ? 0 : o.B[s]); break;
    case TStorageKind::skString: c.S.push_back(isNull ? QString() : o.S[s]); break;
    case TStorageKind::skBytes: c.Bytes.push_back(isNull ? QByteArray() : o.Bytes[s]); break;
    }
  }
  FLive.push_back(1);
  return FSlotCount++;
}
