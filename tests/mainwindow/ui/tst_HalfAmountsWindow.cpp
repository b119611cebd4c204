// Amounts at the half Rappen, in the real window, offscreen: a room's
// amount stored as the file holds it (166.075, whose double lies just below
// the half) shows rounded from its four places, half away from zero, in the
// room-book tree, in the room-book report's PDF (pdftotext) and in its
// workbook (openpyxl reads the cell's value and format, LibreOffice shows
// the cell as a reader sees it).
#include "tests/mainwindow/ReportsTestSupport.h"
#include "tests/mainwindow/ui/DocumentWindowSupport.h"

#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageDokumente.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "platform/rtl/rtlFormat.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

using namespace OfferteTest;
using namespace ReportsTest;

namespace {

QString Folder() { return QStringLiteral("half-amounts"); }

QString Run(const QString &AProgram, const QStringList &AArgs)
{
  QByteArray Out, Err;
  TraloTest::RunProgram(AProgram, AArgs, &Out, &Err);
  return QString::fromUtf8(Out + Err);
}

// Every number cell of the workbook as openpyxl reads it: the shortest
// text of its value, its number format, and that value rounded half up to
// two places.
const char *const SCells = R"(import sys, openpyxl
from decimal import Decimal, ROUND_HALF_UP
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if isinstance(c.value, (int, float)) and not isinstance(c.value, bool):
                shown = Decimal(repr(float(c.value))).quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)
                print('%s|%s|%s' % (repr(float(c.value)), c.number_format, shown))
)";

} // namespace

class HalfAmountsWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;

private Q_SLOTS:
  void initTestCase() { QVERIFY(PrepareDocumentWindowTests()); }

  void cleanup()
  {
    ResetDocumentDialogHooks();
    DiscardAndClose(W);
  }

  void AmountsShowFromTheirFourPlaces_data()
  {
    QTest::addColumn<QString>("stored"); // as the file holds it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("binary"); // what the double alone would show, where it differs
    QTest::newRow("0.005") << "0.005" << "0.01" << "";
    QTest::newRow("166.075") << "166.075" << "166.08" << "166.07";
    QTest::newRow("1234.565") << "1234.565" << "1'234.57" << "";
    QTest::newRow("-0.125") << "-0.125" << "-0.13" << "";
    QTest::newRow("1.005") << "1.005" << "1.01" << "1.00";
  }
  void AmountsShowFromTheirFourPlaces()
  {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, binary);
    TbfwRecordingMessageHandler Messages;
    // The room "Büro" and the book's top node (whose amount is the total).
    const QString File =
        QuoteTest::AddFixtures(NewDocumentsDatabase(Folder(), QStringLiteral("betrag.qldb")), {},
                               QStringLiteral("UPDATE tArbeitsposition SET JahrTotalBetrag = %1 "
                                              "WHERE ArbeitspositionID IN (101, 103);")
                                   .arg(stored)
                                   .toUtf8());
    QVERIFY(!File.isEmpty());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(UseDeliveredReports(Folder()));

    // The room-book tree.
    ClickRibbon(W, QStringLiteral("mbRaumbuch"));
    TOffertePageRaumbuch *P = W->PageRaumbuch();
    QTRY_VERIFY(P->tlRaumdaten->isVisible());
    const int Column = P->ColumnOf(QStringLiteral("JahrTotalBetrag"));
    QVERIFY(Column >= 0);
    for (qint64 Node : {101, 103})
      QCOMPARE(P->IndexOfNode(Node).siblingAtColumn(Column).data(Qt::DisplayRole).toString(), shown);

    // The room-book report, exported from its preview as PDF and workbook.
    const QString Dir = TraloTest::SandboxFolder(Folder() + QLatin1Char('/') + QTest::currentDataTag());
    QString Written;
    TbfwPrintPreview::SetSaveDialogHook([&](const QString &, const QString &, const QString &ASuffix) {
      Written = Dir + QStringLiteral("/Raumbuch.") + ASuffix;
      QFile::remove(Written);
      return Written;
    });
    TbfwPrintPreview::SetOpenDocumentHook([](const QString &) { return true; });
    for (const char *Export : {"actPDF", "actExcel"}) {
      W->Reports().HandleReportClick(QStringLiteral("mnrdAuswertungRaumbuch"));
      TbfwPrintPreview *Host = W->ReportRunner()->GetPrintPreview();
      QTRY_VERIFY(Host->Active());
      ClickRibbon(W, QString::fromLatin1(Export));
      QTRY_VERIFY(!Host->Active());
      QVERIFY2(QFileInfo(Written).size() > 0, qPrintable(Written));
      if (Written.endsWith(QLatin1String(".pdf"))) {
        const QString Text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Written, QStringLiteral("-")});
        // The room, the top node and the total.
        QVERIFY2(Text.count(shown) >= 3, qPrintable(Text));
        if (!binary.isEmpty())
          QVERIFY2(!Text.contains(binary), qPrintable(Text));
        continue;
      }
      // The cells hold the amount as the file does, with a format of two
      // places, and read half up they show what the window shows.
      QByteArray Out, Err;
      QCOMPARE(TraloTest::RunProgram(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"), QString::fromLatin1(SCells), Written}, &Out, &Err),
               0);
      const QString Plain = QString(shown).remove(QLatin1Char('\''));
      const QString Cell = QStringLiteral("%1|").arg(FloatToEditText(stored.toDouble()));
      int Amounts = 0;
      for (const QString &Line : QString::fromUtf8(Out).split(QLatin1Char('\n')))
        if (Line.startsWith(Cell)) {
          ++Amounts;
          QVERIFY2(Line.contains(QStringLiteral("0.00")), qPrintable(Line));
          QVERIFY2(Line.endsWith(QLatin1Char('|') + Plain), qPrintable(Line));
        }
      QVERIFY2(Amounts >= 3, Out.constData());
      // LibreOffice saves the cells as it shows them.
      QString Error;
      const QString Csv = TraloTest::OfficeConvert(
          Written, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"), Dir, Error);
      QVERIFY2(!Csv.isEmpty(), qPrintable(Error));
      QFile F(Csv);
      QVERIFY(F.open(QIODevice::ReadOnly));
      const QString Shown = QString::fromUtf8(F.readAll()).remove(QLatin1Char('"')).remove(QLatin1Char(','));
      QVERIFY2(Shown.count(Plain) >= 3, qPrintable(Shown));
      if (!binary.isEmpty())
        QVERIFY2(!Shown.contains(binary), qPrintable(Shown));
    }
    QVERIFY2(Messages.Questions.size() <= 1, qPrintable(Messages.Questions.value(0).Describe()));
  }

  // A letter's amount fields ("Stundensatz", "Betrag pro Monat") go the
  // same way: a yearly 121.74 is 10.145 a month, shown 10.15, and a rate of
  // 38.525 shows 38.53, in the letter's PDF (both doubles lie just below
  // the half).
  void LetterShowsAmountsFromTheirFourPlaces()
  {
    TbfwRecordingMessageHandler Messages;
    const char *Field = "<field data=\"0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},2=0.00,10=%1\" display=\"{Field}\"/>";
    const QByteArray Letter =
        QStringLiteral("UPDATE tArbeitsposition SET JahrTotalBetrag = 121.74 WHERE ArbeitspositionID = 101;"
                       "UPDATE tObjektVertrag SET StundensatzBasis = 38.525, KalkulationDirty = 0 "
                       "WHERE ObjektVertragID = 12;"
                       "INSERT INTO tObjektVertragPosition (ovpID, ovpFkObjektVertrag, ovpFkTyp, ovpBezeichnung, "
                       "ovpSortierung, ovpBlob) VALUES (89, 12, 1, 'Betrag', 90, CAST('<?xml version=\"1.0\" "
                       "encoding=\"UTF-8\"?><richtext version=\"1\"><body><p><r>Betrag pro Monat: </r>%1</p>"
                       "<p><r>Stundensatz: </r>%2</p></body></richtext>' AS BLOB));")
            .arg(QString::fromLatin1(Field).arg(QStringLiteral("{9F49F687-1B56-4DBE-AFED-48E0807A6CF8}")),
                 QString::fromLatin1(Field).arg(QStringLiteral("{7E19CE72-2C1B-4A29-BF3C-0411F196C554}")))
            .toUtf8();
    const QString File =
        QuoteTest::AddFixtures(NewDocumentsDatabase(Folder(), QStringLiteral("brief.qldb")), {}, Letter);
    QVERIFY(!File.isEmpty());
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(UseDeliveredReports(Folder()));
    ClickRibbon(W, QStringLiteral("mbUnterlagen"));
    QVERIFY(W->Session().qDoc()->Locate(QStringLiteral("ovpID"), 89));
    const QString Pdf = TraloTest::SandboxFolder(Folder()) + QStringLiteral("/Brief.pdf");
    QFile::remove(Pdf);
    TbfwPrintPreview::SetSaveDialogHook([&](const QString &, const QString &, const QString &) { return Pdf; });
    TbfwPrintPreview::SetOpenDocumentHook([](const QString &) { return true; });
    QTRY_VERIFY(W->PageDokumente()->btnDocPreview->isVisible());
    QTest::mouseClick(W->PageDokumente()->btnDocPreview, Qt::LeftButton);
    TbfwPrintPreview *Host = W->ReportRunner()->GetPrintPreview();
    QTRY_VERIFY(Host->Active());
    ClickRibbon(W, QStringLiteral("actPDF"));
    QTRY_VERIFY(!Host->Active());
    const QString Text = Run(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")}).simplified();
    QVERIFY2(Text.contains(QStringLiteral("Betrag pro Monat: 10.15")), qPrintable(Text));
    QVERIFY2(Text.contains(QStringLiteral("Stundensatz: 38.53")), qPrintable(Text));
  }
};

TRALO_TEST(HalfAmountsWindow)
#include "tst_HalfAmountsWindow.moc"
