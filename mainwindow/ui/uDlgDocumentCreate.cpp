/*
 * Builds and runs the document-print dialog, which has three parts: a check list of the quote's
 * documents loaded through TOfferteReports, buttons that tick all or none, and a choice between
 * the printer and a PDF file. Execute refills the list with every entry ticked and the output set
 * back to the printer, then shows the dialog modally. OK runs PrintTicked, which first asks for
 * the printer or the file and then passes the loaded documents and the ticked row indexes to
 * PrintDocuments as one job. The dialog closes only when that asking succeeded. Two static hooks
 * shared by all instances can replace the printer test and the system print dialog.
 */
#include "mainwindow/ui/uDlgDocumentCreate.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/os/osShellFolders.h"
#include "platform/widgets/wdgSmallImages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so every dialog uses the same hook. While it is empty, AskPrinter opens
// the real QPrintDialog.
std::function<bool(QPrinter &)> &PrintDialogHook()
{
  static std::function<bool(QPrinter &)> Hook;
  return Hook;
}

// Empty means Qt's list of available printer names decides whether a printer exists.
std::function<bool()> &PrinterAvailableHook()
{
  static std::function<bool()> Hook;
  return Hook;
}

// Gives the small-image index shown before a document's entry for its Typ. Types outside 0..3 give
// -1.
int ImageOfType(int ATyp)
{
  switch (ATyp) {
  case 0:
    return 90;
  case 1:
    return 91;
  case 2:
    return 112;
  case 3:
    return 149;
  default:
    return -1;
  }
}

} // namespace

// Passing an empty function brings back the system print dialog.
void TDlgDocumentCreate::SetPrintDialogHook(std::function<bool(QPrinter &)> AHook)
{
  PrintDialogHook() = std::move(AHook);
}

// Passing an empty function brings back the check of Qt's printer list.
void TDlgDocumentCreate::SetPrinterAvailableHook(std::function<bool()> AHook)
{
  PrinterAvailableHook() = std::move(AHook);
}

TDlgDocumentCreate::TDlgDocumentCreate(TOfferteReports &AReports, QWidget *AParent)
    : TbfwDialogOKCancel(AParent), FReports(AReports)
{
  setObjectName(QStringLiteral("DlgDocumentCreate"));
  setWindowTitle(tr("Dokumente drucken"));
  SetHelpContext(hcDokumenteDrucken);
  btnOK->setText(tr("Drucken..."));
  auto *Col = new QVBoxLayout(Client());
  Col->setContentsMargins(0, 0, 0, 0);
  auto *Row = new QHBoxLayout;
  chksUL = new QListWidget(Client());
  chksUL->setObjectName(QStringLiteral("chksUL"));
  chksUL->setMinimumSize(320, 240);
  Row->addWidget(chksUL, 1);
  auto *Buttons = new QVBoxLayout;
  btnAlle = new QPushButton(tr("Alle"), Client());
  btnAlle->setObjectName(QStringLiteral("btnAlle"));
  btnAlle->setProperty("tag", 1);
  btnKeine = new QPushButton(tr("Keine"), Client());
  btnKeine->setObjectName(QStringLiteral("btnKeine"));
  btnKeine->setProperty("tag", 2);
  Buttons->addWidget(btnAlle);
  Buttons->addWidget(btnKeine);
  Buttons->addStretch(1);
  Row->addLayout(Buttons);
  Col->addLayout(Row);
  // The printer, or one PDF file for whoever has no printer.
  auto *Output = new QHBoxLayout;
  laAusgabe = new QLabel(tr("Ausgabe:"), Client());
  coAusgabe = new QComboBox(Client());
  coAusgabe->setObjectName(QStringLiteral("coAusgabe"));
  // Index 0 is the printer and index 1 is the PDF file. PrintTicked tests for index 1, so the
  // order of these items matters.
  coAusgabe->addItem(tr("Drucker"));
  coAusgabe->addItem(tr("In PDF-Datei drucken"));
  laAusgabe->setBuddy(coAusgabe);
  Output->addWidget(laAusgabe);
  Output->addWidget(coAusgabe, 1);
  Col->addLayout(Output);
  connect(btnAlle, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
  connect(btnKeine, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
  // A double click keeps only the clicked row ticked.
  connect(chksUL, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *AItem) { CheckOnly(chksUL->row(AItem)); });
}

TDlgDocumentCreate::~TDlgDocumentCreate() = default;

void TDlgDocumentCreate::Fill()
{
  // Each fill starts again on the printer, whatever the last run chose.
  coAusgabe->setCurrentIndex(0);
  chksUL->clear();
  // The list rows follow FDocuments one to one, so a row index from Ticked addresses the same
  // entry in FDocuments that PrintDocuments receives.
  FDocuments = FReports.LoadDocuments();
  for (const TOfferteDocument &D : FDocuments) {
    auto *Item = new QListWidgetItem(wdgSmallImage(ImageOfType(D.Typ)), D.Bezeichnung, chksUL);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(Qt::Checked);
  }
}

bool TDlgDocumentCreate::Execute()
{
  // The list is read again on each open, so documents added since the last print appear.
  Fill();
  return ShowModal() == mrOk;
}

QList<int> TDlgDocumentCreate::Ticked() const
{
  // The indexes come in ascending row order. The list is empty when nothing is ticked.
  QList<int> Result;
  for (int I = 0; I < chksUL->count(); ++I)
    if (chksUL->item(I)->checkState() == Qt::Checked)
      Result << I;
  return Result;
}

void TDlgDocumentCreate::SetAllChecked(bool AChecked)
{
  for (int I = 0; I < chksUL->count(); ++I)
    chksUL->item(I)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

void TDlgDocumentCreate::CheckOnly(int AIndex)
{
  for (int I = 0; I < chksUL->count(); ++I)
    chksUL->item(I)->setCheckState(I == AIndex ? Qt::Checked : Qt::Unchecked);
}

bool TDlgDocumentCreate::AskPrinter(QPrinter &APrinter)
{
  // A set hook replaces the printer-list test completely.
  const bool Available =
      PrinterAvailableHook() ? PrinterAvailableHook()() : !QPrinterInfo::availablePrinterNames().isEmpty();
  // Without a printer the user is warned and false keeps the dialog open. The user can still
  // switch to PDF output.
  if (!Available) {
    ShowMessageDialog(tr("Es ist kein Drucker installiert."), mtWarning, mbOK);
    return false;
  }
  if (PrintDialogHook())
    return PrintDialogHook()(APrinter);
  QPrintDialog Dialog(&APrinter, this);
  // File output, page ranges, selection and current page are turned off, so the whole job goes to
  // the chosen printer.
  Dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  Dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  Dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  Dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  return Dialog.exec() == QDialog::Accepted;
}

bool TDlgDocumentCreate::AskPdfFile(QPrinter &APrinter)
{
  QString Nr;
  // The contract number becomes part of the suggested name. With no contract, or a blank number,
  // the plain name is used.
  if (const TDataSet *V = FReports.Session().qObjektVertrag())
    Nr = V->FieldByName(QStringLiteral("ObjektVertragNr")).AsString().trimmed();
  // A new user's documents folder may not exist yet.
  const QString Folder = GetSpecialFolder(CSIDL_PERSONAL);
  // Creating the folder beforehand lets the save dialog open in it.
  QDir().mkpath(Folder);
  // Example: the number " 4711 " is trimmed, giving "Dokumente 4711.pdf" in the documents folder;
  // without a number the name is "Dokumente.pdf". Only the name part goes through
  // GetValidFilenamePart.
  const QString Initial =
      Folder + QLatin1Char('/') +
      TbfwWindows::GetValidFilenamePart(Nr.isEmpty() ? tr("Dokumente") : tr("Dokumente") + QLatin1Char(' ') + Nr) +
      QStringLiteral(".pdf");
  QString FileName;
  // A cancelled save dialog returns false, and the printer is left unchanged.
  if (!FReports.Session().Controller().UserInterface().SaveFileDialog(
          tr("In PDF-Datei drucken"), tr("PDF-Dokument (*.pdf)"), QStringLiteral("pdf"), Initial, FileName))
    return false;
  APrinter.setOutputFormat(QPrinter::PdfFormat);
  APrinter.setOutputFileName(FileName);
  return true;
}

bool TDlgDocumentCreate::PrintTicked()
{
  const bool ToPdf = coAusgabe->currentIndex() == 1;
  QPrinter Printer(QPrinter::HighResolution);
  // If the user cancels the asking for the printer or the file, false is returned and the dialog
  // stays open for another choice.
  if (!(ToPdf ? AskPdfFile(Printer) : AskPrinter(Printer)))
    return false;
  // The dialog is disabled while the job runs, so a second click cannot start a second job.
  setEnabled(false);
  Printer.setDocName(windowTitle());
  // What failed or was left out, the job says itself.
  const TOfferteDocumentJob Job = FReports.PrintDocuments(FDocuments, Ticked(), &Printer);
  setEnabled(true);
  // The saved-file message appears only for PDF output, and only when the job reports result 0
  // with at least one document printed.
  if (ToPdf && Job.Result == 0 && Job.Printed > 0)
    ShowMessageDialog(tr("Die Datei \"%1\" wurde gespeichert.").arg(QDir::toNativeSeparators(Printer.outputFileName())),
                      mtInformation, mbOK);
  // Once the output was chosen this returns true, whatever the job's result, so the dialog closes.
  return true;
}

void TDlgDocumentCreate::btnOKClick()
{
  // The base OK handling, which closes the dialog, runs only after PrintTicked returned true.
  if (PrintTicked())
    TbfwDialogOKCancel::btnOKClick();
}
