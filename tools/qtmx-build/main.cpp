// qtmx-build OUT LIST...: writes the translation memory OUT from the word
// lists (resources/translations/memory/*.tsv) and prints how many entries
// it holds per language. Exit code 1 with a message on failure, OUT then
// unchanged.
#include "framework/ubfwTranslationMemoryBuilder.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: qtmx-build OUT LIST...\n");
    return 2;
  }
  TbfwTranslationMemoryBuilder builder;
  if (!builder.Build(args.mid(2), args[1])) {
    std::fprintf(stderr, "qtmx-build: %s\n", qPrintable(builder.LastError()));
    return 1;
  }
  QStringList counts;
  for (const QString &language : builder.Languages())
    counts << QStringLiteral("%1 %2").arg(language).arg(builder.Count(language));
  std::printf("qtmx-build: %d entries (%s)\n", builder.Count(), qPrintable(counts.join(QStringLiteral(", "))));
  return 0;
}
