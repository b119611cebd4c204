/*
 * Lets the user pick one style of a text-style repository and edit it. Prepare loads the XML into
 * FRepository (the print default when it is empty), has FTree build a flat table of tree rows from
 * it, and turns those rows into tree nodes. Each node carries the repository index of its style.
 * btnEditClick passes that index to a TbfwTextStylesEditorItem, which writes changes straight into
 * FRepository. Execute returns the repository's XML only on OK, so cancelling discards every edit
 * made in the item dialogs.
 */
#include "documents/ui/ubfwTextStylesEditor.h"

#include "documents/ui/ubfwTextStylesEditorItem.h"
#include "framework/ubfwHelpContexts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role under which each node keeps its repository index, apart from the display text.
constexpr int kIndexRole = Qt::UserRole + 1;

} // namespace

TbfwTextStylesEditor::TbfwTextStylesEditor(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("bfwTextStylesEditor"));
  setWindowTitle(tr("Formatvorlagen"));
  SetHelpContext(hcFormatvorlagen);
  auto *row = new QHBoxLayout(Client());
  row->setContentsMargins(0, 0, 0, 0);
  tlStyles = new QTreeWidget(Client());
  tlStyles->setObjectName(QStringLiteral("tlStyles"));
  tlStyles->setHeaderHidden(true);
  tlStyles->setColumnCount(1);
  row->addWidget(tlStyles, 1);
  auto *buttons = new QVBoxLayout;
  btnEdit = new QPushButton(tr("Bearbeiten") + QStringLiteral("..."), Client());
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  buttons->addWidget(btnEdit);
  buttons->addStretch(1);
  row->addLayout(buttons);
  connect(btnEdit, &QPushButton::clicked, this, &TbfwTextStylesEditor::btnEditClick);
  connect(tlStyles, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
  resize(420, 420);
}

int TbfwTextStylesEditor::CollectionIndex(const QTreeWidgetItem *ANode)
{
  // A null node, such as no current item, gives -1.
  return ANode ? ANode->data(0, kIndexRole).toInt() : -1;
}

void TbfwTextStylesEditor::Prepare(const QString &AXML)
{
  FRepository.LoadFromXML(AXML.isEmpty() ? bfwTextStylesPrintDefault() : AXML);
  FTree.Fill(FRepository);
  FillTree();
}

void TbfwTextStylesEditor::FillTree()
{
  tlStyles->clear();
  // Indexed by the row's ImageIndex, clamped to 0..2, so an ImageIndex of 5 gets the third icon.
  const QIcon icons[] = {style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon),
                         style()->standardIcon(QStyle::SP_FileDialogDetailedView)};
  TMemTable &q = FTree.Styles();
  QHash<int, QTreeWidgetItem *> nodes;
  QList<QPair<int, QTreeWidgetItem *>> pending; // parent row ID, node
  // First pass creates every node and records it under its row ID. The second pass attaches each
  // node to its parent, so a child whose row comes before its parent's row still finds it.
  for (q.First(); !q.Eof(); q.Next()) {
    auto *node = new QTreeWidgetItem(QStringList{q.FieldByName(QStringLiteral("StyleName")).AsString()});
    node->setData(0, kIndexRole, q.FieldByName(QStringLiteral("CollectionIndex")).AsInteger());
    node->setIcon(0, icons[qBound(0, q.FieldByName(QStringLiteral("ImageIndex")).AsInteger(), 2)]);
    nodes.insert(q.FieldByName(QStringLiteral("ID")).AsInteger(), node);
    pending.append({q.FieldByName(QStringLiteral("FkParent")).AsInteger(), node});
  }
  for (const auto &p : pending) {
    // A parent ID that matches no row puts the node at the top level.
    if (QTreeWidgetItem *parent = nodes.value(p.first))
      parent->addChild(p.second);
    else
      tlStyles->addTopLevelItem(p.second);
  }
  tlStyles->expandAll();
  // Selects the first top-level node so "Bearbeiten" works before any click.
  if (tlStyles->topLevelItemCount() > 0)
    tlStyles->setCurrentItem(tlStyles->topLevelItem(0));
}

void TbfwTextStylesEditor::btnEditClick()
{
  const int index = CollectionIndex(tlStyles->currentItem());
  // Nothing is selected or the node is null: there is nothing to edit.
  if (index < 0)
    return;
  TbfwTextStylesEditorItem dlg(this);
  // On OK the item dialog has already written into FRepository, so the result needs no handling
  // here.
  dlg.Execute(FRepository, index);
}

bool TbfwTextStylesEditor::Execute(QString &AXML)
{
  Prepare(AXML);
  if (ShowModal() != mrOk)
    return false;
  // AXML is changed only on OK.
  AXML = FRepository.SaveToXML();
  return true;
}
