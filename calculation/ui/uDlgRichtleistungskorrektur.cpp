/*
 * Edits one guideline-correction entry: a rule, an area in m² and a factor in percent. Execute
 * offers only the rules that RichtleistungskorrekturAngebot returns for the entry's owner, or both
 * rules when the entry has no owner. It loads the entry's values with signals blocked and writes
 * them back only on OK. A read-only memo shows RichtleistungskorrekturZusammenfassung for the
 * current inputs and is refreshed on any change.
 */
#include "calculation/ui/uDlgRichtleistungskorrektur.h"

#include "framework/ubfwAcceleratorManager.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

QDoubleSpinBox *NumberEdit(QWidget *AParent, const char *AName, double AMax)
{
  // Values have two decimals and range from 0 to AMax. No arrows are shown; the factor box turns
  // them back on.
  auto *E = new TbcxNumberSpinBox(AParent);
  E->setObjectName(QString::fromLatin1(AName));
  // Numbers are typed with a decimal point, whatever the desktop's locale.
  E->setLocale(QLocale::c());
  E->setDecimals(2);
  E->setRange(0, AMax);
  E->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return E;
}

} // namespace

TDlgRichtleistungskorrektur::TDlgRichtleistungskorrektur(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("DlgRichtleistungskorrektur"));
  setWindowTitle(tr("Richtleistungskorrektur"));
  SetHelpContext(hcRichtleistungskorrektur);
  auto *Form = new QFormLayout(Client());
  coRegel = new QComboBox(Client());
  coRegel->setObjectName(QStringLiteral("coRegel"));
  // The area goes up to 999999999 m² and the factor up to 100000 %.
  eFlaeche = NumberEdit(Client(), "eFlaeche", 999999999.0);
  seFaktor = NumberEdit(Client(), "seFaktor", 100000.0);
  seFaktor->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  mZusammenfassung = new QPlainTextEdit(Client());
  mZusammenfassung->setObjectName(QStringLiteral("mZusammenfassung"));
  mZusammenfassung->setReadOnly(true);

  // The accelerator manager is local because it is applied once, here, and not needed afterwards.
  TbfwAcceleratorManager Accelerators;
  TbfwAcceleratorManagerGroup *Group = Accelerators.AddGroup();
  const auto Row = [&](const QString &ACaption, QWidget *AEditor) {
    auto *L = new QLabel(ACaption, Client());
    Form->addRow(L, AEditor);
    bfwAddLabel(Group, L, AEditor);
  };
  Row(tr("Regel"), coRegel);
  Row(tr("Fläche (m²)"), eFlaeche);
  Row(tr("Faktor (%)"), seFaktor);
  Form->addRow(mZusammenfassung);
  Accelerators.ApplyAccelerators();

  connect(coRegel, &QComboBox::currentIndexChanged, this, &TDlgRichtleistungskorrektur::UpdateZusammenfassung);
  connect(eFlaeche, &QDoubleSpinBox::valueChanged, this, &TDlgRichtleistungskorrektur::UpdateZusammenfassung);
  connect(seFaktor, &QDoubleSpinBox::valueChanged, this, &TDlgRichtleistungskorrektur::UpdateZusammenfassung);
}

bool TDlgRichtleistungskorrektur::Execute(TRichtleistungskorrekturEintrag &AItem)
{
  const QList<TRichtleistungskorrekturRegel> Angebot =
      AItem.Owner() ? RichtleistungskorrekturAngebot(*AItem.Owner(), &AItem)
                    : QList<TRichtleistungskorrekturRegel>{rkrGroesserAls, rkrKleinerAls};
  // An empty offer ends Execute with a message before the dialog is shown, and the entry stays
  // unchanged.
  if (Angebot.isEmpty()) {
    ShowMessageDialog(tr("Es können keine weiteren Regeln erfasst werden."), mtError, mbOK);
    return false;
  }
  {
    // Signals stay blocked while the controls are filled, so the summary is not built from
    // half-loaded values; it is built once afterwards.
    const QSignalBlocker Block(coRegel);
    coRegel->clear();
    for (TRichtleistungskorrekturRegel R : Angebot)
      coRegel->addItem(R == rkrGroesserAls ? tr("Grösser oder gleich als") : tr("Kleiner als"), int(R));
    // If the entry's rule is not in the offer, findData gives -1, and qMax selects the first
    // offered rule.
    coRegel->setCurrentIndex(qMax(0, coRegel->findData(int(AItem.Regel()))));
    const QSignalBlocker BlockArea(eFlaeche), BlockFactor(seFaktor);
    eFlaeche->setValue(AItem.Flaeche());
    seFaktor->setValue(AItem.Faktor100());
  }
  UpdateZusammenfassung();
  if (ShowModal() != mrOk)
    return false;
  // Only on OK is the entry marked as no longer new. Cancel leaves the entry, its new flag
  // included, unchanged.
  AItem.SetNew(false);
  AItem.SetRegel(TRichtleistungskorrekturRegel(coRegel->currentData().toInt()));
  AItem.SetFlaeche(eFlaeche->value());
  AItem.SetFaktor100(seFaktor->value());
  return true;
}

void TDlgRichtleistungskorrektur::UpdateZusammenfassung()
{
  // With no rule selected the memo is emptied.
  if (coRegel->currentIndex() < 0) {
    mZusammenfassung->clear();
    return;
  }
  const QString Text = RichtleistungskorrekturZusammenfassung(
      TRichtleistungskorrekturRegel(coRegel->currentData().toInt()), eFlaeche->value(), seFaktor->value(),
      FBeispielRichtleistung);
  // The memo shows lines, not carriage returns.
  mZusammenfassung->setPlainText(QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
