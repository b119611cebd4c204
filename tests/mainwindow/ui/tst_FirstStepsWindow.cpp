// A new user's first steps in the real window, offscreen: the own firm is
// asked for before the first "Neues Objekt" and the first print while it
// has no name, a letter never signs with its placeholder, and it is no
// customer to pick; a customer made in the wizard shows at once and owns
// the quote; the wizard asks for a rate instead of proposing 0 and its
// "Bezeichnung" is the quote's; the offline template that ships in the
// resource file has a building with a floor whose rooms work the quote's
// weeks, takes a second floor below its building, and has a standard
// scheme that "Berechnen" on "Kalkulation" shows. sqlite3 reads what was
// stored, pdftotext what was printed.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ReportsTestSupport.h"
#include "tests/mainwindow/ui/DocumentWindowSupport.h"

#include "calculation/ui/uDlgPerson.h"
#include "calculation/ui/uDlgRaumDetails.h"
#include "calculation/ui/uOfferteNeu.h"
#include "database/ui/uBCSpinner.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/ui/uDlgDocumentCreate.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "platform/os/osRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace OfferteTest;

namespace {

QString Folder() { return QStringLiteral("first-steps"); }

// Runs AStep on each modal dialog that shows up while it lives, in order;
// a dialog a step leaves open is closed.
class TModalSteps : public QObject
{
public:
  QList<std::function<void(QDialog *)>> Steps;
  QStringList Seen; // the class of each dialog met

  TModalSteps()
  {
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      auto *D = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (!D || !D->isVisible() || D == FLast)
        return;
      if (auto *W = qobject_cast<TDlgOfferteNeu *>(D); W && !W->Logik().ListLoaded())
        return;
      FLast = D;
      Seen << QString::fromLatin1(D->metaObject()->className());
      if (!Steps.isEmpty())
        Steps.takeFirst()(D);
      if (D->isVisible())
        D->reject();
    });
    FTimer.start();
  }

private:
  QTimer FTimer;
  QPointer<QDialog> FLast;
};

// The wizard to the rate page for customer 2, an empty object or the
// offline template.
void ToRatePage(TDlgOfferteNeu *W, bool AEmpty, const QString &ABezeichnung = QString())
{
  if (AEmpty)
    W->chkKeineVorlage->setChecked(true);
  else
    QCOMPARE(W->Logik().CurrentType(), int(TOfferteNeuLogik::vtOffline));
  W->btnNext->click();
  W->eAdresse->setText(QStringLiteral("Neue Strasse 1"));
  W->ePLZOrt->setText(QStringLiteral("8000 Zürich"));
  W->eBezeichnung->setText(ABezeichnung);
  W->spKunde->SetID(QStringLiteral("2"));
  W->btnNext->click();
  QCOMPARE(W->ActivePage(), W->stepStundensatz);
}

// The wizard, once its list is loaded, through the offline template to the
// end: address, a customer made with "Neuer Kunde erfassen" (name, street,
// place; AShown gets its number, the box's text and its info line), a rate.
void ThroughWizardWithNewCustomer(TDlgOfferteNeu &D, const QString &AName, const QString &APlace, QStringList &AShown)
{
  QTRY_VERIFY(D.Logik().ListLoaded());
  QCOMPARE(D.Logik().CurrentType(), int(TOfferteNeuLogik::vtOffline));
  Click(D.btnNext);
  QTRY_COMPARE(D.ActivePage(), D.stepDetails);
  TypeOver(D.eAdresse, QStringLiteral("Neue Strasse 1"));
  TypeOver(D.ePLZOrt, QStringLiteral("4051 Basel"));
  bool Entered = false;
  OnModal<TDlgPerson>([&](TDlgPerson &P) {
    TypeOver(P.eName, AName);
    TypeOver(P.eStrasse, QStringLiteral("Lindenweg 4"));
    TypeOver(P.ePLZ, APlace);
    Click(P.btnOK);
    Entered = true;
  });
  Click(D.btnKundeNeu);
  QVERIFY(Entered);
  auto *Info = qobject_cast<TBCSpinnerInfo *>(D.spKunde->InfoControl());
  QVERIFY(Info);
  AShown = QStringList{D.spKunde->ID(), D.spKunde->text(), Info->Text()};
  Click(D.btnNext);
  QTRY_COMPARE(D.ActivePage(), D.stepStundensatz);
  TypeOver(D.eStundensatz, QStringLiteral("45.00"));
  Click(D.btnNext);
  QTRY_COMPARE(D.ActivePage(), D.stepFinish);
  Click(D.btnFinish);
}

// Opens the menu of the ribbon split button of command AButton with a
// click on its arrow and clicks the entry of command AEntry; false when
// the button or the entry is not there.
bool ChooseFromRibbonMenu(TChldOfferteUH *AWindow, const QString &AButton, const QString &AEntry)
{
  QToolButton *Button = ShowRibbonButton(AWindow, AButton);
  QAction *Entry = AWindow->Action(AEntry);
  if (!Button || !Button->menu() || !Entry || !Button->menu()->actions().contains(Entry))
    return false;
  QMenu *Menu = Button->menu();
  bool Chosen = false;
  QTimer Poll;
  Poll.setInterval(20);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (!Menu->isVisible())
      return;
    Poll.stop();
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Entry).center());
    Chosen = true;
  });
  Poll.start();
  // The arrow is the button's right edge.
  QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(Button->width() - 4, Button->height() / 2));
  return QTest::qWaitFor([&Chosen] { return Chosen; }, 5000);
}

QString Documents() { return QDir::homePath() + QStringLiteral("/Documents"); }
QString DefaultFile() { return Documents() + QStringLiteral("/Meine Tralo Kalkulationen.qldb"); }

QString PdfText(const QString &AFile)
{
  QByteArray Out, Err;
  TraloTest::RunProgram(QStringLiteral("pdftotext"), {AFile, QStringLiteral("-")}, &Out, &Err);
  return QString::fromUtf8(Out + Err);
}

} // namespace

class FirstStepsWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> Open(const QString &AFile)
  {
    QPointer<TChldOfferteUH> W = StartWindow(AFile);
    if (!QTest::qWaitFor([&W] { return !W || W->Controller().OpenState() == osDB; }) || !W)
      return {};
    return W;
  }

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    // The program's folder holds the resource file the build made, with the
    // offline template.
    const QString Program = TraloTest::SandboxFolder(QStringLiteral("first-steps-programm")) +
                            QStringLiteral("/TraloCalculation");
    QFile::remove(Program + QStringLiteral(".qres"));
    QVERIFY(QFile::copy(TraloTest::Path(TRALO_CALCULATION_QRES), Program + QStringLiteral(".qres")));
    TbfwWindows::SetMyFilename(Program);
    bfwInstallSkinApplier();
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    TRegistry Reg(HKEY_CURRENT_USER);
    Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
    Reg.DeleteValue(QStringLiteral("WebServiceURL"));
    // Documents print as the program prints them.
    RegisterRVFunctionItem();
    RegisterPrintSystemWindows();
    RegisterCalculationPrintOptions();
    bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(false);
  }

  void cleanup()
  {
    SetArguments({});
    ResetDocumentDialogHooks();
  }

  // "Neuer Kunde erfassen" in the wizard: the box shows the new customer at
  // once, with its name and place, and the quote is made for it.
  void NewCustomerOwnsTheQuote()
  {
    const QString File = NewDatabase(TraloTest::NewSandboxFile(Folder(), QStringLiteral("kunde.qldb")));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = Open(File);
    QVERIFY(W);
    QStringList Shown;
    bool Done = false;
    OnModal<TDlgOfferteNeu>([&](TDlgOfferteNeu &D) {
      ThroughWizardWithNewCustomer(D, QStringLiteral("Sonnenhof Immobilien AG"), QStringLiteral("3011 Bern"), Shown);
      Done = true;
    });
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbKalkulationNeu")));
    QVERIFY(Done);
    const QString Kunde =
        Sqlite3Value(File, QStringLiteral("SELECT PersonID FROM tPerson WHERE Name = 'Sonnenhof Immobilien AG' AND "
                                          "PLZOrt = '3011 Bern';"));
    QVERIFY(Kunde.toInt() > 2);
    QCOMPARE(Shown, (QStringList{Kunde, Kunde, QStringLiteral("Sonnenhof Immobilien AG, 3011 Bern")}));
    QTRY_VERIFY(W->Controller().ObjektVertragID() > 0);
    const int Key = W->Controller().ObjektVertragID();
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT o.FkVerwaltung FROM tObjektVertrag v JOIN tObjekt o ON "
                                               "o.ObjektID = v.FkObjekt WHERE v.ObjektVertragID = %1;")
                                    .arg(Key)),
             Kunde);
    // The quote's page shows it as its customer.
    QCOMPARE(qobject_cast<TBCDBSpinner *>(W->PageAllgemein()->eKunde)->ID(), Kunde);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // The first start asks for the own firm and the user presses Escape: the
  // first "Neues Objekt" and the first "Dokumente drucken" ask again (the
  // next ones do not). Escape there too leaves the letter's signature line
  // empty; a name given there signs it.
  void UnnamedFirmIsAskedAndNeverPrinted_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Escape") << QString() << "MANDANT";
    QTest::newRow("named at the print") << "Glanz Reinigungen AG" << "Glanz Reinigungen AG";
  }

  void UnnamedFirmIsAskedAndNeverPrinted()
  {
    QFETCH(QString, name);
    QFETCH(QString, stored);
    // A fresh home: the window creates the default database.
    QVERIFY(QDir(Documents()).removeRecursively());
    SetArguments({});
    bfwApplication().RegistryCurrentUser().DeleteValue(QStringLiteral("db-mru1"));
    bfwApplication().Options().RegistryCurrent()->GetOption(4, 2)->SetAsString(QString());
    TbfwRecordingMessageHandler Messages;
    auto Escape = [](QDialog *D) {
      QCOMPARE(D->windowTitle(), QStringLiteral("Eigene Firma erfassen"));
      QTest::keyClick(D, Qt::Key_Escape);
    };
    QPointer<TChldOfferteUH> W;
    {
      TModalSteps Steps;
      Steps.Steps << Escape;
      W = new TChldOfferteUH;
      W->show();
      QTRY_COMPARE(Steps.Seen, QStringList{QStringLiteral("TDlgPerson")});
    }
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    const QString File = DefaultFile();
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 1;")),
             QStringLiteral("MANDANT"));
    QVERIFY(ReportsTest::UseDeliveredReports(Folder()));

    // The first "Neues Objekt" asks again; Escape, and the wizard follows.
    {
      TModalSteps Steps;
      Steps.Steps << Escape << [](QDialog *D) {
        QStringList Shown;
        ThroughWizardWithNewCustomer(*qobject_cast<TDlgOfferteNeu *>(D), QStringLiteral("Sonnenhof Immobilien AG"),
                                     QStringLiteral("3011 Bern"), Shown);
      };
      QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbKalkulationNeu")));
      QCOMPARE(Steps.Seen, (QStringList{QStringLiteral("TDlgPerson"), QStringLiteral("TDlgOfferteNeu")}));
    }
    QTRY_VERIFY(W->Controller().ObjektVertragID() > 0);
    // The next one does not.
    {
      TModalSteps Steps;
      Steps.Steps << [](QDialog *D) { Click(qobject_cast<TDlgOfferteNeu *>(D)->btnCancel); };
      QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbKalkulationNeu")));
      QCOMPARE(Steps.Seen, QStringList{QStringLiteral("TDlgOfferteNeu")});
    }
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 1;")),
             QStringLiteral("MANDANT"));

    // "Dokumente drucken" asks once more; the letter alone into a PDF file.
    const QString Pdf = TraloTest::NewSandboxFile(Folder(), QStringLiteral("brief.pdf"));
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    TDlgDocumentCreate::SetPrintDialogHook([Pdf](QPrinter &APrinter) {
      APrinter.setOutputFormat(QPrinter::PdfFormat);
      APrinter.setOutputFileName(Pdf);
      return true;
    });
    auto PrintLetter = [](QDialog *ADialog) {
      auto *D = qobject_cast<TDlgDocumentCreate *>(ADialog);
      QVERIFY(D);
      const QList<QListWidgetItem *> Letter = D->chksUL->findItems(QStringLiteral("Offerte"), Qt::MatchExactly);
      QCOMPARE(Letter.size(), 1);
      // A double click keeps only that document ticked.
      ClickCell(D->chksUL, D->chksUL->indexFromItem(Letter.first()), true);
      QCOMPARE(D->Ticked().size(), 1);
      Click(D->btnOK);
    };
    // The figures are out of date; they are printed as they are.
    Messages.DefaultAnswer.Result = mrNo;
    {
      TModalSteps Steps;
      if (name.isEmpty())
        Steps.Steps << Escape;
      else
        Steps.Steps << [&name](QDialog *D) {
          auto *P = qobject_cast<TDlgPerson *>(D);
          QVERIFY(P);
          QCOMPARE(P->windowTitle(), QStringLiteral("Eigene Firma erfassen"));
          TypeOver(P->eName, name);
          Click(P->btnOK);
        };
      Steps.Steps << PrintLetter;
      QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbUnterlagenErstellen")));
      QCOMPARE(Steps.Seen, (QStringList{QStringLiteral("TDlgPerson"), QStringLiteral("TDlgDocumentCreate")}));
    }
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 1;")), stored);
    // The letter is there, and no line of it names the placeholder; a name
    // given signs it below the greeting.
    const QString Text = PdfText(Pdf);
    QVERIFY2(Text.contains(QStringLiteral("Freundliche Grüsse")), qPrintable(Text));
    QVERIFY2(!Text.contains(QStringLiteral("mandant"), Qt::CaseInsensitive), qPrintable(Text));
    if (!name.isEmpty())
      QVERIFY2(Text.contains(QRegularExpression(QStringLiteral("Freundliche Grüsse\\s+") + name)), qPrintable(Text));

    // The next print asks nothing.
    {
      TModalSteps Steps;
      Steps.Steps << [](QDialog *D) { QTest::keyClick(D, Qt::Key_Escape); };
      QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbUnterlagenErstellen")));
      QCOMPARE(Steps.Seen, QStringList{QStringLiteral("TDlgDocumentCreate")});
    }
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(W.isNull());
    QDir(Documents()).removeRecursively();
  }

  // Before the first "Neues Objekt" of a database the person dialog asks for
  // the own firm ("MANDANT" until then); the next one does not ask again.
  // The firm is never offered as a customer.
  void OwnFirmAskedOnce()
  {
    const QString File = NewDatabase(TraloTest::NewSandboxFile(Folder(), QStringLiteral("firma.qldb")), true);
    QVERIFY(!File.isEmpty());
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 1;")),
             QStringLiteral("MANDANT"));
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = Open(File);
    QVERIFY(W);
    int Located = -1;
    {
      TModalSteps Steps;
      Steps.Steps << [](QDialog *D) {
        auto *P = qobject_cast<TDlgPerson *>(D);
        QVERIFY(P);
        QCOMPARE(P->windowTitle(), QStringLiteral("Eigene Firma erfassen"));
        for (const auto &[Edit, Text] : {std::pair<QLineEdit *, const char *>{P->eName, "Glanz Reinigungen AG"},
                                         {P->eStrasse, "Werkstrasse 5"},
                                         {P->ePLZ, "8400 Winterthur"}}) {
          Edit->selectAll();
          QTest::keyClicks(Edit, QString::fromUtf8(Text));
        }
        P->btnOK->click();
      };
      Steps.Steps << [&Located](QDialog *D) {
        // The wizard's customers: the own firm is not among them.
        auto *N = qobject_cast<TDlgOfferteNeu *>(D);
        QVERIFY(N);
        Located = int(N->spKunde->Locate(QStringLiteral("1"))) * 10 + int(N->spKunde->Locate(QStringLiteral("2")));
      };
      W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
      QCOMPARE(Steps.Seen, (QStringList{QStringLiteral("TDlgPerson"), QStringLiteral("TDlgOfferteNeu")}));
    }
    QCOMPARE(Located, 1);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT Name || '|' || Adresse || '|' || PLZOrt FROM tPerson WHERE "
                                               "PersonID = 1;")),
             QStringLiteral("Glanz Reinigungen AG|Werkstrasse 5|8400 Winterthur"));
    // The next "Neues Objekt" goes straight to the wizard.
    {
      TModalSteps Steps;
      Steps.Steps << [](QDialog *D) {
        auto *N = qobject_cast<TDlgOfferteNeu *>(D);
        QVERIFY(N);
        ToRatePage(N, true);
        N->eStundensatz->setValue(40);
        N->btnNext->click();
        N->btnFinish->click();
      };
      W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
      QCOMPARE(Steps.Seen, QStringList{QStringLiteral("TDlgOfferteNeu")});
    }
    QCOMPARE(W->Controller().OpenState(), osKalkulation);
    // On the page "Kalkulation" the customer box does not find the firm.
    auto *Kunde = qobject_cast<TBCDBSpinner *>(W->PageAllgemein()->eKunde);
    QVERIFY(Kunde);
    QVERIFY(!Kunde->Locate(QStringLiteral("1")));
    QVERIFY(Kunde->Locate(QStringLiteral("2")));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT regInteger FROM tRegistry WHERE regCategory = 5 AND regKey = 4;")),
             QStringLiteral("1"));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // An empty object has no rate to propose (none was used before): the box
  // is empty and the wizard asks for one; the typed "Bezeichnung" is the
  // quote's.
  void WizardAsksForARate()
  {
    bfwApplication().Options().RegistryCurrent()->GetOption(7, 1)->SetAsString(QString());
    const QString File = NewDatabase(TraloTest::NewSandboxFile(Folder(), QStringLiteral("satz.qldb")));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = Open(File);
    QVERIFY(W);
    QString Shown;
    {
      TModalSteps Steps;
      Steps.Steps << [&](QDialog *D) {
        auto *N = qobject_cast<TDlgOfferteNeu *>(D);
        QVERIFY(N);
        ToRatePage(N, true, QStringLiteral("Büroreinigung Nord"));
        Shown = N->eStundensatz->text();
        N->btnNext->click();
        QCOMPARE(N->ActivePage(), N->stepStundensatz);
        QCOMPARE(Messages.Questions.size(), 1);
        QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Bitte geben Sie den Stundensatz an."));
        N->eStundensatz->setValue(42);
        N->btnNext->click();
        N->btnFinish->click();
      };
      W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
    }
    QCOMPARE(Shown, QString());
    QCOMPARE(W->Controller().OpenState(), osKalkulation);
    QCOMPARE(W->PageAllgemein()->eBezeichnung->text(), QStringLiteral("Büroreinigung Nord"));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT printf('%.2f', StundensatzBasis) || '|' || "
                                               "ObjektvertragBeschreibung FROM tObjektVertrag WHERE ObjektVertragID = "
                                               "%1;")
                                    .arg(W->Controller().ObjektVertragID())),
             QStringLiteral("42.00|Büroreinigung Nord"));
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // The offline template: "Erdgeschoss" is a floor of the building
  // "Hauptgebäude", its rooms work the quote's weeks, and its standard
  // scheme gives a result on "Kalkulation". "Stockwerk" on a room adds a
  // second floor below the building.
  void OfflineTemplate()
  {
    const QString File = NewDatabase(TraloTest::NewSandboxFile(Folder(), QStringLiteral("vorlage.qldb")));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = Open(File);
    QVERIFY(W);
    {
      TModalSteps Steps;
      Steps.Steps << [](QDialog *D) {
        auto *N = qobject_cast<TDlgOfferteNeu *>(D);
        QVERIFY(N);
        ToRatePage(N, false);
        N->eStundensatz->setValue(45);
        N->btnNext->click();
        N->btnFinish->click();
      };
      W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
    }
    const int Key = W->Controller().ObjektVertragID();
    QVERIFY(Key > 0);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT group_concat(Bezeichnung || ':' || FkArt || ':' || "
                                               "IFNULL(Betriebswochen, '-'), ' ') FROM (SELECT * FROM tArbeitsposition "
                                               "WHERE FkObjektvertrag = %1 ORDER BY FkArt, Position);")
                                    .arg(Key)),
             QStringLiteral("Raumbuch:0:- Hauptgebäude:10:- Erdgeschoss:12:- Büro:15:-1 Korridor:15:-1"));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragBerechnungsschema s JOIN "
                                               "tObjektVertragBerechnungsschemaPos p ON p.obspFkBerechnungsschema = "
                                               "s.obsID WHERE s.obsFkObjektVertrag = %1 AND s.obsStandardSchema = 1;")
                                    .arg(Key)),
             QStringLiteral("4"));

    // "Berechnen" on "Kalkulation": the hours of the room book, the object
    // management on top, and their total.
    QCOMPARE(W->Controller().ActivePage(), int(pgiAllgemein));
    W->Action(QStringLiteral("mbBerechnen"))->trigger();
    QTableView *G = W->pagesDetails->gridBerechnungResultView;
    QTRY_COMPARE(G->model() ? G->model()->rowCount() : -1, 4);
    QCOMPARE(G->model()->index(1, 0).data().toString(), QStringLiteral("Reinigungsstunden"));
    const QString Hours = Sqlite3Value(
        File, QStringLiteral("SELECT group_concat(b.apbAufwandStdJahr, ' ') FROM (SELECT * FROM "
                             "tArbeitspositionBerechnung b JOIN tArbeitsposition a ON a.ArbeitspositionID = "
                             "b.apbFkArbeitsposition WHERE a.FkObjektvertrag = %1 AND a.FkArt = 0 ORDER BY b.apbID) b;")
                  .arg(Key));
    const QStringList H = Hours.split(QLatin1Char(' '));
    QCOMPARE(H.size(), 4);
    QVERIFY2(H.at(1).toDouble() > 0, qPrintable(Hours));
    // 40 m² and 25 m² at 180 and 220 m²/h, five times a week for 52 weeks.
    QVERIFY2(qAbs(H.at(1).toDouble() - 5239.39393939394 / 60) < 1e-6, qPrintable(Hours));
    // The management is 10 % of the cleaning hours; the total adds both.
    QVERIFY2(qAbs(H.at(2).toDouble() - H.at(1).toDouble() / 10) < 1e-6, qPrintable(Hours));
    QVERIFY2(qAbs(H.at(3).toDouble() - H.at(1).toDouble() - H.at(2).toDouble()) < 1e-6, qPrintable(Hours));

    // Saved; then on "Raumbuch", "Stockwerk" from the menu of "Neu" with a
    // room focused.
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbSpeichern")));
    QTRY_COMPARE(W->Controller().Modifications(), 0);
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbRaumbuch")));
    TOffertePageRaumbuch *P = W->PageRaumbuch();
    const int Room = Sqlite3Value(File, QStringLiteral("SELECT ArbeitspositionID FROM tArbeitsposition WHERE "
                                                       "FkObjektvertrag = %1 AND Bezeichnung = 'Büro';")
                                            .arg(Key))
                         .toInt();
    QTRY_VERIFY(P->tlRaumdaten->isVisible());
    ClickCell(P->tlRaumdaten, P->IndexOfNode(Room));
    bool Named = false;
    OnModal<TDlgRaumDetails>([&Named](TDlgRaumDetails &D) {
      TypeOver(D.eBezeichnung, QStringLiteral("1. Obergeschoss"));
      Click(D.btnOK);
      Named = true;
    });
    QVERIFY(ChooseFromRibbonMenu(W, QStringLiteral("mbrdNeu"), QStringLiteral("mbrdNeuStockwerk")));
    QTRY_VERIFY(Named);
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbSpeichern")));
    QTRY_COMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT group_concat(c.Bezeichnung || ':' || c.FkArt, ' ') FROM "
                                               "(SELECT * FROM tArbeitsposition WHERE FkObjektvertrag = %1 AND FkOrdner "
                                               "= (SELECT ArbeitspositionID FROM tArbeitsposition WHERE FkObjektvertrag "
                                               "= %1 AND FkArt = 10) ORDER BY Position) c;")
                                    .arg(Key)),
             QStringLiteral("Erdgeschoss:12 1. Obergeschoss:12"));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(W.isNull());
  }
};

TRALO_TEST(FirstStepsWindow)
#include "tst_FirstStepsWindow.moc"
