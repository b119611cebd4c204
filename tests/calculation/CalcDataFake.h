#pragma once
// A stand-in for the data module over in-memory tables: a query
// "SELECT ... FROM <table> [joins] WHERE <condition> [ORDER BY <fields>]" is
// answered with a copy of the table's rows that pass the condition (the "?"
// replaced by the bound values), in the given order. Posts and deletes on a
// query of a writable table reach that table; AutoInc keys are numbered by
// it. Every query and every transaction call is logged.
#include "calculation/uCalcDataAccess.h"
#include "platform/data/dataMemTable.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

class TFakeQuery : public TMemTable
{
public:
  TFakeQuery(TMemTable &ATable, const QString &AKey) : FTable(ATable), FKey(AKey) {}
  void Ready() { FReady = true; }

protected:
  void InternalPost(bool AInserting) override
  {
    if (!FReady)
      return;
    if (FKey.isEmpty())
      throw Exception(QStringLiteral("read-only query"));
    if (AInserting)
      FTable.Append();
    else {
      if (!FTable.Locate(FKey, FieldByName(FKey).Value()))
        throw Exception(QStringLiteral("row not found"));
      FTable.Edit();
    }
    for (int i = 0; i < FieldCount(); ++i)
      if (Fields(i).FieldName().compare(FKey, Qt::CaseInsensitive) != 0)
        FTable.FieldByName(Fields(i).FieldName()).SetValue(Fields(i).Value());
    FTable.Post();
    if (AInserting)
      SetBufferValue(FieldByName(FKey).Index(),
                     FieldByName(FKey).ToCanonical(FTable.FieldByName(FKey).Value()));
  }
  void InternalDelete() override
  {
    if (!FReady)
      return;
    if (FKey.isEmpty() || !FTable.Locate(FKey, FieldByName(FKey).Value()))
      throw Exception(QStringLiteral("cannot delete"));
    FTable.Delete();
  }

private:
  TMemTable &FTable;
  QString FKey;
  bool FReady = false;
};

class TCalcDataFake : public TCalcDataAccess
{
public:
  // AKey: the key column of a writable table; empty for a read-only one.
  void AddTable(const QString &AName, TMemTable *ATable, const QString &AKey = {})
  {
    FTables.insert(AName.toLower(), {ATable, AKey});
  }

  QStringList Log;
  bool FailQueries = false;

  std::unique_ptr<TDataSet> CreateQuery(const QString &ASQL, const QVariantList &AParams) override
  {
    Log << QStringLiteral("query ") + ASQL;
    if (FailQueries)
      throw Exception(QStringLiteral("Datenbankfehler"));
    static const QRegularExpression re(
        QStringLiteral("^SELECT .* FROM (\\w+).* WHERE (.*?)(?: ORDER BY (.*))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(ASQL.trimmed());
    if (!m.hasMatch())
      throw Exception(QStringLiteral("unexpected SQL: ") + ASQL);
    const auto t = FTables.value(m.captured(1).toLower());
    if (!t.first)
      throw Exception(QStringLiteral("unknown table ") + m.captured(1));
    QString where = m.captured(2);
    for (const QVariant &p : AParams) {
      const int i = int(where.indexOf(u'?'));
      if (i < 0)
        throw Exception(QStringLiteral("too many parameters"));
      where.replace(i, 1, p.toString());
    }
    if (where.contains(u'?'))
      throw Exception(QStringLiteral("unbound parameter"));
    auto q = std::make_unique<TFakeQuery>(*t.first, t.second);
    q->LoadFromDataSet(*t.first, true);
    q->SetFilter(where);
    q->SetFiltered(true);
    if (!m.captured(3).isEmpty())
      q->SortOn(m.captured(3).split(u',').replaceInStrings(QRegularExpression(QStringLiteral("\\s")), QString()).join(u';'));
    q->First();
    q->Ready();
    return q;
  }

  bool TransBegin() override
  {
    Log << QStringLiteral("begin");
    return true;
  }
  bool TransCommit() override
  {
    Log << QStringLiteral("commit");
    return true;
  }
  bool TransRollback() override
  {
    Log << QStringLiteral("rollback");
    return true;
  }

  // The log without the query texts.
  QStringList Transactions() const
  {
    QStringList r;
    for (const QString &s : Log)
      if (!s.startsWith(QStringLiteral("query ")))
        r << s;
    return r;
  }

private:
  QHash<QString, std::pair<TMemTable *, QString>> FTables;
};

// Defines and opens a table: name and type of each column.
inline void DefineTable(TMemTable &T, std::initializer_list<std::pair<const char *, TFieldType>> AFields)
{
  for (const auto &f : AFields)
    T.AddField(QLatin1String(f.first), f.second);
  T.Open();
}

inline void AddRow(TMemTable &T, const QVariantMap &AValues)
{
  T.Append();
  for (auto it = AValues.begin(); it != AValues.end(); ++it)
    T.FieldByName(it.key()).SetValue(it.value());
  T.Post();
}
