// The page "Raumbuch" in the real window, offscreen: the open quote's room
// book as a tree ordered by Position, with its captions, formats and
// lookups, keys hidden, and the focused node following the current record
// of qRaumdaten and back.
#include "tests/mainwindow/QuoteTestSupport.h"

#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/uRaumbuch.h"
#include "calculation/ui/uDlgRaumDetails.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include "platform/data/dataMemTable.h"

#include <QHeaderView>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>

using namespace OfferteTest;

namespace {

// A room placed before the others (Position 0) and a floor below the
// building that sorts last.
const char *const SMore =
    "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
    "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
    "NachBedarf, NachBestellung, wMo, Flaeche, AufwandMinuten) VALUES "
    "(105, 12, 102, 15, 'Archiv', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1234.5, 1500), "
    "(106, 12, 102, 12, 'OG', 0, 0, 0, 0, 9, 0, 0, 0, 0, NULL, NULL);";

TChldOfferteUH *StartWindow(const QString &AFile)
{
  SetArguments({AFile});
  auto *W = new TChldOfferteUH;
  W->show();
  QTest::qWaitFor([W] { return !W->tmStart->isActive(); }, 20000);
  return W;
}

QString Text(QTreeView *AView, const QModelIndex &ARow, int AColumn)
{
  return AView->model()->index(ARow.row(), AColumn, ARow.parent()).data().toString();
}

QStringList ChildNames(QTreeView *AView, const QModelIndex &AParent, int ANameColumn)
{
  QStringList Result;
  for (int R = 0; R < AView->model()->rowCount(AParent); ++R)
    Result << AView->model()->index(R, ANameColumn, AParent).data().toString();
  return Result;
}

} // namespace

class RoomBookWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> FWindow;
  TbfwRecordingMessageHandler FMessages;

  TOffertePageRaumbuch *OpenPage()
  {
    const QString File = QuoteTest::NewQuoteDatabase(
        QStringLiteral("roombook-window"), QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    if (File.isEmpty() || !Sqlite3Value(File, QString::fromUtf8(SMore)).isEmpty())
      return nullptr;
    FWindow = StartWindow(File);
    if (!QTest::qWaitFor([this] { return FWindow->Controller().OpenState() == osDB; }, 20000))
      return nullptr;
    if (FWindow->Session().OpenQuote(12) != 0)
      return nullptr;
    FWindow->Controller().Commands().Click(QStringLiteral("mbRaumbuch"));
    return FWindow->PageRaumbuch();
  }

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    TbfwWindows::SetMyFilename(TraloTest::SandboxFolder(QStringLiteral("programm")) + QStringLiteral("/TraloCalculation"));
    bfwInstallSkinApplier();
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
  }

  void cleanup()
  {
    delete FWindow;
    SetArguments({});
  }

  void ShowsTheTreeInPositionOrder()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTRY_COMPARE(FWindow->pcMain->currentWidget(), FWindow->Page(pgiRaumdaten));
    QTreeView *V = P->tlRaumdaten;
    QVERIFY(V->isVisible());
    const int Name = P->ColumnOf(QStringLiteral("Bezeichnung"));
    QVERIFY(Name >= 0);
    QCOMPARE(V->header()->visualIndex(Name), 0);
    QCOMPARE(V->treePosition(), Name);
    QCOMPARE(ChildNames(V, QModelIndex(), Name), QStringList{QStringLiteral("Raumbuch")});
    const QModelIndex Root = V->model()->index(0, 0);
    QCOMPARE(ChildNames(V, Root, Name), QStringList{QStringLiteral("Gebäude A")});
    const QModelIndex Building = V->model()->index(0, 0, Root);
    QCOMPARE(ChildNames(V, Building, Name),
             (QStringList{QStringLiteral("Archiv"), QStringLiteral("Büro"), QStringLiteral("WC"), QStringLiteral("OG")}));
    // Expanded down to the rooms.
    QVERIFY(V->isExpanded(Root));
    QVERIFY(V->isExpanded(Building));

    // A changed Position moves the node among its siblings.
    TMemTable &T = FWindow->Session().qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 105));
    T.Edit();
    T.FieldByName(QStringLiteral("Position")).SetAsInteger(5);
    T.Post();
    QTRY_COMPARE(ChildNames(V, V->model()->index(0, 0, V->model()->index(0, 0)), Name),
                 (QStringList{QStringLiteral("Büro"), QStringLiteral("WC"), QStringLiteral("Archiv"), QStringLiteral("OG")}));
  }

  void ColumnsFormatsAndLookups()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    for (const char *Hidden : {"ArbeitspositionID", "treeID", "treeParent", "FkArt", "Position", "FkOrdner",
                               "FkObjektvertrag", "FkAufwandBerechnungsart", "Stundensatz"}) {
      const int C = P->ColumnOf(QString::fromLatin1(Hidden));
      if (C >= 0)
        QVERIFY2(V->isColumnHidden(C), Hidden);
    }
    const int Flaeche = P->ColumnOf(QStringLiteral("Flaeche"));
    const int Gruppe = P->ColumnOf(QStringLiteral("FkObjektVertragReinigungsgruppe"));
    const int Dispo = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan"));
    const int Aufwand = P->ColumnOf(QStringLiteral("AufwandMinuten"));
    const int Stunden = P->ColumnOf(QStringLiteral("JahrTotalMinuten"));
    for (int C : {Flaeche, Gruppe, Dispo, Aufwand, Stunden}) {
      QVERIFY(C >= 0);
      QVERIFY(!V->isColumnHidden(C));
    }
    QCOMPARE(V->model()->headerData(Flaeche, Qt::Horizontal).toString(), QStringLiteral("Fläche m²"));
    QCOMPARE(V->model()->headerData(Dispo, Qt::Horizontal).toString(), QStringLiteral("Dispo"));

    const QModelIndex Archiv = P->IndexOfNode(105);
    const QModelIndex Buero = P->IndexOfNode(103);
    QVERIFY(Archiv.isValid() && Buero.isValid());
    QCOMPARE(Text(V, Archiv, Flaeche), QStringLiteral("1'234.50"));
    QCOMPARE(Text(V, Archiv, Aufwand), QStringLiteral("25:00"));
    QCOMPARE(Text(V, Buero, Flaeche), QStringLiteral("40.00"));
    QCOMPARE(Text(V, Buero, Gruppe), QStringLiteral("1 - Büro"));
    QCOMPARE(Text(V, Buero, Stunden), TRaumbuch::JahrTotalMinutenText(2000));
    QVERIFY(!Text(V, Buero, Dispo).isEmpty());
    // Null areas stay empty.
    QCOMPARE(Text(V, P->IndexOfNode(106), Flaeche), QString());
  }

  void PlanColumnsFollowTheDispositionGroups()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    const int D1 = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan"));
    const int D2 = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan2"));
    const int D3 = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan3"));
    QVERIFY(D1 >= 0 && D2 >= 0 && D3 >= 0);
    QVERIFY(!V->isColumnHidden(D1));
    QVERIFY(V->isColumnHidden(D2));
    QVERIFY(V->isColumnHidden(D3));
    TRaumbuchDispoSpalten Columns;
    Columns.Visible = {true, true, false};
    Columns.Caption = {QStringLiteral("Unterhalt"), QStringLiteral("Grundreinigung"), QString()};
    QVERIFY(FWindow->Session().Hooks.RaumbuchDispoSpalten);
    FWindow->Session().Hooks.RaumbuchDispoSpalten(Columns);
    QVERIFY(!V->isColumnHidden(D1));
    QVERIFY(!V->isColumnHidden(D2));
    QVERIFY(V->isColumnHidden(D3));
    QCOMPARE(V->model()->headerData(D1, Qt::Horizontal).toString(), QStringLiteral("Unterhalt"));
    QCOMPARE(V->model()->headerData(D2, Qt::Horizontal).toString(), QStringLiteral("Grundreinigung"));
  }

  void FocusFollowsTheCurrentRecord()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    TMemTable &T = FWindow->Session().qRaumdaten();
    // The view moves the record.
    V->setCurrentIndex(P->IndexOfNode(104));
    QCOMPARE(T.FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("WC"));
    // The record moves the view.
    QVERIFY(T.Locate(QStringLiteral("treeID"), 106));
    QCOMPARE(P->FocusedNode(), qint64(106));
    QCOMPARE(V->currentIndex().row(), P->IndexOfNode(106).row());
  }

  void NewAndDeleteThroughTheEntryCommands()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    TOfferteCommands &C = FWindow->Controller().Commands();
    P->Raumbuch().TabellenErfassung = true;
    // "Neu" on a floor adds a room below it; on that room one beside it.
    P->FocusNode(106);
    QVERIFY(C.Click(QStringLiteral("mbEintragNeu")));
    const qint64 First = P->FocusedNode();
    QVERIFY(First != 106 && First != 0);
    QCOMPARE(P->IndexOfNode(First).parent(), P->IndexOfNode(106).siblingAtColumn(0));
    QVERIFY(C.Click(QStringLiteral("mbEintragNeu")));
    const qint64 New = P->FocusedNode();
    QVERIFY(New != First && New != 0);
    const QModelIndex Floor = P->IndexOfNode(106).siblingAtColumn(0);
    QCOMPARE(V->model()->rowCount(Floor), 2);
    QCOMPARE(P->IndexOfNode(New).parent(), Floor);
    QCOMPARE(P->IndexOfNode(New).row(), P->IndexOfNode(First).row() + 1);
    QVERIFY(FMessages.Questions.isEmpty());

    // "Löschen" asks; No keeps the node, Yes removes its sub-tree.
    P->FocusNode(102);
    FMessages.AddAnswer(mrNo);
    QVERIFY(C.Click(QStringLiteral("mbEintragLoeschen")));
    QCOMPARE(FMessages.Questions.size(), 1);
    QCOMPARE(FMessages.Questions.last().Content, QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?"));
    QVERIFY(P->IndexOfNode(102).isValid());
    FMessages.AddAnswer(mrYes);
    QVERIFY(C.Click(QStringLiteral("mbEintragLoeschen")));
    QCOMPARE(FMessages.Questions.size(), 2);
    QTRY_VERIFY(!P->IndexOfNode(102).isValid());
    QVERIFY(!P->IndexOfNode(103).isValid());
    QVERIFY(!P->IndexOfNode(New).isValid());
    QVERIFY(P->IndexOfNode(101).isValid());

    // The root is not offered for deletion.
    P->FocusNode(101);
    QVERIFY(C.Click(QStringLiteral("mbEintragLoeschen")));
    QCOMPARE(FMessages.Questions.size(), 2);
    QVERIFY(P->IndexOfNode(101).isValid());
  }

  void DoubleClickOpensTheDetails()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    P->FocusNode(104);
    QString Shown;
    QTimer Poll;
    Poll.setInterval(20);
    connect(&Poll, &QTimer::timeout, this, [&] {
      if (auto *D = qobject_cast<TDlgRaumDetails *>(QApplication::activeModalWidget())) {
        Poll.stop();
        Shown = D->eBezeichnung->text();
        D->btnAbbrechen->click();
      }
    });
    Poll.start();
    QTRY_VERIFY(V->isVisible() && !V->visualRect(P->IndexOfNode(104)).isEmpty());
    const QPoint At = V->visualRect(P->IndexOfNode(104)).center();
    QTest::mouseClick(V->viewport(), Qt::LeftButton, {}, At);
    QTest::mouseDClick(V->viewport(), Qt::LeftButton, {}, At);
    QTRY_COMPARE(Shown, QStringLiteral("WC"));
    QCOMPARE(P->FocusedNode(), qint64(104));
  }
};

TRALO_TEST(RoomBookWindow)
#include "tst_RoomBookWindow.moc"
