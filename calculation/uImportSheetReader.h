#pragma once
// TImportSheetReader: the worksheets of a workbook as rows of cell texts,
// for the room-data import. .xls is read with FreeXL, .xlsx with TMiniZip and
// libxml2's streaming reader (workbook, its relationships, shared and inline
// strings, cell references; a part with a DOCTYPE is refused, a part above
// 256 MB is refused before it is read).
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
// cell, every row as wide as the range. A range of more than 2,000,000
// cells or 1,024 columns is refused ("Das Tabellenblatt ist zu gross: ..."),
// for an .xls already by Open when a sheet declares one; so is a sheet whose
// cells hold more than 50,000,000 characters, counted as they are read.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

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

  // False, with the reason, for a used range of ARows x AColumns that the
  // import does not take (the preview keeps every cell of it); text files
  // are held to the same range.
  static bool RangeFits(qint64 ARows, qint64 AColumns, QString &AError);
  // The same for the characters of all cells together (each cell counted,
  // also when several name one shared text), counted as a sheet is read.
  static bool TextFits(qint64 AChars, QString &AError);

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
};
