/*
 * Exercises TbfwWindows' command-line switches and params file, its filename and temp-file helpers
 * and URL opening, and the level and filter switches of the bfwDebug channel. init runs before
 * each test function and each data row. It places a program path in the sandbox and hands it to
 * SetMyFilename, so GetMyFilenameINI resolves a params file beside it, and it deletes any such
 * file left behind. cleanup clears the name again. The data-driven tests put that program path
 * first on the command line, so argument indices start at 1.
 */
#include "TraloTest.h"

#include "framework/ubfwDebug.h"
#include "framework/ubfwWindows.h"

#include <QDir>
#include <QFile>

class CommandLine : public QObject
{
  Q_OBJECT

  QString FProgram;

  // Writes AContent as the params INI file beside FProgram; a failed write is recorded as a
  // failure, but QVERIFY only returns from this helper, not from the calling test.
  void WriteParams(const QByteArray &AContent)
  {
    QVERIFY(TraloTest::WriteFile(TbfwWindows::GetMyFilenameINI(QStringLiteral("params")), AContent));
  }

private Q_SLOTS:
  void init()
  {
    // A program file of our own in the sandbox, so a params file can stand beside it.
    FProgram = QDir(TraloTest::SandboxDir()).filePath(QStringLiteral("bin/TraloCalculation"));
    // The bin folder must exist before a params file can be written into it.
    QDir().mkpath(QFileInfo(FProgram).path());
    TbfwWindows::SetMyFilename(FProgram);
    // Without this, a params file written for an earlier row would reach rows whose params column
    // is empty.
    QFile::remove(TbfwWindows::GetMyFilenameINI(QStringLiteral("params")));
  }

  // Clearing the name keeps the sandbox path from reaching tests run after this class.
  void cleanup() { TbfwWindows::SetMyFilename(QString()); }

  void Switches_data()
  {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lower");
    // index is the switch's position in the full command line: -1 when the switch is absent, and
    // the largest int when the value came only from the params file.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");

    const QByteArray none;
    QTest::newRow("hyphen equals") << QStringList{"-name=value"} << none << "name" << false << 1 << "value";
    QTest::newRow("slash colon") << QStringList{"/name:value"} << none << "name" << false << 1 << "value";
    // The value may be the next argument: x.qldb sits at 1, so -name is found at 2 and value is
    // read from 3.
    QTest::newRow("pair") << QStringList{"x.qldb", "-name", "value"} << none << "name" << false << 2 << "value";
    QTest::newRow("upper kept") << QStringList{"/NAME=Value"} << none << "name" << false << 1 << "Value";
    QTest::newRow("upper lowered") << QStringList{"/NAME=Value"} << none << "name" << true << 1 << "value";
    // A trailing switch with nothing after it still counts as found, with an empty value.
    QTest::newRow("last without value") << QStringList{"a", "-name"} << none << "name" << false << 2 << "";
    QTest::newRow("debug-level forms")
        << QStringList{"-Debug-Level=info"} << none << "debug-level" << true << 1 << "info";
    QTest::newRow("debug-level slash") << QStringList{"/debug-level:Info"} << none << "debug-level" << true << 1
                                       << "info";
    QTest::newRow("switch only, no value") << QStringList{"/DEBUG-LEVEL"} << none << "debug-level" << false << 1
                                           << "";
    QTest::newRow("first match wins") << QStringList{"-m=1", "-m=2"} << none << "m" << false << 1 << "1";
    // Leading blanks are not part of the name, yet the two blanks after it come back as the value.
    QTest::newRow("blanks around") << QStringList{"  -m  "} << none << "m" << false << 1 << "  ";
    // A drive path that starts with a letter and a colon is not read as switch c.
    QTest::newRow("path is no switch") << QStringList{"c:\\data\\file"} << none << "c" << false << -1 << "";
    QTest::newRow("missing") << QStringList{"-other"} << none << "name" << false << -1 << "";
    // With no matching argument the value is read from key name in section params, with the blanks
    // around it trimmed, and index 2147483647 marks that source.
    QTest::newRow("params file") << QStringList{"-other"} << QByteArray("[params]\nname = fromfile \n") << "name"
                                 << false << 2147483647 << "fromfile";
    // Section and key names match regardless of case.
    QTest::newRow("params file, other case") << QStringList{} << QByteArray("[PARAMS]\nNAME=X\n") << "name" << true
                                             << 2147483647 << "x";
    // An argument on the command line takes precedence over the file.
    QTest::newRow("argument beats params file")
        << QStringList{"-name=arg"} << QByteArray("[params]\nname=file\n") << "name" << false << 1 << "arg";
    QTest::newRow("params file, other section")
        << QStringList{} << QByteArray("[other]\nname=file\n") << "name" << false << -1 << "";
  }

  void Switches()
  {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, params);
    QFETCH(QString, name);
    QFETCH(bool, lower);
    QFETCH(int, index);
    QFETCH(QString, value);
    // Rows with an empty params column rely on init having deleted the file.
    if (!params.isEmpty())
      WriteParams(params);
    TbfwWindows::SetCommandLine(QStringList{FProgram} + args);
    QCOMPARE(TbfwWindows::HasCommandlineParameter(name), index);
    QCOMPARE(TbfwWindows::GetCommandlineParameterValue(name, lower), value);
  }

  void UniqueFilename()
  {
    const QDir dir(TraloTest::SandboxDir());
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    QCOMPARE(TbfwWindows::GetUniqueFilename(report), report);
    // Opening write-only creates each file; each QFile closes when its loop iteration ends.
    for (const char *name : {"report.pdf", "report (1).pdf"}) {
      QFile f(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // With report.pdf and report (1).pdf present, the counter goes on to 2 and sits before the
    // extension.
    QCOMPARE(TbfwWindows::GetUniqueFilename(report), dir.filePath(QStringLiteral("report (2).pdf")));
    QFile noExt(dir.filePath(QStringLiteral("liste")));
    QVERIFY(noExt.open(QIODevice::WriteOnly));
    // Without an extension, the counter goes at the end of the name.
    QCOMPARE(TbfwWindows::GetUniqueFilename(noExt.fileName()), dir.filePath(QStringLiteral("liste (1)")));
  }

  void ValidFilename_data()
  {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("part");
    QTest::newRow("no folder") << "a*b?.txt" << "a b .txt" << "a b .txt";
    // GetValidFilename cleans only the last component and keeps the folder, colon included;
    // GetValidFilenamePart also turns separators into blanks, so /tmp/x:y/a<b>.pdf becomes " tmp x
    // y a b .pdf".
    QTest::newRow("folder kept") << "/tmp/x:y/a<b>.pdf" << "/tmp/x:y/a b .pdf" << " tmp x y a b .pdf";
    QTest::newRow("all characters") << "\"*+:;<=>?\\|" << "           " << "           ";
    QTest::newRow("umlauts stay") << "Offerte Müller.pdf" << "Offerte Müller.pdf" << "Offerte Müller.pdf";
    // Names made only of dots, and the empty name, become _ as a part but pass through
    // GetValidFilename unchanged.
    QTest::newRow("dot dot") << ".." << ".." << "_";
    QTest::newRow("dot") << "." << "." << "_";
    QTest::newRow("empty") << "" << "" << "_";
    // As a part, the separators become blanks, which leaves a single name with no folder steps.
    QTest::newRow("traversal") << "../../etc/passwd" << "../../etc/passwd" << ".. .. etc passwd";
  }

  void ValidFilename()
  {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QString, part);
    QCOMPARE(TbfwWindows::GetValidFilename(in), out);
    QCOMPARE(TbfwWindows::GetValidFilenamePart(in), part);
  }

  void TempFilename()
  {
    const QString a = TbfwWindows::GetTempFilename(QString());
    const QString b = TbfwWindows::GetTempFilename(QString());
    QVERIFY(QFile::exists(a));
    QVERIFY(a != b);
    QVERIFY(QFileInfo(a).fileName().startsWith(QLatin1String("tra")));
    // A name from data stays inside the private folder.
    const QString named = TbfwWindows::GetTempFilename(QStringLiteral("../escape.txt"));
    // The relative prefix must not move the file out of the folder used by the unnamed files.
    QCOMPARE(QFileInfo(named).absolutePath(), QFileInfo(a).absolutePath());
  }

  void OpenURLOnlyWeb_data()
  {
    QTest::addColumn<QString>("url");
    // Each row is a non-web target for which OpenURL must return false.
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("relative") << "/usr/bin/xterm";
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("empty") << "";
  }

  void OpenURLOnlyWeb()
  {
    QFETCH(QString, url);
    QVERIFY(!TbfwWindows::OpenURL(url));
  }

  void DebugChannel_data()
  {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<bool>("shown");
    QTest::newRow("warning below error") << QStringList{} << int(dlWarning) << "x" << false;
    QTest::newRow("error shown") << QStringList{} << int(dlError) << "x" << true;
    QTest::newRow("info with info level") << QStringList{"-debug-level=INFO"} << int(dlInfo) << "x" << true;
    // An unrecognised level keeps the default threshold, under which a warning is not shown but an
    // error is.
    QTest::newRow("unknown level keeps error") << QStringList{"-debug-level=chatty"} << int(dlWarning) << "x"
                                               << false;
    QTest::newRow("filter passes") << QStringList{"-debug-level=info", "-debug-filter=language"} << int(dlInfo)
                                   << "language" << true;
    // The filter is a comma-separated list, matched against the subsystem regardless of case.
    QTest::newRow("filter other case") << QStringList{"-debug-level=info", "-debug-filter=Language,db"}
                                       << int(dlInfo) << "LANGUAGE" << true;
    // A subsystem missing from the filter is suppressed even at error level.
    QTest::newRow("filter blocks") << QStringList{"-debug-level=info", "-debug-filter=language"} << int(dlError)
                                   << "database" << false;
  }

  void DebugChannel()
  {
    QFETCH(QStringList, args);
    QFETCH(int, level);
    QFETCH(QString, subsystem);
    QFETCH(bool, shown);
    TbfwWindows::SetCommandLine(QStringList{FProgram} + args);
    // Dropping the shared channel lets the following bfwDebug() call start from this row's command
    // line.
    bfwDebugFree();
    QList<TbfwDebugMessage> seen;
    // The sink captures seen by reference, which is why the channel is freed again at the end,
    // while the list still exists.
    bfwDebug().SetSink([&](const TbfwDebugMessage &m) { seen << m; });
    bfwDebug().Write(TbfwDebugLevel(level), QStringLiteral("Nachricht"), subsystem);
    // A row counts as not shown both when no message reached the sink and when one arrived with
    // DoMessageBox false.
    QCOMPARE(seen.size() == 1 && seen.first().DoMessageBox, shown);
    if (shown)
      QCOMPARE(seen.first().Text, QStringLiteral("Nachricht"));
    bfwDebugFree();
  }
};

TRALO_TEST(CommandLine)
#include "tst_CommandLine.moc"
