/*
 * Loads reports by GUID from the report stores, prepares them once and passes them to the preview,
 * printer or PDF export. A report's template is read from its store row; parent templates resolve
 * through the owner, first in the program folder, then in built-in resources. Prepare runs the
 * options dialog handler, then applies the style sheet, the corporate-identity page style,
 * variables and logos in that order, and refreshes each query dataset. Build, Preview, Print and
 * ExportPDF all start from Prepare, and windows are reached only through the handlers registered
 * on TbfwPrintSystem. The multiple report builds its owned reports and gives those that built to
 * one PrintJob call.
 */
#include "ubfwPrintSystem.h"

#include "ubfwReportExport.h"

#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwTextStylesConst.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwXMLDoc.h"
#include "framework/ubfwlocApp.h"
#include "platform/report/rptPainter.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/sql/sqlQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <limits>
#include <new>

namespace {

// Subsystem name carried by every debug message written here.
const QString kSubSystem = QStringLiteral("Report");

// A repository length in hundredths of a centimetre; ADefault when missing
// or not a number.
double StyleNumber(const TbfwTextStylesRepositoryItem &AItem, TbfwStyleItemProperty AProperty, double ADefault)
{
  bool ok = false;
  // The style value is in hundredths of a centimetre: "250" gives 250, while "" or "abc" gives
  // ADefault.
  const double v = AItem.GetStyleProperty(AProperty, true).trimmed().toDouble(&ok);
  return ok ? v : ADefault;
}

// A text as a string expression: quotes doubled, line ends as chr().
QString QuotedExpression(const QString &AText)
{
  QString s = AText;
  // Quotes are doubled before line ends are replaced, because the replacements add quotes that
  // must stay single: "it's" plus LF plus "ok" becomes 'it''s'+chr(10)+'ok'.
  s.replace(QLatin1Char('\''), QStringLiteral("''"));
  s.replace(QLatin1Char('\r'), QStringLiteral("'+chr(13)+'"));
  s.replace(QLatin1Char('\n'), QStringLiteral("'+chr(10)+'"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QByteArray ReadFile(const QString &APath)
{
  QFile f(APath);
  // A file that cannot be opened gives an empty array, which callers read as "not there".
  if (!f.open(QIODevice::ReadOnly))
    return QByteArray();
  return f.readAll();
}

} // namespace

// Kept outside any namespace, as Q_INIT_RESOURCE requires.
static void InitPrintResources() { Q_INIT_RESOURCE(ubfwPrintSystem); }

QByteArray bfwProgramResource(const QString &AName)
{
  // The function-local static registers the resources exactly once, on the first call.
  static const bool init = (InitPrintResources(), true);
  Q_UNUSED(init);
  // Only letters, digits and "_" pass, so a name cannot carry "/" or "." into the resource path.
  // The name is upper-cased, so "file_reports_fs3" and "FILE_REPORTS_FS3" read the same resource.
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
  if (!valid.match(AName).hasMatch())
    return QByteArray();
  return ReadFile(QStringLiteral(":/rcdata/") + AName.toUpper());
}

// --- TbfwPrintSystem ----------------------------------------------------------

TbfwPrintSystem::TbfwPrintSystem()
{
  // Without an application object the folder stays empty, and only built-in resources are used.
  if (QCoreApplication::instance())
    FProgramFolder = QCoreApplication::applicationDirPath();
}

TbfwPrintSystem::~TbfwPrintSystem() = default;

void TbfwPrintSystem::SetReportDatabaseFilename(const QString &AFilename)
{
  // If the same name is given and its store is already open, that store is kept; any other call
  // replaces the open store with a new one.
  if (AFilename == FReportDatabaseFilename && FReportDatabase)
    return;
  FReportDatabaseFilename = AFilename;
  FReportDatabase = std::make_unique<TbfwReportDatabase>(AFilename, false, true);
}

void TbfwPrintSystem::SetReportDatabasePrivateFilename(const QString &AFilename)
{
  if (AFilename == FReportDatabasePrivateFilename && FReportDatabasePrivate)
    return;
  FReportDatabasePrivateFilename = AFilename;
  FReportDatabasePrivate = std::make_unique<TbfwReportDatabase>(AFilename, false, true);
}

void TbfwPrintSystem::SetData(TbfwDataModule *AData)
{
  FData = AData;
  // The data module is also passed on to the query datasets of reports.
  SetTraloQueryDataModule(AData);
}

TbfwPrintSystemReport *TbfwPrintSystem::LoadReport(const QUuid &AGID, const QString &AOptionsXML)
{
  auto r = std::make_unique<TbfwPrintSystemReport>(this);
  // The options are the caller's to fill afterwards.
  r->LoadByGUID(AGID, QString());
  Q_UNUSED(AOptionsXML);
  // Ownership passes to the caller; a GUID found in no store still gives a report, with Loaded
  // false.
  return r.release();
}

QByteArray TbfwPrintSystem::LoadParentTemplate(const QString &AName) const
{
  // Only a plain file name: a parent never comes from another folder.
  const QString name = QFileInfo(AName.trimmed()).fileName();
  // Only the file name part is kept and it must not start with a dot: " ../base " gives "base",
  // which becomes "base.qrept".
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
  if (!valid.match(name).hasMatch())
    return QByteArray();
  // A name that already has a dot keeps its own extension.
  const QString file = name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".qrept");
  if (!FProgramFolder.isEmpty()) {
    const QString path = FProgramFolder + QLatin1Char('/') + file;
    if (QFileInfo(path).isFile())
      return ReadFile(path);
  }
  // Dots and dashes become "_" so the name passes bfwProgramResource's check, which upper-cases
  // it: "base.qrept" becomes "file_base_qrept" and then FILE_BASE_QREPT.
  QString resource = QStringLiteral("file_") + file;
  resource.replace(QLatin1Char('.'), QLatin1Char('_'));
  resource.replace(QLatin1Char('-'), QLatin1Char('_'));
  return bfwProgramResource(resource);
}

QByteArray TbfwPrintSystem::LoadStyleSheet() const
{
  if (!FProgramFolder.isEmpty()) {
    // A sheet in the program folder takes precedence over the built-in one.
    const QString path = FProgramFolder + QStringLiteral("/reports.fs3");
    if (QFileInfo(path).isFile())
      return ReadFile(path);
  }
  return bfwProgramResource(QStringLiteral("FILE_REPORTS_FS3"));
}

namespace {
// Created by bfwPrintSystem on first use and destroyed by bfwPrintSystemFree.
std::unique_ptr<TbfwPrintSystem> GPrintSystem;
}

TbfwPrintSystem &bfwPrintSystem()
{
  if (!GPrintSystem)
    GPrintSystem = std::make_unique<TbfwPrintSystem>();
  return *GPrintSystem;
}

void bfwPrintSystemFree()
{
  // The next bfwPrintSystem call then builds a new system with no stores, data or handlers.
  GPrintSystem.reset();
}

// --- TbfwPrintSystemReport ----------------------------------------------------

TbfwPrintSystemReport::TbfwPrintSystemReport(TbfwPrintSystem *AOwner)
    : FOwner(AOwner), FXML(std::make_unique<TbfwXMLDoc>(QStringLiteral("root"))),
      FOptions(std::make_unique<TbfwXMLDoc>(QStringLiteral("root"))),
      FReport(std::make_unique<TbfwfrxReport>(this))
{
  // Paired with TranslationEnd in the destructor, so each live report holds one translation begin.
  bfwApplication().Localization().TranslationBegin();
  FReport->Tag = this;
}

TbfwPrintSystemReport::~TbfwPrintSystemReport()
{
  // The engine report is destroyed first, while the translation is still begun.
  FReport.reset();
  bfwApplication().Localization().TranslationEnd();
}

bool TbfwPrintSystemReport::LoadByGUID(const QUuid &AGID, const QString &AOptionsXML)
{
  // An empty string keeps the options as they are.
  if (!AOptionsXML.isEmpty())
    FOptions->LoadXML(AOptionsXML);
  TbfwReportDatabase *store = nullptr;
  // The private store is searched first, so a private report shadows a common one with the same
  // GUID; a null or inactive store is skipped.
  for (TbfwReportDatabase *s : {FOwner->ReportDatabasePrivate(), FOwner->ReportDatabase()})
    if (s && s->Active() && s->LocateReport(AGID)) {
      store = s;
      break;
    }
  // On a miss, FLoaded stays false and FLoadError stays empty.
  if (!store)
    return false;
  TDataSet &items = *store->Items();
  FTitle = items.FieldByName(QStringLiteral("itemName")).AsString();
  bfwApplication().Localization().TranslateString(FTitle);
  FXML->LoadXML(items.FieldByName(QStringLiteral("itemXML")).AsString());
  FTag1 = items.FieldByName(QStringLiteral("itemTag1")).AsInteger();
  FTag2 = items.FieldByName(QStringLiteral("itemTag2")).AsInteger();
  FTag3 = items.FieldByName(QStringLiteral("itemTag3")).AsInteger();
  const QByteArray report = items.FieldByName(QStringLiteral("itemReport")).AsBytes();
  // Parent templates named by the template are fetched through the owner. On an Exception, FLoaded
  // stays false and the message goes to FLoadError, but the title, tags and definition already
  // read stay set.
  try {
    FReport->LoadFromXML(report, [this](const QString &AName) { return FOwner->LoadParentTemplate(AName); });
    FLoaded = true;
  } catch (const Exception &e) {
    FLoadError = e.Message();
    bfwDebug().Write(dlWarning, QStringLiteral("Vorlage „%1“: %2").arg(FTitle, e.Message()), kSubSystem);
  }
  return FLoaded;
}

QStringList TbfwPrintSystemReport::OptionClasses() const
{
  QStringList out;
  for (const TXMLNode &n : FXML->RootNode().SelectNodes(QStringLiteral("options/option"))) {
    const QString c = n.Attribute(QStringLiteral("class"));
    // Options without a class attribute are left out.
    if (!c.isEmpty())
      out << c;
  }
  return out;
}

void TbfwPrintSystemReport::ApplyStyleSheet()
{
  const QByteArray sheet = FOwner->LoadStyleSheet();
  // An empty sheet (no file and no resource) leaves the engine's style sheet unchanged.
  if (!sheet.isEmpty())
    FReport->StyleSheet().LoadFromXML(sheet);
}

void TbfwPrintSystemReport::ApplyCorporateIdentity(double &ALogoWidth, double &ALogoHeight, double &ALogoTop,
                                                   int &ALogoAlignment)
{
  const QString styleGuid = FXML->PathText(QStringLiteral("options/stylesheet")).trimmed();
  // Without a GUID in the definition's options/stylesheet, nothing is applied and the caller's
  // logo values stay as they were.
  if (!IsGUIDString(styleGuid))
    return;
  try {
    TbfwTextStylesRepository repo;
    // The style repository comes from the report options, not from the definition.
    repo.LoadFromXML(FOptions->PathText(QStringLiteral("corporateidentity/styles")));
    if (const TbfwTextStylesRepositoryItem *style = repo.FindItem(QUuid(styleGuid))) {
      for (TReportPage &page : FReport->Template().Pages) {
        // The usable width is taken before the margins change, because the footer scaling below
        // needs both widths.
        const double usableBefore = page.PageWidthMM() - page.MarginLeft - page.MarginRight;
        // Hundredths of a centimetre are converted to millimetres: 250 gives 25 mm, and the
        // default 100 gives 10 mm.
        page.MarginLeft = StyleNumber(*style, sipPageSpaceLeft, 100) / 100 * 10;
        page.MarginTop = StyleNumber(*style, sipPageSpaceTop, 100) / 100 * 10;
        page.MarginRight = StyleNumber(*style, sipPageSpaceRight, 100) / 100 * 10;
        page.MarginBottom = StyleNumber(*style, sipPageSpaceBottom, 100) / 100 * 10;
        if (TReportBand *h = page.FirstBand(bkPageHeader))
          h->Height = StyleNumber(*style, sipPageHeaderHeight, 200) / 100 * kReportPixelsPerCM;
        if (TReportBand *f = page.FirstBand(bkPageFooter)) {
          f->Height = StyleNumber(*style, sipPageFooterHeight, 50) / 100 * kReportPixelsPerCM;
          // The footer texts are laid out across the template's width; with
          // other margins they would run off the paper (the page number
          // sits at the right), so they take the same share of the new one.
          const double usable = page.PageWidthMM() - page.MarginLeft - page.MarginRight;
          if (usableBefore > 0 && usable > 0)
            for (TReportObject &o : f->Objects) {
              // For example, going from 180 mm to 170 mm usable gives a factor of 0.944: an object
              // at Left 600 with Width 100 moves to 566.7 with Width 94.4.
              o.Left *= usable / usableBefore;
              o.Width *= usable / usableBefore;
            }
        }
      }
      // Logo sizes come out in centimetres, where 0 means "not set" for PlaceHeaderLogo; the
      // alignment defaults to 1 (right).
      ALogoWidth = StyleNumber(*style, sipLogoWidth, 0) / 100;
      ALogoHeight = StyleNumber(*style, sipLogoHeight, 0) / 100;
      ALogoTop = StyleNumber(*style, sipLogoTop, 0) / 100;
      ALogoAlignment = int(StyleNumber(*style, sipLogoAlignment, 1));
    }
    // The font of the standard text style applies only when the page style GUID check above
    // passed.
    if (const TbfwTextStylesRepositoryItem *text = repo.FindItem(bfwDefaultTextStyleDef(drStandard).ID)) {
      const QString font = text->GetStyleProperty(sipFontName, true);
      if (!font.isEmpty())
        FReport->StyleSheet().SetFontName(font);
    }
  } catch (const Exception &e) {
    // Any changes made before the Exception, such as margins already set, stay in effect.
    bfwDebug().Write(dlWarning, e.Message(), kSubSystem);
  }
}

void TbfwPrintSystemReport::ApplyVariables()
{
  // Option values by element name in lower case.
  QList<QPair<QString, QString>> values;
  // Values keep their order and any duplicates, and find returns the first one whose lower-cased
  // name matches.
  if (const TXMLNode vars = FOptions->RootNode().SelectSingleNode(QStringLiteral("variables")))
    for (const TXMLNode &n : vars.ChildElements())
      values.append({n.NodeName(), n.Text()});
  auto find = [&](const QString &AName, QString &AText) {
    for (const auto &v : values)
      if (v.first.toLower() == AName) {
        AText = v.second;
        return true;
      }
    return false;
  };
  TReportTemplate &t = FReport->Template();
  for (TReportVariable &v : t.Variables) {
    // Names with blanks are categories, not variables.
    if (v.Name.contains(QLatin1Char(' ')))
      continue;
    QString text;
    if (find(v.Name.toLower().trimmed(), text))
      v.Value = QuotedExpression(text);
  }
  // Options that have no variable of that name in the template are added as new variables.
  for (const auto &v : values)
    if (!t.FindVariable(v.first))
      t.SetVariable(v.first, QuotedExpression(v.second));
}

void TbfwPrintSystemReport::PlaceHeaderLogo(double ALogoWidth, double ALogoHeight, double ALogoTop, int ALogoAlignment)
{
  const QString file = FOptions->PathText(QStringLiteral("corporateidentity/logofilename"));
  if (file.isEmpty())
    return;
  TReportObject *logo = FReport->Template().FindObject(QStringLiteral("imgHeaderLogo"));
  // This needs a picture object named imgHeaderLogo and at least one page, because the first page
  // gives the usable width.
  if (!logo || logo->Kind != okPicture || FReport->Template().Pages.empty())
    return;
  QImage img;
  // Unreadable or empty images are logged and the template's logo is left untouched.
  if (!img.load(file) || img.width() <= 0 || img.height() <= 0) {
    bfwDebug().Write(dlWarning, QStringLiteral("Das Logo „%1“ kann nicht gelesen werden.").arg(file), kSubSystem);
    return;
  }
  logo->Picture = img;
  const TReportPage &page = FReport->Template().Pages.front();
  const double usable = page.PageWidthMM() - page.MarginLeft - page.MarginRight;
  const double ratio = double(img.width()) / img.height();
  // When neither size is set, the template's height is kept and the width follows the ratio,
  // right-aligned with a 1 mm gap: a 400×200 image at height 60 gets width 120.
  if (ALogoWidth == 0 && ALogoHeight == 0) {
    logo->Width = ratio * logo->Height;
    logo->Left = usable * kReportPixelsPerMM - logo->Width - kReportPixelsPerMM;
    return;
  }
  // A set width wins over a set height; the other side follows from the ratio.
  if (ALogoWidth != 0) {
    logo->Width = ALogoWidth * kReportPixelsPerCM;
    logo->Height = logo->Width / ratio;
  } else {
    logo->Height = ALogoHeight * kReportPixelsPerCM;
    logo->Width = ratio * logo->Height;
  }
  logo->Top = ALogoTop * kReportPixelsPerCM;
  // 0 places the logo left with 1 mm inset, 1 places it right with 1 mm gap, and 2 centres it; any
  // other value keeps the template's Left.
  switch (ALogoAlignment) {
  case 0:
    logo->Left = kReportPixelsPerMM;
    break;
  case 1:
    logo->Left = usable * kReportPixelsPerMM - logo->Width - kReportPixelsPerMM;
    break;
  case 2:
    logo->Left = (usable * kReportPixelsPerMM - logo->Width) / 2;
    break;
  default:
    break;
  }
}

void TbfwPrintSystemReport::PlaceFooterLogo()
{
  const QString name = FOptions->PathText(QStringLiteral("corporateidentity/footer-logo-resourcename"));
  if (name.isEmpty())
    return;
  TReportObject *logo = FReport->Template().FindObject(QStringLiteral("imgFooterLogo"));
  if (!logo || logo->Kind != okPicture)
    return;
  QImage img;
  // A name that fails bfwProgramResource's check gives empty data, so the load fails and nothing
  // changes.
  if (!img.loadFromData(bfwProgramResource(name)))
    return;
  logo->Picture = img;
  logo->Visible = true;
  logo->Center = false;
  logo->StretchPicture = true;
  // When the footer logo is shown, the left footer text, if present, is hidden.
  if (TReportObject *left = FReport->Template().FindObject(QStringLiteral("mFooterLeft")))
    left->Visible = false;
}

int TbfwPrintSystemReport::Prepare()
{
  // Once generated, later calls return 0 at once, so options changed afterwards are not applied.
  if (FGenerated)
    return psrOK;
  FReport->Name = FTitle;
  // The dialog runs only when it is enabled and a handler is registered. Cancel returns -100
  // before anything is applied, and FGenerated stays false.
  if (FShowOptionsDialog && FOwner->Handlers().OptionsDialog &&
      !FOwner->Handlers().OptionsDialog(*this, OptionClasses()))
    return psrOptionsCancelled;
  // Cleared so BuildError falls back to the engine's error unless this run sets one.
  FPrepareError.clear();
  try {
    ApplyStyleSheet();
    double logoWidth = 0, logoHeight = 0, logoTop = 0;
    int logoAlignment = 1;
    ApplyCorporateIdentity(logoWidth, logoHeight, logoTop, logoAlignment);
    ApplyVariables();
    PlaceHeaderLogo(logoWidth, logoHeight, logoTop, logoAlignment);
    PlaceFooterLogo();
    FGenerated = true;
    for (const auto &ds : FReport->Datasets())
      if (auto *q = dynamic_cast<TfrxTraloQuery *>(ds.get())) {
        try {
          q->RefreshData();
        } catch (const std::bad_alloc &) {
          throw;
        } catch (const std::exception &e) {
          bfwDebug().Write(dlWarning, QString::fromUtf8(e.what()), kSubSystem);
        }
        // A query stopped at its deadline or caps fails the report with its
        // reason; one the user cancelled ends it as a cancel does.
        if (q->Stopped()) {
          FGenerated = false;
          if (q->StoppedByUser())
            return psrOptionsCancelled;
          FPrepareError = q->LastError();
          bfwDebug().Write(dlWarning, QStringLiteral("%1: %2").arg(q->Name(), FPrepareError), kSubSystem);
          return psrBuildFailed;
        }
      }
  } catch (const std::bad_alloc &) {
    // The report fails; the program goes on.
    FGenerated = false;
    FPrepareError = ReportOutOfMemoryText();
    bfwDebug().Write(dlWarning, FPrepareError, kSubSystem);
    return psrBuildFailed;
  }
  return psrOK;
}

QString TbfwPrintSystemReport::BuildError() const
{
  // The preparation error takes precedence over the engine's layout error.
  return FPrepareError.isEmpty() ? FReport->LastError() : FPrepareError;
}

// The largest int as the page count lays out every page.
int TbfwPrintSystemReport::Build() { return BuildFirstPages(std::numeric_limits<int>::max()); }

int TbfwPrintSystemReport::BuildFirstPages(int ACount)
{
  const int r = Prepare();
  if (r != psrOK)
    return r;
  // A layout failure leaves FPrepareError empty, so BuildError then reports the engine's
  // LastError.
  if (!FReport->BeginLayout() || !FReport->LayoutPages(ACount)) {
    bfwDebug().Write(dlWarning, FReport->LastError(), kSubSystem);
    return psrBuildFailed;
  }
  // Errors the engine collected but that did not stop the layout are only logged, and the result
  // stays 0.
  for (const QString &e : FReport->Errors())
    bfwDebug().Write(dlInfo, QStringLiteral("%1: %2").arg(FTitle, e), kSubSystem);
  return psrOK;
}

int TbfwPrintSystemReport::Preview()
{
  const int r = Prepare();
  if (r != psrOK)
    return r;
  // Without a Preview handler, the report is only built and not shown.
  if (FOwner->Handlers().Preview)
    return FOwner->Handlers().Preview(*this);
  return Build();
}

int TbfwPrintSystemReport::Print()
{
  const int r = Prepare();
  if (r != psrOK)
    return r;
  // Build's own Prepare returns at once because this one already generated. Exceptions from the
  // build or the handler give -2.
  try {
    const int b = Build();
    if (b != psrOK)
      return b;
    if (!FOwner->Handlers().Print)
      return psrPrintFailed;
    return FOwner->Handlers().Print(*this);
  } catch (const std::exception &e) {
    bfwDebug().Write(dlWarning, QString::fromUtf8(e.what()), kSubSystem);
    return psrPrintFailed;
  }
}

int TbfwPrintSystemReport::ExportPDF(const QString &AFileName, QString *AError)
{
  const int r = Build();
  if (r != psrOK)
    return r;
  // The PDF metadata comes from the options and the title; a failed export gives -2.
  const TReportPDFInfo info = ReportExportInfo(*FOptions, FTitle);
  return ExportReportPDF(*FReport, AFileName, info, AError) ? psrOK : psrPrintFailed;
}

int TbfwPrintSystemReport::SetRichview(const QString &AComponentUserName, const QByteArray &ARTF)
{
  FReport->SetRichText(AComponentUserName, ARTF);
  return 0;
}

// --- TbfwPrintSystemMultipleReport ---------------------------------------------

void TbfwPrintSystemMultipleReport::AddReport(TbfwPrintSystemReport *AReport)
{
  // The job takes ownership of the report.
  FReports.emplace_back(AReport);
}

int TbfwPrintSystemMultipleReport::Print()
{
  FFailed.clear();
  FBuildSeconds = FPrintSeconds = 0;
  QElapsedTimer timer;
  timer.start();
  std::vector<TbfwPrintSystemReport *> built;
  int result = psrOK;
  for (size_t i = 0; i < FReports.size(); ++i) {
    TbfwPrintSystemReport &r = *FReports[i];
    // Each report's own print dialog is switched off, since the job prints without one.
    r.Report()->ShowPrintDialog = false;
    // Starts as -2 so that an exception in Build counts as a failure.
    int one = psrPrintFailed;
    try {
      one = r.Build();
    } catch (const std::exception &e) {
      bfwDebug().Write(dlWarning, QString::fromUtf8(e.what()), kSubSystem);
    }
    if (one == psrOK) {
      built.push_back(&r);
      continue;
    }
    // The failed report's index is recorded, and the result keeps the first failure's code.
    FFailed << int(i);
    if (result == psrOK)
      result = one;
  }
  FBuildSeconds = timer.nsecsElapsed() / 1e9;
  // If none built, the result is the first failure's code, or 0 when the job has no reports.
  if (built.empty())
    return result;
  // Reports that built are still not printed when no PrintJob handler is registered.
  if (!FOwner->Handlers().PrintJob)
    return psrPrintFailed;
  try {
    timer.restart();
    // FPrinter may be null; the handler then chooses the printer from the first report.
    const int printed = FOwner->Handlers().PrintJob(built, FPrinter);
    FPrintSeconds = timer.nsecsElapsed() / 1e9;
    return printed;
  } catch (const std::exception &e) {
    bfwDebug().Write(dlWarning, QString::fromUtf8(e.what()), kSubSystem);
    return psrPrintFailed;
  }
}
