#pragma once
// A combo box whose list items carry check boxes: the value is the set of
// checked items as bits in item order (the first item is bit 1), the box
// shows the checked items' texts. Clicking an item toggles it and keeps
// the list open.
//
//   TCheckComboBox *c = new TCheckComboBox(this);
//   c->AddCheckItem("Kleinbuchstaben");  c->AddCheckItem("Grossbuchstaben");
//   c->SetValue(2);                       // "Grossbuchstaben" checked
#include <QComboBox>

class QStandardItemModel;

class TCheckComboBox : public QComboBox
{
  Q_OBJECT
public:
  explicit TCheckComboBox(QWidget *AParent = nullptr);

  void AddCheckItem(const QString &AText);
  int Value() const;
  void SetValue(int AValue);
  bool IsChecked(int AIndex) const;
  void SetChecked(int AIndex, bool AChecked);
  // The texts of the checked items, joined by ", ".
  QString CheckedText() const;

Q_SIGNALS:
  void ValueChanged(int AValue);

protected:
  bool eventFilter(QObject *AObject, QEvent *AEvent) override;
  void paintEvent(QPaintEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;

private:
  QStandardItemModel *FModel;
};
