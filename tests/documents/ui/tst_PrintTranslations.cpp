// The texts of the print preview, the report browser and the print options
// go through the translator: tools/update-translations (lupdate) finds them
// under the contexts the program asks for, and a module made from its
// output, every text marked, shows them translated in the real windows.
#include "TraloTest.h"
#include "TranslationCheck.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ui/ubfwPrintOptions.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwPrintSystemBrowser.h"
#include "documents/ui/ubfwReportViewer.h"
#include "documents/ui/uPrintOptionsRaumbuch.h"
#include "framework/ubfwMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTranslator>

class PrintTranslations : public QObject
{
  Q_OBJECT

  QSet<QString> FMessages;
  // Prepare fills this with the module made from the lupdate output; each test that installs it
  // removes it in cleanup.
  QTranslator FTranslator;

private Q_SLOTS:
  void initTestCase()
  {
    QString Error;
    // Fills FMessages with "context|source" keys and loads FTranslator; Error holds the reason if
    // either step fails.
    QVERIFY2(TranslationCheck::Prepare(QStringLiteral("TraloCalculation"), FMessages, FTranslator, Error), qPrintable(Error));
    // Needed so SetReport below can create the control for "option-raumbuch-details".
    RegisterCalculationPrintOptions();
  }

  // Runs after every test, so no later test sees marked texts.
  void cleanup() { QCoreApplication::removeTranslator(&FTranslator); }

  void extracted_data()
  {
    QTest::addColumn<QString>("message"); // context|source
    QTest::newRow("preview command") << "TbfwPrintPreview|Druckvorschau schliessen";
    QTest::newRow("preview zoom") << "TbfwPrintPreview|Seitenbreite";
    // The trailing blank is part of the source text, and the same text is the spin box prefix
    // checked in translatedWindows.
    QTest::newRow("preview page") << "TbfwPrintPreview|Seite ";
    QTest::newRow("preview tab") << "TbfwPrintPreview|Seitenansicht";
    QTest::newRow("preview export filter") << "TbfwPrintPreview|Word-Dokument (*.doc *.rtf)";
    QTest::newRow("preview message") << "TbfwPrintPreview|Der Bericht konnte nicht gedruckt werden.";
    QTest::newRow("browser caption") << "TbfwPrintSystemBrowserDialog|Auswertungen";
    QTest::newRow("browser check box") << "TbfwPrintSystemBrowserDialog|Optionen anzeigen";
    QTest::newRow("options group") << "TbfwPrintOptionsDialog|Filter";
    QTest::newRow("options group 2") << "TbfwPrintOptionsDialog|Optionen";
    QTest::newRow("details option") << "TpoOption_Raumbuch_Details|Raumbuchdetails anzeigen";
    QTest::newRow("modal preview") << "bfwPrintSystemUI|Drucken...";
  }
  void extracted()
  {
    QFETCH(QString, message);
    QVERIFY2(FMessages.contains(message), qPrintable(message));
  }

  void translatedWindows()
  {
    QVERIFY(QCoreApplication::installTranslator(&FTranslator));
    // Every text in the module carries this marker, so a match proves the text went through the
    // translator.
    const QString M = TranslationCheck::Marker();
    TbfwPrintPreview Preview;
    QCOMPARE(Preview.actSchliessen->text(), M + QStringLiteral("Druckvorschau schliessen"));
    QCOMPARE(Preview.actNaechsteSeite->text(), M + QStringLiteral("Nächste Seite"));
    QCOMPARE(Preview.sePage->prefix(), M + QStringLiteral("Seite "));
    // Item 4 of the zoom box is the page-width entry.
    QCOMPARE(Preview.cbZoom->itemText(4), M + QStringLiteral("Seitenbreite"));
    // The translated zoom entries still act.
    Preview.cbZoom->setEditText(QStringLiteral("50%"));
    Q_EMIT Preview.cbZoom->textActivated(QStringLiteral("50%"));
    QCOMPARE(int(Preview.Viewer()->ZoomMode()), int(TbfwReportViewer::zmCustom));
    Q_EMIT Preview.cbZoom->textActivated(Preview.cbZoom->itemText(5));
    QCOMPARE(int(Preview.Viewer()->ZoomMode()), int(TbfwReportViewer::zmWholePage));

    TbfwPrintSystemBrowserDialog Browser;
    QCOMPARE(Browser.windowTitle(), M + QStringLiteral("Auswertungen"));
    QCOMPARE(Browser.chkOptions->text(), M + QStringLiteral("Optionen anzeigen"));

    QString Details;
    // The hook stands in for the modal loop and reads the check box text of the Raumbuch details
    // control.
    TbfwPrintOptionsDialog::SetShowModalHook([&](TbfwPrintOptionsDialog &D) {
      for (TbfwPrintOptionControl *C : D.Controls())
        if (auto *O = qobject_cast<TpoOption_Raumbuch_Details *>(C))
          Details = O->CheckBox()->text();
      return int(mrCancel);
    });
    TbfwPrintSystemReport Report(&bfwPrintSystem());
    TbfwPrintOptionsDialog Options;
    QCOMPARE(Options.lgFilter->title(), M + QStringLiteral("Filter"));
    QCOMPARE(Options.lgOptionen->title(), M + QStringLiteral("Optionen"));
    Options.SetReport(&Report, {QStringLiteral("option-raumbuch-details")});
    Options.Execute();
    // Cleared so later option dialogs run their own modal loop again.
    TbfwPrintOptionsDialog::SetShowModalHook({});
    QCOMPARE(Details, M + QStringLiteral("Raumbuchdetails anzeigen"));
  }
};

TRALO_TEST(PrintTranslations)
#include "tst_PrintTranslations.moc"
