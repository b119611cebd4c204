/*
 * Edits the open contract's own variables. The options page lists them in a grouped grid over an
 * in-memory TBCSyncDataset copy of the contract's rows of tObjektVertragVariable, and TDlgVariable
 * edits one row of that copy. Load rebuilds the query, the copy, the item model and the grid's
 * proxies each time it runs. The toolbar and context-menu commands first move the copy's current
 * row to the grid's focus, then delete it or open the dialog. Nothing reaches the database until
 * Save hands the copy, its source query and the on/off option to SaveOfferteKopien in one call.
 */
#include "calculation/ui/uOptionsVariablen.h"

#include "calculation/uBerechnungsschemaPosition.h"
#include "calculation/uObjektVariable.h"
#include "calculation/uOfferteDaten.h"
#include "calculation/uOfferteKopien.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataItemModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Field names used in several places: the ID that must be unique and the category the grid groups
// by.
const QString kKurz = QStringLiteral("ovvKurz");
const QString kKategorie = QStringLiteral("ovvKategorie");

} // namespace

// ---------------------------------------------------------------------------
// TDlgVariable

TDlgVariable::TDlgVariable(QWidget *AParent) : TDlgDataDialog(AParent)
{
  setObjectName(QStringLiteral("DlgVariable"));
  setWindowTitle(tr("Variable"));
  SetHelpContext(hcVariable);
  auto *Layout = new QVBoxLayout(tabAllgemein);
  auto *Group = new QGroupBox(tr("Variable"), tabAllgemein);
  auto *Form = new QFormLayout(Group);
  TbfwAcceleratorManagerGroup *Acc = FAccelerators.AddGroup();
  // Each row names the editor, puts its label beside it in the form and registers the pair with
  // the accelerator group that ApplyAccelerators processes below.
  const auto Row = [&](const QString &ACaption, QWidget *AEditor, const char *AName) {
    AEditor->setObjectName(QString::fromLatin1(AName));
    auto *L = new QLabel(ACaption, Group);
    Form->addRow(L, AEditor);
    bfwAddLabel(Acc, L, AEditor);
  };
  eID = new QLineEdit(Group);
  eID->setMaxLength(kObjektVariableIDMax);
  Row(tr("ID"), eID, "eID");
  eBezeichnung = new QLineEdit(Group);
  eBezeichnung->setMaxLength(50);
  Row(tr("Bezeichnung"), eBezeichnung, "eBezeichnung");
  coDatentyp = new TbcxDBComboBox(Group);
  Row(tr("Typ"), coDatentyp, "coDatentyp");
  eEinheit = new QLineEdit(Group);
  eEinheit->setMaxLength(10);
  Row(tr("Einheit"), eEinheit, "eEinheit");
  eFormat = new QLineEdit(Group);
  eFormat->setMaxLength(30);
  Row(tr("Format"), eFormat, "eFormat");
  coKategorie = new QComboBox(Group);
  coKategorie->setEditable(true);
  // NoInsert keeps typed text in the line edit, which is bound to the field, instead of adding it
  // to the list.
  coKategorie->setInsertPolicy(QComboBox::NoInsert);
  coKategorie->lineEdit()->setMaxLength(20);
  Row(tr("Kategorie"), coKategorie, "coKategorie");
  coFunktion = new TbcxDBComboBox(Group);
  Row(tr("Auswahl-Typ"), coFunktion, "coFunktion");
  Layout->addWidget(Group);
  Layout->addStretch();
  FAccelerators.ApplyAccelerators();
  for (const TObjektVariableName &T : ObjektVariableDatentypen())
    coDatentyp->AddItem(T.Value, T.Text, 0);
  for (const TObjektVariableName &T : ObjektVariableFunktionen())
    coFunktion->AddItem(T.Value, T.Text, 0);
}

void TDlgVariable::Load()
{
  TDlgDataDialog::Load();
  TDataSet *D = dsData.DataSet();
  // The combos are rebound on every Load, whereas the edit bindings below are rebuilt only when
  // the dataset changes.
  coDatentyp->SetDataBinding(D, QStringLiteral("ovvDatentyp"));
  coFunktion->SetDataBinding(D, QStringLiteral("ovvFunktion"));
  // The categories the copy uses already, sorted.
  coKategorie->clear();
  // Collects each distinct non-empty category over all records, compared with case, then sorts
  // ignoring case; for example "Raum", "raum" and "" give two entries.
  if (D && D->Active()) {
    QStringList Kategorien;
    const int Field = D->FieldByName(kKategorie).Index();
    for (TBookmark R : D->AllRecords()) {
      const QString K = D->RecordValue(R, Field).toString();
      if (!K.isEmpty() && !Kategorien.contains(K))
        Kategorien << K;
    }
    Kategorien.sort(Qt::CaseInsensitive);
    coKategorie->addItems(Kategorien);
    // clear() emptied the edit text, so the current record's category is put back.
    coKategorie->setEditText(D->FieldByName(kKategorie).AsString());
  }
  // The same dataset coming back keeps its bindings, so a repeated Load does not stack duplicates.
  if (D == FBound)
    return;
  // The old bindings refer to the previous dataset and are deleted before new ones are made.
  qDeleteAll(FBindings);
  FBindings.clear();
  FBound = D;
  if (!D)
    return;
  // The category binding sits on the combo's line edit, so a category typed freely is stored too.
  FBindings << new TbcxDBEditBinding(eID, D, kKurz)
            << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("ovvBezeichnung"))
            << new TbcxDBEditBinding(eEinheit, D, QStringLiteral("ovvEinheit"))
            << new TbcxDBEditBinding(eFormat, D, QStringLiteral("ovvFormat"))
            << new TbcxDBEditBinding(coKategorie->lineEdit(), D, kKategorie);
}

bool TDlgVariable::Validate()
{
  TDataSet *D = dsData.DataSet();
  if (!D)
    return false;
  QStringList Others;
  // A row being inserted has no bookmark of its own yet; -1 excludes nothing, so every stored ID
  // counts as another.
  const TBookmark Own = D->State() == dsInsert ? -1 : D->GetBookmark();
  const int Field = D->FieldByName(kKurz).Index();
  for (TBookmark R : D->AllRecords())
    if (R != Own)
      Others << D->RecordValue(R, Field).toString();
  // The trimmed text is checked against the IDs of all other rows; on failure the message is
  // shown, focus returns to the ID and false keeps the dialog open.
  if (!ObjektVariableIDGueltig(eID->text().trimmed(), Others)) {
    ShowMessageDialog(ObjektVariableIDFehler(), mtError, mbOK);
    eID->setFocus();
    return false;
  }
  return true;
}

bool TDlgVariable::Save()
{
  // Each binding writes its editor back into its field; the first that fails stops the save before
  // the base class runs.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  return TDlgDataDialog::Save();
}

void TDlgVariable::showEvent(QShowEvent *AEvent)
{
  TDlgDataDialog::showEvent(AEvent);
  // Focus starts on the ID each time the dialog is shown.
  eID->setFocus();
}

// ---------------------------------------------------------------------------
// TfraOptionsVariablen

TfraOptionsVariablen::TfraOptionsVariablen(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsVariablen"));
  auto *Layout = new QVBoxLayout(this);
  auto *gbOptionen = new QGroupBox(tr("Optionen"), this);
  auto *OptLayout = new QVBoxLayout(gbOptionen);
  chkAktiv = new QCheckBox(tr("Variablen aktivieren"), gbOptionen);
  chkAktiv->setObjectName(QStringLiteral("chkAktiv"));
  OptLayout->addWidget(chkAktiv);
  Layout->addWidget(gbOptionen);
  connect(chkAktiv, &QCheckBox::toggled, this, &TfraOptionsVariablen::chkAktivPropertiesEditValueChanged);

  lgEinstellungen = new QGroupBox(tr("Einstellungen"), this);
  lgEinstellungen->setObjectName(QStringLiteral("lgEinstellungen"));
  auto *Settings = new QVBoxLayout(lgEinstellungen);
  auto *Bar = new QHBoxLayout();
  mbEinfuegen = new QAction(tr("Neue Variable..."), this);
  mbEinfuegen->setObjectName(QStringLiteral("mbEinfuegen"));
  mbBearbeiten = new QAction(tr("Bearbeiten"), this);
  mbBearbeiten->setObjectName(QStringLiteral("mbBearbeiten"));
  mbLoeschen = new QAction(tr("Löschen..."), this);
  mbLoeschen->setObjectName(QStringLiteral("mbLoeschen"));
  // One text-only tool button per action; all three actions call mbEinfuegenClick, which tells
  // them apart by the sender.
  for (QAction *A : {mbEinfuegen, mbBearbeiten, mbLoeschen}) {
    A->setIconText(A->text());
    auto *B = new QToolButton(lgEinstellungen);
    B->setDefaultAction(A);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Bar->addWidget(B);
    connect(A, &QAction::triggered, this, [this, A] { mbEinfuegenClick(A); });
  }
  Bar->addStretch();
  Settings->addLayout(Bar);
  gridDataset = new QTableView(lgEinstellungen);
  gridDataset->setObjectName(QStringLiteral("gridDataset"));
  gridDataset->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridDataset->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid only displays; every change goes through the commands and the dialog.
  gridDataset->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridDataset->verticalHeader()->hide();
  gridDataset->horizontalHeader()->setStretchLastSection(true);
  gridDataset->setContextMenuPolicy(Qt::CustomContextMenu);
  Settings->addWidget(gridDataset, 1);
  Layout->addWidget(lgEinstellungen, 1);
  // The context menu offers the same three actions as the button bar.
  connect(gridDataset, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
    QMenu Menu(this);
    Menu.addActions({mbEinfuegen, mbBearbeiten, mbLoeschen});
    Menu.exec(gridDataset->viewport()->mapToGlobal(APos));
  });
  connect(gridDataset, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    // Group rows open and close their group; data rows are edited.
    if (GridSourceIndex(AIndex).isValid())
      mbBearbeiten->trigger();
  });
}

TfraOptionsVariablen::~TfraOptionsVariablen()
{
  // The view is detached first; then each proxy in the chain is deleted while walking to its
  // source, stopping at the first model that is not a proxy, the one FModel holds.
  QAbstractItemModel *Top = gridDataset->model();
  gridDataset->setModel(nullptr);
  // The proxies above the dataset model are the view's children.
  while (auto *P = qobject_cast<QAbstractProxyModel *>(Top)) {
    Top = P->sourceModel();
    delete P;
  }
  // The item model is released explicitly here, after the view no longer uses it.
  FModel.reset();
}

void TfraOptionsVariablen::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryObjekt();
  AInfo.Name = tr("Variablen");
  AInfo.HelpContext = hcOptionenVariablen;
}

void TfraOptionsVariablen::chkAktivPropertiesEditValueChanged() { lgEinstellungen->setVisible(chkAktiv->isChecked()); }

void TfraOptionsVariablen::Load()
{
  TbfwOptionsFrame::Load();
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  TBLObjektVertrag *BL = Offerte ? Offerte->ObjektVertragBL() : nullptr;
  // On only when the option is exactly "1"; without a quote or BL the box stays unchecked.
  chkAktiv->setChecked(BL && BL->GetBearbeitungsoption(QLatin1String(kVariablenAktivOption)) == QLatin1String("1"));
  chkAktivPropertiesEditValueChanged();

  // Everything from the previous Load is torn down, view first, so the grid never shows a model
  // over a freed copy.
  QAbstractItemModel *Top = gridDataset->model();
  gridDataset->setModel(nullptr);
  while (auto *P = qobject_cast<QAbstractProxyModel *>(Top)) {
    Top = P->sourceModel();
    delete P;
  }
  FModel.reset();
  FSyncDataset.reset();
  FDataset.reset();
  TbfwDataModule *Data = Offerte ? Offerte->DataModule() : nullptr;
  const int Vertrag = Offerte ? Offerte->ObjektVertragID() : 0;
  // Without a data module or a stored contract ID above 0 the grid stays empty and FSyncDataset
  // null, which makes the commands and Save return early.
  if (!Data || Vertrag <= 0)
    return;
  try {
    FDataset = Data->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragVariable WHERE ovvFkObjektVertrag = ?"),
                                 {Vertrag});
    // A failed query yields null, and the module's last error becomes the message.
    if (!FDataset)
      throw Exception(Data->LastErrorMsg());
    FSyncDataset = std::make_unique<TBCSyncDataset>();
    // The copy is keyed by ovvID, and appended rows get the contract ID as default for the foreign
    // key.
    FSyncDataset->LoadFromDataset(*FDataset, QStringLiteral("ovvID"));
    FSyncDataset->SetDefaultValue(QStringLiteral("ovvFkObjektVertrag"), QString::number(Vertrag));
  } catch (const Exception &E) {
    // The copy is dropped on failure so that a half-loaded one is never shown or saved.
    FSyncDataset.reset();
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return;
  }
  FModel = std::make_unique<TDataSetItemModel>(FSyncDataset.get());
  gridDataset->setModel(FModel.get());
  TCXGridFunctions Grid(gridDataset);
  // Columns follow this field list with ovvID as key; the captions below are applied by position,
  // so both lists must stay in the same order.
  Grid.CreateColumns(FSyncDataset.get(), QStringLiteral("ovvID"), QString(),
                     QStringLiteral("ovvKurz,ovvBezeichnung,ovvKategorie,ovvDatentyp,ovvEinheit,ovvFormat"));
  if (TGridColumnProxy *Columns = Grid.Columns()) {
    const QStringList Captions = {tr("ID"), tr("Bezeichnung"), tr("Kategorie"), tr("Typ"), tr("Einheit"), tr("Format")};
    std::vector<TGridColumnProxy::TColumn> List;
    for (int c = 0; c < Columns->ColumnCount(); ++c) {
      TGridColumnProxy::TColumn C = Columns->Column(c);
      // Columns past the sixth keep the caption CreateColumns gave them.
      if (c < Captions.size())
        C.Caption = Captions.at(c);
      List.push_back(C);
    }
    Columns->SetColumns(List);
  }
  TGridColumnEditor Typ;
  Typ.Kind = gekCombo;
  for (const TObjektVariableName &T : ObjektVariableDatentypen())
    Typ.Items.push_back({T.Value, T.Text, -1, 0});
  // The type column shows type names through a combo editor instead of the stored numbers.
  GridDelegate(gridDataset)->SetColumnEditor(Grid.ColumnOfField(QStringLiteral("ovvDatentyp")), Typ);
  // Grouped by category and fully expanded so every variable is visible without opening groups.
  Grid.EnableGroupBy(kKategorie);
  Grid.FullExpand();
}

bool TfraOptionsVariablen::GotoFocused()
{
  // No copy, no model or no rows: there is nothing to focus.
  if (!FSyncDataset || !FModel || FSyncDataset->IsEmpty())
    return false;
  QModelIndex Source = GridSourceIndex(gridDataset->currentIndex());
  // A group row or no current index maps to no source row; the copy then moves to its first record
  // and this still counts as success.
  if (!Source.isValid()) {
    FSyncDataset->First();
    return true;
  }
  // The source index is turned into the copy's bookmark; the result is whether the move succeeded.
  return FSyncDataset->GotoBookmark(FModel->BookmarkOf(Source));
}

void TfraOptionsVariablen::mbEinfuegenClick(QAction *ASender)
{
  if (!FSyncDataset)
    return;
  if (ASender == mbLoeschen) {
    if (!GotoFocused())
      return;
    if (ShowDestructiveQuestion(tr("Wollen Sie wirklich den gewählten Eintrag löschen?"))) {
      try {
        FSyncDataset->Delete();
      } catch (const Exception &) {
        ShowMessageDialog(tr("Der Eintrag kann nicht gelöscht werden."), mtError, mbOK);
      }
    }
  } else {
    try {
      // Appends when asked to, or when there is no row to go to; Bearbeiten on a group row edits
      // the copy's first record, since GotoFocused moves there.
      if (ASender == mbEinfuegen || !GotoFocused()) {
        FSyncDataset->Append();
        // The file needs a type; a new variable starts as text.
        FSyncDataset->FieldByName(QStringLiteral("ovvDatentyp")).SetAsInteger(1);
      }
    } catch (const Exception &E) {
      ShowMessageDialog(E.Message(), mtError, mbOK);
      return;
    }
    TDlgVariable Dlg(this);
    // The dialog works directly on the copy's current row; its result is not checked.
    Dlg.Execute(FSyncDataset.get());
  }
  // Runs after every command, including a declined delete question.
  TCXGridFunctions(gridDataset).FullExpand();
}

int TfraOptionsVariablen::Save()
{
  int Result = TbfwOptionsFrame::Save();
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  if (!Offerte || !FSyncDataset)
    return Result;
  QString Error;
  // The copy, its source query and the option value, "1" or empty, go in one call; Error receives
  // the reason on failure.
  if (!SaveOfferteKopien(*Offerte, {{FSyncDataset.get(), FDataset.get()}}, QLatin1String(kVariablenAktivOption),
                         chkAktiv->isChecked() ? QStringLiteral("1") : QString(), Error)) {
    ShowTaskDialog(tr("Die Einstellungen konnten nicht gespeichert werden."), Error, mtError, QString(), -1, 0, mbOK);
    // 1 keeps the dialog open; the copy is not reset, so the user's edits remain for another
    // attempt.
    return 1;
  }
  return Result;
}
