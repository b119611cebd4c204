#pragma once
// The programs' texts as tools/update-translations (lupdate) extracts them,
// and a language module made from that extraction with every text marked,
// so a test sees which texts reach a window through the translator.
//
//   QSet<QString> Messages;
//   QVERIFY2(TranslationCheck::Prepare("TraloUpdates", Messages, Translator, Error), ...);
//   QVERIFY(Messages.contains("TFrmMain|Beenden"));
//   QCoreApplication::installTranslator(&Translator);      // texts now marked
#include "TraloTest.h"

#include <QFile>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

namespace TranslationCheck {

// What every translated text starts with.
inline QString Marker() { return QStringLiteral("FR:"); }

// Runs the tool into AFolder for the module code FRA; the .ts of AProgram,
// empty with AError when the tool failed or wrote none.
inline QString Extract(const QString &AFolder, const QString &AProgram, QString &AError)
{
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(TraloTest::Path(TRALO_SOURCE_DIR "/tools/update-translations"),
                                       {QStringLiteral("-d"), AFolder, QStringLiteral("FRA")}, &Out, &Err);
  const QString Ts = AFolder + QLatin1Char('/') + AProgram + QStringLiteral(".FRA.ts");
  if (Rc != 0 || !QFile::exists(Ts)) {
    AError = QStringLiteral("update-translations rc=%1: %2").arg(Rc).arg(QString::fromUtf8(Out + Err));
    return QString();
  }
  return Ts;
}

// "context|source" of every message of a .ts file.
inline QSet<QString> Messages(const QString &ATs)
{
  QSet<QString> Result;
  QFile F(ATs);
  if (!F.open(QIODevice::ReadOnly))
    return Result;
  QXmlStreamReader X(&F);
  QString Context;
  while (!X.atEnd()) {
    if (X.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (X.name() == QLatin1String("name"))
      Context = X.readElementText();
    else if (X.name() == QLatin1String("source"))
      Result.insert(Context + QLatin1Char('|') + X.readElementText());
  }
  return Result;
}

// AQm from ATs with every text translated as Marker() + the text
// (tests/fixtures/mark_ts.py, then lrelease).
inline bool BuildMarkedModule(const QString &ATs, const QString &AQm, QString &AError)
{
  const QString Marked = ATs + QStringLiteral(".marked.ts");
  QByteArray Err;
  if (TraloTest::RunProgram(TraloTest::Python3(),
                            {TraloTest::Fixture(QStringLiteral("mark_ts.py")), ATs, Marked, Marker()}, nullptr,
                            &Err) != 0) {
    AError = QStringLiteral("mark_ts.py: ") + QString::fromUtf8(Err);
    return false;
  }
  if (TraloTest::RunProgram(QStringLiteral(TRALO_LRELEASE), {QStringLiteral("-silent"), Marked, QStringLiteral("-qm"), AQm},
                            nullptr, &Err) != 0 ||
      !QFile::exists(AQm)) {
    AError = QStringLiteral("lrelease: ") + QString::fromUtf8(Err);
    return false;
  }
  return true;
}

// The extraction of AProgram into the sandbox: its messages, and ATranslator
// loaded with the marked module made from it. False with AError.
inline bool Prepare(const QString &AProgram, QSet<QString> &AMessages, QTranslator &ATranslator, QString &AError)
{
  const QString Folder = TraloTest::SandboxFolder(QStringLiteral("translations"));
  const QString Ts = Extract(Folder, AProgram, AError);
  if (Ts.isEmpty())
    return false;
  AMessages = Messages(Ts);
  const QString Qm = Folder + QLatin1Char('/') + AProgram + QStringLiteral(".FRA.qm");
  if (!BuildMarkedModule(Ts, Qm, AError))
    return false;
  if (!ATranslator.load(Qm)) {
    AError = QStringLiteral("%1 cannot be loaded").arg(Qm);
    return false;
  }
  return true;
}

} // namespace TranslationCheck
