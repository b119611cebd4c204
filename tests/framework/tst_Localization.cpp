/*
 * Checks the language-module layer. It covers LCID arithmetic and the locale table, and the
 * mapping between LCIDs, module codes, module file names and ISO 639 texts. It also covers
 * right-to-left detection and how starting up or switching language loads a translation module
 * from the program folder or the user's module folder. Data-driven slots pair a _data method,
 * which defines rows, with a slot that fetches them. Slots that place modules call Reset() first,
 * so files and installed translators from one case do not leak into the next. The last case runs
 * the CMake release script to show that only a complete translation becomes a module and that an
 * old module is removed otherwise.
 */
#include "LanguageFixtures.h"
#include "TraloTest.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwlocApp.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>

using namespace LanguageFixtures;

namespace {

// Looks up a German source text in the TbfwOptionsStyle context, so it returns "Apparence" only
// while a French module is installed as translator; the tests use it to tell whether a module is
// active.
QString FixtureText() { return QCoreApplication::translate("TbfwOptionsStyle", "Erscheinungsbild"); }

// What Qt's own Cancel button reads.
QString QtCancelText()
{
  // A throwaway button box built on demand reports which Qt translation is currently installed:
  // the German, French or Qt's own English text of the standard Cancel button.
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

} // namespace

// Each private slot is one QtTest case; the framework calls initTestCase first, then every slot,
// once per row for slots with a _data companion, and cleanupTestCase last.
class Localization : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { Reset(); }
  void cleanupTestCase()
  {
    Reset();
    // Also clears the program file name held by TbfwWindows, so it does not carry over beyond this
    // class.
    TbfwWindows::SetMyFilename(QString());
  }

  void LCIDParts()
  {
    // The primary language sits in the low 10 bits and the sublanguage above them: 2055 = 2 * 1024
    // + 7, and MakeLangID(12, 4) = 4 * 1024 + 12 = 4108.
    QCOMPARE(PrimaryLangID(2055), 7);
    QCOMPARE(SubLangID(2055), 2);
    QCOMPARE(MakeLangID(12, 4), 4108);
    // A neutral LCID such as 12 has no sublanguage bits, so its sublanguage is 0.
    QCOMPARE(SubLangID(12), 0);
    QString language, country, variant;
    // Splits at underscores into language, country and variant; the out-parameters are overwritten
    // on each call, so the bare "de" leaves country and variant empty instead of keeping CH and
    // EURO.
    SplitLocaleName(QStringLiteral("fr_CH_EURO"), language, country, variant);
    QCOMPARE(QStringList({language, country, variant}), QStringList({"fr", "CH", "EURO"}));
    SplitLocaleName(QStringLiteral("de"), language, country, variant);
    QCOMPARE(QStringList({language, country, variant}), QStringList({"de", "", ""}));
  }

  void TableIsAscending()
  {
    // Starting below every LCID, each entry must be strictly greater than its predecessor, so a
    // duplicate LCID fails too; the offending LCID is the failure message.
    int last = -1;
    for (const TbfwLocaleInfo &l : bfwLocales()) {
      QVERIFY2(l.LCID > last, qPrintable(QString::number(l.LCID)));
      last = l.LCID;
    }
  }

  void ModuleCodes_data()
  {
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    // Specific locales map to three-letter codes, neutral ones to two letters; LCID 0 and an
    // unknown LCID both give the empty code, which leaves a double dot in the file name.
    QTest::newRow("de-CH") << 2055 << "DES" << "TraloCalculation.DES.lang";
    QTest::newRow("de-DE") << 1031 << "DEU" << "TraloCalculation.DEU.lang";
    QTest::newRow("fr-CH") << 4108 << "FRS" << "TraloCalculation.FRS.lang";
    QTest::newRow("fr-FR") << 1036 << "FRA" << "TraloCalculation.FRA.lang";
    QTest::newRow("it-CH") << 2064 << "ITS" << "TraloCalculation.ITS.lang";
    QTest::newRow("it-IT") << 1040 << "ITA" << "TraloCalculation.ITA.lang";
    QTest::newRow("en-US") << 1033 << "ENU" << "TraloCalculation.ENU.lang";
    QTest::newRow("en-GB") << 2057 << "ENG" << "TraloCalculation.ENG.lang";
    QTest::newRow("rm-CH") << 1047 << "RMC" << "TraloCalculation.RMC.lang";
    QTest::newRow("neutral German") << 7 << "DE" << "TraloCalculation.DE.lang";
    QTest::newRow("neutral English") << 9 << "EN" << "TraloCalculation.EN.lang";
    QTest::newRow("neutral French") << 12 << "FR" << "TraloCalculation.FR.lang";
    QTest::newRow("neutral Italian") << 16 << "IT" << "TraloCalculation.IT.lang";
    QTest::newRow("built-in") << 0 << "" << "TraloCalculation..lang";
    QTest::newRow("unknown") << 1234 << "" << "TraloCalculation..lang";
  }
  void ModuleCodes()
  {
    QFETCH(int, lcid);
    QFETCH(QString, code);
    QFETCH(QString, file);
    QCOMPARE(GetModuleCode(lcid), code);
    // The extension of a Windows program is replaced; a Linux program has none.
    QCOMPARE(GetLanguageModuleFilename(QStringLiteral("/opt/tralo/TraloCalculation.exe"), code),
             QStringLiteral("/opt/tralo/") + file);
    QCOMPARE(GetLanguageModuleFilename(QStringLiteral("/opt/tralo/TraloCalculation"), code),
             QStringLiteral("/opt/tralo/") + file);
    // The reverse lookup ignores letter case, as the lower-cased code shows; rows with the empty
    // code are skipped because the empty code resolves to 2055, not back to 0 or 1234.
    if (!code.isEmpty())
      QCOMPARE(GetLCIDFromModuleCode(code.toLower()), lcid);
  }

  void CodesResolveToLCIDs_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("lcid");
    // The empty code names the built-in language and so maps to 2055 rather than 0; only an
    // unknown code gives 0.
    QTest::newRow("empty is the built-in German") << "" << 2055;
    QTest::newRow("FRA") << "FRA" << 1036;
    QTest::newRow("FRS") << "FRS" << 4108;
    QTest::newRow("FR") << "FR" << 12;
    QTest::newRow("unknown") << "XYZ" << 0;
  }
  void CodesResolveToLCIDs()
  {
    QFETCH(QString, code);
    QFETCH(int, lcid);
    QCOMPARE(GetLCIDFromModuleCode(code), lcid);
  }

  void ISO639_data()
  {
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("dashed");
    QTest::addColumn<QString>("spaced");
    // The country comes first: de-CH gives "ch-de". The neutral French LCID 12 yields the same
    // "fr-fr" as 1036, and an unknown LCID leaves only the separator, "-" or a single space.
    QTest::newRow("de-CH") << 2055 << "ch-de" << "ch de";
    QTest::newRow("fr-FR") << 1036 << "fr-fr" << "fr fr";
    QTest::newRow("fr-CH") << 4108 << "ch-fr" << "ch fr";
    QTest::newRow("en-GB") << 2057 << "gb-en" << "gb en";
    QTest::newRow("neutral French") << 12 << "fr-fr" << "fr fr";
    QTest::newRow("unknown") << 1234 << "-" << " ";
  }
  void ISO639()
  {
    QFETCH(int, lcid);
    QFETCH(QString, dashed);
    QFETCH(QString, spaced);
    QCOMPARE(TlocApplication::GetISO639FromLCID(lcid, true), dashed);
    QCOMPARE(TlocApplication::GetISO639FromLCID(lcid, false), spaced);
  }

  void LCIDFromISO639_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lcid");
    QTest::newRow("ch-de") << "ch-de" << 2055;
    // The neutral locale has the same text; the system lists specific ones.
    QTest::newRow("fr-fr") << "fr-fr" << 1036;
    QTest::newRow("de-de") << "de-de" << 1031;
    QTest::newRow("ch-rm") << "ch-rm" << 1047;
    // Matching is case-sensitive and needs the dashed form: "CH-DE" and "ch de" both give 0
    // although they name the same locale as "ch-de".
    QTest::newRow("upper case") << "CH-DE" << 0;
    QTest::newRow("spaced") << "ch de" << 0;
    QTest::newRow("unknown") << "xx-yy" << 0;
  }
  void LCIDFromISO639()
  {
    QFETCH(QString, text);
    QFETCH(int, lcid);
    QCOMPARE(TlocApplication::GetLCIDFromISO639(text), lcid);
  }

  void RightToLeft_data()
  {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("rtl");
    // The check ignores letter case and everything after the underscore, so "AR_SA" and "he_IL"
    // count as right to left, while the empty string does not.
    QTest::newRow("ar") << "ar" << true;
    QTest::newRow("AR_SA") << "AR_SA" << true;
    QTest::newRow("he") << "he_IL" << true;
    QTest::newRow("fa") << "fa" << true;
    QTest::newRow("fr") << "fr_CH" << false;
    QTest::newRow("empty") << "" << false;
  }
  void RightToLeft()
  {
    QFETCH(QString, language);
    QFETCH(bool, rtl);
    QCOMPARE(IsRightToLeftLanguage(language), rtl);
  }

  void RightToLeftLCIDs()
  {
    QVERIFY(IsRightToLeftLCID(1025));
    QVERIFY(IsRightToLeftLCID(1037));
    QVERIFY(IsRightToLeftLCID(1065));
    QVERIFY(!IsRightToLeftLCID(2055));
    // An LCID missing from the table, such as 1234, is treated like German: not right to left.
    QVERIFY(!IsRightToLeftLCID(1234));
  }

  // The start's language step over modules in the program folder and the
  // user's module folder.
  void StartLoadsTheChosenLanguage_data()
  {
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<QStringList>("inUserFolder");
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<int>("before"); // LCID loaded first, 0 for none
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("activeLCID");
    QTest::addColumn<bool>("french");

    const QStringList none;
    // Rows trace the fallback. A specific module beside the program wins. Otherwise the neutral
    // module is used, so FR serves both 1036 and 4108 with active LCID 12. After that comes a
    // module in the user folder. With nothing usable the built-in German stays, with an empty code
    // and LCID 2055.
    QTest::newRow("FRA") << QStringList{"FRA"} << none << none << 0 << 1036 << "FRA" << 1036 << true;
    QTest::newRow("only FR for FRA") << QStringList{"FR"} << none << none << 0 << 1036 << "FR" << 12 << true;
    QTest::newRow("only FR for FRS") << QStringList{"FR"} << none << none << 0 << 4108 << "FR" << 12 << true;
    QTest::newRow("only in Sisulizer") << none << QStringList{"FRA"} << none << 0 << 1036 << "FRA" << 1036 << true;
    QTest::newRow("beside before Sisulizer") << QStringList{"FRA"} << QStringList{"FRA"} << none << 0 << 1036
                                             << "FRA" << 1036 << true;
    QTest::newRow("none") << none << none << none << 0 << 1036 << "" << 2055 << false;
    // A file under the module name that is not a Qt translation counts as no module, so the start
    // falls back as if the file were absent.
    QTest::newRow("no .qm") << none << none << QStringList{"FRA"} << 0 << 1036 << "" << 2055 << false;
    QTest::newRow("no .qm, FR beside") << QStringList{"FR"} << none << QStringList{"FRA"} << 0 << 1036 << "FR"
                                       << 12 << true;
    // With FRA loaded first and 1031 asked for, no DEU module exists, so the loaded French module
    // stays active rather than being dropped.
    QTest::newRow("a missing module keeps the loaded one") << QStringList{"FRA"} << none << none << 1036 << 1031
                                                           << "FRA" << 1036 << true;
    // Asking for 2055 or 0 returns to the built-in language and unloads the French module that was
    // active.
    QTest::newRow("back to the empty code") << QStringList{"FRA"} << none << none << 1036 << 2055 << "" << 2055
                                            << false;
    QTest::newRow("option 0") << QStringList{"FRA"} << none << none << 1036 << 0 << "" << 2055 << false;
  }
  void StartLoadsTheChosenLanguage()
  {
    QFETCH(QStringList, beside);
    QFETCH(QStringList, inUserFolder);
    QFETCH(QStringList, broken);
    QFETCH(int, before);
    QFETCH(int, option);
    QFETCH(QString, code);
    QFETCH(int, activeLCID);
    QFETCH(bool, french);

    // Each row starts clean and then places its modules: PutFrench writes a French module under
    // the given code, and with true it writes into the user module folder instead of beside the
    // program.
    Reset();
    for (const QString &c : beside)
      QVERIFY(PutFrench(c));
    for (const QString &c : inUserFolder)
      QVERIFY(PutFrench(c, true));
    for (const QString &c : broken)
      QVERIFY(TraloTest::WriteFile(GetLanguageModuleFilename(ProgramFile(), c), "kein Sprachmodul"));
    if (before)
      QVERIFY(SetNewResourceFile(before, lrfKeepFormats));

    // LoadStartLanguage takes the requested LCID from this option, so each row writes its own
    // value before the start.
    bfwApplication().Options().RegistryCurrent()->GetOption(2, 6)->SetAsInteger(option);
    QList<TbfwDebugMessage> seen;
    // The sink appends to seen by reference, so it must not be called after this slot returns;
    // Info level is needed for the two language messages to reach it.
    bfwDebug().ShowMessageLevel = dlInfo;
    bfwDebug().SetSink([&](const TbfwDebugMessage &m) { seen << m; });
    LoadStartLanguage();
    bfwDebugFree();

    const TlocApplication &loc = bfwApplication().Localization();
    QCOMPARE(ActiveLanguageModuleCode(), code);
    // When no module is active, the language code falls back to "de-ch". IsDifferentLanguage is
    // true exactly when a module code is active.
    QCOMPARE(loc.GetActiveLanguageCode(), code.isEmpty() ? QStringLiteral("de-ch") : code);
    QCOMPARE(loc.IsDifferentLanguage(), !code.isEmpty());
    QCOMPARE(loc.GetActiveLCID(), activeLCID);
    // The program's texts and Qt's own texts switch together with the module, and French keeps the
    // layout left to right.
    QCOMPARE(FixtureText(), french ? QStringLiteral("Apparence") : QStringLiteral("Erscheinungsbild"));
    QCOMPARE(QtCancelText(), french ? QStringLiteral("Annuler") : QStringLiteral("Abbrechen"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    // 2055 is logged as 0: option 2055 gives "SetNewResourceFile: 0" and GetModuleCode(0), the
    // empty code. The second message names the code asked for, not the one found, so the row with
    // only FR beside still logs "FRA".
    const int asked = option == 2055 ? 0 : option;
    // Exactly two messages are emitted. The default-locale part of the first is empty because
    // after Reset no default locale has been stored.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].SubSystem, QStringLiteral("language"));
    QCOMPARE(seen[0].Level, dlInfo);
    QCOMPARE(seen[0].Text, QStringLiteral("SetNewResourceFile: %1\r\nGetCurrentDefaultLocaleReg: \r\n").arg(asked));
    QCOMPARE(seen[1].SubSystem, QStringLiteral("language"));
    QCOMPARE(seen[1].Text, QStringLiteral("LoadNewResourceFile\r\ncode: ") + GetModuleCode(asked));
    // The option stays as chosen: only a failure resets it.
    QCOMPARE(bfwApplication().Options().RegistryCurrent()->GetOption(2, 6)->AsInteger(), option);
  }

  void DefaultLocaleEntryOnlyWithFlag8()
  {
    Reset();
    QVERIFY(PutFrench(QStringLiteral("FRA")));
    QVERIFY(SetNewResourceFile(1036, lrfKeepFormats));
    // Loading alone stores nothing. Only with lrfStoreDefault is the module code written as the
    // default locale, and removing it deletes the LanguageDefaultLocale value itself rather than
    // leaving it empty.
    QCOMPARE(GetCurrentDefaultLocaleReg(), QString());
    QVERIFY(SetNewResourceFile(1036, lrfKeepFormats | lrfStoreDefault));
    QCOMPARE(GetCurrentDefaultLocaleReg(), QStringLiteral("FRA"));
    RemoveCurrentDefaultLocaleReg();
    QCOMPARE(GetCurrentDefaultLocaleReg(), QString());
    QVERIFY(!bfwApplication().RegistryCurrentUser().ValueExists(QStringLiteral("LanguageDefaultLocale")));
    Reset();
  }

  void RightToLeftModuleTurnsTheLayout()
  {
    Reset();
    // French content under the ARA name is enough, because only the LCID decides the direction.
    // lrfKeepBiDi holds the layout left to right even for 1025. Without it the layout turns, and
    // loading 0 turns it back.
    QVERIFY(BuildModule(QStringLiteral("french.ts"), GetLanguageModuleFilename(ProgramFile(), QStringLiteral("ARA"))));
    QVERIFY(SetNewResourceFile(1025, lrfKeepFormats | lrfKeepBiDi));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QVERIFY(SetNewResourceFile(1025, lrfKeepFormats));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    QVERIFY(SetNewResourceFile(0, lrfKeepFormats));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    Reset();
  }

  void QtWithoutTheLanguageUsesItsOwnTexts()
  {
    Reset();
    QVERIFY(BuildModule(QStringLiteral("french.ts"), GetLanguageModuleFilename(ProgramFile(), QStringLiteral("RMC"))));
    // Before any module is loaded, Qt shows its German text, the baseline the switch is measured
    // against.
    QCOMPARE(QtCancelText(), QStringLiteral("Abbrechen"));
    // Qt has no Romansh texts: its own English ones, not the German ones.
    QVERIFY(SetNewResourceFile(1047, lrfKeepFormats));
    QCOMPARE(ActiveLanguageModuleCode(), QStringLiteral("RMC"));
    QCOMPARE(QtCancelText(), QStringLiteral("Cancel"));
    Reset();
  }

  void AvailableLanguages_data()
  {
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<QStringList>("inUserFolder");
    QTest::addColumn<QList<int>>("lcids");
    const QStringList none;
    // Lists LCIDs of the modules present, in a fixed order independent of the order the files were
    // written: FRS, FR, FRA give 1036, 12, 4108, and a neutral module counts once.
    QTest::newRow("none") << none << none << QList<int>{};
    QTest::newRow("FRA") << QStringList{"FRA"} << none << QList<int>{1036};
    QTest::newRow("FR counts once") << QStringList{"FR"} << none << QList<int>{12};
    QTest::newRow("FRA, FRS, FR") << QStringList{"FRS", "FR", "FRA"} << none << QList<int>{1036, 12, 4108};
    // Any module beside the program hides the user folder entirely: ENG beside and FRA in the user
    // folder list only 2057.
    QTest::newRow("beside wins over Sisulizer") << QStringList{"ENG"} << QStringList{"FRA"} << QList<int>{2057};
    QTest::newRow("Sisulizer when nothing beside") << none << QStringList{"FRA", "ITS"} << QList<int>{1036, 2064};
    // Only names with a known code in its exact case count, so "XYZ" and the lower-case "fra" are
    // both ignored.
    QTest::newRow("unknown codes do not count") << QStringList{"XYZ", "fra"} << none << QList<int>{};
  }
  void AvailableLanguages()
  {
    QFETCH(QStringList, beside);
    QFETCH(QStringList, inUserFolder);
    QFETCH(QList<int>, lcids);
    Reset();
    // Any file counts: the list does not open them.
    for (const QString &c : beside)
      QVERIFY(TraloTest::WriteFile(GetLanguageModuleFilename(ProgramFile(), c), "x"));
    for (const QString &c : inUserFolder)
      QVERIFY(TraloTest::WriteFile(QDir(LanguageModuleUserFolder())
                                       .filePath(QFileInfo(GetLanguageModuleFilename(ProgramFile(), c)).fileName()),
                                   "x"));
    QCOMPARE(GetAvailableLanguages(), lcids);
    Reset();
  }

  void UserFolderIsInTheDocuments()
  {
    // In the sandbox the user module folder lies below the Documents folder of the sandboxed home.
    QCOMPARE(LanguageModuleUserFolder(), TraloTest::SandboxDir() + QStringLiteral("/home/Documents/Sisulizer"));
  }

  // The build's rule: a complete translation becomes a module, an
  // incomplete one none (and an old module goes).
  void ReleaseShipsOnlyCompleteTranslations_data()
  {
    QTest::addColumn<QString>("ts");
    QTest::addColumn<bool>("shipped");
    QTest::newRow("complete") << "french.ts" << true;
    QTest::newRow("unfinished texts") << "incomplete.ts" << false;
  }
  void ReleaseShipsOnlyCompleteTranslations()
  {
    QFETCH(QString, ts);
    QFETCH(bool, shipped);
    // A stale module is written first, so the incomplete row can show that the script deletes it
    // instead of leaving the old file.
    const QString out = TraloTest::NewSandboxFile(QStringLiteral("release"), QStringLiteral("TraloCalculation.FRA.lang"));
    QVERIFY(TraloTest::WriteFile(out, "old module"));
    QByteArray err;
    // Runs cmake in script mode (-P) and passes the lrelease path, the .ts source and the output
    // path as -D definitions; on a non-zero exit cmake's stderr becomes the failure message.
    const int rc = TraloTest::RunProgram(
        TraloTest::Path(TRALO_CMAKE_COMMAND),
        {QStringLiteral("-DLRELEASE=" TRALO_LRELEASE), QStringLiteral("-DTS=") + TraloTest::Fixture(QStringLiteral("translations/") + ts),
         QStringLiteral("-DOUT=") + out, QStringLiteral("-P"), TraloTest::Path(TRALO_SOURCE_DIR "/cmake/TraloRelease.cmake")},
        nullptr, &err);
    QVERIFY2(rc == 0, err.constData());
    QCOMPARE(QFile::exists(out), shipped);
    if (!shipped)
      return;
    // The module is a real Qt translation file.
    QTranslator t;
    const QByteArray data = TraloTest::ReadFile(out);
    // Loading the bytes and translating a known source text proves the output is a valid Qt
    // translation carrying the complete file's texts.
    QVERIFY(t.load(reinterpret_cast<const uchar *>(data.constData()), int(data.size())));
    QCOMPARE(t.translate("TbfwOptionsDialog", "Einstellungen"), QStringLiteral("Options"));
  }
};

// The .moc include supplies the code moc generates for a Q_OBJECT class declared in a .cpp file.
TRALO_TEST(Localization)
#include "tst_Localization.moc"
