#pragma once
// Language state of the program and the entry points of the language
// runtime. The user interface is built in German (LCID 2055); other languages
// come from language modules beside the program: Qt translation files named
// <program>.<CODE>.lang, CODE being the locale's abbreviated language name
// ("FRA" for French (France), "FR" for neutral French). Texts kept in data
// are translated through the translation memory (<program>.qtmx).
//
//   SetNewResourceFile(1036, 2);          // loads TraloCalculation.FRA.lang
//   TlocApplication &loc = bfwApplication().Localization();
//   loc.TranslationBegin();               // reads the translation memory
//   QString s = "Büro";
//   loc.TranslateString(s);               // "Bureau" when the memory knows it
//   loc.TranslationEnd();
#include <QList>
#include <QString>
#include <memory>

class TbfwTranslationMemory;

// One locale the program knows, as the system describes it.
struct TbfwLocaleInfo
{
  int LCID;
  const char *AbbrevLangName; // three letters, "DES"
  const char *ISO639;         // "de"
  const char *ISO3166;        // "CH"
};

// The known locales, ascending by LCID; neutral locales (sub-language 0)
// carry the data of their default country.
const QList<TbfwLocaleInfo> &bfwLocales();
// The entry of ALCID, or nullptr.
const TbfwLocaleInfo *bfwFindLocale(int ALCID);

inline int PrimaryLangID(int ALCID) { return ALCID & 0x3FF; }
inline int SubLangID(int ALCID) { return (ALCID >> 10) & 0x3F; }
inline int MakeLangID(int APrimary, int ASub) { return APrimary | (ASub << 10); }

// Splits "fr_CH_variant" at "_" into its three parts (missing ones empty).
void SplitLocaleName(const QString &AName, QString &ALanguage, QString &ACountry, QString &AVariant);
// Arabic, Hebrew and Farsi: by the language's two-letter prefix.
bool IsRightToLeftLanguage(const QString &ALanguage);
bool IsRightToLeftLCID(int ALCID);

// The module code of ALCID: the abbreviated language name ("FRA"), its first
// two letters for a neutral locale ("FR"); empty for 0 (the built-in
// language) and for unknown LCIDs.
QString GetModuleCode(int ALCID);
// The LCID the runtime resolves for a module code (without regard to case);
// the empty code is the built-in language, 2055; 0 for unknown codes.
int GetLCIDFromModuleCode(const QString &ACode);
// AProgramFile with its extension replaced by "." + ACode + ".lang".
QString GetLanguageModuleFilename(const QString &AProgramFile, const QString &ACode);
// The folder "Sisulizer" in the user's documents folder, where modules are
// looked for when none lies beside the program.
QString LanguageModuleUserFolder();

class TlocApplication
{
public:
  // The LCID argument is kept for callers; the active language comes from
  // the module that SetNewResourceFile loaded.
  explicit TlocApplication(int ALCID = 0);
  ~TlocApplication();
  TlocApplication(const TlocApplication &) = delete;
  TlocApplication &operator=(const TlocApplication &) = delete;

  // The active module's code, or "de-ch" when the built-in language is used.
  QString GetActiveLanguageCode() const;
  // The LCID of the active module's code; 2055 for the built-in language.
  int GetActiveLCID() const;
  bool IsDifferentLanguage() const;
  // The user's default LCID from the system locale (2055 for de-CH); a
  // locale the table lacks gives its neutral language, else 2055.
  static int GetWindowsLanguageCode();
  // Country, "-" (or " "), language, lower case: 2055 gives "ch-de".
  static QString GetISO639FromLCID(int ALCID, bool AReplaceSpaces);
  // The first specific locale whose GetISO639FromLCID(.., true) is AText; 0
  // when none.
  static int GetLCIDFromISO639(const QString &AText);

  // Data texts: between the outermost TranslationBegin and its
  // TranslationEnd the translation memory beside the program is in memory,
  // from "de" to the language of the active module. Nothing happens for the
  // built-in language.
  void TranslationBegin();
  bool TranslateString(QString &AText);
  void TranslationEnd();
  int TranslationCounter() const { return FTranslationCounter; }
  TbfwTranslationMemory *TranslationMemory() const { return FTranslationMemory.get(); }

private:
  int FTranslationCounter = 0;
  std::unique_ptr<TbfwTranslationMemory> FTranslationMemory;
};

// Option flags of SetNewResourceFile: 1 keep the thread locale, 2 keep the
// number and date formats, 4 keep the layout direction, 8 store the code as
// the program's default locale. Locale and formats have no counterpart here:
// the program always formats through its own format settings.
constexpr int lrfKeepLocale = 1, lrfKeepFormats = 2, lrfKeepBiDi = 4, lrfStoreDefault = 8;

// Loads the language module of ALCID (0: the built-in language) with the
// runtime's option flags; true when a module (or the built-in language) is in
// place afterwards. A missing module leaves the texts as they were.
bool SetNewResourceFile(int ALCID, int AOptions);
// The loading step itself for a module code; the file loaded ("" for the
// built-in language), or a null string when no module was found.
QString LoadNewResourceFile(const QString &ACode);
// The LCIDs that have a language module, beside the program or, when there
// is none there, in LanguageModuleUserFolder.
QList<int> GetAvailableLanguages();
// The runtime's per-user default-locale entry for this program ("" if none).
QString GetCurrentDefaultLocaleReg();
// Removes that entry at the end of the program.
void RemoveCurrentDefaultLocaleReg();
// The code of the loaded language module; empty for the built-in language.
QString ActiveLanguageModuleCode();
// The start's language step: loads the language of option 2-6 (2055 is the
// built-in language); any failure resets the option to 0.
void LoadStartLanguage();
