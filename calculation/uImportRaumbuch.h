#pragma once
// TImportRaumbuch: the logic of the wizard "Raumdaten importieren", without
// widgets. It reads a room list from a workbook (xls, xlsx) or a delimited
// text file (tab, csv, txt) into a preview, lets source columns be assigned
// to room-book fields, builds conversion tables for floor coverings,
// deployment plans and cleaning groups, and finally replaces the open
// contract's room book by the rows (a new site, building or floor node
// whenever the value of its column changes).
//
//   TImportRaumbuch I;
//   I.Arbeitspositionen = &Session.qRaumdaten();
//   I.Dispoplan = Session.qDispo(); I.Bodenbelag = ...; I.Reinigungsgruppe = ...;
//   I.ObjektVertragID = 12; I.DataModule = Data;
//   I.ReadFile(File);                       // preview, qFelder with automatic assignment
//   I.SetDestination(0, idRaum);            // or edit qFelder directly
//   if (I.AnalyseData() && I.CanFinish() && I.DoFinish()) ...   // then the caller saves
//
// Messages go through the message functions (ubfwMessages.h), so a test
// answers them with the recording handler.
#include "platform/data/dataMemTable.h"

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class TbfwDataModule;

// Destination codes of the list "Zuordnung zu".
enum TImportDestination {
  idStandort = 10,
  idStandortNr = 11,
  idGebaeude = 20,
  idGebaeudeNr = 21,
  idStockwerk = 30,
  idStockwerkNr = 31,
  idRaum = 60,
  idRaumNr = 61,
  idFlaeche = 100,
  idBodenbelag = 101,
  idDispo = 102,
  idReinigungsgruppe = 104
};

// The wizard's pages in their order.
enum TImportStep { stepWelcome, stepVorschau, stepFelder, stepUmwandlung, stepFinish };

enum TImportReadResult {
  irOK,          // read
  irMissing,     // no such file
  irUnsupported, // extension not read here
  irNoData,      // no sheet, or no cell
  irError        // the reader failed (message shown); the preview keeps what was read
};

// Kinds of qFelder.DataType.
enum TImportDataType { idtEmpty = 0, idtInteger = 1, idtDecimal = 2, idtText = 3 };

class TImportRaumbuch
{
public:
  TImportRaumbuch();
  ~TImportRaumbuch();

  // --- set by the caller
  TDataSet *Arbeitspositionen = nullptr; // the room book (rows of tArbeitsposition, treeID/treeParent)
  TDataSet *Dispoplan = nullptr;         // tObjektDispositionsplan of the contract
  TDataSet *Bodenbelag = nullptr;        // tObjektVertragBodenbelag
  TDataSet *Reinigungsgruppe = nullptr;  // tObjektVertragReinigungsgruppe
  int ObjektVertragID = 0;
  // The database of the three lookups: their new rows go into one transaction
  // and the next import number is read from it. Without one the rows are
  // only appended and the number is taken from Reinigungsgruppe.
  TbfwDataModule *DataModule = nullptr;
  // Progress of DoFinish: rows done and their count.
  std::function<void(int APosition, int AMax)> OnProgress;

  // --- the destination list
  static QList<QPair<int, QString>> Destinations();
  static QString DestinationText(const QVariant &ACode); // "(Nicht importieren)" for Null
  // The longest text a destination's target field takes; 0: not a text.
  static int DestinationMaxLength(int ACode);

  // --- reading
  bool ErsteZeileSpaltennamen = true;
  // The file name last read.
  QString FileName() const { return FFilename; }
  // Reads AFileName, or the last file when empty. Messages are shown here.
  TImportReadResult ReadFile(const QString &AFileName = QString());
  // The worksheets of the last workbook (empty for a text file) and the one read.
  bool IsWorkbook() const { return FIsWorkbook; }
  QStringList Sheets() const { return FSheets; }
  QString Sheet() const { return FSheet; }
  void SetSheet(const QString &ASheet) { FSheet = ASheet; }
  // Texts of the source columns (grid captions), in column order.
  QStringList SourceColumns() const { return FSourceColumns; }
  // Name of the preview field of a source column ("Spalte1" ...).
  static QString PreviewFieldName(int AIndex);
  // Assigns a source column (0-based) to a destination code (0 = none).
  void SetDestination(int ASourceIndex, int ACode);
  QVariant Destination(int ASourceIndex);

  // --- checking
  // Fills the conversion tables and the kinds; false after showing the
  // errors (Errors() holds their lines).
  bool AnalyseData();
  QStringList Errors() const { return FErrors; }
  bool HasConversions() const;
  // The conversion column of qRG shows group numbers (the last match was by number).
  bool RGByNumber() const { return FRGByNumber; }
  QStringList FillSummary();

  // --- the wizard's steps
  // Forward from stepWelcome reads the file; from stepFelder analyses and
  // skips stepUmwandlung when there is nothing to convert; back from
  // stepFinish skips it likewise.
  void PageChanging(int ACurrent, int &ANew, bool AForward, bool &ACancel, const QString &AFileName);
  // Asks before a room book with more than its root is replaced.
  bool CanFinish();
  // Creates the missing lookups (one transaction), then rebuilds the room
  // book. False, with the message shown and the book untouched, when a
  // lookup cannot be stored.
  bool DoFinish();
  // "I001", ...: after the highest "I<number>" of the contract's groups.
  QString NextImportNumber();

  // --- the wizard's memory tables
  TMemTable qVorschau, qFelder, qBodenbelag, qDispo, qRG;

private:
  void ClearPreview();
  TImportReadResult ReadWorkbook(const QString &AFileName);
  TImportReadResult ReadText(const QString &AFileName);
  void BuildColumns(const QStringList &AHeaders, bool AHaveHeaders);
  void AppendRows(const QList<QStringList> &ARows, int AFirst);
  QHash<int, int> AssignedColumns(); // code -> source index; the last column wins
  int ImportNumberBase();
  bool CreateLookups(QString &AError);
  void RebuildRaumbuch();

  QString FFilename;
  bool FIsWorkbook = false;
  QStringList FSheets;
  QString FSheet;
  QStringList FSourceColumns;
  QStringList FErrors;
  bool FRGByNumber = false;
};

// Reads a delimited line as the run-time library's string list does with
// StrictDelimiter: only ADelimiter separates, double quotes group a field.
QStringList SplitImportLine(const QString &ALine, QChar ADelimiter);
// Reads a text file's lines piece by piece, never the file whole, and hands
// each to ALine (false stops). CR, LF and CR LF end a line; a last line
// without an end counts when it is not empty. iteUnicode: a byte-order mark
// decides (UTF-8, UTF-16 LE/BE), without one the bytes are read as UTF-8
// and itrNotUtf8 ends the reading once they are none; iteCp1252: the bytes
// are Windows-1252. itrTooLong once the lines' characters (line ends not
// counted) exceed AMaxChars, also within a line.
enum TImportTextEncoding { iteUnicode, iteCp1252 };
enum TImportTextRead { itrDone, itrStopped, itrNotUtf8, itrTooLong, itrFailed };
TImportTextRead ReadImportLines(QIODevice &AFile, TImportTextEncoding AEncoding, qint64 AMaxChars,
                                const std::function<bool(const QString &)> &ALine);
// The kind of a non-empty value: integer (optional sign and digits within 32
// bits), decimal number ("." and an optional exponent), else text.
TImportDataType ImportValueKind(const QString &AValue);
