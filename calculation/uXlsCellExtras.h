#pragma once
// The cells of an .xls worksheet that FreeXL leaves empty: the cached
// results of formulas and Boolean cells. Reads the workbook stream of the
// compound file itself (regular and mini sectors) and walks the sheet's BIFF8
// records FORMULA, STRING and BOOLERR; every offset and chain is checked
// against the file, so a damaged file gives an error, never a wild read.
//
//   QHash<quint32, QString> Extras;   // key: row << 16 | column
//   if (ReadXlsCellExtras(File, SheetName, Extras, Error)) ...
//
// Texts follow the workbook reader: numbers through ANumberText, numbers
// whose cell format shows a date (by the XF and FORMAT records) as
// "dd.MM.yyyy", Booleans "1"/"0", errors empty. Workbooks older than BIFF8
// give no extras.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

bool ReadXlsCellExtras(const QString &AFileName, const QString &ASheetName, QHash<quint32, QString> &ACells,
                       QString &AError, const std::function<QString(double)> &ANumberText);

// The cell range every sheet declares in its DIMENSIONS record: rows and
// columns up to the last used ones, counted from the first; and the number
// of shared texts the SST record declares (the largest, should there be
// several). FreeXL allocates a cell for each and a slot for each text when
// it opens the file, so a few bytes may ask for millions. False, with
// AError, when the workbook stream cannot be read.
struct TXlsDimension
{
  qint64 Rows = 0;
  qint64 Columns = 0;
};
bool ReadXlsDimensions(const QString &AFileName, QList<TXlsDimension> &ADimensions, qint64 &ASharedTexts,
                       QString &AError);
