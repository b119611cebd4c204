#pragma once
// Option values kept in a table tRegistry: one row per value, found by
// (regCategory, regKey), typed by regType (1 text, 2 integer, 3 float,
// 4 Boolean as 0/1 in regInteger). Two forms: over the tRegistry query of
// an open database, or in an options file of its own (a plain SQLite file
// readable only by its owner, such as the per-user "user.config").
//
// Reads come from the rows read at opening or at the last Refresh, so a
// value another store wrote meanwhile is seen after Refresh. Writes go to
// the database by category and key, so two stores over one table (two
// program instances, or two stores on one database) never make a second
// row for a value; rows doubled by older programs are merged on opening,
// the newest row winning.
//
//   TbfwOptionsValuesDB Store(Data.CreateQuery("SELECT * FROM tRegistry"));
//   Store.GetOption(6, 1)->AsString();
#include "framework/ubfwOptions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <memory>

class TDataSet;
class TODBCConnection;
class TSQLiteConnection;

class TbfwOptionsValuesDB : public TbfwOptionValues
{
public:
  // The file form: opens AFilename, or creates it (mode 0600, folder made
  // when missing). A file that is no usable options file is renamed
  // aside with a warning, and a new empty one takes its place.
  explicit TbfwOptionsValuesDB(const QString &AFilename);
  // Over an open table or query that the store then owns.
  explicit TbfwOptionsValuesDB(std::unique_ptr<TDataSet> ATable);
  // Over a table or query that stays the caller's.
  explicit TbfwOptionsValuesDB(TDataSet *ATable);
  ~TbfwOptionsValuesDB() override;

  TDataSet *Table() const { return FTable; }
  // The name a damaged options file was moved to; empty when none was.
  QString MovedAsideFile() const { return FMovedAside; }
  // Re-reads every row (another store may have written meanwhile).
  void Refresh();

  // Writes one value into the table's database by category and key: the
  // value's row is updated, or added when there is none, in one unit; kind
  // 0 (OptionValueKind) deletes it. Then the rows are read again. False
  // when the table's connection is unknown, so the caller writes through
  // the dataset. Raises ESQLError when the database refuses.
  bool WriteByKey(int ACategory, int AKey, int AKind, const QVariant &AValue);

  // The statement that makes the options file's table.
  static QString CreateTableSQL();

protected:
  std::unique_ptr<TbfwOptionValue> CreateItem(int ACategory, int AKey) override;

private:
  using TStatements = QList<QPair<QString, QVariantList>>;

  bool OpenFile(const QString &AFilename, QString &AError);
  bool CreateFile(const QString &AFilename, QString &AError);
  // The connections the table reads from; null when it is of another kind.
  TSQLiteConnection *SQLiteConnection() const;
  TODBCConnection *ODBCConnection() const;
  // Runs the statements in order, as one transaction level on SQLite;
  // raises ESQLError, leaving the table as it was.
  void RunStatements(const TStatements &AStatements);
  // Leaves one row per value, the one added last.
  void MergeDuplicates();

  std::unique_ptr<TSQLiteConnection> FDB;
  std::unique_ptr<TDataSet> FOwnedTable;
  TDataSet *FTable = nullptr;
  QString FMovedAside;
};

class TbfwOptionsValueDB : public TbfwOptionValue
{
public:
  using TbfwOptionValue::TbfwOptionValue;

  // Unassigned when the row is missing or the store has no table.
  void GetValue(QVariant &AValue) override;
  // An empty value deletes the row; otherwise the row is written at once
  // (WriteByKey of the store, or edited or appended through its dataset).
  void SetValue(const QVariant &AValue) override;

private:
  TDataSet *Table() const;
  bool Find() const;
};
