#pragma once
// The editor "Formatvorlage bearbeiten" of one style of a text-style
// repository: font and paragraph of a text style, margins, logo and paper
// of a page style. It shows the values the style has, own or inherited,
// and on OK keeps only what differs from the bases.
//
//   TbfwTextStylesEditorItem Dlg(this);
//   if (Dlg.Execute(Repository, Index)) ...
#include "documents/ubfwTextStylesEditing.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwDialog.h"
#include "framework/ui/ubcxNumberEdit.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTabWidget;
class QTimer;

class TbfwTextStylesEditorItem : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TbfwTextStylesEditorItem(QWidget *AParent = nullptr);

  bool Execute(TbfwTextStylesRepository &ARepository, int AEditIndex);
  // What Execute does before and after the modal part.
  void ShowValues(TbfwTextStylesRepository &ARepository, int AEditIndex);
  void WriteValues();
  // The values as the controls hold them.
  TbfwTextStyleEditValues Values() const;

  // The paper names of the default printer.
  static QStringList PrinterPaperNames();

  QTabWidget *pages;
  QWidget *tsFont, *tsPara, *tsTabs, *tsSpace, *tsFormat;
  QComboBox *eFontName, *eFontSize, *coColor;
  QCheckBox *cbBold, *cbItalic, *cbUnderline;
  QLabel *lPreview;
  QComboBox *coAlignment;
  TbcxNumberSpinBox *eSpaceBefore, *eSpaceAfter, *eLineHeight;
  QDoubleSpinBox *eMarginTop, *eMarginBottom, *eMarginLeft, *eMarginRight, *eHeader, *eFooter;
  QComboBox *coLogoAlignment;
  QDoubleSpinBox *eLogoTop, *eLogoWidth, *eLogoHeight;
  QComboBox *coPaper, *coOrientation;
  QTimer *tmrPreview;

private:
  void RefreshPreview();
  QString FontSizeText() const;
  void SelectColor(int AColor);

  TbfwAcceleratorManager FAccelerators;
  TbfwTextStylesRepository *FRepository = nullptr;
  int FEditIndex = -1;
};
