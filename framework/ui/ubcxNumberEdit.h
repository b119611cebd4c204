#pragma once
// Number boxes in the program's own format, whatever the system locale:
// they show numbers as FormatFloat does ("1'234.50") and read what the
// user types through TypedNumberText, so "38,50" and "38.50" are the same
// amount, "1.125" is one and an eighth and "1.2.3" is refused with the
// program's message.
//
//   auto *e = new TbcxNumberSpinBox(this);   // a QDoubleSpinBox
//   e->setDecimals(2);  e->setRange(0, 1e6); // places shown, not a rounding
//   e->SetEmptyForZero(true);                 // 0 shows (and reads) as ""
//   lineEdit->setValidator(new TbcxNumberValidator(lineEdit));
//   bcxShowInvalidValue();                    // the message of a refused text
#include <QDoubleSpinBox>
#include <QValidator>

// "Der eingegebene Wert ist ungültig. ..." (error, OK): what every number
// box says about a text it cannot read.
void bcxShowInvalidValue();

// Acceptable once a line edit's text is a typed number (or empty); any
// other text may be typed and is judged where the box's value is taken.
class TbcxNumberValidator : public QValidator
{
  Q_OBJECT
public:
  explicit TbcxNumberValidator(QObject *AParent = nullptr);
  State validate(QString &AInput, int &APos) const override;
};

class TbcxNumberSpinBox : public QDoubleSpinBox
{
  Q_OBJECT
public:
  explicit TbcxNumberSpinBox(QWidget *AParent = nullptr);

  // The places the box shows at least ("12.50"); a value with more shows
  // them all ("12.345") and keeps them: the box never rounds what it is
  // given, so a value shown and left alone comes back unchanged. These
  // hide QDoubleSpinBox's own, which would round every value: set them
  // through this class.
  void setDecimals(int APlaces);
  int decimals() const { return FPlaces; }

  // A box that has no value yet shows nothing rather than a zero.
  bool EmptyForZero() const { return FEmptyForZero; }
  void SetEmptyForZero(bool AValue);
  // The text typed is a number (or empty where that stands for zero); a
  // box left with another text says so and takes back the value it had
  // before the typing.
  bool HasNumber() const;

  QString textFromValue(double AValue) const override;
  double valueFromText(const QString &AText) const override;
  QValidator::State validate(QString &AInput, int &APos) const override;
  void fixup(QString &AInput) const override;
  void stepBy(int ASteps) override;

protected:
  void focusOutEvent(QFocusEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;

private:
  // The typed part without prefix and suffix.
  QString Bare(const QString &AText) const;
  // Says that the text is no number and shows the value again; false then.
  bool Judge();
  int FPlaces = 2;
  bool FEmptyForZero = false;
  bool FJudging = false;
  double FBefore = 0; // the value before the typing
};
