#include "ubfwlocApp.h"

#include "framework/ubfwDebug.h"

#include <QLocale>

namespace {

QString &ActiveCode()
{
  static QString code;
  return code;
}

// LCIDs of the locales the program offers; others fall back to the neutral
// language of their primary id.
struct TLocaleId
{
  const char *Name;
  int LCID;
};
constexpr TLocaleId kLocales[] = {
    {"de_CH", 2055}, {"de_DE", 1031}, {"de_AT", 3079}, {"fr_CH", 4108}, {"fr_FR", 1036},
    {"it_CH", 2064}, {"it_IT", 1040}, {"en_US", 1033}, {"en_GB", 2057},
};

} // namespace

TlocApplication::TlocApplication(int) {}

QString TlocApplication::GetActiveLanguageCode() const
{
  return ActiveCode().isEmpty() ? QStringLiteral("de-ch") : ActiveCode();
}

bool TlocApplication::IsDifferentLanguage() const { return GetActiveLanguageCode() != QLatin1String("de-ch"); }

int TlocApplication::GetWindowsLanguageCode()
{
  const QString name = QLocale::system().name();
  for (const TLocaleId &l : kLocales)
    if (name == QLatin1String(l.Name))
      return l.LCID;
  return 2055;
}

bool SetNewResourceFile(int ALCID, int)
{
  if (ALCID == 0) {
    bfwDebug().Write(dlInfo, QStringLiteral("LoadNewResourceFile\r\ncode: "), QStringLiteral("language"));
    ActiveCode().clear();
    return true;
  }
  // No language modules are installed beside the program yet, so the
  // built-in texts stay.
  return false;
}

QString GetCurrentDefaultLocaleReg() { return {}; }

void RemoveCurrentDefaultLocaleReg() {}

QString ActiveLanguageModuleCode() { return ActiveCode(); }
