#pragma once
// Guideline performances (m2/h per floor type) of cleaning groups derived
// from their service lists, the conversion between m2/h and the minutes a
// cleaning takes in a sample room of 20 m2, and the performance texts that
// the service-list grids show and accept.
//
//   TRichtleistungBerechnen calc(&data, &groups, &plans);
//   calc.SetKontrollreinigungAktiv(option "kontrollreinigung-aktiv" == "1");
//   calc.SetKontrollreinigungsfaktor100(contract "FaktorKR");   // a group's orgFaktorKR wins
//   calc.Calc({groupID}, transfer);   // {} = every group
#include "calculation/uCalcDataAccess.h"
#include "calculation/uDispositionsplan.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;

class TRichtleistungsrechner
{
public:
  // The sample room's area in m2.
  static constexpr double Musterraumflaeche = 20;

  // m2/h from the minutes of ACount executions in the sample room: a count
  // of -1 means 1, a count of 0 gives 0. A time of 0 gives 0 as well, since
  // a cleaning that takes no time has no meaningful rate.
  static double Musteraufwand2Richtleistung(double AMusteraufwandMinuten, int AAnzahl);
  // Sample-room minutes of a guideline; 0 gives 0.
  static double Richtleistung2Musteraufwand(double ARichtleistung);
};

// One row of a service list.
class TRichtleistungCalcItem
{
public:
  explicit TRichtleistungCalcItem(double AKontrollreinigungFaktor100 = 100)
      : FKontrollreinigungFaktor100(AKontrollreinigungFaktor100)
  {
  }

  double MusterraumAufwandMinuten() const { return FMusterraumAufwandMinuten; }
  void SetMusterraumAufwandMinuten(double AValue);
  double Richtleistung() const { return FRichtleistung; }
  void SetRichtleistung(double AValue);
  int AnzahlAusfuehrungenProJahr() const { return FAnzahlAusfuehrungenProJahr; }
  void SetAnzahlAusfuehrungenProJahr(int AValue) { FAnzahlAusfuehrungenProJahr = AValue; }
  int AnzahlAusfuehrungenProJahrKontrollreinigung() const { return FAnzahlAusfuehrungenProJahrKontrollreinigung; }
  void SetAnzahlAusfuehrungenProJahrKontrollreinigung(int AValue) { FAnzahlAusfuehrungenProJahrKontrollreinigung = AValue; }
  // Floor types 1 to 5 as bits 1, 2, 4, 8, 16.
  int Bodenbelagstypen() const { return FBodenbelagstypen; }
  void SetBodenbelagstypen(int AValue) { FBodenbelagstypen = AValue; }
  double KontrollreinigungFaktor100() const { return FKontrollreinigungFaktor100; }
  void SetKontrollreinigungFaktor100(double AValue) { FKontrollreinigungFaktor100 = AValue; }

  // Sample-room minutes per year: control cleanings (at most as many as
  // executions) count with the factor.
  double GetJahresminutenImMusterraum() const;

private:
  double FMusterraumAufwandMinuten = 0;
  int FAnzahlAusfuehrungenProJahr = 0;
  double FRichtleistung = 0;
  int FBodenbelagstypen = 0;
  double FKontrollreinigungFaktor100;
  int FAnzahlAusfuehrungenProJahrKontrollreinigung = 0;
};

class TRichtleistungCalcItems
{
public:
  int Count() const { return int(FItems.size()); }
  TRichtleistungCalcItem &Items(int AIndex) const { return *FItems[size_t(AIndex)]; }
  // A new item with the collection's control-cleaning factor.
  TRichtleistungCalcItem &Add();

  double KontrollreinigungFaktor100() const { return FKontrollreinigungFaktor100; }
  void SetKontrollreinigungFaktor100(double AValue) { FKontrollreinigungFaktor100 = AValue; }

  // The guideline of each floor type from the items: their sample-room
  // minutes per year over the most frequent item's executions.
  void CalcRichtleistungen();
  double RLA() const { return FRLA; }
  double RLB() const { return FRLB; }
  double RLC() const { return FRLC; }
  double RLD() const { return FRLD; }
  double RLE() const { return FRLE; }
  // Floor type 1 to 5.
  double Richtleistung(int ABelagstyp) const;

private:
  std::vector<std::unique_ptr<TRichtleistungCalcItem>> FItems;
  double FRLA = 0, FRLB = 0, FRLC = 0, FRLD = 0, FRLE = 0;
  double FKontrollreinigungFaktor100 = 100;
};

// The worker for one cleaning group: the group dataset stands on its row.
class TRichtleistungBerechnenReinigungsgruppe
{
public:
  TRichtleistungBerechnenReinigungsgruppe(TCalcDataAccess *AData, TDataSet *AReinigungsgruppe, TDataSet *ADispo)
      : FData(AData), FDispo(ADispo), FReinigungsgruppe(AReinigungsgruppe),
        FPlaene(ADispo, QStringLiteral("Eigenreinigung;") + TDispositionsplan::AnzahlProJahrFelder())
  {
  }

  double Kontrollreinigungsfaktor100() const { return FKontrollreinigungsfaktor100; }
  void SetKontrollreinigungsfaktor100(double AValue) { FKontrollreinigungsfaktor100 = AValue; }
  bool KontrollreinigungAktiv() const { return FKontrollreinigungAktiv; }
  void SetKontrollreinigungAktiv(bool AValue) { FKontrollreinigungAktiv = AValue; }

  // Queries the group's service list of dispo group 1 and calculates.
  void Run(bool ATransfer);
  // The same over service-list rows the caller holds (tObjektVertragLV
  // joined with its activity, as the query returns them).
  void RunOn(TDataSet &ALV, bool ATransfer);

  // Executions per year of a plan; 0 when it is missing or the client
  // cleans by itself.
  int AnzahlProJahr(const QVariant &APlanID) const;

private:
  TCalcDataAccess *FData;
  TDataSet *FDispo;
  TDataSet *FReinigungsgruppe;
  // Every row of the group names one of a few plans, which do not change
  // while it is calculated: each is looked up once.
  mutable TDispositionsplanWerte FPlaene;
  double FKontrollreinigungsfaktor100 = 100;
  bool FKontrollreinigungAktiv = false;
};

// Guideline modes of a group (orgRichtleistungsberechnung); Null is
// "calculate only".
enum { rlbBerechnenUndUebertragen = 1, rlbManuell = 2 };

class TRichtleistungBerechnen
{
public:
  TRichtleistungBerechnen(TCalcDataAccess *AData, TDataSet *ADatasetReinigungsgruppen, TDataSet *ADispo)
      : FData(AData), FReinigungsgruppen(ADatasetReinigungsgruppen), FDispo(ADispo)
  {
  }

  double Kontrollreinigungsfaktor100() const { return FKontrollreinigungsfaktor100; }
  void SetKontrollreinigungsfaktor100(double AValue) { FKontrollreinigungsfaktor100 = AValue; }
  bool KontrollreinigungAktiv() const { return FKontrollreinigungAktiv; }
  void SetKontrollreinigungAktiv(bool AValue) { FKontrollreinigungAktiv = AValue; }

  // Called before each group's run with its number (from 1), the count of
  // groups and the text "orgNr: orgBezeichnung" (for a progress window).
  std::function<void(int ANummer, int AAnzahl, const QString &AText)> OnGruppe;

  // Calculates the groups of AIDs (orgID; groups not found are skipped), or
  // every group when AIDs is empty. ATransfer also transfers into the
  // guidelines of groups that only calculate; groups entered by hand keep
  // theirs.
  void Calc(const QList<int> &AIDs, bool ATransfer);

private:
  void RunGruppe(int ANummer, int AAnzahl, bool ATransfer);

  TCalcDataAccess *FData;
  TDataSet *FReinigungsgruppen;
  TDataSet *FDispo;
  double FKontrollreinigungsfaktor100 = 100;
  bool FKontrollreinigungAktiv = false;
};

// --- Performance texts of the service list --------------------------------
// Kinds: 1 guideline (value in m2/h), 2 sample-room time (minutes per
// execution), 3 repeated sample-room time (value = count x minutes).
enum { ltRichtleistung = 1, ltMusteraufwand = 2, ltMusteraufwandMehrfach = 3 };

// Reads a typed text: "12.5" (kind 1), "1:30" or "0:01:30" (kind 2),
// "2 * 0:01:30" (kind 3). Null parts stay invalid variants. Always True.
bool ParseLeistungText(const QString &AText, QVariant &AKind, QVariant &AValue, QVariant &ACount);
// ParseLeistungText for an editor: True with the parsed parts, or with all
// three Null for an empty text (the row's own values are cleared); False for
// a non-empty text whose value is missing or not above 0, which the editor
// refuses with "Falsche Eingabe".
bool LeistungTextGueltig(const QString &AText, QVariant &AKind, QVariant &AValue, QVariant &ACount);
// Display form ("12.50 m²/h", "00:01:30 / 20m²", "2 * 00:01:30 / 20m²") or
// edit form (without the units); empty for a Null kind.
QString FormatLeistungText(const QVariant &AKind, const QVariant &AValue, const QVariant &ACount, bool AEdit);
// Two lines: guideline and sample-room time, a third with the executions
// of kind 3; empty for a Null kind.
QString FormatLeistungHint(const QVariant &AKind, const QVariant &AValue, const QVariant &ACount);
