// New room-book nodes and their names in the real window, offscreen: a new
// node whose dialog is cancelled goes again (nothing of it is left to
// save), a node is never stored without a name, and an emptied name is
// refused with a German message while everything entered stays. sqlite3
// reads what the file holds.
#include "tests/calculation/ui/OfferteFixture.h"
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgRaumDetails.h"
#include "mainwindow/uOfferteCommands.h"
#include "mainwindow/uRaumbuch.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "platform/data/dataMemTable.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

using namespace OfferteTest;

namespace {

QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

// Every node of the quote in the file: key, parent, name ("NULL" for none).
QString StoredNodes(const QString &AFile)
{
  return Sql(AFile, QStringLiteral("SELECT group_concat(ArbeitspositionID || ':' || COALESCE(FkOrdner, 0) || ':' || "
                                   "COALESCE(Bezeichnung, 'NULL'), ' ') FROM (SELECT * FROM tArbeitsposition "
                                   "WHERE FkObjektvertrag = 12 ORDER BY ArbeitspositionID);"));
}

// The nodes in memory: treeID, parent, position, name.
QStringList Nodes(TChldOfferteUH *W)
{
  QStringList Result;
  TMemTable &T = W->Session().qRaumdaten();
  for (TBookmark R : T.AllRecords())
    Result << QStringLiteral("%1:%2:%3:%4")
                  .arg(T.RecordValue(R, T.FieldByName(QStringLiteral("treeID")).Index()).toString(),
                       T.RecordValue(R, T.FieldByName(QStringLiteral("treeParent")).Index()).toString(),
                       T.RecordValue(R, T.FieldByName(QStringLiteral("Position")).Index()).toString(),
                       T.RecordValue(R, T.FieldByName(QStringLiteral("Bezeichnung")).Index()).toString());
  return Result;
}

} // namespace

class NodeNamesWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;
  QString File;

  bool Open(const QString &AName)
  {
    File = QuoteTest::NewQuoteDatabase(QStringLiteral("node-names"), AName);
    // A floor with two rooms beside the building's rooms: a new room goes
    // between them.
    Sql(File, QStringLiteral("INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
                             "Bezeichnung, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, "
                             "Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo) VALUES "
                             "(105, 12, 102, 12, 'EG', -1, 0, 0, 0, 3, 0, 0, 0, 0), "
                             "(106, 12, 105, 15, 'Gang', 0, 0, 0, 0, 1, 0, 0, 0, 0), "
                             "(107, 12, 105, 15, 'Lift', 0, 0, 0, 0, 2, 0, 0, 0, 0);"));
    W = StartQuoteWindow(File);
    if (!W)
      return false;
    W->Action(QStringLiteral("mbRaumbuch"))->trigger();
    return W->Controller().ActivePage() == pgiRaumdaten;
  }

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }

  void cleanup() { DiscardAndClose(W); }

  // "Abbrechen" in the dialog of a new node takes the node away again: the
  // tree, the positions, the unsaved marks and the calculation flag are as
  // before, with or without earlier edits.
  void CancelRemovesTheNewNode_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("focused");
    QTest::addColumn<bool>("edited"); // a room's number changed before
    QTest::newRow("Gebäude") << "mbrdNeuObjekt" << 101 << false;
    QTest::newRow("Stockwerk") << "mbrdNeuStockwerk" << 102 << false;
    QTest::newRow("Raum neben Raum") << "mbrdNeuRaum" << 106 << false;
    QTest::newRow("Raum, Raumbuch geändert") << "mbrdNeuRaum" << 106 << true;
    QTest::newRow("Aussenfläche") << "mbrdNeuAussenflaeche" << 103 << false;
  }

  void CancelRemovesTheNewNode()
  {
    QFETCH(QString, command);
    QFETCH(int, focused);
    QFETCH(bool, edited);
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("abbrechen-%1.qldb").arg(QTest::currentDataTag())));
    TOffertePageRaumbuch *P = W->PageRaumbuch();
    if (edited) {
      QVERIFY(P->tlRaumdaten->model()->setData(P->IndexOfNode(104).siblingAtColumn(P->ColumnOf(QStringLiteral("Nr"))),
                                               QStringLiteral("1.02"), Qt::EditRole));
      QCOMPARE(W->Controller().Modifications(), int(miRaumbuch));
    }
    const QStringList Before = Nodes(W);
    const int Modified = W->Controller().Modifications();
    const bool Dirty = W->Session().CalculationDirty();
    const QString Stored = StoredNodes(File);
    P->FocusNode(focused);
    bool Shown = false;
    WhenModal<TDlgRaumDetails>([&Shown](TDlgRaumDetails &D) {
      Shown = true;
      QTest::keyClicks(D.eFlaeche, QStringLiteral("12"));
      D.btnAbbrechen->click();
    });
    QVERIFY(W->Controller().Commands().Click(command));
    QVERIFY(Shown);
    QCOMPARE(Nodes(W), Before);
    QCOMPARE(W->Controller().Modifications(), Modified);
    QCOMPARE(W->Session().CalculationDirty(), Dirty);
    QCOMPARE(Sql(File, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             QStringLiteral("0"));
    QCOMPARE(P->FocusedNode(), qint64(focused));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    // Nothing of it reaches the file.
    if (W->Controller().Modifications() != 0)
      W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(StoredNodes(File), Stored);
  }

  // A new node is named in its dialog: OK with the name empty says so and
  // stays open with what was entered; with a name the node is stored.
  void NewNodeNeedsAName()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("neu-benennen.qldb")));
    W->PageRaumbuch()->FocusNode(102);
    bool StayedOpen = false;
    QString Nr;
    WhenModal<TDlgRaumDetails>([&](TDlgRaumDetails &D) {
      TypeAndLeave(D.eNr, QStringLiteral("2"));
      D.btnOK->click();
      StayedOpen = D.isVisible();
      Nr = D.eNr->text();
      TypeAndLeave(D.eBezeichnung, QStringLiteral("1. OG"));
      D.btnOK->click();
    });
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbrdNeuStockwerk")));
    QVERIFY(StayedOpen);
    QCOMPARE(Nr, QStringLiteral("2"));
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Die Bezeichnung darf nicht leer sein."));
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sql(File, QStringLiteral("SELECT Bezeichnung || '|' || Nr || '|' || FkArt FROM tArbeitsposition "
                                      "WHERE FkOrdner = 102 AND FkArt = 12 AND ArbeitspositionID > 107;")),
             QStringLiteral("1. OG|2|12"));
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE Bezeichnung IS NULL "
                                      "OR trim(Bezeichnung) = '';")),
             QStringLiteral("0"));
  }

  // An existing name emptied, in the dialog or in the tree's cell, is
  // refused and the name stays.
  void EmptiedNameIsRefused_data()
  {
    QTest::addColumn<bool>("dialog");
    QTest::newRow("Dialog") << true;
    QTest::newRow("Baum") << false;
  }

  void EmptiedNameIsRefused()
  {
    QFETCH(bool, dialog);
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("leeren-%1.qldb").arg(QTest::currentDataTag())));
    TOffertePageRaumbuch *P = W->PageRaumbuch();
    P->FocusNode(102);
    if (dialog) {
      bool StayedOpen = false;
      WhenModal<TDlgRaumDetails>([&StayedOpen](TDlgRaumDetails &D) {
        D.eBezeichnung->setFocus();
        D.eBezeichnung->selectAll();
        QTest::keyClick(D.eBezeichnung, Qt::Key_Backspace);
        D.btnOK->click();
        StayedOpen = D.isVisible();
        D.btnAbbrechen->click();
      });
      QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbEintragDetails")));
      QVERIFY(StayedOpen);
    } else {
      const QModelIndex Name = P->IndexOfNode(102);
      QVERIFY(!P->tlRaumdaten->model()->setData(Name, QString(), Qt::EditRole));
      QTRY_COMPARE(Messages.Questions.size(), 1);
    }
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Die Bezeichnung darf nicht leer sein."));
    TMemTable &T = W->Session().qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 102));
    QCOMPARE(T.FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("Gebäude A"));
  }

  // Entered in the table without a dialog, a node left unnamed is refused
  // by the save, which names its place and keeps everything; named, it is
  // stored.
  void SaveRefusesAnUnnamedNode()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("tabelle.qldb")));
    TOfferteCommands &C = W->Controller().Commands();
    W->Action(QStringLiteral("mbTabellenErfassung"))->trigger();
    QVERIFY(C.IsDown(QStringLiteral("mbTabellenErfassung")));
    TOffertePageRaumbuch *P = W->PageRaumbuch();
    P->FocusNode(102);
    QVERIFY(C.Click(QStringLiteral("mbrdNeuStockwerk")));
    const qint64 New = P->FocusedNode();
    QVERIFY(New != 102 && New != 0);
    const QString Stored = StoredNodes(File);
    Messages.AddAnswer(mrOk);
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Die Änderungen konnten nicht gespeichert werden."));
    QVERIFY2(Messages.Questions.first().Details.contains(
                 QStringLiteral("Ein Eintrag \"Stockwerk\" unter \"Gebäude A\" hat keine Bezeichnung.")),
             qPrintable(Messages.Questions.first().Details));
    QCOMPARE(StoredNodes(File), Stored);
    QVERIFY(W->Controller().Modifications() & miRaumbuch);
    QVERIFY(P->IndexOfNode(New).isValid());

    QVERIFY(P->tlRaumdaten->model()->setData(P->IndexOfNode(New), QStringLiteral("EG"), Qt::EditRole));
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sql(File, QStringLiteral("SELECT Bezeichnung FROM tArbeitsposition WHERE FkOrdner = 102 AND FkArt = 12 "
                                      "AND ArbeitspositionID > 107;")),
             QStringLiteral("EG"));
  }
};

TRALO_TEST(NodeNamesWindow)
#include "tst_NodeNamesWindow.moc"
