/*
 * Keeps check-box items in a standard item model owned by the box and packs their states into an
 * int, with bit i standing for row i, up to row 30. Clicks on the popup's viewport and the space
 * bar toggle states. Any item change that reaches the model's itemChanged signal repaints the box
 * and emits ValueChanged. The box paints the joined texts of the checked items in place of a
 * current item.
 */
#include "wdgCheckComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

TCheckComboBox::TCheckComboBox(QWidget *AParent) : QComboBox(AParent), FModel(new QStandardItemModel(this))
{
  setModel(FModel);
  view()->viewport()->installEventFilter(this);
  // Each check-state change made while the model's signals are not blocked ends here, so the shown
  // text and the emitted value follow clicks, keys and SetChecked alike.
  connect(FModel, &QStandardItemModel::itemChanged, this, [this] {
    update();
    Q_EMIT ValueChanged(Value());
  });
}

void TCheckComboBox::AddCheckItem(const QString &AText)
{
  auto *item = new QStandardItem(AText);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  item->setData(Qt::Unchecked, Qt::CheckStateRole);
  FModel->appendRow(item);
}

bool TCheckComboBox::IsChecked(int AIndex) const
{
  const QStandardItem *item = FModel->item(AIndex);
  return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TCheckComboBox::SetChecked(int AIndex, bool AChecked)
{
  if (QStandardItem *item = FModel->item(AIndex))
    item->setData(AChecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int TCheckComboBox::Value() const
{
  int v = 0;
  // Bits stop at row 30 so that 1 << i stays a positive int. With three rows and rows 0 and 2
  // checked, the value is 1 | 4 = 5.
  for (int i = 0; i < FModel->rowCount() && i < 31; ++i)
    if (IsChecked(i))
      v |= 1 << i;
  return v;
}

void TCheckComboBox::SetValue(int AValue)
{
  // Blocking itemChanged keeps the loop from emitting once per row; a single ValueChanged follows
  // at the end.
  const QSignalBlocker block(FModel);
  for (int i = 0; i < FModel->rowCount() && i < 31; ++i)
    SetChecked(i, AValue & (1 << i));
  update();
  Q_EMIT ValueChanged(Value());
}

QString TCheckComboBox::CheckedText() const
{
  QStringList texts;
  for (int i = 0; i < FModel->rowCount(); ++i)
    if (IsChecked(i))
      texts << FModel->item(i)->text();
  return texts.join(QStringLiteral(", "));
}

bool TCheckComboBox::eventFilter(QObject *AObject, QEvent *AEvent)
{
  if (AObject == view()->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
    const QModelIndex index = view()->indexAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint());
    if (index.isValid())
      SetChecked(index.row(), !IsChecked(index.row()));
    // Swallowing every release on the viewport, even outside any row, keeps the combo box from
    // picking a row and closing its popup.
    return true; // the list stays open
  }
  return QComboBox::eventFilter(AObject, AEvent);
}

void TCheckComboBox::keyPressEvent(QKeyEvent *AEvent)
{
  // The space bar toggles the current item instead of choosing it.
  if (AEvent->key() == Qt::Key_Space && currentIndex() >= 0) {
    SetChecked(currentIndex(), !IsChecked(currentIndex()));
    return;
  }
  QComboBox::keyPressEvent(AEvent);
}

void TCheckComboBox::paintEvent(QPaintEvent *)
{
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText = CheckedText();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
