// What the style editors show and store: the rows of the style tree and
// the values of one style.
#include "TraloTest.h"

#include "documents/ubfwTextStylesEditing.h"
#include "platform/rtl/rtlGuid.h"

namespace {

QUuid Id(TbfwDefaultTextStyle AStyle) { return bfwDefaultTextStyleDef(AStyle).ID; }

// Each row as "name<parent name" ("-" at the top).
QStringList Rows(TbfwTextStylesTree &ATree)
{
  // The first pass maps each row's ID to its name, so the second pass can name the parent of any
  // row regardless of row order. An FkParent with no matching ID, as on the folder rows, shows
  // "-".
  TMemTable &q = ATree.Styles();
  QHash<int, QString> names;
  for (q.First(); !q.Eof(); q.Next())
    names.insert(q.FieldByName(QStringLiteral("ID")).AsInteger(), q.FieldByName(QStringLiteral("StyleName")).AsString());
  QStringList r;
  for (q.First(); !q.Eof(); q.Next())
    r << q.FieldByName(QStringLiteral("StyleName")).AsString() + QLatin1Char('<') +
             names.value(q.FieldByName(QStringLiteral("FkParent")).AsInteger(), QStringLiteral("-"));
  return r;
}

QString Own(const TbfwTextStylesRepositoryItem *AItem)
{
  QStringList r;
  // Lists the own properties in property order as "tag=value", the same form the repository tests
  // use.
  for (int i = 0; i < StyleItemPropertyCount; ++i)
    if (AItem->UsedStyleProperties.Contains(TbfwStyleItemProperty(i)))
      r << bfwStyleItemPropertyTag(TbfwStyleItemProperty(i)) + QLatin1Char('=') +
               AItem->GetStyleProperty(TbfwStyleItemProperty(i), false);
  return r.join(QLatin1Char(' '));
}

} // namespace

class TextStylesEditing : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void TreeOfTheDefaults()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwTextStylesTree t;
    t.Fill(r);
    // Two folder rows come first. Page styles sit under "Seitenvorlagen", text styles without a
    // base under "Text- und Absatzvorlagen", and the rest under their base. "Auswertungen
    // (Querformat)", hidden in the defaults, gets no row.
    QCOMPARE(Rows(t), (QStringList{
                          QStringLiteral("Text- und Absatzvorlagen<-"),
                          QStringLiteral("Seitenvorlagen<-"),
                          QStringLiteral("Auswertungen<Seitenvorlagen"),
                          QStringLiteral("Dokumente<Seitenvorlagen"),
                          QStringLiteral("Standard<Text- und Absatzvorlagen"),
                          QStringLiteral("Überschrift 1<Standard"),
                          QStringLiteral("Überschrift 2<Standard"),
                          QStringLiteral("Aufzählung Zeichen<Standard"),
                          QStringLiteral("Aufzählung Numerisch<Standard"),
                          QStringLiteral("Adressblock<Standard"),
                          QStringLiteral("Hervorhebung<Standard"),
                          QStringLiteral("Standard Auswertungen<Text- und Absatzvorlagen"),
                      }));
    TMemTable &q = t.Styles();
    QVERIFY(q.Locate(QStringLiteral("StyleName"), QStringLiteral("Überschrift 1")));
    // Rows carry GUIDs as text, and CollectionIndex is the repository position (4 for "Überschrift
    // 1"). FkTyp and ImageIndex are 1 for a text style.
    QCOMPARE(q.FieldByName(QStringLiteral("StyleID")).AsString(), GUIDToString(Id(dtHeading1)));
    QCOMPARE(q.FieldByName(QStringLiteral("StyleBasedOn")).AsString(), GUIDToString(Id(dtStandard)));
    QCOMPARE(q.FieldByName(QStringLiteral("CollectionIndex")).AsInteger(), 4);
    QCOMPARE(q.FieldByName(QStringLiteral("FkTyp")).AsInteger(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("ImageIndex")).AsInteger(), 1);
    QVERIFY(q.Locate(QStringLiteral("StyleName"), QStringLiteral("Seitenvorlagen")));
    // A folder row has no repository item, so its CollectionIndex is -1 and its ImageIndex 0.
    QCOMPARE(q.FieldByName(QStringLiteral("CollectionIndex")).AsInteger(), -1);
    QCOMPARE(q.FieldByName(QStringLiteral("ImageIndex")).AsInteger(), 0);
  }

  // A chain of bases that comes round leaves its styles under their folder.
  void TreeWithLoopingBases()
  {
    const QString a = QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000A}");
    const QString b = QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000B}");
    // A and B are based on each other, C on A, and D on itself, so no chain leaves the loop it
    // enters.
    const QString c = QStringLiteral("{AAAAAAAA-0000-0000-0000-00000000000C}");
    TbfwTextStylesRepository r;
    r.LoadFromXML(QStringLiteral("<repository><styles><style id=\"%1\" name=\"A\" basedon=\"%2\"/>"
                                 "<style id=\"%2\" name=\"B\" basedon=\"%1\"/><style id=\"%3\" name=\"C\" "
                                 "basedon=\"%1\"/><style id=\"{AAAAAAAA-0000-0000-0000-00000000000D}\" name=\"D\" "
                                 "basedon=\"{AAAAAAAA-0000-0000-0000-00000000000D}\"/></styles></repository>")
                      .arg(a, b, c));
    // Styles loaded after the 11 built-ins start hidden; they are made visible here so that they
    // get rows.
    for (int i = 11; i < r.Count(); ++i)
      r.Items(i)->Visible = true;
    TbfwTextStylesTree t;
    t.Fill(r);
    const QStringList rows = Rows(t);
    // All four end up directly under the text folder, including C, whose base A has a row. On
    // failure the message lists all rows.
    for (const char *name : {"A", "B", "C", "D"})
      QVERIFY2(rows.contains(QString::fromLatin1(name) + QStringLiteral("<Text- und Absatzvorlagen")),
               qPrintable(rows.join(QLatin1Char(','))));
  }

  // "Überschrift 1" shows its own size and the font of "Standard"; set to
  // the size of "Standard" it keeps no size of its own.
  void SizeLikeTheBaseIsNotKept()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwTextStylesRepositoryItem *h1 = r.FindItem(Id(dtHeading1));
    TbfwTextStyleEditValues v;
    // Load fills every field with the value the chain gives: Arial from "Standard", 14 and bold
    // from the style itself. Line height 100 and alignment 0 appear even though neither style sets
    // them.
    v.Load(*h1);
    QCOMPARE(v.FontName, QStringLiteral("Arial"));
    QCOMPARE(v.FontSize, QStringLiteral("14"));
    QVERIFY(v.Bold);
    QCOMPARE(v.LineHeight, 100);
    QCOMPARE(v.Alignment, 0);
    v.FontSize = QStringLiteral("10");
    // Save compares each field with the bases, and the list names the fonts that Save may write.
    v.Save(*h1, {QStringLiteral("Arial")});
    // Values no base sets count as different and are kept.
    QCOMPARE(Own(h1), QStringLiteral("fcol=0 fbol=-1 fita=0 fund=0 palign=0 psb=0 psa=0 pslh=100"));
    QCOMPARE(h1->GetStyleProperty(sipFontSize, true), QStringLiteral("10"));
    // Unchanged, the style keeps its size.
    TbfwTextStylesRepositoryItem *h2 = r.FindItem(Id(dtHeading2));
    v.Load(*h2);
    v.Save(*h2, {QStringLiteral("Arial")});
    // Saving unchanged values keeps fsiz=12, followed by the same newly written fields.
    QVERIFY(Own(h2).startsWith(QStringLiteral("fsiz=12 fcol=0 fbol=-1")));
  }

  // A font the list lacks is not written: the list must hold the style's
  // own font, installed or not.
  void FontListKeepsTheStyleFont()
  {
    const QStringList installed{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
    // FontList puts the style's font into its alphabetical place among the installed fonts: Tahoma
    // at the end, Arial at the front. An empty name leaves the list as it is.
    QCOMPARE(TbfwTextStyleEditValues::FontList(installed, QStringLiteral("Tahoma")),
             (QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Tahoma")}));
    QCOMPARE(TbfwTextStyleEditValues::FontList(installed, QStringLiteral("Arial")),
             (QStringList{QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}));
    QCOMPARE(TbfwTextStyleEditValues::FontList(installed, QString()), installed);

    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesDialogsDefault());
    TbfwTextStylesRepositoryItem *standard = r.FindItem(Id(dtStandard));
    TbfwTextStyleEditValues v;
    v.Load(*standard);
    // The dialog default "Standard" uses Tahoma, and with Tahoma in the list the font is kept.
    v.Save(*standard, TbfwTextStyleEditValues::FontList(installed, v.FontName));
    QCOMPARE(standard->GetStyleProperty(sipFontName, false), QStringLiteral("Tahoma"));
    // When the list lacks Tahoma, Save writes no font name and the style loses its own one.
    v.Save(*standard, installed);
    QCOMPARE(standard->GetStyleProperty(sipFontName, false), QString());
  }

  void PaperList_data()
  {
    QTest::addColumn<QStringList>("Printer");
    QTest::addColumn<QString>("Style");
    QTest::addColumn<QStringList>("List");
    // The printer's papers come first and the style's paper is appended if missing. A style
    // without paper adds A4, and names over 64 characters are cut to 64.
    QTest::newRow("no printer") << QStringList() << QStringLiteral("A4") << QStringList{QStringLiteral("A4")};
    QTest::newRow("printer without A4") << QStringList{QStringLiteral("Letter")} << QStringLiteral("A4")
                                        << QStringList{QStringLiteral("Letter"), QStringLiteral("A4")};
    QTest::newRow("style's own paper") << QStringList{QStringLiteral("A4"), QStringLiteral("A5")}
                                       << QStringLiteral("Legal")
                                       << QStringList{QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Legal")};
    QTest::newRow("long names cut") << QStringList{QString(70, QLatin1Char('x'))} << QString()
                                    << QStringList{QString(64, QLatin1Char('x')), QStringLiteral("A4")};
  }
  void PaperList()
  {
    QFETCH(QStringList, Printer);
    QFETCH(QString, Style);
    QFETCH(QStringList, List);
    QCOMPARE(TbfwTextStyleEditValues::PaperList(Printer, Style), List);
  }

  // Page styles keep what they set and take the margins in centimetres.
  void PageValues()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    TbfwTextStylesRepositoryItem *landscape = r.FindItem(Id(dpStandardLandscape));
    TbfwTextStyleEditValues v;
    v.Load(*landscape);
    // Margins are shown in centimetres: the inherited units 100, 200 and 60 become 1.0, 2.0 and
    // 0.6.
    QCOMPARE(v.MarginLeft, 1.0);
    QCOMPARE(v.HeaderHeight, 2.0);
    QCOMPARE(v.FooterHeight, 0.6);
    QCOMPARE(v.PageFormat, QStringLiteral("A4"));
    QCOMPARE(v.LogoAlignment, 1);
    // 2.125 cm is 212.5 units, a tie that rounds to the even 212.
    v.MarginLeft = 2.125;
    v.Orientation = 1;
    v.Save(*landscape, {});
    // Saving with an empty font list, the page style keeps only what was changed, pasl and pafor,
    // and no text fields.
    QCOMPARE(Own(landscape), QStringLiteral("pasl=212 pafor=1"));
    // What it set stays when it is set back to the inherited value.
    v.MarginLeft = 1.0;
    v.Save(*landscape, {});
    // Unlike a text style, the 100 equal to the inherited value is kept as its own.
    QCOMPARE(Own(landscape), QStringLiteral("pasl=100 pafor=1"));
  }
};

TRALO_TEST(TextStylesEditing)
#include "tst_TextStylesEditing.moc"
