/*
 * Exercises TRegistry, a registry-style store of keys and values kept in one JSON file per root.
 * Each value type is written and then read back through a fresh object. Further checks cover
 * missing and wrongly typed reads, names that ignore case but keep their first spelling, relative
 * paths, key deletion, read-only access and the read-only machine root. Other cases move a damaged
 * file aside, read the file from Python to pin down its layout on disk, and let a helper process
 * write the same key at the same time.
 */
#include "TraloTest.h"
#include "platform/os/osRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

class Registry : public QObject
{
  Q_OBJECT

private:
  // This is the machine root file inside the sandbox; machineRootIsReadOnly expects
  // RootFileName(HKEY_LOCAL_MACHINE) to return exactly this path.
  static QString MachineFile()
  {
    return TraloTest::SandboxDir() + QLatin1String("/etc/xdg/tralo/registry-machine.json");
  }

  static void WriteFile(const QString &APath, const QByteArray &AData)
  {
    QVERIFY(TraloTest::WriteFile(APath, AData));
  }

  static QByteArray ReadFile(const QString &APath) { return TraloTest::ReadFile(APath); }

private Q_SLOTS:
  void userRootLivesInXdgConfig()
  {
    // The user root file is derived from the sandbox's home folder, below its .config folder.
    QCOMPARE(TRegistry::RootFileName(HKEY_CURRENT_USER),
             TraloTest::SandboxDir() + QLatin1String("/home/.config/tralo/registry-user.json"));
  }

  // String sizes equal (characters + 1) × 2, i.e. UTF-16 with a two-byte terminator: "Hallo Welt"
  // has 10 characters and gives 22, the empty string gives 2, the 11-character umlaut row gives 24
  // and the 12-character expand row gives 26. Integers and bools take 4 bytes, floats 8 typed as
  // binary, and binary data its own length.
  void roundTrip_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("string") << "string" << QVariant(QStringLiteral("Hallo Welt")) << int(rdString) << 22;
    QTest::newRow("empty string") << "string" << QVariant(QString()) << int(rdString) << 2;
    QTest::newRow("umlauts") << "string" << QVariant(QStringLiteral("Größe ÄÖÜ €")) << int(rdString) << 24;
    QTest::newRow("expand") << "expand" << QVariant(QStringLiteral("%HOME%\\Tralo")) << int(rdExpandString) << 26;
    QTest::newRow("dword zero") << "integer" << QVariant(0) << int(rdInteger) << 4;
    QTest::newRow("dword -1") << "integer" << QVariant(-1) << int(rdInteger) << 4;
    QTest::newRow("dword max") << "integer" << QVariant(2147483647) << int(rdInteger) << 4;
    QTest::newRow("dword min") << "integer" << QVariant(int(-2147483647 - 1)) << int(rdInteger) << 4;
    QTest::newRow("bool") << "bool" << QVariant(true) << int(rdInteger) << 4;
    QTest::newRow("binary empty") << "binary" << QVariant(QByteArray()) << int(rdBinary) << 0;
    QTest::newRow("binary placement")
        << "binary" << QVariant(QByteArray("\x02\0\0\0\x88\x13\0\0\x9c\xff\xff\xff", 12)) << int(rdBinary) << 12;
    QTest::newRow("float 0.1") << "float" << QVariant(0.1) << int(rdBinary) << 8;
    QTest::newRow("float huge") << "float" << QVariant(-1.7976931348623157e308) << int(rdBinary) << 8;
    QTest::newRow("float date") << "float" << QVariant(45123.987654321) << int(rdBinary) << 8;
  }

  void roundTrip()
  {
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(int, size);
    // Each data row gets its own value name, built from its tag, so rows sharing the key do not
    // collide.
    const QString name = QStringLiteral("V-") + QString::fromLatin1(QTest::currentDataTag());
    {
      TRegistry reg;
      // With create set, OpenKey makes every missing level of the path; the leading backslash
      // starts the path at the root.
      QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\RoundTrip"), true));
      if (kind == QLatin1String("string"))
        reg.WriteString(name, value.toString());
      else if (kind == QLatin1String("expand"))
        reg.WriteExpandString(name, value.toString());
      else if (kind == QLatin1String("integer"))
        reg.WriteInteger(name, value.toInt());
      else if (kind == QLatin1String("bool"))
        reg.WriteBool(name, value.toBool());
      else if (kind == QLatin1String("binary"))
        reg.WriteBinaryData(name, value.toByteArray());
      else
        reg.WriteFloat(name, value.toDouble());
    }
    // A new object reads from the file, not from anything kept in memory.
    TRegistry reg;
    // There is no leading backslash and no key is open, so the path resolves from the root to the
    // same key as above.
    QVERIFY(reg.OpenKeyReadOnly(QStringLiteral("Software\\Test\\RoundTrip")));
    QVERIFY(reg.ValueExists(name));
    QCOMPARE(int(reg.GetDataType(name)), type);
    QCOMPARE(reg.GetDataSize(name), size);
    if (kind == QLatin1String("string") || kind == QLatin1String("expand")) {
      QCOMPARE(reg.ReadString(name), value.toString());
    } else if (kind == QLatin1String("integer")) {
      QCOMPARE(reg.ReadInteger(name), value.toInt());
    } else if (kind == QLatin1String("bool")) {
      QCOMPARE(reg.ReadBool(name), value.toBool());
      // A bool is stored as the integer 1, so it can also be read as an integer.
      QCOMPARE(reg.ReadInteger(name), 1);
    } else if (kind == QLatin1String("binary")) {
      QCOMPARE(reg.ReadBinaryData(name), value.toByteArray());
    } else {
      const double expected = value.toDouble();
      const double got = reg.ReadFloat(name);
      // The values are compared as raw bytes, so the stored double must come back bit for bit and
      // not merely compare equal.
      QVERIFY(std::memcmp(&expected, &got, sizeof(double)) == 0); // bit-exact
      // Floats are stored as binary, so a raw read must return the eight bytes of the double as
      // they lie in memory.
      QByteArray le(8, '\0');
      std::memcpy(le.data(), &expected, 8);
      QCOMPARE(reg.ReadBinaryData(name), le);
    }
  }

  void missingValues()
  {
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\Missing"), true));
    QVERIFY(!reg.ValueExists(QStringLiteral("nope")));
    // -1 marks a missing value, as opposed to 0 for empty binary data.
    QCOMPARE(reg.GetDataSize(QStringLiteral("nope")), -1);
    QCOMPARE(int(reg.GetDataType(QStringLiteral("nope"))), int(rdUnknown));
    // A missing value reads as an empty string or as empty binary data, but integer and float
    // reads have no empty result and throw ERegistryException instead.
    QCOMPARE(reg.ReadString(QStringLiteral("nope")), QString());
    QVERIFY(reg.ReadBinaryData(QStringLiteral("nope")).isEmpty());
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("nope")));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadFloat(QStringLiteral("nope")));
    QVERIFY(!reg.DeleteValue(QStringLiteral("nope")));
  }

  void wrongTypeRaises()
  {
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\Types"), true));
    reg.WriteString(QStringLiteral("s"), QStringLiteral("12"));
    reg.WriteInteger(QStringLiteral("i"), 12);
    reg.WriteBinaryData(QStringLiteral("b4"), QByteArray(4, '\1'));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("s")));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadString(QStringLiteral("i")));
    // Binary reads reject strings but, as roundTrip shows, accept floats, because floats are
    // stored as binary.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadBinaryData(QStringLiteral("s")));
    // A float read on four bytes of binary throws, while the eight-byte binary written by
    // WriteFloat reads back.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadFloat(QStringLiteral("b4")));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadFloat(QStringLiteral("i")));
    // Overwriting changes the type.
    reg.WriteInteger(QStringLiteral("s"), 7);
    QCOMPARE(int(reg.GetDataType(QStringLiteral("s"))), int(rdInteger));
  }

  void namesIgnoreCaseKeepSpelling()
  {
    {
      TRegistry reg;
      QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Tralo Software AG\\Tralo Calculation\\4.0"), true));
      reg.WriteString(QStringLiteral("Theme"), QStringLiteral("Blau"));
    }
    TRegistry reg;
    // Lookups ignore case in every part of the path, but the spelling from the first creation is
    // stored and is what CurrentPath reports.
    QVERIFY(reg.KeyExists(QStringLiteral("\\SOFTWARE\\tralo software ag\\TRALO CALCULATION\\4.0")));
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tralo software ag\\TRALO CALCULATION\\4.0"), false));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\Tralo Software AG\\Tralo Calculation\\4.0"));
    QCOMPARE(reg.ReadString(QStringLiteral("THEME")), QStringLiteral("Blau"));
    // Writing under a differently cased name replaces the value but keeps the existing name's
    // spelling, so only one value remains.
    reg.WriteString(QStringLiteral("theme"), QStringLiteral("Grün"));
    QCOMPARE(reg.GetValueNames(), QStringList{QStringLiteral("Theme")});
    QCOMPARE(reg.ReadString(QStringLiteral("Theme")), QStringLiteral("Grün"));
    // A key created with other spelling below it extends the stored path.
    QVERIFY(reg.OpenKey(QStringLiteral("\\software\\TRALO SOFTWARE AG\\Neu"), true));
    // Parts that already exist keep their stored spelling; only the new part takes the spelling
    // given here.
    QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\Tralo Software AG\\Neu"));
    QVERIFY(reg.OpenKey(QStringLiteral("\\software\\tralo software ag"), false));
    QStringList names = reg.GetKeyNames();
    // The list is sorted so the check does not depend on the order in which GetKeyNames returns
    // names.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Neu"), QStringLiteral("Tralo Calculation")}));
  }

  void relativePathsAndDeleteKey()
  {
    TRegistry reg;
    QVERIFY(!reg.OpenKey(QStringLiteral("\\Software\\Test\\Tree"), false));
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\Tree"), true));
    QVERIFY(reg.OpenKey(QStringLiteral("A\\B"), true)); // relative to the open key
    QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\Test\\Tree\\A\\B"));
    reg.WriteInteger(QStringLiteral("x"), 1);
    QVERIFY(reg.KeyExists(QStringLiteral("\\Software\\Test\\Tree\\A")));
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\Tree"), false));
    QCOMPARE(reg.GetKeyNames(), QStringList{QStringLiteral("A")});
    // DeleteKey takes a name relative to the open key, matched without case, and removes the whole
    // subtree including B and its value; the open key itself stays.
    QVERIFY(reg.DeleteKey(QStringLiteral("a")));
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\Test\\Tree\\A")));
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\Test\\Tree\\A\\B")));
    QVERIFY(reg.KeyExists(QStringLiteral("\\Software\\Test\\Tree")));
    QVERIFY(reg.GetKeyNames().isEmpty());
    QVERIFY(!reg.DeleteKey(QStringLiteral("A")));
  }

  void writesNeedWritableOpenKey()
  {
    TRegistry reg;
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString(QStringLiteral("a"), QStringLiteral("b")));
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\Ro"), true));
    reg.CloseKey();
    QVERIFY(!reg.HasCurrentKey());
    QVERIFY(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Test\\Ro")));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteInteger(QStringLiteral("a"), 1));
    // The read-only open does not create a missing key, so it returns false.
    QVERIFY(!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Test\\NotThere")));
  }

  void machineRootIsReadOnly()
  {
    // Keys form a flat JSON map from backslash paths to value maps, with each parent listed as its
    // own entry; every value carries a type and its data.
    WriteFile(MachineFile(), R"({
  "format": "tralo-registry",
  "version": 1,
  "keys": {
    "Software": {},
    "Software\\Tralo Software AG": {},
    "Software\\Tralo Software AG\\Tralo Calculation": {},
    "Software\\Tralo Software AG\\Tralo Calculation\\4.0": {
      "InstallDir": { "type": "string", "data": "/opt/tralo" },
      "2-6": { "type": "dword", "data": 4294967295 }
    }
  }
})");
    const QByteArray before = ReadFile(MachineFile());
    QCOMPARE(TRegistry::RootFileName(HKEY_LOCAL_MACHINE), MachineFile());
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // OpenKey with create succeeds on the machine root when the key already exists; creating a
    // missing one fails further below.
    QVERIFY(reg.OpenKey(QStringLiteral("\\software\\tralo software ag\\tralo calculation\\4.0"), true));
    QCOMPARE(reg.ReadString(QStringLiteral("installdir")), QStringLiteral("/opt/tralo"));
    // The dword 4294967295 in the file is read as the 32-bit signed value -1.
    QCOMPARE(reg.ReadInteger(QStringLiteral("2-6")), -1);
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString(QStringLiteral("x"), QStringLiteral("y")));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteFloat(QStringLiteral("x"), 1.0));
    QVERIFY(!reg.DeleteValue(QStringLiteral("InstallDir")));
    QVERIFY(!reg.DeleteKey(QStringLiteral("\\Software\\Tralo Software AG")));
    QVERIFY(!reg.OpenKey(QStringLiteral("\\Software\\Other"), true));
    // Every refused change leaves the file byte for byte unchanged, and no lock file is left
    // beside it.
    QCOMPARE(ReadFile(MachineFile()), before);
    QVERIFY(!QFile::exists(MachineFile() + QLatin1String(".lock")));
    // The same path in the user root is a separate key.
    TRegistry user;
    QVERIFY(!user.KeyExists(QStringLiteral("\\Software\\Tralo Software AG\\Tralo Calculation\\4.0\\Nothing")));
    QVERIFY(user.OpenKey(QStringLiteral("\\Software\\Tralo Software AG\\Tralo Calculation\\4.0"), true));
    QVERIFY(!user.ValueExists(QStringLiteral("InstallDir")));
  }

  void damagedFileIsMovedAside()
  {
    const QString file = TRegistry::RootFileName(HKEY_CURRENT_USER);
    const QByteArray garbage("{ \"format\": \"tralo-registry\", \"keys\": { broken");
    WriteFile(file, garbage);
    TRegistry reg;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("registry file .* cannot be read")));
    // A read of the damaged file warns and finds nothing, but it does not yet move the file, since
    // the later write warns again.
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged .* moved to")));
    // Opening with create is the first write: it warns again, moves the damaged file aside and
    // starts with an empty store.
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\AfterDamage"), true));
    reg.WriteInteger(QStringLiteral("ok"), 5);
    QCOMPARE(reg.ReadInteger(QStringLiteral("ok")), 5);
    const QFileInfo info(file);
    const QStringList aside = info.dir().entryList(
        QStringList{info.fileName() + QLatin1String(".damaged-*")}, QDir::Files);
    // Exactly one file, named after the registry file with a .damaged- suffix, holds the old bytes
    // unchanged; the test then removes it from the sandbox.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(ReadFile(info.dir().filePath(aside.first())), garbage);
    QFile::remove(info.dir().filePath(aside.first()));
  }

  void fileIsReadableJson()
  {
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Test\\Python"), true));
    reg.WriteInteger(QStringLiteral("2-6"), 1031);
    reg.WriteFloat(QStringLiteral("2-4"), 0.1);
    reg.WriteString(QStringLiteral("5-1"), QStringLiteral("Müller"));
    // Python parses the file on its own: integers appear as dword with a plain number, floats as
    // binary holding a base64 little-endian double, and strings as UTF-8. The parent key must have
    // its own entry. The doubled backslashes here become single ones in the key names.
    const QString script = QStringLiteral(
        "import json,sys,base64,struct\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "assert d['format']=='tralo-registry'\n"
        "k=d['keys']['Software\\\\Test\\\\Python']\n"
        "assert 'Software\\\\Test' in d['keys']\n"
        "print(k['2-6']['type'], k['2-6']['data'])\n"
        "print(k['2-4']['type'], repr(struct.unpack('<d', base64.b64decode(k['2-4']['data']))[0]))\n"
        "print(k['5-1']['type'], k['5-1']['data'].encode('utf-8').hex())\n");
    QByteArray out, err;
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(),
                                   {QStringLiteral("-c"), script, TRegistry::RootFileName(HKEY_CURRENT_USER)},
                                   &out, &err),
             0);
    // The string is compared as hex of its UTF-8 bytes, so the result does not depend on the
    // encoding Python uses for stdout.
    QCOMPARE(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("dword 1031"), QStringLiteral("binary 0.1"),
                          QStringLiteral("string ") + QString::fromLatin1(QStringLiteral("Müller").toUtf8().toHex())}));
  }

  void twoProcessesWriteAtOnce()
  {
    const QString key = QStringLiteral("\\Software\\Test\\Concurrent");
    const int n = 150;
    QProcess helper;
    // The helper fills the same key; the checks below expect the values helper-0 to helper-(n-1).
    helper.start(TraloTest::Path(TRALO_OS_TEST_HELPER),
                 {QStringLiteral("reg-write"), key, QStringLiteral("helper"), QString::number(n)});
    QVERIFY(helper.waitForStarted());
    QVERIFY(helper.waitForReadyRead(60000));
    // The ready/go handshake starts both writers together, so their writes to the one file
    // overlap.
    QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));
    helper.write("go\n");
    helper.waitForBytesWritten();
    TRegistry reg;
    QVERIFY(reg.OpenKey(key, true));
    for (int i = 0; i < n; ++i)
      reg.WriteInteger(QStringLiteral("main-%1").arg(i), i);
    QVERIFY(helper.waitForFinished(120000));
    QCOMPARE(helper.exitCode(), 0);
    const QStringList names = reg.GetValueNames();
    // Both sets of 150 values must be present, giving 300 names, with none lost to the other
    // process's writes.
    QCOMPARE(names.size(), 2 * n);
    for (int i = 0; i < n; ++i) {
      QCOMPARE(reg.ReadInteger(QStringLiteral("main-%1").arg(i)), i);
      QCOMPARE(reg.ReadInteger(QStringLiteral("helper-%1").arg(i)), i);
    }
  }
};

TRALO_TEST(Registry)
#include "tst_Registry.moc"
