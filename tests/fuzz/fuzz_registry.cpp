// The registry hive file read from arbitrary bytes: every key and value is
// listed and read with each reader, then a value is written, which must
// leave a hive that reads back with that value.
#include "FuzzSupport.h"
#include "platform/os/osRegistry.h"

#include <QStandardPaths>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  // Both roots under the target's own folder.
  qputenv("XDG_CONFIG_HOME", (Fuzz::Folder("registry") + QStringLiteral("/user")).toLocal8Bit());
  qputenv("XDG_CONFIG_DIRS", (Fuzz::Folder("registry") + QStringLiteral("/machine")).toLocal8Bit());
  return 0;
}

static void ReadAll(TRegistry &AReg, const QString &APath, int ADepth)
{
  if (ADepth > 8 || !AReg.OpenKeyReadOnly(QStringLiteral("\\") + APath))
    return;
  for (const QString &Name : AReg.GetValueNames()) {
    (void)AReg.GetDataSize(Name);
    try {
      switch (AReg.GetDataType(Name)) {
      case rdString:
      case rdExpandString: (void)AReg.ReadString(Name); break;
      case rdInteger: (void)AReg.ReadInteger(Name); (void)AReg.ReadBool(Name); break;
      case rdBinary: (void)AReg.ReadBinaryData(Name); (void)AReg.ReadFloat(Name); break;
      case rdUnknown: break;
      }
    } catch (const ERegistryException &) {
    }
  }
  const QStringList Keys = AReg.GetKeyNames();
  for (const QString &Key : Keys)
    ReadAll(AReg, APath.isEmpty() ? Key : APath + QLatin1Char('\\') + Key, ADepth + 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString File = TRegistry::RootFileName(HKEY_CURRENT_USER);
  QDir().mkpath(QFileInfo(File).absolutePath());
  Fuzz::WriteFile(File, Fuzz::Bytes(AData, ASize));
  TRegistry Reg;
  ReadAll(Reg, QString(), 0);

  // A write on top of whatever was there (a damaged file is moved aside).
  Reg.CloseKey();
  FUZZ_CHECK(Reg.OpenKey(QStringLiteral("\\Software\\Tralo\\Fuzz"), true));
  Reg.WriteString(QStringLiteral("Wert"), QStringLiteral("geschrieben"));
  TRegistry Back;
  FUZZ_CHECK(Back.OpenKeyReadOnly(QStringLiteral("\\Software\\Tralo\\Fuzz")));
  FUZZ_CHECK(Back.ReadString(QStringLiteral("Wert")) == QLatin1String("geschrieben"));
  for (const QString &Aside : QDir(QFileInfo(File).absolutePath()).entryList({QStringLiteral("*.damaged-*")}))
    QFile::remove(QFileInfo(File).absolutePath() + QLatin1Char('/') + Aside);
  return 0;
}
