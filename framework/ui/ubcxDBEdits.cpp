#include "framework/ui/ubcxDBEdits.h"

#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

TbcxDBEditBinding::TbcxDBEditBinding(QLineEdit *AEdit, TDataSet *ADataSet, const QString &AFieldName,
                                     TbcxDBValueKind AKind)
    : QObject(AEdit), FEdit(AEdit), FKind(AKind), FLink([this] { Show(); })
{
  connect(AEdit, &QLineEdit::textEdited, this, [this](const QString &AText) {
    // Each number read on the way is written ("1,23" on the way to
    // "1,234"); a text refused at the end gives the field back what it held
    // before this run of typing. A text typed over from its first character
    // starts a new run.
    if (!FTyping || !AText.startsWith(FTypedText.left(1)) || FTypedText.isEmpty()) {
      if (!FTyping) {
        const TDataSet *D = FLink.DataSet();
        FBrowseBefore = D && D->State() == dsBrowse;
        FLink.ResetOthersChanged();
      }
      FTyping = true;
      FBefore = FLink.Field() ? FLink.Field()->Value() : QVariant();
    }
    FTypedText = AText;
    FFormatted = false;
    // A half-typed number ("-", "1'") waits for more; Commit judges it.
    FPending = !IsNumberText();
    if (FPending)
      return;
    QString Error;
    if (FLink.WriteInput(EditorValue(), Error)) {
      FRefused.clear();
      return;
    }
    // The text stays to be mended; the field keeps what it held before, so
    // a save meanwhile stores nothing the user did not mean.
    FRefused = Error.isEmpty() ? tr("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an.")
                               : Error;
    FPending = true;
    if (const TField *F = FLink.Field(); F && F->Value() != FBefore)
      FLink.Write(FBefore);
  });
  AEdit->installEventFilter(this);
  FLink.SetDataBinding(ADataSet, AFieldName);
}

TbcxDBEditBinding::TbcxDBEditBinding(QCheckBox *ABox, TDataSet *ADataSet, const QString &AFieldName)
    : QObject(ABox), FBox(ABox), FLink([this] { Show(); })
{
  // clicked comes from the user (mouse or space), not from Show.
  connect(ABox, &QCheckBox::clicked, this, [this] { Write(EditorValue()); });
  FLink.SetDataBinding(ADataSet, AFieldName);
}

TbcxDBEditBinding::TbcxDBEditBinding(QPlainTextEdit *AMemo, TDataSet *ADataSet, const QString &AFieldName)
    : QObject(AMemo), FMemo(AMemo), FLink([this] { Show(); })
{
  connect(AMemo, &QPlainTextEdit::textChanged, this, [this] { Write(EditorValue()); });
  FLink.SetDataBinding(ADataSet, AFieldName);
}

QVariant TbcxDBEditBinding::EditorValue() const
{
  if (FBox)
    return FBox->isChecked() ? 1 : 0;
  // An emptied field is Null, as the database keeps it.
  if (FMemo)
    return FMemo->toPlainText().isEmpty() ? QVariant() : QVariant(FMemo->toPlainText());
  if (FEdit->text().isEmpty())
    return QVariant();
  const QString Text = FEdit->text().trimmed();
  switch (FKind) {
  case bvInteger: {
    int Value;
    return ReadInteger(Text, Value) ? QVariant(Value) : QVariant(Text);
  }
  case bvFloat: {
    double Value;
    return TypedTextToFloat(Text, Value) ? QVariant(Value) : QVariant(Text);
  }
  case bvText: break;
  }
  return FEdit->text();
}

void TbcxDBEditBinding::Show()
{
  const TField *F = FLink.Field();
  if (!FEdit || !FEdit->hasFocus())
    FTyping = false;
  FShowing = true;
  if (FBox)
    FBox->setChecked(F && !F->IsNull() && F->AsInteger() != 0);
  else if (FMemo) {
    const QString Text = F ? F->AsString() : QString();
    if (FMemo->toPlainText() != Text)
      FMemo->setPlainText(Text);
  } else if (!FPending) {
    FFormatted = !FDisplayFormat.isEmpty() && F && !F->IsNull() && !FEdit->hasFocus();
    const bool EditForm = !FFormatted && !FEditFormat.isEmpty() && F && !F->IsNull();
    const QString Text = FFormatted  ? F->FormatValue(FDisplayFormat, F->Value())
                         : EditForm ? FormatFloatForEdit(FEditFormat, F->AsFloat())
                         : F        ? F->Text()
                                    : QString();
    FEditShown = EditForm ? Text : QString();
    FShownText = Text;
    FTyping = false;
    if (FEdit->text() != Text)
      FEdit->setText(Text);
  }
  FShowing = false;
}

bool TbcxDBEditBinding::Write(const QVariant &AValue)
{
  if (FShowing)
    return true;
  if (!FLink.Write(AValue)) {
    Show();
    return false;
  }
  return true;
}

bool TbcxDBEditBinding::WriteUserValue(const QVariant &AValue)
{
  if (FShowing)
    return true;
  QString Error;
  if (FLink.WriteInput(AValue, Error))
    return true;
  if (!Error.isEmpty())
    ShowMessageDialog(Error, mtWarning, mbOK);
  Show();
  return false;
}

void TbcxDBEditBinding::SetDisplayFormat(const QString &AFormat)
{
  FDisplayFormat = AFormat;
  if (FEdit)
    Show();
}

void TbcxDBEditBinding::SetEditFormat(const QString &AFormat)
{
  FEditFormat = AFormat;
  if (FEdit)
    Show();
}

bool TbcxDBEditBinding::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  // Typing happens in the plain form, reading in the display form.
  if (AWatched == FEdit && AEvent->type() == QEvent::FocusOut && FDisplayFormat.isEmpty() &&
      (!IsNumberText() || !FRefused.isEmpty()))
    Commit();
  if (AWatched == FEdit && (AEvent->type() == QEvent::FocusIn || AEvent->type() == QEvent::FocusOut) &&
      !FDisplayFormat.isEmpty()) {
    if (AEvent->type() == QEvent::FocusOut)
      Commit();
    QMetaObject::invokeMethod(this, [this] { Show(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(AWatched, AEvent);
}

bool TbcxDBEditBinding::Commit()
{
  const TField *F = FLink.Field();
  const bool Typed = FTyping;
  FTyping = false;
  if (!FRefused.isEmpty()) {
    const QString Message = FRefused;
    FRefused.clear();
    FPending = false;
    ShowMessageDialog(Message, mtWarning, mbOK);
    TakeBack(Typed);
    Show();
    return false;
  }
  // Neither the display form nor an untouched edit form is a value.
  if (!F || FFormatted || (FEdit && !FEditShown.isEmpty() && FEdit->text() == FEditShown))
    return true;
  // An unchecked box and a Null flag say the same; the row stays untouched.
  if (FBox)
    return FBox->isChecked() == (F->AsInteger() != 0) ? true : Write(EditorValue());
  // The field's own text, as shown, is no typing to judge.
  if (FEdit && FKind != bvText && !FPending && FEdit->text() == FShownText)
    return true;
  if (!IsNumberText()) {
    FPending = false;
    bcxShowInvalidValue();
    if (Typed)
      Write(FBefore);
    TakeBack(Typed);
    Show();
    return false;
  }
  const QVariant Value = EditorValue();
  const QVariant Current = F->Value();
  if (Value.isValid() == Current.isValid() && (!Value.isValid() || Value.toString() == Current.toString()))
    return true;
  return WriteUserValue(Value);
}

void TbcxDBEditBinding::TakeBack(bool ATyped)
{
  // The numbers read on the way put the row into edit; refused, the typing
  // leaves it as unchanged as it found it.
  TDataSet *D = FLink.DataSet();
  const bool Cancel = ATyped && FBrowseBefore && !FLink.OthersChanged() && D && D->State() == dsEdit;
  FBrowseBefore = false;
  if (!Cancel)
    return;
  try {
    D->Cancel();
  } catch (const std::exception &) {
    // The row stays in edit with the value it had; nothing is lost.
  }
}

bool TbcxDBEditBinding::ReadInteger(const QString &AText, int &AValue)
{
  // Typed as every number box reads it, without decimals.
  QString Plain;
  return TypedNumberText(AText, Plain) && !Plain.contains(QLatin1Char('.')) && TryStrToInt(Plain, AValue);
}

bool TbcxDBEditBinding::IsNumberText() const
{
  if (!FEdit || FKind == bvText)
    return true;
  const QString Text = FEdit->text().trimmed();
  if (Text.isEmpty())
    return true;
  if (FKind == bvInteger) {
    int Value;
    return ReadInteger(Text, Value);
  }
  double Value;
  return TypedTextToFloat(Text, Value);
}
