// The program's rich-text style sheet filled from a text-style repository.
#include "TraloTest.h"

#include "documents/ubfwRichViewStyle.h"
#include "documents/ubfwTextStyles.h"
#include "platform/rtl/rtlGuid.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Gives the name the style sheet uses for a built-in style, which is the text form of its GUID and
// not its display name. FindTextStyle and FindParaStyle below are searched with it.
QString Name(TbfwDefaultTextStyle AStyle) { return GUIDToString(bfwDefaultTextStyleDef(AStyle).ID); }

// Reads the character values of the first fragment of the first block. Callers insert and style
// text first, so that fragment is the run under test.
TRichTextValues FirstRun(const QTextDocument &ADoc)
{
  return TRichTextValues::FromCharFormat(ADoc.begin().begin().fragment().charFormat());
}

} // namespace

class RichViewStyle : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // SetAddressBlockAlignment is called on the class, so its setting outlives any one sheet.
  // Resetting it after every test keeps the "left" row of AddressBlockIndent from changing the
  // sheets built by later tests.
  void cleanup() { TbfwRichViewStyle::SetAddressBlockAlignment(false); }

  void TextStylesOnlyNamedByGUID()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwRichViewStyle sheet;
    QCOMPARE(sheet.FieldHighlightColor, QColor(192, 192, 192));
    QCOMPARE(sheet.FieldHighlightType, rfhCurrent);
    QVERIFY(sheet.TextStyles.empty());
    sheet.LoadFromRepository(r);
    // The repository holds 11 styles and the three page styles checked next get no entry, so 11 -
    // 3 = 8. The three lists share one numbering, which is why h1 also indexes StyleTemplates and
    // FindParaStyle returns h1.
    QCOMPARE(int(sheet.TextStyles.size()), 8);
    QCOMPARE(int(sheet.ParaStyles.size()), 8);
    QCOMPARE(int(sheet.StyleTemplates.size()), 8);
    for (TbfwDefaultTextStyle page : {dpStandard, dpStandardLandscape, dpLetter})
      QCOMPARE(sheet.FindTextStyle(Name(page)), -1);
    // Found without regard to case.
    const int h1 = sheet.FindTextStyle(Name(dtHeading1).toLower());
    QVERIFY(h1 >= 0);
    QCOMPARE(sheet.FindParaStyle(Name(dtHeading1).toLower()), h1);
    QCOMPARE(sheet.TextStyle(h1).StyleName, Name(dtHeading1));
    QVERIFY(sheet.TextStyle(h1).Standard);
    // Own properties, the rest from "Standard".
    QCOMPARE(sheet.TextStyle(h1).ModifiedProperties, TRichTextProperties(rtfSize | rtfBold));
    QCOMPARE(sheet.TextStyle(h1).Values.Size, 14);
    QVERIFY(sheet.TextStyle(h1).Values.Bold);
    QCOMPARE(sheet.TextStyle(h1).Values.FontName, QStringLiteral("Arial"));
    const int standard = sheet.FindTextStyle(Name(dtStandard));
    // A style with a base gives the number of its base. A style without one, here drStandard,
    // gives its own number rather than -1.
    QCOMPARE(sheet.GetBaseTextStyleNo(h1), standard);
    QCOMPARE(sheet.GetBaseTextStyleNo(sheet.FindTextStyle(Name(drStandard))), sheet.FindTextStyle(Name(drStandard)));
    const TRichStyleTemplate &t = sheet.StyleTemplates[size_t(h1)];
    QCOMPARE(t.Name, Name(dtHeading1));
    // The template records its base as the parent template's Id, and the text style points back to
    // its template through StyleTemplateId.
    QCOMPARE(t.ParentId, sheet.StyleTemplates[size_t(standard)].Id);
    QCOMPARE(sheet.TextStyle(h1).StyleTemplateId, t.Id);
  }

  void LoadingTwiceKeepsStyleNumbers()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwRichViewStyle sheet;
    // A style from a document, not from the repository, takes a number before loading and keeps
    // it. That gives 9 text styles but only 8 templates.
    sheet.AddTextStyle(QStringLiteral("aus einem Dokument"));
    sheet.LoadFromRepository(r);
    const int h2 = sheet.FindTextStyle(Name(dtHeading2));
    // 13 differs from the 10 of "Standard", so it is stored even though the last argument compares
    // with the bases.
    r.FindItem(bfwDefaultTextStyleDef(dtHeading2).ID)->SetStyleProperty(sipFontSize, QStringLiteral("13"), true);
    sheet.LoadFromRepository(r);
    QCOMPARE(int(sheet.TextStyles.size()), 9);
    QCOMPARE(int(sheet.StyleTemplates.size()), 8);
    // The reload updates the existing entry in place: the number stays h2 and only the size
    // changes.
    QCOMPARE(sheet.FindTextStyle(Name(dtHeading2)), h2);
    QCOMPARE(sheet.TextStyle(h2).Values.Size, 13);
  }

  void AddressBlockIndent_data()
  {
    QTest::addColumn<bool>("Left");
    QTest::addColumn<int>("Indent");
    // The "right" row expects an address-block indent of 321 and the "left" row none; cleanup
    // resets the alignment afterwards.
    QTest::newRow("right") << false << 321;
    QTest::newRow("left") << true << 0;
  }
  void AddressBlockIndent()
  {
    QFETCH(bool, Left);
    QFETCH(int, Indent);
    TbfwTextStylesRepository r;
    r.LoadFromXML(QString());
    TbfwRichViewStyle sheet;
    // This is set before LoadFromRepository, because the indent is read from the paragraph style
    // that this load builds.
    TbfwRichViewStyle::SetAddressBlockAlignment(Left);
    sheet.LoadFromRepository(r);
    const TRichParaStyle &p = sheet.ParaStyle(sheet.FindParaStyle(Name(dtAddressblock)));
    QCOMPARE(p.Values.LeftIndent, Indent);
    // The indent is flagged as the style's own even when it is 0, so it overrides a base instead
    // of being inherited.
    QVERIFY(p.ModifiedProperties & rtpLeftIndent);
    QCOMPARE(sheet.ParaStyle(sheet.FindParaStyle(Name(dtStandard))).Values.LeftIndent, 0);
    QTextDocument doc;
    QTextCursor c(&doc);
    sheet.ApplyParaStyle(c, sheet.FindParaStyle(Name(dtAddressblock)));
    // ApplyParaStyle writes the indent into the format of the block at the cursor. The empty
    // document has one block, which is read back through leftMargin.
    QCOMPARE(int(doc.begin().blockFormat().leftMargin()), Indent);
  }

  // A run with its own bold over "Hervorhebung" follows the new size of
  // "Standard" after the sheet is loaded again.
  void DerivedRunFollowsItsBase()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwRichViewStyle sheet;
    sheet.LoadFromRepository(r);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("wichtig"));
    c.select(QTextCursor::Document);
    // "Hervorhebung" sets only a colour, so at first the run takes size 10 from "Standard".
    sheet.ApplyTextStyle(c, sheet.FindTextStyle(Name(dtHighlighting)));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The bold is merged as the run's own property, named by the rtfBold mask. That is what lets
    // it survive the later restyle.
    TbfwRichViewStyle::MergeOwnCharFormat(c, bold, rtfBold);
    QCOMPARE(FirstRun(doc).Size, 10);

    // With false, 16 is stored without being compared with any base.
    r.FindItem(bfwDefaultTextStyleDef(dtStandard).ID)->SetStyleProperty(sipFontSize, QStringLiteral("16"), false);
    sheet.LoadFromRepository(r);
    // ApplyToDocument restyles existing runs from the reloaded sheet. Size 16 reaches the run
    // through "Hervorhebung" from "Standard", the own bold stays, and the colour and font stay as
    // their styles give them.
    sheet.ApplyToDocument(doc);
    QCOMPARE(FirstRun(doc).Size, 16);
    QVERIFY(FirstRun(doc).Bold);
    QCOMPARE(FirstRun(doc).Color, QColor(0, 128, 0));
    QCOMPARE(FirstRun(doc).FontName, QStringLiteral("Arial"));
  }

  // A property the repository no longer sets falls back to the base.
  void DroppedPropertyDoesNotLinger()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwRichViewStyle sheet;
    sheet.LoadFromRepository(r);
    const int h1 = sheet.FindTextStyle(Name(dtHeading1));
    // Only the size is removed from the used set. The reload must not keep the 14 the sheet held
    // before, and gives 10 from "Standard" instead.
    r.FindItem(bfwDefaultTextStyleDef(dtHeading1).ID)->UsedStyleProperties.Exclude(sipFontSize);
    sheet.LoadFromRepository(r);
    QCOMPARE(sheet.TextStyle(h1).Values.Size, 10);
  }

  void LoopingBasesEnd()
  {
    // A is based on B and B on A, and each sets one property of its own.
    const QString a = QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000A}");
    const QString b = QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000B}");
    TbfwTextStylesRepository r;
    r.LoadFromXML(QStringLiteral("<repository><styles><style id=\"%1\" name=\"A\" basedon=\"%2\"><fsiz>20</fsiz>"
                                 "</style><style id=\"%2\" name=\"B\" basedon=\"%1\"><fita>-1</fita></style>"
                                 "</styles></repository>")
                      .arg(a, b));
    TbfwRichViewStyle sheet;
    sheet.LoadFromRepository(r);
    const int na = sheet.FindTextStyle(a), nb = sheet.FindTextStyle(b);
    // A chain that comes round gives no base (-1) instead of naming either style.
    QCOMPARE(sheet.GetBaseTextStyleNo(na), -1);
    QCOMPARE(sheet.GetBaseTextStyleNo(nb), -1);
    // Each style keeps only its own values. A has size 20 but not B's italic (the "-1" of fita),
    // and B is italic.
    QCOMPARE(sheet.TextStyle(na).Values.Size, 20);
    QVERIFY(!sheet.TextStyle(na).Values.Italic);
    QVERIFY(sheet.TextStyle(nb).Values.Italic);
  }
};

TRALO_TEST(RichViewStyle)
#include "tst_RichViewStyle.moc"
