/*
 * Imports a room book from a text file or a workbook into the tree dataset Arbeitspositionen, in
 * stages that a wizard drives through PageChanging and DoFinish. ReadFile loads the rows into the
 * preview table qVorschau and fills qFelder with one record per source column, holding its
 * caption, an example and the destination code the user picks. AnalyseData measures each column's
 * longest value and value kind, and collects the distinct texts of the idBodenbelag, idDispo and
 * idReinigungsgruppe columns into qBodenbelag, qDispo and qRG with any lookup IDs that match.
 * CreateLookups then appends the unmatched texts to their lookup datasets, and RebuildRaumbuch
 * replaces everything below the tree's root with group and room rows. FSourceColumns, qFelder's
 * FkSourceIndex and the preview field offset of one all index the same columns, so each stage
 * relies on the one before it having run.
 */
#include "calculation/uImportRaumbuch.h"

#include "calculation/uImportSheetReader.h"
#include "database/uLookupQuery.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwMessages.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlCodePage.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Looks texts up under the dialog's translation context rather than this class's, so both share
// one set of translations.
QString Tr(const char *AText) { return QCoreApplication::translate("TDlgImportRaumbuch", AText); }

const QString cLineBreak = QStringLiteral("\n");

QString NoDataText() { return Tr("Die angegebene Datei enthält keine Daten."); }

// Hash key for every text match that ignores case: "Tile" and "TILE" give the same key.
QString Key(const QString &AValue) { return AValue.toCaseFolded(); }

// Field index by name, -1 when the dataset lacks it.
int IndexOf(const TDataSet *ADataSet, const char *AName)
{
  // A null dataset is allowed and yields -1, so callers can pass lookup datasets that may be
  // missing.
  const TField *F = ADataSet ? ADataSet->FindField(QLatin1String(AName)) : nullptr;
  return F ? F->Index() : -1;
}

// The grids only show the source texts and examples: their fields are
// read-only for the user, and the import lifts that for its own writes.
void SetShown(TField &AField, const QVariant &AValue)
{
  // The previous flag is restored after the write, so the field stays read-only for edits made in
  // the grid.
  const bool ReadOnly = AField.ReadOnly;
  AField.ReadOnly = false;
  AField.SetValue(AValue);
  AField.ReadOnly = ReadOnly;
}

// Writes only to a field that exists and is still null, so a value already in the record is kept
// and a dataset without the field is left alone.
void SetIfEmpty(TDataSet &ADataSet, const char *AField, int AValue)
{
  if (TField *F = ADataSet.FindField(QLatin1String(AField)); F && F->IsNull())
    F->SetAsInteger(AValue);
}

// The grouping levels of the room book, from the top.
struct TLevel
{
  int NameCode;
  int NumberCode;
  int Art;
};
// Listed from top to bottom. RebuildRaumbuch nests each level's group rows under the level above,
// and Art is the value it writes to FkArt of that level's rows.
constexpr TLevel cLevels[] = {{idStandort, idStandortNr, 9}, {idGebaeude, idGebaeudeNr, 10}, {idStockwerk, idStockwerkNr, 12}};

// One grouping level of a running import.
struct TGruppenbruch
{
  // Destination code whose column drives the break: the number code when a number column is
  // assigned, otherwise the name code.
  int typ = 0;
  QString LastValue = QString(QChar(1)); // equals no value: the first row breaks
  int Field = -1;                        // preview field of the driving column
  int NameField = -1;
  int NumberField = -1;
  int Art = 0;
  // treeID of this level's latest group row; it is the parent of the rows below until the next
  // break.
  int LastTreeID = 0;
};

} // namespace

// ------------------------------------------------------------------ helpers

QStringList SplitImportLine(const QString &ALine, QChar ADelimiter)
{
  // StrictDelimiter makes ADelimiter the only separator, and double quotes group a cell that
  // contains it. For example, a,"b,c" split on ',' gives the two cells a and b,c.
  TStringList L;
  L.StrictDelimiter = true;
  L.Delimiter = ADelimiter;
  L.QuoteChar = QLatin1Char('"');
  L.SetDelimitedText(ALine);
  return L.Items();
}

// Reads AFile in blocks of 1 << 16 bytes, decodes them and passes each finished line to ALine
// without its line end. It returns itrStopped as soon as ALine returns false and itrTooLong once
// the characters read exceed AMaxChars. It returns itrNotUtf8 for unmarked Unicode input with
// invalid bytes, and itrFailed when a seek or read fails.
TImportTextRead ReadImportLines(QIODevice &AFile, TImportTextEncoding AEncoding, qint64 AMaxChars,
                                const std::function<bool(const QString &)> &ALine)
{
  // Rewinds first, so a second call on the same device, as ReadText makes with Cp1252, starts
  // again from the beginning.
  if (!AFile.seek(0))
    return itrFailed;
  QStringDecoder Decoder(QStringDecoder::Utf8);
  // Marked ends up true only when a byte-order mark was found; a marked file skips the UTF-8
  // validity check below.
  bool Marked = false;
  if (AEncoding == iteUnicode) {
    // peek does not consume, so a file without a mark keeps its first bytes for the decoder.
    const QByteArray Mark = AFile.peek(3);
    Marked = true;
    if (Mark.startsWith("\xEF\xBB\xBF"))
      AFile.skip(3);
    else if (Mark.startsWith("\xFF\xFE")) {
      AFile.skip(2);
      Decoder = QStringDecoder(QStringDecoder::Utf16LE);
    } else if (Mark.startsWith("\xFE\xFF")) {
      AFile.skip(2);
      Decoder = QStringDecoder(QStringDecoder::Utf16BE);
    } else
      Marked = false;
  }
  QString Line;
  qint64 Chars = 0;
  bool AfterCR = false;
  // One buffer is reused for every block; only its first N bytes are decoded each time.
  QByteArray Bytes(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 N = AFile.read(Bytes.data(), Bytes.size());
    if (N < 0)
      return itrFailed;
    if (N == 0)
      break;
    // Cp1252 maps every byte on its own, so blocks convert independently. The stateful decoder
    // carries a multi-byte sequence that is split between two blocks over to the next decode call.
    const QString Text = AEncoding == iteCp1252 ? Cp1252ToUnicode(Bytes.left(N))
                                                : Decoder.decode(QByteArrayView(Bytes.constData(), N));
    // The first invalid sequence abandons the whole read so the caller can start again as Cp1252;
    // lines already handed to ALine are not taken back.
    if (AEncoding == iteUnicode && !Marked && Decoder.hasError())
      return itrNotUtf8;
    // CR, LF and CR LF end a line, as the run-time library's text loading
    // splits it; a CR LF may come in two pieces.
    qsizetype Start = 0;
    for (qsizetype I = 0; I < Text.size(); ++I) {
      const QChar C = Text[I];
      // AfterCR means the last character seen, possibly at the end of the previous block, ended a
      // line with CR. An LF right after it is the second half of CR LF and only moves Start past
      // itself.
      if (AfterCR) {
        AfterCR = false;
        if (C == QLatin1Char('\n')) {
          Start = I + 1;
          continue;
        }
      }
      if (C != QLatin1Char('\r') && C != QLatin1Char('\n'))
        continue;
      // Line may already hold the unfinished tail of the previous block, so the piece is appended
      // rather than assigned.
      Line += QStringView(Text).mid(Start, I - Start);
      // Chars sums the finished lines without their line ends: lines of 40 and 60 characters make
      // 100.
      Chars += Line.size();
      if (Chars > AMaxChars)
        return itrTooLong;
      if (!ALine(Line))
        return itrStopped;
      Line.clear();
      AfterCR = C == QLatin1Char('\r');
      Start = I + 1;
    }
    Line += QStringView(Text).mid(Start);
    // A line without an end yet counts as it grows.
    if (Chars + Line.size() > AMaxChars)
      return itrTooLong;
  }
  // A last line without a line end is delivered here. An empty tail adds nothing, so a file that
  // ends with a line break gives no extra blank line.
  if (!Line.isEmpty() && !ALine(Line))
    return itrStopped;
  return itrDone;
}

// Classifies a cell by scanning it one character at a time. A sign followed only by ASCII digits
// gives idtInteger if it fits an int. Digits with at most one point and an optional complete
// exponent give idtDecimal if they parse to a finite double. Anything else is idtText. So "-12" is
// an integer, "3000000000" and "1.5e3" are decimals, and "1,5", "e5" and "1e" are text.
TImportDataType ImportValueKind(const QString &AValue)
{
  int I = 0;
  const int N = int(AValue.size());
  if (I < N && (AValue[I] == QLatin1Char('+') || AValue[I] == QLatin1Char('-')))
    ++I;
  int Digits = 0;
  // The check below 128 keeps out non-ASCII digits that isDigit accepts.
  while (I < N && AValue[I].isDigit() && AValue[I].unicode() < 128) {
    ++I;
    ++Digits;
  }
  if (I == N && Digits > 0) {
    bool Ok = false;
    // Only values in the int range count as integers; a longer run of digits falls through to the
    // decimal test, which accepts it.
    AValue.toInt(&Ok);
    if (Ok)
      return idtInteger;
  }
  // A decimal number: digits with at most one ".", then an optional exponent.
  if (I < N && AValue[I] == QLatin1Char('.')) {
    ++I;
    while (I < N && AValue[I].isDigit() && AValue[I].unicode() < 128) {
      ++I;
      ++Digits;
    }
  }
  if (Digits == 0)
    return idtText;
  if (I < N && (AValue[I] == QLatin1Char('e') || AValue[I] == QLatin1Char('E'))) {
    ++I;
    if (I < N && (AValue[I] == QLatin1Char('+') || AValue[I] == QLatin1Char('-')))
      ++I;
    int ExpDigits = 0;
    while (I < N && AValue[I].isDigit() && AValue[I].unicode() < 128) {
      ++I;
      ++ExpDigits;
    }
    if (ExpDigits == 0)
      return idtText;
  }
  if (I != N)
    return idtText;
  bool Ok = false;
  // The C locale reads '.' as the decimal point whatever the user's locale is. A value such as
  // 1e999 does not give a finite number and so counts as text.
  const double V = QLocale::c().toDouble(AValue, &Ok);
  return Ok && std::isfinite(V) ? idtDecimal : idtText;
}

// ------------------------------------------------------------------ set-up

TImportRaumbuch::TImportRaumbuch()
{
  // qFelder holds one record per source column: its index, caption, example, chosen destination
  // code, and after AnalyseData its longest length and kind.
  qFelder.AddField(QStringLiteral("ID"), ftAutoInc);
  qFelder.AddField(QStringLiteral("FkSourceIndex"), ftInteger);
  qFelder.AddField(QStringLiteral("Herkunftsfeld"), ftString, 100);
  qFelder.AddField(QStringLiteral("SourceBeispiel"), ftString, 100);
  qFelder.AddField(QStringLiteral("FkDestinationIndex"), ftInteger);
  qFelder.AddField(QStringLiteral("MaxLength"), ftInteger);
  qFelder.AddField(QStringLiteral("DataType"), ftInteger);
  qFelder.Open();
  // All three conversion tables share one layout: field 0 is the ID, field 1 the source text and
  // field 2 the target lookup ID. AnalyseData, CreateLookups, FillSummary and RebuildRaumbuch
  // address these fields by position.
  const struct
  {
    TMemTable *Table;
    const char *Text;
    const char *Key;
  } Tables[] = {{&qBodenbelag, "Bodenbelag", "FkBodenbelag"}, {&qDispo, "Dispo", "FkDispo"}, {&qRG, "RG", "FkRG"}};
  for (const auto &T : Tables) {
    T.Table->AddField(QStringLiteral("ID"), ftAutoInc);
    T.Table->AddField(QLatin1String(T.Text), ftString, 100);
    T.Table->AddField(QLatin1String(T.Key), ftInteger);
    T.Table->Open();
  }
  // The preview starts with only its hidden ID field; BuildColumns adds one field per column after
  // it, so column C becomes field C + 1.
  qVorschau.AddField(QStringLiteral("ID"), ftAutoInc).Visible = false;
  qVorschau.Open();
  qFelder.FieldByName(QStringLiteral("Herkunftsfeld")).SetDisplayLabel(Tr("Herkunftsfeld"));
  qFelder.FieldByName(QStringLiteral("SourceBeispiel")).SetDisplayLabel(Tr("Beispiel"));
  // Only fields whose names start with Fk stay editable, and FkSourceIndex is excluded. The user
  // can therefore change a column's destination and a conversion's target, and nothing else.
  for (TDataSet *D : {static_cast<TDataSet *>(&qFelder), static_cast<TDataSet *>(&qBodenbelag),
                      static_cast<TDataSet *>(&qDispo), static_cast<TDataSet *>(&qRG)})
    for (int F = 0; F < D->FieldCount(); ++F)
      D->Fields(F).ReadOnly = !D->Fields(F).FieldName().startsWith(QLatin1String("Fk"), Qt::CaseInsensitive) ||
                              D->Fields(F).FieldName() == QLatin1String("FkSourceIndex");
  qFelder.FieldByName(QStringLiteral("FkDestinationIndex")).SetDisplayLabel(Tr("Zuordnung zu"));
}

TImportRaumbuch::~TImportRaumbuch() = default;

// Codes and captions that a source column can map to. BuildColumns also compares header texts with
// these translated captions.
QList<QPair<int, QString>> TImportRaumbuch::Destinations()
{
  const QString Nummer = QStringLiteral(" (") + Tr("Nummer") + QStringLiteral(")");
  return {{idStandort, Tr("Standort")},
          {idStandortNr, Tr("Standort") + Nummer},
          {idGebaeude, Tr("Gebäude")},
          {idGebaeudeNr, Tr("Gebäude") + Nummer},
          {idStockwerk, Tr("Stockwerk")},
          {idStockwerkNr, Tr("Stockwerk") + Nummer},
          {idRaum, Tr("Raum")},
          {idRaumNr, Tr("Raum") + Nummer},
          {idFlaeche, Tr("Fläche")},
          {idBodenbelag, Tr("Bodenbelag")},
          {idDispo, Tr("Intervall") + QStringLiteral("/") + Tr("Dispositionsplan")},
          {idReinigungsgruppe, Tr("Reinigungsgruppe")}};
}

QString TImportRaumbuch::DestinationText(const QVariant &ACode)
{
  // A null or invalid code, or one not in the list, reads as not imported.
  if (ACode.isValid() && !ACode.isNull())
    for (const auto &D : Destinations())
      if (D.first == ACode.toInt())
        return D.second;
  return Tr("(Nicht importieren)");
}

// Longest text each destination accepts, or 0 for codes without a limit such as idFlaeche.
// AnalyseData reports a column whose longest value is above this limit.
int TImportRaumbuch::DestinationMaxLength(int ACode)
{
  switch (ACode) {
  case idStandortNr:
  case idGebaeudeNr:
  case idStockwerkNr:
  case idRaumNr: return 10; // Nr
  case idBodenbelag:
  case idDispo: return 50; // obtBezeichnung, the plan's Bezeichnung
  case idStandort:
  case idGebaeude:
  case idStockwerk:
  case idRaum:
  case idReinigungsgruppe: return 100; // Bezeichnung, orgBezeichnung
  default: return 0;
  }
}

// Field names count from 1 while the source index counts from 0: index 0 gives Spalte1.
QString TImportRaumbuch::PreviewFieldName(int AIndex) { return QStringLiteral("Spalte%1").arg(AIndex + 1); }

// A code of 0 or less clears the mapping, so the column is not imported. An unknown source index
// changes nothing.
void TImportRaumbuch::SetDestination(int ASourceIndex, int ACode)
{
  if (!qFelder.Locate(QStringLiteral("FkSourceIndex"), ASourceIndex))
    return;
  qFelder.Edit();
  if (ACode > 0)
    qFelder.FieldByName(QStringLiteral("FkDestinationIndex")).SetAsInteger(ACode);
  else
    qFelder.FieldByName(QStringLiteral("FkDestinationIndex")).Clear();
  qFelder.Post();
}

// Returns an invalid QVariant when no mapping record has that source index.
QVariant TImportRaumbuch::Destination(int ASourceIndex)
{
  if (!qFelder.Locate(QStringLiteral("FkSourceIndex"), ASourceIndex))
    return QVariant();
  return qFelder.FieldByName(QStringLiteral("FkDestinationIndex")).Value();
}

// ------------------------------------------------------------------ reading

void TImportRaumbuch::ClearPreview()
{
  qVorschau.Close();
  qVorschau.ClearFields();
  qVorschau.AddField(QStringLiteral("ID"), ftAutoInc).Visible = false;
  qVorschau.Open();
  qFelder.EmptyTable();
  FSourceColumns.clear();
}

// An empty name reads the last file again. The extension alone chooses between the text reader and
// the workbook reader.
TImportReadResult TImportRaumbuch::ReadFile(const QString &AFileName)
{
  if (!AFileName.isEmpty())
    FFilename = AFileName;
  const QString Remembered = FSheet;
  FIsWorkbook = false;
  ClearPreview();
  // The extension, lower-cased, at most 10 characters.
  const QString Ext = QFileInfo(FFilename).suffix().toLower().left(10);
  TImportReadResult Result;
  if (Ext == QLatin1String("tab") || Ext == QLatin1String("csv") || Ext == QLatin1String("txt"))
    Result = ReadText(FFilename);
  else if (TImportSheetReader::IsWorkbookExtension(Ext)) {
    // The sheet chosen before is kept for workbooks; ReadWorkbook falls back to the first sheet
    // when the file has no sheet of that name.
    FSheet = Remembered;
    Result = ReadWorkbook(FFilename);
  } else {
    // An unsupported extension is reported here, and its irUnsupported result keeps PageChanging
    // on the welcome page.
    ShowMessageDialog(Tr("Diese Format wird nicht unterstützt."), mtWarning, mbOK);
    return irUnsupported;
  }
  return Result;
}

// Reads one sheet, either FSheet when the file has it or else the first sheet, and fills the
// preview and the mapping from its rows.
TImportReadResult TImportRaumbuch::ReadWorkbook(const QString &AFileName)
{
  FIsWorkbook = true;
  // Every failure shows its reason under one common heading and yields irError.
  auto Failed = [](const QString &AReason) {
    ShowMessageDialog(Tr("Beim Öffnen der Datei ist ein Fehler aufgetreten") + cLineBreak + AReason, mtError, mbOK);
    return irError;
  };
  if (!QFileInfo::exists(AFileName))
    return Failed(Tr("Die Datei \"%1\" gibt es nicht.").arg(AFileName));
  TImportSheetReader Reader;
  if (!Reader.Open(AFileName)) {
    // Cleared so that no sheet names from an earlier file remain.
    FSheets.clear();
    return Failed(Reader.LastError());
  }
  FSheets = Reader.SheetNames();
  if (FSheets.isEmpty()) {
    ShowMessageDialog(NoDataText(), mtWarning, mbOK);
    return irNoData;
  }
  if (!FSheets.contains(FSheet))
    FSheet = FSheets.first();
  QList<QStringList> Rows;
  if (!Reader.ReadSheet(int(FSheets.indexOf(FSheet)), Rows))
    return Failed(Reader.LastError());
  if (Rows.isEmpty()) {
    ShowMessageDialog(NoDataText(), mtWarning, mbOK);
    return irNoData;
  }
  // The first row sets the number of columns and, when ErsteZeileSpaltennamen is set, their
  // captions. Cells beyond that width are dropped from later rows, and short rows get empty cells.
  BuildColumns(Rows.first(), ErsteZeileSpaltennamen);
  // The example is the first record's value.
  const int First = ErsteZeileSpaltennamen ? 1 : 0;
  // A sheet with only a header row has no record, so the examples stay empty.
  if (First < Rows.size())
    for (int C = 0; C < FSourceColumns.size(); ++C)
      if (qFelder.Locate(QStringLiteral("FkSourceIndex"), C)) {
        qFelder.Edit();
        SetShown(qFelder.FieldByName(QStringLiteral("SourceBeispiel")), Trim(Rows[First].value(C)));
        qFelder.Post();
      }
  AppendRows(Rows, First);
  return irOK;
}

// Reads a .tab, .csv or .txt file within the configured limits. It tries Unicode first and reads
// again as Cp1252 when the bytes are not valid UTF-8, then fills the preview and the mapping.
TImportReadResult TImportRaumbuch::ReadText(const QString &AFileName)
{
  QFile F(AFileName);
  auto Failed = [](const QString &AReason) {
    ShowMessageDialog(Tr("Beim Öffnen der Datei ist ein Fehler aufgetreten") + cLineBreak + AReason, mtError, mbOK);
    return irError;
  };
  if (!F.open(QIODevice::ReadOnly))
    return Failed(F.errorString());
  // The size test uses (size - 2) / 2, the fewest characters a file could hold with a two-byte
  // mark in UTF-16: a 1000-byte file counts as at least 499.
  const TImportLimits Limits = TImportLimits::Read();
  QString Error;
  // A file holds at least a byte per character of its cells (UTF-16 two):
  // one that cannot fit the text cap is not read at all.
  if (!Limits.TextFits((F.size() - 2) / 2, Error))
    return Failed(Error);
  const QString Ext = QFileInfo(AFileName).suffix().toLower();
  // Every line counts as it is read, as a row of at least one cell: a file
  // of blank lines is refused like a sheet of empty cells, before its rows
  // fill the memory. Lines without any value are no rows (a blank line
  // would become a nameless room).
  QList<QStringList> Rows;
  // Comma by default. Files ending in .tab and .txt choose their delimiter from the first
  // non-blank line, and .csv always keeps the comma.
  QChar Delimiter = QLatin1Char(',');
  qint64 Cells = 0;
  // Returning false stops the read with itrStopped, and the refusal text is left in Error.
  auto TakeLine = [&](const QString &ALine) {
    // A blank line costs one cell against the limit but adds no row: five blank lines count five
    // cells.
    if (Trim(ALine).isEmpty())
      return Limits.CellsFit(++Cells, Error);
    if (Rows.isEmpty() && Ext == QLatin1String("tab"))
      Delimiter = QLatin1Char('\t');
    else if (Rows.isEmpty() && Ext == QLatin1String("txt"))
      Delimiter = ALine.contains(QLatin1Char('\t'))  ? QLatin1Char('\t')
                  : ALine.contains(QLatin1Char(';')) ? QLatin1Char(';')
                                                     : QLatin1Char(',');
    Rows.append(SplitImportLine(ALine, Delimiter));
    // A line counts as at least one cell, even when the splitter returns none.
    Cells += qMax<qsizetype>(Rows.last().size(), 1);
    return Limits.CellsFit(Cells, Error);
  };
  // Only unmarked input that is not valid UTF-8 is read a second time.
  TImportTextRead Read = ReadImportLines(F, iteUnicode, Limits.MaxText, TakeLine);
  if (Read == itrNotUtf8) {
    // Reset because the first pass may already have delivered lines before it found the bad bytes.
    Rows.clear();
    Cells = 0;
    Read = ReadImportLines(F, iteCp1252, Limits.MaxText, TakeLine);
  }
  // itrStopped means a cell limit refused a line, with its text in Error; itrTooLong means MaxText
  // was passed.
  if (Read == itrStopped)
    return Failed(Error);
  if (Read == itrTooLong)
    return Failed(Limits.TooMuchText());
  if (Read == itrFailed)
    return Failed(F.errorString());
  if (Rows.isEmpty()) {
    ShowMessageDialog(NoDataText(), mtWarning, mbOK);
    return irNoData;
  }
  // The splitter ends a line at a NUL character, so a first line that starts
  // with one gives no column, and without columns nothing can be imported.
  if (Rows.first().isEmpty()) {
    ShowMessageDialog(NoDataText(), mtWarning, mbOK);
    return irNoData;
  }
  // The preview gives every line a cell per column of the first line; a
  // short file with a long first line would otherwise fill the memory.
  if (!Limits.RangeFits(Rows.size(), Rows.first().size(), Error))
    return Failed(Error);
  BuildColumns(Rows.first(), ErsteZeileSpaltennamen);
  // The example is the value of the last line.
  const QStringList &Last = Rows.last();
  // A short last line leaves the examples of the later columns empty.
  for (int C = 0; C < FSourceColumns.size() && C < Last.size(); ++C)
    if (qFelder.Locate(QStringLiteral("FkSourceIndex"), C)) {
      qFelder.Edit();
      SetShown(qFelder.FieldByName(QStringLiteral("SourceBeispiel")), Trim(Last[C]));
      qFelder.Post();
    }
  // The header line is skipped when it supplied the names; blank lines never reached Rows.
  AppendRows(Rows, ErsteZeileSpaltennamen ? 1 : 0);
  return irOK;
}

// Must follow ClearPreview. It adds one string field per header cell to the closed preview and one
// qFelder record per column in the same order. FSourceColumns[C], the qFelder record with
// FkSourceIndex C and preview field C + 1 therefore all describe column C.
void TImportRaumbuch::BuildColumns(const QStringList &AHeaders, bool AHaveHeaders)
{
  qVorschau.Close();
  // A nameless column, and every column of a file without a header row, is captioned by its
  // position: index 2 gives "Spalte 3" before translation.
  auto SourceText = [&](int C, const QString &AName) {
    return AName.isEmpty() ? Tr("Spalte") + QLatin1Char(' ') + QString::number(C + 1) : AName;
  };
  for (int C = 0; C < AHeaders.size(); ++C) {
    // Grids show the source text as the column caption.
    qVorschau.AddField(PreviewFieldName(C), ftString, 100)
        .SetDisplayLabel(SourceText(C, AHaveHeaders ? Trim(AHeaders[C]) : QString()));
  }
  qVorschau.Open();
  const auto Dest = Destinations();
  for (int C = 0; C < AHeaders.size(); ++C) {
    const QString Name = AHaveHeaders ? Trim(AHeaders[C]) : QString();
    const QString Source = SourceText(C, Name);
    FSourceColumns.append(Source);
    qFelder.Append();
    SetShown(qFelder.FieldByName(QStringLiteral("FkSourceIndex")), C);
    SetShown(qFelder.FieldByName(QStringLiteral("Herkunftsfeld")), Source);
    // A column named like a destination is assigned to it.
    if (!Name.isEmpty())
      for (const auto &D : Dest)
        if (D.second.compare(Name, Qt::CaseInsensitive) == 0) {
          qFelder.FieldByName(QStringLiteral("FkDestinationIndex")).SetAsInteger(D.first);
          break;
        }
    qFelder.Post();
  }
  // Leaves the mapping grid on its first column.
  qFelder.First();
}

// Copies the rows from AFirst onward into the preview with their cells trimmed. Short rows are
// padded with empty cells and cells beyond the column count are dropped. A row whose cells are all
// empty after trimming is left out.
void TImportRaumbuch::AppendRows(const QList<QStringList> &ARows, int AFirst)
{
  const int Columns = int(FSourceColumns.size());
  qVorschau.Reserve(int(ARows.size()));
  qVorschau.DisableControls();
  QVariantList Values;
  // Cells that name one shared text of a workbook share its characters:
  // each such text is trimmed once, and its cells keep that one copy
  // instead of a copy each.
  QHash<QPair<const QChar *, qsizetype>, QString> Trimmed;
  auto TrimmedCell = [&Trimmed](const QString &ACell) {
    // A detached string shares its characters with no other string and gains nothing from the
    // cache. Shared strings are looked up by data pointer and length.
    if (ACell.isDetached())
      return Trim(ACell);
    const auto Key = qMakePair(ACell.constData(), ACell.size());
    auto It = Trimmed.constFind(Key);
    if (It == Trimmed.constEnd())
      It = Trimmed.insert(Key, Trim(ACell));
    return It.value();
  };
  for (int R = AFirst; R < ARows.size(); ++R) {
    const QStringList &Row = ARows[R];
    Values.clear();
    // The first value is for the auto-increment ID and stays null.
    Values.append(QVariant());
    bool Any = false;
    for (int C = 0; C < Columns; ++C) {
      const QString V = C < Row.size() ? TrimmedCell(Row[C]) : QString();
      Any = Any || !V.isEmpty();
      Values.append(V);
    }
    if (Any)
      qVorschau.AppendRecord(Values);
  }
  // Set after the appends, because the preview's fields become read-only only once its rows are
  // written.
  for (int F = 0; F < qVorschau.FieldCount(); ++F)
    qVorschau.Fields(F).ReadOnly = true;
  qVorschau.EnableControls();
  qVorschau.First();
}

// ------------------------------------------------------------------ checking

QHash<int, int> TImportRaumbuch::AssignedColumns()
{
  // Maps each destination code to the source column assigned to it and skips unmapped records.
  // Records are visited in source order, so when two columns share a destination the later one
  // wins: columns 1 and 4 both set to idRaum give idRaum -> 4.
  QHash<int, int> Result;
  const int Src = qFelder.FieldByName(QStringLiteral("FkSourceIndex")).Index();
  const int Dst = qFelder.FieldByName(QStringLiteral("FkDestinationIndex")).Index();
  // Posts any pending grid edit first, so a destination the user has just picked is counted.
  qFelder.CheckBrowseMode();
  std::vector<TBookmark> Rows = qFelder.AllRecords();
  std::stable_sort(Rows.begin(), Rows.end(), [&](TBookmark A, TBookmark B) {
    return qFelder.RecordInt(A, Src) < qFelder.RecordInt(B, Src);
  });
  for (TBookmark B : Rows)
    if (!qFelder.RecordIsNull(B, Dst) && qFelder.RecordInt(B, Dst) > 0)
      Result.insert(int(qFelder.RecordInt(B, Dst)), int(qFelder.RecordInt(B, Src)));
  return Result;
}

bool TImportRaumbuch::HasConversions() const
{
  // False when analysis found no value in any of the three conversion columns; PageChanging then
  // skips the conversion page.
  return !qBodenbelag.IsEmpty() || !qDispo.IsEmpty() || !qRG.IsEmpty();
}

// Recomputes everything from the current preview and mapping: each column's longest length and
// kind, the distinct conversion texts with their matched lookup IDs, and the error list. After
// showing the errors it returns false.
bool TImportRaumbuch::AnalyseData()
{
  FErrors.clear();
  // Each new group text that matches sets this flag according to how it matched, so the flag ends
  // up describing the last matched text.
  FRGByNumber = false;
  qBodenbelag.EmptyTable();
  qDispo.EmptyTable();
  qRG.EmptyTable();
  const QHash<int, int> Assigned = AssignedColumns();
  const int Columns = int(FSourceColumns.size());
  QVector<int> MaxLength(Columns, 0);
  // A column keeps the highest kind it has seen and stops being tested once it reaches idtText; a
  // column with no values stays idtEmpty.
  QVector<int> Kind(Columns, idtEmpty);

  // The lookups by their texts (first match wins, as a search would).
  QHash<QString, int> Belaege, Plaene, GruppenName, GruppenNr;
  // Builds a case-insensitive text-to-ID map of a lookup dataset. A missing dataset or field
  // leaves the map empty, so every text counts as new.
  auto Index = [](TDataSet *ADataSet, const char *AKey, const char *AText, QHash<QString, int> &AMap) {
    const int K = IndexOf(ADataSet, AKey), T = IndexOf(ADataSet, AText);
    if (K < 0 || T < 0)
      return;
    for (TBookmark B : ADataSet->AllRecords()) {
      const QString Text = ADataSet->RecordValue(B, T).toString();
      if (!AMap.contains(Key(Text)))
        AMap.insert(Key(Text), int(ADataSet->RecordInt(B, K)));
    }
  };
  Index(Bodenbelag, "obtID", "obtBezeichnung", Belaege);
  Index(Dispoplan, "ObjektDispositionsplanID", "Bezeichnung", Plaene);
  Index(Reinigungsgruppe, "orgID", "orgBezeichnung", GruppenName);
  Index(Reinigungsgruppe, "orgID", "orgNr", GruppenNr);
  // Group numbers are compared after cutting them to the width of orgNr. That width is 10 when the
  // dataset or field is missing or reports no size.
  int NrLength = 10;
  if (const TField *F = Reinigungsgruppe ? Reinigungsgruppe->FindField(QStringLiteral("orgNr")) : nullptr)
    NrLength = F->Size() > 0 ? F->Size() : NrLength;

  QHash<QString, bool> SeenBelag, SeenDispo, SeenRG;
  // A null AId marks the text as one that CreateLookups must create.
  auto AddConversion = [](TMemTable &ATable, const QString &AValue, const QVariant &AId) {
    ATable.Append();
    SetShown(ATable.Fields(1), AValue);
    ATable.Fields(2).SetValue(AId);
    ATable.Post();
  };
  const int ColBelag = Assigned.value(idBodenbelag, -1);
  const int ColDispo = Assigned.value(idDispo, -1);
  const int ColRG = Assigned.value(idReinigungsgruppe, -1);

  for (TBookmark B : qVorschau.AllRecords()) {
    for (int C = 0; C < Columns; ++C) {
      // The preview field is C + 1 because field 0 holds the hidden ID.
      const QString V = qVorschau.RecordString(B, C + 1);
      if (V.isEmpty())
        continue;
      MaxLength[C] = std::max(MaxLength[C], int(V.size()));
      if (Kind[C] < idtText)
        Kind[C] = std::max(Kind[C], int(ImportValueKind(V)));
    }
    // Empty values make no conversion row: their rooms keep the field empty.
    if (ColBelag >= 0) {
      const QString V = qVorschau.RecordString(B, ColBelag + 1);
      // Each key is collected once, so "Tile" and "TILE" make one row with the spelling met first.
      if (!V.isEmpty() && !SeenBelag.contains(Key(V))) {
        SeenBelag.insert(Key(V), true);
        AddConversion(qBodenbelag, V, Belaege.contains(Key(V)) ? QVariant(Belaege.value(Key(V))) : QVariant());
      }
    }
    if (ColDispo >= 0) {
      const QString V = qVorschau.RecordString(B, ColDispo + 1);
      if (!V.isEmpty() && !SeenDispo.contains(Key(V))) {
        SeenDispo.insert(Key(V), true);
        AddConversion(qDispo, V, Plaene.contains(Key(V)) ? QVariant(Plaene.value(Key(V))) : QVariant());
      }
    }
    if (ColRG >= 0) {
      const QString V = qVorschau.RecordString(B, ColRG + 1);
      if (!V.isEmpty() && !SeenRG.contains(Key(V))) {
        SeenRG.insert(Key(V), true);
        // A match by name is tried first, then a match by number. The number is either the text
        // cut to NrLength or the text with a leading 0 and then cut. With NrLength 10, the text 7
        // also finds the group numbered 07.
        QVariant Id;
        const QString ByNr = Key(V.left(NrLength));
        const QString ByZeroNr = Key(QString(QStringLiteral("0") + V).left(NrLength));
        if (GruppenName.contains(Key(V))) {
          Id = GruppenName.value(Key(V));
          FRGByNumber = false;
        } else if (GruppenNr.contains(ByNr) || GruppenNr.contains(ByZeroNr)) {
          Id = GruppenNr.contains(ByNr) ? GruppenNr.value(ByNr) : GruppenNr.value(ByZeroNr);
          FRGByNumber = true;
        }
        AddConversion(qRG, V, Id);
      }
    }
  }
  for (TMemTable *T : {&qBodenbelag, &qDispo, &qRG})
    T->First();

  const int Src = qFelder.FieldByName(QStringLiteral("FkSourceIndex")).Index();
  qFelder.DisableControls();
  // Each mapping record gets its column's results, and records whose index names no column are
  // skipped.
  for (TBookmark B : qFelder.AllRecords()) {
    const int C = int(qFelder.RecordInt(B, Src));
    if (C < 0 || C >= Columns || !qFelder.GotoBookmark(B))
      continue;
    qFelder.Edit();
    SetShown(qFelder.FieldByName(QStringLiteral("MaxLength")), MaxLength[C]);
    SetShown(qFelder.FieldByName(QStringLiteral("DataType")), Kind[C]);
    qFelder.Post();
  }
  qFelder.EnableControls();
  qFelder.First();

  // An area column must parse as numbers: a single text cell makes it idtText and reports it. A
  // column with only empty cells stays idtEmpty and passes.
  if (Assigned.contains(idFlaeche) && Kind[Assigned.value(idFlaeche)] == idtText)
    FErrors.append(Tr("Die Spalte '%1' enthält ungültige Zeichen und kann nicht als Kommazahl importiert werden.")
                       .arg(Tr("Fläche")));
  // Overlong texts would be refused by the database halfway through a save.
  for (const auto &D : Destinations()) {
    const int Max = DestinationMaxLength(D.first);
    // For example, a room number column holding an 11-character value exceeds the limit of 10.
    if (Max > 0 && Assigned.contains(D.first) && MaxLength[Assigned.value(D.first)] > Max)
      FErrors.append(Tr("Die Spalte '%1' enthält Werte mit mehr als %2 Zeichen.").arg(D.second).arg(Max));
  }
  if (FErrors.isEmpty())
    return true;
  // All the errors are shown together in one dialog, so the user sees every problem column at
  // once.
  QString Message = Tr("Beim Analysieren der Daten sind Fehler aufgetreten: ") + cLineBreak;
  for (const QString &E : FErrors)
    Message += cLineBreak + QStringLiteral("- ") + E;
  ShowMessageDialog(Message, mtWarning, mbOK);
  return false;
}

// Lines for the summary page: the file, the record count, each column with its destination, and
// the rows of qDispo and qBodenbelag with their targets.
QStringList TImportRaumbuch::FillSummary()
{
  QStringList L;
  L << Tr("Importieren:") << Tr("Datei: ") + FFilename
    << Tr("Datensätze: ") + QString::number(qVorschau.RecordCount()) << Tr("Spalten:");
  const int Src = qFelder.FieldByName(QStringLiteral("FkSourceIndex")).Index();
  const int Dst = qFelder.FieldByName(QStringLiteral("FkDestinationIndex")).Index();
  qFelder.CheckBrowseMode();
  for (TBookmark B : qFelder.AllRecords()) {
    const int C = int(qFelder.RecordInt(B, Src));
    // value(C) gives an empty caption for an index outside FSourceColumns.
    L << QStringLiteral("- ") + FSourceColumns.value(C) + QStringLiteral(" > ") +
             DestinationText(qFelder.RecordIsNull(B, Dst) ? QVariant() : qFelder.RecordValue(B, Dst));
  }
  auto Conversions = [&](TMemTable &ATable, TDataSet *ALookup, const char *AKey, const char *AText,
                         const QString &ATitle) {
    if (ATable.IsEmpty())
      return;
    L << ATitle;
    QHash<int, QString> Texts;
    const int K = IndexOf(ALookup, AKey), T = IndexOf(ALookup, AText);
    if (K >= 0 && T >= 0)
      for (TBookmark B : ALookup->AllRecords())
        Texts.insert(int(ALookup->RecordInt(B, K)), ALookup->RecordValue(B, T).toString());
    for (TBookmark B : ATable.AllRecords()) {
      // A null target means the text will be created. An ID that is not found in the lookup
      // dataset shows as empty text.
      const QString Target = ATable.RecordIsNull(B, 2) ? Tr("(Wird erstellt)")
                                                       : Texts.value(int(ATable.RecordInt(B, 2)));
      L << QStringLiteral("- ") + ATable.RecordString(B, 1) + QStringLiteral(" > ") + Target;
    }
  };
  Conversions(qDispo, Dispoplan, "ObjektDispositionsplanID", "Bezeichnung",
              Tr("Umwandlung Dispositionsplan/Intervalle:"));
  Conversions(qBodenbelag, Bodenbelag, "obtID", "obtBezeichnung", Tr("Umwandlung Bodenbelag:"));
  return L;
}

// ------------------------------------------------------------------ steps

void TImportRaumbuch::PageChanging(int ACurrent, int &ANew, bool AForward, bool &ACancel, const QString &AFileName)
{
  // Moving forward from the welcome page reads the file. Moving forward from the mapping page
  // analyses the data and skips the conversion page when nothing needs converting. Moving back
  // from the finish page jumps over that same page.
  if (AForward && ACurrent == stepWelcome) {
    if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile()) {
      ShowMessageDialog(Tr("Bitte geben Sie einen gültigen Dateinamen an."), mtWarning, mbOK);
      ACancel = true;
      return;
    }
    const TImportReadResult R = ReadFile(AFileName);
    // Only unsupported, empty or missing files keep the wizard on this page.
    ACancel = R == irUnsupported || R == irNoData || R == irMissing;
  } else if (AForward && ACurrent == stepFelder) {
    if (!AnalyseData()) {
      ACancel = true;
      return;
    }
    if (!HasConversions())
      ANew = stepFinish;
  } else if (!AForward && ACurrent == stepFinish && !HasConversions())
    ANew = stepFelder;
}

bool TImportRaumbuch::CanFinish()
{
  // Two or more rows mean there is something besides a single root row, which the rebuild would
  // delete, so the user must confirm first.
  if (Arbeitspositionen && Arbeitspositionen->RecordCount() >= 2)
    return ShowDestructiveQuestion(
        Tr("Das gesamte Raumbuch wird beim Importieren gelöscht. Wollen Sie wirklich fortfahren?"));
  return true;
}

// Highest number among the group numbers that start with I. They come from the database for
// ObjektVertragID when a data module exists, otherwise from the Reinigungsgruppe dataset. The
// result is 0 when there is none.
int TImportRaumbuch::ImportNumberBase()
{
  // The highest number, not the last text: "I999" sorts above "I1000".
  int Max = 0;
  bool Any = false;
  auto Take = [&](const QString &ANr) {
    if (!ANr.startsWith(QLatin1Char('I'), Qt::CaseInsensitive))
      return;
    Any = true;
    // StrToIntDef turns a rest that is not a number into 1: I012 counts as 12 and IX counts as 1.
    Max = std::max(Max, StrToIntDef(ANr.mid(1), 1));
  };
  if (DataModule) {
    auto Q = DataModule->CreateQuery(QStringLiteral("SELECT orgNr FROM tObjektVertragReinigungsgruppe "
                                                    "WHERE orgFkObjektVertrag = ? AND orgNr LIKE 'I%'"),
                                     QVariantList{ObjektVertragID});
    for (TBookmark B : Q->AllRecords())
      Take(Q->RecordValue(B, 0).toString());
  } else if (Reinigungsgruppe) {
    const int Nr = IndexOf(Reinigungsgruppe, "orgNr");
    if (Nr >= 0)
      for (TBookmark B : Reinigungsgruppe->AllRecords())
        Take(Reinigungsgruppe->RecordValue(B, Nr).toString());
  }
  return Any ? Max : 0;
}

QString TImportRaumbuch::NextImportNumber()
{
  // With I041 as the highest the next is I042; numbers keep at least three digits, so I999 is
  // followed by I1000.
  return QStringLiteral("I%1").arg(ImportNumberBase() + 1, 3, 10, QLatin1Char('0'));
}

// Appends a lookup record for every conversion row without a target, in the order qDispo,
// qBodenbelag, qRG, and writes each new key into field 2. This happens inside one transaction when
// the data module starts one. On any exception it cancels open edits, rolls back, refreshes or
// deletes the appended records, clears the written targets, and returns false with the reason in
// AError.
bool TImportRaumbuch::CreateLookups(QString &AError)
{
  struct TAppended
  {
    TDataSet *DataSet;
    TBookmark Record;
  };
  std::vector<TAppended> Appended;
  std::vector<std::pair<TMemTable *, TBookmark>> Assigned;
  // Without a data module, or when TransBegin returns false, no transaction is used and undoing
  // relies on deleting the appended records.
  const bool InTransaction = DataModule && DataModule->TransBegin();
  try {
    auto Create = [&](TMemTable &ATable, TDataSet *ALookup, const char *AKey,
                      const std::function<void(TDataSet &, const QString &)> &AFill) {
      if (ATable.IsEmpty())
        return;
      // Only a table with rows needs its lookup dataset; if that dataset is missing, the whole
      // step is aborted.
      if (!ALookup)
        throw Exception(Tr("Die Tabelle für \"%1\" fehlt.").arg(ATable.Fields(1).FieldName()));
      for (TBookmark B : ATable.AllRecords()) {
        if (!ATable.RecordIsNull(B, 2))
          continue;
        ALookup->Append();
        AFill(*ALookup, ATable.RecordString(B, 1));
        ALookup->Post();
        // The new record's bookmark is kept so the record can be deleted again if a later step
        // fails.
        Appended.push_back({ALookup, ALookup->GetBookmark()});
        ATable.GotoBookmark(B);
        ATable.Edit();
        // The new record's key becomes the conversion's target, which RebuildRaumbuch then writes
        // into the rooms with this text.
        ATable.Fields(2).SetAsInteger(ALookup->FieldByName(QLatin1String(AKey)).AsInteger());
        ATable.Post();
        Assigned.emplace_back(&ATable, B);
      }
    };
    Create(qDispo, Dispoplan, "ObjektDispositionsplanID", [this](TDataSet &D, const QString &V) {
      // Code takes the first five characters, upper-cased: "weekly" gives "WEEKL".
      D.FieldByName(QStringLiteral("Code")).SetAsString(V.toUpper().left(5));
      D.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(V);
      SetIfEmpty(D, "FkObjektVertrag", ObjektVertragID);
    });
    Create(qBodenbelag, Bodenbelag, "obtID", [this](TDataSet &D, const QString &V) {
      D.FieldByName(QStringLiteral("obtBezeichnung")).SetAsString(V);
      D.FieldByName(QStringLiteral("obtFkBelagstyp")).SetAsInteger(1);
      SetIfEmpty(D, "obtFkObjektVertrag", ObjektVertragID);
    });
    int Number = qRG.IsEmpty() ? 0 : ImportNumberBase();
    Create(qRG, Reinigungsgruppe, "orgID", [&](TDataSet &D, const QString &V) {
      D.FieldByName(QStringLiteral("orgBezeichnung")).SetAsString(V);
      D.FieldByName(QStringLiteral("orgNr")).SetAsString(QStringLiteral("I%1").arg(++Number, 3, 10, QLatin1Char('0')));
      SetIfEmpty(D, "orgFkObjektVertrag", ObjektVertragID);
    });
    // A failed commit is turned into an exception so that it takes the same undo path.
    if (InTransaction && !DataModule->TransCommit())
      throw Exception(DataModule->LastErrorMsg());
    return true;
  } catch (const std::exception &E) {
    AError = LookupErrorText(E);
  }
  // Nothing of it stays: the database rolls back, the datasets follow.
  for (TDataSet *D : {Dispoplan, Bodenbelag, Reinigungsgruppe})
    if (D && D->Active() && D->State() != dsBrowse)
      D->Cancel();
  if (InTransaction) {
    try {
      // A failing rollback is ignored; the datasets are still brought back below.
      DataModule->TransRollback();
    } catch (const std::exception &) {
    }
  }
  for (TDataSet *D : {Dispoplan, Bodenbelag, Reinigungsgruppe}) {
    if (!D)
      continue;
    try {
      // A query inside the transaction is refreshed to show the rolled-back state. Any other
      // dataset has its appended records deleted, newest first.
      if (auto *Q = dynamic_cast<TSQLQueryBase *>(D); Q && InTransaction)
        Q->Refresh();
      else
        for (auto It = Appended.rbegin(); It != Appended.rend(); ++It)
          if (It->DataSet == D && D->GotoBookmark(It->Record))
            D->Delete();
    } catch (const std::exception &E) {
      AError += cLineBreak + LookupErrorText(E);
    }
  }
  // Targets go back to null, so a later attempt creates the records again.
  for (auto &[Table, Record] : Assigned)
    if (Table->GotoBookmark(Record)) {
      Table->Edit();
      Table->Fields(2).Clear();
      Table->Post();
    }
  return false;
}

// Creates the missing lookups and then rebuilds. Either failure is shown to the user and returns
// false.
bool TImportRaumbuch::DoFinish()
{
  QString Error;
  if (!CreateLookups(Error)) {
    ShowMessageDialog(Tr("Beim Importieren ist ein Fehler aufgetreten.") + cLineBreak + Error, mtError, mbOK);
    return false;
  }
  try {
    RebuildRaumbuch();
  } catch (const std::exception &E) {
    ShowMessageDialog(Tr("Beim Importieren ist ein Fehler aufgetreten.") + cLineBreak + LookupErrorText(E), mtError, mbOK);
    return false;
  }
  return true;
}

// Replaces everything below the root of Arbeitspositionen with the preview. For each preview row
// it appends a group row for each level whose driving value changed or whose level above broke,
// then one room row under the deepest group. Position is the preview row number, and progress is
// reported as rows done out of all rows.
void TImportRaumbuch::RebuildRaumbuch()
{
  if (!Arbeitspositionen)
    return;
  TDataSet &T = *Arbeitspositionen;
  const QHash<int, int> Assigned = AssignedColumns();
  const int Max = qVorschau.RecordCount();
  if (OnProgress)
    OnProgress(0, Max);

  const int FTreeID = T.FieldByName(QStringLiteral("treeID")).Index();
  const int FTreeParent = T.FieldByName(QStringLiteral("treeParent")).Index();
  TField &fBezeichnung = T.FieldByName(QStringLiteral("Bezeichnung"));
  TField &fNr = T.FieldByName(QStringLiteral("Nr"));
  TField &fArt = T.FieldByName(QStringLiteral("FkArt"));
  TField &fPosition = T.FieldByName(QStringLiteral("Position"));
  TField &fTreeParent = T.Fields(FTreeParent);
  TField &fTreeID = T.Fields(FTreeID);

  // The conversions by value.
  auto Map = [](TMemTable &ATable) {
    QHash<QString, QVariant> M;
    for (TBookmark B : ATable.AllRecords())
      if (!ATable.RecordIsNull(B, 2))
        M.insert(Key(ATable.RecordString(B, 1)), int(ATable.RecordInt(B, 2)));
    return M;
  };
  const QHash<QString, QVariant> Belaege = Map(qBodenbelag), Plaene = Map(qDispo), Gruppen = Map(qRG);

  T.CheckBrowseMode();
  T.DisableControls();
  try {
    // Everything below the root goes; the root is the first row without parent.
    int RootID = 0;
    bool HaveRoot = false;
    std::vector<TBookmark> Below;
    for (TBookmark B : T.AllRecords()) {
      // Only the first row with parent 0 becomes the root. Later rows with parent 0 are neither
      // the root nor deleted.
      if (T.RecordInt(B, FTreeParent) == 0 && !HaveRoot) {
        RootID = int(T.RecordInt(B, FTreeID));
        HaveRoot = true;
      } else if (T.RecordInt(B, FTreeParent) != 0)
        Below.push_back(B);
    }
    // From the end: the table's order shrinks at its tail.
    for (auto It = Below.rbegin(); It != Below.rend(); ++It)
      if (T.GotoBookmark(*It))
        T.Delete();

    // Only levels with a name or number column take part, and a level that has both breaks on its
    // number.
    std::vector<TGruppenbruch> Levels;
    for (const TLevel &L : cLevels) {
      if (!Assigned.contains(L.NameCode) && !Assigned.contains(L.NumberCode))
        continue;
      TGruppenbruch G;
      G.typ = Assigned.contains(L.NumberCode) ? L.NumberCode : L.NameCode;
      // Adding 1 turns a column index into a preview field index.
      G.Field = Assigned.value(G.typ) + 1;
      G.NameField = Assigned.contains(L.NameCode) ? Assigned.value(L.NameCode) + 1 : -1;
      G.NumberField = Assigned.contains(L.NumberCode) ? Assigned.value(L.NumberCode) + 1 : -1;
      G.Art = L.Art;
      Levels.push_back(G);
    }
    auto Column = [&](int ACode) { return Assigned.contains(ACode) ? Assigned.value(ACode) + 1 : -1; };
    const int cRaum = Column(idRaum), cRaumNr = Column(idRaumNr), cFlaeche = Column(idFlaeche);
    const int cBelag = Column(idBodenbelag), cDispo = Column(idDispo), cRG = Column(idReinigungsgruppe);
    TField *fFlaeche = T.FindField(QStringLiteral("Flaeche"));
    TField *fBelag = T.FindField(QStringLiteral("FkObjektVertragBodenbelag"));
    TField *fDispo = T.FindField(QStringLiteral("FkObjektDispositionsplan"));
    TField *fRG = T.FindField(QStringLiteral("FkObjektVertragReinigungsgruppe"));
    TField *fMethode = T.FindField(QStringLiteral("FkAufwandBerechnungsart"));
    // Field 0 is the ID, so 0 or -1 means there is no column and the text is empty.
    auto Text = [&](TBookmark ARow, int AField) { return AField > 0 ? qVorschau.RecordString(ARow, AField) : QString(); };
    auto SetLookup = [&](TField *AField, const QHash<QString, QVariant> &AMap, const QString &AValue) {
      if (AField && !AValue.isEmpty() && AMap.contains(Key(AValue)))
        AField->SetAsInteger(AMap.value(Key(AValue)).toInt());
    };

    int Position = 0;
    for (TBookmark Row : qVorschau.AllRecords()) {
      ++Position;
      bool Broke = false;
      // Each row starts its parent chain at the root again.
      int Parent = RootID;
      for (TGruppenbruch &G : Levels) {
        const QString V = Text(Row, G.Field);
        // Broke carries a change down to the lower levels. Rows (A, 1) and (B, 1) for site and
        // building give a second building 1 under B, even though the building value repeats.
        if (Broke || V != G.LastValue) {
          Broke = true;
          G.LastValue = V;
          T.Append();
          fBezeichnung.SetAsString(Text(Row, G.NameField));
          fNr.SetAsString(Text(Row, G.NumberField));
          fArt.SetAsInteger(G.Art);
          fTreeParent.SetAsInteger(Parent);
          fPosition.SetAsInteger(Position);
          T.Post();
          // The posted row's treeID becomes the parent for the next level and for the room.
          G.LastTreeID = fTreeID.AsInteger();
        }
        Parent = G.LastTreeID;
      }
      T.Append();
      if (cRaum > 0)
        fBezeichnung.SetAsString(Text(Row, cRaum));
      if (cRaumNr > 0)
        fNr.SetAsString(Text(Row, cRaumNr));
      fArt.SetAsInteger(15);
      if (fMethode)
        fMethode->SetAsInteger(2);
      fPosition.SetAsInteger(Position);
      if (fFlaeche && cFlaeche > 0) {
        bool Ok = false;
        // Parsed with the C locale, as AnalyseData checked; an empty or unparsable value leaves
        // the field unset.
        const double A = QLocale::c().toDouble(Text(Row, cFlaeche), &Ok);
        if (Ok)
          fFlaeche->SetAsFloat(A);
      }
      SetLookup(fBelag, Belaege, Text(Row, cBelag));
      SetLookup(fDispo, Plaene, Text(Row, cDispo));
      SetLookup(fRG, Gruppen, Text(Row, cRG));
      fTreeParent.SetAsInteger(Parent);
      T.Post();
      if (OnProgress)
        OnProgress(Position, Max);
    }
  } catch (...) {
    // The open row is cancelled and controls are enabled again before the exception goes on; rows
    // already posted stay.
    if (T.State() != dsBrowse)
      T.Cancel();
    T.EnableControls();
    throw;
  }
  T.EnableControls();
  T.First();
}
