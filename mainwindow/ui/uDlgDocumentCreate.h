#pragma once
// The dialog "Dokumente drucken": the quote's documents as a check list in
// their order, ticked at the start; "Drucken..." asks for the printer (or,
// with the output "In PDF-Datei drucken", for a PDF file) and prints every
// ticked document as one job (TOfferteReports::PrintDocuments).
//
//   TDlgDocumentCreate Dlg(Reports, Window);
//   Dlg.Execute();                         // true when it closed after printing
//
// The system print dialog and the question whether a printer exists go
// through replaceable functions, so tests print to a PDF file; the PDF
// file is asked for by the window's save dialog.
#include "framework/ui/ubfwDialog.h"
#include "mainwindow/uOfferteReports.h"

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;

class TDlgDocumentCreate : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgDocumentCreate(TOfferteReports &AReports, QWidget *AParent = nullptr);
  ~TDlgDocumentCreate() override;

  // Fills the list and shows the dialog; true when it closed with OK.
  bool Execute();
  // Reads the documents and lists them, every one ticked.
  void Fill();
  const QList<TOfferteDocument> &Documents() const { return FDocuments; }
  // The indexes of the ticked entries.
  QList<int> Ticked() const;
  // "Alle" (tag 1) and "Keine" (tag 2).
  void SetAllChecked(bool AChecked);
  // A double-click: only that entry stays ticked.
  void CheckOnly(int AIndex);
  // The print work of "Drucken...": false when the dialog stays open.
  bool PrintTicked();

  QListWidget *chksUL;
  QPushButton *btnAlle;
  QPushButton *btnKeine;
  QLabel *laAusgabe;
  QComboBox *coAusgabe;

  // The system print dialog (true prints) and whether any printer exists.
  static void SetPrintDialogHook(std::function<bool(QPrinter &APrinter)> AHook);
  static void SetPrinterAvailableHook(std::function<bool()> AHook);

public Q_SLOTS:
  void btnOKClick() override;

private:
  bool AskPrinter(QPrinter &APrinter);
  bool AskPdfFile(QPrinter &APrinter);

  TOfferteReports &FReports;
  QList<TOfferteDocument> FDocuments;
};
