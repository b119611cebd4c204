#pragma once
// Message boxes, questions and one-value input boxes. The functions build a
// complete question (title, icon kind, buttons with their results, input)
// and hand it to the installed message handler: the UI installs one that
// shows the task dialog, tests install TbfwRecordingMessageHandler, so every
// bit of logic that asks the user runs without a window.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// Message kinds.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Button indexes (used for the default button) and their bits in a button set.
enum TMsgDlgBtn {
  mbnYes = 0, mbnNo, mbnOK, mbnCancel, mbnAbort, mbnRetry, mbnIgnore, mbnAll, mbnNoToAll, mbnYesToAll, mbnHelp
};
using TMsgDlgButtons = int;
constexpr TMsgDlgButtons mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32,
                         mbIgnore = 64, mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
              mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

// Input kinds of ShowInputDialog; ikList is the drop-down of
// ShowInputListDialog.
enum TbfwInputKind {
  ikText = 0,
  ikMemo = 1,
  ikDate = 2,
  ikYesNo = 3,
  ikInteger = 4,
  ikNumber = 5,
  ikPassword = 6,
  ikList = 7
};

// Which function asked; the handler shows all of them with one dialog.
enum TbfwQuestionKind { qkMessage, qkTask, qkCommandLinks, qkInput, qkInputQuery };

struct TbfwQuestionButton
{
  QString Caption;
  int Result = mrNone;
  bool CommandLink = false;
  bool Help = false; // pressing it asks for the help context
};

struct TbfwQuestion
{
  TbfwQuestionKind Kind = qkMessage;
  TMsgDlgType DlgType = mtCustom;
  QString Title;
  QString Instruction;
  QString Content;
  QString Details;
  QList<TbfwQuestionButton> Buttons; // in the order they are shown
  int DefaultResult = -1;            // result of the default button; -1: the first button
  int HelpContext = 0;
  // Input questions.
  bool HasInput = false;
  TbfwInputKind InputKind = ikText;
  QString InputText;       // preset text
  QStringList InputItems;  // choices of the yes/no and list inputs
  int InputItemIndex = -1; // preset choice

  // Passwords must never appear in a log, a message or the debug channel.
  bool IsSecret() const { return HasInput && InputKind == ikPassword; }
  // One line for logs and test failures; a secret preset is masked.
  QString Describe() const;
  int ButtonIndexOfResult(int AResult) const;
};

struct TbfwAnswer
{
  int Result = mrCancel; // Escape and the close box give Cancel
  bool HelpRequested = false;
  bool HasText = false;
  QString Text; // input text, or the chosen item's text
};

class TbfwMessageHandler
{
public:
  virtual ~TbfwMessageHandler() = default;
  virtual TbfwAnswer Ask(const TbfwQuestion &AQuestion) = 0;
};

// Installs AHandler (not owned) and returns the one installed before. With no
// handler every question is answered with Cancel.
TbfwMessageHandler *bfwSetMessageHandler(TbfwMessageHandler *AHandler);
TbfwMessageHandler *bfwMessageHandler();

// Help requests: a context (its number as data), the contents, a command.
constexpr int HELP_CONTEXT = 1, HELP_CONTENTS = 3, HELP_COMMAND = 258;

// The application's help handler: gets every help request and says whether
// it handled it. The help object installs itself (AOwner names it, so it can
// take itself out again); empty: no help.
using TbfwHelpOpener = std::function<bool(int ACommand, int AData)>;
void bfwSetHelpOpener(TbfwHelpOpener AOpener, const void *AOwner = nullptr);
// Takes the handler out when AOwner installed it.
void bfwRemoveHelpOpener(const void *AOwner);
// Sends a request to the handler; false when there is none or it declined.
bool bfwHelpCommand(int ACommand, int AData);
// F1, help buttons: a context above 0 opens that context, else the contents.
void bfwOpenHelp(int AHelpContext);

// Records every question and answers them from a script; the default answer
// (used when the script is empty) is Cancel. Installs itself while it lives.
class TbfwRecordingMessageHandler : public TbfwMessageHandler
{
public:
  TbfwRecordingMessageHandler();
  ~TbfwRecordingMessageHandler() override;

  TbfwAnswer Ask(const TbfwQuestion &AQuestion) override;

  void AddAnswer(int AResult) { AddAnswer(AResult, QString(), false); }
  void AddAnswer(int AResult, const QString &AText, bool AHasText = true);
  void AddHelpAnswer();

  QList<TbfwQuestion> Questions;
  QList<TbfwAnswer> Script;
  TbfwAnswer DefaultAnswer;

private:
  TbfwMessageHandler *FPrevious = nullptr;
};

// Titles, as the two functions have always shown them.
QString bfwMessageDialogTitle(TMsgDlgType AKind);
QString bfwTaskDialogTitle(TMsgDlgType AKind);

// Builds the question of ShowTaskDialog / ShowMessageDialog (for the handler
// and for tests of the mapping).
TbfwQuestion bfwBuildTaskQuestion(const QString &AMessage, const QString &ADetails, TMsgDlgType AKind,
                                  const QString &AInstruction, int ADefaultButton, int AHelpContext,
                                  TMsgDlgButtons AButtons, bool AMessageTitles);

int ShowTaskDialog(const QString &AMessage, const QString &ADetails, TMsgDlgType AKind,
                   const QString &AInstruction, int ADefaultButton, int AHelpContext, TMsgDlgButtons AButtons);
int ShowMessageDialog(const QString &AMessage, TMsgDlgType AKind, TMsgDlgButtons AButtons,
                      int AHelpContext = 0, int ADefaultButton = -1);

// A Yes/No confirmation before deleting, overwriting or discarding: "Nein"
// is the default button, so Return keeps the data. True only for Yes.
bool ShowDestructiveQuestion(const QString &AMessage);

bool ShowInputDialog(const QString &ATitle, const QString &AContent, QVariant &AValue,
                     const QString &AInstruction, TbfwInputKind AKind);
// A drop-down of AItems, AIndex chosen at first (-1: none). On OK AIndex is
// the chosen item (the first of equal texts). False when cancelled.
bool ShowInputListDialog(const QString &ATitle, const QString &AContent, const QStringList &AItems, int &AIndex,
                         const QString &AInstruction);
bool ShowInputQuery(const QString &ATitle, const QString &AInstruction, QString &AValue);
bool ShowPasswordDialog(const QString &AContent, QString &APassword, const QString &AInstruction = {});

// A question with command links: Cancel as the only common button, the
// question icon; custom buttons get the results 100, 101, ... in the order
// they are added.
class TbfwCommandLinkDialog
{
public:
  TbfwCommandLinkDialog(const QString &ATitle, const QString &AContent);
  int AddButton(const QString &ACaption);
  void SetDefaultResult(int AResult) { FQuestion.DefaultResult = AResult; }
  void SetInstruction(const QString &AInstruction) { FQuestion.Instruction = AInstruction; }
  const TbfwQuestion &Question() const { return FQuestion; }
  int Execute();

private:
  TbfwQuestion FQuestion;
  int FNextResult = 100;
};

std::unique_ptr<TbfwCommandLinkDialog> CreateTaskDialog(const QString &ATitle, const QString &AContent);
