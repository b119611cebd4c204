// The installed-products register: where it lies, what it reads and writes,
// and two updaters registering at once while a third party reads.
#include "framework/ubfwWindows.h"
#include "updater/uTraloInstallation.h"

#include "tests/testmain/TraloTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace {

// Name of the register file, both in a chosen folder and beside the updater.
const QString kFile = QStringLiteral("TraloInstallation.config");

// Sets the command line before the register is built, so that TTraloInstallationXML sees these
// switches when it works out where its file lies.
std::unique_ptr<TTraloInstallationXML> Register(const QStringList &ASwitches)
{
  TbfwWindows::SetCommandLine(QStringList{QStringLiteral("TraloUpdates")} + ASwitches);
  return std::make_unique<TTraloInstallationXML>();
}

} // namespace

// Tests the installed-products register; every test works in a fresh sandbox folder so no file
// from an earlier row is reused.
class TraloInstallation : public QObject
{
  Q_OBJECT

private:
  int FCount = 0;

  // Each call gives a new folder name: register1, register2, and so on.
  QString NewFolder() { return TraloTest::SandboxFolder(QStringLiteral("register%1").arg(++FCount)); }

private Q_SLOTS:
  // Restores the test program's real command line so that the switches of one row do not affect
  // the register location in later rows.
  void cleanup() { TbfwWindows::SetCommandLine(QCoreApplication::arguments()); }

  // "<dir>" is replaced by a fresh folder in location(); an empty "/outputpath=" falls back to the
  // updater's own folder, and a trailing delimiter is not doubled.
  void location_data()
  {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("inFolder"); // else beside the updater
    QTest::newRow("no switch") << QStringList{} << false;
    QTest::newRow("empty switch") << QStringList{"/outputpath="} << false;
    QTest::newRow("outputpath=") << QStringList{"/outputpath=<dir>"} << true;
    QTest::newRow("with trailing delimiter") << QStringList{"/outputpath=<dir>/"} << true;
    QTest::newRow("value as next argument") << QStringList{"-OutputPath", "<dir>"} << true;
  }

  void location()
  {
    QFETCH(QStringList, switches);
    QFETCH(bool, inFolder);
    const QString dir = NewFolder();
    switches.replaceInStrings(QStringLiteral("<dir>"), dir);
    const auto reg = Register(switches);
    QCOMPARE(reg->Filename(),
             (inFolder ? dir : QCoreApplication::applicationDirPath()) + QLatin1Char('/') + kFile);
  }

  // Steps: "P:id" registers a product, "M:id=build" a module; "?P:id=0|1"
  // and "?M:id=build" check what is read.
  void edgeCases_data()
  {
    QTest::addColumn<QByteArray>("initial"); // "<none>": no file
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray none("<none>");
    // Reading alone must not create the file: a missing product reads as 0, a missing module as
    // -1.
    QTest::newRow("missing file reads as empty") << none << QStringList{"?P:{A}=0", "?M:{B}=-1"} << none;
    QTest::newRow("first registration creates the file")
        << none << QStringList{"P:{A}", "?P:{A}=1", "?P:{B}=0"} << QByteArray("[products]\n{A}=1\n");
    // Ids are matched without regard to case, so "{a}" finds the key "{A}" and no second key is
    // written.
    QTest::newRow("same product twice, one key")
        << none << QStringList{"P:{A}", "P:{a}", "?P:{A}=1"} << QByteArray("[products]\n{A}=1\n");
    QTest::newRow("module 120 then 125")
        << none << QStringList{"M:{B}=120", "?M:{B}=120", "M:{B}=125", "?M:{B}=125"}
        << QByteArray("[modules]\n{B}=125\n");
    // A lower-case key with CRLF line ends is found by its upper-case spelling; the new build
    // replaces the value in place while keeping the key's spelling, the line ends and the other
    // keys.
    QTest::newRow("lower-case key written by Windows, replaced in place")
        << QByteArray("[products]\r\n{6ba7b810-9dad-11d1-80b4-00c04fd430c8}=1\r\n[modules]\r\n"
                      "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}=120\r\n{other}=7\r\n")
        << QStringList{"?P:{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}=1", "?M:{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}=120",
                       "M:{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}=125", "?M:{6ba7b810-9dad-11d1-80b4-00c04fd430c8}=125",
                       "?M:{other}=7"}
        << QByteArray("[products]\r\n{6ba7b810-9dad-11d1-80b4-00c04fd430c8}=1\r\n[modules]\r\n"
                      "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}=125\r\n{other}=7\r\n");
    // The same id under [modules] does not count as a product; registering the product appends a
    // [products] section after the existing one.
    QTest::newRow("a module is no product")
        << QByteArray("[modules]\n{X}=1\n") << QStringList{"?P:{X}=0", "P:{X}", "?M:{X}=1"}
        << QByteArray("[modules]\n{X}=1\n[products]\n{X}=1\n");
  }

  void edgeCases()
  {
    QFETCH(QByteArray, initial);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, expected);
    const QString dir = NewFolder();
    const QString file = dir + QLatin1Char('/') + kFile;
    if (initial != "<none>")
      QVERIFY(TraloTest::WriteFile(file, initial));
    const auto reg = Register({QStringLiteral("/outputpath=") + dir});
    // Groups: 1 is the "?" of a check, 2 the kind, 3 the id, 4 an optional signed number. For
    // "?M:{B}=-1" that is a module check of {B} for -1; for "P:{A}" group 4 is empty and toInt()
    // gives 0.
    static const QRegularExpression step(QStringLiteral("^(\\?)?([PM]):([^=]+)(?:=(-?\\d+))?$"));
    for (const QString &s : std::as_const(steps)) {
      const auto m = step.match(s);
      QVERIFY2(m.hasMatch(), qPrintable(s));
      const bool check = !m.captured(1).isEmpty();
      const bool product = m.captured(2) == QLatin1String("P");
      const QString id = m.captured(3);
      const int value = m.captured(4).toInt();
      if (check && product)
        QVERIFY2(reg->IsProductInstalled(id) == (value == 1), qPrintable(s));
      else if (check)
        QVERIFY2(reg->GetModuleBuildInstalled(id) == value, qPrintable(s));
      else if (product)
        reg->RegisterProduct(id);
      else
        reg->RegisterModule(id, value);
    }
    if (expected == "<none>")
      QVERIFY(!QFile::exists(file));
    else
      QCOMPARE(TraloTest::ReadFile(file), expected);
  }

  // Only plain decimal values within 32 bits are accepted, allowing blanks, quotes, leading zeros
  // and a plus sign; hex, fractions, inner blanks, non-ASCII digits, an empty value or 2147483648
  // read as -1.
  void buildValues_data()
  {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("125") << 125;
    QTest::newRow("blanks") << QByteArray("  125  ") << 125;
    QTest::newRow("quoted with blanks") << QByteArray("\" 125 \"") << 125;
    QTest::newRow("leading zeros") << QByteArray("0042") << 42;
    QTest::newRow("sign") << QByteArray("+7") << 7;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648") << -1;
    QTest::newRow("hex 0x") << QByteArray("0x7B") << -1;
    QTest::newRow("hex $") << QByteArray("$7B") << -1;
    QTest::newRow("trailing letters") << QByteArray("12a") << -1;
    QTest::newRow("inner blank") << QByteArray("1 2") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("sign only") << QByteArray("-") << -1;
    QTest::newRow("other digits") << QByteArray("\xd9\xa1\xd9\xa2") << -1;
    QTest::newRow("float") << QByteArray("12.0") << -1;
  }

  void buildValues()
  {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const QString dir = NewFolder();
    QVERIFY(TraloTest::WriteFile(dir + QLatin1Char('/') + kFile, "[modules]\nM=" + value + "\n"));
    // The key is written as "M" and read as "m", so every row also relies on case-insensitive
    // lookup.
    QCOMPARE(Register({QStringLiteral("/outputpath=") + dir})->GetModuleBuildInstalled(QStringLiteral("m")), expected);
  }

  // Ids containing '=', a line break or a section header would corrupt the file's structure; each
  // must throw EIniFileException and leave the file byte for byte as it was.
  void idsThatCannotBeKeys()
  {
    const QString dir = NewFolder();
    const auto reg = Register({QStringLiteral("/outputpath=") + dir});
    reg->RegisterProduct(QStringLiteral("{A}"));
    const QByteArray before = TraloTest::ReadFile(reg->Filename());
    QVERIFY_THROWS_EXCEPTION(EIniFileException, reg->RegisterModule(QStringLiteral("a=b"), 1));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, reg->RegisterProduct(QStringLiteral("x\n[modules]\ny")));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, reg->RegisterModule(QStringLiteral("[products]"), 1));
    QCOMPARE(TraloTest::ReadFile(reg->Filename()), before);
  }

  // Two updaters register 300 modules each at the same time; meanwhile the
  // file is read in a loop and always holds a whole register that only grows.
  void concurrentRegistration()
  {
    const QString dir = NewFolder();
    const int count = 300;
    QProcess writers[2];
    for (int w = 0; w < 2; ++w) {
      // Each helper gets the folder, a key prefix (W0 or W1) and a count; it prints "ready" and
      // waits for "go", so both begin writing at nearly the same moment.
      writers[w].start(TraloTest::Path(TRALO_UPDATER_TEST_HELPER),
                       {QStringLiteral("/outputpath=") + dir, QStringLiteral("W%1").arg(w), QString::number(count)});
      QVERIFY(writers[w].waitForStarted());
      QVERIFY(writers[w].waitForReadyRead(30000));
      QCOMPARE(writers[w].readLine().trimmed(), QByteArray("ready"));
    }
    for (QProcess &w : writers)
      w.write("go\n");
    const auto reg = Register({QStringLiteral("/outputpath=") + dir});
    // A second, independent reader of the same file, next to the register object.
    const TIniFile ini(reg->Filename());
    static const QRegularExpression line(QStringLiteral("^W([01])-(\\d+)=(\\d+)$"));
    qsizetype last = 0;
    int reads = 0;
    auto running = [&] {
      return writers[0].state() != QProcess::NotRunning || writers[1].state() != QProcess::NotRunning;
    };
    do {
      const QStringList values = ini.ReadSectionValues(QStringLiteral("modules"));
      // The number of module lines never shrinks between reads, so no read sees a truncated or
      // partly replaced file.
      QVERIFY2(values.size() >= last, qPrintable(QStringLiteral("%1 after %2").arg(values.size()).arg(last)));
      last = values.size();
      for (const QString &v : values) {
        const auto m = line.match(v);
        // Every line must be whole: its value is 1000 plus the index in its key, e.g. W0-7=1007.
        QVERIFY2(m.hasMatch() && m.captured(3).toInt() == 1000 + m.captured(2).toInt(), qPrintable(v));
      }
      QVERIFY(reg->GetModuleBuildInstalled(QStringLiteral("W1-0")) == -1 ||
              reg->GetModuleBuildInstalled(QStringLiteral("W1-0")) == 1000);
      ++reads;
      // Lets the QProcess objects update their states, so running() eventually sees both writers
      // end.
      QCoreApplication::processEvents();
    } while (running());
    for (QProcess &w : writers) {
      QCOMPARE(w.state(), QProcess::NotRunning);
      QCOMPARE(w.exitStatus(), QProcess::NormalExit);
      QVERIFY2(w.exitCode() == 0, w.readAllStandardError().constData());
    }
    // More than one pass proves that at least one read happened while a writer was still running.
    QVERIFY(reads > 1);
    QCOMPARE(ini.ReadSectionValues(QStringLiteral("modules")).size(), 2 * count);
    for (int w = 0; w < 2; ++w)
      for (int i = 0; i < count; ++i)
        QCOMPARE(reg->GetModuleBuildInstalled(QStringLiteral("w%1-%2").arg(w).arg(i)), 1000 + i);
  }
};

TRALO_TEST(TraloInstallation)
#include "tst_TraloInstallation.moc"
