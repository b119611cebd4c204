// Changes that move the figures, made in the real window offscreen with the
// mouse and the keyboard: each shows the room book's bar "Die Beträge sind
// nicht aktuell." and leaves KalkulationDirty 1 in the file (sqlite3), and
// "Berechnen" on the bar and "Speichern" clear both and store what the file
// calculates to (roombook-bench reads the file). Names and texts move
// nothing and mark nothing. A deleted addition type counts no more in the
// open quote.
#include "tests/database/RoomBookFigures.h"
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgBerechnungsschemaPosition.h"
#include "calculation/ui/uDlgRaumDetails.h"
#include "calculation/ui/uDlgZusatzarbeitDefinition.h"
#include "calculation/ui/uOfferteNeu.h"
#include "calculation/ui/uOptionsBerechnungsschema.h"
#include "calculation/ui/uOptionsVariablen.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "database/ui/uBCSpinner.h"
#include "database/ui/uDBBrowser.h"
#include "database/ui/uDatenUebernehmen.h"
#include "database/ui/uImportDataObjekt.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/ui/uDlgDocumentCreate.h"
#include "mainwindow/ui/uOptionsFrames.h"
#include "platform/widgets/wdgRibbon.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace OfferteTest;

namespace {

QString Folder() { return QStringLiteral("figures-window"); }

QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

// The calculated quote 12 with its schemes turned on and the areas its
// calculation wrote.
QString NewFile(const QString &AName)
{
  const QString File = QuoteTest::NewQuoteDatabase(Folder(), AName, QStringLiteral("quote-calculated.sql"));
  if (File.isEmpty() ||
      !Sql(File, QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = 'berechnungsschema-aktiv=1' "
                                "WHERE ObjektVertragID = 12; UPDATE tArbeitsposition SET GFlaeche = 60 WHERE "
                                "ArbeitspositionID IN (101, 102); UPDATE tArbeitsposition SET GFlaeche = Flaeche "
                                "WHERE ArbeitspositionID IN (103, 105);"))
           .isEmpty())
    return QString();
  return File;
}

QString StoredFlag(const QString &AFile, int AContract)
{
  return Sql(AFile, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = %1;").arg(AContract));
}

// The first row of a view whose column captioned AColumn shows AText.
QModelIndex RowShowing(QAbstractItemView *AView, const QString &AColumn, const QString &AText)
{
  QAbstractItemModel *M = AView->model();
  for (int C = 0; C < M->columnCount(); ++C) {
    if (M->headerData(C, Qt::Horizontal).toString() != AColumn)
      continue;
    for (int R = 0; R < M->rowCount(); ++R)
      if (M->index(R, C).data().toString().trimmed() == AText)
        return M->index(R, C);
  }
  return {};
}

// The tool button of AAction among AParent's children.
QToolButton *ButtonOf(QWidget *AParent, QAction *AAction)
{
  for (QToolButton *B : AParent->findChildren<QToolButton *>())
    if (B->defaultAction() == AAction)
      return B;
  return nullptr;
}

// Clicks the ribbon button of the command AName: its tab first, then it.
void ClickRibbon(TChldOfferteUH *W, const QString &AName)
{
  for (TRibbonTab *T : W->rbMain->Tabs())
    for (TRibbonGroup *G : T->Groups())
      for (QToolButton *B : G->Buttons())
        if (W->rbMain->IsTabVisible(T) && B->defaultAction() && B->defaultAction()->objectName() == AName &&
            !B->isHidden()) {
          QTabBar *Tabs = W->rbMain->TabBar();
          const int I = W->rbMain->Tabs().indexOf(T);
          QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(I).center());
          QTRY_VERIFY2(B->isVisible(), qPrintable(AName));
          QTRY_VERIFY(B->isEnabled());
          QTest::mouseClick(B, Qt::LeftButton);
          return;
        }
  QFAIL(qPrintable(QStringLiteral("no ribbon button %1").arg(AName)));
}

// Picks the quote's page APage (category "Objekt") of the options dialog.
void ChooseOptionsPage(TbfwOptionsDialog &D, const QString &APage)
{
  QTreeWidget *T = D.tlCat;
  QTreeWidgetItem *Found = nullptr;
  for (QTreeWidgetItemIterator It(T); *It; ++It)
    if ((*It)->text(0) == APage && (*It)->parent() && (*It)->parent()->text(0) == QLatin1String("Objekt"))
      Found = *It;
  QVERIFY2(Found, qPrintable(APage));
  T->scrollToItem(Found);
  QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, T->visualItemRect(Found).center());
  QTRY_VERIFY(D.ActiveFrame() && D.ActiveFrame()->isVisible());
}

// Checks an entry of a check list: a click on it, then the space bar.
void CheckEntry(QListWidget *AList, const QString &AText)
{
  const QList<QListWidgetItem *> Items = AList->findItems(AText, Qt::MatchExactly);
  QVERIFY2(Items.size() == 1, qPrintable(AText));
  QTest::mouseClick(AList->viewport(), Qt::LeftButton, {}, AList->visualItemRect(Items.first()).center());
  if (Items.first()->checkState() != Qt::Checked)
    QTest::keyClick(AList, Qt::Key_Space);
  QCOMPARE(Items.first()->checkState(), Qt::Checked);
}

// Moves a closed combo box to the item AText with the arrow keys.
void ChooseByKeys(QComboBox *ACombo, const QString &AText)
{
  const int Target = ACombo->findText(AText);
  QVERIFY2(Target >= 0, qPrintable(AText));
  ACombo->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(ACombo->hasFocus());
  for (int Guard = 0; ACombo->currentIndex() != Target && Guard < 50; ++Guard)
    QTest::keyClick(ACombo, ACombo->currentIndex() < Target ? Qt::Key_Down : Qt::Key_Up);
  QCOMPARE(ACombo->currentIndex(), Target);
}

// The bar above the room book, and whether it shows there.
QWidget *Bar(TChldOfferteUH *W) { return W->findChild<QWidget *>(QStringLiteral("barNichtAktuell")); }
bool BarOnPage(TChldOfferteUH *W) { return Bar(W) && Bar(W)->isVisibleTo(W->PageRaumbuch()); }

// The contract's figures as stored: the root's totals and the scheme rows.
QStringList StoredFigures(const QString &AFile, int AContract)
{
  const QString Root = Sql(AFile, QStringLiteral("SELECT JahrTotalMinuten || ';' || JahrTotalBetrag FROM "
                                                 "tArbeitsposition WHERE FkObjektVertrag = %1 AND FkOrdner IS NULL "
                                                 "OR FkObjektVertrag = %1 AND FkOrdner = 0;")
                                      .arg(AContract));
  QStringList Lines;
  const QStringList Parts = Root.split(u';');
  for (const QString &P : Parts)
    Lines << QString::number(P.toDouble(), 'g', 10);
  const QString Scheme =
      Sql(AFile, QStringLiteral("SELECT obspPosition || ';' || COALESCE(apbAufwandStdJahr, '') FROM "
                                "tArbeitspositionBerechnung INNER JOIN tObjektVertragBerechnungsschemaPos ON "
                                "apbFkObjektVertragBerechnungsschemaPos = obspID INNER JOIN tArbeitsposition ON "
                                "apbFkArbeitsposition = ArbeitspositionID WHERE FkObjektVertrag = %1 "
                                "ORDER BY obspPosition, apbID;")
                     .arg(AContract));
  for (const QString &L : Scheme.split(u'\n', Qt::SkipEmptyParts))
    Lines << L.section(u';', 0, 0) + u';' + QString::number(L.section(u';', 1).toDouble(), 'g', 10);
  return Lines;
}

// The same as the file calculates them now (the benchmark's database form,
// on a copy: it writes the scheme's rows).
QStringList CalculatedFigures(const QString &AFile, int AContract)
{
  const QString Copy = AFile + QStringLiteral(".berechnet.qldb");
  QFile::remove(Copy);
  if (!QFile::copy(AFile, Copy))
    return {QStringLiteral("no copy of ") + AFile};
  QString Error;
  const QStringList Out = RoomBookFigures(Copy, AContract, Error);
  if (!Error.isEmpty())
    return {Error};
  QStringList Lines;
  for (const QString &L : Out) {
    if (L.startsWith(QLatin1String("JahrTotalMinuten=")) || L.startsWith(QLatin1String("JahrTotalBetrag=")))
      Lines << QString::number(L.section(u'=', 1).toDouble(), 'g', 10);
    else if (L.startsWith(QLatin1String("scheme=")))
      Lines << L.section(u'=', 1).section(u';', 0, 0) + u';' +
                   QString::number(L.section(u'=', 1).section(u';', 2, 2).toDouble(), 'g', 10);
  }
  return Lines;
}

} // namespace

class FiguresOutOfDateWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;
  QString File;

  // The options dialog of the quote ("Parameter" on the ribbon) on page
  // APage; AStep works on it and closes it.
  void OnOptions(const QString &APage, std::function<void(TbfwOptionsDialog &)> AStep)
  {
    bool Done = false;
    OnModal<TbfwOptionsDialog>([&](TbfwOptionsDialog &D) {
      ChooseOptionsPage(D, APage);
      AStep(D);
      Done = true;
    });
    ClickRibbon(W, QStringLiteral("mbParameter"));
    QVERIFY(Done);
  }

  // The type "Reinigung" on the page "Raumbuch", tab "Raumzusatz".
  static QModelIndex ShowType(TfraOptionsZusatzarbeiten &P)
  {
    QTest::mouseClick(P.pages, Qt::LeftButton, {}, P.pages->tabRect(1).center());
    return RowShowing(P.gridZA, QStringLiteral("Bezeichnung"), QStringLiteral("Reinigung"));
  }

  // The change of a data row, as the user makes it.
  void Change(const QString &AChange, int &AContract)
  {
    TbfwRecordingMessageHandler &Messages = *FMessages;
    if (AChange == QString::fromUtf8("Zusatzarbeit Berechnung") || AChange == QString::fromUtf8("Zusatzarbeit umbenannt")) {
      OnOptions(QStringLiteral("Raumbuch"), [&](TbfwOptionsDialog &D) {
        auto *P = qobject_cast<TfraOptionsZusatzarbeiten *>(D.ActiveFrame());
        QVERIFY(P);
        const QModelIndex Row = ShowType(*P);
        bool Edited = false;
        OnModal<TDlgZusatzarbeitDefinition>([&](TDlgZusatzarbeitDefinition &T) {
          if (AChange == QString::fromUtf8("Zusatzarbeit Berechnung"))
            ChooseByKeys(T.coArt, QStringLiteral("Menge"));
          else
            TypeOver(T.eBezeichnung, QStringLiteral("Unterhaltsreinigung"));
          Click(T.btnOK);
          Edited = true;
        });
        ClickCell(P->gridZA, Row, true);
        QVERIFY(Edited);
        Click(D.btnOK);
      });
    } else if (AChange == QString::fromUtf8("Zusatzarbeit gelöscht")) {
      OnOptions(QStringLiteral("Raumbuch"), [&](TbfwOptionsDialog &D) {
        auto *P = qobject_cast<TfraOptionsZusatzarbeiten *>(D.ActiveFrame());
        QVERIFY(P);
        ClickCell(P->gridZA, ShowType(*P));
        Messages.AddAnswer(mrYes);
        Click(ButtonOf(P, P->mbLoeschen));
        QVERIFY(!RowShowing(P->gridZA, QStringLiteral("Bezeichnung"), QStringLiteral("Reinigung")).isValid());
        Click(D.btnOK);
      });
    } else if (AChange == QString::fromUtf8("Schemaposition") || AChange == QString::fromUtf8("Schemaposition umbenannt")) {
      OnOptions(QStringLiteral("Berechnungsschema"), [&](TbfwOptionsDialog &D) {
        auto *P = qobject_cast<TfraOptionsBerechnungsschema *>(D.ActiveFrame());
        QVERIFY(P);
        bool Edited = false;
        OnModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &T) {
          if (AChange == QString::fromUtf8("Schemaposition")) {
            auto *Tabs = T.tabBerechnung->parentWidget()->parentWidget();
            auto *TabWidget = qobject_cast<QTabWidget *>(Tabs);
            QVERIFY(TabWidget);
            QTabBar *Bar = TabWidget->tabBar();
            QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(TabWidget->indexOf(T.tabBerechnung)).center());
            TypeOver(T.eRichtleistung, QStringLiteral("200"));
          } else
            TypeOver(T.eBezeichnung, QStringLiteral("Unterhalt Buero"));
          Click(T.btnOK);
          Edited = true;
        });
        ClickCell(P->gridData, RowShowing(P->gridData, QStringLiteral("Bezeichnung"), QStringLiteral("Unterhalt")),
                  true);
        QVERIFY(Edited);
        Click(D.btnOK);
      });
    } else if (AChange == QString::fromUtf8("Variable neu")) {
      OnOptions(QStringLiteral("Variablen"), [&](TbfwOptionsDialog &D) {
        auto *P = qobject_cast<TfraOptionsVariablen *>(D.ActiveFrame());
        QVERIFY(P);
        // A click on the box, left where its mark is.
        if (!P->chkAktiv->isChecked())
          QTest::mouseClick(P->chkAktiv, Qt::LeftButton, {}, QPoint(6, P->chkAktiv->height() / 2));
        QTRY_VERIFY(P->lgEinstellungen->isVisible());
        bool Edited = false;
        OnModal<TDlgVariable>([&](TDlgVariable &V) {
          TypeOver(V.eID, QStringLiteral("FLAECHE"));
          Click(V.btnOK);
          Edited = true;
        });
        Click(ButtonOf(P, P->mbEinfuegen));
        QVERIFY(Edited);
        Click(D.btnOK);
      });
    } else if (AChange == QString::fromUtf8("Schema übernommen")) {
      bool Done = false;
      OnModal<TDlgDatenUebernehmen>([&](TDlgDatenUebernehmen &D) {
        QCOMPARE(D.coVorlage->currentText(), QStringLiteral("240502-11, Vorlage Büro, Mustertal"));
        CheckEntry(D.chkDaten, QStringLiteral("Berechnungsschema"));
        Messages.AddAnswer(mrYes);
        Click(D.btnOK);
        Done = true;
      });
      ClickRibbon(W, QStringLiteral("mbDatenAusVorlageUebernehmen"));
      QVERIFY(Done);
      QTRY_COMPARE(W->Controller().OpenState(), osKalkulation);
    } else if (AChange == QString::fromUtf8("Schema importiert")) {
      // From the scheme-result grid of "Kalkulation", where the user clicked.
      FocusSchemeResults(W);
      bool Done = false;
      OnModal<TDlgImportDataObjekt>([&](TDlgImportDataObjekt &D) {
        // The number typed completes to the contract.
        TypeOver(D.spObjekt, QStringLiteral("240503-12"));
        QTRY_COMPARE(D.spObjekt->ID(), QStringLiteral("20"));
        CheckEntry(D.clbData, QStringLiteral("Berechnungsschema"));
        Messages.AddAnswer(mrYes);
        Click(D.btnOK);
        Done = true;
      });
      // "Raumdaten importieren" in the scheme-result grid imports schemes.
      QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbRaumdatenImportieren")));
      QTRY_VERIFY(Done);
    } else if (AChange == QString::fromUtf8("Neues Objekt aus Vorlage")) {
      // The quote calculated at 40.00/h is an own template.
      QCOMPARE(Sql(File, QStringLiteral("UPDATE tObjekt SET FkObjektArt = -1 WHERE ObjektID = 7;")), QString());
      bool Done = false;
      OnModal<TDlgOfferteNeu>([&](TDlgOfferteNeu &D) {
        QTRY_VERIFY(D.Logik().ListLoaded());
        QAbstractItemModel *M = D.tvVorlagen->model();
        QModelIndex Own;
        for (int R = 0; R < M->rowCount() && !Own.isValid(); ++R)
          if (M->index(R, 0).data().toString() == QLatin1String("Eigene Vorlagen"))
            for (int C = 0; C < M->rowCount(M->index(R, 0)); ++C)
              if (M->index(C, 0, M->index(R, 0)).data().toString() == QLatin1String("Bahnhofstrasse 1"))
                Own = M->index(C, 0, M->index(R, 0));
        QVERIFY(Own.isValid());
        D.tvVorlagen->expand(Own.parent());
        ClickCell(D.tvVorlagen, Own);
        Click(D.btnNext);
        QTRY_COMPARE(D.ActivePage(), D.stepDetails);
        TypeOver(D.eAdresse, QStringLiteral("Seeweg 9"));
        TypeOver(D.ePLZOrt, QStringLiteral("8000 Zurich"));
        // The customer from the list "Kunde wählen".
        bool Picked = false;
        OnModal<TBrowse>([&](TBrowse &B) {
          QTRY_VERIFY(B.gridData->model() && B.gridData->model()->rowCount() > 0);
          QModelIndex Row;
          QAbstractItemModel *M = B.gridData->model();
          for (int R = 0; R < M->rowCount() && !Row.isValid(); ++R)
            for (int C = 0; C < M->columnCount(); ++C)
              if (M->index(R, C).data().toString() == QStringLiteral("Müller Reinigungen AG"))
                Row = M->index(R, C);
          ClickCell(B.gridData, Row);
          Click(B.btnOK);
          Picked = true;
        });
        Click(D.btnKundeWaehlen);
        QVERIFY(Picked);
        QTRY_COMPARE(D.spKunde->ID(), QStringLiteral("5"));
        Click(D.btnNext);
        QTRY_COMPARE(D.ActivePage(), D.stepStundensatz);
        QCOMPARE(D.eStundensatz->value(), 40.0);
        TypeOver(D.eStundensatz, QStringLiteral("50.00"));
        Click(D.btnNext);
        QTRY_COMPARE(D.ActivePage(), D.stepFinish);
        Click(D.btnFinish);
        Done = true;
      });
      ClickRibbon(W, QStringLiteral("mbKalkulationNeu"));
      QVERIFY(Done);
      QTRY_VERIFY(W->Controller().ObjektVertragID() > 20);
      AContract = W->Controller().ObjektVertragID();
      QCOMPARE(Sql(File, QStringLiteral("SELECT StundensatzBasis FROM tObjektVertrag WHERE ObjektVertragID = %1;")
                             .arg(AContract)),
               QStringLiteral("50.0"));
    } else if (AChange == QString::fromUtf8("Raum umbenannt")) {
      ClickRibbon(W, QStringLiteral("mbRaumbuch"));
      TOffertePageRaumbuch *P = W->PageRaumbuch();
      ClickCell(P->tlRaumdaten, P->IndexOfNode(103));
      bool Done = false;
      OnModal<TDlgRaumDetails>([&](TDlgRaumDetails &D) {
        TypeOver(D.eBezeichnung, QStringLiteral("Chefzimmer"));
        Click(D.btnOK);
        Done = true;
      });
      ClickRibbon(W, QStringLiteral("mbEintragDetails"));
      QVERIFY(Done);
    } else
      QFAIL("unknown change");
  }

  std::unique_ptr<TbfwRecordingMessageHandler> FMessages;

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
    // What the program registers at its start: the option pages and the
    // pick list of the lookups.
    RegisterOptionsFrames();
    RegisterBrowserDialog<TBrowse>();
  }

  void init() { FMessages = std::make_unique<TbfwRecordingMessageHandler>(); }

  void cleanup()
  {
    DiscardAndClose(W);
    FMessages.reset();
  }

  // Each change that moves a figure marks the figures on screen and in the
  // file; "Berechnen" on the bar and "Speichern" store current figures.
  // Names and texts mark nothing.
  void ChangesMarkTheFigures_data()
  {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("moves");
    for (const char *C : {"Zusatzarbeit Berechnung", "Zusatzarbeit gelöscht", "Schemaposition", "Schema übernommen",
                          "Schema importiert", "Neues Objekt aus Vorlage"})
      QTest::newRow(C) << QString::fromUtf8(C) << true;
    for (const char *C : {"Zusatzarbeit umbenannt", "Schemaposition umbenannt", "Variable neu", "Raum umbenannt"})
      QTest::newRow(C) << QString::fromUtf8(C) << false;
  }

  void ChangesMarkTheFigures()
  {
    QFETCH(QString, change);
    QFETCH(bool, moves);
    File = NewFile(QStringLiteral("%1.qldb").arg(qHash(change)));
    QVERIFY(!File.isEmpty());
    // Stored as calculated: the file's figures are what it calculates to.
    const QStringList Before = CalculatedFigures(File, 12);
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(!W->Session().CalculationDirty());
    int Contract = 12;
    Change(change, Contract);
    if (QTest::currentTestFailed())
      return;
    QVERIFY2(FMessages->Questions.size() <= 1, qPrintable(FMessages->Questions.value(1).Describe()));

    // What there is to save goes into the file.
    if (W->Controller().Modifications() != 0)
      ClickRibbon(W, QStringLiteral("mbSpeichern"));
    QVERIFY2(W->Controller().Modifications() == 0,
             qPrintable(FMessages->Questions.value(0).Content + FMessages->Questions.value(0).Details));
    ClickRibbon(W, QStringLiteral("mbRaumbuch"));
    QCOMPARE(W->Session().CalculationDirty(), moves);
    QTRY_COMPARE(BarOnPage(W), moves);
    QCOMPARE(StoredFlag(File, Contract), moves ? QStringLiteral("1") : QStringLiteral("0"));
    if (moves) {
      QCOMPARE(Bar(W)->findChild<QLabel *>()->text(), QStringLiteral("Die Beträge sind nicht aktuell."));
      const QStringList Stale = StoredFigures(File, Contract);
      QVERIFY(CalculatedFigures(File, Contract) != Stale);
      // The new object still holds the template's amount at 40.00/h.
      if (change == QString::fromUtf8("Neues Objekt aus Vorlage"))
        QCOMPARE(Stale.value(1), QStringLiteral("4160"));
      Click(Bar(W)->findChild<QPushButton *>(QStringLiteral("btnNichtAktuellBerechnen")));
      QTRY_VERIFY(!BarOnPage(W));
      QVERIFY(!W->Session().CalculationDirty());
      ClickRibbon(W, QStringLiteral("mbSpeichern"));
      QCOMPARE(W->Controller().Modifications(), 0);
      QCOMPARE(StoredFlag(File, Contract), QStringLiteral("0"));
    }
    // The file holds the figures it calculates to.
    const QStringList Stored = StoredFigures(File, Contract);
    QCOMPARE(CalculatedFigures(File, Contract), Stored);
    if (!moves)
      QCOMPARE(Stored, Before);
    if (change == QString::fromUtf8("Neues Objekt aus Vorlage"))
      QCOMPARE(Stored.value(1), QStringLiteral("5200"));
  }

  // A type deleted on its page takes its additions out of the open quote:
  // calculated and saved, the file holds no hour of it, and the quote
  // reopened calculates the same figures.
  void DeletedTypeCountsNoMore()
  {
    File = NewFile(QStringLiteral("typ-geloescht.qldb"));
    QVERIFY(!File.isEmpty());
    QCOMPARE(StoredFigures(File, 12).value(3), QStringLiteral("20;1")); // "Zusatzstunden": 1 hour of the type
    W = StartQuoteWindow(File);
    QVERIFY(W);
    int Contract = 12;
    Change(QStringLiteral("Zusatzarbeit gelöscht"), Contract);
    if (QTest::currentTestFailed())
      return;
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragRaumZusatz WHERE orzFkTyp = 61;")),
             QStringLiteral("0"));
    ClickRibbon(W, QStringLiteral("mbRaumbuch"));
    QTRY_VERIFY(BarOnPage(W));
    Click(Bar(W)->findChild<QPushButton *>(QStringLiteral("btnNichtAktuellBerechnen")));
    QTRY_VERIFY(!BarOnPage(W));
    ClickRibbon(W, QStringLiteral("mbSpeichern"));
    QCOMPARE(W->Controller().Modifications(), 0);
    const QStringList Saved = StoredFigures(File, 12);
    QCOMPARE(Saved.value(0), QStringLiteral("0"));     // minutes: the type's hour is gone
    QCOMPARE(Saved.value(3), QStringLiteral("20;0")); // "Zusatzstunden"
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragRaumZusatz WHERE orzFkTyp = 61;")),
             QStringLiteral("0"));

    // Reopened and calculated: the same.
    DiscardAndClose(W);
    QTRY_VERIFY(!W);
    W = StartQuoteWindow(File);
    QVERIFY(W);
    ClickRibbon(W, QStringLiteral("mbRaumbuch"));
    QVERIFY(!BarOnPage(W));
    ClickRibbon(W, QStringLiteral("mbBerechnen"));
    ClickRibbon(W, QStringLiteral("mbSpeichern"));
    QCOMPARE(StoredFigures(File, 12), Saved);
    QCOMPARE(CalculatedFigures(File, 12), Saved);
  }

  // A room calculated and saved in the window, then changed in its dialog:
  // its name, number and remark move no figure, although the dialog's OK
  // works out the room's HatDetails anew (the additions it has); its area
  // and the quantity of its addition mark the figures at once, on screen
  // and in the file, and the save stores what the file calculates to.
  void RoomDialogAfterCalculating_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QString>("stored"); // the column the change goes to, and its value after the save
    QTest::newRow("Bezeichnung") << "Bezeichnung" << false << "Bezeichnung=Chefzimmer";
    QTest::newRow("Nr") << "Nr" << false << "Nr=1.01";
    QTest::newRow("Bemerkung") << "Bemerkung" << false << "Text=Fenster innen";
    QTest::newRow("Fläche") << QString::fromUtf8("Fläche") << true << "Flaeche=55.0";
    QTest::newRow("Menge") << "Menge" << true << "";
  }

  void RoomDialogAfterCalculating()
  {
    QFETCH(QString, field);
    QFETCH(bool, moves);
    QFETCH(QString, stored);
    File = NewFile(QStringLiteral("raumdialog-%1.qldb").arg(qHash(field)));
    QVERIFY(!File.isEmpty());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    ClickRibbon(W, QStringLiteral("mbRaumbuch"));
    ClickRibbon(W, QStringLiteral("mbBerechnen"));
    ClickRibbon(W, QStringLiteral("mbSpeichern"));
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(StoredFlag(File, 12), QStringLiteral("0"));
    const QStringList Calculated = StoredFigures(File, 12);
    QCOMPARE(CalculatedFigures(File, 12), Calculated);
    QCOMPARE(Sql(File, QStringLiteral("SELECT COALESCE(HatDetails, 0) FROM tArbeitsposition "
                                      "WHERE ArbeitspositionID = 103;")),
             QStringLiteral("0"));

    TOffertePageRaumbuch *P = W->PageRaumbuch();
    ClickCell(P->tlRaumdaten, P->IndexOfNode(103));
    bool Done = false;
    OnModal<TDlgRaumDetails>([&](TDlgRaumDetails &D) {
      auto ShowTab = [&D](QWidget *APage) {
        QTabBar *Tabs = D.pages->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(D.pages->indexOf(APage)).center());
        QTRY_VERIFY(APage->isVisible());
      };
      if (field == QLatin1String("Bezeichnung"))
        TypeOver(D.eBezeichnung, QStringLiteral("Chefzimmer"));
      else if (field == QLatin1String("Nr"))
        TypeOver(D.eNr, QStringLiteral("1.01"));
      else if (field == QLatin1String("Bemerkung")) {
        ShowTab(D.reText->parentWidget());
        TypeOver(D.reText, QStringLiteral("Fenster innen"));
      } else if (field == QString::fromUtf8("Fläche"))
        TypeOver(D.eFlaeche, QStringLiteral("55"));
      else {
        // The addition's quantity, 1 -> 3, in its cell of "Raumzusätze".
        ShowTab(D.tabRaumzusaetze);
        const QModelIndex Menge = FirstAdditionCell(D.gridZusatz->model(), QStringLiteral("Menge"));
        ClickCell(D.gridZusatz, Menge, true);
        QTRY_VERIFY(QApplication::focusWidget() && D.gridZusatz->viewport()->isAncestorOf(QApplication::focusWidget()));
        QWidget *Editor = QApplication::focusWidget();
        QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Editor, QStringLiteral("3"));
        QTest::keyClick(Editor, Qt::Key_Return);
      }
      Click(D.btnOK);
      Done = true;
    });
    ClickRibbon(W, QStringLiteral("mbEintragDetails"));
    QVERIFY(Done);
    QVERIFY2(FMessages->Questions.isEmpty(), qPrintable(FMessages->Questions.value(0).Describe()));
    QCOMPARE(W->Session().CalculationDirty(), moves);
    QTRY_COMPARE(BarOnPage(W), moves);
    QCOMPARE(StoredFlag(File, 12), moves ? QStringLiteral("1") : QStringLiteral("0"));

    ClickRibbon(W, QStringLiteral("mbSpeichern"));
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(StoredFlag(File, 12), QStringLiteral("0"));
    QTRY_VERIFY(!BarOnPage(W));
    const QStringList Saved = StoredFigures(File, 12);
    QCOMPARE(CalculatedFigures(File, 12), Saved);
    QCOMPARE(Saved != Calculated, moves);
    if (!stored.isEmpty())
      QCOMPARE(Sql(File, QStringLiteral("SELECT %1 FROM tArbeitsposition WHERE ArbeitspositionID = 103;")
                             .arg(stored.section(u'=', 0, 0))),
               stored.section(u'=', 1));
    else
      QCOMPARE(Sql(File, QStringLiteral("SELECT orzMenge FROM tObjektVertragRaumZusatz WHERE orzID = 71;")),
               QStringLiteral("3.0"));
  }

  // The rate raised on "Kalkulation" and "Berechnen" there work the figures
  // out at the new rate; the rate put back in one edit (typed over, pasted
  // or undone) equals the stored one but not the one the figures came
  // from: they are out of date, on screen and in the saved file.
  void RatePutBack_data()
  {
    QTest::addColumn<QString>("way");
    for (const char *Way : {"überschrieben", "eingefügt", "rückgängig"})
      QTest::newRow(Way) << QString::fromUtf8(Way);
  }

  void RatePutBack()
  {
    QFETCH(QString, way);
    File = NewFile(QStringLiteral("satz-zurueck-%1.qldb").arg(qHash(way)));
    QVERIFY(!File.isEmpty());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QCOMPARE(W->Controller().ActivePage(), int(pgiAllgemein));
    QLineEdit *Rate = W->PageAllgemein()->eStundensatz;
    const bool Undo = way == QString::fromUtf8("rückgängig");
    TypeOver(Rate, QStringLiteral("50"));
    QVERIFY(W->Session().CalculationDirty());
    // F9 leaves the box its typing, so that Ctrl+Z can take it back.
    if (Undo)
      QTest::keyClick(Rate, Qt::Key_F9);
    else {
      QTest::keyClick(Rate, Qt::Key_Tab);
      ClickRibbon(W, QStringLiteral("mbBerechnen"));
    }
    QTRY_VERIFY(!W->Session().CalculationDirty());
    TMemTable &T = W->Session().qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 101));
    QCOMPARE(T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat(), 5200.0);

    if (Undo) {
      QVERIFY(Rate->hasFocus());
      QTest::keyClick(Rate, Qt::Key_Z, Qt::ControlModifier);
    } else {
      Click(Rate);
      QTRY_VERIFY(Rate->hasFocus());
      QTRY_COMPARE(Rate->text(), QStringLiteral("50"));
      if (way == QString::fromUtf8("überschrieben")) {
        QTest::keyClick(Rate, Qt::Key_Home);
        QTest::keyClick(Rate, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClicks(Rate, QStringLiteral("4"));
      } else {
        QApplication::clipboard()->setText(QStringLiteral("40"));
        QTest::keyClick(Rate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Rate, Qt::Key_V, Qt::ControlModifier);
      }
    }
    QCOMPARE(W->Session().qObjektVertrag()->FieldByName(QStringLiteral("StundensatzBasis")).AsFloat(), 40.0);
    QTest::keyClick(Rate, Qt::Key_Tab);
    QVERIFY(W->Session().CalculationDirty());
    QTRY_VERIFY(BarOnPage(W));
    ClickRibbon(W, QStringLiteral("mbSpeichern"));
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sql(File, QStringLiteral("SELECT StundensatzBasis FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             QStringLiteral("40.0"));
    // The file holds no amount of 50/h as current beside the rate 40: the
    // save worked the figures out again, or the file says they are stale.
    const QString Flag = StoredFlag(File, 12);
    const QStringList Stored = StoredFigures(File, 12);
    QVERIFY2(Flag == QLatin1String("1") || Stored == CalculatedFigures(File, 12), qPrintable(Stored.join(u',')));
    QVERIFY(Stored.value(1) != QLatin1String("5200"));
    QCOMPARE(W->Session().CalculationDirty(), Flag == QLatin1String("1"));
  }

  // The method "Pauschalaufwand (monatlich)" with 10 hours, not saved, and
  // "Berechnen" (directly or asked for by "Dokumente drucken") write the
  // scheme's results from it; thrown away ("Abbrechen", or "Nein" at the
  // save question and then closing), the file holds either the results of
  // its own inputs or says that its figures are out of date, and the window
  // shows what the file says.
  void DiscardedMethod_data()
  {
    QTest::addColumn<QString>("way");
    for (const char *Way : {"Abbrechen", "Dokumente drucken, Nein"})
      QTest::newRow(Way) << QString::fromUtf8(Way);
  }

  void DiscardedMethod()
  {
    QFETCH(QString, way);
    File = NewFile(QStringLiteral("methode-%1.qldb").arg(qHash(way)));
    QVERIFY(!File.isEmpty());
    // A position that prices the effort of the room book (104 h a year),
    // or the flat hours of the other methods.
    QCOMPARE(Sql(File, QStringLiteral("INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, "
                                      "obspBezeichnung, obspFkBerechnungsschema, obspPosTyp, obspFelderBerechnen, "
                                      "obspBasisTyp, obspBasisID, obspAuswerten) VALUES (384, 40, 'Aufwand', 371, "
                                      "20, 1, 1, 1, 17);")),
             QString());
    // Its result row as the file calculates it (the benchmark writes it).
    QString Error;
    QVERIFY2(!RoomBookFigures(File, 12, Error).isEmpty(), qPrintable(Error));
    const QStringList Before = CalculatedFigures(File, 12);
    QCOMPARE(StoredFigures(File, 12), Before);
    QCOMPARE(Before.value(5), QStringLiteral("40;104"));
    W = StartQuoteWindow(File);
    QVERIFY(W);
    TOffertePageAllgemein *A = W->PageAllgemein();
    PickItem(A->coBerechnungsmethode, QStringLiteral("Pauschalaufwand (monatlich)"));
    QTRY_VERIFY(A->ePauschalAufwand->isVisible());
    TypeOver(A->ePauschalAufwand, QStringLiteral("10"));
    QTest::keyClick(A->ePauschalAufwand, Qt::Key_Tab);
    QVERIFY(W->Session().CalculationDirty());

    if (way == QLatin1String("Abbrechen")) {
      ClickRibbon(W, QStringLiteral("mbBerechnen"));
      QTRY_VERIFY(!W->Session().CalculationDirty());
      QVERIFY(StoredFigures(File, 12) != Before);
      FMessages->AddAnswer(mrYes); // "Wollen Sie die Änderungen wirklich verwerfen?"
      ClickRibbon(W, QStringLiteral("mbAbbrechen"));
      QCOMPARE(FMessages->Questions.value(0).Content,
               QString::fromUtf8("Wollen Sie die Änderungen wirklich verwerfen?"));
    } else {
      // "Jetzt berechnen?" Ja, the save question Nein, the dialog closed.
      FMessages->AddAnswer(mrYes);
      FMessages->AddAnswer(mrNo);
      bool Shown = false;
      OnModal<TDlgDocumentCreate>([&](TDlgDocumentCreate &D) {
        Shown = true;
        D.reject();
      });
      ClickRibbonCommand(W, QStringLiteral("mbUnterlagenErstellen"));
      QTRY_VERIFY(Shown);
      QCOMPARE(FMessages->Questions.value(0).Content,
               QStringLiteral("Die Kalkulation ist nicht aktuell. Jetzt berechnen?"));
      // The method is stored only when the user says so.
      QVERIFY(FMessages->Questions.value(1).Content.startsWith(QStringLiteral("Wollen Sie die Änderungen speichern?")));
      QCOMPARE(FMessages->Questions.size(), 2);
      QVERIFY(W->Controller().Modifications() & miObjektVertrag);
      // What is thrown away with the quote: closed without saving.
      FMessages->AddAnswer(mrNo);
      ClickRibbon(W, QStringLiteral("mnbSchliessen"));
      QTRY_COMPARE(W->Controller().OpenState(), osDB);
    }
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sql(File, QStringLiteral("SELECT COALESCE(FkBerechnungsmethode, 0) FROM tObjektVertrag "
                                      "WHERE ObjektVertragID = 12;")),
             QStringLiteral("0"));
    const QString Flag = StoredFlag(File, 12);
    const QStringList Stored = StoredFigures(File, 12);
    QVERIFY2(Flag == QLatin1String("1") || Stored == CalculatedFigures(File, 12),
             qPrintable(Stored.join(u',') + QStringLiteral(" / ") + CalculatedFigures(File, 12).join(u',')));
    if (W->Controller().OpenState() == osKalkulation)
      QCOMPARE(W->Session().CalculationDirty(), Flag == QLatin1String("1"));
  }
};

TRALO_TEST(FiguresOutOfDateWindow)
#include "tst_FiguresOutOfDateWindow.moc"
