/*
 * Implements the print-option registry, the helpers shared by option controls and the dialog that
 * runs them. Execute looks up each class name the report lists in the process-wide registry,
 * creates its control with the dialog as owner and lets it build widgets into the "Filter" or
 * "Optionen" group. It then fills the controls from cleared values and shows the dialog only when
 * some control added an item. On OK, or with no items, it reads every control back and calls
 * PrepareReport, which writes into the report's options through AddFilter and SetVariable. A
 * static hook can replace the modal display.
 */
#include "ubfwPrintOptions.h"

#include "documents/ubfwPrintSystem.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwXMLDoc.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, created on first use and empty until SetShowModalHook sets it; while
// set, Execute calls it instead of ShowModal and takes its return value as the modal result.
std::function<int(TbfwPrintOptionsDialog &)> &ShowModalHook()
{
  static std::function<int(TbfwPrintOptionsDialog &)> hook;
  return hook;
}

} // namespace

// --- TbfwPrintOptionControl ------------------------------------------------------

void TbfwPrintOptionControl::AddControl(const QString &ACaption, QWidget *AControl, QGroupBox *AGroup)
{
  QGroupBox *group = AGroup ? AGroup : FStandardGroup;
  // With neither an explicit group nor a standard group the control is placed nowhere, but it
  // still counts as an item and can still become the first control.
  if (group) {
    auto *form = qobject_cast<QFormLayout *>(group->layout());
    // The dialog's two groups already have a form layout; a group of the control's own gets one on
    // first use.
    if (!form)
      form = new QFormLayout(group);
    if (ACaption.isEmpty())
      form->addRow(AControl);
    else
      form->addRow(ACaption + QLatin1Char(':'), AControl);
  }
  // Only the first call sets the first control; Execute focuses the first control of the first
  // class that has one.
  if (!FFirstControl)
    FFirstControl = AControl;
  ++FItemCount;
}

void TbfwPrintOptionControl::AddFilter(const QString &ACondition)
{
  // Execute sets the report only just before PrepareReport, so a call made earlier is dropped.
  if (!FReport)
    return;
  TbfwXMLDoc &opts = *FReport->Options();
  QString filter = opts.PathText(QStringLiteral("sql/filter"));
  // Existing "a=1" and condition "b=2" give "(a=1) AND (b=2)"; with no filter yet only "(b=2)". A
  // third call wraps the whole: "((a=1) AND (b=2)) AND (c=3)".
  if (!filter.isEmpty())
    filter = QLatin1Char('(') + filter + QStringLiteral(") AND ");
  filter += QLatin1Char('(') + ACondition + QLatin1Char(')');
  opts.SetPathText(QStringLiteral("sql/filter"), filter);
}

void TbfwPrintOptionControl::SetVariable(const QString &AName, const QString &AValue)
{
  // The name is lowered, so "Jahr" and "jahr" write the same variable.
  if (FReport)
    FReport->Options()->SetPathText(QStringLiteral("variables/") + AName.toLower(), AValue);
}

// --- classes ------------------------------------------------------------------------

TbfwPrintOptionControl *TbfwPrintOptionClass::CreateObject(QObject *AOwner) const
{
  // The factory may return null; Execute skips such a class.
  TbfwPrintOptionControl *c = FControlClass(AOwner);
  if (c)
    c->SetKey(FName);
  return c;
}

TbfwPrintOptionClass *TbfwPrintOptionClasses::RegisterClass(const QString &AName,
                                                            TbfwPrintOptionControlClass AControlClass,
                                                            TbfwPrintOptionType ATyp)
{
  // The registry keeps ownership; the returned pointer stays valid until Clear.
  FItems.push_back(std::make_unique<TbfwPrintOptionClass>(AName, std::move(AControlClass), ATyp));
  return FItems.back().get();
}

TbfwPrintOptionClass *TbfwPrintOptionClasses::Find(const QString &AClassname) const
{
  // Linear search; of duplicate names the first registered wins.
  for (const auto &c : FItems)
    if (c->Name().compare(AClassname, Qt::CaseInsensitive) == 0)
      return c.get();
  return nullptr;
}

TbfwPrintOptionClasses &bfwPrintOptionClasses()
{
  // One registry for the whole process, built on the first call.
  static TbfwPrintOptionClasses classes;
  return classes;
}

// --- TbfwPrintOptionsDialog ------------------------------------------------------

TbfwPrintOptionsDialog::TbfwPrintOptionsDialog(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  SetHelpContext(hcDruckoptionen);
  auto *lay = new QVBoxLayout(Client());
  lay->setContentsMargins(0, 0, 0, 0);
  lgFilter = new QGroupBox(tr("Filter"), Client());
  lgFilter->setObjectName(QStringLiteral("lgFilter"));
  new QFormLayout(lgFilter);
  lgOptionen = new QGroupBox(tr("Optionen"), Client());
  lgOptionen->setObjectName(QStringLiteral("lgOptionen"));
  new QFormLayout(lgOptionen);
  lay->addWidget(lgFilter);
  lay->addWidget(lgOptionen);
  lay->addStretch(1);
}

void TbfwPrintOptionsDialog::SetReport(TbfwPrintSystemReport *AReport, const QStringList &AOptionsNames)
{
  FReport = AReport;
  FOptionsNames = AOptionsNames;
}

void TbfwPrintOptionsDialog::SetShowModalHook(std::function<int(TbfwPrintOptionsDialog &)> AHook)
{
  ShowModalHook() = std::move(AHook);
}

bool TbfwPrintOptionsDialog::Execute()
{
  // Clears the list and the count so that a second Execute starts from no controls.
  FControls.clear();
  FItemCount = 0;
  QWidget *first = nullptr;
  for (const QString &name : FOptionsNames) {
    const TbfwPrintOptionClass *cls = bfwPrintOptionClasses().Find(name);
    if (!cls)
      continue; // a class this program does not know
    TbfwPrintOptionControl *c = cls->CreateObject(this);
    if (!c)
      continue;
    // A potOption class goes to "Optionen", any other type to "Filter".
    c->SetStandardGroup(cls->Typ() == potOption ? lgOptionen : lgFilter);
    c->CreateControl();
    if (!first)
      first = c->FirstControl();
    FControls.push_back(c);
    FItemCount += c->ItemCount();
  }
  // A group without rows is hidden.
  auto hasItems = [](QGroupBox *G) { return G->layout() && G->layout()->count() > 0; };
  lgFilter->setVisible(hasItems(lgFilter));
  lgOptionen->setVisible(hasItems(lgOptionen));
  adjustSize(); // the layouts size the dialog to its controls
  for (TbfwPrintOptionControl *c : FControls) {
    // Values are cleared first, so each control starts from its defaults and not from an earlier
    // run.
    c->Values().Clear();
    c->ValuesToControls();
  }
  bool ok = true;
  // Without items the dialog is never shown and ok stays true, so every control still prepares the
  // report.
  if (FItemCount > 0) {
    if (first)
      first->setFocus();
    const int result = ShowModalHook() ? ShowModalHook()(*this) : ShowModal();
    ok = result == mrOk;
  }
  if (ok) {
    // Every control reads its values back before any of them prepares the report.
    for (TbfwPrintOptionControl *c : FControls)
      c->ControlsToValues();
    for (TbfwPrintOptionControl *c : FControls) {
      c->SetReport(FReport);
      c->PrepareReport();
    }
  }
  return ok;
}

bool ShowPrintOptionsDialog(TbfwPrintSystemReport &AReport, const QStringList &AClasses)
{
  TbfwPrintOptionsDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(AReport.Title());
  dialog.SetReport(&AReport, AClasses);
  return dialog.Execute();
}
