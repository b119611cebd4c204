/*
 * Runs one module download inside a modal dialog and returns the download's result. Execute builds
 * the dialog on the stack, stores the connection and module data in it, starts a 10 ms single-shot
 * timer and enters the modal loop. When the timer fires, tmStartTimer connects the internet
 * object's OnProgress to the bar and label, runs DownloadModule to its end, cuts that connection
 * and closes the dialog. While FRunning is set, reject does nothing, so Escape cannot end the
 * dialog mid-download.
 */
#include "updater/ui/uHTTPConnectionDownloadDialog.h"

#include "framework/ubfwInternet.h"
#include "updater/uHTTPConnection.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TDlgHTTPDownload::TDlgHTTPDownload(QWidget *AParent) : TbfwDialog(AParent)
{
  setObjectName(QStringLiteral("DlgHTTPDownload"));
  setWindowTitle(tr("Modul herunterladen..."));
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
  auto *Layout = new QVBoxLayout(Client());
  laTitle = new QLabel(Client());
  laTitle->setObjectName(QStringLiteral("laTitle"));
  progress = new QProgressBar(Client());
  progress->setObjectName(QStringLiteral("progress"));
  progress->setRange(0, 100);
  progress->setTextVisible(false);
  laKb = new QLabel(Client());
  laKb->setObjectName(QStringLiteral("laKb"));
  Layout->addWidget(laTitle);
  Layout->addWidget(progress);
  Layout->addWidget(laKb);
  setMinimumWidth(360);
  tmStart = new QTimer(this);
  tmStart->setSingleShot(true);
  tmStart->setInterval(10);
  connect(tmStart, &QTimer::timeout, this, &TDlgHTTPDownload::tmStartTimer);
}

TDlgHTTPDownload::~TDlgHTTPDownload() { StopProgress(); }

void TDlgHTTPDownload::StopProgress()
{
  // The internet object lives on; a closed dialog must hear no more of it.
  if (FProgress)
    QObject::disconnect(FProgress);
  // Clearing the handle makes the destructor's second call a no-op after tmStartTimer has already
  // disconnected.
  FProgress = {};
}

int TDlgHTTPDownload::Execute(THTTPConnection &AConnection, const QString &AModuleID, const QString &AEdition,
                              const QString &ATitle, const QString &ALocalFilename)
{
  TDlgHTTPDownload Dlg(QApplication::activeWindow());
  Dlg.laTitle->setText(ATitle);
  Dlg.FConnection = &AConnection;
  Dlg.FModuleID = AModuleID;
  Dlg.FEdition = AEdition;
  Dlg.FLocalFilename = ALocalFilename;
  Dlg.FResult = 0;
  // The timer is started before ShowModal so it fires inside the modal loop; the dialog is then on
  // screen before the download blocks.
  Dlg.tmStart->start();
  Dlg.ShowModal();
  return Dlg.FResult;
}

void TDlgHTTPDownload::reject()
{
  if (!FRunning)
    TbfwDialog::reject();
}

void TDlgHTTPDownload::tmStartTimer()
{
  tmStart->stop();
  FRunning = true;
  FProgress = connect(&bfwInternet(), &TbfwInternet::OnProgress, this,
                      [this](double APercent, qint64 ATotal, qint64 ABytes, const QString &ASpeed, const QString &) {
                        Progress(APercent, ATotal, ABytes, ASpeed);
                      });
  FResult = DownloadModule(*FConnection, FModuleID, FEdition, FLocalFilename);
  StopProgress();
  FRunning = false;
  // Any nonzero result closes with mrAbort; Execute returns FResult itself, not the modal result.
  SetModalResult(FResult == 0 ? mrOk : mrAbort);
}

void TDlgHTTPDownload::Progress(double AProgressPercent, qint64 ATotalBytes, qint64 ABytes, const QString &ASpeed)
{
  // Clamped for the bar, e.g. 104.7 truncates to 104 and becomes 100, and -3 becomes 0.
  progress->setValue(qBound(0, int(AProgressPercent), 100));
  // Integer division, so 1536 bytes shows as 1 kb.
  laKb->setText(tr("%1 kb / %2 kb (%3)").arg(ABytes / 1024).arg(ATotalBytes / 1024).arg(ASpeed));
  // The download runs inside tmStartTimer, so the label is painted immediately instead of waiting
  // for the event loop.
  laKb->repaint();
}
