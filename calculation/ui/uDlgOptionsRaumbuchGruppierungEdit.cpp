/*
 * Edits the entries of one grouping as a sorted list of names, and writes nothing back until the
 * modal dialog ends with OK. Execute fills the list with one row per entry and tags each row with
 * the entry's ID under kEntryRole. Add and Rename share btnAddClick, and Remove deletes the
 * current row. On OK, Execute walks the rows: a tagged row whose id is still found renames that
 * entry, and an untagged row creates a new one. Every entry that no row matched is then deleted.
 */
#include "calculation/ui/uDlgOptionsRaumbuchGruppierungEdit.h"

#include "calculation/uRaumbuchGruppierung.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ubfwHelpContexts.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The entry id a row stands for; none for a row added here.
constexpr int kEntryRole = Qt::UserRole;

} // namespace

TDlgOptionsRaumbuchGruppierungEdit::TDlgOptionsRaumbuchGruppierungEdit(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("DlgOptionsRaumbuchGruppierungEdit"));
  FCaption = tr("Raumbuchgruppierung bearbeiten");
  setWindowTitle(FCaption);
  SetHelpContext(hcRaumbuchgruppierung);
  auto *Layout = new QHBoxLayout(Client());
  lvItems = new QListWidget(Client());
  lvItems->setObjectName(QStringLiteral("lvItems"));
  // Sorting reorders the rows by name, so Execute matches rows to entries by the stored id, never
  // by position.
  lvItems->setSortingEnabled(true);
  Layout->addWidget(lvItems, 1);
  auto *Buttons = new QVBoxLayout();
  btnAdd = new QPushButton(tr("Hinzufügen"), Client());
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnRemove = new QPushButton(tr("Entfernen"), Client());
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  btnRename = new QPushButton(tr("Umbenennen"), Client());
  btnRename->setObjectName(QStringLiteral("btnRename"));
  for (QPushButton *B : {btnAdd, btnRemove, btnRename})
    Buttons->addWidget(B);
  Buttons->addStretch();
  Layout->addLayout(Buttons);

  TbfwAcceleratorManager Accelerators;
  TbfwAcceleratorManagerGroup *Group = Accelerators.AddGroup();
  for (QPushButton *B : {btnAdd, btnRemove, btnRename})
    Group->AddButton(B);
  Accelerators.ApplyAccelerators();

  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(false); });
  connect(btnRename, &QPushButton::clicked, this, [this] { btnAddClick(true); });
  connect(btnRemove, &QPushButton::clicked, this, &TDlgOptionsRaumbuchGruppierungEdit::btnRemoveClick);
  // Double-click goes through the Rename button, so it takes the same path, including the early
  // return when no row is current.
  connect(lvItems, &QListWidget::itemDoubleClicked, this, [this] { btnRename->click(); });
}

bool TDlgOptionsRaumbuchGruppierungEdit::Execute(TRaumbuchGruppierung &AGruppierung)
{
  setWindowTitle(FCaption + QStringLiteral(" - ") + AGruppierung.Name());
  lvItems->clear();
  for (int i = 0; i < AGruppierung.Count(); ++i) {
    auto *Row = new QListWidgetItem(AGruppierung.Items(i).Name());
    Row->setData(kEntryRole, AGruppierung.Items(i).ID());
    lvItems->addItem(Row);
  }
  // A current row lets Rename and Remove act without a click first; an empty grouping has no
  // current row, and Rename then does nothing.
  if (lvItems->count() > 0)
    lvItems->setCurrentRow(0);
  if (ShowModal() != mrOk)
    return false;

  std::vector<const TRaumbuchGruppierungItem *> Kept;
  for (int r = 0; r < lvItems->count(); ++r) {
    QListWidgetItem *Row = lvItems->item(r);
    const QVariant Id = Row->data(kEntryRole);
    // Rows added in btnAddClick carry no kEntryRole data, so Id is invalid for them; an id that
    // FindItem no longer finds also falls through to Add.
    TRaumbuchGruppierungItem *Entry = Id.isValid() ? AGruppierung.FindItem(Id.toInt()) : nullptr;
    if (!Entry)
      Entry = &AGruppierung.Add();
    Entry->SetName(Row->text());
    Kept.push_back(Entry);
  }
  // Going backwards keeps Delete(i) from shifting entries not yet checked; with Count 3 and items
  // 0 and 2 in Kept, only i = 1 is deleted.
  for (int i = AGruppierung.Count() - 1; i >= 0; --i)
    if (std::find(Kept.begin(), Kept.end(), &AGruppierung.Items(i)) == Kept.end())
      AGruppierung.Delete(i);
  return true;
}

void TDlgOptionsRaumbuchGruppierungEdit::btnAddClick(bool ARename)
{
  // Rename works on the current row; Add starts with no row and an empty text.
  QListWidgetItem *Row = ARename ? lvItems->currentItem() : nullptr;
  if (ARename && !Row)
    return;
  QString Text = Row ? Row->text() : QString();
  // Cancelling the query leaves the list as it was; an empty name is not refused here.
  if (!ShowInputQuery(FCaption, tr("Bitte geben Sie den neuen Namen ein."), Text))
    return;
  if (!Row) {
    Row = new QListWidgetItem(Text);
    lvItems->addItem(Row);
  } else
    Row->setText(Text);
  // Sorting may have moved the row, so it is made current again to stay selected.
  lvItems->setCurrentItem(Row);
}

void TDlgOptionsRaumbuchGruppierungEdit::btnRemoveClick()
{
  // Deleting a QListWidgetItem takes it out of the list; its id is then missing at OK, and Execute
  // deletes that entry.
  if (QListWidgetItem *Row = lvItems->currentItem())
    delete Row;
}
