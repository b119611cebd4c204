// A report whose query runs long: after half a second the window "Bericht"
// says that the report's data are being read, and a click on "Abbrechen"
// ends the query long before its deadline. The report ends as cancelled,
// without a message, and the database file is as it was.
#include "TraloTest.h"

#include "database/ubfwSQLiteDataModule.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubfwProgressWindow.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/documents/ReportStoreFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const QUuid kReport(QStringLiteral("{5E1A0C3B-2222-4A7E-9C1D-000000000002}"));
const QString kFolder = QStringLiteral("reportquerywindow");

} // namespace

class ReportQueryWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void cleanup()
  {
    bfwSetProgressViewFactory({});
    SetReportDatasetFactory({});
  }

  void cancelEndsALongQuery()
  {
    bfwInstallProgressWindow();
    RegisterTraloReportClasses();
    TbfwSQLiteDataModule Data;
    const QString File =
        DatabaseTest::OpenCalcDatabaseWith(Data, kFolder, QStringLiteral("calc.qldb"), QStringLiteral("reports/quote.sql"));
    QVERIFY(!File.isEmpty());
    TbfwPrintSystem System;
    System.SetData(&Data);
    System.SetProgramFolder(TraloTest::SandboxFolder(kFolder));
    // A count that never ends: no row comes before the deadline of 30 s.
    System.SetReportDatabaseFilename(ReportStoreTest::QueryStore(
        TraloTest::SandboxFolder(kFolder), kReport,
        QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT count(*) AS Nr FROM c"),
        true));
    std::unique_ptr<TbfwPrintSystemReport> Report(System.LoadReport(kReport));
    QVERIFY(Report);
    const QString Before = SQLiteTest::Dump(File);
    TbfwRecordingMessageHandler Messages;

    QElapsedTimer Took;
    qint64 ShownAfter = -1;
    QString Caption, Text;
    auto *Poll = new QTimer(this);
    connect(Poll, &QTimer::timeout, this, [&] {
      auto *W = qobject_cast<TbfwProgressWindow *>(QApplication::activeModalWidget());
      if (!W || ShownAfter >= 0 || !W->CancelButton())
        return;
      ShownAfter = Took.elapsed();
      Caption = W->windowTitle();
      Text = W->Label()->text();
      QTest::mouseClick(W->CancelButton(), Qt::LeftButton);
    });
    Poll->start(20);
    Took.start();
    const int Result = Report->Preview();
    delete Poll;

    QCOMPARE(Result, int(psrOptionsCancelled));
    QVERIFY2(ShownAfter >= 450, qPrintable(QString::number(ShownAfter)));
    QVERIFY2(Caption.startsWith(QStringLiteral("Bericht")), qPrintable(Caption));
    QCOMPARE(Text, QStringLiteral("Die Daten des Berichts werden gelesen ..."));
    QVERIFY2(Took.elapsed() < 10000, qPrintable(QString::number(Took.elapsed())));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!Report->Generated());
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(SQLiteTest::Dump(File), Before);
    System.SetData(nullptr);
  }
};

TRALO_TEST(ReportQueryWindow)
#include "tst_ReportQueryWindow.moc"
