// The condition format's evaluation on a dataset's current record.
#include "TraloTest.h"

#include "framework/ubcxConditionFormat.h"
#include "platform/data/dataMemTable.h"

// Data-driven tests that give TBCConditionFormat condition texts and compare each result with the
// single record of an in-memory table.
class ConditionFormat : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  // Builds the one record that every Evaluate row reads. The fields cover float, currency, string,
  // date-time and boolean, so each comparison path gets a value of its own type.
  void initTestCase()
  {
    FTable.AddField(QStringLiteral("Flaeche"), ftFloat);
    FTable.AddField(QStringLiteral("Anzahl"), ftFloat);
    FTable.AddField(QStringLiteral("Betrag"), ftCurrency);
    FTable.AddField(QStringLiteral("Name"), ftString, 40);
    // Appended as an empty QVariant, so rows on this field test a null value: both = and <> are
    // expected to be false.
    FTable.AddField(QStringLiteral("Leer"), ftString, 40);
    // Stored as the text "10", so the row that compares it with 9 shows ordering by characters
    // rather than by number.
    FTable.AddField(QStringLiteral("Nummer"), ftString, 10);
    FTable.AddField(QStringLiteral("Beginn"), ftDateTime);
    FTable.AddField(QStringLiteral("Aktiv"), ftBoolean);
    FTable.Open();
    // The stored moment is 15.03.2024 10:30:00. The date rows compare to the minute, so "10:30:59"
    // still counts as equal while "10:29" fails <=.
    FTable.AppendRecord({5.0, 10.0, 1234.5, QStringLiteral("Meier"), QVariant(), QStringLiteral("10"),
                         EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0), true});
  }

  void Evaluate_data()
  {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("holds");
    // Numbers compare by value, so "5" and "5.0000" both equal the stored 5.0.
    QTest::newRow("float = 5") << "Flaeche,=,5" << true;
    QTest::newRow("float = 5.0000") << "Flaeche,=,5.0000" << true;
    QTest::newRow("float <> 5") << "Flaeche,<>,5" << false;
    QTest::newRow("empty text field") << "Leer,=,abc" << false;
    QTest::newRow("empty text field <>") << "Leer,<>,abc" << false;
    // A condition has exactly three comma-separated items; two or four give false rather than an
    // error.
    QTest::newRow("two items") << "Flaeche,=" << false;
    QTest::newRow("four items") << "Flaeche,=,5,6" << false;
    QTest::newRow("unknown operator") << "Flaeche,=>,5" << false;
    QTest::newRow("number >: 10 > 9") << "Anzahl,>,9" << true;
    QTest::newRow("number >=") << "Flaeche,>=,5" << true;
    QTest::newRow("number <") << "Flaeche,<,10" << true;
    QTest::newRow("number <=") << "Flaeche,<=,4.99" << false;
    // The apostrophe is expected to be read as a thousands separator, so "1'234.50" equals the
    // stored 1234.5.
    QTest::newRow("currency with thousands") << "Betrag,=,1'234.50" << true;
    // When the value names a field, that field's content is compared: Anzahl 10 > Flaeche 5.
    QTest::newRow("field against field") << "Anzahl,>,Flaeche" << true;
    QTest::newRow("date >") << "Beginn,>,14.03.2024" << true;
    QTest::newRow("date >= same minute") << "Beginn,>=,\"15.03.2024 10:30\"" << true;
    // Without quotes the comma-free text still splits differently, giving four items, so the
    // condition fails.
    QTest::newRow("date with a blank, unquoted: four items") << "Beginn,>=,15.03.2024 10:30" << false;
    QTest::newRow("date <= a minute before") << "Beginn,<=,\"15.03.2024 10:29\"" << false;
    QTest::newRow("date < next year") << "Beginn,<,01.01.2025" << true;
    QTest::newRow("date = seconds ignored") << "Beginn,=,\"15.03.2024 10:30:59\"" << true;
    QTest::newRow("text = ignores case") << "Name,=,meier" << true;
    QTest::newRow("text >") << "Name,>,MA" << true;
    QTest::newRow("text <") << "Name,<,mz" << true;
    QTest::newRow("text orders by character: 10 < 9") << "Nummer,<,9" << true;
    QTest::newRow("boolean") << "Aktiv,=,1" << true;
    // Only the digit form matches a true boolean; the word True does not.
    QTest::newRow("boolean as word") << "Aktiv,=,True" << false;
    QTest::newRow("unreadable number") << "Flaeche,=,abc" << false;
    QTest::newRow("unreadable number <>") << "Flaeche,<>,abc" << false;
    QTest::newRow("unreadable date") << "Beginn,<,morgen" << false;
    // The value names the string field, whose text cannot be read as a number, so the comparison
    // fails.
    QTest::newRow("text field read as a number") << "Flaeche,=,Name" << false;
    // With no field of that name, the field and value texts themselves are compared, ignoring
    // case.
    QTest::newRow("no such field: names compare") << "Foo,=,foo" << true;
  }
  void Evaluate()
  {
    QFETCH(QString, condition);
    QFETCH(bool, holds);
    // A fresh format for each row, so no condition carries over from the previous one.
    TBCConditionFormat f;
    f.SetCondition(condition);
    QCOMPARE(f.IsConditionTrue(&FTable), holds);
  }

  // Checks how SetCondition splits the text. Surrounding quotes are removed from the value, and a
  // malformed condition leaves boNone with empty field and value.
  void ConditionRec_data()
  {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("=") << "Flaeche,=,5" << int(boGleich) << "Flaeche" << "5";
    QTest::newRow("<>") << "A,<>,B" << int(boUngleich) << "A" << "B";
    QTest::newRow(">") << "A,>,B" << int(boGroesserAls) << "A" << "B";
    QTest::newRow(">=") << "A,>=,B" << int(boGroesserGleich) << "A" << "B";
    QTest::newRow("<") << "A,<,B" << int(boKleiner) << "A" << "B";
    QTest::newRow("<=") << "A,<=,B" << int(boKleinerGleich) << "A" << "B";
    QTest::newRow("quoted value") << "Name,=,\"Meier AG\"" << int(boGleich) << "Name" << "Meier AG";
    QTest::newRow("two items") << "A,=" << int(boNone) << "" << "";
  }
  void ConditionRec()
  {
    QFETCH(QString, condition);
    QFETCH(int, op);
    QFETCH(QString, field);
    QFETCH(QString, value);
    TBCConditionFormat f;
    f.SetCondition(condition);
    const TBCCondition c = f.ConditionRec();
    QCOMPARE(int(c.Operator), op);
    QCOMPARE(c.Field, field);
    QCOMPARE(c.Value, value);
  }

  // With a null dataset the names are still compared, ignoring case. Check and the background
  // setter must also work without any dataset.
  void WithoutDataSetNamesCompare()
  {
    TBCConditionFormat f;
    f.SetCondition(QStringLiteral("abc,=,ABC"));
    QVERIFY(f.IsConditionTrue(nullptr));
    f.Check();
    f.SetChangeBackground(Qt::red);
    QCOMPARE(f.ChangeBackground(), QColor(Qt::red));
  }

private:
  TMemTable FTable;
};

TRALO_TEST(ConditionFormat)
#include "tst_ConditionFormat.moc"
