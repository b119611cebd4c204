#pragma once
// The dialog "Feld einfügen": a category filter, the list of document
// variables and the settings of a field (format, output options, the
// parameter), with a preview of the value these settings give now.
//
//   TbfwRichViewFieldEditor Dlg(this);
//   Dlg.FFunctionID = StringToGUID(Item.FunctionID());   // to edit a field
//   Dlg.FDisplayFormat = Item.DisplayFormat(); Dlg.FOptionen = Item.Optionen();
//   if (Dlg.Execute()) Item.SetData(Dlg.FieldData());
#include "documents/ubfwVarFunc.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwDialog.h"

#include <QUuid>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class TCheckComboBox;

class TbfwRichViewFieldEditor : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TbfwRichViewFieldEditor(QWidget *AParent = nullptr, TbfwVarFunctions *ARegistry = bfwVarFunctions());

  // Fills the categories and the list, selects the field of FFunctionID
  // and shows the dialog; on OK the fields below hold the choice.
  bool Execute();
  // What Execute does before showing.
  void Prepare();

  QUuid FFunctionID;      // null: none
  QString FDisplayFormat; // format text
  QString FOptionen;      // options as decimal integer text
  TStringList FParamValues; // at most one entry: the parameter value

  // The choice as a field's data list ("0", "2", "3", "10").
  TStringList FieldData() const;
  // The registry index of the focused function; -1 when none.
  int FocusedFunction() const;

  QComboBox *coCat;
  QTableWidget *gridVar; // name; registry index (hidden)
  QGroupBox *gbProps;
  QComboBox *coFormat;
  TCheckComboBox *coOptionen;
  QComboBox *eParam1;
  QPlainTextEdit *mDesc;
  QGroupBox *gbPreview;
  QLineEdit *ePreview;

  static QStringList FormatSuggestions(TbfwVarFuncDataType AType);

public Q_SLOTS:
  void btnOKClick() override;

private:
  void FillFunctions();
  void FocusedRowChanged();
  void SelectExisting();
  void RefreshPreview();
  // The current settings as the editor would store them.
  TStringList CurrentData() const;

  TbfwVarFunctions *FRegistry;
  TbfwAcceleratorManager FAccelerators;
  bool FResetting = false;
};
