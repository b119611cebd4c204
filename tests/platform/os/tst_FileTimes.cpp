/*
 * Checks that a modification time set through SetFileModified is what the date program reports in
 * local time and what GetFileModified reads back, that a time set by touch reads back unchanged,
 * and that both calls fail on a missing file without creating it. Each test makes its own file in
 * the sandbox, so the tests share no state.
 */
#include "TraloTest.h"
#include "platform/os/osFileTimes.h"

#include <QFile>
#include <cmath>

class FileTimes : public QObject
{
  Q_OBJECT

private:
  // Writes one byte so the file exists; a failed open is not reported here, and the test's later
  // SetFileModified or GetFileModified check fails on the missing file instead.
  static QString NewFile(const QString &AName)
  {
    const QString path = TraloTest::SandboxDir() + QLatin1Char('/') + AName;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
      f.write("x");
    return path;
  }

private Q_SLOTS:
  void setIsSeenByDate_data()
  {
    QTest::addColumn<QDateTime>("when");
    QTest::newRow("winter") << QDateTime(QDate(2021, 1, 4), QTime(5, 6, 7));
    QTest::newRow("summer") << QDateTime(QDate(1985, 7, 1), QTime(12, 0, 0));
    QTest::newRow("year end") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));
    // A date before 1970 gives a negative time since the epoch, and its 500 ms part checks that
    // milliseconds survive, since date prints them through %3N.
    QTest::newRow("before 1970") << QDateTime(QDate(1960, 2, 29), QTime(8, 30, 15, 500));
  }

  void setIsSeenByDate()
  {
    QFETCH(QDateTime, when);
    // The data tag is part of the file name, so each row writes its own file.
    const QString f = NewFile(QStringLiteral("times-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(SetFileModified(f, QDateTimeToDateTime(when)));
    // coreutils' date prints the file's time in local time.
    QByteArray out;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("date"), {QStringLiteral("-r"), f, QStringLiteral("+%Y-%m-%d %H:%M:%S.%3N")}, &out), 0);
    QCOMPARE(QString::fromLatin1(out.trimmed()), when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    TDateTime back = 0;
    QVERIFY(GetFileModified(f, back));
    // The tolerance divides by MSecsPerDay, so the difference is measured in days; half a
    // millisecond means the read-back time must round to the same millisecond as the one set.
    QVERIFY(std::fabs(back - QDateTimeToDateTime(when)) < 0.5 / MSecsPerDay);
  }

  void readsTimeSetByTouch()
  {
    const QString f = NewFile(QStringLiteral("touched"));
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("touch"), {QStringLiteral("-m"), QStringLiteral("-d"), QStringLiteral("2020-02-29 13:14:15"), f}), 0);
    TDateTime t = 0;
    QVERIFY(GetFileModified(f, t));
    // touch -d takes the time as local, and QDateTime built from a date and a time is local too,
    // so a shift in either conversion shows here.
    QCOMPARE(DateTimeToQDateTime(t), QDateTime(QDate(2020, 2, 29), QTime(13, 14, 15)));
  }

  void missingFile()
  {
    const QString f = TraloTest::SandboxDir() + QLatin1String("/no-such-file");
    TDateTime t = 0;
    QVERIFY(!GetFileModified(f, t));
    QVERIFY(!SetFileModified(f, EncodeDate(2020, 1, 1)));
    // A failed set must not create the file on the way.
    QVERIFY(!QFile::exists(f));
  }
};

TRALO_TEST(FileTimes)
#include "tst_FileTimes.moc"
