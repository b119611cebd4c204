#pragma once
// The main window's dialogs for its controller: the open-database dialog,
// the login to an application server, the save dialog of "Neue Datenbank...",
// the hourglass and the splash.
//
// The open-database dialog and the login belong to the database units;
// they install themselves through OpenDatabaseDialogHook and LoginHook.
// Until then "Datenbank öffnen..." shows a plain file dialog for database
// and template files, and a server address cannot be logged in to (the
// login counts as cancelled).
#include "mainwindow/uOfferteHooks.h"

#include <functional>

class QWidget;

class TOfferteWindowUserInterface : public TOfferteUserInterface
{
public:
  explicit TOfferteWindowUserInterface(QWidget *AOwner) : FOwner(AOwner) {}

  // A URI, empty when cancelled.
  static std::function<QString(QWidget *AOwner)> &OpenDatabaseDialogHook();
  static std::function<bool(QWidget *AOwner, const TbfwURI &AURI, QString &AConnectionString)> &LoginHook();

  QString OpenDatabaseDialog() override;
  bool Login(const TbfwURI &AURI, QString &AConnectionString) override;
  bool SaveDatabaseDialog(const QString &AInitialFolder, QString &AFileName) override;
  void BeginBusy() override;
  void EndBusy() override;
  void HideSplash() override;

  // The filter of the database dialogs.
  static QString DatabaseFilter();

private:
  QWidget *FOwner;
};
