/*
 * Builds the dialog where the user picks what a new document row is and names it. Prepare fills
 * the in-memory table qData with two root rows and their children; TDataSetItemModel shows it as a
 * tree through ID and FkParent, and TImageProxy adds the icons. CurrentChanged moves qData's
 * record to the tree's current row, copies its name into the edit and enables OK only for rows
 * with a TemplateID. Execute calls Prepare, shows the dialog modally and on OK has WriteTo copy
 * qData's current record into the caller's row, so that record must be the selected one.
 */
#include "documents/ui/uDlgDocumentNew.h"

#include "documents/ubfwReportDatabase.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "platform/data/dataItemModel.h"
#include "platform/sql/sqlQuery.h"
#include "platform/widgets/wdgSmallImages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The tree shows each row's small image by its ImageIndex.
class TImageProxy : public QIdentityProxyModel
{
public:
  // The proxy keeps the item model so that it can turn a source index into a bookmark of the
  // dataset.
  TImageProxy(TDataSetItemModel *AModel, QObject *AParent) : QIdentityProxyModel(AParent), FModel(AModel)
  {
    setSourceModel(AModel);
  }
  QVariant data(const QModelIndex &AIndex, int ARole) const override
  {
    // For the icon it moves the dataset to the painted row, reads ImageIndex and moves back to the
    // saved bookmark, so painting does not disturb the record that CurrentChanged selected. If the
    // row's bookmark cannot be reached, the default data is returned.
    if (ARole == Qt::DecorationRole && AIndex.column() == 0) {
      TDataSet *ds = FModel->DataSet();
      const TBookmark b = FModel->BookmarkOf(mapToSource(AIndex));
      const TBookmark keep = ds->GetBookmark();
      if (ds->GotoBookmark(b)) {
        const int image = ds->FieldByName(QStringLiteral("ImageIndex")).AsInteger();
        ds->GotoBookmark(keep);
        return wdgSmallImage(image);
      }
    }
    return QIdentityProxyModel::data(AIndex, ARole);
  }

private:
  TDataSetItemModel *FModel;
};

} // namespace

TDlgDocumentNew::TDlgDocumentNew(QWidget *AParent, TbfwReportDatabase *AReports)
    : TbfwDialogOKCancel(AParent), FReports(AReports)
{
  setObjectName(QStringLiteral("DlgDocumentNew"));
  setWindowTitle(tr("Neues Dokument einfügen"));
  SetHelpContext(hcNeuesDokument);
  // ID is an auto-increment field: Prepare reads the new ID right after each Post and uses it as
  // the parent of later rows.
  qData.AddField(QStringLiteral("ID"), ftAutoInc);
  qData.AddField(QStringLiteral("FkParent"), ftInteger);
  qData.AddField(QStringLiteral("Bezeichnung"), ftString, 100);
  qData.AddField(QStringLiteral("FkTyp"), ftInteger);
  qData.AddField(QStringLiteral("TemplateID"), ftString, 40);
  qData.AddField(QStringLiteral("Info"), ftString, 255);
  qData.AddField(QStringLiteral("ImageIndex"), ftInteger);
  // Every field except Bezeichnung is hidden, so the tree shows the name alone.
  for (const char *hidden : {"ID", "FkParent", "FkTyp", "TemplateID", "Info", "ImageIndex"})
    qData.FieldByName(QString::fromLatin1(hidden)).Visible = false;
  qData.Open();

  auto *col = new QVBoxLayout(Client());
  col->setContentsMargins(0, 0, 0, 0);
  auto *row = new QHBoxLayout;
  eBezeichnung = new QLineEdit(Client());
  eBezeichnung->setObjectName(QStringLiteral("eBezeichnung"));
  // The edit's limit and WriteTo's cut both use MaxNameLength, so a name never exceeds what
  // ovpBezeichnung holds.
  eBezeichnung->setMaxLength(MaxNameLength);
  auto *label = new QLabel(tr("Bezeichnung"), Client());
  bfwAddLabel(FAccelerators.AddGroup(), label, eBezeichnung);
  row->addWidget(label);
  row->addWidget(eBezeichnung, 1);
  col->addLayout(row);
  tlDoc = new QTreeView(Client());
  tlDoc->setObjectName(QStringLiteral("tlDoc"));
  FModel = new TDataSetItemModel(&qData, tlDoc);
  // Rows whose FkParent equals another row's ID become that row's children.
  FModel->SetTreeFields(QStringLiteral("ID"), QStringLiteral("FkParent"));
  tlDoc->setModel(new TImageProxy(FModel, tlDoc));
  tlDoc->setHeaderHidden(true);
  tlDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tlDoc->setSelectionMode(QAbstractItemView::SingleSelection);
  col->addWidget(tlDoc, 1);
  connect(tlDoc->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { CurrentChanged(); });
  // Only a leaf row accepts on double-click, and only while OK is enabled; a double-click on a
  // category node does not close the dialog.
  connect(tlDoc, &QTreeView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (!tlDoc->model()->hasChildren(AIndex) && btnOK->isEnabled())
      btnOKClick();
  });
  FAccelerators.ApplyAccelerators();
  // OK stays disabled until a row with a template becomes current.
  btnOK->setEnabled(false);
  resize(420, 460);
}

// Maps the FkTyp values 0 to 3 to fixed small-image indexes. Any other value, including the -1 of
// the two root rows, gives 1.
int TDlgDocumentNew::ImageIndexOf(int ATyp)
{
  switch (ATyp) {
  case 0: return 90;
  case 1: return 91;
  case 2: return 112;
  case 3: return 149;
  default: return 1;
  }
}

void TDlgDocumentNew::AddRow(int AParent, const QString &AName, int ATyp, const QString &ATemplate)
{
  // The new row stays current after Post, which is why Prepare can read its ID straight after
  // AddRow.
  qData.Append();
  qData.FieldByName(QStringLiteral("FkParent")).SetAsInteger(AParent);
  qData.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(AName);
  qData.FieldByName(QStringLiteral("FkTyp")).SetAsInteger(ATyp);
  qData.FieldByName(QStringLiteral("TemplateID")).SetAsString(ATemplate);
  qData.FieldByName(QStringLiteral("ImageIndex")).SetAsInteger(ImageIndexOf(ATyp));
  qData.Post();
}

void TDlgDocumentNew::Prepare()
{
  // The table is emptied first, so Prepare can run again without duplicating rows.
  qData.EmptyTable();
  // Root rows have FkParent -1, FkTyp -1 and an empty TemplateID, so they can never enable OK.
  AddRow(-1, QStringLiteral("1 - ") + tr("Textvorlagen"), -1, QString());
  const int texts = qData.FieldByName(QStringLiteral("ID")).AsInteger();
  AddRow(-1, QStringLiteral("2 - ") + tr("Auswertungen"), -1, QString());
  const int reports = qData.FieldByName(QStringLiteral("ID")).AsInteger();
  // A null or inactive store adds no report rows. Only items that pass all three field checks
  // become children of the second root, with their itemGID as TemplateID.
  if (FReports && FReports->Active()) {
    TSQLiteQuery *items = FReports->Items();
    for (items->First(); !items->Eof(); items->Next())
      if (items->FieldByName(QStringLiteral("itemState")).AsInteger() == 0 &&
          items->FieldByName(QStringLiteral("itemType")).AsInteger() == ritReport &&
          items->FieldByName(QStringLiteral("itemVisible")).AsInteger() == 0)
        AddRow(reports, items->FieldByName(QStringLiteral("itemName")).AsString(), dtReport,
               items->FieldByName(QStringLiteral("itemGID")).AsString());
  }
  // The empty document's TemplateID "-" is non-empty, so it enables OK; WriteTo writes no ovpText
  // for dtText anyway.
  AddRow(texts, tr("Leeres Dokument"), dtText, QStringLiteral("-"));
  // The model is reloaded once, after all appends, so the tree shows the complete table.
  FModel->Reload();
  tlDoc->collapseAll();
  // The first top-level row is expanded and made current. It is a root without a template, so OK
  // starts disabled.
  const QModelIndex first = tlDoc->model()->index(0, 0);
  if (first.isValid()) {
    tlDoc->expandRecursively(first);
    tlDoc->setCurrentIndex(first);
  }
  // Called explicitly, so the edit and the OK button match the tree even when no row became
  // current.
  CurrentChanged();
}

void TDlgDocumentNew::CurrentChanged()
{
  const QModelIndex current = tlDoc->currentIndex();
  bool ok = false;
  if (current.isValid() && qData.RecordCount() > 0 &&
      qData.GotoBookmark(FModel->BookmarkOf(static_cast<QIdentityProxyModel *>(tlDoc->model())->mapToSource(current)))) {
    ok = !qData.FieldByName(QStringLiteral("TemplateID")).AsString().isEmpty();
    // Selecting any row, a root included, replaces the typed name with that row's name.
    eBezeichnung->setText(qData.FieldByName(QStringLiteral("Bezeichnung")).AsString());
  }
  btnOK->setEnabled(ok);
}

void TDlgDocumentNew::WriteTo(TDataSet &ADataset)
{
  // Reads qData's current record, which is the row CurrentChanged last moved to, since TImageProxy
  // restores its position after painting.
  const int typ = qData.FieldByName(QStringLiteral("FkTyp")).AsInteger();
  ADataset.FieldByName(QStringLiteral("ovpFkTyp")).SetAsInteger(typ);
  // Only a report carries its template GID, which goes into ovpText.
  if (typ == dtReport)
    ADataset.FieldByName(QStringLiteral("ovpText")).SetAsString(qData.FieldByName(QStringLiteral("TemplateID")).AsString());
  ADataset.FieldByName(QStringLiteral("ovpBezeichnung")).SetAsString(eBezeichnung->text().left(MaxNameLength));
}

void TDlgDocumentNew::btnOKClick()
{
  // OK is accepted only while a template row is selected, whether the call comes from the button
  // or from a double-click.
  if (!btnOK->isEnabled())
    return;
  TbfwDialogOKCancel::btnOKClick();
}

bool TDlgDocumentNew::Execute(TDataSet *ADataset)
{
  Prepare();
  if (ShowModal() != mrOk)
    return false;
  // A null ADataset still returns true on OK, and nothing is written.
  if (ADataset)
    WriteTo(*ADataset);
  return true;
}
