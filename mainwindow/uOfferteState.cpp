/*
 * Maps each page index of the quote window to its widget name, translated caption, view command,
 * quick-help item and help context. One constant table, kept in page-control order, holds these
 * values, and every lookup reads its row by index. Each accessor checks the index first and falls
 * back to a neutral answer when it is out of range: an empty text, the start page's help context,
 * or the quick-help item of the pgiAllgemein row.
 */
#include "mainwindow/uOfferteState.h"

#include "framework/ubfwHelpContexts.h"

#include <QCoreApplication>

namespace {

// One row per page, indexed by TOffertePageIndex. Caption holds the untranslated source text,
// marked with QT_TRANSLATE_NOOP under "TOffertePages" so the translation tools collect it; the
// text is translated only when it is looked up.
struct TPageRow
{
  const char *Name;
  const char *Caption;
  const char *ViewCommand;
  const char *QuickHelp;
  int HelpContext;
};

// In page-control order.
const TPageRow Pages[pgiCount] = {
    {"pageLeer", "", "mbStart", "{C97F7FA8-B857-4BC0-B557-6884DE418814}", hcStart},
    {"pgKunden", QT_TRANSLATE_NOOP("TOffertePages", "Kunden"), "mbKunden", "{DC2C3708-659F-4162-B493-198AC14A87E5}",
     hcKunden},
    {"pgKalkulationen", QT_TRANSLATE_NOOP("TOffertePages", "Objekte"), "mbKalkulationen",
     "{855F1EC7-93CC-439B-BCAD-FE6E5735D302}", hcObjekte},
    {"pageAllgemein", QT_TRANSLATE_NOOP("TOffertePages", "Kalkulation"), "mbStammdaten",
     "{C97F7FA8-B857-4BC0-B557-6884DE418814}", hcKalkulation},
    {"pageRaumdaten", QT_TRANSLATE_NOOP("TOffertePages", "Raumbuch"), "mbRaumbuch",
     "{45E2C239-CB0C-4286-9925-80928660D75C}", hcRaumbuch},
    {"pageLeistungsverzeichnis", QT_TRANSLATE_NOOP("TOffertePages", "Leistungsverzeichnis"), "mbLeistungsverzeichnis",
     "{06D1C55F-11DF-46FD-81A5-76D175555E76}", hcLeistungsverzeichnis},
    {"pageUnterlagen", QT_TRANSLATE_NOOP("TOffertePages", "Dokumente"), "mbUnterlagen",
     "{24A288ED-D48C-4FE0-A691-C5CAD4F45202}", hcDokumente},
    {"pageSdBodenbelag", QT_TRANSLATE_NOOP("TOffertePages", "Bodenbeläge"), "mbBodenbelag",
     "{04B0FDD1-BD65-436B-A29B-A8351C57EE54}", hcBodenbelaege},
    {"pageSdTaetigkeiten", QT_TRANSLATE_NOOP("TOffertePages", "Tätigkeiten"), "mbTaetigkeiten",
     "{CCDD7AD4-5484-4C0F-A697-16CE1EA404A8}", hcTaetigkeiten},
    {"pageSdDisposition", QT_TRANSLATE_NOOP("TOffertePages", "Dispositionspläne"), "mbDispositionsplan",
     "{397CBC89-9B79-4C5B-B00D-4EF9D09505E6}", hcDispositionsplaene},
    {"pageSdReinigungsgruppen", QT_TRANSLATE_NOOP("TOffertePages", "Reinigungsgruppen"), "mbReinigungsgruppen",
     "{C46FCE4A-EEDE-4284-A461-4C17926E5990}", hcReinigungsgruppen},
    {"pageRessourcen", QT_TRANSLATE_NOOP("TOffertePages", "Ressourcen: Maschinen, Geräte, Material"), "mbRessourcen",
     "{0A68ECCD-3498-419F-84B9-FD2CAA3940DE}", hcRessourcen},
};

// Valid indices run from 0 to pgiCount - 1, so pgiNone (-1) and pgiCount itself both count as "no
// page" in every accessor.
bool InRange(int APage) { return APage >= 0 && APage < pgiCount; }

} // namespace

QString OffertePageName(int APage)
{
  return InRange(APage) ? QString::fromLatin1(Pages[APage].Name) : QString();
}

QString OffertePageCaption(int APage)
{
  // An empty caption, as on the start page, comes back as an empty string without a translation
  // lookup, the same as an index outside the range.
  if (!InRange(APage) || !*Pages[APage].Caption)
    return QString();
  return QCoreApplication::translate("TOffertePages", Pages[APage].Caption);
}

QString OffertePageViewCommand(int APage)
{
  return InRange(APage) ? QString::fromLatin1(Pages[APage].ViewCommand) : QString();
}

int OffertePageHelpContext(int APage) { return InRange(APage) ? Pages[APage].HelpContext : int(hcStart); }

// An out-of-range index such as pgiNone (-1) reads the pgiAllgemein row instead of returning an
// empty text, so this accessor never yields an empty item for a bad index.
QString OffertePageQuickHelpGUID(int APage)
{
  // Pages without an item of their own share the one of "Kalkulation".
  return QString::fromLatin1(Pages[InRange(APage) ? APage : pgiAllgemein].QuickHelp);
}
