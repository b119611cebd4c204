#pragma once
// The settings page "Zugriffsschutz" (category "Datenbank", shown while a
// database is open): sets, changes or removes the password the database
// asks for when it is opened, and while a quote is open its partner
// branding. A stored password is never shown: both fields then hold a
// placeholder, and typing or pasting into it replaces it whole.
//
//   SetOptionsSchutzContext(...);   // the main window, see uOptionsSchutzContext.h
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsSchutz>(ofoFileOpen, -1, 31);
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwOptionsFrame.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

class TfraOptionsSchutz : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsSchutz(QWidget *AOwner = nullptr);

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  int Save() override;

  QGroupBox *grpKennwort;
  QLineEdit *ePwd1;
  QLineEdit *ePwd2;
  QWidget *lcHolvarBranding;
  QCheckBox *chkHolvarBranding;

private:
  // An edit of a field that showed the placeholder keeps only what was
  // typed or pasted.
  void ReplacePlaceholder(QLineEdit *AEdit, const QString &AText);
  bool BrandingShown() const;

  TbfwAcceleratorManager FAccelerators;
  QString FShown1, FShown2;
};
