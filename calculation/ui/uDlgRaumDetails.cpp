/*
 * The room detail dialog, driven by a TRaumDetails presenter over a quote, has a form of bound
 * edits and combos, a tree of room additions and a notes page. TRaumZusatzModel shows qZusatz as a
 * two-level tree: one top row per type, sorted by type name, with that type's record bookmarks
 * below it. An internalId of 0 marks a group row, and g + 1 marks a child of group g. Edits pass
 * through setData straight into qZusatz, and the presenter's CellEditable decides which cells take
 * them. Load loads the presenter and rebinds everything. Save commits open cell editors, the bound
 * edits and the typed properties, then has the presenter save before the base dialog does.
 */
#include "calculation/ui/uDlgRaumDetails.h"

#include "calculation/uEingabeGrenzen.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "platform/rtl/rtlFormat.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "framework/ui/ubfwGridStyle.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgSmallImages.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <map>

// The rows of qZusatz grouped by type: a group row per type (its name
// alone, no focus), the rows below it. Edits go straight into qZusatz.
class TRaumZusatzModel : public QAbstractItemModel
{
public:
  // colCount ends the enum and sizes the field and caption tables, so a new column needs an entry
  // in both.
  enum TColumn { colText, colMenge, colEinheit, colBetrag, colTotal, colDisposition, colTyp, colCount };

  explicit TRaumZusatzModel(TRaumDetails &APresenter, QObject *AParent)
      : QAbstractItemModel(AParent), FPresenter(APresenter)
  {
  }

  static QString FieldOf(int AColumn)
  {
    // Indexed by TColumn, so the order must follow the enum; colBetrag reads orzEinzelpreis.
    static const char *const Names[colCount] = {"orzText",  "orzMenge",       "orzEinheit", "orzEinzelpreis",
                                               "orzTotal", "orzFkIntervall", "orzFkTyp"};
    return QLatin1String(Names[AColumn]);
  }

  void Rebuild()
  {
    beginResetModel();
    FGroups.clear();
    TMemTable &Z = FPresenter.qZusatz;
    // The type column's index is looked up once and reused for every record.
    const int Typ = Z.FieldByName(QStringLiteral("orzFkTyp")).Index();
    std::map<QString, int> Order; // groups by the type's name
    QHash<int, int> GroupOf;
    // Groups are made in the order their types first appear, and GroupOf maps a type id to its
    // index in FGroups so later rows of that type join it. Within a group, rows keep qZusatz's
    // record order.
    for (TBookmark Row : Z.AllRecords()) {
      const int T = int(Z.RecordInt(Row, Typ));
      auto It = GroupOf.find(T);
      if (It == GroupOf.end()) {
        FGroups.push_back({T, TypName(T), {}});
        It = GroupOf.insert(T, int(FGroups.size()) - 1);
      }
      FGroups[size_t(*It)].Rows.push_back(Row);
    }
    // Sorting makes GroupOf's indexes stale, but it is local and no longer read. If types 7 and 3,
    // named "B" and "A", are seen in that order, group 0 becomes type 3 and group 1 type 7.
    // std::sort is not stable, so groups with equal names have no fixed order.
    std::sort(FGroups.begin(), FGroups.end(), [](const TGroup &A, const TGroup &B) { return A.Name < B.Name; });
    endResetModel();
  }

  QString TypName(int ATyp) const
  {
    // A type not in TypItems gets an empty name, which sorts before every other name.
    for (const auto &I : FPresenter.TypItems)
      if (I.Value.toInt() == ATyp)
        return I.Text;
    return QString();
  }

  TBookmark BookmarkOf(const QModelIndex &AIndex) const
  {
    // Group rows and invalid indexes give -1, which callers test for.
    if (!AIndex.isValid() || AIndex.internalId() == 0)
      return -1;
    // internalId minus one is the group's index, and the index's row is the position in that
    // group's Rows.
    return FGroups[size_t(AIndex.internalId() - 1)].Rows[size_t(AIndex.row())];
  }

  QModelIndex IndexOf(TBookmark ARecord, int AColumn) const
  {
    // Scans every group; a bookmark not found gives an invalid index.
    for (size_t g = 0; g < FGroups.size(); ++g)
      for (size_t r = 0; r < FGroups[g].Rows.size(); ++r)
        if (FGroups[g].Rows[r] == ARecord)
          return createIndex(int(r), AColumn, quintptr(g + 1));
    return QModelIndex();
  }

  QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent) const override
  {
    // Top-level rows are groups, marked with internalId 0.
    if (!AParent.isValid())
      return ARow >= 0 && ARow < int(FGroups.size()) ? createIndex(ARow, AColumn, quintptr(0)) : QModelIndex();
    // Only groups have children; child rows are leaves.
    if (AParent.internalId() != 0)
      return QModelIndex();
    const TGroup &G = FGroups[size_t(AParent.row())];
    // A child stores its parent's row plus one, which keeps 0 free for groups: row 2 of group 1
    // becomes createIndex(2, column, 2).
    return ARow >= 0 && ARow < int(G.Rows.size()) ? createIndex(ARow, AColumn, quintptr(AParent.row() + 1))
                                                  : QModelIndex();
  }
  QModelIndex parent(const QModelIndex &AChild) const override
  {
    if (!AChild.isValid() || AChild.internalId() == 0)
      return QModelIndex();
    // A child's parent is always the group's column 0.
    return createIndex(int(AChild.internalId() - 1), 0, quintptr(0));
  }
  int rowCount(const QModelIndex &AParent) const override
  {
    if (!AParent.isValid())
      return int(FGroups.size());
    // Only column 0 of a group has children, as a tree view expects.
    if (AParent.internalId() != 0 || AParent.column() != 0)
      return 0;
    return int(FGroups[size_t(AParent.row())].Rows.size());
  }
  int columnCount(const QModelIndex &) const override { return colCount; }

  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
  {
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
      return QVariant();
    static const char *const Captions[colCount] = {"Text", "Menge", "Einheit", "Betrag", "Total", "Disposition",
                                                  "Typ"};
    // ASection indexes Captions directly, so it must be below colCount.
    return QCoreApplication::translate("TDlgRaumDetails", Captions[ASection]);
  }

  QVariant data(const QModelIndex &AIndex, int ARole) const override
  {
    if (!AIndex.isValid())
      return QVariant();
    if (AIndex.internalId() == 0) {
      // A group row shows what the "Typ : " rule leaves: the type's name.
      if (ARole == Qt::DisplayRole && AIndex.column() == 0)
        return TRaumDetails::TypDisplayText(QStringLiteral("Typ : ") + FGroups[size_t(AIndex.row())].Name);
      // A group row shows text only in column 0; its other cells and roles are empty.
      return QVariant();
    }
    TMemTable &Z = FPresenter.qZusatz;
    const TBookmark Row = BookmarkOf(AIndex);
    const TField &F = Z.FieldByName(FieldOf(AIndex.column()));
    // The row's calculation kind decides, cell by cell, the background and whether the cell can be
    // edited.
    const QVariant Kind = Z.RecordValue(Row, Z.FieldByName(QStringLiteral("orztBerechnung")).Index());
    switch (ARole) {
    case Qt::DisplayRole: {
      const QVariant Cell = Z.RecordCell(Row, F.Index());
      // Disposition and Typ show the text of the matching item rather than the stored id; other
      // columns use the field's display format.
      if (AIndex.column() == colDisposition)
        return ItemText(FPresenter.DispositionItems, Z.RecordValue(Row, F.Index()));
      if (AIndex.column() == colTyp)
        return TypName(int(Z.RecordInt(Row, F.Index())));
      return F.DisplayTextOf(Cell);
    }
    // EditRole gives the raw value, which the delegate reads for its editors.
    case Qt::EditRole: return Z.RecordValue(Row, F.Index());
    case Qt::BackgroundRole:
      // cxValue: the editable look of the grid styles.
      if (TRaumDetails::CellValueStyle(F.FieldName(), Kind) && bfwGridStyleManager()->StyleFieldEditor().Color.isValid())
        return bfwGridStyleManager()->StyleFieldEditor().Color;
      return QVariant();
    case Qt::ForegroundRole:
      // cxReadOnly: grey text.
      if (!TRaumDetails::CellEditable(F.FieldName(), Kind.toInt()))
        return QColor(Qt::gray);
      return QVariant();
    case Qt::TextAlignmentRole:
      if (AIndex.column() == colMenge || AIndex.column() == colBetrag || AIndex.column() == colTotal)
        return int(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    default: return QVariant();
    }
  }

  // setData checks these flags too, so a cell shown read-only cannot be written through the model
  // either.
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override
  {
    if (!AIndex.isValid() || AIndex.internalId() == 0)
      return Qt::ItemIsEnabled; // group rows take no focus
    Qt::ItemFlags R = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TMemTable &Z = FPresenter.qZusatz;
    const int Kind = int(Z.RecordInt(BookmarkOf(AIndex), Z.FieldByName(QStringLiteral("orztBerechnung")).Index()));
    if (TRaumDetails::CellEditable(FieldOf(AIndex.column()), Kind))
      R |= Qt::ItemIsEditable;
    return R;
  }

  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) override
  {
    if (ARole != Qt::EditRole || !(flags(AIndex) & Qt::ItemIsEditable))
      return false;
    TMemTable &Z = FPresenter.qZusatz;
    // The edit goes to the current record, so qZusatz's cursor is moved to this row first; a
    // bookmark it cannot reach refuses the edit.
    if (!Z.GotoBookmark(BookmarkOf(AIndex)))
      return false;
    // A CheckInput message is shown and the value dropped before the table is put into edit state.
    if (const QString Refused = Z.FieldByName(FieldOf(AIndex.column())).CheckInput(AValue); !Refused.isEmpty()) {
      ShowMessageDialog(Refused, mtWarning, mbOK);
      return false;
    }
    try {
      Z.Edit();
      TField &F = Z.FieldByName(FieldOf(AIndex.column()));
      // An invalid value or a blank string clears the field instead of storing text; typing only
      // spaces into Menge clears it.
      if (!AValue.isValid() || (AValue.typeId() == QMetaType::QString && AValue.toString().trimmed().isEmpty()))
        F.Clear();
      else
        F.SetValue(AValue);
      Z.Post();
    } catch (const Exception &E) {
      Z.Cancel();
      ShowMessageDialog(E.Message(), mtError, mbOK);
      return false;
    }
    Q_EMIT dataChanged(AIndex, AIndex);
    return true;
  }

  static QString ItemText(const std::vector<TRaumDetails::TComboItem> &AItems, const QVariant &AValue)
  {
    for (const auto &I : AItems)
      if (I.Value.isValid() == AValue.isValid() && (!AValue.isValid() || I.Value.toInt() == AValue.toInt()))
        return I.Text;
    return QString();
  }

private:
  struct TGroup
  {
    int Typ;
    QString Name;
    std::vector<TBookmark> Rows;
  };
  TRaumDetails &FPresenter;
  std::vector<TGroup> FGroups;
};

namespace {

// The "Disposition" cells choose from the plan items; the other cells are
// the grid's own (its number editor for "Menge" and "Betrag"). A grid
// delegate, so that the grid styles keep it.
class TDispoDelegate : public TGridItemDelegate
{
public:
  TDispoDelegate(TRaumDetails &APresenter, QAbstractItemView *AView) : TGridItemDelegate(AView), FPresenter(APresenter) {}

  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
  {
    if (AIndex.column() != TRaumZusatzModel::colDisposition)
      return TGridItemDelegate::createEditor(AParent, AOption, AIndex);
    auto *C = new QComboBox(AParent);
    // The first entry has no value, so choosing it clears the disposition through setData's rule
    // for invalid values.
    C->addItem(QString(), QVariant());
    for (const auto &I : FPresenter.DispositionItems)
      C->addItem(I.Text, I.Value);
    return C;
  }
  void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
  {
    if (auto *C = qobject_cast<QComboBox *>(AEditor)) {
      const QVariant V = AIndex.data(Qt::EditRole);
      // findData returns -1 for an unknown value, which is clamped to 0, the empty entry.
      C->setCurrentIndex(V.isValid() ? std::max(0, C->findData(V.toInt())) : 0);
      return;
    }
    TGridItemDelegate::setEditorData(AEditor, AIndex);
  }
  void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override
  {
    if (auto *C = qobject_cast<QComboBox *>(AEditor)) {
      // The empty entry's currentData is an invalid QVariant, which setData turns into a cleared
      // field.
      AModel->setData(AIndex, C->currentData(), Qt::EditRole);
      return;
    }
    TGridItemDelegate::setModelData(AEditor, AModel, AIndex);
  }

private:
  TRaumDetails &FPresenter;
};

void FillCombo(TbcxDBComboBox *ACombo, const std::vector<TRaumDetails::TComboItem> &AItems)
{
  // Earlier items are removed first; each new item gets tag 0.
  ACombo->clear();
  for (const auto &I : AItems)
    ACombo->AddItem(I.Value, I.Text, 0);
}

} // namespace

TDlgRaumDetails::TDlgRaumDetails(TOfferteDaten &AQuote, QWidget *AParent)
    : TbfwDataDialog(AParent), FPresenter(AQuote)
{
  setObjectName(QStringLiteral("DlgRaumDetails"));
  SetHelpContext(hcRaum);
  resize(640, 560);
  auto *Layout = new QVBoxLayout(Client());
  pages = new QTabWidget(Client());
  pages->setObjectName(QStringLiteral("pages"));
  Layout->addWidget(pages);
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  // Names the editor, makes the label its buddy and adds the form row; the label is returned for
  // the accelerator group.
  const auto Row = [&](QFormLayout *AForm, QWidget *AParent, const QString &ACaption, QWidget *AEditor,
                       const char *AName) {
    AEditor->setObjectName(QString::fromLatin1(AName));
    auto *L = new QLabel(ACaption, AParent);
    L->setBuddy(AEditor);
    AForm->addRow(L, AEditor);
    return L;
  };

  // --- Allgemein
  auto *General = new QWidget(pages);
  General->setObjectName(QStringLiteral("tabAllgemein"));
  auto *GeneralLayout = new QVBoxLayout(General);
  auto *Form = new QFormLayout();
  GeneralLayout->addLayout(Form);
  eBezeichnung = new QLineEdit(General);
  QLabel *lBezeichnung = Row(Form, General, tr("Bezeichnung"), eBezeichnung, "eBezeichnung");
  eNr = new QLineEdit(General);
  QLabel *lNr = Row(Form, General, tr("Nr"), eNr, "eNr");
  coReinigungsgruppe = new TbcxDBComboBox(General);
  QLabel *lReinigungsgruppe = Row(Form, General, tr("Reinigungsgruppe"), coReinigungsgruppe, "coReinigungsgruppe");
  coBodenbelag = new TbcxDBComboBox(General);
  QLabel *lBodenbelag = Row(Form, General, tr("Bodenbelag"), coBodenbelag, "coBodenbelag");
  eFlaeche = new QLineEdit(General);
  eFlaeche->setValidator(new TbcxNumberValidator(eFlaeche));
  QLabel *lFlaeche = Row(Form, General, tr("Fläche"), eFlaeche, "eFlaeche");
  coDispo = new TbcxDBComboBox(General);
  QLabel *lDispo = Row(Form, General, tr("Disposition"), coDispo, "coDispo");
  coBetriebswochen = new TbcxDBComboBox(General);
  lBetriebswochen = Row(Form, General, tr("Betriebswochen"), coBetriebswochen, "coBetriebswochen");
  // Load enables these three labels and their editors only for a room.
  FRaumLabels = {lFlaeche, lReinigungsgruppe, lBodenbelag};

  gbBerechnung = new QGroupBox(tr("Berechnung"), General);
  gbBerechnung->setObjectName(QStringLiteral("gbBerechnung"));
  auto *Calc = new QFormLayout(gbBerechnung);
  coAufwandberechnungart = new TbcxDBComboBox(gbBerechnung);
  lBerechnung = Row(Calc, gbBerechnung, tr("Berechnung"), coAufwandberechnungart, "coAufwandberechnungart");
  eBerechnung = new QLineEdit(gbBerechnung);
  eBerechnung->setObjectName(QStringLiteral("eBerechnung"));
  eBerechnung->setAlignment(Qt::AlignLeft);
  // The row has no caption; BindBerechnung chooses the edit's field at run time.
  Calc->addRow(QString(), eBerechnung);
  GeneralLayout->addWidget(gbBerechnung);

  gbGruppierung = new QGroupBox(tr("Gruppierung"), General);
  gbGruppierung->setObjectName(QStringLiteral("gbGruppierung"));
  auto *Groups = new QFormLayout(gbGruppierung);
  // Labels start empty and get each grouping's caption below; object names count from 1.
  for (int i = 0; i < kRaumbuchGruppierungCount; ++i) {
    coGrouping[size_t(i)] = new TbcxDBComboBox(gbGruppierung);
    lcGrouping[size_t(i)] = Row(Groups, gbGruppierung, QString(), coGrouping[size_t(i)],
                                QStringLiteral("coGrouping%1").arg(i + 1).toLatin1().constData());
    lcGrouping[size_t(i)]->setObjectName(QStringLiteral("lcGrouping%1").arg(i + 1));
  }
  GeneralLayout->addWidget(gbGruppierung);

  gbEigenschaften = new QGroupBox(tr("Eigenschaften"), General);
  gbEigenschaften->setObjectName(QStringLiteral("gbEigenschaften"));
  // The form starts empty; BuildProperties fills it on each Load.
  new QFormLayout(gbEigenschaften);
  GeneralLayout->addWidget(gbEigenschaften);
  GeneralLayout->addStretch(1);
  pages->addTab(General, tr("Allgemein"));

  // --- Raumzusätze
  tabRaumzusaetze = new QWidget(pages);
  tabRaumzusaetze->setObjectName(QStringLiteral("tabRaumzusaetze"));
  auto *Additions = new QVBoxLayout(tabRaumzusaetze);
  auto *Buttons = new QHBoxLayout();
  mbZusatzHinzufuegen = new QToolButton(tabRaumzusaetze);
  mbZusatzHinzufuegen->setObjectName(QStringLiteral("mbZusatzHinzufuegen"));
  mbZusatzHinzufuegen->setText(tr("Hinzufügen"));
  mbZusatzHinzufuegen->setPopupMode(QToolButton::InstantPopup);
  // InstantPopup opens the menu on a click; FillAddMenu refills it on each Load.
  mbZusatzHinzufuegen->setMenu(new QMenu(mbZusatzHinzufuegen));
  mbZusatzEntfernen = new QToolButton(tabRaumzusaetze);
  mbZusatzEntfernen->setObjectName(QStringLiteral("mbZusatzEntfernen"));
  mbZusatzEntfernen->setText(tr("Ent&fernen..."));
  connect(mbZusatzEntfernen, &QToolButton::clicked, this, &TDlgRaumDetails::mbZusatzEntfernenClick);
  Buttons->addWidget(mbZusatzHinzufuegen);
  Buttons->addWidget(mbZusatzEntfernen);
  Buttons->addStretch(1);
  Additions->addLayout(Buttons);
  gridZusatz = new QTreeView(tabRaumzusaetze);
  gridZusatz->setObjectName(QStringLiteral("gridZusatz"));
  FModel = new TRaumZusatzModel(FPresenter, this);
  gridZusatz->setModel(FModel);
  gridZusatz->setItemDelegate(new TDispoDelegate(FPresenter, gridZusatz));
  // AnyKeyPressed lets typing start an edit in an editable cell.
  gridZusatz->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
  bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack | gsEditable, gridZusatz);
  Additions->addWidget(gridZusatz);
  pages->addTab(tabRaumzusaetze, tr("Raumzusätze"));

  // --- Bemerkungen
  auto *Notes = new QWidget(pages);
  Notes->setObjectName(QStringLiteral("tabBemerkungen"));
  auto *NotesLayout = new QFormLayout(Notes);
  reText = new QPlainTextEdit(Notes);
  QLabel *lText = Row(NotesLayout, Notes, tr("Bemerkungen"), reText, "reText");
  reNotizen = new QPlainTextEdit(Notes);
  QLabel *lNotizen = Row(NotesLayout, Notes, tr("Interne Notizen"), reNotizen, "reNotizen");
  // eventFilter uses this to refresh the additions tab's icon when the remarks lose focus.
  reText->installEventFilter(this);
  pages->addTab(Notes, tr("Bemerkungen"));
  pages->setCurrentIndex(0);

  for (QLabel *L : {lBezeichnung, lNr, lReinigungsgruppe, lBodenbelag, lFlaeche, lDispo, lBerechnung, lText,
                    lNotizen, lBetriebswochen})
    bfwAddLabel(Group, L, L->buddy(), ipNormal, ioAccelerator | ioColon);
  btnOK->setText(tr("Speichern"));
  Group->AddButton(btnOK);
  FAccelerators.ApplyAccelerators();

  // What the form knows before a node is loaded.
  lBetriebswochen->setVisible(FPresenter.BetriebswochenVisible);
  coBetriebswochen->setVisible(FPresenter.BetriebswochenVisible);
  FillCombo(coBetriebswochen, FPresenter.BetriebswochenItems);
  gbGruppierung->setVisible(FPresenter.GruppierungVisible);
  // Groupings must not have more entries than there are grouping combos,
  // kRaumbuchGruppierungCount.
  for (size_t i = 0; i < FPresenter.Groupings.size(); ++i) {
    const auto &G = FPresenter.Groupings[i];
    lcGrouping[i]->setVisible(G.Visible);
    coGrouping[i]->setVisible(G.Visible);
    lcGrouping[i]->setText(G.Caption);
    FillCombo(coGrouping[i], G.Items);
  }
  FillCombo(coAufwandberechnungart, TRaumDetails::BerechnungItems());
  FillCombo(coBodenbelag, FPresenter.BodenbelagItems());
  FillCombo(coReinigungsgruppe, FPresenter.ReinigungsgruppeItems());
  FillCombo(coDispo, FPresenter.DispoItems());

  // Field changes go to dsDataDataChange, which may rebind the calculation edit.
  dsData.OnDataChange = [this](TDataSource &, TField *AField) { dsDataDataChange(AField); };
}

TDlgRaumDetails::~TDlgRaumDetails()
{
  // The handler is removed before Close, so changes that Close causes reach no handler of this
  // dialog.
  dsData.OnDataChange = TDataEvent<TDataSource &, TField *>::THandler();
  FPresenter.Close();
}

void TDlgRaumDetails::Load()
{
  TbfwDataDialog::Load();
  // The caption and all visibility flags below are read only after the presenter has loaded.
  FPresenter.Load();
  setWindowTitle(FPresenter.Caption);
  TDataSet *D = dsData.DataSet();
  // Bindings from an earlier Load are deleted before new ones are put on the current dataset.
  qDeleteAll(FBindings);
  FBindings.clear();
  FBindings << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("Bezeichnung"))
            << new TbcxDBEditBinding(eNr, D, QStringLiteral("Nr"))
            << new TbcxDBEditBinding(eFlaeche, D, QStringLiteral("Flaeche"), bvFloat)
            << new TbcxDBEditBinding(reText, D, QStringLiteral("Text"))
            << new TbcxDBEditBinding(reNotizen, D, QStringLiteral("OffertText"));
  coBodenbelag->SetDataBinding(D, QStringLiteral("FkObjektVertragBodenbelag"));
  coReinigungsgruppe->SetDataBinding(D, QStringLiteral("FkObjektVertragReinigungsgruppe"));
  coDispo->SetDataBinding(D, QStringLiteral("FkObjektDispositionsplan"));
  coAufwandberechnungart->SetDataBinding(D, QStringLiteral("FkAufwandBerechnungsart"));
  coBetriebswochen->SetDataBinding(D, QStringLiteral("Betriebswochen"));
  for (int i = 0; i < kRaumbuchGruppierungCount; ++i)
    coGrouping[size_t(i)]->SetDataBinding(D, QStringLiteral("Gruppierung%1").arg(i + 1));

  gbBerechnung->setVisible(FPresenter.BerechnungVisible);
  for (QLabel *L : FRaumLabels) {
    L->setEnabled(FPresenter.IsRoom);
    L->buddy()->setEnabled(FPresenter.IsRoom);
  }
  BuildProperties();
  FillAddMenu();
  pages->setTabVisible(pages->indexOf(tabRaumzusaetze), FPresenter.RaumzusaetzeVisible);
  FModel->Rebuild();
  // Expanding shows every group's rows; with no groups nothing is selected.
  gridZusatz->expandAll();
  // Row 1 is the first data row (the first group's first row).
  if (FModel->rowCount(QModelIndex()) > 0)
    gridZusatz->setCurrentIndex(FModel->index(0, 0, FModel->index(0, 0, QModelIndex())));
  // BindBerechnung runs last, once the presenter has its node.
  BindBerechnung();
  UpdateTabImages();
}

void TDlgRaumDetails::BuildProperties()
{
  // The cast relies on the constructor having given this box a QFormLayout.
  auto *Form = static_cast<QFormLayout *>(gbEigenschaften->layout());
  // QFormLayout::removeRow deletes the row's label and editor, so the old property edits go before
  // the list is cleared.
  while (Form->rowCount() > 0)
    Form->removeRow(0);
  Eigenschaften.clear();
  for (const auto &P : FPresenter.Properties) {
    auto *E = new QLineEdit(gbEigenschaften);
    E->setObjectName(QStringLiteral("eEigenschaft%1").arg(P.TypID));
    E->setValidator(new TbcxNumberValidator(E));
    // An invalid value shows as an empty field.
    E->setText(P.Value.isValid() ? FloatToEditText(P.Value.toDouble()) : QString());
    // What was shown, to tell a field left alone from one typed in.
    E->setProperty("shownText", E->text());
    Form->addRow(P.Caption, E);
    Eigenschaften << E;
  }
  gbEigenschaften->setVisible(FPresenter.EigenschaftenVisible);
}

void TDlgRaumDetails::FillAddMenu()
{
  QMenu *Menu = mbZusatzHinzufuegen->menu();
  Menu->clear();
  for (const auto &E : FPresenter.AddEntries) {
    const int Typ = E.TypID;
    // Typ is captured by value, because the action fires long after this loop.
    Menu->addAction(E.Text, this, [this, Typ] {
      if (!FPresenter.Add(Typ))
        return;
      FModel->Rebuild();
      gridZusatz->expandAll();
      // After Add the cursor of qZusatz is on the new row, so its bookmark finds the row in the
      // rebuilt model and editing opens on its text cell.
      const QModelIndex I = FModel->IndexOf(FPresenter.qZusatz.GetBookmark(), TRaumZusatzModel::colText);
      gridZusatz->setCurrentIndex(I);
      gridZusatz->edit(I);
      UpdateTabImages();
    });
  }
}

void TDlgRaumDetails::mbZusatzEntfernenClick()
{
  // A group row or no selection gives -1, so Remove is not called then.
  const TBookmark Row = FModel->BookmarkOf(gridZusatz->currentIndex());
  if (Row < 0 || !FPresenter.qZusatz.GotoBookmark(Row))
    return;
  FPresenter.Remove();
  FModel->Rebuild();
  gridZusatz->expandAll();
  UpdateTabImages();
}

void TDlgRaumDetails::UpdateTabImages()
{
  // Refreshed after load, add, remove and when the remarks lose focus.
  pages->setTabIcon(pages->indexOf(tabRaumzusaetze), FPresenter.HasZusatzRows() ? wdgSmallImage(163) : QIcon());
}

void TDlgRaumDetails::dsDataDataChange(TField *AField)
{
  // A change without a field is handled like a change of the calculation kind.
  if (!AField || AField->FieldName().compare(QLatin1String("FkAufwandBerechnungsart"), Qt::CaseInsensitive) == 0)
    BindBerechnung();
}

void TDlgRaumDetails::BindBerechnung()
{
  const QString Field = FPresenter.Node() ? FPresenter.BerechnungField() : QString();
  // Returns early when the field is the same and already bound, or the same and empty: "" to ""
  // keeps the edit disabled, and "X" to "X" keeps its binding.
  if (Field == FBerechnungField && (FBerechnungBinding || Field.isEmpty()))
    return;
  // The old binding is dropped before a new field is bound; an empty field leaves the edit cleared
  // and disabled.
  delete FBerechnungBinding;
  FBerechnungBinding = nullptr;
  FBerechnungField = Field;
  if (Field.isEmpty()) {
    eBerechnung->clear();
    eBerechnung->setEnabled(false);
    return;
  }
  FBerechnungBinding = new TbcxDBEditBinding(eBerechnung, dsData.DataSet(), Field, bvFloat);
  // The field's display format is copied so the edit shows the value the way the field does.
  FBerechnungBinding->SetDisplayFormat(dsData.DataSet()->FieldByName(Field).DisplayFormat);
  eBerechnung->setEnabled(true);
}

bool TDlgRaumDetails::CommitEditors()
{
  // Focusing OK commits no Qt editor: a cell editor of the grid and the
  // bound edits write what they show now.
  // An open cell editor is a child of the grid's viewport.
  for (QWidget *Editor : gridZusatz->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
    if (Editor->isVisible()) {
      QMetaObject::invokeMethod(gridZusatz, "commitData", Q_ARG(QWidget *, Editor));
      QMetaObject::invokeMethod(gridZusatz, "closeEditor", Q_ARG(QWidget *, Editor),
                                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
  // The first value refused has said why; the dialog stays open.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  if (FBerechnungBinding && !FBerechnungBinding->Commit())
    return false;
  for (int i = 0; i < Eigenschaften.size() && i < int(FPresenter.Properties.size()); ++i) {
    // Text still equal to what BuildProperties showed is skipped, so a value that was only
    // displayed keeps its stored QVariant as it was.
    if (Eigenschaften[i]->text() == Eigenschaften[i]->property("shownText").toString())
      continue;
    const QString Text = Eigenschaften[i]->text().trimmed();
    double Value = 0;
    // Empty text is allowed and becomes an invalid QVariant; text that does not parse stops the
    // save with focus on that field.
    if (!Text.isEmpty() && !TypedTextToFloat(Text, Value)) {
      bcxShowInvalidValue();
      Eigenschaften[i]->setFocus();
      return false;
    }
    const QVariant Entered = Text.isEmpty() ? QVariant() : QVariant(Value);
    TRaumDetails::TProperty &P = FPresenter.Properties[size_t(i)];
    // PropertyError checks the value against the property's calculation kind; a refusal stops the
    // save there.
    if (const QString Refused = TRaumDetails::PropertyError(P.Berechnung, Entered); !Refused.isEmpty()) {
      ShowMessageDialog(Refused, mtWarning, mbOK);
      Eigenschaften[i]->setFocus();
      return false;
    }
    // Properties are written one by one, so those before a refused one are already stored.
    P.Value = Entered;
  }
  return true;
}

bool TDlgRaumDetails::Validate()
{
  // Only the name is checked here, by the etRaumbuch input rules.
  const QString Refused = EingabeFehler(etRaumbuch, QStringLiteral("Bezeichnung"), eBezeichnung->text());
  if (Refused.isEmpty())
    return true;
  ShowMessageDialog(Refused, mtWarning, mbOK);
  eBezeichnung->setFocus();
  return false;
}

bool TDlgRaumDetails::Save()
{
  // Focus moves to OK before the explicit commits below.
  btnOK->setFocus();
  if (!CommitEditors())
    return false;
  if (!FPresenter.Save()) {
    // The rows the grid now holds know their stored additions.
    FModel->Rebuild();
    gridZusatz->expandAll();
    // False keeps the dialog open.
    return false;
  }
  // The base Save runs only after the presenter has saved.
  return TbfwDataDialog::Save();
}

void TDlgRaumDetails::done(int AResult)
{
  // The presenter is closed before the base dialog finishes, whatever the result.
  FPresenter.Close();
  TbfwDataDialog::done(AResult);
}

void TDlgRaumDetails::showEvent(QShowEvent *AEvent)
{
  TbfwDataDialog::showEvent(AEvent);
  // Each show puts the focus on the name.
  eBezeichnung->setFocus();
}

bool TDlgRaumDetails::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == reText && AEvent->type() == QEvent::FocusOut)
    UpdateTabImages();
  return TbfwDataDialog::eventFilter(AWatched, AEvent);
}
