#pragma once
// Shared by the tests of the window's reports and documents: the quote
// database of QuoteTestSupport.h with documents, persons, variables and a
// guidance text (tests/fixtures/quote-documents.sql), the delivered report
// store, and a runner that records what would be previewed or printed.
#include "tests/mainwindow/QuoteTestSupport.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwXMLDoc.h"
#include "mainwindow/uOfferteReports.h"
#include "platform/report/rptReport.h"

namespace ReportsTest {

inline QString NewDocumentsDatabase(const QString &AFolder, const QString &AName)
{
  return QuoteTest::AddFixture(QuoteTest::NewQuoteDatabase(AFolder, AName), QStringLiteral("quote-documents.sql"));
}

// sqlite3's answer to ASQL on AFile, trimmed.
inline QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  const SQLiteTest::TSqlite3Run Run = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile}, ASQL.toUtf8());
  return QString::fromUtf8(Run.Out).trimmed();
}

// The delivered reports in a store of the sandbox, set on the print system.
inline bool UseDeliveredReports(const QString &AFolder)
{
  RegisterTraloReportClasses();
  const QString Store = TraloTest::NewSandboxFile(AFolder, QStringLiteral("TraloCalculation.qrep"));
  TbfwReportStoreBuilder B;
  if (!B.Build(TraloTest::Path(TRALO_SOURCE_DIR "/resources/reports/store.xml"), Store)) {
    qWarning() << B.LastError();
    return false;
  }
  bfwPrintSystem().SetReportDatabaseFilename(Store);
  bfwPrintSystem().SetProgramFolder(TraloTest::SandboxFolder(AFolder));
  return bfwPrintSystem().ReportDatabase() && bfwPrintSystem().ReportDatabase()->Active();
}

// What a report looked like when the runner was asked to show or print it.
struct TRun
{
  QString Kind; // "preview", "print", "embedded"
  QUuid GUID;
  QString Filter;
  QString Title;
  QString OptionsXML;
  QByteArray RichText; // of "rvMain"
  bool ShowOptions = false;
};

class TRecordingRunner : public TOfferteReportRunner
{
public:
  QList<QUuid> Loaded;
  QList<TRun> Runs;
  QList<int> PreviewResults; // taken in order; 0 when empty
  int PrintResult = 0;
  QString VisibleLevel;      // "tags/visible-level" of every report loaded
  QList<int> BrowseStates;
  QUuid BrowseAnswer;        // null: cancelled
  int DocumentDialogs = 0;
  int EmbeddedShown = 0, EmbeddedCleared = 0;
  std::function<int(QByteArray &, const QString &, QString &)> Editor;

  std::unique_ptr<TbfwPrintSystemReport> LoadReport(const QUuid &AGID) override
  {
    Loaded << AGID;
    auto R = TOfferteReportRunner::LoadReport(AGID);
    if (!VisibleLevel.isEmpty())
      R->Definition()->SetPathText(QStringLiteral("tags/visible-level"), VisibleLevel);
    return R;
  }
  TRun Record(const QString &AKind, TbfwPrintSystemReport &AReport) const
  {
    TRun Run;
    Run.Kind = AKind;
    Run.Filter = AReport.Options()->PathText(QStringLiteral("sql/filter"));
    Run.Title = AReport.Options()->PathText(QStringLiteral("variables/reptitle"));
    Run.OptionsXML = AReport.Options()->XML();
    Run.ShowOptions = AReport.ShowOptionsDialog();
    if (const TReportObject *O = AReport.Report()->Template().FindObject(QStringLiteral("rvMain")))
      Run.RichText = O->RichText;
    Run.GUID = Loaded.isEmpty() ? QUuid() : Loaded.last();
    return Run;
  }
  int Preview(std::unique_ptr<TbfwPrintSystemReport> &AReport) override
  {
    Runs << Record(QStringLiteral("preview"), *AReport);
    const int Result = PreviewResults.isEmpty() ? 0 : PreviewResults.takeFirst();
    if (Result == 0)
      AReport.reset(); // the preview took it
    return Result;
  }
  int Print(TbfwPrintSystemReport &AReport) override
  {
    Runs << Record(QStringLiteral("print"), AReport);
    return PrintResult;
  }
  bool BrowseReport(int AMaxState, QUuid &AGID) override
  {
    BrowseStates << AMaxState;
    AGID = BrowseAnswer;
    return !BrowseAnswer.isNull();
  }
  void ShowEmbeddedPreview(std::unique_ptr<TbfwPrintSystemReport> AReport) override
  {
    if (!AReport) {
      ++EmbeddedCleared;
      return;
    }
    ++EmbeddedShown;
    Runs << Record(QStringLiteral("embedded"), *AReport);
  }
  void PrintDocumentsDialog() override { ++DocumentDialogs; }
  int EditRichText(QByteArray &AData, const QString &AStylesXML, QString &AError) override
  {
    return Editor ? Editor(AData, AStylesXML, AError) : 0;
  }
};

} // namespace ReportsTest
