#pragma once
// The small window of a running job: a text line over a progress bar, the
// elapsed time in the caption. The user cannot close it; the job does. A
// job that may be cancelled gets the button "Abbrechen" (Escape does the
// same), which asks the job once to stop and waits for it.
#include "framework/ubfwProgress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TbfwProgressWindow : public QDialog, public TbfwProgressView
{
  Q_OBJECT
public:
  explicit TbfwProgressWindow(QWidget *AOwner);

  void RunModal(const QString &ACaption, std::function<void()> AStart) override;
  void SetCaption(const QString &ACaption) override { setWindowTitle(ACaption); }
  void SetText(const QString &AText) override;
  QString Text() const override;
  void SetProgress(int AMax, int APosition) override;
  void Close() override;
  void SetCancel(std::function<void()> ACancel) override;

  QLabel *Label() const { return FLabel; }
  QProgressBar *Bar() const { return FBar; }
  // Null unless the job may be cancelled.
  QPushButton *CancelButton() const { return FCancelButton; }

  void reject() override;

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void AskCancel();

  QLabel *FLabel;
  QProgressBar *FBar;
  QPushButton *FCancelButton = nullptr;
  std::function<void()> FCancel;
  bool FClosing = false;
};

// Installs the window for every non-silent job.
void bfwInstallProgressWindow();
