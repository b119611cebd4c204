// Unsaved room-book work and the save question, in the real window
// offscreen, driven with the mouse and the keyboard and answered in the
// real task dialog: a building, a floor and three rooms added and a room
// renamed in its cell (the cell still open) bring the question at the way
// to "Kalkulation", whichever way the user takes; "Ja" stores all of it,
// "Nein" throws it away, "Abbrechen" keeps it and the page. Where unsaved
// parts lie on two pages the question names both. sqlite3 reads the file
// after each step.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgRaumDetails.h"
#include "database/ui/uDatenUebernehmen.h"
#include "database/ui/uImportDataObjekt.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "platform/data/dataMemTable.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

using namespace OfferteTest;

namespace {

QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

// The quote's nodes in the file, in key order: kind and name.
QString StoredNodes(const QString &AFile)
{
  return Sql(AFile, QStringLiteral("SELECT group_concat(FkArt || ':' || Bezeichnung, '|') FROM (SELECT * FROM "
                                   "tArbeitsposition WHERE FkObjektVertrag = 12 ORDER BY ArbeitspositionID);"));
}

// The nodes stored after the fixture's, each with its parent's name.
QString StoredNewNodes(const QString &AFile)
{
  return Sql(AFile, QStringLiteral("SELECT COALESCE(group_concat(n.Bezeichnung || '<' || p.Bezeichnung, '|'), '') "
                                   "FROM (SELECT * FROM tArbeitsposition WHERE FkObjektVertrag = 12 AND "
                                   "ArbeitspositionID > 104 ORDER BY ArbeitspositionID) n JOIN tArbeitsposition p "
                                   "ON n.FkOrdner = p.ArbeitspositionID;"));
}

// A click on a node's name in the room-book tree.
void ClickNode(TChldOfferteUH *W, qint64 AId)
{
  // Offscreen, the window a dialog leaves behind is not made active again
  // by itself.
  if (!W->isActiveWindow()) {
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W));
  }
  QTreeView *T = W->PageRaumbuch()->tlRaumdaten;
  const QModelIndex I = W->PageRaumbuch()->IndexOfNode(AId);
  QVERIFY(I.isValid());
  T->scrollTo(I);
  QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, T->visualRect(I).center());
  QTRY_COMPARE(W->PageRaumbuch()->FocusedNode(), AId);
}

// The messages of the test are the program's task dialogs, as the user
// sees them; the handler goes back as it was however the test ends.
struct TRealDialogs
{
  TbfwTaskDialogHandler Dialogs;
  TbfwMessageHandler *Previous = bfwSetMessageHandler(&Dialogs);
  ~TRealDialogs() { bfwSetMessageHandler(Previous); }
};

// The next task dialog is answered with a click on its button of AResult;
// AContent gets what it said.
void AnswerWith(int AResult, QString &AContent)
{
  OnModal<TTaskDialog>([AResult, &AContent](TTaskDialog &D) {
    AContent = D.ContentLabel()->text();
    QAbstractButton *B = D.ButtonByResult(AResult);
    QVERIFY(B);
    QTest::mouseClick(B, Qt::LeftButton);
  });
}

} // namespace

class UnsavedWorkWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;
  QString File;

  bool Open(const QString &AName)
  {
    File = QuoteTest::NewQuoteDatabase(QStringLiteral("unsaved-work"), AName);
    W = StartQuoteWindow(File);
    return bool(W);
  }

  // "Neu" on the ribbon with the focused node: the new node named in its
  // dialog and stored there with "Speichern"; the file holds nothing of it.
  void AddNode(const QString &AName)
  {
    const QString Stored = StoredNodes(File);
    bool Named = false;
    OnModal<TDlgRaumDetails>([&](TDlgRaumDetails &D) {
      TypeAndLeave(D.eBezeichnung, AName);
      QTest::mouseClick(D.btnOK, Qt::LeftButton);
      Named = true;
    });
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbrdNeu")));
    QTRY_VERIFY(Named);
    QCOMPARE(W->Session().qRaumdaten().FieldByName(QStringLiteral("Bezeichnung")).AsString(), AName);
    QCOMPARE(StoredNodes(File), Stored);
  }

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }

  void cleanup() { DiscardAndClose(W); }

  // A new user's work on "Raumbuch": a building, a floor and
  // three rooms (or none of them), and a stored room renamed in its cell,
  // whose editor is still open. Every way to "Kalkulation" asks first: the
  // ribbon's button and the title's menu of the views, which leaves the
  // cell's edit open.
  void RoomBookWorkIsAskedAbout_data()
  {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("nodes");
    QTest::addColumn<int>("answer");
    for (const char *Way : {"Menüband", "Titel"})
      for (const bool Nodes : {true, false}) {
        const char *Work = Nodes ? "Knoten und Name" : "nur Name";
        QTest::addRow("%s, %s, Ja", Way, Work) << QString::fromUtf8(Way) << Nodes << int(mrYes);
        QTest::addRow("%s, %s, Nein", Way, Work) << QString::fromUtf8(Way) << Nodes << int(mrNo);
        QTest::addRow("%s, %s, Abbrechen", Way, Work) << QString::fromUtf8(Way) << Nodes << int(mrCancel);
      }
  }

  void RoomBookWorkIsAskedAbout()
  {
    QFETCH(QString, way);
    QFETCH(bool, nodes);
    QFETCH(int, answer);
    TRealDialogs Real;
    QVERIFY(Open(QStringLiteral("raumbuch-%1.qldb").arg(qHash(QString::fromUtf8(QTest::currentDataTag())))));
    const QString Stored = StoredNodes(File);
    QCOMPARE(Stored, QStringLiteral("0:Raumbuch|10:Gebäude A|15:Büro|15:WC"));
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbRaumbuch")));
    QCOMPARE(W->Controller().ActivePage(), int(pgiRaumdaten));
    const int Count = nodes ? 9 : 4;
    if (nodes) {
      ClickNode(W, 101);
      AddNode(QStringLiteral("Haus B"));
      AddNode(QStringLiteral("EG"));
      AddNode(QStringLiteral("Empfang"));
      AddNode(QStringLiteral("Sitzung"));
      AddNode(QStringLiteral("Archiv"));
      if (QTest::currentTestFailed())
        return;
    }
    QCOMPARE(W->Session().qRaumdaten().RecordCount(), Count);

    // The room "Büro" renamed in the tree; its editor stays open.
    ClickNode(W, 103);
    QTreeView *Tree = W->PageRaumbuch()->tlRaumdaten;
    QTest::keyClick(Tree, Qt::Key_F2);
    QTRY_VERIFY(QApplication::focusWidget() && Tree->viewport()->isAncestorOf(QApplication::focusWidget()));
    QWidget *Editor = QApplication::focusWidget();
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Editor, QStringLiteral("Chefzimmer"));
    QCOMPARE(StoredNodes(File), Stored);

    QString Asked;
    AnswerWith(answer, Asked);
    if (way == QStringLiteral("Menüband")) {
      QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbStammdaten")));
    } else {
      // The title's menu of the views, over the open cell.
      QTest::mouseClick(W->laCalcTitle, Qt::LeftButton);
      QTRY_VERIFY(W->popAnsicht->isVisible());
      QAction *Kalkulation = W->Action(QStringLiteral("mbStammdaten"));
      QTest::mouseClick(W->popAnsicht, Qt::LeftButton, {}, W->popAnsicht->actionGeometry(Kalkulation).center());
    }
    QTRY_COMPARE(Asked, QStringLiteral("Wollen Sie die Änderungen speichern?"));

    TMemTable &T = W->Session().qRaumdaten();
    if (answer == mrCancel) {
      // Nothing lost and nothing stored; the room book stays on screen.
      QCOMPARE(W->Controller().ActivePage(), int(pgiRaumdaten));
      QVERIFY(W->Action(QStringLiteral("mbRaumbuch"))->isChecked());
      QCOMPARE(T.RecordCount(), Count);
      QVERIFY(T.Locate(QStringLiteral("treeID"), 103));
      QCOMPARE(T.FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("Chefzimmer"));
      QVERIFY(W->Controller().Modifications() & miRaumbuch);
      QCOMPARE(StoredNodes(File), Stored);
      return;
    }
    QTRY_COMPARE(W->Controller().ActivePage(), int(pgiAllgemein));
    QCOMPARE(W->Controller().Modifications(), 0);
    if (answer == mrYes) {
      QCOMPARE(StoredNewNodes(File),
               nodes ? QStringLiteral("Haus B<Raumbuch|EG<Haus B|Empfang<EG|Sitzung<EG|Archiv<EG") : QString());
      QCOMPARE(Sql(File, QStringLiteral("SELECT Bezeichnung FROM tArbeitsposition WHERE ArbeitspositionID = 103;")),
               QStringLiteral("Chefzimmer"));
      QCOMPARE(T.RecordCount(), Count);
    } else {
      // Thrown away after the question named it: the file and the window
      // hold the book as stored.
      QCOMPARE(StoredNodes(File), Stored);
      QCOMPARE(T.RecordCount(), 4);
      QVERIFY(T.Locate(QStringLiteral("treeID"), 103));
      QCOMPARE(T.FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("Büro"));
    }
    QCOMPARE(Sql(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }

  // The rate typed on "Kalkulation" and "Berechnen" there, which works out
  // the room book's figures: the way to "Raumbuch" asks about both and
  // says so, and the answer holds for both.
  void QuestionNamesEveryPage_data()
  {
    QTest::addColumn<int>("answer");
    QTest::newRow("Ja") << int(mrYes);
    QTest::newRow("Nein") << int(mrNo);
  }

  void QuestionNamesEveryPage()
  {
    QFETCH(int, answer);
    TRealDialogs Real;
    QVERIFY(Open(QStringLiteral("zwei-seiten-%1.qldb").arg(QTest::currentDataTag())));
    const QString Figures =
        QStringLiteral("SELECT JahrTotalBetrag FROM tArbeitsposition WHERE ArbeitspositionID = 101;");
    const QString Rate = QStringLiteral("SELECT StundensatzBasis FROM tObjektVertrag WHERE ObjektVertragID = 12;");
    QCOMPARE(Sql(File, Figures), QStringLiteral("2275.0"));
    QCOMPARE(W->Controller().ActivePage(), int(pgiAllgemein));
    TypeAndLeave(W->PageAllgemein()->eStundensatz, QStringLiteral("45.00"));
    QCOMPARE(W->Controller().Modifications(), int(miObjektVertrag));
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbBerechnen")));
    QCOMPARE(W->Controller().Modifications(), int(miObjektVertrag | miKalkulation));
    TMemTable &T = W->Session().qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 101));
    const double Calculated = T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat();
    QVERIFY(Calculated > 0 && Calculated != 2275);
    QCOMPARE(Sql(File, Figures), QStringLiteral("2275.0"));
    QCOMPARE(Sql(File, Rate), QStringLiteral("1234.5"));

    QString Asked;
    AnswerWith(answer, Asked);
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbRaumbuch")));
    QTRY_COMPARE(Asked, QStringLiteral("Wollen Sie die Änderungen speichern?\n\nUngespeicherte Änderungen gibt es "
                                       "in der Kalkulation und auch im Raumbuch."));
    QTRY_COMPARE(W->Controller().ActivePage(), int(pgiRaumdaten));
    QCOMPARE(W->Controller().Modifications(), 0);
    QVERIFY(T.Locate(QStringLiteral("treeID"), 101));
    if (answer == mrYes) {
      QCOMPARE(Sql(File, Rate), QStringLiteral("45.0"));
      QCOMPARE(Sql(File, Figures).toDouble(), Calculated);
      QCOMPARE(T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat(), Calculated);
    } else {
      QCOMPARE(Sql(File, Rate), QStringLiteral("1234.5"));
      QCOMPARE(Sql(File, Figures), QStringLiteral("2275.0"));
      QCOMPARE(T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat(), 2275.0);
    }
    QCOMPARE(Sql(File, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             QStringLiteral("0"));
  }

  // A rate typed and not saved, then a command that reads and writes the
  // quote in the file: the save question comes before its dialog. "Ja"
  // stores the rate, "Nein" throws it away and goes on, "Abbrechen" opens
  // nothing and keeps the rate unsaved.
  void TakeOverAsksFirst_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    for (const char *C : {"Daten aus Vorlage übernehmen", "Daten aus anderem Objekt importieren"})
      for (const auto &[Answer, Name] : {std::pair{int(mrYes), "Ja"}, std::pair{int(mrNo), "Nein"},
                                         std::pair{int(mrCancel), "Abbrechen"}})
        QTest::addRow("%s, %s", C, Name) << QString::fromUtf8(C) << Answer;
  }

  void TakeOverAsksFirst()
  {
    QFETCH(QString, command);
    QFETCH(int, answer);
    TRealDialogs Real;
    File = QuoteTest::NewQuoteDatabase(QStringLiteral("unsaved-work"),
                                       QStringLiteral("uebernehmen-%1.qldb").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))),
                                       QStringLiteral("quote-calculated.sql"));
    QCOMPARE(Sql(File, QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = 'berechnungsschema-aktiv=1' "
                                      "WHERE ObjektVertragID = 12;")),
             QString());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    const QString Rate = QStringLiteral("SELECT StundensatzBasis FROM tObjektVertrag WHERE ObjektVertragID = 12;");
    QCOMPARE(Sql(File, Rate), QStringLiteral("40.0"));
    TypeOver(W->PageAllgemein()->eStundensatz, QStringLiteral("45"));
    QTest::keyClick(W->PageAllgemein()->eStundensatz, Qt::Key_Tab);
    QCOMPARE(W->Controller().Modifications(), int(miObjektVertrag));

    const bool Template = command.startsWith(QLatin1String("Daten aus Vorlage"));
    if (!Template)
      FocusSchemeResults(W);
    bool Opened = false;
    if (answer != mrCancel) {
      // The dialog is cancelled: only the answer to the question counts.
      if (Template)
        OnModal<TDlgDatenUebernehmen>([&](TDlgDatenUebernehmen &D) {
          QCOMPARE(Sql(File, Rate), answer == mrYes ? QStringLiteral("45.0") : QStringLiteral("40.0"));
          Opened = true;
          D.reject();
        });
      else
        OnModal<TDlgImportDataObjekt>([&](TDlgImportDataObjekt &D) {
          QCOMPARE(Sql(File, Rate), answer == mrYes ? QStringLiteral("45.0") : QStringLiteral("40.0"));
          Opened = true;
          D.reject();
        });
    }
    QString Asked;
    AnswerWith(answer, Asked);
    QVERIFY(ClickRibbonCommand(W, Template ? QStringLiteral("mbDatenAusVorlageUebernehmen")
                                           : QStringLiteral("mbRaumdatenImportieren")));
    QTRY_COMPARE(Asked, QStringLiteral("Wollen Sie die Änderungen speichern?"));
    if (answer == mrCancel) {
      QTest::qWait(200);
      QVERIFY(!QApplication::activeModalWidget());
      QCOMPARE(W->Controller().Modifications(), int(miObjektVertrag));
      QCOMPARE(W->Session().qObjektVertrag()->FieldByName(QStringLiteral("StundensatzBasis")).AsFloat(), 45.0);
      QCOMPARE(Sql(File, Rate), QStringLiteral("40.0"));
      return;
    }
    QTRY_VERIFY(Opened);
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sql(File, Rate), answer == mrYes ? QStringLiteral("45.0") : QStringLiteral("40.0"));
    QCOMPARE(W->Session().qObjektVertrag()->FieldByName(QStringLiteral("StundensatzBasis")).AsFloat(),
             answer == mrYes ? 45.0 : 40.0);
  }

  // A text refused in a number box of "Kalkulation" leaves the quote as
  // unsaved as it found it: nothing to save when nothing else changed, and
  // the way to another page asks nothing; a change made before stays.
  void RefusedValueChangesNothing_data()
  {
    QTest::addColumn<bool>("changedBefore");
    QTest::newRow("nur abgelehnt") << false;
    QTest::newRow("vorher geändert") << true;
  }

  void RefusedValueChangesNothing()
  {
    QFETCH(bool, changedBefore);
    TRealDialogs Real;
    File = QuoteTest::NewQuoteDatabase(QStringLiteral("unsaved-work"), QStringLiteral("abgelehnt-%1.qldb").arg(changedBefore));
    // "Gemäss Raumbuch" keeps no flat amounts (a rate typed would clear them).
    QCOMPARE(Sql(File, QStringLiteral("UPDATE tObjektVertrag SET PauschalBetrag = NULL, PauschalAufwandStd = NULL "
                                      "WHERE ObjektVertragID = 12;")),
             QString());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    TOffertePageAllgemein *A = W->PageAllgemein();
    if (changedBefore) {
      TypeOver(A->eBezeichnung, QStringLiteral("Unterhalt 2027"));
      QTest::keyClick(A->eBezeichnung, Qt::Key_Tab);
    }
    const TModificatedItems Before = W->Controller().Modifications();
    QCOMPARE(Before, changedBefore ? int(miObjektVertrag) : 0);
    const bool DirtyBefore = W->Session().CalculationDirty();
    QString Said;
    AnswerWith(mrOk, Said);
    TypeOver(A->eStundensatz, QStringLiteral("38,5 CHF"));
    QTest::keyClick(A->eStundensatz, Qt::Key_Tab);
    QTRY_COMPARE(Said, QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."));
    QCOMPARE(W->Session().qObjektVertrag()->FieldByName(QStringLiteral("StundensatzBasis")).AsFloat(), 1234.5);
    QCOMPARE(W->Controller().Modifications(), Before);
    QCOMPARE(W->Session().CalculationDirty(), DirtyBefore);
    QCOMPARE(W->Action(QStringLiteral("mbSpeichern"))->isEnabled(), changedBefore);
    QCOMPARE(W->Action(QStringLiteral("mbAbbrechen"))->isEnabled(), changedBefore);
    TraloTest::Keep(W, QStringLiteral("wert-abgelehnt"));
    if (changedBefore)
      return;
    // No question on the way to "Raumbuch".
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbRaumbuch")));
    QTRY_COMPARE(W->Controller().ActivePage(), int(pgiRaumdaten));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Sql(File, QStringLiteral("SELECT StundensatzBasis || '/' || KalkulationDirty FROM tObjektVertrag "
                                      "WHERE ObjektVertragID = 12;")),
             QStringLiteral("1234.5/0"));
  }
};

TRALO_TEST(UnsavedWorkWindow)
#include "tst_UnsavedWorkWindow.moc"
