/*
 * Page showing the Leistungsverzeichnis dataset qLV in a grouped grid, with a tab bar and three
 * exclusive buttons for disposition groups 1 to 3. Button clicks and tab changes go through
 * ChangeTo, which asks the binding to switch groups and may ask whether to save.
 * UpdateDispoGroupTabs then rebuilds the tabs, captions and check states from the binding's
 * Tabs(). The binding calls back OnBuilt to run BuildColumns, which remakes the model, the
 * captioned columns, the plan combo editors, the column style and the grouping by category.
 * FSyncing mutes the tab bar's own signal while the tabs are being refilled.
 */
#include "mainwindow/ui/uOffertePageLeistungsverzeichnis.h"

#include "framework/ubfwMessages.h"
#include "framework/ui/ucxGrid.h"
#include "mainwindow/uLeistungsverzeichnis.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TOffertePageLeistungsverzeichnis::TOffertePageLeistungsverzeichnis(TLeistungsverzeichnisBinding &ABinding,
                                                                   TLeistungsverzeichnis &ALV, QWidget *AParent)
    : QWidget(AParent), FBinding(ABinding), FLV(ALV)
{
  setObjectName(QStringLiteral("pgLeistungsverzeichnis"));
  auto *Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto *Top = new QHBoxLayout();
  tcLV = new QTabBar(this);
  tcLV->setObjectName(QStringLiteral("tcLV"));
  Top->addWidget(tcLV);
  const QStringList Captions = {tr("Unterhaltsreinigung"), tr("Kontrolle"), tr("Eigenreinigung")};
  for (int i = 0; i < 3; ++i) {
    auto *B = new QToolButton(this);
    // Button index i stands for group i+1 (mbDispoGruppe1 to mbDispoGruppe3).
    B->setObjectName(QStringLiteral("mbDispoGruppe%1").arg(i + 1));
    B->setText(Captions.at(i));
    B->setCheckable(true);
    B->setAutoExclusive(true);
    B->setChecked(i == 0);
    Top->addWidget(B);
    mbDispoGruppe[size_t(i)] = B;
    connect(B, &QToolButton::clicked, this, [this, i] {
      // HandleDispoGruppeClick: the tab of the button's tag.
      if (!ChangeTo(i + 1))
        UpdateDispoGroupTabs();
    });
  }
  Top->addStretch();
  Layout->addLayout(Top);
  lEmpty = new QLabel(TLeistungsverzeichnis::EmptyText(), this);
  lEmpty->setObjectName(QStringLiteral("lEmpty"));
  lEmpty->setAlignment(Qt::AlignCenter);
  Layout->addWidget(lEmpty);
  gvLV = new QTableView(this);
  gvLV->setObjectName(QStringLiteral("gvLV"));
  gvLV->verticalHeader()->hide();
  gvLV->setShowGrid(true);
  Layout->addWidget(gvLV, 1);

  // A tab index is turned into a group through TabGroups; an index beyond that list is ignored.
  connect(tcLV, &QTabBar::currentChanged, this, [this](int AIndex) {
    if (FSyncing || AIndex < 0)
      return;
    const TLVDispoTabs T = FBinding.Tabs();
    if (AIndex < T.TabGroups.size() && !ChangeTo(T.TabGroups.at(AIndex)))
      UpdateDispoGroupTabs();
  });
  // Both callbacks capture this, which is why the destructor resets them.
  FBinding.OnBuilt = [this] { BuildColumns(); };
  FBinding.OnTabsChanged = [this] { UpdateDispoGroupTabs(); };
}

TOffertePageLeistungsverzeichnis::~TOffertePageLeistungsverzeichnis()
{
  FBinding.OnBuilt = nullptr;
  FBinding.OnTabsChanged = nullptr;
  // The model is freed after this body runs, so the view is detached first.
  gvLV->setModel(nullptr);
}

bool TOffertePageLeistungsverzeichnis::ChangeTo(int ADispoGruppe)
{
  // Choosing the current group succeeds without any question.
  if (ADispoGruppe == FBinding.DispoGruppe())
    return true;
  // The Shift state is only passed on to the binding.
  const bool Shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  bool Changed = false;
  try {
    Changed = FBinding.ChangeTab(
        ADispoGruppe,
        [] { return ShowMessageDialog(tr("Wollen Sie die Änderungen speichern?"), mtConfirmation, mbYesNoCancel); },
        Shift);
  } catch (const std::exception &E) {
    // On an error the message is shown and Changed stays false.
    ShowMessageDialog(QString::fromUtf8(E.what()), mtError, mbOK);
  }
  // The tabs and buttons are always synced again, so after a cancel or an error they show the
  // binding's group and not the one clicked.
  UpdateDispoGroupTabs();
  return Changed;
}

void TOffertePageLeistungsverzeichnis::UpdateDispoGroupTabs()
{
  const TLVDispoTabs T = FBinding.Tabs();
  FSyncing = true;
  while (tcLV->count() > 0)
    tcLV->removeTab(0);
  // Each tab carries its button's image.
  for (int t = 0; t < T.Tabs.size(); ++t) {
    // A tab with no TabGroups entry takes group t+1; qBound keeps the icon index within the three
    // buttons, e.g. group 5 takes the third button's icon.
    const int Group = t < T.TabGroups.size() ? T.TabGroups.at(t) : t + 1;
    tcLV->addTab(mbDispoGruppe[size_t(qBound(1, Group, 3) - 1)]->icon(), T.Tabs.at(t));
  }
  // When the current group has no tab, indexOf returns -1 and tab 0 is selected.
  tcLV->setCurrentIndex(qMax(0, int(T.TabGroups.indexOf(FBinding.DispoGruppe()))));
  for (int i = 0; i < 3; ++i) {
    QToolButton *B = mbDispoGruppe[size_t(i)];
    B->setText(T.ButtonCaption[size_t(i)]);
    B->setVisible(T.ButtonVisible[size_t(i)]);
    B->setChecked(FBinding.DispoGruppe() == i + 1);
  }
  tcLV->setVisible(T.TabsVisible);
  FSyncing = false;
}

void TOffertePageLeistungsverzeichnis::Rebuild()
{
  const bool Shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  // The binding needs the visible grid width before it builds.
  FBinding.ClientWidth = gvLV->viewport()->width();
  try {
    FBinding.Build(Shift);
  } catch (const std::exception &E) {
    ShowMessageDialog(QString::fromUtf8(E.what()), mtError, mbOK);
  }
  UpdateDispoGroupTabs();
}

void TOffertePageLeistungsverzeichnis::BuildColumns()
{
  // The view is detached before FModel is replaced, so the old model is not freed while still in
  // use.
  gvLV->setModel(nullptr);
  FModel = std::make_unique<TDataSetItemModel>(&FLV.qLV());
  gvLV->setModel(FModel.get());
  // Four fixed fields come first and then one per Spalte, so view column 4+i shows Spalte i.
  QStringList Fields = {QStringLiteral("olkID"), QStringLiteral("oltID"), QStringLiteral("olkBezeichnung"),
                        QStringLiteral("oltBezeichnung")};
  for (const TLVSpalte &S : FLV.Spalten())
    Fields << S.FieldName;
  TCXGridFunctions Grid(gvLV);
  Grid.CreateColumns(&FLV.qLV(), QStringLiteral("oltID"), QString(), Fields.join(QLatin1Char(',')));
  TGridItemDelegate *Delegate = GridDelegate(gvLV);
  Delegate->ClearColumnEditors();
  if (TGridColumnProxy *Columns = Grid.Columns()) {
    std::vector<TGridColumnProxy::TColumn> List;
    for (int c = 0; c < Columns->ColumnCount(); ++c) {
      TGridColumnProxy::TColumn C = Columns->Column(c);
      // Captions go by position: column 0 keeps its own caption, columns 1 to 3 get fixed ones,
      // and columns from 4 on take caption and hint from their Spalte.
      if (c == 1)
        C.Caption = tr("ID");
      else if (c == 2)
        C.Caption = tr("Kategorie");
      else if (c == 3)
        C.Caption = tr("Bezeichnung");
      else if (c >= 4 && c - 4 < int(FLV.Spalten().size())) {
        const TLVSpalte &S = FLV.Spalten()[size_t(c - 4)];
        C.Caption = S.Caption;
        C.Hint = S.Hint;
      }
      List.push_back(C);
    }
    Columns->SetColumns(List);
  }
  // The template column's items: every plan of the quote by its code.
  TGridColumnEditor Plans;
  Plans.Kind = gekCombo;
  // The leading item has no value, so a cell can hold no plan.
  Plans.Items.push_back({QVariant(), QString(), -1, 0});
  for (const auto &P : FLV.PlanCodes())
    Plans.Items.push_back({P.first, P.second, -1, 0});
  for (int i = 0; i < int(FLV.Spalten().size()); ++i) {
    const TLVSpalte &S = FLV.Spalten()[size_t(i)];
    const int Column = 4 + i;
    Delegate->SetColumnEditor(Column, Plans);
    // The plan codes are narrow, the group's caption ("1 Büroräume") is not
    // cut off.
    gvLV->setColumnWidth(Column, qMax(S.Width, gvLV->horizontalHeader()->sectionSizeHint(Column)));
    // The header's minimum section size is only ever lowered, down to the smallest MinWidth among
    // the Spalten.
    gvLV->horizontalHeader()->setMinimumSectionSize(qMin(gvLV->horizontalHeader()->minimumSectionSize(), S.MinWidth));
  }
  // The previous style is removed so repeated builds do not stack styles; an FStyleId of zero
  // means none was added yet.
  if (FStyleId)
    Delegate->RemoveContentStyle(FStyleId);
  // Kontrollreinigung is read once here, so a later change to it shows only after the next build.
  const bool KR = FLV.Quelle().Kontrollreinigung;
  FStyleId = Delegate->AddContentStyle([this, KR](const QModelIndex &AIndex, QStyleOptionViewItem &AOption) {
    const int i = AIndex.column() - 4;
    if (i < 0 || i >= int(FLV.Spalten().size()))
      return;
    const TLVSpalte &S = FLV.Spalten()[size_t(i)];
    if (S.Style == lsBold && KR)
      AOption.font.setBold(true);
    else if (S.Style == lsKontrollreinigung)
      AOption.backgroundBrush = QColor(240, 240, 250);
  });
  // Rows are grouped by category id; each heading takes its text from olkBezeichnung, which is
  // then hidden as a column of its own.
  Grid.EnableGroupBy(QStringLiteral("olkID"));
  if (TGridGroupProxy *G = Grid.Groups()) {
    // Two categories of equal sort value keep their own headings.
    G->SetCaptionColumn(Grid.ColumnOfField(QStringLiteral("olkBezeichnung")));
    G->CollapseRefused = true;
  }
  gvLV->setColumnHidden(Grid.ColumnOfField(QStringLiteral("olkBezeichnung")), true);
  // With group columns the view fills its width: the activities' names take
  // what the narrow plan columns leave.
  const int Name = Grid.ColumnOfField(QStringLiteral("oltBezeichnung"));
  if (Name >= 0)
    gvLV->horizontalHeader()->setSectionResizeMode(Name, FLV.Spalten().empty() ? QHeaderView::Interactive
                                                                              : QHeaderView::Stretch);
  gvLV->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Grid.FullExpand();
  // The label and the grid exclude each other: an empty dataset shows only the label.
  const bool Empty = FLV.qLV().IsEmpty();
  lEmpty->setVisible(Empty);
  gvLV->setVisible(!Empty);
}
