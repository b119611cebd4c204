#pragma once
// SQL texts written for SQL Server, made to run on SQLite, and small
// builders for what the two dialects write differently. Values never go
// through here: they stay bound parameters.
//
//   SQLiteFromMSSQL("SELECT TOP 1 ObjektNr FROM tObjekt ORDER BY ObjektNr DESC")
//     -> "SELECT ObjektNr FROM tObjekt ORDER BY ObjektNr DESC LIMIT 1"
//   "SELECT Name FROM tPerson ORDER BY " + SQLOrderByText(sdSQLite, "Name")
#include "sqlDialect.h"

#include <QString>
#include <QStringList>

// Rewrites, outside literals and quoted names: "SELECT TOP n ..." (also in
// parenthesised sub-selects) into "... LIMIT n" at the end of that select,
// "ISNULL(" into "IFNULL(", and "+" next to a string literal into "||".
// A "+" between two columns cannot be told from an addition and stays; use
// SQLConcat where texts are joined.
QString SQLiteFromMSSQL(const QString &ASQL);

// AExpressions joined as text: "a || b" on SQLite, "a + b" on SQL Server.
QString SQLConcat(TSQLDialect ADialect, const QStringList &AExpressions);
// The first expression unless it is NULL; COALESCE is understood by both.
QString SQLIfNull(const QString &AExpression, const QString &AReplacement);
// ASelect (a text starting with SELECT) limited to ACount rows.
QString SQLLimit(TSQLDialect ADialect, const QString &ASelect, int ACount);
// An ORDER BY item for a text expression: German order without case on
// SQLite ("x COLLATE DE_CI"), the server's collation on SQL Server.
QString SQLOrderByText(TSQLDialect ADialect, const QString &AExpression, bool ADescending = false);
