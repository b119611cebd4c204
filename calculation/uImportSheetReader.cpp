#include "calculation/uImportSheetReader.h"

#include "calculation/uSheetNumberFormat.h"
#include "calculation/uXlsCellExtras.h"
#include "framework/ZipMcpt.h"
#include "framework/ubfwApplication.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <freexl.h>
#include <functional>
#include <libxml/xmlreader.h>
#include <sys/wait.h>
#include <cerrno>
#include <unistd.h>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TImportSheetReader", AText); }

constexpr int cMaxXlsxRows = 1'048'576;
constexpr int cMaxXlsxColumns = 16'384;

} // namespace

// The used range (rows without any value not counted) is capped by its
// cells, since the preview keeps every cell of it: a few cells far apart
// must not make it allocate millions. Room lists have a few dozen columns;
// the old .xls format had 256. The text cap counts each cell by itself: one
// shared text that thousands of cells name costs little in the workbook but
// would be copied into every cell of the preview.
TImportLimits TImportLimits::Read()
{
  TImportLimits L;
  L.MaxCells = bfwReadSettingNumber(QStringLiteral("import-maxcells"), L.MaxCells);
  L.MaxColumns = bfwReadSettingNumber(QStringLiteral("import-maxcolumns"), L.MaxColumns);
  L.MaxText = bfwReadSettingNumber(QStringLiteral("import-maxtext"), L.MaxText);
  L.MaxSharedTexts = bfwReadSettingNumber(QStringLiteral("import-maxsharedtexts"), L.MaxSharedTexts);
  return L;
}

bool TImportLimits::RangeFits(qint64 ARows, qint64 AColumns, QString &AError) const
{
  if (AColumns > MaxColumns) {
    AError = Tr("Das Tabellenblatt ist zu gross: es hat mehr als %1 Spalten.").arg(MaxColumns);
    return false;
  }
  return CellsFit(AColumns > 0 && ARows > MaxCells / AColumns ? MaxCells + 1 : ARows * AColumns, AError);
}

bool TImportLimits::CellsFit(qint64 ACells, QString &AError) const
{
  if (ACells > MaxCells) {
    AError = Tr("Das Tabellenblatt ist zu gross: es hat mehr als %1 Zellen.").arg(MaxCells);
    return false;
  }
  return true;
}

bool TImportLimits::TextFits(qint64 AChars, QString &AError) const
{
  if (AChars > MaxText) {
    AError = TooMuchText();
    return false;
  }
  return true;
}

QString TImportLimits::TooMuchText() const
{
  return Tr("Das Tabellenblatt ist zu gross: es hat mehr als %1 Zeichen Text.").arg(MaxText);
}

bool TImportLimits::SharedTextsFit(qint64 ACount, QString &AError) const
{
  if (ACount > MaxSharedTexts) {
    AError = Tr("Das Tabellenblatt ist zu gross: seine Arbeitsmappe hat mehr als %1 gemeinsam genutzte Texte.")
                 .arg(MaxSharedTexts);
    return false;
  }
  return true;
}

namespace {

QString FromX(const xmlChar *AText) { return AText ? QString::fromUtf8(reinterpret_cast<const char *>(AText)) : QString(); }

QString TakeX(xmlChar *AText)
{
  const QString r = FromX(AText);
  if (AText)
    xmlFree(AText);
  return r;
}

// The local name of the reader's node, compared without making a QString.
bool NameIs(xmlTextReaderPtr R, const char *AName)
{
  const xmlChar *N = xmlTextReaderConstLocalName(R);
  return N && std::strcmp(reinterpret_cast<const char *>(N), AName) == 0;
}

QString DateText(const QDate &ADate) { return ADate.toString(QStringLiteral("dd.MM.yyyy")); }

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" / "YYYY-MM-DDTHH:MM:SS" as a date text;
// the text itself when it is no such date.
QString IsoDateText(const QString &AText)
{
  const QDate d = QDate::fromString(AText.left(10), QStringLiteral("yyyy-MM-dd"));
  return d.isValid() ? DateText(d) : AText;
}

// The UTF-16 length of a UTF-8 text, found without making the QString.
qint64 Utf16Length(const xmlChar *AText)
{
  qint64 N = 0;
  for (const xmlChar *P = AText; P && *P; ++P)
    if ((*P & 0xC0) != 0x80)
      N += *P >= 0xF0 ? 2 : 1;
  return N;
}

// TakeX for a text that may hold at most AMax characters: false, and no
// QString made, when it holds more.
bool TakeCounted(xmlChar *AText, qint64 AMax, QString &AOut)
{
  if (Utf16Length(AText) > AMax) {
    xmlFree(AText);
    return false;
  }
  AOut = TakeX(AText);
  return true;
}

// The sparse cells of one sheet, made into the used range.
class TCellCollector
{
public:
  explicit TCellCollector(const TImportLimits &ALimits) : FLimits(ALimits) {}

  // Characters the cells held so far may still grow by.
  qint64 TextLeft() const { return FLimits.MaxText - FText; }

  // False, with the reason in AError, once the sheet has more cells or
  // text than the import takes; counted as they come, before the range is
  // built. An empty cell is not kept but counts: it costs reading all the
  // same.
  bool Add(int ARow, int ACol, const QString &AText, QString &AError)
  {
    if (!FLimits.CellsFit(++FRead, AError))
      return false;
    if (AText.isEmpty())
      return true;
    FText += AText.size();
    if (!FLimits.TextFits(FText, AError))
      return false;
    FSorted = FSorted && (FCells.empty() || FCells.back().Row < ARow ||
                          (FCells.back().Row == ARow && FCells.back().Col < ACol));
    FCells.push_back({ARow, ACol, AText});
    FMinCol = std::min(FMinCol, ACol);
    FMaxCol = std::max(FMaxCol, ACol);
    return true;
  }

  bool Build(QList<QStringList> &ARows, QString &AError)
  {
    ARows.clear();
    if (FCells.empty())
      return true;
    if (!FSorted)
      std::stable_sort(FCells.begin(), FCells.end(),
                       [](const TCell &A, const TCell &B) { return A.Row < B.Row || (A.Row == B.Row && A.Col < B.Col); });
    qint64 RowCount = 0;
    for (size_t I = 0; I < FCells.size(); ++I)
      RowCount += I == 0 || FCells[I].Row != FCells[I - 1].Row;
    const int Width = FMaxCol - FMinCol + 1;
    if (!FLimits.RangeFits(RowCount, Width, AError))
      return false;
    ARows.reserve(RowCount);
    for (size_t I = 0; I < FCells.size(); ++I) {
      if (I == 0 || FCells[I].Row != FCells[I - 1].Row) {
        ARows.append(QStringList());
        ARows.last().resize(Width);
      }
      // A cell written twice keeps its last value.
      ARows.last()[FCells[I].Col - FMinCol] = FCells[I].Text;
    }
    return true;
  }

private:
  struct TCell
  {
    int Row;
    int Col;
    QString Text;
  };
  const TImportLimits &FLimits;
  std::vector<TCell> FCells;
  bool FSorted = true;
  qint64 FRead = 0;
  qint64 FText = 0;
  int FMinCol = INT_MAX;
  int FMaxCol = -1;
};

// A cell reference "B12" as 0-based column and row; false when it is none or
// lies outside a worksheet.
bool ParseCellRef(const QString &ARef, int &ACol, int &ARow)
{
  int I = 0;
  qint64 Col = 0;
  while (I < ARef.size() && ARef[I].isLetter() && ARef[I].unicode() < 128) {
    Col = Col * 26 + (ARef[I].toUpper().unicode() - 'A' + 1);
    if (Col > cMaxXlsxColumns)
      return false;
    ++I;
  }
  if (I == 0)
    return false;
  bool Ok = false;
  const int Row = ARef.mid(I).toInt(&Ok);
  if (!Ok || Row < 1 || Row > cMaxXlsxRows)
    return false;
  ACol = int(Col) - 1;
  ARow = Row - 1;
  return true;
}

// A relationship target resolved against the folder of the part that names it.
QString ResolvePartName(const QString &ABaseFolder, const QString &ATarget)
{
  QString Path = ATarget.startsWith(QLatin1Char('/')) ? ATarget.mid(1) : ABaseFolder + ATarget;
  QStringList Out;
  for (const QString &P : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (P == QLatin1String("."))
      continue;
    if (P == QLatin1String("..")) {
      if (!Out.isEmpty())
        Out.removeLast();
      continue;
    }
    Out.append(P);
  }
  return Out.join(QLatin1Char('/'));
}

QString FolderOf(const QString &APart)
{
  const int Slash = APart.lastIndexOf(QLatin1Char('/'));
  return Slash < 0 ? QString() : APart.left(Slash + 1);
}

struct TRelationship
{
  QString Type;
  QString Target;
};

// Structured errors of one streaming reader, without touching the global
// handlers.
void CollectReaderError(void *AContext, xmlErrorPtr AError)
{
  auto *Error = static_cast<QString *>(AContext);
  if (!Error || !AError || AError->level < XML_ERR_ERROR || !Error->isEmpty())
    return;
  const QString Msg = QString::fromUtf8(AError->message ? AError->message : "").trimmed();
  *Error = AError->line > 0 ? QStringLiteral("Zeile %1: %2").arg(AError->line).arg(Msg) : Msg;
}

// An archive entry as libxml2's input, read as the parser asks for it. A
// DOCTYPE ends it before the parser sees it: workbooks never carry a DTD,
// and one here could only declare entities.
struct TPartInput
{
  std::unique_ptr<TMiniZip::TEntryStream> Stream;
  bool Doctype = false;
  QString Error; // the archive's, when the entry is damaged

  static int Read(void *AContext, char *ABuffer, int ALength)
  {
    auto *In = static_cast<TPartInput *>(AContext);
    const qint64 N = In->Stream->Read(ABuffer, ALength);
    if (N < 0) {
      In->Error = In->Stream->LastError();
      return -1;
    }
    if (In->HasDoctype(ABuffer, N)) {
      In->Doctype = true;
      return -1;
    }
    return int(N);
  }

  // Reads what the parser left, for the archive's size and CRC checks.
  bool Drain()
  {
    char Buffer[1 << 14];
    qint64 N = 0;
    while ((N = Stream->Read(Buffer, sizeof Buffer)) > 0) {
    }
    if (N < 0)
      Error = Stream->LastError();
    return N == 0;
  }

private:
  // The mark in this piece, or across it and the one before.
  bool HasDoctype(const char *AData, qint64 ALength)
  {
    static constexpr char cMark[] = "<!DOCTYPE";
    constexpr qint64 cKeep = sizeof cMark - 2;
    if (memmem(AData, size_t(ALength), cMark, sizeof cMark - 1))
      return true;
    const QByteArray Joint = FTail + QByteArray::fromRawData(AData, qMin(ALength, cKeep));
    if (Joint.contains(cMark))
      return true;
    FTail.append(AData + qMax<qint64>(0, ALength - cKeep), qMin(ALength, cKeep));
    FTail = FTail.right(cKeep);
    return false;
  }

  QByteArray FTail;
};

} // namespace

// ------------------------------------------------------------------ xlsx

struct TImportSheetReader::TXlsx
{
  TMiniZip Zip;
  QString WorkbookPart;
  QStringList SheetParts;   // per sheet name, in tab order
  QStringList SharedStrings;
  QList<bool> DateStyles;   // per cellXfs index
  bool Date1904 = false;
  TImportLimits Limits;
  QString Error;

  // Streams one part from the archive through AVisit (called on every
  // node; false stops, with Error set); false with Error when it is missing
  // (ARequired), too large, damaged, not well-formed or has a DOCTYPE.
  bool ParsePart(const QString &APart, bool ARequired, const std::function<bool(xmlTextReaderPtr)> &AVisit)
  {
    int Index = -1;
    if (!Zip.GetIndexFromFileName(APart, Index)) {
      if (ARequired)
        Error = Tr("Der Teil \"%1\" fehlt in der Arbeitsmappe.").arg(APart);
      return !ARequired;
    }
    TPartInput In;
    In.Stream = Zip.OpenFileStream(APart);
    if (!In.Stream) {
      Error = Zip.LastError();
      return false;
    }
    xmlTextReaderPtr R = xmlReaderForIO(&TPartInput::Read, nullptr, &In, nullptr, nullptr,
                                        XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_HUGE);
    if (!R) {
      Error = Tr("Der Teil \"%1\" kann nicht gelesen werden.").arg(APart);
      return false;
    }
    QString ReaderError;
    xmlTextReaderSetStructuredErrorHandler(R, &CollectReaderError, &ReaderError);
    int Rc = 0;
    bool Stopped = false;
    while ((Rc = xmlTextReaderRead(R)) == 1) {
      if (xmlTextReaderNodeType(R) == XML_READER_TYPE_DOCUMENT_TYPE) {
        In.Doctype = true;
        break;
      }
      if (!AVisit(R)) {
        Stopped = true;
        break;
      }
    }
    xmlFreeTextReader(R);
    if (Stopped)
      return false;
    // The archive's checks come last: what the parser did not ask for is
    // read too, so that a damaged entry does not pass.
    if (Rc == 0 && !In.Doctype && !In.Drain())
      Rc = -1;
    if (In.Doctype)
      Error = Tr("Der Teil \"%1\" enthält eine DTD und wird nicht gelesen.").arg(APart);
    else if (!In.Error.isEmpty())
      Error = In.Error;
    else if (Rc != 0)
      Error = Tr("Der Teil \"%1\" ist fehlerhaft: %2").arg(APart, ReaderError);
    return Rc == 0 && !In.Doctype;
  }

  bool ReadRelationships(const QString &APart, QHash<QString, TRelationship> &ARels, bool ARequired)
  {
    const QString RelsPart = FolderOf(APart) + QStringLiteral("_rels/") + APart.mid(FolderOf(APart).size()) +
                             QStringLiteral(".rels");
    const QString Base = FolderOf(APart);
    return ParsePart(RelsPart, ARequired, [&](xmlTextReaderPtr R) {
      if (xmlTextReaderNodeType(R) != XML_READER_TYPE_ELEMENT ||
          !NameIs(R, "Relationship"))
        return true;
      TRelationship Rel;
      Rel.Type = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "Type"));
      Rel.Target = ResolvePartName(Base, TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "Target")));
      ARels.insert(TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "Id")), Rel);
      return true;
    });
  }

  static QString FindByType(const QHash<QString, TRelationship> &ARels, const char *ATypeEnd)
  {
    for (const TRelationship &Rel : ARels)
      if (Rel.Type.endsWith(QLatin1String(ATypeEnd)))
        return Rel.Target;
    return QString();
  }

  // Concatenated <t> texts below the current element, phonetic runs left
  // out; false once they would be longer than AMax characters.
  static bool ReadRichText(xmlTextReaderPtr R, const char *AEndName, qint64 AMax, QString &AText)
  {
    AText.clear();
    if (xmlTextReaderIsEmptyElement(R))
      return true;
    bool Phonetic = false;
    while (xmlTextReaderRead(R) == 1) {
      const int Type = xmlTextReaderNodeType(R);
      if (Type == XML_READER_TYPE_END_ELEMENT && NameIs(R, AEndName))
        break;
      if (NameIs(R, "rPh") && !xmlTextReaderIsEmptyElement(R))
        Phonetic = Type == XML_READER_TYPE_ELEMENT;
      else if (Type == XML_READER_TYPE_ELEMENT && NameIs(R, "t") && !Phonetic) {
        QString Piece;
        if (!TakeCounted(xmlTextReaderReadString(R), AMax - AText.size(), Piece))
          return false;
        AText += Piece;
      }
    }
    return true;
  }

  bool Open()
  {
    QHash<QString, TRelationship> PackageRels;
    if (!ReadRelationships(QString(), PackageRels, false))
      return false;
    WorkbookPart = FindByType(PackageRels, "/officeDocument");
    if (WorkbookPart.isEmpty())
      WorkbookPart = QStringLiteral("xl/workbook.xml");
    QHash<QString, TRelationship> Rels;
    if (!ReadRelationships(WorkbookPart, Rels, true))
      return false;

    QStringList Names;
    SheetParts.clear();
    if (!ParsePart(WorkbookPart, true, [&](xmlTextReaderPtr R) {
          if (xmlTextReaderNodeType(R) != XML_READER_TYPE_ELEMENT)
            return true;
          if (NameIs(R, "workbookPr")) {
            const QString V = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "date1904"));
            Date1904 = V == QLatin1String("1") || V.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
          } else if (NameIs(R, "sheet")) {
            QString Id;
            // The relationship id's namespace prefix varies between writers.
            for (int Ok = xmlTextReaderMoveToFirstAttribute(R); Ok == 1; Ok = xmlTextReaderMoveToNextAttribute(R))
              if (NameIs(R, "id") &&
                  FromX(xmlTextReaderConstNamespaceUri(R)).contains(QLatin1String("relationships")))
                Id = FromX(xmlTextReaderConstValue(R));
            xmlTextReaderMoveToElement(R);
            const TRelationship Rel = Rels.value(Id);
            if (!Rel.Type.endsWith(QLatin1String("/worksheet")))
              return true; // chart and dialog sheets hold no rows
            Names.append(TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "name")));
            SheetParts.append(Rel.Target);
          }
          return true;
        }))
      return false;

    // Shared strings, counted as they come: an empty one costs a QString
    // all the same.
    SharedStrings.clear();
    qint64 SharedChars = 0;
    const QString SharedPart = FindByType(Rels, "/sharedStrings");
    if (!SharedPart.isEmpty() && !ParsePart(SharedPart, false, [&](xmlTextReaderPtr R) {
          if (xmlTextReaderNodeType(R) != XML_READER_TYPE_ELEMENT || !NameIs(R, "si"))
            return true;
          if (!Limits.SharedTextsFit(SharedStrings.size() + 1, Error))
            return false;
          QString Text;
          if (!ReadRichText(R, "si", Limits.MaxText - SharedChars, Text)) {
            Error = Limits.TooMuchText();
            return false;
          }
          SharedChars += Text.size();
          SharedStrings.append(Text);
          return true;
        }))
      return false;

    // Which cell styles show dates.
    DateStyles.clear();
    const QString StylesPart = FindByType(Rels, "/styles");
    QHash<int, bool> CustomDate;
    bool InCellXfs = false;
    if (!StylesPart.isEmpty() && !ParsePart(StylesPart, false, [&](xmlTextReaderPtr R) {
          const int Type = xmlTextReaderNodeType(R);
          if (NameIs(R, "cellXfs") && !xmlTextReaderIsEmptyElement(R))
            InCellXfs = Type == XML_READER_TYPE_ELEMENT;
          if (Type != XML_READER_TYPE_ELEMENT)
            return true;
          if (NameIs(R, "numFmt")) {
            const int Id = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "numFmtId")).toInt();
            CustomDate.insert(Id, IsDateFormatCode(TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "formatCode"))));
          } else if (NameIs(R, "xf") && InCellXfs) {
            const int Id = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "numFmtId")).toInt();
            DateStyles.append(CustomDate.contains(Id) ? CustomDate.value(Id) : IsBuiltInDateFormat(Id));
          }
          return true;
        }))
      return false;
    Sheets = Names;
    return true;
  }

  QString NumberCell(const QString &AValue, int AStyle) const
  {
    bool Ok = false;
    const double V = AValue.toDouble(&Ok);
    if (!Ok)
      return AValue;
    if (AStyle >= 0 && AStyle < DateStyles.size() && DateStyles[AStyle]) {
      const QString Date = SheetDateText(V, Date1904);
      if (!Date.isEmpty())
        return Date;
    }
    return NumberText(V);
  }

  bool ReadSheet(int AIndex, QList<QStringList> &ARows)
  {
    TCellCollector Cells(Limits);
    int Row = -1;
    int Col = -1;
    QString CellType;
    int CellStyle = -1;
    QString CellValue;
    // A value alone longer than the text the sheet may still take is not
    // made into a QString at all.
    auto TooLong = [&] {
      Error = Limits.TooMuchText();
      return false;
    };
    const bool Ok = ParsePart(SheetParts.value(AIndex), true, [&](xmlTextReaderPtr R) {
      const int Type = xmlTextReaderNodeType(R);
      if (Type == XML_READER_TYPE_ELEMENT && NameIs(R, "row")) {
        const QString Ref = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "r"));
        bool NumOk = false;
        const int N = Ref.toInt(&NumOk);
        Row = NumOk ? N - 1 : Row + 1;
        Col = -1;
        if (Row < 0 || Row >= cMaxXlsxRows) {
          Error = Tr("Ungültige Zeilennummer \"%1\".").arg(Ref);
          return false;
        }
      } else if (Type == XML_READER_TYPE_ELEMENT && NameIs(R, "c")) {
        const QString Ref = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "r"));
        int RefRow = Row;
        if (Ref.isEmpty())
          ++Col;
        else if (!ParseCellRef(Ref, Col, RefRow)) {
          Error = Tr("Ungültiger Zellbezug \"%1\".").arg(Ref);
          return false;
        }
        Row = RefRow;
        // A cell without content has no end tag to wait for; it counts now.
        if (xmlTextReaderIsEmptyElement(R))
          return Cells.Add(Row, Col, QString(), Error);
        CellType = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "t"));
        const QString Style = TakeX(xmlTextReaderGetAttribute(R, BAD_CAST "s"));
        CellStyle = Style.isEmpty() ? 0 : Style.toInt();
        CellValue.clear();
      } else if (Type == XML_READER_TYPE_ELEMENT && NameIs(R, "v")) {
        if (!TakeCounted(xmlTextReaderReadString(R), Cells.TextLeft(), CellValue))
          return TooLong();
      } else if (Type == XML_READER_TYPE_ELEMENT && NameIs(R, "is")) {
        if (!ReadRichText(R, "is", Cells.TextLeft(), CellValue))
          return TooLong();
      } else if (Type == XML_READER_TYPE_END_ELEMENT && NameIs(R, "c")) {
        QString Text;
        if (CellType == QLatin1String("s")) {
          bool IdxOk = false;
          const int Idx = CellValue.toInt(&IdxOk);
          Text = IdxOk ? SharedStrings.value(Idx) : QString();
        } else if (CellType == QLatin1String("inlineStr") || CellType == QLatin1String("str"))
          Text = CellValue;
        else if (CellType == QLatin1String("b"))
          Text = (CellValue == QLatin1String("1") || CellValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                     ? QStringLiteral("1")
                     : QStringLiteral("0");
        else if (CellType == QLatin1String("e"))
          Text.clear();
        else if (CellType == QLatin1String("d"))
          Text = IsoDateText(CellValue);
        else if (!CellValue.isEmpty())
          Text = NumberCell(CellValue, CellStyle);
        return Cells.Add(Row, Col, Text, Error);
      }
      return true;
    });
    return Ok && Cells.Build(ARows, Error);
  }

  QStringList Sheets;
};

// ------------------------------------------------------------------ reader

TImportSheetReader::TImportSheetReader() = default;

TImportSheetReader::~TImportSheetReader() { Close(); }

bool TImportSheetReader::IsWorkbookExtension(const QString &AExt)
{
  return AExt == QLatin1String("xls") || AExt == QLatin1String("xlsx");
}

QString TImportSheetReader::NumberText(double AValue)
{
  if (AValue == 0.0 || !std::isfinite(AValue))
    return std::isfinite(AValue) ? QStringLiteral("0") : QString();
  return QString::number(AValue, 'g', 15);
}

bool TImportSheetReader::Fail(const QString &AMessage)
{
  FLastError = AMessage;
  return false;
}

void TImportSheetReader::Close()
{
  FXls = false;
  FXlsSheets.clear();
  FXlsTooBig.clear();
  FXlsx.reset();
  FSheetNames.clear();
}

bool TImportSheetReader::Open(const QString &AFileName)
{
  Close();
  FLastError.clear();
  FLimits = TImportLimits::Read();
  const QString Ext = QFileInfo(AFileName).suffix().toLower();
  if (Ext == QLatin1String("xls"))
    return OpenXls(AFileName);
  if (Ext == QLatin1String("xlsx"))
    return OpenXlsx(AFileName);
  return Fail(Tr("Diese Format wird nicht unterstützt."));
}

bool TImportSheetReader::ReadSheet(int AIndex, QList<QStringList> &ARows)
{
  ARows.clear();
  FLastError.clear();
  if (AIndex < 0 || AIndex >= FSheetNames.size())
    return Fail(Tr("Das Tabellenblatt %1 gibt es nicht.").arg(AIndex + 1));
  return FXls ? ReadXls(AIndex, ARows) : ReadXlsx(AIndex, ARows);
}

bool TImportSheetReader::OpenXlsx(const QString &AFileName)
{
  FXlsx = std::make_unique<TXlsx>();
  FXlsx->Limits = FLimits;
  FXlsx->Zip.SetMaxMemSize(FMaxPartSize);
  if (!FXlsx->Zip.OpenZipfile(AFileName, false)) {
    const QString Error = FXlsx->Zip.LastError();
    FXlsx.reset();
    return Fail(Error);
  }
  if (!FXlsx->Open()) {
    const QString Error = FXlsx->Error;
    FXlsx.reset();
    return Fail(Error);
  }
  FSheetNames = FXlsx->Sheets;
  return true;
}

bool TImportSheetReader::ReadXlsx(int AIndex, QList<QStringList> &ARows)
{
  FXlsx->Error.clear();
  if (!FXlsx->ReadSheet(AIndex, ARows)) {
    ARows.clear();
    return Fail(FXlsx->Error);
  }
  return true;
}

// FreeXL reads the file in a child process: a damaged workbook that upsets
// it ends the child, not the program. The child writes its answer into a
// pipe as length-prefixed UTF-8 texts.
namespace {

void PutText(QByteArray &AOut, const QByteArray &AText)
{
  const quint32 N = quint32(AText.size());
  AOut.append(reinterpret_cast<const char *>(&N), sizeof N);
  AOut.append(AText);
}

bool TakeText(const QByteArray &AIn, qint64 &AAt, QByteArray &AText)
{
  quint32 N = 0;
  if (AAt + qint64(sizeof N) > AIn.size())
    return false;
  std::memcpy(&N, AIn.constData() + AAt, sizeof N);
  AAt += sizeof N;
  if (AAt + qint64(N) > AIn.size())
    return false;
  AText = AIn.mid(AAt, N);
  AAt += N;
  return true;
}

// Runs AWork in a child; true with its bytes when it ended normally.
bool RunIsolated(const std::function<QByteArray()> &AWork, QByteArray &AOut)
{
  int Pipe[2];
  if (pipe(Pipe) != 0)
    return false;
  const pid_t Pid = fork();
  if (Pid < 0) {
    close(Pipe[0]);
    close(Pipe[1]);
    return false;
  }
  if (Pid == 0) {
    close(Pipe[0]);
    const QByteArray Out = AWork();
    const char *P = Out.constData();
    qint64 Left = Out.size();
    while (Left > 0) {
      const ssize_t W = write(Pipe[1], P, size_t(std::min<qint64>(Left, 1 << 16)));
      if (W <= 0)
        _exit(2);
      P += W;
      Left -= W;
    }
    _exit(0);
  }
  close(Pipe[1]);
  AOut.clear();
  AOut.reserve(1 << 20);
  char Buf[1 << 16];
  for (;;) {
    const ssize_t R = read(Pipe[0], Buf, sizeof Buf);
    if (R > 0)
      AOut.append(Buf, R);
    else if (R == 0 || errno != EINTR)
      break;
  }
  close(Pipe[0]);
  int Status = 0;
  while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

QString XlsFailure() { return Tr("Die Datei ist keine lesbare Excel-Arbeitsmappe oder beschädigt."); }

} // namespace

// The cells of one sheet as "row, column, length" and the UTF-8 text; FreeXL
// has read every sheet when it opens a file, so the child sends all of them.
// A shared text is sent once per cell that names it: past ABytesLeft (the
// workbook's share of the import's text cap, three bytes per character)
// ATooBig ends the sheet.
QByteArray XlsSheetCells(const void *AHandle, unsigned short AIndex, qint64 ABytesLeft, bool &AOk, bool &ATooBig)
{
  QByteArray R;
  unsigned int Rows = 0;
  unsigned short Cols = 0;
  AOk = freexl_select_active_worksheet(AHandle, AIndex) == FREEXL_OK &&
        freexl_worksheet_dimensions(AHandle, &Rows, &Cols) == FREEXL_OK;
  for (unsigned int Row = 0; AOk && Row < Rows; ++Row)
    for (unsigned short Col = 0; AOk && Col < Cols; ++Col) {
      FreeXL_CellValue V;
      if (freexl_get_cell_value(AHandle, Row, Col, &V) != FREEXL_OK) {
        AOk = false;
        break;
      }
      QByteArray Text;
      switch (V.type) {
      case FREEXL_CELL_INT: Text = QByteArray::number(V.value.int_value); break;
      case FREEXL_CELL_DOUBLE: Text = TImportSheetReader::NumberText(V.value.double_value).toUtf8(); break;
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT:
      case FREEXL_CELL_TIME: Text = QByteArray(V.value.text_value ? V.value.text_value : ""); break;
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
        Text = IsoDateText(QString::fromUtf8(V.value.text_value ? V.value.text_value : "")).toUtf8();
        break;
      default: continue; // formula results and Booleans come from the records
      }
      if (Text.isEmpty())
        continue;
      if (R.size() + Text.size() > ABytesLeft) {
        ATooBig = true;
        return QByteArray();
      }
      const quint32 Cell[3] = {Row, Col, quint32(Text.size())};
      R.append(reinterpret_cast<const char *>(Cell), sizeof Cell);
      R.append(Text);
    }
  return R;
}

bool TImportSheetReader::OpenXls(const QString &AFileName)
{
  // FreeXL allocates the range every sheet declares, and a slot for every
  // shared text the workbook declares, as it opens the file; a file that
  // cannot be read here is left to FreeXL to refuse.
  QList<TXlsDimension> Dimensions;
  qint64 SharedTexts = 0;
  QString Error;
  if (ReadXlsDimensions(AFileName, Dimensions, SharedTexts, Error)) {
    for (const TXlsDimension &D : Dimensions)
      if (!FLimits.RangeFits(D.Rows, D.Columns, Error))
        return Fail(Error);
    if (!FLimits.SharedTextsFit(SharedTexts, Error))
      return Fail(Error);
  }
  const QByteArray Path = QFile::encodeName(AFileName);
  QByteArray Out;
  const bool Ok = RunIsolated(
      [&Path, MaxText = FLimits.MaxText] {
        QByteArray R;
        R.reserve(1 << 20);
        const void *Handle = nullptr;
        const int Rc = freexl_open(Path.constData(), &Handle);
        PutText(R, QByteArray::number(Rc));
        if (Rc == FREEXL_OK) {
          unsigned int Count = 0;
          if (freexl_get_info(Handle, FREEXL_BIFF_SHEET_COUNT, &Count) != FREEXL_OK)
            Count = 0;
          QList<QByteArray> Names;
          for (unsigned int I = 0; I < Count && I < 65536; ++I) {
            const char *Name = nullptr;
            if (freexl_get_worksheet_name(Handle, (unsigned short)I, &Name) != FREEXL_OK)
              break;
            Names << QByteArray(Name ? Name : "");
          }
          PutText(R, QByteArray::number(Names.size()));
          for (const QByteArray &N : Names)
            PutText(R, N);
          qint64 BytesLeft = MaxText > LLONG_MAX / 3 ? LLONG_MAX : 3 * MaxText;
          for (int I = 0; I < Names.size(); ++I) {
            bool SheetOk = false, TooBig = false;
            const QByteArray Cells = XlsSheetCells(Handle, (unsigned short)I, BytesLeft, SheetOk, TooBig);
            BytesLeft -= Cells.size();
            PutText(R, TooBig ? QByteArrayLiteral("2") : SheetOk ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
            PutText(R, Cells);
          }
        }
        if (Handle)
          freexl_close(Handle);
        return R;
      },
      Out);
  qint64 At = 0;
  QByteArray Text;
  if (!Ok || !TakeText(Out, At, Text))
    return Fail(XlsFailure());
  if (Text.toInt() != FREEXL_OK)
    return Fail(Tr("Die Datei ist keine lesbare Excel-Arbeitsmappe (Fehler %1).").arg(QString::fromLatin1(Text)));
  if (!TakeText(Out, At, Text))
    return Fail(XlsFailure());
  const int Count = Text.toInt();
  QStringList Names;
  for (int I = 0; I < Count; ++I) {
    if (!TakeText(Out, At, Text))
      return Fail(XlsFailure());
    Names << QString::fromUtf8(Text);
  }
  FXlsSheets.clear();
  FXlsTooBig.clear();
  for (int I = 0; I < Count; ++I) {
    QByteArray Status, Cells;
    if (!TakeText(Out, At, Status) || !TakeText(Out, At, Cells))
      return Fail(XlsFailure());
    // A sheet FreeXL could not read is kept as no data: null.
    FXlsSheets << (Status == "1" ? (Cells.isNull() ? QByteArray("") : Cells) : QByteArray());
    if (Status == "2")
      FXlsTooBig.insert(I);
  }
  FSheetNames = Names;
  FXlsFile = AFileName;
  FXls = true;
  return true;
}

bool TImportSheetReader::ReadXls(int AIndex, QList<QStringList> &ARows)
{
  const QByteArray Out = FXlsSheets.value(AIndex);
  QString Error;
  if (FXlsTooBig.contains(AIndex))
    return Fail(FLimits.TooMuchText());
  if (Out.isNull())
    return Fail(Tr("Das Tabellenblatt \"%1\" kann nicht gelesen werden.").arg(FSheetNames.value(AIndex)));
  // Formula results and Booleans, which FreeXL does not deliver. A file that
  // FreeXL read but these records do not is read without them.
  QHash<quint32, QString> Extras;
  QString ExtrasError;
  ReadXlsCellExtras(FXlsFile, FSheetNames.value(AIndex), Extras, ExtrasError, &NumberText);
  TCellCollector Cells(FLimits);
  for (qint64 At = 0; At + 12 <= Out.size();) {
    quint32 Cell[3]; // row, column, length of the text that follows
    std::memcpy(Cell, Out.constData() + At, sizeof Cell);
    At += sizeof Cell;
    if (At + qint64(Cell[2]) > Out.size())
      break;
    Extras.remove(Cell[0] << 16 | Cell[1]);
    if (!Cells.Add(int(Cell[0]), int(Cell[1]), QString::fromUtf8(Out.constData() + At, Cell[2]), Error))
      return Fail(Error);
    At += Cell[2];
  }
  for (auto It = Extras.cbegin(); It != Extras.cend(); ++It)
    if (!Cells.Add(int(It.key() >> 16), int(It.key() & 0xFFFF), It.value(), Error))
      return Fail(Error);
  if (!Cells.Build(ARows, Error))
    return Fail(Error);
  return true;
}
