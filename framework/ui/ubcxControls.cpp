/*
 * Implements the field-bound controls and small widgets declared with it. TbcxFieldDataLink sits
 * between a dataset and a control: dataset notifications arrive through its TDataLink overrides,
 * Changed filters them and calls the control's callback, and WriteValue puts the dataset into edit
 * state and sets the field while FWriting mutes the echo. TbcxDBComboBox and TbcxDBDateEdit each
 * own a link, refresh themselves from the field in DataChange and write user choices back,
 * reloading the field's value when a write is refused. TbcxInfoControl instances share one static
 * jump handler; TBCSpeedbutton tracks mouse state and paints itself.
 */
#include "framework/ui/ubcxControls.h"

#include "platform/widgets/wdgIcons.h"

#include <QAction>
#include <QBitmap>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <qdrawutil.h>

// ---------------------------------------------------------------------------
// TbcxFieldDataLink

TbcxFieldDataLink::TbcxFieldDataLink(std::function<void()> AOnDataChange) : FOnDataChange(std::move(AOnDataChange))
{
  // The link stays registered with its own source for its whole life; SetDataBinding only changes
  // the source's dataset.
  FSource.AddLink(this);
}

TbcxFieldDataLink::~TbcxFieldDataLink() { FSource.RemoveLink(this); }

void TbcxFieldDataLink::SetDataBinding(TDataSet *ADataSet, const QString &AFieldName)
{
  FFieldName = AFieldName;
  FSource.SetDataSet(ADataSet);
  // Changed(nullptr) reaches the callback whenever no write is running, so the control shows the
  // new field at once.
  Changed(nullptr);
}

TField *TbcxFieldDataLink::Field() const
{
  TDataSet *ds = FSource.DataSet();
  // Null when there is no dataset, the dataset is closed or the field name is empty; otherwise
  // FindField decides.
  return ds && ds->Active() && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

void TbcxFieldDataLink::Changed(TField *AField)
{
  // Changes to other fields that arrive during this link's own write are set off by that write and
  // do not count.
  if (AField && AField != Field() && !FWriting)
    FOthersChanged = true;
  // Dataset-wide events (nullptr) and changes to the bound field reach the callback; changes to
  // other fields and anything during a write do not. Example: RecordChanged(other field) only sets
  // FOthersChanged, while StateChanged calls FOnDataChange.
  if (FWriting || (AField && AField != Field()))
    return;
  if (FOnDataChange)
    FOnDataChange();
}

// The error text is dropped; callers only see false.
bool TbcxFieldDataLink::Write(const QVariant &AValue)
{
  QString Error;
  return WriteValue(AValue, false, Error);
}

bool TbcxFieldDataLink::WriteInput(const QVariant &AValue, QString &AError)
{
  return WriteValue(AValue, true, AError);
}

bool TbcxFieldDataLink::WriteValue(const QVariant &AValue, bool ACheck, QString &AError)
{
  TField *f = Field();
  // With no field or a read-only field nothing is written and AError stays untouched.
  if (!f || f->ReadOnly)
    return false;
  if (ACheck) {
    // CheckInput gives the reason as text; an empty text means the value is accepted.
    AError = f->CheckInput(AValue);
    if (!AError.isEmpty())
      return false;
  }
  TDataSet &ds = *f->DataSet();
  // Kept set across Edit and SetValue so the notifications they raise neither refresh the control
  // nor mark other fields as changed.
  FWriting = true;
  try {
    // Only browse state calls Edit; a dataset already editing or inserting keeps its state.
    if (ds.State() == dsBrowse)
      ds.Edit();
    f->SetValue(AValue);
  } catch (const Exception &E) {
    FWriting = false;
    AError = E.Message();
    return false;
  }
  FWriting = false;
  return true;
}

// ---------------------------------------------------------------------------
// TbcxLabel, TbcxButtonEdit

TbcxLabel::TbcxLabel(QWidget *AParent) : QLabel(AParent) { setAutoFillBackground(false); }

TbcxLabel::TbcxLabel(const QString &AText, QWidget *AParent) : QLabel(AText, AParent) { setAutoFillBackground(false); }

TbcxButtonEdit::TbcxButtonEdit(QWidget *AParent) : QLineEdit(AParent)
{
  AddButton(wdgIcon(wiEllipsis));
}

int TbcxButtonEdit::AddButton(const QIcon &AIcon, const QString &AHint)
{
  QAction *a = addAction(AIcon, QLineEdit::TrailingPosition);
  a->setToolTip(AHint);
  const int index = int(FButtons.size());
  FButtons << a;
  // The index is captured by value, so ButtonClick reports the position in FButtons; the
  // constructor's "..." button is index 0.
  connect(a, &QAction::triggered, this, [this, index] { Q_EMIT ButtonClick(index); });
  return index;
}

// ---------------------------------------------------------------------------
// TbcxDBComboBox

TbcxDBComboBox::TbcxDBComboBox(QWidget *AParent) : QComboBox(AParent), FLink([this] { DataChange(); })
{
  // activated fires only on user choices, not on the setCurrentIndex calls in DataChange, so
  // refreshing from the field never writes back.
  connect(this, &QComboBox::activated, this, [this](int AIndex) {
    if (FLink.Field() && !FLink.Write(ItemValue(AIndex)))
      DataChange(); // refused: show the field's value again
  });
}

void TbcxDBComboBox::AddItem(const QVariant &AValue, const QString &ADescription, int ATag)
{
  addItem(ADescription, AValue);
  // The tag sits in UserRole+1 beside the value in UserRole, where ItemTag and ItemValue read
  // them.
  setItemData(count() - 1, ATag, Qt::UserRole + 1);
}

void TbcxDBComboBox::AddItems(TDataSet &ADataset, const QString &AKeyFieldName, const QString &AListFieldName,
                              const QString &ATagFieldName)
{
  TField &key = ADataset.FieldByName(AKeyFieldName);
  TField &list = ADataset.FieldByName(AListFieldName);
  // The tag field is optional; without it each item gets tag 0.
  TField *tag = ATagFieldName.isEmpty() ? nullptr : &ADataset.FieldByName(ATagFieldName);
  // Leaves the dataset's cursor at Eof.
  for (ADataset.First(); !ADataset.Eof(); ADataset.Next())
    AddItem(key.AsInteger(), list.AsString(), tag ? tag->AsInteger() : 0);
  // Reselects from the field, so a binding made before the items existed now finds its item.
  DataChange();
}

int TbcxDBComboBox::IndexOfValue(const QVariant &AValue) const
{
  // Null finds an item that stands for Null ("Nie", an empty entry).
  if (!AValue.isValid()) {
    for (int i = 0; i < count(); ++i)
      if (!ItemValue(i).isValid())
        return i;
    return -1;
  }
  // Values are compared as text, so the integer 5 and the string "5" match.
  for (int i = 0; i < count(); ++i) {
    const QVariant v = ItemValue(i);
    if (v.isValid() && v.toString() == AValue.toString())
      return i;
  }
  return -1;
}

void TbcxDBComboBox::SetNullValue(const QVariant &AValue)
{
  FNullValue = AValue;
  // Re-shows the field at once with the new Null mapping.
  DataChange();
}

void TbcxDBComboBox::DataChange()
{
  // A Null field with null value 0 selects the item of value 0; without a null value IndexOfValue
  // looks for a Null item and otherwise gives -1. Bound to a dataset but without a field, the
  // selection is cleared; without a dataset it stays.
  if (const TField *f = FLink.Field())
    SetValue(f->IsNull() && FNullValue.isValid() ? FNullValue : f->Value());
  else if (FLink.DataSet())
    setCurrentIndex(-1);
}

// ---------------------------------------------------------------------------
// TbcxDBDateEdit

namespace {
// QDateEdit has no empty value: its smallest date stands for none and shows
// as a blank.
const QDate CNoDate(100, 1, 1);
} // namespace

TbcxDBDateEdit::TbcxDBDateEdit(QWidget *AParent) : QDateEdit(AParent), FLink([this] { DataChange(); })
{
  setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  // With CNoDate as minimum, specialValueText " " shows for that date, which is how an empty date
  // looks.
  setMinimumDate(CNoDate);
  setSpecialValueText(QStringLiteral(" "));
  setCalendarPopup(true);
  calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
  calendarWidget()->setFirstDayOfWeek(Qt::Monday);
  // Set before the dateChanged connection, so the initial blank writes nothing.
  QDateEdit::setDate(CNoDate);
  connect(this, &QDateEdit::dateChanged, this, [this] {
    // FUpdating stops the value DataChange is loading from being written back.
    if (FUpdating || !FLink.Field())
      return;
    const QDate d = Date();
    // An empty date writes Null; a real date is written as a date-time.
    if (!FLink.Write(d.isValid() ? QVariant(QDateToDateTime(d)) : QVariant()))
      DataChange();
  });
}

QDate TbcxDBDateEdit::Date() const
{
  const QDate d = date();
  // Maps the blank placeholder back to an invalid date for callers.
  return d == CNoDate ? QDate() : d;
}

void TbcxDBDateEdit::SetDate(const QDate &ADate)
{
  // Invalid dates and dates not after CNoDate become CNoDate and show blank.
  QDateEdit::setDate(ADate.isValid() && ADate > CNoDate ? ADate : CNoDate);
}

void TbcxDBDateEdit::DataChange()
{
  // Guards dateChanged so loading from the field does not write back.
  FUpdating = true;
  const TField *f = FLink.Field();
  SetDate(f && !f->IsNull() ? DateTimeToQDate(f->AsDateTime()) : QDate());
  FUpdating = false;
}

void TbcxDBDateEdit::keyPressEvent(QKeyEvent *AEvent)
{
  // The keypad modifier is ignored so keypad arrows and Page keys count as plain keys.
  const bool plain = (AEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  int days = 0, months = 0;
  if (plain && AEvent->key() == Qt::Key_PageUp)
    months = -1;
  else if (plain && AEvent->key() == Qt::Key_PageDown)
    months = 1;
  // Up goes back and Down forward, unlike a spin box.
  else if (plain && AEvent->key() == Qt::Key_Up)
    days = -1;
  else if (plain && AEvent->key() == Qt::Key_Down)
    days = 1;
  else if (AEvent->text() == QLatin1String("+"))
    days = 1;
  else if (AEvent->text() == QLatin1String("-"))
    days = -1;
  else {
    // Every other key, including arrows and Page keys with Shift, Ctrl or Alt, goes to QDateEdit.
    QDateEdit::keyPressEvent(AEvent);
    return;
  }
  // Accepted even without a date, so these keys never reach QDateEdit's own stepping.
  AEvent->accept();
  const QDate d = Date();
  if (!d.isValid())
    return;
  // addMonths keeps the day where it can and takes the month's last day
  // otherwise (31.01. -> 29.02.).
  SetDate(months ? d.addMonths(months) : d.addDays(days));
}

// ---------------------------------------------------------------------------
// TbcxInfoControl

namespace {
TbcxInfoControl::TJumpHandler &JumpHandlerRef()
{
  // One handler for all controls, created on first use; SetJumpHandler replaces it for every
  // instance.
  static TbcxInfoControl::TJumpHandler handler;
  return handler;
}
constexpr int CInfoButtonTag = 12133;
} // namespace

TbcxInfoControl::TbcxInfoControl(QWidget *AParent) : QFrame(AParent)
{
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(2, 0, 0, 0);
  l->setSpacing(0);
  FLabel = new QLabel(this);
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FLabel->setTextFormat(Qt::PlainText);
  l->addWidget(FLabel, 1);
  FButton = new QToolButton(this);
  FButton->setIcon(wdgIcon(wiInfoControlGoto));
  FButton->setAutoRaise(true);
  FButton->setProperty("Tag", CInfoButtonTag);
  FButton->setFocusPolicy(Qt::NoFocus);
  l->addWidget(FButton);
  // A button click and a left click on the control both call Jump and then emit Clicked.
  connect(FButton, &QToolButton::clicked, this, [this] {
    Jump();
    Q_EMIT Clicked();
  });
  resize(120, 21);
  // No auto-size: layouts keep the control's height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Run once so the button starts hidden while the jump IDs are 0.
  UpdateLook();
}

QString TbcxInfoControl::Caption() const { return FLabel->text(); }

void TbcxInfoControl::SetCaption(const QString &AText) { FLabel->setText(AText); }

void TbcxInfoControl::SetJumpFormID(int AValue)
{
  FJumpFormID = AValue;
  UpdateLook();
}

void TbcxInfoControl::SetJumpRecordID(int AValue)
{
  FJumpRecordID = AValue;
  UpdateLook();
}

void TbcxInfoControl::SetJumpHandler(TJumpHandler AHandler) { JumpHandlerRef() = std::move(AHandler); }

void TbcxInfoControl::Jump()
{
  // With no handler installed nothing is opened; the callers still emit Clicked.
  if (const TJumpHandler &h = JumpHandlerRef())
    h(FJumpFormID, FJumpRecordID, FJumpParam);
}

void TbcxInfoControl::UpdateLook()
{
  // A link shows a hand cursor, shadow-coloured text and the button, and turns blue while hot;
  // leaving link state also clears FHot.
  const bool link = IsLink();
  if (link)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  setMouseTracking(link);
  if (!link)
    FHot = false;
  QPalette p = FLabel->palette();
  const QColor text = !link ? palette().color(QPalette::WindowText)
                            : (FHot ? QColor(Qt::blue) : palette().color(QPalette::Shadow));
  p.setColor(QPalette::WindowText, text);
  FLabel->setPalette(p);
  FButton->setVisible(link);
}

void TbcxInfoControl::mouseReleaseEvent(QMouseEvent *AEvent)
{
  QFrame::mouseReleaseEvent(AEvent);
  // Only a release inside the control counts, so pressing and dragging away cancels; this runs
  // whether or not the control is a link.
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) {
    Jump();
    Q_EMIT Clicked();
  }
}

void TbcxInfoControl::enterEvent(QEnterEvent *AEvent)
{
  QFrame::enterEvent(AEvent);
  // Only links become hot, so plain captions never turn blue.
  if (IsLink()) {
    FHot = true;
    UpdateLook();
  }
}

void TbcxInfoControl::leaveEvent(QEvent *AEvent)
{
  QFrame::leaveEvent(AEvent);
  if (FHot) {
    FHot = false;
    UpdateLook();
  }
}

// ---------------------------------------------------------------------------
// TBCSpeedbutton

TBCSpeedbutton::TBCSpeedbutton(QWidget *AParent) : QWidget(AParent)
{
  setMouseTracking(true);
  resize(23, 22);
}

void TBCSpeedbutton::SetCaption(const QString &AValue)
{
  FCaption = AValue;
  update();
}

void TBCSpeedbutton::SetGlyph(const QPixmap &AValue)
{
  FBitmap = AValue;
  update();
}

void TBCSpeedbutton::SetLayout(TBCSpeedbuttonLayout AValue)
{
  FLayout = AValue;
  update();
}

void TBCSpeedbutton::SetStyle(TBCSpeedbuttonStyle AValue)
{
  FStyle = AValue;
  update();
}

void TBCSpeedbutton::SetTransparent(bool AValue)
{
  FTransparent = AValue;
  update();
}

void TBCSpeedbutton::SetHovered(bool AValue)
{
  FHovered = AValue;
  update();
}

void TBCSpeedbutton::SetState(bool AMouseDown, bool AMouseOver)
{
  // An unchanged state emits nothing and does not repaint, which matters because mouseMoveEvent
  // calls this on every move.
  if (AMouseDown == FIsMouseDown && AMouseOver == FIsMouseOver)
    return;
  FIsMouseDown = AMouseDown;
  FIsMouseOver = AMouseOver;
  Q_EMIT StateChange(FIsMouseDown, FIsMouseOver);
  update();
}

void TBCSpeedbutton::enterEvent(QEnterEvent *) { SetState(FIsMouseDown, true); }

void TBCSpeedbutton::leaveEvent(QEvent *) { SetState(FIsMouseDown, false); }

void TBCSpeedbutton::mousePressEvent(QMouseEvent *AEvent)
{
  // Other buttons are ignored, so FIsMouseDown only follows the left button.
  if (AEvent->button() == Qt::LeftButton)
    SetState(true, true);
}

void TBCSpeedbutton::mouseMoveEvent(QMouseEvent *) { SetState(FIsMouseDown, true); }

void TBCSpeedbutton::mouseReleaseEvent(QMouseEvent *AEvent)
{
  if (AEvent->button() != Qt::LeftButton)
    return;
  // The over flag is kept as it is; only the down flag clears.
  SetState(false, FIsMouseOver);
  Q_EMIT Click();
}

void TBCSpeedbutton::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setFont(font());
  // Only the flat and fat-when-over styles fill with the button colour, and only when not
  // transparent; normal and none paint no background.
  const bool filled = !FTransparent && (FStyle == sbsFlat || FStyle == sbsFatWhenMouseOver);
  if (filled)
    p.fillRect(rect(), palette().brush(QPalette::Button));
  // Flat shows a raised panel on hover and a sunken one while pressed; fat-when-over shows a
  // raised panel only while the mouse is away.
  if (FStyle == sbsFlat && (FIsMouseDown || FIsMouseOver))
    qDrawShadePanel(&p, rect(), palette(), FIsMouseDown, 1);
  else if (FStyle == sbsFatWhenMouseOver && !FIsMouseOver)
    qDrawShadePanel(&p, rect(), palette(), false, 1);
  Q_EMIT Format(&p, FIsMouseDown, FIsMouseOver);

  QPixmap glyph = FBitmap;
  if (FHovered && !glyph.isNull()) {
    // A hovered glyph 32 wide draws columns 16 to 31 while the mouse is over and 0 to 15
    // otherwise.
    const int half = glyph.width() / 2;
    glyph = glyph.copy(FIsMouseOver ? half : 0, 0, half, glyph.height());
  }
  if (!glyph.isNull()) {
    const QImage img = glyph.toImage();
    // The mask is taken after cutting the half, so the bottom-left pixel of the shown half sets
    // the transparent colour.
    glyph.setMask(glyph.createMaskFromColor(img.pixelColor(0, img.height() - 1), Qt::MaskInColor));
  }
  // Pressing shifts glyph and caption one pixel right and down.
  const int shift = FIsMouseDown ? 1 : 0;
  const QFontMetrics fm(font());
  const int gap = glyph.isNull() || FCaption.isEmpty() ? 0 : 4;
  const int glyphWidth = glyph.isNull() ? 0 : glyph.width();
  int x = 4;
  if (FLayout == sblBothCentered)
    x = (width() - glyphWidth - gap - fm.horizontalAdvance(FCaption)) / 2;
  if (!glyph.isNull())
    p.drawPixmap(x + shift, (height() - glyph.height()) / 2 + shift, glyph);
  if (FCaption.isEmpty())
    return;
  const int left = x + glyphWidth + gap;
  // The height of "Wg" covers ascent and descent, so every caption sits at the same height
  // whatever its letters.
  const int textHeight = fm.boundingRect(QStringLiteral("Wg")).height();
  const QRect r(left + shift, (height() - textHeight) / 2 + shift, width() - left, textHeight);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  // Only sblGlyphLeft centres the caption in the space right of the glyph; the other layouts
  // left-align it.
  p.drawText(r, (FLayout == sblGlyphLeft ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, FCaption);
}
