#pragma once
// The framework's parts behind the main window's service hooks: the version
// check, the updater start, the application resource database, which
// the window owns for its lifetime, and the report store of the print system.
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

  // Fills the controller's CheckNewVersion, StartUpdater, ResourceDatabase
  // and ReportStore hooks.
  void Install(TOfferteController &AController);

  // The resource database from the controller's FormCreate to its
  // FormDestroy; null otherwise.
  TbfwAppResourceFile *ResourceFile() const { return FResourceFile.get(); }
  // The file it opens, created when missing: the program's ".qres" unless set.
  QString ResourceFilename;
  // The common report store the print system reads, opened read-only when
  // the window is made: the program's ".qrep" beside it unless set.
  QString ReportStoreFilename;

private:
  std::unique_ptr<TbfwAppResourceFile> FResourceFile;
};
