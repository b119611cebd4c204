#pragma once
// Modal dialogs. Results are the modal-result numbers of the whole program
// (1 OK, 2 Cancel, ...), never Qt's Accepted/Rejected: Escape and the close
// box give 2.
#include "framework/ubfwMessages.h"
#include "framework/ui/ubfwForms.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class TbfwDialog : public QDialog, public TbfwForm
{
  Q_OBJECT
public:
  explicit TbfwDialog(QWidget *AParent = nullptr);

  // Shows the dialog modally and returns its modal result.
  virtual int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int AResult);

  // Creates a dialog of class T, shows it modally, frees it and returns its
  // modal result.
  template <class T> static int CreateAndShowModal(QWidget *AOwner)
  {
    T dialog(AOwner);
    return dialog.ShowModal();
  }

  // The area for the dialog's own controls, above the button row.
  QWidget *Client() const { return FClient; }
  QHBoxLayout *ButtonRow() const { return FButtonRow; }

  void reject() override;
  void done(int AResult) override;

public Q_SLOTS:
  // Descendants check first, then call these as inherited.
  virtual void btnOKClick();
  virtual void btnAbbrechenClick();

private:
  QWidget *FClient;
  QHBoxLayout *FButtonRow;
  int FModalResult = mrNone;
};

class TbfwDialogOK : public TbfwDialog
{
  Q_OBJECT
public:
  explicit TbfwDialogOK(QWidget *AParent = nullptr);
  QPushButton *btnOK;
};

class TbfwDialogOKCancel : public TbfwDialogOK
{
  Q_OBJECT
public:
  explicit TbfwDialogOKCancel(QWidget *AParent = nullptr);
  QPushButton *btnAbbrechen;
};
