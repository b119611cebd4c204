#pragma once
// TImportSheetReader: the worksheets of a workbook as rows of cell texts,
// for the room-data import. .xls is read with FreeXL, .xlsx with TMiniZip and
// libxml2's streaming reader (workbook, its relationships, shared and inline
// strings, cell references; a part with a DOCTYPE is refused, a part above
// 256 MB is refused before it is read). Parts are streamed from the archive
// into the parser, never held whole.
//
//   TImportSheetReader R;
//   if (!R.Open(File)) Warn(R.LastError());
//   QList<QStringList> Rows;
//   if (R.ReadSheet(R.SheetNames().indexOf(Name), Rows)) ...
//
// Cell texts: strings as stored; numbers with up to 15 significant digits and
// "." (12.5, 30); date-formatted numbers "dd.MM.yyyy"; Booleans "1"/"0";
// errors empty; formulas their cached value. ReadSheet returns the used
// range: from the first to the last row and column that hold a non-empty
// cell, every row as wide as the range. What a file may hold is capped by
// TImportLimits, counted as it is read, before it is kept: a file above a
// cap is refused ("Das Tabellenblatt ist zu gross: ..."), an .xls already
// by Open when it declares more than a cap allows.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

// The caps of the room-data import, read from the settings of the
// application key (per user, else per machine) each time a file is read; a
// missing value, or one that is no number above 0, keeps the default:
//   "import-maxcells"        cells of a sheet (2,000,000): of its used range,
//                            and every cell read, empty ones and those a
//                            later one overwrites included; every line of a
//                            text file counts as at least one, blank ones too
//   "import-maxcolumns"      columns of the used range (1,024)
//   "import-maxtext"         characters of a sheet's cells together, each
//                            cell counted (also where many name one shared
//                            text), and of a workbook's shared texts
//                            (50,000,000)
//   "import-maxsharedtexts"  shared texts of an .xlsx (or declared by an
//                            .xls), empty ones too (2,000,000)
// The defaults take twice a room book of 100,000 rooms with ten columns.
struct TImportLimits
{
  qint64 MaxCells = 2'000'000;
  qint64 MaxColumns = 1'024;
  qint64 MaxText = 50'000'000;
  qint64 MaxSharedTexts = 2'000'000;

  static TImportLimits Read();

  // Each false with the reason ("Das Tabellenblatt ist zu gross: ...") when
  // the count is above its cap.
  // A used range of ARows x AColumns (the preview keeps every cell of it).
  bool RangeFits(qint64 ARows, qint64 AColumns, QString &AError) const;
  bool CellsFit(qint64 ACells, QString &AError) const;
  bool TextFits(qint64 AChars, QString &AError) const;
  bool SharedTextsFit(qint64 ACount, QString &AError) const;
  // The reason TextFits gives.
  QString TooMuchText() const;
};

class TImportSheetReader
{
public:
  TImportSheetReader();
  ~TImportSheetReader();
  TImportSheetReader(const TImportSheetReader &) = delete;
  TImportSheetReader &operator=(const TImportSheetReader &) = delete;

  // True for the extensions read here ("xls", "xlsx", lower case).
  static bool IsWorkbookExtension(const QString &AExt);

  // Opens the workbook by its extension and reads the sheet list; false with
  // LastError when it cannot be read.
  bool Open(const QString &AFileName);
  void Close();
  // Every worksheet in tab order, names as they are.
  QStringList SheetNames() const { return FSheetNames; }
  bool ReadSheet(int AIndex, QList<QStringList> &ARows);
  QString LastError() const { return FLastError; }

  // Largest part of an .xlsx that is read (default 256 MB).
  void SetMaxPartSize(qint64 ABytes) { FMaxPartSize = ABytes; }
  // The caps Open read from the settings.
  const TImportLimits &Limits() const { return FLimits; }

  // Number text as the reader writes it: up to 15 significant digits, "."
  // and no exponent for ordinary magnitudes.
  static QString NumberText(double AValue);

private:
  struct TXlsx;
  bool Fail(const QString &AMessage);
  bool OpenXls(const QString &AFileName);
  bool OpenXlsx(const QString &AFileName);
  bool ReadXls(int AIndex, QList<QStringList> &ARows);
  bool ReadXlsx(int AIndex, QList<QStringList> &ARows);

  QStringList FSheetNames;
  QString FLastError;
  bool FXls = false; // an .xls is open: FreeXL reads it in a child process
  QString FXlsFile;
  QList<QByteArray> FXlsSheets; // per sheet its cells as the child sent them; null: unreadable
  QSet<int> FXlsTooBig;         // sheets whose text the child stopped sending
  std::unique_ptr<TXlsx> FXlsx;
  qint64 FMaxPartSize = qint64(256) << 20;
  TImportLimits FLimits;
};
