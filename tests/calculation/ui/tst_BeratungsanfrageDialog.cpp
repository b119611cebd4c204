// The dialog "Beratungsanfrage starten": its layout, an empty list and a
// "Senden" that cannot be pressed while nothing defines a request.
#include "tests/testmain/TraloTest.h"

#include "calculation/ui/uBeratungsanfrageStarten.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

class BeratungsanfrageDialog : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Checks the dialog as built, without showing it: the settings grid has two headed columns and
  // no rows, and qSettings has exactly these fields in this order.
  void layout()
  {
    TDlgBeratungsanfrageStarten Dlg;
    QCOMPARE(Dlg.windowTitle(), QStringLiteral("Beratungsanfrage starten"));
    QAbstractItemModel *M = Dlg.gridSettings->model();
    QVERIFY(M);
    QCOMPARE(M->columnCount(), 2);
    QCOMPARE(M->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Einstellung"));
    QCOMPARE(M->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Wert"));
    QCOMPARE(M->rowCount(), 0);
    QStringList Fields;
    for (int I = 0; I < Dlg.qSettings().FieldCount(); ++I)
      Fields << Dlg.qSettings().Fields(I).FieldName();
    QCOMPARE(Fields, (QStringList{QStringLiteral("ID"), QStringLiteral("Key"), QStringLiteral("Name"),
                                  QStringLiteral("ValueInt"), QStringLiteral("ValueString")}));
    QCOMPARE(Dlg.btnAbbrechen->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(Dlg.btnSenden->text(), QStringLiteral("Senden"));
    // Neither "Senden" nor the request combo can be used, and the note explains why.
    QVERIFY(!Dlg.btnSenden->isEnabled());
    QVERIFY(!Dlg.coAnfrage->isEnabled());
    QCOMPARE(Dlg.laHinweis->text(), QStringLiteral("Beratungsanfragen können mit dieser Version nicht gesendet werden."));
  }

  // "Abbrechen" closes it; nothing was sent.
  void cancelCloses()
  {
    TDlgBeratungsanfrageStarten Dlg;
    // The zero-delay shot runs inside Execute's modal loop. QTRY_VERIFY waits there until the
    // dialog is really shown.
    QTimer::singleShot(0, &Dlg, [&] {
      QTRY_VERIFY(Dlg.isVisible());
      TraloTest::Keep(&Dlg, QStringLiteral("DlgBeratungsanfrageStarten"));
      // Clicking the disabled "Senden" must neither send nor close the dialog.
      Dlg.btnSenden->click();
      QVERIFY(Dlg.isVisible());
      Dlg.btnAbbrechen->click();
    });
    Dlg.Execute();
    // "Abbrechen" ends Execute with mrCancel.
    QCOMPARE(Dlg.ModalResult(), int(mrCancel));
  }
};

TRALO_TEST(BeratungsanfrageDialog)
#include "tst_BeratungsanfrageDialog.moc"
