/*
 * Implements the window's user-interface port for its controller with modal Qt dialogs parented to
 * the owner widget. Opening a database and logging in first check static hook functions; when a
 * hook is set, it replaces the dialog entirely. Otherwise the login also needs an
 * application-server client set through SetAppClient. Both save dialogs follow one pattern: a
 * save-mode QFileDialog with a default suffix, whose first selected file goes to the out
 * parameter. BeginBusy and EndBusy push and pop the application's override cursor, so their calls
 * must pair.
 */
#include "mainwindow/ui/uOfferteDialogs.h"

#include "database/ui/uAppClientLoginDialog.h"
#include "database/ui/ubfwOpenDB.h"
#include "framework/ui/ubfwSplash.h"
#include "platform/os/osShellFolders.h"
#include "platform/widgets/wdgGrid.h"

#include <QApplication>
#include <QFileDialog>

std::function<QString(QWidget *)> &TOfferteWindowUserInterface::OpenDatabaseDialogHook()
{
  // A function-local static gives one hook per process, created on first use. It is returned by
  // reference so callers assign to it directly.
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

void TOfferteWindowUserInterface::SetAppClient(TTraloApplicationClient *AClient) { FAppClient = AClient; }

QString TOfferteWindowUserInterface::OpenDatabaseDialog()
{
  // An unset std::function tests false, so without a hook the call falls through to the dialog.
  if (OpenDatabaseDialogHook())
    return OpenDatabaseDialogHook()(FOwner);
  TbfwOpenDB Dialog(FOwner);
  return Dialog.Execute() ? Dialog.URI() : QString();
}

bool TOfferteWindowUserInterface::Login(const TbfwURI &AURI, QString &AConnectionString)
{
  if (LoginHook())
    return LoginHook()(FOwner, AURI, AConnectionString);
  // FAppClient is a QPointer, so a client destroyed after SetAppClient also reads as null here and
  // the login fails.
  if (!FAppClient)
    return false;
  TAppClientLoginDialog Dialog(FOwner);
  Dialog.Connection() = AURI;
  // On cancel AConnectionString is left untouched.
  if (!Dialog.Execute(FAppClient))
    return false;
  AConnectionString = Dialog.ConnectionString();
  return true;
}

bool TOfferteWindowUserInterface::SaveDatabaseDialog(const QString &AInitialFolder, QString &AFileName)
{
  // An empty initial folder falls back to the user's personal special folder.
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

bool TOfferteWindowUserInterface::SaveFileDialog(const QString &ATitle, const QString &AFilter,
                                                 const QString &ASuffix, const QString &AInitialFile,
                                                 QString &AFileName)
{
  QFileDialog Dialog(FOwner, ATitle, AInitialFile, AFilter);
  Dialog.setObjectName(QStringLiteral("DlgSaveFile"));
  Dialog.setAcceptMode(QFileDialog::AcceptSave);
  Dialog.setFileMode(QFileDialog::AnyFile);
  Dialog.setDefaultSuffix(ASuffix);
  // AInitialFile is passed both as the constructor's directory argument and as the preselected
  // file.
  Dialog.selectFile(AInitialFile);
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
    return false;
  AFileName = Dialog.selectedFiles().constFirst();
  return true;
}

// Qt stacks override cursors. Each BeginBusy needs one EndBusy, or the wait cursor stays.
void TOfferteWindowUserInterface::BeginBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void TOfferteWindowUserInterface::EndBusy() { QApplication::restoreOverrideCursor(); }

void TOfferteWindowUserInterface::HideSplash() { TbfwSplash::HideSplash(); }

void TOfferteWindowUserInterface::FinishEdits()
{
  // A menu open over the window (the views of the title, the gallery)
  // leaves the focus in the cell editor without ending its edit.
  QWidget *Focus = QApplication::focusWidget();
  // Only focus inside the owner's own top-level window is finished; focus in another window is
  // left alone. A null owner skips this step.
  if (Focus && FOwner && Focus->window() == FOwner->window())
    GridFinishEdit(Focus);
}
