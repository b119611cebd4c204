#pragma once
// The message handler that puts every question on the screen as a task
// dialog. The program installs it at start (bfwInstallTaskDialogHandler).
#include "framework/ubfwMessages.h"

#include <functional>

class TTaskDialog;
class QWidget;

class TbfwTaskDialogHandler : public TbfwMessageHandler
{
public:
  TbfwAnswer Ask(const TbfwQuestion &AQuestion) override;

  // Builds the dialog for a question, owned by AOwner (or top-level).
  static TTaskDialog *CreateDialog(const TbfwQuestion &AQuestion, QWidget *AOwner);
  // The window that owns a new message: the active window, else none (the
  // dialog is then a top-level window of the application).
  static QWidget *OwnerWindow();
};

// Installs one process-wide TbfwTaskDialogHandler.
void bfwInstallTaskDialogHandler();
