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
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, AAct] {
    if (auto *d = qobject_cast<TTaskDialog *>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      AAct(d);
    }
  });
  poll->start(5);
}

} // namespace

class TaskDialogHandler : public QObject
{
  Q_OBJECT
private Q_SLOTS:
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
    QTest::newRow("confirmation yes") << true << int(mtConfirmation) << int(mbYesNo) << "&Ja" << "Bestätigung" << 6;
    QTest::newRow("confirmation no") << true << int(mtConfirmation) << int(mbYesNo) << "&Nein" << "Bestätigung"
                                     << 7;
    QTest::newRow("confirmation escape") << true << int(mtConfirmation) << int(mbYesNo) << "Escape"
                                         << "Bestätigung" << 2;
    QTest::newRow("warning ok") << true << int(mtWarning) << int(mbOK) << "OK" << "Warnung" << 1;
    QTest::newRow("error cancel") << true << int(mtError) << int(mbOKCancel) << "Abbrechen" << "Fehler" << 2;
    QTest::newRow("information close box") << true << int(mtInformation) << int(mbOK) << "Close" << "Information"
                                           << 2;
    QTest::newRow("task information") << false << int(mtInformation) << int(mbOK) << "OK" << "Informationen" << 1;
    QTest::newRow("task confirmation") << false << int(mtConfirmation) << int(mbYesNoCancel) << "&Nein"
                                       << "Bestätigen" << 7;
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
    const int r = message ? ShowMessageDialog(QStringLiteral("Inhalt"), TMsgDlgType(kind), buttons)
                          : ShowTaskDialog(QStringLiteral("Inhalt"), QString(), TMsgDlgType(kind),
                                           QStringLiteral("Anweisung"), -1, 0, buttons);
    QCOMPARE(seenTitle, title);
    QCOMPARE(r, result);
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
    QCOMPARE(ShowTaskDialog("Inhalt", "Stapel", mtError, "Anweisung", mbnOK, 0, mbOK), mrOk);
    QVERIFY(hiddenFirst);
    QVERIFY(shownAfter);
    QCOMPARE(caption, QStringLiteral("Details"));
  }

  void InputYesNoAndPassword()
  {
    WhenShown([](TTaskDialog *d) {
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
      owner = d->parentWidget();
      d->reject();
    });
    ShowMessageDialog("m", mtInformation, mbOK);
    QCOMPARE(owner, static_cast<QWidget *>(nullptr)); // no active window: a top-level of its own

    QWidget main;
    main.show();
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
  TbfwTaskDialogHandler FHandler;
  TbfwMessageHandler *FOld = nullptr;
};

TRALO_TEST(TaskDialogHandler)
#include "tst_TaskDialogHandler.moc"
