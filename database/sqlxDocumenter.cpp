/*
 * Drives a dialect writer's three steps over one table, a list of tables or a schema document, and
 * writes a live database's schema into a document. For a list, every table gets a step before the
 * next step starts, and the list is published in FSchema so the dialect can look up referenced
 * tables. SaveToXML asks the dialect for the table names and reads each table with ReadTable.
 */
#include "sqlxDocumenter.h"

#include <QRegularExpression>

TsqlxDocumenter::TsqlxDocumenter() = default;
TsqlxDocumenter::~TsqlxDocumenter() = default;

void TsqlxDocumenter::DoProgress(int APos, int AMax, const QString &AText)
{
  if (OnProgress)
    OnProgress(*this, APos, AMax, AText);
}

QString TsqlxDocumenter::GetSQL(TsqlxTable &ATable)
{
  QString r;
  // An empty step text adds nothing, not even a line break.
  for (int step = 0; step < FStepCount; ++step) {
    QString sql;
    GetStepSQL(step, ATable, sql);
    if (!sql.isEmpty())
      r += sql + QStringLiteral("\r\n");
  }
  return r;
}

QString TsqlxDocumenter::GetSQL(TsqlxTables &ATables)
{
  // The earlier FSchema comes back on return and on exception, so a nested call leaves the outer
  // schema in place.
  TsqlxTables *const previous = FSchema;
  FSchema = &ATables;
  QString r;
  try {
    for (int step = 0; step < FStepCount; ++step)
      for (const auto &t : ATables) {
        QString sql;
        GetStepSQL(step, *t, sql);
        if (!sql.isEmpty())
          r += sql + QStringLiteral("\r\n");
      }
  } catch (...) {
    FSchema = previous;
    throw;
  }
  FSchema = previous;
  return r;
}

QString TsqlxDocumenter::GetSQL(TbfwXMLDoc &ADoc)
{
  TsqlxTables tables;
  for (const TXMLNode &n : ADoc.RootNode().SelectNodes(QStringLiteral("schema/tables/table")))
    tables.Add().LoadFromXML(n);
  return GetSQL(tables);
}

void TsqlxDocumenter::SaveToXML(TbfwXMLDoc &ADoc)
{
  DoProgress(10, 100, QStringLiteral("Getting tables..."));
  QStringList names;
  GetTables(names);
  TXMLNode root = ADoc.RootNode();
  // An existing schema/tables element is replaced, not merged.
  if (TXMLNode old = root.SelectSingleNode(QStringLiteral("schema/tables")))
    old.ParentNode().RemoveChild(old);
  TXMLNode node = ForceNodePath(root, QStringLiteral("schema/tables"));
  TsqlxTables tables;
  for (int i = 0; i < names.size(); ++i) {
    DoProgress(i + 10, int(names.size()) + 10, names.at(i));
    TsqlxTable &t = tables.Add();
    t.Name = names.at(i);
    ReadTable(t);
  }
  for (const auto &t : tables) {
    // Only tables whose Tag is 0 are written, and each is marked 1 afterwards.
    if (t->Tag != 0)
      continue;
    t->SaveToXML(node.AppendElement(QStringLiteral("table")));
    t->Tag = 1;
  }
}

QString sqlxBareOrQuoted(const QString &AName, const std::function<QString(const QString &)> &AQuote)
{
  // Example: "order_id" stays bare, while "Order Date" or "1st" go through AQuote.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return plain.match(AName).hasMatch() ? AName : AQuote(AName);
}
