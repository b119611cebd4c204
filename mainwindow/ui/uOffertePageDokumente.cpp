/*
 * Holds the documents page and its helpers. TOfferteWindowReportRunner is made with the main
 * window: it owns the ribbon-integrated print preview, registers itself with the print system and
 * with TOfferteReports, and answers report requests with dialogs or, when set, with hook
 * functions. The page lists the session's documents in a drag-sortable grid and keeps it in step
 * with the document dataset through a TDataLink. It feeds an embedded report viewer through a 300
 * ms single-shot timer that restarts on each change, so a burst of scrolls builds only one
 * preview. InstallReportDetailTabs refills two read-only detail tabs whenever the reports signal a
 * reload.
 */
#include "mainwindow/ui/uOffertePageDokumente.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwRichViewStyle.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwPrintSystemBrowser.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "documents/ui/ubfwReportViewer.h"
#include "documents/ui/ubfwRichViewSimpleEditor.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/ui/uDlgDocumentCreate.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "platform/richtext/rtxDocument.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/widgets/wdgSmallImages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// This MIME type marks a drag as a row of this grid; drags carrying other data are refused.
const char *kDragMime = "application/x-tralo-document";

QString TypeText(int ATyp)
{
  // Types 0 and 1 both read "Text"; unknown types get an empty text.
  switch (ATyp) {
  case 0:
  case 1:
    return QCoreApplication::translate("TOffertePageDokumente", "Text");
  case 2:
    return QCoreApplication::translate("TOffertePageDokumente", "Kalkulation");
  case 3:
    return QCoreApplication::translate("TOffertePageDokumente", "Auswertung");
  default:
    return QString();
  }
}

int TypeImage(int ATyp)
{
  static const int Images[] = {90, 91, 112, 149};
  // Types outside 0..3 return -1 instead of reading past the table.
  return ATyp >= 0 && ATyp <= 3 ? Images[ATyp] : -1;
}

} // namespace

// --- embedded preview ------------------------------------------------------------

TOfferteEmbeddedPreview::TOfferteEmbeddedPreview(QWidget *AParent) : QObject(AParent)
{
  // The viewer is a child of the AParent widget, not of this object; the page places it in its
  // splitter.
  frxPreview = new TbfwReportViewer(AParent);
  frxPreview->setObjectName(QStringLiteral("frxPreview"));
}

TOfferteEmbeddedPreview::~TOfferteEmbeddedPreview() = default;

bool TOfferteEmbeddedPreview::Show(std::unique_ptr<TbfwPrintSystemReport> AReport)
{
  // The viewer is detached before the old report is destroyed, so it never holds a report that no
  // longer exists.
  frxPreview->SetReport(nullptr); // before the report goes
  FReport.reset();
  bool Ok = true;
  // A null report only clears the preview, and Show returns true.
  if (AReport) {
    Ok = AReport->Build() == psrOK;
    // A report that fails to build is dropped, so the viewer shows nothing and Show returns false.
    if (Ok)
      FReport = std::move(AReport);
  }
  frxPreview->SetReport(FReport ? FReport->Report() : nullptr);
  // Page width once the pages are there.
  frxPreview->FitToWidth();
  return Ok;
}

// --- the window's runner -------------------------------------------------------------

TOfferteWindowReportRunner::TOfferteWindowReportRunner(QWidget *AForm, TRibbon *ARibbon, TOfferteReports &AReports)
    : QObject(AForm), FForm(AForm), FReports(AReports)
{
  // Made with the window: asking for the preview state needs it.
  FPreview = new TbfwPrintPreview(this);
  FPreview->IntegrateInMainform(AForm, ARibbon);
  // Registration here is undone in the destructor, but only while this preview is still the
  // registered one.
  bfwPrintSystem().SetPrintPreview(FPreview);
  FReports.SetRunner(this);
}

TOfferteWindowReportRunner::~TOfferteWindowReportRunner()
{
  FReports.SetRunner(nullptr);
  // If another preview was registered meanwhile, that one is left in place.
  if (bfwPrintSystem().PrintPreview() == FPreview)
    bfwPrintSystem().SetPrintPreview(nullptr);
}

int TOfferteWindowReportRunner::Preview(std::unique_ptr<TbfwPrintSystemReport> &AReport)
{
  // For any result other than psrOK the report stays with the caller, because it is moved only on
  // the showing path.
  const int Prepared = AReport->Prepare();
  if (Prepared == psrBuildFailed)
    ShowReportBuildFailed(*AReport);
  if (Prepared != psrOK)
    return Prepared;
  // The host owns the report from here, also when it does not build.
  return FPreview->ShowReport(std::move(AReport));
}

bool TOfferteWindowReportRunner::BrowseReport(int AMaxState, QUuid &AGID)
{
  // The private report database is preferred over the shared one; with neither, the browse fails.
  TbfwReportDatabase *Store = bfwPrintSystem().ReportDatabasePrivate() ? bfwPrintSystem().ReportDatabasePrivate()
                                                                       : bfwPrintSystem().ReportDatabase();
  if (!Store)
    return false;
  TbfwPrintSystemBrowserDialog Dlg(FForm);
  Dlg.FMax_State = AMaxState;
  if (!Dlg.Execute(*Store))
    return false;
  AGID = Dlg.FReportGID;
  return true;
}

void TOfferteWindowReportRunner::ShowEmbeddedPreview(std::unique_ptr<TbfwPrintSystemReport> AReport)
{
  // Without an embedded preview set by the page, the report is simply destroyed.
  if (FEmbedded)
    FEmbedded->Show(std::move(AReport));
}

void TOfferteWindowReportRunner::PrintDocumentsDialog()
{
  // A set hook replaces the dialog completely.
  if (OnPrintDocumentsDialog) {
    OnPrintDocumentsDialog();
    return;
  }
  TDlgDocumentCreate Dlg(FReports, FForm);
  Dlg.Execute();
}

// Returns -1 when the data cannot be loaded, with AError set. It returns 0 on cancel, leaving
// AData unchanged, and 1 after the edited text is saved back into AData.
int TOfferteWindowReportRunner::EditRichText(QByteArray &AData, const QString &AStylesXML, QString &AError)
{
  if (OnEditRichText)
    return OnEditRichText(AData, AStylesXML, AError);
  TbfwRichViewSimpleEditor Editor(FForm);
  Editor.SetStylesXML(AStylesXML);
  if (!Editor.LoadFromBytes(AData)) {
    AError = Editor.LastError();
    return -1;
  }
  if (!Editor.Execute())
    return 0;
  AData = Editor.SaveToBytes();
  return 1;
}

// --- the grid ----------------------------------------------------------------------

TOfferteDocsGrid::TOfferteDocsGrid(QWidget *AParent) : QTableWidget(AParent)
{
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
}

// A drop is refused outside the rows and on the current row, which is the one being dragged.
bool TOfferteDocsGrid::CanDropOn(int ARow) const { return ARow >= 0 && ARow < rowCount() && ARow != currentRow(); }

void TOfferteDocsGrid::startDrag(Qt::DropActions ASupported)
{
  // The supported actions are ignored; the drag always offers only MoveAction.
  Q_UNUSED(ASupported);
  const int Row = currentRow();
  if (Row < 0)
    return;
  // Column 0 holds the document ID in Qt::UserRole. DragID keeps it only while exec runs and is
  // reset to 0 afterwards.
  DragID = item(Row, 0)->data(Qt::UserRole).toLongLong();
  auto *Mime = new QMimeData;
  Mime->setData(QLatin1String(kDragMime), QByteArray::number(DragID));
  auto *Drag = new QDrag(this);
  Drag->setMimeData(Mime);
  Drag->exec(Qt::MoveAction);
  DragID = 0;
}

void TOfferteDocsGrid::dragEnterEvent(QDragEnterEvent *AEvent)
{
  if (AEvent->source() == this && AEvent->mimeData()->hasFormat(QLatin1String(kDragMime)))
    AEvent->acceptProposedAction();
  else
    AEvent->ignore();
}

void TOfferteDocsGrid::dragMoveEvent(QDragMoveEvent *AEvent)
{
  // Below the last row rowAt gives -1, which CanDropOn rejects.
  const int Row = rowAt(AEvent->position().toPoint().y());
  if (AEvent->source() == this && CanDropOn(Row))
    AEvent->acceptProposedAction();
  else
    AEvent->ignore();
}

void TOfferteDocsGrid::dropEvent(QDropEvent *AEvent)
{
  const int Row = rowAt(AEvent->position().toPoint().y());
  // The rows are ours to renumber; the view moves nothing itself.
  AEvent->setDropAction(Qt::IgnoreAction);
  AEvent->accept();
  if (AEvent->source() == this && CanDropOn(Row) && OnDropRow)
    OnDropRow(Row);
}

// --- the page ----------------------------------------------------------------------

class TOffertePageDokumente::TDocLink : public TDataLink
{
public:
  explicit TDocLink(TOffertePageDokumente &APage) : FPage(APage) {}
  void ActiveChanged() override { Changed(); }
  void DataSetChanged() override { Changed(); }
  // A scroll reloads the grid, updates the buttons and restarts the delayed preview.
  void DataSetScrolled() override
  {
    FPage.Reload();
    FPage.dsDocDataChange();
    FPage.RestartDocumentPreview();
  }
  void RecordChanged(TField *AField) override
  {
    // A null field stands for the whole record, so it is treated like a scroll, including the
    // preview restart.
    if (!AField) {
      DataSetScrolled();
      return;
    }
    FPage.dsDocDataChange();
  }
  // A state change only affects which buttons are enabled.
  void StateChanged() override { FPage.dsDocDataChange(); }
  void RecordInserted(TBookmark) override { Changed(); }
  void RecordUpdated(TBookmark) override { Changed(); }
  void RecordDeleted(TBookmark) override { Changed(); }

private:
  void Changed()
  {
    FPage.Reload();
    FPage.dsDocDataChange();
  }
  TOffertePageDokumente &FPage;
};

TOffertePageDokumente::TOffertePageDokumente(TOfferteReports &AReports, TOfferteWindowReportRunner &ARunner,
                                             QWidget *AParent)
    : QWidget(AParent), FReports(AReports), FRunner(ARunner)
{
  setObjectName(QStringLiteral("pageUnterlagenContent"));
  auto *Split = new QSplitter(Qt::Horizontal, this);
  auto *Left = new QWidget(Split);
  auto *Col = new QVBoxLayout(Left);
  Col->setContentsMargins(0, 0, 0, 0);
  // The filter has one entry: every kind of document is listed.
  coUnterlagen = new QComboBox(Left);
  coUnterlagen->setObjectName(QStringLiteral("coUnterlagen"));
  coUnterlagen->addItem(tr("Alle Dokumente"));
  coUnterlagen->setCurrentIndex(0);
  auto *FilterRow = new QHBoxLayout;
  FilterRow->addWidget(coUnterlagen);
  FilterRow->addStretch(1);
  Col->addLayout(FilterRow);
  gridDocsView = new TOfferteDocsGrid(Left);
  gridDocsView->setObjectName(QStringLiteral("gridDocsView"));
  gridDocsView->setColumnCount(2);
  gridDocsView->setHorizontalHeaderLabels({tr("Typ"), tr("Bezeichnung")});
  gridDocsView->horizontalHeader()->setStretchLastSection(true);
  gridDocsView->verticalHeader()->setVisible(false);
  gridDocsView->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridDocsView->setSelectionMode(QAbstractItemView::SingleSelection);
  gridDocsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Col->addWidget(gridDocsView, 1);
  auto *Buttons = new QHBoxLayout;
  // Creates each button under Left, stores it in the given member and adds it to the button row.
  auto Button = [&](QPushButton *&AButton, const char *AName, const QString &ACaption) {
    AButton = new QPushButton(ACaption, Left);
    AButton->setObjectName(QLatin1String(AName));
    Buttons->addWidget(AButton);
  };
  Button(btnDocNew, "btnDocNew", tr("Neu"));
  Button(btnDocEdit, "btnDocEdit", tr("Bearbeiten..."));
  Button(btnDocRename, "btnDocRename", tr("Umbenennen"));
  Button(btnDocUnterlagen, "btnDocUnterlagen", tr("Drucken"));
  Button(btnDocPreview, "btnDocPreview", tr("Seitenansicht"));
  Buttons->addStretch(1);
  Col->addLayout(Buttons);
  // The viewer goes in the splitter's right pane, with twice the stretch of the list.
  Preview = new TOfferteEmbeddedPreview(Split);
  Split->addWidget(Left);
  Split->addWidget(Preview->frxPreview);
  Split->setStretchFactor(1, 2);
  auto *Main = new QVBoxLayout(this);
  Main->setContentsMargins(0, 0, 0, 0);
  Main->addWidget(Split);
  // The runner sends embedded previews here; the destructor clears this again.
  FRunner.SetEmbeddedPreview(Preview);

  tmUnterlagenPreview = new QTimer(this);
  tmUnterlagenPreview->setObjectName(QStringLiteral("tmUnterlagenPreview"));
  tmUnterlagenPreview->setInterval(300);
  tmUnterlagenPreview->setSingleShot(true);
  connect(tmUnterlagenPreview, &QTimer::timeout, this, [this] {
    tmUnterlagenPreview->stop();
    // FPreviewCount counts each timeout before the reports are asked for the preview.
    ++FPreviewCount;
    FReports.ShowDocumentPreview();
  });
  connect(&FReports, &TOfferteReports::DocumentPreviewRestart, this, &TOffertePageDokumente::RestartDocumentPreview);

  // Every button except rename clicks a named command, so it acts exactly as that command does.
  TOfferteCommands &C = FReports.Session().Controller().Commands();
  connect(btnDocNew, &QPushButton::clicked, this, [&C] { C.Click(QStringLiteral("mbEintragNeu")); });
  connect(btnDocEdit, &QPushButton::clicked, this, [&C] { C.Click(QStringLiteral("mbEintragDetails")); });
  connect(btnDocRename, &QPushButton::clicked, this, [this] { FReports.RenameDocument(); });
  connect(btnDocUnterlagen, &QPushButton::clicked, this, [&C] { C.Click(QStringLiteral("mbUnterlagenErstellen")); });
  connect(btnDocPreview, &QPushButton::clicked, this, [&C] { C.Click(QStringLiteral("mbSeitenansicht")); });
  connect(coUnterlagen, &QComboBox::activated, this, [this] { Reload(); });
  connect(gridDocsView, &QTableWidget::currentCellChanged, this, [this] { CurrentRowChanged(); });
  // The dragged row is the current row, the same row startDrag took its ID from.
  gridDocsView->OnDropRow = [this](int ARow) { gridDocsViewDragDrop(gridDocsView->currentRow(), ARow); };

  // The link is added last, once every widget it touches exists, and is removed in the destructor.
  FLink = std::make_unique<TDocLink>(*this);
  FReports.Session().dsDoc.AddLink(FLink.get());
  Reload();
  dsDocDataChange();
}

TOffertePageDokumente::~TOffertePageDokumente()
{
  FReports.Session().dsDoc.RemoveLink(FLink.get());
  FRunner.SetEmbeddedPreview(nullptr);
}

QList<qint64> TOffertePageDokumente::GridIDs() const
{
  QList<qint64> Result;
  for (int R = 0; R < gridDocsView->rowCount(); ++R)
    Result << gridDocsView->item(R, 0)->data(Qt::UserRole).toLongLong();
  return Result;
}

void TOffertePageDokumente::Reload()
{
  const QList<TOfferteDocument> Docs = FReports.Documents();
  TOfferteDocument Current;
  const bool HasCurrent = FReports.CurrentDocument(Current);
  // FFilling makes CurrentRowChanged ignore the cell changes caused while the rows are rebuilt, so
  // they do not move the dataset.
  FFilling = true;
  // setRowCount drops surplus rows, and setItem replaces the items of the rows that remain.
  gridDocsView->setRowCount(int(Docs.size()));
  int CurrentRow = -1;
  for (int R = 0; R < Docs.size(); ++R) {
    const TOfferteDocument &D = Docs.at(R);
    auto *Typ = new QTableWidgetItem(wdgSmallImage(TypeImage(D.Typ)), TypeText(D.Typ));
    Typ->setData(Qt::UserRole, D.ID);
    gridDocsView->setItem(R, 0, Typ);
    gridDocsView->setItem(R, 1, new QTableWidgetItem(D.Bezeichnung));
    if (HasCurrent && D.ID == Current.ID)
      CurrentRow = R;
  }
  if (CurrentRow >= 0)
    gridDocsView->setCurrentCell(CurrentRow, gridDocsView->currentColumn() < 0 ? 1 : gridDocsView->currentColumn());
  FFilling = false;
}

void TOffertePageDokumente::CurrentRowChanged()
{
  if (FFilling)
    return;
  const int Row = gridDocsView->currentRow();
  TDataSet *D = FReports.Session().qDoc();
  if (Row < 0 || !D || !D->Active())
    return;
  // Moves the document dataset to the record whose ovpID matches the row's ID.
  D->Locate(QStringLiteral("ovpID"), gridDocsView->item(Row, 0)->data(Qt::UserRole).toLongLong());
}

void TOffertePageDokumente::dsDocDataChange()
{
  TDataSet *D = FReports.Session().qDoc();
  // Preview and rename need a browsed, non-empty dataset. Editing also needs a current document of
  // type 1. New and print need only an open dataset.
  const bool Browse = D && D->Active() && D->State() == dsBrowse && !D->IsEmpty();
  btnDocPreview->setEnabled(Browse);
  TOfferteDocument Doc;
  btnDocEdit->setEnabled(Browse && FReports.CurrentDocument(Doc) && Doc.Typ == 1);
  btnDocRename->setEnabled(Browse);
  const bool Quote = D && D->Active();
  btnDocNew->setEnabled(Quote);
  btnDocUnterlagen->setEnabled(Quote);
}

void TOffertePageDokumente::RestartDocumentPreview()
{
  // No preview is scheduled while the application is shutting down.
  if (QCoreApplication::closingDown())
    return;
  tmUnterlagenPreview->stop();
  // Stopping and starting restarts the full 300 ms wait. For example, changes at 0, 100 and 200 ms
  // give a single timeout at 500 ms.
  tmUnterlagenPreview->start();
}

void TOffertePageDokumente::gridDocsViewDragDrop(int ADraggedRow, int ATargetRow)
{
  const QList<qint64> IDs = GridIDs();
  // Checked against the current IDs, so a row index that no longer exists does nothing.
  if (ADraggedRow < 0 || ATargetRow < 0 || ADraggedRow >= IDs.size() || ATargetRow >= IDs.size() ||
      ADraggedRow == ATargetRow)
    return;
  // The move is made by document IDs (dragged, then target), and the grid is then reloaded from
  // the reports.
  FReports.MoveDocument(IDs.at(ADraggedRow), IDs.at(ATargetRow));
  Reload();
}

// --- detail tabs -----------------------------------------------------------------------

void InstallReportDetailTabs(TOfferteDetails &ADetails, TOfferteReports &AReports, TOfferteBerechnung &ABerechnung)
{
  // Builds a read-only browser that fills the tab and does not follow links.
  auto View = [](QWidget *ATab, const char *AName) {
    auto *L = new QVBoxLayout(ATab);
    L->setContentsMargins(0, 0, 0, 0);
    auto *B = new QTextBrowser(ATab);
    B->setObjectName(QLatin1String(AName));
    B->setReadOnly(true);
    B->setOpenLinks(false);
    // Stored texts are shown here: nothing they name is read.
    B->setDocument(new TRichTextDocument(B));
    L->addWidget(B);
    return B;
  };
  QTextBrowser *Wegleitung = View(ADetails.tabWegleitung, "reWegleitungView");
  QTextBrowser *Vorlage = View(ADetails.tabVorlageInformation, "rvVorlage");
  // The guidance view's styles: the built-in dialogs default.
  auto Style = std::make_shared<TbfwRichViewStyle>();
  {
    TbfwTextStylesRepository Repository;
    Repository.LoadFromXML(bfwTextStylesDialogsDefault());
    Style->LoadFromRepository(Repository);
  }
  // The connection's context is ADetails, so it ends when the details widget is destroyed.
  QObject::connect(&AReports, &TOfferteReports::DetailTabsReload, &ADetails,
                   [&ADetails, &AReports, &ABerechnung, Wegleitung, Vorlage, Style] {
                     TRichTextDocumentFormat Format;
                     // An unreadable text shows nothing rather than its bytes.
                     if (!Format.Load(AReports.Wegleitung(), *Wegleitung->document(), Style.get())) {
                       DebugRefusedDocument(Format);
                       Wegleitung->clear();
                     }
                     // Lines is the block count of the guidance text, or 0 when that text is
                     // empty.
                     int Lines = 0;
                     if (!Wegleitung->document()->isEmpty())
                       Lines = Wegleitung->document()->blockCount();
                     const TOfferteTemplateInfo Info = AReports.ShowTemplateInfo();
                     // When the template info is not known, the template tab and its text stay as
                     // they were.
                     if (Info.Known) {
                       Vorlage->clear();
                       if (Info.Visible && !Info.Text.isEmpty()) {
                         TRichTextDocumentFormat F;
                         if (!F.Load(Info.Text, *Vorlage->document())) {
                           DebugRefusedDocument(F);
                           Vorlage->clear();
                         }
                       }
                       ADetails.setTabVisible(ADetails.indexOf(ADetails.tabVorlageInformation), Info.Visible);
                     }
                     // The calculation gets the guidance line count and whether the template tab
                     // is shown.
                     ABerechnung.UpdateDetailTabs(Lines, Info.Known && Info.Visible);
                   });
}
