#pragma once
// The small window of a running job: a text line over a progress bar, the
// elapsed time in the caption. The user cannot close it; the job does.
#include "framework/ubfwProgress.h"

#include <QDialog>

class QLabel;
class QProgressBar;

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

  QLabel *Label() const { return FLabel; }
  QProgressBar *Bar() const { return FBar; }

  void reject() override;

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  QLabel *FLabel;
  QProgressBar *FBar;
  bool FClosing = false;
};

// Installs the window for every non-silent job.
void bfwInstallProgressWindow();
