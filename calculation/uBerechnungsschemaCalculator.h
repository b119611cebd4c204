#pragma once
// The calculation-scheme calculator: evaluates the positions of one scheme
// (tObjektVertragBerechnungsschemaPos) over one calculated room-book node and
// writes one result row per position, plus generated comment rows, into
// tArbeitspositionBerechnung.
//
//   TBerechnungsschemaCalculator calc(schemeID, &data, &contract, &roomBook, &plans,
//                                     &additions, &additionTypes, topTreeID);
//   if (calc.Calc() == TBerechnungsschemaCalculator::bscOK)
//     calc.Result().SaveToDataset(nullptr);   // one transaction on data
//
// or, for the calculation page, BerechneStandardschema below.
#include "calculation/uCalcDataAccess.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlCurrency.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TBerechnungsEingaben;
class TDataSet;

// Position types (obspPosTyp).
enum TBerechnungsschemaPosTyp {
  bsptTitel1 = 1,
  bsptTitel2 = 2,
  bsptTitel3 = 3,
  bsptTotal1 = 11,
  bsptTotal2 = 12,
  bsptTotal3 = 13,
  bsptAddieren = 20,
  bsptAnzeigen = 29,
  bsptKommentar = 31
};

// Bits of obspFelderBerechnen.
enum {
  bsfbBasis = 1,
  bsfbMenge = 2,
  bsfbFaktor = 4,
  bsfbIntervall = 8,
  bsfbRichtleistung = 16
};

// Bits of obspAuswerten: the result columns that are written.
enum {
  bsawAufwandStdJahr = 1,
  bsawBetragJahr = 2,
  bsawBenutzerdefiniert1 = 4,
  bsawBenutzerdefiniert2 = 8,
  bsawBeschreibung = 16
};

// Display name (AIndex 0, with its indent) or short code (AIndex 1) of a
// position type; unknown types get those of type 1.
QString BerechnungsschemaPosTypName(int APosTyp, int AIndex);

class TBerechnungsschemaCalculatorResultItem
{
public:
  int obspID = 0;
  int obspAuswerten = 0;
  double AufwandStdProJahr = 0; // the quantity
  Currency BetragJahr;
  QString Beschreibung; // parts each preceded by ", "
  int Typ = 0;
  double Benutzerdefiniert1 = 0;
  double Benutzerdefiniert2 = 0;
  bool Visible = true;

  void AddBeschreibung(const QString &AText) { Beschreibung += QStringLiteral(", ") + AText; }
  // The description as stored: without the leading ", ".
  QString BeschreibungText() const;
};

class TBerechnungsschemaCalculatorResultItems
{
public:
  TBerechnungsschemaCalculatorResultItems(TCalcDataAccess *AData, int AArbeitspositionID)
      : FDatamodule(AData), FArbeitspositionID(AArbeitspositionID)
  {
  }

  int Count() const { return int(FItems.size()); }
  TBerechnungsschemaCalculatorResultItem &Items(int AIndex) const { return *FItems[size_t(AIndex)]; }
  // The stored room-book key the rows are written for.
  void SetArbeitspositionID(int AValue) { FArbeitspositionID = AValue; }
  TBerechnungsschemaCalculatorResultItem &Add();
  void Clear() { FItems.clear(); }
  int ArbeitspositionID() const { return FArbeitspositionID; }

  // Set by the calculator once its run found the node; until then
  // SaveToDataset writes nothing.
  bool Calculated() const { return FCalculated; }
  void SetCalculated(bool AValue) { FCalculated = AValue; }

  void LoadFromDataset(TDataSet *ADataset) {}
  // Writes the rows of the node into ADataset (its rows of
  // tArbeitspositionBerechnung in apbID order), reusing existing rows in
  // order and deleting the surplus ones; with nil, into a query of its own.
  // Runs in one transaction of the data access when there is one. False,
  // and nothing written, when the calculation did not run; raises on
  // database errors after rolling back.
  bool SaveToDataset(TDataSet *ADataset);

private:
  void WriteRows(TDataSet &ADataset);

  std::vector<std::unique_ptr<TBerechnungsschemaCalculatorResultItem>> FItems;
  TCalcDataAccess *FDatamodule;
  int FArbeitspositionID;
  bool FCalculated = false;
};

class TBerechnungsschemaCalculatorVariable
{
public:
  explicit TBerechnungsschemaCalculatorVariable(int AID = 0) : FID(AID) {}

  int ID() const { return FID; }
  double Menge() const { return FMenge; }
  Currency Total() const { return FTotal; }
  double tmpMenge() const { return FtmpMenge; }
  Currency tmpTotal() const { return FtmpTotal; }

  void Add(double AMenge, Currency ATotal, bool ATemporary);
  // Commits the temporary pair into the main pair.
  void AddTemp();
  // The main pair only; the temporary pair stays.
  void Clear();
  void Assign(const TBerechnungsschemaCalculatorVariable &AVar);

private:
  Currency FTotal;
  double FMenge = 0;
  int FID;
  Currency FtmpTotal;
  double FtmpMenge = 0;
};

class TBerechnungsschemaCalculatorVariables
{
public:
  // The variable with that id; a new zero one is appended when none exists.
  TBerechnungsschemaCalculatorVariable &Find(int AID);
  int Count() const { return int(FItems.size()); }

private:
  std::vector<std::unique_ptr<TBerechnungsschemaCalculatorVariable>> FItems;
  QHash<int, int> FByID;
};

class TBerechnungsschemaCalculatorIndexItem
{
public:
  int TreeId() const { return FTreeId; }
  int TreeParent() const { return FTreeParent; }
  int Parent() const { return FParent; } // index of the parent item; -1 for none
  // GridRecID values of all room additions of the node and its subtree.
  const QStringList &ZusatzAllChildrenList() const { return FZusatzAllChildren; }
  QString ZusatzAllChildren() const { return FZusatzAllChildren.join(QLatin1Char(',')); }

private:
  friend class TBerechnungsschemaCalculatorIndex;
  int FTreeId = 0;
  int FTreeParent = 0;
  int FParent = -1;
  QStringList FZusatzAllChildren;
};

// Which room additions lie below each room-book node.
class TBerechnungsschemaCalculatorIndex
{
public:
  TBerechnungsschemaCalculatorIndex(TDataSet *ARaumbuch, TDataSet *AZusatzarbeiten)
      : FRaumbuch(ARaumbuch), FZusatz(AZusatzarbeiten)
  {
  }

  // Only when the index is still empty. Two passes: first every node with
  // its own additions, then each node's additions added to all its
  // ancestors, so that a node whose parent comes later in the table still
  // counts for it. The tables' current rows are kept.
  void BuildIndex();
  int Count() const { return int(FItems.size()); }
  const TBerechnungsschemaCalculatorIndexItem &Items(int AIndex) const { return FItems[size_t(AIndex)]; }
  // The first item with that treeId; null when none.
  const TBerechnungsschemaCalculatorIndexItem *FindItem(int ATreeId) const;
  void Clear();

private:
  TDataSet *FRaumbuch;
  TDataSet *FZusatz;
  std::vector<TBerechnungsschemaCalculatorIndexItem> FItems;
  QHash<int, int> FIndex; // treeId -> first item
};

class TBerechnungsschemaCalculator
{
public:
  enum { bscOK = 0, bscKnotenFehlt = -1 };

  // Stores the tables (owned by the caller) and copies the node's room-book
  // row (found by treeID) into ArbeitspositionValues; the room book's
  // current row is kept.
  TBerechnungsschemaCalculator(int ABerechnungsschemaID, TCalcDataAccess *AData, TDataSet *AObjektVertrag,
                               TDataSet *ARaumbuch, TDataSet *AIntervall, TDataSet *ARaumzusatz,
                               TDataSet *ARaumZusatzTyp, int AArbeitspositionID);
  ~TBerechnungsschemaCalculator();
  TBerechnungsschemaCalculator(const TBerechnungsschemaCalculator &) = delete;
  TBerechnungsschemaCalculator &operator=(const TBerechnungsschemaCalculator &) = delete;

  // Evaluates the scheme's positions (queried from the data access) in
  // position order. bscKnotenFehlt, with no result rows, when the node is
  // not in the room book.
  int Calc();
  // The same over positions the caller already holds, in their order.
  int CalcPositionen(TDataSet &APositionen);

  // Every column a run reads, by table (BerechneStandardschema's included);
  // a run reads no other.
  static const TBerechnungsEingaben &Eingaben();

  TBerechnungsschemaCalculatorResultItems &Result() const { return *FResult; }
  TBerechnungsschemaCalculatorVariables &Vars() const { return *FVars; }
  const TStringList &ArbeitspositionValues() const { return *FArbeitspositionValues; }
  bool KnotenGefunden() const { return FKnotenGefunden; }

private:
  void HandlePosition(TDataSet &APos);
  double Menge(TDataSet &APos, TBerechnungsschemaCalculatorResultItem &AItem);
  double Zusatzmenge(TDataSet &APos, int ABasisTyp, int ABasisID);

  std::unique_ptr<TBerechnungsschemaCalculatorResultItems> FResult;
  std::unique_ptr<TBerechnungsschemaCalculatorVariables> FVars;
  TDataSet *FObjektVertrag;
  TDataSet *FRaumbuch;
  TDataSet *FIntervall;
  TDataSet *FRaumZusatz;
  TDataSet *FRaumZusatzTyp;
  int FArbeitspositionID;
  TCalcDataAccess *FDatamodule;
  int FBerechnungsschemaID;
  std::unique_ptr<TStringList> FArbeitspositionValues;
  std::unique_ptr<TBerechnungsschemaCalculatorIndex> FIndex; // during Calc
  bool FKnotenGefunden = false;
  int FStufe = 0; // open subtotal level
};

// What the calculation page runs: finds the contract's standard scheme,
// evaluates it for the room book's top node and writes the rows in one
// transaction.
enum TBerechnungsschemaLauf {
  bslGespeichert,   // rows written
  bslKeinSchema,    // the contract has no standard scheme: nothing to do
  bslKeinKnoten,    // no top node, or it is not in the room book: nothing written
  bslNichtGespeichert, // the top node has no stored key yet: nothing written
};
// The node is found by ATopTreeID; its rows are written for
// AArbeitspositionID, the node's stored key (-1: the tree ID is the stored
// key). A node not yet saved (0) is not evaluated: a new node's tree ID may
// be another contract's key.
TBerechnungsschemaLauf BerechneStandardschema(TCalcDataAccess &AData, int AObjektVertragID, TDataSet &AObjektVertrag,
                                              TDataSet &ARaumbuch, TDataSet *AIntervall, TDataSet *ARaumzusatz,
                                              TDataSet *ARaumZusatzTyp, int ATopTreeID, int AArbeitspositionID = -1);
