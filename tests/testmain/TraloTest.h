#pragma once
// Test harness shared by every test executable: each tst_<Name>.cpp defines
// one QObject test class and registers it with TRALO_TEST(<Name>).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

namespace TraloTest {

using TFactory = std::function<std::unique_ptr<QObject>()>;

// Registers a test class under its name; used through TRALO_TEST.
bool Register(const char *AName, TFactory AFactory);

// The private folder that HOME and the XDG folders point at for this run.
QString SandboxDir();

// A folder of the sandbox (the sandbox itself for an empty name), created
// when missing.
inline QString SandboxFolder(const QString &AName)
{
  if (AName.isEmpty())
    return SandboxDir();
  const QString dir = SandboxDir() + QLatin1Char('/') + AName;
  QDir().mkpath(dir);
  return dir;
}

// A path in that folder with no file left from an earlier run or test.
inline QString NewSandboxFile(const QString &AFolder, const QString &AName)
{
  const QString f = SandboxFolder(AFolder) + QLatin1Char('/') + AName;
  QFile::remove(f);
  return f;
}

// Path of a file below tests/fixtures.
QString Fixture(const QString &ARelative);

// The path macros of the test executables start with "@source" or "@build"
// instead of this tree's folders, so their objects do not depend on where
// the clone lies and ccache serves them to another clone of the commit.
// Path() puts the real folder in place of the mark.
QString Path(const char *APath);

// Debian's own python3 (the one the python3-* packages serve), not one that
// may come first on the PATH.
QString Python3();

// Writes AData to APath, creating its folder; false when that fails.
bool WriteFile(const QString &APath, const QByteArray &AData);
// The file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString &APath);
// ATo made a copy of the folder AFrom, subfolders included (what ATo held
// before goes); false when a file cannot be copied or AFrom has none.
bool CopyFolder(const QString &AFrom, const QString &ATo);

// Every entry below AFolder: relative path -> SHA-256 of a file's bytes and
// its mode, "dir" for a folder, "link" for a symbolic link, "special" for a
// pipe or the like (never opened). Two calls compare equal when nothing in
// the folder changed.
QMap<QString, QString> FolderHashes(const QString &AFolder);

// Runs a program and returns its exit code; output goes into AOut/AErr when
// given. -1 when it cannot start or does not end within ATimeoutMs.
int RunProgram(const QString &AProgram, const QStringList &AArgs, QByteArray *AOut = nullptr,
               QByteArray *AErr = nullptr, const QByteArray &AStdIn = {}, int ATimeoutMs = 120000);

// What RunMeasured saw of its child.
struct TChildRun
{
  int ExitCode = -1;  // -1 when it did not start or a signal ended it
  int Signal = 0;     // the signal that ended it, 0 when it exited
  qint64 PeakKB = 0;  // its peak resident memory (ru_maxrss of that child)
  // What it wrote through write calls, its standard output and temporary
  // files included (wchar of /proc/PID/io); -1 when it could not be read.
  qint64 WrittenBytes = -1;
  QByteArray Out;     // its standard output; standard error is ours
};

// Runs AProgram and measures its peak resident memory (ru_maxrss of the
// child, through wait4 in a small launcher process, so that nothing the
// test process did counts). Its address space is limited to AMaxAddressMB
// and its processor time to ACpuSeconds: a runaway ends in a failed
// allocation or a signal, not in a machine out of memory.
TChildRun RunMeasured(const QString &AProgram, const QStringList &AArgs, qint64 AMaxAddressMB = 2048,
                      int ACpuSeconds = 120);

// Grabs a window or widget and writes the picture as AName.png when
// TRALO_SCREENSHOT_DIR names a folder (tools/screenshots).
inline void Keep(QWidget *AWidget, const QString &AName)
{
  QTest::qWait(100); // pending layouts
  const QImage Image = AWidget->grab().toImage();
  QVERIFY(!Image.isNull());
  const QString Dir = qEnvironmentVariable("TRALO_SCREENSHOT_DIR");
  if (!Dir.isEmpty())
    QVERIFY(Image.save(Dir + QLatin1Char('/') + AName + QStringLiteral(".png")));
}

// Converts AFile with LibreOffice headless into AFormat ("pdf", "csv") in
// AOutDir; the converted file's path, empty with AError when that failed.
QString OfficeConvert(const QString &AFile, const QString &AFormat, const QString &AOutDir, QString &AError);

} // namespace TraloTest

#define TRALO_TEST(Class)                                                                         \
  static const bool Class##_registered =                                                          \
      TraloTest::Register(#Class, [] { return std::unique_ptr<QObject>(new Class); });
