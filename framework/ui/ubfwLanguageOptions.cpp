/*
 * Builds the language page's list from the built-in language and every available language module,
 * each row holding a pointer to a TLangItem owned by FItems, and preselects the active language.
 * Load must run before Save: it records the preselected item in FLoaded, and Save writes the
 * chosen locale to the options registry only when the selection differs from it, then flags that a
 * restart is needed. bfwNativeLocaleName names each locale in its own language from the locale
 * table's ISO codes.
 */
#include "framework/ui/ubfwLanguageOptions.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwlocApp.h"

#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// The locale id that stands for the built-in language; Load adds it first and skips it among the
// available languages.
constexpr int kBuiltInLCID = 2055;
// Item data role holding a raw pointer to the row's TLangItem; the pointer stays valid while
// FItems keeps the item, that is until the next Load.
constexpr int kItemRole = Qt::UserRole + 1;

} // namespace

QString bfwNativeLocaleName(int ALCID)
{
  const TbfwLocaleInfo *l = bfwFindLocale(ALCID);
  // A locale missing from the table is named by its number.
  if (!l)
    return QString::number(ALCID);
  const QLocale locale(QString::fromLatin1(l->ISO639) + QLatin1Char('_') + QString::fromLatin1(l->ISO3166));
  // Qt names English only by its American and British forms.
  QString name = locale.language() == QLocale::English ? QLocale::languageToString(QLocale::English)
                                                       : QLocale(locale.language()).nativeLanguageName();
  // Native names may start lower-case; the first letter is raised so the sorted list reads
  // uniformly.
  if (!name.isEmpty())
    name[0] = name[0].toUpper();
  // A neutral locale (sublanguage 0) gives just the language; any other adds its territory, as in
  // "Deutsch (Schweiz)".
  if (SubLangID(ALCID) != 0)
    name += QStringLiteral(" (") + locale.nativeTerritoryName() + QLatin1Char(')');
  return name;
}

TLangItem::TLangItem(int ALocale, bool AOriginalLang) : Locale(ALocale), OriginalLang(AOriginalLang)
{
  // Without a table entry FCode stays empty, while Name still falls back to the number.
  if (const TbfwLocaleInfo *l = bfwFindLocale(ALocale)) {
    FCode = QString::fromLatin1(l->ISO639);
    if (SubLangID(ALocale) != 0)
      FCode += QLatin1Char('_') + QString::fromLatin1(l->ISO3166);
  }
  Name = bfwNativeLocaleName(ALocale);
}

TbfwLanguageOptions::TbfwLanguageOptions(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("bfwLanguageOptions"));
  lbLang = new QListWidget(this);
  lbLang->setObjectName(QStringLiteral("lbLang"));
  lbLang->setSortingEnabled(true);
  auto *col = new QVBoxLayout(this);
  col->addWidget(lbLang);
}

TbfwLanguageOptions::~TbfwLanguageOptions() = default;

void TbfwLanguageOptions::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryAnwendung();
  AInfo.Name = tr("Sprache / Language");
  AInfo.HelpContext = hcOptionenSprache;
  AInfo.Visible = !GetAvailableLanguages().isEmpty();
}

void TbfwLanguageOptions::Load()
{
  lbLang->clear();
  FItems.clear();
  // The built-in item is always first in FItems, so it serves as the fallback selection.
  FItems.push_back(std::make_unique<TLangItem>(kBuiltInLCID, true));
  for (int lcid : GetAvailableLanguages())
    if (lcid != kBuiltInLCID) // 2055 always means the built-in language
      FItems.push_back(std::make_unique<TLangItem>(lcid));

  const TlocApplication &loc = bfwApplication().Localization();
  // When no other language is active, the built-in entry is the one to preselect.
  const int active = loc.IsDifferentLanguage() ? loc.GetActiveLCID() : kBuiltInLCID;
  TLangItem *selected = nullptr;
  for (const auto &item : FItems) {
    auto *row = new QListWidgetItem(item->Name, lbLang);
    row->setData(kItemRole, QVariant::fromValue<void *>(item.get()));
    // The first matching item wins, so of two items with the same locale only the first is
    // preselected.
    if (!selected && item->Locale == active)
      selected = item.get();
  }
  if (!selected)
    selected = FItems.front().get();
  // The list sorts its rows by name, so the row is found by its stored pointer, not by its index
  // in FItems.
  for (int i = 0; i < lbLang->count(); ++i)
    if (lbLang->item(i)->data(kItemRole).value<void *>() == selected)
      lbLang->setCurrentRow(i);
  FLoaded = selected;
}

TLangItem *TbfwLanguageOptions::SelectedItem() const
{
  const QListWidgetItem *row = lbLang->currentItem();
  return row ? static_cast<TLangItem *>(row->data(kItemRole).value<void *>()) : nullptr;
}

int TbfwLanguageOptions::Save()
{
  TLangItem *item = SelectedItem();
  // With no selection, or the preselected item still chosen, nothing is written and FNeedRestart
  // keeps its value; the result is 0 either way.
  if (item && item != FLoaded) {
    bfwApplication().Options().RegistryCurrent()->GetOption(2, 6)->SetAsInteger(item->Locale);
    FNeedRestart = true;
  }
  return 0;
}
