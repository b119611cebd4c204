// The delivered reports: each loaded by GUID from the store built from
// resources/reports, with the options the main window fills, printed to PDF
// from a small quote; pdftotext shows the quote's texts and nothing of the
// other contract; every report SQL with its filter ran on SQLite and is
// parsed by sqlfluff as T-SQL.
#include "TraloTest.h"

#include "database/ubfwSQLiteDataModule.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwXMLDoc.h"
#include "tests/database/CalcDatabaseFixture.h"

#include <QRegularExpression>

namespace {

// SQL condition passed as sql/filter to every quote-based report, so only rows of contract 701
// print; rows of any other contract in the test database must stay out of the PDF.
const QString kQuoteFilter = QStringLiteral("tObjektVertrag.ObjektVertragID = 701");

// Runs a program through TraloTest::RunProgram with a limit of 300000 and returns stdout followed
// by stderr as one UTF-8 string, so a failing check shows both; the exit code is written only when
// the caller passes ARc.
QString Run(const QString &AProgram, const QStringList &AArgs, int *ARc = nullptr)
{
  QByteArray out, err;
  const int rc = TraloTest::RunProgram(AProgram, AArgs, &out, &err, {}, 300000);
  if (ARc)
    *ARc = rc;
  return QString::fromUtf8(out + err);
}

// RTF of ALines numbered paragraphs.
QByteArray LinesRTF(const QString &AText, int ALines)
{
  // RTF header with a one-entry font table; \fs20 is in half-points, so the lines print at 10 pt.
  QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
  for (int i = 1; i <= ALines; ++i)
    rtf += QStringLiteral("%1 %2\\par ").arg(AText).arg(i, 3, 10, QLatin1Char('0'));
  // The closing brace ends the RTF group; the result is 8-bit Latin-1, so AText should stay within
  // that range.
  return (rtf + QLatin1Char('}')).toLatin1();
}

} // namespace

// QtTest runs the private slots in declaration order, and the class depends on it: initTestCase
// builds the store and opens the data first, and eachReportPrints fills FSQL before
// sqlParsesAsTSQL reads it.
class DeliveredReports : public QObject
{
  Q_OBJECT

  TbfwPrintSystem FSystem;
  // Handed to FSystem by pointer in initTestCase and detached in cleanupTestCase; it is declared
  // after FSystem and so is destroyed before it.
  TbfwSQLiteDataModule FData;
  // Filled only by eachReportPrints, with one entry per dataset of each data row.
  QStringList FSQL; // every report SQL that ran, for sqlfluff

  // The report with the options of the main window for the quote.
  std::unique_ptr<TbfwPrintSystemReport> Load(const QString &AGID, const QString &AFilter)
  {
    // The braced GUID text is parsed by QUuid; the returned report is owned by the unique_ptr, and
    // every option below is written into its option document as a path text.
    std::unique_ptr<TbfwPrintSystemReport> r(FSystem.LoadReport(QUuid(AGID)));
    TbfwXMLDoc &o = *r->Options();
    o.SetPathText(QStringLiteral("export/title"), r->Title());
    o.SetPathText(QStringLiteral("export/producer"), QStringLiteral("Tralo Kalkulation"));
    o.SetPathText(QStringLiteral("export/author"), QStringLiteral("Peter Muster"));
    o.SetPathText(QStringLiteral("export/subject"), QStringLiteral("OF-2024-017, Bahnhofstrasse 1, 8001 Zürich"));
    o.SetPathText(QStringLiteral("variables/reptitle"), r->Title());
    // The subtitle holds a carriage return that splits it into two lines.
    o.SetPathText(QStringLiteral("variables/repsubtitle"),
                  QStringLiteral("OF-2024-017, Muster AG\rBahnhofstrasse 1, 8001 Zürich"));
    o.SetPathText(QStringLiteral("variables/dpw"), QStringLiteral("5"));
    o.SetPathText(QStringLiteral("variables/hpw"), QStringLiteral("40"));
    o.SetPathText(QStringLiteral("variables/wpy"), QStringLiteral("52"));
    // Empty section title and empty hide flags; an empty flag leaves amounts and minutes shown,
    // and hiddenAmountsAndMinutes overwrites both flags after Load.
    o.SetPathText(QStringLiteral("variables/repsectiontitle"), QString());
    o.SetPathText(QStringLiteral("variables/repuser"), QStringLiteral("Peter Muster"));
    o.SetPathText(QStringLiteral("variables/opthidebetrag"), QString());
    o.SetPathText(QStringLiteral("variables/opthideaufwand"), QString());
    o.SetPathText(QStringLiteral("corporateidentity/styles"), bfwTextStylesPrintDefault());
    // An empty AFilter, as in the Kunden row, lets the report run over all rows.
    o.SetPathText(QStringLiteral("sql/filter"), AFilter);
    return r;
  }

  // Exports the report to a new sandbox PDF named after AName and returns what pdftotext writes to
  // stdout ("-").
  QString ToText(TbfwPrintSystemReport &R, const QString &AName, bool ALayout = true)
  {
    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("delivered"), AName + QStringLiteral(".pdf"));
    QString err;
    // On a nonzero ExportPDF result the caller gets "PDF: " plus the error instead of page text,
    // so its text checks fail with the error visible.
    if (R.ExportPDF(pdf, &err) != 0)
      return QStringLiteral("PDF: ") + err;
    QStringList args;
    // -layout keeps table columns side by side on one line; richTextReports turns it off for the
    // flowing rich text.
    if (ALayout)
      args << QStringLiteral("-layout");
    return Run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
  }

private Q_SLOTS:
  void initTestCase()
  {
    // The report classes are registered before the first report is loaded from the store.
    RegisterTraloReportClasses();
    const QString store = TraloTest::NewSandboxFile(QStringLiteral("delivered"), QStringLiteral("TraloCalculation.qrep"));
    TbfwReportStoreBuilder b;
    // Builds the store from store.xml in the source tree into the sandbox; on failure the
    // builder's LastError is the message.
    QVERIFY2(b.Build(TraloTest::Path(TRALO_SOURCE_DIR "/resources/reports/store.xml"), store), qPrintable(b.LastError()));
    FSystem.SetReportDatabaseFilename(store);
    QVERIFY(FSystem.ReportDatabase()->Active());
    FSystem.SetProgramFolder(TraloTest::SandboxFolder(QStringLiteral("delivered")));
    // Creates calc.qldb in the sandbox filled from reports/quote.sql; the check requires a
    // non-empty returned value.
    QVERIFY(!DatabaseTest::OpenCalcDatabaseWith(FData, QStringLiteral("delivered"), QStringLiteral("calc.qldb"),
                                                 QStringLiteral("reports/quote.sql"))
                 .isEmpty());
    FSystem.SetData(&FData);
  }

  // Per row: the report GUID, the filter, texts that must appear in the given order, and texts
  // that must appear nowhere.
  void eachReportPrints_data()
  {
    QTest::addColumn<QString>("gid");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");  // in this order
    QTest::addColumn<QStringList>("hidden");
    // Amounts are expected exactly as printed, with apostrophes as thousands separators, for
    // example "4'860.50".
    QTest::newRow("Raumbuch") << "{81499CBA-1E37-468A-9A3A-4377C28471EE}" << kQuoteFilter
                              << QStringList{"Raumbuch", "OF-2024-017, Muster AG", "Betrag/Jahr", "Gebäude Nord",
                                             "Erdgeschoss", "Büro 101", "1'800.25", "Total", "4'860.50"}
                              << QStringList{"Fremdraum"};
    QTest::newRow("Leistungsverzeichnis")
        << "{3E69E020-D79C-4C8F-97FE-CD88FADF8B53}" << kQuoteFilter
        << QStringList{"Leistungsverzeichnis", "1 Büroreinigung", "Böden", "Boden feucht wischen", "W2 Zweimal wöchentlich"}
        << QStringList{"Fremd"};
    QTest::newRow("Legende") << "{52B2E3D6-0909-44B1-BB19-551B031D7906}" << kQuoteFilter
                             << QStringList{"Legende", "Dispositionspläne", "W2", "Zweimal wöchentlich", "104 pro Jahr",
                                            "Bodenbeläge", "LI", "Linoleum"}
                             << QStringList{"Fremd", "X9"};
    QTest::newRow("Reinigungsgruppen") << "{1711F04E-2D30-4E92-A8CE-4DA33CD1E6F4}" << kQuoteFilter
                                       << QStringList{"Reinigungsgruppen", "Büroreinigung", "180", "1 Reinigungsgruppen"}
                                       << QStringList{"Fremd"};
    QTest::newRow("Tätigkeiten") << "{1218EE09-6988-480F-B046-69A7AB6501BF}" << kQuoteFilter
                                 << QStringList{"Tätigkeiten", "Böden", "Boden feucht wischen", "ja"}
                                 << QStringList{"Fremd"};
    QTest::newRow("Dispositionspläne") << "{FDE4FB80-800E-485E-85BA-B650A08E0A0F}" << kQuoteFilter
                                       << QStringList{"Dispositionspläne", "W2", "Zweimal wöchentlich", "104"}
                                       << QStringList{"Fremd", "X9"};
    QTest::newRow("Bodenbeläge") << "{B8CDA40A-4EA6-4EE2-95B4-51A57EF5C902}" << kQuoteFilter
                                 << QStringList{"Bodenbeläge", "LI", "Linoleum", "Hartbelag", "50.00", "Total 50.00 m²"}
                                 << QStringList{"Fremd"};
    QTest::newRow("Kunden") << "{22F5C199-057F-4874-AA36-FAEE14958370}" << QString()
                            << QStringList{"Kunden", "Fremd GmbH, Hans", "Seeweg 9", "Muster AG", "Industriestrasse 5",
                                           "044 123 45 67", "2 Kunden"}
                            << QStringList{};
    // Objekte gets its own filter on object type and contract status instead of the quote filter;
    // its hidden list names texts of the contract that filter must leave out.
    QTest::newRow("Objekte") << "{265EEE25-CB39-4792-A3DC-5DF7BB4EDA03}"
                             << "tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 10"
                             << QStringList{"Objekte", "Bahnhofstrasse 1, 8001 Zürich", "05.03.2024",
                                            "OF-2024-017 Unterhaltsreinigung", "Muster AG", "1 Offerten"}
                             << QStringList{"Seeweg", "OF-2024-099"};
  }
  void eachReportPrints()
  {
    QFETCH(QString, gid);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    auto r = Load(gid, filter);
    QVERIFY(r->Loaded());
    QCOMPARE(r->Definition()->PathText(QStringLiteral("options/stylesheet")),
             QStringLiteral("{B34F617F-F160-45FD-83CB-14EB0A994BA6}"));
    // The data tag names the PDF, so each row writes its own file.
    const QString text = ToText(*r, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(r->Report()->Errors().isEmpty(), qPrintable(r->Report()->Errors().join('\n')));
    // Each search starts at the start of the previous hit, so the shown entries must occur in list
    // order.
    int at = 0;
    for (const QString &s : shown) {
      const int pos = text.indexOf(s, at);
      QVERIFY2(pos >= 0, qPrintable(s + QStringLiteral(" in:\n") + text));
      at = pos;
    }
    for (const QString &s : hidden)
      QVERIFY2(!text.contains(s), qPrintable(s));
    // The page footer; pdftotext may close up the blanks of the small print.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b1 ?/ ?1\\b"))), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Peter Muster")));
    // Every dataset must be a TfrxTraloQuery that ran with real columns and at least one row; its
    // final SQL goes into FSQL.
    for (const auto &ds : r->Report()->Datasets()) {
      auto *q = dynamic_cast<TfrxTraloQuery *>(ds.get());
      QVERIFY(q);
      QVERIFY2(q->DataSet()->FieldCount() > 1, qPrintable(q->Name())); // the query ran, not the placeholder
      QVERIFY(q->DataSet()->RecordCount() > 0);
      FSQL << q->LastRunSQL();
    }
  }

  // Walks all store items, skipping everything that is not a report.
  void definitionsOfTheStore()
  {
    TbfwReportDatabase &store = *FSystem.ReportDatabase();
    int reports = 0;
    TDataSet &items = *store.Items();
    for (items.First(); !items.Eof(); items.Next()) {
      if (items.FieldByName(QStringLiteral("itemType")).AsInteger() != ritReport)
        continue;
      ++reports;
      const QString name = items.FieldByName(QStringLiteral("itemName")).AsString();
      TbfwXMLDoc def(QStringLiteral("root"));
      def.LoadXML(items.FieldByName(QStringLiteral("itemXML")).AsString());
      // Wegleitung and Dokument count as rich text reports and Kunden and Objekte as database
      // reports; for example, Kunden expects the B34F stylesheet, visible-level "0", itemTag1 1,
      // and itemVisible and itemState 0.
      const bool rich = name == QLatin1String("Wegleitung") || name == QLatin1String("Dokument");
      const bool database = name == QLatin1String("Kunden") || name == QLatin1String("Objekte");
      QCOMPARE(def.PathText(QStringLiteral("options/stylesheet")),
               rich ? QStringLiteral("{575FA6CA-E56A-474E-B204-0C3398CFE615}")
                    : QStringLiteral("{B34F617F-F160-45FD-83CB-14EB0A994BA6}"));
      QCOMPARE(def.PathText(QStringLiteral("tags/visible-level")), (rich || database) ? QStringLiteral("0") : QStringLiteral("3"));
      QCOMPARE(items.FieldByName(QStringLiteral("itemTag1")).AsInteger(), database ? 1 : 2);
      QCOMPARE(items.FieldByName(QStringLiteral("itemVisible")).AsInteger(), rich ? 1 : 0);
      QCOMPARE(items.FieldByName(QStringLiteral("itemState")).AsInteger(), rich ? 1 : 0);
    }
    // Exactly 11 report items must be in the store.
    QCOMPARE(reports, 11);
    // LocateReport moves the Items cursor to that report's row, so the following line reads its
    // itemXML.
    QVERIFY(store.LocateReport(QUuid(QStringLiteral("{81499CBA-1E37-468A-9A3A-4377C28471EE}"))));
    TbfwXMLDoc def(QStringLiteral("root"));
    def.LoadXML(store.Items()->FieldByName(QStringLiteral("itemXML")).AsString());
    QStringList classes;
    for (const TXMLNode &n : def.RootNode().SelectNodes(QStringLiteral("options/option")))
      classes << n.Attribute(QStringLiteral("class"));
    // Option classes in document order: a grouping filter and a details option.
    QCOMPARE(classes, QStringList({"filter-raumbuch-gruppierung", "option-raumbuch-details"}));
  }

  void hiddenAmountsAndMinutes_data()
  {
    QTest::addColumn<QString>("betrag");
    QTest::addColumn<QString>("aufwand");
    QTest::newRow("method 1 hides amounts") << "1" << "";
    QTest::newRow("method 2 hides both") << "1" << "1";
  }
  // Amounts are hidden in both rows; the "Minuten/Jahr" column and the "5'400" figure must show
  // only when aufwand is empty.
  void hiddenAmountsAndMinutes()
  {
    QFETCH(QString, betrag);
    QFETCH(QString, aufwand);
    auto r = Load(QStringLiteral("{81499CBA-1E37-468A-9A3A-4377C28471EE}"), kQuoteFilter);
    r->Options()->SetPathText(QStringLiteral("variables/opthidebetrag"), betrag);
    r->Options()->SetPathText(QStringLiteral("variables/opthideaufwand"), aufwand);
    const QString text = ToText(*r, QStringLiteral("hidden"));
    QVERIFY(text.contains(QStringLiteral("Büro 101")));
    QVERIFY(!text.contains(QStringLiteral("Betrag/Jahr")));
    QVERIFY(!text.contains(QStringLiteral("4'860.50")));
    QCOMPARE(text.contains(QStringLiteral("Minuten/Jahr")), aufwand.isEmpty());
    QCOMPARE(text.contains(QStringLiteral("5'400")), aufwand.isEmpty());
  }

  void richTextReports_data()
  {
    QTest::addColumn<QString>("gid");
    QTest::addColumn<QString>("title");
    QTest::newRow("Wegleitung") << "{61A49DBF-E1BD-47F0-9429-467AEE13847D}" << "Wegleitung";
    QTest::newRow("Dokument") << "{B17B65D5-F65F-4506-8945-CE321A4A2A18}" << "Begleitbrief";
  }
  // Ninety numbered RTF lines in rvMain force at least two pages; the title variable is replaced,
  // and the text must begin with it.
  void richTextReports()
  {
    QFETCH(QString, gid);
    QFETCH(QString, title);
    auto r = Load(gid, kQuoteFilter);
    QVERIFY(r->Loaded());
    r->Options()->SetPathText(QStringLiteral("variables/reptitle"), title);
    r->SetRichview(QStringLiteral("rvMain"), LinesRTF(QStringLiteral("Reinigen Sie Raum"), 90));
    const QString text = ToText(*r, title, false);
    QVERIFY(r->Report()->PageCount() >= 2);
    QVERIFY(text.startsWith(title));
    // Every line once, in order, over the pages.
    int at = -1;
    for (int i = 1; i <= 90; ++i) {
      const QString line = QStringLiteral("Reinigen Sie Raum %1").arg(i, 3, 10, QLatin1Char('0'));
      QCOMPARE(text.count(line), 1);
      const int pos = text.indexOf(line);
      QVERIFY2(pos > at, qPrintable(line));
      at = pos;
    }
    // On every prepared page the item mFooterRight must read two blanks, then "page / pages"; for
    // example, page 2 of 3 gives "  2 / 3".
    const int pages = r->Report()->PageCount();
    for (int p = 0; p < pages; ++p)
      for (const TReportItem &it : r->Report()->PreparedPages()[size_t(p)].Items)
        if (it.ObjectName == QLatin1String("mFooterRight"))
          QCOMPARE(it.Text, QStringLiteral("  %1 / %2").arg(p + 1).arg(pages));
  }

  // Needs the SQL collected by eachReportPrints: at least 10 statements, each written to its own
  // file q<i>.sql so sqlfluff can parse the folder.
  void sqlParsesAsTSQL()
  {
    QVERIFY(FSQL.size() >= 10);
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("delivered/sql"));
    for (int i = 0; i < FSQL.size(); ++i)
      QVERIFY(TraloTest::WriteFile(dir + QStringLiteral("/q%1.sql").arg(i), (FSQL[i] + QLatin1Char('\n')).toUtf8()));
    // T-SQL has none of these; the statements must not need them.
    for (const QString &sql : FSQL) {
      // Whole words only, case-insensitive, so column names that merely contain these letters
      // pass.
      QVERIFY2(!sql.contains(QRegularExpression(QStringLiteral("\\b(TOP|LIMIT|ISNULL|IFNULL)\\b"),
                                                QRegularExpression::CaseInsensitiveOption)),
               qPrintable(sql));
      // "||" is string concatenation in SQLite, which this test rules out.
      QVERIFY2(!sql.contains(QStringLiteral("||")), qPrintable(sql));
    }
    int rc = 0;
    const QString out = Run(QStringLiteral("sqlfluff"), {QStringLiteral("parse"), QStringLiteral("--dialect"),
                                                           QStringLiteral("tsql"), dir},
                            &rc);
    // Passes only with exit code 0 and no "unparsable" in the output; the last 3000 characters are
    // shown on failure.
    QVERIFY2(rc == 0 && !out.contains(QStringLiteral("unparsable")), qPrintable(out.right(3000)));
  }

  void cleanupTestCase()
  {
    // Detaches the data module before FData and FSystem are destroyed, and passes an empty dataset
    // factory.
    FSystem.SetData(nullptr);
    SetReportDatasetFactory({});
  }
};

TRALO_TEST(DeliveredReports)
#include "tst_DeliveredReports.moc"
