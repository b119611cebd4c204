// Templates that ask for more than there is: variables that double a text
// from one to the next end in the error "Text zu lang" within bounded
// memory (measured in a process of its own), and memory that runs out
// while a report is laid out makes the report fail, not the program.
#include "TraloTest.h"

#include "ReportFixture.h"

#include "platform/report/rptReport.h"

using namespace ReportFixture;

namespace {

// A report ends with its error well below this peak.
constexpr qint64 kMaxPeakKB = 300 * 1024;

// v0 holds 56 characters, v1 = v0 + v0 and so on up to v26: 3.5 billion
// characters if nothing stopped it. v17 still fits the cap, v18 does not.
QByteArray DoublingTemplate()
{
  QByteArray vars = "      <variable name=\"v0\" value=\"'Ein Text, der sich von Variable zu Variable verdoppelt. '\"/>\n";
  for (int i = 1; i <= 26; ++i)
    vars += QStringLiteral("      <variable name=\"v%1\" value=\"v%2 + v%2\"/>\n").arg(i).arg(i - 1).toUtf8();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<report name=\"Verdoppelt\">\n"
         "  <variables>\n    <category name=\"Texte\">\n" +
         vars +
         "    </category>\n  </variables>\n"
         "  <page name=\"Seite\" paper=\"A4\" orientation=\"portrait\">\n"
         "    <band name=\"bndTitel\" type=\"report-title\" height=\"60\">\n"
         "      <memo name=\"mDoppelt\" left=\"0\" top=\"0\" width=\"400\" height=\"20\">[v26]</memo>\n"
         "      <memo name=\"mWeiter\" left=\"0\" top=\"30\" width=\"400\" height=\"20\">Länge: [Length(v10)]</memo>\n"
         "    </band>\n"
         "  </page>\n"
         "</report>\n";
}

const TReportItem *Item(const TReportPreparedPage &APage, const QString &AName)
{
  for (const TReportItem &It : APage.Items)
    if (It.ObjectName == AName)
      return &It;
  return nullptr;
}

// A dataset whose rows cannot be fetched for want of memory.
class THungryDataset : public TTestDataset
{
public:
  using TTestDataset::TTestDataset;
  void RefreshData() override { throw std::bad_alloc(); }
};

// 200 rows with the field "Nr" for the next template loaded; AHungry: they
// cannot be fetched.
void SetRows(bool AHungry)
{
  SetReportDatasetFactory([AHungry](TReport &AR, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
    std::unique_ptr<TTestDataset> ds =
        AHungry ? std::make_unique<THungryDataset>(AR, D) : std::make_unique<TTestDataset>(AR, D);
    ds->Table.AddField(QStringLiteral("Nr"), ftInteger);
    ds->Table.Open();
    for (int I = 1; I <= 200; ++I)
      ds->Table.AppendRecord({I});
    return ds;
  });
}

// 200 rows of one band, each with the memo AMemo.
QByteArray ListTemplate(const QString &AMemo)
{
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<report name=\"Liste\">\n"
                        "  <datasets><dataset name=\"ds\"><sql>SELECT * FROM t</sql></dataset></datasets>\n"
                        "  <page name=\"Seite\" paper=\"A4\" orientation=\"portrait\">\n"
                        "    <band name=\"bndDaten\" type=\"master-data\" dataset=\"ds\" height=\"30\">\n"
                        "      <memo name=\"mZeile\" left=\"0\" top=\"0\" width=\"400\" height=\"20\">%1</memo>\n"
                        "    </band>\n"
                        "  </page>\n"
                        "</report>\n")
      .arg(AMemo.toHtmlEscaped())
      .toUtf8();
}

} // namespace

class ReportLimits : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void cleanup() { SetReportDatasetFactory({}); }

  // In a process of its own, where its peak memory is its own (and where a
  // doubling without end would not take the tests' memory): the report is
  // laid out, the doubled variable is the error "Text zu lang" and its memo
  // stays empty, the memo beside it is printed, and the peak stays far
  // below what the doubling would take.
  void DoublingVariablesEndInBoundedMemory()
  {
    const QString File = TraloTest::NewSandboxFile(QStringLiteral("report-limits"), QStringLiteral("verdoppelt.qrept"));
    QVERIFY(TraloTest::WriteFile(File, DoublingTemplate()));
    const TraloTest::TChildRun Run = TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE), {QStringLiteral("report"), File});
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    const QStringList Lines = QString::fromUtf8(Run.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(Lines, (QStringList{"ok 1 pages", "mDoppelt: Text zu lang", "text mDoppelt=",
                                 QStringLiteral("text mWeiter=Länge: %1").arg(56 * 1024)}));
    QVERIFY2(Run.PeakKB < kMaxPeakKB, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));
  }

  // Memory that runs out while the datasets are fetched, while the first
  // pages are laid out or while the rest follows: the report fails with
  // the German reason and no pages, and the next report is laid out.
  void OutOfMemoryFailsTheReport_data()
  {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("hungryDataset");
    QTest::addColumn<int>("firstPages"); // laid out before the rest; -1: the first step fails
    QTest::newRow("fetching the rows") << "[Line#]" << true << -1;
    QTest::newRow("first page") << "[Speicherfresser(<Page#>, 1)]" << false << -1;
    QTest::newRow("page 4 of the rest") << "[Speicherfresser(<Page#>, 4)]" << false << 2;
  }
  void OutOfMemoryFailsTheReport()
  {
    QFETCH(QString, memo);
    QFETCH(bool, hungryDataset);
    QFETCH(int, firstPages);
    RegisterMemoryEater();
    SetRows(hungryDataset);
    TReport R;
    R.LoadFromXML(ListTemplate(memo));
    if (firstPages < 0) {
      QVERIFY(!R.BeginLayout() || !R.LayoutPages(20));
    } else {
      QVERIFY2(R.BeginLayout() && R.LayoutPages(firstPages), qPrintable(R.LastError()));
      QVERIFY(R.FinishedPages() >= firstPages);
      QVERIFY(!R.LayoutPages(std::numeric_limits<int>::max()));
    }
    QCOMPARE(R.LastError(), ReportOutOfMemoryText());
    QCOMPARE(R.PageCount(), 0);
    QVERIFY(R.LayoutComplete());

    // The same report object takes the next template.
    SetRows(false);
    R.LoadFromXML(ListTemplate(QStringLiteral("Zeile [ds.Nr]")));
    QVERIFY2(R.PrepareReport(), qPrintable(R.LastError()));
    QVERIFY(R.PageCount() > 1);
    const TReportItem *Row = Item(*R.Page(0), QStringLiteral("mZeile"));
    QVERIFY(Row);
    QCOMPARE(Row->Text, QStringLiteral("Zeile 1"));
  }
};

TRALO_TEST(ReportLimits)
#include "tst_ReportLimits.moc"
