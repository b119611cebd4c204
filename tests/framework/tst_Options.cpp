/*
 * Tests the option store and the registry key it writes to. An option is addressed by two numbers
 * and stored in the key under the value name "first-second", so GetOption(9, 1) lands in "9-1".
 * Round trips read back through a second store, so each value really reached the key. Typed
 * accessors convert whatever variant is stored. Further tests check how the application builds its
 * key path, its current-user and machine stores, and the byte layout of a saved window placement
 * as Python's struct module decodes it.
 */
#include "TraloTest.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwOptionsStorageRegistry.h"
#include "platform/rtl/rtlCurrency.h"

#include <QBuffer>
#include <QProcess>
#include <cstring>

namespace {
// Shared key under HKEY_CURRENT_USER; ApplicationKeyAndStores expects the application's path to
// equal it once RegistryApplicationName is set, so both reach the same values.
const QString kPath = QStringLiteral("\\Software\\Tralo Software AG\\Tralo Calculation\\4.0");
}

class Options : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void LookupAppendsOnce()
  {
    TbfwOptionsValuesRegistry store(HKEY_CURRENT_USER, kPath);
    TbfwOptionValue *a = store.GetOption(2, 6);
    // A repeated pair gives back the same object and adds no entry; the reversed pair (6, 2) is a
    // different option and adds one.
    QCOMPARE(store.GetOption(2, 6), a);
    QCOMPARE(store.Count(), 1);
    store.GetOption(6, 2);
    QCOMPARE(store.Count(), 2);
  }

  // Each row writes through one store and reads back through a fresh one, so
  // the value really went through the registry file.
  void RoundTrip_data()
  {
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<int>("regType");
    QTest::addColumn<QVariant>("read");
    QTest::newRow("text") << QVariant(QStringLiteral("Müller & Co")) << int(rdString)
                          << QVariant(QStringLiteral("Müller & Co"));
    QTest::newRow("empty text is a value") << QVariant(QString(QLatin1String(""))) << int(rdString)
                                           << QVariant(QString(QLatin1String("")));
    QTest::newRow("integer") << QVariant(2055) << int(rdInteger) << QVariant(2055);
    QTest::newRow("negative integer") << QVariant(-7) << int(rdInteger) << QVariant(-7);
    // 4294967295 fits an unsigned 32-bit DWORD, so it is stored as an integer and reads back
    // signed as -1.
    QTest::newRow("64-bit that fits a DWORD") << QVariant(qlonglong(4294967295LL)) << int(rdInteger)
                                              << QVariant(-1);
    QTest::newRow("boolean reads as integer") << QVariant(true) << int(rdInteger) << QVariant(1);
    QTest::newRow("false") << QVariant(false) << int(rdInteger) << QVariant(0);
    // 0.1 + 0.2 has no exact binary value, so a lossy text or float conversion on the way would
    // change its bits.
    QTest::newRow("double") << QVariant(0.1 + 0.2) << int(rdBinary) << QVariant(0.1 + 0.2);
    QTest::newRow("date time") << QVariant(45322.5461226852) << int(rdBinary) << QVariant(45322.5461226852);
    // FromScaled(345000) reading back as 34.5 means a scale of 10000; the currency is stored as an
    // 8-byte float, not as its scaled integer.
    QTest::newRow("currency as float") << QVariant::fromValue(Currency::FromScaled(345000)) << int(rdBinary)
                                       << QVariant(34.5);
    // An invalid variant removes the value, so ValueExists is false and the read gives an invalid
    // variant.
    QTest::newRow("empty deletes") << QVariant() << int(rdUnknown) << QVariant();
  }

  void RoundTrip()
  {
    QFETCH(QVariant, written);
    QFETCH(int, regType);
    QFETCH(QVariant, read);
    {
      TbfwOptionsValuesRegistry store(HKEY_CURRENT_USER, kPath);
      // Writing "vorher" first makes each row overwrite an existing value, so the deleting row
      // shows a real removal.
      store.GetOption(9, 1)->SetValue(QVariant(QStringLiteral("vorher")));
      store.GetOption(9, 1)->SetValue(written);
    }
    // The writing store was destroyed by the closing brace before this second store opens the key.
    TbfwOptionsValuesRegistry store(HKEY_CURRENT_USER, kPath);
    TRegistry &reg = store.Registry();
    QCOMPARE(reg.ValueExists(QStringLiteral("9-1")), regType != rdUnknown);
    if (regType != rdUnknown)
      QCOMPARE(int(reg.GetDataType(QStringLiteral("9-1"))), regType);
    QVariant v;
    store.GetOption(9, 1)->GetValue(v);
    QCOMPARE(v.isValid(), read.isValid());
    // QCOMPARE compares doubles fuzzily, so the bytes are compared to demand an exact round trip.
    if (read.typeId() == QMetaType::Double) {
      const double a = v.toDouble(), b = read.toDouble();
      QVERIFY(std::memcmp(&a, &b, sizeof a) == 0);
    } else if (read.isValid()) {
      QCOMPARE(v, read);
    }
  }

  void TooLargeForDwordIsRefused()
  {
    TbfwOptionsValuesRegistry store(HKEY_CURRENT_USER, kPath);
    store.GetOption(9, 2)->SetAsInteger(5);
    // 1 << 33 is 8589934592, above the DWORD range; the throw must leave the earlier 5 unchanged.
    QVERIFY_THROWS_EXCEPTION(Exception, store.GetOption(9, 2)->SetValue(QVariant(qlonglong(1) << 33)));
    QCOMPARE(store.GetOption(9, 2)->AsInteger(), 5);
  }

  void Accessors_data()
  {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<int>("asInteger");
    QTest::addColumn<double>("asFloat");
    QTest::addColumn<bool>("asBoolean");
    QTest::newRow("empty") << QVariant() << "" << 0 << 0.0 << false;
    QTest::newRow("text number") << QVariant(QStringLiteral("42")) << "42" << 42 << 42.0 << true;
    // Text that is not a number converts to 0 and false; a number converts to true when nonzero.
    QTest::newRow("text word") << QVariant(QStringLiteral("abc")) << "abc" << 0 << 0.0 << false;
    QTest::newRow("integer") << QVariant(3) << "3" << 3 << 3.0 << true;
    QTest::newRow("float") << QVariant(2.5) << "2.5" << 2 << 2.5 << true;
    QTest::newRow("zero") << QVariant(0) << "0" << 0 << 0.0 << false;
  }

  void Accessors()
  {
    QFETCH(QVariant, value);
    // This store has no registry behind it, so the accessors are tested on the in-memory value
    // alone.
    TbfwOptionValues store;
    TbfwOptionValue *o = store.GetOption(1, 1);
    o->SetValue(value);
    QTEST(o->AsString(), "asString");
    QTEST(o->AsInteger(), "asInteger");
    QTEST(o->AsFloat(), "asFloat");
    QTEST(o->AsBoolean(), "asBoolean");
  }

  void BinaryStreams()
  {
    TbfwOptionsValuesRegistry store(HKEY_CURRENT_USER, kPath);
    TbfwOptionValue *o = store.GetOption(9, 3);
    QByteArray data("\x00\x01\x02zz\xff", 6);
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    in.seek(4);
    // The buffer sits at offset 4, yet the saved bytes equal all six, so loading reads the stream
    // from its start.
    o->LoadFromStream(&in);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    out.write("old content that is longer");
    // The longer old content is gone afterwards and the position is back at 0, so saving replaces
    // the whole stream.
    o->SaveToStream(&out);
    QCOMPARE(out.data(), data);
    QCOMPARE(out.pos(), 0);
    // A binary of another size than 8 reads as empty.
    QVERIFY(!o->AsVariant().isValid());
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // Loading an empty stream deletes the stored value.
    o->LoadFromStream(&empty);
    QVERIFY(!store.Registry().ValueExists(QStringLiteral("9-3")));
  }

  void ApplicationKeyAndStores()
  {
    TbfwApplication app;
    app.Info().Name = QStringLiteral("Tralo Kalkulation");
    app.Info().Manufacturer = QStringLiteral("Tralo Software AG");
    app.Info().RegistryVersion = QStringLiteral("4.0");
    // An empty registry application name makes the key use the name.
    QCOMPARE(app.RegistryKeyPath(), QStringLiteral("\\Software\\Tralo Software AG\\Tralo Kalkulation\\4.0"));
    app.Info().RegistryApplicationName = QStringLiteral("Tralo Calculation");
    QCOMPARE(app.RegistryKeyPath(), kPath);
    app.Options().RegistryCurrent()->GetOption(2, 6)->SetAsInteger(1036);
    // The option written through the application's current store is visible under "2-6" in its
    // current-user registry.
    QCOMPARE(app.RegistryCurrentUser().ReadInteger(QStringLiteral("2-6")), 1036);
    QCOMPARE(app.RegistryCurrentUser().SaveWindowPrefix(), QStringLiteral("fd_"));
    // The machine store is read-only: reading gives empty, writing raises.
    QVERIFY(!app.Options().RegistryMachine()->GetOption(2, 6)->AsVariant().isValid());
    QVERIFY_THROWS_EXCEPTION(Exception, app.Options().RegistryMachine()->GetOption(2, 6)->SetAsInteger(1));
    QCOMPARE(app.Info().Version.DatabaseVersion, 22);
    // Three dots means the version string has four parts.
    QCOMPARE(app.Info().Version.Version.count(QLatin1Char('.')), 3);
  }

  // The 20-byte placement record as another reader sees it.
  void WindowPlacementBytes()
  {
    TSimpleRegistry reg(HKEY_CURRENT_USER, kPath);
    reg.SetSaveWindowPrefix(QStringLiteral("fd_"));
    TWindowPlacement p;
    // In '<B3x4i' the state is one byte followed by three padding bytes, then four little-endian
    // int32 values: 1 + 3 + 16 = 20 bytes. wsMaximized prints as 2.
    p.State = wsMaximized;
    p.Left = -8;
    p.Top = 120;
    p.Width = 1280;
    p.Height = 1024;
    reg.WriteWindowPlacement(QStringLiteral("frmTest"), p, QStringLiteral("extra"));
    // The record is stored under the prefix plus the form name.
    const QByteArray bytes = reg.ReadBinaryData(QStringLiteral("fd_frmTest"));
    QCOMPARE(bytes.size(), 20);
    QByteArray out;
    // The bytes go to Python as a hex argument, and it prints the decoded tuple on stdout.
    const int rc = TraloTest::RunProgram(
        TraloTest::Python3(),
        {QStringLiteral("-c"),
         QStringLiteral("import struct,sys; print(struct.unpack('<B3x4i', bytes.fromhex(sys.argv[1])))"),
         QString::fromLatin1(bytes.toHex())},
        &out);
    QCOMPARE(rc, 0);
    QCOMPARE(out.trimmed(), QByteArray("(2, -8, 120, 1280, 1024)"));
    QCOMPARE(reg.ReadWindowData(QStringLiteral("frmTest")), QStringLiteral("extra"));
    TWindowPlacement back;
    // Reading back also checks the negative Left and the state, the fields most easily lost in
    // sign or width.
    QVERIFY(reg.ReadWindowPlacement(QStringLiteral("frmTest"), back));
    QCOMPARE(back.Left, -8);
    QCOMPARE(int(back.State), int(wsMaximized));
  }
};

TRALO_TEST(Options)
#include "tst_Options.moc"
