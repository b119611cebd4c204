/*
 * Builds the rows of the style tree from a repository and moves one style's values between a
 * repository item and a struct the item editor can show. Fill empties the in-memory table and
 * posts the two folder rows first, so their auto-increment IDs can serve as parent keys. It then
 * appends one row per visible style and finally moves styles under the rows of their bases. Load
 * reads each property with the second argument true and turns the texts into numbers, flags and
 * centimetres. Save writes them back through SetStyleProperty, and the static lists supply the
 * choices the editor offers.
 */
#include "documents/ubfwTextStylesEditing.h"

#include "platform/rtl/rtlGuid.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>

// ---------------------------------------------------------------- the tree

TbfwTextStylesTree::TbfwTextStylesTree()
{
  FStyles.AddField(QStringLiteral("ID"), ftAutoInc);
  FStyles.AddField(QStringLiteral("FkParent"), ftInteger);
  FStyles.AddField(QStringLiteral("FkTyp"), ftInteger);
  // StyleID and StyleBasedOn hold GUID texts; 38 characters is the length of a GUID in braces.
  FStyles.AddField(QStringLiteral("StyleName"), ftString, 100);
  FStyles.AddField(QStringLiteral("StyleID"), ftString, 38);
  FStyles.AddField(QStringLiteral("StyleBasedOn"), ftString, 38);
  FStyles.AddField(QStringLiteral("StyleType"), ftInteger);
  FStyles.AddField(QStringLiteral("CollectionIndex"), ftInteger);
  FStyles.AddField(QStringLiteral("ImageIndex"), ftInteger);
  FStyles.Open();
}

QString TbfwTextStylesTree::TextFolderName()
{
  return QCoreApplication::translate("bfwTextStylesEditor", "Text- und Absatzvorlagen");
}

QString TbfwTextStylesTree::PageFolderName()
{
  return QCoreApplication::translate("bfwTextStylesEditor", "Seitenvorlagen");
}

void TbfwTextStylesTree::Fill(const TbfwTextStylesRepository &ARepository)
{
  TMemTable &q = FStyles;
  q.EmptyTable();
  // Leaves the new row unposted, so the caller can set more fields before Post.
  const auto append = [&q](int AParent, int ATyp, const QString &AName, int AIndex, int AImage) {
    q.Append();
    q.FieldByName(QStringLiteral("FkParent")).SetAsInteger(AParent);
    q.FieldByName(QStringLiteral("FkTyp")).SetAsInteger(ATyp);
    q.FieldByName(QStringLiteral("StyleName")).SetAsString(AName);
    q.FieldByName(QStringLiteral("CollectionIndex")).SetAsInteger(AIndex);
    q.FieldByName(QStringLiteral("ImageIndex")).SetAsInteger(AImage);
  };
  // A folder row has FkParent -1, FkTyp 1 for text and 2 for pages, CollectionIndex -1 and image
  // 0.
  append(-1, 1, TextFolderName(), -1, 0);
  q.Post();
  // Read right after Post, while the posted folder row is still the current record.
  const int textFolder = q.FieldByName(QStringLiteral("ID")).AsInteger();
  append(-1, 2, PageFolderName(), -1, 0);
  q.Post();
  const int pageFolder = q.FieldByName(QStringLiteral("ID")).AsInteger();

  // rowOfStyle lists visible styles only; baseOfStyle maps a visible style's GUID text to its
  // base's GUID text.
  QHash<QString, int> rowOfStyle; // GUID text -> row ID
  QHash<QString, QString> baseOfStyle;
  for (int i = 0; i < ARepository.Count(); ++i) {
    const TbfwTextStylesRepositoryItem *s = ARepository.Items(i);
    // A hidden style gets no row, so a style based on it stays under its folder.
    if (!s->Visible)
      continue;
    const bool page = s->ItemType == tsitPage;
    // CollectionIndex is the repository index i, so a row leads back to its item even when hidden
    // styles are skipped.
    append(page ? pageFolder : textFolder, page ? 2 : 1, s->Name, i, page ? 2 : 1);
    const QString id = GUIDToString(s->ID);
    q.FieldByName(QStringLiteral("StyleID")).SetAsString(id);
    q.FieldByName(QStringLiteral("StyleType")).SetAsInteger(int(s->ItemType));
    if (s->HasBasedOn()) {
      q.FieldByName(QStringLiteral("StyleBasedOn")).SetAsString(GUIDToString(s->BasedOn));
      baseOfStyle.insert(id, GUIDToString(s->BasedOn));
    }
    q.Post();
    rowOfStyle.insert(id, q.FieldByName(QStringLiteral("ID")).AsInteger());
  }

  // Under its base, when the chain of listed bases ends.
  for (auto it = baseOfStyle.cbegin(); it != baseOfStyle.cend(); ++it) {
    if (!rowOfStyle.contains(it.value()))
      continue;
    QString at = it.value();
    bool ends = true;
    // Walks up from the base while the current style has a base with a row. Example: A based on B,
    // B on C, C hidden: at becomes B, C has no row, the walk stops and A goes under B. If B is
    // based on A, at returns to A and A stays in its folder. The steps cap ends a cycle that never
    // passes through the starting style.
    for (int steps = 0; baseOfStyle.contains(at) && rowOfStyle.contains(baseOfStyle.value(at)); ++steps) {
      at = baseOfStyle.value(at);
      if (at == it.key() || steps > rowOfStyle.size()) {
        ends = false;
        break;
      }
    }
    // A style based on itself also stays under its folder.
    if (!ends || it.value() == it.key())
      continue;
    // Only FkParent changes, so a moved row keeps its folder's FkTyp and ImageIndex.
    if (q.Locate(QStringLiteral("StyleID"), it.key())) {
      q.Edit();
      q.FieldByName(QStringLiteral("FkParent")).SetAsInteger(rowOfStyle.value(it.value()));
      q.Post();
    }
  }
  // Leaves the cursor on the first row for whoever reads the table next.
  q.First();
}

// ------------------------------------------------------------ item values

namespace {

int Number(const TbfwTextStylesRepositoryItem &AItem, TbfwStyleItemProperty AProperty, int ADefault)
{
  // Trimmed text; ADefault when StrToIntDef rejects it, e.g. an empty value.
  return StrToIntDef(Trim(AItem.GetStyleProperty(AProperty, true)), ADefault);
}

double Cm(const TbfwTextStylesRepositoryItem &AItem, TbfwStyleItemProperty AProperty)
{
  // Stored in hundredths of a centimetre: "250" gives 2.5, a missing value 0.
  return StyleUnitsToCm(Number(AItem, AProperty, 0));
}

// Matches Load, which reads only "-1" as true.
QString BooleanText(bool AValue) { return AValue ? QStringLiteral("-1") : QStringLiteral("0"); }

} // namespace

void TbfwTextStyleEditValues::Load(const TbfwTextStylesRepositoryItem &AItem)
{
  ItemType = AItem.ItemType;
  FontName = AItem.GetStyleProperty(sipFontName, true);
  FontSize = AItem.GetStyleProperty(sipFontSize, true);
  FontColor = Number(AItem, sipFontColor, 0);
  Bold = AItem.GetStyleProperty(sipFontBold, true) == QLatin1String("-1");
  Italic = AItem.GetStyleProperty(sipFontItalic, true) == QLatin1String("-1");
  Underline = AItem.GetStyleProperty(sipFontUnderline, true) == QLatin1String("-1");
  SpaceBefore = Number(AItem, sipParaSpaceBefore, 0);
  SpaceAfter = Number(AItem, sipParaSpaceAfter, 0);
  // A missing line height means 100 percent.
  LineHeight = Number(AItem, sipParaLineHeight, 100);
  Alignment = Number(AItem, sipParaAlignment, 0);
  // Out-of-range or unreadable alignments become 0, so Load never yields -1.
  if (Alignment < 0 || Alignment > 3)
    Alignment = 0;
  MarginTop = Cm(AItem, sipPageSpaceTop);
  MarginBottom = Cm(AItem, sipPageSpaceBottom);
  MarginLeft = Cm(AItem, sipPageSpaceLeft);
  MarginRight = Cm(AItem, sipPageSpaceRight);
  HeaderHeight = Cm(AItem, sipPageHeaderHeight);
  FooterHeight = Cm(AItem, sipPageFooterHeight);
  LogoTop = Cm(AItem, sipLogoTop);
  LogoWidth = Cm(AItem, sipLogoWidth);
  LogoHeight = Cm(AItem, sipLogoHeight);
  LogoAlignment = Number(AItem, sipLogoAlignment, 1);
  PageFormat = AItem.GetStyleProperty(sipPageFormat, true);
  // An empty format reads as "A4", which PaperList always offers.
  if (PageFormat.isEmpty())
    PageFormat = QStringLiteral("A4");
  Orientation = Number(AItem, sipPageOrientation, 0);
}

void TbfwTextStyleEditValues::Save(TbfwTextStylesRepositoryItem &AItem, const QStringList &AFontList) const
{
  const auto set = [&AItem](TbfwStyleItemProperty AProperty, const QString &AValue) {
    AItem.SetStyleProperty(AProperty, AValue, true);
  };
  // 2.5 cm is written as "250".
  const auto cm = [](double AValue) { return QString::number(CmToStyleUnits(AValue)); };
  if (AItem.ItemType == tsitTextParagraph) {
    // Only the text properties set below remain in use for a text style.
    AItem.UsedStyleProperties.Clear();
    // A font name outside AFontList is not written and stays unset.
    if (AFontList.contains(FontName))
      set(sipFontName, FontName);
    set(sipFontSize, FontSize);
    set(sipFontColor, QString::number(FontColor));
    set(sipFontBold, BooleanText(Bold));
    set(sipFontItalic, BooleanText(Italic));
    set(sipFontUnderline, BooleanText(Underline));
    set(sipParaSpaceBefore, QString::number(SpaceBefore));
    set(sipParaSpaceAfter, QString::number(SpaceAfter));
    set(sipParaLineHeight, QString::number(LineHeight));
    // An Alignment of -1 writes no alignment at all.
    if (Alignment >= 0)
      set(sipParaAlignment, QString::number(Alignment));
  } else {
    set(sipPageSpaceTop, cm(MarginTop));
    set(sipPageSpaceBottom, cm(MarginBottom));
    set(sipPageSpaceLeft, cm(MarginLeft));
    set(sipPageSpaceRight, cm(MarginRight));
    set(sipPageFooterHeight, cm(FooterHeight));
    set(sipLogoWidth, cm(LogoWidth));
    set(sipLogoHeight, cm(LogoHeight));
    set(sipPageHeaderHeight, cm(HeaderHeight));
    set(sipLogoTop, cm(LogoTop));
    set(sipLogoAlignment, QString::number(LogoAlignment));
    set(sipPageFormat, PageFormat);
    set(sipPageOrientation, QString::number(Orientation));
  }
}

QStringList TbfwTextStyleEditValues::FontSizes()
{
  return {QStringLiteral("8"),  QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14"),
          QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"),
          QStringLiteral("26"), QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
}

QStringList TbfwTextStyleEditValues::FontList(const QStringList &AInstalled, const QString &AStyleFont)
{
  QStringList r = AInstalled;
  // The list is sorted, case-insensitively, only when the style's font is added; otherwise the
  // installed order stays as given.
  if (!AStyleFont.isEmpty() && !r.contains(AStyleFont)) {
    r << AStyleFont;
    std::sort(r.begin(), r.end(), [](const QString &A, const QString &B) { return AnsiCompareText(A, B) < 0; });
  }
  return r;
}

QStringList TbfwTextStyleEditValues::PaperList(const QStringList &APrinterPapers, const QString &AStyleFormat)
{
  QStringList r;
  for (const QString &p : APrinterPapers)
    if (!r.contains(p.left(64)))
      r << p.left(64);
  // "A4" and then the style's format are appended after the printer's papers.
  if (!r.contains(QStringLiteral("A4")))
    r << QStringLiteral("A4");
  if (!AStyleFormat.isEmpty() && !r.contains(AStyleFormat))
    r << AStyleFormat;
  return r;
}
