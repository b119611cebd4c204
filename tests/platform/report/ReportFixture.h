/*
 * Builds reports from one XML template whose single dataset is served from an in-memory table, and
 * turns prepared pages into text lines for comparison. FixtureReport and ManyPagesReport each
 * install a global dataset factory just around LoadFromXML and clear it right after, so only the
 * report they load gets those rows. FillRows and GroupSum share one rule: a row's amount is 100.25
 * times its running row number, which lets tests predict group sums. RegisterMemoryEater adds a
 * report function that imitates running out of memory.
 */
#pragma once
// A three-page report for the layout and export tests: page header and
// footer with page count, three groups of 45 rows with sums, a stretched
// memo and a summary.
#include "platform/data/dataMemTable.h"
#include "platform/report/rptReport.h"

#include <memory>
#include <new>

namespace ReportFixture {

// A dataset over rows the test fills.
class TTestDataset : public TReportDataset
{
public:
  TTestDataset(TReport &AOwner, const TReportDatasetDef &ADef) : TReportDataset(AOwner, ADef) {}
  // Filled by the factory lambdas before the report reads it; DataSet hands it out.
  TMemTable Table;
  // The const_cast is needed because the override is const while it must return a mutable dataset
  // over the owned table.
  TDataSet *DataSet() const override { return const_cast<TMemTable *>(&Table); }
};

inline const char *kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Gruppen">
  <variables>
    <category name="Bericht">
      <variable name="repTitle" value="'Gruppenliste'"/>
    </category>
  </variables>
  <datasets>
    <dataset name="ds"><sql>SELECT * FROM t</sql></dataset>
  </datasets>
  <page name="Page1" paper="A4" orientation="portrait" left="30" top="10" right="10" bottom="10">
    <band name="bndPageHeader" type="page-header" height="40">
      <memo name="mTitle" left="0" top="0" width="500" height="24" size="14" bold="1">Kopf [repTitle]</memo>
    </band>
    <band name="bndPageFooter" type="page-footer" height="30">
      <memo name="mPage" left="400" top="4" width="200" height="20" halign="right">Seite [&lt;Page#&gt;] / [TotalPages#]</memo>
    </band>
    <band name="bndGroup" type="group-header" height="22" condition="ds.&quot;Gruppe&quot;">
      <memo name="mGroup" left="0" top="0" width="400" height="20" bold="1">Gruppe [ds."Gruppe"]</memo>
    </band>
    <band name="bndData" type="master-data" dataset="ds" height="18">
      <memo name="mName" left="0" top="0" width="300" height="18" stretch="1">[ds."Name"]</memo>
      <memo name="mBetrag" left="400" top="0" width="150" height="18" halign="right" format="n#,0.00">[ds."Betrag"]</memo>
    </band>
    <band name="bndGroupFooter" type="group-footer" height="22">
      <memo name="mSum" left="100" top="0" width="450" height="20" halign="right">Summe [ds."Gruppe"]: [SUM(&lt;ds."Betrag"&gt;, bndData) #n#,0.00]</memo>
    </band>
    <band name="bndSummary" type="summary" height="22">
      <memo name="mTotal" left="100" top="0" width="450" height="20" halign="right">Gesamt [COUNT(bndData)] Zeilen: [SUM(ds.Betrag) #n#,0.00]</memo>
    </band>
  </page>
</report>
)";

// Used by FillRows, GroupSum and ManyPagesReport alike, so changing it changes every predicted
// sum.
inline const int kRowsPerGroup = 45;
inline const QString kLongText = QStringLiteral(
    "Dieser Raum hat eine sehr lange Beschreibung, die über mehrere Zeilen läuft und das Band wachsen lässt, "
    "damit die folgende Zeile weiter unten steht als bei den übrigen Räumen.");

inline void FillRows(TMemTable &T)
{
  T.AddField(QStringLiteral("Gruppe"), ftString, 20);
  T.AddField(QStringLiteral("Name"), ftString, 400);
  T.AddField(QStringLiteral("Betrag"), ftFloat);
  T.Open();
  // n counts rows across all groups, from 1 to 135, so amounts keep rising from one group to the
  // next. For example, row 46, the first of group B, holds 100.25 * 46 = 4611.5.
  int n = 0;
  for (const char *g : {"A", "B", "C"})
    for (int i = 1; i <= kRowsPerGroup; ++i) {
      ++n;
      // Only row 5, the fifth of group A, gets the long text, so that its stretched memo grows and
      // pushes the following rows down.
      const QString name = n == 5 ? kLongText : QStringLiteral("Raum %1%2").arg(QLatin1String(g)).arg(i);
      T.AppendRecord({QString::fromLatin1(g), name, 100.25 * n});
    }
}

// AGroup counts from 0, matching FillRows' running row number. For example, GroupSum(1) adds
// 100.25 * (46 + ... + 90) = 100.25 * 3060 = 306765.
inline double GroupSum(int AGroup)
{
  double s = 0;
  for (int i = 1; i <= kRowsPerGroup; ++i)
    s += 100.25 * (AGroup * kRowsPerGroup + i);
  return s;
}

inline std::unique_ptr<TReport> FixtureReport()
{
  // Every dataset the template declares while loading is built here as a TTestDataset with the
  // rows filled.
  SetReportDatasetFactory([](TReport &R, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
    auto ds = std::make_unique<TTestDataset>(R, D);
    FillRows(ds->Table);
    return ds;
  });
  auto r = std::make_unique<TReport>();
  r->LoadFromXML(kFixture);
  // Clearing the factory keeps reports loaded later from getting this dataset.
  SetReportDatasetFactory({});
  return r;
}

// The fixture's template over AGroups groups of kRowsPerGroup rows, every
// seventeenth row a long text: a report of some dozens of pages at 30.
inline std::unique_ptr<TReport> ManyPagesReport(int AGroups, TReport *AInto = nullptr)
{
  SetReportDatasetFactory([AGroups](TReport &R, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
    auto ds = std::make_unique<TTestDataset>(R, D);
    ds->Table.AddField(QStringLiteral("Gruppe"), ftString, 20);
    ds->Table.AddField(QStringLiteral("Name"), ftString, 400);
    ds->Table.AddField(QStringLiteral("Betrag"), ftFloat);
    ds->Table.Open();
    // Group names are zero padded to two digits (G00, G01, ...). Amounts restart at 1.25 * i in
    // each group, so they do not follow GroupSum.
    for (int g = 0; g < AGroups; ++g)
      for (int i = 1; i <= kRowsPerGroup; ++i)
        ds->Table.AppendRecord({QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0')),
                                i % 17 == 0 ? kLongText : QStringLiteral("Raum %1.%2").arg(g).arg(i), 1.25 * i});
    return ds;
  });
  // own stays empty when AInto is given. The template is then loaded into the caller's report and
  // a null pointer is returned.
  std::unique_ptr<TReport> own;
  if (!AInto) {
    own = std::make_unique<TReport>();
    AInto = own.get();
  }
  AInto->LoadFromXML(kFixture);
  SetReportDatasetFactory({});
  return own;
}

// A page's items as text lines (name, place, size, text), TotalPages# as ATotal.
inline QStringList PageText(const TReportPreparedPage &APage, const QString &ATotal = QString())
{
  QStringList items;
  // Each line is built from the object name, left and top, width and height, and the text with the
  // total-pages marker replaced. With ATotal left empty, the marker is removed.
  for (const TReportItem &it : APage.Items)
    items << QStringLiteral("%1 %2,%3 %4x%5 %6")
                 .arg(it.ObjectName)
                 .arg(it.Rect.left())
                 .arg(it.Rect.top())
                 .arg(it.Rect.width())
                 .arg(it.Rect.height())
                 .arg(QString(it.Text).replace(ReportTotalPagesMarker(), ATotal));
  return items;
}

// The report function Speicherfresser(N, Ab) throws as a failed allocation
// does once N reaches Ab (the page number, say), else gives a text.
inline void RegisterMemoryEater()
{
  RegisterReportFunction(TReportFunctionInfo{QStringLiteral("Speicherfresser"), QStringLiteral("Test"),
                                             QStringLiteral("function Speicherfresser(N, Ab: Integer): String"),
                                             QString(), [](TReportExprContext &, const std::vector<TReportValue> &A) {
                                               // Fewer than two arguments also throw, as does any N
                                               // at or above Ab.
                                               if (A.size() < 2 || A[0].AsInteger() >= A[1].AsInteger())
                                                 throw std::bad_alloc();
                                               return TReportValue::String(QStringLiteral("satt"));
                                             }});
}

} // namespace ReportFixture
