#include "framework/ui/ubfwProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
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
  if (!FClosing)
    exec();
}

void TbfwProgressWindow::SetText(const QString &AText) { FLabel->setText(AText); }

QString TbfwProgressWindow::Text() const { return FLabel->text(); }

void TbfwProgressWindow::SetProgress(int AMax, int APosition)
{
  FBar->setRange(0, AMax);
  FBar->setValue(APosition);
  FBar->repaint();
}

void TbfwProgressWindow::Close()
{
  FClosing = true;
  QDialog::done(QDialog::Accepted);
}

void TbfwProgressWindow::reject()
{
  if (FClosing)
    QDialog::reject();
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
