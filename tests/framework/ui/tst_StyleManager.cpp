/*
 * Tests the style manager's skin handling: how the skin list is ordered from user files and
 * resources, what SetSkin records for resource, user and unknown skins, which skin files the
 * parser accepts, which forms get skinned, and that the shipped skins differ. Each test that needs
 * skin files writes them into a QTemporaryDir and points a fresh TbfwStyleManager at it. Apart
 * from the last test, the shared style manager is never touched.
 */
#include "TraloTest.h"

#include "framework/ubfwStyleManager.h"
#include "framework/ui/ubfwStyleManagerUI.h"

#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A failed QVERIFY here only returns from this helper; the calling test carries on, but QTest has
// already recorded the failure.
void WriteFile(const QString &APath, const QByteArray &AData)
{
  QFile f(APath);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(AData);
}

} // namespace

class StyleManager : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void SkinListOrder_data()
  {
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("resources");
    QTest::addColumn<QStringList>("expected"); // "name:type"
    // With no names at all, Standard is still listed, as a resource skin (type 1).
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{"Standard:1"};
    // Standard comes first, then the user skins (type 2) in their given order, then the other
    // resources in theirs; DefaultUserSkinData is dropped.
    QTest::newRow("user then resources")
        << QStringList{"Seven", "Blau"} << QStringList{"Standard", "Nacht", "DefaultUserSkinData", "Lagune"}
        << QStringList{"Standard:1", "Seven:2", "Blau:2", "Nacht:1", "Lagune:1"};
    // DefaultUserSkinData is dropped whatever its case.
    QTest::newRow("default data ignoring case") << QStringList{} << QStringList{"defaultuserskindata", "Nacht"}
                                                << QStringList{"Standard:1", "Nacht:1"};
  }
  void SkinListOrder()
  {
    QFETCH(QStringList, user);
    QFETCH(QStringList, resources);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const TbfwSkinListEntry &e : bfwBuildSkinList(user, resources))
      got << QStringLiteral("%1:%2").arg(e.Name).arg(e.Type);
    QCOMPARE(got, expected);
  }

  void SetSkin_data()
  {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("realName");
    QTest::addColumn<bool>("aero");
    QTest::addColumn<bool>("skinForms");
    QTest::addColumn<QString>("painterColor"); // the painter's Window colour, "" when none
    QTest::newRow("empty applies Standard") << "" << "Standard" << 1 << "Standard" << true << false << "#f3f5f8";
    QTest::newRow("resource skin") << "Nacht" << "Nacht" << 1 << "Nacht" << true << false << "#2b2d31";
    // Seven is the one user skin with Aero off and form skinning on; Blau behaves like a resource
    // skin except for its type and real name.
    QTest::newRow("user skin Seven") << "Seven" << "Seven" << 2 << "UserSkin" << false << true << "#101010";
    QTest::newRow("other user skin") << "Blau" << "Blau" << 2 << "UserSkin" << true << false << "#0000ff";
    // An unknown name is kept as given, with type 1 and no painter info.
    QTest::newRow("unknown by name") << "Gibtsnicht" << "Gibtsnicht" << 1 << "Gibtsnicht" << true << false << "";
  }
  void SetSkin()
  {
    QFETCH(QString, value);
    QFETCH(QString, skin);
    QFETCH(int, type);
    QFETCH(QString, realName);
    QFETCH(bool, aero);
    QFETCH(bool, skinForms);
    QFETCH(QString, painterColor);
    QTemporaryDir dir;
    // user.skr holds Seven and Blau. kaputt.skr lacks the "TraloSkin 1" header, so Kaputt never
    // appears in SkinNames.
    WriteFile(dir.filePath("user.skr"), "TraloSkin 1\n[Seven]\nWindow = #101010\n[Blau]\nWindow = #0000FF\n");
    WriteFile(dir.filePath("kaputt.skr"), "not a skin\n[Kaputt]\n");
    TbfwStyleManager m;
    m.SetProgramFolder(dir.path());
    m.SetResourceFolder(TraloTest::Path(TRALO_SOURCE_DIR "/resources/skins"));
    // Every SetSkin, even one for an unknown name, emits LookAndFeelChanged exactly once.
    QSignalSpy changed(&m, &TbfwStyleManager::LookAndFeelChanged);
    m.SetSkin(value);
    QCOMPARE(m.Skin(), skin);
    QCOMPARE(m.SkinType(), type);
    QCOMPARE(m.SkinRealName(), realName);
    QCOMPARE(m.Aero(), aero);
    QCOMPARE(m.SkinForms(), skinForms);
    // An unknown skin has no PainterInfo, hence the empty colour. "#0000FF" in the file comes back
    // as "#0000ff".
    QCOMPARE(m.PainterInfo() ? m.PainterInfo()->Color("Window") : QString(), painterColor);
    QCOMPARE(changed.count(), 1);
    // Standard, then the user skins from the program folder, then Lagune and Nacht from the
    // resource folder.
    QCOMPARE(m.SkinNames(), (QStringList{"Standard", "Seven", "Blau", "Lagune", "Nacht"}));
  }

  void NoSkinFilesOnlyStandard()
  {
    QTemporaryDir dir;
    TbfwStyleManager m;
    m.SetProgramFolder(dir.path());
    m.SetResourceFolder(dir.path());
    QCOMPARE(m.SkinNames(), QStringList{"Standard"});
    // Computed once: a file added later is not seen.
    WriteFile(dir.filePath("neu.skr"), "TraloSkin 1\n[Neu]\nWindow = #101010\n");
    QCOMPARE(m.SkinNames(), QStringList{"Standard"});
  }

  void SkinFileParsing_data()
  {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("names");
    // CRLF line ends and "#" comment lines are accepted.
    QTest::newRow("two skins") << QByteArray("TraloSkin 1\r\n# c\r\n[A]\r\nWindow = #112233\r\n[B]\r\n") << QStringList{"A", "B"};
    // A StyleSheet value may span several lines between "<<" and ">>".
    QTest::newRow("style sheet block") << QByteArray("TraloSkin 1\n[A]\nStyleSheet <<\nQLabel { color: red; }\n>>\n")
                                       << QStringList{"A"};
    // Each of these yields no skin: a missing header, a colour written as a name such as "red", a
    // "<<" block never closed, a key before the first [section], or empty data.
    QTest::newRow("no header") << QByteArray("[A]\nWindow = #112233\n") << QStringList{};
    QTest::newRow("bad colour") << QByteArray("TraloSkin 1\n[A]\nWindow = red\n") << QStringList{};
    QTest::newRow("open style sheet") << QByteArray("TraloSkin 1\n[A]\nStyleSheet <<\nQLabel {}\n") << QStringList{};
    QTest::newRow("key before a skin") << QByteArray("TraloSkin 1\nWindow = #112233\n") << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{};
  }
  void SkinFileParsing()
  {
    QFETCH(QByteArray, data);
    QFETCH(QStringList, names);
    QStringList got;
    for (const TbfwSkinData &s : TbfwSkinFile::Parse(data))
      got << s.Name;
    QCOMPARE(got, names);
  }

  void FormSkinning_data()
  {
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<bool>("skinned");
    // Under Standard, a form with TfrmDockPanel in its class chain is skinned and a plain form is
    // not; Seven skins even TfrmOptions.
    QTest::newRow("dock window") << "Standard" << QStringList{"TfrmDockPanel", "TbfwForm"} << true;
    QTest::newRow("plain form") << "Standard" << QStringList{"TfrmOptions", "TbfwForm"} << false;
    QTest::newRow("Seven skins all") << "Seven" << QStringList{"TfrmOptions"} << true;
  }
  void FormSkinning()
  {
    QFETCH(QString, skin);
    QFETCH(QStringList, chain);
    QFETCH(bool, skinned);
    QTemporaryDir dir;
    // An empty [Seven] section is enough for SetSkin to find it as a user skin.
    WriteFile(dir.filePath("s.skr"), "TraloSkin 1\n[Seven]\n");
    TbfwStyleManager m;
    m.SetProgramFolder(dir.path());
    m.SetResourceFolder(dir.path());
    m.SetSkin(skin);
    QCOMPARE(m.ShouldSkinForm(chain), skinned);
  }

  void ShippedSkinsAreDistinct()
  {
    bfwInstallSkinApplier(); // makes ":/skins" readable
    QStringList names;
    QSet<QString> windows;
    for (const QString &f : QDir(QStringLiteral(":/skins")).entryList()) {
      const QList<TbfwSkinData> skins = TbfwSkinFile::Read(QStringLiteral(":/skins/") + f);
      // Each shipped file must hold exactly one skin.
      QCOMPARE(skins.size(), 1);
      names << skins.first().Name;
      // Three distinct values in the set prove that no two shipped skins share a RibbonBackground
      // colour.
      windows << skins.first().Color("RibbonBackground");
      // The style sheet built from each skin must contain no "@".
      QVERIFY(!bfwSkinStyleSheet(skins.first()).contains(QLatin1Char('@')));
    }
    names.sort();
    QCOMPARE(names, (QStringList{"Lagune", "Nacht", "Standard"}));
    QCOMPARE(windows.size(), 3);
  }
};

TRALO_TEST(StyleManager)
#include "tst_StyleManager.moc"
