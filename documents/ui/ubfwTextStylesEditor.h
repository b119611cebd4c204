#pragma once
// The editor "Formatvorlagen": the visible styles of a text-style
// repository as a tree (text styles under "Text- und Absatzvorlagen", page
// styles under "Seitenvorlagen", each under its base); "Bearbeiten" or a
// double-click edits one. Styles are neither added nor removed here.
//
//   QString Xml = Option52;                    // empty: the print default
//   if (TbfwTextStylesEditor(this).Execute(Xml)) Option52 = Xml;
#include "documents/ubfwTextStylesEditing.h"
#include "framework/ui/ubfwDialog.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TbfwTextStylesEditor : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TbfwTextStylesEditor(QWidget *AParent = nullptr);

  // On OK AXML becomes the whole repository's XML.
  bool Execute(QString &AXML);
  // Loads AXML (the print default when empty) and fills the tree.
  void Prepare(const QString &AXML);

  TbfwTextStylesRepository &Repository() { return FRepository; }
  TbfwTextStylesTree &Tree() { return FTree; }
  // The repository index of a tree node; -1 for the folders.
  static int CollectionIndex(const QTreeWidgetItem *ANode);

  QTreeWidget *tlStyles;
  QPushButton *btnEdit;

public Q_SLOTS:
  void btnEditClick();

private:
  void FillTree();

  TbfwTextStylesRepository FRepository;
  TbfwTextStylesTree FTree;
};
