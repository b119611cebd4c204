#pragma once
// The in-memory table: a dataset whose records live only in memory. Fields
// are defined in code (AddField or FieldDefs) before Open; Close empties it.
#include "dataSet.h"

class TMemTable : public TDataSet
{
public:
  TMemTable() = default;

  // Removes every record (open table), without per-record events.
  void EmptyTable();
  // Copies the records of ASource (fields matched by name, without regard to
  // case). With ACopyStructure the table first takes over ASource's fields
  // and reopens. ASource's position is kept.
  void LoadFromDataSet(TDataSet &ASource, bool ACopyStructure);
  // The same for a source that is not needed afterwards: when the table is
  // empty and its fields are the source's, in order and stored alike, the
  // records move over at no cost and ASource is left empty; otherwise they
  // are copied.
  void TakeRecords(TDataSet &ASource);
  // Room for ARecords without reallocating (for a bulk load).
  void Reserve(int ARecords) { Store().Reserve(ARecords); }

protected:
  void InternalOpen() override;
  // Numbers AutoInc fields that are still empty.
  void InternalPost(bool AInserting) override;

private:
  std::vector<int> FAutoIncFields; // found once per open: a post looks at these only
};
