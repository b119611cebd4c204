#pragma once
// Starting programs: always a program path with an argument vector, never a
// command line for a shell, so no argument can smuggle in a command.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Starts AProgram detached with AArgs, in AWorkDir when not empty, with
// exactly the variables of AEnvironment ("NAME=value") when not empty, else
// with this process's. The new process's id goes to APid when given. False
// when it cannot be started.
bool StartDetached(const QString &AProgram, const QStringList &AArgs, const QString &AWorkDir = {},
                   qint64 *APid = nullptr, const QStringList &AEnvironment = {});

struct TProcessResult
{
  bool Started = false;
  bool Finished = false;  // ended by itself within the time limit
  bool Crashed = false;   // ended by a signal
  int ExitCode = -1;
  QByteArray StdOut;
  QByteArray StdErr;
  QString ErrorText;
};

// Runs a tool and waits for its end, feeding AStdIn and collecting both
// output channels. A tool still running after ATimeoutMs is killed
// (ATimeoutMs < 0 waits without limit).
TProcessResult RunAndWait(const QString &AProgram, const QStringList &AArgs, const QString &AWorkDir = {},
                          const QByteArray &AStdIn = {}, int ATimeoutMs = -1);
