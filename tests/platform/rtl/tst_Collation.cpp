// The German text order shared by the database collation, dataset sorting
// and dataset filters.
#include "platform/rtl/rtlCollation.h"
#include "tests/testmain/TraloTest.h"

#include <QStringList>
#include <algorithm>

namespace {

// The compare functions are checked by sign only, so their results are mapped to -1, 0 or 1 before
// meeting the expected columns.
int Sign(int A)
{
  return A < 0 ? -1 : (A > 0 ? 1 : 0);
}

} // namespace

class Collation : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Without case, "ÄRGER" equals "ärger"; with case, lower case sorts first, so "a" comes before
  // "A". "ß" first compares as "ss" and then sorts after it, which puts "Straße" after "STRASSE"
  // even without case. "büro 2" follows "Büro" because the shorter text wins before case counts.
  void PairsInOrder_data()
  {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("withoutCase");
    QTest::addColumn<int>("withCase");
    QTest::newRow("umlaut after its base letter") << "Arger" << "Ärger" << -1 << -1;
    QTest::newRow("umlaut before the next letter") << "Ärger" << "Armut" << -1 << -1;
    QTest::newRow("umlaut before Z") << "Äpfel" << "Zander" << -1 << -1;
    QTest::newRow("accent with its letter") << "élan" << "fad" << -1 << -1;
    QTest::newRow("case only") << "ÄRGER" << "ärger" << 0 << 1;
    QTest::newRow("lower case first") << "a" << "A" << 0 << -1;
    QTest::newRow("case later in the text") << "abC" << "abc" << 0 << 1;
    QTest::newRow("sharp s as ss, then after it") << "Straße" << "STRASSE" << 1 << 1;
    QTest::newRow("ue is not ü") << "Mueller" << "Müller" << -1 << -1;
    QTest::newRow("prefix first") << "Büro" << "büro 2" << -1 << -1;
    QTest::newRow("empty first") << "" << "a" << -1 << -1;
    QTest::newRow("equal") << "Gang" << "Gang" << 0 << 0;
    QTest::newRow("outside the BMP") << "a\U0001F600" << "a\U0001F601" << -1 << -1;
  }

  void PairsInOrder()
  {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, withoutCase);
    QFETCH(int, withCase);
    // Swapping the arguments must flip the sign, which the rows alone would not show.
    QCOMPARE(Sign(GermanCompare(a, b)), withoutCase);
    QCOMPARE(Sign(GermanCompare(b, a)), -withoutCase);
    QCOMPARE(Sign(GermanCompareWithCase(a, b)), withCase);
    QCOMPARE(Sign(GermanCompareWithCase(b, a)), -withCase);
    // The database's collation reads the same texts as UTF-8.
    QCOMPARE(Sign(GermanCompareUtf8(a.toUtf8(), b.toUtf8())), withoutCase);
    QCOMPARE(Sign(GermanCompareUtf8(b.toUtf8(), a.toUtf8())), -withoutCase);
  }

  // "mü%" matches "Müller" and "MÜLLER AG" because case is ignored and % takes any tail, but it
  // does not match "Mueller", since ü is not ue.
  void LikePatternServesManyTexts()
  {
    // Taken apart once, as a statement matches every row with it.
    const TGermanLikePattern p(u"mü%");
    QVERIFY(p.Matches(u"Müller"));
    QVERIFY(p.MatchesUtf8(QByteArrayView("M\xC3\x9CLLER AG")));
    QVERIFY(!p.Matches(u"Mueller"));
    QVERIFY(!p.MatchesUtf8(QByteArrayView("Mutter")));
    // With ! as the escape, "!%" is a literal percent, so "100!%%" needs "100%" followed by
    // anything, and "1000" fails.
    const TGermanLikePattern escaped = TGermanLikePattern::FromUtf8(QByteArrayView("100!%%"), U'!');
    QVERIFY(escaped.MatchesUtf8(QByteArrayView("100% Sauber")));
    QVERIFY(!escaped.Matches(u"1000"));
    // A pattern that ends in its escape character does not match the text "a!".
    QVERIFY(!TGermanLikePattern(u"a!", U'!').Matches(u"a!"));
    // A broken UTF-8 sequence is one character, as QString reads it.
    QVERIFY(TGermanLikePattern(u"a_b").MatchesUtf8(QByteArrayView("a\xFF" "b")));
    // A truncated sequence compares equal to what QString's decoding makes of it once encoded
    // again, so both paths read broken input alike.
    QCOMPARE(GermanCompareUtf8(QByteArrayView("a\xC3"), QString::fromUtf8("a\xC3").toUtf8()), 0);
  }

  // The expected order comes from GermanCompareWithCase alone: each umlaut follows its base
  // letter, lower case comes before upper case on a tie, and "STRASSE" comes before "Straße".
  void SortsAListWhateverTheLocale()
  {
    QStringList names = {"Zander", "ärger", "Arm", "Straße", "Ärger", "STRASSE", "arm", "Apfel", "Zürich", "Äpfel"};
    std::sort(names.begin(), names.end(), [](const QString &A, const QString &B) { return GermanCompareWithCase(A, B) < 0; });
    QCOMPARE(names, (QStringList{"Apfel", "Äpfel", "ärger", "Ärger", "arm", "Arm", "STRASSE", "Straße", "Zander", "Zürich"}));
  }
};

TRALO_TEST(Collation)
#include "tst_Collation.moc"
