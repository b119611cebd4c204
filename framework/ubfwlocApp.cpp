/*
 * Manages the program's interface language: a table of locales keyed by LCID, conversions between
 * LCIDs, module codes and ISO names, and loading of translation modules named
 * "<program>.<code>.lang" from beside the program or from a per-user folder. One shared state
 * holds the active code and two translator slots, one for the program and one for Qt.
 * LoadNewResourceFile loads the program module first; Qt's module and Qt's default locale then
 * follow the language of the code that actually loaded. SetNewResourceFile adds the layout
 * direction and an optional registry store, and LoadStartLanguage runs it from a stored option at
 * start. TlocApplication reports the active language and brackets runtime translation through a
 * translation memory, with a nesting counter.
 */
#include "ubfwlocApp.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwTranslationMemory.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osShellFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const QString kSubSystem = QStringLiteral("language");
const QString kDefaultLocaleValue = QStringLiteral("LanguageDefaultLocale");
// LCID of the table's de/CH entry; an empty module code maps to it, and it maps back to "no module
// loaded".
constexpr int kBuiltInLCID = 2055;

// Ascending by LCID, as the system lists its locales.
const QList<TbfwLocaleInfo> kLocales = {
    {7, "DEU", "de", "DE"},     {9, "ENU", "en", "US"},     {12, "FRA", "fr", "FR"},    {16, "ITA", "it", "IT"},
    {1025, "ARA", "ar", "SA"},  {1031, "DEU", "de", "DE"},  {1033, "ENU", "en", "US"},  {1036, "FRA", "fr", "FR"},
    {1037, "HEB", "he", "IL"},  {1040, "ITA", "it", "IT"},  {1047, "RMC", "rm", "CH"},  {1065, "FAR", "fa", "IR"},
    {2055, "DES", "de", "CH"},  {2057, "ENG", "en", "GB"},  {2060, "FRB", "fr", "BE"},  {2064, "ITS", "it", "CH"},
    {3079, "DEA", "de", "AT"},  {3081, "ENA", "en", "AU"},  {3084, "FRC", "fr", "CA"},  {4103, "DEL", "de", "LU"},
    {4105, "ENC", "en", "CA"},  {4108, "FRS", "fr", "CH"},  {5127, "DEC", "de", "LI"},  {5132, "FRL", "fr", "LU"},
};

// A loaded module: its translator and the file's bytes, which the translator
// reads in place.
struct TModuleSlot
{
  std::unique_ptr<QTranslator> Translator;
  QByteArray Data;

  void Free()
  {
    // The translator is removed and destroyed before Data is cleared, because it reads those bytes
    // in place.
    if (Translator)
      QCoreApplication::removeTranslator(Translator.get());
    Translator.reset();
    Data.clear();
  }
  // Loads exactly AFilename (Qt's own search would try other names cut at
  // "." and "_"); the previous module goes only when the new one loaded.
  bool Load(const QString &AFilename)
  {
    QFile f(AFilename);
    if (!f.open(QIODevice::ReadOnly))
      return false;
    QByteArray data = f.readAll();
    auto translator = std::make_unique<QTranslator>();
    // An empty file or a failed load returns before Free, so the module loaded before stays
    // active. The directory argument is where the translator looks for dependent files.
    if (data.isEmpty() ||
        !translator->load(reinterpret_cast<const uchar *>(data.constData()), int(data.size()),
                          QFileInfo(AFilename).absolutePath()))
      return false;
    Free();
    Data = std::move(data);
    Translator = std::move(translator);
    // Installed only after the old one was freed, so exactly one program translator is active.
    QCoreApplication::installTranslator(Translator.get());
    return true;
  }
};

struct TLanguageState
{
  QString ActiveCode;
  TModuleSlot Program; // the program's own texts
  TModuleSlot Qt;      // Qt's texts (standard buttons, dialogs)
};

TLanguageState &State()
{
  // Function-local static: created on first use and shared by every function here.
  static TLanguageState state;
  return state;
}

QString ProgramFile() { return TbfwWindows::GetMyFilename(); }

QString LanguageOfCode(const QString &ACode)
{
  // For example "FRB" gives LCID 2060 and so "fr"; an unknown code gives 0, no entry, and an empty
  // string.
  const TbfwLocaleInfo *l = bfwFindLocale(GetLCIDFromModuleCode(ACode));
  return l ? QString::fromLatin1(l->ISO639) : QString();
}

// Qt's translations follow the program's language; the built-in language is
// German. A language Qt has no file for gets Qt's own (English) texts.
void LoadQtModule(const QString &ALanguage)
{
  const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") +
                       ALanguage + QStringLiteral(".qm");
  // An empty language or a missing or unloadable file frees the slot, so Qt shows its untranslated
  // texts.
  if (ALanguage.isEmpty() || !State().Qt.Load(file))
    State().Qt.Free();
}

// What Qt names without its translation file (the file types of its file
// dialogs, the months of its calendars) follows the default locale: it
// takes the program's language, whatever the system's. Numbers keep the
// program's own format, so Qt adds no group separators of its own.
void FollowLanguageInQtLocale(int ALCID)
{
  const TbfwLocaleInfo *l = bfwFindLocale(ALCID);
  if (!l)
    return;
  // For example LCID 2060 gives "fr_BE".
  QLocale locale(QString::fromLatin1(l->ISO639) + QLatin1Char('_') + QString::fromLatin1(l->ISO3166));
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(locale);
}

// The module files of ACode, in the order they are tried.
QStringList ModuleCandidates(const QString &ACode)
{
  const QString program = ProgramFile();
  const QString userFolder = LanguageModuleUserFolder();
  QStringList codes{ACode};
  // A three-letter code falls back to its first two letters. "FRB" tries FRB beside the program,
  // then FRB in the user folder, then FR beside the program, then FR in the user folder.
  if (ACode.size() == 3)
    codes << ACode.left(2);
  QStringList files;
  for (const QString &code : codes) {
    const QString beside = GetLanguageModuleFilename(program, code);
    files << beside;
    if (!userFolder.isEmpty())
      files << QDir(userFolder).filePath(QFileInfo(beside).fileName());
  }
  return files;
}

QString CodeOfModuleFile(const QString &AFilename)
{
  QString name = QFileInfo(AFilename).fileName();
  name.chop(int(qstrlen(".lang")));
  // "app.FRB.lang" loses ".lang" and keeps what follows the last dot, "FRB". So the active code is
  // the code of the file that loaded, which may be the two-letter fallback.
  return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

// Codes found beside AProgramFile, as LCIDs, each two-letter code once.
QList<int> LanguagesIn(const QString &AFolder, const QString &AProgramFile)
{
  const QString name = QFileInfo(AProgramFile).fileName();
  const QString programInFolder = QDir(AFolder).filePath(name);
  const auto exists = [&](const QString &ACode) {
    return QFileInfo::exists(GetLanguageModuleFilename(programInFolder, ACode));
  };
  QList<int> result;
  QStringList twoLetterCodes;
  for (const TbfwLocaleInfo &l : bfwLocales()) {
    if (SubLangID(l.LCID) == 0)
      continue; // the system lists specific locales only
    const QString code = QString::fromLatin1(l.AbbrevLangName);
    // Each specific LCID is added once. The same code can serve several entries: "DEU" belongs to
    // both 7 and 1031.
    if (exists(code) && !result.contains(l.LCID))
      result << l.LCID;
    const QString two = code.left(2);
    // A two-letter file ("app.FR.lang") is checked once per prefix and adds the primary language
    // of the first entry carrying that prefix.
    if (!twoLetterCodes.contains(two) && exists(two)) {
      twoLetterCodes << two;
      if (!result.contains(PrimaryLangID(l.LCID)))
        result << PrimaryLangID(l.LCID);
    }
  }
  return result;
}

} // namespace

const QList<TbfwLocaleInfo> &bfwLocales() { return kLocales; }

const TbfwLocaleInfo *bfwFindLocale(int ALCID)
{
  // Linear search in table order; returns the first entry with this LCID, or null.
  for (const TbfwLocaleInfo &l : kLocales)
    if (l.LCID == ALCID)
      return &l;
  return nullptr;
}

void SplitLocaleName(const QString &AName, QString &ALanguage, QString &ACountry, QString &AVariant)
{
  // "de_CH" gives "de", "CH" and ""; value() fills missing parts with empty strings.
  const QStringList parts = AName.split(QLatin1Char('_'));
  ALanguage = parts.value(0);
  ACountry = parts.value(1);
  AVariant = parts.value(2);
}

bool IsRightToLeftLanguage(const QString &ALanguage)
{
  // Only the first two letters count, case-insensitively, so "ARA" and "ar_SA" both count as
  // right-to-left.
  const QString prefix = ALanguage.left(2).toLower();
  return prefix == QLatin1String("ar") || prefix == QLatin1String("he") || prefix == QLatin1String("fa");
}

bool IsRightToLeftLCID(int ALCID)
{
  const TbfwLocaleInfo *l = bfwFindLocale(ALCID);
  return l && IsRightToLeftLanguage(QString::fromLatin1(l->ISO639));
}

QString GetModuleCode(int ALCID)
{
  // LCID 0 gives an empty code, the built-in language. An entry whose SubLangID is 0 gives the
  // two-letter prefix ("FR" rather than "FRA").
  const TbfwLocaleInfo *l = ALCID == 0 ? nullptr : bfwFindLocale(ALCID);
  if (!l)
    return {};
  const QString abbrev = QString::fromLatin1(l->AbbrevLangName);
  return SubLangID(ALCID) == 0 ? abbrev.left(2) : abbrev;
}

int GetLCIDFromModuleCode(const QString &ACode)
{
  if (ACode.isEmpty())
    return kBuiltInLCID;
  // Case-insensitive, in table order, against the code GetModuleCode derives. An unknown code
  // gives 0, unlike the empty code.
  for (const TbfwLocaleInfo &l : kLocales)
    if (GetModuleCode(l.LCID).compare(ACode, Qt::CaseInsensitive) == 0)
      return l.LCID;
  return 0;
}

QString GetLanguageModuleFilename(const QString &AProgramFile, const QString &ACode)
{
  const QFileInfo fi(AProgramFile);
  QString name = fi.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // "C:/p/app.exe" with "FRB" gives "C:/p/app.FRB.lang". A name whose only dot is its first
  // character keeps its whole name.
  if (dot > 0)
    name.truncate(dot);
  return fi.dir().filePath(name + QLatin1Char('.') + ACode + QStringLiteral(".lang"));
}

QString LanguageModuleUserFolder()
{
  const QString documents = GetSpecialFolder(CSIDL_PERSONAL);
  // Empty when the documents folder is unknown; callers then skip the user folder.
  return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("Sisulizer"));
}

// ---------------------------------------------------------------------------
// TlocApplication

TlocApplication::TlocApplication(int) {}

TlocApplication::~TlocApplication() = default;

QString TlocApplication::GetActiveLanguageCode() const
{
  // With no module loaded, the built-in language is reported as "de-ch", and IsDifferentLanguage
  // compares against that.
  return State().ActiveCode.isEmpty() ? QStringLiteral("de-ch") : State().ActiveCode;
}

int TlocApplication::GetActiveLCID() const { return GetLCIDFromModuleCode(State().ActiveCode); }

bool TlocApplication::IsDifferentLanguage() const { return GetActiveLanguageCode() != QLatin1String("de-ch"); }

int TlocApplication::GetWindowsLanguageCode()
{
  QString language, country, variant;
  // An exact language and country match returns at once. Otherwise the language's entry with
  // SubLangID 0 is used, and otherwise the built-in LCID.
  SplitLocaleName(QLocale::system().name(), language, country, variant);
  int neutral = 0;
  for (const TbfwLocaleInfo &l : kLocales) {
    if (language.compare(QLatin1String(l.ISO639), Qt::CaseInsensitive) != 0)
      continue;
    if (SubLangID(l.LCID) == 0)
      neutral = l.LCID;
    else if (country.compare(QLatin1String(l.ISO3166), Qt::CaseInsensitive) == 0)
      return l.LCID;
  }
  return neutral ? neutral : kBuiltInLCID;
}

QString TlocApplication::GetISO639FromLCID(int ALCID, bool AReplaceSpaces)
{
  const TbfwLocaleInfo *l = bfwFindLocale(ALCID);
  const QString country = l ? QString::fromLatin1(l->ISO3166) : QString();
  const QString language = l ? QString::fromLatin1(l->ISO639) : QString();
  // Country comes first: 2060 gives "be-fr", or "be fr" with AReplaceSpaces false. An unknown LCID
  // gives "-" or " ".
  return (country + (AReplaceSpaces ? QLatin1Char('-') : QLatin1Char(' ')) + language).toLower();
}

int TlocApplication::GetLCIDFromISO639(const QString &AText)
{
  for (const TbfwLocaleInfo &l : kLocales)
    if (SubLangID(l.LCID) != 0 && GetISO639FromLCID(l.LCID, true) == AText)
      return l.LCID;
  return 0;
}

void TlocApplication::TranslationBegin()
{
  if (!IsDifferentLanguage())
    return;
  // Brackets nest: only the first Begin creates the memory, and only the matching last End frees
  // it. Nothing is counted while the built-in language is active.
  if (FTranslationCounter++ > 0)
    return;
  // Memory files name languages by ISO 639 ("fr"), not by module code.
  const TbfwLocaleInfo *l = bfwFindLocale(GetActiveLCID());
  FTranslationMemory = std::make_unique<TbfwTranslationMemory>(
      TbfwWindows::GetMyFilenameINI(QStringLiteral("qtmx")), QStringLiteral("de"),
      l ? QString::fromLatin1(l->ISO639) : State().ActiveCode);
}

bool TlocApplication::TranslateString(QString &AText)
{
  // Outside a Begin/End bracket nothing is looked up and false is returned.
  if (FTranslationCounter <= 0 || !FTranslationMemory)
    return false;
  return FTranslationMemory->Translate(AText);
}

void TlocApplication::TranslationEnd()
{
  if (FTranslationCounter <= 0)
    return;
  if (--FTranslationCounter == 0)
    FTranslationMemory.reset();
}

// ---------------------------------------------------------------------------
// The language runtime

QString LoadNewResourceFile(const QString &ACode)
{
  bfwDebug().Write(dlInfo, QStringLiteral("LoadNewResourceFile\r\ncode: ") + ACode, kSubSystem);
  TLanguageState &s = State();
  // An empty code means the built-in language. It returns an empty but non-null string, which
  // SetNewResourceFile tells apart from the null failure result below.
  if (ACode.isEmpty()) {
    s.Program.Free();
    s.ActiveCode.clear();
    LoadQtModule(QStringLiteral("de"));
    FollowLanguageInQtLocale(kBuiltInLCID);
    return QStringLiteral("");
  }
  for (const QString &file : ModuleCandidates(ACode)) {
    // Missing or unloadable files are skipped. When every candidate fails, the previous module and
    // locale stay as they were.
    if (!QFileInfo(file).isFile() || !s.Program.Load(file))
      continue;
    s.ActiveCode = CodeOfModuleFile(file);
    LoadQtModule(LanguageOfCode(s.ActiveCode));
    FollowLanguageInQtLocale(GetLCIDFromModuleCode(s.ActiveCode));
    return file;
  }
  return QString();
}

bool SetNewResourceFile(int ALCID, int AOptions)
{
  const QString code = GetModuleCode(ALCID);
  if (LoadNewResourceFile(code).isNull())
    return false;
  // Derived from the code that loaded, which may be the two-letter fallback rather than the one
  // requested.
  const int lcid = GetLCIDFromModuleCode(State().ActiveCode);
  // The layout direction is set only in a GUI application, and only when the caller did not ask to
  // keep it.
  if (!(AOptions & lrfKeepBiDi) && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    QGuiApplication::setLayoutDirection(IsRightToLeftLCID(lcid) ? Qt::RightToLeft : Qt::LeftToRight);
  if (AOptions & lrfStoreDefault) {
    // A failing registry write is ignored; the language has already switched.
    try {
      bfwApplication().RegistryCurrentUser().WriteString(kDefaultLocaleValue, State().ActiveCode);
    } catch (const Exception &) {
    }
  }
  return true;
}

QList<int> GetAvailableLanguages()
{
  const QString program = ProgramFile();
  QList<int> result = LanguagesIn(QFileInfo(program).absolutePath(), program);
  const QString userFolder = LanguageModuleUserFolder();
  if (result.isEmpty() && !userFolder.isEmpty())
    result = LanguagesIn(userFolder, program);
  return result;
}

QString GetCurrentDefaultLocaleReg()
{
  return bfwApplication().RegistryCurrentUser().ReadString(kDefaultLocaleValue, QString());
}

void RemoveCurrentDefaultLocaleReg()
{
  try {
    TSimpleRegistry &reg = bfwApplication().RegistryCurrentUser();
    if (reg.ValueExists(kDefaultLocaleValue))
      reg.DeleteValue(kDefaultLocaleValue);
  } catch (const Exception &) {
  }
}

QString ActiveLanguageModuleCode() { return State().ActiveCode; }

void LoadStartLanguage()
{
  TbfwOptionValue *option = nullptr;
  try {
    option = bfwApplication().Options().RegistryCurrent()->GetOption(2, 6);
    int lcid = option->AsInteger();
    // A stored built-in LCID is treated as 0, so no module file is searched for it.
    if (lcid == kBuiltInLCID)
      lcid = 0;
    bfwDebug().Write(dlInfo,
                     QStringLiteral("SetNewResourceFile: ") + QString::number(lcid) + QStringLiteral("\r\n") +
                         QStringLiteral("GetCurrentDefaultLocaleReg: ") + GetCurrentDefaultLocaleReg() +
                         QStringLiteral("\r\n"),
                     kSubSystem);
    SetNewResourceFile(lcid, lrfKeepFormats);
  } catch (...) {
    // On any failure the option is reset to 0, so the next start uses the built-in language;
    // errors from that reset are swallowed too.
    try {
      if (option)
        option->SetAsInteger(0);
    } catch (...) {
    }
  }
}
