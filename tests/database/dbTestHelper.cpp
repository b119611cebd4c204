// Another instance of the program for the database tests. Modes:
//   open FILE   wait for a line on stdin, open FILE with the automatic
//               upgrade, print "open 1" (this instance upgraded it), "open 0"
//               or "failed <error> <message>", keep it open until EOF
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void Say(const QString &AText)
{
  std::printf("%s\n", qPrintable(AText));
  std::fflush(stdout);
}

bool ReadLine()
{
  char buf[256];
  return std::fgets(buf, sizeof(buf), stdin) != nullptr;
}

void WaitForEof()
{
  while (ReadLine())
    ;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() == 3 && a.at(1) == QLatin1String("open")) {
    // Both instances are started first and then let go together.
    if (!ReadLine())
      return 2;
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(a.at(2));
    C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    Data.SetSilentProgress(true);
    if (!Data.Connect(C.SaveToString(false))) {
      Say(QStringLiteral("failed %1 %2").arg(Data.LastError()).arg(Data.LastErrorMsg().simplified()));
      return 1;
    }
    Say(Data.AutoBackupFile().isEmpty() ? QStringLiteral("open 0") : QStringLiteral("open 1"));
    WaitForEof();
    return 0;
  }
  return 2;
}
