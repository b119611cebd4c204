// The user's template and extension file list in option 2-7.
#include "tests/testmain/TraloTest.h"

#include "calculation/uVorlagenDateien.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwOptions.h"

#include <QTest>

namespace {

// Returns the stored list option (category 2, key 7) of the current registry set. The tests read
// and write its string directly, and a newly constructed TVorlagenDateien loads its entries from
// it.
TbfwOptionValue *Option() { return bfwApplication().Options().RegistryCurrent()->GetOption(2, 7); }

// Wraps GetFiles, which fills an out-parameter, so a list of one type can be compared in a single
// QCOMPARE.
QStringList Files(const TVorlagenDateien &AList, int AType)
{
  QStringList L;
  AList.GetFiles(AType, L);
  return L;
}

} // namespace

class VorlagenDateien : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Clears the stored list before each test, so every TVorlagenDateien a test constructs starts
  // empty unless that test writes the option first.
  void init() { Option()->SetAsString(QString()); }

  // Each row pairs a path with the type GetFileType must report. Only the extension after the last
  // dot of the file name counts, and case does not matter: "/srv/x.qlte/datei" and "/srv/qlte" are
  // not templates.
  void FileType_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("template") << QStringLiteral("/srv/a.qlte") << 0;
    QTest::newRow("extension") << QStringLiteral("/srv/b.qlma") << 1;
    QTest::newRow("extension x") << QStringLiteral("/srv/c.qlmax") << 1;
    QTest::newRow("capital QLMAX") << QStringLiteral("/srv/D.QLMAX") << 1;
    QTest::newRow("mixed Qlte") << QStringLiteral("/srv/e.Qlte") << 0;
    QTest::newRow("text file") << QStringLiteral("/srv/f.txt") << 12;
    QTest::newRow("no extension") << QStringLiteral("/srv/qlte") << 12;
    QTest::newRow("dot in the folder only") << QStringLiteral("/srv/x.qlte/datei") << 12;
    QTest::newRow("trailing dot") << QStringLiteral("/srv/g.") << 12;
  }
  void FileType()
  {
    QFETCH(QString, name);
    QFETCH(int, type);
    QCOMPARE(TVorlagenDateien::GetFileType(name), type);
    TVorlagenDateien L;
    // AddFile returns true only for a recognised type, and only then does the list grow by one
    // entry.
    QCOMPARE(L.AddFile(name), type != 12);
    QCOMPARE(L.Count(), type != 12 ? 1 : 0);
  }

  // Names with blanks, commas and quotes come back as they were stored.
  void RoundTrip()
  {
    const QStringList Templates{QStringLiteral("/srv/Vorlagen Büro/a b.qlte"), QStringLiteral("/srv/x,y.qlte"),
                                QStringLiteral("/srv/\"zitat\".qlte"), QStringLiteral("/srv/plain.qlte")};
    const QStringList Extensions{QStringLiteral("/srv/Material, neu.qlmax")};
    {
      TVorlagenDateien L;
      L.SetFiles(0, Templates);
      L.SetFiles(1, Extensions);
      L.SaveToRegistry();
    }
    // An entry containing a blank, comma or quote is wrapped in double quotes, and inner quotes
    // are doubled. Plain entries stay bare. Templates come first, then extensions, each kind in
    // the order it was set.
    QCOMPARE(Option()->AsString(),
             QStringLiteral("\"/srv/Vorlagen Büro/a b.qlte\",\"/srv/x,y.qlte\",\"/srv/\"\"zitat\"\".qlte\","
                            "/srv/plain.qlte,\"/srv/Material, neu.qlmax\""));
    // A fresh object parses the option again; equal lists show the quoting is undone exactly.
    TVorlagenDateien Again;
    QCOMPARE(Files(Again, 0), Templates);
    QCOMPARE(Files(Again, 1), Extensions);
  }

  void Environment()
  {
    qputenv("TRALO_VORLAGEN_ORDNER", "/daten/vorlagen");
    qunsetenv("TRALO_NICHT_GESETZT");
    // A %NAME% that names a set environment variable is replaced. An unset name and a lone % stay
    // literal. For example, "/srv/%TRALO_VORLAGEN_ORDNER%%x.qlma" becomes "/srv/" +
    // "/daten/vorlagen" + "%x.qlma".
    Option()->SetAsString(QStringLiteral("%TRALO_VORLAGEN_ORDNER%/a.qlte,%TRALO_NICHT_GESETZT%/b.qlte,"
                                         "/srv/100%.qlte,/srv/%TRALO_VORLAGEN_ORDNER%%x.qlma"));
    TVorlagenDateien L;
    QCOMPARE(Files(L, 0), (QStringList{QStringLiteral("/daten/vorlagen/a.qlte"),
                                       QStringLiteral("%TRALO_NICHT_GESETZT%/b.qlte"), QStringLiteral("/srv/100%.qlte")}));
    QCOMPARE(Files(L, 1), QStringList{QStringLiteral("/srv//daten/vorlagen%x.qlma")});
    L.SaveToRegistry();
    // Saving writes the expanded path, not the %NAME% form it was read from.
    QVERIFY(Option()->AsString().startsWith(QStringLiteral("/daten/vorlagen/a.qlte,")));
  }

  void AddAndRemove()
  {
    TVorlagenDateien L;
    QVERIFY(L.AddFile(QStringLiteral("/srv/a.qlte")));
    // A duplicate still returns true but adds no second entry.
    QVERIFY(L.AddFile(QStringLiteral("/srv/a.qlte")));
    QCOMPARE(L.Count(), 1);
    // Linux file names differ by case.
    QVERIFY(L.AddFile(QStringLiteral("/srv/A.qlte")));
    QCOMPARE(L.Count(), 2);
    QVERIFY(!L.AddFile(QStringLiteral("/srv/notiz.txt")));
    QCOMPARE(L.Count(), 2);
    L.RemoveFile(QStringLiteral("/srv/a.qlte"));
    // Removing a name that is not listed changes nothing.
    L.RemoveFile(QStringLiteral("/srv/fehlt.qlte"));
    QCOMPARE(Files(L, 0), QStringList{QStringLiteral("/srv/A.qlte")});
  }

  // A stored entry of unknown type stays listed, offered by neither kind,
  // and SetFiles replaces only its own kind.
  void UnknownAndSetFiles()
  {
    Option()->SetAsString(QStringLiteral("/srv/a.qlte,/srv/liesmich.txt,/srv/m.qlma"));
    TVorlagenDateien L;
    QCOMPARE(L.Count(), 3);
    // Index 1 is "/srv/liesmich.txt", the entry neither kind's GetFiles returns.
    QCOMPARE(L.FileType(1), 12);
    QCOMPARE(Files(L, 0), QStringList{QStringLiteral("/srv/a.qlte")});
    QCOMPARE(Files(L, 1), QStringList{QStringLiteral("/srv/m.qlma")});
    // "/srv/falsch.doc" is dropped because SetFiles keeps only names of the kind it replaces.
    L.SetFiles(0, {QStringLiteral("/srv/b.qlte"), QStringLiteral("/srv/falsch.doc")});
    QCOMPARE(Files(L, 0), QStringList{QStringLiteral("/srv/b.qlte")});
    QCOMPARE(Files(L, 1), QStringList{QStringLiteral("/srv/m.qlma")});
    L.SaveToRegistry();
    // Entries kept from before stay first, and the replaced kind is appended at the end.
    QCOMPARE(Option()->AsString(), QStringLiteral("/srv/liesmich.txt,/srv/m.qlma,/srv/b.qlte"));
  }
};

TRALO_TEST(VorlagenDateien)
#include "tst_VorlagenDateien.moc"
