// The standard plan of cleaning groups from the service-list rows saved.
#include "calculation/uMaxDispo.h"
#include "CalcDataFake.h"
#include "tests/testmain/TraloTest.h"

namespace {
// The null value used for empty cells in the tables below.
const QVariant Null;

// "N" in the row strings stands for a null cell; anything else goes through toInt, which yields 0
// for non-numeric text.
QVariant Cell(const QString &AText) { return AText == QLatin1String("N") ? Null : QVariant(AText.toInt()); }
} // namespace

class MaxDisposition : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void EdgeCases_data()
  {
    // Rows are separated by commas, and each row is "plan/quality standard/dispo group" for
    // cleaning group 1. For example, "2/0/1,1/0/1" gives two rows on plans 2 and 1.
    QTest::addColumn<QString>("rows"); // plan/quality standard/dispo group, "N" for Null
    QTest::addColumn<int>("manuell");
    QTest::addColumn<QVariant>("standard");
    QTest::addColumn<bool>("posted");
    // Plans: 1 weekly (52), 2 monthly (12), 3 weekly (52), 4 no executions,
    // 5 three times a week cleaned by the client (156).
    QTest::newRow("most executions") << QStringLiteral("2/0/1,1/0/1") << 0 << QVariant(1) << true;
    // Plans 3 and 1 both give 52; the row seen first keeps the standard.
    QTest::newRow("tie: first row wins") << QStringLiteral("3/0/1,1/0/1") << 0 << QVariant(3) << true;
    QTest::newRow("no executions beats none") << QStringLiteral("4/0/1") << 0 << QVariant(4) << true;
    // A null quality standard still counts under the first quality standard option, so plan 2 is
    // taken.
    QTest::newRow("Null quality standard") << QStringLiteral("2/N/1") << 0 << QVariant(2) << true;
    // Plan 5 gives 156 executions against plan 1's 52 and wins, although the client cleans it.
    QTest::newRow("cleaned by the client still counts") << QStringLiteral("1/0/1,5/0/1") << 0 << QVariant(5) << true;
    // A null plan and plan 0 leave the group untouched: no edit, no post, 99 stays.
    QTest::newRow("no plan") << QStringLiteral("N/0/1,0/0/1") << 0 << QVariant(99) << false;
    QTest::newRow("unknown plan") << QStringLiteral("8/0/1") << 0 << QVariant(99) << false;
    // Rows exist for the group, but none fit dispo group 1 and quality standard 0. The standard is
    // then posted as null.
    QTest::newRow("other dispo groups only") << QStringLiteral("1/0/2,2/1/3") << 0 << Null << true;
    QTest::newRow("other quality standard only") << QStringLiteral("1/2/1") << 0 << Null << true;
    QTest::newRow("quality standard out of range") << QStringLiteral("1/5/1,1/0/4") << 0 << QVariant(99) << false;
    // A group whose plan was set by hand is edited and posted but keeps its 99.
    QTest::newRow("set by hand") << QStringLiteral("1/0/1") << 3 << QVariant(99) << true;
    QTest::newRow("no rows") << QString() << 0 << QVariant(99) << false;
  }

  void EdgeCases()
  {
    QFETCH(QString, rows);
    QFETCH(int, manuell);
    QFETCH(QVariant, standard);
    QFETCH(bool, posted);
    TMemTable plaene, lv, gruppen;
    // Plans with their per-week, per-month and per-year counts, the client-cleaning flag and the
    // interval, as listed in the comment on the data rows.
    DefineTable(plaene, {{"ObjektDispositionsplanID", ftInteger}, {"ProWoche", ftInteger}, {"ProMonat", ftInteger},
                         {"ProJahr", ftInteger}, {"Eigenreinigung", ftSmallint}, {"Intervall", ftByte}});
    const QVariantList p[] = {{1, 1, Null, Null, 0, 1}, {2, Null, 1, Null, 0, 2}, {3, 1, Null, Null, 0, 1},
                              {4, Null, Null, Null, 0, 1}, {5, 3, Null, Null, 1, 1}};
    for (const QVariantList &r : p)
      plaene.AppendRecord(r);
    DefineTable(lv, {{"olvFkReinigungsgruppe", ftInteger}, {"olvFkObjektDispositionsplan", ftInteger},
                     {"olvQualitaetsstandard", ftSmallint}, {"olvDispoGruppe", ftSmallint}});
    DefineTable(gruppen, {{"orgID", ftInteger}, {"orgFkDispositionsplanStandard", ftInteger},
                          {"orgDispositionsplanManuellGesetzt", ftSmallint}});
    // Group 1 is the one under test. Group 2, with 98, must come out unchanged by every case.
    AddRow(gruppen, {{"orgID", 1}, {"orgFkDispositionsplanStandard", 99}, {"orgDispositionsplanManuellGesetzt", manuell}});
    AddRow(gruppen, {{"orgID", 2}, {"orgFkDispositionsplanStandard", 98}, {"orgDispositionsplanManuellGesetzt", 0}});
    // The hooks count edits and posts on the groups, to tell "posted unchanged" from "not touched
    // at all".
    int edits = 0, posts = 0;
    gruppen.BeforeEdit = [&](TDataSet &) { ++edits; };
    gruppen.AfterPost = [&](TDataSet &) { ++posts; };

    TMaxDispo maxDispo(&plaene);
    // Each row is appended for group 1 and handed to the collector while it is the current record.
    for (const QString &r : rows.split(u',', Qt::SkipEmptyParts)) {
      const QStringList c = r.split(u'/');
      lv.AppendRecord({1, Cell(c[0]), Cell(c[1]), Cell(c[2])});
      maxDispo.CheckLeistungsverzeichnisRecord(lv);
    }
    // A row of the other group that brings no plan.
    lv.AppendRecord({2, Null, 0, 1});
    maxDispo.CheckLeistungsverzeichnisRecord(lv);
    // Saves every group with only the first quality standard enabled.
    maxDispo.SaveReinigungsgruppen(gruppen, mdsoQualitaetsstandard1);

    // At most one edit and one post: only group 1 may be written, and only once.
    QCOMPARE(edits, posted ? 1 : 0);
    QCOMPARE(posts, posted ? 1 : 0);
    QVERIFY(gruppen.Locate(QStringLiteral("orgID"), 1));
    QCOMPARE(gruppen.FieldByName(QStringLiteral("orgFkDispositionsplanStandard")).Value(), standard);
    QVERIFY(gruppen.Locate(QStringLiteral("orgID"), 2));
    QCOMPARE(gruppen.FieldByName(QStringLiteral("orgFkDispositionsplanStandard")).AsInteger(), 98);
  }

  // Without the first quality standard among the options the row is posted
  // unchanged.
  void OtherOptions()
  {
    TMemTable plaene, lv, gruppen;
    // This plan table has no client-cleaning column. The collector works with it all the same.
    DefineTable(plaene, {{"ObjektDispositionsplanID", ftInteger}, {"ProWoche", ftInteger}, {"ProMonat", ftInteger},
                         {"ProJahr", ftInteger}, {"Intervall", ftByte}});
    plaene.AppendRecord({1, 1, Null, Null, 1});
    DefineTable(lv, {{"olvFkReinigungsgruppe", ftInteger}, {"olvFkObjektDispositionsplan", ftInteger},
                     {"olvQualitaetsstandard", ftSmallint}, {"olvDispoGruppe", ftSmallint}});
    DefineTable(gruppen, {{"orgID", ftInteger}, {"orgFkDispositionsplanStandard", ftInteger},
                          {"orgDispositionsplanManuellGesetzt", ftSmallint}});
    // The group row has no manual flag, so it counts as not set by hand.
    AddRow(gruppen, {{"orgID", 1}, {"orgFkDispositionsplanStandard", 99}});
    TMaxDispo maxDispo(&plaene);
    lv.AppendRecord({1, 1, 0, 1});
    maxDispo.CheckLeistungsverzeichnisRecord(lv);
    // The row was collected for group 1. It comes back as 52, the weekly plan over a year, when
    // asked with true, and as 1 with false.
    QCOMPARE(maxDispo.Find(1).Values(1, 1, true), 52);
    QCOMPARE(maxDispo.Find(1).Values(1, 1, false), 1);
    // SaveReinigungsgruppe works on the current group row, so group 1 is made current first.
    gruppen.First();
    maxDispo.SaveReinigungsgruppe(gruppen, mdsoQualitaetsstandard2 | mdsoQualitaetsstandard3);
    QCOMPARE(gruppen.FieldByName(QStringLiteral("orgFkDispositionsplanStandard")).AsInteger(), 99);
    // The row ends posted, not left in edit mode.
    QCOMPARE(gruppen.State(), dsBrowse);
  }
};

TRALO_TEST(MaxDisposition)
#include "tst_MaxDisposition.moc"
