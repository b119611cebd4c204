/*
 * Builds the additional-work editor on two pages, fills its fixed choice lists once, and binds the
 * editors to the dialog's data source. Load reads the row's contract to fill the hourly-rate and
 * deployment lists from queries, then calls Bind, UpdateArt and UpdateCaption in that order. The
 * combos are rebound on every Load, while the three line-edit bindings are recreated only when the
 * data set itself changes. A change of orztBerechnung reaches UpdateArt through OnDataChange, and
 * FUpdating blocks that path while UpdateArt writes fields itself. Save commits the line-edit
 * bindings before the base class saves.
 */
#include "calculation/ui/uDlgZusatzarbeitDefinition.h"

#include "calculation/uZusatzarbeitTyp.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// Appends each code's value and text in list order without clearing the combo first; the
// constructor calls it once for each fixed list.
void Fill(TbcxDBComboBox *ACombo, const QList<TZusatzarbeitCode> &ACodes)
{
  for (const TZusatzarbeitCode &C : ACodes)
    ACombo->AddItem(C.Value, C.Text, 0);
}

// An editor of class T with its label in a row of AForm; the label takes
// part in AGroup's accelerators.
template <class T>
T *AddRow(QFormLayout *AForm, TbfwAcceleratorManagerGroup *AGroup, const QString &ACaption, const char *AName,
          QLabel **ALabel = nullptr)
{
  // Editor and label are parented to the layout's widget, so AForm must already be installed on a
  // page.
  QWidget *Parent = AForm->parentWidget();
  auto *E = new T(Parent);
  E->setObjectName(QString::fromLatin1(AName));
  auto *L = new QLabel(ACaption, Parent);
  // Prefixes "l" to AName minus its first two characters: "coTyp" becomes "lTyp".
  L->setObjectName(QStringLiteral("l") + QString::fromLatin1(AName).mid(2));
  AForm->addRow(L, E);
  bfwAddLabel(AGroup, L, E);
  // Only a caller that must change the label later asks for it; the price label is retitled and
  // hidden by UpdateArt.
  if (ALabel)
    *ALabel = L;
  return E;
}

} // namespace

TDlgZusatzarbeitDefinition::TDlgZusatzarbeitDefinition(TbfwDataModule *AData, QWidget *AParent)
    : TDlgDataDialog(AParent), FData(AData)
{
  setObjectName(QStringLiteral("DlgZusatzarbeitDefinition"));
  setWindowTitle(tr("Zusatzarbeit"));
  SetHelpContext(hcZusatzarbeit);
  // Only the options page is added here; tabAllgemein is used as the base dialog provides it.
  tabOptionen = AddPage(tr("Optionen"), QStringLiteral("tabOptionen"));
  auto *General = new QFormLayout(tabAllgemein);
  auto *Options = new QFormLayout(tabOptionen);
  TbfwAcceleratorManagerGroup *First = FAccelerators.AddGroup();
  TbfwAcceleratorManagerGroup *Second = FAccelerators.AddGroup();
  eBezeichnung = AddRow<QLineEdit>(General, First, tr("Bezeichnung"), "eBezeichnung");
  coTyp = AddRow<TbcxDBComboBox>(General, First, tr("Typ"), "coTyp");
  coArt = AddRow<TbcxDBComboBox>(General, First, tr("Art"), "coArt");
  eEinzelpreis = AddRow<QLineEdit>(General, First, tr("Einzelpreis"), "eEinzelpreis", &lEinzelpreis);
  // The price accepts numbers only; its display format follows the calculation kind through
  // UpdateArt.
  eEinzelpreis->setValidator(new TbcxNumberValidator(eEinzelpreis));
  coStundensatz = AddRow<TbcxDBComboBox>(General, First, tr("Stundensatz"), "coStundensatz");
  coDisposition = AddRow<TbcxDBComboBox>(General, First, tr("Disposition"), "coDisposition");
  coErfassung = AddRow<TbcxDBComboBox>(Options, Second, tr("Erfassung"), "coErfassung");
  coStatus = AddRow<TbcxDBComboBox>(Options, Second, tr("Status"), "coStatus");
  coStufe = AddRow<TbcxDBComboBox>(Options, Second, tr("Einrechnen in"), "coStufe");
  eEinheit = AddRow<QLineEdit>(Options, Second, tr("Einheit"), "eEinheit");
  // Each group gives out its letters on its own: the two sit on different
  // pages.
  FAccelerators.ApplyAccelerators();

  // Opens on the first page, although the options page was added last.
  pages->setCurrentIndex(0);
  // Fixed code lists; the hourly-rate and deployment lists depend on the contract and are rebuilt
  // in Load instead.
  Fill(coArt, ZusatzarbeitBerechnungen());
  Fill(coStufe, ZusatzarbeitStufen());
  Fill(coTyp, ZusatzarbeitTypen());
  Fill(coErfassung, ZusatzarbeitErfassungen());
  Fill(coStatus, ZusatzarbeitStatus());

  // activated fires on the user's choice only, so this keeps the title in step with a pick; Load
  // sets it for the loaded row.
  connect(coErfassung, &QComboBox::activated, this, &TDlgZusatzarbeitDefinition::coErfassungClick);
  dsData.OnDataChange = [this](TDataSource &, TField *AField) {
    // A null field is ignored, and so are UpdateArt's own writes while FUpdating is set; only a
    // change of orztBerechnung counts as choosing a kind.
    if (AField && !FUpdating && AField->FieldName().compare(QLatin1String("orztBerechnung"), Qt::CaseInsensitive) == 0)
      UpdateArt(true);
  };
}

void TDlgZusatzarbeitDefinition::Bind()
{
  TDataSet *D = dsData.DataSet();
  const struct
  {
    TbcxDBComboBox *Combo;
    const char *Field;
  } Combos[] = {{coTyp, "orztFkArt"},           {coArt, "orztBerechnung"},   {coStundensatz, "orztFkStundensatz"},
                {coDisposition, "orztFkIntervall"}, {coErfassung, "orztErfassung"}, {coStatus, "orztStatus"},
                {coStufe, "orztBerechnungsstufe"}};
  // Combos are rebound on every call, even when the data set has not changed.
  for (const auto &C : Combos)
    C.Combo->SetDataBinding(D, QLatin1String(C.Field));
  // The line-edit bindings depend only on the data set, so they are kept while it stays the same.
  if (D == FBound)
    return;
  // The bindings are owned here and deleted before FBound moves on, so none stays tied to the
  // previous data set.
  qDeleteAll(FBindings);
  FBindings.clear();
  // FPreis is one of FBindings and was just deleted.
  FPreis = nullptr;
  FBound = D;
  // With no data set no edit bindings exist and FPreis stays null, which UpdateArt checks.
  if (!D)
    return;
  // The price binds as a float so UpdateArt can switch its display format per kind.
  FPreis = new TbcxDBEditBinding(eEinzelpreis, D, QStringLiteral("orztEinzelpreis"), bvFloat);
  FBindings << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("orztBezeichnung")) << FPreis
            << new TbcxDBEditBinding(eEinheit, D, QStringLiteral("orztEinheit"));
}

void TDlgZusatzarbeitDefinition::Load()
{
  TDlgDataDialog::Load();
  TDataSet *D = dsData.DataSet();
  // With no open data set the contract is 0 and both queries are built for contract 0.
  const int Vertrag = D && D->Active() ? D->FieldByName(QStringLiteral("orztFkObjektVertrag")).AsInteger() : 0;

  // Both lists are rebuilt on every Load: rates start with a null "(Standard)" entry, deployments
  // with the fixed codes.
  coStundensatz->clear();
  coStundensatz->AddItem(QVariant(), tr("(Standard)"), 0);
  coDisposition->clear();
  for (const TZusatzarbeitCode &C : ZusatzarbeitDispositionen())
    coDisposition->AddItem(C.Value, C.Text, 0);
  // Without a data module only these fixed entries are offered.
  if (FData) {
    // A query error is shown and Load carries on, so the dialog still opens with the fixed entries
    // plus whatever was added before the failure.
    try {
      if (auto Q = FData->CreateQuery(ZusatzarbeitStundensatzSQL(Vertrag)))
        coStundensatz->AddItems(*Q, QStringLiteral("ovsID"), QStringLiteral("ovsBezeichnung"), QString());
      if (auto Q = FData->CreateQuery(ZusatzarbeitDispositionsplanSQL(Vertrag)))
        coDisposition->AddItems(*Q, QStringLiteral("ObjektDispositionsplanID"), QStringLiteral("Bezeichnung"),
                                QString());
    } catch (const Exception &E) {
      ShowMessageDialog(E.Message(), mtError, mbOK);
    }
  }
  // Bind runs after the lists are filled, and UpdateArt after Bind so FPreis exists when the
  // format is set.
  Bind();
  UpdateArt(false);
  UpdateCaption();
}

void TDlgZusatzarbeitDefinition::UpdateArt(bool AChanged)
{
  TDataSet *D = dsData.DataSet();
  // No open data set or no such field passes a null QVariant to ZusatzarbeitArt.
  const TField *Berechnung = D && D->Active() ? D->FindField(QStringLiteral("orztBerechnung")) : nullptr;
  const TZusatzarbeitArt Art = ZusatzarbeitArt(Berechnung ? Berechnung->Value() : QVariant());
  lEinzelpreis->setText(Art.PreisLabel + QLatin1Char(':'));
  lEinzelpreis->setVisible(Art.PreisSichtbar);
  eEinzelpreis->setVisible(Art.PreisSichtbar);
  if (FPreis)
    FPreis->SetDisplayFormat(Art.DisplayFormat);
  // Loading only adjusts the view; the row is written only when the user changed the kind and a
  // data set exists.
  if (!AChanged || !D)
    return;
  // Set so OnDataChange does not act on the two writes below.
  FUpdating = true;
  try {
    // Editing is opened only from browse; in insert or edit state the row is already open.
    if (D->State() == dsBrowse)
      D->Edit();
    D->FieldByName(QStringLiteral("orztEinzelpreis")).Clear();
    D->FieldByName(QStringLiteral("orztBerechnungsstufe")).SetAsInteger(Art.Standardstufe);
  } catch (const Exception &E) {
    // Reset before the message so later kind changes are handled again.
    FUpdating = false;
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return;
  }
  FUpdating = false;
}

void TDlgZusatzarbeitDefinition::UpdateCaption()
{
  const QString Text = coErfassung->currentText();
  // An empty Erfassung text falls back to the generic title.
  setWindowTitle(Text.isEmpty() ? tr("Zusatzarbeit") : Text);
}

void TDlgZusatzarbeitDefinition::coErfassungClick() { UpdateCaption(); }

void TDlgZusatzarbeitDefinition::showEvent(QShowEvent *AEvent)
{
  TDlgDataDialog::showEvent(AEvent);
  // Name gets focus and selection on each show, so typing replaces it.
  eBezeichnung->setFocus();
  eBezeichnung->selectAll();
}

bool TDlgZusatzarbeitDefinition::Save()
{
  // Stops at the first edit that cannot commit, and the base save then does not run; bindings
  // earlier in the list have already committed.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  return TDlgDataDialog::Save();
}
