/*
 * Runs the quote's reports and documents through the print system. Commands from a fixed table map
 * to report GUIDs. OfferteReportRequest turns the command's tag, the active page and the open
 * contract into a GUID, a filter, a title and a text source, and HandleReportClick then loads,
 * configures and previews or prints that report. GetReportOptions fills each report's options XML,
 * and the variable handler answers document fields from the open contract, object and person rows,
 * with a TPersonCache scope around each run. Loading, preview and single prints go through
 * FRunner, which SetRunner can replace.
 */
#include "mainwindow/uOfferteReports.h"

#include "calculation/uFormatPersonAddress.h"
#include "database/uBasePersonBL.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "database/ubfwOptionsStorageDB.h"
#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwVarFuncDocumentInfo.h"
#include "documents/ubfwVarFuncSystem.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwDataConverter.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwOptions.h"
#include "framework/ubfwSortOrder.h"
#include "framework/ubfwXMLDoc.h"
#include "framework/ubfwlocApp.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/rtl/rtlTextParts.h"
#include "platform/rtl/rtlVariant.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Every message of this file is translated in the one "TOfferteReports" context.
QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteReports", AText); }

// A framework Exception gives its own message; any other std::exception gives its what() text,
// read as UTF-8.
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

void Debug(const QString &AText) { bfwDebug().Write(dlInfo, AText, QStringLiteral("mainwindow")); }

// The current user's name from the registry options; it becomes the author and the repuser
// variable of each report.
QString UserName() { return bfwApplication().Options().RegistryCurrent()->GetOption(5, 1)->AsString(); }

// Read again at every run, so a changed option applies to the next report without a restart.
bool ShowReportOptions() { return bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->AsBoolean(); }

// Example: 42 gives "tObjektVertrag.ObjektVertragID = 42". HandleReportClick compares filters with
// this exact text, so the wording must stay the same everywhere.
QString ContractFilter(int AObjektVertragID)
{
  return QStringLiteral("tObjektVertrag.ObjektVertragID = ") + QString::number(AObjektVertragID);
}

// The rich-text object of the report that SetRichSource fills with the converted document.
const QString kRichObject = QStringLiteral("rvMain");

// The report commands and their reports.
struct TReportCommand
{
  const char *Name;
  int Tag;
  const char *GUID;
};
// Entries with tag 0 have no report of their own: OfferteReportGUID never matches them, and their
// report follows the active page. OfferteWegleitungReportGUID reads the entry at index 7, so the
// order of the rows matters.
const TReportCommand kReportCommands[] = {
    {"mnrdAuswertungRaumbuch", 1, "{81499CBA-1E37-468A-9A3A-4377C28471EE}"},
    {"mnrdAuswertungLV", 2, "{3E69E020-D79C-4C8F-97FE-CD88FADF8B53}"},
    {"mnrdAuswertungLegende", 3, "{52B2E3D6-0909-44B1-BB19-551B031D7906}"},
    {"mbAuswertungReinigungsgruppen", 10, "{1711F04E-2D30-4E92-A8CE-4DA33CD1E6F4}"},
    {"mbAuswertungTaetigkeiten", 11, "{1218EE09-6988-480F-B046-69A7AB6501BF}"},
    {"mbAuswertungDispo", 12, "{FDE4FB80-800E-485E-85BA-B650A08E0A0F}"},
    {"mnrdAuswertungBodenbelaege", 13, "{B8CDA40A-4EA6-4EE2-95B4-51A57EF5C902}"},
    {"mbAuswertungWegleitung", 19, "{61A49DBF-E1BD-47F0-9429-467AEE13847D}"},
    {"mbSeitenansicht", 0, ""},
    {"mbSeitenansichtDetails", 0, ""},
    {"mbDrucken", 0, ""},
};

const char *kKundenReport = "{22F5C199-057F-4874-AA36-FAEE14958370}";
const char *kObjekteReport = "{265EEE25-CB39-4792-A3DC-5DF7BB4EDA03}";
const char *kDocumentReport = "{B17B65D5-F65F-4506-8945-CE321A4A2A18}";

// The keys of the document variable "Field".
namespace Key {
const char *Nummer = "{493DAC75-1F8E-4D49-82C3-4B6CF94F06A5}";
const char *Dienstleistung = "{24D26927-2669-4DBA-A6DF-37D231B9BCD0}";
const char *Datum = "{571713E3-D882-40D9-B397-5812D9C31259}";
const char *Stundensatz = "{7E19CE72-2C1B-4A29-BF3C-0411F196C554}";
const char *TotalBetrag = "{9F49F687-1B56-4DBE-AFED-48E0807A6CF8}";
const char *TotalAufwand = "{846C553B-D0ED-4377-B3FE-309A276BE56F}";
const char *ObjektAdresse = "{30FB2164-D79F-4948-84E6-50BAF480437B}";
const char *ObjektOrt = "{8D8082CE-A988-4A51-81D4-D091D8BDBF4D}";
const char *ObjektTitel = "{5387AD30-9A2E-4EA2-856E-2F8EDDD3AE94}";
const char *KundeAnrede = "{2628B9AB-D819-4764-8C19-203443B1E7B0}";
const char *KundeAdresse = "{755229FA-5781-4494-B16D-545B2CF9675E}";
const char *KundeName = "{487217A1-6026-4CA1-A700-0C50D5BAA4C9}";
const char *KontaktAnrede = "{1AD5F271-C39D-4AD2-B052-1F2B23829F5D}";
const char *KontaktAdresse = "{DEBEE9A9-8E0E-4B29-A0A9-40443B9484E5}";
const char *KontaktName = "{6BF98395-9507-4A69-BA91-6622203C3B9D}";
const char *MandantAdresse = "{C7349F9D-3A07-4AE5-91F7-CFCD3FBA4ADA}";
const char *MandantName = "{C65F3028-945E-42B1-BB7E-B27A87706B7B}";
const char *MandantOrt = "{708BEB46-C69F-4781-B956-2D65E928FE49}";
} // namespace Key

// Letter case is ignored, spaces are not: callers trim the key first.
bool SameKey(const QString &AValue, const char *AKey) { return AValue.compare(QLatin1String(AKey), Qt::CaseInsensitive) == 0; }

const QString kTemplateInfoItem = QStringLiteral("{A67A7D7C-429C-4C29-843E-718A7593E475}");

} // namespace

// --- runner --------------------------------------------------------------------

std::unique_ptr<TbfwPrintSystemReport> TOfferteReportRunner::LoadReport(const QUuid &AGID)
{
  // The returned pointer takes ownership of the report that LoadReport gives back.
  return std::unique_ptr<TbfwPrintSystemReport>(bfwPrintSystem().LoadReport(AGID));
}

int TOfferteReportRunner::Preview(std::unique_ptr<TbfwPrintSystemReport> &AReport)
{
  // The modal preview is over when Preview returns: the report is done.
  const int Result = AReport->Preview();
  // Only a result of 0 frees the report here; on any other result the caller's pointer still holds
  // it.
  if (Result == 0)
    AReport.reset();
  return Result;
}

int TOfferteReportRunner::Print(TbfwPrintSystemReport &AReport) { return AReport.Print(); }

bool TOfferteReportRunner::BrowseReport(int AMaxState, QUuid &AGID)
{
  Q_UNUSED(AMaxState);
  Q_UNUSED(AGID);
  return false;
}

void TOfferteReportRunner::ShowEmbeddedPreview(std::unique_ptr<TbfwPrintSystemReport> AReport) { Q_UNUSED(AReport); }

int TOfferteReportRunner::EditRichText(QByteArray &AData, const QString &AStylesXML, QString &AError)
{
  Q_UNUSED(AData);
  Q_UNUSED(AStylesXML);
  Q_UNUSED(AError);
  return 0;
}

// --- pure rules ----------------------------------------------------------------

QString OfferteReportGUID(int ATag)
{
  // The ATag != 0 test keeps the tag-0 rows, whose GUIDs are empty, from matching. An unknown tag
  // gives an empty string.
  for (const TReportCommand &C : kReportCommands)
    if (C.Tag == ATag && ATag != 0)
      return QString::fromLatin1(C.GUID);
  return QString();
}

QUuid OfferteDocumentReportGUID() { return QUuid(QLatin1String(kDocumentReport)); }
// Depends on the row at index 7 being the tag-19 entry.
QUuid OfferteWegleitungReportGUID() { return QUuid(QString::fromLatin1(kReportCommands[7].GUID)); }

// Built in steps: first the contract filter when a quote is open, then the report of the tag. A
// tag that has a report, or any nonzero tag, returns at that point; only tag 0 falls through to
// the active page. Example: tag 2 with contract 42 open gives the tag-2 GUID and the filter "... =
// 42". Tag 0 on the customers page gives the customers report with no filter.
TOfferteReportRequest OfferteReportRequest(const TOfferteReportContext &AContext)
{
  TOfferteReportRequest R;
  if (AContext.ObjektVertragID > 0)
    R.Filter = ContractFilter(AContext.ObjektVertragID);
  R.GUID = OfferteReportGUID(AContext.Tag);
  // Tag 19 also takes its text from the contract's Wegleitung field, which HandleReportClick loads
  // as rich text.
  if (AContext.Tag == 19) {
    R.Title = Tr("Wegleitung");
    R.Source = orsWegleitung;
  }
  // A nonzero tag with no table entry returns with an empty GUID, and callers treat that as
  // nothing to run.
  if (!R.GUID.isEmpty() || AContext.Tag != 0)
    return R;
  switch (AContext.Page) {
  // The general page prints the documents list instead of a single report.
  case pgiAllgemein:
    R.PrintDocuments = true;
    break;
  case pgiKunden:
    R.GUID = QLatin1String(kKundenReport);
    // The customers list drops the contract filter that may have been set above.
    R.Filter.clear();
    break;
  case pgiKalkulationen:
    R.GUID = QLatin1String(kObjekteReport);
    // FilterIndex selects the filter of the quotes list shown; any other index lists every quote.
    switch (AContext.FilterIndex) {
    case 0:
      R.Filter = QStringLiteral("tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 10");
      break;
    case 1:
      R.Filter = QStringLiteral("tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 21");
      break;
    case 2:
      R.Filter = QStringLiteral("tObjekt.FkObjektArt = -1");
      break;
    default:
      R.Filter.clear();
      break;
    }
    break;
  case pgiLeistungsverzeichnis:
    R.GUID = OfferteReportGUID(2);
    break;
  case pgiRaumdaten:
    R.GUID = OfferteReportGUID(1);
    break;
  case pgiSdBodenbelag:
    R.GUID = OfferteReportGUID(13);
    break;
  case pgiSdDisposition:
    R.GUID = OfferteReportGUID(12);
    break;
  case pgiSdTaetigkeiten:
    R.GUID = OfferteReportGUID(11);
    break;
  case pgiSdReinigungsgruppen:
    R.GUID = OfferteReportGUID(10);
    break;
  case pgiUnterlagen:
    // With no selected document the request keeps only the filter and has no GUID.
    if (!AContext.HasDocument)
      break;
    // Type 1 is a stored rich text printed through the document report. Type 3 keeps a report GUID
    // in its text, which callers check with IsGUIDString. Other types give no report.
    if (AContext.Document.Typ == 1) {
      R.GUID = QLatin1String(kDocumentReport);
      R.Title = AContext.Document.Bezeichnung;
      R.Source = orsDocument;
    } else if (AContext.Document.Typ == 3) {
      R.GUID = AContext.Document.Text.trimmed();
      R.Title = AContext.Document.Bezeichnung;
    }
    break;
  default:
    break;
  }
  return R;
}

// Examples: "stunden_2" passes, while "2x", "a:b" and "Xmlwert" fail. GetReportOptions lowercases
// a name before asking.
bool OfferteVariableNameValid(const QString &AName)
{
  // An XML name without a colon (the path would read it as a prefix) and
  // not the reserved "xml...".
  static const QRegularExpression Valid(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_.\\-]*$"));
  return Valid.match(AName).hasMatch() && !AName.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// --- TOfferteReports -----------------------------------------------------------

class TOfferteReports::TPersonCache
{
public:
  // Nesting counter: each scope raises FPersonCacheDepth, and only the outermost one clears
  // FPersonTexts when it ends, so nested runs share one cache.
  explicit TPersonCache(TOfferteReports &AOwner) : FOwner(AOwner) { ++FOwner.FPersonCacheDepth; }
  ~TPersonCache()
  {
    if (--FOwner.FPersonCacheDepth == 0)
      FOwner.FPersonTexts.clear();
  }

private:
  TOfferteReports &FOwner;
};

// Commands and variable functions are registered before the provider is bound to the document-info
// handler and the system User function. Each session hook calls the hook it replaced first, and
// acts itself only while the weak copy of FLife has not expired.
TOfferteReports::TOfferteReports(TOfferteSession &ASession, QObject *AParent)
    : QObject(AParent), FSession(ASession), FDefaultRunner(std::make_unique<TOfferteReportRunner>()),
      FRunner(FDefaultRunner.get())
{
  RegisterCommands();
  RegisterSystemVarFunctions();
  RegisterDocumentInfoVarFunctions();
  auto Provider = [this](TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions,
                         const TStringList &AParams, QVariant &AValue) {
    GetDocumentVariableValue(ASender, AFormat, AOptions, AParams, AValue);
  };
  BindDocumentInfoHandler(Provider);
  const int User = bfwVarFunctions()->Find(VarFuncSystem::UserID());
  // If no User function is registered, nothing is rebound.
  if (User >= 0)
    bfwVarFunctions()->GetItem(User)->OnGetValue = Provider;

  TOfferteSessionHooks &H = FSession.Hooks;
  const std::weak_ptr<int> Life = FLife;
  // Binds the print system to the controller's data module on each opening, whatever AOpened says.
  H.QuoteOpening = [this, Life, Prev = H.QuoteOpening](bool AOpened) {
    if (Prev)
      Prev(AOpened);
    if (!Life.expired())
      bfwPrintSystem().SetData(FSession.Controller().DataModule());
  };
  // After a quote opens, the detail tabs and the document preview are rebuilt for the new
  // contract.
  H.QuoteOpened = [this, Life, Prev = H.QuoteOpened] {
    if (Prev)
      Prev();
    if (Life.expired())
      return;
    Q_EMIT DetailTabsReload();
    Q_EMIT DocumentPreviewRestart();
  };
  // Closing removes the embedded preview so that it does not keep showing the closed contract.
  H.Closing = [this, Life, Prev = H.Closing] {
    if (Prev)
      Prev();
    if (!Life.expired())
      FreeDocumentPreview();
  };
  // A database close removes the preview too; a page refresh restarts it.
  connect(&FSession.Controller(), &TOfferteController::DatabaseClosing, this, [this] { FreeDocumentPreview(); });
  connect(&FSession.Controller(), &TOfferteController::PageRefresh, this,
          [this](int) { Q_EMIT DocumentPreviewRestart(); });
}

// Restores the framework's default handlers, so later variable lookups no longer reach this
// object's provider.
TOfferteReports::~TOfferteReports()
{
  BindDocumentInfoHandler(&TbfwVarFuncDocumentInfoHandler::HandleGetValue);
  const int User = bfwVarFunctions()->Find(VarFuncSystem::UserID());
  if (User >= 0)
    bfwVarFunctions()->GetItem(User)->OnGetValue = &TbfwVarFuncSystemHandler::HandleGetValue;
}

// Null returns to the default runner. A runner passed here is not owned and must outlive its use.
void TOfferteReports::SetRunner(TOfferteReportRunner *ARunner) { FRunner = ARunner ? ARunner : FDefaultRunner.get(); }

void TOfferteReports::RegisterCommands()
{
  TOfferteCommands &C = FSession.Controller().Commands();
  for (const TReportCommand &R : kReportCommands) {
    const QString Name = QString::fromLatin1(R.Name);
    // Every table command shares HandleReportClick, which finds the command's tag again by its
    // name.
    C.Register(Name, [this, Name] { HandleReportClick(Name); });
  }
  C.Register(QStringLiteral("mnrdAuswertungen"), [this] { mnrdAuswertungenClick(); });
  C.Register(QStringLiteral("mbUnterlagenErstellen"), [this] { mbUnterlagenErstellenClick(); });
  C.Register(QStringLiteral("mbWegleitungBearbeiten"), [this] { mbWegleitungBearbeitenClick(); });
}

// A quote counts as open only in the calculation state, with the session loaded and a contract id
// above 0.
bool TOfferteReports::QuoteOpen() const
{
  return FSession.Controller().OpenState() == osKalkulation && FSession.Loaded() &&
         FSession.Controller().ObjektVertragID() > 0;
}

// True means the caller may go on. With no quote open or figures already current it returns true
// at once, and "Nein" returns true with the old figures. Cancel, a calculation that throws, or
// figures still dirty afterwards return false.
bool TOfferteReports::CheckCalculation(bool *AAskedToSave)
{
  if (!QuoteOpen() || !FSession.CalculationDirty())
    return true;
  switch (ShowMessageDialog(Tr("Die Kalkulation ist nicht aktuell. Jetzt berechnen?"), mtConfirmation,
                            mbYesNoCancel)) {
  case mrYes:
    break;
  case mrNo:
    return true;
  default:
    return false;
  }
  if (FSession.Hooks.CalculateRoomBook) {
    try {
      FSession.Hooks.CalculateRoomBook(false);
    } catch (const std::exception &E) {
      ShowMessageDialog(ErrorText(E), mtError, mbOK);
      return false;
    }
  }
  if (FSession.CalculationDirty())
    return false;
  // "Ja" stores the figures it asked for; what the user changed besides is
  // stored only when he says so ("Nein" prints what the file holds).
  TOfferteController &C = FSession.Controller();
  // Any change beyond the calculation goes through the save prompt. AAskedToSave tells the caller
  // that the prompt has already appeared, so it is not shown twice.
  if (C.Modifications() & ~miKalkulation) {
    if (AAskedToSave)
      *AAskedToSave = true;
    return C.AskSaveChanges(sgPrintDocuments);
  }
  // A failed save has said why; its changes stay unsaved.
  return FSession.SaveRecord();
}

// Both go to the user interface, whose calls nest: every BeginBusy here needs one EndBusy on each
// exit path.
void TOfferteReports::BeginBusy() { FSession.Controller().UserInterface().BeginBusy(); }
void TOfferteReports::EndBusy() { FSession.Controller().UserInterface().EndBusy(); }

// Gives an invalid QVariant for a null, inactive or empty dataset or a missing field; callers then
// read 0 or "" through toInt and toString.
QVariant TOfferteReports::FieldValue(TDataSet *ADataSet, const QString &AField) const
{
  if (!ADataSet || !ADataSet->Active() || ADataSet->IsEmpty())
    return QVariant();
  const TField *F = ADataSet->FindField(AField);
  return F ? F->Value() : QVariant();
}

// Takes the value from the first visible row whose treeParent is 0, the room book's top level. It
// is invalid when the table is closed or lacks either field.
QVariant TOfferteReports::RoomBookTop(const QString &AField) const
{
  TMemTable &T = FSession.qRaumdaten();
  if (!T.Active())
    return QVariant();
  const TField *Parent = T.FindField(QStringLiteral("treeParent"));
  const TField *F = T.FindField(AField);
  if (!Parent || !F)
    return QVariant();
  // Read without moving the cursor: the room book's views follow it.
  for (TBookmark B : T.VisibleRecords())
    if (T.RecordValue(B, Parent->Index()).toLongLong() == 0)
      return T.RecordValue(B, F->Index());
  return QVariant();
}

QString TOfferteReports::CorporateIdentityOption() const
{
  TbfwOptionsValuesDB *O = FSession.Controller().DatabaseOptions();
  // Empty when there are no database options.
  return O ? O->GetOption(5, 2)->AsString() : QString();
}

QString TOfferteReports::GetCorporateIdentityStyles() const
{
  const QString Styles = CorporateIdentityOption();
  // An empty option falls back to the default print styles.
  return Styles.isEmpty() ? bfwTextStylesPrintDefault() : Styles;
}

// Writes the report's options XML: export metadata, title, subtitle, the contract's variables and
// the corporate-identity entries. Callers then set sql/filter and sometimes their own reptitle,
// which replace what is written here.
void TOfferteReports::GetReportOptions(TbfwPrintSystemReport &AReport)
{
  TbfwXMLDoc &X = *AReport.Options();
  const QString User = UserName();
  const QString Title = AReport.Title();
  AReport.Report()->Name = Title;
  AReport.Report()->Author = User;
  X.SetPathText(QStringLiteral("export/title"), Title);
  X.SetPathText(QStringLiteral("export/producer"), bfwApplication().Info().Name);
  X.SetPathText(QStringLiteral("export/author"), User);
  X.SetPathText(QStringLiteral("variables/reptitle"), Title);

  const bool Quote = QuoteOpen();
  TDataSet *Vertrag = FSession.qObjektVertrag();
  TDataSet *Objekt = FSession.qObjekt();
  if (Quote) {
    const QString Nr = FieldValue(Vertrag, QStringLiteral("ObjektVertragNr")).toString();
    const QString Adresse = FieldValue(Objekt, QStringLiteral("Adresse")).toString();
    const QString Ort = FieldValue(Objekt, QStringLiteral("PLZOrt")).toString();
    // Empty parts are left out, so a quote with no address gives "<Nr>, <Ort>".
    X.SetPathText(QStringLiteral("export/subject"), JoinNonEmpty({Nr, Adresse, Ort}, QStringLiteral(", ")));
    QString Subtitle = Nr;
    const int Kunde = FieldValue(Objekt, QStringLiteral("FkVerwaltung")).toInt();
    if (Kunde > 0 && FSession.DataModule()) {
      try {
        // The customer's name comes from its own query. If that query fails, only the name is
        // missing from the subtitle, and the error is logged.
        auto P = FSession.DataModule()->CreateQuery(
            QStringLiteral("SELECT Name, Vorname FROM tPerson WHERE PersonID = ?"), QVariantList{Kunde});
        if (!P->IsEmpty()) {
          Subtitle += QStringLiteral(", ") + P->FieldByName(QStringLiteral("Name")).AsString();
          const QString Vorname = P->FieldByName(QStringLiteral("Vorname")).AsString();
          if (!Vorname.isEmpty())
            Subtitle += QStringLiteral(", ") + Vorname;
        }
      } catch (const std::exception &E) {
        Debug(QStringLiteral("customer: ") + ErrorText(E));
      }
    }
    // The result is "<Nr>, <Name>, <Vorname>", a carriage return, then "<Adresse>, <Ort>", each
    // without its empty parts.
    Subtitle += QLatin1Char('\r') + JoinNonEmpty({Adresse, Ort}, QStringLiteral(", "));
    X.SetPathText(QStringLiteral("variables/repsubtitle"), Subtitle);
    // These three variables get the same fixed texts for every quote.
    X.SetPathText(QStringLiteral("variables/dpw"), QStringLiteral("5"));
    X.SetPathText(QStringLiteral("variables/hpw"), QStringLiteral("40"));
    X.SetPathText(QStringLiteral("variables/wpy"), QStringLiteral("52"));
    // Each variable row becomes variables/<lowercased short name>. Names that fail
    // OfferteVariableNameValid are logged and skipped, and unknown data types write nothing.
    if (TDataSet *V = FSession.qVariable(); V && V->Active()) {
      // Controls stay disabled while the cursor walks the rows, and are enabled again after the
      // catch even when an error occurred.
      V->DisableControls();
      try {
        for (V->First(); !V->Eof(); V->Next()) {
          const QString Kurz = V->FieldByName(QStringLiteral("ovvKurz")).AsString().toLower();
          if (!OfferteVariableNameValid(Kurz)) {
            Debug(QStringLiteral("variable skipped: ") + Kurz);
            continue;
          }
          QString Value;
          bool Known = true;
          switch (V->FieldByName(QStringLiteral("ovvDatentyp")).AsInteger()) {
          case 1:
          case 2:
            Value = V->FieldByName(QStringLiteral("ovvValueString")).AsString();
            break;
          case 3:
          case 4:
            Value = QString::number(V->FieldByName(QStringLiteral("ovvValueInteger")).AsLargeInt());
            break;
          case 5:
          case 6:
            Value = conv::FloatToText(V->FieldByName(QStringLiteral("ovvValueDouble")).AsFloat());
            break;
          case 7:
            // An amount goes with its four places, which a report formats exactly.
            Value = Currency::FromDouble(V->FieldByName(QStringLiteral("ovvValueDouble")).AsFloat()).ToString();
            break;
          default:
            Known = false;
            break;
          }
          if (Known)
            X.SetPathText(QStringLiteral("variables/") + Kurz, Value);
        }
        // Returns to the first row after the walk; an error leaves the cursor on the row where it
        // stopped.
        V->First();
      } catch (const std::exception &E) {
        Debug(QStringLiteral("variables: ") + ErrorText(E));
      }
      V->EnableControls();
    }
  } else {
    // Without a quote, subject and subtitle are written empty rather than left as the report was
    // loaded.
    X.SetPathText(QStringLiteral("export/subject"), QString());
    X.SetPathText(QStringLiteral("variables/repsubtitle"), QString());
  }
  X.SetPathText(QStringLiteral("variables/repsectiontitle"), QString());
  X.SetPathText(QStringLiteral("variables/repuser"), User);
  X.SetPathText(QStringLiteral("corporateidentity/styles"), GetCorporateIdentityStyles());
  TbfwOptionsValuesDB *O = FSession.Controller().DatabaseOptions();
  X.SetPathText(QStringLiteral("corporateidentity/logofilename"), O ? O->GetOption(5, 3)->AsString() : QString());
  // The footer logo resource is set only for an open quote whose contract has the branding option
  // "1".
  if (Quote && FSession.BLObjektVertrag() &&
      FSession.BLObjektVertrag()->GetBearbeitungsoption(QStringLiteral("holvar-branding-aktiv")) == QLatin1String("1"))
    X.SetPathText(QStringLiteral("corporateidentity/footer-logo-resourcename"), QStringLiteral("PARTNER_HOLVARSANBRIO"));
  // Both hide flags are reset first, so only the current contract's method can set them.
  X.SetPathText(QStringLiteral("variables/opthidebetrag"), QString());
  X.SetPathText(QStringLiteral("variables/opthideaufwand"), QString());
  if (Quote) {
    const int Methode = FieldValue(Vertrag, QStringLiteral("FkBerechnungsmethode")).toInt();
    // Methods 1 and 2 set opthidebetrag; only method 2 also sets opthideaufwand.
    if (Methode == 1 || Methode == 2)
      X.SetPathText(QStringLiteral("variables/opthidebetrag"), QStringLiteral("1"));
    if (Methode == 2)
      X.SetPathText(QStringLiteral("variables/opthideaufwand"), QStringLiteral("1"));
  }
}

// Converts the stored text with the given styles to RTF and places it in the report's rich object.
// When the conversion fails it logs the error, returns false and leaves the report untouched.
bool TOfferteReports::SetRichSource(TbfwPrintSystemReport &AReport, const QVariant &ASource,
                                    const QString &AStylesXML)
{
  QByteArray Rtf;
  QString Error;
  if (!TbfwRVFunctionItemInfo::ExportDocumentStream(ASource, AStylesXML, TbfwRVFunctionItemInfo::fmtRTF, Rtf,
                                                     &Error)) {
    Debug(QStringLiteral("document: ") + Error);
    return false;
  }
  AReport.SetRichview(kRichObject, Rtf);
  return true;
}

// The report is freed and the busy state ended before any message box, so the message does not
// appear under the hourglass. Returns the runner's result.
int TOfferteReports::RunReport(bool APrint, std::unique_ptr<TbfwPrintSystemReport> AReport)
{
  int Result;
  if (APrint) {
    Result = FRunner->Print(*AReport);
    AReport.reset();
    EndBusy();
    // The print system would say nothing; a user must know the page never came.
    if (Result == psrPrintFailed || Result == psrBuildFailed)
      ShowMessageDialog(Tr("Der Bericht konnte nicht gedruckt werden."), mtError, mbOK);
    return Result;
  }
  Result = FRunner->Preview(AReport);
  AReport.reset();
  EndBusy();
  if (Result == 6)
    ShowMessageDialog(Tr("Es sind keine Daten vorhanden."), mtInformation, mbOK);
  return Result;
}

// Builds the context from the command's tag, the active page and the filter index, and turns it
// into a request. Only the open quote's reports get the calculation check. The report is then
// loaded, configured and run; mbDrucken prints, and every other command previews.
void TOfferteReports::HandleReportClick(const QString &ACommand)
{
  TOfferteController &C = FSession.Controller();
  const TOfferteCommand *Cmd = C.Commands().Find(ACommand);
  if (!Cmd)
    return;
  TOfferteReportContext Ctx;
  // Table names are distinct, so at most one tag matches; a registered command not in the table
  // keeps tag 0.
  for (const TReportCommand &R : kReportCommands)
    if (ACommand == QLatin1String(R.Name))
      Ctx.Tag = R.Tag;
  Ctx.Page = C.ActivePage();
  Ctx.FilterIndex = C.FilterIndex();
  Ctx.ObjektVertragID = QuoteOpen() ? C.ObjektVertragID() : 0;
  // A document is read only on the documents page.
  Ctx.HasDocument = Ctx.Page == pgiUnterlagen && CurrentDocument(Ctx.Document);
  const TOfferteReportRequest Rq = OfferteReportRequest(Ctx);
  if (Rq.PrintDocuments) {
    C.Commands().Click(QStringLiteral("mbUnterlagenErstellen"));
    return;
  }
  // A text that is no GUID ends the command without a word.
  if (Rq.GUID.isEmpty() || !IsGUIDString(Rq.GUID))
    return;
  // The lists of quotes and customers show no figures of the open quote.
  const bool OfQuote =
      Rq.Source != orsNone || (Ctx.ObjektVertragID > 0 && Rq.Filter == ContractFilter(Ctx.ObjektVertragID));
  // Reports that read the contract's text, or whose filter is exactly the contract filter, pass
  // through CheckCalculation first.
  if (OfQuote && !CheckCalculation())
    return;
  if (Rq.Source == orsDocument && C.Services.AskOwnFirm)
    C.Services.AskOwnFirm(ofaPrint);
  // The cache lasts until the report has run, so repeated person fields in one report query each
  // person only once.
  TPersonCache Cache(*this);
  // The data must be bound before LoadReport.
  bfwPrintSystem().SetData(C.DataModule());
  BeginBusy();
  std::unique_ptr<TbfwPrintSystemReport> R = FRunner->LoadReport(StringToGUID(Rq.GUID));
  GetReportOptions(*R);
  R->Options()->SetPathText(QStringLiteral("sql/filter"), Rq.Filter);
  if (!Rq.Title.isEmpty())
    R->Options()->SetPathText(QStringLiteral("variables/reptitle"), Rq.Title);
  if (Rq.Source != orsNone) {
    // The guideline comes from the contract row, and a document comes from its blob.
    const QVariant Source = Rq.Source == orsWegleitung
                                ? FieldValue(FSession.qObjektVertrag(), QStringLiteral("Wegleitung"))
                                : Ctx.Document.Blob;
    // Showing the report without its text would pass for an empty document.
    if (!SetRichSource(*R, Source, GetCorporateIdentityStyles())) {
      R.reset();
      EndBusy();
      ShowMessageDialog(Tr("Das Dokument kann nicht geöffnet werden."), mtError, mbOK);
      return;
    }
  }
  R->SetShowOptionsDialog(ShowReportOptions());
  RunReport(ACommand == QLatin1String("mbDrucken"), std::move(R));
}

void TOfferteReports::mnrdAuswertungenClick()
{
  TOfferteController &C = FSession.Controller();
  TlocApplication &Loc = bfwApplication().Localization();
  Loc.TranslationBegin();
  // 2 with a quote open, 1 with only a database open, 0 otherwise.
  const int MaxState = C.OpenState() == osKalkulation ? 2 : C.OpenState() == osDB ? 1 : 0;
  QUuid Guid;
  // A cancelled browser or a null GUID ends the command. The translation bracket is closed on
  // every exit path.
  if (!FRunner->BrowseReport(MaxState, Guid) || Guid.isNull()) {
    Loc.TranslationEnd();
    return;
  }
  BeginBusy();
  bfwPrintSystem().SetData(C.DataModule());
  std::unique_ptr<TbfwPrintSystemReport> R = FRunner->LoadReport(Guid);
  GetReportOptions(*R);
  // Reports tagged with visible-level "3" get the calculation check and the contract filter; all
  // others run as loaded.
  if (R->Definition()->PathText(QStringLiteral("tags/visible-level")).trimmed() == QLatin1String("3")) {
    // A report of the open quote: its figures as they should be.
    EndBusy();
    if (!CheckCalculation()) {
      Loc.TranslationEnd();
      return;
    }
    BeginBusy();
    // Example: report filter "A" and contract 42 give "(A) AND (tObjektVertrag.ObjektVertragID =
    // 42)". Without an open quote the id is 0.
    const QString Own = QStringLiteral("(") + ContractFilter(QuoteOpen() ? C.ObjektVertragID() : 0) +
                        QStringLiteral(")");
    const QString Filter = R->Options()->PathText(QStringLiteral("sql/filter"));
    R->Options()->SetPathText(QStringLiteral("sql/filter"), Filter.isEmpty() ? Own
                                                                              : QStringLiteral("(") + Filter +
                                                                                    QStringLiteral(") AND ") + Own);
  }
  R->SetShowOptionsDialog(ShowReportOptions());
  RunReport(false, std::move(R));
  Loc.TranslationEnd();
}

// If CheckCalculation has already shown the save prompt, it is not shown again. Otherwise the save
// prompt must be accepted before the documents dialog opens.
void TOfferteReports::mbUnterlagenErstellenClick()
{
  if (!QuoteOpen())
    return;
  TOfferteController &C = FSession.Controller();
  bool Asked = false;
  if (!CheckCalculation(&Asked) || (!Asked && !C.AskSaveChanges(sgPrintDocuments)))
    return;
  // The letters are signed by the own firm.
  if (C.Services.AskOwnFirm)
    C.Services.AskOwnFirm(ofaPrint);
  FRunner->PrintDocumentsDialog();
}

// Empty when no quote is open.
QByteArray TOfferteReports::Wegleitung() const
{
  if (!QuoteOpen())
    return QByteArray();
  const QVariant V = FieldValue(FSession.qObjektVertrag(), QStringLiteral("Wegleitung"));
  // A byte array is returned as stored; any other value is returned as its text in UTF-8.
  if (V.typeId() == QMetaType::QByteArray)
    return V.toByteArray();
  return V.toString().toUtf8();
}

void TOfferteReports::mbWegleitungBearbeitenClick()
{
  if (!QuoteOpen())
    return;
  TDataSet *V = FSession.qObjektVertrag();
  QByteArray Data = Wegleitung();
  QString Error;
  // A result below 0 reports an unreadable text with Error set, 0 ends without storing, and above
  // 0 stores the edited Data.
  const int Result = FRunner->EditRichText(Data, bfwTextStylesDialogsDefault(), Error);
  if (Result < 0) {
    // Nothing opens on a text we cannot read, so nothing overwrites it.
    ShowTaskDialog(Tr("Das Dokument kann nicht geöffnet werden."), Error, mtError, QString(), -1, 0, mbOK);
    return;
  }
  if (Result == 0)
    return;
  try {
    // An edit or insert already in progress is joined rather than started again, and Post stores
    // it as well.
    if (V->State() != dsEdit && V->State() != dsInsert)
      V->Edit();
    V->FieldByName(QStringLiteral("Wegleitung")).SetAsString(QString::fromUtf8(Data));
    V->Post();
  } catch (const std::exception &E) {
    // The new text stays in the edited contract: the user can save again.
    ShowTaskDialog(Tr("Die Wegleitung konnte nicht gespeichert werden."), ErrorText(E), mtError, QString(), -1, 0,
                   mbOK);
  }
  // The tabs reload whether the post succeeded or not.
  Q_EMIT DetailTabsReload();
}

// --- document variables --------------------------------------------------------

QString TOfferteReports::FormatPersonText(int APersonID, int AKind) const
{
  // AKind selects the text: 0 the address, 1 and 10 FormatPersonAddress layouts 0 and 5, 20 first
  // name and name, 30 the place without postal code. Any other kind gives "", and so do no data
  // module and an id of 0 or below.
  TbfwDataModule *Data = FSession.Controller().DataModule();
  if (!Data || APersonID <= 0)
    return QString();
  // Example: person 42 with kind 20 gives key 4220. Kinds stay below 100, so no two keys collide.
  const qint64 CacheKey = qint64(APersonID) * 100 + AKind;
  // Outside a TPersonCache scope the cache is neither read nor filled.
  if (FPersonCacheDepth > 0) {
    const auto It = FPersonTexts.constFind(CacheKey);
    if (It != FPersonTexts.constEnd())
      return It.value();
  }
  QString Text;
  try {
    auto Q = Data->CreateQuery(PersonAddressSQL(APersonID));
    // An unknown person gives "" and is not cached.
    if (Q->IsEmpty())
      return QString();
    // An own firm nobody named yet signs nothing: its lines go without the
    // placeholder rather than print "MANDANT".
    const QString Name = Q->FieldByName(QStringLiteral("Name")).AsString();
    // Only person 1 can be the unnamed own firm.
    const bool Unnamed = APersonID == 1 && TBLPerson::IsOwnFirmPlaceholder(Name);
    switch (AKind) {
    case 0:
      FormatPersonAddress(4, *Q, Data, Text);
      if (Unnamed) {
        // Splits the address at CRLF and drops every line equal to the placeholder name, ignoring
        // case and surrounding spaces.
        QStringList Lines = Text.split(QStringLiteral("\r\n"));
        Lines.removeIf([&Name](const QString &ALine) {
          return ALine.trimmed().compare(Name.trimmed(), Qt::CaseInsensitive) == 0;
        });
        Text = Lines.join(QStringLiteral("\r\n"));
      }
      break;
    case 1:
      FormatPersonAddress(0, *Q, Data, Text);
      break;
    case 10:
      FormatPersonAddress(5, *Q, Data, Text);
      break;
    case 20:
      // The unnamed own firm gets no name text.
      if (!Unnamed)
        Text = QString(Q->FieldByName(QStringLiteral("Vorname")).AsString() + QLatin1Char(' ') + Name).trimmed();
      break;
    case 30: {
      Text = Q->FieldByName(QStringLiteral("PLZOrt")).AsString();
      bool Ok = false;
      // Example: "8000 Zürich" gives "Zürich". "Zürich" and "0000 Ort" stay as they are, since the
      // first four characters must form a nonzero number followed by a space.
      const int Plz = Text.left(4).toInt(&Ok);
      if (Text.size() > 4 && Text.at(4) == QLatin1Char(' ') && Ok && Plz != 0)
        Text = Text.mid(5);
      break;
    }
    default:
      break;
    }
  } catch (const std::exception &E) {
    Debug(QStringLiteral("FormatPersonText: ") + ErrorText(E));
    // A failed query gives "" and nothing is cached.
    return QString();
  }
  if (FPersonCacheDepth > 0)
    FPersonTexts.insert(CacheKey, Text);
  return Text;
}

// The framework handler answers first. This code then replaces the user name and the field keys it
// knows; any other key keeps the framework's value.
void TOfferteReports::GetDocumentVariableValue(TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions,
                                               const TStringList &AParams, QVariant &AValue)
{
  TbfwVarFunctionsCallHandler::HandleGetValue(ASender, AFormat, AOptions, AParams, AValue);
  // The key is the function's name parameter, trimmed.
  const QString K = AParams.Values(VarFuncParamName()).trimmed();
  auto Null = [](const QVariant &V) { return !V.isValid() || V.isNull(); };
  if (ASender && ASender->ID == VarFuncSystem::UserID()) {
    if (SameKey(K, VarFuncSystem::UserNameKey().toLatin1().constData()))
      AValue = UserName();
  } else if (ASender && ASender->ID == VarFuncDocumentInfo::FieldID()) {
    // The own firm answers without a quote as well.
    if (SameKey(K, Key::MandantAdresse))
      AValue = FormatPersonText(1, 0);
    else if (SameKey(K, Key::MandantName))
      AValue = FormatPersonText(1, 20);
    else if (SameKey(K, Key::MandantOrt))
      AValue = FormatPersonText(1, 30);
    else if (QuoteOpen()) {
      TDataSet *V = FSession.qObjektVertrag();
      TDataSet *O = FSession.qObjekt();
      // Methods 1 and 2 take totals from the contract's flat amount and hours; all other methods
      // take them from the room book's top row.
      const int Methode = FieldValue(V, QStringLiteral("FkBerechnungsmethode")).toInt();
      const bool Pauschal = Methode == 1 || Methode == 2;
      const int Kunde = FieldValue(O, QStringLiteral("FkVerwaltung")).toInt();
      const int Kontakt = FieldValue(O, QStringLiteral("FkVerwalter")).toInt();
      auto Float = [&](const QVariant &AV) { return Null(AV) ? QVariant() : QVariant(AV.toDouble()); };
      // Amounts travel as Currency, so a letter shows 166.075 as 166.08.
      auto Amount = [&](const QVariant &AV) {
        return Null(AV) ? QVariant() : VarFromCurrency(Currency::FromDouble(AV.toDouble()));
      };
      if (SameKey(K, Key::Nummer))
        AValue = FieldValue(V, QStringLiteral("ObjektVertragNr"));
      else if (SameKey(K, Key::Dienstleistung))
        AValue = FieldValue(V, QStringLiteral("ObjektVertragBeschreibung"));
      else if (SameKey(K, Key::Datum)) {
        const QVariant D = FieldValue(V, QStringLiteral("OffertDatum"));
        // A null date stays null instead of becoming date value 0.
        AValue = Null(D) ? QVariant() : VarFromDateTime(D.toDouble());
      } else if (SameKey(K, Key::Stundensatz))
        // The contract keeps its rate as the base rate.
        AValue = Amount(FieldValue(V, QStringLiteral("StundensatzBasis")));
      else if (SameKey(K, Key::TotalBetrag)) {
        if (Pauschal)
          AValue = Amount(FieldValue(V, QStringLiteral("PauschalBetrag")));
        else {
          // A month is the year's amount divided in Currency, to four places.
          const QVariant T = RoomBookTop(QStringLiteral("JahrTotalBetrag"));
          AValue = Null(T) ? QVariant() : VarFromCurrency(Currency::FromDouble(T.toDouble()) / 12.0);
        }
      } else if (SameKey(K, Key::TotalAufwand)) {
        if (Pauschal)
          AValue = Float(FieldValue(V, QStringLiteral("PauschalAufwandStd")));
        else {
          const QVariant T = RoomBookTop(QStringLiteral("JahrTotalMinuten"));
          // Example: 7200 minutes a year give 7200 / 60 / 12 = 10 hours a month.
          AValue = Null(T) ? QVariant() : QVariant(T.toDouble() / 60 / 12);
        }
      } else if (SameKey(K, Key::ObjektAdresse))
        AValue = FieldValue(O, QStringLiteral("Adresse"));
      else if (SameKey(K, Key::ObjektOrt))
        AValue = FieldValue(O, QStringLiteral("PLZOrt"));
      else if (SameKey(K, Key::ObjektTitel))
        AValue = FieldValue(O, QStringLiteral("Objektbeschreibung"));
      else if (SameKey(K, Key::KundeAnrede))
        AValue = FormatPersonText(Kunde, 10);
      else if (SameKey(K, Key::KundeAdresse))
        AValue = FormatPersonText(Kunde, 0);
      else if (SameKey(K, Key::KundeName))
        AValue = FormatPersonText(Kunde, 20);
      else if (SameKey(K, Key::KontaktAnrede))
        AValue = FormatPersonText(Kontakt, 10);
      else if (SameKey(K, Key::KontaktAdresse))
        AValue = FormatPersonText(Kontakt, 0);
      else if (SameKey(K, Key::KontaktName))
        AValue = FormatPersonText(Kontakt, 20);
    }
  }
  // A valid but null value becomes an invalid QVariant, so every empty answer reaches
  // ProcessOptionen in one form.
  if (Null(AValue) && AValue.isValid())
    AValue = QVariant();
  TbfwVarFunctionsCallHandler::ProcessOptionen(AValue, AOptions);
}

// --- documents -----------------------------------------------------------------

namespace {

// Reads one row by bookmark without moving the cursor; a missing column gives 0 or an empty value.
TOfferteDocument DocumentOfRow(const TDataSet &AData, TBookmark ARow)
{
  auto Value = [&](const char *AName) {
    const TField *F = AData.FindField(QLatin1String(AName));
    return F ? AData.RecordValue(ARow, F->Index()) : QVariant();
  };
  TOfferteDocument D;
  D.ID = Value("ovpID").toLongLong();
  D.Typ = Value("ovpFkTyp").toInt();
  D.Sortierung = Value("ovpSortierung").toInt();
  D.Bezeichnung = Value("ovpBezeichnung").toString();
  D.Blob = Value("ovpBlob");
  D.Text = Value("ovpText").toString();
  return D;
}

void SortDocuments(QList<TOfferteDocument> &ADocuments)
{
  // Stable sort by Sortierung, and by ID where Sortierung is equal, the same order as the SQL of
  // LoadDocuments.
  std::stable_sort(ADocuments.begin(), ADocuments.end(), [](const TOfferteDocument &A, const TOfferteDocument &B) {
    return A.Sortierung != B.Sortierung ? A.Sortierung < B.Sortierung : A.ID < B.ID;
  });
}

} // namespace

// Only visible rows are listed, in sort order and not in cursor order.
QList<TOfferteDocument> TOfferteReports::Documents() const
{
  QList<TOfferteDocument> Result;
  TDataSet *D = FSession.qDoc();
  if (!D || !D->Active())
    return Result;
  for (TBookmark B : D->VisibleRecords())
    Result << DocumentOfRow(*D, B);
  SortDocuments(Result);
  return Result;
}

bool TOfferteReports::CurrentDocument(TOfferteDocument &ADocument) const
{
  TDataSet *D = FSession.qDoc();
  if (!D || !D->Active() || D->IsEmpty())
    return false;
  ADocument = DocumentOfRow(*D, D->GetBookmark());
  return true;
}

// Queried straight from the database, independent of qDoc's cursor and filter.
QList<TOfferteDocument> TOfferteReports::LoadDocuments() const
{
  QList<TOfferteDocument> Result;
  TbfwDataModule *Data = FSession.Controller().DataModule();
  if (!Data || !QuoteOpen())
    return Result;
  auto Q = Data->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = ? "
                                            "ORDER BY ovpSortierung, ovpID"),
                             QVariantList{FSession.Controller().ObjektVertragID()});
  for (TBookmark B : Q->VisibleRecords())
    Result << DocumentOfRow(*Q, B);
  return Result;
}

// bfwSortOrderDrop maps document ids to new sort values for the order shown; an empty map means
// nothing changes. Only rows whose value differs are posted, all in one transaction.
bool TOfferteReports::MoveDocument(qint64 ADragged, qint64 ATarget)
{
  TDataSet *D = FSession.qDoc();
  TbfwDataModule *Data = FSession.Controller().DataModule();
  if (!D || !D->Active() || !Data)
    return false;
  QList<qint64> Shown;
  for (const TOfferteDocument &Doc : Documents())
    Shown << Doc.ID;
  const QHash<qint64, int> New = bfwSortOrderDrop(Shown, ADragged, ATarget);
  if (New.isEmpty())
    return false;
  // Any pending edit is posted first, so the walk starts in browse mode.
  D->CheckBrowseMode();
  TField &Key = D->FieldByName(QStringLiteral("ovpID"));
  TField &Sort = D->FieldByName(QStringLiteral("ovpSortierung"));
  // One transaction: posting row by row would leave half an order behind.
  bool Ok = Data->TransBegin();
  QString Error = Data->LastErrorMsg();
  D->DisableControls();
  if (Ok) {
    try {
      for (D->First(); !D->Eof(); D->Next()) {
        const auto It = New.constFind(Key.AsLargeInt());
        // Rows missing from the map, or already holding their new value, are skipped; a null sort
        // value is always written.
        if (It == New.constEnd() || (!Sort.IsNull() && Sort.AsInteger() == It.value()))
          continue;
        D->Edit();
        Sort.SetAsInteger(It.value());
        D->Post();
      }
      Ok = Data->TransCommit();
      Error = Data->LastErrorMsg();
    } catch (const std::exception &E) {
      Ok = false;
      Error = ErrorText(E);
    }
  }
  // On failure an open edit is cancelled, the transaction is rolled back and a SQL query is
  // refreshed, so the grid shows the stored order again; a failed refresh is only logged.
  if (!Ok) {
    if (D->State() == dsEdit || D->State() == dsInsert)
      D->Cancel();
    Data->TransRollback();
    try {
      if (auto *Q = dynamic_cast<TSQLQueryBase *>(D))
        Q->Refresh();
    } catch (const std::exception &E) {
      Debug(QStringLiteral("documents: ") + ErrorText(E));
    }
  }
  // The dragged document stays selected whether the move succeeded or not.
  D->Locate(QStringLiteral("ovpID"), ADragged);
  D->EnableControls();
  if (!Ok)
    ShowTaskDialog(Tr("Die Reihenfolge konnte nicht gespeichert werden."), Error, mtError, QString(), -1, 0, mbOK);
  Q_EMIT DocumentPreviewRestart();
  return Ok;
}

bool TOfferteReports::RenameDocument()
{
  TDataSet *D = FSession.qDoc();
  if (!D || !D->Active() || D->IsEmpty())
    return false;
  TField &Name = D->FieldByName(QStringLiteral("ovpBezeichnung"));
  // The field's size limits the name, or 50 when the field reports no size.
  const int Max = Name.Size() > 0 ? Name.Size() : 50;
  QString Text = Name.AsString();
  // Asks again with the typed text until it fits or the user cancels.
  for (;;) {
    if (!ShowInputQuery(Tr("Umbenennen"), Tr("Bitte geben Sie den neuen Namen ein."), Text))
      return false;
    if (Text.size() <= Max)
      break;
    ShowMessageDialog(Tr("Der Name darf höchstens %1 Zeichen lang sein.").arg(Max), mtWarning, mbOK);
  }
  try {
    D->Edit();
    Name.SetAsString(Text);
    D->Post();
  } catch (const std::exception &E) {
    if (D->State() == dsEdit)
      D->Cancel();
    ShowTaskDialog(Tr("Das Dokument konnte nicht umbenannt werden."), ErrorText(E), mtError, QString(), -1, 0, mbOK);
    return false;
  }
  return true;
}

// Passing null to the runner removes the embedded preview.
void TOfferteReports::FreeDocumentPreview() { FRunner->ShowEmbeddedPreview(nullptr); }

// Always removes the old preview first. A new one appears only on the documents page of an open
// quote with a runnable report, and a type-3 document's report runs on the contract filter.
void TOfferteReports::ShowDocumentPreview()
{
  FreeDocumentPreview();
  TOfferteController &C = FSession.Controller();
  if (C.ActivePage() != pgiUnterlagen || !QuoteOpen())
    return;
  TOfferteReportContext Ctx;
  Ctx.Page = pgiUnterlagen;
  Ctx.ObjektVertragID = C.ObjektVertragID();
  Ctx.HasDocument = CurrentDocument(Ctx.Document);
  const TOfferteReportRequest Rq = OfferteReportRequest(Ctx);
  if (Rq.GUID.isEmpty() || !IsGUIDString(Rq.GUID))
    return;
  TPersonCache Cache(*this);
  bfwPrintSystem().SetData(C.DataModule());
  BeginBusy();
  std::unique_ptr<TbfwPrintSystemReport> R = FRunner->LoadReport(StringToGUID(Rq.GUID));
  GetReportOptions(*R);
  R->Options()->SetPathText(QStringLiteral("sql/filter"), ContractFilter(C.ObjektVertragID()));
  if (!Ctx.Document.Bezeichnung.isEmpty())
    R->Options()->SetPathText(QStringLiteral("variables/reptitle"), Ctx.Document.Bezeichnung);
  // An unreadable text leaves the preview empty rather than blank pages.
  if (Rq.Source == orsDocument && !SetRichSource(*R, Ctx.Document.Blob, GetCorporateIdentityStyles())) {
    EndBusy();
    return;
  }
  FRunner->ShowEmbeddedPreview(std::move(R));
  EndBusy();
}

// ATicked holds indices into ADocuments. Each ticked document of type 1 or 3 is loaded and added
// to one multiple report; other types are left out without a word. Documents that fail to load or
// resolve, or fail in the job, go into Job.Skipped. Names grows with each report added, so
// Multi.Failed indices map back to document names.
TOfferteDocumentJob TOfferteReports::PrintDocuments(const QList<TOfferteDocument> &ADocuments,
                                                    const QList<int> &ATicked, QPrinter *APrinter)
{
  TOfferteDocumentJob Job;
  TOfferteController &C = FSession.Controller();
  TPersonCache Cache(*this);
  bfwPrintSystem().SetData(C.DataModule());
  TbfwPrintSystemMultipleReport Multi(&bfwPrintSystem());
  Multi.SetPrinter(APrinter);
  QStringList Names; // of the reports in the job, by their place
  // The raw option, which may be empty, unlike GetCorporateIdentityStyles.
  const QString Styles = CorporateIdentityOption();
  BeginBusy();
  for (int I = 0; I < ADocuments.size(); ++I) {
    if (!ATicked.contains(I))
      continue;
    const TOfferteDocument &D = ADocuments.at(I);
    QUuid Guid;
    if (D.Typ == 1)
      Guid = OfferteDocumentReportGUID();
    else if (D.Typ == 3) {
      if (!IsGUIDString(D.Text.trimmed())) {
        Job.Skipped << D.Bezeichnung;
        continue;
      }
      Guid = StringToGUID(D.Text.trimmed());
    } else
      continue;
    std::unique_ptr<TbfwPrintSystemReport> R = FRunner->LoadReport(Guid);
    if (!R->Loaded()) {
      Job.Skipped << D.Bezeichnung;
      continue;
    }
    GetReportOptions(*R);
    if (APrinter)
      R->Report()->PrinterName = QString(); // the job's printer decides
    if (D.Typ == 1) {
      R->Options()->SetPathText(QStringLiteral("variables/reptitle"), D.Bezeichnung);
      // Without a corporate identity the document keeps its stored looks.
      QElapsedTimer Resolve;
      Resolve.start();
      const bool Resolved = SetRichSource(*R, D.Blob, Styles);
      Job.ResolveSeconds += Resolve.nsecsElapsed() / 1e9;
      if (!Resolved) {
        Job.Skipped << D.Bezeichnung;
        continue;
      }
    } else {
      R->Options()->SetPathText(QStringLiteral("sql/filter"), ContractFilter(C.ObjektVertragID()));
    }
    // The multiple report takes over the report here.
    Multi.AddReport(R.release());
    Names << D.Bezeichnung;
  }
  Job.Result = Multi.Print();
  Job.PrepareSeconds = Multi.BuildSeconds();
  Job.PrintSeconds = Multi.PrintSeconds();
  for (int I : Multi.Failed())
    Job.Skipped << Names.value(I);
  // Printed and Pages count only the reports not listed in Multi.Failed.
  Job.Printed = Multi.Count() - int(Multi.Failed().size());
  for (int I = 0; I < Multi.Count(); ++I)
    if (!Multi.Failed().contains(I))
      Job.Pages += Multi.Report(I)->Report()->PageCount();
  EndBusy();
  if (Multi.Count() > 0 && Job.Result != psrOK && Job.Printed > 0)
    ShowMessageDialog(Tr("Die Dokumente konnten nicht gedruckt werden."), mtError, mbOK);
  // Each skipped name is shown on its own line after "- ".
  if (!Job.Skipped.isEmpty())
    ShowTaskDialog(Tr("Einige Dokumente konnten nicht vorbereitet werden und wurden nicht gedruckt."),
                   QStringLiteral("- ") + Job.Skipped.join(QStringLiteral("\n- ")), mtWarning, QString(), -1, 0,
                   mbOK);
  return Job;
}

// --- detail tabs ---------------------------------------------------------------

TOfferteTemplateInfo TOfferteReports::ShowTemplateInfo() const
{
  // Known is set only when the branding option could be read, and Visible when it is "1". Only
  // then is Text read, and only when the resource file is active and holds the item.
  TOfferteTemplateInfo Info;
  TBLObjektVertrag *BL = FSession.BLObjektVertrag();
  if (!BL || !QuoteOpen())
    return Info;
  try {
    Info.Visible = BL->GetBearbeitungsoption(QStringLiteral("holvar-branding-aktiv")) == QLatin1String("1");
    Info.Known = true;
  } catch (const std::exception &E) {
    Debug(QStringLiteral("template information: ") + ErrorText(E));
    return Info;
  }
  if (!Info.Visible)
    return Info;
  // ResourceFile is an optional callable; without it, Text stays empty.
  TbfwAppResourceFile *Res = ResourceFile ? ResourceFile() : nullptr;
  if (Res && Res->Active() && Res->LocateItem(QUuid(kTemplateInfoItem)))
    Info.Text = Res->DataRichText();
  return Info;
}
