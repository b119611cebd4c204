/*
 * Shows a built report in a viewer laid over the main window's client area, with a ribbon tab of
 * print, export, zoom and page actions. IntegrateInMainform must run first so the viewer has a
 * window to sit on and the ribbon tab exists. ShowReport builds the first pages, hands the report
 * to the viewer and activates the preview: the tab replaces the other ribbon tabs, the window's
 * other widgets are disabled and an application-wide event filter maps keys to actions.
 * ClosePreview reverses this, detaches the viewer before the report is freed and restores the
 * earlier focus. Static hooks replace the print, save and open-document dialogs.
 */
#include "ubfwPrintPreview.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportExport.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "documents/ui/ubfwReportViewer.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "platform/os/osShellFolders.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/widgets/wdgRibbon.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrintDialog>

#include <cmath>

namespace {

// Zoom bounds as factors: 0.1 is 10 %, 10.0 is 1000 %.
const double kMinZoom = 0.1, kMaxZoom = 10.0;
// Laid out before the preview shows; a small report is whole at once.
const int kFirstPages = 20;

// Each hook is a function-local static, empty until its static setter runs; while set it replaces
// the matching dialog or shell call.
std::function<bool(QPrinter &)> &PrintDialogHook()
{
  static std::function<bool(QPrinter &)> hook;
  return hook;
}
std::function<QString(const QString &, const QString &, const QString &)> &SaveDialogHook()
{
  static std::function<QString(const QString &, const QString &, const QString &)> hook;
  return hook;
}
std::function<bool(const QString &)> &OpenDocumentHook()
{
  static std::function<bool(const QString &)> hook;
  return hook;
}

// The object name lets the action be found by name among the owner's children.
QAction *NewAction(QObject *AOwner, const QString &AText, const char *AName)
{
  auto *a = new QAction(AText, AOwner);
  a->setObjectName(QLatin1String(AName));
  return a;
}

} // namespace

void TbfwPrintPreview::SetPrintDialogHook(std::function<bool(QPrinter &)> AHook)
{
  PrintDialogHook() = std::move(AHook);
}
void TbfwPrintPreview::SetSaveDialogHook(std::function<QString(const QString &, const QString &, const QString &)> AHook)
{
  SaveDialogHook() = std::move(AHook);
}
void TbfwPrintPreview::SetOpenDocumentHook(std::function<bool(const QString &)> AHook)
{
  OpenDocumentHook() = std::move(AHook);
}

TbfwPrintPreview::TbfwPrintPreview(QObject *AOwner) : QObject(AOwner)
{
  // Created without a parent; the destructor frees it when it was never placed into a window.
  FViewer = new TbfwReportViewer;
  FViewer->setObjectName(QStringLiteral("frxPreview"));
  FViewer->hide();
  // Every viewer change refreshes the page box and the zoom text.
  connect(FViewer, &TbfwReportViewer::PreviewChanged, this, &TbfwPrintPreview::UpdateControls);
  // Pages laid out while the user looks at the first ones may still fail
  // (out of memory): the user is told, and the preview ends. Queued, so
  // that the viewer has left its layout step when the report goes.
  connect(
      FViewer, &TbfwReportViewer::LayoutFailed, this,
      [this] {
        // The preview may have closed before the queued call arrives; then there is nothing to
        // report.
        if (!FReport)
          return;
        ShowReportBuildFailed(*FReport);
        ClosePreview();
      },
      Qt::QueuedConnection);

  actDrucken = NewAction(this, tr("Drucken"), "actDrucken");
  actWord = NewAction(this, tr("Word"), "actWord");
  actExcel = NewAction(this, tr("Excel"), "actExcel");
  actPDF = NewAction(this, tr("PDF"), "actPDF");
  act100 = NewAction(this, QStringLiteral("100%"), "act100");
  actSeitenbreite = NewAction(this, tr("Seitenbreite"), "actSeitenbreite");
  actGanzeSeite = NewAction(this, tr("Ganze Seite"), "actGanzeSeite");
  actErsteSeite = NewAction(this, tr("Erste Seite"), "actErsteSeite");
  actVorherigeSeite = NewAction(this, tr("Vorherige Seite"), "actVorherigeSeite");
  actNaechsteSeite = NewAction(this, tr("Nächste Seite"), "actNaechsteSeite");
  actLetzteSeite = NewAction(this, tr("Letzte Seite"), "actLetzteSeite");
  actSchliessen = NewAction(this, tr("Druckvorschau schliessen"), "actSchliessen");

  cbZoom = new QComboBox;
  cbZoom->setObjectName(QStringLiteral("cbZoom"));
  cbZoom->setEditable(true);
  cbZoom->setInsertPolicy(QComboBox::NoInsert);
  // Inline completion would turn a typed "20" into "200%".
  cbZoom->setCompleter(nullptr);
  cbZoom->addItems({QStringLiteral("200%"), QStringLiteral("100%"), QStringLiteral("50%"), QStringLiteral("25%"),
                    tr("Seitenbreite"), tr("Ganze Seite")});
  // The maximum stays 1 until UpdateControls sets it to the page count.
  sePage = new TbcxNumberSpinBox;
  sePage->setObjectName(QStringLiteral("sePage"));
  sePage->setDecimals(0);
  sePage->SetWholeNumbers(true);
  sePage->setPrefix(tr("Seite "));
  sePage->setMinimum(1);
  sePage->setMaximum(1);

  connect(actDrucken, &QAction::triggered, this, &TbfwPrintPreview::Print);
  connect(actWord, &QAction::triggered, this, &TbfwPrintPreview::ExportWord);
  connect(actExcel, &QAction::triggered, this, &TbfwPrintPreview::ExportExcel);
  connect(actPDF, &QAction::triggered, this, &TbfwPrintPreview::ExportPDF);
  // Goes through SetZoom, so the factor is bounded and the controls refresh.
  connect(act100, &QAction::triggered, this, [this] { SetZoom(1.0); });
  connect(actSeitenbreite, &QAction::triggered, this, [this] { FViewer->FitToWidth(); UpdateControls(); });
  connect(actGanzeSeite, &QAction::triggered, this, [this] { FViewer->FitInView(); UpdateControls(); });
  connect(actErsteSeite, &QAction::triggered, this, [this] { FViewer->SetCurrentPage(1); UpdateControls(); });
  // The page moves are clamped: previous stops at page 1, next at the last page.
  connect(actVorherigeSeite, &QAction::triggered, this,
          [this] { FViewer->SetCurrentPage(qMax(1, FViewer->CurrentPage() - 1)); UpdateControls(); });
  connect(actNaechsteSeite, &QAction::triggered, this, [this] {
    FViewer->SetCurrentPage(qMin(FViewer->PageCount(), FViewer->CurrentPage() + 1));
    UpdateControls();
  });
  connect(actLetzteSeite, &QAction::triggered, this, [this] { FViewer->SetCurrentPage(FViewer->PageCount()); UpdateControls(); });
  connect(actSchliessen, &QAction::triggered, this, &TbfwPrintPreview::ClosePreview);
  // Chosen items count at once. The box reports only texts of its list as
  // activated, so a typed text counts when Return or leaving the box
  // confirms it; the box's own updates leave it unmodified.
  connect(cbZoom, &QComboBox::textActivated, this, &TbfwPrintPreview::ZoomTextChanged);
  // Only user typing sets isModified; setEditText from UpdateControls leaves it unset, so the
  // box's own updates do not zoom again.
  connect(cbZoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (cbZoom->lineEdit()->isModified())
      ZoomTextChanged(cbZoom->currentText());
  });
  // UpdateControls changes the maximum and the value, which emits valueChanged; the flag keeps
  // that from moving the viewer and calling UpdateControls again.
  connect(sePage, &QDoubleSpinBox::valueChanged, this, [this](double APage) {
    if (!FUpdatingControls) {
      FViewer->SetCurrentPage(int(APage));
      UpdateControls();
    }
  });

  // The viewer gets a background only when the skin supplies a color.
  const QString color = bfwSkinFormContentColor();
  if (!color.isEmpty())
    FViewer->setStyleSheet(QStringLiteral("TbfwReportViewer > QWidget { background: %1; }").arg(color));
}

TbfwPrintPreview::~TbfwPrintPreview()
{
  // The application filter is installed only while active; removing it here covers a preview
  // destroyed while still showing.
  qApp->removeEventFilter(this);
  // The tab is freed only when the ribbon no longer parents it.
  if (FRibbonTab && !FRibbonTab->parent())
    delete FRibbonTab;
  // Controls never placed into a window are ours to free.
  if (!FViewer->parent())
    delete FViewer;
  if (!cbZoom->parent())
    delete cbZoom;
  if (!sePage->parent())
    delete sePage;
}

void TbfwPrintPreview::IntegrateInMainform(QWidget *AForm, TRibbon *ARibbon)
{
  FMainForm = AForm;
  FRibbon = ARibbon;
  auto *main = qobject_cast<QMainWindow *>(AForm);
  // A QMainWindow with a central widget uses that widget as host; any other form is its own host.
  FHost = main && main->centralWidget() ? main->centralWidget() : AForm;
  FViewer->hide();
  // Over the client area, not inside it: a splitter or a layout there would
  // take the viewer in as one more pane.
  FViewer->setParent(FHost == AForm ? AForm : FHost->parentWidget());
  // Resizes and moves of the host reach eventFilter, which re-places the viewer.
  FHost->installEventFilter(this);
  PlaceViewer();
  if (!ARibbon)
    return;
  FRibbonTab = ARibbon->AddTab(tr("Seitenansicht"));
  FRibbonTab->setObjectName(QStringLiteral("rbMainAllgemein"));
  TRibbonGroup *g = FRibbonTab->AddGroup(tr("Drucken"));
  g->AddLargeButton(actDrucken);
  g->AddLargeButton(actWord);
  g->AddLargeButton(actExcel);
  g->AddLargeButton(actPDF);
  g = FRibbonTab->AddGroup(tr("Zoom"));
  g->AddLargeButton(act100);
  g->AddLargeButton(actSeitenbreite);
  g->AddLargeButton(actGanzeSeite);
  g->AddSmallWidget(cbZoom);
  g = FRibbonTab->AddGroup(tr("Vorschau"));
  g->AddLargeButton(actErsteSeite);
  g->AddLargeButton(actVorherigeSeite);
  g->AddLargeButton(actNaechsteSeite);
  g->AddLargeButton(actLetzteSeite);
  g->AddSmallWidget(sePage);
  g->AddLargeButton(actSchliessen);
  // Hidden until SetActive(true) shows it.
  ARibbon->SetTabVisible(FRibbonTab, false);
}

void TbfwPrintPreview::PlaceViewer()
{
  // The window may have been given another client area since.
  if (auto *main = qobject_cast<QMainWindow *>(FMainForm.data()); main && main->centralWidget() &&
                                                                 main->centralWidget() != FHost) {
    if (FHost)
      FHost->removeEventFilter(this);
    FHost = main->centralWidget();
    FHost->installEventFilter(this);
  }
  if (!FHost)
    return;
  // When the host is the viewer's parent, its rect (origin 0,0) fills it; otherwise the host's
  // geometry is already in the shared parent's coordinates.
  FViewer->setGeometry(FHost == FViewer->parentWidget() ? FHost->rect() : FHost->geometry());
}

int TbfwPrintPreview::ShowReport(std::unique_ptr<TbfwPrintSystemReport> AReport)
{
  // Only one report is shown at a time; a previous one is closed and freed first.
  if (FReport)
    ClosePreview();
  // The first pages now, the rest while the user looks at them.
  const int built = AReport ? AReport->BuildFirstPages(kFirstPages) : psrBuildFailed;
  if (built == psrBuildFailed && AReport)
    ShowReportBuildFailed(*AReport);
  if (built != psrOK)
    return built;
  // Ownership passes to the preview only on success.
  FReport = std::move(AReport);
  FViewer->SetReport(FReport->Report());
  InitPreview();
  return psrOK;
}

void TbfwPrintPreview::InitPreview()
{
  // DonePreview gives this widget the focus back.
  FFocusedControlBeforePreview = QApplication::focusWidget();
  SetActive(true);
  if (FMainForm)
    FMainForm->update();
  // Shortcuts are set only while the preview shows and cleared in DonePreview, so they do not act
  // on the window otherwise.
  actDrucken->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  actNaechsteSeite->setShortcut(QKeySequence(Qt::Key_PageDown));
  actVorherigeSeite->setShortcut(QKeySequence(Qt::Key_PageUp));
  actSchliessen->setShortcut(QKeySequence(Qt::Key_Escape));
  FViewer->setFocus();
  UpdateControls();
}

void TbfwPrintPreview::SetActive(bool AValue)
{
  // A repeated call does nothing, so the saved tab state is not overwritten.
  if (FActive == AValue)
    return;
  FActive = AValue;
  if (FRibbon && FRibbonTab) {
    if (AValue) {
      // Remembers the active tab and every other tab visible now, to restore both on leaving.
      FRibbonTabActiveBefore = FRibbon->ActiveTab();
      FTabsVisibleBefore.clear();
      for (TRibbonTab *t : FRibbon->Tabs())
        if (t != FRibbonTab && FRibbon->IsTabVisible(t))
          FTabsVisibleBefore << t;
      FRibbon->SetTabVisible(FRibbonTab, true);
      FRibbon->SetActiveTab(FRibbonTab);
      for (TRibbonTab *t : FRibbon->Tabs())
        if (t != FRibbonTab)
          FRibbon->SetTabVisible(t, false);
    } else {
      // The tabs come back as they were: one the window keeps hidden stays so.
      for (TRibbonTab *t : FRibbon->Tabs())
        if (t != FRibbonTab && !t->IsContextual() && FTabsVisibleBefore.contains(t))
          FRibbon->SetTabVisible(t, true);
      FRibbon->SetActiveTab(FRibbonTabActiveBefore);
      FRibbon->SetTabVisible(FRibbonTab, false);
    }
  }
  // Everything on the window but the ribbon and the viewer.
  auto enable = [&](QWidget *AParent) {
    if (!AParent)
      return;
    for (QObject *o : AParent->children()) {
      auto *w = qobject_cast<QWidget *>(o);
      // The ribbon and its ancestors stay enabled, since a disabled ancestor would disable the
      // ribbon too; top-level windows, the viewer and the host are skipped as well.
      if (!w || w == FViewer || w == FHost || w->isWindow() || w->isAncestorOf(FRibbon) || w == FRibbon)
        continue;
      if (FRibbon && (FRibbon->isAncestorOf(w)))
        continue;
      w->setEnabled(!AValue);
    }
  };
  // Only direct children are switched; nested widgets follow their parent's enabled state.
  enable(FHost);
  // When the host is the form itself, its children are switched once.
  if (FMainForm != FHost)
    enable(FMainForm);
  if (AValue) {
    PlaceViewer();
    FViewer->raise();
    FViewer->show();
    // Installed on the application, so key presses anywhere reach eventFilter while active.
    qApp->installEventFilter(this);
  } else {
    FViewer->hide();
    qApp->removeEventFilter(this);
  }
  // Emitted on every change of state, on and off.
  Q_EMIT OnReportPreviewChange();
}

void TbfwPrintPreview::ClosePreview()
{
  SetActive(false);
  // The viewer holds the report's inner report, so it lets go before that is freed.
  FViewer->SetReport(nullptr); // before the report goes
  FReport.reset();
  DonePreview();
}

void TbfwPrintPreview::DonePreview()
{
  for (QAction *a : {actDrucken, actNaechsteSeite, actVorherigeSeite, actSchliessen})
    a->setShortcut(QKeySequence());
  // Focus returns only to a widget still set and enabled after SetActive(false) re-enabled the
  // window.
  if (FFocusedControlBeforePreview && FFocusedControlBeforePreview->isEnabled())
    FFocusedControlBeforePreview->setFocus();
}

void TbfwPrintPreview::SetZoom(double AFactor)
{
  // Out of range the viewer would show nothing or run out of memory.
  FViewer->SetZoomFactor(qBound(kMinZoom, AFactor, kMaxZoom));
  UpdateControls();
}

void TbfwPrintPreview::ZoomTextChanged(const QString &AText)
{
  // Ignores the box's own text while UpdateControls writes it.
  if (FUpdatingControls)
    return;
  const QString t = AText.trimmed();
  // The fitting items are matched by their translated text, in any case.
  if (t.compare(tr("Seitenbreite"), Qt::CaseInsensitive) == 0) {
    actSeitenbreite->trigger();
    return;
  }
  if (t.compare(tr("Ganze Seite"), Qt::CaseInsensitive) == 0) {
    actGanzeSeite->trigger();
    return;
  }
  QString n = t;
  // Only the first "%" is removed: "50%" reads as "50".
  const int pct = int(n.indexOf(QLatin1Char('%')));
  if (pct >= 0)
    n.remove(pct, 1);
  // The box shows a fitted zoom with one decimal ("87.5%"): that reads back,
  // and a typed "87,5" is the same.
  double v = 100;
  // Text that does not parse, or parses to infinity or NaN, gives 100 %: "abc" zooms to 1.0,
  // "87,5" to 0.875.
  if (!TypedTextToFloat(n.trimmed(), v) || !std::isfinite(v))
    v = 100;
  SetZoom(v / 100.0);
}

void TbfwPrintPreview::UpdateControls()
{
  FUpdatingControls = true;
  // With no pages the box still shows page 1 of 1.
  sePage->setMaximum(qMax(1, FViewer->PageCount()));
  sePage->setValue(qMax(1, FViewer->CurrentPage()));
  // Rounds to a tenth of a percent: 0.8754 gives qRound(875.4) = 875, shown as "87.5%".
  cbZoom->setEditText(QString::number(qRound(FViewer->ZoomFactor() * 1000) / 10.0) + QLatin1Char('%'));
  FUpdatingControls = false;
}

bool TbfwPrintPreview::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  // Host moves and resizes are handled whether active or not and passed on, so the host still sees
  // them.
  if (AWatched == FHost && (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Move)) {
    PlaceViewer();
    return false;
  }
  if (!FActive || AEvent->type() != QEvent::KeyPress)
    return false;
  auto *w = qobject_cast<QWidget *>(AWatched);
  // Only keys in the preview's window act, and not those typed into the zoom or page box, where
  // digits, space and minus must edit.
  if (!w || !FMainForm || w->window() != FMainForm->window() || w == cbZoom || cbZoom->isAncestorOf(w) ||
      sePage->isAncestorOf(w) || w == sePage)
    return false;
  auto *k = static_cast<QKeyEvent *>(AEvent);
  const bool ctrl = k->modifiers() & Qt::ControlModifier;
  const bool keypad = k->modifiers() & Qt::KeypadModifier;
  QAction *act = nullptr;
  switch (k->key()) {
  case Qt::Key_PageUp:
    act = actVorherigeSeite;
    break;
  case Qt::Key_PageDown:
    act = actNaechsteSeite;
    break;
  case Qt::Key_Home:
    // Home and End act only with Ctrl; Space acts only without it.
    act = ctrl ? actErsteSeite : nullptr;
    break;
  case Qt::Key_End:
    act = ctrl ? actLetzteSeite : nullptr;
    break;
  case Qt::Key_Space:
    act = ctrl ? nullptr : actNaechsteSeite;
    break;
  case Qt::Key_Escape:
    act = actSchliessen;
    break;
  case Qt::Key_P:
    act = ctrl ? actDrucken : nullptr;
    break;
  // Keypad plus and minus step the zoom by 0.2, bounded by SetZoom; the main-keyboard keys pass
  // on.
  case Qt::Key_Plus:
    if (keypad) {
      SetZoom(FViewer->ZoomFactor() + 0.2);
      return true;
    }
    break;
  case Qt::Key_Minus:
    if (keypad) {
      SetZoom(FViewer->ZoomFactor() - 0.2);
      return true;
    }
    break;
  default:
    break;
  }
  // Keys with no action pass on to their widget.
  if (!act)
    return false;
  act->trigger();
  return true;
}

void TbfwPrintPreview::Print()
{
  if (!FReport || !FReport->Report())
    return;
  QString err;
  // Printing needs every page, not only the first ones laid out for the preview.
  if (!CompleteLayout(&err)) {
    ShowMessageDialog(QStringLiteral("Der Bericht konnte nicht gedruckt werden."), mtError, mbOK);
    return;
  }
  TReport &report = *FReport->Report();
  report.ShowPrintDialog = true;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(FReport->Title());
  // The report's printer is preselected when it names one.
  if (!report.PrinterName.isEmpty())
    printer.setPrinterName(report.PrinterName);
  bool go = false;
  if (PrintDialogHook()) {
    go = PrintDialogHook()(printer);
  } else {
    QPrintDialog dialog(&printer, FMainForm);
    dialog.setWindowTitle(FReport->Title());
    go = dialog.exec() == QDialog::Accepted;
  }
  // A cancelled dialog prints nothing and says nothing; only a failed print shows a message.
  if (go && !PrintReportPages(report, printer))
    ShowMessageDialog(tr("Der Bericht konnte nicht gedruckt werden."), mtError, mbOK);
}

bool TbfwPrintPreview::CompleteLayout(QString *AError)
{
  // The viewer lays out the remaining pages; on failure the error is the report's last error.
  if (FViewer->CompleteLayout())
    return true;
  if (AError && FReport)
    *AError = FReport->Report()->LastError();
  return false;
}

QString TbfwPrintPreview::ExportFile(const QString &ASuffix, const QString &AFilter)
{
  // Title and subject from the report's options and title form the suggested file name.
  const TReportPDFInfo info = ReportExportInfo(*FReport->Options(), FReport->Title());
  // A new user's documents folder may not exist yet.
  const QString folder = GetSpecialFolder(CSIDL_PERSONAL);
  QDir().mkpath(folder);
  const QString suggested = folder + QLatin1Char('/') +
                            ReportExportFileName(info.Title, info.Subject) + QLatin1Char('.') + ASuffix;
  QString file;
  // The hook gets the suggested path, the filter and the suffix; an empty result counts as
  // cancelled.
  if (SaveDialogHook()) {
    file = SaveDialogHook()(suggested, AFilter, ASuffix);
  } else {
    QFileDialog dialog(FMainForm, tr("Speichern unter"), suggested, AFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(ASuffix);
    dialog.selectFile(suggested);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      file = dialog.selectedFiles().constFirst();
  }
  return file;
}

void TbfwPrintPreview::FinishExport(bool AOK, const QString &AFileName, const QString &AError, bool AOpen)
{
  // The preview closes after every export, also a cancelled one.
  ClosePreview();
  // An empty name means the save was cancelled: the preview closes with no message.
  if (AFileName.isEmpty())
    return;
  if (!AOK) {
    // The generic message covers an export that failed without error text.
    ShowMessageDialog(AError.isEmpty() ? tr("Die Datei „%1“ kann nicht geschrieben werden.").arg(AFileName)
                                       : AError,
                      mtError, mbOK);
    return;
  }
  if (!AOpen) {
    ShowMessageDialog(tr("Die Datei „%1“ wurde gespeichert.").arg(QDir::toNativeSeparators(AFileName)),
                      mtInformation, mbOK);
    return;
  }
  // Opens the file through the shell, or through the open-document hook when one is set.
  TbfwWindows::OpenDocumentOrSay(AFileName, OpenDocumentHook());
}

void TbfwPrintPreview::ExportWord()
{
  if (!FReport)
    return;
  const QString file = ExportFile(QStringLiteral("doc"), tr("Word-Dokument (*.doc *.rtf)"));
  QString err;
  // Short-circuits: after a cancelled save nothing is laid out or written, and FinishExport sees
  // an empty file name.
  const bool ok = !file.isEmpty() && CompleteLayout(&err) &&
                  ExportReportRTF(*FReport->Report(), file, ReportExportInfo(*FReport->Options(), FReport->Title()), &err);
  FinishExport(ok, file, err);
}

void TbfwPrintPreview::ExportExcel()
{
  if (!FReport)
    return;
  const QString file = ExportFile(QStringLiteral("xlsx"), tr("Excel-Arbeitsmappe (*.xlsx)"));
  QString err;
  const bool ok = !file.isEmpty() && CompleteLayout(&err) &&
                  ExportReportXLSX(*FReport->Report(), file, ReportExportInfo(*FReport->Options(), FReport->Title()), &err);
  FinishExport(ok, file, err);
}

void TbfwPrintPreview::ExportPDF()
{
  if (!FReport)
    return;
  const QString file = ExportFile(QStringLiteral("pdf"), tr("PDF-Dokument (*.pdf)"));
  QString err;
  const bool ok = !file.isEmpty() && CompleteLayout(&err) &&
                  ExportReportPDF(*FReport->Report(), file, ReportExportInfo(*FReport->Options(), FReport->Title()), &err);
  // A PDF is mostly written to be sent: the user is told where it is.
  FinishExport(ok, file, err, false);
}
