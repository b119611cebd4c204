/*
 * Installs a sink on the debug channel. It beeps when asked. When a box is asked for and a message
 * handler exists, it shows a one-button OK box whose type follows the message level.
 */
#include "ubfwDebugBox.h"

#include "framework/ubfwDebug.h"
#include "framework/ubfwMessages.h"

#include <QApplication>

void InstallDebugMessageBox()
{
  bfwDebug().SetSink([](const TbfwDebugMessage &AMessage) {
    if (AMessage.DoMessageBeep)
      QApplication::beep();
    if (!AMessage.DoMessageBox || !bfwMessageHandler())
      return;
    TbfwQuestion q;
    q.Kind = qkMessage;
    // Levels other than error and warning show as information.
    q.DlgType = AMessage.Level == dlError     ? mtError
                : AMessage.Level == dlWarning ? mtWarning
                                              : mtInformation;
    q.Title = QStringLiteral("Debug");
    q.Content = AMessage.Text;
    q.Buttons = {TbfwQuestionButton{QStringLiteral("OK"), mrOk}};
    q.DefaultResult = mrOk;
    bfwMessageHandler()->Ask(q);
  });
}
