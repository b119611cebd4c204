/*
 * Builds and runs the field dialog over a registry of variable functions. Prepare fills the
 * categories, FillFunctions lists the matching functions with their registry index in a hidden
 * column, and each change of row resets the settings through FocusedRowChanged. When a field is
 * being edited, SelectExisting then puts its stored settings back. CurrentData turns the widgets
 * into a field's data list, which RefreshPreview renders, and btnOKClick copies the choice into
 * the public F fields that FieldData reads. FResetting keeps the preview from being computed while
 * the widgets are half cleared.
 */
#include "documents/ui/ubfwRichViewFieldEditor.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/widgets/wdgCheckComboBox.h"
#include "platform/widgets/wdgSmallImages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

TbfwRichViewFieldEditor::TbfwRichViewFieldEditor(QWidget *AParent, TbfwVarFunctions *ARegistry)
    : TbfwDialogOKCancel(AParent), FRegistry(ARegistry)
{
  setObjectName(QStringLiteral("bfwRichViewFieldEditor"));
  setWindowTitle(tr("Feld einfügen"));
  SetHelpContext(hcFeldEinfuegen);
  // Every label goes into this one accelerator group; ApplyAccelerators at the end of the
  // constructor runs only after all of them were added.
  TbfwAcceleratorManagerGroup *g = FAccelerators.AddGroup();
  auto *col = new QVBoxLayout(Client());
  col->setContentsMargins(0, 0, 0, 0);

  auto *top = new QHBoxLayout;
  coCat = new QComboBox(Client());
  coCat->setObjectName(QStringLiteral("coCat"));
  auto *lCat = new QLabel(tr("Kategorie"), Client());
  bfwAddLabel(g, lCat, coCat);
  top->addWidget(lCat);
  top->addWidget(coCat, 1);
  col->addLayout(top);

  gridVar = new QTableWidget(0, 2, Client());
  gridVar->setObjectName(QStringLiteral("gridVar"));
  gridVar->setHorizontalHeaderLabels({tr("Name"), QStringLiteral("ID")});
  // Column 1 holds the registry index as text; it stays hidden and is read by FocusedFunction and
  // SelectExisting.
  gridVar->setColumnHidden(1, true);
  gridVar->horizontalHeader()->setStretchLastSection(true);
  gridVar->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  gridVar->verticalHeader()->hide();
  gridVar->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridVar->setSelectionMode(QAbstractItemView::SingleSelection);
  gridVar->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridVar->setMinimumHeight(160);
  col->addWidget(gridVar, 1);

  gbProps = new QGroupBox(tr("Einstellungen"), Client());
  gbProps->setObjectName(QStringLiteral("gbProps"));
  auto *grid = new QGridLayout(gbProps);
  coFormat = new QComboBox(gbProps);
  coFormat->setObjectName(QStringLiteral("coFormat"));
  // Editable so that any format text can be typed; NoInsert keeps typed text out of the list of
  // suggestions.
  coFormat->setEditable(true);
  coFormat->setInsertPolicy(QComboBox::NoInsert);
  coOptionen = new TCheckComboBox(gbProps);
  coOptionen->setObjectName(QStringLiteral("coOptionen"));
  coOptionen->AddCheckItem(tr("Kleinbuchstaben"));
  coOptionen->AddCheckItem(tr("Grossbuchstaben"));
  coOptionen->AddCheckItem(tr("Runden (kaufmännisch auf 5 Rappen)"));
  eParam1 = new QComboBox(gbProps);
  eParam1->setObjectName(QStringLiteral("eParam1"));
  // Made editable later, only for string parameters; NoInsert keeps typed values from becoming
  // items.
  eParam1->setInsertPolicy(QComboBox::NoInsert);
  mDesc = new QPlainTextEdit(gbProps);
  mDesc->setObjectName(QStringLiteral("mDesc"));
  mDesc->setReadOnly(true);
  mDesc->setMaximumHeight(60);
  int row = 0;
  // Each caption gets a label tied to its widget for the accelerator, the label in column 0 and
  // the widget in column 1, one row per pair.
  for (const auto &[caption, widget] : {std::pair<QString, QWidget *>{tr("Format"), coFormat},
                                        {tr("Optionen"), coOptionen},
                                        {tr("Parameter"), eParam1},
                                        {tr("Beschreibung"), mDesc}}) {
    auto *l = new QLabel(caption, gbProps);
    bfwAddLabel(g, l, widget);
    grid->addWidget(l, row, 0, Qt::AlignTop);
    grid->addWidget(widget, row++, 1);
  }
  col->addWidget(gbProps);

  gbPreview = new QGroupBox(tr("Vorschau"), Client());
  gbPreview->setObjectName(QStringLiteral("gbPreview"));
  auto *pv = new QHBoxLayout(gbPreview);
  pv->addWidget(new QLabel(tr("Wert:"), gbPreview));
  ePreview = new QLineEdit(gbPreview);
  ePreview->setObjectName(QStringLiteral("ePreview"));
  ePreview->setReadOnly(true);
  pv->addWidget(ePreview, 1);
  col->addWidget(gbPreview);

  connect(coCat, &QComboBox::currentIndexChanged, this, [this] { FillFunctions(); });
  // currentCellChanged also fires when only the column changes; only a change of row resets the
  // settings.
  connect(gridVar, &QTableWidget::currentCellChanged, this, [this](int ARow, int, int APrevious, int) {
    if (ARow != APrevious)
      FocusedRowChanged();
  });
  // A double click on a function acts as OK.
  connect(gridVar, &QTableWidget::cellDoubleClicked, this, [this] { btnOKClick(); });
  connect(coFormat, &QComboBox::editTextChanged, this, [this] { RefreshPreview(); });
  connect(coOptionen, &TCheckComboBox::ValueChanged, this, [this] { RefreshPreview(); });
  // eParam1 may be a pick list or editable text, so both the index and the text signal update the
  // preview.
  connect(eParam1, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
  connect(eParam1, &QComboBox::editTextChanged, this, [this] { RefreshPreview(); });

  FAccelerators.ApplyAccelerators();
  resize(460, 520);
}

// Suggested format texts per data type; other types get an empty list, which leaves coFormat
// without items.
QStringList TbfwRichViewFieldEditor::FormatSuggestions(TbfwVarFuncDataType AType)
{
  switch (AType) {
  case vftInteger:
    return {QStringLiteral("#,0")};
  case vftFloat:
    return {QStringLiteral("#,0.0"), QStringLiteral("#,0.00")};
  case vftDateTime:
    return {QStringLiteral("dddddd"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("dd/mm/yyyy hh:nn"),
            QStringLiteral("hh:nn")};
  case vftBoolean:
    // The boolean suggestion is the translated yes and no, joined by a slash.
    return {QCoreApplication::translate("bfwVarFunctions", "Ja") + QLatin1Char('/') +
            QCoreApplication::translate("bfwVarFunctions", "Nein")};
  default:
    return {};
  }
}

void TbfwRichViewFieldEditor::Prepare()
{
  {
    // Signals are blocked so that clearing and filling do not run FillFunctions once per item; it
    // runs once below.
    const QSignalBlocker block(coCat);
    coCat->clear();
    // The "(Alle)" item carries no data, which FillFunctions reads as no filter; every other item
    // carries its category index.
    coCat->addItem(tr("(Alle)"));
    for (int i = 0; i < FRegistry->Categories().Count(); ++i)
      coCat->addItem(wdgSmallImage(1), FRegistry->Categories().Items(i)->Name, i);
    coCat->setCurrentIndex(0);
  }
  FillFunctions();
  gridVar->setFocus();
  // With a function ID set, the dialog opens on that field and its settings; otherwise it stays on
  // the first row.
  if (!FFunctionID.isNull())
    SelectExisting();
}

bool TbfwRichViewFieldEditor::Execute()
{
  Prepare();
  return ShowModal() == mrOk;
}

void TbfwRichViewFieldEditor::FillFunctions()
{
  QUuid category;
  const QVariant data = coCat->currentData();
  // Only the "(Alle)" item has invalid data; any other item's index is turned into the category's
  // ID.
  const bool all = !data.isValid();
  if (!all)
    category = FRegistry->Categories().Items(data.toInt())->CategoryID;
  // Blocked so that rebuilding the rows does not call FocusedRowChanged for each row; it is called
  // once at the end.
  const QSignalBlocker block(gridVar);
  gridVar->setRowCount(0);
  for (int i = 0; i < FRegistry->Count(); ++i) {
    const TbfwVarFunction *f = FRegistry->GetItem(i);
    if (!all && f->Category != category)
      continue;
    const int row = gridVar->rowCount();
    gridVar->insertRow(row);
    gridVar->setItem(row, 0, new QTableWidgetItem(f->Name));
    // The hidden cell keeps the registry index, so a row stays tied to its function whatever
    // filter is set.
    gridVar->setItem(row, 1, new QTableWidgetItem(QString::number(i)));
  }
  // With no rows FocusedRowChanged still runs, and it disables the settings.
  if (gridVar->rowCount() > 0)
    gridVar->setCurrentCell(0, 0);
  FocusedRowChanged();
}

int TbfwRichViewFieldEditor::FocusedFunction() const
{
  const int row = gridVar->currentRow();
  // No current row (-1), a row out of range or a missing index cell each give -1.
  if (row < 0 || row >= gridVar->rowCount() || !gridVar->item(row, 1))
    return -1;
  return gridVar->item(row, 1)->text().toInt();
}

void TbfwRichViewFieldEditor::FocusedRowChanged()
{
  // While FResetting is set, the handlers' RefreshPreview calls return at once; the preview is
  // computed once at the end.
  FResetting = true;
  coFormat->clear();
  coFormat->setEditText(QString());
  coOptionen->SetValue(0);
  eParam1->clear();
  eParam1->setEditText(QString());
  const int index = FocusedFunction();
  // With no function the settings are disabled and the description is cleared; the preview ends
  // empty because CurrentData returns nothing.
  if (index < 0) {
    gbProps->setTitle(tr("Einstellungen"));
    mDesc->clear();
    eParam1->setEnabled(false);
    coFormat->setEnabled(false);
    FResetting = false;
    RefreshPreview();
    return;
  }
  const TbfwVarFunction *f = FRegistry->GetItem(index);
  gbProps->setTitle(tr("Einstellungen") + QStringLiteral(" - ") + f->Name);
  mDesc->setPlainText(f->Description);
  const bool hasParam = f->Parameters.Count() > 0;
  eParam1->setEnabled(hasParam);
  if (hasParam) {
    TbfwVarFunctionParameter *p = f->Parameters.Items(0);
    QList<TbfwVarFuncLookupEntry> entries;
    p->FillLookupControl(entries);
    // Only string parameters can be typed; other types are chosen from the lookup list.
    eParam1->setEditable(p->DataType == vftString);
    for (const TbfwVarFuncLookupEntry &e : entries)
      eParam1->addItem(e.Text, e.Index);
    // A required parameter starts on the first entry, if there is one; an optional one starts with
    // nothing chosen.
    eParam1->setCurrentIndex(p->RequiredParam && eParam1->count() > 0 ? 0 : -1);
    // An optional string parameter also starts with empty text.
    if (eParam1->isEditable() && !p->RequiredParam)
      eParam1->setEditText(QString());
  }
  // Suggestions are offered, but the format starts empty until one is chosen or typed.
  coFormat->addItems(FormatSuggestions(f->DataType));
  coFormat->setCurrentIndex(-1);
  coFormat->setEditText(QString());
  coFormat->setEnabled(true);
  FResetting = false;
  RefreshPreview();
}

void TbfwRichViewFieldEditor::SelectExisting()
{
  // Find gives the registry index of FFunctionID. Focusing its row runs FocusedRowChanged, which
  // resets the settings before the stored ones are put back.
  const int index = FRegistry->Find(FFunctionID);
  for (int row = 0; row < gridVar->rowCount(); ++row)
    if (gridVar->item(row, 1)->text().toInt() == index) {
      gridVar->setCurrentCell(row, 0);
      break;
    }
  // If the function was not found or its row did not become current, nothing stored is restored.
  if (FocusedFunction() != index || index < 0)
    return;
  coFormat->setEditText(FDisplayFormat);
  bool ok = false;
  // FOptionen is decimal text: " 5 " trims to 5, and text that does not parse gives 0.
  const int options = FOptionen.trimmed().toInt(&ok);
  coOptionen->SetValue(ok ? options : 0);
  const TbfwVarFunction *f = FRegistry->GetItem(index);
  if (f->Parameters.Count() > 0 && FParamValues.Count() > 0) {
    TbfwVarFunctionParameter *p = f->Parameters.Items(0);
    const QString stored = FParamValues[0];
    // A string value comes back as typed text. Any other value is a lookup name, mapped to its
    // lookup line and then to the item whose data is that line; an unknown name leaves nothing
    // chosen.
    if (p->DataType == vftString) {
      eParam1->setEditText(stored);
    } else {
      const int line = p->HasLookupValues() ? p->LookupValues().IndexOfName(stored) : -1;
      eParam1->setCurrentIndex(line >= 0 ? eParam1->findData(line) : -1);
    }
  }
  // Focus goes to the first enabled setting: the parameter, the format, then the options.
  if (eParam1->isEnabled())
    eParam1->setFocus();
  else if (coFormat->isEnabled())
    coFormat->setFocus();
  else
    coOptionen->setFocus();
  RefreshPreview();
}

// Keys: "0" the function's GUID, "2" the format, "3" the options as decimal text, and
// VarFuncParamName for the parameter. The list is empty when no function is focused.
TStringList TbfwRichViewFieldEditor::CurrentData() const
{
  TStringList data;
  const int index = FocusedFunction();
  if (index < 0)
    return data;
  const TbfwVarFunction *f = FRegistry->GetItem(index);
  data.SetValues(QStringLiteral("0"), GUIDToString(f->ID));
  data.SetValues(QStringLiteral("2"), coFormat->currentText());
  data.SetValues(QStringLiteral("3"), QString::number(coOptionen->Value()));
  if (f->Parameters.Count() > 0) {
    TbfwVarFunctionParameter *p = f->Parameters.Items(0);
    // String parameters store the typed text. Other types store the lookup name of the chosen
    // line, and nothing when no line is chosen or the line is out of range.
    if (p->DataType == vftString) {
      data.SetValues(VarFuncParamName(), eParam1->currentText());
    } else if (eParam1->currentIndex() >= 0) {
      const int line = eParam1->currentData().toInt();
      if (p->HasLookupValues() && line >= 0 && line < p->LookupValues().Count())
        data.SetValues(VarFuncParamName(), p->LookupValues().Names(line));
    }
  }
  return data;
}

void TbfwRichViewFieldEditor::RefreshPreview()
{
  if (FResetting)
    return;
  const TStringList data = CurrentData();
  if (data.Count() == 0) {
    ePreview->clear();
    return;
  }
  // A temporary field item built from the current settings gives the preview its text.
  TbfwRVFunctionItemInfo item(FRegistry);
  item.SetData(data);
  ePreview->setText(item.FieldText());
}

// Built from the public fields, not from the widgets, so it holds the last OK or what the caller
// set. All four keys are always present; a null ID and a missing parameter give empty values.
TStringList TbfwRichViewFieldEditor::FieldData() const
{
  TStringList data;
  data.SetValues(QStringLiteral("0"), FFunctionID.isNull() ? QString() : GUIDToString(FFunctionID));
  data.SetValues(QStringLiteral("2"), FDisplayFormat);
  data.SetValues(QStringLiteral("3"), FOptionen);
  data.SetValues(VarFuncParamName(), FParamValues.Count() > 0 ? FParamValues[0] : QString());
  return data;
}

void TbfwRichViewFieldEditor::btnOKClick()
{
  const int index = FocusedFunction();
  if (index < 0)
    return; // nothing chosen yet
  // CurrentData is taken first, so the parameter value follows the same string or lookup rules as
  // the preview.
  const TStringList data = CurrentData();
  FFunctionID = FRegistry->GetItem(index)->ID;
  FOptionen = QString::number(coOptionen->Value());
  FDisplayFormat = coFormat->currentText();
  // FParamValues gets at most one entry, and only when the function has a parameter and
  // CurrentData stored a value for it.
  FParamValues.Clear();
  if (FRegistry->GetItem(index)->Parameters.Count() > 0 && data.IndexOfName(VarFuncParamName()) >= 0)
    FParamValues.Add(data.Values(VarFuncParamName()));
  // The base handler runs last, after the F fields hold the choice.
  TbfwDialogOKCancel::btnOKClick();
}
