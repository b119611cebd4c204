#pragma once
// TTaskDialog: a message window with a large instruction line, content text,
// an expandable "Details" area, an icon, push buttons and command-link
// buttons, and optionally one input. Every button closes the dialog with its
// own result; Escape and the close box give 2 (Cancel) even without a Cancel
// button, never Qt's 0. Return presses the default button: the one named by
// SetDefaultResult, else the first command link, else the first push button
// (a help button never); a button the user moved the focus to takes Return
// itself.
#include <QDialog>
#include <QList>
#include <QStringList>

#include "platform/widgets/wdgIcons.h"

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

enum TTaskDialogInput { tdiNone, tdiLine, tdiMemo, tdiDate, tdiList, tdiPassword };

class TTaskDialog : public QDialog
{
  Q_OBJECT
public:
  static constexpr int CancelResult = 2;

  explicit TTaskDialog(QWidget *AParent = nullptr);

  void SetTitle(const QString &ATitle) { setWindowTitle(ATitle); }
  void SetInstruction(const QString &AText);
  void SetContent(const QString &AText);
  void SetDetails(const QString &AText, const QString &ACaption);
  void SetIcon(TWdgIcon AIcon);

  // AHelp marks the button that asks for the help context.
  QAbstractButton *AddButton(const QString &ACaption, int AResult, bool ACommandLink = false, bool AHelp = false);
  // AResult's button becomes the default; -1: the first button.
  void SetDefaultResult(int AResult);
  QAbstractButton *DefaultButton() const;

  void SetInput(TTaskDialogInput AKind, const QString &AText, const QStringList &AItems = {}, int AItemIndex = -1);
  QString InputText() const;

  // Shows the dialog modally; the pressed button's result, or 2.
  int Execute();
  int Result() const { return FResult; }
  bool HelpRequested() const { return FHelpRequested; }

  QList<QAbstractButton *> Buttons() const { return FButtons; }
  QAbstractButton *ButtonByResult(int AResult) const;
  QLabel *InstructionLabel() const { return FInstruction; }
  QLabel *ContentLabel() const { return FContent; }
  QToolButton *DetailsButton() const { return FDetailsButton; }
  QPlainTextEdit *DetailsText() const { return FDetails; }
  QWidget *InputWidget() const { return FInputWidget; }

  void done(int AResult) override;
  void reject() override;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  void Finish(int AResult, bool AHelp);
  void ApplyDefaultButton();

  QLabel *FIcon;
  QLabel *FInstruction;
  QLabel *FContent;
  QToolButton *FDetailsButton;
  QPlainTextEdit *FDetails;
  QBoxLayout *FInputBox;
  QBoxLayout *FLinkBox;
  QBoxLayout *FButtonBox;
  QWidget *FInputWidget = nullptr;
  TTaskDialogInput FInputKind = tdiNone;
  QList<QAbstractButton *> FButtons;
  int FDefaultResult = -1;
  int FResult = CancelResult;
  bool FHelpRequested = false;
};
