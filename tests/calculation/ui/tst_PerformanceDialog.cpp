// The small "Leistung" dialog of the activity grid: its fields and defaults.
#include "calculation/ui/uDlgLeistungBerechnen.h"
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

  void CancelGivesTwo()
  {
    TDlgLeistungBerechnen dlg;
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.btnAbbrechen->click(); });
    QCOMPARE(dlg.Execute(), 2);
  }
};

TRALO_TEST(PerformanceDialog)
#include "tst_PerformanceDialog.moc"
