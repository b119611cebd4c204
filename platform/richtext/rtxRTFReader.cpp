/*
 * Reads RTF bytes into a QTextDocument in two passes of the same parser over the same bytes. The
 * first pass builds nothing: it counts blocks, runs and cells against the TRichTextBudget caps and
 * collects the font, colour and style tables and the decoded PNG and JPEG pictures. The second
 * pass is constructed from the first, reads the bytes again and writes paragraphs and tables
 * through a QTextCursor. Run dispatches braces to PushGroup and PopGroup, control words to
 * ControlWord and plain bytes to Text, each acting on the innermost group's destination and state.
 * Paragraphs gather runs in FPara until a paragraph end, then are written directly or stored in
 * the current cell. Rows gather in FTable until a paragraph outside the table or the end of the
 * text, when FlushTable writes them.
 */
#include "rtxRTFReader.h"

#include "rtxRunText.h"

#include "platform/rtl/rtlCodePage.h"
#include "rtxLimits.h"
#include "rtxRTFWriter.h"
#include "rtxStyleSheet.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <cmath>

namespace {

// Divides twip values (indents, cell borders, picture goal sizes) into the unit used for widths
// and indents, e.g. \li720 becomes 720 / 15 = 48.
constexpr int kTwipsPerUnit = 15;

// Where the current group's text goes: the body, nowhere, one of the header tables, or hex picture
// data. Under dSkip, ControlWord, ControlSymbol and Run ignore everything until the group closes.
enum TDestination { dText, dSkip, dFontTable, dColorTable, dStyleSheet, dPicture };

// Character properties of a group. They are compared with == to extend the last run, and hashed so
// that each distinct state gets one shared QTextCharFormat.
struct TCharState
{
  int Font = -1; // -1: the default font
  // Font size in half points as \fs gives it; 24 is 12 pt, and MakeCharFormat halves it.
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int Color = 0; // 0: automatic
  // The \cs number, looked up in FTextStyles; -1 is no style.
  int Style = -1;
  bool operator==(const TCharState &) const = default;
};

// Hashes the same fields that operator== compares, so equal states meet in FCharFormats.
size_t qHash(const TCharState &A, size_t ASeed = 0)
{
  return qHashMulti(ASeed, A.Font, A.HalfPoints, A.Bold, A.Italic, A.Underline, A.Color, A.Style);
}

// Paragraph properties carried by each group; \pard resets them to these defaults.
struct TParaState
{
  TRichParaValues Values;
  bool InTable = false;
  bool PageBreakBefore = false;
  int Style = -1;
  int LineRule = 0; // \sl
  // Only together with a positive LineRule does this give a proportional line spacing in
  // MakeBlockFormat.
  bool LineMultiple = false;
};

// What a paragraph's format is made of (all of its state but \intbl).
struct TBlockKey
{
  TRichParaValues Values;
  int Style = -1;
  int LineRule = 0;
  bool LineMultiple = false;
  bool PageBreakBefore = false;
  bool operator==(const TBlockKey &) const = default;
};

// Each value is hashed field by field; a field left out here would not break lookups, but it would
// make more keys collide.
size_t qHash(const TBlockKey &A, size_t ASeed = 0)
{
  const TRichParaValues &v = A.Values;
  return qHashMulti(ASeed, int(v.Alignment), v.LeftIndent, v.RightIndent, v.FirstIndent, v.SpaceBefore, v.SpaceAfter,
                    v.LineSpacing, A.Style, A.LineRule, A.LineMultiple, A.PageBreakBefore);
}

// \pict sets pkOther until \pngblip or \jpegblip names the format; EndPicture decodes only PNG and
// JPEG.
enum TPictureKind { pkNone, pkPng, pkJpeg, pkOther };

// One entry of FStack per open brace. PushGroup copies the enclosing entry, so properties are
// inherited, and closing the brace restores the outer ones.
struct TGroup
{
  TDestination Dest = dText;
  TCharState Char;
  TParaState Para;
  int UC = 1;
};

// A stretch of text in one character state, or a single picture when Picture is not negative.
struct TRun
{
  QString Text;
  TCharState Char;
  int Picture = -1; // index into the parser's pictures; -1 for text
  int Width = 0;     // style units
  int Height = 0;
};

// The paragraph being read; Text and EndPicture append runs until a paragraph end.
struct TPara
{
  TParaState Para;
  QList<TRun> Runs;
};

// Right and the merge flags are copied in EndRow from the \cellx definition at the same position.
struct TCell
{
  QList<TPara> Paras;
  int Right = 0; // twips
  bool MergeFirst = false;
  bool MergeNext = false;
};

struct TRow
{
  QList<TCell> Cells;
};

// A definition collected between \trowd and \row; \clvmgf or \clvmrg before a \cellx marks the
// cell that \cellx closes.
struct TCellDef
{
  int Right = 0;
  bool MergeFirst = false;
  bool MergeNext = false;
};

// Both a negative number and an unknown number give an empty name; callers set the style property
// only for a name that is not empty.
QString StyleNameOf(const QHash<int, QString> &AMap, int ANo) { return ANo < 0 ? QString() : AMap.value(ANo); }

enum TKeyword
{
  // A word missing from the table falls through every branch of ControlWord and is ignored, unless
  // it opens a group after \*.
  kwUnknown,
  kwSkippedDestination, // its content is not part of the body
  kwB, kwBlue, kwBullet, kwCell, kwCellx, kwCf, kwClvmgf, kwClvmrg, kwColortbl, kwCs, kwDeff, kwDs, kwEmdash,
  kwEndash, kwF, kwFi, kwFldrslt, kwFonttbl, kwFs, kwGreen, kwI, kwIntbl, kwJpegblip, kwLdblquote, kwLi, kwLine,
  kwLquote, kwNestcell, kwPage, kwPagebb, kwPar, kwPard, kwPich, kwPichgoal, kwPicscalex, kwPicscaley, kwPict, kwPicw,
  kwPicwgoal, kwPlain, kwPngblip, kwQc, kwQj, kwQl, kwQr, kwRdblquote, kwRed, kwRi, kwRow, kwRquote, kwS, kwSa, kwSb,
  kwSect, kwShppict, kwSl, kwSlmult, kwStylesheet, kwTab, kwTrowd, kwTs, kwU, kwUc, kwUl, kwUld, kwUldash, kwUldb,
  kwUlnone, kwUlth, kwUlw
};

// Returns -1 for any byte that is not a hex digit; Run then falls back to the number parser.
int HexDigit(char A)
{
  if (A >= '0' && A <= '9')
    return A - '0';
  if (A >= 'a' && A <= 'f')
    return A - 'a' + 10;
  if (A >= 'A' && A <= 'F')
    return A - 'A' + 10;
  return -1;
}

// Control words come by the hundred thousand: each is looked up once and
// then compared as a number.
TKeyword KeywordOf(QByteArrayView AWord)
{
  // A function-local static, so the table is built once, on the first call.
  static const std::unordered_map<std::string_view, TKeyword> table = [] {
    // Whole groups of these are discarded: they map to kwSkippedDestination, which makes
    // ControlWord set dSkip even without a preceding \*.
    const char *const skipped[] = {
        "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
        "annotation", "xe", "tc", "txe", "rxe", "fldinst", "object", "nonshppict", "themedata", "datastore",
        "latentstyles", "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator", "filetbl", "private",
        "colorschememapping", "pgdsctbl", "shpinst", "template", "atnid", "atnauthor", "ftnsep", "ftnsepc", "ftncn",
        "aftnsep", "aftnsepc", "aftncn", "doccomm", "userprops"};
    const std::pair<const char *, TKeyword> known[] = {
        {"b", kwB}, {"blue", kwBlue}, {"bullet", kwBullet}, {"cell", kwCell}, {"cellx", kwCellx}, {"cf", kwCf},
        {"clvmgf", kwClvmgf}, {"clvmrg", kwClvmrg}, {"colortbl", kwColortbl}, {"cs", kwCs}, {"deff", kwDeff},
        {"ds", kwDs}, {"emdash", kwEmdash}, {"endash", kwEndash}, {"f", kwF}, {"fi", kwFi}, {"fldrslt", kwFldrslt},
        {"fonttbl", kwFonttbl}, {"fs", kwFs}, {"green", kwGreen}, {"i", kwI}, {"intbl", kwIntbl},
        {"jpegblip", kwJpegblip}, {"ldblquote", kwLdblquote}, {"li", kwLi}, {"line", kwLine}, {"lquote", kwLquote},
        {"nestcell", kwNestcell}, {"page", kwPage}, {"pagebb", kwPagebb}, {"par", kwPar}, {"pard", kwPard},
        {"pich", kwPich}, {"pichgoal", kwPichgoal}, {"picscalex", kwPicscalex}, {"picscaley", kwPicscaley},
        {"pict", kwPict}, {"picw", kwPicw}, {"picwgoal", kwPicwgoal}, {"plain", kwPlain}, {"pngblip", kwPngblip},
        {"qc", kwQc}, {"qj", kwQj}, {"ql", kwQl}, {"qr", kwQr}, {"rdblquote", kwRdblquote}, {"red", kwRed},
        {"ri", kwRi}, {"row", kwRow}, {"rquote", kwRquote}, {"s", kwS}, {"sa", kwSa}, {"sb", kwSb}, {"sect", kwSect},
        {"shppict", kwShppict}, {"sl", kwSl}, {"slmult", kwSlmult}, {"stylesheet", kwStylesheet}, {"tab", kwTab},
        {"trowd", kwTrowd}, {"ts", kwTs}, {"u", kwU}, {"uc", kwUc}, {"ul", kwUl}, {"uld", kwUld},
        {"uldash", kwUldash}, {"uldb", kwUldb}, {"ulnone", kwUlnone}, {"ulth", kwUlth}, {"ulw", kwUlw}};
    // emplace never overwrites, so a word in both lists would stay a skipped destination.
    std::unordered_map<std::string_view, TKeyword> t;
    for (const char *w : skipped)
      t.emplace(w, kwSkippedDestination);
    for (const auto &[w, k] : known)
      t.emplace(w, k);
    return t;
  }();
  // A string_view over the word's bytes, with no copy; Run passes only the letters of the word.
  const auto it = table.find(std::string_view(AWord.data(), size_t(AWord.size())));
  return it == table.end() ? kwUnknown : it->second;
}

// Reads the text twice. The first pass only counts, so a document above a
// cap is refused before anything is built, and keeps the header's tables
// and the decoded pictures; the second builds each paragraph as it ends.
// No copy of the whole text is held between the passes: for long
// documents such a copy and its fresh memory cost about as much as the
// building itself.
class TParser
{
public:
  // Counts only.
  explicit TParser(const QByteArray &AData) : FData(AData) {}
  // Builds into ADocument what ACounted counted.
  TParser(const QByteArray &AData, const TParser &ACounted, QTextDocument &ADocument)
      : FData(AData), FFonts(ACounted.FFonts), FColors(ACounted.FColors), FParaStyles(ACounted.FParaStyles),
        FTextStyles(ACounted.FTextStyles), FPictures(ACounted.FPictures), FDoc(&ADocument),
        FFinalDefaultFont(ACounted.FDefaultFont)
  {
  }

  // Reads the whole text; false when it passes a cap of TRichTextLimits
  // (Budget().Detail() says which).
  bool Run();
  // The counts and the reason for refusal after Run.
  const TRichTextBudget &Budget() const { return FBudget; }

private:
  // The innermost group. Run pushes a root group and PopGroup never removes it, so the stack is
  // not empty while Run works.
  TGroup &G() { return FStack.back(); }
  void PushGroup();
  void PopGroup();
  void ControlWord(QByteArrayView AWord, bool AHasParam, int AParam);
  void ControlSymbol(char AChar);
  void Text(QStringView AText);
  void TextByte(uchar AByte);
  void TakeParaState();
  void NextParagraph();
  void EndParagraph();
  void EndCell();
  void EndRow();
  void FlushTable();
  void CommitFont();
  void CommitStyle();
  void EndPicture();
  // The counting pass is the one constructed without a document.
  bool Counting() const { return FDoc == nullptr; }

  QTextCharFormat CharFormat(const TCharState &AState);
  QTextCharFormat MakeCharFormat(const TCharState &AState) const;
  QTextBlockFormat BlockFormat(const TParaState &AState);
  QTextBlockFormat MakeBlockFormat(const TParaState &AState) const;
  void BeginBuild();
  void EndBuild();
  void WritePara(QTextCursor &ACursor, const TPara &APara, bool ANewBlock);
  void WriteTable(QTextCursor &ACursor, const QList<TRow> &ARows, const QList<int> &ABorders);

  // Held by reference: the caller's array must outlive both parsers, which read the same bytes.
  const QByteArray &FData;
  qsizetype FPos = 0;
  QList<TGroup> FStack;
  bool FGroupStart = false; // the next control word is the first of its group
  bool FIgnorable = false;  // "\*" came before it
  int FSkipChars = 0;       // fallback characters after \uN
  // The \deff number; \plain uses it, and the counting pass's final value becomes
  // FFinalDefaultFont.
  int FDefaultFont = 0;

  // Tables of the header.
  QMap<int, QString> FFonts;
  QList<QColor> FColors; // index 0: automatic
  // Paragraph styles by \s number; character styles are kept apart by \cs number in FTextStyles.
  QHash<int, QString> FParaStyles;
  QHash<int, QString> FTextStyles;
  // Number of the font entry being read; -1 before the first \f.
  int FFontNo = -1;
  // Text of the current font or style entry up to its ';'. It is shared by both tables and cleared
  // by each commit.
  QString FNameBuffer;
  int FRed = 0, FGreen = 0, FBlue = 0;
  // Whether any component was given; an entry without one becomes an invalid QColor, which
  // MakeCharFormat treats as automatic.
  bool FColorSet = false;
  bool FStyleIsChar = false;
  // Set for \ds and \ts entries, whose names are read but not stored.
  bool FStyleIgnored = false;
  int FStyleNo = 0;

  // The picture being read.
  TPictureKind FPictureKind = pkNone;
  QByteArray FPictureHex;
  // Raw bytes from \bin. EndPicture prefers them and falls back to the collected hex digits only
  // when they are empty.
  QByteArray FPictureBin;
  // Goal sizes are twips; the scales are percentages, 100 when absent.
  int FPicW = 0, FPicH = 0, FPicGoalW = 0, FPicGoalH = 0, FPicScaleX = 100, FPicScaleY = 100;

  // The body: the paragraph being read and the table being read.
  TPara FPara;
  // Completed rows of the table being read, written by FlushTable.
  QList<TRow> FTable;
  TRow FRow;
  TCell FCell;
  // Definitions of the current row in \cellx order, matched to cells by position in EndRow.
  QList<TCellDef> FCellDefs;
  TCellDef FNextCellDef;
  // Numbers the image resources, so each picture of a parse gets its own URL.
  int FImageCount = 0;
  // The pictures that could be decoded while counting, each with its
  // number among all the text's pictures.
  QList<std::pair<int, QImage>> FPictures;
  int FPictureNo = 0;   // pictures of the text so far
  int FNextPicture = 0; // building: the next one of FPictures
  // Counts blocks, runs and cells and checks depths; once Exceeded, Run's loop stops.
  TRichTextBudget FBudget;

  // Building.
  QTextDocument *FDoc = nullptr;
  QTextCursor FCursor;
  bool FFresh = true; // the cursor's block is empty and unused
  // The document's undo setting before building, restored by EndBuild.
  bool FUndo = false;
  // Formats are made with the tables as the counting pass completed them.
  int FFinalDefaultFont = 0;
  // Formats by character state, filled on first use by CharFormat.
  QHash<TCharState, QTextCharFormat> FCharFormats;
  // Block formats by paragraph format key, capped at MaxStyles entries by BlockFormat.
  QHash<TBlockKey, QTextBlockFormat> FBlockFormats;
};

void TParser::PushGroup()
{
  // When the depth check fails, nothing is pushed.
  if (!FBudget.CheckDepth(FStack.size() + 1, TRichTextLimits::MaxGroupDepth, "Gruppen ineinander"))
    return;
  FStack.append(FStack.isEmpty() ? TGroup() : FStack.back());
  FGroupStart = true;
  FIgnorable = false;
  FSkipChars = 0;
}

void TParser::PopGroup()
{
  // The root group is never popped, so a surplus '}' is ignored.
  if (FStack.size() <= 1)
    return;
  const TDestination was = G().Dest;
  // The enclosing group has the same destination: this is an entry such as {\f1 Arial;} inside the
  // font table, and its close commits the entry. A picture ends only when its outermost \pict
  // group closes.
  const bool nested = FStack.size() >= 2 && FStack[FStack.size() - 2].Dest == was;
  if (was == dPicture && !nested)
    EndPicture();
  if (was == dStyleSheet && nested)
    CommitStyle();
  if (was == dFontTable && nested)
    CommitFont();
  // At size 2 the group being closed is the document's top group, so its unfinished paragraph is
  // ended here.
  if (FStack.size() == 2 && was == dText && (!FPara.Runs.isEmpty() || FPara.Para.PageBreakBefore))
    EndParagraph(); // the last paragraph needs no \par
  FStack.removeLast();
  FSkipChars = 0;
}

// A semicolon at the end is dropped. Only the counting pass stores the name, the first definition
// of a number wins, and the count is capped.
void TParser::CommitFont()
{
  QString name = FNameBuffer.trimmed();
  if (name.endsWith(QLatin1Char(';')))
    name.chop(1);
  if (Counting() && FFontNo >= 0 && !name.isEmpty() && !FFonts.contains(FFontNo) &&
      FBudget.CheckStyles(FFonts.size() + 1, "Schriften"))
    FFonts.insert(FFontNo, name.trimmed());
  // Cleared even when nothing was stored, so the next entry starts empty.
  FNameBuffer.clear();
}

void TParser::CommitStyle()
{
  QString name = FNameBuffer.trimmed();
  if (name.endsWith(QLatin1Char(';')))
    name.chop(1);
  name = name.trimmed();
  // A character style name loses the writer's suffix for character styles when it ends with it.
  if (FStyleIsChar && name.endsWith(TbfwRTFWriter::CharStyleSuffix()))
    name.chop(TbfwRTFWriter::CharStyleSuffix().size());
  QHash<int, QString> &styles = FStyleIsChar ? FTextStyles : FParaStyles;
  // insert replaces an earlier entry with the same number, so here the last definition wins,
  // unlike the font table.
  if (Counting() && !FStyleIgnored && !name.isEmpty() && FBudget.CheckStyles(styles.size() + 1, "Formatvorlagen"))
    styles.insert(FStyleNo, name);
  FNameBuffer.clear();
  // The entry state is reset for the next style in the sheet.
  FStyleIsChar = false;
  FStyleIgnored = false;
  FStyleNo = 0;
}

void TParser::EndPicture()
{
  // Both passes number every picture alike, decodable or not, which is what lets the building pass
  // find its decoded image by number.
  const int no = FPictureNo++;
  if (Counting() && (FPictureKind == pkPng || FPictureKind == pkJpeg)) {
    QByteArray data = FPictureBin;
    if (data.isEmpty())
      data = QByteArray::fromHex(FPictureHex);
    const QImage image = QImage::fromData(data, FPictureKind == pkPng ? "PNG" : "JPEG");
    // A picture that fails to decode is not stored, so its number is missing from FPictures.
    if (!image.isNull())
      FPictures.append({no, image});
  }
  // While counting, the candidate is the entry just appended; while building, it is the next
  // unused one. For pictures 0, 1 and 2 where 1 failed, FPictures holds numbers 0 and 2. Building
  // picture 1 finds number 2 at index 1, adds no run and keeps FNextPicture at 1, so picture 2
  // still matches it.
  const int index = Counting() ? int(FPictures.size()) - 1 : FNextPicture;
  if (index >= 0 && index < FPictures.size() && FPictures.at(index).first == no) {
    FNextPicture = index + 1;
    const QImage &image = FPictures.at(index).second;
    if (FBudget.AddRuns(1)) {
      TRun r;
      r.Picture = index;
      // A goal size in twips is scaled by the percentage and turned into units: \picwgoal1500 with
      // \picscalex50 gives 1500 * 50 / 100 / 15 = 50. Without a goal size the image's pixel size
      // is used.
      r.Width = FPicGoalW > 0 ? int(std::lround(FPicGoalW * FPicScaleX / 100.0 / kTwipsPerUnit)) : image.width();
      r.Height = FPicGoalH > 0 ? int(std::lround(FPicGoalH * FPicScaleY / 100.0 / kTwipsPerUnit)) : image.height();
      // The picture takes the character state of the group enclosing \pict, not the \pict group's
      // own.
      r.Char = FStack.size() >= 2 ? FStack[FStack.size() - 2].Char : G().Char;
      FPara.Runs.append(r);
    }
  }
  FPictureKind = pkNone;
  FPictureHex.clear();
  FPictureBin.clear();
  FPicW = FPicH = FPicGoalW = FPicGoalH = 0;
  FPicScaleX = FPicScaleY = 100;
}

void TParser::Text(QStringView AText)
{
  switch (G().Dest) {
  case dText: {
    // Line ends, Qt's paragraph and frame marks and noncharacters (\uN
    // reaches all of them) never split the paragraph: they become line
    // breaks, counted like runs, or are dropped.
    // (The counting pass may hand over no text for a run it only counts.)
    QString copy;
    QStringView text = AText;
    // Only text that needs it is copied and cleaned by MakeRunText, which is charged to the
    // budget. An empty result adds nothing.
    if (!IsRunText(AText)) {
      copy = AText.toString();
      if (!FBudget.AddRuns(MakeRunText(copy)) || copy.isEmpty())
        break;
      text = copy;
    }
    // Counting needs the runs, not their text.
    if (!FPara.Runs.isEmpty() && FPara.Runs.back().Picture < 0 && FPara.Runs.back().Char == G().Char) {
      if (!Counting())
        FPara.Runs.back().Text += text;
    } else if (FBudget.AddRuns(1)) {
      TRun &r = FPara.Runs.emplaceBack();
      if (!Counting())
        r.Text = text.toString();
      r.Char = G().Char;
    }
    break;
  }
  case dFontTable:
    FNameBuffer += AText;
    if (FNameBuffer.contains(QLatin1Char(';')))
      CommitFont();
    break;
  case dStyleSheet:
    FNameBuffer += AText;
    if (FNameBuffer.contains(QLatin1Char(';')))
      CommitStyle();
    break;
  default:
    break;
  }
}

void TParser::TextByte(uchar AByte)
{
  if (FSkipChars > 0) {
    --FSkipChars;
    return;
  }
  // A single byte is decoded as Windows-1252.
  const QChar ch(Cp1252ToChar(AByte));
  Text(QStringView(&ch, 1));
}

// Paragraph properties are those in effect when the paragraph ends; a page
// break before it is kept from its start.
void TParser::TakeParaState()
{
  const bool pageBreak = FPara.Para.PageBreakBefore;
  FPara.Para = G().Para;
  // \page sets FPara's flag before the paragraph has any runs; \pagebb arrives through the group's
  // state. Either one keeps the break.
  FPara.Para.PageBreakBefore = pageBreak || G().Para.PageBreakBefore;
}

// Resets the collected paragraph; the group's own state is left as it is.
void TParser::NextParagraph()
{
  FPara.Runs.clear();
  FPara.Para = TParaState();
}

void TParser::EndParagraph()
{
  // When the block cap is hit, the paragraph is neither stored nor cleared.
  if (!FBudget.AddBlocks(1))
    return;
  TakeParaState();
  // A paragraph under \intbl goes into the current cell; a later \cell closes the cell.
  if (FPara.Para.InTable) {
    FCell.Paras.append(FPara);
  } else {
    // A paragraph outside the table first writes any pending table, so the table stays before it
    // in the document.
    FlushTable();
    if (!Counting() && !FBudget.Exceeded()) {
      // The first paragraph reuses the empty block the document starts with; later ones insert a
      // new block.
      WritePara(FCursor, FPara, !FFresh);
      FFresh = false;
    }
  }
  NextParagraph();
}

void TParser::EndCell()
{
  if (!FBudget.AddBlocks(1))
    return;
  TakeParaState();
  // The cell's last paragraph counts as in the table even without \intbl.
  FPara.Para.InTable = true;
  FCell.Paras.append(FPara);
  NextParagraph();
  FRow.Cells.append(FCell);
  FCell = TCell();
}

void TParser::EndRow()
{
  // With definitions \cellx2000 and \cellx4000 and three cells, the third gets Right = 4000 + 1000
  // = 5000.
  for (int i = 0; i < FRow.Cells.size(); ++i) {
    TCell &c = FRow.Cells[i];
    if (i < FCellDefs.size()) {
      c.Right = FCellDefs[i].Right;
      c.MergeFirst = FCellDefs[i].MergeFirst;
      c.MergeNext = FCellDefs[i].MergeNext;
    } else {
      // Cells without a definition are given a width of their own.
      c.Right = (i > 0 ? FRow.Cells[i - 1].Right : 0) + 1000;
    }
  }
  // A row without cells is dropped.
  if (!FRow.Cells.isEmpty())
    FTable.append(FRow);
  FRow = TRow();
  FCell = TCell();
}

void TParser::FlushTable()
{
  // A table can end without a final \row; the pending row is closed here.
  if (!FRow.Cells.isEmpty())
    EndRow();
  if (FTable.isEmpty())
    return;
  // Columns are the distinct right borders of all cells: the table holds
  // rows x columns cells however few the rows name.
  QList<int> borders;
  // Rows with right borders {2000, 4000} and {3000, 4000} give the borders 2000, 3000 and 4000,
  // which means three columns.
  for (const TRow &r : FTable)
    for (const TCell &c : r.Cells)
      borders << c.Right;
  std::sort(borders.begin(), borders.end());
  borders.erase(std::unique(borders.begin(), borders.end()), borders.end());
  // FTable is emptied before the budget checks, so a refused table is not kept.
  const QList<TRow> rows = std::exchange(FTable, {});
  // Cells are charged as rows times columns, the size of the grid Qt creates.
  if (!FBudget.AddCells(qint64(rows.size()) * std::max<qint64>(1, borders.size())) || !FBudget.AddBlocks(1))
    return;
  if (!Counting()) {
    // A table goes after the cursor's block.
    WriteTable(FCursor, rows, borders);
    // WriteTable leaves the cursor on an empty block after the table, which the next paragraph
    // reuses.
    FFresh = true;
  }
}

void TParser::ControlSymbol(char AChar)
{
  if (G().Dest == dSkip)
    return;
  switch (AChar) {
  case '\\':
  case '{':
  case '}':
    if (FSkipChars > 0)
      --FSkipChars;
    else
      Text(QString(QLatin1Char(AChar)));
    break;
  case '~':
    // \~ is a no-break space (U+00A0) and \_ a non-breaking hyphen (U+2011).
    Text(QString(QChar(0x00A0)));
    break;
  case '_':
    Text(QString(QChar(0x2011)));
    break;
  case '*':
    FIgnorable = true;
    return; // keeps the group's start
  // A backslash before a line end acts like \par.
  case '\r':
  case '\n':
    if (G().Dest == dText)
      EndParagraph();
    break;
  case '\t':
    Text(QStringLiteral("\t"));
    break;
  default:
    break;
  }
  FGroupStart = false;
}

void TParser::ControlWord(QByteArrayView AWord, bool AHasParam, int AParam)
{
  // Both flags are read and cleared first, so every word, even an ignored one, ends its group's
  // start.
  const bool first = FGroupStart;
  const bool ignorable = FIgnorable;
  FGroupStart = false;
  FIgnorable = false;
  TGroup &g = G();
  if (g.Dest == dSkip)
    return;
  // Without a parameter the value is 1, so \b turns bold on and \b0 turns it off.
  const int p = AHasParam ? AParam : 1;
  const bool on = !AHasParam || AParam != 0;
  const TKeyword k = KeywordOf(AWord);

  // Destinations.
  if (k == kwFonttbl) {
    g.Dest = dFontTable;
    return;
  }
  if (k == kwColortbl) {
    g.Dest = dColorTable;
    if (Counting())
      FColors.clear(); // its first entry, empty, is the automatic colour
    return;
  }
  if (k == kwStylesheet) {
    g.Dest = dStyleSheet;
    return;
  }
  if (k == kwPict) {
    g.Dest = dPicture;
    // pkOther until a blip word names the format.
    FPictureKind = pkOther;
    return;
  }
  if (k == kwShppict || k == kwFldrslt)
    return; // their content is read
  // Inside the style sheet these words start a new entry. This has to come before the paragraph
  // branch, so \s there does not set a paragraph style.
  if (g.Dest == dStyleSheet && (k == kwCs || k == kwDs || k == kwTs || k == kwS)) {
    FNameBuffer.clear();
    FStyleIsChar = k == kwCs;
    FStyleIgnored = k == kwDs || k == kwTs;
    FStyleNo = p;
    return;
  }
  // The group is discarded when an unknown destination follows \* at its start, or when a word of
  // the skipped list appears anywhere in it.
  if ((ignorable && first) || k == kwSkippedDestination) {
    g.Dest = dSkip;
    return;
  }

  switch (g.Dest) {
  case dFontTable:
    if (k == kwF) {
      // A new \f commits a name still pending from an entry that had no ';'.
      if (!FNameBuffer.trimmed().isEmpty())
        CommitFont();
      FFontNo = p;
      FNameBuffer.clear();
    }
    return;
  case dColorTable:
    // Components are collected here; Run completes the entry at its ';'.
    if (k == kwRed)
      FRed = p, FColorSet = true;
    else if (k == kwGreen)
      FGreen = p, FColorSet = true;
    else if (k == kwBlue)
      FBlue = p, FColorSet = true;
    return;
  case dPicture:
    if (k == kwPngblip)
      FPictureKind = pkPng;
    else if (k == kwJpegblip)
      FPictureKind = pkJpeg;
    else if (k == kwPicw)
      FPicW = p;
    else if (k == kwPich)
      FPicH = p;
    else if (k == kwPicwgoal)
      FPicGoalW = p;
    else if (k == kwPichgoal)
      FPicGoalH = p;
    else if (k == kwPicscalex)
      FPicScaleX = p;
    else if (k == kwPicscaley)
      FPicScaleY = p;
    return;
  default:
    break;
  }

  TCharState &c = g.Char;
  TParaState &para = g.Para;
  // Character properties.
  if (k == kwPlain) {
    c = TCharState();
    // \plain resets all character properties but keeps the document's default font rather than -1.
    c.Font = FDefaultFont;
  } else if (k == kwF) {
    c.Font = p;
  } else if (k == kwFs) {
    // \fs without a positive parameter means 24 half points.
    c.HalfPoints = AHasParam && AParam > 0 ? AParam : 24;
  } else if (k == kwB) {
    c.Bold = on;
  } else if (k == kwI) {
    c.Italic = on;
  } else if (k == kwUl || k == kwUld || k == kwUldb || k == kwUlw || k == kwUlth ||
             k == kwUldash) {
    c.Underline = on;
  } else if (k == kwUlnone) {
    c.Underline = false;
  } else if (k == kwCf) {
    c.Color = p;
  } else if (k == kwCs) {
    c.Style = p;
  } else if (k == kwUc) {
    g.UC = std::max(0, p);
  } else if (k == kwU) {
    if (g.Dest == dText || g.Dest == dFontTable || g.Dest == dStyleSheet) {
      const int n = AParam < 0 ? AParam + 65536 : AParam;
      const char16_t unit = char16_t(n & 0xFFFF);
      Text(QStringView(&unit, 1));
    }
    // The fallback characters come next; Run, TextByte and ControlSymbol consume them.
    FSkipChars = g.UC;
    return;
  }
  // Paragraph properties.
  else if (k == kwPard) {
    para = TParaState();
  } else if (k == kwS) {
    para.Style = p;
  } else if (k == kwQl) {
    para.Values.Alignment = raLeft;
  } else if (k == kwQr) {
    para.Values.Alignment = raRight;
  } else if (k == kwQc) {
    para.Values.Alignment = raCenter;
  } else if (k == kwQj) {
    para.Values.Alignment = raJustify;
  } else if (k == kwLi) {
    // Twips to units: \li300 gives 20.
    para.Values.LeftIndent = int(std::lround(double(p) / kTwipsPerUnit));
  } else if (k == kwRi) {
    para.Values.RightIndent = int(std::lround(double(p) / kTwipsPerUnit));
  } else if (k == kwFi) {
    para.Values.FirstIndent = int(std::lround(double(p) / kTwipsPerUnit));
  } else if (k == kwSb) {
    // Twips to points: \sb240 gives 12.
    para.Values.SpaceBefore = int(std::lround(p / 20.0));
  } else if (k == kwSa) {
    para.Values.SpaceAfter = int(std::lround(p / 20.0));
  } else if (k == kwSl) {
    para.LineRule = AHasParam ? AParam : 0;
  } else if (k == kwSlmult) {
    para.LineMultiple = on;
  } else if (k == kwIntbl) {
    para.InTable = true;
  } else if (k == kwPagebb) {
    para.PageBreakBefore = true;
  }
  // Tables.
  else if (k == kwTrowd) {
    // \trowd begins a new row definition; the cells read so far get their widths from the
    // definitions in effect when \row comes.
    FCellDefs.clear();
    FNextCellDef = TCellDef();
  } else if (k == kwClvmgf) {
    FNextCellDef.MergeFirst = true;
  } else if (k == kwClvmrg) {
    FNextCellDef.MergeNext = true;
  } else if (k == kwCellx) {
    FNextCellDef.Right = p;
    // A definition beyond MaxCells is dropped.
    if (FBudget.CheckDepth(FCellDefs.size() + 1, TRichTextLimits::MaxCells, "Zellen in einer Zeile"))
      FCellDefs.append(FNextCellDef);
    FNextCellDef = TCellDef();
  } else if (k == kwCell) {
    if (g.Dest == dText)
      EndCell();
    return;
  } else if (k == kwNestcell) {
    // \nestcell only ends a paragraph, so a nested table's text is kept in the outer cell.
    if (g.Dest == dText)
      EndParagraph();
    return;
  } else if (k == kwRow) {
    if (g.Dest == dText)
      EndRow();
    return;
  }
  // Special characters and breaks.
  else if (k == kwPar || k == kwSect) {
    if (g.Dest == dText)
      EndParagraph();
    return;
  } else if (k == kwLine) {
    // \line becomes U+2028, a line break within the paragraph.
    Text(QString(QChar(0x2028)));
  } else if (k == kwTab) {
    Text(QStringLiteral("\t"));
  } else if (k == kwPage) {
    // Outside tables, \page ends a paragraph that has content and marks the next one to break
    // before it; inside tables it is ignored.
    if (g.Dest == dText && !g.Para.InTable) {
      if (!FPara.Runs.isEmpty())
        EndParagraph();
      FPara.Para.PageBreakBefore = true;
    }
  } else if (k == kwEmdash) {
    Text(QString(QChar(0x2014)));
  } else if (k == kwEndash) {
    Text(QString(QChar(0x2013)));
  } else if (k == kwBullet) {
    Text(QString(QChar(0x2022)));
  } else if (k == kwLquote) {
    Text(QString(QChar(0x2018)));
  } else if (k == kwRquote) {
    Text(QString(QChar(0x2019)));
  } else if (k == kwLdblquote) {
    Text(QString(QChar(0x201C)));
  } else if (k == kwRdblquote) {
    Text(QString(QChar(0x201D)));
  } else if (k == kwDeff) {
    FDefaultFont = p;
  }
}

bool TParser::Run()
{
  if (!Counting())
    BeginBuild();
  // The root group sits at depth 1, the document's {\rtf1 group at depth 2.
  FStack.clear();
  FStack.append(TGroup());
  const qsizetype n = FData.size();
  // Reading stops at the first cap that is passed.
  while (FPos < n && !FBudget.Exceeded()) {
    const char ch = FData[FPos];
    if (ch == '{') {
      ++FPos;
      PushGroup();
    } else if (ch == '}') {
      ++FPos;
      PopGroup();
    } else if (ch == '\\') {
      ++FPos;
      if (FPos >= n)
        break;
      const char next = FData[FPos];
      if (next == '\'') {
        ++FPos;
        // Two hexadecimal digits are decoded here; other forms go through the number parser.
        const int high = FPos + 1 < n ? HexDigit(FData[FPos]) : -1, low = high >= 0 ? HexDigit(FData[FPos + 1]) : -1;
        bool ok = high >= 0 && low >= 0;
        uint b = uint(high * 16 + low);
        // Otherwise toUInt parses whatever is left of up to two bytes, e.g. a lone digit at the
        // very end of the data.
        if (!ok)
          b = QByteArray::fromRawData(FData.constData() + FPos, std::min<qsizetype>(2, n - FPos)).toUInt(&ok, 16);
        FPos += 2;
        // Bytes inside skipped groups and pictures are not text.
        if (ok && G().Dest != dSkip && G().Dest != dPicture)
          TextByte(uchar(b));
        FGroupStart = false;
        continue;
      }
      // A backslash before anything but a letter is a control symbol.
      if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
        ++FPos;
        ControlSymbol(next);
        continue;
      }
      qsizetype start = FPos;
      while (FPos < n && ((FData[FPos] >= 'a' && FData[FPos] <= 'z') || (FData[FPos] >= 'A' && FData[FPos] <= 'Z')))
        ++FPos;
      const QByteArrayView word(FData.constData() + start, FPos - start);
      bool hasParam = false;
      qint64 param = 0;
      bool negative = false;
      // A minus counts only when a digit follows it.
      if (FPos < n && FData[FPos] == '-' && FPos + 1 < n && FData[FPos + 1] >= '0' && FData[FPos + 1] <= '9') {
        negative = true;
        ++FPos;
      }
      while (FPos < n && FData[FPos] >= '0' && FData[FPos] <= '9') {
        hasParam = true;
        // Digits beyond the ninth stop changing the value, which keeps it within int for the cast
        // below.
        if (param < 100000000)
          param = param * 10 + (FData[FPos] - '0');
        ++FPos;
      }
      if (negative)
        param = -param;
      // A single space is the word's delimiter and is consumed.
      if (FPos < n && FData[FPos] == ' ')
        ++FPos;
      if (word == "bin") {
        // Raw bytes follow; their count is checked against the data left.
        const qsizetype count = std::clamp<qsizetype>(qsizetype(param), 0, n - FPos);
        if (G().Dest == dPicture && Counting())
          FPictureBin += FData.mid(FPos, count);
        FPos += count;
        FGroupStart = false;
        continue;
      }
      ControlWord(word, hasParam, int(param));
    } else {
      ++FPos;
      // Raw line ends and NUL bytes are never text.
      if (ch == '\r' || ch == '\n' || ch == '\0')
        continue;
      FGroupStart = false;
      switch (G().Dest) {
      case dSkip:
        break;
      case dPicture:
        if (Counting() && std::isxdigit(uchar(ch)))
          FPictureHex += ch;
        break;
      case dColorTable:
        // Each ';' ends a colour entry. The ';' right after \colortbl gives an entry with no
        // components, the automatic colour at index 0.
        if (ch == ';' && Counting() && FBudget.CheckStyles(FColors.size() + 1, "Farben")) {
          FColors << (FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
          FRed = FGreen = FBlue = 0;
          FColorSet = false;
        }
        break;
      default: {
        // A run of plain bytes at once.
        qsizetype end = FPos;
        while (end < n && FData[end] != '{' && FData[end] != '}' && FData[end] != '\\' && FData[end] != '\r' &&
               FData[end] != '\n')
          ++end;
        // from includes the byte already consumed above.
        qsizetype from = FPos - 1;
        FPos = end;
        if (FSkipChars > 0) {
          // The fallback characters after \uN are passed over in place.
          const qsizetype skip = std::min<qsizetype>(FSkipChars, end - from);
          from += skip;
          FSkipChars -= int(skip);
        }
        if (end > from)
          Text(Counting() && G().Dest == dText
                   ? QString()
                   : Cp1252ToUnicode(QByteArray::fromRawData(FData.constData() + from, end - from)));
        break;
      }
      }
    }
  }
  // What the last paragraph holds without a closing \par.
  if (!FPara.Runs.isEmpty() || FPara.Para.PageBreakBefore)
    EndParagraph();
  // A cell whose closing \cell is missing is still added to its row.
  if (!FCell.Paras.isEmpty())
    FRow.Cells.append(FCell);
  FlushTable();
  if (!Counting())
    EndBuild();
  return !FBudget.Exceeded();
}

// Runs repeat a few states: one format each, which also spares the
// document hashing a new format for every run.
QTextCharFormat TParser::CharFormat(const TCharState &AState)
{
  auto it = FCharFormats.constFind(AState);
  // The first use of a state makes its format; later uses share it.
  if (it == FCharFormats.cend())
    it = FCharFormats.insert(AState, MakeCharFormat(AState));
  return *it;
}

QTextCharFormat TParser::MakeCharFormat(const TCharState &AState) const
{
  QTextCharFormat f;
  // A state without a font uses the \deff number as the counting pass last saw it.
  const int font = AState.Font >= 0 ? AState.Font : FFinalDefaultFont;
  if (FFonts.contains(font))
    f.setFontFamilies(QStringList{FFonts.value(font)});
  f.setFontPointSize(AState.HalfPoints / 2.0);
  f.setFontWeight(AState.Bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(AState.Italic);
  f.setFontUnderline(AState.Underline);
  // Index 0 (automatic), indexes out of range and entries without components leave the foreground
  // unset.
  if (AState.Color > 0 && AState.Color < FColors.size() && FColors[AState.Color].isValid())
    f.setForeground(FColors[AState.Color]);
  const QString style = StyleNameOf(FTextStyles, AState.Style);
  if (!style.isEmpty())
    f.setProperty(TRichTextStyleSheet::StyleNameProperty, style);
  return f;
}

// Paragraphs, too, repeat a few formats.
QTextBlockFormat TParser::BlockFormat(const TParaState &AState)
{
  // The key leaves out InTable, so a paragraph inside and one outside a table share a format.
  const TBlockKey key{AState.Values, AState.Style, AState.LineRule, AState.LineMultiple, AState.PageBreakBefore};
  auto it = FBlockFormats.constFind(key);
  if (it != FBlockFormats.cend())
    return *it;
  // A document of ever new paragraph formats is not worth keeping them for.
  if (FBlockFormats.size() >= TRichTextLimits::MaxStyles)
    return MakeBlockFormat(AState);
  return *FBlockFormats.insert(key, MakeBlockFormat(AState));
}

QTextBlockFormat TParser::MakeBlockFormat(const TParaState &AState) const
{
  QTextBlockFormat f;
  TRichParaValues v = AState.Values;
  // Only a multiple of single spacing carries over; exact and at-least
  // spacing have no proportional form.
  v.LineSpacing = AState.LineMultiple && AState.LineRule > 0 ? int(std::lround(AState.LineRule * 100.0 / 240)) : 100;
  v.ToBlockFormat(f);
  if (AState.PageBreakBefore)
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  const QString style = StyleNameOf(FParaStyles, AState.Style);
  if (!style.isEmpty())
    f.setProperty(TRichTextStyleSheet::StyleNameProperty, style);
  return f;
}

void TParser::WritePara(QTextCursor &ACursor, const TPara &APara, bool ANewBlock)
{
  const QTextBlockFormat bf = BlockFormat(APara.Para);
  // The block takes the first run's character state, or the default state when the paragraph is
  // empty.
  const TCharState first = APara.Runs.isEmpty() ? TCharState() : APara.Runs.first().Char;
  if (ANewBlock)
    ACursor.insertBlock(bf, CharFormat(first));
  else {
    ACursor.setBlockFormat(bf);
    ACursor.setBlockCharFormat(CharFormat(first));
  }
  for (const TRun &r : APara.Runs) {
    if (r.Picture >= 0) {
      // Each parse numbers its image resources from 1.
      const QString name = QStringLiteral("rtfimage:%1").arg(++FImageCount);
      // The image comes from the counting pass, through the index that EndPicture stored in the
      // run.
      FDoc->addResource(QTextDocument::ImageResource, QUrl(name), FPictures.at(r.Picture).second);
      QTextImageFormat f;
      f.setName(name);
      f.setWidth(r.Width);
      f.setHeight(r.Height);
      ACursor.insertImage(f);
    } else {
      ACursor.insertText(r.Text, CharFormat(r.Char));
    }
  }
}

void TParser::WriteTable(QTextCursor &ACursor, const QList<TRow> &ARows, const QList<int> &ABorders)
{
  // A cell spans the borders between its left and right border.
  const QList<int> &borders = ABorders;
  // At least one column, even when no border is known.
  const int cols = std::max<int>(1, int(borders.size()));
  QTextTableFormat tf;
  tf.setBorder(1);
  tf.setCellPadding(2);
  tf.setCellSpacing(0);
  tf.setBorderCollapse(true);
  QList<QTextLength> widths;
  int left = 0;
  for (int b : borders) {
    // Column widths are the gaps between borders in units, at least 1: borders 2000 and 4000 give
    // 133 and 133.
    widths << QTextLength(QTextLength::FixedLength, std::max(1, (b - left) / kTwipsPerUnit));
    left = b;
  }
  tf.setColumnWidthConstraints(widths);
  QTextTable *table = ACursor.insertTable(int(ARows.size()), cols, tf);
  QList<int> mergeStart(cols, -1); // per column: the row a vertical merge began in
  struct TMerge
  {
    int Row, Col, Rows, Cols;
  };
  QList<TMerge> merges;
  for (int r = 0; r < ARows.size(); ++r) {
    int leftBorder = 0;
    for (const TCell &cell : ARows[r].Cells) {
      // col is the first border past the cell's left border and end the first border at or past
      // its right. With borders 2000, 3000 and 4000, a cell from 2000 to 4000 gets col 1, end 2
      // and span 2.
      const int col = int(std::upper_bound(borders.begin(), borders.end(), leftBorder) - borders.begin());
      const int end = int(std::lower_bound(borders.begin(), borders.end(), cell.Right) - borders.begin());
      const int span = std::max(1, end - col + 1);
      leftBorder = cell.Right;
      if (col >= cols)
        continue;
      // A continuation of a vertical merge extends the merge begun in this column and writes no
      // content.
      if (cell.MergeNext && mergeStart[col] >= 0) {
        for (TMerge &m : merges)
          if (m.Row == mergeStart[col] && m.Col == col)
            m.Rows = r - m.Row + 1;
        continue;
      }
      // Any cell that is not a continuation ends the column's running merge, unless it starts a
      // new one.
      mergeStart[col] = cell.MergeFirst ? r : -1;
      if (span > 1 || cell.MergeFirst)
        merges.append({r, col, 1, std::min(span, cols - col)});
      QTextCursor cc = table->cellAt(r, col).firstCursorPosition();
      for (int i = 0; i < cell.Paras.size(); ++i)
        WritePara(cc, cell.Paras[i], i > 0);
    }
  }
  // Merges are applied only after all cells hold their content.
  for (const TMerge &m : merges)
    if (m.Rows > 1 || m.Cols > 1)
      table->mergeCells(m.Row, m.Col, m.Rows, m.Cols);
  // The cursor moves to the block after the table.
  ACursor = table->lastCursorPosition();
  ACursor.movePosition(QTextCursor::NextBlock);
}

void TParser::BeginBuild()
{
  // A document read anew has nothing to undo; recording every insertion
  // would only cost time and memory.
  FUndo = FDoc->isUndoRedoEnabled();
  FDoc->setUndoRedoEnabled(false);
  FDoc->clear();
  FCursor = QTextCursor(FDoc);
  // One edit block groups all insertions into a single change; EndBuild closes it.
  FCursor.beginEditBlock();
  FFresh = true;
}

void TParser::EndBuild()
{
  FCursor.endEditBlock();
  // The cursor is released, so the parser keeps no position in the document.
  FCursor = QTextCursor();
  FDoc->setUndoRedoEnabled(FUndo);
}

} // namespace

// Accepts a UTF-8 byte order mark and leading blanks, tabs and line ends before the "{\rtf"
// prefix.
bool TbfwRTFReader::IsRTF(const QByteArray &AData)
{
  qsizetype i = 0;
  if (AData.startsWith("\xEF\xBB\xBF"))
    i = 3;
  while (i < AData.size() && (AData[i] == ' ' || AData[i] == '\r' || AData[i] == '\n' || AData[i] == '\t'))
    ++i;
  return AData.mid(i, 5) == "{\\rtf";
}

bool TbfwRTFReader::Read(const QByteArray &ARTF, QTextDocument &ADocument)
{
  FLastError.clear();
  FLastErrorDetail.clear();
  if (!IsRTF(ARTF)) {
    FLastError = QStringLiteral("Die Daten sind kein RTF-Dokument.");
    return false;
  }
  // The size is refused before any parsing.
  if (ARTF.size() > TRichTextLimits::MaxRTFBytes) {
    FLastError = TRichTextLimits::RefusedText();
    FLastErrorDetail =
        QStringLiteral("Das RTF-Dokument ist grösser als %1 MB.").arg(TRichTextLimits::MaxRTFBytes >> 20);
    return false;
  }
  // The counting pass decides on refusal; when it fails, ADocument is left untouched.
  TParser counter(ARTF);
  if (!counter.Run()) {
    FLastError = TRichTextLimits::RefusedText();
    FLastErrorDetail = counter.Budget().Detail();
    return false;
  }
  // The build's own result is not checked; the counting pass has already passed the caps for this
  // data.
  TParser(ARTF, counter, ADocument).Run();
  return true;
}

bool TbfwRTFReader::LoadFromFile(const QString &AFileName, QTextDocument &ADocument)
{
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly)) {
    FLastError = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(AFileName);
    return false;
  }
  // Read only as much as can be refused by its size.
  return Read(f.read(TRichTextLimits::MaxRTFBytes + 1), ADocument);
}
