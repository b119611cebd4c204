#pragma once
// TbfwSplash: the borderless picture window with the product name and
// version that shows while the program starts. One at a time; showing
// another replaces it.
//
//   TbfwSplash::ShowSplash(bfwApplication().Info().Name);   // start-up
//   ...
//   TbfwSplash::HideSplash();   // the main window once it has opened its
//                               // database, and again at shut-down
#include <QString>

#include <memory>

class QLabel;
class QPixmap;
class QWidget;

class TbfwSplash
{
public:
  ~TbfwSplash();
  TbfwSplash(const TbfwSplash &) = delete;
  TbfwSplash &operator=(const TbfwSplash &) = delete;

  // Shows a new splash window: the name is AAlternativeCaption, else the
  // product name when the program has a version, else "Tralo Software";
  // below it "Version" and major.minor when the program has a version.
  static void ShowSplash(const QString &AAlternativeCaption);
  // Closes and frees the splash window; nothing when none exists.
  static void HideSplash();
  // The splash shown now, null when none.
  static TbfwSplash *Current();

  // The picture: 400 x 250, dark enough on the right for white text.
  static QPixmap Picture();

  QWidget *Form() const { return FForm.get(); }
  QLabel *Image() const { return FImage; }
  QLabel *NameLabel() const { return laName; }
  QLabel *VersionLabel() const { return laVersion; }

private:
  explicit TbfwSplash(const QString &AAlternativeCaption);

  std::unique_ptr<QWidget> FForm;
  QLabel *FImage = nullptr;
  QLabel *laName = nullptr;
  QLabel *laVersion = nullptr;
};
