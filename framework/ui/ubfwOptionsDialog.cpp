/*
 * Lays out a category tree beside a stacked page area and refills the tree from the frame registry
 * on each Prepare. FillTree keeps the registrations whose options fit the requested ones, that
 * report themselves visible and that OnLoadFrame does not veto, groups them under bold category
 * nodes, sorts by a hidden column and focuses the default page. Selecting a node shows its page
 * through ShowFrame, which creates, loads and stacks a page on first use and stores it in its
 * registration. OK saves the created pages in registry order, stops at the first failing Save and
 * otherwise deletes them before closing.
 */
#include "framework/ui/ubfwOptionsDialog.h"

#include "framework/ubfwHelpContexts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kColName = 0;
// Hidden column whose text orders the tree; being text, sort values compare as strings, so "100"
// sorts before "20".
constexpr int kColSort = 1;
// The category box's minimum width; FitTreeWidth only ever widens it.
constexpr int kTreeWidth = 210;
constexpr int kGap = 8;
constexpr int kItemRole = Qt::UserRole + 1;
// Role holding the page's help context, read back when its node is focused.
constexpr int kHelpRole = Qt::UserRole + 2;

// Category nodes sort by their name; others have no sort value and so come
// first, as an empty text does.
QString CategorySort(const QString &AName)
{
  if (AName.compare(bfwOptionsCategoryObjekt(), Qt::CaseInsensitive) == 0)
    return QStringLiteral("10");
  if (AName.compare(bfwOptionsCategoryDatenbank(), Qt::CaseInsensitive) == 0)
    return QStringLiteral("20");
  if (AName.compare(bfwOptionsCategoryAnwendung(), Qt::CaseInsensitive) == 0)
    return QStringLiteral("30");
  return QString();
}

} // namespace

// A null AFrames selects the process-wide registry.
TbfwOptionsDialog::TbfwOptionsDialog(QWidget *AParent, TbfwOptionsFrames *AFrames)
    : TbfwDialogOKCancel(AParent), FFrames(AFrames ? AFrames : bfwOptionsFrames())
{
  setObjectName(QStringLiteral("bfwOptionsDialog"));
  setWindowTitle(tr("Einstellungen"));
  SetHelpContext(hcEinstellungen);

  gbCat = new QGroupBox(tr("Kategorien"), Client());
  gbCat->setObjectName(QStringLiteral("gbCat"));
  gbCat->setFixedWidth(kTreeWidth);
  tlCat = new QTreeWidget(gbCat);
  tlCat->setObjectName(QStringLiteral("tlCat"));
  tlCat->setColumnCount(2);
  tlCat->setHeaderLabels({tr("Bezeichnung"), QStringLiteral("Sort")});
  tlCat->setHeaderHidden(true);
  tlCat->hideColumn(kColSort);
  tlCat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tlCat->setRootIsDecorated(false);
  tlCat->setItemsExpandable(false);
  tlCat->setExpandsOnDoubleClick(false);
  tlCat->setSelectionMode(QAbstractItemView::SingleSelection);
  auto *catLayout = new QVBoxLayout(gbCat);
  catLayout->addWidget(tlCat);

  gbTitle = new QGroupBox(tr("Einstellungen"), Client());
  gbTitle->setObjectName(QStringLiteral("gbTitle"));
  QFont bold = gbTitle->font();
  bold.setBold(true);
  gbTitle->setFont(bold);
  pnlFrame = new QWidget(gbTitle);
  pnlFrame->setObjectName(QStringLiteral("pnlFrame"));
  // The pages keep the dialog's normal font.
  pnlFrame->setFont(font());
  FFrameStack = new QStackedLayout(pnlFrame);
  FFrameStack->setContentsMargins(0, 0, 0, 0);
  auto *titleLayout = new QVBoxLayout(gbTitle);
  titleLayout->addWidget(pnlFrame);

  auto *row = new QHBoxLayout(Client());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kGap);
  row->addWidget(gbCat);
  row->addWidget(gbTitle, 1);

  // FillTree blocks the tree's signals while refilling and then calls the handler itself for the
  // default node.
  connect(tlCat, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *ACurrent) { tlCatFocusedNodeChanged(ACurrent); });
  resize(720, 480);
}

TbfwOptionsDialog::~TbfwOptionsDialog() = default;

int TbfwOptionsDialog::Execute(const QString &ADefaultPage, TbfwOptionsFrameOptions ANeededOptions,
                               bool AShowCategories)
{
  Prepare(ADefaultPage, ANeededOptions, AShowCategories);
  // Any result other than mrOk, closing the window included, yields 1.
  return ShowModal() == mrOk ? 0 : 1;
}

void TbfwOptionsDialog::Prepare(const QString &ADefaultPage, TbfwOptionsFrameOptions ANeededOptions,
                                bool AShowCategories)
{
  FDefaultPage = ADefaultPage;
  FNeededFrameOptions = ANeededOptions;
  FShowCategories = AShowCategories;
  FNeedRestart = false;
  // Checked against visibility so that a later Prepare without categories does not shrink the
  // dialog a second time; no branch shows the tree again once hidden.
  if (!FShowCategories && gbCat->isVisibleTo(this)) {
    // Without the tree the dialog is narrower by its width and the gap; the
    // title box keeps its width.
    tlCat->setEnabled(false);
    gbCat->hide();
    resize(width() - gbCat->width() - kGap, height());
  }
  FillTree();
}

TbfwOptionsFrameItem *TbfwOptionsDialog::ItemOfNode(QTreeWidgetItem *ANode) const
{
  // The pointer comes from the node's item role; category nodes carry none and give null.
  return ANode ? static_cast<TbfwOptionsFrameItem *>(ANode->data(kColName, kItemRole).value<void *>()) : nullptr;
}

void TbfwOptionsDialog::FillTree()
{
  // Blocked so clearing and refilling fire no currentItemChanged; unblocked before the default
  // node is focused.
  QSignalBlocker block(tlCat);
  tlCat->clear();
  // Sorting is off while inserting so nodes stay where they are put; one sort at the end orders
  // them all.
  tlCat->setSortingEnabled(false);
  QTreeWidgetItem *defaultNode = nullptr;
  for (int i = 0; i < FFrames->Count(); ++i) {
    TbfwOptionsFrameItem *item = FFrames->Items(i);
    // Example: a registration with ofoFileOpen is dropped when the dialog is opened with ofoAlways
    // only, because a bit outside the requested set remains; a registration with no options always
    // passes.
    if ((item->Options & ~FNeededFrameOptions) != 0)
      continue;
    TbfwOptionsFrameInfo info;
    // Without a GetInfo the defaults apply: empty category and name, visible.
    if (item->FrameClass.GetInfo)
      item->FrameClass.GetInfo(info);
    if (!info.Visible)
      continue;
    if (OnLoadFrame) {
      bool display = true;
      OnLoadFrame(this, item->FrameClass, display);
      if (!display)
        continue;
    }
    QTreeWidgetItem *parent = nullptr;
    // A page with an empty name gets no category node and stands at the top level.
    if (!info.Name.isEmpty()) {
      for (int c = 0; c < tlCat->topLevelItemCount() && !parent; ++c)
        if (!ItemOfNode(tlCat->topLevelItem(c)) && tlCat->topLevelItem(c)->text(kColName) == info.Category)
          parent = tlCat->topLevelItem(c);
      if (!parent) {
        parent = new QTreeWidgetItem(tlCat, {info.Category, CategorySort(info.Category)});
        QFont bold = parent->font(kColName);
        bold.setBold(true);
        parent->setFont(kColName, bold);
      }
    }
    const QStringList texts{info.Name, QString::number(item->SortIndex)};
    auto *node = parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(tlCat, texts);
    node->setData(kColName, kItemRole, QVariant::fromValue<void *>(item));
    node->setData(kColName, kHelpRole, info.HelpContext);
    // The default page is matched by its caption; the first match wins.
    if (!defaultNode && !FDefaultPage.isEmpty() && info.Name == FDefaultPage)
      defaultNode = node;
  }
  tlCat->setSortingEnabled(true);
  tlCat->sortByColumn(kColSort, Qt::AscendingOrder);
  tlCat->expandAll();
  FitTreeWidth();

  // Without a matching default, the first top-level node is used, or its first page when it is a
  // category.
  if (!defaultNode && tlCat->topLevelItemCount() > 0) {
    QTreeWidgetItem *first = tlCat->topLevelItem(0);
    defaultNode = first->childCount() > 0 ? first->child(0) : first;
  }
  block.unblock();
  if (defaultNode) {
    tlCat->setCurrentItem(defaultNode);
    // Since signals are live again, the handler may run twice for one node; ShowFrame then shows
    // the page it already created without loading it again.
    tlCatFocusedNodeChanged(defaultNode);
  }
}

void TbfwOptionsDialog::FitTreeWidth()
{
  // The box is as wide as its longest page name ("Richtleistungen &
  // Kontrollreinigung"), never narrower than before; the dialog grows with it.
  const QMargins Margins = gbCat->layout()->contentsMargins();
  // Sums the column's content width, both frame edges, a vertical scroll bar's width and the side
  // margins of the layout and the box; the cast reaches the public base declaration while the call
  // still dispatches to the tree view's override.
  const int Needed = static_cast<QAbstractItemView *>(tlCat)->sizeHintForColumn(kColName) + 2 * tlCat->frameWidth() +
                     tlCat->verticalScrollBar()->sizeHint().width() + Margins.left() + Margins.right() +
                     gbCat->contentsMargins().left() + gbCat->contentsMargins().right();
  const int Width = qMax(kTreeWidth, Needed);
  // A hidden box is not resized, so the dialog keeps the width Prepare left it.
  if (Width == gbCat->width() || !gbCat->isVisibleTo(this))
    return;
  const int Grow = Width - gbCat->width();
  // Example: 260 needed against a box of 210 grows the box and the dialog by 50.
  gbCat->setFixedWidth(Width);
  resize(width() + Grow, height());
}

void TbfwOptionsDialog::tlCatFocusedNodeChanged(QTreeWidgetItem *ANode)
{
  // Without a current node nothing is shown.
  if (!ANode)
    return;
  TbfwOptionsFrameItem *item = ItemOfNode(ANode);
  if (!item) {
    // A category stands for its first page.
    if (ANode->childCount() > 0)
      tlCat->setCurrentItem(ANode->child(0));
    return;
  }
  // A group box reads "&" as a mnemonic; doubled it shows as itself.
  QString title = ANode->text(kColName);
  title.replace(QLatin1Char('&'), QStringLiteral("&&"));
  gbTitle->setTitle(title);
  // F1 explains the page shown, the dialog as a whole for a page without help.
  const int help = ANode->data(kColName, kHelpRole).toInt();
  SetHelpContext(help > 0 ? help : int(hcEinstellungen));
  ShowFrame(item);
}

void TbfwOptionsDialog::ShowFrame(TbfwOptionsFrameItem *AItem)
{
  // The previous page is only hidden, never destroyed here, so its edits stay until OK.
  if (FActiveFrameOptionsObject && FActiveFrameOptionsObject != AItem->Frame)
    FActiveFrameOptionsObject->hide();
  if (!AItem->Frame) {
    // A page is created into pnlFrame and loaded once, on its first selection; later visits do not
    // call Load again.
    TbfwOptionsFrame *frame = AItem->FrameClass.Create(pnlFrame);
    AItem->Frame = frame;
    FFrameStack->addWidget(frame);
    frame->Load();
  }
  FActiveFrameOptionsObject = AItem->Frame;
  FFrameStack->setCurrentWidget(AItem->Frame);
  AItem->Frame->show();
}

void TbfwOptionsDialog::btnOKClick()
{
  // An editor posts its value when it loses the focus.
  btnOK->setFocus();
  for (int i = 0; i < FFrames->Count(); ++i) {
    TbfwOptionsFrame *frame = FFrames->Items(i)->Frame;
    // Pages not inside this dialog, such as ones created by another dialog on the same registry,
    // are skipped.
    if (!frame || !isAncestorOf(frame))
      continue;
    const int result = frame->Save();
    // The restart flag is collected before the result is checked, so a failing page's flag still
    // counts.
    if (frame->FNeedRestart)
      FNeedRestart = true;
    // A failing page ends OK: later pages are not saved, no page is deleted and the dialog stays
    // open.
    if (result != 0)
      return;
  }
  for (int i = 0; i < FFrames->Count(); ++i) {
    TbfwOptionsFrame *frame = FFrames->Items(i)->Frame;
    // Deleting a page clears its registration's QPointer, so the next dialog creates fresh pages.
    if (frame && isAncestorOf(frame))
      delete frame;
  }
  TbfwDialogOKCancel::btnOKClick();
}
