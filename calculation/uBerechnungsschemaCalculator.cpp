/*
 * Works out the figures of a calculation scheme for one room-book node and writes them as result
 * rows. The constructor finds the node's row and copies all its values as text. Calc loads the
 * scheme's positions in order, and HandlePosition walks them, keeping running sums in numbered
 * variables that title and total positions clear, read and carry over by level. Menge derives each
 * position's quantity from a base (room-book minutes, area, room additions or an earlier variable)
 * times a quantity, an interval and a percentage, optionally divided by a rate, and may append
 * comment rows. SaveToDataset then overwrites the node's stored result rows in place, and
 * BerechneStandardschema runs all of this for a contract's default scheme.
 */
#include "uBerechnungsschemaCalculator.h"

#include "uBerechnungsEingaben.h"
#include "uDispositionsplan.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

namespace {

// The room-book values are held as text, written with a decimal point and
// without thousands separators; the run-time library's reader takes them
// back and refuses "NAN" and "INF", which would spread into every sum.
double StrToFloatDef(const QString &AText, double ADefault)
{
  // When the text does not convert, ADefault is returned; the room-book minutes use this with 0,
  // so a missing value counts as no minutes.
  double d;
  return TryStrToFloat(AText, d) ? d : ADefault;
}

double StrToFloat(const QString &AText)
{
  double d;
  // Unlike StrToFloatDef, a failed conversion raises EConvertError, so an unreadable area stops
  // the calculation instead of silently counting as 0.
  if (!TryStrToFloat(AText, d))
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(AText));
  return d;
}

// Restores a table's current row when it goes out of scope.
class TKeepPosition
{
public:
  // A bookmark is taken only for an active dataset; otherwise it stays -1 and the destructor
  // restores nothing.
  explicit TKeepPosition(TDataSet *ADataset) : FDataset(ADataset)
  {
    if (FDataset && FDataset->Active())
      FBookmark = FDataset->GetBookmark();
  }
  ~TKeepPosition()
  {
    // The row may have been deleted or the dataset closed meanwhile, so the bookmark is checked
    // before moving back.
    if (FDataset && FDataset->Active() && FBookmark >= 0 && FDataset->BookmarkValid(FBookmark))
      FDataset->GotoBookmark(FBookmark);
  }
  TKeepPosition(const TKeepPosition &) = delete;
  TKeepPosition &operator=(const TKeepPosition &) = delete;

private:
  TDataSet *FDataset;
  TBookmark FBookmark = -1;
};

// A lookup of several columns is read as a list in the order the columns were asked for; an index
// past the end yields an invalid QVariant, which reads as 0.
QVariant Field(const QVariant &ALookup, int AIndex) { return ALookup.toList().value(AIndex); }

// A column as declared; the calculator reads no other.
QString Feld(const char *ATabelle, const char *AFeld)
{
  // Every column name goes through the scheme calculator's declaration, so reading an undeclared
  // column raises instead of silently widening what the calculation depends on.
  return TBerechnungsschemaCalculator::Eingaben().Feld(ATabelle, AFeld);
}

// Declared columns of one table joined by ";", as Lookup takes them.
QString Felder(const char *ATabelle, std::initializer_list<const char *> AFelder)
{
  QStringList L;
  for (const char *F : AFelder)
    L << Feld(ATabelle, F);
  // For example, {"orzFkTyp", "orzMenge"} gives "orzFkTyp;orzMenge", and the lookup result lists
  // the values in that order.
  return L.join(QLatin1Char(';'));
}

const TField &PosFeld(const TDataSet &APos, const char *AFeld)
{
  return APos.FieldByName(Feld(KTabelleSchemaPos, AFeld));
}

} // namespace

// An unknown type falls back to the first entry. For example, (12, 1) gives "S2", (12, 0) gives
// the indented level-2 total name, and (99, 0) gives "Stufe 1 - Titel".
QString BerechnungsschemaPosTypName(int APosTyp, int AIndex)
{
  struct TName
  {
    int Typ;
    const char *Name;
    const char *Code;
  };
  static const TName names[] = {
      {1, "Stufe 1 - Titel", "T1"},       {2, "  Stufe 2 - Titel", "T2"},    {3, "    Stufe 3 - Titel", "T3"},
      {11, "Stufe 1 - Total", "S1"},      {12, "  Stufe 2 - Total", "S2"},   {13, "    Stufe 3 - Total", "S3"},
      {20, "      Addieren", "B+"},       {29, "      Anzeigen", "BA"},      {31, "      Kommentar", "K"},
  };
  const TName *found = &names[0];
  for (const TName &n : names)
    if (n.Typ == APosTyp)
      found = &n;
  return QString::fromUtf8(AIndex == 1 ? found->Code : found->Name);
}

// ---------------------------------------------------------------------------
// Result rows

QString TBerechnungsschemaCalculatorResultItem::BeschreibungText() const
{
  // Description parts may carry a leading ", " separator; only one leading occurrence is removed
  // for display and storage.
  if (Beschreibung.startsWith(QStringLiteral(", ")))
    return Beschreibung.mid(2);
  return Beschreibung;
}

TBerechnungsschemaCalculatorResultItem &TBerechnungsschemaCalculatorResultItems::Add()
{
  FItems.push_back(std::make_unique<TBerechnungsschemaCalculatorResultItem>());
  return *FItems.back();
}

// Returns false until CalcPositionen has finished, so a failed or partial run is never stored.
// Without ADataset, it reads the node's stored result rows in apbID order and writes into them;
// with a data module, the work runs through CalcRunInTransaction.
bool TBerechnungsschemaCalculatorResultItems::SaveToDataset(TDataSet *ADataset)
{
  if (!FCalculated)
    return false;
  auto work = [&] {
    if (ADataset) {
      WriteRows(*ADataset);
      return;
    }
    if (!FDatamodule)
      throw Exception(QStringLiteral("Keine Datenbankverbindung für die Berechnungsresultate."));
    std::unique_ptr<TDataSet> q = FDatamodule->CreateQuery(
        QStringLiteral("SELECT * FROM tArbeitspositionBerechnung WHERE apbFkArbeitsposition = ? ORDER BY apbID"),
        {FArbeitspositionID});
    WriteRows(*q);
  };
  if (FDatamodule)
    CalcRunInTransaction(*FDatamodule, work);
  else
    work();
  return true;
}

void TBerechnungsschemaCalculatorResultItems::WriteRows(TDataSet &D)
{
  TField &fPos = D.FieldByName(QStringLiteral("apbFkObjektVertragBerechnungsschemaPos"));
  TField &fTyp = D.FieldByName(QStringLiteral("apbFkTyp"));
  TField &fAufwand = D.FieldByName(QStringLiteral("apbAufwandStdJahr"));
  TField &fBetrag = D.FieldByName(QStringLiteral("apbBetragJahr"));
  TField &fBenutzer1 = D.FieldByName(QStringLiteral("apbBenutzerdefiniert1"));
  TField &fBenutzer2 = D.FieldByName(QStringLiteral("apbBenutzerdefiniert2"));
  TField &fBeschreibung = D.FieldByName(QStringLiteral("apbBeschreibung"));
  TField &fKnoten = D.FieldByName(QStringLiteral("apbFkArbeitsposition"));

  // Existing rows are overwritten in order, new ones appended when they run out, and surplus rows
  // deleted from the end. With 5 stored rows and 3 items, 3 rows are edited and the last 2
  // deleted.
  D.First();
  for (const auto &p : FItems) {
    const TBerechnungsschemaCalculatorResultItem &item = *p;
    if (D.Eof()) {
      D.Append();
      // Only appended rows get the node link; edited rows keep the one they already have.
      fKnoten.SetAsInteger(FArbeitspositionID);
    } else
      D.Edit();
    fPos.SetAsInteger(item.obspID);
    fTyp.SetAsInteger(item.Typ);
    // obspAuswerten is a bit set choosing which values a row stores. Unchosen columns are cleared,
    // so values of an overwritten row cannot linger.
    const int a = item.obspAuswerten;
    if (a & bsawAufwandStdJahr)
      fAufwand.SetAsFloat(item.AufwandStdProJahr);
    else
      fAufwand.Clear();
    if (a & bsawBetragJahr)
      fBetrag.SetAsCurrency(item.BetragJahr);
    else
      fBetrag.Clear();
    if (a & bsawBenutzerdefiniert1)
      fBenutzer1.SetAsFloat(item.Benutzerdefiniert1);
    else
      fBenutzer1.Clear();
    if (a & bsawBenutzerdefiniert2)
      fBenutzer2.SetAsFloat(item.Benutzerdefiniert2);
    else
      fBenutzer2.Clear();
    const QString text = item.BeschreibungText();
    if ((a & bsawBeschreibung) && !text.isEmpty())
      fBeschreibung.SetAsString(text);
    else
      fBeschreibung.Clear();
    D.Post();
    D.Next();
  }
  // Compares against Count(), which includes any comment rows that Zusatzmenge appended.
  while (D.RecordCount() > Count()) {
    D.Last();
    D.Delete();
  }
}

// ---------------------------------------------------------------------------
// Variables

void TBerechnungsschemaCalculatorVariable::Add(double AMenge, Currency ATotal, bool ATemporary)
{
  // Temporary amounts are kept apart until AddTemp moves them into the committed totals.
  if (ATemporary) {
    FtmpMenge += AMenge;
    FtmpTotal += ATotal;
  } else {
    FMenge += AMenge;
    FTotal += ATotal;
  }
}

void TBerechnungsschemaCalculatorVariable::AddTemp()
{
  // For example, committed 10 and temporary 4 become committed 14 and temporary 0.
  FMenge += FtmpMenge;
  FTotal += FtmpTotal;
  FtmpMenge = 0;
  FtmpTotal = Currency();
}

void TBerechnungsschemaCalculatorVariable::Clear()
{
  // Only the committed amounts are reset; pending temporary amounts survive and are still moved in
  // by a later AddTemp.
  FTotal = Currency();
  FMenge = 0;
}

void TBerechnungsschemaCalculatorVariable::Assign(const TBerechnungsschemaCalculatorVariable &AVar)
{
  // All four amounts are copied, temporary ones included, so the target becomes an exact copy of
  // AVar.
  FTotal = AVar.FTotal;
  FMenge = AVar.FMenge;
  FtmpTotal = AVar.FtmpTotal;
  FtmpMenge = AVar.FtmpMenge;
}

// An unknown ID creates its variable on first use. Items are held by pointer, so references
// returned earlier stay valid when later IDs are added.
TBerechnungsschemaCalculatorVariable &TBerechnungsschemaCalculatorVariables::Find(int AID)
{
  const auto it = FByID.constFind(AID);
  if (it != FByID.constEnd())
    return *FItems[size_t(it.value())];
  FByID.insert(AID, int(FItems.size()));
  FItems.push_back(std::make_unique<TBerechnungsschemaCalculatorVariable>(AID));
  return *FItems.back();
}

// ---------------------------------------------------------------------------
// Index of the room additions below each node

void TBerechnungsschemaCalculatorIndex::BuildIndex()
{
  // Built only once per index: if it already holds items, BuildIndex does nothing, which is why
  // Zusatzmenge can call it for every position. Without an active room book, it stays empty and
  // every FindItem returns null.
  if (!FItems.empty() || !FRaumbuch || !FRaumbuch->Active())
    return;

  // Collects, for each room-book node, the GridRecID texts of the room additions that name it
  // directly.
  QHash<int, QStringList> own; // orzFkArbeitsposition -> GridRecID values
  if (FZusatz && FZusatz->Active()) {
    const TField &fKnoten = FZusatz->FieldByName(Feld(KTabelleZusatz, "orzFkArbeitsposition"));
    const TField &fRecID = FZusatz->FieldByName(Feld(KTabelleZusatz, "GridRecID"));
    for (TBookmark b : FZusatz->AllRecords())
      own[FZusatz->RecordValue(b, fKnoten.Index()).toInt()]
          << fRecID.CanonicalToText(FZusatz->RecordCell(b, fRecID.Index()));
  }

  const TField &fTree = FRaumbuch->FieldByName(Feld(KTabelleRaumbuch, "treeID"));
  const TField &fParent = FRaumbuch->FieldByName(Feld(KTabelleRaumbuch, "treeParent"));
  const std::vector<TBookmark> rows = FRaumbuch->AllRecords();
  FItems.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    TBerechnungsschemaCalculatorIndexItem &item = FItems[i];
    item.FTreeId = FRaumbuch->RecordValue(rows[i], fTree.Index()).toInt();
    item.FTreeParent = FRaumbuch->RecordValue(rows[i], fParent.Index()).toInt();
    // If a treeID appears on several rows, the first row wins; later duplicates get no index entry
    // of their own.
    if (!FIndex.contains(item.FTreeId))
      FIndex.insert(item.FTreeId, int(i));
  }
  for (TBerechnungsschemaCalculatorIndexItem &item : FItems) {
    const auto p = FIndex.constFind(item.FTreeParent);
    // A parent not found in the room book makes the node a root (-1).
    item.FParent = p == FIndex.constEnd() ? -1 : p.value();
    item.FZusatzAllChildren = own.value(item.FTreeId);
  }
  // Second pass: every node's own additions go to all its ancestors; the
  // walk is bounded so that a broken tree with a cycle cannot hang it.
  const int n = int(FItems.size());
  for (int i = 0; i < n; ++i) {
    const auto it = own.constFind(FItems[size_t(i)].FTreeId);
    // Skips nodes without additions of their own, and duplicate rows of a treeID, so each node's
    // additions are pushed up only once.
    if (it == own.constEnd() || FIndex.value(FItems[size_t(i)].FTreeId) != i)
      continue;
    int p = FItems[size_t(i)].FParent;
    // In the chain A, B, C (C being the deepest node), C's additions go to B and then to A. The
    // walk stops at a root, at the node itself, or after n steps.
    for (int steps = 0; p >= 0 && p != i && steps < n; ++steps) {
      FItems[size_t(p)].FZusatzAllChildren << it.value();
      p = FItems[size_t(p)].FParent;
    }
  }
}

const TBerechnungsschemaCalculatorIndexItem *TBerechnungsschemaCalculatorIndex::FindItem(int ATreeId) const
{
  const auto it = FIndex.constFind(ATreeId);
  return it == FIndex.constEnd() ? nullptr : &FItems[size_t(it.value())];
}

void TBerechnungsschemaCalculatorIndex::Clear()
{
  FItems.clear();
  FIndex.clear();
}

// ---------------------------------------------------------------------------
// The calculator

const TBerechnungsEingaben &TBerechnungsschemaCalculator::Eingaben()
{
  // Built once on first use. Because KalkulationsEingaben joins this list, every column read here
  // also counts for marking figures out of date.
  static const TBerechnungsEingaben E = [] {
    TBerechnungsEingaben R;
    R.Add(KTabelleSchema, eaSchluessel, {"obsID"})
        .Add(KTabelleSchema, eaZahl, {"obsStandardSchema", "obsFkObjektVertrag"})
        .Add(KTabelleSchemaPos, eaSchluessel, {"obspID"})
        .Add(KTabelleSchemaPos, eaZahl,
             {"obspFkBerechnungsschema", "obspPosition", "obspPosTyp", "obspAuswerten", "obspFelderBerechnen",
              "obspBasisTyp", "obspBasisID", "obspBasisParam", "obspMenge", "obspFaktorArt", "obspFaktor",
              "obspFkIntervall", "obspRichtleistungProStd"})
        .Add(KTabelleVertrag, eaZahl, {"FkBerechnungsmethode", "PauschalAufwandStd"})
        .Add(KTabelleRaumbuch, eaSchluessel, {"treeID"})
        .Add(KTabelleRaumbuch, eaZahl, {"treeParent"})
        // The room-book calculation's totals of the node.
        .Add(KTabelleRaumbuch, eaErgebnis,
             {"JahrTotalMinuten", "JahrTotalMinutenWerktag", "JahrTotalMinutenSamstag", "JahrTotalMinutenSonntag",
              "GFlaeche"})
        .Add(KTabelleDispo, eaSchluessel, {"ObjektDispositionsplanID"})
        .Add(KTabelleDispo, eaZahl, {"Eigenreinigung"})
        // The plan's name and the type's name are lines of description.
        .Add(KTabelleDispo, eaText, {"Bezeichnung"})
        .Nachschlagen(KTabelleDispo)
        // The copy's row number: the room book's additions are found by it.
        .Add(KTabelleZusatz, eaSchluessel, {"GridRecID"})
        .Add(KTabelleZusatz, eaZahl, {"orzFkArbeitsposition", "orzFkTyp", "orzMenge"})
        .Add(KTabelleZusatzTyp, eaSchluessel, {"orztID"})
        .Add(KTabelleZusatzTyp, eaZahl, {"orztFkArt"})
        .Add(KTabelleZusatzTyp, eaText, {"orztBezeichnung"})
        .Nachschlagen(KTabelleZusatzTyp);
    // Each per-year count column of the plan is declared as a figure, matching the columns that
    // Menge asks the plan lookup for.
    for (const QString &F : TDispositionsplan::AnzahlProJahrFelder().split(QLatin1Char(';'))) {
      const QByteArray Name = F.toLatin1();
      R.Add(KTabelleDispo, eaZahl, {Name.constData()});
    }
    return R;
  }();
  return E;
}

TBerechnungsschemaCalculator::TBerechnungsschemaCalculator(int ABerechnungsschemaID, TCalcDataAccess *AData,
                                                           TDataSet *AObjektVertrag, TDataSet *ARaumbuch,
                                                           TDataSet *AIntervall, TDataSet *ARaumzusatz,
                                                           TDataSet *ARaumZusatzTyp, int AArbeitspositionID)
    : FResult(std::make_unique<TBerechnungsschemaCalculatorResultItems>(AData, AArbeitspositionID)),
      FVars(std::make_unique<TBerechnungsschemaCalculatorVariables>()),
      FObjektVertrag(AObjektVertrag),
      FRaumbuch(ARaumbuch),
      FIntervall(AIntervall),
      FRaumZusatz(ARaumzusatz),
      FRaumZusatzTyp(ARaumZusatzTyp),
      FArbeitspositionID(AArbeitspositionID),
      FDatamodule(AData),
      FBerechnungsschemaID(ABerechnungsschemaID),
      FArbeitspositionValues(std::make_unique<TStringList>())
{
  // Without an active room book, or when the node's row is not found, FKnotenGefunden stays false
  // and Calc returns bscKnotenFehlt.
  if (!FRaumbuch || !FRaumbuch->Active())
    return;
  // Locate moves the room book's current row; keep returns it to where the caller had it when the
  // constructor ends.
  TKeepPosition keep(FRaumbuch);
  // Only the node's own row will do: values of whatever row happens to be
  // current would be evaluated as if they were the node's.
  if (!FRaumbuch->Locate(Feld(KTabelleRaumbuch, "treeID"), AArbeitspositionID))
    return;
  FKnotenGefunden = true;
  // Every field of the node's row is kept as text. Menge later reads its minutes and area from
  // this copy rather than from the dataset.
  for (int i = 0; i < FRaumbuch->FieldCount(); ++i) {
    const TField &f = FRaumbuch->Fields(i);
    FArbeitspositionValues->SetValues(f.FieldName(), f.AsString());
  }
}

TBerechnungsschemaCalculator::~TBerechnungsschemaCalculator() = default;

int TBerechnungsschemaCalculator::Calc()
{
  if (!FKnotenGefunden)
    return bscKnotenFehlt;
  if (!FDatamodule)
    throw Exception(QStringLiteral("Keine Datenbankverbindung für das Berechnungsschema."));
  // Ordering by position and then ID keeps positions with the same number in a stable order.
  std::unique_ptr<TDataSet> q = FDatamodule->CreateQuery(
      QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3, %4")
          .arg(QLatin1String(KTabelleSchemaPos), Feld(KTabelleSchemaPos, "obspFkBerechnungsschema"),
               Feld(KTabelleSchemaPos, "obspPosition"), Feld(KTabelleSchemaPos, "obspID")),
      {FBerechnungsschemaID});
  return CalcPositionen(*q);
}

int TBerechnungsschemaCalculator::CalcPositionen(TDataSet &APositionen)
{
  // Cleared first, so that results from an earlier run cannot be saved after this run fails or
  // finds no node.
  FResult->SetCalculated(false);
  if (!FKnotenGefunden)
    return bscKnotenFehlt;
  // A fresh, still unbuilt index is made for each run and dropped afterwards, on both the normal
  // and the error path, so room-book changes between runs are picked up.
  FIndex = std::make_unique<TBerechnungsschemaCalculatorIndex>(FRaumbuch, FRaumZusatz);
  // FStufe is the currently open title level; 0 means no title is open.
  FStufe = 0;
  try {
    for (APositionen.First(); !APositionen.Eof(); APositionen.Next())
      HandlePosition(APositionen);
  } catch (...) {
    FIndex.reset();
    throw;
  }
  FIndex.reset();
  FResult->SetCalculated(true);
  return bscOK;
}

void TBerechnungsschemaCalculator::HandlePosition(TDataSet &APos)
{
  // Every position yields a result row, titles included; the row is added before Menge, so comment
  // rows from Zusatzmenge follow it.
  TBerechnungsschemaCalculatorResultItem &item = FResult->Add();
  item.obspID = PosFeld(APos, "obspID").AsInteger();
  item.Typ = PosFeld(APos, "obspPosTyp").AsInteger();
  item.obspAuswerten = PosFeld(APos, "obspAuswerten").AsInteger();

  TBerechnungsschemaCalculatorVariables &v = *FVars;
  // Trace: Title1, Title2, Add 5, Add 3. Variables 11 and 12 each hold 8. Total2 then reports 8
  // and clears 12, and Total1 reports the 8 still held in 11.
  switch (item.Typ) {
  case bsptTitel1:
    v.Find(11).Clear();
    v.Find(12).Clear();
    v.Find(13).Clear();
    v.Find(1).AddTemp();
    FStufe = 1;
    break;
  case bsptTitel2:
    v.Find(12).Clear();
    v.Find(13).Clear();
    v.Find(1).AddTemp();
    FStufe = 2;
    break;
  case bsptTitel3:
    v.Find(13).Clear();
    v.Find(1).AddTemp();
    FStufe = 3;
    break;
  case bsptTotal1:
    // The level's sum is read before it is cleared; closing the level drops FStufe to the
    // enclosing one.
    item.AufwandStdProJahr = v.Find(11).Menge();
    FStufe = 0;
    v.Find(11).Clear();
    v.Find(1).AddTemp();
    break;
  case bsptTotal2:
    item.AufwandStdProJahr = v.Find(12).Menge();
    FStufe = 1;
    v.Find(12).Clear();
    v.Find(1).AddTemp();
    break;
  case bsptTotal3:
    item.AufwandStdProJahr = v.Find(13).Menge();
    FStufe = 2;
    v.Find(13).Clear();
    v.Find(1).AddTemp();
    break;
  case bsptAddieren:
  // Anzeigen computes and shows its quantity but adds it to no variable.
  case bsptAnzeigen: {
    const int typ = item.Typ;
    // Menge may append comment rows after the item; items are held by
    // pointer, so the reference stays valid.
    const double q = Menge(APos, item);
    item.AufwandStdProJahr = q;
    item.BetragJahr = Currency();
    if (typ == bsptAddieren) {
      if (FStufe >= 1)
        v.Find(11).Add(q, Currency(), false);
      if (FStufe >= 2)
        v.Find(12).Add(q, Currency(), false);
      if (FStufe == 3)
        v.Find(13).Add(q, Currency(), false);
      TBerechnungsschemaCalculatorVariable last;
      last.Add(q, Currency(), false);
      // Assign replaces rather than adds, so variable 20 holds only the latest addition: after
      // adding 5 and then 3, it holds 3.
      v.Find(20).Assign(last);
      // Variable 2 accumulates every addition. Variable 1 receives it as a temporary amount,
      // committed at the next title or total position.
      v.Find(2).Add(q, Currency(), false);
      v.Find(1).Add(q, Currency(), true);
    }
    break;
  }
  default:
    break;
  }
}

// Starts from Q = B·M·I·F/100, with defaults B = 0, M = 0, I = 1 and F = 100 %. Each part is only
// read when its bit in obspFelderBerechnen is set. D collects the description of the base.
double TBerechnungsschemaCalculator::Menge(TDataSet &APos, TBerechnungsschemaCalculatorResultItem &AItem)
{
  const int felder = PosFeld(APos, "obspFelderBerechnen").AsInteger();
  double B = 0, M = 0, I = 1, F = 100;
  QString D;

  if (felder & bsfbBasis) {
    const int basisTyp = PosFeld(APos, "obspBasisTyp").AsInteger();
    const int basisID = PosFeld(APos, "obspBasisID").AsInteger();
    switch (basisTyp) {
    case 1: {
      const char *wort = nullptr;
      const char *spalte = nullptr;
      switch (basisID) {
      // basisID chooses the room-book minutes column. Other IDs leave both the column and the
      // description empty, so B stays 0 under method 0.
      case 1: wort = "Gesamt"; spalte = "JahrTotalMinuten"; break;
      case 2: wort = "Werktags"; spalte = "JahrTotalMinutenWerktag"; break;
      case 5: wort = "Samstag"; spalte = "JahrTotalMinutenSamstag"; break;
      case 6: wort = "Sonntag"; spalte = "JahrTotalMinutenSonntag"; break;
      default: break;
      }
      if (wort)
        D = QStringLiteral("Std/Jahr ") + QString::fromUtf8(wort);
      const int methode =
          FObjektVertrag ? FObjektVertrag->FieldByName(Feld(KTabelleVertrag, "FkBerechnungsmethode")).AsInteger() : 0;
      // Method 0 converts the node's minutes to hours: "900" gives B = 15. Any other method uses
      // the contract's flat hours times 12, and only for base IDs 1 and 2.
      if (methode == 0) {
        if (spalte)
          B = StrToFloatDef(FArbeitspositionValues->Values(Feld(KTabelleRaumbuch, spalte)), 0) / 60;
      } else if (basisID == 1 || basisID == 2)
        B = FObjektVertrag->FieldByName(Feld(KTabelleVertrag, "PauschalAufwandStd")).AsFloat() * 12;
      break;
    }
    case 2:
      // The area must convert, or EConvertError stops the calculation.
      B = StrToFloat(FArbeitspositionValues->Values(Feld(KTabelleRaumbuch, "GFlaeche")));
      D = QStringLiteral("Gesamtfläche");
      break;
    case 3:
    case 4:
      B = Zusatzmenge(APos, basisTyp, basisID);
      break;
    case 10:
      // Reads the committed amount of an earlier running variable; temporary amounts not yet moved
      // in by AddTemp are not included.
      if (basisID == 1 || basisID == 2 || basisID == 20)
        B = FVars->Find(basisID).Menge();
      if (B != 0)
        D = FormatFloat(QStringLiteral("#,0.0"), B);
      break;
    default:
      break;
    }
  }

  if (felder & bsfbMenge)
    M = PosFeld(APos, "obspMenge").AsFloat();

  // Stored schemes rely on a bare quantity standing for itself.
  if (M != 0 && B == 0)
    B = 1;
  // A quantity without a base counts as itself (B = 0, M = 4 gives B = 1), and a base without a
  // quantity counts once (B = 12, M = 0 gives M = 1).
  if (M == 0 && B != 0)
    M = 1;

  if (felder & bsfbFaktor) {
    const int art = PosFeld(APos, "obspFaktorArt").AsInteger();
    const double faktor = PosFeld(APos, "obspFaktor").AsFloat();
    // Art 0 takes the factor as the percentage, art 1 adds it to 100 (10 gives 110 %), and any
    // other art keeps 100 %.
    if (art == 0)
      F = faktor;
    else if (art == 1)
      F = faktor + 100;
    const QString f = FormatFloat(QStringLiteral("#,0.0\"%\""), F);
    AItem.AddBeschreibung(D.isEmpty() ? f : f + QStringLiteral(" von ") + D);
    // The base description is already part of the factor text, so it is cleared to avoid adding it
    // twice.
    D.clear();
  }

  // A plain 1 × 1 adds no base description.
  if (!D.isEmpty() && !(M == 1 && B == 1))
    AItem.AddBeschreibung(D);

  if ((felder & bsfbIntervall) && FIntervall && FIntervall->Active()) {
    const TField &fPlan = PosFeld(APos, "obspFkIntervall");
    QStringList felderPlan{Feld(KTabelleDispo, "Eigenreinigung"), Feld(KTabelleDispo, "Bezeichnung")};
    for (const QString &f : TDispositionsplan::AnzahlProJahrFelder().split(QLatin1Char(';')))
      felderPlan << Feld(KTabelleDispo, f.toLatin1().constData());
    const QVariant plan = fPlan.IsNull() ? QVariant()
                                         : FIntervall->Lookup(Feld(KTabelleDispo, "ObjektDispositionsplanID"),
                                                              fPlan.AsInteger(), felderPlan.join(QLatin1Char(';')));
    if (plan.isValid()) {
      // A value of 1 in the plan's first looked-up column makes I = 0, so the whole position comes
      // to 0.
      if (Field(plan, 0).toInt() == 1)
        I = 0;
      else {
        I = TDispositionsplan::AnzahlProJahr(Field(plan, 2), Field(plan, 3), Field(plan, 4), Field(plan, 5));
        AItem.AddBeschreibung(Field(plan, 1).toString());
      }
    }
  }

  // Example: B = 15 h, M = 1, I = 52, F = 110 gives Q = 15 · 52 · 1.1 = 858.
  double Q = B * M * I * F / 100;

  if (felder & bsfbRichtleistung) {
    const double R = PosFeld(APos, "obspRichtleistungProStd").AsFloat();
    // A rate of 0 yields 0 instead of dividing by zero.
    Q = R != 0 ? Q / R : 0;
    AItem.AddBeschreibung(FormatFloat(QStringLiteral("#,0.0\"m²/h\""), R));
  }
  return Q;
}

// Sums the quantities of the room additions of the node and all its descendants. Base type 3
// matches additions whose type has the art ABasisID; base type 4 matches the type ID itself.
double TBerechnungsschemaCalculator::Zusatzmenge(TDataSet &APos, int ABasisTyp, int ABasisID)
{
  FIndex->BuildIndex();
  const TBerechnungsschemaCalculatorIndexItem *node = FIndex->FindItem(FArbeitspositionID);
  // An unknown node, or no active addition table, gives a base of 0.
  if (!node || !FRaumZusatz || !FRaumZusatz->Active())
    return 0;
  const bool typTabelle = FRaumZusatzTyp && FRaumZusatzTyp->Active();

  double B = 0;
  QList<int> typen; // in order of first appearance
  QHash<int, double> summen;
  for (const QString &entry : node->ZusatzAllChildrenList()) {
    if (entry.isEmpty())
      continue;
    // Each entry is a GridRecID as text. A non-number becomes 0, and an entry with no matching row
    // is skipped.
    const QVariant z = FRaumZusatz->Lookup(Feld(KTabelleZusatz, "GridRecID"), StrToIntDef(entry, 0),
                                           Felder(KTabelleZusatz, {"orzFkTyp", "orzMenge"}));
    if (!z.isValid())
      continue;
    const int typ = Field(z, 0).toInt();
    const double menge = Field(z, 1).toDouble();
    bool nehmen = false;
    if (ABasisTyp == 3) {
      // Without an active type table, base type 3 matches nothing, so B stays 0.
      if (typTabelle) {
        const QVariant art =
            FRaumZusatzTyp->Lookup(Feld(KTabelleZusatzTyp, "orztID"), typ, Feld(KTabelleZusatzTyp, "orztFkArt"));
        nehmen = art.isValid() && art.toInt() == ABasisID;
      }
    } else
      nehmen = typ == ABasisID;
    if (!nehmen)
      continue;
    B += menge;
    if (ABasisTyp == 3) {
      // typen keeps the order in which types are first met. For types 7, 4, 7 with quantities 2,
      // 3, 5, the result is 7 → 7 and then 4 → 3.
      if (!summen.contains(typ))
        typen << typ;
      summen[typ] += menge;
    }
  }

  // Parameter 2 adds one comment row per matched type, carrying that type's sum, right after the
  // position's own row.
  if (ABasisTyp == 3 && PosFeld(APos, "obspBasisParam").AsInteger() == 2) {
    const int id = PosFeld(APos, "obspID").AsInteger();
    const int auswerten = PosFeld(APos, "obspAuswerten").AsInteger();
    for (int typ : typen) {
      TBerechnungsschemaCalculatorResultItem &k = FResult->Add();
      k.obspID = id;
      k.obspAuswerten = auswerten;
      k.Typ = bsptKommentar;
      // typen can only have entries when the type table was active, since base type 3 matches
      // nothing without it, so FRaumZusatzTyp is set here.
      k.Beschreibung = FRaumZusatzTyp
                           ->Lookup(Feld(KTabelleZusatzTyp, "orztID"), typ, Feld(KTabelleZusatzTyp, "orztBezeichnung"))
                           .toString();
      k.AufwandStdProJahr = summen.value(typ);
    }
  }
  return B;
}

// ---------------------------------------------------------------------------

TBerechnungsschemaLauf BerechneStandardschema(TCalcDataAccess &AData, int AObjektVertragID, TDataSet &AObjektVertrag,
                                              TDataSet &ARaumbuch, TDataSet *AIntervall, TDataSet *ARaumzusatz,
                                              TDataSet *ARaumZusatzTyp, int ATopTreeID, int AArbeitspositionID)
{
  // Finds the contract's scheme whose standard flag is 1; if several rows match, the first row
  // returned is used.
  int schema = 0;
  {
    std::unique_ptr<TDataSet> q = AData.CreateQuery(
        QStringLiteral("SELECT %2 FROM %1 WHERE %3 = 1 AND %4 = ?")
            .arg(QLatin1String(KTabelleSchema), Feld(KTabelleSchema, "obsID"),
                 Feld(KTabelleSchema, "obsStandardSchema"), Feld(KTabelleSchema, "obsFkObjektVertrag")),
        {AObjektVertragID});
    q->First();
    if (!q->Eof())
      schema = q->FieldByName(Feld(KTabelleSchema, "obsID")).AsInteger();
  }
  // Checked in this order, so a contract without a default scheme reports bslKeinSchema even when
  // no node is given.
  if (schema == 0)
    return bslKeinSchema;
  if (ATopTreeID == 0)
    return bslKeinKnoten;
  if (AArbeitspositionID == 0)
    return bslNichtGespeichert;
  // The calculator works on ATopTreeID. A positive AArbeitspositionID redirects where the results
  // are stored; otherwise they are stored under ATopTreeID itself.
  TBerechnungsschemaCalculator calc(schema, &AData, &AObjektVertrag, &ARaumbuch, AIntervall, ARaumzusatz,
                                    ARaumZusatzTyp, ATopTreeID);
  if (AArbeitspositionID > 0)
    calc.Result().SetArbeitspositionID(AArbeitspositionID);
  // Any result other than bscOK, including a node missing from the room book, is reported as
  // bslKeinKnoten.
  if (calc.Calc() != TBerechnungsschemaCalculator::bscOK)
    return bslKeinKnoten;
  // nullptr makes SaveToDataset query the stored rows itself and write them inside a transaction.
  calc.Result().SaveToDataset(nullptr);
  return bslGespeichert;
}
