#include "framework/ui/ubcxNumberEdit.h"

#include "framework/ubfwMessages.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cfloat>

namespace {

// QDoubleSpinBox rounds every value to its decimals; this many keep a
// double as it is.
constexpr int kExactDecimals = DBL_MAX_10_EXP + DBL_DIG;

// The number of a typed text; a count takes none with places.
bool ReadTyped(const QString &AText, bool AWhole, double &AValue)
{
  QString Plain;
  return TypedNumberText(AText, Plain) && !(AWhole && Plain.contains(QLatin1Char('.'))) &&
         TryStrToFloat(Plain, AValue);
}

// The places after the point of AValue's shortest text.
int PlacesOf(double AValue)
{
  const QString Text = FloatToEditText(AValue);
  const qsizetype Dot = Text.indexOf(QLatin1Char('.'));
  return Dot < 0 ? 0 : int(Text.size() - Dot - 1);
}

} // namespace

void bcxShowInvalidValue()
{
  ShowMessageDialog(QCoreApplication::translate("TbcxNumberEdit",
                                                "Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen "
                                                "Wert an."),
                    mtError, mbOK);
}

TbcxNumberValidator::TbcxNumberValidator(QObject *AParent) : QValidator(AParent) {}

void TbcxNumberValidator::SetRange(double AMin, double AMax)
{
  FMin = AMin;
  FMax = AMax;
}

bool TbcxNumberValidator::Read(const QString &AText, double &AValue) const
{
  double Value;
  if (!ReadTyped(AText.trimmed(), FWhole, Value) || Value < FMin || Value > FMax)
    return false;
  AValue = Value;
  return true;
}

QValidator::State TbcxNumberValidator::validate(QString &AInput, int &APos) const
{
  Q_UNUSED(APos);
  // Any text may be typed; one that is no number is refused, with the
  // program's message, when the box is left.
  double Value;
  if (AInput.trimmed().isEmpty() || Read(AInput, Value))
    return Acceptable;
  return Intermediate;
}

void TbcxNumberValidator::JudgeOnLeaving(QLineEdit *AEdit)
{
  FEdit = AEdit;
  FBefore = AEdit->text();
  // An editable combo box takes the focus and the keys for its edit.
  QWidget *Box = AEdit->focusProxy() ? AEdit->focusProxy() : AEdit;
  Box->installEventFilter(this);
}

bool TbcxNumberValidator::Judge()
{
  double Value;
  if (FJudging || !FEdit || FEdit->text().trimmed().isEmpty() || Read(FEdit->text(), Value))
    return true;
  FJudging = true;
  bcxShowInvalidValue();
  FEdit->setText(FBefore);
  FJudging = false;
  return false;
}

bool TbcxNumberValidator::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (FEdit) {
    switch (AEvent->type()) {
    case QEvent::FocusIn:
      if (!FJudging)
        FBefore = FEdit->text();
      break;
    case QEvent::FocusOut:
      // A drop-down opening leaves nothing.
      if (static_cast<QFocusEvent *>(AEvent)->reason() != Qt::PopupFocusReason && Judge())
        FBefore = FEdit->text();
      break;
    case QEvent::KeyPress: {
      const int Key = static_cast<QKeyEvent *>(AEvent)->key();
      if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !Judge())
        return true;
      break;
    }
    default: break;
    }
  }
  return QValidator::eventFilter(AWatched, AEvent);
}

TbcxNumberSpinBox::TbcxNumberSpinBox(QWidget *AParent) : QDoubleSpinBox(AParent)
{
  // Steps and limits are read without the system's separators; the texts
  // are the program's own (textFromValue, valueFromText).
  setLocale(QLocale::c());
  setGroupSeparatorShown(false);
  QDoubleSpinBox::setDecimals(kExactDecimals);
  // A text refused at the end gives back the value the box had before the
  // typing (each number on the way was taken).
  connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
    if (!lineEdit()->isModified())
      FBefore = value();
  });
}

void TbcxNumberSpinBox::SetEmptyForZero(bool AValue)
{
  if (FEmptyForZero == AValue)
    return;
  FEmptyForZero = AValue;
  lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
}

void TbcxNumberSpinBox::setDecimals(int APlaces)
{
  FPlaces = qMax(0, APlaces);
  lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
}

QString TbcxNumberSpinBox::textFromValue(double AValue) const
{
  if (FEmptyForZero && AValue == 0)
    return QString();
  return FormatFloatForEdit(FPlaces > 0 ? QStringLiteral("#,0.") + QString(FPlaces, QLatin1Char('0'))
                                        : QStringLiteral("#,0"),
                            AValue);
}

void TbcxNumberSpinBox::stepBy(int ASteps)
{
  // A step keeps the places of the value and the step: 12.345 and one more
  // is 13.345, not the binary sum's 13.344999999999999.
  const int Places = std::max({FPlaces, PlacesOf(value()), PlacesOf(singleStep())});
  QDoubleSpinBox::stepBy(ASteps);
  const double Stepped = QString::number(value(), 'f', Places).toDouble();
  if (Stepped != value())
    setValue(Stepped);
}

QString TbcxNumberSpinBox::Bare(const QString &AText) const
{
  QString Text = AText;
  if (!prefix().isEmpty() && Text.startsWith(prefix()))
    Text.remove(0, prefix().size());
  if (!suffix().isEmpty() && Text.endsWith(suffix()))
    Text.chop(suffix().size());
  return Text.trimmed();
}

bool TbcxNumberSpinBox::ReadBare(const QString &AText, double &AValue) const
{
  return ReadTyped(AText, FWhole, AValue);
}

double TbcxNumberSpinBox::valueFromText(const QString &AText) const
{
  double Value = 0;
  const QString Text = Bare(AText);
  if (Text.isEmpty())
    return 0.0;
  return ReadBare(Text, Value) ? Value : value();
}

QValidator::State TbcxNumberSpinBox::validate(QString &AInput, int &APos) const
{
  Q_UNUSED(APos);
  const QString Text = Bare(AInput);
  if (Text.isEmpty())
    return FEmptyForZero ? QValidator::Acceptable : QValidator::Intermediate;
  double Value;
  if (ReadBare(Text, Value))
    return Value >= minimum() && Value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
  return QValidator::Intermediate;
}

void TbcxNumberSpinBox::fixup(QString &AInput) const
{
  // What cannot be read goes back to the value shown.
  double Value;
  if (!ReadBare(Bare(AInput), Value))
    AInput = prefix() + textFromValue(value()) + suffix();
}

bool TbcxNumberSpinBox::HasNumber() const
{
  const QString Text = Bare(text());
  double Value;
  if (Text.isEmpty())
    return FEmptyForZero && minimum() <= 0 && maximum() >= 0;
  return ReadBare(Text, Value) && Value >= minimum() && Value <= maximum();
}

bool TbcxNumberSpinBox::Judge()
{
  if (HasNumber() || FJudging)
    return true;
  FJudging = true;
  bcxShowInvalidValue();
  setValue(FBefore);
  lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
  FJudging = false;
  return false;
}

void TbcxNumberSpinBox::focusInEvent(QFocusEvent *AEvent)
{
  // A value set with the box's signals blocked counts too.
  if (!FJudging)
    FBefore = value();
  QDoubleSpinBox::focusInEvent(AEvent);
}

void TbcxNumberSpinBox::focusOutEvent(QFocusEvent *AEvent)
{
  Judge();
  QDoubleSpinBox::focusOutEvent(AEvent);
  FBefore = value();
}

void TbcxNumberSpinBox::keyPressEvent(QKeyEvent *AEvent)
{
  if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && !Judge()) {
    AEvent->accept();
    return;
  }
  QDoubleSpinBox::keyPressEvent(AEvent);
}
