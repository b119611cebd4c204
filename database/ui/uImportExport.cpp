/*
 * Copies chosen calculations between the open database FData and a second database FOther opened
 * at run time; the mode sets the direction. Prepare resets the dialog for a mode and is run by
 * both the constructor and Execute. ChooseDatabase gets a URI, and SelectDatabase turns it into a
 * connection string, either through a server login or as a file. OpenOtherDatabase then opens the
 * second module through TImportExportLogic. AddCalculation picks a contract with the TDBBrowser on
 * the source module and keeps the tree rows and FLogic.Items at the same indices, which ReadChecks
 * and ShowChecks rely on.
 */
#include "database/ui/uImportExport.h"

#include "database/uAppClient.h"
#include "database/ubfwDataModule.h"
#include "database/ui/uAppClientLoginDialog.h"
#include "database/ui/ubfwOpenDB.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwProgress.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDlgImportExport::TDlgImportExport(TbfwDataModule &AData, QWidget *AParent) : TbfwDialogOK(AParent), FData(AData)
{
  setObjectName(QStringLiteral("DlgImportExport"));
  auto *Layout = new QVBoxLayout(Client());

  gbDatenbank = new QGroupBox(Client());
  gbDatenbank->setObjectName(QStringLiteral("gbDatenbank"));
  auto *DbRow = new QHBoxLayout(gbDatenbank);
  btnDB = new QToolButton(gbDatenbank);
  btnDB->setObjectName(QStringLiteral("btnDB"));
  btnDB->setText(tr("Öffnen"));
  // Clicking the button itself runs ChooseDatabase, like the first menu entry; the arrow opens the
  // menu.
  btnDB->setPopupMode(QToolButton::MenuButtonPopup);
  btnDB->setToolButtonStyle(Qt::ToolButtonTextOnly);
  popDB = new QMenu(btnDB);
  popDB->setObjectName(QStringLiteral("popDB"));
  mnDBWaehlen = popDB->addAction(tr("Datenbank wählen..."));
  mnDBWaehlen->setObjectName(QStringLiteral("mnDBWaehlen"));
  mnDBNeu = popDB->addAction(tr("Neue Datenbank erstellen..."));
  mnDBNeu->setObjectName(QStringLiteral("mnDBNeu"));
  // Creating the other database is not offered here.
  mnDBNeu->setEnabled(false);
  btnDB->setMenu(popDB);
  lawDB = new QLabel(gbDatenbank);
  lawDB->setObjectName(QStringLiteral("lawDB"));
  lawDB->setTextInteractionFlags(Qt::TextSelectableByMouse);
  DbRow->addWidget(btnDB);
  DbRow->addWidget(lawDB, 1);
  Layout->addWidget(gbDatenbank);

  gbKalk = new QGroupBox(tr("Objekte, Kalkulationen"), Client());
  gbKalk->setObjectName(QStringLiteral("gbKalk"));
  auto *KalkRow = new QHBoxLayout(gbKalk);
  lvKalk = new QTreeWidget(gbKalk);
  lvKalk->setObjectName(QStringLiteral("lvKalk"));
  // Column 0 holds the "Adresse, PLZOrt" caption and column 1 the contract number. The
  // ObjektVertragID key is stored under RoleKey on column 0.
  lvKalk->setColumnCount(2);
  lvKalk->setHeaderHidden(true);
  lvKalk->setRootIsDecorated(false);
  lvKalk->setSelectionMode(QAbstractItemView::SingleSelection);
  lvKalk->header()->setStretchLastSection(false);
  lvKalk->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvKalk->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  KalkRow->addWidget(lvKalk, 1);
  auto *KalkButtons = new QVBoxLayout;
  btnHinzufuegen = new QPushButton(tr("Hinzufügen"), gbKalk);
  btnHinzufuegen->setObjectName(QStringLiteral("btnHinzufuegen"));
  btnEntfernen = new QPushButton(tr("Entfernen"), gbKalk);
  btnEntfernen->setObjectName(QStringLiteral("btnEntfernen"));
  btnAlleHinzufuegen = new QPushButton(tr("Alle hinzufügen"), gbKalk);
  btnAlleHinzufuegen->setObjectName(QStringLiteral("btnAlleHinzufuegen"));
  for (QPushButton *B : {btnHinzufuegen, btnEntfernen, btnAlleHinzufuegen})
    KalkButtons->addWidget(B);
  KalkButtons->addStretch(1);
  KalkRow->addLayout(KalkButtons);
  Layout->addWidget(gbKalk, 1);

  gbInhalt = new QGroupBox(tr("Inhalt"), Client());
  gbInhalt->setObjectName(QStringLiteral("gbInhalt"));
  auto *InhaltCol = new QVBoxLayout(gbInhalt);
  chksOptions = new QListWidget(gbInhalt);
  chksOptions->setObjectName(QStringLiteral("chksOptions"));
  const QStringList Captions = TImportExportLogic::ContentCaptions();
  for (int i = 0; i < Captions.size(); ++i) {
    auto *I = new QListWidgetItem(tr(qPrintable(Captions[i])), chksOptions);
    // The position in ContentCaptions is used as the TImportExportContent value: ReadChecks casts
    // it back, and iecStammdaten is compared with i. So both orders have to agree.
    I->setData(Qt::UserRole, i);
    I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
    I->setCheckState(Qt::Checked);
    // The master data go with every calculation.
    if (i == iecStammdaten)
      I->setFlags(I->flags() & ~Qt::ItemIsEnabled);
  }
  InhaltCol->addWidget(chksOptions);
  Layout->addWidget(gbInhalt);

  btnAbbrechen = new QPushButton(tr("Abbrechen"), this);
  btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
  ButtonRow()->addWidget(btnAbbrechen);
  connect(btnAbbrechen, &QPushButton::clicked, this, &TbfwDialog::btnAbbrechenClick);

  // The first column of this statement is the key, which the browser returns as ResultID.
  // AddCalculation reads the other fields back from ResultRecord by name.
  DlgBrowse.SQL = QStringLiteral(
      "SELECT tObjektVertrag.ObjektVertragID, tObjektVertrag.ObjektVertragNr, tObjekt.Adresse, tObjekt.PLZOrt "
      "FROM tObjektVertrag INNER JOIN tObjekt ON FkObjekt = ObjektID ORDER BY ObjektVertragNr");
  DlgBrowse.Columns = QStringLiteral("ObjektVertragNr,Adresse,PLZOrt");
  DlgBrowse.Caption = tr("Objekte, Kalkulationen");

  connect(btnDB, &QToolButton::clicked, this, &TDlgImportExport::ChooseDatabase);
  connect(mnDBWaehlen, &QAction::triggered, this, &TDlgImportExport::ChooseDatabase);
  connect(btnHinzufuegen, &QPushButton::clicked, this, &TDlgImportExport::AddCalculation);
  connect(btnAlleHinzufuegen, &QPushButton::clicked, this, &TDlgImportExport::AddCalculation);
  connect(btnEntfernen, &QPushButton::clicked, this, &TDlgImportExport::RemoveCalculation);
  // A row the user checks by hand is copied into FLogic at once. Changes made in code run under a
  // QSignalBlocker, so they do not trigger this.
  connect(lvKalk, &QTreeWidget::itemChanged, this, [this] { ReadChecks(); });
  resize(520, 520);
  // Export mode is prepared here, so the dialog is in a consistent state even before Execute.
  Prepare(iemExport);
}

TDlgImportExport::~TDlgImportExport()
{
  // The other module may still have datasets of the browse dialog.
  FOther.reset();
  delete FAppClient;
}

void TDlgImportExport::Prepare(TDlgImportExportMode AMode)
{
  FMode = AMode;
  gbDatenbank->setTitle(TImportExportLogic::GroupCaption(AMode));
  setWindowTitle(TImportExportLogic::ActionCaption(AMode));
  SetHelpContext(hcImportExport);
  btnOK->setText(TImportExportLogic::ActionCaption(AMode));
  lawDB->clear();
  // A new mode drops any open second database and the chosen list, so nothing picked for one
  // direction is copied in the other.
  FOther.reset();
  FLogic.Items.clear();
  lvKalk->clear();
  if (!FAppClient)
    FAppClient = new TTraloApplicationClient(11, this);
  UpdateButtons();
}

bool TDlgImportExport::Execute(TDlgImportExportMode AMode)
{
  Prepare(AMode);
  if (!FAcceleratorsApplied) {
    // Once, with the captions of the mode.
    TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
    for (QObject *O : std::initializer_list<QObject *>{btnDB, btnHinzufuegen, btnEntfernen, btnOK})
      Group->AddButton(O);
    FAccelerators.ApplyAccelerators();
    FAcceleratorsApplied = true;
  }
  const int Result = ShowModal();
  // The server connection ends with the dialog's run.
  FOther.reset();
  delete FAppClient;
  return Result == mrOk;
}

void TDlgImportExport::ChooseDatabase()
{
  QString URI;
  // When OpenDatabaseDialog is set, it replaces the built-in picker. An empty URI from either path
  // changes nothing.
  if (OpenDatabaseDialog)
    URI = OpenDatabaseDialog();
  else {
    TbfwOpenDB Dialog(this);
    // The title names the role of the other database: the destination when exporting, the source
    // when importing.
    Dialog.setWindowTitle(FMode == iemExport ? tr("Zieldatenbank wählen") : tr("Quelldatenbank wählen"));
    if (Dialog.Execute())
      URI = Dialog.URI();
  }
  if (!URI.isEmpty())
    SelectDatabase(URI);
}

bool TDlgImportExport::SelectDatabase(const QString &AURI)
{
  TbfwURI Address;
  Address.SetURI(AURI);
  QString Connection, Label;
  // Server addresses need a login through FAppClient. A cancelled or failed login returns false
  // before the current second database is touched.
  if (Address.Protocol() == ctServer) {
    if (!FAppClient)
      FAppClient = new TTraloApplicationClient(11, this);
    TAppClientLoginDialog Login(this);
    Login.Connection() = Address;
    if (!Login.Execute(FAppClient))
      return false;
    Connection = Login.ConnectionString();
    // For example, host "srv" and document "kalk" give the label "srv/kalk".
    Label = Address.Host() + QLatin1Char('/') + Address.Document();
  } else {
    // Any other protocol is treated as a file: its filename goes into an ACR-file connection
    // string and also serves as the label.
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(Address.Filename());
    Connection = C.SaveToString(false);
    Label = Address.Filename();
  }
  return OpenOtherDatabase(Connection, Label);
}

bool TDlgImportExport::OpenOtherDatabase(const QString &AConnectionString, const QString &ALabel)
{
  // The old module is released before the new one is opened, so a failed open leaves no second
  // database and an empty list.
  FOther.reset();
  QString Message, Details;
  FOther = TImportExportLogic::OpenOther(AConnectionString, FData, ALabel, Message, Details);
  FLogic.Items.clear();
  lvKalk->clear();
  if (FOther)
    lawDB->setText(ALabel);
  else {
    lawDB->clear();
    // Message and Details come from OpenOther and explain why it failed.
    ShowTaskDialog(Message, Details, mtInformation, QString(), -1, 0, mbOK);
  }
  UpdateButtons();
  return FOther != nullptr;
}

void TDlgImportExport::AddCalculation()
{
  // The browser reads from the source: FData when exporting, the other module when importing. In
  // import mode without an open module nothing happens.
  TbfwDataModule *From = FMode == iemExport ? &FData : FOther.get();
  if (!From)
    return;
  DlgBrowse.Datamodule = From;
  if (!DlgBrowse.Execute())
    return;
  TImportExportItem Item;
  Item.ObjektVertragID = DlgBrowse.ResultID.toInt();
  // A ResultID that is not a positive number ends here; non-numeric text becomes 0.
  if (Item.ObjektVertragID <= 0)
    return;
  const TStringList &R = DlgBrowse.ResultRecord;
  Item.Caption = R.Values(QStringLiteral("Adresse")) + QStringLiteral(", ") + R.Values(QStringLiteral("PLZOrt"));
  Item.ObjektVertragNr = R.Values(QStringLiteral("ObjektVertragNr"));
  // AddItem's index is used as the row index. An existing row at that index is reused and only
  // checked; otherwise a new row is appended. This keeps the tree and FLogic.Items in the same
  // order.
  const int Index = FLogic.AddItem(Item);
  // Blocking the tree's signals keeps itemChanged from running ReadChecks while the row is built
  // and checked.
  const QSignalBlocker Block(lvKalk);
  QTreeWidgetItem *Row = lvKalk->topLevelItem(Index);
  if (!Row) {
    Row = new QTreeWidgetItem(lvKalk);
    Row->setText(0, Item.Caption);
    Row->setText(1, Item.ObjektVertragNr);
    Row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    Row->setData(0, RoleKey, Item.ObjektVertragID);
    Row->setFlags(Row->flags() | Qt::ItemIsUserCheckable);
  }
  Row->setCheckState(0, Qt::Checked);
  lvKalk->setCurrentItem(Row);
  Row->setSelected(true);
  lvKalk->scrollToItem(Row);
  UpdateButtons();
}

void TDlgImportExport::RemoveCalculation()
{
  QTreeWidgetItem *Row = lvKalk->currentItem();
  // Only a current row that is also selected is removed. The same index is removed from
  // FLogic.Items first, so both lists stay aligned.
  if (!Row || !Row->isSelected())
    return;
  const int Index = lvKalk->indexOfTopLevelItem(Row);
  FLogic.RemoveItem(Index);
  delete Row;
  UpdateButtons();
}

void TDlgImportExport::UpdateButtons()
{
  // Adding, removing and choosing contents need the second database; OK depends only on
  // FLogic.CanCopy.
  const bool Open = FOther != nullptr;
  btnHinzufuegen->setEnabled(Open);
  btnEntfernen->setEnabled(Open);
  btnAlleHinzufuegen->setEnabled(Open);
  chksOptions->setEnabled(Open);
  btnOK->setEnabled(FLogic.CanCopy());
}

void TDlgImportExport::ReadChecks()
{
  // Both loops stop at the shorter of the tree and FLogic.Items.
  for (int i = 0; i < lvKalk->topLevelItemCount() && i < FLogic.Items.size(); ++i)
    FLogic.Items[i].Checked = lvKalk->topLevelItem(i)->checkState(0) == Qt::Checked;
  FLogic.Content.clear();
  for (int i = 0; i < chksOptions->count(); ++i)
    if (chksOptions->item(i)->checkState() == Qt::Checked || i == iecStammdaten)
      FLogic.Content.insert(TImportExportContent(chksOptions->item(i)->data(Qt::UserRole).toInt()));
}

void TDlgImportExport::ShowChecks()
{
  const QSignalBlocker Block(lvKalk);
  for (int i = 0; i < lvKalk->topLevelItemCount() && i < FLogic.Items.size(); ++i)
    lvKalk->topLevelItem(i)->setCheckState(0, FLogic.Items[i].Checked ? Qt::Checked : Qt::Unchecked);
}

void TDlgImportExport::btnOKClick()
{
  // Without a second database or anything to copy the click does nothing; otherwise the user must
  // confirm first.
  if (!FOther || !FLogic.CanCopy())
    return;
  if (ShowMessageDialog(TImportExportLogic::ConfirmText(FMode), mtConfirmation, mbYesNo) != mrYes)
    return;
  ReadChecks();
  // Export copies from FData into the other database; import copies the other way.
  TbfwDataModule &Source = FMode == iemExport ? FData : *FOther;
  TbfwDataModule &Destination = FMode == iemExport ? *FOther : FData;
  const QString Title = TImportExportLogic::ActionCaption(FMode);
  TImportExportResult R;
  QString Error;
  const int Result = TbfwProgressDialog::Execute(
      [&](TbfwProgressDialog &ADialog) {
        // Each progress report passes position, text and maximum on to the progress dialog, under
        // the action title.
        R = FLogic.Copy(Source, Destination, [&ADialog, &Title](int APosition, int AMax, const QString &AText) {
          ADialog.Progress().Update(APosition, AText, AMax, Title);
        });
        return R.Rc;
      },
      QString(), &Error);
  // Copied entries are unchecked: OK again copies only the rest.
  ShowChecks();
  // A result of 0 closes the dialog with OK. Any other result shows R's message and details; a
  // general text and the progress dialog's Error stand in when those are empty.
  if (Result == 0) {
    TbfwDialogOK::btnOKClick();
    return;
  }
  ShowTaskDialog(R.Message.isEmpty() ? tr("Die Kalkulationen konnten nicht kopiert werden.") : R.Message,
                 R.Details.isEmpty() ? Error : R.Details, mtError, QString(), -1, 0, mbOK);
}
