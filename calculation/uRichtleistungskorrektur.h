#pragma once
// Area-dependent corrections of a cleaning group's guideline performance:
// up to two smaller-than and two greater-or-equal rules, kept in the eight
// orgRLK* columns of tObjektVertragReinigungsgruppe and switched on by orgRLK.
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TDataSet;
class TRichtleistungskorrektur;

enum TRichtleistungskorrekturRegel { rkrGroesserAls, rkrKleinerAls };

class TRichtleistungskorrekturEintrag
{
public:
  explicit TRichtleistungskorrekturEintrag(TRichtleistungskorrektur *AOwner) : FOwner(AOwner) {}

  TRichtleistungskorrekturRegel Regel() const { return FRegel; }
  void SetRegel(TRichtleistungskorrekturRegel AValue) { FRegel = AValue; }
  double Faktor100() const { return FFaktor100; }
  void SetFaktor100(double AValue) { FFaktor100 = AValue; }
  double Flaeche() const { return FFlaeche; }
  void SetFlaeche(double AValue) { FFlaeche = AValue; }
  // True for a rule added and not yet confirmed in the dialog.
  bool New() const { return FNew; }
  void SetNew(bool AValue) { FNew = AValue; }
  TRichtleistungskorrektur *Owner() const { return FOwner; }

private:
  TRichtleistungskorrekturRegel FRegel = rkrGroesserAls;
  double FFaktor100 = 100.0;
  double FFlaeche = 0.0;
  bool FNew = true;
  TRichtleistungskorrektur *FOwner;
};

class TRichtleistungskorrektur
{
public:
  TRichtleistungskorrektur() = default;

  int Count() const { return int(FItems.size()); }
  TRichtleistungskorrekturEintrag &Items(int AIndex) const { return *FItems[size_t(AIndex)]; }
  // A new rule: factor 100, not yet confirmed.
  TRichtleistungskorrekturEintrag &Add();
  void Delete(int AIndex);
  void Clear() { FItems.clear(); }

  // Orders the rules by area, ascending; rules with equal areas keep their order.
  void Sort();
  // The number of rules of ARegel, AExpectThisItem not counted.
  int CountRegel(TRichtleistungskorrekturRegel ARegel, const TRichtleistungskorrekturEintrag *AExpectThisItem = nullptr) const;

  // Adds a rule for each threshold pair whose area and factor are both set:
  // U1, U2 as greater-or-equal, then D1, D2 as smaller-than.
  void LoadFromRecord(const TDataSet &ADataset);
  // Edits the current row (and does not post it): all eight columns Null,
  // then, with corrections on, each kind's rules by ascending area into its
  // slots (D2 the smaller and D1 the larger smaller-than rule, U1 the smaller
  // and U2 the larger greater-or-equal rule). Corrections on without rules
  // switch orgRLK off.
  void SaveToRecord(TDataSet &ADataset);

  // One threshold pair as stored; Null parts are kept as such.
  struct TSchwelle
  {
    QVariant Flaeche;
    QVariant Faktor;
  };
  // The stored thresholds of one group in the order the calculation tests
  // them: D2, D1, U2, U1.
  struct TSchwellen
  {
    TSchwelle D2, D1, U2, U1;
  };
  static TSchwellen ReadSchwellen(const TDataSet &ADataset);
  // The correction factor in percent for a room of AFlaeche m2: the first
  // threshold that matches (D2 > area, D1 > area, U2 <= area, U1 <= area)
  // gives its factor; 0 when none matches. A pair with a Null area or factor
  // is skipped, so that a lone rule still applies.
  static double FaktorFuerFlaeche(const TSchwellen &ASchwellen, double AFlaeche);

private:
  std::vector<std::unique_ptr<TRichtleistungskorrekturEintrag>> FItems;
};

// The kinds the rule dialog offers for AItem, the other rules counted:
// greater-or-equal while there are fewer than two, then smaller-than
// likewise. Empty when the other rules fill all four places.
QList<TRichtleistungskorrekturRegel> RichtleistungskorrekturAngebot(const TRichtleistungskorrektur &ARegeln,
                                                                    const TRichtleistungskorrekturEintrag *AItem);

// The rule dialog's summary: the rule in words (area "#,0.0", factor
// "0.00 %"), then the example guideline (0 stands for 100) and what the
// rule makes of it, lines ended by CR LF.
QString RichtleistungskorrekturZusammenfassung(TRichtleistungskorrekturRegel ARegel, double AFlaeche,
                                               double AFaktor100, double ABeispielRichtleistung);
