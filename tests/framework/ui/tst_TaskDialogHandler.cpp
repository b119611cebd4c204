/*
 * Drives the message, task and input dialogs through TbfwTaskDialogHandler, which init installs
 * and cleanup removes around every test, and checks what the blocking Show functions return.
 * Before each blocking call, a test arms WhenShown or TModalKeys. These act from inside the
 * dialog's own event loop and close it. Once the call returns, the test compares the result, the
 * title or what was seen. Results are compared as plain numbers per row, such as 6 for Yes and 7
 * for No.
 */
#include "ModalKeys.h"
#include "TraloTest.h"

#include "framework/ui/ubfwTaskDialogHandler.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QLineEdit>
#include <QTimer>

namespace {

// Acts on the task dialog once it is on the screen.
void WhenShown(std::function<void(TTaskDialog *)> AAct)
{
  // The timer has no parent and deletes itself through deleteLater once it has acted. It polls
  // every 5 ms because the dialog appears only after the blocking call has started.
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, AAct] {
    // Keys reach a window's shortcuts only once it is active, as for a user.
    auto *d = qobject_cast<TTaskDialog *>(QApplication::activeModalWidget());
    if (d && d->isActiveWindow()) {
      // Stops before acting, so no later tick can run AAct a second time.
      poll->stop();
      poll->deleteLater();
      AAct(d);
    }
  });
  poll->start(5);
}

// Turns a space-separated list such as "Tab Return" into Key_Tab, Key_Return. An unknown word
// becomes Key_unknown, and an empty string gives an empty list.
QList<Qt::Key> KeysOf(const QString &ANames)
{
  QList<Qt::Key> Keys;
  for (const QString &N : ANames.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    Keys << (N == QLatin1String("Return")   ? Qt::Key_Return
             : N == QLatin1String("Enter")  ? Qt::Key_Enter
             : N == QLatin1String("Escape") ? Qt::Key_Escape
             : N == QLatin1String("Tab")    ? Qt::Key_Tab
             : N == QLatin1String("Up")     ? Qt::Key_Up
                                            : Qt::Key_unknown);
  return Keys;
}

} // namespace

class TaskDialogHandler : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  // Every test runs with FHandler as the message handler; the previous one is put back afterwards.
  void init() { FOld = bfwSetMessageHandler(&FHandler); }
  void cleanup() { bfwSetMessageHandler(FOld); }

  void Answer_data()
  {
    QTest::addColumn<bool>("message"); // ShowMessageDialog, else ShowTaskDialog
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("pressed"); // caption, or "Escape" / "Close"
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("result");
    // Results by button across these rows: OK 1, Cancel 2 (also Escape and the close box), Abort
    // 3, Retry 4, Ignore 5, Yes 6, No 7, No to all 9, Yes to all 10, and Help 0.
    QTest::newRow("confirmation yes") << true << int(mtConfirmation) << int(mbYesNo) << "&Ja" << "Bestätigung" << 6;
    QTest::newRow("confirmation no") << true << int(mtConfirmation) << int(mbYesNo) << "&Nein" << "Bestätigung"
                                     << 7;
    QTest::newRow("confirmation escape") << true << int(mtConfirmation) << int(mbYesNo) << "Escape"
                                         << "Bestätigung" << 2;
    QTest::newRow("warning ok") << true << int(mtWarning) << int(mbOK) << "OK" << "Warnung" << 1;
    QTest::newRow("error cancel") << true << int(mtError) << int(mbOKCancel) << "Abbrechen" << "Fehler" << 2;
    QTest::newRow("information close box") << true << int(mtInformation) << int(mbOK) << "Close" << "Information"
                                           << 2;
    // Titles differ by call: the message dialog says "Bestätigung" and "Information", while the
    // task dialog says "Bestätigen" and "Informationen".
    QTest::newRow("task information") << false << int(mtInformation) << int(mbOK) << "OK" << "Informationen" << 1;
    QTest::newRow("task confirmation") << false << int(mtConfirmation) << int(mbYesNoCancel) << "&Nein"
                                       << "Bestätigen" << 7;
    // In a task dialog, Abort is captioned "Schliessen".
    QTest::newRow("task abort") << false << int(mtWarning) << (mbAbort | mbRetry) << "Schliessen" << "Warnung" << 3;
    QTest::newRow("task retry") << false << int(mtWarning) << (mbAbort | mbRetry) << "&Wiederholen" << "Warnung"
                                << 4;
    QTest::newRow("ignore") << false << int(mtError) << (mbIgnore | mbHelp) << "&Ignorieren" << "Fehler" << 5;
    QTest::newRow("help") << false << int(mtError) << (mbIgnore | mbHelp) << "&Hilfe" << "Fehler" << 0;
    QTest::newRow("yes to all, fourth custom") << false << int(mtConfirmation)
                                               << (mbIgnore | mbAll | mbNoToAll | mbYesToAll) << "A&lle Ja"
                                               << "Bestätigen" << 10;
    QTest::newRow("no to all") << false << int(mtConfirmation) << (mbIgnore | mbAll | mbNoToAll | mbYesToAll)
                               << "&Alle Nein" << "Bestätigen" << 9;
  }
  void Answer()
  {
    QFETCH(bool, message);
    QFETCH(int, kind);
    QFETCH(int, buttons);
    QFETCH(QString, pressed);
    QFETCH(QString, title);
    QFETCH(int, result);
    QString seenTitle;
    // The lambda captures locals by reference; it runs before the Show call below returns.
    WhenShown([&](TTaskDialog *d) {
      seenTitle = d->windowTitle();
      if (pressed == QLatin1String("Escape")) {
        QTest::keyClick(d, Qt::Key_Escape);
      } else if (pressed == QLatin1String("Close")) {
        d->close();
      } else {
        for (QAbstractButton *b : d->Buttons())
          if (b->text() == pressed) {
            b->click();
            return;
          }
        QFAIL("button not found");
      }
    });
    // ShowTaskDialog gets -1 as its default-button argument, the same "none" value the
    // ReturnAndEscape rows use.
    const int r = message ? ShowMessageDialog(QStringLiteral("Inhalt"), TMsgDlgType(kind), buttons)
                          : ShowTaskDialog(QStringLiteral("Inhalt"), QString(), TMsgDlgType(kind),
                                           QStringLiteral("Anweisung"), -1, 0, buttons);
    QCOMPARE(seenTitle, title);
    QCOMPARE(r, result);
  }

  // Return presses the default button: the one the caller named, else the
  // dialog's first one; a button the user tabbed to wins; Escape gives
  // Cancel whatever the buttons.
  void ReturnAndEscape_data()
  {
    QTest::addColumn<QString>("call"); // message, task, destructive or links
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton"); // button index; for links the link (0, 1); -1 none
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("result");
    // -1 means no button is named, so the dialog picks its default itself.
    const int none = -1;
    QTest::newRow("ok, return") << "message" << int(mbOK) << none << "Return" << 1;
    QTest::newRow("ok, enter") << "message" << int(mbOK) << none << "Enter" << 1;
    QTest::newRow("ok, escape") << "message" << int(mbOK) << none << "Escape" << 2;
    QTest::newRow("ok named, return") << "message" << int(mbOK) << int(mbnOK) << "Return" << 1;
    QTest::newRow("ok cancel, return") << "message" << int(mbOKCancel) << none << "Return" << 1;
    QTest::newRow("ok cancel, escape") << "message" << int(mbOKCancel) << none << "Escape" << 2;
    // Naming Cancel makes Return give 2.
    QTest::newRow("ok cancel, cancel named, return") << "message" << int(mbOKCancel) << int(mbnCancel) << "Return"
                                                    << 2;
    QTest::newRow("yes no, return") << "message" << int(mbYesNo) << none << "Return" << 6;
    QTest::newRow("yes no, escape") << "message" << int(mbYesNo) << none << "Escape" << 2;
    QTest::newRow("yes no, tab to no, return") << "message" << int(mbYesNo) << none << "Tab Return" << 7;
    QTest::newRow("yes no, no named, return") << "message" << int(mbYesNo) << int(mbnNo) << "Return" << 7;
    QTest::newRow("yes no, no named, escape") << "message" << int(mbYesNo) << int(mbnNo) << "Escape" << 2;
    QTest::newRow("yes no, no named, tab to yes, return") << "message" << int(mbYesNo) << int(mbnNo)
                                                          << "Tab Return" << 6;
    // Naming a button that is not in the set falls back to the first button, Yes.
    QTest::newRow("yes no, ok named is no button, return") << "message" << int(mbYesNo) << int(mbnOK) << "Return"
                                                           << 6;
    QTest::newRow("yes no cancel, return") << "message" << int(mbYesNoCancel) << none << "Return" << 6;
    QTest::newRow("yes no cancel, escape") << "message" << int(mbYesNoCancel) << none << "Escape" << 2;
    QTest::newRow("yes no cancel, no named, return") << "message" << int(mbYesNoCancel) << int(mbnNo) << "Return"
                                                     << 7;
    QTest::newRow("yes no cancel, cancel named, return") << "message" << int(mbYesNoCancel) << int(mbnCancel)
                                                         << "Return" << 2;
    QTest::newRow("task ok, return") << "task" << int(mbOK) << none << "Return" << 1;
    QTest::newRow("task yes no, return") << "task" << int(mbYesNo) << none << "Return" << 6;
    QTest::newRow("task yes no, no named, return") << "task" << int(mbYesNo) << int(mbnNo) << "Return" << 7;
    QTest::newRow("task yes no, escape") << "task" << int(mbYesNo) << none << "Escape" << 2;
    // With Ignore, All, No to all and Yes to all, Return gives the first button, Ignore (5); one
    // Tab moves to the button whose result is 8.
    QTest::newRow("custom buttons, return") << "message" << (mbIgnore | mbAll | mbNoToAll | mbYesToAll) << none
                                            << "Return" << 5;
    QTest::newRow("custom buttons, tab, return") << "message" << (mbIgnore | mbAll | mbNoToAll | mbYesToAll) << none
                                                 << "Tab Return" << 8;
    QTest::newRow("custom buttons, escape") << "message" << (mbIgnore | mbAll | mbNoToAll | mbYesToAll) << none
                                            << "Escape" << 2;
    // Help comes before Ignore in the flags but is skipped, so Return gives 5.
    QTest::newRow("help is never the default") << "message" << (mbHelp | mbIgnore) << none << "Return" << 5;
    QTest::newRow("retry named, return") << "task" << (mbAbort | mbRetry) << int(mbnRetry) << "Return" << 4;
    // Questions before deleting, overwriting or discarding name "Nein".
    QTest::newRow("destructive, return") << "destructive" << int(mbYesNo) << none << "Return" << 7;
    // Escape gives No here, not Cancel, because ShowDestructiveQuestion returns a bool that the
    // call maps to mrYes or mrNo.
    QTest::newRow("destructive, escape") << "destructive" << int(mbYesNo) << none << "Escape" << 7;
    QTest::newRow("destructive, tab to yes, return") << "destructive" << int(mbYesNo) << none << "Tab Return" << 6;
    // The first link answers 100 and the second 101; with none named, Return picks the first.
    QTest::newRow("links, return") << "links" << 0 << none << "Return" << 100;
    QTest::newRow("links, second named, return") << "links" << 0 << 1 << "Return" << 101;
    QTest::newRow("links, escape") << "links" << 0 << none << "Escape" << 2;
  }
  void ReturnAndEscape()
  {
    QFETCH(QString, call);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(QString, keys);
    QFETCH(int, result);
    // Created before the blocking call, so its keys reach the dialog the call opens; Shown and
    // Closed are read once the call returns.
    TraloTest::TModalKeys Keys(KeysOf(keys));
    int r = -1;
    if (call == QLatin1String("message")) {
      r = ShowMessageDialog(QStringLiteral("Inhalt"), mtConfirmation, buttons, 0, defaultButton);
    } else if (call == QLatin1String("destructive")) {
      r = ShowDestructiveQuestion(QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?")) ? mrYes : mrNo;
    } else if (call == QLatin1String("task")) {
      r = ShowTaskDialog(QStringLiteral("Inhalt"), QStringLiteral("Einzelheiten"), mtConfirmation,
                         QStringLiteral("Anweisung"), defaultButton, 0, buttons);
    } else {
      std::unique_ptr<TbfwCommandLinkDialog> d = CreateTaskDialog(QStringLiteral("Titel"), QStringLiteral("Was nun?"));
      const int first = d->AddButton(QStringLiteral("Eins"));
      const int second = d->AddButton(QStringLiteral("Zwei"));
      // With -1 the links are left with their own default, the first.
      if (defaultButton >= 0)
        d->SetDefaultResult(defaultButton == 0 ? first : second);
      r = d->Execute();
    }
    QVERIFY(Keys.Shown);
    QVERIFY2(Keys.Closed, "the keys left the dialog open");
    QCOMPARE(r, result);
  }

  // Return in the input box presses OK; in a memo it starts a new line.
  void InputReturn_data()
  {
    QTest::addColumn<int>("kind"); // -1: ShowInputQuery
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value");
    QTest::newRow("query") << -1 << "Neu 1" << "Return" << true << true << "Neu 1";
    // Escape makes the query return false, yet the typed "Neu 1" has still replaced "alt" in the
    // value.
    QTest::newRow("query, escape") << -1 << "Neu 1" << "Escape" << true << false << "Neu 1";
    QTest::newRow("text") << int(ikText) << "Wert" << "Return" << true << true << "Wert";
    QTest::newRow("text, enter") << int(ikText) << "Wert" << "Enter" << true << true << "Wert";
    QTest::newRow("integer") << int(ikInteger) << "42" << "Return" << true << true << "42";
    QTest::newRow("number") << int(ikNumber) << "3.5" << "Return" << true << true << "3.5";
    QTest::newRow("date") << int(ikDate) << "01.02.2024" << "Return" << true << true << "01.02.2024";
    QTest::newRow("password") << int(ikPassword) << "s3cret" << "Return" << true << true << "s3cret";
    // Yes/no starts on "Nein" for a false value; Up moves to "Ja" and Return accepts it.
    QTest::newRow("yes no") << int(ikYesNo) << "" << "Up Return" << true << true << "Ja";
    // In a memo, Return adds a newline ("a" becomes "a\n") and leaves the dialog open, so the call
    // reports false.
    QTest::newRow("memo") << int(ikMemo) << "a" << "Return" << false << false << "a\n";
  }
  void InputReturn()
  {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, keys);
    QFETCH(bool, closes);
    QFETCH(bool, ok);
    QFETCH(QString, value);
    TraloTest::TModalKeys Keys(KeysOf(keys), typed);
    bool r = false;
    QString got;
    if (kind < 0) {
      // Starts as "alt", so the row values show that the typed text replaced it.
      got = QStringLiteral("alt");
      r = ShowInputQuery(QStringLiteral("Titel"), QStringLiteral("Name"), got);
    } else if (kind == ikPassword) {
      r = ShowPasswordDialog(QStringLiteral("Kennwort eingeben"), got);
    } else {
      // Yes/no starts from a bool; the other kinds start from an empty QVariant.
      QVariant v = kind == ikYesNo ? QVariant(false) : QVariant();
      r = ShowInputDialog(QStringLiteral("Titel"), QStringLiteral("Frage"), v, QString(), TbfwInputKind(kind));
      got = v.toString();
    }
    QVERIFY(Keys.Shown);
    QCOMPARE(Keys.Closed, closes);
    QCOMPARE(r, ok);
    QCOMPARE(got, value);
  }

  void DetailsExpand()
  {
    bool hiddenFirst = false, shownAfter = false;
    QString caption;
    WhenShown([&](TTaskDialog *d) {
      hiddenFirst = !d->DetailsText()->isVisible();
      caption = d->DetailsButton()->text();
      d->DetailsButton()->click();
      shownAfter = d->DetailsText()->isVisible();
      d->ButtonByResult(mrOk)->click();
    });
    // The details are hidden until the details button is clicked.
    QCOMPARE(ShowTaskDialog("Inhalt", "Stapel", mtError, "Anweisung", mbnOK, 0, mbOK), mrOk);
    QVERIFY(hiddenFirst);
    QVERIFY(shownAfter);
    QCOMPARE(caption, QStringLiteral("Details"));
  }

  // F1 in a message with a help context opens that context and leaves the
  // message open; without one it opens nothing.
  void F1OpensTheMessagesContext_data()
  {
    QTest::addColumn<int>("context");
    QTest::addColumn<QList<int>>("opened");
    // A HELP_CONTEXT call records its data, here 2400; any other command would record -1, and a
    // context of 0 must record nothing.
    QTest::newRow("context") << 2400 << QList<int>{2400};
    QTest::newRow("none") << 0 << QList<int>{};
  }
  void F1OpensTheMessagesContext()
  {
    QFETCH(int, context);
    QFETCH(QList<int>, opened);
    QList<int> Opened;
    bfwSetHelpOpener([&](int ACommand, int AData) {
      Opened << (ACommand == HELP_CONTEXT ? AData : -1);
      return true;
    });
    bool OpenAfterF1 = false;
    WhenShown([&](TTaskDialog *d) {
      QTest::keyClick(d, Qt::Key_F1);
      // Read right after F1: the message must still be on screen.
      OpenAfterF1 = d->isVisible();
      d->ButtonByResult(mrOk)->click();
    });
    QCOMPARE(ShowMessageDialog(QStringLiteral("Inhalt"), mtWarning, mbOK, context), int(mrOk));
    // Cleared after the call, because the opener captures Opened by reference.
    bfwSetHelpOpener({});
    QVERIFY(OpenAfterF1);
    QCOMPARE(Opened, opened);
  }

  void InputYesNoAndPassword()
  {
    WhenShown([](TTaskDialog *d) {
      // For ikYesNo the input is a combo that starts on "Nein" for a false value; index 0 is "Ja".
      auto *c = qobject_cast<QComboBox *>(d->InputWidget());
      QVERIFY(c);
      QCOMPARE(c->currentText(), QStringLiteral("Nein"));
      c->setCurrentIndex(0);
      d->ButtonByResult(mrOk)->click();
    });
    QVariant v = false;
    QVERIFY(ShowInputDialog("Titel", "Frage", v, "", ikYesNo));
    QCOMPARE(v.toString(), QStringLiteral("Ja"));

    WhenShown([](TTaskDialog *d) {
      auto *e = qobject_cast<QLineEdit *>(d->InputWidget());
      QVERIFY(e);
      QCOMPARE(e->echoMode(), QLineEdit::Password);
      // The password edit is 250 pixels wide.
      QCOMPARE(e->width(), 250);
      e->setText(QStringLiteral("s3cret"));
      d->ButtonByResult(mrOk)->click();
    });
    QString pw;
    QVERIFY(ShowPasswordDialog("Kennwort eingeben", pw));
    QCOMPARE(pw, QStringLiteral("s3cret"));
  }

  void OwnedByTheActiveWindow()
  {
    QWidget *owner = nullptr;
    WhenShown([&](TTaskDialog *d) {
      // parentWidget() shows which window the handler made the owner.
      owner = d->parentWidget();
      d->reject();
    });
    ShowMessageDialog("m", mtInformation, mbOK);
    QCOMPARE(owner, static_cast<QWidget *>(nullptr)); // no active window: a top-level of its own

    QWidget main;
    main.show();
    // Once main is active, the next message must take it as its parent.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    WhenShown([&](TTaskDialog *d) {
      owner = d->parentWidget();
      d->reject();
    });
    ShowMessageDialog("m", mtInformation, mbOK);
    QCOMPARE(owner, &main);
  }

private:
  // The handler under test; init installs its address, so it has to outlive every test.
  TbfwTaskDialogHandler FHandler;
  TbfwMessageHandler *FOld = nullptr;
};

TRALO_TEST(TaskDialogHandler)
#include "tst_TaskDialogHandler.moc"
