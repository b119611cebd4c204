#pragma once
// Shared by the tests of the main window's controller: the program's
// identity, a scripted user interface, and fresh database files.
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwWindows.h"
#include "mainwindow/uOfferteController.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace OfferteTest {

// What the program sets at its start, so the registry key is the program's.
inline void FillIdentity()
{
  TbfwApplicationInfo &Info = bfwApplication().Info();
  Info.Name = QStringLiteral("Tralo Kalkulation");
  Info.Manufacturer = QStringLiteral("Tralo Software AG");
  Info.RegistryApplicationName = QStringLiteral("Tralo Calculation");
  Info.RegistryVersion = QStringLiteral("4.0");
}

// Answers the dialogs from lists, in order; an empty list answers as a
// cancelled dialog. Records what was asked.
class TScriptUserInterface : public TOfferteUserInterface
{
public:
  QStringList OpenDialogAnswers;
  int OpenDialogCalls = 0;
  // Per login: false = cancelled, else the connection string.
  QList<QPair<bool, QString>> LoginAnswers;
  QStringList LoginURIs;
  QStringList SaveAnswers; // an empty text cancels
  QStringList SaveFolders;
  QStringList SaveFileAnswers; // an empty text cancels
  QStringList SaveFileInitials;
  int Busy = 0;
  int BusyCalls = 0;
  int HideSplashCalls = 0;

  QString OpenDatabaseDialog() override
  {
    ++OpenDialogCalls;
    return OpenDialogAnswers.isEmpty() ? QString() : OpenDialogAnswers.takeFirst();
  }
  bool Login(const TbfwURI &AURI, QString &AConnectionString) override
  {
    LoginURIs << AURI.URI();
    if (LoginAnswers.isEmpty())
      return false;
    const auto A = LoginAnswers.takeFirst();
    AConnectionString = A.second;
    return A.first;
  }
  bool SaveDatabaseDialog(const QString &AInitialFolder, QString &AFileName) override
  {
    SaveFolders << AInitialFolder;
    AFileName = SaveAnswers.isEmpty() ? QString() : SaveAnswers.takeFirst();
    return !AFileName.isEmpty();
  }
  bool SaveFileDialog(const QString &ATitle, const QString &AFilter, const QString &ASuffix,
                      const QString &AInitialFile, QString &AFileName) override
  {
    Q_UNUSED(ATitle);
    Q_UNUSED(AFilter);
    Q_UNUSED(ASuffix);
    SaveFileInitials << AInitialFile;
    AFileName = SaveFileAnswers.isEmpty() ? QString() : SaveFileAnswers.takeFirst();
    return !AFileName.isEmpty();
  }
  void BeginBusy() override
  {
    ++Busy;
    ++BusyCalls;
  }
  void EndBusy() override { --Busy; }
  void HideSplash() override { ++HideSplashCalls; }
};

// Sets the command line the program would have been started with.
inline void SetArguments(const QStringList &AArgs)
{
  TbfwWindows::SetCommandLine(QStringList{QStringLiteral("TraloCalculation")} + AArgs);
}

inline QString FileURI(const QString &APath) { return QStringLiteral("file://") + APath; }

// A fresh calculation database at APath made by a controller; empty when
// that failed. Unless AAskOwnFirm, it is as the first start leaves it when
// the user named the own firm (database option 5-4 and a name), so "Neues
// Objekt" and printing go straight on; else the firm is still "MANDANT".
inline QString NewDatabase(const QString &APath, bool AAskOwnFirm = false)
{
  QFile::remove(APath);
  TScriptUserInterface UI;
  TOfferteController C(&UI);
  if (C.CreateDatabase(FileURI(APath)) != 0)
    return QString();
  C.CloseDatabase();
  if (!AAskOwnFirm && !SQLiteTest::Sqlite3Script(APath, QStringLiteral("INSERT INTO tRegistry (regCategory, regKey, "
                                                                       "regType, regInteger) VALUES (5, 4, 4, 1); "
                                                                       "UPDATE tPerson SET Name = 'Glanz Reinigungen "
                                                                       "AG' WHERE PersonID = 1;"))
                           .isEmpty())
    return QString();
  return APath;
}

// One value the sqlite3 program reads from AFile.
inline QString Sqlite3Value(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

} // namespace OfferteTest
