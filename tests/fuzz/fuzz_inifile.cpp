// INI files read from arbitrary bytes: every section and key read with each
// reader; then a key is written into the first section, which must read
// back as written and leave every other value as it was.
#include "FuzzSupport.h"
#include "platform/os/osIniFile.h"

#include <QMap>

using TValues = QMap<QString, QString>;

static TValues ReadAll(const TIniFile &AIni)
{
  TValues Values;
  for (const QString &Section : AIni.ReadSections()) {
    // As with the profile functions, a section without keys does not exist.
    FUZZ_CHECK(AIni.SectionExists(Section) == !AIni.ReadSection(Section).isEmpty());
    (void)AIni.ReadSectionValues(Section);
    for (const QString &Key : AIni.ReadSection(Section)) {
      FUZZ_CHECK(AIni.ValueExists(Section, Key));
      (void)AIni.ReadInteger(Section, Key, -1);
      (void)AIni.ReadBool(Section, Key, false);
      Values.insert(Section.toLower() + QLatin1Char('\n') + Key.toLower(), AIni.ReadString(Section, Key, QString()));
    }
  }
  return Values;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString File = Fuzz::Folder("inifile") + QStringLiteral("/test.ini");
  Fuzz::WriteFile(File, Fuzz::Bytes(AData, ASize));
  TIniFile Ini(File);
  TValues Before = ReadAll(Ini);

  const QStringList Sections = Ini.ReadSections();
  const QString Section = Sections.isEmpty() ? QStringLiteral("Fuzz") : Sections.first();
  const QString Key = QStringLiteral("Neu");
  try {
    Ini.WriteString(Section, Key, QStringLiteral("Wert = \"x\""));
  } catch (const EIniFileException &) {
    return 0; // a section name that could not be written back
  }
  FUZZ_CHECK(Ini.ReadString(Section, Key, QString()) == QLatin1String("Wert = \"x\""));
  TValues After = ReadAll(Ini);
  const QString Written = Section.toLower() + QLatin1Char('\n') + Key.toLower();
  Before.remove(Written);
  After.remove(Written);
  FUZZ_CHECK(Before == After);
  return 0;
}
