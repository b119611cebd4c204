// What a user types into the number boxes of the real window, offscreen,
// under a system locale that is the program's (C) or the other one
// (de_DE: "," decimal, "." thousands): the hourly rate of "Neues Objekt",
// the rate on the page "Kalkulation", the area in the room dialog and in
// the room-book tree. Each box reads both decimal marks, "'" and "." before
// three digits as thousands, and refuses what could be read two ways with
// the program's message; sqlite3 reads what was stored.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgRaumDetails.h"
#include "calculation/ui/uOfferteNeu.h"
#include "database/ui/uBCSpinner.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "platform/widgets/wdgGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace OfferteTest;

namespace {

const char *const SRefused = "refused";

QString Invalid() { return QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."); }

// Runs AStep once the modal dialog of type T is shown (polled), and closes
// it when the step returned early.
template <class T>
void WhenModal(std::function<void(T *)> AStep)
{
  auto *Poll = new QTimer(qApp);
  Poll->setInterval(20);
  QObject::connect(Poll, &QTimer::timeout, qApp, [Poll, AStep] {
    auto *D = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!D || !D->isVisible())
      return;
    Poll->stop();
    Poll->deleteLater();
    AStep(D);
    if (D->isVisible())
      D->close();
  });
  Poll->start();
}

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
  QTest::keyClicks(AEditor, AText);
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
    // The stored value with two decimals, or "refused".
    QTest::addColumn<QString>("stored");
    const struct
    {
      const char *Typed;
      const char *Stored;
    } Texts[] = {{"38.50", "38.50"},     {"38,50", "38.50"},    {"38,5", "38.50"},
                 {"1'234.75", "1234.75"}, {"1.234,75", "1234.75"}, {"1.234", "1234.00"},
                 {"1,234", SRefused},    {"1.234.5", SRefused}};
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
      WhenModal<TDlgOfferteNeu>([&](TDlgOfferteNeu *D) {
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
      SQL = QStringLiteral("SELECT printf('%.2f', StundensatzBasis) FROM tObjektVertrag ORDER BY ObjektVertragID "
                           "DESC LIMIT 1;");
      Before = QStringLiteral("40.00"); // contract 13, the newest one before
    } else if (box == QLatin1String("quote")) {
      W->Action(QStringLiteral("mbStammdaten"))->trigger();
      QLineEdit *E = W->PageAllgemein()->eStundensatz;
      Type(E, typed);
      E->clearFocus();
      SQL = QStringLiteral("SELECT printf('%.2f', StundensatzBasis) FROM tObjektVertrag WHERE ObjektVertragID = 12;");
      Before = QStringLiteral("1234.50");
    } else if (box == QLatin1String("room")) {
      W->Action(QStringLiteral("mbRaumbuch"))->trigger();
      TOffertePageRaumbuch *P = W->PageRaumbuch();
      P->tlRaumdaten->setFocus();
      P->tlRaumdaten->setCurrentIndex(P->IndexOfNode(103));
      bool Done = false;
      WhenModal<TDlgRaumDetails>([&](TDlgRaumDetails *D) {
        Type(D->eFlaeche, typed);
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        Done = true;
      });
      W->Action(QStringLiteral("mbEintragDetails"))->trigger();
      QVERIFY(Done);
      SQL = QStringLiteral("SELECT printf('%.2f', Flaeche) FROM tArbeitsposition WHERE ArbeitspositionID = 103;");
      Before = QStringLiteral("40.00");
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
      SQL = QStringLiteral("SELECT printf('%.2f', Flaeche) FROM tArbeitsposition WHERE ArbeitspositionID = 103;");
      Before = QStringLiteral("40.00");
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

};

TRALO_TEST(NumberBoxesWindow)
#include "tst_NumberBoxesWindow.moc"
