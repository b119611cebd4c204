#include "ubfwmInfoDialog.h"

#include "framework/uTraloUpdates.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwHelpContexts.h"
#include "platform/widgets/wdgIcons.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TbfwmInfoDialog::TbfwmInfoDialog(QWidget *AParent) : TbfwDialogOK(AParent)
{
  setObjectName(QStringLiteral("bfwmInfoDialog"));
  setWindowTitle(tr("Info"));
  SetHelpContext(hcProduktinformation);
  const TbfwApplicationInfo &Info = bfwApplication().Info();
  const TbfwApplicationInfoVersion &V = Info.Version;

  auto *Grid = new QGridLayout(Client());
  Grid->setHorizontalSpacing(16);
  imgIcon = new QLabel(Client());
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  // Uses the application's window icon when one is set, else the framework's application icon,
  // drawn at 48 x 48.
  const QIcon Icon = QApplication::windowIcon().isNull() ? wdgIcon(wiApplication) : QApplication::windowIcon();
  imgIcon->setPixmap(Icon.pixmap(48, 48));
  imgIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  Grid->addWidget(imgIcon, 0, 0, 4, 1);

  auto Text = [this, Grid](const char *AName, const QString &AText, int ARow) {
    auto *L = new QLabel(AText, Client());
    L->setObjectName(QString::fromLatin1(AName));
    L->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Grid->addWidget(L, ARow, 1);
    return L;
  };
  laProdukt = Text("laProdukt", Info.Name, 0);
  QFont Bold = laProdukt->font();
  Bold.setBold(true);
  Bold.setPointSizeF(Bold.pointSizeF() * 1.3);
  laProdukt->setFont(Bold);
  laVersion = Text("laVersion",
                   tr("Version ") + QStringLiteral("%1.%2.%3.%4").arg(V.Major).arg(V.Minor).arg(V.DatabaseVersion).arg(V.Build),
                   1);
  laHersteller = Text("laHersteller", Info.Manufacturer, 2);
  laCopyright = Text("laCopyright", tr("Copyright © ") + Info.Manufacturer, 3);
  Grid->setColumnStretch(1, 1);

  btnUpdates = new QPushButton(tr("Updates..."), this);
  btnUpdates->setObjectName(QStringLiteral("btnUpdates"));
  // Disabled when no update application exists, so mrUpdates is only reachable when there is one
  // to start.
  btnUpdates->setEnabled(TTraloUpdates::ExistsUpdateApplication());
  // Index 0 puts the button before the buttons already in the row.
  ButtonRow()->insertWidget(0, btnUpdates);
  connect(btnUpdates, &QPushButton::clicked, this, [this] { SetModalResult(mrUpdates); });
  setMinimumWidth(360);
}

int ShowProductInformation(QWidget *AOwner)
{
  const int Result = TbfwDialog::CreateAndShowModal<TbfwmInfoDialog>(AOwner);
  if (Result == TbfwmInfoDialog::mrUpdates)
    TTraloUpdates::StartUpdateApplication(sumRunNow, QString(), QString());
  return Result;
}
