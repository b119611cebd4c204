#pragma once
// The program's own small controls, used by the forms instead of the plain
// Qt ones so that defaults and keys are the same everywhere:
//   TbcxLabel         a label without background
//   TbcxGroupBox      a group box
//   TbcxButtonEdit    a line edit with buttons (one "..." button at first)
//   TbcxDBComboBox    a combo box of value/description/tag items bound to a field
//   TbcxDBDateEdit    a date edit bound to a field; Null allowed; day and month keys
//   TbcxInfoControl   a label that shows a related record and can act as a link
//   TBCSpeedbutton    a flat owner-drawn button with hover states
//
// Usage:
//   auto *cb = new TbcxDBComboBox(this);
//   cb->AddItems(qPlans, "ObjektdispositionsplanID", "Bezeichnung", "");
//   cb->SetDataBinding(qRaum, "FkDispoplan");
//   auto *de = new TbcxDBDateEdit(this);
//   de->SetDataBinding(qVertrag, "Beginn");
#include "platform/data/dataSet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <functional>

class QToolButton;

// Binds a control to one field of a dataset: tells it when the field's
// value may have changed and writes values into the field.
class TbcxFieldDataLink : private TDataLink
{
public:
  explicit TbcxFieldDataLink(std::function<void()> AOnDataChange);
  ~TbcxFieldDataLink() override;
  TbcxFieldDataLink(const TbcxFieldDataLink &) = delete;
  TbcxFieldDataLink &operator=(const TbcxFieldDataLink &) = delete;

  void SetDataBinding(TDataSet *ADataSet, const QString &AFieldName);
  TDataSet *DataSet() const { return FSource.DataSet(); }
  QString FieldName() const { return FFieldName; }
  // The bound field of the open dataset; null when there is none.
  TField *Field() const;
  // Puts the dataset into edit state when needed and sets the field; false
  // (nothing changed) when the dataset refuses.
  bool Write(const QVariant &AValue);
  // Write for a value the user entered: the field's InputCheck is asked
  // first. False with the reason in AError when it or the dataset refuses.
  bool WriteInput(const QVariant &AValue, QString &AError);
  // Another field of the record changed, other than through this link's
  // own writes (and what they set off), since ResetOthersChanged.
  bool OthersChanged() const { return FOthersChanged; }
  void ResetOthersChanged() { FOthersChanged = false; }

private:
  void ActiveChanged() override { Changed(nullptr); }
  void DataSetChanged() override { Changed(nullptr); }
  void DataSetScrolled() override { Changed(nullptr); }
  void RecordChanged(TField *AField) override { Changed(AField); }
  void StateChanged() override { Changed(nullptr); }
  void Changed(TField *AField);
  bool WriteValue(const QVariant &AValue, bool ACheck, QString &AError);

  TDataSource FSource;
  QString FFieldName;
  std::function<void()> FOnDataChange;
  bool FWriting = false;
  bool FOthersChanged = false;
};

class TbcxLabel : public QLabel
{
  Q_OBJECT
public:
  explicit TbcxLabel(QWidget *AParent = nullptr);
  explicit TbcxLabel(const QString &AText, QWidget *AParent = nullptr);
};

class TbcxGroupBox : public QGroupBox
{
  Q_OBJECT
public:
  using QGroupBox::QGroupBox;
};

class TbcxButtonEdit : public QLineEdit
{
  Q_OBJECT
public:
  explicit TbcxButtonEdit(QWidget *AParent = nullptr);
  // Adds a button at the right end; returns its index.
  int AddButton(const QIcon &AIcon, const QString &AHint = QString());
  QAction *Button(int AIndex) const { return FButtons.value(AIndex); }
  int ButtonCount() const { return int(FButtons.size()); }

Q_SIGNALS:
  void ButtonClick(int AIndex);

private:
  QList<QAction *> FButtons;
};

class TbcxDBComboBox : public QComboBox
{
  Q_OBJECT
public:
  explicit TbcxDBComboBox(QWidget *AParent = nullptr);

  void AddItem(const QVariant &AValue, const QString &ADescription, int ATag);
  // One item per record from the first to the last: value = the key field as
  // integer, description = the list field's text, tag = the tag field as
  // integer (0 without a tag field). Moves the dataset's cursor.
  void AddItems(TDataSet &ADataset, const QString &AKeyFieldName, const QString &AListFieldName,
                const QString &ATagFieldName);
  QVariant ItemValue(int AIndex) const { return itemData(AIndex, Qt::UserRole); }
  int ItemTag(int AIndex) const { return itemData(AIndex, Qt::UserRole + 1).toInt(); }
  // The first item with that value; Null finds the first item whose value
  // is Null. -1 when there is none.
  int IndexOfValue(const QVariant &AValue) const;

  // The chosen item's value; Null when none is chosen.
  QVariant Value() const { return currentIndex() < 0 ? QVariant() : ItemValue(currentIndex()); }
  void SetValue(const QVariant &AValue) { setCurrentIndex(IndexOfValue(AValue)); }

  void SetDataBinding(TDataSet *ADataSet, const QString &AFieldName) { FLink.SetDataBinding(ADataSet, AFieldName); }
  TbcxFieldDataLink &DataLink() { return FLink; }
  // The item a Null field is shown as, for fields whose readers take Null
  // as that value; an invalid value (the default) shows Null as Null.
  void SetNullValue(const QVariant &AValue);

private:
  void DataChange();
  TbcxFieldDataLink FLink;
  QVariant FNullValue;
};

class TbcxDBDateEdit : public QDateEdit
{
  Q_OBJECT
public:
  explicit TbcxDBDateEdit(QWidget *AParent = nullptr);

  // The date, or an invalid QDate for none.
  QDate Date() const;
  void SetDate(const QDate &ADate);
  bool IsNull() const { return !Date().isValid(); }

  void SetDataBinding(TDataSet *ADataSet, const QString &AFieldName) { FLink.SetDataBinding(ADataSet, AFieldName); }
  TbcxFieldDataLink &DataLink() { return FLink; }

protected:
  // With a date: Page Up/Down a month back/forward, Up one day back, Down
  // one day forward, "+" and "-" a day forward and back. Without a date
  // these keys do nothing.
  void keyPressEvent(QKeyEvent *AEvent) override;

private:
  void DataChange();
  TbcxFieldDataLink FLink;
  bool FUpdating = false;
};

class TbcxInfoControl : public QFrame
{
  Q_OBJECT
public:
  explicit TbcxInfoControl(QWidget *AParent = nullptr);

  QString Caption() const;
  void SetCaption(const QString &AText);
  int JumpFormID() const { return FJumpFormID; }
  void SetJumpFormID(int AValue);
  int JumpRecordID() const { return FJumpRecordID; }
  void SetJumpRecordID(int AValue);
  QString JumpParam() const { return FJumpParam; }
  void SetJumpParam(const QString &AValue) { FJumpParam = AValue; }
  // Both jump IDs set: the control looks and acts as a link.
  bool IsLink() const { return FJumpFormID != 0 && FJumpRecordID != 0; }
  QToolButton *Button() const { return FButton; }
  QLabel *Label() const { return FLabel; }

  // Who opens the record a link points at; empty by default, so a jump
  // request does nothing but the form's own Clicked handler.
  using TJumpHandler = std::function<void(int AFormID, int ARecordID, const QString &AParam)>;
  static void SetJumpHandler(TJumpHandler AHandler);

  QSize sizeHint() const override { return QSize(120, 21); }

Q_SIGNALS:
  void Clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;

private:
  void Jump();
  void UpdateLook();

  QLabel *FLabel;
  QToolButton *FButton;
  int FJumpFormID = 0;
  int FJumpRecordID = 0;
  QString FJumpParam;
  bool FHot = false;
};

enum TBCSpeedbuttonStyle { sbsNormal, sbsFlat, sbsFatWhenMouseOver, sbsNone };
enum TBCSpeedbuttonLayout { sblBothCentered, sblLeft, sblGlyphLeft };

class TBCSpeedbutton : public QWidget
{
  Q_OBJECT
public:
  explicit TBCSpeedbutton(QWidget *AParent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString &AValue);
  // The glyph; with Hovered its left half shows normally and its right half
  // while the mouse is over the button. Its bottom-left pixel's colour is
  // transparent.
  QPixmap Glyph() const { return FBitmap; }
  void SetGlyph(const QPixmap &AValue);
  TBCSpeedbuttonLayout Layout() const { return FLayout; }
  void SetLayout(TBCSpeedbuttonLayout AValue);
  TBCSpeedbuttonStyle Style() const { return FStyle; }
  void SetStyle(TBCSpeedbuttonStyle AValue);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValue);
  bool Hovered() const { return FHovered; }
  void SetHovered(bool AValue);
  bool AutoSize() const { return FAutoSize; } // kept only
  void SetAutoSize(bool AValue) { FAutoSize = AValue; }
  bool IsMouseOver() const { return FIsMouseOver; }
  bool IsMouseDown() const { return FIsMouseDown; }

Q_SIGNALS:
  // On releasing the left button, wherever the mouse is then.
  void Click();
  void StateChange(bool AMouseDown, bool AMouseOver);
  // While painting, after the background and before glyph and caption.
  void Format(QPainter *APainter, bool AMouseDown, bool AMouseOver);

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
  void SetState(bool AMouseDown, bool AMouseOver);

  QString FCaption;
  QPixmap FBitmap;
  TBCSpeedbuttonStyle FStyle = sbsNormal;
  TBCSpeedbuttonLayout FLayout = sblBothCentered;
  bool FTransparent = false;
  bool FAutoSize = false;
  bool FHovered = false;
  bool FIsMouseOver = false;
  bool FIsMouseDown = false;
};
