// The room dialog offscreen on the room "Büro" (103) of the open quote
// (quote.sql with room-details.sql): what it shows, a value typed into a
// property field and OK pressed at once, a new grid row, a plan chosen in
// the grid, and Cancel.
#include "tests/mainwindow/QuoteTestSupport.h"

#include "calculation/ui/uDlgRaumDetails.h"
#include "framework/ui/ubcxControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace QuoteTest;

// Drives TDlgRaumDetails against the quote that init opens, on a fresh database file for each test
// function, so edits made by one slot never reach another.
class RoomDetailsDialog : public QObject
{
  Q_OBJECT

  QString FFile;
  // Created in init on that slot's file and released in cleanup, so every slot starts from the
  // fixture's stored rows.
  std::unique_ptr<TQuote> Q;

  TDataSet &Nodes() { return *Q->S.Raumdaten(); }
  TDataSet &Copy() { return *Q->S.RaumZusatzCopy(); }
  QVariant Addition(int ANode, int ATyp, const char *AField)
  {
    TDataSet &C = Copy();
    for (TBookmark B : C.AllRecords())
      if (C.RecordInt(B, C.FieldByName(QStringLiteral("orzFkArbeitsposition")).Index()) == ANode &&
          C.RecordInt(B, C.FieldByName(QStringLiteral("orzFkTyp")).Index()) == ATyp)
        return C.RecordValue(B, C.FieldByName(QLatin1String(AField)).Index());
    return QStringLiteral("none");
  }
  // Locate comes first so that the rooms dataset's current row is the room passed in when the
  // dialog loads; a failed QVERIFY here leaves only this helper, not the calling test.
  void Open(TDlgRaumDetails &ADlg, int ANode)
  {
    QVERIFY(Nodes().Locate(QStringLiteral("treeID"), ANode));
    ADlg.dsData.SetDataSet(&Nodes());
    ADlg.Load();
    ADlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ADlg));
  }

private Q_SLOTS:
  void init()
  {
    OfferteTest::FillIdentity();
    // The file name follows the current test function, so each slot gets its own database.
    FFile = NewQuoteDatabase(QStringLiteral("roomdialog"),
                             QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    QVERIFY(!FFile.isEmpty());
    // LoadFixtures returns an empty string when every statement ran; any other text is its error.
    QCOMPARE(SQLiteTest::LoadFixtures(FFile, {QStringLiteral("room-details.sql")}), QString());
    Q = std::make_unique<TQuote>(FFile);
    QCOMPARE(Q->S.OpenQuote(12), 0);
  }
  // Dropping the session closes the file before the next init builds a new one.
  void cleanup() { Q.reset(); }

  void editsARoom()
  {
    TDlgRaumDetails Dlg(Q->S);
    Open(Dlg, 103);
    QCOMPARE(Dlg.windowTitle(), QStringLiteral("Büro"));
    QVERIFY(Dlg.gbBerechnung->isVisible());
    QVERIFY(Dlg.eFlaeche->isEnabled());
    QVERIFY(Dlg.coBetriebswochen->isVisible()); // the contract has 48 weeks
    QVERIFY(!Dlg.gbGruppierung->isVisible());
    QVERIFY(Dlg.eBerechnung->isEnabled()); // time per execution
    QCOMPARE(Dlg.Eigenschaften.size(), 2);
    QCOMPARE(Dlg.Eigenschaften[0]->text(), QStringLiteral("6"));
    QCOMPARE(Dlg.Eigenschaften[1]->text(), QStringLiteral("120"));
    QCOMPARE(Dlg.mbZusatzHinzufuegen->menu()->actions().size(), 4);
    QVERIFY(!Dlg.pages->tabIcon(Dlg.pages->indexOf(Dlg.tabRaumzusaetze)).isNull());
    QAbstractItemModel *M = Dlg.gridZusatz->model();
    QCOMPARE(M->rowCount(QModelIndex()), 1); // the group "Abfall"
    QCOMPARE(M->index(0, 0, QModelIndex()).data().toString(), QStringLiteral("Abfall"));
    QVERIFY(!(M->flags(M->index(0, 0, QModelIndex())) & Qt::ItemIsSelectable));
    // A parent row of 0 puts the cursor on a child of the group "Abfall", not on the group row,
    // which cannot be selected.
    QCOMPARE(Dlg.gridZusatz->currentIndex().parent().row(), 0); // row 1: the first data row

    // A new row through "Hinzufügen": its text cell is being edited.
    Dlg.mbZusatzHinzufuegen->menu()->actions().at(1)->trigger(); // "Reinigung erfassen"
    // The top-level count grows from 1 to 2, so the new addition gets a group row of its own.
    QCOMPARE(M->rowCount(QModelIndex()), 2);

    // Typed and OK pressed at once, without leaving the field.
    Dlg.Eigenschaften[0]->setFocus();
    Dlg.Eigenschaften[0]->selectAll();
    QTest::keyClicks(Dlg.Eigenschaften[0], QStringLiteral("8.5"));
    TraloTest::Keep(&Dlg, QStringLiteral("RoomDetailsDialog"));
    QTest::mouseClick(Dlg.btnOK, Qt::LeftButton);
    QCOMPARE(Dlg.ModalResult(), int(mrOk));
    // The first property field, which showed 6, is stored on type 62; type 64 keeps its stored 2.
    QCOMPARE(Addition(103, 62, "orzMenge").toDouble(), 8.5);
    QCOMPARE(Addition(103, 64, "orzMenge").toDouble(), 2.0);
    QCOMPARE(Nodes().State(), dsBrowse);
    QCOMPARE(Nodes().FieldByName(QStringLiteral("HatDetails")).AsInteger(), 1);
    QVERIFY(!Copy().Filtered());
  }

  // The "Disposition" cell of an addition row chooses from the quote's
  // plans; the choice left with Tab is the addition's plan.
  void planCellChoosesAPlan()
  {
    TDlgRaumDetails Dlg(Q->S);
    Open(Dlg, 103);
    Dlg.pages->setCurrentWidget(Dlg.tabRaumzusaetze);
    QTreeView *Z = Dlg.gridZusatz;
    QAbstractItemModel *M = Z->model();
    // Column stays -1 when no header reads "Disposition", which makes Cell invalid and stops the
    // test at the next check.
    int Column = -1;
    for (int C = 0; C < M->columnCount(); ++C)
      if (M->headerData(C, Qt::Horizontal).toString() == QLatin1String("Disposition"))
        Column = C;
    const QModelIndex Cell = M->index(0, Column, M->index(0, 0, QModelIndex()));
    QVERIFY(Cell.isValid());
    Z->scrollTo(Cell);
    // A single click selects the cell and the double click opens its editor, a combo box created
    // inside the viewport.
    QTest::mouseClick(Z->viewport(), Qt::LeftButton, {}, Z->visualRect(Cell).center());
    QTest::mouseDClick(Z->viewport(), Qt::LeftButton, {}, Z->visualRect(Cell).center());
    auto *Combo = Z->viewport()->findChild<QComboBox *>();
    QVERIFY(Combo);
    // The index must be above 0, so the plan is not the first entry and the loop below has to move
    // down.
    QVERIFY(Combo->findData(22) > 0);
    QTRY_VERIFY(Combo->hasFocus());
    // Stops on plan 22 or on the last entry, so the loop cannot run forever.
    while (Combo->currentData().toInt() != 22 && Combo->currentIndex() < Combo->count() - 1)
      QTest::keyClick(Combo, Qt::Key_Down);
    QTest::keyClick(Combo, Qt::Key_Tab);
    // Tab commits the editor's value to the model.
    QCOMPARE(Cell.data(Qt::EditRole).toInt(), 22);
    QTest::mouseClick(Dlg.btnOK, Qt::LeftButton);
    QCOMPARE(Dlg.ModalResult(), int(mrOk));
    QCOMPARE(Addition(103, 61, "orzFkIntervall").toInt(), 22);
  }

  void floorAndCancel()
  {
    TDlgRaumDetails Dlg(Q->S);
    QVERIFY(Nodes().Locate(QStringLiteral("treeID"), 105));
    bool Checked = false;
    // Execute runs the dialog modally, so these checks are queued to run inside its event loop;
    // Checked shows they ran at all.
    QTimer::singleShot(0, &Dlg, [&] {
      QVERIFY(QTest::qWaitForWindowExposed(&Dlg));
      QVERIFY(!Dlg.gbBerechnung->isVisible());
      QVERIFY(!Dlg.eFlaeche->isEnabled());
      QVERIFY(!Dlg.coReinigungsgruppe->isEnabled());
      QVERIFY(Dlg.pages->tabIcon(Dlg.pages->indexOf(Dlg.tabRaumzusaetze)).isNull());
      QVERIFY(Copy().Filtered());
      QTest::keyClicks(Dlg.eBezeichnung, QStringLiteral("X"));
      Checked = true;
      Dlg.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(&Nodes()));
    QVERIFY(Checked);
    QVERIFY(!Copy().Filtered());
    // The "X" typed into the description before Cancel is not kept.
    QCOMPARE(Nodes().FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("1. OG"));
  }
};

TRALO_TEST(RoomDetailsDialog)
#include "tst_RoomDetailsDialog.moc"
