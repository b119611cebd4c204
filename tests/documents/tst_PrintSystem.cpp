// The print system: reports from a built store, preparation (variables,
// page style, logos, options dialog), the report datasets over a
// calculation database, the typed variable functions and the results of
// Print; the logo judged in the PDF by pdfimages and pdftoppm.
#include "TraloTest.h"

#include "database/ubfwSQLiteDataModule.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwTextStylesConst.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/data/dataSet.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/documents/ReportStoreFixture.h"

#include <QImage>
#include <QRegularExpression>

namespace {

// kReport is the id BuildStore stores the probe under. kMissing is in no store, so loading it
// gives an unloaded report.
const QUuid kReport(QStringLiteral("{5E1A0C3B-1111-4A7E-9C1D-000000000001}"));
const QUuid kMissing(QStringLiteral("{5E1A0C3B-1111-4A7E-9C1D-0000000000FF}"));
// Id of the report page style. CorporateIdentity edits this item, and BuildStore writes the id
// into the definition's stylesheet option.
const QString kPageStyle = QStringLiteral("{B34F617F-F160-45FD-83CB-14EB0A994BA6}");

// A report on "list" with a variable RepTitle, a dataset and a memo that
// reads variables through the functions.
const char *kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Probe" parent="list">
  <variables>
    <category name="Bericht"><variable name="RepTitle" value="''"/><variable name="Betrag" value="1234.5"/></category>
  </variables>
  <datasets>
    <dataset name="dsRows"><sql>SELECT Nr, Bezeichnung FROM tProbe ORDER BY Nr</sql></dataset>
    <dataset name="dsFree" use-parent-filter="0"><sql>SELECT Nr FROM tProbe</sql></dataset>
  </datasets>
  <page name="Page1">
    <band name="bndTitle" type="report-title" height="40">
      <memo name="mTitle" left="0" top="0" width="600" height="20">Titel: [bfwGetVariableAsString('repTitle')]</memo>
      <memo name="mBetrag" left="0" top="20" width="600" height="20">Betrag: [bfwGetVariableAsString('Betrag', '#,0.00')] [bfwGetVariableAsInt('betrag')] [bfwGetVariableAsFloat('fehlt')]</memo>
    </band>
    <band name="bndData" type="master-data" dataset="dsRows" height="18">
      <memo name="mRow" left="0" top="0" width="600" height="18">[dsRows."Nr"] [dsRows."Bezeichnung"]</memo>
    </band>
  </page>
</report>
)";

// Shared sandbox folder for stores, logos and PDFs. initTestCase also makes it the program folder.
QString StoreFolder()
{
  return TraloTest::SandboxFolder(QStringLiteral("printsystem"));
}

// Builds a store with the probe report; AStylesheet is its page style.
QString BuildStore(const QString &AName, const QString &AStylesheet, const QString &AOptions = QString())
{
  // Stores kTemplate under kReport with item tags 2, 5 and -1, which ItemTag1..3 read back.
  // AOptions, such as option classes, follows the stylesheet inside the definition's options
  // element. Returns the store's path.
  return ReportStoreTest::BuildStore(
      StoreFolder(), AName, kReport, QStringLiteral("Probe"), kTemplate,
      QStringLiteral("tag1=\"2\" tag2=\"5\" tag3=\"-1\""),
      QStringLiteral("<definition><root><options><stylesheet>%1</stylesheet>%2</options></root></definition>")
          .arg(AStylesheet, AOptions));
}

// The corporate identity with the report page style changed.
QString CorporateIdentity(const QList<QPair<TbfwStyleItemProperty, QString>> &AValues,
                          const QString &AFont = QString())
{
  // Starts from the print-default repository and changes only the listed page-style properties,
  // plus the Standard font when AFont is given. The result is returned as XML for the
  // corporateidentity/styles option.
  TbfwTextStylesRepository repo;
  repo.LoadFromXML(bfwTextStylesPrintDefault());
  TbfwTextStylesRepositoryItem *page = repo.FindItem(QUuid(kPageStyle));
  for (const auto &v : AValues)
    page->SetStyleProperty(v.first, v.second, false);
  if (!AFont.isEmpty())
    repo.FindItem(bfwDefaultTextStyleDef(drStandard).ID)->SetStyleProperty(sipFontName, AFont, false);
  return repo.SaveToXML();
}

// A solid red picture file.
QString LogoFile(int AWidth, int AHeight)
{
  // The solid red fill lets headerLogoCentred find the logo in a render by colour alone.
  const QString f = TraloTest::NewSandboxFile(QStringLiteral("printsystem"), QStringLiteral("logo.png"));
  QImage img(AWidth, AHeight, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 0));
  img.save(f);
  return f;
}

// Returns stdout and stderr together so a failure message shows in the assertion text. The exit
// code is stored only when ARc is given.
QString Run(const QString &AProgram, const QStringList &AArgs, int *ARc = nullptr)
{
  QByteArray out, err;
  const int rc = TraloTest::RunProgram(AProgram, AArgs, &out, &err);
  if (ARc)
    *ARc = rc;
  return QString::fromUtf8(out + err);
}

} // namespace

class PrintSystem : public QObject
{
  Q_OBJECT

  TbfwPrintSystem FSystem;
  // Copy of the calculation database, extended in initTestCase with the tProbe table the
  // template's datasets read.
  TbfwSQLiteDataModule FData;

  // Sets the store and loads kReport from it. The unique_ptr takes ownership of the report
  // LoadReport returns.
  std::unique_ptr<TbfwPrintSystemReport> Load(const QString &AStore)
  {
    FSystem.SetReportDatabaseFilename(AStore);
    return std::unique_ptr<TbfwPrintSystemReport>(FSystem.LoadReport(kReport));
  }

private Q_SLOTS:
  void initTestCase()
  {
    // Report classes are registered before any template is loaded.
    RegisterTraloReportClasses();
    QVERIFY(!DatabaseTest::OpenCalcDatabaseCopy(FData, QStringLiteral("printsystem"), QStringLiteral("calc.qldb")).isEmpty());
    // tProbe gets five rows, Nr 1..5 with "Zeile n". The filter and join tests count against
    // these.
    QVERIFY(FData.RunCommand(QStringLiteral("CREATE TABLE tProbe (Nr INTEGER, Bezeichnung VARCHAR(40))")));
    for (int i = 1; i <= 5; ++i)
      QVERIFY(FData.RunCommand(QStringLiteral("INSERT INTO tProbe VALUES (?, ?)"),
                               {i, QStringLiteral("Zeile %1").arg(i)}));
    FSystem.SetData(&FData);
    FSystem.SetProgramFolder(StoreFolder()); // holds no style sheet or parents: the built-in ones serve
  }

  void loadsByGUIDFromPrivateStoreFirst()
  {
    const QString common = BuildStore(QStringLiteral("common"), kPageStyle);
    auto r = Load(common);
    // Tags come from the store item, and the report's Tag points back to its wrapper.
    QVERIFY(r->Loaded());
    QCOMPARE(r->Title(), QStringLiteral("Probe"));
    QCOMPARE(r->ItemTag1(), 2);
    QCOMPARE(r->ItemTag2(), 5);
    QCOMPARE(r->ItemTag3(), -1);
    QCOMPARE(r->Report()->Tag, static_cast<void *>(r.get()));
    QCOMPARE(r->Definition()->PathText(QStringLiteral("options/stylesheet")), kPageStyle);
    // Inherited from "list": the objects of the parents are there.
    for (const char *name : {"imgHeaderLogo", "mHeaderTitle", "mFooterRight", "imgFooterLogo"})
      QVERIFY2(r->Report()->Template().FindObject(QLatin1String(name)), name);

    // Loading an id absent from the store gives an unloaded report with no title whose Prepare
    // still returns 0.
    std::unique_ptr<TbfwPrintSystemReport> missing(FSystem.LoadReport(kMissing));
    QVERIFY(!missing->Loaded());
    QCOMPARE(missing->Title(), QString());
    QCOMPARE(missing->Prepare(), 0);

    // The private store is asked first.
    const QString priv = BuildStore(QStringLiteral("private"), QString());
    // The private store holds the same id with an empty stylesheet. Reading that empty value back
    // shows the private store won.
    FSystem.SetReportDatabasePrivateFilename(priv);
    auto p = Load(common);
    QCOMPARE(p->Definition()->PathText(QStringLiteral("options/stylesheet")), QString());
    // A private store file that does not exist is ignored, and the common store's stylesheet is
    // read again.
    FSystem.SetReportDatabasePrivateFilename(StoreFolder() + QStringLiteral("/fehlt.qrep"));
    QVERIFY(!QFile::exists(StoreFolder() + QStringLiteral("/fehlt.qrep")));
    QCOMPARE(Load(common)->Definition()->PathText(QStringLiteral("options/stylesheet")), kPageStyle);
  }

  void variables_data()
  {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected");
    // Option names match variables without regard to case. Values become quoted string expressions
    // with apostrophes doubled, e.g. Peter's becomes 'Peter''s Offerte'.
    QTest::newRow("apostrophe doubled, name without case") << "reptitle" << "Peter's Offerte" << "RepTitle"
                                                         << "'Peter''s Offerte'";
    // Each line end character becomes a chr() term between quoted pieces. That leaves an empty ''
    // piece between chr(13) and chr(10).
    QTest::newRow("line ends as chr") << "repsubtitle" << "17, Muster\r\nBahnhofstr. 1" << "repSubtitle"
                                      << "'17, Muster'+chr(13)+''+chr(10)+'Bahnhofstr. 1'";
    // An option with no matching variable adds a new variable named after it.
    QTest::newRow("unknown option adds a variable") << "hpw" << "40" << "hpw" << "'40'";
  }
  void variables()
  {
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    auto r = Load(BuildStore(QStringLiteral("common"), kPageStyle));
    // The option is set before Prepare, which writes it into the template's variables.
    r->Options()->SetPathText(QStringLiteral("variables/") + option, text);
    QCOMPARE(r->Prepare(), 0);
    TReportVariable *v = r->Report()->Template().FindVariable(variable);
    QVERIFY(v);
    QCOMPARE(v->Name.toLower(), variable.toLower());
    QCOMPARE(v->Value, expected);
    // The expression gives the text back.
    TReportValue value;
    // Evaluating the variable must give the original text back, line ends included.
    QVERIFY(r->Report()->GetVariable(variable, value));
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n"));
    QCOMPARE(value.Text, shown);
  }

  void typedVariableFunctions()
  {
    auto r = Load(BuildStore(QStringLiteral("common"), kPageStyle));
    r->Options()->SetPathText(QStringLiteral("variables/reptitle"), QStringLiteral("Raumbuch"));
    // Build runs the whole report. The first prepared page's items are then checked for the memo
    // texts.
    QCOMPARE(r->Build(), 0);
    QStringList texts;
    for (const TReportItem &it : r->Report()->PreparedPages()[0].Items)
      texts << it.Text;
    QVERIFY2(texts.contains(QStringLiteral("Titel: Raumbuch")), qPrintable(texts.join('|')));
    // 1234.5 formatted with "#,0.00" gives "1'234.50" and as an integer gives 1234. The missing
    // variable 'fehlt' gives 0 as a float.
    QVERIFY2(texts.contains(QStringLiteral("Betrag: 1'234.50 1234 0")), qPrintable(texts.join('|')));
    for (const TReportFunctionInfo &f : ReportFunctions())
      if (f.Category == QLatin1String("Tralo"))
        QVERIFY(f.Description.startsWith(QLatin1Char(' ')));
    // The lookup is by the upper-cased name and still finds the mixed-case declaration.
    QCOMPARE(FindReportFunction(QStringLiteral("BFWTRANSLATE"))->Declaration,
             QStringLiteral("function bfwTranslate(AText: String): String"));
  }

  void pageStyle_data()
  {
    QTest::addColumn<bool>("withStyle");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("header");
    // Page style values are in tenths of a millimetre. 300 gives a 30 mm margin, and a 150 header
    // is 15 mm, i.e. 1.5 cm × 37.7953 px per cm ≈ 56.69 px.
    QTest::newRow("pasl 300 gives 30 mm") << true << 30.0 << 150 / 100.0 * 37.7953;
    // Without a page style the template's 10 mm margin and 75.59 px header band stay.
    QTest::newRow("no page style keeps the template") << false << 10.0 << 75.59;
  }
  void pageStyle()
  {
    QFETCH(bool, withStyle);
    QFETCH(double, left);
    QFETCH(double, header);
    auto r = Load(BuildStore(QStringLiteral("common"), withStyle ? kPageStyle : QString()));
    r->Options()->SetPathText(QStringLiteral("corporateidentity/styles"),
                              CorporateIdentity({{sipPageSpaceLeft, QStringLiteral("300")},
                                                 {sipPageHeaderHeight, QStringLiteral("150")}},
                                                QStringLiteral("DejaVu Sans")));
    QCOMPARE(r->Prepare(), 0);
    const TReportPage &p = r->Report()->Template().Pages.front();
    // Margins are compared in millimetres, band heights in report pixels.
    QCOMPARE(p.MarginLeft, left);
    QCOMPARE(p.MarginRight, 10.0);
    QVERIFY(qAbs(r->Report()->Template().Pages.front().Bands.front().Height - header) < 0.01);
    // The style sheet is the built-in one; the report font follows the identity.
    const TReportStyle *text = r->Report()->StyleSheet().Find(QStringLiteral("Text"));
    QVERIFY(text);
    // With the page style, the Text style takes the identity's DejaVu Sans; without it, it keeps
    // Arial.
    QCOMPARE(*text->Look.FontName, withStyle ? QStringLiteral("DejaVu Sans") : QStringLiteral("Arial"));
    QCOMPARE(int(r->Report()->StyleSheet().Styles().size()), 14);
    if (!withStyle)
      return;
    // In the PDF: the left margin of 30 mm is 85.04 pt.
    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("printsystem"), QStringLiteral("margin.pdf"));
    QCOMPARE(r->ExportPDF(pdf), 0);
    const QString bbox = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // pdftotext -bbox gives each word's box in points. The word "Titel:" must start at or just
    // right of the 85.04 pt margin.
    const auto m = QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>Titel:</word>")).match(bbox);
    QVERIFY2(m.hasMatch(), qPrintable(bbox));
    QVERIFY2(m.captured(1).toDouble() >= 85.04 && m.captured(1).toDouble() < 89, qPrintable(m.captured(1)));
  }

  // Logo width 500 is 50 mm, i.e. 188.98 px. The 400×200 picture keeps its ratio, giving 94.49 px
  // high, and alignment 2 centres it in the usable width.
  void headerLogoCentred()
  {
    auto r = Load(BuildStore(QStringLiteral("common"), kPageStyle));
    r->Options()->SetPathText(QStringLiteral("corporateidentity/styles"),
                              CorporateIdentity({{sipLogoWidth, QStringLiteral("500")},
                                                 {sipLogoAlignment, QStringLiteral("2")}}));
    r->Options()->SetPathText(QStringLiteral("corporateidentity/logofilename"), LogoFile(400, 200));
    QCOMPARE(r->Prepare(), 0);
    const TReportObject *logo = r->Report()->Template().FindObject(QStringLiteral("imgHeaderLogo"));
    QVERIFY(qAbs(logo->Width - 188.98) < 0.01);
    QVERIFY(qAbs(logo->Height - 94.49) < 0.01);
    // 210 mm page minus two 10 mm margins gives 190 mm usable. The logo's left is half of what
    // remains.
    const double usable = (210 - 10 - 10) * kReportPixelsPerMM;
    QVERIFY(qAbs(logo->Left - (usable - 188.98) / 2) < 0.01);

    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("printsystem"), QStringLiteral("logo.pdf"));
    QCOMPARE(r->ExportPDF(pdf), 0);
    int rc = 0;
    const QString list = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &rc);
    QCOMPARE(rc, 0);
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(list));
    const QStringList cols = lines[2].simplified().split(QLatin1Char(' '));
    QCOMPARE(cols[3], QStringLiteral("400"));
    QCOMPARE(cols[4], QStringLiteral("200"));
    // The 400 pixels drawn over 50 mm give 400 / (50 / 25.4) ≈ 203 pixels per inch.
    QVERIFY2(qAbs(cols[12].toDouble() - 203) <= 1, qPrintable(list)); // x-ppi

    // Rendered, the red logo sits in the middle of the page.
    const QString base = TraloTest::SandboxFolder(QStringLiteral("printsystem")) + QStringLiteral("/logo");
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                      QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base},
        &rc);
    QCOMPARE(rc, 0);
    QImage img(base + QStringLiteral(".png"));
    QVERIFY(!img.isNull());
    // Scans the top quarter of the 72 dpi render for strongly red pixels to find the logo's
    // horizontal extent.
    int minX = img.width(), maxX = -1;
    for (int y = 0; y < img.height() / 4; ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
          minX = qMin(minX, x);
          maxX = qMax(maxX, x);
        }
      }
    QVERIFY(maxX > minX);
    QVERIFY2(qAbs((minX + maxX) / 2.0 - img.width() / 2.0) <= 2, qPrintable(QStringLiteral("%1..%2").arg(minX).arg(maxX)));
    // At 72 dpi, 50 mm is 50 / 25.4 × 72 ≈ 141.7 pixels, within 2.
    QVERIFY(qAbs((maxX - minX + 1) - 50 / 25.4 * 72) <= 2);
  }

  void logoWithoutPageStyleIsRightAligned()
  {
    auto r = Load(BuildStore(QStringLiteral("common"), QString()));
    r->Options()->SetPathText(QStringLiteral("corporateidentity/logofilename"), LogoFile(300, 100));
    // The template's logo height is read before Prepare so it can be compared afterwards.
    const double height = r->Report()->Template().FindObject(QStringLiteral("imgHeaderLogo"))->Height;
    QCOMPARE(r->Prepare(), 0);
    const TReportObject *logo = r->Report()->Template().FindObject(QStringLiteral("imgHeaderLogo"));
    QCOMPARE(logo->Height, height);
    // Without a page style the height stays, so a 300×100 picture is three times as wide as high.
    QVERIFY(qAbs(logo->Width - 3 * height) < 0.01);
    // Right-aligned: the logo ends 1 mm before the right edge of the 190 mm usable width.
    QVERIFY(qAbs(logo->Left - (190 * kReportPixelsPerMM - logo->Width - kReportPixelsPerMM)) < 0.01);
  }

  void unreadableLogoAndFooterLogoAreSkipped()
  {
    auto r = Load(BuildStore(QStringLiteral("common"), kPageStyle));
    const QString empty = TraloTest::NewSandboxFile(QStringLiteral("printsystem"), QStringLiteral("leer.png"));
    // A zero-byte PNG cannot be decoded, so the header logo stays without a picture.
    TraloTest::WriteFile(empty, QByteArray());
    r->Options()->SetPathText(QStringLiteral("corporateidentity/logofilename"), empty);
    // A resource name with "../" is not resolved. The footer logo is hidden while the footer text
    // stays visible.
    r->Options()->SetPathText(QStringLiteral("corporateidentity/footer-logo-resourcename"), QStringLiteral("../../etc/passwd"));
    QCOMPARE(r->Prepare(), 0);
    QVERIFY(r->Report()->Template().FindObject(QStringLiteral("imgHeaderLogo"))->Picture.isNull());
    QVERIFY(!r->Report()->Template().FindObject(QStringLiteral("imgFooterLogo"))->Visible);
    QVERIFY(r->Report()->Template().FindObject(QStringLiteral("mFooterLeft"))->Visible);
    // A lookup with "../" gives nothing, while the plain lower-case name resolves.
    QVERIFY(bfwProgramResource(QStringLiteral("../FILE_REPORTS_FS3")).isEmpty());
    QVERIFY(!bfwProgramResource(QStringLiteral("file_reports_fs3")).isEmpty());
  }

  void datasetsBeforeAndAfterPreparation()
  {
    auto r = Load(BuildStore(QStringLiteral("common"), kPageStyle));
    // The filter applies only to datasets that use the parent filter; dsFree opts out in the
    // template.
    r->Options()->SetPathText(QStringLiteral("sql/filter"), QStringLiteral("Nr > 2"));
    auto *rows = dynamic_cast<TfrxTraloQuery *>(r->Report()->FindDataset(QStringLiteral("dsRows")));
    auto *free = dynamic_cast<TfrxTraloQuery *>(r->Report()->FindDataset(QStringLiteral("dsFree")));
    QVERIFY(rows && free);
    // Loaded, not prepared: the placeholder, also without the parent's
    // filter (a template's SQL never runs on loading).
    for (TfrxTraloQuery *q : {rows, free}) {
      QCOMPARE(q->DataSet()->FieldCount(), 1);
      QCOMPARE(q->DataSet()->Fields(0).FieldName(), QStringLiteral("tempid"));
      QCOMPARE(q->DataSet()->RecordCount(), 0);
    }
    // Prepare runs both datasets. dsRows gets the filter inserted as a WHERE before its ORDER BY,
    // which gives 3 of the 5 rows.
    QCOMPARE(r->Prepare(), 0);
    // Without the parent's filter it runs unfiltered.
    QCOMPARE(free->LastRunSQL(), QStringLiteral("SELECT Nr FROM tProbe"));
    QCOMPARE(rows->LastRunSQL(), QStringLiteral("SELECT Nr, Bezeichnung FROM tProbe  WHERE (Nr > 2) ORDER BY Nr"));
    QCOMPARE(rows->DataSet()->RecordCount(), 3);
    QCOMPARE(free->DataSet()->RecordCount(), 5);
    // A second Prepare returns 0, and the following Build lists only rows 3 to 5.
    QCOMPARE(r->Prepare(), 0); // a second time does nothing
    QCOMPARE(r->Build(), 0);
    QStringList texts;
    for (const TReportItem &it : r->Report()->PreparedPages()[0].Items)
      if (it.ObjectName == QLatin1String("mRow"))
        texts << it.Text;
    QCOMPARE(texts, QStringList({"3 Zeile 3", "4 Zeile 4", "5 Zeile 5"}));
  }

  void failingSQLGivesAnEmptyDataset()
  {
    QStringList debug;
    // Collects debug messages so the failing query's report can be checked after restoring the
    // sink.
    const TbfwDebugSink old = bfwDebug().SetSink([&](const TbfwDebugMessage &M) { debug << M.Text; });
    const TbfwDebugLevel level = bfwDebug().ShowMessageLevel;
    bfwDebug().ShowMessageLevel = dlInfo;
    auto r = Load(BuildStore(QStringLiteral("common"), kPageStyle));
    // The filter names a column tProbe lacks, so the dsRows query fails.
    r->Options()->SetPathText(QStringLiteral("sql/filter"), QStringLiteral("KeineSpalte = 1"));
    // Build still succeeds, and the failed dataset keeps its one-field placeholder with no rows.
    QCOMPARE(r->Build(), 0);
    auto *rows = r->Report()->FindDataset(QStringLiteral("dsRows"));
    QCOMPARE(rows->DataSet()->FieldCount(), 1);
    QCOMPARE(rows->DataSet()->RecordCount(), 0);
    bfwDebug().SetSink(old);
    bfwDebug().ShowMessageLevel = level;
    QVERIFY2(debug.join('\n').contains(QStringLiteral("dsRows")), qPrintable(debug.join('\n')));
  }

  // Builds a report directly from XML with a self-join that returns two columns named Bezeichnung.
  void joinRepeatsAColumnName()
  {
    TReport r;
    r.LoadFromXML(R"(<report><datasets><dataset name="ds" use-parent-filter="0"><sql>SELECT a.Bezeichnung, b.Bezeichnung FROM tProbe a INNER JOIN tProbe b ON b.Nr = a.Nr + 1 ORDER BY a.Nr</sql></dataset></datasets></report>)");
    QVERIFY(r.PrepareReport());
    TDataSet *d = r.FindDataset(QStringLiteral("ds"))->DataSet();
    // Joining Nr with Nr + 1 pairs rows 1–2 through 4–5, giving four records. The second column is
    // renamed with a "_1" suffix.
    QCOMPARE(d->RecordCount(), 4);
    QVERIFY(d->FindField(QStringLiteral("Bezeichnung_1")));
    d->First();
    QCOMPARE(d->FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("Zeile 1"));
    QCOMPARE(d->FieldByName(QStringLiteral("Bezeichnung_1")).AsString(), QStringLiteral("Zeile 2"));
  }

  // Replaces the handlers with lambdas that record calls. The options dialog answers with the
  // answer variable, and Print gives 0 when pages exist, otherwise -2.
  void printResults()
  {
    const QString store = BuildStore(QStringLiteral("common"), kPageStyle);
    int printed = 0;
    QStringList classes;
    bool answer = false;
    FSystem.Handlers().OptionsDialog = [&](TbfwPrintSystemReport &, const QStringList &AClasses) {
      classes = AClasses;
      return answer;
    };
    FSystem.Handlers().Print = [&](TbfwPrintSystemReport &R) {
      ++printed;
      return R.Report()->PageCount() > 0 ? 0 : -2;
    };
    auto r = Load(store);
    r->SetShowOptionsDialog(true);
    // A cancelled options dialog stops before generation, and Print is never called.
    QCOMPARE(r->Print(), psrOptionsCancelled);
    QCOMPARE(printed, 0);
    QVERIFY(!r->Generated());
    answer = true;
    QCOMPARE(r->Print(), 0);
    QCOMPARE(printed, 1);

    // Several reports: one job of every report that built, in their order,
    // without a print dialog; the job's result is the result.
    TbfwPrintSystemMultipleReport multi(&FSystem);
    // Three reports. Only the second shows the options dialog, which is answered with cancel
    // below.
    multi.AddReport(FSystem.LoadReport(kReport));
    auto *second = FSystem.LoadReport(kReport);
    second->SetShowOptionsDialog(true);
    multi.AddReport(second);
    multi.AddReport(FSystem.LoadReport(kReport));
    int jobs = 0, withDialog = 0;
    std::vector<TbfwPrintSystemReport *> job;
    int jobResult = 0;
    FSystem.Handlers().PrintJob = [&](const std::vector<TbfwPrintSystemReport *> &AReports, QPrinter *APrinter) {
      ++jobs;
      job = AReports;
      for (TbfwPrintSystemReport *R : AReports)
        withDialog += R->Report()->ShowPrintDialog ? 1 : 0;
      // A non-null printer would give -5, so the 0 expected below shows the job was run without a
      // printer.
      return APrinter ? -5 : jobResult;
    };
    printed = 0;
    answer = false; // the second report's options are cancelled: it is left out
    QCOMPARE(multi.Print(), 0);
    QCOMPARE(jobs, 1);
    QCOMPARE(printed, 0);
    QCOMPARE(withDialog, 0);
    QCOMPARE(job, (std::vector<TbfwPrintSystemReport *>{multi.Report(0), multi.Report(2)}));
    // Failed lists the cancelled report by its index, 1.
    QCOMPARE(multi.Failed(), QList<int>{1});
    jobResult = -2;
    // The job handler's result becomes the result of multi.Print.
    QCOMPARE(multi.Print(), -2);
    // Nothing to print: no job at all.
    TbfwPrintSystemMultipleReport empty(&FSystem);
    // An empty multiple report returns 0 and never calls the job handler, so jobs stays at 2.
    QCOMPARE(empty.Print(), 0);
    QCOMPARE(jobs, 2);
    // With default handlers, Print reports psrPrintFailed instead of success.
    FSystem.Handlers() = TbfwPrintSystemHandlers();
    // Without a printer layer printing fails instead of pretending.
    QCOMPARE(Load(store)->Print(), psrPrintFailed);
  }

  void optionClassesInOrder()
  {
    const QString store = BuildStore(QStringLiteral("options"), kPageStyle,
                                     QStringLiteral("<option class=\"TOptA\"/><option class=\"\"/><option class=\"TOptB\"/>"));
    // Classes keep their order, and an empty class attribute is skipped.
    QCOMPARE(Load(store)->OptionClasses(), QStringList({"TOptA", "TOptB"}));
  }

  void cleanupTestCase()
  {
    // FSystem is declared before FData, so FData is destroyed first. Clearing the pointer here
    // keeps FSystem from holding it after that.
    FSystem.SetData(nullptr);
    // Resets the report dataset factory to an empty one.
    SetReportDatasetFactory({});
  }
};

TRALO_TEST(PrintSystem)
#include "tst_PrintSystem.moc"
