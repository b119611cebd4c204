#pragma once
// What the access-protection page of the settings needs from the main
// window, without knowing the window: the open database's option store, the
// open state and the open quote's contract logic. The window sets it while
// it lives; tests set their own.
//
//   TOptionsSchutzContext C;
//   C.DatabaseOptions = [&] { return Controller.DatabaseOptions(); };
//   C.QuoteOpen = [&] { return Controller.OpenState() == osKalkulation; };
//   C.Contract = [&] { return Session.BLObjektVertrag(); };
//   SetOptionsSchutzContext(std::move(C));
//
// The password is option 6-1 of the database, in the data module's stored
// form (EncipherDatabasePassword); empty means no protection. It guards the
// opening in this program only: the SQLite file itself is not encrypted.
#include <QString>
#include <functional>

class TBLObjektVertrag;
class TbfwOptionValues;

struct TOptionsSchutzContext
{
  // The open database's option store; null while none is open.
  std::function<TbfwOptionValues *()> DatabaseOptions;
  // A quote is open (its contract options may be changed).
  std::function<bool()> QuoteOpen;
  // The open quote's contract logic; null without a quote.
  std::function<TBLObjektVertrag *()> Contract;
};

void SetOptionsSchutzContext(TOptionsSchutzContext AContext);
const TOptionsSchutzContext &OptionsSchutzContext();

// What fields showing a stored password hold instead of it: 15 characters,
// the first U+0001, which nobody types.
QString DatabasePasswordPlaceholder();

enum TDatabasePasswordResult { dprSaved, dprKept, dprRemoved, dprMismatch, dprCipherFailed };

// Takes the two fields of the page over into option 6-1 of AOptions:
// different texts change nothing (dprMismatch); an empty text removes the
// password; a text holding U+0001 (the placeholder) keeps the stored one;
// any other is stored enciphered. A password the cipher gives nothing for
// leaves the stored value as it was (dprCipherFailed): storing "" would
// remove the protection.
TDatabasePasswordResult SaveDatabasePassword(TbfwOptionValues &AOptions, const QString &APwd1, const QString &APwd2);

// The contract option that puts the partner branding on the quote.
QString HolvarBrandingOption();
