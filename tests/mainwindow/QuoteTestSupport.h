#pragma once
// A calculation database made by the main window and filled by sqlite3 from
// tests/fixtures/quote.sql: contract 12 on site 7 with rows in every quote
// table, contract 13 on a template site with an empty room book.
#include "tests/mainwindow/OfferteTestSupport.h"

#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteSession.h"

#include <QFile>

namespace QuoteTest {

// AFile with the scripts AFixtures (files of tests/fixtures) and AExtraSQL
// loaded by SQLiteTest::LoadFixtures; empty when AFile is empty or the load
// failed.
inline QString AddFixtures(const QString &AFile, const QStringList &AFixtures, const QByteArray &AExtraSQL = {})
{
  if (AFile.isEmpty())
    return AFile;
  const QString Error = SQLiteTest::LoadFixtures(AFile, AFixtures, AExtraSQL);
  if (!Error.isEmpty()) {
    qWarning("%s: %s", qPrintable(AFixtures.join(QStringLiteral(", "))), qPrintable(Error));
    return QString();
  }
  return AFile;
}

inline QString AddFixture(const QString &AFile, const QString &AFixture)
{
  return AddFixtures(AFile, {AFixture});
}

// A fresh copy of the filled database named AName in AFolder (filled from
// AFixture, a file of tests/fixtures); empty when making it failed.
inline QString NewQuoteDatabase(const QString &AFolder, const QString &AName,
                                const QString &AFixture = QStringLiteral("quote.sql"))
{
  const QString Folder = TraloTest::SandboxFolder(AFolder);
  const QString File = Folder + QLatin1Char('/') + AName;
  QFile::remove(File);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(File));
  return AddFixture(OfferteTest::NewDatabase(File).isEmpty() ? QString() : File, AFixture);
}

// NewQuoteDatabase with tests/fixtures/entry-actions.sql added: customers
// with and without contact persons, a two-contract site, documents of both
// kinds, a group and a resource in use by services.
inline QString NewEntryDatabase(const QString &AFolder, const QString &AName)
{
  return AddFixture(NewQuoteDatabase(AFolder, AName), QStringLiteral("entry-actions.sql"));
}

// A controller with its quote session on a database file; messages are
// answered by the recording handler (Cancel unless scripted).
struct TQuote
{
  TbfwRecordingMessageHandler Messages;
  OfferteTest::TScriptUserInterface UI;
  TOfferteController C{&UI};
  TOfferteSession S{C};

  explicit TQuote(const QString &AFile = QString())
  {
    C.FormCreate();
    if (!AFile.isEmpty())
      C.OpenDatabase(OfferteTest::FileURI(AFile));
  }
};

} // namespace QuoteTest
