#include "database/uCopyRecords.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlVariant.h"
#include "platform/sql/sqlQueryBase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QSet>

namespace {

// Copies a cell between fields of one type with typed reads and writes, no
// variants on the way (the copy's hot path); false for other pairs.
bool CopyTyped(const TDataSet &ASource, TBookmark ARow, const TField &AFrom, TField &ATo)
{
  if (AFrom.DataType() != ATo.DataType())
    return false;
  const int i = AFrom.Index();
  if (ASource.RecordIsNull(ARow, i)) {
    ATo.Clear();
    return true;
  }
  switch (ATo.DataType()) {
  case ftShortint:
  case ftByte:
  case ftSmallint:
  case ftWord:
  case ftInteger:
  case ftAutoInc: ATo.SetAsInteger(int(ASource.RecordInt(ARow, i))); return true;
  case ftLargeint: ATo.SetAsLargeInt(ASource.RecordInt(ARow, i)); return true;
  case ftFloat:
  case ftExtended:
  case ftDateTime:
  case ftTimeStamp: ATo.SetAsFloat(ASource.RecordFloat(ARow, i)); return true;
  case ftBoolean: ATo.SetAsBoolean(ASource.RecordInt(ARow, i) != 0); return true;
  case ftCurrency: ATo.SetAsCurrency(Currency::FromScaled(ASource.RecordInt(ARow, i))); return true;
  case ftString:
  case ftWideString:
  case ftMemo:
  case ftWideMemo:
  case ftFmtMemo: ATo.SetAsString(ASource.RecordString(ARow, i)); return true;
  default: return false;
  }
}

QString DateTimeText(const QDateTime &ADateTime)
{
  return ADateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

QString TCopyRecords::ValueText(const QVariant &AValue)
{
  if (VarIsNull(AValue) || VarIsEmpty(AValue))
    return QString();
  if (VarIsDate(AValue))
    return DateTimeText(DateTimeToQDateTime(VarToDateTime(AValue)));
  switch (AValue.metaType().id()) {
  case QMetaType::QDateTime: return DateTimeText(AValue.toDateTime());
  case QMetaType::QDate: return AValue.toDate().toString(Qt::ISODate);
  case QMetaType::Double:
  case QMetaType::Float: {
    // Shortest text that reads back as the same double; the fields read
    // numbers with the program's decimal separator.
    QString S = QString::number(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
    S.replace(QLatin1Char('.'), DefaultFormatSettings().DecimalSeparator);
    return S;
  }
  default: break;
  }
  return VarToStr(AValue);
}

void TCopyRecords::SetFieldText(TField &AField, const QString &AText)
{
  if (AText.isEmpty())
    AField.Clear();
  else
    AField.SetAsString(AText);
}

void TCopyRecords::ExcludeField(const QString &AFieldName)
{
  if (!AFieldName.isEmpty())
    FExcludeFields << AFieldName;
}

void TCopyRecords::AddChange(const QString &AFieldName, const QVariant &ANewValue)
{
  const QString Text = ValueText(ANewValue);
  for (auto &Change : FChanges)
    if (Change.first.compare(AFieldName, Qt::CaseInsensitive) == 0) {
      // Also an empty value replaces: the field is then cleared, not copied.
      Change.second = Text;
      return;
    }
  FChanges.emplace_back(AFieldName, Text);
}

void TCopyRecords::AddForeignKey(const QString &AFieldName, TCopyRecordLog *ACopyRecordLog,
                                 const TCopyRecordsKeyRule &ARule)
{
  FForeignKey.push_back({AFieldName, ACopyRecordLog, ARule});
}

void TCopyRecords::AddForeignFilter(const QString &AFieldName, TCopyRecordLog *ACopyRecordLog,
                                    TCopyRecordsFilter AMode)
{
  FFilter.push_back({AFieldName, AMode, ACopyRecordLog});
}

int TCopyRecords::Execute()
{
  LastError.clear();
  FParentMap.clear();
  FPendingKeys.clear();
  FEarlyParents.clear();
  FOldKeyRepeated = false;
  FSecondPassNSecs = 0;
  ExcludeField(FKeyFieldname);
  if (!FSource || !FSource->Active() || FSource->FieldCount() > MaxFields)
    return -1;
  return WriteDestination(FSource->FieldCount());
}

int TCopyRecords::WriteDestination(int AFieldCount)
{
  TDataSet &Src = *FSource;
  if (!FDestination || FDestination->FieldCount() != AFieldCount)
    return -1;
  TDataSet &Dst = *FDestination;

  // The source holds its whole result, so its records are read by bookmark.
  // Only when it is the destination itself do the values have to be taken
  // first: the new rows would otherwise join the rows being read.
  const std::vector<TBookmark> Rows = Src.VisibleRecords();
  std::vector<QVariant> Copy;
  const bool Same = &Src == &Dst;
  if (Same) {
    Src.CheckBrowseMode();
    Copy.reserve(Rows.size() * size_t(AFieldCount));
    for (TBookmark Row : Rows)
      for (int i = 0; i < AFieldCount; ++i)
        Copy.push_back(Src.RecordCell(Row, i));
  }

  // What to do with each column, looked up once.
  struct TColumn
  {
    TField *Source;
    TField *Target;
    bool Excluded;
    const TForeignKeyEntry *ForeignKey;
    const TFilterEntry *Filter;
    int When; // the column that tells whether this one holds a key; -1 always
  };
  auto FirstOf = [](const auto &AList, const QString &AName, auto AGetName) -> decltype(&AList.front()) {
    for (const auto &Entry : AList)
      if (AGetName(Entry).compare(AName, Qt::CaseInsensitive) == 0)
        return &Entry;
    return nullptr;
  };
  std::vector<TColumn> Columns;
  Columns.reserve(size_t(AFieldCount));
  int KeyColumn = -1;
  for (int i = 0; i < AFieldCount; ++i) {
    TField &Target = Dst.Fields(i);
    const QString &Name = Target.FieldName();
    const auto *Fk = FirstOf(FForeignKey, Name, [](const TForeignKeyEntry &E) { return E.FieldName; });
    const TField *When = Fk && !Fk->Rule.WhenField.isEmpty() ? Src.FindField(Fk->Rule.WhenField) : nullptr;
    TColumn C{&Src.Fields(i), &Target, FExcludeFields.contains(Name, Qt::CaseInsensitive), Fk,
              FirstOf(FFilter, Name, [](const TFilterEntry &E) { return E.FieldName; }), When ? When->Index() : -1};
    if (KeyColumn < 0 && !FKeyFieldname.isEmpty() && Name.compare(FKeyFieldname, Qt::CaseInsensitive) == 0)
      KeyColumn = i;
    Columns.push_back(C);
  }
  std::vector<std::pair<TField *, QString>> Changes;
  for (const auto &[Name, Text] : FChanges)
    Changes.emplace_back(Dst.FindField(Name), Text);
  const bool SecondPass = !FParentFieldName.isEmpty() && !FKeyFieldname.isEmpty();
  // A copy whose parent was copied before it gets the parent's new key
  // when it is written, so the second pass has little or nothing to update.
  // Only where the outcome is the same: the destination's table is keyed
  // by the key field alone (new keys unique) and parents are numbers
  // (their text is the same before and after the round trip).
  TField *EarlyParent = nullptr;
  if (SecondPass) {
    const auto *Sql = dynamic_cast<const TSQLQueryBase *>(&Dst);
    TField *Parent = Dst.FindField(FParentFieldName);
    const QStringList TableKey = Sql ? Sql->KeyFields() : QStringList();
    if (Parent && IsIntegerType(Parent->DataType()) && TableKey.size() == 1 &&
        TableKey[0].compare(FKeyFieldname, Qt::CaseInsensitive) == 0)
      EarlyParent = Parent;
  }

  Dst.ReserveRecords(int(Rows.size()));
  try {
    for (size_t r = 0; r < Rows.size(); ++r) {
      auto Cell = [&](int i) { return Same ? Copy[r * size_t(AFieldCount) + size_t(i)] : Src.RecordCell(Rows[r], i); };
      Dst.Append();
      bool Keep = true;
      QString OldKey;
      for (int i = 0; i < AFieldCount; ++i) {
        const TColumn &C = Columns[size_t(i)];
        const bool Plain = !C.Excluded && !C.ForeignKey;
        if (Plain && !Same && i != KeyColumn && !C.Filter && CopyTyped(Src, Rows[r], *C.Source, *C.Target))
          continue;
        const QVariant Value = Cell(i);
        if (i == KeyColumn)
          OldKey = C.Source->CanonicalToText(Value);
        if (Plain)
          C.Target->SetValue(C.Source->FromCanonical(Value));
        else if (!C.Excluded) {
          const TCopyRecordsKeyRule &Rule = C.ForeignKey->Rule;
          const QString Old = C.Source->CanonicalToText(Value);
          // A row where the column holds no key, or a code, copies it as it is.
          bool AsItIs = C.When >= 0 && Src.Fields(C.When).CanonicalToText(Cell(C.When)) != Rule.WhenValue;
          if (!AsItIs && Rule.KeepCodes) {
            bool Number = false;
            AsItIs = Old.toLongLong(&Number) <= 0 && Number;
          }
          if (AsItIs)
            C.Target->SetValue(C.Source->FromCanonical(Value));
          else if (const QString NewKey = C.ForeignKey->Log ? C.ForeignKey->Log->GetNewKey(Old) : QString();
                   !NewKey.isEmpty())
            C.Target->SetAsString(NewKey);
        }
        if (C.Filter && C.Filter->Log) {
          const bool Copied = !C.Filter->Log->GetNewKey(C.Source->CanonicalToText(Value)).isEmpty();
          if (C.Filter->Mode == crfInclude ? Copied : !Copied)
            Keep = false;
        }
      }
      for (const auto &[Field, Text] : Changes) {
        if (!Field)
          continue; // an unknown field is skipped
        try {
          SetFieldText(*Field, Text);
        } catch (const Exception &) {
          // A value the field cannot take is skipped; the row is still copied.
        }
      }
      if (!Keep) {
        Dst.Cancel();
        continue;
      }
      QString EarlyFrom;
      if (EarlyParent && !FOldKeyRepeated && !OldKey.isEmpty() && !EarlyParent->IsNull()) {
        const QString From = EarlyParent->AsString();
        const auto It = FParentMap.constFind(From.toCaseFolded());
        if (It != FParentMap.cend()) {
          if (*It != From)
            SetFieldText(*EarlyParent, *It);
          EarlyFrom = From;
        }
      }
      Dst.Post();
      if (KeyColumn >= 0) {
        const QString NewKey = Dst.Fields(KeyColumn).AsString();
        if (FLog)
          FLog->RegisterKey(OldKey, NewKey);
        if (SecondPass && !OldKey.isEmpty()) {
          const QString Folded = OldKey.toCaseFolded();
          auto It = FParentMap.find(Folded);
          if (It == FParentMap.end())
            FParentMap.insert(Folded, NewKey);
          else {
            *It = NewKey;
            FOldKeyRepeated = true;
          }
          if (EarlyFrom.isEmpty())
            FPendingKeys.push_back(NewKey.toCaseFolded());
          else
            FEarlyParents.emplace_back(NewKey.toCaseFolded(), EarlyFrom);
        }
      }
    }
    if (SecondPass) {
      QElapsedTimer Timer;
      Timer.start();
      ReparentCopies();
      FSecondPassNSecs = Timer.nsecsElapsed();
    }
  } catch (const std::exception &E) {
    const auto *Ex = dynamic_cast<const Exception *>(&E);
    LastError = Ex ? Ex->Message() : QString::fromLocal8Bit(E.what());
    if (Dst.State() == dsInsert || Dst.State() == dsEdit)
      Dst.Cancel();
    return -3;
  }
  return 0;
}

void TCopyRecords::ReparentCopies()
{
  TDataSet &Dst = *FDestination;
  // An SQL destination runs its query again; a memory table would lose its
  // rows on closing, and it holds every row already.
  if (dynamic_cast<TSQLQueryBase *>(&Dst)) {
    Dst.Close();
    Dst.Open();
  }
  TField *Key = Dst.FindField(FKeyFieldname);
  TField *Parent = Dst.FindField(FParentFieldName);
  if (!Key || !Parent)
    return;
  // Only the copies are re-parented: the destination's query may return
  // older rows of the same table, whose parents are not this copy's keys.
  QSet<QString> NewKeys;
  NewKeys.reserve(FParentMap.size());
  for (const QString &NewKey : std::as_const(FParentMap))
    NewKeys.insert(NewKey.toCaseFolded());
  QSet<QString> Pending;
  Pending.reserve(qsizetype(FPendingKeys.size()));
  for (const QString &NewKey : FPendingKeys)
    if (NewKeys.contains(NewKey))
      Pending.insert(NewKey);
  // Copies given their parent's new key on writing are right unless an old
  // key came twice: the later copy's new key then counts, and a copy whose
  // new key no longer counts keeps the parent it was read with.
  QHash<QString, QString> Early;
  if (FOldKeyRepeated)
    for (const auto &[NewKey, From] : FEarlyParents)
      Early.insert(NewKey, NewKeys.contains(NewKey) ? FParentMap.value(From.toCaseFolded()) : From);
  if (Pending.isEmpty() && Early.isEmpty())
    return;
  const std::vector<TBookmark> Rows = Dst.VisibleRecords();
  for (TBookmark Row : Rows) {
    const QString RowKey = Key->CanonicalToText(Dst.RecordCell(Row, Key->Index())).toCaseFolded();
    const bool IsPending = Pending.contains(RowKey);
    const auto EarlyIt = IsPending ? Early.cend() : Early.constFind(RowKey);
    if (!IsPending && EarlyIt == Early.cend())
      continue;
    if (!Dst.GotoBookmark(Row))
      continue;
    QString NewParent;
    if (IsPending) {
      NewParent = FParentMap.value(Parent->AsString().toCaseFolded());
      if (NewParent.isEmpty() && Parent->IsNull())
        continue;
    } else
      NewParent = *EarlyIt;
    if (!NewParent.isEmpty() && Parent->AsString() == NewParent)
      continue;
    Dst.Edit();
    SetFieldText(*Parent, NewParent);
    Dst.Post();
  }
}
