/*
 * Holds one application object per process, created on the first call to bfwApplication by a
 * factory that SetApplicationClass can replace before then. The object carries program identity,
 * localization and options, and derives the registry key path from Manufacturer, the registry name
 * and RegistryVersion; the option stores and the per-user registry are built lazily from that
 * path. A separate process-wide instance lock backs the single-instance check and the running
 * mark. bfwReadSetting looks a value up under the same key path, per user first and then per
 * machine.
 */
#include "ubfwApplication.h"

#include "framework/ubfwOptionsStorageRegistry.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osInstanceLock.h"
#include "platform/os/osRegistry.h"
#include "platform/os/osShellFolders.h"

namespace {

TbfwApplicationFactory &Factory()
{
  // The default factory; SetApplicationClass overwrites it, which only matters before
  // bfwApplication's first call.
  static TbfwApplicationFactory factory = [] { return std::make_unique<TbfwApplication>(); };
  return factory;
}

std::unique_ptr<TbfwApplication> &Instance()
{
  static std::unique_ptr<TbfwApplication> instance;
  return instance;
}

// One lock object per process: the single-instance check and the running
// mark live as long as the process does.
std::unique_ptr<TInstanceLock> &InstanceLock(const QUuid &AModuleGUID)
{
  static std::unique_ptr<TInstanceLock> lock;
  // A lock is made on first use and replaced only when a different non-null GUID arrives; a null
  // GUID, as ReleaseInstanceLocks passes, reuses the current one.
  if (!lock || (!AModuleGUID.isNull() && lock->Guid() != GUIDToString(AModuleGUID)))
    lock = std::make_unique<TInstanceLock>(AModuleGUID);
  return lock;
}

} // namespace

TbfwApplication::TbfwApplication()
    : FInfo(std::make_unique<TbfwApplicationInfo>()),
      FLocalization(std::make_unique<TlocApplication>(TlocApplication::GetWindowsLanguageCode())),
      FOptions(std::make_unique<TbfwOptions>())
{
}

TbfwApplication::~TbfwApplication()
{
  FLocalization.reset();
  FInfo.reset();
  FOptions.reset();
}

QString TbfwApplication::RegistryKeyPath() const
{
  // Name stands in when RegistryApplicationName is empty: Manufacturer "M", Name "App" and
  // RegistryVersion "2" give \Software\M\App\2.
  const QString app = FInfo->RegistryApplicationName.isEmpty() ? FInfo->Name : FInfo->RegistryApplicationName;
  return QStringLiteral("\\Software\\") + FInfo->Manufacturer + QLatin1Char('\\') + app + QLatin1Char('\\') +
         FInfo->RegistryVersion;
}

TbfwOptions &TbfwApplication::Options()
{
  if (!FOptionsReady) {
    // The flag is set before the stores are built, and the path is read only now: Info must be
    // filled before the first Options call, since later changes do not move the stores.
    FOptionsReady = true;
    const QString path = RegistryKeyPath();
    FOptions->SetRegistryCurrent(std::make_unique<TbfwOptionsValuesRegistry>(HKEY_CURRENT_USER, path));
    FOptions->SetRegistryMachine(std::make_unique<TbfwOptionsValuesRegistry>(HKEY_LOCAL_MACHINE, path));
  }
  return *FOptions;
}

TSimpleRegistry &TbfwApplication::RegistryCurrentUser()
{
  if (!FRegistryCurrentUser) {
    FRegistryCurrentUser = std::make_unique<TSimpleRegistry>(HKEY_CURRENT_USER);
    // A failing SetPath is swallowed; the registry object is still returned and gets its window
    // prefix.
    try {
      FRegistryCurrentUser->SetPath(RegistryKeyPath());
    } catch (const Exception &) {
    }
    FRegistryCurrentUser->SetSaveWindowPrefix(QStringLiteral("fd_"));
  }
  return *FRegistryCurrentUser;
}

QString TbfwApplication::Folder(int ACsidl) const
{
  // Uses RegistryApplicationName as it stands, without the fallback to Name that RegistryKeyPath
  // has.
  return GetSpecialFolder(ACsidl) + QLatin1Char('/') + FInfo->Manufacturer + QLatin1Char('/') +
         FInfo->RegistryApplicationName + QLatin1Char('/');
}

QString TbfwApplication::FolderAppDataCommon() const { return Folder(CSIDL_COMMON_APPDATA); }
QString TbfwApplication::FolderAppDataUser() const { return Folder(CSIDL_APPDATA); }
QString TbfwApplication::FolderDocumentsCommon() const { return Folder(CSIDL_COMMON_DOCUMENTS); }

bool TbfwApplication::CheckOtherInstance(const QUuid &AModuleGUID)
{
  // HasCommandlineParameter gives -1 for an absent switch; with "m" or "restart" no lock is taken
  // at all.
  if (TbfwWindows::HasCommandlineParameter(QStringLiteral("m")) != -1 ||
      TbfwWindows::HasCommandlineParameter(QStringLiteral("restart")) != -1)
    return false;
  // TryTakeSingle fails when another process holds the lock, which makes this true.
  return !InstanceLock(AModuleGUID)->TryTakeSingle();
}

bool TbfwApplication::HoldRunningLock(const QUuid &AModuleGUID)
{
  return InstanceLock(AModuleGUID)->HoldRunning();
}

void TbfwApplication::ReleaseInstanceLocks()
{
  auto &lock = InstanceLock(QUuid());
  lock->ReleaseSingle();
  lock->ReleaseRunning();
}

void SetApplicationClass(TbfwApplicationFactory AFactory) { Factory() = std::move(AFactory); }

void RegisterGUIApplicationClass()
{
  SetApplicationClass([] { return std::make_unique<TbfwGUIApplication>(); });
}

TbfwApplication &bfwApplication()
{
  auto &instance = Instance();
  // The factory runs only on the first call; later SetApplicationClass calls do not affect the
  // existing object.
  if (!instance)
    instance = Factory()();
  return *instance;
}

void bfwApplicationFree() { Instance().reset(); }

bool bfwReadSetting(const QString &AName, QString &AValue, const std::function<bool(TRegistryRoot)> &AMayRead)
{
  // Per-user first: a non-empty value there wins, while an empty or missing one falls through to
  // the machine key.
  for (const TRegistryRoot Root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (AMayRead && !AMayRead(Root))
      continue;
    try {
      TRegistry Reg(Root);
      if (!Reg.OpenKeyReadOnly(bfwApplication().RegistryKeyPath()) || !Reg.ValueExists(AName))
        continue;
      // A DWORD becomes decimal text, so bfwReadSettingNumber can parse both kinds.
      AValue = Reg.GetDataType(AName) == rdInteger ? QString::number(Reg.ReadInteger(AName))
                                                   : Reg.ReadString(AName).trimmed();
      if (!AValue.isEmpty())
        return true;
    } catch (const std::exception &) {
      // A value of another type counts as not set.
    }
  }
  return false;
}

qint64 bfwReadSettingNumber(const QString &AName, qint64 ADefault)
{
  QString Value;
  bool Ok = false;
  const qint64 Number = bfwReadSetting(AName, Value) ? Value.toLongLong(&Ok) : 0;
  // Text "15" gives 15; "0", "-3", "abc" or no setting give ADefault, since toLongLong leaves Ok
  // false or the number is not above 0.
  return Ok && Number > 0 ? Number : ADefault;
}
