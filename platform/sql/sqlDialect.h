#pragma once
// What differs between the SQL of SQLite and of SQL Server: quoting of names,
// and how a declared SQLite column type maps back to a dataset field type.
#include "platform/data/dataSet.h"

#include <QString>

enum TSQLDialect { sdSQLite, sdMSSQL };

// "name" for SQLite (inner double quotes doubled).
QString QuoteNameSQLite(const QString &AName);
// [name] for SQL Server (inner "]" doubled).
QString QuoteNameMSSQL(const QString &AName);
QString QuoteName(TSQLDialect ADialect, const QString &AName);

// 'text' with inner single quotes doubled; for the rare literal that cannot
// be a bound parameter (DDL defaults, names in pragma functions).
QString QuoteLiteral(const QString &AText);

// SQLite's affinity of a declared column type, by the engine's own rules.
enum TSQLiteAffinity { saText, saNumeric, saInteger, saReal, saBlob };
TSQLiteAffinity SQLiteAffinityOf(const QString &ADeclType);

// The field type a declared type stands for ("VARCHAR(50)" gives ftString
// and ASize 50). Types the declaration cannot tell (an AutoInc key reads as
// INTEGER) are set by the caller from the schema. Unknown declarations fall
// back to the affinity; an empty one (an expression) gives ftUnknown.
TFieldType FieldTypeOfDeclType(const QString &ADeclType, int *ASize = nullptr);
