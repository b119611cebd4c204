/*
 * Turns each kind of user prompt into a complete TbfwQuestion and passes it to the one globally
 * installed TbfwMessageHandler, then maps the TbfwAnswer back to a modal result, an edited value
 * or a chosen index. The message and task dialogs share bfwBuildTaskQuestion. The input boxes
 * share InputQuestion. When an answer asks for help, the global help opener is called, through
 * bfwOpenHelp and bfwHelpCommand. TbfwRecordingMessageHandler installs itself on construction and
 * puts back the previous handler on destruction. It answers from a FIFO script, so the calling
 * code runs without a window.
 */
#include "framework/ubfwMessages.h"

#include <QCoreApplication>
#include <QDate>

namespace {

// Not owned. While it is null, Ask returns a default TbfwAnswer, whose Result is mrCancel.
TbfwMessageHandler *gHandler = nullptr;
TbfwHelpOpener gHelpOpener;
// Remembers who installed gHelpOpener, so that only that owner can remove it again.
const void *gHelpOwner = nullptr;

// Texts go through QT_TRANSLATE_NOOP so that lupdate finds them.
QString Tr(const char *AText) { return QCoreApplication::translate("bfwMessages", AText); }

TbfwAnswer Ask(const TbfwQuestion &AQuestion)
{
  if (!gHandler)
    return TbfwAnswer();
  return gHandler->Ask(AQuestion);
}

// The help button is not a closing answer. The caller turns a help answer into mrNone after the
// help has been opened.
void OpenHelpWhenAsked(const TbfwQuestion &AQuestion, const TbfwAnswer &AAnswer)
{
  if (AAnswer.HelpRequested)
    bfwOpenHelp(AQuestion.HelpContext);
}

// Used only by Describe. mtCustom, and any value outside the four named kinds, gives "custom".
const char *KindName(TMsgDlgType AKind)
{
  switch (AKind) {
  case mtWarning: return "warning";
  case mtError: return "error";
  case mtInformation: return "information";
  case mtConfirmation: return "confirmation";
  default: return "custom";
  }
}

} // namespace

// Produces, for example, "[error] Fehler |  | Disk full | buttons: OK=1".
QString TbfwQuestion::Describe() const
{
  QStringList captions;
  for (const TbfwQuestionButton &b : Buttons)
    captions << QStringLiteral("%1=%2").arg(b.Caption).arg(b.Result);
  QString s = QStringLiteral("[%1] %2 | %3 | %4 | buttons: %5")
                  .arg(QLatin1String(KindName(DlgType)), Title, Instruction, Content, captions.join(QLatin1Char(' ')));
  // A password preset is replaced by "***", so a log line never shows it.
  if (HasInput)
    s += QStringLiteral(" | input: ") + (IsSecret() ? QStringLiteral("***") : InputText);
  return s;
}

// Returns the first button carrying that result, or -1 when no button carries it.
int TbfwQuestion::ButtonIndexOfResult(int AResult) const
{
  for (int i = 0; i < Buttons.size(); ++i)
    if (Buttons.at(i).Result == AResult)
      return i;
  return -1;
}

// Returning the previous handler lets a temporary handler restore it afterwards.
TbfwMessageHandler *bfwSetMessageHandler(TbfwMessageHandler *AHandler)
{
  TbfwMessageHandler *old = gHandler;
  gHandler = AHandler;
  return old;
}

TbfwMessageHandler *bfwMessageHandler() { return gHandler; }

void bfwSetHelpOpener(TbfwHelpOpener AOpener, const void *AOwner)
{
  gHelpOpener = std::move(AOpener);
  // An empty opener clears the owner as well, so a later bfwRemoveHelpOpener has nothing to match.
  gHelpOwner = gHelpOpener ? AOwner : nullptr;
}

// A null owner never removes anything. This keeps an ownerless opener in place.
void bfwRemoveHelpOpener(const void *AOwner)
{
  if (AOwner && gHelpOwner == AOwner)
    bfwSetHelpOpener({});
}

bool bfwHelpCommand(int ACommand, int AData)
{
  // A copy: the handler may replace itself while it runs.
  const TbfwHelpOpener opener = gHelpOpener;
  return opener && opener(ACommand, AData);
}

void bfwOpenHelp(int AHelpContext)
{
  if (AHelpContext > 0)
    bfwHelpCommand(HELP_CONTEXT, AHelpContext);
  else
    bfwHelpCommand(HELP_CONTENTS, 0);
}

// Installs itself as soon as it is constructed. Questions asked from then on are recorded.
TbfwRecordingMessageHandler::TbfwRecordingMessageHandler() { FPrevious = bfwSetMessageHandler(this); }

TbfwRecordingMessageHandler::~TbfwRecordingMessageHandler()
{
  // Restores the previous handler only while this one is still installed. A handler installed
  // later is left alone.
  if (bfwMessageHandler() == this)
    bfwSetMessageHandler(FPrevious);
}

TbfwAnswer TbfwRecordingMessageHandler::Ask(const TbfwQuestion &AQuestion)
{
  Questions << AQuestion;
  // Scripted answers are used in the order they were added. Once the script runs out, every
  // question gets DefaultAnswer.
  TbfwAnswer a = Script.isEmpty() ? DefaultAnswer : Script.takeFirst();
  // Example: a yes/no input with InputItemIndex 1 and items "Ja", "Nein" answers "Nein" unless the
  // script gave a text.
  if (!a.HasText) {
    // An input left untouched keeps its preset.
    a.Text = AQuestion.InputItemIndex >= 0 && AQuestion.InputItemIndex < AQuestion.InputItems.size()
                 ? AQuestion.InputItems.at(AQuestion.InputItemIndex)
                 : AQuestion.InputText;
  }
  return a;
}

void TbfwRecordingMessageHandler::AddAnswer(int AResult, const QString &AText, bool AHasText)
{
  TbfwAnswer a;
  a.Result = AResult;
  a.Text = AText;
  a.HasText = AHasText;
  Script << a;
}

// mrNone with HelpRequested: ShowTaskDialog and ShowMessageDialog then open the question's help
// context and return mrNone.
void TbfwRecordingMessageHandler::AddHelpAnswer()
{
  TbfwAnswer a;
  a.Result = mrNone;
  a.HelpRequested = true;
  Script << a;
}

QString bfwMessageDialogTitle(TMsgDlgType AKind)
{
  switch (AKind) {
  case mtWarning: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Warnung"));
  case mtError: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Fehler"));
  case mtInformation: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Information"));
  case mtConfirmation: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Bestätigung"));
  default: return QString();
  }
}

// Differs from the message titles for information ("Informationen") and confirmation
// ("Bestätigen"). mtCustom gets no title.
QString bfwTaskDialogTitle(TMsgDlgType AKind)
{
  switch (AKind) {
  case mtWarning: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Warnung"));
  case mtError: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Fehler"));
  case mtInformation: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Informationen"));
  case mtConfirmation: return Tr(QT_TRANSLATE_NOOP("bfwMessages", "Bestätigen"));
  default: return QString();
  }
}

TbfwQuestion bfwBuildTaskQuestion(const QString &AMessage, const QString &ADetails, TMsgDlgType AKind,
                                  const QString &AInstruction, int ADefaultButton, int AHelpContext,
                                  TMsgDlgButtons AButtons, bool AMessageTitles)
{
  TbfwQuestion q;
  q.Kind = AMessageTitles ? qkMessage : qkTask;
  q.DlgType = AKind;
  // AMessageTitles decides only which title set is used. The buttons and the default are built the
  // same way either way.
  q.Title = AMessageTitles ? bfwMessageDialogTitle(AKind) : bfwTaskDialogTitle(AKind);
  q.Instruction = AInstruction;
  q.Content = AMessage;
  q.Details = ADetails;
  q.HelpContext = AHelpContext;

  struct TDef { TMsgDlgButtons Bit; const char *Caption; int Result; bool Help; };
  // Common buttons first, then the ones a task dialog only knows as custom
  // buttons; every button answers with its own result (Abort included).
  static const TDef defs[] = {
      {mbYes, QT_TRANSLATE_NOOP("bfwMessages", "&Ja"), mrYes, false},          {mbNo, QT_TRANSLATE_NOOP("bfwMessages", "&Nein"), mrNo, false},
      {mbOK, QT_TRANSLATE_NOOP("bfwMessages", "OK"), mrOk, false},             {mbCancel, QT_TRANSLATE_NOOP("bfwMessages", "Abbrechen"), mrCancel, false},
      {mbAbort, QT_TRANSLATE_NOOP("bfwMessages", "Schliessen"), mrAbort, false}, {mbRetry, QT_TRANSLATE_NOOP("bfwMessages", "&Wiederholen"), mrRetry, false},
      {mbIgnore, QT_TRANSLATE_NOOP("bfwMessages", "&Ignorieren"), mrIgnore, false}, {mbAll, QT_TRANSLATE_NOOP("bfwMessages", "&Alle"), mrAll, false},
      {mbNoToAll, QT_TRANSLATE_NOOP("bfwMessages", "&Alle Nein"), mrNoToAll, false}, {mbYesToAll, QT_TRANSLATE_NOOP("bfwMessages", "A&lle Ja"), mrYesToAll, false},
      {mbHelp, QT_TRANSLATE_NOOP("bfwMessages", "&Hilfe"), mrNone, true},
  };
  // Buttons follow the order of defs, not the order of the bits. Example: mbYesNoCancel gives Ja,
  // Nein, Abbrechen.
  for (const TDef &d : defs) {
    if (AButtons & d.Bit) {
      TbfwQuestionButton b;
      b.Caption = Tr(d.Caption);
      b.Result = d.Result;
      b.Help = d.Help;
      q.Buttons << b;
    }
  }
  // ADefaultButton is a TMsgDlgBtn index. Its bit is 1 << index. Example: mbnNo = 1 checks mbNo =
  // 2 and sets mrNo. Indexes from mbnAll upward, and buttons not in the set, leave DefaultResult
  // at -1.
  static const int defaultResults[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore};
  if (ADefaultButton >= 0 && ADefaultButton < int(std::size(defaultResults)) &&
      (AButtons & (1 << ADefaultButton)))
    q.DefaultResult = defaultResults[ADefaultButton];
  return q;
}

int ShowTaskDialog(const QString &AMessage, const QString &ADetails, TMsgDlgType AKind,
                   const QString &AInstruction, int ADefaultButton, int AHelpContext, TMsgDlgButtons AButtons)
{
  const TbfwQuestion q =
      bfwBuildTaskQuestion(AMessage, ADetails, AKind, AInstruction, ADefaultButton, AHelpContext, AButtons, false);
  const TbfwAnswer a = Ask(q);
  OpenHelpWhenAsked(q, a);
  // A help answer never counts as a choice, whatever its Result.
  return a.HelpRequested ? mrNone : a.Result;
}

int ShowMessageDialog(const QString &AMessage, TMsgDlgType AKind, TMsgDlgButtons AButtons, int AHelpContext,
                      int ADefaultButton)
{
  const TbfwQuestion q =
      bfwBuildTaskQuestion(AMessage, QString(), AKind, QString(), ADefaultButton, AHelpContext, AButtons, true);
  const TbfwAnswer a = Ask(q);
  OpenHelpWhenAsked(q, a);
  return a.HelpRequested ? mrNone : a.Result;
}

bool ShowDestructiveQuestion(const QString &AMessage)
{
  // mbnNo makes "Nein" the default button, so only an explicit Yes returns true.
  return ShowMessageDialog(AMessage, mtConfirmation, mbYesNo, 0, mbnNo) == mrYes;
}

namespace {

// An input box with its OK and Cancel buttons.
TbfwQuestion InputQuestion(TbfwQuestionKind AKind, const QString &ATitle, const QString &AContent,
                           const QString &AInstruction, TbfwInputKind AInputKind)
{
  TbfwQuestion q;
  q.Kind = AKind;
  q.Title = ATitle;
  q.Content = AContent;
  q.Instruction = AInstruction;
  q.HasInput = true;
  q.InputKind = AInputKind;
  q.Buttons << TbfwQuestionButton{Tr(QT_TRANSLATE_NOOP("bfwMessages", "OK")), mrOk} << TbfwQuestionButton{Tr(QT_TRANSLATE_NOOP("bfwMessages", "Abbrechen")), mrCancel};
  return q;
}

} // namespace

bool ShowInputDialog(const QString &ATitle, const QString &AContent, QVariant &AValue,
                     const QString &AInstruction, TbfwInputKind AKind)
{
  TbfwQuestion q = InputQuestion(qkInput, ATitle, AContent, AInstruction, AKind);
  // The yes/no preset is an item index: a true value selects "Ja" (0), anything else "Nein" (1).
  if (AKind == ikYesNo) {
    q.InputItems << Tr(QT_TRANSLATE_NOOP("bfwMessages", "Ja")) << Tr(QT_TRANSLATE_NOOP("bfwMessages", "Nein"));
    q.InputItemIndex = AValue.toBool() ? 0 : 1;
  } else if (AKind == ikDate && (AValue.typeId() == QMetaType::QDate || AValue.typeId() == QMetaType::QDateTime)) {
    q.InputText = AValue.toDate().toString(QStringLiteral("dd.MM.yyyy"));
  } else {
    q.InputText = AValue.isValid() ? AValue.toString() : QString();
  }

  const TbfwAnswer a = Ask(q);
  const QString text = a.Text;
  // AValue is always replaced, even on Cancel. Empty date or number input becomes an invalid
  // QVariant. Everything else, yes/no included, becomes the answer's text ("Ja"/"Nein").
  if ((AKind == ikDate || AKind == ikInteger || AKind == ikNumber) && text.trimmed().isEmpty())
    AValue = QVariant();
  else
    AValue = text;
  return a.Result == mrOk;
}

bool ShowInputListDialog(const QString &ATitle, const QString &AContent, const QStringList &AItems, int &AIndex,
                         const QString &AInstruction)
{
  TbfwQuestion q = InputQuestion(qkInput, ATitle, AContent, AInstruction, ikList);
  q.InputItems = AItems;
  // An index outside AItems presets no choice (-1).
  q.InputItemIndex = AIndex >= 0 && AIndex < AItems.size() ? AIndex : -1;
  const TbfwAnswer a = Ask(q);
  if (a.Result != mrOk)
    return false;
  // The index is found again from the text: the first equal item is used, and a text not in AItems
  // gives -1. On Cancel AIndex is left unchanged.
  AIndex = int(AItems.indexOf(a.Text));
  return true;
}

bool ShowInputQuery(const QString &ATitle, const QString &AInstruction, QString &AValue)
{
  TbfwQuestion q = InputQuestion(qkInputQuery, ATitle, QString(), AInstruction, ikText);
  q.InputText = AValue;
  const TbfwAnswer a = Ask(q);
  // AValue is overwritten even on Cancel. With no handler installed, the default answer has no
  // text, so AValue becomes empty.
  AValue = a.Text;
  return a.Result == mrOk;
}

bool ShowPasswordDialog(const QString &AContent, QString &APassword, const QString &AInstruction)
{
  QVariant v = APassword;
  // ikPassword makes the question secret, so Describe masks its preset.
  const bool ok = ShowInputDialog(Tr(QT_TRANSLATE_NOOP("bfwMessages", "Kennwort")), AContent, v, AInstruction, ikPassword);
  APassword = v.toString();
  return ok;
}

// Cancel is added first, so it stays the first button and gets mrCancel ahead of every command
// link.
TbfwCommandLinkDialog::TbfwCommandLinkDialog(const QString &ATitle, const QString &AContent)
{
  FQuestion.Kind = qkCommandLinks;
  FQuestion.DlgType = mtConfirmation;
  FQuestion.Title = ATitle;
  FQuestion.Content = AContent;
  TbfwQuestionButton cancel;
  cancel.Caption = Tr(QT_TRANSLATE_NOOP("bfwMessages", "Abbrechen"));
  cancel.Result = mrCancel;
  FQuestion.Buttons << cancel;
}

int TbfwCommandLinkDialog::AddButton(const QString &ACaption)
{
  TbfwQuestionButton b;
  b.Caption = ACaption;
  // Results count up from 100: the first link gets 100, the second 101, and so on.
  b.Result = FNextResult++;
  b.CommandLink = true;
  FQuestion.Buttons << b;
  return b.Result;
}

// A help answer is not handled here. Its Result is returned unchanged.
int TbfwCommandLinkDialog::Execute() { return Ask(FQuestion).Result; }

std::unique_ptr<TbfwCommandLinkDialog> CreateTaskDialog(const QString &ATitle, const QString &AContent)
{
  return std::make_unique<TbfwCommandLinkDialog>(ATitle, AContent);
}
