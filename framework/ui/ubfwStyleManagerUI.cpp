#include "framework/ui/ubfwStyleManagerUI.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>

static void InitSkinResources() { Q_INIT_RESOURCE(ubfwSkins); }

namespace {

QPalette PaletteOf(const TbfwSkinData &ASkin)
{
  QPalette p = QApplication::style()->standardPalette();
  const struct { const char *Key; QPalette::ColorRole Role; } roles[] = {
      {"Window", QPalette::Window},         {"WindowText", QPalette::WindowText},
      {"Base", QPalette::Base},             {"AlternateBase", QPalette::AlternateBase},
      {"Text", QPalette::Text},             {"Button", QPalette::Button},
      {"ButtonText", QPalette::ButtonText}, {"Highlight", QPalette::Highlight},
      {"HighlightedText", QPalette::HighlightedText}, {"ToolTipBase", QPalette::ToolTipBase},
      {"ToolTipText", QPalette::ToolTipText}, {"Link", QPalette::Link},
  };
  for (const auto &r : roles) {
    const QString c = ASkin.Color(QString::fromLatin1(r.Key));
    if (!c.isEmpty()) {
      p.setColor(QPalette::Active, r.Role, QColor(c));
      p.setColor(QPalette::Inactive, r.Role, QColor(c));
    }
  }
  return p;
}

void Apply(TbfwStyleManager &AManager)
{
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app)
    return;
  if (const std::optional<TbfwSkinData> &info = AManager.PainterInfo()) {
    app->setPalette(PaletteOf(*info));
    app->setStyleSheet(bfwSkinStyleSheet(*info));
  } else {
    // No painter of that name: the plain look. The sheet must stay non-empty:
    // clearing it destroys Qt's style sheet caches together with their
    // destroyed() hooks, while widgets never polished keep their style sheet
    // flag. The next sheet then caches them unhooked, and the first repolish
    // after one is deleted reads freed memory.
    app->setPalette(QApplication::style()->standardPalette());
    app->setStyleSheet(QStringLiteral("/* plain */"));
  }
}

} // namespace

QString bfwSkinStyleSheet(const TbfwSkinData &ASkin)
{
  QString css = QStringLiteral(R"(
#Ribbon { background: @RibbonBackground; }
#RibbonTabBar::tab { background: @RibbonTab; color: @RibbonTabText; padding: 4px 12px; border: 1px solid transparent; border-bottom: none; }
#RibbonTabBar::tab:selected { background: @RibbonTabSelected; color: @RibbonTabSelectedText; border-color: @RibbonGroupBorder; }
#RibbonPages, #RibbonPage { background: @RibbonTabSelected; }
#RibbonGroup { background: @RibbonGroup; border: 1px solid @RibbonGroupBorder; }
#RibbonGroupCaption { color: @RibbonGroupCaption; background: transparent; }
#RibbonLargeButton, #RibbonSmallButton { color: @RibbonTabSelectedText; border: 1px solid transparent; padding: 2px; }
#RibbonLargeButton:hover, #RibbonSmallButton:hover { background: @RibbonButtonHover; border-color: @RibbonGroupBorder; }
#RibbonLargeButton:disabled, #RibbonSmallButton:disabled { color: @RibbonButtonDisabledText; }
#RibbonSmallButton[popupMode="1"], #RibbonLargeButton[popupMode="1"] { padding-right: 16px; }
#RibbonSmallButton[popupMode="1"]::menu-button, #RibbonLargeButton[popupMode="1"]::menu-button { width: 14px; border: none; }
#RibbonSmallButton[popupMode="2"] { padding-right: 12px; }
#RibbonQuickAccess { background: transparent; border: none; }
#RibbonApplicationButton, #RibbonHelpButton { background: transparent; }
#RibbonStatusBar { background: @StatusBar; color: @StatusBarText; }
#RibbonStatusBar QLabel { color: @StatusBarText; }
#RibbonClient, #TaskDialog, #ProgressWindow, #WizardDialog { background: @FormContent; }
#TaskDialogInstruction { color: @TitleText; }
#WizardTitle { background: @TitleBackground; }
#WizardTitle QLabel { color: @TitleText; background: transparent; }
)");
  QMap<QString, QString> colors = ASkin.Colors;
  // A skin without a colour for disabled commands greys their captions
  // halfway between the text and the group's background, so a command that
  // cannot run never looks like one that can.
  if (!colors.contains(QStringLiteral("RibbonButtonDisabledText"))) {
    const QColor text(colors.value(QStringLiteral("RibbonTabSelectedText"), QStringLiteral("#000000")));
    const QColor back(colors.value(QStringLiteral("RibbonGroup"), QStringLiteral("#ffffff")));
    colors.insert(QStringLiteral("RibbonButtonDisabledText"),
                  QColor((text.red() + back.red()) / 2, (text.green() + back.green()) / 2, (text.blue() + back.blue()) / 2)
                      .name());
  }
  // Longest keys first, so "RibbonTabSelectedText" is not cut by "RibbonTab".
  QStringList keys = colors.keys();
  std::sort(keys.begin(), keys.end(), [](const QString &A, const QString &B) { return A.size() > B.size(); });
  for (const QString &k : keys)
    css.replace(QLatin1Char('@') + k, colors.value(k));
  // Colours the skin does not name fall back to the palette.
  static const QRegularExpression unresolved(QStringLiteral("@[A-Za-z]+"));
  css.replace(unresolved, QStringLiteral("palette(window)"));
  return css + ASkin.StyleSheet;
}

QString bfwSkinFormContentColor()
{
  const std::optional<TbfwSkinData> &info = bfwStyleManager()->PainterInfo();
  return info ? info->Color(QStringLiteral("FormContent")) : QString();
}

QColor bfwSkinColor(const QString &AKey, const QColor &ADefault)
{
  const std::optional<TbfwSkinData> &info = bfwStyleManager()->PainterInfo();
  const QColor c = info ? QColor(info->Color(AKey)) : QColor();
  return c.isValid() ? c : ADefault;
}

void bfwInstallSkinApplier(TbfwStyleManager *AManager)
{
  InitSkinResources();
  TbfwStyleManager *m = AManager ? AManager : bfwStyleManager();
  m->SetApplyHook(Apply);
}
