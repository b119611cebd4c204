// The contact person ("Ansprechperson") of a quote in the real window,
// offscreen: a quote that "Neues Objekt" made for a firm with two contact
// persons lists the firm under its name and both persons, the one the
// wizard chose shown; picking another customer refills the list and
// replaces a contact that is not the new customer's; sqlite3 reads what was
// stored (entry-actions.sql: firm 202 with 203 Berger and 204 Amsler, 201
// Zürcher without contact persons).
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uOfferteNeu.h"
#include "database/ui/uBCSpinner.h"
#include "framework/ui/ubcxControls.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace OfferteTest;

namespace {

QStringList Items(const QComboBox *ACombo)
{
  QStringList R;
  for (int I = 0; I < ACombo->count(); ++I)
    R << QStringLiteral("%1 %2").arg(ACombo->itemData(I).toInt()).arg(ACombo->itemText(I));
  return R;
}

} // namespace

class ContactPersonWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }
  void cleanup() { SetArguments({}); }

  void FollowsTheCustomer()
  {
    const QString File = QuoteTest::NewEntryDatabase(QStringLiteral("contact-window"), QStringLiteral("kontakt.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);

    // "Neues Objekt" for the firm: the wizard proposes its first contact.
    bool Done = false;
    auto *Poll = new QTimer(W);
    Poll->setInterval(20);
    connect(Poll, &QTimer::timeout, W, [Poll, &Done] {
      auto *D = qobject_cast<TDlgOfferteNeu *>(QApplication::activeModalWidget());
      if (!D || !D->Logik().ListLoaded())
        return;
      Poll->stop();
      D->chkKeineVorlage->setChecked(true);
      D->btnNext->click();
      D->eAdresse->setText(QStringLiteral("Spitalgasse 9"));
      D->spKunde->SetID(QStringLiteral("202"));
      Done = D->coAnsprechperson->Value().toInt() == 204;
      D->btnNext->click();
      D->eStundensatz->setValue(50);
      D->btnNext->click();
      D->btnFinish->click();
      if (D->isVisible())
        D->reject();
    });
    Poll->start();
    W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
    QVERIFY(Done);
    const int Key = W->Controller().ObjektVertragID();
    QVERIFY(Key > 16);
    const QString Site =
        Sqlite3Value(File, QStringLiteral("SELECT FkObjekt FROM tObjektVertrag WHERE ObjektVertragID = %1;").arg(Key));
    const QString Stored = QStringLiteral("SELECT FkVerwaltung || '|' || FkVerwalter FROM tObjekt WHERE ObjektID = %1;")
                               .arg(Site);
    QCOMPARE(Sqlite3Value(File, Stored), QStringLiteral("202|204"));

    // The page shows the firm under its name, then its contact persons.
    TOffertePageAllgemein *P = W->PageAllgemein();
    QComboBox *Co = P->coAnsprechperson;
    QVERIFY(Co->isEnabled());
    QCOMPARE(Co->count(), 3);
    QCOMPARE(Items(Co).first(), QStringLiteral("202 Ärztehaus AG Empfang"));
    QVERIFY2(Items(Co).at(1).startsWith(QStringLiteral("204 ")) && Co->itemText(1).contains(QStringLiteral("Amsler")),
             qPrintable(Items(Co).join(QStringLiteral(", "))));
    QVERIFY(Items(Co).at(2).startsWith(QStringLiteral("203 ")) && Co->itemText(2).contains(QStringLiteral("Berger")));
    QCOMPARE(Co->currentData().toInt(), 204);
    QVERIFY(Co->currentText().contains(QStringLiteral("Amsler")));

    // Another customer, picked as from its list: it has no contact persons,
    // so the customer itself is the contact.
    auto *Kunde = qobject_cast<TBCDBSpinner *>(P->eKunde);
    QVERIFY(Kunde);
    Kunde->SetID(QStringLiteral("201"));
    QCOMPARE(Items(Co), QStringList{QStringLiteral("201 Zürcher")});
    QCOMPARE(Co->currentData().toInt(), 201);
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(Sqlite3Value(File, Stored), QStringLiteral("201|201"));

    // Back to the firm: its first contact person again; another one chosen.
    Kunde->SetID(QStringLiteral("202"));
    QCOMPARE(Co->count(), 3);
    QCOMPARE(Co->currentData().toInt(), 204);
    Co->setCurrentIndex(2);
    Q_EMIT Co->activated(2);
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(Sqlite3Value(File, Stored), QStringLiteral("202|203"));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));

    W->close();
    QTRY_VERIFY(W.isNull());
  }
};

TRALO_TEST(ContactPersonWindow)
#include "tst_ContactPersonWindow.moc"
