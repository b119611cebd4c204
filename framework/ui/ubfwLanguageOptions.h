#pragma once
// The language page "Sprache / Language": the built-in German and every
// language that has a module. The choice goes to option 2-6 and takes
// effect at the next start.
#include "framework/ui/ubfwOptionsFrame.h"

#include <memory>
#include <vector>

class QListWidget;

class TLangItem
{
public:
  explicit TLangItem(int ALocale, bool AOriginalLang = false);

  int Locale;        // LCID
  QString FCode;     // "fr_CH"; only the language for a neutral locale
  QString Name;      // "Français (Suisse)", in the language itself
  bool OriginalLang; // the built-in language
};

// The locale's name in its own language: "Deutsch (Schweiz)", "Français".
QString bfwNativeLocaleName(int ALCID);

class TbfwLanguageOptions : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TbfwLanguageOptions(QWidget *AOwner = nullptr);
  ~TbfwLanguageOptions() override;

  // Offered when at least one module exists besides the built-in language.
  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  int Save() override;

  TLangItem *SelectedItem() const;

  QListWidget *lbLang;

private:
  std::vector<std::unique_ptr<TLangItem>> FItems;
  TLangItem *FLoaded = nullptr;
};
