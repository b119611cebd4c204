// The style sheet of rich-text documents: base chains, derived styles and
// restyling a document that names its styles.
#include "TraloTest.h"

#include "platform/richtext/rtxStyleSheet.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// "Basis" 12 pt Liberation Sans; "Fett" based on it, bold on its own.
void FillSheet(TRichTextStyleSheet &ASheet)
{
  // "Basis" is the first text style added, so it gets number 0, which the tests below use
  // directly; "Fett" gets number 1.
  const int base = ASheet.AddTextStyle(QStringLiteral("Basis"));
  ASheet.TextStyle(base).Values.FontName = QStringLiteral("Liberation Sans");
  ASheet.TextStyle(base).Values.Size = 12;
  const int bold = ASheet.AddTextStyle(QStringLiteral("Fett"));
  ASheet.TextStyle(bold).BaseStyleNo = base;
  ASheet.TextStyle(bold).Values.Bold = true;
  // Marking Bold as the style's own property keeps bold when UpdateDerivedStyles runs, while every
  // other value, here the 12 pt and the font name, is copied from the base.
  ASheet.TextStyle(bold).ModifiedProperties = rtfBold;
  // Paragraph styles have a list of their own, so this one may share the name "Basis" and also
  // gets number 0.
  const int para = ASheet.AddParaStyle(QStringLiteral("Basis"));
  ASheet.ParaStyle(para).Values.LeftIndent = 20;
  // This must run after every base is set; the derived values the tests read exist only after this
  // call.
  ASheet.UpdateDerivedStyles();
}

// Walks ABlock blocks from the start, then ARun fragments into that block, so both must exist; a
// run is one fragment of equal char format as Qt splits the block.
TRichTextValues RunValues(const QTextDocument &ADoc, int ABlock, int ARun)
{
  QTextBlock b = ADoc.begin();
  for (int i = 0; i < ABlock; ++i)
    b = b.next();
  auto it = b.begin();
  for (int i = 0; i < ARun; ++i)
    ++it;
  return TRichTextValues::FromCharFormat(it.fragment().charFormat());
}

} // namespace

class RichTextStyleSheet : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Top is -1 for any style whose chain runs into a loop, even a style outside the loop. In "A on
  // B on A", style 2 is based on 0, which loops with 1, so its Top is -1, while style 3 has no
  // base and is its own top. A base number outside the sheet ends the chain: in the last row style
  // 0 names 7 and is its own top, and style 1 reaches it.
  void BaseChains_data()
  {
    // The base of each style; the topmost ancestor of each.
    QTest::addColumn<QList<int>>("Bases");
    QTest::addColumn<QList<int>>("Top");
    QTest::newRow("no bases") << QList<int>{-1, -1, -1} << QList<int>{0, 1, 2};
    QTest::newRow("chain") << QList<int>{-1, 0, 1, 2} << QList<int>{0, 0, 0, 0};
    QTest::newRow("based on itself") << QList<int>{0, 0} << QList<int>{-1, -1};
    QTest::newRow("A on B on A") << QList<int>{1, 0, 0, -1} << QList<int>{-1, -1, -1, 3};
    QTest::newRow("base outside the sheet") << QList<int>{7, 0} << QList<int>{0, 0};
  }
  void BaseChains()
  {
    QFETCH(QList<int>, Bases);
    QFETCH(QList<int>, Top);
    TRichTextStyleSheet sheet;
    // Each base is given to a text style and a paragraph style alike, so both lists are checked
    // against the same Top.
    for (int b : Bases) {
      sheet.TextStyle(sheet.AddTextStyle(QString())).BaseStyleNo = b;
      sheet.ParaStyle(sheet.AddParaStyle(QString())).BaseStyleNo = b;
    }
    for (int i = 0; i < Bases.size(); ++i) {
      QCOMPARE(sheet.GetBaseTextStyleNo(i), Top[i]);
      QCOMPARE(sheet.GetBaseParaStyleNo(i), Top[i]);
    }
    // A style number one past the end yields -1.
    QCOMPARE(sheet.GetBaseTextStyleNo(int(Bases.size())), -1);
    sheet.UpdateDerivedStyles(); // ends on loops
  }

  void DerivedStylesFollowTheirBase()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    // The lookup ignores case: "fett" finds "Fett".
    const int bold = sheet.FindTextStyle(QStringLiteral("fett"));
    QCOMPARE(bold, 1);
    QCOMPARE(sheet.TextStyle(bold).Values.Size, 12);
    QCOMPARE(sheet.TextStyle(bold).Values.FontName, QStringLiteral("Liberation Sans"));
    // The base's Bold false does not reach "Fett", because bold is its own property; the 16 pt
    // does, once UpdateDerivedStyles runs again.
    sheet.TextStyle(0).Values.Size = 16;
    sheet.TextStyle(0).Values.Bold = false;
    sheet.UpdateDerivedStyles();
    QCOMPARE(sheet.TextStyle(bold).Values.Size, 16);
    QVERIFY(sheet.TextStyle(bold).Values.Bold);
  }

  // A and B are each other's base. Each keeps only what it marks as its own and takes defaults for
  // the rest, not the other's values. A stays 20 pt without B's italic. B's size 30 is not its
  // own, so it falls back to the default size rather than to A's 20.
  void LoopKeepsOwnPropertiesOverDefaults()
  {
    TRichTextStyleSheet sheet;
    const int a = sheet.AddTextStyle(QStringLiteral("A"));
    const int b = sheet.AddTextStyle(QStringLiteral("B"));
    sheet.TextStyle(a).BaseStyleNo = b;
    sheet.TextStyle(b).BaseStyleNo = a;
    sheet.TextStyle(a).Values.Size = 20;
    sheet.TextStyle(a).ModifiedProperties = rtfSize;
    sheet.TextStyle(b).Values.Italic = true;
    sheet.TextStyle(b).Values.Size = 30; // not its own
    sheet.TextStyle(b).ModifiedProperties = rtfItalic;
    sheet.UpdateDerivedStyles();
    QCOMPARE(sheet.TextStyle(a).Values.Size, 20);
    QVERIFY(!sheet.TextStyle(a).Values.Italic);
    QCOMPARE(sheet.TextStyle(b).Values.Size, TRichTextValues().Size);
    QVERIFY(sheet.TextStyle(b).Values.Italic);
  }

  // A run keeps what it set itself; everything else follows the sheet.
  void ApplyToDocumentKeepsOwnProperties()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("normal fett"));
    // The whole block is selected so that style 0 covers every character and the paragraph before
    // part of the text gets its own format.
    c.select(QTextCursor::BlockUnderCursor);
    sheet.ApplyTextStyle(c, 0);
    sheet.ApplyParaStyle(c, 0);
    // Positions 7 to 11 select "fett", which becomes the block's second fragment.
    c.setPosition(7);
    c.setPosition(11, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(9);
    // The mask rtfBold | rtfSize records bold and the 9 pt as this run's own, and ApplyToDocument
    // later leaves those alone.
    TRichTextStyleSheet::MergeOwnCharFormat(c, bold, rtfBold | rtfSize);
    QCOMPARE(RunValues(doc, 0, 1).Size, 9);

    sheet.TextStyle(0).Values.Size = 14;
    sheet.TextStyle(0).Values.FontName = QStringLiteral("Liberation Serif");
    sheet.ParaStyle(0).Values.LeftIndent = 321;
    // Run 0 takes the new 14 pt. Run 1 keeps its own bold and 9 pt but takes the new font, which
    // was not its own. The paragraph gets the new indent, and the text stays as it was.
    sheet.ApplyToDocument(doc);
    QCOMPARE(RunValues(doc, 0, 0).Size, 14);
    QVERIFY(!RunValues(doc, 0, 0).Bold);
    QCOMPARE(RunValues(doc, 0, 1).Size, 9);
    QVERIFY(RunValues(doc, 0, 1).Bold);
    QCOMPARE(RunValues(doc, 0, 1).FontName, QStringLiteral("Liberation Serif"));
    QCOMPARE(doc.begin().blockFormat().leftMargin(), 321.0);
    QCOMPARE(doc.toPlainText(), QStringLiteral("normal fett"));
    // One undo step.
    doc.undo();
    QCOMPARE(RunValues(doc, 0, 0).Size, 12);
  }

  // A run whose stored style name is not in the sheet keeps its 7 pt through ApplyToDocument.
  void UnknownNamesStayAsTheyAre()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setProperty(TRichTextStyleSheet::StyleNameProperty, QStringLiteral("Fremd"));
    f.setFontPointSize(7);
    c.insertText(QStringLiteral("x"), f);
    sheet.ApplyToDocument(doc);
    QCOMPARE(RunValues(doc, 0, 0).Size, 7);
  }
};

TRALO_TEST(RichTextStyleSheet)
#include "tst_RichTextStyleSheet.moc"
