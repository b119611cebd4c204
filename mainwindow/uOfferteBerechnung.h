#pragma once
// "Berechnen" and what follows the calculation and the quote's settings, on
// the open quote's session and without a widget: the room-book calculation,
// the standard scheme and its result rows, the guideline recalculation of
// every cleaning group, and the display rules of the flat-rate fields,
// floor-type letters, operating weeks, detail tabs, result grid and
// variables. The window follows the signals and fills the hooks.
//
//   TOfferteBerechnung B(Session);
//   B.mbBerechnenClick();                  // what the page shown calculates
//   B.CalculateRoomBook(true);
//   B.CalculateScheme(false);              // rows into tArbeitspositionBerechnung, result reloaded
//   B.BerechnungTotal();                   // the result rows of this contract
#include "platform/rtl/rtlCurrency.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class TDataSet;
class TOfferteSession;
#include "framework/ubfwMessages.h"

// --- display rules (pure)

// The content style of a cell of the scheme result grid: "stbEingabe",
// "stbDisabled", "stbU1".."stbU3", "stbT1".."stbT3" or empty (the default).
// AColumn is the field name of the column.
QString BerechnungResultStyle(const QString &AColumn, const QString &ABeschreibung, const QVariant &ATyp);

// A corrected guideline's style: "styGray" for a group entered by hand
// (mode 2), else "stNeuBerechnenNoetig" when it differs from the plain one
// at two decimals (two Nulls are equal), else "stNotDirty".
QString CorrectedGuidelineStyle(const QVariant &AMode, const QVariant &ACorrected, const QVariant &APlain);

// The flat-rate layout items of a calculation method.
struct TFlatRateLayout
{
  bool BetragVisible = false;
  bool BetragEnabled = false;
  bool AufwandVisible = false;
  bool AufwandEnabled = false;
  bool operator==(const TFlatRateLayout &) const = default;
};
TFlatRateLayout FlatRateLayout(int AMethode);

// Recomputes the flat amount and hours of a method: 0 both Null; 1 the
// hours from the amount (0 at rate 0); 2 the amount from the hours, as
// Currency (banker's rounding). Null numbers read 0.
void RecomputeFlatRate(int AMethode, const QVariant &AStundensatz, QVariant &APauschalBetrag,
                       QVariant &APauschalAufwandStd);

// The guideline columns and type items by the floor-type letters
// Belagstyp1..5 (trimmed; empty hides "RL A".."RL E").
struct TFloorTypeLetters
{
  std::array<bool, 5> Visible{};
  std::array<QString, 5> Caption;
  QList<QPair<int, QString>> TypeItems;      // floor-covering type column: value, description
  QList<QPair<QString, QString>> CheckItems; // "Verwenden auf": description, short description
  bool operator==(const TFloorTypeLetters &) const = default;
};
TFloorTypeLetters FloorTypeLetters(const QStringList &ABelagstypen);

// The room book's operating-weeks column.
struct TOperatingWeeksColumn
{
  bool Visible = false;
  QList<QPair<int, QString>> Items; // value, text
  bool operator==(const TOperatingWeeksColumn &) const = default;
};
TOperatingWeeksColumn OperatingWeeksColumn(int ABetriebswochen);

// The tabs of the details on "Kalkulation".
struct TDetailTabsInput
{
  bool HasLogic = false; // the contract's business logic exists
  bool SchemaAktiv = false;
  bool VariablenAktiv = false;
  int WegleitungLines = 0;
  bool SiteTemplate = false; // site in browse or edit with FkObjektArt -1
  bool VorlageInformation = false; // the template information is shown
};
struct TDetailTabs
{
  bool Notizen = true;
  bool Berechnungsschema = false;
  bool Variablen = false;
  bool Wegleitung = false;
  bool AuswertungWegleitung = false; // the report command mbAuswertungWegleitung
  bool ActivateVorlageInformation = false;
  bool operator==(const TDetailTabs &) const = default;
};
TDetailTabs DetailTabs(const TDetailTabsInput &AInput);

// A quote variable's "Wert" by its data type.
QString VariableWert(int ADatentyp, const QVariant &AString, const QVariant &AInteger, const QVariant &ADouble);
// The input kind of a type and the field its value goes to.
TbfwInputKind VariableInputKind(int ADatentyp);
QString VariableValueField(int ADatentyp);
// The entered value as stored: Null for an empty entry of types 3, 5, 6, 7;
// "Ja"/"Nein" as 1/0; false when the entry cannot be read.
bool VariableStoredValue(int ADatentyp, const QVariant &AEntry, QVariant &AValue);
// One choice of a variable with a selection type ("Auswahl-Typ"): the text
// offered and the value stored.
struct TVariableChoice
{
  QString Text;
  QVariant Value;
};
// The choices of a variable of type ADatentyp with the selection type
// AFunktion: an empty entry first (it clears the value), then one per hourly
// rate of ARates (1, "Stundensätze") or per deployment plan of APlans
// (2, "Intervalle"), in the datasets' order. A text variable stores the
// name, a number variable the rate or the plan's executions per year.
// Empty when the variable offers no list: no selection type, no dataset, or
// a type neither gives (yes/no, date).
std::vector<TVariableChoice> VariableChoices(int AFunktion, int ADatentyp, const TDataSet *ARates,
                                             const TDataSet *APlans);

// --- the commands

class TOfferteBerechnung : public QObject
{
  Q_OBJECT
public:
  // The session must outlive this object. Installs the session's hooks
  // (flat rate, floor-type letters) and the command "mbBerechnen".
  explicit TOfferteBerechnung(TOfferteSession &ASession, QObject *AParent = nullptr);
  ~TOfferteBerechnung() override;

  // What the window does around a calculation; empty hooks do nothing.
  struct THooks
  {
    // The room-book tree before and after a calculation (tree state kept,
    // updates off, data source detached meanwhile).
    std::function<void()> RoomBookBeginUpdate;
    std::function<void()> RoomBookEndUpdate;
    // The scheme position editor for a result row's position; true on OK.
    std::function<bool(int AObspID)> EditSchemePosition;
    // The input dialog of a variable; false when cancelled.
    std::function<bool(const QString &ATitle, QVariant &AValue, TbfwInputKind AKind)> InputDialog;
  } Hooks;

  void mbBerechnenClick();
  // Only when the calculation is dirty or AForce; false when it failed (the
  // flag stays dirty). The message is shown unless AError takes it.
  bool CalculateRoomBook(bool AForce, QString *AError = nullptr);
  // The message is shown unless AError takes it; false when it failed.
  bool CalculateScheme(bool AOnlyReload, QString *AError = nullptr);
  // False when nothing ran (cancelled) or the job failed.
  bool RecalculateGuidelines(bool AWriteBack, bool AAsk);

  // The scheme result rows of the contract; null before the first load.
  TDataSet *BerechnungTotal() const { return FResult.get(); }
  // The double click on the result row: the editor, on OK CalculateScheme(False).
  void ResultDoubleClick();
  // The double click on a variable row (the current row of the variables).
  void VariableDoubleClick();

  // Display updates; each emits its signal.
  void UpdateFlatRateLayout(bool ARecompute);
  void ApplyFloorTypeLetters();
  void UpdateOperatingWeeksColumn();
  void UpdateCorrectedGuidelineBand();
  void UpdateDetailTabs(int AWegleitungLines, bool AVorlageInformation);
  // Again with what the documents page last said about the guidance text and the template information.
  void UpdateDetailTabs() { UpdateDetailTabs(FWegleitungLines, FVorlageInformation); }
  void ApplyQuoteOptions();

  TFlatRateLayout CurrentFlatRateLayout() const { return FFlatRate; }
  TFloorTypeLetters CurrentFloorTypeLetters() const { return FLetters; }
  TOperatingWeeksColumn CurrentOperatingWeeks() const { return FWeeks; }
  TDetailTabs CurrentDetailTabs() const { return FTabs; }
  bool CorrectedGuidelineBandVisible() const { return FBandVisible; }

Q_SIGNALS:
  void FlatRateLayoutChanged(const TFlatRateLayout &ALayout);
  void FloorTypeLettersChanged(const TFloorTypeLetters &ALetters);
  void OperatingWeeksChanged(const TOperatingWeeksColumn &AColumn);
  void CorrectedGuidelineBandChanged(bool AVisible);
  void DetailTabsChanged(const TDetailTabs &ATabs);
  // The result dataset was replaced (bind the grid again).
  void SchemeResultReloaded();
  // The cleaning groups were re-read after the guideline job.
  void GuidelinesChanged();
  void VariablesReloaded();

private:
  QString Option(const QString &AName) const;
  void RecomputeFlatRate();
  void ReloadSchemeResult();

  TOfferteSession &FSession;
  std::unique_ptr<TDataSet> FResult;
  TFlatRateLayout FFlatRate;
  TFloorTypeLetters FLetters;
  TOperatingWeeksColumn FWeeks;
  TDetailTabs FTabs;
  int FWegleitungLines = 0;
  bool FVorlageInformation = false;
  bool FBandVisible = false;
  bool FRecomputing = false;
  bool FLettersKnown = false;
};
