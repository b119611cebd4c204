// A report whose query runs long: after half a second the window "Bericht"
// says that the report's data are being read, and a click on "Abbrechen"
// ends the query within a second, long before its deadline, whether the
// engine is between its steps or inside one long call of a function. The
// report ends as cancelled, without a message, and the database file is as
// it was.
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

  void cancelEndsALongQuery_data()
  {
    QTest::addColumn<QString>("SQL");
    // A count that never ends: no row comes before the deadline of 30 s.
    QTest::newRow("endless count")
        << "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT count(*) AS Nr FROM c";
    // One LIKE on a text of 4 MB whose pattern has a part of 40,000
    // characters with "_": a minute in one call of the function.
    QTest::newRow("one long call")
        << "SELECT printf('%.*c', 4000000, 'a') LIKE '%' || replace(printf('%.*c', 20000, 'a'), 'a', 'a_') || 'b%' AS Nr";
  }
  void cancelEndsALongQuery()
  {
    QFETCH(QString, SQL);
    bfwInstallProgressWindow();
    RegisterTraloReportClasses();
    TbfwSQLiteDataModule Data;
    const QString File =
        DatabaseTest::OpenCalcDatabaseWith(Data, kFolder, QStringLiteral("calc.qldb"), QStringLiteral("reports/quote.sql"));
    QVERIFY(!File.isEmpty());
    TbfwPrintSystem System;
    System.SetData(&Data);
    System.SetProgramFolder(TraloTest::SandboxFolder(kFolder));
    System.SetReportDatabaseFilename(ReportStoreTest::QueryStore(TraloTest::SandboxFolder(kFolder), kReport, SQL, true));
    std::unique_ptr<TbfwPrintSystemReport> Report(System.LoadReport(kReport));
    QVERIFY(Report);
    const QString Before = SQLiteTest::Dump(File);
    TbfwRecordingMessageHandler Messages;

    QElapsedTimer Took, Clicked;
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
      Clicked.start();
      QTest::mouseClick(W->CancelButton(), Qt::LeftButton);
    });
    Poll->start(20);
    Took.start();
    const int Result = Report->Preview();
    const qint64 AfterClick = Clicked.isValid() ? Clicked.elapsed() : -1;
    delete Poll;

    QCOMPARE(Result, int(psrOptionsCancelled));
    QVERIFY2(ShownAfter >= 450, qPrintable(QString::number(ShownAfter)));
    QVERIFY2(Caption.startsWith(QStringLiteral("Bericht")), qPrintable(Caption));
    QCOMPARE(Text, QStringLiteral("Die Daten des Berichts werden gelesen ..."));
    QVERIFY2(AfterClick >= 0 && AfterClick < 1000, qPrintable(QStringLiteral("%1 ms after the click").arg(AfterClick)));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!Report->Generated());
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(SQLiteTest::Dump(File), Before);
    System.SetData(nullptr);
  }
};

TRALO_TEST(ReportQueryWindow)
#include "tst_ReportQueryWindow.moc"
