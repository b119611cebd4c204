/*
 * Edits one cleaning group in a tabbed dialog: its number, name, disposition, category and area
 * type, the guideline performances per covering, the computed ones, the guideline corrections, the
 * disposition-plan and control-cleaning factors, and a grid of the activity list. The constructor
 * only builds and wires widgets; Load creates a TReinigungsgruppePresenter over the dialog's
 * dataset, then fills the combo boxes, binds the edits, sets captions and visibility and builds
 * the grid, in that order. The grid, its Leistung delegate, the corrections list and the buttons
 * all read and write through the presenter. Save and the calculate buttons first commit every edit
 * binding and stop if one refuses its value.
 */
#include "calculation/ui/uDlgReinigungsgruppe.h"

#include "calculation/ui/uDlgRichtleistungskorrektur.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "framework/ui/ubfwGridStyle.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The column "Leistung": shows the row's own performance or, greyed and in
// italics, the activity's default; edits the own one through the presenter,
// which refuses a text without a value above 0.
class TLeistungDelegate : public QStyledItemDelegate
{
public:
  // Keeps references only, so the presenter and the item model must outlive the delegate.
  TLeistungDelegate(TReinigungsgruppePresenter &APresenter, TDataSetItemModel &AModel, QObject *AParent)
      : QStyledItemDelegate(AParent), FPresenter(APresenter), FModel(AModel)
  {
  }

  // Maps a view index through the grid's proxies to the dataset model and returns that record's
  // bookmark, or -1 when the row has no source record.
  TBookmark Record(const QModelIndex &AIndex) const
  {
    const QModelIndex Source = GridSourceIndex(AIndex);
    return Source.isValid() ? FModel.BookmarkOf(Source) : -1;
  }

protected:
  // Leaves rows without a record styled as the base class does; for record rows the shown text
  // comes from the presenter, not the model.
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
  {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    const TBookmark B = Record(AIndex);
    if (B < 0)
      return;
    AOption->text = FPresenter.LeistungText(B);
    if (FPresenter.LeistungIstVorgabe(B)) {
      AOption->font.setItalic(true);
      AOption->palette.setColor(QPalette::Text, Qt::gray);
    }
  }

public:
  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &, const QModelIndex &) const override
  {
    return new QLineEdit(AParent);
  }
  // The edit text can differ from the display text, which may show the activity's default.
  void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
  {
    const TBookmark B = Record(AIndex);
    static_cast<QLineEdit *>(AEditor)->setText(B < 0 ? QString() : FPresenter.LeistungEditText(B));
  }
  // The model argument is unused: the presenter writes to the current record of qLV, so the
  // dataset is first moved to the row's bookmark, and nothing is written if that fails.
  void setModelData(QWidget *AEditor, QAbstractItemModel *, const QModelIndex &AIndex) const override
  {
    const TBookmark B = Record(AIndex);
    TDataSet &Q = FPresenter.qLV();
    if (B < 0 || !Q.GotoBookmark(B))
      return;
    if (!FPresenter.SetLeistungText(static_cast<QLineEdit *>(AEditor)->text()))
      ShowMessageDialog(TReinigungsgruppePresenter::FalscheEingabe(), mtError, mbOK);
  }
  // Handles only tooltips of record rows; everything else goes to the base class. Returning true
  // marks the event handled even when the tooltip is hidden.
  bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                 const QModelIndex &AIndex) override
  {
    const TBookmark B = Record(AIndex);
    if (AEvent->type() != QEvent::ToolTip || B < 0)
      return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    const QString Hint = FPresenter.LeistungHint(B);
    if (Hint.isEmpty())
      QToolTip::hideText();
    else
      // One row below the cell.
      QToolTip::showText(AView->viewport()->mapToGlobal(AOption.rect.bottomLeft() + QPoint(0, AOption.rect.height())),
                         Hint, AView);
    return true;
  }

private:
  TReinigungsgruppePresenter &FPresenter;
  TDataSetItemModel &FModel;
};

// A line edit named for lookup by object name, whose input is checked by TbcxNumberValidator;
// parent and name are all that differ between the callers.
QLineEdit *FloatEdit(QWidget *AParent, const char *AName)
{
  auto *E = new QLineEdit(AParent);
  E->setObjectName(QString::fromLatin1(AName));
  E->setValidator(new TbcxNumberValidator(E));
  return E;
}

} // namespace

// Builds widgets and connections only; no data is read until Load.
TDlgReinigungsgruppe::TDlgReinigungsgruppe(TCalcDataAccess &AData, TDataSet &AVertrag, TDataSet &APlaene,
                                           TReinigungsgruppeOptionen AOptionen, QWidget *AParent)
    : TDlgDataDialog(AParent), FData(AData), FVertrag(AVertrag), FPlaene(APlaene), FOptionen(AOptionen)
{
  setObjectName(QStringLiteral("DlgReinigungsgruppe"));
  setWindowTitle(tr("Reinigungsgruppe"));
  SetHelpContext(hcReinigungsgruppe);
  resize(720, 620);
  // Every label made by Row is kept with its editor here so the accelerator group further down can
  // give them letters.
  QList<QPair<QLabel *, QWidget *>> Labels;
  auto Row = [&](QFormLayout *AForm, QWidget *AParent, const QString &ACaption, QWidget *AEditor) {
    auto *L = new QLabel(ACaption, AParent);
    L->setBuddy(AEditor);
    AForm->addRow(L, AEditor);
    Labels << qMakePair(L, AEditor);
    return L;
  };

  // --- "Allgemein"
  auto *Main = new QVBoxLayout(tabAllgemein);
  auto *Top = new QFormLayout();
  eNr = new QLineEdit(tabAllgemein);
  eNr->setObjectName(QStringLiteral("eNr"));
  eBezeichnung = new QLineEdit(tabAllgemein);
  eBezeichnung->setObjectName(QStringLiteral("eBezeichnung"));
  coStandardDispoQ1 = new QComboBox(tabAllgemein);
  coStandardDispoQ1->setObjectName(QStringLiteral("coStandardDispoQ1"));
  coKategorie = new QComboBox(tabAllgemein);
  coKategorie->setObjectName(QStringLiteral("coKategorie"));
  coKategorie->setEditable(true);
  coKategorie->setInsertPolicy(QComboBox::NoInsert);
  coFlaechentyp = new TbcxDBComboBox(tabAllgemein);
  coFlaechentyp->setObjectName(QStringLiteral("coFlaechentyp"));
  Row(Top, tabAllgemein, tr("Nr"), eNr);
  Row(Top, tabAllgemein, tr("Bezeichnung"), eBezeichnung);
  Row(Top, tabAllgemein, tr("Disposition"), coStandardDispoQ1);
  Row(Top, tabAllgemein, tr("Kategorie"), coKategorie);
  Row(Top, tabAllgemein, tr("Flächentyp"), coFlaechentyp);
  Main->addLayout(Top);

  auto *Guidelines = new QHBoxLayout();
  lgRichtleistungen = new QGroupBox(tr("Richtleistungen"), tabAllgemein);
  lgRichtleistungen->setObjectName(QStringLiteral("lgRichtleistungen"));
  auto *RL = new QFormLayout(lgRichtleistungen);
  lgBerechneteRichtleistungen = new QGroupBox(tr("Berechnete Richtleistungen"), tabAllgemein);
  lgBerechneteRichtleistungen->setObjectName(QStringLiteral("lgBerechneteRichtleistungen"));
  auto *RLB = new QFormLayout(lgBerechneteRichtleistungen);
  // The five coverings are named A to E: eBTA to eBTE hold the entered guideline performances,
  // eaBTA to eaBTE the computed ones, bound in Bind to orgRichtleistungBelag1..5 and
  // orgRichtleistungBelag1B..5B.
  const char *const Letters = "ABCDE";
  for (int i = 0; i < 5; ++i) {
    eBT[size_t(i)] = FloatEdit(lgRichtleistungen, qPrintable(QStringLiteral("eBT") + QLatin1Char(Letters[i])));
    // The row caption stays empty here; UpdateCaptions fills it from the presenter after Load.
    lcBT[size_t(i)] = Row(RL, lgRichtleistungen, QString(), eBT[size_t(i)]);
    lcBT[size_t(i)]->setObjectName(QStringLiteral("lcBT") + QLatin1Char(Letters[i]));
    eaBT[size_t(i)] =
        FloatEdit(lgBerechneteRichtleistungen, qPrintable(QStringLiteral("eaBT") + QLatin1Char(Letters[i])));
    // Computed values are only shown; they change through Berechnen and Übernehmen.
    eaBT[size_t(i)]->setReadOnly(true);
    lcaBT[size_t(i)] = new QLabel(lgBerechneteRichtleistungen);
    lcaBT[size_t(i)]->setObjectName(QStringLiteral("lcaBT") + QLatin1Char(Letters[i]));
    RLB->addRow(lcaBT[size_t(i)], eaBT[size_t(i)]);
  }
  coBerechnungsmodus = new TbcxDBComboBox(lgBerechneteRichtleistungen);
  coBerechnungsmodus->setObjectName(QStringLiteral("coBerechnungsmodus"));
  lcBerechnung = Row(RLB, lgBerechneteRichtleistungen, tr("Berechnung"), coBerechnungsmodus);
  auto *Buttons = new QHBoxLayout();
  btnBerechnen = new QPushButton(tr("Berechnen"), lgBerechneteRichtleistungen);
  btnBerechnen->setObjectName(QStringLiteral("btnBerechnen"));
  btnUebernehmen = new QPushButton(tr("Übernehmen"), lgBerechneteRichtleistungen);
  btnUebernehmen->setObjectName(QStringLiteral("btnUebernehmen"));
  Buttons->addWidget(btnBerechnen);
  Buttons->addWidget(btnUebernehmen);
  RLB->addRow(Buttons);
  Guidelines->addWidget(lgRichtleistungen);
  Guidelines->addWidget(lgBerechneteRichtleistungen);
  Main->addLayout(Guidelines);

  lgRichtleistungskorrektur = new QGroupBox(tr("Richtleistungskorrektur"), tabAllgemein);
  lgRichtleistungskorrektur->setObjectName(QStringLiteral("lgRichtleistungskorrektur"));
  auto *RK = new QGridLayout(lgRichtleistungskorrektur);
  chkKorrektur = new QCheckBox(tr("Korrekturen aktivieren"), lgRichtleistungskorrektur);
  chkKorrektur->setObjectName(QStringLiteral("chkKorrektur"));
  lvRichtleistungskorrektur = new QTreeWidget(lgRichtleistungskorrektur);
  lvRichtleistungskorrektur->setObjectName(QStringLiteral("lvRichtleistungskorrektur"));
  lvRichtleistungskorrektur->setRootIsDecorated(false);
  btnRKAdd = new QPushButton(tr("Hinzufügen"), lgRichtleistungskorrektur);
  btnRKAdd->setObjectName(QStringLiteral("btnRKAdd"));
  btnRKEdit = new QPushButton(tr("Bearbeiten"), lgRichtleistungskorrektur);
  btnRKEdit->setObjectName(QStringLiteral("btnRKEdit"));
  btnRKDel = new QPushButton(tr("Entfernen"), lgRichtleistungskorrektur);
  btnRKDel->setObjectName(QStringLiteral("btnRKDel"));
  RK->addWidget(chkKorrektur, 0, 0, 1, 2);
  RK->addWidget(lvRichtleistungskorrektur, 1, 0, 4, 1);
  RK->addWidget(btnRKAdd, 1, 1);
  RK->addWidget(btnRKEdit, 2, 1);
  RK->addWidget(btnRKDel, 3, 1);
  Main->addWidget(lgRichtleistungskorrektur);

  auto *Factors = new QHBoxLayout();
  lgDispoFaktor = new QGroupBox(tr("Dispositionsplantyp-Faktor"), tabAllgemein);
  lgDispoFaktor->setObjectName(QStringLiteral("lgDispoFaktor"));
  auto *DF = new QFormLayout(lgDispoFaktor);
  // Three factor rows, but only the second and third are bound in Bind to
  // orgDispoplanGruppeFaktor2 and 3.
  for (int i = 0; i < 3; ++i) {
    eDispoGruppeFaktor[size_t(i)] =
        FloatEdit(lgDispoFaktor, qPrintable(QStringLiteral("eDispoGruppeFaktor%1").arg(i + 1)));
    lcDispoGruppeFaktor[size_t(i)] = new QLabel(lgDispoFaktor);
    lcDispoGruppeFaktor[size_t(i)]->setObjectName(QStringLiteral("lcDispoGruppeFaktor%1").arg(i + 1));
    DF->addRow(lcDispoGruppeFaktor[size_t(i)], eDispoGruppeFaktor[size_t(i)]);
  }
  // The first factor is a fixed 100% and has no field behind it.
  eDispoGruppeFaktor[0]->setText(QStringLiteral("100%"));
  eDispoGruppeFaktor[0]->setReadOnly(true);
  Factors->addWidget(lgDispoFaktor);
  lcFaktorKR = new QWidget(tabAllgemein);
  lcFaktorKR->setObjectName(QStringLiteral("lcFaktorKR"));
  auto *KR = new QFormLayout(lcFaktorKR);
  eKontrollreinigungFaktor = FloatEdit(lcFaktorKR, "eKontrollreinigungFaktor");
  lKontrollreinigung = Row(KR, lcFaktorKR, tr("Kontrollreinigung"), eKontrollreinigungFaktor);
  chkKRStandard = new QCheckBox(tr("Standard benutzen"), tabAllgemein);
  chkKRStandard->setObjectName(QStringLiteral("chkKRStandard"));
  KR->addRow(chkKRStandard);
  Factors->addWidget(lcFaktorKR);
  Main->addLayout(Factors);
  Main->addStretch();

  // --- "Leistungsverzeichnis"
  tabLeistungsverzeichnis = AddPage(tr("Leistungsverzeichnis"), QStringLiteral("tabLeistungsverzeichnis"));
  auto *LV = new QVBoxLayout(tabLeistungsverzeichnis);
  auto *Checks = new QHBoxLayout();
  chkLVUsed = new QCheckBox(tr("Nur verwendete anzeigen"), tabLeistungsverzeichnis);
  chkLVUsed->setObjectName(QStringLiteral("chkLVUsed"));
  chkRessourcen = new QCheckBox(tr("Ressource übersteuern"), tabLeistungsverzeichnis);
  chkRessourcen->setObjectName(QStringLiteral("chkRessourcen"));
  chkLeistungUebersteuern = new QCheckBox(tr("Leistung übersteuern"), tabLeistungsverzeichnis);
  chkLeistungUebersteuern->setObjectName(QStringLiteral("chkLeistungUebersteuern"));
  for (QCheckBox *B : {chkLVUsed, chkRessourcen, chkLeistungUebersteuern})
    Checks->addWidget(B);
  Checks->addStretch();
  LV->addLayout(Checks);
  gridLV = new QTableView(tabLeistungsverzeichnis);
  gridLV->setObjectName(QStringLiteral("gridLV"));
  gridLV->verticalHeader()->hide();
  LV->addWidget(gridLV);

  // The same letters every time the dialog opens.
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  // Row labels get letters first, except the two labelled later, so the checkboxes come before
  // them in the group; lcaBT and lcDispoGruppeFaktor labels were not made by Row and get no
  // letter.
  for (const auto &L : Labels)
    if (L.first != lKontrollreinigung && L.first != lcBerechnung)
      bfwAddLabel(Group, L.first, L.second, ipNormal, ioAccelerator | ioColon);
  Group->AddCheckbox(chkLVUsed);
  Group->AddCheckbox(chkRessourcen);
  bfwAddLabel(Group, lcBerechnung, coBerechnungsmodus, ipNormal, ioAccelerator | ioColon);
  Group->AddCheckbox(chkKorrektur);
  bfwAddLabel(Group, lKontrollreinigung, eKontrollreinigungFaktor, ipNormal, ioAccelerator | ioColon);

  // Both buttons share one slot, which tells Berechnen from Übernehmen by sender().
  connect(btnBerechnen, &QPushButton::clicked, this, &TDlgReinigungsgruppe::btnRichtleistungenBerechnenClick);
  connect(btnUebernehmen, &QPushButton::clicked, this, &TDlgReinigungsgruppe::btnRichtleistungenBerechnenClick);
  // Add, Edit and a double-click share one slot; only btnRKAdd starts a new entry, the others edit
  // the current item.
  connect(btnRKAdd, &QPushButton::clicked, this, &TDlgReinigungsgruppe::btnRKAddClick);
  connect(btnRKEdit, &QPushButton::clicked, this, &TDlgReinigungsgruppe::btnRKAddClick);
  connect(btnRKDel, &QPushButton::clicked, this, &TDlgReinigungsgruppe::btnRKDelClick);
  connect(lvRichtleistungskorrektur, &QTreeWidget::itemDoubleClicked, this, &TDlgReinigungsgruppe::btnRKAddClick);
  connect(chkKorrektur, &QCheckBox::clicked, this, &TDlgReinigungsgruppe::chkKorrekturPropertiesChange);
  // The lambdas pass true so the handlers know the change came from the user, unlike the calls in
  // Load, which pass false.
  connect(chkKRStandard, &QCheckBox::clicked, this, [this] { chkKRStandardPropertiesChange(true); });
  connect(chkLeistungUebersteuern, &QCheckBox::clicked, this, &TDlgReinigungsgruppe::chkLeistungUebersteuernClick);
  connect(chkLVUsed, &QCheckBox::toggled, this, &TDlgReinigungsgruppe::chkLVUsedPropertiesChange);
  connect(chkRessourcen, &QCheckBox::clicked, this, [this] { chkRessourcenClick(true); });
  // activated fires on user choice only, so setting the index in Load does not write back to the
  // presenter.
  connect(coStandardDispoQ1, &QComboBox::activated, this, [this](int AIndex) {
    if (FPresenter)
      FPresenter->SetStandardDispo(coStandardDispoQ1->itemData(AIndex));
  });
}

// The view is detached before the member model is destroyed; the bindings are raw pointers owned
// by this dialog.
TDlgReinigungsgruppe::~TDlgReinigungsgruppe()
{
  gridLV->setModel(nullptr);
  qDeleteAll(FBindings);
}

// Looks up the grid column of a dataset field through the grid helper.
int TDlgReinigungsgruppe::ColumnOf(const QString &AFieldName) const
{
  return TCXGridFunctions(gridLV).ColumnOfField(AFieldName);
}

void TDlgReinigungsgruppe::Load()
{
  // Without a dataset behind dsData there is nothing to edit and no presenter is created; Save
  // then falls back to the base class.
  TbfwDataDialog::Load();
  TDataSet *G = dsData.DataSet();
  if (!G)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The view must let go of the old model before it is destroyed, and the new presenter replaces
  // the old one that the grid's data came from.
  gridLV->setModel(nullptr);
  FModel.reset();
  FPresenter = std::make_unique<TReinigungsgruppePresenter>(FData, *G, FVertrag, FPlaene, FOptionen);
  // Lets the presenter mark the computed values as stale or current through SetLVGeaendert.
  FPresenter->OnLVGeaendert = [this](bool AValue) { SetLVGeaendert(AValue); };
  try {
    FPresenter->Load();
  } catch (const std::exception &E) {
    QApplication::restoreOverrideCursor();
    ShowMessageDialog(QString::fromUtf8(E.what()), mtError, mbOK);
    return;
  }
  pages->setCurrentIndex(0);
  coFlaechentyp->clear();
  for (const TReinigungsgruppeItem &I : TReinigungsgruppePresenter::Flaechentypen())
    coFlaechentyp->AddItem(I.Value, I.Text, 0);
  coBerechnungsmodus->clear();
  for (const TReinigungsgruppeItem &I : TReinigungsgruppePresenter::Berechnungsmodi())
    coBerechnungsmodus->AddItem(I.Value, I.Text, 0);
  coStandardDispoQ1->clear();
  for (const TReinigungsgruppeItem &I : FPresenter->StandardDispoItems())
    coStandardDispoQ1->addItem(I.Text, I.Value);
  // Index 0 is the fallback; the loop from 1 selects the item whose integer data equals the
  // presenter's standard disposition, and an invalid value keeps index 0.
  coStandardDispoQ1->setCurrentIndex(0);
  for (int i = 1; i < coStandardDispoQ1->count(); ++i)
    if (FPresenter->StandardDispo().isValid() && coStandardDispoQ1->itemData(i).toInt() == FPresenter->StandardDispo().toInt())
      coStandardDispoQ1->setCurrentIndex(i);
  coKategorie->clear();
  try {
    coKategorie->addItems(FPresenter->Kategorien());
  } catch (const std::exception &) {
    // Suggestions only: without them the field is free text still.
  }
  // UpdateCaptions must run before BuildGrid, which reads FAnzeige to hide the control-cleaning
  // column.
  Bind();
  UpdateCaptions();
  BuildGrid();
  // setChecked does not emit clicked, so the handlers are called by hand: with false, so the
  // loaded state is neither written back nor locks chkRessourcen.
  chkKRStandard->setChecked(FPresenter->KRStandard());
  chkKRStandardPropertiesChange(false);
  chkLeistungUebersteuern->setChecked(FPresenter->LeistungUebersteuern());
  // If the override was already on, this also disables the checkbox, as a user click would.
  chkLeistungUebersteuernClick();
  chkRessourcen->setChecked(FPresenter->RessourceUebersteuern());
  chkRessourcenClick(false);
  UpdateKorrekturListe();
  btnAbbrechen->setEnabled(true);
  btnOK->setText(tr("OK"));
  setWindowTitle(FPresenter->Caption());
  FAccelerators.ApplyAccelerators();
  QApplication::restoreOverrideCursor();
}

// The two combo bindings are set on every call; the edit bindings are rebuilt only when the
// dataset differs from the one bound last, and none exist for a null dataset.
void TDlgReinigungsgruppe::Bind()
{
  TDataSet *D = dsData.DataSet();
  coFlaechentyp->SetDataBinding(D, QStringLiteral("orgFkFlaechentyp"));
  coBerechnungsmodus->SetDataBinding(D, QStringLiteral("orgRichtleistungsberechnung"));
  if (D == FBound)
    return;
  qDeleteAll(FBindings);
  FBindings.clear();
  FBound = D;
  if (!D)
    return;
  FBindings << new TbcxDBEditBinding(eNr, D, QStringLiteral("orgNr"))
            << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("orgBezeichnung"))
            << new TbcxDBEditBinding(coKategorie->lineEdit(), D, QStringLiteral("orgKategorie"))
            << new TbcxDBEditBinding(chkKorrektur, D, QStringLiteral("orgRLK"))
            << new TbcxDBEditBinding(eKontrollreinigungFaktor, D, QStringLiteral("orgFaktorKR"), bvFloat);
  for (int i = 0; i < 5; ++i) {
    FBindings << new TbcxDBEditBinding(eBT[size_t(i)], D, QStringLiteral("orgRichtleistungBelag%1").arg(i + 1), bvFloat);
    FBindings << new TbcxDBEditBinding(eaBT[size_t(i)], D, QStringLiteral("orgRichtleistungBelag%1B").arg(i + 1),
                                       bvFloat);
  }
  for (int i = 1; i < 3; ++i) {
    auto *B = new TbcxDBEditBinding(eDispoGruppeFaktor[size_t(i)], D,
                                    QStringLiteral("orgDispoplanGruppeFaktor%1").arg(i + 1), bvFloat);
    // A zero factor counts as 100 %.
    B->SetDisplayFormat(QStringLiteral("#,0.00 \"%\";-#,0.00 \"%\";\"100 %\""));
    B->SetEditFormat(QStringLiteral("#0.00"));
    FBindings << B;
  }
}

// Keeps the presenter's display state in FAnzeige for later use by BuildGrid.
void TDlgReinigungsgruppe::UpdateCaptions()
{
  FAnzeige = FPresenter->UpdateCaptions();
  chkKRStandard->setText(FAnzeige.KRStandardCaption);
  lgBerechneteRichtleistungen->setVisible(FAnzeige.BerechneteRichtleistungenVisible);
  lcFaktorKR->setVisible(FAnzeige.KontrollreinigungVisible);
  chkKRStandard->setVisible(FAnzeige.KontrollreinigungVisible);
  // A hidden covering hides its label and edit in both the entered and the computed group, which
  // share one caption.
  for (int i = 0; i < 5; ++i) {
    const bool Visible = FAnzeige.BelagVisible[size_t(i)];
    lcBT[size_t(i)]->setText(FAnzeige.BelagCaption[size_t(i)]);
    lcaBT[size_t(i)]->setText(FAnzeige.BelagCaption[size_t(i)]);
    for (QWidget *W : {static_cast<QWidget *>(lcBT[size_t(i)]), static_cast<QWidget *>(eBT[size_t(i)]),
                       static_cast<QWidget *>(lcaBT[size_t(i)]), static_cast<QWidget *>(eaBT[size_t(i)])})
      W->setVisible(Visible);
  }
  for (int i = 0; i < 3; ++i) {
    lcDispoGruppeFaktor[size_t(i)]->setText(FAnzeige.DispoCaption[size_t(i)]);
    lcDispoGruppeFaktor[size_t(i)]->setVisible(FAnzeige.DispoFaktorVisible[size_t(i)]);
    eDispoGruppeFaktor[size_t(i)]->setVisible(FAnzeige.DispoFaktorVisible[size_t(i)]);
  }
  lgDispoFaktor->setVisible(FAnzeige.DispoFaktorGruppeVisible);
}

// The model reads the presenter's qLV directly, so filters and record moves on qLV show in the
// grid after a reload.
void TDlgReinigungsgruppe::BuildGrid()
{
  FModel = std::make_unique<TDataSetItemModel>(&FPresenter->qLV());
  gridLV->setModel(FModel.get());
  TCXGridFunctions Grid(gridLV);
  Grid.CreateColumns(&FPresenter->qLV(), QStringLiteral("oltID"), QString(),
                     QStringLiteral("olkID,olkBezeichnung,oltBezeichnung,Dispo1,Dispo1KR,olvFkMaterialRessource,"
                                    "olvBerechnungTyp"));
  if (TGridColumnProxy *Columns = Grid.Columns()) {
    // Captions are assigned by position; columns past the list keep their own caption, and the
    // first one, olkID, gets none.
    const QStringList Captions = {QString(),           tr("Kategorie"), tr("Tätigkeit"), tr("Disposition"),
                                  tr("davon Kontrollreinigung"), tr("Ressource"), tr("Leistung")};
    std::vector<TGridColumnProxy::TColumn> List;
    for (int c = 0; c < Columns->ColumnCount(); ++c) {
      TGridColumnProxy::TColumn C = Columns->Column(c);
      if (c < Captions.size())
        C.Caption = Captions.at(c);
      List.push_back(C);
    }
    Columns->SetColumns(List);
  }
  TGridColumnEditor Plans;
  Plans.Kind = gekCombo;
  // Dispo1 and Dispo1KR share one list of the visible plans, valued by ObjektDispositionsplanID
  // and shown by Bezeichnung.
  for (TBookmark B : FPlaene.VisibleRecords())
    Plans.Items.push_back({FPlaene.RecordValue(B, FPlaene.FieldByName(QStringLiteral("ObjektDispositionsplanID")).Index()),
                           FPlaene.RecordString(B, FPlaene.FieldByName(QStringLiteral("Bezeichnung")).Index()), -1, 0});
  TGridItemDelegate *Delegate = GridDelegate(gridLV);
  Delegate->ClearColumnEditors();
  Delegate->SetColumnEditor(Grid.ColumnOfField(QStringLiteral("Dispo1")), Plans);
  Delegate->SetColumnEditor(Grid.ColumnOfField(QStringLiteral("Dispo1KR")), Plans);
  TGridColumnEditor Resources;
  Resources.Kind = gekCombo;
  // The leading empty item lets a row's resource be cleared.
  Resources.Items.push_back({QVariant(), QString(), -1, 0});
  try {
    // Only resources of the current contract, found by its ObjektVertragID, sorted by name.
    auto R = FData.CreateQuery(QStringLiteral("SELECT resID, resBezeichnung FROM tObjektVertragRessource "
                                              "WHERE resFkObjektVertrag = ? ORDER BY resBezeichnung"),
                               {FVertrag.FieldByName(QStringLiteral("ObjektVertragID")).AsInteger()});
    for (R->First(); !R->Eof(); R->Next())
      Resources.Items.push_back({R->Fields(0).Value(), R->Fields(1).AsString(), -1, 0});
  } catch (const std::exception &) {
    // Without resources the column offers the empty item only.
  }
  Delegate->SetColumnEditor(Grid.ColumnOfField(QStringLiteral("olvFkMaterialRessource")), Resources);
  const int Leistung = Grid.ColumnOfField(QStringLiteral("olvBerechnungTyp"));
  gridLV->setItemDelegateForColumn(Leistung, new TLeistungDelegate(*FPresenter, *FModel, gridLV));
  // Rows are grouped by the category key, whose name column then only serves as group caption and
  // is hidden.
  Grid.EnableGroupBy(QStringLiteral("olkID"));
  // Grouped by the category's key, captioned by its name.
  if (TGridGroupProxy *G = Grid.Groups())
    G->SetCaptionColumn(Grid.ColumnOfField(QStringLiteral("olkBezeichnung")));
  gridLV->setColumnHidden(Grid.ColumnOfField(QStringLiteral("olkBezeichnung")), true);
  gridLV->setColumnHidden(Grid.ColumnOfField(QStringLiteral("Dispo1KR")), !FAnzeige.KontrollreinigungVisible);
  bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack | gsEditable, gridLV);
  gridLV->horizontalHeader()->setSectionResizeMode(Grid.ColumnOfField(QStringLiteral("oltBezeichnung")),
                                                    QHeaderView::Stretch);
  ExpandAndFocus();
}

// Expands all groups and, when the model has more than one row, makes the Dispo1 cell of row 1
// current.
void TDlgReinigungsgruppe::ExpandAndFocus()
{
  TCXGridFunctions Grid(gridLV);
  Grid.FullExpand();
  if (gridLV->model() && gridLV->model()->rowCount() > 1)
    gridLV->setCurrentIndex(gridLV->model()->index(1, Grid.ColumnOfField(QStringLiteral("Dispo1"))));
}

// The record filter keeps only rows with a Dispo1 value; the field index is looked up once and
// captured. Turning it off also drops the handler.
void TDlgReinigungsgruppe::UpdateLVFilter()
{
  TDataSet &Q = FPresenter->qLV();
  if (chkLVUsed->isChecked()) {
    const int Dispo = Q.FieldByName(QStringLiteral("Dispo1")).Index();
    Q.OnFilterRecord = [Dispo](TDataSet &D, bool &AAccept) { AAccept = !D.Fields(Dispo).IsNull(); };
    Q.SetFiltered(true);
    Q.Refilter();
  } else {
    Q.SetFiltered(false);
    Q.OnFilterRecord = nullptr;
  }
  // The model reloads after every filter change so the grid shows the new record set.
  if (FModel)
    FModel->Reload();
  ExpandAndFocus();
}

void TDlgReinigungsgruppe::chkLVUsedPropertiesChange()
{
  if (FPresenter)
    UpdateLVFilter();
}

void TDlgReinigungsgruppe::chkRessourcenClick(bool AByUser)
{
  if (!FPresenter)
    return;
  FPresenter->SetRessourceUebersteuern(chkRessourcen->isChecked());
  // The resource column is shown only while the override is on.
  gridLV->setColumnHidden(ColumnOf(QStringLiteral("olvFkMaterialRessource")), !chkRessourcen->isChecked());
  // Once the user switched it on, it stays.
  if (AByUser && chkRessourcen->isChecked())
    chkRessourcen->setEnabled(false);
  ExpandAndFocus();
}

// The override can only be switched on: once checked it is set in the presenter and the box is
// locked. The column follows the presenter's flag, not the checkbox.
void TDlgReinigungsgruppe::chkLeistungUebersteuernClick()
{
  if (!FPresenter)
    return;
  if (chkLeistungUebersteuern->isChecked()) {
    FPresenter->SetLeistungUebersteuern();
    chkLeistungUebersteuern->setEnabled(false);
  }
  gridLV->setColumnHidden(ColumnOf(QStringLiteral("olvBerechnungTyp")), !FPresenter->LeistungUebersteuern());
}

// With the standard in use the own factor cannot be edited; only a user change reaches the
// presenter.
void TDlgReinigungsgruppe::chkKRStandardPropertiesChange(bool AByUser)
{
  lKontrollreinigung->setEnabled(!chkKRStandard->isChecked());
  eKontrollreinigungFaktor->setEnabled(!chkKRStandard->isChecked());
  if (AByUser && FPresenter)
    FPresenter->SetKRStandard(chkKRStandard->isChecked());
}

// Stale computed values turn red with a tooltip; current ones get the dialog's normal text colour
// back.
void TDlgReinigungsgruppe::SetLVGeaendert(bool AValue)
{
  for (QLineEdit *E : eaBT) {
    QPalette P = E->palette();
    P.setColor(QPalette::Text, AValue ? QColor(Qt::red) : palette().color(QPalette::Text));
    E->setPalette(P);
    E->setToolTip(AValue ? tr("Nicht mehr aktuell") : QString());
  }
}

// Shows the presenter's last error with its details.
void TDlgReinigungsgruppe::ShowFailure()
{
  ShowTaskDialog(FPresenter->LastError(), FPresenter->LastErrorDetails(), mtError, QString(), -1, 0, mbOK);
}

void TDlgReinigungsgruppe::btnRichtleistungenBerechnenClick()
{
  if (!FPresenter)
    return;
  const bool Transfer = sender() == btnUebernehmen;
  // Values still in the editors are written to the dataset first; if one is refused the
  // calculation does not start.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The callback lifts the wait cursor while asking whether to save and sets it again afterwards,
  // so the question is answered with a normal cursor.
  const bool Ok = FPresenter->Berechnen(Transfer, [this] {
    QApplication::restoreOverrideCursor();
    const bool Yes = ShowMessageDialog(tr("Wollen Sie die Änderungen speichern?"), mtConfirmation, mbYesNo) == mrYes;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return Yes;
  });
  QApplication::restoreOverrideCursor();
  // A false result with no error text shows nothing.
  if (!Ok && !FPresenter->LastError().isEmpty())
    ShowFailure();
  // The calculation can change whether Cancel is possible and the OK caption.
  btnAbbrechen->setEnabled(FPresenter->CancelEnabled());
  btnOK->setText(FPresenter->OKCaption());
}

// Without a presenter the base class saves alone.
bool TDlgReinigungsgruppe::Save()
{
  if (!FPresenter)
    return TbfwDataDialog::Save();
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool Ok = FPresenter->Save();
  QApplication::restoreOverrideCursor();
  // Cancel's state is refreshed even when saving failed.
  btnAbbrechen->setEnabled(FPresenter->CancelEnabled());
  if (!Ok) {
    ShowFailure();
    return false;
  }
  return TbfwDataDialog::Save();
}

// -------------------------------------------------------------- corrections

void TDlgReinigungsgruppe::UpdateKorrekturListe()
{
  if (!FPresenter)
    return;
  // Each item keeps its entry's index in the presenter's correction list under Qt::UserRole in
  // column 0; the edit and delete handlers read it back from there.
  const TKorrekturListe L = FPresenter->UpdateKorrekturListe(chkKorrektur->isChecked());
  lvRichtleistungskorrektur->clear();
  lvRichtleistungskorrektur->setColumnCount(int(L.Spalten.size()));
  lvRichtleistungskorrektur->setHeaderLabels(L.Spalten);
  lvRichtleistungskorrektur->setColumnWidth(0, 100);
  lvRichtleistungskorrektur->setColumnWidth(1, 100);
  for (const TKorrekturZeile &Z : L.Zeilen) {
    auto *I = new QTreeWidgetItem(lvRichtleistungskorrektur, QStringList{Z.Caption, Z.Faktor} + Z.Werte);
    I->setData(0, Qt::UserRole, Z.Data);
    if (Z.Grau)
      for (int c = 0; c < I->columnCount(); ++c)
        I->setForeground(c, Qt::gray);
  }
  // The list and its three buttons are usable only while corrections are on.
  const bool On = chkKorrektur->isChecked();
  lvRichtleistungskorrektur->setEnabled(On);
  for (QPushButton *B : {btnRKAdd, btnRKEdit, btnRKDel})
    B->setEnabled(On);
}

void TDlgReinigungsgruppe::chkKorrekturPropertiesChange() { UpdateKorrekturListe(); }

// A new entry is added before the dialog opens; if that dialog is cancelled, the entry at the last
// index is deleted again. An edited entry keeps what the dialog did to it.
void TDlgReinigungsgruppe::EditKorrektur(int AData, bool ANew)
{
  TRichtleistungskorrektur &K = FPresenter->Korrektur();
  TRichtleistungskorrekturEintrag &E = ANew ? K.Add() : K.Items(AData);
  TDlgRichtleistungskorrektur Dlg(this);
  // The first covering's guideline performance is handed to the dialog as its example value.
  Dlg.SetBeispielRichtleistung(dsData.DataSet()->FieldByName(QStringLiteral("orgRichtleistungBelag1")).AsFloat());
  if (!Dlg.Execute(E) && ANew)
    K.Delete(K.Count() - 1);
  UpdateKorrekturListe();
}

void TDlgReinigungsgruppe::btnRKAddClick()
{
  if (!FPresenter || !chkKorrektur->isChecked())
    return;
  // A double-click arrives here with the tree widget as sender and takes the edit path.
  if (sender() == btnRKAdd) {
    EditKorrektur(-1, true);
    return;
  }
  QTreeWidgetItem *I = lvRichtleistungskorrektur->currentItem();
  const int Data = I ? I->data(0, Qt::UserRole).toInt() : -1;
  // Only an index inside the presenter's list is edited; no current item gives -1 and nothing
  // happens.
  if (Data >= 0 && Data < FPresenter->Korrektur().Count())
    EditKorrektur(Data, false);
}

// Deletes by the stored index and rebuilds the list, so every remaining item gets its current
// index again.
void TDlgReinigungsgruppe::btnRKDelClick()
{
  QTreeWidgetItem *I = lvRichtleistungskorrektur->currentItem();
  const int Data = I ? I->data(0, Qt::UserRole).toInt() : -1;
  if (!FPresenter || Data < 0 || Data >= FPresenter->Korrektur().Count())
    return;
  FPresenter->Korrektur().Delete(Data);
  UpdateKorrekturListe();
}
