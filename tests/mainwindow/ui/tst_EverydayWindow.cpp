// What a user meets every day in the real window, offscreen: Ctrl+S saves
// and F9 calculates; deleting the open quote is refused before any
// question; the pick lists head their columns "Name" and "PLZ/Ort"; lists,
// the service list and the options tree show their texts whole; Qt's own
// dialogs speak German on a system in the C locale. sqlite3 reads what was
// stored.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uOfferteNeu.h"
#include "database/ui/uBCSpinner.h"
#include "database/ui/uDBBrowser.h"
#include "framework/ubfwlocApp.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOptionsFrames.h"
#include "mainwindow/ui/uOffertePageLeistungsverzeichnis.h"
#include "mainwindow/ui/uOffertePageListen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFileDialog>
#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

using namespace OfferteTest;

namespace {

QString Folder() { return QStringLiteral("everyday-window"); }

QPointer<TChldOfferteUH> OpenQuote(const QString &AFile, int AKey = 12)
{
  QPointer<TChldOfferteUH> W = StartWindow(AFile);
  if (!QTest::qWaitFor([&W] { return !W || W->Controller().OpenState() == osDB; }) || !W ||
      W->Session().OpenQuote(AKey) != 0)
    return {};
  return W;
}

void Close(QPointer<TChldOfferteUH> &W)
{
  if (!W)
    return;
  W->Controller().SetModifications(0);
  W->close();
  QTRY_VERIFY(W.isNull());
}

// Runs AStep on the first modal dialog of the class T that shows up while
// AAction runs, then closes it.
template <class T> bool OnModal(const std::function<void()> &AAction, const std::function<void(T *)> &AStep)
{
  bool Seen = false;
  QTimer Poll;
  Poll.setInterval(20);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    auto *D = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!D || !D->isVisible() || Seen)
      return;
    if (auto *N = qobject_cast<TDlgOfferteNeu *>(D); N && !N->Logik().ListLoaded())
      return;
    Seen = true;
    AStep(D);
    if (D->isVisible())
      D->reject();
  });
  Poll.start();
  AAction();
  return Seen;
}

// The captions of the visible columns of a pick list.
QStringList Headers(QTableView *AGrid)
{
  QStringList R;
  for (int C = 0; C < AGrid->model()->columnCount(); ++C)
    if (!AGrid->isColumnHidden(C))
      R << AGrid->model()->headerData(C, Qt::Horizontal).toString();
  return R;
}

// Each visible column is as wide as its caption and its widest text; unless
// ALastMayBeWider, the last one is not wider than that. Empty when so, else
// what is not.
QString ColumnsFit(QTableView *AGrid, bool ALastMayBeWider = false)
{
  QStringList Faults;
  QHeaderView *H = AGrid->horizontalHeader();
  int Last = -1;
  for (int C = 0; C < H->count(); ++C)
    if (!AGrid->isColumnHidden(C))
      Last = C;
  for (int C = 0; C <= Last; ++C) {
    if (AGrid->isColumnHidden(C))
      continue;
    const QString Caption = AGrid->model()->headerData(C, Qt::Horizontal).toString();
    const int Need = qMax(H->sectionSizeHint(C), static_cast<QAbstractItemView *>(AGrid)->sizeHintForColumn(C));
    if (H->sectionSize(C) < Need)
      Faults << QStringLiteral("\"%1\" %2 < %3").arg(Caption).arg(H->sectionSize(C)).arg(Need);
    if (C == Last && !ALastMayBeWider && H->sectionSize(C) > Need + 8)
      Faults << QStringLiteral("last \"%1\" %2 > %3").arg(Caption).arg(H->sectionSize(C)).arg(Need);
  }
  return Faults.join(QStringLiteral("; "));
}

} // namespace

class EverydayWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // The sandbox's data folders see the system's MIME database, as a
    // desktop session does; Qt's dialogs name file types from it.
    const QString Mime = TraloTest::SandboxFolder(QStringLiteral("usr/share")) + QStringLiteral("/mime");
    QVERIFY(QFileInfo::exists(Mime) || QFile::link(QStringLiteral("/usr/share/mime"), Mime));
    // A system in the C locale; the program loads its language as at start.
    QLocale::setDefault(QLocale::c());
    PrepareWindowTests();
    LoadStartLanguage();
    RegisterBrowserDialog<TBrowse>();
    TOfferteEintrag::RegisterPlaceholders();
    RegisterOptionsFrames();
  }

  void cleanup() { SetArguments({}); }

  // Ctrl+S saves what was typed, also while the box still has the focus;
  // F9 calculates; the tooltips name both keys.
  void SaveAndCalculateKeys()
  {
    const QString File = QuoteTest::AddFixtures(
        QuoteTest::NewQuoteDatabase(Folder(), QStringLiteral("tasten.qldb")),
        {QStringLiteral("cleaning-groups.sql"), QStringLiteral("calculation-commands.sql")});
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = OpenQuote(File);
    QVERIFY(W);
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W));
    QCOMPARE(W->Controller().ActivePage(), int(pgiAllgemein));

    QLineEdit *E = W->PageAllgemein()->eBezeichnung;
    E->setFocus();
    E->selectAll();
    QTest::keyClicks(E, QStringLiteral("Hauswartung Nord 2"));
    QTest::keyClick(E, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT ObjektvertragBeschreibung FROM tObjektVertrag WHERE "
                                               "ObjektVertragID = 12;")),
             QStringLiteral("Hauswartung Nord 2"));
    QCOMPARE(W->Controller().Modifications(), 0);

    QTest::keyClick(W->PageAllgemein()->eBezeichnung, Qt::Key_F9);
    QTRY_VERIFY(W->Berechnung().BerechnungTotal() && W->Berechnung().BerechnungTotal()->RecordCount() == 3);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE "
                                               "apbFkArbeitsposition = 101;")),
             QStringLiteral("3"));
    QCOMPARE(W->Action(QStringLiteral("mbSpeichern"))->toolTip(), QStringLiteral("Speichern (Strg+S)"));
    QCOMPARE(W->Action(QStringLiteral("mbBerechnen"))->toolTip(), QStringLiteral("Berechnen (F9)"));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    Close(W);
  }

  // "Löschen" on the open quote's row says at once that it cannot be
  // deleted; it asks nothing and the quote stays.
  void DeleteOpenQuoteRefusedAtOnce()
  {
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("loeschen.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    Messages.DefaultAnswer.Result = mrYes;
    QPointer<TChldOfferteUH> W = OpenQuote(File);
    QVERIFY(W);
    W->Action(QStringLiteral("mbKalkulationen"))->trigger();
    QCOMPARE(W->Controller().ActivePage(), int(pgiKalkulationen));
    // "Alle", so the open quote is listed whatever its status.
    W->mbFilter->setCurrentIndex(3);
    Q_EMIT W->mbFilter->activated(3);
    QTableView *Grid = W->PageKalkulationen()->Grid;
    for (int R = 0; R < Grid->model()->rowCount() && W->Eintrag().FocusedQuote() != 12; ++R)
      Grid->setCurrentIndex(Grid->model()->index(R, 1));
    QCOMPARE(W->Eintrag().FocusedQuote(), 12);
    W->Action(QStringLiteral("mbEintragLoeschen"))->trigger();
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content,
             QStringLiteral("Die offene Kalkulation kann nicht gelöscht werden. Bitte schliessen Sie sie zuerst."));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             QStringLiteral("1"));
    Close(W);
  }

  // The pick lists of the customer head their columns as the lists do: the
  // quote page's "Person suchen" reads "Name", the wizard's "Kunde wählen"
  // "PLZ/Ort"; no field name shows, and no caption or name is cut.
  void PickListHeaders()
  {
    // A customer with a long name and address, as practices and
    // administrations have.
    const QString File = QuoteTest::AddFixtures(
        QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("kopf.qldb")), {},
        "UPDATE tPerson SET Name = 'Gemeinschaftspraxis Hinterberger-Schaltegger', Adresse = "
        "'Obere Bahnhofstrasse 117a', PLZOrt = '9500 Wil SG' WHERE PersonID = 201;");
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = OpenQuote(File);
    QVERIFY(W);
    auto *Kunde = qobject_cast<TBCDBSpinner *>(W->PageAllgemein()->eKunde);
    QVERIFY(Kunde);
    QString Title;
    QStringList Shown;
    QString Cut;
    QVERIFY(OnModal<TBrowse>([Kunde] { Kunde->Browse(); },
                             [&](TBrowse *B) {
                               Title = B->windowTitle();
                               Shown = Headers(B->gridData);
                               Cut = ColumnsFit(B->gridData, true);
                             }));
    QVERIFY2(Cut.isEmpty(), qPrintable(Cut));
    QCOMPARE(Title, QStringLiteral("Person suchen"));
    QCOMPARE(Shown, QStringList{QStringLiteral("Name")});

    Shown.clear();
    QVERIFY(OnModal<TDlgOfferteNeu>([W] { W->Action(QStringLiteral("mbKalkulationNeu"))->trigger(); },
                                    [&](TDlgOfferteNeu *N) {
                                      N->chkKeineVorlage->setChecked(true);
                                      N->btnNext->click();
                                      QVERIFY(OnModal<TBrowse>([N] { N->spKunde->Browse(); },
                                                               [&](TBrowse *B) {
                                                                 Title = B->windowTitle();
                                                                 Shown = Headers(B->gridData);
                                                                 Cut = ColumnsFit(B->gridData, true);
                                                               }));
                                    }));
    QVERIFY2(Cut.isEmpty(), qPrintable(Cut));
    QCOMPARE(Title, QStringLiteral("Kunde wählen"));
    QVERIFY2(Shown.contains(QStringLiteral("PLZ/Ort")), qPrintable(Shown.join(QLatin1Char('|'))));
    QVERIFY2(!Shown.contains(QStringLiteral("PLZOrt")), qPrintable(Shown.join(QLatin1Char('|'))));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    Close(W);
  }

  // The lists "Objekte" and "Kunden": each column as wide as its texts, the
  // last one not stretched over the rest of the grid.
  void ListColumnsFitTheirTexts_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("grid");
    QTest::newRow("Objekte") << "mbKalkulationen" << "gridKalkulationenView";
    QTest::newRow("Kunden") << "mbKunden" << "gridKundenView";
  }
  void ListColumnsFitTheirTexts()
  {
    QFETCH(QString, command);
    QFETCH(QString, grid);
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("spalten.qldb"));
    QVERIFY(!File.isEmpty());
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    W->resize(1280, 800);
    W->Action(command)->trigger();
    auto *G = W->findChild<QTableView *>(grid);
    QVERIFY(G);
    QTRY_VERIFY(G->model()->rowCount() > 1);
    QTRY_VERIFY(G->isVisible());
    const QString Faults = ColumnsFit(G);
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults));
    Close(W);
  }

  // A cleaning group with a long name heads its column of the service list
  // whole.
  void ServiceListCaptionNotCutOff()
  {
    const QString File = QuoteTest::AddFixtures(
        QuoteTest::NewQuoteDatabase(Folder(), QStringLiteral("texte.qldb")), {QStringLiteral("cleaning-groups.sql")},
        "UPDATE tObjektVertragReinigungsgruppe SET orgBezeichnung = 'Büroräume und Sitzungszimmer' WHERE orgID = 171;");
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = OpenQuote(File, 14);
    QVERIFY(W);
    W->resize(1280, 800);
    W->Action(QStringLiteral("mbLeistungsverzeichnis"))->trigger();
    QTableView *LV = W->PageLeistungsverzeichnis()->gvLV;
    QTRY_VERIFY(LV->isVisible());
    QHeaderView *H = LV->horizontalHeader();
    int Column = -1;
    for (int C = 0; C < H->count(); ++C)
      if (LV->model()->headerData(C, Qt::Horizontal).toString() == QStringLiteral("1 Büroräume und Sitzungszimmer"))
        Column = C;
    QVERIFY(Column >= 0);
    QVERIFY2(H->sectionSize(Column) >= H->sectionSizeHint(Column),
             qPrintable(QStringLiteral("%1 < %2").arg(H->sectionSize(Column)).arg(H->sectionSizeHint(Column))));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    Close(W);
  }

  // The quote's settings show "Richtleistungen & Kontrollreinigung" whole
  // in their tree of pages.
  void OptionsTreeNotCutOff()
  {
    const QString File = QuoteTest::NewQuoteDatabase(Folder(), QStringLiteral("optionen.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = OpenQuote(File);
    QVERIFY(W);

    QString Cut;
    QVERIFY(OnModal<QDialog>([W] { W->Action(QStringLiteral("mbParameter"))->trigger(); },
                             [&Cut](QDialog *D) {
                               auto *T = D->findChild<QTreeWidget *>(QStringLiteral("tlCat"));
                               if (!T) {
                                 Cut = QStringLiteral("no tree");
                                 return;
                               }
                               bool Found = false;
                               for (QTreeWidgetItemIterator It(T); *It; ++It) {
                                 const QString Text = (*It)->text(0);
                                 Found = Found || Text == QStringLiteral("Richtleistungen & Kontrollreinigung");
                                 const QRect R = T->visualItemRect(*It);
                                 const int Right = R.left() + T->fontMetrics().horizontalAdvance(Text);
                                 if (Right > T->viewport()->width())
                                   Cut += QStringLiteral("%1: %2 > %3; ").arg(Text).arg(Right).arg(T->viewport()->width());
                               }
                               if (!Found)
                                 Cut = QStringLiteral("no guidelines page");
                             }));
    QVERIFY2(Cut.isEmpty(), qPrintable(Cut));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
    Close(W);
  }

  // Qt's file dialog on a C-locale system: its buttons from Qt's German
  // translations, the types of the files in German: the database a
  // "SQLite3-Datenbank", a file of unknown content "unbekannt".
  void QtDialogsInGerman()
  {
    const QString File = QuoteTest::NewQuoteDatabase(Folder(), QStringLiteral("dialog.qldb"));
    QVERIFY(!File.isEmpty());
    // The dialog opens in the folder of the open database.
    const QString Unknown = QFileInfo(File).absolutePath() + QStringLiteral("/rohdaten.qldb");
    QVERIFY(TraloTest::WriteFile(Unknown, QByteArray("\x01\x02\x00\x7f\xfe", 5)));
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QStringList Types;
    QStringList Buttons;
    QVERIFY(OnModal<QFileDialog>([W] { W->Action(QStringLiteral("mbDatenbankNeu"))->trigger(); },
                                 [&](QFileDialog *D) {
                                   auto *M = D->findChild<QFileSystemModel *>();
                                   // The file types of its column "Typ", as its own
                                   // provider names them.
                                   QVERIFY(M && M->iconProvider());
                                   for (const QString &F : {File, Unknown})
                                     Types << M->iconProvider()->type(QFileInfo(F));
                                   for (QPushButton *B : D->findChildren<QPushButton *>())
                                     if (B->isVisible())
                                       Buttons << B->text();
                                 }));
    QCOMPARE(Types, (QStringList{QStringLiteral("SQLite3-Datenbank"), QStringLiteral("unbekannt")}));
    QVERIFY2(Buttons.contains(QStringLiteral("Abbrechen")), qPrintable(Buttons.join(QLatin1Char('|'))));
    Close(W);
  }
};

TRALO_TEST(EverydayWindow)
#include "tst_EverydayWindow.moc"
