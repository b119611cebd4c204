/*
 * Builds and runs the dialog in which the user picks one report from the report store's folder
 * tree. Fill copies the store's rows into the in-memory table qReports: it translates the names,
 * drops hidden reports and those above FMax_State, prunes folders left empty and sorts folders
 * before reports by name. Execute wraps that table in a tree model and restores the tree layout
 * kept for the program run. After the modal dialog it reads the chosen row's itemGID into
 * FReportGID. The OK button follows IsReport of the current node, and eventFilter adds keyboard
 * navigation and an incremental name search kept in FSearch.
 */
#include "ubfwPrintSystemBrowser.h"

#include "documents/ubfwReportDatabase.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwOptions.h"
#include "framework/ubfwlocApp.h"
#include "framework/ui/ubfwGridStyle.h"
#include "platform/data/dataItemModel.h"
#include "platform/sql/sqlQuery.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

// The itemType values that tell folders from reports in the store.
const int kFolder = ritFolder, kReport = ritReport;
// Values written into the extra imageindex column for folder and report rows.
const int kFolderImage = 1, kReportImage = 149;

// The tree layout of this program run.
QString &SavedState()
{
  // A function-local static, so the layout lives for the whole program run and is shared by every
  // instance of the dialog.
  static QString state;
  return state;
}

// The per-user option behind the check box; Execute reads it before showing the dialog and writes
// it back afterwards, whether OK or Cancel was chosen.
TbfwOptionValue *ShowOptionsOption()
{
  return bfwApplication().Options().RegistryCurrent()->GetOption(8, 1);
}

} // namespace

TbfwPrintSystemBrowserDialog::TbfwPrintSystemBrowserDialog(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setWindowTitle(tr("Auswertungen"));
  SetHelpContext(hcAuswertungen);
  auto *lay = new QVBoxLayout(Client());
  lay->setContentsMargins(0, 0, 0, 0);
  tlReports = new QTreeView(Client());
  tlReports->setObjectName(QStringLiteral("tlReports"));
  tlReports->setHeaderHidden(true);
  tlReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tlReports->setSelectionMode(QAbstractItemView::SingleSelection);
  tlReports->installEventFilter(this);
  chkOptions = new QCheckBox(tr("Optionen anzeigen"), Client());
  chkOptions->setObjectName(QStringLiteral("chkOptions"));
  lay->addWidget(tlReports, 1);
  lay->addWidget(chkOptions);
  // OK stays disabled until CurrentChanged finds a report as the current node, so a folder can
  // never be accepted.
  btnOK->setEnabled(false);
  bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack, tlReports);
  // A double click accepts only through the OK button, so it is ignored on folders just as OK is.
  connect(tlReports, &QTreeView::doubleClicked, this, [this] {
    if (btnOK->isEnabled())
      btnOK->click();
  });
  resize(420, 480);
}

TbfwPrintSystemBrowserDialog::~TbfwPrintSystemBrowserDialog()
{
  // The view is detached before the model is deleted, so it never refers to a freed model.
  tlReports->setModel(nullptr);
  delete FModel;
}

void TbfwPrintSystemBrowserDialog::ResetSavedState()
{
  SavedState().clear();
}

bool TbfwPrintSystemBrowserDialog::IsReport(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid() || !FModel)
    return false;
  // Type is read from the row behind the node, not from the tree, because qReports keeps every
  // column while the tree shows only the name.
  const TBookmark b = FModel->BookmarkOf(AIndex);
  const TDataSet &ds = qReports;
  return ds.RecordValue(b, ds.FieldByName(QStringLiteral("itemType")).Index()).toInt() == kReport;
}

void TbfwPrintSystemBrowserDialog::Fill(TbfwReportDatabase &AReportDatabase)
{
  // Rebuilds qReports from scratch on each call. When the store has no active item set, the table
  // gets a fixed set of columns and no rows.
  AReportDatabase.Open();
  TDataSet *src = AReportDatabase.Items();
  qReports.Close();
  qReports.ClearFields();
  struct TRow
  {
    QVariantList Values;
    int ID = 0, Parent = -1, Type = 0;
    QString Name;
    bool Keep = true;
  };
  std::vector<TRow> rows;
  if (src && src->Active()) {
    for (int i = 0; i < src->FieldCount(); ++i)
      qReports.AddField(src->Fields(i).FieldName(), src->Fields(i).DataType(), src->Fields(i).Size());
    TlocApplication &loc = bfwApplication().Localization();
    loc.TranslationBegin();
    for (src->First(); !src->Eof(); src->Next()) {
      TRow r;
      for (int i = 0; i < src->FieldCount(); ++i)
        r.Values << src->Fields(i).AsVariant();
      r.ID = src->FieldByName(QStringLiteral("itemID")).AsInteger();
      r.Parent = src->FieldByName(QStringLiteral("itemFkParent")).IsNull()
                     ? -1
                     : src->FieldByName(QStringLiteral("itemFkParent")).AsInteger();
      r.Type = src->FieldByName(QStringLiteral("itemType")).AsInteger();
      r.Name = src->FieldByName(QStringLiteral("itemName")).AsString();
      loc.TranslateString(r.Name);
      // The translated name replaces the stored one in the row, so the tree shows it and the sort
      // below compares it.
      r.Values[src->FieldByName(QStringLiteral("itemName")).Index()] = r.Name;
      // Only reports can be left out here: one is kept when itemVisible is 0 and its itemTag1 is
      // at most FMax_State. For example, with FMax_State 1 a report tagged 2 goes. Folders start
      // as kept and are decided by the pruning below.
      if (r.Type != kFolder)
        r.Keep = src->FieldByName(QStringLiteral("itemVisible")).AsInteger() == 0 &&
                 src->FieldByName(QStringLiteral("itemTag1")).AsInteger() <= FMax_State;
      // Appended last, matching the imageindex field that is added after all the source fields.
      r.Values << (r.Type == kFolder ? kFolderImage : kReportImage);
      rows.push_back(std::move(r));
    }
    loc.TranslationEnd();
  } else {
    qReports.AddField(QStringLiteral("itemID"), ftInteger);
    qReports.AddField(QStringLiteral("itemFkParent"), ftInteger);
    qReports.AddField(QStringLiteral("itemGID"), ftString, 40);
    qReports.AddField(QStringLiteral("itemName"), ftString, 100);
    qReports.AddField(QStringLiteral("itemType"), ftInteger);
  }
  qReports.AddField(QStringLiteral("imageindex"), ftInteger);
  for (int i = 0; i < qReports.FieldCount(); ++i)
    qReports.Fields(i).Visible = qReports.Fields(i).FieldName() == QLatin1String("itemName");
  qReports.Open();

  // Folders whose children were all removed go too, depth first.
  std::multimap<int, size_t> children;
  for (size_t i = 0; i < rows.size(); ++i)
    children.emplace(rows[i].Parent, i);
  // A folder survives only if some child, searched recursively, survives. Every folder's Keep is
  // overwritten with that result.
  std::function<bool(size_t, int)> keep = [&](size_t AIndex, int ADepth) -> bool {
    TRow &r = rows[AIndex];
    if (r.Type != kFolder || !r.Keep)
      return r.Keep;
    bool any = false;
    if (ADepth < 64) { // a cycle in the store ends here
      auto range = children.equal_range(r.ID);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second != AIndex)
          any = keep(it->second, ADepth + 1) || any;
    }
    r.Keep = any;
    return any;
  };
  // The walk starts at top-level rows and at rows whose parent is not in the table. Rows reached
  // from no such start keep their initial Keep.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Parent == -1 || !std::any_of(rows.begin(), rows.end(), [&](const TRow &P) { return P.ID == rows[i].Parent; }))
      keep(i, 0);
  // Folders before reports, then by name: the tree shows the table's order.
  std::vector<size_t> order;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Keep)
      order.push_back(i);
  // The stable sort keeps the store's order among rows with equal names.
  std::stable_sort(order.begin(), order.end(), [&](size_t A, size_t B) {
    const bool fa = rows[A].Type == kFolder, fb = rows[B].Type == kFolder;
    if (fa != fb)
      return fa;
    return QString::localeAwareCompare(rows[A].Name, rows[B].Name) < 0;
  });
  for (size_t i : order)
    qReports.AppendRecord(rows[i].Values);
}

bool TbfwPrintSystemBrowserDialog::Execute(TbfwReportDatabase &AReportDatabase)
{
  chkOptions->setChecked(ShowOptionsOption()->AsBoolean());
  Fill(AReportDatabase);
  delete FModel;
  FModel = new TDataSetItemModel(&qReports, this);
  // The model builds the tree from itemID and itemFkParent; siblings appear in the table's row
  // order.
  FModel->SetTreeFields(QStringLiteral("itemID"), QStringLiteral("itemFkParent"));
  tlReports->setModel(FModel);
  for (int c = 1; c < FModel->columnCount(); ++c)
    tlReports->setColumnHidden(c, true);
  // Connected on every call because setModel gives the view a new selection model.
  connect(tlReports->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TbfwPrintSystemBrowserDialog::CurrentChanged);
  tlReports->collapseAll();
  // Without a saved layout, only the top-level nodes are expanded.
  for (int r = 0; r < FModel->rowCount(); ++r)
    tlReports->expand(FModel->index(r, 0));
  if (FModel->rowCount() > 0)
    tlReports->setCurrentIndex(FModel->index(0, 0));
  tlReports->setEnabled(FModel->rowCount() > 0);
  if (!SavedState().isEmpty()) {
    // The saved layout names every expanded node.
    tlReports->collapseAll();
    TbfwGridStyleManager::TreeListRestoreState(tlReports, SavedState());
  }
  // Sets the OK button for the node that is now current.
  CurrentChanged();

  const bool ok = ShowModal() == mrOk;
  if (ok) {
    const QModelIndex cur = tlReports->currentIndex();
    const TBookmark b = FModel->BookmarkOf(cur);
    // Read only on OK, and OK is enabled only on a report, so the row carries a report's itemGID.
    FReportGID = QUuid(qReports.RecordValue(b, qReports.FieldByName(QStringLiteral("itemGID")).Index()).toString());
  }
  // Saved on Cancel too, so the next dialog in this run opens as this one was left.
  SavedState() = TbfwGridStyleManager::TreeListSaveState(tlReports);
  ShowOptionsOption()->SetAsBoolean(chkOptions->isChecked());
  return ok;
}

void TbfwPrintSystemBrowserDialog::CurrentChanged()
{
  btnOK->setEnabled(IsReport(tlReports->currentIndex()));
}

QModelIndex TbfwPrintSystemBrowserDialog::FindByName(const QString &APrefix, const QModelIndex &AParent) const
{
  // A depth-first walk: a node is tested before its children, so the first match in display order
  // wins.
  for (int r = 0; r < FModel->rowCount(AParent); ++r) {
    const QModelIndex i = FModel->index(r, 0, AParent);
    if (i.data().toString().startsWith(APrefix, Qt::CaseInsensitive))
      return i;
    const QModelIndex inner = FindByName(APrefix, i);
    if (inner.isValid())
      return inner;
  }
  return {};
}

bool TbfwPrintSystemBrowserDialog::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched != tlReports || AEvent->type() != QEvent::KeyPress || !FModel)
    return TbfwDialogOKCancel::eventFilter(AWatched, AEvent);
  auto *k = static_cast<QKeyEvent *>(AEvent);
  const QModelIndex cur = tlReports->currentIndex();
  // Enter on a folder expands it and steps into its first child instead of reaching the dialog's
  // default button.
  if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && cur.isValid() && !IsReport(cur)) {
    FSearch.clear();
    tlReports->expand(cur);
    if (FModel->rowCount(cur) > 0)
      tlReports->setCurrentIndex(FModel->index(0, 0, cur));
    return true;
  }
  // Backspace with no search pending moves up: the parent is collapsed and becomes current.
  if (k->key() == Qt::Key_Backspace && FSearch.isEmpty()) {
    const QModelIndex parent = cur.parent();
    if (parent.isValid()) {
      tlReports->collapse(parent);
      tlReports->setCurrentIndex(parent);
    }
    return true;
  }
  // Incremental search by name over the whole tree, expanding to the match.
  const QString text = k->text();
  if (k->key() == Qt::Key_Backspace) {
    FSearch.chop(1);
  } else if (!text.isEmpty() && text.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    FSearch += text;
  } else {
    FSearch.clear();
    return false;
  }
  if (FSearch.isEmpty())
    return true;
  const QModelIndex found = FindByName(FSearch, QModelIndex());
  if (found.isValid()) {
    for (QModelIndex p = found.parent(); p.isValid(); p = p.parent())
      tlReports->expand(p);
    tlReports->setCurrentIndex(found);
  } else {
    // A character that finds nothing is taken back. With "Ab" pending, typing "x" tries "Abx" and,
    // when that fails, keeps "Ab".
    FSearch.chop(text.size());
  }
  return true;
}
