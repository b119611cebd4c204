#pragma once
// The standard deployment plan of cleaning groups: the plan carried out most
// often among a group's service-list rows. Every saved service-list row is
// shown to a TMaxDispo; afterwards it writes the winner into each group row
// whose plan was not chosen by hand.
//
//   TMaxDispo maxDispo(&plans);
//   for each saved tObjektVertragLV row: maxDispo.CheckLeistungsverzeichnisRecord(lv);
//   maxDispo.SaveReinigungsgruppen(groups, mdsoQualitaetsstandard1);
#include "calculation/uDispositionsplan.h"

#include <QHash>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class TDataSet;

enum TMaxDispoSaveOption {
  mdsoQualitaetsstandard1 = 1,
  mdsoQualitaetsstandard2 = 2,
  mdsoQualitaetsstandard3 = 4
};
using TMaxDispoSaveOptions = int;

// One cleaning group met.
class TMaxDispoRecord
{
public:
  explicit TMaxDispoRecord(int AorgID);

  int orgID() const { return ForgID; }
  bool HasValues() const { return FHasValues; }
  void SetHasValues(bool AValue) { FHasValues = AValue; }
  // Quality standard 1..3, dispo group 1..3; AMaximum False: the best plan's
  // id, True: its executions per year. -1 when none.
  int Values(int AQualitaetsstandard, int ADispoGruppe, bool AMaximum) const;
  void SetValues(int AQualitaetsstandard, int ADispoGruppe, bool AMaximum, int AValue);

private:
  int ForgID;
  bool FHasValues = false;
  std::array<int, 3 * 3 * 2> FValues;
};

class TMaxDispo
{
public:
  // ADispoDataset: the contract's plans; it must stay open while this lives.
  explicit TMaxDispo(TDataSet *ADispoDataset)
      : FDispo(ADispoDataset), FPlaene(ADispoDataset, TDispositionsplan::AnzahlProJahrFelder())
  {
  }

  int Count() const { return int(FItems.size()); }
  TMaxDispoRecord &Items(int AIndex) const { return *FItems[size_t(AIndex)]; }
  // The record of a group; a new one when there is none.
  TMaxDispoRecord &Find(int AorgID);

  // Takes the current row of a tObjektVertragLV dataset after it was posted.
  // Rows without a known plan, or with a quality standard or dispo group
  // outside 1..3, change nothing.
  void CheckLeistungsverzeichnisRecord(const TDataSet &ALV);
  // The same for a row given by its values (quality standard as stored,
  // 0-based), for callers that post the rows in another order than they
  // show them.
  void CheckLeistungsverzeichnis(int AorgID, int APlan, int AQualitaetsstandard, int ADispoGruppe);
  // Writes the current group row: nothing (not even edit mode) when the
  // group had no rows; otherwise the row is posted, with the plan of
  // quality standard 1 and dispo group 1 as its standard plan when
  // mdsoQualitaetsstandard1 is given and the plan was not set by hand.
  void SaveReinigungsgruppe(TDataSet &AReinigungsgruppen, TMaxDispoSaveOptions AOptions);
  // The same for every row from the first.
  void SaveReinigungsgruppen(TDataSet &AReinigungsgruppen, TMaxDispoSaveOptions AOptions);

private:
  // Executions per year of a plan of FDispo; none when it is not there.
  std::optional<int> AnzahlProJahr(int APlan);

  TDataSet *FDispo;
  TDispositionsplanWerte FPlaene;
  std::vector<std::unique_ptr<TMaxDispoRecord>> FItems;
  QHash<int, int> FByID;
};
