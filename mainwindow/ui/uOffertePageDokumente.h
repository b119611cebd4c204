#pragma once
// The page "Dokumente": the document filter "Alle Dokumente", the quote's
// documents in their order with the buttons "Neu", "Bearbeiten...",
// "Umbenennen", "Drucken" and "Seitenansicht", drag ordering, and the
// preview of the focused document that follows 300 ms after the last change.
// Also the window's side of the reports (TOfferteWindowReportRunner: preview
// host, report browser, print dialog, editor) and the detail tabs
// "Wegleitung" and "Vorlage-Information".
//
//   auto *Runner = new TOfferteWindowReportRunner(Window, Reports);
//   auto *Page = new TOffertePageDokumente(Reports, *Runner);
//   InstallReportDetailTabs(*Details, Reports, Berechnung);
#include "mainwindow/uOfferteReports.h"

#include <QPointer>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class QTextBrowser;
class QTimer;
class TbfwPrintPreview;
class TbfwReportViewer;
class TOfferteBerechnung;
class TOfferteDetails;
class TRibbon;

// The preview inside the page: one prepared report shown at page width.
class TOfferteEmbeddedPreview : public QObject
{
  Q_OBJECT
public:
  explicit TOfferteEmbeddedPreview(QWidget *AParent);
  ~TOfferteEmbeddedPreview() override;
  // Builds and shows AReport (empty: clears). False when it did not build.
  bool Show(std::unique_ptr<TbfwPrintSystemReport> AReport);
  TbfwPrintSystemReport *Report() const { return FReport.get(); }
  TbfwReportViewer *frxPreview;

private:
  std::unique_ptr<TbfwPrintSystemReport> FReport;
};

class TOfferteWindowReportRunner : public QObject, public TOfferteReportRunner
{
  Q_OBJECT
public:
  // The preview host is made at once with the window (AForm, ARibbon).
  TOfferteWindowReportRunner(QWidget *AForm, TRibbon *ARibbon, TOfferteReports &AReports);
  ~TOfferteWindowReportRunner() override;

  TbfwPrintPreview *GetPrintPreview() const { return FPreview; }
  void SetEmbeddedPreview(TOfferteEmbeddedPreview *APreview) { FEmbedded = APreview; }

  int Preview(std::unique_ptr<TbfwPrintSystemReport> &AReport) override;
  bool BrowseReport(int AMaxState, QUuid &AGID) override;
  void ShowEmbeddedPreview(std::unique_ptr<TbfwPrintSystemReport> AReport) override;
  void PrintDocumentsDialog() override;
  int EditRichText(QByteArray &AData, const QString &AStylesXML, QString &AError) override;

  // Seam for tests: the editor on the data (same results as EditRichText).
  std::function<int(QByteArray &, const QString &, QString &)> OnEditRichText;
  // Seam for tests: the print-documents dialog.
  std::function<void()> OnPrintDocumentsDialog;

private:
  QPointer<QWidget> FForm;
  TOfferteReports &FReports;
  TbfwPrintPreview *FPreview;
  QPointer<TOfferteEmbeddedPreview> FEmbedded;
};

// The document grid: drags only within itself, onto another document.
class TOfferteDocsGrid : public QTableWidget
{
  Q_OBJECT
public:
  explicit TOfferteDocsGrid(QWidget *AParent);
  // The document key dragged (the grid's tag while a drag runs).
  qint64 DragID = 0;
  // A drop on the row: the dragged document goes there.
  std::function<void(int ARow)> OnDropRow;
  bool CanDropOn(int ARow) const;

protected:
  void startDrag(Qt::DropActions ASupported) override;
  void dragEnterEvent(QDragEnterEvent *AEvent) override;
  void dragMoveEvent(QDragMoveEvent *AEvent) override;
  void dropEvent(QDropEvent *AEvent) override;
};

class TOffertePageDokumente : public QWidget
{
  Q_OBJECT
public:
  TOffertePageDokumente(TOfferteReports &AReports, TOfferteWindowReportRunner &ARunner, QWidget *AParent = nullptr);
  ~TOffertePageDokumente() override;

  // The document filter; its one entry "Alle Dokumente" lists every kind.
  QComboBox *coUnterlagen;
  TOfferteDocsGrid *gridDocsView;
  QPushButton *btnDocNew, *btnDocEdit, *btnDocRename, *btnDocUnterlagen, *btnDocPreview;
  TOfferteEmbeddedPreview *Preview;
  QTimer *tmUnterlagenPreview;

  // The grid again from the documents, the focused one kept.
  void Reload();
  // The button states (dsDocDataChange).
  void dsDocDataChange();
  void RestartDocumentPreview();
  // The documents in the grid's order, by key.
  QList<qint64> GridIDs() const;
  // A drop of the row ADragged on the row ATarget.
  void gridDocsViewDragDrop(int ADraggedRow, int ATargetRow);
  // How often the preview was made (tests).
  int PreviewCount() const { return FPreviewCount; }

private:
  class TDocLink;
  void CurrentRowChanged();

  TOfferteReports &FReports;
  TOfferteWindowReportRunner &FRunner;
  std::unique_ptr<TDocLink> FLink;
  bool FFilling = false;
  int FPreviewCount = 0;
};

// "Wegleitung" (read-only, under the dialogs' default styles) and
// "Vorlage-Information" in the details of the page "Kalkulation".
void InstallReportDetailTabs(TOfferteDetails &ADetails, TOfferteReports &AReports, TOfferteBerechnung &ABerechnung);
