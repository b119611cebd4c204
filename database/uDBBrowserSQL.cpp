/*
 * Builds the browse dialog's search statement and title; BrowseSearchSQL collects one condition
 * per usable column, joins them with OR and hands them to AddSQLFilter, filling only the named
 * values those conditions use.
 */
#include "database/uDBBrowserSQL.h"

#include "database/uSIQuery.h"

#include <QStringList>
#include <cmath>

QString BrowseSearchSQL(const QString &ASQL, const QList<TBrowseColumn> &AColumns, const QString &ASearch,
                        QVariantHash &AParams)
{
  // Cleared first so that a call returning ASQL unchanged leaves no values from an earlier search
  // behind.
  AParams.clear();
  if (ASearch.isEmpty())
    return ASQL;
  QString search = ASearch;
  search.replace(QLatin1Char('*'), QLatin1Char('%'));
  double number = 0;
  QString numeric = search;
  numeric.remove(QLatin1Char('\''));
  // The numeric reading drops apostrophes, so "1'250" is tried as "1250"; isfinite keeps
  // infinities and NaN out of ":searchnum".
  const bool isNumber = TextToFloat(numeric, number) && std::isfinite(number);

  QStringList conditions;
  bool likeUsed = false, numberUsed = false;
  for (const TBrowseColumn &c : AColumns) {
    const QString expression = GetSQLColumnSource(ASQL, c.Name).trimmed();
    if (expression.isEmpty() || !IsPlainFieldExpression(expression))
      continue;
    if (c.DataType == ftCurrency || c.DataType == ftBCD) {
      if (!isNumber)
        continue;
      conditions << expression + QStringLiteral(" = :searchnum");
      numberUsed = true;
    } else {
      conditions << expression + QStringLiteral(" LIKE :search");
      likeUsed = true;
    }
  }
  if (conditions.isEmpty())
    return ASQL;
  // Each value is inserted only when some condition names it, so a search over text columns alone
  // has no ":searchnum".
  if (likeUsed)
    AParams.insert(QStringLiteral(":search"), QString(search + QLatin1Char('%')));
  if (numberUsed)
    AParams.insert(QStringLiteral(":searchnum"), number);
  QString sql = ASQL;
  AddSQLFilter(sql, conditions.join(QStringLiteral(" OR ")), 0);
  return sql;
}

QString BrowseTitle(const QString &ASearch, const QString &ATitle)
{
  return ASearch.isEmpty() ? ATitle : ASearch + QStringLiteral(" - ") + ATitle;
}
