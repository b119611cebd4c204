/*
 * Writes a quote's data as an xlsx workbook through libxlsxwriter. Execute checks the target,
 * creates a temporary file beside it and opens a workbook on that file. It then runs Export,
 * closes the workbook, and renames the file over the target with the target's permissions. Export
 * reads the quote row into FVertrag and, for each item bit set in FExportItems, runs one sheet
 * exporter: it opens its queries into FTempDataset*, calls NewSheet, writes a header at row 2 and
 * data rows below, and ends with FinishSheet, which sets the column widths and the title in A1.
 * The cell writers share per-sheet state (FBoldRows, FWidths), formats are cached per workbook in
 * FFormats, and the queries are closed after each item and again at the end.
 */
#include "mainwindow/uOfferteExport.h"

#include "database/uCopyCalculation.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwStrings.h"
#include "platform/data/dataSet.h"
#include "platform/os/osTempFiles.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace {

// The temporary workbook is private to its owner; the finished one gets the
// permissions of the file it replaces, or those of any new file.
mode_t TargetFileMode(const QByteArray &ATarget)
{
  struct stat St;
  if (::stat(ATarget.constData(), &St) == 0)
    return St.st_mode & 07777;
  // umask can only be read by setting it, so it is set to 0 and restored at once; with a mask of
  // 022 a new file gets 0666 & ~022 = 0644.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  return 0666 & ~Mask;
}

// All texts of this file share the translation context "TOfferteExport", whichever function asks.
QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteExport", AText); }

// The framework's Exception carries its own message; any other std::exception gives what(), read
// as UTF-8.
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

// String and memo fields of every kind are written as text; WriteField writes every other type as
// a number through AsFloat.
bool IsTextField(const TField &AField)
{
  const TFieldType T = AField.DataType();
  return IsStringType(T) || T == ftMemo || T == ftWideMemo || T == ftFmtMemo;
}

// What a reader shows for a number in one of our formats, for the column
// width: digits with thousands separators and the quoted suffix.
QString ShownNumber(double AValue, const QString &AFormat)
{
  // Decimals are the zeros right after the first dot. For "#,##0.00\" m²\"" the dot is at index 5
  // and "00" follows, so 12345.678 becomes "12345.68", then "12,345.68", then "12,345.68 m²" (12
  // characters). A format with neither dot nor comma uses up to 15 significant digits.
  const int Dot = AFormat.indexOf(QLatin1Char('.'));
  int Decimals = 0;
  if (Dot >= 0)
    while (Dot + 1 + Decimals < AFormat.size() && AFormat.at(Dot + 1 + Decimals) == QLatin1Char('0'))
      ++Decimals;
  QString Text = Dot >= 0 || AFormat.contains(QLatin1Char(',')) ? QString::number(AValue, 'f', Decimals)
                                                                 : QString::number(AValue, 'g', 15);
  if (AFormat.contains(QLatin1Char(','))) {
    int End = Text.indexOf(QLatin1Char('.'));
    if (End < 0)
      End = int(Text.size());
    const int Start = Text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int I = End - 3; I > Start; I -= 3)
      Text.insert(I, QLatin1Char(','));
  }
  // Everything from the first quote on is appended with the quotes removed, so the suffix " m²" of
  // the area format counts toward the width.
  const int Quote = AFormat.indexOf(QLatin1Char('"'));
  if (Quote >= 0)
    Text += AFormat.mid(Quote).remove(QLatin1Char('"'));
  return Text;
}

} // namespace

// Two decimals with thousands separators; the quoted unit is shown literally after the number.
const QString TOfferteExport::FormatFlaeche = QStringLiteral("#,##0.00\" m²\"");
const QString TOfferteExport::FormatRichtleistung = QStringLiteral("#,##0.00\" m²/h\"");

// ---------------------------------------------------------------- fields

TOfferteExportField &TOfferteExportFields::AddField(TField *AField, const QString &AName, const QString &AFormat,
                                                    TOfferteExportAlignment AAlignment)
{
  // A null AField makes a column that has only a header; WriteField leaves its cells empty, so the
  // caller fills them by hand.
  TOfferteExportField F;
  F.FField = AField;
  F.FName = AName;
  F.FFormat = AFormat;
  F.FAlignment = AAlignment;
  FItems.push_back(F);
  return FItems.back();
}

// ---------------------------------------------------------------- exporter

TOfferteExport::TOfferteExport(TbfwDataModule &AData, int AObjektVertragID)
    : FData(AData), FObjektVertragID(AObjektVertragID),
      FProgress(std::make_unique<TbfwProgressCaller>(this, TbfwProgressEvent()))
{
}

TOfferteExport::~TOfferteExport()
{
  // Queries go first; a workbook still held here was never closed, so it is freed without being
  // written.
  CloseQueries();
  if (FExcelWorkbook)
    lxw_workbook_free(FExcelWorkbook);
}

QString TOfferteExport::ValidSheetName(const QString &AName)
{
  // Removes the characters listed, keeps at most 31 (the spreadsheet limit for sheet names), and
  // falls back to "Tabelle" when nothing is left.
  QString Name = AName;
  for (const QChar C : QStringLiteral(":&[]*?/\\"))
    Name.remove(C);
  Name = Name.left(31);
  return Name.isEmpty() ? QStringLiteral("Tabelle") : Name;
}

void TOfferteExport::Check(int AError)
{
  // Every libxlsxwriter call that returns an error code goes through here; the exception ends
  // Export and Execute turns it into FLastErrorMsg.
  if (AError != LXW_NO_ERROR)
    throw Exception(Tr("Die Arbeitsmappe kann nicht geschrieben werden: %1")
                        .arg(QString::fromUtf8(lxw_strerror(lxw_error(AError)))));
}

std::unique_ptr<TDataSet> TOfferteExport::Query(const QString &ASQL)
{
  // Every SQL in this file has exactly one "?", bound to the quote's ObjektVertragID.
  return FData.CreateQuery(ASQL, QVariantList{FObjektVertragID});
}

void TOfferteExport::CloseQueries()
{
  // FVertrag is not closed here; FinishSheet and the exporters read it across all sheets.
  FTempDataset.reset();
  FTempDataset2.reset();
  FTempDataset3.reset();
}

bool TOfferteExport::Execute(TOfferteExportFormat AFormat, TOfferteExportOptions AOptions)
{
  // The progress callback is taken again on each run, so a handler set after construction still
  // gets the events.
  FProgress->SetEventProc(FOnProgress);
  FFormat = AFormat;
  FOptions = AOptions;
  FLastErrorMsg.clear();
  FSheetCount = 0;

  const QFileInfo Target(FFileName);
  // An empty name or a directory is refused before anything is created on disk.
  if (FFileName.isEmpty() || Target.isDir()) {
    FLastErrorMsg = Tr("Es wurde keine Zieldatei angegeben.");
    return false;
  }
  FProgress->Init(1, Tr("Arbeitsmappe erstellen..."));
  // Beside the target, so the final rename stays on one file system.
  QTemporaryFile Temp(Target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + Target.completeBaseName() +
                      QStringLiteral("-XXXXXX.xlsx"));
  if (!Temp.open()) {
    FProgress->Done();
    FLastErrorMsg = Tr("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(FFileName, Temp.errorString());
    return false;
  }
  // Closed but not removed: libxlsxwriter writes the file by its name, and Temp still deletes it
  // on destruction unless autoRemove is turned off.
  Temp.close();
  const QByteArray TempName = QFile::encodeName(Temp.fileName());
  QByteArray TmpDir = QFile::encodeName(TempFolder());
  lxw_workbook_options Opts = {};
  // Without constant memory, cells may be written in any row order; the Leistungsverzeichnis
  // writes rows 2 and 3 after many later rows.
  Opts.constant_memory = LXW_FALSE;
  // With an empty TempFolder the library uses its own default directory for its working files.
  Opts.tmpdir = TmpDir.isEmpty() ? nullptr : TmpDir.data();
  FExcelWorkbook = workbook_new_opt(TempName.constData(), &Opts);
  if (!FExcelWorkbook) {
    FProgress->Done();
    FLastErrorMsg = Tr("Die Arbeitsmappe kann nicht erstellt werden.");
    return false;
  }
  // Format pointers and sheet names from a previous workbook must not be reused with the new one.
  FFormats.clear();
  FSheetNames.clear();
  bool OK = false;
  try {
    Export();
    // When no item bit is set, one empty sheet is added so the workbook is never closed without a
    // sheet.
    if (FSheetCount == 0)
      NewSheet(QStringLiteral("Tabelle1"));
    // workbook_close frees the workbook even when it fails, so the member is cleared first and the
    // cleanup below cannot free it a second time.
    lxw_workbook *Book = FExcelWorkbook;
    FExcelWorkbook = nullptr;
    FExcelSheet = nullptr;
    Check(workbook_close(Book));
    OK = true;
  } catch (const std::exception &E) {
    // Which quote, in words; the database's reason follows.
    FLastErrorMsg = Tr("Die Kalkulation %1 konnte nicht in die Arbeitsmappe exportiert werden.")
                        .arg(TCopyCalculation::QuoteText(FData, FObjektVertragID)) +
                    QLatin1Char('\n') + ErrorText(E);
  }
  CloseQueries();
  // Reached with a workbook only when Export threw before the close.
  if (FExcelWorkbook) {
    // A half workbook is not written out; the temporary file goes with Temp.
    lxw_workbook_free(FExcelWorkbook);
    FExcelWorkbook = nullptr;
    FExcelSheet = nullptr;
  }
  FProgress->Done();
  if (OK)
    ::chmod(TempName.constData(), TargetFileMode(QFile::encodeName(Target.absoluteFilePath())));
  // On one file system, rename replaces an existing target in a single step; errno is read
  // straight after the failing call.
  if (OK && std::rename(TempName.constData(), QFile::encodeName(Target.absoluteFilePath()).constData()) != 0) {
    FLastErrorMsg = Tr("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                        .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno)));
    OK = false;
  }
  // Only on success is the file kept, now under the target name; on failure Temp deletes it when
  // it goes out of scope.
  if (OK)
    Temp.setAutoRemove(false);
  return OK;
}

void TOfferteExport::Export()
{
  // Shift is read once per export; it decides whether unused cleaning groups get columns in the
  // Leistungsverzeichnis.
  FShiftPressed = IsShiftPressed();
  FSheetCount = 0;
  FVertrag = Query(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"));
  // A quote deleted in the meantime ends the export with this message.
  if (FVertrag->IsEmpty())
    throw Exception(Tr("Die Kalkulation %1 ist nicht mehr vorhanden.").arg(FObjektVertragID));
  // Seven steps for seven items; only the selected items advance the bar.
  FProgress->Init(7, Tr("Exportieren..."));
  for (int I = eiStammdaten; I <= eiBodenbelaege; ++I) {
    if (!(FExportItems & (1 << I)))
      continue;
    FProgress->Update();
    switch (TOfferteExportItem(I)) {
    case eiStammdaten:
      FTempDataset = Query(QStringLiteral("SELECT * FROM tObjekt INNER JOIN tObjektVertrag ON FkObjekt = ObjektID "
                                          "WHERE ObjektVertragID = ?"));
      break;
    case eiRaumbuch: ExportRaumbuch(); break;
    case eiReinigungsgruppen: ExportReinigungsgruppen(); break;
    case eiLeistungsverzeichnis: ExportLeistungsverzeichnis(); break;
    case eiTaetigkeiten: ExportTaetigkeiten(); break;
    case eiDispo: ExportDispo(); break;
    case eiBodenbelaege: ExportBodenbelaege(); break;
    }
    // Each exporter starts with its queries closed and assigns the ones it needs.
    CloseQueries();
  }
}

// ---------------------------------------------------------------- cells

lxw_format *TOfferteExport::CellFormat(bool ABold, TOfferteExportAlignment AAlign, const QString &ANumFormat,
                                       int ARotation, double ASize)
{
  // Looked up for every cell, so the key is cheap to make.
  const QPair<int, QString> Key((qRound(ASize * 4) << 12) | (int(ABold) << 11) | (int(AAlign) << 9) | (ARotation & 0x1FF),
                                ANumFormat);
  // The key packs the size in quarter points from bit 12 up (8 pt gives 32), bold in bit 11, the
  // alignment in bits 9–10 and the rotation in the low 9 bits, paired with the number format.
  if (lxw_format *F = FFormats.value(Key))
    return F;
  // A format is created only for a new key; it belongs to the workbook and is freed with it.
  lxw_format *F = workbook_add_format(FExcelWorkbook);
  format_set_font_size(F, ASize);
  if (ABold)
    format_set_bold(F);
  // Any other alignment value leaves the library's default alignment.
  switch (AAlign) {
  case taLeftJustify: format_set_align(F, LXW_ALIGN_LEFT); break;
  case taRightJustify: format_set_align(F, LXW_ALIGN_RIGHT); break;
  case taCenter: format_set_align(F, LXW_ALIGN_CENTER); break;
  }
  if (ARotation)
    format_set_rotation(F, int16_t(ARotation));
  if (!ANumFormat.isEmpty())
    format_set_num_format(F, ANumFormat.toUtf8().constData());
  FFormats.insert(Key, F);
  return F;
}

void TOfferteExport::Measure(int ACol, int AChars)
{
  // Columns not yet seen start at width 0; each column keeps the longest text measured on the
  // current sheet.
  if (ACol >= int(FWidths.size()))
    FWidths.resize(size_t(ACol) + 1, 0);
  FWidths[size_t(ACol)] = qMax(FWidths[size_t(ACol)], AChars);
}

void TOfferteExport::SetBoldRow(int ARow)
{
  // The bold row must be set before its cells are written, because WriteString and WriteNumber
  // read FBoldRows at write time.
  if (FBoldRows.contains(ARow))
    return;
  FBoldRows.insert(ARow);
  // Cells left empty in the row are bold as well.
  Check(worksheet_set_row(FExcelSheet, lxw_row_t(ARow), LXW_DEF_ROW_HEIGHT,
                          CellFormat(true, taLeftJustify, QString(), 0)));
}

void TOfferteExport::WriteString(int ARow, int ACol, const QString &AText, TOfferteExportAlignment AAlign,
                                 int ARotation)
{
  // Empty text writes no cell, so the cell keeps the row's format.
  if (AText.isEmpty())
    return;
  // Text is text, also when it starts with "=" or looks like a number.
  Check(worksheet_write_string(FExcelSheet, lxw_row_t(ARow), lxw_col_t(ACol), AText.toUtf8().constData(),
                               CellFormat(FBoldRows.contains(ARow), AAlign, QStringLiteral("@"), ARotation)));
  // Rotated text runs down the cell, so its length does not widen the column.
  if (!ARotation)
    Measure(ACol, int(AText.size()));
}

void TOfferteExport::WriteNumber(int ARow, int ACol, double AValue, const QString &AFormat,
                                 TOfferteExportAlignment AAlign)
{
  Check(worksheet_write_number(FExcelSheet, lxw_row_t(ARow), lxw_col_t(ACol), AValue,
                               CellFormat(FBoldRows.contains(ARow), AAlign, AFormat, 0)));
  // Width comes from the text a reader would see, not from the raw digits of the double.
  Measure(ACol, int(ShownNumber(AValue, AFormat).size()));
}

void TOfferteExport::WriteField(int ARow, int ACol, const TOfferteExportField &AColumn)
{
  const TField *F = AColumn.FField;
  // Null values and header-only columns stay empty cells.
  if (!F || F->IsNull())
    return;
  if (IsTextField(*F))
    WriteString(ARow, ACol, F->AsString(), AColumn.FAlignment);
  else
    WriteNumber(ARow, ACol, F->AsFloat(), AColumn.FFormat, AColumn.FAlignment);
}

void TOfferteExport::WriteHeader(int ARow, TOfferteExportFields &AFields)
{
  // The row is marked bold first, so the header texts come out bold.
  SetBoldRow(ARow);
  for (int C = 0; C < AFields.Count(); ++C)
    WriteString(ARow, C, AFields.Items(C).FName);
}

void TOfferteExport::WriteRow(int ARow, TOfferteExportFields &AFields)
{
  for (int C = 0; C < AFields.Count(); ++C)
    WriteField(ARow, C, AFields.Items(C));
}

// ---------------------------------------------------------------- sheets

void TOfferteExport::NewSheet(const QString &AName)
{
  // Each sheet starts with no bold rows and no widths; the first sheet is the one the workbook
  // opens on.
  ++FSheetCount;
  FSheetName = ValidSheetName(AName);
  FSheetNames.push_back(FSheetName.toUtf8());
  FExcelSheet = workbook_add_worksheet(FExcelWorkbook, FSheetNames.back().constData());
  if (!FExcelSheet)
    throw Exception(Tr("Das Tabellenblatt \"%1\" kann nicht angelegt werden.").arg(FSheetName));
  if (FSheetCount == 1)
    worksheet_activate(FExcelSheet);
  FBoldRows.clear();
  FWidths.clear();
}

void TOfferteExport::FinishSheet()
{
  // Widths by the longest shown text at 8 pt; A1 follows, so it does not
  // widen the first column.
  lxw_format *Plain = CellFormat(false, taLeftJustify, QString(), 0);
  for (size_t C = 0; C < FWidths.size(); ++C) {
    // 20 characters give ceil(20 * 0.8 + 1.5) = 18; 255 is the largest column width; a column with
    // nothing measured gets the default width.
    const double Width = FWidths[C] > 0 ? qMin(255.0, std::ceil(FWidths[C] * 0.8 + 1.5)) : LXW_DEF_COL_WIDTH;
    Check(worksheet_set_column(FExcelSheet, lxw_col_t(C), lxw_col_t(C), Width, Plain));
  }
  // The title reads e.g. "Kalkulation 1234 - Raumbuch", from the quote's ObjektVertragNr and the
  // cleaned sheet name, in 10 pt bold.
  const QString Title = Tr("Kalkulation") + QLatin1Char(' ') +
                        FVertrag->FieldByName(QStringLiteral("ObjektVertragNr")).AsString() + QStringLiteral(" - ") +
                        FSheetName;
  Check(worksheet_write_string(FExcelSheet, 0, 0, Title.toUtf8().constData(),
                               CellFormat(true, taLeftJustify, QStringLiteral("@"), 0, 10)));
}

void TOfferteExport::ExportRaumbuch()
{
  // Rows come in position order with their id as tiebreaker; three joins of the plan table give
  // the codes of up to three plans per row.
  FTempDataset = Query(QStringLiteral(
      "SELECT tArbeitsposition.ArbeitspositionID, tArbeitsposition.FkArt, tArbeitsposition.Bezeichnung, "
      "tArbeitsposition.Nr, tArbeitsposition.Flaeche, tArbeitsposition.Position, obtBezeichnung, orgNr, "
      "orgBezeichnung, d1.Code AS d1Code, d1.Bezeichnung AS d1Bez, d2.Code AS d2Code, d2.Bezeichnung AS d2Bez, "
      "d3.Code AS d3Code, d3.Bezeichnung AS d3Bez FROM tArbeitsposition "
      "LEFT JOIN tObjektVertragBodenbelag ON FkObjektVertragBodenbelag = obtID "
      "LEFT JOIN tObjektVertragReinigungsgruppe ON FkObjektVertragReinigungsgruppe = orgID "
      "LEFT JOIN tObjektDispositionsplan d1 ON d1.ObjektDispositionsplanID = tArbeitsposition.FkObjektDispositionsplan "
      "LEFT JOIN tObjektDispositionsplan d2 ON d2.ObjektDispositionsplanID = tArbeitsposition.FkObjektDispositionsplan2 "
      "LEFT JOIN tObjektDispositionsplan d3 ON d3.ObjektDispositionsplanID = tArbeitsposition.FkObjektDispositionsplan3 "
      "WHERE tArbeitsposition.FkObjektVertrag = ? ORDER BY tArbeitsposition.Position, "
      "tArbeitsposition.ArbeitspositionID"));
  TDataSet &Q = *FTempDataset;
  NewSheet(Tr("Raumbuch"));
  TOfferteExportFields Fields;
  Fields.AddField(&Q.FieldByName(QStringLiteral("Bezeichnung")), Tr("Bezeichnung"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("Nr")), Tr("Nummer"));
  // Column 2 has no field; the loop writes the type name there itself.
  Fields.AddField(nullptr, Tr("Typ"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("obtBezeichnung")), Tr("Bodenbelag"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("Flaeche")), Tr("Fläche"), FormatFlaeche, taRightJustify);
  Fields.AddField(&Q.FieldByName(QStringLiteral("orgNr")), Tr("Reinigungsgruppe"), QString(), taCenter);
  const TDataSet &V = *FVertrag;
  const QString G1 = V.FieldByName(QStringLiteral("DispoGruppe1")).AsString();
  const QString G2 = V.FieldByName(QStringLiteral("DispoGruppe2")).AsString();
  const QString G3 = V.FieldByName(QStringLiteral("DispoGruppe3")).AsString();
  // A single disposition column when neither group 2 nor group 3 is named; otherwise three
  // columns, each headed with its group name.
  if (G2.isEmpty() && G3.isEmpty()) {
    Fields.AddField(&Q.FieldByName(QStringLiteral("d1Code")), Tr("Disposition"), QString(), taCenter);
  } else {
    const QString D = Tr("Disposition") + QLatin1Char(' ');
    Fields.AddField(&Q.FieldByName(QStringLiteral("d1Code")), D + G1, QString(), taCenter);
    Fields.AddField(&Q.FieldByName(QStringLiteral("d2Code")), D + G2, QString(), taCenter);
    Fields.AddField(&Q.FieldByName(QStringLiteral("d3Code")), D + G3, QString(), taCenter);
  }
  // Row 0 takes the title, row 1 stays empty, row 2 is the header.
  int Row = 2;
  WriteHeader(Row, Fields);
  const TField &Art = Q.FieldByName(QStringLiteral("FkArt"));
  for (Q.First(); !Q.Eof(); Q.Next()) {
    ++Row;
    const int Kind = Art.AsInteger();
    // Kinds 0, 9, 10 and 16 get an empty row before them and a bold row, kind 12 only a bold row:
    // a first row of kind 9 leaves row 3 empty and lands bold on row 4.
    if (Kind == 0 || Kind == 9 || Kind == 10 || Kind == 16) {
      ++Row;
      SetBoldRow(Row);
    } else if (Kind == 12) {
      SetBoldRow(Row);
    }
    QString Typ;
    // Kinds not listed get no type text, so their type cell stays empty.
    switch (Kind) {
    case 9: Typ = Tr("Standort"); break;
    case 10: Typ = Tr("Gebäude"); break;
    case 12: Typ = Tr("Stockwerk"); break;
    case 14: Typ = Tr("Raumgruppe"); break;
    case 15: Typ = Tr("Raum"); break;
    case 16: Typ = Tr("Aussenfläche"); break;
    default: break;
    }
    WriteString(Row, 2, Typ);
    WriteRow(Row, Fields);
  }
  FinishSheet();
}

void TOfferteExport::ExportReinigungsgruppen()
{
  FTempDataset = Query(QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ? "
                                      "ORDER BY orgKategorie, orgNr, orgBezeichnung"));
  TDataSet &Q = *FTempDataset;
  NewSheet(Tr("Reinigungsgruppe"));
  TOfferteExportFields Fields;
  Fields.AddField(&Q.FieldByName(QStringLiteral("orgNr")), Tr("Nummer"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("orgBezeichnung")), Tr("Bezeichnung"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("orgKategorie")), Tr("Kategorie"));
  // Of the floor types 1 to 5, only those named in the quote row get a column of area rates.
  for (int K = 1; K <= 5; ++K) {
    const QString Name = FVertrag->FieldByName(QStringLiteral("Belagstyp%1").arg(K)).AsString();
    if (!Name.isEmpty())
      Fields.AddField(&Q.FieldByName(QStringLiteral("orgRichtleistungBelag%1").arg(K)),
                      Tr("RL") + QLatin1Char(' ') + Name, FormatRichtleistung, taRightJustify);
  }
  int Row = 2;
  WriteHeader(Row, Fields);
  const TField &Kategorie = Q.FieldByName(QStringLiteral("orgKategorie"));
  QString Previous;
  // Each change of category writes a bold heading in column 1, then the row below it. Rows with an
  // empty category at the start get no heading, since Previous starts empty.
  for (Q.First(); !Q.Eof(); Q.Next()) {
    ++Row;
    const QString K = Kategorie.AsString();
    if (K != Previous) {
      SetBoldRow(Row);
      WriteString(Row, 1, K);
      ++Row;
      Previous = K;
    }
    WriteRow(Row, Fields);
  }
  FinishSheet();
}

namespace {

// Shared by the Leistungsverzeichnis and the Tätigkeiten sheet: categories in their sort order,
// activities sorted within them.
const char *const TaetigkeitenSQL =
    "SELECT * FROM tObjektVertragLVKategorie INNER JOIN tObjektVertragLVTaetigkeit ON oltFkKategorie = olkID "
    "WHERE olkFkObjektVertrag = ? ORDER BY olkSortierung, oltSortierung";

} // namespace

void TOfferteExport::ExportLeistungsverzeichnis()
{
  FTempDataset = Query(QString::fromLatin1(TaetigkeitenSQL));
  FTempDataset2 = Query(QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ? "
                                       "ORDER BY orgNr, orgBezeichnung"));
  FTempDataset3 = Query(QStringLiteral(
      "SELECT tObjektVertragLV.olvFkTaetigkeit, tObjektVertragLV.olvFkReinigungsgruppe, "
      "tObjektVertragLV.olvDispoGruppe, tObjektVertragLV.olvQualitaetsstandard, tObjektDispositionsplan.Code "
      "FROM tObjektVertragLV INNER JOIN tObjektVertragReinigungsgruppe ON olvFkReinigungsgruppe = orgID "
      "LEFT JOIN tObjektDispositionsplan ON olvFkObjektDispositionsplan = ObjektDispositionsplanID "
      "WHERE orgFkObjektVertrag = ?"));
  NewSheet(Tr("Leistungsverzeichnis"));

  // 1. Activities, each row remembered by its key.
  TDataSet &A = *FTempDataset;
  TOfferteExportFields Fields;
  Fields.AddField(&A.FieldByName(QStringLiteral("oltBezeichnung")), Tr("Tätigkeit"));
  int Row = 2;
  WriteHeader(Row, Fields);
  // Skips row 3, which takes the rotated group names. The first activity then lands on row 6: row
  // 4 stays empty and row 5 is its category's heading.
  ++Row;
  QHash<qint64, int> Rows;
  const TField &Kat = A.FieldByName(QStringLiteral("olkID"));
  const TField &KatName = A.FieldByName(QStringLiteral("olkBezeichnung"));
  const TField &Olt = A.FieldByName(QStringLiteral("oltID"));
  QVariant Previous;
  for (A.First(); !A.Eof(); A.Next()) {
    ++Row;
    // Previous starts invalid, so the first category always gets a heading.
    if (!Previous.isValid() || Kat.AsLargeInt() != Previous.toLongLong()) {
      Previous = Kat.AsLargeInt();
      ++Row;
      SetBoldRow(Row);
      WriteString(Row, 0, KatName.AsString());
      ++Row;
    }
    WriteRow(Row, Fields);
    Rows.insert(Olt.AsLargeInt(), Row);
  }

  // 2. Groups, each column remembered by its key; unused ones only with Shift.
  TDataSet &G = *FTempDataset2;
  QHash<qint64, int> Columns;
  const TField &Org = G.FieldByName(QStringLiteral("orgID"));
  const TField &Nr = G.FieldByName(QStringLiteral("orgNr"));
  const TField &Name = G.FieldByName(QStringLiteral("orgBezeichnung"));
  const TField &Benutzt = G.FieldByName(QStringLiteral("orgBenutzt"));
  int J = 0;
  for (G.First(); !G.Eof(); G.Next()) {
    // J counts the group columns from 1, since column 0 holds the activities; a skipped group gets
    // no column, and its entries are dropped below.
    if (Benutzt.AsInteger() == 0 && !FShiftPressed)
      continue;
    ++J;
    WriteString(2, J, Nr.AsString(), taCenter);
    WriteString(3, J, Name.AsString(), taCenter, 90);
    Columns.insert(Org.AsLargeInt(), J);
  }

  // 3. The plan of the regular cleaning in the first quality standard.
  TDataSet &L = *FTempDataset3;
  const TField &T = L.FieldByName(QStringLiteral("olvFkTaetigkeit"));
  const TField &R = L.FieldByName(QStringLiteral("olvFkReinigungsgruppe"));
  const TField &Dispo = L.FieldByName(QStringLiteral("olvDispoGruppe"));
  const TField &Standard = L.FieldByName(QStringLiteral("olvQualitaetsstandard"));
  const TField &Code = L.FieldByName(QStringLiteral("Code"));
  for (L.First(); !L.Eof(); L.Next()) {
    // Only entries of dispo group 1 in quality standard 0 that name a plan are written; their code
    // goes where the activity's row meets the group's column.
    if (Dispo.AsInteger() != 1 || Standard.AsInteger() != 0 || Code.IsNull())
      continue;
    const auto RowIt = Rows.constFind(T.AsLargeInt());
    const auto ColIt = Columns.constFind(R.AsLargeInt());
    // Entries whose activity has no row or whose group has no column leave no cell.
    if (RowIt == Rows.constEnd() || ColIt == Columns.constEnd())
      continue;
    WriteString(*RowIt, *ColIt, Code.AsString(), taCenter);
  }
  FinishSheet();
}

void TOfferteExport::ExportTaetigkeiten()
{
  // Same layout as part 1 of the Leistungsverzeichnis but without row 3 kept free: the first
  // heading lands on row 4 and its first activity on row 5.
  FTempDataset = Query(QString::fromLatin1(TaetigkeitenSQL));
  TDataSet &A = *FTempDataset;
  NewSheet(Tr("Tätigkeiten"));
  TOfferteExportFields Fields;
  Fields.AddField(&A.FieldByName(QStringLiteral("oltBezeichnung")), Tr("Bezeichnung"));
  int Row = 2;
  WriteHeader(Row, Fields);
  const TField &Kat = A.FieldByName(QStringLiteral("olkID"));
  const TField &KatName = A.FieldByName(QStringLiteral("olkBezeichnung"));
  QVariant Previous;
  for (A.First(); !A.Eof(); A.Next()) {
    ++Row;
    if (!Previous.isValid() || Kat.AsLargeInt() != Previous.toLongLong()) {
      Previous = Kat.AsLargeInt();
      ++Row;
      SetBoldRow(Row);
      WriteString(Row, 0, KatName.AsString());
      ++Row;
    }
    WriteRow(Row, Fields);
  }
  FinishSheet();
}

void TOfferteExport::ExportDispo()
{
  // One row per plan in code order from row 3, without headings; the counts per week, month and
  // year have no number format.
  FTempDataset = Query(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = ? ORDER BY Code"));
  TDataSet &Q = *FTempDataset;
  NewSheet(Tr("Disposition"));
  TOfferteExportFields Fields;
  const QString Ausf = Tr("Ausführungen") + QLatin1Char('/');
  Fields.AddField(&Q.FieldByName(QStringLiteral("Code")), Tr("Code"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("Bezeichnung")), Tr("Bezeichnung"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("ProWoche")), Ausf + Tr("Woche"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("ProMonat")), Ausf + Tr("Monat"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("ProJahr")), Ausf + Tr("Jahr"));
  int Row = 2;
  WriteHeader(Row, Fields);
  for (Q.First(); !Q.Eof(); Q.Next())
    WriteRow(++Row, Fields);
  FinishSheet();
}

void TOfferteExport::ExportBodenbelaege()
{
  FTempDataset =
      Query(QStringLiteral("SELECT * FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = ? ORDER BY obtBezeichnung"));
  TDataSet &Q = *FTempDataset;
  NewSheet(Tr("Bodenbeläge"));
  TOfferteExportFields Fields;
  Fields.AddField(&Q.FieldByName(QStringLiteral("obtBezeichnung")), Tr("Bezeichnung"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("obtKurz")), Tr("Code"));
  Fields.AddField(&Q.FieldByName(QStringLiteral("obtNr")), Tr("Nummer"));
  // The floor type is both the number in column 3 and the key to its name in column 4.
  TField &Typ = Q.FieldByName(QStringLiteral("obtFkBelagstyp"));
  Fields.AddField(&Typ, Tr("Typ"));
  int Row = 2;
  WriteHeader(Row, Fields);
  // The header of column 4 is written after WriteHeader, so it is bold as well.
  WriteString(Row, 4, Tr("Typ") + QLatin1Char(' ') + Tr("Bezeichnung"));
  for (Q.First(); !Q.Eof(); Q.Next()) {
    WriteRow(++Row, Fields);
    // A floor type outside 1 to 5 has no name: the cell stays empty.
    if (!Typ.IsNull()) {
      // Type 3 reads the quote's field Belagstyp3; an empty name writes no cell.
      if (const TField *Name = FVertrag->FindField(QStringLiteral("Belagstyp") + QString::number(Typ.AsInteger())))
        WriteString(Row, 4, Name->AsString());
    }
  }
  FinishSheet();
}
