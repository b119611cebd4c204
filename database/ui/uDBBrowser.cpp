/*
 * Offers a pick dialog for records, made through a replaceable factory. TDBBrowser::Execute gets
 * the registered class, builds the dialog, and hands it either an SQL statement or an open
 * dataset, plus columns and captions. It runs the dialog and copies the chosen ID and record back,
 * then returns the dataset to the row it was on. TBrowse is the concrete dialog and has two modes,
 * FMode 1 and FMode 0. In FMode 1 a search text re-runs the statement 300 ms after the last
 * keystroke. In FMode 0 the given dataset is shown as it is. In both modes the grid's current row
 * drives the dataset's current record, which Confirm reads.
 */
#include "database/ui/uDBBrowser.h"

#include "database/uSIQuery.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubfwForms.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgIcons.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the registry exists at first use whatever the order of static
// initialisation. It stays empty until RegisterBrowserDialog assigns it.
TBrowserDialogClass &DialogClass()
{
  static TBrowserDialogClass cls;
  return cls;
}

// The dataset model's index behind a view index, through the grid's proxies.
QModelIndex SourceIndex(QModelIndex AIndex)
{
  // Unwraps one proxy per pass until the model is no longer a proxy. A sort proxy over a filter
  // proxy over the dataset model takes two mapToSource calls.
  while (AIndex.isValid()) {
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(AIndex.model());
    if (!proxy)
      break;
    AIndex = proxy->mapToSource(AIndex);
  }
  return AIndex;
}

} // namespace

// ---------------------------------------------------------------- registry

void RegisterBrowserDialog(TBrowserDialogClass AClass)
{
  // Replaces any earlier registration. A class that tests false makes TDBBrowser::Execute return
  // false.
  DialogClass() = std::move(AClass);
}

TBrowserDialogClass GetBrowserDialogClass()
{
  return DialogClass();
}

// ----------------------------------------------------------- TBrowserDialog

TBrowserDialog::TBrowserDialog(QWidget *AOwner, TSIQueries *ADatasets) : QDialog(AOwner), FDatasets(ADatasets)
{
  // A null ADatasets leaves FDatabase unset.
  if (ADatasets)
    FDatabase = ADatasets->Connection();
}

// The base class ignores its settings, and its Execute and ExecuteParam return false, so only a
// derived dialog can yield a result.
void TBrowserDialog::SetSQL(const QString &) {}

void TBrowserDialog::SetDataset(TDataSet *) {}

bool TBrowserDialog::Execute(const QString &)
{
  return false;
}

bool TBrowserDialog::ExecuteParam(const QString &, QString &, const QString &)
{
  return false;
}

void TBrowserDialog::AddColumn(const QString &, int) {}

void TBrowserDialog::ClearColumns() {}

// --------------------------------------------------------------- TDBBrowser

TDBBrowser::TDBBrowser() = default;

TDBBrowser::~TDBBrowser() = default;

bool TDBBrowser::Execute(bool, const QString &)
{
  // Read on each call, so a registration made later takes effect at the next Execute.
  const TBrowserDialogClass cls = GetBrowserDialogClass();
  if (!cls)
    return false;
  std::unique_ptr<TBrowserDialog> dlg(cls(QApplication::activeWindow(), TSIQueries::Current()));
  if (!dlg)
    return false;
  if (Connection)
    dlg->SetConnection(Connection);
  dlg->SetDatamodule(Datamodule);

  TDataSet *dataset = nullptr;
  // -1 means there is no position to restore, because no dataset was given or it was closed.
  TBookmark position = -1;
  // A non-empty SQL wins, and Datasource is then not passed at all.
  if (!SQL.isEmpty())
    dlg->SetSQL(SQL);
  else {
    dataset = Datasource;
    if (dataset && dataset->Active())
      position = dataset->GetBookmark();
    dlg->SetDataset(dataset);
  }
  dlg->SetColumnsAutoWidth(ColumnsAutoWidth);
  dlg->SetTableName(Caption);
  dlg->ClearColumns();
  QStringList names;
  // Any semicolon makes Columns a semicolon list; otherwise it is read as comma text. Names are
  // trimmed, blank ones are dropped, and each column is added 100 wide.
  if (Columns.contains(QLatin1Char(';')))
    names = Columns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  else {
    TStringList l;
    l.SetCommaText(Columns);
    names = l.Items();
  }
  for (const QString &n : names)
    if (!n.trimmed().isEmpty())
      dlg->AddColumn(n.trimmed(), 100);
  for (const QString &c : Captions) {
    // eq > 0 skips items with no '=' or with nothing before it, such as "=Name".
    const qsizetype eq = c.indexOf(QLatin1Char('='));
    if (eq > 0)
      dlg->SetColumnCaption(c.left(eq).trimmed(), c.mid(eq + 1));
  }
  // The handler sees the dialog with its columns and captions set, before it runs.
  if (OnDialogCreated)
    OnDialogCreated(*dlg);

  bool ok = false;
  // A caption selects ExecuteParam. Param is written back only when the dialog was confirmed.
  if (!ParamCaption.isEmpty()) {
    QString param = Param;
    ok = dlg->ExecuteParam(ParamCaption, param, RegName);
    if (ok)
      Param = param;
  } else
    ok = dlg->Execute(RegName);
  // A cancel clears both results, so nothing from an earlier run remains.
  if (ok) {
    ResultID = dlg->ResultID();
    ResultRecord.Assign(dlg->ResultRecord());
  } else {
    ResultID.clear();
    ResultRecord.Clear();
  }
  // The dialog goes first, because while it was open it moved the dataset's record to follow its
  // grid.
  dlg.reset();
  if (dataset && dataset->Active() && position >= 0)
    dataset->GotoBookmark(position);
  return ok;
}

// ------------------------------------------------------------------ TBrowse

TBrowse::TBrowse(QWidget *AOwner, TSIQueries *ADatasets) : TBrowserDialog(AOwner, ADatasets)
{
  setObjectName(QStringLiteral("Browse"));
  setWindowTitle(tr("Auswählen"));
  bfwAddHelpKey(this, hcAuswahl);
  setWindowIcon(QApplication::windowIcon());
  resize(520, 420);

  auto *label = new QLabel(tr("Suchen:"), this);
  label->setObjectName(QStringLiteral("lblSuchen"));
  eAuswahl = new QLineEdit(this);
  eAuswahl->setObjectName(QStringLiteral("eAuswahl"));
  label->setBuddy(eAuswahl);
  auto *btnShow = new QToolButton(this);
  btnShow->setObjectName(QStringLiteral("BtnShow"));
  btnShow->setIcon(wdgIcon(wiSpinnerSearch));
  btnShow->setAutoRaise(true);

  gridData = new QTableView(this);
  gridData->setObjectName(QStringLiteral("gridData"));
  gridData->setShowGrid(false);
  gridData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridData->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridData->setSelectionMode(QAbstractItemView::SingleSelection);
  gridData->verticalHeader()->hide();
  gridData->setAlternatingRowColors(false);

  // A child of the grid, floating over it to echo what is typed in the grid; tmKey hides it.
  panKey = new QLabel(gridData);
  panKey->setObjectName(QStringLiteral("panKey"));
  panKey->setFrameShape(QFrame::Panel);
  panKey->setFrameShadow(QFrame::Raised);
  panKey->setAutoFillBackground(true);
  panKey->setTextFormat(Qt::PlainText);
  panKey->hide();

  btnOK = new QPushButton(tr("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnAbbrechen = new QPushButton(tr("Abbrechen"), this);
  btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));

  auto *top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(eAuswahl, 1);
  top->addWidget(btnShow);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnAbbrechen);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(gridData, 1);
  layout->addLayout(buttons);

  // Single shot and restarted by each edit, so Refresh runs once, 300 ms after the last keystroke.
  timerActualize = new QTimer(this);
  timerActualize->setObjectName(QStringLiteral("timerActualize"));
  timerActualize->setInterval(300);
  timerActualize->setSingleShot(true);
  tmKey = new QTimer(this);
  tmKey->setObjectName(QStringLiteral("tmKey"));
  tmKey->setInterval(300);
  tmKey->setSingleShot(true);

  connect(btnShow, &QToolButton::clicked, this, &TBrowse::Refresh);
  connect(timerActualize, &QTimer::timeout, this, &TBrowse::Refresh);
  connect(tmKey, &QTimer::timeout, panKey, &QLabel::hide);
  connect(eAuswahl, &QLineEdit::textEdited, this, &TBrowse::SearchEdited);
  connect(btnOK, &QPushButton::clicked, this, &TBrowse::Confirm);
  connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
  // A double click outside any row does nothing.
  connect(gridData, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (AIndex.isValid())
      Confirm();
  });
  // The dialog itself handles keys in both widgets, see eventFilter.
  eAuswahl->installEventFilter(this);
  gridData->installEventFilter(this);
}

TBrowse::~TBrowse()
{
  // The model goes before the result it shows.
  QAbstractItemModel *old = gridData->model();
  gridData->setModel(nullptr);
  delete old;
  delete FModel;
}

// FMode 1: the statement is queried, with the search text applied.
void TBrowse::SetSQL(const QString &AValue)
{
  FSQL = AValue;
  FDS = nullptr;
  FMode = 1;
}

// FMode 0: the given dataset is shown as it is, with no search.
void TBrowse::SetDataset(TDataSet *AValue)
{
  FDS = AValue;
  FSQL.clear();
  FMode = 0;
}

// Records the index of the first column whose field in FDS is a string or memo field. This works
// only when SetDataset came before, as in TDBBrowser::Execute. For ID (integer), Name (string) it
// becomes 1.
void TBrowse::AddColumn(const QString &AName, int AWidth)
{
  FColumns.append({AName, AWidth});
  if (FFirstStringColumn < 0 && FDS) {
    const TField *f = FDS->FindField(AName);
    if (f && (IsStringType(f->DataType()) || f->DataType() == ftMemo || f->DataType() == ftWideMemo))
      FFirstStringColumn = int(FColumns.size()) - 1;
  }
}

void TBrowse::ClearColumns()
{
  FColumns.clear();
  FFirstStringColumn = -1;
}

// The search controls appear only in FMode 1. A data module takes precedence over the connection.
// Refresh fills the grid before the dialog is shown.
bool TBrowse::Execute(const QString &)
{
  FResult.clear();
  FResultRecord.Clear();
  eAuswahl->setVisible(FMode == 1);
  if (QWidget *l = findChild<QWidget *>(QStringLiteral("lblSuchen")))
    l->setVisible(FMode == 1);
  if (QWidget *b = findChild<QWidget *>(QStringLiteral("BtnShow")))
    b->setVisible(FMode == 1);
  FCaption = FTable;
  setWindowTitle(FCaption);
  FQuery.SetDatamodule(FDataModule);
  FQuery.SetConnection(FDataModule ? nullptr : FDatabase);
  Refresh();
  if (FMode == 0) {
    // The flag makes SearchEdited ignore this change.
    FSettingSearch = true;
    eAuswahl->clear();
    FSettingSearch = false;
  }
  return RunDialog();
}

bool TBrowse::ExecuteParam(const QString &, QString &, const QString &ARegName)
{
  // The parameter comes back as it was given.
  return Execute(ARegName);
}

bool TBrowse::RunDialog()
{
  // Centres the dialog on the owner window's frame.
  if (QWidget *owner = parentWidget()) {
    const QRect o = owner->window()->frameGeometry();
    move(o.center() - QPoint(width() / 2, height() / 2));
  }
  if (FMode == 1)
    eAuswahl->setFocus();
  else
    gridData->setFocus();
  return exec() == QDialog::Accepted;
}

void TBrowse::Refresh()
{
  // Stopped so a pending debounce does not run the query a second time.
  timerActualize->stop();
  // The types of the shown result decide how a column is searched.
  if (FDataset && FDataset->Active()) {
    // These are the types of the previous result. On the first run none is known, so every column
    // stays ftUnknown.
    FFieldTypes.clear();
    for (int i = 0; i < FDataset->FieldCount(); ++i)
      FFieldTypes.append({FDataset->Fields(i).FieldName(), FDataset->Fields(i).DataType()});
  }
  // Dataset mode shows FDS and runs no statement.
  if (FMode == 0) {
    ShowRows(FDS);
    return;
  }
  // The old rows go from the grid before their result is freed.
  ShowRows(nullptr);
  QList<TBrowseColumn> columns;
  QStringList names;
  for (const TColumn &c : FColumns)
    names << c.Name;
  // Without given columns, the fields of the previous result are used.
  if (names.isEmpty())
    for (const TBrowseColumn &c : FFieldTypes)
      names << c.Name;
  for (const QString &n : names) {
    TBrowseColumn c{n, ftUnknown};
    // The name match ignores case, and the last match wins.
    for (const TBrowseColumn &known : FFieldTypes)
      if (SameText(known.Name, n))
        c.DataType = known.DataType;
    columns << c;
  }
  QVariantHash params;
  // The statement is built from FSQL, the typed types and the search text, and params is filled
  // for it.
  const QString sql = BrowseSearchSQL(FSQL, columns, eAuswahl->text(), params);
  FLastSQL = FQuery.EngineSQL(sql);
  // On failure the engine's message is shown and FDataset stays null, so the grid is left empty by
  // the ShowRows(nullptr) above.
  try {
    FDataset = FQuery.Run(sql, params);
  } catch (const std::exception &E) {
    FDataset = nullptr;
    ShowMessageDialog(LookupErrorText(E), mtError, mbOK);
    return;
  }
  ShowRows(FDataset);
}

void TBrowse::ShowRows(TDataSet *ADataset)
{
  // The model is rebuilt when the dataset changes or is null. Every model in the proxy chain is
  // collected from the view down to the source so that all of them are deleted.
  if (!ADataset || !FModel || FModel->DataSet() != ADataset) {
    // A new result gets a new model; the old one and its proxies go.
    QList<QObject *> old;
    for (QAbstractItemModel *m = gridData->model(); m;) {
      old << m;
      auto *p = qobject_cast<QAbstractProxyModel *>(m);
      m = p ? p->sourceModel() : nullptr;
    }
    // setModel does not delete the old selection model, so it is deleted here.
    QItemSelectionModel *oldSelection = gridData->selectionModel();
    gridData->setModel(ADataset ? new TDataSetItemModel(ADataset, gridData) : nullptr);
    FModel = ADataset ? qobject_cast<TDataSetItemModel *>(gridData->model()) : nullptr;
    delete oldSelection;
    qDeleteAll(old);
  }

  FDataset = ADataset;
  if (!ADataset)
    return;
  QStringList names;
  for (const TColumn &c : FColumns)
    names << c.Name;
  if (names.isEmpty() && ADataset->Active())
    names = ADataset->FieldNames();
  // Columns read as their captions, not as the statement's names.
  for (int i = 0; i < ADataset->FieldCount(); ++i) {
    TField &f = ADataset->Fields(i);
    // FCaptions is looked up by lower-case field name.
    if (const auto it = FCaptions.constFind(f.FieldName().toLower()); it != FCaptions.constEnd())
      f.SetDisplayLabel(*it);
  }
  TStringList list(names);
  TCXGridFunctions grid(gridData);
  grid.CreateColumns(ADataset, QString(), QString(), list.CommaText());
  grid.FormatGrid(gdsBrowse);
  gridData->setShowGrid(false);
  QHeaderView *h = gridData->horizontalHeader();
  h->setSectionResizeMode(QHeaderView::Interactive);
  // No column narrower than its caption or a text of the rows shown, so
  // nothing is cut (a grid too narrow scrolls). Auto width: the last column
  // fills what the others leave; else each is the given width at least.
  auto *view = static_cast<QAbstractItemView *>(gridData);
  h->setStretchLastSection(FColumnsAutoWidth);
  for (int i = 0; i < h->count(); ++i) {
    // With width 100 and a need of 140, a column gets 140 when auto width is off.
    const int need = qMax(h->sectionSizeHint(i), view->sizeHintForColumn(i));
    if (FColumnsAutoWidth)
      h->resizeSection(i, need);
    else if (i < FColumns.size())
      h->resizeSection(i, qMax(FColumns.at(i).Width, need));
  }
  // Each new model brings a new selection model, so the connection is made once per selection
  // model.
  if (gridData->selectionModel() != FFollowed) {
    // The current row is the current record, so OK reads it there.
    FFollowed = gridData->selectionModel();
    connect(FFollowed, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &ACurrent) {
      if (!FDataset || !FModel)
        return;
      // Moves the dataset only when the grid row maps to a different record.
      const TBookmark b = FModel->BookmarkOf(SourceIndex(ACurrent));
      if (b >= 0 && FDataset->GetBookmark() != b)
        FDataset->GotoBookmark(b);
    });
  }
  // RecNo counts from 1, so RecNo 5 selects grid row 4, and 0 or less selects row 0. With no
  // search text, dataset mode starts at the first record.
  if (ADataset->Active() && !ADataset->IsEmpty()) {
    if (FMode == 0 && eAuswahl->text().isEmpty())
      ADataset->First();
    const int row = qMax(0, ADataset->RecNo() - 1);
    gridData->setCurrentIndex(gridData->model()->index(row, 0));
  }
}

void TBrowse::SearchEdited()
{
  if (FSettingSearch)
    return;
  // Restarts the debounce; the title shows the search text.
  timerActualize->start();
  setWindowTitle(BrowseTitle(eAuswahl->text(), FCaption));
}

void TBrowse::MoveRow(int ADelta)
{
  QAbstractItemModel *m = gridData->model();
  if (!m || m->rowCount() == 0)
    return;
  // Clamped to the rows that exist. At the last row Down stays put; with no current row (-1) Down
  // goes to row 0.
  const int row = qBound(0, gridData->currentIndex().row() + ADelta, m->rowCount() - 1);
  gridData->setCurrentIndex(m->index(row, qMax(0, gridData->currentIndex().column())));
}

// Accepts even with an empty or closed result, and then both results are empty.
void TBrowse::Confirm()
{
  FResult.clear();
  FResultRecord.Clear();
  if (FDataset && FDataset->Active() && !FDataset->IsEmpty()) {
    const QModelIndex current = gridData->currentIndex();
    if (FModel && current.isValid()) {
      // The dataset is moved to the grid's row first, so the values read are that row's.
      const TBookmark b = FModel->BookmarkOf(SourceIndex(current));
      if (b >= 0)
        FDataset->GotoBookmark(b);
    }
    if (FDataset->FieldCount() > 0)
      FResult = FDataset->Fields(0).AsString();
    // Every field, empty values included.
    for (int i = 0; i < FDataset->FieldCount(); ++i)
      FResultRecord.Add(FDataset->Fields(i).FieldName() + QLatin1Char('=') + FDataset->Fields(i).AsString());
  }
  accept();
}

bool TBrowse::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AEvent->type() != QEvent::KeyPress)
    return TBrowserDialog::eventFilter(AWatched, AEvent);
  auto *key = static_cast<QKeyEvent *>(AEvent);
  // Up and Down in the search edit move the grid's row and are consumed.
  if (AWatched == eAuswahl && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
    MoveRow(key->key() == Qt::Key_Up ? -1 : 1);
    return true;
  }
  if (AWatched == gridData) {
    // Shift is allowed, so capitals still count as typing.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = key->text();
    const bool printable = plain && !text.isEmpty() && text.at(0).isPrint();
    if (printable || key->key() == Qt::Key_Backspace) {
      // Typing in the grid goes on in the search edit, at its end.
      eAuswahl->deselect();
      eAuswahl->end(false);
      // The copy changes the search edit as typing would, which starts the debounced refresh.
      QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), text);
      QCoreApplication::sendEvent(eAuswahl, &copy);
      panKey->setText(QLatin1Char(' ') + eAuswahl->text() + QLatin1Char(' '));
      panKey->adjustSize();
      // Bottom left of the viewport, 4 px in, and hidden 300 ms after the last key.
      panKey->move(4, gridData->viewport()->height() - panKey->height() - 4);
      panKey->show();
      panKey->raise();
      tmKey->start();
      return true;
    }
  }
  return TBrowserDialog::eventFilter(AWatched, AEvent);
}
