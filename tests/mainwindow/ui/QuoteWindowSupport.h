#pragma once
// The main window in tests: what every window test sets up first, and the
// window started as the program starts it, on a database file given as its
// argument.
#include "tests/mainwindow/OfferteTestSupport.h"

#include "database/ui/uTransferDialog.h"

#include "framework/ubfwStyleManager.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "platform/widgets/wdgRibbon.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <type_traits>

namespace OfferteTest {

// The identity of the program, its file in a sandbox folder (the window's
// resource file is made beside it, not in the build) and the standard skin.
inline void PrepareWindowTests()
{
  FillIdentity();
  TbfwWindows::SetMyFilename(TraloTest::SandboxFolder(QStringLiteral("programm")) + QStringLiteral("/TraloCalculation"));
  bfwInstallSkinApplier();
  bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
}

// The start timer (which opens the file) has run when it returns. The
// window frees itself when closed.
inline TChldOfferteUH *StartWindow(const QString &AFile)
{
  SetArguments({AFile});
  auto *W = new TChldOfferteUH;
  W->show();
  (void)QTest::qWaitFor([W] { return !W->tmStart->isActive(); }, 20000);
  return W;
}

// StartWindow on AFile (empty: none) with the quote of contract AContract
// open; null when that failed.
inline QPointer<TChldOfferteUH> StartQuoteWindow(const QString &AFile, int AContract = 12)
{
  if (AFile.isEmpty())
    return {};
  QPointer<TChldOfferteUH> W = StartWindow(AFile);
  if (!QTest::qWaitFor([&W] { return !W || W->Controller().OpenState() == osDB; }) || !W ||
      W->Session().OpenQuote(AContract) != 0)
    return {};
  return W;
}

// Closes the window of a test without the save question and forgets the
// program arguments; for a test's cleanup.
inline void DiscardAndClose(QPointer<TChldOfferteUH> &AWindow)
{
  if (AWindow) {
    AWindow->Controller().SetModifications(0);
    AWindow->close();
    delete AWindow;
  }
  SetArguments({});
}

// Runs AStep (taking the window as T & or T *) on the next modal window of
// class T once it shows; polled, so a step may open it from a nested event
// loop. A step that returned early (a failed check) leaves the window
// open, and it is closed here so that nothing waits for a click.
template <class T, class F> void OnModal(F AStep)
{
  auto *Poll = new QTimer(qApp);
  Poll->setInterval(20);
  QObject::connect(Poll, &QTimer::timeout, qApp, [Poll, AStep] {
    auto *D = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!D || !D->isVisible())
      return;
    Poll->stop();
    Poll->deleteLater();
    if constexpr (std::is_invocable_v<F, T *>)
      AStep(D);
    else
      AStep(*D);
    if (D->isVisible())
      D->close();
  });
  Poll->start();
}

// The ribbon button of command AName that AWindow shows, clicked with the
// mouse.
inline void ClickRibbon(QWidget *AWindow, const QString &AName)
{
  for (QToolButton *B : AWindow->findChildren<QToolButton *>())
    if (B->defaultAction() && B->defaultAction()->objectName() == AName && B->isVisible()) {
      QTest::mouseClick(B, Qt::LeftButton);
      return;
    }
  QFAIL(qPrintable(QStringLiteral("no ribbon button ") + AName));
}

// The ribbon button of command AName (not a menu entry), shown and enabled
// after a click on the tab that holds it; null when there is none.
inline QToolButton *ShowRibbonButton(TChldOfferteUH *AWindow, const QString &AName)
{
  TRibbon *R = AWindow->rbMain;
  for (TRibbonTab *Tab : R->Tabs())
    for (TRibbonGroup *G : R->IsTabVisible(Tab) ? Tab->Groups() : QList<TRibbonGroup *>())
      for (QToolButton *B : G->Buttons())
        if (B->defaultAction() && B->defaultAction()->objectName() == AName && !B->isHidden()) {
          QTabBar *Bar = R->TabBar();
          for (int T = 0; T < Bar->count(); ++T)
            if (Bar->isTabVisible(T) && Bar->tabText(T).remove(u'&') == Tab->Caption())
              QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(T).center());
          return QTest::qWaitFor([B] { return B->isVisible() && B->isEnabled(); }, 5000) ? B : nullptr;
        }
  return nullptr;
}

// The user's way to a ribbon command wherever it is: a click on the tab
// that holds its button, then on the button once it shows and is enabled;
// false when there is no such button.
inline bool ClickRibbonCommand(TChldOfferteUH *AWindow, const QString &AName)
{
  QToolButton *B = ShowRibbonButton(AWindow, AName);
  if (B)
    QTest::mouseClick(B, Qt::LeftButton);
  return B;
}

// A mouse click on a widget once it shows.
inline void Click(QWidget *AWidget)
{
  QVERIFY(AWidget);
  QTRY_VERIFY(AWidget->isVisible());
  QTest::mouseClick(AWidget, Qt::LeftButton);
}

// Opens a combo box with a click and clicks its item AText in the list.
inline void PickItem(QComboBox *ACombo, const QString &AText)
{
  QVERIFY(ACombo);
  const int Index = ACombo->findText(AText);
  QVERIFY2(Index >= 0, qPrintable(AText));
  Click(ACombo);
  QAbstractItemView *List = ACombo->view();
  QTRY_VERIFY(List->isVisible());
  // The list takes no click as quick as a double click after it opened.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  const QModelIndex I = List->model()->index(Index, ACombo->modelColumn());
  List->scrollTo(I);
  QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualRect(I).center());
  QTRY_VERIFY(!List->isVisible());
  QCOMPARE(ACombo->currentIndex(), Index);
}

// A click (or a double click) on a cell of a view.
inline void ClickCell(QAbstractItemView *AView, const QModelIndex &AIndex, bool ADouble = false)
{
  QVERIFY(AIndex.isValid());
  AView->scrollTo(AIndex);
  const QPoint At = AView->visualRect(AIndex).center();
  QTest::mouseClick(AView->viewport(), Qt::LeftButton, {}, At);
  if (ADouble)
    QTest::mouseDClick(AView->viewport(), Qt::LeftButton, {}, At);
}

// The scheme-result grid of "Kalkulation" (its tab shown), its first row
// clicked: the ribbon's commands then act on it.
inline void FocusSchemeResults(TChldOfferteUH *AWindow)
{
  QVERIFY(ClickRibbonCommand(AWindow, QStringLiteral("mbStammdaten")));
  TOfferteDetails *Details = AWindow->pagesDetails;
  QTabBar *Tabs = Details->tabBar();
  QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Details->indexOf(Details->tabBerechnungsschema)).center());
  QTableView *Grid = Details->gridBerechnungResultView;
  QTRY_VERIFY(Grid->isVisible());
  // The ribbon's command follows the focus, which needs an active window.
  QApplication::setActiveWindow(AWindow);
  QVERIFY(QTest::qWaitForWindowActive(AWindow));
  ClickCell(Grid, Grid->model()->index(0, 0));
  QTRY_COMPARE(QApplication::focusWidget(), Grid);
}

// Keys for AText; a character beyond ASCII ("ü", "’") as the keyboard
// sends it, a key event with its text.
inline void KeyClicks(QWidget *AWidget, const QString &AText)
{
  for (QChar C : AText)
    if (C.unicode() > 0x7f)
      QTest::sendKeyEvent(QTest::Click, AWidget, Qt::Key_unknown, QString(C), Qt::NoModifier);
    else
      QTest::keyClick(AWidget, C.toLatin1());
}

// Clicks into a box, selects what it holds and types AText over it.
inline void TypeOver(QWidget *ABox, const QString &AText)
{
  QVERIFY(ABox);
  // Offscreen, a window that a closed one leaves behind is not made active
  // again by itself.
  if (!ABox->window()->isActiveWindow()) {
    ABox->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ABox->window()));
  }
  Click(ABox);
  QTRY_VERIFY(ABox->hasFocus());
  QTest::keyClick(ABox, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(ABox, AText);
}

// Types AText over the box's text and leaves the box, which hands the text
// to its field.
inline void TypeAndLeave(QLineEdit *AEdit, const QString &AText)
{
  AEdit->setFocus();
  AEdit->selectAll();
  QTest::keyClicks(AEdit, AText);
  AEdit->clearFocus();
}

// The cell in the column captioned AColumn of the first addition in the
// room dialog's additions grid (rows sit below their type's group row);
// invalid when there is none.
inline QModelIndex FirstAdditionCell(QAbstractItemModel *AModel, const QString &AColumn)
{
  int Column = -1;
  for (int C = 0; C < AModel->columnCount(); ++C)
    if (AModel->headerData(C, Qt::Horizontal).toString() == AColumn)
      Column = C;
  QModelIndex Row = AModel->index(0, 0);
  while (Row.isValid() && AModel->rowCount(Row) > 0)
    Row = AModel->index(0, 0, Row);
  return Column >= 0 && Row.isValid() ? Row.siblingAtColumn(Column) : QModelIndex();
}

// The transfer wizard's file dialog answers AFile and the folder is not
// shown while it lives; the hooks go back as they were however a test ends.
struct TTransferFileHooks
{
  explicit TTransferFileHooks(const QString &AFile)
  {
    TDlgTransfer::ShowFolderHook() = [](const QString &) {};
    TDlgTransfer::FileDialogHook() = [AFile](QWidget *, bool, const QString &, const QString &) { return AFile; };
  }
  ~TTransferFileHooks()
  {
    TDlgTransfer::FileDialogHook() = Dialog;
    TDlgTransfer::ShowFolderHook() = Folder;
  }
  TTransferFileHooks(const TTransferFileHooks &) = delete;
  TTransferFileHooks &operator=(const TTransferFileHooks &) = delete;

private:
  TDlgTransfer::TFileDialog Dialog = TDlgTransfer::FileDialogHook();
  std::function<void(const QString &)> Folder = TDlgTransfer::ShowFolderHook();
};

} // namespace OfferteTest
