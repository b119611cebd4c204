#pragma once
// A Qt item model over a dataset, so that grids (QTableView) and tree lists
// (QTreeView) show and edit any dataset. Columns are the visible fields;
// rows are the records that pass the filter, in dataset order. In tree form
// the records hang below the record whose id field equals their parent
// field (the room book's treeID/treeParent); a record whose parent is
// missing, or that would close a cycle, is a top-level row.
//
// The model reads records by bookmark and never moves the dataset's cursor
// to show them; editing a cell goes to that record, edits and posts it,
// after the field's InputCheck allowed the value (else DataRefused says why).
#include "dataSet.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <memory>
#include <unordered_map>
#include <vector>

class TDataSetItemModel : public QAbstractItemModel, private TDataLink
{
  Q_OBJECT

public:
  explicit TDataSetItemModel(TDataSet *ADataSet, QObject *AParent = nullptr);
  ~TDataSetItemModel() override;

  TDataSource &DataSource() { return FSource; }
  TDataSet *DataSet() const { return FSource.DataSet(); }

  // Switches to tree form (empty names: back to a table).
  void SetTreeFields(const QString &AIdField, const QString &AParentField);
  bool IsTree() const { return !FIdField.isEmpty(); }

  TBookmark BookmarkOf(const QModelIndex &AIndex) const;
  QModelIndex IndexOf(TBookmark ARecord, int AColumn = 0) const;
  TField *FieldOfColumn(int AColumn) const;
  // Tree form: the node whose id field reads AId (as text), through the id
  // index; invalid when there is none. IdOf is the node's id text.
  QModelIndex IndexOfId(const QString &AId, int AColumn = 0) const;
  QString IdOf(const QModelIndex &AIndex) const;
  // Re-reads everything (after a change of Visible or of the structure).
  void Reload();

  QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &AChild) const override;
  int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

Q_SIGNALS:
  // setData did not write: the field's InputCheck or the dataset refused
  // the value, for the reason AMessage.
  void DataRefused(const QString &AMessage);

private:
  struct TNode
  {
    TBookmark Record = -1;
    TNode *Parent = nullptr;
    std::vector<TNode *> Children;
    QString Id;
    QString ParentId;
  };

  // TDataLink
  void ActiveChanged() override { Reload(); }
  void DataSetChanged() override { Reload(); }
  void RecordInserted(TBookmark ARecord) override;
  void RecordUpdated(TBookmark ARecord) override;
  void RecordDeleted(TBookmark ARecord) override;

  void Build();
  QString KeyText(TBookmark ARecord, int AField) const;
  TNode *NodeOf(const QModelIndex &AIndex) const;
  QModelIndex IndexOfNode(const TNode *ANode, int AColumn = 0) const;
  int RowOf(const TNode *ANode) const;
  TNode *ParentFor(TNode *ANode) const;
  int InsertPosition(const TNode *AParent, TBookmark ARecord) const;
  void AddRow(TBookmark ARecord);
  void RemoveRow(TBookmark ARecord);

  TDataSource FSource;
  std::vector<int> FColumns; // field indexes
  QString FIdField, FParentField;
  int FIdIndex = -1, FParentIndex = -1;
  TNode FRoot;
  std::unordered_map<TBookmark, std::unique_ptr<TNode>> FNodes;
  QHash<QString, TNode *> FById;
  QSet<QString> FWaiting; // parent ids that top-level rows wait for
};
