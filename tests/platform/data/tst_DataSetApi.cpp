// The dataset API, exercised through the in-memory table.
#include "platform/data/dataBCMemData.h"
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

#include <algorithm>
#include <limits>

namespace {

// Builds the five-room table most tests start from. Records 1 to 5 are Büro, Gang, büro 2, WC and
// Lager. Flaeche is 10.5, 21, 31.5, 42 and 52.5. Aktiv is true for records 1, 3 and 5, and Betrag
// and Datum are Null everywhere. The cursor is left on record 1.
std::unique_ptr<TMemTable> MakeRooms()
{
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("ID"), ftAutoInc);
  t->AddField(QStringLiteral("Name"), ftString, 50);
  t->AddField(QStringLiteral("Flaeche"), ftFloat);
  t->AddField(QStringLiteral("Betrag"), ftCurrency);
  t->AddField(QStringLiteral("Aktiv"), ftBoolean);
  t->AddField(QStringLiteral("Datum"), ftDate);
  t->Open();
  const QStringList names = {QStringLiteral("Büro"), QStringLiteral("Gang"), QStringLiteral("büro 2"), QStringLiteral("WC"),
                             QStringLiteral("Lager")};
  for (int i = 0; i < names.size(); ++i)
    t->AppendRecord({QVariant(), names[i], 10.5 * (i + 1), QVariant(), i % 2 == 0, QVariant()});
  // Returning on the first record is what Navigation relies on when it checks Bof before any move.
  t->First();
  return t;
}

} // namespace

class DataSetApi : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // An appended record posted without any assignment holds Null in every field type, and each
  // typed getter turns that Null into its empty value: empty text, 0, 0.0, a default Currency,
  // false or empty bytes.
  void NullReadsAsZeroFalseEmpty()
  {
    TMemTable t;
    t.AddField(QStringLiteral("s"), ftString, 10);
    t.AddField(QStringLiteral("i"), ftInteger);
    t.AddField(QStringLiteral("f"), ftFloat);
    t.AddField(QStringLiteral("c"), ftCurrency);
    t.AddField(QStringLiteral("b"), ftBoolean);
    t.AddField(QStringLiteral("d"), ftDateTime);
    t.AddField(QStringLiteral("m"), ftBlob);
    t.Open();
    t.Append();
    t.Post();
    for (int i = 0; i < t.FieldCount(); ++i) {
      QVERIFY(t.Fields(i).IsNull());
      QVERIFY(!t.Fields(i).Value().isValid());
    }
    // "S" and "F" differ in case from the added fields "s" and "f", so FieldByName matches names
    // without regard to case.
    QCOMPARE(t.FieldByName(QStringLiteral("S")).AsString(), QString());
    QCOMPARE(t.FieldByName(QStringLiteral("i")).AsInteger(), 0);
    QCOMPARE(t.FieldByName(QStringLiteral("F")).AsFloat(), 0.0);
    QCOMPARE(t.FieldByName(QStringLiteral("c")).AsCurrency(), Currency());
    QCOMPARE(t.FieldByName(QStringLiteral("b")).AsBoolean(), false);
    QCOMPARE(t.FieldByName(QStringLiteral("d")).AsDateTime(), 0.0);
    QVERIFY(t.FieldByName(QStringLiteral("m")).AsBytes().isEmpty());
    // An unknown name has two outcomes: FindField reports it with nullptr, while FieldByName
    // throws EDatabaseError.
    QVERIFY(t.FindField(QStringLiteral("nope")) == nullptr);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.FieldByName(QStringLiteral("nope")));
  }

  void TypedValuesRoundTrip_data()
  {
    // The type is carried as an int and cast back to TFieldType in the test. Each row gives the
    // value written and the AsString and AsFloat expected after Post.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<double>("asFloat");
    // The leading blank is dropped when text is converted to an integer.
    QTest::newRow("integer from text") << int(ftInteger) << QVariant(QStringLiteral(" 42")) << "42" << 42.0;
    QTest::newRow("float") << int(ftFloat) << QVariant(12.25) << "12.25" << 12.25;
    // The apostrophe is accepted as a thousands separator, so "1'234.5" reads as 1234.5.
    QTest::newRow("float from text with thousands") << int(ftFloat) << QVariant(QStringLiteral("1'234.5")) << "1234.5" << 1234.5;
    QTest::newRow("currency from text") << int(ftCurrency) << QVariant(QStringLiteral("12.3456")) << "12.3456" << 12.3456;
    QTest::newRow("currency") << int(ftCurrency) << QVariant(19.95) << "19.95" << 19.95;
    QTest::newRow("largeint") << int(ftLargeint) << QVariant(qlonglong(5000000000LL)) << "5000000000" << 5e9;
    QTest::newRow("boolean from text") << int(ftBoolean) << QVariant(QStringLiteral("True")) << "True" << 1.0;
    // A date field keeps only the whole day: 45000.75 is stored as 45000 and shown as
    // "15.03.2023".
    QTest::newRow("date drops time") << int(ftDate) << QVariant(45000.75) << "15.03.2023" << 45000.0;
    // 18:00 is three quarters of a day, so the text reads back as 45000 + 0.75 = 45000.75.
    QTest::newRow("date from text") << int(ftDateTime) << QVariant(QStringLiteral("15.03.2023 18:00")) << "15.03.2023 18:00:00"
                                    << 45000.75;
    // Empty text is stored as Null, which reads back as "" and 0.
    QTest::newRow("empty text is null") << int(ftInteger) << QVariant(QString()) << "" << 0.0;
  }
  void TypedValuesRoundTrip()
  {
    QFETCH(int, type);
    QFETCH(QVariant, in);
    QFETCH(QString, asString);
    QFETCH(double, asFloat);
    TMemTable t;
    // AddField returns a reference that the test keeps using after Open, Append and Post.
    TField &f = t.AddField(QStringLiteral("v"), TFieldType(type));
    t.Open();
    t.Append();
    f.SetValue(in);
    t.Post();
    QCOMPARE(f.AsString(), asString);
    QCOMPARE(f.AsFloat(), asFloat);
  }

  // Shows the write checks one by one. Writing in browse state, out-of-range numbers, read-only
  // fields and a missing Required value all raise EDatabaseError, while unparsable text raises
  // EConvertError. A failed Post leaves the record in insert state, so it can be completed and
  // posted again.
  void BadValuesAreRefused()
  {
    TMemTable t;
    TField &i = t.AddField(QStringLiteral("i"), ftSmallint);
    TField &ro = t.AddField(QStringLiteral("ro"), ftInteger);
    ro.ReadOnly = true;
    t.Open();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, i.SetAsInteger(1)); // browse state
    t.Append();
    QVERIFY_THROWS_EXCEPTION(EConvertError, i.SetAsString(QStringLiteral("abc")));
    // 40000 is above the smallint maximum of 32767, which is a range error and not a conversion
    // error.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, i.SetAsInteger(40000));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ro.SetAsInteger(1));
    i.Required = true;
    // Required is checked at Post, not when it is set, and the Null in i makes this Post fail.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Post());
    QCOMPARE(t.State(), dsInsert);
    i.SetAsInteger(7);
    t.Post();
    QCOMPARE(t.RecordCount(), 1);
  }

  void NumberTextsThatAreNoNumbers_data()
  {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // Every NaN and infinity spelling is tried against each of the four number-like types.
    for (const char *text : {"nan", "NAN", "inf", "-inf", "+Inf", "infinity"}) {
      QTest::addRow("float %s", text) << int(ftFloat) << QString::fromLatin1(text);
      QTest::addRow("date %s", text) << int(ftDate) << QString::fromLatin1(text);
      QTest::addRow("date-time %s", text) << int(ftDateTime) << QString::fromLatin1(text);
      QTest::addRow("currency %s", text) << int(ftCurrency) << QString::fromLatin1(text);
    }
    // The largest currency is 922337203685477.5807, so one unit above it must be refused.
    QTest::newRow("currency beyond the largest") << int(ftCurrency) << "922337203685477.5808";
    // Rounding to four decimals turns .58075 into .5808, which passes the largest value, so this
    // text is refused as well.
    QTest::newRow("currency rounding beyond the largest") << int(ftCurrency) << "922'337'203'685'477.58075";
  }
  void NumberTextsThatAreNoNumbers()
  {
    // Typed into a field they are refused with a conversion error and the
    // field keeps its value; read from a text field they are refused too.
    QFETCH(int, type);
    QFETCH(QString, text);
    TMemTable t;
    TField &f = t.AddField(QStringLiteral("v"), TFieldType(type));
    TField &s = t.AddField(QStringLiteral("s"), ftString, 40);
    t.Open();
    t.Append();
    // The field first gets 1, so the check after the refused sets can show that the field kept
    // that value.
    f.SetAsString(QStringLiteral("1"));
    // The same text goes into a plain text field so that its typed getters can be tried on it too.
    s.SetAsString(text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, f.SetAsString(text));
    QVERIFY_THROWS_EXCEPTION(EConvertError, f.SetValue(text));
    QCOMPARE(f.AsFloat(), 1.0);
    // Date and date-time fields are both checked through AsDateTime on the text field.
    if (type == ftCurrency)
      QVERIFY_THROWS_EXCEPTION(EConvertError, s.AsCurrency());
    else if (type == ftFloat)
      QVERIFY_THROWS_EXCEPTION(EConvertError, s.AsFloat());
    else
      QVERIFY_THROWS_EXCEPTION(EConvertError, s.AsDateTime());
    // The refused writes left the record postable.
    t.Post();
  }

  // Currency holds units of 1/10000, and a tie at the fifth decimal rounds to the even unit. For
  // example, 0.00025 is 2.5 units and becomes 2, 0.00015 is 1.5 units and also becomes 2, and
  // 0.12345 is 1234.5 units and becomes 1234.
  void CurrencyTextsAreReadExactly_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("scaled");
    QTest::newRow("tie down to even") << "0.00025" << qint64(2);
    QTest::newRow("tie up to even") << "0.00015" << qint64(2);
    QTest::newRow("tie on the fourth decimal") << "0.12345" << qint64(1234);
    // -1234567.89015 is -12345678901.5 units, and the tie goes to the even -12345678902.
    QTest::newRow("thousands separators") << "-1'234'567.89015" << qint64(-12345678902);
    QTest::newRow("largest") << "922'337'203'685'477.5807" << std::numeric_limits<qint64>::max();
    // 2.5E-3 is 0.0025, which is exactly 25 units.
    QTest::newRow("exponent") << "2.5E-3" << qint64(25);
  }
  void CurrencyTextsAreReadExactly()
  {
    QFETCH(QString, text);
    QFETCH(qint64, scaled);
    TMemTable t;
    TField &c = t.AddField(QStringLiteral("c"), ftCurrency);
    TField &s = t.AddField(QStringLiteral("s"), ftString, 40);
    t.Open();
    t.Append();
    // The text is written both through the currency field and through a text field read back as
    // currency. Both routes must give the same units.
    c.SetAsString(text);
    s.SetAsString(text);
    t.Post();
    QCOMPARE(c.AsCurrency().Scaled(), scaled);
    QCOMPARE(s.AsCurrency().Scaled(), scaled);
  }

  // A whole number becomes currency by multiplying it by 10000, and a product beyond the qint64
  // range is refused with EConvertError.
  void CurrencyFieldRefusesWholeNumbersOutOfRange()
  {
    TMemTable t;
    TField &c = t.AddField(QStringLiteral("c"), ftCurrency);
    TField &big = t.AddField(QStringLiteral("big"), ftLargeint);
    t.Open();
    t.Append();
    // 922337203685477 × 10000 = 9223372036854770000, which is still below the qint64 maximum of
    // 9223372036854775807.
    c.SetAsLargeInt(922337203685477);
    QCOMPARE(c.AsCurrency().Scaled(), qint64(9223372036854770000));
    // 922337203685478 × 10000 = 9223372036854780000, which is above the maximum.
    QVERIFY_THROWS_EXCEPTION(EConvertError, c.SetAsLargeInt(922337203685478));
    QVERIFY_THROWS_EXCEPTION(EConvertError, c.SetValue(qlonglong(-5000000000000000000)));
    big.SetAsLargeInt(1000000000000000);
    // Reading 1e15 from a largeint field as currency would need 1e19 units, so the read throws.
    QVERIFY_THROWS_EXCEPTION(EConvertError, big.AsCurrency());
    // Cancel throws the half-filled insert away.
    t.Cancel();
  }

  // Records every dataset, field and data-source event in order. The expected lists show State
  // logged as 2 after Edit, 3 after Insert and 1 after Post or Cancel.
  void EditPostCancelWithEvents()
  {
    auto t = MakeRooms();
    QStringList log;
    t->BeforeEdit = [&](TDataSet &) { log << QStringLiteral("BeforeEdit"); };
    t->AfterEdit = [&](TDataSet &) { log << QStringLiteral("AfterEdit"); };
    t->BeforeInsert = [&](TDataSet &) { log << QStringLiteral("BeforeInsert"); };
    // A field set inside OnNewRecord still raises the field and data-change events. Even so,
    // AfterInsert logs Modified as 0, so this default does not count as a user change.
    t->OnNewRecord = [&](TDataSet &d) {
      log << QStringLiteral("OnNewRecord");
      d.FieldByName(QStringLiteral("Aktiv")).SetAsBoolean(true);
    };
    t->AfterInsert = [&](TDataSet &d) { log << QStringLiteral("AfterInsert:%1").arg(d.Modified()); };
    t->BeforePost = [&](TDataSet &) { log << QStringLiteral("BeforePost"); };
    t->AfterPost = [&](TDataSet &) { log << QStringLiteral("AfterPost"); };
    t->BeforeCancel = [&](TDataSet &) { log << QStringLiteral("BeforeCancel"); };
    t->AfterCancel = [&](TDataSet &) { log << QStringLiteral("AfterCancel"); };
    t->AfterScroll = [&](TDataSet &) { log << QStringLiteral("AfterScroll"); };
    t->OnStateChange = [&](TDataSet &d) { log << QStringLiteral("State:%1").arg(int(d.State())); };
    t->OnFieldChange = [&](TField &f) { log << QStringLiteral("Change:") + f.FieldName(); };
    TDataSource src(t.get());
    // A field change passes that field to OnDataChange. A change of the whole record passes
    // nullptr, which is logged as "-".
    src.OnDataChange = [&](TDataSource &, TField *f) { log << QStringLiteral("DataChange:") + (f ? f->FieldName() : QStringLiteral("-")); };

    TField &flaeche = t->FieldByName(QStringLiteral("flaeche"));
    t->Edit();
    flaeche.SetAsFloat(99);
    // While the edit is pending, OldValue still holds the posted 10.5 and the field already reads
    // 99.
    QCOMPARE(flaeche.OldValue().toDouble(), 10.5);
    t->Post();
    QCOMPARE(flaeche.AsFloat(), 99.0);
    QCOMPARE(log, QStringList({"BeforeEdit", "State:2", "AfterEdit", "Change:Flaeche", "DataChange:Flaeche", "BeforePost",
                               "State:1", "DataChange:-", "AfterPost"}));
    log.clear();
    t->Edit();
    flaeche.SetAsFloat(1);
    t->Cancel();
    QCOMPARE(flaeche.AsFloat(), 99.0);
    QCOMPARE(log, QStringList({"BeforeEdit", "State:2", "AfterEdit", "Change:Flaeche", "DataChange:Flaeche", "BeforeCancel",
                               "State:1", "DataChange:-", "AfterCancel"}));
    log.clear();
    // The log is cleared after Last so that the scroll events of Last stay out of the insert's
    // expected list.
    t->Last();
    log.clear();
    t->Insert();
    // Insert ends with AfterScroll, since the cursor moves to the new record.
    QCOMPARE(log, QStringList({"BeforeInsert", "State:3", "OnNewRecord", "Change:Aktiv", "DataChange:Aktiv", "DataChange:-",
                               "AfterInsert:0", "AfterScroll"}));
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
    t->Post();
    // Insert puts the record before the current (last) one.
    QCOMPARE(t->RecNo(), 5);
    // Five IDs were already used, so the auto-increment gives the inserted record ID 6.
    QCOMPARE(t->RecordCount(), 6);
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 6);
    QVERIFY(t->FieldByName(QStringLiteral("Aktiv")).AsBoolean());
    // Moving posts a pending edit.
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu 2"));
    t->First();
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("Neu 2")));
  }

  // Cancel called from BeforePost discards the record instead of failing the Post. The state
  // returns to browse, the record count is unchanged and AfterPost is not called.
  void BeforePostThatCancels()
  {
    auto t = MakeRooms();
    // Record logic: a record the user did not change is discarded.
    bool userModified = false;
    int afterPost = 0;
    t->BeforePost = [&](TDataSet &d) {
      if (!userModified)
        d.Cancel();
    };
    t->AfterPost = [&](TDataSet &) { ++afterPost; };
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Default"));
    t->Post();
    QCOMPARE(t->State(), dsBrowse);
    QCOMPARE(t->RecordCount(), 5);
    QCOMPARE(afterPost, 0);
    userModified = true;
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Echt"));
    t->Post();
    QCOMPARE(t->RecordCount(), 6);
    QCOMPARE(afterPost, 1);
  }

  void LocateWithAndWithoutCase_data()
  {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<int>("options");
    // The expected positions refer to the five rooms: 1 Büro, 2 Gang, 3 büro 2, 4 WC and 5 Lager.
    QTest::addColumn<int>("recNo"); // 0 = not found
    QTest::newRow("exact") << "Name" << QVariant(QStringLiteral("Gang")) << 0 << 2;
    // The field name "name" is matched without case, but the value "GANG" does not match "Gang"
    // unless loCaseInsensitive is set.
    QTest::newRow("case differs") << "name" << QVariant(QStringLiteral("GANG")) << 0 << 0;
    QTest::newRow("without case") << "NAME" << QVariant(QStringLiteral("GANG")) << int(loCaseInsensitive) << 2;
    // With case, "bü" is a prefix of "büro 2" (record 3) but not of "Büro".
    QTest::newRow("partial") << "Name" << QVariant(QStringLiteral("bü")) << int(loPartialKey) << 3;
    // Without case, "BÜ" already matches "Büro" at record 1, which comes first.
    QTest::newRow("partial without case") << "Name" << QVariant(QStringLiteral("BÜ")) << int(loPartialKey | loCaseInsensitive) << 1;
    // The text "42" is compared as a number against Flaeche, and record 4 holds 42.
    QTest::newRow("number as text") << "Flaeche" << QVariant(QStringLiteral("42")) << 0 << 4;
    QTest::newRow("not a number") << "Flaeche" << QVariant(QStringLiteral("x")) << 0 << 0;
    // Several fields are separated by ';' and their values come as a QVariantList in the same
    // order. Lager is record 5 with Aktiv true.
    QTest::newRow("two fields") << "Name;Aktiv" << QVariant(QVariantList{QStringLiteral("Lager"), true}) << 0 << 5;
    QTest::newRow("two fields, one differs") << "Name;Aktiv" << QVariant(QVariantList{QStringLiteral("Lager"), false}) << 0 << 0;
    // Every room has a Null Datum, so a Null key finds record 1. The extra records all have a
    // Datum, so they do not change this.
    QTest::newRow("null") << "Datum" << QVariant() << 0 << 1;
  }
  void LocateWithAndWithoutCase()
  {
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(int, options);
    QFETCH(int, recNo);
    // Small and large tables: the large one goes through the hash index.
    for (int extra : {0, 200}) {
      auto t = MakeRooms();
      // The extra records have names, areas and dates that none of the data rows look for.
      for (int i = 0; i < extra; ++i)
        t->AppendRecord({QVariant(), QStringLiteral("x%1").arg(i), 1000.0 + i, QVariant(), false, 45000.0});
      // Starting from the last record lets a failed Locate be seen leaving the cursor where it
      // was, at record extra + 5.
      t->Last();
      QCOMPARE(t->Locate(fields, values, options), recNo != 0);
      QCOMPARE(t->RecNo(), recNo != 0 ? recNo : extra + 5);
    }
  }

  // Through the hash index a text key without case finds what the scan of a
  // small table finds: each character folded as QString::compare folds it,
  // beyond ASCII and the basic plane too; a Null cell is no text.
  void LocateWithoutCaseBeyondASCII_data()
  {
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<int>("recNo"); // 0 = not found
    QTest::newRow("umlaut") << QVariant(QStringLiteral("ÄRGER")) << 1;
    QTest::newRow("final sigma") << QVariant(QStringLiteral("ΣΊΣΥΦΟΣ")) << 2;
    QTest::newRow("outside the basic plane") << QVariant(QStringLiteral("𐐀𐐁")) << 3;
    // Folding goes one character at a time, so "ß" is not expanded to "SS" and "STRASSE" finds
    // nothing.
    QTest::newRow("no full folding") << QVariant(QStringLiteral("STRASSE")) << 0;
    QTest::newRow("sharp s") << QVariant(QStringLiteral("STRAßE")) << 4;
    QTest::newRow("text \\x01") << QVariant(QStringLiteral("\x01")) << 5;
    // The Null key matches only the Null cell at record 6, not the text records.
    QTest::newRow("null") << QVariant() << 6;
  }
  void LocateWithoutCaseBeyondASCII()
  {
    QFETCH(QVariant, key);
    QFETCH(int, recNo);
    for (int extra : {0, 200}) {
      TMemTable t;
      t.AddField(QStringLiteral("Name"), ftWideString, 40);
      t.Open();
      for (const QVariant &v : {QVariant(QStringLiteral("ärger")), QVariant(QStringLiteral("σίσυφος")),
                                QVariant(QStringLiteral("\U00010428\U00010429")), QVariant(QStringLiteral("straße")),
                                QVariant(QStringLiteral("\x01")), QVariant()})
        t.AppendRecord({v});
      for (int i = 0; i < extra; ++i)
        t.AppendRecord({QStringLiteral("x%1").arg(i)});
      t.Last();
      QCOMPARE(t.Locate(QStringLiteral("Name"), key, loCaseInsensitive), recNo != 0);
      QCOMPARE(t.RecNo(), recNo != 0 ? recNo : extra + 6);
    }
  }

  // The Locate index has to follow renamed and deleted records. The table has 105 records, so
  // "r50" is record 56.
  void IndexFollowsEditsAndDeletes()
  {
    auto t = MakeRooms();
    for (int i = 0; i < 100; ++i)
      t->AppendRecord({QVariant(), QStringLiteral("r%1").arg(i), double(i), QVariant(), false, QVariant()});
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("r50")));
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("renamed"));
    t->Post();
    QVERIFY(!t->Locate(QStringLiteral("Name"), QStringLiteral("r50")));
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("RENAMED"), loCaseInsensitive));
    // After the edit the new name is found with case and without it, and the old name is gone.
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("renamed")));
    t->Delete();
    QVERIFY(!t->Locate(QStringLiteral("Name"), QStringLiteral("renamed")));
    // Duplicate keys: the first in dataset order wins.
    t->First();
    // The record inserted at the front duplicates the "r99" appended at position 105. Locate picks
    // record 1, which comes first.
    t->Insert();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("r99"));
    t->Post();
    t->Last();
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("r99")));
    QCOMPARE(t->RecNo(), 1);
  }

  // Locate on numbers, flags, amounts and dates finds the record a walk
  // finds, through duplicate keys, Null, -0, edits of keys, single and bulk
  // deletes and appends.
  void LocateByNumbersFindsWhatAWalkFinds()
  {
    // This table's AddField takes the type first, then the name, then the size.
    TBCMemData t;
    t.AddField(ftInteger, QStringLiteral("I"), 0);
    t.AddField(ftFloat, QStringLiteral("F"), 0);
    t.AddField(ftCurrency, QStringLiteral("C"), 0);
    t.AddField(ftBoolean, QStringLiteral("B"), 0);
    t.AddField(ftDateTime, QStringLiteral("D"), 0);
    t.Open();
    // Every 11th index gives Null. Each column adds its own offset to i, so the Nulls of different
    // columns fall on different records.
    auto cell = [](int i, QVariant AValue) { return i % 11 == 0 ? QVariant() : AValue; };
    auto append = [&](int i) {
      // F is 0.0 or -0.0 when i is a multiple of 5 (-0.0 when i is a multiple of 10), otherwise (i
      // % 9) × 0.1. C is (i % 6) × 12345 units, that is 0, 1.2345, 2.469 and so on up to 6.1725. D
      // is a day from 45000.25 to 45003.25.
      t.AppendRecord({cell(i, i % 7), cell(i + 1, i % 5 == 0 ? (i % 10 == 0 ? -0.0 : 0.0) : i % 9 * 0.1),
                      cell(i + 2, QVariant::fromValue(Currency::FromScaled(qint64(i % 6) * 12345))), cell(i + 3, i % 3 == 0),
                      cell(i + 4, 45000.0 + i % 4 + 0.25)});
    };
    for (int i = 0; i < 300; ++i)
      append(i);
    const QStringList fields = {"I", "F", "C", "B", "D"};
    // For each field the probes are Null, values present in the data, and values absent from it,
    // such as 1.0 for C and 45004.25 for D. For F, 0.30000000000000004 is the double that 3 × 0.1
    // gives, while 0.3 is a different double.
    const QList<QVariantList> probes = {
        {QVariant(), 0, 3, 6, 7},
        {QVariant(), 0.0, -0.0, 0.1 * 4, 0.30000000000000004, 0.3, 0.8, 5.0},
        {QVariant(), 2.469, 6.1725, 1.0},
        {QVariant(), true, false},
        {QVariant(), 45000.25, 45003.25, 45004.25}};
    // For each probe the check walks from the first record to find the first match by its own
    // rules. Null matches only Null, currency is compared after Currency::FromDouble, and other
    // numbers through AsFloat, so -0.0 equals 0.0. It then fails if Locate lands on any other
    // record number, or finds a record where the walk finds none.
    auto check = [&](const char *AStep) {
      for (int k = 0; k < fields.size(); ++k) {
        TField &f = t.FieldByName(fields[k]);
        for (const QVariant &probe : probes[k]) {
          int expected = 0;
          for (t.First(); !t.Eof() && expected == 0; t.Next()) {
            bool same;
            if (!probe.isValid())
              same = f.IsNull();
            else if (f.IsNull())
              same = false;
            else if (f.DataType() == ftBoolean)
              same = f.AsBoolean() == probe.toBool();
            else if (f.DataType() == ftCurrency)
              same = f.AsCurrency() == Currency::FromDouble(probe.toDouble());
            else
              same = f.AsFloat() == probe.toDouble();
            if (same)
              expected = t.RecNo();
          }
          const int got = t.Locate(fields[k], probe) ? t.RecNo() : 0;
          if (got != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2 = %3 found at %4, a walk finds %5")
                                 .arg(QLatin1String(AStep), fields[k], probe.toString())
                                 .arg(got)
                                 .arg(expected)));
        }
      }
    };
    check("loaded");
    // Edits move records between keys, also to and from Null.
    for (int n = 1; n <= 40; ++n) {
      // Every seventh record, from 7 to 280, gets new I, F and B values, some of them Null.
      t.SetRecNo(n * 7);
      t.Edit();
      t.FieldByName(QStringLiteral("I")).SetValue(n % 4 == 0 ? QVariant() : QVariant(n % 8));
      t.FieldByName(QStringLiteral("F")).SetValue(n % 3 == 0 ? QVariant() : QVariant(n % 2 == 0 ? 0.0 : 0.8));
      t.FieldByName(QStringLiteral("B")).SetValue(n % 5 == 0 ? QVariant() : QVariant(n % 2 == 0));
      t.Post();
    }
    check("edited");
    for (int n = 0; n < 30; ++n) {
      // Each delete shifts the numbers behind it, so 1 + n × 3 hits a different record than it
      // would have before the deletes.
      t.SetRecNo(1 + n * 3);
      t.Delete();
    }
    check("deleted one by one");
    t.SetFilter(QStringLiteral("I = 3 OR F = 0 OR D = 45001.25"));
    t.SetFiltered(true);
    QVERIFY(t.RecordCount() > 0);
    // Under a filter, DeleteAllRecords removes only the visible records, so the check after
    // unfiltering runs on what is left.
    t.DeleteAllRecords();
    t.SetFiltered(false);
    check("deleted by filter");
    for (int i = 300; i < 360; ++i)
      append(i);
    check("appended");
  }

  // Follows bookmarks through deletes and a sort. WC is record 4 at first. After Büro and büro 2
  // go, WC is record 2 of Gang, WC and Lager.
  void BookmarksAcrossDeletes()
  {
    auto t = MakeRooms();
    t->SetRecNo(4);
    const TBookmark wc = t->GetBookmark();
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("WC"));
    t->First();
    const TBookmark first = t->GetBookmark();
    t->Delete();
    QVERIFY(!t->BookmarkValid(first));
    QVERIFY(!t->GotoBookmark(first));
    t->Next();
    // Deleting the first record left the cursor on Gang, so Next lands on büro 2.
    t->Delete(); // büro 2
    QVERIFY(t->GotoBookmark(wc));
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("WC"));
    QCOMPARE(t->RecNo(), 2);
    // Sorting keeps bookmarks.
    t->SortOn(QStringLiteral("Flaeche DESC"));
    QVERIFY(t->GotoBookmark(wc));
    // Sorted by Flaeche descending, the order is Lager (52.5), WC (42) and Gang (21), so WC is
    // still record 2.
    QCOMPARE(t->RecNo(), 2);
    t->First();
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Lager"));
    // Delete the last record: the cursor goes to the new last one.
    t->Last();
    t->Delete();
    QVERIFY(t->Eof());
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("WC"));
    t->Delete();
    t->Delete();
    QVERIFY(t->IsEmpty());
    QVERIFY(t->Eof() && t->Bof());
    // Delete on an empty table throws EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Delete());
  }

  void Navigation()
  {
    auto t = MakeRooms();
    QVERIFY(t->Bof());
    int n = 0;
    for (t->First(); !t->Eof(); t->Next())
      ++n;
    QCOMPARE(n, 5);
    // After the walk reaches Eof, RecNo still reports the last record, 5.
    QCOMPARE(t->RecNo(), 5);
    t->Prior();
    QCOMPARE(t->RecNo(), 4);
    // From record 4 only three steps back are possible, so MoveBy returns the distance actually
    // moved, -3, and the cursor is at Bof.
    QCOMPARE(t->MoveBy(-10), -3);
    QVERIFY(t->Bof());
    TMemTable empty;
    empty.AddField(QStringLiteral("a"), ftInteger);
    empty.Open();
    QVERIFY(empty.Eof() && empty.Bof());
    QCOMPARE(empty.RecNo(), 0);
    // Edit on an empty table switches to insert, as the trailing comment states.
    empty.Edit(); // an empty table is inserted into
    QCOMPARE(empty.State(), dsInsert);
  }

  void Filters_data()
  {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("names");
    // The expected names refer to the five rooms. ID 3 is büro 2.
    QTest::newRow("foreign key form") << "ID = " + QString::number(3) << 0 << QStringList{"büro 2"};
    // büro 2 (31.5) and Lager (52.5) pass the AND, and WC passes by its name. Results come in
    // dataset order.
    QTest::newRow("and or") << "(Flaeche > 20 AND Aktiv = True) OR Name = 'WC'" << 0 << QStringList{"büro 2", "WC", "Lager"};
    // A trailing '*' is a prefix match. With case, only büro 2 starts with a lower-case b.
    QTest::newRow("prefix") << "Name = 'b*'" << 0 << QStringList{"büro 2"};
    QTest::newRow("prefix without case") << "Name = 'b*'" << int(foCaseInsensitive) << QStringList{"Büro", "büro 2"};
    // With foNoPartialCompare the '*' is taken literally, and no name is "b*".
    QTest::newRow("no partial compare") << "Name = 'b*'" << int(foNoPartialCompare) << QStringList{};
    QTest::newRow("not") << "NOT Name <> 'Gang'" << 0 << QStringList{"Gang"};
    QTest::newRow("is null") << "Datum IS NULL AND Flaeche <= 21" << 0 << QStringList{"Büro", "Gang"};
    QTest::newRow("literal first") << "30 < Flaeche" << 0 << QStringList{"büro 2", "WC", "Lager"};
    // A doubled quote stands for one quote inside a literal.
    QTest::newRow("quote inside") << "Name <> 'it''s'" << 0 << QStringList{"Büro", "Gang", "büro 2", "WC", "Lager"};
    // Text comparisons in the German order, umlauts with their base letter.
    QTest::newRow("umlaut before z") << "Name < 'Bz'" << 0 << QStringList{"Büro", "büro 2"};
    QTest::newRow("nothing after Z") << "Name > 'Z'" << 0 << QStringList{};
    // Without case, "Büro" ties with "buro" on its letters and passes >=. Gang lies below "H".
    QTest::newRow("between") << "Name >= 'buro' AND Name < 'H'" << int(foCaseInsensitive) << QStringList{"Büro", "Gang", "büro 2"};
    // When the letters tie, lower case comes before upper case. So "Büro" and "büro 2" are both
    // above "büro" and nothing passes.
    QTest::newRow("upper case after lower") << "Name <= 'büro'" << 0 << QStringList{};
    QTest::newRow("without case equal") << "Name <= 'büro'" << int(foCaseInsensitive) << QStringList{"Büro"};
    QTest::newRow("integer") << "ID >= 4" << 0 << QStringList{"WC", "Lager"};
    QTest::newRow("flag off") << "Aktiv = FALSE" << 0 << QStringList{"Gang", "WC"};
    // A flag compared with the number 1 behaves like a comparison with True.
    QTest::newRow("flag as number") << "Aktiv <> 1" << 0 << QStringList{"Gang", "WC"};
    // Betrag is Null in every room, so only Flaeche = 42 (WC) passes.
    QTest::newRow("amount") << "Betrag IS NOT NULL OR Flaeche = 42" << 0 << QStringList{"WC"};
  }
  void Filters()
  {
    QFETCH(QString, filter);
    QFETCH(int, options);
    QFETCH(QStringList, names);
    auto t = MakeRooms();
    t->SetFilterOptions(options);
    t->SetFilter(filter);
    t->SetFiltered(true);
    QStringList got;
    for (t->First(); !t->Eof(); t->Next())
      got << t->FieldByName(QStringLiteral("Name")).AsString();
    QCOMPARE(got, names);
    // Under the filter RecordCount counts only the visible records, and it returns to 5 once
    // filtering is off.
    QCOMPARE(t->RecordCount(), names.size());
    t->SetFiltered(false);
    QCOMPARE(t->RecordCount(), 5);
  }

  void SortOnUsesTheGermanOrder()
  {
    auto t = MakeRooms();
    // Ä sorts with A and Ö with O, as the expected lists show.
    for (const QString &n : {QStringLiteral("Zwischenraum"), QStringLiteral("Ärztezimmer"), QStringLiteral("Archiv"),
                             QStringLiteral("archiv"), QStringLiteral("Öllager")})
      t->AppendRecord({QVariant(), n});
    auto names = [&t] {
      QStringList r;
      for (t->First(); !t->Eof(); t->Next())
        r << t->FieldByName(QStringLiteral("Name")).AsString();
      return r;
    };
    t->SortOn(QStringLiteral("Name"));
    // Without case the sort is stable: "Archiv" stays before "archiv".
    QCOMPARE(names(), (QStringList{"Archiv", "archiv", "Ärztezimmer", "Büro", "büro 2", "Gang", "Lager", "Öllager", "WC",
                                   "Zwischenraum"}));
    // In descending order "Archiv" still precedes "archiv", which shows that equal keys keep their
    // order.
    t->SortOn(QStringLiteral("Name DESC"), false);
    QCOMPARE(names(), (QStringList{"Zwischenraum", "WC", "Öllager", "Lager", "Gang", "büro 2", "Büro", "Ärztezimmer", "Archiv",
                                   "archiv"}));
  }

  void FilterOfDeepNestingOrLongChainsDoesNotCrash()
  {
    auto t = MakeRooms();
    // A nesting depth of one million must produce EDatabaseError rather than exhaust the stack.
    const int n = 1000000;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetFilter(QString(n, QLatin1Char('(')) + QStringLiteral("ID = 1")));
    QStringList nots;
    for (int i = 0; i < n; ++i)
      nots << QStringLiteral("NOT");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetFilter(nots.join(QLatin1Char(' ')) + QStringLiteral(" ID = 1")));
    // A long generated chain is a valid filter.
    QStringList ids;
    // The terms alternate between ID = 99 and ID = 3, and only ID 3 (büro 2) exists among them.
    for (int i = 0; i < n; ++i)
      ids << QStringLiteral("ID = %1").arg(i % 2 ? 3 : 99);
    t->SetFilter(ids.join(QStringLiteral(" OR ")));
    t->SetFiltered(true);
    QCOMPARE(t->RecordCount(), 1);
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("büro 2"));
    // Because the table is still filtered, the new text applies at once. büro 2 passes the first
    // group and Gang (ID 2) passes the second, giving 2.
    t->SetFilter(QStringLiteral("(ID > 1 AND Aktiv = True AND NOT Name = 'Lager') OR (ID = 2 AND ID = 2)"));
    QCOMPARE(t->RecordCount(), 2);
    t->SetFilter(QString());
    t->SetFiltered(false);
  }

  void FilterHidesAndLocateRespectsIt()
  {
    auto t = MakeRooms();
    t->SetFilter(QStringLiteral("Aktiv = True"));
    t->SetFiltered(true);
    QVERIFY(!t->Locate(QStringLiteral("Name"), QStringLiteral("Gang")));
    // Gang and WC have Aktiv false and are hidden, so Locate cannot find them even by exact name.
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("WC"), 0) == false);
    QVERIFY(t->Locate(QStringLiteral("Name"), QStringLiteral("büro 2")));
    // büro 2 is the second of the visible records Büro, büro 2 and Lager.
    QCOMPARE(t->RecNo(), 2);
    // A posted record that no longer passes leaves the view.
    t->Edit();
    t->FieldByName(QStringLiteral("Aktiv")).SetAsBoolean(false);
    t->Post();
    QCOMPARE(t->RecordCount(), 2);
    // The edited record drops out of the view on Post, and the cursor moves on to Lager.
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Lager"));
    // OnFilterRecord reads the record under test through the fields.
    t->SetFilter(QString());
    t->OnFilterRecord = [](TDataSet &d, bool &accept) { accept = d.FieldByName(QStringLiteral("Name")).AsString().size() <= 4; };
    // With an empty filter text, OnFilterRecord alone decides. Büro, Gang and WC have at most four
    // characters, while büro 2 and Lager have more.
    t->Refilter();
    QCOMPARE(t->RecordCount(), 3);
    // Incomplete filter text is refused when it is set.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetFilter(QStringLiteral("Name = ")));
  }

  // A filter kept over a close and a new set of fields reads the field of
  // its name, wherever it now stands and whatever its type.
  void FilterFollowsANewSetOfFields()
  {
    TMemTable t;
    // First layout: B is i % 3, so B = 2 holds for i = 2 and i = 5.
    t.AddField(QStringLiteral("A"), ftInteger);
    t.AddField(QStringLiteral("B"), ftInteger);
    t.Open();
    for (int i = 0; i < 6; ++i)
      t.AppendRecord({i, i % 3});
    t.SetFilter(QStringLiteral("B = 2"));
    t.SetFiltered(true);
    QCOMPARE(t.RecordCount(), 2);
    t.Close();
    t.ClearFields();
    // Second layout: B is now text and comes first. The text "2" passes B = 2 for the three even
    // i.
    t.AddField(QStringLiteral("B"), ftString, 10);
    t.AddField(QStringLiteral("A"), ftInteger);
    t.Open();
    for (int i = 0; i < 6; ++i)
      t.AppendRecord({QString::number(i % 2 == 0 ? 2 : 5), 2});
    QCOMPARE(t.RecordCount(), 3);
    t.Close();
    t.ClearFields();
    t.AddField(QStringLiteral("A"), ftInteger);
    // Third layout: the field is spelled "b" and is a float. Only i = 4 stores exactly 2.0.
    t.AddField(QStringLiteral("b"), ftFloat);
    t.Open();
    for (int i = 0; i < 6; ++i)
      t.AppendRecord({2, i == 4 ? 2.0 : 2.5});
    QCOMPARE(t.RecordCount(), 1);
  }

  // A field the table lacks fails where the filter is set, whatever the
  // records hold, and the old filter stays (a fuzz finding: the error came
  // from a later walk, once a record reached that comparison).
  void FilterWithMissingFieldFailsWhenSet()
  {
    auto t = MakeRooms();
    const QString bad = QStringLiteral("(ID > 2 AND Ahtiv = True AND NOT Name = 'Lager') OR (ID = 2 AND ID = 2)");
    t->SetFilter(QStringLiteral("Aktiv = True"));
    t->SetFiltered(true);
    // Setting a filter that names a missing field throws at once, and the filter already in force
    // stays, with its 3 records.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetFilter(bad));
    QCOMPARE(t->Filter(), QStringLiteral("Aktiv = True"));
    QCOMPARE(t->RecordCount(), 3);
    t->SetFiltered(false);
    // With filtering off the text is only stored. It is checked when filtering is switched on,
    // which throws and leaves Filtered false.
    t->SetFilter(bad); // not applied yet
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetFiltered(true));
    QVERIFY(!t->Filtered());
    int n = 0;
    for (t->First(); !t->Eof(); t->Next())
      ++n;
    QCOMPARE(n, 5);
  }

  void FilteredCountsFollowEveryChange()
  {
    // Under a filter the count and the record number are kept between
    // calls: after every kind of change they must still equal a fresh count.
    TMemTable t;
    t.AddField(QStringLiteral("ID"), ftInteger);
    t.AddField(QStringLiteral("Wert"), ftInteger);
    t.Open();
    for (int i = 0; i < 60; ++i)
      t.AppendRecord({i, i % 3});
    t.SetFilter(QStringLiteral("Wert < 2"));
    t.SetFiltered(true);
    quint32 seed = 7;
    // A fixed-seed linear congruential generator makes the 3000 random steps the same on every
    // run.
    auto random = [&seed](int AMax) {
      seed = seed * 1103515245u + 12345u;
      return int((seed >> 16) % quint32(AMax));
    };
    int nextId = 1000;
    for (int step = 0; step < 3000; ++step) {
      const int op = random(12);
      const std::vector<TBookmark> all = t.AllRecords();
      switch (op) {
      case 0: t.First(); break;
      case 1: t.Last(); break;
      case 2:
      case 3: t.Next(); break;
      case 4: t.Prior(); break;
      case 5:
        if (!t.IsEmpty())
          t.Delete();
        break;
      case 6:
        if (!t.IsEmpty()) {
          t.Edit();
          t.FieldByName(QStringLiteral("Wert")).SetAsInteger(random(3));
          t.Post();
        }
        break;
      case 7:
        (random(2) ? static_cast<void>(t.Insert()) : t.Append());
        t.FieldByName(QStringLiteral("ID")).SetAsInteger(nextId++);
        t.FieldByName(QStringLiteral("Wert")).SetAsInteger(random(3));
        t.Post();
        break;
      case 8:
        if (!all.empty())
          t.Locate(QStringLiteral("ID"), t.RecordValue(all[size_t(random(int(all.size())))], 0));
        break;
      case 9:
        if (!all.empty())
          t.GotoBookmark(all[size_t(random(int(all.size())))]);
        break;
      case 10: t.SortOn(random(2) ? QStringLiteral("Wert;ID") : QStringLiteral("ID DESC")); break;
      case 11:
        // std::max keeps the range at least 1 when the view is empty.
        t.SetRecNo(1 + random(std::max(1, t.RecordCount())));
        break;
      }
      // After each step the expected record number is the current bookmark's position in the
      // visible list, or 0 if it is not there. It is checked only when GetBookmark() is
      // non-negative.
      const std::vector<TBookmark> visible = t.VisibleRecords();
      const auto at = std::find(visible.begin(), visible.end(), t.GetBookmark());
      const int expectedRecNo = at == visible.end() ? 0 : int(at - visible.begin()) + 1;
      QCOMPARE(t.RecordCount(), int(visible.size()));
      QCOMPARE(t.IsEmpty(), visible.empty());
      if (t.GetBookmark() >= 0)
        QCOMPARE(t.RecNo(), expectedRecNo);
      // The walks without a list visit the same records in the same order.
      std::vector<TBookmark> walked;
      t.ForEachVisibleRecord([&walked](TBookmark r) { walked.push_back(r); });
      QCOMPARE(walked, visible);
      walked.clear();
      t.ForEachRecord([&walked](TBookmark r) { walked.push_back(r); });
      QCOMPARE(walked, t.AllRecords());
      QCOMPARE(t.AllRecordCount(), int(walked.size()));
      // Topping the table up with 20 records whenever fewer than 10 are visible keeps deletes from
      // emptying it.
      if (t.RecordCount() < 10) // keep the table from running dry
        for (int i = 0; i < 20; ++i)
          t.AppendRecord({nextId++, random(3)});
    }
  }

  void FilteredWalksAndDeletesDoNotRecount()
  {
    // OnFilterRecord counts how often records are tested: a walk that reads
    // RecNo and RecordCount and deleting all visible records test each
    // record a few times, not once per call.
    TBCMemData t;
    t.AddField(ftInteger, QStringLiteral("ID"), 0);
    t.Open();
    const int n = 2000;
    // Odd IDs pass the filter, so 1000 of the 2000 records are visible.
    for (int i = 0; i < n; ++i)
      t.AppendRecord({i});
    int tests = 0;
    t.OnFilterRecord = [&tests](TDataSet &d, bool &accept) {
      ++tests;
      accept = d.FieldByName(QStringLiteral("ID")).AsInteger() % 2 == 1;
    };
    t.SetFiltered(true);
    tests = 0;
    int expected = 0;
    for (t.First(); !t.Eof(); t.Next()) {
      QCOMPARE(t.RecNo(), ++expected);
      QCOMPARE(t.RecordCount(), n / 2);
      QVERIFY(!t.IsEmpty());
    }
    QCOMPARE(expected, n / 2);
    // RecNo and RecordCount are read at each of the 1000 steps, yet the filter runs at most 3 ×
    // 2000 times in total, far fewer than a recount per call would need.
    QVERIFY2(tests <= 3 * n, qPrintable(QString::number(tests)));
    tests = 0;
    t.DeleteAllRecords();
    QVERIFY2(tests <= 4 * n, qPrintable(QString::number(tests)));
    QVERIFY(t.IsEmpty());
    QCOMPARE(t.RecordCount(), 0);
    t.SetFiltered(false);
    // Only the visible odd records were deleted, so the 1000 even ones remain and the first holds
    // ID 0.
    QCOMPARE(t.RecordCount(), n / 2);
    t.First();
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 0);
  }

  void DisableControlsBatchesNotifications()
  {
    auto t = MakeRooms();
    TDataSource src(t.get());
    int changes = 0;
    src.OnDataChange = [&](TDataSource &, TField *) { ++changes; };
    // The calls nest. No data change reaches the source until the second EnableControls, which
    // then sends a single notification.
    t->DisableControls();
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
      t->Edit();
      t->FieldByName(QStringLiteral("Flaeche")).SetAsFloat(1);
      t->Post();
    }
    t->EnableControls();
    QCOMPARE(changes, 0);
    t->EnableControls();
    QCOMPARE(changes, 1);
    // With the data set detached, the source no longer receives changes.
    src.SetDataSet(nullptr);
    t->First();
    QCOMPARE(changes, 1);
  }

  void PostErrorCanAbort()
  {
    class TFailing : public TMemTable
    {
    protected:
      // A post that always fails shows how OnPostError handles it.
      void InternalPost(bool AInserting) override { throw EDatabaseError(QStringLiteral("Schreiben fehlgeschlagen")); }
    };
    TFailing t;
    t.AddField(QStringLiteral("a"), ftInteger);
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("a")).SetAsInteger(1);
    // With no OnPostError handler, the error reaches the caller and the record stays in insert
    // state.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Post());
    QCOMPARE(t.State(), dsInsert);
    // The handler cancels the record, so the next Post does not throw. It ends in browse state
    // with nothing stored.
    t.OnPostError = [](TDataSet &d, const Exception &, TDataAction &) { d.Cancel(); };
    t.Post();
    QCOMPARE(t.State(), dsBrowse);
    QCOMPARE(t.RecordCount(), 0);
  }

  void CopyFromAnotherDataSet()
  {
    auto src = MakeRooms();
    src->SetFilter(QStringLiteral("Aktiv = True"));
    src->SetFiltered(true);
    TMemTable copy;
    // true copies the field structure as well. Only the 3 records visible under the source's
    // filter are copied.
    copy.LoadFromDataSet(*src, true);
    QCOMPARE(copy.FieldCount(), 6);
    QCOMPARE(copy.RecordCount(), 3);
    QCOMPARE(copy.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Büro"));
    // Into an existing structure, matched by name.
    TMemTable narrow;
    narrow.AddField(QStringLiteral("NAME"), ftString, 20);
    narrow.AddField(QStringLiteral("Extra"), ftInteger);
    // Into an existing structure fields are matched by name without case, so "NAME" takes Name.
    // Extra has no counterpart and stays Null.
    narrow.LoadFromDataSet(*src, false);
    QCOMPARE(narrow.RecordCount(), 3);
    narrow.Last();
    QCOMPARE(narrow.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Lager"));
    QVERIFY(narrow.FieldByName(QStringLiteral("Extra")).IsNull());
  }

  // Fields stored alike are copied column by column, others converted; the
  // copy is the same either way and can be searched and extended.
  void CopyAlikeOrConverted_data()
  {
    QTest::addColumn<int>("nameSize");
    QTest::addColumn<int>("idType");
    QTest::newRow("alike") << 50 << int(ftAutoInc);
    QTest::newRow("key as plain integer") << 50 << int(ftInteger);
    QTest::newRow("shorter text") << 4 << int(ftAutoInc);
    QTest::newRow("key as float") << 50 << int(ftFloat);
  }

  void CopyAlikeOrConverted()
  {
    QFETCH(int, nameSize);
    QFETCH(int, idType);
    auto src = MakeRooms();
    src->Last();
    // Lager is deleted, so four source rows remain.
    src->Delete(); // a dead slot in the source is no row of the copy
    TMemTable copy;
    copy.AddField(QStringLiteral("ID"), TFieldType(idType));
    copy.AddField(QStringLiteral("Name"), ftString, nameSize);
    copy.AddField(QStringLiteral("Flaeche"), ftFloat);
    copy.AddField(QStringLiteral("Neu"), ftInteger);
    copy.AddField(QStringLiteral("Aktiv"), ftBoolean);
    copy.Open();
    // A row that exists before the load stays first. The four loaded rows are appended after it,
    // giving 5.
    copy.AppendRecord({99, QStringLiteral("vorher"), 1.0, 7, true});
    copy.LoadFromDataSet(*src, false);
    QCOMPARE(copy.RecordCount(), 5);
    QStringList rows;
    for (copy.First(); !copy.Eof(); copy.Next())
      rows << QStringLiteral("%1 %2 %3 %4 %5")
                  .arg(copy.FieldByName(QStringLiteral("ID")).AsString(), copy.FieldByName(QStringLiteral("Name")).AsString(),
                       copy.FieldByName(QStringLiteral("Flaeche")).AsString(), copy.FieldByName(QStringLiteral("Neu")).AsString(),
                       copy.FieldByName(QStringLiteral("Aktiv")).AsString());
    // The expected rows are the same for every data row. Flaeche 21.0 shows as "21", and the empty
    // column is Neu, which the source lacks.
    QCOMPARE(rows, QStringList({QStringLiteral("99 vorher 1 7 True"), QStringLiteral("1 Büro 10.5  True"),
                                QStringLiteral("2 Gang 21  False"),
                                QStringLiteral("3 büro 2 31.5  True"),
                                QStringLiteral("4 WC 42  False")}));
    QVERIFY(copy.Locate(QStringLiteral("Name"), QStringLiteral("WC")));
    QCOMPARE(copy.FieldByName(QStringLiteral("ID")).AsInteger(), 4);
  }

  // Every cell keeps its value while the table grows record by record (its
  // store moving to bigger room many times, past the size that is mapped
  // on its own), after room was reserved, through deletes, and when the
  // records are copied or moved to another table.
  void CellsSurviveGrowth_data()
  {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("reserve");
    for (const int n : {1, 63, 64, 65, 3000, 40000}) {
      QTest::addRow("%d", n) << n << false;
      QTest::addRow("%d reserved", n) << n << true;
    }
  }

  void CellsSurviveGrowth()
  {
    QFETCH(int, count);
    QFETCH(bool, reserve);
    // Seven fields cover text, blob and fixed-size types.
    const auto fill = [](TMemTable &T) {
      T.AddField(QStringLiteral("Nummer"), ftInteger);
      T.AddField(QStringLiteral("Name"), ftString, 40);
      T.AddField(QStringLiteral("Daten"), ftBlob);
      T.AddField(QStringLiteral("Flaeche"), ftFloat);
      T.AddField(QStringLiteral("Aktiv"), ftBoolean);
      T.AddField(QStringLiteral("Betrag"), ftCurrency);
      T.AddField(QStringLiteral("Gross"), ftLargeint);
    };
    // Record i: Null where i says so, otherwise values made from i. With
    // AThirdsGone the records whose number is a multiple of 3 are missing.
    const auto check = [](TDataSet &T, int ACount, bool AThirdsGone) {
      // When every third record has gone, numbering starts at 1. Adding 2 after n % 3 == 2 skips
      // the multiples of 3, giving 1, 2, 4, 5, 7 and so on.
      int n = AThirdsGone ? 1 : 0;
      for (T.First(); !T.Eof(); T.Next()) {
        if (T.FieldByName(QStringLiteral("Nummer")).AsInteger() != n)
          return QStringLiteral("record %1 reads number %2").arg(n).arg(T.FieldByName(QStringLiteral("Nummer")).AsInteger());
        const QString name = n % 5 == 0 ? QString() : QStringLiteral("Raum %1").arg(n);
        // Name is Null for multiples of 5 and Daten for multiples of 7. Aktiv is Null for odd n
        // and true when n is a multiple of 4. Gross is n shifted by 33, so it needs 64 bits.
        const QByteArray bytes = n % 7 == 0 ? QByteArray() : QByteArray::number(n * 31);
        if (T.FieldByName(QStringLiteral("Name")).IsNull() != name.isNull() ||
            T.FieldByName(QStringLiteral("Name")).AsString() != name ||
            T.FieldByName(QStringLiteral("Daten")).IsNull() != bytes.isNull() ||
            T.FieldByName(QStringLiteral("Daten")).AsBytes() != bytes ||
            T.FieldByName(QStringLiteral("Flaeche")).AsFloat() != n * 0.25 ||
            T.FieldByName(QStringLiteral("Aktiv")).IsNull() != (n % 2 == 1) ||
            T.FieldByName(QStringLiteral("Aktiv")).AsBoolean() != (n % 4 == 0) ||
            T.FieldByName(QStringLiteral("Betrag")).AsCurrency().Scaled() != qint64(n) * 12345 ||
            T.FieldByName(QStringLiteral("Gross")).AsLargeInt() != (qint64(n) << 33))
          return QStringLiteral("record %1 differs").arg(n);
        n += AThirdsGone && n % 3 == 2 ? 2 : 1;
      }
      // An empty string means every expected record was seen. On failure the QCOMPARE against
      // QString() prints the message.
      return n >= ACount ? QString() : QStringLiteral("only up to record %1").arg(n);
    };
    TMemTable t;
    fill(t);
    t.Open();
    if (reserve)
      t.Reserve(count);
    for (int i = 0; i < count; ++i) {
      t.Append();
      t.FieldByName(QStringLiteral("Nummer")).SetAsInteger(i);
      if (i % 5 != 0)
        t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Raum %1").arg(i));
      if (i % 7 != 0)
        t.FieldByName(QStringLiteral("Daten")).SetAsBytes(QByteArray::number(i * 31));
      t.FieldByName(QStringLiteral("Flaeche")).SetAsFloat(i * 0.25);
      if (i % 2 == 0)
        t.FieldByName(QStringLiteral("Aktiv")).SetAsBoolean(i % 4 == 0);
      t.FieldByName(QStringLiteral("Betrag")).SetAsCurrency(Currency::FromScaled(qint64(i) * 12345));
      t.FieldByName(QStringLiteral("Gross")).SetAsLargeInt(qint64(i) << 33);
      t.Post();
    }
    QCOMPARE(check(t, count, false), QString());

    TMemTable copy;
    copy.LoadFromDataSet(t, true);
    QCOMPARE(check(copy, count, false), QString());

    // Every third record goes; the rest keep their cells.
    t.OnFilterRecord = [](TDataSet &D, bool &AAccept) {
      AAccept = D.FieldByName(QStringLiteral("Nummer")).AsInteger() % 3 == 0;
    };
    t.SetFiltered(true);
    while (!t.IsEmpty())
      t.Delete();
    t.SetFiltered(false);
    // The callback is cleared so that it cannot affect later walks over this table.
    t.OnFilterRecord = nullptr;
    // There are (count + 2) / 3 multiples of 3 from 0 to count - 1. For count 64 that is 22.
    QCOMPARE(t.RecordCount(), count - (count + 2) / 3);
    QCOMPARE(check(t, count, true), QString());

    TMemTable moved;
    fill(moved);
    moved.Open();
    // copy has the same fields as moved, so its records are moved over and copy is left empty.
    moved.TakeRecords(copy);
    QCOMPARE(copy.RecordCount(), 0);
    QCOMPARE(check(moved, count, false), QString());
  }

  void TakeRecordsMovesOrCopies()
  {
    auto src = MakeRooms();
    // The same fields: the rows move and the source is left empty.
    TMemTable same;
    // "id" differs from "ID" in case and is an integer rather than an auto-increment, yet the
    // fields still count as the same here and the rows are moved.
    same.AddField(QStringLiteral("id"), ftInteger);
    same.AddField(QStringLiteral("Name"), ftString, 50);
    same.AddField(QStringLiteral("Flaeche"), ftFloat);
    same.AddField(QStringLiteral("Betrag"), ftCurrency);
    same.AddField(QStringLiteral("Aktiv"), ftBoolean);
    same.AddField(QStringLiteral("Datum"), ftDate);
    same.TakeRecords(*src);
    QCOMPARE(same.RecordCount(), 5);
    // The source stays open with no records.
    QVERIFY(src->Active());
    QCOMPARE(src->RecordCount(), 0);
    QVERIFY(same.Bof());
    QCOMPARE(same.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Büro"));
    QVERIFY(same.Locate(QStringLiteral("Name"), QStringLiteral("Lager")));
    QCOMPARE(same.FieldByName(QStringLiteral("Flaeche")).AsFloat(), 52.5);
    same.Append();
    same.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Keller"));
    same.Post();
    QCOMPARE(same.RecordCount(), 6);
    // The source still works.
    src->AppendRecord({QVariant(), QStringLiteral("Neu")});
    // The auto-increment of the source continues at 6 after its rows were moved out.
    QCOMPARE(src->FieldByName(QStringLiteral("ID")).AsInteger(), 6);

    // Other fields: copied, the source keeps its rows.
    auto rooms = MakeRooms();
    TMemTable other;
    other.AddField(QStringLiteral("Name"), ftString, 50);
    // other has a single field, so the records are copied and the source keeps its 5 rows.
    other.TakeRecords(*rooms);
    QCOMPARE(other.RecordCount(), 5);
    QCOMPARE(rooms->RecordCount(), 5);
  }
};

TRALO_TEST(DataSetApi)
#include "tst_DataSetApi.moc"
