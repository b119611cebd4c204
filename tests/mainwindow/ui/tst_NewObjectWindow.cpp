// "Neues Objekt" in the real window on a fresh database, offscreen: the
// wizard makes an empty site and contract, or a copy of the offline
// template that ships in the resource file, and the window opens it.
#include "tests/mainwindow/QuoteTestSupport.h"

#include "calculation/ui/uOfferteNeu.h"
#include "database/ui/uBCSpinner.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "platform/os/osRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace OfferteTest;

namespace {

QString ProgramFolder() { return TraloTest::SandboxFolder(QStringLiteral("neues-objekt-programm")); }

// Clicks through the wizard once it is the modal window with its list.
void DriveWizard(bool AEmpty, bool &ADone)
{
  auto *Poll = new QTimer(qApp);
  Poll->setInterval(20);
  QObject::connect(Poll, &QTimer::timeout, qApp, [Poll, AEmpty, &ADone] {
    auto *W = qobject_cast<TDlgOfferteNeu *>(QApplication::activeModalWidget());
    if (!W || !W->Logik().ListLoaded())
      return;
    Poll->deleteLater();
    Poll->stop();
    [&] {
      if (AEmpty)
        W->chkKeineVorlage->setChecked(true);
      else
        QCOMPARE(W->Logik().CurrentType(), int(TOfferteNeuLogik::vtOffline));
      W->btnNext->click();
      W->eAdresse->setText(QStringLiteral("Neue Strasse 1"));
      W->ePLZOrt->setText(QStringLiteral("8000 Zürich"));
      W->spKunde->SetID(QStringLiteral("2"));
      W->btnNext->click();
      W->btnNext->click();
      W->btnFinish->click();
      ADone = true;
    }();
    // A failed check returns early: the wizard must not wait for a click.
    if (W->isVisible())
      W->close();
  });
  Poll->start();
}

} // namespace

class NewObjectWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    // The program's folder holds the resource file the build made.
    const QString Program = ProgramFolder() + QStringLiteral("/TraloCalculation");
    QFile::remove(Program + QStringLiteral(".qres"));
    QVERIFY(QFile::copy(QStringLiteral(TRALO_CALCULATION_QRES), Program + QStringLiteral(".qres")));
    TbfwWindows::SetMyFilename(Program);
    bfwInstallSkinApplier();
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    // No web service: the offline templates stand in.
    TRegistry Reg(HKEY_CURRENT_USER);
    Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
    Reg.DeleteValue(QStringLiteral("WebServiceURL"));
  }

  void cleanup() { SetArguments({}); }

  void NewObjectOpens_data()
  {
    QTest::addColumn<bool>("empty");
    // dispo group 1 | room-book rows | cleaning groups | documents of the new contract
    QTest::addColumn<QString>("rows");
    QTest::newRow("empty object") << true << "Standard|0|0|0";
    QTest::newRow("offline template") << false << "Standard|4|1|3";
  }
  void NewObjectOpens()
  {
    QFETCH(bool, empty);
    QFETCH(QString, rows);
    const QString File = TraloTest::SandboxFolder(QStringLiteral("neues-objekt")) +
                         (empty ? QStringLiteral("/leer.qldb") : QStringLiteral("/offline.qldb"));
    QVERIFY(!NewDatabase(File).isEmpty());
    TbfwRecordingMessageHandler Messages;
    SetArguments({File});
    QPointer<TChldOfferteUH> W = new TChldOfferteUH;
    W->show();
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    bool Done = false;
    DriveWizard(empty, Done);
    W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
    QVERIFY(Done);
    const int Key = W->Controller().ObjektVertragID();
    QVERIFY(Key > 0);
    QCOMPARE(W->PageAllgemein()->eAdresse->text(), QStringLiteral("Neue Strasse 1"));
    // The new contract stores no method and is calculated from the room book.
    QCOMPARE(W->PageAllgemein()->coBerechnungsmethode->currentText(), QStringLiteral("Gemäss Raumbuch"));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT v.DispoGruppe1 || '|' || (SELECT COUNT(*) FROM tArbeitsposition "
                                               "WHERE FkObjektvertrag = v.ObjektVertragID) || '|' || (SELECT COUNT(*) "
                                               "FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = "
                                               "v.ObjektVertragID) || '|' || (SELECT COUNT(*) FROM "
                                               "tObjektVertragPosition WHERE ovpFkObjektVertrag = v.ObjektVertragID) "
                                               "FROM tObjektVertrag v WHERE v.ObjektVertragID = %1;")
                                    .arg(Key)),
             rows);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    Messages.DefaultAnswer.Result = mrNo;
    W->close();
    QTRY_VERIFY(W.isNull());
  }
};

TRALO_TEST(NewObjectWindow)
#include "tst_NewObjectWindow.moc"
