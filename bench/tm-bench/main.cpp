// Translation memory: loading a memory file of quote texts and looking texts
// up, half of which it does not know.
// Prints: entries=... load_s=... lookups=... lookup_s=...
#include "framework/ubfwTranslationMemory.h"
#include "framework/ubfwWindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString Source(int AIndex) { return QStringLiteral("Reinigung Büro %1 Unterhaltsreinigung").arg(AIndex); }

// One entry per line, as a memory exported from a translation tool.
QByteArray MemoryFile(int AEntries)
{
  QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<translations>\n");
  for (int i = 0; i < AEntries; ++i) {
    const QByteArray n = QByteArray::number(i);
    xml += "<entry context=\"Reinigungsgruppe\"><text xml:lang=\"de\">" + Source(i).toUtf8() +
           "</text><text xml:lang=\"fr\">Nettoyage bureau " + n + " entretien</text><text xml:lang=\"en\">Office " +
           n + " cleaning</text></entry>\n";
  }
  return xml + "</translations>\n";
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const int entries = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int lookups = argc > 2 ? std::atoi(argv[2]) : 100000;

  QTemporaryDir dir;
  // The memory is always the file beside the program.
  TbfwWindows::SetMyFilename(dir.filePath(QStringLiteral("TraloCalculation")));
  QFile f(TbfwWindows::GetMyFilenameINI(QStringLiteral("qtmx")));
  if (!f.open(QIODevice::WriteOnly) || f.write(MemoryFile(entries)) < 0)
    return 1;
  f.close();

  QElapsedTimer timer;
  timer.start();
  TbfwTranslationMemory tm(QString(), QStringLiteral("de"), QStringLiteral("fr"));
  const double load = timer.nsecsElapsed() / 1e9;
  if (tm.Count() != entries)
    return 2;

  // Texts made beforehand, so only the lookups are timed; every other one
  // is unknown, and known ones come in another case.
  QStringList texts;
  texts.reserve(lookups);
  for (int i = 0; i < lookups; ++i)
    texts << (i % 2 ? QStringLiteral("Unbekannter Text %1").arg(i) : Source((i / 2) % entries).toUpper());
  int found = 0;
  timer.restart();
  for (QString &s : texts)
    found += tm.Translate(s) ? 1 : 0;
  const double lookup = timer.nsecsElapsed() / 1e9;
  if (found != (lookups + 1) / 2)
    return 3;

  std::printf("entries=%d load_s=%.4f lookups=%d lookup_s=%.4f\n", entries, load, lookups, lookup);
  return 0;
}
