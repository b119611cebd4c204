/*
 * Maps a TbfwQuestion onto a TTaskDialog, runs it modally and turns the dialog's state into a
 * TbfwAnswer. CreateDialog sets the title, texts, icon, buttons, optional input, default button
 * and F1 help. Ask holds the dialog in a QPointer to tell whether it was destroyed during Execute
 * before reading its state and deleting it.
 */
#include "framework/ui/ubfwTaskDialogHandler.h"

#include "framework/ui/ubfwForms.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

namespace {

TWdgIcon IconOf(const TbfwQuestion &AQuestion)
{
  // Command-link questions always get the question icon and input questions none, before the
  // message type is looked at.
  if (AQuestion.Kind == qkCommandLinks)
    return wiQuestion;
  if (AQuestion.HasInput)
    return wiNone;
  switch (AQuestion.DlgType) {
  case mtWarning: return wiWarning;
  case mtError: return wiError;
  case mtInformation: return wiInformation;
  case mtConfirmation: return wiQuestion;
  default: return wiNone;
  }
}

TTaskDialogInput InputOf(TbfwInputKind AKind)
{
  switch (AKind) {
  case ikMemo: return tdiMemo;
  case ikDate: return tdiDate;
  // A yes/no input is offered as a list, the same as ikList.
  case ikYesNo:
  case ikList: return tdiList;
  case ikPassword: return tdiPassword;
  default: return tdiLine;
  }
}

} // namespace

QWidget *TbfwTaskDialogHandler::OwnerWindow() { return QApplication::activeWindow(); }

TTaskDialog *TbfwTaskDialogHandler::CreateDialog(const TbfwQuestion &AQuestion, QWidget *AOwner)
{
  auto *d = new TTaskDialog(AOwner);
  d->SetTitle(AQuestion.Title.isEmpty() ? QCoreApplication::applicationName() : AQuestion.Title);
  d->SetInstruction(AQuestion.Instruction);
  d->SetContent(AQuestion.Content);
  d->SetDetails(AQuestion.Details, QCoreApplication::translate("bfwMessages", "Details"));
  d->SetIcon(IconOf(AQuestion));
  for (const TbfwQuestionButton &b : AQuestion.Buttons)
    d->AddButton(b.Caption, b.Result, b.CommandLink, b.Help);
  if (AQuestion.HasInput)
    d->SetInput(InputOf(AQuestion.InputKind), AQuestion.InputText, AQuestion.InputItems, AQuestion.InputItemIndex);
  // A negative DefaultResult leaves the dialog's own default button in place.
  if (AQuestion.DefaultResult >= 0)
    d->SetDefaultResult(AQuestion.DefaultResult);
  // A message with a help context answers F1 as its "Hilfe" button would,
  // without closing.
  if (AQuestion.HelpContext > 0)
    bfwAddHelpKey(d, AQuestion.HelpContext);
  return d;
}

TbfwAnswer TbfwTaskDialogHandler::Ask(const TbfwQuestion &AQuestion)
{
  QPointer<TTaskDialog> d = CreateDialog(AQuestion, OwnerWindow());
  TbfwAnswer a;
  a.Result = d->Execute();
  if (!d)
    return a; // the owner went away while the dialog was open
  a.HelpRequested = d->HelpRequested();
  if (AQuestion.HasInput) {
    a.HasText = true;
    a.Text = d->InputText();
  }
  delete d;
  return a;
}

void bfwInstallTaskDialogHandler()
{
  // Function-local static, created once and kept until exit; calling again only registers the same
  // handler again.
  static TbfwTaskDialogHandler handler;
  bfwSetMessageHandler(&handler);
}
