// Guideline correction rules: loading, saving into their slots, and the
// factor the calculation takes for a room's area.
#include "calculation/uRichtleistungskorrektur.h"
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

namespace {

// Checks guideline correction rules. AddRules builds a rule list from short text, SaveToRecord
// spreads it over four area/factor pairs of a group record, and LoadFromRecord reads it back.
// Smaller-than rules go to D2 and D1 and greater-or-equal rules go to U1 and U2, with the smaller
// area in D2 and in U1. FaktorFuerFlaeche picks a room's factor from these four thresholds.
const char *const KSlots[4] = {"D2", "D1", "U1", "U2"};

// One posted record with ID 1, in which orgRLK and all eight slot fields are null.
void MakeGroup(TMemTable &T)
{
  T.AddField(QStringLiteral("orgID"), ftInteger);
  T.AddField(QStringLiteral("orgRLK"), ftSmallint);
  for (const char *s : KSlots) {
    T.AddField(QStringLiteral("orgRLK%1Flaeche").arg(QLatin1String(s)), ftFloat);
    T.AddField(QStringLiteral("orgRLK%1Faktor").arg(QLatin1String(s)), ftFloat);
  }
  T.Open();
  T.Append();
  T.FieldByName(QStringLiteral("orgID")).SetAsInteger(1);
  T.Post();
}

// "K20:80" a smaller-than rule at 20 m2 with 80 %, "G100:110" a
// greater-or-equal rule; separated by blanks.
void AddRules(TRichtleistungskorrektur &R, const QString &AText)
{
  for (const QString &r : AText.split(u' ', Qt::SkipEmptyParts)) {
    TRichtleistungskorrekturEintrag &e = R.Add();
    // Any token not starting with K becomes a greater-or-equal rule. Each token needs an area and
    // a factor after its letter.
    e.SetRegel(r.startsWith(u'K') ? rkrKleinerAls : rkrGroesserAls);
    const QStringList p = r.mid(1).split(u':');
    e.SetFlaeche(p[0].toDouble());
    e.SetFaktor100(p[1].toDouble());
  }
}

// Prints the slots in KSlots order, with "-" for a null field, so both placement and clearing
// show.
QString Slots(const TMemTable &T)
{
  QStringList out;
  for (const char *s : KSlots) {
    const TField &a = T.FieldByName(QStringLiteral("orgRLK%1Flaeche").arg(QLatin1String(s)));
    const TField &f = T.FieldByName(QStringLiteral("orgRLK%1Faktor").arg(QLatin1String(s)));
    out << QLatin1String(s) + u'=' + (a.IsNull() ? QStringLiteral("-") : a.AsString()) + u':' +
               (f.IsNull() ? QStringLiteral("-") : f.AsString());
  }
  return out.join(u' ');
}

// Prints in list order, so the expected strings also fix the order LoadFromRecord yields: U1, U2,
// D1, D2.
QString Rules(const TRichtleistungskorrektur &R)
{
  QStringList out;
  for (int i = 0; i < R.Count(); ++i)
    out << (R.Items(i).Regel() == rkrKleinerAls ? QStringLiteral("K") : QStringLiteral("G")) +
               QString::number(R.Items(i).Flaeche()) + u':' + QString::number(R.Items(i).Faktor100());
  return out.join(u' ');
}

} // namespace

class GuidelineCorrection : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void SaveAndReload_data()
  {
    QTest::addColumn<int>("rlk");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("slots");
    QTest::addColumn<int>("rlkAfter");
    QTest::addColumn<QString>("reloaded");
    QTest::newRow("two smaller-than rules") << 1 << "K20:80 K10:70" << "D2=10:70 D1=20:80 U1=-:- U2=-:-" << 1
                                            << "K20:80 K10:70";
    QTest::newRow("kinds keep their slots") << 1 << "K50:90 G20:110" << "D2=-:- D1=50:90 U1=20:110 U2=-:-" << 1
                                            << "G20:110 K50:90";
    QTest::newRow("all four") << 1 << "G200:120 K10:70 G100:110 K20:80"
                              << "D2=10:70 D1=20:80 U1=100:110 U2=200:120" << 1 << "G100:110 G200:120 K20:80 K10:70";
    // Equal areas keep the order they were added in: 120 goes to U1 and 110 to U2.
    QTest::newRow("equal areas keep their order") << 1 << "G100:120 G100:110" << "D2=-:- D1=-:- U1=100:120 U2=100:110" << 1
                                                  << "G100:120 G100:110";
    // With orgRLK 0 nothing is stored, yet the old U2 pair is still cleared. With 1 and no rules,
    // orgRLK drops to 0.
    QTest::newRow("corrections off store nothing") << 0 << "K20:80" << "D2=-:- D1=-:- U1=-:- U2=-:-" << 0 << "";
    QTest::newRow("on without rules switches off") << 1 << "" << "D2=-:- D1=-:- U1=-:- U2=-:-" << 0 << "";
  }

  void SaveAndReload()
  {
    QFETCH(int, rlk);
    QFETCH(QString, rules);
    QFETCH(QString, slots);
    QFETCH(int, rlkAfter);
    QFETCH(QString, reloaded);
    TMemTable group;
    MakeGroup(group);
    group.Edit();
    group.FieldByName(QStringLiteral("orgRLK")).SetAsInteger(rlk);
    // Old rules that a save must clear.
    group.FieldByName(QStringLiteral("orgRLKU2Flaeche")).SetAsFloat(500);
    group.FieldByName(QStringLiteral("orgRLKU2Faktor")).SetAsFloat(130);
    group.Post();

    TRichtleistungskorrektur r;
    AddRules(r, rules);
    r.SaveToRecord(group);
    QCOMPARE(group.State(), dsEdit); // the caller posts
    group.Post();
    QCOMPARE(Slots(group), slots);
    QCOMPARE(group.FieldByName(QStringLiteral("orgRLK")).AsInteger(), rlkAfter);

    TRichtleistungskorrektur back;
    back.LoadFromRecord(group);
    QCOMPARE(Rules(back), reloaded);
    for (int i = 0; i < back.Count(); ++i)
      QVERIFY(!back.Items(i).New());
  }

  void LoadSkipsIncompletePairs()
  {
    TMemTable group;
    MakeGroup(group);
    group.Edit();
    // D1 has only an area and U1 only a factor, so only the full D2 pair loads.
    group.FieldByName(QStringLiteral("orgRLKD1Flaeche")).SetAsFloat(20);
    group.FieldByName(QStringLiteral("orgRLKU1Faktor")).SetAsFloat(110);
    group.FieldByName(QStringLiteral("orgRLKD2Flaeche")).SetAsFloat(10);
    group.FieldByName(QStringLiteral("orgRLKD2Faktor")).SetAsFloat(70);
    group.Post();
    TRichtleistungskorrektur r;
    r.LoadFromRecord(group);
    QCOMPARE(Rules(r), QStringLiteral("K10:70"));
    QCOMPARE(r.CountRegel(rkrKleinerAls), 1);
    // The second argument leaves that item out, so the single smaller-than rule counted without
    // itself gives 0.
    QCOMPARE(r.CountRegel(rkrKleinerAls, &r.Items(0)), 0);
    QCOMPARE(r.CountRegel(rkrGroesserAls), 0);
    TRichtleistungskorrekturEintrag &n = r.Add();
    QCOMPARE(n.Faktor100(), 100.0);
    QVERIFY(n.New());
  }

  // D2 10, D1 20, U1 100, U2 200; "-" thresholds are Null.
  void FactorForArea_data()
  {
    QTest::addColumn<bool>("full");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("factor");
    // Smaller-than applies below its area and greater-or-equal from its area up. For 5, D2's 70
    // wins over D1; 10 is not below 10 but is below 20, giving 80. 200 reaches U1 and U2, and U2's
    // 120 wins; 50 fits none and gives 0.
    QTest::newRow("5 -> D2") << true << 5.0 << 70.0;
    QTest::newRow("10 -> D1") << true << 10.0 << 80.0;
    QTest::newRow("50 -> none") << true << 50.0 << 0.0;
    QTest::newRow("100 -> U1") << true << 100.0 << 110.0;
    QTest::newRow("200 -> U2") << true << 200.0 << 120.0;
    QTest::newRow("lone U1, 150") << false << 150.0 << 110.0;
    QTest::newRow("lone U1, 50") << false << 50.0 << 0.0;
  }

  void FactorForArea()
  {
    QFETCH(bool, full);
    QFETCH(double, area);
    QFETCH(double, factor);
    TRichtleistungskorrektur::TSchwellen s;
    s.U1 = {100.0, 110.0};
    if (full) {
      s.D2 = {10.0, 70.0};
      s.D1 = {20.0, 80.0};
      s.U2 = {200.0, 120.0};
    } else
      s.D1 = {20.0, QVariant()}; // an area without factor is no rule
    QCOMPARE(TRichtleistungskorrektur::FaktorFuerFlaeche(s, area), factor);
  }
};

TRALO_TEST(GuidelineCorrection)
#include "tst_GuidelineCorrection.moc"
