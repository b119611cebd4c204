#pragma once
// The general login dialog: user name and password for a server and
// database named by Connection. The password is never echoed.
//
//   TbfwDlgLogin Dlg(this);
//   Dlg.Connection().SetURI("server://host/Kalk");
//   Dlg.SetUsername(LastUser);
//   if (Dlg.Execute()) ... Dlg.Username(), Dlg.Password()
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ui/ubfwDialog.h"

#include <memory>

class QLabel;
class QLineEdit;

enum TbfwDlgLoginField { lfUser = 1, lfPassword = 2, lfServer = 4 };
using TbfwDlgLoginFields = int;

class TbfwDlgLogin : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TbfwDlgLogin(QWidget *AParent = nullptr);
  ~TbfwDlgLogin() override;

  // Which edits take input (and whether the server is shown); all three
  // after creation.
  TbfwDlgLoginFields Fields() const { return FFields; }
  void SetFields(TbfwDlgLoginFields AFields) { FFields = AFields; }

  QString Username() const { return FUsername; }
  void SetUsername(const QString &AValue) { FUsername = AValue; }
  QString Password() const { return FPassword; }
  void SetPassword(const QString &AValue) { FPassword = AValue; }
  // The server and database to log in to.
  TbfwURI &Connection() { return *FConnection; }

  // Shows the dialog modally; true on OK, with the entries taken over.
  virtual bool Execute();

  QLabel *imgLogin;
  QLabel *laUsername;
  QLabel *laPassword;
  QLabel *laServer;
  QLineEdit *eUsername;
  QLineEdit *ePassword;

protected:
  void showEvent(QShowEvent *AEvent) override;
  // Takes the edits into Username and Password.
  void TakeEntries();

private:
  TbfwDlgLoginFields FFields = lfUser | lfPassword | lfServer;
  QString FUsername;
  QString FPassword;
  std::unique_ptr<TbfwURI> FConnection;
  TbfwAcceleratorManager FAccelerators;
};
