// The page "Leistungsverzeichnis" and the cleaning-group dialog in the real
// window, offscreen: the fixture's quote 14 opens, the pivot shows its
// groups and categories, a cell set as the user does is saved with
// "Speichern" and read back by sqlite3; a group edited in its dialog is
// written as well.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgReinigungsgruppe.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uLeistungsverzeichnis.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageLeistungsverzeichnis.h"
#include "mainwindow/ui/uOffertePageReinigungsgruppen.h"
#include "mainwindow/ui/uOffertePageTaetigkeiten.h"
#include "calculation/ui/uDlgLeistungBerechnen.h"
#include "platform/widgets/wdgGrid.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace OfferteTest;

namespace {

// Builds a quote database in the folder "lv-window" and adds the cleaning-group fixture to it; the
// callers treat an empty name as a failed setup.
QString NewLVDatabase(const QString &AName)
{
  return QuoteTest::AddFixture(QuoteTest::NewQuoteDatabase(QStringLiteral("lv-window"), AName),
                               QStringLiteral("cleaning-groups.sql"));
}

// The view index of a cell: the row whose "Bezeichnung" is AName.
QModelIndex Cell(QTableView *AView, const QString &AName, int AColumn);

// What the cell shows: the code of its plan.
QString Shown(QTableView *AView, const QString &AName, int AColumn)
{
  // Maps the cell's stored value to the combo item of that column's editor and returns its
  // description, so a plan ID shows as its code; a column without an editor or a value without an
  // item gives an empty string, which makes the comparison fail rather than crash.
  const TGridColumnEditor *E = GridDelegate(AView)->ColumnEditor(AColumn);
  const TGridComboItem *I = E ? E->ItemOf(Cell(AView, AName, AColumn).data()) : nullptr;
  return I ? I->Description : QString();
}

// Scans the rows in order and returns the first row whose column 3 equals AName; with no match the
// index is invalid, and its data() is an invalid QVariant.
QModelIndex Cell(QTableView *AView, const QString &AName, int AColumn)
{
  QAbstractItemModel *M = AView->model();
  for (int r = 0; r < M->rowCount(); ++r)
    if (M->index(r, 3).data().toString() == AName)
      return M->index(r, AColumn);
  return QModelIndex();
}

} // namespace

class ServiceListWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
  }

  void cleanup() { SetArguments({}); }

  void PivotCellSaved()
  {
    const QString File = NewLVDatabase(QStringLiteral("pivot.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    // The quote can only be opened once the window has reached the database state; OpenQuote
    // returns 0 on success.
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(14), 0);
    QVERIFY(W->Action(QStringLiteral("mbLeistungsverzeichnis"))->isEnabled());
    // The action is checked for being enabled first, because triggering a disabled QAction does
    // nothing and the failure would only show later as a timeout.
    W->Action(QStringLiteral("mbLeistungsverzeichnis"))->trigger();
    QTRY_COMPARE(W->pcMain->currentWidget(), W->Page(pgiLeistungsverzeichnis));
    TOffertePageLeistungsverzeichnis *P = W->PageLeistungsverzeichnis();
    QTRY_VERIFY(P->gvLV->isVisible());
    // Two named dispo groups: tabs shown; used groups 1 and 3 with "KR".
    QVERIFY(P->tcLV->isVisible());
    // Two named dispo groups give two tabs, and the button of a third group stays hidden.
    QCOMPARE(P->tcLV->count(), 2);
    QVERIFY(!P->mbDispoGruppe[2]->isVisible());
    QAbstractItemModel *M = P->gvLV->model();
    QCOMPARE(M->columnCount(), 8);
    // A plan column's header joins the group's number and name, and its tooltip holds the name
    // alone.
    QCOMPARE(M->headerData(4, Qt::Horizontal).toString(), QStringLiteral("1 Büro"));
    QCOMPARE(M->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Büro"));
    QVERIFY(M->index(0, 0).data(grGroupRow).toBool());
    QCOMPARE(M->index(0, 0).data().toString(), QStringLiteral("Boden"));
    // Cells show the plan's code.
    QCOMPARE(Shown(P->gvLV, QStringLiteral("Saugen"), 4), QStringLiteral("W"));
    // The activities' names take the width the plan columns leave.
    QHeaderView *H = P->gvLV->horizontalHeader();
    // Multiplying by the bool adds nothing for hidden sections: widths 200, 80 (hidden) and 60 sum
    // to 260, which must reach the viewport width less 2 pixels of slack.
    int Used = 0;
    for (int c = 0; c < H->count(); ++c)
      Used += H->sectionSize(c) * !H->isSectionHidden(c);
    QVERIFY2(Used >= P->gvLV->viewport()->width() - 2, qPrintable(QString::number(Used)));
    QVERIFY(H->sectionSize(3) > H->sectionSize(4));

    // The cell takes the plan's ID (142), not the code it shows; setting it must raise the page's
    // modification bit.
    QVERIFY(M->setData(Cell(P->gvLV, QStringLiteral("Spiegel reinigen"), 6), 142));
    QVERIFY(W->Controller().Modifications() & miLeistungsverzeichnis);
    QVERIFY(W->Action(QStringLiteral("mbSpeichern"))->isEnabled());
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QTRY_COMPARE(W->Controller().Modifications() & miLeistungsverzeichnis, 0);
    // sqlite3 separates columns with "|": plan 142 in dispo group 1 for group 173 and activity
    // 166.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT olvFkObjektDispositionsplan, olvDispoGruppe FROM tObjektVertragLV "
                                               "WHERE olvFkReinigungsgruppe = 173 AND olvFkTaetigkeiT = 166;")),
             QStringLiteral("142|1"));
    // No message box was raised during the edit or the save.
    QVERIFY(Messages.Questions.isEmpty());

    // The second tab shows dispo group 2.
    P->tcLV->setCurrentIndex(1);
    QCOMPARE(W->Leistungsverzeichnis().DispoGruppe(), 2);
    QCOMPARE(Shown(P->gvLV, QStringLiteral("Saugen"), 4), QStringLiteral("M"));
    // The QPointer turns null once the window is destroyed, which the QTRY waits for.
    W->close();
    QTRY_VERIFY(!W);
  }

  void GroupEditedInItsDialog()
  {
    const QString File = NewLVDatabase(QStringLiteral("group.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(14), 0);
    TOffertePageReinigungsgruppen *P = W->PageReinigungsgruppen();
    // Fills the grid without showing the page.
    P->Refresh();
    // The groups stand under their category headings; a heading is no group.
    QAbstractItemModel *M = P->gvReinigungsgruppen->model();
    int Row = -1, Headings = 0;
    for (int r = 0; r < M->rowCount(); ++r) {
      // Rows without a source index are category headings; only source rows are compared by their
      // name in column 1.
      if (!GridSourceIndex(M->index(r, 0)).isValid())
        ++Headings;
      else if (M->index(r, 1).data().toString() == QStringLiteral("WC"))
        Row = r;
    }
    QVERIFY(Headings > 0);
    QVERIFY(Row >= 0);
    P->gvReinigungsgruppen->setCurrentIndex(M->index(Row, 0));
    bool Seen = false;
    // Queued before Edit opens its modal dialog, this runs inside the dialog's event loop; if the
    // dialog never turns up, the QTRY leaves the lambda early and Seen stays false.
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY(qobject_cast<TDlgReinigungsgruppe *>(QApplication::activeModalWidget()));
      auto *D = qobject_cast<TDlgReinigungsgruppe *>(QApplication::activeModalWidget());
      Seen = D->windowTitle() == QStringLiteral("Reinigungsgruppe - 3, WC");
      D->eBezeichnung->setText(QStringLiteral("WC Damen"));
      D->btnOK->click();
    });
    // Edit blocks until the dialog is closed by the lambda's OK click.
    QVERIFY(P->Edit(false));
    QVERIFY(Seen);
    // The name is changed while the standard plan, 141, stays as it was.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT orgBezeichnung, orgFkDispositionsplanStandard FROM "
                                               "tObjektVertragReinigungsgruppe WHERE orgID = 173;")),
             QStringLiteral("WC Damen|141"));
    W->close();
    QTRY_VERIFY(!W);
  }

  // Page "Tätigkeiten": the activities of the chosen category, ordered by
  // a drop, the performance chosen in the dialog of the cell button.
  void Activities()
  {
    const QString File = NewLVDatabase(QStringLiteral("activities.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(14), 0);
    W->Action(QStringLiteral("mbTaetigkeiten"))->trigger();
    QTRY_COMPARE(W->pcMain->currentWidget(), W->Page(pgiSdTaetigkeiten));
    TOffertePageTaetigkeiten *P = W->PageTaetigkeiten();
    // Two categories are expected; the first one selected must list four activities.
    QTRY_VERIFY(P->gvTaetigkeitenKat->model() && P->gvTaetigkeitenKat->model()->rowCount() == 2);
    P->gvTaetigkeitenKat->setCurrentIndex(P->gvTaetigkeitenKat->model()->index(0, 0));
    QTRY_VERIFY(P->gvTaetigkeiten->model() && P->gvTaetigkeiten->model()->rowCount() == 4);
    QCOMPARE(P->gvTaetigkeiten->model()->index(0, 0).data().toString(), QStringLiteral("Saugen"));

    // The fourth activity dropped onto the second.
    P->DropRow(P->gvTaetigkeiten, 3, 1);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT group_concat(OLTID || ':' || oltSortierung) FROM (SELECT OLTID, "
                                               "oltSortierung FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie = 151 "
                                               "ORDER BY 1);")),
             QStringLiteral("161:10,162:20,163:30,164:19"));
    QCOMPARE(P->gvTaetigkeiten->model()->index(1, 0).data().toString(), QStringLiteral("Pflegen"));

    // Painting every row's performance keeps the activities' current row.
    TDataSet *T = W->Leistungsverzeichnis().Taetigkeiten();
    QVERIFY(T);
    // grab() paints every visible row; comparing bookmarks before and after shows that painting
    // the performances does not move the dataset's cursor.
    T->First();
    const TBookmark Current = T->GetBookmark();
    P->gvTaetigkeiten->grab();
    QCOMPARE(T->GetBookmark(), Current);

    // "Verwenden auf" names the floor types of its bits.
    P->SetVerwendenAufItems({QStringLiteral("Teppich"), QStringLiteral("Parkett")});
    // The cell holds a bit mask; both names in the result mean the bits of both items are set.
    QCOMPARE(TLeistungsverzeichnis::VerwendenAufText(
                 P->gvTaetigkeiten->model()->index(2, 2).data(Qt::EditRole).toInt(), P->VerwendenAufItems()),
             QStringLiteral("Teppich, Parkett"));

    // The cell button's dialog sets a guideline of 250 m²/h for "Saugen".
    P->gvTaetigkeiten->setFocus();
    const QModelIndex C = P->gvTaetigkeiten->model()->index(0, 1);
    P->gvTaetigkeiten->setCurrentIndex(C);
    P->gvTaetigkeiten->edit(C);
    QToolButton *B = nullptr;
    // The editor is created asynchronously, so the button is polled for and assigned inside the
    // condition.
    QTRY_VERIFY((B = P->gvTaetigkeiten->findChild<QToolButton *>(QStringLiteral("btnLeistung"))) != nullptr);
    QLineEdit *E = P->gvTaetigkeiten->findChild<QLineEdit *>(QStringLiteral("eLeistung"));
    QCOMPARE(E->text(), QStringLiteral("200"));
    // Fires inside the modal loop that the button click opens; without a dialog it returns, and
    // the text stays at 200, failing the check below.
    QTimer::singleShot(0, [] {
      auto *D = qobject_cast<TDlgLeistungBerechnen *>(QApplication::activeModalWidget());
      if (!D)
        return;
      D->rbRichtleistung->setChecked(true);
      D->eRichtleistung->setValue(250);
      D->btnOK->click();
    });
    B->click();
    QCOMPARE(E->text(), QStringLiteral("250"));
    // Return commits the editor; the write reaches the file later, so sqlite3 is polled for
    // calculation type 1 with parameter 250.
    QTest::keyClick(E, Qt::Key_Return);
    QTRY_COMPARE(Sqlite3Value(File, QStringLiteral("SELECT oltBerechnungtyp, oltBerechnungParam1 FROM "
                                                   "tObjektVertragLVTaetigkeit WHERE OLTID = 161;")),
                 QStringLiteral("1|250.0"));
    QVERIFY(Messages.Questions.isEmpty());
    W->close();
    QTRY_VERIFY(!W);
  }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
TRALO_TEST(ServiceListWindow)
#include "tst_ServiceListWindow.moc"
