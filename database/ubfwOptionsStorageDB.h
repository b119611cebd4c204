#pragma once
// Option values kept in a table tRegistry: one row per value, found by
// (regCategory, regKey), typed by regType (1 text, 2 integer, 3 float,
// 4 Boolean as 0/1 in regInteger). Two forms: over the tRegistry query of
// an open database, or in an options file of its own (a plain SQLite file
// readable only by its owner, such as the per-user "user.config").
//
//   TbfwOptionsValuesDB Store(Data.CreateQuery("SELECT * FROM tRegistry"));
//   Store.GetOption(6, 1)->AsString();
#include "framework/ubfwOptions.h"

#include <QString>
#include <memory>

class TDataSet;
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

  // The statement that makes the options file's table.
  static QString CreateTableSQL();

protected:
  std::unique_ptr<TbfwOptionValue> CreateItem(int ACategory, int AKey) override;

private:
  bool OpenFile(const QString &AFilename, QString &AError);
  bool CreateFile(const QString &AFilename, QString &AError);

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
  // An empty value deletes the row; otherwise the row is written (edited or
  // appended) and posted at once.
  void SetValue(const QVariant &AValue) override;

private:
  TDataSet *Table() const;
  bool Find() const;
};
