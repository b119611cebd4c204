/*
 * Starts other programs through QProcess, always from a program path and an argument list.
 * StartDetached sets up a QProcess and leaves the program running on its own. RunAndWait starts
 * the tool, waits as long as needed for it to start, feeds it input, then waits up to the time
 * limit and kills it if it is still running.
 */
#include "platform/os/osProcess.h"

#include <QProcess>

bool StartDetached(const QString &AProgram, const QStringList &AArgs, const QString &AWorkDir, qint64 *APid,
                   const QStringList &AEnvironment)
{
  if (AProgram.isEmpty())
    return false;
  QProcess p;
  p.setProgram(AProgram);
  p.setArguments(AArgs);
  if (!AEnvironment.isEmpty())
    p.setEnvironment(AEnvironment);
  if (!AWorkDir.isEmpty())
    p.setWorkingDirectory(AWorkDir);
  // The detached program reads end-of-file from its input and never this process's input.
  p.setStandardInputFile(QProcess::nullDevice());
  return p.startDetached(APid);
}

TProcessResult RunAndWait(const QString &AProgram, const QStringList &AArgs, const QString &AWorkDir,
                          const QByteArray &AStdIn, int ATimeoutMs)
{
  TProcessResult r;
  if (AProgram.isEmpty()) {
    r.ErrorText = QStringLiteral("no program");
    return r;
  }
  QProcess p;
  if (!AWorkDir.isEmpty())
    p.setWorkingDirectory(AWorkDir);
  p.start(AProgram, AArgs);
  if (!p.waitForStarted(-1)) {
    r.ErrorText = p.errorString();
    return r;
  }
  r.Started = true;
  if (!AStdIn.isEmpty())
    p.write(AStdIn);
  // A tool that reads its input to the end only gets end-of-file here; without this it would wait
  // until the timeout kills it.
  p.closeWriteChannel();
  if (!p.waitForFinished(ATimeoutMs)) {
    r.ErrorText = p.errorString();
    p.kill();
    // Waiting after the kill means the output read below is complete; Finished stays false.
    p.waitForFinished(-1);
    r.StdOut = p.readAllStandardOutput();
    r.StdErr = p.readAllStandardError();
    return r;
  }
  r.Finished = true;
  r.Crashed = p.exitStatus() == QProcess::CrashExit;
  r.ExitCode = r.Crashed ? -1 : p.exitCode();
  r.StdOut = p.readAllStandardOutput();
  r.StdErr = p.readAllStandardError();
  if (r.Crashed)
    r.ErrorText = p.errorString();
  return r;
}
