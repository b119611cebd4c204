#pragma once
// A quote open in the main window's logic, for the quote clipboard's target
// and its seeds: a calculation database made by the controller in AFolder,
// filled by sqlite3 from tests/fixtures/quote-export.sql (contract 12 with
// cleaning group 41 and its service rows, contract 14 on the same site),
// with contract 12 open. Messages are answered with Cancel.
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteHooks.h"
#include "mainwindow/uOfferteSession.h"

#include <QFile>
#include <QProcess>

namespace Fuzz {

struct TOpenQuote
{
  TOfferteUserInterface UI;
  TOfferteController C{&UI};
  TOfferteSession S{C};

  // False when the database could not be made or the quote opened.
  bool Open(const QString &AFolder, const QString &ASourceDir)
  {
    const QString File = AFolder + QStringLiteral("/Kalkulation.qldb");
    const QString URI = QStringLiteral("file://") + File;
    QFile::remove(File);
    C.FormCreate();
    if (C.CreateDatabase(URI) != 0)
      return false;
    C.CloseDatabase();
    QFile Script(ASourceDir + QStringLiteral("/tests/fixtures/quote-export.sql"));
    if (!Script.open(QIODevice::ReadOnly))
      return false;
    QProcess Sqlite;
    Sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), File});
    Sqlite.write(Script.readAll());
    Sqlite.closeWriteChannel();
    if (!Sqlite.waitForFinished(60000) || Sqlite.exitCode() != 0)
      return false;
    return C.OpenDatabase(URI) == 0 && S.OpenQuote(12) == 0;
  }
};

} // namespace Fuzz
