/*
 * Lets the user pick a database or a template, either from a local folder or from a server. The
 * left tree holds the known servers, a server named on the command line and two special folders.
 * Choosing a folder lists its files; choosing a server connects the application client, and the
 * answer to a database query fills the list. Folder entries open on double-click, while file and
 * server-database entries enable OK, which turns the selection into FURI. Adding or removing a
 * server saves the known servers and rebuilds the tree.
 */
#include "database/ui/ubfwOpenDB.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osShellFolders.h"
#include "platform/widgets/wdgIcons.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The hourglass while an entry is shown; calls nest.
class TBusyCursor
{
public:
  // Each instance pushes one override cursor and pops it when destroyed, so nested ShowEntry and
  // ListFolder calls restore the cursor correctly.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

QIcon StandardIcon(QStyle::StandardPixmap APixmap) { return QApplication::style()->standardIcon(APixmap); }

} // namespace

TbfwOpenDB::TbfwOpenDB(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("bfwOpenDB"));
  setWindowTitle(tr("Datenbank öffnen"));
  SetHelpContext(hcDatenbankOeffnen);
  resize(720, 460);

  nbResources = new QTreeWidget(Client());
  nbResources->setObjectName(QStringLiteral("nbResources"));
  nbResources->setHeaderHidden(true);
  nbResources->setRootIsDecorated(false);
  nbResources->setIndentation(10);
  nbResources->setFixedWidth(200);
  nbgServer = new QTreeWidgetItem(nbResources, {tr("Server")});
  nbgOrdner = new QTreeWidgetItem(nbResources, {tr("Ordner")});
  for (QTreeWidgetItem *G : {nbgServer, nbgOrdner}) {
    QFont F = G->font(0);
    F.setBold(true);
    G->setFont(0, F);
    // The groups are enabled but not selectable; CurrentNavEntry and ShowEntry also ignore any
    // item without a parent.
    G->setFlags(Qt::ItemIsEnabled);
  }

  cbFileType = new QComboBox(Client());
  cbFileType->setObjectName(QStringLiteral("cbFileType"));
  // Index 1 means templates in FileType. Changing the type shows the current entry again.
  cbFileType->addItems({tr("Datenbanken"), tr("Vorlagen")});
  cbFileType->setCurrentIndex(0);

  // The stack shows either the folder combo (for folders) or the read-only server name (for
  // servers).
  pnLocation = new QStackedWidget(Client());
  scbFolders = new QComboBox(pnLocation);
  scbFolders->setObjectName(QStringLiteral("scbFolders"));
  eServer = new QLineEdit(pnLocation);
  eServer->setObjectName(QStringLiteral("eServer"));
  eServer->setReadOnly(true);
  eServer->addAction(StandardIcon(QStyle::SP_DriveNetIcon), QLineEdit::LeadingPosition);
  pnLocation->addWidget(scbFolders);
  pnLocation->addWidget(eServer);
  pnLocation->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  lvFiles = new QListWidget(Client());
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);

  auto *Top = new QHBoxLayout;
  Top->addWidget(pnLocation, 1);
  Top->addWidget(cbFileType);
  auto *Right = new QVBoxLayout;
  Right->addLayout(Top);
  Right->addWidget(lvFiles, 1);
  auto *Row = new QHBoxLayout(Client());
  Row->setContentsMargins(0, 0, 0, 0);
  Row->addWidget(nbResources);
  Row->addLayout(Right, 1);

  btnEinstellungen = new QPushButton(tr("Einstellungen"), this);
  btnEinstellungen->setObjectName(QStringLiteral("btnEinstellungen"));
  popEinstellungen = new QMenu(this);
  popEinstellungen->setObjectName(QStringLiteral("popEinstellungen"));
  mbServerAdd = popEinstellungen->addAction(tr("Server hinzufügen..."));
  mbServerAdd->setObjectName(QStringLiteral("mbServerAdd"));
  popEinstellungen->addSeparator();
  mnServerDel = popEinstellungen->addAction(tr("Gewählten Server entfernen..."));
  mnServerDel->setObjectName(QStringLiteral("mnServerDel"));
  btnEinstellungen->setMenu(popEinstellungen);
  ButtonRow()->insertWidget(0, btnEinstellungen);
  // OK stays disabled until UpdateButtons sees a file or server database selected.
  btnOK->setEnabled(false);

  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  Group->AddButton(btnEinstellungen);
  FAccelerators.ApplyAccelerators();

  connect(mbServerAdd, &QAction::triggered, this, &TbfwOpenDB::mbServerAddClick);
  connect(mnServerDel, &QAction::triggered, this, &TbfwOpenDB::mnServerDelClick);
  connect(nbResources, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *ACurrent) { ShowEntry(ACurrent); });
  connect(cbFileType, &QComboBox::currentIndexChanged, this, [this] { ShowEntry(CurrentNavEntry()); });
  connect(scbFolders, &QComboBox::activated, this,
          [this](int AIndex) { ListFolder(scbFolders->itemData(AIndex).toString()); });
  connect(lvFiles, &QListWidget::itemDoubleClicked, this, &TbfwOpenDB::lvFilesDblClick);
  connect(lvFiles, &QListWidget::itemSelectionChanged, this, &TbfwOpenDB::UpdateButtons);

  bfwLoadKnownServers(FResources);
  FAppClient = new TTraloApplicationClient(11, this);
  // Every client event goes to ClientAction; the destructor removes this listener before
  // disconnecting.
  FListener = FAppClient->AddListener(
      [this](TTraloApplicationClient *, TTraloApplicationClientAction AAction, TTraloApplicationServerMessage *AMsg) {
        ClientAction(AAction, AMsg);
      });
  UpdateButtons();
}

TbfwOpenDB::~TbfwOpenDB()
{
  FAppClient->RemoveListener(FListener);
  FAppClient->Disconnect();
}

bool TbfwOpenDB::Execute()
{
  setWindowIcon(wdgIcon(wiApplication));
  // The tree is rebuilt on every Execute, from the known servers loaded in the constructor or
  // saved since.
  FillNavBar();
  return ShowModal() == mrOk;
}

TbfwOpenDBFileType TbfwOpenDB::FileType() const
{
  return cbFileType->currentIndex() == 1 ? oftTemplates : oftDatabases;
}

QTreeWidgetItem *TbfwOpenDB::CurrentNavEntry() const
{
  QTreeWidgetItem *I = nbResources->currentItem();
  // Only child items are entries; a group item or no item gives null.
  return I && I->parent() ? I : nullptr;
}

void TbfwOpenDB::FillNavBar(const QString &AURI)
{
  QTreeWidgetItem *Selected = nullptr;
  {
    // Signals are blocked while items are deleted and rebuilt, so ShowEntry does not run for
    // intermediate items. The setCurrentItem after the block fires it once.
    const QSignalBlocker Block(nbResources);
    for (QTreeWidgetItem *G : {nbgServer, nbgOrdner})
      qDeleteAll(G->takeChildren());
    auto Add = [](QTreeWidgetItem *AGroup, const QString &ACaption, int AKind, const QString &APath,
                  const QIcon &AIcon) {
      auto *I = new QTreeWidgetItem(AGroup, {ACaption});
      I->setData(0, RoleKind, AKind);
      I->setData(0, RolePath, APath);
      I->setToolTip(0, APath);
      I->setIcon(0, AIcon);
      return I;
    };
    const QIcon ServerIcon = StandardIcon(QStyle::SP_DriveNetIcon);
    bool AppServerKnown = false;
    const QString AppServer = TbfwWindows::GetCommandlineParameterValue(QStringLiteral("appserver"), false);
    for (int I = 0; I < FResources.Count(); ++I) {
      const TbfwCustomConnectionResource *R = FResources.Items(I);
      const QString URI = R->URI().URI();
      QTreeWidgetItem *Item = Add(nbgServer, R->Description(), nkServer, URI, ServerIcon);
      // The match ignores case, so the entry for a server just added is selected even if its URI
      // differs in case.
      if (!AURI.isEmpty() && URI.compare(AURI, Qt::CaseInsensitive) == 0)
        Selected = Item;
      if (R->Description() == AppServer)
        AppServerKnown = true;
    }
    if (!AppServer.isEmpty() && !AppServerKnown)
      Add(nbgServer, AppServer, nkServerFromCommandLine, QStringLiteral("server://") + AppServer, ServerIcon);
    Add(nbgOrdner, tr("Eigene Dateien"), nkFolder, GetSpecialFolder(CSIDL_PERSONAL),
        StandardIcon(QStyle::SP_DirHomeIcon));
    Add(nbgOrdner, tr("Desktop"), nkFolder, GetSpecialFolder(CSIDL_DESKTOPDIRECTORY),
        StandardIcon(QStyle::SP_DesktopIcon));
    // Without servers the server group is hidden, and the first folder, "Eigene Dateien", is
    // selected.
    const bool HasServers = nbgServer->childCount() > 0;
    nbgServer->setHidden(!HasServers);
    QTreeWidgetItem *Active = HasServers ? nbgServer : nbgOrdner;
    nbgServer->setExpanded(true);
    nbgOrdner->setExpanded(true);
    if (!Selected)
      Selected = Active->child(0);
    // The current item is cleared inside the block so that setting Selected below is always a
    // change and emits currentItemChanged.
    nbResources->setCurrentItem(nullptr);
  }
  nbResources->setCurrentItem(Selected);
  UpdateButtons();
}

void TbfwOpenDB::ShowEntry(QTreeWidgetItem *AItem)
{
  // The list is cleared and the buttons updated before the check, so selecting nothing leaves an
  // empty list with OK disabled.
  lvFiles->clear();
  UpdateButtons();
  if (!AItem || !AItem->parent())
    return;
  TBusyCursor Busy;
  if (AItem->data(0, RoleKind).toInt() == nkFolder) {
    // Choosing a folder forgets the server and drops the connection, so a late server answer finds
    // no matching FServerURI.
    FServerURI.clear();
    FAppClient->Disconnect();
    pnLocation->setCurrentWidget(scbFolders);
    ListFolder(AItem->data(0, RolePath).toString());
  } else {
    ShowServer(AItem);
  }
}

void TbfwOpenDB::ListFolder(const QString &AFolder)
{
  TBusyCursor Busy;
  FFolder = AFolder;
  {
    const QSignalBlocker Block(scbFolders);
    scbFolders->clear();
    // The combo lists the folder and its parents, each with its path as data, with the current
    // folder first; choosing one lists that folder.
    if (!AFolder.isEmpty())
      for (const QString &F : bfwFolderAndParents(AFolder))
        scbFolders->addItem(StandardIcon(QStyle::SP_DirIcon), F, F);
    scbFolders->setCurrentIndex(0);
  }
  lvFiles->clear();
  AddEntries(bfwListDatabaseFolder(AFolder, FileType()));
  // When nothing is selected, the first file entry becomes current so that OK is ready; folder
  // entries are skipped.
  if (lvFiles->selectedItems().isEmpty())
    for (int I = 0; I < lvFiles->count(); ++I)
      if (lvFiles->item(I)->data(RoleKind).toInt() == oekFile) {
        lvFiles->setCurrentItem(lvFiles->item(I));
        break;
      }
  UpdateButtons();
}

void TbfwOpenDB::ShowServer(QTreeWidgetItem *AItem)
{
  pnLocation->setCurrentWidget(eServer);
  eServer->setText(QLatin1Char(' ') + AItem->text(0));
  FServerURI = AItem->data(0, RolePath).toString();
  // Any earlier connection is dropped first, so only one server is queried at a time.
  FAppClient->Disconnect();
  // The answer fills the list; a failed connection leaves it empty.
  FAppClient->Connect(FServerURI);
}

void TbfwOpenDB::ClientAction(TTraloApplicationClientAction AAction, TTraloApplicationServerMessage *AMsg)
{
  // Once connected, the client sends the database query with ParamInt1 1; the answer is matched
  // below by the same command and ParamInt1.
  if (AAction == acaConnected) {
    try {
      std::unique_ptr<TTraloApplicationServerMessage> M = FAppClient->CreateMessage();
      M->Command = TTraloApplicationClient::cmdDatabase;
      M->ParamInt1 = 1;
      M->Send();
    } catch (const Exception &) {
      // Lost at once; nothing to list.
    }
    return;
  }
  if (AAction != acaMessage || !AMsg || AMsg->Command != TTraloApplicationClient::cmdDatabase ||
      AMsg->ParamInt1 != 1)
    return;
  // Only the answer of the server shown, and databases only.
  QTreeWidgetItem *Entry = CurrentNavEntry();
  // The answer is dropped if the user has since chosen another server or a folder, or switched to
  // templates.
  if (!Entry || Entry->data(0, RoleKind).toInt() == nkFolder ||
      Entry->data(0, RolePath).toString() != FServerURI || FileType() != oftDatabases)
    return;
  lvFiles->clear();
  AddEntries(bfwServerDatabases(AMsg->StreamAsXML(), FServerURI));
  UpdateButtons();
}

void TbfwOpenDB::AddEntries(const QList<TbfwOpenDBEntry> &AEntries)
{
  const QIcon Folder = StandardIcon(QStyle::SP_DirIcon);
  const QIcon Database = wdgIcon(wiApplication);
  for (const TbfwOpenDBEntry &E : AEntries) {
    auto *I = new QListWidgetItem(E.Kind == oekFolder ? Folder : Database, E.Caption, lvFiles);
    I->setData(RoleKind, int(E.Kind));
    I->setData(RolePath, E.Path);
    I->setToolTip(E.Path);
  }
}

void TbfwOpenDB::lvFilesDblClick(QListWidgetItem *AItem)
{
  if (!AItem)
    return;
  // A double-clicked folder is listed in place. Any other entry is selected and goes through
  // btnOKClick, which ignores kinds it cannot open.
  if (AItem->data(RoleKind).toInt() == oekFolder) {
    ListFolder(AItem->data(RolePath).toString());
  } else {
    lvFiles->setCurrentItem(AItem);
    btnOKClick();
  }
}

void TbfwOpenDB::UpdateButtons()
{
  const QList<QListWidgetItem *> Sel = lvFiles->selectedItems();
  // No selection counts as kind 0, which enables neither OK kind.
  const int Kind = Sel.isEmpty() ? 0 : Sel.first()->data(RoleKind).toInt();
  btnOK->setEnabled(Kind == oekFile || Kind == oekServerDatabase);
  const QTreeWidgetItem *Entry = CurrentNavEntry();
  // Only saved servers can be removed; the command-line server and the folders cannot.
  mnServerDel->setEnabled(Entry && Entry->data(0, RoleKind).toInt() == nkServer);
}

void TbfwOpenDB::btnOKClick()
{
  const QList<QListWidgetItem *> Sel = lvFiles->selectedItems();
  if (Sel.isEmpty())
    return;
  const int Kind = Sel.first()->data(RoleKind).toInt();
  const QString Path = Sel.first()->data(RolePath).toString();
  if (Kind == oekFile)
    FURI = QStringLiteral("file://") + Path;
  else if (Kind == oekServerDatabase)
    FURI = Path;
  else
    return;
  TbfwDialogOKCancel::btnOKClick();
}

void TbfwOpenDB::mbServerAddClick()
{
  QString Value;
  // Cancelling, or entering only blanks, adds nothing.
  if (!ShowInputQuery(tr("Server hinzufügen"), tr("Bitte geben Sie den Server an"), Value) ||
      Value.trimmed().isEmpty())
    return;
  const QString URI = bfwServerURIFromInput(Value);
  // A URI that is already known is not added twice, but FillNavBar still selects its entry.
  if (!FResources.FindByURI(URI)) {
    FResources.Add()->URI().SetURI(URI);
    FResources.SetSortMode(crsmURI);
    bfwSaveKnownServers(FResources);
  }
  FillNavBar(URI);
}

void TbfwOpenDB::mnServerDelClick()
{
  const QTreeWidgetItem *Entry = CurrentNavEntry();
  if (!Entry || Entry->data(0, RoleKind).toInt() != nkServer)
    return;
  const QString URI = Entry->data(0, RolePath).toString();
  // Only the first matching resource is removed. The list is then saved and the tree rebuilt with
  // the default selection.
  for (int I = 0; I < FResources.Count(); ++I)
    if (FResources.Items(I)->URI().URI() == URI) {
      FResources.Delete(I);
      break;
    }
  bfwSaveKnownServers(FResources);
  FillNavBar();
}
