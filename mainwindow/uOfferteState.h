#pragma once
// The main window's state as its controller and every page see it: whether a
// database and a quote are open, which parts of the quote are unsaved, and
// the pages with their view commands.
#include <QString>

// osClosed: no database; osDB: a database, no quote; osKalkulation: a
// database and one quote (a tObjektVertrag row).
enum TOpenState { osClosed, osDB, osKalkulation };

// The unsaved parts of the open quote, one bit each.
enum TModificatedItem {
  miObjekt = 1,
  miObjektVertrag = 2,
  miRaumbuch = 4,
  miLeistungsverzeichnis = 8,
  miKalkulation = 16
};
using TModificatedItems = int;

// The pages of the window in the order of its page control; a view
// command's tag is the index of its page. -1 (pgiNone) is "no page chosen by
// a view command yet".
enum TOffertePageIndex {
  pgiNone = -1,
  pgiLeer = 0,             // start page, "Start"
  pgiKunden,               // "Kunden"
  pgiKalkulationen,        // "Objekte"
  pgiAllgemein,            // "Kalkulation"
  pgiRaumdaten,            // "Raumbuch"
  pgiLeistungsverzeichnis, // "Leistungsverzeichnis"
  pgiUnterlagen,           // "Dokumente"
  pgiSdBodenbelag,         // "Bodenbeläge"
  pgiSdTaetigkeiten,       // "Tätigkeiten"
  pgiSdDisposition,        // "Dispositionspläne"
  pgiSdReinigungsgruppen,  // "Reinigungsgruppen"
  pgiRessourcen,           // "Ressourcen: Maschinen, Geräte, Material"
  pgiCount
};

// Widget name, caption and view command of a page; empty texts outside the
// range.
QString OffertePageName(int APage);
QString OffertePageCaption(int APage);
QString OffertePageViewCommand(int APage);
// The quick-help item of a page in the application resource database.
QString OffertePageQuickHelpGUID(int APage);
// The help context F1 opens on a page (the start page's outside the range).
int OffertePageHelpContext(int APage);

// How the updater is started: at once (the program closes) or once the
// program has ended.
enum TOfferteUpdaterStart { usRunNow, usRunAndClose };

// The commands guarded by the save prompt; they differ in what "No" does.
enum TOfferteSaveGuard {
  sgNewQuote,        // No discards, goes on
  sgUpdater,         // No discards, goes on
  sgViewSwitch,      // No discards, goes on
  sgOptions,         // No discards, goes on
  sgTransfer,        // No discards, goes on; asked only with a quote open
  sgCloseQuote,      // No closes without saving
  sgTranslate,       // No goes on
  sgPrintDocuments,  // No goes on
  sgCloseWindow,     // No goes on (closes)
  sgExport,          // No goes on (exports the saved state)
  sgTakeOver         // No discards, goes on: a command that reads and writes the quote in the file
};
