#include "mainwindow/ui/uDlgDocumentCreate.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "platform/widgets/wdgSmallImages.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::function<bool(QPrinter &)> &PrintDialogHook()
{
  static std::function<bool(QPrinter &)> Hook;
  return Hook;
}

std::function<bool()> &PrinterAvailableHook()
{
  static std::function<bool()> Hook;
  return Hook;
}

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

void TDlgDocumentCreate::SetPrintDialogHook(std::function<bool(QPrinter &)> AHook)
{
  PrintDialogHook() = std::move(AHook);
}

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
  // Only the printer is offered; the choice stays hidden.
  auto *Output = new QHBoxLayout;
  laAusgabe = new QLabel(tr("Ausgabe:"), Client());
  coAusgabe = new QComboBox(Client());
  coAusgabe->setObjectName(QStringLiteral("coAusgabe"));
  coAusgabe->addItem(tr("Drucker"));
  Output->addWidget(laAusgabe);
  Output->addWidget(coAusgabe, 1);
  Col->addLayout(Output);
  laAusgabe->setVisible(false);
  coAusgabe->setVisible(false);
  connect(btnAlle, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
  connect(btnKeine, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
  connect(chksUL, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *AItem) { CheckOnly(chksUL->row(AItem)); });
}

TDlgDocumentCreate::~TDlgDocumentCreate() = default;

void TDlgDocumentCreate::Fill()
{
  coAusgabe->setCurrentIndex(0);
  chksUL->clear();
  FDocuments = FReports.LoadDocuments();
  for (const TOfferteDocument &D : FDocuments) {
    auto *Item = new QListWidgetItem(wdgSmallImage(ImageOfType(D.Typ)), D.Bezeichnung, chksUL);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(Qt::Checked);
  }
}

bool TDlgDocumentCreate::Execute()
{
  Fill();
  return ShowModal() == mrOk;
}

QList<int> TDlgDocumentCreate::Ticked() const
{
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

bool TDlgDocumentCreate::PrintTicked()
{
  const bool Available =
      PrinterAvailableHook() ? PrinterAvailableHook()() : !QPrinterInfo::availablePrinterNames().isEmpty();
  if (!Available) {
    ShowMessageDialog(tr("Es ist kein Drucker installiert."), mtWarning, mbOK);
    return false;
  }
  QPrinter Printer(QPrinter::HighResolution);
  bool Accepted;
  if (PrintDialogHook()) {
    Accepted = PrintDialogHook()(Printer);
  } else {
    QPrintDialog Dialog(&Printer, this);
    Dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    Dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    Dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    Dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    Accepted = Dialog.exec() == QDialog::Accepted;
  }
  if (!Accepted)
    return false;
  setEnabled(false);
  Printer.setDocName(windowTitle());
  // What failed or was left out, the job says itself.
  FReports.PrintDocuments(FDocuments, Ticked(), &Printer);
  setEnabled(true);
  return true;
}

void TDlgDocumentCreate::btnOKClick()
{
  if (PrintTicked())
    TbfwDialogOKCancel::btnOKClick();
}
