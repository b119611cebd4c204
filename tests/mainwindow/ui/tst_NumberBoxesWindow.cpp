// What a user types into the number boxes of the real window, offscreen,
// under a system locale that is the program's (C) or the other one
// (de_DE: "," decimal, "." thousands): the hourly rate of "Neues Objekt",
// the rate on the page "Kalkulation", the area in the room dialog and in
// the room-book tree. In each box "." is the decimal mark, "'", "’" and
// blanks group thousands, "," alone is the decimal mark, and with both the
// last one is; anything else is refused with the program's message. And
// what the user does not type stays: a stored value opened in each kind of
// number editor and left as it was shown is stored unchanged. sqlite3 reads
// what was stored.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgRaumDetails.h"
#include "calculation/ui/uDlgReinigungsgruppe.h"
#include "calculation/ui/uDlgRichtleistungskorrektur.h"
#include "calculation/ui/uOfferteNeu.h"
#include "database/ui/uBCSpinner.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/ui/uOffertePageReinigungsgruppen.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/widgets/wdgGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using namespace OfferteTest;

namespace {

const char *const SRefused = "refused";

QString Invalid() { return QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."); }

void Type(QWidget *AEditor, const QString &AText)
{
  // As the user clicks into the box: its window is active, the box focused.
  QVERIFY(QTest::qWaitForWindowActive(AEditor->window()));
  AEditor->setFocus();
  QTRY_VERIFY(AEditor->hasFocus());
  if (auto *L = qobject_cast<QLineEdit *>(AEditor))
    L->selectAll();
  else if (auto *S = qobject_cast<QAbstractSpinBox *>(AEditor))
    S->selectAll();
  KeyClicks(AEditor, AText);
}

void ClickTab(QTabWidget *APages, QWidget *APage)
{
  QTabBar *Bar = APages->tabBar();
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(APages->indexOf(APage)).center());
  QTRY_COMPARE(APages->currentWidget(), APage);
}

// Clicks into a line edit, types AText over its text and leaves it with Tab.
void Retype(QLineEdit *AEdit, const QString &AText)
{
  QTest::mouseClick(AEdit, Qt::LeftButton);
  QTRY_VERIFY(AEdit->hasFocus());
  QTest::keyClick(AEdit, Qt::Key_A, Qt::ControlModifier);
  KeyClicks(AEdit, AText);
  QTest::keyClick(AEdit, Qt::Key_Tab);
}

// A number of the file as sqlite3 prints it with all its digits.
QString Stored(const QString &AFile, const QString &AColumn, const QString &ATable, const QString &AWhere)
{
  return Sqlite3Value(AFile, QStringLiteral("SELECT printf('%.17g', %1) FROM %2 WHERE %3;").arg(AColumn, ATable, AWhere))
      .trimmed();
}

} // namespace

class NumberBoxesWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> FWindow;

  QPointer<TChldOfferteUH> QuoteWindow(const QString &AFile, bool AOpenQuote)
  {
    QPointer<TChldOfferteUH> W = StartWindow(AFile);
    if (!QTest::qWaitFor([&W] { return !W || W->Controller().OpenState() == osDB; }) || !W)
      return {};
    if (AOpenQuote && W->Session().OpenQuote(12) != 0)
      return {};
    return W;
  }

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }

  void cleanup()
  {
    if (FWindow) {
      TbfwRecordingMessageHandler Quiet;
      Quiet.DefaultAnswer.Result = mrNo;
      FWindow->close();
      QTRY_VERIFY(FWindow.isNull());
    }
    SetArguments({});
    QLocale::setDefault(QLocale::c());
  }

  void TypedNumbers_data()
  {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The stored value with three decimals, or "refused".
    const struct
    {
      const char *Typed;
      const char *Stored;
    } Texts[] = {{"38.50", "38.500"},     {"38,50", "38.500"},      {"12.345", "12.345"},
                 {"1.125", "1.125"},      {"0.125", "0.125"},       {"1,125", "1.125"},
                 {"1'234.567", "1234.567"}, {"1’234.50", "1234.500"}, {"1 234,50", "1234.500"},
                 {"1.234,50", "1234.500"}, {"1,234.50", "1234.500"}, {"1.2.3", SRefused},
                 {"38,5 CHF", SRefused},  {"1,234,567", SRefused},  {"38,5", "38.500"},
                 {"1'234.75", "1234.750"}, {"1.234,75", "1234.750"}, {"1.234", "1.234"},
                 {"1,234", "1.234"},      {"1.234.5", SRefused}};
    for (const char *Locale : {"C", "de_DE"})
      for (const char *Box : {"wizard", "quote", "room", "tree"})
        for (const auto &T : Texts)
          QTest::addRow("%s %s %s", Locale, Box, T.Typed)
              << QString::fromLatin1(Locale) << QString::fromLatin1(Box) << QString::fromUtf8(T.Typed)
              << QString::fromLatin1(T.Stored);
  }
  void TypedNumbers()
  {
    QFETCH(QString, locale);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Widgets made from now on take the system's locale.
    QLocale::setDefault(QLocale(locale));
    const bool Refused = stored == QLatin1String(SRefused);
    TbfwRecordingMessageHandler Messages;
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("number-boxes"), QStringLiteral("zahlen.qldb"));
    QVERIFY(!File.isEmpty());
    FWindow = QuoteWindow(File, box != QLatin1String("wizard"));
    QVERIFY(FWindow);
    TChldOfferteUH *W = FWindow;
    QString SQL;
    QString Before;

    if (box == QLatin1String("wizard")) {
      // "Neues Objekt" without a template; the rate is typed, then "Weiter".
      bool Done = false;
      QString Shown;
      OnModal<TDlgOfferteNeu>([&](TDlgOfferteNeu *D) {
        QTRY_VERIFY(D->Logik().ListLoaded());
        D->chkKeineVorlage->setChecked(true);
        D->btnNext->click();
        D->eAdresse->setText(QStringLiteral("Neue Strasse 1"));
        D->spKunde->SetID(QStringLiteral("2"));
        D->btnNext->click();
        QCOMPARE(D->ActivePage(), D->stepStundensatz);
        D->eStundensatz->setValue(45);
        Type(D->eStundensatz, typed);
        QTest::mouseClick(D->btnNext, Qt::LeftButton);
        Shown = D->eStundensatz->text();
        if (Refused) {
          D->reject();
          Done = true;
          return;
        }
        QCOMPARE(D->ActivePage(), D->stepFinish);
        D->btnFinish->click();
        Done = true;
      });
      W->Action(QStringLiteral("mbKalkulationNeu"))->trigger();
      QVERIFY(Done);
      if (Refused) {
        // The box shows the value it had.
        QCOMPARE(Shown, QStringLiteral("45.00"));
        QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag;")), QStringLiteral("2"));
      } else
        QVERIFY(W->Controller().ObjektVertragID() > 13);
      SQL = QStringLiteral("SELECT printf('%.3f', StundensatzBasis) FROM tObjektVertrag ORDER BY ObjektVertragID "
                           "DESC LIMIT 1;");
      Before = QStringLiteral("40.000"); // contract 13, the newest one before
    } else if (box == QLatin1String("quote")) {
      W->Action(QStringLiteral("mbStammdaten"))->trigger();
      QLineEdit *E = W->PageAllgemein()->eStundensatz;
      Type(E, typed);
      E->clearFocus();
      SQL = QStringLiteral("SELECT printf('%.3f', StundensatzBasis) FROM tObjektVertrag WHERE ObjektVertragID = 12;");
      Before = QStringLiteral("1234.500");
    } else if (box == QLatin1String("room")) {
      W->Action(QStringLiteral("mbRaumbuch"))->trigger();
      TOffertePageRaumbuch *P = W->PageRaumbuch();
      P->tlRaumdaten->setFocus();
      P->tlRaumdaten->setCurrentIndex(P->IndexOfNode(103));
      bool Done = false;
      OnModal<TDlgRaumDetails>([&](TDlgRaumDetails *D) {
        Type(D->eFlaeche, typed);
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        Done = true;
      });
      W->Action(QStringLiteral("mbEintragDetails"))->trigger();
      QVERIFY(Done);
      SQL = QStringLiteral("SELECT printf('%.3f', Flaeche) FROM tArbeitsposition WHERE ArbeitspositionID = 103;");
      Before = QStringLiteral("40.000");
    } else {
      W->Action(QStringLiteral("mbRaumbuch"))->trigger();
      TOffertePageRaumbuch *P = W->PageRaumbuch();
      QTreeView *V = P->tlRaumdaten;
      V->setFocus();
      V->setCurrentIndex(P->IndexOfNode(103).siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche"))));
      V->edit(V->currentIndex());
      auto *Editor = qobject_cast<QLineEdit *>(GridDelegate(V)->ActiveEditor());
      QVERIFY(Editor);
      Type(Editor, typed);
      QTest::keyClick(Editor, Qt::Key_Return);
      // The cell takes the text once the editor closes.
      QTRY_VERIFY(!GridDelegate(V)->ActiveEditor());
      SQL = QStringLiteral("SELECT printf('%.3f', Flaeche) FROM tArbeitsposition WHERE ArbeitspositionID = 103;");
      Before = QStringLiteral("40.000");
    }

    if (box != QLatin1String("wizard"))
      W->Action(QStringLiteral("mbSpeichern"))->trigger();
    if (Refused) {
      QVERIFY(!Messages.Questions.isEmpty());
      QCOMPARE(Messages.Questions.first().Content, Invalid());
      QCOMPARE(Sqlite3Value(File, SQL), Before);
    } else {
      QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
      QCOMPARE(Sqlite3Value(File, SQL), stored);
    }
  }

  // A stored value shown in a number editor and left as it was shown:
  // the cell editors of the room-book tree and of the room dialog's
  // additions grid (opened with the keyboard or a double click, left with
  // Return or Tab), a property field and the bound area field of
  // "Raumdetails", and the area of a guideline correction rule in its spin
  // box (each dialog closed with OK clicked). The quote is saved (a name is
  // changed beside, so the save writes) and sqlite3 reads the value as it
  // was, digit for digit.
  void UnchangedEditorsKeepTheValue_data()
  {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<double>("value");
    for (const char *Editor : {"tree", "grid", "property", "bound", "spin box"})
      for (double V : {0.001, 1.125, 12.345, 23.456, 1234.5678, 99999999.99})
        QTest::addRow("%s %s", Editor, qPrintable(FloatToEditText(V))) << QString::fromLatin1(Editor) << V;
  }
  void UnchangedEditorsKeepTheValue()
  {
    QFETCH(QString, editor);
    QFETCH(double, value);
    TbfwRecordingMessageHandler Messages;
    const QString Literal = FloatToEditText(value);
    QString Table = QStringLiteral("tArbeitsposition"), Column = QStringLiteral("Flaeche"),
            Where = QStringLiteral("ArbeitspositionID = 103");
    // Where the name typed beside lands.
    QString Name = QStringLiteral("Bezeichnung FROM tArbeitsposition WHERE ArbeitspositionID = 103");
    if (editor == QLatin1String("grid") || editor == QLatin1String("property")) {
      Table = QStringLiteral("tObjektVertragRaumZusatz");
      Column = QStringLiteral("orzMenge");
      Where = editor == QLatin1String("grid") ? QStringLiteral("orzID = 71") : QStringLiteral("orzID = 74");
    } else if (editor == QLatin1String("spin box")) {
      Table = QStringLiteral("tObjektVertragReinigungsgruppe");
      Column = QStringLiteral("orgRLKU1Flaeche");
      Where = QStringLiteral("orgID = 41");
      Name = QStringLiteral("orgBezeichnung FROM tObjektVertragReinigungsgruppe WHERE orgID = 41");
    }
    const QString File = QuoteTest::AddFixtures(
        QuoteTest::NewQuoteDatabase(QStringLiteral("number-boxes"), QStringLiteral("unveraendert.qldb")),
        {QStringLiteral("room-details.sql")},
        QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4; UPDATE tObjektVertragReinigungsgruppe SET orgRLK = 1 "
                       "WHERE orgID = 41;")
            .arg(Table, Column, Literal, Where)
            .toUtf8());
    QVERIFY(!File.isEmpty());
    const QString Before = Stored(File, Column, Table, Where);
    QCOMPARE(Before.toDouble(), value);
    FWindow = QuoteWindow(File, true);
    QVERIFY(FWindow);
    TChldOfferteUH *W = FWindow;

    bool Done = false;
    if (editor == QLatin1String("spin box")) {
      W->Action(QStringLiteral("mbReinigungsgruppen"))->trigger();
      QTableView *G = W->PageReinigungsgruppen()->gvReinigungsgruppen;
      QTRY_VERIFY(G->isVisible());
      // The group "Büro", clicked.
      QModelIndex Row;
      for (int R = 0; R < G->model()->rowCount() && !Row.isValid(); ++R)
        for (int C = 0; C < G->model()->columnCount() && !Row.isValid(); ++C)
          if (G->model()->index(R, C).data().toString() == QStringLiteral("Büro") && !G->isColumnHidden(C))
            Row = G->model()->index(R, C);
      QVERIFY(Row.isValid());
      QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(Row).center());
      OnModal<TDlgReinigungsgruppe>([&](TDlgReinigungsgruppe *D) {
        QTreeWidget *L = D->lvRichtleistungskorrektur;
        QTRY_VERIFY(L->isVisible());
        // The rule's row (the first row is the plain guideline).
        QTreeWidgetItem *Rule = nullptr;
        for (int I = 0; I < L->topLevelItemCount() && !Rule; ++I)
          if (L->topLevelItem(I)->data(0, Qt::UserRole).toInt() >= 0)
            Rule = L->topLevelItem(I);
        QVERIFY(Rule);
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(Rule).center());
        bool RuleDone = false;
        OnModal<TDlgRichtleistungskorrektur>([&](TDlgRichtleistungskorrektur *K) {
          // Into the area and out again, then OK.
          QTest::mouseClick(K->eFlaeche, Qt::LeftButton);
          QTRY_VERIFY(K->eFlaeche->hasFocus());
          QTest::keyClick(K->eFlaeche, Qt::Key_Tab);
          QTest::mouseClick(K->btnOK, Qt::LeftButton);
          RuleDone = true;
        });
        QTest::mouseClick(D->btnRKEdit, Qt::LeftButton);
        QVERIFY(RuleDone);
        // Back in the group's dialog (the offscreen platform activates no
        // window when one closes).
        D->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(D));
        Retype(D->eBezeichnung, QStringLiteral("Büro neu"));
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        Done = true;
      });
      ClickRibbon(W, QStringLiteral("mbEintragDetails"));
    } else {
      ClickRibbon(W, QStringLiteral("mbRaumbuch"));
      TOffertePageRaumbuch *P = W->PageRaumbuch();
      QTreeView *V = P->tlRaumdaten;
      QTRY_VERIFY(V->isVisible());
      QVERIFY(QTest::qWaitForWindowActive(W));
      const QModelIndex Node = P->IndexOfNode(103);
      V->scrollTo(Node);
      if (editor == QLatin1String("tree")) {
        // F2 opens the cell's editor, Return leaves it.
        QTest::mouseClick(V->viewport(), Qt::LeftButton, {},
                          V->visualRect(Node.siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche")))).center());
        QTRY_VERIFY(V->hasFocus());
        V->setCurrentIndex(Node.siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche"))));
        QTest::keyClick(V, Qt::Key_F2);
        auto *Editor = qobject_cast<QLineEdit *>(GridDelegate(V)->ActiveEditor());
        QVERIFY(Editor);
        QCOMPARE(Editor->text(), Literal);
        QTest::keyClick(Editor, Qt::Key_Return);
        QTRY_VERIFY(!GridDelegate(V)->ActiveEditor());
        // The name, typed, so that the save writes the node.
        V->setCurrentIndex(P->IndexOfNode(103).siblingAtColumn(P->ColumnOf(QStringLiteral("Bezeichnung"))));
        QTest::keyClick(V, Qt::Key_F2);
        auto *NameEditor = qobject_cast<QLineEdit *>(GridDelegate(V)->ActiveEditor());
        QVERIFY(NameEditor);
        QTest::keyClick(NameEditor, Qt::Key_A, Qt::ControlModifier);
        KeyClicks(NameEditor, QStringLiteral("Büro neu"));
        QTest::keyClick(NameEditor, Qt::Key_Return);
        QTRY_VERIFY(!GridDelegate(V)->ActiveEditor());
        Done = true;
      } else {
        OnModal<TDlgRaumDetails>([&](TDlgRaumDetails *D) {
          if (editor == QLatin1String("grid")) {
            ClickTab(D->pages, D->tabRaumzusaetze);
            QTreeView *Z = D->gridZusatz;
            const QModelIndex Menge = FirstAdditionCell(Z->model(), QStringLiteral("Menge"));
            QVERIFY(Menge.isValid());
            // A double click opens the cell's editor, Tab leaves it.
            QTest::mouseClick(Z->viewport(), Qt::LeftButton, {}, Z->visualRect(Menge).center());
            QTest::mouseDClick(Z->viewport(), Qt::LeftButton, {}, Z->visualRect(Menge).center());
            auto *Editor = qobject_cast<QLineEdit *>(GridDelegate(Z)->ActiveEditor());
            QVERIFY(Editor);
            QCOMPARE(Editor->text(), Literal);
            QTest::keyClick(Editor, Qt::Key_Tab);
            QTRY_VERIFY(GridDelegate(Z)->ActiveEditor() != Editor);
            ClickTab(D->pages, D->pages->widget(0));
          } else if (editor == QLatin1String("property")) {
            QLineEdit *E = D->findChild<QLineEdit *>(QStringLiteral("eEigenschaft62"));
            QVERIFY(E);
            QCOMPARE(E->text(), Literal);
          } else {
            // Into the bound area and out again.
            QTest::mouseClick(D->eFlaeche, Qt::LeftButton);
            QTRY_VERIFY(D->eFlaeche->hasFocus());
            QTest::keyClick(D->eFlaeche, Qt::Key_Tab);
          }
          Retype(D->eBezeichnung, QStringLiteral("Büro neu"));
          QTest::mouseClick(D->btnOK, Qt::LeftButton);
          Done = true;
        });
        // A double click on the node opens "Raumdetails".
        const QRect Cell = V->visualRect(Node);
        QTest::mouseClick(V->viewport(), Qt::LeftButton, {}, Cell.center());
        QTest::mouseDClick(V->viewport(), Qt::LeftButton, {}, Cell.center());
      }
    }
    QVERIFY(Done);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    ClickRibbon(W, QStringLiteral("mbSpeichern"));
    QTRY_COMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT %1;").arg(Name)).trimmed(), QStringLiteral("Büro neu"));
    QCOMPARE(Stored(File, Column, Table, Where), Before);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }
};

TRALO_TEST(NumberBoxesWindow)
#include "tst_NumberBoxesWindow.moc"
