/*
 * Quotes names and literals for the two SQL dialects and maps a declared column type back to a
 * field type. FieldTypeOfDeclType splits the declaration into a base name and an optional size,
 * then looks the name up in a fixed table. For a name it does not know, it falls back on
 * SQLiteAffinityOf, which applies the engine's substring rules in their fixed order.
 */
#include "sqlDialect.h"

#include <QRegularExpression>

QString QuoteNameSQLite(const QString &AName)
{
  QString s = AName;
  // Example: the name Sum "A" becomes "Sum ""A""".
  s.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

QString QuoteNameMSSQL(const QString &AName)
{
  QString s = AName;
  // Example: a]b becomes [a]]b].
  s.replace(QLatin1Char(']'), QLatin1String("]]"));
  return QLatin1Char('[') + s + QLatin1Char(']');
}

QString QuoteName(TSQLDialect ADialect, const QString &AName)
{
  // Every dialect other than sdMSSQL is quoted the SQLite way.
  return ADialect == sdMSSQL ? QuoteNameMSSQL(AName) : QuoteNameSQLite(AName);
}

QString QuoteLiteral(const QString &AText)
{
  QString s = AText;
  // Example: O'Neil becomes 'O''Neil'.
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

TSQLiteAffinity SQLiteAffinityOf(const QString &ADeclType)
{
  const QString t = ADeclType.toUpper();
  // The tests run in the engine's order, and the first that hits wins. BIGINT and POINT are
  // integer, VARCHAR is text and DOUBLE is real. DATETIME and DECIMAL match none of the tests and
  // are numeric.
  if (t.contains(QLatin1String("INT")))
    return saInteger;
  if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
    return saText;
  if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
    return saBlob;
  if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
    return saReal;
  return saNumeric;
}

TFieldType FieldTypeOfDeclType(const QString &ADeclType, int *ASize)
{
  // Captures the base name (letters, underscores, blanks) and the first number in parentheses, so
  // "DECIMAL(10, 2)" gives DECIMAL and 10. A declaration with other characters, such as digits in
  // its name, does not match and is looked up whole.
  static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*\\d+\\s*)?\\))?\\s*$"));
  const QRegularExpressionMatch m = re.match(ADeclType);
  QString base = m.hasMatch() ? m.captured(1).toUpper().simplified() : ADeclType.toUpper().simplified();
  int size = 0;
  if (m.hasMatch() && !m.captured(2).isEmpty())
    size = m.captured(2).left(9).toInt();
  // Cleared first so that every return leaves it set; only the string types report a size.
  if (ASize)
    *ASize = 0;

  static const struct
  {
    const char *Name;
    TFieldType Type;
  } names[] = {
      {"VARCHAR", ftString},       {"NVARCHAR", ftWideString}, {"CHAR", ftString},
      {"NCHAR", ftWideString},     {"CHARACTER", ftString},    {"TEXT", ftMemo},
      {"NTEXT", ftWideMemo},       {"CLOB", ftMemo},           {"MEMO", ftMemo},
      {"SMALLINT", ftSmallint},    {"INTEGER", ftInteger},     {"INT", ftInteger},
      {"BIGINT", ftLargeint},      {"TINYINT", ftByte},        {"SHORTINT", ftShortint},
      {"WORD", ftWord},            {"BOOLEAN", ftBoolean},     {"LOGICAL", ftBoolean},
      {"BIT", ftBoolean},          {"FLOAT", ftFloat},         {"REAL", ftFloat},
      {"DOUBLE", ftFloat},         {"DOUBLE PRECISION", ftFloat}, {"CURRENCY", ftCurrency},
      {"MONEY", ftCurrency},       {"DECIMAL", ftBCD},         {"NUMERIC", ftBCD},
      {"DATE", ftDate},            {"TIME", ftTime},           {"DATETIME", ftDateTime},
      {"TIMESTAMP", ftDateTime},   {"BLOB", ftBlob},           {"IMAGE", ftBlob},
      {"GRAPHIC", ftGraphic},      {"GUID", ftGuid},           {"UNIQUEIDENTIFIER", ftGuid},
  };
  for (const auto &n : names) {
    if (base == QLatin1String(n.Name)) {
      if (ASize && (n.Type == ftString || n.Type == ftWideString))
        *ASize = size;
      return n.Type;
    }
  }
  // Reached only for a name that is not in the table. An empty base, as from "(10)" alone, gives
  // ftUnknown, and the numeric affinity falls through to ftFloat.
  if (base.isEmpty())
    return ftUnknown;
  switch (SQLiteAffinityOf(ADeclType)) {
  case saInteger: return ftLargeint;
  case saText: return ftMemo;
  case saReal: return ftFloat;
  case saBlob: return ftBlob;
  default: return ftFloat;
  }
}
