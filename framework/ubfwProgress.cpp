/*
 * Runs a job callback on a worker thread while the calling thread keeps an event loop, optionally
 * behind a modal window made by an installed factory. The job reports through the dialog's
 * progress caller; reports from the worker are queued to the dialog's thread, where HandleProgress
 * records them and drives the window. Run reads the "silent" and "delay" parameters, starts the
 * thread directly or from the window's start callback, waits for it, and takes its result and
 * error message. The worker's wrapper calls Done when the callback returns or raises, and that
 * closes the window.
 */
#include "framework/ubfwProgress.h"

#include "platform/rtl/rtlSysUtils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

namespace {
// This stays empty until the UI installs a factory; without one, Run never makes a window.
TbfwProgressViewFactory gViewFactory;
} // namespace

void bfwSetProgressViewFactory(TbfwProgressViewFactory AFactory) { gViewFactory = std::move(AFactory); }

// ---------------------------------------------------------------- caller

TbfwProgressCaller::TbfwProgressCaller(const void *AOwner, TbfwProgressEvent AProc)
    : FEvent(std::move(AProc)), FOwner(AOwner)
{
  // FInfo is default-constructed before this, so Silent starts as false.
  Reset();
}

void TbfwProgressCaller::Reset()
{
  // Silent survives a reset, so a SetSilent made before Init stays in effect.
  const bool silent = FInfo.Silent;
  FInfo = TbfwProgressInfo();
  FInfo.Sender = FOwner;
  FInfo.Silent = silent;
}

void TbfwProgressCaller::Init(int AMax, const QString &AText)
{
  Reset();
  FInfo.State = pisInitialize;
  FInfo.Max = AMax;
  FInfo.Text = AText;
  Fire();
}

void TbfwProgressCaller::Update(int APosition, const QString &AText, int ANewMax, const QString &ATitle)
{
  // Example: at Position 4, Update() reports 5, while Update(9) reports 9.
  FInfo.Position = APosition == -1 ? FInfo.Position + 1 : APosition;
  if (!AText.isEmpty())
    FInfo.Text = AText;
  if (ANewMax != -1)
    FInfo.Max = ANewMax;
  if (!ATitle.isEmpty())
    FInfo.Title = ATitle;
  FInfo.State = pisRunning;
  Fire();
}

void TbfwProgressCaller::Done()
{
  FInfo.State = pisDeinitialize;
  // A finished job shows a full bar, whatever the last position was.
  FInfo.Position = FInfo.Max;
  Fire();
}

void TbfwProgressCaller::Fire()
{
  if (FEvent)
    FEvent(FInfo);
}

// ---------------------------------------------------------------- thread

void TbfwProgressThread::run()
{
  // Without a run function the thread ends at once with NoRunFunction (-10).
  if (!FRunFunction) {
    FResult = NoRunFunction;
    return;
  }
  // An exception must not end the process, nor read as success (0).
  try {
    FResult = FRunFunction();
  } catch (const Exception &E) {
    FResult = Failed;
    FErrorMessage = E.Message();
  } catch (const std::exception &E) {
    FResult = Failed;
    FErrorMessage = QString::fromLocal8Bit(E.what());
  } catch (...) {
    FResult = Failed;
    FErrorMessage = QCoreApplication::translate("bfwProgress", "Unbekannter Fehler");
  }
}

// ---------------------------------------------------------------- dialog

TbfwProgressDialog::TbfwProgressDialog(TbfwProgressCallback ACallback, const QString &AParamsCommaText)
    : FProgress(this, {}), FCallback(std::move(ACallback)),
      FCaption(QCoreApplication::translate("bfwProgress", "Fortschritt"))
{
  // The parameters arrive as comma text of name=value pairs and are read later through GetParam.
  FParams.SetCommaText(AParamsCommaText);
  // The caller is built with no event; the handler is attached here because it captures this.
  FProgress.SetEventProc([this](const TbfwProgressInfo &AInfo) { OnProgress(AInfo); });
}

TbfwProgressDialog::~TbfwProgressDialog()
{
  // The thread is waited for before deletion because a running QThread must not be destroyed.
  if (FThread) {
    FThread->wait();
    delete FThread;
  }
}

int TbfwProgressDialog::Execute(TbfwProgressCallback ACallback, const QString &AParamsCommaText,
                                QString *ALastErrorMessage)
{
  TbfwProgressDialog d(std::move(ACallback), AParamsCommaText);
  const int r = d.Run();
  if (ALastErrorMessage)
    *ALastErrorMessage = d.LastErrorMessage();
  return r;
}

int TbfwProgressDialog::Run()
{
  // Only the exact text "1" makes the job silent.
  const bool silent = GetParam(QStringLiteral("silent")) == QLatin1String("1");
  FProgress.SetSilent(silent);
  FProgress.Init(100, QString());
  FStarted = true;
  // A job started inside another job's worker (the database a transfer
  // creates) runs without a window: widgets belong to the UI thread.
  const bool uiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  // A window needs all three: not silent, an installed factory, and running on the application's
  // main thread.
  const bool window = !silent && gViewFactory && uiThread;
  // A missing or non-numeric delay gives 0, and the window then shows at once.
  const int delay = GetParam(QStringLiteral("delay")).toInt();
  if (window && delay > 0) {
    // A job that ends within the delay shows no window; until then the
    // user's input waits, as it would for the window.
    StartThread();
    QEventLoop wait;
    connect(FThread, &QThread::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(delay, &wait, &QEventLoop::quit);
    // The thread may already have finished, and a finished signal emitted before the loop starts
    // would not be seen by it.
    if (!FThread->isFinished())
      wait.exec(QEventLoop::ExcludeUserInputEvents);
    // If the thread is still running after the delay, the window opens showing the last recorded
    // report. Its start callback closes it at once if the thread ended in the meantime, because
    // the finished handler found no view to close.
    if (!FThread->isFinished()) {
      MakeView();
      FView->RunModal(FCaption, [this] {
        StartCaptionTimer();
        if (FThread->isFinished())
          FView->Close();
      });
    }
  } else if (window) {
    MakeView();
    // The thread starts from the window's start callback, after the window is up.
    FView->RunModal(FCaption, [this] { StartWork(); });
  } else {
    StartWork();
  }
  // The window may close on Done before the thread has quite ended.
  if (FThread && !FThread->isFinished()) {
    QEventLoop loop;
    connect(FThread, &QThread::finished, &loop, &QEventLoop::quit);
    if (!FThread->isFinished())
      loop.exec();
  }
  // wait() makes sure run() has returned before its result and message are read.
  if (FThread) {
    FThread->wait();
    FResult = FThread->Result();
    FErrorMessage = FThread->ErrorMessage();
  }
  // The caption timer and the view live for one run; the thread is kept until destruction.
  delete FTimer;
  FTimer = nullptr;
  FView.reset();
  return FResult;
}

void TbfwProgressDialog::MakeView()
{
  // The cancel button is offered only when SetCancel was called before Run.
  FView = gViewFactory();
  if (FOnCancel)
    FView->SetCancel([this] { Cancel(); });
  FView->SetText(FShownText);
  FView->SetProgress(FShownMax, FShownPosition);
}

void TbfwProgressDialog::Cancel()
{
  // Only the first call runs AOnCancel; later calls find the flag already set to 1.
  if (FCancelled.fetchAndStoreRelaxed(1) == 0 && FOnCancel)
    FOnCancel();
}

void TbfwProgressDialog::StartCaptionTimer()
{
  // There is at most one timer, and only while a window exists.
  if (!FView || FTimer)
    return;
  FTimer = new QTimer;
  FTimer->setInterval(1000);
  connect(FTimer, &QTimer::timeout, this, [this] { UpdateCaption(); });
  FTimer->start();
}

void TbfwProgressDialog::StartWork()
{
  StartThread();
  StartCaptionTimer();
  if (!FView) {
    QEventLoop loop;
    connect(FThread, &QThread::finished, &loop, &QEventLoop::quit);
    if (!FThread->isFinished())
      loop.exec();
  }
}

void TbfwProgressDialog::StartThread()
{
  FStart.start();
  FThread = new TbfwProgressThread;
  if (FCallback) {
    FThread->SetRunFunction([this] {
      // The guard calls Done both on return and when the callback raises, so the window gets
      // pisDeinitialize either way.
      struct TDone { TbfwProgressCaller &P; ~TDone() { P.Done(); } } done{FProgress};
      return FCallback(*this);
    });
  }
  // This handler runs on the dialog's thread and closes the window when the thread ends. That also
  // covers a thread without a callback, which never calls Done.
  connect(FThread, &QThread::finished, this, [this] {
    if (FView)
      FView->Close();
  });
  FThread->start();
}

void TbfwProgressDialog::UpdateCaption()
{
  if (!FView)
    return;
  QString caption = FCaption;
  // Example: after 75 seconds the caption reads "Fortschritt (00:01:15)".
  if (FShowElapsed && FStart.isValid())
    caption += QStringLiteral(" (") + QTime(0, 0).addMSecs(FStart.elapsed()).toString(QStringLiteral("hh:mm:ss")) +
               QStringLiteral(")");
  FView->SetCaption(caption);
}

void TbfwProgressDialog::OnProgress(const TbfwProgressInfo &AInfo)
{
  // Reports made on the dialog's own thread, such as the Init in Run, are handled directly.
  if (QThread::currentThread() == thread()) {
    HandleProgress(AInfo);
    return;
  }
  // Reports from the worker: the controls belong to the UI thread.
  QMetaObject::invokeMethod(this, [this, AInfo] { HandleProgress(AInfo); }, Qt::QueuedConnection);
}

void TbfwProgressDialog::HandleProgress(const TbfwProgressInfo &AInfo)
{
  // What a window made later (after "delay") shows first.
  if (AInfo.State == pisInitialize || AInfo.State == pisRunning) {
    FShownText = AInfo.Text;
    // A negative maximum is recorded as 0 and the position is clamped: Max 50 with Position 70
    // records 50.
    FShownMax = qMax(0, AInfo.Max);
    FShownPosition = qBound(0, AInfo.Position, FShownMax);
  }
  if (!FView)
    return;
  const int max = qMax(0, AInfo.Max);
  switch (AInfo.State) {
  case pisInitialize:
    // A job that starts a new phase: fresh bar and text; the window stays.
    FView->SetProgress(max, 0);
    FView->SetText(AInfo.Text);
    break;
  case pisRunning:
    FView->SetProgress(max, qBound(0, AInfo.Position, max));
    // The text is set only when it differs from what the window shows.
    if (FView->Text() != AInfo.Text)
      FView->SetText(AInfo.Text);
    // A non-empty title replaces the caption for the rest of the job.
    if (!AInfo.Title.isEmpty()) {
      FCaption = AInfo.Title;
      UpdateCaption();
    }
    break;
  // Closing the window ends RunModal in Run.
  case pisDeinitialize: FView->Close(); break;
  case pisNotActive: break;
  }
}
