#pragma once
// The rules of the cleaning-group dialog (TDlgReinigungsgruppe), without a
// window: what the form shows for the contract, the service list of the
// group as an in-memory table (dispo group 1, quality standard 0), its save
// into tObjektVertragLV with the standard plan derived by TMaxDispo, the
// guideline calculation ("Berechnen", "Übernehmen"), the dialog's Save and
// the correction list.
//
//   TReinigungsgruppePresenter P(Data, Gruppe, Vertrag, Plaene, {RLBerechnen, KRAktiv});
//   auto Anzeige = P.UpdateCaptions();     // captions and visibility
//   P.Load();                              // qLV, corrections, standard plan
//   ... the grid edits P.qLV(); P.SetLVGeaendert(true) on each post
//   if (!P.Save()) show P.LastError() with P.LastErrorDetails()
//
// Every write runs in one transaction (nested in a caller's). When it
// fails, the file is as before, the group row holds the user's values
// again as an unposted edit, qLV is kept and LVGeaendert() stays, so the
// next save writes everything once.
#include "calculation/uCalcDataAccess.h"
#include "calculation/uRichtleistungskorrektur.h"
#include "platform/data/dataMemTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class TDataSet;

struct TReinigungsgruppeOptionen
{
  // Contract options "richtleistungenberechnen-aktiv" and "kontrollreinigung-aktiv".
  bool RichtleistungenBerechnen = false;
  bool Kontrollreinigung = false;
};

// An item of a value list: text and value (Null for the empty item).
struct TReinigungsgruppeItem
{
  QString Text;
  QVariant Value;
  bool operator==(const TReinigungsgruppeItem &) const = default;
};

// What the form shows of the contract.
struct TReinigungsgruppeAnzeige
{
  // "Standard benutzen (12.5%)".
  QString KRStandardCaption;
  // "Berechnete Richtleistungen", its separator and "Berechnung".
  bool BerechneteRichtleistungenVisible = false;
  // "Kontrollreinigung", the column "davon Kontrollreinigung", "Standard benutzen".
  bool KontrollreinigungVisible = false;
  // Floor types A..E: caption and visibility (the calculated rows follow).
  std::array<QString, 5> BelagCaption;
  std::array<bool, 5> BelagVisible{};
  // Dispo groups 1..3: caption; factor 1 is always shown.
  std::array<QString, 3> DispoCaption;
  std::array<bool, 3> DispoFaktorVisible{};
  bool DispoFaktorGruppeVisible = false;
};

// One row of the correction list.
struct TKorrekturZeile
{
  QString Caption;
  QString Faktor;
  QStringList Werte; // one per floor-type column
  int Data = -1;     // the rule's index; -1 for "Normal"
  bool Grau = false; // "Normal"
};

struct TKorrekturListe
{
  QStringList Spalten;
  QList<TKorrekturZeile> Zeilen;
};

class TReinigungsgruppePresenter
{
public:
  // AGruppe stands on the group's row; AVertrag on the contract; APlaene
  // holds the contract's deployment plans. All must outlive the presenter.
  TReinigungsgruppePresenter(TCalcDataAccess &AData, TDataSet &AGruppe, TDataSet &AVertrag, TDataSet &APlaene,
                             TReinigungsgruppeOptionen AOptionen);
  ~TReinigungsgruppePresenter();

  // --- what the form is made with
  static QList<TReinigungsgruppeItem> Flaechentypen();
  static QList<TReinigungsgruppeItem> Berechnungsmodi();
  // "(Automatisch)" without a value, then every plan by Bezeichnung.
  QList<TReinigungsgruppeItem> StandardDispoItems() const;
  // The contract's distinct categories.
  QStringList Kategorien() const;
  TReinigungsgruppeAnzeige UpdateCaptions() const;
  const TReinigungsgruppeOptionen &Optionen() const { return FOptionen; }

  // --- loading
  // "Reinigungsgruppe - Nr, Bezeichnung".
  QString Caption() const;
  // LoadLV, the corrections and the standard plan's choice.
  void Load();
  // The grid's table from the activities and the stored rows.
  void LoadLV();
  TMemTable &qLV() { return FqLV; }
  // "Leistung übersteuern": checked once an own performance was loaded; it
  // stays checked.
  bool LeistungUebersteuern() const { return FLeistungUebersteuern; }
  void SetLeistungUebersteuern() { FLeistungUebersteuern = true; }
  // "Ressource übersteuern".
  bool RessourceUebersteuern() const { return FRessourceUebersteuern; }
  void SetRessourceUebersteuern(bool AValue) { FRessourceUebersteuern = AValue; }
  // "Standard benutzen": the contract's control-cleaning factor applies
  // (orgFaktorKR Null). Checking it by hand clears orgFaktorKR.
  bool KRStandard() const { return FKRStandard; }
  void SetKRStandard(bool AChecked);
  // The chosen standard plan; Null for "(Automatisch)".
  QVariant StandardDispo() const { return FStandardDispo; }
  void SetStandardDispo(const QVariant &APlan) { FStandardDispo = APlan; }

  // --- the grid
  bool LVGeaendert() const { return FLVGeaendert; }
  // Every post of qLV sets it; LoadLV and a saved service list clear it.
  void SetLVGeaendert(bool AValue);
  std::function<void(bool AGeaendert)> OnLVGeaendert;
  // The column "Leistung" on a record of qLV (-1: the current row); reading
  // never moves the cursor, so a grid may paint while a row is edited.
  QString LeistungText(TBookmark ARecord = -1) const;
  // True when the row shows the activity's default (style styParent).
  bool LeistungIstVorgabe(TBookmark ARecord = -1) const;
  QString LeistungEditText(TBookmark ARecord = -1) const;
  QString LeistungHint(TBookmark ARecord = -1) const;
  // Writes the row's own values (posting the row); False when the text is
  // refused, and nothing changed.
  bool SetLeistungText(const QString &AText);
  static QString FalscheEingabe();

  // --- writes; False with LastError()/LastErrorDetails() on failure
  // The grid into tObjektVertragLV and the group's standard plan.
  bool SaveLV();
  // "Berechnen" (ATransfer False) and "Übernehmen" (True). AConfirm asks
  // whether to save a changed grid while Cancel is enabled; a No stops.
  bool Berechnen(bool ATransfer, const std::function<bool()> &AConfirm);
  // The dialog's OK.
  bool Save();
  bool CancelEnabled() const { return FCancelEnabled; }
  // "OK", or "Schliessen" after a calculation wrote data.
  QString OKCaption() const { return FOKCaption; }
  QString LastError() const { return FLastError; }
  QString LastErrorDetails() const { return FLastErrorDetails; }

  // --- corrections
  TRichtleistungskorrektur &Korrektur() { return FKorrektur; }
  // AAktiv: "Korrekturen aktivieren" is checked.
  // Sorts the rules by area first; a row's Data is the rule's index.
  TKorrekturListe UpdateKorrekturListe(bool AAktiv);

private:
  int orgID() const;
  QVariant Wert(TBookmark ARecord, const QString &AField) const;
  void OpenLV();
  void SaveLVRows();
  void BerechnenRun(bool ATransfer);
  bool RunWrite(const std::function<void()> &AWork);

  TCalcDataAccess &FData;
  TDataSet &FGruppe;
  TDataSet &FVertrag;
  TDataSet &FPlaene;
  TReinigungsgruppeOptionen FOptionen;
  TMemTable FqLV;
  std::unique_ptr<TDataSet> FLV;
  TRichtleistungskorrektur FKorrektur;
  bool FLVGeaendert = false;
  bool FLoading = false;
  bool FLeistungUebersteuern = false;
  bool FRessourceUebersteuern = false;
  bool FKRStandard = true;
  QVariant FStandardDispo;
  bool FCancelEnabled = true;
  QString FOKCaption = QStringLiteral("OK");
  QString FLastError, FLastErrorDetails;
};
