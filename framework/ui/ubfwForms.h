#pragma once
// TbfwForm: what every window of the program shares, whatever Qt class it is
// (a main window or a dialog): it follows the skin and the form font, and F1
// asks for its help context (the contents when it has none). It is a mix-in
// beside the Qt base class, since QMainWindow and QDialog have no common base
// of ours.
#include <QMetaObject>
#include <QString>
#include <functional>

class QShortcut;
class QWidget;

// F1 on AWindow (while it is the active window) opens the help context
// AContext gives at that moment; the contents for 0. TbfwForm does this for
// itself; other windows (a ribbon editor, a pick dialog) call it.
QShortcut *bfwAddHelpKey(QWidget *AWindow, std::function<int()> AContext);
inline QShortcut *bfwAddHelpKey(QWidget *AWindow, int AContext)
{
  return bfwAddHelpKey(AWindow, [AContext] { return AContext; });
}

class TbfwForm
{
public:
  // ATakeSkinColor: the form's background becomes the skin's form-content
  // colour (the plain constructor of the Windows form did not do that).
  TbfwForm(QWidget *AForm, bool ATakeSkinColor = true);
  virtual ~TbfwForm();
  TbfwForm(const TbfwForm &) = delete;
  TbfwForm &operator=(const TbfwForm &) = delete;

  QWidget *FormWidget() const { return FForm; }

  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int AContext) { FHelpContext = AContext; }

  // Called after the skin has changed.
  virtual void LookAndFeelChanged() {}

  // The font every form prefers when it is installed; otherwise the form
  // keeps its own.
  static QString PreferredFontFamily() { return QStringLiteral("Segoe UI"); }

protected:
  // Font adjustment after the form's contents exist.
  void Loaded();
  void TakeSkinColor();

private:
  QWidget *FForm;
  QMetaObject::Connection FListener;
  int FHelpContext = 0;
};
