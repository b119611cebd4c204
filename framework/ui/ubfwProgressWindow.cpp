/*
 * Modal dialog that implements TbfwProgressView. RunModal schedules the job's start and runs the
 * dialog; the job then calls SetText and SetProgress and finally Close. FClosing gates every way
 * out: until Close sets it, closeEvent ignores the close, and reject (Escape) only asks for
 * cancellation when a cancel button exists. SetCancel adds that button once and makes the window
 * taller to fit it.
 */
#include "framework/ui/ubfwProgressWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TbfwProgressWindow::TbfwProgressWindow(QWidget *AOwner) : QDialog(AOwner)
{
  setObjectName(QStringLiteral("ProgressWindow"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  setModal(true);
  setFixedSize(350, 100);
  FLabel = new QLabel(this);
  FLabel->setGeometry(8, 8, width() - 16, FLabel->sizeHint().height());
  FBar = new QProgressBar(this);
  FBar->setTextVisible(false);
  FBar->setGeometry(8, FLabel->height() + 8, width() - 16, 22);
}

void TbfwProgressWindow::RunModal(const QString &ACaption, std::function<void()> AStart)
{
  setWindowTitle(ACaption);
  // The work starts once the window has been painted.
  QTimer::singleShot(100, this, [AStart] { AStart(); });
  // A Close that came before this point has already set FClosing; exec is then skipped, as nothing
  // would be left to end its loop.
  if (!FClosing)
    exec();
}

void TbfwProgressWindow::SetText(const QString &AText) { FLabel->setText(AText); }

QString TbfwProgressWindow::Text() const { return FLabel->text(); }

void TbfwProgressWindow::SetProgress(int AMax, int APosition)
{
  FBar->setRange(0, AMax);
  FBar->setValue(APosition);
  // repaint draws at once instead of queuing an update, so the bar moves even while the caller
  // keeps the event loop busy.
  FBar->repaint();
}

void TbfwProgressWindow::Close()
{
  FClosing = true;
  QDialog::done(QDialog::Accepted);
}

void TbfwProgressWindow::SetCancel(std::function<void()> ACancel)
{
  FCancel = std::move(ACancel);
  if (FCancelButton)
    return;
  FCancelButton = new QPushButton(QCoreApplication::translate("bfwProgress", "Abbrechen"), this);
  FCancelButton->setObjectName(QStringLiteral("btnAbbrechen"));
  setFixedSize(width(), height() + 32);
  FCancelButton->setGeometry(width() - 8 - 100, FBar->geometry().bottom() + 12, 100, 26);
  connect(FCancelButton, &QPushButton::clicked, this, [this] { AskCancel(); });
}

void TbfwProgressWindow::AskCancel()
{
  // Nothing happens without a callback or once the button is disabled, so the callback runs at
  // most once.
  if (!FCancel || !FCancelButton->isEnabled())
    return;
  // Once: the job ends at its next look, which may take a moment.
  FCancelButton->setEnabled(false);
  FLabel->setText(QCoreApplication::translate("bfwProgress", "Wird abgebrochen ..."));
  FCancel();
}

void TbfwProgressWindow::reject()
{
  if (FClosing)
    QDialog::reject();
  else if (FCancelButton)
    AskCancel();
}

void TbfwProgressWindow::closeEvent(QCloseEvent *AEvent)
{
  if (FClosing)
    QDialog::closeEvent(AEvent);
  else
    AEvent->ignore();
}

void bfwInstallProgressWindow()
{
  bfwSetProgressViewFactory(
      [] { return std::unique_ptr<TbfwProgressView>(new TbfwProgressWindow(QApplication::activeWindow())); });
}
