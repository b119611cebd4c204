#pragma once
// The process-wide application object: identity and version, language
// state, option stores and the per-user registry key.
#include "framework/ubfwApplicationInfo.h"
#include "framework/ubfwOptions.h"
#include "framework/ubfwlocApp.h"
#include "framework/uSimpleReg.h"

#include <QUuid>
#include <functional>
#include <memory>

class TbfwApplication
{
public:
  TbfwApplication();
  virtual ~TbfwApplication();
  TbfwApplication(const TbfwApplication &) = delete;
  TbfwApplication &operator=(const TbfwApplication &) = delete;

  TbfwApplicationInfo &Info() { return *FInfo; }
  TlocApplication &Localization() { return *FLocalization; }
  // Creates the per-user and per-machine registry stores on first use.
  TbfwOptions &Options();
  // The per-user application key
  // \Software\<Manufacturer>\<RegistryApplicationName or Name>\<RegistryVersion>,
  // created on first use, with the window-placement prefix "fd_".
  TSimpleRegistry &RegistryCurrentUser();
  QString RegistryKeyPath() const;

  // Special folder + "/" + Manufacturer + "/" + RegistryApplicationName + "/";
  // the folder is not created.
  QString FolderAppDataCommon() const;
  QString FolderAppDataUser() const;
  QString FolderDocumentsCommon() const;

  // False at once with the switch "m" or "restart"; otherwise takes the
  // single-instance lock of the module and returns true when another instance
  // already holds it.
  static bool CheckOtherInstance(const QUuid &AModuleGUID);
  // Marks this process as running for the module, for the updater's check.
  static bool HoldRunningLock(const QUuid &AModuleGUID);
  // Releases both locks (at shut-down).
  static void ReleaseInstanceLocks();

private:
  QString Folder(int ACsidl) const;

  std::unique_ptr<TbfwApplicationInfo> FInfo;
  std::unique_ptr<TlocApplication> FLocalization;
  std::unique_ptr<TbfwOptions> FOptions;
  bool FOptionsReady = false;
  std::unique_ptr<TSimpleRegistry> FRegistryCurrentUser;
};

// The GUI program's application class; it adds nothing.
class TbfwGUIApplication : public TbfwApplication
{
public:
  TbfwGUIApplication() = default;
};

using TbfwApplicationFactory = std::function<std::unique_ptr<TbfwApplication>()>;

// The class bfwApplication creates (TbfwApplication unless a program
// registers another one before the first use).
void SetApplicationClass(TbfwApplicationFactory AFactory);
void RegisterGUIApplicationClass();

// The application object, created on first call.
TbfwApplication &bfwApplication();
// Frees it at shut-down.
void bfwApplicationFree();

// A named setting of the application key (RegistryKeyPath), per user or
// else per machine: a text value trimmed, a DWORD as its number. False
// when neither has it or it is empty; a value of another type counts as
// not set. AMayRead, when given, says which of the two may be read.
bool bfwReadSetting(const QString &AName, QString &AValue,
                    const std::function<bool(TRegistryRoot)> &AMayRead = {});
// The same as a whole number greater than 0; ADefault otherwise.
qint64 bfwReadSettingNumber(const QString &AName, qint64 ADefault);
