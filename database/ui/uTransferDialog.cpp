/*
 * A wizard that transfers the active quote contract. The first page lists transfer kinds grouped
 * into export and import, and the definition of the chosen kind decides which of the file, data
 * and customer pages appear. Every entry is kept as a named text setting in FSettings (contract
 * id, title, file name, options, person id), and the transfer object reads these once DoFinish
 * hands it the settings and the data module. FormShow runs on the first shown event and rebuilds
 * the settings and the kind list. PageChanging creates the transfer, validates the file page,
 * stores the options, skips pages outside the steps and fills the page being entered. DoFinish
 * runs the transfer through the progress dialog, sends status lines to the memo by queued calls
 * and blocks closing until the run returns.
 */
#include "database/ui/uTransferDialog.h"

#include "database/uBasePersonBL.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwProgress.h"
#include "framework/ubfwWindows.h"
#include "framework/ui/ubfwGridStyle.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/rtl/rtlTextParts.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgSmallImages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Roles of the option tree's caption column.
enum { orKey = Qt::UserRole + 1, orKind, orChoices };
// A yes-no node keeps its value text in this role and shows it as a check
// box; a choice node's value is its text.
constexpr int orValue = Qt::UserRole + 10;
// Role that holds a kind item's index into the kinds array of FillKinds; CreateTransfer maps that
// index back to a transfer class. Group header items carry no such data.
constexpr int kKindRole = Qt::UserRole + 1;

// Texts of a yes-no value, stored in orValue; SetOptionValue checks only for SYes, so any other
// text shows as unchecked.
const QString SYes = QStringLiteral("Ja");
const QString SNo = QStringLiteral("Nein");

// Choice lists drop down 20 rows.
class TTransferOptionsDelegate : public TGridItemDelegate
{
public:
  using TGridItemDelegate::TGridItemDelegate;
  // Takes the base editor and, for a combo box, turns off free text so the user can only pick a
  // listed choice.
  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
  {
    QWidget *w = TGridItemDelegate::createEditor(AParent, AOption, AIndex);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
      c->setEditable(false);
      c->setMaxVisibleItems(20);
    }
    return w;
  }
};

} // namespace

// One function object per process, replaceable through the returned reference. The default opens
// Qt's save or open file dialog with the given folder and filter, and an empty result means the
// user cancelled.
TDlgTransfer::TFileDialog &TDlgTransfer::FileDialogHook()
{
  static TFileDialog hook = [](QWidget *AOwner, bool ASave, const QString &AFolder, const QString &AFilter) {
    if (ASave)
      return QFileDialog::getSaveFileName(AOwner, tr("Transferdatei speichern"), AFolder, AFilter);
    return QFileDialog::getOpenFileName(AOwner, tr("Transferdatei öffnen"), AFolder, AFilter);
  };
  return hook;
}

// Replaceable like FileDialogHook; DoFinish calls it only when it holds a target.
std::function<void(const QString &)> &TDlgTransfer::ShowFolderHook()
{
  static std::function<void(const QString &)> hook = [](const QString &AFile) { TbfwWindows::ShowFileInFolder(AFile); };
  return hook;
}

QString TDlgTransfer::FileFilter()
{
  // Built in Qt's filter form, with name and pattern pairs separated by ";;".
  return tr("Tralo Transfer") + QStringLiteral(" (*.qtransfer);;") + tr("Alle Dateien") + QStringLiteral(" (*)");
}

// Builds the pages once, with empty content: kinds are filled in FormShow, options on forward
// entry to the data page, and customers on the first entry to the customer page.
TDlgTransfer::TDlgTransfer(TbfwDataModule &AData, QWidget *AParent)
    : TbfwDialogWizard(AParent), FData(AData), FSettings(CreateTransferSettings())
{
  setObjectName(QStringLiteral("DlgTransfer"));
  setWindowTitle(tr("Transfer"));
  SetHelpContext(hcTransfer);
  resize(600, 440);

  // Transferart wählen.
  stepWelcome->SetCaption(tr("Transferart wählen"));
  stepWelcome->SetHint(tr("Wählen Sie die Art des Transfers aus."));
  {
    auto *col = new QVBoxLayout(stepWelcome);
    lvTransferArt = new QTreeWidget(stepWelcome);
    lvTransferArt->setObjectName(QStringLiteral("lvTransferArt"));
    lvTransferArt->setHeaderHidden(true);
    lvTransferArt->setRootIsDecorated(false);
    lvTransferArt->setItemsExpandable(false);
    lvTransferArt->setIconSize(QSize(16, 16));
    col->addWidget(lvTransferArt, 1);
    // Every change of the current item, group rows included, rechecks whether Next may be enabled.
    connect(lvTransferArt, &QTreeWidget::currentItemChanged, this, [this] { KindChanged(); });
    // A double-click on a kind (an item with a parent, not a group header) acts as Next, but only
    // while Next is enabled.
    connect(lvTransferArt, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *AItem) {
      if (AItem && AItem->parent() && btnNext->isEnabled())
        btnNextClick();
    });
  }

  // Datei wählen.
  stepDatei = AddPage(tr("Datei wählen"), tr("Bitte wählen Sie die Transferdatei."));
  stepDatei->setObjectName(QStringLiteral("stepDatei"));
  {
    auto *col = new QVBoxLayout(stepDatei);
    col->addWidget(new QLabel(tr("Transferdatei:"), stepDatei));
    auto *row = new QHBoxLayout;
    eDateiname = new QLineEdit(stepDatei);
    eDateiname->setObjectName(QStringLiteral("eDateiname"));
    btnDurchsuchen = new QPushButton(tr("Durchsuchen"), stepDatei);
    btnDurchsuchen->setObjectName(QStringLiteral("btnDurchsuchen"));
    btnDurchsuchen->setAutoDefault(false);
    row->addWidget(eDateiname, 1);
    row->addWidget(btnDurchsuchen);
    col->addLayout(row);
    col->addStretch(1);
    // Only typing updates the setting here; code that sets the field's text writes the setting
    // itself.
    connect(eDateiname, &QLineEdit::textEdited, this,
            [this](const QString &AText) { SetSetting(QStringLiteral("Dateiname"), AText); });
    connect(btnDurchsuchen, &QPushButton::clicked, this, &TDlgTransfer::btnDurchsuchenClick);
  }

  // Daten auswählen.
  stepDaten = AddPage(tr("Daten auswählen"), tr("Wählen Sie bitte alle Daten aus, die transferiert werden sollen."));
  stepDaten->setObjectName(QStringLiteral("stepDaten"));
  {
    auto *col = new QVBoxLayout(stepDaten);
    tlOptionen = new QTreeView(stepDaten);
    tlOptionen->setObjectName(QStringLiteral("tlOptionen"));
    // Two columns: the caption cell holds key, kind and choices in its roles, and the value cell
    // holds text or a check box.
    FOptionsModel = new QStandardItemModel(0, 2, this);
    FOptionsModel->setHorizontalHeaderLabels({tr("Daten"), tr("Wert")});
    tlOptionen->setModel(FOptionsModel);
    tlOptionen->setItemDelegate(new TTransferOptionsDelegate(tlOptionen));
    bfwGridStyleManager()->ApplyGridStyle(gsEditable, tlOptionen);
    tlOptionen->header()->setStretchLastSection(true);
    tlOptionen->setColumnWidth(0, 260);
    col->addWidget(tlOptionen, 1);
    auto *row = new QHBoxLayout;
    btnAlle = new QPushButton(tr("Alle"), stepDaten);
    btnAlle->setObjectName(QStringLiteral("btnAlle"));
    btnKeine = new QPushButton(tr("Keine"), stepDaten);
    btnKeine->setObjectName(QStringLiteral("btnKeine"));
    for (QPushButton *b : {btnAlle, btnKeine}) {
      b->setAutoDefault(false);
      row->addWidget(b);
    }
    row->addStretch(1);
    col->addLayout(row);
    connect(btnAlle, &QPushButton::clicked, this, &TDlgTransfer::btnAlleClick);
    connect(btnKeine, &QPushButton::clicked, this, &TDlgTransfer::btnKeineClick);
    // The value column's drop-down list follows the focused node.
    connect(tlOptionen->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &ACurrent) {
              TGridItemDelegate *d = GridDelegate(tlOptionen);
              const QModelIndex caption = ACurrent.siblingAtColumn(0);
              // A kind 2 node gets a combo editor whose items are the caption's choices, each used
              // as both text and value. Any other node clears the value column's editor.
              if (caption.data(orKind).toInt() != 2) {
                d->ClearColumnEditor(1);
                return;
              }
              TGridColumnEditor e;
              e.Kind = gekCombo;
              for (const QString &c : caption.data(orChoices).toStringList())
                e.Items.push_back({c, c, -1, 0});
              d->SetColumnEditor(1, e);
            });
    // A check box writes its value as text.
    connect(FOptionsModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem *AItem) {
      if (!AItem->isCheckable())
        return;
      const QString v = AItem->checkState() == Qt::Checked ? SYes : SNo;
      // Only check boxes are mirrored. setData on the item emits itemChanged again, and this
      // comparison ends that second round.
      if (AItem->data(orValue).toString() != v)
        AItem->setData(v, orValue);
    });
  }

  // Kunde wählen.
  stepKunde = AddPage(tr("Kunde wählen"), tr("Wählen Sie den Kunden aus der Liste."));
  stepKunde->setObjectName(QStringLiteral("stepKunde"));
  {
    auto *col = new QVBoxLayout(stepKunde);
    gridKunden = new QTableView(stepKunde);
    gridKunden->setObjectName(QStringLiteral("gridKunden"));
    gridKunden->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridKunden->verticalHeader()->setVisible(false);
    col->addWidget(gridKunden, 1);
    connect(gridKunden, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
      if (AIndex.isValid() && btnNext->isEnabled())
        btnNextClick();
    });
  }

  // Fertigstellen.
  stepFinish = AddPage(tr("Fertigstellen"), tr("Alle nötigen Daten sind erfasst."));
  stepFinish->setObjectName(QStringLiteral("stepFinish"));
  {
    auto *col = new QVBoxLayout(stepFinish);
    mInfo = new QPlainTextEdit(stepFinish);
    mInfo->setObjectName(QStringLiteral("mInfo"));
    mInfo->setReadOnly(true);
    col->addWidget(mInfo, 1);
  }
  for (QPushButton *b : {btnDurchsuchen, btnAlle, btnKeine})
    FAcceleratorGroup->AddButton(b, false, ipNormal, ioAccelerator);
}

// Detaches the grid before the model is destroyed, so the view, which is deleted later with the
// dialog's children, never points to a deleted model.
TDlgTransfer::~TDlgTransfer()
{
  // The model listens to the customer list, which goes after it.
  gridKunden->setModel(nullptr);
  FKundenModel.reset();
}

// ---------------------------------------------------------------- settings

QString TDlgTransfer::Setting(const QString &AName) const { return ReadTransferSetting(*FSettings, AName); }

void TDlgTransfer::SetSetting(const QString &AName, const QString &AValue)
{
  WriteTransferSetting(*FSettings, AName, AValue);
}

// ---------------------------------------------------------------- showing

void TDlgTransfer::showEvent(QShowEvent *AEvent)
{
  // Spontaneous show events come from the window system. FShown limits FormShow to the first
  // non-spontaneous one, so hiding and showing the dialog keeps what was entered. BeforePageShow
  // then sets Next to match the kinds just filled.
  if (!AEvent->spontaneous() && !FShown) {
    FShown = true;
    FormShow();
    BeforePageShow(ActivePage());
  }
  TbfwDialogWizard::showEvent(AEvent);
}

void TDlgTransfer::FormShow()
{
  // Each first showing starts from fresh settings, writes the contract id first, and rebuilds
  // FDescription from the contract.
  FSettings = CreateTransferSettings();
  SetSetting(QStringLiteral("ObjektVertragID"), QString::number(FActiveObjektVertragID));
  FDescription.clear();
  // A contract id of zero or below skips the query and leaves the description empty.
  if (FActiveObjektVertragID > 0) {
    try {
      auto q = FData.CreateQuery(QStringLiteral("SELECT ObjektVertragNr, Adresse, PLZOrt FROM tObjektVertrag INNER JOIN "
                                                "tObjekt ON FkObjekt = ObjektID WHERE ObjektVertragID = ?"),
                                 {FActiveObjektVertragID});
      // Example: number 123, address Main St 5 and town 12345 Town give "123 - Main St 5, 12345
      // Town".
      if (!q->IsEmpty())
        FDescription = JoinNonEmpty({q->Fields(0).AsString(),
                                     JoinNonEmpty({q->Fields(1).AsString(), q->Fields(2).AsString()},
                                                  QStringLiteral(", "))},
                                    QStringLiteral(" - "));
    } catch (const Exception &) {
      // Without a description the file name is proposed empty: the page asks.
    }
  }
  FillKinds();
}

void TDlgTransfer::FillKinds()
{
  // Rebuilt from scratch on each call; group headers carry only the enabled flag, so they cannot
  // be selected.
  lvTransferArt->clear();
  QFont bold = lvTransferArt->font();
  bold.setBold(true);
  auto group = [&](const QString &ACaption) {
    auto *g = new QTreeWidgetItem(lvTransferArt, {ACaption});
    g->setFlags(Qt::ItemIsEnabled);
    g->setFont(0, bold);
    return g;
  };
  FExportGroup = group(tr("Exportieren") + QStringLiteral(": ") + FDescription);
  FImportGroup = group(tr("Importieren"));
  // Export kinds are listed only while a contract is active; an empty export group is hidden, and
  // the import group stays visible.
  const bool active = FActiveObjektVertragID > 0;
  TFileTransferExport fileExport;
  TMailTransferExport mailExport;
  TFileTransferImport fileImport;
  // The array index stored on each item is the number CreateTransfer switches on, so both orders
  // must match: 0 file export, 1 mail export, 2 file import.
  TTransfer *kinds[] = {&fileExport, &mailExport, &fileImport};
  for (int i = 0; i < 3; ++i) {
    TTransferDefinition d;
    kinds[i]->Definition(d);
    if (d.Direction == dtExport && !active)
      continue;
    auto *item = new QTreeWidgetItem(d.Direction == dtExport ? FExportGroup : FImportGroup, {d.Title});
    item->setIcon(0, wdgSmallImage(d.ImageIndex));
    item->setData(0, kKindRole, i);
  }
  FExportGroup->setHidden(FExportGroup->childCount() == 0);
  lvTransferArt->expandAll();
  const QList<QTreeWidgetItem *> items = KindItems();
  // Making the first kind current fires currentItemChanged, which writes the title setting through
  // KindChanged.
  if (!items.isEmpty())
    lvTransferArt->setCurrentItem(items.first());
}

QList<QTreeWidgetItem *> TDlgTransfer::KindItems() const
{
  QList<QTreeWidgetItem *> l;
  // Export items come first, then import items; a group not yet created is skipped.
  for (QTreeWidgetItem *g : {FExportGroup, FImportGroup})
    if (g)
      for (int i = 0; i < g->childCount(); ++i)
        l << g->child(i);
  return l;
}

int TDlgTransfer::SelectedKind() const
{
  QTreeWidgetItem *item = lvTransferArt->currentItem();
  // A group header or no current item gives -1.
  return item && item->parent() ? item->data(0, kKindRole).toInt() : -1;
}

void TDlgTransfer::KindChanged()
{
  // The title setting is the description for every kind; on the first page, Next follows whether a
  // kind is selected.
  if (SelectedKind() >= 0)
    SetSetting(QStringLiteral("Titel"), FDescription);
  if (ActivePage() == stepWelcome)
    btnNext->setEnabled(SelectedKind() >= 0);
}

void TDlgTransfer::CreateTransfer()
{
  const int kind = SelectedKind();
  // Any index other than 0 or 1 builds a file import, which matches index 2 in FillKinds.
  switch (kind) {
  case 0: FTransfer = std::make_unique<TFileTransferExport>(); break;
  case 1: FTransfer = std::make_unique<TMailTransferExport>(); break;
  default: FTransfer = std::make_unique<TFileTransferImport>(); break;
  }
  // The old direction is read before the definition is reset. When a transfer was created earlier
  // and the direction changes (for example, going back from a file export to a file import), the
  // file name is cleared.
  const TTransferDirection before = FTransferDefinition.Direction;
  FTransferDefinition = {};
  FTransfer->Definition(FTransferDefinition);
  // A name proposed for an export is no file to read, and the reverse.
  if (FCreatedKind >= 0 && before != FTransferDefinition.Direction)
    SetSetting(QStringLiteral("Dateiname"), QString());
  FCreatedKind = kind;
}

// ---------------------------------------------------------------- paging

bool TDlgTransfer::PageInSteps(TbfwWizardPage *APage) const
{
  // Pages without a step of their own, the welcome and finish pages, always count.
  if (APage == stepDatei)
    return FTransferDefinition.Steps.contains(tgsFileName);
  if (APage == stepDaten)
    return FTransferDefinition.Steps.contains(tgsData);
  if (APage == stepKunde)
    return FTransferDefinition.Steps.contains(tgsKunde);
  return true;
}

void TDlgTransfer::PageChanging(TbfwWizardPage *ACurrentPage, TbfwWizardPage *&ANewPage, bool AForward, bool &ACancel)
{
  // No page change while a transfer runs.
  if (FRunning) {
    ACancel = true;
    return;
  }
  // Moving forward from the first page recreates the transfer, so going back and picking another
  // kind takes effect. The file page is validated only when left forward, and the data page stores
  // its options when left in either direction.
  if (ACurrentPage == stepWelcome && AForward) {
    if (SelectedKind() < 0) {
      ACancel = true;
      return;
    }
    CreateTransfer();
  } else if (ACurrentPage == stepDatei && AForward) {
    if (!LeaveFilePage()) {
      ACancel = true;
      return;
    }
  } else if (ACurrentPage == stepDaten) {
    WriteOptions();
  }
  // Walks past pages outside the definition's steps in the direction of travel; a null page ends
  // the walk and cancels the change. Example: a kind whose steps lack tgsFileName, moving forward
  // from the welcome page, goes past stepDatei.
  int i = PageIndex(ANewPage);
  while (ANewPage && !PageInSteps(ANewPage)) {
    i += AForward ? 1 : -1;
    ANewPage = Page(i);
  }
  if (!ANewPage) {
    ACancel = true;
    return;
  }
  // The data page is refilled only when entered forward, so coming back from a later page keeps
  // its values. Customers load only while FKunden is empty.
  if (ANewPage == stepDaten && AForward)
    FillOptions();
  else if (ANewPage == stepDatei)
    EnterFilePage();
  else if (ANewPage == stepKunde && !FKunden)
    LoadCustomers();
  else if (ANewPage == stepFinish)
    mInfo->setPlainText(tr("Klicken Sie auf Fertigstellen, um das Objekt zu transferieren."));
}

void TDlgTransfer::BeforePageShow(TbfwWizardPage *APage)
{
  TbfwDialogWizard::BeforePageShow(APage);
  if (APage == stepWelcome)
    btnNext->setEnabled(SelectedKind() >= 0);
}

void TDlgTransfer::AfterPageShow(TbfwWizardPage *APage)
{
  // An import with no file name yet opens the file dialog as soon as the file page has appeared.
  if (APage == stepDatei && FTransferDefinition.Direction == dtImport && Setting(QStringLiteral("Dateiname")).isEmpty())
    btnDurchsuchenClick();
  else if (APage == stepWelcome)
    lvTransferArt->setFocus();
}

// ---------------------------------------------------------------- file page

void TDlgTransfer::EnterFilePage()
{
  // A name is proposed only when none is set: the default folder, the description made valid for a
  // file name, and the .qtransfer extension.
  if (FTransferDefinition.Direction == dtExport && Setting(QStringLiteral("Dateiname")).isEmpty())
    SetSetting(QStringLiteral("Dateiname"), TTransfer::GetDefaultFolder() + u'/' +
                                                TbfwWindows::GetValidFilenamePart(FDescription) +
                                                QStringLiteral(".qtransfer"));
  eDateiname->setText(Setting(QStringLiteral("Dateiname")));
}

void TDlgTransfer::btnDurchsuchenClick()
{
  const bool save = FTransferDefinition.Direction == dtExport;
  const QString file = FileDialogHook()(this, save, TTransfer::GetDefaultFolder(), FileFilter());
  if (file.isEmpty())
    return;
  // absoluteFilePath turns a relative answer into a full path before it is stored.
  const QString expanded = QFileInfo(file).absoluteFilePath();
  SetSetting(QStringLiteral("Dateiname"), expanded);
  eDateiname->setText(expanded);
}

bool TDlgTransfer::LeaveFilePage()
{
  const QString typed = eDateiname->text().trimmed();
  // A bare name lies in the transfer folder, not where the program started.
  const QString name = typed.isEmpty() ? QString() : QDir(TTransfer::GetDefaultFolder()).absoluteFilePath(typed);
  const QFileInfo fi(name);
  // Rejects an empty entry, a folder, and a path ending in a separator, which has no file name
  // part.
  if (name.isEmpty() || fi.isDir() || fi.fileName().isEmpty()) {
    ShowMessageDialog(tr("Bitte geben Sie einen gültigen Dateinamen an."), mtInformation, mbOK);
    return false;
  }
  // An export may overwrite an existing file only after the user agrees; an import needs an
  // existing regular file.
  if (FTransferDefinition.Direction == dtExport) {
    if (fi.exists() &&
        !ShowDestructiveQuestion(tr("Die Datei existiert bereits.") + u' ' +
                                 tr("Wollen Sie die Datei wirklich überschreiben?")))
      return false;
  } else if (!fi.isFile()) {
    ShowMessageDialog(tr("Die Datei \"%1\" wurde nicht gefunden.").arg(name), mtInformation, mbOK);
    return false;
  }
  // The full path replaces what was typed, both in the setting and in the field.
  SetSetting(QStringLiteral("Dateiname"), name);
  eDateiname->setText(name);
  return true;
}

// ---------------------------------------------------------------- data page

QStandardItem *TDlgTransfer::OptionItem(const QString &AKey) const
{
  // Searches the children of each top-level row and returns the value cell of the first child
  // whose key matches.
  for (int g = 0; g < FOptionsModel->rowCount(); ++g) {
    QStandardItem *group = FOptionsModel->item(g, 0);
    for (int r = 0; r < group->rowCount(); ++r)
      if (group->child(r, 0)->data(orKey).toString() == AKey)
        return group->child(r, 1);
  }
  return nullptr;
}

QString TDlgTransfer::OptionValue(const QString &AKey) const
{
  const QStandardItem *v = OptionItem(AKey);
  if (!v)
    return QString();
  // A check box's value is its orValue text; a choice's value is the cell text.
  return v->isCheckable() ? v->data(orValue).toString() : v->text();
}

void TDlgTransfer::SetOptionValue(const QString &AKey, const QString &AValue)
{
  QStandardItem *v = OptionItem(AKey);
  if (!v)
    return;
  // orValue is set for every node. For a check box, the check state change also fires itemChanged,
  // which finds the same text and stops.
  v->setData(AValue, orValue);
  if (v->isCheckable())
    v->setCheckState(AValue == SYes ? Qt::Checked : Qt::Unchecked);
  else
    v->setText(AValue);
}

void TDlgTransfer::FillOptions()
{
  // The transfer fills the option list; without a transfer, the tree is only emptied.
  FOptions.clear();
  if (FTransfer)
    FTransfer->FillTransferOptions(FOptions);
  FOptionsModel->removeRows(0, FOptionsModel->rowCount());
  QStandardItem *group = nullptr;
  for (const TTransferOption &o : FOptions) {
    auto *caption = new QStandardItem(wdgSmallImage(o.ImageIndex), o.Caption);
    caption->setEditable(false);
    caption->setData(o.Key, orKey);
    caption->setData(o.Kind, orKind);
    caption->setData(o.Choices, orChoices);
    auto *value = new QStandardItem;
    // Kind 0 is a group header, 1 a yes-no check box and 2 a choice list; only choice values are
    // editable.
    value->setEditable(o.Kind == 2);
    if (o.Kind == 1) {
      value->setCheckable(true);
      value->setCheckState(Qt::Unchecked);
    }
    // A header, and any option met before the first header, go to the top level with a read-only
    // value; later options go under the most recent header.
    if (o.Kind == 0 || !group) {
      value->setEditable(false);
      FOptionsModel->appendRow({caption, value});
      if (o.Kind == 0) {
        group = caption;
        continue;
      }
    } else {
      group->appendRow({caption, value});
    }
  }
  // The values chosen before, by key; without any, everything.
  const QString stored = Setting(QStringLiteral("Optionen"));
  // With nothing stored, everything is set to All. Otherwise each "key=value" line sets the node
  // with that key, so "key=Ja" checks a yes-no node. Lines whose "=" is missing or comes first are
  // ignored, and keys without a node are skipped.
  if (stored.trimmed().isEmpty())
    ApplyAll(true);
  else
    for (const QString &line : stored.split(u'\n', Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf(u'=');
      if (eq > 0)
        SetOptionValue(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
  tlOptionen->expandAll();
  // Making the first row current fires currentChanged, which sets up the value editor for that
  // node.
  if (FOptionsModel->rowCount() > 0)
    tlOptionen->setCurrentIndex(FOptionsModel->index(0, 0));
}

void TDlgTransfer::ApplyAll(bool AAll)
{
  // All means Ja for check boxes and the last choice for lists; none means Nein and the first
  // choice. With choices A, B, C, Alle picks C and Keine picks A. Headers and choice lists without
  // entries are left alone.
  for (const TTransferOption &o : FOptions) {
    if (o.Kind == 1)
      SetOptionValue(o.Key, AAll ? SYes : SNo);
    else if (o.Kind == 2 && !o.Choices.isEmpty())
      SetOptionValue(o.Key, AAll ? o.Choices.last() : o.Choices.first());
  }
}

void TDlgTransfer::btnAlleClick() { ApplyAll(true); }

void TDlgTransfer::btnKeineClick() { ApplyAll(false); }

void TDlgTransfer::WriteOptions()
{
  // A pending choice in the drop-down list counts.
  if (QWidget *editor = GridDelegate(tlOptionen)->ActiveEditor())
    Q_EMIT GridDelegate(tlOptionen)->commitData(editor);
  // Every non-header option with a non-empty value becomes one "key=value" line, for example
  // "a=Ja\nb=X". FillOptions reads the same format back.
  QStringList lines;
  for (const TTransferOption &o : FOptions) {
    if (o.Kind == 0)
      continue;
    const QString v = OptionValue(o.Key);
    if (!v.isEmpty())
      lines << o.Key + u'=' + v;
  }
  SetSetting(QStringLiteral("Optionen"), lines.join(u'\n'));
}

// ---------------------------------------------------------------- customers

void TDlgTransfer::LoadCustomers()
{
  try {
    // Customers are sorted by name, first name and id. A failing query shows its message and
    // leaves FKunden empty, so the next entry to the page tries again.
    FKunden = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE %1 ORDER BY Name, Vorname, PersonID")
                                    .arg(TBLPerson::CustomerWhere()));
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return;
  }
  FKundenModel = std::make_unique<TDataSetItemModel>(FKunden.get());
  gridKunden->setModel(FKundenModel.get());
  TCXGridFunctions grid(gridKunden);
  grid.CreateColumns(FKunden.get(), QStringLiteral("PersonID"), QString(), QStringLiteral("Name,Vorname,PLZOrt,PersonID"));
  if (TGridColumnProxy *columns = grid.Columns()) {
    // Captions replace the column titles by position; columns beyond the fourth keep their own.
    const QStringList captions{tr("Name"), tr("Vorname"), tr("PLZ/Ort"), tr("Nr")};
    std::vector<TGridColumnProxy::TColumn> list;
    for (int c = 0; c < columns->ColumnCount(); ++c) {
      TGridColumnProxy::TColumn col = columns->Column(c);
      if (c < captions.size())
        col.Caption = captions.at(c);
      list.push_back(col);
    }
    columns->SetColumns(list);
  }
  bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack, gridKunden);
  gridKunden->horizontalHeader()->setStretchLastSection(true);
  for (const auto &[column, width] : {std::pair{0, 170}, {1, 110}, {2, 160}})
    gridKunden->setColumnWidth(column, width);
  // The first customer is made current, so SelectedPersonID has a row without a click.
  if (gridKunden->model()->rowCount() > 0)
    gridKunden->setCurrentIndex(gridKunden->model()->index(0, 0));
}

int TDlgTransfer::SelectedPersonID() const
{
  // Gives -1 when no customer list is loaded, no row is current, or the bookmark cannot be
  // reached; otherwise it moves the query to that row and reads its PersonID.
  if (!FKunden || !FKundenModel)
    return -1;
  const QModelIndex source = GridSourceIndex(gridKunden->currentIndex());
  if (!source.isValid())
    return -1;
  const TBookmark b = FKundenModel->BookmarkOf(source);
  if (!FKunden->GotoBookmark(b))
    return -1;
  return FKunden->FieldByName(QStringLiteral("PersonID")).AsInteger();
}

// ---------------------------------------------------------------- finish

bool TDlgTransfer::DoFinish()
{
  // Refuses a second run and a run without a transfer; all four wizard buttons are disabled for
  // the run.
  if (!FTransfer || FRunning)
    return false;
  FRunning = true;
  for (QPushButton *b : {btnPrior, btnNext, btnFinish, btnCancel})
    b->setEnabled(false);
  mInfo->clear();
  mInfo->setPlainText(tr("Das Objekt wird transferiert. Bitte warten Sie...") + QStringLiteral("\n\n"));
  // PersonID is written only when the customer list was loaded and a customer is current.
  if (FKunden) {
    const int person = SelectedPersonID();
    if (person >= 0)
      SetSetting(QStringLiteral("PersonID"), QString::number(person));
  }
  FTransfer->SetSettings(FSettings.get());
  FTransfer->SetDataModule(&FData);
  // The transfer runs on the worker: its lines reach the memo queued.
  QPointer<QPlainTextEdit> memo = mInfo;
  // The memo is held by QPointer, so a line arriving after the memo is gone is dropped; Windows
  // line ends become single newlines.
  FTransfer->OnStatusMessage = [memo](TTransfer *, const QString &AText) {
    QString line = QStringLiteral("- ") + AText;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMetaObject::invokeMethod(
        memo,
        [memo, line] {
          if (memo)
            memo->appendPlainText(line);
        },
        Qt::QueuedConnection);
  };
  // The folder is shown from here: the desktop is the UI thread's.
  auto *fileExport = dynamic_cast<TFileTransferExport *>(FTransfer.get());
  // The transfer's own folder showing is switched off for the run and restored afterwards; after a
  // successful file export, this dialog shows the folder itself.
  const bool showFolder = fileExport && fileExport->OpenFolderAfterExport;
  if (fileExport)
    fileExport->OpenFolderAfterExport = false;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString raised;
  // A result of 0 means success; the text of an exception the progress dialog caught is written to
  // raised.
  int result = TbfwProgressDialog::Execute([this](TbfwProgressDialog &) { return FTransfer->Execute(); },
                                           QStringLiteral("silent=1"), &raised);
  QApplication::restoreOverrideCursor();
  // Status lines still queued reach the memo before anything is shown.
  QCoreApplication::sendPostedEvents(mInfo);
  // Cleared so that later calls no longer post lines into this memo.
  FTransfer->OnStatusMessage = nullptr;
  if (fileExport)
    fileExport->OpenFolderAfterExport = showFolder;
  // The resulting contract id is read whether or not the run succeeded.
  FResultObjektVertragID = FTransfer->ResultObjektVertragID();
  FRunning = false;

  if (result == 0) {
    if (fileExport) {
      const QString file = Setting(QStringLiteral("Dateiname"));
      if (showFolder && ShowFolderHook())
        ShowFolderHook()(file);
      ShowMessageDialog(tr("Die Transferdatei \"%1\" wurde gespeichert.").arg(QDir::toNativeSeparators(file)),
                        mtInformation, mbOK);
    }
    return true;
  }
  // A caught exception's text takes precedence over the transfer's own last error.
  const QString details = !raised.isEmpty() ? raised : FTransfer->LastError();
  ShowTaskDialog(tr("Fehlercode: ") + QString::number(result), details, mtError,
                 tr("Die Transferdatei konnte nicht erstellt werden."), -1, 0, mbOK);
  // After the error message, a failed run closes the wizard with mrCancel.
  done(mrCancel);
  return false;
}

void TDlgTransfer::reject()
{
  // The transfer cannot be stopped half way.
  if (FRunning)
    return;
  TbfwDialogWizard::reject();
}

void TDlgTransfer::closeEvent(QCloseEvent *AEvent)
{
  // During a run the window's close request is ignored, just as reject ignores Escape and Cancel.
  if (FRunning) {
    AEvent->ignore();
    return;
  }
  TbfwDialogWizard::closeEvent(AEvent);
}
