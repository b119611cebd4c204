#pragma once
// The settings page "Corporate Identity" (category "Datenbank", shown while
// a database is open): the print layout kept in the open database's
// options, category 5: 5-1 the address block (0 "Linksbündig",
// 1 "Rechtsbündig"), 5-2 the text-style repository as XML (empty: the
// print default), 5-3 the full path of the logo picture (empty: none).
//
//   TfraOptionsCorporateIdentity::SetDatabaseOptions([&] { return Controller.DatabaseOptions(); });
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsCorporateIdentity>(ofoFileOpen, -1, 20);
//
// Pictures are PNG, JPEG or BMP files; a stored Windows metafile or a
// Windows path counts as a missing picture.
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwOptionsFrame.h"

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TbfwOptionValues;

class TfraOptionsCorporateIdentity : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsCorporateIdentity(QWidget *AOwner = nullptr);

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  int Save() override;

  // The open database's option store; null while none is open.
  using TDatabaseOptions = std::function<TbfwOptionValues *()>;
  static void SetDatabaseOptions(TDatabaseOptions AProvider);
  // The picture file the user chose in "Öffnen"; empty when cancelled.
  // Replaceable for tests.
  static std::function<QString(QWidget *AOwner)> &OpenPictureHook();
  static QString PictureFilter();

  const QString &Style() const { return FStyle; }
  const QString &LogoFile() const { return FLogoFile; }

  QComboBox *coAdressblock;
  QPushButton *btnEdit, *btnReset, *btnOpen, *btnRemove;
  QLabel *imgLogo;

public Q_SLOTS:
  void btnEditClick();
  void btnResetClick();
  void btnOpenClick();
  void btnRemoveClick();

private:
  void ShowLogo(const QString &AFile);

  QString FStyle;
  QString FLogoFile;
  TbfwAcceleratorManager FAccelerators;
  bool FAcceleratorsApplied = false;
};
