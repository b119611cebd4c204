/*
 * Implements the file stream that opens its file in the constructor and reads or writes counted
 * byte strings, and Delay, which on the application's thread processes events and then runs a
 * local event loop until a precise timer quits it; elsewhere it only sleeps.
 */
#include "framework/divrtns.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

TSFileStream::TSFileStream(const QString &AFileName, QIODevice::OpenMode AMode)
    : QFile(AFileName), FFileName(AFileName)
{
  if (!open(AMode))
    throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden: %2").arg(AFileName, errorString()));
}

bool TSFileStream::ReadString(QByteArray &ARetStr, qint64 ACount)
{
  // A negative count is taken as 0, so ReadString(s, -5) reads nothing and returns true.
  ARetStr = read(qMax<qint64>(ACount, 0));
  return ARetStr.size() == qMax<qint64>(ACount, 0);
}

bool TSFileStream::WriteString(const QByteArray &AWriteStr, qint64 ACount)
{
  // Clamped to the string: a count of 10 on a 4-byte string writes 4.
  const qint64 n = qBound<qint64>(0, ACount, AWriteStr.size());
  return write(AWriteStr.constData(), n) == n;
}

void Delay(int AMilliseconds)
{
  // Events belong to the thread that owns the application object; a worker
  // thread only waits.
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    if (AMilliseconds > 0)
      QThread::msleep(quint64(AMilliseconds));
    return;
  }
  QCoreApplication::processEvents();
  if (AMilliseconds <= 0)
    return;
  QEventLoop loop;
  QTimer::singleShot(AMilliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}
