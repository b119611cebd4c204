#pragma once
// The room-book calculator: turns a contract's room book (tArbeitsposition
// rows with the tree links treeID and treeParent) into areas, efforts, annual
// minutes and amounts per dispo group and day kind, room additions and
// service-list numbers, and writes them back into the same rows.
//
//   TObjektProgrammCalculator calc(&roomBook);
//   calc.SetdsObjektDispositionsplan(&plans);   // required
//   calc.SetdsReinigungsgruppen(&groups);       // these four may be null
//   calc.SetdsBodenbelag(&floors);
//   calc.SetdsRaumzusatz(&additions);
//   calc.SetdsRaumzusatzTyp(&additionTypes);
//   calc.SetIstOfferte(true);
//   calc.SetGlobalerStundensatz(contract "StundensatzBasis" as Currency);
//   calc.SetBetriebswochen(contract "Betriebswochen");
//   calc.SetBetriebswochenAktiv(contract "Betriebswochen" != 0);
//   calc.OnProgress = [&](int pos, int max) { ... };
//   calc.DoCalc();   // results are in roomBook's columns
//
// Records live in one contiguous vector and refer to each other by index, so
// a run over 100,000 nodes touches memory in order and allocates little.
#include "platform/data/dataLargeBlock.h"
#include "platform/rtl/rtlCurrency.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TBerechnungsEingaben;
class TDataSet;
class TObjektProgrammCalculatorRecordList;


// Node kinds (FkArt) as the calculation treats them.
enum TArbeitspositionArt {
  apaRaumbuch = 0,
  apaStandort = 9,
  apaGebaeude = 10,
  apaStockwerk = 12,
  apaRaumgruppe = 14,
  apaRaum = 15,
  apaAussenflaeche = 16,
  apaRaumAlt = 3
};
bool IstGruppierungsknoten(int AFkArt); // 0, 9, 10, 12, 14
bool IstRaumknoten(int AFkArt);         // 3, 15, 16

// 15 Doubles indexed (dispo group - 1) x 5 + (day kind - 1); dispo groups 1
// to 3, day kinds Werktag, Werktag Abend, Werktag Nacht, Samstag, Sonntag.
using TObjektProgrammCalculatorRecordTotals = std::array<double, 15>;
constexpr int TotalsIndex(int ADispoGruppe, int ATagesart) { return (ADispoGruppe - 1) * 5 + (ATagesart - 1); }

// A Currency to which a Double in currency units is added: old scaled value
// + addend x 10,000, rounded half to even.
Currency CurrencySum(Currency AOld, double AAddend);

// One node of the room book. A record keeps only what the passes and the
// write-back need: values that follow from others (the combined factor, the
// executions of the plan, the rate, the day-kind sums of a room) are derived
// by the list, and texts that few nodes have live beside the records.
class TObjektProgrammCalculatorRecord
{
public:
  int treeID() const { return FTreeID; }
  int FkArt() const { return FFkArt; }
  // Index of the parent in the owning list; -1 for a top row.
  int ParentIndex() const { return FParent; }
  double RichtleistungFlaecheProStd() const { return FRichtleistungFlaecheProStd; }
  bool Inaktiv() const { return FInaktiv; }
  int FkDetailTyp() const { return FFkDetailTyp; }
  // The node a detail type 2 works like; 0 for other detail types.
  int FkGleicheArbeitenWie() const { return FFkDetailTyp == 2 ? FFkDetailBezug : 0; }
  double JahrTotalMinuten() const { return FJahrTotalMinuten; }
  Currency JahrTotalBetrag() const { return FJahrTotalBetrag; }
  // The room use of a detail type 1; 0 for other detail types.
  int FkRaumnutzungsart() const { return FFkDetailTyp == 1 ? FFkDetailBezug : 0; }
  int FkDispoplan() const { return FFkDispoPlan; }
  int FkDispoplanOfferte() const { return FFkDispoplanOfferte; }
  int LVNr() const { return FLVNr; }
  int LVTyp() const { return FLVTyp; }

  double FakVA() const { return FFakVA; }
  double FakVF() const { return FFakVF; }
  double FakV() const { return FFakVA * FFakVF; }
  double GFlaeche() const { return FGFlaeche; }
  double KFlaeche() const { return FKFlaeche; }
  double KFlaecheTotal() const { return FKFlaecheTotal; }
  double AufwandMinuten() const { return FAufwandMinuten; }
  double JahrMinuten() const { return FJahrMinuten; }
  int Betriebswochen() const { return FBetriebswochen; }
  // Operating weeks as a factor: weeks / 52, exactly 1 for 0 and 52.
  double Wochenfaktor() const;

private:
  friend class TObjektProgrammCalculatorRecordList;
  friend class TObjektProgrammCalculatorDataset;

  // How the day-kind sums of a record are found.
  enum : int { KTagNull = -1, KTagRaum = -2 }; // all 0; derived from the room's own minutes; else an index

  int FTreeID = 0;
  int FRow = -1; // the row it was loaded from
  int FParent = -1;
  int FFirstChild = 0; // into the list's child index; the parent's treeID until linked
  int FChildCount = 0;
  int FFkArt = 0;
  int FFkAufwandberechnungsart = 0;
  int FFkDetailTyp = 0;
  // What the detail type refers to: the room use (1), the node worked like
  // (2); only one of them is ever read.
  int FFkDetailBezug = 0;
  int FFkDispoPlan = 0;
  int FFkDispoplanOfferte = 0;
  // The plans as indexes into the list's plans instead of 15 executions.
  std::array<int, 3> FPlan{-1, -1, -1};
  int FGruppe = -1;      // index into the list's group factors; -1: 100 %
  int FLVNr = 0;
  int FKey = -1;         // index into the list's service-content keys; -1: empty
  int FTag = KTagNull;   // day-kind sums: KTagNull, KTagRaum or an index into the list's
  int FFaktorVerschmutzung = 100; // percent
  int FFaktorSchwierigkeit = 100; // percent
  qint16 FBetriebswochen = 0;
  qint8 FLVTyp = 0;
  bool FInaktiv = false;
  double FAnzahl = 0;
  double FFlaeche = 0;
  double FAufwandMinutenBrutto = 0;
  double FRichtleistungFlaecheProStd = 0;
  double FFakVA = 0;
  double FFakVF = 0;
  double FGFlaeche = 0;
  double FKFlaeche = 0;
  double FKFlaecheTotal = 0;
  double FAufwandMinuten = 0;
  double FJahrMinuten = 0;
  double FJahrTotalMinuten = 0;
  Currency FJahrTotalBetrag;
};

// All records of one calculation, in dataset order, with the tree links,
// the service-content keys and the service-list numbering.
class TObjektProgrammCalculatorRecordList
{
public:
  TObjektProgrammCalculatorRecordList();
  virtual ~TObjektProgrammCalculatorRecordList();
  TObjektProgrammCalculatorRecordList(const TObjektProgrammCalculatorRecordList &) = delete;
  TObjektProgrammCalculatorRecordList &operator=(const TObjektProgrammCalculatorRecordList &) = delete;

  // True: service-content keys use each child's quote plan
  // (FkDispositionsplanOfferte) instead of its object plan.
  bool IstOfferte() const { return FIstOfferte; }
  void SetIstOfferte(bool AValue) { FIstOfferte = AValue; }

  int Count() const { return int(FList.size()); }
  const TObjektProgrammCalculatorRecord &Items(int AIndex) const { return FList[size_t(AIndex)]; }
  // Appends an empty record; references stay valid until the next Add or Clear.
  TObjektProgrammCalculatorRecord &Add();
  void Clear();
  // The first record with that treeID, in list order; null when none.
  const TObjektProgrammCalculatorRecord *FindItemByID(int ATreeID) const;
  int IndexOfID(int ATreeID) const
  {
    if (FDenseIDs) {
      const qint64 k = qint64(ATreeID) - FIDBase;
      return k >= 0 && k < qint64(FIndexDense.size()) ? FIndexDense[size_t(k)] : -1;
    }
    return FIndexByID.value(ATreeID, -1);
  }
  // The linked children of a record, in dataset order (indexes into the list).
  int ChildCount(int AIndex) const { return FList[size_t(AIndex)].FChildCount; }
  int Child(int AIndex, int AChild) const { return FChildIndex[size_t(FList[size_t(AIndex)].FFirstChild + AChild)]; }

  // Executions per year of dispo group 1 to 3 and day kind 1 to 5 of a
  // record, from its plans.
  TObjektProgrammCalculatorRecordTotals InfoJahrTotalAnzahl(int AIndex) const;
  // Executions per year of a record's first plan (0 without one).
  double AnzahlProJahr(int AIndex) const
  {
    const int p = FList[size_t(AIndex)].FPlan[0];
    return p >= 0 ? FPlaene[size_t(p)].AnzahlProJahr : 0.0;
  }
  // The hourly rate every record is calculated with.
  Currency Stundensatz() const { return FStundensatz; }
  // A record's service-content key: the sorted keys of its children, or
  // "***" and the room use, or the key of the node it works like.
  const QString &LVChildrenChecksum(int AIndex) const;
  // Annual minutes and amounts (currency units) of day kind 1 to 5 of a
  // record, summed over the dispo groups 1, 2, 3 in that order: what the
  // day-kind columns get.
  void JahrTotalTagesarten(int AIndex, std::array<double, 5> &AMinuten, std::array<double, 5> &ABetrag) const;

  int LastLVNr() const { return FLastLVNr; }
  // The key Step1 recorded for a treeID; empty when none.
  QString ChecksumOfID(int ATreeID) const
  {
    const int k = KeyOfID(ATreeID);
    return k < 0 ? QString() : FKeys[size_t(k)];
  }

  // Raised while a run calls back; once per loaded row, Step1 visit, totals
  // visit and saved row.
  std::function<void()> OnIncProgress;
  // Called with a record's index whenever a pass works on it: loading,
  // linking, reading it as a child for its parent's key, its Step1 visit,
  // entering and finishing it in the totals, writing it back. Lets a test
  // show that the work per record stays bounded, whatever the tree's size.
  std::function<void(int AIndex)> OnTouchRecord;

  // Top-down pass from ATop: factors and service-content keys.
  void Step1(int ATop);
  // Bottom-up pass from ATop: areas, efforts, minutes, amounts, additions and
  // service-list numbers.
  void Step2(int ATop);

protected:
  // Links every record to its parent; raises when a parent is missing.
  void LinkRecords();
  void IncProgress()
  {
    if (OnIncProgress)
      OnIncProgress();
  }
  void Touch(int AIndex) const
  {
    if (OnTouchRecord)
      OnTouchRecord(AIndex);
  }

  // Lookups taken from the contract's tables while loading.
  struct TPlan
  {
    double AnzahlProJahr = 0; // ProWoche x 52 + ProMonat x 12 + ProJahr
    bool Eigenreinigung = false;
  };
  struct TZusatzTyp
  {
    int Berechnungsstufe = 0;
    int Berechnung = 0;
    double Einzelpreis = 0; // currency units
  };
  struct TZusatz
  {
    double Menge = 0;
    double Einzelpreis = 0; // currency units
    int Typ = -1; // index into FZusatzTypen; -1 when the type is missing
    int Intervall = 0;
  };
  struct TZusatzErgebnis
  {
    bool HatZeilen = false;
    double Minuten = 0;
    Currency Betrag;
  };
  TZusatzErgebnis Raumzusaetze(const TObjektProgrammCalculatorRecord &ANode, double AWochenfaktor) const;
  // How a user finds a node: the names from below the top node down to it,
  // joined by " / " ("Haus A / 1. OG / WC Damen"); the top node's own name
  // when it is the top.
  QString NodePath(int AIndex) const;

  TLargeVector<TObjektProgrammCalculatorRecord> FList;
  // The table the records were loaded from, and its name column.
  const TDataSet *FNamen = nullptr;
  int FNamenFeld = -1;
  TLargeVector<int> FChildIndex;
  Currency FStundensatz;
  std::vector<std::pair<double, double>> FGruppenFaktoren; // dispo groups 2 and 3 in percent, per group
  // treeID -> first record: a plain array when the IDs are dense (database
  // keys are), so that a large room book needs no hashing; else a hash.
  bool FDenseIDs = false;
  int FIDBase = 0; // the smallest treeID: FIndexDense[0]
  TLargeVector<int> FIndexDense;
  QHash<int, int> FIndexByID;
  bool FIstOfferte = false;
  int FLastLVNr = 0;
  // Service-content keys of the nodes that have one, and which treeID Step1
  // gave which key (the last node of a treeID wins).
  // Each text once: nodes with the same children share one entry.
  std::vector<QString> FKeys;
  QHash<QString, int> FKeyOfText;
  int AddKey(QString &&AKey);
  TLargeVector<int> FKeyDense; // by treeID - FIDBase with dense IDs; -1 = none
  QHash<int, int> FKeyByID;
  QHash<int, int> FNutzungKeys; // room use -> its key "***<use>"
  int KeyOfID(int ATreeID) const;
  void SetKeyOfID(int ATreeID, int AKey);
  // Key -> service-list number, keys compared without regard to case
  // (folded on the fly, so that no folded copy is kept).
  struct TFoldedHash
  {
    size_t operator()(const QString &AKey) const noexcept;
  };
  struct TFoldedEqual
  {
    bool operator()(const QString &A, const QString &B) const noexcept;
  };
  std::unordered_map<QString, int, TFoldedHash, TFoldedEqual> FChecksumIndex;
  // The number each key found in FChecksumIndex (-1: not looked up yet),
  // and that of the empty key; both follow FChecksumIndex.
  std::vector<int> FLVNrOfKey;
  int FLVNrOfEmptyKey = -1;
  void ClearChecksumIndex();
  // Day-kind sums (minutes, then amounts) of the nodes that gather them
  // from their children.
  TLargeVector<std::array<double, 10>> FTagSummen;

  std::vector<TPlan> FPlaene;
  std::vector<double> FPlanTage; // executions per year of each day kind, five per plan
  QHash<int, int> FPlanIndex; // ObjektDispositionsplanID -> FPlaene
  std::vector<TZusatzTyp> FZusatzTypen;
  TLargeVector<TZusatz> FZusaetze; // grouped by node, table order within a node
  // orzFkArbeitsposition -> (first, count) of its additions, sorted by node.
  struct TZusatzBereich
  {
    int Node;
    std::pair<int, int> Zeilen;
  };
  TLargeVector<TZusatzBereich> FZusatzBereiche;
  std::pair<int, int> ZusatzZeilen(int ATreeID) const;
  TLargeVector<int> FZusatzDense; // index into FZusatzBereiche by treeID - FIDBase with dense IDs; -1 = none

private:
  void CalcTotals(int ATop);
  // The 3 x 5 minutes and amounts of an active room from its own effort.
  void RaumTotale(const TObjektProgrammCalculatorRecord &N, TObjektProgrammCalculatorRecordTotals &AMinuten,
                  TObjektProgrammCalculatorRecordTotals &ABetrag) const;
  void FinishTotals(TObjektProgrammCalculatorRecord &N, TObjektProgrammCalculatorRecordTotals &AMinuten,
                    TObjektProgrammCalculatorRecordTotals &ABetrag, TObjektProgrammCalculatorRecord &P,
                    TObjektProgrammCalculatorRecordTotals &APMinuten, TObjektProgrammCalculatorRecordTotals &APBetrag);
  double Anzahl(const TObjektProgrammCalculatorRecord &ARecord, int ADispoGruppe, int ATagesart) const
  {
    const int p = ARecord.FPlan[size_t(ADispoGruppe - 1)];
    return p < 0 ? 0.0 : FPlanTage[size_t(p * 5 + ATagesart - 1)];
  }
};

// The record list bound to a room-book dataset.
class TObjektProgrammCalculatorDataset : public TObjektProgrammCalculatorRecordList
{
public:
  // The first loaded record whose treeParent is 0; -1 when none.
  int TopNode() const { return FTopNode; }

  Currency GlobalerStundensatz() const { return FGlobalerStundensatz; }
  void SetGlobalerStundensatz(Currency AValue) { FGlobalerStundensatz = AValue; }
  int Betriebswochen() const { return FBetriebswochen; }
  void SetBetriebswochen(int AValue) { FBetriebswochen = qint16(AValue); }
  bool BetriebswochenAktiv() const { return FBetriebswochenAktiv; }
  void SetBetriebswochenAktiv(bool AValue) { FBetriebswochenAktiv = AValue; }

  // Replaces the records by one per row of ADataset and links them. The
  // factor tables, floor coverings and cleaning groups may be null (without
  // the last two, effort method 2 has no guideline); without deployment
  // plans nothing is carried out; without an addition table nodes have no
  // additions.
  // Set GlobalerStundensatz, Betriebswochen and BetriebswochenAktiv first.
  void LoadFromDataset(TDataSet &ADataset, TDataSet *AFaktorVerschmutzung, TDataSet *AFaktorSchwierigkeit,
                       TDataSet *AObjektBodenbelag, TDataSet *AReinigungsgruppen, TDataSet *AObjektDispo,
                       TDataSet *ARaumZusatz, TDataSet *ARaumZusatzTyp);
  // Writes every record's results into the row with its treeID.
  void SaveToDataset(TDataSet &ADataset);

private:
  int FTopNode = -1;
  Currency FGlobalerStundensatz;
  qint16 FBetriebswochen = 0;
  bool FBetriebswochenAktiv = false;
};

// The calculation driver the main window keeps for its room-book table.
class TObjektProgrammCalculator
{
public:
  explicit TObjektProgrammCalculator(TDataSet *APosDataset);
  ~TObjektProgrammCalculator();
  TObjektProgrammCalculator(const TObjektProgrammCalculator &) = delete;
  TObjektProgrammCalculator &operator=(const TObjektProgrammCalculator &) = delete;

  bool IstOfferte() const { return FIstOfferte; }
  void SetIstOfferte(bool AValue) { FIstOfferte = AValue; }
  TDataSet *dsPos() const { return FPosDataset; }
  void SetdsPos(TDataSet *AValue) { FPosDataset = AValue; }
  TDataSet *dsFaktorVerschmutzung() const { return FdsFaktorVerschmutzung; }
  void SetdsFaktorVerschmutzung(TDataSet *AValue) { FdsFaktorVerschmutzung = AValue; }
  TDataSet *dsFaktorSchwierigkeit() const { return FdsFaktorSchwierigkeit; }
  void SetdsFaktorSchwierigkeit(TDataSet *AValue) { FdsFaktorSchwierigkeit = AValue; }
  // Kept for the callers; the calculation does not read them.
  TDataSet *dsArbeitsart() const { return FdsArbeitsart; }
  void SetdsArbeitsart(TDataSet *AValue) { FdsArbeitsart = AValue; }
  TDataSet *dsDispositionsplan() const { return FdsDispositionsplan; }
  void SetdsDispositionsplan(TDataSet *AValue) { FdsDispositionsplan = AValue; }
  TDataSet *dsObjektVertrag() const { return FdsObjektVertrag; }
  void SetdsObjektVertrag(TDataSet *AValue) { FdsObjektVertrag = AValue; }
  TDataSet *dsStundensatz() const { return FdsStundensatz; }
  void SetdsStundensatz(TDataSet *AValue) { FdsStundensatz = AValue; }

  TDataSet *dsObjektDispositionsplan() const { return FdsObjektDispositionsplan; }
  void SetdsObjektDispositionsplan(TDataSet *AValue) { FdsObjektDispositionsplan = AValue; }
  TDataSet *dsBodenbelag() const { return FdsBodenbelag; }
  void SetdsBodenbelag(TDataSet *AValue) { FdsBodenbelag = AValue; }
  TDataSet *dsReinigungsgruppen() const { return FdsReinigungsgruppe; }
  void SetdsReinigungsgruppen(TDataSet *AValue) { FdsReinigungsgruppe = AValue; }
  TDataSet *dsRaumzusatz() const { return FdsRaumzusatz; }
  void SetdsRaumzusatz(TDataSet *AValue) { FdsRaumzusatz = AValue; }
  TDataSet *dsRaumzusatzTyp() const { return FdsRaumzusatzTyp; }
  void SetdsRaumzusatzTyp(TDataSet *AValue) { FdsRaumzusatzTyp = AValue; }

  Currency GlobalerStundensatz() const { return FGlobalerStundensatz; }
  void SetGlobalerStundensatz(Currency AValue) { FGlobalerStundensatz = AValue; }
  int Betriebswochen() const { return FBetriebswochen; }
  void SetBetriebswochen(int AValue) { FBetriebswochen = qint16(AValue); }
  bool BetriebswochenAktiv() const { return FBetriebswochenAktiv; }
  void SetBetriebswochenAktiv(bool AValue) { FBetriebswochenAktiv = AValue; }
  // The three settings above from a contract row (tObjektVertrag): its
  // StundensatzBasis at four decimals and its Betriebswochen (active when
  // not 0).
  void EinstellungenAusVertrag(const TDataSet &AVertrag);

  // Every column a run reads, by table (the contract's for
  // EinstellungenAusVertrag); a run reads no other.
  static const TBerechnungsEingaben &Eingaben();

  // Progress of a run: (0, max) at its start, then every tenth of its
  // 4 x rows steps. Optional.
  std::function<void(int APosition, int AMax)> OnProgress;

  // One full run: load, Step1 and Step2 from the top node, write-back. The
  // room-book table's controls are off meanwhile and its current row is
  // restored afterwards, also when the run raises.
  void DoCalc();

  // The records of the last run (for reports and tests).
  const TObjektProgrammCalculatorDataset &CalcDataset() const { return *FCalcDataset; }

private:
  void IncProgress();

  bool FIstOfferte = false;
  TDataSet *FdsArbeitsart = nullptr;
  TDataSet *FdsFaktorVerschmutzung = nullptr;
  TDataSet *FdsFaktorSchwierigkeit = nullptr;
  TDataSet *FdsObjektDispositionsplan = nullptr;
  TDataSet *FdsDispositionsplan = nullptr;
  TDataSet *FPosDataset = nullptr;
  TDataSet *FdsStundensatz = nullptr;
  TDataSet *FdsObjektVertrag = nullptr;
  std::unique_ptr<TObjektProgrammCalculatorDataset> FCalcDataset;
  TDataSet *FdsReinigungsgruppe = nullptr;
  TDataSet *FdsRaumzusatz = nullptr;
  TDataSet *FdsRaumzusatzTyp = nullptr;
  TDataSet *FdsBodenbelag = nullptr;
  Currency FGlobalerStundensatz;
  qint16 FBetriebswochen = 0;
  bool FBetriebswochenAktiv = false;
  int FProgressStep = 0;
  int FProgressMax = 0;
};
