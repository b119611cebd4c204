// lh5 c IN OUT: writes IN as a compressed stream (size field and -lh5- data).
// lh5 d IN OUT: decodes such a stream.
#include "framework/ubfwCompression.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <limits>

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  const QStringList Args = App.arguments();
  if (Args.size() != 4 || (Args[1] != "c" && Args[1] != "d")) {
    std::fprintf(stderr, "usage: lh5 c|d IN OUT\n");
    return 2;
  }
  QFile In(Args[2]);
  if (!In.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "lh5: cannot open %s\n", qPrintable(Args[2]));
    return 1;
  }
  QSaveFile Out(Args[3]);
  if (!Out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "lh5: cannot create %s\n", qPrintable(Args[3]));
    return 1;
  }
  try {
    if (Args[1] == "c")
      TbfwCompressionStream::CompressStream(&In, &Out);
    else
      TbfwCompressionStream::UnCompressStream(&In, &Out, std::numeric_limits<qint32>::max());
  } catch (const Exception &E) {
    std::fprintf(stderr, "lh5: %s\n", E.what());
    return 1;
  }
  if (!Out.commit()) {
    std::fprintf(stderr, "lh5: cannot write %s\n", qPrintable(Args[3]));
    return 1;
  }
  return 0;
}
