/*
 * Gives every form F1 help, skin tracking and the preferred font. The constructor connects the
 * skin signal to LookAndFeelChanged and installs an F1 key that reads FHelpContext on each press.
 * It then optionally paints the skin's content colour and finally applies the font.
 */
#include "framework/ui/ubfwForms.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ui/ubfwStyleManagerUI.h"

#include <QFontDatabase>
#include <QShortcut>
#include <QWidget>

QShortcut *bfwAddHelpKey(QWidget *AWindow, std::function<int()> AContext)
{
  auto *help = new QShortcut(QKeySequence(Qt::Key_F1), AWindow);
  help->setObjectName(QStringLiteral("HelpShortcut"));
  QObject::connect(help, &QShortcut::activated, AWindow, [AContext] { bfwOpenHelp(AContext()); });
  return help;
}

TbfwForm::TbfwForm(QWidget *AForm, bool ATakeSkinColor) : FForm(AForm)
{
  FListener = QObject::connect(bfwStyleManager(), &TbfwStyleManager::LookAndFeelChanged, AForm,
                               [this] { LookAndFeelChanged(); });
  bfwAddHelpKey(AForm, [this] { return FHelpContext; });
  if (ATakeSkinColor)
    TakeSkinColor();
  Loaded();
}

// The lambda captures this, but the connection lives on AForm, which can outlive this part of the
// object, so it is cut here.
TbfwForm::~TbfwForm() { QObject::disconnect(FListener); }

void TbfwForm::Loaded()
{
  if (QFontDatabase::families().contains(PreferredFontFamily())) {
    QFont f = FForm->font();
    f.setFamily(PreferredFontFamily());
    FForm->setFont(f);
  }
}

void TbfwForm::TakeSkinColor()
{
  const QString c = bfwSkinFormContentColor();
  // With no skin colour, the palette and background fill stay as they were.
  if (c.isEmpty())
    return;
  QPalette p = FForm->palette();
  p.setColor(QPalette::Window, QColor(c));
  FForm->setPalette(p);
  FForm->setAutoFillBackground(true);
}
