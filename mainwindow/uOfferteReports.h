#pragma once
// The reports and documents of the main window, without a widget: the
// options every report gets (GetReportOptions), the report commands and the
// report browser, the values of the document variables ("Field", "User"),
// the quote's documents (order, rename, preview, printing them as one job)
// and the guidance text ("Wegleitung"). Made once per window on its
// session; it registers the report commands in the controller's commands.
//
//   TOfferteReports Reports(Session);                 // default runner: the print system
//   Reports.SetRunner(&WindowRunner);                 // preview host, dialogs, editor
//   Reports.HandleReportClick("mnrdAuswertungRaumbuch");
//   auto R = Reports.Runner().LoadReport(Guid);
//   Reports.GetReportOptions(*R);                     // also for the print-documents dialog
//
// Everything that shows a window or touches the printer goes through the
// runner (TOfferteReportRunner), so tests record it instead.
#include "documents/ubfwPrintSystem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <functional>
#include <memory>

class QPrinter;
class TbfwAppResourceFile;
class TbfwCustomVarFunction;
class TDataSet;
class TOfferteSession;
class TStringList;

// One document of the quote (a row of tObjektVertragPosition).
struct TOfferteDocument
{
  qint64 ID = 0;
  int Typ = 0;        // 0 and 1 text, 2 calculation, 3 report
  int Sortierung = 0;
  QString Bezeichnung;
  QVariant Blob;      // the stored text of a text document
  QString Text;       // the report GUID of a report document
};

// What the reports need of the print system and of the window. The
// defaults work on the print system alone (modal preview, no dialogs).
class TOfferteReportRunner
{
public:
  virtual ~TOfferteReportRunner() = default;
  // A report loaded by GUID; a GUID in no store gives an empty report
  // (Loaded() false).
  virtual std::unique_ptr<TbfwPrintSystemReport> LoadReport(const QUuid &AGID);
  // Shows the report. 0: it is shown and the preview took it (AReport is
  // then empty); any other result leaves it with the caller.
  virtual int Preview(std::unique_ptr<TbfwPrintSystemReport> &AReport);
  // Prints on the report's printer: 0, -100, -2 or -3.
  virtual int Print(TbfwPrintSystemReport &AReport);
  // The report browser with that maximum open state; false when cancelled.
  virtual bool BrowseReport(int AMaxState, QUuid &AGID);
  // The preview of the page "Dokumente": shows AReport (prepared, with its
  // options) at page width and keeps it; an empty one clears the preview.
  virtual void ShowEmbeddedPreview(std::unique_ptr<TbfwPrintSystemReport> AReport);
  // The print-documents dialog.
  virtual void PrintDocumentsDialog() {}
  // The rich-text editor on AData with the styles of AStylesXML: 1 saved
  // (AData holds the new text), 0 cancelled, -1 unreadable (AError why).
  virtual int EditRichText(QByteArray &AData, const QString &AStylesXML, QString &AError);
};

// The report command's request, as a pure function of what the window
// shows (HandleReportClick, the preview of the page "Dokumente").
enum TOfferteRichSource { orsNone, orsWegleitung, orsDocument };

struct TOfferteReportContext
{
  int Tag = 0;
  int Page = 0;              // the page shown
  int FilterIndex = 0;       // mbFilter of the quote list
  int ObjektVertragID = 0;   // 0 without a quote
  bool HasDocument = false;  // the page "Dokumente" has a focused document
  TOfferteDocument Document;
};

struct TOfferteReportRequest
{
  QString GUID;                     // empty: no report
  QString Filter;                   // "sql/filter"
  QString Title;                    // empty: the report's own
  TOfferteRichSource Source = orsNone;
  bool PrintDocuments = false;      // "Kalkulation": the print-documents command instead

  bool operator==(const TOfferteReportRequest &) const = default;
};

TOfferteReportRequest OfferteReportRequest(const TOfferteReportContext &AContext);

// The report GUID of a report command's tag; empty for tag 0 and unknown tags.
QString OfferteReportGUID(int ATag);
// The text document report and the guidance-text report.
QUuid OfferteDocumentReportGUID();
QUuid OfferteWegleitungReportGUID();

// Whether ovvKurz, lower-cased, can name an element under "variables/".
bool OfferteVariableNameValid(const QString &AName);

// What the tab "Vorlage-Information" shows.
struct TOfferteTemplateInfo
{
  bool Known = false;   // false: the option could not be read, the tab stays as it was
  bool Visible = false;
  QByteArray Text;      // the resource's rich text; empty when it cannot be read
};

// The result of printing the quote's documents.
struct TOfferteDocumentJob
{
  int Result = 0;        // of the job: 0 printed (or nothing to print), else failed
  int Printed = 0;       // documents in the job
  QStringList Skipped;   // documents that could not be prepared, by name
  // Seconds spent resolving the texts, laying the reports out and printing.
  double ResolveSeconds = 0, PrepareSeconds = 0, PrintSeconds = 0;
  int Pages = 0;         // pages of the job
};

class TOfferteReports : public QObject
{
  Q_OBJECT
public:
  explicit TOfferteReports(TOfferteSession &ASession, QObject *AParent = nullptr);
  ~TOfferteReports() override;

  TOfferteSession &Session() const { return FSession; }
  TOfferteReportRunner &Runner() const { return *FRunner; }
  // ARunner stays the caller's; null restores the default.
  void SetRunner(TOfferteReportRunner *ARunner);
  // The application resource database (for the template information).
  std::function<TbfwAppResourceFile *()> ResourceFile;

  // --- options of every report
  void GetReportOptions(TbfwPrintSystemReport &AReport);
  // Database option 5-2, else the built-in print default.
  QString GetCorporateIdentityStyles() const;
  // Database option 5-2 as it is (empty: documents keep their stored looks).
  QString CorporateIdentityOption() const;

  // --- commands
  void HandleReportClick(const QString &ACommand);
  void mnrdAuswertungenClick();
  void mbUnterlagenErstellenClick();
  void mbWegleitungBearbeitenClick();

  // --- document variables
  void GetDocumentVariableValue(TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions,
                                const TStringList &AParams, QVariant &AValue);
  // Kinds: 0 address block (CR LF), 1 address in one line, 10 letter
  // salutation, 20 first name and name, 30 place without a four-digit
  // postcode.
  QString FormatPersonText(int APersonID, int AKind) const;

  // --- documents
  // The quote's documents in the order of the page: ovpSortierung, then ovpID.
  QList<TOfferteDocument> Documents() const;
  // The document the page focuses; false without one.
  bool CurrentDocument(TOfferteDocument &ADocument) const;
  // The documents for the print-documents dialog, read from the database.
  QList<TOfferteDocument> LoadDocuments() const;
  // Drag ordering: ADragged onto ATarget, renumbered 10, 20, ... in one
  // transaction. False when nothing moved or the order could not be stored
  // (then rolled back, reloaded and said).
  bool MoveDocument(qint64 ADragged, qint64 ATarget);
  // "Umbenennen": asks for the new name and posts it.
  bool RenameDocument();
  // The embedded preview of the focused document (the timer's work).
  void ShowDocumentPreview();
  void FreeDocumentPreview();
  // Prepares every document of ATicked (indexes into ADocuments) and prints
  // them as one job on APrinter; says what was left out and what failed.
  TOfferteDocumentJob PrintDocuments(const QList<TOfferteDocument> &ADocuments, const QList<int> &ATicked,
                                     QPrinter *APrinter);

  // --- detail tabs
  TOfferteTemplateInfo ShowTemplateInfo() const;
  // The contract's guidance text as stored; empty without a quote.
  QByteArray Wegleitung() const;

Q_SIGNALS:
  // The guidance text changed or a quote was opened: the detail tabs reload.
  void DetailTabsReload();
  // The focused document or the page changed: the preview follows.
  void DocumentPreviewRestart();

private:
  void RegisterCommands();
  bool QuoteOpen() const;
  // Before the open quote's figures are shown or printed: when they are out
  // of date, asks whether to calculate them now. Yes calculates and saves
  // the figures (reports read the stored ones); other unsaved changes bring
  // the save question first (AAskedToSave then says so). No goes on with
  // the figures as they are; false for Cancel or when calculating or saving
  // failed.
  bool CheckCalculation(bool *AAskedToSave = nullptr);
  int RunReport(bool APrint, std::unique_ptr<TbfwPrintSystemReport> AReport);
  bool SetRichSource(TbfwPrintSystemReport &AReport, const QVariant &ASource, const QString &AStylesXML);
  QVariant FieldValue(TDataSet *ADataSet, const QString &AField) const;
  QVariant RoomBookTop(const QString &AField) const;
  void BeginBusy();
  void EndBusy();

  // Person texts while one command resolves its documents: a text with
  // hundreds of fields asks for the same few persons again and again.
  class TPersonCache;
  mutable QHash<qint64, QString> FPersonTexts;
  int FPersonCacheDepth = 0;

  TOfferteSession &FSession;
  // The session's hooks outlive this object when the session goes last;
  // they check this first.
  std::shared_ptr<int> FLife = std::make_shared<int>(0);
  std::unique_ptr<TOfferteReportRunner> FDefaultRunner;
  TOfferteReportRunner *FRunner;
};
