#pragma once
// The print preview inside the main window: its viewer covers the window's
// client area, its ribbon tab "Seitenansicht" replaces the other tabs and
// the window's other controls are disabled while a report is shown. From
// it the user prints, zooms, pages and exports to Word, Excel and PDF;
// every export and Escape close it, which frees the report.
//
//   Preview = new TbfwPrintPreview(Window);
//   Preview->IntegrateInMainform(Window, Window->Ribbon());
//   Preview->ShowReport(std::move(Report));      // the preview owns it now
#include "documents/ui/ubfwReportViewer.h"
#include "framework/ui/ubcxNumberEdit.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QWidget;
class TRibbon;
class TRibbonTab;
class TbfwPrintSystemReport;
class TbfwReportViewer;

class TbfwPrintPreview : public QObject
{
  Q_OBJECT
public:
  explicit TbfwPrintPreview(QObject *AOwner = nullptr);
  ~TbfwPrintPreview() override;

  // Places the viewer over AForm's client area (a QMainWindow's central
  // widget, else AForm) and adds the hidden tab "Seitenansicht" to ARibbon.
  void IntegrateInMainform(QWidget *AForm, TRibbon *ARibbon);

  // Builds the report's first pages and shows them, the viewer lays out the
  // rest as it goes; the preview owns the report from here on. The build
  // result (0, -100, -3); on failure the report is freed at once.
  int ShowReport(std::unique_ptr<TbfwPrintSystemReport> AReport);
  TbfwPrintSystemReport *Report() const { return FReport.get(); }

  void InitPreview();
  void Activate() { SetActive(true); }
  bool Active() const { return FActive; }
  // Deactivates, frees the report, then DonePreview.
  void ClosePreview();
  void DonePreview();

  TbfwReportViewer *Viewer() const { return FViewer; }
  TRibbonTab *RibbonTab() const { return FRibbonTab; }

  void Print();
  void ExportWord();
  void ExportExcel();
  void ExportPDF();

  QAction *actDrucken, *actWord, *actExcel, *actPDF;
  QAction *act100, *actSeitenbreite, *actGanzeSeite;
  QAction *actErsteSeite, *actVorherigeSeite, *actNaechsteSeite, *actLetzteSeite, *actSchliessen;
  QComboBox *cbZoom;
  TbcxNumberSpinBox *sePage;

  // Seams for tests: the print dialog (true prints), the save dialog (the
  // chosen file, empty when cancelled) and opening a written file.
  static void SetPrintDialogHook(std::function<bool(QPrinter &APrinter)> AHook);
  static void SetSaveDialogHook(
      std::function<QString(const QString &ASuggested, const QString &AFilter, const QString &ASuffix)> AHook);
  static void SetOpenDocumentHook(std::function<bool(const QString &AFileName)> AHook);

Q_SIGNALS:
  // After every change of the active state.
  void OnReportPreviewChange();

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void SetActive(bool AValue);
  void SetZoom(double AFactor);
  void ZoomTextChanged(const QString &AText);
  void UpdateControls();
  void PlaceViewer();
  QString ExportFile(const QString &ASuffix, const QString &AFilter);
  // Printing and exports need every page: the rest is laid out first.
  bool CompleteLayout(QString *AError = nullptr);
  // AOpen: the written file is opened; else the user is told where it is.
  void FinishExport(bool AOK, const QString &AFileName, const QString &AError, bool AOpen = true);

  TbfwReportViewer *FViewer = nullptr;
  QPointer<QWidget> FMainForm;
  QPointer<QWidget> FHost;
  TRibbon *FRibbon = nullptr;
  TRibbonTab *FRibbonTab = nullptr;
  TRibbonTab *FRibbonTabActiveBefore = nullptr;
  QList<TRibbonTab *> FTabsVisibleBefore;
  QPointer<QWidget> FFocusedControlBeforePreview;
  std::unique_ptr<TbfwPrintSystemReport> FReport;
  bool FActive = false;
  bool FUpdatingControls = false;
};
