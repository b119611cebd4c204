/*
 * Tests for the wizard and OK/Cancel dialogs. Each case queues its clicks with a zero timer so
 * they run inside the modal loop started by Execute or ShowModal, then checks the modal result
 * afterwards. TTestWizard records its page hooks in Log and can veto a page change, redirect it to
 * another page, or refuse to finish. The expected logs fix the hook order: PageChanging first,
 * then BeforePageShow and AfterPageShow for the page that is really shown.
 */
#include "TraloTest.h"

#include "framework/ui/ubfwDialogWizard.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Logs each page hook with the page caption. VetoNext, Redirect and AllowFinish steer PageChanging
// and CanFinish, and Finished counts DoFinish calls.
class TTestWizard : public TbfwDialogWizard
{
public:
  explicit TTestWizard(QWidget *AParent = nullptr) : TbfwDialogWizard(AParent)
  {
    stepWelcome->SetCaption(QStringLiteral("Willkommen"));
    stepWelcome->SetHint(QStringLiteral("Erste Seite"));
  }
  QStringList Log;
  bool VetoNext = false;
  TbfwWizardPage *Redirect = nullptr;
  bool AllowFinish = true;
  int Finished = 0;

protected:
  void BeforePageShow(TbfwWizardPage *APage) override
  {
    Log << QStringLiteral("before ") + APage->Caption();
    TbfwDialogWizard::BeforePageShow(APage);
  }
  void AfterPageShow(TbfwWizardPage *APage) override { Log << QStringLiteral("after ") + APage->Caption(); }
  // ANew is passed by reference, so a redirect replaces the target page. When VetoNext is set it
  // wins and the redirect is ignored.
  void PageChanging(TbfwWizardPage *ACurrent, TbfwWizardPage *&ANew, bool AForward, bool &ACancel) override
  {
    Log << QStringLiteral("changing %1>%2 %3").arg(ACurrent->Caption(), ANew->Caption(), AForward ? "fwd" : "back");
    if (VetoNext)
      ACancel = true;
    else if (Redirect)
      ANew = Redirect;
  }
  bool CanFinish() override { return AllowFinish; }
  bool DoFinish() override
  {
    ++Finished;
    return true;
  }
};

// Runs AAct from the event loop only once AWizard is the active modal widget, that is, after its
// modal loop has started. If the wizard is not modal by then, the action is silently dropped,
// which is why tests check a flag set inside it. The timer takes AWizard as its context, so it
// does not fire once the wizard is gone.
void WhenShown(QWidget *AWizard, std::function<void()> AAct)
{
  QTimer::singleShot(0, AWizard, [AWizard, AAct] {
    if (QApplication::activeModalWidget() == AWizard)
      AAct();
  });
}

} // namespace

class DialogWizard : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void OnePageStartsFinishable()
  {
    TTestWizard w;
    bool checked = false;
    WhenShown(&w, [&] {
      // With only one page, neither Prior nor Next is enabled, but Finish is.
      QVERIFY(!w.btnPrior->isEnabled());
      QVERIFY(!w.btnNext->isEnabled());
      QVERIFY(w.btnFinish->isEnabled());
      QCOMPARE(w.laTitle->text(), QStringLiteral("Willkommen"));
      QCOMPARE(w.laTitle2->text(), QStringLiteral("Erste Seite"));
      checked = true;
      w.btnFinish->click();
    });
    QVERIFY(w.Execute());
    QVERIFY(checked);
    QCOMPARE(w.ModalResult(), mrOk);
    // The first page runs its show hooks once, with no PageChanging before them.
    QCOMPARE(w.Log, (QStringList{"before Willkommen", "after Willkommen"}));
  }

  void CaptionsGetAccelerators()
  {
    TTestWizard w;
    WhenShown(&w, [&] { w.reject(); });
    QVERIFY(!w.Execute());
    // The button captions get accelerators; Abbrechen is expected to stay without one.
    QCOMPARE(w.btnPrior->text(), QStringLiteral("< &Zurück"));
    QCOMPARE(w.btnNext->text(), QStringLiteral("&Weiter >"));
    QCOMPARE(w.btnFinish->text(), QStringLiteral("&Fertigstellen"));
    QCOMPARE(w.btnCancel->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(w.ModalResult(), mrCancel);
  }

  void NextBackAndVeto()
  {
    TTestWizard w;
    // AddPage returns the new page, which is used below to check ActivePage.
    TbfwWizardPage *p2 = w.AddPage(QStringLiteral("Zwei"), QStringLiteral("Hinweis zwei"));
    w.AddPage(QStringLiteral("Drei"));
    WhenShown(&w, [&] {
      w.Log.clear();
      w.btnNext->click();
      QCOMPARE(w.ActivePage(), p2);
      QVERIFY(w.btnPrior->isEnabled());
      QVERIFY(w.btnNext->isEnabled());
      QVERIFY(!w.btnFinish->isEnabled());
      QCOMPARE(w.laTitle2->text(), QStringLiteral("Hinweis zwei"));
      // Going forward logs the change with the old and new captions, then both show hooks for the
      // new page.
      QCOMPARE(w.Log, (QStringList{"changing Willkommen>Zwei fwd", "before Zwei", "after Zwei"}));

      w.Log.clear();
      w.VetoNext = true;
      w.btnNext->click();
      QCOMPARE(w.ActivePage(), p2); // kept, and no BeforePageShow
      QCOMPARE(w.Log, (QStringList{"changing Zwei>Drei fwd"}));

      w.Log.clear();
      w.VetoNext = false;
      w.btnPrior->click();
      // Going back from the second page lands on index 0 and logs "back".
      QCOMPARE(w.pages->currentIndex(), 0);
      QCOMPARE(w.Log, (QStringList{"changing Zwei>Willkommen back", "before Willkommen", "after Willkommen"}));
      w.reject();
    });
    QVERIFY(!w.Execute());
  }

  void RedirectSkipsAPage()
  {
    TTestWizard w;
    w.AddPage(QStringLiteral("Zwei"));
    TbfwWizardPage *p3 = w.AddPage(QStringLiteral("Drei"));
    w.Redirect = p3;
    WhenShown(&w, [&] {
      w.Log.clear();
      w.btnNext->click();
      QCOMPARE(w.ActivePage(), p3);
      // PageChanging still logs Zwei as the target, but the show hooks run for Drei, the page that
      // replaced it.
      QCOMPARE(w.Log, (QStringList{"changing Willkommen>Zwei fwd", "before Drei", "after Drei"}));
      // Drei is the last page, so Finish is enabled and Next is not.
      QVERIFY(w.btnFinish->isEnabled());
      QVERIFY(!w.btnNext->isEnabled());
      w.btnFinish->click();
    });
    QVERIFY(w.Execute());
  }

  void FinishWithoutCanFinishStaysOpen()
  {
    TTestWizard w;
    w.AllowFinish = false;
    bool stillOpen = false;
    WhenShown(&w, [&] {
      w.btnFinish->click();
      // With CanFinish false, the Finish click neither closes the dialog nor calls DoFinish.
      stillOpen = w.isVisible() && w.Finished == 0;
      w.AllowFinish = true;
      w.btnFinish->click();
    });
    QVERIFY(w.Execute());
    QVERIFY(stillOpen);
    // Only the second click, after AllowFinish was set, reached DoFinish.
    QCOMPARE(w.Finished, 1);
  }

  void EscapeAndCloseBoxGiveCancel_data()
  {
    QTest::addColumn<bool>("escape");
    QTest::newRow("escape") << true;
    QTest::newRow("close box") << false;
  }
  void EscapeAndCloseBoxGiveCancel()
  {
    QFETCH(bool, escape);
    TbfwDialogOKCancel d;
    // Escape and closing the window both have to end ShowModal with mrCancel.
    QTimer::singleShot(0, &d, [&] {
      if (escape)
        QTest::keyClick(&d, Qt::Key_Escape);
      else
        d.close();
    });
    QCOMPARE(d.ShowModal(), mrCancel);
  }

  void OkAndCancelButtons()
  {
    TbfwDialogOKCancel d;
    QTimer::singleShot(0, &d, [&] { d.btnOK->click(); });
    // The same dialog object is shown modally twice, and each run returns the result of the button
    // pressed in it.
    QCOMPARE(d.ShowModal(), mrOk);
    QTimer::singleShot(0, &d, [&] { d.btnAbbrechen->click(); });
    QCOMPARE(d.ShowModal(), mrCancel);
    QCOMPARE(d.btnAbbrechen->text(), QStringLiteral("Abbrechen"));
  }

  void CreateAndShowModal()
  {
    // No context object is given here, so the timer finds the dialog as the active modal widget
    // and clicks OK only if it is a TbfwDialogOK.
    QTimer::singleShot(0, [] {
      if (auto *d = qobject_cast<TbfwDialogOK *>(QApplication::activeModalWidget()))
        d->btnOK->click();
    });
    QCOMPARE(TbfwDialog::CreateAndShowModal<TbfwDialogOK>(nullptr), mrOk);
  }
};

TRALO_TEST(DialogWizard)
#include "tst_DialogWizard.moc"
