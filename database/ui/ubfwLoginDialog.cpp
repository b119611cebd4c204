/*
 * Builds the login form: an icon, a server caption, and user name and password edits. Execute
 * fills the caption and the edits from Connection, Fields and the stored values before showing the
 * dialog. Only OK copies the edits back into Username and Password, so a cancel keeps the previous
 * values.
 */
#include "database/ui/ubfwLoginDialog.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "platform/widgets/wdgIcons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TbfwDlgLogin::TbfwDlgLogin(QWidget *AParent)
    : TbfwDialogOKCancel(AParent), FConnection(std::make_unique<TbfwURI>())
{
  setObjectName(QStringLiteral("bfwDlgLogin"));
  setWindowTitle(tr("Anmeldung"));
  SetHelpContext(hcAnmeldung);
  imgLogin = new QLabel(Client());
  imgLogin->setObjectName(QStringLiteral("imgLogin"));
  imgLogin->setPixmap(wdgIconPixmap(wiApplication, 48));
  imgLogin->setAlignment(Qt::AlignTop);
  laServer = new QLabel(tr("Server"), Client());
  laServer->setObjectName(QStringLiteral("laServer"));
  laUsername = new QLabel(tr("Benutzername"), Client());
  laUsername->setObjectName(QStringLiteral("laUsername"));
  laPassword = new QLabel(tr("Kennwort"), Client());
  laPassword->setObjectName(QStringLiteral("laPassword"));
  eUsername = new QLineEdit(Client());
  eUsername->setObjectName(QStringLiteral("eUsername"));
  ePassword = new QLineEdit(Client());
  ePassword->setObjectName(QStringLiteral("ePassword"));
  ePassword->setEchoMode(QLineEdit::Password);
  // The password is neither echoed nor handed to the clipboard or an
  // input method.
  ePassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  ePassword->setContextMenuPolicy(Qt::NoContextMenu);

  auto *Row = new QHBoxLayout(Client());
  Row->setContentsMargins(0, 0, 0, 0);
  Row->addWidget(imgLogin);
  auto *Grid = new QGridLayout;
  Grid->addWidget(laServer, 0, 0, 1, 2);
  Grid->addWidget(laUsername, 1, 0);
  Grid->addWidget(eUsername, 1, 1);
  Grid->addWidget(laPassword, 2, 0);
  Grid->addWidget(ePassword, 2, 1);
  Grid->setColumnMinimumWidth(1, 200);
  Row->addLayout(Grid, 1);

  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  bfwAddLabel(Group, laUsername, eUsername);
  bfwAddLabel(Group, laPassword, ePassword);
  Group->AddItem(laServer);
  FAccelerators.ApplyAccelerators();
}

TbfwDlgLogin::~TbfwDlgLogin() = default;

void TbfwDlgLogin::showEvent(QShowEvent *AEvent)
{
  TbfwDialogOKCancel::showEvent(AEvent);
  // Focus goes to the first enabled edit; when neither is enabled, it stays where the base class
  // put it.
  if (eUsername->isEnabled())
    eUsername->setFocus();
  else if (ePassword->isEnabled())
    ePassword->setFocus();
}

void TbfwDlgLogin::TakeEntries()
{
  FUsername = eUsername->text();
  FPassword = ePassword->text();
}

bool TbfwDlgLogin::Execute()
{
  QString Caption = tr("Anmeldung");
  // With a database in Connection, the label shows the database and the caption gains the host, as
  // "Anmeldung (host)". Without one, the label shows the host and the caption stays plain.
  if (!FConnection->Document().isEmpty()) {
    laServer->setText(FConnection->Document());
    Caption += QStringLiteral(" (") + FConnection->Host() + QLatin1Char(')');
  } else {
    laServer->setText(FConnection->Host());
  }
  setWindowTitle(Caption);
  QFont F = laServer->font();
  // The size is computed from the dialog's font, not the label's, so repeated Execute calls keep
  // it at two points larger instead of growing it.
  F.setPointSizeF(font().pointSizeF() + 2);
  laServer->setFont(F);
  // A field missing from Fields only hides or disables its control. Its stored value is still
  // shown and, on OK, is taken back unchanged.
  laServer->setVisible(FFields & lfServer);
  eUsername->setEnabled(FFields & lfUser);
  ePassword->setEnabled(FFields & lfPassword);
  eUsername->setText(FUsername);
  ePassword->setText(FPassword);
  const bool Ok = ShowModal() == mrOk;
  if (Ok)
    TakeEntries();
  return Ok;
}
