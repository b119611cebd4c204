// qrep-build MANIFEST OUT: builds the report store OUT from the manifest
// (resources/reports/store.xml). Exit code 1 with a message on failure,
// OUT then unchanged.
#include "documents/ubfwReportStoreBuilder.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: qrep-build MANIFEST OUT\n");
    return 2;
  }
  TbfwReportStoreBuilder builder;
  if (!builder.Build(args[1], args[2])) {
    std::fprintf(stderr, "qrep-build: %s\n", qPrintable(builder.LastError()));
    return 1;
  }
  return 0;
}
