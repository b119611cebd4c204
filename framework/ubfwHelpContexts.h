/*
 * Keeps every help context number in one X-macro list, TRALO_HELP_CONTEXTS, which is expanded
 * twice: once into the enum TbfwHelpContext and once into the list that bfwHelpContexts returns.
 * Both are built from the same lines, so a name and its number cannot differ between the two.
 * Adding a context means adding one X(name, number) line in the range of its kind; nothing else
 * needs touching. The list holds 58 entries in ascending order, from hcStart at 1000 to
 * hcOptionenVariablen at 3240.
 */
#pragma once
// The help contexts of TraloCalculation: the number each window, page of
// the main window, settings page and message hands to the help (F1, the
// ribbon's help button, "Hilfe" in a message). They live here and only
// here, so the code and the help's map cannot drift: the help folder's
// context.map has one line "number=page.html" for each, and a test holds
// the map to this list.
//
//   Dlg.SetHelpContext(hcReinigungsgruppe);
//   AInfo.HelpContext = hcOptionenRaumbuch;       // a settings page
//   for (int C : bfwHelpContexts()) ...           // every one of them
//
// Numbers are for good: a help file of another language maps the same
// ones. 1xxx pages of the main window, 2xxx dialogs and wizards, 3xxx
// settings pages.
#include <QList>

// X(name, number) for every context.
#define TRALO_HELP_CONTEXTS(X)                                                                                         \
  X(hcStart, 1000)                                                                                                     \
  X(hcKunden, 1010)                                                                                                    \
  X(hcObjekte, 1020)                                                                                                   \
  X(hcKalkulation, 1030)                                                                                               \
  X(hcRaumbuch, 1040)                                                                                                  \
  X(hcLeistungsverzeichnis, 1050)                                                                                      \
  X(hcDokumente, 1060)                                                                                                 \
  X(hcBodenbelaege, 1070)                                                                                              \
  X(hcTaetigkeiten, 1080)                                                                                              \
  X(hcDispositionsplaene, 1090)                                                                                        \
  X(hcReinigungsgruppen, 1100)                                                                                         \
  X(hcRessourcen, 1110)                                                                                                \
  X(hcSeitenansicht, 1120)                                                                                             \
  X(hcNeuesObjekt, 2010)                                                                                               \
  X(hcRaumdatenImportieren, 2020)                                                                                      \
  X(hcRaum, 2030)                                                                                                      \
  X(hcReinigungsgruppe, 2040)                                                                                          \
  X(hcDispositionsplan, 2050)                                                                                          \
  X(hcPerson, 2060)                                                                                                    \
  X(hcRessource, 2070)                                                                                                 \
  X(hcMaterialdatenbank, 2080)                                                                                         \
  X(hcRichtleistungskorrektur, 2090)                                                                                   \
  X(hcLeistung, 2100)                                                                                                  \
  X(hcZusatzarbeit, 2110)                                                                                              \
  X(hcBerechnungsposition, 2120)                                                                                       \
  X(hcBerechnungBearbeiten, 2130)                                                                                      \
  X(hcVariable, 2140)                                                                                                  \
  X(hcRaumbuchgruppierung, 2150)                                                                                       \
  X(hcTransfer, 2200)                                                                                                  \
  X(hcDatenbankfunktionen, 2210)                                                                                       \
  X(hcImportExport, 2220)                                                                                              \
  X(hcDatenAusVorlage, 2230)                                                                                           \
  X(hcDatenAusObjekt, 2240)                                                                                            \
  X(hcDatenbankOeffnen, 2250)                                                                                          \
  X(hcAnmeldung, 2260)                                                                                                 \
  X(hcAuswahl, 2270)                                                                                                   \
  X(hcDruckoptionen, 2300)                                                                                             \
  X(hcDokumenteDrucken, 2320)                                                                                          \
  X(hcAuswertungen, 2330)                                                                                              \
  X(hcNeuesDokument, 2340)                                                                                             \
  X(hcEditor, 2350)                                                                                                    \
  X(hcFeldEinfuegen, 2360)                                                                                             \
  X(hcFormatvorlagen, 2370)                                                                                            \
  X(hcFormatvorlage, 2380)                                                                                             \
  X(hcUebersetzen, 2400)                                                                                               \
  X(hcBeratungsanfrage, 2410)                                                                                          \
  X(hcProduktinformation, 2420)                                                                                        \
  X(hcEinstellungen, 2500)                                                                                             \
  X(hcOptionenErscheinungsbild, 3010)                                                                                  \
  X(hcOptionenSprache, 3020)                                                                                           \
  X(hcOptionenVorlagen, 3030)                                                                                          \
  X(hcOptionenZugriffsschutz, 3110)                                                                                    \
  X(hcOptionenBenutzerFirma, 3120)                                                                                     \
  X(hcOptionenCorporateIdentity, 3130)                                                                                 \
  X(hcOptionenRaumbuch, 3210)                                                                                          \
  X(hcOptionenRichtleistungen, 3220)                                                                                   \
  X(hcOptionenBerechnungsschema, 3230)                                                                                 \
  X(hcOptionenVariablen, 3240)

// The fixed underlying type int lets each name convert to a plain int wherever a context number is
// expected. The compiler accepts two names with the same number, so keeping the numbers distinct
// rests on the list itself.
enum TbfwHelpContext : int {
// Each X line becomes one enumerator. For example, X(hcKunden, 1010) expands to "hcKunden =
// 1010,"; the comma after the last one is legal in an enum. The macro is undefined right after the
// expansion so the name stays free.
#define TRALO_HELP_CONTEXT_VALUE(AName, ANumber) AName = ANumber,
  TRALO_HELP_CONTEXTS(TRALO_HELP_CONTEXT_VALUE)
#undef TRALO_HELP_CONTEXT_VALUE
};

// Every context above, in this order.
inline QList<int> bfwHelpContexts()
{
  // Expands each X line to just its number, so the braced list reads {1000, 1010, 1020, …, 3240}
  // in the same order as the macro. It returns plain ints rather than enum values, and builds a
  // new list on each call.
  return {
#define TRALO_HELP_CONTEXT_ITEM(AName, ANumber) ANumber,
      TRALO_HELP_CONTEXTS(TRALO_HELP_CONTEXT_ITEM)
#undef TRALO_HELP_CONTEXT_ITEM
  };
}
