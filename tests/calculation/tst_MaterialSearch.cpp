// The articles of the extension files and the search over them: rows as
// Python's own XML parser reads the fixtures, unreadable files named, and
// the search text taken as a value.
#include "tests/testmain/TraloTest.h"

#include "calculation/uMaterialDatenbank.h"
#include "calculation/uVorlagenDateien.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlCurrency.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Resolves a name inside the material folder of the test fixtures, so "reinigung.qlma" names the
// fixture "material/reinigung.qlma".
QString Material(const QString &AName) { return TraloTest::Fixture(QStringLiteral("material/") + AName); }

// Stores AFiles as the extension files and saves them to the registry. With an empty list it
// clears them, which init and cleanup use so each test starts and ends with no extension file
// registered.
void Register(const QStringList &AFiles)
{
  TVorlagenDateien L;
  L.SetFiles(TVorlagenDateien::ftErweiterung, AFiles);
  L.SaveToRegistry();
}

// "source|title|nr|type|price" per article, as xml.etree reads the files.
QStringList PythonRows(const QStringList &AFiles)
{
  // The script numbers each file by its position in AFiles and skips a file it cannot parse, so
  // later files keep their index. Type "1" gives 100, any other or unreadable type gives 900. A
  // price Decimal cannot read gives 0, and prices print with two decimals. For example, an article
  // of the fourth file with type 1 and price 5 prints as "3|…|…|100|5.00".
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(
      TraloTest::Python3(),
      QStringList{QStringLiteral("-c"),
                  QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                 "from decimal import Decimal\n"
                                 "for i, f in enumerate(sys.argv[1:]):\n"
                                 "  try:\n"
                                 "    root = ET.parse(f).getroot()\n"
                                 "  except Exception:\n"
                                 "    continue\n"
                                 "  for a in root:\n"
                                 "    t = a.findtext('type') or ''\n"
                                 "    try: n = int(t)\n"
                                 "    except ValueError: n = 0\n"
                                 "    try: p = Decimal(a.findtext('price') or '')\n"
                                 "    except Exception: p = Decimal(0)\n"
                                 "    print('%d|%s|%s|%d|%.2f' % (i, a.findtext('text_de') or '', "
                                 "a.findtext('nr') or '', 100 if n == 1 else 900, p))\n")} +
          AFiles,
      &Out, &Err);
  // On a failing interpreter its error output goes to the warning log; whatever was printed before
  // is still returned.
  if (Rc != 0)
    qWarning() << Err;
  // SkipEmptyParts drops the empty piece after the last newline.
  return QString::fromUtf8(Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Walks AData from First to Eof and writes each record in the same five-field layout as
// PythonRows, leaving the cursor at the end. The price goes through the currency type with two
// decimals, so 12.5 reads "12.50".
QStringList Rows(TDataSet &AData)
{
  QStringList L;
  for (AData.First(); !AData.Eof(); AData.Next())
    L << QStringLiteral("%1|%2|%3|%4|%5")
             .arg(AData.FieldByName(QStringLiteral("Source")).AsInteger())
             .arg(AData.FieldByName(QStringLiteral("Title")).AsString(), AData.FieldByName(QStringLiteral("Nr")).AsString())
             .arg(AData.FieldByName(QStringLiteral("Type")).AsInteger())
             .arg(AData.FieldByName(QStringLiteral("Price")).AsCurrency().ToDouble(), 0, 'f', 2);
  return L;
}

} // namespace

class MaterialSearch : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void init() { Register({}); }
  void cleanup() { Register({}); }

  // Every article of every extension file, in file and document order; a
  // broken and a missing file are skipped and named, the others keep their
  // index among the extension files.
  void LoadsWhatPythonReads()
  {
    QTemporaryDir Dir;
    const QStringList Files{Material(QStringLiteral("reinigung.qlma")), Material(QStringLiteral("kaputt.qlma")),
                            Dir.filePath(QStringLiteral("fehlt.qlma")), Material(QStringLiteral("geraete.qlmax"))};
    // A template in between does not count as an extension file.
    TVorlagenDateien L;
    // The template path is added between the second and third file; each of the five AddFile calls
    // must succeed.
    for (const QString &F : Files.mid(0, 2) + QStringList{QStringLiteral("/srv/vorlage.qlte")} + Files.mid(2))
      QVERIFY(L.AddFile(F));
    L.SaveToRegistry();

    TMemTable Data;
    MaterialFelderAnlegen(Data);
    Data.Open();
    QStringList Failed;
    MaterialienLaden(Data, Failed);
    // Only the broken and the missing file are reported, in list order.
    QCOMPARE(Failed, (QStringList{Files.at(1), Files.at(2)}));
    // The Python side gets the four extension files without the template, so its indices are
    // positions among extension files only: the .qlmax file is index 3 although it was the fifth
    // path added.
    const QStringList Expected = PythonRows(Files);
    QCOMPARE(Expected.size(), 8);
    QCOMPARE(Rows(Data), Expected);
    // The cases the format leaves to the reader, spelled out once.
    QVERIFY(Expected.contains(QStringLiteral("0|Scheuermilch|SC-100|100|12.50")));
    // A type other than 1 gives 900, and a price that cannot be read as a number gives 0.00.
    QVERIFY(Expected.contains(QStringLiteral("0|Glasreiniger|GL-7|900|0.00")));
    QVERIFY(Expected.contains(QStringLiteral("0|O'Brien Politur|OB-1|900|3.20")));
    // An article without a German title yields an empty title field, not a missing row.
    QVERIFY(Expected.contains(QStringLiteral("0||X-9|100|5.00")));
    QVERIFY(Expected.contains(QStringLiteral("3|Überzug Mop|UE-1|900|9.90")));
  }

  // With init having cleared the registry, loading finds nothing and reports nothing.
  void NoExtensionFile()
  {
    TMemTable Data;
    MaterialFelderAnlegen(Data);
    Data.Open();
    QStringList Failed;
    MaterialienLaden(Data, Failed);
    QVERIFY(Data.IsEmpty());
    QVERIFY(Failed.isEmpty());
  }

  void Search_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nr");
    QTest::addColumn<bool>("matches");
    QTest::newRow("beginning of the title") << "sc" << "Scheuermilch" << "X" << true;
    QTest::newRow("capitals") << "SC" << "Scheuermilch" << "X" << true;
    QTest::newRow("beginning of the number") << "sc" << "Wischer" << "sc-200" << true;
    // Plain text only matches at the start of the title or the number, so "rub" inside
    // "Bodenschrubber" fails.
    QTest::newRow("inside is no beginning") << "rub" << "Bodenschrubber" << "BS-1" << false;
    QTest::newRow("star: anywhere") << "*rub" << "Bodenschrubber" << "BS-1" << true;
    QTest::newRow("percent: anywhere") << "%rub" << "Bodenschrubber" << "BS-1" << true;
    // "_l" stands for one character followed by "l", which "Gl" at the start of "Glasreiniger"
    // satisfies.
    QTest::newRow("underscore: one character") << "_l" << "Glasreiniger" << "GL-7" << true;
    QTest::newRow("apostrophe is a character") << "o'b" << "O'Brien Politur" << "OB-1" << true;
    QTest::newRow("apostrophe must be there") << "o'b" << "Obst" << "OB-1" << false;
    QTest::newRow("umlaut, any case") << "MÜ" << "Müllsäcke" << "X" << true;
    QTest::newRow("blanks trimmed") << "  sc " << "Scheuermilch" << "X" << true;
    // Empty and blank search text match every article, even one with an empty number.
    QTest::newRow("empty: everything") << "" << "Glas" << "" << true;
    QTest::newRow("blank: everything") << "   " << "Glas" << "" << true;
    QTest::newRow("no match") << "zz" << "Glas" << "GL-7" << false;
    // Text in filter syntax is only a search value, and here it matches neither title nor number.
    QTest::newRow("filter syntax is text") << "x' OR '1'='1" << "Glas" << "GL-7" << false;
  }
  void Search()
  {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, nr);
    QFETCH(bool, matches);
    // The search is built once from the raw text and then asked about one title and number pair.
    QCOMPARE(TMaterialSuche(text).Matches(title, nr), matches);
  }
};

TRALO_TEST(MaterialSearch)
#include "tst_MaterialSearch.moc"
