// Figures no quote can mean, typed where the user types them in the real
// window, offscreen: the page "Kalkulation", the room dialog and its
// additions, the room-book tree's cells, the dialogs of a plan and of a
// cleaning group, the page of the operating weeks and the new-object
// wizard. Each value is taken or refused with a German message that names
// the figure, and a refused value leaves what was there; sqlite3 reads
// what the file holds afterwards.
#include "tests/calculation/ui/OfferteFixture.h"
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgDispositionsplan.h"
#include "calculation/ui/uDlgRaumDetails.h"
#include "calculation/ui/uDlgReinigungsgruppe.h"
#include "calculation/ui/uOfferteNeu.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "database/ui/uBCSpinner.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"
#include "platform/os/osRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

using namespace OfferteTest;

namespace {

// Runs the statement through sqlite3 on the file and trims the output, so a query yields its value
// without the trailing newline and an UPDATE that succeeds yields empty text.
QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

// A value as the file or a dataset holds it, as text ("" for Null).
QString Text(const QVariant &AValue)
{
  // Numbers are formatted with up to 15 significant digits, so 42.50 and 42.5 both become "42.5"
  // and 10000.0 becomes "10000". A value read from a dataset and one read from the file can then
  // be compared as text.
  return AValue.isValid() && !AValue.isNull() ? QString::number(AValue.toDouble(), 'g', 15) : QString();
}

} // namespace

// Each data row opens its own database in a fresh window. W is a QPointer, so cleanup sees null if
// the window has already been deleted.
class InputLimitsWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;

private Q_SLOTS:
  void initTestCase()
  {
    // The registry value is removed so that the new-object wizard lists only what the database and
    // files hold.
    PrepareWindowTests();
    // No web service: the wizard lists what the database and files hold.
    TRegistry Reg(HKEY_CURRENT_USER);
    Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
    Reg.DeleteValue(QStringLiteral("WebServiceURL"));
  }

  // Runs after every row, failed ones included, so the next row never finds the previous window
  // open.
  void cleanup() { DiscardAndClose(W); }

  // "place" picks the branch of the test function and "typed" is the text entered. Rows pair a
  // value inside the range with values just outside it, negative, or far beyond it, such as 10^21
  // or 10^15, which must be refused and not taken in some changed form.
  void FieldRefusesWhatCannotBeMeant_data()
  {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: taken
    const QString Rate = QStringLiteral("Der Stundensatz muss zwischen 0 und 10'000 liegen.");
    const QString Area = QStringLiteral("Die Fläche muss zwischen 0 und 10'000'000 liegen.");
    const QString Weeks = QStringLiteral("Die Anzahl Betriebswochen muss zwischen 0 und 53 liegen.");
    QTest::newRow("Stundensatz 42.50") << "Stundensatz" << "42.50" << "";
    // 10000 is the upper bound itself and is taken, while 10000.01 is refused: the bound is
    // inclusive.
    QTest::newRow("Stundensatz 10000") << "Stundensatz" << "10000" << "";
    QTest::newRow("Stundensatz -5") << "Stundensatz" << "-5" << Rate;
    QTest::newRow("Stundensatz 10000.01") << "Stundensatz" << "10000.01" << Rate;
    QTest::newRow("Stundensatz 10^21") << "Stundensatz" << "1000000000000000000000" << Rate;
    QTest::newRow("Pauschalbetrag 2500") << "Pauschalbetrag" << "2500" << "";
    QTest::newRow("Pauschalbetrag -100") << "Pauschalbetrag" << "-100"
                                         << "Der Pauschalbetrag muss zwischen 0 und 100'000'000'000 liegen.";
    QTest::newRow("Pauschalbetrag 10^15") << "Pauschalbetrag" << "1000000000000000"
                                         << "Der Pauschalbetrag muss zwischen 0 und 100'000'000'000 liegen.";
    QTest::newRow("Raumdialog Fläche 55") << "Raumdialog Fläche" << "55" << "";
    QTest::newRow("Raumdialog Fläche -30") << "Raumdialog Fläche" << "-30" << Area;
    QTest::newRow("Raumdialog Fläche 10^9") << "Raumdialog Fläche" << "1000000000" << Area;
    QTest::newRow("Raumdialog Zeit 12") << "Raumdialog Zeit" << "12" << "";
    QTest::newRow("Raumdialog Zeit -1") << "Raumdialog Zeit" << "-1"
                                        << "Die Zeit pro Ausführung muss zwischen 0 und 100'000 liegen.";
    QTest::newRow("Raumdialog Menge 3") << "Raumdialog Menge" << "3" << "";
    QTest::newRow("Raumdialog Menge -2") << "Raumdialog Menge" << "-2"
                                         << "Die Menge muss zwischen 0 und 1'000'000'000 liegen.";
    QTest::newRow("Raumbuch Fläche 55") << "Raumbuch Fläche" << "55" << "";
    QTest::newRow("Raumbuch Fläche -30") << "Raumbuch Fläche" << "-30" << Area;
    QTest::newRow("Raumbuch Fläche 10^9") << "Raumbuch Fläche" << "1000000000" << Area;
    QTest::newRow("Plan Werktage 3") << "Plan Werktage" << "3" << "";
    QTest::newRow("Plan Werktage 300") << "Plan Werktage" << "300"
                                      << "Die Anzahl Werktage muss zwischen 0 und 255 liegen.";
    QTest::newRow("Richtleistung 180") << "Richtleistung" << "180" << "";
    QTest::newRow("Richtleistung -180") << "Richtleistung" << "-180"
                                        << "Die Richtleistung muss zwischen 0 und 1'000'000 liegen.";
    QTest::newRow("Betriebswochen 40") << "Betriebswochen" << "40" << "";
    // 99 is above the 53 weeks a year can hold; -5 is below zero; both give the same message.
    QTest::newRow("Betriebswochen 99") << "Betriebswochen" << "99" << Weeks;
    QTest::newRow("Betriebswochen -5") << "Betriebswochen" << "-5" << Weeks;
    QTest::newRow("Assistent Stundensatz 42.5") << "Assistent Stundensatz" << "42.5" << "";
    // The wizard's rate field has the same bound and message as the Kalkulation page's rate.
    QTest::newRow("Assistent Stundensatz 20000") << "Assistent Stundensatz" << "20000" << Rate;
  }

  void FieldRefusesWhatCannotBeMeant()
  {
    QFETCH(QString, place);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // A row with no expected message must be taken without any question being recorded.
    const bool Taken = message.isEmpty();
    TbfwRecordingMessageHandler Messages;
    // The file name comes from the data tag with spaces turned into hyphens, so "Stundensatz -5"
    // writes "Stundensatz--5.qldb". No row sees what an earlier row saved.
    const QString File = QuoteTest::NewQuoteDatabase(
        QStringLiteral("input-limits"),
        QStringLiteral("%1.qldb").arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    QVERIFY(!File.isEmpty());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    TOfferteSession &S = W->Session();
    // Compares the whole place, so "Raumdialog Fläche" does not match "Raumdialog"; that branch is
    // chosen with startsWith instead.
    auto Is = [&place](const char *APlace) { return place == QString::fromUtf8(APlace); };
    QString Before, After;

    if (Is("Stundensatz") || Is("Pauschalbetrag")) {
      TDataSet &V = *S.qObjektVertrag();
      const QString Field = Is("Stundensatz") ? QStringLiteral("StundensatzBasis") : QStringLiteral("PauschalBetrag");
      // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to act as
      // the user's choice of method 1 before the flat amount is typed.
      if (Is("Pauschalbetrag")) {
        // The flat amount is entered with its method.
        W->PageAllgemein()->coBerechnungsmethode->setCurrentIndex(1);
        Q_EMIT W->PageAllgemein()->coBerechnungsmethode->activated(1);
      }
      Before = Text(V.FieldByName(Field).Value());
      QLineEdit *E = Is("Stundensatz") ? W->PageAllgemein()->eStundensatz : W->PageAllgemein()->ePauschalBetrag;
      TypeAndLeave(E, typed);
      After = Text(V.FieldByName(Field).Value());
      // What was taken (or kept) is what the file holds once saved.
      W->Action(QStringLiteral("mbSpeichern"))->trigger();
      QCOMPARE(Sql(File, QStringLiteral("SELECT %1 FROM tObjektVertrag WHERE ObjektVertragID = 12;").arg(Field))
                   .toDouble(),
               After.toDouble());
    } else if (place.startsWith(QLatin1String("Raumdialog"))) {
      // The room book is opened and node 103 focused, so the details command below opens the
      // dialog for that room.
      W->Action(QStringLiteral("mbRaumbuch"))->trigger();
      TMemTable &T = S.qRaumdaten();
      W->PageRaumbuch()->FocusNode(103);
      // Zeit rows read AufwandMinutenBrutto and Fläche rows read Flaeche of tree node 103. Menge
      // rows read orzMenge of addition 71 in the synced additions table.
      const QString Field = Is("Raumdialog Fläche") ? QStringLiteral("Flaeche") : QStringLiteral("AufwandMinutenBrutto");
      auto Value = [&]() -> QString {
        if (!Is("Raumdialog Menge"))
          return T.Locate(QStringLiteral("treeID"), 103) ? Text(T.FieldByName(Field).Value()) : QStringLiteral("?");
        TMemTable &Z = *S.qRaumZusatzSync();
        return Z.Locate(QStringLiteral("orzID"), 71) ? Text(Z.FieldByName(QStringLiteral("orzMenge")).Value())
                                                     : QStringLiteral("?");
      };
      Before = Value();
      bool Closed = false;
      WhenModal<TDlgRaumDetails>([&](TDlgRaumDetails &D) {
        if (Is("Raumdialog Menge")) {
          QAbstractItemModel *M = D.gridZusatz->model();
          const QModelIndex I = FirstAdditionCell(M, QStringLiteral("Menge"));
          QVERIFY(I.isValid());
          // The text is handed to the model just as a grid cell's editor would hand it over.
          M->setData(I, typed, Qt::EditRole);
        } else {
          TypeAndLeave(Is("Raumdialog Fläche") ? D.eFlaeche : D.eBerechnung, typed);
        }
        D.btnOK->click();
        // The dialog is still visible after OK only when it refused a field; Cancel then closes it
        // without storing anything.
        Closed = !D.isVisible();
        if (!Closed)
          D.btnAbbrechen->click();
      });
      QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbEintragDetails")));
      // A refused field keeps the dialog open; a refused grid cell never
      // took the value, so OK closes it.
      QCOMPARE(Closed, Taken || Is("Raumdialog Menge"));
      After = Value();
    } else if (Is("Raumbuch Fläche")) {
      W->Action(QStringLiteral("mbRaumbuch"))->trigger();
      TOffertePageRaumbuch *P = W->PageRaumbuch();
      TMemTable &T = S.qRaumdaten();
      QVERIFY(T.Locate(QStringLiteral("treeID"), 103));
      Before = Text(T.FieldByName(QStringLiteral("Flaeche")).Value());
      // The index is node 103's row in the Flaeche column, so setData goes through the same path
      // as an edit in the tree.
      const QModelIndex I = P->IndexOfNode(103).siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche")));
      // What the cell's editor hands over: its text.
      const bool Set = P->tlRaumdaten->model()->setData(I, typed, Qt::EditRole);
      QCOMPARE(Set, Taken);
      if (!Taken)
        QTRY_COMPARE(Messages.Questions.size(), 1);
      QVERIFY(T.Locate(QStringLiteral("treeID"), 103));
      After = Text(T.FieldByName(QStringLiteral("Flaeche")).Value());
    } else if (Is("Plan Werktage")) {
      W->Action(QStringLiteral("mbDispositionsplan"))->trigger();
      // Plan 21 is located again after the dialog, since the dialog may move the dataset's cursor.
      // Its value is then checked against the file.
      QVERIFY(S.qDispo()->Locate(QStringLiteral("ObjektDispositionsplanID"), 21));
      Before = Text(S.qDispo()->FieldByName(QStringLiteral("AnzahlWerktage")).Value());
      WhenModal<TDlgDispositionsplan>([&](TDlgDispositionsplan &D) {
        TypeAndLeave(D.eWerktage, typed);
        D.btnOK->click();
        if (D.isVisible())
          D.btnAbbrechen->click();
      });
      QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbEintragDetails")));
      QVERIFY(S.qDispo()->Locate(QStringLiteral("ObjektDispositionsplanID"), 21));
      After = Text(S.qDispo()->FieldByName(QStringLiteral("AnzahlWerktage")).Value());
      QCOMPARE(Sql(File, QStringLiteral("SELECT AnzahlWerktage FROM tObjektDispositionsplan "
                                        "WHERE ObjektDispositionsplanID = 21;"))
                   .toDouble(),
               After.toDouble());
    } else if (Is("Richtleistung")) {
      W->Action(QStringLiteral("mbReinigungsgruppen"))->trigger();
      QVERIFY(S.qReinigungsgruppe()->Locate(QStringLiteral("orgID"), 41));
      Before = Text(S.qReinigungsgruppe()->FieldByName(QStringLiteral("orgRichtleistungBelag1")).Value());
      WhenModal<TDlgReinigungsgruppe>([&](TDlgReinigungsgruppe &D) {
        // The first eBT field edits the column orgRichtleistungBelag1 that is read back for group
        // 41. After is read straight from the file.
        TypeAndLeave(D.eBT[0], typed);
        D.btnOK->click();
        if (D.isVisible())
          D.btnAbbrechen->click();
      });
      QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbEintragDetails")));
      After = Sql(File, QStringLiteral("SELECT orgRichtleistungBelag1 FROM tObjektVertragReinigungsgruppe "
                                       "WHERE orgID = 41;"));
    } else if (Is("Betriebswochen")) {
      Before = Sql(File, QStringLiteral("SELECT Betriebswochen FROM tObjektVertrag WHERE ObjektVertragID = 12;"));
      // The operating-weeks page works on its own. Save returns 0 when the value is taken and 1
      // when it is refused.
      TfraOptionsZusatzarbeiten Page;
      Page.Load();
      Page.eBetriebswochen->setText(typed);
      QCOMPARE(Page.Save(), Taken ? 0 : 1);
      // The page keeps what was typed to be mended.
      QCOMPARE(Page.eBetriebswochen->text(), typed);
      After = Sql(File, QStringLiteral("SELECT Betriebswochen FROM tObjektVertrag WHERE ObjektVertragID = 12;"));
    } else if (Is("Assistent Stundensatz")) {
      // The modifications are cleared so that the questions recorded come only from the wizard;
      // taken rows require none at all.
      W->Controller().SetModifications(0);
      bool Done = false;
      int Refusals = -1;
      WhenModal<TDlgOfferteNeu>([&](TDlgOfferteNeu &D) {
        // The wizard's list loads while the dialog is already shown, so the pages are driven only
        // once it is there.
        QVERIFY(QTest::qWaitFor([&D] { return D.Logik().ListLoaded(); }));
        D.chkKeineVorlage->setChecked(true);
        D.btnNext->click();
        D.eAdresse->setText(QStringLiteral("Neue Strasse 1"));
        D.spKunde->SetID(QStringLiteral("2"));
        D.btnNext->click();
        D.eStundensatz->setValue(typed.toDouble());
        // Counting the questions before and after the last Next click isolates the refusal of the
        // rate, if any.
        const int Asked = int(Messages.Questions.size());
        D.btnNext->click();
        Refusals = int(Messages.Questions.size()) - Asked;
        if (Refusals > 0) {
          // The page stays with the rate to mend.
          QCOMPARE(D.eStundensatz->value(), typed.toDouble());
          // After a refusal, a valid rate is entered so the wizard can still finish. A refused row
          // therefore expects 42.5 in the file, which is what Before is set to below.
          D.eStundensatz->setValue(42.5);
          D.btnNext->click();
        }
        D.btnFinish->click();
        Done = true;
      });
      W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
      QVERIFY(Done);
      QCOMPARE(Refusals, Taken ? 0 : 1);
      Before = QStringLiteral("42.5");
      // The new contract's key comes from the controller, since the wizard creates a new record.
      After = Sql(File, QStringLiteral("SELECT StundensatzBasis FROM tObjektVertrag WHERE ObjektVertragID = %1;")
                            .arg(W->Controller().ObjektVertragID()));
    } else {
      QFAIL("unknown place");
    }

    if (Taken) {
      QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
      // The wizard's result is compared as text, because "42.5" from sqlite3 must match exactly
      // what was typed.
      if (!Is("Assistent Stundensatz"))
        QCOMPARE(After.toDouble(), typed.toDouble());
      else
        QCOMPARE(After, typed);
    } else {
      // Exactly one question per refusal, with the German message naming the figure.
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions.first().Content, message);
      // Nothing of the refused value stays; what was there is kept.
      QCOMPARE(After, Before);
    }
  }

  // An area stored before it was refused makes the amounts overflow: both
  // "Berechnen" and "Speichern" name the room by its path, not by keys.
  void CalculationErrorNamesTheRoom()
  {
    TbfwRecordingMessageHandler Messages;
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("input-limits"), QStringLiteral("ueberlauf.qldb"));
    // The huge area and tiny rate are written straight into the file, bypassing the field limits,
    // so that calculation overflows. An empty result means sqlite3 reported no error.
    QCOMPARE(Sql(File, QStringLiteral("UPDATE tArbeitsposition SET Flaeche = 1e12, FkAufwandBerechnungsart = 1, "
                                      "RichtleistungFlaecheProStd = 0.001 WHERE ArbeitspositionID = 104;")),
             QString());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    const QString Where = QStringLiteral("Fehler beim Berechnen von \"Gebäude A / WC\": Der Betrag ist zu gross.");
    W->Action(QStringLiteral("mbRaumbuch"))->trigger();
    W->Action(QStringLiteral("mbBerechnen"))->trigger();
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Das Raumbuch konnte nicht berechnet werden."));
    QCOMPARE(Messages.Questions.first().Details, Where);

    // A saved room book is calculated first: the save fails with the same
    // words and keeps the edit.
    TOffertePageRaumbuch *P = W->PageRaumbuch();
    // Editing room 103's area to 41 marks the calculation dirty, so saving must calculate first
    // and meets the same overflow.
    QVERIFY(P->tlRaumdaten->model()->setData(
        P->IndexOfNode(103).siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche"))), 41.0, Qt::EditRole));
    QVERIFY(W->Session().CalculationDirty());
    // Answers the save-failure message that the save is expected to raise.
    Messages.AddAnswer(mrOk);
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(Messages.Questions.size(), 2);
    QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Die Änderungen konnten nicht gespeichert werden."));
    QVERIFY2(Messages.Questions.last().Details.endsWith(Where), qPrintable(Messages.Questions.last().Details));
    // The room-book edit is still flagged and the file still holds 40 for room 103: the failed
    // save wrote nothing.
    QVERIFY(W->Controller().Modifications() & miRaumbuch);
    QCOMPARE(Sql(File, QStringLiteral("SELECT Flaeche FROM tArbeitsposition WHERE ArbeitspositionID = 103;")).toDouble(),
             40.0);
  }
};

TRALO_TEST(InputLimitsWindow)
#include "tst_InputLimitsWindow.moc"
