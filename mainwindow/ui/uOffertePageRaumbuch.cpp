#include "uOffertePageRaumbuch.h"

#include "calculation/ui/uDlgRaumDetails.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/uRaumbuch.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlFormat.h"

#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The columns the tree shows, in this order, with their captions.
struct TSpalte
{
  const char *Field;
  const char *Caption;
};
const TSpalte SSpalten[] = {{"Bezeichnung", "Bezeichnung"},
                            {"Nr", "Nr"},
                            {"HatDetails", "Info"},
                            {"FkObjektVertragBodenbelag", "Bodenbelag"},
                            {"Flaeche", "Fläche"},
                            {"FkObjektVertragReinigungsgruppe", "Reinigungsgruppe"},
                            {"FkObjektDispositionsplan", "Dispo"},
                            {"FkObjektDispositionsplan2", "Dispo 2"},
                            {"FkObjektDispositionsplan3", "Dispo 3"},
                            {"Betriebswochen", "Betriebswochen"},
                            {"AufwandMinuten", "Aufwand"},
                            {"JahrTotalMinuten", "Std. pro Jahr"},
                            {"JahrTotalBetrag", "Betrag pro Jahr"},
                            {"Gruppierung1", "Gruppierung 1"},
                            {"Gruppierung2", "Gruppierung 2"},
                            {"Gruppierung3", "Gruppierung 3"},
                            {"Gruppierung4", "Gruppierung 4"},
                            {"Gruppierung5", "Gruppierung 5"}};

bool IsBetrag(const QString &AField)
{
  return AField == QLatin1String("Flaeche") || AField == QLatin1String("JahrTotalBetrag");
}

// id -> text of a quote's list (floor types, cleaning groups, plans).
QHash<QString, QString> LookupTexts(TDataSet *AList, const char *AKey, const char *ANr, const char *AName)
{
  QHash<QString, QString> Result;
  if (!AList || !AList->Active())
    return Result;
  const TField *Key = AList->FindField(QString::fromLatin1(AKey));
  const TField *Nr = ANr ? AList->FindField(QString::fromLatin1(ANr)) : nullptr;
  const TField *Name = AList->FindField(QString::fromLatin1(AName));
  if (!Key || !Name)
    return Result;
  for (TBookmark R : AList->AllRecords()) {
    QString Text = AList->RecordValue(R, Name->Index()).toString();
    if (Nr)
      Text = AList->RecordValue(R, Nr->Index()).toString() + QStringLiteral(" - ") + Text;
    Result.insert(AList->RecordValue(R, Key->Index()).toString(), Text);
  }
  return Result;
}

} // namespace

// Sorts siblings by Position (ties keep the table's order: the sort is
// stable) and gives the columns their captions, formats and lookups.
class TRaumbuchProxy : public QSortFilterProxyModel
{
public:
  TRaumbuchProxy(TOfferteSession &ASession, QObject *AParent) : QSortFilterProxyModel(AParent), FSession(ASession) {}

  TDataSetItemModel *Model() const { return static_cast<TDataSetItemModel *>(sourceModel()); }

  QString FieldName(int AColumn) const
  {
    const TField *F = Model() ? Model()->FieldOfColumn(AColumn) : nullptr;
    return F ? F->FieldName() : QString();
  }

  void ReadLookups()
  {
    FBodenbelag = LookupTexts(FSession.Bodenbelaege(), "obtID", nullptr, "obtBezeichnung");
    FReinigungsgruppe = LookupTexts(FSession.Reinigungsgruppen(), "orgID", "orgNr", "orgBezeichnung");
    FDispo = LookupTexts(FSession.Dispositionsplaene(), "ObjektDispositionsplanID", "Code", "Bezeichnung");
  }

  TRaumbuchDispoSpalten DispoSpalten;

  // 0, 1, 2 for the plan columns, else -1.
  static int DispoIndex(const QString &AField)
  {
    static const QString Names[] = {QStringLiteral("FkObjektDispositionsplan"), QStringLiteral("FkObjektDispositionsplan2"),
                                    QStringLiteral("FkObjektDispositionsplan3")};
    for (int I = 0; I < 3; ++I)
      if (AField.compare(Names[I], Qt::CaseInsensitive) == 0)
        return I;
    return -1;
  }

  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
  {
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole) {
      const QString Name = FieldName(ASection);
      const int Dispo = DispoIndex(Name);
      if (Dispo >= 0 && !DispoSpalten.Caption[size_t(Dispo)].isEmpty())
        return DispoSpalten.Caption[size_t(Dispo)];
      for (const TSpalte &S : SSpalten)
        if (Name.compare(QLatin1String(S.Field), Qt::CaseInsensitive) == 0)
          return QString::fromUtf8(S.Caption);
    }
    return QSortFilterProxyModel::headerData(ASection, AOrientation, ARole);
  }

  QVariant data(const QModelIndex &AIndex, int ARole) const override
  {
    if (ARole != Qt::DisplayRole && ARole != Qt::TextAlignmentRole && ARole != Qt::ToolTipRole)
      return QSortFilterProxyModel::data(AIndex, ARole);
    const QString Name = FieldName(AIndex.column());
    const QVariant Value = QSortFilterProxyModel::data(AIndex, Qt::EditRole);
    if (ARole == Qt::TextAlignmentRole) {
      if (IsBetrag(Name) || Name == QLatin1String("AufwandMinuten") || Name == QLatin1String("JahrTotalMinuten"))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QSortFilterProxyModel::data(AIndex, ARole);
    }
    if (Name == QLatin1String("HatDetails")) {
      const bool Info = Value.toInt() != 0;
      if (ARole == Qt::ToolTipRole)
        return Info ? QStringLiteral("Details erfasst") : QVariant();
      return Info ? QStringLiteral("ⓘ") : QString();
    }
    if (ARole == Qt::ToolTipRole)
      return QSortFilterProxyModel::data(AIndex, ARole);
    if (IsBetrag(Name))
      return Value.isNull() || !Value.isValid() ? QString() : FormatFloat(QStringLiteral("#,0.00"), Value.toDouble());
    if (Name == QLatin1String("AufwandMinuten"))
      return TRaumbuch::AufwandMinutenText(Value);
    if (Name == QLatin1String("JahrTotalMinuten"))
      return Value.isNull() || !Value.isValid() ? QString() : TRaumbuch::JahrTotalMinutenText(Value);
    if (Name == QLatin1String("FkObjektVertragBodenbelag"))
      return FBodenbelag.value(Value.toString());
    if (Name == QLatin1String("FkObjektVertragReinigungsgruppe"))
      return FReinigungsgruppe.value(Value.toString());
    if (DispoIndex(Name) >= 0)
      return FDispo.value(Value.toString());
    return QSortFilterProxyModel::data(AIndex, ARole);
  }

protected:
  bool lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const override
  {
    return Position(ALeft) < Position(ARight);
  }

private:
  qint64 Position(const QModelIndex &AIndex) const
  {
    TDataSet *D = Model()->DataSet();
    const TField *F = D ? D->FindField(QStringLiteral("Position")) : nullptr;
    return F ? D->RecordValue(Model()->BookmarkOf(AIndex), F->Index()).toLongLong() : 0;
  }

  TOfferteSession &FSession;
  QHash<QString, QString> FBodenbelag, FReinigungsgruppe, FDispo;
};

// Tells the page when the current record of qRaumdaten moves.
class TRaumbuchCursorLink : public TDataLink
{
public:
  TRaumbuchCursorLink(TDataSet *ADataSet, std::function<void()> AScrolled) : FScrolled(std::move(AScrolled))
  {
    FSource.AddLink(this);
    FSource.SetDataSet(ADataSet);
  }
  ~TRaumbuchCursorLink() override { FSource.RemoveLink(this); }
  void DataSetScrolled() override { FScrolled(); }

private:
  TDataSource FSource;
  std::function<void()> FScrolled;
};

TOffertePageRaumbuch::TOffertePageRaumbuch(TRaumbuch &ARaumbuch, QWidget *AParent)
    : QWidget(AParent), FRaumbuch(ARaumbuch), FSession(ARaumbuch.Session())
{
  setObjectName(QStringLiteral("tsRaumdaten"));
  auto *L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  tlRaumdaten = new QTreeView(this);
  tlRaumdaten->setObjectName(QStringLiteral("tlRaumdaten"));
  tlRaumdaten->setUniformRowHeights(true);
  tlRaumdaten->setAlternatingRowColors(false);
  tlRaumdaten->setSelectionBehavior(QAbstractItemView::SelectRows);
  tlRaumdaten->setSelectionMode(QAbstractItemView::SingleSelection);
  tlRaumdaten->setEditTriggers(QAbstractItemView::NoEditTriggers);
  L->addWidget(tlRaumdaten);

  FModel = std::make_unique<TDataSetItemModel>(&FSession.qRaumdaten());
  FModel->SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
  FProxy = new TRaumbuchProxy(FSession, this);
  FProxy->setSourceModel(FModel.get());
  FProxy->setDynamicSortFilter(true);
  FProxy->sort(0);
  tlRaumdaten->setModel(FProxy);
  tlRaumdaten->setSortingEnabled(false);
  connect(FModel.get(), &QAbstractItemModel::modelReset, this, &TOffertePageRaumbuch::Refresh);
  connect(tlRaumdaten->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &ACurrent) { FollowView(ACurrent); });
  connect(tlRaumdaten, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (AIndex.isValid()) {
      FollowView(AIndex);
      EditNode();
    }
  });
  FLink = std::make_unique<TRaumbuchCursorLink>(&FSession.qRaumdaten(), [this] { FollowDataSet(); });
  ApplyColumns();
}

TOffertePageRaumbuch::~TOffertePageRaumbuch()
{
  FLink.reset();
  tlRaumdaten->setModel(nullptr);
}

int TOffertePageRaumbuch::ColumnOf(const QString &AField) const
{
  for (int C = 0; C < FModel->columnCount(); ++C)
    if (FProxy->FieldName(C).compare(AField, Qt::CaseInsensitive) == 0)
      return C;
  return -1;
}

void TOffertePageRaumbuch::ApplyColumns()
{
  FProxy->ReadLookups();
  FProxy->sort(0);
  QHeaderView *H = tlRaumdaten->header();
  for (int C = 0; C < FModel->columnCount(); ++C)
    tlRaumdaten->setColumnHidden(C, true);
  int Visual = 0;
  for (const TSpalte &S : SSpalten) {
    const int C = ColumnOf(QString::fromLatin1(S.Field));
    if (C < 0)
      continue;
    const int Dispo = TRaumbuchProxy::DispoIndex(QString::fromLatin1(S.Field));
    tlRaumdaten->setColumnHidden(C, Dispo >= 0 && !FProxy->DispoSpalten.Visible[size_t(Dispo)]);
    H->moveSection(H->visualIndex(C), Visual++);
  }
  const int Name = ColumnOf(QStringLiteral("Bezeichnung"));
  tlRaumdaten->setTreePosition(Name);
  if (Name >= 0)
    tlRaumdaten->setColumnWidth(Name, 260);
}

void TOffertePageRaumbuch::SetDispoSpalten(const TRaumbuchDispoSpalten &AColumns)
{
  FProxy->DispoSpalten = AColumns;
  ApplyColumns();
  FProxy->headerDataChanged(Qt::Horizontal, 0, std::max(0, FProxy->columnCount() - 1));
}

void TOffertePageRaumbuch::Refresh()
{
  ApplyColumns();
  tlRaumdaten->expandAll();
  FollowDataSet();
}

QModelIndex TOffertePageRaumbuch::IndexOfNode(qint64 AId) const
{
  // On the name column: the key columns are hidden.
  return FProxy->mapFromSource(FModel->IndexOfId(QString::number(AId), std::max(0, ColumnOf(QStringLiteral("Bezeichnung")))));
}

qint64 TOffertePageRaumbuch::FocusedNode() const
{
  const QModelIndex I = tlRaumdaten->currentIndex();
  return I.isValid() ? FModel->IdOf(FProxy->mapToSource(I)).toLongLong() : 0;
}

void TOffertePageRaumbuch::FollowDataSet()
{
  if (FFollowing)
    return;
  TMemTable &T = FSession.qRaumdaten();
  if (!T.Active() || T.IsEmpty())
    return;
  const QModelIndex I =
      FProxy->mapFromSource(FModel->IndexOf(T.GetBookmark(), std::max(0, ColumnOf(QStringLiteral("Bezeichnung")))));
  if (!I.isValid() || I == tlRaumdaten->currentIndex())
    return;
  FFollowing = true;
  tlRaumdaten->setCurrentIndex(I);
  FFollowing = false;
}

void TOffertePageRaumbuch::FollowView(const QModelIndex &ACurrent)
{
  if (FFollowing || !ACurrent.isValid())
    return;
  TMemTable &T = FSession.qRaumdaten();
  const TBookmark R = FModel->BookmarkOf(FProxy->mapToSource(ACurrent));
  if (R < 0 || R == T.GetBookmark())
    return;
  FFollowing = true;
  T.GotoBookmark(R);
  FFollowing = false;
}

void TOffertePageRaumbuch::FocusNode(qint64 AId)
{
  const QModelIndex I = IndexOfNode(AId);
  if (!I.isValid())
    return;
  tlRaumdaten->scrollTo(I);
  tlRaumdaten->setCurrentIndex(I);
  FollowView(I);
}

void TOffertePageRaumbuch::NewNode()
{
  if (const qint64 Id = FRaumbuch.HandleRaumdatenNeu(FRaumbuch.NewNodeKind()))
    FocusNode(Id);
}

void TOffertePageRaumbuch::EditNode()
{
  TMemTable &T = FSession.qRaumdaten();
  if (!T.Active() || T.IsEmpty())
    return;
  const qint64 Id = T.FieldByName(QStringLiteral("treeID")).AsInteger();
  TDlgRaumDetails Dialog(FSession, this);
  Dialog.Execute(&T);
  FocusNode(Id);
}

void TOffertePageRaumbuch::DeleteNode()
{
  const qint64 Id = FocusedNode();
  TMemTable &T = FSession.qRaumdaten();
  // The root stays; nothing to ask.
  if (Id == 0 || T.FieldByName(QStringLiteral("treeParent")).AsInteger() == 0)
    return;
  if (ShowMessageDialog(tr("Wollen Sie wirklich den gewählten Eintrag löschen?"), mtConfirmation, mbYesNo) != mrYes)
    return;
  FRaumbuch.DeleteNode(Id);
}
