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
//
// A box of its own (no field binding judges it) judges itself when it is
// left:
//   auto *v = new TbcxNumberValidator(eAnzahl);
//   v->SetWholeNumbers(true);  v->SetRange(0, 9999);
//   eAnzahl->setValidator(v);  v->JudgeOnLeaving(eAnzahl);
//   double n;  if (v->Read(eAnzahl->text(), n)) ...
// No box drops a keystroke: a half-typed "12," or "1'" must stay typeable.
#include <QDoubleSpinBox>
#include <QValidator>

#include <limits>

class QLineEdit;

// "Der eingegebene Wert ist ungültig. ..." (error, OK): what every number
// box says about a text it cannot read.
void bcxShowInvalidValue();

// Acceptable once a line edit's text is a typed number the box takes (or
// empty); any other text may be typed and is judged where the box's value
// is taken: by the field binding of a bound box, by the validator itself
// for a box set to JudgeOnLeaving.
class TbcxNumberValidator : public QValidator
{
  Q_OBJECT
public:
  explicit TbcxNumberValidator(QObject *AParent = nullptr);
  State validate(QString &AInput, int &APos) const override;

  // A count takes no places: "12,5" is refused, not read as 125.
  bool WholeNumbers() const { return FWhole; }
  void SetWholeNumbers(bool AValue) { FWhole = AValue; }
  // The values the box takes; a number outside is refused.
  void SetRange(double AMin, double AMax);
  double Minimum() const { return FMin; }
  double Maximum() const { return FMax; }
  // The number a typed AText stands for; false for an empty text and for
  // one the box does not take.
  bool Read(const QString &AText, double &AValue) const;

  // For a box no field binding judges (a plain edit, an editable combo
  // box's edit): when AEdit is left or Return is pressed in it, a text that
  // is neither empty nor read by Read is refused with the program's
  // message, and the box shows again what it held when it took the focus.
  void JudgeOnLeaving(QLineEdit *AEdit);

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  // False after saying that the text is refused.
  bool Judge();
  bool FWhole = false;
  double FMin = -std::numeric_limits<double>::infinity();
  double FMax = std::numeric_limits<double>::infinity();
  QLineEdit *FEdit = nullptr;
  QString FBefore;
  bool FJudging = false;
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

  // A count: a typed text with places is refused when the box is left.
  bool WholeNumbers() const { return FWhole; }
  void SetWholeNumbers(bool AValue) { FWhole = AValue; }

  // A box that has no value yet shows nothing rather than a zero.
  bool EmptyForZero() const { return FEmptyForZero; }
  void SetEmptyForZero(bool AValue);
  // The text typed is a number the box takes (or empty where that stands
  // for zero); a box left with another text, or with a number outside its
  // range, says so and takes back the value it had before the typing.
  bool HasNumber() const;

  QString textFromValue(double AValue) const override;
  double valueFromText(const QString &AText) const override;
  QValidator::State validate(QString &AInput, int &APos) const override;
  void fixup(QString &AInput) const override;
  void stepBy(int ASteps) override;

protected:
  void focusInEvent(QFocusEvent *AEvent) override;
  void focusOutEvent(QFocusEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;

private:
  // The typed part without prefix and suffix.
  QString Bare(const QString &AText) const;
  // The number of a typed text (prefix and suffix taken off); false when
  // it is none or has places in a count.
  bool ReadBare(const QString &AText, double &AValue) const;
  // Says that the text is refused and shows the value again; false then.
  bool Judge();
  int FPlaces = 2;
  bool FWhole = false;
  bool FEmptyForZero = false;
  bool FJudging = false;
  double FBefore = 0; // the value before the typing
};
