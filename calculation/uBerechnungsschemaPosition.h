#pragma once
// What the dialogs and the options page of calculation-scheme positions
// know without a window: the basis lists by basis type with their defaults,
// the bits of the calculation and evaluation check boxes, the order of the
// position types, new position numbers, and the lists' SQL.
//
//   const TBasisListe L = BerechnungsschemaBasisListe(Typ);
//   coBasis2->setEnabled(L.Basis2Enabled); ... L.Basis2, L.ZusatzTypen
//   if (editing) { BasisID := L.BasisID; BasisParam := L.BasisParam; }
#include <QList>
#include <QString>
#include <QVariant>

class TDataSet;

// Bit of obspFelderBerechnen beside those of the calculator: the unit price.
enum { bsfbEinzelpreis = 32 };

// Basis types (obspBasisTyp).
enum TBerechnungsschemaBasisTyp {
  bsbtAufwand = 1,
  bsbtFlaeche = 2,
  bsbtRaumeigenschaftart = 3,
  bsbtRaumeigenschaft = 4,
  bsbtVariable = 10
};

struct TBasisItem
{
  QVariant Value; // Null for the empty item
  QString Text;
  bool operator==(const TBasisItem &AOther) const = default;
};

struct TBasisListe
{
  QList<TBasisItem> Basis2;
  bool Basis2Enabled = false;
  // After the items of Basis2: one item per addition type of the contract
  // (BerechnungsschemaZusatzTypSQL).
  bool ZusatzTypen = false;
  QList<TBasisItem> Basis3;
  bool Basis3Enabled = false;
  // Written only while the row is being edited or inserted.
  QVariant BasisID;
  QVariant BasisParam;
};

// The items of coBasis1, in the order offered.
QList<TBasisItem> BerechnungsschemaBasisTypen();
TBasisListe BerechnungsschemaBasisListe(int ABasisTyp);
// The contract's addition types for basis type 4, and its deployment plans
// for the interval lists; one parameter each: the contract id.
QString BerechnungsschemaZusatzTypSQL();
QString BerechnungsschemaIntervallSQL();

// Position types as the position dialog offers them, and as the page's
// column "Typ" lists them.
QList<int> BerechnungsschemaDialogTypen();
QList<int> BerechnungsschemaSpaltenTypen();

// A value of check boxes: bit 2^i is set when AChecked[i] is.
int BerechnungsschemaBits(const QList<bool> &AChecked);
// The reverse, for ACount boxes.
QList<bool> BerechnungsschemaChecked(int ABits, int ACount);

// The editor "Berechnung bearbeiten" has something to show: any of the bits
// quantity, factor, interval, guideline.
bool BerechnungsschemaEditorCanShow(int AFelderBerechnen);
// The same for the current row of ADataset (false without one).
bool BerechnungsschemaEditorCanShow(const TDataSet *ADataset);

// The number of a new position: the largest of APositions plus 10.
int BerechnungsschemaNeuePosition(const QList<int> &APositions);
// obspAuswerten of a new position: effort, total, description.
constexpr int kBerechnungsschemaAuswertenNeu = 19;

// The contract options that switch the pages' features on.
inline constexpr char kBerechnungsschemaAktivOption[] = "berechnungsschema-aktiv";
inline constexpr char kVariablenAktivOption[] = "variablen-aktiv";
