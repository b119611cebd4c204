/*
 * Checks one installation part after another against a started window and returns one pass/fail
 * item for each. The parts are the opened database file, the quick-help text, an offline template
 * in the resource file, the reports in the report store, the help system, the translation memory
 * and the updater. A final item lists any questions the start asked, which the recording handler
 * kept for the check's lifetime. Format turns the items into one line each, and AllOk tells
 * whether every item passed.
 */
#include "mainwindow/ui/uInstallationCheck.h"

#include "database/ubfwDataModule.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportDatabase.h"
#include "framework/uTraloUpdates.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwHTMLHelp.h"
#include "framework/ubfwWindows.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteTranslate.h"
#include "mainwindow/ui/uOfferte.h"
#include "platform/sql/sqlQuery.h"

#include <QFileInfo>
#include <QTextBrowser>

namespace {

// Builds an item that keeps the default failure word "missing".
TInstallationCheckItem Item(const char *AName, bool AOk, const QString &ADetail)
{
  return TInstallationCheckItem{QString::fromLatin1(AName), AOk, ADetail};
}

// The caption of the first offline template that carries a database.
QString OfflineTemplate(TbfwAppResourceFile &ARes)
{
  QString Caption;
  // The filter limits the walk to offline templates. It is reset to 0 afterwards, so later readers
  // of the resource file see every category again.
  ARes.SetCategoryFilter(TbfwAppResourceFile::rcOfflineTemplates);
  // The walk stops at the first item whose blob starts with the SQLite file header. The caption
  // stays empty when no such item exists.
  for (ARes.Items().First(); !ARes.Items().Eof() && Caption.isEmpty(); ARes.Items().Next())
    if (ARes.DataBlob().startsWith(QByteArrayLiteral("SQLite format 3")))
      Caption = ARes.DataText();
  ARes.SetCategoryFilter(0);
  return Caption;
}

int ReportCount(TbfwReportDatabase &AStore)
{
  int Count = 0;
  TSQLiteQuery *Items = AStore.Items();
  for (Items->First(); !Items->Eof(); Items->Next())
    if (Items->FieldByName(QStringLiteral("itemType")).AsInteger() == ritReport)
      ++Count;
  return Count;
}

} // namespace

bool TInstallationCheck::Requested()
{
  // Only an index that lies inside CommandLine() counts. Index 0, or an index at or beyond its
  // end, gives false.
  const int Index = TbfwWindows::HasCommandlineParameter(QStringLiteral("check-installation"));
  return Index > 0 && Index < TbfwWindows::CommandLine().size();
}

QList<TInstallationCheckItem> TInstallationCheck::Run(TChldOfferteUH &AWindow, const TbfwHTMLHelp &AHelp) const
{
  QList<TInstallationCheckItem> L;

  const TOfferteController &C = AWindow.Controller();
  const QString Database = C.DataModule() ? C.DataModule()->DatabaseFile() : QString();
  // The item passes only when the controller is not closed and the path names an existing file.
  // Without a data module the detail is empty.
  L << Item("database", C.OpenState() != osClosed && QFileInfo(Database).isFile(), Database);

  TOfferteFrameworkServices &Services = AWindow.FrameworkServices();
  TbfwAppResourceFile *Res = Services.ResourceFile();
  const bool ResActive = Res && Res->Active();
  // The item needs an active resource file and non-blank text in the window's quick-help pane.
  L << Item("quickhelp", ResActive && !AWindow.rvQuickhelp->toPlainText().trimmed().isEmpty(),
            Services.ResourceFilename);
  const QString Offline = ResActive ? OfflineTemplate(*Res) : QString();
  L << Item("offline-template", !Offline.isEmpty(), Offline.isEmpty() ? Services.ResourceFilename : Offline);

  TbfwReportDatabase *Store = bfwPrintSystem().ReportDatabase();
  // The count is 0 when the store is missing or inactive. The detail then reads like "file (0)".
  const int Reports = Store && Store->Active() ? ReportCount(*Store) : 0;
  L << Item("reports", Reports > 0,
            (Store ? Store->FileName() : Services.ReportStoreFilename) + QStringLiteral(" (%1)").arg(Reports));

  L << Item("help", AHelp.HelpSystem() && AHelp.HelpSystem()->Exists(), TbfwHTMLHelp::GetFilename(AHelp.LCID()));

  QString Memory, Reason;
  const bool MemoryOk = TOfferteTranslate::MemoryReady(Memory, &Reason);
  // On failure the detail joins the memory with the reason, as in "memory: reason".
  L << Item("translation-memory", MemoryOk, MemoryOk ? Memory : Memory + QStringLiteral(": ") + Reason);

  L << Item("updater", TTraloUpdates::ExistsUpdateApplication(), TTraloUpdates::UpdateApplicationFilename());

  L << Messages();
  return L;
}

TInstallationCheckItem TInstallationCheck::Messages() const
{
  QStringList Asked;
  for (const TbfwQuestion &Q : FMessages.Questions)
    Asked << Q.Describe();
  // The item passes only when no question was recorded. Its detail lists them separated by " | ".
  return Item("messages", Asked.isEmpty(), Asked.join(QStringLiteral(" | ")));
}

QList<TInstallationCheckItem> TInstallationCheck::RunInterrupted(const QStringList &AStagingFolders) const
{
  // This item always fails with its own word "interrupted". Its detail is the staging folders
  // joined by spaces.
  TInstallationCheckItem Update = Item("update", false, AStagingFolders.join(QLatin1Char(' ')));
  Update.Failure = QStringLiteral("interrupted");
  return {Update, Messages()};
}

QString TInstallationCheck::Format(const QList<TInstallationCheckItem> &AItems)
{
  QString Text;
  // Example: a failed reports item gives "reports: missing store.db (0)" and a passing one gives
  // "reports: ok …". An empty detail adds nothing after the word, and each line ends in a newline.
  for (const TInstallationCheckItem &I : AItems)
    Text += I.Name + QStringLiteral(": ") + (I.Ok ? QStringLiteral("ok") : I.Failure) +
            (I.Detail.isEmpty() ? QString() : QLatin1Char(' ') + I.Detail) + QLatin1Char('\n');
  return Text;
}

bool TInstallationCheck::AllOk(const QList<TInstallationCheckItem> &AItems)
{
  // An empty list counts as all ok.
  for (const TInstallationCheckItem &I : AItems)
    if (!I.Ok)
      return false;
  return true;
}
