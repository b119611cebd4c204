#pragma once
// The search of the browse dialog as a pure function: the statement with
// the condition a search text gives, and the dialog's title. The search
// text is never part of the statement; it is the named value ":search" (and
// ":searchnum" for money columns), which a UNION holds in each part.
//
//   QVariantHash P;
//   QString Q = BrowseSearchSQL("SELECT Name, Ort FROM tPerson WHERE Aktiv = 1 ORDER BY Name",
//                               {{"Name", ftString}, {"Ort", ftString}}, "Mü*", P);
//   // ... WHERE ( Aktiv = 1 ) AND (Name LIKE :search OR Ort LIKE :search) ORDER BY Name
//   // P: {":search": "Mü%%"}
#include "platform/data/dataSet.h"

#include <QList>
#include <QString>
#include <QVariantHash>

struct TBrowseColumn
{
  QString Name;
  TFieldType DataType = ftUnknown; // of the result field; unknown before the first result
};

// ASQL filtered by ASearch over AColumns. "*" in the search text becomes
// "%", and the text + "%" is compared with LIKE to each column's source
// expression in ASQL (columns of subselects and aggregates are skipped). A
// currency or BCD column takes part only when the text without apostrophes
// reads as a number, compared with "=". Without search text, or without
// any condition, ASQL comes back as it is.
QString BrowseSearchSQL(const QString &ASQL, const QList<TBrowseColumn> &AColumns, const QString &ASearch,
                        QVariantHash &AParams);

// "<search> - <title>", or the title alone without search text.
QString BrowseTitle(const QString &ASearch, const QString &ATitle);
