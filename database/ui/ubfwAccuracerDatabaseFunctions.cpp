/*
 * Runs one of three functions on a local database file: backup, restore or reorganisation. Execute
 * first opens the file exclusively through Connect, which also proposes the backup file names, and
 * then shows the dialog. Choosing a row in the list switches the stacked page and renames the
 * action button after that page's title. The action button checks the file name, runs the function
 * on a TbfwProgressThread while a local event loop keeps the window responsive, and reports the
 * result. FRunning, set by SetBusy, blocks closing, cancelling and a second start while the worker
 * holds the connection.
 */
#include "database/ui/ubfwAccuracerDatabaseFunctions.h"

#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwProgress.h"
#include "platform/widgets/wdgIcons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SQLiteDatabaseFunctions;

namespace {

// A file box with its "..." button on a page.
QLineEdit *FileBox(QWidget *APage, QLabel *&ALabel, QToolButton *&AButton, const QString &AName)
{
  // The grid is installed on APage itself, so each page has exactly one row of label, edit and
  // button. The stretch on row 1 keeps that row at the top. The label and the button come back
  // through the references so that the caller can name them and give the label an accelerator.
  auto *Grid = new QGridLayout(APage);
  ALabel = new QLabel(QCoreApplication::translate("TbfwSQLiteDatabaseFunctionsDialog", "Datenbank"), APage);
  auto *Edit = new QLineEdit(APage);
  Edit->setObjectName(AName);
  ALabel->setBuddy(Edit);
  AButton = new QToolButton(APage);
  AButton->setObjectName(AName + QStringLiteral("Button"));
  AButton->setIcon(wdgIcon(wiEllipsis));
  Grid->addWidget(ALabel, 0, 0);
  Grid->addWidget(Edit, 0, 1);
  Grid->addWidget(AButton, 0, 2);
  Grid->setRowStretch(1, 1);
  return Edit;
}

} // namespace

TbfwSQLiteDatabaseFunctionsDialog::TbfwSQLiteDatabaseFunctionsDialog(QWidget *AParent)
    : TbfwDialogOK(AParent), FData(std::make_unique<TbfwSQLiteDataModule>())
{
  setObjectName(QStringLiteral("bfwAccuracerDatabaseFunctions"));
  setWindowTitle(tr("Datenbankfunktionen"));
  SetHelpContext(hcDatenbankfunktionen);
  auto *Layout = new QHBoxLayout(Client());
  lvFunctions = new QListWidget(Client());
  lvFunctions->setObjectName(QStringLiteral("lvFunctions"));
  lvFunctions->setIconSize(QSize(32, 32));
  lvFunctions->setMaximumWidth(220);
  Layout->addWidget(lvFunctions);

  auto *Right = new QVBoxLayout;
  pages = new QStackedWidget(Client());
  pages->setObjectName(QStringLiteral("pages"));
  tsBackup = new QWidget(pages);
  tsBackup->setObjectName(QStringLiteral("tsBackup"));
  eFileSave = FileBox(tsBackup, laDBSave, btnFileSave, QStringLiteral("eFileSave"));
  laDBSave->setObjectName(QStringLiteral("laDBSave"));
  tsRestore = new QWidget(pages);
  tsRestore->setObjectName(QStringLiteral("tsRestore"));
  eFileOpen = FileBox(tsRestore, laDBRestore, btnFileOpen, QStringLiteral("eFileOpen"));
  laDBRestore->setObjectName(QStringLiteral("laDBRestore"));
  tsReorg = new QWidget(pages);
  tsReorg->setObjectName(QStringLiteral("tsReorg"));
  const std::pair<QWidget *, std::pair<QString, TWdgIcon>> Pages[] = {
      {tsBackup, {tr("Datenbank sichern"), wiSave}},
      {tsRestore, {tr("Datenbank wiederherstellen"), wiOpen}},
      {tsReorg, {tr("Datenbank reorganisieren"), wiOptions}}};
  for (const auto &[Page, Entry] : Pages) {
    Page->setWindowTitle(Entry.first);
    pages->addWidget(Page);
    auto *Item = new QListWidgetItem(wdgIcon(Entry.second), Entry.first, lvFunctions);
    // The row stores the page's stack index, and ShowPage reads it back, so the list order and the
    // stack order need not match.
    Item->setData(Qt::UserRole, pages->indexOf(Page));
  }
  Right->addWidget(pages, 1);
  eDB = new QLineEdit(Client());
  eDB->setObjectName(QStringLiteral("eDB"));
  eDB->setReadOnly(true);
  Right->addWidget(eDB);
  progress = new QProgressBar(Client());
  progress->setObjectName(QStringLiteral("progress"));
  progress->setVisible(false);
  Right->addWidget(progress);
  Layout->addLayout(Right, 1);

  btnAction = new QPushButton(this);
  btnAction->setObjectName(QStringLiteral("btnAction"));
  // Inserted at position 1 of the button row, next to OK. OK is relabelled as the close button and
  // loses the default, so Enter runs the function instead of closing the dialog.
  ButtonRow()->insertWidget(1, btnAction);
  btnOK->setText(tr("Schliessen"));
  btnOK->setDefault(false);
  btnAction->setDefault(true);

  // Only the two file-box labels get accelerators; the reorganisation page has no label.
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  Group->AddItem(laDBSave);
  Group->AddItem(laDBRestore);
  FAccelerators.ApplyAccelerators();

  connect(lvFunctions, &QListWidget::currentRowChanged, this, &TbfwSQLiteDatabaseFunctionsDialog::ShowPage);
  connect(btnAction, &QPushButton::clicked, this, &TbfwSQLiteDatabaseFunctionsDialog::btnActionClick);
  connect(btnFileSave, &QToolButton::clicked, this, [this] { ChooseFile(true); });
  connect(btnFileOpen, &QToolButton::clicked, this, [this] { ChooseFile(false); });
  lvFunctions->setCurrentRow(0);
  // Calling ShowPage directly sets the page and the button text even if setCurrentRow emitted no
  // currentRowChanged.
  ShowPage(0);
  resize(680, 300);
}

TbfwSQLiteDatabaseFunctionsDialog::~TbfwSQLiteDatabaseFunctionsDialog() = default;

bool TbfwSQLiteDatabaseFunctionsDialog::Connect(QString &AMessage)
{
  // The security callback has to be in place before OpenExclusive, which may need it to open a
  // protected file.
  FData->OnSecurityCheck = OnSecurityCheck;
  if (!OpenExclusive(*FData, FConStr, AMessage))
    return false;
  const QString File = FData->DatabaseFile();
  eDB->setText(File);
  // Both boxes start with the same name, derived from the file that was actually opened.
  eFileSave->setText(ProposedBackupFile(File));
  eFileOpen->setText(ProposedBackupFile(File));
  return true;
}

int TbfwSQLiteDatabaseFunctionsDialog::Execute()
{
  QString Message;
  if (!Connect(Message)) {
    ShowMessageDialog(Message, mtInformation, mbOK);
    // Execute gives 2 after the message. Otherwise it gives 0 only when a successful function set
    // mrOk; any other close gives 1.
    return 2;
  }
  return ShowModal() == mrOk ? 0 : 1;
}

void TbfwSQLiteDatabaseFunctionsDialog::ShowPage(int ARow)
{
  // A row of -1 (no current row) or a row without an item hides both the page and the action
  // button.
  QListWidgetItem *Item = ARow >= 0 ? lvFunctions->item(ARow) : nullptr;
  pages->setVisible(Item != nullptr);
  btnAction->setVisible(Item != nullptr);
  if (!Item)
    return;
  pages->setCurrentIndex(Item->data(Qt::UserRole).toInt());
  btnAction->setText(pages->currentWidget()->windowTitle());
}

void TbfwSQLiteDatabaseFunctionsDialog::SelectFunction(TFunction AFunction)
{
  lvFunctions->setCurrentRow(int(AFunction));
}

void TbfwSQLiteDatabaseFunctionsDialog::ChooseFile(bool ASave)
{
  QLineEdit *Box = ASave ? eFileSave : eFileOpen;
  QString File;
  // A set FileDialog replaces the Qt dialogs. Either way the box's current text is the starting
  // point, and an empty result (cancelled) leaves the box unchanged.
  if (FileDialog)
    File = FileDialog(ASave, Box->text());
  else {
    const QString Filter = tr("Datenbanksicherung (*.qldbx);;Alle Dateien (*)");
    File = ASave ? QFileDialog::getSaveFileName(this, btnAction->text(), Box->text(), Filter)
                 : QFileDialog::getOpenFileName(this, btnAction->text(), Box->text(), Filter);
  }
  if (!File.isEmpty())
    Box->setText(File);
}

void TbfwSQLiteDatabaseFunctionsDialog::btnActionClick()
{
  // Clicks are ignored while a function runs, and also when Connect never succeeded.
  if (FRunning || !FData->Connected())
    return;
  const QWidget *Page = pages->currentWidget();
  // Any page other than backup or restore runs the reorganisation.
  const TFunction Function = Page == tsBackup ? dfBackup : Page == tsRestore ? dfRestore : dfReorganise;
  // Only backup and restore have a file to check; reorganisation works on the file that is already
  // open.
  if ((Function == dfBackup && !CanBackupTo(*FData, eFileSave->text())) ||
      (Function == dfRestore && !CanRestoreFrom(*FData, eFileOpen->text()))) {
    ShowMessageDialog(InvalidFileNameText(), mtInformation, mbOK);
    return;
  }
  QString Error;
  const bool Ok = RunFunction(Function, Error);
  if (!Ok) {
    // The dialog stays, the file is as it was.
    ShowTaskDialog(ResultText(Function, false), Error, mtError, QString(), -1, 0, mbOK);
    return;
  }
  ShowMessageDialog(ResultText(Function, true), mtInformation, mbOK);
  // Success closes the dialog with mrOk, which Execute turns into 0.
  SetModalResult(mrOk);
}

bool TbfwSQLiteDatabaseFunctionsDialog::RunFunction(TFunction AFunction, QString &AError)
{
  SetBusy(true);
  // The names are read here on the UI thread, so the worker never touches the line edits.
  const QString SaveFile = eFileSave->text(), OpenFile = eFileOpen->text();
  // The worker reports through queued calls; the controls are the UI's.
  const TProgress Progress = [this](int APosition, int AMax, const QString &AText) {
    // Each report is posted to the dialog's thread, with the position, maximum and text captured
    // by value.
    QMetaObject::invokeMethod(
        this, [this, APosition, AMax, AText] { ShowProgress(APosition, AMax, AText); }, Qt::QueuedConnection);
  };
  bool Ok = false;
  QString Error;
  TbfwSQLiteDataModule &Data = *FData;
  TbfwProgressThread Worker;
  // The lambda captures Ok, Error, Data, AFunction and the file names by reference. They stay
  // valid because this method waits for the thread below before returning. The lambda returns 0 on
  // success and -1 on failure.
  Worker.SetRunFunction([&] {
    switch (AFunction) {
    case dfBackup: Ok = Backup(Data, SaveFile, Error, Progress); break;
    case dfRestore: Ok = Restore(Data, OpenFile, Error, Progress); break;
    case dfReorganise: Ok = Reorganise(Data, Error, Progress); break;
    }
    return Ok ? 0 : -1;
  });
  // The local loop keeps handling events, including the queued progress calls, until the thread's
  // finished signal quits it.
  QEventLoop Loop;
  connect(&Worker, &QThread::finished, &Loop, &QEventLoop::quit);
  Worker.start();
  // The loop is entered only if the thread has not already ended. wait() then ensures the thread
  // has fully stopped before the captured locals go out of scope.
  if (!Worker.isFinished())
    Loop.exec();
  Worker.wait();
  // Progress still queued belongs to the run that ended.
  QCoreApplication::sendPostedEvents(this);
  // A Failed result from the thread overrides whatever the function reported, and the thread's own
  // message becomes the error.
  if (Worker.Result() == TbfwProgressThread::Failed) {
    Ok = false;
    Error = Worker.ErrorMessage();
  }
  AError = Error;
  // Also restores the cursor and puts the database file name back into eDB, which progress texts
  // may have replaced.
  SetBusy(false);
  return Ok;
}

void TbfwSQLiteDatabaseFunctionsDialog::SetBusy(bool ABusy)
{
  FRunning = ABusy;
  progress->setVisible(ABusy);
  // Every busy change resets the bar to 0 of 100.
  progress->setRange(0, 100);
  progress->setValue(0);
  // Close (btnOK) is disabled as well; reject and closeEvent cover Escape and the title bar.
  for (QWidget *W : {static_cast<QWidget *>(lvFunctions), static_cast<QWidget *>(pages),
                     static_cast<QWidget *>(btnAction), static_cast<QWidget *>(btnOK)})
    W->setEnabled(!ABusy);
  if (ABusy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else {
    QApplication::restoreOverrideCursor();
    eDB->setText(FData->DatabaseFile());
  }
}

void TbfwSQLiteDatabaseFunctionsDialog::ShowProgress(int APosition, int AMax, const QString &AText)
{
  // Progress is shown only while a run is marked busy.
  if (!FRunning)
    return;
  // A maximum of 0 or less becomes 1, so the range is never empty, and the position is clamped
  // into it. For example, 150 of 100 shows 100, and 5 of 0 shows 1.
  progress->setRange(0, qMax(1, AMax));
  progress->setValue(qBound(0, APosition, qMax(1, AMax)));
  // An empty text keeps the line showing its previous text.
  if (!AText.isEmpty())
    eDB->setText(AText);
}

void TbfwSQLiteDatabaseFunctionsDialog::btnOKClick()
{
  // Closing this way always gives mrCancel; only a successful function gives mrOk.
  if (!FRunning)
    done(mrCancel);
}

void TbfwSQLiteDatabaseFunctionsDialog::reject()
{
  // The worker uses the connection until it ends.
  if (!FRunning)
    TbfwDialogOK::reject();
}

void TbfwSQLiteDatabaseFunctionsDialog::closeEvent(QCloseEvent *AEvent)
{
  // Ignoring the close keeps the window, and with it the connection, alive until the worker ends.
  if (FRunning)
    AEvent->ignore();
  else
    TbfwDialogOK::closeEvent(AEvent);
}
