/*
 * Registers and implements two print options of the room book: a filter by its groupings and a
 * checkbox for details. Each runs the same cycle. CreateControl builds the widgets;
 * ValuesToControls and ControlsToValues move data between the option's name=value list and those
 * widgets; PrepareReport turns the stored values into SQL filters or a report variable. The
 * grouping filter reads its grouping definitions from a static provider set through
 * SetRaumbuchGruppierungProvider.
 */
#include "uPrintOptionsRaumbuch.h"

#include "calculation/uRaumbuchGruppierung.h"
#include "framework/ui/ubcxControls.h"

#include <QCheckBox>
#include <QGroupBox>

namespace {

std::function<QString()> &Provider()
{
  // Empty until set; CreateControl then loads the groupings from an empty list.
  static std::function<QString()> provider;
  return provider;
}

} // namespace

void SetRaumbuchGruppierungProvider(std::function<QString()> AProvider)
{
  Provider() = std::move(AProvider);
}

void RegisterCalculationPrintOptions()
{
  TbfwPrintOptionClasses &c = bfwPrintOptionClasses();
  // Each class is looked up first, so a second call leaves the registered classes as they are.
  if (!c.Find(QStringLiteral("filter-raumbuch-gruppierung")))
    c.RegisterClass(QStringLiteral("filter-raumbuch-gruppierung"),
                    [](QObject *O) { return new TpoFilter_Raumbuch_Gruppierung(O); }, potFilter);
  if (!c.Find(QStringLiteral("option-raumbuch-details")))
    c.RegisterClass(QStringLiteral("option-raumbuch-details"),
                    [](QObject *O) { return new TpoOption_Raumbuch_Details(O); }, potOption);
}

// --- TpoFilter_Raumbuch_Gruppierung ------------------------------------------------

void TpoFilter_Raumbuch_Gruppierung::CreateControl()
{
  TStringList groups;
  groups.SetCommaText(Provider() ? Provider()() : QString());
  // Groupings are numbered from 1 to kRaumbuchGruppierungCount and stored in FCombos at index k-1.
  // A grouping without a name gets no combo box.
  for (int k = 1; k <= kRaumbuchGruppierungCount; ++k) {
    TRaumbuchGruppierung g;
    g.LoadFromGroups(groups, k);
    if (g.Name().isEmpty())
      continue; // an unused grouping
    auto *combo = new TbcxDBComboBox(StandardGroup());
    combo->setObjectName(QStringLiteral("cbGruppierung%1").arg(k));
    g.FillImageItems(*combo);
    FCombos[k - 1] = combo;
    AddControl(g.Name(), combo);
  }
}

void TpoFilter_Raumbuch_Gruppierung::ValuesToControls()
{
  for (int k = 1; k <= kRaumbuchGruppierungCount; ++k)
    if (FCombos[k - 1]) {
      // Values are stored under the keys "1", "2" and so on. An empty or non-numeric value clears
      // the combo box.
      const QString v = Values().Values(QString::number(k));
      bool ok = false;
      const int id = v.toInt(&ok);
      FCombos[k - 1]->SetValue(ok ? QVariant(id) : QVariant());
    }
}

void TpoFilter_Raumbuch_Gruppierung::ControlsToValues()
{
  for (int k = 1; k <= kRaumbuchGruppierungCount; ++k) {
    const QVariant v = FCombos[k - 1] ? FCombos[k - 1]->Value() : QVariant();
    // A grouping without a combo box stores an empty value, which removes any earlier entry.
    Values().SetValues(QString::number(k), v.isNull() ? QString() : v.toString());
  }
}

void TpoFilter_Raumbuch_Gruppierung::PrepareReport()
{
  for (int k = 1; k <= kRaumbuchGruppierungCount; ++k) {
    const QString v = Values().Values(QString::number(k)).trimmed();
    bool ok = false;
    const int id = v.toInt(&ok);
    if (!ok)
      continue; // only an entry id goes into the SQL filter
    // One filter is added per grouping with a numeric value. For k = 2 and id 7 it reads
    // "tArbeitsposition.Gruppierung2 = 7 OR (not tArbeitsposition.FkArt IN (15,16))", so rows with
    // any other FkArt pass regardless of the grouping.
    AddFilter(QStringLiteral("tArbeitsposition.Gruppierung%1 = %2 OR (not tArbeitsposition.FkArt IN (15,16))")
                  .arg(k)
                  .arg(id));
  }
}

// --- TpoOption_Raumbuch_Details ------------------------------------------------------

void TpoOption_Raumbuch_Details::CreateControl()
{
  FCheck = new QCheckBox(tr("Raumbuchdetails anzeigen"), StandardGroup());
  FCheck->setObjectName(QStringLiteral("chkRaumbuchDetails"));
  AddControl(QString(), FCheck);
}

void TpoOption_Raumbuch_Details::ValuesToControls()
{
  // Only the stored text "-1" checks the box; "0", a missing value or any other text leaves it
  // unchecked.
  FCheck->setChecked(Values().Values(QStringLiteral("c")) == QLatin1String("-1"));
}

void TpoOption_Raumbuch_Details::ControlsToValues()
{
  // "-1" and "0" are the only values this option writes.
  Values().SetValues(QStringLiteral("c"), FCheck->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TpoOption_Raumbuch_Details::PrepareReport()
{
  // The stored text is passed on unchanged as the report variable: "-1", "0", or an empty value if
  // the option was never saved.
  SetVariable(QStringLiteral("option-raumbuch-details"), Values().Values(QStringLiteral("c")));
}
