#include "mainwindow/ui/uOfferteDialogs.h"

#include "framework/ui/ubfwSplash.h"
#include "platform/os/osShellFolders.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

std::function<QString(QWidget *)> &TOfferteWindowUserInterface::OpenDatabaseDialogHook()
{
  static std::function<QString(QWidget *)> Hook;
  return Hook;
}

std::function<bool(QWidget *, const TbfwURI &, QString &)> &TOfferteWindowUserInterface::LoginHook()
{
  static std::function<bool(QWidget *, const TbfwURI &, QString &)> Hook;
  return Hook;
}

QString TOfferteWindowUserInterface::DatabaseFilter()
{
  return QApplication::translate("TOfferteWindowUserInterface",
                                 "Tralo Kalkulation (*.qldb);;Tralo Kalkulation - Vorlage-Datei (*.qlte);;"
                                 "Alle Dateien (*)");
}

QString TOfferteWindowUserInterface::OpenDatabaseDialog()
{
  if (OpenDatabaseDialogHook())
    return OpenDatabaseDialogHook()(FOwner);
  const QString File = QFileDialog::getOpenFileName(
      FOwner, QApplication::translate("TOfferteWindowUserInterface", "Datenbank öffnen"),
      GetSpecialFolder(CSIDL_PERSONAL),
      QApplication::translate("TOfferteWindowUserInterface",
                              "Tralo Kalkulation (*.qldb *.qlte);;Alle Dateien (*)"));
  return File.isEmpty() ? QString() : QStringLiteral("file://") + QFileInfo(File).absoluteFilePath();
}

bool TOfferteWindowUserInterface::Login(const TbfwURI &AURI, QString &AConnectionString)
{
  return LoginHook() && LoginHook()(FOwner, AURI, AConnectionString);
}

bool TOfferteWindowUserInterface::SaveDatabaseDialog(const QString &AInitialFolder, QString &AFileName)
{
  QFileDialog Dialog(FOwner, QApplication::translate("TOfferteWindowUserInterface", "Neue Datenbank erstellen"),
                     AInitialFolder.isEmpty() ? GetSpecialFolder(CSIDL_PERSONAL) : AInitialFolder,
                     DatabaseFilter());
  Dialog.setObjectName(QStringLiteral("DlgSaveDB"));
  Dialog.setAcceptMode(QFileDialog::AcceptSave);
  Dialog.setFileMode(QFileDialog::AnyFile);
  Dialog.setDefaultSuffix(QStringLiteral("qldb"));
  // Qt asks before an existing file is replaced (no DontConfirmOverwrite).
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
    return false;
  AFileName = Dialog.selectedFiles().constFirst();
  return true;
}

void TOfferteWindowUserInterface::BeginBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void TOfferteWindowUserInterface::EndBusy() { QApplication::restoreOverrideCursor(); }

void TOfferteWindowUserInterface::HideSplash() { TbfwSplash::HideSplash(); }
