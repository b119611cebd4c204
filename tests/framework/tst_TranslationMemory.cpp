/*
 * Loads translation memories from a .qtmx file and looks up texts in them, including through the
 * localization layer, which holds one memory between nested begin and end calls. The rows loaded
 * are compared with what an independent Python parser derives from the same fixture. Broken files,
 * entity declarations, a Latin-1 file, very long texts and a file over 12 MB are also covered. The
 * memory is read from MemoryFile() whatever file name the constructor is given, and init deletes
 * that file before each slot, so each slot writes the file it needs first.
 */
#include "LanguageFixtures.h"
#include "TraloTest.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwTranslationMemory.h"
#include "framework/ubfwlocApp.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace LanguageFixtures;

namespace {

// The memory file sits next to the program's INI file, with the extension qtmx.
QString MemoryFile() { return TbfwWindows::GetMyFilenameINI(QStringLiteral("qtmx")); }

bool PutFixtureMemory()
{
  return TraloTest::WriteFile(MemoryFile(), TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("translations/TraloCalculation.qtmx"))));
}

// The rows Python's own XML parser derives from the fixture.
QJsonArray PythonRows(const QString &AFrom, const QString &ATo)
{
  QByteArray out, err;
  // The script receives the file and both language codes, and prints a JSON array of rows.
  const int rc = TraloTest::RunProgram(
      TraloTest::Python3(),
      {TraloTest::Fixture(QStringLiteral("translations/derive_qtmx.py")), MemoryFile(), AFrom, ATo}, &out, &err);
  // On failure it only warns and returns an empty array, which the caller then rejects.
  if (rc != 0)
    qWarning("python3 failed (%d): %s", rc, err.constData());
  return QJsonDocument::fromJson(out).array();
}

// Walks the table from its first record to the end and collects text, translated and context, so
// the comparison also checks the row order.
QJsonArray TableRows(TbfwTranslationMemory &AMemory)
{
  QJsonArray rows;
  TBCMemData &t = AMemory.Table();
  for (t.First(); !t.Eof(); t.Next())
    rows.append(QJsonArray{t.FieldByName(QStringLiteral("text")).AsString(),
                           t.FieldByName(QStringLiteral("translated")).AsString(),
                           t.FieldByName(QStringLiteral("context")).AsString()});
  return rows;
}

} // namespace

class TranslationMemory : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void init()
  {
    Reset();
    QFile::remove(MemoryFile());
  }
  void cleanupTestCase()
  {
    Reset();
    TbfwWindows::SetMyFilename(QString());
  }

  void RowsAsPythonReadsThem_data()
  {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("de to fr") << "de" << "fr";
    QTest::newRow("upper-case codes") << "DE" << "FR";
    QTest::newRow("de to en") << "de" << "en";
    QTest::newRow("fr to de") << "fr" << "de";
  }
  void RowsAsPythonReadsThem()
  {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QVERIFY(PutFixtureMemory());
    TbfwTranslationMemory tm(QStringLiteral("ignored.qtmx"), from, to);
    // Language codes are stored in lower case.
    QCOMPARE(tm.FromLanguage(), from.toLower());
    QCOMPARE(tm.ToLanguage(), to.toLower());
    // The file name given is kept, even though the memory was read from MemoryFile().
    QCOMPARE(tm.Filename(), QStringLiteral("ignored.qtmx"));
    QVERIFY(tm.Loaded());
    const QJsonArray expected = PythonRows(from, to);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(TableRows(tm), expected);
  }

  void Lookups_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("result");
    QTest::newRow("plain") << "Büro" << true << "Bureau";
    // A lookup ignores case.
    QTest::newRow("without case") << "bÜRO" << true << "Bureau";
    QTest::newRow("upper-case xml:lang") << "teppich" << true << "Moquette";
    // An entry without a target, or with an empty one, is still found, and the text is left as it
    // is.
    QTest::newRow("no target: the source") << "Treppenhaus" << true << "Treppenhaus";
    QTest::newRow("empty target: the source") << "Fenster" << true << "Fenster";
    QTest::newRow("first target of the entry") << "Grünfläche" << true << "Espace vert";
    // Character entities are decoded, so "&" and "<...>" match the decoded text.
    QTest::newRow("entities") << QString::fromUtf8("Küche & Bad <EG> 12\u00a0m² €") << true
                              << QString::fromUtf8("Cuisine & bain <RdC> 12\u00a0m² €");
    QTest::newRow("empty text") << "" << false << "";
    // Only a whole text matches. A prefix is not found.
    QTest::newRow("part of a text") << "Bür" << false << "Bür";
    QTest::newRow("unknown") << "Lager" << false << "Lager";
  }
  void Lookups()
  {
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, result);
    QVERIFY(PutFixtureMemory());
    TbfwTranslationMemory tm(QString(), QStringLiteral("de"), QStringLiteral("fr"));
    // Translate changes its argument in place and returns whether an entry was found. On a miss,
    // the text is unchanged.
    QCOMPARE(tm.Translate(text), found);
    QCOMPARE(text, result);
  }

  // "Büro" and "BÜRO" are one source: the first entry wins.
  void DuplicateSourceFirstWins()
  {
    QVERIFY(PutFixtureMemory());
    TbfwTranslationMemory tm(QString(), QStringLiteral("de"), QStringLiteral("fr"));
    QString s = QStringLiteral("BÜRO");
    QVERIFY(tm.Translate(s));
    QCOMPARE(s, QStringLiteral("Bureau"));
  }

  void MissingOrBrokenFileIsEmpty_data()
  {
    QTest::addColumn<QByteArray>("content");
    // How the reason begins; empty for a memory that loads.
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "Die Datei \"";
    QTest::newRow("not XML") << QByteArray("kein XML <entry") << "Zeile 1: ";
    QTest::newRow("only a root") << QByteArray("<translations/>") << "";
    // Entries read before the fault do not stay.
    QTest::newRow("cut off") << QByteArray("<m><e><text xml:lang=\"de\">B\xc3\xbcro</text></e><e><text xml:lang=")
                             << "Zeile 1: ";
    // Any entity declaration rejects the whole file, even an internal one.
    QTest::newRow("entity declarations") << QByteArray(
        "<!DOCTYPE m [<!ENTITY b \"B\xc3\xbcro\">]><m><e><text xml:lang=\"de\">B\xc3\xbcro</text></e><e><text xml:lang=\"de\">&b;</text></e></m>")
                                         << "Das XML-Dokument enthält Entitätsdeklarationen";
    QTest::newRow("undeclared entity") << QByteArray("<m><e><text xml:lang=\"de\">B\xc3\xbcro&b;</text></e></m>")
                                       << "Zeile 1: ";
    QTest::newRow("external entity") << QByteArray(
        "<!DOCTYPE m [<!ENTITY b SYSTEM \"file:///etc/hostname\">]><m><e><text xml:lang=\"de\">B\xc3\xbcro</text></e></m>")
                                     << "Das XML-Dokument enthält Entitätsdeklarationen";
  }
  void MissingOrBrokenFileIsEmpty()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // The "missing" row writes nothing, since init already removed the file.
    if (!content.isEmpty())
      QVERIFY(TraloTest::WriteFile(MemoryFile(), content));
    TbfwTranslationMemory tm(QString(), QStringLiteral("de"), QStringLiteral("fr"));
    QCOMPARE(tm.Count(), 0);
    // Only a file that parses counts as read, even without entries.
    QCOMPARE(tm.Loaded(), content == "<translations/>");
    // An empty memory says why.
    QVERIFY2(reason.isEmpty() ? tm.LastError().isEmpty() : tm.LastError().startsWith(reason), qPrintable(tm.LastError()));
    QString error;
    // The static Check gives the same verdict and the same error text as loading through the
    // constructor.
    QCOMPARE(TbfwTranslationMemory::Check(MemoryFile(), error), tm.Loaded());
    QCOMPARE(error, tm.LastError());
    QString s = QStringLiteral("Büro");
    QVERIFY(!tm.Translate(s));
    QCOMPARE(s, QStringLiteral("Büro"));
  }

  // Beyond the 10 MB the parser takes in one piece, a memory loads whole:
  // the last entry is found as well as the first.
  void LargeMemoryLoadsWhole()
  {
    const int entries = 60000;
    QFile f(MemoryFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<translations>\n");
    for (int i = 0; i < entries; ++i)
      f.write(QStringLiteral("<entry context=\"Raum\"><text xml:lang=\"de\">Büro %1 im Erdgeschoss, "
                             "Unterhaltsreinigung</text><text xml:lang=\"fr\">Bureau %1 au rez-de-chaussée, "
                             "nettoyage d'entretien</text><text xml:lang=\"it\">Ufficio %1 al pianterreno, pulizia "
                             "di manutenzione</text></entry>\n")
                  .arg(i)
                  .toUtf8());
    f.write("</translations>\n");
    f.close();
    QVERIFY(f.size() > 12 * 1000 * 1000);
    TbfwTranslationMemory tm(QString(), QStringLiteral("de"), QStringLiteral("it"));
    QVERIFY2(tm.Loaded(), qPrintable(tm.LastError()));
    QCOMPARE(tm.Count(), entries);
    // Checks the first, the middle and the last entry.
    for (int i : {0, entries / 2, entries - 1}) {
      QString s = QStringLiteral("BÜRO %1 IM ERDGESCHOSS, UNTERHALTSREINIGUNG").arg(i);
      QVERIFY(tm.Translate(s));
      QCOMPARE(s, QStringLiteral("Ufficio %1 al pianterreno, pulizia di manutenzione").arg(i));
      // Records keep file order, counted from 1. After a hit, the table is left on the matching
      // record.
      QCOMPARE(tm.Table().RecNo(), i + 1);
    }
  }

  // The file's own encoding; texts nested in a text element count.
  void Latin1File()
  {
    // The bytes are Latin-1, as the declaration says. The declared encoding, not UTF-8, is used to
    // decode them.
    QVERIFY(TraloTest::WriteFile(MemoryFile(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                               "<m><e context=\"R\xe4ume\"><text xml:lang=\"de\">B\xfcro</text>"
                                               "<text xml:lang=\"fr\">Bureau <b>cl\xe9</b> &amp; co</text></e></m>"));
    TbfwTranslationMemory tm(QString(), QStringLiteral("de"), QStringLiteral("fr"));
    QCOMPARE(tm.Count(), 1);
    QString s = QStringLiteral("BÜRO");
    QVERIFY(tm.Translate(s));
    // Text inside the nested b element is included, and &amp; is decoded.
    QCOMPARE(s, QStringLiteral("Bureau clé & co"));
    QCOMPARE(tm.Table().FieldByName(QStringLiteral("context")).AsString(), QStringLiteral("Räume"));
  }

  void LongTextsStayWhole()
  {
    // 4004 characters of source and 5000 of target, to check that neither text is cut short.
    const QString source = QString(4000, QLatin1Char('a')) + QStringLiteral("ende");
    const QString target = QString(5000, QLatin1Char('b'));
    QVERIFY(TraloTest::WriteFile(MemoryFile(), (QStringLiteral("<m><e><text xml:lang=\"de\">") + source +
                                                QStringLiteral("</text><text xml:lang=\"fr\">") + target +
                                                QStringLiteral("</text></e></m>"))
                                                   .toUtf8()));
    TbfwTranslationMemory tm(QString(), QStringLiteral("de"), QStringLiteral("fr"));
    // The lookup ignores case here as well.
    QString s = source.toUpper();
    QVERIFY(tm.Translate(s));
    QCOMPARE(s, target);
  }

  void NoModuleTranslatesNothing()
  {
    QVERIFY(PutFixtureMemory());
    TlocApplication &loc = bfwApplication().Localization();
    // No different language is active, so TranslationBegin opens no memory and does not raise the
    // counter.
    QVERIFY(!loc.IsDifferentLanguage());
    loc.TranslationBegin();
    QCOMPARE(loc.TranslationCounter(), 0);
    QVERIFY(!loc.TranslationMemory());
    QString s = QStringLiteral("Büro");
    QVERIFY(!loc.TranslateString(s));
    QCOMPARE(s, QStringLiteral("Büro"));
    loc.TranslationEnd();
    QCOMPARE(loc.TranslationCounter(), 0);
  }

  // The memory goes to the module's language ("FRS" and "FR" are French),
  // lives between the outermost begin and end and is read once.
  void NestedPairsShareOneMemory_data()
  {
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("lcid");
    QTest::newRow("FRA") << "FRA" << 1036;
    QTest::newRow("FRS") << "FRS" << 4108;
    QTest::newRow("FR") << "FR" << 12;
  }
  void NestedPairsShareOneMemory()
  {
    QFETCH(QString, module);
    QFETCH(int, lcid);
    QVERIFY(PutFixtureMemory());
    // Installs a French module under the row's code. After that, the active language code must be
    // that code.
    QVERIFY(PutFrench(module));
    QVERIFY(SetNewResourceFile(lcid, lrfKeepFormats));
    TlocApplication &loc = bfwApplication().Localization();
    QCOMPARE(loc.GetActiveLanguageCode(), module);

    loc.TranslationBegin();
    TbfwTranslationMemory *first = loc.TranslationMemory();
    QVERIFY(first);
    QCOMPARE(first->FromLanguage(), QStringLiteral("de"));
    QCOMPARE(first->ToLanguage(), QStringLiteral("fr"));
    // The second begin reuses the same memory and raises the counter to 2.
    loc.TranslationBegin();
    QCOMPARE(loc.TranslationMemory(), first);
    QCOMPARE(loc.TranslationCounter(), 2);
    QString s = QStringLiteral("Büro");
    QVERIFY(loc.TranslateString(s));
    QCOMPARE(s, QStringLiteral("Bureau"));
    // After one end the counter is still above zero, so the memory still translates.
    loc.TranslationEnd();
    s = QStringLiteral("Teppich");
    QVERIFY(loc.TranslateString(s));
    QCOMPARE(s, QStringLiteral("Moquette"));
    loc.TranslationEnd();
    // The outermost end releases the memory, and lookups fail again.
    QVERIFY(!loc.TranslationMemory());
    s = QStringLiteral("Büro");
    QVERIFY(!loc.TranslateString(s));
    // An extra end does not go below zero.
    loc.TranslationEnd();
    QCOMPARE(loc.TranslationCounter(), 0);
  }
};

TRALO_TEST(TranslationMemory)
#include "tst_TranslationMemory.moc"
