#pragma once
// TDlgHTTPDownload: the small modal dialog a module download runs in. It
// shows the module's title and the progress the internet object reports,
// and hears that progress only while it is open.
//
//   SetModuleDownloadRunner(&TDlgHTTPDownload::Execute);   // once, in main
#include "framework/ui/ubfwDialog.h"

class QLabel;
class QProgressBar;
class QTimer;
class THTTPConnection;

class TDlgHTTPDownload : public TbfwDialog
{
  Q_OBJECT
public:
  explicit TDlgHTTPDownload(QWidget *AParent = nullptr);
  ~TDlgHTTPDownload() override;

  // Shows the dialog, downloads and returns the download's result (0 saved,
  // 2 request failed, 3 exception, 4 empty answer).
  static int Execute(THTTPConnection &AConnection, const QString &AModuleID, const QString &AEdition,
                     const QString &ATitle, const QString &ALocalFilename);

  QProgressBar *progress;
  QLabel *laTitle;
  QLabel *laKb;
  QTimer *tmStart;

  // Escape and the close box wait for the download, which ends on its own
  // (at the latest after the transfer timeout).
  void reject() override;

private:
  void tmStartTimer();
  void Progress(double AProgressPercent, qint64 ATotalBytes, qint64 ABytes, const QString &ASpeed);
  void StopProgress();

  THTTPConnection *FConnection = nullptr;
  QString FModuleID;
  QString FEdition;
  QString FLocalFilename;
  int FResult = 0;
  bool FRunning = false;
  QMetaObject::Connection FProgress;
};
