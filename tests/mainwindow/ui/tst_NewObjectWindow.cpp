// "Neues Objekt" in the real window on a fresh database, offscreen: the
// wizard makes an empty site and contract, or a copy of the offline
// template that ships in the resource file, and the window opens it; the
// copy then goes into French and Italian through the shipped memory.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ReportsTestSupport.h"

#include "calculation/ui/uOfferteNeu.h"
#include "database/uBaseRecordBusinessLogic.h"
#include "database/uTransfer.h"
#include "database/ui/uBCSpinner.h"
#include "database/ui/uTransferDialog.h"
#include "documents/ubfwReportExport.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOfferteUebersetzen.h"
#include "platform/os/osRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace OfferteTest;
using namespace ReportsTest;

namespace {

// A sandbox folder standing in for the program's folder, where the resource file and translation
// memory are copied.
QString ProgramFolder() { return TraloTest::SandboxFolder(QStringLiteral("neues-objekt-programm")); }

// Clicks through the wizard once it is the modal window with its list.
void DriveWizard(bool AEmpty, bool &ADone, const QString &AAdresse = QStringLiteral("Neue Strasse 1"),
                 const QString &AOrt = QStringLiteral("8000 Zürich"))
{
  // The wizard runs modally inside trigger(), so the caller cannot act until it returns. This
  // timer, started beforehand, polls every 20 ms for the wizard instead.
  auto *Poll = new QTimer(qApp);
  Poll->setInterval(20);
  QObject::connect(Poll, &QTimer::timeout, qApp, [Poll, AEmpty, &ADone, AAdresse, AOrt] {
    auto *W = qobject_cast<TDlgOfferteNeu *>(QApplication::activeModalWidget());
    // Returns until the active modal window is the wizard with its list loaded; the next tick
    // tries again.
    if (!W || !W->Logik().ListLoaded())
      return;
    // Deletion is deferred to the event loop and the timer stops, so the wizard is driven only
    // once while the lambda finishes its work.
    Poll->deleteLater();
    Poll->stop();
    // An inner lambda lets a failing QCOMPARE return from it alone, so the close below still runs
    // and the modal loop ends.
    [&] {
      if (AEmpty)
        W->chkKeineVorlage->setChecked(true);
      else
        QCOMPARE(W->Logik().CurrentType(), int(TOfferteNeuLogik::vtOffline));
      W->btnNext->click();
      W->eAdresse->setText(AAdresse);
      W->ePLZOrt->setText(AOrt);
      W->spKunde->SetID(QStringLiteral("2"));
      W->btnNext->click();
      // No rate was used before and the template's is not known yet: the
      // wizard proposes none, the user gives one.
      W->eStundensatz->setValue(45);
      W->btnNext->click();
      W->btnFinish->click();
      // Set only when every step above passed, so a failed check leaves ADone false.
      ADone = true;
    }();
    // A failed check returns early: the wizard must not wait for a click.
    if (W->isVisible())
      W->close();
  });
  Poll->start();
}

// A window on the new database AFile in which "Neues Objekt" ran through
// the wizard (AEmpty: without a template); ADone tells whether the wizard
// was finished.
QPointer<TChldOfferteUH> WindowWithNewObject(const QString &AFile, bool AEmpty, bool &ADone)
{
  // A failed database gives a null window and a window that never reaches osDB skips the wizard.
  // In both cases ADone stays false and the caller's checks fail.
  ADone = false;
  if (NewDatabase(AFile).isEmpty())
    return {};
  SetArguments({AFile});
  QPointer<TChldOfferteUH> W = new TChldOfferteUH;
  W->show();
  if (!QTest::qWaitFor([&W] { return W->Controller().OpenState() == osDB; }))
    return W;
  // The driver must be armed before trigger(), because trigger() blocks while the wizard is modal.
  DriveWizard(AEmpty, ADone);
  W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
  return W;
}

} // namespace

class NewObjectWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    // The program's folder holds the resource file and the translation
    // memory the build made.
    const QString Program = ProgramFolder() + QStringLiteral("/TraloCalculation");
    // The old copies are removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(Program + QStringLiteral(".qres"));
    QVERIFY(QFile::copy(TraloTest::Path(TRALO_CALCULATION_QRES), Program + QStringLiteral(".qres")));
    QFile::remove(Program + QStringLiteral(".qtmx"));
    QVERIFY(QFile::copy(TraloTest::Path(TRALO_CALCULATION_QTMX), Program + QStringLiteral(".qtmx")));
    // The program's name points to the sandbox, and the copied files carry that base name with
    // their extensions.
    TbfwWindows::SetMyFilename(Program);
    bfwInstallSkinApplier();
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    // No web service: the offline templates stand in.
    TRegistry Reg(HKEY_CURRENT_USER);
    Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
    Reg.DeleteValue(QStringLiteral("WebServiceURL"));
  }

  // Clears the command-line arguments so the next test does not reopen this test's file.
  void cleanup() { SetArguments({}); }

  void NewObjectOpens_data()
  {
    QTest::addColumn<bool>("empty");
    // dispo group 1 | room-book rows | cleaning groups | documents of the new contract
    QTest::addColumn<QString>("rows");
    QTest::newRow("empty object") << true << "Standard|0|0|0";
    // With the template, the new contract gets 5 room-book rows, 1 cleaning group and 3 documents;
    // the empty object gets none. Both take group "Standard".
    QTest::newRow("offline template") << false << "Standard|5|1|3";
  }
  void NewObjectOpens()
  {
    QFETCH(bool, empty);
    QFETCH(QString, rows);
    // Each row writes its own database file, so the counts of one row cannot include the other's.
    const QString File = TraloTest::SandboxFolder(QStringLiteral("neues-objekt")) +
                         (empty ? QStringLiteral("/leer.qldb") : QStringLiteral("/offline.qldb"));
    TbfwRecordingMessageHandler Messages;
    bool Done = false;
    QPointer<TChldOfferteUH> W = WindowWithNewObject(File, empty, Done);
    QVERIFY(W);
    QVERIFY(Done);
    const int Key = W->Controller().ObjektVertragID();
    QVERIFY(Key > 0);
    QCOMPARE(W->PageAllgemein()->eAdresse->text(), QStringLiteral("Neue Strasse 1"));
    // The new contract stores no method and is calculated from the room book.
    QCOMPARE(W->PageAllgemein()->coBerechnungsmethode->currentText(), QStringLiteral("Gemäss Raumbuch"));
    // The four values are joined with "|" in one query, so the whole row is checked with one
    // comparison.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT v.DispoGruppe1 || '|' || (SELECT COUNT(*) FROM tArbeitsposition "
                                               "WHERE FkObjektvertrag = v.ObjektVertragID) || '|' || (SELECT COUNT(*) "
                                               "FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = "
                                               "v.ObjektVertragID) || '|' || (SELECT COUNT(*) FROM "
                                               "tObjektVertragPosition WHERE ovpFkObjektVertrag = v.ObjektVertragID) "
                                               "FROM tObjektVertrag v WHERE v.ObjektVertragID = %1;")
                                    .arg(Key)),
             rows);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    // Any question the close raises is answered No, so closing does not wait on the user.
    Messages.DefaultAnswer.Result = mrNo;
    W->close();
    // Waits until the QPointer is null, that is, until the window has been deleted.
    QTRY_VERIFY(W.isNull());
  }

  // The offline template's quote through "Übersetzen": every text the
  // command covers comes back in the chosen language; the room book is not
  // among them.
  void TemplateQuoteTranslates_data()
  {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("texts");
    // Each expected line is a table tag followed by the columns of one row, in the order of the
    // queries in Texts.
    QTest::newRow("Français") << "fr"
                              << "olk|Nettoyage d'entretien\n"
                                 "olt|Vider les corbeilles à papier\n"
                                 "olt|Aspirer les sols ou les nettoyer à l'humide\n"
                                 "olt|Essuyer à l'humide les tables et les tablettes\n"
                                 "org|Bureaux|Bureau\n"
                                 "ovp|Offre\n"
                                 "ovp|Inventaire des locaux\n"
                                 "ovp|Descriptif des prestations\n"
                                 "plan|Quotidien\n"
                                 "plan|Hebdomadaire\n"
                                 "obt|Moquette\n"
                                 "obt|Linoléum";
    QTest::newRow("Italiano") << "it"
                              << "olk|Pulizia di manutenzione\n"
                                 "olt|Svuotare i cestini della carta\n"
                                 "olt|Aspirare i pavimenti o pulirli a umido\n"
                                 "olt|Pulire a umido tavoli e ripiani\n"
                                 "org|Uffici|Ufficio\n"
                                 "ovp|Offerta\n"
                                 "ovp|Inventario dei locali\n"
                                 "ovp|Elenco delle prestazioni\n"
                                 "plan|Giornaliero\n"
                                 "plan|Settimanale\n"
                                 "obt|Moquette\n"
                                 "obt|Linoleum";
  }
  void TemplateQuoteTranslates()
  {
    QFETCH(QString, language);
    QFETCH(QString, texts);
    const QString File = TraloTest::SandboxFolder(QStringLiteral("neues-objekt")) + QStringLiteral("/uebersetzt-") +
                         language + QStringLiteral(".qldb");
    TbfwRecordingMessageHandler Messages;
    bool Done = false;
    QPointer<TChldOfferteUH> W = WindowWithNewObject(File, false, Done);
    QVERIFY(W);
    QVERIFY(Done);
    const int Key = W->Controller().ObjektVertragID();
    QVERIFY(Key > 0);
    const auto Texts = [&] {
      // Several SELECTs run in one call; sqlite3 prints each row on its own line with "|" between
      // the columns, matching the expected text.
      return Sqlite3Value(File, QStringLiteral(
                                    "SELECT 'olk', olkBezeichnung FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = %1; "
                                    "SELECT 'olt', oltBezeichnung FROM tObjektVertragLVTaetigkeit JOIN tObjektVertragLVKategorie "
                                    "ON olkID = oltFkKategorie WHERE olkFkObjektVertrag = %1 ORDER BY oltSortierung; "
                                    "SELECT 'org', orgBezeichnung, orgKategorie FROM tObjektVertragReinigungsgruppe "
                                    "WHERE orgFkObjektVertrag = %1; "
                                    "SELECT 'ovp', ovpBezeichnung FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = %1 "
                                    "ORDER BY ovpSortierung; "
                                    "SELECT 'plan', Bezeichnung FROM tObjektDispositionsplan WHERE FkObjektVertrag = %1 "
                                    "ORDER BY Code; "
                                    "SELECT 'obt', obtBezeichnung FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = %1 "
                                    "ORDER BY obtFkBelagstyp;")
                                    .arg(Key))
          .trimmed();
    };
    const auto RoomBook = [&] {
      return Sqlite3Value(File, QStringLiteral("SELECT Bezeichnung FROM tArbeitsposition WHERE FkObjektvertrag = %1 "
                                               "ORDER BY ArbeitspositionID;")
                                    .arg(Key))
          .trimmed();
    };
    const QString Rooms = RoomBook();
    QCOMPARE(Rooms, QStringLiteral("Raumbuch\nHauptgebäude\nErdgeschoss\nBüro\nKorridor"));
    // Before translation the texts must differ from the expected ones, so the later equality shows
    // the command changed them.
    QVERIFY(Texts() != texts);

    QStringList Seen;
    QTimer Driver;
    // On each tick, if the translation dialog is modal, its source language is recorded, the
    // target is chosen by its item data, and OK is clicked.
    connect(&Driver, &QTimer::timeout, this, [&] {
      if (auto *D = qobject_cast<TDlgOfferteUebersetzen *>(QApplication::activeModalWidget())) {
        Seen << D->LanguageFrom();
        D->coNach->setCurrentIndex(D->coNach->findData(language));
        D->btnOK->click();
      }
    });
    Driver.start(20);
    W->Action(QStringLiteral("mbUebersetzen"))->trigger();
    Driver.stop();
    // The single entry shows the dialog came up once, with German as the source.
    QCOMPARE(Seen, QStringList{QStringLiteral("de")});
    QCOMPARE(Texts(), texts);
    QCOMPARE(RoomBook(), Rooms);
    // The same key shows the quote was translated in place and not copied to a new contract.
    QCOMPARE(W->Controller().ObjektVertragID(), Key);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Das Objekt wurde übersetzt."));
    Messages.DefaultAnswer.Result = mrNo;
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // Quotes made within the same hour get numbers of their own: the date and
  // hour, then a running suffix. The wizard lists them with their numbers;
  // without an address the transfer file, the report subject and the
  // exported PDF are named without empty parts.
  void NumbersStayApart()
  {
    const QString File = TraloTest::SandboxFolder(QStringLiteral("neues-objekt")) + QStringLiteral("/nummern.qldb");
    QVERIFY(!NewDatabase(File).isEmpty());
    // Fixes the business-logic clock to one instant for the whole test, so every number shares the
    // date and hour. The destructor clears it on any exit, a failed check included.
    struct TClock
    {
      TClock() { TBaseRecordBusinessLogic::SetClock([] { return EncodeDate(2026, 12, 14) + EncodeTime(8, 20, 0, 0); }); }
      ~TClock() { TBaseRecordBusinessLogic::SetClock({}); }
    } Clock;
    TbfwRecordingMessageHandler Messages;
    SetArguments({File});
    QPointer<TChldOfferteUH> W = new TChldOfferteUH;
    W->show();
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    // Two quotes get the same address and the third gets none; an empty address also leaves the
    // place empty.
    for (const char *Adresse : {"Bahnhofstrasse 1", "Bahnhofstrasse 1", ""}) {
      bool Done = false;
      DriveWizard(true, Done, QString::fromUtf8(Adresse), *Adresse ? QStringLiteral("8001 Zürich") : QString());
      W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
      QVERIFY(Done);
    }
    // The first quote keeps the bare number; the next ones made in the same hour get the suffixes
    // -2 and -3, in key order.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT group_concat(ObjektVertragNr, ' ') FROM (SELECT ObjektVertragNr "
                                               "FROM tObjektVertrag ORDER BY ObjektVertragID);")),
             QStringLiteral("261214-08 261214-08-2 261214-08-3"));
    const int Key = W->Controller().ObjektVertragID();
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag WHERE ObjektVertragID = %1;")
                                    .arg(Key)),
             QStringLiteral("261214-08-3"));

    // "Vorhandene Objekte" tells them apart.
    QStringList Listed;
    bool Read = false;
    auto *Poll = new QTimer(qApp);
    Poll->setInterval(20);
    // This poll opens the existing-objects group and collects the names of its rows. The quote
    // without an address is listed by its number alone.
    connect(Poll, &QTimer::timeout, qApp, [Poll, &Listed, &Read] {
      auto *D = qobject_cast<TDlgOfferteNeu *>(QApplication::activeModalWidget());
      if (!D || !D->Logik().ListLoaded())
        return;
      Poll->deleteLater();
      Poll->stop();
      TMemTable &T = D->Logik().qVorlagen();
      if (T.Locate(QStringLiteral("FkTyp"), int(TOfferteNeuLogik::vtVorhandeneGruppe))) {
        D->Logik().ExpandRow(T.FieldByName(QStringLiteral("ID")).AsInteger());
        for (T.First(); !T.Eof(); T.Next())
          if (T.FieldByName(QStringLiteral("FkTyp")).AsInteger() == TOfferteNeuLogik::vtVorhandene)
            Listed << T.FieldByName(QStringLiteral("Name")).AsString();
        Read = true;
      }
      // The wizard is closed whether or not the group was found, so trigger() returns; Read tells
      // the two cases apart.
      D->close();
    });
    Poll->start();
    W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
    QVERIFY(Read);
    QCOMPARE(Listed, (QStringList{QStringLiteral("261214-08-3"), QStringLiteral("Bahnhofstrasse 1, 8001 Zürich - 261214-08"),
                                  QStringLiteral("Bahnhofstrasse 1, 8001 Zürich - 261214-08-2")}));
    // Closing the wizard without finishing leaves the current contract in the window.
    QCOMPARE(W->Controller().ObjektVertragID(), Key);

    // The transfer proposes the number alone as the file name.
    struct THooks
    {
      TDlgTransfer::TFileDialog Dialog = TDlgTransfer::FileDialogHook();
      ~THooks() { TDlgTransfer::FileDialogHook() = Dialog; }
    } Hooks;
    TDlgTransfer::FileDialogHook() = [](QWidget *, bool, const QString &, const QString &) { return QString(); };
    QString Proposed;
    QTimer Driver;
    connect(&Driver, &QTimer::timeout, this, [&] {
      auto *D = qobject_cast<TDlgTransfer *>(QApplication::activeModalWidget());
      // Acts only once the transfer dialog shows its welcome step; then it picks the write-to-file
      // kind, moves on, and reads the proposed name.
      if (!D || D->ActivePage() != D->stepWelcome)
        return;
      Driver.stop();
      for (QTreeWidgetItem *I : D->KindItems())
        if (I->text(0) == QLatin1String("Objekt in Datei schreiben"))
          D->lvTransferArt->setCurrentItem(I);
      D->btnNext->click();
      Proposed = D->eDateiname->text();
      D->close();
    });
    Driver.start(20);
    W->Action(QStringLiteral("mbTransfer"))->trigger();
    // The proposal is the last quote's number alone in the default folder, with no separators left
    // by the empty address.
    QCOMPARE(Proposed, TTransfer::GetDefaultFolder() + QStringLiteral("/261214-08-3.qtransfer"));

    // The room-book report: its subject, and the name its PDF is offered under.
    QVERIFY(UseDeliveredReports(QStringLiteral("neues-objekt-berichte")));
    TRecordingRunner Runner;
    W->Reports().SetRunner(&Runner);
    // Any question while the report command runs is answered No.
    Messages.DefaultAnswer.Result = mrNo;
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mnrdAuswertungRaumbuch")));
    QCOMPARE(Runner.Runs.size(), 1);
    TbfwXMLDoc Options(QStringLiteral("options"));
    QVERIFY(Options.LoadXML(Runner.Runs.first().OptionsXML));
    const QString Subject = Options.PathText(QStringLiteral("export/subject"));
    QCOMPARE(Subject, QStringLiteral("261214-08-3"));
    const TReportPDFInfo Info = ReportExportInfo(Options, QString());
    // The PDF name is the title, a space and the number, with no empty subject parts.
    QCOMPARE(ReportExportFileName(Info.Title, Info.Subject), Info.Title + QStringLiteral(" 261214-08-3"));
    W->Reports().SetRunner(nullptr);

    // Cleared so that closing the window finds nothing to save.
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(W.isNull());
  }
};

TRALO_TEST(NewObjectWindow)
#include "tst_NewObjectWindow.moc"
