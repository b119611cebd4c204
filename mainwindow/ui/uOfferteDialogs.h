#pragma once
// The main window's dialogs for its controller: the open-database dialog,
// the login to an application server, the save dialog of "Neue Datenbank...",
// the hourglass and the splash.
//
// "Datenbank öffnen..." shows TbfwOpenDB; a server database is logged in
// to with TAppClientLoginDialog through the window's application-server
// client. Tests put their own answers in through OpenDatabaseDialogHook and
// LoginHook.
#include "mainwindow/uOfferteHooks.h"

#include <QPointer>
#include <functional>

class QWidget;
class TTraloApplicationClient;

class TOfferteWindowUserInterface : public TOfferteUserInterface
{
public:
  explicit TOfferteWindowUserInterface(QWidget *AOwner) : FOwner(AOwner) {}

  // The client the login runs through (the window's, not owned); without
  // one a login counts as cancelled.
  void SetAppClient(TTraloApplicationClient *AClient);

  // Set: used instead of the dialogs. A URI, empty when cancelled.
  static std::function<QString(QWidget *AOwner)> &OpenDatabaseDialogHook();
  static std::function<bool(QWidget *AOwner, const TbfwURI &AURI, QString &AConnectionString)> &LoginHook();

  QString OpenDatabaseDialog() override;
  bool Login(const TbfwURI &AURI, QString &AConnectionString) override;
  bool SaveDatabaseDialog(const QString &AInitialFolder, QString &AFileName) override;
  bool SaveFileDialog(const QString &ATitle, const QString &AFilter, const QString &ASuffix,
                      const QString &AInitialFile, QString &AFileName) override;
  void BeginBusy() override;
  void EndBusy() override;
  void HideSplash() override;
  void FinishEdits() override;

  // The filter of the database dialogs.
  static QString DatabaseFilter();

private:
  QWidget *FOwner;
  QPointer<TTraloApplicationClient> FAppClient;
};
