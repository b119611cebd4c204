#pragma once
// The figures of one contract as the room-book benchmark's database form
// prints them ("roombook-bench FILE CONTRACT --scheme --guidelines"): the
// root's annual totals, the standard scheme's result rows and the
// guidelines of the cleaning groups, one line each; and what tells a copy
// of a calculated quote from its source. The groups' own keys are left out
// of the lines, since a copy has keys of its own. The test target defines
// ROOMBOOK_BENCH_EXE.
//
//   const QStringList Faults = CalculatedCopyFaults(SourceFile, 12, CopyFile, Copy);
//   QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join('\n')));
#include "tests/database/CalcCompare.h"
#include "tests/testmain/TraloTest.h"

#include <QStringList>

// Empty when the program fails; AError then says why.
inline QStringList RoomBookFigures(const QString &AFile, int AContract, QString &AError)
{
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(TraloTest::Path(ROOMBOOK_BENCH_EXE),
                                       {AFile, QString::number(AContract), QStringLiteral("--scheme"),
                                        QStringLiteral("--guidelines")},
                                       &Out, &Err);
  if (Rc != 0) {
    AError = QStringLiteral("roombook-bench %1 %2: %3 %4").arg(AFile).arg(AContract).arg(Rc).arg(QString::fromUtf8(Err));
    return {};
  }
  QStringList Lines;
  for (const QString &Line : QString::fromUtf8(Out).split(u'\n', Qt::SkipEmptyParts))
    Lines << (Line.startsWith(QLatin1String("group=")) ? QStringLiteral("group=") + Line.section(u';', 1) : Line);
  return Lines;
}

// Contract ACopy of ACopyFile against contract ASource of ASourceFile (the
// files closed): figures that differ, child rows and references that
// differ, references that leave the copy, broken foreign keys. Empty when
// the copy calculates as its source and stands on its own.
inline QStringList CalculatedCopyFaults(const QString &ASourceFile, int ASource, const QString &ACopyFile, int ACopy)
{
  QString Error;
  const QStringList Source = RoomBookFigures(ASourceFile, ASource, Error);
  const QStringList Copy = RoomBookFigures(ACopyFile, ACopy, Error);
  if (!Error.isEmpty())
    return {Error};
  QStringList Faults;
  if (Copy != Source)
    Faults << QStringLiteral("figures: ") + Copy.join(u',') + QStringLiteral(" / ") + Source.join(u',');
  Faults << CalcCompare::Differences(ASourceFile, ASource, ACopyFile, ACopy)
         << CalcCompare::OutsideReferences(ACopyFile, ACopy);
  const QString Broken = SQLiteTest::Sqlite3Script(ACopyFile, QStringLiteral("PRAGMA foreign_key_check;"));
  if (!Broken.isEmpty())
    Faults << QStringLiteral("foreign keys: ") + Broken;
  return Faults;
}
