#pragma once
// The settings dialog "Einstellungen": a tree of categories and pages on the
// left, one option page at a time on the right. It offers the registered
// pages whose options are all among the ones it is opened with, creates a
// page when it is first selected and, on OK, saves every page it created.
//
//   TbfwOptionsDialog dialog(this);
//   if (dialog.Execute(QString(), ofoAlways | ofoFileOpen, true) == 0 && dialog.NeedRestart())
//     ...offer to restart...
#include "framework/ui/ubfwDialog.h"
#include "framework/ui/ubfwOptionsFrames.h"

#include <functional>

class QGroupBox;
class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;

class TbfwOptionsDialog : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  // AFrames: the registry to offer; the process-wide one when null.
  explicit TbfwOptionsDialog(QWidget *AParent = nullptr, TbfwOptionsFrames *AFrames = nullptr);
  ~TbfwOptionsDialog() override;

  // Prepares the dialog, shows it modally and returns 0 when it was closed
  // with OK, 1 otherwise. NeedRestart() then tells whether a saved page
  // needs a restart.
  int Execute(const QString &ADefaultPage, TbfwOptionsFrameOptions ANeededOptions, bool AShowCategories);
  // Everything Execute does before the dialog shows: layout, tree, focus.
  void Prepare(const QString &ADefaultPage, TbfwOptionsFrameOptions ANeededOptions, bool AShowCategories);

  bool NeedRestart() const { return FNeedRestart; }
  TbfwOptionsFrame *ActiveFrame() const { return FActiveFrameOptionsObject; }
  // The registration a tree node stands for; null for category nodes.
  TbfwOptionsFrameItem *ItemOfNode(QTreeWidgetItem *ANode) const;

  // May veto a page before it enters the tree (ADisplay = false).
  using TbfwOptionsDialogFrameLoadEvent =
      std::function<void(TbfwOptionsDialog *ASender, const TbfwOptionsFrameClass &AFrameClass, bool &ADisplay)>;
  TbfwOptionsDialogFrameLoadEvent OnLoadFrame;

  QGroupBox *gbCat;
  QTreeWidget *tlCat;
  QGroupBox *gbTitle;
  QWidget *pnlFrame;

public Q_SLOTS:
  void btnOKClick() override;

private:
  void FillTree();
  void FitTreeWidth();
  void tlCatFocusedNodeChanged(QTreeWidgetItem *ANode);
  void ShowFrame(TbfwOptionsFrameItem *AItem);

  TbfwOptionsFrames *FFrames;
  QStackedLayout *FFrameStack;
  QString FDefaultPage;
  bool FNeedRestart = false;
  bool FShowCategories = true;
  TbfwOptionsFrameOptions FNeededFrameOptions;
  QPointer<TbfwOptionsFrame> FActiveFrameOptionsObject;
};
