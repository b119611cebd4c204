/*
 * Lets the user pick one material article from an in-memory table. The constructor shows qData in
 * a grid through a TDataSetItemModel and hooks the record filter to FSuche. FormCreate opens the
 * table and gives the Type column a combo editor filled from tRessourceTyp. The first show starts
 * a 100 ms single-shot timer whose handler loads the articles; until then the search box, the grid
 * and OK are disabled. Each change of the search text rebuilds FSuche and refilters. On OK the
 * grid's current row becomes qData's current record, which callers read after Execute.
 */
#include "calculation/ui/uDlgRessourceMaterialDatenbankDurchsuchen.h"

#include "calculation/uMaterialDatenbank.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TDlgRessourceMaterialDatenbankDurchsuchen::TDlgRessourceMaterialDatenbankDurchsuchen(TbfwDataModule *AData,
                                                                                     QWidget *AParent)
    : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("DlgRessourceMaterialDatenbankDurchsuchen"));
  setWindowTitle(tr("Materialdatenbank durchsuchen"));
  SetHelpContext(hcMaterialdatenbank);
  resize(720, 480);
  auto *Layout = new QVBoxLayout(Client());
  auto *Label = new QLabel(tr("&Suchen:"), Client());
  eSearch = new QLineEdit(Client());
  eSearch->setObjectName(QStringLiteral("eSearch"));
  Label->setBuddy(eSearch);
  Layout->addWidget(Label);
  Layout->addWidget(eSearch);
  gridDataView = new QTableView(Client());
  gridDataView->setObjectName(QStringLiteral("gridDataView"));
  gridDataView->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridDataView->setSelectionMode(QAbstractItemView::SingleSelection);
  gridDataView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridDataView->verticalHeader()->hide();
  Layout->addWidget(gridDataView);

  // MaterialFelderAnlegen defines qData's fields, so it must run before the FieldByName calls
  // below.
  MaterialFelderAnlegen(qData);
  qData.FieldByName(QStringLiteral("Title")).SetDisplayLabel(tr("Bezeichnung"));
  qData.FieldByName(QStringLiteral("Price")).SetDisplayLabel(tr("Verkaufspreis"));
  qData.FieldByName(QStringLiteral("Price")).DisplayFormat = QStringLiteral("#,0.00");
  qData.FieldByName(QStringLiteral("Type")).SetDisplayLabel(tr("Art"));
  // The filter callback is used only while qData is filtered. eSearchPropertiesChange switches
  // filtering on only for a non-empty search.
  qData.OnFilterRecord = [this](TDataSet &D, bool &AAccept) {
    AAccept = FSuche.Matches(D.FieldByName(QStringLiteral("Title")).AsString(),
                                              D.FieldByName(QStringLiteral("Nr")).AsString());
  };
  FModel = new TDataSetItemModel(&qData, this);
  gridDataView->setModel(FModel);

  // Nothing to choose until the files are read.
  eSearch->setEnabled(false);
  gridDataView->setEnabled(false);
  btnOK->setEnabled(false);

  tmStart = new QTimer(this);
  tmStart->setObjectName(QStringLiteral("tmStart"));
  tmStart->setSingleShot(true);
  tmStart->setInterval(100);
  connect(tmStart, &QTimer::timeout, this, &TDlgRessourceMaterialDatenbankDurchsuchen::tmStartTimer);
  connect(eSearch, &QLineEdit::textChanged, this, &TDlgRessourceMaterialDatenbankDurchsuchen::eSearchPropertiesChange);
  connect(gridDataView, &QAbstractItemView::doubleClicked, this,
          &TDlgRessourceMaterialDatenbankDurchsuchen::gridDataViewDblClick);
  FormCreate(AData);
}

TDlgRessourceMaterialDatenbankDurchsuchen::~TDlgRessourceMaterialDatenbankDurchsuchen()
{
  // The model is detached from the view before it is deleted.
  gridDataView->setModel(nullptr);
  delete FModel;
  FModel = nullptr;
}

void TDlgRessourceMaterialDatenbankDurchsuchen::FormCreate(TbfwDataModule *AData)
{
  qData.Open();
  gridDataView->setColumnHidden(qData.FieldByName(QStringLiteral("ID")).Index(), true);
  gridDataView->setColumnHidden(qData.FieldByName(QStringLiteral("Source")).Index(), true);
  gridDataView->horizontalHeader()->setSectionResizeMode(qData.FieldByName(QStringLiteral("Title")).Index(),
                                                         QHeaderView::Stretch);
  // Without a data module the Type column keeps the grid's default editor.
  if (!AData)
    return;
  TGridColumnEditor Art;
  Art.Kind = gekCombo;
  try {
    if (auto Q = AData->CreateQuery(QStringLiteral("SELECT * FROM tRessourceTyp ORDER BY restID")))
      for (Q->First(); !Q->Eof(); Q->Next())
        Art.Items.push_back({Q->FieldByName(QStringLiteral("restID")).Value(),
                             Q->FieldByName(QStringLiteral("restBezeichnung")).AsString()});
  } catch (const Exception &E) {
    // If the query fails, the error is shown, and the combo editor is still set with the items
    // read before the failure.
    ShowMessageDialog(E.Message(), mtError, mbOK);
  }
  GridDelegate(gridDataView)->SetColumnEditor(qData.FieldByName(QStringLiteral("Type")).Index(), Art);
}

bool TDlgRessourceMaterialDatenbankDurchsuchen::Execute() { return ShowModal() == mrOk; }

void TDlgRessourceMaterialDatenbankDurchsuchen::showEvent(QShowEvent *AEvent)
{
  TbfwDialogOKCancel::showEvent(AEvent);
  // The isActive check stops a second show from restarting a pending timer. Once the articles are
  // loaded, a later show does not start it again.
  if (!FLoaded && !tmStart->isActive())
    tmStart->start();
}

void TDlgRessourceMaterialDatenbankDurchsuchen::tmStartTimer()
{
  tmStart->stop();
  if (FLoaded)
    return;
  LoadMaterials();
}

void TDlgRessourceMaterialDatenbankDurchsuchen::LoadMaterials()
{
  // FLoaded is set before reading, so a load that throws is never retried. Search, grid and OK
  // then stay disabled.
  FLoaded = true;
  FFailed.clear();
  // Controls are re-enabled on both the failure path and the success path.
  qData.DisableControls();
  try {
    qData.EmptyTable();
    MaterialienLaden(qData, FFailed);
  } catch (const Exception &E) {
    qData.EnableControls();
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return;
  }
  qData.EnableControls();
  eSearch->setEnabled(true);
  gridDataView->setEnabled(true);
  eSearch->setFocus();
  // clear emits textChanged only when there was text, so the explicit call makes sure the filter,
  // the selection and OK are refreshed.
  eSearch->clear();
  eSearchPropertiesChange();
  if (!FFailed.isEmpty())
    ShowMessageDialog(tr("Folgende Materialdateien konnten nicht gelesen werden:") + QStringLiteral("\n\n") +
                          FFailed.join(QLatin1Char('\n')),
                      mtWarning, mbOK);
}

void TDlgRessourceMaterialDatenbankDurchsuchen::eSearchPropertiesChange()
{
  // Example: an empty search gives an empty FSuche, which switches filtering off and shows every
  // row.
  FSuche = TMaterialSuche(eSearch->text());
  qData.SetFiltered(!FSuche.IsEmpty());
  qData.Refilter();
  qData.First();
  // The first visible row is selected in the Title column. OK is enabled only after loading and
  // with at least one visible row.
  if (FModel->rowCount() > 0)
    gridDataView->setCurrentIndex(FModel->index(0, qData.FieldByName(QStringLiteral("Title")).Index()));
  btnOK->setEnabled(FLoaded && !qData.IsEmpty());
}

void TDlgRessourceMaterialDatenbankDurchsuchen::SyncCurrent()
{
  const QModelIndex I = gridDataView->currentIndex();
  // The view's selection and qData's cursor are separate. SyncCurrent moves qData to the selected
  // row through that row's bookmark.
  if (I.isValid())
    qData.GotoBookmark(FModel->BookmarkOf(I));
}

void TDlgRessourceMaterialDatenbankDurchsuchen::gridDataViewDblClick(const QModelIndex &AIndex)
{
  // A double-click is ignored while OK is disabled, that is, before loading or when no rows are
  // visible.
  if (!AIndex.isValid() || !btnOK->isEnabled())
    return;
  gridDataView->setCurrentIndex(AIndex);
  btnOKClick();
}

void TDlgRessourceMaterialDatenbankDurchsuchen::btnOKClick()
{
  // With an empty table OK does nothing and the dialog stays open.
  if (qData.IsEmpty())
    return;
  SyncCurrent();
  TbfwDialogOKCancel::btnOKClick();
}
