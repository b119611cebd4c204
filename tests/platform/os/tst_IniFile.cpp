/*
 * Checks TIniFile against files written byte for byte in a sandbox folder: how reads parse
 * sections, keys, quotes, comments, line ends, encodings and numbers, how writes edit a file in
 * place while keeping its layout, which writes are refused with EIniFileException, that Python's
 * configparser accepts the register it writes, and that a read stays whole while another thread
 * replaces the file. Each test takes a fresh path from NewPath, builds a TIniFile on it and then
 * reads or writes through it, so no test sees another's file.
 */
#include "TraloTest.h"
#include "platform/os/osIniFile.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <thread>

class IniFile : public QObject
{
  Q_OBJECT

private:
  // Counter for NewPath; it only grows within one test object, so paths never repeat during a run.
  int FCount = 0;

  QString NewPath()
  {
    const QString dir = TraloTest::SandboxDir() + QLatin1String("/ini");
    QDir().mkpath(dir);
    // The pre-increment makes the first path file1.ini; the file itself is not created here, which
    // missingFileReadsEmpty relies on.
    return dir + QStringLiteral("/file%1.ini").arg(++FCount);
  }

  static void WriteFile(const QString &APath, const QByteArray &AData)
  {
    // QVERIFY returns from this helper only, so a failed write records the failure while the
    // calling test goes on.
    QVERIFY(TraloTest::WriteFile(APath, AData));
  }

  static QByteArray ReadFile(const QString &APath) { return TraloTest::ReadFile(APath); }

private Q_SLOTS:
  void readString_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The default marks a missing value; readString also uses it to decide what ValueExists must
    // report.
    const QString def = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[params]\ndebug-level=info\n") << "params" << "debug-level" << "info";
    // Section and key names match without regard to case, while the value keeps the case it has in
    // the file.
    QTest::newRow("case") << QByteArray("[Params]\nDebug-Level=Info\n") << "PARAMS" << "debug-LEVEL" << "Info";
    QTest::newRow("trimmed") << QByteArray("[ s ]\n  key  =   a value  \n") << "s" << "key" << "a value";
    // Matching quotes around a value are stripped and the spaces inside them kept; a lone opening
    // quote stays part of the value.
    QTest::newRow("double quotes") << QByteArray("[s]\nk=\"  x y  \"\n") << "s" << "k" << "  x y  ";
    QTest::newRow("single quotes") << QByteArray("[s]\nk='q'\n") << "s" << "k" << "q";
    QTest::newRow("one quote kept") << QByteArray("[s]\nk=\"q\n") << "s" << "k" << "\"q";
    QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s" << "k" << "";
    QTest::newRow("equals in value") << QByteArray("[s]\nk=a=b\n") << "s" << "k" << "a=b";
    QTest::newRow("missing key") << QByteArray("[s]\nk=1\n") << "s" << "other" << def;
    QTest::newRow("missing section") << QByteArray("[s]\nk=1\n") << "t" << "k" << def;
    // A line starting with a semicolon, even after spaces, is a comment and never a key.
    QTest::newRow("comment") << QByteArray("[s]\n;k=1\n  ; k=2\n") << "s" << "k" << def;
    // The first match wins, across a key spelt in another case and across a repeated section
    // header.
    QTest::newRow("first wins") << QByteArray("[s]\nk=1\nK=2\n[S]\nk=3\n") << "s" << "k" << "1";
    // Keys above the first section header belong to no section.
    QTest::newRow("before any section") << QByteArray("k=1\n[s]\n") << "s" << "k" << def;
    QTest::newRow("other section") << QByteArray("[a]\nk=1\n[b]\nk=2\n") << "b" << "k" << "2";
    QTest::newRow("crlf") << QByteArray("[s]\r\nk=v\r\n") << "s" << "k" << "v";
    QTest::newRow("no final newline") << QByteArray("[s]\nk=v") << "s" << "k" << "v";
    // The encoding rows expect UTF-8 to be read with or without a BOM, and the windows-1252 row
    // expects its bytes read in that code page into the text given beside it.
    QTest::newRow("utf-8") << QByteArray("[s]\nk=Gr\xc3\xb6\xc3\x9f" "e\n") << "s" << "k" << "Größe";
    QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbf[s]\nk=\xe2\x82\xac\n") << "s" << "k" << "€";
    QTest::newRow("windows-1252") << QByteArray("[s]\nk=Gr\xf6\xdf" "e \x80\n") << "s" << "k" << "Größe €";
    // A braced GUID written in upper case is found by its lower-case form, as keys match without
    // regard to case.
    QTest::newRow("guid key")
        << QByteArray("[modules]\n{0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}=125\n") << "modules"
        << "{0f7deb73-2f4b-4490-880c-5b13efa2cabc}" << "125";
  }

  void readString()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString path = NewPath();
    WriteFile(path, content);
    TIniFile ini(path);
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
    // ValueExists must agree with ReadString: true exactly when the default was not returned, so
    // the empty-value row still counts as existing.
    QCOMPARE(ini.ValueExists(section, key), expected != QLatin1String("<default>"));
  }

  void readInteger_data()
  {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("boolean"); // read with default false
    QTest::newRow("decimal") << "125" << 125 << true;
    QTest::newRow("negative") << "-7" << -7 << true;
    // ReadBool is true for any nonzero number, -7 included, and false for zero.
    QTest::newRow("zero") << "0" << 0 << false;
    // Both prefixes mark hexadecimal: 0x1F gives 31 and $10 gives 16.
    QTest::newRow("hex 0x") << "0x1F" << 31 << true;
    QTest::newRow("hex $") << "$10" << 16 << true;
    // Trailing text, an empty value and a number beyond the int range all give the default -1, and
    // ReadBool reads false for each.
    QTest::newRow("not a number") << "12abc" << -1 << false;
    QTest::newRow("empty") << "" << -1 << false;
    // 4294967296 is one past the 32-bit unsigned range, so it fits in int neither as signed nor as
    // wrapped unsigned.
    QTest::newRow("overflow") << "4294967296" << -1 << false;
  }

  void readInteger()
  {
    QFETCH(QString, value);
    QFETCH(int, expected);
    QFETCH(bool, boolean);
    const QString path = NewPath();
    WriteFile(path, "[s]\nk=" + value.toUtf8() + "\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), -1), expected);
    QCOMPARE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("k"), false), boolean);
  }

  void missingFileReadsEmpty()
  {
    // The path is never written: reads give their defaults, and erasing or deleting on a missing
    // file must not create it.
    const QString path = NewPath();
    TIniFile ini(path);
    QCOMPARE(ini.ReadString(QStringLiteral("products"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("modules"), QStringLiteral("x"), -1), -1);
    QVERIFY(!ini.SectionExists(QStringLiteral("products")));
    QVERIFY(ini.ReadSection(QStringLiteral("products")).isEmpty());
    QVERIFY(ini.ReadSections().isEmpty());
    ini.EraseSection(QStringLiteral("products"));
    ini.DeleteKey(QStringLiteral("products"), QStringLiteral("x"));
    QVERIFY(!QFile::exists(path));
  }

  void writesEditInPlace()
  {
    const QString path = NewPath();
    // The leading comment, the blank line and the spelling of keys in the file must survive every
    // write below.
    WriteFile(path, "; register\n[products]\nA=1\n\n[modules]\nM1=120\n");
    TIniFile ini(path);
    // PRODUCTS finds the existing products section and B is appended after its last key, before
    // the blank line; writing a with the value it already has leaves A as it was.
    ini.WriteString(QStringLiteral("PRODUCTS"), QStringLiteral("B"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("products"), QStringLiteral("a"), QStringLiteral("1"));
    // m1 matches M1 and the value changes in place under the file's own spelling; the section new
    // is not in the file yet and is appended at its end.
    ini.WriteInteger(QStringLiteral("modules"), QStringLiteral("m1"), 125);
    ini.WriteBool(QStringLiteral("new"), QStringLiteral("Flag"), true);
    QCOMPARE(ReadFile(path), QByteArray("; register\n[products]\nA=1\nB=1\n\n[modules]\nM1=125\n[new]\nFlag=1\n"));
    QCOMPARE(ini.ReadSection(QStringLiteral("products")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(ini.ReadSectionValues(QStringLiteral("modules")), QStringList{QStringLiteral("M1=125")});
    QCOMPARE(ini.ReadSections(),
             (QStringList{QStringLiteral("products"), QStringLiteral("modules"), QStringLiteral("new")}));
    // Deleting a key removes only its line; erasing a section removes its header and keys, while
    // the blank line before it stays.
    ini.DeleteKey(QStringLiteral("Products"), QStringLiteral("A"));
    ini.EraseSection(QStringLiteral("MODULES"));
    QCOMPARE(ReadFile(path), QByteArray("; register\n[products]\nB=1\n\n[new]\nFlag=1\n"));
  }

  void writeKeepsCrLfAndConvertsToUtf8()
  {
    const QString path = NewPath();
    // The file ends its lines in CRLF and holds a name that is not UTF-8; after one write the test
    // expects the old line converted to UTF-8, the new line appended with CRLF, and the name read
    // back as the same text.
    WriteFile(path, "[s]\r\nName=M\xfcller\r\n");
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("s"), QStringLiteral("Ort"), QStringLiteral("Zürich"));
    QCOMPARE(ReadFile(path), QByteArray("[s]\r\nName=M\xc3\xbcller\r\nOrt=Z\xc3\xbcrich\r\n"));
    QCOMPARE(ini.ReadString(QStringLiteral("s"), QStringLiteral("name"), {}), QStringLiteral("Müller"));
  }

  void emptySectionDoesNotExist()
  {
    const QString path = NewPath();
    // A section holding only a comment does not exist; SectionExists needs a key in it and matches
    // the name without regard to case.
    WriteFile(path, "[empty]\n; nothing\n[full]\nk=v\n");
    TIniFile ini(path);
    QVERIFY(!ini.SectionExists(QStringLiteral("empty")));
    QVERIFY(ini.SectionExists(QStringLiteral("FULL")));
  }

  void unsafeWritesRefused_data()
  {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Each row would change the file's structure if written as is: a line break could start a new
    // section, an equals sign would split the key, and a leading semicolon or bracket would turn
    // the key into a comment or header.
    QTest::newRow("line break in value") << "s" << "k" << "x\n[other]\nk=y";
    QTest::newRow("carriage return in value") << "s" << "k" << "x\ry";
    QTest::newRow("equals in key") << "s" << "a=b" << "v";
    QTest::newRow("empty key") << "s" << "  " << "v";
    QTest::newRow("comment key") << "s" << ";k" << "v";
    QTest::newRow("section key") << "s" << "[t]" << "v";
    QTest::newRow("bracket in section") << "a]b" << "k" << "v";
    QTest::newRow("line break in section") << "a\nb" << "k" << "v";
  }

  void unsafeWritesRefused()
  {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString path = NewPath();
    const QByteArray before("[s]\nk=1\n");
    WriteFile(path, before);
    TIniFile ini(path);
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.WriteString(section, key, value));
    // The refusal comes before anything is written, so the file keeps its exact bytes.
    QCOMPARE(ReadFile(path), before);
  }

  void writeIntoMissingFolderRaises()
  {
    // The folder is not created on the way; the write must raise rather than fail quietly.
    TIniFile ini(TraloTest::SandboxDir() + QLatin1String("/no/such/folder/x.ini"));
    QVERIFY_THROWS_EXCEPTION(EIniFileException,
                             ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
  }

  // The installed-products register as the updater keeps it, read back by
  // Python's configparser (strict: a duplicate key or section fails).
  void registerReadByConfigParser()
  {
    const QString path = NewPath();
    TIniFile ini(path);
    const QString product = QStringLiteral("{5E65C179-582C-4689-97F6-63B6965DB652}");
    const QString module = QStringLiteral("{0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}");
    // Each key is written twice, the second time with a new value for the module, to show that a
    // second write replaces its line instead of adding another.
    ini.WriteString(QStringLiteral("products"), product, QStringLiteral("1"));
    ini.WriteString(QStringLiteral("products"), product, QStringLiteral("1"));
    ini.WriteInteger(QStringLiteral("modules"), module, 120);
    ini.WriteInteger(QStringLiteral("modules"), module, 125);
    QCOMPARE(ini.ReadInteger(QStringLiteral("modules"), module, -1), 125);
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(strict=True,interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "print(sorted(c.sections()))\n"
        "print(dict(c['products']))\n"
        "print(dict(c['modules']))\n");
    QByteArray out, err;
    // optionxform=str keeps the key case, so the printed dicts hold the GUIDs as written, and
    // sorted prints modules before products.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), script, path}, &out, &err), 0);
    QCOMPARE(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("['modules', 'products']"),
                          QStringLiteral("{'%1': '1'}").arg(product),
                          QStringLiteral("{'%1': '125'}").arg(module)}));
  }

  // Another process replaces the file between the reads of one call: the
  // values must come from one version of the file.
  void readSectionValuesWhileReplaced()
  {
    const QString path = NewPath();
    // The two versions differ in their keys, so a read that mixed lines of both would match
    // neither list below.
    const QByteArray versions[2] = {"[s]\na=1\n", "[s]\nb=2\nc=3\n"};
    WriteFile(path, versions[0]);
    std::atomic<bool> stop{false};
    // The writer replaces the file by renaming a complete temporary file over it, so every open
    // sees one whole version; a failed write ends the thread early.
    std::thread writer([&] {
      const QString temp = path + QStringLiteral(".new");
      for (int i = 0; !stop; ++i) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly) || f.write(versions[i % 2]) != versions[i % 2].size())
          return;
        f.close();
        // rename swaps the directory entry at once, so a reader that already opened the old file
        // keeps reading the old version.
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData());
      }
    });
    TIniFile ini(path);
    const QStringList first{QStringLiteral("a=1")};
    const QStringList second{QStringLiteral("b=2"), QStringLiteral("c=3")};
    int mixed = 0;
    // A thousand reads give the writer many chances to replace the file in the middle of one call.
    for (int i = 0; i < 1000; ++i) {
      const QStringList values = ini.ReadSectionValues(QStringLiteral("s"));
      if (values != first && values != second)
        ++mixed;
    }
    // stop must be set before join, or the writer's loop never ends and join waits forever.
    stop = true;
    writer.join();
    QCOMPARE(mixed, 0);
  }
};

TRALO_TEST(IniFile)
#include "tst_IniFile.moc"
