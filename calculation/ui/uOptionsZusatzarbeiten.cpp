/*
 * Builds the contract page "Raumbuch". It holds a grid of the quote's additional-work types split
 * over two tabs, edit fields for the room-book groupings, variable-length rows of floor-type and
 * dispo-group names, and the operating weeks. The types are edited in an in-memory copy of the
 * quote's RaumZusatzTypen dataset, filtered by the selected tab. The groupings live in FGroups, a
 * comma text taken from a contract option, and the names and weeks come from the contract row.
 * Load fills everything from CurrentOfferteDaten; Save checks the weeks, then writes the types,
 * the groupings and the contract fields in that order, returning 1 on any failure.
 */
#include "calculation/ui/uOptionsZusatzarbeiten.h"

#include "calculation/uEingabeGrenzen.h"
#include "calculation/uOfferteDaten.h"
#include "calculation/uZusatzarbeitTyp.h"
#include "calculation/ui/uDlgOptionsRaumbuchGruppierungEdit.h"
#include "calculation/ui/uDlgZusatzarbeitDefinition.h"
#include "database/uObjektVertragBL.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgIcons.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Key field of the types copy.
const QString kID = QStringLiteral("orztID");

// The contract's name fields edited here, in the order of their fields.
QString BelagFeld(int k) { return QStringLiteral("Belagstyp%1").arg(k); }
QString DispoFeld(int k) { return QStringLiteral("Dispogruppe%1").arg(k); }

// Theme icons, with the application's own icons where the theme has none.
QIcon MoreIcon() { return QIcon::fromTheme(QStringLiteral("list-add"), wdgIcon(wiNew)); }
QIcon FewerIcon() { return QIcon::fromTheme(QStringLiteral("list-remove"), wdgIcon(wiClose)); }

} // namespace

TfraOptionsZusatzarbeiten::TfraOptionsZusatzarbeiten(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsZusatzarbeiten"));
  auto *Layout = new QGridLayout(this);

  // The additional-work types.
  gbRaum = new QGroupBox(tr("Raum"), this);
  gbRaum->setObjectName(QStringLiteral("gbRaum"));
  auto *RaumLayout = new QVBoxLayout(gbRaum);
  // Tab 0 or 1 selects which types the grid shows, through the filter set up in Load.
  pages = new QTabBar(gbRaum);
  pages->setObjectName(QStringLiteral("pages"));
  pages->addTab(tr("Raumeigenschaft"));
  pages->addTab(tr("Raumzusatz"));
  pages->setCurrentIndex(0);
  RaumLayout->addWidget(pages);
  auto *Bar = new QHBoxLayout();
  mbNeu = new QAction(tr("Neue Definition..."), this);
  mbNeu->setObjectName(QStringLiteral("mbNeu"));
  mbBearbeiten = new QAction(tr("Bearbeiten"), this);
  mbBearbeiten->setObjectName(QStringLiteral("mbBearbeiten"));
  mbLoeschen = new QAction(tr("Löschen..."), this);
  mbLoeschen->setObjectName(QStringLiteral("mbLoeschen"));
  for (QAction *A : {mbNeu, mbBearbeiten, mbLoeschen}) {
    // A tool button would drop the "..." of a command that opens a dialog.
    A->setIconText(A->text());
    auto *B = new QToolButton(gbRaum);
    B->setDefaultAction(A);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Bar->addWidget(B);
    connect(A, &QAction::triggered, this, [this, A] { mbEinfuegenClick(A); });
  }
  Bar->addStretch();
  RaumLayout->addLayout(Bar);
  gridZA = new QTableView(gbRaum);
  gridZA->setObjectName(QStringLiteral("gridZA"));
  gridZA->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridZA->setSelectionMode(QAbstractItemView::SingleSelection);
  gridZA->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridZA->verticalHeader()->hide();
  gridZA->horizontalHeader()->setStretchLastSection(true);
  gridZA->setContextMenuPolicy(Qt::CustomContextMenu);
  RaumLayout->addWidget(gridZA, 1);
  connect(gridZA, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
    QMenu Menu(this);
    Menu.addActions({mbNeu, mbBearbeiten, mbLoeschen});
    Menu.exec(gridZA->viewport()->mapToGlobal(APos));
  });
  connect(gridZA, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    // Double-click edits only when it hits a real cell.
    if (AIndex.isValid())
      mbBearbeiten->trigger();
  });
  connect(pages, &QTabBar::currentChanged, this, &TfraOptionsZusatzarbeiten::pagesChange);
  Layout->addWidget(gbRaum, 0, 0, 5, 1);

  // A button edit per name, its label and the grid row.
  const auto NameEdit = [](QGroupBox *AGroup, QFormLayout *AForm, const QString &AName, const QString &ACaption,
                           QLabel *&ALabel) {
    auto *E = new TbcxButtonEdit(AGroup);
    E->setObjectName(AName);
    // Room for a name beside the field's buttons.
    E->setMinimumWidth(E->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    ALabel = new QLabel(ACaption, AGroup);
    ALabel->setBuddy(E);
    AForm->addRow(ALabel, E);
    return E;
  };

  gbGruppierung = new QGroupBox(tr("Gruppierung"), this);
  gbGruppierung->setObjectName(QStringLiteral("gbGruppierung"));
  auto *GroupForm = new QFormLayout(gbGruppierung);
  // n is 1-based: n - 1 indexes eGruppierung and lGruppierung, and n itself is the grouping number
  // passed to the handler.
  for (int n = 1; n <= kRaumbuchGruppierungCount; ++n) {
    // "&n" gives each label an access key on its number.
    TbcxButtonEdit *E = NameEdit(gbGruppierung, GroupForm, QStringLiteral("eGruppierung%1").arg(n),
                                 tr("Gruppierung") + QStringLiteral(" &%1:").arg(n), lGruppierung[n - 1]);
    E->Button(0)->setText(tr("bearbeiten"));
    E->Button(0)->setToolTip(tr("bearbeiten"));
    E->setProperty("Tag", n);
    connect(E, &TbcxButtonEdit::ButtonClick, this, [this, n] { HandleGruppierungButtonClick(n); });
    eGruppierung[n - 1] = E;
  }
  Layout->addWidget(gbGruppierung, 0, 1);

  // Fields with a button for one more and one for one fewer.
  const auto Reihe = [&](QGroupBox *AGroup, int AMax, const char *AName, const QString &ACaption, bool AAccelerator,
                         TbcxButtonEdit **AEdits, QLabel **ALabels, void (TfraOptionsZusatzarbeiten::*AHandler)(int, int)) {
    // Builds AMax button edits; button 0 adds a field and button 1, added below, removes one, and
    // a click calls the handler with the field number k and the button index.
    auto *Form = new QFormLayout(AGroup);
    for (int k = 1; k <= AMax; ++k) {
      // AAccelerator decides whether labels get an access key; the disposition row passes false.
      TbcxButtonEdit *E = NameEdit(AGroup, Form, QLatin1String(AName) + QString::number(k),
                                   ACaption + (AAccelerator ? QStringLiteral(" &%1:") : QStringLiteral(" %1:")).arg(k),
                                   ALabels[k - 1]);
      E->Button(0)->setIcon(MoreIcon());
      E->Button(0)->setToolTip(tr("Feld hinzufügen"));
      E->AddButton(FewerIcon(), tr("Feld entfernen"));
      connect(E, &TbcxButtonEdit::ButtonClick, this, [this, k, AHandler](int AButton) { (this->*AHandler)(k, AButton); });
      AEdits[k - 1] = E;
    }
  };
  gbBelag = new QGroupBox(tr("Belagstypen"), this);
  gbBelag->setObjectName(QStringLiteral("gbBelag"));
  Reihe(gbBelag, BelagMax, "ebt", tr("Belagstyp"), true, ebt, lbt, &TfraOptionsZusatzarbeiten::HandleBodenbelagButtonClick);
  Layout->addWidget(gbBelag, 1, 1);
  gbDisposition = new QGroupBox(tr("Disposition"), this);
  gbDisposition->setObjectName(QStringLiteral("gbDisposition"));
  Reihe(gbDisposition, DispoMax, "edg", tr("Typ"), false, edg, ldg,
        &TfraOptionsZusatzarbeiten::HandleDispoGruppeButtonClick);
  Layout->addWidget(gbDisposition, 2, 1);

  gbBetriebswochen = new QGroupBox(tr("Betriebswochen"), this);
  gbBetriebswochen->setObjectName(QStringLiteral("gbBetriebswochen"));
  auto *Weeks = new QHBoxLayout(gbBetriebswochen);
  chkBetriebswochen = new QCheckBox(tr("Aktiv"), gbBetriebswochen);
  chkBetriebswochen->setObjectName(QStringLiteral("chkBetriebswochen"));
  eBetriebswochen = new QLineEdit(gbBetriebswochen);
  eBetriebswochen->setObjectName(QStringLiteral("eBetriebswochen"));
  // A count of weeks: a text with places is refused when the box is left;
  // the weeks a year has are checked on saving.
  auto *Wochen = new TbcxNumberValidator(eBetriebswochen);
  Wochen->SetWholeNumbers(true);
  eBetriebswochen->setValidator(Wochen);
  // The validator judges the text only when focus leaves the box; the count of weeks is checked
  // again in Save.
  Wochen->JudgeOnLeaving(eBetriebswochen);
  Weeks->addWidget(chkBetriebswochen);
  Weeks->addWidget(eBetriebswochen, 1);
  connect(chkBetriebswochen, &QCheckBox::toggled, this, &TfraOptionsZusatzarbeiten::chkBetriebswochenClick);
  Layout->addWidget(gbBetriebswochen, 3, 1);
  // Row 4 takes the spare height, and the grid column gets three of five parts of the width.
  Layout->setRowStretch(4, 1);
  Layout->setColumnStretch(0, 3);
  Layout->setColumnStretch(1, 2);
  // The dispo-group fields start hidden and Load keeps them so; Save still writes their names.
  gbDisposition->setVisible(false);
}

TfraOptionsZusatzarbeiten::~TfraOptionsZusatzarbeiten()
{
  // The model listens to the copy, which goes first.
  gridZA->setModel(nullptr);
  // The model goes before the copy it reads, after the view let go of it above.
  FModel.reset();
}

void TfraOptionsZusatzarbeiten::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryObjekt();
  AInfo.Name = tr("Raumbuch");
  AInfo.HelpContext = hcOptionenRaumbuch;
}

void TfraOptionsZusatzarbeiten::Load()
{
  TbfwOptionsFrame::Load();
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  // Each Load starts on the first tab with the dispo group hidden.
  pages->setCurrentIndex(0);
  gbRaum->setVisible(true);
  gbGruppierung->setVisible(true);
  gbDisposition->setVisible(false);

  // The types: a copy of the window's dataset, filtered by the tab.
  gridZA->setModel(nullptr);
  // The view was detached just above, so freeing the model and the copy leaves it nothing stale to
  // read.
  FModel.reset();
  FZusatzarbeiten.reset();
  // Save later writes the types only while the quote still returns this same dataset.
  FDataset = Offerte ? Offerte->RaumZusatzTypen() : nullptr;
  if (FDataset && FDataset->Active()) {
    FZusatzarbeiten = std::make_unique<TBCSyncDataset>();
    FZusatzarbeiten->LoadFromDataset(*FDataset, kID);
    FZusatzarbeiten->SetDefaultValue(QStringLiteral("orztFkObjektVertrag"), QString::number(Offerte->ObjektVertragID()));
    // All fields are hidden, then name, type and unit are shown with captions, so the grid has
    // exactly those columns.
    for (int i = 0; i < FZusatzarbeiten->FieldCount(); ++i)
      FZusatzarbeiten->Fields(i).Visible = false;
    const struct
    {
      const char *Field;
      QString Caption;
    } Columns[] = {{"orztBezeichnung", tr("Bezeichnung")}, {"orztFkArt", tr("Typ")}, {"orztEinheit", tr("Einheit")}};
    for (const auto &C : Columns)
      if (TField *F = FZusatzarbeiten->FindField(QLatin1String(C.Field))) {
        F->Visible = true;
        F->SetDisplayLabel(C.Caption);
      }
    // Each row is accepted when its orztErfassung value belongs to the current tab; pagesChange
    // reapplies the filter when the tab changes.
    FZusatzarbeiten->OnFilterRecord = [this](TDataSet &D, bool &AAccept) {
      AAccept = ZusatzarbeitImTab(D.FieldByName(QStringLiteral("orztErfassung")).Value(), pages->currentIndex());
    };
    FZusatzarbeiten->SetFiltered(true);
    FModel = std::make_unique<TDataSetItemModel>(FZusatzarbeiten.get());
    gridZA->setModel(FModel.get());
    TGridColumnEditor Typ;
    Typ.Kind = gekCombo;
    for (const TZusatzarbeitCode &C : ZusatzarbeitTypen())
      Typ.Items.push_back({C.Value, C.Text, -1, 0});
    // The type column is found by its field name, then gets a combo of the type names instead of
    // the stored codes.
    for (int c = 0; c < FModel->columnCount(); ++c)
      if (FModel->FieldOfColumn(c) && FModel->FieldOfColumn(c)->FieldName() == QLatin1String("orztFkArt"))
        GridDelegate(gridZA)->SetColumnEditor(c, Typ);
  }
  // Applies the filter for tab 0; without a copy it does nothing.
  pagesChange();

  // The groupings.
  TBLObjektVertrag *BL = Offerte ? Offerte->ObjektVertragBL() : nullptr;
  // Without a BL the comma text is empty, and each grouping below loads from that empty list.
  FGroups.SetCommaText(BL ? BL->GetBearbeitungsoption(QLatin1String(kRaumbuchGruppierungOption)) : QString());
  for (int n = 1; n <= kRaumbuchGruppierungCount; ++n) {
    TRaumbuchGruppierung G;
    G.LoadFromGroups(FGroups, n);
    eGruppierung[n - 1]->setText(G.Name());
    eGruppierung[n - 1]->setEnabled(true);
  }

  // Floor types, dispo groups and operating weeks of the contract.
  const TDataSet *Vertrag = Offerte ? Offerte->ObjektVertrag() : nullptr;
  // HasRow guards every field read: no quote or an inactive or empty contract gives empty names
  // and weeks.
  const bool HasRow = Vertrag && Vertrag->Active() && !Vertrag->IsEmpty();
  const auto Text = [&](const QString &AField) {
    const TField *F = HasRow ? Vertrag->FindField(AField) : nullptr;
    return F ? F->AsString() : QString();
  };
  QStringList Belag, Dispo;
  for (int k = 1; k <= BelagMax; ++k)
    Belag << Text(BelagFeld(k));
  for (int k = 1; k <= DispoMax; ++k)
    Dispo << Text(DispoFeld(k));
  // ShowReihe clears every field it hides, so the count is taken from the loaded names before they
  // are shown.
  FBelag.SetCount(TFeldReihe::CountOf(Belag));
  FDispo.SetCount(TFeldReihe::CountOf(Dispo));
  for (int k = 1; k <= BelagMax; ++k)
    ebt[k - 1]->setText(Belag[k - 1]);
  for (int k = 1; k <= DispoMax; ++k)
    edg[k - 1]->setText(Dispo[k - 1]);
  ShowReihe(ebt, lbt, FBelag);
  ShowReihe(edg, ldg, FDispo);

  const QString Wochen = Text(QStringLiteral("Betriebswochen"));
  // Active when the stored text is neither empty nor "0"; "48" checks the box, while "0" leaves it
  // off and still shows 0.
  chkBetriebswochen->setChecked(!Wochen.isEmpty() && Wochen != QLatin1String("0"));
  eBetriebswochen->setText(Wochen);
  // Called directly, as setChecked emits toggled only on a change.
  chkBetriebswochenClick();
}

void TfraOptionsZusatzarbeiten::ShowReihe(TbcxButtonEdit *const *AEdits, QLabel *const *ALabels, const TFeldReihe &AReihe)
{
  // For each field k: visible where FieldVisible(k), the add button where MoreVisible(k), the
  // remove button where FewerVisible(k).
  for (int k = 1; k <= AReihe.Max(); ++k) {
    TbcxButtonEdit *E = AEdits[k - 1];
    const bool Visible = AReihe.FieldVisible(k);
    // A field that goes away takes its name with it.
    if (!Visible)
      E->clear();
    E->setVisible(Visible);
    ALabels[k - 1]->setVisible(Visible);
    E->Button(0)->setVisible(AReihe.MoreVisible(k));
    E->Button(1)->setVisible(AReihe.FewerVisible(k));
  }
}

int TfraOptionsZusatzarbeiten::Save()
{
  int Result = TbfwOptionsFrame::Save();
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  if (!Offerte)
    return Result;
  // Weeks no year has are refused before anything is written; the page
  // stays open with the user's entries.
  if (chkBetriebswochen->isChecked()) {
    double Wochen;
    const auto *Regel = qobject_cast<const TbcxNumberValidator *>(eBetriebswochen->validator());
    // A non-empty text the validator cannot read as a number is refused first; an empty text goes
    // on to EingabeFehler.
    if (!eBetriebswochen->text().trimmed().isEmpty() && Regel && !Regel->Read(eBetriebswochen->text(), Wochen)) {
      bcxShowInvalidValue();
      eBetriebswochen->setFocus();
      return 1;
    }
    // EingabeFehler checks the text for the contract field Betriebswochen; any non-empty message
    // is shown and returns 1 before anything is written.
    if (const QString Fehler = EingabeFehler(etVertrag, QStringLiteral("Betriebswochen"), eBetriebswochen->text());
        !Fehler.isEmpty()) {
      ShowMessageDialog(Fehler, mtWarning, mbOK);
      eBetriebswochen->setFocus();
      return 1;
    }
  }

  // Types are written only if a copy exists and the quote still returns the dataset it was copied
  // from.
  if (FZusatzarbeiten && FDataset && FDataset == Offerte->RaumZusatzTypen()) {
    QString Error;
    if (!SaveZusatzarbeiten(*Offerte, *FZusatzarbeiten, Error)) {
      ShowMessageDialog(Error, mtError, mbOK);
      // The dialog stays open with the user's edits; the rest is stored.
      Result = 1;
    }
  }

  TBLObjektVertrag *BL = Offerte->ObjektVertragBL();
  TDataSet *Vertrag = Offerte->ObjektVertrag();
  // Without BL or a contract row, groupings and fields are not written, but a failed types save
  // still yields 1.
  if (!BL || !Vertrag || !Vertrag->Active() || Vertrag->IsEmpty())
    return Result;
  try {
    // Each grouping is loaded, renamed from its field and stored back, so settings made in the
    // grouping dialog stay.
    for (int n = 1; n <= kRaumbuchGruppierungCount; ++n) {
      TRaumbuchGruppierung G;
      G.LoadFromGroups(FGroups, n);
      G.SetName(eGruppierung[n - 1]->text());
      G.SaveToGroups(FGroups, n);
    }
    BL->SetBearbeitungsoption(QLatin1String(kRaumbuchGruppierungOption), FGroups.CommaText());
    BL->Save();

    // Visible means k <= N, not what the window shows: the dispo-group
    // fields sit in a hidden group and keep their names.
    Vertrag->Edit();
    // RaumbuchFeldWert gets the typed text and whether field k lies within the row, and returns
    // the value stored.
    for (int k = 1; k <= BelagMax; ++k)
      if (TField *F = Vertrag->FindField(BelagFeld(k)))
        F->SetAsString(RaumbuchFeldWert(ebt[k - 1]->text(), FBelag.FieldVisible(k)));
    for (int k = 1; k <= DispoMax; ++k)
      if (TField *F = Vertrag->FindField(DispoFeld(k)))
        F->SetAsString(RaumbuchFeldWert(edg[k - 1]->text(), FDispo.FieldVisible(k)));
    // The names are posted before the weeks get their own edit and post.
    Vertrag->Post();

    Vertrag->Edit();
    // BetriebswochenWert turns the check state and the text into the stored integer.
    if (TField *F = Vertrag->FindField(QStringLiteral("Betriebswochen")))
      F->SetAsInteger(BetriebswochenWert(chkBetriebswochen->isChecked(), eBetriebswochen->text()));
    Vertrag->Post();
  } catch (const Exception &E) {
    // A pending edit is cancelled so the contract row is not left in edit state; the option
    // already stored through BL stays.
    if (Vertrag->State() == dsEdit || Vertrag->State() == dsInsert)
      Vertrag->Cancel();
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return 1;
  }
  return Result;
}

void TfraOptionsZusatzarbeiten::GotoSelected()
{
  if (!FModel || !FZusatzarbeiten)
    return;
  const QModelIndex Current = gridZA->currentIndex();
  // Without a current cell the copy keeps its current row.
  if (Current.isValid())
    FZusatzarbeiten->GotoBookmark(FModel->BookmarkOf(Current));
}

void TfraOptionsZusatzarbeiten::mbEinfuegenClick(QAction *ASender)
{
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  if (!FZusatzarbeiten || !Offerte)
    return;
  if (ASender == mbLoeschen) {
    // Nothing to delete in an empty copy.
    if (FZusatzarbeiten->IsEmpty())
      return;
    GotoSelected();
    if (!ShowDestructiveQuestion(tr("Wollen Sie wirklich den gewählten Eintrag löschen?")))
      return;
    try {
      FZusatzarbeiten->Delete();
    } catch (const Exception &) {
      ShowMessageDialog(tr("Der Eintrag kann nicht gelöscht werden."), mtError, mbOK);
    }
    return;
  }
  // New types get the current tab and the contract ID through NeueZusatzarbeit; an empty copy also
  // leads here, so Bearbeiten then creates one.
  if (ASender == mbNeu || FZusatzarbeiten->IsEmpty())
    NeueZusatzarbeit(*FZusatzarbeiten, pages->currentIndex(), Offerte->ObjektVertragID());
  else
    GotoSelected();
  // A row being inserted has no bookmark yet; -1 makes the lookup after the dialog use the
  // bookmark the row has by then.
  const TBookmark Row = FZusatzarbeiten->State() == dsInsert ? -1 : FZusatzarbeiten->GetBookmark();
  TDlgZusatzarbeitDefinition Dlg(Offerte->DataModule(), this);
  if (Dlg.Execute(FZusatzarbeiten.get())) {
    // After OK the grid's current cell moves to the edited or new row when the model has an index
    // for it.
    const QModelIndex Index = FModel->IndexOf(Row >= 0 ? Row : FZusatzarbeiten->GetBookmark());
    if (Index.isValid())
      gridZA->setCurrentIndex(Index);
  }
}

void TfraOptionsZusatzarbeiten::pagesChange()
{
  if (FZusatzarbeiten)
    FZusatzarbeiten->Refilter();
}

void TfraOptionsZusatzarbeiten::HandleGruppierungButtonClick(int ANumber)
{
  // Numbers outside 1 to kRaumbuchGruppierungCount are ignored.
  if (ANumber < 1 || ANumber > kRaumbuchGruppierungCount)
    return;
  TRaumbuchGruppierung G;
  G.LoadFromGroups(FGroups, ANumber);
  // The name typed in the field goes into the dialog, and the result is stored in FGroups only on
  // OK; the field itself is not updated.
  G.SetName(eGruppierung[ANumber - 1]->text());
  TDlgOptionsRaumbuchGruppierungEdit Dlg(this);
  if (Dlg.Execute(G))
    G.SaveToGroups(FGroups, ANumber);
}

void TfraOptionsZusatzarbeiten::HandleBodenbelagButtonClick(int AField, int AButton)
{
  Q_UNUSED(AField);
  // Button 0 adds a field and any other removes one; the clicked field's number is not used, and
  // the row is redrawn.
  AButton == 0 ? FBelag.More() : FBelag.Fewer();
  ShowReihe(ebt, lbt, FBelag);
}

void TfraOptionsZusatzarbeiten::HandleDispoGruppeButtonClick(int AField, int AButton)
{
  Q_UNUSED(AField);
  AButton == 0 ? FDispo.More() : FDispo.Fewer();
  ShowReihe(edg, ldg, FDispo);
}

void TfraOptionsZusatzarbeiten::chkBetriebswochenClick() { eBetriebswochen->setEnabled(chkBetriebswochen->isChecked()); }
