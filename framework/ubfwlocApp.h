#pragma once
// Language state of the program and the entry points of the language
// runtime: language modules beside the program replace the built-in German
// texts.
#include <QString>

class TlocApplication
{
public:
  // The LCID argument is kept for callers; the active language comes from
  // the module that SetNewResourceFile loaded.
  explicit TlocApplication(int ALCID = 0);

  // The active module's code, or "de-ch" when the built-in language is used.
  QString GetActiveLanguageCode() const;
  bool IsDifferentLanguage() const;
  // The user's default LCID from the system locale (2055 for de-CH).
  static int GetWindowsLanguageCode();
};

// Loads the language module of ALCID (0: the built-in language) with the
// runtime's option flags; true when a module (or the built-in language) is in
// place afterwards.
bool SetNewResourceFile(int ALCID, int AOptions);
// The runtime's per-user default-locale entry for this program ("" if none).
QString GetCurrentDefaultLocaleReg();
// Removes that entry at the end of the program.
void RemoveCurrentDefaultLocaleReg();
// The code of the loaded language module; empty for the built-in language.
QString ActiveLanguageModuleCode();
