#pragma once
// Long operations: a callback runs on a worker thread and reports through a
// progress caller; the UI thread keeps handling events, and the reports reach
// the window as queued calls. With "silent=1" (or when no window is
// installed, as in tests) the job runs without a window. With "delay=N" the
// window shows only once the job has run N milliseconds (meanwhile the UI
// thread takes no input), so quick jobs show none. A job given SetCancel
// gets a button "Abbrechen" in its window; the job asks Cancelled().
#include <QAtomicInt>
#include <QObject>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/rtl/rtlClasses.h"

enum TbfwProgressInfoState { pisNotActive, pisInitialize, pisRunning, pisDeinitialize };

struct TbfwProgressInfo
{
  const void *Sender = nullptr;
  int Max = 0;
  int Position = 0;
  QString Text;
  QString Title;
  TbfwProgressInfoState State = pisNotActive;
  bool Silent = false;
};

using TbfwProgressEvent = std::function<void(const TbfwProgressInfo &)>;

class TbfwProgressCaller
{
public:
  TbfwProgressCaller(const void *AOwner, TbfwProgressEvent AProc);

  void Init(int AMax, const QString &AText);
  // APosition -1: one step on; ANewMax -1 and empty texts keep what is there.
  void Update(int APosition = -1, const QString &AText = {}, int ANewMax = -1, const QString &ATitle = {});
  void Done();
  void SetTitle(const QString &ATitle) { FInfo.Title = ATitle; }
  QString Title() const { return FInfo.Title; }
  const TbfwProgressInfo &Info() const { return FInfo; }
  void SetSilent(bool ASilent) { FInfo.Silent = ASilent; }
  void SetEventProc(TbfwProgressEvent AProc) { FEvent = std::move(AProc); }

private:
  void Fire();
  void Reset();

  TbfwProgressEvent FEvent;
  TbfwProgressInfo FInfo;
  const void *FOwner;
};

using TbfwProgressThreadCallback = std::function<int()>;

class TbfwProgressThread : public QThread
{
  Q_OBJECT
public:
  // The result without a run function.
  static constexpr int NoRunFunction = -10;
  // The result when the run function raised; its message is kept.
  static constexpr int Failed = -11;

  explicit TbfwProgressThread(QObject *AParent = nullptr) : QThread(AParent) {}
  void SetRunFunction(TbfwProgressThreadCallback AFunction) { FRunFunction = std::move(AFunction); }
  int Result() const { return FResult; }
  QString ErrorMessage() const { return FErrorMessage; }

protected:
  void run() override;

private:
  TbfwProgressThreadCallback FRunFunction;
  int FResult = 0;
  QString FErrorMessage;
};

// The window of a running job; the UI installs a factory for it.
class TbfwProgressView
{
public:
  virtual ~TbfwProgressView() = default;
  // Shows the window and runs its modal loop until Close; AStart is called
  // once, shortly after the window is up.
  virtual void RunModal(const QString &ACaption, std::function<void()> AStart) = 0;
  virtual void SetCaption(const QString &ACaption) = 0;
  virtual void SetText(const QString &AText) = 0;
  virtual QString Text() const = 0;
  // APosition is already within 0..AMax.
  virtual void SetProgress(int AMax, int APosition) = 0;
  virtual void Close() = 0;
  // Offers the user to cancel the job: ACancel is called (on the UI
  // thread) when the user asks. A window without a way to cancel ignores it.
  virtual void SetCancel(std::function<void()> ACancel) {}
};

using TbfwProgressViewFactory = std::function<std::unique_ptr<TbfwProgressView>()>;
void bfwSetProgressViewFactory(TbfwProgressViewFactory AFactory);

class TbfwProgressDialog;
using TbfwProgressCallback = std::function<int(TbfwProgressDialog &)>;

class TbfwProgressDialog : public QObject
{
  Q_OBJECT
public:
  // Runs ACallback on the worker thread and returns its result; -10 without
  // a callback, -11 when it raised (LastErrorMessage() tells why).
  static int Execute(TbfwProgressCallback ACallback, const QString &AParamsCommaText,
                     QString *ALastErrorMessage = nullptr);

  TbfwProgressDialog(TbfwProgressCallback ACallback, const QString &AParamsCommaText);
  ~TbfwProgressDialog() override;

  int Run();
  TbfwProgressCaller &Progress() { return FProgress; }
  QString GetParam(const QString &AName) const { return FParams.Values(AName); }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString &ACaption) { FCaption = ACaption; }
  bool ShowElapsedTime() const { return FShowElapsed; }
  void SetShowElapsedTime(bool AShow) { FShowElapsed = AShow; }
  bool RunAsThread() const { return FRunAsThread; }
  int Result() const { return FResult; }
  QString LastErrorMessage() const { return FErrorMessage; }

  // Makes the job one the user may cancel (set before Run): the window
  // offers "Abbrechen", which sets Cancelled and calls AOnCancel (on the UI
  // thread; for what the job's own wait cannot notice, such as a server's
  // answer). The job ends by itself once it sees Cancelled.
  void SetCancel(std::function<void()> AOnCancel = [] {})
  {
    FOnCancel = std::move(AOnCancel);
  }
  bool Cancelled() const { return FCancelled.loadRelaxed() != 0; }
  // As the button does.
  void Cancel();

private:
  void OnProgress(const TbfwProgressInfo &AInfo);
  void HandleProgress(const TbfwProgressInfo &AInfo);
  void StartWork();
  void StartThread();
  void StartCaptionTimer();
  void MakeView();
  void UpdateCaption();

  TbfwProgressCaller FProgress;
  TbfwProgressCallback FCallback;
  TStringList FParams;
  int FResult = 0;
  QString FErrorMessage;
  QElapsedTimer FStart;
  QString FCaption;
  bool FRunAsThread = true;
  bool FShowElapsed = true;
  bool FStarted = false;
  std::unique_ptr<TbfwProgressView> FView;
  TbfwProgressThread *FThread = nullptr;
  class QTimer *FTimer = nullptr;
  std::function<void()> FOnCancel;
  QAtomicInt FCancelled;
  // The last report, as the UI thread has seen it.
  QString FShownText;
  int FShownMax = 0;
  int FShownPosition = 0;
};
