// QVariant as the run-time library's Variant: Unassigned apart from Null,
// dates and Currency as types of their own.
#include "TraloTest.h"

#include "platform/rtl/rtlVariant.h"

class Variant : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Unassigned and a default QVariant are told apart both ways: VarIsEmpty holds only for
  // Unassigned(), VarIsNull only for QVariant(), and the two compare unequal while two Unassigned
  // values compare equal.
  void UnassignedIsNotNull()
  {
    QVERIFY(VarIsEmpty(Unassigned()));
    QVERIFY(!VarIsNull(Unassigned()));
    QVERIFY(VarIsNull(QVariant()));
    QVERIFY(!VarIsEmpty(QVariant()));
    QVERIFY(Unassigned() == Unassigned());
    QVERIFY(Unassigned() != QVariant());
  }

  void Kinds()
  {
    const QVariant date = VarFromDateTime(EncodeDate(2024, 2, 29));
    QVERIFY(VarIsDate(date));
    // A date is a kind of its own: it counts neither as float nor as ordinal, though it is built
    // from an EncodeDate value.
    QVERIFY(!VarIsFloat(date) && !VarIsOrdinal(date));
    QCOMPARE(VarToDateTime(date), EncodeDate(2024, 2, 29));
    // FromScaled(123456) reads back as 12.3456, so the scaled integer holds four decimal places;
    // Currency counts as float but keeps its own kind.
    const QVariant money = VarFromCurrency(Currency::FromScaled(123456));
    QVERIFY(VarIsCurrency(money) && VarIsFloat(money));
    QCOMPARE(VarToCurrency(money).Scaled(), 123456);
    QCOMPARE(VarToDouble(money), 12.3456);
    QVERIFY(VarIsOrdinal(QVariant(qulonglong(1))));
    QVERIFY(VarIsOrdinal(QVariant::fromValue<qint8>(1)));
    QVERIFY(!VarIsOrdinal(QVariant(1.5)));
    // Text that looks like a number gives 0.0, not 7: VarToDouble does not parse strings.
    QCOMPARE(VarToDouble(QVariant(QStringLiteral("7"))), 0.0);
  }

  void VarToStr_data()
  {
    QTest::addColumn<QVariant>("Value");
    QTest::addColumn<QString>("Text");
    QTest::newRow("unassigned") << Unassigned() << QString();
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("integer") << QVariant(-12) << QStringLiteral("-12");
    QTest::newRow("double") << QVariant(1234.5) << QStringLiteral("1234.5");
    // 125000 scaled is 12.5000, written as 12.5 with the trailing zeros dropped.
    QTest::newRow("currency") << VarFromCurrency(Currency::FromScaled(125000)) << QStringLiteral("12.5");
    // A date with no time part is written without a time; with 9:05:07 added, each part is padded
    // to two digits.
    QTest::newRow("date") << VarFromDateTime(EncodeDate(2024, 3, 5)) << QStringLiteral("05.03.2024");
    QTest::newRow("date and time") << VarFromDateTime(EncodeDate(2024, 3, 5) + EncodeTime(9, 5, 7, 0))
                                   << QStringLiteral("05.03.2024 09:05:07");
    QTest::newRow("Boolean") << QVariant(true) << QStringLiteral("True");
    QTest::newRow("text") << QVariant(QStringLiteral("Grüße")) << QStringLiteral("Grüße");
  }
  void VarToStr()
  {
    QFETCH(QVariant, Value);
    QFETCH(QString, Text);
    QCOMPARE(::VarToStr(Value), Text);
  }
};

TRALO_TEST(Variant)
#include "tst_Variant.moc"
