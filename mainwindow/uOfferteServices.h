#pragma once
// The framework's parts behind the main window's service hooks: the version
// check, the updater start and the application resource database, which
// the window owns for its lifetime.
//
//   TOfferteFrameworkServices Services;          // lives as long as the window
//   Services.Install(Controller);                // before Controller.FormCreate()
//   if (TbfwAppResourceFile *Res = Services.ResourceFile(); Res && Res->Active()) ...
#include <QString>
#include <memory>

class TbfwAppResourceFile;
class TOfferteController;

class TOfferteFrameworkServices
{
public:
  TOfferteFrameworkServices();
  ~TOfferteFrameworkServices();
  TOfferteFrameworkServices(const TOfferteFrameworkServices &) = delete;
  TOfferteFrameworkServices &operator=(const TOfferteFrameworkServices &) = delete;

  // Fills the controller's CheckNewVersion, StartUpdater and
  // ResourceDatabase hooks.
  void Install(TOfferteController &AController);

  // The resource database from the controller's FormCreate to its
  // FormDestroy; null otherwise.
  TbfwAppResourceFile *ResourceFile() const { return FResourceFile.get(); }
  // The file it opens, created when missing: the program's ".qres" unless set.
  QString ResourceFilename;

private:
  std::unique_ptr<TbfwAppResourceFile> FResourceFile;
};
