/*
 * Binds the controller's service hooks to framework calls: the version check, the updater start,
 * the application resource file and the print system's report store. Install stores lambdas that
 * capture this object and the controller by reference, so both must outlive the hooks. The
 * resource file exists only between the ResourceDatabase Create and Free hooks, and it is held in
 * FResourceFile.
 */
#include "mainwindow/uOfferteServices.h"

#include "framework/uTraloUpdates.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportDatabase.h"
#include "framework/ubfwAppResourceFile.h"
#include "mainwindow/uOfferteController.h"

#include <QCoreApplication>

TOfferteFrameworkServices::TOfferteFrameworkServices()
    : ResourceFilename(TbfwAppResourceFile::GetStandardFilename()),
      ReportStoreFilename(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                          TbfwReportDatabase::GetStandardFilename())
{
}

TOfferteFrameworkServices::~TOfferteFrameworkServices() = default;

void TOfferteFrameworkServices::Install(TOfferteController &AController)
{
  TOfferteServices &S = AController.Services;
  S.CheckNewVersion = [&AController](bool AForce, std::function<void(int)> ADone) {
    TTraloUpdates::CheckNewVersionAsync(AForce, &AController, std::move(ADone));
  };
  // The controller closes the window after either start.
  auto Start = [](TOfferteUpdaterStart AMode) {
    // usRunNow maps to sumRunNow and any other mode to sumRunAndClose.
    return TTraloUpdates::StartUpdateApplication(AMode == usRunNow ? sumRunNow : sumRunAndClose, QString(),
                                                 QString());
  };
  // StartUpdater drops the result of the start, while TryStartUpdater hands it back to its caller.
  S.StartUpdater = [Start](TOfferteUpdaterStart AMode) { Start(AMode); };
  S.TryStartUpdater = Start;
  S.ResourceDatabase.Create = [this] {
    FResourceFile = std::make_unique<TbfwAppResourceFile>(ResourceFilename, true, false);
  };
  // Free only resets the pointer, so calling it twice, or without a Create, does no harm.
  S.ResourceDatabase.Free = [this] { FResourceFile.reset(); };
  S.ReportStore.Create = [this] { bfwPrintSystem().SetReportDatabaseFilename(ReportStoreFilename); };
}
