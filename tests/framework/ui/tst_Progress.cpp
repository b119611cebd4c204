/*
 * Tests the progress framework: TbfwProgressCaller counts steps and reports each change to a
 * callback, and TbfwProgressDialog::Execute runs a job while the UI thread's event loop keeps
 * running and can show a TbfwProgressWindow. Execute blocks the test until the job returns, so the
 * window tests install the window with bfwInstallProgressWindow and watch
 * QApplication::activeModalWidget from a QTimer on the UI thread. The timer and the job share
 * captured locals, and in one test a semaphore. Parameter strings such as "silent=1", "delay=500"
 * or "from=3,silent=1,to=9" are comma-separated key=value pairs that the job reads with GetParam.
 * cleanup resets the view factory after every test function.
 */
#include "TraloTest.h"

#include "framework/ubfwProgress.h"
#include "framework/ui/ubfwProgressWindow.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>

class Progress : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  // An empty factory takes away the window that bfwInstallProgressWindow installed, so no test
  // inherits it.
  void cleanup() { bfwSetProgressViewFactory({}); }

  void CallerSteps()
  {
    QList<TbfwProgressInfo> events;
    int owner = 0;
    // The address of owner becomes Info().Sender.
    TbfwProgressCaller c(&owner, [&](const TbfwProgressInfo &I) { events << I; });
    c.Init(10, QStringLiteral("x"));
    for (int i = 0; i < 3; ++i)
      c.Update(-1, QString(), -1, QString());
    QCOMPARE(c.Info().Position, 3);
    QCOMPARE(c.Info().Max, 10);
    QCOMPARE(c.Info().Text, QStringLiteral("x"));
    QCOMPARE(c.Info().State, pisRunning);
    QCOMPARE(c.Info().Sender, static_cast<const void *>(&owner));
    c.SetTitle(QStringLiteral("T"));
    // Init and the three updates fire the four events.
    QCOMPARE(events.size(), 4); // the title fires nothing
    c.Done();
    // Done sets Position to Max, and its last event has the state pisDeinitialize.
    QCOMPARE(c.Info().Position, 10);
    QCOMPARE(events.last().State, pisDeinitialize);
    c.SetSilent(true);
    c.Init(5, QString());
    QVERIFY(c.Info().Silent); // kept over Init
    QCOMPARE(c.Info().Position, 0);
    QCOMPARE(c.Info().Title, QString());
  }

  void ThreadWithoutRunFunction()
  {
    TbfwProgressThread t;
    t.start();
    t.wait();
    // A thread with no run function returns -10, the same value as Execute with an empty job.
    QCOMPARE(t.Result(), -10);
  }

  void Silent_data()
  {
    QTest::addColumn<QString>("params");
    QTest::addColumn<bool>("windowShown");
    QTest::newRow("silent") << "silent=1" << false;
    // silent is found among the other keys, whatever their order.
    QTest::newRow("silent with more") << "from=3,silent=1,to=9" << false;
    QTest::newRow("empty is not silent") << "" << true;
    QTest::newRow("silent=0") << "silent=0" << true;
  }
  void Silent()
  {
    QFETCH(QString, params);
    QFETCH(bool, windowShown);
    bfwInstallProgressWindow();
    bool shown = false;
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
      if (qobject_cast<TbfwProgressWindow *>(QApplication::activeModalWidget()))
        shown = true;
    });
    poll->start(1);
    QSemaphore done;
    const int r = TbfwProgressDialog::Execute(
        [&](TbfwProgressDialog &D) {
          D.Progress().Init(2, QStringLiteral("Arbeit"));
          D.Progress().Update();
          // Let the UI thread see the window before the job ends.
          if (windowShown)
            for (int i = 0; i < 2000 && !shown; ++i)
              QThread::msleep(1);
          // A missing "to" reads as 0, giving 7; "to=9" gives 16.
          return D.GetParam(QStringLiteral("to")).toInt() + 7;
        },
        params);
    delete poll;
    QCOMPARE(shown, windowShown);
    QCOMPARE(r, params.contains(QLatin1String("to=9")) ? 16 : 7);
  }

  void WindowShowsReports()
  {
    bfwInstallProgressWindow();
    QSemaphore seen;
    QString label;
    int value = -1, maximum = -1;
    QString caption;
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
      auto *w = qobject_cast<TbfwProgressWindow *>(QApplication::activeModalWidget());
      // The poll waits for both the step 2 label and the caption, copies what the window shows,
      // then releases the job.
      if (w && w->Label()->text() == QLatin1String("Schritt 2") && w->windowTitle().startsWith("Kopieren")) {
        label = w->Label()->text();
        value = w->Bar()->value();
        maximum = w->Bar()->maximum();
        caption = w->windowTitle();
        poll->stop();
        seen.release();
      }
    });
    poll->start(1);
    QString error;
    const int r = TbfwProgressDialog::Execute(
        [&](TbfwProgressDialog &D) {
          D.Progress().Init(10, QStringLiteral("Schritt 1"));
          // Outside the range: the bar shows its end.
          D.Progress().Update(50, QStringLiteral("Schritt 2"), -1, QStringLiteral("Kopieren"));
          // The 20 s timeout makes the job return -1 so the test fails instead of hanging.
          if (!seen.tryAcquire(1, 20000))
            return -1;
          // A second phase: fresh bar, no new window.
          D.Progress().Init(4, QStringLiteral("Phase 2"));
          return 42;
        },
        QString(), &error);
    delete poll;
    QCOMPARE(r, 42);
    QCOMPARE(label, QStringLiteral("Schritt 2"));
    QCOMPARE(maximum, 10);
    // Position 50 against Max 10 shows as 10, the end of the bar.
    QCOMPARE(value, 10);
    QVERIFY(caption.startsWith(QStringLiteral("Kopieren")));
    QVERIFY(error.isEmpty());
    // The window is gone once Execute returns.
    QVERIFY(!QApplication::activeModalWidget());
  }

  void ThrowingJob_data()
  {
    QTest::addColumn<QString>("params");
    QTest::newRow("window") << "";
    QTest::newRow("silent") << "silent=1";
  }
  void ThrowingJob()
  {
    QFETCH(QString, params);
    bfwInstallProgressWindow();
    QString error;
    const int r = TbfwProgressDialog::Execute(
        [](TbfwProgressDialog &D) -> int {
          D.Progress().Init(3, QStringLiteral("x"));
          throw Exception(QStringLiteral("Datei nicht gefunden"));
        },
        params, &error);
    // Both with and without a window, the exception gives the Failed result and its message in
    // error.
    QCOMPARE(r, TbfwProgressThread::Failed);
    QCOMPARE(error, QStringLiteral("Datei nicht gefunden"));
    QVERIFY(!QApplication::activeModalWidget());
  }

  // With "delay" a job that ends in time shows no window; a longer one
  // shows it once the delay has passed.
  void DelayedWindow_data()
  {
    QTest::addColumn<int>("workMs");
    QTest::addColumn<bool>("windowShown");
    // With delay=500, a 50 ms job ends before any window shows, while a 1500 ms job shows one
    // after at least 450 ms, leaving slack for the timers.
    QTest::newRow("quick job") << 50 << false;
    QTest::newRow("long job") << 1500 << true;
  }
  void DelayedWindow()
  {
    QFETCH(int, workMs);
    QFETCH(bool, windowShown);
    bfwInstallProgressWindow();
    QElapsedTimer took;
    took.start();
    qint64 shownAfter = -1;
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
      if (shownAfter < 0 && qobject_cast<TbfwProgressWindow *>(QApplication::activeModalWidget()))
        shownAfter = took.elapsed();
    });
    poll->start(1);
    const int r = TbfwProgressDialog::Execute(
        [&](TbfwProgressDialog &) {
          QThread::msleep(ulong(workMs));
          return 5;
        },
        QStringLiteral("delay=500"));
    delete poll;
    QCOMPARE(r, 5);
    QCOMPARE(shownAfter >= 0, windowShown);
    if (windowShown)
      QVERIFY2(shownAfter >= 450, qPrintable(QString::number(shownAfter)));
    QVERIFY(!QApplication::activeModalWidget());
  }

  // A job that may be cancelled: its window has "Abbrechen"; a click asks
  // the job once (and the one who started it), the job ends at its next
  // look and the window with it.
  void CancelButton()
  {
    bfwInstallProgressWindow();
    int told = 0;
    QString labelAfterClick;
    bool enabledAfterClick = true;
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
      auto *w = qobject_cast<TbfwProgressWindow *>(QApplication::activeModalWidget());
      // The poll waits until a window with an enabled cancel button is up, which with delay=200
      // happens after about 200 ms.
      if (!w || !w->CancelButton() || !w->CancelButton()->isEnabled())
        return;
      QCOMPARE(w->CancelButton()->text(), QStringLiteral("Abbrechen"));
      QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
      labelAfterClick = w->Label()->text();
      enabledAfterClick = w->CancelButton()->isEnabled();
      // A second click changes nothing.
      QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
    });
    poll->start(10);
    QElapsedTimer took;
    took.start();
    TbfwProgressDialog d(
        [](TbfwProgressDialog &D) {
          D.Progress().Init(0, QStringLiteral("Lesen"));
          // The job checks Cancelled every millisecond for up to about 20 s.
          for (int i = 0; i < 20000 && !D.Cancelled(); ++i)
            QThread::msleep(1);
          return D.Cancelled() ? 1 : 0;
        },
        QStringLiteral("delay=200"));
    // told counts the calls to the cancel callback given by the one who starts the job.
    d.SetCancel([&] { ++told; });
    const int r = d.Run();
    delete poll;
    QCOMPARE(r, 1);
    QVERIFY(d.Cancelled());
    // Two clicks give one call, because the first click disables the button and changes the label.
    QCOMPARE(told, 1);
    QCOMPARE(labelAfterClick, QStringLiteral("Wird abgebrochen ..."));
    QVERIFY(!enabledAfterClick);
    // The job ends soon after the click, well inside its 20 s loop.
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(!QApplication::activeModalWidget());
  }

  void NoCallback()
  {
    // An empty job returns -10 even when silent.
    QCOMPARE(TbfwProgressDialog::Execute({}, QStringLiteral("silent=1")), -10);
  }
};

TRALO_TEST(Progress)
#include "tst_Progress.moc"
