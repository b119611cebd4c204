/*
 * Runs a wizard over TImportRaumbuch that reads a room-data file, previews it, maps its columns to
 * room-book fields and its values to the contract's entries, then imports. Each grid shows one of
 * FImport's memory tables through its own item model, and the destructor detaches the grids before
 * those models go. Every page change passes through PageChanging, which hands step indices and the
 * file name to FImport and then refreshes the sheets, the conversion tabs or the summary. FormShow
 * binds the lookup lists once, on the first show; ShowConversions rebinds the groups' list and
 * rebuilds the tabs from the non-empty tables.
 */
#include "calculation/ui/uDlgImportRaumbuch.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubfwGridStyle.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// stImportSpalte: the columns the user fills in.
const QColor cImportSpalte(255, 255, 225);

// Each call adds one content style to the grid's delegate; the style tints only the given column,
// the one the user fills in.
void MarkImportColumn(QTableView *AGrid, int AColumn)
{
  GridDelegate(AGrid)->AddContentStyle([AColumn](const QModelIndex &AIndex, QStyleOptionViewItem &AOption) {
    if (AIndex.column() == AColumn)
      AOption.backgroundBrush = cImportSpalte;
  });
}

// Renames columns by position: column C takes ACaptions[C] while there is one, later columns keep
// their caption and surplus captions are ignored. For example, {A, B} on three columns renames
// columns 0 and 1. Without a column proxy nothing changes.
void SetCaptions(QTableView *AGrid, const QStringList &ACaptions)
{
  TCXGridFunctions Grid(AGrid);
  if (TGridColumnProxy *Columns = Grid.Columns()) {
    std::vector<TGridColumnProxy::TColumn> List;
    for (int C = 0; C < Columns->ColumnCount(); ++C) {
      TGridColumnProxy::TColumn Col = Columns->Column(C);
      if (C < ACaptions.size())
        Col.Caption = ACaptions.at(C);
      List.push_back(Col);
    }
    Columns->SetColumns(List);
  }
}

} // namespace

TDlgImportRaumbuch::TDlgImportRaumbuch(QWidget *AParent) : TbfwDialogWizard(AParent)
{
  setObjectName(QStringLiteral("DlgImportRaumbuch"));
  setWindowTitle(tr("Raumdaten importieren"));
  SetHelpContext(hcRaumdatenImportieren);
  resize(680, 480);

  // Raumdaten: the file.
  stepWelcome->SetCaption(tr("Raumdaten"));
  stepWelcome->SetHint(tr("Wählen Sie die Datei mit den Raumdaten (Excel-Arbeitsmappe oder Textdatei)."));
  {
    auto *Col = new QVBoxLayout(stepWelcome);
    Col->addWidget(new QLabel(tr("Datei:"), stepWelcome));
    auto *Row = new QHBoxLayout;
    eDatei = new QLineEdit(stepWelcome);
    eDatei->setObjectName(QStringLiteral("eDatei"));
    btnDateiSuchen = new QToolButton(stepWelcome);
    btnDateiSuchen->setObjectName(QStringLiteral("btnDateiSuchen"));
    btnDateiSuchen->setText(QStringLiteral("..."));
    btnDateiWahl = new QPushButton(tr("Öffnen"), stepWelcome);
    btnDateiWahl->setObjectName(QStringLiteral("btnDateiWahl"));
    // Without autoDefault the button does not become the default when it takes focus, so Enter
    // keeps going to the wizard's own default button.
    btnDateiWahl->setAutoDefault(false);
    Row->addWidget(eDatei, 1);
    Row->addWidget(btnDateiSuchen);
    Row->addWidget(btnDateiWahl);
    Col->addLayout(Row);
    Col->addStretch(1);
    // Both buttons end in the same file dialog through eDateiPropertiesButtonClick.
    connect(btnDateiSuchen, &QToolButton::clicked, this, &TDlgImportRaumbuch::eDateiPropertiesButtonClick);
    connect(btnDateiWahl, &QPushButton::clicked, this, &TDlgImportRaumbuch::btnDateiWahlClick);
  }

  // Daten-Vorschau.
  stepVorschau = AddPage(tr("Daten-Vorschau"), tr("Prüfen Sie die gelesenen Daten."));
  stepVorschau->setObjectName(QStringLiteral("stepVorschau"));
  {
    auto *Col = new QVBoxLayout(stepVorschau);
    auto *Row = new QHBoxLayout;
    chkErsteZeileSpaltennamen = new QCheckBox(tr("Erste Zeile enthält Spaltennamen"), stepVorschau);
    chkErsteZeileSpaltennamen->setObjectName(QStringLiteral("chkErsteZeileSpaltennamen"));
    // The checkbox starts from FImport's setting; ReadFile and PageChanging copy it back before
    // each read or step.
    chkErsteZeileSpaltennamen->setChecked(FImport.ErsteZeileSpaltennamen);
    laSheet = new QLabel(tr("Tabelle:"), stepVorschau);
    coSheet = new QComboBox(stepVorschau);
    coSheet->setObjectName(QStringLiteral("coSheet"));
    Row->addWidget(chkErsteZeileSpaltennamen);
    Row->addStretch(1);
    Row->addWidget(laSheet);
    Row->addWidget(coSheet);
    Col->addLayout(Row);
    gridVorschau = NewGrid(stepVorschau, QStringLiteral("gridVorschau"));
    Col->addWidget(gridVorschau, 1);
    // The preview model wraps qVorschau; ShowSheets reloads it after every read.
    FVorschauModel = std::make_unique<TDataSetItemModel>(&FImport.qVorschau);
    gridVorschau->setModel(FVorschauModel.get());
    connect(chkErsteZeileSpaltennamen, &QCheckBox::toggled, this,
            &TDlgImportRaumbuch::chkErsteZeileSpaltennamenPropertiesChange);
    connect(coSheet, &QComboBox::currentIndexChanged, this, &TDlgImportRaumbuch::coSheetPropertiesChange);
    // The sheet choice stays hidden until a read turns out to be a workbook.
    laSheet->setVisible(false);
    coSheet->setVisible(false);
  }

  // Zuweisen der Spalten.
  stepFelder = AddPage(tr("Zuweisen der Spalten"), tr("Ordnen Sie die Spalten der Datei den Feldern des Raumbuchs zu."));
  stepFelder->setObjectName(QStringLiteral("stepFelder"));
  {
    auto *Col = new QVBoxLayout(stepFelder);
    gridFelder = NewGrid(stepFelder, QStringLiteral("gridFelder"));
    Col->addWidget(gridFelder, 1);
    FFelderModel = std::make_unique<TDataSetItemModel>(&FImport.qFelder);
    gridFelder->setModel(FFelderModel.get());
    TCXGridFunctions Grid(gridFelder);
    // Only the three named fields become columns, in this order, so column 2 is the destination
    // that gets the combo editor and the tint.
    Grid.CreateColumns(&FImport.qFelder, QStringLiteral("ID"), QString(),
                       QStringLiteral("Herkunftsfeld,SourceBeispiel,FkDestinationIndex"));
    SetCaptions(gridFelder, {tr("Herkunftsfeld"), tr("Beispiel"), tr("Zuordnung zu")});
    TGridColumnEditor Zuordnung;
    Zuordnung.Kind = gekCombo;
    // The leading null item lets a source field stay unassigned; the destinations follow with
    // their key as value and name as caption.
    Zuordnung.Items.push_back({QVariant(), QString(), -1, 0});
    for (const auto &D : TImportRaumbuch::Destinations())
      Zuordnung.Items.push_back({D.first, D.second, -1, 0});
    GridDelegate(gridFelder)->SetColumnEditor(2, Zuordnung);
    MarkImportColumn(gridFelder, 2);
    gridFelder->setColumnWidth(0, 160);
    gridFelder->setColumnWidth(1, 160);
    gridFelder->horizontalHeader()->setStretchLastSection(true);
  }

  // Umwandlungstabellen: one grid per tab, so each keeps its own focus and top row.
  stepUmwandlung = AddPage(tr("Umwandlungstabellen"),
                           tr("Ordnen Sie die Werte der Datei den Einträgen der Kalkulation zu. Leere Einträge "
                              "werden erstellt."));
  stepUmwandlung->setObjectName(QStringLiteral("stepUmwandlung"));
  {
    auto *Col = new QVBoxLayout(stepUmwandlung);
    pagesUmwandlung = new QTabWidget(stepUmwandlung);
    pagesUmwandlung->setObjectName(QStringLiteral("pagesUmwandlung"));
    // The three grids are parented to the tab widget but hidden; ShowConversions adds as tabs only
    // those whose table holds rows.
    gridBodenbelag = NewGrid(pagesUmwandlung, QStringLiteral("gridBodenbelag"));
    gridDispo = NewGrid(pagesUmwandlung, QStringLiteral("gridDispo"));
    gridRG = NewGrid(pagesUmwandlung, QStringLiteral("gridRG"));
    for (QTableView *G : {gridBodenbelag, gridDispo, gridRG})
      G->setVisible(false);
    Col->addWidget(pagesUmwandlung, 1);
    FBelagModel = std::make_unique<TDataSetItemModel>(&FImport.qBodenbelag);
    FDispoModel = std::make_unique<TDataSetItemModel>(&FImport.qDispo);
    FRGModel = std::make_unique<TDataSetItemModel>(&FImport.qRG);
    gridBodenbelag->setModel(FBelagModel.get());
    gridDispo->setModel(FDispoModel.get());
    gridRG->setModel(FRGModel.get());
    // currentChanged drives pagesUmwandlungChange, which closes the editor of the tab being left.
    connect(pagesUmwandlung, &QTabWidget::currentChanged, this, &TDlgImportRaumbuch::pagesUmwandlungChange);
  }

  // Importieren.
  stepFinish = AddPage(tr("Importieren"), tr("Mit \"Fertigstellen\" wird das Raumbuch ersetzt."));
  stepFinish->setObjectName(QStringLiteral("stepFinish"));
  {
    auto *Col = new QVBoxLayout(stepFinish);
    mSummary = new QPlainTextEdit(stepFinish);
    mSummary->setObjectName(QStringLiteral("mSummary"));
    mSummary->setReadOnly(true);
    pbImport = new QProgressBar(stepFinish);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbImport->setVisible(false);
    Col->addWidget(mSummary, 1);
    Col->addWidget(pbImport);
  }

  // Every call sets range and value, but a repaint only happens on every 200th position and the
  // last; with 950 rows that is at 200, 400, 600, 800 and 950.
  FImport.OnProgress = [this](int APosition, int AMax) {
    pbImport->setMaximum(AMax);
    pbImport->setValue(APosition);
    // Repaint now and then: the import runs on the UI thread.
    if (APosition % 200 == 0 || APosition == AMax)
      pbImport->repaint();
  };
  // The open button joins the wizard's accelerator group so its caption gets a letter.
  FAcceleratorGroup->AddButton(btnDateiWahl, false, ipNormal, ioAccelerator);
}

// The grids are child widgets and are deleted by the QWidget base after the member models are
// gone, so each grid is detached here first.
TDlgImportRaumbuch::~TDlgImportRaumbuch()
{
  // The models listen to the tables, which go after them.
  for (QTableView *G : {gridVorschau, gridFelder, gridBodenbelag, gridDispo, gridRG})
    G->setModel(nullptr);
}

// Every grid gets the same hot-track, editable style and no row header.
QTableView *TDlgImportRaumbuch::NewGrid(QWidget *AParent, const QString &AName)
{
  auto *G = new QTableView(AParent);
  G->setObjectName(AName);
  bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack | gsEditable, G);
  G->verticalHeader()->setVisible(false);
  return G;
}

// The hook is a function-local static, so a function assigned through the returned reference holds
// for every dialog until reassigned; by default it runs the file dialog with FileFilter.
std::function<QString(QWidget *)> &TDlgImportRaumbuch::OpenFileHook()
{
  static std::function<QString(QWidget *)> Hook = [](QWidget *AOwner) {
    return QFileDialog::getOpenFileName(AOwner, tr("Raumdaten importieren"), QString(), FileFilter());
  };
  return Hook;
}

// Two filters separated by ";;": the known file types with their patterns, then all files.
QString TDlgImportRaumbuch::FileFilter()
{
  return tr("Alle möglichen Dateien (*.xls, *.tab, *.csv, *.txt)") + QStringLiteral(" (*.xls *.xlsx *.tab *.csv *.txt);;") +
         tr("Alle Dateien") + QStringLiteral(" (*.*)");
}

void TDlgImportRaumbuch::eDateiPropertiesButtonClick()
{
  const QString File = OpenFileHook()(this);
  // A cancelled dialog returns empty and leaves the file box as it was.
  if (!File.isEmpty())
    eDatei->setText(File);
}

void TDlgImportRaumbuch::btnDateiWahlClick() { eDateiPropertiesButtonClick(); }

void TDlgImportRaumbuch::showEvent(QShowEvent *AEvent)
{
  // Only the first non-spontaneous show runs FormShow; shows sent by the window system, and all
  // later ones, skip it.
  if (!AEvent->spontaneous() && !FShown) {
    FShown = true;
    FormShow();
  }
  TbfwDialogWizard::showEvent(AEvent);
}

// FImport's lookup sets must be assigned before the first show, since the Bodenbelag and
// Dispositionsplan lists are bound only here.
void TDlgImportRaumbuch::FormShow()
{
  BindConversionGrid(gridBodenbelag, FImport.qBodenbelag, tr("Bodenbelag"), FImport.Bodenbelag, "obtID",
                     "obtBezeichnung");
  BindConversionGrid(gridDispo, FImport.qDispo, tr("Dispositionsplan"), FImport.Dispoplan,
                     "ObjektDispositionsplanID", "Bezeichnung");
  BindConversionGrid(gridRG, FImport.qRG, tr("Reinigungsgruppe"), FImport.Reinigungsgruppe, "orgID",
                     FImport.RGByNumber() ? "orgNr" : "orgBezeichnung");
}

// Shows the table's fields 1 and 2 with the given caption and "Umwandlung". Column 1 gets a combo
// whose null first item means a new entry is created, followed by one item per lookup record, key
// as value and text as caption. With no lookup set, or a key or text field it lacks, the list
// holds only that first item.
void TDlgImportRaumbuch::BindConversionGrid(QTableView *AGrid, TMemTable &ATable, const QString &ACaption,
                                            TDataSet *ALookup, const char *AKey, const char *AText)
{
  TCXGridFunctions Grid(AGrid);
  Grid.CreateColumns(&ATable, QStringLiteral("ID"), QString(),
                     ATable.Fields(1).FieldName() + QLatin1Char(',') + ATable.Fields(2).FieldName());
  SetCaptions(AGrid, {ACaption, tr("Umwandlung")});
  // The lookup list: the contract's entries, an empty choice creates one.
  TGridColumnEditor Lookup;
  Lookup.Kind = gekCombo;
  Lookup.Items.push_back({QVariant(), tr("(Wird erstellt)"), -1, 0});
  const TField *Key = ALookup ? ALookup->FindField(QLatin1String(AKey)) : nullptr;
  const TField *Text = ALookup ? ALookup->FindField(QLatin1String(AText)) : nullptr;
  if (Key && Text)
    for (TBookmark B : ALookup->AllRecords())
      Lookup.Items.push_back({int(ALookup->RecordInt(B, Key->Index())),
                              ALookup->RecordValue(B, Text->Index()).toString(), -1, 0});
  GridDelegate(AGrid)->SetColumnEditor(1, Lookup);
  MarkImportColumn(AGrid, 1);
  AGrid->setColumnWidth(0, 200);
  AGrid->horizontalHeader()->setStretchLastSection(true);
}

void TDlgImportRaumbuch::ReadFile()
{
  // The wait cursor spans only the read; the sheet controls are hidden first and come back through
  // ShowSheets unless the read returned irUnsupported.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FImport.ErsteZeileSpaltennamen = chkErsteZeileSpaltennamen->isChecked();
  laSheet->setVisible(false);
  coSheet->setVisible(false);
  const TImportReadResult R = FImport.ReadFile();
  QApplication::restoreOverrideCursor();
  if (R != irUnsupported)
    ShowSheets();
}

void TDlgImportRaumbuch::ShowSheets()
{
  // FFillingSheets keeps the clear and refill from calling coSheetPropertiesChange, which would
  // read the file again.
  FFillingSheets = true;
  coSheet->clear();
  coSheet->addItems(FImport.Sheets());
  // indexOf yields -1 when the current sheet is not in the list, and the combo then shows no
  // entry.
  coSheet->setCurrentIndex(int(FImport.Sheets().indexOf(FImport.Sheet())));
  FFillingSheets = false;
  laSheet->setVisible(FImport.IsWorkbook());
  coSheet->setVisible(FImport.IsWorkbook());
  // Both models reload after each read; the preview columns get a fixed width of 100, as their
  // count depends on the file.
  FVorschauModel->Reload();
  for (int C = 0; C < FVorschauModel->columnCount(); ++C)
    gridVorschau->setColumnWidth(C, 100);
  FFelderModel->Reload();
}

void TDlgImportRaumbuch::chkErsteZeileSpaltennamenPropertiesChange()
{
  // Toggling before any file was read does nothing; otherwise the file is read again with the new
  // setting.
  if (!FImport.FileName().isEmpty())
    ReadFile();
}

void TDlgImportRaumbuch::coSheetPropertiesChange()
{
  // Ignored while ShowSheets refills the list, or when no entry is chosen.
  if (FFillingSheets || coSheet->currentIndex() < 0)
    return;
  // The sheet is set before the read, so ReadFile reads that sheet.
  FImport.SetSheet(coSheet->currentText());
  ReadFile();
}

void TDlgImportRaumbuch::ShowConversions()
{
  // The groups' list shows numbers when they were matched by number.
  BindConversionGrid(gridRG, FImport.qRG, tr("Reinigungsgruppe"), FImport.Reinigungsgruppe, "orgID",
                     FImport.RGByNumber() ? "orgNr" : "orgBezeichnung");
  // The blocker keeps clear and addTab from calling pagesUmwandlungChange, so FTabGrid is set once
  // at the end.
  const QSignalBlocker Block(pagesUmwandlung);
  pagesUmwandlung->clear();
  const struct
  {
    TMemTable *Table;
    QTableView *Grid;
    QString Caption;
  } Tabs[] = {{&FImport.qBodenbelag, gridBodenbelag, tr("Bodenbelag")},
              {&FImport.qDispo, gridDispo, tr("Dispositionsplan")},
              {&FImport.qRG, gridRG, tr("Reinigungsgruppe")}};
  for (const auto &T : Tabs)
    if (!T.Table->IsEmpty())
      pagesUmwandlung->addTab(T.Grid, T.Caption);
  // With no tab the index is -1, currentWidget is null and so is FTabGrid.
  pagesUmwandlung->setCurrentIndex(pagesUmwandlung->count() > 0 ? 0 : -1);
  FTabGrid = qobject_cast<QTableView *>(pagesUmwandlung->currentWidget());
}

void TDlgImportRaumbuch::pagesUmwandlungChange(int AIndex)
{
  // The editor of the tab left is closed first; focus and top row stay with
  // each grid.
  if (FTabGrid) {
    // commitData hands the typed value to the model before closeEditor removes the editor;
    // FTabGrid still names the grid being left, as it changes only afterwards.
    TGridItemDelegate *Delegate = GridDelegate(FTabGrid);
    if (QWidget *Editor = Delegate->ActiveEditor()) {
      Q_EMIT Delegate->commitData(Editor);
      Q_EMIT Delegate->closeEditor(Editor, QAbstractItemDelegate::NoHint);
    }
  }
  // widget returns null for an index out of range, such as -1, which clears FTabGrid.
  FTabGrid = qobject_cast<QTableView *>(pagesUmwandlung->widget(AIndex));
}

void TDlgImportRaumbuch::PageChanging(TbfwWizardPage *ACurrentPage, TbfwWizardPage *&ANewPage, bool AForward,
                                      bool &ACancel)
{
  // FImport works with step indices such as ::stepWelcome, and may change New or set ACancel.
  const int Current = PageIndex(ACurrentPage);
  int New = PageIndex(ANewPage);
  // A choice still in its editor counts.
  if (QWidget *Editor = GridDelegate(gridFelder)->ActiveEditor())
    Q_EMIT GridDelegate(gridFelder)->commitData(Editor);
  // The header setting is copied so FImport reads with the current choice.
  FImport.ErsteZeileSpaltennamen = chkErsteZeileSpaltennamen->isChecked();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FImport.PageChanging(Current, New, AForward, ACancel, eDatei->text().trimmed());
  QApplication::restoreOverrideCursor();
  // Moving forward from the file page refreshes sheets and previews even when FImport then cancels
  // the step.
  if (Current == ::stepWelcome && AForward)
    ShowSheets();
  if (ACancel)
    return;
  // ANewPage follows New, so a step FImport picked replaces the one requested.
  ANewPage = Page(New);
  // The conversion tabs are rebuilt and the summary refilled each time their page is entered.
  if (New == ::stepUmwandlung)
    ShowConversions();
  if (New == ::stepFinish)
    mSummary->setPlainText(FImport.FillSummary().join(QLatin1Char('\n')));
}

bool TDlgImportRaumbuch::CanFinish() { return FImport.CanFinish(); }

bool TDlgImportRaumbuch::DoFinish()
{
  // The whole dialog is disabled while the import runs on the UI thread; the progress bar is
  // visible only during that time, and FImport's result is passed on.
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  pbImport->setVisible(true);
  const bool Ok = FImport.DoFinish();
  pbImport->setVisible(false);
  QApplication::restoreOverrideCursor();
  setEnabled(true);
  return Ok;
}
