#pragma once
// The page "Leistungsverzeichnis" without a window: the service list
// of the open quote as a pivot (one row per activity, one
// column per cleaning group, the deployment plan in each cell) for one
// disposition group, its save into tObjektVertragLV with the groups'
// standard plans derived by TMaxDispo, the disposition-group tabs, the usage
// counters and the activity list of the page "Tätigkeiten".
//
//   TLeistungsverzeichnis LV(Access);
//   LV.SetQuelle({VertragID, &Gruppen, &Plaene, &Vertrag, &Kategorien, &Bodenbelaege, KRAktiv});
//   LV.BuildServiceSpecification(1, false, 400);   // dispo group, Shift, client width
//   ... the grid edits LV.qLV(): fields "R<orgID>" (and "KR<orgID>")
//   LV.SaveServiceSpecification();                  // raises; one transaction
//   LV.UpdateUsageCounters(ukTaetigkeiten);
//
// Why the pivot is filled in one pass: a quote has hundreds of activities
// and dozens of groups, and locating each stored row in the table would
// make the build quadratic; the rows are made whole and then appended.
#include "calculation/uCalcDataAccess.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataMemTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TbfwDataModule;

// Content styles of the pivot's group columns.
enum TLVSpaltenStil { lsNormal, lsBold, lsKontrollreinigung };

// A group column of the pivot: the field it shows and how.
struct TLVSpalte
{
  QString FieldName;
  QString Caption;
  QString Hint; // the alternate caption, shown as tooltip
  int Width = 0;
  int MinWidth = 0;
  int Tag = 0; // orgID, -orgID for the control-cleaning column
  TLVSpaltenStil Style = lsNormal;
};

// What UpdateDispoGroupTabs makes of the contract's group names.
struct TLVDispoTabs
{
  QStringList Tabs;                 // one per named group, in order
  QList<int> TabGroups;             // the dispo group of each tab
  std::array<QString, 3> ButtonCaption;
  std::array<bool, 3> ButtonVisible{};
  int ButtonDown = 1;               // mbDispoGruppe1..3
  bool TabsVisible = false;         // two tabs or more
  TRaumbuchDispoSpalten Raumbuch;   // the room book's plan columns
};

// Answers of the save prompt when the tab changes.
enum TLVTabFrage { ltfJa = 6, ltfNein = 7, ltfAbbrechen = 2 };

class TLeistungsverzeichnis
{
public:
  // The open quote's datasets; all must outlive their use here.
  struct TQuelle
  {
    int ObjektVertragID = 0;
    TDataSet *Gruppen = nullptr;      // tObjektVertragReinigungsgruppe
    TDataSet *Plaene = nullptr;       // tObjektDispositionsplan
    TDataSet *Vertrag = nullptr;      // tObjektVertrag
    TDataSet *Kategorien = nullptr;   // tObjektVertragLVKategorie (counters)
    TDataSet *Bodenbelaege = nullptr; // tObjektVertragBodenbelag (counters)
    bool Kontrollreinigung = false;   // option "kontrollreinigung-aktiv"
  };

  explicit TLeistungsverzeichnis(TCalcDataAccess &AData);
  ~TLeistungsverzeichnis();

  void SetQuelle(const TQuelle &AQuelle) { FQuelle = AQuelle; }
  const TQuelle &Quelle() const { return FQuelle; }

  // --- the pivot
  TMemTable &qLV() { return FqLV; }
  // The group columns, in order (fixed columns have tag 0 and are the
  // window's own).
  const std::vector<TLVSpalte> &Spalten() const { return FSpalten; }
  // The template column's items: plan id and its Code.
  const QList<QPair<int, QString>> &PlanCodes() const { return FPlanCodes; }
  // Off when no group is shown.
  bool AutoWidth() const { return FAutoWidth; }
  // The shown groups' keys as comma text; "-1" for none.
  QString KeyList() const { return FKeyList; }
  int FirstGroupField() const { return FFirstGroupField; }
  int DispoGruppe() const { return FDispoGruppe; }
  static QString EmptyText();

  // Rebuilds qLV and the group columns for ADispoGruppe (1..3). AShift
  // shows every group, else only used ones (all when none is used).
  // AClientWidth: the view's width for the column-width rule.
  void BuildServiceSpecification(int ADispoGruppe, bool AShift, int AClientWidth);
  // Writes the pivot of the current dispo group in one transaction;
  // raises on failure (the file is then as before, qLV unchanged).
  void SaveServiceSpecification();
  // After a failed save: the group rows as the file holds them again.
  void RollbackSave();

  // Progress of the build and the save: the maximum once known (the rows
  // to be read or written), then one step per row.
  std::function<void(int)> OnProgressMax;
  std::function<void()> OnProgressStep;

  // --- tabs
  static TLVDispoTabs UpdateDispoGroupTabs(const TDataSet &AVertrag, int AButtonDown);
  // The tab change (tcLVChanging): true when it may happen. AModified:
  // unsaved pivot edits; AAsk shows the save prompt; ASave saves (false
  // when that failed, which refuses the change).
  static bool TabChanging(bool AModified, const std::function<int()> &AAsk, const std::function<bool()> &ASave);

  // --- usage counters (kinds of TOfferteUsageKind); changed values only,
  // in one transaction (nested in a caller's); raises on failure.
  void UpdateUsageCounters(TOfferteUsageKinds AKinds);

  // --- page "Tätigkeiten"
  // The activities of the category dataset's current row; null when the
  // grid is to be disabled (no open category dataset, no rows, or inserting).
  TDataSet *LoadActivities(TDataSet *AKategorien);
  TDataSet *Taetigkeiten() const { return FTaetigkeit.get(); }
  // The column "Leistung" of the activity grid on its current row.
  static QString LeistungText(const TDataSet &ATaetigkeit);
  static QString LeistungEditText(const TDataSet &ATaetigkeit);
  static QString LeistungHint(const TDataSet &ATaetigkeit);
  // The same of record ARecord, read without moving the dataset (painting
  // and hints must not change the current row or post its edit).
  static QString LeistungText(const TDataSet &ATaetigkeit, TBookmark ARecord);
  static QString LeistungHint(const TDataSet &ATaetigkeit, TBookmark ARecord);
  // Writes kind and parameters (edit state, not posted); false with
  // nothing changed for a refused text ("Falsche Eingabe").
  static bool SetLeistungText(TDataSet &ATaetigkeit, const QString &AText);
  // The dialog "Leistung" of the column's cell button: what it starts with
  // (a guideline, or count and time of one execution as "hh:mm:ss") and
  // the text its choice makes for SetLeistungText.
  struct TLeistungDialogWerte
  {
    bool Richtleistung = true;
    double Wert = 0;
    int Anzahl = 1;
    QString Zeit = QStringLiteral("00:00:00");
  };
  static TLeistungDialogWerte LeistungFuerDialog(const TDataSet &ATaetigkeit);
  static QString LeistungAusDialog(const TLeistungDialogWerte &AWerte);
  // "Verwenden auf": the names of the set bits (bit 1 the first item).
  static QString VerwendenAufText(int AValue, const QStringList &AItems);

private:
  void CountUsage(TOfferteUsageKinds AKinds);

  TCalcDataAccess &FData;
  TQuelle FQuelle;
  TMemTable FqLV;
  std::vector<TLVSpalte> FSpalten;
  QList<QPair<int, QString>> FPlanCodes;
  bool FAutoWidth = true;
  QString FKeyList = QStringLiteral("-1");
  int FFirstGroupField = -1;
  int FDispoGruppe = 1;
  std::unique_ptr<TDataSet> FTaetigkeit;
};

// The calculators' data access on the data module the session's quote is
// open in; raises while no database is open.
class TOfferteCalcDataAccess : public TCalcDataAccess
{
public:
  explicit TOfferteCalcDataAccess(TOfferteSession &ASession) : FSession(ASession) {}
  std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams) override;
  bool TransBegin() override;
  bool TransCommit() override;
  bool TransRollback() override;

private:
  TbfwDataModule &Data() const;
  TOfferteSession &FSession;
};

// Binds a TLeistungsverzeichnis to the quote session: dsLV shows its qLV
// (filled with tag 1, so no modification is recorded), the service-list
// save part, the recount and the discard hooks, and the tabs with the room
// book's plan columns. The session and the object must outlive the binding.
class TLeistungsverzeichnisBinding
{
public:
  TLeistungsverzeichnisBinding(TOfferteSession &ASession, TLeistungsverzeichnis &ALV);
  ~TLeistungsverzeichnisBinding();

  // The quote's datasets into the pivot's source (after a load).
  void Refresh();
  // Rebuilds for the current tab (page shown, tab change, discard).
  void Build(bool AShift = false);
  // The tab change to ADispoGruppe: asks through AAsk while the pivot has
  // unsaved edits (Yes saves through the session, No drops them, Cancel
  // refuses); true when changed.
  bool ChangeTab(int ADispoGruppe, const std::function<int()> &AAsk, bool AShift = false);
  int DispoGruppe() const { return FDispoGruppe; }
  int ClientWidth = 400;
  TLVDispoTabs Tabs() const;
  // The window's rebuild of the columns after each build.
  std::function<void()> OnBuilt;
  // The contract's group names may have changed: tabs, buttons and the
  // room book's plan columns (through the session's hook) follow.
  std::function<void()> OnTabsChanged;
  void TabsChanged();

private:
  TOfferteSession &FSession;
  TLeistungsverzeichnis &FLV;
  int FDispoGruppe = 1;
};
