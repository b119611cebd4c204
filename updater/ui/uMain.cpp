/*
 * Builds the updater's main window and a read-only tree model over the controller's qUpdates
 * dataset. The window forwards its work: buttons and menu actions call the controller, and the
 * controller's signals refresh the status caption, buttons, tree and window state. The constructor
 * calls Start, syncs status and buttons, and then a 100 ms single-shot timer calls StartTimer once
 * the event loop runs; a mouse click on the window while idle triggers it again. FormDestroy runs
 * once, from whichever of closeEvent or the destructor comes first, guarded by FDestroyed. A
 * stacked widget swaps the list page (index 0) and the options page (index 1).
 */
#include "updater/ui/uMain.h"

#include "framework/ubfwApplication.h"
#include "platform/data/dataItemModel.h"

#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// The update list as the tree shows it: the title with the row's image, the
// state of a run, and why a module was refused.
class TUpdatesItemModel : public TDataSetItemModel
{
public:
  using TDataSetItemModel::TDataSetItemModel;

  // Looks the field up by name on each call; a missing field or an invalid value yields 0, so a
  // row without FkTyp counts as type 0.
  int Value(const QModelIndex &AIndex, const char *AField) const
  {
    const TField *F = DataSet()->FindField(QLatin1String(AField));
    const QVariant V = F ? DataSet()->RecordValue(BookmarkOf(AIndex), F->Index()) : QVariant();
    return V.isValid() ? V.toInt() : 0;
  }

  // A missing field yields an empty string.
  QString Text(const QModelIndex &AIndex, const char *AField) const
  {
    const TField *F = DataSet()->FindField(QLatin1String(AField));
    return F ? DataSet()->RecordValue(BookmarkOf(AIndex), F->Index()).toString() : QString();
  }

  QVariant data(const QModelIndex &AIndex, int ARole) const override
  {
    if (!AIndex.isValid())
      return QVariant();
    // The refusal reason is the tooltip of every column of its row; an empty reason gives no
    // tooltip.
    if (ARole == Qt::ToolTipRole) {
      const QString Reason = Text(AIndex, "Fehler");
      return Reason.isEmpty() ? QVariant() : QVariant(Reason);
    }
    const int Typ = Value(AIndex, "FkTyp");
    // The state column is found by field name, not by position, so it does not depend on the order
    // of the visible fields.
    const bool StateColumn = FieldOfColumn(AIndex.column()) &&
                             FieldOfColumn(AIndex.column())->FieldName() == QLatin1String("Aktion");
    const QStyle *S = QApplication::style();
    switch (ARole) {
    case Qt::DisplayRole:
      if (StateColumn) {
        // Only the codes 2, 100 and 200 get a caption; any other Aktion value leaves the cell
        // blank.
        switch (Value(AIndex, "Aktion")) {
        case 2: return TFrmMain::tr("Update");
        case 100: return TFrmMain::tr("Erfolgreich");
        case 200: return TFrmMain::tr("Fehler");
        default: return QString();
        }
      }
      break;
    case Qt::DecorationRole:
      if (StateColumn) {
        switch (Value(AIndex, "Aktion")) {
        case 2: return S->standardIcon(QStyle::SP_ArrowDown);
        case 100: return S->standardIcon(QStyle::SP_DialogApplyButton);
        case 200: return S->standardIcon(QStyle::SP_MessageBoxCritical);
        default: return QVariant();
        }
      }
      // Outside the state column, only the first column gets an icon, chosen by FkTyp: 1 a folder,
      // 2 a computer, anything else a file.
      if (AIndex.column() != 0)
        return QVariant();
      return S->standardIcon(Typ == 1 ? QStyle::SP_DirIcon : Typ == 2 ? QStyle::SP_ComputerIcon : QStyle::SP_FileIcon);
    // Type 1 rows are green and type 3 rows gray; other types keep the default colour.
    case Qt::ForegroundRole:
      if (Typ == 1)
        return QBrush(QColor(0, 128, 0));
      if (Typ == 3)
        return QBrush(Qt::gray);
      return QVariant();
    case Qt::FontRole:
      if (Typ == 1) {
        QFont F;
        F.setBold(true);
        return F;
      }
      return QVariant();
    // Returns no alignment rather than the base model's.
    case Qt::TextAlignmentRole:
      return QVariant();
    default:
      break;
    }
    return TDataSetItemModel::data(AIndex, ARole);
  }

  Qt::ItemFlags flags(const QModelIndex &AIndex) const override
  {
    // Editing is removed here as well as in the view's edit triggers.
    return TDataSetItemModel::flags(AIndex) & ~Qt::ItemIsEditable;
  }
};

TFrmMain::TFrmMain(const TUpdaterEnvironment &AEnvironment, QWidget *AParent)
    : QMainWindow(AParent), TbfwForm(this),
      FController(std::make_unique<TUpdaterController>(AEnvironment))
{
  setObjectName(QStringLiteral("FrmMain"));
  const QString Name = bfwApplication().Info().Name;
  QApplication::setApplicationDisplayName(Name);
  setWindowTitle(Name);
  resize(560, 460);

  auto *Central = new QWidget(this);
  setCentralWidget(Central);
  auto *Layout = new QVBoxLayout(Central);

  gbNoUpdates = new QGroupBox(Central);
  gbNoUpdates->setObjectName(QStringLiteral("gbNoUpdates"));
  auto *StatusLayout = new QHBoxLayout(gbNoUpdates);
  imgOK = new QLabel(gbNoUpdates);
  imgOK->setObjectName(QStringLiteral("imgOK"));
  imgOK->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24));
  imgWarning = new QLabel(gbNoUpdates);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
  laStatus = new QLabel(gbNoUpdates);
  laStatus->setObjectName(QStringLiteral("laStatus"));
  StatusLayout->addWidget(imgOK);
  StatusLayout->addWidget(imgWarning);
  StatusLayout->addWidget(laStatus, 1);
  Layout->addWidget(gbNoUpdates);

  FPages = new QStackedWidget(Central);
  Layout->addWidget(FPages, 1);

  // The list page.
  auto *ListPage = new QWidget(FPages);
  auto *ListLayout = new QVBoxLayout(ListPage);
  ListLayout->setContentsMargins(0, 0, 0, 0);
  // The model is parented to the window and reads the controller's dataset directly.
  FModel = new TUpdatesItemModel(&FController->qUpdates(), this);
  // Only Bezeichnung, Aktion and Fehler stay visible; every other field is hidden from the tree.
  for (int i = 0; i < FController->qUpdates().FieldCount(); ++i) {
    TField &F = FController->qUpdates().Fields(i);
    F.Visible = F.FieldName() == QLatin1String("Bezeichnung") || F.FieldName() == QLatin1String("Aktion") ||
                F.FieldName() == QLatin1String("Fehler");
  }
  // Rows are nested by FkParent pointing at a parent's ID.
  FModel->SetTreeFields(QStringLiteral("ID"), QStringLiteral("FkParent"));
  FModel->Reload();
  tvUpdates = new QTreeView(ListPage);
  tvUpdates->setObjectName(QStringLiteral("tvUpdates"));
  tvUpdates->setModel(FModel);
  tvUpdates->setHeaderHidden(true);
  tvUpdates->setRootIsDecorated(false);
  tvUpdates->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvUpdates->setContextMenuPolicy(Qt::CustomContextMenu);
  // Title and state as wide as they need; a refusal's reason takes the rest.
  tvUpdates->header()->setStretchLastSection(true);
  tvUpdates->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tvUpdates->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  ListLayout->addWidget(tvUpdates, 1);

  auto *Buttons = new QHBoxLayout;
  btnCheck = new QPushButton(tr("Auf &neue Versionen prüfen"), ListPage);
  btnCheck->setObjectName(QStringLiteral("btnCheck"));
  // The check and options buttons stay hidden; their actions are reached through the menu, yet
  // UpdateButtons still enables and disables them.
  btnCheck->hide();
  btnOptions = new QPushButton(tr("&Einstellungen..."), ListPage);
  btnOptions->setObjectName(QStringLiteral("btnOptions"));
  btnOptions->hide();
  btnInstall = new QPushButton(tr("Installieren"), ListPage);
  btnInstall->setObjectName(QStringLiteral("btnInstall"));
  btnClose = new QPushButton(tr("Schliessen"), ListPage);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  Buttons->addWidget(btnCheck);
  Buttons->addWidget(btnOptions);
  Buttons->addStretch(1);
  Buttons->addWidget(btnInstall);
  Buttons->addWidget(btnClose);
  ListLayout->addLayout(Buttons);
  FPages->addWidget(ListPage);

  // The options page.
  auto *OptionsPage = new QWidget(FPages);
  auto *OptionsLayout = new QVBoxLayout(OptionsPage);
  auto *Label = new QLabel(tr("&Spezialedition-Code:"), OptionsPage);
  edEdition = new QLineEdit(OptionsPage);
  edEdition->setObjectName(QStringLiteral("edEdition"));
  Label->setBuddy(edEdition);
  OptionsLayout->addWidget(Label);
  OptionsLayout->addWidget(edEdition);
  OptionsLayout->addStretch(1);
  auto *OptionButtons = new QHBoxLayout;
  btnSave = new QPushButton(tr("Speichern"), OptionsPage);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnCancel = new QPushButton(tr("Abbrechen"), OptionsPage);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  OptionButtons->addStretch(1);
  OptionButtons->addWidget(btnSave);
  OptionButtons->addWidget(btnCancel);
  OptionsLayout->addLayout(OptionButtons);
  FPages->addWidget(OptionsPage);

  for (auto &P : StatusPanel) {
    P = new QLabel(this);
    statusBar()->addWidget(P, 1);
  }
  // Panel 0 shows the current row's status and panel 2 the application version.
  StatusPanel[2]->setText(bfwApplication().Info().Version.Version);

  pmTree = new QMenu(this);
  acReinstall = pmTree->addAction(tr("Diese Modul erneut installieren"));
  acRefresh = pmTree->addAction(tr("Liste aktualisieren"));
  acOptions = pmTree->addAction(tr("Einstellungen..."));
  acQuit = new QAction(tr("Beenden"), this);
  // Escape closes the window through acQuit, so it is blocked whenever UpdateButtons disables that
  // action.
  acQuit->setShortcut(QKeySequence(Qt::Key_Escape));
  acQuit->setShortcutContext(Qt::WindowShortcut);
  addAction(acQuit);
  QMenu *FileMenu = menuBar()->addMenu(tr("&Datei"));
  FileMenu->addAction(acRefresh);
  FileMenu->addAction(acOptions);
  FileMenu->addSeparator();
  FileMenu->addAction(acQuit);

  tmStart = new QTimer(this);
  tmStart->setObjectName(QStringLiteral("tmStart"));
  tmStart->setSingleShot(true);
  tmStart->setInterval(100);

  TUpdaterController *C = FController.get();
  connect(tmStart, &QTimer::timeout, this, &TFrmMain::tmStartTimer);
  connect(C, &TUpdaterController::StatusChanged, this, &TFrmMain::UpdateStatus);
  connect(C, &TUpdaterController::ButtonsChanged, this, &TFrmMain::UpdateButtons);
  connect(C, &TUpdaterController::ListFilled, this, &TFrmMain::ListFilled);
  // During an install the whole tree is expanded and disabled, so the user cannot move the current
  // row.
  connect(C, &TUpdaterController::InstallStarted, this, [this] {
    tvUpdates->expandAll();
    tvUpdates->setFocus();
    tvUpdates->setEnabled(false);
  });
  connect(C, &TUpdaterController::InstallFinished, this, [this] { tvUpdates->setEnabled(true); });
  // Queued, so the window closes only after the controller's emitting code has returned.
  connect(C, &TUpdaterController::CloseRequested, this, &QWidget::close, Qt::QueuedConnection);
  connect(btnCheck, &QPushButton::clicked, C, &TUpdaterController::CheckForUpdates);
  connect(btnOptions, &QPushButton::clicked, this, [this] { ShowOptions(true); });
  connect(btnInstall, &QPushButton::clicked, C, &TUpdaterController::InstallUpdates);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(acQuit, &QAction::triggered, this, &QWidget::close);
  connect(acRefresh, &QAction::triggered, C, &TUpdaterController::CheckForUpdates);
  connect(acOptions, &QAction::triggered, this, [this] { ShowOptions(true); });
  connect(acReinstall, &QAction::triggered, C, &TUpdaterController::ReinstallCurrent);
  connect(btnSave, &QPushButton::clicked, this, &TFrmMain::SaveOptions);
  connect(btnCancel, &QPushButton::clicked, this, [this] { ShowOptions(false); });
  // setText moves the cursor to the end, so the position is saved and restored around the
  // upper-casing.
  connect(edEdition, &QLineEdit::textEdited, this, [this](const QString &AText) {
    const int Pos = edEdition->cursorPosition();
    edEdition->setText(AText.toUpper());
    edEdition->setCursorPosition(Pos);
  });
  connect(tvUpdates, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
    // Reinstall is enabled anew for the current row each time the menu opens.
    acReinstall->setEnabled(FController->CanReinstallCurrent());
    pmTree->popup(tvUpdates->viewport()->mapToGlobal(APos));
  });
  connect(tvUpdates->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMain::CurrentRowChanged);
  // Re-expanding is deferred to the event loop; the persistent index skips the call if the row has
  // been removed in between.
  connect(tvUpdates, &QTreeView::collapsed, this, [this](const QModelIndex &AIndex) {
    // Categories stay open.
    if (FModel->Value(AIndex, "FkTyp") == 1)
      QTimer::singleShot(0, tvUpdates, [this, I = QPersistentModelIndex(AIndex)] {
        if (I.isValid())
          tvUpdates->expand(I);
      });
  });

  // Status and buttons are read after Start, and the start timer is armed last, when the form has
  // been set up.
  C->Start();
  UpdateStatus();
  UpdateButtons();
  Loaded();
  tmStart->start();
}

TFrmMain::~TFrmMain()
{
  // Skipped if closeEvent has already called FormDestroy.
  if (!FDestroyed) {
    FDestroyed = true;
    FController->FormDestroy();
  }
}

void TFrmMain::tmStartTimer()
{
  // Stopping matters when mousePressEvent calls this directly while the timer is still pending;
  // otherwise StartTimer would run a second time.
  tmStart->stop();
  FController->StartTimer();
}

void TFrmMain::mousePressEvent(QMouseEvent *AEvent)
{
  QMainWindow::mousePressEvent(AEvent);
  // A click anywhere on the window while idle and not installing runs StartTimer again.
  if (FController->ButtonsEnabled() && !FController->Installing())
    tmStartTimer();
}

void TFrmMain::UpdateStatus()
{
  laStatus->setText(FController->StatusCaption());
  imgOK->setVisible(FController->OkIconVisible());
  // Exactly one of the two icons is visible at any time.
  imgWarning->setVisible(!FController->OkIconVisible());
}

void TFrmMain::UpdateButtons()
{
  const bool Enabled = FController->ButtonsEnabled();
  btnCheck->setEnabled(Enabled);
  btnOptions->setEnabled(Enabled);
  btnClose->setEnabled(Enabled);
  acQuit->setEnabled(Enabled);
  acRefresh->setEnabled(Enabled);
  acOptions->setEnabled(Enabled);
  btnInstall->setEnabled(FController->InstallEnabled());
  // The wait cursor is shown exactly while the buttons are disabled.
  if (Enabled)
    unsetCursor();
  else
    setCursor(Qt::WaitCursor);
}

void TFrmMain::ListFilled()
{
  // Only top-level rows are visited; of those, type 1 rows are expanded and all others are left
  // collapsed.
  tvUpdates->collapseAll();
  for (int Row = 0; Row < FModel->rowCount(); ++Row) {
    const QModelIndex I = FModel->index(Row, 0);
    if (FModel->Value(I, "FkTyp") == 1)
      tvUpdates->expand(I);
  }
  // With an empty list there is no current index, and CurrentRowChanged clears panel 0.
  if (FModel->rowCount() > 0)
    tvUpdates->setCurrentIndex(FModel->index(0, 0));
  CurrentRowChanged();
}

void TFrmMain::CurrentRowChanged()
{
  const QModelIndex I = tvUpdates->currentIndex();
  // Moves the dataset's cursor to the selected row, so the controller's current-row methods act on
  // the row the user sees.
  if (I.isValid())
    FController->qUpdates().GotoBookmark(FModel->BookmarkOf(I));
  StatusPanel[0]->setText(I.isValid() ? FController->CurrentRowStatusText() : QString());
}

void TFrmMain::ShowOptions(bool AVisible)
{
  // The field is refilled from the controller on each showing, so Cancel discards any typed code.
  if (AVisible)
    edEdition->setText(FController->Edition());
  FPages->setCurrentIndex(AVisible ? 1 : 0);
  if (AVisible)
    edEdition->setFocus();
}

bool TFrmMain::OptionsVisible() const { return FPages->currentIndex() == 1; }

void TFrmMain::SaveOptions()
{
  // After saving, the list page returns and the check runs again with the new code.
  FController->SaveEdition(edEdition->text());
  ShowOptions(false);
  FController->CheckForUpdates();
}

void TFrmMain::closeEvent(QCloseEvent *AEvent)
{
  // The controller can veto the close, and ignoring the event keeps the window open.
  if (!FController->CanClose()) {
    AEvent->ignore();
    return;
  }
  QMainWindow::closeEvent(AEvent);
  // FormDestroy runs only once the close has been accepted, and at most once.
  if (AEvent->isAccepted() && !FDestroyed) {
    FDestroyed = true;
    FController->FormDestroy();
  }
}
