/*
 * Runs and presents the calculations of the open quote: the room book's calculation, the
 * calculation scheme with its result query, the recalculation of the cleaning groups' guidelines
 * and the editing of variables, together with pure display rules the window applies to what they
 * produce. TOfferteBerechnung attaches itself to the session when it is built. It fills the
 * session's calculation hooks, chains its display updates after any hooks already set, registers
 * the command "mbBerechnen" and, when none is set, installs the save part that runs the scheme
 * inside a save's transaction. The scheme's result lives in FResult, replaced only through
 * ReloadSchemeResult, which emits SchemeResultReloaded once after dropping the old query and again
 * once the new one is open. mbBerechnenClick recalculates a dirty room book before the scheme, so
 * the scheme never prices stale totals.
 */
#include "mainwindow/uOfferteBerechnung.h"

#include "calculation/uBerechnungsschemaCalculator.h"
#include "calculation/uCalcDataModuleAccess.h"
#include "calculation/uDispositionsplan.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "database/ubfwOptionsStorageDB.h"
#include "documents/ubfwRichViewStyle.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwProgress.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <cmath>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteBerechnung", AText); }

// Prefers the framework Exception's own message text; any other std::exception falls back to its
// what() string, read as UTF-8.
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

void Debug(const QString &AText) { bfwDebug().Write(dlInfo, AText, QStringLiteral("mainwindow")); }

// Anything that does not convert to a number counts as 0, so the display and flat-rate rules below
// never see NaN from a null or text value.
double Number(const QVariant &AValue)
{
  bool Ok = false;
  const double D = AValue.toDouble(&Ok);
  return Ok ? D : 0;
}

// Switches a dataset's controls off for a scope.
class TControlsOff
{
public:
  // A null dataset is accepted and simply ignored; copying is deleted so that EnableControls runs
  // exactly once for each DisableControls.
  explicit TControlsOff(TDataSet *ADataSet) : FDataSet(ADataSet)
  {
    if (FDataSet)
      FDataSet->DisableControls();
  }
  ~TControlsOff()
  {
    if (FDataSet)
      FDataSet->EnableControls();
  }
  TControlsOff(const TControlsOff &) = delete;
  TControlsOff &operator=(const TControlsOff &) = delete;

private:
  TDataSet *FDataSet;
};

// The top node of the room book: its tree ID finds it, its stored key (0
// while not saved) owns the scheme rows.
void TopNode(TMemTable &ATable, int &ATreeID, int &AStored)
{
  // Both outputs stay 0 when no record has an empty or zero treeParent; the first such record in
  // AllRecords order wins.
  ATreeID = AStored = 0;
  const int Parent = ATable.FieldByName(QStringLiteral("treeParent")).Index();
  const int Tree = ATable.FieldByName(QStringLiteral("treeID")).Index();
  const int Key = ATable.FieldByName(QStringLiteral("ArbeitspositionID")).Index();
  for (const TBookmark B : ATable.AllRecords()) {
    const QVariant P = ATable.RecordValue(B, Parent);
    if (P.isNull() || P.toInt() == 0) {
      ATreeID = ATable.RecordValue(B, Tree).toInt();
      AStored = ATable.RecordValue(B, Key).toInt();
      return;
    }
  }
}

// Takes one parameter, the contract ID, and joins each calculated work position to its scheme
// position, ordered by obspPosition so the result lists the rows in the scheme's own order.
const char *const ResultSQL =
    "SELECT FkObjektVertrag, FkOrdner, apbID, obspBezeichnung, obspText, apbFkTyp, apbBeschreibung, "
    "apbBenutzerdefiniert1, apbBenutzerdefiniert2, apbAufwandStdJahr, apbBetragJahr, "
    "apbFkObjektVertragBerechnungsschemaPos FROM tArbeitspositionBerechnung  INNER JOIN "
    "tObjektVertragBerechnungsschemaPos ON apbFkObjektVertragBerechnungsschemaPos = obspID  INNER JOIN "
    "tArbeitsposition ON apbFkArbeitsposition = ArbeitspositionID WHERE FkObjektVertrag = ? ORDER BY obspPosition ";

// The scheme run of a save: inside the save's transaction, failing it when
// the scheme raises.
class TSchemaSavePart : public TOfferteSavePart
{
public:
  explicit TSchemaSavePart(std::function<QString()> ARun, std::function<void()> AReload)
      : FRun(std::move(ARun)), FReload(std::move(AReload))
  {
  }
  // The run returns an empty text on success and an error text otherwise; keeping that text lets
  // ErrorText report it after Save has returned false.
  bool Save() override
  {
    FError = FRun();
    return FError.isEmpty();
  }
  // After a rolled-back save, reloading the result query makes the view show the rows the file
  // holds again.
  void Rollback() override { FReload(); }
  QString ErrorText() const override { return FError; }

private:
  std::function<QString()> FRun;
  std::function<void()> FReload;
  QString FError;
};

} // namespace

// ---------------------------------------------------------------- display rules

QString BerechnungResultStyle(const QString &AColumn, const QString &ABeschreibung, const QVariant &ATyp)
{
  // The description column is styled by its text alone; every other column is styled by the type
  // code, and a null or non-integer type yields no style. Codes 1–3 map to stbU1–3, 11–13 to
  // stbT1–3, 31 to stbDisabled, and any other code to none.
  if (AColumn.compare(QLatin1String("apbBeschreibung"), Qt::CaseInsensitive) == 0)
    return ABeschreibung.isEmpty() ? QStringLiteral("stbDisabled") : QStringLiteral("stbEingabe");
  bool Ok = false;
  const int Typ = ATyp.toInt(&Ok);
  if (!Ok || ATyp.isNull())
    return QString();
  switch (Typ) {
  case 1: return QStringLiteral("stbU1");
  case 2: return QStringLiteral("stbU2");
  case 3: return QStringLiteral("stbU3");
  case 11: return QStringLiteral("stbT1");
  case 12: return QStringLiteral("stbT2");
  case 13: return QStringLiteral("stbT3");
  case 31: return QStringLiteral("stbDisabled");
  default: return QString();
  }
}

QString CorrectedGuidelineStyle(const QVariant &AMode, const QVariant &ACorrected, const QVariant &APlain)
{
  // Mode 2 always shows gray, whatever the two values are. Otherwise a null value on only one side
  // counts as a difference, and two non-null values are compared after rounding to cents: 12.34
  // against 12.36 gives 1234 against 1236, which needs a recalculation, while 12.341 against
  // 12.344 both give 1234.
  if (!AMode.isNull() && AMode.toInt() == 2)
    return QStringLiteral("styGray");
  const bool CorrectedNull = ACorrected.isNull() || !ACorrected.isValid();
  const bool PlainNull = APlain.isNull() || !APlain.isValid();
  bool Differs = CorrectedNull != PlainNull;
  // As shown: two decimals.
  if (!CorrectedNull && !PlainNull)
    Differs = std::llround(Number(ACorrected) * 100) != std::llround(Number(APlain) * 100);
  return Differs ? QStringLiteral("stNeuBerechnenNoetig") : QStringLiteral("stNotDirty");
}

TFlatRateLayout FlatRateLayout(int AMethode)
{
  TFlatRateLayout L;
  // Method 0 hides both fields. Method 1 makes the amount editable and shows the hours derived
  // from it; method 2 makes the hours editable and shows the amount derived from them. Any other
  // method shows both fields with neither one editable.
  L.BetragVisible = L.AufwandVisible = AMethode != 0;
  L.BetragEnabled = AMethode == 1;
  L.AufwandEnabled = AMethode == 2;
  return L;
}

void RecomputeFlatRate(int AMethode, const QVariant &AStundensatz, QVariant &APauschalBetrag,
                       QVariant &APauschalAufwandStd)
{
  const double Satz = Number(AStundensatz);
  switch (AMethode) {
  case 0:
    APauschalBetrag = QVariant();
    APauschalAufwandStd = QVariant();
    break;
  case 1:
    // Hours = amount / rate: an amount of 1200 at a rate of 40 gives 30 hours. A zero rate gives 0
    // hours instead of dividing by zero.
    APauschalAufwandStd = Satz != 0 ? Number(APauschalBetrag) / Satz : 0.0;
    break;
  case 2:
    // The rate passes through Currency so that the product is built from the exact four-place
    // amount: 40 × 30 hours gives an amount of 1200.
    APauschalBetrag = (Currency::FromDouble(Satz) * Number(APauschalAufwandStd)).ToDouble();
    break;
  default:
    break;
  }
}

TFloorTypeLetters FloorTypeLetters(const QStringList &ABelagstypen)
{
  TFloorTypeLetters L;
  // At most five types are read. A blank entry is skipped but keeps its slot, so {"Teppich", "",
  // "Parkett"} shows columns 0 and 2, gives the type items (1,"Teppich") and (3,"Parkett"), and
  // gives the check items ("Teppich","Tep") and ("Parkett","Par").
  for (int I = 0; I < 5; ++I) {
    const QString T = I < ABelagstypen.size() ? ABelagstypen.at(I).trimmed() : QString();
    if (T.isEmpty())
      continue;
    L.Visible[size_t(I)] = true;
    L.Caption[size_t(I)] = T;
    L.TypeItems << qMakePair(I + 1, T);
    L.CheckItems << qMakePair(T, T.left(3));
  }
  return L;
}

TOperatingWeeksColumn OperatingWeeksColumn(int ABetriebswochen)
{
  TOperatingWeeksColumn C;
  C.Visible = ABetriebswochen != 0;
  // The two items map the stored value 0 to an empty text and -1 to the number of weeks; the
  // column is shown only when that number is not zero.
  C.Items << qMakePair(0, QString()) << qMakePair(-1, QString::number(ABetriebswochen));
  return C;
}

TDetailTabs DetailTabs(const TDetailTabsInput &AInput)
{
  TDetailTabs T;
  // Without the contract's business logic every tab keeps its default. The guidance tab appears
  // for more than one line of guidance or for a site template.
  if (AInput.HasLogic) {
    T.Berechnungsschema = AInput.SchemaAktiv;
    T.Variablen = AInput.VariablenAktiv;
    T.Wegleitung = AInput.WegleitungLines > 1 || AInput.SiteTemplate;
    T.AuswertungWegleitung = true;
    T.ActivateVorlageInformation = AInput.VorlageInformation;
  }
  return T;
}

QString VariableWert(int ADatentyp, const QVariant &AString, const QVariant &AInteger, const QVariant &ADouble)
{
  auto Null = [](const QVariant &V) { return !V.isValid() || V.isNull(); };
  switch (ADatentyp) {
  case 1:
  case 2:
    // Null or invalid values give an empty text for every data type. Type 4 shows the translated
    // yes or no only for 1 versus anything else, and type 7 goes through Currency so that it shows
    // the same two decimals as every other amount.
    return Null(AString) ? QString() : AString.toString();
  case 3:
    return Null(AInteger) ? QString() : QString::number(AInteger.toLongLong());
  case 4:
    if (Null(AInteger))
      return QString();
    return AInteger.toInt() == 1 ? Tr("Ja") : Tr("Nein");
  case 5:
    return Null(ADouble) ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), Number(ADouble));
  case 6:
    return Null(ADouble) ? QString() : FormatFloat(QStringLiteral("#,0.00"), Number(ADouble));
  case 7:
    // An amount: from its exact four places, as every amount is shown.
    return Null(ADouble) ? QString() : FormatCurr(QStringLiteral("#,0.00"), Currency::FromDouble(Number(ADouble)));
  default:
    return QString();
  }
}

TbfwInputKind VariableInputKind(int ADatentyp)
{
  switch (ADatentyp) {
  case 2: return ikMemo;
  case 4: return ikYesNo;
  case 5: return ikDate;
  default: return ikText;
  }
}

QString VariableValueField(int ADatentyp)
{
  // Data types 1–2 are stored as text, 3–4 as integers and 5–7 as doubles; an unknown type gives
  // an empty name, and callers take that as "not editable".
  switch (ADatentyp) {
  case 1:
  case 2: return QStringLiteral("ovvValueString");
  case 3:
  case 4: return QStringLiteral("ovvValueInteger");
  case 5:
  case 6:
  case 7: return QStringLiteral("ovvValueDouble");
  default: return QString();
  }
}

bool VariableStoredValue(int ADatentyp, const QVariant &AEntry, QVariant &AValue)
{
  // Text types keep the entry untrimmed, and an invalid entry becomes an empty string rather than
  // null. Every other type works on the trimmed text.
  const QString Text = AEntry.isValid() ? AEntry.toString().trimmed() : QString();
  switch (ADatentyp) {
  case 1:
  case 2:
    AValue = AEntry.isValid() ? AEntry.toString() : QString();
    return true;
  case 4:
    // Accepts the translated word, the digit or the English word, ignoring case for the English
    // word; any other text is refused and leaves AValue untouched.
    if (Text == Tr("Ja") || Text == QLatin1String("1") || Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      AValue = 1;
    else if (Text == Tr("Nein") || Text == QLatin1String("0") ||
             Text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      AValue = 0;
    else
      return false;
    return true;
  case 3:
  case 5:
  case 6:
  case 7:
    break;
  default:
    return false;
  }
  // For numbers and dates a blank entry clears the stored value rather than being refused.
  if (Text.isEmpty()) {
    AValue = QVariant();
    return true;
  }
  // Numbers are read as every number box reads them.
  if (ADatentyp == 3) {
    QString Plain;
    int I = 0;
    // Any '.' left after TypedNumberText refuses the entry, so a fraction is never silently
    // truncated into an integer.
    if (!TypedNumberText(Text, Plain) || Plain.contains(QLatin1Char('.')) || !TryStrToInt(Plain, I))
      return false;
    AValue = I;
    return true;
  }
  if (ADatentyp == 5) {
    QDate D;
    // A date or date-time from the editor is used as it is; a text entry is tried against the
    // three formats in turn until one of them parses.
    if (AEntry.typeId() == QMetaType::QDate || AEntry.typeId() == QMetaType::QDateTime)
      D = AEntry.toDate();
    for (const char *Format : {"d.M.yyyy", "d.M.yy", "yyyy-MM-dd"}) {
      if (D.isValid())
        break;
      D = QDate::fromString(Text, QLatin1String(Format));
    }
    if (!D.isValid())
      return false;
    AValue = QDateToDateTime(D);
    return true;
  }
  double F = 0;
  if (!TypedTextToFloat(Text, F))
    return false;
  AValue = F;
  return true;
}

std::vector<TVariableChoice> VariableChoices(int AFunktion, int ADatentyp, const TDataSet *ARates,
                                             const TDataSet *APlans)
{
  std::vector<TVariableChoice> Result;
  const bool Text = ADatentyp == 1 || ADatentyp == 2;
  const bool Number = ADatentyp == 3 || ADatentyp == 6 || ADatentyp == 7;
  const TDataSet *D = AFunktion == 1 ? ARates : AFunktion == 2 ? APlans : nullptr;
  // Drop-downs exist only for text and number types whose function selects an active dataset:
  // function 1 selects the rates, function 2 the plans. Every other case returns an empty list,
  // and callers then fall back to free input.
  if ((!Text && !Number) || !D || !D->Active())
    return Result;
  QVariant Empty;
  // The leading empty choice gets exactly the value a blank entry would store: an empty string for
  // text types and null for number types.
  VariableStoredValue(ADatentyp, QVariant(), Empty);
  Result.push_back({QString(), Empty});
  auto Index = [D](const char *AField) {
    const TField *F = D->FindField(QLatin1String(AField));
    return F ? F->Index() : -1;
  };
  auto Value = [D](TBookmark ARow, int AIndex) { return AIndex >= 0 ? D->RecordValue(ARow, AIndex) : QVariant(); };
  if (AFunktion == 1) {
    const int Name = Index("ovsBezeichnung"), Rate = Index("ovsStundensatz");
    for (TBookmark R : D->VisibleRecords()) {
      const QString N = Value(R, Name).toString();
      const double Amount = Value(R, Rate).toDouble();
      const QString Shown = FormatCurr(QStringLiteral("#,0.00"), Currency::FromDouble(Amount));
      // A rate named "Unterhalt" of 42.5 is shown as "Unterhalt (42.50)". Its value is the name
      // for text types, qRound(42.5) = 43 for integers and 42.5 for doubles. An unnamed rate shows
      // only the amount.
      QVariant V = Text ? QVariant(N) : ADatentyp == 3 ? QVariant(qRound(Amount)) : QVariant(Amount);
      Result.push_back({N.isEmpty() ? Shown : N + QStringLiteral(" (") + Shown + QLatin1Char(')'), V});
    }
  } else {
    const int Name = Index("Bezeichnung"), ProWoche = Index("ProWoche"), ProMonat = Index("ProMonat"),
              ProJahr = Index("ProJahr"), Intervall = Index("Intervall");
    for (TBookmark R : D->VisibleRecords()) {
      const QString N = Value(R, Name).toString();
      // A plan's value for number types is its yearly count of executions, computed from the
      // weekly, monthly, yearly and interval fields; text types get the plan's name alone.
      const int Count = TDispositionsplan::AnzahlProJahr(Value(R, ProWoche), Value(R, ProMonat), Value(R, ProJahr),
                                                         Value(R, Intervall));
      if (Text)
        Result.push_back({N, N});
      else
        Result.push_back({N + QStringLiteral(" (") + QString::number(Count) + QLatin1Char(')'),
                          ADatentyp == 3 ? QVariant(Count) : QVariant(double(Count))});
    }
  }
  return Result;
}

// ---------------------------------------------------------------- the commands

TOfferteBerechnung::TOfferteBerechnung(TOfferteSession &ASession, QObject *AParent)
    : QObject(AParent), FSession(ASession)
{
  // The hooks filled directly here are cleared again by the destructor; the chained ones wrap
  // whatever handlers the session already holds.
  TOfferteSessionHooks &H = FSession.Hooks;
  // The room book's save calculates first and writes the scheme's rows
  // afterwards; a failed calculation fails the save with its message.
  H.CalculateRoomBook = [this](bool AForce) {
    QString Error;
    // A false return with no error text, such as for an unloaded quote or a missing calculator,
    // lets the save go on; only a real calculation error aborts it.
    if (!CalculateRoomBook(AForce, &Error) && !Error.isEmpty())
      throw Exception(Tr("Das Raumbuch konnte nicht berechnet werden.") + QLatin1Char(' ') + Error);
  };
  H.CalculateScheme = [this](bool AOnlyReload) { CalculateScheme(AOnlyReload); };
  // Inside a save a scheme that cannot be calculated fails the save: the
  // file would otherwise hold the new room book with the old scheme rows.
  H.CalculateSchemeInSave = [this] {
    QString Error;
    if (!CalculateScheme(false, &Error))
      throw Exception(Tr("Das Berechnungsschema konnte nicht berechnet werden.") + QLatin1Char(' ') + Error);
  };
  // Wraps a hook so that the previous handler, if any, runs first and the given one runs after it;
  // several owners can chain onto the same hook this way.
  auto Chain = [](std::function<void()> &AHook, std::function<void()> AMore) {
    AHook = [Prev = AHook, AMore] {
      if (Prev)
        Prev();
      AMore();
    };
  };
  Chain(H.ContractStateChanged, [this] { ApplyFloorTypeLetters(); });
  Chain(H.ContractLoaded, [this] {
    UpdateOperatingWeeksColumn();
    UpdateFlatRateLayout(false);
  });
  Chain(H.QuoteOpened, [this] {
    CalculateScheme(true);
    UpdateDetailTabs(0, false); // the documents page tells about the new quote's texts
    UpdateCorrectedGuidelineBand();
    ApplyFloorTypeLetters();
  });
  // Chained by hand because this hook takes an argument; the previous handler receives the same
  // recompute flag.
  H.FlatRate = [this, Prev = H.FlatRate](bool ARecompute) {
    if (Prev)
      Prev(ARecompute);
    UpdateFlatRateLayout(ARecompute);
  };
  // An existing save part is kept. The installed part recalculates the scheme for the current top
  // node and throws its error text back as the save's failure, with a fixed message when the
  // exception carries no text.
  if (!FSession.SchemaPart)
    FSession.SchemaPart = std::make_unique<TSchemaSavePart>(
        [this]() -> QString {
          try {
            TOfferteController &C = FSession.Controller();
            TCalcDataModuleAccess Access(*C.DataModule());
            TMemTable &T = FSession.qRaumdaten();
            int TreeID = 0, Stored = 0;
            TopNode(T, TreeID, Stored);
            BerechneStandardschema(Access, C.ObjektVertragID(), *FSession.qObjektVertrag(), T, FSession.qDispo(),
                                   FSession.qRaumZusatzSync(), FSession.qRaumZusatzTyp(), TreeID, Stored);
            ReloadSchemeResult();
            return QString();
          } catch (const std::exception &E) {
            const QString Text = ErrorText(E);
            return Text.isEmpty() ? Tr("Das Berechnungsschema konnte nicht berechnet werden.") : Text;
          }
        },
        [this] { ReloadSchemeResult(); });
  FSession.Controller().Commands().Register(QStringLiteral("mbBerechnen"), [this] { mbBerechnenClick(); });
  // Options are read from the database, so the option-dependent displays are refreshed each time a
  // database is opened.
  connect(&FSession.Controller(), &TOfferteController::AfterOpenDatabase, this, [this] { ApplyQuoteOptions(); });
  connect(&FSession, &TOfferteSession::QuoteClosing, this, [this] {
    // The result query belongs to the closing quote; dropping it and telling the views keeps them
    // from reading a stale dataset.
    FResult.reset();
    Q_EMIT SchemeResultReloaded();
  });
}

TOfferteBerechnung::~TOfferteBerechnung()
{
  FSession.Hooks.CalculateRoomBook = nullptr;
  FSession.Hooks.CalculateScheme = nullptr;
  FSession.Hooks.CalculateSchemeInSave = nullptr;
  FSession.Controller().Commands().Register(QStringLiteral("mbBerechnen"), {});
}

QString TOfferteBerechnung::Option(const QString &AName) const
{
  TBLObjektVertrag *BL = FSession.BLObjektVertrag();
  return BL ? BL->GetBearbeitungsoption(AName) : QString();
}

void TOfferteBerechnung::mbBerechnenClick()
{
  if (!FSession.Loaded())
    return;
  TOfferteController &C = FSession.Controller();
  // The button calculates what the active page shows. The service-list page first saves pending
  // modifications, if saving is enabled, because the guideline recalculation works on the file.
  switch (C.ActivePage()) {
  case pgiRaumdaten:
    CalculateRoomBook(true);
    break;
  case pgiAllgemein:
    // The scheme prices the calculated totals; stale ones would mislead.
    if (FSession.CalculationDirty() && !CalculateRoomBook(false))
      return;
    CalculateScheme(false);
    break;
  case pgiSdReinigungsgruppen:
    RecalculateGuidelines(false, true);
    break;
  case pgiLeistungsverzeichnis:
    if (C.Commands().IsEnabled(QStringLiteral("mbSpeichern")) && C.Modifications() != 0 && !FSession.SaveRecord())
      return;
    RecalculateGuidelines(false, true);
    break;
  default:
    break;
  }
}

bool TOfferteBerechnung::CalculateRoomBook(bool AForce, QString *AError)
{
  if (!FSession.Loaded())
    return false;
  // An unforced call on clean figures does nothing and reports success.
  if (!FSession.CalculationDirty() && !AForce)
    return true;
  TOfferteController &C = FSession.Controller();
  TObjektProgrammCalculator *Calc = C.Calculator();
  if (!Calc)
    return false;
  TMemTable &T = FSession.qRaumdaten();
  TDataSet &V = *FSession.qObjektVertrag();
  C.UserInterface().BeginBusy();
  C.ProgressBegin(Tr("Berechnen..."), 0);
  // The room book's current row is bookmarked and its data source detached, so the view does not
  // follow each row the calculator visits; both are restored afterwards, whether or not the
  // calculation failed.
  const TBookmark Mark = T.GetBookmark();
  if (Hooks.RoomBookBeginUpdate)
    Hooks.RoomBookBeginUpdate();
  T.DisableControls();
  FSession.dsRaumdaten.SetDataSet(nullptr);
  QString Error;
  try {
    Calc->EinstellungenAusVertrag(V);
    // Switches off the controls of the datasets the calculator writes, for the duration of the
    // calculation only.
    TControlsOff P(FSession.qDispo()), K(&V), B(FSession.qBodenbelag()), G(FSession.qReinigungsgruppe());
    // The results it writes are no change of the figures' inputs.
    const TOfferteSession::TProgrammSchreibt Schreibt(FSession);
    Calc->DoCalc();
  } catch (const std::exception &E) {
    Error = ErrorText(E);
    if (Error.isEmpty())
      Error = Tr("Unbekannter Fehler");
  }
  if (T.BookmarkValid(Mark))
    T.GotoBookmark(Mark);
  FSession.dsRaumdaten.SetDataSet(&T);
  T.EnableControls();
  if (Hooks.RoomBookEndUpdate)
    Hooks.RoomBookEndUpdate();
  if (Error.isEmpty()) {
    // Only a successful run marks the calculation as a modification and clears the dirty flag, so
    // a failed run is offered again next time.
    C.SetModifications(C.Modifications() | miKalkulation);
    FSession.SetCalculationDirty(false, false);
    FSession.FiguresCurrent();
  }
  C.UserInterface().EndBusy();
  C.ProgressEnd();
  // With AError the caller gets the text and no dialog is shown; without it the error is logged
  // and shown to the user. Either way the method returns false.
  if (!Error.isEmpty() && AError) {
    *AError = Error;
    return false;
  }
  if (!Error.isEmpty()) {
    Debug(QStringLiteral("CalculateRoomBook: ") + Error);
    ShowTaskDialog(Tr("Das Raumbuch konnte nicht berechnet werden."), Error, mtError, QString(), -1, 0, mbOK);
    return false;
  }
  return true;
}

void TOfferteBerechnung::ReloadSchemeResult()
{
  // Views are told before the old query is destroyed, so that none of them keeps using it while it
  // is replaced. On a failed open FResult stays null, and the second signal tells the views there
  // is nothing to show.
  FResult.reset();
  Q_EMIT SchemeResultReloaded();
  TbfwDataModule *Data = FSession.DataModule();
  if (!Data)
    return;
  try {
    FResult = Data->CreateQuery(QString::fromLatin1(ResultSQL), QVariantList{FSession.Controller().ObjektVertragID()});
    FResult->First();
  } catch (const std::exception &E) {
    Debug(QStringLiteral("scheme result: ") + ErrorText(E));
    FResult.reset();
  }
  Q_EMIT SchemeResultReloaded();
}

bool TOfferteBerechnung::CalculateScheme(bool AOnlyReload, QString *AError)
{
  FResult.reset();
  Q_EMIT SchemeResultReloaded();
  // Without a loaded quote there is nothing to calculate, which counts as success and leaves the
  // result empty.
  if (!FSession.Loaded())
    return true;
  QString Error, Hint;
  if (!AOnlyReload) {
    TOfferteController &C = FSession.Controller();
    TMemTable &T = FSession.qRaumdaten();
    int TreeID = 0, Stored = 0;
    TopNode(T, TreeID, Stored);
    C.UserInterface().BeginBusy();
    if (Hooks.RoomBookBeginUpdate)
      Hooks.RoomBookBeginUpdate();
    FSession.dsRaumdaten.SetDataSet(nullptr);
    try {
      TCalcDataModuleAccess Access(*C.DataModule());
      // Results of unsaved inputs and the file's mark that says so go in
      // one write.
      const bool Unsaved = FSession.ResultsFromUnsavedInputs();
      // The scheme's rows and the mark for results of unsaved inputs are written in one
      // transaction. That mark is cleared only when the run actually stored its rows; if the room
      // book was never saved, the user gets a hint instead.
      CalcRunInTransaction(Access, [&] {
        const TBerechnungsschemaLauf Lauf =
            BerechneStandardschema(Access, C.ObjektVertragID(), *FSession.qObjektVertrag(), T, FSession.qDispo(),
                                   FSession.qRaumZusatzSync(), FSession.qRaumZusatzTyp(), TreeID, Stored);
        if (Lauf == bslNichtGespeichert)
          Hint = Tr("Das Raumbuch ist noch nicht gespeichert. Bitte speichern Sie zuerst die Kalkulation.");
        if (Lauf == bslGespeichert && Unsaved)
          FSession.ResultsWrittenFromUnsavedInputs();
      });
    } catch (const std::exception &E) {
      Error = ErrorText(E);
      if (Error.isEmpty())
        Error = Tr("Unbekannter Fehler");
    }
    FSession.dsRaumdaten.SetDataSet(&T);
    if (Hooks.RoomBookEndUpdate)
      Hooks.RoomBookEndUpdate();
    C.UserInterface().EndBusy();
  }
  ReloadSchemeResult();
  // With AError no dialog appears and the text, possibly empty, goes to the caller; without it an
  // error dialog, or else the hint, is shown.
  if (AError) {
    *AError = Error;
    return Error.isEmpty();
  }
  if (!Error.isEmpty())
    ShowTaskDialog(Tr("Das Berechnungsschema konnte nicht berechnet werden."), Error, mtError, QString(), -1, 0,
                   mbOK);
  else if (!Hint.isEmpty())
    ShowMessageDialog(Hint, mtInformation, mbOK);
  return Error.isEmpty();
}

bool TOfferteBerechnung::RecalculateGuidelines(bool AWriteBack, bool AAsk)
{
  TDataSet *G = FSession.qReinigungsgruppe();
  TOfferteController &C = FSession.Controller();
  if (!FSession.Loaded() || !G || !C.DataModule())
    return false;
  // "Nur berechnen" keeps AWriteBack as passed. Updating the guidelines needs a second
  // confirmation, and any other answer, including closing the dialog, cancels the whole run.
  if (AAsk) {
    auto D = CreateTaskDialog(Tr("Reinigungsgruppen"),
                              Tr("Wollen Sie die Richtleistungen aller Reinigungsgruppen neu berechnen?"));
    const int Nur = D->AddButton(Tr("Nur berechnen"));
    const int Aktualisieren = D->AddButton(Tr("Berechnen und Richtleistung aktualisieren"));
    D->SetDefaultResult(Nur);
    const int R = D->Execute();
    if (R == Aktualisieren) {
      if (!ShowDestructiveQuestion(Tr("Alle Richtleistungen werden überschrieben. Wollen Sie wirklich fortfahren?")))
        return false;
      AWriteBack = true;
    } else if (R != Nur)
      return false;
  }

  C.UserInterface().BeginBusy();
  const TBookmark Mark = G->GetBookmark();
  TDataSet *V = FSession.qObjektVertrag();
  // Options and the factor are read here on the UI thread, before the worker starts.
  const bool KRAktiv = Option(QStringLiteral("kontrollreinigung-aktiv")) == QLatin1String("1");
  const double FaktorKR = V->FieldByName(QStringLiteral("FaktorKR")).AsFloat();
  TCalcDataModuleAccess Access(*C.DataModule());
  QString Error;
  int Result = 0;
  {
    // The worker sees no control: nothing on the UI thread follows the job.
    // Its writes mark nothing on the way; the figures are marked after it.
    TControlsOff GOff(G), POff(FSession.qDispo());
    const TOfferteSession::TProgrammSchreibt Schreibt(FSession);
    G->First();
    const QString Title = Tr("Richtleistungen berechnen");
    Result = TbfwProgressDialog::Execute(
        [&](TbfwProgressDialog &ADialog) {
          TRichtleistungBerechnen Calc(&Access, G, FSession.qDispo());
          Calc.SetKontrollreinigungAktiv(KRAktiv);
          Calc.SetKontrollreinigungsfaktor100(FaktorKR);
          Calc.OnGruppe = [&](int ANummer, int AAnzahl, const QString &AText) {
            ADialog.Progress().Update(ANummer, AText, AAnzahl, Title);
          };
          // The write-back choice travels to the worker as the dialog parameter "uebertrag", "-1"
          // meaning yes, and is read back from the dialog inside the job.
          const bool Transfer = ADialog.GetParam(QStringLiteral("uebertrag")) == QLatin1String("-1");
          CalcRunInTransaction(Access, [&] { Calc.Calc({}, Transfer); });
          return 0;
        },
        QStringLiteral("uebertrag=") + (AWriteBack ? QStringLiteral("-1") : QStringLiteral("0")), &Error);
    if (Result != 0) {
      // The file was rolled back; the groups show what it holds.
      try {
        // A pending edit is dropped before the refresh, since the rolled-back file no longer
        // matches it; errors while re-reading are only logged.
        if (G->State() == dsEdit || G->State() == dsInsert)
          G->Cancel();
        if (auto *Q = dynamic_cast<TSQLQueryBase *>(G))
          Q->Refresh();
      } catch (const std::exception &E) {
        Debug(QStringLiteral("guidelines, re-read: ") + ErrorText(E));
      }
    }
    if (G->BookmarkValid(Mark))
      G->GotoBookmark(Mark);
  }
  // Only a successful run marks the figures as changed; GuidelinesChanged is emitted either way,
  // because a failed run has also reloaded the groups.
  if (Result == 0)
    FSession.SetCalculationDirty(true, true);
  C.UserInterface().EndBusy();
  Q_EMIT GuidelinesChanged();
  if (Result != 0) {
    ShowTaskDialog(Tr("Die Richtleistungen konnten nicht berechnet werden."),
                   Error.isEmpty() ? Tr("Unbekannter Fehler") : Error, mtError, QString(), -1, 0, mbOK);
    return false;
  }
  return true;
}

void TOfferteBerechnung::ResultDoubleClick()
{
  // The scheme position of the result's current row is handed to the edit hook; only when that
  // hook reports a change is the scheme calculated again.
  if (!FResult || FResult->IsEmpty() || !Hooks.EditSchemePosition)
    return;
  const int Pos = FResult->FieldByName(QStringLiteral("apbFkObjektVertragBerechnungsschemaPos")).AsInteger();
  if (Hooks.EditSchemePosition(Pos))
    CalculateScheme(false);
}

namespace {

// The preset of a variable's drop-down: the first choice whose value is
// the stored one; -1 when none is.
int ChoiceOf(const std::vector<TVariableChoice> &AChoices, int ADatentyp, const TField &AStored)
{
  // A null or empty stored value selects the first empty choice. Text types compare as text and
  // the others compare as numbers; adding 1 on both sides lets qFuzzyCompare match a stored 0
  // against a choice of 0.0, which it cannot do at zero itself.
  for (size_t I = 0; I < AChoices.size(); ++I) {
    const QVariant &V = AChoices[I].Value;
    const bool Empty = V.isNull() || V.toString().isEmpty();
    if (AStored.IsNull() || (ADatentyp <= 2 && AStored.AsString().isEmpty())) {
      if (Empty)
        return int(I);
    } else if (!Empty && (ADatentyp <= 2 ? V.toString() == AStored.AsString()
                                         : qFuzzyCompare(1 + V.toDouble(), 1 + AStored.AsFloat()))) {
      return int(I);
    }
  }
  return -1;
}

} // namespace

void TOfferteBerechnung::VariableDoubleClick()
{
  TDataSet *D = FSession.qVariable();
  if (!D || D->IsEmpty())
    return;
  const int Typ = D->FieldByName(QStringLiteral("ovvDatentyp")).AsInteger();
  const QString Field = VariableValueField(Typ);
  // Variables whose data type has no value field are not editable and are ignored.
  if (Field.isEmpty())
    return;
  const TField &F = D->FieldByName(Field);
  const QString Title = D->FieldByName(QStringLiteral("ovvBezeichnung")).AsString();
  QVariant Stored;
  bool Valid = true;
  // A selection type offers the contract's rates or plans as a drop-down.
  const TField *Funktion = D->FindField(QStringLiteral("ovvFunktion"));
  const std::vector<TVariableChoice> Choices =
      VariableChoices(Funktion ? Funktion->AsInteger() : 0, Typ, FSession.qStundensatz(), FSession.qDispo());
  if (!Choices.empty()) {
    QStringList Items;
    for (const TVariableChoice &C : Choices)
      Items << C.Text;
    int Index = ChoiceOf(Choices, Typ, F);
    // Cancelling the list, or confirming with no item selected, leaves the variable unchanged.
    if (!ShowInputListDialog(Title, QString(), Items, Index, Tr("Wert eingeben:")) || Index < 0)
      return;
    Stored = Choices[size_t(Index)].Value;
  } else {
    QVariant Value;
    if (!F.IsNull()) {
      // The editor is preset in its own form: a date, a yes/no flag, or a number as edit text; a
      // null value starts it empty.
      if (Typ == 5)
        Value = DateTimeToQDate(F.AsFloat());
      else if (Typ == 4)
        Value = F.AsInteger() == 1;
      else if (Typ == 6 || Typ == 7)
        Value = FloatToEditText(F.AsFloat());
      else
        Value = F.AsString();
    }
    const QVariant Shown = Value;
    const TbfwInputKind Kind = VariableInputKind(Typ);
    const bool Ok = Hooks.InputDialog ? Hooks.InputDialog(Title, Value, Kind)
                                      : ShowInputDialog(Title, QString(), Value, Tr("Wert eingeben:"), Kind);
    // A number left as it was shown is not written again.
    if (!Ok || ((Typ == 3 || Typ == 6 || Typ == 7) && Value == Shown))
      return;
    // A refused entry skips the write and only shows the message below.
    Valid = VariableStoredValue(Typ, Value, Stored);
  }
  if (Valid) {
    try {
      // Edit, set and post go together; when any of them fails the edit is cancelled, ignoring
      // errors from that cancel, so the dataset never stays in edit state with a half-written
      // value.
      D->Edit();
      D->FieldByName(Field).SetValue(Stored);
      D->Post();
    } catch (const std::exception &E) {
      Debug(QStringLiteral("variable: ") + ErrorText(E));
      try {
        D->Cancel();
      } catch (...) {
      }
      Valid = false;
    }
  }
  if (!Valid)
    ShowMessageDialog(Tr("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."),
                      mtInformation, mbOK);
}

// ---------------------------------------------------------------- displays

void TOfferteBerechnung::UpdateFlatRateLayout(bool ARecompute)
{
  TDataSet *V = FSession.qObjektVertrag();
  if (!V || V->IsEmpty())
    return;
  const int Methode = V->FieldByName(QStringLiteral("FkBerechnungsmethode")).AsInteger();
  const TFlatRateLayout L = FlatRateLayout(Methode);
  // The signal fires only when the layout actually changed, so switching between records with the
  // same method does not rebuild the fields.
  if (!(L == FFlatRate)) {
    FFlatRate = L;
    Q_EMIT FlatRateLayoutChanged(L);
  }
  // FRecomputing is set only while RecomputeFlatRate writes the fields; a call made during those
  // writes does not start another recompute.
  if (ARecompute && !FRecomputing)
    RecomputeFlatRate();
}

void TOfferteBerechnung::RecomputeFlatRate()
{
  TDataSet &V = *FSession.qObjektVertrag();
  TField &Satz = V.FieldByName(QStringLiteral("StundensatzBasis"));
  TField &Betrag = V.FieldByName(QStringLiteral("PauschalBetrag"));
  TField &Aufwand = V.FieldByName(QStringLiteral("PauschalAufwandStd"));
  // Works on copies of the field values, so the fields are written only when the recomputed value
  // really differs from the current one.
  QVariant NewBetrag = Betrag.Value(), NewAufwand = Aufwand.Value();
  ::RecomputeFlatRate(V.FieldByName(QStringLiteral("FkBerechnungsmethode")).AsInteger(), Satz.Value(), NewBetrag,
                      NewAufwand);
  auto Same = [](const QVariant &A, const QVariant &B) {
    if (A.isNull() || B.isNull())
      return A.isNull() == B.isNull();
    // Two nulls are equal, a null and a value are not, and two values are equal within 1e-9, so
    // rounding noise does not put the record into edit.
    return std::abs(A.toDouble() - B.toDouble()) < 1e-9;
  };
  if (Same(NewBetrag, Betrag.Value()) && Same(NewAufwand, Aufwand.Value()))
    return;
  FRecomputing = true;
  try {
    // The record is put into edit when needed but not posted, so the change stays with the user's
    // pending edit of the contract.
    if (V.State() != dsEdit && V.State() != dsInsert)
      V.Edit();
    if (!Same(NewBetrag, Betrag.Value()))
      Betrag.SetValue(NewBetrag);
    if (!Same(NewAufwand, Aufwand.Value()))
      Aufwand.SetValue(NewAufwand);
  } catch (const std::exception &E) {
    Debug(QStringLiteral("flat rate: ") + ErrorText(E));
  }
  FRecomputing = false;
}

void TOfferteBerechnung::ApplyFloorTypeLetters()
{
  QStringList Typen;
  TDataSet *V = FSession.qObjektVertrag();
  // An inactive or empty contract, or a missing field, reads as an empty type, which hides that
  // column.
  for (int I = 1; I <= 5; ++I) {
    const TField *F = V && V->Active() && !V->IsEmpty() ? V->FindField(QStringLiteral("Belagstyp") + QString::number(I))
                                                        : nullptr;
    Typen << (F ? F->AsString() : QString());
  }
  const TFloorTypeLetters L = FloorTypeLetters(Typen);
  // FLettersKnown makes the first call emit even when the letters equal the default, so the views
  // always receive an initial state.
  if (L == FLetters && FLettersKnown)
    return;
  FLettersKnown = true;
  FLetters = L;
  Q_EMIT FloorTypeLettersChanged(L);
}

void TOfferteBerechnung::UpdateOperatingWeeksColumn()
{
  TDataSet *V = FSession.qObjektVertrag();
  if (!V || !V->Active())
    return;
  // An empty contract counts as 0 weeks, which hides the column; the signal is emitted even when
  // nothing changed.
  FWeeks = OperatingWeeksColumn(V->IsEmpty() ? 0 : V->FieldByName(QStringLiteral("Betriebswochen")).AsInteger());
  Q_EMIT OperatingWeeksChanged(FWeeks);
}

void TOfferteBerechnung::UpdateCorrectedGuidelineBand()
{
  if (!FSession.qObjektVertrag())
    return;
  FBandVisible = Option(QStringLiteral("richtleistungenberechnen-aktiv")) == QLatin1String("1");
  Q_EMIT CorrectedGuidelineBandChanged(FBandVisible);
}

void TOfferteBerechnung::UpdateDetailTabs(int AWegleitungLines, bool AVorlageInformation)
{
  FWegleitungLines = AWegleitungLines;
  FVorlageInformation = AVorlageInformation;
  TDetailTabsInput In;
  In.HasLogic = FSession.BLObjektVertrag() != nullptr;
  In.SchemaAktiv = Option(QStringLiteral("berechnungsschema-aktiv")) == QLatin1String("1");
  In.VariablenAktiv = Option(QStringLiteral("variablen-aktiv")) == QLatin1String("1");
  In.WegleitungLines = AWegleitungLines;
  // The site-template case needs the object in browse or edit state with a row whose FkObjektArt
  // is -1.
  if (TDataSet *O = FSession.qObjekt())
    In.SiteTemplate = (O->State() == dsBrowse || O->State() == dsEdit) && !O->IsEmpty() &&
                      O->FieldByName(QStringLiteral("FkObjektArt")).AsInteger() == -1;
  In.VorlageInformation = AVorlageInformation;
  FTabs = DetailTabs(In);
  FSession.Controller().Commands().SetVisible(QStringLiteral("mbAuswertungWegleitung"), FTabs.AuswertungWegleitung);
  Q_EMIT DetailTabsChanged(FTabs);
}

void TOfferteBerechnung::ApplyQuoteOptions()
{
  TOfferteController &C = FSession.Controller();
  if (!C.DataModule())
    return;
  TbfwOptionsValuesDB *O = C.DatabaseOptions();
  // The alignment flag is true when there are no database options or when that stored option's
  // value is 0.
  TbfwRichViewStyle::SetAddressBlockAlignment(!O || O->GetOption(5, 1)->AsInteger() == 0);
  UpdateDetailTabs();
  UpdateCorrectedGuidelineBand();
  UpdateOperatingWeeksColumn();
  TDataSet *D = FSession.qVariable();
  // The variables are re-read only while the grid shows this dataset in browse state; a dataset in
  // edit or insert is left alone.
  if (D && FSession.dsVariable.DataSet() == D && D->State() == dsBrowse) {
    try {
      if (auto *Q = dynamic_cast<TSQLQueryBase *>(D))
        Q->Refresh();
      D->First();
    } catch (const std::exception &E) {
      Debug(QStringLiteral("variables: ") + ErrorText(E));
    }
    Q_EMIT VariablesReloaded();
  }
}
