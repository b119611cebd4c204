#pragma once
// TTraloUpdates: asks the vendor's web service, at most every three days,
// whether a newer build of the program exists, and starts the update
// program TraloUpdates, at once or once the program has ended.
//
//   const int Build = TTraloUpdates::CheckNewVersion(false);
//   if (Build > 0 && <the user agrees>)
//     TTraloUpdates::StartUpdateApplication(sumRunAndClose, QString(), QString());
//
//   // at start-up, without holding the window up:
//   TTraloUpdates::CheckNewVersionAsync(false, this, [this](int ABuild) { ... });
//   ...
//   // at shut-down, after the message loop and before the instance locks go:
//   TTraloUpdates::StartUpdateApplicationAfterClose();
//
// The updater is started with an argument vector, never through a shell:
// the caller's parameters, "/r=" + product, "/start=" + this program's path
// as one argument each. It reads them back as switches.
#include "framework/ubfwInternet.h"

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

enum TTraloUpdatesStartUpdateMode { sumRunNow, sumRunAndClose };

class TTraloUpdates
{
public:
  // -3 the automatic check is switched off (option 2-5); -2 the last check
  // (option 2-4) is less than three days old and AForceNow is false; -1 an
  // exception (option 2-4 then keeps its value); 0 no newer build, also
  // when the service could not be reached or answered nothing usable;
  // otherwise the newer build number. Every check that gets an answer, or
  // none, stores its time in option 2-4.
  static int CheckNewVersion(bool AForceNow);
  // The same without waiting: ADone gets the result once the answer is
  // there or the check has failed (at once for -3 and -2), on the UI
  // thread, and never after AContext is gone. A failure is dropped quietly:
  // 0 as above, its reason in the debug channel ("update").
  static void CheckNewVersionAsync(bool AForceNow, QObject *AContext, std::function<void(int)> ADone);

  // What the answer may take: a few lines of XML within 20 s. Tests
  // shorten the deadline.
  static inline TbfwTransferLimits CheckLimits{16 * 1024, 20000};

  // The request CheckNewVersion posts: "checkversion" with module, product
  // and current build, as ISO-8859-1 XML.
  static QByteArray VersionRequest();
  // The build the service's answer names in its element "build" (blanks
  // around it aside); 0 when the answer is no such XML or the build no
  // decimal number within 32 bits.
  static int AnswerBuild(const QByteArray &AAnswer);

private:
  // -3 or -2 when the check does not run now, else 1.
  static int MayCheck(bool AForceNow);
  // Steps after the request: the answer (empty when there was none) read,
  // the time stored, the newer build or 0; -1 for an exception.
  static int TakeAnswer(const QByteArray &AAnswer);

public:

  // "TraloUpdates" in the folder of the running program.
  static QString UpdateApplicationFilename();
  static bool ExistsUpdateApplication();

  // The updater's arguments: AParameter split as a shell would split it,
  // "/r=" + AParamRegisterProductID when that is not empty, "/start=" + the
  // program's own path.
  static QStringList UpdateApplicationArguments(const QString &AParameter, const QString &AParamRegisterProductID);

  // sumRunNow starts the updater at once; sumRunAndClose keeps its
  // arguments for StartUpdateApplicationAfterClose (the caller closes the
  // main window). False when the updater is missing or did not start.
  static bool StartUpdateApplication(TTraloUpdatesStartUpdateMode AStartMode, const QString &AParameter,
                                     const QString &AParamRegisterProductID);
  // An updater start is waiting for the program's end.
  static bool StartAfterClosePending();
  // Called once the message loop has ended: starts the waiting updater,
  // once. Nothing when none waits.
  static void StartUpdateApplicationAfterClose();
};
