// Figures that no longer follow the quote's settings, in the real window,
// offscreen: a changed rate saved leaves the stored amounts as they were,
// and the room book says so (its total columns in the dirty style, a bar
// with "Berechnen" above it), also after a restart; every change that moves
// a figure marks the quote; a preview or print of such a quote asks to
// calculate first. sqlite3 reads the flag and the amounts from the file.
#include "tests/mainwindow/ReportsTestSupport.h"
#include "tests/calculation/ui/OfferteFixture.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgDispositionsplan.h"
#include "calculation/ui/uDlgRaumDetails.h"
#include "calculation/ui/uDlgReinigungsgruppe.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "documents/ubfwRVFunctionItemInfo.h"
#include "framework/ubfwStyleManager.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageDispositionsplan.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/ui/uOffertePageReinigungsgruppen.h"
#include "platform/data/dataMemTable.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeView>

using namespace OfferteTest;
using namespace ReportsTest;

namespace {

QString Folder() { return QStringLiteral("stale-window"); }

// Quote 12 with its documents; the room "Büro" (103) has room details and
// its addition of 2 units; the letter "Betrag" shows the monthly amount.
QString NewStaleDatabase(const QString &AName)
{
  return QuoteTest::AddFixtures(
      QuoteTest::NewQuoteDatabase(Folder(), AName), {QStringLiteral("quote-documents.sql")},
      "UPDATE tArbeitsposition SET HatDetails = 1 WHERE ArbeitspositionID = 103;"
      "INSERT INTO tObjektVertragPosition (ovpID, ovpFkObjektVertrag, ovpFkTyp, ovpBezeichnung, ovpSortierung, "
      "ovpBlob) VALUES (89, 12, 1, 'Betrag', 90, CAST('<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext "
      "version=\"1\"><body><p><r>Betrag pro Monat: </r><field data=\"0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},"
      "10={9F49F687-1B56-4DBE-AFED-48E0807A6CF8}\" display=\"{Field}\"/></p></body></richtext>' AS BLOB));");
}

QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

QString StoredFlag(const QString &AFile)
{
  return Sql(AFile, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;"));
}

double StoredAmount(const QString &AFile, int AId)
{
  return Sql(AFile, QStringLiteral("SELECT JahrTotalBetrag FROM tArbeitsposition WHERE ArbeitspositionID = %1;")
                        .arg(AId))
      .toDouble();
}

void ShowPage(TChldOfferteUH *W, const char *ACommand, int APage)
{
  W->Action(QString::fromLatin1(ACommand))->trigger();
  QTRY_COMPARE(W->Controller().ActivePage(), APage);
}

// The bar that says the amounts are out of date, and its button.
QWidget *Bar(TChldOfferteUH *W) { return W->findChild<QWidget *>(QStringLiteral("barNichtAktuell")); }

bool BarShown(TChldOfferteUH *W)
{
  QWidget *B = Bar(W);
  return B && B->isVisible();
}

// The bar is set to show on the room book, whichever page is shown now.
bool BarOnPage(TChldOfferteUH *W)
{
  QWidget *B = Bar(W);
  return B && B->isVisibleTo(W->PageRaumbuch());
}

QPushButton *BarButton(TChldOfferteUH *W)
{
  QWidget *B = Bar(W);
  return B ? B->findChild<QPushButton *>(QStringLiteral("btnNichtAktuellBerechnen")) : nullptr;
}

// What the tree paints behind the cell of node AId in the column of AField,
// left of the right-aligned figure.
QColor CellBackground(TOffertePageRaumbuch *P, qint64 AId, const QString &AField)
{
  QTreeView *V = P->tlRaumdaten;
  const QModelIndex I = P->IndexOfNode(AId).siblingAtColumn(P->ColumnOf(AField));
  V->scrollTo(I);
  QTest::qWait(20);
  const QRect R = V->visualRect(I);
  return V->viewport()->grab().toImage().pixelColor(R.left() + 3, R.center().y());
}

// The skin's dirty content style (its background).
QColor DirtyColor()
{
  const std::optional<TbfwSkinData> &Skin = bfwStyleManager()->PainterInfo();
  return Skin ? QColor(Skin->Color(QStringLiteral("ContentDirty"))) : QColor();
}

// The totals of the room-book columns that follow the flag, as shown.
bool TotalsDirty(TChldOfferteUH *W, qint64 AId)
{
  TOffertePageRaumbuch *P = W->PageRaumbuch();
  for (const QString &F : TOfferteSession::DirtyColumns())
    if (CellBackground(P, AId, F) != DirtyColor())
      return false;
  return true;
}

// The cell of node AId in the column of AField, set as the tree's editor sets it.
bool SetCell(TChldOfferteUH *W, qint64 AId, const QString &AField, const QVariant &AValue)
{
  TOffertePageRaumbuch *P = W->PageRaumbuch();
  const QModelIndex I = P->IndexOfNode(AId).siblingAtColumn(P->ColumnOf(AField));
  return I.isValid() && P->tlRaumdaten->model()->setData(I, AValue, Qt::EditRole);
}

} // namespace

class StaleAmountsWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;
  QString File;
  // What the reports would show; the window's own runner again in cleanup.
  TRecordingRunner Runner;

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
    RegisterRVFunctionItem();
    bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(false);
  }

  void cleanup()
  {
    if (W)
      W->Reports().SetRunner(nullptr);
    Runner = TRecordingRunner();
    if (W) {
      W->Controller().SetModifications(0);
      W->close();
      delete W;
    }
    SetArguments({});
  }

  // The rate changed on "Kalkulation" and saved: the file holds the flag
  // and the old amounts; the room book shows its totals in the dirty style
  // under the bar, also after a restart, until "Berechnen" on the bar; the
  // next save stores the new amounts and clears the flag.
  void RateSavedShowsStaleAmounts()
  {
    TbfwRecordingMessageHandler Messages;
    File = NewStaleDatabase(QStringLiteral("stundensatz.qldb"));
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(!W->Session().CalculationDirty());
    ShowPage(W, "mbRaumbuch", pgiRaumdaten);
    QVERIFY(!BarShown(W));
    QVERIFY(!TotalsDirty(W, 104));
    const double Before = StoredAmount(File, 101);

    ShowPage(W, "mbStammdaten", pgiAllgemein);
    TypeAndLeave(W->PageAllgemein()->eStundensatz, QStringLiteral("42.50"));
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sql(File, QStringLiteral("SELECT StundensatzBasis FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             QStringLiteral("42.5"));
    QCOMPARE(StoredFlag(File), QStringLiteral("1"));
    QCOMPARE(StoredAmount(File, 101), Before);

    ShowPage(W, "mbRaumbuch", pgiRaumdaten);
    QTRY_VERIFY(BarShown(W));
    QCOMPARE(Bar(W)->findChild<QLabel *>()->text(), QStringLiteral("Die Beträge sind nicht aktuell."));
    QVERIFY(TotalsDirty(W, 104));
    TraloTest::Keep(W, QStringLiteral("raumbuch-nicht-aktuell"));

    // A restart reads the flag from the file.
    W->close();
    QTRY_VERIFY(!W);
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(W->Session().CalculationDirty());
    ShowPage(W, "mbRaumbuch", pgiRaumdaten);
    QTRY_VERIFY(BarShown(W));
    TraloTest::Keep(W, QStringLiteral("raumbuch-nicht-aktuell"));
    QVERIFY(TotalsDirty(W, 104));

    // "Berechnen" on the bar is the ribbon's command.
    QPushButton *B = BarButton(W);
    QVERIFY(B);
    QCOMPARE(B->text(), QStringLiteral("Berechnen"));
    QTest::mouseClick(B, Qt::LeftButton);
    QTRY_VERIFY(!BarShown(W));
    QVERIFY(!W->Session().CalculationDirty());
    QVERIFY(!TotalsDirty(W, 104));
    TMemTable &T = W->Session().qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 101));
    const double Calculated = T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat();
    QVERIFY(Calculated != Before);
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(StoredFlag(File), QStringLiteral("0"));
    QCOMPARE(StoredAmount(File, 101), Calculated);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }

  // Each change that moves a figure marks the quote, on screen and, once
  // saved, in the file.
  void ChangesThatMoveFigures_data()
  {
    QTest::addColumn<QString>("change");
    for (const char *C : {"Stundensatz", "Betriebswochen des Vertrags", "Betriebswochen eines Raums", "Fläche",
                          "Reinigungsgruppe eines Raums", "Plan eines Raums", "Bodenbelag eines Raums",
                          "Berechnungsart eines Raums", "Zeit pro Ausführung", "Raumzusatz", "Plan",
                          "Richtleistung", "Korrektur", "Dispo-Faktor"})
      QTest::newRow(C) << QString::fromUtf8(C);
  }

  void ChangesThatMoveFigures()
  {
    QFETCH(QString, change);
    TbfwRecordingMessageHandler Messages;
    File = NewStaleDatabase(QStringLiteral("aenderung-%1.qldb").arg(QTest::currentDataTag()));
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(!W->Session().CalculationDirty());
    TOfferteSession &S = W->Session();

    if (change == QString::fromUtf8("Stundensatz")) {
      TypeAndLeave(W->PageAllgemein()->eStundensatz, QStringLiteral("42.50"));
    } else if (change == QString::fromUtf8("Betriebswochen des Vertrags")) {
      TfraOptionsZusatzarbeiten Page;
      Page.Load();
      QVERIFY(Page.chkBetriebswochen->isChecked());
      Page.eBetriebswochen->setText(QStringLiteral("40"));
      QCOMPARE(Page.Save(), 0);
    } else if (change == QString::fromUtf8("Raumzusatz") || change == QString::fromUtf8("Berechnungsart eines Raums") ||
               change == QString::fromUtf8("Zeit pro Ausführung")) {
      ShowPage(W, "mbRaumbuch", pgiRaumdaten);
      W->PageRaumbuch()->FocusNode(103);
      WhenModal<TDlgRaumDetails>([change](TDlgRaumDetails &D) {
        if (change == QString::fromUtf8("Raumzusatz")) {
          // The addition's quantity, 2 -> 3.
          QAbstractItemModel *M = D.gridZusatz->model();
          const QModelIndex Menge = FirstAdditionCell(M, QStringLiteral("Menge"));
          QVERIFY(Menge.isValid());
          QVERIFY(M->setData(Menge, 3.0, Qt::EditRole));
        } else if (change == QString::fromUtf8("Berechnungsart eines Raums")) {
          ChooseItem(D.coAufwandberechnungart, D.coAufwandberechnungart->findData(1));
        } else {
          TypeAndLeave(D.eBerechnung, QStringLiteral("12"));
        }
        D.btnOK->click();
      });
      QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbEintragDetails")));
    } else if (change == QString::fromUtf8("Plan")) {
      ShowPage(W, "mbDispositionsplan", pgiSdDisposition);
      QVERIFY(S.qDispo()->Locate(QStringLiteral("ObjektDispositionsplanID"), 21));
      WhenModal<TDlgDispositionsplan>([](TDlgDispositionsplan &D) {
        TypeAndLeave(D.eWerktage, QStringLiteral("3"));
        D.btnOK->click();
      });
      QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbEintragDetails")));
      QCOMPARE(S.qDispo()->FieldByName(QStringLiteral("ProWoche")).AsInteger(), 3);
    } else if (change == QString::fromUtf8("Richtleistung") || change == QString::fromUtf8("Korrektur") ||
               change == QString::fromUtf8("Dispo-Faktor")) {
      ShowPage(W, "mbReinigungsgruppen", pgiSdReinigungsgruppen);
      QVERIFY(S.qReinigungsgruppe()->Locate(QStringLiteral("orgID"), 41));
      WhenModal<TDlgReinigungsgruppe>([change](TDlgReinigungsgruppe &D) {
        if (change == QString::fromUtf8("Richtleistung"))
          TypeAndLeave(D.eBT[0], QStringLiteral("180"));
        else if (change == QString::fromUtf8("Korrektur"))
          D.chkKorrektur->click();
        else
          TypeAndLeave(D.eDispoGruppeFaktor[1], QStringLiteral("50"));
        D.btnOK->click();
      });
      QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbEintragDetails")));
    } else {
      ShowPage(W, "mbRaumbuch", pgiRaumdaten);
      if (change == QString::fromUtf8("Betriebswochen eines Raums"))
        QVERIFY(SetCell(W, 103, QStringLiteral("Betriebswochen"), -1));
      else if (change == QString::fromUtf8("Fläche"))
        QVERIFY(SetCell(W, 103, QStringLiteral("Flaeche"), 55.0));
      else if (change == QString::fromUtf8("Reinigungsgruppe eines Raums"))
        QVERIFY(SetCell(W, 104, QStringLiteral("FkObjektVertragReinigungsgruppe"), 41));
      else if (change == QString::fromUtf8("Plan eines Raums"))
        QVERIFY(SetCell(W, 104, QStringLiteral("FkObjektDispositionsplan"), 22));
      else if (change == QString::fromUtf8("Bodenbelag eines Raums"))
        QVERIFY(SetCell(W, 104, QStringLiteral("FkObjektVertragBodenbelag"), QVariant()));
      else
        QFAIL("unknown change");
    }
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    QVERIFY(S.CalculationDirty());
    QTRY_VERIFY(BarOnPage(W));
    // Saved, the file either says the figures are out of date, or the save
    // calculated them (a room book is calculated before it is stored).
    if (W->Controller().Modifications() != 0)
      W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(W->Controller().Modifications(), 0);
    ShowPage(W, "mbRaumbuch", pgiRaumdaten);
    if (StoredFlag(File) == QLatin1String("1")) {
      QVERIFY(S.CalculationDirty());
      QVERIFY(BarShown(W));
      QVERIFY(TotalsDirty(W, 104));
      return;
    }
    QCOMPARE(StoredFlag(File), QStringLiteral("0"));
    QVERIFY(!S.CalculationDirty());
    QVERIFY(!BarShown(W));
    const double Stored = StoredAmount(File, 101);
    W->Action(QStringLiteral("mbBerechnen"))->trigger();
    TMemTable &T = S.qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 101));
    QCOMPARE(T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat(), Stored);
  }

  // Previewing or printing a report or document of a quote whose figures
  // are out of date asks first: "Ja" calculates and stores the figures,
  // then shows them; "Nein" shows what is stored; "Abbrechen" shows nothing.
  void PreviewAsksToCalculate_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    for (const char *C : {"mnrdAuswertungRaumbuch", "mbSeitenansicht", "mbDrucken", "mbUnterlagenErstellen"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 Ja").arg(QLatin1String(C)))) << QString::fromLatin1(C) << mrYes;
      QTest::newRow(qPrintable(QStringLiteral("%1 Nein").arg(QLatin1String(C)))) << QString::fromLatin1(C) << mrNo;
      QTest::newRow(qPrintable(QStringLiteral("%1 Abbrechen").arg(QLatin1String(C))))
          << QString::fromLatin1(C) << mrCancel;
    }
  }

  void PreviewAsksToCalculate()
  {
    QFETCH(QString, command);
    QFETCH(int, answer);
    TbfwRecordingMessageHandler Messages;
    File = NewStaleDatabase(QStringLiteral("vorschau-%1.qldb").arg(QTest::currentDataTag()));
    QVERIFY(!File.isEmpty());
    QCOMPARE(Sql(File, QStringLiteral("UPDATE tObjektVertrag SET StundensatzBasis = 42.5, KalkulationDirty = 1 "
                                      "WHERE ObjektVertragID = 12;")),
             QString());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(UseDeliveredReports(Folder()));
    W->Reports().SetRunner(&Runner);
    const double Before = StoredAmount(File, 101);
    // "Seitenansicht" and "Drucken" show the letter focused on "Dokumente".
    if (command == QLatin1String("mbSeitenansicht") || command == QLatin1String("mbDrucken")) {
      ShowPage(W, "mbUnterlagen", pgiUnterlagen);
      QVERIFY(W->Session().qDoc()->Locate(QStringLiteral("ovpID"), 89));
    }
    Messages.AddAnswer(answer);
    QVERIFY(W->Controller().Commands().Click(command));
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Die Kalkulation ist nicht aktuell. Jetzt berechnen?"));
    QCOMPARE(Messages.Questions.first().Buttons.size(), 3);
    const bool Shown = answer != mrCancel;
    if (command == QLatin1String("mbUnterlagenErstellen"))
      QCOMPARE(Runner.DocumentDialogs, Shown ? 1 : 0);
    else
      QCOMPARE(Runner.Runs.size(), Shown ? 1 : 0);
    QCOMPARE(W->Session().CalculationDirty(), answer != mrYes);
    QCOMPARE(StoredFlag(File), answer == mrYes ? QStringLiteral("0") : QStringLiteral("1"));
    TMemTable &T = W->Session().qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 101));
    const double Shown101 = T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat();
    if (answer == mrYes) {
      // The report reads the file: it holds what was calculated.
      QVERIFY(Shown101 != Before);
      QCOMPARE(StoredAmount(File, 101), Shown101);
      QCOMPARE(W->Controller().Modifications(), 0);
    } else {
      QCOMPARE(StoredAmount(File, 101), Before);
      QCOMPARE(Shown101, Before);
    }
    // The letter tells the monthly amount the room book shows.
    if (command == QLatin1String("mbSeitenansicht") && Shown) {
      const QString Rtf = QString::fromLatin1(Runner.Runs.first().RichText);
      const QRegularExpressionMatch M =
          QRegularExpression(QStringLiteral(R"(Monat: \}\{[^ ]+ ([-0-9.']+)\})")).match(Rtf);
      QVERIFY2(M.hasMatch(), qPrintable(Rtf.right(300)));
      QCOMPARE(qRound(M.captured(1).remove(QLatin1Char('\'')).toDouble() * 100), qRound(Shown101 / 12 * 100));
    }
  }

  // Without stale figures nothing is asked.
  void PreviewOfCurrentFiguresAsksNothing()
  {
    TbfwRecordingMessageHandler Messages;
    File = NewStaleDatabase(QStringLiteral("aktuell.qldb"));
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(UseDeliveredReports(Folder()));
    W->Reports().SetRunner(&Runner);
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mnrdAuswertungRaumbuch")));
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(Runner.Runs.size(), 1);
  }
};

TRALO_TEST(StaleAmountsWindow)
#include "tst_StaleAmountsWindow.moc"
