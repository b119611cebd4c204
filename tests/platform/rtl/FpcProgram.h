#pragma once
// Runs a small Free Pascal program, whose run-time library follows Delphi's,
// so tests can compare our rtl with the real thing.
#include "tests/testmain/TraloTest.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>

namespace FpcProgram {

// A Pascal string expression for S: printable characters inside quotes
// (quotes doubled, other characters as UTF-8 bytes), control characters as #n.
inline QString PasStr(const QString &S)
{
  if (S.isEmpty())
    return QStringLiteral("''");
  QString r;
  bool open = false;
  for (const QChar c : S) {
    if (c.unicode() < 32) {
      if (open)
        r += QLatin1Char('\'');
      open = false;
      r += QLatin1Char('#') + QString::number(c.unicode());
      continue;
    }
    if (!open)
      r += QLatin1Char('\'');
    open = true;
    r += c;
    if (c == QLatin1Char('\''))
      r += c;
  }
  if (open)
    r += QLatin1Char('\'');
  return r;
}

// A Pascal expression for exactly this double: D($bits).
inline QString PasDouble(double AValue)
{
  quint64 bits;
  std::memcpy(&bits, &AValue, sizeof bits);
  return QStringLiteral("D($%1)").arg(bits, 16, 16, QLatin1Char('0'));
}

// Compiles "program; uses AUses; ADecl; begin ABody end." with fpc and
// returns the lines it prints. Fails the calling test when fpc is missing or
// the program does not compile or run.
inline bool Run(const QString &AUses, const QString &ADecl, const QString &ABody, QStringList &ALines,
                QString &AError)
{
  QTemporaryDir dir(TraloTest::SandboxDir() + QStringLiteral("/fpc-XXXXXX"));
  if (!dir.isValid()) {
    AError = QStringLiteral("no temporary folder");
    return false;
  }
  const QString source = dir.filePath(QStringLiteral("rtlcheck.pas"));
  const QString program = dir.filePath(QStringLiteral("rtlcheck"));
  QFile f(source);
  if (!f.open(QIODevice::WriteOnly)) {
    AError = QStringLiteral("cannot write ") + source;
    return false;
  }
  const QString text = QStringLiteral("program rtlcheck;\n{$mode delphi}{$H+}\nuses %1;\n"
                                      "function D(const B: QWord): Double;\n"
                                      "begin Move(B, Result, SizeOf(Result)); end;\n"
                                      "%2\nbegin\n%3\nend.\n")
                           .arg(AUses, ADecl, ABody);
  f.write(text.toUtf8());
  f.close();

  QByteArray out, err;
  const int rc = TraloTest::RunProgram(
      QStringLiteral("fpc"),
      {QStringLiteral("-O-"), QStringLiteral("-v0"), QStringLiteral("-FE") + dir.path(),
       QStringLiteral("-o") + program, source},
      &out, &err);
  if (rc != 0) {
    AError = QStringLiteral("fpc failed (%1; is fp-compiler installed?): %2 %3")
                 .arg(rc)
                 .arg(QString::fromUtf8(out), QString::fromUtf8(err));
    return false;
  }
  out.clear();
  err.clear();
  if (TraloTest::RunProgram(program, {}, &out, &err) != 0) {
    AError = QStringLiteral("program failed: ") + QString::fromUtf8(err);
    return false;
  }
  ALines = QString::fromUtf8(out).split(QLatin1Char('\n'));
  if (!ALines.isEmpty() && ALines.last().isEmpty())
    ALines.removeLast();
  return true;
}

} // namespace FpcProgram
