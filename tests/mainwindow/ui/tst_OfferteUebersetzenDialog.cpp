// The dialog "Übersetzen": its languages and defaults, OK and Cancel.
#include "tests/testmain/TraloTest.h"

#include "mainwindow/ui/uOfferteUebersetzen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Collects the item data under ARole for each entry of the box, in index order, as strings. An
// empty box gives an empty list. With Qt::DisplayRole these are the visible names; the tests read
// the language codes through Qt::UserRole.
QStringList Items(QComboBox *ABox, int ARole)
{
  QStringList L;
  for (int I = 0; I < ABox->count(); ++I)
    L << ABox->itemData(I, ARole).toString();
  return L;
}

} // namespace

class OfferteUebersetzenDialog : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Both combos must hold the same four languages in the same order, with names and codes paired
  // by index. A fresh dialog starts with "de" as the source and "fr" as the target, and each
  // label's accelerator moves to its own combo.
  void defaults()
  {
    TDlgOfferteUebersetzen Dlg;
    QCOMPARE(Dlg.windowTitle(), QStringLiteral("Übersetzen"));
    QCOMPARE(Dlg.laVon->text(), QStringLiteral("&Von:"));
    QCOMPARE(Dlg.laNach->text(), QStringLiteral("&Nach:"));
    QCOMPARE(Dlg.laVon->buddy(), Dlg.coVon);
    QCOMPARE(Dlg.laNach->buddy(), Dlg.coNach);
    for (QComboBox *Box : {Dlg.coVon, Dlg.coNach}) {
      QCOMPARE(Items(Box, Qt::DisplayRole), (QStringList{QStringLiteral("Deutsch"), QStringLiteral("Français"),
                                                         QStringLiteral("English"), QStringLiteral("Italiano")}));
      QCOMPARE(Items(Box, Qt::UserRole), (QStringList{QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("en"),
                                                      QStringLiteral("it")}));
    }
    QCOMPARE(Dlg.LanguageFrom(), QStringLiteral("de"));
    QCOMPARE(Dlg.LanguageTo(), QStringLiteral("fr"));
  }

  // OK hands over what is chosen; the target box has the focus.
  void okGivesChoice()
  {
    TDlgOfferteUebersetzen Dlg;
    QWidget *Focused = nullptr;
    // Execute runs a modal loop and blocks, so the checks and clicks are queued on a zero timer
    // that fires inside that loop. The focus widget is read only after QTRY_VERIFY has seen the
    // dialog visible, so Focused is the focus as the dialog was shown.
    QTimer::singleShot(0, &Dlg, [&] {
      QTRY_VERIFY(Dlg.isVisible());
      Focused = Dlg.focusWidget();
      TraloTest::Keep(&Dlg, QStringLiteral("DlgOfferteUebersetzen"));
      // Index 1 in the source box and index 2 in the target box are "fr" and "en", by the order
      // checked in defaults.
      Dlg.coVon->setCurrentIndex(1);
      Dlg.coNach->setCurrentIndex(2);
      Dlg.btnOK->click();
    });
    QVERIFY(Dlg.Execute());
    QCOMPARE(Focused, Dlg.coNach);
    QCOMPARE(Dlg.LanguageFrom(), QStringLiteral("fr"));
    QCOMPARE(Dlg.LanguageTo(), QStringLiteral("en"));
  }

  // Two rows: the "Abbrechen" button and the Escape key must end the dialog the same way.
  void cancel_data()
  {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Escape") << true;
  }
  void cancel()
  {
    QFETCH(bool, escape);
    TDlgOfferteUebersetzen Dlg;
    // As in okGivesChoice, the key or the click is queued so that it lands inside Execute's loop.
    QTimer::singleShot(0, &Dlg, [&] {
      if (escape)
        QTest::keyClick(&Dlg, Qt::Key_Escape);
      else
        Dlg.btnAbbrechen->click();
    });
    // Both paths make Execute return false and leave mrCancel as the modal result.
    QVERIFY(!Dlg.Execute());
    QCOMPARE(Dlg.ModalResult(), int(mrCancel));
  }
};

TRALO_TEST(OfferteUebersetzenDialog)
#include "tst_OfferteUebersetzenDialog.moc"
