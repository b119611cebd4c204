#pragma once
// Small helpers of the update program: a file stream that keeps its file
// name and reads and writes byte strings, and a delay that keeps the event
// loop running.
//
//   TSFileStream s(Name, QIODevice::ReadOnly);   // raises EFOpenError
//   QByteArray Magic;
//   s.ReadString(Magic, 4);
//   Delay(200);                                  // UI stays responsive
#include "platform/rtl/rtlSysUtils.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class EFOpenError : public Exception
{
public:
  using Exception::Exception;
};

class TSFileStream : public QFile
{
public:
  // Opens AFileName at once; raises EFOpenError when that fails.
  TSFileStream(const QString &AFileName, QIODevice::OpenMode AMode);

  QString FileName() const { return FFileName; }
  // Reads up to ACount bytes into ARetStr; false when fewer were there.
  bool ReadString(QByteArray &ARetStr, qint64 ACount);
  // Writes the first ACount bytes of AWriteStr (all when ACount is larger);
  // false when the file did not take them all.
  bool WriteString(const QByteArray &AWriteStr, qint64 ACount);

private:
  QString FFileName;
};

// Waits AMilliseconds while pending events are processed, so that windows
// keep painting and timers fire. 0 only processes the pending events once.
// Without an application object it only waits.
void Delay(int AMilliseconds);
