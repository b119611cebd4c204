/*
 * Shows the quote's cleaning groups in a read-only table, grouped by category, and opens the group
 * dialog for a new or an existing group. Refresh rebuilds the model and its columns each time it
 * runs. It then adds a content style that colours the corrected guideline cells, turns on the
 * grouping and only then ties the current row to the data set's record. SetGuidelineColumns stores
 * the letter captions and the band flag, and ShowGuidelineColumns applies them to the ten
 * guideline columns, also at the end of each Refresh. Edit makes the grid's row current or appends
 * a record, runs the dialog and refreshes. When the quote closes, the view and the model are
 * cleared.
 */
#include "mainwindow/ui/uOffertePageReinigungsgruppen.h"

#include "calculation/ui/uDlgReinigungsgruppe.h"
#include "database/uObjektVertragBL.h"
#include "framework/ui/ucxGrid.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/data/dataItemModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

TOffertePageReinigungsgruppen::TOffertePageReinigungsgruppen(TOfferteSession &ASession, TCalcDataAccess &AData,
                                                             QWidget *AParent)
    : QWidget(AParent), FSession(ASession), FData(AData)
{
  setObjectName(QStringLiteral("pgReinigungsgruppen"));
  auto *Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  gvReinigungsgruppen = new QTableView(this);
  gvReinigungsgruppen->setObjectName(QStringLiteral("gvReinigungsgruppen"));
  gvReinigungsgruppen->verticalHeader()->hide();
  gvReinigungsgruppen->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gvReinigungsgruppen->setSelectionBehavior(QAbstractItemView::SelectRows);
  Layout->addWidget(gvReinigungsgruppen);
  connect(gvReinigungsgruppen, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    // A category heading is no group to edit.
    if (GridSourceIndex(AIndex).isValid())
      Edit(false);
  });
  // The view is detached before the model is destroyed, so it never keeps a pointer to a deleted
  // model.
  connect(&FSession, &TOfferteSession::QuoteClosing, this, [this] {
    gvReinigungsgruppen->setModel(nullptr);
    FModel.reset();
  });
}

// The view is detached here because FModel is destroyed only after this body has run.
TOffertePageReinigungsgruppen::~TOffertePageReinigungsgruppen() { gvReinigungsgruppen->setModel(nullptr); }

void TOffertePageReinigungsgruppen::Refresh()
{
  // Without the session's data set the page stays empty.
  gvReinigungsgruppen->setModel(nullptr);
  FModel.reset();
  TDataSet *G = FSession.qReinigungsgruppe();
  if (!G)
    return;
  FModel = std::make_unique<TDataSetItemModel>(G);
  gvReinigungsgruppen->setModel(FModel.get());
  TCXGridFunctions Grid(gvReinigungsgruppen);
  QStringList Fields{QStringLiteral("orgNr"), QStringLiteral("orgBezeichnung"), QStringLiteral("orgKategorie")};
  QStringList Captions{tr("Nr"), tr("Bezeichnung"), tr("Kategorie")};
  // For I = 1 this gives the field orgRichtleistungBelag1 with the caption "RL A", and for I = 5
  // "RL E". The second loop adds the fields ending in B under the same captions.
  for (int I = 1; I <= 5; ++I) {
    Fields << QStringLiteral("orgRichtleistungBelag%1").arg(I);
    Captions << QStringLiteral("RL ") + QChar(u'A' + I - 1);
  }
  for (int I = 1; I <= 5; ++I) {
    Fields << QStringLiteral("orgRichtleistungBelag%1B").arg(I);
    Captions << QStringLiteral("RL ") + QChar(u'A' + I - 1);
  }
  Grid.CreateColumns(G, QStringLiteral("orgID"), QString(), Fields.join(QLatin1Char(',')));
  if (TGridColumnProxy *Columns = Grid.Columns()) {
    std::vector<TGridColumnProxy::TColumn> List;
    for (int c = 0; c < Columns->ColumnCount(); ++c) {
      TGridColumnProxy::TColumn C = Columns->Column(c);
      // Captions are matched by position, so this relies on CreateColumns keeping the order of
      // Fields. A column beyond the list gets an empty caption.
      C.Caption = Captions.value(c);
      List.push_back(C);
    }
    Columns->SetColumns(List);
  }
  // This replaces the "RL" captions with the letters given by SetGuidelineColumns and hides the
  // unused columns.
  ShowGuidelineColumns();
  // The corrected guidelines: grey for groups entered by hand, red where
  // they differ from the plain ones.
  if (TGridItemDelegate *D = GridDelegate(gvReinigungsgruppen)) {
    // The previous style is removed so that repeated refreshes do not stack styles.
    if (FStyleId)
      D->RemoveContentStyle(FStyleId);
    FStyleId = D->AddContentStyle([this](const QModelIndex &AIndex, QStyleOptionViewItem &AOption) {
      TDataSet *G = FSession.qReinigungsgruppe();
      const QModelIndex Source = GridSourceIndex(AIndex);
      const TField *F = G && FModel && Source.isValid() ? FModel->FieldOfColumn(Source.column()) : nullptr;
      if (!F || !F->FieldName().startsWith(QLatin1String("orgRichtleistungBelag"), Qt::CaseInsensitive) ||
          !F->FieldName().endsWith(QLatin1Char('B')))
        return;
      // The plain field is the corrected name without its B, e.g. orgRichtleistungBelag3B gives
      // orgRichtleistungBelag3.
      const TField *Plain = G->FindField(F->FieldName().chopped(1));
      const TField *Mode = G->FindField(QStringLiteral("orgRichtleistungsberechnung"));
      if (!Plain)
        return;
      const TBookmark B = FModel->BookmarkOf(Source);
      const QString Style = CorrectedGuidelineStyle(Mode ? G->RecordValue(B, Mode->Index()) : QVariant(),
                                                    G->RecordValue(B, F->Index()), G->RecordValue(B, Plain->Index()));
      if (Style == QLatin1String("styGray"))
        AOption.palette.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
      else if (Style == QLatin1String("stNeuBerechnenNoetig"))
        AOption.palette.setColor(QPalette::Text, Qt::red);
    });
  }
  // The groups by category, all open; the grouping replaces the model, so
  // the selection is followed only afterwards.
  Grid.EnableGroupBy(QStringLiteral("orgKategorie"));
  Grid.FullExpand();
  gvReinigungsgruppen->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // The focused group is the current row, for the commands of the page.
  connect(gvReinigungsgruppen->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &ACurrent) {
            TDataSet *D = FSession.qReinigungsgruppe();
            const QModelIndex Source = GridSourceIndex(ACurrent);
            // The record moves only in browse state, so a record being edited or appended is not
            // moved away from.
            if (D && FModel && Source.isValid() && D->State() == dsBrowse)
              D->GotoBookmark(FModel->BookmarkOf(Source));
          });
}

bool TOffertePageReinigungsgruppen::Edit(bool ANeu)
{
  TDataSet *G = FSession.qReinigungsgruppe();
  TDataSet *Vertrag = FSession.qObjektVertrag();
  TDataSet *Plaene = FSession.qDispo();
  if (!G || !Vertrag || !Plaene)
    return false;
  if (ANeu) {
    // A new group is tied to the session's contract, unless the data set has already filled the
    // key.
    G->Append();
    TField &Fk = G->FieldByName(QStringLiteral("orgFkObjektVertrag"));
    if (Fk.IsNull())
      Fk.SetAsInteger(FSession.ObjektVertragID());
  } else {
    if (FModel) {
      // A heading row gives an invalid source index and leaves the current record as it is.
      const QModelIndex Source = GridSourceIndex(gvReinigungsgruppen->currentIndex());
      if (Source.isValid())
        G->GotoBookmark(FModel->BookmarkOf(Source));
    }
    if (G->IsEmpty())
      return false;
  }
  // Each option is on only when its processing option is exactly "1". Without the business layer
  // both keep their defaults.
  TReinigungsgruppeOptionen Optionen;
  if (TBLObjektVertrag *BL = FSession.ObjektVertragBL()) {
    Optionen.RichtleistungenBerechnen =
        BL->GetBearbeitungsoption(QStringLiteral("richtleistungenberechnen-aktiv")) == QStringLiteral("1");
    Optionen.Kontrollreinigung = BL->GetBearbeitungsoption(QStringLiteral("kontrollreinigung-aktiv")) == QStringLiteral("1");
  }
  TDlgReinigungsgruppe Dlg(FData, *Vertrag, *Plaene, Optionen, this);
  const bool Ok = Dlg.Execute(G);
  // The page is rebuilt whether the dialog was confirmed or cancelled.
  Refresh();
  return Ok;
}

int TOffertePageReinigungsgruppen::ColumnOfField(const QString &AField) const
{
  if (!FModel)
    return -1;
  TCXGridFunctions Grid(gvReinigungsgruppen);
  TGridColumnProxy *Columns = Grid.Columns();
  if (!Columns)
    return -1;
  // The field name is compared case-insensitively. The result is a view column index, or -1
  // without a model or column proxy.
  for (int c = 0; c < Columns->ColumnCount(); ++c)
    if (Columns->Column(c).FieldName.compare(AField, Qt::CaseInsensitive) == 0)
      return c;
  return -1;
}

void TOffertePageReinigungsgruppen::SetGuidelineColumns(const QStringList &ACaptions, bool ABand)
{
  FLetters = ACaptions;
  FBand = ABand;
  ShowGuidelineColumns();
}

void TOffertePageReinigungsgruppen::ShowGuidelineColumns()
{
  TCXGridFunctions Grid(gvReinigungsgruppen);
  TGridColumnProxy *Columns = FModel ? Grid.Columns() : nullptr;
  if (!Columns)
    return;
  std::vector<TGridColumnProxy::TColumn> List;
  for (int c = 0; c < Columns->ColumnCount(); ++c)
    List.push_back(Columns->Column(c));
  std::vector<std::pair<int, bool>> Hidden;
  for (int I = 1; I <= 5; ++I) {
    // Example: with letters {"A", "", "C"}, group 2 is hidden in both forms and groups 4 and 5
    // have no letter, so they are hidden too. Group 1 shows "A" in its plain column, and in its
    // corrected column only when FBand is set.
    const QString Letter = FLetters.value(I - 1).trimmed();
    for (const QString &Field :
         {QStringLiteral("orgRichtleistungBelag%1").arg(I), QStringLiteral("orgRichtleistungBelag%1B").arg(I)}) {
      const int c = ColumnOfField(Field);
      if (c < 0)
        continue;
      const bool Corrected = Field.endsWith(QLatin1Char('B'));
      Hidden.emplace_back(c, Letter.isEmpty() || (Corrected && !FBand));
      if (!Letter.isEmpty())
        List[size_t(c)].Caption = Letter;
    }
  }
  Columns->SetColumns(List);
  for (const auto &[c, Hide] : Hidden)
    gvReinigungsgruppen->setColumnHidden(c, Hide);
  // The category is shown by the group rows.
  if (Grid.Groups())
    gvReinigungsgruppen->setColumnHidden(ColumnOfField(QStringLiteral("orgKategorie")), true);
}
