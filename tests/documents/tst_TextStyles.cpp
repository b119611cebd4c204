// The text-style repository: built-in styles, inheritance through bases,
// the XML form (read back by Python's parser), the default repositories.
#include "TraloTest.h"

#include "documents/ubfwTextStyles.h"
#include "platform/richtext/rtxStyleSheet.h"
#include "platform/rtl/rtlCodePage.h"
#include "platform/rtl/rtlGuid.h"

#include <QFont>

namespace {

QUuid Id(TbfwDefaultTextStyle AStyle) { return bfwDefaultTextStyleDef(AStyle).ID; }

// The properties a style sets itself, as "tag=value" in property order.
QString Own(const TbfwTextStylesRepositoryItem *AItem)
{
  QStringList r;
  // Walking the properties by index gives their declared order, so equal styles give equal text.
  // The false argument reads only what the item sets itself.
  for (int i = 0; i < StyleItemPropertyCount; ++i) {
    const auto p = TbfwStyleItemProperty(i);
    // A property counts as the style's own when it is in UsedStyleProperties. A used property
    // without a value still shows, as "tag=".
    if (AItem->UsedStyleProperties.Contains(p))
      r << bfwStyleItemPropertyTag(p) + QLatin1Char('=') + AItem->GetStyleProperty(p, false);
  }
  return r.join(QLatin1Char(' '));
}

QString StyleXML(const QString &AStyles)
{
  // Uses the same declaration and nesting that SaveToXML is expected to write, so a test's styles
  // load like a saved file.
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><repository><styles>") + AStyles +
         QStringLiteral("</styles></repository>");
}

} // namespace

class TextStyles : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void EmptyTextGivesTheBuiltInStyles()
  {
    TbfwTextStylesRepository r;
    // Empty text gives the built-in set: 11 items in a fixed order.
    r.LoadFromXML(QString());
    QStringList rows;
    for (int i = 0; i < r.Count(); ++i) {
      const TbfwTextStylesRepositoryItem *s = r.Items(i);
      // Builds one row per item: name, type number, name of the base or "-", then Visible and
      // VisibleForTextEditors as 1 or 0 side by side, then the own properties.
      rows << QStringLiteral("%1|%2|%3|%4%5|%6")
                  .arg(s->Name)
                  .arg(s->ItemType)
                  .arg(s->HasBasedOn() ? r.FindItem(s->BasedOn)->Name : QStringLiteral("-"))
                  .arg(s->Visible)
                  .arg(s->VisibleForTextEditors)
                  .arg(Own(s));
    }
    // Type 1 marks the three page styles and 0 the text styles. "Auswertungen (Querformat)" is
    // hidden from both views and "Standard Auswertungen" only from text editors. Most text styles
    // are based on "Standard", which alone sets font name and size.
    QCOMPARE(rows, (QStringList{
                       QStringLiteral("Auswertungen|1|-|11|"),
                       QStringLiteral("Auswertungen (Querformat)|1|Auswertungen|00|"),
                       QStringLiteral("Dokumente|1|-|11|"),
                       QStringLiteral("Standard|0|-|11|fnam=Arial fsiz=10"),
                       QStringLiteral("Überschrift 1|0|Standard|11|fsiz=14 fbol=-1"),
                       QStringLiteral("Überschrift 2|0|Standard|11|fsiz=12 fbol=-1"),
                       QStringLiteral("Aufzählung Zeichen|0|Standard|11|"),
                       QStringLiteral("Aufzählung Numerisch|0|Standard|11|"),
                       QStringLiteral("Adressblock|0|Standard|11|"),
                       QStringLiteral("Hervorhebung|0|Standard|11|fcol=32768"),
                       QStringLiteral("Standard Auswertungen|0|-|10|"),
                   }));
    // Index gives the position in the repository: 2 for "Dokumente", as in the rows above.
    QCOMPARE(r.FindItem(Id(dpLetter))->Index(), 2);
    // Only built-in IDs count as default styles. A null UUID and a new GUID do not, and looking up
    // an unknown ID gives a definition with an empty name.
    QVERIFY(IsDefaultTextStyle(Id(drStandard)));
    QVERIFY(!IsDefaultTextStyle(QUuid()));
    QVERIFY(!IsDefaultTextStyle(NewGUID()));
    QCOMPARE(bfwDefaultTextStyleOf(NewGUID()).Name, QString());
  }

  void UnknownIdAddsAStyle()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(StyleXML(QStringLiteral(
        "<style id=\"{AAAAAAAA-0000-0000-0000-000000000001}\" type=\"1\" name=\"Brief\" basedon=\"{B34F617F-F160-45FD-"
        "83CB-14EB0A994BA6}\"><pasl>250</pasl><unbekannt>1</unbekannt></style>"
        "<style id=\"\" name=\"ohne id\"/>"
        "<style id=\"{F5584971-CDC4-4977-8C4A-A13B992C8291}\" type=\"x\" name=\"Normal\"><fsiz>9</fsiz></style>")));
    // The 11 built-ins plus "Brief" make 12. The element with an empty id adds nothing, so the
    // count is not 13.
    QCOMPARE(r.Count(), 12);
    // Styles with unknown IDs are appended after the built-ins, so "Brief" sits at index 11.
    const TbfwTextStylesRepositoryItem *brief = r.Items(11);
    QCOMPARE(brief->ID, QUuid(QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}")));
    QCOMPARE(brief->ItemType, tsitPage);
    // The unknown child element is dropped, and only pasl stays as its own.
    QCOMPARE(Own(brief), QStringLiteral("pasl=250"));
    // Even when its base is followed, no header height is found.
    QCOMPARE(brief->GetStyleProperty(sipPageHeaderHeight, true), QString());
    // A style added by loading starts hidden.
    QVERIFY(!brief->Visible);
    // A built-in style is replaced by its element; a type that is no
    // number keeps the type.
    const TbfwTextStylesRepositoryItem *standard = r.FindItem(Id(dtStandard));
    QCOMPARE(standard->Name, QStringLiteral("Normal"));
    // The element's properties replace the built-in ones rather than adding to them, so the
    // built-in fnam=Arial is gone.
    QCOMPARE(Own(standard), QStringLiteral("fsiz=9"));
    QCOMPARE(standard->ItemType, tsitTextParagraph);
    QVERIFY(standard->Visible);
  }

  void BrokenTextLeavesTheBuiltIns()
  {
    TbfwTextStylesRepository r;
    // The text ends inside an attribute. Loading leaves the 11 built-ins with their own values, as
    // if the text were empty.
    r.LoadFromXML(QStringLiteral("<repository><styles><style id="));
    QCOMPARE(r.Count(), 11);
    QCOMPARE(Own(r.FindItem(Id(dtStandard))), QStringLiteral("fnam=Arial fsiz=10"));
  }

  void Inheritance()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwTextStylesRepositoryItem *h1 = r.FindItem(Id(dtHeading1));
    // With true, the value comes from the nearest base that sets it. With false, only the style's
    // own value is read, which is empty for the font that "Überschrift 1" takes from "Standard".
    QCOMPARE(h1->GetStyleProperty(sipFontName, true), QStringLiteral("Arial"));
    QCOMPARE(h1->GetStyleProperty(sipFontName, false), QString());
    QCOMPARE(h1->GetStyleProperty(sipFontSize, true), QStringLiteral("14"));
    // "Auswertungen (Querformat)" has no margins of its own.
    const TbfwTextStylesRepositoryItem *landscape = r.FindItem(Id(dpStandardLandscape));
    // Margin, header height and paper come from "Auswertungen", which sets pasl=100, pahh=200 and
    // pafo=A4.
    QCOMPARE(landscape->GetStyleProperty(sipPageSpaceLeft, true), QStringLiteral("100"));
    QCOMPARE(landscape->GetStyleProperty(sipPageHeaderHeight, true), QStringLiteral("200"));
    QCOMPARE(landscape->GetStyleProperty(sipPageFormat, true), QStringLiteral("A4"));
    QCOMPARE(landscape->GetStyleProperty(sipPageSpaceLeft, false), QString());
    // Written by an editor that compares with the bases, a value equal to
    // the inherited one is not kept; an empty one clears nothing.
    TbfwTextStylesRepositoryItem *h2 = r.FindItem(Id(dtHeading2));
    // Clearing first makes Own show only what the next calls keep.
    h2->UsedStyleProperties.Clear();
    // 10 and Arial equal what "Standard" gives, so with true they are not kept. Bold -1 is set by
    // no base and is kept.
    h2->SetStyleProperty(sipFontSize, QStringLiteral("10"), true);
    h2->SetStyleProperty(sipFontName, QStringLiteral("Arial"), true);
    h2->SetStyleProperty(sipFontBold, QStringLiteral("-1"), true);
    QCOMPARE(Own(h2), QStringLiteral("fbol=-1"));
    // A blank value with true leaves the own bold as it was.
    h2->SetStyleProperty(sipFontBold, QStringLiteral("  "), true);
    QCOMPARE(Own(h2), QStringLiteral("fbol=-1"));
    // sipFieldProtected is recorded but holds no value.
    h2->SetStyleProperty(sipFieldProtected, QStringLiteral("-1"), false);
    QVERIFY(h2->UsedStyleProperties.Contains(sipFieldProtected));
    QCOMPARE(h2->GetStyleProperty(sipFieldProtected, true), QString());
  }

  // A chain that comes round ends as "not set" instead of running on.
  void LoopingChains_data()
  {
    QTest::addColumn<QString>("Styles");
    const QString a = QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000A}");
    const QString b = QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000B}");
    // Covers two shapes: a style based on itself, and two styles based on each other.
    QTest::newRow("itself") << QStringLiteral("<style id=\"%1\" name=\"A\" basedon=\"%1\"/>").arg(a);
    QTest::newRow("A on B on A") << QStringLiteral("<style id=\"%1\" name=\"A\" basedon=\"%2\"/>"
                                                   "<style id=\"%2\" name=\"B\" basedon=\"%1\"/>")
                                        .arg(a, b);
  }
  void LoopingChains()
  {
    QFETCH(QString, Styles);
    TbfwTextStylesRepository r;
    r.LoadFromXML(StyleXML(Styles));
    TbfwTextStylesRepositoryItem *a = r.FindItem(QUuid(QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000A}")));
    QVERIFY(a);
    // Following a loop finds nothing, so the inherited read ends empty.
    QCOMPARE(a->GetStyleProperty(sipFontName, true), QString());
    // No reachable base holds a value to match, so 11 is kept as own even though the true argument
    // compares.
    a->SetStyleProperty(sipFontSize, QStringLiteral("11"), true);
    QCOMPARE(a->GetStyleProperty(sipFontSize, true), QStringLiteral("11"));
    TRichStyleTemplate t;
    // Applying with true must end as well, and it carries size 11 into the template.
    a->ApplyToTemplateStyle(t, true);
    QCOMPARE(t.TextStyle.Size, 11);
  }

  void BooleansReadLeniently_data()
  {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<bool>("Value");
    // "-1", "1" and any case of "true" read as true, and blanks around the text are ignored. "0",
    // "false" and other words read as false.
    QTest::newRow("-1") << QStringLiteral("-1") << true;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("true") << QStringLiteral("True") << true;
    QTest::newRow("false") << QStringLiteral("false") << false;
    QTest::newRow("blanks") << QStringLiteral(" -1 ") << true;
    QTest::newRow("no Boolean") << QStringLiteral("ja") << false;
  }
  void BooleansReadLeniently()
  {
    QFETCH(QString, Text);
    QFETCH(bool, Value);
    TbfwTextStylesRepository r;
    // fita holds the tested text, while fsiz and pasl hold words that are no numbers.
    r.LoadFromXML(StyleXML(QStringLiteral("<style id=\"{F5584971-CDC4-4977-8C4A-A13B992C8291}\" name=\"S\">"
                                          "<fita>%1</fita><fsiz>gross</fsiz><pasl>x</pasl></style>")
                               .arg(Text)));
    const TbfwTextStylesRepositoryItem *s = r.FindItem(Id(dtStandard));
    QCOMPARE(s->FontItalic, Value);
    // Whatever form was read, the stored value comes back as "-1" or "0".
    QCOMPARE(s->GetStyleProperty(sipFontItalic, false), Value ? QStringLiteral("-1") : QStringLiteral("0"));
    // Numbers that are none take the property's default.
    QCOMPARE(s->FontSize, 10);
    QCOMPARE(s->PageSpaceLeft, 100);
  }

  void RoundTrip()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesDialogsDefault());
    // Add gives a new item of the given type; the test fills its name, its base and three own
    // values.
    TbfwTextStylesRepositoryItem *mine = r.Add(tsitTextParagraph);
    // The name holds ß and «», which the declared Latin-1 encoding must carry.
    mine->Name = QStringLiteral("Fußnote «klein»");
    mine->BasedOn = Id(dtStandard);
    mine->SetStyleProperty(sipFontSize, QStringLiteral("7"), true);
    mine->SetStyleProperty(sipParaAlignment, QStringLiteral("3"), true);
    mine->SetStyleProperty(sipFontUnderline, QStringLiteral("-1"), true);
    const QString xml = r.SaveToXML();
    TbfwTextStylesRepository back;
    back.LoadFromXML(xml);
    // Loading the saved text gives the same items in the same order, with the same ID, name, base,
    // type, own properties and visibility.
    QCOMPARE(back.Count(), r.Count());
    for (int i = 0; i < r.Count(); ++i) {
      QCOMPARE(back.Items(i)->ID, r.Items(i)->ID);
      QCOMPARE(back.Items(i)->Name, r.Items(i)->Name);
      QCOMPARE(back.Items(i)->BasedOn, r.Items(i)->BasedOn);
      QCOMPARE(back.Items(i)->ItemType, r.Items(i)->ItemType);
      QCOMPARE(Own(back.Items(i)), Own(r.Items(i)));
      QCOMPARE(back.Items(i)->Visible, r.Items(i)->Visible);
    }
    // The added style is at index 11 and was saved hidden in both views, as new styles start.
    QVERIFY(!back.Items(11)->Visible);
    QVERIFY(!back.Items(11)->VisibleForTextEditors);
    // Saving the reloaded repository gives the identical text, so a round trip loses and reorders
    // nothing.
    QCOMPARE(back.SaveToXML(), xml);
  }

  // Python's parser reads the text encoded as it declares itself.
  void SavedXMLReadByPython()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(QString());
    TbfwTextStylesRepositoryItem *s = r.FindItem(Id(dtHighlighting));
    s->Name = QStringLiteral("Hervorhebung grün");
    // With false, each value is stored as given, and a page orientation is accepted on a text
    // style.
    s->SetStyleProperty(sipPageOrientation, QStringLiteral("1"), false);
    s->SetStyleProperty(sipFontName, QStringLiteral("Liberation Sans"), false);
    s->SetStyleProperty(sipParaLineHeight, QStringLiteral("150"), false);
    const QString xml = r.SaveToXML();
    QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
    QVERIFY(!xml.contains(QStringLiteral("\n  "))); // not indented
    // Every character fits Windows-1252, so toLatin1 below can encode the text as the header
    // declares.
    QVERIFY(IsCp1252Representable(xml));
    // The script reads the bytes from stdin and prints the root tag with its child tags. It then
    // prints one line per style: name, type, id, basedon, and each child as tag=text.
    const char *script = R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.fromstring(sys.stdin.buffer.read())
print(root.tag, [c.tag for c in root])
for s in root.find('styles'):
    print(s.get('name'), s.get('type'), s.get('id'), s.get('basedon'), ' '.join('%s=%s' % (c.tag, c.text) for c in s))
)PY";
    QByteArray out, err;
    // The text is piped as Latin-1 bytes, matching its declaration; exit code 0 and an empty
    // stderr mean Python parsed it.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), QString::fromUtf8(script)}, &out, &err,
                                   xml.toLatin1()),
             0);
    QVERIFY2(err.isEmpty(), err.constData());
    const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines[0], QStringLiteral("repository ['styles']"));
    QCOMPARE(lines[5], QStringLiteral("Überschrift 1 0 {8FA477FE-3AE0-45EC-8FF6-A36B2168A2FA} "
                                      "{F5584971-CDC4-4977-8C4A-A13B992C8291} fsiz=14 fbol=-1"));
    // Children come in property order, not in the order they were set: pafor was set first but
    // comes last, and the built-in fcol stays between the new ones.
    QCOMPARE(lines[10], QStringLiteral("Hervorhebung grün 0 {56C8D198-8D32-4AD4-963C-A3B0FE445E65} "
                                       "{F5584971-CDC4-4977-8C4A-A13B992C8291} fnam=Liberation Sans fcol=32768 "
                                       "pslh=150 pafor=1"));
    // A style with no base and no own properties prints nothing after its basedon attribute.
    QCOMPARE(lines[11], QStringLiteral("Standard Auswertungen 0 {1E0AA28A-46B2-4306-B40E-A3C31A95DC40} "
                                       "{00000000-0000-0000-0000-000000000000}"));
  }

  void DefaultRepositories_data()
  {
    QTest::addColumn<bool>("Print");
    QTest::addColumn<QString>("Style");
    QTest::addColumn<QString>("Own");
    // Names each row by repository kind and style display name, and expects the style's own
    // properties in the form Own gives.
    const auto add = [](bool APrint, TbfwDefaultTextStyle AStyle, const char *AOwn) {
      QTest::addRow("%s %s", APrint ? "print" : "dialogs", qPrintable(bfwDefaultTextStyleDef(AStyle).Name))
          << APrint << GUIDToString(bfwDefaultTextStyleDef(AStyle).ID) << QString::fromUtf8(AOwn);
    };
    // Page styles, "Hervorhebung", "Adressblock" and "Standard Auswertungen" match in both
    // repositories. The landscape page sets nothing itself and inherits from "Auswertungen".
    for (bool print : {false, true}) {
      add(print, dpStandard, "pasl=100 past=100 pasr=100 pasb=100 pafh=60 pahh=200 loal=1 loto=0 lowi=0 lohe=0 "
                             "pafo=A4 pafor=0");
      add(print, dpStandardLandscape, "");
      add(print, dpLetter, "pasl=300 past=100 pasr=100 pasb=100 pafh=60 pahh=400 loal=1 loto=0 lowi=0 lohe=0 "
                           "pafo=A4 pafor=0");
      add(print, dtHighlighting, "fcol=32768");
      add(print, dtAddressblock, "");
      add(print, drStandard, "");
    }
    // The dialog repository uses Tahoma 8 with headings of 12 and 10, while print uses Arial 10
    // with 14 and 12.
    add(false, dtStandard, "fnam=Tahoma fsiz=8");
    add(false, dtHeading1, "fsiz=12 fbol=-1");
    add(false, dtHeading2, "fsiz=10 fbol=-1");
    add(true, dtStandard, "fnam=Arial fsiz=10");
    add(true, dtHeading1, "fsiz=14 fbol=-1");
    add(true, dtHeading2, "fsiz=12 fbol=-1");
  }
  void DefaultRepositories()
  {
    QFETCH(bool, Print);
    QFETCH(QString, Style);
    QFETCH(QString, Own);
    TbfwTextStylesRepository r;
    r.LoadFromXML(Print ? bfwTextStylesPrintDefault() : bfwTextStylesDialogsDefault());
    // Both repositories hold exactly the 11 built-ins.
    QCOMPARE(r.Count(), 11);
    // The :: reaches the helper function, which the fetched variable Own hides.
    QCOMPARE(::Own(r.FindItem(StringToGUID(Style))), Own);
  }

  void Conversions_data()
  {
    QTest::addColumn<double>("Cm");
    QTest::addColumn<int>("Units");
    // Centimetres become units times 100, rounded half to even. 0.125 gives 12.5, rounded to 12;
    // 0.375 gives 37.5, rounded to 38; -0.125 gives -12.5, rounded to -12. Both fractions are
    // exact in binary, so these are true ties.
    QTest::newRow("2.5") << 2.5 << 250;
    QTest::newRow("half to even down") << 0.125 << 12;
    QTest::newRow("half to even up") << 0.375 << 38;
    QTest::newRow("negative") << -0.125 << -12;
    QTest::newRow("0.1") << 0.1 << 10;
  }
  void Conversions()
  {
    QFETCH(double, Cm);
    QFETCH(int, Units);
    QCOMPARE(CmToStyleUnits(Cm), Units);
    // The reverse divides by 100: 250 units are 2.5 cm.
    QCOMPARE(StyleUnitsToCm(250), 2.5);
  }

  void Colors()
  {
    // A Windows colour integer holds red in its lowest byte. 32768 is 0x008000, which is green
    // 128; 0x0000FF is red and 0xFF0000 is blue.
    QCOMPARE(WindowsColorToColor(32768), QColor(0, 128, 0));
    QCOMPARE(WindowsColorToColor(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(WindowsColorToColor(0xFF0000), QColor(0, 0, 255));
    // The value with the top bit set, as tested, gives black.
    QCOMPARE(WindowsColorToColor(int(0x80000008)), QColor(0, 0, 0));
    // The reverse packs red into the low byte: (0x12, 0x34, 0x56) becomes 0x563412.
    QCOMPARE(ColorToWindowsColor(QColor(0x12, 0x34, 0x56)), 0x563412);
  }

  void TemplatesAndCanvas()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    const TbfwTextStylesRepositoryItem *green = r.FindItem(Id(dtHighlighting));
    TRichStyleTemplate own;
    // With false, only the style's own colour is valid and no paragraph property is.
    green->ApplyToTemplateStyle(own, false);
    QCOMPARE(own.ValidTextProperties, TRichTextProperties(rtfColor));
    QCOMPARE(own.ValidParaProperties, TRichParaProperties(0));
    QCOMPARE(own.TextStyle.Color, QColor(0, 128, 0));
    TRichStyleTemplate all;
    // With true, every text property is valid and filled from the chain, such as Arial 10 from
    // "Standard". Four paragraph properties are valid too, with line spacing 100.
    green->ApplyToTemplateStyle(all, true);
    QCOMPARE(all.ValidTextProperties, rtfAllText);
    QCOMPARE(all.ValidParaProperties,
             TRichParaProperties(rtpAlignment | rtpSpaceBefore | rtpSpaceAfter | rtpLineSpacing));
    QCOMPARE(all.TextStyle.FontName, QStringLiteral("Arial"));
    QCOMPARE(all.TextStyle.Size, 10);
    QCOMPARE(all.ParaStyle.LineSpacing, 100);
    QFont font;
    QColor color;
    // ApplyCanvas fills the QFont and colour from the chain: 14 pt and bold from "Überschrift 1",
    // and black, since neither style in that chain sets a colour.
    r.FindItem(Id(dtHeading1))->ApplyCanvas(font, color);
    QCOMPARE(font.pointSize(), 14);
    QVERIFY(font.bold());
    QCOMPARE(color, QColor(0, 0, 0));
  }
};

TRALO_TEST(TextStyles)
#include "tst_TextStyles.moc"
