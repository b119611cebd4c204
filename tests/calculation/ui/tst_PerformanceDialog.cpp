// The small "Leistung" dialog of the activity grid: its fields and defaults,
// and the count typed with keys as every number box reads it.
#include "calculation/ui/uDlgLeistungBerechnen.h"
#include "framework/ubfwMessages.h"
#include "tests/testmain/TraloTest.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

class PerformanceDialog : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void Fields()
  {
    TDlgLeistungBerechnen dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Leistung"));
    QCOMPARE(dlg.rbRichtleistung->text(), QStringLiteral("Richtleistung"));
    QCOMPARE(dlg.rbMusteraufwand->text(), QStringLiteral("Aufwand in einem Musterraum von 20m²"));
    QCOMPARE(dlg.lAnzahl->text(), QStringLiteral("Anzahl (optional)"));
    QCOMPARE(dlg.lMusteraufwand->text(), QStringLiteral("Musteraufwand (Std:Min:Sec)"));
    QCOMPARE(dlg.lTotalaufwand->text(), QStringLiteral("Totalaufwand"));
    QCOMPARE(dlg.eAnzahl->text(), QStringLiteral("1"));
    QCOMPARE(dlg.eTotalaufwand->text(), QStringLiteral("1"));
    QVERIFY(dlg.rbRichtleistung->isChecked());
  }

  // Every key stays in the box; leaving it judges the whole text: a count
  // of up to 9999 without places is taken, anything else is refused with
  // the program's message and the box shows what it held before.
  void CountTypedWithKeys_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count"); // 0: refused
    QTest::newRow("12") << "12" << 12;
    QTest::newRow("1'000") << "1'000" << 1000;
    QTest::newRow("9999") << "9999" << 9999;
    QTest::newRow("12,5") << "12,5" << 0;
    QTest::newRow("12.5") << "12.5" << 0;
    QTest::newRow("10000") << "10000" << 0;
    QTest::newRow("38,5 CHF") << "38,5 CHF" << 0;
  }
  void CountTypedWithKeys()
  {
    QFETCH(QString, typed);
    QFETCH(int, count);
    TbfwRecordingMessageHandler Messages;
    TDlgLeistungBerechnen dlg;
    dlg.rbMusteraufwand->setChecked(true);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::mouseClick(dlg.eAnzahl, Qt::LeftButton);
    QTRY_VERIFY(dlg.eAnzahl->hasFocus());
    QTest::keyClick(dlg.eAnzahl, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg.eAnzahl, typed);
    QCOMPARE(dlg.eAnzahl->text(), typed);
    QTest::keyClick(dlg.eAnzahl, Qt::Key_Tab);
    if (count > 0) {
      QVERIFY(Messages.Questions.isEmpty());
      QCOMPARE(dlg.eAnzahl->text(), typed);
      QCOMPARE(dlg.Anzahl(), count);
    } else {
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions.first().Content,
               QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."));
      QCOMPARE(dlg.eAnzahl->text(), QStringLiteral("1"));
      QCOMPARE(dlg.Anzahl(), 1);
    }
  }

  void CancelGivesTwo()
  {
    TDlgLeistungBerechnen dlg;
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.btnAbbrechen->click(); });
    QCOMPARE(dlg.Execute(), 2);
  }
};

TRALO_TEST(PerformanceDialog)
#include "tst_PerformanceDialog.moc"
