/*
 * A grid page over the session's floor-covering dataset. It remembers the bookmark of the row the
 * model inserted last. When that row's first editor closes with a revert and the name is still
 * blank, the already stored row is deleted again. The type column gets a combo editor from the
 * items set with SetTypeItems, applied again whenever the columns are created.
 */
#include "mainwindow/ui/uOffertePageBodenbelag.h"

#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/widgets/wdgGrid.h"

#include <QHeaderView>
#include <QTableView>

TOffertePageBodenbelag::TOffertePageBodenbelag(TOfferteSession &ASession, QWidget *AParent)
    : TOfferteGridPage(ASession, QStringLiteral("pgBodenbelag"), QStringLiteral("gvBodenbelag"), AParent)
{
  gvBodenbelag = Grid();
  connect(GridDelegate(gvBodenbelag), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget *, QAbstractItemDelegate::EndEditHint AHint) { EditorClosed(AHint); });
}

void TOffertePageBodenbelag::EditorClosed(QAbstractItemDelegate::EndEditHint AHint)
{
  // The bookmark is cleared up front, so only the first editor close after an insert can delete;
  // later closes find -1.
  const TBookmark B = FNewRecord;
  FNewRecord = -1;
  TDataSet *D = DataSet();
  // Only a revert in browse state counts. A commit, or a dataset still editing, keeps the row.
  if (AHint != QAbstractItemDelegate::RevertModelCache || B < 0 || !D || D->State() != dsBrowse)
    return;
  // The row is stored already: an unnamed one is deleted as if never added.
  const TField &Name = D->FieldByName(QStringLiteral("obtBezeichnung"));
  // A name of only whitespace counts as empty. If the bookmark cannot be reached, nothing is
  // deleted.
  if (!D->RecordValue(B, Name.Index()).toString().trimmed().isEmpty() || !D->GotoBookmark(B))
    return;
  try {
    D->Delete();
  } catch (const std::exception &E) {
    ShowMessageDialog(QString::fromUtf8(E.what()), mtError, mbOK);
  }
}

TDataSet *TOffertePageBodenbelag::DataSet() const { return FSession.qBodenbelag(); }

std::vector<TOfferteGridPage::TColumnDef> TOffertePageBodenbelag::Columns() const
{
  return {{QStringLiteral("obtBezeichnung"), tr("Bezeichnung")},
          {QStringLiteral("obtKurz"), tr("Code")},
          {QStringLiteral("obtNr"), tr("Nr")},
          {QStringLiteral("obtFkBelagstyp"), tr("Belagstyp")}};
}

void TOffertePageBodenbelag::SetTypeItems(const QList<QPair<int, QString>> &AItems)
{
  FTypeItems = AItems;
  // Before the model exists the items are only kept; ColumnsCreated applies them.
  if (FModel)
    ApplyTypeItems();
}

void TOffertePageBodenbelag::ApplyTypeItems()
{
  const int Column = ColumnOfField(QStringLiteral("obtFkBelagstyp"));
  if (Column < 0)
    return;
  TGridColumnEditor Editor;
  Editor.Kind = gekCombo;
  for (const auto &[Value, Name] : FTypeItems)
    Editor.Items.push_back({Value, Name});
  GridDelegate(gvBodenbelag)->SetColumnEditor(Column, Editor);
  // Repaints the visible cells after the column's editor was replaced.
  gvBodenbelag->viewport()->update();
}

void TOffertePageBodenbelag::ColumnsCreated()
{
  FNewRecord = -1;
  // Every row inserted into the current model stores the bookmark of the first inserted row.
  connect(gvBodenbelag->model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &, int AFirst) { FNewRecord = RecordOf(gvBodenbelag->model()->index(AFirst, 0)); });
  ApplyTypeItems();
  // The name column takes the spare width of the header.
  gvBodenbelag->horizontalHeader()->setSectionResizeMode(ColumnOfField(QStringLiteral("obtBezeichnung")),
                                                         QHeaderView::Stretch);
}
