/*
 * Builds and drives the two dialogs of a calculation-scheme position. The "Position" dialog
 * rebinds its combos on every Bind call but its text and number editors only when the dataset
 * changes, turns the six calculation and five evaluation boxes into bit fields through
 * BerechnungsschemaChecked and BerechnungsschemaBits, and refills the second and third basis lists
 * whenever the first one changes. The definition editor shows only the value rows whose bits are
 * set in obspFelderBerechnen, sets display formats on those fields and makes new bindings on every
 * Load. In both dialogs Save commits the bindings before the base class saves.
 */
#include "calculation/ui/uDlgBerechnungsschemaPosition.h"

#include "calculation/uBerechnungsschemaCalculator.h"
#include "calculation/uBerechnungsschemaPosition.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Field names used by several methods of both dialogs.
const QString kBasisTyp = QStringLiteral("obspBasisTyp");
const QString kBasisID = QStringLiteral("obspBasisID");
const QString kBasisParam = QStringLiteral("obspBasisParam");
const QString kFelderBerechnen = QStringLiteral("obspFelderBerechnen");

// Creates the widget as a child of AParent, so Qt deletes it with its parent, and names it from
// the Latin-1 text.
template <class T> T *Named(QWidget *AParent, const char *AName)
{
  auto *W = new T(AParent);
  W->setObjectName(QString::fromLatin1(AName));
  return W;
}

QCheckBox *Box(QWidget *AParent, const char *AName, const QString &ACaption)
{
  auto *B = Named<QCheckBox>(AParent, AName);
  B->setText(ACaption);
  return B;
}

// Numbers as every number box reads them; the binding judges the text.
QLineEdit *NumberEdit(QWidget *AParent, const char *AName)
{
  auto *E = Named<QLineEdit>(AParent, AName);
  // The validator is parented to the edit and is deleted with it.
  E->setValidator(new TbcxNumberValidator(E));
  return E;
}

// The list always begins with an empty entry of null value, so a position may have no interval;
// without a data module that entry is all there is.
void FillIntervalle(TbcxDBComboBox *ACombo, TbfwDataModule *AData, int AObjektVertragID)
{
  ACombo->clear();
  ACombo->AddItem(QVariant(), QString(), 0);
  if (!AData)
    return;
  try {
    if (auto Q = AData->CreateQuery(BerechnungsschemaIntervallSQL(), {AObjektVertragID}))
      ACombo->AddItems(*Q, QStringLiteral("ObjektDispositionsplanID"), QStringLiteral("Bezeichnung"), QString());
  } catch (const Exception &E) {
    // A failing query is reported in a message, not thrown further, and the list keeps what was
    // added.
    ShowMessageDialog(E.Message(), mtError, mbOK);
  }
}

// True only while D is being edited or inserted; a null dataset counts as not editing.
bool Editing(const TDataSet *D) { return D && (D->State() == dsEdit || D->State() == dsInsert); }

} // namespace

// ---------------------------------------------------------------------------
// TDlgBerechnungsschemaPosition

TDlgBerechnungsschemaPosition::TDlgBerechnungsschemaPosition(TbfwDataModule *AData, int AObjektVertragID,
                                                             QWidget *AParent)
    : TDlgDataDialog(AParent), FData(AData), FObjektVertragID(AObjektVertragID)
{
  setObjectName(QStringLiteral("DlgBerechnungsschemaPosition"));
  setWindowTitle(tr("Position"));
  SetHelpContext(hcBerechnungsposition);
  // The labels of "Allgemein" go into the first group and the boxes of "Berechnung" into the
  // second.
  TbfwAcceleratorManagerGroup *First = FAccelerators.AddGroup();
  TbfwAcceleratorManagerGroup *Second = FAccelerators.AddGroup();

  // Page "Allgemein".
  auto *General = new QVBoxLayout(tabAllgemein);
  auto *gbAllgemein = new QGroupBox(tr("Allgemein"), tabAllgemein);
  auto *Form = new QFormLayout(gbAllgemein);
  // Adds a labelled form row and registers the label with its editor in the first group.
  const auto Row = [&](QFormLayout *AForm, const QString &ACaption, QWidget *AEditor) {
    auto *L = new QLabel(ACaption, AForm->parentWidget());
    AForm->addRow(L, AEditor);
    bfwAddLabel(First, L, AEditor);
  };
  eBezeichnung = Named<QPlainTextEdit>(gbAllgemein, "eBezeichnung");
  eBezeichnung->setTabChangesFocus(true);
  // Fixed to three text lines plus 12 pixels; Tab moves the focus instead of typing a tab.
  eBezeichnung->setFixedHeight(eBezeichnung->fontMetrics().lineSpacing() * 3 + 12);
  Row(Form, tr("Bezeichnung"), eBezeichnung);
  coTyp = Named<TbcxDBComboBox>(gbAllgemein, "coTyp");
  Row(Form, tr("Positionstyp"), coTyp);
  eText = Named<QPlainTextEdit>(gbAllgemein, "eText");
  eText->setTabChangesFocus(true);
  Row(Form, tr("Text"), eText);
  General->addWidget(gbAllgemein, 1);
  auto *gbAuswerten = new QGroupBox(tr("Auswerten"), tabAllgemein);
  auto *Auswerten = new QVBoxLayout(gbAuswerten);
  chkAuswertenAufwand = Box(gbAuswerten, "chkAuswertenAufwand", tr("Aufwand"));
  chkAuswertenTotal = Box(gbAuswerten, "chkAuswertenTotal", tr("Totalbetrag"));
  chkAuswertenBenutzerdefiniert1 = Box(gbAuswerten, "chkAuswertenBenutzerdefiniert1", tr("Benutzerdefiniert 1"));
  chkAuswertenBenutzerdefiniert2 = Box(gbAuswerten, "chkAuswertenBenutzerdefiniert2", tr("Benutzerdefiniert 2"));
  chkAuswertenBeschreibung = Box(gbAuswerten, "chkAuswertenBeschreibung", tr("Berechnungsbeschreibung"));
  // Laid out in the order of AuswertenBoxes, the same order Load and Save use for the bits.
  for (QCheckBox *B : AuswertenBoxes())
    Auswerten->addWidget(B);
  General->addWidget(gbAuswerten);

  // Page "Berechnung": a box per value, its editors beside it.
  tabBerechnung = AddPage(tr("Berechnung"), QStringLiteral("tabBerechnung"));
  auto *Calc = new QVBoxLayout(tabBerechnung);
  auto *gbMenge = new QGroupBox(tr("Mengenberechnung (Alle Werte werden multipliziert)"), tabBerechnung);
  auto *Grid = new QGridLayout(gbMenge);
  chkBerechnungBasis = Box(gbMenge, "chkBerechnungBasis", tr("Basis"));
  chkBerechnungMenge = Box(gbMenge, "chkBerechnungMenge", tr("Menge / Einheit"));
  chkBerechnungFaktor = Box(gbMenge, "chkBerechnungFaktor", tr("Faktor (%)"));
  chkBerechnungIntervall = Box(gbMenge, "chkBerechnungIntervall", tr("Intervall"));
  chkBerechnungRichtleistung = Box(gbMenge, "chkBerechnungRichtleistung", tr("Richtleistung m²/Std"));
  coBasis1 = Named<TbcxDBComboBox>(gbMenge, "coBasis1");
  coBasis2 = Named<TbcxDBComboBox>(gbMenge, "coBasis2");
  coBasis3 = Named<TbcxDBComboBox>(gbMenge, "coBasis3");
  eMenge = NumberEdit(gbMenge, "eMenge");
  eMengeEinheit = Named<QLineEdit>(gbMenge, "eMengeEinheit");
  eMengeEinheit->setMaxLength(10);
  eFaktor = NumberEdit(gbMenge, "eFaktor");
  chkFaktorArt = Box(gbMenge, "chkFaktorArt", tr("Basis 100%"));
  coIntervall = Named<TbcxDBComboBox>(gbMenge, "coIntervall");
  eRichtleistung = NumberEdit(gbMenge, "eRichtleistung");
  // Puts the box in column 0 and its editors side by side in column 1, each stretching equally,
  // and registers the box in the second group with accelerator and colon.
  const auto Line = [&](int ARow, QCheckBox *ABox, const QList<QWidget *> &AEditors) {
    Grid->addWidget(ABox, ARow, 0);
    auto *H = new QHBoxLayout();
    for (QWidget *W : AEditors)
      H->addWidget(W, 1);
    Grid->addLayout(H, ARow, 1);
    Second->AddItem(ABox, ipNormal, ioAccelerator | ioColon);
  };
  // Rows 0 to 4 follow the order of BerechnungBoxes.
  Line(0, chkBerechnungBasis, {coBasis1, coBasis2, coBasis3});
  Line(1, chkBerechnungMenge, {eMenge, eMengeEinheit});
  Line(2, chkBerechnungFaktor, {eFaktor, chkFaktorArt});
  Line(3, chkBerechnungIntervall, {coIntervall});
  Line(4, chkBerechnungRichtleistung, {eRichtleistung});
  Grid->setColumnStretch(1, 1);
  Calc->addWidget(gbMenge);
  auto *gbPreis = new QGroupBox(tr("Preisberechnung"), tabBerechnung);
  // Grid is reused for the price box; Line captures it by reference, so its later calls add to
  // this new grid.
  Grid = new QGridLayout(gbPreis);
  chkBerechnungEinzelpreis = Box(gbPreis, "chkBerechnungEinzelpreis", tr("Einzelpreis"));
  eEinzelpreis = NumberEdit(gbPreis, "eEinzelpreis");
  chkBerechnungStundensatz = Box(gbPreis, "chkBerechnungStundensatz", tr("Stundensatz"));
  Line(0, chkBerechnungEinzelpreis, {eEinzelpreis});
  // The hourly rate has no list to choose from yet: the box alone.
  Line(1, chkBerechnungStundensatz, {});
  Grid->setColumnStretch(1, 1);
  Calc->addWidget(gbPreis);
  Calc->addStretch();
  // Applied once both groups are complete.
  FAccelerators.ApplyAccelerators();

  pages->setCurrentIndex(0);
  for (int T : BerechnungsschemaDialogTypen())
    coTyp->AddItem(T, BerechnungsschemaPosTypName(T, 0).trimmed(), 0);
  // Only the first basis list is filled here; the second and third depend on its value and are
  // filled by HandleControlStateUpdate.
  for (const TBasisItem &I : BerechnungsschemaBasisTypen())
    coBasis1->AddItem(I.Value, I.Text, 0);
  FillIntervalle(coIntervall, FData, FObjektVertragID);

  // clicked, not toggled, so setChecked in Load triggers none of these handlers.
  for (QCheckBox *B : BerechnungBoxes())
    connect(B, &QCheckBox::clicked, this, [this, B] { HandleControlStateUpdate(B); });
  connect(chkFaktorArt, &QCheckBox::clicked, this, [this] { HandleControlStateUpdate(chkFaktorArt); });
  // activated fires only on the user's choice, not when code or the binding changes the index.
  connect(coBasis1, &QComboBox::activated, this, [this] { HandleControlStateUpdate(coBasis1); });
}

QList<QCheckBox *> TDlgBerechnungsschemaPosition::BerechnungBoxes() const
{
  // This order fixes the bit order: box i is entry i of what BerechnungsschemaChecked returns and
  // BerechnungsschemaBits takes.
  return {chkBerechnungBasis,     chkBerechnungMenge,         chkBerechnungFaktor,
          chkBerechnungIntervall, chkBerechnungRichtleistung, chkBerechnungEinzelpreis};
}

QList<QCheckBox *> TDlgBerechnungsschemaPosition::AuswertenBoxes() const
{
  return {chkAuswertenAufwand, chkAuswertenTotal, chkAuswertenBenutzerdefiniert1, chkAuswertenBenutzerdefiniert2,
          chkAuswertenBeschreibung};
}

void TDlgBerechnungsschemaPosition::Bind()
{
  // The combos are rebound on every call, even for the same dataset; the editor bindings further
  // down are made only when the dataset changed.
  TDataSet *D = dsData.DataSet();
  const struct
  {
    TbcxDBComboBox *Combo;
    const char *Field;
  } Combos[] = {{coTyp, "obspPosTyp"},      {coBasis1, "obspBasisTyp"},      {coBasis2, "obspBasisID"},
                {coBasis3, "obspBasisParam"}, {coIntervall, "obspFkIntervall"}};
  for (const auto &C : Combos)
    C.Combo->SetDataBinding(D, QLatin1String(C.Field));
  // Same dataset as before: the existing editor bindings stay.
  if (D == FBound)
    return;
  // The old bindings are deleted before new ones are made; a null dataset leaves none.
  qDeleteAll(FBindings);
  FBindings.clear();
  FBound = D;
  if (!D)
    return;
  // The four number edits bind with bvFloat; the texts, the unit and chkFaktorArt use the default
  // binding.
  FBindings << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("obspBezeichnung"))
            << new TbcxDBEditBinding(eText, D, QStringLiteral("obspText"))
            << new TbcxDBEditBinding(eMenge, D, QStringLiteral("obspMenge"), bvFloat)
            << new TbcxDBEditBinding(eMengeEinheit, D, QStringLiteral("obspEinheit"))
            << new TbcxDBEditBinding(eFaktor, D, QStringLiteral("obspFaktor"), bvFloat)
            << new TbcxDBEditBinding(chkFaktorArt, D, QStringLiteral("obspFaktorArt"))
            << new TbcxDBEditBinding(eRichtleistung, D, QStringLiteral("obspRichtleistungProStd"), bvFloat)
            << new TbcxDBEditBinding(eEinzelpreis, D, QStringLiteral("obspEinzelpreis"), bvFloat);
}

void TDlgBerechnungsschemaPosition::Load()
{
  TDlgDataDialog::Load();
  // Bind runs after the base class's Load and so uses whatever dataset dsData holds at that point.
  Bind();
  TDataSet *D = dsData.DataSet();
  // Fills the second and third basis lists for the row's first basis type before any box is set.
  HandleControlStateUpdate(coBasis1);
  // A missing, inactive or empty dataset gives 0 for both bit fields.
  const int Felder = D && D->Active() && !D->IsEmpty() ? D->FieldByName(kFelderBerechnen).AsInteger() : 0;
  const int Auswerten = D && D->Active() && !D->IsEmpty() ? D->FieldByName(QStringLiteral("obspAuswerten")).AsInteger() : 0;
  const QList<QCheckBox *> Calc = BerechnungBoxes();
  // Asked for exactly as many entries as there are boxes, so index i always exists for box i.
  const QList<bool> CalcChecked = BerechnungsschemaChecked(Felder, int(Calc.size()));
  for (qsizetype i = 0; i < Calc.size(); ++i)
    Calc[i]->setChecked(CalcChecked[i]);
  const QList<QCheckBox *> Eval = AuswertenBoxes();
  const QList<bool> EvalChecked = BerechnungsschemaChecked(Auswerten, int(Eval.size()));
  for (qsizetype i = 0; i < Eval.size(); ++i)
    Eval[i]->setChecked(EvalChecked[i]);
  // The hourly-rate box is stored nowhere, so every load clears it.
  chkBerechnungStundensatz->setChecked(false);
  // Enabling only: the basis lists were set above and keep the row's values.
  coBasis1->setEnabled(chkBerechnungBasis->isChecked());
  // With a null sender only the enabled states follow the boxes; the basis lists are not refilled.
  HandleControlStateUpdate(nullptr);
}

void TDlgBerechnungsschemaPosition::HandleControlStateUpdate(QObject *ASender)
{
  // Every call first enables each editor by its own box; only the basis box and the first basis
  // list go on past that.
  eMenge->setEnabled(chkBerechnungMenge->isChecked());
  eMengeEinheit->setEnabled(chkBerechnungMenge->isChecked());
  eFaktor->setEnabled(chkBerechnungFaktor->isChecked());
  chkFaktorArt->setEnabled(chkBerechnungFaktor->isChecked());
  eRichtleistung->setEnabled(chkBerechnungRichtleistung->isChecked());
  coIntervall->setEnabled(chkBerechnungIntervall->isChecked());
  eEinzelpreis->setEnabled(chkBerechnungEinzelpreis->isChecked());
  if (ASender == chkBerechnungBasis) {
    coBasis1->setEnabled(chkBerechnungBasis->isChecked());
    // One level of recursion only: with coBasis1 as sender the call cannot come back into this
    // branch.
    HandleControlStateUpdate(coBasis1);
    return;
  }
  if (ASender != coBasis1)
    return;

  TDataSet *D = dsData.DataSet();
  // No selection but entries present, e.g. a row whose basis type is null: the first entry is
  // selected.
  if (coBasis1->currentIndex() < 0 && coBasis1->count() > 0) {
    coBasis1->setCurrentIndex(0);
    // The first type counts as chosen only where the row may change.
    if (Editing(D))
      D->FieldByName(kBasisTyp).SetValue(coBasis1->Value());
  }
  // The chosen type decides the entries and enabled states of the second and third lists and the
  // BasisID and BasisParam to store.
  const TBasisListe L = BerechnungsschemaBasisListe(coBasis1->Value().toInt());
  coBasis2->clear();
  coBasis3->clear();
  for (const TBasisItem &I : L.Basis2)
    coBasis2->AddItem(I.Value, I.Text, 0);
  // For such types the contract's additional-work types follow the fixed entries in the second
  // list.
  if (L.ZusatzTypen && FData) {
    try {
      if (auto Q = FData->CreateQuery(BerechnungsschemaZusatzTypSQL(), {FObjektVertragID}))
        coBasis2->AddItems(*Q, QStringLiteral("orztID"), QStringLiteral("orztBezeichnung"), QString());
    } catch (const Exception &E) {
      ShowMessageDialog(E.Message(), mtError, mbOK);
    }
  }
  for (const TBasisItem &I : L.Basis3)
    coBasis3->AddItem(I.Value, I.Text, 0);
  coBasis2->setEnabled(L.Basis2Enabled);
  coBasis3->setEnabled(L.Basis3Enabled);
  // The list's BasisID and BasisParam are written only while the row can change; field errors are
  // shown, not thrown.
  if (Editing(D)) {
    try {
      D->FieldByName(kBasisID).SetValue(L.BasisID);
      D->FieldByName(kBasisParam).SetValue(L.BasisParam);
    } catch (const Exception &E) {
      ShowMessageDialog(E.Message(), mtError, mbOK);
    }
  }
  // The refilled lists show the row's values again.
  coBasis2->SetDataBinding(D, kBasisID);
  coBasis3->SetDataBinding(D, kBasisParam);
}

void TDlgBerechnungsschemaPosition::showEvent(QShowEvent *AEvent)
{
  TDlgDataDialog::showEvent(AEvent);
  // After the base show, the focus goes to the name.
  eBezeichnung->setFocus();
}

bool TDlgBerechnungsschemaPosition::Save()
{
  // The editors' texts go into the fields first; the first binding that refuses ends the save
  // before the bits are written.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  TDataSet *D = dsData.DataSet();
  if (!D)
    return false;
  QList<bool> Calc, Eval;
  for (QCheckBox *B : BerechnungBoxes())
    Calc << B->isChecked();
  for (QCheckBox *B : AuswertenBoxes())
    Eval << B->isChecked();
  try {
    // A browsed row is put into edit so the bit fields can be set.
    if (D->State() == dsBrowse)
      D->Edit();
    const int Felder = BerechnungsschemaBits(Calc);
    D->FieldByName(kFelderBerechnen).SetAsInteger(Felder);
    // obspFelderBearbeiten gets the same bits as obspFelderBerechnen.
    D->FieldByName(QStringLiteral("obspFelderBearbeiten")).SetAsInteger(Felder);
    D->FieldByName(QStringLiteral("obspAuswerten")).SetAsInteger(BerechnungsschemaBits(Eval));
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return false;
  }
  // The base Save runs only once the bits have been written.
  return TDlgDataDialog::Save();
}

// ---------------------------------------------------------------------------
// TDlgBerechnungsschemaPositionDefinitionEditor

TDlgBerechnungsschemaPositionDefinitionEditor::TDlgBerechnungsschemaPositionDefinitionEditor(TbfwDataModule *AData,
                                                                                             int AObjektVertragID,
                                                                                             QWidget *AParent)
    : TDlgDataDialog(AParent), FData(AData), FObjektVertragID(AObjektVertragID)
{
  setObjectName(QStringLiteral("DlgBerechnungsschemaPositionDefinitionEditor"));
  setWindowTitle(tr("Berechnung bearbeiten"));
  SetHelpContext(hcBerechnungBearbeiten);
  auto *Layout = new QVBoxLayout(tabAllgemein);
  lgBerechnung = new QGroupBox(tr("Berechnung Menge"), tabAllgemein);
  lgBerechnung->setObjectName(QStringLiteral("lgBerechnung"));
  auto *Items = new QVBoxLayout(lgBerechnung);
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  // Each value gets its own row widget with a 90-pixel label; the editor is moved into it, so
  // hiding the row hides label and editor together.
  const auto Item = [&](const char *AName, const QString &ACaption, QWidget *AEditor) {
    auto *W = new QWidget(lgBerechnung);
    W->setObjectName(QString::fromLatin1(AName));
    auto *H = new QHBoxLayout(W);
    H->setContentsMargins(0, 0, 0, 0);
    auto *L = new QLabel(ACaption, W);
    L->setMinimumWidth(90);
    AEditor->setParent(W);
    H->addWidget(L);
    H->addWidget(AEditor, 1);
    bfwAddLabel(Group, L, AEditor);
    Items->addWidget(W);
    return W;
  };
  // Created on the dialog and moved into their row widgets by Item below.
  eMenge = NumberEdit(this, "eMenge");
  eFaktor = NumberEdit(this, "eFaktor");
  coIntervall = Named<TbcxDBComboBox>(this, "coIntervall");
  eRichtleistung = NumberEdit(this, "eRichtleistung");
  liMenge = Item("liMenge", tr("Menge"), eMenge);
  liFaktor = Item("liFaktor", tr("Faktor"), eFaktor);
  liIntervall = Item("liIntervall", tr("Intervall"), coIntervall);
  liRichtleistung = Item("liRichtleistung", tr("Richtleistung"), eRichtleistung);
  Layout->addWidget(lgBerechnung);
  Layout->addStretch();
  FAccelerators.ApplyAccelerators();
  // One page only: no tab to choose.
  pages->tabBar()->hide();
}

bool TDlgBerechnungsschemaPositionDefinitionEditor::CanShow(TDataSet *ADataset)
{
  return BerechnungsschemaEditorCanShow(ADataset);
}

void TDlgBerechnungsschemaPositionDefinitionEditor::Load()
{
  // The interval list is refilled on every Load, before the base class loads.
  FillIntervalle(coIntervall, FData, FObjektVertragID);
  TDlgDataDialog::Load();
  TDataSet *D = dsData.DataSet();
  // No data gives 0, which hides all four rows.
  const int Felder = D && D->Active() && !D->IsEmpty() ? D->FieldByName(kFelderBerechnen).AsInteger() : 0;
  // Each row shows when its bit is set; a value with just bsfbMenge and bsfbFaktor shows two rows,
  // and FirstEditor then returns eMenge.
  liMenge->setVisible(Felder & bsfbMenge);
  liFaktor->setVisible(Felder & bsfbFaktor);
  liIntervall->setVisible(Felder & bsfbIntervall);
  liRichtleistung->setVisible(Felder & bsfbRichtleistung);
  // The bindings are rebuilt on every Load, whatever the dataset.
  qDeleteAll(FBindings);
  FBindings.clear();
  coIntervall->SetDataBinding(D, QStringLiteral("obspFkIntervall"));
  // Without a dataset the editors stay unbound.
  if (!D)
    return;
  // Factor shows with a percent sign, guideline with " m²/Std."; all three edit with two decimals.
  const struct
  {
    QLineEdit *Edit;
    const char *Field;
    const char *Display;
  } Edits[] = {{eMenge, "obspMenge", "#,0.00"},
               {eFaktor, "obspFaktor", "#,0.0\"%\""},
               {eRichtleistung, "obspRichtleistungProStd", "#,0.00\" m²/Std.\""}};
  for (const auto &E : Edits) {
    // The formats belong to the editor's own query.
    TField &F = D->FieldByName(QLatin1String(E.Field));
    // fromUtf8 because the guideline's format holds the character ².
    F.DisplayFormat = QString::fromUtf8(E.Display);
    F.EditFormat = QStringLiteral("#,0.00");
    auto *B = new TbcxDBEditBinding(E.Edit, D, QLatin1String(E.Field), bvFloat);
    // The binding shows the same format as the field.
    B->SetDisplayFormat(F.DisplayFormat);
    FBindings << B;
  }
}

QWidget *TDlgBerechnungsschemaPositionDefinitionEditor::FirstEditor() const
{
  const std::pair<QWidget *, QWidget *> Order[] = {
      {liMenge, eMenge}, {liFaktor, eFaktor}, {liIntervall, coIntervall}, {liRichtleistung, eRichtleistung}};
  // isHidden follows the row's own setVisible, whatever state the dialog itself is in.
  for (const auto &[Item, Editor] : Order)
    if (!Item->isHidden())
      return Editor;
  // Null when no bit is set; showEvent then leaves the focus alone.
  return nullptr;
}

void TDlgBerechnungsschemaPositionDefinitionEditor::showEvent(QShowEvent *AEvent)
{
  TDlgDataDialog::showEvent(AEvent);
  if (QWidget *W = FirstEditor())
    W->setFocus();
}

bool TDlgBerechnungsschemaPositionDefinitionEditor::Save()
{
  // Stops at the first binding that does not commit; the base Save runs only when all of them did.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  return TDlgDataDialog::Save();
}
