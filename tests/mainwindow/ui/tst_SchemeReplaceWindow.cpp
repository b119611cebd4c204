// A calculated quote (quote-calculated.sql) in the real window, offscreen,
// whose scheme is replaced the user's way: "Daten aus Vorlage übernehmen"
// clicked on the ribbon, then "Daten aus anderem Objekt importieren", each
// dialog filled with mouse and keys. After each, sqlite3 finds no result row
// without its position, the quote shows its figures as out of date, and a
// transfer export clicked on the ribbon writes its file at once.
// "Berechnen" and "Speichern" clicked, the exported quote imported into
// another database calculates as the quote does (roombook-bench --scheme).
#include "tests/database/RoomBookFigures.h"
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "database/ui/uBCSpinner.h"
#include "database/ui/uDatenUebernehmen.h"
#include "database/ui/uImportDataObjekt.h"
#include "database/ui/uTransferDialog.h"
#include "database/uTransfer.h"
#include "mainwindow/ui/uOfferte.h"
#include "platform/data/dataMemTable.h"
#include "platform/widgets/wdgRibbon.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace OfferteTest;

namespace {

const QString kFolder = QStringLiteral("scheme-window");

QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL); }

QString Orphans(const QString &AFile)
{
  return Sql(AFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE "
                                   "apbFkObjektVertragBerechnungsschemaPos NOT IN "
                                   "(SELECT obspID FROM tObjektVertragBerechnungsschemaPos);"));
}

QString Flag(const QString &AFile)
{
  return Sql(AFile, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;"));
}

// The check box of the list entry AText ticked as a user does: the entry
// clicked, then Space.
bool Tick(QListWidget *AList, const QString &AText)
{
  QListWidgetItem *I = AList->findItems(AText, Qt::MatchExactly).value(0);
  if (!I)
    return false;
  QTest::mouseClick(AList->viewport(), Qt::LeftButton, {}, AList->visualItemRect(I).center());
  QTest::keyClick(AList, Qt::Key_Space);
  return I->checkState() == Qt::Checked;
}

} // namespace

class SchemeReplaceWindow : public QObject
{
  Q_OBJECT

  QString FFile, FTransfer;
  QPointer<TChldOfferteUH> W;
  TbfwRecordingMessageHandler *FMessages = nullptr;
  QStringList FSeen; // what the dialog drivers did

  // "Transfer" clicked on the ribbon, the wizard clicked through into a
  // file; true when the file was written.
  bool ExportByRibbon()
  {
    QFile::remove(FTransfer);
    bool Busy = false;
    QTimer Driver;
    connect(&Driver, &QTimer::timeout, this, [&] {
      auto *D = qobject_cast<TDlgTransfer *>(QApplication::activeModalWidget());
      if (Busy || !D || D->ActivePage() != D->stepWelcome)
        return;
      Busy = true;
      for (QTreeWidgetItem *I : D->KindItems())
        if (I->text(0) == QLatin1String("Objekt in Datei schreiben"))
          QTest::mouseClick(D->lvTransferArt->viewport(), Qt::LeftButton, {},
                            D->lvTransferArt->visualItemRect(I).center());
      QTest::mouseClick(D->btnNext, Qt::LeftButton);
      D->eDateiname->setFocus();
      D->eDateiname->selectAll();
      QTest::keyClicks(D->eDateiname, FTransfer);
      while (D->btnNext->isEnabled() && D->btnNext->isVisible())
        QTest::mouseClick(D->btnNext, Qt::LeftButton);
      QTest::mouseClick(D->btnFinish, Qt::LeftButton);
      Busy = false;
    });
    Driver.start(20);
    const bool Clicked = ClickRibbonCommand(W, QStringLiteral("mbTransfer"));
    Driver.stop();
    return Clicked && QFile::exists(FTransfer);
  }

  // The quote after a replace: no result without its position, out of
  // date in the file and on screen, and it exports.
  void CheckReplaced(const QString &ASchemes)
  {
    QCOMPARE(W->Controller().OpenState(), osKalkulation);
    QCOMPARE(W->Controller().ObjektVertragID(), 12);
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT group_concat(obsName) FROM (SELECT obsName FROM "
                                       "tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = 12 ORDER BY 1);")),
             ASchemes);
    QCOMPARE(Orphans(FFile), QStringLiteral("0"));
    QCOMPARE(Flag(FFile), QStringLiteral("1"));
    QVERIFY(W->Session().CalculationDirty());
    QVERIFY(ExportByRibbon());
  }

  // "Berechnen" and "Speichern" clicked on the page "Kalkulation"; the
  // exported quote imported into another database calculates as it does.
  void CalculateAndCompare(const QString &AName)
  {
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbStammdaten")));
    QTRY_COMPARE(W->Controller().ActivePage(), int(pgiAllgemein));
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbBerechnen")));
    // The figures may come out as stored: then there is nothing to save.
    if (W->Action(QStringLiteral("mbSpeichern"))->isEnabled())
      QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbSpeichern")));
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(Flag(FFile), QStringLiteral("0"));
    QVERIFY(!W->Session().CalculationDirty());
    QVERIFY(Sql(FFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE "
                                      "apbFkArbeitsposition = 101;"))
                .toInt() > 0);
    QVERIFY(ExportByRibbon());

    const QString Other =
        NewDatabase(TraloTest::SandboxFolder(kFolder) + QLatin1Char('/') + AName + QStringLiteral("-kopie.qldb"));
    QVERIFY(!Other.isEmpty());
    int Copy = 0;
    {
      TbfwSQLiteDataModule Data;
      Data.SetDatabaseStructure(dsTraloCalculation);
      TbfwDBConnectionString C;
      C.SetProvider(cspACRFile);
      C.SetFilename(Other);
      QVERIFY2(Data.Connect(C.SaveToString(false)), qPrintable(Data.LastErrorMsg()));
      auto Settings = CreateTransferSettings();
      WriteTransferSetting(*Settings, QStringLiteral("Dateiname"), FTransfer);
      TFileTransferImport Import;
      Import.SetDataModule(&Data);
      Import.SetSettings(Settings.get());
      QVERIFY2(Import.Execute() == 0, qPrintable(Import.LastError()));
      Copy = Import.ResultObjektVertragID();
    }
    const QStringList Faults = CalculatedCopyFaults(FFile, 12, Other, Copy);
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join(u'\n')));
    QCOMPARE(Orphans(Other), QStringLiteral("0"));
  }

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }

  void cleanup()
  {
    DiscardAndClose(W);
    delete FMessages;
    FMessages = nullptr;
  }

  void TakeOverThenImport()
  {
    FFile = QuoteTest::NewQuoteDatabase(kFolder, QStringLiteral("ersetzt.qldb"), QStringLiteral("quote-calculated.sql"));
    QVERIFY(!FFile.isEmpty());
    FTransfer = TraloTest::NewSandboxFile(kFolder, QStringLiteral("ersetzt.qtransfer"));
    const TTransferFileHooks Hooks(FTransfer);
    FMessages = new TbfwRecordingMessageHandler;
    W = StartQuoteWindow(FFile);
    QVERIFY(W);
    QCOMPARE(Orphans(FFile), QStringLiteral("0"));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung;")), QStringLiteral("3"));

    bool Busy = false;
    QTimer Driver;
    connect(&Driver, &QTimer::timeout, this, [&] {
      QWidget *Top = QApplication::activeModalWidget();
      if (Busy || !Top)
        return;
      Busy = true;
      if (auto *D = qobject_cast<TDlgDatenUebernehmen *>(Top)) {
        FSeen << D->coVorlage->currentText();
        if (Tick(D->chkDaten, QStringLiteral("Berechnungsschema")))
          FSeen << QStringLiteral("Berechnungsschema");
        FMessages->AddAnswer(mrYes);
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
      } else if (auto *I = qobject_cast<TDlgImportDataObjekt *>(Top)) {
        I->spObjekt->setFocus();
        for (const QChar C : QStringLiteral("240503-12")) {
          QTest::sendKeyEvent(QTest::Click, I->spObjekt, Qt::Key(C.unicode()), QString(C), Qt::NoModifier);
          (void)QTest::qWaitFor([I] { return !I->spObjekt->AutoCompleteTimer()->isActive(); }, 2000);
        }
        FSeen << I->spObjekt->ID();
        if (Tick(I->clbData, QStringLiteral("Berechnungsschema")))
          FSeen << QStringLiteral("Berechnungsschema");
        FMessages->AddAnswer(mrYes);
        QTest::mouseClick(I->btnOK, Qt::LeftButton);
      }
      Busy = false;
    });
    Driver.start(20);

    // The template's scheme, by the ribbon.
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbDatenAusVorlageUebernehmen")));
    QCOMPARE(FSeen, (QStringList{"240502-11, Vorlage Büro, Mustertal", "Berechnungsschema"}));
    CheckReplaced(QStringLiteral("Vorlagenschema"));
    if (QTest::currentTestFailed())
      return;
    CalculateAndCompare(QStringLiteral("vorlage"));
    if (QTest::currentTestFailed())
      return;

    // Quote 20's schemes, by the dialog the scheme-result grid opens.
    FSeen.clear();
    QVERIFY(W->DatenAusAnderemObjektImportieren());
    QCOMPARE(FSeen, (QStringList{"20", "Berechnungsschema"}));
    CheckReplaced(QStringLiteral("Eigenes,Variante"));
    if (QTest::currentTestFailed())
      return;
    CalculateAndCompare(QStringLiteral("import"));
    Driver.stop();
    for (const TbfwQuestion &Q : FMessages->Questions)
      QVERIFY2(Q.DlgType != mtError, qPrintable(Q.Describe()));
  }
};

TRALO_TEST(SchemeReplaceWindow)
#include "tst_SchemeReplaceWindow.moc"
