/*
 * Edits one deployment plan record. The constructor lays out two group boxes of labelled editors
 * and passes every label to one accelerator group. Load fills the interval choices and then binds
 * the editors to the dialog's data set. Save commits each binding into the row, recomputes the
 * derived values and only then runs the base save. Bind keeps its edit bindings while the data set
 * stays the same, so a repeated Load rebinds only the combo box whose items it refilled.
 */
#include "calculation/ui/uDlgDispositionsplan.h"

#include "calculation/uDispositionsplan.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Keeps a row's label with its editor, so the accelerator pass after all rows exist can tell the
// evening and night rows apart by their editor.
struct TLabelled
{
  QLabel *Label;
  QWidget *Editor;
};

} // namespace

TDlgDispositionsplan::TDlgDispositionsplan(QWidget *AParent) : TbfwDataDialog(AParent)
{
  setObjectName(QStringLiteral("DlgDispositionsplan"));
  setWindowTitle(tr("Dispositionsplan bearbeiten"));
  SetHelpContext(hcDispositionsplan);
  auto *Layout = new QVBoxLayout(Client());
  QList<TLabelled> Labels;
  // AddRow names the editor, makes it the label's buddy and records the pair in Labels for the
  // accelerator pass at the end of the constructor.
  const auto AddRow = [&](QFormLayout *AForm, QWidget *AParent, const QString &ACaption, QWidget *AEditor,
                          const char *AName) {
    AEditor->setObjectName(QString::fromLatin1(AName));
    auto *L = new QLabel(ACaption, AParent);
    L->setBuddy(AEditor);
    AForm->addRow(L, AEditor);
    Labels << TLabelled{L, AEditor};
  };

  gbAllgemein = new QGroupBox(tr("Allgemein"), Client());
  gbAllgemein->setObjectName(QStringLiteral("gbAllgemein"));
  auto *General = new QFormLayout(gbAllgemein);
  eBezeichnung = new QLineEdit(gbAllgemein);
  AddRow(General, gbAllgemein, tr("Bezeichnung"), eBezeichnung, "eBezeichnung");
  eCode = new QLineEdit(gbAllgemein);
  AddRow(General, gbAllgemein, tr("Code"), eCode, "eCode");
  Layout->addWidget(gbAllgemein);

  gbDisposition = new QGroupBox(tr("Disposition"), Client());
  gbDisposition->setObjectName(QStringLiteral("gbDisposition"));
  auto *Dispo = new QFormLayout(gbDisposition);
  coIntervall = new TbcxDBComboBox(gbDisposition);
  AddRow(Dispo, gbDisposition, tr("Intervall"), coIntervall, "coIntervall");
  // The counts are Byte columns: the binding refuses a text with places,
  // the field's limits what no Byte holds.
  const auto Count = [&](const QString &ACaption, const char *AName) {
    auto *E = new QLineEdit(gbDisposition);
    E->setValidator(new TbcxNumberValidator(E));
    AddRow(Dispo, gbDisposition, ACaption, E, AName);
    return E;
  };
  // The five counts are made in the order Bind lists them in Counts, which pairs them by index
  // with TDispositionsplan::AnzahlFelder.
  eWerktage = Count(tr("Werktags"), "eWerktage");
  eWerktageAbend = Count(tr("Werktags Abend"), "eWerktageAbend");
  eWerktageNacht = Count(tr("Werktags Nacht"), "eWerktageNacht");
  eSamstag = Count(tr("Samstag"), "eSamstag");
  eSonntag = Count(tr("Sonntag"), "eSonntag");
  auto *Options = new QVBoxLayout();
  chkBedarf = new QCheckBox(tr("Nach Bedarf"), gbDisposition);
  chkBedarf->setObjectName(QStringLiteral("chkBedarf"));
  chkAufwand = new QCheckBox(tr("Nach Aufwand"), gbDisposition);
  chkAufwand->setObjectName(QStringLiteral("chkAufwand"));
  chkEigenreinigung = new QCheckBox(tr("Eigenreinigung"), gbDisposition);
  chkEigenreinigung->setObjectName(QStringLiteral("chkEigenreinigung"));
  for (QCheckBox *B : {chkBedarf, chkAufwand, chkEigenreinigung})
    Options->addWidget(B);
  lOptionen = new QLabel(tr("Optionen"), gbDisposition);
  lOptionen->setObjectName(QStringLiteral("lOptionen"));
  Dispo->addRow(lOptionen, Options);
  Layout->addWidget(gbDisposition);

  // All labels go into one group so ApplyAccelerators can hand out distinct letters; the options
  // label gets only its colon, and the checkboxes are added as items of their own.
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  for (const TLabelled &L : Labels) {
    // The evening and night counts share the letter of "Werktags".
    const bool Accelerated = L.Editor != eWerktageAbend && L.Editor != eWerktageNacht;
    bfwAddLabel(Group, L.Label, L.Editor, ipNormal, Accelerated ? ioAccelerator | ioColon : ioColon);
  }
  Group->AddItem(lOptionen, ipNormal, ioColon);
  for (QCheckBox *B : {chkBedarf, chkAufwand, chkEigenreinigung})
    Group->AddCheckbox(B);
  FAccelerators.ApplyAccelerators();
}

void TDlgDispositionsplan::Load()
{
  TbfwDataDialog::Load();
  // Clearing first keeps repeated loads from stacking the four entries again.
  coIntervall->clear();
  // The first entry carries a null value, so "Nie" stands for an empty Intervall field, while 1 to
  // 3 are the stored values of the other intervals.
  coIntervall->AddItem(QVariant(), tr("Nie"), 0);
  coIntervall->AddItem(1, tr("Wöchentlich"), 0);
  coIntervall->AddItem(2, tr("Monatlich"), 0);
  coIntervall->AddItem(3, tr("Jährlich"), 0);
  // Bind runs after the items exist, so the combo box can select the field's current value among
  // them.
  Bind();
}

void TDlgDispositionsplan::Bind()
{
  TDataSet *D = dsData.DataSet();
  // With the same data set only the combo box is bound again, because Load has just cleared and
  // refilled its items; the edit bindings stay as they are.
  if (D == FBound) {
    coIntervall->SetDataBinding(D, QStringLiteral("Intervall"));
    return;
  }
  // A different data set, or none, drops all old bindings; with a null set the dialog then holds
  // none and only the combo box gets the null binding.
  qDeleteAll(FBindings);
  FBindings.clear();
  FBound = D;
  coIntervall->SetDataBinding(D, QStringLiteral("Intervall"));
  if (!D)
    return;
  FBindings << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("Bezeichnung"))
            << new TbcxDBEditBinding(eCode, D, QStringLiteral("Code"));
  QLineEdit *const Counts[TDispositionsplan::TagesartCount] = {eWerktage, eWerktageAbend, eWerktageNacht, eSamstag,
                                                               eSonntag};
  // Counts[i] goes with AnzahlFelder[i]; both are TagesartCount long, so the order of editors in
  // Counts decides which field each count lands in.
  for (int i = 0; i < TDispositionsplan::TagesartCount; ++i)
    FBindings << new TbcxDBEditBinding(Counts[i], D, QLatin1String(TDispositionsplan::AnzahlFelder[i]), bvInteger);
  FBindings << new TbcxDBEditBinding(chkBedarf, D, QStringLiteral("NachBedarf"))
            << new TbcxDBEditBinding(chkAufwand, D, QStringLiteral("NachAufwand"))
            << new TbcxDBEditBinding(chkEigenreinigung, D, QStringLiteral("Eigenreinigung"));
}

void TDlgDispositionsplan::showEvent(QShowEvent *AEvent)
{
  TbfwDataDialog::showEvent(AEvent);
  // Focus is set after the base show, so each opening starts in the name box.
  eBezeichnung->setFocus();
}

bool TDlgDispositionsplan::Save()
{
  TDataSet *D = dsData.DataSet();
  // With no data set there is nothing to write, and the save counts as done.
  if (!D)
    return true;
  // What an editor shows goes into the row, whether or not it lost the focus.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  try {
    // UpdateDerivedValues reads the counts just committed, hence its place after the loop; an
    // Exception from it is shown as an error and the save returns false without the base save.
    TDispositionsplan::UpdateDerivedValues(*D);
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return false;
  }
  return TbfwDataDialog::Save();
}
