#include "ubfwDebugBox.h"

#include "framework/ubfwDebug.h"

#include <QApplication>
#include <QMessageBox>

void InstallDebugMessageBox()
{
  bfwDebug().SetSink([](const TbfwDebugMessage &AMessage) {
    if (AMessage.DoMessageBeep)
      QApplication::beep();
    if (!AMessage.DoMessageBox)
      return;
    const QMessageBox::Icon icon = AMessage.Level == dlError     ? QMessageBox::Critical
                                   : AMessage.Level == dlWarning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
    QMessageBox box(icon, QStringLiteral("Debug"), AMessage.Text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
  });
}
