#include "calculation/ui/uDlgZusatzarbeitDefinition.h"

#include "calculation/uZusatzarbeitTyp.h"
#include "database/ubfwDataModule.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

void Fill(TbcxDBComboBox *ACombo, const QList<TZusatzarbeitCode> &ACodes)
{
  for (const TZusatzarbeitCode &C : ACodes)
    ACombo->AddItem(C.Value, C.Text, 0);
}

} // namespace

TDlgZusatzarbeitDefinition::TDlgZusatzarbeitDefinition(TbfwDataModule *AData, QWidget *AParent)
    : TDlgDataDialog(AParent), FData(AData)
{
  setObjectName(QStringLiteral("DlgZusatzarbeitDefinition"));
  setWindowTitle(tr("Zusatzarbeit"));
  tabOptionen = AddPage(tr("Optionen"), QStringLiteral("tabOptionen"));
  auto *General = new QFormLayout(tabAllgemein);
  auto *Options = new QFormLayout(tabOptionen);
  TbfwAcceleratorManagerGroup *First = FAccelerators.AddGroup();
  TbfwAcceleratorManagerGroup *Second = FAccelerators.AddGroup();
  const auto Row = [](QFormLayout *AForm, TbfwAcceleratorManagerGroup *AGroup, const QString &ACaption,
                      QWidget *AEditor, const char *AName) {
    AEditor->setObjectName(QString::fromLatin1(AName));
    auto *L = new QLabel(ACaption, AEditor->parentWidget());
    L->setObjectName(QStringLiteral("l") + QString::fromLatin1(AName).mid(2));
    AForm->addRow(L, AEditor);
    bfwAddLabel(AGroup, L, AEditor);
    return L;
  };
  eBezeichnung = new QLineEdit(tabAllgemein);
  Row(General, First, tr("Bezeichnung"), eBezeichnung, "eBezeichnung");
  coTyp = new TbcxDBComboBox(tabAllgemein);
  Row(General, First, tr("Typ"), coTyp, "coTyp");
  coArt = new TbcxDBComboBox(tabAllgemein);
  Row(General, First, tr("Art"), coArt, "coArt");
  eEinzelpreis = new QLineEdit(tabAllgemein);
  auto *Price = new QDoubleValidator(eEinzelpreis);
  Price->setLocale(QLocale::c());
  Price->setNotation(QDoubleValidator::StandardNotation);
  eEinzelpreis->setValidator(Price);
  lEinzelpreis = Row(General, First, tr("Einzelpreis"), eEinzelpreis, "eEinzelpreis");
  coStundensatz = new TbcxDBComboBox(tabAllgemein);
  Row(General, First, tr("Stundensatz"), coStundensatz, "coStundensatz");
  coDisposition = new TbcxDBComboBox(tabAllgemein);
  Row(General, First, tr("Disposition"), coDisposition, "coDisposition");
  coErfassung = new TbcxDBComboBox(tabOptionen);
  Row(Options, Second, tr("Erfassung"), coErfassung, "coErfassung");
  coStatus = new TbcxDBComboBox(tabOptionen);
  Row(Options, Second, tr("Status"), coStatus, "coStatus");
  coStufe = new TbcxDBComboBox(tabOptionen);
  Row(Options, Second, tr("Einrechnen in"), coStufe, "coStufe");
  eEinheit = new QLineEdit(tabOptionen);
  Row(Options, Second, tr("Einheit"), eEinheit, "eEinheit");
  // Both groups get their letters; the second group is visited as a group
  // of its own.
  FAccelerators.ApplyAccelerators();

  pages->setCurrentIndex(0);
  Fill(coArt, ZusatzarbeitBerechnungen());
  Fill(coStufe, ZusatzarbeitStufen());
  Fill(coTyp, ZusatzarbeitTypen());
  Fill(coErfassung, ZusatzarbeitErfassungen());
  Fill(coStatus, ZusatzarbeitStatus());

  connect(coErfassung, &QComboBox::activated, this, &TDlgZusatzarbeitDefinition::coErfassungClick);
  dsData.OnDataChange = [this](TDataSource &, TField *AField) {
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
  for (const auto &C : Combos)
    C.Combo->SetDataBinding(D, QLatin1String(C.Field));
  if (D == FBound)
    return;
  qDeleteAll(FBindings);
  FBindings.clear();
  FPreis = nullptr;
  FBound = D;
  if (!D)
    return;
  FPreis = new TbcxDBEditBinding(eEinzelpreis, D, QStringLiteral("orztEinzelpreis"), bvFloat);
  FBindings << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("orztBezeichnung")) << FPreis
            << new TbcxDBEditBinding(eEinheit, D, QStringLiteral("orztEinheit"));
}

void TDlgZusatzarbeitDefinition::Load()
{
  TDlgDataDialog::Load();
  TDataSet *D = dsData.DataSet();
  const int Vertrag = D && D->Active() ? D->FieldByName(QStringLiteral("orztFkObjektVertrag")).AsInteger() : 0;

  coStundensatz->clear();
  coStundensatz->AddItem(QVariant(), tr("(Standard)"), 0);
  coDisposition->clear();
  for (const TZusatzarbeitCode &C : ZusatzarbeitDispositionen())
    coDisposition->AddItem(C.Value, C.Text, 0);
  if (FData) {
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
  Bind();
  UpdateArt(false);
  UpdateCaption();
}

void TDlgZusatzarbeitDefinition::UpdateArt(bool AChanged)
{
  TDataSet *D = dsData.DataSet();
  const TField *Berechnung = D && D->Active() ? D->FindField(QStringLiteral("orztBerechnung")) : nullptr;
  const TZusatzarbeitArt Art = ZusatzarbeitArt(Berechnung ? Berechnung->Value() : QVariant());
  lEinzelpreis->setText(Art.PreisLabel + QLatin1Char(':'));
  lEinzelpreis->setVisible(Art.PreisSichtbar);
  eEinzelpreis->setVisible(Art.PreisSichtbar);
  if (FPreis)
    FPreis->SetDisplayFormat(Art.DisplayFormat);
  if (!AChanged || !D)
    return;
  FUpdating = true;
  try {
    if (D->State() == dsBrowse)
      D->Edit();
    D->FieldByName(QStringLiteral("orztEinzelpreis")).Clear();
    D->FieldByName(QStringLiteral("orztBerechnungsstufe")).SetAsInteger(Art.Standardstufe);
  } catch (const Exception &E) {
    FUpdating = false;
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return;
  }
  FUpdating = false;
}

void TDlgZusatzarbeitDefinition::UpdateCaption()
{
  const QString Text = coErfassung->currentText();
  setWindowTitle(Text.isEmpty() ? tr("Zusatzarbeit") : Text);
}

void TDlgZusatzarbeitDefinition::coErfassungClick() { UpdateCaption(); }

void TDlgZusatzarbeitDefinition::showEvent(QShowEvent *AEvent)
{
  TDlgDataDialog::showEvent(AEvent);
  eBezeichnung->setFocus();
  eBezeichnung->selectAll();
}

bool TDlgZusatzarbeitDefinition::Save()
{
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  return TDlgDataDialog::Save();
}
