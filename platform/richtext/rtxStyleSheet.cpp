/*
 * Holds text and paragraph style values, converts them to and from Qt's character and block
 * formats, and restyles documents. Formats built from a style carry StyleNameProperty and an
 * OwnPropertiesProperty mask; the MergeOwn methods OR the properties a user sets directly into
 * that mask, and ApplyToDocument later rewrites only properties outside it. A style can build on a
 * base through BaseStyleNo: UpdateDerivedStyles lays each style's ModifiedProperties over its
 * base's values, so formats reflect a base only after it has run. Property masks select which
 * fields Assign, ToCharFormat and ToBlockFormat touch.
 */
#include "rtxStyleSheet.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <functional>

namespace {

// Points to style units (pixels at 96 dpi) and back.
double PointsToUnits(int APoints) { return APoints * 96.0 / 72.0; }
// 12 pt are 16 units and 16 units 12 pt; the way back rounds to whole points.
int UnitsToPoints(double AUnits) { return int(std::lround(AUnits * 72.0 / 96.0)); }

struct TRun
{
  int Start;
  int End;
  QTextCharFormat Format;
};

void SetRuns(QTextCursor &ACursor, const QList<TRun> &ARuns)
{
  for (const TRun &r : ARuns) {
    // Selecting the range anew for each run lets setCharFormat give it exactly that run's format.
    ACursor.setPosition(r.Start);
    ACursor.setPosition(r.End, QTextCursor::KeepAnchor);
    ACursor.setCharFormat(r.Format);
  }
}

// The runs of the range [AStart, AEnd), cut at its ends.
template <class TChange> QList<TRun> RunsOf(QTextDocument *ADocument, int AStart, int AEnd, TChange AChange)
{
  // Runs are gathered here and applied afterwards by SetRuns, so the fragments walked are not
  // changed during the walk.
  QList<TRun> runs;
  for (QTextBlock b = ADocument->findBlock(AStart); b.isValid() && b.position() < AEnd; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      // A fragment reaching past either end is clipped: with range [5, 8) a fragment covering [3,
      // 10) gives the run [5, 8).
      const int s = std::max(f.position(), AStart);
      const int e = std::min(f.position() + f.length(), AEnd);
      if (s < e) {
        QTextCharFormat cf = f.charFormat();
        AChange(cf);
        runs.append({s, e, cf});
      }
    }
  return runs;
}

} // namespace

// ------------------------------------------------------------------- values

void TRichTextValues::Assign(const TRichTextValues &ASource, TRichTextProperties AProperties)
{
  // Copies only the fields whose flag is set in AProperties and leaves the others as they are.
  if (AProperties & rtfFontName)
    FontName = ASource.FontName;
  if (AProperties & rtfSize)
    Size = ASource.Size;
  if (AProperties & rtfColor)
    Color = ASource.Color;
  if (AProperties & rtfBold)
    Bold = ASource.Bold;
  if (AProperties & rtfItalic)
    Italic = ASource.Italic;
  if (AProperties & rtfUnderline)
    Underline = ASource.Underline;
}

void TRichTextValues::ToCharFormat(QTextCharFormat &AFormat, TRichTextProperties AProperties) const
{
  // Writes only the flagged properties, so anything else already in AFormat stays; the font name
  // becomes a one-entry family list.
  if (AProperties & rtfFontName)
    AFormat.setFontFamilies(QStringList{FontName});
  if (AProperties & rtfSize)
    AFormat.setFontPointSize(Size);
  if (AProperties & rtfColor)
    AFormat.setForeground(Color);
  if (AProperties & rtfBold)
    AFormat.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
  if (AProperties & rtfItalic)
    AFormat.setFontItalic(Italic);
  if (AProperties & rtfUnderline)
    AFormat.setFontUnderline(Underline);
}

TRichTextValues TRichTextValues::FromCharFormat(const QTextCharFormat &AFormat)
{
  TRichTextValues v;
  const QStringList families = AFormat.fontFamilies().toStringList();
  // Name, size and colour keep the struct's defaults when the format does not set them; bold means
  // weight 700 or more, so a weight of 600 reads as not bold.
  if (!families.isEmpty() && !families.first().isEmpty())
    v.FontName = families.first();
  if (AFormat.hasProperty(QTextFormat::FontPointSize))
    v.Size = int(std::lround(AFormat.fontPointSize()));
  if (AFormat.hasProperty(QTextFormat::ForegroundBrush))
    v.Color = AFormat.foreground().color();
  v.Bold = AFormat.fontWeight() >= QFont::Bold;
  v.Italic = AFormat.fontItalic();
  v.Underline = AFormat.fontUnderline();
  return v;
}

void TRichParaValues::Assign(const TRichParaValues &ASource, TRichParaProperties AProperties)
{
  if (AProperties & rtpAlignment)
    Alignment = ASource.Alignment;
  if (AProperties & rtpLeftIndent)
    LeftIndent = ASource.LeftIndent;
  if (AProperties & rtpRightIndent)
    RightIndent = ASource.RightIndent;
  if (AProperties & rtpFirstIndent)
    FirstIndent = ASource.FirstIndent;
  if (AProperties & rtpSpaceBefore)
    SpaceBefore = ASource.SpaceBefore;
  if (AProperties & rtpSpaceAfter)
    SpaceAfter = ASource.SpaceAfter;
  if (AProperties & rtpLineSpacing)
    LineSpacing = ASource.LineSpacing;
}

void TRichParaValues::ToBlockFormat(QTextBlockFormat &AFormat, TRichParaProperties AProperties) const
{
  if (AProperties & rtpAlignment) {
    // AlignAbsolute keeps left and right from being mirrored in right-to-left text.
    static const Qt::Alignment kAlign[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignRight | Qt::AlignAbsolute,
                                           Qt::AlignHCenter, Qt::AlignJustify};
    AFormat.setAlignment(kAlign[int(Alignment) & 3]);
  }
  if (AProperties & rtpLeftIndent)
    AFormat.setLeftMargin(LeftIndent);
  if (AProperties & rtpRightIndent)
    AFormat.setRightMargin(RightIndent);
  if (AProperties & rtpFirstIndent)
    AFormat.setTextIndent(FirstIndent);
  // Spacing is held in points and margins take units, so 6 pt before becomes a top margin of 8.
  if (AProperties & rtpSpaceBefore)
    AFormat.setTopMargin(PointsToUnits(SpaceBefore));
  if (AProperties & rtpSpaceAfter)
    AFormat.setBottomMargin(PointsToUnits(SpaceAfter));
  // LineSpacing is a percentage of single spacing: 150 is one and a half lines.
  if (AProperties & rtpLineSpacing)
    AFormat.setLineHeight(LineSpacing, QTextBlockFormat::ProportionalHeight);
}

TRichParaValues TRichParaValues::FromBlockFormat(const QTextBlockFormat &AFormat)
{
  TRichParaValues v;
  const Qt::Alignment a = AFormat.alignment();
  // Checked from justify down; a format with no horizontal flag leaves the struct's default
  // alignment.
  if (a & Qt::AlignJustify)
    v.Alignment = raJustify;
  else if (a & Qt::AlignHCenter)
    v.Alignment = raCenter;
  else if (a & Qt::AlignRight)
    v.Alignment = raRight;
  v.LeftIndent = int(std::lround(AFormat.leftMargin()));
  v.RightIndent = int(std::lround(AFormat.rightMargin()));
  v.FirstIndent = int(std::lround(AFormat.textIndent()));
  v.SpaceBefore = UnitsToPoints(AFormat.topMargin());
  v.SpaceAfter = UnitsToPoints(AFormat.bottomMargin());
  // Other line height types leave LineSpacing at its default.
  if (AFormat.lineHeightType() == QTextBlockFormat::ProportionalHeight)
    v.LineSpacing = int(std::lround(AFormat.lineHeight()));
  return v;
}

void TRichStyleTemplate::ApplyToTextStyle(TRichTextStyle &AStyle) const
{
  AStyle.Values.Assign(TextStyle, ValidTextProperties);
  // Marks the template's valid properties as the style's own, so UpdateDerivedStyles keeps them
  // over its base's values.
  AStyle.ModifiedProperties = ValidTextProperties;
  AStyle.StyleTemplateId = Id;
}

void TRichStyleTemplate::ApplyToParaStyle(TRichParaStyle &AStyle) const
{
  AStyle.Values.Assign(ParaStyle, ValidParaProperties);
  AStyle.ModifiedProperties = ValidParaProperties;
  AStyle.StyleTemplateId = Id;
}

// --------------------------------------------------------------- the sheet

int TRichTextStyleSheet::AddTextStyle(const QString &AName)
{
  TRichTextStyle s;
  s.StyleName = AName;
  TextStyles.push_back(s);
  // Returns the new style's index, the number BaseStyleNo and the format methods take.
  return int(TextStyles.size()) - 1;
}

int TRichTextStyleSheet::AddParaStyle(const QString &AName)
{
  TRichParaStyle s;
  s.StyleName = AName;
  ParaStyles.push_back(s);
  return int(ParaStyles.size()) - 1;
}

int TRichTextStyleSheet::FindTextStyle(const QString &AName) const
{
  // Case-insensitive match; the first of equal names wins, -1 when there is none.
  for (size_t i = 0; i < TextStyles.size(); ++i)
    if (TextStyles[i].StyleName.compare(AName, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

int TRichTextStyleSheet::FindParaStyle(const QString &AName) const
{
  for (size_t i = 0; i < ParaStyles.size(); ++i)
    if (ParaStyles[i].StyleName.compare(AName, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

TRichStyleTemplate &TRichTextStyleSheet::AddStyleTemplate(const QString &AName)
{
  // One more than the largest Id in use, 0 for the first template, so it differs from every
  // existing Id.
  int id = 0;
  for (const TRichStyleTemplate &t : StyleTemplates)
    id = std::max(id, t.Id + 1);
  TRichStyleTemplate t;
  t.Id = id;
  t.Name = AName;
  StyleTemplates.push_back(t);
  // The reference points into StyleTemplates and holds only until the vector next grows.
  return StyleTemplates.back();
}

const TRichStyleTemplate *TRichTextStyleSheet::FindStyleTemplate(int AId) const
{
  for (const TRichStyleTemplate &t : StyleTemplates)
    if (t.Id == AId)
      return &t;
  return nullptr;
}

template <class TStyle> int TRichTextStyleSheet::BaseOf(const std::vector<TStyle> &AStyles, int ANo)
{
  // Follows BaseStyleNo to the end of the chain, the first style whose base is out of range: with
  // style 0 based on 2 and 2 on -1, style 0 gives 2.
  const int n = int(AStyles.size());
  if (ANo < 0 || ANo >= n)
    return -1;
  // More steps than styles means the chain has come round.
  for (int steps = 0; steps <= n; ++steps) {
    const int base = AStyles[size_t(ANo)].BaseStyleNo;
    if (base < 0 || base >= n)
      return ANo;
    ANo = base;
  }
  // Reached only by a cycle, such as style 0 based on 1 and 1 on 0.
  return -1;
}

int TRichTextStyleSheet::GetBaseTextStyleNo(int ATextStyleNo) const { return BaseOf(TextStyles, ATextStyleNo); }

int TRichTextStyleSheet::GetBaseParaStyleNo(int AParaStyleNo) const { return BaseOf(ParaStyles, AParaStyleNo); }

template <class TStyle, class TValues>
void TRichTextStyleSheet::UpdateDerived(std::vector<TStyle> &AStyles, const TValues &ADefaults)
{
  // sBusy marks a style whose chain is being followed; meeting it again means a cycle, and every
  // style on or built on that cycle builds on ADefaults instead, the cycle's own ending as sLoop.
  // sDone and sLoop make each style resolve only once per call.
  enum { sNew, sBusy, sDone, sLoop };
  const int n = int(AStyles.size());
  std::vector<int> state(size_t(n), sNew);
  // True when the style's chain ends; its values are then final.
  std::function<bool(int)> resolve = [&](int i) -> bool {
    int &st = state[size_t(i)];
    if (st == sDone || st == sLoop || st == sBusy)
      return st == sDone;
    TStyle &s = AStyles[size_t(i)];
    // A style without a valid base keeps its values as they are.
    if (s.BaseStyleNo < 0 || s.BaseStyleNo >= n) {
      st = sDone;
      return true;
    }
    st = sBusy;
    const bool ends = resolve(s.BaseStyleNo);
    // The base is resolved first, then the style's own ModifiedProperties are laid over it: a base
    // with size 12 and bold, and a style owning only bold off, give size 12 not bold.
    TValues v = ends ? AStyles[size_t(s.BaseStyleNo)].Values : ADefaults;
    v.Assign(s.Values, s.ModifiedProperties);
    s.Values = v;
    st = ends ? sDone : sLoop;
    return ends;
  };
  for (int i = 0; i < n; ++i)
    resolve(i);
}

void TRichTextStyleSheet::UpdateDerivedStyles()
{
  UpdateDerived(TextStyles, TRichTextValues());
  UpdateDerived(ParaStyles, TRichParaValues());
}

QTextCharFormat TRichTextStyleSheet::CharFormat(int ATextStyleNo) const
{
  QTextCharFormat f;
  // at() throws std::out_of_range for a bad number. An own mask of 0 says no property was set
  // apart from the style, so ApplyToDocument later restyles all of them.
  const TRichTextStyle &s = TextStyles.at(size_t(ATextStyleNo));
  s.Values.ToCharFormat(f);
  f.setProperty(StyleNameProperty, s.StyleName);
  f.setProperty(OwnPropertiesProperty, 0);
  return f;
}

QTextBlockFormat TRichTextStyleSheet::BlockFormat(int AParaStyleNo) const
{
  QTextBlockFormat f;
  const TRichParaStyle &s = ParaStyles.at(size_t(AParaStyleNo));
  s.Values.ToBlockFormat(f);
  f.setProperty(StyleNameProperty, s.StyleName);
  f.setProperty(OwnPropertiesProperty, 0);
  return f;
}

void TRichTextStyleSheet::ApplyTextStyle(QTextCursor &ACursor, int ATextStyleNo) const
{
  // Merging keeps properties the style does not set and resets the own mask of the range to 0.
  ACursor.mergeCharFormat(CharFormat(ATextStyleNo));
}

void TRichTextStyleSheet::ApplyParaStyle(QTextCursor &ACursor, int AParaStyleNo) const
{
  ACursor.mergeBlockFormat(BlockFormat(AParaStyleNo));
}

void TRichTextStyleSheet::MergeOwnCharFormat(QTextCursor &ACursor, const QTextCharFormat &AFormat,
                                             TRichTextProperties AProperties)
{
  // Each run keeps its other properties and adds AProperties to its own mask, so a later
  // ApplyToDocument leaves these properties alone.
  const auto change = [&](QTextCharFormat &F) {
    F.merge(AFormat);
    F.setProperty(OwnPropertiesProperty, int(unsigned(F.intProperty(OwnPropertiesProperty)) | AProperties));
  };
  // Without a selection only the format for text typed next changes.
  if (!ACursor.hasSelection()) {
    QTextCharFormat f = ACursor.charFormat();
    change(f);
    ACursor.setCharFormat(f);
    return;
  }
  // SetRuns moves the cursor, so the selection is put back afterwards with its direction; the edit
  // block makes the change one undo step.
  const int anchor = ACursor.anchor(), position = ACursor.position();
  const QList<TRun> runs = RunsOf(ACursor.document(), ACursor.selectionStart(), ACursor.selectionEnd(), change);
  ACursor.beginEditBlock();
  SetRuns(ACursor, runs);
  ACursor.endEditBlock();
  ACursor.setPosition(anchor);
  ACursor.setPosition(position, QTextCursor::KeepAnchor);
}

void TRichTextStyleSheet::MergeOwnBlockFormat(QTextCursor &ACursor, const QTextBlockFormat &AFormat,
                                              TRichParaProperties AProperties)
{
  QTextDocument *doc = ACursor.document();
  // Every block from the one holding the selection start to the one holding its end is changed,
  // both included; a separate cursor leaves ACursor's selection as it was.
  const QTextBlock last = doc->findBlock(ACursor.selectionEnd());
  QTextCursor c(doc);
  c.beginEditBlock();
  for (QTextBlock b = doc->findBlock(ACursor.selectionStart()); b.isValid(); b = b.next()) {
    QTextBlockFormat f = b.blockFormat();
    f.merge(AFormat);
    f.setProperty(OwnPropertiesProperty, int(unsigned(f.intProperty(OwnPropertiesProperty)) | AProperties));
    c.setPosition(b.position());
    c.setBlockFormat(f);
    if (b == last)
      break;
  }
  c.endEditBlock();
}

void TRichTextStyleSheet::ApplyToDocument(QTextDocument &ADocument) const
{
  QTextCursor c(&ADocument);
  c.beginEditBlock();
  for (QTextBlock b = ADocument.begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat bf = b.blockFormat();
    // Names are looked up case-insensitively; a block whose name is not in the sheet keeps its
    // format.
    const int para = FindParaStyle(bf.stringProperty(StyleNameProperty));
    if (para >= 0) {
      const unsigned own = unsigned(bf.intProperty(OwnPropertiesProperty));
      // Only properties outside the block's own mask take the style's values.
      ParaStyles[size_t(para)].Values.ToBlockFormat(bf, rtpAllPara & ~own);
      c.setPosition(b.position());
      c.setBlockFormat(bf);
    }
    const auto restyle = [this](QTextCharFormat &F) {
      const int text = FindTextStyle(F.stringProperty(StyleNameProperty));
      if (text >= 0)
        TextStyles[size_t(text)].Values.ToCharFormat(
            F, rtfAllText & ~unsigned(F.intProperty(OwnPropertiesProperty)));
    };
    // The range stops before the block's separator, the last position each block has.
    SetRuns(c, RunsOf(&ADocument, b.position(), b.position() + b.length() - 1, restyle));
    // The block's own character format, which an empty block shows.
    QTextCharFormat bcf = b.charFormat();
    // An empty block has no runs, so this format is the only one there is to restyle.
    if (FindTextStyle(bcf.stringProperty(StyleNameProperty)) >= 0) {
      restyle(bcf);
      c.setPosition(b.position());
      c.setBlockCharFormat(bcf);
    }
  }
  c.endEditBlock();
}
