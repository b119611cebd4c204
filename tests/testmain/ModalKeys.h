#pragma once
// Answers the next modal dialog from the keyboard, as a user would: every
// key goes through the dialog's window to the control that has the focus,
// so default buttons, focused buttons and edit boxes all play their part.
//
//   TraloTest::TModalKeys Keys({Qt::Key_Return});
//   const int R = ShowMessageDialog(...);
//   QVERIFY(Keys.Closed);
//
// Dialogs = 2 answers two dialogs in turn (a message after a message);
// Accept picks the dialogs meant (others, a progress window say, are left
// alone). A dialog that the keys leave open is rejected, so the test goes on
// and can fail on Closed instead of hanging.
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace TraloTest {

class TModalKeys
{
public:
  // ATyped (plain ASCII) is typed first, then AKeys are pressed.
  explicit TModalKeys(QList<Qt::Key> AKeys, const QString &ATyped = QString())
      : FKeys(std::move(AKeys)), FTyped(ATyped)
  {
    FPoll.setInterval(5);
    QObject::connect(&FPoll, &QTimer::timeout, [this] { Poll(); });
    FPoll.start();
  }

  int Dialogs = 1;                          // how many dialogs to answer
  std::function<bool(QWidget *)> Accept;    // empty: any modal dialog
  std::function<void(QWidget *)> OnShown;   // sees each dialog before the first key

  bool Shown = false;  // a modal dialog came up
  bool Closed = false; // the keys closed it (every one of them)
  QString Title;       // its window title (the last one's)
  int Count = 0;       // dialogs answered

private:
  void Poll()
  {
    QPointer<QWidget> D = QApplication::activeModalWidget();
    if (!D || !D->isVisible() || !D->windowHandle() || (Accept && !Accept(D)))
      return;
    if (++Count >= Dialogs)
      FPoll.stop();
    Title = D->windowTitle();
    if (OnShown)
      OnShown(D);
    QWindow *W = D->windowHandle();
    for (const QChar C : FTyped)
      if (D && D->isVisible())
        QTest::keyClick(W, C.toLatin1());
    for (const Qt::Key K : FKeys) {
      if (!D || !D->isVisible())
        break;
      QTest::keyClick(W, K);
    }
    const bool ThisClosed = !D || !D->isVisible();
    Closed = ThisClosed && (Closed || !Shown);
    Shown = true;
    if (!ThisClosed) {
      if (auto *Dlg = qobject_cast<QDialog *>(D.data()))
        Dlg->reject();
      else
        D->close();
    }
  }

  QList<Qt::Key> FKeys;
  QString FTyped;
  QTimer FPoll;
};

} // namespace TraloTest
