#pragma once
// "Datenbank öffnen": picks a database file or template file in a folder,
// or a database an application server offers. The side list has the
// groups "Server" (the known servers of option 4-3, and the server named by
// the switch "appserver") and "Ordner" ("Eigene Dateien", "Desktop").
// A server entry connects the dialog's own client (application id 11) and
// lists the databases the server answers with. The result is a URI:
// "file://" + path, or "server://" + host[:port] + "/" + database.
//
//   TbfwOpenDB Dlg(this);
//   if (Dlg.Execute()) OpenDatabase(Dlg.URI());
#include "database/uAppClient.h"
#include "database/ubfwOpenDBEntries.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwDialog.h"

#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TbfwOpenDB : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  // Data of the list entries and of the side list's entries.
  enum { RoleKind = Qt::UserRole, RolePath = Qt::UserRole + 1 };
  // Kinds of the side list's entries.
  enum { nkServer = 1, nkServerFromCommandLine = 2, nkFolder = 3 };

  explicit TbfwOpenDB(QWidget *AParent = nullptr);
  ~TbfwOpenDB() override;

  // Fills the side list and shows the dialog; true on OK, with URI set.
  bool Execute();
  QString URI() const { return FURI; }

  TbfwConnectionResources &Resources() { return FResources; }
  TTraloApplicationClient *AppClient() const { return FAppClient; }

  // Rebuilds the side list; selects the server with AURI (without regard to
  // case) or else the first entry of the active group, and shows it.
  void FillNavBar(const QString &AURI = QString());
  TbfwOpenDBFileType FileType() const;

  QTreeWidget *nbResources;
  QTreeWidgetItem *nbgServer;
  QTreeWidgetItem *nbgOrdner;
  QComboBox *cbFileType;
  QStackedWidget *pnLocation;
  QComboBox *scbFolders;
  QLineEdit *eServer;
  QListWidget *lvFiles;
  QPushButton *btnEinstellungen;
  QMenu *popEinstellungen;
  QAction *mbServerAdd;
  QAction *mnServerDel;

public Q_SLOTS:
  void btnOKClick() override;
  void mbServerAddClick();
  void mnServerDelClick();

private:
  void ShowEntry(QTreeWidgetItem *AItem);
  void ListFolder(const QString &AFolder);
  void ShowServer(QTreeWidgetItem *AItem);
  void ClientAction(TTraloApplicationClientAction AAction, TTraloApplicationServerMessage *AMsg);
  void AddEntries(const QList<TbfwOpenDBEntry> &AEntries);
  void lvFilesDblClick(QListWidgetItem *AItem);
  void UpdateButtons();
  QTreeWidgetItem *CurrentNavEntry() const;

  TbfwConnectionResources FResources;
  QString FURI;
  QString FFolder;
  QString FServerURI;
  TTraloApplicationClient *FAppClient;
  int FListener = 0;
  TbfwAcceleratorManager FAccelerators;
};
