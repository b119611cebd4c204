/*
 * Computes the room book's areas, yearly minutes, amounts and service-list numbers.
 * LoadFromDataset copies the room book and its lookup tables (factors, plans, floor coverings,
 * cleaning groups and room additions) into flat records and indexes. LinkRecords then turns the
 * parent IDs into child ranges. Step1 walks the tree top-down for the multiplying factors and each
 * node's service-content key, and Step2 walks it bottom-up for totals and numbers, which
 * SaveToDataset writes back. TObjektProgrammCalculator::DoCalc runs these steps in that order,
 * with the dataset's controls disabled and its position restored afterwards.
 */
#include "uObjektProgrammCalculator.h"

#include "uBerechnungsEingaben.h"
#include "uDispositionsplan.h"
#include "uRichtleistungskorrektur.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

bool IstGruppierungsknoten(int AFkArt)
{
  return AFkArt == apaRaumbuch || AFkArt == apaStandort || AFkArt == apaGebaeude || AFkArt == apaStockwerk ||
         AFkArt == apaRaumgruppe;
}

bool IstRaumknoten(int AFkArt) { return AFkArt == apaRaum || AFkArt == apaAussenflaeche || AFkArt == apaRaumAlt; }

namespace {

// A scaled amount rounded half to even (the default rounding mode).
Currency RoundScaled(double AScaled)
{
  // The test is negated so that NaN and infinities fail it, as do amounts of 2^63 or more. llrint
  // rounds by the current mode: 12.5 gives 12 and 13.5 gives 14 scaled units.
  if (!(std::fabs(AScaled) < 9.2233720368547758e18))
    throw EConvertError(QStringLiteral("Der Betrag ist zu gross."));
  return Currency::FromScaled(std::llrint(AScaled));
}

} // namespace

Currency CurrencySum(Currency AOld, double AAddend)
{
  // Adding 0 leaves the integer as it is; most day kinds of a room add 0.
  if (AAddend == 0.0)
    return AOld;
  // AAddend is in currency units and the stored integer in ten-thousandths. For example 1.0000
  // (10000) plus 0.12345 gives 11234.5, which rounds to 11234, that is 1.1234.
  return RoundScaled(double(AOld.Scaled()) + AAddend * 10000.0);
}

double TObjektProgrammCalculatorRecord::Wochenfaktor() const
{
  // Operating weeks as a share of the year: 26 weeks give 0.5, while 0 and 52 both mean the full
  // year.
  if (FBetriebswochen == 0 || FBetriebswochen == 52)
    return 1.0;
  return double(FBetriebswochen) / 52.0;
}

namespace {

// One column of a dataset, found once by name and read by bookmark, so that
// a load costs no name lookups per row.
class TColumn
{
public:
  TColumn() = default;
  // The field and its storage kind are resolved once here. The column keeps raw pointers, so the
  // dataset must outlive it.
  TColumn(const TDataSet &ADataSet, const QString &AName)
      : FDataSet(&ADataSet), FField(&ADataSet.FieldByName(AName)), FIndex(FField->Index()),
        FKind(StorageKindOf(FField->DataType()))
  {
  }

  QVariant Cell(TBookmark ARow) const { return FDataSet->RecordCell(ARow, FIndex); }
  bool IsNull(TBookmark ARow) const { return FDataSet->RecordIsNull(ARow, FIndex); }
  // Numbers are read from the typed column, without a variant per cell.
  bool Numeric() const
  {
    return FKind == TStorageKind::skFloat || FKind == TStorageKind::skInt32 || FKind == TStorageKind::skInt64 ||
           FKind == TStorageKind::skBoolean;
  }

  // The usual kinds inline, the conversions out of line.
  double Float(TBookmark ARow) const
  {
    if (FKind == TStorageKind::skFloat)
      return FDataSet->RecordFloat(ARow, FIndex);
    return FloatOther(ARow);
  }
  int Int(TBookmark ARow) const
  {
    if (FKind == TStorageKind::skInt32)
      return int(FDataSet->RecordInt(ARow, FIndex));
    return IntOther(ARow);
  }

  [[gnu::noinline]] double FloatOther(TBookmark ARow) const
  {
    if (Numeric())
      return FDataSet->RecordFloat(ARow, FIndex);
    if (FKind == TStorageKind::skCurrency)
      return double(FDataSet->RecordInt(ARow, FIndex)) / 10000.0;
    const QVariant c = Cell(ARow);
    if (!c.isValid())
      return 0.0;
    const QString s = Trim(FField->CanonicalToText(c));
    if (s.isEmpty())
      return 0.0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
      throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(s));
    return d;
  }

  [[gnu::noinline]] int IntOther(TBookmark ARow) const
  {
    // Int64 values and floats are range-checked through a double, and floats are first rounded by
    // nearbyint (2.5 gives 2 under the default mode). Text must parse as an integer; blank text
    // and null give 0. A value outside the int range, NaN included, throws.
    if (FKind == TStorageKind::skInt32 || FKind == TStorageKind::skBoolean)
      return int(FDataSet->RecordInt(ARow, FIndex));
    if (IsNull(ARow))
      return 0;
    double d;
    if (FKind == TStorageKind::skInt64)
      d = double(FDataSet->RecordInt(ARow, FIndex));
    else if (FKind == TStorageKind::skString || FKind == TStorageKind::skBytes) {
      const QString s = Trim(FField->CanonicalToText(Cell(ARow)));
      if (s.isEmpty())
        return 0;
      int v = 0;
      if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(s));
      return v;
    } else
      d = std::nearbyint(Float(ARow));
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
      throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(d));
    return int(d);
  }

  bool Bool(TBookmark ARow) const
  {
    // Null is false. Text is true when its upper-case form starts with T, Y or J, or equals 1 or
    // -1 ("ja", "True", "-1"); "0", "nein" and "" are false. Other kinds are true when nonzero.
    if (IsNull(ARow))
      return false;
    if (FKind == TStorageKind::skBoolean)
      return FDataSet->RecordInt(ARow, FIndex) != 0;
    if (FKind == TStorageKind::skString || FKind == TStorageKind::skBytes) {
      const QString s = Trim(FField->CanonicalToText(Cell(ARow))).toUpper();
      return s.startsWith(u'T') || s.startsWith(u'Y') || s.startsWith(u'J') || s == u"1" || s == u"-1";
    }
    return Float(ARow) != 0.0;
  }

  QString Text(TBookmark ARow) const { return FDataSet->RecordString(ARow, FIndex); }
  int Index() const { return FIndex; }

private:
  const TDataSet *FDataSet = nullptr;
  const TField *FField = nullptr;
  int FIndex = -1;
  TStorageKind FKind = TStorageKind::skInt32;
};

// Key and value of a percentage factor table, as the list of name=value
// texts held them: the last row of a key wins, an empty percentage drops it.
QHash<QString, QString> ReadFaktorTabelle(TDataSet *ATable)
{
  // Keys are the ID column's text, because FaktorAusTabelle is later asked with the room book's
  // factor column text. Only visible rows are read, in their order.
  QHash<QString, QString> map;
  if (!ATable)
    return map;
  const TBerechnungsEingaben &E = TObjektProgrammCalculator::Eingaben();
  const TColumn id(*ATable, E.Feld(KTabelleFaktor, "ArbeitspositionFaktorID"));
  const TColumn prozent(*ATable, E.Feld(KTabelleFaktor, "FaktorProzent"));
  for (TBookmark row : ATable->VisibleRecords()) {
    const QString key = id.Text(row);
    const QString value = prozent.Text(row);
    if (value.isEmpty())
      map.remove(key);
    else
      map.insert(key, value);
  }
  return map;
}

// The percentage of a key; 100 when the key is missing or not a whole number.
int FaktorAusTabelle(const QHash<QString, QString> &AMap, const QString &AKey)
{
  const auto it = AMap.constFind(AKey);
  if (it == AMap.constEnd())
    return 100;
  // "abc" or an empty text also gives 100, which leaves the factor neutral in Step1.
  return StrToIntDef(*it, 100);
}

struct TReinigungsgruppe
{
  // Guideline area per hour for floor types 1 to 5, at index type - 1.
  double Richtleistung[5] = {0, 0, 0, 0, 0};
  bool Korrektur = false;
  TRichtleistungskorrektur::TSchwellen Schwellen;
  // Percent weights of dispo groups 2 and 3 in RaumTotale; group 1 always weighs 100.
  double Faktor2 = 100;
  double Faktor3 = 100;
};

// Index d - 1 holds day kind d, the same index SaveToDataset uses for the day-kind sums.
const char *const KMinutenSpalten[5] = {"JahrTotalMinutenWerktag", "JahrTotalMinutenAbend", "JahrTotalMinutenNacht",
                                        "JahrTotalMinutenSamstag", "JahrTotalMinutenSonntag"};
const char *const KBetragSpalten[5] = {"JahrTotalBetragWerktag", "JahrTotalBetragAbend", "JahrTotalBetragNacht",
                                       "JahrTotalBetragSamstag", "JahrTotalBetragSonntag"};

// Appends AItem to comma text: quoted (inner quotes doubled) when it holds a
// blank, a control character, a comma or a double quote, as the string
// list's comma text does.
void AppendCommaItem(QString &AText, QStringView AItem)
{
  if (!AText.isEmpty())
    AText += u',';
  bool quote = false;
  for (const QChar c : AItem) {
    const ushort u = c.unicode();
    // The scan stops at a NUL unit. Any unit up to 32, a comma or a double quote makes the whole
    // item quoted.
    if (u == 0)
      break;
    if (u <= 32 || c == u',' || c == u'"') {
      quote = true;
      break;
    }
  }
  if (!quote) {
    AText += AItem;
    return;
  }
  // For example #3#Büro A becomes "#3#Büro A", and a"b becomes "a""b". Each run up to and
  // including a quote is copied, then that quote is doubled.
  AText += u'"';
  // Whole runs between double quotes, not one character at a time.
  qsizetype from = 0;
  for (qsizetype q = AItem.indexOf(u'"'); q >= 0; q = AItem.indexOf(u'"', q + 1)) {
    AText += AItem.mid(from, q + 1 - from);
    AText += u'"';
    from = q + 1;
  }
  AText += AItem.mid(from);
  AText += u'"';
}

// The same as QString::toCaseFolded, but Latin-1 text (nearly every key)
// is folded in one cheap pass: A-Z and the accented capitals take +0x20,
// the micro sign becomes Greek mu; nothing else in Latin-1 folds.
// False when AText holds a character beyond Latin-1 (AFolded is then void).
inline char16_t FoldLatin1Char(char16_t c)
{
  // 0xC0 to 0xDE, except 0xD7, are the accented capitals; each lower-case form lies 0x20 higher.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return char16_t(c + 0x20);
  if (c == 0xB5)
    return 0x3BC;
  return c;
}

bool IsLatin1(QStringView AText)
{
  for (const QChar c : AText)
    if (c.unicode() >= 0x100)
      return false;
  return true;
}

bool FoldLatin1(const QString &AText, QString &AFolded)
{
  // Each unit maps to exactly one unit, so AFolded keeps AText's length and offsets. Step1 relies
  // on this to read the same spans from either buffer. On false, the rest of AFolded is left
  // unwritten.
  AFolded.resize(AText.size());
  char16_t *d = reinterpret_cast<char16_t *>(AFolded.data());
  const char16_t *s = reinterpret_cast<const char16_t *>(AText.constData());
  for (qsizetype i = 0, n = AText.size(); i < n; ++i) {
    const char16_t c = s[i];
    if (c >= 0x100)
      return false;
    d[i] = FoldLatin1Char(c);
  }
  return true;
}

QString FoldCase(const QString &AText)
{
  QString r;
  return FoldLatin1(AText, r) ? r : AText.toCaseFolded();
}

void WriteCurrency(TField &AField, Currency AValue)
{
  // A currency column takes the exact scaled value; any other kind gets the double.
  if (StorageKindOf(AField.DataType()) == TStorageKind::skCurrency)
    AField.SetAsCurrency(AValue);
  else
    AField.SetAsFloat(AValue.ToDouble());
}

} // namespace

// ---------------------------------------------------------------------------
// Record list

TObjektProgrammCalculatorRecordList::TObjektProgrammCalculatorRecordList() = default;
TObjektProgrammCalculatorRecordList::~TObjektProgrammCalculatorRecordList() = default;

TObjektProgrammCalculatorRecord &TObjektProgrammCalculatorRecordList::Add()
{
  FList.emplace_back();
  return FList.back();
}

void TObjektProgrammCalculatorRecordList::Clear()
{
  // The indexes and caches are emptied so that LinkRecords, Step1 and the totals start from
  // nothing. FIDBase is set again by LinkRecords.
  FList.clear();
  FChildIndex.clear();
  FIndexByID.clear();
  FIndexDense.clear();
  FDenseIDs = false;
  FZusatzDense.clear();
  ClearChecksumIndex();
  FKeys.clear();
  FKeyOfText.clear();
  FKeyDense.clear();
  FKeyByID.clear();
  FNutzungKeys.clear();
  FTagSummen.clear();
  FGruppenFaktoren.clear();
  FLastLVNr = 0;
  FPlaene.clear();
  FPlanTage.clear();
  FPlanIndex.clear();
  FZusatzTypen.clear();
  FZusaetze.clear();
  FZusatzBereiche.clear();
}


const TObjektProgrammCalculatorRecord *TObjektProgrammCalculatorRecordList::FindItemByID(int ATreeID) const
{
  const int i = IndexOfID(ATreeID);
  return i < 0 ? nullptr : &FList[size_t(i)];
}

void TObjektProgrammCalculatorRecordList::LinkRecords()
{
  // On entry each record's FFirstChild still holds its treeParent ID, set while loading.
  // Afterwards FParent is the parent's index, and FFirstChild with FChildCount gives a range of
  // FChildIndex.
  const int n = Count();
  FIndexByID.clear();
  FIndexDense.clear();
  FZusatzDense.clear();
  int minID = n > 0 ? FList[0].FTreeID : 0, maxID = minID;
  for (const auto &r : FList) {
    minID = std::min(minID, r.FTreeID);
    maxID = std::max(maxID, r.FTreeID);
  }
  FIDBase = minID;
  // The IDs count as dense when their span is at most 4·n + 1024 slots. For example 1,000 records
  // with IDs 500 to 3,000 take a 2,501-slot array, while IDs spread up to ten million use the
  // hash. qint64 keeps the span from overflowing.
  FDenseIDs = qint64(maxID) - qint64(minID) <= 4 * qint64(n) + 1024;
  // The first record of a treeID is the one that counts.
  if (FDenseIDs) {
    FIndexDense.assign(size_t(qint64(maxID) - minID + 1), -1);
    for (int i = 0; i < n; ++i) {
      int &slot = FIndexDense[size_t(qint64(FList[size_t(i)].FTreeID) - minID)];
      if (slot < 0)
        slot = i;
    }
    // Additions of IDs outside the room book's can belong to no node.
    FZusatzDense.assign(FIndexDense.size(), -1);
    // FZusatzBereiche must already be built; LoadFromDataset does this before calling here.
    for (size_t k = 0; k < FZusatzBereiche.size(); ++k) {
      const int node = FZusatzBereiche[k].Node;
      if (node >= minID && node <= maxID)
        FZusatzDense[size_t(qint64(node) - minID)] = int(k);
    }
  } else {
    FIndexByID.reserve(n);
    for (int i = 0; i < n; ++i)
      if (!FIndexByID.contains(FList[size_t(i)].FTreeID))
        FIndexByID.insert(FList[size_t(i)].FTreeID, i);
  }

  // Children are counted in FChildCount first.
  int parents = 0;
  for (int i = 0; i < n; ++i) {
    Touch(i);
    TObjektProgrammCalculatorRecord &r = FList[size_t(i)];
    const int treeParent = r.FFirstChild;
    // Roots (treeParent 0) and records already linked are skipped; an unknown parent ID throws.
    if (treeParent == 0 || r.FParent >= 0)
      continue;
    const int p = IndexOfID(treeParent);
    if (p < 0)
      throw Exception(QStringLiteral("Fehler beim Finden des Parent-Records"));
    r.FParent = p;
    // parents counts the nodes with at least one child, which is the number of FTagSummen slots
    // keepDaySums creates.
    if (FList[size_t(p)].FChildCount++ == 0)
      ++parents;
  }
  // Every node with children keeps its day-kind sums: room for all at once.
  FTagSummen.reserve(size_t(parents));
  // Children as one index array in dataset order, each record owning a range.
  int start = 0;
  // Counts become start offsets: counts 2, 0, 3 give FFirstChild 0, 2, 2 and 5 slots in all.
  // FChildCount is zeroed to serve as the fill cursor below, and it ends equal to the count again.
  for (int i = 0; i < n; ++i) {
    TObjektProgrammCalculatorRecord &r = FList[size_t(i)];
    const int count = r.FChildCount;
    r.FFirstChild = start;
    r.FChildCount = 0;
    start += count;
  }
  FChildIndex.assign(size_t(start), 0);
  for (int i = 0; i < n; ++i) {
    const int p = FList[size_t(i)].FParent;
    if (p < 0)
      continue;
    TObjektProgrammCalculatorRecord &parent = FList[size_t(p)];
    // i runs in dataset order, so children land in that order.
    FChildIndex[size_t(parent.FFirstChild + parent.FChildCount++)] = i;
  }
}

void TObjektProgrammCalculatorRecordList::Step1(int ATop)
{
  // A pre-order walk from ATop, so a parent's factors are final before its children read them.
  // Children are pushed in reverse so that they are taken in dataset order.
  if (ATop < 0 || ATop >= Count())
    return;
  std::vector<int> stack{ATop};
  // The entries of one node one after the other, with their spans: reused,
  // so that a node costs no allocation besides its key.
  QString text, folded;
  std::vector<std::pair<qsizetype, qsizetype>> spans;
  std::vector<int> order;
  char number[16];
  while (!stack.empty()) {
    const int ni = stack.back();
    stack.pop_back();
    TObjektProgrammCalculatorRecord &N = FList[size_t(ni)];
    IncProgress();
    Touch(ni);
    // At a root, the service-list numbering and the key maps start over.
    if (N.FParent < 0) {
      FLastLVNr = 0;
      ClearChecksumIndex();
      FKeyByID.clear();
      FKeyDense.clear();
    }
    double pFakVA = 1.0, pFakVF = 1.0;
    if (N.FParent >= 0) {
      pFakVA = FList[size_t(N.FParent)].FFakVA;
      pFakVF = FList[size_t(N.FParent)].FFakVF;
    }
    // FFakVA multiplies the counts down the tree, with 0 taken as 1: a parent of 2 and an own
    // count of 3 give 6. FFakVF multiplies the percentages: 1.0 × 120/100 × 90/100 = 1.08.
    N.FFakVA = (N.FAnzahl != 0.0 ? N.FAnzahl : 1.0) * pFakVA;
    N.FFakVF = pFakVF * (N.FFaktorVerschmutzung / 100.0) * (N.FFaktorSchwierigkeit / 100.0);

    // Service-content key: the children's "#plan#name" entries, sorted once
    // without regard to case and joined as comma text.
    N.FKey = -1;
    const int cc = N.FChildCount;
    if (cc > 0) {
      text.clear();
      spans.clear();
      order.clear();
      qsizetype length = 0;
      for (int k = 0; k < cc; ++k) {
        const int ci = FChildIndex[size_t(N.FFirstChild + k)];
        Touch(ci);
        const TObjektProgrammCalculatorRecord &C = FList[size_t(ci)];
        // An offer uses the children's offer plans.
        const int plan = FIstOfferte ? C.FFkDispoplanOfferte : C.FFkDispoPlan;
        const qsizetype from = text.size();
        text += u'#';
        // 16 bytes hold any int in decimal, sign included.
        const auto written = std::to_chars(number, number + sizeof(number), plan);
        text += QLatin1StringView(number, written.ptr - number);
        text += u'#';
        text += FNamen->RecordString(C.FRow, FNamenFeld);
        spans.emplace_back(from, text.size() - from);
        // Room for the entry plus the two quotes and the comma that AppendCommaItem may add.
        length += text.size() - from + 3;
        order.push_back(k);
      }
      auto entry = [&](const QString &ABuffer, int k) {
        return QStringView(ABuffer).mid(spans[size_t(k)].first, spans[size_t(k)].second);
      };
      // Latin-1 entries compare as their folded forms (what a comparison
      // without regard to case does, one character at a time), else as text.
      if (FoldLatin1(text, folded))
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return entry(folded, a) < entry(folded, b); });
      else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
          return entry(text, a).compare(entry(text, b), Qt::CaseInsensitive) < 0;
        });
      QString key;
      key.reserve(length);
      for (int k : order)
        AppendCommaItem(key, entry(text, k));
      // Equal texts share one key index. SetKeyOfID files it under the node's treeID for rooms
      // that name this node as doing the same work.
      N.FKey = AddKey(std::move(key));
      SetKeyOfID(N.FTreeID, N.FKey);
    }
    for (int k = cc - 1; k >= 0; --k)
      stack.push_back(FChildIndex[size_t(N.FFirstChild + k)]);
  }
}

int TObjektProgrammCalculatorRecordList::AddKey(QString &&AKey)
{
  // Returns the index of an equal text already known; otherwise the text is appended, so the first
  // key gets 0 and the next new one 1.
  const auto it = FKeyOfText.constFind(AKey);
  if (it != FKeyOfText.constEnd())
    return *it;
  const int k = int(FKeys.size());
  FKeyOfText.insert(AKey, k);
  FKeys.push_back(std::move(AKey));
  return k;
}

void TObjektProgrammCalculatorRecordList::ClearChecksumIndex()
{
  // This also drops the cached numbers per key index and the number of the empty key, which
  // FinishTotals fills at the first room of each key.
  FChecksumIndex.clear();
  FLVNrOfKey.clear();
  FLVNrOfEmptyKey = -1;
}

int TObjektProgrammCalculatorRecordList::KeyOfID(int ATreeID) const
{
  // Gives -1 for IDs outside the dense range, and also before any key was set while FKeyDense is
  // still empty.
  if (FDenseIDs) {
    const qint64 k = qint64(ATreeID) - FIDBase;
    return k >= 0 && k < qint64(FKeyDense.size()) ? FKeyDense[size_t(k)] : -1;
  }
  return FKeyByID.value(ATreeID, -1);
}

void TObjektProgrammCalculatorRecordList::SetKeyOfID(int ATreeID, int AKey)
{
  if (FDenseIDs) {
    // The IDs of the records lie within the dense range.
    if (FKeyDense.empty())
      FKeyDense.assign(FIndexDense.size(), -1);
    FKeyDense[size_t(qint64(ATreeID) - FIDBase)] = AKey;
  } else
    FKeyByID.insert(ATreeID, AKey);
}

const QString &TObjektProgrammCalculatorRecordList::LVChildrenChecksum(int AIndex) const
{
  // A node without children has no key and gets a static empty text, so the returned reference
  // stays valid.
  static const QString empty;
  const int k = FList[size_t(AIndex)].FKey;
  return k < 0 ? empty : FKeys[size_t(k)];
}

namespace {

// Calls AUnit with each UTF-16 unit of AText folded as FoldCase folds it,
// without building the folded text for Latin-1 text.
template <class TUnit>
void ForEachFoldedUnit(const QString &AText, TUnit &&AUnit)
{
  // The same folding as FoldCase: Latin-1 text unit by unit, other text through toCaseFolded.
  if (IsLatin1(AText)) {
    for (const QChar c : AText)
      AUnit(FoldLatin1Char(c.unicode()));
    return;
  }
  for (const QChar c : AText.toCaseFolded())
    AUnit(c.unicode());
}

} // namespace

size_t TObjektProgrammCalculatorRecordList::TFoldedHash::operator()(const QString &AKey) const noexcept
{
  // The hash runs over the folded units, so two texts that TFoldedEqual calls equal hash alike.
  quint64 h = 1469598103934665603ull; // FNV-1a over the folded units
  ForEachFoldedUnit(AKey, [&](char16_t u) {
    h ^= u;
    h *= 1099511628211ull;
  });
  return size_t(h);
}

bool TObjektProgrammCalculatorRecordList::TFoldedEqual::operator()(const QString &A, const QString &B) const noexcept
{
  // Latin-1 folding keeps the length, so texts of unequal length differ. Units are folded only
  // where they differ. Any other pair goes through FoldCase on both sides.
  if (IsLatin1(A) && IsLatin1(B)) {
    if (A.size() != B.size())
      return false;
    const char16_t *a = reinterpret_cast<const char16_t *>(A.constData());
    const char16_t *b = reinterpret_cast<const char16_t *>(B.constData());
    for (qsizetype i = 0, n = A.size(); i < n; ++i)
      if (a[i] != b[i] && FoldLatin1Char(a[i]) != FoldLatin1Char(b[i]))
        return false;
    return true;
  }
  return FoldCase(A) == FoldCase(B);
}

namespace {

// The five day-kind sums of 3 x 5 figures: dispo groups 1, 2, 3 added in
// that order.
void TagesartSummen(const TObjektProgrammCalculatorRecordTotals &AWerte, double *ASummen)
{
  // The fixed order g1 + g2 + g3 makes a room's sums recomputed in JahrTotalTagesarten equal, bit
  // for bit, to those the totals pass adds.
  for (int d = 1; d <= 5; ++d) {
    double v = AWerte[size_t(TotalsIndex(1, d))];
    v += AWerte[size_t(TotalsIndex(2, d))];
    v += AWerte[size_t(TotalsIndex(3, d))];
    ASummen[d - 1] = v;
  }
}

} // namespace

void TObjektProgrammCalculatorRecordList::JahrTotalTagesarten(int AIndex, std::array<double, 5> &AMinuten,
                                                              std::array<double, 5> &ABetrag) const
{
  const TObjektProgrammCalculatorRecord &N = FList[size_t(AIndex)];
  // Nodes with children have stored sums: five minute values, then five amounts. A room (KTagRaum)
  // is recomputed from its own figures, and any other node gets zeros.
  if (N.FTag >= 0) {
    const std::array<double, 10> &t = FTagSummen[size_t(N.FTag)];
    std::copy(t.begin(), t.begin() + 5, AMinuten.begin());
    std::copy(t.begin() + 5, t.end(), ABetrag.begin());
    return;
  }
  AMinuten.fill(0.0);
  ABetrag.fill(0.0);
  if (N.FTag != TObjektProgrammCalculatorRecord::KTagRaum)
    return;
  // The same figures, in the same order, as the totals pass gives a room.
  TObjektProgrammCalculatorRecordTotals minuten{}, betrag{};
  RaumTotale(N, minuten, betrag);
  TagesartSummen(minuten, AMinuten.data());
  TagesartSummen(betrag, ABetrag.data());
}

void TObjektProgrammCalculatorRecordList::RaumTotale(const TObjektProgrammCalculatorRecord &N,
                                                     TObjektProgrammCalculatorRecordTotals &AMinuten,
                                                     TObjektProgrammCalculatorRecordTotals &ABetrag) const
{
  // Per dispo group g and day kind d, minutes = executions × week factor × minutes per execution ×
  // weight / 100. The weight is 100 for group 1 and the group's factors for groups 2 and 3. The
  // amount also divides by 60 and by 10000 because S is the scaled rate: 1,560 minutes at 45.00 (S
  // 450000) give 1,170.
  const double wf = N.Wochenfaktor();
  const double S = double(FStundensatz.Scaled());
  double w2 = 100.0, w3 = 100.0;
  if (N.FGruppe >= 0) {
    w2 = FGruppenFaktoren[size_t(N.FGruppe)].first;
    w3 = FGruppenFaktoren[size_t(N.FGruppe)].second;
  }
  for (int g = 1; g <= 3; ++g) {
    const double w = g == 1 ? 100.0 : (g == 2 ? w2 : w3);
    for (int d = 1; d <= 5; ++d) {
      const size_t i = size_t(TotalsIndex(g, d));
      const double A = Anzahl(N, g, d);
      AMinuten[i] = A * wf * N.FAufwandMinuten * w / 100.0;
      ABetrag[i] = A * wf * N.FAufwandMinuten * S * w / 100.0 / 60.0 / 10000.0;
    }
  }
}

void TObjektProgrammCalculatorRecordList::Step2(int ATop)
{
  if (ATop < 0 || ATop >= Count())
    return;
  CalcTotals(ATop);
}

std::pair<int, int> TObjektProgrammCalculatorRecordList::ZusatzZeilen(int ATreeID) const
{
  // FZusatzBereiche is sorted by Node, so a binary search finds the node's {first, count}; the
  // result is {0, 0} when the node has none.
  const auto it = std::lower_bound(FZusatzBereiche.begin(), FZusatzBereiche.end(), ATreeID,
                                   [](const TZusatzBereich &b, int id) { return b.Node < id; });
  return it != FZusatzBereiche.end() && it->Node == ATreeID ? it->Zeilen : std::pair<int, int>{0, 0};
}

TObjektProgrammCalculatorRecordList::TZusatzErgebnis
TObjektProgrammCalculatorRecordList::Raumzusaetze(const TObjektProgrammCalculatorRecord &ANode, double AWochenfaktor) const
{
  TZusatzErgebnis r;
  std::pair<int, int> zeilen{0, 0};
  // Dense IDs use the slot LinkRecords filled; otherwise the binary search is used.
  if (FDenseIDs) {
    const qint64 k = qint64(ANode.FTreeID) - FIDBase;
    if (k >= 0 && k < qint64(FZusatzDense.size()) && FZusatzDense[size_t(k)] >= 0)
      zeilen = FZusatzBereiche[size_t(FZusatzDense[size_t(k)])].Zeilen;
  } else
    zeilen = ZusatzZeilen(ANode.FTreeID);
  if (zeilen.second == 0)
    return r;
  const auto *range = &zeilen;
  r.HatZeilen = true;
  const double S = double(FStundensatz.Scaled());
  const bool istRaum = IstRaumknoten(ANode.FFkArt);
  for (int i = range->first; i < range->first + range->second; ++i) {
    const TZusatz &z = FZusaetze[size_t(i)];
    double h = 0.0, a = 0.0;
    // Stage 1 works out hours h and derives the amount from them, while stage 9 gives only an
    // amount. For example stage 1, calculation 11, unit price 10, quantity 3 and S 450000 give h =
    // 30 / 450000 × 10000 ≈ 0.667 and a = 30. An addition without a known type, or with another
    // stage or calculation, adds nothing.
    if (z.Typ >= 0) {
      const TZusatzTyp &t = FZusatzTypen[size_t(z.Typ)];
      const double P = t.Einzelpreis;
      const double E = z.Einzelpreis;
      const double Menge = z.Menge;
      if (t.Berechnungsstufe == 1) {
        switch (t.Berechnung) {
        case 11: h = S != 0.0 ? P * Menge / S * 10000.0 : 0.0; break;
        case 12: h = S != 0.0 ? E / S * 10000.0 : 0.0; break;
        case 20: h = P * Menge / 60.0; break;
        case 21:
        case 91: h = Menge; break;
        default: break;
        }
        a = h * S / 10000.0;
      } else if (t.Berechnungsstufe == 9) {
        switch (t.Berechnung) {
        case 11: a = P * Menge; break;
        case 12: a = E; break;
        case 20: a = P * Menge / 60.0 * S / 10000.0; break;
        case 21:
        case 91: a = Menge * S / 10000.0; break;
        default: break;
        }
      }
    }
    // Executions: an own plan counts without the node's operating weeks;
    // -1 ("Gemäss Raumbuch-Disposition") and -4 ("Gemäss Raumdetails") mean
    // the node's plan; 0 on a node that is neither a room nor planned is the
    // standard of once a year.
    int plan;
    double wochenfaktor;
    double n = 0.0;
    bool einmalImJahr = false;
    if (z.Intervall != 0 && z.Intervall != -1 && z.Intervall != -4) {
      plan = z.Intervall;
      wochenfaktor = 1.0;
    } else {
      plan = ANode.FFkDispoPlan;
      wochenfaktor = AWochenfaktor;
      einmalImJahr = z.Intervall == 0 && !istRaum && plan == 0;
    }
    // Once a year ignores the week factor. An unknown plan, or one marked Eigenreinigung, leaves n
    // at 0.
    if (einmalImJahr) {
      n = 1.0;
      wochenfaktor = 1.0;
    } else if (plan != 0) {
      const auto p = FPlanIndex.constFind(plan);
      if (p != FPlanIndex.constEnd() && !FPlaene[size_t(*p)].Eigenreinigung)
        n = FPlaene[size_t(*p)].AnzahlProJahr;
    }
    // The amount is rounded into the Currency after each line; the minutes stay unrounded.
    r.Betrag = CurrencySum(r.Betrag, n * a * wochenfaktor);
    r.Minuten += n * h * wochenfaktor * 60.0;
  }
  return r;
}

TObjektProgrammCalculatorRecordTotals TObjektProgrammCalculatorRecordList::InfoJahrTotalAnzahl(int AIndex) const
{
  TObjektProgrammCalculatorRecordTotals r{};
  for (int g = 1; g <= 3; ++g)
    for (int d = 1; d <= 5; ++d)
      r[size_t(TotalsIndex(g, d))] = Anzahl(FList[size_t(AIndex)], g, d);
  return r;
}

void TObjektProgrammCalculatorRecordList::CalcTotals(int ATop)
{
  // Post-order walk with an explicit stack, so that a deep room book cannot
  // exhaust the call stack. Each frame carries the 3 x 5 minutes and amounts
  // of its node, into which the children add theirs.
  struct TFrame
  {
    int Node;
    int NextChild;
    TObjektProgrammCalculatorRecordTotals Minuten;
    TObjektProgrammCalculatorRecordTotals Betrag;
  };
  std::vector<TFrame> stack;
  stack.reserve(64);
  TObjektProgrammCalculatorRecord dummy;
  TObjektProgrammCalculatorRecordTotals dummyMinuten{}, dummyBetrag{};
  // Resets the node's own sums before any child adds into them through FinishTotals' parent
  // arguments.
  auto enter = [&](int ni) {
    // The frame first: a failure of this node then has its frame on top.
    stack.push_back({ni, 0, {}, {}});
    IncProgress();
    Touch(ni);
    TObjektProgrammCalculatorRecord &N = FList[size_t(ni)];
    N.FGFlaeche = 0;
    N.FKFlaeche = 0;
    N.FKFlaecheTotal = 0;
    N.FJahrMinuten = 0;
    N.FJahrTotalMinuten = 0;
    N.FJahrTotalBetrag = Currency();
  };
  try {
    enter(ATop);
    while (!stack.empty()) {
      // f is fetched again each round because enter can grow the vector and move the frames.
      TFrame &f = stack.back();
      const TObjektProgrammCalculatorRecord &N = FList[size_t(f.Node)];
      if (f.NextChild < N.FChildCount) {
        const int child = FChildIndex[size_t(N.FFirstChild + f.NextChild++)];
        enter(child);
        continue;
      }
      Touch(f.Node);
      // Children finish before their parent and add into its frame; the top node adds into a
      // throwaway dummy.
      if (stack.size() >= 2) {
        TFrame &pf = stack[stack.size() - 2];
        FinishTotals(FList[size_t(f.Node)], f.Minuten, f.Betrag, FList[size_t(pf.Node)], pf.Minuten, pf.Betrag);
      } else
        FinishTotals(FList[size_t(f.Node)], f.Minuten, f.Betrag, dummy, dummyMinuten, dummyBetrag);
      stack.pop_back();
    }
  } catch (const Exception &e) {
    // The failing node's frame is on top; the user knows it by its names.
    const QString where = stack.empty() ? QString() : NodePath(stack.back().Node);
    throw Exception(QStringLiteral("Fehler beim Berechnen von \"") + where + QStringLiteral("\": ") + e.Message());
  }
}

QString TObjektProgrammCalculatorRecordList::NodePath(int AIndex) const
{
  QStringList names;
  // Collects names from AIndex up to, but not including, the root; a root asked for itself gives
  // its own name. Blank names read (ohne Bezeichnung).
  for (int i = AIndex; i >= 0; i = FList[size_t(i)].FParent) {
    const TObjektProgrammCalculatorRecord &r = FList[size_t(i)];
    if (r.FParent < 0 && i != AIndex)
      break; // the top node ("Raumbuch") names no part of the building
    QString name = FNamen && r.FRow >= 0 ? FNamen->RecordString(r.FRow, FNamenFeld).trimmed() : QString();
    if (name.isEmpty())
      name = QStringLiteral("(ohne Bezeichnung)");
    names.prepend(name);
  }
  return names.join(QStringLiteral(" / "));
}

void TObjektProgrammCalculatorRecordList::FinishTotals(TObjektProgrammCalculatorRecord &N,
                                                       TObjektProgrammCalculatorRecordTotals &AMinuten,
                                                       TObjektProgrammCalculatorRecordTotals &ABetrag,
                                                       TObjektProgrammCalculatorRecord &P,
                                                       TObjektProgrammCalculatorRecordTotals &APMinuten,
                                                       TObjektProgrammCalculatorRecordTotals &APBetrag)
{
  // The day-kind columns are the sums over the dispo groups, in group order.
  // Only a node with children can have gathered any; a leaf keeps zeros.
  auto keepDaySums = [&] {
    // A node gets its FTagSummen slot on the first pass and reuses it when the totals are computed
    // again.
    if (N.FChildCount == 0) {
      N.FTag = TObjektProgrammCalculatorRecord::KTagNull;
      return;
    }
    if (N.FTag < 0) {
      N.FTag = int(FTagSummen.size());
      FTagSummen.emplace_back();
    }
    std::array<double, 10> &t = FTagSummen[size_t(N.FTag)];
    TagesartSummen(AMinuten, t.data());
    TagesartSummen(ABetrag, t.data() + 5);
  };
  auto passArrays = [&] {
    for (size_t i = 0; i < 15; ++i) {
      APMinuten[i] += AMinuten[i];
      APBetrag[i] += ABetrag[i];
    }
  };

  // An inactive node keeps the day sums of its children but passes nothing to its parent.
  if (N.FInaktiv) {
    keepDaySums();
    return;
  }
  const double wf = N.Wochenfaktor();
  const double S = double(FStundensatz.Scaled());
  const double fakV = N.FFakVA * N.FFakVF;
  // Only the first plan column sets the executions; no plan gives 0.
  const double anzahlProJahr = N.FPlan[0] >= 0 ? FPlaene[size_t(N.FPlan[0])].AnzahlProJahr : 0.0;

  // Grouping nodes only pass things on: the areas and totals gathered from their children, plus
  // their own additions, go to the parent.
  if (IstGruppierungsknoten(N.FFkArt)) {
    P.FGFlaeche += N.FGFlaeche;
    N.FKFlaeche = 0;
    P.FKFlaecheTotal += N.FKFlaecheTotal;
    const TZusatzErgebnis z = Raumzusaetze(N, wf);
    if (z.HatZeilen) {
      N.FJahrTotalBetrag += z.Betrag;
      N.FJahrTotalMinuten += z.Minuten;
    }
    P.FJahrTotalMinuten += N.FJahrTotalMinuten;
    P.FJahrTotalBetrag += N.FJahrTotalBetrag;
    passArrays();
    keepDaySums();
    return;
  }

  if (IstRaumknoten(N.FFkArt)) {
    // The gross area multiplies by the counts: 20 m² under a count of 2 gives 40.
    N.FGFlaeche = N.FFlaeche * N.FFakVA;
    P.FGFlaeche += N.FGFlaeche;
    // FKFlaeche so far holds the area its position children added. It moves into the total before
    // the room's own area is computed.
    N.FKFlaecheTotal = N.FKFlaeche;
    N.FKFlaeche = 0;
    N.FJahrMinuten = 0;
    switch (N.FFkAufwandberechnungsart) {
    // Method 0 starts from minutes. With area 20 and fakV 1.08 the area is 21.6 m², and 30 gross
    // minutes give 32.4, so the guideline is 21.6 / (32.4 / 60) = 40 m²/h. Methods 1 and 2 go the
    // other way: 21.6 × 60 / 40 = 32.4 minutes.
    case 0:
      N.FKFlaeche = N.FFlaeche * fakV;
      N.FAufwandMinuten = N.FAufwandMinutenBrutto * fakV;
      N.FJahrMinuten = N.FAufwandMinuten * anzahlProJahr;
      N.FRichtleistungFlaecheProStd = N.FAufwandMinuten > 0 ? N.FKFlaeche / (N.FAufwandMinuten / 60.0) : 0.0;
      break;
    case 1:
    case 2:
      N.FKFlaeche = N.FFlaeche * fakV;
      N.FAufwandMinuten = N.FRichtleistungFlaecheProStd != 0.0 ? N.FKFlaeche * 60.0 / N.FRichtleistungFlaecheProStd : 0.0;
      N.FJahrMinuten = N.FAufwandMinuten * anzahlProJahr;
      break;
    default:
      N.FKFlaeche = 0;
      N.FAufwandMinuten = 0;
      N.FJahrMinuten = 0;
      break;
    }
    N.FKFlaecheTotal += N.FKFlaeche;
    P.FKFlaecheTotal += N.FKFlaecheTotal;

    // The key; "***" + the room use is one key per use.
    if (N.FFkDetailTyp == 1) {
      const auto k = FNutzungKeys.constFind(N.FFkDetailBezug);
      if (k != FNutzungKeys.constEnd())
        N.FKey = *k;
      else {
        N.FKey = AddKey(QStringLiteral("***") + QString::number(N.FFkDetailBezug));
        FNutzungKeys.insert(N.FFkDetailBezug, N.FKey);
      }
    } else if (N.FFkDetailTyp == 2)
      N.FKey = KeyOfID(N.FFkDetailBezug);

    N.FJahrTotalMinuten = 0;
    N.FJahrTotalBetrag = Currency();
    // RaumTotale overwrites the frame's arrays with the room's own figures, so the room passes
    // these, not its children's, to the parent. The amount is summed into Currency cell by cell.
    RaumTotale(N, AMinuten, ABetrag);
    for (size_t i = 0; i < 15; ++i) {
      APMinuten[i] += AMinuten[i];
      APBetrag[i] += ABetrag[i];
      N.FJahrTotalMinuten += AMinuten[i];
      N.FJahrTotalBetrag = CurrencySum(N.FJahrTotalBetrag, ABetrag[i]);
    }
    // The day-kind sums follow from the room's own figures.
    N.FTag = TObjektProgrammCalculatorRecord::KTagRaum;
    const TZusatzErgebnis z = Raumzusaetze(N, wf);
    if (z.HatZeilen) {
      N.FJahrTotalBetrag += z.Betrag;
      N.FJahrTotalMinuten += z.Minuten;
    }
    P.FJahrTotalBetrag += N.FJahrTotalBetrag;
    P.FJahrTotalMinuten += N.FJahrTotalMinuten;

    // Service-list number: rooms with the same key (without regard to case)
    // share one; all rooms with an empty key share one as well.
    // Each key is looked up once; later rooms with it take the number kept.
    int *known = &FLVNrOfEmptyKey;
    if (N.FKey >= 0) {
      // Grown on demand, because keys may be added during this pass.
      if (FLVNrOfKey.size() < FKeys.size())
        FLVNrOfKey.resize(FKeys.size(), -1);
      known = &FLVNrOfKey[size_t(N.FKey)];
    }
    if (*known < 0) {
      static const QString emptyKey;
      const QString &key = N.FKey < 0 ? emptyKey : FKeys[size_t(N.FKey)];
      const auto it = FChecksumIndex.find(key);
      if (it != FChecksumIndex.end()) {
        N.FLVNr = it->second;
        N.FLVTyp = 2;
      } else {
        N.FLVNr = ++FLastLVNr;
        N.FLVTyp = 1;
        FChecksumIndex.emplace(key, N.FLVNr);
      }
      *known = N.FLVNr;
    } else {
      N.FLVNr = *known;
      N.FLVTyp = 2;
    }
    return;
  }

  // Position node.
  switch (N.FFkAufwandberechnungsart) {
  case 0:
    N.FAufwandMinuten = N.FAufwandMinutenBrutto * fakV;
    N.FJahrMinuten = N.FAufwandMinuten * anzahlProJahr;
    // JahrMinuten × S / 60 is already in scaled units: 1,560 minutes at S 450000 give 11,700,000,
    // that is 1,170.0000.
    N.FJahrTotalBetrag = RoundScaled(N.FJahrMinuten * S / 60.0);
    break;
  case 1:
  case 2: {
    double flaeche = N.FFlaeche;
    // A position without an area of its own uses its parent's. Its cleaned area goes to the
    // parent's FKFlaeche for the room's total.
    if (flaeche == 0.0 && N.FParent >= 0)
      flaeche = FList[size_t(N.FParent)].FFlaeche;
    N.FKFlaeche = flaeche * fakV;
    P.FKFlaeche += N.FKFlaeche;
    N.FAufwandMinuten = N.FRichtleistungFlaecheProStd != 0.0 ? N.FKFlaeche * 60.0 / N.FRichtleistungFlaecheProStd : 0.0;
    N.FJahrMinuten = N.FAufwandMinuten * anzahlProJahr;
    N.FJahrTotalBetrag = RoundScaled(N.FJahrMinuten * S / 60.0);
    break;
  }
  default: break;
  }
  const TZusatzErgebnis z = Raumzusaetze(N, wf);
  if (z.HatZeilen) {
    N.FJahrTotalBetrag += z.Betrag;
    N.FJahrTotalMinuten += z.Minuten;
  }
  passArrays();
  keepDaySums();
  // The parent's JahrMinuten gets the position's minutes without additions, while its amount
  // includes them.
  P.FJahrMinuten += N.FJahrMinuten;
  P.FJahrTotalBetrag += N.FJahrTotalBetrag;
  // A grouping parent counts only the position's own minutes in its total;
  // the minutes of the position's additions stay with the position.
  if (IstGruppierungsknoten(P.FFkArt))
    P.FJahrTotalMinuten += N.FJahrMinuten;
}

// ---------------------------------------------------------------------------
// Loading and saving

void TObjektProgrammCalculatorDataset::LoadFromDataset(TDataSet &ADataset, TDataSet *AFaktorVerschmutzung,
                                                       TDataSet *AFaktorSchwierigkeit, TDataSet *AObjektBodenbelag,
                                                       TDataSet *AReinigungsgruppen, TDataSet *AObjektDispo,
                                                       TDataSet *ARaumZusatz, TDataSet *ARaumZusatzTyp)
{
  Clear();
  FTopNode = -1;
  // The rate and the week settings set beforehand are read here, so they must be set before
  // loading.
  FStundensatz = FGlobalerStundensatz;
  const TBerechnungsEingaben &E = TObjektProgrammCalculator::Eingaben();
  // A pending edit of the room book belongs to what is calculated.
  ADataset.CheckBrowseMode();

  // Empty tables give empty maps, and the records then keep their default factors.
  const QHash<QString, QString> verschmutzung = ReadFaktorTabelle(AFaktorVerschmutzung);
  const QHash<QString, QString> schwierigkeit = ReadFaktorTabelle(AFaktorSchwierigkeit);

  // Deployment plans: executions per year and per day kind. Lookups take the
  // first row of an id, as a locate would.
  if (AObjektDispo) {
    const TDataSet &ds = *AObjektDispo;
    auto col = [&](const char *AName) { return TColumn(ds, E.Feld(KTabelleDispo, AName)); };
    const TColumn id = col("ObjektDispositionsplanID"), proWoche = col("ProWoche"), proMonat = col("ProMonat"),
                  proJahr = col("ProJahr"), intervall = col("Intervall"), eigen = col("Eigenreinigung");
    TColumn anzahl[5];
    for (int d = 0; d < 5; ++d)
      anzahl[d] = col(TDispositionsplan::AnzahlFelder[d]);
    for (TBookmark row : ds.VisibleRecords()) {
      // Rows without an ID are skipped, and a later duplicate ID is ignored.
      if (id.IsNull(row))
        continue;
      const int key = id.Int(row);
      if (FPlanIndex.contains(key))
        continue;
      TPlan p;
      // A null interval is passed on as nie to both counts.
      const bool nie = intervall.IsNull(row);
      p.AnzahlProJahr = TDispositionsplan::AnzahlProJahr(proWoche.Int(row), proMonat.Int(row), proJahr.Int(row), nie);
      p.Eigenreinigung = eigen.Int(row) != 0;
      FPlanIndex.insert(key, int(FPlaene.size()));
      FPlaene.push_back(p);
      // Five day-kind counts per plan are pushed in plan order, so plan i holds FPlanTage 5i to 5i
      // + 4.
      for (int d = 0; d < 5; ++d)
        FPlanTage.push_back(TDispositionsplan::AnzahlProJahrTagesart(anzahl[d].Int(row), nie, intervall.Int(row)));
    }
  }

  QHash<int, int> belagstyp;
  if (AObjektBodenbelag) {
    const TColumn id(*AObjektBodenbelag, E.Feld(KTabelleBelag, "obtID")),
        typ(*AObjektBodenbelag, E.Feld(KTabelleBelag, "obtFkBelagstyp"));
    for (TBookmark row : AObjektBodenbelag->VisibleRecords())
      if (!id.IsNull(row) && !belagstyp.contains(id.Int(row)))
        belagstyp.insert(id.Int(row), typ.Int(row));
  }

  std::vector<TReinigungsgruppe> gruppen;
  QHash<int, int> gruppeIndex;
  if (AReinigungsgruppen) {
    const TDataSet &ds = *AReinigungsgruppen;
    auto col = [&](const char *AName) { return TColumn(ds, E.Feld(KTabelleGruppe, AName)); };
    const TColumn id = col("orgID"), rlk = col("orgRLK"), f2 = col("orgDispoplanGruppeFaktor2"),
                  f3 = col("orgDispoplanGruppeFaktor3");
    const TColumn rl[5] = {col("orgRichtleistungBelag1"), col("orgRichtleistungBelag2"), col("orgRichtleistungBelag3"),
                           col("orgRichtleistungBelag4"), col("orgRichtleistungBelag5")};
    const TColumn s[8] = {col("orgRLKD2Flaeche"), col("orgRLKD2Faktor"), col("orgRLKD1Flaeche"), col("orgRLKD1Faktor"),
                          col("orgRLKU2Flaeche"), col("orgRLKU2Faktor"), col("orgRLKU1Flaeche"), col("orgRLKU1Faktor")};
    // A null area or factor leaves that member of TSchwelle as it was constructed.
    auto pair = [&](int k, TBookmark row) {
      TRichtleistungskorrektur::TSchwelle r;
      if (!s[k].IsNull(row))
        r.Flaeche = s[k].Float(row);
      if (!s[k + 1].IsNull(row))
        r.Faktor = s[k + 1].Float(row);
      return r;
    };
    for (TBookmark row : ds.VisibleRecords()) {
      if (id.IsNull(row) || gruppeIndex.contains(id.Int(row)))
        continue;
      TReinigungsgruppe g;
      for (int b = 0; b < 5; ++b)
        g.Richtleistung[b] = rl[b].Float(row);
      // The correction applies only when orgRLK is 1.
      g.Korrektur = rlk.Int(row) == 1;
      g.Schwellen.D2 = pair(0, row);
      g.Schwellen.D1 = pair(2, row);
      g.Schwellen.U2 = pair(4, row);
      g.Schwellen.U1 = pair(6, row);
      g.Faktor2 = f2.Float(row);
      // A weight of 0, or null, counts as 100 percent.
      if (g.Faktor2 == 0.0)
        g.Faktor2 = 100.0;
      g.Faktor3 = f3.Float(row);
      if (g.Faktor3 == 0.0)
        g.Faktor3 = 100.0;
      gruppeIndex.insert(id.Int(row), int(gruppen.size()));
      gruppen.push_back(g);
      // FGruppenFaktoren runs parallel to gruppen, so the index stored in a record's FGruppe
      // serves both.
      FGruppenFaktoren.emplace_back(g.Faktor2, g.Faktor3);
    }
  }

  // Room additions, grouped once by node in table order (the whole table,
  // whatever filter it has).
  if (ARaumZusatz) {
    QHash<int, int> typIndex;
    if (ARaumZusatzTyp) {
      const TDataSet &ds = *ARaumZusatzTyp;
      auto col = [&](const char *AName) { return TColumn(ds, E.Feld(KTabelleZusatzTyp, AName)); };
      const TColumn id = col("orztID"), stufe = col("orztBerechnungsstufe"), berechnung = col("orztBerechnung"),
                    preis = col("orztEinzelpreis");
      for (TBookmark row : ds.VisibleRecords()) {
        if (id.IsNull(row) || typIndex.contains(id.Int(row)))
          continue;
        TZusatzTyp t;
        t.Berechnungsstufe = stufe.Int(row);
        t.Berechnung = berechnung.Int(row);
        t.Einzelpreis = preis.Float(row);
        typIndex.insert(id.Int(row), int(FZusatzTypen.size()));
        FZusatzTypen.push_back(t);
      }
    }
    const TDataSet &ds = *ARaumZusatz;
    auto col = [&](const char *AName) { return TColumn(ds, E.Feld(KTabelleZusatz, AName)); };
    const TColumn node = col("orzFkArbeitsposition"), typ = col("orzFkTyp"), menge = col("orzMenge"),
                  preis = col("orzEinzelpreis"), intervall = col("orzFkIntervall");
    // The additions and their nodes side by side; a table kept in node
    // order (the usual case) needs no sort and no second copy.
    TLargeVector<int> nodes;
    // AllRecordCount and ForEachRecord cover all records, not only the visible ones.
    nodes.reserve(size_t(ds.AllRecordCount()));
    FZusaetze.reserve(size_t(ds.AllRecordCount()));
    ds.ForEachRecord([&](TBookmark row) {
      if (node.IsNull(row))
        return;
      TZusatz z;
      // An unknown or null type keeps -1, which Raumzusaetze counts as nothing.
      z.Typ = typ.IsNull(row) ? -1 : typIndex.value(typ.Int(row), -1);
      z.Menge = menge.Float(row);
      z.Einzelpreis = preis.Float(row);
      z.Intervall = intervall.Int(row);
      nodes.push_back(node.Int(row));
      FZusaetze.push_back(z);
    });
    // Nodes 5, 3, 5 sort by the stable index order 1, 0, 2 into 3, 5, 5, keeping table order
    // within a node.
    if (!std::is_sorted(nodes.begin(), nodes.end())) {
      TLargeVector<int> order(nodes.size());
      for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return nodes[size_t(a)] < nodes[size_t(b)]; });
      TLargeVector<TZusatz> sorted;
      TLargeVector<int> sortedNodes;
      sorted.reserve(order.size());
      sortedNodes.reserve(order.size());
      for (int i : order) {
        sorted.push_back(FZusaetze[size_t(i)]);
        sortedNodes.push_back(nodes[size_t(i)]);
      }
      FZusaetze.swap(sorted);
      nodes.swap(sortedNodes);
    }
    size_t bereiche = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (i == 0 || nodes[i] != nodes[i - 1])
        ++bereiche;
    FZusatzBereiche.reserve(bereiche);
    // The ranges come out as {3, {0, 1}} and {5, {1, 2}}, sorted by node as ZusatzZeilen needs.
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (i == 0 || nodes[i] != nodes[i - 1])
        FZusatzBereiche.push_back({nodes[i], {int(i), 0}});
      ++FZusatzBereiche.back().Zeilen.second;
    }
  }

  auto col = [&](const char *AName) { return TColumn(ADataset, E.Feld(KTabelleRaumbuch, AName)); };
  const TColumn cTreeParent = col("treeParent"), cTreeID = col("treeID"), cFkArt = col("FkArt"),
                cAnzahl = col("Anzahl"), cFlaeche = col("Flaeche"), cBrutto = col("AufwandMinutenBrutto"),
                cRichtleistung = col("RichtleistungFlaecheProStd"), cMethode = col("FkAufwandBerechnungsart"),
                cInaktiv = col("Inaktiv"), cDetailTyp = col("FkDetailTyp"), cGleich = col("FkGleicheArbeitenWie"),
                cPlanOfferte = col("FkDispositionsplanOfferte"), cPlan1 = col("FkObjektDispositionsplan"),
                cPlan2 = col("FkObjektDispositionsplan2"), cPlan3 = col("FkObjektDispositionsplan3"),
                cGruppe = col("FkObjektVertragReinigungsgruppe"), cBelag = col("FkObjektVertragBodenbelag"),
                cVerschmutzung = col("FkFaktorVerschmutzung"), cSchwierigkeit = col("FkFaktorSchwierigkeit"),
                cWochen = col("Betriebswochen"), cBezeichnung = col("Bezeichnung"),
                cNutzung = col("FkRaumnutzungsart"), cLVNr = col("LVNr");
  const TColumn *planSpalten[3] = {&cPlan1, &cPlan2, &cPlan3};
  // The names stay in the table; Step1 reads them from there.
  FNamen = &ADataset;
  FNamenFeld = cBezeichnung.Index();

  FList.reserve(size_t(ADataset.RecordCount()));
  ADataset.ForEachVisibleRecord([&](TBookmark row) {
    IncProgress();
    Touch(Count());
    TObjektProgrammCalculatorRecord &r = Add();
    const int treeParent = cTreeParent.Int(row);
    r.FFirstChild = treeParent; // until linked
    r.FTreeID = cTreeID.Int(row);
    r.FFkArt = cFkArt.Int(row);
    r.FAnzahl = cAnzahl.Float(row);
    r.FFlaeche = cFlaeche.Float(row);
    r.FAufwandMinutenBrutto = cBrutto.Float(row);
    r.FRichtleistungFlaecheProStd = cRichtleistung.Float(row);
    r.FFkAufwandberechnungsart = cMethode.Int(row);
    r.FInaktiv = cInaktiv.Bool(row);
    r.FFkDetailTyp = cDetailTyp.Int(row);
    const int gleicheArbeitenWie = cGleich.Int(row);
    r.FFkDispoplanOfferte = cPlanOfferte.Int(row);
    r.FFkDispoPlan = cPlan1.Int(row);
    // The plan columns become indexes into FPlaene; a null or unknown id leaves the slot unset.
    for (int g = 0; g < 3; ++g) {
      if (planSpalten[g]->IsNull(row))
        continue;
      const auto p = FPlanIndex.constFind(planSpalten[g]->Int(row));
      if (p != FPlanIndex.constEnd())
        r.FPlan[size_t(g)] = *p;
    }
    const TReinigungsgruppe *gruppe = nullptr;
    if (!cGruppe.IsNull(row)) {
      const auto gi = gruppeIndex.constFind(cGruppe.Int(row));
      if (gi != gruppeIndex.constEnd()) {
        gruppe = &gruppen[size_t(*gi)];
        r.FGruppe = *gi;
      }
    }
    r.FBetriebswochen = qint16(cWochen.Int(row));
    r.FRow = int(row);
    const int nutzung = cNutzung.Int(row);
    if (r.FFkDetailTyp == 1)
      r.FFkDetailBezug = nutzung;
    else if (r.FFkDetailTyp == 2)
      r.FFkDetailBezug = gleicheArbeitenWie;
    r.FLVNr = cLVNr.Int(row);

    if (!verschmutzung.isEmpty())
      r.FFaktorVerschmutzung = FaktorAusTabelle(verschmutzung, cVerschmutzung.Text(row));
    if (!schwierigkeit.isEmpty())
      r.FFaktorSchwierigkeit = FaktorAusTabelle(schwierigkeit, cSchwierigkeit.Text(row));

    // Without active weeks every room has 52. Otherwise -1 takes the contract's weeks and 0 means
    // 52, so Wochenfaktor is 1 for both.
    if (!FBetriebswochenAktiv)
      r.FBetriebswochen = 52;
    else if (r.FBetriebswochen == -1)
      r.FBetriebswochen = FBetriebswochen;
    else if (r.FBetriebswochen == 0)
      r.FBetriebswochen = 52;

    if (r.FFkAufwandberechnungsart == 2) {
      double richtleistung = 0.0;
      // Method 2 takes the guideline from the group's column for the floor type, scaled by the
      // percentage of the area thresholds: 200 m²/h at 90 gives 180. A factor of 0 leaves it
      // unscaled. Without a group, a floor covering or a type from 1 to 5, the guideline is 0 and
      // the minutes come out 0.
      if (gruppe && !cBelag.IsNull(row)) {
        const auto b = belagstyp.constFind(cBelag.Int(row));
        // A floor type outside 1 to 5 has no guideline column.
        if (b != belagstyp.constEnd() && *b >= 1 && *b <= 5) {
          richtleistung = gruppe->Richtleistung[*b - 1];
          if (gruppe->Korrektur) {
            const double faktor = TRichtleistungskorrektur::FaktorFuerFlaeche(gruppe->Schwellen, r.FFlaeche);
            if (faktor != 0.0)
              richtleistung = richtleistung * faktor / 100.0;
          }
        }
      }
      r.FRichtleistungFlaecheProStd = richtleistung;
    }

    // The first visible row with treeParent 0 is the top node that Step1 and Step2 start from.
    if (FTopNode < 0 && treeParent == 0)
      FTopNode = Count() - 1;
  });
  // Linking comes last because the dense index of additions needs FZusatzBereiche.
  LinkRecords();
}

void TObjektProgrammCalculatorDataset::SaveToDataset(TDataSet &ADataset)
{
  // A pending edit is posted first, so the walk below never meets a row in edit mode.
  ADataset.CheckBrowseMode();
  auto field = [&](const char *AName) { return &ADataset.FieldByName(QLatin1String(AName)); };
  const TColumn cTreeID(ADataset, "treeID");
  TField *fJahrTotalBetrag = field("JahrTotalBetrag"), *fFakVA = field("FakVA"), *fFakVF = field("FakVF"),
         *fFakV = field("FakV"), *fStundensatz = field("Stundensatz"), *fRichtleistung = field("RichtleistungFlaecheProStd"),
         *fAnzahlProJahr = field("AnzahlProJahr"), *fGFlaeche = field("GFlaeche"), *fKFlaeche = field("KFlaeche"),
         *fKFlaecheTotal = field("KFlaecheTotal"), *fJahrMinuten = field("JahrMinuten"),
         *fJahrTotalMinuten = field("JahrTotalMinuten"), *fLVNr = field("LVNr"), *fLVTyp = field("LVTyp"),
         *fAufwandMinuten = field("AufwandMinuten");
  // Executions are whole numbers; an integer column takes them the short way.
  const bool anzahlAlsInteger = fAnzahlProJahr->DataType() == ftInteger;
  TField *fMinuten[5], *fBetrag[5];
  for (int d = 0; d < 5; ++d) {
    fMinuten[d] = field(KMinutenSpalten[d]);
    fBetrag[d] = field(KBetragSpalten[d]);
  }

  // Every row must have its record before the first one is written, so that
  // a changed table fails without being half written.
  // Row and record of each visible row.
  TLargeVector<std::pair<TBookmark, int>> rows;
  rows.reserve(size_t(ADataset.RecordCount()));
  // treeID rows are matched to records here, before any row is edited.
  ADataset.ForEachVisibleRecord([&](TBookmark row) {
    const int record = IndexOfID(cTreeID.Int(row));
    if (record < 0)
      throw Exception(QStringLiteral("Beim Speichern konnte die ID nicht gefunden werden."));
    rows.emplace_back(row, record);
  });

  for (const auto &[row, record] : rows) {
    IncProgress();
    Touch(record);
    if (!ADataset.GotoBookmark(row))
      throw Exception(QStringLiteral("Beim Speichern konnte die ID nicht gefunden werden."));
    const TObjektProgrammCalculatorRecord &r = FList[size_t(record)];
    const double anzahlProJahr = AnzahlProJahr(record);
    std::array<double, 5> tagMinuten, tagBetrag;
    JahrTotalTagesarten(record, tagMinuten, tagBetrag);
    ADataset.Edit();
    try {
      fJahrTotalBetrag->SetAsFloat(r.FJahrTotalBetrag.ToDouble());
      fFakVA->SetAsFloat(r.FFakVA);
      fFakVF->SetAsFloat(r.FFakVF);
      fFakV->SetAsFloat(r.FakV());
      WriteCurrency(*fStundensatz, FStundensatz);
      if (r.FRichtleistungFlaecheProStd != 0.0)
        fRichtleistung->SetAsFloat(r.FRichtleistungFlaecheProStd);
      else
        fRichtleistung->Clear();
      // Counts that fit an int go into an integer column as such; larger ones are written as a
      // float.
      if (anzahlAlsInteger && std::fabs(anzahlProJahr) < 2147483647.0)
        fAnzahlProJahr->SetAsInteger(int(anzahlProJahr));
      else
        fAnzahlProJahr->SetAsFloat(anzahlProJahr);
      for (int d = 1; d <= 5; ++d) {
        fMinuten[d - 1]->SetAsFloat(tagMinuten[size_t(d - 1)]);
        fBetrag[d - 1]->SetAsFloat(tagBetrag[size_t(d - 1)]);
      }
      // Grouping nodes get their gathered areas and totals, with the K area and own minutes
      // cleared. Kinds 1, 6 and 7 get their area and minutes. Rooms also get their service-list
      // number and type.
      if (IstGruppierungsknoten(r.FFkArt)) {
        fGFlaeche->SetAsFloat(r.FGFlaeche);
        fKFlaeche->Clear();
        fJahrMinuten->Clear();
        fKFlaecheTotal->SetAsFloat(r.FKFlaecheTotal);
        fJahrTotalMinuten->SetAsFloat(r.FJahrTotalMinuten);
      } else if (r.FFkArt == 1 || r.FFkArt == 6 || r.FFkArt == 7) {
        fKFlaeche->SetAsFloat(r.FKFlaeche);
        fJahrMinuten->SetAsFloat(r.FJahrMinuten);
      } else if (IstRaumknoten(r.FFkArt)) {
        fGFlaeche->SetAsFloat(r.FGFlaeche);
        fKFlaeche->SetAsFloat(r.FKFlaeche);
        fKFlaecheTotal->SetAsFloat(r.FKFlaecheTotal);
        fJahrMinuten->SetAsFloat(r.FJahrMinuten);
        fJahrTotalMinuten->SetAsFloat(r.FJahrTotalMinuten);
        fLVNr->SetAsInteger(r.FLVNr);
        fLVTyp->SetAsInteger(r.FLVTyp);
      }
      fAufwandMinuten->SetAsFloat(r.FAufwandMinuten);
      ADataset.Post();
    } catch (...) {
      // Never leave a half-written row for the next move to post.
      ADataset.Cancel();
      throw;
    }
  }
}

// ---------------------------------------------------------------------------
// Calculator

const TBerechnungsEingaben &TObjektProgrammCalculator::Eingaben()
{
  // Built once on the first call as a function-local static and shared by every calculator. Each
  // table lists its key, numeric, text and result columns under the names the loaders pass to
  // E.Feld.
  static const TBerechnungsEingaben E = [] {
    TBerechnungsEingaben R;
    R.Add(KTabelleRaumbuch, eaSchluessel, {"treeID"})
        .Add(KTabelleRaumbuch, eaZahl,
             {"treeParent", "FkArt", "Anzahl", "Flaeche", "AufwandMinutenBrutto", "RichtleistungFlaecheProStd",
              "FkAufwandBerechnungsart", "Inaktiv", "FkDetailTyp", "FkGleicheArbeitenWie",
              "FkDispositionsplanOfferte", "FkObjektDispositionsplan", "FkObjektDispositionsplan2",
              "FkObjektDispositionsplan3", "FkObjektVertragReinigungsgruppe", "FkObjektVertragBodenbelag",
              "FkFaktorVerschmutzung", "FkFaktorSchwierigkeit", "Betriebswochen", "FkRaumnutzungsart"})
        // The name only tells where a calculation failed.
        .Add(KTabelleRaumbuch, eaText, {"Bezeichnung"})
        .Add(KTabelleRaumbuch, eaErgebnis, {"LVNr"})
        .Add(KTabelleVertrag, eaZahl, {"StundensatzBasis", "Betriebswochen"})
        .Add(KTabelleDispo, eaSchluessel, {"ObjektDispositionsplanID"})
        .Add(KTabelleDispo, eaZahl, {"ProWoche", "ProMonat", "ProJahr", "Intervall", "Eigenreinigung"})
        .Nachschlagen(KTabelleDispo)
        .Add(KTabelleBelag, eaSchluessel, {"obtID"})
        .Add(KTabelleBelag, eaZahl, {"obtFkBelagstyp"})
        .Nachschlagen(KTabelleBelag)
        .Add(KTabelleGruppe, eaSchluessel, {"orgID"})
        .Add(KTabelleGruppe, eaZahl,
             {"orgRLK", "orgDispoplanGruppeFaktor2", "orgDispoplanGruppeFaktor3", "orgRichtleistungBelag1",
              "orgRichtleistungBelag2", "orgRichtleistungBelag3", "orgRichtleistungBelag4", "orgRichtleistungBelag5",
              "orgRLKD2Flaeche", "orgRLKD2Faktor", "orgRLKD1Flaeche", "orgRLKD1Faktor", "orgRLKU2Flaeche",
              "orgRLKU2Faktor", "orgRLKU1Flaeche", "orgRLKU1Faktor"})
        .Nachschlagen(KTabelleGruppe)
        .Add(KTabelleZusatzTyp, eaSchluessel, {"orztID"})
        .Add(KTabelleZusatzTyp, eaZahl, {"orztBerechnungsstufe", "orztBerechnung", "orztEinzelpreis"})
        .Nachschlagen(KTabelleZusatzTyp)
        .Add(KTabelleZusatz, eaZahl, {"orzFkArbeitsposition", "orzFkTyp", "orzMenge", "orzEinzelpreis", "orzFkIntervall"})
        .Add(KTabelleFaktor, eaSchluessel, {"ArbeitspositionFaktorID"})
        .Add(KTabelleFaktor, eaZahl, {"FaktorProzent"})
        .Nachschlagen(KTabelleFaktor);
    // The day-kind count columns come from TDispositionsplan, matching the anzahl columns
    // LoadFromDataset reads.
    for (const char *Feld : TDispositionsplan::AnzahlFelder)
      R.Add(KTabelleDispo, eaZahl, {Feld});
    return R;
  }();
  return E;
}

void TObjektProgrammCalculator::EinstellungenAusVertrag(const TDataSet &AVertrag)
{
  const TBerechnungsEingaben &E = Eingaben();
  // The rate as the field shows it: four decimals.
  SetGlobalerStundensatz(Currency::FromDouble(AVertrag.FieldByName(E.Feld(KTabelleVertrag, "StundensatzBasis")).AsFloat()));
  const int Wochen = AVertrag.FieldByName(E.Feld(KTabelleVertrag, "Betriebswochen")).AsInteger();
  SetBetriebswochen(Wochen);
  // Weeks count as active only when they are nonzero after the 16-bit cut the records also use.
  SetBetriebswochenAktiv(qint16(Wochen) != 0);
}

TObjektProgrammCalculator::TObjektProgrammCalculator(TDataSet *APosDataset)
    : FPosDataset(APosDataset), FCalcDataset(std::make_unique<TObjektProgrammCalculatorDataset>())
{
  // Loading, Step1, the totals pass and saving each call IncProgress once per record they visit,
  // which is why DoCalc expects 4 × the record count.
  FCalcDataset->OnIncProgress = [this] { IncProgress(); };
}

TObjektProgrammCalculator::~TObjektProgrammCalculator() = default;

void TObjektProgrammCalculator::IncProgress()
{
  ++FProgressStep;
  // Reports every tenth step, so 1,000 records give up to 400 calls besides the first.
  if (OnProgress && FProgressStep % 10 == 0)
    OnProgress(FProgressStep, FProgressMax);
}

void TObjektProgrammCalculator::DoCalc()
{
  if (!FPosDataset)
    return;
  TDataSet &ds = *FPosDataset;
  // The bookmark is taken before the load and is restored afterwards only while it is still valid.
  const TBookmark current = ds.GetBookmark();
  TDataSet *factorTables[2] = {FdsFaktorVerschmutzung, FdsFaktorSchwierigkeit};
  ds.DisableControls();
  for (TDataSet *t : factorTables)
    if (t)
      t->DisableControls();
  auto restore = [&] {
    for (TDataSet *t : factorTables)
      if (t)
        t->EnableControls();
    if (current >= 0 && ds.BookmarkValid(current))
      ds.GotoBookmark(current);
    ds.EnableControls();
  };
  try {
    FProgressStep = 0;
    FProgressMax = 4 * ds.RecordCount();
    if (OnProgress)
      OnProgress(0, FProgressMax);
    // The settings come first because LoadFromDataset reads them.
    FCalcDataset->SetGlobalerStundensatz(FGlobalerStundensatz);
    FCalcDataset->SetBetriebswochen(FBetriebswochen);
    FCalcDataset->SetBetriebswochenAktiv(FBetriebswochenAktiv);
    FCalcDataset->LoadFromDataset(ds, FdsFaktorVerschmutzung, FdsFaktorSchwierigkeit, FdsBodenbelag, FdsReinigungsgruppe,
                                  FdsObjektDispositionsplan, FdsRaumzusatz, FdsRaumzusatzTyp);
    FCalcDataset->SetIstOfferte(FIstOfferte);
    const int top = FCalcDataset->TopNode();
    // Without a root row the steps are skipped, and the loaded values are still written back.
    if (top >= 0) {
      FCalcDataset->Step1(top);
      FCalcDataset->Step2(top);
    }
    FCalcDataset->SaveToDataset(ds);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}
