/*
 * Runs the registered Qt Test classes inside a private sandbox and gives tests helpers for files
 * and outside programs. main first points HOME, the XDG folders and TMPDIR into a temporary
 * folder, then builds the QApplication and runs either the class named on the command line or
 * every class in the registry, adding up their failures. RunProgram drives a QProcess whose
 * working folder is a sandbox folder. RunMeasured forks and execs the peak launcher, reading the
 * child's output and a report line from descriptor 3. OfficeConvert calls soffice with a profile
 * of its own, and FolderHashes, ReadFile, WriteFile and CopyFolder let tests build and compare
 * folders.
 */
#include "TraloTest.h"

#include "tests/buildroots/BuildRoots.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A function-local static is built on first use, so Register calls made while other files' statics
// are initialised find it ready. Because std::map is ordered by name, a run of all classes goes in
// that order.
std::map<QString, TraloTest::TFactory> &Registry()
{
  static std::map<QString, TraloTest::TFactory> r;
  return r;
}

// Empty until SetUpSandbox runs in main; SandboxDir returns it as it stands.
QString gSandbox;

// Points HOME and every XDG folder into a private temporary folder before Qt
// reads them, so no test touches the real user's files.
void SetUpSandbox(QTemporaryDir &ADir)
{
  gSandbox = ADir.path();
  const QDir d(gSandbox);
  const struct { const char *Var; const char *Sub; } vars[] = {
      {"HOME", "home"},
      {"XDG_CONFIG_HOME", "home/.config"},
      {"XDG_DATA_HOME", "home/.local/share"},
      {"XDG_CACHE_HOME", "home/.cache"},
      {"XDG_STATE_HOME", "home/.local/state"},
      {"XDG_RUNTIME_DIR", "runtime"},
      {"XDG_CONFIG_DIRS", "etc/xdg"},
      {"XDG_DATA_DIRS", "usr/share"},
      {"TMPDIR", "tmp"},
  };
  // Each pair makes its folder and sets the variable; XDG_CONFIG_HOME, for instance, becomes
  // <sandbox>/home/.config.
  for (const auto &v : vars) {
    const QString path = d.filePath(QString::fromLatin1(v.Sub));
    QDir().mkpath(path);
    qputenv(v.Var, QFile::encodeName(path));
  }
  // XDG_RUNTIME_DIR must be owner-only (0700); with other permissions Qt warns about the runtime
  // folder.
  QFile::setPermissions(d.filePath(QStringLiteral("runtime")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir().mkpath(d.filePath(QStringLiteral("home/Documents")));
}

} // namespace

namespace TraloTest {

bool Register(const char *AName, TFactory AFactory)
{
  // A second registration under the same name replaces the first factory. The call always returns
  // true.
  Registry()[QString::fromLatin1(AName)] = std::move(AFactory);
  return true;
}

QString SandboxDir() { return gSandbox; }

QString Fixture(const QString &ARelative)
{
  return QDir(Path(TRALO_FIXTURES_DIR)).filePath(ARelative);
}

QString Path(const char *APath) { return TraloBuild::Path(APath); }

QString Python3()
{
  // Falls back to a PATH lookup of python3 when the fixed path is absent.
  return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                           : QStringLiteral("python3");
}

bool WriteFile(const QString &APath, const QByteArray &AData)
{
  // Makes the parent folders first; open fails if they could not be made. Empty AData still gives
  // true and an empty file, while a short write gives false.
  QDir().mkpath(QFileInfo(APath).absolutePath());
  QFile f(APath);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AData) == AData.size();
}

QMap<QString, QString> FolderHashes(const QString &AFolder)
{
  QMap<QString, QString> hashes;
  // Hidden and System also bring in dot files, links and special files, so any extra entry changes
  // the map. The map is ordered by relative path, so two maps compare as equal only when entries
  // and values match.
  QDirIterator it(AFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    const QString rel = QDir(AFolder).relativeFilePath(info.filePath());
    // The link test comes first because isDir and isFile follow the link. A regular file's value
    // is the hex SHA-256 followed by its permission flags in hex; owner, user read/write plus
    // group and other read give 4000+2000+400+200+40+4 = "6644".
    if (info.isSymLink())
      hashes.insert(rel, QStringLiteral("link"));
    else if (info.isDir())
      hashes.insert(rel, QStringLiteral("dir"));
    else if (!info.isFile())
      hashes.insert(rel, QStringLiteral("special"));
    else
      hashes.insert(rel, QString::fromLatin1(QCryptographicHash::hash(ReadFile(info.filePath()), QCryptographicHash::Sha256)
                                                 .toHex()) +
                             QStringLiteral(" %1").arg(int(info.permissions()), 0, 16));
  }
  return hashes;
}

QByteArray ReadFile(const QString &APath)
{
  QFile f(APath);
  // A missing or unreadable file also gives an empty array, the same as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool CopyFolder(const QString &AFrom, const QString &ATo)
{
  // The target is cleared first so nothing from an earlier copy is left behind. Only files are
  // copied, without hidden ones and without empty folders.
  QDir(ATo).removeRecursively();
  QDirIterator It(AFrom, QDir::Files, QDirIterator::Subdirectories);
  bool Any = false;
  while (It.hasNext()) {
    const QString Target = ATo + QLatin1Char('/') + QDir(AFrom).relativeFilePath(It.next());
    // next() on the line above has already moved the iterator, so filePath() names the same entry
    // as Target. The first failure stops the copy and leaves it partial.
    if (!QDir().mkpath(QFileInfo(Target).path()) || !QFile::copy(It.filePath(), Target))
      return false;
    Any = true;
  }
  // False also when the source held no file at all.
  return Any;
}

// Gives the exit code, or -1 when the program does not start within 30 s, runs past ATimeoutMs or
// ends abnormally.
int RunProgram(const QString &AProgram, const QStringList &AArgs, QByteArray *AOut, QByteArray *AErr,
               const QByteArray &AStdIn, int ATimeoutMs)
{
  QProcess p;
  // Outside tools may drop files into their working folder (unrtf writes the
  // pictures of a document there); keep them out of the source tree.
  p.setWorkingDirectory(SandboxFolder(QStringLiteral("run")));
  p.start(AProgram, AArgs);
  if (!p.waitForStarted(30000))
    return -1;
  if (!AStdIn.isEmpty())
    p.write(AStdIn);
  // Closing the write channel gives the program end of input, so one that reads to the end does
  // not wait forever.
  p.closeWriteChannel();
  if (!p.waitForFinished(ATimeoutMs)) {
    // Killing and then waiting collects the process before QProcess is destroyed.
    p.kill();
    p.waitForFinished();
    return -1;
  }
  if (AOut)
    *AOut = p.readAllStandardOutput();
  if (AErr)
    *AErr = p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TChildRun RunMeasured(const QString &AProgram, const QStringList &AArgs, qint64 AMaxAddressMB, int ACpuSeconds)
{
  TChildRun Run;
  // Everything the child needs is made before fork: after it only calls
  // that are safe in a child of a threaded process.
  std::vector<QByteArray> Strings{QFile::encodeName(Path(TRALO_PEAK_LAUNCHER)), QByteArray::number(AMaxAddressMB),
                                  QByteArray::number(ACpuSeconds), QFile::encodeName(AProgram)};
  for (const QString &A : AArgs)
    Strings.push_back(A.toLocal8Bit());
  // Argv points into the buffers of Strings, which must stay unchanged until execv.
  std::vector<char *> Argv;
  for (QByteArray &S : Strings)
    Argv.push_back(S.data());
  Argv.push_back(nullptr);
  int Out[2], Report[2];
  // With close-on-exec the pipe ends do not leak into processes the test starts from other
  // threads.
  if (pipe2(Out, O_CLOEXEC) != 0)
    return Run;
  if (pipe2(Report, O_CLOEXEC) != 0) {
    close(Out[0]);
    close(Out[1]);
    return Run;
  }
  const pid_t Pid = fork();
  if (Pid == 0) {
    // dup2 clears close-on-exec on the copies.
    dup2(Out[1], STDOUT_FILENO);
    // Descriptor 3 is where the launcher writes its report line.
    dup2(Report[1], 3);
    execv(Argv[0], Argv.data());
    // Reached only when execv fails; _exit skips the atexit handlers copied from the parent.
    _exit(127);
  }
  // The parent drops its write ends, so the reads below see end of file once the launcher and its
  // child have closed theirs.
  close(Out[1]);
  close(Report[1]);
  // Reads to end of file, retrying after EINTR and stopping at any other error.
  const auto ReadAll = [](int AFd) {
    QByteArray Data;
    char Buf[4096];
    for (;;) {
      const ssize_t N = read(AFd, Buf, sizeof Buf);
      if (N > 0)
        Data.append(Buf, N);
      else if (N == 0 || errno != EINTR)
        break;
    }
    close(AFd);
    return Data;
  };
  if (Pid > 0) {
    Run.Out = ReadAll(Out[0]);
    // The report arrives after the program has ended, so the output is read first. For example,
    // "51234 0 0 4096\n" is trimmed and split into 4 parts.
    const QList<QByteArray> Parts = ReadAll(Report[0]).trimmed().split(' ');
    int Status = 0;
    // Reaps the launcher, retrying after a signal interrupts the wait.
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    // A report with any other number of fields, such as none when the exec failed, leaves Run as
    // it was first built.
    if (Parts.size() == 4) {
      Run.PeakKB = Parts[0].toLongLong();
      Run.ExitCode = Parts[1].toInt();
      Run.Signal = Parts[2].toInt();
      Run.WrittenBytes = Parts[3].toLongLong();
    }
  } else {
    // Only reached when fork failed; the read ends are closed and Run is returned unchanged.
    close(Out[0]);
    close(Report[0]);
  }
  return Run;
}

QString OfficeConvert(const QString &AFile, const QString &AFormat, const QString &AOutDir, QString &AError)
{
  // The UserInstallation variable takes a file URL; a profile of its own keeps soffice away from
  // any other profile.
  const QString profile = SandboxFolder(QStringLiteral("lo-profile"));
  QByteArray out, err;
  const int rc = RunProgram(
      QStringLiteral("soffice"),
      {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(), QStringLiteral("--headless"),
       QStringLiteral("--convert-to"), AFormat, QStringLiteral("--outdir"), AOutDir, AFile},
      &out, &err, {}, 180000);
  // A format with a filter, such as "pdf:writer_pdf_Export", gives the extension "pdf".
  const QString ext = AFormat.section(QLatin1Char(':'), 0, 0);
  // completeBaseName drops only the last suffix: "/in/report.v2.docx" with format "pdf" becomes
  // "<AOutDir>/report.v2.pdf".
  const QString result = AOutDir + QLatin1Char('/') + QFileInfo(AFile).completeBaseName() + QLatin1Char('.') + ext;
  if (rc != 0 || !QFile::exists(result)) {
    AError = QStringLiteral("soffice rc=%1: %2 %3").arg(rc).arg(QString::fromUtf8(out), QString::fromUtf8(err));
    return QString();
  }
  return result;
}

} // namespace TraloTest

// Usage: tst_<folder> [Class [QTest options...]]; without a class every
// registered class runs.
int main(int argc, char **argv)
{
  // The folder and everything in it are removed when sandbox goes out of scope at the end of main.
  QTemporaryDir sandbox;
  if (!sandbox.isValid()) {
    std::fprintf(stderr, "cannot create the test sandbox folder\n");
    return 2;
  }
  SetUpSandbox(sandbox);
  // Offscreen rendering lets windows be created without a display; a platform the caller set is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QStringList args = app.arguments();
  QStringList classes;
  // A first argument that is not a switch names the class and is taken out so QTest does not see
  // it as an option; anything else runs all classes with all arguments passed on.
  if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
    classes << args.at(1);
    args.removeAt(1);
  } else {
    for (const auto &[name, factory] : Registry())
      classes << name;
  }

  int failed = 0;
  for (const QString &name : classes) {
    const auto it = Registry().find(name);
    // An unknown name ends the run with 2, even after earlier classes have run.
    if (it == Registry().end()) {
      std::fprintf(stderr, "no test class %s\n", qPrintable(name));
      return 2;
    }
    std::unique_ptr<QObject> test = it->second();
    // qExec returns the number of failed tests, and each class object is destroyed before the next
    // one is made.
    failed += QTest::qExec(test.get(), args);
  }
  return failed == 0 ? 0 : 1;
}
