// Every text of the updater goes through the translator: tools/update-
// translations (lupdate) finds them for TraloUpdates under the contexts the
// program asks for, and a module made from its output, every text marked,
// shows them translated in the real window against the test service.
#include "TraloTest.h"
#include "TranslationCheck.h"

#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "updater/ui/uHTTPConnectionDownloadDialog.h"
#include "updater/ui/uMain.h"
#include "updater/uHTTPConnection.h"
#include "updater/uTraloInstallation.h"

#include "tests/updater/UpdaterTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>

using namespace UpdaterTest;

class UpdaterTranslations : public QObject
{
  Q_OBJECT

  QSet<QString> FMessages;
  // Holds the module built from lupdate's output, where every text carries the marker.
  QTranslator FTranslator;
  std::unique_ptr<TWebServiceFixture> FWeb;

private Q_SLOTS:
  void initTestCase()
  {
    QString Error;
    // Fills FMessages with "context|source" entries and loads FTranslator from the same
    // extraction.
    QVERIFY2(TranslationCheck::Prepare(QStringLiteral("TraloUpdates"), FMessages, FTranslator, Error), qPrintable(Error));

    SetTraloUpdatesIdentity();
    bfwInternet().SetTransferTimeout(1000);
    FWeb = std::make_unique<TWebServiceFixture>();
    QVERIFY(FWeb->Start());
  }

  // Runs after each test, so the translator installed by translatedWindow does not reach later
  // tests.
  void cleanup() { QCoreApplication::removeTranslator(&FTranslator); }

  void extracted_data()
  {
    QTest::addColumn<QString>("message"); // context|source
    // Each row's text must appear under exactly this context, or the program's lookup would miss
    // it.
    QTest::newRow("status") << "TUpdaterController|Es sind %1 Updates vorhanden.";
    QTest::newRow("summary") << "TUpdaterController|Alle Updates wurden erfolgreich installiert";
    QTest::newRow("running programs") << "TUpdaterController|Folgenden Anwendungen laufen und müssen vor dem "
                                         "Update geschlossen werden: ";
    QTest::newRow("row state") << "TFrmMain|Update";
    QTest::newRow("context menu") << "TFrmMain|Diese Modul erneut installieren";
    QTest::newRow("options label") << "TFrmMain|&Spezialedition-Code:";
    QTest::newRow("not signed") << "TUpdaterController|Das Update %1 ist nicht signiert oder die Signatur ist "
                                   "ungültig.";
    QTest::newRow("no write access") << "TUpdaterController|Keine Schreibrechte im Programmordner %1";
    QTest::newRow("download dialog") << "TDlgHTTPDownload|Modul herunterladen...";
    QTest::newRow("download error") << "THTTPConnection|Beim Herunterladen der Datei ist der Fehler %1 aufgetreten.";
    QTest::newRow("start without rights") << "TraloUpdates|Bitte starten Sie Tralo Updates als Administrator (z.B. "
                                             "rechte Maustaste, als Administrator ausführen).";
  }
  void extracted()
  {
    QFETCH(QString, message);
    // Fails with the missing "context|source" as the message.
    QVERIFY2(FMessages.contains(message), qPrintable(message));
  }

  void translatedWindow()
  {
    QVERIFY(QCoreApplication::installTranslator(&FTranslator));
    // Prefix that every translated text carries in this module.
    const QString M = TranslationCheck::Marker();
    TInstallation Inst(QStringLiteral("translated"));
    {
      TTraloInstallationXML Reg(Inst.Target);
      Reg.RegisterProduct(Id(1));
      Reg.RegisterModule(Id(11), 10);
    }
    // A catalogue without modules: the window only needs the check, not an install.
    FWeb->SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Kalkulation 4", {Id(11)}), {Id(11) + "|20|Programm"})}});
    UseServer(*FWeb);
    TbfwRecordingMessageHandler Messages;
    TFrmMain Frm(Inst.Environment());
    Frm.show();
    // The spaces stay outside the translation, so the marker comes after them.
    QTRY_COMPARE_WITH_TIMEOUT(Frm.laStatus->text(), QStringLiteral("             ") + M +
                                                        QStringLiteral("Es sind 1 Updates vorhanden."),
                              30000);
    QCOMPARE(Frm.btnInstall->text(), M + QStringLiteral("Installieren"));
    QCOMPARE(Frm.acReinstall->text(), M + QStringLiteral("Diese Modul erneut installieren"));
    // The module's row: its state column.
    Frm.tvUpdates->expandAll();
    const QModelIndex Product = Frm.tvUpdates->model()->index(0, 0);
    const QModelIndex Module = Frm.tvUpdates->model()->index(0, 1, Product);
    QCOMPARE(Module.data().toString(), M + QStringLiteral("Update"));
    // The status panel follows the current row, so the module's first column is made current.
    Frm.tvUpdates->setCurrentIndex(Module.siblingAtColumn(0));
    QCOMPARE(Frm.StatusPanel[0]->text(), M + QStringLiteral("Programm von 10 auf 20"));
    // Built on its own, without a download, only to check that its title is translated.
    TDlgHTTPDownload Download;
    QCOMPARE(Download.windowTitle(), M + QStringLiteral("Modul herunterladen..."));
  }
};

TRALO_TEST(UpdaterTranslations)
#include "tst_UpdaterTranslations.moc"
